// The program's global allocation operators: plain heap memory under the allocator mutex.

#include "core/Core_PoolAllocator.h"

#include <cstdlib>
#include <new>

// Named by the link options of eh_core so this file is linked into every program, even
// when another library (a sanitizer runtime) already offers the operators.
extern "C" void EmberholdGlobalOperatorsAnchor() {}

void* operator new(std::size_t size)
{
    return Core::HeapAllocate(size);
}

void* operator new[](std::size_t size)
{
    return Core::HeapAllocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Core::HeapAllocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* pointer) noexcept
{
    Core::HeapFree(pointer);
}

void operator delete[](void* pointer) noexcept
{
    Core::HeapFree(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    Core::HeapFree(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    Core::HeapFree(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Core::HeapFree(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Core::HeapFree(pointer);
}
