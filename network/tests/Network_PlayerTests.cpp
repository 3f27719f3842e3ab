/*
 * Tests the player record that players exchange and the group that holds players. A player's
 * record is a four-byte id, a host byte, sixteen address bytes and the name with its closing zero,
 * and reading one back needs the whole name. Which keyboard and mouse a player gets depends on
 * whether it is the host's own player, a local client's player or a remote player on the host.
 * Groups keep members sorted by id and find them by id, name or address.
 */
#include "network/Marrowbeck_BeckGroup.h"
#include "network/Marrowbeck_BeckPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Marrowbeck::BeckGroup;
using Marrowbeck::BeckPlayer;
using PlayerHandle = Core::ObjectHandle<BeckPlayer>;

// Builds a player that is neither local nor host and gives it a fixed id, so the group tests can
// choose the member order.
PlayerHandle MakePlayer(const char* name, std::uint32_t id, const char* host = "127.0.0.1", std::uint16_t port = 3000)
{
    PlayerHandle player(new BeckPlayer(name, false, false, Network::NetAddress(host, port)));
    player->SetID(id);
    return player;
}

TEST(BeckPlayerTest, WritesItsRecordByteForByte)
{
    BeckPlayer ann("Ann", true, true, Network::NetAddress("10.0.0.5", 4000));
    ann.SetID(7);
    // The size is 4 id bytes, 1 host byte, 16 address bytes and "Ann" with its zero: 4+1+16+4 =
    // 25.
    ASSERT_EQ(ann.GetRecordSize(), 25u);
    Bytes record(ann.GetRecordSize(), 0xEE);
    ann.WriteRecord(record.data());
    // The id is little-endian, and port 4000 is written high byte first as 0x0F, 0xA0, followed by
    // 10.0.0.5. Filling with 0xEE beforehand shows that every byte is written.
    const Bytes expected = {7, 0, 0, 0, 1, 2, 0, 0x0F, 0xA0, 10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'n', 'n', 0};
    EXPECT_EQ(record, expected);

    BeckPlayer read;
    ASSERT_TRUE(read.ReadRecord(record.data(), record.size()));
    EXPECT_EQ(read.GetIDValue(), 7u);
    EXPECT_TRUE(read.IsHostValue());
    EXPECT_FALSE(read.IsLocalValue()); // never travels
    EXPECT_EQ(read.GetAddress(), Network::NetAddress("10.0.0.5", 4000));
    EXPECT_EQ(read.GetAddress().GetHostText(), Core::String("10.0.0.5"));
    EXPECT_EQ(read.GetNameValue(), Core::String("Ann"));
    EXPECT_EQ(read.GetPingTimeValue(), 0.0);

    // An empty name still takes its closing zero: 21 + 1 = 22.
    EXPECT_EQ(BeckPlayer().GetRecordSize(), 22u);
}

TEST(BeckPlayerTest, RefusesRecordsThatDoNotHoldTheirName)
{
    BeckPlayer bob("Bob", false, false, Network::NetAddress("127.0.0.1", 3000));
    bob.SetID(3);
    Bytes record(bob.GetRecordSize());
    bob.WriteRecord(record.data());
    struct Case
    {
        const char* name;
        std::size_t available;
        bool accepted;
    } cases[] = {{"empty", 0, false},
                 {"fixed part only", 21, false},
                 {"name without its zero", 24, false},
                 {"whole", 25, true}};
    for (const Case& test : cases)
    {
        BeckPlayer read("Old", true, false, Network::NetAddress("127.0.0.2", 5));
        read.SetID(99);
        EXPECT_EQ(read.ReadRecord(record.data(), test.available), test.accepted) << test.name;
        EXPECT_EQ(read.GetIDValue(), test.accepted ? 3u : 99u) << test.name;
        EXPECT_EQ(read.GetNameValue(), Core::String(test.accepted ? "Bob" : "Old")) << test.name;
        // The local flag stays as it was even when the read is accepted, because the record does
        // not carry it.
        EXPECT_TRUE(read.IsLocalValue());
    }
    // A zero inside the name ends it; the bytes after it are not part of the name.
    Bytes padded = record;
    // The name starts at byte 21, so a zero at byte 22 cuts "Bob" down to "B".
    padded[22] = 0;
    BeckPlayer shortName;
    ASSERT_TRUE(shortName.ReadRecord(padded.data(), padded.size()));
    EXPECT_EQ(shortName.GetNameValue(), Core::String("B"));
}

