#pragma once
// The field index of a document: the document's field list (TDoc::Fields)
// kept in the order of the fields' start markers with each field's current
// range, the bookmark names (in document order and sorted, compared without
// case), the locked ranges, and the look-ups that every field operation
// uses: fields meeting a range, the innermost field at a position, fields
// of a class or kind in a selection, and the per-selection field cache that
// the command state reads.
//
// Every document owns one (TDoc::FieldIndex) and forwards its field
// look-ups to it. The index is rebuilt lazily: whatever changes markers or
// moves text sets the document's state flag kStateFieldIndexStale, and the
// next look-up scans the paragraphs again. Ranges read from fields are
// valid right after a rebuild only.
//
// The field list holds what the document owns: the rebuild only orders it.
// Fields whose start marker is in the text come first, in text order (a
// field that starts before another first, an enclosing field before the
// fields it encloses); fields of the list without a start marker in the
// text (one marker taken out by an undo step) follow in their old order and
// are found by no look-up.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "document/position.h"
#include "document/selection.h"
#include "foundation/list.h"

namespace vlx {

class TDoc;
class TField;
class TFieldIndex;
class TStringList;

// A set of field kinds 0..95 (bit k of word k / 32). Kinds above 95 are
// never members, so a set never excludes them.
struct TFieldKindSet {
    uint32_t Words[3] = {};

    TFieldKindSet() = default;
    TFieldKindSet(std::initializer_list<int32_t> kinds) {
        for (int32_t k : kinds) Add(k);
    }
    void Add(int32_t kind) {
        if (kind >= 0 && kind < 96) Words[kind / 32] |= 1u << (kind % 32);
    }
    bool Contains(int32_t kind) const { return kind >= 0 && kind < 96 && (Words[kind / 32] >> (kind % 32)) & 1u; }
};

// Any kind, and in FindFieldAt any class but bookmarks, note texts, header
// and footer texts, locked ranges and drop caps (in CollectFieldsInRanges
// any class at all).
inline constexpr uint8_t kAnyFieldKind = 255;
inline constexpr uint8_t kAnyFieldClass = 255;

// The sort order of fields: by the start of their range; of two fields
// that start at one position the one whose start marker comes first (the
// enclosing one). Negative, 0 or positive; the order of the field list
// after a rebuild.
int32_t CompareFieldStarts(const TFieldIndex& index, const TField& a, const TField& b);

// What CollectSelectionFields gathers.
struct TSelectionFields {
    TList Kind;        // fields of the requested kind
    TList Hyperlinks;  // HYPERLINK fields
    TList Footnotes;   // note texts, in the order of their marks
    TList Endnotes;
    TList Notes;  // Footnotes, then Endnotes
    TList Tocs;
    TList Indexes;
    TList Headings;  // paragraph indexes
    TList DropCaps;
};

class TFieldIndex final {
public:
    // "No restriction" for RestrictFirst, "to the end" for RestrictLast.
    static constexpr int32_t kNoRestriction = INT32_MIN;
    static constexpr int32_t kToTheEnd = INT32_MAX;

    // The document makes its own; a second index over one document would
    // reorder its field list behind the first one's back.
    explicit TFieldIndex(TDoc& doc);
    ~TFieldIndex();
    TFieldIndex(const TFieldIndex&) = delete;
    TFieldIndex& operator=(const TFieldIndex&) = delete;

    TDoc& Doc;

    // The index's switches are the document's state flags:
    // kStateFieldIndexStale (rebuild before the next look-up),
    // kStateSelectionFieldsValid (Selection holds the fields at the
    // selection), kStateIndexEntriesValid (the index-entry list is current)
    // and kStateInclusiveFieldHit (a field's end counts as inside it; pushed
    // around a look-up).
    bool IsStale() const;
    void MarkStale();

    // Set by callers that changed text only inside these paragraphs without
    // adding or removing markers: the next rebuild only moves ranges.
    int32_t RestrictFirst = kNoRestriction;
    int32_t RestrictLast = kToTheEnd;

    // Counts what may have moved a field marker: every followed edit, every
    // rebuild and every marking stale. Equal counts (with the index not
    // stale) mean that no marker moved in between.
    uint64_t Changes = 0;

    // ---- the index (read after RebuildFieldIndex)
    // How many fields at the front of the document's field list have their
    // start marker in the text (and so a range).
    int32_t IndexedCount = 0;
    // Names of the bookmarks that are not hidden, in document order, and the
    // same sorted without regard to case; object = the TField.
    std::unique_ptr<TStringList> BookmarkNames;
    std::unique_ptr<TStringList> SortedBookmarkNames;
    TList LockedFields;                        // class-6 fields in document order
    TCompoundFragment LockedRanges;            // their ranges in that order
    TCompoundFragment NormalizedLockedRanges;  // sorted, overlaps merged
    TSelectionFields Selection;

