#pragma once
// The fixture of the multiplayer layer's tests: a Game under Xvfb whose network layer is a
// BeckNet made through the creation hook, with the nine network hooks logged.

#include "multiplayer/Marrowbeck_BeckNet.h"

#include "framework/testing/Marrowbeck_GameFixture.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "network/Marrowbeck_NetMessage.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Marrowbeck
{

inline INetworkLayer* MakeLayer()
{
    const NetworkLayerFactory previous = InstallBeckNetFactory();
    INetworkLayer* layer = CreateNetworkLayer();
    SetNetworkLayerFactory(previous);
    return layer;
}

// What reached the callback, in order (kinds, and the player's name for kinds 4 and 5).
inline std::vector<std::string> g_callbackLog;

inline bool RecordingCallback(NetMessage* message)
{
    std::string entry = std::to_string(message->GetType());
    if (message->GetType() == kPlayerJoined || message->GetType() == kPlayerLeft)
    {
        // Appended, not ":" + string: gcc 12 misjudges that insert's byte ranges (-Wrestrict).
        entry += ':';
        entry += static_cast<NetPlayerMessage*>(message)->GetPlayer()->GetNameValue().c_str();
    }
    g_callbackLog.push_back(entry);
    return true;
}

// The Game's hooks, logged; the session-ended hook also tries to reopen the listener as the
// Game's own callback does. `onEnded` and `onJoinRequest` run once, from the hook, when set.
class HookGame : public Game
{
public:
    using Game::Game;
    void OnSessionEnded() override
    {
        log.push_back("ended");
        if (auto act = std::exchange(onEnded, nullptr))
            act();
    }
    void OnPlayerLeft(BeckPlayer* player) override { log.push_back("left:" + std::string(player->GetNameValue().c_str())); }
    void OnPlayerJoined(BeckPlayer* player) override { log.push_back("joined:" + std::string(player->GetNameValue().c_str())); }
    void OnSessionHosted() override { log.push_back("hosted"); }
    void OnSessionJoined() override { log.push_back("session-joined"); }
    void OnSessionAccepted(std::int32_t answer) override { log.push_back("accepted:" + std::to_string(answer)); }
    bool OnPlayerJoinRequest(BeckPlayer* player) override
    {
        log.push_back("request:" + std::string(player->GetNameValue().c_str()));
        if (auto act = std::exchange(onJoinRequest, nullptr))
            act();
        return acceptJoins;
    }
    void OnTextMessage(BeckPlayer* sender, const Core::String& text) override
    {
        log.push_back("text:" + std::string(sender->GetNameValue().c_str()) + ":" + text.ToStd());
    }
    void OnDataMessage(BeckPlayer* sender, std::int32_t type, std::uint32_t size, const std::uint8_t* data) override
    {
        log.push_back("data:" + std::string(sender->GetNameValue().c_str()) + ":" + std::to_string(type) + ":" +
                      std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    }
    std::vector<std::string> log;
    bool acceptJoins = true;
    std::function<void()> onEnded;
    std::function<void()> onJoinRequest;
};

// A bare host on its worker thread that answers every join request with `id`
// (a player id, or a refusal below 0).
class AnsweringHost
{
public:
    explicit AnsweringHost(std::int32_t id)
    {
        peer.onEvent = [this, id](Network::NetworkEvent& event) {
            if (event.kind != Network::kMessageReceived || event.messageType != JoinRequest)
                return;
            ++requests;
            const NetProtocol::Bytes answer = NetProtocol::BuildJoinAnswer(id);
            peer.Session().Send(event.socketId, JoinAnswer, answer.data(), 4, event.address, nullptr);
        };
    }
    Testing::RawPeer peer{true};
    std::atomic<int> requests{0};
};

// Joins a raw client to a hosting layer, pumping `pump` while it waits; the id answered, or 0.
inline std::int32_t JoinRawPeer(Testing::RawPeer& peer, BeckNet& layer, const char* name,
                                const std::function<void()>& pump)
{
    if (!peer.Connect(layer.GetServerAddress()))
        return 0;
    peer.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer(name, false, false, peer.Address())));
    if (!peer.WaitForMessages(JoinAnswer, 1, pump))
        return 0;
    std::int32_t answer = 0;
    NetProtocol::ReadJoinAnswer(peer.Messages(JoinAnswer)[0].payload, answer);
    return answer;
}

class BeckNetTest : public Testing::GameTest
{
protected:
    void SetUp() override
    {
        Testing::GameTest::SetUp();
        g_callbackLog.clear();
        networkHook = &MakeLayer;
    }
    void TearDown() override
    {
        if (game && Layer())
            Layer()->Shutdown();
        Testing::GameTest::TearDown();
        EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    }
    BeckNet* Layer() const { return dynamic_cast<BeckNet*>(game->GetNetworkEnginePtr()); }
    BeckNet* Build()
    {
        BuildGame<HookGame>(19, 0);
        return Layer();
    }
    HookGame* Hooks() const { return static_cast<HookGame*>(game.Get()); }

    bool StartClient(BeckNet* layer, std::uint16_t port, NetworkEventCallback callback = &RecordingCallback,
                     std::uint32_t rate = 60, std::uint32_t idle = 0)
    {
        return layer->Start(false, callback, "", "", 5, idle, rate, port, 0);
    }
    bool StartServer(BeckNet* layer, std::uint16_t port, NetworkEventCallback callback = &RecordingCallback,
                     std::uint32_t rate = 60)
    {
        return layer->Start(true, callback, "Session", "", 5, 0, rate, port, 0);
    }
};

} // namespace Marrowbeck
