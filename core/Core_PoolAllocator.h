#pragma once
// Exact-size pool for small allocations; larger requests go to the heap.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace Core
{

class PoolAllocator
{
public:
    static constexpr std::size_t kClassCount = 4096; // request sizes 0..4095
    static constexpr std::size_t kElementsPerBlock = 256;

    // Both are safe to call from any thread. Returns null when the heap is out of memory.
    static void* Allocate(std::size_t size);
    static void Free(void* pointer, std::size_t size);

    // Introspection, mainly for tests and diagnostics.
    static std::size_t GetBlockCount(std::size_t size);
    static std::size_t GetElementSize(std::size_t size);

    static void ReleaseAll();

    // Bookkeeping shared with the per-thread caches in the source file.
    struct Block
    {
        unsigned char* memory;
        Block* next;
    };
    struct SizeClass
    {
        Block* blocks;
        void* freeList;
        std::size_t elementSize;
        std::size_t blockCount;
    };

    static bool AddBlock(SizeClass& sizeClass);
    static std::mutex& GetLock();
};

// Element size of a class: holds a free-list link and keeps any type that fits aligned.
constexpr std::size_t PoolElementSize(std::size_t size)
{
    if (size <= sizeof(void*))
        return sizeof(void*);
    constexpr std::size_t align = alignof(std::max_align_t);
    return (size + align - 1) / align * align;
}

// The process-wide allocator mutex. No-op until a mutex is installed (Core start-up does).
using AllocatorLockFunction = bool (*)(void* handle);
void SetAllocatorMutex(void* handle, AllocatorLockFunction lock, AllocatorLockFunction unlock);
void* GetAllocatorMutex();
// Locking answers a token naming the mutex it took; unlocking takes exactly that one.
using AllocatorLockToken = const void*;
AllocatorLockToken LockAllocator();
void UnlockAllocator(AllocatorLockToken token);

// The allocation failure of the engine's operators.
class BadAllocation : public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Heap allocation under the allocator mutex; throws std::bad_alloc ("bad allocation").
void* HeapAllocate(std::size_t size);
// As realloc: the block keeps its bytes up to the smaller size; on failure it is left as it was.
void* HeapReallocate(void* pointer, std::size_t size);
void HeapFree(void* pointer);
// Forms that name the caller (ignored) and the array form; blocks from either free with either.
void* HeapAllocateTracked(std::size_t size, const char* file, int line);
void* HeapAllocateArrayTracked(std::size_t size, const char* file, int line);
void HeapFreeArray(void* pointer);

} // namespace Core
