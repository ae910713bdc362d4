// The steps that reorder paragraphs or change their formats and text in
// place: sorting and moving paragraphs, paragraph attributes, character
// formats of a range, fast replacements, table row formats, the style sheet
// and the tab settings.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "document/content_stream.h"
#include "document/field.h"
#include "document/field_index_follow.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/layout/paragraph_spacing.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/style_operations.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/locale/collation.h"

namespace vlx {

namespace {

void CheckParIndex(const TDoc& doc, int32_t i) {
    if (i < 0 || i >= doc.Pars.Count) throw EContentStream("A paragraph index lies outside the document");
}

// The byte offset of the item of position pos (behind the escapes without a
// position that stand there); a position without an item raises.
int32_t ItemOfPos(const TMemory& text, int32_t pos) {
    int32_t at = PosBoundary(text, pos);
    while (at < text.Size) {
        const int32_t n = ItemSizeAt(text, at);
        if (n == 2 || IsPositionCode(EscapeCode(text.Data + at))) return at;
        at += n;
    }
    throw EContentStream("A position lies outside its paragraph");
}

// Footnote texts moved among themselves within their story change no page
// but that of the moved note: a note stands on the page of its reference,
// and the pages hold note paragraphs through their lines, whatever their
// index. Text a page carries over to the next one is held by paragraph
// indexes, so while some page carries footnote text over, every page from
// the first paragraph whose index changes is laid out again.
bool OnlyTheMovedNoteRelaysOut(const TDoc& doc, int32_t low, int32_t high) {
    if (low < 0 || high > doc.Pars.Count || high <= low) return false;
    if (doc.StoryOfPar(low) != kStoryFootnotes || doc.StoryOfPar(high - 1) != kStoryFootnotes) return false;
    for (int32_t k = 0; k < doc.PageCount(); ++k)
        if (HasPendingNotes(doc.PageAt(k)->PendingFootnotes.get())) return false;
    return true;
}

// The offset of the last escape that takes a position, -1 when none.
int32_t LastPositionEscape(const TMemory& text) {
    for (int32_t end = text.Size; end > 0;) {
        const int32_t n = ItemSizeBefore(text, end);
        end -= n;
        if (n == 2) return -1;
        if (IsPositionCode(EscapeCode(text.Data + end))) return end;
    }
    return -1;
}

// Runs the steps of a nested operation opened on the document: pops it on
// every path.
class TNestedOperation {
public:
    explicit TNestedOperation(TDoc& doc) : Doc(doc) { Doc.BeginOperation(kUndoOperation); }
    ~TNestedOperation() {
        if (!Done) Doc.PopOperation();
    }
    TNestedOperation(const TNestedOperation&) = delete;
    TNestedOperation& operator=(const TNestedOperation&) = delete;
    std::unique_ptr<TOperation> Close() {
        Done = true;
        return Doc.PopOperation();
    }

private:
    TDoc& Doc;
    bool Done = false;
};

}  // namespace

bool FormatParRange(TDoc& doc, int32_t first, int32_t last, const TParFormat& format) {
    auto step = std::make_unique<TFormatParsOperation>(doc);
    for (int32_t p = std::max(first, 0); p <= last && p < doc.Pars.Count; ++p) step->AddPar(p, format);
    if (step->Empty()) return false;
    TSubOperation::Do(std::move(step));
    return true;
}

// ---- sorting paragraphs ----

void TSortParsOperation::SwapPars(int32_t i, int32_t j) {
    TPar* a = Doc.Par(i);
    TPar* b = Doc.Par(j);
    // An end-of-cell mark stays in its slot: the end marks exchange their
    // code and value before the paragraphs change places.
    if (a->LastChar() == kPlainCellEnd || b->LastChar() == kPlainCellEnd) {
        const int32_t ea = LastPositionEscape(*a->Text);
        const int32_t eb = LastPositionEscape(*b->Text);
        if (ea >= 0 && eb >= 0) {
            uint8_t t[5];
            std::memcpy(t, a->Text->Data + ea + 2, 5);
            std::memcpy(a->Text->Data + ea + 2, b->Text->Data + eb + 2, 5);
            std::memcpy(b->Text->Data + eb + 2, t, 5);
        }
    }
    Doc.Pars.Exchange(i, j);
    ParTextChanged(*a);
    ParTextChanged(*b);
}

void TSortParsOperation::Undo() {
    TDoc& doc = Doc;
    CheckParIndex(doc, FirstPar);
    CheckParIndex(doc, LastPar);
    if (LastPar < FirstPar) throw EContentStream("The paragraph range is reversed");
    for (int32_t i = FirstPar; i <= LastPar; ++i) doc.NoteParIndex(*doc.Par(i), i);
    if (RunCount == 0) {
        std::vector<std::u16string> keys;
        keys.reserve(size_t(LastPar - FirstPar + 1));
        for (int32_t i = FirstPar; i <= LastPar; ++i) {
            TPlainText plain(*doc.Par(i));
            keys.emplace_back(plain.Text, size_t(doc.Par(i)->Length));
        }
        const bool descending = Descending == 1;
        QuickSortIndexed(
                FirstPar, LastPar,
                [&](int32_t i, int32_t j) {
                    SwapPars(i, j);
                    std::swap(keys[size_t(i - FirstPar)], keys[size_t(j - FirstPar)]);
                    Swaps.push_back(i);
                    Swaps.push_back(j);
                },
                [&](int32_t i, int32_t j) {
                    const std::u16string& a = keys[size_t(i - FirstPar)];
                    const std::u16string& b = keys[size_t(j - FirstPar)];
                    const int r =
                            CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, a.data(), int(a.size()), b.data(), int(b.size())) -
                            2;
                    return descending ? -r : r;
                });
    } else {
        for (size_t k = 0; k + 1 < Swaps.size(); k += 2) {
            CheckParIndex(doc, Swaps[k]);
            CheckParIndex(doc, Swaps[k + 1]);
            SwapPars(Swaps[k], Swaps[k + 1]);
        }
    }
    std::reverse(Swaps.begin(), Swaps.end());
    ++RunCount;
    // The paragraph that stood first still names the earliest page touched.
    int32_t first = FirstPar;
    for (int32_t i = FirstPar; i <= LastPar; ++i)
        if (doc.Par(i)->CachedIndex == FirstPar) first = i;
    doc.InvalidateFromPar(first);
    for (int32_t i = FirstPar; i <= LastPar; ++i) doc.NoteParIndex(*doc.Par(i), i);
    MarkListLabelsStale(doc);
    doc.StateFlags[kStateDocMapStale] = 1;
    doc.SectionsChanged();
    doc.StateFlags[kStateFieldIndexStale] = 1;
    doc.ClearTableCaches();
    doc.RestartSpellCheckIfIdle();
}

