// Field markers across edits: which markers an insertion or deletion takes
// out and puts back, the recorded steps that move, insert and remove a
// field's markers, the order of note texts after their reference marks
// moved, hyperlinks that show their address following edits of that text,
// and the upkeep of drop caps around typing and edits.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_index_follow.h"
#include "document/field_instructions.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/handles.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// A field marker found in the text: its field, which marker (0 start, 1
// end) and the position it stands at.
struct TFoundMarker {
    TField* Field = nullptr;
    uint8_t Which = 0;
    TDocPos Pos;
};

bool SamePos(const TDocPos& a, const TDocPos& b) { return a.Par == b.Par && a.Offset == b.Offset; }

// Every marker standing at a position from start to end (both included),
// in text order.
void CollectMarkers(const TDoc& doc, const TDocPos& start, const TDocPos& end, std::vector<TFoundMarker>& out) {
    for (int32_t p = std::max(start.Par, 0); p <= std::min(end.Par, doc.Pars.Count - 1); ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        const bool first = p == start.Par;
        const bool last = p == end.Par;
        int32_t position = 0;
        for (int32_t at = 0; at < t.Size;) {
            if (last && position > end.Offset) break;
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize) {
                const uint8_t code = EscapeCode(t.Data + at);
                if (IsFieldMarkerCode(code) && (!first || position >= start.Offset)) {
                    if (TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at))))
                        out.push_back({f, uint8_t(code == kEscFieldEnd ? 1 : 0), TDocPos{p, position, 0, 0}});
                }
                if (IsPositionCode(code)) ++position;
            } else {
                ++position;
            }
            at += n;
        }
    }
}

// Where a field's marker stands, searching the paragraphs from `from` to
// `last`.
bool FindMarkerFrom(const TDoc& doc, const TField& field, uint8_t which, int32_t from, TDocPos& pos,
                    int32_t last = INT32_MAX) {
    return FindFieldMarker(doc, field.Handle, which == 0 ? kEscFieldStart : kEscFieldEnd, from, last, pos);
}

enum class TMarkerAction { Leave, Keep, Remove };

// What an edit does with one marker in its range, before the rule that
// turns kept markers of covered fields into removals.
TMarkerAction MarkerAction(const TDoc& doc, const TField& f, uint8_t which, bool both, bool inserting) {
    const bool wholeStory = doc.State(kStateWholeStoryDeleted);
    if (f.Class == kFieldShapeAnchor) {
        if (inserting)
            return (doc.State(kStateStoryBlockInsert) || doc.State(kStateTypingText)) && !wholeStory
                           ? TMarkerAction::Keep
                           : TMarkerAction::Leave;
        return wholeStory ? TMarkerAction::Leave : TMarkerAction::Keep;
    }
    if (inserting) {
        if (f.IsBookmarkLike())
            return doc.State(kStateTypingText) && (which == 0 || both) ? TMarkerAction::Keep : TMarkerAction::Leave;
        // Inserted text lands behind the markers at its position: an end
        // marker left there keeps the text out of its field.
        if (which == 1) return TMarkerAction::Leave;
        if (doc.State(kStateStoryBlockInsert)) return TMarkerAction::Keep;
        switch (f.Class) {
            case kFieldInstruction:
            case kFieldNoteMark:
            case kFieldNoteNumber: return TMarkerAction::Keep;
            case kFieldDropCap: return doc.State(kStateTypingText) ? TMarkerAction::Keep : TMarkerAction::Leave;
            default: return TMarkerAction::Leave;
        }
    }
    // Moving paragraphs back only carries note and header/footer texts.
    if (doc.State(kStateMovingParsBack))
        return !f.IsBookmarkLike() && (f.Class == kFieldNoteText || f.Class == kFieldHeaderFooter)
                       ? TMarkerAction::Keep
                       : TMarkerAction::Leave;
    return TMarkerAction::Keep;
}

// The per-field bits of one detach: 1 start marker in range, 2 end marker
// in range; cleared when the field was removed whole.
struct TFieldInRange {
    TField* Field = nullptr;
    uint8_t Bits = 0;
    TDocPos Start;
    TDocPos End;
};

}  // namespace

