#pragma once
// Cuts the byte stream of one stream socket into whole messages. The message being collected
// always starts at the block's beginning; the block only grows, to at most twice the cap.

#include "network/Network_MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Network
{

class NetSocket;

class ReceiveBuffer
{
public:
    explicit ReceiveBuffer(int socketHandle) : socket(socketHandle) {}
    ~ReceiveBuffer();
    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

    // Reads what the socket has now and appends every message that became complete. True when
    // the stream ended: peer closed or reset, or a header announced a length outside 8..cap
    // (then the buffered bytes are dropped and EndedOnBadLength answers true). Nothing is
    // appended when the result is true. A failed read answers false and keeps the bytes held.
    bool ReadMessages(MessageBlocks& messages);

    int GetSocket() const { return socket; }
    bool EndedOnBadLength() const { return badLengthSeen; }
    std::uint32_t GetBadLength() const { return badLength; }
    std::size_t GetCapacity() const { return static_cast<std::size_t>(end - base); }
    std::size_t GetHeldBytes() const { return static_cast<std::size_t>(writePosition - base); }
    bool IsHeaderRead() const { return headerRead; }
    std::uint32_t GetMessageLength() const { return messageLength; }

private:
    bool MakeRoom(std::size_t count);
    void DropBytes();

    int socket;
    std::uint8_t* base = nullptr;
    std::uint8_t* writePosition = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t* readPosition = nullptr;
    std::uint32_t messageLength = 0;
    bool headerRead = false;
    bool badLengthSeen = false;
    std::uint32_t badLength = 0;
};

// Reads a stream socket's record into the receive buffer it owns (made at the first read);
// the result is ReceiveBuffer::ReadMessages's.
bool ReadStreamMessages(NetSocket& socket, MessageBlocks& messages);
// Frees the receive buffers of a session's records.
void FreeReceiveBuffers(std::span<NetSocket> sockets);

} // namespace Network
