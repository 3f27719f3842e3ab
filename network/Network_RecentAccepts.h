#pragma once
// How many connections each IPv4 address has opened lately, for the session's limits on
// unconfirmed connections: each accept adds one to its address's count, and every count falls by
// half every 4,096 ms of the engine clock, in sixteen steps of 256 ms (a factor of 2^(-1/16) each,
// in fixed point, rounded down). The table has a fixed size, so a flood from however many
// addresses cannot grow it: 32 sets of 8 entries, an address's set chosen by a hash salted per
// table. A new address takes the entry of its set with the lowest count (the first such), so
// addresses that open one connection each push out one another, not one that opens many.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Network
{

class RecentAccepts
{
public:
    // Counts are fixed-point: one accept counts this much.
    static constexpr std::uint32_t kOne = 256;
    static constexpr std::uint64_t kStepMilliseconds = 256;
    static constexpr std::uint64_t kStepsPerHalving = 16;
    static constexpr std::size_t kSets = 32;
    static constexpr std::size_t kWays = 8;
    static constexpr std::size_t kCapacity = kSets * kWays;

    explicit RecentAccepts(std::uint32_t salt = 0) : salt(salt) {}

    // Adds an accept of `address` at `now` (ms of the engine clock); answers the address's count,
    // this accept included.
    std::uint32_t Add(std::uint32_t address, double now);
    // The count of `address` at `now`; 0 for an address the table does not hold.
    std::uint32_t Count(std::uint32_t address, double now) const;
    // The addresses held, at most kCapacity.
    std::size_t Tracked() const;

private:
    struct Entry
    {
        std::uint32_t address = 0;
        std::uint32_t count = 0;  // 0: the entry is free
        std::uint64_t anchor = 0; // ms from which the count decays
    };

    std::size_t FirstOfSet(std::uint32_t address) const;

    std::array<Entry, kCapacity> entries{};
    std::uint32_t salt;
};

} // namespace Network
