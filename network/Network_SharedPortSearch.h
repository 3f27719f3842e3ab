#pragma once
// Looks for a port free for a stream socket and a datagram socket (ChooseSharedPort) again only
// while there is reason to, so a range with no such port fails at the cost of about two searches,
// and another program binding the range's ports still never makes it fail where a port is free:
// - the caller lost the port it was given to another program's bind: a new search;
// - a search found none, and what it found held differs from what the search before it found
//   (another program is binding and freeing the range's ports): another search;
// - two searches found the same: the ports of the range that neither kind got are held for both
//   kinds by another program, perhaps only for a moment (as one trying its own pair of sockets
//   there would), and a port given and lost is held by the program that took it, perhaps only
//   for a moment too; those alone are tried for a while, a bind or two each, without a search.

#include "network/Network_NetAddress.h"
#include "network/Network_NetSocket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Network
{

class SharedPortSearch
{
public:
    // Whole searches at most, however often what they find changes.
    static constexpr int kMaximumSearches = 16;
    // The ports held for both kinds and the port lost are tried in rounds, each round going on
    // where the one before it stopped, the pauses between rounds doubling from
    // kSharedPortSearchPauseMilliseconds up to kHeldForBothLongestPause, until each has had two
    // tries and kHeldForBothMilliseconds have passed (at most kHeldForBothRounds rounds): time for
    // a hold of a moment to end, also where the holder's thread or this one runs late on a busy
    // machine. A round tries PortsPerRound of them: kHeldForBothPorts at most where there are up
    // to twice that many, else half of them, so that kHeldForBothLeastRounds rounds give each its
    // two tries, rounds apart, however many there are and however slowly the rounds go (larger
    // rounds, not more of them: each more would add a pause, seconds of them behind thousands).
    static constexpr std::size_t kHeldForBothPorts = 32;
    static constexpr int kHeldForBothLeastRounds = 4;
    static constexpr int kHeldForBothRounds = 16;
    static constexpr unsigned int kHeldForBothLongestPause = 16;
    static constexpr double kHeldForBothMilliseconds = 100.0;

    static constexpr std::size_t PortsPerRound(std::size_t held)
    {
        constexpr auto leastRounds = static_cast<std::size_t>(kHeldForBothLeastRounds);
        return held <= 2 * kHeldForBothPorts ? std::min(held, kHeldForBothPorts)
                                            : (2 * held + leastRounds - 1) / leastRounds;
    }

    // `address`: the address to bind, port 0 for any port of the system's range.
    explicit SharedPortSearch(const NetAddress& address) : where(address) {}

    // The next port to try: true with `chosen` and `probe` as ChooseSharedPort gives them (the
    // caller opens its stream socket at `chosen`, then closes `probe` before its datagram socket
    // binds there); false, with `probe` closed, once there is no reason to look again. A call
    // after a true one means the caller lost the port it was given.
    bool Next(NetSocket& probe, NetAddress& chosen);

private:
    // The ports to try without a search: the port lost first, then every port of the range that
    // neither kind got in `findings`.
    std::vector<std::uint16_t> HeldPorts(const SharedPortFindings& findings) const;
    // Tries `ports` in rounds.
    bool TryHeldPorts(const std::vector<std::uint16_t>& ports, NetSocket& probe, NetAddress& chosen) const;

    NetAddress where;
    int searches = 0;
    bool failedBefore = false; // the last search found no port; `before` holds what it saw
    SharedPortFindings before;
    std::uint16_t given = 0; // the port the last true call gave (0: it gave none)
    std::uint16_t lost = 0;  // a port given and lost since, held by the program that took it
};

} // namespace Network
