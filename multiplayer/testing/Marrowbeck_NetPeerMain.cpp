// net_peer: one player of a multiplayer test in a process of its own. A Game in a small window
// (under the test's display) over two plain levels, with the real multiplayer layer and
// a scripted input device; its nine network hooks are written to stdout as they happen.
//
// Commands, one per line on stdin; each answer ends with the line "done":
//   start <network id> <broadcast port>              a client listening for announcements
//   host <network id> <session> <player> <password|-> <maximum> <broadcast port>
//   gamestart <network id>                           the Game's NetworkStart
//   gamehost <player> <session> <password|-> <maximum>  the Game's HostNetworkGame
//   join <player> <lan index> <password|->           joins a session of the Game's LAN list
//   frames <n>                                       n frames at 60 per second
//   stream <n>      n frames, each sending a time-stamped unreliable data message to all
//   movestream <n>  n frames, each moving every networked object (their states carry stamps
//                   when their template is "Stamped")
//   latency         the stamps heard: count, median, 99th percentile, maximum (ms)
//   text all|group <id>|player <id> <reliable 0/1> <echo 0/1> <text>
//   data all|group <id>|player <id> <reliable 0/1> <echo 0/1> <type> <text as the data>
//   group <id> <name> <player id>...                 makes a group (client: announced to the host)
//   ungroup <id>                                     deletes the local player's group
//   key <index> <0|1>    button <0|1>                the scripted keyboard and left mouse button
//   level <index>                                    the Game goes to that level
//   template <base name>   each later level registers a networked-object template of that name
//   add <layer> <base name> <name> <x> <y>   a new game object of that template, added to the
//                                layer as networked (host)
//   move <name> <x> <y>          moves a networked object
//   remove <name>                the layer removal of a networked object (a client only asks)
//   objects          "object <owner> <id> <layer> <name> <x> <y> <remote 0/1>" per listed object
//   shutdown                                         the layer's Shutdown
//   players | groups | lan | pings | level? | guard | input <player id> | sockets
//   quit
// Answers: "hook <name> ..." lines at any time; "player <id> <name> <host 0/1> <local 0/1>",
// "group <id> <name> <size>", "lan <session> <players>/<maximum> <password 0/1> <address>",
// "ping <id> <ms>", "level <name>", "guard <server 0/1> <network game 0/1>",
// "input <key indices pressed> mouse <0/1>", "socket <id>", "ok <0/1>" for operations.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "network/Marrowbeck_NetObjectID.h"
#include "framework/Marrowbeck_LevelFactory.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "multiplayer/Marrowbeck_BeckNet.h"
#include "network/Network_Session.h"
#include "pal/PAL_InputDevice.h"
#include "renderer/Renderer_AdapterInformation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Marrowbeck;

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Name(BeckPlayer* player)
{
    return player ? player->GetNameValue().ToStd() : "-";
}

constexpr std::int32_t kStampType = 42;

std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Send-to-receipt times heard (ms): data stamps and stamped object states.
std::vector<double> g_latencies;

// A game object whose state also carries the host's send time.
class StampedObject : public GameObject
{
public:
    StampedObject() = default;
    StampedObject(const StampedObject& other) : GameObject(other) {}
    GameObject* Create() override { return new StampedObject(*this); }
    void NetworkSyncSend(Core::File& file) override
    {
        GameObject::NetworkSyncSend(file);
        const auto stamp = static_cast<std::uint64_t>(NowNanoseconds());
        Core::WriteUInt32(file, static_cast<std::uint32_t>(stamp));
        Core::WriteUInt32(file, static_cast<std::uint32_t>(stamp >> 32));
    }
    void NetworkSyncReceive(Core::File& file) override
    {
        GameObject::NetworkSyncReceive(file);
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        Core::ReadUInt32(file, low);
        Core::ReadUInt32(file, high);
        if (!file.HasFailed())
            g_latencies.push_back(
                static_cast<double>(NowNanoseconds() - static_cast<std::int64_t>(low | std::uint64_t{high} << 32)) / 1.0e6);
    }
};

GameObject* MakeObject(const std::string& baseName)
{
    return baseName == "Stamped" ? new StampedObject() : new GameObject();
}

