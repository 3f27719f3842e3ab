// Session socket operations, settings and the I/O thread on 127.0.0.1: opens, connects (blocking
// and queued), sends (immediate and queued), synchronous receives, served listeners and streams,
// closes, and what a peer's malformed datagrams and frames do.

#include "network/Network_Session.h"
#include "network/Network_SocketErrors.h"
#include "network/testing/Network_QuietStderr.h"
#include "network/testing/Network_TestSupport.h"

#include "core/Core_Clock.h"
#include "core/Core_PoolAllocator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Network;
using NetworkTesting::Bytes;
using NetworkTesting::Loopback;
using NetworkTesting::Message;
using NetworkTesting::QuietStderr;
using NetworkTesting::RecordingSession;

int GetIntOption(int handle, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    getsockopt(handle, level, name, &value, &length);
    return value;
}

void SendRaw(NetSocket& socket, const Bytes& bytes)
{
    ASSERT_EQ(socket.Send(bytes.data(), static_cast<int>(bytes.size()), 0), static_cast<int>(bytes.size()));
}

// Waits until `count` bytes wait on a stream socket, so what a test sent has arrived before the
// receive it checks, however late the loopback delivers on a loaded machine.
bool BytesWaiting(NetSocket* socket, std::size_t count)
{
    return socket && NetworkTesting::WaitUntil([&] {
               int waiting = 0;
               return ioctl(socket->GetHandle(), FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) >= count;
           });
}

void SendDatagram(NetSocket& socket, const Bytes& bytes, const NetAddress& target)
{
    const std::uint8_t none = 0;
    const void* data = bytes.empty() ? &none : bytes.data();
    ASSERT_EQ(socket.SendTo(data, static_cast<int>(bytes.size()), target, 0), static_cast<int>(bytes.size()));
}

// Takes every descriptor the process may still open: the soft limit is lowered a little above
// the count open and the rest is filled with /dev/null; the limit comes back when it goes.
class DescriptorsTaken
{
public:
    DescriptorsTaken()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = NetworkTesting::CountOpenDescriptors() + 8;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int filler = open("/dev/null", O_RDONLY | O_CLOEXEC); filler >= 0;
             filler = open("/dev/null", O_RDONLY | O_CLOEXEC))
            fillers.push_back(filler);
    }
    ~DescriptorsTaken()
    {
        while (!fillers.empty())
            Release();
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;
    // Frees one descriptor outside any session.
    void Release()
    {
        close(fillers.back());
        fillers.pop_back();
    }
    bool AnyTaken() const { return !fillers.empty(); }

private:
    rlimit saved{};
    std::vector<int> fillers;
};

// A plain client end bound to a chosen loopback address, connected at once (the system's
// queue takes the handshake whether or not the host accepts yet).
class PlainClient
{
public:
    PlainClient(const char* from, const NetAddress& target)
    {
        handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = NetAddress(from, 0).GetSockAddr();
        const sockaddr_in remote = target.GetSockAddr();
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        connected = handle >= 0 && bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                    connect(handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 &&
                    getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
        address.SetSockAddr(bound);
        address.UpdateHostText();
    }
    ~PlainClient()
    {
        if (handle >= 0)
            close(handle);
    }
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;

    bool HungUp() const
    {
        pollfd entry{handle, POLLIN | POLLRDHUP, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    bool Send(const Bytes& bytes) const
    {
        return ::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    int handle = -1;
    bool connected = false;
    NetAddress address; // as the host sees it
};

class SessionSockets : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Init()); }

    NetAddress AddressOf(int id)
    {
        NetAddress address;
        EXPECT_TRUE(session->GetSocketAddress(id, address));
        return address;
    }

    // A listener of the session (id 2, served unless told) and a plain client connected to it.
    NetAddress OpenListener(std::uint32_t flags = kSocketServedByIoThread, std::uint32_t options = 0)
    {
        EXPECT_NE(session->OpenSocket(2, kSocketStream, Loopback(), flags, options), nullptr);
        EXPECT_TRUE(session->Listen(2, 8));
        return AddressOf(2);
    }

    RecordingSession session;
};

TEST_F(SessionSockets, OpenDeliversSocketOpenedBeforeReturningAndRefusesAnOpenId)
{
    NetSocket* record = session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(session.Count(kSocketOpened), 1u);
    EXPECT_EQ(session.EventsOf(kSocketOpened)[0].socketId, 3);
    EXPECT_EQ(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0), nullptr);
    EXPECT_EQ(session.Count(kSocketOpened), 1u);
    int type = 0;
    ASSERT_TRUE(session->GetSocketType(3, type));
    EXPECT_EQ(type, kSocketDatagram);
    EXPECT_NE(AddressOf(3).GetPort(), 0) << "the port the system chose";
}

TEST_F(SessionSockets, AFailedOpenIsReportedBySocketClosed)
{
    NetSocket taken;
    ASSERT_TRUE(taken.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(taken.Listen(1));
    EXPECT_EQ(session->OpenSocket(5, kSocketStream, taken.GetLocalAddress(), 0, 0), nullptr);
    ASSERT_TRUE(session.WaitForCount(kSocketClosed, 1));
    EXPECT_EQ(session.EventsOf(kSocketClosed)[0].socketId, 5);
    EXPECT_EQ(session.Count(kSocketOpened), 0u);
    EXPECT_FALSE(session->HasSocket(5));
}

TEST_F(SessionSockets, CloseTwiceAnswersTrueThenFalseAndTheRecordIsHiddenAtOnce)
{
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0), nullptr);
    EXPECT_TRUE(session->CloseSocket(3, false));
    EXPECT_FALSE(session->HasSocket(3)) << "found no more once its close is asked for";
    EXPECT_FALSE(session->CloseSocket(3, false));
    ASSERT_TRUE(session.WaitForCount(kSocketClosed, 1));
    // A waiting close returns once the I/O thread has closed it.
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0), nullptr);
    EXPECT_TRUE(session->CloseSocket(3, true));
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0), nullptr) << "the id is free again";
}

