#pragma once
// The events a session hands to its owner, and the entries of its three request queues.

#include "network/Network_NetAddress.h"

#include <cstdint>

namespace Network
{

class Beck_Session;
class NetSocket;
struct NetworkEvent;

enum EventKind : std::int32_t
{
    kEventNone = -1,
    kSessionStarted = 0,
    kConnectionAccepted = 1,
    kConnectResult = 2,
    kMessageReceived = 3,
    kSendResult = 4,
    kSocketOpened = 5,
    kSocketClosed = 6,
    kConnectionClosed = 7,
    kSessionEnded = 8,
    kConnectRequest = 9,
    kSendRequest = 10,
    kCloseRequest = 11
};

// Answers whether the session may free a received message block (MessageReceived only): false
// keeps it, and the handler frees it later with Core::HeapFreeArray.
using EventHandler = bool (*)(NetworkEvent* event);

struct NetworkEvent
{
    NetworkEvent() = default;
    // Message length, type, payload and payload length come from the block's header.
    NetworkEvent(EventKind eventKind, Beck_Session* eventSession, EventHandler eventHandler, std::int32_t id,
                 NetSocket* record, const NetAddress& endpoint, std::uint8_t* block, bool eventFailed);

    EventHandler handler = nullptr;
    std::uint8_t* message = nullptr;
    std::uint32_t messageLength = 0;
    EventKind kind = kEventNone;
    Beck_Session* session = nullptr;
    std::int32_t socketId = -1;
    NetSocket* socketRecord = nullptr;
    NetAddress address;
    std::uint32_t messageType = 0xFFFFFFFFu;
    std::uint8_t* payload = nullptr;
    std::uint32_t payloadLength = 0;
    bool failed = false;

    // Clears the four message fields (the block is someone else's business).
    void ForgetMessage();
};

} // namespace Network
