/*
 * Tests how a stream socket's receive buffer cuts incoming bytes into length-prefixed messages.
 * Each message starts with an 8-byte header of two little-endian 32-bit fields, and the second
 * field is the whole message's length, header included. Network::ReadStreamMessages appends each
 * finished message as a block and keeps a partial one in the record's ReceiveBuffer. It returns
 * true once the stream has ended, whether by peer close, reset or a bad length. The tests also
 * cover buffer growth, failed receives, and a socket number reused after a close.
 */
#include "network/Network_MessageHeader.h"
#include "network/Network_NetSocket.h"
#include "network/Network_ReceiveBuffer.h"
#include "network/Network_SocketErrors.h"
#include "network/tests/Network_TestSockets.h"

#include "core/Core_PoolAllocator.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{

using namespace NetworkTest;
using Network::MessageBlocks;

// Takes the blocks over as byte vectors (length from each block's header) and frees them.
std::vector<Bytes> TakeMessages(MessageBlocks& blocks)
{
    // The header's length counts its own 8 bytes, so the span copied is the whole message as it
    // was sent.
    std::vector<Bytes> messages;
    for (std::uint8_t* block : blocks)
    {
        const std::uint32_t length = Network::MessageHeader::Read(block).length;
        messages.emplace_back(block, block + length);
    }
    Network::FreeMessageBlocks(blocks);
    return messages;
}

// Sends one chunk from the client and reads it on the server's record in one call.
bool DeliverChunk(StreamPair& pair, const Bytes& chunk, MessageBlocks& blocks)
{
    SendAll(pair.client, chunk);
    // Waiting until every byte of the chunk is queued lets the single read below see all of it, so
    // each chunk matches exactly one read in the cases.
    EXPECT_TRUE(WaitForBytes(pair.server.GetHandle(), static_cast<int>(chunk.size())));
    return Network::ReadStreamMessages(pair.server, blocks);
}

