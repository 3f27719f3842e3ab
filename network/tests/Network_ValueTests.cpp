/*
 * Unit tests for the network layer's value types: parsing announcement payloads into BeckBroadcast
 * entries, BeckComponent change tracking over a caller's byte range and its de-duplication in
 * containers, NetObjectID numbering, the fields of each NetMessage kind, and NetworkFile's writing
 * and reading of object references. Local helpers build payloads byte by byte, low byte first, so
 * each malformed case differs from a valid one in a single field. The failure tests also compare
 * Core::Object's live count before and after, so a refused read must free everything it made.
 */
#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Marrowbeck_BeckComponent.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetMessage.h"
#include "network/Marrowbeck_NetObjectID.h"
#include "network/Marrowbeck_NetworkFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Marrowbeck::BeckBroadcast;

// Appends the value low byte first, so 0x01020304 becomes 04 03 02 01.
void Put32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An announcement payload; `nameLength` overrides L when given.
Bytes Announcement(const std::string& session, const std::string& networkId, std::uint32_t maximum,
                   std::uint32_t players, std::uint8_t password, std::int64_t nameLength = -1)
{
    // Layout: the server address bytes, the maximum and current player counts as 32-bit values,
    // the password byte, the name length L, the name and its zero, then the network id and its
    // zero. The size test shows the address takes 16 bytes, so the fixed part before the name is
    // 16 + 4 + 4 + 1 + 4 = 29 bytes.
    const Network::NetAddress server("127.0.0.1", 3001);
    Bytes bytes(server.GetBytes().begin(), server.GetBytes().end());
    Put32(bytes, maximum);
    Put32(bytes, players);
    bytes.push_back(password);
    // By default L counts the session name plus its terminating zero, so "Keep" gives 5.
    Put32(bytes, nameLength >= 0 ? static_cast<std::uint32_t>(nameLength) : static_cast<std::uint32_t>(session.size() + 1));
    bytes.insert(bytes.end(), session.begin(), session.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), networkId.begin(), networkId.end());
    bytes.push_back(0);
    return bytes;
}

// One parameterised case: the payload, whether ReadAnnouncement must accept it, and the texts
// expected when it does.
struct AnnouncementCase
{
    const char* name;
    Bytes payload;
    bool accepted;
    const char* session;
    const char* networkId;
};

class AnnouncementTest : public testing::TestWithParam<AnnouncementCase>
{
};

TEST_P(AnnouncementTest, MakesAnEntryOnlyFromAWellFormedPayload)
{
    const AnnouncementCase& test = GetParam();
    BeckBroadcast entry;
    // The non-zero age shows whether a read touched the entry: a refused payload must leave it at
    // 0.3, and an accepted one resets it to 0.
    entry.SetAge(0.3f);
    ASSERT_EQ(BeckBroadcast::ReadAnnouncement(test.payload.data(), test.payload.size(), entry), test.accepted);
    if (!test.accepted)
    {
        EXPECT_EQ(entry.GetAge(), 0.3f); // untouched
        EXPECT_EQ(entry.GetHostNameValue(), Core::String(""));
        return;
    }
    EXPECT_EQ(entry.GetHostNameValue(), Core::String(test.session));
    EXPECT_EQ(entry.GetNetworkIDValue(), Core::String(test.networkId));
    EXPECT_EQ(entry.GetAddress(), Network::NetAddress("127.0.0.1", 3001));
    EXPECT_EQ(entry.GetAddress().GetHostText(), Core::String("127.0.0.1"));
    // Every accepted case is built with 8 maximum players, 2 players and password byte 1, so these
    // checks hold for all of them.
    EXPECT_EQ(entry.GetSessionMaxPlayersValue(), 8u);
    EXPECT_EQ(entry.GetSessionPlayersNumberValue(), 2u);
    EXPECT_TRUE(entry.IsPasswordProtectedValue());
    EXPECT_EQ(entry.GetAge(), 0.0f);
}

// Keeps the first length bytes; every caller passes a length below the payload size, so this only
// cuts.
Bytes Cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Overwrites the final byte, which is the network id's terminating zero, so that text runs to the
// payload's end without one. The payload must not be empty.
Bytes WithoutLastZero(Bytes bytes)
{
    bytes.back() = 'x';
    return bytes;
}