// ---- moving paragraphs ----

void TMoveParsOperation::Undo() {
    TDoc& doc = Doc;
    if (Count < 0 || From < 0 || int64_t(From) + Count > doc.Pars.Count || To < 0 || To > doc.Pars.Count ||
        (To > From && To < From + Count))
        throw EContentStream("The paragraphs to move lie outside the document");
    if (CrossStory && (FromStory >= kStoryCount || ToStory >= kStoryCount || doc.StoryParCounts[FromStory] < Count))
        throw EContentStream("The paragraphs to move lie outside their story");
    const int32_t low = std::min(From, To);
    // Only the paragraphs between the two places change their indexes.
    const int32_t high = std::max(From + Count, To);
    const bool noteOnly = !CrossStory && !FieldSafe && OnlyTheMovedNoteRelaysOut(doc, low, high);
    doc.InvalidateFromPar(std::min(noteOnly ? From : low, doc.Pars.Count - 1));
    auto move = [&] {
        // The paragraphs move: they leave and enter the list without being freed.
        TList& pars = doc.Pars.List();
        std::vector<intptr_t> block(pars.Items + From, pars.Items + From + Count);
        if (To > From) {
            pars.OpenGap(To, Count);
            for (int32_t k = 0; k < Count; ++k) pars.SetItem(To + k, reinterpret_cast<void*>(block[size_t(k)]));
            pars.DeleteRange(From, Count);
            const int32_t oldFrom = From;
            From = To - Count;
            To = oldFrom;
        } else {
            pars.DeleteRange(From, Count);
            pars.OpenGap(To, Count);
            for (int32_t k = 0; k < Count; ++k) pars.SetItem(To + k, reinterpret_cast<void*>(block[size_t(k)]));
            const int32_t oldFrom = From;
            From = To;
            To = oldFrom + Count;
        }
        for (const intptr_t p : block) ParTextChanged(*reinterpret_cast<TPar*>(p));
    };
    // The two groups of paragraphs that change places: low to mid - 1 and
    // mid to high - 1.
    const int32_t mid = To > From ? From + Count : From;
    const bool moved = From + Count != To && Count > 0;
    if (moved) {
        // Note and header/footer texts that start at the first paragraph
        // touched keep starting there.
        if (FieldSafe) {
            TStateFlag back(doc, kStateMovingParsBack);
            doc.KeepParStartMarkers(low, move);
        } else {
            move();
        }
    }
    // List labels count list paragraphs in document order, which changes
    // only when a moved paragraph belongs to a list (or to a table, whose
    // rows decide which cells continue a merge).
    bool listsMoved = false;
    for (int32_t k = low; k < high && k < doc.Pars.Count; ++k) {
        const TPar& par = *doc.Par(k);
        doc.NoteParIndex(par, k);
        listsMoved = listsMoved || par.Format.List != 0 || par.Format.InTable;
    }
    if (CrossStory) {
        doc.StoryParCounts[FromStory] -= Count;
        doc.StoryParCounts[ToStory] += Count;
        std::swap(FromStory, ToStory);
    }
    if (listsMoved) MarkListLabelsStale(doc);
    // Headings hide main text only: paragraphs moved among the other
    // stories leave the hidden blocks as they are.
    if (CrossStory || low <= doc.StoryLastPar(kStoryMain)) doc.StateFlags[kStateCollapsedBlocksStale] = 1;
    doc.StateFlags[kStateDocMapStale] = 1;
    doc.SectionsChanged();
    // The fields move with their paragraphs (markers kept at the first
    // paragraph touched have made the index stale already).
    if (moved) FollowParsSwapped(doc.FieldIndex(), low, mid, high);
    doc.ClearTableCaches();
    doc.RestartSpellCheckIfIdle();
}

