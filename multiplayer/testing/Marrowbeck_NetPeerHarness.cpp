/*
 * Runs a helper program as a child process with its stdin and stdout on two pipes, and speaks a
 * line protocol with it. The constructor forks, execs and blocks until the child prints "ready".
 * Send writes one line, and Await collects answer lines up to "done" while moving "hook " lines
 * into a kept list. ReadLine keeps partial reads in pending across calls. Quit sends "quit",
 * drains hooks until "bye", reaps the child and falls back to Kill. The destructor calls Quit for
 * any child still running.
 */
#include "multiplayer/testing/Marrowbeck_NetPeerHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace Marrowbeck::Testing
{
namespace
{
// Maps kUntilItAnswers to time_point::max, the no-deadline mark that ReadLine checks. Adding the
// largest duration to now() would overflow.
std::chrono::steady_clock::time_point EndOf(std::chrono::milliseconds deadline)
{
    if (deadline == NetPeer::kUntilItAnswers)
        return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + deadline;
}
} // namespace

NetPeer::NetPeer(const std::string& program)
{
    // A peer that ended must not end the test process through a write to its pipe.
    signal(SIGPIPE, SIG_IGN);
    // input carries commands to the child's stdin and output carries its stdout back. O_CLOEXEC
    // keeps these ends out of the exec'd program, while the dup2 copies on 0 and 1 stay open in
    // it.
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        close(input[0]);
        close(input[1]);
        return;
    }
    pid = fork();
    if (pid == 0)
    {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the child's ends lets the child's exit show as EOF on fromPeer. Both parent ends are
    // kept even if fork failed, so the destructor closes them.
    close(input[0]);
    close(output[1]);
    toPeer = input[1];
    fromPeer = output[0];
    if (pid < 0)
    {
        failed = true;
        return;
    }
    std::string line;
    // Its start under a sanitizer on a loaded machine can take long: waited for, not timed.
    while (ReadLine(line, std::chrono::steady_clock::time_point::max()))
    {
        if (line == "ready")
        {
            ready = true;
            break;
        }
    }
}

NetPeer::~NetPeer()
{
    if (pid > 0)
        Quit();
    if (toPeer >= 0)
        close(toPeer);
    if (fromPeer >= 0)
        close(fromPeer);
}

// A full line already in pending is served without polling. Otherwise it polls and appends one
// read of up to 4096 bytes. With a deadline, the wait is the milliseconds left, capped at 2^30 to
// fit an int; for example, 250 ms left gives poll(..., 250). It returns false on timeout, poll
// error or EOF.
bool NetPeer::ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos)
        {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        int wait = -1;
        if (deadline != std::chrono::steady_clock::time_point::max())
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            wait = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
        }
        if (fromPeer < 0)
            return false;
        pollfd entry{fromPeer, POLLIN, 0};
        const int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = read(fromPeer, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
}

std::vector<std::string> NetPeer::Command(const std::string& line, std::chrono::milliseconds deadline)
{
    if (!Send(line))
        return {};
    return Await(deadline);
}

// The line is written in one write, and a short write counts as failure. With SIGPIPE ignored,
// writing to an ended child fails here instead of ending the test process.
bool NetPeer::Send(const std::string& line)
{
    const std::string text = line + "\n";
    if (pid <= 0 || toPeer < 0 || write(toPeer, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    {
        failed = true;
        return false;
    }
    return true;
}

// The deadline covers the whole answer, not each line. Answer lines already read are dropped if
// "done" never comes.
std::vector<std::string> NetPeer::Await(std::chrono::milliseconds deadline)
{
    std::vector<std::string> answer;
    const auto end = EndOf(deadline);
    std::string received;
    while (ReadLine(received, end))
    {
        if (received == "done")
            return answer;
        if (received.rfind("hook ", 0) == 0)
            hooks.push_back(received.substr(5));
        else
            answer.push_back(received);
    }
    failed = true;
    return {};
}

bool NetPeer::Operation(const std::string& line)
{
    const std::vector<std::string> answer = Command(line);
    return !answer.empty() && answer.front() == "ok 1";
}

std::vector<std::string> NetPeer::TakeHooks()
{
    std::vector<std::string> taken;
    taken.swap(hooks);
    return taken;
}

bool NetPeer::Quit(std::chrono::milliseconds deadline)
{
    if (pid <= 0)
        return false;
    const std::string text = "quit\n";
    [[maybe_unused]] const ssize_t written = write(toPeer, text.data(), text.size());
    // Hooks said while leaving are kept.
    std::string line;
    const auto end = EndOf(deadline);
    while (ReadLine(line, end))
        if (line.rfind("hook ", 0) == 0)
            hooks.push_back(line.substr(5));
        else if (line == "bye")
            break;
    int status = 0;
    // With no deadline, waitpid blocks. With a deadline, it checks with WNOHANG every 5 ms until
    // the end time, then falls through to Kill.
    const bool waitForIt = end == std::chrono::steady_clock::time_point::max();
    while (std::chrono::steady_clock::now() < end)
    {
        const pid_t done = waitpid(pid, &status, waitForIt ? 0 : WNOHANG);
        if (done == pid)
        {
            pid = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (!waitForIt)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Kill();
    return false;
}

void NetPeer::Kill()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace Marrowbeck::Testing