void TDoc::MoveFieldMarker(TField& field, int32_t par, int32_t markersBefore, uint8_t present, uint8_t which,
                           int32_t offset) {
    auto step = std::make_unique<TInsDelFieldOperation>(*this, field.Handle);
    step->Which = which == 0 ? TInsDelFieldOperation::kStartMarker : TInsDelFieldOperation::kEndMarker;
    step->State = present ? 1 : 0;
    const TDocPos pos{par, offset, 0, 0};
    if (which == 0) {
        step->StartPos = pos;
        step->StartBefore = markersBefore;
    } else {
        step->EndPos = pos;
        step->EndBefore = markersBefore;
    }
    TSubOperation::Do(std::move(step));
}

void TDoc::InsertFieldMarkersAt(TField& field, int32_t startPar, int32_t endOffset, int32_t endPar,
                                int32_t startOffset) {
    auto step = std::make_unique<TInsDelFieldOperation>(*this, field.Handle);
    step->State = 0;
    if (field.Class == kFieldShapeAnchor) step->Options = TInsDelFieldOperation::kShapeAnchor;
    step->StartPos = TDocPos{startPar, startOffset, 0, 0};
    step->StartBefore = 0;
    step->EndPos = TDocPos{endPar, endOffset, 0, 0};
    step->EndBefore = TInsDelFieldOperation::kBehindAll;
    TSubOperation::Do(std::move(step));
}

void TDoc::RemoveField(TField* field) {
    if (!field || Fields.IndexOf(field) < 0) return;
    if (!CurrentOperation) {
        RemoveFieldUnrecorded(field);
        return;
    }
    TDocPos start;
    TDocPos end;
    if (!FindMarkerFrom(*this, *field, 0, 0, start) || !FindMarkerFrom(*this, *field, 1, start.Par, end)) {
        // A field with a marker missing cannot be put back by undo.
        RemoveFieldUnrecorded(field);
        return;
    }
    auto step = std::make_unique<TInsDelFieldOperation>(*this, field->Handle);
    step->State = 1;
    step->StartPos = start;
    step->EndPos = end;
    if (field->Class == kFieldShapeAnchor) {
        step->Options = TInsDelFieldOperation::kShapeAnchor;
        if (auto* shape = dynamic_cast<TShape*>(field->Object)) RemoveShapeFromOrder(*shape);
    }
    TSubOperation::Do(std::move(step));
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
}

void TDoc::DetachFieldMarkers(const TDocPos& start, const TDocPos& endIn, bool inserting) {
    DetachedMarkers.emplace_back();
    if (Fields.Count == 0) return;
    // The end of a paragraph is the start of the next one of its story.
    TDocPos end{endIn.Par, endIn.Offset, 0, 0};
    if (end.Par >= 0 && end.Par < Pars.Count && end.Offset >= Par(end.Par)->Length &&
        end.Par < StoryLastPar(StoryOfPar(end.Par)))
        end = TDocPos{end.Par + 1, 0, 0, 0};
    const TDocPos from{start.Par, start.Offset, 0, 0};

    std::vector<TFoundMarker> markers;
    CollectMarkers(*this, from, end, markers);
    if (markers.empty()) return;
    // A deletion may hold many fields: they are found by hash.
    std::unordered_map<const TField*, TFieldInRange> fields;
    fields.reserve(markers.size());
    for (const TFoundMarker& m : markers) {
        TFieldInRange& e = fields[m.Field];
        e.Field = m.Field;
        e.Bits |= m.Which == 0 ? 1 : 2;
        (m.Which == 0 ? e.Start : e.End) = m.Pos;
    }

    for (const TFoundMarker& m : markers) {
        TFieldInRange& e = fields[m.Field];
        if (e.Bits == 0) continue;  // removed whole already
        TField& f = *m.Field;
        const bool both = e.Bits == 3;
        const bool startsAtStart = (e.Bits & 1) && SamePos(e.Start, from);
        // An end marker behind a paragraph mark stands where the next
        // paragraph starts.
        const bool endsAtEnd = (e.Bits & 2) && (SamePos(e.End, end) || (end.Offset == 0 && e.End.Par + 1 == end.Par &&
                                                                        e.End.Offset >= Par(e.End.Par)->Length));
        // A field wholly inside the range goes with the deleted text.
        if (both && !startsAtStart && !endsAtEnd) continue;
        // An empty field at the insertion point moves as a whole: its end
        // goes where its start goes, never in front of it.
        const uint8_t which = inserting && both && SamePos(e.Start, e.End) ? 0 : m.Which;
        TMarkerAction action = MarkerAction(*this, f, which, both, inserting);
        if (action == TMarkerAction::Keep && !inserting && f.Class != kFieldShapeAnchor) {
            // A field whose text the deletion takes goes whole; one that
            // exactly covers the deleted text stays (empty) with state
            // flag kStateFieldKeepsMarkers.
            const bool covered =
                    (both && !SamePos(e.Start, e.End)) || (startsAtStart && from.Offset == 0 && end.Par > from.Par);
            if (covered &&
                (startsAtStart != endsAtEnd || (startsAtStart && endsAtEnd && !State(kStateFieldKeepsMarkers))))
                action = TMarkerAction::Remove;
        }
        if (action == TMarkerAction::Leave) continue;
        if (action == TMarkerAction::Keep) {
            DetachedMarkers.back().push_back({f.Handle, m.Which, m.Pos});
            MoveFieldMarker(f, m.Pos.Par, 0, 1, m.Which, m.Pos.Offset);
            continue;
        }
        // Remove: both markers leave as one step.
        TDocPos fieldEnd = e.End;
        if (!(e.Bits & 2) && !FindMarkerFrom(*this, f, 1, end.Par, fieldEnd)) continue;
        auto step = std::make_unique<TInsDelFieldOperation>(*this, f.Handle);
        step->State = 1;
        step->StartPos = e.Start;
        step->EndPos = fieldEnd;
        TSubOperation::Do(std::move(step));
        e.Bits = 0;
    }
}

