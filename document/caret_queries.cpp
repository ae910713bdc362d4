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

// Only the paragraph numbers are checked, not the offsets or the order of the two ends. It must
// pass before either paragraph is fetched with doc.Par.
bool ValidRange(const TDoc& doc, const TDocRange& r) {
    return r.Start.Par >= 0 && r.End.Par >= 0 && r.Start.Par < doc.Pars.Count && r.End.Par < doc.Pars.Count;
}

}  // namespace

bool IsSingleBlockSelection(const TDoc& doc) {
    // NormalizeSelection works on a pooled copy, so asking the question leaves the document's own
    // selection as it was.
    TPooledFragment copy(CloneFragment(*doc.Selection));
    doc.NormalizeSelection(*copy);
    return copy->Count() == 1;
}

bool SelectionInTable(const TDoc& doc) {
    // An undefined table value counts as outside a table, so a mixed paragraph format answers
    // false before the ranges are looked at.
    if (doc.CurParFormat.InTable <= 0 || doc.CurParFormat.InTable == int8_t(kUndefined8)) return false;
    if (!doc.HasSelection()) return true;
    // Only the first range is examined; later ranges do not affect the answer.
    const TDocRange& r = *doc.Selection->GetRange(0);
    return SameTable(doc, r.Start.Par, r.End.Par);
}

// A null fragment stands for the document's selection.
bool IsCellSelection(const TDoc& doc, const TCompoundFragment* fragment) {
    const TCompoundFragment& f = fragment ? *fragment : *doc.Selection;
    if (IsEmptyFragment(&f)) return false;
    if (!SameTable(doc, f.GetRange(0)->Start.Par, f.GetRange(f.Count() - 1)->End.Par)) return false;
    for (const TDocRange& r : f.Ranges()) {
        // A range that runs from one cell into another passes at once; only a range within a
        // single cell has to prove that it reaches the cell's end.
        if (!SameCell(doc, r.Start.Par, r.End.Par)) continue;
        const int32_t last = CellLastPar(doc, r.End.Par);
        // If the cell's last paragraph has Length 5, a range ending there at offset 5 passes and
        // one ending at 4 fails. Where the range starts is not tested.
        if (PosBefore(r.End, MakePos(last, doc.Par(last)->Length))) return false;
    }
    return true;
}

bool SelectionIsWholeRows(const TDoc& doc) {
    if (!SelectionInTable(doc) || !doc.HasSelection()) return false;
    // Whole rows are recognised by what SplitRangesAtRows gives back: an empty fragment means yes,
    // anything else no.
    TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
    return IsEmptyFragment(cut.get());
}

bool AtRowEnd(const TDoc& doc) {
    if (!SelectionInTable(doc)) return false;
    // The caret is compared with the paragraph count first, because it may stand past the last
    // paragraph.
    if (!doc.HasSelection()) return doc.Caret.Par < doc.Pars.Count && IsRowEndPar(doc, doc.Caret.Par);
    return SelectionIsWholeRows(doc);
}

bool IsObjectRange(const TDoc& doc, const TDocRange& range) {
    if (IsCollapsedRange(range) || range.Start.Par != range.End.Par) return false;
    // Exactly one character must be covered: offsets 3 to 4 can be an object, 3 to 5 cannot, even
    // if an object stands at 3.
    if (range.End.Offset - range.Start.Offset != 1) return false;
    if (range.Start.Par < 0 || range.Start.Par >= doc.Pars.Count) return false;
    return doc.Par(range.Start.Par)->CharAt(range.Start.Offset) == kPlainObject;
}

bool SelectionIsObject(const TDoc& doc) {
    // The single-selection test comes first, so that range 0 exists when it is fetched.
    return doc.HasSingleSelection() && IsObjectRange(doc, *doc.Selection->GetRange(0));
}

int32_t CaretStory(const TDoc& doc) { return doc.StoryOfPar(doc.Caret.Par); }

int32_t SelectionStory(const TDoc& doc) {
    if (!doc.HasSelection()) return CaretStory(doc);
    // The first range sets the story and the others are compared by their start paragraphs. One
    // that differs makes the result 255, meaning mixed stories.
    const int32_t story = doc.StoryOfPar(doc.Selection->GetRange(0)->Start.Par);
    for (const TDocRange& r : doc.Selection->Ranges())
        if (doc.StoryOfPar(r.Start.Par) != story) return 255;
    return story;
}

