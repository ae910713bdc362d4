// The caret and the selection: placing and moving the caret, making the
// selection from a range, fitting it to tables, merging neighbouring
// ranges, and what follows a change of the selection.

#include <algorithm>
#include <utility>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/view_preview.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/format.h"
#include "platform/kernel/clock.h"

namespace vlx {

TCaretOptions CaretOptions;

namespace {

bool SamePlace(const TDocPos& a, const TDocPos& b) { return SameDocPos(a, b); }

}  // namespace

// ---- positions ----

int32_t TDoc::ParLength(int32_t i) const {
    if (i < 0 || i >= Pars.Count) throw EDocPosition(vlx::Format("There is no paragraph %d.", {i}));
    return Par(i)->Length;
}

void TDoc::CheckPos(const TDocPos& pos) const {
    if (pos.Par < 0 || pos.Par >= Pars.Count || pos.Offset < 0 || pos.Offset > Par(pos.Par)->Length)
        throw EDocPosition(vlx::Format("The position (%d, %d) lies outside the document.", {pos.Par, pos.Offset}));
}

void TDoc::CheckRange(const TDocRange& range, bool oneStory) const {
    CheckPos(range.Start);
    CheckPos(range.End);
    if (oneStory && StoryOfPar(range.Start.Par) != StoryOfPar(range.End.Par))
        throw EDocPosition("The range runs from one story into another.");
}

// ---- placing the caret ----

void TDoc::PlaceCaret(const TDocPos& pos, uint32_t flags) {
    CheckPos(pos);
    if (flags & kCaretStampTime) CaretTime = GetTickCount();
    if (!State(kStateMouseSelectingLock)) StateFlags[kStateMouseSelecting] = 0;
    if (!State(kStateKeepSelectedShapes) && SelectedShapes.Count > 0) {
        SelectedShapes.Clear();
        ScheduleRepaint(0);
    }
    DropInvalidActiveShape();

    const TDocPos old = Caret;
    Caret = pos;
    // At the end of a drop cap's letters the caret stands on the first line
    // of the text beside them, not behind the large letters.
    if (Caret.Line == 0) {
        TPar& par = *Par(Caret.Par);
        if ((par.Flags & kParHasDropCap) && par.LineCount() > 1) {
            RebuildFieldIndex();
            if (TField* cap = FieldIndex().DropCapOfPar(Caret.Par)) {
                const TDocRange& range = FieldRange(*cap);
                if (range.End.Par == Caret.Par && range.End.Offset == Caret.Offset) Caret.Line = 1;
            }
        }
    }
    // At the very end of a line, right after the column, line or page break
    // that ends it, the caret steps back before the break. (An offset behind
    // a paragraph's closing mark stays as placed.)
    if (!(flags & kCaretExact) && !HasSelection()) {
        TPar& par = *Par(Caret.Par);
        const TLine* line = Caret.Line >= 0 && Caret.Line < par.LineCount() ? par.LineAt(Caret.Line) : nullptr;
        const char16_t before = Caret.Offset > 0 ? par.CharAt(Caret.Offset - 1) : 0;
        if (line && Caret.Offset == line->First + line->Count && before >= kCharColumnBreak &&
            before <= kCharPageBreak) {
            --Caret.Offset;
            PaginateToPos(Caret, kLineEarlier);
        }
    }
    if (!HasSelection()) flags &= ~uint32_t(kCaretCollapse);
    if (flags & kCaretCollapse) ClearSelection(kSelectNoRefresh);
    // The caret shape and scrolling follow the caret unless told not to;
    // with kCaretOnlyIfChanged only when the caret moved or the selection
    // was collapsed.
    const bool changed = !SamePlace(old, Caret) || old.Line != Caret.Line || (flags & kCaretCollapse);
    // The fields cached for the old caret no longer apply.
    if (!SamePlace(old, Caret) || (flags & kCaretCollapse)) StateFlags[kStateSelectionFieldsValid] = 0;
    if (!(flags & kCaretNoDisplay) && (!(flags & kCaretOnlyIfChanged) || changed)) {
        // Without a selection the current formats are the caret's: the
        // commands and the keys that read them see where the caret is.
        TakeCaretFormats();
        UpdateCaretShape();
        ComputeCaretPos();
        ScrollCaretIntoView(0);
        // The bars and the status bar follow the caret.
        if (Form && Form->HasFocus) {
            SetSystemCaretPos();
            Form->ShowSystemCaret(true);
            RequestUiRefresh();
        }
    }
    // The word typed last is checked once the caret leaves it (while a
    // character is typed, the typing code sees to it). Inside an operation
    // the text is not laid out yet: the operation repaints.
    if (!State(kStateSingleChar)) CheckPendingSpellingIfCaretLeft(*this, OpenOperations.Count == 0);
    StateFlags[kStateUntouched] = 0;
    // The cell where a cell-wise command started is forgotten once the
    // caret leaves it.
    if (CellCommandPar != kUndefined32 &&
        (!IsTablePar(*this, Caret.Par) || CellCommandPar >= Pars.Count || !IsTablePar(*this, CellCommandPar) ||
         CellFirstPar(*this, Caret.Par) != CellFirstPar(*this, CellCommandPar)))
        CellCommandPar = kUndefined32;
}

void TDoc::PlaceCaretAt(int32_t par, int32_t offset, uint32_t flags, int32_t lineHint) {
    if (par < 0 || par >= Pars.Count || offset < 0)
        throw EDocPosition(vlx::Format("The position (%d, %d) lies outside the document.", {par, offset}));
    // Paragraphs of covered cells are not shown: the caret goes on to the
    // start of the next one that is.
    while (par + 1 < Pars.Count && IsVMergeContinuation(*this, par)) {
        ++par;
        offset = 0;
    }
    TDocPos pos;
    MakeDocPos(par, std::min(offset, ParLength(par)), pos);
    pos.Page = 0;
    pos.Line = lineHint;
    PaginateToPos(pos, lineHint);
    PlaceCaret(pos, flags);
}

void TDoc::MoveCaretTo(const TDocPos& target, int32_t mode, int32_t key) {
    CheckPos(target);
    TDocRange spotlight;
    SpotlightRect(spotlight);
    InvalidateSpotlight();
    TStateFlag moving(*this, kStateCaretMoving);

    TDocPos pos = target;
    while (pos.Par + 1 < Pars.Count && IsParHidden(pos.Par)) MakeDocPos(pos.Par + 1, 0, pos);
    const bool caretKey = CaretOptions.CaretKeyFlag && key >= kKeyEnd && key <= kKeyDown;
    TStateFlag keyFlag(*this, kStateCaretKey, caretKey || State(kStateCaretKey));
    PaginateToPos(pos, pos.Line);

    uint32_t flags = kCaretOnlyIfChanged;
    if (mode == kMoveCollapse) {
        flags |= kCaretCollapse;
    } else if (mode == kMoveExtend) {
        const bool hadSelection = HasSelection();
        if (!hadSelection) Anchor = Caret;
        // A target at the start of a later paragraph selects up to the end
        // of the paragraph before it.
        if (pos.Offset == 0 && pos.Par > Anchor.Par)
            SelectRange(Anchor.Par, Anchor.Offset, kSelectNoRefresh, kParEndOffset, pos.Par - 1);
        else
            SelectRange(Anchor.Par, Anchor.Offset, kSelectNoRefresh, pos.Offset, pos.Par);
        if (hadSelection && !HasSelection()) {
            pos = Anchor;
            flags = 0;
        }
        if (hadSelection != HasSelection()) RequestUiRefresh();
    }
    PlaceCaret(pos, flags);

    if (IsSpotlightOn()) {
        TDocRange now;
        SpotlightRect(now);
        if (!SameRange(now, spotlight))
            Repaint();
        else
            StateFlags[kStateSpotlightUpdate] = 0;
    }
    vlx::StartSelectionInstances(*this);
}

TDocRange TDoc::NavigationRange() const {
    TDocRange range = State(kStateBodyAndNotesKeys) ? BodyAndNotesRange(*this) : CurrentStoryRange(*this);
    if (range.End.Par >= 0 && range.End.Par < Pars.Count) {
        const int32_t visible = NearestVisiblePar(range.End.Par);
        MakeDocPos(visible, Par(visible)->Length, range.End);
    }
    return range;
}

// ---- selecting ----

void TDoc::SelectRange(int32_t startPar, int32_t startOffset, uint32_t flags, int32_t endOffset, int32_t endPar) {
    // Refuse what lies outside the document before anything changes.
    if (startOffset < 0 || endOffset < 0) throw EDocPosition("A selection cannot start or end at a negative offset.");
    TDocRange range;
    MakeDocRange(startPar, startOffset, endPar, endOffset, range);
    range.Start.Offset = std::min(startOffset, ParLength(startPar));
    range.End.Offset = std::min(endOffset, ParLength(endPar));
    CheckRange(range, true);

    vlx::StopSelectionInstances(*this);
    if (!State(kStateMouseSelectingLock)) StateFlags[kStateMouseSelecting] = 0;
    TPooledFragment old;
    if (!(flags & (kSelectReplaceKept | kSelectSilent))) old.reset(CloneFragment(*Selection));

    // The anchor stays where the user started unless it falls outside.
    TDocPos lo = range.Start;
    TDocPos hi = range.End;
    if (PosAfter(lo, hi)) std::swap(lo, hi);
    if (!HasSelection() || PosBefore(Anchor, lo) || PosAfter(Anchor, hi)) Anchor = range.Start;

    ClampRange(range.Start, range.End, true);
    if ((flags & kSelectReplaceKept) || !(flags & kSelectAddToKept)) {
        Selection->Clear();
        KeptRanges->Clear();
    } else {
        Selection->Assign(*KeptRanges);
        Selection->Insert(0, TDocRange{});
    }
    Selection->ColumnBlock = 0;
    range.Start.Line = kLineLater;
    *Selection->GetRange(0) = range;
    AdjustSelectionToTables();
    if (Selection->Count() == 0) Selection->Clear();
    if (!(flags & kSelectSilent)) SelectionChanged();

    if (!State(kStateNoSelectionRepaint)) {
        if (!old) {
            if (HasSelection()) RepaintFragment(*Selection);
        } else if (old->Count() == 1 && Selection->Count() == 1) {
            const TDocRange before = *old->GetRange(0);
            const TDocRange now = *Selection->GetRange(0);
            const bool objectInside = IsObjectRange(*this, before) && CompareDocPos(now.Start, before.Start) <= 0 &&
                                      CompareDocPos(before.End, now.End) <= 0;
            RepaintSelectionChange(objectInside ? TDocRange{} : before);
        } else if (!HasSelection()) {
            RepaintFragment(*old);
        } else {
            TDocRange a;
            TDocRange b;
            old->GetExtent(a);
            Selection->GetExtent(b);
            TDocRange span;
            span.Start = PosBefore(a.Start, b.Start) ? a.Start : b.Start;
            span.End = PosAfter(a.End, b.End) ? a.End : b.End;
            RepaintFragment(span);
        }
    }
    if (!(flags & kSelectNoRefresh)) RequestUiRefresh();
}

void TDoc::SelectDocRange(const TDocRange& range, uint32_t flags) {
    SelectRange(range.Start.Par, range.Start.Offset, flags, range.End.Offset, range.End.Par);
}

void TDoc::SelectInPar(int32_t par, int32_t offset, int32_t length, uint32_t flags) {
    if (offset < 0 || length < 0) throw EDocPosition("A selection cannot have a negative offset or length.");
    SelectRange(par, offset, flags, int32_t(std::min<int64_t>(int64_t(offset) + length, kParEndOffset)), par);
}

void TDoc::SelectSpan(const TDocSpan& span, uint32_t flags) {
    SelectInPar(span.Pos.Par, span.Pos.Offset, span.Length, flags);
}

void TDoc::SnapAnchor() {
    if (!HasSelection()) return;
    for (int32_t i = Selection->Count() - 1; i >= 0; --i) {
        const TDocRange& r = *Selection->GetRange(i);
        if (!PosInRangeInclusive(Anchor, r)) continue;
        if (SamePlace(Anchor, r.Start) || SamePlace(Anchor, r.End)) return;
        // The nearer end; equal distances go to the start.
        const bool toStart = r.Start.Par == r.End.Par
                                     ? int64_t(r.End.Offset) - Anchor.Offset >= int64_t(Anchor.Offset) - r.Start.Offset
                                     : int64_t(r.End.Par) - Anchor.Par >= int64_t(Anchor.Par) - r.Start.Par;
        Anchor = toStart ? r.Start : r.End;
        return;
    }
}

void TDoc::ClearSelection(uint32_t flags) {
    if (HasSelection()) SelectInPar(0, 0, 0, flags);
}

void TDoc::KeepSelectionRanges() {
    KeptRanges->Assign(*Selection);
    SplitRangesAtCells(*KeptRanges);
}

// ---- clamping, normalising, tables ----

void TDoc::ClampRange(TDocPos& start, TDocPos& end, bool tables) const {
    if (start.Par < 0 || end.Par < 0 || start.Par >= Pars.Count || end.Par >= Pars.Count) {
        MakeDocPos(0, 0, start);
        MakeDocPos(0, 0, end);
        return;
    }
    start.Offset = std::clamp(start.Offset, 0, Par(start.Par)->Length);
    end.Offset = std::clamp(end.Offset, 0, Par(end.Par)->Length);
    if (PosAfter(start, end)) std::swap(start, end);
    // A start behind an end mark begins the next paragraph instead, but
    // never leaves its story or its table cell.
    const int32_t startLen = Par(start.Par)->Length;
    if (start.Offset == startLen && start.Par < StoryLastPar(StoryOfPar(start.Par)) &&
        (!IsTablePar(*this, start.Par) || CellLastPar(*this, start.Par) > start.Par))
        MakeDocPos(start.Par + 1, 0, start);
    // An end at the start of a later paragraph ends the paragraph before.
    if (end.Offset == 0 && end.Par > start.Par && !(tables && IsTablePar(*this, end.Par)))
        MakeDocPos(end.Par - 1, Par(end.Par - 1)->Length, end);
    if (PosBefore(end, start)) end = start;
}

namespace {

bool AtCellStart(const TDoc& doc, const TDocPos& p) { return p.Offset == 0 && CellFirstPar(doc, p.Par) == p.Par; }
bool AtCellEnd(const TDoc& doc, const TDocPos& p) {
    return CellLastPar(doc, p.Par) == p.Par && p.Offset == doc.Par(p.Par)->Length;
}
TDocPos RowStartPos(const TDoc& doc, int32_t i) { return MakePos(RowFirstPar(doc, i), 0); }
TDocPos RowEndPos(const TDoc& doc, int32_t i) {
    const int32_t end = RowEndPar(doc, i);
    return MakePos(end, doc.Par(end)->Length);
}

// The table tests of the two passes that merge neighbouring ranges.
bool FirstPassJoins(const TDoc& doc, const TDocRange& a, const TDocRange& b) {
    for (const int32_t p : {a.Start.Par, a.End.Par, b.Start.Par, b.End.Par})
        if (!IsTablePar(doc, p)) return false;
    if (SameCell(doc, a.Start.Par, b.Start.Par) && SameCell(doc, a.End.Par, b.End.Par)) return true;
    const int32_t row = RowFirstPar(doc, a.Start.Par);
    return RowFirstPar(doc, a.End.Par) == row && RowFirstPar(doc, b.Start.Par) == row &&
           RowFirstPar(doc, b.End.Par) == row && AtCellStart(doc, a.Start) && AtCellEnd(doc, b.End);
}

bool SecondPassJoins(const TDoc& doc, const TDocRange& a, const TDocRange& b) {
    if (IsTablePar(doc, a.End.Par)) {
        if (!SameDocPos(a.End, RowEndPos(doc, a.End.Par))) return false;
        if (PosAfter(a.Start, RowStartPos(doc, a.End.Par))) return false;
    }
    if (!IsTablePar(doc, b.Start.Par)) return true;
    return SameDocPos(b.Start, RowStartPos(doc, b.Start.Par)) && !PosBefore(b.End, RowEndPos(doc, b.Start.Par));
}

}  // namespace

void TDoc::NormalizeSelection(TCompoundFragment& fragment) const {
    // A range through the end of its cell's last paragraph takes the whole
    // cell.
    for (TDocRange& r : fragment.Ranges()) {
        if (r.Start.Par != r.End.Par || r.Start.Par < 0 || r.Start.Par >= Pars.Count) continue;
        if (!IsTablePar(*this, r.Start.Par) || r.End.Offset != Par(r.End.Par)->Length) continue;
        if (CellLastPar(*this, r.End.Par) == r.End.Par) MakeDocPos(CellFirstPar(*this, r.End.Par), 0, r.Start);
    }
    fragment.Normalize();
    auto valid = [&](const TDocRange& r) {
        return r.Start.Par >= 0 && r.End.Par >= 0 && r.Start.Par < Pars.Count && r.End.Par < Pars.Count;
    };
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t n = fragment.Count() - 1; n >= 1; --n) {
            TDocRange& a = *fragment.GetRange(n - 1);
            const TDocRange b = *fragment.GetRange(n);
            if (!valid(a) || !valid(b)) continue;
            if (b.Start.Offset != 0 || b.Start.Par != a.End.Par + 1) continue;
            if (a.End.Offset != Par(a.End.Par)->Length) continue;
            if (StoryOfPar(a.Start.Par) != StoryOfPar(b.Start.Par)) continue;
            const bool tableJoin = IsTablePar(*this, a.End.Par) || IsTablePar(*this, b.Start.Par);
            if (tableJoin && !(pass == 0 ? FirstPassJoins(*this, a, b) : SecondPassJoins(*this, a, b))) continue;
            a.End = b.End;
            fragment.Delete(n);
        }
    }
}

