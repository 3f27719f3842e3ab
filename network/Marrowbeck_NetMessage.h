/*
 * Session events as a small hierarchy: NetMessage holds only the kind, and each subclass adds a
 * session address, a player, text with its sender, or a typed byte block with its size and sender.
 * A callback reads GetType to choose the subclass to cast to, using the kinds listed above each
 * subclass. Players and bytes are held as plain pointers that the message never frees.
 */
#pragma once
// The session events the multiplayer layer hands to the game's network callback. Pointers inside
// a message are valid only while the callback runs.

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "network/Network_NetAddress.h"

#include <cstdint>

namespace Marrowbeck
{

// Only pointers to players appear here, so a declaration is enough.
class BeckPlayer;

// Each value is fixed explicitly, since messages carry the kind as a plain 32-bit integer and
// callbacks compare GetType against these constants.
enum NetMessageKind : std::int32_t
{
    kSessionHosted = 0,
    kSessionJoined = 1,
    kJoinRequest = 2,
    kJoinAnswer = 3,
    kPlayerJoined = 4,
    kPlayerLeft = 5,
    kTextMessage = 6,
    kDataMessage = 7,
    kSessionClosed = 8
};

class NetMessage : public Core::Object
{
public:
    explicit NetMessage(std::int32_t messageKind) : kind(messageKind) {}
    std::int32_t GetType() const { return kind; }

private:
    std::int32_t kind;
};

// Kinds 0, 1 and 8.
class NetSessionMessage : public NetMessage
{
public:
    NetSessionMessage(std::int32_t kind, const Network::NetAddress& sessionAddress)
        : NetMessage(kind), address(sessionAddress)
    {
    }
    const Network::NetAddress& GetAddress() const { return address; }

private:
    Network::NetAddress address;
};

// Kinds 2, 4 and 5.
class NetPlayerMessage : public NetMessage
{
public:
    // The player is not owned and may be null for the message.
    NetPlayerMessage(std::int32_t kind, BeckPlayer* messagePlayer) : NetMessage(kind), player(messagePlayer) {}
    BeckPlayer* GetPlayer() const { return player; }

private:
    BeckPlayer* player;
};

// Kind 6.
class NetTextMessage : public NetMessage
{
public:
    NetTextMessage(std::int32_t kind, const Core::String& messageText, BeckPlayer* messageSender)
        : NetMessage(kind), text(messageText), sender(messageSender)
    {
    }
    const Core::String& GetText() const { return text; }
    BeckPlayer* GetSender() const { return sender; }

private:
    Core::String text;
    BeckPlayer* sender;
};

// Kind 7, and kind 3 (the join answer's bytes, no sender).
class NetDataMessage : public NetMessage
{
public:
    NetDataMessage(std::int32_t kind, std::int32_t type, std::uint32_t size, const std::uint8_t* bytes,
                   BeckPlayer* messageSender)
        : NetMessage(kind), dataType(type), dataSize(size), data(bytes), sender(messageSender)
    {
    }
    // The data type is a separate number from the message kind and is passed through unchanged.
    std::int32_t GetDataType() const { return dataType; }
    std::uint32_t GetDataSize() const { return dataSize; }
    const std::uint8_t* GetData() const { return data; }
    BeckPlayer* GetSender() const { return sender; }

private:
    std::int32_t dataType;
    std::uint32_t dataSize;
    // Only the pointer is stored; the bytes stay where the sender put them.
    const std::uint8_t* data;
    BeckPlayer* sender;
};

} // namespace Marrowbeck
