#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> allocations{0};
thread_local bool counting = false;

}  // namespace

namespace vlx::bench {

void SetCountingAllocations(bool on) { counting = on; }
int64_t CountedAllocations() { return allocations.load(); }

}  // namespace vlx::bench

// Kept out of line, so that the compiler does not pair an inlined malloc
// with a delete it cannot see through.
__attribute__((noinline)) void* operator new(size_t size) {
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