void TDoc::AdjustSelectionToTables() {
    if (IsEmptyFragment(Selection.get())) return;
    if (Selection->Count() == 1) {
        const TDocRange& r = *Selection->GetRange(0);
        if (IsTablePar(*this, r.Start.Par)) {
            TDocRange table;
            GetTableRange(*this, r.Start.Par, table);
            if (SameRange(r, table)) return;
        }
    }
    for (int32_t i = Selection->Count() - 1; i >= 0; --i) {
        TDocRange r = *Selection->GetRange(i);
        ClampRange(r.Start, r.End, true);
        const bool startInTable = IsTablePar(*this, r.Start.Par);
        const bool endInTable = IsTablePar(*this, r.End.Par);
        // A range inside one cell that runs to the cell's end takes the
        // whole cell. (Only from inside: a range from an earlier cell keeps
        // its start, or the selection would shrink to the last cell.)
        if (endInTable) {
            const TDocPos cellStart = MakePos(CellFirstPar(*this, r.End.Par), 0);
            if (!PosBefore(r.Start, cellStart) && AtCellEnd(*this, r.End)) r.Start = cellStart;
        }
        *Selection->GetRange(i) = r;
        if (r.Start.Par == r.End.Par || (!startInTable && !endInTable)) continue;
        if (startInTable && endInTable && SameTable(*this, r.Start.Par, r.End.Par) && !State(kStateColumnBlock) &&
            CellLastPar(*this, r.Start.Par) < r.End.Par) {
            // A block of cells: the rows from the start cell's to the end
            // cell's, the columns spanned by the two cells.
            int32_t l1, r1, l2, r2;
            GetCellEdges(*this, r.Start.Par, l1, r1);
            GetCellEdges(*this, r.End.Par, l2, r2);
            TDocRange table;
            GetTableRange(*this, r.Start.Par, table);
            int32_t fromRow = 0;
            int32_t toRow = 0;
            for (int32_t p = table.Start.Par; p <= r.End.Par; p = RowEndPar(*this, p) + 1) {
                if (RowEndPar(*this, p) < r.Start.Par) ++fromRow;
                if (RowEndPar(*this, p) < r.End.Par) ++toRow;
            }
            PaginateToPar(table.End.Par);
            TPooledFragment cells(CellsInColumnSpan(*this, table, fromRow, std::min(l1, l2), std::max(r1, r2), toRow));
            Selection->Delete(i);
            for (int32_t k = cells->Count() - 1; k >= 0; --k)
                if (!IsCollapsedRange(*cells->GetRange(k))) Selection->Insert(i, *cells->GetRange(k));
            continue;
        }
        if (startInTable) r.Start = RowStartPos(*this, r.Start.Par);
        if (endInTable) r.End = RowEndPos(*this, r.End.Par);
        *Selection->GetRange(i) = r;
    }
    if (Selection->Count() == 0) Selection->Clear();
    NormalizeSelection(*Selection);
}

