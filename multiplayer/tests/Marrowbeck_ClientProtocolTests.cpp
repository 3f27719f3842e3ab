// A client layer in a Game against a raw host of the test process: the join sequence and its
// hook order, refusals and the retry, a host that never answers, what a joined client takes
// from its host (and from nobody else), and the end of the session through the host's record.

#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"

#include "framework/Marrowbeck_Level.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::FreeLoopbackPort;
using Testing::RawPeer;

// The id the raw host puts in its own player record; the client must keep it as its second player
// and take texts and data only from it.
constexpr std::uint32_t kHostId = 900;

// A raw host of the test process answers each join request with `nextAnswer`, and stays silent
// while `answering` is false, so tests choose the client's outcome without a second layer.
class ClientProtocolTest : public BeckNetTest
{
protected:
    void SetUp() override
    {
        BeckNetTest::SetUp();
        // The raw host answers join requests from its worker thread, as the layer blocks.
        host.onEvent = [this](Network::NetworkEvent& event) {
            // Every other message is only recorded by the raw peer; the test reads it later
            // through `Messages`.
            if (event.kind != Network::kMessageReceived || event.messageType != JoinRequest || !answering)
                return;
            // The answer is read once, so the reply and the decision to follow it with the host's
            // record agree even if a test changes `nextAnswer` meanwhile.
            const std::int32_t answer = nextAnswer.load();
            const NetProtocol::Bytes bytes = NetProtocol::BuildJoinAnswer(answer);
            // Only four bytes of the built answer are sent as its payload.
            host.Session().Send(event.socketId, JoinAnswer, bytes.data(), 4, event.address, nullptr);
            // A positive answer is the id given to the client, and only then does the host's
            // record follow. Refusal codes get the answer alone, so a refused client never learns
            // of a host player.
            if (answer > 0)
            {
                const NetProtocol::Bytes record = NetProtocol::BuildPlayerRecord(HostRecord());
                host.Session().Send(event.socketId, PlayerJoined, record.data(), static_cast<std::int32_t>(record.size()),
                                    event.address, nullptr);
            }
        };
        // Asserted in SetUp so that no test body runs against a host that failed to open.
        ASSERT_TRUE(host.Host());
    }
    BeckPlayer HostRecord()
    {
        // The third flag marks the record as the host's, and it carries the raw host's own
        // address, which the client later compares with its connection.
        BeckPlayer record("Keeper", false, true, host.Address());
        record.SetID(kHostId);
        return record;
    }
    BeckNet* ClientLayer()
    {
        layer = Build();
        // The first argument false starts the layer as a client; a failed build or start returns
        // nullptr, which every test asserts against.
        if (!layer || !layer->Start(false, &Game::OnNetworkMessage, "", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0))
            return nullptr;
        // The raw host answers at once; the long wait only covers a loaded machine.
        layer->GetSession()->SetReceiveTimeout(30000);
        return layer;
    }
    // One frame of 1/60 s; the layer's received events reach the Game's hooks only during frames,
    // so every wait below pumps through it.
    void Frame() { game->UpdateFrame(1.0f / 60.0f); }
    std::function<void()> Pump()
    {
        return [this] { Frame(); };
    }
    // The client's address as the host sees it.
    Network::NetAddress ClientAddress()
    {
        Network::NetAddress address;
        // The local address of the client's stream connection, which is the address the host sees
        // and the one the join request must carry.
        layer->GetSession()->GetSocketAddress(kClientStream, address);
        return address;
    }
    bool LogHas(const std::string& entry)
    {
        return std::find(Hooks()->log.begin(), Hooks()->log.end(), entry) != Hooks()->log.end();
    }

    RawPeer host{true};
    std::atomic<std::int32_t> nextAnswer{5};
    std::atomic<bool> answering{true};
    BeckNet* layer = nullptr;
};

