/*
 * Records per thread which call is being checked, and clears every error source before it. When
 * the check fails, it builds a report and shows it in an "Error" box, then ends the process at
 * once. The report's text comes from SDL's message, the thread's last error or errno. Begin and
 * End must run on the same thread, because the recorded call is thread-local.
 */
#include "pal/PAL_Win32CallCheck.h"

#include "pal/PAL_MessageBox.h"
#include "pal/PAL_Video.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PAL
{
namespace
{

thread_local int t_lastError = 0;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

thread_local const char* Win32CallCheck::s_functionName = nullptr;
thread_local const char* Win32CallCheck::s_enclosingFunction = nullptr;
thread_local int Win32CallCheck::s_line = 0;
thread_local const char* Win32CallCheck::s_sourceFile = nullptr;

void SetLastError(int error)
{
    t_lastError = error;
}

int GetLastError()
{
    return t_lastError;
}

void Win32CallCheck::Begin(const char* functionName, const char* enclosingFunction, int line,
                           const char* sourceFile)
{
    s_functionName = functionName;
    s_enclosingFunction = enclosingFunction;
    s_line = line + 1;
    s_sourceFile = sourceFile;
    // All three sources are cleared here, so a stale message from an earlier call never reaches
    // End's report.
    t_lastError = 0;
    errno = 0;
    SDL_ClearError();
}

std::string Win32CallCheck::FormatReport(int error, const char* errorText)
{
    const char* format =
        "The \"%s\" function failed with error %d: %s\nEnclosing Function: %s\nFile: %s\nLine: %d";
    // A null buffer only measures; if the length is negative, the report is empty.
    const int length = std::snprintf(nullptr, 0, format, OrEmpty(s_functionName), error, OrEmpty(errorText),
                                     OrEmpty(s_enclosingFunction), OrEmpty(s_sourceFile), s_line);
    std::string report(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    // The size passed is one more than the text, to make room for the terminator that std::string
    // already reserves.
    std::snprintf(report.data(), report.size() + 1, format, OrEmpty(s_functionName), error,
                  OrEmpty(errorText), OrEmpty(s_enclosingFunction), OrEmpty(s_sourceFile), s_line);
    return report;
}

int Win32CallCheck::ExitCodeFor(int error)
{
    // Exit codes keep only the low byte; 256 must not come out as success.
    const int code = error & 0xFF;
    // For example, error 256 gives 0 and then 1, while 300 gives 44.
    return code != 0 ? code : 1;
}

void Win32CallCheck::End(bool failed)
{
    if (!failed)
        return;
    // A last error set through SetLastError outranks errno.
    int error = t_lastError != 0 ? t_lastError : errno;
    std::string text;
    const char* sdlText = SDL_GetError();
    if (sdlText && *sdlText)
        text = sdlText;
    else if (error != 0)
        text = std::strerror(error);
    else
        text = "No error number was given.";
    const std::string report = FormatReport(error, text.c_str());
    MessageBoxShow("Error", report.c_str(), MessageBoxIcon::Error, MessageBoxStyle::OK);
    // _Exit neither flushes stdio nor runs atexit handlers, so output is flushed first.
    std::fflush(nullptr);
    std::_Exit(ExitCodeFor(error));
}

} // namespace PAL
