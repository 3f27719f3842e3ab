#pragma once
// Counted start-up and shut-down of Core.

#include "core/Core_PoolAllocator.h"

namespace Core
{

// Only the first call acts; later calls count. The first call creates the allocator mutex
// through the installed provider (a failure ends the process), the default whitespace set and
// chooses the clock.
void Initialize();
// Only the call that matches the first Initialize acts.
void Shutdown();
int GetInitializeCount();

// Where the allocator mutex comes from. Core has no threads of its own: the platform layer
// installs its thread manager here when it is linked in. Without a provider Core runs without
// an allocator lock (Core used alone, single-threaded).
struct AllocatorMutexProvider
{
    void* (*create)();             // null on failure
    bool (*destroy)(void* handle); // false while someone holds the mutex
    AllocatorLockFunction lock;
    AllocatorLockFunction unlock;
};

// Copies the provider; null removes it. Takes effect at the next first Initialize.
void SetAllocatorMutexProvider(const AllocatorMutexProvider* provider);

} // namespace Core
