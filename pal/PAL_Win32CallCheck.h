#pragma once
// Brackets a platform call that must not fail: a failure shows an "Error" box with the
// call, its error and where it was made, and ends the process.

#include <string>

namespace PAL
{

// The platform layer's last error of the calling thread (0 = none). Checked calls that fail
// without an error number of their own set one here before their check ends.
void SetLastError(int error);
int GetLastError();

class Win32CallCheck
{
public:
    // Records the call (the line stored is `line` + 1: Begin stands on the line before the
    // call) and clears the thread's last error.
    static void Begin(const char* functionName, const char* enclosingFunction, int line,
                      const char* sourceFile);
    // On failure: reports the call and exits. A failure without an error number is still a
    // failure, and ends the process with a non-zero code.
    static void End(bool failed);

    // The report End shows for the recorded call.
    static std::string FormatReport(int error, const char* errorText);
    // The exit code for an error number: never 0, whatever the number.
    static int ExitCodeFor(int error);

private:
    // Per thread, like the last error: checks on two threads never mix their reports.
    static thread_local const char* s_functionName;
    static thread_local const char* s_enclosingFunction;
    static thread_local int s_line;
    static thread_local const char* s_sourceFile;
};

} // namespace PAL
