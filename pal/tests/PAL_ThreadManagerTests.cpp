/*
 * Tests the thread manager by starting real threads whose callbacks report into a Probe reached
 * through the record's user data, then checking from the test thread what the manager did. Each
 * thread test runs in the same order: create with a start callback, a run callback, user data, a
 * priority and an inherit flag; let it run or stop it; join with a timeout; then release the
 * record. Everything a thread touches (probes, mutexes, conditions, locks) belongs to the test and
 * must outlive the join. Waits poll in one-millisecond sleeps bounded by kJoinTimeout, so a hung
 * thread fails a test instead of hanging the run.
 */
#include "pal/PAL_ThreadManager.h"

#include "core/Core_Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <vector>

namespace
{

using PAL::ThreadManager;
using PAL::ThreadRecord;

// In milliseconds: JoinThread takes it directly, and WaitUntil and the CPU-time test compare it
// against Stopwatch::GetElapsed, which the Sleep(20) check shows counts milliseconds.
constexpr unsigned int kJoinTimeout = 30000; // generous: only a hung thread reaches it

// What a test thread reports back; owned by the test, which joins before it goes.
struct Probe
{
    // Set by MarkStarted, so the test knows the thread is inside its callbacks before acting on
    // it.
    std::atomic<bool> started{false};
    // Set by run callbacks as their last step, so true after a join proves the callback got past
    // its loop or wait.
    std::atomic<bool> finished{false};
    // Set by the test to let threads that ignore their stop flag leave their loop.
    std::atomic<bool> release{false};
    // -1 means the thread never wrote it; otherwise 1 or 0 for a true or false answer, also reused
    // for JoinThread's answer.
    std::atomic<int> sleepResult{-1};
    std::atomic<double> wakeTime{0.0};
    // Counted by looping threads; the handover test also uses it as a mark that the thread holds
    // its mutex.
    std::atomic<int> loops{0};
};

// Only valid for threads created with a Probe (or a type derived from it) as user data; threads
// created with null user data must not call it.
Probe& ProbeOf(ThreadRecord* record)
{
    return *static_cast<Probe*>(record->GetUserData());
}

void MarkStarted(ThreadRecord* record)
{
    ProbeOf(record).started = true;
}

// Loops until stopped, the way engine threads do.
void LoopUntilStopped(ThreadRecord* record)
{
    // Checked every round, so a stop request ends the loop within about one sleep.
    while (ThreadManager::IsThreadRunning(record))
    {
        ProbeOf(record).loops++;
        // Sleeping without a record makes this a plain one-millisecond pause; it is the loop
        // condition, not the sleep, that notices a stop.
        ThreadManager::Sleep(1, nullptr);
    }
    // Written after the loop, so the test can tell the thread saw its stop and left on its own.
    ProbeOf(record).finished = true;
}

// Returns without saying whether the flag was set: after kJoinTimeout it just gives up, and the
// caller's later assertions then fail.
void WaitUntil(const std::atomic<bool>& flag)
{
    Core::Stopwatch watch;
    watch.Start();
    while (!flag.load() && watch.GetElapsed() < kJoinTimeout)
        ThreadManager::Sleep(1, nullptr);
}

// The fallback must be a separate manager, since it adopts the threads of managers destroyed while
// those threads still run.
TEST(ThreadManagerTest, ProcessWideManagersExist)
{
    ASSERT_NE(PAL::GetGlobalThreadManager(), nullptr);
    ASSERT_NE(PAL::GetFallbackThreadManager(), nullptr);
    EXPECT_NE(PAL::GetGlobalThreadManager(), PAL::GetFallbackThreadManager());
}

TEST(ThreadManagerTest, ThreadRunsStartThenRunAndCanBeJoined)
{
    ThreadManager manager;
    Probe probe;
    // The run callback copies started into finished, so finished being true after the join proves
    // the start callback ran first.
    ThreadRecord* record = manager.CreateThread(
        &MarkStarted, [](ThreadRecord* r) { ProbeOf(r).finished = ProbeOf(r).started.load(); }, &probe,
        ThreadManager::GetPriorityLevel(PAL::ThreadPriority::Normal), true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetManager(), &manager);
    // Join must succeed within the timeout; the record stays readable afterwards until
    // ReleaseThread.
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    EXPECT_TRUE(probe.finished); // start ran before run
    EXPECT_TRUE(record->HasEnded());
    // The count is already zero once the join returns, so the thread left the manager's list
    // before it ended.
    EXPECT_EQ(manager.GetThreadCount(), 0u); // the thread took itself off the list
    // Every created record is released exactly once, after its last use.
    ThreadManager::ReleaseThread(record);

    // Both callbacks may be absent.
    ThreadRecord* empty = manager.CreateThread(nullptr, nullptr, nullptr, 0, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(ThreadManager::JoinThread(empty, kJoinTimeout));
    ThreadManager::ReleaseThread(empty);
}

TEST(ThreadManagerTest, SleepWithoutRecordOrForZeroSleepsOnceAndAnswersTrue)
{
    Core::Stopwatch watch;
    watch.Start();
    // With no record there is no stop to notice, so Sleep answers true; 19 rather than 20 leaves a
    // millisecond for timer rounding.
    EXPECT_TRUE(ThreadManager::Sleep(20, nullptr));
    EXPECT_GE(watch.GetElapsed(), 19.0);

    ThreadManager manager;
    Probe probe;
    ThreadRecord* record = manager.CreateThread(
        nullptr,
        [](ThreadRecord* r)
        {
            // The thread asks for its own stop with false; afterwards the status below is still 0,
            // while the tests that stop with true see -1.
            r->GetManager()->StopThread(r, false);
            // A stop is already requested: zero milliseconds still sleeps once and answers true.
            ProbeOf(r).sleepResult = ThreadManager::Sleep(0, r) ? 1 : 0;
        },
        &probe, 0, true);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    EXPECT_EQ(probe.sleepResult, 1);
    // A stop requested with false leaves the status at 0.
    EXPECT_EQ(record->GetStatus(), 0);
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, SleepingThreadWakesSoonAfterAStopRequest)
{
    ThreadManager manager;
    Probe probe;
    ThreadRecord* record = manager.CreateThread(
        &MarkStarted,
        [](ThreadRecord* r)
        {
            // A day: a missed stop leaves the join below to fail.
            bool slept = ThreadManager::Sleep(24u * 60u * 60u * 1000u, r);
            // 1 if the sleep ran its full length, 0 if it was cut short.
            ProbeOf(r).sleepResult = slept ? 1 : 0;
        },
        &probe, 0, true);
    ASSERT_NE(record, nullptr);
    // Waiting for started and then 10 ms more makes it likely the thread is already inside its
    // day-long Sleep when the stop arrives.
    WaitUntil(probe.started);
    ThreadManager::Sleep(10, nullptr);
    // No stop yet, so the status is still 0.
    EXPECT_EQ(record->GetStatus(), 0);
    // This stop must cut the sleep short: Sleep then answers false, so sleepResult is 0 and the
    // join returns well within the timeout.
    manager.StopThread(record, true);
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    EXPECT_EQ(probe.sleepResult, 0);
    // A stop with true leaves -1 as the status, and the stop flag stays set after the thread ends.
    EXPECT_EQ(record->GetStatus(), -1);
    EXPECT_TRUE(record->IsStopRequested());
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, RepeatedStopOnlySetsTheFlag)
{
    ThreadManager manager;
    Probe probe;
    ThreadRecord* record = manager.CreateThread(nullptr, &LoopUntilStopped, &probe, 0, true);
    ASSERT_NE(record, nullptr);
    // A second stop on an already stopped thread only sets the flag again: the record stays with
    // its manager and the thread still ends normally.
    manager.StopThread(record, false);
    manager.StopThread(record, true);
    EXPECT_TRUE(record->IsStopRequested());
    EXPECT_EQ(record->GetManager(), &manager);
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    EXPECT_TRUE(probe.finished);
    // -1 here, unlike the false-only stop that left 0.
    EXPECT_EQ(record->GetStatus(), -1);
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, StopAllThreadsStopsEveryThreadWithoutWaiting)
{
    ThreadManager manager;
    Probe probes[3];
    ThreadRecord* records[3];
    for (int i = 0; i < 3; ++i)
    {
        // Inherit is false here, so the High level is the one used; each thread runs MarkStarted
        // and then loops until stopped.
        records[i] = manager.CreateThread(&MarkStarted, &LoopUntilStopped, &probes[i],
                                          ThreadManager::GetPriorityLevel(PAL::ThreadPriority::High), false);
        ASSERT_NE(records[i], nullptr);
    }
    // All three threads are still looping, so all three are on the list.
    EXPECT_EQ(manager.GetThreadCount(), 3u);
    // Returns without joining; the joins below do the waiting.
    manager.StopAllThreads(true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(ThreadManager::JoinThread(records[i], kJoinTimeout));
        EXPECT_TRUE(probes[i].finished);
        ThreadManager::ReleaseThread(records[i]);
    }
    // Each thread removed itself from the list as it ended.
    EXPECT_EQ(manager.GetThreadCount(), 0u);
}

TEST(ThreadManagerTest, DestroyingAManagerWaitsForItsThreads)
{
    // On the heap so reset() can destroy the manager while its thread still runs.
    auto manager = std::make_unique<ThreadManager>();
    Probe probe;
    ThreadRecord* record = manager->CreateThread(
        &MarkStarted,
        [](ThreadRecord* r)
        {
            // This thread obeys its stop flag, then spends another 50 ms before it sets finished.
            while (ThreadManager::IsThreadRunning(r))
                ThreadManager::Sleep(1, nullptr);
            ThreadManager::Sleep(50, nullptr); // winding down takes a while
            ProbeOf(r).finished = true;
        },
        &probe, 0, true);
    ASSERT_NE(record, nullptr);
    WaitUntil(probe.started);

    Core::Stopwatch watch;
    watch.Start();
    // Destroying the manager stops the thread and blocks until it ends: at least 49 ms pass (50
    // minus rounding) and finished is already true.
    manager.reset();
    EXPECT_GE(watch.GetElapsed(), 49.0);
    EXPECT_TRUE(probe.finished); // the destructor waited for the thread
    // The record outlives its manager; join and release still work on it.
    EXPECT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, RunawayThreadIsHandedToTheFallbackAndStillJoinable)
{
    // The fallback is process-wide, so its count may already be non-zero; the test compares
    // against this starting value.
    ThreadManager* fallback = PAL::GetFallbackThreadManager();
    ASSERT_NE(fallback, nullptr);
    std::size_t adoptedBefore = fallback->GetThreadCount();

    auto manager = std::make_unique<ThreadManager>();
    // On the heap and freed only after the thread is joined, since the thread reads it until it
    // ends.
    auto probe = std::make_unique<Probe>();
    ThreadRecord* record = manager->CreateThread(
        &MarkStarted,
        [](ThreadRecord* r)
        {
            // Never looks at its stop flag, only at the probe the owner keeps alive.
            while (!ProbeOf(r).release)
            {
                // The thread counts rounds but never calls IsThreadRunning, so a stop request has
                // no effect on it.
                ProbeOf(r).loops++;
                ThreadManager::Sleep(1, nullptr);
            }
            ProbeOf(r).finished = true;
        },
        probe.get(), 0, true);
    ASSERT_NE(record, nullptr);
    WaitUntil(probe->started);

    Core::Stopwatch watch;
    watch.Start();
    // The destructor waits for a thread that will not stop, gives up and hands it over.
    manager.reset();
    EXPECT_GE(watch.GetElapsed(), 490.0); // 500 waits of at least 1 ms each
    // The stop was requested before the handover; the record now names the fallback as its
    // manager, and the fallback's list grew by one.
    EXPECT_TRUE(record->IsStopRequested());
    EXPECT_EQ(record->GetManager(), fallback);
    EXPECT_EQ(fallback->GetThreadCount(), adoptedBefore + 1);
    // A 10 ms join times out and answers false on a thread that is still running.
    EXPECT_FALSE(ThreadManager::JoinThread(record, 10));
    EXPECT_FALSE(record->HasEnded());

    // The owner keeps the thread's data until it has joined.
    probe->release = true;
    // Once released, the thread ends; joining succeeds and it leaves the fallback's list, bringing
    // the count back.
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    EXPECT_TRUE(probe->finished);
    EXPECT_EQ(fallback->GetThreadCount(), adoptedBefore);
    ThreadManager::ReleaseThread(record);
    // Only now, after the join and the release, may the probe go.
    probe.reset();
}

// A thread waiting on a condition when its manager goes is handed over; the mutex and the
// condition it waits on must outlive the manager, or it wakes on freed memory.
struct WaitingProbe : Probe
{
    // Created by the manager the test destroys; the thread still waits on them after the handover.
    PAL::Mutex* mutex = nullptr;
    PAL::Condition* condition = nullptr;
    // Whether the thread's own unlock succeeded after the handover, showing the mutex survived the
    // manager.
    std::atomic<bool> unlockedCleanly{false};
};

TEST(ThreadManagerTest, HandedOverThreadKeepsTheObjectsItWaitsOn)
{
    auto manager = std::make_unique<ThreadManager>();
    auto probe = std::make_unique<WaitingProbe>();
    // Type 0 is a plain mutex; both objects come from the manager that reset() destroys below.
    probe->mutex = manager->CreateMutex(0);
    probe->condition = manager->CreateCondition();
    ASSERT_NE(probe->mutex, nullptr);
    ASSERT_NE(probe->condition, nullptr);
    ThreadRecord* record = manager->CreateThread(
        &MarkStarted,
        [](ThreadRecord* r)
        {
            // Valid because the user data passed at creation is a WaitingProbe.
            auto& p = static_cast<WaitingProbe&>(ProbeOf(r));
            ThreadManager::LockMutex(p.mutex);
            // Set while holding the mutex, so the test knows the thread has reached the lock.
            p.loops = 1;
            while (!p.release)
                ThreadManager::WaitCondition(p.condition, p.mutex);
            // UnlockMutex answers false on failure, so this records whether the mutex still
            // worked.
            p.unlockedCleanly = ThreadManager::UnlockMutex(p.mutex);
            p.finished = true;
        },
        probe.get(), 0, true);
    ASSERT_NE(record, nullptr);
    WaitUntil(probe->started);
    // Spins until the thread has taken the mutex and set its mark.
    while (probe->loops.load() == 0)
        ThreadManager::Sleep(1, nullptr);
    // The thread sets its mark holding the mutex and lets go of it only in its wait: once the mutex
    // is ours, the thread waits on the condition.
    ASSERT_TRUE(ThreadManager::LockMutex(probe->mutex));
    // Unlocked straight away: the lock only proved the thread has let go of the mutex inside its
    // wait.
    ASSERT_TRUE(ThreadManager::UnlockMutex(probe->mutex));

    // The destroyed manager's mutex and condition stay usable below.
    manager.reset(); // the thread never looks at its stop flag: it is handed over

    // Setting release under the mutex and signalling before unlocking means the waiter, which
    // checks release after each wake, cannot miss it.
    ASSERT_TRUE(ThreadManager::LockMutex(probe->mutex));
    probe->release = true;
    // true broadcasts; there is only one waiter here.
    EXPECT_TRUE(ThreadManager::SignalCondition(probe->condition, true));
    EXPECT_TRUE(ThreadManager::UnlockMutex(probe->mutex));
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    // The thread could still unlock the mutex after its manager was gone.
    EXPECT_TRUE(probe->unlockedCleanly);
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, OwnerMayReleaseBeforeTheThreadEnds)
{
    ThreadManager manager;
    Probe probe;
    ThreadRecord* record = manager.CreateThread(
        &MarkStarted,
        [](ThreadRecord* r)
        {
            // Loops on release only, never on its stop flag.
            while (!ProbeOf(r).release)
                ThreadManager::Sleep(1, nullptr);
            // The record is still ours although the owner let go of it.
            ProbeOf(r).finished = ThreadManager::IsThreadRunning(r);
        },
        &probe, 0, true);
    ASSERT_NE(record, nullptr);
    WaitUntil(probe.started);
    // Released while the thread runs; the record must stay valid for the thread until it ends.
    ThreadManager::ReleaseThread(record);
    probe.release = true;
    // WaitUntil does not fail by itself, so the next line checks the flag.
    WaitUntil(probe.finished);
    EXPECT_TRUE(probe.finished);
    // The manager's destruction waits until the thread has left its list.
}

TEST(ThreadManagerTest, JoinFromTheThreadItselfIsRefused)
{
    ThreadManager manager;
    Probe probe;
    // A thread joining itself gets false at once instead of waiting on itself; the 1000 ms would
    // otherwise never end.
    ThreadRecord* record = manager.CreateThread(
        nullptr, [](ThreadRecord* r) { ProbeOf(r).sleepResult = ThreadManager::JoinThread(r, 1000) ? 1 : 0; },
        &probe, 0, true);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    // 0 means the self-join was refused.
    EXPECT_EQ(probe.sleepResult, 0);
    ThreadManager::ReleaseThread(record);
}

TEST(ThreadManagerTest, NullHandlesAreRefused)
{
    ThreadManager manager;
    PAL::Mutex* mutex = manager.CreateMutex(0);
    PAL::Condition* condition = manager.CreateCondition();
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(condition, nullptr);

    // Every call with a null handle answers false instead of failing.
    EXPECT_FALSE(ThreadManager::LockMutex(nullptr));
    EXPECT_FALSE(ThreadManager::UnlockMutex(nullptr));
    EXPECT_FALSE(ThreadManager::ReadLock(nullptr));
    EXPECT_FALSE(ThreadManager::WriteLock(nullptr));
    EXPECT_FALSE(ThreadManager::TryWriteLock(nullptr));
    EXPECT_FALSE(ThreadManager::UnlockReadWriteLock(nullptr));
    EXPECT_FALSE(ThreadManager::SignalCondition(nullptr, false));
    EXPECT_FALSE(ThreadManager::SignalCondition(nullptr, true));
    EXPECT_FALSE(ThreadManager::WaitCondition(nullptr, nullptr));
    // A condition wait needs both the condition and the mutex; either one missing is refused.
    EXPECT_FALSE(ThreadManager::WaitCondition(condition, nullptr));
    EXPECT_FALSE(ThreadManager::WaitCondition(nullptr, mutex));
    EXPECT_FALSE(manager.DestroyMutex(nullptr));
    EXPECT_FALSE(manager.DestroyReadWriteLock(nullptr));
    EXPECT_FALSE(manager.DestroyCondition(nullptr));
    EXPECT_FALSE(ThreadManager::IsThreadRunning(nullptr));
    EXPECT_FALSE(ThreadManager::JoinThread(nullptr, 0));
    // StopThread and ReleaseThread return nothing; with null they must simply do nothing.
    manager.StopThread(nullptr, true);
    ThreadManager::ReleaseThread(nullptr);

    // Another manager's objects are not this one's to destroy.
    ThreadManager other;
    // Each manager destroys only what it created: another manager refuses and the count of the
    // owner is untouched.
    EXPECT_FALSE(other.DestroyMutex(mutex));
    EXPECT_FALSE(other.DestroyCondition(condition));
    // The owner can still destroy them afterwards.
    EXPECT_TRUE(manager.DestroyMutex(mutex));
    EXPECT_TRUE(manager.DestroyCondition(condition));
}

TEST(ThreadManagerTest, MutexTypes)
{
    ThreadManager manager;
    std::size_t before = manager.GetMutexCount();
    // Only 0, 1 and 2 are accepted here; each of -1, 3 and 7 yields null and adds nothing to the
    // count.
    for (int invalid : {-1, 3, 7})
    {
        EXPECT_EQ(manager.CreateMutex(invalid), nullptr) << invalid;
        EXPECT_EQ(manager.GetMutexCount(), before) << invalid;
    }

    // Type 1 is taken twice by the same thread and needs two unlocks.
    PAL::Mutex* recursive = manager.CreateMutex(1);
    ASSERT_NE(recursive, nullptr);
    EXPECT_TRUE(ThreadManager::LockMutex(recursive));
    EXPECT_TRUE(ThreadManager::LockMutex(recursive));
    EXPECT_TRUE(ThreadManager::UnlockMutex(recursive));
    EXPECT_TRUE(ThreadManager::UnlockMutex(recursive));

    // Type 2 refuses an unlock it does not hold and a second lock by its holder instead of
    // deadlocking.
    PAL::Mutex* checking = manager.CreateMutex(2);
    ASSERT_NE(checking, nullptr);
    EXPECT_FALSE(ThreadManager::UnlockMutex(checking)); // not held
    EXPECT_TRUE(ThreadManager::LockMutex(checking));
    EXPECT_FALSE(ThreadManager::LockMutex(checking)); // would deadlock: refused
    EXPECT_TRUE(ThreadManager::UnlockMutex(checking));

    // Only the two successful creations count.
    EXPECT_EQ(manager.GetMutexCount(), before + 2);
    EXPECT_TRUE(manager.DestroyMutex(recursive));
    EXPECT_TRUE(manager.DestroyMutex(checking));
    EXPECT_EQ(manager.GetMutexCount(), before);
}

struct Counter
{
    // The only thing guarding value; the threads use no atomics.
    PAL::Mutex* mutex = nullptr;
    // Ends at 4 × 20000 = 80000 when every increment was serialised.
    long value = 0;
    // Halfway through, each thread waits for all the others to be under way: they overlap by
    // construction, however the machine schedules them.
    std::latch* halfway = nullptr;
};

TEST(ThreadManagerTest, MutexSerialisesThreads)
{
    ThreadManager manager;
    Counter counter;
    counter.mutex = manager.CreateMutex(0);
    ASSERT_NE(counter.mutex, nullptr);
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    // Counts down once per thread; with four threads it opens only when all four have arrived.
    std::latch halfway(kThreads);
    counter.halfway = &halfway;
    std::vector<ThreadRecord*> records;
    for (int i = 0; i < kThreads; ++i)
    {
        ThreadRecord* record = manager.CreateThread(
            nullptr,
            [](ThreadRecord* r)
            {
                auto* c = static_cast<Counter*>(r->GetUserData());
                for (int n = 0; n < kIncrements; ++n)
                {
                    // At n = 10000 each thread blocks until all four are there, so their second
                    // halves run at the same time.
                    if (n == kIncrements / 2)
                        c->halfway->arrive_and_wait();
                    ThreadManager::LockMutex(c->mutex);
                    ++c->value;
                    ThreadManager::UnlockMutex(c->mutex);
                }
            },
            &counter, 0, true);
        ASSERT_NE(record, nullptr);
        records.push_back(record);
    }
    for (ThreadRecord* record : records)
    {
        EXPECT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
        ThreadManager::ReleaseThread(record);
    }
    // Any lost increment would leave value below 80000.
    EXPECT_EQ(counter.value, static_cast<long>(kThreads) * kIncrements);
}

struct Holder
{
    // Held by the thread in the destroy-while-held test.
    PAL::Mutex* mutex = nullptr;
    // Used only by the read-write lock test.
    PAL::ReadWriteLock* lock = nullptr;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    // -1 means no thread has reported yet.
    std::atomic<int> result{-1};
};

TEST(ThreadManagerTest, AMutexSomeoneHoldsIsNotDestroyed)
{
    ThreadManager manager;
    Holder holder;
    holder.mutex = manager.CreateMutex(0);
    ASSERT_NE(holder.mutex, nullptr);
    std::size_t count = manager.GetMutexCount();
    ThreadRecord* record = manager.CreateThread(
        nullptr,
        [](ThreadRecord* r)
        {
            auto* h = static_cast<Holder*>(r->GetUserData());
            ThreadManager::LockMutex(h->mutex);
            h->holding = true;
            while (!h->release)
                ThreadManager::Sleep(1, nullptr);
            ThreadManager::UnlockMutex(h->mutex);
        },
        &holder, 0, true);
    ASSERT_NE(record, nullptr);
    // Waits until the other thread holds the mutex.
    WaitUntil(holder.holding);
    // A held mutex is not destroyed, and the count stays.
    EXPECT_FALSE(manager.DestroyMutex(holder.mutex));
    EXPECT_EQ(manager.GetMutexCount(), count);
    holder.release = true;
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    ThreadManager::ReleaseThread(record);
    // After the holder unlocked and ended, destruction works and the count drops by one.
    EXPECT_TRUE(manager.DestroyMutex(holder.mutex));
    EXPECT_EQ(manager.GetMutexCount(), count - 1);
}

TEST(ThreadManagerTest, ReadWriteLockSharesReadersAndExcludesWriters)
{
    ThreadManager manager;
    Holder holder;
    holder.lock = manager.CreateReadWriteLock();
    ASSERT_NE(holder.lock, nullptr);
    // The manager counts its read-write locks like its mutexes.
    EXPECT_EQ(manager.GetReadWriteLockCount(), 1u);

    // A second reader gets in while the first holds the lock; a writer does not.
    ASSERT_TRUE(ThreadManager::ReadLock(holder.lock));
    ThreadRecord* reader = manager.CreateThread(
        nullptr,
        [](ThreadRecord* r)
        {
            auto* h = static_cast<Holder*>(r->GetUserData());
            // Succeeds because a read lock is shared with the test thread's read lock.
            bool read = ThreadManager::ReadLock(h->lock);
            // Fails because a reader (the test thread) holds the lock; TryWriteLock answers at
            // once instead of blocking.
            bool write = ThreadManager::TryWriteLock(h->lock);
            if (read)
                ThreadManager::UnlockReadWriteLock(h->lock);
            // Read adds 1 and write adds 2: 1 means read only, 3 both, 2 write only, 0 neither.
            h->result = (read ? 1 : 0) + (write ? 2 : 0);
        },
        &holder, 0, true);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(ThreadManager::JoinThread(reader, kJoinTimeout));
    EXPECT_EQ(holder.result, 1);
    ThreadManager::ReleaseThread(reader);
    // Destruction is refused while the test thread still holds its read lock.
    EXPECT_FALSE(manager.DestroyReadWriteLock(holder.lock)); // still read-locked
    EXPECT_TRUE(ThreadManager::UnlockReadWriteLock(holder.lock));

    // A writer keeps everybody else out.
    ASSERT_TRUE(ThreadManager::WriteLock(holder.lock));
    // Reset so a 1 left by the reader cannot pass the check below.
    holder.result = -1;
    ThreadRecord* writer = manager.CreateThread(
        nullptr,
        [](ThreadRecord* r)
        {
            auto* h = static_cast<Holder*>(r->GetUserData());
            // TryWriteLock does not wait, so this thread ends even while the test holds the write
            // lock; 0 is expected.
            h->result = ThreadManager::TryWriteLock(h->lock) ? 1 : 0;
        },
        &holder, 0, true);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(ThreadManager::JoinThread(writer, kJoinTimeout));
    EXPECT_EQ(holder.result, 0);
    ThreadManager::ReleaseThread(writer);
    EXPECT_TRUE(ThreadManager::UnlockReadWriteLock(holder.lock));

    // With nobody holding it, a try succeeds; after the unlock the lock can be destroyed and the
    // count returns to 0.
    EXPECT_TRUE(ThreadManager::TryWriteLock(holder.lock));
    EXPECT_TRUE(ThreadManager::UnlockReadWriteLock(holder.lock));
    EXPECT_TRUE(manager.DestroyReadWriteLock(holder.lock));
    EXPECT_EQ(manager.GetReadWriteLockCount(), 0u);
}

struct Mailbox
{
    PAL::Mutex* mutex = nullptr;
    PAL::Condition* condition = nullptr;
    int posted = 0;   // guarded by mutex
    int received = 0; // guarded by mutex
    int waiting = 0;  // guarded by mutex: receivers that reached their wait
};

// Counts itself as waiting, waits until a post is there, takes one and counts it as received, all
// under the mutex.
void ReceiveOne(ThreadRecord* record)
{
    auto* box = static_cast<Mailbox*>(record->GetUserData());
    ThreadManager::LockMutex(box->mutex);
    ++box->waiting;
    // A loop, not a single wait, so a post made before the wait is taken at once and a wake
    // without a post waits again.
    while (box->posted == 0)
        ThreadManager::WaitCondition(box->condition, box->mutex);
    --box->posted;
    ++box->received;
    ThreadManager::UnlockMutex(box->mutex);
}

TEST(ThreadManagerTest, ConditionSignalWakesOneAndBroadcastWakesAll)
{
    ThreadManager manager;
    Mailbox box;
    box.mutex = manager.CreateMutex(0);
    box.condition = manager.CreateCondition();
    ASSERT_NE(box.mutex, nullptr);
    ASSERT_NE(box.condition, nullptr);

    // A receiver counts itself holding the mutex and lets go of it only in its wait: once the
    // mutex is ours with the count reached, every receiver waits, and the signal must wake it.
    const auto lockWithWaiting = [&box](int receivers) {
        // Returns with the mutex held once the count is reached; otherwise lets go and retries
        // every millisecond.
        for (;;)
        {
            ThreadManager::LockMutex(box.mutex);
            if (box.waiting == receivers)
                return;
            ThreadManager::UnlockMutex(box.mutex);
            ThreadManager::Sleep(1, nullptr);
        }
    };
    ThreadRecord* one = manager.CreateThread(nullptr, &ReceiveOne, &box, 0, true);
    ASSERT_NE(one, nullptr);
    // One receiver, so the count to reach is 1.
    lockWithWaiting(1);
    // Posted under the mutex and signalled before unlocking, so the receiver wakes to find the
    // post.
    box.posted = 1;
    // false wakes a single waiter.
    EXPECT_TRUE(ThreadManager::SignalCondition(box.condition, false));
    ThreadManager::UnlockMutex(box.mutex);
    EXPECT_TRUE(ThreadManager::JoinThread(one, kJoinTimeout));
    ThreadManager::ReleaseThread(one);

    std::vector<ThreadRecord*> waiters;
    for (int i = 0; i < 3; ++i)
    {
        waiters.push_back(manager.CreateThread(nullptr, &ReceiveOne, &box, 0, true));
        ASSERT_NE(waiters.back(), nullptr);
    }
    // 4, not 3: waiting is never decreased, so the first receiver still counts along with the
    // three new ones.
    lockWithWaiting(4);
    box.posted = 3;
    // true wakes all three; each takes one of the three posts.
    EXPECT_TRUE(ThreadManager::SignalCondition(box.condition, true));
    ThreadManager::UnlockMutex(box.mutex);
    for (ThreadRecord* waiter : waiters)
    {
        EXPECT_TRUE(ThreadManager::JoinThread(waiter, kJoinTimeout));
        ThreadManager::ReleaseThread(waiter);
    }
    // One message in the first round plus three in the second.
    EXPECT_EQ(box.received, 4);
    // Only one condition was created.
    EXPECT_EQ(manager.GetConditionCount(), 1u);
    EXPECT_TRUE(manager.DestroyCondition(box.condition));
    EXPECT_EQ(manager.GetConditionCount(), 0u);
}

TEST(ThreadManagerTest, PriorityLevelsAreOrderedAndARefusedPriorityIsNoError)
{
    using PAL::ThreadPriority;
    // With, say, lowest 1 and highest 99: normal is (1 + 99) / 2 = 50, low 1 + 49 / 2 = 25 and
    // high 50 + 49 / 2 = 74.
    int lowest = ThreadManager::GetPriorityLevel(ThreadPriority::Lowest);
    int low = ThreadManager::GetPriorityLevel(ThreadPriority::Low);
    int normal = ThreadManager::GetPriorityLevel(ThreadPriority::Normal);
    int high = ThreadManager::GetPriorityLevel(ThreadPriority::High);
    int highest = ThreadManager::GetPriorityLevel(ThreadPriority::Highest);
    EXPECT_EQ(normal, (lowest + highest) / 2);
    EXPECT_EQ(low, lowest + (normal - lowest) / 2);
    EXPECT_EQ(high, normal + (highest - normal) / 2);
    EXPECT_LE(lowest, low);
    EXPECT_LE(high, highest);

    // The time-sharing policy knows only one priority; anything else is refused by the scheduler
    // and the thread runs at its default.
    ThreadManager manager;
    // 50 is just another level; with either inherit flag, creation must succeed and the thread
    // must run.
    for (int priority : {lowest, highest, 50})
    {
        for (bool inherit : {true, false})
        {
            ThreadRecord* record = manager.CreateThread(nullptr, nullptr, nullptr, priority, inherit);
            ASSERT_NE(record, nullptr) << priority << " " << inherit;
            EXPECT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
            ThreadManager::ReleaseThread(record);
        }
    }
}

} // namespace

namespace
{

// Burns CPU until stopped, counting rounds.
void SpinUntilStopped(ThreadRecord* record)
{
    // volatile keeps the compiler from dropping the loop, so the thread really uses CPU.
    volatile unsigned long sink = 0;
    while (ThreadManager::IsThreadRunning(record))
    {
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<unsigned long>(i);
        // Counts a round after each 10000 additions; the test reads only the CPU time.
        ProbeOf(record).loops++;
    }
    ProbeOf(record).finished = true;
}

} // namespace

TEST(ThreadManagerTest, CpuTimeOfARunningThreadGrowsAndEndsWithTheThread)
{
    double seconds = -1.0;
    // A null record has no CPU time.
    EXPECT_FALSE(ThreadManager::GetThreadCpuTime(nullptr, seconds));

    ThreadManager manager;
    Probe probe;
    ThreadRecord* record = manager.CreateThread(nullptr, &SpinUntilStopped, &probe, 0, true);
    ASSERT_NE(record, nullptr);
    double first = -1.0;
    // Readable while the thread runs.
    ASSERT_TRUE(ThreadManager::GetThreadCpuTime(record, first));
    EXPECT_GE(first, 0.0);
    // The spinning thread's clock moves on; bounded by the join timeout.
    Core::Stopwatch watch;
    watch.Start();
    double later = first;
    // Polls until the spinning thread has used 2 ms more CPU, giving up after kJoinTimeout ms of
    // wall time.
    while (later <= first + 0.002 && watch.GetElapsed() < kJoinTimeout)
        ASSERT_TRUE(ThreadManager::GetThreadCpuTime(record, later));
    EXPECT_GT(later, first + 0.002);

    manager.StopThread(record, false);
    ASSERT_TRUE(ThreadManager::JoinThread(record, kJoinTimeout));
    // Once the thread is joined its CPU time is no longer available.
    EXPECT_FALSE(ThreadManager::GetThreadCpuTime(record, seconds));
    ThreadManager::ReleaseThread(record);
}
