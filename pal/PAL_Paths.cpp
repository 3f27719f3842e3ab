/*
 * Reads the running program's path from /proc/self/exe and splits it into a name and a folder,
 * each copied into its own process-wide buffer of at most PATH_MAX characters. A set override
 * stands in for the folder. The file tests, rename, remove and listing first turn engine paths
 * into native ones, then call the POSIX or C library function. They report failure as false, or by
 * appending nothing.
 */
#include "pal/PAL_Paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Core
{

String GetFileName(const String& path)
{
    // Either separator counts, so "Data\sub/x.txt" gives "x.txt".
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == String::npos)
        return path;
    return path.SubstringFrom(static_cast<std::uint32_t>(separator + 1));
}

} // namespace Core

namespace PAL
{
namespace
{

char g_executableName[PATH_MAX + 1];
char g_executableDirectory[PATH_MAX + 1];
bool g_directoryOverridden = false;
std::string g_directoryOverride;

// The full path of the running program, or an empty string when it cannot be read.
std::string ReadExecutablePath()
{
    char buffer[PATH_MAX + 1];
    // readlink writes no terminator and returns the byte count, which builds the string; -1 or 0
    // gives "".
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(length));
}

void CopyOut(char* destination, const std::string& text)
{
    // Capping at PATH_MAX keeps the terminator at index length inside the PATH_MAX + 1 buffers.
    const std::size_t length = text.size() < PATH_MAX ? text.size() : PATH_MAX;
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

// The file's type bits, or 0 when it cannot be examined.
mode_t FileType(const char* path)
{
    if (!path)
        return 0;
    struct stat status;
    if (stat(Core::ToNativePath(path).c_str(), &status) != 0)
        return 0;
    // Masking with S_IFMT keeps only the file type, such as S_IFDIR, and drops the permission
    // bits.
    return status.st_mode & S_IFMT;
}

} // namespace

const char* GetExecutableName()
{
    const std::string path = ReadExecutablePath();
    const std::size_t separator = path.rfind('/');
    CopyOut(g_executableName, separator == std::string::npos ? path : path.substr(separator + 1));
    return g_executableName;
}

const char* GetExecutableDirectory()
{
    if (g_directoryOverridden)
    {
        CopyOut(g_executableDirectory, g_directoryOverride);
        return g_executableDirectory;
    }
    const std::string path = ReadExecutablePath();
    const std::size_t separator = path.rfind('/');
    // A program in the root folder has the folder "" rather than "/", so that
    // directory + "\Resources" still names the right place.
    CopyOut(g_executableDirectory,
            separator == std::string::npos ? std::string() : path.substr(0, separator));
    return g_executableDirectory;
}

void SetExecutableDirectoryOverride(const char* directory)
{
    g_directoryOverridden = directory != nullptr;
    g_directoryOverride = directory ? directory : "";
}

bool SetWorkingDirectory(const char* folder)
{
    if (!folder)
        return false;
    // The empty folder becomes "/", matching the "" that GetExecutableDirectory answers for a
    // program in the root folder.
    const std::string native = *folder ? Core::ToNativePath(folder) : std::string("/");
    return chdir(native.c_str()) == 0;
}

bool IsDirectory(const char* path)
{
    const mode_t type = FileType(path);
    // A failed stat yields 0, which passes this test and also both tests in IsSystemFile.
    return type == 0 || type == S_IFDIR;
}

bool IsSystemFile(const char* path)
{
    const mode_t type = FileType(path);
    return type != S_IFREG && type != S_IFDIR;
}

bool RenameFile(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    return std::rename(Core::ToNativePath(from).c_str(), Core::ToNativePath(to).c_str()) == 0;
}

bool RemoveFile(const char* path)
{
    return path && std::remove(Core::ToNativePath(path).c_str()) == 0;
}

void ListDirectory(const char* folder, Core::StringList& list)
{
    if (!folder)
        return;
    DIR* directory = opendir(Core::ToNativePath(folder).c_str());
    if (!directory)
        return;
    // readdir returns null at the end, which ends the loop; each name is copied before closedir
    // frees the entries.
    while (const dirent* entry = readdir(directory))
        list.push_back(Core::String(entry->d_name));
    closedir(directory);
}

} // namespace PAL