void TDoc::SplitRangesAtCells(TCompoundFragment& fragment) const {
    TPooledFragment pieces(AcquireFragment());
    pieces->SetCount(0);
    for (int32_t i = fragment.Count() - 1; i >= 0; --i) {
        TDocRange r = *fragment.GetRange(i);
        if (r.Start.Par < 0 || r.End.Par >= Pars.Count || PosAfter(r.Start, r.End)) continue;
        bool alive = true;
        for (int32_t p = r.End.Par; alive && p >= r.Start.Par && p >= 0;) {
            if (!IsTablePar(*this, p) || IsRowEndPar(*this, p)) {
                --p;
                continue;
            }
            const int32_t first = CellFirstPar(*this, p);
            const int32_t last = CellLastPar(*this, p);
            const TDocPos cellStart = MakePos(first, 0);
            const TDocPos cellEnd = MakePos(last, Par(last)->Length);
            const bool split =
                    PosAfter(cellStart, r.Start) || (SameDocPos(cellStart, r.Start) && PosBefore(cellEnd, r.End));
            if (split) {
                TDocRange after;
                MakeRangeFromPositions(MakePos(last + 1, 0), r.End, after);
                if (last + 1 < Pars.Count && PosBefore(after.Start, after.End)) pieces->Add(after);
                TDocRange cell;
                MakeRangeFromPositions(cellStart, PosBefore(r.End, cellEnd) ? r.End : cellEnd, cell);
                if (PosBefore(cell.Start, cell.End)) pieces->Add(cell);
                if (first == 0) {
                    alive = false;
                } else {
                    MakeDocPos(first - 1, Par(first - 1)->Length, r.End);
                    alive = !PosBefore(r.End, r.Start);
                }
            }
            p = first - 1;
        }
        if (alive)
            *fragment.GetRange(i) = r;
        else
            fragment.Delete(i);
    }
    fragment.AddFragment(*pieces);
    if (fragment.Count() == 0) fragment.Clear();
    fragment.Normalize();
}

