#include "network/Network_SharedPortSearch.h"

#include "core/Core_Clock.h"
#include "network/Network_LocalPortRange.h"
#include "pal/PAL_ThreadManager.h"

#include <algorithm>
#include <bitset>
#include <utility>

namespace Network
{

bool SharedPortSearch::Next(NetSocket& probe, NetAddress& chosen)
{
    // Called again: the port given last is another program's now, perhaps only for a moment.
    if (given != 0)
        lost = std::exchange(given, std::uint16_t{0});
    while (searches < kMaximumSearches)
    {
        // Another program's bind met by the last search may end in a moment.
        if (failedBefore)
            PAL::ThreadManager::Sleep(kSharedPortSearchPauseMilliseconds, nullptr);
        ++searches;
        SharedPortFindings found;
        if (ChooseSharedPort(where, probe, chosen, &found))
        {
            failedBefore = false;
            given = chosen.GetPort();
            return true;
        }
        if (!failedBefore || found.held[0] != before.held[0] || found.held[1] != before.held[1])
        {
            before = std::move(found);
            failedBefore = true;
            continue;
        }
        // Nothing changed between two searches: a third would find the same. A port given here
        // and lost to a bind is reason for a new search.
        failedBefore = false;
        if (found.complete && TryHeldPorts(HeldPorts(found), probe, chosen))
        {
            given = chosen.GetPort();
            return true;
        }
        break;
    }
    searches = kMaximumSearches;
    probe.Close();
    return false;
}

std::vector<std::uint16_t> SharedPortSearch::HeldPorts(const SharedPortFindings& findings) const
{
    std::bitset<65536> picked;
    for (const std::vector<std::uint16_t>& ports : findings.held)
        for (const std::uint16_t port : ports)
            picked.set(port);
    // Every port of the range that either kind could bind was one kind's pick: the others are
    // held for both. A port asked for is the whole range.
    LocalPortRange range;
    const std::uint16_t asked = where.GetPort();
    if (asked != 0)
        range.first = range.last = asked;
    else if (!ReadLocalPortRange(range))
    {
        // Where the range is unknown, the ports between the lowest and the highest pick.
        std::uint16_t lowest = 0;
        std::uint16_t highest = 0;
        for (const std::vector<std::uint16_t>& ports : findings.held)
            if (!ports.empty())
            {
                lowest = lowest == 0 ? ports.front() : std::min(lowest, ports.front());
                highest = std::max(highest, ports.back());
            }
        range.first = lowest;
        range.last = highest;
    }
    std::vector<std::uint16_t> ports;
    if (lost != 0)
        ports.push_back(lost);
    for (std::uint32_t port = range.first; range.first != 0 && port <= range.last; ++port)
        if (range.Gives(port) && !picked.test(port) && port != lost)
            ports.push_back(static_cast<std::uint16_t>(port));
    return ports;
}

bool SharedPortSearch::TryHeldPorts(const std::vector<std::uint16_t>& ports, NetSocket& probe, NetAddress& chosen) const
{
    Core::Stopwatch waited;
    waited.Start();
    unsigned int pause = kSharedPortSearchPauseMilliseconds;
    const std::size_t perRound = PortsPerRound(ports.size());
    // The rounds that give each port its two tries, however slowly they go on a busy machine.
    const std::size_t leastRounds = ports.empty() ? 0 : (2 * ports.size() + perRound - 1) / perRound;
    std::size_t next = 0;
    for (int round = 0; round < kHeldForBothRounds && !ports.empty(); ++round)
    {
        if (round > 0)
        {
            if (static_cast<std::size_t>(round) >= leastRounds && waited.GetElapsed() >= kHeldForBothMilliseconds)
                break;
            PAL::ThreadManager::Sleep(pause, nullptr);
            pause = std::min(2 * pause, kHeldForBothLongestPause);
        }
        for (std::size_t tried = 0; tried < perRound; ++tried, next = (next + 1) % ports.size())
        {
            NetAddress at = where;
            NetAddress::Bytes bytes = at.GetBytes();
            bytes[2] = static_cast<std::uint8_t>(ports[next] >> 8);
            bytes[3] = static_cast<std::uint8_t>(ports[next]);
            at.SetBytes(bytes.data());
            NetSocket stream;
            if (!stream.Open(kSocketStream, at))
                continue;
            NetSocket datagram;
            const bool both = datagram.Open(kSocketDatagram, at);
            stream.Close();
            if (!both)
                continue;
            chosen = datagram.GetLocalAddress();
            probe = std::move(datagram);
            return true;
        }
    }
    probe.Close();
    return false;
}

} // namespace Network