TEST_F(SessionSockets, BlockingConnectGivesUpAfterTheReceiveTimeOut)
{
    // A listener that never accepts, its queue filled: further connects get no answer.
    NetSocket listener;
    ASSERT_TRUE(listener.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(listener.Listen(0));
    std::vector<NetSocket> fillers(4);
    for (NetSocket& filler : fillers)
    {
        ASSERT_TRUE(filler.Open(kSocketStream, Loopback()));
        const int modes = fcntl(filler.GetHandle(), F_GETFL, 0);
        fcntl(filler.GetHandle(), F_SETFL, modes | O_NONBLOCK);
        filler.Connect(listener.GetLocalAddress());
    }
    session->SetReceiveTimeout(300);
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), 0, 0), nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->Connect(3, listener.GetLocalAddress()));
    // Not the system's own minutes-long limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The socket is blocking again afterwards.
    std::uint32_t options = 0;
    ASSERT_TRUE(session->GetSocketOptions(3, options));
    EXPECT_EQ(options & kOptionNonBlocking, 0u);
}

TEST_F(SessionSockets, BlockingConnectSendAndSynchronousStreamReceive)
{
    NetSocket listener;
    ASSERT_TRUE(listener.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(listener.Listen(2));
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), 0, 0), nullptr);
    ASSERT_TRUE(session->Connect(3, listener.GetLocalAddress()));
    NetAddress peer;
    ASSERT_TRUE(session->GetSocketPeerAddress(3, peer));
    EXPECT_EQ(peer, listener.GetLocalAddress());
    NetSocket server;
    NetAddress clientAddress;
    ASSERT_TRUE(listener.Accept(server, clientAddress));

    std::int32_t sent = -1;
    EXPECT_FALSE(session->Send(3, 1, "x", 1, Loopback(1), &sent)) << "not its peer";
    EXPECT_EQ(sent, -1);
    ASSERT_TRUE(session->Send(3, 9, nullptr, 0, peer, &sent));
    EXPECT_EQ(sent, 8) << "an empty payload sends the header alone";
    Bytes header(8);
    ASSERT_EQ(server.Receive(header.data(), 8, MSG_WAITALL), 8);
    EXPECT_EQ(header, Message(9, 0));

    // Two whole messages and half of a third arrive in one read; the rest comes later.
    const Bytes third = Message(3, 40, 100);
    Bytes first = NetworkTesting::Message(1, 5);
    const Bytes second = NetworkTesting::Message(2, 0);
    first.insert(first.end(), second.begin(), second.end());
    first.insert(first.end(), third.begin(), third.begin() + 20);
    // The rest is sent only once the receive has taken all that arrived before it, so the receive
    // waits for it by construction, however the machine schedules the two threads.
    const int client = session->FindSocket(3)->GetHandle();
    const auto waiting = [client] {
        int count = -1;
        return ioctl(client, FIONREAD, &count) == 0 ? count : -1;
    };
    SendRaw(server, first);
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return waiting() == static_cast<int>(first.size()); }));
    session->SetReceiveTimeout(static_cast<std::uint32_t>(NetworkTesting::kDefaultDeadline.count()));
    std::thread late([&] {
        NetworkTesting::WaitUntil([&] { return waiting() == 0; });
        SendRaw(server, Bytes(third.begin() + 20, third.end()));
    });
    EventList events;
    EXPECT_TRUE(session->Receive(3, events));
    late.join();
    ASSERT_EQ(events.size(), 3u);
    std::vector<std::uint32_t> types;
    for (const NetworkEvent& event : events)
    {
        types.push_back(event.messageType);
        EXPECT_EQ(event.kind, kMessageReceived);
        EXPECT_EQ(event.address, peer);
    }
    EXPECT_EQ(types, std::vector<std::uint32_t>({1, 2, 3}));
    EXPECT_EQ(Bytes(events.back().message, events.back().message + events.back().messageLength), third);
    session->FreeEvents(events);
    EXPECT_TRUE(events.empty());
    session->FreeEvents(events);
}

TEST_F(SessionSockets, SynchronousReceiveFailsOnTimeOutEndOfStreamAndBadLength)
{
    NetSocket listener;
    ASSERT_TRUE(listener.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(listener.Listen(2));
    session->SetReceiveTimeout(30);
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), 0, 0), nullptr);
    ASSERT_TRUE(session->Connect(3, listener.GetLocalAddress()));
    NetSocket server;
    NetAddress clientAddress;
    ASSERT_TRUE(listener.Accept(server, clientAddress));
    EventList events;
    EXPECT_FALSE(session->Receive(3, events)) << "nothing within the time-out";

    // A total length of 3 never advances: the receive fails and the stream is closed.
    Bytes bad = Message(1, 0);
    bad[4] = 3;
    Bytes both = Message(7, 2);
    both.insert(both.end(), bad.begin(), bad.end());
    SendRaw(server, both);
    ASSERT_TRUE(BytesWaiting(session->FindSocket(3), both.size()));
    EXPECT_FALSE(session->Receive(3, events));
    ASSERT_EQ(events.size(), 1u) << "the whole message before the bad one stays";
    EXPECT_EQ(events.front().messageType, 7u);
    session->FreeEvents(events);
    ASSERT_TRUE(session.WaitForCount(kSocketClosed, 1));
}

TEST_F(SessionSockets, NonBlockingReceiveWithNothingWaitingFailsAtOnce)
{
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, kOptionNonBlocking), nullptr);
    // A wait would be a hang.
    session->SetReceiveTimeout(NetworkTesting::kLongerThanAnyRun);
    EventList events;
    EXPECT_FALSE(session->Receive(3, events));
}

TEST_F(SessionSockets, SynchronousDatagramReceiveTakesEveryWaitingDatagramAndSkipsMalformedOnes)
{
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 0), nullptr);
    const NetAddress target = AddressOf(3);
    NetSocket a;
    NetSocket b;
    ASSERT_TRUE(a.Open(kSocketDatagram, Loopback()));
    ASSERT_TRUE(b.Open(kSocketDatagram, Loopback()));
    SendDatagram(a, Message(1, 3), target);
    Bytes shortOne = Message(5, 0);
    shortOne[4] = 20; // claims more than arrived
    SendDatagram(b, shortOne, target);
    SendDatagram(b, Message(2, 0), target);
    SendDatagram(a, Message(3, 100), target);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EventList events;
    ASSERT_TRUE(session->Receive(3, events));
    ASSERT_EQ(events.size(), 3u);
    auto it = events.begin();
    EXPECT_EQ(it->messageType, 1u);
    EXPECT_EQ(it->address, a.GetLocalAddress());
    ++it;
    EXPECT_EQ(it->messageType, 2u);
    EXPECT_EQ(it->address, b.GetLocalAddress());
    ++it;
    EXPECT_EQ(it->messageType, 3u);
    EXPECT_EQ(it->payloadLength, 100u);
    // Delivering hands them to the handler; freeing afterwards frees what is left.
    session.ClearEvents();
    session->DeliverEvents(events);
    EXPECT_EQ(session.Count(kMessageReceived), 3u);
    session->FreeEvents(events);
}

