// The session payloads against bytes written out from their layouts, and the readers'
// refusals of truncated records, unterminated texts and lengths beyond the payload.

#include "multiplayer/Marrowbeck_NetProtocol.h"

#include "network/Marrowbeck_BeckPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Marrowbeck
{
namespace
{

using NetProtocol::Bytes;
using NetProtocol::Span;

// Little-endian 32-bit values and raw bytes, concatenated.
struct Layout
{
    Bytes bytes;
    Layout& U32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    Layout& Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    Layout& Raw(std::initializer_list<std::uint8_t> values)
    {
        bytes.insert(bytes.end(), values.begin(), values.end());
        return *this;
    }
    Layout& Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port)
    {
        // Family 2 (little-endian), port big-endian, the address, eight zeros.
        return Raw({2, 0, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), a, b, c, d, 0, 0, 0, 0,
                    0, 0, 0, 0});
    }
};

BeckPlayer MakePlayer(const char* name, std::uint32_t id, bool host)
{
    BeckPlayer player(name, true, host, Network::NetAddress("127.0.0.1", 4321));
    player.SetID(id);
    return player;
}

TEST(NetProtocolTest, CodesFollowTheTable)
{
    const std::vector<std::uint32_t> codes = {SessionAnnouncement, JoinRequest,  JoinAnswer,        PlayerJoined,
                                              PlayerLeft,          GroupCreate,  GroupDestroy,      ObjectCreate,
                                              ObjectRemove,        ObjectState,  TextMessage,       DataMessage,
                                              LevelName,           ObjectList,   KeyboardState,     MouseState,
                                              ObjectListRequest,   Ping,         PingAnswer};
    for (std::uint32_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], i);
    EXPECT_EQ(kJoinSessionFull, -1);
    EXPECT_EQ(kJoinWrongPassword, -2);
    EXPECT_EQ(kJoinIdTaken, -3);
    EXPECT_EQ(kJoinRefusedByGame, -4);
}

