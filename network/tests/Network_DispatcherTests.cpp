// The message dispatcher without sockets: modes, posting rules, the pump's budgets and order,
// mode 2's limit, and handlers that post while producers post.

#include "network/Network_MessageDispatcher.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Network::MessageDispatcher;
using Network::NetworkEvent;

// What the handlers of these tests do; one per test at a time, reached through a global because
// the dispatcher's handler is a plain function.
struct Sink
{
    // Guards ids and threads, which handlers on several threads append to.
    std::mutex lock;
    std::vector<int> ids;
    std::vector<std::thread::id> threads;
    std::atomic<int> count{0};
    // Handlers running at this moment. mostInside is the highest value seen.
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    // While false, every handler holds before recording, so tests can observe how many run at
    // once.
    std::atomic<bool> release{true};
    std::atomic<int> delayMilliseconds{0};
    // When set, each handler with an original id posts a follow-up event into this dispatcher.
    MessageDispatcher* repostTo = nullptr;
    std::atomic<int> reposts{0};
};
// Set in SetUp and cleared in TearDown. Record dereferences it unchecked, so handlers must only
// run during a test.
Sink* g_sink = nullptr;

// Tests identify events only by socketId.
NetworkEvent EventWithId(int id)
{
    NetworkEvent event;
    event.kind = Network::kSendResult;
    event.socketId = id;
    return event;
}

void Record(NetworkEvent* event)
{
    Sink& sink = *g_sink;
    // Raises mostInside to `now` unless a higher value is already stored. A failed
    // compare_exchange_weak reloads `seen`, so the loop ends when the swap succeeds or another
    // handler stored a value of at least `now`. Example: now 3, seen 2, stores 3.
    const int now = ++sink.inside;
    for (int seen = sink.mostInside.load(); now > seen && !sink.mostInside.compare_exchange_weak(seen, now);)
    {
    }
    while (!sink.release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (sink.delayMilliseconds.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sink.delayMilliseconds.load()));
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.ids.push_back(event->socketId);
        sink.threads.push_back(std::this_thread::get_id());
    }
    // Posting from a handler to its own dispatcher must not deadlock.
    if (sink.repostTo && event->socketId >= 0 && event->socketId < 1000)
    {
        sink.repostTo->Post(EventWithId(event->socketId + 100000));
        ++sink.reposts;
    }
    // `inside` drops before `count` rises, so once count reaches N, none of those N handlers still
    // counts as inside.
    --sink.inside;
    ++sink.count;
}

class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { g_sink = &sink; }
    void TearDown() override
    {
        // Releases any held handler so it can finish, then detaches the sink.
        sink.release.store(true);
        g_sink = nullptr;
    }
    Sink sink;
};

TEST_F(DispatcherTest, StartChoosesTheModeFromItsArguments)
{
    struct Case
    {
        bool threaded;
        std::uint32_t maximum;
        MessageDispatcher::Mode mode;
        int extraThreads;
    };
    // Without a thread the mode is pumped whatever the maximum. With a thread, maximum 0 gives a
    // single worker and a positive maximum gives one thread per event. Either threaded mode counts
    // one thread right after Start.
    const Case cases[] = {{false, 0, MessageDispatcher::kPumped, 0},
                          {false, 7, MessageDispatcher::kPumped, 0},
                          {true, 0, MessageDispatcher::kWorker, 1},
                          {true, 3, MessageDispatcher::kThreadPerEvent, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threaded " << c.threaded << " maximum " << c.maximum);
        const NetworkTesting::ThreadIds before = NetworkTesting::ListThreads();
        {
            MessageDispatcher dispatcher;
            ASSERT_TRUE(dispatcher.Start(&Record, c.threaded, c.maximum, 0, 1));
            EXPECT_EQ(dispatcher.GetMode(), c.mode);
            EXPECT_EQ(dispatcher.GetThreadManager()->GetThreadCount(), static_cast<std::size_t>(c.extraThreads));
            EXPECT_FALSE(dispatcher.Start(&Record, c.threaded, c.maximum, 0, 1)) << "started once only";
        }
        // Destroying the dispatcher must end every thread it started.
        EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(before), "");
    }
    MessageDispatcher dispatcher;
    // A null handler is refused.
    EXPECT_FALSE(dispatcher.Start(nullptr, false, 0, 0, 1));
}

