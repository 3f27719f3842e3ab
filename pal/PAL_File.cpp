#include "pal/PAL_File.h"

#include <sys/types.h>

namespace PAL
{

static_assert(sizeof(off_t) >= 8, "files are positioned with 64-bit offsets");

bool SeekFile(std::FILE* file, std::int64_t offset, int origin)
{
    return file && fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t TellFile(std::FILE* file)
{
    return file ? static_cast<std::int64_t>(ftello(file)) : -1;
}

} // namespace PAL
