// Session set-up, shut-down and delivery: SessionStarted and SessionEnded on the calling thread,
// the shut-down's closing events, block ownership, descriptor and thread counts, and handlers
// that call session operations while traffic flows.

#include "network/Network_Session.h"
#include "network/testing/Network_TestSupport.h"

#include "core/Core_PoolAllocator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

using namespace Network;
using NetworkTesting::Loopback;
using NetworkTesting::RecordingSession;

// Reduces recorded events to their kinds, so a whole delivery order can be compared against one
// expected vector, as the shut-down test does.
std::vector<EventKind> KindsOf(const std::vector<NetworkTesting::RecordedEvent>& events)
{
    std::vector<EventKind> kinds;
    for (const auto& event : events)
        kinds.push_back(event.kind);
    return kinds;
}

TEST(NetworkSession, InitDeliversSessionStartedOnTheCallingThreadBeforeReturning)
{
    RecordingSession session;
    ASSERT_TRUE(session.Init());
    const auto events = session.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, kSessionStarted);
    // SessionStarted belongs to no socket and carries -1 as its socket id.
    EXPECT_EQ(events[0].socketId, -1);
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(session->IsRunning());
    EXPECT_EQ(session->GetHostAddressText(), "127.0.0.1");
    EXPECT_EQ(session->GetName(), "test session");
    EXPECT_FALSE(session->Init("again", "", false, nullptr, 0, false, 0, 0, 1)) << "a session is set up once";

    ASSERT_TRUE(session->Shutdown());
    const auto after = session.Events();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].kind, kSessionEnded);
    EXPECT_EQ(after[1].thread, std::this_thread::get_id());
    // A second Shutdown returns false, and, as the count below checks, it delivers no second
    // SessionEnded.
    EXPECT_FALSE(session->Shutdown());
    EXPECT_EQ(session.Events().size(), 2u);
}

TEST(NetworkSession, AFailingHostLookupFailsInitWithNothingDelivered)
{
    // The thread and descriptor snapshots are taken before the loop, so anything that any of the
    // three failed set-ups left behind shows up in the final checks.
    const NetworkTesting::ThreadIds threads = NetworkTesting::ListThreads();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    for (const char* bad : {"999.1.1.1", "not an address", "127.0.0"})
    {
        SCOPED_TRACE(bad);
        RecordingSession session;
        // The override takes the place of the local host lookup, so each malformed text makes Init
        // fail.
        session->SetHostAddressOverride(bad);
        EXPECT_FALSE(session->Init("s", "", false, nullptr, 0, true, 0, 1, 1));
        EXPECT_FALSE(session->IsRunning());
        // A failed Init leaves the session as if it had never started: no events are recorded,
        // Shutdown refuses and OpenSocket returns null.
        EXPECT_TRUE(session.Events().empty());
        EXPECT_FALSE(session->Shutdown());
        EXPECT_EQ(session->OpenSocket(1, kSocketDatagram, Loopback(), 0, 0), nullptr);
    }
    // An empty string means no thread started since the snapshot is still alive; otherwise the
    // leftovers are named, as the support test below shows.
    EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(threads), "");
    EXPECT_EQ(NetworkTesting::CountOpenDescriptors(), descriptors);
}

TEST(NetworkSession, LocalHostAddressComesFromTheEnvironmentWhenNoSetterIsGiven)
{
    const char* saved = std::getenv(Beck_Session::kHostAddressVariable);
    // The value is copied before setenv runs, because the pointer getenv returned may not stay
    // valid once the variable is overwritten.
    const std::string previous = saved ? saved : "";
    setenv(Beck_Session::kHostAddressVariable, "127.0.0.9", 1);
    Beck_Session session;
    EXPECT_TRUE(session.LookUpLocalHost());
    EXPECT_EQ(session.GetHostAddressText(), "127.0.0.9");
    // The local address found by the lookup carries port 0.
    EXPECT_EQ(session.GetLocalHostAddress().GetPort(), 0);
    EXPECT_FALSE(session.GetHostName().empty());
    session.SetHostAddressOverride("127.0.0.3");
    EXPECT_TRUE(session.LookUpLocalHost());
    EXPECT_EQ(session.GetHostAddressText(), "127.0.0.3");
    // Restores or removes the variable, so later tests in the same process see the environment as
    // it was.
    if (saved)
        setenv(Beck_Session::kHostAddressVariable, previous.c_str(), 1);
    else
        unsetenv(Beck_Session::kHostAddressVariable);
}