TEST(NetProtocolTest, BuiltPayloadsMatchTheirLayouts)
{
    const std::vector<std::uint8_t> keys = {1, 1, 0, 1, 0, 0, 0, 0, 0x41, 0, 0, 0};
    std::vector<std::uint8_t> mouse(28);
    for (std::size_t i = 0; i < mouse.size(); ++i)
        mouse[i] = static_cast<std::uint8_t>(i * 3);
    const std::vector<std::uint8_t> data = {9, 8, 7};
    struct Case
    {
        const char* what;
        Bytes built;
        Bytes expected;
    };
    const BeckPlayer host = MakePlayer("Ann", 7, true);
    const BeckPlayer guest = MakePlayer("Bo", 0, false);
    const Case cases[] = {
        {"join request", NetProtocol::BuildJoinRequest("pw", guest),
         Layout().Text("pw").U32(0).Raw({0}).Address(127, 0, 0, 1, 4321).Text("Bo").bytes},
        {"join request, no password", NetProtocol::BuildJoinRequest("", guest),
         Layout().Raw({0}).U32(0).Raw({0}).Address(127, 0, 0, 1, 4321).Text("Bo").bytes},
        {"join answer", NetProtocol::BuildJoinAnswer(-3), Layout().U32(0xFFFFFFFDu).bytes},
        {"player record", NetProtocol::BuildPlayerRecord(host),
         Layout().U32(7).Raw({1}).Address(127, 0, 0, 1, 4321).Text("Ann").bytes},
        {"group create", NetProtocol::BuildGroupCreate({3, 12, "Red", {2, 5}}),
         Layout().U32(3).U32(12).Text("Red").U32(2).U32(5).bytes},
        {"group destroy", NetProtocol::BuildGroupDestroy(3, 12), Layout().U32(3).U32(12).bytes},
        {"text", NetProtocol::BuildText(4, 1, "hi"), Layout().U32(4).U32(1).Text("hi").bytes},
        {"data", NetProtocol::BuildData(4, 1, -2, data), Layout().U32(4).U32(1).U32(0xFFFFFFFEu).U32(3).Raw({9, 8, 7}).U32(0).bytes},
        {"empty data", NetProtocol::BuildData(4, 6, 5, Span()), Layout().U32(4).U32(6).U32(5).U32(0).U32(0).bytes},
        {"level name", NetProtocol::BuildLevelName("Start_Menu_Level_3"), Layout().Text("Start_Menu_Level_3").bytes},
        {"keyboard", NetProtocol::BuildKeyboardState(2, keys),
         Layout().U32(2).Raw({1, 1, 0, 1, 0, 0, 0, 0, 0x41, 0, 0, 0}).bytes},
        {"player id", NetProtocol::BuildPlayerId(0x01020304u), Layout().Raw({4, 3, 2, 1}).bytes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.what;

    Bytes mouseExpected = Layout().U32(9).bytes;
    mouseExpected.insert(mouseExpected.end(), mouse.begin(), mouse.end());
    EXPECT_EQ(NetProtocol::BuildMouseState(9, mouse), mouseExpected);
    // Lengths as the table gives them.
    EXPECT_EQ(NetProtocol::BuildPlayerRecord(host).size(), 3u + 22u);
    EXPECT_EQ(NetProtocol::BuildGroupCreate({3, 12, "Red", {2, 5}}).size(), 3u + 9u + 4u * 2u);
    EXPECT_EQ(NetProtocol::BuildText(4, 1, "hi").size(), 2u + 9u);
    EXPECT_EQ(NetProtocol::BuildData(4, 1, -2, data).size(), 3u + 20u);
}

TEST(NetProtocolTest, ReadersGiveBackWhatWasBuilt)
{
    const BeckPlayer guest = MakePlayer("Bo", 0, false);
    Core::String password;
    BeckPlayer read;
    const Bytes request = NetProtocol::BuildJoinRequest("secret", guest);
    ASSERT_TRUE(NetProtocol::ReadJoinRequest(request, password, read));
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(read.GetNameValue(), "Bo");
    EXPECT_EQ(read.GetAddress(), guest.GetAddress());
    EXPECT_FALSE(read.IsHostValue());

    NetProtocol::GroupCreatePayload group;
    ASSERT_TRUE(NetProtocol::ReadGroupCreate(NetProtocol::BuildGroupCreate({3, 12, "Red", {2, 5}}), group));
    EXPECT_EQ(group.ownerId, 3u);
    EXPECT_EQ(group.groupId, 12u);
    EXPECT_EQ(group.name, "Red");
    EXPECT_EQ(group.memberIds, (std::vector<std::uint32_t>{2, 5}));

    // A partial id behind the members is not read.
    Bytes partial = NetProtocol::BuildGroupCreate({3, 12, "Red", {2}});
    partial.insert(partial.end(), {5, 0});
    ASSERT_TRUE(NetProtocol::ReadGroupCreate(partial, group));
    EXPECT_EQ(group.memberIds, (std::vector<std::uint32_t>{2}));

    NetProtocol::DataPayload data;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    Bytes built = NetProtocol::BuildData(8, 1, 77, bytes);
    built.push_back(0xEE); // bytes behind the data are not read
    ASSERT_TRUE(NetProtocol::ReadData(built, data));
    EXPECT_EQ(data.senderId, 8u);
    EXPECT_EQ(data.dataType, 77);
    ASSERT_EQ(data.length, 5u);
    EXPECT_EQ(data.data, built.data() + 16);
    ASSERT_TRUE(NetProtocol::ReadData(NetProtocol::BuildData(8, 1, 77, Span()), data));
    EXPECT_EQ(data.data, nullptr);

    std::int32_t answer = 0;
    ASSERT_TRUE(NetProtocol::ReadJoinAnswer(NetProtocol::BuildJoinAnswer(-4), answer));
    EXPECT_EQ(answer, -4);
}

TEST(NetProtocolTest, ReadersRefuseWhatDoesNotFit)
{
    const BeckPlayer guest = MakePlayer("Bo", 0, false);
    const Bytes request = NetProtocol::BuildJoinRequest("pw", guest);
    const Bytes record = NetProtocol::BuildPlayerRecord(guest);
    const Bytes text = NetProtocol::BuildText(1, 1, "hello");
    const Bytes group = NetProtocol::BuildGroupCreate({1, 2, "G", {}});
    Bytes keyboard = NetProtocol::BuildKeyboardState(1, Bytes(24, 1));
    Bytes mouse = NetProtocol::BuildMouseState(1, Bytes(28, 1));

    const auto cut = [](const Bytes& bytes, std::size_t drop) { return Bytes(bytes.begin(), bytes.end() - drop); };
    const auto refuses = [](const Bytes& payload, int which) {
        Core::String password;
        BeckPlayer player;
        NetProtocol::TextPayload textRead;
        NetProtocol::DataPayload dataRead;
        NetProtocol::GroupCreatePayload groupRead;
        std::uint32_t a = 0, b = 0;
        std::int32_t answer = 0;
        Span span;
        switch (which)
        {
        case 1: return !NetProtocol::ReadJoinRequest(payload, password, player);
        case 3: return !NetProtocol::ReadPlayerRecord(payload, player);
        case 5: return !NetProtocol::ReadGroupCreate(payload, groupRead);
        case 6: return !NetProtocol::ReadGroupDestroy(payload, a, b);
        case 2: return !NetProtocol::ReadJoinAnswer(payload, answer);
        case 10: return !NetProtocol::ReadText(payload, textRead);
        case 11: return !NetProtocol::ReadData(payload, dataRead);
        case 12: return !NetProtocol::ReadLevelName(payload, password);
        case 14: return !NetProtocol::ReadKeyboardState(payload, a, span);
        case 15: return !NetProtocol::ReadMouseState(payload, a, span);
        case 17: return !NetProtocol::ReadPlayerId(payload, a);
        default: return false;
        }
    };
    struct Case
    {
        const char* what;
        Bytes payload;
        int code;
    };
    const Case cases[] = {
        {"join request without the record's zero", cut(request, 1), 1},
        {"join request with a truncated record", cut(request, 4), 1},
        {"join request whose password never ends", Bytes(30, 'x'), 1},
        {"empty join request", Bytes(), 1},
        {"record shorter than its fixed part", cut(record, record.size() - 20), 3},
        {"record whose name never ends", cut(record, 1), 3},
        {"record named ..", NetProtocol::BuildPlayerRecord(MakePlayer("..", 1, false)), 3},
        {"record named a/..", NetProtocol::BuildPlayerRecord(MakePlayer("a\\..", 1, false)), 3},
        {"group without its name's zero", cut(group, 1), 5},
        {"group of seven bytes", Bytes(7, 0), 5},
        {"group named ..", NetProtocol::BuildGroupCreate({1, 2, "x/..", {}}), 5},
        {"group removal of seven bytes", Bytes(7, 0), 6},
        {"answer of three bytes", Bytes(3, 0), 2},
        {"text without its zero", cut(text, 1), 10},
        {"text of eight bytes", Bytes(8, 0), 10},
        {"data shorter than its length", cut(NetProtocol::BuildData(1, 1, 0, Bytes(4, 1)), 5), 11},
        {"data whose length would wrap", Layout().U32(1).U32(1).U32(0).U32(0xFFFFFFF0u).Raw({1, 2}).bytes, 11},
        {"data of fifteen bytes", Bytes(15, 0), 11},
        {"level name without its zero", Bytes(4, 'a'), 12},
        {"keyboard with a partial record", cut(keyboard, 1), 14},
        {"keyboard of three bytes", Bytes(3, 0), 14},
        {"mouse one byte short", cut(mouse, 1), 15},
        {"mouse one byte long", [&] { Bytes m = mouse; m.push_back(0); return m; }(), 15},
        {"id of three bytes", Bytes(3, 0), 17},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refuses(c.payload, c.code)) << c.what;
}

TEST(NetProtocolTest, PeerNamesKeepTheirLastPathComponent)
{
    struct Case
    {
        const char* name;
        bool kept;
        const char* expected;
    };
    const Case cases[] = {
        {"Ann", true, "Ann"},     {"a/b/Ann", true, "Ann"}, {"C:\\x\\Ann", true, "Ann"},
        {"", true, ""},           {"dir/", true, ""},       {"..", false, ""},
        {"x/..", false, ""},      {".", false, ""},         {"a..b", true, "a..b"},
    };
    for (const Case& c : cases)
    {
        Core::String kept = "unchanged";
        EXPECT_EQ(NetProtocol::CutPeerName(c.name, kept), c.kept) << c.name;
        if (c.kept)
        {
            EXPECT_EQ(kept, c.expected) << c.name;
        }
    }

    BeckPlayer read;
    ASSERT_TRUE(NetProtocol::ReadPlayerRecord(NetProtocol::BuildPlayerRecord(MakePlayer("../../etc/Ann", 3, true)), read));
    EXPECT_EQ(read.GetNameValue(), "Ann");
    EXPECT_EQ(read.GetIDValue(), 3u);
    EXPECT_TRUE(read.IsHostValue());
}

} // namespace
} // namespace Marrowbeck
