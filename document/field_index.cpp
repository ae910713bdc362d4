#include "document/field_index.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index_follow.h"
#include "document/paragraph.h"
#include "foundation/strings.h"

namespace vlx {

namespace {

// Rebuild stamps are process-wide, so that the indexes of two documents
// never take each other's stamps for their own.
uint32_t NextScanStamp() {
    static uint32_t stamp = 0;
    if (++stamp == 0) ++stamp;
    return stamp;
}

// Calls onMarker(isStart, field, position) for every field marker of the
// paragraph, in text order, with the position the marker stands before.
template <class TOnMarker>
void WalkMarkers(TPar& par, TOnMarker&& onMarker) {
    par.ResolveRuns();
    if (!(par.Flags & kParHasFieldMarkers)) return;
    const TMemory& t = *par.Text;
    const uint8_t* data = t.Data;
    const int32_t end = t.Size;
    int32_t pos = 0;
    for (int32_t at = 0; at < end;) {
        // A run of plain units (neither 0 nor 1) takes a position each; the
        // scan skips it in one go and checks only the item behind it.
        int32_t plain = at;
        while (plain <= end - 2 && ReadUnit(data + plain) > 1) plain += 2;
        pos += (plain - at) / 2;
        at = plain;
        if (at >= end) break;
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsPositionCode(code)) {
                ++pos;
            } else if (IsFieldMarkerCode(code)) {
                TField* field = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                if (!field) throw EDamagedParagraph();
                onMarker(code == kEscFieldStart, *field, pos);
            }
        } else {
            ++pos;
        }
        at += size;
    }
}

TField* FieldAt(const TList& list, int32_t i) { return list.Get<TField*>(i); }

void SetFlag(TDoc& doc, TDocState n, bool on) { doc.StateFlags[n] = on ? 1 : 0; }

bool ClassMatches(const TField& f, uint8_t fieldClass) {
    if (fieldClass != kAnyFieldClass) return f.Class == fieldClass;
    switch (f.Class) {
        case kFieldBookmark:
        case kFieldNoteText:
        case kFieldHeaderFooter:
        case kFieldLocked:
        case kFieldDropCap: return false;
        default: return true;
    }
}

// The open fields of a scan: a stack from which a field may leave from any
// place (fields need not nest). Left places are cleared and dropped once
// they reach the top, so every field costs O(1).
class TOpenFields {
public:
    TField* Top() const { return Items.empty() ? nullptr : Items.back(); }
    void Push(TField& f) {
        f.Scratch = int32_t(Items.size());
        Items.push_back(&f);
    }
    void Remove(TField& f) {
        const size_t at = size_t(f.Scratch);
        if (at < Items.size() && Items[at] == &f) Items[at] = nullptr;
        while (!Items.empty() && !Items.back()) Items.pop_back();
    }

private:
    std::vector<TField*> Items;
};

// Brings the sorted bookmark names up to date with the names in document
// order (object: the field). Entries whose field still has that name stay
// where they are; a few changed ones are taken out and put in where they
// belong, so that making or removing one bookmark costs no sorting; many
// changes sort all names anew.
void SyncSortedNames(const TStringList& names, TStringList& sorted) {
    const int32_t n = names.Count;
    std::unordered_map<const void*, int32_t> place;
    place.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) place.emplace(names.GetObject(i), i);
    std::vector<uint8_t> kept(size_t(n), 0);
    std::vector<int32_t> stale;
    for (int32_t i = 0; i < sorted.Count; ++i) {
        const auto it = place.find(sorted.GetObject(i));
        if (it != place.end() && !kept[size_t(it->second)] && sorted.StringsW[i] == names.StringsW[it->second])
            kept[size_t(it->second)] = 1;
        else
            stale.push_back(i);
    }
    const size_t added = size_t(std::count(kept.begin(), kept.end(), uint8_t(0)));
    const size_t changes = stale.size() + added;
    if (changes <= 16 || changes * 8 <= size_t(n)) {
        for (auto it = stale.rbegin(); it != stale.rend(); ++it) sorted.Delete(*it);
        for (int32_t i = 0; i < n; ++i)
            if (!kept[size_t(i)]) sorted.AddObjectW(names.StringsW[i], names.GetObject(i));
        return;
    }
    // Sorted as the list compares, then appended in that order. Of equal
    // names the later one goes first, as adding them one by one puts it.
    const TStrings::TCompare mode = sorted.FindMode();
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.rbegin(), order.rend(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sorted.CompareW(names.StringsW[a], names.StringsW[b], mode) < 0;
    });
    sorted.Clear();
    sorted.Sorted = 0;
    for (const int32_t i : order) sorted.AddObjectW(names.StringsW[i], names.GetObject(i));
    sorted.Sorted = 1;
}

// The fields each index waits for: adopted while it was current, their
// markers not yet in the text as far as it knows. Beside the indexes, and
// looked up only while some index waits.
class TWaitingFields {
public:
    static TWaitingFields& Instance() {
        static TWaitingFields table;
        return table;
    }
    bool Any(const TFieldIndex* index) {
        if (Waiting.load(std::memory_order_relaxed) == 0) return false;
        const std::lock_guard lock(Mutex);
        return ByIndex.contains(index);
    }
    void Add(const TFieldIndex* index, TField* field) {
        const std::lock_guard lock(Mutex);
        std::vector<TField*>& fields = ByIndex[index];
        if (fields.empty()) ++Waiting;
        fields.push_back(field);
    }
    // Takes the field off the index's list: whether it was there.
    bool Take(const TFieldIndex* index, const TField* field) {
        if (Waiting.load(std::memory_order_relaxed) == 0) return false;
        const std::lock_guard lock(Mutex);
        const auto it = ByIndex.find(index);
        if (it == ByIndex.end()) return false;
        const bool found = std::erase(it->second, field) > 0;
        if (it->second.empty()) {
            ByIndex.erase(it);
            --Waiting;
        }
        return found;
    }
    void Forget(const TFieldIndex* index) {
        if (Waiting.load(std::memory_order_relaxed) == 0) return;
        const std::lock_guard lock(Mutex);
        if (ByIndex.erase(index) > 0) --Waiting;
    }

private:
    std::mutex Mutex;
    std::unordered_map<const TFieldIndex*, std::vector<TField*>> ByIndex;
    std::atomic<int32_t> Waiting{0};
};

// Edits followed since the index was last read. A run of edits without a
// look-up between them (undoing many commands at once) leaves the index
// stale after a few commands' steps, for one scan at the end instead of
// following each edit.
thread_local const TFieldIndex* FollowedIndex = nullptr;
thread_local int32_t FollowsUnread = 0;
constexpr int32_t kMostFollowsUnread = 32;

bool WorthFollowing(const TFieldIndex& index) {
    if (FollowedIndex != &index) {
        FollowedIndex = &index;
        FollowsUnread = 0;
    }
    return ++FollowsUnread <= kMostFollowsUnread;
}

// Paragraphs put in or taken out by a text edit move every range behind the
// edit. The index does not touch those fields then: it adds the move to a
// Fenwick tree over the places of the field list (the fields behind the
// edit are a tail of it, as the list is in the order of the fields' starts),
// and a field takes the moves added up to its place when it is read
// (BringUpToDate). An edit so costs the index O(k log n) for the k changed
// paragraphs and the fields in and around them, instead of a pass over all
// n fields. A full read (RebuildFieldIndex outside the look-ups, whose
// callers read every field) applies all that is pending in one pass;
// anything that renumbers the places applies it first.
struct TParShifts {
    std::vector<int32_t> Tree;    // 1-based
    std::vector<int32_t> Added;   // the same moves by the place they start at
    std::vector<TField*> Fields;  // the indexed fields when the first move came
    std::vector<int32_t> Taken;   // the sum of moves each field has taken

    int32_t UpTo(int32_t place) const {
        int32_t sum = 0;
        for (int32_t i = place + 1; i > 0; i -= i & -i) sum += Tree[size_t(i)];
        return sum;
    }
};

// The pending moves of each index, beside the indexes; looked up only while
// some index has moves pending.
class TPendingShifts {
public:
    static TPendingShifts& Instance() {
        static TPendingShifts table;
        return table;
    }
    TParShifts* Find(const TFieldIndex& index) {
        if (Count.load(std::memory_order_relaxed) == 0) return nullptr;
        const std::lock_guard lock(Mutex);
        const auto it = ByIndex.find(&index);
        return it == ByIndex.end() ? nullptr : it->second.get();
    }
    TParShifts& Make(const TFieldIndex& index) {
        const std::lock_guard lock(Mutex);
        std::unique_ptr<TParShifts>& shifts = ByIndex[&index];
        if (!shifts) {
            shifts = std::make_unique<TParShifts>();
            ++Count;
        }
        return *shifts;
    }
    void Drop(const TFieldIndex& index) {
        if (Count.load(std::memory_order_relaxed) == 0) return;
        const std::lock_guard lock(Mutex);
        if (ByIndex.erase(&index) > 0) --Count;
    }

private:
    std::mutex Mutex;
    std::unordered_map<const TFieldIndex*, std::unique_ptr<TParShifts>> ByIndex;
    std::atomic<int32_t> Count{0};
};

// Inside the index's own look-ups a rebuild leaves the moves pending.
thread_local int32_t LookUpDepth = 0;
struct TLookUp {
    TLookUp() { ++LookUpDepth; }
    ~TLookUp() { --LookUpDepth; }
    TLookUp(const TLookUp&) = delete;
    TLookUp& operator=(const TLookUp&) = delete;
};