void TDoc::ReattachFieldMarkers(const TDocPos& first, const TDocPos& second) {
    if (DetachedMarkers.empty()) return;
    const std::vector<TDetachedMarker> list = std::move(DetachedMarkers.back());
    DetachedMarkers.pop_back();
    for (const TDetachedMarker& m : list) {
        TField* f = HandleTo<TField>(m.Field);
        if (!f) continue;
        TDocPos to = SamePos(m.Pos, first) ? first : second;
        to = TDocPos{to.Par, to.Offset, 0, 0};
        // A field does not end at the start of a paragraph: its end goes
        // behind the previous paragraph mark, except for an index entry or
        // a shape anchor, whose place is that point, and for a field that
        // starts in that paragraph (its end would come before its start).
        if (m.Which == 1 && to.Offset == 0 && to.Par > 0 && to.Par < Pars.Count &&
            to.Par > StoryFirstPar(StoryOfPar(to.Par))) {
            TDocPos fieldStart;
            const bool exempt = (FindMarkerFrom(*this, *f, 0, to.Par, fieldStart, to.Par)) ||
                                (f->Class == kFieldInstruction && f->Type == kFieldTypeIndexEntry) ||
                                f->Class == kFieldShapeAnchor;
            if (!exempt) to = TDocPos{to.Par - 1, Par(to.Par - 1)->Length, 0, 0};
        }
        MoveFieldMarker(*f, to.Par, TInsDelFieldOperation::kBehindAll, 0, m.Which, to.Offset);
    }
    CurrentPostActions().Caret = Caret;
}

void TDoc::KeepParStartMarkers(int32_t par, const std::function<void()>& move) {
    std::vector<std::pair<uint8_t, THandle>> taken;
    if (par >= 0 && par < Pars.Count && Fields.Count > 0) {
        TMemory& t = *Par(par)->Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n != kEscapeSize) break;
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsPositionCode(code)) break;
            const TField* f = IsFieldMarkerCode(code) ? HandleTo<TField>(THandle(EscapeValue(t.Data + at))) : nullptr;
            if (f && (f->Class == kFieldNoteText || f->Class == kFieldHeaderFooter)) {
                taken.emplace_back(code, f->Handle);
                t.Delete(at, kEscapeSize);
                continue;
            }
            at += n;
        }
        if (!taken.empty()) ParTextChanged(*Par(par));
    }
    move();
    if (taken.empty()) return;
    TMemory& t = *Par(par)->Text;
    int32_t at = 0;
    while (at < t.Size && ItemSizeAt(t, at) == kEscapeSize && !IsPositionCode(EscapeCode(t.Data + at)) &&
           IsFieldMarkerCode(EscapeCode(t.Data + at)))
        at += kEscapeSize;
    for (const auto& [code, handle] : taken) {
        InsertCodeEscape(t, at, code, int32_t(handle));
        at += kEscapeSize;
    }
    ParTextChanged(*Par(par));
    StateFlags[kStateFieldIndexStale] = 1;
}