TEST(MessageHeaderTest, WritesBothFieldsLittleEndian)
{
    std::uint8_t bytes[8] = {};
    // The first argument lands in bytes 0 to 3 and the length in bytes 4 to 7, least significant
    // byte first.
    Network::MessageHeader(0x01020304u, 0x0A0B0C0Du).Write(bytes);
    const std::uint8_t expected[8] = {4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(Network::MessageHeader::Read(bytes), Network::MessageHeader(0x01020304u, 0x0A0B0C0Du));
    // A default header compares equal to an all-ones first field with a zero length.
    EXPECT_EQ(Network::MessageHeader(), Network::MessageHeader(0xFFFFFFFFu, 0));
}

// One scenario: chunks sent one per read, the messages each read must hand out, and what stays
// held at the end.
struct ChunkCase
{
    const char* name;
    std::vector<Bytes> chunks;                  // one read per chunk
    std::vector<std::vector<Bytes>> delivered;  // what each read hands out
    std::size_t heldAfter;                      // bytes of an unfinished message left at the end
};

class ChunkTest : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(ChunkTest, HandsOutEachMessageWhenItsLastByteArrives)
{
    const ChunkCase& test = GetParam();
    StreamPair pair;
    for (std::size_t i = 0; i < test.chunks.size(); ++i)
    {
        MessageBlocks blocks;
        // False means the stream goes on; no case here ends it.
        EXPECT_FALSE(DeliverChunk(pair, test.chunks[i], blocks)) << "read " << i;
        EXPECT_EQ(TakeMessages(blocks), test.delivered[i]) << "read " << i;
    }
    EXPECT_EQ(pair.server.GetStreamBuffer().GetHeldBytes(), test.heldAfter);
}

// 8 header bytes plus 12 payload bytes make 20, which is why the first case splits it 3 and 17.
const Bytes kTwenty = Message(7, 12, 1);
const Bytes kThird = Message(9, 4, 50);

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Streams, ChunkTest,
    testing::Values(
        ChunkCase{"SplitThreeThenSeventeen",
                  {Bytes(kTwenty.begin(), kTwenty.begin() + 3), Bytes(kTwenty.begin() + 3, kTwenty.end())},
                  {{}, {kTwenty}},
                  0},
        ChunkCase{"TwoWholeAndFiveBytesOfAThird",
                  {Join({Message(1, 3), Message(2, 0), Bytes(kThird.begin(), kThird.begin() + 5)}),
                   Bytes(kThird.begin() + 5, kThird.end())},
                  {{Message(1, 3), Message(2, 0)}, {kThird}},
                  0},
        ChunkCase{"HeaderOnly", {Message(3, 0)}, {{Message(3, 0)}}, 0},
        ChunkCase{"HeaderInPiecesThenPayload",
                  {Bytes(kThird.begin(), kThird.begin() + 6), Bytes(kThird.begin() + 6, kThird.begin() + 9),
                   Join({Bytes(kThird.begin() + 9, kThird.end()), Bytes(kTwenty.begin(), kTwenty.begin() + 2)})},
                  {{}, {}, {kThird}},
                  2}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

TEST(ReceiveBufferTest, GrowsToTheBytesHeldPlusTheBytesAvailable)
{
    StreamPair pair;
    const Bytes large = Message(5, 192, 3); // 200 bytes
    MessageBlocks blocks;
    // A 10-byte message and 90 bytes of the large one: a 100-byte block keeps 90 bytes.
    EXPECT_FALSE(DeliverChunk(pair, Join({Message(4, 2), Bytes(large.begin(), large.begin() + 90)}), blocks));
    EXPECT_EQ(TakeMessages(blocks), std::vector<Bytes>{Message(4, 2)});
    Network::ReceiveBuffer& buffer = pair.server.GetStreamBuffer();
    // The block was sized to the 0 bytes held plus the 100 available; after the 10-byte message
    // leaves, 90 stay.
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    EXPECT_EQ(buffer.GetHeldBytes(), 90u);
    EXPECT_TRUE(buffer.IsHeaderRead());

    EXPECT_FALSE(DeliverChunk(pair, Bytes(large.begin() + 90, large.begin() + 130), blocks));
    EXPECT_TRUE(blocks.empty());
    // It grows to the 90 bytes held plus the 40 that arrived, making 130.
    EXPECT_EQ(buffer.GetCapacity(), 130u);
    EXPECT_EQ(buffer.GetHeldBytes(), 130u);

    EXPECT_FALSE(DeliverChunk(pair, Bytes(large.begin() + 130, large.end()), blocks));
    EXPECT_EQ(TakeMessages(blocks), std::vector<Bytes>{large});
    EXPECT_EQ(buffer.GetHeldBytes(), 0u);
    // The last 70 bytes make 130 + 70 = 200, the whole message.
    EXPECT_EQ(buffer.GetCapacity(), 200u); // never shrinks
}

TEST(ReceiveBufferTest, PeerCloseEndsTheStreamWithNothingAppended)
{
    StreamPair pair;
    MessageBlocks blocks;
    EXPECT_FALSE(DeliverChunk(pair, Bytes(kTwenty.begin(), kTwenty.begin() + 12), blocks));
    EXPECT_TRUE(pair.client.Close());
    ASSERT_TRUE(WaitForHangUp(pair.server.GetHandle()));
    // The end is reported and the 12 held bytes of an unfinished message are dropped, not handed
    // out.
    EXPECT_TRUE(Network::ReadStreamMessages(pair.server, blocks));
    EXPECT_TRUE(blocks.empty());
    EXPECT_FALSE(pair.server.GetStreamBuffer().EndedOnBadLength());
}

TEST(ReceiveBufferTest, ResetEndsTheStreamWithNothingAppended)
{
    for (bool bytesPending : {false, true})
    {
        StreamPair pair;
        MessageBlocks blocks;
        EXPECT_FALSE(DeliverChunk(pair, Bytes(kTwenty.begin(), kTwenty.begin() + 5), blocks));
        if (bytesPending)
        {
            SendAll(pair.client, Bytes(kTwenty.begin() + 5, kTwenty.begin() + 9));
            ASSERT_TRUE(WaitForBytes(pair.server.GetHandle(), 4));
        }
        // A linger of zero seconds makes the close send a reset instead of an orderly end.
        const linger abort{1, 0};
        ASSERT_EQ(setsockopt(pair.client.GetHandle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
        pair.client.Close();
        ASSERT_TRUE(WaitForHangUp(pair.server.GetHandle()));
        // Bytes that came before the reset may still be handed out before the end is seen.
        bool ended = false;
        // Bytes queued before the reset may take a read or two to drain, so up to three reads are
        // allowed before the end must show.
        for (int i = 0; i < 3 && !ended; ++i)
        {
            ended = Network::ReadStreamMessages(pair.server, blocks);
            EXPECT_TRUE(blocks.empty());
        }
        EXPECT_TRUE(ended) << bytesPending;
    }
}

TEST(ReceiveBufferTest, AFailedReceiveAppendsNothingAndKeepsTheBuffer)
{
    // A pipe answers how many bytes wait, but cannot be received from.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Bytes message = Message(1, 4);
    ASSERT_EQ(write(ends[1], message.data(), message.size()), static_cast<ssize_t>(message.size()));
    {
        // The buffer works on a bare descriptor, so a pipe can stand in for a socket whose receive
        // call fails with ENOTSOCK.
        Network::ReceiveBuffer buffer(ends[0]);
        MessageBlocks blocks;
        EXPECT_FALSE(buffer.ReadMessages(blocks));
        EXPECT_EQ(Network::GetLastSocketError(), ENOTSOCK);
        EXPECT_TRUE(blocks.empty());
        EXPECT_EQ(buffer.GetHeldBytes(), 0u);
        EXPECT_FALSE(buffer.IsHeaderRead());
    }
    close(ends[0]);
    close(ends[1]);
}

TEST(ReceiveBufferTest, AFailedAvailabilityQueryIsAReceiveError)
{
    // A listening socket cannot answer how many bytes wait.
    StreamPair pair;
    MessageBlocks blocks;
    // The record's buffer is never given any room, because the query fails before any growth.
    EXPECT_FALSE(Network::ReadStreamMessages(pair.listener, blocks));
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(pair.listener.GetStreamBuffer().GetCapacity(), 0u);
}

TEST(ReceiveBufferTest, LengthsOutsideTheLimitsEndTheStream)
{
    // Every length below the 8-byte header is rejected, as is anything past the cap; the large
    // values also test that the check does not overflow.
    const std::uint32_t lengths[] = {0, 1, 7, Network::kMaximumMessageLength + 1, 0x80000000u, 0xFFFFFFFFu};
    for (std::uint32_t length : lengths)
    {
        StreamPair pair;
        Bytes bad(16, 0xAB);
        Network::MessageHeader(1, length).Write(bad.data());
        MessageBlocks blocks;
        // A whole message before the bad header in the same read is dropped with the stream.
        EXPECT_TRUE(DeliverChunk(pair, Join({Message(2, 4), bad}), blocks)) << length;
        EXPECT_TRUE(blocks.empty()) << length;
        Network::ReceiveBuffer& buffer = pair.server.GetStreamBuffer();
        EXPECT_TRUE(buffer.EndedOnBadLength());
        EXPECT_EQ(buffer.GetBadLength(), length);
        EXPECT_EQ(buffer.GetHeldBytes(), 0u);
        // 12 bytes of the good message plus 16 of the bad one give 28, so the buffer was sized
        // before the header check dropped everything.
        EXPECT_EQ(buffer.GetCapacity(), 28u);
    }
}

TEST(ReceiveBufferTest, ALengthAtTheCapIsCollected)
{
    StreamPair pair;
    Bytes start(64, 1);
    Network::MessageHeader(1, Network::kMaximumMessageLength).Write(start.data());
    MessageBlocks blocks;
    EXPECT_FALSE(DeliverChunk(pair, start, blocks));
    EXPECT_TRUE(blocks.empty());
    EXPECT_FALSE(pair.server.GetStreamBuffer().EndedOnBadLength());
    // Only 64 bytes are held, yet the header's length is already read and kept.
    EXPECT_EQ(pair.server.GetStreamBuffer().GetMessageLength(), Network::kMaximumMessageLength);
}

TEST(ReceiveBufferTest, AClosedSocketsBytesNeverReachTheNextSocketWithItsNumber)
{
    StreamPair first;
    MessageBlocks blocks;
    EXPECT_FALSE(DeliverChunk(first, Bytes(kTwenty.begin(), kTwenty.begin() + 5), blocks));
    Network::NetSocket client;
    ASSERT_TRUE(client.Open(Network::kSocketStream, Loopback()));
    const int oldHandle = first.server.GetHandle();
    ASSERT_TRUE(first.server.Close());

    // The lowest free number goes to the next socket: the record takes a new connection on it.
    ASSERT_TRUE(client.Connect(first.listener.GetLocalAddress()));
    Network::NetAddress peer;
    ASSERT_TRUE(first.listener.Accept(first.server, peer));
    // The accepted socket gets the closed one's number, so any of the 5 old bytes still held would
    // sit in front of the new stream.
    EXPECT_EQ(first.server.GetHandle(), oldHandle);
    SendAll(client, kThird);
    ASSERT_TRUE(WaitForBytes(first.server.GetHandle(), static_cast<int>(kThird.size())));
    EXPECT_FALSE(Network::ReadStreamMessages(first.server, blocks));
    // Only the new message comes out, so closing the socket discarded its partial bytes.
    EXPECT_EQ(TakeMessages(blocks), std::vector<Bytes>{kThird});
}

TEST(ReceiveBufferTest, FreeingASessionsBuffersLeavesItsSocketsOpen)
{
    StreamPair pair;
    MessageBlocks blocks;
    EXPECT_FALSE(DeliverChunk(pair, Bytes(kTwenty.begin(), kTwenty.begin() + 5), blocks));
    std::vector<Network::NetSocket> records;
    records.push_back(std::move(pair.server));
    ASSERT_TRUE(records[0].HasStreamBuffer());
    // The buffers are released while the socket handle stays open.
    Network::FreeReceiveBuffers(records);
    EXPECT_FALSE(records[0].HasStreamBuffer());
    EXPECT_NE(records[0].GetHandle(), Network::NetSocket::kNoHandle);
}

} // namespace
