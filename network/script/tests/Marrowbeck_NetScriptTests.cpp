// The tables of players, groups and LAN entries called from scripts, the objects built directly
// (and by the script constructors); ids against names; copies of entries owned by their userdata.

#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Marrowbeck_BeckGroup.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/script/Marrowbeck_NetScript.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"
#include "script/testing/Script_HostFixture.h"
#include "script/testing/Script_Rows.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace Marrowbeck
{
namespace
{

using ScriptTesting::ExpectRows;

// An announcement payload as a host sends it: address (16), maximum players, players, password
// flag, the session name with its length and zero, the network id with its zero.
std::vector<std::uint8_t> Announcement(std::uint32_t maximum, std::uint32_t players, std::uint8_t password,
                                       const std::string& session, const std::string& networkId)
{
    std::vector<std::uint8_t> bytes(16, 0);
    // Little-endian: 8 becomes the bytes 08 00 00 00.
    auto put32 = [&bytes](std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put32(maximum);
    put32(players);
    bytes.push_back(password);
    // The length counts the terminating zero, e.g. "Hall" gives 5.
    put32(static_cast<std::uint32_t>(session.size() + 1));
    bytes.insert(bytes.end(), session.begin(), session.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), networkId.begin(), networkId.end());
    bytes.push_back(0);
    return bytes;
}

class NetScriptTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        // Registered before the host fixture sets up, since registration must come before the
        // first push.
        RegisterNetworkScriptClasses();
        ScriptHostTest::SetUp();
        state = Global();
        ScriptTesting::DefineShow(state);
    }
    void TearDown() override
    {
        ScriptHostTest::TearDown();
        // Any owned entry or script-made object left after the host's teardown counts as a leak.
        EXPECT_EQ(GetOwnedScriptValueCount(), 0);
        EXPECT_EQ(GetScriptMadeObjectCount(), 0);
    }

    void Bind(const char* name, int pushed)
    {
        // An ASSERT failure here only leaves Bind; the test body goes on.
        ASSERT_EQ(pushed, 1);
        // lua_setglobal pops the pushed value, so the stack is back to where it was.
        lua_setglobal(state, name);
    }

    Core::ObjectHandle<BeckPlayer> MakePlayer(const char* name, std::uint32_t id)
    {
        // Not local and not host, at a default address; only the name and id vary between the
        // players.
        Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(name, false, false, Network::NetAddress()));
        player->SetID(id);
        return player;
    }

    lua_State* state = nullptr;
};

TEST_F(NetScriptTest, EachTableHoldsItsEntriesInOrder)
{
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"BeckPlayer", {"GetName", "IsLocal", "IsHost", "GetID", "GetPingTime"}},
        {"BeckGroup",
         {"GetName", "GetID", "GetOwner", "AddPlayer", "RemovePlayer", "QueryPlayer", "GetSize"}},
        {"BeckBroadcast",
         {"GetNetworkID", "GetHostName", "GetSessionMaxPlayers", "GetSessionPlayersNumber",
          "IsPasswordProtected"}},
    };
    for (const auto& [name, methods] : expected)
    {
        const ScriptClass* scriptClass = FindScriptClass(name);
        ASSERT_NE(scriptClass, nullptr) << name;
        std::vector<std::string> names;
        // Stops at SCRIPT_METHODS_END, whose name is null.
        for (const ScriptMethod* method = scriptClass->methods; method->name; ++method)
            names.push_back(method->name);
        EXPECT_EQ(names, methods) << name;
    }
}

TEST_F(NetScriptTest, Players)
{
    Core::ObjectHandle<BeckPlayer> host(CORE_NEW BeckPlayer("Ann", true, true, Network::NetAddress()));
    host->SetID(7);
    host->SetPingTime(12.5);
    Core::ObjectHandle<BeckPlayer> fresh = MakePlayer("Bo", 8);
    Bind("ann", PushBeckPlayer(state, host.Get()));
    Bind("bo", PushBeckPlayer(state, fresh.Get()));
    Bind("nobody", PushBeckPlayer(state, nullptr));
    // Each row pairs a chunk with its shown results. A dot call passes 5 as the object, hence the
    // type error.
    ExpectRows(state,
               {
                   {"return ann:GetName(), ann:IsLocal(), ann:IsHost(), ann:GetID(), ann:GetPingTime()",
                    "Ann true true 7 12.5"},
                   {"return bo:IsLocal(), bo:IsHost(), bo:GetID()", "false false 8"},
                   // Never pinged.
                   {"return bo:GetPingTime()", "0"},
                   {"return nobody", "nil"},
                   {"return ann.GetName(5)", "error: (BeckPlayer expected, got number)"},
               });
}

