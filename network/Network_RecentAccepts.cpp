#include "network/Network_RecentAccepts.h"

#include <limits>

namespace Network
{

namespace
{
// 2^(-j/16) for j = 0..15 in 16 fraction bits, rounded down.
constexpr std::array<std::uint64_t, RecentAccepts::kStepsPerHalving> kStepFactors = {
    65536, 62757, 60096, 57548, 55108, 52772, 50535, 48392, 46340, 44376, 42494, 40693, 38967, 37315, 35733, 34218};

std::uint64_t WholeMilliseconds(double now)
{
    // Before the clock's start, or not a number: the start.
    if (!(now > 0.0))
        return 0;
    constexpr double kLast = 9.0e18;
    return now < kLast ? static_cast<std::uint64_t>(now) : static_cast<std::uint64_t>(kLast);
}

// The count decayed to `now` and the anchor it then decays from: only whole steps are taken, so
// the rest of a step carries over to the next reading, however often the address comes. A clock
// set back takes nothing.
std::uint32_t Decayed(std::uint32_t count, std::uint64_t anchor, std::uint64_t now, std::uint64_t& newAnchor)
{
    newAnchor = anchor;
    if (now <= anchor)
        return count;
    const std::uint64_t steps = (now - anchor) / RecentAccepts::kStepMilliseconds;
    newAnchor = anchor + steps * RecentAccepts::kStepMilliseconds;
    const std::uint64_t halvings = steps / RecentAccepts::kStepsPerHalving;
    if (halvings >= 32)
        return 0;
    return static_cast<std::uint32_t>(((count >> halvings) * kStepFactors[steps % RecentAccepts::kStepsPerHalving]) >> 16);
}
} // namespace

std::size_t RecentAccepts::FirstOfSet(std::uint32_t address) const
{
    // The high bits of a multiplicative hash pick one of the 32 sets.
    return static_cast<std::size_t>(((address ^ salt) * 0x9E3779B1u) >> 27) * kWays;
}

std::uint32_t RecentAccepts::Add(std::uint32_t address, double now)
{
    const std::uint64_t at = WholeMilliseconds(now);
    Entry* const set = &entries[FirstOfSet(address)];
    for (std::size_t way = 0; way < kWays; ++way)
    {
        Entry& entry = set[way];
        if (entry.count == 0 || entry.address != address)
            continue;
        const std::uint32_t count = Decayed(entry.count, entry.anchor, at, entry.anchor);
        entry.count = count > std::numeric_limits<std::uint32_t>::max() - kOne ? std::numeric_limits<std::uint32_t>::max()
                                                                                : count + kOne;
        return entry.count;
    }
    Entry* lowest = set;
    std::uint32_t lowestCount = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t way = 0; way < kWays && lowestCount > 0; ++way)
    {
        std::uint64_t anchor = 0;
        const std::uint32_t count = set[way].count == 0 ? 0 : Decayed(set[way].count, set[way].anchor, at, anchor);
        if (count < lowestCount)
        {
            lowest = &set[way];
            lowestCount = count;
        }
    }
    *lowest = Entry{address, kOne, at};
    return kOne;
}

std::uint32_t RecentAccepts::Count(std::uint32_t address, double now) const
{
    const Entry* const set = &entries[FirstOfSet(address)];
    for (std::size_t way = 0; way < kWays; ++way)
    {
        const Entry& entry = set[way];
        if (entry.count == 0 || entry.address != address)
            continue;
        std::uint64_t anchor = 0;
        return Decayed(entry.count, entry.anchor, WholeMilliseconds(now), anchor);
    }
    return 0;
}

std::size_t RecentAccepts::Tracked() const
{
    std::size_t used = 0;
    for (const Entry& entry : entries)
        used += entry.count != 0 ? 1 : 0;
    return used;
}

} // namespace Network
