// What the multiplayer layer's call outs (the game's callback, the Game's hooks, objects' network
// hooks) may do, and what the layer reads afterwards: another layer ending beside it, on this
// thread inside a call out or on another thread, disturbs nothing; the layer destroyed from any
// call out of Shutdown, HostSession, JoinSession, Update and an end of session reads nothing of
// itself afterwards; a refused join retried from its answer still hears its next host go; a
// save hook that removes the player asking for the objects.

#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"

#include "core/Core_File.h"
#include "network/Marrowbeck_NetMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::FreeLoopbackPort;
using Testing::RawPeer;

// Kinds of call out beside the NetMessage kinds: objects' hooks.
constexpr int kSaveHook = 100;
constexpr int kSyncSendHook = 101;

// One action run on the first call out of one kind.
struct Trap
{
    int kind = -1;
    std::function<void()> act;
    bool sprung = false;

    void Hit(int heard)
    {
        if (heard != kind || sprung || !act)
            return;
        sprung = true;
        std::exchange(act, nullptr)();
    }
    void Clear()
    {
        kind = -1;
        act = nullptr;
        sprung = false;
    }
};
Trap g_trap;

bool TrapCallback(NetMessage* message)
{
    RecordingCallback(message);
    g_trap.Hit(message->GetType());
    return true;
}

// The Game's hooks, logged, each springing the trap.
class TrapGame : public HookGame
{
public:
    using HookGame::HookGame;
    void OnSessionHosted() override
    {
        HookGame::OnSessionHosted();
        g_trap.Hit(kSessionHosted);
    }
    void OnSessionJoined() override
    {
        HookGame::OnSessionJoined();
        g_trap.Hit(kSessionJoined);
    }
    void OnSessionAccepted(std::int32_t answer) override
    {
        HookGame::OnSessionAccepted(answer);
        g_trap.Hit(kJoinAnswer);
    }
    bool OnPlayerJoinRequest(BeckPlayer* player) override
    {
        const bool accepted = HookGame::OnPlayerJoinRequest(player);
        g_trap.Hit(kJoinRequest);
        return accepted;
    }
    void OnPlayerJoined(BeckPlayer* player) override
    {
        HookGame::OnPlayerJoined(player);
        g_trap.Hit(kPlayerJoined);
    }
    void OnPlayerLeft(BeckPlayer* player) override
    {
        HookGame::OnPlayerLeft(player);
        g_trap.Hit(kPlayerLeft);
    }
    void OnTextMessage(BeckPlayer* sender, const Core::String& text) override
    {
        HookGame::OnTextMessage(sender, text);
        g_trap.Hit(kTextMessage);
    }
    void OnSessionEnded() override
    {
        HookGame::OnSessionEnded();
        g_trap.Hit(kSessionClosed);
    }
};

// A networked object whose network hooks spring the trap.
class HookedObject : public GameObject
{
public:
    void NetworkSave(Core::File& file) override
    {
        GameObject::NetworkSave(file);
        g_trap.Hit(kSaveHook);
    }
    void NetworkSyncSend(Core::File& file) override
    {
        GameObject::NetworkSyncSend(file);
        g_trap.Hit(kSyncSendHook);
    }
};

BeckBroadcast AnnouncementOf(const Network::NetAddress& host)
{
    BeckBroadcast entry;
    const std::vector<std::uint8_t> bytes = BuildAnnouncement(host, 4, 1, false, "Hall", "");
    EXPECT_TRUE(BeckBroadcast::ReadAnnouncement(bytes.data(), bytes.size(), entry));
    return entry;
}

class CallOutTest : public BeckNetTest
{
protected:
    void SetUp() override
    {
        BeckNetTest::SetUp();
        g_trap.Clear();
    }
    void TearDown() override
    {
        g_trap.Clear();
        BeckNetTest::TearDown();
    }
};

