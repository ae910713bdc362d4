/*
 * Implements a growable array of pointer-sized items, bulk freeing of what the items point to, and
 * a pool of reusable lists for each thread. Short lists keep their items inside the object and
 * longer ones in a malloc block; Capacity alone tells which of the two Items points to. Changing
 * the size can move the storage, so a pointer taken from Items may go stale. Destroying a list
 * releases only its own storage, so whoever owns the objects or blocks behind the items frees them
 * first. AcquireList and RecycleList use the calling thread's pool as a stack.
 */
#include "foundation/list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/exception.h"
#include "foundation/small_blocks.h"

namespace vlx {

namespace {

constexpr int32_t kMaxListCapacity = std::numeric_limits<int32_t>::max();

intptr_t* AllocateItems(int32_t n) {
    // SetCapacity calls this only for n above the inline capacity, so the size is not zero and a
    // null result means failure.
    auto* block = static_cast<intptr_t*>(std::malloc(size_t(n) * sizeof(intptr_t)));
    if (!block) OutOfMemoryError();
    return block;
}

intptr_t* ReallocateItems(intptr_t* old, int32_t n) {
    // On failure realloc leaves the old block as it was.
    auto* block = static_cast<intptr_t*>(std::realloc(old, size_t(n) * sizeof(intptr_t)));
    if (!block) OutOfMemoryError();
    return block;
}

// Reads the 32-bit little-endian values of a block into items, widened with
// their sign.
void WidenInto(intptr_t* items, const void* block, int32_t n) {
    const auto* src = static_cast<const uint8_t*>(block);
    for (int32_t i = 0; i < n; ++i) {
        int32_t v;
        // Copying byte by byte lets the source block have any alignment.
        std::memcpy(&v, src + size_t(i) * 4, 4);
        items[i] = v;
    }
}

}  // namespace

void QuickSortIndexed(int32_t lo, int32_t hi, const std::function<void(int32_t, int32_t)>& exchange,
                      const std::function<int(int32_t, int32_t)>& compare) {
    detail::QuickSortRange(lo, hi, exchange, compare);
}

TList::~TList() {
    // Up to the inline capacity Items points into the object itself and must not be passed to
    // free.
    if (Capacity > kInlineCapacity) std::free(Items);
}

// Growth leaves the new slots unset, so the caller fills them before reading. Above 32 slots,
// storage shrinks only once a quarter would be unused: with capacity 64, a count of 49 keeps the
// block and 48 reallocates it. This spares a reallocation on each single deletion.
void TList::SetCount(int32_t n) {
    VLX_ASSERT(n >= 0);
    if (n == Count) return;
    // The capacity changes before the count, so a failed growth leaves the
    // list as it was.
    if (n != Capacity && (n > Capacity || (Capacity > 32 && n <= Capacity - Capacity / 4))) SetCapacity(n);
    Count = n;
}

void TList::SetCapacity(int32_t n) {
    VLX_ASSERT(n >= 0);
    if (n == Capacity || n < 0) return;
    if (n == 0) {
        if (Capacity > kInlineCapacity) std::free(Items);
        Items = InlineItems;
        Capacity = 0;
        Count = 0;
        return;
    }
    if (n > kInlineCapacity) {
        if (Capacity <= kInlineCapacity) {
            intptr_t* block = AllocateItems(n);
            // The whole inline array is copied whatever Count is; it fits because n exceeds the
            // inline capacity.
            std::memcpy(block, InlineItems, sizeof(InlineItems));
            Items = block;
            Capacity = n;
        } else if (n > Capacity) {
            // Growing an existing block adds at least a step, so repeated appends seldom
            // reallocate: from capacity 100, a request for 101 gives 125. The 64-bit sum is capped
            // before it is narrowed.
            const int64_t step = Capacity < 8 ? 4 : Capacity < 64 ? 16 : Capacity / 4;
            const int32_t newCapacity =
                    int32_t(std::min<int64_t>(kMaxListCapacity, std::max<int64_t>(n, int64_t(Capacity) + step)));
            Items = ReallocateItems(Items, newCapacity);
            Capacity = newCapacity;
        } else {
            Items = ReallocateItems(Items, n);
            Capacity = n;
        }
    } else {
        if (Capacity > kInlineCapacity) {
            // The items are copied back before the block is freed; only the first n survive.
            std::memcpy(InlineItems, Items, size_t(n) * sizeof(intptr_t));
            std::free(Items);
            Items = InlineItems;
        }
        Capacity = n;
    }
    // A capacity below the count cuts off the items at the end.
    if (Count > Capacity) Count = Capacity;
}

// The values are copied, so the block stays the caller's. Trailing bytes that do not fill a 32-bit
// value are ignored: 10 bytes give two items.
void TList::AttachBuffer(const void* block, int32_t bytes) {
    VLX_ASSERT(bytes >= 0);
    const int32_t n = std::max(bytes, 0) / 4;
    Clear();
    SetCapacity(n);
    WidenInto(Items, block, n);
    Count = n;
}

void TList::AssignArray(const void* p, int32_t bytes) {
    VLX_ASSERT(bytes >= 0);
    const int32_t n = std::max(bytes, 0) / 4;
    SetCount(n);
    WidenInto(Items, p, n);
}

void TList::Assign(const TList& l) {
    if (&l == this) return;
    SetCount(l.Count);
    if (l.Count > 0) std::memcpy(Items, l.Items, size_t(l.Count) * sizeof(intptr_t));
}

void TList::AddList(const TList& l) {
    // The count is saved first because OpenGap changes it when l is this list; l.Items is read
    // only afterwards, since growth may move it.
    const int32_t n = l.Count;
    if (n == 0) return;
    const int32_t old = Count;
    OpenGap(old, n);
    // When l is this list, its first n items are still in place after growth.
    std::memcpy(Items + old, l.Items, size_t(n) * sizeof(intptr_t));
}

// Moves the items from i on up by n places. The gap keeps stale values until the caller overwrites
// them.
void TList::OpenGap(int32_t i, int32_t n) {
    VLX_ASSERT(i >= 0 && i <= Count && n >= 0);
    if (n <= 0) return;
    const int32_t old = Count;
    // The 64-bit test comes first so that old + n below cannot overflow.
    if (int64_t(old) + n > kMaxListCapacity) OutOfMemoryError();
    if (old + n > Capacity) SetCapacity(old + n);
    std::memmove(Items + i + n, Items + i, size_t(old - i) * sizeof(intptr_t));
    Count = old + n;
}

void TList::Delete(int32_t i) {
    VLX_ASSERT(i >= 0 && i < Count);
    // The items close up before SetCount, which may move them to a smaller block.
    std::memmove(Items + i, Items + i + 1, size_t(Count - i - 1) * sizeof(intptr_t));
    SetCount(Count - 1);
}

void TList::DeleteRange(int32_t i, int32_t n) {
    VLX_ASSERT(i >= 0 && n >= 0 && int64_t(i) + n <= Count);
    if (n <= 0) return;
    std::memmove(Items + i, Items + i + n, size_t(Count - i - n) * sizeof(intptr_t));
    SetCount(Count - n);
}

int32_t TList::Remove(TListItem v) {
    const int32_t i = IndexOf(v);
    if (i >= 0) Delete(i);
    return i;
}

void TList::PackNil() {
    // kept never passes i, so packing in place overwrites no unread item and preserves the order:
    // 5, 0, 7 becomes 5, 7.
    int32_t kept = 0;
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i] != 0) Items[kept++] = Items[i];
    SetCount(kept);
}

