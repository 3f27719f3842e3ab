/*
 * Reads a stream socket's pending bytes into one heap block and cuts them into length-prefixed
 * messages, each copied with its header into a heap block of its own for the caller to free.
 * ReadMessages grows the block through MakeRoom, receives, walks headers and payloads, then moves
 * an incomplete tail back to the front for the next call. A bad length discards all held bytes
 * through DropBytes.
 */
#include "network/Network_ReceiveBuffer.h"
#include "network/Network_NetSocket.h"
#include "network/Network_SocketErrors.h"

#include "core/Core_PoolAllocator.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace Network
{

ReceiveBuffer::~ReceiveBuffer()
{
    Core::HeapFreeArray(base);
}

// Keeps the held bytes and the read offset across a reallocation, so a half-read header state
// stays valid.
bool ReceiveBuffer::MakeRoom(std::size_t count)
{
    const std::size_t held = static_cast<std::size_t>(writePosition - base);
    const std::size_t readOffset = static_cast<std::size_t>(readPosition - base);
    if (base && static_cast<std::size_t>(end - writePosition) >= count)
        return true;
    // The new block is exactly what is held plus the request: 10 held and 100 asked gives 110
    // bytes.
    const std::size_t size = held + count;
    auto* block = static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(size, __FILE__, __LINE__));
    if (held > 0)
        std::memcpy(block, base, held);
    Core::HeapFreeArray(base);
    base = block;
    writePosition = base + held;
    readPosition = base + readOffset;
    end = base + size;
    return true;
}

void ReceiveBuffer::DropBytes()
{
    writePosition = base;
    readPosition = base;
    headerRead = false;
    messageLength = 0;
}

// Answers true, as an ended stream, when no bytes are waiting.
bool ReceiveBuffer::ReadMessages(MessageBlocks& messages)
{
    int available = 0;
    if (ioctl(socket, FIONREAD, &available) != 0)
    {
        RecordSocketError();
        return false;
    }
    if (available <= 0)
        return true;
    // One read never asks for more than the cap, so the block stays below twice the cap.
    MakeRoom(std::min<std::size_t>(static_cast<std::size_t>(available), kMaximumMessageLength));

    const ssize_t received = recv(socket, writePosition, static_cast<std::size_t>(end - writePosition), 0);
    // Zero bytes from recv means the peer closed the stream.
    if (received == 0)
        return true;
    if (received < 0)
    {
        const int error = RecordSocketError();
        // Only an abort or reset ends the stream; any other failure keeps the bytes for a later
        // call.
        return error == kErrorConnectionAborted || error == kErrorConnectionReset;
    }
    writePosition += received;

    // Cut every complete message, then move what is left to the front once.
    std::uint8_t* messageStart = base;
    // Messages from earlier calls stay in the list; only this call's are undone on a bad length.
    const std::size_t firstNew = messages.size();
    for (;;)
    {
        if (!headerRead)
        {
            if (writePosition - readPosition < static_cast<std::ptrdiff_t>(MessageHeader::kSize))
                break;
            // The length sits at offset 4 of the header and counts the header itself.
            messageLength = MessageHeader::ReadLittleEndian(readPosition + 4);
            if (!MessageHeader::IsValidLength(messageLength))
            {
                badLengthSeen = true;
                badLength = messageLength;
                for (std::size_t i = firstNew; i < messages.size(); ++i)
                    Core::HeapFreeArray(messages[i]);
                messages.resize(firstNew);
                DropBytes();
                return true;
            }
            headerRead = true;
            readPosition += MessageHeader::kSize;
        }
        const std::size_t payloadLength = messageLength - MessageHeader::kSize;
        if (static_cast<std::size_t>(writePosition - readPosition) < payloadLength)
            break;
        auto* block = static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(messageLength, __FILE__, __LINE__));
        // The copy starts at the header, so each message block begins with its header.
        std::memcpy(block, messageStart, messageLength);
        messages.push_back(block);
        messageStart += messageLength;
        readPosition = messageStart;
        headerRead = false;
    }
    // With two 20-byte messages and 5 bytes more held, messageStart is base+40 and those 5 bytes
    // move to base, keeping the read offset past a header already read.
    if (messageStart != base)
    {
        const std::size_t left = static_cast<std::size_t>(writePosition - messageStart);
        const std::size_t readOffset = static_cast<std::size_t>(readPosition - messageStart);
        std::memmove(base, messageStart, left);
        writePosition = base + left;
        readPosition = base + readOffset;
    }
    return false;
}

bool ReadStreamMessages(NetSocket& socket, MessageBlocks& messages)
{
    return socket.GetStreamBuffer().ReadMessages(messages);
}

void FreeReceiveBuffers(std::span<NetSocket> sockets)
{
    for (NetSocket& socket : sockets)
        socket.FreeStreamBuffer();
}

} // namespace Network
