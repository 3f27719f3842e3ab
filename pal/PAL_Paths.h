#pragma once
// The program's own file name and folder, file attributes and directory listing.
// Engine paths keep backslashes; they are turned into native paths only here, where a
// file is examined or a folder listed.

#include "core/Core_String.h"

namespace Core
{

// The part after the last separator (backslash, or the native '/'), or the whole path.
String GetFileName(const String& path);

} // namespace Core

namespace PAL
{

// The program file's name. The buffer is process-wide and overwritten by the next call.
const char* GetExecutableName();
// The program's folder without a trailing separator, in a second process-wide buffer.
const char* GetExecutableDirectory();
// Makes GetExecutableDirectory answer `directory` (copied) instead of the program's folder,
// so tests can give the program a folder of their own; null goes back to the real folder.
void SetExecutableDirectoryOverride(const char* directory);
// Makes `folder` the process's working directory; false, with the directory unchanged, when it
// cannot be entered. The empty folder is the root folder (GetExecutableDirectory's answer there).
bool SetWorkingDirectory(const char* folder);

// True for a folder. Like the attribute test they stand for, both answer true for a path
// that does not exist.
bool IsDirectory(const char* path);
// True for anything that is neither a plain file nor a folder (devices, pipes, sockets).
bool IsSystemFile(const char* path);

// Renames a file, replacing `to` when it exists (atomically where the system allows); false on
// failure. Removes a file; false when it could not be removed.
bool RenameFile(const char* from, const char* to);
bool RemoveFile(const char* path);

// Appends the name of every entry of the folder, "." and ".." included, in the order the
// system gives them (which differs from one system to another). Nothing is appended when
// the folder cannot be read; the list is not cleared first.
void ListDirectory(const char* folder, Core::StringList& list);

} // namespace PAL
