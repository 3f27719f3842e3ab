/*
 * Each interface call goes to the call log with its arguments turned into text by the helpers
 * below, and it answers from a public field the test set. Start keeps the server flag and callback
 * only on a successful first call. Shutdown and Update drain the queued message lists through that
 * callback, so messages reach the code under test at the points a closing or running session would
 * produce them.
 */
#include "framework/testing/Marrowbeck_RecordingNetworkLayer.h"

#include "framework/testing/Marrowbeck_CallLog.h"

#include <cstdio>
#include <sstream>

namespace Marrowbeck::Testing
{
namespace
{
// The newest constructed layer; GetLive reads it, and a destructor clears it only for its own
// instance.
RecordingNetworkLayer* g_live = nullptr;

std::string Text(const Core::String& value)
{
    return value.ToStd();
}

// Default stream formatting, so whole numbers print without a fraction: a port of 30 gives "30", a
// float dt of 0.016 gives "0.016".
std::string Number(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// Null is written as "null" rather than in the implementation-defined %p form, so a test can
// expect a missing pointer as plain text.
std::string Pointer(const void* value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", value);
    return value ? text : "null";
}

// Two lowercase hex digits per byte with no separator: bytes {0x0a, 0xff} give "0aff". A null
// buffer gives an empty string whatever the size.
std::string Hex(const std::uint8_t* bytes, std::uint32_t size)
{
    std::string text;
    char digits[3];
    for (std::uint32_t i = 0; bytes && i < size; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}
} // namespace

RecordingNetworkLayer::RecordingNetworkLayer()
{
    g_live = this;
    CallLog::Get().Add("net.Created");
}

RecordingNetworkLayer::~RecordingNetworkLayer()
{
    if (g_live == this)
        g_live = nullptr;
    CallLog::Get().Add("net.Destroyed");
}

RecordingNetworkLayer* RecordingNetworkLayer::GetLive()
{
    return g_live;
}

void RecordingNetworkLayer::PushToScript(lua_State*)
{
    CallLog::Get().Add("net.PushToScript");
}

void RecordingNetworkLayer::Update(float dt)
{
    CallLog::Get().Add("net.Update", {Number(dt)});
    DeliverAll(updateMessages);
}

void RecordingNetworkLayer::UpdateNetworkInput(float dt)
{
    CallLog::Get().Add("net.UpdateNetworkInput", {Number(dt)});
}

bool RecordingNetworkLayer::Start(bool asServer, NetworkEventCallback eventCallback, const Core::String& sessionName,
                                  const Core::String& password, std::uint32_t totalBudget, std::uint32_t idleBudget,
                                  std::uint32_t sendRate, std::uint16_t broadcastPort, std::uint16_t serverPort)
{
    CallLog::Get().Add("net.Start", {Flag(asServer), Pointer(reinterpret_cast<const void*>(eventCallback)),
                                     Text(sessionName), Text(password), Number(totalBudget), Number(idleBudget),
                                     Number(sendRate), Number(broadcastPort), Number(serverPort)});
    // Logged even when refused; a second Start while started, or any Start with startAnswer false,
    // returns false and keeps the earlier server flag and callback.
    if (started || !startAnswer)
        return false;
    started = true;
    server = asServer;
    callback = eventCallback;
    return true;
}

bool RecordingNetworkLayer::Shutdown()
{
    CallLog::Get().Add("net.Shutdown");
    if (!started)
        return false;
    // Delivered before the flags are cleared, so a callback reading started or networkGame still
    // sees the session as open.
    DeliverAll(shutdownMessages);
    started = false;
    networkGame = false;
    return true;
}

bool RecordingNetworkLayer::HostSession(const Core::String& playerName, std::uint32_t maximumPlayers,
                                        std::int32_t scope, float interval)
{
    CallLog::Get().Add("net.HostSession", {Text(playerName), Number(maximumPlayers), Number(scope), Number(interval)});
    return hostAnswer;
}

bool RecordingNetworkLayer::JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                                        const Core::String& password)
{
    CallLog::Get().Add("net.JoinSession", {Text(playerName), host.ToString().ToStd(), Text(password)});
    return joinAnswer;
}

bool RecordingNetworkLayer::OpenBroadcastSocket()
{
    CallLog::Get().Add("net.OpenBroadcastSocket");
    return openBroadcastAnswer;
}

void RecordingNetworkLayer::ClearBaseNetObjects()
{
    CallLog::Get().Add("net.ClearBaseNetObjects");
}

void RecordingNetworkLayer::DestroyNetObjects()
{
    CallLog::Get().Add("net.DestroyNetObjects");
}

bool RecordingNetworkLayer::Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, bool reliable)
{
    CallLog::Get().Add("net.Send", {Number(code), Hex(payload, size), Flag(reliable)});
    return sendAnswer;
}

// Not logged; returns the first non-empty handle in the test's players list whose id matches, or
// null.
BeckPlayer* RecordingNetworkLayer::QueryPlayerById(std::uint32_t id) const
{
    for (const auto& player : players)
    {
        if (player && player->GetIDValue() == id)
            return player.Get();
    }
    return nullptr;
}

void RecordingNetworkLayer::SetNetworkID(const Core::String& id)
{
    CallLog::Get().Add("net.SetNetworkID", {Text(id)});
    networkId = id;
}

bool RecordingNetworkLayer::AddNetObject(GameObject* object, std::uint32_t layerIndex, BeckPlayer* owner)
{
    CallLog::Get().Add("net.AddNetObject", {Pointer(object), Number(layerIndex), Pointer(owner)});
    return addNetObjectAnswer;
}

bool RecordingNetworkLayer::RemoveNetObject(GameObject* object)
{
    CallLog::Get().Add("net.RemoveNetObject", {Pointer(object)});
    return removeNetObjectAnswer;
}

GameObject* RecordingNetworkLayer::FindBaseNetObject(const Core::String& name) const
{
    CallLog::Get().Add("net.FindBaseNetObject", {Text(name)});
    const auto found = baseObjects.find(name.ToStd());
    return found == baseObjects.end() ? nullptr : found->second;
}

bool RecordingNetworkLayer::Deliver(NetMessage& message)
{
    // Without a callback from a successful Start the message is dropped and false returned;
    // otherwise the callback's own answer.
    return callback && callback(&message);
}

void RecordingNetworkLayer::DeliverAll(std::vector<Core::ObjectHandle<NetMessage>>& messages)
{
    // Taken first: a hook may queue further messages.
    std::vector<Core::ObjectHandle<NetMessage>> taken;
    taken.swap(messages);
    // Messages queued during delivery land in the emptied member list and wait for the next Update
    // or Shutdown instead of joining this pass.
    for (auto& message : taken)
        Deliver(*message);
}

INetworkLayer* CreateRecordingNetworkLayer()
{
    return new RecordingNetworkLayer();
}

} // namespace Marrowbeck::Testing
