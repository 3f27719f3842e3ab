/*
 * Encodes and decodes the payloads of the session messages listed in the header. Each Build
 * function appends fields to a fresh byte vector through PutU32 and PutText. Each Read function
 * walks the received span with a Reader, whose reads fail once too few bytes remain. Most Read
 * functions fill locals first and copy them to the outputs at the end, so a refused payload leaves
 * those outputs as they were. Names from peers pass through CutPeerName before they are kept, and
 * player records use BeckPlayer's own record form in both directions.
 */
#include "multiplayer/Marrowbeck_NetProtocol.h"

#include "network/Marrowbeck_BeckPlayer.h"

#include <cstring>
#include <string_view>

namespace Marrowbeck::NetProtocol
{
namespace
{
// Appends the value least significant byte first, so 0x11223344 becomes 44 33 22 11.
void PutU32(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 24));
}

// Copies the text's bytes and adds one zero byte, so an empty text travels as that single zero.
// The reading side stops at the first zero, so a zero inside the text would end it there.
void PutText(Bytes& out, const Core::String& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Reads from a span front to back; each read answers false once the bytes run out.
class Reader
{
public:
    explicit Reader(Span bytes) : rest(bytes) {}

    // Assembles four bytes low byte first, the inverse of PutU32. The bytes are consumed only on
    // success; with fewer than four left, nothing is consumed.
    bool U32(std::uint32_t& value)
    {
        if (rest.size() < 4)
            return false;
        value = static_cast<std::uint32_t>(rest[0]) | static_cast<std::uint32_t>(rest[1]) << 8 |
                static_cast<std::uint32_t>(rest[2]) << 16 | static_cast<std::uint32_t>(rest[3]) << 24;
        rest = rest.subspan(4);
        return true;
    }
    bool Text(Core::String& text)
    {
        // memchr is not called on an empty span, whose data pointer may be null. With no zero byte
        // the text is unterminated and is refused.
        const void* end = rest.empty() ? nullptr : std::memchr(rest.data(), 0, rest.size());
        if (!end)
            return false;
        // The length excludes the terminator, and subspan(length + 1) skips it as well. For bytes
        // 'a' 'b' 0 7, the text is "ab" and the single byte 7 remains.
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - rest.data());
        text = Core::String(reinterpret_cast<const char*>(rest.data()), length);
        rest = rest.subspan(length + 1);
        return true;
    }
    Span Rest() const { return rest; }

private:
    Span rest;
};
} // namespace

// Keeps what follows the last '/' or '\\', so "maps/../x" becomes "x" and "a\\" becomes an empty
// name, which is accepted. Only a final "." or ".." is refused, and kept is written only when the
// name is accepted.
bool CutPeerName(const Core::String& name, Core::String& kept)
{
    // Cut as a view: compared as a copy, gcc 12 takes the copy's short-string buffer for
    // uninitialised (a false -Wmaybe-uninitialized), and a refused name needs no copy.
    std::string_view last(name.data(), name.size());
    const std::size_t slash = last.find_last_of("/\\");
    if (slash != std::string_view::npos)
        last.remove_prefix(slash + 1);
    if (last == "." || last == "..")
        return false;
    kept = Core::String(last);
    return true;
}

Bytes BuildPlayerId(std::uint32_t id)
{
    Bytes out;
    PutU32(out, id);
    return out;
}

bool ReadPlayerId(Span payload, std::uint32_t& id)
{
    Reader reader(payload);
    return reader.U32(id);
}

// The signed answer travels as its two's-complement bits, so kJoinWrongPassword (-2) becomes FE FF
// FF FF.
Bytes BuildJoinAnswer(std::int32_t answer)
{
    return BuildPlayerId(static_cast<std::uint32_t>(answer));
}

bool ReadJoinAnswer(Span payload, std::int32_t& answer)
{
    std::uint32_t value = 0;
    if (!ReadPlayerId(payload, value))
        return false;
    // Converting back restores the sign, so 0xFFFFFFFE reads as -2.
    answer = static_cast<std::int32_t>(value);
    return true;
}

Bytes BuildPlayerRecord(const BeckPlayer& player)
{
    // The vector is sized from GetRecordSize before WriteRecord fills it, so the two must agree on
    // the record's length.
    Bytes out(player.GetRecordSize());
    player.WriteRecord(out.data());
    return out;
}

// Decodes into a scratch player first, so a bad record or a refused name leaves the caller's
// player unread. The cut name, id, host flag and address are then encoded again and read into the
// caller's player.
bool ReadPlayerRecord(Span payload, BeckPlayer& player)
{
    BeckPlayer read;
    if (!read.ReadRecord(payload.data(), payload.size()))
        return false;
    Core::String name;
    if (!CutPeerName(read.GetNameValue(), name))
        return false;
    // Fill the caller's player through its own record form, with the cut name.
    BeckPlayer cut(name, false, read.IsHostValue(), read.GetAddress());
    cut.SetID(read.GetIDValue());
    Bytes record = BuildPlayerRecord(cut);
    return player.ReadRecord(record.data(), record.size());
}

