// LAN announcements on loopback (127.255.255.255, ports the system chooses): the scope rule,
// announcements heard by a listener served by the I/O thread, packet replacement while the
// thread sends, the answers without a broadcast, and stopping.

#include "network/Network_BroadcastData.h"
#include "network/Network_Session.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using namespace Network;
using NetworkTesting::Bytes;
using NetworkTesting::RecordingSession;

// Loopback's broadcast address. It serves as both target and listen address, so these tests need
// no real network interface.
constexpr const char* kLoopbackBroadcast = "127.255.255.255";

TEST(BroadcastScope, TrailingBytesOfTheHostAddressBecome255)
{
    const NetAddress host("192.168.1.20", 0);
    struct Case
    {
        int scope;
        const char* target;
    };
    const Case cases[] = {{1, "192.168.1.255"}, {2, "192.168.255.255"}, {3, "192.255.255.255"},
                          {0, "255.255.255.255"}, {4, "255.255.255.255"}, {-1, "255.255.255.255"}};
    for (const Case& c : cases)
    {
        const NetAddress target = ScopeBroadcastAddress(host, c.scope, 3000);
        EXPECT_EQ(target.GetHostText(), c.target) << "scope " << c.scope;
        EXPECT_EQ(target.GetPort(), 3000);
        EXPECT_EQ(target.GetBytes()[0], 2) << "family 2";
    }
}

// Counting bytes that wrap modulo 256, the same rule Message uses, so a received payload can be
// compared to a rebuilt one.
Bytes Payload(std::size_t length, std::uint8_t first)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

class Announcements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The overrides are set through operator-> before Init. Both sessions then run in mode 0,
        // so every wait below pumps the session it waits on.
        host->SetBroadcastAddressOverride(kLoopbackBroadcast);
        listener->SetListenAddressOverride(kLoopbackBroadcast);
        ASSERT_TRUE(host.Init());
        ASSERT_TRUE(listener.Init());
        ASSERT_TRUE(listener->OpenBroadcastListener(0));
        NetAddress bound;
        // The listener's socket is expected to be id 1. Its bound port, chosen by the system since
        // 0 was asked, becomes the target for every broadcast.
        ASSERT_TRUE(listener->GetSocketAddress(1, bound));
        port = bound.GetPort();
        ASSERT_NE(port, 0);
    }

    // Waits for announcements until one has the given total length; answers it.
    bool WaitForLength(std::uint32_t length)
    {
        // Matches on the total length including the 8-byte header, so a 60-byte payload is found
        // as 68.
        return listener.WaitFor([&] {
            for (const auto& event : listener.EventsOf(kMessageReceived))
                if (event.messageLength == length)
                    return true;
            return false;
        });
    }

    RecordingSession host;
    RecordingSession listener;
    std::uint16_t port = 0;
};

TEST_F(Announcements, TheListenerHearsEachFramedPacketWithItsSender)
{
    const Bytes payload = Payload(40, 1);
    // The third and fourth arguments are the interval and the message type, as the other tests
    // show by varying them.
    ASSERT_TRUE(host->StartBroadcast(port, 1, 5, 0, payload.data(), 40, 0));
    ASSERT_TRUE(listener.WaitForCount(kMessageReceived, 2));
    NetAddress sender;
    ASSERT_TRUE(host->GetSocketAddress(0, sender));
    for (const auto& event : listener.EventsOf(kMessageReceived))
    {
        EXPECT_EQ(event.socketId, 1);
        EXPECT_EQ(event.messageType, 0u);
        // 48 is the 40-byte payload plus the 8-byte header.
        EXPECT_EQ(event.messageLength, 48u);
        EXPECT_EQ(event.payload, payload);
        // The sender seen is the host's socket 0, from 127.0.0.1.
        EXPECT_EQ(event.address.GetPort(), sender.GetPort());
        EXPECT_EQ(event.address.GetHostText(), "127.0.0.1");
    }
    NetAddress target;
    // Socket 0's peer is the broadcast target, not a real peer.
    ASSERT_TRUE(host->GetSocketPeerAddress(0, target));
    EXPECT_EQ(target.GetPort(), port);
    EXPECT_EQ(target.GetHostText(), kLoopbackBroadcast);
}

