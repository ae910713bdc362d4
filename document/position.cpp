#include "document/position.h"

#include <algorithm>
#include <limits>

namespace vlx {

namespace {

int32_t ClampedDifference(int32_t a, int32_t b) {
    const int64_t d = int64_t(a) - int64_t(b);
    return int32_t(std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void SetPlace(TDocPos& pos, const TDocPos& place) { MakeDocPos(place.Par, place.Offset, pos); }

// A position after a deletion over removed: inside it, the position falls to
// the start of the deletion; after it, it moves back by what was removed.
void FollowDeletion(TDocPos& p, const TDocRange& removed) {
    if (CompareDocPos(p, removed.End) < 0) {
        if (CompareDocPos(removed.Start, p) <= 0) SetPlace(p, removed.Start);
        return;
    }
    if (p.Par == removed.End.Par) p.Offset += removed.Start.Offset - removed.End.Offset;
    p.Par += removed.Start.Par - removed.End.Par;
}

// A position at or after the start of an insertion over inserted moves on by
// what was inserted.
void FollowInsertion(TDocPos& p, const TDocRange& inserted) {
    if (p.Par == inserted.Start.Par) {
        p.Offset += inserted.End.Offset - inserted.Start.Offset;
        p.Par = inserted.End.Par;
    } else {
        p.Par += inserted.End.Par - inserted.Start.Par;
    }
}

void FollowReplace(TDocPos& p, const TDocPos& pos, int32_t oldLength, int32_t newLength) {
    if (p.Par != pos.Par || p.Offset <= pos.Offset) return;
    if (int64_t(p.Offset) < int64_t(pos.Offset) + oldLength) {
        // Inside the replaced text: stay inside the new text.
        p.Offset = std::min(p.Offset, pos.Offset + std::max(0, newLength - 1));
    } else {
        p.Offset += newLength - oldLength;
    }
}

}  // namespace

int32_t CompareDocPos(const TDocPos& a, const TDocPos& b) {
    if (a.Par != b.Par) return ClampedDifference(a.Par, b.Par);
    return ClampedDifference(a.Offset, b.Offset);
}

bool PosInRange(const TDocPos& pos, const TDocRange& range) {
    return CompareDocPos(range.Start, pos) <= 0 && CompareDocPos(pos, range.End) < 0;
}

bool PosInRangeInclusive(const TDocPos& pos, const TDocRange& range) {
    return CompareDocPos(range.Start, pos) <= 0 && CompareDocPos(pos, range.End) <= 0;
}

bool IntersectRanges(TDocRange* out, const TDocRange& a, const TDocRange& b) {
    const TDocPos& start = CompareDocPos(a.Start, b.Start) < 0 ? b.Start : a.Start;
    const TDocPos& end = CompareDocPos(b.End, a.End) < 0 ? b.End : a.End;
    const bool notEmpty = CompareDocPos(start, end) < 0;
    if (out) {
        // start and end may be fields of out itself: copy before writing.
        const TDocPos s = start, e = end;
        out->Start = s;
        out->End = e;
    }
    return notEmpty;
}

int32_t RangeDifference(TDocRange& out1, TDocRange& out2, const TDocRange& a, const TDocRange& b) {
    const bool aEmpty = IsCollapsedRange(a);
    const bool bEmpty = IsCollapsedRange(b);
    if ((aEmpty && bEmpty) || SameRange(a, b)) return 0;
    // The outputs may be the inputs themselves: work on copies.
    const TDocRange first = CompareDocPos(b.Start, a.Start) < 0 ? b : a;
    const TDocRange second = CompareDocPos(b.Start, a.Start) < 0 ? a : b;
    if (aEmpty || bEmpty) {
        out1 = aEmpty ? b : a;
        return 1;
    }
    out1 = first;
    out2 = second;
    if (SameDocPos(first.Start, second.Start)) {
        if (CompareDocPos(first.End, second.End) <= 0)
            MakeRangeFromPositions(first.End, second.End, out1);
        else
            MakeRangeFromPositions(second.End, first.End, out1);
        return 1;
    }
    if (SameDocPos(first.End, second.End)) {
        MakeRangeFromPositions(first.Start, second.Start, out1);
        return 1;
    }
    if (CompareDocPos(first.End, second.Start) > 0) {
        const bool firstEndsFirst = CompareDocPos(first.End, second.End) < 0;
        MakeRangeFromPositions(first.Start, second.Start, out1);
        MakeRangeFromPositions(firstEndsFirst ? first.End : second.End, firstEndsFirst ? second.End : first.End, out2);
    }
    return 2;
}

void AdjustRangeForEdit(TDocRange& range, const TDocRange& removedRange, const TDocRange& insertedRange) {
    if (SameRange(removedRange, insertedRange)) return;
    // Either may be a stored range that is being adjusted: keep copies.
    const TDocRange removed = removedRange;
    const TDocRange inserted = insertedRange;
    const bool wasEmpty = IsCollapsedRange(range);
    FollowDeletion(range.Start, removed);
    FollowDeletion(range.End, removed);
    if (CompareDocPos(range.Start, inserted.Start) > 0) FollowInsertion(range.Start, inserted);
    if (wasEmpty)
        SetPlace(range.End, range.Start);
    else if (CompareDocPos(range.End, inserted.Start) >= 0)
        FollowInsertion(range.End, inserted);
}

void AdjustRangeForReplace(TDocRange& range, const TDocPos& replacedAt, int32_t oldLength, int32_t newLength) {
    if (oldLength == newLength) return;
    const TDocPos pos = replacedAt;
    FollowReplace(range.Start, pos, oldLength, newLength);
    FollowReplace(range.End, pos, oldLength, newLength);
}

}  // namespace vlx
