#include "pal/PAL_File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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

std::FILE* OpenRegularFileForUpdate(const char* path)
{
    if (!path)
        return nullptr;
    // Non-blocking so that opening a pipe or device cannot wait; the type is checked on the
    // opened descriptor, so the file cannot be swapped between the check and the use.
    const int handle = open(path, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return nullptr;
    struct stat status;
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(handle);
        return nullptr;
    }
    const int modes = fcntl(handle, F_GETFL);
    if (modes >= 0)
        fcntl(handle, F_SETFL, modes & ~O_NONBLOCK);
    std::FILE* file = fdopen(handle, "r+b");
    if (!file)
        close(handle);
    return file;
}

} // namespace PAL
