#include "core/Core_PoolAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBERHOLD_POOL_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EMBERHOLD_POOL_POISONING 1
#endif

#ifdef EMBERHOLD_POOL_POISONING
#include <sanitizer/asan_interface.h>
#define POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POOL_POISON(address, size) ((void)(address), (void)(size))
#define POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace Core
{

namespace
{

// Free elements are linked through their first word. Under AddressSanitizer a free element
// is poisoned whole, so the link is opened only for the moment it is read or written.
void* ReadLink(void* element)
{
    void* next;
    POOL_UNPOISON(element, sizeof(void*));
    std::memcpy(&next, element, sizeof(void*));
    POOL_POISON(element, sizeof(void*));
    return next;
}

void WriteLink(void* element, void* next)
{
    POOL_UNPOISON(element, sizeof(void*));
    std::memcpy(element, &next, sizeof(void*));
    POOL_POISON(element, sizeof(void*));
}

std::atomic<bool> g_tableDestroyed{false};

// Per-thread stacks of free elements, one per class, so that threads allocate and free
// without meeting on the pool's lock; elements move to and from the shared class lists
// kTransfer at a time. A thread keeps at most 2 x kTransfer free elements of a class.
constexpr std::size_t kTransfer = 32;

struct ThreadCache
{
    void* heads[PoolAllocator::kClassCount];
    std::uint32_t counts[PoolAllocator::kClassCount];
};

// Null until the thread's first pool call; Gone() once its cache was handed back at thread exit.
ThreadCache* Gone()
{
    return reinterpret_cast<ThreadCache*>(std::uintptr_t{alignof(ThreadCache)});
}
thread_local ThreadCache* t_cache = nullptr;

struct ThreadCacheOwner
{
    ~ThreadCacheOwner();
};
thread_local ThreadCacheOwner t_cacheOwner;

} // namespace

// The class records are published once and never move, so a thread may look one up unlocked.
namespace
{
std::atomic<PoolAllocator::SizeClass*>* Classes()
{
    static std::atomic<PoolAllocator::SizeClass*>* classes = [] {
        auto* created = static_cast<std::atomic<PoolAllocator::SizeClass*>*>(
            std::calloc(PoolAllocator::kClassCount, sizeof(std::atomic<PoolAllocator::SizeClass*>)));
        std::atexit(&PoolAllocator::ReleaseAll);
        return created;
    }();
    return classes;
}
} // namespace

std::mutex& PoolAllocator::GetLock()
{
    // Never destroyed: pool frees may still arrive from static destructors.
    static std::mutex* lock = new (std::malloc(sizeof(std::mutex))) std::mutex();
    return *lock;
}

bool PoolAllocator::AddBlock(SizeClass& sizeClass)
{
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (!block)
        return false;
    block->memory = static_cast<unsigned char*>(std::malloc(sizeClass.elementSize * kElementsPerBlock));
    if (!block->memory)
    {
        std::free(block);
        return false;
    }
    block->next = sizeClass.blocks;
    sizeClass.blocks = block;
    ++sizeClass.blockCount;
    POOL_POISON(block->memory, sizeClass.elementSize * kElementsPerBlock);
    // Link the elements in address order.
    for (std::size_t i = 0; i < kElementsPerBlock; ++i)
    {
        unsigned char* element = block->memory + i * sizeClass.elementSize;
        void* next = (i + 1 < kElementsPerBlock) ? element + sizeClass.elementSize : sizeClass.freeList;
        WriteLink(element, next);
    }
    sizeClass.freeList = block->memory;
    return true;
}

namespace
{

ThreadCache* GetThreadCache()
{
    ThreadCache* cache = t_cache;
    if (cache == Gone())
        return nullptr;
    if (!cache)
    {
        (void)&t_cacheOwner; // makes sure the owner is constructed, so the cache goes back at exit
        cache = static_cast<ThreadCache*>(std::calloc(1, sizeof(ThreadCache)));
        t_cache = cache;
    }
    return cache;
}

PoolAllocator::SizeClass* FindOrCreateClass(std::size_t size)
{
    std::atomic<PoolAllocator::SizeClass*>& slot = Classes()[size];
    PoolAllocator::SizeClass* sizeClass = slot.load(std::memory_order_acquire);
    if (sizeClass)
        return sizeClass;
    sizeClass = static_cast<PoolAllocator::SizeClass*>(std::calloc(1, sizeof(PoolAllocator::SizeClass)));
    if (!sizeClass)
        return nullptr;
    sizeClass->elementSize = PoolElementSize(size);
    slot.store(sizeClass, std::memory_order_release);
    return sizeClass;
}

} // namespace

// Exposed to the cache owner below through these two helpers, which take the lock.
namespace
{
void ReturnChain(std::size_t size, void* head, void* tail, std::size_t count);
}

void* PoolAllocator::Allocate(std::size_t size)
{
    if (size >= kClassCount)
        return std::malloc(size);
    if (g_tableDestroyed.load(std::memory_order_acquire))
        return std::malloc(PoolElementSize(size)); // after exit clean-up: plain heap
    ThreadCache* cache = GetThreadCache();
    if (cache && cache->heads[size])
    {
        void* element = cache->heads[size];
        cache->heads[size] = ReadLink(element);
        --cache->counts[size];
        POOL_UNPOISON(element, size);
        return element;
    }

    std::lock_guard<std::mutex> guard(GetLock());
    if (g_tableDestroyed.load(std::memory_order_relaxed))
        return std::malloc(PoolElementSize(size));
    SizeClass* sizeClass = FindOrCreateClass(size);
    if (!sizeClass)
        return nullptr;
    if (!sizeClass->freeList && !AddBlock(*sizeClass))
        return nullptr;
    void* element = sizeClass->freeList;
    sizeClass->freeList = ReadLink(element);
    // Fill the thread's stack with the next few, so its following requests take no lock.
    // Taken in list order and pushed in reverse, the thread hands them out in list order.
    if (cache)
    {
        void* taken[kTransfer];
        std::size_t count = 0;
        while (count < kTransfer && sizeClass->freeList)
        {
            taken[count++] = sizeClass->freeList;
            sizeClass->freeList = ReadLink(sizeClass->freeList);
        }
        while (count > 0)
        {
            void* e = taken[--count];
            WriteLink(e, cache->heads[size]);
            cache->heads[size] = e;
            ++cache->counts[size];
        }
    }
    POOL_UNPOISON(element, size);
    return element;
}

void PoolAllocator::Free(void* pointer, std::size_t size)
{
    if (!pointer)
        return;
    if (size >= kClassCount)
    {
        std::free(pointer);
        return;
    }
    if (g_tableDestroyed.load(std::memory_order_acquire))
        return; // the pool is gone; its memory was released at exit
    SizeClass* sizeClass = Classes()[size].load(std::memory_order_acquire);
    if (!sizeClass)
        return; // not from the pool: a caller error that nothing can mend
    POOL_POISON(pointer, sizeClass->elementSize);
    ThreadCache* cache = GetThreadCache();
    if (!cache)
    {
        std::lock_guard<std::mutex> guard(GetLock());
        if (g_tableDestroyed.load(std::memory_order_relaxed))
            return;
        WriteLink(pointer, sizeClass->freeList);
        sizeClass->freeList = pointer;
        return;
    }
    WriteLink(pointer, cache->heads[size]);
    cache->heads[size] = pointer;
    if (++cache->counts[size] <= 2 * kTransfer)
        return;
    // Keep the kTransfer freed last (they are reused first) and hand the older ones back.
    void* keepTail = cache->heads[size];
    for (std::size_t i = 1; i < kTransfer; ++i)
        keepTail = ReadLink(keepTail);
    void* head = ReadLink(keepTail);
    WriteLink(keepTail, nullptr);
    void* tail = head;
    std::size_t count = 1;
    for (void* next = ReadLink(tail); next; next = ReadLink(tail))
    {
        tail = next;
        ++count;
    }
    cache->counts[size] = kTransfer;
    ReturnChain(size, head, tail, count);
}

namespace
{

void ReturnChain(std::size_t size, void* head, void* tail, std::size_t)
{
    std::lock_guard<std::mutex> guard(PoolAllocator::GetLock());
    if (g_tableDestroyed.load(std::memory_order_relaxed))
        return;
    PoolAllocator::SizeClass* sizeClass = Classes()[size].load(std::memory_order_relaxed);
    WriteLink(tail, sizeClass->freeList);
    sizeClass->freeList = head;
}

ThreadCacheOwner::~ThreadCacheOwner()
{
    ThreadCache* cache = t_cache;
    t_cache = Gone();
    if (!cache || cache == Gone())
        return;
    {
        std::lock_guard<std::mutex> guard(PoolAllocator::GetLock());
        // After the exit clean-up the cached elements' blocks are gone: nothing to hand back.
        if (!g_tableDestroyed.load(std::memory_order_relaxed))
        {
            std::atomic<PoolAllocator::SizeClass*>* classes = Classes();
            for (std::size_t size = 0; size < PoolAllocator::kClassCount; ++size)
            {
                void* head = cache->heads[size];
                if (!head)
                    continue;
                void* tail = head;
                for (void* next = ReadLink(tail); next; next = ReadLink(tail))
                    tail = next;
                PoolAllocator::SizeClass* sizeClass = classes[size].load(std::memory_order_relaxed);
                WriteLink(tail, sizeClass->freeList);
                sizeClass->freeList = head;
            }
        }
    }
    std::free(cache);
}

} // namespace

std::size_t PoolAllocator::GetBlockCount(std::size_t size)
{
    if (size >= kClassCount)
        return 0;
    std::lock_guard<std::mutex> guard(GetLock());
    if (g_tableDestroyed.load(std::memory_order_relaxed))
        return 0;
    SizeClass* sizeClass = Classes()[size].load(std::memory_order_relaxed);
    return sizeClass ? sizeClass->blockCount : 0;
}

std::size_t PoolAllocator::GetElementSize(std::size_t size)
{
    return size >= kClassCount ? size : PoolElementSize(size);
}

void PoolAllocator::ReleaseAll()
{
    std::lock_guard<std::mutex> guard(GetLock());
    if (g_tableDestroyed.load(std::memory_order_relaxed))
        return;
    std::atomic<SizeClass*>* classes = Classes();
    for (std::size_t i = 0; i < kClassCount; ++i)
    {
        SizeClass* sizeClass = classes[i].load(std::memory_order_relaxed);
        if (!sizeClass)
            continue;
        for (Block* block = sizeClass->blocks; block;)
        {
            Block* next = block->next;
            POOL_UNPOISON(block->memory, sizeClass->elementSize * kElementsPerBlock);
            std::free(block->memory);
            std::free(block);
            block = next;
        }
        std::free(sizeClass);
        classes[i].store(nullptr, std::memory_order_relaxed);
    }
    // Caches still hold elements of the freed blocks: from now on nobody uses them.
    g_tableDestroyed.store(true, std::memory_order_release);
}

// ---- allocator mutex ----

namespace
{
// One published record, so that an allocation locks and unlocks the same mutex even when
// another thread switches the hook between the two. Records are never freed: a thread may
// still hold one it read just before a switch.
struct AllocatorMutexState
{
    void* handle;
    AllocatorLockFunction lock;
    AllocatorLockFunction unlock;
    AllocatorMutexState* older;
};
std::atomic<AllocatorMutexState*> g_allocatorState{nullptr};
std::atomic<AllocatorMutexState*> g_allStates{nullptr};
} // namespace

void SetAllocatorMutex(void* handle, AllocatorLockFunction lock, AllocatorLockFunction unlock)
{
    if (!handle)
    {
        g_allocatorState.store(nullptr);
        return;
    }
    auto* state = static_cast<AllocatorMutexState*>(std::malloc(sizeof(AllocatorMutexState)));
    if (!state)
        throw BadAllocation();
    *state = {handle, lock, unlock, g_allStates.load()};
    g_allStates.store(state);
    g_allocatorState.store(state);
}

void* GetAllocatorMutex()
{
    AllocatorMutexState* state = g_allocatorState.load();
    return state ? state->handle : nullptr;
}

AllocatorLockToken LockAllocator()
{
    AllocatorMutexState* state = g_allocatorState.load();
    if (state && state->lock)
        state->lock(state->handle);
    return state;
}

void UnlockAllocator(AllocatorLockToken token)
{
    auto* state = static_cast<const AllocatorMutexState*>(token);
    if (state && state->unlock)
        state->unlock(state->handle);
}

void* HeapAllocate(std::size_t size)
{
    AllocatorLockToken token = LockAllocator();
    void* memory = std::malloc(size == 0 ? 1 : size);
    UnlockAllocator(token);
    if (!memory)
        throw BadAllocation();
    return memory;
}

void* HeapReallocate(void* pointer, std::size_t size)
{
    AllocatorLockToken token = LockAllocator();
    void* memory = std::realloc(pointer, size == 0 ? 1 : size);
    UnlockAllocator(token);
    if (!memory)
        throw BadAllocation();
    return memory;
}

void HeapFree(void* pointer)
{
    if (!pointer)
        return;
    AllocatorLockToken token = LockAllocator();
    std::free(pointer);
    UnlockAllocator(token);
}

void* HeapAllocateTracked(std::size_t size, const char*, int)
{
    return HeapAllocate(size);
}

void* HeapAllocateArrayTracked(std::size_t size, const char*, int)
{
    return HeapAllocate(size);
}

void HeapFreeArray(void* pointer)
{
    HeapFree(pointer);
}

} // namespace Core