TEST_F(ClientProtocolTest, JoinSequenceGivesTheHooksInOrder)
{
    ASSERT_NE(ClientLayer(), nullptr);
    EXPECT_FALSE(layer->IsNetworkGame());
    ASSERT_TRUE(layer->JoinSession("Joiner", host.Address(), "pw"));
    // The own player first (id 0 then), the answer, and session joined last; the host's record
    // comes with them or in the next frames.
    std::vector<std::string> log = Hooks()->log;
    // The host's record may be handled in the same call or a later frame, so it is removed before
    // the order of the rest is checked.
    log.erase(std::remove(log.begin(), log.end(), "joined:Keeper"), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"joined:Joiner", "accepted:0", "session-joined"}));
    ASSERT_TRUE(host.WaitFor([&] { return LogHas("joined:Keeper"); }, Pump()));

    EXPECT_TRUE(layer->IsNetworkGame());
    // 5 is the default of `nextAnswer`, so the id given by the host replaces the 0 sent in the
    // request.
    EXPECT_EQ(layer->GetLocalPlayerPtr()->GetIDValue(), 5u);
    const std::vector<BeckPlayer*> players = layer->GetSessionPlayersVector();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->GetIDValue(), 5u);
    EXPECT_EQ(players[1]->GetIDValue(), kHostId);
    // The host's player has the address of the connection.
    EXPECT_EQ(players[1]->GetAddress(), host.Address());
    // Joining closes the listener for announcements; the last-but-one test sees it reopened once
    // the session ends.
    EXPECT_FALSE(layer->GetSession()->HasSocket(kAnnouncementListener));

    // The request carried the password and the client's record with id 0.
    const auto requests = host.Messages(JoinRequest);
    ASSERT_EQ(requests.size(), 1u);
    Core::String password;
    BeckPlayer requested;
    ASSERT_TRUE(NetProtocol::ReadJoinRequest(requests[0].payload, password, requested));
    EXPECT_EQ(password, "pw");
    EXPECT_EQ(requested.GetNameValue(), "Joiner");
    EXPECT_EQ(requested.GetIDValue(), 0u);
    EXPECT_EQ(requested.GetAddress(), ClientAddress());
}

TEST_F(ClientProtocolTest, RefusedJoinLeavesThePlayerWhoMayRetry)
{
    ASSERT_NE(ClientLayer(), nullptr);
    // Each refusal runs against the same layer, and the log is cleared each round, so every round
    // checks only its own hooks and the state left by earlier refusals.
    for (std::int32_t refusal : {kJoinSessionFull, kJoinWrongPassword, kJoinIdTaken, kJoinRefusedByGame})
    {
        Hooks()->log.clear();
        nextAnswer = refusal;
        EXPECT_FALSE(layer->JoinSession("Joiner", host.Address(), "")) << refusal;
        EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"joined:Joiner", "accepted:" + std::to_string(refusal)}));
        EXPECT_FALSE(layer->IsNetworkGame());
        ASSERT_NE(layer->GetLocalPlayerPtr(), nullptr);
        EXPECT_EQ(layer->GetSessionPlayersCount(), 1u);
        // After a refusal only the stream connection is gone; the datagram socket and the local
        // player stay for the next try.
        EXPECT_TRUE(layer->GetSession()->HasSocket(kClientDatagram));
        EXPECT_FALSE(layer->GetSession()->HasSocket(kClientStream));
    }
    // 6 differs from the default 5, so the id checked below can only come from the retry's answer.
    nextAnswer = 6;
    ASSERT_TRUE(layer->JoinSession("Again", host.Address(), ""));
    ASSERT_TRUE(host.WaitFor([&] { return layer->GetSessionPlayersCount() == 2u; }, Pump()));
    EXPECT_EQ(layer->GetLocalPlayerPtr()->GetNameValue(), "Again");
    EXPECT_EQ(layer->GetLocalPlayerPtr()->GetIDValue(), 6u);
    // The retry replaces the refused player instead of adding one, so "Joiner" is no longer found.
    EXPECT_EQ(layer->QueryPlayerByName("Joiner"), nullptr);
}

