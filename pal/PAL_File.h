#pragma once
// Positions in C stdio files with 64-bit offsets (streamed sound files may pass 2 GB), and
// opening a file that must be a plain file.

#include <cstdint>
#include <cstdio>

namespace PAL
{

// Moves to `offset` from `origin` (SEEK_SET, SEEK_CUR, SEEK_END); true on success.
bool SeekFile(std::FILE* file, std::int64_t offset, int origin);
// The position, or -1 when it cannot be told.
std::int64_t TellFile(std::FILE* file);

// Opens an existing plain file for reading and writing ("r+b"), never creating it. Null when it
// is missing, may not be read and written, is a symbolic link or is not a regular file: a pipe
// would block the reader and a link would send the writes elsewhere.
std::FILE* OpenRegularFileForUpdate(const char* path);

} // namespace PAL
