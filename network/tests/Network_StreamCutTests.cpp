// The synchronous receive's cut of stream bytes and its datagram check, on bytes in memory.

#include "network/Network_StreamCut.h"

#include "core/Core_PoolAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Network;
using Bytes = std::vector<std::uint8_t>;

// A header stating `totalLength`, followed by that many bytes at most (64 for the huge ones).
Bytes Message(std::uint32_t type, std::uint32_t totalLength)
{
    // The buffer is at least a header's 8 bytes and is cut to 64 bytes past 4096, so lengths such
    // as 0, 7 or 0xFFFFFFFF still get a whole header.
    const std::uint32_t size = totalLength < 8 ? 8 : (totalLength > 4096 ? 64 : totalLength);
    Bytes bytes(size, 0xAB);
    MessageHeader(type, totalLength).Write(bytes.data());
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct CutCase
{
    const char* name;
    Bytes received;
    Bytes later;      // what readMore hands out, in pieces of at most 3 bytes
    CutResult result;
    std::vector<std::uint32_t> types;
};

TEST(StreamCut, CutsWholeMessagesCompletesTheLastAndRefusesBadLengths)
{
    const Bytes third = Message(3, 30);
    // third is split after 20 bytes, inside its payload, and after 5 bytes, inside its 8-byte
    // header.
    const Bytes first20(third.begin(), third.begin() + 20);
    const Bytes rest20(third.begin() + 20, third.end());
    const Bytes first5(third.begin(), third.begin() + 5);
    const Bytes rest5(third.begin() + 5, third.end());
    const CutCase cases[] = {
        {"two whole", Join({Message(1, 8), Message(2, 12)}), {}, CutResult::Done, {1, 2}},
        {"two and half of a third", Join({Message(1, 9), Message(2, 8), first20}), rest20, CutResult::Done, {1, 2, 3}},
        {"header split", Join({Message(1, 8), first5}), rest5, CutResult::Done, {1, 3}},
        {"stream ends inside the message", Join({Message(1, 8), first20}), {}, CutResult::Incomplete, {1}},
        {"stream ends inside the header", first5, Bytes(2, 0), CutResult::Incomplete, {}},
        {"length zero", Join({Message(1, 8), Message(9, 0)}), {}, CutResult::BadLength, {1}},
        {"length seven", Message(9, 7), {}, CutResult::BadLength, {}},
        {"length above the cap", Message(9, kMaximumMessageLength + 1), {}, CutResult::BadLength, {}},
        {"length of all ones", Message(9, 0xFFFFFFFFu), {}, CutResult::BadLength, {}},
        {"bad length in a completed header", Bytes(first5.begin(), first5.begin() + 3), Bytes{0, 0, 0, 0, 0}, CutResult::BadLength, {}},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::size_t handedOut = 0;
        // Hands out c.later in pieces of at most 3 bytes, then 0, so completing a message takes
        // several calls and the end of the stream shows up as 0.
        const ReadMoreFunction readMore = [&](std::uint8_t* buffer, int count) {
            if (handedOut >= c.later.size())
                return 0;
            const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(count), 3, c.later.size() - handedOut});
            std::memcpy(buffer, c.later.data() + handedOut, n);
            handedOut += n;
            return static_cast<int>(n);
        };
        MessageBlocks blocks;
        // badLength starts at 1, so the check below shows whether CutStreamMessages wrote a length
        // into it.
        std::uint32_t badLength = 1;
        EXPECT_EQ(CutStreamMessages(c.received.data(), c.received.size(), readMore, blocks, &badLength), c.result);
        std::vector<std::uint32_t> types;
        for (std::uint8_t* block : blocks)
            types.push_back(MessageHeader::Read(block).type);
        EXPECT_EQ(types, c.types);
        // Only the cases that end in type 3 rebuilt third from pieces, and its block must match
        // all 30 bytes.
        if (c.result == CutResult::Done && !c.types.empty() && c.types.back() == 3)
        {
            EXPECT_EQ(Bytes(blocks.back(), blocks.back() + 30), third);
        }
        if (c.result == CutResult::BadLength)
        {
            EXPECT_NE(badLength, 1u);
        }
        // Blocks cut before a failure are freed as well.
        FreeMessageBlocks(blocks);
    }
}

TEST(StreamCut, DatagramCheckTable)
{
    struct Case
    {
        Bytes datagram;
        DatagramCheck check;
        std::uint32_t length;
    };
    // longer states 10 bytes but holds 16, while cut states 9 bytes but holds only 8.
    Bytes longer = Message(1, 10);
    longer.resize(16, 0); // trailing bytes beyond the stated length are ignored
    Bytes cut = Message(1, 9);
    cut.resize(8);
    const Case cases[] = {
        {{}, DatagramCheck::Empty, 0},
        {{1, 2, 3, 4, 5, 6, 7}, DatagramCheck::ShortHeader, 0},
        {Message(1, 4), DatagramCheck::LengthBelowHeader, 0},
        {cut, DatagramCheck::LengthPastReceived, 0},
        {Message(1, kMaximumMessageLength + 1), DatagramCheck::LengthAboveCap, 0},
        {Message(1, 8), DatagramCheck::Valid, 8},
        {longer, DatagramCheck::Valid, 10},
    };
    for (const Case& c : cases)
    {
        std::uint32_t length = 0;
        EXPECT_EQ(CheckDatagram(c.datagram.data(), c.datagram.size(), length), c.check) << DescribeDatagramCheck(c.check);
        // Only Valid datagrams set length, and it is the stated length rather than the received
        // size; every other case leaves it at 0.
        EXPECT_EQ(length, c.length);
    }
}

} // namespace
