/*
 * Forks a child that unshares new user and network namespaces, maps the caller's uid and gid to
 * root inside them, brings loopback up and runs the body there. When a peer body is given, the
 * child forks a second process that unshares one more network namespace. The two processes
 * handshake over "ready" and "go" pipes while the first creates the veth pair into the second's
 * namespace, and then both bodies run at the same time. Each process reports one text ("OK",
 * "SKIP:…" or "FAIL:…") on a pipe. The parent reads it until the shared deadline, reaps the child
 * and turns the text into a NamespaceOutcome.
 */
#include "network/testing/Network_NamespaceRunner.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace NetworkTesting
{

namespace
{
// Both veth ends are created in the first namespace; the peer end is moved into the second
// namespace by its process id when the pair is made.
constexpr const char* kHostEnd = "ehns0";
constexpr const char* kPeerEnd = "ehns1";

// Loops over partial writes and retries on EINTR; a write of 0 bytes or any other error answers
// false with part of the text possibly written.
bool WriteAll(int handle, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(handle, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Reads until the other end closes or the deadline passes.
std::string ReadAll(int handle, std::chrono::steady_clock::time_point deadline, bool& timedOut)
{
    std::string text;
    char buffer[512];
    timedOut = false;
    for (;;)
    {
        // The remaining time is truncated to whole milliseconds, so less than 1 ms left counts as
        // timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            timedOut = true;
            return text;
        }
        pollfd entry{handle, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll timeout loops back to the deadline check, which is what sets timedOut.
        if (ready <= 0)
            continue;
        const ssize_t got = read(handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 is end of file: every write end is closed, so the text is complete.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteFile(const char* path, const std::string& text)
{
    // There is no O_CREAT, so the file must already exist, as the /proc files written here do.
    const int handle = open(path, O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool ok = WriteAll(handle, text);
    close(handle);
    return ok;
}

// Reads the current flags first and only adds IFF_UP, so the other flags of "lo" are kept.
bool LoopbackUp()
{
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    ifreq request{};
    // The request is zero-initialized and at most IFNAMSIZ-1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(handle, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ok && ioctl(handle, SIOCSIFFLAGS, &request) == 0;
    close(handle);
    return ok;
}

bool Run(const std::string& command)
{
    const std::string quiet = command + " >/dev/null 2>&1";
    // Only a shell exit status of 0 counts as success; a missing `ip` tool also shows up as false.
    return std::system(quiet.c_str()) == 0;
}

bool ConfigureEnd(const char* device, const char* address)
{
    return Run(std::string("ip addr add ") + address + "/24 broadcast " + kNamespaceBroadcastAddress + " dev " + device) &&
           Run(std::string("ip link set ") + device + " up");
}

// Turns a throwing body into failure text, so an exception never unwinds out of a forked process.
std::string RunBody(const NamespaceBody& body)
{
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        return std::string("exception: ") + error.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

// Waits for a child; "" when it ended normally with status 0.
std::string Reap(pid_t child, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    for (;;)
    {
        // Polls with WNOHANG every 2 ms. The deadline is checked between polls, so a child that
        // never exits is killed instead of blocking the caller.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return "lost the child process";
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            // A blocking wait after SIGKILL collects the killed child so it does not stay a
            // zombie.
            waitpid(child, &status, 0);
            return "child process timed out";
        }
        usleep(2000);
    }
    if (WIFSIGNALED(status))
        return "child process ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "child process exited with " + std::to_string(WEXITSTATUS(status));
    return "";
}

// The second machine: its own network namespace inside the first one's user namespace.
[[noreturn]] void PeerMain(const NamespaceBody& peer, int readyWrite, int goRead, int resultWrite)
{
    std::string result;
    // Only CLONE_NEWNET is needed here: this process already runs as the mapped root of the first
    // process's user namespace.
    if (unshare(CLONE_NEWNET) != 0 || !LoopbackUp())
        result = std::string("SKIP:second network namespace refused: ") + std::strerror(errno);
    // Must be sent after the unshare, because the first process moves the veth end into this
    // process's namespace by its pid.
    WriteAll(readyWrite, result.empty() ? "R" : "F");
    close(readyWrite);
    char go = 0;
    // An "N" byte or a closed pipe both mean the pair was not made.
    if (result.empty() && (read(goRead, &go, 1) != 1 || go != 'G'))
        result = "FAIL:the first namespace could not set up the veth pair";
    if (result.empty() && !ConfigureEnd(kPeerEnd, kNamespacePeerAddress))
        result = "SKIP:could not configure the veth pair's second end";
    if (result.empty())
    {
        const std::string failure = RunBody(peer);
        result = failure.empty() ? "OK" : "FAIL:peer: " + failure;
    }
    WriteAll(resultWrite, result);
    close(resultWrite);
    // _exit skips atexit handlers and stdio flushing that belong to the forked copy of the test
    // process.
    _exit(0);
}

// The first machine; writes "OK", "SKIP:reason" or "FAIL:text" to `resultWrite`.
[[noreturn]] void ChildMain(const NamespaceBody& body, const NamespaceBody& peer, int resultWrite,
                            std::chrono::steady_clock::time_point deadline)
{
    // Read before unshare: inside a new user namespace with no mapping yet, these calls would not
    // answer the outside ids.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const auto finish = [resultWrite](const std::string& result) {
        WriteAll(resultWrite, result);
        close(resultWrite);
        _exit(0);
    };
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        finish(std::string("SKIP:the kernel refused user and network namespaces: ") + std::strerror(errno));
    // The kernel requires "deny" in setgroups before an unprivileged process may write gid_map.
    // Each map makes id 0 inside the one outside id.
    if (!WriteFile("/proc/self/setgroups", "deny") || !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        finish(std::string("SKIP:could not map the user into the namespace: ") + std::strerror(errno));
    if (!LoopbackUp())
        finish(std::string("SKIP:could not bring the namespace's loopback up: ") + std::strerror(errno));
    for (const char* variable : {"EMBERHOLD_NET_HOST_ADDRESS", "EMBERHOLD_NET_BROADCAST_ADDRESS", "EMBERHOLD_NET_LISTEN_ADDRESS"})
        unsetenv(variable);

    // Without a peer, no pipes or veth pair are made; the body alone decides the result.
    if (!peer)
    {
        const std::string failure = RunBody(body);
        finish(failure.empty() ? "OK" : "FAIL:" + failure);
    }

    int ready[2];
    int go[2];
    int result[2];
    // O_CLOEXEC keeps the shells started by Run from inheriting pipe ends, which would otherwise
    // hold a write end open and delay end of file.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0)
        finish("FAIL:no pipes");
    const pid_t peerProcess = fork();
    if (peerProcess < 0)
        finish("FAIL:could not fork the second namespace");
    if (peerProcess == 0)
    {
        // The peer closes every end it does not use, including the parent's result pipe. Otherwise
        // the parent's ReadAll would wait for the peer to exit as well as this process.
        close(resultWrite);
        close(ready[0]);
        close(go[1]);
        close(result[0]);
        PeerMain(peer, ready[1], go[0], result[1]);
    }
    // Dropping this process's copies of the peer's write ends lets ReadAll on result[0] see end of
    // file once the peer finishes.
    close(ready[1]);
    close(go[0]);
    close(result[1]);
    char readyByte = 0;
    std::string setup;
    if (read(ready[0], &readyByte, 1) != 1 || readyByte != 'R')
        setup = "second namespace not ready";
    else if (!Run("ip link add " + std::string(kHostEnd) + " type veth peer name " + kPeerEnd + " netns " +
                  std::to_string(peerProcess)) ||
             !ConfigureEnd(kHostEnd, kNamespaceHostAddress))
        setup = "could not make the veth pair (is iproute2 installed?)";
    // The peer gets an answer either way, so it never waits on this pipe when setup failed.
    WriteAll(go[1], setup.empty() ? "G" : "N");
    close(go[1]);
    std::string outcome;
    if (setup.empty())
    {
        const std::string failure = RunBody(body);
        outcome = failure.empty() ? "" : "FAIL:" + failure;
    }
    bool timedOut = false;
    // Read only after this body has finished; the two bodies have been running at the same time.
    const std::string peerResult = ReadAll(result[0], deadline, timedOut);
    close(result[0]);
    const std::string reaped = Reap(peerProcess, deadline);
    // Precedence order: a setup skip, then a skip from the peer, then this body's failure, then a
    // missing peer result, and only then the peer's own "OK" or "FAIL:peer: …".
    if (!setup.empty())
        finish("SKIP:" + setup);
    if (peerResult.rfind("SKIP:", 0) == 0)
        finish(peerResult);
    if (!outcome.empty())
        finish(outcome);
    if (timedOut || peerResult.empty())
        finish("FAIL:the second namespace gave no result" + (reaped.empty() ? std::string() : " (" + reaped + ")"));
    finish(peerResult);
    // finish always exits, but the lambda is not declared [[noreturn]], so this call keeps the
    // function's declaration true.
    _exit(0);
}
} // namespace

NamespaceOutcome RunInNetworkNamespace(const NamespaceBody& body, const NamespaceBody& peer, std::chrono::seconds timeout)
{
    NamespaceOutcome outcome;
    // One deadline is shared by the parent and both namespace processes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0)
    {
        outcome.skipReason = "no pipe for the namespace runner";
        return outcome;
    }
    // Flushed before fork so buffered output is not written a second time by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
    {
        close(result[0]);
        close(result[1]);
        outcome.skipReason = "could not fork the namespace runner";
        return outcome;
    }
    if (child == 0)
    {
        close(result[0]);
        ChildMain(body, peer, result[1], deadline);
    }
    close(result[1]);
    bool timedOut = false;
    const std::string text = ReadAll(result[0], deadline, timedOut);
    close(result[0]);
    // Five extra seconds, because the child may itself spend until the deadline reaping its peer.
    const std::string reaped = Reap(child, deadline + std::chrono::seconds(5));
    // A skip is returned even if reaping reported trouble.
    if (text.rfind("SKIP:", 0) == 0)
    {
        outcome.skipReason = text.substr(5);
        return outcome;
    }
    outcome.ran = true;
    // Success needs both the "OK" text and a clean exit of the child.
    if (text == "OK" && reaped.empty())
        return outcome;
    if (text.rfind("FAIL:", 0) == 0)
        outcome.failure = text.substr(5);
    else
        outcome.failure = timedOut ? "namespace run timed out" : "namespace run gave no result";
    if (!reaped.empty())
        outcome.failure += " (" + reaped + ")";
    return outcome;
}

} // namespace NetworkTesting
