/*
 * These tests pin down the arithmetic on document positions: comparing them, testing whether a
 * position lies in a range, intersecting and subtracting ranges, and moving stored ranges after an
 * edit. Most are tables of cases run through one call, with R and P building the inputs. A
 * position is a paragraph and an offset plus a cached page and line, and the comparisons here look
 * at the first two alone. Ranges run from Start up to but not including End unless a call says it
 * is inclusive.
 */
#include "document/position.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/document/position_test_support.h"

namespace vlx {
namespace {

using testing_support::P;
using testing_support::R;

// Compares with SameRange, which ignores the cached page and line, so a test that cares about the
// cache has to check those fields itself. On failure PrintToString finds the PrintTo overloads
// through their namespace vlx and shows both ranges as (par,offset)..(par,offset).
testing::AssertionResult Same(const TDocRange& expected, const TDocRange& actual) {
    if (SameRange(expected, actual)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected " << testing::PrintToString(expected) << ", got "
                                       << testing::PrintToString(actual);
}

// The braces fill Par, Offset, Page and Line in that order, so 3 and 4 are cache values that must
// survive both calls.
TEST(DocPos, ConstructorsLeaveTheLayoutCacheAlone) {
    TDocPos p{7, 8, 3, 4};
    MakeDocPos(1, 2, p);
    EXPECT_EQ(p.Page, 3);
    EXPECT_EQ(p.Line, 4);
    MakeParStartPos(5, p);
    EXPECT_EQ(p.Par, 5);
    EXPECT_EQ(p.Offset, 0);
    EXPECT_EQ(p.Line, 4);

    TDocRange r;
    // A recognisable page number shows which calls write the cache: MakeCharRange keeps the 9,
    // while ClearRange sets it to 0.
    r.Start.Page = 9;
    MakeCharRange(2, 6, r);
    EXPECT_TRUE(Same(R(2, 6, 2, 7), r));
    EXPECT_EQ(r.Start.Page, 9);
    ClearRange(r);
    EXPECT_EQ(r.Start.Page, 0);
    EXPECT_TRUE(Same(R(0, 0, 0, 0), r));

    // A span is a start and a length, so offset 4 with length 5 ends at offset 9 of the same
    // paragraph.
    TDocSpan span{P(3, 4), 5};
    SpanToRange(span, r);
    EXPECT_TRUE(Same(R(3, 4, 3, 9), r));
}

// When the paragraphs differ the result is their difference and the offsets don't count: (1,900)
// against (4,0) gives 1 - 4 = -3. Only within one paragraph is it the offset difference, such as 9
// - 5 = 4. The extreme cases are held at the limits of int32_t; plain wrapping subtraction of
// INT32_MAX from INT32_MIN would give 1 and so turn the order round.
TEST(DocPos, ComparesByParagraphThenOffsetAsASignedDifference) {
    const struct {
        TDocPos a, b;
        int32_t expected;
    } cases[] = {
            {P(2, 5), P(2, 5), 0},
            {P(2, 9), P(2, 5), 4},
            {P(2, 5), P(2, 9), -4},
            {P(1, 900), P(4, 0), -3},
            {P(4, 0), P(1, 900), 3},
            // Far-apart values keep their sign instead of wrapping around.
            {P(INT32_MIN, 0), P(INT32_MAX, 0), INT32_MIN},
            {P(0, INT32_MAX), P(0, -5), INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareDocPos(c.a, c.b), c.expected);
    // The layout cache never takes part.
    EXPECT_EQ(CompareDocPos(TDocPos{1, 2, 30, 40}, TDocPos{1, 2, 0, 0}), 0);
    EXPECT_TRUE(SameRange(TDocRange{{1, 2, 30, 40}, {1, 3, 5, 5}}, R(1, 2, 1, 3)));
}

// The two tests differ at the end position: (0,5) is outside (0,2)..(0,5) for PosInRange but
// inside for the inclusive form. An empty range therefore contains nothing, yet inclusively it
// still holds its own point. In a paragraph strictly between the two ends any offset is inside, as
// (1,50) shows.
TEST(DocPos, InRangeExcludesTheEndAndInclusiveTakesBothEnds) {
    const struct {
        TDocPos pos;
        TDocRange range;
        bool in, inclusive;
    } cases[] = {
            {P(0, 2), R(0, 2, 0, 5), true, true},   {P(0, 4), R(0, 2, 0, 5), true, true},
            {P(0, 5), R(0, 2, 0, 5), false, true},  {P(0, 1), R(0, 2, 0, 5), false, false},
            {P(1, 0), R(0, 2, 0, 5), false, false}, {P(1, 50), R(0, 2, 2, 0), true, true},
            {P(3, 3), R(3, 3, 3, 3), false, true},  {P(3, 4), R(3, 3, 3, 3), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PosInRange(c.pos, c.range), c.in) << testing::PrintToString(c.pos);
        EXPECT_EQ(PosInRangeInclusive(c.pos, c.range), c.inclusive) << testing::PrintToString(c.pos);
    }
    EXPECT_TRUE(IsCollapsedRange(R(3, 3, 3, 3)));
    EXPECT_FALSE(IsCollapsedRange(R(3, 3, 4, 3)));
}

// The result is written even when the function returns false, and then it may be reversed. For
// (0,0)..(0,2) and (0,6)..(0,9) the later start is (0,6) and the earlier end (0,2), so callers
// must look at the return value before using the range.
TEST(DocRange, IntersectionIsTheLaterStartAndTheEarlierEnd) {
    const struct {
        TDocRange a, b;
        bool notEmpty;
        TDocRange expected;
    } cases[] = {
            {R(0, 0, 0, 5), R(0, 5, 0, 9), false, R(0, 5, 0, 5)},  // touching
            {R(0, 0, 0, 5), R(0, 3, 1, 0), true, R(0, 3, 0, 5)},  {R(0, 3, 1, 0), R(0, 0, 0, 5), true, R(0, 3, 0, 5)},
            {R(0, 0, 3, 0), R(1, 2, 1, 4), true, R(1, 2, 1, 4)},   // inside
            {R(0, 0, 0, 2), R(0, 6, 0, 9), false, R(0, 6, 0, 2)},  // apart: reversed
            {R(2, 1, 2, 1), R(2, 0, 2, 4), false, R(2, 1, 2, 1)},  // empty
    };
    for (const auto& c : cases) {
        TDocRange out;
        EXPECT_EQ(IntersectRanges(&out, c.a, c.b), c.notEmpty) << testing::PrintToString(c.a);
        EXPECT_TRUE(Same(c.expected, out)) << testing::PrintToString(c.a);
        // A null output is allowed and asks only whether the ranges overlap; the answer must be
        // the same.
        EXPECT_EQ(IntersectRanges(nullptr, c.a, c.b), c.notEmpty);
    }
    // The output may be one of the inputs.
    TDocRange a = R(0, 0, 0, 5);
    // Here the output overwrites the first input, so the result must still come from the old
    // value: start (0,3) from the second range, end (0,5) from a.
    EXPECT_TRUE(IntersectRanges(&a, a, R(0, 3, 1, 0)));
    EXPECT_TRUE(Same(R(0, 3, 0, 5), a));
}

// Works like sorting the four end points and keeping the first and last stretch. Offsets 0..5 and
// 3..9 give 0, 3, 5, 9, hence 0..3 and 5..9, whichever range comes first. Empty stretches are
// dropped and a remaining one goes to out1, so 0..5 and 0..9 give only 5..9. Ranges that merely
// touch stay two pieces and are not joined.
TEST(DocRange, DifferenceGivesWhatExactlyOneRangeCovers) {
    const TDocRange kUntouched = R(99, 99, 99, 99);
    const struct {
        TDocRange a, b;
        int32_t count;
        TDocRange out1, out2;
    } cases[] = {
            {R(0, 0, 0, 5), R(0, 3, 0, 9), 2, R(0, 0, 0, 3), R(0, 5, 0, 9)},
            {R(0, 3, 0, 9), R(0, 0, 0, 5), 2, R(0, 0, 0, 3), R(0, 5, 0, 9)},
            {R(0, 0, 0, 5), R(0, 0, 0, 9), 1, R(0, 5, 0, 9), kUntouched},
            {R(0, 0, 0, 9), R(0, 0, 0, 5), 1, R(0, 5, 0, 9), kUntouched},
            {R(0, 0, 0, 9), R(0, 4, 0, 9), 1, R(0, 0, 0, 4), kUntouched},
            {R(0, 0, 2, 0), R(1, 1, 1, 3), 2, R(0, 0, 1, 1), R(1, 3, 2, 0)},  // one inside the other
            {R(0, 0, 0, 3), R(0, 3, 0, 8), 2, R(0, 0, 0, 3), R(0, 3, 0, 8)},  // touching: unchanged
            {R(0, 6, 0, 8), R(0, 0, 0, 2), 2, R(0, 0, 0, 2), R(0, 6, 0, 8)},  // apart: sorted
            {R(0, 2, 0, 2), R(0, 4, 0, 7), 1, R(0, 4, 0, 7), kUntouched},
            {R(0, 4, 0, 7), R(0, 9, 0, 9), 1, R(0, 4, 0, 7), kUntouched},
            {R(0, 4, 0, 4), R(0, 9, 0, 9), 0, kUntouched, kUntouched},
            {R(0, 4, 1, 7), R(0, 4, 1, 7), 0, kUntouched, kUntouched},
    };
    for (const auto& c : cases) {
        // Both outputs start with a marker range that no case produces, so a count of 0 also
        // proves that neither output was written.
        TDocRange out1 = kUntouched, out2 = kUntouched;
        EXPECT_EQ(RangeDifference(out1, out2, c.a, c.b), c.count) << testing::PrintToString(c.a);
        EXPECT_TRUE(Same(c.out1, out1)) << testing::PrintToString(c.a);
        // With a single piece only out1 is compared; what out2 holds then is not part of the
        // check.
        if (c.count != 1) {
            EXPECT_TRUE(Same(c.out2, out2)) << testing::PrintToString(c.a);
        }
    }
    // The outputs may be the inputs.
    TDocRange a = R(0, 0, 0, 5), b = R(0, 3, 0, 9);
    // Both variables are input and output at once, so writing the first piece must not disturb the
    // values needed for the second.
    EXPECT_EQ(RangeDifference(a, b, a, b), 2);
    EXPECT_TRUE(Same(R(0, 0, 0, 3), a));
    EXPECT_TRUE(Same(R(0, 5, 0, 9), b));
}

// Removed and inserted share a start; a pure deletion has an empty inserted range and a pure
// insertion an empty removed one. A position behind the removed end, in its last paragraph, keeps
// its distance: (4,6) is 5 past (4,1), so it becomes (2,3 + 5) = (2,8). In later paragraphs only
// the paragraph number changes. Positions inside the removal fall back to its start. The last case
// stands apart: by that rule (0,2) would move to (0,1), but an identical range removed and
// inserted leaves everything alone.
TEST(DocRange, StoredRangesFollowDeletionsAndInsertions) {
    const TDocRange kDelete = R(2, 3, 4, 1);
    const TDocRange kAtDeletion = R(2, 3, 2, 3);
    const TDocRange kParBreak = R(2, 3, 3, 0);
    const TDocRange kAtBreak = R(2, 3, 2, 3);
    const struct {
        TDocRange removed, inserted, stored, expected;
    } cases[] = {
            // Deleting (2,3)..(4,1).
            {kDelete, kAtDeletion, R(4, 6, 4, 6), R(2, 8, 2, 8)},
            {kDelete, kAtDeletion, R(5, 0, 5, 2), R(3, 0, 3, 2)},
            {kDelete, kAtDeletion, R(3, 7, 4, 6), R(2, 3, 2, 8)},
            {kDelete, kAtDeletion, R(1, 0, 2, 3), R(1, 0, 2, 3)},
            {kDelete, kAtDeletion, R(2, 4, 4, 0), R(2, 3, 2, 3)},
            {kDelete, kAtDeletion, R(4, 1, 4, 1), R(2, 3, 2, 3)},
            // A paragraph break inserted at (2,3).
            {kAtBreak, kParBreak, R(2, 5, 2, 9), R(3, 2, 3, 6)},
            {kAtBreak, kParBreak, R(2, 3, 2, 4), R(2, 3, 3, 1)},  // inserted at the start: inside
            {kAtBreak, kParBreak, R(2, 1, 2, 3), R(2, 1, 3, 0)},  // inserted at the end: inside
            {kAtBreak, kParBreak, R(2, 3, 2, 3), R(2, 3, 2, 3)},  // empty: stays in front
            {kAtBreak, kParBreak, R(5, 2, 6, 0), R(6, 2, 7, 0)},
            {kAtBreak, kParBreak, R(0, 0, 2, 2), R(0, 0, 2, 2)},
            // Four characters typed at (1,2).
            {R(1, 2, 1, 2), R(1, 2, 1, 6), R(1, 4, 2, 1), R(1, 8, 2, 1)},
            // (0,5)..(2,0) replaced by two paragraphs of text ending at (1,3).
            {R(0, 5, 2, 0), R(0, 5, 1, 3), R(2, 4, 3, 1), R(1, 7, 2, 1)},
            {R(0, 5, 2, 0), R(0, 5, 1, 3), R(1, 0, 1, 0), R(0, 5, 0, 5)},
            // The same range removed and inserted changes nothing.
            {R(0, 1, 0, 4), R(0, 1, 0, 4), R(0, 2, 0, 9), R(0, 2, 0, 9)},
    };
    for (const auto& c : cases) {
        TDocRange r = c.stored;
        AdjustRangeForEdit(r, c.removed, c.inserted);
        EXPECT_TRUE(Same(c.expected, r)) << testing::PrintToString(c.stored) << " after removing "
                                         << testing::PrintToString(c.removed) << " and inserting "
                                         << testing::PrintToString(c.inserted);
    }
}

// The replaced text starts at (3,10), and only ends lying in paragraph 3 can move. Going from 4
// units to 2, offset 13 shifts by -2 to 11, while 11 still fits in the new text and stays. Going
// from 4 to 0, offset 12 would shift to 8 but is held at the start, 10. Going from 2 to 5, an end
// at 12, right behind the old text, moves to 15, so the range takes in all the new text.
TEST(DocRange, StoredRangesFollowAReplacementInOneParagraph) {
    const TDocPos at = P(3, 10);
    const struct {
        int32_t oldLength, newLength;
        TDocRange stored, expected;
    } cases[] = {
            {4, 2, R(3, 13, 3, 20), R(3, 11, 3, 18)},
            {4, 2, R(3, 10, 3, 14), R(3, 10, 3, 12)},
            {4, 2, R(3, 2, 3, 11), R(3, 2, 3, 11)},
            {4, 0, R(3, 12, 3, 30), R(3, 10, 3, 26)},
            {2, 5, R(3, 11, 3, 12), R(3, 11, 3, 15)},
            {4, 2, R(2, 13, 4, 13), R(2, 13, 4, 13)},  // other paragraphs stay
            {4, 4, R(3, 13, 3, 20), R(3, 13, 3, 20)},
    };
    for (const auto& c : cases) {
        TDocRange r = c.stored;
        AdjustRangeForReplace(r, at, c.oldLength, c.newLength);
        EXPECT_TRUE(Same(c.expected, r)) << testing::PrintToString(c.stored) << " " << c.oldLength << "->"
                                         << c.newLength;
    }
}

}  // namespace
}  // namespace vlx