TEST_F(ClientProtocolTest, SilentOrMissingHostEndsTheJoinAfterTheTimeOut)
{
    ASSERT_NE(ClientLayer(), nullptr);
    answering = false;
    // With 200 ms instead of the 30000 ms set in ClientLayer, a wait bounded by 30 s below can
    // only pass if the shorter time-out was applied.
    layer->GetSession()->SetReceiveTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(layer->JoinSession("Joiner", host.Address(), ""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Unlike a refusal, a time-out leaves no local player behind.
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 0u);
    EXPECT_FALSE(layer->GetSession()->HasSocket(kClientStream));
    EXPECT_FALSE(layer->IsNetworkGame());

    // Nobody listening: the connect fails and nothing stays behind.
    const Network::NetAddress nobody("127.0.0.1", FreeLoopbackPort(SOCK_STREAM));
    EXPECT_FALSE(layer->JoinSession("Joiner", nobody, ""));
    EXPECT_FALSE(layer->GetSession()->HasSocket(kClientStream));
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
}

TEST_F(ClientProtocolTest, JoinedClientTakesItsHostsMessagesOnly)
{
    ASSERT_NE(ClientLayer(), nullptr);
    ASSERT_TRUE(layer->JoinSession("Joiner", host.Address(), ""));
    ASSERT_TRUE(host.WaitFor([&] { return LogHas("joined:Keeper"); }, Pump()));
    // A second socket of the raw host at another address, used below for traffic the client must
    // ignore.
    ASSERT_TRUE(host.OpenStrangerSocket());
    const Network::NetAddress client = ClientAddress();
    Hooks()->log.clear();

    // Pings: answered from socket 5 with the client's id; a stranger's ping is not.
    host.SendFromStranger(client, Ping, NetProtocol::BuildPlayerId(kHostId));
    host.Settle(Pump());
    EXPECT_TRUE(host.Messages(PingAnswer).empty());
    host.SendDatagramTo(client, Ping, NetProtocol::BuildPlayerId(kHostId));
    ASSERT_TRUE(host.WaitForMessages(PingAnswer, 1, Pump()));
    // The answer carries the client's own id 5, not the id the ping named.
    EXPECT_EQ(host.Messages(PingAnswer)[0].payload, NetProtocol::BuildPlayerId(5));
    EXPECT_EQ(host.Messages(PingAnswer)[0].address, client);

    // Texts and data from the host's player reach the game; from the own player, an unknown one
    // or a stranger they do not; a duplicate player record adds nobody.
    host.SendFromStranger(client, TextMessage, NetProtocol::BuildText(kHostId, 1, "stranger"));
    host.SendReliableTo(client, TextMessage, NetProtocol::BuildText(5, 1, "own"));
    host.SendReliableTo(client, TextMessage, NetProtocol::BuildText(77, 1, "unknown"));
    // A copy of the host's record already held must not add a player, and the stray join answer of
    // 9 must not change the local id 5; both are checked below.
    host.SendReliableTo(client, PlayerJoined, NetProtocol::BuildPlayerRecord(HostRecord()));
    host.SendReliableTo(client, JoinAnswer, NetProtocol::BuildJoinAnswer(9));
    host.SendReliableTo(client, TextMessage, NetProtocol::BuildText(kHostId, 3, "hi"));
    host.SendDatagramTo(client, DataMessage, NetProtocol::BuildData(kHostId, 1, 4, NetProtocol::Bytes{'a', 'b'}));
    ASSERT_TRUE(host.WaitFor([&] { return LogHas("data:Keeper:4:ab"); }, Pump()));
    // Of the seven messages sent, only the host's text with group 3 and its data reach the game
    // hooks.
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Keeper:hi", "data:Keeper:4:ab"}));
    EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
    EXPECT_EQ(layer->GetLocalPlayerPtr()->GetIDValue(), 5u);

    // Another player joins and leaves.
    BeckPlayer other("Other", false, false, Network::NetAddress("127.0.0.1", 5555));
    other.SetID(901);
    host.SendReliableTo(client, PlayerJoined, NetProtocol::BuildPlayerRecord(other));
    // The other player joins and leaves, so the count is back at 2 afterwards.
    host.SendReliableTo(client, PlayerLeft, NetProtocol::BuildPlayerRecord(other));
    ASSERT_TRUE(host.WaitFor([&] { return LogHas("left:Other"); }, Pump()));
    EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);

    // The level follows the host's level name.
    host.SendDatagramTo(client, LevelName, NetProtocol::BuildLevelName("Level3"));
    ASSERT_TRUE(host.WaitFor(
        [&] { return game->GetCurrentLevelPtr() && game->GetCurrentLevelPtr()->GetNameValue() == "Level3"; }, Pump()));

    // The host's record leaving ends the session.
    Hooks()->log.clear();
    // The host's own record leaving is the end of the session: both client sockets close and the
    // local player and every record go.
    host.SendReliableTo(client, PlayerLeft, NetProtocol::BuildPlayerRecord(HostRecord()));
    ASSERT_TRUE(host.WaitFor([&] { return LogHas("ended"); }, Pump()));
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"left:Keeper", "ended"}));
    EXPECT_FALSE(layer->IsNetworkGame());
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 0u);
    EXPECT_FALSE(layer->GetSession()->HasSocket(kClientStream));
    EXPECT_FALSE(layer->GetSession()->HasSocket(kClientDatagram));
    // The Game's callback reopened the listener.
    EXPECT_TRUE(layer->GetSession()->HasSocket(kAnnouncementListener));
}

