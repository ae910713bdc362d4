// Questions about the selection that look at the text: is it one block, an
// object, whole table cells or rows, in which story, in the notes; and the
// shapes it holds. Whether there is a selection and where it starts the
// selection answers by itself (caret.cpp).

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/text_support.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

bool ValidRange(const TDoc& doc, const TDocRange& r) {
    return r.Start.Par >= 0 && r.End.Par >= 0 && r.Start.Par < doc.Pars.Count && r.End.Par < doc.Pars.Count;
}

}  // namespace

bool TDoc::IsSingleBlockSelection() const {
    TPooledFragment copy(CloneFragment(*Selection));
    NormalizeSelection(*copy);
    return copy->Count() == 1;
}

bool TDoc::SelectionInTable() const {
    if (CurParFormat.InTable <= 0 || CurParFormat.InTable == int8_t(kUndefined8)) return false;
    if (!HasSelection()) return true;
    const TDocRange& r = *Selection->GetRange(0);
    return SameTable(*this, r.Start.Par, r.End.Par);
}

bool TDoc::IsCellSelection(const TCompoundFragment* fragment) const {
    const TCompoundFragment& f = fragment ? *fragment : *Selection;
    if (IsEmptyFragment(&f)) return false;
    if (!SameTable(*this, f.GetRange(0)->Start.Par, f.GetRange(f.Count() - 1)->End.Par)) return false;
    for (const TDocRange& r : f.Ranges()) {
        if (!SameCell(*this, r.Start.Par, r.End.Par)) continue;
        const int32_t last = CellLastPar(*this, r.End.Par);
        if (PosBefore(r.End, MakePos(last, Par(last)->Length))) return false;
    }
    return true;
}

bool TDoc::SelectionIsWholeRows() const {
    if (!SelectionInTable() || !HasSelection()) return false;
    TPooledFragment cut(SplitRangesAtRows(*this, *Selection));
    return IsEmptyFragment(cut.get());
}

bool TDoc::AtRowEnd() const {
    if (!SelectionInTable()) return false;
    if (!HasSelection()) return Caret.Par < Pars.Count && IsRowEndPar(*this, Caret.Par);
    return SelectionIsWholeRows();
}

bool TDoc::IsObjectRange(const TDocRange& range) const {
    if (IsCollapsedRange(range) || range.Start.Par != range.End.Par) return false;
    if (range.End.Offset - range.Start.Offset != 1) return false;
    if (range.Start.Par < 0 || range.Start.Par >= Pars.Count) return false;
    return Par(range.Start.Par)->CharAt(range.Start.Offset) == kPlainObject;
}

bool TDoc::SelectionIsObject() const { return HasSingleSelection() && IsObjectRange(*Selection->GetRange(0)); }

int32_t TDoc::CaretStory() const { return StoryOfPar(Caret.Par); }

int32_t TDoc::SelectionStory() const {
    if (!HasSelection()) return CaretStory();
    const int32_t story = StoryOfPar(Selection->GetRange(0)->Start.Par);
    for (const TDocRange& r : Selection->Ranges())
        if (StoryOfPar(r.Start.Par) != story) return 255;
    return story;
}

bool TDoc::IsParSelectedWhole(int32_t i) const {
    if (i < 0 || i >= Pars.Count) return false;
    for (const TDocRange& r : Selection->Ranges()) {
        if (PosAfter(r.Start, MakePos(i, 0))) continue;
        if (r.End.Par > i || (r.End.Par == i && r.End.Offset >= Par(i)->Length)) return true;
    }
    return false;
}

bool TDoc::FragmentHasHeading(const TCompoundFragment& fragment) const {
    for (const TDocRange& r : fragment.Ranges()) {
        if (!ValidRange(*this, r)) continue;
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            const TStyle* style = Par(p)->Style();
            if (style && IsHeadingStyle(*style)) return true;
        }
    }
    return false;
}

bool TDoc::SelectionHasHeading() const {
    if (HasSelection()) return FragmentHasHeading(*Selection);
    if (Caret.Par < 0 || Caret.Par >= Pars.Count) return false;
    const TStyle* style = Par(Caret.Par)->Style();
    return style && IsHeadingStyle(*style);
}

bool TDoc::RangeSplitsRow(const TDocRange& range) const {
    if (!ValidRange(*this, range) || SameCell(*this, range.Start.Par, range.End.Par)) return false;
    if (IsTablePar(*this, range.Start.Par) && PosAfter(range.Start, MakePos(RowFirstPar(*this, range.Start.Par), 0)))
        return true;
    if (IsTablePar(*this, range.End.Par)) {
        const int32_t end = RowEndPar(*this, range.End.Par);
        if (PosBefore(range.End, MakePos(end, Par(end)->Length))) return true;
    }
    return false;
}

// ---- notes ----