TEST_F(SessionSockets, QueuedConnectReportsItsResultAndRefusesASecondWhileQueued)
{
    // A listener whose queue one waiting connection fills: the system drops a further connect's
    // handshake, so that connect stays queued, whatever the I/O thread does meanwhile.
    NetSocket full;
    NetSocket waiting;
    // Bare sockets: closed here, so that repeated runs do not pile descriptors up.
    const std::unique_ptr<NetSocket, void (*)(NetSocket*)> closeFull(&full, [](NetSocket* s) { s->Close(); });
    const std::unique_ptr<NetSocket, void (*)(NetSocket*)> closeWaiting(&waiting, [](NetSocket* s) { s->Close(); });
    ASSERT_TRUE(full.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(full.Listen(0));
    const NetAddress fullAddress = full.GetLocalAddress();
    ASSERT_TRUE(waiting.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(waiting.Connect(fullAddress));
    ASSERT_NE(session->OpenSocket(6, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNonBlocking), nullptr);
    ASSERT_TRUE(session->Connect(6, fullAddress));
    EXPECT_FALSE(session->Connect(6, fullAddress)) << "one queued connect per id";
    EXPECT_FALSE(session->Connect(6, Loopback(9))) << "whatever its target";
    ASSERT_TRUE(session->CloseSocket(6, true));
    // Its close answers the queued connect: failed.
    ASSERT_TRUE(session.WaitForCount(kConnectResult, 1));
    EXPECT_TRUE(session.EventsOf(kConnectResult)[0].failed);
    EXPECT_EQ(session.EventsOf(kConnectResult)[0].socketId, 6);
    session.ClearEvents();

    const NetAddress server = OpenListener();
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNonBlocking), nullptr);
    ASSERT_TRUE(session->Connect(3, server));
    ASSERT_TRUE(session.WaitForCount(kConnectResult, 1));
    const auto result = session.EventsOf(kConnectResult)[0];
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.socketId, 3);
    EXPECT_EQ(result.address, server);
    EXPECT_NE(result.record, nullptr);
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
    const auto accepted = session.EventsOf(kConnectionAccepted)[0];
    EXPECT_EQ(accepted.socketId, 2);
    EXPECT_EQ(accepted.address, AddressOf(3));
    std::vector<NetAddress> peers;
    ASSERT_TRUE(session->GetConnectionPeers(2, peers));
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0], AddressOf(3));
    EXPECT_TRUE(session->HasConnection(2, peers[0]));
    std::uint32_t flags = 0;
    ASSERT_TRUE(session->GetConnectionFlags(2, peers[0], flags));
    EXPECT_EQ(flags, kSocketServedByIoThread) << "the connection takes over its listener's flags";

    // Traffic both ways through the I/O thread: the host answers through the listener's id.
    ASSERT_TRUE(session->Send(3, 11, "ping", 4, server, nullptr));
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
    const auto ping = session.EventsOf(kMessageReceived)[0];
    EXPECT_EQ(ping.socketId, 2);
    EXPECT_EQ(ping.messageType, 11u);
    EXPECT_EQ(ping.address, peers[0]);
    ASSERT_TRUE(session->Send(2, 12, "pong", 4, peers[0], nullptr));
    EXPECT_FALSE(session->Send(2, 12, "pong", 4, Loopback(9), nullptr)) << "no connection with that peer";
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 2));
    EXPECT_EQ(session.EventsOf(kMessageReceived)[1].socketId, 3);

    NetAddress local;
    ASSERT_TRUE(session->GetConnectionAddress(2, peers[0], local));
    EXPECT_EQ(local, server);

    // Closing one side shows as ConnectionClosed on the other, with the peer's address.
    ASSERT_TRUE(session->CloseSocket(3, false));
    ASSERT_TRUE(session.WaitForCount(kConnectionClosed, 1));
    EXPECT_EQ(session.EventsOf(kConnectionClosed)[0].address, peers[0]);
    EXPECT_FALSE(session->HasConnection(2, peers[0]));
}

TEST_F(SessionSockets, QueuedConnectToAClosedPortFails)
{
    const std::uint16_t closedPort = NetworkTesting::FreeLoopbackPort(kSocketStream);
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNonBlocking), nullptr);
    ASSERT_TRUE(session->Connect(3, Loopback(closedPort)));
    ASSERT_TRUE(session.WaitForCount(kConnectResult, 1));
    const auto result = session.EventsOf(kConnectResult)[0];
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.socketId, 3);
    NetAddress peer;
    ASSERT_TRUE(session->GetSocketPeerAddress(3, peer));
    EXPECT_EQ(peer, NetAddress()) << "no peer after a failed connect";
}

TEST_F(SessionSockets, PeerClosingAServedStreamClosesTheSocket)
{
    NetSocket listener;
    ASSERT_TRUE(listener.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(listener.Listen(2));
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), 0, 0), nullptr);
    ASSERT_TRUE(session->Connect(3, listener.GetLocalAddress()));
    ASSERT_TRUE(session->SetSocketFlags(3, kSocketServedByIoThread));
    NetSocket server;
    NetAddress clientAddress;
    ASSERT_TRUE(listener.Accept(server, clientAddress));
    SendRaw(server, Message(4, 2));
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
    server.Close();
    ASSERT_TRUE(session.WaitForCount(kSocketClosed, 1));
    const auto closed = session.EventsOf(kSocketClosed)[0];
    EXPECT_EQ(closed.socketId, 3);
    EXPECT_EQ(closed.address, listener.GetLocalAddress());
}

TEST_F(SessionSockets, QueuedSendsGoOutInOrderAndReportTheirResults)
{
    ASSERT_NE(session->OpenSocket(3, kSocketDatagram, Loopback(), kSocketQueuedSends, 0), nullptr);
    NetSocket receiver;
    ASSERT_TRUE(receiver.Open(kSocketDatagram, Loopback()));
    std::int32_t sent = -7;
    ASSERT_TRUE(session->Send(3, 1, "a", 1, receiver.GetLocalAddress(), &sent));
    ASSERT_TRUE(session->Send(3, 2, nullptr, 0, receiver.GetLocalAddress(), &sent));
    EXPECT_EQ(sent, -7) << "a queued send does not write the count";
    ASSERT_TRUE(session.WaitForCount(kSendResult, 2));
    for (const auto& result : session.EventsOf(kSendResult))
    {
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.socketId, 3);
        EXPECT_EQ(result.address, receiver.GetLocalAddress());
    }
    Bytes first(64);
    Bytes second(64);
    ASSERT_EQ(receiver.Receive(first.data(), 64, 0), 9);
    ASSERT_EQ(receiver.Receive(second.data(), 64, 0), 8);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(second[0], 2);
}

