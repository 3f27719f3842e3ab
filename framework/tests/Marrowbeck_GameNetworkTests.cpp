// The Game's network operations through the recording layer, and its dispatch of session
// events to its hooks.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::BeckPlayer;
using Marrowbeck::Game;
using Marrowbeck::Testing::CallLog;
using Marrowbeck::Testing::GameTest;

// The player's name for the log, or "none" for a null player, so messages without a sender still
// log a readable entry.
std::string Name(BeckPlayer* player)
{
    return player ? player->GetNameValue().ToStd() : "none";
}

// Logs every network hook with its arguments as "game.<hook>".
class HookGame : public Game
{
public:
    using Game::Game;
    std::size_t GetSize() const override { return sizeof(HookGame); }

    // Answers acceptJoins, so a test can switch between accepting and refusing.
    bool OnPlayerJoinRequest(BeckPlayer* player) override
    {
        CallLog::Get().Add("game.OnPlayerJoinRequest", {Name(player)});
        return acceptJoins;
    }
    void OnSessionAccepted(std::int32_t answer) override
    {
        CallLog::Get().Add("game.OnSessionAccepted", {std::to_string(answer)});
    }
    void OnSessionJoined() override { CallLog::Get().Add("game.OnSessionJoined"); }
    void OnSessionHosted() override { CallLog::Get().Add("game.OnSessionHosted"); }
    void OnSessionEnded() override { CallLog::Get().Add("game.OnSessionEnded"); }
    void OnPlayerJoined(BeckPlayer* player) override { CallLog::Get().Add("game.OnPlayerJoined", {Name(player)}); }
    void OnPlayerLeft(BeckPlayer* player) override { CallLog::Get().Add("game.OnPlayerLeft", {Name(player)}); }
    void OnTextMessage(BeckPlayer* sender, const Core::String& text) override
    {
        CallLog::Get().Add("game.OnTextMessage", {Name(sender), text.ToStd()});
    }
    // Bytes are joined as "7,8,9" with no trailing comma. A null pointer or size 0 gives an empty
    // string, so the logged line ends in a space.
    void OnDataMessage(BeckPlayer* sender, std::int32_t type, std::uint32_t size, const std::uint8_t* data) override
    {
        std::string bytes;
        for (std::uint32_t i = 0; data && i < size; ++i)
            bytes += std::to_string(data[i]) + (i + 1 < size ? "," : "");
        CallLog::Get().Add("game.OnDataMessage", {Name(sender), std::to_string(type), std::to_string(size), bytes});
    }

    bool acceptJoins = true;
};

class GameNetworkMessageTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        // The game is built before each test and the log cleared, so Dispatch sees only a
        // message's own calls.
        built = BuildGame<HookGame>();
        Log().Clear();
    }

    // The calls one message brings about, and the callback's answer.
    std::vector<std::string> Dispatch(Marrowbeck::NetMessage& message, bool* answer = nullptr)
    {
        // Clears the log and passes the message to the static OnNetworkMessage, which reaches the
        // built game. Each logged call then becomes "name arg arg"; a text message from anna gives
        // "game.OnTextMessage anna hello".
        Log().Clear();
        const bool result = Game::OnNetworkMessage(&message);
        if (answer)
            *answer = result;
        std::vector<std::string> calls;
        for (const auto& call : Log().Calls())
        {
            std::string line = call.name;
            for (const std::string& argument : call.arguments)
                line += " " + argument;
            calls.push_back(line);
        }
        return calls;
    }

    HookGame* built = nullptr;
    Core::ObjectHandle<BeckPlayer> anna{new BeckPlayer("anna", false, false, Network::NetAddress())};
};