namespace {

// A note text block of a note story while the blocks are put in the order
// of their reference marks.
struct TSortedNote {
    int32_t Par;
    int32_t Count;
    TDocPos Ref;
    bool HasRef;
};

void MoveNoteBlock(TDoc& doc, std::vector<TSortedNote>& notes, TSortedNote& note, int32_t to) {
    auto step = std::make_unique<TMoveParsOperation>(doc);
    step->From = note.Par;
    step->Count = note.Count;
    step->To = to;
    TSubOperation::Do(std::move(step));
    if (to < note.Par) {
        for (TSortedNote& other : notes)
            if (&other != &note && other.Par >= to && other.Par < note.Par) other.Par += note.Count;
        note.Par = to;
    } else {
        for (TSortedNote& other : notes)
            if (&other != &note && other.Par >= note.Par + note.Count && other.Par < to) other.Par -= note.Count;
        note.Par = to - note.Count;
    }
}

// Blocks that may stand apart: each goes to the next free place from the
// story's first paragraph in turn, which packs them there.
void PackNotesInOrder(TDoc& doc, int32_t first, std::vector<TSortedNote>& notes, const std::vector<size_t>& order) {
    int32_t target = first;
    for (const size_t k : order) {
        TSortedNote& note = notes[k];
        if (note.Par != target) MoveNoteBlock(doc, notes, note, target);
        target += note.Count;
    }
}

// Blocks that stand packed from the story's first paragraph in their
// present order (notes is that order): the longest run of blocks already
// in the wanted order stays, every other block goes behind the block that
// precedes it in the wanted order. A new note moves once instead of moving
// every block behind it.
void MoveNotesIntoOrder(TDoc& doc, int32_t first, std::vector<TSortedNote>& notes, const std::vector<size_t>& order) {
    const size_t n = order.size();
    // Longest increasing subsequence of the present places, taken in the
    // wanted order.
    std::vector<size_t> tails;  // positions in order
    std::vector<size_t> before(n, SIZE_MAX);
    for (size_t j = 0; j < n; ++j) {
        auto at = std::lower_bound(tails.begin(), tails.end(), order[j],
                                   [&](size_t t, size_t value) { return order[t] < value; });
        if (at != tails.begin()) before[j] = *(at - 1);
        if (at == tails.end())
            tails.push_back(j);
        else
            *at = j;
    }
    std::vector<bool> stays(n, false);
    for (size_t j = tails.empty() ? SIZE_MAX : tails.back(); j != SIZE_MAX; j = before[j]) stays[j] = true;
    for (size_t j = 0; j < n; ++j) {
        if (stays[j]) continue;
        TSortedNote& note = notes[order[j]];
        const int32_t to = j == 0 ? first : notes[order[j - 1]].Par + notes[order[j - 1]].Count;
        if (to != note.Par) MoveNoteBlock(doc, notes, note, to);
    }
}

// The order of the blocks: by their reference marks; blocks without one
// behind the others.
bool NoteBefore(const TSortedNote& x, const TSortedNote& y) {
    if (x.HasRef != y.HasRef) return x.HasRef;
    return x.HasRef && CompareDocPos(x.Ref, y.Ref) < 0;
}

// Blocks in story order of which at most one stands out of the order of
// their marks (a new note's text, put in at the story's start): that one
// moves to its place, found without sorting. False when more stand out.
bool MoveOneNoteIntoPlace(TDoc& doc, std::vector<TSortedNote>& notes) {
    const size_t n = notes.size();
    size_t descent = 0;
    while (descent + 1 < n && !NoteBefore(notes[descent + 1], notes[descent])) ++descent;
    if (descent + 1 >= n) return true;
    for (const size_t k : {descent, descent + 1}) {
        if (!notes[k].HasRef) continue;
        bool others = true;
        const TSortedNote* previous = nullptr;
        for (size_t i = 0; i < n && others; ++i) {
            if (i == k) continue;
            others = !previous || !NoteBefore(notes[i], *previous);
            previous = &notes[i];
        }
        if (!others) continue;
        size_t at = 0;
        while (at < n && (at == k || !NoteBefore(notes[k], notes[at]))) ++at;
        const TSortedNote& last = notes[k == n - 1 ? n - 2 : n - 1];
        MoveNoteBlock(doc, notes, notes[k], at < n ? notes[at].Par : last.Par + last.Count);
        return true;
    }
    return false;
}

// The new note text's block and its neighbours in a story whose other note
// texts stood packed in the order of their marks (TDoc::NoteOrder, 2): the
// new one stays where it stands between two in order, or, standing in
// front of the story's last block whose mark comes before its own, goes
// behind it, as the full sorting would do. False when the full sorting
// must decide.
bool PlaceNewNoteText(TDoc& doc, const TField& text, int32_t story) {
    const int32_t first = doc.StoryFirstPar(story);
    const int32_t last = doc.StoryLastPar(story);
    const TRefList<TField>& fields = doc.Fields;
    const int32_t indexed = std::min(doc.FieldIndex().IndexedCount, fields.Count);
    const TFieldIndex& index = doc.FieldIndex();
    auto inIndex = [&](const TField* f) {
        if (!f) return false;
        const int32_t at = index.SlotOf(*f);
        return at >= 0 && at < indexed && fields.Item(at) == f;
    };
    // The block as the sorting reads it, its reference mark required.
    auto blockOf = [&](const TField* f, TSortedNote& note) {
        if (!inIndex(f) || f->Class != kFieldNoteText) return false;
        const TDocRange& r = f->Range;
        if (r.Start.Offset != 0 || r.Start.Par < first || r.Start.Par > last) return false;
        const int32_t endPar = r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
        if (endPar < r.Start.Par || endPar > last) return false;
        const TField* mark = f->Linked;
        if (!mark || mark->Class != kFieldNoteMark || !inIndex(mark)) return false;
        note = {r.Start.Par, endPar - r.Start.Par + 1, mark->Range.Start, true};
        return true;
    };
    TSortedNote added{};
    if (!blockOf(&text, added)) return false;
    // The block behind: the one whose start marker opens the next paragraph.
    std::optional<TSortedNote> after;
    const TField* afterText = nullptr;
    const int32_t next = added.Par + added.Count;
    if (next <= last) {
        const TMemory& t = *doc.Par(next)->Text;
        if (t.Size < kEscapeSize || ItemSizeAt(t, 0) != kEscapeSize || EscapeCode(t.Data) != kEscFieldStart)
            return false;
        afterText = HandleTo<TField>(THandle(EscapeValue(t.Data)));
        TSortedNote note{};
        if (!blockOf(afterText, note) || note.Par != next) return false;
        after = note;
    }
    // The block in front: the text of the nearest note mark in front of the
    // new one (passing the block behind, which the new one may have come in
    // front of), which must end where the new block starts.
    std::optional<TSortedNote> before;
    if (added.Par > first) {
        const TField* candidate = nullptr;
        for (int32_t i = index.SlotOf(*text.Linked) - 1; i >= 0 && !candidate; --i) {
            const TField* f = fields.Item(i);
            if (f->Class == kFieldNoteMark && f->Linked && f->Linked != afterText &&
                f->Linked->Class == kFieldNoteText && f->Linked->NoteKind == text.NoteKind && f->Linked->Linked == f)
                candidate = f->Linked;
        }
        TSortedNote note{};
        if (!blockOf(candidate, note) || note.Par + note.Count != added.Par) return false;
        before = note;
    }
    if (before && NoteBefore(added, *before)) return false;
    if (!after || !NoteBefore(*after, added)) return true;
    if (after->Par + after->Count - 1 != last) return false;
    std::vector<TSortedNote> pair{added, *after};
    MoveNoteBlock(doc, pair, pair[0], after->Par + after->Count);
    return true;
}

}  // namespace