TEST_F(SessionSockets, QueuedStreamSendToAnotherPeerFailsAndFreesItsBlock)
{
    const NetAddress server = OpenListener();
    ASSERT_NE(session->OpenSocket(3, kSocketStream, Loopback(), kSocketQueuedSends, 0), nullptr);
    ASSERT_TRUE(session->Connect(3, server));
    ASSERT_TRUE(session->Send(3, 1, "abc", 3, Loopback(1), nullptr));
    ASSERT_TRUE(session.WaitForCount(kSendResult, 1));
    EXPECT_TRUE(session.EventsOf(kSendResult)[0].failed);
    ASSERT_TRUE(session->Send(3, 1, "abc", 3, server, nullptr));
    ASSERT_TRUE(session.WaitForCount(kSendResult, 2));
    EXPECT_FALSE(session.EventsOf(kSendResult)[1].failed);
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
}

TEST_F(SessionSockets, MalformedDatagramsAreDroppedAndTheSocketStays)
{
    ASSERT_NE(session->OpenSocket(1, kSocketDatagram, Loopback(), kSocketServedByIoThread, 0), nullptr);
    const NetAddress target = AddressOf(1);
    NetSocket peer;
    ASSERT_TRUE(peer.Open(kSocketDatagram, Loopback()));
    Bytes belowHeader = Message(1, 4);
    belowHeader[4] = 4;
    Bytes pastReceived = Message(1, 4);
    pastReceived[4] = 13;
    Bytes aboveCap = Message(1, 4);
    MessageHeader(1, kMaximumMessageLength + 1).Write(aboveCap.data());
    for (const Bytes& bad : {Bytes{}, Bytes{1, 2, 3}, belowHeader, pastReceived, aboveCap})
        SendDatagram(peer, bad, target);
    SendDatagram(peer, Message(77, 1), target);
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
    const auto received = session.EventsOf(kMessageReceived);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].messageType, 77u);
    EXPECT_EQ(received[0].address, peer.GetLocalAddress());
    EXPECT_TRUE(session->HasSocket(1));
    EXPECT_EQ(session.Count(kSocketClosed), 0u);
}

TEST_F(SessionSockets, AMalformedStreamFrameClosesOnlyThatConnection)
{
    const NetAddress server = OpenListener();
    NetSocket bad;
    NetSocket good;
    ASSERT_TRUE(bad.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(good.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(bad.Connect(server));
    ASSERT_TRUE(good.Connect(server));
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 2));
    Bytes frame = Message(1, 0);
    MessageHeader(1, 0).Write(frame.data());
    SendRaw(bad, frame);
    ASSERT_TRUE(session.WaitForCount(kConnectionClosed, 1));
    EXPECT_EQ(session.EventsOf(kConnectionClosed)[0].address, bad.GetLocalAddress());
    SendRaw(good, Message(5, 3));
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
    EXPECT_EQ(session.EventsOf(kMessageReceived)[0].address, good.GetLocalAddress());
    EXPECT_TRUE(session->HasConnection(2, good.GetLocalAddress()));
}

