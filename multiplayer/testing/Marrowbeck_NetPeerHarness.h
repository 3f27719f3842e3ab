#pragma once
// Starts net_peer processes and talks to them: a command line in, its answer lines out (up to
// "done"), every hook line kept in order. A wait lasts until the peer answers or ends, however
// slow a loaded machine makes it (the test runner stops a peer that hangs), unless the caller
// gives a deadline. Peers still running at the end are asked to quit and, failing that, killed.
//
//     NetPeer host(NET_PEER_PATH);
//     ASSERT_TRUE(host.Started());
//     host.Command("host game Hall Ann - 4 " + std::to_string(port));
//     host.Frames(10);
//     EXPECT_EQ(host.Hooks(), (std::vector<std::string>{"hosted", "joined Ann"}));

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Marrowbeck::Testing
{

class NetPeer
{
public:
    explicit NetPeer(const std::string& program);
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // The process runs and said it is ready.
    bool Started() const { return ready; }
    // Waits without a deadline.
    static constexpr std::chrono::milliseconds kUntilItAnswers = std::chrono::milliseconds::max();
    // Sends one command; its answer lines without hook lines and without "done" (empty, and
    // Failed() true, when the deadline passed or the peer ended).
    std::vector<std::string> Command(const std::string& line,
                                     std::chrono::milliseconds deadline = kUntilItAnswers);
    // The two halves of Command, so that several peers work at once: Send writes the line,
    // Await reads its answer.
    bool Send(const std::string& line);
    std::vector<std::string> Await(std::chrono::milliseconds deadline = kUntilItAnswers);
    // The first answer of an operation: "ok 1" -> true.
    bool Operation(const std::string& line);
    void Frames(int count) { Command("frames " + std::to_string(count)); }
    // The hooks heard so far, without the "hook " prefix; TakeHooks also forgets them.
    const std::vector<std::string>& Hooks() const { return hooks; }
    std::vector<std::string> TakeHooks();
    bool Failed() const { return failed; }
    // Asks the peer to quit and waits for its end; true when it ended by itself with status 0.
    bool Quit(std::chrono::milliseconds deadline = kUntilItAnswers);

private:
    // time_point::max(): no deadline.
    bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);
    void Kill();

    pid_t pid = -1;
    int toPeer = -1;
    int fromPeer = -1;
    std::string pending;
    std::vector<std::string> hooks;
    bool ready = false;
    bool failed = false;
};

} // namespace Marrowbeck::Testing