void DropParShifts(const TFieldIndex& index) { TPendingShifts::Instance().Drop(index); }

// The field's range with the moves up to its place applied.
void BringUpToDate(const TFieldIndex& index, TParShifts* shifts, TField& f) {
    const int32_t place = index.SlotOf(f);
    if (!shifts || place < 0 || place >= int32_t(shifts->Fields.size()) || shifts->Fields[size_t(place)] != &f) return;
    const int32_t sum = shifts->UpTo(place);
    const int32_t delta = sum - shifts->Taken[size_t(place)];
    if (delta == 0) return;
    shifts->Taken[size_t(place)] = sum;
    f.Range.Start.Par += delta;
    f.Range.End.Par += delta;
}

void BringUpToDate(const TFieldIndex& index, TField& f) {
    BringUpToDate(index, TPendingShifts::Instance().Find(index), f);
}

}  // namespace

void ApplyParShifts(TFieldIndex& index) {
    TParShifts* shifts = TPendingShifts::Instance().Find(index);
    if (!shifts) return;
    int32_t sum = 0;
    for (size_t i = 0; i < shifts->Fields.size(); ++i) {
        sum += shifts->Added[i];
        TField& f = *shifts->Fields[i];
        const int32_t delta = sum - shifts->Taken[i];
        if (delta == 0 || index.SlotOf(f) != int32_t(i)) continue;
        f.Range.Start.Par += delta;
        f.Range.End.Par += delta;
    }
    DropParShifts(index);
}

bool HasPendingParShifts(const TFieldIndex& index) { return TPendingShifts::Instance().Find(index) != nullptr; }

namespace {

// The indexed fields from place `from` on move by delta paragraphs.
void AddParShift(TFieldIndex& index, int32_t from, int32_t delta) {
    const TList& fields = index.Doc.Fields;
    const int32_t n = std::min(index.IndexedCount, fields.Count);
    if (delta == 0 || from < 0 || from >= n) return;
    TParShifts* shifts = TPendingShifts::Instance().Find(index);
    if (shifts && int32_t(shifts->Fields.size()) != n) {
        ApplyParShifts(index);
        shifts = nullptr;
    }
    if (!shifts) {
        shifts = &TPendingShifts::Instance().Make(index);
        shifts->Fields.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) shifts->Fields[size_t(i)] = FieldAt(fields, i);
        shifts->Taken.assign(size_t(n), 0);
        shifts->Added.assign(size_t(n), 0);
        shifts->Tree.assign(size_t(n) + 1, 0);
    }
    for (int32_t i = from + 1; i <= n; i += i & -i) shifts->Tree[size_t(i)] += delta;
    shifts->Added[size_t(from)] += delta;
}

}  // namespace

// ------------------------------------------------------- the document's stories

int32_t StoryOfPar(const TDoc& doc, int32_t par) { return doc.StoryOfPar(par); }

void StoryParRange(const TDoc& doc, int32_t story, int32_t& first, int32_t& last) {
    first = doc.StoryFirstPar(story);
    last = doc.StoryLastPar(story);
}

// ------------------------------------------------------------ the index

TFieldIndex::TFieldIndex(TDoc& doc)
    : Doc(doc), BookmarkNames(NewWideStringList()), SortedBookmarkNames(NewSortedWideStringList()) {}

TFieldIndex::~TFieldIndex() {
    TWaitingFields::Instance().Forget(this);
    DropParShifts(*this);
    if (FollowedIndex == this) FollowedIndex = nullptr;
}

int32_t CompareFieldStarts(const TFieldIndex& index, const TField& a, const TField& b) {
    if (const int32_t c = CompareDocPos(a.Range.Start, b.Range.Start)) return c;
    const int32_t x = index.SlotOf(a);
    const int32_t y = index.SlotOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

namespace {

// The shortest log that waits for renumbering (a few fields renumber often
// rather than keep tables); longer ones wait for an eighth of the fields.
constexpr size_t kFewestSlotShifts = 256;

}  // namespace

void TFieldIndex::TSlotLog::Add(int32_t at, int32_t delta) {
    // The shift's own table, then every run it completes: the tables of the
    // two halves composed, the first half's moves applied first. A slot's
    // moves are increasing in the slot, so each piece of the first table
    // meets a run of pieces of the second.
    const size_t t = count++;
    if (levels.empty()) levels.emplace_back();
    TLevel& one = levels[0];
    one.Begin.push_back(uint32_t(one.Pieces.size()));
    one.Pieces.push_back({INT32_MIN, 0});
    if (delta >= 0) {
        one.Pieces.push_back({at, delta});
    } else {
        one.Pieces.push_back({at, kGone});
        if (int64_t(at) - delta <= INT32_MAX) one.Pieces.push_back({int32_t(int64_t(at) - delta), delta});
    }
    for (size_t k = 1; ((t + 1) & ((size_t(1) << k) - 1)) == 0; ++k) {
        if (levels.size() <= k) levels.emplace_back();
        const TLevel& lower = levels[k - 1];
        const size_t b = (t + 1) / (size_t(1) << (k - 1)) - 2;  // the first half's table
        auto end = [&lower](size_t i) { return i + 1 < lower.Begin.size() ? lower.Begin[i + 1] : lower.Pieces.size(); };
        const TPiece* a = lower.Pieces.data() + lower.Begin[b];
        const TPiece* aEnd = lower.Pieces.data() + end(b);
        const TPiece* c = lower.Pieces.data() + lower.Begin[b + 1];
        const TPiece* cEnd = lower.Pieces.data() + end(b + 1);
        std::vector<TPiece> out;
        out.reserve(size_t(aEnd - a) + size_t(cEnd - c));
        auto push = [&out](int64_t start, int32_t offset) {
            if (!out.empty() && out.back().Offset == offset) return;
            out.push_back({int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX)), offset});
        };
        for (const TPiece* p = a; p < aEnd; ++p) {
            const int64_t from = p->Start;
            const int64_t to = p + 1 < aEnd ? int64_t(p[1].Start) : int64_t(INT32_MAX) + 1;
            if (p->Offset == kGone) {
                push(from, kGone);
                continue;
            }
            // The slots from..to - 1 stand at from + offset.. after the
            // first half; the second half's pieces over that stretch.
            const int64_t image = from + p->Offset;
            const TPiece* q =
                    std::upper_bound(c, cEnd, image, [](int64_t x, const TPiece& piece) { return x < piece.Start; }) -
                    1;
            if (q < c) q = c;
            for (; q < cEnd; ++q) {
                const int64_t qStart = std::max<int64_t>(q->Start, image);
                if (qStart >= to + p->Offset) break;
                push(qStart - p->Offset, q->Offset == kGone ? kGone : int32_t(p->Offset + int64_t(q->Offset)));
            }
        }
        TLevel& level = levels[k];
        level.Begin.push_back(uint32_t(level.Pieces.size()));
        level.Pieces.insert(level.Pieces.end(), out.begin(), out.end());
    }
}

int32_t TFieldIndex::TSlotLog::Move(const TPiece* first, const TPiece* last, int32_t slot) {
    const TPiece* p =
            std::upper_bound(first, last, slot, [](int32_t x, const TPiece& piece) { return x < piece.Start; }) - 1;
    if (p->Offset == kGone) return -1;
    const int64_t moved = int64_t(slot) + p->Offset;
    return moved < 0 || moved > INT32_MAX ? -1 : int32_t(moved);
}

int32_t TFieldIndex::TSlotLog::Apply(uint32_t since, int32_t slot) const {
    // The shifts since..count - 1 as the largest aligned runs that fit.
    size_t t = since - base;
    while (t < count && slot >= 0) {
        size_t k = 0;
        while (k + 1 < levels.size() && (t & ((size_t(2) << k) - 1)) == 0 && t + (size_t(2) << k) <= count) ++k;
        const TLevel& level = levels[k];
        const size_t b = t >> k;
        const size_t end = b + 1 < level.Begin.size() ? level.Begin[b + 1] : level.Pieces.size();
        slot = Move(level.Pieces.data() + level.Begin[b], level.Pieces.data() + end, slot);
        t += size_t(1) << k;
    }
    return slot;
}

void TFieldIndex::TSlotLog::Restart() {
    base += uint32_t(count) + 1;
    count = 0;
    for (TLevel& level : levels) {
        level.Pieces.clear();
        level.Begin.clear();
    }
}

int32_t TFieldIndex::SlotOf(const TField& f) const {
    const int32_t at = f.IndexPos;
    const uint32_t now = SlotLog.Now();
    if (at < 0 || f.SlotStamp == now) return at;
    // Noted before the log began (or a stamp from another index).
    if (now - f.SlotStamp > SlotLog.Count()) return -1;
    const int32_t slot = SlotLog.Apply(f.SlotStamp, at);
    NoteSlot(f, slot);
    return slot;
}

void TFieldIndex::NoteSlot(const TField& f, int32_t slot) const {
    f.IndexPos = slot;
    f.SlotStamp = SlotLog.Now();
}

bool TFieldIndex::SlotLogHasRoom(size_t k) const {
    return SlotLog.Count() + k <= std::max(kFewestSlotShifts, size_t(std::max(IndexedCount, 0)) / 8);
}