TEST_F(Announcements, AReplacedPayloadChangesTheDatagramsFromTheNextSendOn)
{
    ASSERT_TRUE(host->StartBroadcast(port, 1, 2, 7, Payload(60, 0).data(), 60, 0));
    ASSERT_TRUE(WaitForLength(68));
    ASSERT_TRUE(host->SetBroadcastPacket(Payload(20, 9).data(), 20));
    // Once a 28-byte message is seen, the replacement is in effect. Clearing the old events leaves
    // only later ones, which must all be new.
    ASSERT_TRUE(WaitForLength(28));
    listener.ClearEvents();
    ASSERT_TRUE(listener.WaitForCount(kMessageReceived, 3));
    for (const auto& event : listener.EventsOf(kMessageReceived))
    {
        EXPECT_EQ(event.messageLength, 28u) << "never the old length again";
        EXPECT_EQ(event.messageType, 7u) << "the type stays";
        EXPECT_EQ(event.payload, Payload(20, 9));
    }
    ASSERT_TRUE(host->SetBroadcastPacket(Payload(60, 3).data(), 60));
    ASSERT_TRUE(WaitForLength(68));
    // A null packet of length 0 still sends a header-only message of 8 bytes.
    ASSERT_TRUE(host->SetBroadcastPacket(nullptr, 0));
    ASSERT_TRUE(WaitForLength(8));
}

TEST_F(Announcements, AnswersWithAndWithoutABroadcast)
{
    const Bytes payload = Payload(4, 0);
    // With no broadcast running, both calls answer false.
    EXPECT_FALSE(host->SetBroadcastPacket(payload.data(), 4));
    EXPECT_FALSE(host->StopBroadcast());
    ASSERT_TRUE(host->StartBroadcast(port, 1, 50, 0, payload.data(), 4, 0));
    EXPECT_FALSE(host->StartBroadcast(port, 1, 50, 0, payload.data(), 4, 0)) << "one runs already";
    EXPECT_TRUE(host->StopBroadcast());
    EXPECT_FALSE(host->StopBroadcast());
    EXPECT_FALSE(host->SetBroadcastPacket(payload.data(), 4));
    // Stopping closes the sender, socket 0.
    ASSERT_TRUE(host.WaitForCount(kSocketClosed, 1));
    EXPECT_EQ(host.EventsOf(kSocketClosed)[0].socketId, 0);

    // Stopped and started again (announcements of the first run may still be on their way).
    ASSERT_TRUE(host->StartBroadcast(port, 1, 5, 3, payload.data(), 4, 0));
    EXPECT_TRUE(listener.WaitFor([&] {
        for (const auto& event : listener.EventsOf(kMessageReceived))
            if (event.messageType == 3)
                return true;
        return false;
    }));
}

TEST_F(Announcements, IntervalZeroKeepsSendingWhileThePacketIsReplaced)
{
    ASSERT_TRUE(host->StartBroadcast(port, 1, 0, 0, Payload(16, 0).data(), 16, 0));
    // The main thread replaces the packet while the thread sends (ThreadSanitizer watches).
    for (std::uint32_t i = 0; i < 200; ++i)
    {
        // Lengths run from 8 to 97. For example, i = 7 gives 8 + 91 % 90 = 9 bytes counting up
        // from 7.
        const std::uint32_t length = 8 + (i * 13) % 90;
        ASSERT_TRUE(host->SetBroadcastPacket(Payload(length, static_cast<std::uint8_t>(i)).data(), length));
    }
    ASSERT_TRUE(listener.WaitForCount(kMessageReceived, 50));
    for (const auto& event : listener.EventsOf(kMessageReceived))
    {
        ASSERT_GE(event.payload.size(), 8u);
        // Each payload must be one unbroken counting run from its first byte. A packet mixing two
        // versions would break the run.
        EXPECT_EQ(event.payload, Payload(event.payload.size(), event.payload[0])) << "never a mixed packet";
    }
}