TEST_F(GameNetworkMessageTest, EveryKindReachesItsHook)
{
    using namespace Marrowbeck;
    const std::uint8_t bytes[] = {7, 8, 9};
    struct Case
    {
        const char* what;
        Core::ObjectHandle<NetMessage> message;
        std::vector<std::string> calls;
    };
    // Each case pairs a message with the hook lines it must produce; two kinds produce none.
    const Case cases[] = {
        {"hosted", new NetSessionMessage(kSessionHosted, Network::NetAddress()), {"game.OnSessionHosted"}},
        {"joined", new NetSessionMessage(kSessionJoined, Network::NetAddress()), {"game.OnSessionJoined"}},
        {"player joined", new NetPlayerMessage(kPlayerJoined, anna.Get()), {"game.OnPlayerJoined anna"}},
        {"player left", new NetPlayerMessage(kPlayerLeft, anna.Get()), {"game.OnPlayerLeft anna"}},
        {"text", new NetTextMessage(kTextMessage, "hello", anna.Get()), {"game.OnTextMessage anna hello"}},
        {"data", new NetDataMessage(kDataMessage, 42, 3, bytes, anna.Get()), {"game.OnDataMessage anna 42 3 7,8,9"}},
        {"data without sender", new NetDataMessage(kDataMessage, -1, 0, nullptr, nullptr),
         {"game.OnDataMessage none -1 0 "}},
        {"unknown kind 9", new NetMessage(9), {}},
        {"unknown kind -1", new NetMessage(-1), {}},
    };
    // Unknown kinds 9 and -1 reach no hook, yet the answer is still true, as for every known kind
    // here.
    for (const Case& c : cases)
    {
        bool answer = false;
        EXPECT_EQ(Dispatch(*c.message, &answer), c.calls) << c.what;
        EXPECT_TRUE(answer) << c.what;
    }
}

TEST_F(GameNetworkMessageTest, AJoinRequestAnswersWhatTheHookAnswers)
{
    Marrowbeck::NetPlayerMessage request(Marrowbeck::kJoinRequest, anna.Get());
    bool answer = false;
    EXPECT_EQ(Dispatch(request, &answer), std::vector<std::string>{"game.OnPlayerJoinRequest anna"});
    EXPECT_TRUE(answer);
    // Refusing joins changes only the answer; the hook is called the same way.
    built->acceptJoins = false;
    Dispatch(request, &answer);
    EXPECT_FALSE(answer);
}