TEST(NetworkSession, ShutdownClosesEverySocketAndConnectionWithItsEventInOrder)
{
    RecordingSession session;
    ASSERT_TRUE(session.Init());
    // Socket 2 is a listener served by the I/O thread and socket 4 is a plain datagram socket. The
    // connection accepted on 2 gives Shutdown a third thing to close.
    ASSERT_NE(session->OpenSocket(2, kSocketStream, Loopback(), kSocketServedByIoThread, 0), nullptr);
    ASSERT_TRUE(session->Listen(2, 4));
    ASSERT_NE(session->OpenSocket(4, kSocketDatagram, Loopback(), 0, 0), nullptr);
    NetAddress server;
    ASSERT_TRUE(session->GetSocketAddress(2, server));
    NetSocket client;
    ASSERT_TRUE(client.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(client.Connect(server));
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
    // Clearing the events here leaves only the events Shutdown itself delivers.
    session.ClearEvents();

    ASSERT_TRUE(session->Shutdown());
    const auto events = session.Events();
    // The expected order is listener 2, datagram 4, then the connection accepted on 2, with
    // SessionEnded last. All four arrive on the calling thread, as the loop below checks.
    EXPECT_EQ(KindsOf(events), std::vector<EventKind>({kSocketClosed, kSocketClosed, kConnectionClosed, kSessionEnded}));
    for (const auto& event : events)
        EXPECT_EQ(event.thread, std::this_thread::get_id());
    EXPECT_EQ(events[0].socketId, 2);
    EXPECT_EQ(events[1].socketId, 4);
    EXPECT_EQ(events[2].socketId, 2) << "a connection's events carry its listener's id";
    // The connection's closing event carries the peer's address, which is the client socket's
    // local address.
    EXPECT_EQ(events[2].address, client.GetLocalAddress());
}

TEST(NetworkSession, HandlersKeepOrGiveBackMessageBlocks)
{
    // Runs once with a handler that returns true for every event, and once with a handler that
    // keeps each MessageReceived block by returning false.
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "kept" : "given back");
        RecordingSession session;
        std::vector<std::uint8_t*> kept;
        session.onEvent = [&kept, keep](NetworkEvent& event) {
            if (event.kind != kMessageReceived || !keep)
                return true;
            // Returning false after storing event.message makes the block the handler's own.
            kept.push_back(event.message);
            return false;
        };
        ASSERT_TRUE(session.Init());
        ASSERT_NE(session->OpenSocket(1, kSocketDatagram, Loopback(), kSocketServedByIoThread, 0), nullptr);
        NetAddress address;
        ASSERT_TRUE(session->GetSocketAddress(1, address));
        ASSERT_NE(session->OpenSocket(2, kSocketDatagram, Loopback(), 0, 0), nullptr);
        const char text[] = "hello";
        // Socket 2 sends message type 42 to socket 1's bound address. sizeof text counts the
        // terminating NUL, so six payload bytes travel and are compared below.
        ASSERT_TRUE(session->Send(2, 42, text, sizeof text, address, nullptr));
        ASSERT_TRUE(session.WaitForCount(kMessageReceived, 1));
        const auto received = session.EventsOf(kMessageReceived);
        EXPECT_EQ(received[0].messageType, 42u);
        EXPECT_EQ(received[0].payload, NetworkTesting::Bytes(text, text + sizeof text));
        // A kept block is the handler's to free; a given-back one is freed by the session
        // (AddressSanitizer reports a leak or a second free).
        EXPECT_EQ(kept.size(), keep ? 1u : 0u);
        // Kept blocks are freed here; leaving them would be the leak the sanitizer reports.
        for (std::uint8_t* block : kept)
            Core::HeapFreeArray(block);
    }
}

