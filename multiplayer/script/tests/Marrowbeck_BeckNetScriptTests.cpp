// The "BeckNet" table called from scripts on a layer that hosts on 127.0.0.1 with a raw peer of the
// test process joined: players and groups by id and by name, groups made by scripts, text
// messages that reach the peer, networked templates, and the calls that give nothing.

#include "multiplayer/script/Marrowbeck_BeckNetScript.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"
#include "network/script/Marrowbeck_NetScript.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_Rows.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::FreeLoopbackPort;
using ScriptTesting::ExpectRows;
using Testing::RawPeer;

// Fixture that, for each test, registers the script classes, builds the layer over the fixture's
// game and sets it as the Lua global "net". Tests that need a session call Host and then Join
// before running their rows.
class BeckNetScriptTest : public BeckNetTest
{
protected:
    // Registration comes first, then the base SetUp, so the tables exist before anything is
    // pushed. A base that skipped leaves nothing to build. A null Build result means no display,
    // and the test is skipped rather than failed.
    void SetUp() override
    {
        // Before the Game's host pushes anything.
        RegisterMultiplayerScriptClasses();
        BeckNetTest::SetUp();
        if (IsSkipped())
            return;
        layer = Build();
        if (!layer)
            GTEST_SKIP() << "no display for the Game";
        state = ScriptEngine::GetLuaState();
        ASSERT_NE(state, nullptr);
        ScriptTesting::DefineShow(state);
        // PushBeckNet leaves exactly one value on the stack, and lua_setglobal pops it into "net".
        ASSERT_EQ(PushBeckNet(state, layer), 1);
        lua_setglobal(state, "net");
    }

    // Starts the layer as a server on a free UDP loopback port and then hosts a session with local
    // player "Host" and a maximum of 4. The && stops HostSession from being tried after a failed
    // Start.
    bool Host()
    {
        return layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM),
                            0) &&
               layer->HostSession("Host", 4, 1, 0.25f);
    }
    // One 1/60 s frame of the fixture's game. Pump wraps it so that the peer's waits keep the host
    // running while they poll.
    void Frame() { game->UpdateFrame(1.0f / 60.0f); }
    std::function<void()> Pump()
    {
        return [this] { Frame(); };
    }
    // Connects the peer and has it join; its player id, or 0.
    std::uint32_t Join(RawPeer& peer, const char* name)
    {
        if (!peer.Connect(layer->GetServerAddress()))
            return 0;
        const BeckPlayer me(name, false, false, peer.Address());
        peer.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", me));
        if (!peer.WaitForMessages(JoinAnswer, 1, Pump()))
            return 0;
        std::int32_t answer = 0;
        NetProtocol::ReadJoinAnswer(peer.Messages(JoinAnswer)[0].payload, answer);
        return answer > 0 ? static_cast<std::uint32_t>(answer) : 0;
    }
    // Renders each text the peer received as "text@groupId", in arrival order, and drops payloads
    // that do not parse. For example, "hello" sent to everyone reads "hello@1".
    std::vector<std::string> TextsHeard(RawPeer& peer)
    {
        std::vector<std::string> texts;
        for (const auto& event : peer.Messages(TextMessage))
        {
            NetProtocol::TextPayload text;
            if (NetProtocol::ReadText(event.payload, text))
                texts.push_back(text.text.ToStd() + "@" + std::to_string(text.groupId));
        }
        return texts;
    }

    BeckNet* layer = nullptr;
    lua_State* state = nullptr;
};

// Walks the registered table up to the entry with a null name that ends it, so extra, missing or
// reordered entries all fail.
TEST_F(BeckNetScriptTest, TheTableHoldsItsEntriesInOrder)
{
    const std::vector<std::string> expected = {"AddBaseNetObject",  "RemoveNetObjectsControlledBy",
                                               "CreateGroup",       "DestroyGroup",
                                               "SendTextMessage",   "SendTextMessageToPlayer",
                                               "SendDataMessage",   "SendDataMessageToPlayer",
                                               "QueryPlayer",       "QueryGroup",
                                               "GetSessionPlayers", "GetSessionPlayersNumber",
                                               "GetLocalPlayer",    "GetBroadcastTimeOut"};
    const ScriptClass* scriptClass = FindScriptClass("BeckNet");
    ASSERT_NE(scriptClass, nullptr);
    std::vector<std::string> names;
    for (const ScriptMethod* method = scriptClass->methods; method->name; ++method)
        names.push_back(method->name);
    EXPECT_EQ(names, expected);
}

