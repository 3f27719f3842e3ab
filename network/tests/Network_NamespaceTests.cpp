// Sessions inside private network namespaces: the local host address found on the namespace's
// own interfaces, and LAN announcements with the game's values (scope 1, port 3000, a listener
// on the any address) heard across a veth pair, the listener joining through the announced
// stream address. Skipped when the kernel refuses user namespaces.

#include "network/Network_BroadcastData.h"
#include "network/Network_NetworkManager.h"
#include "network/Network_SocketErrors.h"
#include "network/testing/Network_NamespaceRunner.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Network;
using NetworkTesting::RecordingSession;

constexpr std::uint16_t kGamePort = 3000;

#define RUN_IN_NAMESPACE(...)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        const auto outcome = NetworkTesting::RunInNetworkNamespace(__VA_ARGS__);                                       \
        if (!outcome.ran)                                                                                              \
            GTEST_SKIP() << outcome.skipReason;                                                                        \
        EXPECT_EQ(outcome.failure, "");                                                                                \
    } while (false)

bool FailingLookup(const char*, unsigned int*)
{
    return false;
}

bool LoopbackLookup(const char*, unsigned int* address)
{
    *address = NetAddress("127.0.1.1", 0).GetAddress();
    return true;
}

TEST(NetworkNamespace, WithOnlyLoopbackTheHostNameDecidesTheLocalAddress)
{
    RUN_IN_NAMESPACE([]() -> std::string {
        Beck_Session session;
        const HostLookupFunction previous = SetHostLookup(&FailingLookup);
        const bool failed = !session.LookUpLocalHost();
        SetHostLookup(&LoopbackLookup);
        const bool found = session.LookUpLocalHost();
        SetHostLookup(previous);
        if (!failed)
            return "a host name that does not resolve must fail the look-up";
        if (!found || session.GetHostAddressText() != "127.0.1.1")
            return "the host name's address was not taken: " + std::string(session.GetHostAddressText().c_str());
        return "";
    });
}

TEST(NetworkNamespace, TheFirstBroadcastInterfaceIsTheLocalHostAddress)
{
    RUN_IN_NAMESPACE(
        []() -> std::string {
            Beck_Session session;
            if (!session.LookUpLocalHost())
                return "no local host address";
            if (session.GetHostAddressText() != NetworkTesting::kNamespaceHostAddress)
                return "local host address " + std::string(session.GetHostAddressText().c_str());
            const NetAddress target = ScopeBroadcastAddress(session.GetLocalHostAddress(), 1, kGamePort);
            if (target.GetHostText() != NetworkTesting::kNamespaceBroadcastAddress)
                return "scope 1 target " + std::string(target.GetHostText().c_str());
            return "";
        },
        []() -> std::string { return ""; });
}