// NameShorterThanL gives L = 2 for "Ab": the name takes those two bytes and the network id starts
// at the name's own zero, so it reads empty. TooShort keeps 28 bytes, one below the 29-byte fixed
// part, and ExactlyTheFixedPart keeps all 29 with L = 0, leaving no room for either terminator.
// The two huge L values must be refused even though 29 + 0xFFFFFFF0 passes 2^32, so a wrapped sum
// cannot fall under the payload size.
INSTANTIATE_TEST_SUITE_P(
    Payloads, AnnouncementTest,
    testing::Values(
        AnnouncementCase{"Valid", Announcement("Keep", "EHG", 8, 2, 1), true, "Keep", "EHG"},
        AnnouncementCase{"ValidEmptyTexts", Announcement("", "", 8, 2, 1), true, "", ""},
        AnnouncementCase{"NameShorterThanL", Announcement("Ab", "Id", 8, 2, 1, 2), true, "Ab", ""},
        AnnouncementCase{"TooShort", Cut(Announcement("Keep", "EHG", 8, 2, 1), 28), false, "", ""},
        AnnouncementCase{"ExactlyTheFixedPart", Cut(Announcement("", "", 8, 2, 1, 0), 29), false, "", ""},
        AnnouncementCase{"NameLengthPastThePayload", Announcement("Keep", "EHG", 8, 2, 1, 100), false, "", ""},
        AnnouncementCase{"NameLengthNearTwoToThe32", Announcement("Keep", "EHG", 8, 2, 1, 0xFFFFFFF0u), false, "", ""},
        AnnouncementCase{"NameLengthMax", Announcement("Keep", "EHG", 8, 2, 1, 0xFFFFFFFFu), false, "", ""},
        AnnouncementCase{"NetworkIdWithoutItsZero", WithoutLastZero(Announcement("Keep", "EHG", 8, 2, 1)), false, "",
                         ""}),
    [](const testing::TestParamInfo<AnnouncementCase>& info) { return std::string(info.param.name); });

TEST(BeckBroadcastTest, AnnouncementSizesFollowTheTexts)
{
    // 38 = 16 address bytes + 13 fixed bytes + "Keep" and its zero (5) + "EHG" and its zero (4);
    // with empty texts only the two zeros remain, 16 + 13 + 2 = 31.
    EXPECT_EQ(Announcement("Keep", "EHG", 8, 2, 1).size(), 38u);
    EXPECT_EQ(Announcement("", "", 8, 2, 1).size(), 31u);
    BeckBroadcast entry;
    const Bytes payload = Announcement("Keep", "EHG", 8, 2, 1);
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), entry));
    entry.SetAge(0.2f);
    BeckBroadcast copy = entry; // every field, age included
    EXPECT_EQ(copy.GetAge(), 0.2f);
    EXPECT_EQ(copy.GetHostNameValue(), entry.GetHostNameValue());
    // An entry read from a payload has no script, and the copy keeps that.
    EXPECT_EQ(copy.GetScript(), nullptr);
}