TEST_F(GameNetworkMessageTest, AJoinAnswerPassesRefusalsAndTurnsAcceptanceIntoZero)
{
    struct Case
    {
        std::vector<std::uint8_t> data;
        const char* expected;
    };
    // The first four bytes are read low byte first as a signed 32-bit answer. Negatives pass
    // through as refusals, and anything not negative becomes 0: 5 gives 0, 0x7FFFFFFF gives 0, and
    // 0x80000000 gives -2147483648. Bytes after the fourth (9, 9) are ignored.
    const Case cases[] = {
        {{0, 0, 0, 0}, "0"},
        {{0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
        {{0xFC, 0xFF, 0xFF, 0xFF, 9, 9}, "-4"},
        {{5, 0, 0, 0}, "0"},
        {{0xFF, 0xFF, 0xFF, 0x7F}, "0"},
        {{0, 0, 0, 0x80}, "-2147483648"},
        // Fewer than four bytes hold no answer: a refusal, read no further than the data.
        {{1, 0, 0}, "-1"},
        {{}, "-1"},
    };
    for (const Case& c : cases)
    {
        // The bytes live in a block of exactly their size, so a read past them would be seen.
        std::vector<std::uint8_t> exact(c.data);
        Marrowbeck::NetDataMessage message(Marrowbeck::kJoinAnswer, 0, static_cast<std::uint32_t>(exact.size()),
                                           exact.empty() ? nullptr : exact.data(), nullptr);
        bool answer = false;
        EXPECT_EQ(Dispatch(message, &answer), std::vector<std::string>{std::string("game.OnSessionAccepted ") + c.expected})
            << c.data.size() << " bytes";
        EXPECT_TRUE(answer);
    }
}

TEST_F(GameNetworkMessageTest, SessionClosedOnAClientDestroysNetObjectsAndListensAgain)
{
    Marrowbeck::NetSessionMessage closed(Marrowbeck::kSessionClosed, Network::NetAddress());
    // On a client, net objects are destroyed, the game is told, and the broadcast socket is
    // reopened. A host only gets the hook.
    Network()->server = false;
    bool answer = false;
    EXPECT_EQ(Dispatch(closed, &answer), (std::vector<std::string>{"net.DestroyNetObjects", "game.OnSessionEnded",
                                                                   "net.OpenBroadcastSocket"}));
    EXPECT_TRUE(answer);
    Network()->server = true;
    EXPECT_EQ(Dispatch(closed, &answer), std::vector<std::string>{"game.OnSessionEnded"});
    EXPECT_TRUE(answer);
}

TEST_F(GameNetworkMessageTest, WithoutGameOrMessageNothingIsDispatched)
{
    // A null message is refused.
    EXPECT_FALSE(Game::OnNetworkMessage(nullptr));
    Marrowbeck::NetSessionMessage hosted(Marrowbeck::kSessionHosted, Network::NetAddress());
    // Once the game is gone a message is refused and nothing at all is logged, not even network
    // calls.
    DestroyGame();
    Log().Clear();
    EXPECT_FALSE(Game::OnNetworkMessage(&hosted));
    EXPECT_TRUE(Log().Calls().empty());
}

class GameNetworkOperationTest : public GameTest
{
protected:
    // Keeps calls whose name starts with "net."; rfind from position 0 matches only a prefix.
    std::vector<Marrowbeck::Testing::Call> NetCalls() const
    {
        std::vector<Marrowbeck::Testing::Call> calls;
        for (const auto& call : Log().Calls())
            if (call.name.rfind("net.", 0) == 0)
                calls.push_back(call);
        return calls;
    }
    static std::string CallbackText()
    {
        char text[32];
        // The callback's address as %p text, compared with the Start call's second argument.
        std::snprintf(text, sizeof(text), "%p", reinterpret_cast<const void*>(&Game::OnNetworkMessage));
        return text;
    }
};

TEST_F(GameNetworkOperationTest, StartNetworkRestartsAsClientAndTakesTheSessionName)
{
    Game* built = BuildGame();
    Log().Clear();
    // The network shuts down, starts with "false" as first argument, the message callback, and an
    // empty session name and password, and then takes the id.
    EXPECT_TRUE(built->StartNetwork("Emberhold"));
    const auto calls = NetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "net.Shutdown");
    EXPECT_EQ(calls[1].name, "net.Start");
    EXPECT_EQ(calls[1].arguments,
              (std::vector<std::string>{"false", CallbackText(), "", "", "5", "3", "60", "3000", "0"}));
    EXPECT_EQ(calls[2].name, "net.SetNetworkID");
    EXPECT_EQ(calls[2].arguments, std::vector<std::string>{"Emberhold"});
    EXPECT_EQ(Network()->GetNetworkIDValue().ToStd(), "Emberhold");
    EXPECT_EQ(Network()->GetCallback(), &Game::OnNetworkMessage);

    // A refused start keeps the old id and answers false.
    Network()->startAnswer = false;
    Log().Clear();
    EXPECT_FALSE(built->StartNetwork("Other"));
    EXPECT_EQ(Log().Names("net."), (std::vector<std::string>{"net.Shutdown", "net.Start"}));
    EXPECT_EQ(Network()->GetNetworkIDValue().ToStd(), "Emberhold");
}

TEST_F(GameNetworkOperationTest, StopNetworkAnswersTheShutdown)
{
    Game* built = BuildGame();
    // Before any start there is nothing to stop, so false; after a start it is true once, then
    // false again.
    EXPECT_FALSE(built->StopNetwork());
    ASSERT_TRUE(built->StartNetwork("Emberhold"));
    EXPECT_TRUE(built->StopNetwork());
    EXPECT_FALSE(built->StopNetwork());
}

TEST_F(GameNetworkOperationTest, HostingOnlyAfterAShutdownThatAnsweredTrue)
{
    Game* built = BuildGame();
    Log().Clear();
    // Hosting first shuts down; before any start that shutdown answers false and hosting stops
    // there.
    EXPECT_FALSE(built->HostNetworkGameValue("anna", "Cellar", "secret", 4));
    EXPECT_EQ(Log().Names("net."), std::vector<std::string>{"net.Shutdown"});

    ASSERT_TRUE(built->StartNetwork("Emberhold"));
    Log().Clear();
    // After a start: Start with "true", the session name and password, then HostSession with the
    // player name and a maximum of 4.
    EXPECT_TRUE(built->HostNetworkGameValue("anna", "Cellar", "secret", 4));
    const auto calls = NetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "net.Shutdown");
    EXPECT_EQ(calls[1].name, "net.Start");
    EXPECT_EQ(calls[1].arguments,
              (std::vector<std::string>{"true", CallbackText(), "Cellar", "secret", "5", "3", "60", "3000", "0"}));
    EXPECT_EQ(calls[2].name, "net.HostSession");
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"anna", "4", "1", "0.25"}));
}

