#pragma once
// The 8-byte header in front of every network message: message type, then the total length
// (header included), both 32-bit little-endian whatever the host's byte order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Network
{

// Longest message a peer may announce, header included; a longer or shorter (below 8) length
// ends the stream that carries it.
inline constexpr std::uint32_t kMaximumMessageLength = 1024u * 1024u;

// Blocks of header and payload, each from Core::HeapAllocateArrayTracked; the holder frees them
// with Core::HeapFreeArray.
using MessageBlocks = std::vector<std::uint8_t*>;

struct MessageHeader
{
    static constexpr std::size_t kSize = 8;

    std::uint32_t type = 0xFFFFFFFFu;
    std::uint32_t length = 0;

    MessageHeader() = default;
    MessageHeader(std::uint32_t messageType, std::uint32_t totalLength) : type(messageType), length(totalLength) {}

    void Write(std::uint8_t* out) const
    {
        WriteLittleEndian(out, type);
        WriteLittleEndian(out + 4, length);
    }
    static MessageHeader Read(const std::uint8_t* in)
    {
        return MessageHeader(ReadLittleEndian(in), ReadLittleEndian(in + 4));
    }
    static bool IsValidLength(std::uint32_t totalLength)
    {
        return totalLength >= kSize && totalLength <= kMaximumMessageLength;
    }

    static void WriteLittleEndian(std::uint8_t* out, std::uint32_t value)
    {
        out[0] = static_cast<std::uint8_t>(value);
        out[1] = static_cast<std::uint8_t>(value >> 8);
        out[2] = static_cast<std::uint8_t>(value >> 16);
        out[3] = static_cast<std::uint8_t>(value >> 24);
    }
    static std::uint32_t ReadLittleEndian(const std::uint8_t* in)
    {
        return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
               static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
    }

    bool operator==(const MessageHeader&) const = default;
};

// Frees every block of the list and empties it.
void FreeMessageBlocks(MessageBlocks& blocks);

} // namespace Network