// One range must cover the paragraph by itself; two ranges that each cover half of it do not
// count.
bool IsParSelectedWhole(const TDoc& doc, int32_t i) {
    if (i < 0 || i >= doc.Pars.Count) return false;
    for (const TDocRange& r : doc.Selection->Ranges()) {
        if (PosAfter(r.Start, MakePos(i, 0))) continue;
        // With Length 8, a range ending in this paragraph needs offset 8 or more; one ending in a
        // later paragraph covers it anyway.
        if (r.End.Par > i || (r.End.Par == i && r.End.Offset >= doc.Par(i)->Length)) return true;
    }
    return false;
}

bool RangeSplitsRow(const TDoc& doc, const TDocRange& range) {
    // A range inside one cell never splits a row, however little of the cell it covers.
    if (!ValidRange(doc, range) || SameCell(doc, range.Start.Par, range.End.Par)) return false;
    // A start inside a table must be the very beginning of its row, offset 0 of the row's first
    // paragraph.
    if (IsTablePar(doc, range.Start.Par) && PosAfter(range.Start, MakePos(RowFirstPar(doc, range.Start.Par), 0)))
        return true;
    if (IsTablePar(doc, range.End.Par)) {
        const int32_t end = RowEndPar(doc, range.End.Par);
        // Likewise an end inside a table must reach the full length of the row's end paragraph.
        if (PosBefore(range.End, MakePos(end, doc.Par(end)->Length))) return true;
    }
    return false;
}

// ---- notes ----

namespace {

bool InNoteStories(const TDoc& doc, const TDocRange& r) {
    const int32_t first = doc.StoryFirstPar(kStoryFootnotes);
    const int32_t last = doc.StoryLastPar(kStoryEndnotes);
    // Everything from the first footnote paragraph to the last endnote paragraph is one stretch.
    // If it is 40 to 45, a range over 30 to 40 meets it and 46 to 50 does not. With no such
    // paragraphs, first exceeds last.
    return first <= last && r.Start.Par <= last && r.End.Par >= first;
}

// The position of the last character of a note text: the end mark of its
// last paragraph, just before the field's end marker.
bool NoteTextEnd(const TField& note, TDocPos& pos) {
    // At offset 0 there is no character before the end in that paragraph, so pos is left unset and
    // callers must test the result.
    if (note.Range.End.Offset <= 0) return false;
    pos = MakePos(note.Range.End.Par, note.Range.End.Offset - 1);
    return true;
}

}  // namespace

bool RangeHasNoteEnd(TDoc& doc, const TDocRange& range) {
    if (!ValidRange(doc, range) || !InNoteStories(doc, range)) return false;
    // The note texts that meet the range: the ends of those that start
    // before it lie before it too, as note texts do not nest.
    TList* fields = doc.FieldsInRange(range);
    bool found = false;
    for (int32_t i = 0; i < fields->Count && !found; ++i) {
        const TField& f = *fields->ItemAs<TField>(i);
        TDocPos end;
        // The order matters: end is filled by NoteTextEnd and may be read only after that
        // succeeded.
        found = f.Class == kFieldNoteText && NoteTextEnd(f, end) && PosInRange(end, range);
    }
    // The loop stops through found instead of returning, so the list is recycled on a hit as well.
    RecycleList(fields);
    return found;
}

bool SelectionHasNoteEnd(TDoc& doc) {
    for (const TDocRange& r : doc.Selection->Ranges())
        if (RangeHasNoteEnd(doc, r)) return true;
    return false;
}

bool RangeCrossesNotes(TDoc& doc, const TDocRange& range) {
    if (!ValidRange(doc, range) || !doc.IsNotePar(range.Start.Par)) return false;
    const TField* atStart = doc.FindFieldOfClassAt(range.Start, kFieldNoteText);
    // The start of the last paragraph is looked up, so the offset at which the range ends there
    // makes no difference.
    const TField* atEnd = doc.FindFieldOfClassAt(MakePos(range.End.Par, 0), kFieldNoteText);
    // The fields are compared by pointer; two lookups that both find nothing count as the same
    // note.
    return atStart != atEnd;
}