void TFieldIndex::LogSlotShift(int32_t at, int32_t delta) {
    if (delta == 0) return;
    if (!SlotLogHasRoom(1)) {
        RenumberSlots();
        return;
    }
    SlotLog.Add(at, delta);
}

void TFieldIndex::RenumberSlots() {
    SlotLog.Restart();
    const int32_t n = std::min(IndexedCount, Doc.Fields.Count);
    for (int32_t i = 0; i < n; ++i) NoteSlot(*FieldAt(Doc.Fields, i), i);
}

bool TFieldIndex::IsStale() const { return Doc.State(kStateFieldIndexStale) || TWaitingFields::Instance().Any(this); }

void TFieldIndex::MarkStale() {
    ++Changes;
    SetFlag(Doc, kStateFieldIndexStale, true);
}

void NoteFieldAdopted(TFieldIndex& index, TField& field) {
    ++index.Changes;
    if (!index.Doc.State(kStateFieldIndexStale)) TWaitingFields::Instance().Add(&index, &field);
}

void TFieldIndex::RebuildFieldIndex() {
    if (FollowedIndex == this) FollowsUnread = 0;
    if (IsStale()) {
        ++Changes;
        const int32_t count = Doc.Pars.Count;
        bool restricted = false;
        try {
            // Pending moves name places of a field list that may have
            // changed since: only a full scan is sure then.
            if (RestrictFirst != kNoRestriction && !HasPendingParShifts(*this) &&
                !TWaitingFields::Instance().Any(this)) {
                const int32_t first = std::max(RestrictFirst, 0);
                const int32_t last = std::min(RestrictLast, count - 1);
                // A marker the index does not know means markers were added
                // after all: then only a full scan will do.
                restricted = RestrictedScan(first, last);
            }
            if (!restricted) FullScan(0, count - 1);
        } catch (...) {
            // Half-scanned lists could name fields that are gone; the field
            // list is the document's and keeps its fields.
            ForgetIndexedFields();
            SetFlag(Doc, kStateSelectionFieldsValid, false);
            throw;
        }
        RefillLockedRanges();
        if (!restricted) {
            TWaitingFields::Instance().Forget(this);
            SetFlag(Doc, kStateFieldIndexStale, false);
            SetFlag(Doc, kStateIndexEntriesValid, false);
            SetFlag(Doc, kStateSelectionFieldsValid, false);
        }
    }
    // The look-ups bring up to date only the fields they read.
    if (LookUpDepth == 0) ApplyParShifts(*this);
}

void TFieldIndex::ForgetIndexedFields() {
    DropParShifts(*this);
    IndexedCount = 0;
    BookmarkNames->Clear();
    SortedBookmarkNames->Clear();
    LockedFields.SetCount(0);
    LockedRanges.Clear();
    NormalizedLockedRanges.Clear();
}

void TFieldIndex::Clear() {
    ++Changes;
    ForgetIndexedFields();
    TWaitingFields::Instance().Forget(this);
    TSelectionFields& s = Selection;
    for (TList* l :
         {&s.Kind, &s.Hyperlinks, &s.Footnotes, &s.Endnotes, &s.Notes, &s.Tocs, &s.Indexes, &s.Headings, &s.DropCaps})
        l->SetCount(0);
    SetFlag(Doc, kStateSelectionFieldsValid, false);
    SetFlag(Doc, kStateIndexEntriesValid, false);
    MarkStale();
}

void TFieldIndex::FullScan(int32_t firstPar, int32_t lastPar) {
    // Every range is read again from the text.
    DropParShifts(*this);
    TList& fields = Doc.Fields;
    // The fields the document holds carry the first stamp until the scan
    // meets their start marker, then the second.
    const uint32_t held = NextScanStamp();
    const uint32_t met = NextScanStamp();
    for (int32_t i = 0; i < fields.Count; ++i)
        if (TField* f = FieldAt(fields, i)) f->ScanStamp = held;
    std::vector<TField*> ordered;
    ordered.reserve(size_t(fields.Count));
    // The slots are noted anew: the log starts again.
    SlotLog.Restart();
    int32_t bookmarkCount = 0;
    int32_t lockedCount = 0;
    bool bookmarksChanged = false;
    TOpenFields open;
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        WalkMarkers(*Doc.Pars.Item(p), [&](bool isStart, TField& f, int32_t pos) {
            if (isStart) {
                // A second start marker of one field, or a field the
                // document does not hold.
                if (f.ScanStamp != held) return;
                f.ScanStamp = met;
                f.ScanEnded = false;
                MakeDocPos(p, pos, f.Range.Start);
                // Until its end marker is met the field is empty, so a field
                // whose end is missing keeps no range from an earlier scan.
                MakeDocPos(p, pos, f.Range.End);
                f.EnclosingAtStart = open.Top();
                f.EnclosingAtEnd = nullptr;
                NoteSlot(f, int32_t(ordered.size()));
                ordered.push_back(&f);
                open.Push(f);
                if (f.Class == kFieldBookmark && !f.IsHiddenBookmark()) {
                    if (bookmarkCount >= BookmarkNames->Count) {
                        BookmarkNames->AddObjectW(f.Text, &f);
                        bookmarksChanged = true;
                    } else if (BookmarkNames->StringsW[bookmarkCount] != f.Text) {
                        BookmarkNames->PutW(bookmarkCount, f.Text);
                        BookmarkNames->PutObject(bookmarkCount, &f);
                        bookmarksChanged = true;
                    } else if (BookmarkNames->GetObject(bookmarkCount) != &f) {
                        BookmarkNames->PutObject(bookmarkCount, &f);
                        bookmarksChanged = true;
                    }
                    ++bookmarkCount;
                }
                if (f.Class == kFieldLocked) {
                    if (lockedCount < LockedFields.Count)
                        LockedFields.SetItem(lockedCount, &f);
                    else
                        LockedFields.Add(&f);
                    ++lockedCount;
                }
            } else {
                if (f.ScanStamp != met || f.ScanEnded) return;  // an end marker without its start
                f.ScanEnded = true;
                MakeDocPos(p, pos, f.Range.End);
                open.Remove(f);
                f.EnclosingAtEnd = open.Top();
            }
        });
    }
    // The fields met in text order, then those without a start marker in
    // the text in their old order.
    IndexedCount = int32_t(ordered.size());
    for (int32_t i = 0; i < fields.Count; ++i) {
        TField* f = FieldAt(fields, i);
        if (!f || f->ScanStamp != held) continue;
        NoteSlot(*f, -1);
        f->EnclosingAtStart = nullptr;
        f->EnclosingAtEnd = nullptr;
        ordered.push_back(f);
    }
    fields.SetCount(int32_t(ordered.size()));
    for (int32_t i = 0; i < fields.Count; ++i) fields.SetItem(i, ordered[size_t(i)]);
    if (bookmarksChanged || BookmarkNames->Count != bookmarkCount) {
        while (BookmarkNames->Count > bookmarkCount) BookmarkNames->Delete(BookmarkNames->Count - 1);
        SyncSortedNames(*BookmarkNames, *SortedBookmarkNames);
    }
    LockedFields.SetCount(lockedCount);
}

bool TFieldIndex::RestrictedScan(int32_t firstPar, int32_t lastPar) {
    bool known = true;
    for (int32_t p = firstPar; p <= lastPar && known; ++p) {
        WalkMarkers(*Doc.Pars.Item(p), [&](bool isStart, TField& f, int32_t pos) {
            const int32_t slot = SlotOf(f);
            if (slot < 0 || slot >= std::min(IndexedCount, Doc.Fields.Count) || FieldAt(Doc.Fields, slot) != &f) {
                known = false;
                return;
            }
            MakeDocPos(p, pos, isStart ? f.Range.Start : f.Range.End);
        });
    }
    return known;
}

void TFieldIndex::RefillLockedRanges() {
    if (LockedFields.Count == 0) {
        LockedRanges.Clear();
    } else {
        LockedRanges.SetCount(LockedFields.Count);
        for (int32_t i = 0; i < LockedFields.Count; ++i) {
            BringUpToDate(*this, *FieldAt(LockedFields, i));
            const TDocRange& r = FieldAt(LockedFields, i)->Range;
            MakeRangeFromPositions(r.Start, r.End, *LockedRanges.GetRange(i));
        }
    }
    NormalizedLockedRanges.Assign(LockedRanges);
    NormalizedLockedRanges.Normalize();
}

// ------------------------------------------------- following marker steps

namespace {

// A field marker in the text: its paragraph and position, and, found when
// two markers stand at one position, its byte offset in the paragraph's
// text (text order).
struct TMarkerPlace {
    const TField* Field = nullptr;
    uint8_t Code = kEscFieldStart;
    int32_t Par = 0;
    int32_t Pos = 0;
    int32_t At = -2;  // -2: not looked up yet; -1: not there
};

// The byte offset of the field's marker among the escapes standing at the
// position; -1 when it is not there.
int32_t MarkerOffset(const TDoc& doc, int32_t par, int32_t pos, uint8_t code, const TField* field) {
    if (par < 0 || par >= doc.Pars.Count) return -1;
    const TMemory& t = *doc.Pars.Item(par)->Text;
    for (int32_t at = PosBoundary(t, pos); at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) break;
        if (EscapeCode(t.Data + at) == code && HandleTo<TField>(THandle(EscapeValue(t.Data + at))) == field) return at;
        at += n;
    }
    return -1;
}

