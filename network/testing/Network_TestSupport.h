#pragma once
// Test support for code built on network sessions: a session whose events are recorded, waits
// with deadlines (pumping the session's dispatcher in mode 0), loopback ports the system chose,
// the count of open descriptors and the list of running threads.
//
// Typical use:
//     NetworkTesting::RecordingSession host;
//     ASSERT_TRUE(host.Init());                              // mode 0, 1 ms I/O wait
//     host->OpenSocket(2, Network::kSocketStream, NetworkTesting::Loopback(), 1, 0);
//     ASSERT_TRUE(host.WaitFor([&] { return host.Count(Network::kConnectionAccepted) == 1; }));

#include "network/Network_Session.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace NetworkTesting
{

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::chrono::milliseconds kDefaultDeadline{30000};
// A budget or timeout no run comes near, for a test that a call does not wait: a call that waited
// it out would hang, and the test runner stops a hung case and names it.
inline constexpr std::uint32_t kLongerThanAnyRun = 24u * 60u * 60u * 1000u;

Network::NetAddress Loopback(std::uint16_t port = 0);
// A port of 127.0.0.1 that was free a moment ago (type 1 stream, 2 datagram).
std::uint16_t FreeLoopbackPort(int type);
std::size_t CountOpenDescriptors();
// The process's threads by id (ThreadSanitizer's own thread is started before the first list).
using ThreadIds = std::set<long>;
ThreadIds ListThreads();
// Waits until every thread running is one `before` holds: the threads started since have all
// left the process, while threads of `before` that end meanwhile do not matter (a thread just
// joined may still be listed for a moment, so a count taken then would stay too high). Answers
// the threads left over at the deadline as "id (name)" entries, empty when none is.
std::string WaitForNewThreadsToEnd(const ThreadIds& before, std::chrono::milliseconds deadline = kDefaultDeadline);
// Polls `condition` until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDefaultDeadline);
// A whole message: header and `payloadLength` counting bytes starting at `first`.
Bytes Message(std::uint32_t type, std::uint32_t payloadLength, std::uint8_t first = 0);

// One delivered event as the handler saw it.
struct RecordedEvent
{
    Network::EventKind kind = Network::kEventNone;
    int socketId = -1;
    Network::NetAddress address;
    bool failed = false;
    std::uint32_t messageType = 0xFFFFFFFFu;
    std::uint32_t messageLength = 0;
    Bytes payload;
    Network::NetSocket* record = nullptr;
    std::thread::id thread;
};

class RecordingSession
{
public:
    RecordingSession();
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Init with the recorder's handler and the host address given (null: the session's own rule).
    bool Init(bool threaded = false, std::uint32_t maximum = 0, std::uint32_t selectTimeout = 1,
              std::uint32_t sleep = 1, const char* hostAddress = "127.0.0.1");
    Network::Beck_Session* operator->() { return &session; }
    Network::Beck_Session& Session() { return session; }

    // Runs after the event is recorded, on the delivering thread; its answer is the handler's
    // (for MessageReceived: true lets the session free the block). Set before Init.
    std::function<bool(Network::NetworkEvent&)> onEvent;

    std::vector<RecordedEvent> Events();
    std::vector<RecordedEvent> EventsOf(Network::EventKind kind);
    std::size_t Count(Network::EventKind kind);
    void ClearEvents();
    // How many events are recorded so far; TakeOutSince then takes out those recorded since
    // that `match` picks: events test support caused itself (the sockets of a failed try), which
    // the tests must not count. The handler has seen them.
    std::size_t RecordedCount();
    void TakeOutSince(std::size_t since, const std::function<bool(const RecordedEvent&)>& match);
    // Pumps the session (mode 0) or waits (modes 1 and 2) until `condition` holds.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDefaultDeadline);
    // Waits until at least `count` events of the kind were delivered.
    bool WaitForCount(Network::EventKind kind, std::size_t count, std::chrono::milliseconds deadline = kDefaultDeadline);

private:
    static bool Handler(Network::NetworkEvent* event);
    bool Record(Network::NetworkEvent& event);

    Network::Beck_Session session;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<RecordedEvent> events;
    bool threaded = false;
};

} // namespace NetworkTesting