TEST_F(DispatcherTest, PumpedModeIgnoresStopAndKeepsAcceptingPosts)
{
    MessageDispatcher dispatcher;
    dispatcher.Post(EventWithId(1)); // before Start: refused
    EXPECT_EQ(dispatcher.GetQueueLength(), 0u);
    ASSERT_TRUE(dispatcher.Start(&Record, false, 4, 0, 1));
    // In pumped mode Stop does not set stopping, so the next Post is still accepted.
    dispatcher.Stop();
    EXPECT_FALSE(dispatcher.IsStopping());
    dispatcher.Post(EventWithId(2));
    std::int32_t delivered = -1;
    std::int32_t remaining = -1;
    // The budgets come first: a total budget, then an idle budget.
    dispatcher.Pump(100, 0, &delivered, &remaining);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(sink.ids, std::vector<int>({2}));
    // In pumped mode the handler runs on the pumping thread.
    EXPECT_EQ(sink.threads.front(), std::this_thread::get_id());
}

TEST_F(DispatcherTest, PumpOnAnEmptyQueueReturnsAfterOnePassWithIdleZero)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, false, 0, 0, 1));
    std::int32_t delivered = -1;
    std::int32_t remaining = 77;
    // With an idle budget of 0 and nothing queued, Pump returns after one pass despite the huge
    // total budget. A pump that waited it out would hang.
    dispatcher.Pump(NetworkTesting::kLongerThanAnyRun, 0, &delivered, &remaining);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(remaining, 77) << "untouched without a delivery";
}

TEST_F(DispatcherTest, PumpDeliversQueuedEventsInOrderThenStopsWhenIdle)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, false, 0, 0, 1));
    for (int id : {5, 6, 7})
        dispatcher.Post(EventWithId(id));
    std::int32_t delivered = 0;
    std::int32_t remaining = -1;
    const auto start = std::chrono::steady_clock::now();
    // After the three deliveries, Pump waits out the 20 ms idle budget for more events before
    // returning. Expecting 19 ms leaves room for timer granularity.
    dispatcher.Pump(NetworkTesting::kLongerThanAnyRun, 20, &delivered, &remaining);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(sink.ids, std::vector<int>({5, 6, 7}));
    // Returning only at the end of the total budget would be a hang.
    EXPECT_GE(took, std::chrono::milliseconds(19)) << "waits for the idle budget";
}

TEST_F(DispatcherTest, PumpBeginsNoDeliveryAfterTheTotalBudget)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, false, 0, 0, 1));
    for (int id = 0; id < 20; ++id)
        dispatcher.Post(EventWithId(id));
    sink.delayMilliseconds.store(10);
    std::int32_t delivered = 0;
    std::int32_t remaining = 0;
    // Handlers take 10 ms each, so deliveries start near 0, 10 and 20 ms and the next would start
    // at 30 ms, past the 25 ms budget. The bounds of 1 to 4 leave slack for scheduling.
    dispatcher.Pump(25, 0, &delivered, &remaining);
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, 4) << "three 10 ms handlers fill a 25 ms budget";
    // Undelivered events stay queued, and `remaining` reports exactly that queue.
    EXPECT_EQ(remaining, 20 - delivered);
    EXPECT_EQ(dispatcher.GetQueueLength(), static_cast<std::size_t>(20 - delivered));
}