TEST_F(ClientProtocolTest, ClientGroupsGoToTheHostOnly)
{
    ASSERT_NE(ClientLayer(), nullptr);
    ASSERT_TRUE(layer->JoinSession("Joiner", host.Address(), ""));
    ASSERT_TRUE(host.WaitFor([&] { return layer->GetSessionPlayersCount() == 2u; }, Pump()));

    Core::ObjectHandle<BeckGroup> empty(CORE_NEW BeckGroup("Empty", nullptr));
    // A group with no members is refused and, as checked below, is not held by the layer.
    EXPECT_FALSE(layer->NewGroup(empty.Get())) << "a group without players";
    Core::ObjectHandle<BeckGroup> pair(CORE_NEW BeckGroup("Pair", nullptr));
    pair->AddMember(layer->GetLocalPlayerPtr());
    pair->AddMember(layer->QueryPlayerById(kHostId));
    ASSERT_TRUE(layer->NewGroup(pair.Get()));
    // NewGroup makes the local player the owner.
    EXPECT_EQ(pair->GetOwnerPlayer(), layer->GetLocalPlayerPtr());
    EXPECT_EQ(layer->QueryGroupById(pair->GetIDValue(), nullptr), pair.Get());
    EXPECT_EQ(layer->QueryGroupByName("Pair", nullptr), pair.Get());
    EXPECT_TRUE(layer->HoldsGroup(pair.Get()));
    EXPECT_FALSE(layer->HoldsGroup(empty.Get()));
    ASSERT_TRUE(host.WaitForMessages(GroupCreate, 1, Pump()));
    EXPECT_EQ(host.Messages(GroupCreate)[0].payload,
              NetProtocol::BuildGroupCreate({5, pair->GetIDValue(), "Pair", {5, kHostId}}));

    // With the last argument true the sender's own game hears the text too, which the next check
    // reads from the log.
    EXPECT_TRUE(layer->SendTextMessageToGroup(true, "psst", pair.Get(), true));
    EXPECT_EQ(Hooks()->log.back(), "text:Joiner:psst");
    ASSERT_TRUE(host.WaitForMessages(TextMessage, 1, Pump()));
    EXPECT_EQ(host.Messages(TextMessage)[0].payload, NetProtocol::BuildText(5, pair->GetIDValue(), "psst"));

    // The default group cannot be deleted; it stays held after the pair is gone.
    EXPECT_FALSE(layer->DeleteGroup(layer->GetDefaultGroup()));
    ASSERT_TRUE(layer->DeleteGroup(pair.Get()));
    EXPECT_EQ(layer->QueryGroupById(pair->GetIDValue(), nullptr), nullptr);
    EXPECT_FALSE(layer->HoldsGroup(pair.Get()));
    EXPECT_TRUE(layer->HoldsGroup(layer->GetDefaultGroup()));
    ASSERT_TRUE(host.WaitForMessages(GroupDestroy, 1, Pump()));
    // The destroy message names the owner 5 and the deleted group's id.
    EXPECT_EQ(host.Messages(GroupDestroy)[0].payload, NetProtocol::BuildGroupDestroy(5, pair->GetIDValue()));
}

} // namespace
} // namespace Marrowbeck