TEST_F(NetScriptTest, GroupsAddRemoveAndQueryByIdOrName)
{
    // No owner, so GetOwner answers nil; `other` below has one.
    BeckGroup group("Team", nullptr);
    Core::ObjectHandle<BeckPlayer> owner = MakePlayer("Owner", 1);
    // Ann has id 3 and the second player is named "3" with id 4, so numbers and text select
    // different players.
    Core::ObjectHandle<BeckPlayer> players[] = {MakePlayer("Ann", 3), MakePlayer("3", 4),
                                                MakePlayer("Cy", 5)};
    BeckGroup other("Other", owner.Get());
    Bind("group", PushBeckGroup(state, &group));
    Bind("other", PushBeckGroup(state, &other));
    Bind("ann", PushBeckPlayer(state, players[0].Get()));
    Bind("three", PushBeckPlayer(state, players[1].Get()));
    Bind("cy", PushBeckPlayer(state, players[2].Get()));
    // The group id is not fixed, so the expected text reads it from the object.
    const std::string groupId = std::to_string(group.GetIDValue());
    // Traced: sizes go 3, then 2 after removing id 3 (Ann), then 1 after removing the name '3',
    // leaving Cy. QueryPlayer(4.7) truncates to id 4, the player named "3".
    ExpectRows(state,
               {
                   {"return group:GetName(), group:GetID()", "Team " + groupId},
                   {"return group:GetOwner()", "nil"},
                   {"return other:GetOwner():GetName()", "Owner"},
                   {"return group:AddPlayer(ann)", "true"},
                   {"return group:AddPlayer(ann)", "false"},
                   {"return group:AddPlayer(5)", ""},
                   {"return group:AddPlayer()", ""},
                   {"return group:AddPlayer(other)", "error: (BeckPlayer expected"},
                   {"return group:AddPlayer(three), group:AddPlayer(cy), group:GetSize()", "true true 3"},
                   {"return group:QueryPlayer(3):GetName(), group:QueryPlayer('3'):GetName()", "Ann 3"},
                   {"return group:QueryPlayer(4.7):GetName()", "3"},
                   {"return group:QueryPlayer(99), group:QueryPlayer('Nobody')", "nil nil"},
                   {"return group:QueryPlayer()", ""},
                   {"return group:QueryPlayer({})", "error: (string expected, got table)"},
                   // The number 3 is the id of Ann; the text "3" the name of the second.
                   {"return group:RemovePlayer(3), group:GetSize()", "true 2"},
                   {"return group:QueryPlayer('3'):GetID()", "4"},
                   {"return group:RemovePlayer('3'), group:GetSize()", "true 1"},
                   {"return group:RemovePlayer(3), group:RemovePlayer('Ann')", "false false"},
                   {"return group:RemovePlayer()", ""},
                   {"return group:RemovePlayer(true)", "error: (string expected, got boolean)"},
               });
    // Changes made from the script are the C++ group's own changes.
    EXPECT_EQ(group.GetSize(), 1u);
    EXPECT_TRUE(group.ContainsPlayer(players[2].Get()));
}