TEST(BeckComponentTest, TracksChangesAgainstTheSyncedCopy)
{
    std::uint8_t range[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Core::ObjectHandle<Marrowbeck::BeckComponent> component(new Marrowbeck::BeckComponent(range, 8, true, 42));
    EXPECT_EQ(component->GetSize(), 8u);
    EXPECT_EQ(component->GetUserValue(), 42);
    // The constructor takes the synced copy itself, so a fresh component reports no change until
    // the caller edits the range.
    EXPECT_FALSE(component->HasChanged());
    range[3] = 40;
    EXPECT_TRUE(component->HasChanged());
    // StoreCopies makes the current bytes the new baseline for HasChanged.
    component->StoreCopies();
    EXPECT_FALSE(component->HasChanged());

    const std::uint8_t received[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // SetData writes the received bytes into the caller's range and counts them as synced, so no
    // change is reported afterwards.
    component->SetData(received);
    EXPECT_EQ(std::memcmp(range, received, 8), 0);
    EXPECT_FALSE(component->HasChanged());

    range[0] = 77; // a local change
    const Bytes local(range, range + 8);
    // LoadSyncedCopy puts the last synced bytes back into the range. RestoreSavedCopy then brings
    // back the bytes it replaced, here 77 followed by seven 9s, not the bytes of the earlier
    // StoreCopies.
    component->LoadSyncedCopy();
    EXPECT_EQ(std::memcmp(range, received, 8), 0);
    component->RestoreSavedCopy();
    EXPECT_EQ(Bytes(range, range + 8), local);

    std::uint8_t out[8] = {};
    // CopyDataTo reads the range as it stands now, local edit included.
    component->CopyDataTo(out);
    EXPECT_EQ(Bytes(out, out + 8), local);
}

TEST(BeckComponentTest, AnUntrackedComponentNeverReportsAChange)
{
    std::uint8_t range[4] = {1, 2, 3, 4};
    // With tracking off (third argument false), HasChanged stays false and the copy operations
    // leave the range alone, yet SetData still writes into it.
    Marrowbeck::BeckComponent component(range, 4, false, 0);
    range[0] = 9;
    EXPECT_FALSE(component.HasChanged());
    component.StoreCopies();
    component.LoadSyncedCopy();
    component.RestoreSavedCopy();
    EXPECT_EQ(range[0], 9);
    const std::uint8_t received[4] = {5, 6, 7, 8};
    component.SetData(received);
    EXPECT_EQ(range[3], 8);
}

TEST(BeckComponentTest, ContainersIgnoreASecondComponentOverTheSameRange)
{
    std::uint8_t small[4] = {};
    std::uint8_t large[12] = {};
    // Components a and again cover the same 4-byte array, so each container keeps only the first
    // of them it sees: 4 + 12 = 16 bytes in two components.
    Core::ObjectHandle<Marrowbeck::BeckComponent> a(new Marrowbeck::BeckComponent(small, 4, false, 0));
    Core::ObjectHandle<Marrowbeck::BeckComponent> b(new Marrowbeck::BeckComponent(large, 12, true, 0));
    Core::ObjectHandle<Marrowbeck::BeckComponent> again(new Marrowbeck::BeckComponent(small, 4, true, 1));

    Core::ObjectHandle<Core::Object> owner(new Core::Object());
    Marrowbeck::BeckObjectComponent objectComponent(owner.Get());
    Marrowbeck::BeckComponentManager manager;
    for (auto* component : {a.Get(), b.Get(), again.Get()})
    {
        objectComponent.AddComponent(component);
        manager.AddComponent(component);
    }
    EXPECT_EQ(objectComponent.GetTotalSize(), 16u);
    EXPECT_EQ(objectComponent.GetComponentCount(), 2u);
    EXPECT_EQ(objectComponent.GetObject(), owner);
    EXPECT_EQ(manager.GetComponents(), (std::vector<Marrowbeck::BeckComponent*>{a.Get(), b.Get()}));
    // The manager numbers components by the order it keeps them in.
    EXPECT_EQ(a->GetIndex(), 0u);
    EXPECT_EQ(b->GetIndex(), 1u);
    // Another container takes the same components: each refuses repeats of its own only.
    Marrowbeck::BeckComponentManager second;
    // Here again comes first, so a is the repeat, and b's second add is refused as an exact
    // duplicate; each container judges repeats only against what it already holds.
    for (auto* component : {again.Get(), b.Get(), a.Get(), b.Get()})
        second.AddComponent(component);
    EXPECT_EQ(second.GetComponents(), (std::vector<Marrowbeck::BeckComponent*>{again.Get(), b.Get()}));
}

TEST(NetObjectIDTest, DrawnIdsFollowEachOtherAndGivenIdsAreKept)
{
    // The boolean constructor draws the next number from a shared counter, so consecutive draws
    // differ by one, and the boolean is what IsCreatedHere reports. The constructor taking an
    // explicit id keeps it and does not advance the counter, as third shows.
    Core::ObjectHandle<Marrowbeck::NetObjectID> first(new Marrowbeck::NetObjectID(3u, true));
    Core::ObjectHandle<Marrowbeck::NetObjectID> second(new Marrowbeck::NetObjectID(4u, false));
    EXPECT_EQ(second->GetID(), first->GetID() + 1);
    EXPECT_TRUE(first->IsCreatedHere());
    EXPECT_FALSE(second->IsCreatedHere());
    EXPECT_EQ(first->GetOwnerID(), 3u);
    Marrowbeck::NetObjectID given(6u, 1234u);
    EXPECT_EQ(given.GetID(), 1234u);
    EXPECT_EQ(given.GetOwnerID(), 6u);
    EXPECT_FALSE(given.IsCreatedHere());
    Core::ObjectHandle<Marrowbeck::NetObjectID> third(new Marrowbeck::NetObjectID(3u, true));
    EXPECT_EQ(third->GetID(), second->GetID() + 1); // given ids do not draw
}

TEST(NetMessageTest, EachKindCarriesItsFields)
{
    Core::ObjectHandle<Marrowbeck::BeckPlayer> player(new Marrowbeck::BeckPlayer());
    const std::uint8_t data[4] = {1, 2, 3, 4};
    Core::ObjectHandle<Marrowbeck::NetMessage> session(
        new Marrowbeck::NetSessionMessage(Marrowbeck::kSessionHosted, Network::NetAddress("127.0.0.1", 3000)));
    Core::ObjectHandle<Marrowbeck::NetPlayerMessage> joined(
        new Marrowbeck::NetPlayerMessage(Marrowbeck::kPlayerJoined, player.Get()));
    Core::ObjectHandle<Marrowbeck::NetTextMessage> text(
        new Marrowbeck::NetTextMessage(Marrowbeck::kTextMessage, "hello", player.Get()));
    Core::ObjectHandle<Marrowbeck::NetDataMessage> bytes(
        new Marrowbeck::NetDataMessage(Marrowbeck::kDataMessage, -5, 4, data, player.Get()));

    // Message kinds compare as plain numbers: kSessionHosted is 0 and kPlayerJoined is 4.
    EXPECT_EQ(session->GetType(), 0);
    // The handle is typed as the NetMessage base, so the address is reached through a cast to the
    // known type.
    EXPECT_EQ(static_cast<Marrowbeck::NetSessionMessage*>(session.Get())->GetAddress().GetPort(), 3000);
    EXPECT_EQ(joined->GetType(), 4);
    EXPECT_EQ(joined->GetPlayer(), player.Get());
    EXPECT_EQ(text->GetText(), Core::String("hello"));
    EXPECT_EQ(text->GetSender(), player.Get());
    EXPECT_EQ(bytes->GetDataType(), -5);
    EXPECT_EQ(bytes->GetDataSize(), 4u);
    // The message holds the caller's pointer, as the pointer comparison shows, so data must
    // outlive the message.
    EXPECT_EQ(bytes->GetData(), data);
    EXPECT_EQ(bytes->GetSender(), player.Get());
}

// A small networked class: a value and a reference to another networked object.
class Token : public Core::Object, public Marrowbeck::INetworkObject
{
    CORE_DECLARE_CLASS(Token)
public:
    // Writes the value, then the reference. NetworkLoad reads in the same order, so a change to
    // one must be mirrored in the other or every later field shifts.
    void NetworkSave(Marrowbeck::NetworkFile& file) override
    {
        Core::WriteInt32(file, value);
        file.WriteNetworkObject(next.Get());
    }
    void NetworkLoad(Marrowbeck::NetworkFile& file) override
    {
        Core::ReadInt32(file, value);
        // The reference read back is a new Token built from the stream, or null when its presence
        // byte is 0.
        next = file.ReadObjectAs<Token>();
    }
    std::int32_t value = 0;
    Core::ObjectHandle<Token> next;
};
// The registered name is written into each reference and looked up on reading, so it is part of
// the wire form.
CORE_IMPLEMENT_CLASS(Token, "NetworkTest::Token")

// Registered, but without the network form.
class Plain : public Core::Object
{
    CORE_DECLARE_CLASS(Plain)
};
// Plain has a registered name but no INetworkObject, which lets the tests check that a known class
// without the network form is refused when writing and when reading.
CORE_IMPLEMENT_CLASS(Plain, "NetworkTest::Plain")

TEST(NetworkFileTest, NullAndObjectsRoundTripAsNewObjects)
{
    Marrowbeck::NetworkFile out;
    out.WriteNetworkObject(nullptr);
    ASSERT_EQ(out.GetSize(), 1u);
    // A null reference is a single presence byte of 0 and nothing more.
    EXPECT_EQ(out.GetData()[0], 0);
    Core::ObjectHandle<Token> first(new Token());
    first->value = 11;
    first->next = new Token();
    first->next->value = -3;
    // first nests a second Token whose next is null, so the stream is presence 1, class, 11,
    // presence 1, class, -3, presence 0.
    out.WriteNetworkObject(first.Get());
    Core::WriteInt32(out, 99); // data after the objects
    ASSERT_FALSE(out.HasFailed());

    Marrowbeck::NetworkFile in(out.GetData(), out.GetSize());
    EXPECT_EQ(in.ReadObjectAs<Token>(), nullptr);
    // After the null reference exactly one byte has been consumed.
    EXPECT_EQ(in.GetBytesLeft(), out.GetSize() - 1);
    Core::ObjectHandle<Token> read(in.ReadObjectAs<Token>());
    ASSERT_NE(read, nullptr);
    // Reading always makes new objects; nothing maps the stream back to the written instances.
    EXPECT_NE(read.Get(), first.Get());
    EXPECT_EQ(read->value, 11);
    ASSERT_NE(read->next, nullptr);
    EXPECT_EQ(read->next->value, -3);
    EXPECT_EQ(read->next->next, nullptr);
    std::int32_t trailer = 0;
    // The trailer reads back as 99 only if both nested objects consumed exactly what they wrote.
    Core::ReadInt32(in, trailer);
    EXPECT_EQ(trailer, 99);
    EXPECT_FALSE(in.HasFailed());
}

// Hand-builds one Token reference, with presence byte 1, class name, value and a null next, so
// only the class name varies between cases.
Bytes NamedReference(const char* className, std::int32_t value)
{
    Marrowbeck::NetworkFile file;
    file.Write8(1);
    Core::String::WriteToFile(file, Core::String(className));
    Core::WriteInt32(file, value);
    file.Write8(0);
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

TEST(NetworkFileTest, BadReferencesGiveNullAndAFailedFile)
{
    Core::ObjectHandle<Token> token(new Token());
    token->value = 5;
    token->next = new Token();
    Marrowbeck::NetworkFile whole;
    whole.WriteNetworkObject(token.Get());
    const Bytes valid(whole.GetData(), whole.GetData() + whole.GetSize());

    // Cutting one byte drops the final null presence byte; cutting eight removes the nested value
    // and its null reference (five bytes) and reaches back into the nested class name.
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {{"unregistered class", NamedReference("NetworkTest::Missing", 1)},
                 {"class without the network form", NamedReference("NetworkTest::Plain", 1)},
                 {"presence byte 2", {2, 0, 0, 0, 0}},
                 {"class name longer than the payload", {1, 0xFF, 0xFF, 0, 0, 'N'}},
                 {"truncated object", Cut(valid, valid.size() - 1)},
                 {"truncated nested name", Cut(valid, valid.size() - 8)}};
    // Live count before the reads: any Token made during a failed read, including a partly loaded
    // outer one, must be freed.
    const int liveBefore = Core::Object::GetLiveObjectCount();
    for (const Case& test : cases)
    {
        Marrowbeck::NetworkFile in(test.bytes.data(), test.bytes.size());
        EXPECT_EQ(in.ReadObjectAs<Token>(), nullptr) << test.name;
        EXPECT_TRUE(in.HasFailed()) << test.name;
        EXPECT_EQ(Core::Object::GetLiveObjectCount(), liveBefore) << test.name;
    }
    // A class of another kind than the caller expects.
    Marrowbeck::NetworkFile in(valid.data(), valid.size());
    // The predicate vets the object read; refusing every class must fail the file and free what
    // was built.
    EXPECT_EQ(in.ReadObject([](const Core::Object*) { return false; }), nullptr);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), liveBefore);

    // Writing an object without the network form fails the file instead of writing half a reference.
    Marrowbeck::NetworkFile out;
    Core::ObjectHandle<Plain> plain(new Plain());
    out.WriteNetworkObject(plain.Get());
    EXPECT_TRUE(out.HasFailed());
    // Nothing is written, not even the presence byte.
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST(NetworkFileTest, DeepNestingIsRefused)
{
    // A chain of references deeper than the limit, as a peer could send.
    Marrowbeck::NetworkFile file;
    // Each level is a Token whose reference field opens the next level, and the final 0 closes the
    // chain, so the data is well formed except for its depth.
    for (int i = 0; i < Marrowbeck::NetworkFile::kMaximumObjectNesting + 5; ++i)
    {
        file.Write8(1);
        Core::String::WriteToFile(file, Core::String("NetworkTest::Token"));
        Core::WriteInt32(file, i);
    }
    file.Write8(0);
    Marrowbeck::NetworkFile in(file.GetData(), file.GetSize());
    const int liveBefore = Core::Object::GetLiveObjectCount();
    // Refusal must free every level already built.
    EXPECT_EQ(in.ReadObjectAs<Token>(), nullptr);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), liveBefore);
}

} // namespace