TEST(BeckPlayerTest, NewIdsFollowEachOther)
{
    BeckPlayer first, second;
    first.AssignNewId();
    second.AssignNewId();
    EXPECT_GE(first.GetIDValue(), 1u);
    // Ids come from a shared counter, so only the step between them is checked and not their
    // values.
    EXPECT_EQ(second.GetIDValue(), first.GetIDValue() + 1);
}

// The devices a test hands to the host's own player.
Core::ObjectHandle<Input::Keyboard> hostKeyboard;
Core::ObjectHandle<Input::Mouse> hostMouse;

// Installs a process-wide input source for the lifetime of one test. The lambdas read the globals
// on every call.
class LocalInputScope
{
public:
    LocalInputScope()
    {
        hostKeyboard = Input::CreateVirtualKeyboard();
        hostMouse = Input::CreateVirtualMouse();
        BeckPlayer::SetLocalInputSource([] { return hostKeyboard.Get(); }, [] { return hostMouse.Get(); });
    }
    ~LocalInputScope()
    {
        // The source is removed before the devices are dropped, so no player is handed a device
        // that is already gone.
        BeckPlayer::SetLocalInputSource(nullptr, nullptr);
        hostKeyboard = nullptr;
        hostMouse = nullptr;
    }
};

TEST(BeckPlayerTest, InputDevicesDependOnWhoThePlayerIs)
{
    const Network::NetAddress address("127.0.0.1", 3000);
    BeckPlayer hostOwn("Host", true, true, address);
    // The host's own player looks up its devices when asked, so before any source is installed it
    // gets none.
    EXPECT_EQ(hostOwn.GetKeyboard(), nullptr); // no source installed
    EXPECT_EQ(hostOwn.GetMouse(), nullptr);

    LocalInputScope scope;
    BeckPlayer clientOwn("Client", true, false, address);
    BeckPlayer remoteOnHost("Remote", false, false, address);
    // A remote player on the host gets devices of its own only through this call; they are never
    // the host's devices.
    remoteOnHost.CreateNetworkInput();

    EXPECT_EQ(hostOwn.GetKeyboard(), hostKeyboard.Get());
    EXPECT_EQ(hostOwn.GetMouse(), hostMouse.Get());
    EXPECT_EQ(clientOwn.GetKeyboard(), nullptr);
    EXPECT_EQ(clientOwn.GetMouse(), nullptr);
    ASSERT_NE(remoteOnHost.GetKeyboard(), nullptr);
    ASSERT_NE(remoteOnHost.GetMouse(), nullptr);
    EXPECT_NE(remoteOnHost.GetKeyboard(), hostKeyboard.Get());
    EXPECT_NE(remoteOnHost.GetMouse(), hostMouse.Get());
}

std::vector<std::uint32_t> IdsOf(const BeckGroup& group)
{
    std::vector<std::uint32_t> ids;
    for (BeckPlayer* player : group.GetPlayers())
        ids.push_back(player->GetIDValue());
    return ids;
}

TEST(BeckGroupTest, KeepsMembersInIdOrderWithoutDuplicates)
{
    Core::ObjectHandle<BeckGroup> group(new BeckGroup("Red", nullptr));
    EXPECT_TRUE(group->AddMember(MakePlayer("Five", 5).Get()));
    EXPECT_TRUE(group->AddMember(MakePlayer("Two", 2).Get()));
    EXPECT_TRUE(group->AddMember(MakePlayer("Nine", 9).Get()));
    EXPECT_EQ(IdsOf(*group), (std::vector<std::uint32_t>{2, 5, 9}));
    // A second player with an existing id is refused whatever its name, and so is null.
    EXPECT_FALSE(group->AddMember(MakePlayer("Other five", 5).Get()));
    EXPECT_FALSE(group->AddMember(nullptr));
    EXPECT_EQ(group->GetSize(), 3u);
    EXPECT_EQ(group->QueryPlayerById(5)->GetNameValue(), Core::String("Five"));
}