TEST_F(DispatcherTest, WorkerDeliversInOrderOnItsOwnThreadAndRefusesPostsAfterStop)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, true, 0, 0, 1));
    for (int id = 0; id < 50; ++id)
        dispatcher.Post(EventWithId(id));
    // The worker delivers without pumping, so the test only polls the count.
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return sink.count.load() == 50; }));
    std::vector<int> expected(50);
    for (int id = 0; id < 50; ++id)
        expected[static_cast<std::size_t>(id)] = id;
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        EXPECT_EQ(sink.ids, expected);
        EXPECT_NE(sink.threads.front(), std::this_thread::get_id());
    }
    dispatcher.Stop();
    EXPECT_TRUE(dispatcher.IsStopping());
    // Once the worker is stopping, posts are dropped.
    dispatcher.Post(EventWithId(99));
    EXPECT_EQ(dispatcher.GetQueueLength(), 0u);
}

TEST_F(DispatcherTest, PostFromThreadRefusesAStoppedOrMissingThread)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, false, 0, 0, 1));
    PAL::ThreadManager producers;
    std::atomic<bool> go{false};
    struct Shared
    {
        MessageDispatcher* dispatcher;
        std::atomic<bool>* go;
        std::atomic<int> accepted{0};
        std::atomic<int> refused{0};
    } shared{&dispatcher, &go};
    PAL::ThreadRecord* producer = producers.CreateThread(
        [](PAL::ThreadRecord* record) {
            auto* data = static_cast<Shared*>(record->GetUserData());
            while (!data->go->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (data->dispatcher->PostFromThread(EventWithId(1), record) ? data->accepted : data->refused)++;
        },
        nullptr, &shared, 0, true);
    ASSERT_NE(producer, nullptr);
    // The producer is marked stopped before it is allowed to post, so its PostFromThread must
    // refuse.
    producers.StopThread(producer, false);
    go.store(true);
    ASSERT_TRUE(PAL::ThreadManager::JoinThread(producer, 30000));
    PAL::ThreadManager::ReleaseThread(producer);
    EXPECT_EQ(shared.refused.load(), 1);
    EXPECT_EQ(shared.accepted.load(), 0);
    // A missing thread record is refused too.
    EXPECT_FALSE(dispatcher.PostFromThread(EventWithId(2), nullptr));
    EXPECT_EQ(dispatcher.GetQueueLength(), 0u);
}

TEST_F(DispatcherTest, ThreadPerEventRunsAtMostTheMaximumAtOnce)
{
    MessageDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Start(&Record, true, 3, 0, 1));
    // Holds handlers so three per-event threads stay busy and the fourth event has nowhere to run.
    sink.release.store(false);
    for (int id = 0; id < 4; ++id)
        dispatcher.Post(EventWithId(id));
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return sink.inside.load() == 3; }));
    EXPECT_EQ(dispatcher.GetRunningCount(), 3u);
    // The fourth waits in the queue while three handlers run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dispatcher.GetQueueLength(), 1u);
    EXPECT_EQ(sink.inside.load(), 3);
    sink.release.store(true);
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return sink.count.load() == 4; }));
    // mostInside covers the whole run, including after the release.
    EXPECT_LE(sink.mostInside.load(), 3);
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return dispatcher.GetRunningCount() == 0; }));
    dispatcher.Stop();
    dispatcher.Post(EventWithId(9));
    EXPECT_EQ(dispatcher.GetQueueLength(), 0u);
}

TEST_F(DispatcherTest, StopWaitsForRunningPerEventThreads)
{
    const NetworkTesting::ThreadIds before = NetworkTesting::ListThreads();
    {
        MessageDispatcher dispatcher;
        ASSERT_TRUE(dispatcher.Start(&Record, true, 2, 0, 1));
        // Both handlers hold until Stop is under way, and their threads are marked stopped before
        // that (the marking Stop does first): neither ends unmarked, however late it is scheduled.
        sink.release.store(false);
        dispatcher.Post(EventWithId(1));
        dispatcher.Post(EventWithId(2));
        // Not an assertion: the dispatcher must not be destroyed with its handlers held.
        EXPECT_TRUE(NetworkTesting::WaitUntil([&] { return sink.inside.load() == 2; }));
        // Marks both handler threads stopped before Stop begins, so neither can end unmarked.
        dispatcher.GetThreadManager()->StopAllThreads(false);
        // Releases the handlers only once Stop is under way, so Stop returning with count 2 shows
        // that it waited for them.
        std::thread releaser([&] {
            NetworkTesting::WaitUntil([&] { return dispatcher.IsStopping(); });
            sink.release.store(true);
        });
        dispatcher.Stop();
        releaser.join();
        EXPECT_EQ(sink.count.load(), 2) << "both handlers finished before Stop returned";
        // Stopped threads do not lower the running count, but their jobs are freed (LeakSanitizer).
        EXPECT_EQ(dispatcher.GetRunningCount(), 2u);
    }
    EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(before), "");
}