// Places markers in text order and reports anything it cannot place.
class TMarkerOrder {
public:
    explicit TMarkerOrder(const TDoc& doc) : Doc(doc) {}

    bool Failed = false;

    TMarkerPlace StartOf(const TField& f) const {
        return {&f, kEscFieldStart, f.Range.Start.Par, f.Range.Start.Offset};
    }
    TMarkerPlace EndOf(const TField& f) const { return {&f, kEscFieldEnd, f.Range.End.Par, f.Range.End.Offset}; }

    // a stands before b in the text.
    bool Before(TMarkerPlace& a, TMarkerPlace& b) {
        if (a.Par != b.Par) return a.Par < b.Par;
        if (a.Pos != b.Pos) return a.Pos < b.Pos;
        return Offset(a) < Offset(b);
    }
    int32_t Offset(TMarkerPlace& m) {
        if (m.At == -2) m.At = MarkerOffset(Doc, m.Par, m.Pos, m.Code, m.Field);
        if (m.At < 0) Failed = true;
        return m.At;
    }
    // A field pushed before the marker is still open there: its end marker
    // does not come before it (a field whose end marker the scan never met
    // stays open to the end).
    bool OpenAt(const TField& f, TMarkerPlace& at) {
        if (!f.ScanEnded) return true;
        TMarkerPlace end = EndOf(f);
        return !Before(end, at);
    }

private:
    const TDoc& Doc;
};

// Chains of enclosing fields longer than this are left to a scan.
constexpr int32_t kLongestChain = 4096;

// The markers of the paragraph's text in text order, but those of one field.
std::vector<std::pair<uint8_t, const TField*>> MarkersBut(const TPar& par, const TField* left) {
    std::vector<std::pair<uint8_t, const TField*>> markers;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == kEscapeSize && IsFieldMarkerCode(EscapeCode(t.Data + at))) {
            const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            if (f != left) markers.emplace_back(EscapeCode(t.Data + at), f);
        }
        at += n;
    }
    return markers;
}

// Settles the paragraph's runs, as a scan would before reading its markers.
// False when that moved the other fields' markers among each other (the
// order a scan would see is then not the one the index knows) or the
// paragraph is damaged.
bool ResolveKeepingMarkerOrder(TDoc& doc, int32_t par, const TField* changed) {
    if (par < 0 || par >= doc.Pars.Count) return false;
    TPar& p = *doc.Pars.Item(par);
    if (p.Flags & kParRunsResolved) return true;
    const auto before = MarkersBut(p, changed);
    try {
        p.ResolveRuns();
    } catch (const EDamagedParagraph&) {
        return false;
    }
    return MarkersBut(p, changed) == before;
}

}  // namespace

void FollowMarkersInserted(TFieldIndex& index, TField& f, bool held, const TDocPos& start, const TDocPos& end) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    const bool wasAdopted = TWaitingFields::Instance().Take(&index, &f);
    TList& fields = doc.Fields;
    if (doc.State(kStateFieldIndexStale) || index.RestrictFirst != TFieldIndex::kNoRestriction ||
        f.Class == kFieldLocked || (held && !wasAdopted) || index.IndexedCount > fields.Count - 1 ||
        !WorthFollowing(index)) {
        index.MarkStale();
        return;
    }
    // The field leaves the place the step gave it in the field list, which
    // may lie among the indexed fields: the place it had, when the step put
    // it back there, else searched for from the end.
    const int32_t oldPlace = index.SlotOf(f);
    const bool atOldPlace = oldPlace >= 0 && oldPlace < fields.Count && FieldAt(fields, oldPlace) == &f;
    const int32_t slot = atOldPlace ? oldPlace : fields.IndexOf(&f);
    if (slot < 0) {
        index.MarkStale();
        return;
    }
    fields.Delete(slot);
    // The places of the fields behind it change: the pending moves go first.
    ApplyParShifts(index);
    auto giveUp = [&] {
        fields.Add(&f);
        index.MarkStale();
    };
    if (!ResolveKeepingMarkerOrder(doc, start.Par, &f) || !ResolveKeepingMarkerOrder(doc, end.Par, &f)) return giveUp();
    const int32_t n = index.IndexedCount;
    TMarkerOrder order(doc);
    TMarkerPlace startMark{&f, kEscFieldStart, start.Par, start.Offset};
    TMarkerPlace endMark{&f, kEscFieldEnd, end.Par, end.Offset};
    if (order.Before(endMark, startMark) || order.Failed) return giveUp();

    auto isIndexed = [&](const TField* g) {
        if (!g) return false;
        const int32_t at = index.SlotOf(*g);
        return at >= 0 && at < n && FieldAt(fields, at) == g;
    };
    // How many indexed fields start before the marker: those starting at
    // an earlier position, and those whose start marker stands at its
    // position in front of it.
    auto startsBefore = [&](TMarkerPlace& m) {
        const TDocPos key{m.Par, m.Pos, 0, 0};
        int32_t lo = 0, hi = n;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (CompareDocPos(FieldAt(fields, mid)->Range.Start, key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        const TMemory& t = *doc.Pars.Item(m.Par)->Text;
        const int32_t stop = order.Offset(m);
        for (int32_t at = PosBoundary(t, m.Pos); at < stop; at += kEscapeSize) {
            if (EscapeCode(t.Data + at) != kEscFieldStart) continue;
            const TField* g = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            if (g != &f && isIndexed(g) && SameDocPos(g->Range.Start, key)) ++lo;
        }
        return lo;
    };
    const int32_t i = startsBefore(startMark);
    const int32_t j = startsBefore(endMark);
    if (order.Failed || j < i) return giveUp();

    // The innermost field open at a marker, of those pushed before it: the
    // first open one on the enclosing chain of the last one pushed.
    std::vector<TField*> openAtStart;
    auto topAt = [&](int32_t pushed, TMarkerPlace& m, std::vector<TField*>* open) -> TField* {
        TField* top = nullptr;
        int32_t guard = 0;
        for (TField* g = pushed > 0 ? FieldAt(fields, pushed - 1) : nullptr; g; g = g->EnclosingAtStart) {
            if (++guard > kLongestChain || !isIndexed(g)) {
                order.Failed = true;
                break;
            }
            if (!order.OpenAt(*g, m)) continue;
            if (!top) top = g;
            if (!open) break;
            open->push_back(g);
        }
        return top;
    };
    TField* enclosingAtStart = topAt(i, startMark, &openAtStart);
    TField* enclosingAtEnd = topAt(j, endMark, nullptr);
    if (order.Failed) return giveUp();

    // Between its markers the new field is the innermost one wherever the
    // innermost one was pushed before it.
    auto pushedBefore = [&](const TField* g) { return !g || index.SlotOf(*g) < i; };
    std::vector<TField**> nowInside;
    auto endsInside = [&](const TField& g) {
        if (!g.ScanEnded) return false;
        TMarkerPlace e = order.EndOf(g);
        return order.Before(e, endMark);
    };
    for (int32_t k = i; k < j; ++k) {
        TField* g = FieldAt(fields, k);
        if (pushedBefore(g->EnclosingAtStart)) nowInside.push_back(&g->EnclosingAtStart);
        if (endsInside(*g) && pushedBefore(g->EnclosingAtEnd)) nowInside.push_back(&g->EnclosingAtEnd);
    }
    for (TField* g : openAtStart)
        if (endsInside(*g) && pushedBefore(g->EnclosingAtEnd)) nowInside.push_back(&g->EnclosingAtEnd);
    if (order.Failed) return giveUp();

    // Nothing can fail from here on.
    for (TField** link : nowInside) *link = &f;
    fields.Insert(i, &f);
    ++index.IndexedCount;
    index.LogSlotShift(i, 1);
    index.NoteSlot(f, i);
    MakeDocPos(start.Par, start.Offset, f.Range.Start);
    MakeDocPos(end.Par, end.Offset, f.Range.End);
    f.ScanEnded = true;
    f.EnclosingAtStart = enclosingAtStart;
    f.EnclosingAtEnd = enclosingAtEnd;
    if (f.Class == kFieldBookmark && !f.IsHiddenBookmark()) {
        // In document order among the names, and added to the sorted ones
        // as a rebuild adds a new name.
        int32_t lo = 0, hi = index.BookmarkNames->Count;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (index.SlotOf(*static_cast<const TField*>(index.BookmarkNames->GetObject(mid))) < i)
                lo = mid + 1;
            else
                hi = mid;
        }
        index.BookmarkNames->InsertObjectW(lo, f.Text, &f);
        index.SortedBookmarkNames->AddObjectW(f.Text, &f);
    }
    SetFlag(doc, kStateIndexEntriesValid, false);
    SetFlag(doc, kStateSelectionFieldsValid, false);
}