TEST(BeckGroupTest, RemovesByIdAndByNameKeepingTheOrder)
{
    BeckGroup group("Blue", nullptr);
    for (std::uint32_t id : {4u, 1u, 8u, 6u})
        group.AddMember(MakePlayer(std::string("P").append(std::to_string(id)).c_str(), id).Get());
    EXPECT_TRUE(group.RemovePlayerById(4));
    EXPECT_FALSE(group.RemovePlayerById(4));
    // Name matching is case-sensitive.
    EXPECT_FALSE(group.RemovePlayerByName("p8")); // case counts
    EXPECT_TRUE(group.RemovePlayerByName("P8"));
    EXPECT_EQ(IdsOf(group), (std::vector<std::uint32_t>{1, 6}));
    group.RemoveAllPlayers();
    EXPECT_EQ(group.GetSize(), 0u);
}

TEST(BeckGroupTest, QueriesFindTheFirstMatchOrNothing)
{
    BeckGroup group("Green", nullptr);
    PlayerHandle ann = MakePlayer("Ann", 3, "127.0.0.1", 3001);
    PlayerHandle bob = MakePlayer("Bob", 4, "127.0.0.2", 3001);
    group.AddMember(ann.Get());
    group.AddMember(bob.Get());

    // The lookup matches by address and port; the host text is ignored.
    Network::NetAddress renamed("127.0.0.2", 3001);
    renamed.SetHostText("another text");
    EXPECT_EQ(group.QueryPlayerByAddress(renamed), bob.Get());
    EXPECT_EQ(group.QueryPlayerByAddress(Network::NetAddress("127.0.0.2", 3002)), nullptr);
    EXPECT_EQ(group.QueryPlayerByName("Ann"), ann.Get());
    EXPECT_EQ(group.QueryPlayerByName("ann"), nullptr);
    EXPECT_EQ(group.QueryPlayerById(7), nullptr);
    // Membership is checked by id, not by object, so a different player with id 3 counts as a
    // member.
    EXPECT_TRUE(group.ContainsPlayer(MakePlayer("Same id", 3).Get()));
    EXPECT_FALSE(group.ContainsPlayer(MakePlayer("New", 5).Get()));
    EXPECT_FALSE(group.ContainsPlayer(nullptr));
}

TEST(BeckGroupTest, TheDefaultGroupIsOneWhateverWasMadeBefore)
{
    PlayerHandle owner = MakePlayer("Owner", 1);
    BeckGroup earlier("Earlier", owner.Get());
    BeckGroup fromScript(nullptr);
    Core::ObjectHandle<BeckGroup> all = BeckGroup::CreateDefaultGroup();
    BeckGroup later("Later", nullptr);
    EXPECT_EQ(all->GetIDValue(), BeckGroup::kDefaultGroupId);
    EXPECT_EQ(all->GetNameValue(), Core::String("All_Players"));
    EXPECT_EQ(all->GetOwnerPlayer(), nullptr);
    EXPECT_EQ(earlier.GetOwnerPlayer(), owner.Get());
    // Making the default group uses up no id, so the ids of ordinary groups run on by one, before
    // and after it alike.
    for (const BeckGroup* group : {&earlier, &fromScript, &later})
        EXPECT_GT(group->GetIDValue(), BeckGroup::kDefaultGroupId);
    EXPECT_EQ(fromScript.GetIDValue(), earlier.GetIDValue() + 1);
    EXPECT_EQ(later.GetIDValue(), fromScript.GetIDValue() + 1);
}

} // namespace