TEST_F(GameNetworkOperationTest, HostingAnswersTheHostResultAndStopsAtARefusedStart)
{
    Game* built = BuildGame();
    ASSERT_TRUE(built->StartNetwork("Emberhold"));
    // A refused HostSession makes hosting answer false.
    Network()->hostAnswer = false;
    EXPECT_FALSE(built->HostNetworkGameValue("anna", "Cellar", "", 2));

    ASSERT_TRUE(built->StartNetwork("Emberhold"));
    // A refused Start ends hosting before HostSession.
    Network()->startAnswer = false;
    Log().Clear();
    EXPECT_FALSE(built->HostNetworkGameValue("anna", "Cellar", "", 2));
    EXPECT_EQ(Log().Names("net."), (std::vector<std::string>{"net.Shutdown", "net.Start"}));
}

TEST_F(GameNetworkOperationTest, JoiningHandsOnTheAnnouncementsAddress)
{
    Game* built = BuildGame();
    // An announcement: address (16), maximum 4, players 1, no password, the session name and id.
    Network::NetAddress host("127.0.0.1", 4567);
    // The announcement begins with this address's bytes, so the address read back equals host.
    std::vector<std::uint8_t> payload(host.GetBytes().begin(), host.GetBytes().end());
    const std::uint8_t fixed[] = {4, 0, 0, 0, 1, 0, 0, 0, 0, 7, 0, 0, 0};
    payload.insert(payload.end(), std::begin(fixed), std::end(fixed));
    // The session name and the network id each end with a zero byte.
    for (const char* text : {"Cellar", "Emberhold"})
        payload.insert(payload.end(), text, text + std::char_traits<char>::length(text) + 1);
    Marrowbeck::BeckBroadcast announcement;
    ASSERT_TRUE(Marrowbeck::BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), announcement));

    Log().Clear();
    // The join passes the player name, the announcement's address as text, and the password.
    EXPECT_TRUE(built->JoinNetworkGameValue("bert", announcement, "secret"));
    const auto* join = Log().Find("net.JoinSession");
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->arguments,
              (std::vector<std::string>{"bert", announcement.GetAddress().ToString().ToStd(), "secret"}));
    EXPECT_EQ(announcement.GetAddress(), host);
    Network()->joinAnswer = false;
    EXPECT_FALSE(built->JoinNetworkGameValue("bert", announcement, "secret"));
}

TEST_F(GameNetworkOperationTest, QueriesForwardToTheLayer)
{
    Game* built = BuildGame();
    // Both flags start false and then follow the network layer's fields.
    EXPECT_FALSE(built->IsNetworkGameValue());
    EXPECT_FALSE(built->IsServerValue());
    Network()->networkGame = true;
    Network()->server = true;
    EXPECT_TRUE(built->IsNetworkGameValue());
    EXPECT_TRUE(built->IsServerValue());
    Marrowbeck::BeckBroadcast target;
    // With no sessions read, index 0 has none.
    EXPECT_FALSE(built->GetOnlineSessionCopy(0, target));
}

TEST_F(GameNetworkOperationTest, ShutdownClosesTheSessionWhoseLastEventsStillReachTheGame)
{
    BuildGame<HookGame>();
    ASSERT_TRUE(Game::GetInstance()->StartNetwork("Emberhold"));
    Core::ObjectHandle<BeckPlayer> local(new BeckPlayer("me", true, false, Network::NetAddress()));
    // Messages the network layer yields while it shuts down.
    Network()->shutdownMessages.push_back(new Marrowbeck::NetPlayerMessage(Marrowbeck::kPlayerLeft, local.Get()));
    Network()->shutdownMessages.push_back(
        new Marrowbeck::NetSessionMessage(Marrowbeck::kSessionClosed, Network::NetAddress()));
    Log().Clear();
    // The GUI is destroyed and the network shut down. The queued player-left and session-closed
    // messages are then handled as on a client, and only after that is the network layer
    // destroyed, so the game still receives them.
    Game::GetInstance()->Shutdown();
    EXPECT_EQ(Log().Names(), (std::vector<std::string>{"gui.Destroyed", "net.Shutdown", "game.OnPlayerLeft",
                                                       "net.DestroyNetObjects", "game.OnSessionEnded",
                                                       "net.OpenBroadcastSocket", "net.Destroyed"}));
}

} // namespace