// Two levels, "Level0" and "Level1", of two layers each. Each level's creation registers the
// networked-object templates the script named, as a game's level builders do.
class PeerLevelFactory : public LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(PeerLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 2; }
    LevelHandle CreateLevel(std::uint32_t index) override
    {
        if (index >= 2)
            return LevelHandle();
        LevelHandle level(new Level());
        level->SetNameValue(index == 0 ? "Level0" : "Level1");
        for (int i = 0; i < 2; ++i)
        {
            Core::ObjectHandle<Layer> layer(new Layer());
            level->AppendLayer(layer.Get());
        }
        Game* game = GetGame();
        auto* network = game ? dynamic_cast<BeckNet*>(game->GetNetworkEnginePtr()) : nullptr;
        for (const std::string& name : templates)
            if (network)
                network->RegisterBaseNetObject(GameObjectHandle(MakeObject(name)).Get(), name.c_str());
        return level;
    }
    std::vector<std::string> templates;
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override
    {
        if (name != "Level0" && name != "Level1")
            return false;
        index = name == "Level0" ? 0 : 1;
        return true;
    }
};

// Keys and the left button as the script sets them.
class ScriptedDevice : public PAL::InputDevice
{
public:
    void GetKeyboardState(std::uint8_t state[256]) override
    {
        for (int i = 0; i < 256; ++i)
            state[i] = keys[i];
    }
    PAL::Point GetCursorPosition() override { return PAL::Point{10, 10}; }
    void SetCursorPosition(PAL::Point) override {}
    bool IsButtonDown(PAL::MouseButton button) override { return button == PAL::MouseButton::Left && left; }
    bool GetClientArea(PAL::WindowHandle, PAL::ClientArea& area) override
    {
        area.width = 160;
        area.height = 120;
        return true;
    }
    void ShowCursor(bool) override {}
    bool IsCursorVisible() override { return true; }

    std::uint8_t keys[256] = {};
    bool left = false;
};

class PeerGame : public Game
{
public:
    using Game::Game;
    bool OnPlayerJoinRequest(BeckPlayer* player) override
    {
        Say("hook request " + Name(player));
        return acceptJoins;
    }
    void OnSessionAccepted(std::int32_t answer) override { Say("hook accepted " + std::to_string(answer)); }
    void OnSessionJoined() override { Say("hook session-joined"); }
    void OnSessionHosted() override { Say("hook hosted"); }
    void OnSessionEnded() override { Say("hook ended"); }
    void OnPlayerJoined(BeckPlayer* player) override { Say("hook joined " + Name(player)); }
    void OnPlayerLeft(BeckPlayer* player) override { Say("hook left " + Name(player)); }
    void OnTextMessage(BeckPlayer* sender, const Core::String& text) override
    {
        Say("hook text " + Name(sender) + " " + text.ToStd());
    }
    void OnDataMessage(BeckPlayer* sender, std::int32_t type, std::uint32_t size, const std::uint8_t* data) override
    {
        // Time stamps of the latency measurement are measured, not logged.
        if (type == kStampType && size == sizeof(std::int64_t) && data)
        {
            std::int64_t sent = 0;
            std::memcpy(&sent, data, sizeof sent);
            g_latencies.push_back(static_cast<double>(NowNanoseconds() - sent) / 1.0e6);
            return;
        }
        Say("hook data " + Name(sender) + " " + std::to_string(type) + " " +
            std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    }
    bool acceptJoins = true;
};

class Peer
{
public:
    Peer()
    {
        PAL::SetInputDevice(&device);
        InstallBeckNetFactory();
        factory = Core::ObjectHandle<PeerLevelFactory>(new PeerLevelFactory());
        Engine::RenderingSettings settings(160, 120);
        settings.fullScreen = false;
        settings.verticalSync = false;
        game = Core::ObjectHandle<PeerGame>(new PeerGame(factory.Get(), settings, 0));
        game->LockFrameRate(false);
        layer = dynamic_cast<BeckNet*>(game->GetNetworkEnginePtr());
        // The first update builds the first level.
        game->Update();
    }
    ~Peer()
    {
        game->Shutdown();
        game = Core::ObjectHandle<PeerGame>();
        PAL::SetInputDevice(nullptr);
    }

    bool Ready() const { return layer != nullptr; }

