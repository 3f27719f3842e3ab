#pragma once
// Bounds on what loading collision state from a file may create.

#include <cstdint>

namespace Core
{
class File;
}

namespace Collision2D
{

// Largest buffer size, list capacity or growth step a file may give.
inline constexpr std::int32_t kMaximumLoadedBuffer = 4096;

// Largest sub-step cap: a saved dynamic object above it is refused and the engine's setter (the
// script's too) ignores a larger value, as it ignores one below 2. The game runs with 20; every
// body may take up to the cap's sub-steps each frame, so a huge cap would stall the update.
inline constexpr std::int32_t kMaximumLoadedInterpolationSteps = 1000;

// Records and entries one whole load may create; handed down from the engine's load so a file
// cannot make it allocate without bound. An entry stands for four bytes (a slot-list entry);
// larger records are charged their size in entries (BudgetEntriesOf), so records that a file
// asks for by the thousand without holding them cannot multiply into a large allocation.
class LoadBudget
{
public:
    static constexpr std::int64_t kDefaultAllowance = 4'000'000;

    explicit LoadBudget(std::int64_t allowance = kDefaultAllowance) : remaining(allowance) {}

    // Takes `count` from the allowance; when it is not there, fails the file and answers false.
    bool Take(std::int64_t count, Core::File& file);
    std::int64_t GetRemaining() const { return remaining; }

private:
    std::int64_t remaining;
};

// Budget entries one element of type T takes: its size in four-byte entries.
template <class T> constexpr std::int64_t BudgetEntriesOf()
{
    return static_cast<std::int64_t>((sizeof(T) + 3) / 4);
}

// Reads a buffer size and a count: 1 <= size <= kMaximumLoadedBuffer, 0 <= count < size.
// Fails the file otherwise; the outputs change only on success.
bool ReadBufferAndCount(Core::File& file, std::int32_t& size, std::int32_t& count);
// A growth step: 1 to kMaximumLoadedBuffer.
bool IsValidGrowthStep(std::int32_t step);

} // namespace Collision2D