bool TDoc::NoteTextsInOrder(int32_t story) const {
    if (story != kStoryFootnotes && story != kStoryEndnotes) return false;
    const size_t own = story == kStoryFootnotes ? 0 : 1;
    return NoteOrder.Changes == FieldIndex().Changes && !FieldIndex().IsStale() && NoteOrder.Found[own] == 2 &&
           NoteOrder.Found[1 - own] >= 1;
}

void TDoc::KeepNoteTextOrder(bool held) {
    if (held && !FieldIndex().IsStale()) NoteOrder.Changes = FieldIndex().Changes;
}

void TDoc::SortNoteTexts(const TField* newText) {
    if (!DetachedMarkers.empty() || State(kStateNoNoteSort)) return;
    if (newText) {
        const int32_t story = newText->NoteKind == 1 ? kStoryEndnotes : kStoryFootnotes;
        if (StoryParCounts[story] > 0 && newText->Linked) {
            RebuildFieldIndex();
            ApplyParShifts(FieldIndex());
            if (PlaceNewNoteText(*this, *newText, story)) {
                KeepNoteTextOrder(true);
                return;
            }
        }
    }
    NoteOrder.Changes = UINT64_MAX;
    uint8_t found[2] = {1, 1};
    for (const int32_t story : {kStoryFootnotes, kStoryEndnotes}) {
        if (StoryParCounts[story] <= 0) continue;
        uint8_t& state = found[story == kStoryFootnotes ? 0 : 1];
        state = 0;
        RebuildFieldIndex();
        ApplyParShifts(FieldIndex());
        const int32_t first = StoryFirstPar(story);
        const int32_t last = StoryLastPar(story);
        std::vector<TSortedNote> notes;
        const int32_t indexed = std::min(FieldIndex().IndexedCount, Fields.Count);
        // The indexed fields are in the order of their starts, their ranges
        // current after the rebuild: only those starting in the story are read.
        int32_t lo = 0, hi = indexed;
        while (lo < hi) {
            const int32_t at = lo + (hi - lo) / 2;
            if (Fields.Item(at)->Range.Start.Par < first)
                lo = at + 1;
            else
                hi = at;
        }
        for (int32_t i = lo; i < indexed; ++i) {
            const TField* f = Fields.Item(i);
            const TDocRange& r = f->Range;
            if (r.Start.Par > last) break;
            if (f->Class != kFieldNoteText || r.Start.Offset != 0) continue;
            const int32_t endPar = r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
            if (endPar < r.Start.Par || endPar > last) continue;
            const TField* mark = f->Linked;
            const int32_t markAt = mark ? FieldIndex().SlotOf(*mark) : -1;
            const bool hasRef = mark && mark->Class == kFieldNoteMark && markAt >= 0 && markAt < indexed &&
                                Fields.Item(markAt) == mark;
            notes.push_back({r.Start.Par, endPar - r.Start.Par + 1, hasRef ? mark->Range.Start : TDocPos{}, hasRef});
        }
        // Blocks that overlap cannot be moved as blocks: leave the story alone.
        bool sound = true;
        for (size_t k = 1; k < notes.size(); ++k)
            if (notes[k].Par < notes[k - 1].Par + notes[k - 1].Count) sound = false;
        if (!sound || notes.size() < 2) {
            state = 1;
            continue;
        }
        bool packed = notes.front().Par == first;
        for (size_t k = 1; k < notes.size() && packed; ++k)
            packed = notes[k].Par == notes[k - 1].Par + notes[k - 1].Count;
        if (packed && MoveOneNoteIntoPlace(*this, notes)) {
            state = 2;
            continue;
        }
        std::vector<size_t> order(notes.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        // Notes without a reference mark keep their order behind the others.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return NoteBefore(notes[a], notes[b]); });
        if (packed)
            MoveNotesIntoOrder(*this, first, notes, order);
        else
            PackNotesInOrder(*this, first, notes, order);
    }
    NoteOrder.Found[0] = found[0];
    NoteOrder.Found[1] = found[1];
    KeepNoteTextOrder(true);
}

TCrossingFields::TCrossingFields(TDoc& doc, const TDocPos& start, const TDocPos& end, bool inserting, bool active)
    : Doc(doc), Depth(doc.DetachedMarkers.size()), Open(active) {
    if (!Open) return;
    try {
        Doc.DetachFieldMarkers(start, end, inserting);
    } catch (...) {
        Doc.DetachedMarkers.resize(Depth);
        throw;
    }
}

TCrossingFields::~TCrossingFields() {
    // The edit failed: the operation's steps are taken back, and with them
    // the markers' removal; only the list goes.
    if (Open && Doc.DetachedMarkers.size() > Depth) Doc.DetachedMarkers.resize(Depth);
}

void TCrossingFields::PutBack(const TDocPos& first, const TDocPos& second) {
    if (!Open) return;
    Open = false;
    Doc.ReattachFieldMarkers(first, second);
}

// ---- hyperlinks that show their address ----

namespace {

// A hyperlink lying wholly in one paragraph: its offsets and shown text.
struct TParLink {
    TField* Field = nullptr;
    int32_t Start = 0;
    int32_t End = 0;
    std::u16string Text;
};

// The hyperlinks of paragraph p, read from its markers and characters
// alone: typing runs this for every character, so neither the field index
// nor the paragraph's runs are brought up to date for it. Special
// characters show as U+FFFC, which no address holds.
std::vector<TParLink> LinksOfPar(const TDoc& doc, int32_t p) {
    std::vector<TParLink> links;
    if (p < 0 || p >= doc.Pars.Count) return links;
    // Edits call this for the paragraphs they touch: a paragraph known to
    // hold no field markers is not walked.
    const TPar& par = *doc.Par(p);
    if ((par.Flags & kParRunsResolved) && !(par.Flags & kParHasFieldMarkers)) return links;
    const TMemory& t = *par.Text;
    std::vector<TParLink> open;
    int32_t position = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize) {
            char16_t c;
            std::memcpy(&c, t.Data + at, sizeof c);
            for (TParLink& link : open) link.Text += c;
            ++position;
        } else {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsFieldMarkerCode(code)) {
                TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                if (f && f->Class == kFieldInstruction && f->Type == kFieldTypeHyperlink) {
                    if (code == kEscFieldStart) {
                        open.push_back({f, position, position, {}});
                    } else {
                        const auto it = std::find_if(open.begin(), open.end(),
                                                     [f](const TParLink& link) { return link.Field == f; });
                        if (it != open.end()) {
                            it->End = position;
                            links.push_back(std::move(*it));
                            open.erase(it);
                        }
                    }
                }
            }
            if (IsPositionCode(code)) {
                for (TParLink& link : open) link.Text += u'\uFFFC';
                ++position;
            }
        }
        at += n;
    }
    return links;
}

}  // namespace