namespace {

bool InNoteStories(const TDoc& doc, const TDocRange& r) {
    const int32_t first = doc.StoryFirstPar(kStoryFootnotes);
    const int32_t last = doc.StoryLastPar(kStoryEndnotes);
    return first <= last && r.Start.Par <= last && r.End.Par >= first;
}

// The position of the last character of a note text: the end mark of its
// last paragraph, just before the field's end marker.
bool NoteTextEnd(const TField& note, TDocPos& pos) {
    if (note.Range.End.Offset <= 0) return false;
    pos = MakePos(note.Range.End.Par, note.Range.End.Offset - 1);
    return true;
}

}  // namespace

bool TDoc::RangeHasNoteEnd(const TDocRange& range) {
    if (!ValidRange(*this, range) || !InNoteStories(*this, range)) return false;
    // The note texts that meet the range: the ends of those that start
    // before it lie before it too, as note texts do not nest.
    TList* fields = FieldsInRange(range);
    bool found = false;
    for (int32_t i = 0; i < fields->Count && !found; ++i) {
        const TField& f = *fields->ItemAs<TField>(i);
        TDocPos end;
        found = f.Class == kFieldNoteText && NoteTextEnd(f, end) && PosInRange(end, range);
    }
    RecycleList(fields);
    return found;
}

bool TDoc::SelectionHasNoteEnd() {
    for (const TDocRange& r : Selection->Ranges())
        if (RangeHasNoteEnd(r)) return true;
    return false;
}

bool TDoc::RangeCrossesNotes(const TDocRange& range) {
    if (!ValidRange(*this, range) || !IsNotePar(range.Start.Par)) return false;
    const TField* atStart = FindFieldOfClassAt(range.Start, kFieldNoteText);
    const TField* atEnd = FindFieldOfClassAt(MakePos(range.End.Par, 0), kFieldNoteText);
    return atStart != atEnd;
}

bool TDoc::SelectionCrossesNotes() {
    for (const TDocRange& r : Selection->Ranges())
        if (RangeCrossesNotes(r)) return true;
    return false;
}

bool TDoc::SelectionInNotes() const {
    if (!HasSelection()) return IsNotePar(Caret.Par);
    for (const TDocRange& r : Selection->Ranges())
        if (IsNotePar(r.Start.Par)) return true;
    return false;
}

bool TDoc::IsNoteEndMark(const TDocPos& pos) {
    if (StoryParCounts[kStoryFootnotes] + StoryParCounts[kStoryEndnotes] == 0 || !IsNotePar(pos.Par)) return false;
    const TField* note = FindFieldOfClassAt(pos, kFieldNoteText);
    TDocPos end;
    return note && NoteTextEnd(*note, end) && SameDocPos(end, pos);
}

void TDoc::CollectNoteTexts(int32_t story, TList& list) {
    if (story != kStoryFootnotes && story != kStoryEndnotes) return;
    const int32_t first = StoryFirstPar(story);
    const int32_t last = std::min(StoryLastPar(story), Pars.Count - 1);
    if (first > last) return;
    for (int32_t p = first; p <= last;) {
        TField* note = FindFieldOfClassAt(MakePos(p, 0), kFieldNoteText);
        if (!note) break;
        list.Add(note);
        // The next note text starts in the paragraph after this one ends.
        p = std::max(note->Range.End.Par, p) + 1;
    }
}

// ---- shapes ----

int32_t TDoc::CollectSelectedShapes(TList* list, TCompoundFragment* fragment, uint32_t options) {
    int32_t count = 0;
    if (options & kShapesSelectedToo) {
        for (const TList* shapes : {&SelectedShapes, &CarriedShapes})
            for (int32_t i = 0; i < shapes->Count; ++i) {
                ++count;
                if (list) list->Add(shapes->Get<TShape*>(i));
            }
    }
    const bool pictures = options & kShapesPictures;
    const bool rules = options & kShapesRules;
    if (!pictures && !rules) return count;
    TPooledFragment ranges(CloneFragment(*Selection));
    for (const TDocRange& r : ranges->Ranges()) {
        if (!ValidRange(*this, r)) continue;
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            TPar& par = *Par(p);
            const bool resolved = par.Flags & kParRunsResolved;
            if (resolved && !(par.Flags & (kParHasInlineObject | kParHasHorizontalRule))) continue;
            int32_t from = 0;
            int32_t to = 0;
            RangeInPar(r, p, from, to);
            const TParText text(par);
            for (int32_t k = std::max(from, 0); k < std::min(to, par.Length); ++k) {
                if (text.At(k) != kPlainObject) continue;
                TShape* shape = ShapeAt(MakePos(p, k));
                if (!shape || (shape->IsHorizontalRule() ? !rules : !pictures)) continue;
                ++count;
                // The shape learns where it stands.
                shape->AnchorPar = &par;
                shape->AnchorOffset = k;
                if (list) list->Add(shape);
                if (fragment) {
                    TDocRange one;
                    MakeCharRange(p, k, one);
                    fragment->Add(one);
                }
            }
        }
    }
    return count;
}

bool TDoc::HasFloatingShapes() const {
    for (const TShape* s : Shapes)
        if (ShapeInZOrder(*s)) return true;
    return false;
}

}  // namespace vlx
