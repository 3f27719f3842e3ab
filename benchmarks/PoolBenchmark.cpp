// Pooled against plain heap allocation of small objects.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{

constexpr int kBatch = 64;

void BM_PoolAllocateFree(benchmark::State& state)
{
    std::vector<void*> held(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            held[i] = Core::PoolAllocator::Allocate(48);
        for (int i = 0; i < kBatch; ++i)
            Core::PoolAllocator::Free(held[i], 48);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_HeapAllocateFree(benchmark::State& state)
{
    std::vector<void*> held(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            held[i] = std::malloc(48);
        for (int i = 0; i < kBatch; ++i)
            std::free(held[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ObjectNewDelete(benchmark::State& state)
{
    std::vector<Core::Object*> held(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            held[i] = new Core::Object();
        for (int i = 0; i < kBatch; ++i)
            delete held[i];
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The cost of an atomic reference count: copies of a handle to a Core::Object (atomic count)
// against the same handle over a plain integer count.
struct PlainCounted
{
    void AddReference() { ++count; }
    void Release()
    {
        if (--count == 0)
            delete this;
    }
    int count = 0;
};

template <class T> void CopyHandles(benchmark::State& state, T* object)
{
    Core::ObjectHandle<T> original(object);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            Core::ObjectHandle<T> copy(original);
            benchmark::DoNotOptimize(copy.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_HandleCopyAtomicCount(benchmark::State& state)
{
    CopyHandles(state, CORE_NEW Core::Object());
}

void BM_HandleCopyPlainCount(benchmark::State& state)
{
    CopyHandles(state, new PlainCounted());
}

// Releases of Core::Object's count alone, a million to an iteration: one that is not the last (a
// count added and dropped) and a last one (an object made, held by one handle and ended).
constexpr int kReleases = 1000000;

[[gnu::noinline]] void AddAndReleaseCounts(Core::Object* object)
{
    for (int i = 0; i < kReleases; ++i)
    {
        object->AddReference();
        object->Release();
    }
}

void BM_ReferenceAddedAndReleased(benchmark::State& state)
{
    Core::ObjectHandle<Core::Object> held(CORE_NEW Core::Object());
    for (auto _ : state)
        AddAndReleaseCounts(held.Get());
    state.SetItemsProcessed(state.iterations() * kReleases);
}

[[gnu::noinline]] void MakeAndReleaseLast()
{
    for (int i = 0; i < kReleases; ++i)
    {
        Core::ObjectHandle<Core::Object> only(CORE_NEW Core::Object());
        benchmark::DoNotOptimize(only.Get());
    }
}

void BM_LastReleaseOfAnObject(benchmark::State& state)
{
    for (auto _ : state)
        MakeAndReleaseLast();
    state.SetItemsProcessed(state.iterations() * kReleases);
}

BENCHMARK(BM_HandleCopyAtomicCount);
BENCHMARK(BM_ReferenceAddedAndReleased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastReleaseOfAnObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleCopyPlainCount);
BENCHMARK(BM_PoolAllocateFree)->Threads(1)->Threads(4);
BENCHMARK(BM_HeapAllocateFree)->Threads(1)->Threads(4);
BENCHMARK(BM_ObjectNewDelete)->Threads(1)->Threads(4);

} // namespace
