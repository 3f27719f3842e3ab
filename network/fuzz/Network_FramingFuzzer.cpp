// Arbitrary bytes, cut into chunks the input chooses, go through a Unix-domain stream socket
// pair into a receive buffer. Every block handed out must be the next whole message of the
// stream within the cap, the block must stay below twice the cap, and a bad length must end it.

#include "network/Network_MessageHeader.h"
#include "network/Network_ReceiveBuffer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The reference cut: from `position`, the whole messages in `stream`, or the end on a bad length.
struct ReferenceCut
{
    std::size_t position = 0;
    bool ended = false;

    std::vector<std::vector<std::uint8_t>> Advance(const std::vector<std::uint8_t>& stream)
    {
        std::vector<std::vector<std::uint8_t>> messages;
        while (stream.size() - position >= Network::MessageHeader::kSize)
        {
            const std::uint32_t length = Network::MessageHeader::Read(stream.data() + position).length;
            if (!Network::MessageHeader::IsValidLength(length))
            {
                ended = true;
                messages.clear();
                break;
            }
            if (stream.size() - position < length)
                break;
            messages.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(position),
                                  stream.begin() + static_cast<std::ptrdiff_t>(position + length));
            position += length;
        }
        return messages;
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    {
        Network::ReceiveBuffer buffer(ends[0]);
        ReferenceCut reference;
        std::vector<std::uint8_t> stream;
        std::size_t offset = 0;
        bool ended = false;
        while (offset < size && !ended)
        {
            const std::size_t wanted = data[offset++] % 97 + 1;
            const std::size_t length = wanted < size - offset ? wanted : size - offset;
            if (length == 0)
                break;
            Check(write(ends[1], data + offset, length) == static_cast<ssize_t>(length));
            stream.insert(stream.end(), data + offset, data + offset + length);
            offset += length;

            Network::MessageBlocks blocks;
            ended = buffer.ReadMessages(blocks);
            const auto expected = reference.Advance(stream);
            Check(ended == reference.ended);
            Check(blocks.size() == expected.size());
            for (std::size_t i = 0; i < blocks.size(); ++i)
            {
                const std::uint32_t blockLength = Network::MessageHeader::Read(blocks[i]).length;
                Check(blockLength == expected[i].size());
                Check(std::memcmp(blocks[i], expected[i].data(), blockLength) == 0);
            }
            Network::FreeMessageBlocks(blocks);
            Check(buffer.GetCapacity() <= 2 * static_cast<std::size_t>(Network::kMaximumMessageLength));
            Check(buffer.EndedOnBadLength() == ended);
        }
        if (!ended)
        {
            close(ends[1]);
            ends[1] = -1;
            Network::MessageBlocks blocks;
            Check(buffer.ReadMessages(blocks));
            Check(blocks.empty());
        }
    }
    close(ends[0]);
    if (ends[1] >= 0)
        close(ends[1]);
    return 0;
}
