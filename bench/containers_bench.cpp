// TList and TMemory against std::vector for the operations that editing,
// layout and file writing use most.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/list.h"
#include "foundation/memory.h"

namespace {

using vlx::TList;
using vlx::TMemory;

// Runs the same work on TList or TMemory and on a std::vector twin, so that their times can be
// read side by side. Twins that need random input draw it from RandomValues with the same seed, or
// share the one SortedMillion table, and so see identical values. Input is made before the timed
// loop, while the containers of the build benchmarks are made inside it, so their growth and
// release count. Each result goes through DoNotOptimize, without which the compiler could drop the
// work.
constexpr int kMillion = 1000000;

// The standard fixes the output of mt19937 for a given seed, so every run and both twins get the
// same numbers. They cover the whole int32_t range, negatives and possible repeats included.
std::vector<int32_t> RandomValues(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int32_t& x : v) x = static_cast<int32_t>(rng());
    return v;
}

// Byte buffers: a million appends.

void BM_MemoryAppendByte(benchmark::State& state) {
    for (auto _ : state) {
        TMemory m;
        for (int i = 0; i < kMillion; ++i) m.AppendByte(static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(m.Data);
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_MemoryAppendByte);

void BM_VectorPushByte(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int i = 0; i < kMillion; ++i) v.push_back(static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_VectorPushByte);

void BM_MemoryAppendInt(benchmark::State& state) {
    for (auto _ : state) {
        TMemory m;
        for (int i = 0; i < kMillion; ++i) m.AppendInt(i);
        benchmark::DoNotOptimize(m.Data);
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_MemoryAppendInt);

void BM_VectorAppendInt(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int i = 0; i < kMillion; ++i) {
            // Splits the int into four bytes, lowest first: 999999 is 0xF423F and gives 3F 42 0F
            // 00.
            const uint8_t bytes[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                      static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 24)};
            // One range insert per int checks the capacity once, where four push_back calls would
            // check it four times.
            v.insert(v.end(), bytes, bytes + 4);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_VectorAppendInt);

// Lists: a million adds.

void BM_ListAdd(benchmark::State& state) {
    for (auto _ : state) {
        TList l;
        for (int i = 0; i < kMillion; ++i) l.Add(i);
        benchmark::DoNotOptimize(l.Items);
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_ListAdd);

void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<intptr_t> v;
        for (int i = 0; i < kMillion; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_VectorPushBack);

// Inserts at random positions (quadratic, so fewer items).

void BM_ListInsertRandom(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int32_t> r = RandomValues(n, 1);
    for (auto _ : state) {
        TList l;
        for (int i = 0; i < n; ++i) {
            // The cast to unsigned must come before the remainder, or a negative value would give
            // a negative position. The divisor i + 1 is the number of valid positions, appending
            // included: for i = 9 and a value of -1, 4294967295 % 10 inserts at 5.
            const auto at = static_cast<uint32_t>(r[size_t(i)]) % uint32_t(i + 1);
            l.Insert(static_cast<int32_t>(at), i);
        }
        benchmark::DoNotOptimize(l.Items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListInsertRandom)->Arg(10000)->Arg(50000);

void BM_VectorInsertRandom(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int32_t> r = RandomValues(n, 1);
    for (auto _ : state) {
        std::vector<intptr_t> v;
        // Same seed and same formula as in BM_ListInsertRandom, so both containers shift the same
        // elements.
        for (int i = 0; i < n; ++i) v.insert(v.begin() + static_cast<uint32_t>(r[size_t(i)]) % uint32_t(i + 1), i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorInsertRandom)->Arg(10000)->Arg(50000);

// Sorted lists of integers: building one by sorted inserts.

void BM_ListInsertSortedBuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int32_t> r = RandomValues(n, 2);
    for (auto _ : state) {
        TList l;
        for (int32_t x : r) l.InsertSorted(x);
        benchmark::DoNotOptimize(l.Items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListInsertSortedBuild)->Arg(10000)->Arg(50000);

void BM_VectorInsertSortedBuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int32_t> r = RandomValues(n, 2);
    for (auto _ : state) {
        std::vector<intptr_t> v;
        for (int32_t x : r) {
            auto it = std::lower_bound(v.begin(), v.end(), intptr_t(x));
            // The test against end() comes first because end() must not be dereferenced. A value
            // already there is skipped, so v may finish with fewer than n elements, though n are
            // counted as processed.
            if (it == v.end() || *it != x) v.insert(it, x);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorInsertSortedBuild)->Arg(10000)->Arg(50000);

// Sorted lists at a million items: one insert (then its removal, to keep the
// size) and lookups.

struct TSortedMillion {
    std::vector<int32_t> Sorted;
    std::vector<int32_t> Probes;
    // Probes are filled with raw random values first and then reshaped in the body.
    TSortedMillion() : Probes(RandomValues(4096, 4)) {
        // Even values only, so that odd probes are absent and get inserted.
        Sorted.resize(kMillion);
        // Ascending with no repeats: index 0 holds -1000000, index 500000 holds 0 and index 999999
        // holds 999998.
        for (int i = 0; i < kMillion; ++i) Sorted[size_t(i)] = (i - kMillion / 2) * 2;
        // The remainder keeps the sign, and setting the low bit makes the value odd: 1234568
        // becomes 234568, then 234569, and -4 becomes -3. Probes thus lie from -999999 to 999999,
        // and only the largest belongs after the last element.
        for (int32_t& p : Probes) p = (p % kMillion) | 1;
    }
};
// Built on the first call, which each user makes before its timed loop, and then shared. It is
// const, so benchmarks that insert work on their own copy.
const TSortedMillion& SortedMillion() {
    static const TSortedMillion data;
    return data;
}

void BM_ListInsertSortedAtMillion(benchmark::State& state) {
    const TSortedMillion& d = SortedMillion();
    TList l;
    // The length is in bytes, four for each int32_t.
    l.AssignArray(d.Sorted.data(), kMillion * 4);
    size_t k = 0;
    for (auto _ : state) {
        const int32_t x = d.Probes[k++ % d.Probes.size()];
        l.InsertSorted(x);
        // Without the removal the list would grow with the iteration count, and a probe would
        // already be present when the 4096 probes come round again. The time therefore covers an
        // insert, a second search and a delete.
        l.Delete(l.IndexOfSorted(x));
    }
}
BENCHMARK(BM_ListInsertSortedAtMillion);

void BM_VectorInsertSortedAtMillion(benchmark::State& state) {
    const TSortedMillion& d = SortedMillion();
    std::vector<intptr_t> v(d.Sorted.begin(), d.Sorted.end());
    size_t k = 0;
    for (auto _ : state) {
        const int32_t x = d.Probes[k++ % d.Probes.size()];
        auto it = std::lower_bound(v.begin(), v.end(), intptr_t(x));
        if (it == v.end() || *it != x) it = v.insert(it, x);
        // Searches again instead of using the iterator from insert, which matches the
        // IndexOfSorted call in the list's loop. x was just put in, so the result can be erased.
        v.erase(std::lower_bound(v.begin(), v.end(), intptr_t(x)));
    }
}
BENCHMARK(BM_VectorInsertSortedAtMillion);

void BM_ListIndexOfSortedAtMillion(benchmark::State& state) {
    const TSortedMillion& d = SortedMillion();
    TList l;
    l.AssignArray(d.Sorted.data(), kMillion * 4);
    size_t k = 0;
    // 7919 shares no factor with a million, so the stride visits every index once before
    // repeating, in jumps that spread over the list: 0, 7919, and at step 127 it wraps to 5713.
    // Every lookup finds its value.
    for (auto _ : state) benchmark::DoNotOptimize(l.IndexOfSorted(d.Sorted[(k++ * 7919) % kMillion]));
}
BENCHMARK(BM_ListIndexOfSortedAtMillion);

void BM_VectorLowerBoundAtMillion(benchmark::State& state) {
    const TSortedMillion& d = SortedMillion();
    std::vector<intptr_t> v(d.Sorted.begin(), d.Sorted.end());
    size_t k = 0;
    for (auto _ : state) {
        const intptr_t x = d.Sorted[(k++ * 7919) % kMillion];
        auto it = std::lower_bound(v.begin(), v.end(), x);
        // Turns the iterator into an index, or -1 for a missing value, so that the twin yields an
        // index as well. x comes from Sorted, so the -1 is not reached here.
        benchmark::DoNotOptimize(it != v.end() && *it == x ? it - v.begin() : -1);
    }
}
BENCHMARK(BM_VectorLowerBoundAtMillion);

}  // namespace