void FollowMarkersRemoved(TFieldIndex& index, TField& f, int32_t slot) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    TList& fields = doc.Fields;
    const int32_t n = index.IndexedCount;
    // The step took the field out of the list where the index holds it.
    if (index.IsStale() || index.RestrictFirst != TFieldIndex::kNoRestriction || f.Class == kFieldLocked || slot < 0 ||
        index.SlotOf(f) != slot || slot >= n || n > fields.Count + 1 || !f.ScanEnded ||
        (slot < n - 1 && index.SlotOf(*FieldAt(fields, slot)) != slot + 1) || !WorthFollowing(index)) {
        index.MarkStale();
        return;
    }
    // The places of the fields behind it change: the pending moves go first
    // (the fields keep their places until the index renumbers them below).
    ApplyParShifts(index);
    if (!ResolveKeepingMarkerOrder(doc, f.Range.Start.Par, &f) ||
        !ResolveKeepingMarkerOrder(doc, f.Range.End.Par, &f)) {
        index.MarkStale();
        return;
    }
    TMarkerOrder order(doc);
    // Where the field was the innermost one, the innermost one is now the
    // first field open there on the chain of fields open where it started.
    std::vector<std::pair<TField**, TField*>> relinks;
    auto innermostWithout = [&](TMarkerPlace& m, const TField* leaving) -> TField* {
        int32_t guard = 0;
        for (TField* g = f.EnclosingAtStart; g; g = g->EnclosingAtStart) {
            if (++guard > kLongestChain) {
                order.Failed = true;
                return nullptr;
            }
            if (g != leaving && order.OpenAt(*g, m)) return g;
        }
        return nullptr;
    };
    for (int32_t k = slot; k < n - 1; ++k) {
        TField* g = FieldAt(fields, k);
        if (CompareDocPos(g->Range.Start, f.Range.End) > 0) break;
        if (g->EnclosingAtStart == &f) {
            TMarkerPlace m = order.StartOf(*g);
            relinks.emplace_back(&g->EnclosingAtStart, innermostWithout(m, nullptr));
        }
        if (g->EnclosingAtEnd == &f) {
            TMarkerPlace m = order.EndOf(*g);
            relinks.emplace_back(&g->EnclosingAtEnd, innermostWithout(m, g));
        }
    }
    int32_t guard = 0;
    for (TField* g = f.EnclosingAtStart; g; g = g->EnclosingAtStart) {
        if (++guard > kLongestChain) {
            order.Failed = true;
            break;
        }
        if (g->EnclosingAtEnd != &f) continue;
        TMarkerPlace m = order.EndOf(*g);
        relinks.emplace_back(&g->EnclosingAtEnd, innermostWithout(m, g));
    }
    int32_t nameAt = -1;
    int32_t sortedAt = -1;
    if (f.Class == kFieldBookmark && !f.IsHiddenBookmark()) {
        nameAt = index.BookmarkNames->IndexOfObject(&f);
        const TStringList& sorted = *index.SortedBookmarkNames;
        const TStrings::TCompare mode = sorted.FindMode();
        int32_t at = 0;
        if (sorted.FindW(f.Text, at))
            for (; at < sorted.Count && sorted.CompareW(sorted.StringsW[at], f.Text, mode) == 0; ++at)
                if (sorted.GetObject(at) == &f && sorted.StringsW[at] == f.Text) {
                    sortedAt = at;
                    break;
                }
        if (nameAt < 0 || sortedAt < 0) order.Failed = true;
    }
    if (order.Failed) {
        index.MarkStale();
        return;
    }

    // Nothing can fail from here on. The field itself, out of the list, is
    // left as a scan leaves it.
    for (const auto& [link, field] : relinks) *link = field;
    --index.IndexedCount;
    index.LogSlotShift(slot, -1);
    index.NoteSlot(f, slot);
    if (nameAt >= 0) index.BookmarkNames->Delete(nameAt);
    if (sortedAt >= 0) index.SortedBookmarkNames->Delete(sortedAt);
    SetFlag(doc, kStateIndexEntriesValid, false);
    SetFlag(doc, kStateSelectionFieldsValid, false);
}

void FollowTextEdit(TFieldIndex& index, int32_t firstPar, int32_t oldLast, int32_t newLast) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    TList& fields = doc.Fields;
    const int32_t n = index.IndexedCount;
    if (index.IsStale() || index.RestrictFirst != TFieldIndex::kNoRestriction || index.LockedFields.Count > 0 ||
        firstPar < 0 || oldLast < firstPar || newLast < firstPar || newLast >= doc.Pars.Count || n > fields.Count ||
        !WorthFollowing(index)) {
        index.MarkStale();
        return;
    }
    // The markers of the changed paragraphs, read as a scan reads them:
    // the first start marker of an indexed field that started there, and
    // the end marker of one that ended there.
    auto indexed = [&](const TField& f) {
        const int32_t at = index.SlotOf(f);
        return at >= 0 && at < n && FieldAt(fields, at) == &f;
    };
    auto changed = [&](const TDocPos& p) { return p.Par >= firstPar && p.Par <= oldLast; };
    struct TFound {
        TDocPos Start;
        TDocPos End;
        uint8_t Met = 0;  // 1 start, 2 end
    };
    std::unordered_map<const TField*, TFound> found;
    bool sound = true;
    try {
        for (int32_t p = firstPar; p <= newLast && sound; ++p) {
            if (!ResolveKeepingMarkerOrder(doc, p, nullptr)) {
                sound = false;
                break;
            }
            WalkMarkers(*doc.Pars.Item(p), [&](bool isStart, TField& f, int32_t pos) {
                if (!indexed(f)) return;
                BringUpToDate(index, f);
                if (isStart ? !changed(f.Range.Start) : !(f.ScanEnded && changed(f.Range.End))) return;
                TFound& at = found[&f];
                const uint8_t bit = isStart ? 1 : 2;
                // A second marker of the kind: a scan would choose between them.
                if ((at.Met & bit) || (!isStart && !(at.Met & 1) && changed(f.Range.Start))) sound = false;
                at.Met |= bit;
                MakeDocPos(p, pos, isStart ? at.Start : at.End);
            });
        }
    } catch (const EDamagedParagraph&) {
        sound = false;
    }
    if (!sound) {
        index.MarkStale();
        return;
    }
    const int32_t shift = newLast - oldLast;
    auto move = [&](TDocPos& p, const TFound* at, bool start) {
        if (changed(p)) {
            if (!at || !(at->Met & (start ? 1 : 2))) return false;
            MakeDocPos((start ? at->Start : at->End).Par, (start ? at->Start : at->End).Offset, p);
        } else if (p.Par > oldLast) {
            p.Par += shift;
        }
        return true;
    };
    // The fields that start in the changed paragraphs, from place a, and
    // those behind them, from place b (a tail of the list, in the order of
    // the starts).
    auto firstStartingFrom = [&](int32_t par) {
        int32_t lo = 0, hi = n;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            TField& f = *FieldAt(fields, mid);
            BringUpToDate(index, f);
            if (f.Range.Start.Par < par)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const int32_t a = firstStartingFrom(firstPar);
    // The few fields starting in the changed paragraphs, which the loop
    // below reads anyway, lead from a to b: a second search through the
    // whole list would cost more.
    int32_t b = a;
    for (; b < n; ++b) {
        TField& f = *FieldAt(fields, b);
        BringUpToDate(index, f);
        if (f.Range.Start.Par > oldLast) break;
    }
    size_t foundMoved = 0;
    auto moveField = [&](TField& f, bool startToo) {
        const auto it = found.find(&f);
        const TFound* at = it == found.end() ? nullptr : &it->second;
        if (at) ++foundMoved;
        if (startToo) sound = sound && move(f.Range.Start, at, true);
        if (!f.ScanEnded)
            MakeDocPos(f.Range.Start.Par, f.Range.Start.Offset, f.Range.End);
        else if (sound)
            sound = move(f.Range.End, at, false);
    };
    for (int32_t i = a; i < b && sound; ++i) {
        TField& f = *FieldAt(fields, i);
        BringUpToDate(index, f);
        moveField(f, true);
    }
    // Of the fields that start before, those still open where the changed
    // paragraphs start are on the chain of enclosing fields of the last one
    // that starts before them: every field open at a start marker is the
    // innermost one there or open where that one started.
    int32_t guard = 0;
    for (TField* g = a > 0 ? FieldAt(fields, a - 1) : nullptr; g && sound; g = g->EnclosingAtStart) {
        if (++guard > kLongestChain || !indexed(*g) || index.SlotOf(*g) >= a) {
            sound = false;
            break;
        }
        BringUpToDate(index, *g);
        if (g->ScanEnded && g->Range.End.Par >= firstPar) moveField(*g, false);
    }
    // Every marker read in the changed paragraphs belongs to a field moved.
    if (sound && foundMoved != found.size()) sound = false;
    if (sound && b < n) AddParShift(index, b, shift);
    // A marker the index knew of is not where it was: a scan decides.
    if (!sound) {
        index.MarkStale();
        return;
    }
    SetFlag(doc, kStateIndexEntriesValid, false);
    SetFlag(doc, kStateSelectionFieldsValid, false);
}

