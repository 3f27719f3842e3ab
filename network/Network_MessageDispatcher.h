#pragma once
// The queue between the threads that make a session's events and the code that consumes them.
// Mode 0: the owner pumps it on its own thread within time budgets. Mode 1: one worker thread
// delivers. Mode 2: a spawner starts a thread per event, at most `maximum` at once.
//
// The front event is taken from the queue under the queue mutex and handed on after the mutex
// is released, so a handler may post and call any session operation.

#include "network/Network_NetworkEvent.h"

#include "core/Core_Clock.h"
#include "pal/PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace Network
{

class MessageDispatcher;

using DispatchHandler = void (*)(NetworkEvent* event);

// What one per-event thread of mode 2 delivers.
struct DispatchJob
{
    NetworkEvent event;
    DispatchHandler handler = nullptr;
    MessageDispatcher* dispatcher = nullptr;

    static void Run(PAL::ThreadRecord* record);
    static void Finish(PAL::ThreadRecord* record);
};

class MessageDispatcher
{
public:
    enum Mode : std::int32_t
    {
        kPumped = 0,
        kWorker = 1,
        kThreadPerEvent = 2
    };

    MessageDispatcher();
    ~MessageDispatcher();
    MessageDispatcher(const MessageDispatcher&) = delete;
    MessageDispatcher& operator=(const MessageDispatcher&) = delete;

    // Threaded false: mode 0 (maximum and priority unused). Otherwise mode 1 for maximum 0,
    // mode 2 above. Sleep is the idle wait of the loops and of Pump. Called once.
    bool Start(DispatchHandler handler, bool threaded, std::uint32_t maximum, int priority, std::uint32_t sleep);
    // Queues a copy for a producer running as `thread`; false when refused (stopping, not
    // started, the thread asked to stop): the payload then stays with the caller.
    bool PostFromThread(const NetworkEvent& event, PAL::ThreadRecord* thread);
    // The same without a producing thread; a refusal is silent.
    void Post(const NetworkEvent& event);
    // Mode 0 delivery on the caller's thread: no delivery begins after `total` ms; an empty queue
    // ends the call once `idle` ms have passed. `remaining` is written after each delivery. A
    // handler may end the pumps or destroy the dispatcher: the call then ends after that handler,
    // reading nothing of it. Once the pumps are ended from another thread a pump takes no event
    // more. A handler's exception leaves the pump as a return would.
    void Pump(std::uint32_t total, std::uint32_t idle, std::int32_t* delivered, std::int32_t* remaining);
    // Ends the thread of modes 1 and 2 (and waits for it and for running per-event threads);
    // asks every thread of the manager to stop. Mode 0: nothing.
    void Stop();
    // Every Pump running on this thread under the caller ends after its handler returns (the
    // owner shut down from a handler), reading nothing of the dispatcher any more; those on other
    // threads, and any begun later, take no event more (the session shut down elsewhere). The
    // destructor does the same.
    void EndPumps();
    // Whether a Pump is under way that no EndPumps on its own thread has ended: the dispatcher
    // may be destroyed only once none is. After EndPumps: a pump on another thread that has not
    // returned yet (it takes no event more).
    bool HasPumpsRunning() const { return pumpsRunning.load(std::memory_order_acquire) != 0; }
    // True on a thread of modes 1 and 2 while it delivers this dispatcher's event: Stop there
    // would wait for the caller's own thread.
    bool IsDeliveringOnThisThread() const;
    // True on a thread of modes 1 and 2 of any dispatcher while it delivers an event.
    static bool IsDeliveryThread();
    // True inside a handler this thread runs for a dispatcher other than this one: a worker's,
    // a per-event thread's, a pump's or a delivery scope's.
    bool IsInAnotherHandler() const;
    // Takes the front event (false when empty), for delivery on the caller's thread.
    bool TakeFront(NetworkEvent& event);

    // Marks the calling thread as inside this dispatcher's handler for its lifetime (a delivery
    // the caller makes itself, as a shut-down's last events).
    class DeliveryScope
    {
    public:
        explicit DeliveryScope(const MessageDispatcher* dispatcher, bool ownThread = false);
        ~DeliveryScope();
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;

    private:
        const MessageDispatcher* dispatcher;
        bool ownThread; // a thread of modes 1 and 2
        DeliveryScope* outer;
        friend class MessageDispatcher;
    };

    // A wait of the calling thread for this dispatcher's handlers on other threads to return,
    // known to every other such wait for its lifetime. Refused when those handlers wait, through
    // such waits, for one this thread is inside (or this thread is inside one of this
    // dispatcher's own): the wait would never end.
    class HandlerWait
    {
    public:
        explicit HandlerWait(const MessageDispatcher* target);
        ~HandlerWait();
        HandlerWait(const HandlerWait&) = delete;
        HandlerWait& operator=(const HandlerWait&) = delete;
        bool IsRefused() const { return refused; }

    private:
        const MessageDispatcher* target;
        std::vector<const MessageDispatcher*> inside;
        bool refused = false;
        friend class MessageDispatcher;
    };

    PAL::ThreadManager* GetThreadManager() { return &threadManager; }
    Mode GetMode() const { return mode; }
    bool IsStopping() const { return stopping.load(); }
    bool IsStarted() const { return queueMutex != nullptr; }
    std::size_t GetQueueLength();
    std::uint32_t GetRunningCount();

private:
    friend struct DispatchJob;
    // A Pump on this thread's stack, innermost first (of any dispatcher): EndPumps on this
    // thread marks those of its dispatcher dead.
    // Linked and counted for its lifetime, so an exception out of a handler leaves the pump as a
    // return does.
    struct PumpGuard
    {
        explicit PumpGuard(MessageDispatcher* pumped);
        ~PumpGuard();
        PumpGuard(const PumpGuard&) = delete;
        PumpGuard& operator=(const PumpGuard&) = delete;

        MessageDispatcher* dispatcher = nullptr;
        bool live = true;
        PumpGuard* outer = nullptr;
    };

    static void WorkerThread(PAL::ThreadRecord* record);
    static void SpawnerThread(PAL::ThreadRecord* record);
    void SignalExit();
    // Mode 2 only, under the queue mutex: gives back the records of per-event threads that ended.
    void ReleaseEndedJobs();
    void DestroyLocks();

    std::deque<NetworkEvent> queue;
    Core::Stopwatch budgetStopwatch;
    Mode mode = kPumped;
    std::atomic<bool> stopping{false};
    PAL::ThreadManager threadManager;
    PAL::Mutex* queueMutex = nullptr;
    PAL::Mutex* stopMutex = nullptr;
    PAL::Condition* stopCondition = nullptr;
    PAL::ThreadRecord* dispatcherThread = nullptr;
    DispatchHandler handler = nullptr;
    std::uint32_t running = 0;
    std::uint32_t maximum = 0;
    std::uint32_t sleep = 0;
    static thread_local PumpGuard* pumpsOnThisThread;
    std::atomic<int> pumpsRunning{0};           // Pumps whose guard is live
    std::atomic<bool> pumpsEnded{false};        // by EndPumps, for the pumps of other threads
    bool threadExited = false;                  // under the stop mutex
    std::vector<PAL::ThreadRecord*> jobThreads; // under the queue mutex
};

} // namespace Network