// ---- paragraph attributes ----

bool TFormatParsOperation::AddPar(int32_t par, const TParFormat& format) {
    CheckParIndex(Doc, par);
    const TParFormat& current = Doc.Par(par)->Format;
    TMemory record;
    int32_t count = 0;
    auto add = [&](int32_t n, int32_t value) {
        record.AppendByteInt(uint8_t(n), value);
        ++count;
    };
    for (int32_t n = 0; n < kParAttrCount; ++n) {
        if (IsParAttrUndefined(format, n)) continue;
        if (GetParAttr(format, n) != GetParAttr(current, n)) add(n, GetParAttr(format, n));
    }
    // Body text cannot stay collapsed; the step records it, so that undoing
    // brings the collapsed block back.
    if (!IsParAttrUndefined(format, kParOutlineLevel) && format.OutlineLevel == 9 &&
        IsParAttrUndefined(format, kParCollapsed) && current.Collapsed != 0)
        add(kParCollapsed, 0);
    if (count == 0) return false;
    Records.AppendInt(par);
    Records.AppendByte(uint8_t(count));
    Records.AppendMemory(record);
    return true;
}

namespace {

// A paragraph attribute whose change leaves the paragraph where it is as
// long as its lines come out as many and as tall as before.
bool KeepsPlaces(int32_t n) {
    return n == kParFirstIndent || n == kParLeftIndent || n == kParRightIndent || n == kParAlignment ||
           n == kParNoHyphenation || n == kParTabTable || n == kParList || n == kParListLevel || n == kParShading;
}

// Automatic spacing depends on whether neighbours share a list: paragraph
// i or one beside it has some.
bool AutoSpacingBeside(const TDoc& doc, int32_t i) {
    for (int32_t j = std::max(i - 1, 0); j <= i + 1 && j < doc.Pars.Count; ++j) {
        const TParFormat& f = doc.Par(j)->Format;
        if (f.SpaceBefore == kAutoSpacing || f.SpaceAfter == kAutoSpacing) return true;
    }
    return false;
}

}  // namespace

void TFormatParsOperation::Undo() {
    TDoc& doc = Doc;
    // Check every record before changing anything.
    for (int32_t at = 0; at < Records.Size;) {
        if (at + 5 > Records.Size) throw EContentStream("The paragraph format records are damaged");
        CheckParIndex(doc, ReadInt(Records.Data + at));
        const int32_t count = Records.Data[at + 4];
        at += 5;
        if (at + count * 5 > Records.Size) throw EContentStream("The paragraph format records are damaged");
        for (int32_t k = 0; k < count; ++k, at += 5)
            if (Records.Data[at] >= kParAttrCount) throw EContentStream("The paragraph format records are damaged");
    }
    bool listLabels = false;
    bool collapsed = false;
    bool neighbours = false;
    bool moves = false;
    std::vector<int32_t> changed;
    for (int32_t at = 0; at < Records.Size;) {
        const int32_t i = ReadInt(Records.Data + at);
        const int32_t count = Records.Data[at + 4];
        at += 5;
        TPar& par = *doc.Par(i);
        TParFormat& f = par.Format;
        bool borders = false;
        // A paragraph that only changes list or level keeps its lines: its
        // new label re-lays them when it takes another width or height.
        bool labelOnly = true;
        for (int32_t k = 0; k < count; ++k, at += 5) {
            const int32_t n = Records.Data[at];
            const int32_t value = ReadInt(Records.Data + at + 1);
            const int32_t old = GetParAttr(f, n);
            SetParAttr(f, n, value);
            WriteInt(Records.Data + at + 1, old);
            if (n == kParFirstIndent || n == kParLeftIndent || n == kParRightIndent)
                borders = borders || f.Borders != 0;
            if (n == kParBorders) borders = true;
            if (n <= kParLeftIndent || n == kParRightIndent || (n >= kParTabTable && n <= kParListLevel))
                listLabels = true;
            if (n == kParStyle || n == kParOutlineLevel || n == kParCollapsed) collapsed = true;
            if (!KeepsPlaces(n)) moves = true;
            if (n == kParList && AutoSpacingBeside(doc, i)) moves = true;
            if (n != kParList && n != kParListLevel) labelOnly = false;
        }
        changed.push_back(i);
        if (!labelOnly || moves) ParTextChanged(par);
        if (borders) {
            // The paragraphs beside it share its border group.
            const int32_t story = doc.StoryOfPar(i);
            for (const int32_t j : {i - 1, i + 1})
                if (j >= 0 && j < doc.Pars.Count && doc.StoryOfPar(j) == story) ParTextChanged(*doc.Par(j));
            neighbours = true;
        }
    }
    // Paragraphs whose lines keep their heights stay where they are, unless
    // their neighbours changed with them or the change moves them otherwise.
    if (neighbours || collapsed || moves)
        for (const int32_t i : changed) doc.InvalidateFromPar(i);
    else
        doc.RelayoutParsInPlace(changed);
    if (listLabels) MarkListLabelsStale(doc);
    if (collapsed) doc.StateFlags[kStateCollapsedBlocksStale] = 1;
    doc.StateFlags[kStateDocMapStale] = 1;
    doc.ClearTableCaches();
}