void FollowContentInserted(TFieldIndex& index, int32_t firstPar, int32_t newLast, const std::vector<TField*>& linked,
                           const std::vector<std::pair<TField*, int32_t>>& places) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    TList& fields = doc.Fields;
    // The new fields leave the places the step gave them (which may lie
    // among the indexed fields) while the text edit moves the fields the
    // index holds; then they come in one by one where they stand. A field
    // is where the step says (checked), else at the end of the list, where
    // the search from the end finds it at once.
    std::unordered_map<const TField*, int32_t> given;
    given.reserve(places.size());
    for (const auto& [f, place] : places) given.emplace(f, place);
    std::vector<int32_t> slots;
    slots.reserve(linked.size());
    for (TField* f : linked) {
        const auto it = given.find(f);
        const int32_t hint = it == given.end() ? -1 : it->second;
        const int32_t slot = hint >= 0 && hint < fields.Count && FieldAt(fields, hint) == f ? hint : fields.IndexOf(f);
        if (slot < 0) {
            index.MarkStale();
            return;
        }
        slots.push_back(slot);
    }
    // From the last place down, so that each place still names its field.
    std::sort(slots.begin(), slots.end());
    if (std::adjacent_find(slots.begin(), slots.end()) != slots.end()) {
        index.MarkStale();
        return;
    }
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) fields.Delete(*it);
    auto giveUp = [&] {
        for (TField* f : linked) fields.Add(f);
        index.MarkStale();
    };
    if (doc.State(kStateFieldIndexStale) || newLast < firstPar || newLast >= doc.Pars.Count || !WorthFollowing(index))
        return giveUp();
    // The step counts as one edit followed, whatever its parts.
    const int32_t unread = FollowsUnread;
    FollowTextEdit(index, firstPar, firstPar, newLast);
    FollowsUnread = unread;
    if (doc.State(kStateFieldIndexStale)) return giveUp();
    // Where the new fields' markers stand, in text order of their starts.
    struct TPlaced {
        TField* Field;
        TDocPos Start;
        TDocPos End;
        uint8_t Met = 0;
    };
    std::vector<TPlaced> placed;
    placed.reserve(linked.size());
    std::unordered_map<const TField*, size_t> at;
    for (TField* f : linked) at.emplace(f, SIZE_MAX);
    bool sound = true;
    try {
        for (int32_t p = firstPar; p <= newLast && sound; ++p)
            WalkMarkers(*doc.Pars.Item(p), [&](bool isStart, TField& f, int32_t pos) {
                const auto it = at.find(&f);
                if (it == at.end()) return;
                if (isStart) {
                    if (it->second != SIZE_MAX) sound = false;
                    it->second = placed.size();
                    placed.push_back({&f, {p, pos, 0, 0}, {}, 1});
                } else {
                    if (it->second == SIZE_MAX || (placed[it->second].Met & 2)) sound = false;
                    if (!sound) return;
                    placed[it->second].End = TDocPos{p, pos, 0, 0};
                    placed[it->second].Met |= 2;
                }
            });
    } catch (const EDamagedParagraph&) {
        sound = false;
    }
    if (sound && placed.size() != linked.size()) sound = false;
    for (const TPlaced& m : placed) sound = sound && m.Met == 3;
    if (!sound) return giveUp();
    for (const TPlaced& m : placed) {
        fields.Add(m.Field);
        FollowMarkersInserted(index, *m.Field, false, m.Start, m.End);
        FollowsUnread = unread;
    }
}

void FollowContentDeleted(TFieldIndex& index, int32_t firstPar, int32_t oldLast, const std::vector<TField*>& gone,
                          const std::vector<std::pair<TField*, int32_t>>& places) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    TList& fields = doc.Fields;
    const int32_t n = index.IndexedCount;
    // Each field left the place the index held it at. Every other field
    // stays enclosed by fields that stay: a field starting or ending between
    // a gone field's markers had a marker in the deleted text, so it is gone
    // too. Many bookmarks are left to a scan (each name is looked up).
    constexpr size_t kMostBookmarks = 64;
    size_t bookmarks = 0;
    const std::unordered_set<const TField*> goneSet(gone.begin(), gone.end());
    std::vector<int32_t> slots;
    slots.reserve(gone.size());
    bool sound = gone.size() == places.size() && !doc.State(kStateFieldIndexStale) && !index.IsStale() &&
                 index.RestrictFirst == TFieldIndex::kNoRestriction && n <= fields.Count + int32_t(gone.size()) &&
                 WorthFollowing(index);
    for (const auto& [f, slot] : places) {
        if (!sound) break;
        sound = f && index.SlotOf(*f) == slot && slot >= 0 && slot < n && f->Class != kFieldLocked && f->ScanEnded &&
                goneSet.contains(f);
        if (sound && f->Class == kFieldBookmark && !f->IsHiddenBookmark()) sound = ++bookmarks <= kMostBookmarks;
        slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end());
    sound = sound && std::adjacent_find(slots.begin(), slots.end()) == slots.end();
    if (!sound) {
        index.MarkStale();
        return;
    }
    // The pending moves name the old places: they go first.
    ApplyParShifts(index);
    for (const auto& [f, slot] : places) {
        if (f->Class == kFieldBookmark && !f->IsHiddenBookmark()) {
            const int32_t nameAt = index.BookmarkNames->IndexOfObject(f);
            if (nameAt >= 0) index.BookmarkNames->Delete(nameAt);
            const int32_t sortedAt = index.SortedBookmarkNames->IndexOfObject(f);
            if (sortedAt >= 0) index.SortedBookmarkNames->Delete(sortedAt);
        }
        index.NoteSlot(*f, -1);
    }
    index.IndexedCount = n - int32_t(slots.size());
    // Each slot gone moves the later ones down by one: the highest first,
    // so that each shift reads the slots as they stood before it.
    if (!index.SlotLogHasRoom(slots.size()))
        index.RenumberSlots();
    else
        for (auto it = slots.rbegin(); it != slots.rend(); ++it) index.LogSlotShift(*it, -1);
    FollowsUnread -= 1;
    FollowTextEdit(index, firstPar, oldLast, firstPar);
}

namespace {

// The field markers standing at a position of a paragraph, in text order.
std::vector<std::pair<uint8_t, const TField*>> MarkersAt(const TDoc& doc, const TDocPos& pos) {
    std::vector<std::pair<uint8_t, const TField*>> markers;
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return markers;
    const TMemory& t = *doc.Pars.Item(pos.Par)->Text;
    for (int32_t at = PosBoundary(t, pos.Offset); at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) break;
        if (IsFieldMarkerCode(EscapeCode(t.Data + at)))
            markers.emplace_back(EscapeCode(t.Data + at), HandleTo<TField>(THandle(EscapeValue(t.Data + at))));
        at += n;
    }
    return markers;
}

// The one marker lifted out of the text to be put back (by the next step)
// where it was; while it is out the index waits for its field.
struct TLiftedMarker {
    const TFieldIndex* Index = nullptr;
    const TField* Field = nullptr;
    bool Start = true;
    TDocPos Pos;
    std::vector<std::pair<uint8_t, const TField*>> Around;  // the markers at Pos, its own among them
};
thread_local TLiftedMarker Lifted;

}  // namespace

void FollowMarkerLifting(TFieldIndex& index, TField& field, bool start, const TDocPos& pos) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    if (doc.State(kStateFieldIndexStale)) return;
    // A second marker lifted, or one the index knows elsewhere: a scan decides.
    const int32_t place = index.SlotOf(field);
    const bool indexed = place >= 0 && place < index.IndexedCount && place < doc.Fields.Count &&
                         FieldAt(doc.Fields, place) == &field;
    if (indexed) BringUpToDate(index, field);
    if (!indexed || index.IsStale() || (!start && !field.ScanEnded) ||
        !SameDocPos(start ? field.Range.Start : field.Range.End, pos) ||
        !ResolveKeepingMarkerOrder(doc, pos.Par, nullptr)) {
        index.MarkStale();
        return;
    }
    Lifted = {&index, &field, start, TDocPos{pos.Par, pos.Offset, 0, 0}, MarkersAt(doc, pos)};
    TWaitingFields::Instance().Add(&index, &field);
}

void FollowMarkerPut(TFieldIndex& index, TField& field, bool start, const TDocPos& pos) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    const bool lifted = Lifted.Index == &index && Lifted.Field == &field && Lifted.Start == start &&
                        SameDocPos(Lifted.Pos, pos) && TWaitingFields::Instance().Take(&index, &field);
    const bool current = lifted && !doc.State(kStateFieldIndexStale) && !index.IsStale() &&
                         ResolveKeepingMarkerOrder(doc, pos.Par, nullptr);
    std::vector<std::pair<uint8_t, const TField*>> around;
    if (current) around = MarkersAt(doc, pos);
    // Back where it was among the same markers: the index holds as it was.
    const bool same = current && around == Lifted.Around;
    // Back at its position among the same markers in another order (an
    // undo counts the escapes in front of it, and layout may have dropped
    // some of them): the field leaves the index and comes in again there.
    bool reordered = current && !same && around.size() == Lifted.Around.size() &&
                     std::is_permutation(around.begin(), around.end(), Lifted.Around.begin());
    if (Lifted.Index == &index) Lifted = {};
    if (same) return;
    TList& fields = doc.Fields;
    const int32_t slot = index.SlotOf(field);
    reordered = reordered && slot >= 0 && slot < std::min(index.IndexedCount, fields.Count) &&
                FieldAt(fields, slot) == &field && field.ScanEnded;
    if (!reordered) {
        index.MarkStale();
        return;
    }
    BringUpToDate(index, field);
    const TDocPos from{field.Range.Start.Par, field.Range.Start.Offset, 0, 0};
    const TDocPos to{field.Range.End.Par, field.Range.End.Offset, 0, 0};
    fields.Delete(slot);
    FollowMarkersRemoved(index, field, slot);
    // The field stays the document's whatever the index makes of it.
    fields.Insert(std::min(index.IndexedCount, fields.Count), &field);
    if (!index.IsStale()) FollowMarkersInserted(index, field, false, from, to);
}