bool SelectionCrossesNotes(TDoc& doc) {
    for (const TDocRange& r : doc.Selection->Ranges())
        if (RangeCrossesNotes(doc, r)) return true;
    return false;
}

bool SelectionInNotes(const TDoc& doc) {
    if (!doc.HasSelection()) return doc.IsNotePar(doc.Caret.Par);
    // One range starting in a note is enough; the ends are not looked at.
    for (const TDocRange& r : doc.Selection->Ranges())
        if (doc.IsNotePar(r.Start.Par)) return true;
    return false;
}

bool IsNoteEndMark(TDoc& doc, const TDocPos& pos) {
    // A document without note paragraphs is answered here, before the field lookup.
    if (doc.StoryParCounts[kStoryFootnotes] + doc.StoryParCounts[kStoryEndnotes] == 0 || !doc.IsNotePar(pos.Par))
        return false;
    const TField* note = doc.FindFieldOfClassAt(pos, kFieldNoteText);
    TDocPos end;
    return note && NoteTextEnd(*note, end) && SameDocPos(end, pos);
}

void CollectNoteTexts(TDoc& doc, int32_t story, TList& list) {
    if (story != kStoryFootnotes && story != kStoryEndnotes) return;
    const int32_t first = doc.StoryFirstPar(story);
    // The story's last paragraph is capped to the paragraphs that exist.
    const int32_t last = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    if (first > last) return;
    for (int32_t p = first; p <= last;) {
        TField* note = doc.FindFieldOfClassAt(MakePos(p, 0), kFieldNoteText);
        // Collecting stops at the first paragraph whose start is in no note text, so any after it
        // are not added.
        if (!note) break;
        list.Add(note);
        // The next note text starts in the paragraph after this one ends.
        p = std::max(note->Range.End.Par, p) + 1;
    }
}

// ---- shapes ----

int32_t CollectSelectedShapes(TDoc& doc, TList* list, TCompoundFragment* fragment, uint32_t options) {
    // The count is returned even when list and fragment are null, so a caller can just count.
    // Shapes from the two lists below add no range to fragment; only those found in the text do.
    int32_t count = 0;
    if (options & kShapesSelectedToo) {
        for (const TList* shapes : {&doc.SelectedShapes, &doc.CarriedShapes})
            for (int32_t i = 0; i < shapes->Count; ++i) {
                ++count;
                if (list) list->Add(shapes->Get<TShape*>(i));
            }
    }
    const bool pictures = options & kShapesPictures;
    const bool rules = options & kShapesRules;
    if (!pictures && !rules) return count;
    // Walking a copy keeps the loop steady if the selection changes meanwhile, for instance when
    // it is itself passed as fragment.
    TPooledFragment ranges(CloneFragment(*doc.Selection));
    for (const TDocRange& r : ranges->Ranges()) {
        if (!ValidRange(doc, r)) continue;
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            TPar& par = *doc.Par(p);
            const bool resolved = par.Flags & kParRunsResolved;
            // The object flags are relied on only once the runs are resolved; until then the
            // paragraph is searched character by character.
            if (resolved && !(par.Flags & (kParHasInlineObject | kParHasHorizontalRule))) continue;
            int32_t from = 0;
            int32_t to = 0;
            RangeInPar(doc, r, p, from, to);
            const TParText text(par);
            // The part of the range in this paragraph is clipped to 0 up to Length, so text.At
            // stays within the text.
            for (int32_t k = std::max(from, 0); k < std::min(to, par.Length); ++k) {
                if (text.At(k) != kPlainObject) continue;
                TShape* shape = ShapeAt(doc, MakePos(p, k));
                // Horizontal rules need kShapesRules and all other shapes need kShapesPictures, so
                // asking for pictures alone skips the rules.
                if (!shape || (shape->IsHorizontalRule() ? !rules : !pictures)) continue;
                ++count;
                // The shape learns where it stands.
                shape->AnchorPar = &par;
                // The anchor is updated even when the caller only counts.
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

bool HasFloatingShapes(const TDoc& doc) {
    // All shapes of the document are considered, not just the selected ones, and the first one in
    // the z-order settles it.
    for (const TShape* s : doc.Shapes)
        if (ShapeInZOrder(*s)) return true;
    return false;
}

}  // namespace vlx