// ---- character formats of a range ----

void TFormatFontOperation::Redo() {
    TDoc& doc = Doc;
    CheckParIndex(doc, StartPar);
    CheckParIndex(doc, EndPar);
    if (EndPar < StartPar || (EndPar == StartPar && EndOffset < StartOffset) || StartOffset < 0 || EndOffset < 0)
        throw EContentStream("The range is reversed");
    TCharFormat applied;
    LoadSharedCharFormat(AppliedFormat, applied);
    // Positions first, so that a bad range changes nothing.
    struct TSpan {
        int32_t Par, From, To;
        bool ToEnd;
        int32_t FromPos, ToPos;
    };
    std::vector<TSpan> spans;
    for (int32_t p = StartPar; p <= EndPar; ++p) {
        TPar& par = *doc.Par(p);
        if (par.LastChar() == kPlainRowEnd) continue;
        const int32_t s = p == StartPar ? StartOffset : 0;
        const int32_t e = p == EndPar ? EndOffset : par.Length;
        if (s >= e) continue;
        const bool toEnd = e >= par.Length;
        const TMemory& t = *par.Text;
        spans.push_back({p, PosBoundary(t, s), toEnd ? t.Size : PosBoundary(t, e), toEnd, s, e});
    }
    Removed.clear();
    TCharFormat endValues = DefaultCharFormat();
    for (const TSpan& span : spans) {
        TPar& par = *doc.Par(span.Par);
        TMemory& t = *par.Text;
        TParChange change;
        change.Par = span.Par;
        change.From = span.FromPos;
        change.To = span.ToPos;
        change.ToEnd = span.ToEnd;
        change.Old.assign(t.Data + span.From, t.Data + (span.ToEnd ? t.Size : EscapeRunEnd(t, span.To)));
        TCharFormat inForce;
        CharFormatAtOffset(t, span.To, inForce);
        // Values already in force where the range starts need no escape:
        // run resolution would drop it later, so that the text would
        // differ with when the paragraph was last laid out.
        TCharFormat before;
        CharFormatAtOffset(t, span.From, before);
        for (int32_t at = span.From; at < span.To;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize) {
                const uint8_t code = EscapeCode(t.Data + at);
                if (IsAttributeCode(code) && applied[code] != kUndefined32)
                    change.Removed.push_back({at, {code, EscapeValue(t.Data + at)}});
            }
            at += n;
        }
        for (auto it = change.Removed.rbegin(); it != change.Removed.rend(); ++it) t.Delete(it->first, kEscapeSize);
        int32_t to = span.To - int32_t(change.Removed.size()) * kEscapeSize;
        TMemory escapes;
        for (int32_t n = 0; n < kCharAttrCount; ++n)
            if (applied[n] != kUndefined32 && applied[n] != before[n])
                AppendCodeEscape(escapes, uint8_t(n), applied[n]);
        t.Insert(escapes.Data, span.From, escapes.Size);
        for (int32_t k = 0; k < escapes.Size; k += kEscapeSize) change.Added.push_back(span.From + k);
        to += escapes.Size;
        if (!span.ToEnd) {
            // The text behind the range keeps the values it had.
            TMemory back;
            for (int32_t n = 0; n < kCharAttrCount; ++n)
                if (applied[n] != kUndefined32 && inForce[n] != applied[n])
                    AppendCodeEscape(back, uint8_t(n), inForce[n]);
            t.Insert(back.Data, to, back.Size);
            for (int32_t k = 0; k < back.Size; k += kEscapeSize) change.Added.push_back(to + k);
        }
        if (span.Par == EndPar) endValues = inForce;
        ParTextChanged(par);
        doc.InvalidateFromPar(span.Par);
        Removed.push_back(std::move(change));
    }
    EndFormat = FindOrAddCharFormat(endValues);
    // A label takes its paragraph's formats: only list paragraphs need new
    // labels.
    if (std::ranges::any_of(spans, [&doc](const TSpan& span) { return doc.Par(span.Par)->Format.List != 0; }))
        MarkListLabelsStale(doc);
    doc.StateFlags[kStateDocMapStale] = 1;
}