TAddressLinks::TAddressLinks(TDoc& doc, const TDocPos& start, const TDocPos& end) : Doc(doc), Par(start.Par) {
    if (doc.Fields.Count == 0) return;
    // The links of the edit's first and last paragraph; the last one joins
    // the first when a deletion takes the paragraph marks between them.
    for (const int32_t p : {start.Par, end.Par}) {
        for (const TParLink& link : LinksOfPar(doc, p)) {
            const TDocPos from{p, link.Start, 0, 0};
            const TDocPos to{p, link.End, 0, 0};
            const bool meets = CompareDocPos(from, end) <= 0 && CompareDocPos(start, to) <= 0;
            const bool takenWhole =
                    CompareDocPos(start, end) < 0 && CompareDocPos(start, from) <= 0 && CompareDocPos(to, end) <= 0;
            if (meets && !takenWhole && link.Text == HyperlinkAddressText(link.Field->Text))
                Links.push_back(link.Field->Handle);
        }
        if (start.Par == end.Par) break;
    }
}

void TAddressLinks::Update() {
    if (Links.empty()) return;
    for (const TParLink& link : LinksOfPar(Doc, Par)) {
        const THandle h = link.Field->Handle;
        if (std::find(Links.begin(), Links.end(), h) == Links.end()) continue;
        if (link.Text.empty() || link.Text == HyperlinkAddressText(link.Field->Text)) continue;
        if (std::any_of(link.Text.begin(), link.Text.end(), [](char16_t c) { return c == u'\uFFFC'; })) continue;
        const std::u16string& shown = link.Text;
        std::u16string address;
        std::u16string bookmark;
        std::u16string tip;
        ParseHyperlinkField(link.Field->Text, address, bookmark, &tip);
        const std::u16string anchor = u"#" + bookmark;
        if (!bookmark.empty() && shown.size() > anchor.size() && shown.ends_with(anchor)) {
            address = shown.substr(0, shown.size() - anchor.size());
        } else if (address.empty() && shown.starts_with(u"#")) {
            bookmark = shown.substr(1);
        } else {
            address = shown;
            bookmark.clear();
        }
        std::u16string instruction;
        BuildHyperlinkField(address, bookmark, tip, instruction);
        TSubOperation::Do(
                std::make_unique<TChangeFieldPropsOperation>(Doc, h, kFieldTypeHyperlink, std::move(instruction)));
    }
}

