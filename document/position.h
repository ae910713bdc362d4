#pragma once
// Positions and ranges of a document.
//
// A position names a place in the document by paragraph (an index into the
// document's paragraph list, all stories together) and offset (a position
// index inside that paragraph; length - 1 is its end mark). Two further
// fields cache the page and line that layout found for it; they never take
// part in comparisons, and the constructors below leave them as they are.
//
// A range is two positions, Start then End; it is empty (collapsed) when both
// name the same place. Operations do not reorder their inputs unless they say
// so.

#include <cstdint>

namespace vlx {

struct TDocPos {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t Page = 0;  // filled by layout
    int32_t Line = 0;  // filled by layout; also a line hint for the caret
};

struct TDocRange {
    TDocPos Start;
    TDocPos End;
};

// The text from Pos to Pos.Offset + Length inside one paragraph (words,
// misspellings, search hits).
struct TDocSpan {
    TDocPos Pos;
    int32_t Length = 0;
};

// Ranges are stored back to back in selection buffers, 32 bytes each.
static_assert(sizeof(TDocPos) == 16 && sizeof(TDocRange) == 32 && sizeof(TDocSpan) == 20);

// Construction. Only Par and Offset are set; the cache fields keep their
// values.
inline void MakeDocPos(int32_t par, int32_t offset, TDocPos& pos) {
    pos.Par = par;
    pos.Offset = offset;
}
inline void MakeParStartPos(int32_t par, TDocPos& pos) { MakeDocPos(par, 0, pos); }
// All eight integers 0.
inline void ClearRange(TDocRange& range) { range = TDocRange{}; }
inline void MakeDocRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset, TDocRange& range) {
    MakeDocPos(startPar, startOffset, range.Start);
    MakeDocPos(endPar, endOffset, range.End);
}
inline void MakeParRange(int32_t par, int32_t startOffset, int32_t endOffset, TDocRange& range) {
    MakeDocRange(par, startOffset, par, endOffset, range);
}
inline void MakeCollapsedRange(int32_t par, int32_t offset, TDocRange& range) {
    MakeDocRange(par, offset, par, offset, range);
}
// The one character at (par, offset).
inline void MakeCharRange(int32_t par, int32_t offset, TDocRange& range) {
    MakeDocRange(par, offset, par, offset + 1, range);
}
inline void MakeRangeFromPositions(const TDocPos& start, const TDocPos& end, TDocRange& range) {
    MakeDocPos(start.Par, start.Offset, range.Start);
    MakeDocPos(end.Par, end.Offset, range.End);
}
inline void SpanToRange(const TDocSpan& span, TDocRange& range) {
    MakeParRange(span.Pos.Par, span.Pos.Offset, span.Pos.Offset + span.Length, range);
}

// Order: by Par, then by Offset. The result is the signed difference of the
// first field that differs (Par, else Offset), not only its sign; it is kept
// inside the 32-bit range so that far-apart values cannot overflow.
int32_t CompareDocPos(const TDocPos& a, const TDocPos& b);
inline bool SameDocPos(const TDocPos& a, const TDocPos& b) { return a.Par == b.Par && a.Offset == b.Offset; }

inline bool IsCollapsedRange(const TDocRange& range) { return SameDocPos(range.Start, range.End); }
inline bool SameRange(const TDocRange& a, const TDocRange& b) {
    return SameDocPos(a.Start, b.Start) && SameDocPos(a.End, b.End);
}
// Start <= pos < End: never true for the end or for an empty range.
bool PosInRange(const TDocPos& pos, const TDocRange& range);
// Start <= pos <= End.
bool PosInRangeInclusive(const TDocPos& pos, const TDocRange& range);

// The later start and the earlier end of a and b (ties take a's start and
// a's end). When out is given it receives that pair, even when it is empty or
// reversed. True when the intersection is not empty; touching ranges give
// false.
bool IntersectRanges(TDocRange* out, const TDocRange& a, const TDocRange& b);

// The parts covered by exactly one of a and b, as 0, 1 or 2 ranges in out1
// and out2; an output beyond the count holds nothing useful. With a count of
// 0 both are left alone. The selection painter repaints only this between an
// old and a new selection.
int32_t RangeDifference(TDocRange& out1, TDocRange& out2, const TDocRange& a, const TDocRange& b);

// Makes a stored range follow an edit: text deleted over removed (in
// positions before the deletion) and text inserted over inserted (in
// positions after it); pass a collapsed range for the side that did not
// happen. Text inserted at a range's start or end goes inside the range; an
// empty range at the insertion point stays in front of the inserted text.
// Nothing happens when the two ranges are the same.
void AdjustRangeForEdit(TDocRange& range, const TDocRange& removed, const TDocRange& inserted);

// Makes a stored range follow the replacement of oldLength positions at pos
// by newLength positions inside pos's paragraph: ends inside the replaced
// text stay inside the new text, ends after it move by the difference, ends
// at or before pos stay. Nothing happens when the lengths are equal.
void AdjustRangeForReplace(TDocRange& range, const TDocPos& pos, int32_t oldLength, int32_t newLength);

}  // namespace vlx
