#include "network/Network_SharedPortSearch.h"

#include "core/Core_Clock.h"
#include "pal/PAL_ThreadManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Network
{

bool SharedPortSearch::Next(NetSocket& probe, NetAddress& chosen)
{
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
        if (found.complete && TryHeldForBoth(found, probe, chosen))
            return true;
        break;
    }
    searches = kMaximumSearches;
    probe.Close();
    return false;
}

bool SharedPortSearch::TryHeldForBoth(const SharedPortFindings& findings, NetSocket& probe, NetAddress& chosen) const
{
    // Every port of the range that either kind could bind was one kind's pick; the ports between
    // the lowest and the highest pick that are none are held for both (the range's ends, if so
    // held, are not seen).
    std::vector<std::uint16_t> picked(findings.held[0]);
    picked.insert(picked.end(), findings.held[1].begin(), findings.held[1].end());
    std::sort(picked.begin(), picked.end());
    std::vector<std::uint16_t> heldForBoth;
    for (std::size_t i = 1; i < picked.size() && heldForBoth.size() < kHeldForBothPorts; ++i)
        for (std::uint32_t port = picked[i - 1] + 1u; port < picked[i] && heldForBoth.size() < kHeldForBothPorts; ++port)
            heldForBoth.push_back(static_cast<std::uint16_t>(port));
    Core::Stopwatch waited;
    waited.Start();
    unsigned int pause = kSharedPortSearchPauseMilliseconds;
    for (int round = 0; round < kHeldForBothRounds && !heldForBoth.empty(); ++round)
    {
        if (round > 0)
        {
            if (waited.GetElapsed() >= kHeldForBothMilliseconds)
                break;
            PAL::ThreadManager::Sleep(pause, nullptr);
            pause = std::min(2 * pause, kHeldForBothLongestPause);
        }
        for (const std::uint16_t port : heldForBoth)
        {
            NetAddress at = where;
            NetAddress::Bytes bytes = at.GetBytes();
            bytes[2] = static_cast<std::uint8_t>(port >> 8);
            bytes[3] = static_cast<std::uint8_t>(port);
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