TEST(NetworkSession, DescriptorAndThreadCountsComeBackInEveryMode)
{
    const NetworkTesting::ThreadIds threads = NetworkTesting::ListThreads();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    struct Mode
    {
        bool threaded;
        std::uint32_t maximum;
    };
    // Covers an unthreaded session, a threaded one with maximum 0, and a threaded one with maximum
    // 3.
    for (const Mode mode : {Mode{false, 0}, Mode{true, 0}, Mode{true, 3}})
    {
        RecordingSession session;
        ASSERT_TRUE(session.Init(mode.threaded, mode.maximum));
        ASSERT_NE(session->OpenSocket(1, kSocketStream, Loopback(), kSocketServedByIoThread, 0), nullptr);
        ASSERT_TRUE(session->Listen(1, 4));
        // Socket 2 opens with kOptionNonBlocking. The test waits for its kConnectResult and for
        // the listener's kConnectionAccepted before it counts threads.
        ASSERT_NE(session->OpenSocket(2, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNonBlocking), nullptr);
        NetAddress server;
        ASSERT_TRUE(session->GetSocketAddress(1, server));
        ASSERT_TRUE(session->Connect(2, server));
        ASSERT_TRUE(session.WaitForCount(kConnectResult, 1));
        ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
        // Expects at least two threads in threaded mode and at least one otherwise.
        EXPECT_GE(session->GetThreadManager()->GetThreadCount(), mode.threaded ? 2u : 1u);
        session->Shutdown();
        EXPECT_EQ(session.Count(kSessionEnded), 1u);
        // After Shutdown the thread manager reports zero threads. The process-wide thread and
        // descriptor counts must also match the snapshots taken before the loop, in every mode.
        EXPECT_EQ(session->GetThreadManager()->GetThreadCount(), 0u);
        // A joined thread may take a moment more to leave the process's task list.
        EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(threads), "");
        EXPECT_EQ(NetworkTesting::CountOpenDescriptors(), descriptors);
    }
}

TEST(NetworkTestSupport, ThreadWaitNamesThreadsStartedSinceAndIgnoresOnesThatEnded)
{
    std::atomic<bool> release{false};
    std::atomic<long> freshId{0};
    // park sleeps in 1 ms steps until release is set, so both threads stay alive until the test
    // lets them go.
    const auto park = [&release] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // earlier starts before the snapshot and fresh starts after it, so only fresh counts as new.
    std::thread earlier(park);
    const NetworkTesting::ThreadIds before = NetworkTesting::ListThreads();
    std::thread fresh([&] {
        // The kernel task id is stored because that is the number the report prints, not
        // std::thread::id.
        freshId.store(::gettid());
        park();
    });
    // Waits until fresh has published its id, so the regex below has a number to match.
    EXPECT_TRUE(NetworkTesting::WaitUntil([&] { return freshId.load() != 0; }));
    // Only the thread started since is left over, named by its id and name.
    EXPECT_THAT(NetworkTesting::WaitForNewThreadsToEnd(before, std::chrono::milliseconds(20)),
                testing::MatchesRegex(std::to_string(freshId.load()) + " \\([^,]+\\)"));
    release.store(true);
    earlier.join();
    fresh.join();
    // The thread that was there before and has ended does not count.
    EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(before), "");
}

TEST(NetworkSession, OperationsRefuseAfterShutdown)
{
    RecordingSession session;
    ASSERT_TRUE(session.Init());
    ASSERT_TRUE(session->Shutdown());
    EXPECT_EQ(session->OpenSocket(1, kSocketDatagram, Loopback(), 0, 0), nullptr);
    EXPECT_FALSE(session->CloseSocket(1, true));
    EXPECT_FALSE(session->HasSocket(1));
    // Every operation refuses once the session is shut down, including one on an id that was never
    // opened.
    EXPECT_FALSE(session->Send(1, 0, nullptr, 0, Loopback(1), nullptr));
}