void TFormatFontOperation::Undo() {
    TDoc& doc = Doc;
    // The ranges are found by position: run resolution may have dropped
    // escapes since, but never positions, and layout may have rewritten a
    // tab's resolved alignment (SamePositionItem). The old bytes take the place of
    // the range with the escapes at its end; the positions in it must be
    // the same units and objects as before.
    struct TPlace {
        int32_t From, To;
    };
    std::vector<TPlace> places;
    for (const TParChange& change : Removed) {
        CheckParIndex(doc, change.Par);
        const TMemory& t = *doc.Par(change.Par)->Text;
        const int32_t from = PosBoundary(t, change.From);
        const int32_t to = change.ToEnd ? t.Size : EscapeRunEnd(t, PosBoundary(t, change.To));
        bool same = to >= from;
        const uint8_t* old = change.Old.data();
        const int32_t oldSize = int32_t(change.Old.size());
        int32_t a = from;
        int32_t b = 0;
        while (same && (a < to || b < oldSize)) {
            // Skip the escapes without a position on both sides, then
            // compare one position's item.
            a = EscapeRunEnd(t, a);
            while (b + kEscapeSize <= oldSize && ReadUnit(old + b) == 0 && !IsPositionCode(EscapeCode(old + b)))
                b += kEscapeSize;
            if (a >= to || b >= oldSize) {
                same = a >= to && b >= oldSize;
                break;
            }
            const int32_t n = ItemSizeAt(t, a);
            same = b + n <= oldSize && a + n <= to && SamePositionItem(t.Data + a, old + b, n);
            a += n;
            b += n;
        }
        if (!same) throw EContentStream("The undo information does not match the document");
        places.push_back({from, to});
    }
    for (size_t k = Removed.size(); k-- > 0;) {
        const TParChange& change = Removed[k];
        TPar& par = *doc.Par(change.Par);
        TMemory& t = *par.Text;
        t.Delete(places[k].From, places[k].To - places[k].From);
        if (!change.Old.empty()) t.Insert(change.Old.data(), places[k].From, int32_t(change.Old.size()));
        ParTextChanged(par);
        doc.InvalidateFromPar(change.Par);
        if (par.Format.List != 0) MarkListLabelsStale(doc);
    }
    doc.StateFlags[kStateDocMapStale] = 1;
}

// ---- fast replacements ----

void TFastReplaceOperation::Undo() {
    TDoc& doc = Doc;
    CheckParIndex(doc, Par);
    TPar& par = *doc.Par(Par);
    TMemory& t = *par.Text;
    for (const char16_t c : Text)
        if (c <= 1) throw EContentStream("The replacement text holds a code unit that text cannot hold");
    std::vector<int32_t> units;
    for (int32_t at = PosBoundary(t, Pos); at < t.Size && units.size() < Text.size();) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == 2) units.push_back(at);
        at += n;
    }
    if (units.size() < Text.size()) throw EContentStream("The text to replace is shorter than the replacement");
    for (size_t k = 0; k < units.size(); ++k) {
        const char16_t old = char16_t(ReadUnit(t.Data + units[k]));
        WriteUnit(t.Data + units[k], Text[k]);
        Text[k] = old;
    }
    ParTextChanged(par);
    doc.RelayoutParInPlace(Par);
}

void TFastReplaceOperation2::Undo() {
    TDoc& doc = Doc;
    CheckParIndex(doc, Par);
    if (Kind != kCharParEnd && Kind != 4 && Kind != kCharColumnBreak && Kind != kCharLineBreak &&
        Kind != kCharPageBreak)
        throw EContentStream("The special character kind cannot be exchanged");
    TPar& par = *doc.Par(Par);
    TMemory& t = *par.Text;
    const int32_t at = ItemOfPos(t, Pos);
    if (ItemSizeAt(t, at) != kEscapeSize) throw EContentStream("No special character stands at the position");
    const uint8_t code = EscapeCode(t.Data + at);
    const int32_t value = EscapeValue(t.Data + at);
    if (code != kEscSpecialChar && code != kEscCellEnd)
        throw EContentStream("No special character stands at the position");
    const uint8_t old = code == kEscCellEnd ? 4 : uint8_t(value & 0xFF);
    if (old != kCharParEnd && old != 4 && old != kCharColumnBreak && old != kCharLineBreak && old != kCharPageBreak)
        throw EContentStream("The special character kind cannot be exchanged");
    if (Kind == 4)
        WriteEscape(t.Data + at, kEscCellEnd, 0);
    else
        WriteEscape(t.Data + at, kEscSpecialChar, code == kEscSpecialChar ? (value & ~0xFF) | Kind : Kind);
    Kind = old;
    ParTextChanged(par);
    doc.RelayoutParInPlace(Par);
    doc.ClearTableCaches();
}

// ---- table rows ----