bool TList::IsEqual(const TList& l) const {
    return Count == l.Count && (Count == 0 || std::memcmp(Items, l.Items, size_t(Count) * sizeof(intptr_t)) == 0);
}

// The list must already be ascending by the low 32 bits of its items. A value already present is
// not added again. Inserting 6 into 2, 5, 9 tests 5, then 9, and ends with lo = 2, the place
// before 9.
void TList::InsertSorted(int32_t v) {
    int32_t lo = 0;
    int32_t hi = Count - 1;
    while (lo <= hi) {
        const int32_t mid = int32_t((int64_t(lo) + hi) / 2);
        const int32_t item = static_cast<int32_t>(Items[mid]);
        if (item == v) return;
        if (item < v)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    Insert(lo, v);
}

int32_t TList::IndexOfSorted(int32_t v) const {
    int32_t lo = 0;
    int32_t hi = Count - 1;
    while (lo <= hi) {
        const int32_t mid = int32_t((int64_t(lo) + hi) / 2);
        const int32_t item = static_cast<int32_t>(Items[mid]);
        if (item == v) return mid;
        if (item < v)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

void TList::SortByValue() {
    // The captured pointer holds only while the list is not resized during the sort.
    intptr_t* items = Items;
    Sort([items](int32_t i, int32_t j) {
        const int32_t a = static_cast<int32_t>(items[i]);
        const int32_t b = static_cast<int32_t>(items[j]);
        // Comparing instead of subtracting avoids overflow for values far apart.
        return a < b ? -1 : a > b ? 1 : 0;
    });
}

void TList::DeleteAndFree(int32_t i) {
    VLX_ASSERT(i >= 0 && i < Count && Items[i] != 0);
    delete reinterpret_cast<TObject*>(Items[i]);
    Delete(i);
}

void TList::DeleteRangeAndFree(int32_t i, int32_t n) {
    VLX_ASSERT(i >= 0 && n >= 0 && int64_t(i) + n <= Count);
    if (n <= 0) return;
    // Objects go from last to first while their slots are still in the list; the slots are removed
    // together afterwards.
    for (int32_t k = i + n - 1; k >= i; --k) {
        VLX_ASSERT(Items[k] != 0);
        delete reinterpret_cast<TObject*>(Items[k]);
    }
    DeleteRange(i, n);
}

void TList::FreeObjects() {
    for (int32_t k = Count - 1; k >= 0; --k) {
        VLX_ASSERT(Items[k] != 0);
        delete reinterpret_cast<TObject*>(Items[k]);
    }
    SetCount(0);
}

// Each item must be a malloc block or zero, which free ignores.
void TList::FreeBlocks() {
    for (int32_t k = Count - 1; k >= 0; --k) std::free(reinterpret_cast<void*>(Items[k]));
    SetCount(0);
}

TList* TList::AcquireCopy() const {
    TList* l = AcquireList();
    l->Assign(*this);
    return l;
}

namespace {

// The lists that NewList and the pool hand out: every paragraph that is laid
// out takes one for its lines, so they are blocks without a heap header
// (foundation/small_blocks.h). Deleted through TList, the virtual destructor
// gives the block back here.
class TBlockList final : public TList {
public:
    static void* operator new(size_t n) { return AllocateSmallBlock(n); }
    static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }
};

}  // namespace

TList* NewList() { return new TBlockList; }

TList* NewListOfCount(int32_t n) {
    auto* l = new TList;
    try {
        l->SetCount(n);
    } catch (...) {
        delete l;
        throw;
    }
    return l;
}

TList* NewListFromBuffer(const void* block, int32_t bytes) {
    auto* l = new TList;
    try {
        l->AttachBuffer(block, bytes);
    } catch (...) {
        delete l;
        throw;
    }
    return l;
}

// ---------------------------------------------------------------------------
// The free-list pool. Each thread owns one, so the worker threads that take
// lists never share a pool with the UI thread and no lock is needed. The
// pool of a thread frees its lists when the thread ends.

namespace {

constexpr int32_t kListPoolStartSlots = 16384;
constexpr int32_t kListPoolTrimmedSlots = 32;
constexpr int32_t kPooledListMaxCapacity = 8;

// Set when this thread's pool has been destroyed (thread or program ending);
// lists given back after that are simply freed. Trivially destructible, so it
// stays readable to the very end of the thread.
thread_local bool tListPoolGone = false;

struct TListPool {
    TList Slots;
    int32_t Held = 0;

    // Slots.Count is the room for pooled lists, not their number; only the slots below Held
    // contain valid pointers.
    TListPool() { Slots.SetCount(kListPoolStartSlots); }
    ~TListPool() {
        for (int32_t i = 0; i < Held; ++i) delete reinterpret_cast<TList*>(Slots.Items[i]);
        Held = 0;
        // From here on ListPool returns null instead of reaching the destroyed pool.
        tListPoolGone = true;
    }
};

TListPool* ListPool() {
    if (tListPoolGone) return nullptr;
    thread_local TListPool pool;
    return &pool;
}

}  // namespace

TList* AcquireList() {
    TListPool* pool = ListPool();
    if (!pool || pool->Held == 0) return NewList();
    --pool->Held;
    auto* l = reinterpret_cast<TList*>(pool->Slots.Items[pool->Held]);
    // Only the count is reset, so the list brings its storage along for reuse.
    l->Count = 0;
    return l;
}

// Takes over the list without freeing what its items point to. The caller must not use it again or
// give it back twice, or two owners would later receive the same list.
void RecycleList(TList* l) {
    if (!l) return;
    TListPool* pool = ListPool();
    if (!pool) {
        delete l;
        return;
    }
    // A pooled list keeps at most an 8-slot heap block.
    if (l->Capacity > kPooledListMaxCapacity) l->Clear();
    // A full stack doubles its room, from 16384 slots to 32768, or from 32 to 64 after a trim.
    if (pool->Slots.Count <= pool->Held) pool->Slots.SetCount(std::max(pool->Held * 2, kListPoolTrimmedSlots));
    pool->Slots.Items[pool->Held++] = reinterpret_cast<intptr_t>(l);
}

void TrimListPool() {
    TListPool* pool = ListPool();
    if (!pool) return;
    // Cutting the count to Held first keeps the stale slots above it out of the freeing below.
    pool->Slots.SetCount(pool->Held);
    pool->Held = 0;
    pool->Slots.FreeUniformObjects();
    pool->Slots.SetCount(kListPoolTrimmedSlots);
}

// Counts the calling thread's pool only; the first call on a thread creates that pool and returns
// 0.
int32_t PooledListCount() {
    const TListPool* pool = ListPool();
    return pool ? pool->Held : 0;
}

int32_t ListPoolSlotCount() {
    const TListPool* pool = ListPool();
    return pool ? pool->Slots.Count : 0;
}

void FreeListAndObjects(TList* l) {
    if (!l) return;
    // The objects go first, because deleting the list would lose the only pointers it holds to
    // them.
    l->FreeObjects();
    delete l;
}

void FreeListAndUniformObjects(TList* l) {
    if (!l) return;
    l->FreeUniformObjects();
    delete l;
}

void FreeListAndBlocks(TList* l) {
    if (!l) return;
    l->FreeBlocks();
    delete l;
}

}  // namespace vlx