TEST_F(SessionSockets, SynchronousAcceptOnlyForListenersTheThreadDoesNotServe)
{
    const NetAddress server = OpenListener(0, 0);
    NetSocket client;
    ASSERT_TRUE(client.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(client.Connect(server));
    NetAddress peer;
    ASSERT_TRUE(session->Accept(2, peer));
    EXPECT_EQ(peer, client.GetLocalAddress());
    EXPECT_EQ(peer.GetHostText(), "127.0.0.1");
    EXPECT_TRUE(session->HasConnection(2, peer));
    EXPECT_EQ(session.Count(kConnectionAccepted), 0u) << "no event";
    // The listener's receive collects from its connections.
    SendRaw(client, Message(6, 1));
    EventList events;
    ASSERT_TRUE(session->Receive(2, events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().address, peer);
    session->FreeEvents(events);

    ASSERT_TRUE(session->SetSocketFlags(2, kSocketServedByIoThread));
    EXPECT_FALSE(session->Accept(2, peer));
    EXPECT_FALSE(session->Receive(2, events));
}

TEST_F(SessionSockets, SettingsAreFoundByIdAndMissingIdsFail)
{
    NetSocket* record = session->OpenSocket(3, kSocketDatagram, Loopback(), 0, 81);
    ASSERT_NE(record, nullptr);
    const int handle = record->GetHandle();
    EXPECT_EQ(GetIntOption(handle, SOL_SOCKET, SO_BROADCAST), 1);
    std::uint32_t options = 0;
    ASSERT_TRUE(session->GetSocketOptions(3, options));
    EXPECT_EQ(options, 81u);
    // The word keeps 81; the socket mirrors the new bits: broadcast and reuse off, non-blocking on.
    ASSERT_TRUE(session->SetSocketOptions(3, kOptionNonBlocking));
    ASSERT_TRUE(session->GetSocketOptions(3, options));
    EXPECT_EQ(options, 81u);
    EXPECT_EQ(GetIntOption(handle, SOL_SOCKET, SO_BROADCAST), 0);
    EXPECT_EQ(GetIntOption(handle, SOL_SOCKET, SO_REUSEADDR), 0);
    EXPECT_NE(fcntl(handle, F_GETFL) & O_NONBLOCK, 0);

    ASSERT_TRUE(session->SetSocketFlags(3, 7));
    std::uint32_t flags = 0;
    ASSERT_TRUE(session->GetSocketFlags(3, flags));
    EXPECT_EQ(flags, 7u);

    std::vector<NetAddress> peers{Loopback(5)};
    EXPECT_TRUE(session->GetConnectionPeers(3, peers));
    EXPECT_TRUE(peers.empty());

    NetAddress untouched("127.0.0.5", 5);
    int type = 99;
    EXPECT_FALSE(session->HasSocket(8));
    EXPECT_FALSE(session->GetSocketType(8, type));
    EXPECT_EQ(type, 99);
    EXPECT_FALSE(session->GetSocketAddress(8, untouched));
    EXPECT_EQ(untouched, NetAddress("127.0.0.5", 5));
    EXPECT_FALSE(session->GetSocketPeerAddress(8, untouched));
    EXPECT_FALSE(session->SetSocketOptions(8, 1));
    EXPECT_FALSE(session->SetSocketFlags(8, 1));
    EXPECT_FALSE(session->GetConnectionFlags(3, Loopback(5), flags));
    EXPECT_FALSE(session->SetConnectionOptions(3, Loopback(5), 1));
    EXPECT_FALSE(session->GetConnectionOptions(3, Loopback(5), options));
    EXPECT_FALSE(session->SetConnectionFlags(3, Loopback(5), 1));
    EXPECT_FALSE(session->GetConnectionAddress(3, Loopback(5), untouched));
    EXPECT_FALSE(session->Listen(8, 1));
    EXPECT_FALSE(session->Connect(8, Loopback(5)));
    EventList events;
    EXPECT_FALSE(session->Receive(8, events));
}

TEST_F(SessionSockets, ConnectionOptionsAndFlagsChangeOnlyThatConnection)
{
    const NetAddress server = OpenListener(0, 0);
    NetSocket client;
    ASSERT_TRUE(client.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(client.Connect(server));
    NetAddress peer;
    ASSERT_TRUE(session->Accept(2, peer));
    ASSERT_TRUE(session->SetConnectionOptions(2, peer, kOptionNoDelay | kOptionKeepAlive));
    std::uint32_t options = 0;
    ASSERT_TRUE(session->GetConnectionOptions(2, peer, options));
    EXPECT_EQ(options, kOptionNoDelay | kOptionKeepAlive);
    ASSERT_TRUE(session->GetSocketOptions(2, options));
    EXPECT_EQ(options, 0u);
    ASSERT_TRUE(session->SetConnectionFlags(2, peer, kSocketServedByIoThread));
    SendRaw(client, Message(8, 0));
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1)) << "served once its flag is set";
    ASSERT_TRUE(session->CloseConnection(2, peer, true));
    EXPECT_FALSE(session->HasConnection(2, peer));
    EXPECT_TRUE(session.WaitForCount(kConnectionClosed, 1));
    EXPECT_FALSE(session->CloseConnection(2, peer, false));
}

TEST_F(SessionSockets, LinesAboutBrokenStreamsHaveABudget)
{
    // Eight peers each break their stream: five lines, then one saying the rest are not told.
    const NetAddress server = OpenListener();
    Bytes frame = Message(1, 0);
    MessageHeader(1, 0).Write(frame.data());
    testing::internal::CaptureStderr();
    constexpr std::size_t kPeers = 8;
    NetSocket peers[kPeers];
    for (std::size_t i = 0; i < kPeers; ++i)
    {
        ASSERT_TRUE(peers[i].Open(kSocketStream, Loopback()));
        ASSERT_TRUE(peers[i].Connect(server));
        SendRaw(peers[i], frame);
        ASSERT_TRUE(session.WaitForCount(kConnectionClosed, i + 1));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const auto count = [&said](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("closing stream of socket 2 with 127.0.0.1 : "), 5u) << said;
    EXPECT_EQ(count("further closed streams of this session are not reported"), 1u) << said;
}

TEST_F(SessionSockets, AtMostSixtyFourSocketsAreWatchedForReading)
{
    constexpr int kSockets = 65;
    std::vector<NetAddress> addresses;
    for (int id = 100; id < 100 + kSockets; ++id)
    {
        ASSERT_NE(session->OpenSocket(id, kSocketDatagram, Loopback(), kSocketServedByIoThread, 0), nullptr);
        addresses.push_back(AddressOf(id));
    }
    NetSocket peer;
    ASSERT_TRUE(peer.Open(kSocketDatagram, Loopback()));
    SendDatagram(peer, Message(65, 0), addresses.back());
    SendDatagram(peer, Message(1, 0), addresses.front());
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
    session.WaitFor([] { return false; }, std::chrono::milliseconds(30));
    ASSERT_EQ(session.Count(kMessageReceived), 1u) << "the 65th socket in list order is not watched";
    EXPECT_EQ(session.EventsOf(kMessageReceived)[0].socketId, 100);
    // With one socket fewer the last one is watched and its waiting datagram arrives.
    ASSERT_TRUE(session->CloseSocket(100, false));
    ASSERT_TRUE(session.WaitForCount(kMessageReceived, 2));
    EXPECT_EQ(session.EventsOf(kMessageReceived)[1].socketId, 100 + kSockets - 1);
}

TEST_F(SessionSockets, OutOfDescriptorsTheListenerWaitsWithoutSpinningAndAcceptsOnceOneIsFree)
{
    const NetAddress server = OpenListener();
    // The retry waits for a close in the session, not for the clock, until the test says so.
    session->SetAcceptRetryInterval(3600u * 1000u);
    NetSocket early;
    ASSERT_TRUE(early.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(early.Connect(server));
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
    const NetAddress earlyPeer = session.EventsOf(kConnectionAccepted)[0].address;
    // Opened while descriptors are left; connecting them later takes no new one.
    NetSocket late[2];
    for (NetSocket& socket : late)
        ASSERT_TRUE(socket.Open(kSocketStream, Loopback()));
    const auto accepts = [this](bool failed) {
        std::size_t count = 0;
        for (const auto& event : session.EventsOf(kConnectionAccepted))
            count += event.failed == failed ? 1 : 0;
        return count;
    };

    testing::internal::CaptureStderr();
    std::string said;
    {
        DescriptorsTaken taken;
        ASSERT_TRUE(taken.AnyTaken());
        ASSERT_TRUE(late[0].Connect(server));
        ASSERT_TRUE(session.WaitFor([&] { return accepts(true) == 1; }));

        // The connection stays queued and the listener readable, yet for 200 cycles of the I/O
        // thread nothing wakes it and no accept is tried again.
        const std::uint64_t cycles = session->GetIoCycleCount();
        const std::uint64_t wakeUps = session->GetIoWakeUpCount();
        ASSERT_TRUE(session.WaitFor([&] { return session->GetIoCycleCount() >= cycles + 200; }));
        EXPECT_LE(session->GetIoWakeUpCount() - wakeUps, 1u);
        EXPECT_EQ(accepts(true), 1u);
        EXPECT_EQ(accepts(false), 1u);

        // A descriptor the session frees: the waiting connection is taken at once.
        ASSERT_TRUE(session->CloseConnection(2, earlyPeer, false));
        ASSERT_TRUE(session.WaitFor([&] { return accepts(false) == 2; }));

        // Full again; a descriptor freed elsewhere in the process is found at the next retry.
        ASSERT_TRUE(late[1].Connect(server));
        ASSERT_TRUE(session.WaitFor([&] { return accepts(true) >= 2; }));
        taken.Release();
        session->SetAcceptRetryInterval(10);
        ASSERT_TRUE(session.WaitFor([&] { return accepts(false) == 3; }));
    }
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot accept on socket 2: the process has no descriptor left"), std::string::npos) << said;
    EXPECT_EQ(session.EventsOf(kConnectionAccepted).back().socketId, 2);
}

// The engine clock stands where the test puts it while this lives.
class EngineClock
{
public:
    explicit EngineClock(double start)
    {
        now.store(start);
        previous = Core::SetClockFunction(&Read);
    }
    ~EngineClock() { Core::SetClockFunction(previous); }
    EngineClock(const EngineClock&) = delete;
    EngineClock& operator=(const EngineClock&) = delete;
    void Advance(double milliseconds) { now.store(now.load() + milliseconds); }

private:
    static double Read() { return now.load(); }
    static inline std::atomic<double> now{0.0};
    Core::ClockFunction previous = nullptr;
};

// A message of type 6 with a payload asks to be taken in; nothing else does.
bool AsksWithType6(std::uint32_t type, const std::uint8_t*, std::uint32_t length)
{
    return type == 6 && length > 0;
}

// Plain clients that come to a served listener (socket 2) with unconfirmed limits, by index in
// arrival order, and what became of each.
class Arrivals
{
public:
    Arrivals(RecordingSession& host, const NetAddress& listener) : session(host), server(listener) {}

    // Connects from `from` and waits until the I/O thread has taken the connection in or closed it.
    std::size_t Arrive(const char* from)
    {
        clients.push_back(std::make_unique<PlainClient>(from, server));
        PlainClient& client = *clients.back();
        EXPECT_TRUE(client.connected) << from;
        EXPECT_TRUE(NetworkTesting::WaitUntil([&] { return session->HasConnection(2, client.address) || client.HungUp(); }));
        return clients.size() - 1;
    }
    bool Kept(std::size_t index) { return session->HasConnection(2, Address(index)) && !clients[index]->HungUp(); }
    bool Closed(std::size_t index)
    {
        return NetworkTesting::WaitUntil([&] { return clients[index]->HungUp(); }) &&
               !session->HasConnection(2, Address(index));
    }
    // Sends `message` and waits until the host has read it. Events are handled one at a call,
    // with no time budget: the engine clock may stand still.
    void Say(std::size_t index, const Bytes& message)
    {
        const std::size_t heard = session.Count(kMessageReceived);
        ASSERT_TRUE(clients[index]->Send(message));
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            session->ProcessEvents(0, 0, nullptr, nullptr);
            return session.Count(kMessageReceived) > heard;
        }));
    }
    void Ask(std::size_t index) { Say(index, Message(6, 1)); }
    // `count` connections from `from` that leave once the host has taken each in or refused it:
    // accepts of the address that hold no place.
    void Renew(const char* from, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto client = std::make_unique<PlainClient>(from, server);
            ASSERT_TRUE(client->connected) << from;
            const NetAddress gone = client->address;
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return session->HasConnection(2, gone) || client->HungUp(); }));
            client.reset();
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return !session->HasConnection(2, gone); }));
        }
    }
    const NetAddress& Address(std::size_t index) const { return clients[index]->address; }