namespace {

// The row-properties block as 32-bit values: the row's own values, its six
// borders, then kMaxRowCells cells of kCellValues values each. Derived and
// cached data (index, range, fitted widths, links, layout's border values)
// are left out.
constexpr int32_t kBorderValues = 4;  // width, style, colour, spacing
constexpr int32_t kRowOwnValues = 17;
constexpr int32_t kRowHeaderValues = kRowOwnValues + 6 * kBorderValues;
constexpr int32_t kCellOwnValues = 13;
constexpr int32_t kCellValues = kCellOwnValues + 4 * kBorderValues;

template <class Border>
auto* BorderValue(Border& b, int32_t k) {
    switch (k) {
        case 0: return &b.Width;
        case 1: return &b.Style;
        case 2: return &b.Color;
        default: return &b.Spacing;
    }
}

// Calls f with a reference to the value (an int32_t or a uint8_t, const
// when the row is): reading never makes a row store cells it lacks.
template <class Row, class F>
void VisitRowValue(Row& r, int32_t i, F&& f) {
    if (i < kRowOwnValues) {
        switch (i) {
            case 0: return f(r.Alignment);
            case 1: return f(r.LeftEdge);
            case 2: return f(r.HeightRule);
            case 3: return f(r.TableWidth);
            case 4:
            case 5:
            case 6:
            case 7: return f(r.DefaultMargins[i - 4]);
            case 8: return f(r.CellCount);
            case 9: return f(r.RelativeWidth);
            case 10: return f(r.NoBreak);
            case 11: return f(r.HeaderRow);
            case 12: return f(r.WidthType);
            case 13: return f(r.PreferredWidth);
            case 14: return f(r.BackgroundColor);
            case 15: return f(r.PatternColor);
            default: return f(r.ShadingPercent);
        }
    }
    if (i < kRowHeaderValues) {
        i -= kRowOwnValues;
        return f(*BorderValue(r.Borders[i / kBorderValues], i % kBorderValues));
    }
    i -= kRowHeaderValues;
    auto& c = r.Cells[i / kCellValues];
    const int32_t k = i % kCellValues;
    switch (k) {
        case 0: return f(c.RightEdge);
        case 1:
        case 2:
        case 3:
        case 4: return f(c.Margins[k - 1]);
        case 5: return f(c.VerticalAlignment);
        case 6: return f(c.MergeFirst);
        case 7: return f(c.Merged);
        case 8: return f(c.Shading);
        case 9: return f(c.PatternColor);
        case 10: return f(c.ShadingPercent);
        case 11: return f(c.RelativeWidth);
        case 12: return f(c.Span);
        default:
            return f(*BorderValue(c.Borders[(k - kCellOwnValues) / kBorderValues],
                                  (k - kCellOwnValues) % kBorderValues));
    }
}

}  // namespace

int32_t RowFormatValueCount() { return kRowHeaderValues + kMaxRowCells * kCellValues; }

int32_t GetRowFormatValue(const TTableRow& row, int32_t index) {
    int32_t v = 0;
    VisitRowValue(row, index, [&](const auto& value) { v = int32_t(value); });
    return v;
}

void SetRowFormatValue(TTableRow& row, int32_t index, int32_t value) {
    VisitRowValue(row, index, [&](auto& slot) { slot = static_cast<std::remove_reference_t<decltype(slot)>>(value); });
}

int32_t TableWidthOf(const std::vector<TTableRow*>& rows) {
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    for (const TTableRow* row : rows) {
        const int32_t n = CellCountOf(*row);
        if (n == 0 || row->Cells[n - 1].RightEdge == kUndefined32) continue;
        left = std::min(left, row->LeftEdge);
        right = std::max(right, row->Cells[n - 1].RightEdge);
    }
    return right > left ? int32_t(std::min<int64_t>(int64_t(right) - left, INT32_MAX)) : 0;
}

TFormatRowsOperation::TFormatRowsOperation(TDoc& doc, const TFormatRowsParams& params)
    : TSubOperation(doc),
      Rows(params.Rows),
      TablePar(params.TablePar),
      UndoScroll(params.UndoScroll),
      RedoScroll(params.RedoScroll),
      Pos(params.Pos) {
    const int32_t values = RowFormatValueCount();
    const size_t rows = std::min(params.Rows.size(), params.NewFormats.size());
    for (size_t k = rows; k-- > 0;) {
        const TTableRow* row = HandleTo<TTableRow>(params.Rows[k]);
        const TTableRow* format = params.NewFormats[k];
        if (!row || !format) continue;
        int32_t count = 0;
        for (int32_t i = 0; i < values; ++i) {
            const int32_t v = GetRowFormatValue(*format, i);
            if (v == GetRowFormatValue(*row, i)) continue;
            Changes.push_back(v);
            Changes.push_back(i);
            ++count;
        }
        if (count == 0) continue;
        Changes.push_back(count);
        Changes.push_back(int32_t(k));
    }
}