// Another layer that ends inside a call out of the started one, on this thread, changes nothing
// of what the started layer does: each of its operations stays whole.
TEST_F(CallOutTest, AnotherLayerEndingInsideACallOutDisturbsNothing)
{
    BeckNet* layer = Build();
    const int kKinds[] = {kSessionHosted, kJoinRequest, kPlayerJoined, kTextMessage, kPlayerLeft,
                          kJoinAnswer,    kSessionJoined};
    for (const int kind : kKinds)
    {
        SCOPED_TRACE("another layer ends inside the call out of kind " + std::to_string(kind));
        const auto arm = [kind] {
            g_trap.Clear();
            g_trap.kind = kind;
            // Started, shut down and destroyed: never the started layer.
            g_trap.act = [] {
                auto other = std::make_unique<BeckNet>();
                EXPECT_FALSE(other->Shutdown());
            };
        };
        const auto frame = [layer] { layer->Update(1.0f / 60.0f); };

        // The host's side: hosted, a player answered and listed, her text heard, her leaving heard.
        arm();
        ASSERT_TRUE(layer->Start(true, &TrapCallback, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
        EXPECT_TRUE(layer->HostSession("Hoster", 4, 1, 0.25f));
        EXPECT_TRUE(layer->IsNetworkGame());
        {
            RawPeer peer;
            const std::int32_t id = JoinRawPeer(peer, *layer, "Raw", frame);
            ASSERT_GT(id, 0);
            EXPECT_NE(layer->QueryPlayerById(static_cast<std::uint32_t>(id)), nullptr);
            g_callbackLog.clear();
            peer.SendReliable(TextMessage, NetProtocol::BuildText(static_cast<std::uint32_t>(id), 1, "hello"));
            EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                frame();
                return std::find(g_callbackLog.begin(), g_callbackLog.end(), "6") != g_callbackLog.end();
            }));
            peer.Disconnect();
            EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                frame();
                return layer->QueryPlayerById(static_cast<std::uint32_t>(id)) == nullptr;
            }));
            EXPECT_EQ(layer->GetSessionPlayersCount(), 1u);
        }
        EXPECT_TRUE(layer->Shutdown());

        // The client's side: the join whole.
        arm();
        AnsweringHost host(7);
        ASSERT_TRUE(host.peer.Host());
        ASSERT_TRUE(layer->Start(false, &TrapCallback, "", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
        EXPECT_TRUE(layer->JoinSession("Joiner", host.peer.HostAddress(), ""));
        EXPECT_TRUE(layer->IsNetworkGame());
        EXPECT_TRUE(layer->Shutdown());
    }
}