private:
    RecordingSession& session;
    NetAddress server;
    std::vector<std::unique_ptr<PlainClient>> clients;
};

TEST_F(SessionSockets, UnconfirmedConnectionsAreLimitedAsTheyAreAcceptedByAgeRequestAddressAndConfirmation)
{
    // Three unconfirmed connections in all, two from one address; an hour of grace, so every
    // connection is young until the grace is taken away, which stands for the time passing. No
    // address here opens enough to count as renewing. Events are handled only to learn what the
    // host has read: the limits hold at accept, not in the handler.
    session->SetUnconfirmedLimits(3, 2, 3600.0 * 1000.0, &AsksWithType6);
    Arrivals arrivals(session, OpenListener());

    testing::internal::CaptureStderr();
    const std::size_t a1 = arrivals.Arrive("127.0.0.1");
    const std::size_t b1 = arrivals.Arrive("127.0.0.2");
    const std::size_t a2 = arrivals.Arrive("127.0.0.1");
    EXPECT_TRUE(arrivals.Kept(a1) && arrivals.Kept(b1) && arrivals.Kept(a2));
    // Every one is young: a newcomer beyond its address's limit is closed itself.
    const std::size_t a3 = arrivals.Arrive("127.0.0.1");
    EXPECT_TRUE(arrivals.Closed(a3));

    // a1 asks, which its owner has not read; a2 and b1 say other things (the empty type 6 asks
    // nothing).
    arrivals.Ask(a1);
    arrivals.Say(a2, Message(7, 1));
    arrivals.Say(b1, Message(6, 0));
    // Over the total every place is young or has asked, of calm addresses: a newcomer is closed
    // itself, from an address holding one or none alike.
    const std::size_t b2 = arrivals.Arrive("127.0.0.2");
    EXPECT_TRUE(arrivals.Closed(b2));
    const std::size_t c1 = arrivals.Arrive("127.0.0.3");
    EXPECT_TRUE(arrivals.Closed(c1));
    EXPECT_TRUE(arrivals.Kept(a1) && arrivals.Kept(b1) && arrivals.Kept(a2));

    // The grace passes. Beyond its address's limit: that address's oldest that has not asked
    // (a2; a1 asked).
    session->SetUnconfirmedLimits(3, 2, 0.0, &AsksWithType6);
    const std::size_t a4 = arrivals.Arrive("127.0.0.1");
    EXPECT_TRUE(arrivals.Closed(a2));
    EXPECT_TRUE(arrivals.Kept(a4) && arrivals.Kept(a1) && arrivals.Kept(b1));
    // Over the total: the oldest of any address that has not asked (b1).
    const std::size_t d1 = arrivals.Arrive("127.0.0.4");
    EXPECT_TRUE(arrivals.Closed(b1));
    EXPECT_TRUE(arrivals.Kept(d1) && arrivals.Kept(a1) && arrivals.Kept(a4));

    // A confirmed connection holds no place: the next one comes in with no close.
    EXPECT_TRUE(session->ConfirmConnection(2, arrivals.Address(d1)));
    EXPECT_FALSE(session->ConfirmConnection(2, arrivals.Address(a3)));
    const std::size_t e1 = arrivals.Arrive("127.0.0.5");
    EXPECT_TRUE(arrivals.Kept(e1) && arrivals.Kept(a1) && arrivals.Kept(a4) && arrivals.Kept(d1));
    const std::string said = testing::internal::GetCapturedStderr();

    // Only the connections taken in made events; each closed one made its closing event.
    ASSERT_TRUE(session.WaitFor([&] { return session.Count(kConnectionClosed) == 2; }));
    EXPECT_EQ(session.Count(kConnectionAccepted), 6u);
    for (const std::size_t index : {a3, b2, c1})
        EXPECT_NE(said.find("refused the connection from " + arrivals.Address(index).ToString().ToStd() +
                            " on socket 2: too many unconfirmed connections" + (index == a3 ? " from its address\n" : "\n")),
                  std::string::npos)
            << said;
    for (const std::size_t index : {a2, b1})
        EXPECT_NE(said.find("closed the connection from " + arrivals.Address(index).ToString().ToStd() +
                            " on socket 2 for a newer one: too many unconfirmed connections" +
                            (index == a2 ? " from its address\n" : "\n")),
                  std::string::npos)
            << said;
}

