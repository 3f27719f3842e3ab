// Arbitrary bytes through the synchronous receive's checks: the stream cut (the first bytes as
// one read, the rest handed out later in pieces the input chooses) and the datagram check. Every
// block must be the next whole message of the stream within the cap; nothing is read past the
// bytes given; a bad length or an early end stops the cut.

#include "network/Network_MessageHeader.h"
#include "network/Network_StreamCut.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t piece = data[0] % 64 + 1;
    const std::size_t body = size - 3;
    const std::size_t split = body == 0 ? 0 : (static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8) % (body + 1);
    const std::uint8_t* stream = data + 3;
    // The first read in a block of its own, so reading past it is caught.
    std::vector<std::uint8_t> received(stream, stream + split);

    std::size_t handedOut = split;
    const Network::ReadMoreFunction readMore = [&](std::uint8_t* buffer, int count) {
        Check(count > 0);
        if (handedOut >= body)
            return 0;
        std::size_t n = piece < static_cast<std::size_t>(count) ? piece : static_cast<std::size_t>(count);
        n = n < body - handedOut ? n : body - handedOut;
        std::memcpy(buffer, stream + handedOut, n);
        handedOut += n;
        return static_cast<int>(n);
    };
    Network::MessageBlocks blocks;
    std::uint32_t badLength = 0;
    const Network::CutResult result = Network::CutStreamMessages(received.data(), received.size(), readMore, blocks, &badLength);

    // The blocks are the stream's messages from its start, in order.
    std::size_t position = 0;
    for (std::uint8_t* block : blocks)
    {
        const std::uint32_t length = Network::MessageHeader::Read(block).length;
        Check(Network::MessageHeader::IsValidLength(length));
        Check(position + length <= body);
        Check(std::memcmp(block, stream + position, length) == 0);
        position += length;
    }
    Check(position <= handedOut || (split == 0 && position == 0));
    if (result == Network::CutResult::BadLength)
        Check(!Network::MessageHeader::IsValidLength(badLength));
    if (result == Network::CutResult::Done)
        Check(position >= split);
    Network::FreeMessageBlocks(blocks);

    // The same bytes as one datagram.
    std::uint32_t length = 0;
    if (Network::CheckDatagram(stream, body, length) == Network::DatagramCheck::Valid)
        Check(length >= Network::MessageHeader::kSize && length <= body && length <= Network::kMaximumMessageLength);
    return 0;
}
