// Pooled against plain heap allocation of small objects.

#include "core/Core_Object.h"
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

BENCHMARK(BM_PoolAllocateFree)->Threads(1)->Threads(4);
BENCHMARK(BM_HeapAllocateFree)->Threads(1)->Threads(4);
BENCHMARK(BM_ObjectNewDelete)->Threads(1)->Threads(4);

} // namespace
