#pragma once
// Positions in C stdio files with 64-bit offsets (streamed sound files may pass 2 GB).

#include <cstdint>
#include <cstdio>

namespace PAL
{

// Moves to `offset` from `origin` (SEEK_SET, SEEK_CUR, SEEK_END); true on success.
bool SeekFile(std::FILE* file, std::int64_t offset, int origin);
// The position, or -1 when it cannot be told.
std::int64_t TellFile(std::FILE* file);

} // namespace PAL
