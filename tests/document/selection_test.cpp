/*
 * Checks a list of document ranges kept in one growable buffer with one range marked as current,
 * and the per-thread pool that hands such lists out. Small helpers build a list from literals and
 * compare it range by range; the tests then edit, normalise, cut or shift it and read the result
 * back. The pool tests depend on the order of acquiring and releasing, since the pool works as a
 * stack and resets what it gives out. The last tests cover two types that hold or extend a
 * fragment.
 */
#include "document/selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/document/position_test_support.h"

namespace vlx {
namespace {

using testing_support::R;

// A fragment of the given ranges, in order, not normalised.
TPooledFragment Fragment(std::initializer_list<TDocRange> ranges) {
    TPooledFragment f(AcquireFragment());
    // An acquired fragment already holds one empty range; without this the result would begin with
    // an extra R(0, 0, 0, 0).
    f->SetCount(0);
    for (const TDocRange& r : ranges) f->Add(r);
    return f;
}

std::vector<TDocRange> RangesOf(const TCompoundFragment& f) { return {f.Ranges().begin(), f.Ranges().end()}; }

testing::AssertionResult Holds(const TCompoundFragment& f, std::initializer_list<TDocRange> expected) {
    // The counts must agree before the loop runs, because i also indexes expected. The loop stops
    // at the first difference.
    bool same = f.Count() == int32_t(expected.size());
    for (int32_t i = 0; same && i < f.Count(); ++i) same = SameRange(*f.GetRange(i), expected.begin()[i]);
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "holds " << testing::PrintToString(RangesOf(f)) << ", expected "
                                       << testing::PrintToString(std::vector<TDocRange>(expected));
}

TEST(CompoundFragment, StartsAsOneEmptyRangeAndKeepsTheLastRangeCurrent) {
    TCompoundFragment f;
    EXPECT_EQ(f.Count(), 1);
    // One range takes 32 bytes, which explains the byte sizes in the tests below.
    EXPECT_EQ(f.Size, 32);
    EXPECT_TRUE(IsEmptyFragment(&f));
    EXPECT_TRUE(IsEmptyFragment(nullptr));
    EXPECT_TRUE(Holds(f, {R(0, 0, 0, 0)}));

    // Set beforehand so that the reset done by SetRange shows.
    f.ColumnBlock = 1;
    f.SetRange(1, 2, 3, 4);
    EXPECT_EQ(f.ColumnBlock, 0);
    EXPECT_FALSE(IsEmptyFragment(&f));
    EXPECT_EQ(f.Current, 0);

    // The current range is an index: it stays right while the buffer grows
    // and moves.
    for (int32_t i = 0; i < 40; ++i) {
        f.Add(R(10 + i, 0, 10 + i, 1));
        EXPECT_EQ(f.CurrentRange()->Start.Par, 10 + i);
    }
    // There are 41 ranges by now, with paragraph 49 current at index 40. The insertion in front
    // moves it to 41; deleting index 41 then makes the new last range, paragraph 48, current.
    f.Insert(0, R(0, 0, 0, 1));
    EXPECT_EQ(f.Current, 41);
    EXPECT_EQ(f.CurrentRange()->Start.Par, 49);
    f.Delete(41);
    EXPECT_EQ(f.CurrentRange()->Start.Par, 48);
    f.SetCount(3);
    EXPECT_EQ(f.Current, 2);
    f.SetCount(5);
    EXPECT_TRUE(SameRange(*f.CurrentRange(), R(0, 0, 0, 0)));  // new ranges are zeroed

    TDocRange extent;
    // The extent runs from the start of the first range to the end of the last one, with no search
    // for the furthest end. While a zeroed range is last, the extent stays empty although index 2
    // reaches 10,1; once indexes 4 and 3 are gone it ends there.
    f.GetExtent(extent);
    EXPECT_TRUE(SameRange(extent, R(0, 0, 0, 0)));
    f.Delete(4);
    f.GetExtent(extent);
    EXPECT_TRUE(SameRange(extent, R(0, 0, 0, 0)));
    f.Delete(3);
    f.GetExtent(extent);
    EXPECT_TRUE(SameRange(extent, R(0, 0, 10, 1)));

    f.Clear();
    EXPECT_TRUE(IsEmptyFragment(&f));
}

TEST(CompoundFragment, CopiesOfItsOwnRangesSurviveGrowth) {
    TCompoundFragment f;
    f.SetRange(5, 0, 5, 3);
    // The source range lies in the very buffer that the insertion grows and shifts, so its value
    // has to be taken before the buffer moves.
    for (int32_t i = 0; i < 9; ++i) f.Insert(0, *f.GetRange(f.Count() - 1));
    EXPECT_EQ(f.Count(), 10);
    for (const TDocRange& r : f.Ranges()) EXPECT_TRUE(SameRange(r, R(5, 0, 5, 3)));
    // Source and target are one object: the number of ranges to copy must be fixed at 10
    // beforehand, as a loop up to the live count would never end.
    f.AddFragment(f);
    EXPECT_EQ(f.Count(), 20);
    EXPECT_EQ(f.Current, 19);
    EXPECT_TRUE(SameRange(*f.GetRange(19), R(5, 0, 5, 3)));
}

TEST(CompoundFragment, AssignCopiesRangesAndColumnBlock) {
    auto a = Fragment({R(0, 1, 0, 2), R(1, 0, 1, 4)});
    a->ColumnBlock = 1;
    TCompoundFragment b;
    b.Assign(*a);
    EXPECT_TRUE(b.SameAs(*a));
    EXPECT_EQ(b.ColumnBlock, 1);
    EXPECT_EQ(b.Current, 1);

    auto c = Fragment({R(0, 1, 0, 2), R(1, 0, 1, 5)});
    EXPECT_FALSE(b.SameAs(*c));
    EXPECT_FALSE(b.SameAs(TCompoundFragment()));

    // From a plain buffer only whole ranges are taken.
    TMemory bytes;
    // 52 bytes hold one whole range of 32 and a rest of 20, which is dropped.
    bytes.SetSize(32 + 20);
    std::memset(bytes.Data, 0, size_t(bytes.Size));
    b.Assign(bytes);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.ColumnBlock, 1);  // kept: a plain buffer has none
}

TEST(CompoundFragment, FindsEnclosingRangesAndTestsPositionsAgainstEveryRange) {
    // The second range encloses the third, so R(3, 2, 3, 3) lies in both and index 2 is expected.
    // A range equal to a stored one counts as enclosed; R(0, 8, 1, 0) runs past the end of the
    // first range and gives -1.
    auto f = Fragment({R(0, 0, 0, 9), R(2, 0, 4, 0), R(3, 1, 3, 5)});
    const struct {
        TDocRange range;
        int32_t index;
    } cases[] = {
            {R(0, 2, 0, 4), 0}, {R(0, 0, 0, 9), 0},  {R(3, 2, 3, 3), 2},
            {R(2, 5, 3, 9), 1}, {R(0, 8, 1, 0), -1}, {R(5, 0, 5, 0), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(f->IndexOfEnclosing(c.range), c.index) << testing::PrintToString(c.range);

    // Each range of the argument must lie within a stored range. R(3, 0, 3, 9) fits into the
    // second one, while R(1, 0, 1, 1) falls in the gap after the first.
    EXPECT_TRUE(f->ContainsFragment(*Fragment({R(0, 1, 0, 2), R(3, 0, 3, 9)})));
    EXPECT_FALSE(f->ContainsFragment(*Fragment({R(0, 1, 0, 2), R(1, 0, 1, 1)})));

    TDocPos p;
    // Position 0,9 is the end of the first range, which only the inclusive test accepts. Position
    // 1,0 lies between ranges and fails even that one.
    MakeDocPos(0, 9, p);
    EXPECT_FALSE(PosInFragment(p, *f));
    EXPECT_TRUE(PosInFragmentInclusive(p, *f));
    MakeDocPos(3, 0, p);
    EXPECT_TRUE(PosInFragment(p, *f));
    MakeDocPos(1, 0, p);
    EXPECT_FALSE(PosInFragmentInclusive(p, *f));
}

TEST(CompoundFragment, NormalizingSortsMergesAndDropsEmptyRanges) {
    // Ranges are ordered by start, then joined where they overlap or touch. In the longest case
    // 0,0 to 0,9 swallows 0,2 to 0,3 and grows to 1,2 through 0,8 to 1,2; the empty range at 1,2
    // vanishes, and 1,3 to 1,4 stays apart because it starts one position later.
    const struct {
        std::initializer_list<TDocRange> input;
        std::initializer_list<TDocRange> expected;
    } cases[] = {
            {{R(0, 0, 0, 5), R(0, 5, 0, 8)}, {R(0, 0, 0, 8)}},  // touching ranges merge
            {{R(0, 4, 0, 4)}, {R(0, 4, 0, 4)}},                 // a lone empty range stays
            {{R(0, 1, 0, 1), R(2, 0, 2, 3)}, {R(2, 0, 2, 3)}},
            {{R(2, 0, 2, 3), R(0, 1, 0, 1)}, {R(2, 0, 2, 3)}},
            {{R(0, 7, 0, 7), R(0, 2, 0, 2)}, {R(0, 2, 0, 2)}},  // all empty: the first stays
            {{R(3, 0, 3, 4), R(0, 0, 0, 2), R(1, 0, 1, 1)}, {R(0, 0, 0, 2), R(1, 0, 1, 1), R(3, 0, 3, 4)}},
            {{R(0, 0, 0, 9), R(0, 2, 0, 3), R(0, 8, 1, 2), R(1, 2, 1, 2), R(1, 3, 1, 4)},
             {R(0, 0, 1, 2), R(1, 3, 1, 4)}},
            {{R(0, 5, 0, 9), R(0, 5, 0, 6), R(0, 1, 0, 5)}, {R(0, 1, 0, 9)}},
    };
    for (const auto& c : cases) {
        TCompoundFragment f;
        // The initial empty range has to go: with only empty input it would sort to the front and
        // be the one that stays.
        f.SetCount(0);
        for (const TDocRange& r : c.input) f.Add(r);
        f.Normalize();
        EXPECT_TRUE(Holds(f, c.expected));
        EXPECT_EQ(f.Current, f.Count() - 1);
    }
}

TEST(CompoundFragment, SubtractingCutsAndSplitsRanges) {
    // A cut inside a range splits it, and one cut can shorten two neighbours: 0,5 to 1,4 ends the
    // first line at 0,5 and starts the second at 1,4. A range that is cut away entirely leaves an
    // empty one at its end, here 0,10, so the fragment still holds a range.
    const struct {
        std::initializer_list<TDocRange> from, cut, expected;
    } cases[] = {
            {{R(0, 0, 0, 10)}, {R(0, 3, 0, 5)}, {R(0, 0, 0, 3), R(0, 5, 0, 10)}},
            {{R(0, 0, 0, 10)}, {R(0, 0, 0, 4)}, {R(0, 4, 0, 10)}},
            {{R(0, 0, 0, 10)}, {R(0, 6, 1, 0)}, {R(0, 0, 0, 6)}},
            {{R(0, 0, 0, 10)}, {R(0, 0, 0, 10)}, {R(0, 10, 0, 10)}},
            {{R(0, 0, 0, 10)}, {R(0, 10, 0, 12)}, {R(0, 0, 0, 10)}},  // touching cuts nothing
            {{R(0, 0, 0, 10), R(1, 0, 1, 10)},
             {R(0, 2, 0, 3), R(0, 5, 1, 4), R(1, 6, 1, 7)},
             {R(0, 0, 0, 2), R(0, 3, 0, 5), R(1, 4, 1, 6), R(1, 7, 1, 10)}},
    };
    for (const auto& c : cases) {
        auto f = Fragment(c.from);
        auto cut = Fragment(c.cut);
        f->Subtract(*cut);
        EXPECT_TRUE(Holds(*f, c.expected));
    }
    // Subtracting a fragment from itself leaves nothing.
    auto f = Fragment({R(0, 0, 0, 10), R(0, 5, 1, 2), R(2, 0, 2, 1)});
    // The list of cuts changes while it is being used, and its first two ranges overlap as well.
    f->Subtract(*f);
    EXPECT_TRUE(IsEmptyFragment(f.get()));
}

TEST(CompoundFragment, RangesFollowEditsAndReplacements) {
    auto f = Fragment({R(2, 5, 2, 9), R(2, 12, 3, 0), R(4, 6, 5, 0)});
    // Deleting the text of its own first range: the removed range is read
    // before the adjustment changes it.
    TDocRange inserted;
    MakeCollapsedRange(2, 5, inserted);
    // Four characters go, so 2,12 becomes 2,8. The end at 3,0 and the third range lie in later
    // paragraphs and do not move.
    f->AdjustForEdit(*f->GetRange(0), inserted);
    EXPECT_TRUE(Holds(*f, {R(2, 5, 2, 5), R(2, 8, 3, 0), R(4, 6, 5, 0)}));

    // A replacement normalises: ranges that meet merge.
    auto g = Fragment({R(1, 2, 1, 11), R(1, 12, 1, 20)});
    TDocPos at;
    MakeDocPos(1, 10, at);
    // Four characters from offset 10 become one, so the end at 20 moves to 20 - 4 + 1 = 17.
    // Offsets 11 and 12 both fall into the replaced text, which closes the gap between the ranges.
    g->AdjustForReplace(at, 4, 1);
    EXPECT_TRUE(Holds(*g, {R(1, 2, 1, 17)}));
    // Equal lengths do nothing, not even normalise.
    auto h = Fragment({R(1, 12, 1, 20), R(1, 2, 1, 3)});
    h->AdjustForReplace(at, 2, 2);
    EXPECT_TRUE(Holds(*h, {R(1, 12, 1, 20), R(1, 2, 1, 3)}));
}

TEST(FragmentPool, GivesBackTheMostRecentlyReleasedFragmentReset) {
    std::vector<TCompoundFragment*> taken;
    for (int i = 0; i < 100; ++i) taken.push_back(AcquireFragment());
    // Counted after the 100 are taken, because some of them may have come out of the pool.
    const int32_t before = PooledFragmentCount();
    for (TCompoundFragment* f : taken) {
        f->SetRange(7, 7, 8, 8);
        f->ColumnBlock = 1;
        ReleaseFragment(f);
    }
    EXPECT_EQ(PooledFragmentCount(), before + 100);
    // Released from 0 to 99, they must come back from 99 to 0.
    for (int i = 99; i >= 0; --i) {
        TCompoundFragment* f = AcquireFragment();
        EXPECT_EQ(f, taken[size_t(i)]);
        EXPECT_TRUE(Holds(*f, {R(0, 0, 0, 0)}));
        EXPECT_EQ(f->ColumnBlock, 0);
        EXPECT_EQ(f->Current, 0);
    }
    for (TCompoundFragment* f : taken) ReleaseFragment(f);
    ReleaseFragment(nullptr);
}

TEST(FragmentPool, LargeBuffersAreFreedSmallOnesKept) {
    TCompoundFragment* small = AcquireFragment();
    // 8 ranges of 32 bytes need 256, a buffer the pool still keeps.
    small->SetCount(8);
    EXPECT_EQ(small->Capacity, 256);
    ReleaseFragment(small);
    // Reading through the pointer after the release works because the pool holds on to the object
    // itself.
    EXPECT_EQ(small->Capacity, 256);
    EXPECT_EQ(AcquireFragment(), small);

    TCompoundFragment* large = AcquireFragment();
    // The ninth range needs 288 bytes, so the release frees the buffer but keeps the object. The
    // next acquire has to set up one empty range again.
    large->SetCount(9);
    ReleaseFragment(large);
    EXPECT_EQ(large->Capacity, 0);
    TCompoundFragment* again = AcquireFragment();
    EXPECT_EQ(again, large);
    EXPECT_EQ(again->Count(), 1);
    EXPECT_TRUE(IsEmptyFragment(again));
    ReleaseFragment(again);
    ReleaseFragment(small);
}

TEST(FragmentPool, EachThreadHasItsOwn) {
    const int32_t here = PooledFragmentCount();
    TCompoundFragment* fromHere = AcquireFragment();
    std::thread([fromHere] {
        const int32_t there = PooledFragmentCount();
        TCompoundFragment* f = AcquireFragment();
        EXPECT_NE(f, fromHere);
        ReleaseFragment(f);
        ReleaseFragment(fromHere);  // joins this thread's pool, freed when it ends
        // The sum holds because a new thread starts with an empty pool: f is newly made there, and
        // both releases add to the count.
        EXPECT_EQ(PooledFragmentCount(), there + 2);
    }).join();
    // The fragment released in the other thread does not return here. An empty pool stays at 0,
    // since the acquire then made a new object.
    EXPECT_EQ(PooledFragmentCount(), here == 0 ? 0 : here - 1);
}

TEST(FragmentPool, CopiesFromRangesAndFragments) {
    TPooledFragment a(FragmentFromRange(R(1, 2, 3, 4)));
    EXPECT_TRUE(Holds(*a, {R(1, 2, 3, 4)}));
    a->Add(R(5, 0, 5, 1));
    a->ColumnBlock = 1;
    TPooledFragment b(CloneFragment(*a));
    EXPECT_TRUE(b->SameAs(*a));
    EXPECT_EQ(b->ColumnBlock, 1);
    const TDocRange r = R(9, 0, 9, 9);
    // A given range wins over the fragment; null asks for the clone.
    TPooledFragment c(FragmentFromRangeOrClone(*a, &r));
    EXPECT_TRUE(Holds(*c, {r}));
    TPooledFragment d(FragmentFromRangeOrClone(*a, nullptr));
    EXPECT_TRUE(d->SameAs(*a));

    TCompoundFragment* e = nullptr;
    // Creates a fragment only when the pointer is null, hence the same address after the second
    // call. The raw pointer must be released by hand.
    EnsureFragment(e);
    ASSERT_NE(e, nullptr);
    TCompoundFragment* same = e;
    EnsureFragment(e);
    EXPECT_EQ(e, same);
    ReleaseFragment(e);
}

TEST(PostActions, ResetClearsThePendingWorkAndKeepsTheCaret) {
    const int32_t pooled = PooledFragmentCount();
    {
        // The inner block ends the record's life, so that its selection is back in the pool before
        // the last count.
        TPostActions post;
        EXPECT_EQ(post.FirstPage, TPostActions::kNone);
        EXPECT_EQ(post.ScrollX, TPostActions::kNone);
        EXPECT_TRUE(IsEmptyFragment(post.Selection.get()));
        EXPECT_EQ(PooledFragmentCount(), pooled == 0 ? 0 : pooled - 1);

        post.FirstPage = 6;
        MakeDocRange(1, 0, 2, 0, post.RepaintRange);
        MakeDocPos(4, 4, post.Caret);
        post.Selection->SetRange(1, 1, 1, 3);
        post.Selection->Add(R(2, 0, 2, 1));
        post.ScrollX = 100;
        post.ScrollY = 200;
        MakeDocPos(5, 5, post.ScrollPos);
        post.Reset();

        EXPECT_EQ(post.FirstPage, TPostActions::kNone);
        EXPECT_TRUE(SameRange(post.RepaintRange, R(0, 0, 0, 0)));
        EXPECT_TRUE(IsEmptyFragment(post.Selection.get()));
        EXPECT_EQ(post.ScrollX, TPostActions::kNone);
        // Of the scroll values only ScrollX is reset; ScrollY and ScrollPos keep what was set.
        EXPECT_EQ(post.ScrollY, 200);
        EXPECT_EQ(post.Caret.Par, 4);
        EXPECT_EQ(post.ScrollPos.Offset, 5);
    }
    // The selection went back to the pool.
    EXPECT_EQ(PooledFragmentCount(), pooled == 0 ? 1 : pooled);
}

TEST(SplitViewPaneData, IsASelectionWithThePaneState) {
    TSplitView_PaneData pane;
    EXPECT_TRUE(IsEmptyFragment(&pane));
    pane.SetRange(0, 1, 0, 4);
    pane.PaneScroll = {10, 20};
    pane.PaneZoom = 150;
    // The pane passes as a plain fragment. Its scroll and zoom take no part in the comparison with
    // the copy.
    TPooledFragment copy(CloneFragment(pane));
    EXPECT_TRUE(copy->SameAs(pane));
}

}  // namespace
}  // namespace vlx