// Another thread makes and destroys layers (never started) the whole time: every join is answered,
// and nobody is listed after she left.
TEST_F(CallOutTest, LayersEndingOnAnotherThreadDisturbNothing)
{
    BeckNet* layer = Build();
    ASSERT_TRUE(layer->Start(true, &TrapCallback, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
    ASSERT_TRUE(layer->HostSession("Hoster", 4, 1, 0.25f));
    const auto frame = [layer] { layer->Update(1.0f / 60.0f); };
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::thread other([&] {
        while (!stop.load())
        {
            BeckNet gone;
            gone.Shutdown();
            ++ended;
        }
    });
    int answered = 0;
    int ghosts = 0;
    constexpr int kJoins = 40;
    for (int i = 0; i < kJoins; ++i)
    {
        RawPeer peer;
        // Bounded well past what a join takes on a loaded machine, so a lost answer shows.
        if (!peer.Connect(layer->GetServerAddress()))
            continue;
        peer.SendReliable(JoinRequest,
                          NetProtocol::BuildJoinRequest("", BeckPlayer("Raw", false, false, peer.Address())));
        if (!peer.WaitForMessages(JoinAnswer, 1, frame, std::chrono::seconds(10)))
            continue;
        std::int32_t id = 0;
        NetProtocol::ReadJoinAnswer(peer.Messages(JoinAnswer)[0].payload, id);
        if (id > 0)
            ++answered;
        peer.Disconnect();
        if (!NetworkTesting::WaitUntil(
                [&] {
                    frame();
                    return layer->QueryPlayerById(static_cast<std::uint32_t>(id)) == nullptr;
                },
                std::chrono::seconds(10)))
            ++ghosts;
    }
    stop = true;
    other.join();
    RecordProperty("layers_ended", ended.load());
    EXPECT_GT(ended.load(), 0);
    EXPECT_EQ(answered, kJoins);
    EXPECT_EQ(ghosts, 0);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 1u);
    EXPECT_TRUE(layer->Shutdown());
}

// The layer destroyed from one of its call outs: the call out, the operation it was made in,
// and whether a C++ callback deletes the layer or a Game hook calls Game::Shutdown().
enum class Operation
{
    Shutdown,
    HostSession,
    JoinSession,
    Update,
    EndSession,
    // The Game starting or hosting anew (a C++ caller: Shutdown), whose shut-down calls out.
    Restart
};

struct DestroyCase
{
    const char* name;
    bool hostSide;
    Operation operation;
    int kind;
    // Before the trap is set: a raw player joined (host side), an object networked (host side).
    bool withPlayer;
    bool withObject;
};

const DestroyCase kDestroyCases[] = {
    {"HostSessionHosted", true, Operation::HostSession, kSessionHosted, false, false},
    {"HostSessionOwnPlayerJoined", true, Operation::HostSession, kPlayerJoined, false, false},
    {"UpdateJoinRequest", true, Operation::Update, kJoinRequest, false, false},
    {"UpdatePlayerJoined", true, Operation::Update, kPlayerJoined, false, false},
    {"UpdatePlayerLeft", true, Operation::Update, kPlayerLeft, true, false},
    {"UpdateText", true, Operation::Update, kTextMessage, true, false},
    {"UpdateStateSendHook", true, Operation::Update, kSyncSendHook, true, true},
    {"UpdateSaveHookOfTheObjectList", true, Operation::Update, kSaveHook, true, true},
    {"HostShutdownPlayerLeft", true, Operation::Shutdown, kPlayerLeft, true, false},
    {"HostShutdownSessionClosed", true, Operation::Shutdown, kSessionClosed, true, false},
    {"HostEndPlayerLeft", true, Operation::EndSession, kPlayerLeft, true, false},
    {"HostEndSessionClosed", true, Operation::EndSession, kSessionClosed, true, false},
    {"JoinSessionOwnPlayerJoined", false, Operation::JoinSession, kPlayerJoined, false, false},
    {"JoinSessionAnswer", false, Operation::JoinSession, kJoinAnswer, false, false},
    {"JoinSessionJoined", false, Operation::JoinSession, kSessionJoined, false, false},
    {"ClientUpdatePlayerJoined", false, Operation::Update, kPlayerJoined, false, false},
    {"ClientUpdateHostGoesPlayerLeft", false, Operation::Update, kPlayerLeft, false, false},
    {"ClientUpdateHostGoesSessionClosed", false, Operation::Update, kSessionClosed, false, false},
    {"ClientShutdownPlayerLeft", false, Operation::Shutdown, kPlayerLeft, false, false},
    {"ClientShutdownSessionClosed", false, Operation::Shutdown, kSessionClosed, false, false},
    {"HostRestartPlayerLeft", true, Operation::Restart, kPlayerLeft, true, false},
    {"ClientRestartSessionClosed", false, Operation::Restart, kSessionClosed, false, false},
};

struct DestroyParam
{
    DestroyCase destroy;
    bool viaGame;
};

std::vector<DestroyParam> DestroyParams()
{
    std::vector<DestroyParam> params;
    for (const DestroyCase& c : kDestroyCases)
        for (const bool viaGame : {false, true})
            params.push_back({c, viaGame});
    return params;
}

class LayerDestroyedInACallOutTest : public CallOutTest, public ::testing::WithParamInterface<DestroyParam>
{
};

TEST_P(LayerDestroyedInACallOutTest, ReadsNothingOfItselfAfterwards)
{
    const DestroyCase& c = GetParam().destroy;
    const bool viaGame = GetParam().viaGame;
    BuildGame<TrapGame>(19, 0);
    // The layer under test: the Game's own, or one of the test's that the callback deletes.
    BeckNet* layer = viaGame ? Layer() : new BeckNet();
    ASSERT_NE(layer, nullptr);
    const NetworkEventCallback callback = viaGame ? &Game::OnNetworkMessage : &TrapCallback;
    const auto frame = [&layer] {
        if (layer)
            layer->Update(1.0f / 60.0f);
    };
    AnsweringHost host(7);
    RawPeer raw;
    std::int32_t rawId = 0;
    GameObjectHandle object(new HookedObject());
    Network::NetAddress client;

    if (c.hostSide)
    {
        ASSERT_TRUE(layer->Start(true, callback, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
        if (c.operation != Operation::HostSession)
            ASSERT_TRUE(layer->HostSession("Hoster", 4, 1, 0.25f));
        if (c.withPlayer)
        {
            rawId = JoinRawPeer(raw, *layer, "Raw", frame);
            ASSERT_GT(rawId, 0);
        }
        if (c.withObject)
            ASSERT_TRUE(layer->AddNetObject(object.Get(), 0, nullptr));
        if (c.operation == Operation::Update && !c.withPlayer)
            ASSERT_TRUE(raw.Connect(layer->GetServerAddress()));
    }
    else
    {
        ASSERT_TRUE(host.peer.Host());
        ASSERT_TRUE(layer->Start(false, callback, "", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
        if (c.operation != Operation::JoinSession)
        {
            ASSERT_TRUE(layer->JoinSession("Joiner", host.peer.HostAddress(), ""));
            ASSERT_TRUE(layer->GetSession()->GetSocketAddress(kClientStream, client));
        }
    }

    g_trap.kind = c.kind;
    g_trap.act = [&] {
        if (viaGame)
            game->Shutdown();
        else
            delete layer;
        layer = nullptr;
    };
    const auto pumpUntilSprung = [&] {
        EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
            frame();
            return g_trap.sprung;
        }));
    };
    switch (c.operation)
    {
    case Operation::Shutdown:
        if (viaGame)
            game->StopNetwork();
        else
            layer->Shutdown();
        break;
    case Operation::Restart:
        if (!viaGame)
            layer->Shutdown();
        else if (c.hostSide)
            game->HostNetworkGameValue("Again", "Hall", "", 4);
        else
            game->StartNetwork("again");
        break;
    case Operation::HostSession:
        layer->HostSession("Hoster", 4, 1, 0.25f);
        break;
    case Operation::JoinSession:
        if (viaGame)
            game->JoinNetworkGameValue("Joiner", AnnouncementOf(host.peer.HostAddress()), "");
        else
            layer->JoinSession("Joiner", host.peer.HostAddress(), "");
        break;
    case Operation::EndSession:
        layer->RemoveSessionPlayer(layer->GetLocalPlayerPtr());
        break;
    case Operation::Update:
        if (!c.hostSide && c.kind == kPlayerJoined)
        {
            BeckPlayer other("Other", false, false, Network::NetAddress("127.0.0.1", 9));
            other.SetID(9);
            ASSERT_TRUE(host.peer.SendReliableTo(client, PlayerJoined, NetProtocol::BuildPlayerRecord(other)));
        }
        else if (!c.hostSide)
            ASSERT_TRUE(host.peer.Session().CloseConnection(kHostStream, client, true));
        else if (c.kind == kJoinRequest || c.kind == kPlayerJoined)
            raw.SendReliable(JoinRequest,
                             NetProtocol::BuildJoinRequest("", BeckPlayer("Raw", false, false, raw.Address())));
        else if (c.kind == kPlayerLeft)
            raw.Disconnect();
        else if (c.kind == kTextMessage)
            raw.SendReliable(TextMessage, NetProtocol::BuildText(static_cast<std::uint32_t>(rawId), 1, "hello"));
        else if (c.kind == kSaveHook)
            raw.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(static_cast<std::uint32_t>(rawId)));
        pumpUntilSprung();
        break;
    }
    EXPECT_TRUE(g_trap.sprung);
    EXPECT_EQ(layer, nullptr);
    if (viaGame)
    {
        EXPECT_EQ(Layer(), nullptr);
    }
    else if (layer)
    {
        // Sprung nowhere (a failure above): the test's layer still goes.
        g_trap.Clear();
        delete layer;
    }
    EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    // The destroyed layer's session is really gone: a joined raw player hears her connection close.
    if (c.hostSide && c.withPlayer && c.kind != kPlayerLeft)
        EXPECT_TRUE(raw.WaitFor([&] { return raw.Count(Network::kSocketClosed) > 0; }));
    // And another layer starts.
    BeckNet next;
    EXPECT_TRUE(next.Start(false, &RecordingCallback, "", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
    EXPECT_TRUE(next.Shutdown());
}

INSTANTIATE_TEST_SUITE_P(EveryCallOut, LayerDestroyedInACallOutTest, ::testing::ValuesIn(DestroyParams()),
                         [](const ::testing::TestParamInfo<DestroyParam>& info) {
                             return std::string(info.param.destroy.name) + (info.param.viaGame ? "ViaGame" : "InCpp");
                         });

// A join refused by one host and tried again from the refusal's call out (the callback, or the
// Game's hook through JoinNetworkGameValue), then a join of that host from the main loop: the
// player hears that host go.
TEST_F(CallOutTest, AJoinRetriedFromItsRefusalStillHearsItsNextHostGo)
{
    for (const bool viaGame : {false, true})
    {
        SCOPED_TRACE(viaGame ? "the Game's hook" : "the callback");
        BuildGame<TrapGame>(19, 0);
        BeckNet* layer = Layer();
        AnsweringHost refusing(kJoinRefusedByGame);
        AnsweringHost next(8);
        ASSERT_TRUE(refusing.peer.Host());
        ASSERT_TRUE(next.peer.Host());
        ASSERT_TRUE(layer->Start(false, viaGame ? &Game::OnNetworkMessage : &TrapCallback, "", "", 5, 0, 60,
                                 FreeLoopbackPort(SOCK_DGRAM), 0));
        g_trap.Clear();
        g_trap.kind = kJoinAnswer;
        g_trap.act = [&] {
            // The join in progress holds the stream: this one is refused or fails, whatever it meets.
            if (viaGame)
                game->JoinNetworkGameValue("Joiner", AnnouncementOf(next.peer.HostAddress()), "");
            else
                layer->JoinSession("Joiner", next.peer.HostAddress(), "");
        };
        EXPECT_FALSE(layer->JoinSession("Joiner", refusing.peer.HostAddress(), ""));
        ASSERT_TRUE(g_trap.sprung);
        EXPECT_FALSE(layer->IsNetworkGame());

        ASSERT_TRUE(layer->JoinSession("Joiner", next.peer.HostAddress(), ""));
        ASSERT_TRUE(layer->IsNetworkGame());
        Network::NetAddress client;
        ASSERT_TRUE(layer->GetSession()->GetSocketAddress(kClientStream, client));
        g_callbackLog.clear();
        Hooks()->log.clear();
        ASSERT_TRUE(next.peer.Session().CloseConnection(kHostStream, client, true));
        // Heard within a few frames; bounded far beyond that.
        EXPECT_TRUE(NetworkTesting::WaitUntil(
            [&] {
                layer->Update(1.0f / 60.0f);
                return !layer->IsNetworkGame();
            },
            std::chrono::seconds(10)));
        const std::vector<std::string>& heard = viaGame ? Hooks()->log : g_callbackLog;
        EXPECT_NE(std::find(heard.begin(), heard.end(), viaGame ? "ended" : "8"), heard.end());
        EXPECT_TRUE(layer->Shutdown());
        DestroyGame();
    }
}

// A save hook that removes the player who asked for the object list: she gets none and is gone,
// the other players who asked get theirs.
TEST_F(CallOutTest, ASaveHookRemovingTheAskerLeavesTheOthersTheirLists)
{
    BeckNet* layer = Build();
    const auto frame = [layer] { layer->Update(1.0f / 60.0f); };
    ASSERT_TRUE(layer->Start(true, &TrapCallback, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0));
    ASSERT_TRUE(layer->HostSession("Hoster", 8, 1, 0.25f));
    RawPeer asker;
    RawPeer second;
    RawPeer third;
    const std::int32_t askerId = JoinRawPeer(asker, *layer, "Asker", frame);
    const std::int32_t secondId = JoinRawPeer(second, *layer, "Second", frame);
    const std::int32_t thirdId = JoinRawPeer(third, *layer, "Third", frame);
    ASSERT_GT(askerId, 0);
    ASSERT_GT(secondId, 0);
    ASSERT_GT(thirdId, 0);
    GameObjectHandle object(new HookedObject());
    ASSERT_TRUE(layer->AddNetObject(object.Get(), 0, nullptr));

    g_trap.kind = kSaveHook;
    g_trap.act = [&] {
        BeckPlayer* player = layer->QueryPlayerById(static_cast<std::uint32_t>(askerId));
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(layer->RemoveSessionPlayer(player));
    };
    asker.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(static_cast<std::uint32_t>(askerId)));
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
        frame();
        return g_trap.sprung;
    }));
    second.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(static_cast<std::uint32_t>(secondId)));
    third.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(static_cast<std::uint32_t>(thirdId)));
    EXPECT_TRUE(second.WaitForMessages(ObjectList, 1, frame));
    EXPECT_TRUE(third.WaitForMessages(ObjectList, 1, frame));
    EXPECT_EQ(layer->QueryPlayerById(static_cast<std::uint32_t>(askerId)), nullptr);
    EXPECT_NE(layer->QueryPlayerById(static_cast<std::uint32_t>(secondId)), nullptr);
    EXPECT_NE(layer->QueryPlayerById(static_cast<std::uint32_t>(thirdId)), nullptr);
    // The others heard her go; she got no list.
    EXPECT_TRUE(second.WaitForMessages(PlayerLeft, 1, frame));
    asker.Settle(frame);
    EXPECT_TRUE(asker.Messages(ObjectList).empty());
    EXPECT_TRUE(layer->Shutdown());
}

} // namespace
} // namespace Marrowbeck