// The password comes first; its zero byte is what tells the reader where the record starts.
Bytes BuildJoinRequest(const Core::String& password, const BeckPlayer& player)
{
    Bytes out;
    PutText(out, password);
    const Bytes record = BuildPlayerRecord(player);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

bool ReadJoinRequest(Span payload, Core::String& password, BeckPlayer& player)
{
    Reader reader(payload);
    Core::String text;
    // The record is everything after the password's terminator. The password is written only after
    // both parts are accepted.
    if (!reader.Text(text) || !ReadPlayerRecord(reader.Rest(), player))
        return false;
    password = text;
    return true;
}

Bytes BuildGroupCreate(const GroupCreatePayload& group)
{
    Bytes out;
    PutU32(out, group.ownerId);
    PutU32(out, group.groupId);
    PutText(out, group.name);
    // Member ids follow the name without a count; the reader takes ids until the bytes run out.
    for (std::uint32_t id : group.memberIds)
        PutU32(out, id);
    return out;
}

bool ReadGroupCreate(Span payload, GroupCreatePayload& group)
{
    Reader reader(payload);
    GroupCreatePayload read;
    Core::String name;
    // The group name is cut like a player name, so a name of "." or ".." refuses the whole
    // message.
    if (!reader.U32(read.ownerId) || !reader.U32(read.groupId) || !reader.Text(name) ||
        !CutPeerName(name, read.name))
        return false;
    // Reserving rest/4 slots fits every whole id. For example, 10 remaining bytes give two ids,
    // and the last two bytes are ignored.
    read.memberIds.reserve(reader.Rest().size() / 4);
    std::uint32_t id = 0;
    while (reader.U32(id))
        read.memberIds.push_back(id);
    group = std::move(read);
    return true;
}

// Also carries object removal (code 8) through the header's inline wrappers.
Bytes BuildGroupDestroy(std::uint32_t senderId, std::uint32_t groupId)
{
    Bytes out;
    PutU32(out, senderId);
    PutU32(out, groupId);
    return out;
}

bool ReadGroupDestroy(Span payload, std::uint32_t& senderId, std::uint32_t& groupId)
{
    Reader reader(payload);
    std::uint32_t sender = 0;
    std::uint32_t group = 0;
    if (!reader.U32(sender) || !reader.U32(group))
        return false;
    senderId = sender;
    groupId = group;
    return true;
}

Bytes BuildText(std::uint32_t senderId, std::uint32_t groupId, const Core::String& text)
{
    Bytes out;
    PutU32(out, senderId);
    PutU32(out, groupId);
    PutText(out, text);
    return out;
}

bool ReadText(Span payload, TextPayload& message)
{
    Reader reader(payload);
    TextPayload read;
    if (!reader.U32(read.senderId) || !reader.U32(read.groupId) || !reader.Text(read.text))
        return false;
    message = std::move(read);
    return true;
}

Bytes BuildData(std::uint32_t senderId, std::uint32_t groupId, std::int32_t dataType, Span data)
{
    Bytes out;
    PutU32(out, senderId);
    PutU32(out, groupId);
    PutU32(out, static_cast<std::uint32_t>(dataType));
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The message is four bytes longer than its fields (L + 20); they travel as zeros.
    PutU32(out, 0);
    return out;
}

bool ReadData(Span payload, DataPayload& message)
{
    Reader reader(payload);
    DataPayload read;
    std::uint32_t type = 0;
    // The four trailing zero bytes need not be present; only the four fields and the data are
    // required.
    if (!reader.U32(read.senderId) || !reader.U32(read.groupId) || !reader.U32(type) || !reader.U32(read.length))
        return false;
    // Compared against what is left, so a huge length cannot wrap.
    if (read.length > reader.Rest().size())
        return false;
    read.dataType = static_cast<std::int32_t>(type);
    // The data pointer aims into the payload itself, so it is valid only while the received bytes
    // are. A length of 3 with 3 bytes left is accepted; with 2 bytes left it is refused.
    read.data = read.length == 0 ? nullptr : reader.Rest().data();
    message = read;
    return true;
}

Bytes BuildLevelName(const Core::String& name)
{
    Bytes out;
    PutText(out, name);
    return out;
}

// A name without its zero byte is refused, and any bytes after the zero are ignored.
bool ReadLevelName(Span payload, Core::String& name)
{
    Reader reader(payload);
    return reader.Text(name);
}

Bytes BuildKeyboardState(std::uint32_t playerId, Span records)
{
    Bytes out;
    PutU32(out, playerId);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

bool ReadKeyboardState(Span payload, std::uint32_t& playerId, Span& records)
{
    Reader reader(payload);
    std::uint32_t id = 0;
    // The rest must be whole 12-byte records, and none is allowed. For example, 4 + 24 bytes give
    // two records, while 4 + 13 bytes are refused. records is a view into the payload.
    if (!reader.U32(id) || reader.Rest().size() % kKeyRecordSize != 0)
        return false;
    playerId = id;
    records = reader.Rest();
    return true;
}

Bytes BuildMouseState(std::uint32_t playerId, Span record)
{
    Bytes out;
    PutU32(out, playerId);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

bool ReadMouseState(Span payload, std::uint32_t& playerId, Span& record)
{
    Reader reader(payload);
    std::uint32_t id = 0;
    // Exactly one 28-byte record must follow the id, so a valid payload is 32 bytes in all.
    if (!reader.U32(id) || reader.Rest().size() != kMouseRecordSize)
        return false;
    playerId = id;
    record = reader.Rest();
    return true;
}

} // namespace Marrowbeck::NetProtocol
