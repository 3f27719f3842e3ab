#pragma once
// Power-of-two sizes for drivers that need them.

#include <cstdint>

namespace Renderer
{

constexpr bool IsPowerOfTwo(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

constexpr std::uint32_t HighestBit(std::uint32_t value)
{
    std::uint32_t bit = 1;
    while (value >>= 1)
        bit <<= 1;
    return bit;
}

// The power above the highest set bit; 1 for 0.
constexpr std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    return value == 0 ? 1 : HighestBit(value) << 1;
}

// The highest set bit when other bits are set too, else half of it; 1 for 0 and 1.
constexpr std::uint32_t PreviousPowerOfTwo(std::uint32_t value)
{
    if (value <= 1)
        return 1;
    std::uint32_t high = HighestBit(value);
    return value == high ? high >> 1 : high;
}

// The value itself when a power of two, else the nearer neighbour power (the upper on a tie); 1 for 0.
constexpr std::uint32_t NearestPowerOfTwo(std::uint32_t value)
{
    if (value == 0)
        return 1;
    if (IsPowerOfTwo(value))
        return value;
    std::uint32_t lower = HighestBit(value);
    std::uint64_t upper = static_cast<std::uint64_t>(lower) << 1;
    if (upper - value <= value - lower)
        return upper > 0x80000000u ? 0x80000000u : static_cast<std::uint32_t>(upper);
    return lower;
}

} // namespace Renderer