// ---- after a change of the selection ----

void TDoc::DropInvalidActiveShape() {
    if (!ActiveShape) return;
    const int32_t wrap = ActiveShape->Props.WrapType;
    if (SelectedShapes.IndexOf(ActiveShape) < 0 || (wrap != kWrapTight && wrap != kWrapThrough)) ActiveShape = nullptr;
}

void TDoc::TakeCaretFormats() {
    if (HasSelection() || Caret.Par < 0 || Caret.Par >= Pars.Count) return;
    CurParFormat = Par(Caret.Par)->Format;
    if (!State(kStateKeepCharFormat)) CharFormatAt(Caret, CurCharFormat);
}

void TDoc::SelectionChanged() {
    if (!State(kStateKeepSelectedShapes) && SelectedShapes.Count > 0) {
        SelectedShapes.Clear();
        ScheduleRepaint(0);
    }
    CarriedShapes.Clear();
    for (int32_t i = SelectedShapes.Count - 1; i >= 0; --i) {
        const TShape* shape = SelectedShapes.Item(i);
        const int32_t anchor = shape->AnchorPar ? Pars.IndexOf(shape->AnchorPar) : -1;
        if (anchor >= 0 && IsParSelectedWhole(*this, anchor)) SelectedShapes.Delete(i);
    }
    DropInvalidActiveShape();
    vlx::StopSelectionInstances(*this);
    // The fields cached for the old selection no longer apply.
    StateFlags[kStateSelectionFieldsValid] = 0;

    UnfoldedSelection->Assign(*Selection);
    if (HasSelection()) {
        // Blocks under collapsed headings would be cut out of the selection
        // here (see docs/pending.md); the blocks are brought up to date.
        UpdateCollapsedBlocks();
        MergedParFormat(*Selection, CurParFormat);
        MergedCharFormat(*Selection, CurCharFormat);
    } else {
        TakeCaretFormats();
    }

    // Text selected: the word typed last is checked.
    if (HasSelection() && !State(kStateSingleChar)) CheckPendingSpellingIfCaretLeft(*this, OpenOperations.Count == 0);

    if (HasSelection() && HasFloatingShapes(*this)) {
        for (const TDocRange& r : Selection->Ranges()) {
            const int32_t first = r.Start.Offset > 0 ? r.Start.Par + 1 : r.Start.Par;
            const int32_t last = r.End.Offset < Par(r.End.Par)->Length ? r.End.Par - 1 : r.End.Par;
            for (int32_t p = first; p <= last; ++p) {
                const TList& anchored = Par(p)->Extra().AnchoredShapes;
                for (int32_t k = 0; k < anchored.Count; ++k) CarriedShapes.AddUnique(anchored.Get<TShape*>(k));
            }
        }
    }
}

