/*
 * Cuts the bytes of one stream read into heap blocks, one per message, finishing a header or
 * message that runs past those bytes through the caller's readMore and then stopping. Also checks
 * a single datagram's header against the bytes that arrived. Blocks already appended stay in the
 * caller's vector on every result, so the caller frees them.
 */
#include "network/Network_StreamCut.h"

#include "core/Core_PoolAllocator.h"

#include <cstring>
#include <new>

namespace Network
{

namespace
{
// Fills `buffer` completely through readMore; false when the stream gives out first.
bool ReadExactly(const ReadMoreFunction& readMore, std::uint8_t* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count)
    {
        const std::size_t missing = count - filled;
        const int result = readMore(buffer + filled, static_cast<int>(missing));
        // A result larger than the bytes still missing would overrun the buffer, so it fails like
        // 0 or a negative result.
        if (result <= 0 || static_cast<std::size_t>(result) > missing)
            return false;
        filled += static_cast<std::size_t>(result);
    }
    return true;
}

std::uint8_t* AllocateBlock(std::uint32_t length)
{
    // Allocation failure becomes null, which the cut reports as Incomplete instead of throwing out
    // of the receive.
    try
    {
        return static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(length, __FILE__, __LINE__));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

CutResult CutStreamMessages(const std::uint8_t* received, std::size_t count, const ReadMoreFunction& readMore,
                            MessageBlocks& messages, std::uint32_t* badLength)
{
    std::size_t position = 0;
    while (position < count)
    {
        const std::size_t left = count - position;
        std::uint8_t header[MessageHeader::kSize];
        // With fewer header bytes left than a header, the rest come from the stream: with 3 left
        // and an 8-byte header, 3 are copied and 5 read.
        const std::size_t headerHere = left < MessageHeader::kSize ? left : MessageHeader::kSize;
        std::memcpy(header, received + position, headerHere);
        if (headerHere < MessageHeader::kSize &&
            !ReadExactly(readMore, header + headerHere, MessageHeader::kSize - headerHere))
            return CutResult::Incomplete;
        const std::uint32_t length = MessageHeader::Read(header).length;
        if (!MessageHeader::IsValidLength(length))
        {
            if (badLength)
                *badLength = length;
            return CutResult::BadLength;
        }
        std::uint8_t* block = AllocateBlock(length);
        // Messages cut before this one stay in `messages`.
        if (!block)
            return CutResult::Incomplete;
        if (length <= left)
        {
            std::memcpy(block, received + position, length);
            messages.push_back(block);
            position += length;
            continue;
        }
        // The message runs past the bytes read: the rest comes from the stream, and the cut ends.
        const std::size_t here = left < MessageHeader::kSize ? MessageHeader::kSize : left;
        std::memcpy(block, header, MessageHeader::kSize);
        if (left > MessageHeader::kSize)
            std::memcpy(block + MessageHeader::kSize, received + position + MessageHeader::kSize, left - MessageHeader::kSize);
        if (!ReadExactly(readMore, block + here, length - here))
        {
            // Freed here because it was never appended to `messages`.
            Core::HeapFreeArray(block);
            return CutResult::Incomplete;
        }
        messages.push_back(block);
        // Every byte of `received` is used by now, and later stream bytes are left for the next
        // receive.
        return CutResult::Done;
    }
    return CutResult::Done;
}

DatagramCheck CheckDatagram(const std::uint8_t* data, std::size_t received, std::uint32_t& length)
{
    if (received == 0)
        return DatagramCheck::Empty;
    // Checked before the header is read, so the read never goes past the datagram.
    if (received < MessageHeader::kSize)
        return DatagramCheck::ShortHeader;
    const std::uint32_t total = MessageHeader::Read(data).length;
    if (total < MessageHeader::kSize)
        return DatagramCheck::LengthBelowHeader;
    if (total > kMaximumMessageLength)
        return DatagramCheck::LengthAboveCap;
    if (total > received)
        return DatagramCheck::LengthPastReceived;
    length = total;
    return DatagramCheck::Valid;
}

const char* DescribeDatagramCheck(DatagramCheck check)
{
    switch (check)
    {
    case DatagramCheck::Valid:
        return "valid";
    case DatagramCheck::Empty:
        return "empty datagram";
    case DatagramCheck::ShortHeader:
        return "shorter than its header";
    case DatagramCheck::LengthBelowHeader:
        return "total length below 8";
    case DatagramCheck::LengthPastReceived:
        return "total length beyond the bytes received";
    case DatagramCheck::LengthAboveCap:
        return "total length above the cap";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

} // namespace Network
