/*
 * Checks values read while loading against the load bounds, and marks the file failed on any
 * rejection.
 */
#include "collision/Collision_LoadLimits.h"

#include "core/Core_File.h"

namespace Collision2D
{

bool LoadBudget::Take(std::int64_t count, Core::File& file)
{
    // A negative count is refused too, so it can never raise the allowance: with 10 remaining, 10
    // succeeds and leaves 0, while 11 fails.
    if (count < 0 || count > remaining)
    {
        file.MarkFailed();
        return false;
    }
    remaining -= count;
    return true;
}

bool ReadBufferAndCount(Core::File& file, std::int32_t& size, std::int32_t& count)
{
    std::int32_t readSize = 0;
    std::int32_t readCount = 0;
    Core::ReadInt32(file, readSize);
    Core::ReadInt32(file, readCount);
    if (file.HasFailed())
        return false;
    // Count must stay below size, so a size of 25 accepts counts 0 to 24.
    if (readSize < 1 || readSize > kMaximumLoadedBuffer || readCount < 0 || readCount >= readSize)
    {
        file.MarkFailed();
        return false;
    }
    size = readSize;
    count = readCount;
    return true;
}

bool IsValidGrowthStep(std::int32_t step)
{
    return step >= 1 && step <= kMaximumLoadedBuffer;
}

} // namespace Collision2D
