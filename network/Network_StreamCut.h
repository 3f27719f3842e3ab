#pragma once
// The checks a synchronous receive applies to bytes from a peer: cutting what one stream read
// gave into whole messages, and checking one datagram's header against what arrived.

#include "network/Network_MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Network
{

enum class CutResult
{
    Done,       // every byte ended up in a whole message
    Incomplete, // the last message could not be completed (end of stream, time-out, no memory)
    BadLength   // a header announced a total length outside 8..cap
};

// Reads up to `count` more bytes of the same stream into `buffer`: the count read, or 0 / -1
// when no more can come.
using ReadMoreFunction = std::function<int(std::uint8_t* buffer, int count)>;

// Appends a block (Core::HeapAllocateArrayTracked) per whole message of `received`; a message
// (or header) running past the bytes is completed through `readMore`, and the cut ends after it.
// Never reads past `received`, never loops on a length. `badLength` gets the refused length.
CutResult CutStreamMessages(const std::uint8_t* received, std::size_t count, const ReadMoreFunction& readMore,
                            MessageBlocks& messages, std::uint32_t* badLength = nullptr);

enum class DatagramCheck
{
    Valid,
    Empty,
    ShortHeader,       // fewer than 8 bytes
    LengthBelowHeader, // total length below 8
    LengthPastReceived,
    LengthAboveCap
};

// Valid: `length` is the message's total length (bytes after it are ignored).
DatagramCheck CheckDatagram(const std::uint8_t* data, std::size_t received, std::uint32_t& length);
const char* DescribeDatagramCheck(DatagramCheck check);

} // namespace Network
