/*
 * Checks how TList stores, grows, shrinks, sorts and frees its items, how QuickSortIndexed orders
 * data it reaches only through indexes, and how used lists are kept in a pool. The capacities are
 * compared number by number, so a change to the growth rule shows up here. RecycleList puts a list
 * into the pool of the calling thread and AcquireList takes out the one that went in last. The
 * pool tests therefore run on a new thread, where the pool starts empty.
 */
#include "foundation/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace vlx {
namespace {

std::vector<intptr_t> ItemsOf(const TList& l) { return std::vector<intptr_t>(l.begin(), l.end()); }

void AddAll(TList& l, std::initializer_list<intptr_t> values) {
    for (intptr_t v : values) l.Add(v);
}

// Joins before it returns, so the function passed in may hold references to locals of the test.
// The pool of the thread ends with it.
template <class F>
void OnNewThread(F f) {
    std::thread t(f);
    t.join();
}

// Records its destruction in a shared log.
class TLogged final : public TObject {
public:
    TLogged(std::vector<int>& log, int id) : log_(log), id_(id) {}
    ~TLogged() override { log_.push_back(id_); }

private:
    // Only a reference, so the log must outlive every object that writes to it.
    std::vector<int>& log_;
    int id_;
};

TEST(List, GrowsThroughInlineItemsThenInSteps) {
    TList l;
    EXPECT_EQ(l.Count, 0);
    EXPECT_EQ(l.Capacity, 0);
    std::vector<int32_t> capacities;
    // 176 items fill the last expected capacity exactly; one more would add another step to the
    // sequence.
    for (int i = 0; i < 176; ++i) {
        l.Add(i);
        if (capacities.empty() || capacities.back() != l.Capacity) capacities.push_back(l.Capacity);
        // Up to four items live inside the list object itself, so Items points there and no block
        // is needed.
        if (l.Capacity <= 4) {
            EXPECT_EQ(l.Items, l.InlineItems);
        }
    }
    // One slot at a time up to 5, then 9 and 25, then steps of 16 up to 73. From there a quarter
    // of the capacity is added, rounded down: 73 + 18 = 91, 91 + 22 = 113, 113 + 28 = 141, 141 +
    // 35 = 176.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 3, 4, 5, 9, 25, 41, 57, 73, 91, 113, 141, 176}));
    for (int i = 0; i < 176; ++i) ASSERT_EQ(l.Items[i], i);
}

TEST(List, ShrinksByQuartersOnlyAbove32Slots) {
    TList l;
    l.SetCapacity(100);
    l.SetCount(100);
    std::vector<int32_t> capacities{l.Capacity};
    while (l.Count > 0) {
        l.DeleteLast();
        if (capacities.back() != l.Capacity) {
            capacities.push_back(l.Capacity);
            // The list shrinks at the moment the remaining items just fill the smaller block.
            EXPECT_EQ(l.Count, l.Capacity);
        }
    }
    // Each step takes off a quarter, rounded down: 75 - 18 = 57, 57 - 14 = 43, 43 - 10 = 33, 33 -
    // 8 = 25. At 25 slots the block stays, even when the last item goes.
    EXPECT_EQ(capacities, (std::vector<int32_t>{100, 75, 57, 43, 33, 25}));
}

TEST(List, CapacityBackToInlineKeepsFirstItems) {
    TList l;
    for (int i = 0; i < 10; ++i) l.Add(i * 10);
    // A capacity below Count cuts the list: of ten items the first three remain and move back into
    // the list object.
    l.SetCapacity(3);
    EXPECT_EQ(l.Items, l.InlineItems);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{0, 10, 20}));
    l.Clear();
    EXPECT_EQ(l.Count, 0);
    EXPECT_EQ(l.Capacity, 0);
}

