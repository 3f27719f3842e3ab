#include "core/Core_Startup.h"

#include "core/Core_Clock.h"
#include "core/Core_String.h"

#include <cstdio>
#include <cstdlib>

namespace Core
{

namespace
{
int g_initializeCount = 0;
AllocatorMutexProvider g_provider{};
// The provider that made the current mutex; Shutdown must hand the mutex back to it.
AllocatorMutexProvider g_activeProvider{};

void CreateAllocatorMutex()
{
    g_activeProvider = g_provider;
    if (!g_activeProvider.create)
        return;
    void* mutex = g_activeProvider.create();
    if (!mutex)
    {
        // Running on without the lock would let threads corrupt the heap later; stop here instead.
        std::fputs("Core start-up failed: the allocator mutex could not be created.\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    SetAllocatorMutex(mutex, g_activeProvider.lock, g_activeProvider.unlock);
}

void DestroyAllocatorMutex()
{
    void* mutex = GetAllocatorMutex();
    if (!mutex)
        return;
    // Take it so no allocation is inside, switch allocation to unlocked, then let it go.
    if (g_activeProvider.lock)
        g_activeProvider.lock(mutex);
    SetAllocatorMutex(nullptr, nullptr, nullptr);
    if (g_activeProvider.unlock)
        g_activeProvider.unlock(mutex);
    if (g_activeProvider.destroy)
        g_activeProvider.destroy(mutex);
}
} // namespace

void SetAllocatorMutexProvider(const AllocatorMutexProvider* provider)
{
    g_provider = provider ? *provider : AllocatorMutexProvider{};
}

void Initialize()
{
    if (g_initializeCount++ != 0)
        return;
    CreateAllocatorMutex();
    CreateWhitespaceSet(); // allocated under the new mutex
    SelectClock();
}

void Shutdown()
{
    if (g_initializeCount <= 0)
        return;
    if (g_initializeCount-- != 1)
        return;
    DestroyWhitespaceSet();
    DestroyAllocatorMutex();
    // Nothing to undo for the clock: no timer resolution was raised on this platform.
}

int GetInitializeCount()
{
    return g_initializeCount;
}

} // namespace Core
