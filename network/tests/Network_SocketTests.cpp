/*
 * Exercises NetSocket directly on loopback: opening and binding with a system-chosen port,
 * clean-up after a failed open, send and receive edge cases, the two per-socket buffers, moves,
 * accepting, applying options and the in-use count. Each test builds its own sockets, and
 * StreamPair from the shared helpers supplies an accepted connection. Raw getsockopt and fcntl
 * calls on the handle check what the wrapper actually set on the descriptor.
 */
#include "network/Network_NetSocket.h"
#include "network/Network_SocketErrors.h"
#include "network/tests/Network_TestSockets.h"

#include "pal/PAL_ThreadManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace
{

using namespace NetworkTest;

// Reads an integer option straight from the descriptor. It returns -1 when getsockopt fails, so a
// comparison with 1 then fails too.
int GetIntOption(int handle, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(handle, level, name, &value, &length) == 0 ? value : -1;
}

bool IsNonBlocking(int handle)
{
    return (fcntl(handle, F_GETFL) & O_NONBLOCK) != 0;
}

bool IsCloseOnExec(int handle)
{
    return (fcntl(handle, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST(NetSocketTest, OpenBindsAndReportsThePortTheSystemChose)
{
    Network::NetSocket socket;
    // A fresh record has no type until Open succeeds.
    EXPECT_EQ(socket.GetType(), Network::kSocketNone);
    ASSERT_TRUE(socket.Open(Network::kSocketDatagram, Loopback()));
    EXPECT_EQ(socket.GetType(), Network::kSocketDatagram);
    // Open sets close-on-exec on the new descriptor.
    EXPECT_TRUE(IsCloseOnExec(socket.GetHandle()));
    const Network::NetAddress& local = socket.GetLocalAddress();
    // Loopback() passes port 0, so the system picks the port, and the bound address is read back
    // with a non-zero port.
    EXPECT_NE(local.GetPort(), 0);
    EXPECT_EQ(local.GetHostText(), Core::String("127.0.0.1"));
    const int handle = socket.GetHandle();
    EXPECT_TRUE(socket.Open(Network::kSocketStream, Loopback())); // already open: unchanged
    EXPECT_EQ(socket.GetHandle(), handle);
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(socket.GetHandle(), Network::NetSocket::kNoHandle);
    EXPECT_EQ(socket.GetType(), Network::kSocketNone);
    // Closing an already closed socket still returns true.
    EXPECT_TRUE(socket.Close());
}

TEST(NetSocketTest, OpenOnATakenPortFailsAndLeavesNoDescriptor)
{
    Network::NetSocket first;
    ASSERT_TRUE(first.Open(Network::kSocketStream, Loopback()));
    ASSERT_TRUE(first.Listen(1));
    // The count is taken after first is set up, so only a descriptor left behind by second's
    // failed Open would change it.
    const std::size_t before = CountOpenDescriptors();
    Network::NetSocket second;
    EXPECT_FALSE(second.Open(Network::kSocketStream, first.GetLocalAddress()));
    EXPECT_EQ(second.GetHandle(), Network::NetSocket::kNoHandle);
    EXPECT_EQ(second.GetType(), Network::kSocketNone);
    EXPECT_EQ(CountOpenDescriptors(), before);
}

TEST(NetSocketTest, TwoDatagramSocketsWithAddressReuseShareALoopbackPort)
{
    Network::NetSocket first, second;
    ASSERT_TRUE(first.Open(Network::kSocketDatagram, Loopback(), Network::kOptionReuseAddress));
    const Network::NetAddress shared = first.GetLocalAddress();
    // The second socket binds to the exact address of the first, which works because both set
    // kOptionReuseAddress.
    ASSERT_TRUE(second.Open(Network::kSocketDatagram, shared, Network::kOptionReuseAddress));
    EXPECT_EQ(second.GetLocalAddress(), shared);
    EXPECT_EQ(GetIntOption(second.GetHandle(), SOL_SOCKET, SO_REUSEADDR), 1);
}

TEST(NetSocketTest, SendRefusesEmptyMessagesAndSendToSendsAnEmptyDatagram)
{
    Network::NetSocket sender, receiver;
    ASSERT_TRUE(sender.Open(Network::kSocketDatagram, Loopback()));
    ASSERT_TRUE(receiver.Open(Network::kSocketDatagram, Loopback()));
    const char byte = 'x';
    // Send refuses a zero length or null data with -1. SendTo refuses null data, but with a real
    // pointer and length 0 it sends an empty datagram and returns 0.
    EXPECT_EQ(sender.Send(&byte, 0, 0), -1);
    EXPECT_EQ(sender.Send(nullptr, 1, 0), -1);
    EXPECT_EQ(sender.SendTo(nullptr, 0, receiver.GetLocalAddress(), 0), -1);
    EXPECT_EQ(sender.SendTo(&byte, 0, receiver.GetLocalAddress(), 0), 0);

    std::uint8_t buffer[16];
    Network::NetAddress from;
    // A zero-size buffer is refused. With room, the empty datagram reads as 0 bytes and the
    // sender's address is filled in.
    EXPECT_EQ(receiver.ReceiveFrom(buffer, 0, from, 0), -1);
    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, from, 0), 0);
    EXPECT_EQ(from, sender.GetLocalAddress());

    // A never-opened socket refuses every operation.
    Network::NetSocket closed;
    EXPECT_EQ(closed.Send(&byte, 1, 0), -1);
    EXPECT_EQ(closed.SendTo(&byte, 1, receiver.GetLocalAddress(), 0), -1);
    EXPECT_EQ(closed.Receive(buffer, 1, 0), -1);
    EXPECT_FALSE(closed.Listen(1));
    EXPECT_FALSE(closed.Connect(receiver.GetLocalAddress()));
}

TEST(NetSocketTest, EnsureBufferKeepsALargerBlockAndReplacesASmallerOne)
{
    Network::NetSocket socket;
    // Index 0 and index 1 are separate blocks. A request no larger than the current block keeps
    // it, so 100 after 200 leaves 200; a larger request replaces it. Index 2 is refused.
    EXPECT_TRUE(socket.EnsureBuffer(200, 0));
    std::uint8_t* block = socket.GetBuffer(0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(socket.EnsureBuffer(100, 0));
    EXPECT_EQ(socket.GetBuffer(0), block);
    EXPECT_EQ(socket.GetBufferSize(0), 200u);
    EXPECT_TRUE(socket.EnsureBuffer(300, 0));
    EXPECT_EQ(socket.GetBufferSize(0), 300u);
    EXPECT_EQ(socket.GetBuffer(1), nullptr); // the send buffer is separate
    EXPECT_TRUE(socket.EnsureBuffer(50, 1));
    EXPECT_EQ(socket.GetBufferSize(1), 50u);
    EXPECT_FALSE(socket.EnsureBuffer(10, 2));
}

TEST(NetSocketTest, MovingARecordTakesItsBlocksAlong)
{
    Network::NetSocket original;
    ASSERT_TRUE(original.Open(Network::kSocketDatagram, Loopback()));
    original.SetId(4);
    ASSERT_TRUE(original.EnsureBuffer(64, 1));
    std::uint8_t* block = original.GetBuffer(1);
    std::vector<Network::NetSocket> list;
    list.push_back(std::move(original));
    EXPECT_EQ(list[0].GetBuffer(1), block);
    EXPECT_EQ(list[0].GetId(), 4);
    // The moved-from record is left empty (no buffer, no handle, id -1), so only list[0] owns and
    // closes the descriptor.
    EXPECT_EQ(original.GetBuffer(1), nullptr);
    EXPECT_EQ(original.GetHandle(), Network::NetSocket::kNoHandle);
    EXPECT_EQ(original.GetId(), -1);
    list[0].Close();
}

TEST(NetSocketTest, AcceptReportsThePeerAndPassesTheNonBlockingModeOn)
{
    // Runs with no options and then with kOptionNonBlocking set on the listener; the accepted
    // connection must take on that mode.
    for (std::uint32_t options : {0u, static_cast<std::uint32_t>(Network::kOptionNonBlocking)})
    {
        Network::NetSocket listener, client, connection;
        ASSERT_TRUE(listener.Open(Network::kSocketStream, Loopback()));
        listener.SetOptions(options);
        ASSERT_TRUE(listener.Listen(1));
        ASSERT_TRUE(client.Open(Network::kSocketStream, Loopback()));
        ASSERT_TRUE(client.Connect(listener.GetLocalAddress()));
        // peer starts with a different address, so the check below shows that Accept overwrote it.
        Network::NetAddress peer("gamehost", 1);
        ASSERT_TRUE(listener.Accept(connection, peer));
        EXPECT_EQ(connection.GetType(), Network::kSocketStream);
        EXPECT_EQ(peer, client.GetLocalAddress());
        EXPECT_EQ(IsNonBlocking(connection.GetHandle()), options != 0);
        EXPECT_TRUE(IsCloseOnExec(connection.GetHandle()));
    }
}

TEST(NetSocketTest, ANonBlockingReceiveWithNothingWaitingWouldBlock)
{
    StreamPair pair;
    ASSERT_TRUE(pair.server.ApplyOptions(Network::kOptionNonBlocking));
    std::uint8_t buffer[8];
    EXPECT_EQ(pair.server.Receive(buffer, sizeof buffer, 0), -1);
    // The would-block result is read through GetLastSocketError after Receive returns -1.
    EXPECT_EQ(Network::GetLastSocketError(), Network::kErrorWouldBlock);
}

TEST(NetSocketTest, SendingOnAResetStreamFailsWithoutASignal)
{
    StreamPair pair;
    // Linger on with a zero timeout makes Close reset the connection instead of ending it
    // normally.
    const linger abort{1, 0};
    ASSERT_EQ(setsockopt(pair.server.GetHandle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    pair.server.Close();
    ASSERT_TRUE(WaitForHangUp(pair.client.GetHandle()));
    const Bytes message = Message(1, 4);
    int result = 0;
    for (int i = 0; i < 3 && result >= 0; ++i) // the first send may still be taken
        result = pair.client.Send(message.data(), static_cast<int>(message.size()), 0);
    EXPECT_EQ(result, -1);
    // The failing send reports a connection reset, and the test process receives no signal that
    // would stop it.
    EXPECT_EQ(Network::GetLastSocketError(), Network::kErrorConnectionReset);
}

TEST(NetSocketTest, OptionsApplyAsTheSocketTypeAllows)
{
    StreamPair pair;
    const std::uint32_t all = Network::kOptionKeepAlive | Network::kOptionNoDelay | Network::kOptionNonBlocking |
                              Network::kOptionLinger | 0x100;
    ASSERT_TRUE(pair.server.ApplyOptions(all));
    const int handle = pair.server.GetHandle();
    EXPECT_EQ(GetIntOption(handle, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(GetIntOption(handle, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_TRUE(IsNonBlocking(handle));
    linger value{};
    socklen_t length = sizeof value;
    ASSERT_EQ(getsockopt(handle, SOL_SOCKET, SO_LINGER, &value, &length), 0);
    EXPECT_EQ(value.l_onoff, 1);
    // Linger is on with a positive timeout.
    EXPECT_GT(value.l_linger, 0);

    // Datagram sockets skip the stream-only bits.
    Network::NetSocket datagram;
    ASSERT_TRUE(datagram.Open(Network::kSocketDatagram, Loopback()));
    // The stream-only bits are skipped without failing the call, and broadcast is still set.
    EXPECT_TRUE(datagram.ApplyOptions(Network::kOptionBroadcast | Network::kOptionNoDelay | Network::kOptionLinger));
    EXPECT_EQ(GetIntOption(datagram.GetHandle(), SOL_SOCKET, SO_BROADCAST), 1);

    Network::NetSocket closed;
    // Applying options to a socket that is not open fails.
    EXPECT_FALSE(closed.ApplyOptions(Network::kOptionBroadcast));
}

TEST(NetSocketTest, TheInUseCountMovesOnlyUnderItsMutex)
{
    PAL::ThreadManager manager;
    Network::NetSocket socket;
    // Without a mutex, AddUse does nothing and the count stays 0. Once a mutex is set, two adds
    // and one release leave 1.
    socket.AddUse();
    EXPECT_EQ(socket.GetUseCount(), 0);
    socket.inUseMutex = manager.CreateMutex(0);
    socket.AddUse();
    socket.AddUse();
    socket.ReleaseUse();
    EXPECT_EQ(socket.GetUseCount(), 1);
    manager.DestroyMutex(socket.inUseMutex);
}

} // namespace