// Producers post while the handler posts again into its own dispatcher: nothing deadlocks and
// nothing is lost, in every mode.
TEST_F(DispatcherTest, HandlersThatPostWhileProducersPostNeverDeadlock)
{
    struct Case
    {
        bool threaded;
        std::uint32_t maximum;
    };
    // Ten rounds in each mode widen the range of interleavings tried.
    for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 4}})
    {
        for (int round = 0; round < 10; ++round)
        {
            SCOPED_TRACE(testing::Message() << "threaded " << c.threaded << " maximum " << c.maximum << " round " << round);
            sink.count.store(0);
            sink.reposts.store(0);
            MessageDispatcher dispatcher;
            sink.repostTo = &dispatcher;
            ASSERT_TRUE(dispatcher.Start(&Record, c.threaded, c.maximum, 0, 0));
            constexpr int kProducers = 3;
            constexpr int kEach = 100;
            struct Shared
            {
                MessageDispatcher* dispatcher;
                std::atomic<int> refused{0};
            } shared{&dispatcher};
            // Halfway through, each producer waits for a delivery: the rest of its posts overlap the
            // handlers (which post again) by construction, in the pumped mode too.
            PAL::ThreadManager producers;
            std::vector<PAL::ThreadRecord*> threads;
            for (int p = 0; p < kProducers; ++p)
                threads.push_back(producers.CreateThread(
                    [](PAL::ThreadRecord* record) {
                        auto* data = static_cast<Shared*>(record->GetUserData());
                        for (int i = 0; i < kEach; ++i)
                        {
                            // Reads the global sink because the thread entry is a captureless
                            // lambda. Waiting for a first delivery makes the second half of the
                            // posts overlap handlers that repost.
                            if (i == kEach / 2)
                                NetworkTesting::WaitUntil([] { return g_sink->count.load() > 0; });
                            if (!data->dispatcher->PostFromThread(EventWithId(i), record))
                                ++data->refused;
                        }
                    },
                    nullptr, &shared, 0, true));
            // Three producers times 100 originals, each delivered once and reposted once: 600
            // deliveries.
            const int expected = kProducers * kEach * 2;
            const auto deadline = std::chrono::steady_clock::now() + NetworkTesting::kDefaultDeadline;
            while (sink.count.load() < expected && std::chrono::steady_clock::now() < deadline)
            {
                // In pumped mode only this thread delivers, so it must keep pumping. Threaded
                // modes just poll the count.
                if (!c.threaded)
                {
                    std::int32_t delivered = 0;
                    std::int32_t remaining = 0;
                    dispatcher.Pump(5, 1, &delivered, &remaining);
                }
                else
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            for (PAL::ThreadRecord* thread : threads)
            {
                ASSERT_NE(thread, nullptr);
                EXPECT_TRUE(PAL::ThreadManager::JoinThread(thread, 30000));
                PAL::ThreadManager::ReleaseThread(thread);
            }
            // The producers were never stopped, so no post may be refused.
            EXPECT_EQ(shared.refused.load(), 0);
            EXPECT_EQ(sink.count.load(), expected);
            dispatcher.Stop();
            // Cleared before the dispatcher goes out of scope at the end of the round.
            sink.repostTo = nullptr;
        }
    }
}

} // namespace