TEST(List, InsertDeleteAndGaps) {
    TList l;
    AddAll(l, {1, 2, 3});
    l.Insert(0, 0);
    l.Insert(4, 9);
    l.Insert(2, 7);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{0, 1, 7, 2, 3, 9}));
    // Opens indexes 1 to 3 and moves the old item 1 to index 4. What the new slots hold is not
    // tested.
    l.OpenGap(1, 3);
    EXPECT_EQ(l.Count, 9);
    EXPECT_EQ(l.Items[4], 1);
    // Taking the gap out gives 0 1 7 2 3 9 again; deleting index 2 removes the 7, and the exchange
    // swaps the two ends.
    l.DeleteRange(1, 3);
    l.Delete(2);
    l.Exchange(0, 4);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{9, 1, 2, 3, 0}));
    EXPECT_EQ(l.Last(), 0);

    TList withNils;
    AddAll(withNils, {0, 5, 0, 0, 6, 0});
    withNils.PackNil();
    EXPECT_EQ(ItemsOf(withNils), (std::vector<intptr_t>{5, 6}));

    // The list is its own source: adding changes its count and may move its items while they are
    // read, so exactly the five old items must be added.
    l.AddList(l);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{9, 1, 2, 3, 0, 9, 1, 2, 3, 0}));
    TList copy;
    copy.Assign(l);
    EXPECT_TRUE(copy.IsEqual(l));
    copy.SetItem(9, 4);
    EXPECT_FALSE(copy.IsEqual(l));
    // The last item is already 4, so this adds nothing; 8 is new and brings the count from 10 to
    // 11.
    copy.AddUnique(4);
    copy.AddUnique(8);
    EXPECT_EQ(copy.Count, 11);
}

// The target stands at 2 and 7. The search finds 7 first, and Remove takes out that one only, so
// the next search finds 2.
TEST(List, IndexOfFindsTheHighestIndex) {
    int target = 0;
    int other = 0;
    TList l;
    for (int i = 0; i < 10; ++i) l.Add(i == 2 || i == 7 ? &target : &other);
    EXPECT_EQ(l.IndexOf(&target), 7);
    EXPECT_TRUE(l.Contains(&target));
    EXPECT_EQ(l.Remove(&target), 7);
    EXPECT_EQ(l.IndexOf(&target), 2);
    EXPECT_EQ(l.ItemAs<int>(2), &target);
    EXPECT_EQ(l.Remove(nullptr), -1);
    EXPECT_FALSE(l.Contains(nullptr));
}

TEST(List, SortedIntegerOperationsReadSigned32BitValues) {
    TList l;
    AddAll(l, {1, 5, 9});
    // A value that is already there is not put in again.
    l.InsertSorted(5);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{1, 5, 9}));
    l.InsertSorted(6);
    l.InsertSorted(-3);
    l.InsertSorted(INT32_MAX);
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{-3, 1, 5, 6, 9, INT32_MAX}));
    EXPECT_EQ(l.IndexOfSorted(-3), 0);
    EXPECT_EQ(l.IndexOfSorted(6), 3);
    EXPECT_EQ(l.IndexOfSorted(7), -1);

    // 0xFFFFFFFF put in as an unsigned value sorts as -1.
    TList s;
    AddAll(s, {7, 0, INT32_MAX, INT32_MIN, 3});
    s.Add(uint32_t(0xFFFFFFFF));
    s.SortByValue();
    std::vector<int32_t> values;
    // Read as int32_t and not through ItemsOf, so that only the low 32 bits count, whatever the
    // wider item holds above them.
    for (int32_t i = 0; i < s.Count; ++i) values.push_back(s.Get<int32_t>(i));
    EXPECT_EQ(values, (std::vector<int32_t>{INT32_MIN, -1, 0, 3, 7, INT32_MAX}));
}

TEST(List, BuffersOf32BitValuesAreCopiedAndWidened) {
    // 14 bytes make three little-endian values of four bytes each; the two bytes left over are
    // ignored. FF FF FF FF must widen to -1, not to 4294967295.
    const uint8_t block[] = {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xAA, 0xBB};
    TList* l = NewListFromBuffer(block, sizeof(block));
    EXPECT_EQ(l->Count, 3);
    EXPECT_EQ(l->Capacity, 3);
    EXPECT_EQ(ItemsOf(*l), (std::vector<intptr_t>{-1, 5, INT32_MAX}));
    l->Add(1);  // the list owns its items and may grow
    // The length is in bytes: 8 bytes are two values, which replace all four items.
    l->AssignArray(block + 4, 8);
    EXPECT_EQ(ItemsOf(*l), (std::vector<intptr_t>{5, INT32_MAX}));
    delete l;
}

