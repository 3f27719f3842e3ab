#pragma once
// Threads and synchronisation objects over POSIX threads. Everything is created through a
// manager, which stops its threads and destroys its objects when it is destroyed.
//
// Thread lifetime: CreateThread gives the owner a record that stays valid until the owner calls
// ReleaseThread, whether the thread has ended or not. A stop is cooperative (the thread's loop
// asks IsThreadRunning or Sleep); JoinThread waits for the thread to end, and an owner must see it
// answer true before freeing what the thread uses. A thread that ignores its stop request for the
// manager's stop timeout is handed to the fallback manager when its manager is destroyed.
//
// Linking eh_pal pulls this file in, which builds the global and fallback managers at static
// initialisation and installs the global manager as Core's allocator-mutex provider.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace PAL
{

class ThreadManager;
class ThreadRecord;

using ThreadCallback = void (*)(ThreadRecord* record);

// Opaque handles of the synchronisation objects a manager gives out.
struct Mutex;
struct ReadWriteLock;
struct Condition;

enum class ThreadPriority
{
    Lowest,
    Low,
    Normal,
    High,
    Highest
};

class ThreadRecord
{
public:
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;

    void SetUserData(void* data) { userData.store(data); }
    void* GetUserData() const { return userData.load(); }
    // The manager the thread belongs to: the fallback manager after a hand-over, null when there
    // was nobody to hand it to.
    ThreadManager* GetManager() const { return manager.load(); }
    bool IsStopRequested() const { return stopRequested.load() != 0; }
    // 0 while running, -1 once the thread has seen its stop request.
    int GetStatus() const { return status.load(); }
    bool HasEnded() const;

private:
    friend class ThreadManager;
    ThreadRecord() = default;
    ~ThreadRecord() = default;

    pthread_t thread{}; // written under the creating manager's list mutex
    ThreadCallback startCallback = nullptr;
    ThreadCallback runCallback = nullptr;
    std::atomic<void*> userData{nullptr};
    std::atomic<ThreadManager*> manager{nullptr};
    std::atomic<unsigned char> stopRequested{0};
    std::atomic<int> status{0};

    // One reference for the owner, one for the running thread.
    std::atomic<int> references{2};
    // The manager whose thread list holds the record; changed under that manager's list mutex.
    std::atomic<ThreadManager*> listedIn{nullptr};
    ThreadRecord* previous = nullptr;
    ThreadRecord* next = nullptr;

    mutable std::mutex endLock;
    std::condition_variable endSignal;
    bool ended = false;

    // A sleeping thread waits on this for its stop request (or the loss of its manager).
    std::mutex stopLock;
    std::condition_variable stopSignal;
};

class ThreadManager
{
public:
    ThreadManager();
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // ---- threads ----
    // Runs start, then run (each may be null) on a new thread. Null on failure or while the
    // manager is being destroyed. A priority the scheduler refuses leaves the default priority.
    ThreadRecord* CreateThread(ThreadCallback start, ThreadCallback run, void* userData, int priority,
                               bool inheritScheduling);
    // True while no stop is requested and the thread has a manager; otherwise marks status -1.
    static bool IsThreadRunning(ThreadRecord* record);
    // Sleeps; with a record, wakes as soon as a stop is requested and then answers false.
    static bool Sleep(unsigned int milliseconds, ThreadRecord* record);
    // Sets the stop flag (and, when asked, drops the thread to the lowest priority). Does not wait.
    void StopThread(ThreadRecord* record, bool lowerPriority);
    // Stops every listed thread; while the manager is being destroyed it also waits and hands over.
    void StopAllThreads(bool lowerPriority);
    // Waits up to the given time for the thread to end; true once it has. Not from the thread itself.
    static bool JoinThread(ThreadRecord* record, unsigned int timeoutMilliseconds);
    // The owner gives up its record; call it exactly once per created thread.
    static void ReleaseThread(ThreadRecord* record);
    // CPU time the thread has used so far, in seconds; false once it has ended. Call it from the
    // thread that created it (or one that learned of the record after creation).
    static bool GetThreadCpuTime(ThreadRecord* record, double& seconds);

    // ---- mutexes, read-write locks, conditions ----
    // Type 0 normal, 1 recursive, 2 error-checking; anything else gives null.
    Mutex* CreateMutex(int type);
    ReadWriteLock* CreateReadWriteLock();
    Condition* CreateCondition();

    // Null handles answer false; otherwise true when the underlying call succeeds.
    static bool LockMutex(Mutex* mutex);
    static bool UnlockMutex(Mutex* mutex);
    static bool ReadLock(ReadWriteLock* lock);
    static bool WriteLock(ReadWriteLock* lock);
    static bool TryWriteLock(ReadWriteLock* lock);
    static bool UnlockReadWriteLock(ReadWriteLock* lock);
    static bool SignalCondition(Condition* condition, bool broadcast);
    static bool WaitCondition(Condition* condition, Mutex* mutex);

    // False for null, for another manager's object, and for an object someone still holds (a
    // failed try-lock): it is then left intact.
    bool DestroyMutex(Mutex* mutex);
    bool DestroyReadWriteLock(ReadWriteLock* lock);
    bool DestroyCondition(Condition* condition);

    // ---- introspection ----
    static int GetPriorityLevel(ThreadPriority priority);
    std::size_t GetThreadCount();
    std::size_t GetMutexCount();
    std::size_t GetReadWriteLockCount();
    std::size_t GetConditionCount();
    bool IsDestroying() const { return destroying.load(); }

private:
    static void* ThreadEntry(void* argument);
    static void FinishThread(ThreadRecord* record);
    // Wakes the thread if it sleeps, after its stop flag or manager changed.
    static void WakeSleeper(ThreadRecord* record);
    void Append(ThreadRecord* record);
    void Unlink(ThreadRecord* record);
    void HandOverThreads();
    bool OwnsMutex(const Mutex* mutex);

    pthread_t ownerThread;
    ThreadRecord* firstThread = nullptr;
    ThreadRecord* lastThread = nullptr;
    std::size_t threadCount = 0;
    Mutex* mutexes = nullptr;
    ReadWriteLock* readWriteLocks = nullptr;
    Condition* conditions = nullptr;
    // Guards the three object lists above, which any thread may change.
    std::mutex objectLock;
    Mutex* listMutex = nullptr; // guards the thread list
    std::atomic<bool> destroying{false};
    // Set when threads outlived the stop limit and went to the fallback manager.
    std::atomic<bool> handedOver{false};
    unsigned int stopTimeout = 500; // 1 ms waits granted to running threads at destruction
};

// The two process-wide managers. The global one supplies Core's allocator mutex; the fallback one
// adopts threads that outlive their manager. Both are built at static initialisation and
// destroyed at exit; the getters answer null once they are gone.
void InitGlobalThreadManager();
void InitFallbackThreadManager();
void DestroyGlobalThreadManager();
void DestroyFallbackThreadManager();
ThreadManager* GetGlobalThreadManager();
ThreadManager* GetFallbackThreadManager();

} // namespace PAL
