#include "pal/PAL_ThreadManager.h"

#include "core/Core_Clock.h"
#include "core/Core_PoolAllocator.h"
#include "core/Core_Startup.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

namespace PAL
{

// The handle given out is the node itself; the pthread object comes first in it.
struct Mutex
{
    pthread_mutex_t mutex;
    ThreadManager* owner;
    Mutex* previous;
    Mutex* next;
};

struct ReadWriteLock
{
    pthread_rwlock_t lock;
    ThreadManager* owner;
    ReadWriteLock* previous;
    ReadWriteLock* next;
};

struct Condition
{
    pthread_cond_t condition;
    ThreadManager* owner;
    Condition* previous;
    Condition* next;
};

namespace
{

int g_priorityLevels[5] = {};
std::once_flag g_priorityOnce;

std::atomic<ThreadManager*> g_globalManager{nullptr};
std::atomic<ThreadManager*> g_fallbackManager{nullptr};
std::atomic<bool> g_globalDestroyed{false};
std::atomic<bool> g_fallbackDestroyed{false};

// Held by a thread while it reads its manager and leaves that manager's list, and by a manager
// while it hands its threads over. So no thread ever reaches into a manager after the hand-over.
// Constant-initialised and never destroyed: it is needed until the last thread ends.
pthread_mutex_t g_exitMutex = PTHREAD_MUTEX_INITIALIZER;

thread_local ThreadRecord* t_currentRecord = nullptr;

void SleepMilliseconds(unsigned int milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

void ComputePriorityLevels()
{
    int lowest = sched_get_priority_min(SCHED_OTHER);
    int highest = sched_get_priority_max(SCHED_OTHER);
    int normal = (lowest + highest) / 2;
    g_priorityLevels[0] = lowest;
    g_priorityLevels[1] = lowest + (normal - lowest) / 2;
    g_priorityLevels[2] = normal;
    g_priorityLevels[3] = normal + (highest - normal) / 2;
    g_priorityLevels[4] = highest;
}

// A refused priority is not an error: the thread keeps the priority it has.
void DropToLowestPriority(pthread_t thread)
{
    sched_param parameter{};
    parameter.sched_priority = g_priorityLevels[0];
    pthread_setschedparam(thread, SCHED_OTHER, &parameter);
}

template <typename Node> void LinkNode(Node*& head, Node* node)
{
    node->previous = nullptr;
    node->next = head;
    if (head)
        head->previous = node;
    head = node;
}

template <typename Node> void UnlinkNode(Node*& head, Node* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
}

template <typename Node> std::size_t CountNodes(const Node* head)
{
    std::size_t count = 0;
    for (; head; head = head->next)
        ++count;
    return count;
}

// ---- Core's allocator mutex, made by the global manager ----

void* CreateAllocatorMutex()
{
    ThreadManager* manager = GetGlobalThreadManager();
    return manager ? manager->CreateMutex(0) : nullptr;
}

bool DestroyAllocatorMutex(void* handle)
{
    ThreadManager* manager = GetGlobalThreadManager();
    return manager && manager->DestroyMutex(static_cast<Mutex*>(handle));
}

bool LockAllocatorMutex(void* handle)
{
    return ThreadManager::LockMutex(static_cast<Mutex*>(handle));
}

bool UnlockAllocatorMutex(void* handle)
{
    return ThreadManager::UnlockMutex(static_cast<Mutex*>(handle));
}

} // namespace

// ---- ThreadRecord ----

bool ThreadRecord::HasEnded() const
{
    std::lock_guard<std::mutex> guard(endLock);
    return ended;
}

// ---- construction and destruction ----

ThreadManager::ThreadManager() : ownerThread(pthread_self())
{
    std::call_once(g_priorityOnce, &ComputePriorityLevels);
    listMutex = CreateMutex(0);
}

ThreadManager::~ThreadManager()
{
    destroying.store(true);
    StopAllThreads(false);

    // Core may still be running on a mutex of ours (no Core::Shutdown before exit): switch it to
    // unlocked allocation before that mutex goes.
    void* allocatorMutex = Core::GetAllocatorMutex();
    if (allocatorMutex && OwnsMutex(static_cast<Mutex*>(allocatorMutex)))
    {
        LockMutex(static_cast<Mutex*>(allocatorMutex));
        Core::SetAllocatorMutex(nullptr, nullptr, nullptr);
        UnlockMutex(static_cast<Mutex*>(allocatorMutex));
    }

    // Objects someone still holds are left alive (and leak): destroying them under their holder
    // would be undefined, and freeing them would leave the holder on freed memory. Threads that
    // were handed over may still wait on any of them (a thread blocked in a condition wait holds
    // no mutex), so then nothing is freed at all.
    std::lock_guard<std::mutex> guard(objectLock);
    if (handedOver.load())
    {
        // Kept reachable on purpose: they live on for the threads that were handed over.
        static auto* abandoned = new std::vector<void*>();
        abandoned->insert(abandoned->end(), {mutexes, readWriteLocks, conditions});
        mutexes = nullptr;
        readWriteLocks = nullptr;
        conditions = nullptr;
        listMutex = nullptr;
        return;
    }
    for (Mutex* node = mutexes; node;)
    {
        Mutex* next = node->next;
        // A recursive mutex its holder re-enters passes the try-lock; destroy refuses it then.
        if (pthread_mutex_trylock(&node->mutex) == 0)
        {
            pthread_mutex_unlock(&node->mutex);
            if (pthread_mutex_destroy(&node->mutex) == 0)
                delete node;
        }
        node = next;
    }
    for (ReadWriteLock* node = readWriteLocks; node;)
    {
        ReadWriteLock* next = node->next;
        if (pthread_rwlock_trywrlock(&node->lock) == 0)
        {
            pthread_rwlock_unlock(&node->lock);
            pthread_rwlock_destroy(&node->lock);
            delete node;
        }
        node = next;
    }
    for (Condition* node = conditions; node;)
    {
        Condition* next = node->next;
        pthread_cond_broadcast(&node->condition);
        pthread_cond_destroy(&node->condition);
        delete node;
        node = next;
    }
    mutexes = nullptr;
    readWriteLocks = nullptr;
    conditions = nullptr;
    listMutex = nullptr;
}

// ---- threads ----

void ThreadManager::Append(ThreadRecord* record)
{
    record->previous = lastThread;
    record->next = nullptr;
    if (lastThread)
        lastThread->next = record;
    else
        firstThread = record;
    lastThread = record;
    record->listedIn.store(this);
    ++threadCount;
}

void ThreadManager::Unlink(ThreadRecord* record)
{
    if (record->listedIn.load() != this)
        return;
    if (record->previous)
        record->previous->next = record->next;
    else
        firstThread = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        lastThread = record->previous;
    record->previous = nullptr;
    record->next = nullptr;
    record->listedIn.store(nullptr);
    --threadCount;
}

ThreadRecord* ThreadManager::CreateThread(ThreadCallback start, ThreadCallback run, void* userData,
                                          int priority, bool inheritScheduling)
{
    auto* record = new (std::nothrow) ThreadRecord();
    if (!record)
        return nullptr;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        delete record;
        return nullptr;
    }
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0)
    {
        pthread_attr_destroy(&attributes);
        delete record;
        return nullptr;
    }
    sched_param parameter{};
    parameter.sched_priority = priority;
    pthread_attr_setschedparam(&attributes, &parameter); // refused: the default priority stays
    pthread_attr_setinheritsched(&attributes,
                                 inheritScheduling ? PTHREAD_INHERIT_SCHED : PTHREAD_EXPLICIT_SCHED);

