#pragma once
// Looks for a port free for a stream socket and a datagram socket (ChooseSharedPort) again only
// while there is reason to, so a range with no such port fails at the cost of about two searches,
// and another program binding the range's ports still never makes it fail where a port is free:
// - the caller lost the port it was given to another program's bind: a new search;
// - a search found none, and what it found held differs from what the search before it found
//   (another program is binding and freeing the range's ports): another search;
// - two searches found the same: the ports of the range that neither kind got are held for both
//   kinds by another program, perhaps only for a moment (as one trying its own pair of sockets
//   there would); those alone are tried for a while, a bind or two each, without a search.

#include "network/Network_NetAddress.h"
#include "network/Network_NetSocket.h"

#include <cstddef>
#include <cstdint>

namespace Network
{

class SharedPortSearch
{
public:
    // Whole searches at most, however often what they find changes.
    static constexpr int kMaximumSearches = 16;
    // The ports held for both kinds (the lowest kHeldForBothPorts) are tried in rounds, the
    // pauses between them doubling from kSharedPortSearchPauseMilliseconds up to
    // kHeldForBothLongestPause, until kHeldForBothMilliseconds have passed (at most
    // kHeldForBothRounds rounds): time for a hold of a moment to end, also where the holder's
    // thread runs late on a busy machine.
    static constexpr std::size_t kHeldForBothPorts = 32;
    static constexpr int kHeldForBothRounds = 16;
    static constexpr unsigned int kHeldForBothLongestPause = 16;
    static constexpr double kHeldForBothMilliseconds = 100.0;

    // `address`: the address to bind, port 0 for any port of the system's range.
    explicit SharedPortSearch(const NetAddress& address) : where(address) {}

    // The next port to try: true with `chosen` and `probe` as ChooseSharedPort gives them (the
    // caller opens its stream socket at `chosen`, then closes `probe` before its datagram socket
    // binds there); false, with `probe` closed, once there is no reason to look again.
    bool Next(NetSocket& probe, NetAddress& chosen);

private:
    // Tries the ports of the range that neither kind got in `findings`.
    bool TryHeldForBoth(const SharedPortFindings& findings, NetSocket& probe, NetAddress& chosen) const;

    NetAddress where;
    int searches = 0;
    bool failedBefore = false; // the last search found no port; `before` holds what it saw
    SharedPortFindings before;
};

} // namespace Network