// The announcement payload the multiplayer layer sends: server address, maximum and current
// players, password flag, session name and network id.
std::vector<std::uint8_t> Announcement(const NetAddress& server)
{
    std::vector<std::uint8_t> payload(server.GetBytes().begin(), server.GetBytes().end());
    const auto put32 = [&payload](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            payload.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put32(4);
    put32(1);
    payload.push_back(0);
    const std::string name = "lan game";
    put32(static_cast<std::uint32_t>(name.size() + 1));
    payload.insert(payload.end(), name.begin(), name.end());
    payload.push_back(0);
    payload.push_back(0); // empty network id
    return payload;
}

TEST(NetworkNamespace, ALanAnnouncementIsHeardOnTheOtherMachineWhichThenJoins)
{
    const auto host = []() -> std::string {
        RecordingSession session;
        // The runner cleared the address variables: the host finds its interface.
        if (!session.Init(false, 0, 1, 1, nullptr))
            return "host session did not start";
        if (session->GetHostAddressText() != NetworkTesting::kNamespaceHostAddress)
            return "host address " + std::string(session->GetHostAddressText().c_str());
        if (!session->StartServer(NetAddress(session->GetHostAddressText().c_str(), 0), 4))
            return "no server";
        NetAddress server;
        session->GetSocketAddress(2, server);
        const auto payload = Announcement(server);
        if (!session->StartBroadcast(kGamePort, 1, 250, 0, payload.data(), static_cast<std::uint32_t>(payload.size()), 0))
            return "no broadcast";
        NetAddress target;
        session->GetSocketPeerAddress(0, target);
        if (target.GetHostText() != NetworkTesting::kNamespaceBroadcastAddress || target.GetPort() != kGamePort)
            return "announcements go to " + std::string(target.ToString().c_str());
        if (!session.WaitForCount(kConnectionAccepted, 1, NetworkTesting::kDefaultDeadline))
            return "nobody joined";
        const auto accepted = session.EventsOf(kConnectionAccepted)[0];
        if (accepted.address.GetHostText() != NetworkTesting::kNamespacePeerAddress)
            return "joined from " + std::string(accepted.address.ToString().c_str());
        session->StopBroadcast();
        return "";
    };
    const auto client = []() -> std::string {
        RecordingSession session;
        if (!session.Init(false, 0, 1, 1, nullptr))
            return "client session did not start";
        if (!session->OpenBroadcastListener(kGamePort))
            return "no listener on the game's port";
        NetAddress bound;
        session->GetSocketAddress(1, bound);
        if (bound.GetAddress() != 0)
            return "the listener is bound to " + std::string(bound.ToString().c_str());
        if (!session.WaitForCount(kMessageReceived, 1, NetworkTesting::kDefaultDeadline))
            return "no announcement heard";
        const auto heard = session.EventsOf(kMessageReceived)[0];
        if (heard.socketId != 1 || heard.messageType != 0 || heard.address.GetHostText() != NetworkTesting::kNamespaceHostAddress)
            return "announcement from " + std::string(heard.address.ToString().c_str());
        if (heard.payload.size() < 16 + 4 + 4 + 1 + 4 + 2)
            return "announcement too short";
        NetAddress server;
        server.SetBytes(heard.payload.data());
        server.UpdateHostText();
        if (!session->OpenSocket(3, kSocketStream, NetAddress(NetworkTesting::kNamespacePeerAddress, 0), 0, 0) ||
            !session->Connect(3, server))
            return "could not join " + std::string(server.ToString().c_str());
        return "";
    };
    RUN_IN_NAMESPACE(host, client);
}

// A stream socket and a datagram socket on one port, in namespaces whose ports run 20000 to
// 20009. The system picks a port for one kind of socket without looking at the other kind's, so
// each kind's pick fails where the other kind holds most of the range: with every odd port (the
// ones this kernel gives a bound stream first) held for datagrams, the stream's pick is never
// free for datagrams; with nine held by listeners, the datagram's pick seldom finds the one left
// for streams; with nine held for datagrams, the stream's pick seldom finds the one left for
// datagrams. The other pick gives a port free for both every time, so a caller that alternates
// the two, stream first, finds one at its first or second try.
struct HeldRange
{
    const char* name;
    int type;
    int count;
    bool oddPorts; // else ports of the system's choosing
    int sureAttempt;
};

std::string ChooseWhereHeld(const HeldRange& c)
{
    std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "w");
    if (!range)
        return "the port range cannot be set";
    std::fputs("20000 20009", range);
    if (std::fclose(range) != 0)
        return "the port range cannot be set";
    std::vector<NetSocket> held(static_cast<std::size_t>(c.count));
    std::string failure;
    for (int i = 0; i < c.count && failure.empty(); ++i)
    {
        const auto port = static_cast<std::uint16_t>(c.oddPorts ? 20001 + 2 * i : 0);
        NetSocket& socket = held[static_cast<std::size_t>(i)];
        const NetAddress address =
            c.type == kSocketDatagram ? NetAddress("0.0.0.0", port) : NetworkTesting::Loopback(port);
        if (!socket.Open(c.type, address) || (c.type == kSocketStream && !socket.Listen(1)))
            failure = "port " + std::to_string(i + 1) + " cannot be held";
    }
    int otherFound = 0;
    for (int round = 0; round < 20 && failure.empty(); ++round)
    {
        for (const int attempt : {0, 1})
        {
            NetSocket probe;
            NetAddress chosen;
            const bool found = ChooseSharedPort(NetworkTesting::Loopback(0), attempt, probe, chosen);
            probe.Close();
            NetSocket stream;
            NetSocket datagram;
            if (found && !(stream.Open(kSocketStream, chosen) && datagram.Open(kSocketDatagram, chosen)))
                failure = "port " + std::to_string(chosen.GetPort()) + " is not free for both";
            datagram.Close();
            stream.Close();
            if (attempt == c.sureAttempt && !found)
                failure = "no shared port in round " + std::to_string(round);
            otherFound += attempt != c.sureAttempt && found ? 1 : 0;
        }
    }
    for (NetSocket& socket : held)
        socket.Close();
    if (failure.empty() && otherFound == 20)
        failure = "the other pick was free for both every time: no fault shown";
    return failure;
}

TEST(NetworkNamespace, ASharedPortIsFreeForBothKindsOfSocket)
{
    constexpr HeldRange kCases[] = {
        {"odd ports held for datagrams", kSocketDatagram, 5, true, 1},
        {"nine ports held by listeners", kSocketStream, 9, false, 0},
        {"nine ports held for datagrams", kSocketDatagram, 9, false, 1},
    };
    for (const HeldRange& c : kCases)
    {
        SCOPED_TRACE(c.name);
        RUN_IN_NAMESPACE([&c] { return ChooseWhereHeld(c); });
    }
}

} // namespace