void FollowParsSwapped(TFieldIndex& index, int32_t low, int32_t mid, int32_t high) {
    TDoc& doc = index.Doc;
    ++index.Changes;
    TList& fields = doc.Fields;
    const int32_t n = index.IndexedCount;
    if (index.IsStale() || index.RestrictFirst != TFieldIndex::kNoRestriction || index.LockedFields.Count > 0 ||
        low < 0 || mid <= low || high <= mid || high > doc.Pars.Count || n > fields.Count || !WorthFollowing(index)) {
        index.MarkStale();
        return;
    }
    // The places of the two groups' fields change: the pending moves that
    // reach them are taken first, those of other places stay pending.
    TParShifts* shifts = TPendingShifts::Instance().Find(index);
    if (shifts && int32_t(shifts->Fields.size()) != n) {
        ApplyParShifts(index);
        shifts = nullptr;
    }
    auto current = [&](int32_t i) {
        TField* f = FieldAt(fields, i);
        if (shifts) BringUpToDate(index, shifts, *f);
        return f;
    };
    // The fields that start in the first group, from place a, and in the
    // second, from place b, up to place c.
    auto firstStartingFrom = [&](int32_t par) {
        int32_t lo = 0, hi = n;
        while (lo < hi) {
            const int32_t at = lo + (hi - lo) / 2;
            if (current(at)->Range.Start.Par < par)
                lo = at + 1;
            else
                hi = at;
        }
        return lo;
    };
    const int32_t a = firstStartingFrom(low);
    const int32_t b = firstStartingFrom(mid);
    const int32_t c = firstStartingFrom(high);
    // Each field ends in the group it starts in, and is enclosed only by
    // fields of that group; no field from before is open where the groups
    // start. Bookmark names keep document order, so a bookmark among them
    // is left to a scan.
    bool sound = true;
    auto inGroup = [&](const TField* g, int32_t from, int32_t to) {
        if (!g) return true;
        const int32_t at = index.SlotOf(*g);
        return at >= from && at < to && FieldAt(fields, at) == g;
    };
    for (int32_t i = a; i < c && sound; ++i) {
        const TField& f = *current(i);
        const int32_t from = i < b ? a : b;
        const int32_t to = i < b ? b : c;
        const int32_t lastPar = i < b ? mid - 1 : high - 1;
        sound = index.SlotOf(f) == i && f.ScanEnded && f.Range.End.Par <= lastPar &&
                inGroup(f.EnclosingAtStart, from, to) && inGroup(f.EnclosingAtEnd, from, to) &&
                !(f.Class == kFieldBookmark && !f.IsHiddenBookmark());
    }
    const TDocPos groupsStart{low, 0, 0, 0};
    int32_t guard = 0;
    for (TField* g = a > 0 ? FieldAt(fields, a - 1) : nullptr; g && sound; g = g->EnclosingAtStart) {
        sound = ++guard <= kLongestChain;
        if (sound && shifts) BringUpToDate(index, shifts, *g);
        sound = sound && g->ScanEnded && CompareDocPos(g->Range.End, groupsStart) < 0;
    }
    if (!sound) {
        index.MarkStale();
        return;
    }
    // Nothing can fail from here on: the second group's fields come first.
    std::vector<TField*> moved;
    moved.reserve(size_t(c - a));
    for (int32_t i = b; i < c; ++i) moved.push_back(FieldAt(fields, i));
    for (int32_t i = a; i < b; ++i) moved.push_back(FieldAt(fields, i));
    for (int32_t i = a; i < c; ++i) {
        TField& f = *moved[size_t(i - a)];
        const int32_t shift = f.Range.Start.Par < mid ? high - mid : low - mid;
        f.Range.Start.Par += shift;
        f.Range.End.Par += shift;
        index.NoteSlot(f, i);
        fields.SetItem(i, &f);
        // Up to date at its new place: only later moves reach it.
        if (shifts) {
            shifts->Fields[size_t(i)] = &f;
            shifts->Taken[size_t(i)] = shifts->UpTo(i);
        }
    }
    SetFlag(doc, kStateIndexEntriesValid, false);
    SetFlag(doc, kStateSelectionFieldsValid, false);
}

// --------------------------------------------------------------- look-ups

void TFieldIndex::PrepareLookUp() {
    const TLookUp lookUp;
    RebuildFieldIndex();
}

const TDocRange& TFieldIndex::FieldRange(const TField& field) {
    {
        const TLookUp lookUp;
        RebuildFieldIndex();
    }
    BringUpToDate(*this, const_cast<TField&>(field));
    return field.Range;
}

void TFieldIndex::GetFieldRange(const TField& field, TDocRange& range) { range = FieldRange(field); }