    record->startCallback = start;
    record->runCallback = run;
    record->userData.store(userData);
    record->manager.store(this);

    if (!LockMutex(listMutex))
    {
        pthread_attr_destroy(&attributes);
        delete record;
        return nullptr;
    }
    // Checked under the list mutex, so a destruction that has begun always sees the new thread.
    if (destroying.load())
    {
        UnlockMutex(listMutex);
        pthread_attr_destroy(&attributes);
        delete record;
        return nullptr;
    }
    Append(record);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, &ThreadManager::ThreadEntry, record);
    if (result != 0 && !inheritScheduling)
    {
        // The scheduler may refuse explicit settings; the thread then runs with inherited ones.
        pthread_attr_setinheritsched(&attributes, PTHREAD_INHERIT_SCHED);
        result = pthread_create(&thread, &attributes, &ThreadManager::ThreadEntry, record);
    }
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        Unlink(record);
        UnlockMutex(listMutex);
        delete record;
        return nullptr;
    }
    record->thread = thread;
    UnlockMutex(listMutex);
    return record;
}

void* ThreadManager::ThreadEntry(void* argument)
{
    auto* record = static_cast<ThreadRecord*>(argument);
    t_currentRecord = record;
    if (record->startCallback)
        record->startCallback(record);
    if (record->runCallback)
        record->runCallback(record);
    FinishThread(record);
    return nullptr;
}