    // The slots of the indexed fields: a field coming in or going out of
    // the index logs a shift of the slots behind it instead of renumbering
    // every later field, and SlotOf applies the shifts logged since the
    // field's slot was noted. The log keeps, for each aligned run of 2^k
    // shifts, what the run does to a slot as one sorted table of moves, so
    // that a slot passes O(log L) tables of the L shifts logged, whatever
    // their number; a log longer than an eighth of the indexed fields is
    // replaced by renumbering them once (O(1) a shift, amortised).
    class TSlotLog {
    public:
        // The log's first stamp and the stamp after its last shift.
        uint32_t Base() const { return base; }
        uint32_t Now() const { return base + uint32_t(count); }
        size_t Count() const { return count; }
        // at: the first slot that moves; delta < 0: the slots
        // at .. at - delta - 1 went.
        void Add(int32_t at, int32_t delta);
        // The slot noted at stamp `since` (within the log) after the shifts
        // logged since; -1 when it went.
        int32_t Apply(uint32_t since, int32_t slot) const;
        // Empties the log; the stamps go on from past the last one.
        void Restart();

    private:
        // Slots from Start up to the next piece's start move by Offset
        // (kGone: they went).
        struct TPiece {
            int32_t Start;
            int32_t Offset;
        };
        // The tables of one size of run, one after another.
        struct TLevel {
            std::vector<TPiece> Pieces;
            std::vector<uint32_t> Begin;  // table b: Pieces[Begin[b] .. Begin[b + 1])
        };
        static constexpr int32_t kGone = INT32_MIN;
        static int32_t Move(const TPiece* first, const TPiece* last, int32_t slot);
        std::vector<TLevel> levels;
        size_t count = 0;
        uint32_t base = 0;
    };
    TSlotLog SlotLog;
    // The field's slot as the index knows it, not checked against the
    // list; -1 when it has none or was noted before the log began.
    int32_t SlotOf(const TField& f) const;
    void NoteSlot(const TField& f, int32_t slot) const;
    // Whether k more shifts may be logged before the log is replaced by
    // renumbering.
    bool SlotLogHasRoom(size_t k) const;
    // The indexed fields' slots from `at` on moved by delta (the list has
    // changed already); a full log renumbers the slots instead.
    void LogSlotShift(int32_t at, int32_t delta);
    // Every indexed field's slot noted anew, and the log emptied.
    void RenumberSlots();

    void Restrict(int32_t firstPar, int32_t lastPar) {
        RestrictFirst = firstPar;
        RestrictLast = lastPar;
    }
    void ClearRestriction() { Restrict(kNoRestriction, kToTheEnd); }

    // Scans the paragraphs again when the index is stale. A damaged
    // paragraph raises EDamagedParagraph and leaves the index stale.
    void RebuildFieldIndex();

    // What every look-up does first: a stale index is scanned again, and
    // pending moves wait for the fields read.
    void PrepareLookUp();

    // The field's current range.
    const TDocRange& FieldRange(const TField& field);
    void GetFieldRange(const TField& field, TDocRange& range);
    // A pooled list (give it back with RecycleList) of the fields that may
    // meet the range, in index order, with the fields enclosing them; callers
    // test each field themselves.
    TList* FieldsInRange(const TDocRange& range);
    // The innermost field at the position that passes the filters; its range
    // is copied to range when given. The end of a field counts as inside it
    // for classes 2 and 5 and while kStateInclusiveFieldHit is set. Of two fields
    // with equal ranges the later one wins.
    TField* FindFieldAt(const TDocPos& pos, TDocRange* range, const TFieldKindSet* excluded, uint8_t kind,
                        uint8_t fieldClass);
    TField* FindFieldOfTypeAt(const TDocPos& pos, uint8_t kind);
    TField* FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass);
    // Appends to list, once each, every field of the class and kind whose
    // range shares at least one position with a range of the selection (or
    // with range when no selection is given).
    void CollectFieldsInRanges(const TCompoundFragment* selection, const TDocRange& range, TList& list, uint8_t kind,
                               uint8_t fieldClass);
    // The header and footer story holds a class-0 field of one of the kinds
    // that lies wholly inside it.
    bool HeaderFooterHasFieldOfKinds(const TFieldKindSet& kinds);
    // Fills Selection from the selection (when it is not empty) or at the
    // caret. Kind 255 with a valid cache returns at once and leaves
    // Selection.Kind alone.
    void CollectSelectionFields(uint8_t kind, const TCompoundFragment* selection, const TDocPos& caret);

    // The bookmark of that name (case ignored), hidden ones excepted.
    TField* FindBookmark(std::u16string_view name);
    // The drop cap of a paragraph that carries the drop-cap mark.
    TField* DropCapOfPar(int32_t par);
    // Takes a field out of the document's field list and every list of the
    // index before it is freed; the index becomes stale.
    void ForgetField(TField* field);
    // Empties the index's own lists (the document's content is being freed);
    // the index becomes stale.
    void Clear();

private:
    void FullScan(int32_t firstPar, int32_t lastPar);
    // Empties what the last scan built: the indexed count, bookmark names
    // and locked fields and ranges.
    void ForgetIndexedFields();
    bool RestrictedScan(int32_t firstPar, int32_t lastPar);
    void RefillLockedRanges();
    void SortNotes(TList& notes);
};

// Stand-ins for members that the document object will have: the story of a
// paragraph (0 main text, 1 footnotes, 2 endnotes, 3 headers and footers, 4
// past the end) and the paragraphs of a story; the collapsed block that
// hides a paragraph (first -1 when it is visible).
int32_t StoryOfPar(const TDoc& doc, int32_t par);
void StoryParRange(const TDoc& doc, int32_t story, int32_t& first, int32_t& last);
void FindCollapsedBlock(const TDoc& doc, int32_t par, int32_t& first, int32_t& last);

}  // namespace vlx