// ---- drop-cap upkeep ----

namespace {

// How many escapes at the end of the paragraph's first letters the drop
// cap's end goes behind: the attribute escapes and the ends of fields that
// start inside the letters, up to the first other marker. Fields that start
// there, or that enclose the drop cap's start, stay outside it: no field
// crosses the drop cap, as a file could not hold that.
int32_t DropCapEndSlot(const TMemory& t, int32_t letters) {
    std::vector<int32_t> inside;  // fields starting behind the first position
    int32_t pos = 0;
    int32_t at = 0;
    for (; at < t.Size && pos < letters;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == 2 || IsPositionCode(EscapeCode(t.Data + at)))
            ++pos;
        else if (pos > 0 && EscapeCode(t.Data + at) == kEscFieldStart)
            inside.push_back(EscapeValue(t.Data + at));
        at += n;
    }
    int32_t count = 0;
    for (; at < t.Size; at += kEscapeSize, ++count) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize) break;
        const uint8_t code = EscapeCode(t.Data + at);
        if (IsAttributeCode(code)) continue;
        if (code != kEscFieldEnd || std::find(inside.begin(), inside.end(), EscapeValue(t.Data + at)) == inside.end())
            break;
    }
    return count;
}

// Whether the paragraph holds a marker of a drop-cap field: only then can
// a drop cap of it be wrong, and only then is the field index asked.
bool HoldsDropCapMarker(const TPar& par) {
    // Resolving the runs here would tidy the text outside the edit's
    // steps: the flag counts only when the runs are resolved already.
    if ((par.Flags & kParRunsResolved) && !(par.Flags & kParHasFieldMarkers)) return false;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && IsFieldMarkerCode(EscapeCode(t.Data + at))) {
            const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            if (f && f->Class == kFieldDropCap) return true;
        }
        at += size;
    }
    return false;
}

}  // namespace

