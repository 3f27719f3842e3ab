// The system's local port range and reserved ports, set in private network namespaces: lists of
// reserved ports of every length the system writes are read back whole (the system gives nothing
// to a read from past a setting's start, so a list longer than a read's buffer would end inside
// it), and a search for a port free for both kinds of socket never hands out a reserved port,
// however long the list before it. Skipped when the kernel refuses user namespaces.

#include "network/Network_LocalPortRange.h"
#include "network/Network_SharedPortSearch.h"
#include "network/testing/Network_NamespaceRunner.h"
#include "network/testing/Network_ReservedPortLists.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace
{

using namespace Network;

constexpr const char* kRangePath = "/proc/sys/net/ipv4/ip_local_port_range";
constexpr const char* kReservedPath = "/proc/sys/net/ipv4/ip_local_reserved_ports";

// The system takes a long list a page at a time, each write going on from where the last ended.
std::string WriteSetting(const char* path, const std::string& text)
{
    const int handle = open(path, O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return std::string(path) + " cannot be set";
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(handle, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    close(handle);
    return done == text.size() ? "" : std::string(path) + " took " + std::to_string(done) + " bytes";
}

// "" where the search in a namespace of its own answered "", else what went wrong; `skip` says
// why the namespace could not be made.
std::string InNamespace(const NetworkTesting::NamespaceBody& body, std::string& skip)
{
    const auto outcome = NetworkTesting::RunInNetworkNamespace(body);
    if (!outcome.ran)
        skip = outcome.skipReason;
    return outcome.failure;
}

struct ListCase
{
    const char* name;
    std::string reserved;
};

TEST(PortRangeNamespace, EveryListOfReservedPortsIsReadWhole)
{
    const ListCase kCases[] = {
        {"no reserved ports", "\n"},
        {"ports and spans", "8080,9000-9010\n"},
        {"a page less a byte", NetworkTesting::ReservedListOfLength(4095)},
        {"a page", NetworkTesting::ReservedListOfLength(4096)},
        {"a page and a byte", NetworkTesting::ReservedListOfLength(4097)},
        {"1,000 ports, the last past a page", NetworkTesting::ThousandReservedPortsThen("20004")},
        {"two pages and a byte", NetworkTesting::ReservedListOfLength(8193)},
        {"the longest list", NetworkTesting::LongestReservedList()},
    };
    for (const ListCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string skip;
        const std::string failure = InNamespace(
            [&c]() -> std::string {
                std::string set = WriteSetting(kRangePath, "20000 20009");
                if (set.empty())
                    set = WriteSetting(kReservedPath, c.reserved);
                if (!set.empty())
                    return set;
                LocalPortRange expected;
                if (!ParseLocalPortRange("20000 20009", c.reserved, expected))
                    return "the case's list is not of the system's form";
                testing::internal::CaptureStderr();
                LocalPortRange range;
                const bool read = ReadLocalPortRange(range);
                const std::string said = testing::internal::GetCapturedStderr();
                if (!read)
                    return "refused: " + said;
                if (range.first != 20000 || range.last != 20009)
                    return "range " + std::to_string(range.first) + " to " + std::to_string(range.last);
                if (range.reserved != expected.reserved)
                    return std::to_string(range.reserved.count()) + " ports read as reserved of " +
                           std::to_string(expected.reserved.count());
                return "";
            },
            skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        EXPECT_EQ(failure, "");
    }
}

// In a range of ten ports, 20000 to 20003 held by listeners and 20005 to 20009 by datagram
// sockets: 20004 is the only port free for both kinds. Where it is reserved (the system gives it
// to no bind to port 0), the search hands it out never, whatever the list before it; where it is
// not, every time.
std::string SearchWithReserved(const std::string& reserved, bool shareable)
{
    constexpr std::uint16_t kFree = 20004;
    std::string failure = WriteSetting(kRangePath, "20000 20009");
    if (failure.empty())
        failure = WriteSetting(kReservedPath, reserved);
    std::vector<NetSocket> held(10);
    for (std::uint16_t port = 20000; port <= 20009 && failure.empty(); ++port)
    {
        NetSocket& socket = held[port - 20000u];
        if (port < kFree && !(socket.Open(kSocketStream, NetworkTesting::Loopback(port)) && socket.Listen(1)))
            failure = "port " + std::to_string(port) + " cannot be held by a listener";
        if (port > kFree && !socket.Open(kSocketDatagram, NetAddress("0.0.0.0", port)))
            failure = "port " + std::to_string(port) + " cannot be held for datagrams";
    }
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    for (int round = 0; round < 3 && failure.empty(); ++round)
    {
        SharedPortSearch search(NetworkTesting::Loopback(0));
        NetSocket probe;
        NetAddress chosen;
        testing::internal::CaptureStderr();
        const bool found = search.Next(probe, chosen);
        const std::string said = testing::internal::GetCapturedStderr();
        const bool probing = probe.GetHandle() != NetSocket::kNoHandle;
        probe.Close();
        if (!said.empty())
            failure = "the search said: " + said;
        else if (found != shareable)
            failure = (found ? "handed out port " + std::to_string(chosen.GetPort()) : std::string("found none")) +
                      " in round " + std::to_string(round);
        else if (found && chosen.GetPort() != kFree)
            failure = "handed out port " + std::to_string(chosen.GetPort());
        else if (found != probing)
            failure = "the probe is not open exactly when a port was found";
        else if (NetworkTesting::CountOpenDescriptors() != descriptors)
            failure = "the search left descriptors open in round " + std::to_string(round);
    }
    for (NetSocket& socket : held)
        socket.Close();
    return failure;
}

TEST(PortRangeNamespace, TheSearchNeverHandsOutAReservedPortWhateverTheListBeforeIt)
{
    struct Case
    {
        const char* name;
        std::string reserved;
        bool shareable;
    };
    const Case kCases[] = {
        {"not reserved", "\n", true},
        {"not reserved, behind 1,000 reserved ports", NetworkTesting::ThousandReservedPortsThen("30000"), true},
        {"reserved alone", "20004\n", false},
        {"reserved behind 1,000 reserved ports", NetworkTesting::ThousandReservedPortsThen("20004"), false},
        {"reserved in a span of the longest list", NetworkTesting::LongestReservedList(), false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string skip;
        const std::string failure = InNamespace([&c] { return SearchWithReserved(c.reserved, c.shareable); }, skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        EXPECT_EQ(failure, "");
    }
}

} // namespace