void ThreadManager::FinishThread(ThreadRecord* record)
{
    pthread_mutex_lock(&g_exitMutex);
    ThreadManager* manager = record->manager.load();
    if (manager)
    {
        if (!LockMutex(manager->listMutex))
        {
            // Still listed: keep the record alive rather than leave the list pointing at freed memory.
            pthread_mutex_unlock(&g_exitMutex);
            return;
        }
        manager->Unlink(record);
        UnlockMutex(manager->listMutex);
    }
    pthread_mutex_unlock(&g_exitMutex);

    {
        std::lock_guard<std::mutex> guard(record->endLock);
        record->ended = true;
        record->endSignal.notify_all();
    }
    t_currentRecord = nullptr;
    ReleaseThread(record); // the thread's own reference
}

bool ThreadManager::IsThreadRunning(ThreadRecord* record)
{
    if (!record)
        return false;
    if (!record->stopRequested.load() && record->manager.load())
        return true;
    record->status.store(-1);
    return false;
}

bool ThreadManager::Sleep(unsigned int milliseconds, ThreadRecord* record)
{
    if (!record || milliseconds == 0)
    {
        SleepMilliseconds(milliseconds);
        return true;
    }
    // Waits rather than polls, so a sleeping engine thread costs nothing until it is due.
    std::unique_lock<std::mutex> lock(record->stopLock);
    const bool stopped = record->stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [record] {
        return record->stopRequested.load() != 0 || record->manager.load() == nullptr;
    });
    if (!stopped)
        return true;
    record->status.store(-1);
    return false;
}

void ThreadManager::WakeSleeper(ThreadRecord* record)
{
    // Taking the lock orders the change before the sleeper's next look at it.
    std::lock_guard<std::mutex> guard(record->stopLock);
    record->stopSignal.notify_all();
}

void ThreadManager::StopThread(ThreadRecord* record, bool lowerPriority)
{
    if (!record || !LockMutex(listMutex))
        return;
    record->stopRequested.store(1);
    WakeSleeper(record);
    // Only a listed thread is sure to be alive, and so to have a valid handle.
    if (lowerPriority && record->listedIn.load() == this)
        DropToLowestPriority(record->thread);
    UnlockMutex(listMutex);
}

void ThreadManager::StopAllThreads(bool lowerPriority)
{
    if (LockMutex(listMutex))
    {
        for (ThreadRecord* record = firstThread; record; record = record->next)
        {
            record->stopRequested.store(1);
            WakeSleeper(record);
            if (lowerPriority)
                DropToLowestPriority(record->thread);
        }
        UnlockMutex(listMutex);
    }
    if (!destroying.load())
        return;

    // Threads that end take themselves off the list.
    for (unsigned int wait = 0; wait < stopTimeout; ++wait)
    {
        if (!LockMutex(listMutex))
            break;
        bool empty = firstThread == nullptr;
        UnlockMutex(listMutex);
        if (empty)
            break;
        SleepMilliseconds(1);
    }
    HandOverThreads();
}

void ThreadManager::HandOverThreads()
{
    pthread_mutex_lock(&g_exitMutex);
    ThreadManager* fallback = g_fallbackManager.load();
    if (fallback == this || (fallback && fallback->destroying.load()))
        fallback = nullptr;
    if (LockMutex(listMutex))
    {
        if (fallback && !LockMutex(fallback->listMutex))
            fallback = nullptr;
        while (ThreadRecord* record = firstThread)
        {
            handedOver.store(true);
            Unlink(record);
            // Without a fallback the thread keeps its record and sees no manager: it stops at its
            // next check and ends without touching any list.
            record->manager.store(fallback);
            WakeSleeper(record);
            if (fallback)
                fallback->Append(record);
        }
        if (fallback)
            UnlockMutex(fallback->listMutex);
        UnlockMutex(listMutex);
    }
    pthread_mutex_unlock(&g_exitMutex);
}

bool ThreadManager::JoinThread(ThreadRecord* record, unsigned int timeoutMilliseconds)
{
    if (!record || record == t_currentRecord)
        return false;
    std::unique_lock<std::mutex> lock(record->endLock);
    return record->endSignal.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                      [record] { return record->ended; });
}

