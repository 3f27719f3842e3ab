#include "core/Core_PoolAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Core
{

namespace
{
bool g_tableDestroyed = false;
} // namespace

std::mutex& PoolAllocator::GetLock()
{
    // Never destroyed: pool frees may still arrive from static destructors.
    static std::mutex* lock = new (std::malloc(sizeof(std::mutex))) std::mutex();
    return *lock;
}

PoolAllocator::SizeClass** PoolAllocator::GetTable()
{
    static SizeClass** table = [] {
        auto** created = static_cast<SizeClass**>(std::calloc(kClassCount, sizeof(SizeClass*)));
        std::atexit(&PoolAllocator::ReleaseAll);
        return created;
    }();
    return g_tableDestroyed ? nullptr : table;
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
    // Link the elements in address order through their first word.
    for (std::size_t i = 0; i < kElementsPerBlock; ++i)
    {
        unsigned char* element = block->memory + i * sizeClass.elementSize;
        void* next = (i + 1 < kElementsPerBlock) ? element + sizeClass.elementSize : sizeClass.freeList;
        std::memcpy(element, &next, sizeof(void*));
    }
    sizeClass.freeList = block->memory;
    return true;
}

void* PoolAllocator::Allocate(std::size_t size)
{
    if (size >= kClassCount)
        return std::malloc(size);
    std::lock_guard<std::mutex> guard(GetLock());
    SizeClass** table = GetTable();
    if (!table)
        return std::malloc(PoolElementSize(size)); // after exit clean-up: plain heap
    SizeClass* sizeClass = table[size];
    if (!sizeClass)
    {
        sizeClass = static_cast<SizeClass*>(std::calloc(1, sizeof(SizeClass)));
        if (!sizeClass)
            return nullptr;
        sizeClass->elementSize = PoolElementSize(size);
        table[size] = sizeClass;
    }
    if (!sizeClass->freeList && !AddBlock(*sizeClass))
        return nullptr;
    void* element = sizeClass->freeList;
    std::memcpy(&sizeClass->freeList, element, sizeof(void*));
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
    std::lock_guard<std::mutex> guard(GetLock());
    SizeClass** table = GetTable();
    if (!table)
        return; // the pool is gone; its memory was released at exit
    SizeClass* sizeClass = table[size];
    if (!sizeClass)
        return; // not from the pool: a caller error that nothing can mend
    std::memcpy(pointer, &sizeClass->freeList, sizeof(void*));
    sizeClass->freeList = pointer;
}

std::size_t PoolAllocator::GetBlockCount(std::size_t size)
{
    if (size >= kClassCount)
        return 0;
    std::lock_guard<std::mutex> guard(GetLock());
    SizeClass** table = GetTable();
    return (table && table[size]) ? table[size]->blockCount : 0;
}

std::size_t PoolAllocator::GetElementSize(std::size_t size)
{
    return size >= kClassCount ? size : PoolElementSize(size);
}

void PoolAllocator::ReleaseAll()
{
    std::lock_guard<std::mutex> guard(GetLock());
    SizeClass** table = GetTable();
    if (!table)
        return;
    for (std::size_t i = 0; i < kClassCount; ++i)
    {
        SizeClass* sizeClass = table[i];
        if (!sizeClass)
            continue;
        for (Block* block = sizeClass->blocks; block;)
        {
            Block* next = block->next;
            std::free(block->memory);
            std::free(block);
            block = next;
        }
        std::free(sizeClass);
    }
    std::free(table);
    g_tableDestroyed = true;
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