void TFormatRowsOperation::Undo() {
    TDoc& doc = Doc;
    if (TablePar >= 0 && TablePar < doc.Pars.Count) doc.InvalidateFromPar(TablePar);
    // The widths follow the edges: taken back before the edges, put in
    // after them.
    const bool applied = Applied;
    if (applied) ExchangeTableWidths();
    const int32_t values = RowFormatValueCount();
    for (size_t k = Changes.size(); k >= 2;) {
        const int32_t count = Changes[k - 2];
        const int32_t rowIndex = Changes[k - 1];
        k -= 2;
        if (count < 0 || size_t(count) * 2 > k) throw EContentStream("The row format changes are damaged");
        TTableRow* row =
                rowIndex >= 0 && size_t(rowIndex) < Rows.size() ? HandleTo<TTableRow>(Rows[size_t(rowIndex)]) : nullptr;
        for (int32_t c = 0; c < count; ++c, k -= 2) {
            const int32_t index = Changes[k - 1];
            if (!row || index < 0 || index >= values) continue;
            const int32_t old = GetRowFormatValue(*row, index);
            SetRowFormatValue(*row, index, Changes[k - 2]);
            Changes[k - 2] = old;
        }
        if (row) row->Changed = 1;
    }
    if (!applied) ExchangeTableWidths();
    Applied = !applied;
    TPostActions& post = doc.CurrentPostActions();
    const TPoint& target = doc.State(kStateUndoing) ? UndoScroll : RedoScroll;
    post.ScrollX = target.X;
    post.ScrollY = target.Y;
    post.ScrollPos = Pos;
    doc.ClearTableCaches();
    MarkListLabelsStale(doc);
}

void TFormatRowsOperation::ExchangeTableWidths() {
    TDoc& doc = Doc;
    if (WidthsTaken) {
        for (auto& [handle, width] : Widths)
            if (TTableRow* row = HandleTo<TTableRow>(handle)) std::swap(row->TableWidth, width);
        return;
    }
    // The first run: rows of a relative width keep the share of the
    // available width that the table's new width takes.
    WidthsTaken = true;
    doc.ClearTableCaches();
    if (TablePar < 0 || TablePar >= doc.Pars.Count || !IsTablePar(doc, TablePar)) return;
    TList list;
    TDocRange range;
    GetTableRows(doc, TablePar, &list, range);
    std::vector<TTableRow*> rows;
    for (int32_t k = 0; k < list.Count; ++k) rows.push_back(list.ItemAs<TTableRow>(k));
    if (rows.empty() || rows.front()->FittedWidth <= 0) return;
    const int64_t width = TableWidthOf(rows);
    const auto relative = int32_t(std::min<int64_t>(
            (width * 5000 + rows.front()->FittedWidth / 2) / rows.front()->FittedWidth, kMaxRelativeTableWidth));
    for (TTableRow* row : rows) {
        if (row->TableWidth == 0 || row->TableWidth == relative) continue;
        Widths.emplace_back(row->Handle, row->TableWidth);
        row->TableWidth = relative;
    }
}

// ---- the style sheet ----

namespace {

void ExchangeStyleLists(TStyleList& a, TStyleList& b) {
    TList held;
    held.Assign(static_cast<const TList&>(a));
    static_cast<TList&>(a).Assign(static_cast<const TList&>(b));
    static_cast<TList&>(b).Assign(held);
    for (int32_t i = 0; i < a.Count; ++i) a.Style(i)->Owner = &a;
    for (int32_t i = 0; i < b.Count; ++i) b.Style(i)->Owner = &b;
}

// The document's look-ups of style formats start again; the outline and
// the style controls follow.
void StyleSheetChanged(TDoc& doc) {
    doc.NormalCharFormat[0] = -1;
    doc.StateFlags[kStateDocMapStale] = 1;
}

}  // namespace

TFormatStyleListInfo::TFormatStyleListInfo(const TStyleList& current) : Styles(std::make_unique<TStyleList>()) {
    Styles->Assign(current);
    for (int32_t i = 0; i < Styles->Count; ++i) OldIndex.push_back(i);
}

TFormatStyleListInfo::~TFormatStyleListInfo() = default;

void TFormatStyleListInfo::MarkChanged(int32_t index) {
    if (!Styles->ValidIndex(index)) return;
    auto add = [&](int32_t i) {
        if (!IsChanged(Styles->Style(i)->Name)) Changed.push_back(Styles->Style(i)->Name);
    };
    add(index);
    std::unique_ptr<TList> derived(Styles->DerivedStyles(index, nullptr, true));
    for (int32_t k = 0; k < derived->Count; ++k) add(derived->Get<int32_t>(k));
}

bool TFormatStyleListInfo::IsChanged(std::u16string_view name) const {
    return std::find(Changed.begin(), Changed.end(), name) != Changed.end();
}

TFormatStyleListOperation::TFormatStyleListOperation(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> info)
    : TSubOperation(doc), Info(std::move(info)) {}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

