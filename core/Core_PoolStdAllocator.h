/*
 * A stateless standard allocator that refuses counts whose byte size would overflow, then asks
 * PoolAllocator for count * sizeof(T) bytes and turns a null answer into BadAllocation. Every
 * instance compares equal, so a container may free with any copy. Deallocate must get the same
 * count allocate got, so the pool sees the same size.
 */
#pragma once
// Standard-container allocator over the pool: strings and engine containers take
// their buffers straight from the exact-size classes.

#include "core/Core_PoolAllocator.h"

#include <cstddef>
#include <new>

namespace Core
{

template <class T> class PoolStdAllocator
{
public:
    using value_type = T;

    PoolStdAllocator() noexcept = default;
    template <class U> PoolStdAllocator(const PoolStdAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw BadAllocation();
        void* memory = PoolAllocator::Allocate(count * sizeof(T));
        if (!memory)
            throw BadAllocation();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, std::size_t count) noexcept { PoolAllocator::Free(pointer, count * sizeof(T)); }

    template <class U> bool operator==(const PoolStdAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolStdAllocator<U>&) const noexcept { return false; }
};

} // namespace Core