    void Frames(int count)
    {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
        {
            game->UpdateFrame(1.0f / 60.0f);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }

    void Run(const std::string& line)
    {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "start")
        {
            std::string id;
            int port = 0;
            in >> id >> port;
            layer->Shutdown();
            const bool ok = layer->Start(false, &Game::OnNetworkMessage, "", "", 5, 3, 60,
                                         static_cast<std::uint16_t>(port), 0);
            if (ok)
                layer->SetNetworkID(id.c_str());
            Say("ok " + std::to_string(ok));
        }
        else if (command == "host")
        {
            std::string id, session, player, password;
            unsigned maximum = 0;
            int port = 0;
            in >> id >> session >> player >> password >> maximum >> port;
            layer->Shutdown();
            bool ok = layer->Start(true, &Game::OnNetworkMessage, session.c_str(), password == "-" ? "" : password.c_str(),
                                   5, 3, 60, static_cast<std::uint16_t>(port), 0);
            if (ok)
            {
                layer->SetNetworkID(id.c_str());
                ok = layer->HostSession(player.c_str(), maximum, 1, 0.25f);
            }
            Say("ok " + std::to_string(ok));
        }
        else if (command == "gamestart")
        {
            // The Game's own operations and values (broadcast port 3000, scope 1).
            std::string id;
            in >> id;
            Say("ok " + std::to_string(game->StartNetwork(id.c_str())));
        }
        else if (command == "gamehost")
        {
            std::string player, session, password;
            unsigned maximum = 0;
            in >> player >> session >> password >> maximum;
            Say("ok " + std::to_string(game->HostNetworkGameValue(player.c_str(), session.c_str(),
                                                                    password == "-" ? "" : password.c_str(), maximum)));
        }
        else if (command == "join")
        {
            std::string player, password;
            unsigned index = 0;
            in >> player >> index >> password;
            BeckBroadcast entry;
            const bool found = game->GetOnlineSessionCopy(index, entry);
            Say("ok " + std::to_string(found && game->JoinNetworkGameValue(player.c_str(), entry,
                                                                             password == "-" ? "" : password.c_str())));
        }
        else if (command == "accept")
        {
            int value = 1;
            in >> value;
            game->acceptJoins = value != 0;
        }
        else if (command == "stream")
        {
            // Each frame an unreliable data message to every player, stamped with the send time.
            int count = 1;
            in >> count;
            auto next = std::chrono::steady_clock::now();
            int sent = 0;
            for (int i = 0; i < count; ++i)
            {
                const std::int64_t stamp = NowNanoseconds();
                std::uint8_t bytes[sizeof stamp];
                std::memcpy(bytes, &stamp, sizeof stamp);
                sent += layer->BroadcastDataMessage(false, kStampType, sizeof bytes, bytes, false) ? 1 : 0;
                game->UpdateFrame(1.0f / 60.0f);
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            Say("sent " + std::to_string(sent));
        }
        else if (command == "movestream")
        {
            // Each frame every networked object moves; the frame's send tick sends their states.
            int count = 1;
            in >> count;
            auto next = std::chrono::steady_clock::now();
            std::uint64_t states = 0;
            for (int i = 0; i < count; ++i)
            {
                for (const GameObjectHandle& object : layer->GetNetObjects())
                    if (object)
                        object->SetPositionPoint(
                            Math::Vector2D(object->GetPositionValue().x + 1.0f, object->GetPositionValue().y));
                const float before = layer->GetSendClock().sendTimer;
                game->UpdateFrame(1.0f / 60.0f);
                if (layer->GetSendClock().sendTimer < before + 1.0f / 60.0f - 1.0e-6f)
                    states += layer->GetNetObjects().size();
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            Say("sent " + std::to_string(states));
        }
        else if (command == "latency")
        {
            // "latency <count> <median> <99th percentile> <maximum>" in milliseconds.
            std::vector<double> sorted = g_latencies;
            std::sort(sorted.begin(), sorted.end());
            const auto at = [&sorted](double q) {
                return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
            };
            Say("latency " + std::to_string(sorted.size()) + " " + std::to_string(at(0.5)) + " " +
                std::to_string(at(0.99)) + " " + std::to_string(sorted.empty() ? 0.0 : sorted.back()));
            g_latencies.clear();
        }
        else if (command == "frames")
        {
            int count = 1;
            in >> count;
            Frames(count);
        }
        else if (command == "text" || command == "data")
            Message(command == "text", in);
        else if (command == "group")
        {
            std::uint32_t id = 0;
            std::string name;
            in >> id >> name;
            Core::ObjectHandle<BeckGroup> group(CORE_NEW BeckGroup(name.c_str(), nullptr));
            group->SetID(id);
            std::uint32_t member = 0;
            while (in >> member)
                group->AddMember(layer->QueryPlayerById(member));
            Say("ok " + std::to_string(layer->NewGroup(group.Get())));
        }
        else if (command == "ungroup")
        {
            std::uint32_t id = 0;
            in >> id;
            Say("ok " + std::to_string(layer->DeleteGroup(layer->QueryGroupById(id, nullptr))));
        }
        else if (command == "key")
        {
            int index = 0, down = 0;
            in >> index >> down;
            device.keys[Input::GetVirtualKey(index) & 0xFF] = down ? 0x80 : 0;
        }
        else if (command == "button")
        {
            int down = 0;
            in >> down;
            device.left = down != 0;
        }
        else if (command == "level")
        {
            std::uint32_t index = 0;
            in >> index;
            game->GoToLevelByIndex(index);
        }
        else if (command == "template")
        {
            std::string name;
            in >> name;
            factory->templates.push_back(name);
        }
        else if (command == "add")
        {
            std::uint32_t index = 0;
            std::string base, name;
            float x = 0, y = 0;
            in >> index >> base >> name >> x >> y;
            Level* level = game->GetCurrentLevelPtr();
            Layer* target = level ? level->GetLayerAt(index) : nullptr;
            GameObjectHandle object(MakeObject(base));
            object->SetNameValue(name.c_str());
            object->SetPositionPoint(Math::Vector2D(x, y));
            object->SetNetworkTemplateName(base.c_str());
            Say("ok " + std::to_string(target && target->Add(object.Get(), true) && object->GetLayerPtr() == target));
        }
        else if (command == "move" || command == "remove")
        {
            std::string name;
            float x = 0, y = 0;
            in >> name >> x >> y;
            GameObject* found = nullptr;
            for (const GameObjectHandle& object : layer->GetNetObjects())
                if (object && object->GetNameValue() == name.c_str())
                    found = object.Get();
            if (found && command == "move")
                found->SetPositionPoint(Math::Vector2D(x, y));
            if (found && command == "remove" && layer->IsServer())
                found->GetLayerPtr()->Remove(found);
            // A client's layer removal stops at once; its direct call asks the host (and answers false).
            if (found && command == "remove" && !layer->IsServer())
                Say("ok " + std::to_string(layer->RemoveNetObject(found)));
            else
                Say("ok " + std::to_string(found != nullptr));
        }
        else if (command == "objects")
        {
            for (const GameObjectHandle& object : layer->GetNetObjects())
            {
                const NetObjectID* identity = object ? object->GetNetworkIdPtr() : nullptr;
                if (!identity || object->IsDestroyedValue())
                    continue;
                Layer* holder = object->GetLayerPtr();
                char pose[64];
                std::snprintf(pose, sizeof pose, "%.1f %.1f", object->GetPositionValue().x, object->GetPositionValue().y);
                Say("object " + std::to_string(identity->GetOwnerID()) + " " + std::to_string(identity->GetID()) + " " +
                    (holder ? std::to_string(holder->GetIndexValue()) : std::string("-")) + " " +
                    object->GetNameValue().ToStd() + " " + pose + " " + std::to_string(object->IsRemoteControlled()));
            }
        }
        else if (command == "shutdown")
            Say("ok " + std::to_string(layer->Shutdown()));
        else if (command == "players")
        {
            for (BeckPlayer* player : layer->GetSessionPlayersVector())
                Say("player " + std::to_string(player->GetIDValue()) + " " + Name(player) + " " +
                    std::to_string(player->IsHostValue()) + " " + std::to_string(player->IsLocalValue()));
        }
        else if (command == "groups")
        {
            for (const auto& group : layer->GetGroups())
                Say("group " + std::to_string(group->GetIDValue()) + " " + group->GetNameValue().ToStd() + " " +
                    std::to_string(group->GetSize()));
        }
        else if (command == "lan")
        {
            for (std::uint32_t i = 0; i < game->GetOnlineSessionsCountValue(); ++i)
            {
                BeckBroadcast entry;
                game->GetOnlineSessionCopy(i, entry);
                Say("lan " + entry.GetHostNameValue().ToStd() + " " + std::to_string(entry.GetSessionPlayersNumberValue()) +
                    "/" + std::to_string(entry.GetSessionMaxPlayersValue()) + " " +
                    std::to_string(entry.IsPasswordProtectedValue()) + " " + entry.GetAddress().ToString().ToStd());
            }
        }
        else if (command == "pings")
        {
            for (BeckPlayer* player : layer->GetSessionPlayersVector())
                if (!player->IsLocalValue())
                    Say("ping " + std::to_string(player->GetIDValue()) + " " + std::to_string(player->GetPingTimeValue()));
        }
        else if (command == "level?")
        {
            Level* level = game->GetCurrentLevelPtr();
            Say("level " + (level ? level->GetNameValue().ToStd() : std::string("-")));
        }
        else if (command == "guard")
            Say("guard " + std::to_string(layer->IsServer()) + " " + std::to_string(layer->IsNetworkGame()));
        else if (command == "input")
        {
            std::uint32_t id = 0;
            in >> id;
            BeckPlayer* player = layer->QueryPlayerById(id);
            Input::Keyboard* keyboard = player ? player->GetKeyboard() : nullptr;
            Input::Mouse* mouse = player ? player->GetMouse() : nullptr;
            std::string keys;
            for (int index = 0; keyboard && index < Input::kKeyIndexCount; ++index)
                if (keyboard->IsKeyPressed(index))
                    keys += std::to_string(index) + ",";
            Say("input " + (keys.empty() ? std::string("-") : keys) + " mouse " +
                std::to_string(mouse && mouse->IsButtonPressed(Input::LeftButton)));
        }
        else if (command == "sockets")
        {
            for (int id = 0; id <= 5; ++id)
                if (layer->GetSession() && layer->GetSession()->HasSocket(id))
                    Say("socket " + std::to_string(id));
        }
        Say("done");
    }

private:
    void Message(bool text, std::istringstream& in)
    {
        std::string target;
        std::uint32_t id = 0;
        int reliable = 1, echo = 0, type = 0;
        in >> target;
        if (target != "all")
            in >> id;
        in >> reliable >> echo;
        if (!text)
            in >> type;
        std::string content;
        std::getline(in >> std::ws, content);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
        const auto size = static_cast<std::uint32_t>(content.size());
        bool ok = false;
        if (target == "all")
            ok = text ? layer->BroadcastTextMessage(reliable, content.c_str(), echo)
                      : layer->BroadcastDataMessage(reliable, type, size, bytes, echo);
        else if (target == "group")
        {
            BeckGroup* group = layer->QueryGroupById(id, nullptr);
            ok = text ? layer->SendTextMessageToGroup(reliable, content.c_str(), group, echo)
                      : layer->SendDataMessageToGroup(reliable, type, size, bytes, group, echo);
        }
        else
        {
            BeckPlayer* player = layer->QueryPlayerById(id);
            ok = text ? layer->SendTextToPlayer(reliable, content.c_str(), player, echo)
                      : layer->SendDataToPlayer(reliable, type, size, bytes, player, echo);
        }
        Say("ok " + std::to_string(ok));
    }

    ScriptedDevice device;
    Core::ObjectHandle<PeerLevelFactory> factory;
    Core::ObjectHandle<PeerGame> game;
    BeckNet* layer = nullptr;
};
} // namespace

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call; Mesa's software rasteriser keeps blocks it never frees, found
// as leaks at exit now and then on a loaded machine (status 1 from a sound run).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

int main()
{
    Renderer::RendererInit renderer;
    std::unique_ptr<Peer> peer = std::make_unique<Peer>();
    if (!peer->Ready())
    {
        Say("error no multiplayer layer");
        return 1;
    }
    Say("ready");
    std::string line;
    while (std::getline(std::cin, line))
    {
        if (line == "quit")
            break;
        peer->Run(line);
    }
    peer.reset();
    Say("bye");
    return 0;
}
