#pragma once
// The application messages of a multiplayer session: their codes, and the payloads of the
// session messages built into byte vectors and read back from received bytes. Integers are
// 32-bit little-endian, texts end in one zero byte. Every reader checks each field against the
// bytes it was given and refuses (false, outputs untouched) what does not fit; pointers it
// answers point into those bytes.

#include "core/Core_String.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Marrowbeck
{

class BeckPlayer;

enum NetMessageCode : std::uint32_t
{
    SessionAnnouncement = 0,
    JoinRequest = 1,
    JoinAnswer = 2,
    PlayerJoined = 3,
    PlayerLeft = 4,
    GroupCreate = 5,
    GroupDestroy = 6,
    ObjectCreate = 7,
    ObjectRemove = 8,
    ObjectState = 9,
    TextMessage = 10,
    DataMessage = 11,
    LevelName = 12,
    ObjectList = 13,
    KeyboardState = 14,
    MouseState = 15,
    ObjectListRequest = 16,
    Ping = 17,
    PingAnswer = 18
};

// Refusals of a join request (positive answers are the new player's id).
enum JoinRefusal : std::int32_t
{
    kJoinSessionFull = -1,
    kJoinWrongPassword = -2,
    kJoinIdTaken = -3,
    kJoinRefusedByGame = -4
};

namespace NetProtocol
{

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

constexpr std::uint32_t kMouseRecordSize = 28;
constexpr std::uint32_t kKeyRecordSize = 12;

// A name that came from a peer, as this side keeps it: its last path component. False for "."
// and "..", which are refused.
bool CutPeerName(const Core::String& name, Core::String& kept);

// Codes 16, 17 and 18 (one player id), and code 2 (the signed answer).
Bytes BuildPlayerId(std::uint32_t id);
bool ReadPlayerId(Span payload, std::uint32_t& id);
Bytes BuildJoinAnswer(std::int32_t answer);
bool ReadJoinAnswer(Span payload, std::int32_t& answer);

// Codes 3 and 4: one player record. The reader fills `player` (its local flag untouched); the
// name is cut as CutPeerName does.
Bytes BuildPlayerRecord(const BeckPlayer& player);
bool ReadPlayerRecord(Span payload, BeckPlayer& player);

// Code 1: the password text, then the joining player's record.
Bytes BuildJoinRequest(const Core::String& password, const BeckPlayer& player);
bool ReadJoinRequest(Span payload, Core::String& password, BeckPlayer& player);

// Code 5: owner id, group id, name text, member ids to the end (a partial id at the end is
// not read).
struct GroupCreatePayload
{
    std::uint32_t ownerId = 0;
    std::uint32_t groupId = 0;
    Core::String name;
    std::vector<std::uint32_t> memberIds;
};
Bytes BuildGroupCreate(const GroupCreatePayload& group);
bool ReadGroupCreate(Span payload, GroupCreatePayload& group);

// Code 6: sender id, group id.
Bytes BuildGroupDestroy(std::uint32_t senderId, std::uint32_t groupId);
bool ReadGroupDestroy(Span payload, std::uint32_t& senderId, std::uint32_t& groupId);

// Code 8: owner id, object id (the same two numbers as code 6 carries).
inline Bytes BuildObjectRemove(std::uint32_t ownerId, std::uint32_t objectId)
{
    return BuildGroupDestroy(ownerId, objectId);
}
inline bool ReadObjectRemove(Span payload, std::uint32_t& ownerId, std::uint32_t& objectId)
{
    return ReadGroupDestroy(payload, ownerId, objectId);
}

// Code 10: sender id, group (or target player) id, text.
struct TextPayload
{
    std::uint32_t senderId = 0;
    std::uint32_t groupId = 0;
    Core::String text;
};
Bytes BuildText(std::uint32_t senderId, std::uint32_t groupId, const Core::String& text);
bool ReadText(Span payload, TextPayload& message);

// Code 11: sender id, group id, data type, length L, L data bytes and four zero bytes (L + 20 in
// all; the reader needs only the fields and the data).
struct DataPayload
{
    std::uint32_t senderId = 0;
    std::uint32_t groupId = 0;
    std::int32_t dataType = 0;
    std::uint32_t length = 0;
    const std::uint8_t* data = nullptr; // null when the length is 0
};
Bytes BuildData(std::uint32_t senderId, std::uint32_t groupId, std::int32_t dataType, Span data);
bool ReadData(Span payload, DataPayload& message);

// Code 12: the level name text.
Bytes BuildLevelName(const Core::String& name);
bool ReadLevelName(Span payload, Core::String& name);

// Code 14: player id, then whole 12-byte key records (a payload whose rest is not whole records
// is refused). Code 15: player id, then exactly the 28-byte mouse record.
Bytes BuildKeyboardState(std::uint32_t playerId, Span records);
bool ReadKeyboardState(Span payload, std::uint32_t& playerId, Span& records);
Bytes BuildMouseState(std::uint32_t playerId, Span record);
bool ReadMouseState(Span payload, std::uint32_t& playerId, Span& record);

} // namespace NetProtocol
} // namespace Marrowbeck