TEST_F(SessionSockets, AnAddressThatRenewsItsConnectionsGivesUpItsPlacesToNewcomersThatOpenedFewer)
{
    // Five places, two from one address, a second of grace; the engine clock stands still unless
    // the test moves it. 127.0.0.9 opens connections again and again (six or more accepts
    // lately: renewing); the others open one or two (calm).
    EngineClock clock(1000.0);
    session->SetUnconfirmedLimits(5, 2, 1000.0, &AsksWithType6);
    Arrivals arrivals(session, OpenListener());
    testing::internal::CaptureStderr();
    arrivals.Renew("127.0.0.9", 5);
    const std::size_t r1 = arrivals.Arrive("127.0.0.9");
    const std::size_t a1 = arrivals.Arrive("127.0.0.1");
    const std::size_t r2 = arrivals.Arrive("127.0.0.9");
    const std::size_t b1 = arrivals.Arrive("127.0.0.2");
    const std::size_t c1 = arrivals.Arrive("127.0.0.3");
    arrivals.Ask(r2);
    arrivals.Ask(b1);
    EXPECT_TRUE(arrivals.Kept(r1) && arrivals.Kept(a1) && arrivals.Kept(r2) && arrivals.Kept(b1) && arrivals.Kept(c1));

    // A renewing newcomer at its address's limit takes no young or asked place of its own
    // address, nor of the calm ones.
    const std::size_t r3 = arrivals.Arrive("127.0.0.9");
    EXPECT_TRUE(arrivals.Closed(r3));
    // A calm newcomer takes a place of the renewing address: its oldest that has not asked (r1),
    // and then its asked one (r2), also when the newcomer's own address holds a place.
    const std::size_t d1 = arrivals.Arrive("127.0.0.4");
    EXPECT_TRUE(arrivals.Closed(r1));
    EXPECT_TRUE(arrivals.Kept(d1) && arrivals.Kept(r2));
    const std::size_t a2 = arrivals.Arrive("127.0.0.1");
    EXPECT_TRUE(arrivals.Closed(r2));
    EXPECT_TRUE(arrivals.Kept(a2));
    // No renewing address holds a place now: calm young and asked ones keep theirs.
    const std::size_t e1 = arrivals.Arrive("127.0.0.5");
    EXPECT_TRUE(arrivals.Closed(e1));
    EXPECT_TRUE(arrivals.Kept(a1) && arrivals.Kept(b1) && arrivals.Kept(c1) && arrivals.Kept(d1) && arrivals.Kept(a2));

    // The grace passes: a second, three steps of 256 ms, which take the renewing address's count
    // of eight to seven, and with this newcomer's accept to eight. A renewing newcomer takes the
    // oldest place past the grace that has not asked (a1; b1 asked).
    clock.Advance(1000.0);
    const std::size_t r4 = arrivals.Arrive("127.0.0.9");
    EXPECT_TRUE(arrivals.Closed(a1));
    EXPECT_TRUE(arrivals.Kept(r4) && arrivals.Kept(b1));

    // Eight seconds more, two half-lives: 127.0.0.9 has opened only a few lately and is calm
    // again, so with the grace long again its young place is kept from a calm newcomer.
    clock.Advance(8192.0);
    session->SetUnconfirmedLimits(5, 2, 3600.0 * 1000.0, &AsksWithType6);
    const std::size_t f1 = arrivals.Arrive("127.0.0.6");
    EXPECT_TRUE(arrivals.Closed(f1));
    EXPECT_TRUE(arrivals.Kept(r4));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::size_t index : {r1, r2})
        EXPECT_NE(said.find("closed the connection from " + arrivals.Address(index).ToString().ToStd() +
                            " on socket 2 for a newer one: its address keeps opening connections\n"),
                  std::string::npos)
            << said;
}