bool TDoc::SameSelection(const TCompoundFragment& a, const TCompoundFragment& b) const {
    TPooledFragment x(CloneFragment(a));
    TPooledFragment y(CloneFragment(b));
    NormalizeSelection(*x);
    NormalizeSelection(*y);
    return x->SameAs(*y);
}

// ---- repainting the selection ----

void TDoc::RepaintFragment(const TCompoundFragment& fragment) {
    for (const TDocRange& r : fragment.Ranges()) {
        if (r.Start.Par < 0 || r.End.Par >= Pars.Count) {
            Repaint();
            return;
        }
    }
    if (IsSpotlightOn()) {
        TDocRange now;
        SpotlightRect(now);
        if (!SameRange(now, SpotlightRange)) {
            SpotlightRange = now;
            Repaint();
            return;
        }
    }
    Paint(&fragment);
}

void TDoc::RepaintFragment(const TDocRange& range) {
    TPooledFragment f(FragmentFromRange(range));
    RepaintFragment(*f);
}

void TDoc::RepaintSelectionChange(const TDocRange& oldRange) {
    TDocRange extent;
    Selection->GetExtent(extent);
    TDocRange a;
    TDocRange b;
    const int32_t n = RangeDifference(a, b, oldRange, extent);
    if (n == 0) return;
    TPooledFragment f(FragmentFromRange(a));
    if (n == 2) f->Add(b);
    RepaintFragment(*f);
}

// ---- what the selection answers by itself ----

bool TDocSelectionState::HasSelection() const { return !IsEmptyFragment(Selection.get()); }

bool TDocSelectionState::HasSingleSelection() const { return Selection->Count() == 1 && HasSelection(); }

TDocPos TDocSelectionState::SelStartPos() const { return HasSelection() ? Selection->GetRange(0)->Start : Caret; }

TDocPos TDocSelectionState::SingleSelStartPos() const {
    return HasSingleSelection() ? Selection->GetRange(0)->Start : Caret;
}

bool TDocSelectionState::PosInSelection(const TDocPos& pos) const { return PosInFragment(pos, *Selection); }

}  // namespace vlx