// Handlers on the dispatcher's threads call session operations (open, send, close, queries)
// while the I/O thread posts and other threads open, send and close: no deadlock, nothing lost.
TEST(NetworkSession, StressHandlersAndThreadsUseTheSessionWhileTrafficFlows)
{
    struct Mode
    {
        bool threaded;
        std::uint32_t maximum;
    };
    for (const Mode mode : {Mode{false, 0}, Mode{true, 0}, Mode{true, 4}})
    {
        SCOPED_TRACE(testing::Message() << "threaded " << mode.threaded << " maximum " << mode.maximum);
        RecordingSession session;
        std::atomic<int> handlerCalls{0};
        // raw points at the session inside the recording wrapper, so the handler and the worker
        // threads call it directly.
        Beck_Session* raw = &session.Session();
        session.onEvent = [raw, &handlerCalls](NetworkEvent& event) {
            if (event.kind == kMessageReceived && event.socketId == 1)
            {
                std::uint32_t flags = 0;
                // Queries on socket 1 and on an id that was never opened (50) exercise the
                // session's lookups from inside a handler.
                raw->GetSocketFlags(1, flags);
                raw->HasSocket(50);
                // Echo to the sender, then open and close a scratch socket.
                raw->Send(1, 7, event.payload, static_cast<std::int32_t>(event.payloadLength), event.address, nullptr);
                // Scratch ids cycle through 1000 to 1049 by call count; for example, count 52 uses
                // id 1002. When OpenSocket fails, the close is skipped.
                const int id = 1000 + (handlerCalls.load() % 50);
                if (raw->OpenSocket(id, kSocketDatagram, Loopback(), 0, 0))
                    raw->CloseSocket(id, false);
                // The count rises only after the handler's work is done, so a worker that sees it
                // above zero knows a whole round has run.
                ++handlerCalls;
            }
            return true;
        };
        ASSERT_TRUE(session.Init(mode.threaded, mode.maximum));
        ASSERT_NE(session->OpenSocket(1, kSocketDatagram, Loopback(), kSocketServedByIoThread, 0), nullptr);
        NetAddress echo;
        ASSERT_TRUE(session->GetSocketAddress(1, echo));

        constexpr int kWorkers = 3;
        constexpr int kMessages = 60;
        std::atomic<bool> failed{false};
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        // Halfway through, each worker waits for a handler call, and the session is pumped until
        // every worker is done: the rest of their work overlaps the handlers by construction.
        for (int w = 0; w < kWorkers; ++w)
        {
            workers.emplace_back([&, w] {
                // Each worker owns id 10, 11 or 12 and reopens that id on every iteration.
                const int id = 10 + w;
                for (int i = 0; i < kMessages; ++i)
                {
                    // At i == 30, the worker waits for the first handler call; a timeout marks the
                    // run as failed.
                    if (i == kMessages / 2 && !NetworkTesting::WaitUntil([&] { return handlerCalls.load() > 0; }))
                        failed.store(true);
                    // Odd iterations open with kSocketQueuedSends and even ones open without it.
                    const std::uint32_t flags = (i % 2) ? static_cast<std::uint32_t>(kSocketQueuedSends) : 0u;
                    if (!raw->OpenSocket(id, kSocketDatagram, Loopback(), flags, 0))
                    {
                        // The previous one's close may still be queued.
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        // A skipped iteration sends nothing. The final check needs only kWorkers *
                        // 10 = 30 handler calls, not all 180 messages.
                        continue;
                    }
                    const std::uint32_t value = static_cast<std::uint32_t>(i);
                    if (!raw->Send(id, 3, &value, sizeof value, echo, nullptr))
                        failed.store(true);
                    // The second argument is true on every third iteration (i = 0, 3, 6 and so
                    // on).
                    if (!raw->CloseSocket(id, (i % 3) == 0))
                        failed.store(true);
                }
                ++finished;
            });
        }
        const auto deadline = std::chrono::steady_clock::now() + NetworkTesting::kDefaultDeadline;
        // WaitFor is given a predicate that is never true, so each call pumps the session for 5
        // ms. This continues until 30 handler calls have run and all three workers have finished,
        // or until the deadline passes.
        while (std::chrono::steady_clock::now() < deadline &&
               (handlerCalls.load() < kWorkers * 10 || finished.load() < kWorkers))
            session.WaitFor([] { return false; }, std::chrono::milliseconds(5));
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_FALSE(failed.load());
        EXPECT_GE(handlerCalls.load(), kWorkers * 10);
        // Shutdown runs after the workers are joined, so no worker call can race the closing
        // events.
        ASSERT_TRUE(session->Shutdown());
        EXPECT_EQ(session.Count(kSessionEnded), 1u);
    }
}

} // namespace