void TFormatStyleListOperation::Redo() {
    TDoc& doc = Doc;
    ExchangeStyleLists(doc.Styles, *Info->Styles);
    if (RunCount == 0) {
        // Each old style's new index: the new style that remembers it, else
        // that of the nearest base style that has one, else Normal.
        const TStyleList& old = *Info->Styles;
        std::vector<int32_t> map(size_t(old.Count), -1);
        for (int32_t k = 0; k < doc.Styles.Count && size_t(k) < Info->OldIndex.size(); ++k) {
            const int32_t o = Info->OldIndex[size_t(k)];
            if (o >= 0 && o < old.Count) map[size_t(o)] = k;
        }
        // What each old style's paragraphs get: a style that kept its
        // index and is unchanged leaves them alone, one that only moved
        // renews the index, a changed or deleted one is applied again as
        // the flags say.
        std::vector<TRestyleMode> modes(size_t(old.Count), TRestyleMode::IndexOnly);
        std::vector<bool> untouched(size_t(old.Count), false);
        for (int32_t o = 0; o < old.Count; ++o) {
            const bool kept = map[size_t(o)] >= 0;
            if (!kept) {
                TList chain;
                old.BaseChain(o, chain);
                int32_t target = 0;
                for (int32_t c = 0; c < chain.Count; ++c)
                    if (map[size_t(chain.Get<int32_t>(c))] >= 0) {
                        target = map[size_t(chain.Get<int32_t>(c))];
                        break;
                    }
                map[size_t(o)] = target;
            }
            const int32_t target = map[size_t(o)];
            const bool changed =
                    !kept || (doc.Styles.ValidIndex(target) && Info->IsChanged(doc.Styles.Style(target)->Name));
            if (!changed || (Info->Flags & kStyleListKeepFormatting))
                untouched[size_t(o)] = target == o;
            else
                modes[size_t(o)] = (Info->Flags & kStyleListTakeNewFormats) ? TRestyleMode::TakeFormats
                                                                            : TRestyleMode::KeepDifferences;
        }
        TNestedOperation nested(doc);
        try {
            // Runs of paragraphs with one old style.
            for (int32_t i = 0; i < doc.Pars.Count;) {
                const int32_t o = doc.Par(i)->Format.Style;
                int32_t last = i;
                while (last + 1 < doc.Pars.Count && doc.Par(last + 1)->Format.Style == o) ++last;
                if (o >= 0 && o < old.Count && !untouched[size_t(o)])
                    RestyleParagraphs(doc, i, last, map[size_t(o)], modes[size_t(o)], old.Style(o));
                i = last + 1;
            }
            if (Info->Flags & kStyleListReapplyCaretStyle) {
                if (doc.Caret.Par >= 0 && doc.Caret.Par < doc.Pars.Count) {
                    const int32_t style = doc.Par(doc.Caret.Par)->Format.Style;
                    if (doc.Styles.ValidIndex(style))
                        ApplyStyleFormats(doc, *WorkingRanges(doc, nullptr, nullptr), nullptr, nullptr, style);
                    doc.CurParFormat = doc.Par(doc.Caret.Par)->Format;
                }
            }
        } catch (...) {
            // A paragraph that cannot be restyled (damaged text) leaves the
            // document as it was: the restyling done so far and the sheet go
            // back before the failure goes on.
            const std::unique_ptr<TOperation> partial = nested.Close();
            {
                TStateFlag undoing(doc, kStateUndoing);
                for (int32_t k = partial ? partial->Count - 1 : -1; k >= 0; --k) partial->Step(k)->Undo();
            }
            ExchangeStyleLists(doc.Styles, *Info->Styles);
            throw;
        }
        Nested = nested.Close();
        Nested->Kind = kUndoFormatStyles;
    } else if (Nested) {
        Nested->Redo();
    }
    ++RunCount;
    StyleSheetChanged(doc);
}

void TFormatStyleListOperation::Undo() {
    if (Nested) Nested->Undo();
    ExchangeStyleLists(Doc.Styles, *Info->Styles);
    StyleSheetChanged(Doc);
}

// ---- tab settings ----

TFormatTabsOperation::~TFormatTabsOperation() = default;

void TFormatTabsOperation::Undo() {
    TDoc& doc = Doc;
    if (doc.DefaultTabStop != DefaultTabStop) {
        if (doc.Pars.Count > 0) doc.InvalidateFromPar(0);
        std::swap(doc.DefaultTabStop, DefaultTabStop);
        doc.DiscardLines();
        MarkListLabelsStale(doc);
    }
    if (RunCount == 0) {
        if (TabTable != kNoTabTable && Targets) {
            TNestedOperation nested(doc);
            TParFormat f = UndefinedParFormat();
            f.TabTable = int16_t(TabTable);
            // Through the paragraph formatting, so that a row's end mark
            // keeps the default format as it does for every paragraph format.
            doc.FormatParagraphs(Targets.get(), nullptr, f);
            Nested = nested.Close();
            Targets.reset();
        }
    } else if (Nested) {
        Nested->Redo();
    }
    ++RunCount;
}

}  // namespace vlx
