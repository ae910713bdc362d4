#pragma once
// Selections: lists of ranges (several pieces of text selected at once,
// column blocks, table cells), a per-thread pool of them, and the record in
// which edits leave the work to be done after them.
//
// A TCompoundFragment keeps its ranges inline in its byte buffer, 32 bytes
// each, so Size / 32 is the range count. It always holds at least one range
// between operations; "nothing" is one empty range. Current is the index of
// the current range: every operation that changes the count sets it to the
// last range. (An index, not an address: the buffer moves as it grows.)
//
// Indexes are not checked in a release build; callers keep them inside
// 0..Count()-1 (VLX_CHECKED builds assert it).

#include <cstdint>
#include <memory>
#include <span>

#include "document/position.h"
#include "foundation/memory.h"

namespace vlx {

class TCompoundFragment : public TMemory {
public:
    static constexpr int32_t kRangeBytes = int32_t(sizeof(TDocRange));

    // One zeroed range, current.
    TCompoundFragment();

    int32_t ColumnBlock = 0;  // nonzero for a column block selection
    int32_t Current = 0;      // index of the current range

    int32_t Count() const { return Size / kRangeBytes; }
    // Resizes to n ranges (new ranges are zeroed); Current := last.
    void SetCount(int32_t n);
    TDocRange* GetRange(int32_t i) {
        VLX_ASSERT(i >= 0 && i < Count());
        return Ranges().data() + i;
    }
    const TDocRange* GetRange(int32_t i) const {
        VLX_ASSERT(i >= 0 && i < Count());
        return Ranges().data() + i;
    }
    TDocRange* CurrentRange() { return GetRange(Current); }
    const TDocRange* CurrentRange() const { return GetRange(Current); }
    std::span<TDocRange> Ranges() { return {reinterpret_cast<TDocRange*>(Data), size_t(Count())}; }
    std::span<const TDocRange> Ranges() const { return {reinterpret_cast<const TDocRange*>(Data), size_t(Count())}; }

    // One zeroed range; ColumnBlock := 0.
    void Clear();
    // One range with these ends; ColumnBlock := 0.
    void SetRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset);
    // The count-changing operations set Current to the last range.
    void Insert(int32_t i, const TDocRange& range);
    void Add(const TDocRange& range) { Insert(Count(), range); }
    void Delete(int32_t i);
    void AddFragment(const TCompoundFragment& other);
    // Copies the ranges and, from another fragment, ColumnBlock. Bytes from a
    // plain buffer are taken in whole ranges.
    void Assign(const TMemory& source) override;

    // Start of the first range .. end of the current range.
    void GetExtent(TDocRange& range) const;
    // Same count and pairwise the same ranges.
    bool SameAs(const TCompoundFragment& other) const;
    // The highest index whose range contains range, -1 when none.
    int32_t IndexOfEnclosing(const TDocRange& range) const;
    // Every range of other lies inside some range of this fragment.
    bool ContainsFragment(const TCompoundFragment& other) const;

    // Sorts the ranges by start, then end; merges overlapping and touching
    // ranges; drops empty ranges while more than one range remains.
    void Normalize();
    // Removes from this fragment whatever other covers, splitting ranges
    // where needed; then normalises.
    void Subtract(const TCompoundFragment& other);

    // Every range follows an edit or a replacement (see AdjustRangeForEdit
    // and AdjustRangeForReplace); a replacement normalises afterwards.
    void AdjustForEdit(const TDocRange& removed, const TDocRange& inserted);
    void AdjustForReplace(const TDocPos& pos, int32_t oldLength, int32_t newLength);

private:
    void CurrentToLast() { Current = Count() - 1; }
};

// True for no fragment at all and for a fragment of exactly one empty range.
bool IsEmptyFragment(const TCompoundFragment* f);
// The tests of PosInRange and PosInRangeInclusive against each range, from the
// last range to the first.
bool PosInFragment(const TDocPos& pos, const TCompoundFragment& f);
bool PosInFragmentInclusive(const TDocPos& pos, const TCompoundFragment& f);

// The fragment pool. Each thread has its own; fragments are taken and given
// back constantly while editing, and taking one from a non-empty pool
// allocates nothing. A thread's pool frees its fragments when the thread ends.
//
// A fragment of one zeroed range, ColumnBlock 0: the one released last, else
// a new one. The caller gives it back with ReleaseFragment.
TCompoundFragment* AcquireFragment();
// Gives f back (nil is ignored); a fragment whose buffer grew above 256 bytes
// frees its storage first. The caller must not touch f afterwards. A
// TSplitView_PaneData belongs to its document and never comes here.
void ReleaseFragment(TCompoundFragment* f) noexcept;
inline void EnsureFragment(TCompoundFragment*& f) {
    if (!f) f = AcquireFragment();
}
// Pooled fragments holding a copy of range, of f, or of range when it is
// given and else of f.
TCompoundFragment* FragmentFromRange(const TDocRange& range);
TCompoundFragment* CloneFragment(const TCompoundFragment& f);
TCompoundFragment* FragmentFromRangeOrClone(const TCompoundFragment& f, const TDocRange* range);
// Fragments held by this thread's pool (for housekeeping and tests).
int32_t PooledFragmentCount();

// Owns a pooled fragment and gives it back when it goes.
struct TFragmentRelease {
    void operator()(TCompoundFragment* f) const { ReleaseFragment(f); }
};
using TPooledFragment = std::unique_ptr<TCompoundFragment, TFragmentRelease>;

// The selection of the other pane of a split view, with that pane's view
// state; switching panes exchanges these with the document's own.
class TSplitView_PaneData final : public TCompoundFragment {
public:
    struct TScroll {
        int32_t X = 0;  // pixels
        int32_t Y = 0;
    };

    TDocPos PaneCaret;
    TScroll PaneScroll;
    int32_t PaneZoom = 100;  // percent
    uint8_t PaneZoomMode = 0;
    uint8_t PaneViewMode = 0;
};

// What an edit leaves to be done after it: repaginate, repaint, place the
// caret, restore a selection, scroll a point into view.
class TPostActions final {
public:
    // FirstPage and ScrollX when there is nothing to do.
    static constexpr int32_t kNone = INT32_MIN;

    // Takes its selection from the pool and resets.
    TPostActions();
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    // FirstPage and ScrollX none, RepaintRange all zero, Selection one empty
    // range; Caret, ScrollY and ScrollPos keep their values.
    void Reset();

    int32_t FirstPage = kNone;  // first page to repaginate
    // The first paragraph whose layout the edit changed (kNone when none;
    // kUnknownPar when pages changed for another reason): nothing before it
    // moves.
    static constexpr int32_t kUnknownPar = -1;
    int32_t FirstChangedPar = kNone;
    TDocRange RepaintRange;     // all zero: repaint everything
    TDocPos Caret;              // where the caret goes
    TPooledFragment Selection;  // the selection to restore
    // A point to scroll into view, in twips relative to the line that holds
    // ScrollPos; ScrollX none scrolls the caret into view instead.
    int32_t ScrollX = kNone;
    int32_t ScrollY = 0;
    TDocPos ScrollPos;
};

}  // namespace vlx
