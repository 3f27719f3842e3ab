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

// Records and entries one whole load may create; handed down from the engine's load so a file
// cannot make it allocate without bound.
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

// Reads a buffer size and a count: 1 <= size <= kMaximumLoadedBuffer, 0 <= count < size.
// Fails the file otherwise; the outputs change only on success.
bool ReadBufferAndCount(Core::File& file, std::int32_t& size, std::int32_t& count);
// A growth step: 1 to kMaximumLoadedBuffer.
bool IsValidGrowthStep(std::int32_t step);

} // namespace Collision2D