TEST(QuickSortIndexed, EqualElementsAreNeverExchanged) {
    std::vector<int> v{4, 4};
    int exchanges = 0;
    // Both bounds belong to the range, so 0 and 1 cover the two elements.
    QuickSortIndexed(
            0, 1, [&](int32_t, int32_t) { ++exchanges; }, [&](int32_t i, int32_t j) { return v[i] - v[j]; });
    EXPECT_EQ(exchanges, 0);
}

TEST(QuickSortIndexed, SortsAndEveryExchangeMovesUnequalElements) {
    // A fixed seed gives the same numbers on each run.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 17, 1000}) {
        // A range of 3 makes many equal elements, a range of a million few.
        for (int range : {3, 1000000}) {
            std::vector<int> v(static_cast<size_t>(n));
            for (int& x : v) x = int(rng() % unsigned(range));
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            auto compare = [&](int32_t i, int32_t j) { return v[i] < v[j] ? -1 : v[i] > v[j] ? 1 : 0; };
            auto exchange = [&](int32_t i, int32_t j) {
                // Also catches an exchange of an element with itself.
                EXPECT_NE(v[i], v[j]);
                std::swap(v[i], v[j]);
            };
            // For n = 0 the upper bound is -1, an empty range that must be accepted.
            QuickSortIndexed(0, n - 1, exchange, compare);
            EXPECT_EQ(v, expected) << n << " " << range;
        }
    }
    // Through std::function, and over long sorted and all-equal runs.
    for (bool equal : {false, true}) {
        // Descending and all-equal runs are inputs on which a quicksort with badly chosen pivots
        // needs quadratic time or recurses about once per element; with 200000 elements either
        // would be noticed.
        std::vector<int> v(200000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = equal ? 1 : int(v.size() - i);
        const std::function<void(int32_t, int32_t)> exchange = [&](int32_t i, int32_t j) { std::swap(v[i], v[j]); };
        const std::function<int(int32_t, int32_t)> compare = [&](int32_t i, int32_t j) {
            return v[i] < v[j] ? -1 : v[i] > v[j] ? 1 : 0;
        };
        QuickSortIndexed(0, int32_t(v.size()) - 1, exchange, compare);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}

TEST(List, SortThroughIndexComparison) {
    TList l;
    AddAll(l, {30, 10, 20});
    // The comparison gets indexes and reads the items anew on each call, so it sees the exchanges
    // made so far. Subtracting i from j sorts downwards.
    l.Sort([&](int32_t i, int32_t j) { return int(l.Items[j] - l.Items[i]); });
    EXPECT_EQ(ItemsOf(l), (std::vector<intptr_t>{30, 20, 10}));
}

TEST(List, FreeOperationsDestroyLastFirst) {
    std::vector<int> log;
    TList* l = NewList();
    for (int i = 0; i < 6; ++i) l->Add(new TLogged(log, i));
    l->DeleteAndFree(0);
    l->DeleteRangeAndFree(1, 2);
    // The second argument is a count, so nothing is freed here. The call before took two items
    // from index 1, object 3 before object 2.
    l->DeleteRangeAndFree(0, 0);
    EXPECT_EQ(log, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(l->Count, 3);
    FreeListAndObjects(l);
    EXPECT_EQ(log, (std::vector<int>{0, 3, 2, 5, 4, 1}));

    TList uniform;
    uniform.Add(new TLogged(log, 7));
    uniform.Add(new TLogged(log, 8));
    // The list is a local, so it is only emptied. Object 8 goes first, which leaves 7 at the end
    // of the log.
    uniform.FreeUniformObjects();
    EXPECT_EQ(uniform.Count, 0);
    EXPECT_EQ(log.back(), 7);

    TList* blocks = NewList();
    // These items are plain blocks from malloc, not objects, so no destructor may be run on them.
    for (int i = 0; i < 5; ++i) blocks->Add(std::malloc(16));
    FreeListAndBlocks(blocks);
    FreeListAndObjects(nullptr);
    FreeListAndUniformObjects(nullptr);
    FreeListAndBlocks(nullptr);
}

TEST(ListPool, RecycleKeepsSmallBlocksAndReturnsLastFirst) {
    OnNewThread([] {
        EXPECT_EQ(ListPoolSlotCount(), 16384);
        EXPECT_EQ(PooledListCount(), 0);
        TList* big = AcquireList();
        TList* small = AcquireList();
        EXPECT_NE(big, small);
        for (int i = 0; i < 20; ++i) big->Add(i);
        small->SetCapacity(8);
        for (int i = 0; i < 8; ++i) small->Add(i);
        ASSERT_EQ(big->Capacity, 25);
        RecycleList(big);
        // The pool still holds the list, so it can be looked at. Its block of 25 slots was given
        // up, while the block of 8 below is kept.
        EXPECT_EQ(big->Capacity, 0);
        RecycleList(small);
        EXPECT_EQ(small->Capacity, 8);
        RecycleList(nullptr);
        EXPECT_EQ(PooledListCount(), 2);

        TList* again = AcquireList();
        // The list recycled last comes out first, empty but with its 8 slots.
        EXPECT_EQ(again, small);
        EXPECT_EQ(again->Count, 0);
        EXPECT_EQ(again->Capacity, 8);
        TList* copy = nullptr;
        again->Add(42);
        // The copy is made in a list from the pool, here the one still left in it.
        copy = again->AcquireCopy();
        EXPECT_EQ(copy, big);
        EXPECT_EQ(ItemsOf(*copy), std::vector<intptr_t>{42});
        // A pointer that already holds a list is left as it is.
        EnsureList(copy);
        EXPECT_EQ(copy, big);
        RecycleList(again);
        RecycleList(copy);
    });
}

TEST(ListPool, TrimFreesListsAndRestartsAt32SlotsThatDouble) {
    OnNewThread([] {
        for (int i = 0; i < 3; ++i) RecycleList(NewList());
        TrimListPool();
        EXPECT_EQ(PooledListCount(), 0);
        EXPECT_EQ(ListPoolSlotCount(), 32);
        for (int i = 0; i < 33; ++i) RecycleList(NewList());
        // The 33rd list no longer fits into 32 slots, so their number doubles.
        EXPECT_EQ(ListPoolSlotCount(), 64);
        EXPECT_EQ(PooledListCount(), 33);
        // The rest is freed when the thread ends.
    });
}

TEST(ListPool, WorkerThreadsUseTheirOwnPool) {
    TList* mine = AcquireList();
    RecycleList(mine);
    // Counted with "mine" already back in the pool; the same number must be there after the worker
    // has ended.
    const int32_t held = PooledListCount();
    TList* handedOver = NewList();
    OnNewThread([&] {
        EXPECT_EQ(PooledListCount(), 0);
        TList* l = AcquireList();
        EXPECT_NE(l, mine);
        RecycleList(l);
        RecycleList(handedOver);  // joins the worker's pool, freed with it
        EXPECT_EQ(PooledListCount(), 2);
    });
    EXPECT_EQ(PooledListCount(), held);
    // "mine" is still the list recycled last on this thread, so the worker has not touched this
    // pool.
    EXPECT_EQ(AcquireList(), mine);
    RecycleList(mine);
}

#ifdef VLX_CHECKED
TEST(ListDeathTest, IndexOutsideTheListStops) {
    // This style starts the test program anew for the statement that dies, so threads of the
    // running process do not disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TList l;
    AddAll(l, {1, 2});
    // Two items have the indexes 0 and 1, so 2 is the first one outside.
    EXPECT_DEATH(l.Delete(2), "internal check failed");
    EXPECT_DEATH(l.Get<int>(-1), "internal check failed");
}
#endif

}  // namespace
}  // namespace vlx
