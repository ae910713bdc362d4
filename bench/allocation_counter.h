#pragma once
// Counts the heap allocations a benchmark's timed code makes: the program's
// operator new is replaced (allocation_counter.cpp) and counts while
// counting is switched on for the calling thread.

#include <cstdint>

namespace vlx::bench {

void SetCountingAllocations(bool on);
// Allocations counted so far, on every thread.
int64_t CountedAllocations();

}  // namespace vlx::bench