TEST_F(Announcements, ClosingTheListenerStopsDelivery)
{
    ASSERT_TRUE(host->StartBroadcast(port, 1, 2, 0, nullptr, 0, 0));
    ASSERT_TRUE(listener.WaitForCount(kMessageReceived, 1));
    ASSERT_TRUE(listener->StopBroadcastListener(true));
    ASSERT_TRUE(listener.WaitForCount(kSocketClosed, 1));
    // A WaitFor whose condition never holds just pumps for the given time. This drains what was
    // already in flight before the count is taken.
    listener.WaitFor([] { return false; }, std::chrono::milliseconds(20));
    const std::size_t heard = listener.Count(kMessageReceived);
    listener.WaitFor([] { return false; }, std::chrono::milliseconds(30));
    // A count that grew during the second 30 ms would mean delivery continued after closing.
    EXPECT_EQ(listener.Count(kMessageReceived), heard);
    // Nothing is open any more, so the second stop answers false.
    EXPECT_FALSE(listener->StopBroadcastListener(false));
}

TEST_F(Announcements, AnOverrideThatIsNotDottedRefusesToStart)
{
    host->SetBroadcastAddressOverride("broadcast please");
    EXPECT_FALSE(host->StartBroadcast(port, 1, 5, 0, nullptr, 0, 0));
    // The refused start leaves no sender socket behind.
    EXPECT_FALSE(host->HasSocket(0));
    listener->SetListenAddressOverride("nowhere");
    EXPECT_FALSE(listener->OpenBroadcastListener(0));
}

TEST_F(Announcements, TheEnvironmentChoosesTargetAndListenAddressWhenNoSetterDoes)
{
    const char* savedBroadcast = std::getenv(Beck_Session::kBroadcastAddressVariable);
    const std::string previous = savedBroadcast ? savedBroadcast : "";
    // The environment variable is saved here and restored at the end, so later tests see it
    // unchanged.
    setenv(Beck_Session::kBroadcastAddressVariable, kLoopbackBroadcast, 1);
    // Clears the override set in SetUp, so only the variable can choose the target. The listener
    // keeps its own override from SetUp.
    host->SetBroadcastAddressOverride(nullptr);
    ASSERT_TRUE(host->StartBroadcast(port, 1, 5, 0, nullptr, 0, 0));
    NetAddress target;
    ASSERT_TRUE(host->GetSocketPeerAddress(0, target));
    EXPECT_EQ(target.GetHostText(), kLoopbackBroadcast);
    ASSERT_TRUE(listener.WaitForCount(kMessageReceived, 1));
    if (savedBroadcast)
        setenv(Beck_Session::kBroadcastAddressVariable, previous.c_str(), 1);
    else
        unsetenv(Beck_Session::kBroadcastAddressVariable);
}

TEST(AnnouncementCounts, DescriptorsAndThreadsComeBackAfterBroadcastingSessions)
{
    // Snapshots are taken before the session exists. Every thread it starts must end, and the
    // descriptor count must come back exactly.
    const NetworkTesting::ThreadIds threads = NetworkTesting::ListThreads();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    {
        RecordingSession host;
        host->SetBroadcastAddressOverride(kLoopbackBroadcast);
        ASSERT_TRUE(host.Init());
        // No listener is needed, so any free port serves as the target.
        const std::uint16_t port = NetworkTesting::FreeLoopbackPort(kSocketDatagram);
        ASSERT_TRUE(host->StartBroadcast(port, 1, 1, 0, nullptr, 0, 0));
        // Shut down while the broadcast runs: the thread is stopped and joined first.
    }
    EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(threads), "");
    EXPECT_EQ(NetworkTesting::CountOpenDescriptors(), descriptors);
}

} // namespace
