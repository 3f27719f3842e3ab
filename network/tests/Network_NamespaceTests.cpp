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
// 20009, each port held as the case's letter says: L a listener, C a connected stream, D a
// datagram socket, . nobody. The system picks a port for one kind of socket without looking at
// the other kind's, and gives a bound stream the odd ports first, so a pick of either kind alone
// seldom or never finds the port free for both where the other kind holds most of the range.
// The search finds one every time there is one, says so when there is none, and leaves nothing
// of its own open either way.
struct HeldRange
{
    const char* name;
    const char* ports;
    bool shared;
};

std::string SearchWhereHeld(const HeldRange& c)
{
    // Outside the range, which is narrowed after it.
    NetSocket target;
    if (!target.Open(kSocketStream, NetworkTesting::Loopback(0)) || !target.Listen(16))
        return "no listener for the connections";
    const NetAddress targetAddress = target.GetLocalAddress();
    std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "w");
    if (!range)
        return "the port range cannot be set";
    std::fputs("20000 20009", range);
    if (std::fclose(range) != 0)
        return "the port range cannot be set";
    std::vector<NetSocket> held(std::strlen(c.ports));
    std::string failure;
    for (std::size_t i = 0; i < held.size() && failure.empty(); ++i)
    {
        const auto port = static_cast<std::uint16_t>(20000 + i);
        NetSocket& socket = held[i];
        bool holds = true;
        switch (c.ports[i])
        {
        case 'L':
            holds = socket.Open(kSocketStream, NetworkTesting::Loopback(port)) && socket.Listen(1);
            break;
        case 'C':
            holds = socket.Open(kSocketStream, NetworkTesting::Loopback(port)) && socket.Connect(targetAddress);
            break;
        case 'D':
            holds = socket.Open(kSocketDatagram, NetAddress("0.0.0.0", port));
            break;
        default:
            break;
        }
        if (!holds)
            failure = "port " + std::to_string(port) + " cannot be held";
    }
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    for (int round = 0; round < 20 && failure.empty(); ++round)
    {
        NetSocket probe;
        NetAddress chosen;
        const bool found = ChooseSharedPort(NetworkTesting::Loopback(0), probe, chosen);
        const bool probing = probe.GetHandle() != NetSocket::kNoHandle;
        probe.Close();
        NetSocket stream;
        NetSocket datagram;
        if (found != c.shared)
            failure = std::string(found ? "found port " + std::to_string(chosen.GetPort()) : "found none") +
                      " in round " + std::to_string(round);
        else if (found != probing)
            failure = "the probe is not open exactly when a port was found";
        else if (found && !(stream.Open(kSocketStream, chosen) && datagram.Open(kSocketDatagram, chosen)))
            failure = "port " + std::to_string(chosen.GetPort()) + " is not free for both";
        datagram.Close();
        stream.Close();
        if (failure.empty() && NetworkTesting::CountOpenDescriptors() != descriptors)
            failure = "the search left descriptors open in round " + std::to_string(round);
    }
    for (NetSocket& socket : held)
        socket.Close();
    target.Close();
    return failure;
}

TEST(NetworkNamespace, ASharedPortIsFoundWhereverThereIsOne)
{
    constexpr HeldRange kCases[] = {
        {"odd ports held for datagrams", ".D.D.D.D.D", true},
        {"nine ports held by listeners", "LLLL.LLLLL", true},
        {"nine ports held for datagrams", "DDDD.DDDDD", true},
        {"nine ports held by connections", "CCCCC.CCCC", true},
        {"a mix, the one shared port even", "LLLC.CDDDD", true},
        {"a mix, the one shared port odd", "DDDDDLL.CL", true},
        {"every port held by one kind or the other", "LDLDCDLDLD", false},
        {"every port held for datagrams", "DDDDDDDDDD", false},
        {"every port held by listeners", "LLLLLLLLLL", false},
    };
    for (const HeldRange& c : kCases)
    {
        SCOPED_TRACE(c.name);
        RUN_IN_NAMESPACE([&c] { return SearchWhereHeld(c); });
    }
}

} // namespace
