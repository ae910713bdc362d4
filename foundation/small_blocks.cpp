#include "foundation/small_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace vlx {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VLX_SMALL_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLX_SMALL_BLOCKS_FROM_HEAP 1
#endif
#endif

constexpr size_t kGranule = 16;
constexpr size_t kClassCount = kMaxSmallBlock / kGranule;
// A class's slabs double from the first size to the largest; slabs of the
// largest size are huge pages where the system has them, so that laying out
// a large document takes one page fault per 2 MB instead of one per 4 KB.
constexpr size_t kFirstSlabBytes = 64 * 1024;
constexpr size_t kHugeSlabBytes = 2 * 1024 * 1024;

size_t ClassOf(size_t n) { return (n + kGranule - 1) / kGranule - 1; }

struct TFreeBlock {
    TFreeBlock* Next;
};

struct TSizeClass {
    TFreeBlock* Free = nullptr;
    // The part of the newest slab not yet handed out; blocks are cut from
    // it one at a time, so that its pages are touched only when used.
    uint8_t* Unused = nullptr;
    uint8_t* UnusedEnd = nullptr;
    size_t NextSlabBytes = kFirstSlabBytes;
};

// The lists are held for a few instructions at a time, almost always by the
// thread that lays out: a flag taken with one atomic exchange costs less than
// a mutex, and a thread that finds it held lets the holder run.
class TBlockLock {
public:
    void lock() {
        while (Held.exchange(true, std::memory_order_acquire))
            while (Held.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { Held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> Held{false};
};

struct TBlockLists {
    TBlockLock Lock;
    TSizeClass Classes[kClassCount];
};

// Never destroyed: objects may be freed while the process ends.
TBlockLists& Lists() {
    static TBlockLists* lists = new TBlockLists;
    return *lists;
}

// A slab of the size: from the heap while small, else a mapping aligned to
// the huge-page size and marked for huge pages.
uint8_t* NewSlab(size_t bytes) {
    if (bytes < kHugeSlabBytes) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<uint8_t*>(p);
    }
    const size_t mapped = bytes + kHugeSlabBytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<uint8_t*>(p);
    const uintptr_t a = reinterpret_cast<uintptr_t>(base);
    auto* slab = base + ((kHugeSlabBytes - a % kHugeSlabBytes) % kHugeSlabBytes);
    // The unaligned ends go back.
    if (slab > base) munmap(base, size_t(slab - base));
    uint8_t* const end = slab + bytes;
    if (end < base + mapped) munmap(end, size_t(base + mapped - end));
    madvise(slab, bytes, MADV_HUGEPAGE);
    return slab;
}

void AddSlab(TSizeClass& c) {
    const size_t bytes = c.NextSlabBytes;
    c.Unused = NewSlab(bytes);
    c.UnusedEnd = c.Unused + bytes;
    c.NextSlabBytes = std::min(bytes * 2, kHugeSlabBytes);
}

}  // namespace

void* AllocateSmallBlock(size_t n) {
#ifdef VLX_SMALL_BLOCKS_FROM_HEAP
    return ::operator new(n);
#else
    if (n == 0 || n > kMaxSmallBlock) return ::operator new(n);
    TBlockLists& lists = Lists();
    const size_t k = ClassOf(n);
    TSizeClass& c = lists.Classes[k];
    const std::lock_guard<TBlockLock> hold(lists.Lock);
    if (TFreeBlock* block = c.Free) {
        c.Free = block->Next;
        return block;
    }
    const size_t blockSize = (k + 1) * kGranule;
    if (size_t(c.UnusedEnd - c.Unused) < blockSize) {
        AddSlab(c);
    }
    void* block = c.Unused;
    c.Unused += blockSize;
    return block;
#endif
}

void FreeSmallBlock(void* p, size_t n) {
    if (!p) return;
#ifdef VLX_SMALL_BLOCKS_FROM_HEAP
    ::operator delete(p);
#else
    if (n == 0 || n > kMaxSmallBlock) {
        ::operator delete(p);
        return;
    }
    TBlockLists& lists = Lists();
    TSizeClass& c = lists.Classes[ClassOf(n)];
    const std::lock_guard<TBlockLock> hold(lists.Lock);
    auto* block = static_cast<TFreeBlock*>(p);
    block->Next = c.Free;
    c.Free = block;
#endif
}

}  // namespace vlx