void ThreadManager::ReleaseThread(ThreadRecord* record)
{
    if (record && record->references.fetch_sub(1) == 1)
        delete record;
}

bool ThreadManager::GetThreadCpuTime(ThreadRecord* record, double& seconds)
{
    if (!record)
        return false;
    // The thread marks itself ended under this lock, so until then its handle is valid.
    std::lock_guard<std::mutex> guard(record->endLock);
    if (record->ended)
        return false;
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(record->thread, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return false;
    seconds = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
    return true;
}

// ---- mutexes, read-write locks, conditions ----

Mutex* ThreadManager::CreateMutex(int type)
{
    int kind;
    switch (type)
    {
    case 0:
        kind = PTHREAD_MUTEX_NORMAL;
        break;
    case 1:
        kind = PTHREAD_MUTEX_RECURSIVE;
        break;
    case 2:
        kind = PTHREAD_MUTEX_ERRORCHECK;
        break;
    default:
        return nullptr;
    }
    auto* node = new (std::nothrow) Mutex();
    if (!node)
        return nullptr;
    pthread_mutexattr_t attribute;
    if (pthread_mutexattr_init(&attribute) != 0)
    {
        delete node;
        return nullptr;
    }
    if (pthread_mutexattr_settype(&attribute, kind) != 0 || pthread_mutex_init(&node->mutex, &attribute) != 0)
    {
        pthread_mutexattr_destroy(&attribute);
        delete node;
        return nullptr;
    }
    if (pthread_mutexattr_destroy(&attribute) != 0)
    {
        pthread_mutex_destroy(&node->mutex);
        delete node;
        return nullptr;
    }
    node->owner = this;
    std::lock_guard<std::mutex> guard(objectLock);
    LinkNode(mutexes, node);
    return node;
}

ReadWriteLock* ThreadManager::CreateReadWriteLock()
{
    auto* node = new (std::nothrow) ReadWriteLock();
    if (!node)
        return nullptr;
    if (pthread_rwlock_init(&node->lock, nullptr) != 0)
    {
        delete node;
        return nullptr;
    }
    node->owner = this;
    std::lock_guard<std::mutex> guard(objectLock);
    LinkNode(readWriteLocks, node);
    return node;
}

Condition* ThreadManager::CreateCondition()
{
    auto* node = new (std::nothrow) Condition();
    if (!node)
        return nullptr;
    if (pthread_cond_init(&node->condition, nullptr) != 0)
    {
        delete node;
        return nullptr;
    }
    node->owner = this;
    std::lock_guard<std::mutex> guard(objectLock);
    LinkNode(conditions, node);
    return node;
}

bool ThreadManager::LockMutex(Mutex* mutex)
{
    return mutex && pthread_mutex_lock(&mutex->mutex) == 0;
}

bool ThreadManager::UnlockMutex(Mutex* mutex)
{
    return mutex && pthread_mutex_unlock(&mutex->mutex) == 0;
}

bool ThreadManager::ReadLock(ReadWriteLock* lock)
{
    return lock && pthread_rwlock_rdlock(&lock->lock) == 0;
}

bool ThreadManager::WriteLock(ReadWriteLock* lock)
{
    return lock && pthread_rwlock_wrlock(&lock->lock) == 0;
}

bool ThreadManager::TryWriteLock(ReadWriteLock* lock)
{
    return lock && pthread_rwlock_trywrlock(&lock->lock) == 0;
}

bool ThreadManager::UnlockReadWriteLock(ReadWriteLock* lock)
{
    return lock && pthread_rwlock_unlock(&lock->lock) == 0;
}

bool ThreadManager::SignalCondition(Condition* condition, bool broadcast)
{
    if (!condition)
        return false;
    return (broadcast ? pthread_cond_broadcast(&condition->condition)
                      : pthread_cond_signal(&condition->condition)) == 0;
}

bool ThreadManager::WaitCondition(Condition* condition, Mutex* mutex)
{
    return condition && mutex && pthread_cond_wait(&condition->condition, &mutex->mutex) == 0;
}

bool ThreadManager::DestroyMutex(Mutex* mutex)
{
    if (!mutex || mutex->owner != this)
        return false;
    // Destroy only a mutex nobody holds.
    if (pthread_mutex_trylock(&mutex->mutex) != 0)
        return false;
    pthread_mutex_unlock(&mutex->mutex);
    // A recursive mutex held by the caller itself passes the try-lock; destroy refuses it.
    if (pthread_mutex_destroy(&mutex->mutex) != 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(objectLock);
        UnlinkNode(mutexes, mutex);
    }
    if (mutex == listMutex)
        listMutex = nullptr;
    delete mutex;
    return true;
}

bool ThreadManager::DestroyReadWriteLock(ReadWriteLock* lock)
{
    if (!lock || lock->owner != this)
        return false;
    if (pthread_rwlock_trywrlock(&lock->lock) != 0)
        return false;
    pthread_rwlock_unlock(&lock->lock);
    pthread_rwlock_destroy(&lock->lock);
    {
        std::lock_guard<std::mutex> guard(objectLock);
        UnlinkNode(readWriteLocks, lock);
    }
    delete lock;
    return true;
}

bool ThreadManager::DestroyCondition(Condition* condition)
{
    if (!condition || condition->owner != this)
        return false;
    pthread_cond_broadcast(&condition->condition);
    pthread_cond_destroy(&condition->condition);
    {
        std::lock_guard<std::mutex> guard(objectLock);
        UnlinkNode(conditions, condition);
    }
    delete condition;
    return true;
}

bool ThreadManager::OwnsMutex(const Mutex* mutex)
{
    std::lock_guard<std::mutex> guard(objectLock);
    for (const Mutex* node = mutexes; node; node = node->next)
        if (node == mutex)
            return true;
    return false;
}

// ---- introspection ----

int ThreadManager::GetPriorityLevel(ThreadPriority priority)
{
    std::call_once(g_priorityOnce, &ComputePriorityLevels);
    return g_priorityLevels[static_cast<int>(priority)];
}

std::size_t ThreadManager::GetThreadCount()
{
    if (!LockMutex(listMutex))
        return 0;
    std::size_t count = threadCount;
    UnlockMutex(listMutex);
    return count;
}

std::size_t ThreadManager::GetMutexCount()
{
    std::lock_guard<std::mutex> guard(objectLock);
    return CountNodes(mutexes);
}

std::size_t ThreadManager::GetReadWriteLockCount()
{
    std::lock_guard<std::mutex> guard(objectLock);
    return CountNodes(readWriteLocks);
}

std::size_t ThreadManager::GetConditionCount()
{
    std::lock_guard<std::mutex> guard(objectLock);
    return CountNodes(conditions);
}

// ---- the process-wide managers ----

void InitGlobalThreadManager()
{
    if (g_globalManager.load() || g_globalDestroyed.load())
        return;
    g_globalManager.store(new ThreadManager());
    std::atexit(&DestroyGlobalThreadManager);
    static const Core::AllocatorMutexProvider provider{&CreateAllocatorMutex, &DestroyAllocatorMutex,
                                                       &LockAllocatorMutex, &UnlockAllocatorMutex};
    Core::SetAllocatorMutexProvider(&provider);
}

void InitFallbackThreadManager()
{
    if (g_fallbackManager.load() || g_fallbackDestroyed.load())
        return;
    g_fallbackManager.store(new ThreadManager());
    std::atexit(&DestroyFallbackThreadManager);
}

void DestroyGlobalThreadManager()
{
    g_globalDestroyed.store(true);
    delete g_globalManager.exchange(nullptr);
}

void DestroyFallbackThreadManager()
{
    g_fallbackDestroyed.store(true);
    pthread_mutex_lock(&g_exitMutex);
    ThreadManager* fallback = g_fallbackManager.exchange(nullptr);
    pthread_mutex_unlock(&g_exitMutex);
    delete fallback;
}

ThreadManager* GetGlobalThreadManager()
{
    return g_globalManager.load();
}

ThreadManager* GetFallbackThreadManager()
{
    return g_fallbackManager.load();
}

} // namespace PAL

// Referenced by the linker option of eh_pal so this file, and with it the managers below, is part
// of every program that links the platform layer.
extern "C"
{
    int EmberholdThreadManagerAnchor = 0;
}

namespace
{
// The fallback manager comes first so that at exit it is destroyed last and can still adopt the
// global manager's runaway threads.
struct ProcessThreadManagers
{
    ProcessThreadManagers()
    {
        PAL::InitFallbackThreadManager();
        PAL::InitGlobalThreadManager();
    }
} g_processThreadManagers;
} // namespace