TEST_F(NetScriptTest, LanEntriesAndTheirCopies)
{
    BeckBroadcast announced;
    // Maximum 8, players 3, password flag 1, session "Hall": read back as "Emberhold Hall 8 3
    // true", with the session name as the host name.
    const std::vector<std::uint8_t> payload = Announcement(8, 3, 1, "Hall", "Emberhold");
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), announced));
    BeckBroadcast open;
    const std::vector<std::uint8_t> openPayload = Announcement(2, 1, 0, "Yard", "Emberhold");
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(openPayload.data(), openPayload.size(), open));

    Bind("copy", PushBeckBroadcast(state, announced));
    Bind("itself", PushBeckBroadcastObject(state, &open));
    // Only the copy is owned; `itself` points at `open` without owning it.
    EXPECT_EQ(GetOwnedScriptValueCount(), 1);
    ExpectRows(state, {
                          {"return copy:GetNetworkID(), copy:GetHostName(), copy:GetSessionMaxPlayers(), "
                           "copy:GetSessionPlayersNumber(), copy:IsPasswordProtected()",
                           "Emberhold Hall 8 3 true"},
                          {"return itself:GetHostName(), itself:IsPasswordProtected()", "Yard false"},
                          {"return copy.GetHostName(5)", "error: (BeckBroadcast expected"},
                      });
    // The copy is the script's: the entry it was made from may change or go.
    announced = open;
    // The source was overwritten with "Yard", yet the copy still answers "Hall".
    EXPECT_EQ(ScriptTesting::RunShown(state, "return copy:GetHostName()"), "Hall");
    // Clearing both globals leaves the userdata unreachable. Two full collections then let the
    // owned copy be released, bringing the count back to 0.
    ASSERT_EQ(ScriptTesting::RunChunk(
                  state, "copy = nil itself = nil collectgarbage('collect') collectgarbage('collect')"),
              "");
    EXPECT_EQ(GetOwnedScriptValueCount(), 0);
    // A null entry still pushes exactly one value, nil.
    EXPECT_EQ(PushBeckBroadcastObject(state, nullptr), 1);
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
}

// An entry a list holds, handed out as itself: its handle reads as gone once the list replaces it
// in place or drops it, never as the entry that took its place.
TEST_F(NetScriptTest, AHandleToAListedEntryReadsAsGoneOnceTheListLetsItGo)
{
    // Both handles below point into the vector's own storage.
    std::vector<BeckBroadcast> list(2);
    const std::vector<std::uint8_t> payload = Announcement(2, 1, 0, "Yard", "Emberhold");
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), list[0]));
    list[1] = list[0];
    Bind("first", PushBeckBroadcastObject(state, &list[0]));
    Bind("second", PushBeckBroadcastObject(state, &list[1]));
    EXPECT_EQ(ScriptTesting::RunShown(state, "return first:GetHostName(), second:GetHostName()"), "Yard Yard");
    const std::vector<std::uint8_t> otherPayload = Announcement(8, 3, 1, "Hall", "Emberhold");
    // list[0] is overwritten in place with "Hall", and pop_back destroys list[1].
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(otherPayload.data(), otherPayload.size(), list[0]));
    list.pop_back();
    for (const char* chunk : {"return first:GetHostName()", "return second:GetHostName()"})
        EXPECT_NE(ScriptTesting::RunShown(state, chunk).find(ObjectGoneMessage), std::string::npos) << chunk;
    // Pushed again, the live entry answers.
    Bind("first", PushBeckBroadcastObject(state, &list[0]));
    EXPECT_EQ(ScriptTesting::RunShown(state, "return first:GetHostName()"), "Hall");
}

TEST_F(NetScriptTest, ScriptConstructorsMakeEmptyValues)
{
    // Empty names show as a leading space. Group ids come one after another, so h minus g is 1.
    ExpectRows(
        state,
        {
            {"p = BeckPlayer() return p:GetName(), p:GetID(), p:IsLocal(), p:GetPingTime()", " 0 false 0"},
            {"e = BeckBroadcast() return e:GetHostName(), e:GetSessionMaxPlayers(), e:IsPasswordProtected()",
             " 0 false"},
            {"g = BeckGroup() return g:GetName(), g:GetSize(), g:GetOwner()", " 0 nil"},
            {"h = BeckGroup() return h:GetID() - g:GetID()", "1"},
            // A group made by a script holding a player made by a script: both go
            // when the host frees the objects nothing took.
            {"return g:AddPlayer(p), g:QueryPlayer(0):GetID()", "true 0"},
        });
    // p, g and h are script-made objects; e is the one owned value.
    EXPECT_EQ(GetScriptMadeObjectCount(), 3);
    EXPECT_EQ(GetOwnedScriptValueCount(), 1);
    // Freeing them empties the userdata of p, g and h, while e still answers, with an empty host
    // name.
    FreeScriptMadeObjects();
    EXPECT_EQ(GetScriptMadeObjectCount(), 0);
    // Their userdata now hold nothing: a call is an argument error, not a use of freed memory.
    ExpectRows(state, {
                          {"return p:GetName()", "error: (object no longer exists)"},
                          {"return g:GetSize()", "error: (object no longer exists)"},
                          {"return e:GetHostName()", ""},
                      });
}

} // namespace
} // namespace Marrowbeck
