#include "core/Core_Log.h"

#include "core/Core_String.h"

#include <cstdio>
#include <string>

namespace Core
{

void ReportRefusedFile(std::string_view what, std::string_view name, std::string_view reason)
{
    // Built first and written in one call, so lines of two threads never interleave.
    std::string line = "Refused ";
    line.append(what).append(" \"").append(ToNativePath(name)).append("\": ").append(reason);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace Core