// No Start or Host here. Player queries give nil and a count of 0, and sends and group creation
// answer false. The default group and the broadcast time-out still answer.
TEST_F(BeckNetScriptTest, WithoutASessionNothingIsSentOrFound)
{
    ExpectRows(state, {
                          {"return net:GetSessionPlayers(), net:GetSessionPlayersNumber()", "nil 0"},
                          {"return net:GetLocalPlayer(), net:QueryPlayer(1)", "nil nil"},
                          // The default group stands also between sessions.
                          {"return net:QueryGroup(1):GetName()", "All_Players"},
                          {"return net:SendTextMessage(true, 'nobody hears')", "false"},
                          {"return net:CreateGroup(BeckGroup())", "false"},
                          {"return net:GetBroadcastTimeOut()", "0.5"},
                      });
}

// The hooks log is cleared after the join so that the check after the sends sees only what the
// texts caused.
TEST_F(BeckNetScriptTest, AHostingLayerServesScriptsAndItsTextsReachThePeer)
{
    ASSERT_TRUE(Host());
    RawPeer peer;
    const std::uint32_t boId = Join(peer, "Bo");
    ASSERT_GT(boId, 0u);
    const std::string bo = std::to_string(boId);
    Hooks()->log.clear();

    // A row with an empty expected result is a call with missing or wrong-typed arguments that
    // returns nothing. A row expecting "error: (... expected" is a type check that raises instead.
    ExpectRows(
        state,
        {
            {"return net:GetSessionPlayersNumber()", "2"},
            {"local list = net:GetSessionPlayers() return #list, list[1]:GetName(), list[2]:GetName()",
             "2 Host Bo"},
            {"return net:GetLocalPlayer():GetName(), net:GetLocalPlayer():IsHost()", "Host true"},
            {"return net:QueryPlayer(" + bo + "):GetName(), net:QueryPlayer('Bo'):GetID()", "Bo " + bo},
            // The text of an id is a name: nobody is called that.
            {"return net:QueryPlayer('" + bo + "'), net:QueryPlayer(9999)", "nil nil"},
            {"return net:QueryPlayer()", ""},
            {"return net:QueryGroup(1):GetName(), net:QueryGroup('All_Players'):GetID()", "All_Players 1"},
            {"return net:QueryGroup(1, net:QueryPlayer('Bo')):GetSize()", "2"},
            {"return net:QueryGroup('1'), net:QueryGroup(77)", "nil nil"},
            {"return net:QueryGroup()", ""},
            {"return net:GetBroadcastTimeOut()", "0.5"},
        });

    // Groups made by scripts: listed once, the default group never destroyed.
    ExpectRows(state,
               {
                   {"pair = BeckGroup() return pair:AddPlayer(net:QueryPlayer('Bo')), net:CreateGroup(pair)",
                    "true true"},
                   {"return net:CreateGroup(pair)", "false"},
                   {"return net:QueryGroup(pair:GetID()):GetSize()", "1"},
                   {"return net:CreateGroup(net:QueryGroup(1))", "false"},
                   {"return net:DestroyGroup(net:QueryGroup(1))", "false"},
                   {"return net:CreateGroup(5)", ""},
                   {"return net:CreateGroup()", ""},
                   {"return net:CreateGroup(net:GetLocalPlayer())", "error: (BeckGroup expected"},
               });
    // The layer took the group: the host's clean-up leaves it alone.
    EXPECT_EQ(GetScriptMadeObjectCount(), 0);

    // Texts: to everyone, to the group, to Bo alone, with the host's own game hearing an echo.
    ExpectRows(state,
               {
                   {"return net:SendTextMessage(true, 'hello')", "true"},
                   {"return net:SendTextMessage(true, 'pair', pair, false)", "true"},
                   {"return net:SendTextMessageToPlayer(true, 'direct', net:QueryPlayer('Bo'))", "true"},
                   {"return net:SendTextMessage(true, 'echoed', true)", "true"},
                   {"return net:SendTextMessage(true)", ""},
                   {"return net:SendTextMessage(true, 'x', 5, false)", ""},
                   {"return net:SendTextMessageToPlayer(true, 'x')", ""},
                   {"return net:SendTextMessage(true, {})", "error: (string expected, got table)"},
                   {"return net:SendDataMessage(true, 1, 'xyz')", ""},
                   {"return net:SendDataMessageToPlayer(true, 2, 'xyz', net:QueryPlayer('Bo'))", ""},
               });
    // Four texts reach the peer: the broadcast, the group text, the direct text and the echoed
    // one. Only the send with echo true is also heard by the host's own game, which gives the
    // single log entry.
    ASSERT_TRUE(peer.WaitForMessages(TextMessage, 4, Pump()));
    // The group id is read from the script so it can be matched against the ids the texts carry.
    // The direct text carries Bo's player id in that field.
    const std::string pairId = ScriptTesting::RunShown(state, "return pair:GetID()");
    std::vector<std::string> heard = TextsHeard(peer);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], "hello@1");
    EXPECT_EQ(heard[1], "pair@" + pairId);
    EXPECT_EQ(heard[2], "direct@" + bo);
    EXPECT_EQ(heard[3], "echoed@1");
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Host:echoed"}));
    ExpectRows(state, {
                          // The layer let go of the group it took and freed it: a value the script
                          // kept reads as gone.
                          {"local id = pair:GetID() local destroyed = net:DestroyGroup(pair) "
                           "return destroyed, net:QueryGroup(id)",
                           "true nil"},
                          {"return pair:GetName()", "error: object no longer exists"},
                          {"return net:SendTextMessage(true, 'gone', pair, false)", "error: object no longer exists"},
                      });
}