TList* TFieldIndex::FieldsInRange(const TDocRange& range) {
    const TLookUp lookUp;
    RebuildFieldIndex();
    TList* result = AcquireList();
    const TList& fields = Doc.Fields;
    const int32_t n = std::min(IndexedCount, fields.Count);
    if (n == 0) return result;
    // Only the fields read are brought up to date.
    auto FieldAt = [this](const TList& list, int32_t i) {
        TField* f = list.Get<TField*>(i);
        BringUpToDate(*this, *f);
        return f;
    };

    auto lowerBound = [&](const TDocPos& key) {
        int32_t lo = 0, hi = n;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (CompareDocPos(FieldAt(fields, mid)->Range.Start, key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };

    // Back from the first field that starts at the range, while fields
    // still reach into it.
    int32_t first = lowerBound(range.Start);
    TField* stop = nullptr;
    while (first > 0) {
        TField* before = FieldAt(fields, first - 1);
        if (CompareDocPos(before->Range.Start, range.End) > 0) break;
        if (CompareDocPos(before->Range.End, range.Start) < 0) {
            stop = before;
            break;
        }
        --first;
    }
    // On to the fields that start inside the range.
    int32_t last = std::max(lowerBound(range.End), first);
    while (last + 1 < n) {
        const TField* next = FieldAt(fields, last + 1);
        if (CompareDocPos(next->Range.Start, range.End) > 0 || CompareDocPos(next->Range.End, range.Start) < 0) break;
        ++last;
    }
    last = std::min(last, n - 1);

    std::vector<TField*> picked;
    for (int32_t i = first; i <= last; ++i) picked.push_back(FieldAt(fields, i));
    // Fields that enclose the range from further back: those open where the
    // first one starts, those still open after the last one ends, and those
    // still open after the field where the walk back stopped (a field
    // nested in an enclosing one may end before the range starts).
    auto addChain = [&](TField* f, bool atStart) {
        for (int32_t guard = 0; f && guard < n; ++guard) {
            BringUpToDate(*this, *f);
            picked.push_back(f);
            f = atStart ? f->EnclosingAtStart : f->EnclosingAtEnd;
        }
    };
    if (first <= last) {
        addChain(FieldAt(fields, first)->EnclosingAtStart, true);
        addChain(FieldAt(fields, last)->EnclosingAtEnd, false);
    }
    if (stop) addChain(stop->EnclosingAtEnd, false);

    // Index order, which is the order of CompareFieldStarts.
    std::sort(picked.begin(), picked.end(),
              [this](const TField* a, const TField* b) { return SlotOf(*a) < SlotOf(*b); });
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    for (TField* f : picked) {
        const int32_t at = SlotOf(*f);
        if (at >= 0 && at < n && FieldAt(fields, at) == f) result->Add(f);
    }
    return result;
}

TField* TFieldIndex::FindFieldAt(const TDocPos& pos, TDocRange* range, const TFieldKindSet* excluded, uint8_t kind,
                                 uint8_t fieldClass) {
    TDocRange at;
    MakeCollapsedRange(pos.Par, pos.Offset, at);
    TList* candidates = FieldsInRange(at);
    const bool inclusive =
            Doc.State(kStateInclusiveFieldHit) || fieldClass == kFieldNoteText || fieldClass == kFieldHeaderFooter;
    TField* result = nullptr;
    for (int32_t i = 0; i < candidates->Count; ++i) {
        TField* f = FieldAt(*candidates, i);
        if (!ClassMatches(*f, fieldClass)) continue;
        if (kind != kAnyFieldKind && f->Type != kind) continue;
        if (excluded && excluded->Contains(f->Type)) continue;
        if (!(inclusive ? PosInRangeInclusive(pos, f->Range) : PosInRange(pos, f->Range))) continue;
        if (!result || (CompareDocPos(f->Range.Start, result->Range.Start) >= 0 &&
                        CompareDocPos(f->Range.End, result->Range.End) <= 0))
            result = f;
    }
    RecycleList(candidates);
    if (result && range) *range = result->Range;
    return result;
}

TField* TFieldIndex::FindFieldOfTypeAt(const TDocPos& pos, uint8_t kind) {
    return FindFieldAt(pos, nullptr, nullptr, kind, kFieldInstruction);
}

TField* TFieldIndex::FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass) {
    return FindFieldAt(pos, nullptr, nullptr, kAnyFieldKind, fieldClass);
}

void TFieldIndex::CollectFieldsInRanges(const TCompoundFragment* selection, const TDocRange& range, TList& list,
                                        uint8_t kind, uint8_t fieldClass) {
    // What the list holds, so that a large selection does not search it
    // for every field.
    std::unordered_set<const void*> listed;
    for (int32_t i = 0; i < list.Count; ++i) listed.insert(list.Get<const void*>(i));
    auto collect = [&](const TDocRange& r) {
        TList* candidates = FieldsInRange(r);
        for (int32_t i = 0; i < candidates->Count; ++i) {
            TField* f = FieldAt(*candidates, i);
            if (fieldClass != kAnyFieldClass && f->Class != fieldClass) continue;
            if (kind != kAnyFieldKind && f->Type != kind) continue;
            if (IntersectRanges(nullptr, f->Range, r) && listed.insert(f).second) list.Add(f);
        }
        RecycleList(candidates);
    };
    if (!selection) {
        collect(range);
        return;
    }
    for (const TDocRange& r : selection->Ranges()) collect(r);
}

bool TFieldIndex::HeaderFooterHasFieldOfKinds(const TFieldKindSet& kinds) {
    int32_t first, last;
    StoryParRange(Doc, 3, first, last);
    if (last < first) return false;
    TDocRange story;
    MakeDocRange(first, 0, last, Doc.Pars.Item(last)->Length, story);
    TList* candidates = FieldsInRange(story);
    bool found = false;
    for (int32_t i = 0; i < candidates->Count && !found; ++i) {
        const TField* f = FieldAt(*candidates, i);
        found = f->Class == kFieldInstruction && kinds.Contains(f->Type) && f->Range.Start.Par >= first &&
                f->Range.End.Par <= last;
    }
    RecycleList(candidates);
    return found;
}

void TFieldIndex::SortNotes(TList& notes) {
    // By the start of each note's reference mark; notes with equal keys
    // keep their order.
    std::vector<TField*> items;
    for (int32_t i = 0; i < notes.Count; ++i) items.push_back(FieldAt(notes, i));
    for (int32_t i = 0; i < notes.Count; ++i)
        if (TField* mark = FieldAt(notes, i)->Linked) BringUpToDate(*this, *mark);
    auto key = [](const TField* f) -> const TDocPos& { return f->Linked ? f->Linked->Range.Start : f->Range.Start; };
    std::stable_sort(items.begin(), items.end(),
                     [&](const TField* a, const TField* b) { return CompareDocPos(key(a), key(b)) < 0; });
    for (int32_t i = 0; i < notes.Count; ++i) notes.SetItem(i, items[size_t(i)]);
}

void TFieldIndex::CollectSelectionFields(uint8_t kind, const TCompoundFragment* selection, const TDocPos& caret) {
    // A stale index may have let go of fields the cache still names.
    if (Doc.State(kStateSelectionFieldsValid) && kind == kAnyFieldKind && !IsStale()) return;
    const TLookUp lookUp;
    RebuildFieldIndex();
    TSelectionFields& s = Selection;
    if (kind != kAnyFieldKind) s.Kind.SetCount(0);
    for (TList* l : {&s.Hyperlinks, &s.Footnotes, &s.Endnotes, &s.Notes, &s.Tocs, &s.Indexes, &s.Headings, &s.DropCaps})
        l->SetCount(0);

    // A note's text may be met both through its mark and itself.
    std::unordered_set<const TField*> notesTaken;
    auto addNote = [&](TField* text) {
        if (text) BringUpToDate(*this, *text);
        if (text && text->Class == kFieldNoteText && notesTaken.insert(text).second)
            (text->NoteKind == 1 ? s.Endnotes : s.Footnotes).Add(text);
    };
    auto isHeading = [&](int32_t par) {
        if (par < 0 || par >= Doc.Pars.Count || StoryOfPar(Doc, par) != 0) return false;
        const int32_t level = Doc.Pars.Item(par)->Format.OutlineLevel;
        return level >= 0 && level < 9;
    };

    if (!IsEmptyFragment(selection)) {
        for (int32_t i = 0; i < std::min(IndexedCount, Doc.Fields.Count); ++i) FieldAt(Doc.Fields, i)->Scratch = 0;
        for (const TDocRange& r : selection->Ranges()) {
            TList* candidates = FieldsInRange(r);
            for (int32_t i = 0; i < candidates->Count; ++i) {
                TField* f = FieldAt(*candidates, i);
                if (f->Scratch != 0 || !IntersectRanges(nullptr, f->Range, r)) continue;
                f->Scratch = 1;
                switch (f->Class) {
                    case kFieldInstruction:
                        if (f->Type == kFieldTypeHyperlink) s.Hyperlinks.Add(f);
                        if (kind != kAnyFieldKind && f->Type == kind) s.Kind.Add(f);
                        break;
                    case kFieldNoteText: addNote(f); break;
                    case kFieldNoteMark: addNote(f->Linked); break;
                    case kFieldDropCap: {
                        const int32_t par = f->Range.Start.Par;
                        if (par >= 0 && par < Doc.Pars.Count && (Doc.Pars.Item(par)->Flags & kParHasDropCap))
                            s.DropCaps.Add(f);
                        break;
                    }
                    default: break;
                }
            }
            RecycleList(candidates);
            if (StoryOfPar(Doc, r.Start.Par) == 0) {
                const int32_t lastPar = std::min(r.End.Par, Doc.Pars.Count - 1);
                for (int32_t p = std::max(r.Start.Par, 0); p <= lastPar; ++p) {
                    int32_t blockFirst, blockLast;
                    FindCollapsedBlock(Doc, p, blockFirst, blockLast);
                    if (!isHeading(p) || blockFirst >= 0) continue;
                    if (s.Headings.Count == 0 || s.Headings.Last() != p) s.Headings.Add(p);
                }
            }
        }
        const TDocPos& start = selection->Ranges().front().Start;
        const TDocPos& end = selection->Ranges().back().End;
        for (uint8_t k : {uint8_t(kFieldTypeToc), uint8_t(kFieldTypeIndex)}) {
            TField* f = FindFieldOfTypeAt(start, k);
            if (f && (CompareDocPos(f->Range.Start, start) <= 0 || CompareDocPos(f->Range.End, end) >= 0))
                (k == kFieldTypeToc ? s.Tocs : s.Indexes).AddUnique(f);
        }
    } else {
        // Each look-up first takes a field's end as outside it, then once
        // more as inside.
        auto find = [&](auto&& lookup) -> TField* {
            if (TField* f = lookup()) return f;
            const TStateFlag inclusive(Doc, kStateInclusiveFieldHit);
            return lookup();
        };
        if (kind != kAnyFieldKind)
            if (TField* f = find([&] { return FindFieldOfTypeAt(caret, kind); })) s.Kind.Add(f);
        if (TField* f = find([&] { return FindFieldOfTypeAt(caret, kFieldTypeHyperlink); })) s.Hyperlinks.Add(f);
        TField* mark = find([&] { return FindFieldOfClassAt(caret, kFieldNoteMark); });
        TField* note = mark ? mark->Linked : nullptr;
        if (!note) note = find([&] { return FindFieldOfClassAt(caret, kFieldNoteText); });
        addNote(note);
        if (TField* f = find([&] { return FindFieldOfTypeAt(caret, kFieldTypeToc); })) s.Tocs.Add(f);
        if (TField* f = find([&] { return FindFieldOfTypeAt(caret, kFieldTypeIndex); })) s.Indexes.Add(f);
        if (isHeading(caret.Par)) s.Headings.Add(caret.Par);
        if (TField* f = DropCapOfPar(caret.Par)) s.DropCaps.Add(f);
    }

    SortNotes(s.Footnotes);
    SortNotes(s.Endnotes);
    s.Notes.Assign(s.Footnotes);
    s.Notes.AddList(s.Endnotes);
    SortNotes(s.Notes);
    SetFlag(Doc, kStateSelectionFieldsValid, true);
}

TField* TFieldIndex::FindBookmark(std::u16string_view name) {
    const TLookUp lookUp;
    RebuildFieldIndex();
    int32_t at;
    if (!SortedBookmarkNames->FindW(name, at)) return nullptr;
    auto* mark = static_cast<TField*>(SortedBookmarkNames->GetObject(at));
    BringUpToDate(*this, *mark);
    return mark;
}

TField* TFieldIndex::DropCapOfPar(int32_t par) {
    if (par < 0 || par >= Doc.Pars.Count || !(Doc.Pars.Item(par)->Flags & kParHasDropCap)) return nullptr;
    TDocPos start;
    MakeParStartPos(par, start);
    return FindFieldOfClassAt(start, kFieldDropCap);
}

void TFieldIndex::ForgetField(TField* field) {
    if (!field) return;
    ++Changes;
    ApplyParShifts(*this);
    TWaitingFields::Instance().Take(this, field);
    if (Lifted.Field == field) Lifted = {};
    Doc.Fields.Remove(field);
    for (TStringList* names : {BookmarkNames.get(), SortedBookmarkNames.get()}) {
        const int32_t at = names->IndexOfObject(field);
        if (at >= 0) names->Delete(at);
    }
    LockedFields.Remove(field);
    TSelectionFields& s = Selection;
    for (TList* l : {&s.Kind, &s.Hyperlinks, &s.Footnotes, &s.Endnotes, &s.Notes, &s.Tocs, &s.Indexes, &s.DropCaps})
        while (l->Remove(field) >= 0) {}
    NoteSlot(*field, -1);
    field->EnclosingAtStart = nullptr;
    field->EnclosingAtEnd = nullptr;
    // Other fields' enclosing links may name it: the next look-up rescans.
    MarkStale();
    SetFlag(Doc, kStateSelectionFieldsValid, false);
}

}  // namespace vlx
