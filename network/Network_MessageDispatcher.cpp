#include "network/Network_MessageDispatcher.h"

#include "core/Core_PoolAllocator.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace Network
{

namespace
{
// A handler that never returns would keep a stop waiting for ever; freeing what it uses would be
// worse. Joins wait in these steps until the thread has ended.
constexpr unsigned int kJoinStepMilliseconds = 1000;

// The deliveries this thread is inside, innermost first (a pump's are its guards).
thread_local MessageDispatcher::DeliveryScope* t_scopes = nullptr;

// The waits for handlers under way, each with the dispatchers its thread is inside. Never
// destroyed: a wait may still end on a thread that outlives the static objects.
struct HandlerWaits
{
    std::mutex lock;
    std::vector<const MessageDispatcher::HandlerWait*> waits;
};
HandlerWaits& GetHandlerWaits()
{
    static HandlerWaits* const waits = new HandlerWaits();
    return *waits;
}

template <typename List, typename Item>
bool Contains(const List& list, const Item& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

void JoinAndRelease(PAL::ThreadRecord* record)
{
    while (!PAL::ThreadManager::JoinThread(record, kJoinStepMilliseconds))
    {
    }
    PAL::ThreadManager::ReleaseThread(record);
}
} // namespace

MessageDispatcher::MessageDispatcher()
{
    budgetStopwatch.Clear();
}

MessageDispatcher::~MessageDispatcher()
{
    // A handler may destroy the dispatcher under its own pump.
    EndPumps();
    Stop();
    // The thread manager goes next (members in reverse order), then the queue with what is left;
    // payloads are not the dispatcher's to free.
}

void MessageDispatcher::DestroyLocks()
{
    threadManager.DestroyCondition(std::exchange(stopCondition, nullptr));
    threadManager.DestroyMutex(std::exchange(stopMutex, nullptr));
    threadManager.DestroyMutex(std::exchange(queueMutex, nullptr));
}

bool MessageDispatcher::Start(DispatchHandler eventHandler, bool threaded, std::uint32_t threadMaximum, int priority,
                              std::uint32_t sleepMilliseconds)
{
    if (!eventHandler || queueMutex)
        return false;
    queueMutex = threadManager.CreateMutex(0);
    stopMutex = queueMutex ? threadManager.CreateMutex(0) : nullptr;
    stopCondition = stopMutex ? threadManager.CreateCondition() : nullptr;
    if (!stopCondition)
    {
        DestroyLocks();
        return false;
    }
    handler = eventHandler;
    sleep = sleepMilliseconds;
    if (!threaded)
    {
        mode = kPumped;
        return true;
    }
    maximum = threadMaximum;
    threadExited = false;
    dispatcherThread = threadManager.CreateThread(maximum == 0 ? &WorkerThread : &SpawnerThread, nullptr, this, priority,
                                                  false);
    if (!dispatcherThread)
    {
        DestroyLocks();
        handler = nullptr;
        return false;
    }
    mode = maximum == 0 ? kWorker : kThreadPerEvent;
    return true;
}

bool MessageDispatcher::PostFromThread(const NetworkEvent& event, PAL::ThreadRecord* thread)
{
    if (stopping.load() || !queueMutex || !thread || !PAL::ThreadManager::IsThreadRunning(thread))
        return false;
    if (!PAL::ThreadManager::LockMutex(queueMutex))
        return false;
    if (stopping.load() || !PAL::ThreadManager::IsThreadRunning(thread))
    {
        PAL::ThreadManager::UnlockMutex(queueMutex);
        return false;
    }
    try
    {
        queue.push_back(event);
    }
    catch (const std::bad_alloc&)
    {
        PAL::ThreadManager::UnlockMutex(queueMutex);
        return false;
    }
    PAL::ThreadManager::UnlockMutex(queueMutex);
    return true;
}

void MessageDispatcher::Post(const NetworkEvent& event)
{
    if (stopping.load() || !queueMutex || !PAL::ThreadManager::LockMutex(queueMutex))
        return;
    if (!stopping.load())
    {
        try
        {
            queue.push_back(event);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    PAL::ThreadManager::UnlockMutex(queueMutex);
}

bool MessageDispatcher::TakeFront(NetworkEvent& event)
{
    if (!PAL::ThreadManager::LockMutex(queueMutex))
        return false;
    const bool found = !queue.empty();
    if (found)
    {
        event = std::move(queue.front());
        queue.pop_front();
    }
    PAL::ThreadManager::UnlockMutex(queueMutex);
    return found;
}

std::size_t MessageDispatcher::GetQueueLength()
{
    if (!PAL::ThreadManager::LockMutex(queueMutex))
        return 0;
    const std::size_t length = queue.size();
    PAL::ThreadManager::UnlockMutex(queueMutex);
    return length;
}

std::uint32_t MessageDispatcher::GetRunningCount()
{
    if (!PAL::ThreadManager::LockMutex(queueMutex))
        return 0;
    const std::uint32_t count = running;
    PAL::ThreadManager::UnlockMutex(queueMutex);
    return count;
}

MessageDispatcher::PumpGuard::PumpGuard(MessageDispatcher* pumped) : dispatcher(pumped), outer(pumpsOnThisThread)
{
    pumpsOnThisThread = this;
}

MessageDispatcher::PumpGuard::~PumpGuard()
{
    pumpsOnThisThread = outer;
    // Ended by EndPumps on this thread, which took its count: the dispatcher may be gone.
    // Otherwise the last thing this pump reads of the dispatcher.
    if (live)
        dispatcher->pumpsRunning.fetch_sub(1, std::memory_order_release);
}

void MessageDispatcher::Pump(std::uint32_t total, std::uint32_t idle, std::int32_t* delivered, std::int32_t* remaining)
{
    // Counted before anything else is read, so a close on another thread that saw the pump
    // begin deletes nothing under it.
    pumpsRunning.fetch_add(1, std::memory_order_relaxed);
    budgetStopwatch.Reset();
    budgetStopwatch.Start();
    Core::Stopwatch local;
    local.Start();
    double allowance = 0.0;
    if (delivered)
        *delivered = 0;
    if (!queueMutex)
    {
        pumpsRunning.fetch_sub(1, std::memory_order_release);
        return;
    }
    PumpGuard guard(this);
    do
    {
        if (!PAL::ThreadManager::LockMutex(queueMutex))
            continue;
        // Ended on another thread, whose shut-down delivers the rest once this pump has
        // returned: one thread at a time.
        if (pumpsEnded.load(std::memory_order_relaxed))
        {
            PAL::ThreadManager::UnlockMutex(queueMutex);
            break;
        }
        if (!queue.empty())
        {
            NetworkEvent event = std::move(queue.front());
            queue.pop_front();
            // Counted only for a caller that asks: the guard below costs what this saves.
            const auto left = remaining ? static_cast<std::int32_t>(queue.size()) : 0;
            PAL::ThreadManager::UnlockMutex(queueMutex);
            handler(&event);
            if (delivered)
                ++*delivered;
            if (remaining)
                *remaining = left;
            // The handler ended the pumps (its session shut down) or destroyed the dispatcher:
            // nothing of it may be read any more, and the count went with the guard.
            if (!guard.live)
                return;
            continue;
        }
        PAL::ThreadManager::UnlockMutex(queueMutex);
        if (budgetStopwatch.GetElapsed() >= idle)
            break;
        // Sleeping again before the last sleep's overrun has passed would lose that time twice.
        if (local.GetElapsed() > allowance)
        {
            local.Reset();
            local.Start();
            PAL::ThreadManager::Sleep(sleep, nullptr);
            allowance = local.GetElapsed() - sleep;
            local.Reset();
            local.Start();
        }
        else
        {
            PAL::ThreadManager::Sleep(0, nullptr);
        }
    } while (budgetStopwatch.GetElapsed() < total);
}

thread_local MessageDispatcher::PumpGuard* MessageDispatcher::pumpsOnThisThread = nullptr;

void MessageDispatcher::EndPumps()
{
    // Under the queue mutex, so a pump on another thread has either taken its event already or
    // takes none.
    const bool locked = queueMutex && PAL::ThreadManager::LockMutex(queueMutex);
    pumpsEnded.store(true, std::memory_order_relaxed);
    if (locked)
        PAL::ThreadManager::UnlockMutex(queueMutex);
    for (PumpGuard* pump = pumpsOnThisThread; pump; pump = pump->outer)
        if (pump->dispatcher == this && pump->live)
        {
            pump->live = false;
            pumpsRunning.fetch_sub(1, std::memory_order_release);
        }
}

void MessageDispatcher::SignalExit()
{
    PAL::ThreadManager::LockMutex(stopMutex);
    threadExited = true;
    PAL::ThreadManager::SignalCondition(stopCondition, false);
    PAL::ThreadManager::UnlockMutex(stopMutex);
}

MessageDispatcher::DeliveryScope::DeliveryScope(const MessageDispatcher* delivering, bool deliveryThread)
    : dispatcher(delivering), ownThread(deliveryThread), outer(t_scopes)
{
    t_scopes = this;
}

MessageDispatcher::DeliveryScope::~DeliveryScope()
{
    t_scopes = outer;
}

namespace
{
void DeliverOnThisThread(const MessageDispatcher* dispatcher, DispatchHandler handler, NetworkEvent* event)
{
    const MessageDispatcher::DeliveryScope scope(dispatcher, true);
    handler(event);
}
} // namespace

bool MessageDispatcher::IsDeliveringOnThisThread() const
{
    for (const DeliveryScope* scope = t_scopes; scope; scope = scope->outer)
        if (scope->dispatcher == this && scope->ownThread)
            return true;
    return false;
}

bool MessageDispatcher::IsDeliveryThread()
{
    for (const DeliveryScope* scope = t_scopes; scope; scope = scope->outer)
        if (scope->ownThread)
            return true;
    return false;
}

bool MessageDispatcher::IsInAnotherHandler() const
{
    for (const DeliveryScope* scope = t_scopes; scope; scope = scope->outer)
        if (scope->dispatcher != this)
            return true;
    for (const PumpGuard* pump = pumpsOnThisThread; pump; pump = pump->outer)
        if (pump->dispatcher != this && pump->live)
            return true;
    return false;
}

MessageDispatcher::HandlerWait::HandlerWait(const MessageDispatcher* waited) : target(waited)
{
    for (const DeliveryScope* scope = t_scopes; scope; scope = scope->outer)
        inside.push_back(scope->dispatcher);
    for (const PumpGuard* pump = pumpsOnThisThread; pump; pump = pump->outer)
        if (pump->live)
            inside.push_back(pump->dispatcher);
    HandlerWaits& all = GetHandlerWaits();
    std::lock_guard<std::mutex> guard(all.lock);
    // The dispatchers whose handlers this wait would wait for, through the waits under way.
    std::vector<const MessageDispatcher*> reached{target};
    for (std::size_t i = 0; i < reached.size(); ++i)
    {
        if (Contains(inside, reached[i]))
        {
            refused = true;
            return;
        }
        for (const HandlerWait* wait : all.waits)
            if (Contains(wait->inside, reached[i]) && !Contains(reached, wait->target))
                reached.push_back(wait->target);
    }
    all.waits.push_back(this);
}

MessageDispatcher::HandlerWait::~HandlerWait()
{
    if (refused)
        return;
    HandlerWaits& all = GetHandlerWaits();
    std::lock_guard<std::mutex> guard(all.lock);
    all.waits.erase(std::find(all.waits.begin(), all.waits.end(), this));
}

void MessageDispatcher::WorkerThread(PAL::ThreadRecord* record)
{
    auto* self = static_cast<MessageDispatcher*>(record->GetUserData());
    for (;;)
    {
        if (!PAL::ThreadManager::LockMutex(self->queueMutex))
            continue;
        if (!PAL::ThreadManager::IsThreadRunning(record))
        {
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            break;
        }
        if (!self->queue.empty())
        {
            NetworkEvent event = std::move(self->queue.front());
            self->queue.pop_front();
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            DeliverOnThisThread(self, self->handler, &event);
        }
        else
        {
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            PAL::ThreadManager::Sleep(self->sleep, record);
        }
    }
    self->SignalExit();
}

void MessageDispatcher::ReleaseEndedJobs()
{
    std::erase_if(jobThreads, [](PAL::ThreadRecord* job) {
        if (!job->HasEnded())
            return false;
        PAL::ThreadManager::ReleaseThread(job);
        return true;
    });
}

void MessageDispatcher::SpawnerThread(PAL::ThreadRecord* record)
{
    auto* self = static_cast<MessageDispatcher*>(record->GetUserData());
    for (;;)
    {
        if (!PAL::ThreadManager::LockMutex(self->queueMutex))
            continue;
        if (!PAL::ThreadManager::IsThreadRunning(record))
        {
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            break;
        }
        self->ReleaseEndedJobs();
        if (self->running >= self->maximum || self->queue.empty())
        {
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            PAL::ThreadManager::Sleep(self->sleep, record);
            continue;
        }
        DispatchJob* job = nullptr;
        PAL::ThreadRecord* thread = nullptr;
        try
        {
            job = new (Core::HeapAllocate(sizeof(DispatchJob))) DispatchJob{self->queue.front(), self->handler, self};
            self->jobThreads.reserve(self->jobThreads.size() + 1);
        }
        catch (const std::bad_alloc&)
        {
        }
        if (job)
        {
            ++self->running;
            thread = self->threadManager.CreateThread(&DispatchJob::Run, &DispatchJob::Finish, job, 0, true);
        }
        if (thread)
        {
            self->jobThreads.push_back(thread);
            self->queue.pop_front();
            PAL::ThreadManager::UnlockMutex(self->queueMutex);
            continue;
        }
        // The event stays at the front for a later try.
        if (job)
        {
            --self->running;
            job->~DispatchJob();
            Core::HeapFree(job);
        }
        PAL::ThreadManager::UnlockMutex(self->queueMutex);
        PAL::ThreadManager::Sleep(self->sleep, record);
    }
    self->SignalExit();
}

void DispatchJob::Run(PAL::ThreadRecord* record)
{
    auto* job = static_cast<DispatchJob*>(record->GetUserData());
    DeliverOnThisThread(job->dispatcher, job->handler, &job->event);
}

void DispatchJob::Finish(PAL::ThreadRecord* record)
{
    auto* job = static_cast<DispatchJob*>(record->GetUserData());
    MessageDispatcher* dispatcher = job->dispatcher;
    const auto freeJob = [job, record] {
        job->~DispatchJob();
        Core::HeapFree(job);
        record->SetUserData(nullptr);
    };
    if (!PAL::ThreadManager::IsThreadRunning(record))
    {
        freeJob();
        return;
    }
    if (!PAL::ThreadManager::LockMutex(dispatcher->queueMutex))
    {
        freeJob();
        return;
    }
    if (PAL::ThreadManager::IsThreadRunning(record))
        --dispatcher->running;
    PAL::ThreadManager::UnlockMutex(dispatcher->queueMutex);
    freeJob();
}

void MessageDispatcher::Stop()
{
    if (stopping.load() || !dispatcherThread)
        return;
    // Set under the queue mutex, so no post that passed its check is still appending.
    const bool locked = PAL::ThreadManager::LockMutex(queueMutex);
    stopping.store(true);
    if (locked)
        PAL::ThreadManager::UnlockMutex(queueMutex);
    threadManager.StopAllThreads(false);
    if (PAL::ThreadManager::LockMutex(stopMutex))
    {
        while (!threadExited)
            PAL::ThreadManager::WaitCondition(stopCondition, stopMutex);
        PAL::ThreadManager::UnlockMutex(stopMutex);
    }
    JoinAndRelease(std::exchange(dispatcherThread, nullptr));
    // The spawner has ended, so nobody else touches the job list now.
    std::vector<PAL::ThreadRecord*> jobs;
    if (PAL::ThreadManager::LockMutex(queueMutex))
    {
        jobs.swap(jobThreads);
        PAL::ThreadManager::UnlockMutex(queueMutex);
    }
    for (PAL::ThreadRecord* job : jobs)
        JoinAndRelease(job);
}

} // namespace Network