// A template name is taken once: the second "Imp" answers false, and the layer keeps the first
// object, as the final check shows. Wrong argument types either return nothing or raise, depending
// on the row.
TEST_F(BeckNetScriptTest, NetworkedTemplatesAndTheirOwners)
{
    ASSERT_TRUE(Host());
    Core::ObjectHandle<GameObject> base(CORE_NEW GameObject());
    ASSERT_EQ(LuaPushObject(state, base.Get()), 1);
    lua_setglobal(state, "base");
    ExpectRows(state, {
                          {"return net:AddBaseNetObject(base, 'Imp')", "true"},
                          {"return net:AddBaseNetObject(base, 'Imp')", "false"},
                          {"return net:AddBaseNetObject(base)", ""},
                          {"return net:AddBaseNetObject(5, 'Pig')", ""},
                          {"return net:AddBaseNetObject(net:GetLocalPlayer(), 'Pig')",
                           "error: (GameObject expected"},
                          {"return net:RemoveNetObjectsControlledBy(net:GetLocalPlayer())", ""},
                          {"return net:RemoveNetObjectsControlledBy()", ""},
                          {"return net:RemoveNetObjectsControlledBy(3)", ""},
                          {"return net:RemoveNetObjectsControlledBy(base)", "error: (BeckPlayer expected"},
                      });
    EXPECT_EQ(layer->FindBaseNetObject("Imp"), base.Get());
}


// A player value a script kept, alone or inside a list, raises "object no longer exists" once that
// player has left. The userdata itself stays a userdata.
TEST_F(BeckNetScriptTest, AKeptPlayerErrorsOnceThePlayerLeft)
{
    ASSERT_TRUE(Host());
    RawPeer peer;
    ASSERT_GT(Join(peer, "Bo"), 0u);
    ExpectRows(state, {{"kept = net:QueryPlayer('Bo') listed = net:GetSessionPlayers() return kept:GetName()",
                        "Bo"}});
    peer.Disconnect();
    // Bounded by time, not frames: a loaded machine may need many frames to see the close.
    const auto deadline = std::chrono::steady_clock::now() + NetworkTesting::kDefaultDeadline;
    // A count of 1 means only the host remains. The ASSERT after the loop makes sure the leave was
    // seen before the rows run.
    while (layer->GetSessionPlayersCount() != 1 && std::chrono::steady_clock::now() < deadline)
        Frame();
    ASSERT_EQ(layer->GetSessionPlayersCount(), 1u);

    ExpectRows(state, {
                          {"return kept:GetName()", "error: object no longer exists"},
                          {"return listed[2]:GetID()", "error: object no longer exists"},
                          {"return net:SendTextMessageToPlayer(true, 'hi', kept)", "error: object no longer exists"},
                          {"return type(kept), net:QueryPlayer('Bo')", "userdata nil"},
                          // The one who stays answers as ever.
                          {"return listed[1]:GetName(), net:GetLocalPlayer():GetName()", "Host Host"},
                      });
}

} // namespace
} // namespace Marrowbeck