bool IsDropCapPlace(TDoc& doc, int32_t i) { return doc.StoryOfPar(i) == kStoryMain && !IsTablePar(doc, i); }

TField* InsertDropCapField(TDoc& doc, int32_t i, int32_t letters, const TDropCapRequest& record) {
    auto field = CreateFieldOfClass(kFieldDropCap);
    auto* data = new TDropCapData;
    data->Kind = record.Kind;
    data->Lines = record.Lines;
    data->Distance = record.Distance;
    data->Height = record.Height;
    field->Object = data;
    TField* f = doc.AdoptField(std::move(field));
    auto step = std::make_unique<TInsDelFieldOperation>(doc, f->Handle);
    step->State = 0;
    step->StartPos = TDocPos{i, 0, 0, 0};
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = TDocPos{i, letters, 0, 0};
    step->EndBefore = DropCapEndSlot(*doc.Par(i)->Text, letters);
    TSubOperation::Do(std::move(step));
    doc.RebuildFieldIndex();
    return f;
}

void TDoc::ValidateDropCaps(int32_t i) {
    if (i < 0 || i >= Pars.Count || !HoldsDropCapMarker(*Par(i))) return;
    TList found;
    FieldIndex().CollectFieldsInRanges(nullptr, ParRange(*this, i), found, kAnyFieldKind, kFieldDropCap);
    if (found.Count == 0) return;
    const bool placeForDropCap = IsDropCapPlace(*this, i);
    std::vector<TField*> remove;
    int32_t startingHere = 0;
    for (int32_t k = 0; k < found.Count; ++k) {
        TField* f = found.ItemAs<TField>(k);
        const TDocRange range = FieldRange(*f);
        bool bad = !placeForDropCap || range.Start.Par != range.End.Par || range.Start.Offset != 0;
        if (!bad) {
            TPar& p = *Par(range.Start.Par);
            bad = range.End.Offset >= p.Length - 1;
            TPlainText plain(p);
            for (int32_t c = range.Start.Offset; c < range.End.Offset && c < p.Length && !bad; ++c)
                bad = plain.Text[c] < u' ';
        }
        // A second drop cap starting in the paragraph goes.
        if (!bad && range.Start.Par == i && ++startingHere > 1) bad = true;
        if (bad) remove.push_back(f);
    }
    for (TField* f : remove) RemoveField(f);
    if (!remove.empty()) RebuildFieldIndex();
}

}  // namespace vlx