TEST_F(SessionSockets, TheRenewingAddressThatOpenedTheMostGivesAPlaceAndTiesGoToTheOldestPlace)
{
    // Three places, three from one address, an hour of grace; the engine clock stands still, so
    // counts of accepts are whole numbers and may tie.
    EngineClock clock(1000.0);
    session->SetUnconfirmedLimits(3, 3, 3600.0 * 1000.0, &AsksWithType6);
    Arrivals arrivals(session, OpenListener());
    const QuietStderr quiet;
    arrivals.Renew("127.0.0.8", 6);
    arrivals.Renew("127.0.0.9", 7);
    // 127.0.0.8 at seven accepts holds the oldest place, 127.0.0.9 at eight a younger one: the
    // one that opened more gives.
    const std::size_t p8 = arrivals.Arrive("127.0.0.8");
    const std::size_t p9 = arrivals.Arrive("127.0.0.9");
    const std::size_t c1 = arrivals.Arrive("127.0.0.1");
    const std::size_t n1 = arrivals.Arrive("127.0.0.2");
    EXPECT_TRUE(arrivals.Closed(p9));
    EXPECT_TRUE(arrivals.Kept(p8) && arrivals.Kept(c1) && arrivals.Kept(n1));

    // Nine accepts each: the tie goes to the address whose oldest place is older.
    ASSERT_TRUE(session->ConfirmConnection(2, arrivals.Address(c1)));
    arrivals.Renew("127.0.0.8", 2);
    const std::size_t q9 = arrivals.Arrive("127.0.0.9");
    const std::size_t n2 = arrivals.Arrive("127.0.0.3");
    EXPECT_TRUE(arrivals.Closed(p8));
    EXPECT_TRUE(arrivals.Kept(q9) && arrivals.Kept(n1) && arrivals.Kept(n2));

    // Of the address that gives, its oldest that has not asked goes before an older one that
    // has asked.
    ASSERT_TRUE(session->ConfirmConnection(2, arrivals.Address(n1)));
    const std::size_t s9 = arrivals.Arrive("127.0.0.9");
    arrivals.Ask(q9);
    const std::size_t n3 = arrivals.Arrive("127.0.0.4");
    EXPECT_TRUE(arrivals.Closed(s9));
    EXPECT_TRUE(arrivals.Kept(q9) && arrivals.Kept(n2) && arrivals.Kept(n3));
}

TEST_F(SessionSockets, ARenewingNewcomerTakesAPlaceOnlyOfAnAddressThatOpenedMore)
{
    // Two places, two from one address, an hour of grace; the engine clock stands still. A
    // household that has come back again and again (127.0.0.8, renewing) still gets in past a
    // flood that opens more (127.0.0.9); the flood does not get back in past it.
    EngineClock clock(1000.0);
    session->SetUnconfirmedLimits(2, 2, 3600.0 * 1000.0, &AsksWithType6);
    Arrivals arrivals(session, OpenListener());
    const QuietStderr quiet;
    arrivals.Renew("127.0.0.8", 5);
    arrivals.Renew("127.0.0.9", 7);
    const std::size_t p1 = arrivals.Arrive("127.0.0.9");
    const std::size_t p2 = arrivals.Arrive("127.0.0.9");
    arrivals.Ask(p2);
    // Six accepts against nine: the flood's oldest silent place goes, then its asked one.
    const std::size_t h1 = arrivals.Arrive("127.0.0.8");
    EXPECT_TRUE(arrivals.Closed(p1));
    EXPECT_TRUE(arrivals.Kept(h1) && arrivals.Kept(p2));
    const std::size_t h2 = arrivals.Arrive("127.0.0.8");
    EXPECT_TRUE(arrivals.Closed(p2));
    EXPECT_TRUE(arrivals.Kept(h1) && arrivals.Kept(h2));
    // Ten against seven: the flood's newcomer takes nothing of an address that opened fewer.
    const std::size_t p3 = arrivals.Arrive("127.0.0.9");
    EXPECT_TRUE(arrivals.Closed(p3));
    // Equal counts give nothing: 127.0.0.7 at ten holds a place, 127.0.0.6 comes at ten.
    ASSERT_TRUE(session->ConfirmConnection(2, arrivals.Address(h1)));
    arrivals.Renew("127.0.0.7", 9);
    arrivals.Renew("127.0.0.6", 9);
    const std::size_t q1 = arrivals.Arrive("127.0.0.7");
    const std::size_t e1 = arrivals.Arrive("127.0.0.6");
    EXPECT_TRUE(arrivals.Closed(e1));
    EXPECT_TRUE(arrivals.Kept(q1) && arrivals.Kept(h2));
}

TEST_F(SessionSockets, AHeavyRenewerStaysKnownThroughAFloodFromThousandsOfAddresses)
{
    // Two places, both held by calm young ones, so each of 2,000 connections from addresses of
    // their own is refused; their counts fill the table of recent accepts many times over and
    // push one another out, not the address that opened six.
    EngineClock clock(1000.0);
    session->SetUnconfirmedLimits(2, 2, 3600.0 * 1000.0, &AsksWithType6);
    // A queue long enough for a batch: a handshake the queue drops is tried again a second later.
    ASSERT_NE(session->OpenSocket(2, kSocketStream, Loopback(), kSocketServedByIoThread, 0), nullptr);
    ASSERT_TRUE(session->Listen(2, static_cast<int>(Beck_Session::kLargestBacklog)));
    const NetAddress server = AddressOf(2);
    Arrivals arrivals(session, server);
    const QuietStderr quiet;
    arrivals.Renew("127.0.0.9", 6);
    const std::size_t c1 = arrivals.Arrive("127.0.0.1");
    arrivals.Arrive("127.0.0.2");
    constexpr int kAddresses = 2000;
    constexpr int kBatch = 200;
    for (int first = 0; first < kAddresses; first += kBatch)
    {
        std::vector<std::unique_ptr<PlainClient>> batch;
        for (int i = first; i < first + kBatch; ++i)
        {
            const std::string from = "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            batch.push_back(std::make_unique<PlainClient>(from.c_str(), server));
            ASSERT_TRUE(batch.back()->connected) << from;
        }
        for (const auto& client : batch)
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return client->HungUp(); })) << client->address.ToString().ToStd();
    }
    // Still renewing: its newcomer, taken in below the limit, gives its place to a calm one.
    ASSERT_TRUE(session->ConfirmConnection(2, arrivals.Address(c1)));
    const std::size_t r1 = arrivals.Arrive("127.0.0.9");
    EXPECT_TRUE(arrivals.Kept(r1));
    const std::size_t n1 = arrivals.Arrive("127.0.0.3");
    EXPECT_TRUE(arrivals.Closed(r1));
    EXPECT_TRUE(arrivals.Kept(n1));
}

TEST_F(SessionSockets, TheSynchronousAcceptKeepsTheUnconfirmedLimitsToo)
{
    session->SetUnconfirmedLimits(1, 0, 3600.0 * 1000.0);
    const NetAddress server = OpenListener(0, 0);
    PlainClient first("127.0.0.1", server);
    PlainClient second("127.0.0.2", server);
    ASSERT_TRUE(first.connected && second.connected);
    NetAddress peer;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(session->Accept(2, peer));
    EXPECT_EQ(peer, first.address);
    EXPECT_FALSE(session->Accept(2, peer));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(NetworkTesting::WaitUntil([&] { return second.HungUp(); }));
    EXPECT_FALSE(first.HungUp());
    EXPECT_FALSE(session->HasConnection(2, second.address));
}

} // namespace
