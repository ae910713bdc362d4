#pragma once
// TList: a growable array of pointer-sized items (object pointers, memory
// block pointers or plain integers), with a per-thread free pool.
//
// Up to four items live inside the object (InlineItems) and need no heap
// block. Growth adds 4 slots while the capacity is below 8, 16 while it is
// below 64 and a quarter from then on; a list shrinks only above 32 slots,
// when its count falls to three quarters of its capacity.
//
// Indexes are not checked in a release build; callers keep them inside
// 0..Count-1 (VLX_CHECKED builds assert it). The sorted-integer operations
// read each item as a signed 32-bit value; the free operations read each item
// as a TObject* (objects must have TObject as their first or only base, so
// that their address is their TObject address).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "foundation/assert.h"
#include "foundation/object.h"

namespace vlx {

// Sorts any indexable collection between lo and hi (inclusive) through two
// callbacks: compare(i, j) is negative, 0 or positive as element i sorts
// before, equal to or after element j; exchange(i, j) swaps two elements.
// The pivot is tracked by index while elements move, and elements that
// compare equal are never exchanged with each other (callers that record the
// exchanges, such as the paragraph sort of the undo system, rely on the exact
// sequence of calls). Not stable. The smaller part is sorted first by
// recursion and the larger one by iteration, so the stack depth stays
// logarithmic.
namespace detail {

template <class TExchange, class TCompare>
void QuickSortRange(int32_t lo, int32_t hi, TExchange& exchange, TCompare& compare) {
    for (;;) {
        if (lo + 1 == hi) {
            if (compare(lo, hi) > 0) exchange(lo, hi);
            return;
        }
        if (lo >= hi) return;
        int32_t i = lo;
        int32_t j = hi;
        int32_t m = lo + (hi - lo) / 2;
        do {
            while (i != m && compare(i, m) < 0) ++i;
            while (j != m && compare(j, m) > 0) --j;
            // Only a comparison that contradicts itself can run past the ends.
            VLX_ASSERT(i <= hi + 1 && j >= lo - 1);
            if (i <= j) {
                if (i != j) {
                    if (m == i)
                        m = j;
                    else if (m == j)
                        m = i;
                    if (compare(i, j) != 0) exchange(i, j);
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            QuickSortRange(lo, j, exchange, compare);
            lo = i;
        } else {
            QuickSortRange(i, hi, exchange, compare);
            hi = j;
        }
    }
}

}  // namespace detail

template <class TExchange, class TCompare>
void QuickSortIndexed(int32_t lo, int32_t hi, TExchange&& exchange, TCompare&& compare) {
    detail::QuickSortRange(lo, hi, exchange, compare);
}

// The same through std::function, for callers that keep their callbacks as
// values (string lists, recorded sorts).
void QuickSortIndexed(int32_t lo, int32_t hi, const std::function<void(int32_t, int32_t)>& exchange,
                      const std::function<int(int32_t, int32_t)>& compare);

// One item value as passed to the list: any object pointer, any integer or
// enumeration value, or nullptr. Integers are stored sign-extended, so an
// int32_t put in reads back as the same int32_t.
struct TListItem {
    intptr_t Value;

    TListItem(std::nullptr_t) : Value(0) {}
    TListItem(const void* p) : Value(reinterpret_cast<intptr_t>(p)) {}
    template <class T>
    requires std::integral<T> || std::is_enum_v<T> TListItem(T v) : Value(static_cast<intptr_t>(v)) {}
};

class TList : public TObject {
public:
    static constexpr int32_t kInlineCapacity = 4;

    TList() = default;
    ~TList() override;

    // Fields, read directly by many callers; change them through the methods.
    intptr_t InlineItems[kInlineCapacity] = {};
    int32_t Capacity = 0;
    int32_t Count = 0;
    intptr_t* Items = InlineItems;  // InlineItems while Capacity <= 4

    // Typed access. Get<T> converts an item to a pointer or integer type;
    // ItemAs<T> reads it as a T*.
    template <class T>
    T Get(int32_t i) const {
        VLX_ASSERT(i >= 0 && i < Count);
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(Items[i]);
        else
            return static_cast<T>(Items[i]);
    }
    template <class T>
    T* ItemAs(int32_t i) const {
        return Get<T*>(i);
    }
    void SetItem(int32_t i, TListItem v) {
        VLX_ASSERT(i >= 0 && i < Count);
        Items[i] = v.Value;
    }
    intptr_t Last() const {
        VLX_ASSERT(Count > 0);
        return Items[Count - 1];
    }
    const intptr_t* begin() const { return Items; }
    const intptr_t* end() const { return Items + Count; }

    // Count and capacity. New slots are not cleared.
    void SetCount(int32_t n);
    // Sets Count only (to view a prefix for a moment and restore it).
    void SetCountRaw(int32_t n) { Count = n; }
    void SetCapacity(int32_t n);
    // Count and Capacity 0; the heap block is freed.
    void Clear() { SetCapacity(0); }

    // Contents := the 32-bit little-endian values of a block (bytes / 4 of
    // them), each widened to an item. The list keeps its own copy; after
    // AttachBuffer, Count and Capacity are both bytes / 4.
    void AttachBuffer(const void* block, int32_t bytes);
    void AssignArray(const void* p, int32_t bytes);
    void Assign(const TList& l);
    void AddList(const TList& l);

    void Add(TListItem v) {
        if (Count >= Capacity) SetCapacity(Count + 1);
        Items[Count++] = v.Value;
    }
    void AddUnique(TListItem v) {
        if (IndexOf(v) < 0) Add(v);
    }
    void Insert(int32_t i, TListItem v) {
        OpenGap(i, 1);
        Items[i] = v.Value;
    }
    // Inserts n slots at i; their values are not set.
    void OpenGap(int32_t i, int32_t n);
    void Delete(int32_t i);
    void DeleteRange(int32_t i, int32_t n);
    void DeleteLast() {
        VLX_ASSERT(Count > 0);
        SetCount(Count - 1);
    }
    // Removes the item that IndexOf finds; returns its index or -1.
    int32_t Remove(TListItem v);
    // Removes every nil item.
    void PackNil();
    void Exchange(int32_t i, int32_t j) {
        VLX_ASSERT(i >= 0 && i < Count && j >= 0 && j < Count);
        const intptr_t t = Items[i];
        Items[i] = Items[j];
        Items[j] = t;
    }

    // Searches from the end, so the highest index wins; -1 if absent.
    int32_t IndexOf(TListItem v) const {
        for (int32_t i = Count - 1; i >= 0; --i)
            if (Items[i] == v.Value) return i;
        return -1;
    }
    bool Contains(TListItem v) const {
        for (int32_t i = 0; i < Count; ++i)
            if (Items[i] == v.Value) return true;
        return false;
    }
    // Same count and the same items in the same order.
    bool IsEqual(const TList& l) const;

    // Lists ascending by signed 32-bit value.
    void InsertSorted(int32_t v);
    int32_t IndexOfSorted(int32_t v) const;
    void SortByValue();
    // compare(i, j) compares the items at two indexes.
    template <class TCompare>
    void Sort(TCompare&& compare) {
        QuickSortIndexed(
                0, Count - 1, [this](int32_t i, int32_t j) { Exchange(i, j); }, compare);
    }

    // Object and block items.
    void DeleteAndFree(int32_t i);
    // Destroys the n objects from i, last first, then removes them.
    void DeleteRangeAndFree(int32_t i, int32_t n);
    // Destroys every item object, last first; Count 0. No item may be nil.
    void FreeObjects();
    void FreeUniformObjects() { FreeObjects(); }
    // Frees every item as a block from std::malloc, last first; Count 0.
    void FreeBlocks();

    // A list from the pool holding a copy of this list's items.
    TList* AcquireCopy() const;
};

// Creation. The caller owns the result.
TList* NewList();
TList* NewListOfCount(int32_t n);
TList* NewListFromBuffer(const void* block, int32_t bytes);

// The free-list pool. Each thread has its own; a list given back on another
// thread than the one that took it joins that thread's pool. A thread's pool
// is freed when the thread ends.
TList* AcquireList();
inline void EnsureList(TList*& l) {
    if (!l) l = AcquireList();
}
// Gives l back (nil is ignored); a list of more than 8 slots is cleared
// first. The caller must not touch l afterwards.
void RecycleList(TList* l);
// Frees every pooled list of this thread and resets the pool to 32 slots.
void TrimListPool();
// Lists held and slots of this thread's pool (for housekeeping and tests).
int32_t PooledListCount();
int32_t ListPoolSlotCount();

// Nil-safe: free the items, then the list.
void FreeListAndObjects(TList* l);
void FreeListAndUniformObjects(TList* l);
void FreeListAndBlocks(TList* l);

}  // namespace vlx
