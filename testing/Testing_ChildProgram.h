#pragma once
// Runs one of our programs as a child of a test, through the shell: its standard output and
// error go to the case's own output as they come (so a failure report shows why it ended), and
// its exit status is returned as std::system returns it.
// In sanitizer builds the child checks for leaks at its exit, and LeakSanitizer's own tracer can
// crash there on a busy machine ("LeakSanitizer has encountered a fatal error", status 1): a
// failure of the checker, not of the program, so such a run is made once more. A leak it found,
// or any other failure, stands.

#include <cstdio>
#include <string>

namespace Testing
{

struct ChildRun
{
    int status = -1;
    std::string output;
};

inline ChildRun RunChildProgramOnce(const std::string& command)
{
    ChildRun run;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        std::printf("could not start: %s\n", command.c_str());
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        run.output.append(buffer, got);
        std::fwrite(buffer, 1, got, stdout);
        std::fflush(stdout);
    }
    run.status = ::pclose(pipe);
    return run;
}

inline int RunChildProgram(const std::string& command)
{
    ChildRun run = RunChildProgramOnce(command);
    if (run.status != 0 && run.output.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
        run.output.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos)
    {
        std::printf("the leak checker's tracer crashed at the child's exit; running it once more\n");
        run = RunChildProgramOnce(command);
    }
    return run.status;
}

} // namespace Testing
