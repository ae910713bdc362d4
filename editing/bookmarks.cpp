// Bookmarks: making, naming, finding and going to them, and the link
// history that following a link to one fills.

#include "editing/bookmarks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "document/active_document.h"
#include "document/bookmark_names.h"
#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_ranges.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

// At most this many characters of text make a suggested name.
constexpr size_t kSuggestedNameText = 40;

bool IsQuotation(char16_t ch) {
    switch (ch) {
        case 0x0022:
        case 0x0027:
        case 0x0060:
        case 0x00AB:
        case 0x00BB:
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x201E: return true;
        default: return false;
    }
}

// The name followed by "_n" for n = from, from + 1, ... until the name is
// not taken.
std::u16string FreeNumberedName(const TBookmarkNameTaken& taken, std::u16string_view name, int32_t from) {
    for (int32_t n = from;; ++n) {
        std::u16string candidate(name);
        candidate += Utf8ToUtf16(Format("_%d", {n}));
        if (!taken(candidate)) return candidate;
    }
}

std::u16string FreeNumberedName(const TDoc& doc, std::u16string_view name, int32_t from) {
    return FreeNumberedName([&doc](std::u16string_view n) { return doc.BookmarkExists(n); }, name, from);
}

// Up to limit characters of the range's text, special characters as
// blanks, read paragraph by paragraph only as far as needed.
std::u16string LeadingText(const TDoc& doc, const TDocRange& range, size_t limit) {
    std::u16string text;
    for (int32_t p = range.Start.Par; p <= range.End.Par && text.size() < limit; ++p) {
        int32_t from = 0;
        int32_t to = 0;
        RangeInPar(doc, range, p, from, to);
        to = int32_t(std::min<int64_t>(to, int64_t(from) + int64_t(limit - text.size())));
        if (to > from) text += RangeText(doc, TDocSpan{TDocPos{p, from, 0, 0}, to - from}, kTextSpecialsAsSpaces);
    }
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace

const TStringList& BookmarkList(TDoc& doc) {
    doc.RebuildFieldIndex();
    return (GeneralOptions.Flags & kGeneralBookmarksByName) ? *doc.FieldIndex().SortedBookmarkNames
                                                            : *doc.FieldIndex().BookmarkNames;
}

std::u16string SuggestBookmarkName(TDoc& doc, const TDocRange& range) {
    return SuggestBookmarkName(doc, range, [&doc](std::u16string_view n) { return doc.BookmarkExists(n); });
}

std::u16string SuggestBookmarkName(TDoc& doc, const TDocRange& rangeIn, const TBookmarkNameTaken& taken) {
    doc.CheckRange(rangeIn, false);
    TDocRange range = rangeIn;
    if (IsCollapsedRange(range)) {
        // The caret's sentence, from the caret on.
        const TDocRange sentence = SentenceAt(doc, range.Start);
        if (CompareDocPos(sentence.End, range.Start) > 0) range.End = sentence.End;
    }
    std::u16string name = LeadingText(doc, range, kSuggestedNameText);
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u' '; })) {
        // The list label of the range's first paragraph.
        doc.Par(range.Start.Par)->ListLabelText(name);
        if (!name.empty() && doc.ParLength(range.Start.Par) > 1) name += u' ';
        if (name.size() > kSuggestedNameText) name.resize(kSuggestedNameText);
    }
    for (char16_t& c : name)
        if (IsWordDelimiter(c) || IsQuotation(c)) c = u'_';
    if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') name.insert(name.begin(), u'_');
    // What else no name may hold (controls, backslash, braces).
    MakeValidBookmarkName(name);
    while (!name.empty() && name.back() == u'_') name.pop_back();
    if (!name.empty() && !taken(name)) return name;
    // "Bookmark_%d" counts from 1 as the numbered forms of a name do.
    return FreeNumberedName(taken, name.empty() ? std::u16string_view(u"Bookmark") : name, 1);
}

namespace {

// Whether the paragraph ends a note's or a header's or footer's text: its
// end mark is the last of that text, which files do not write (the text's
// group ends instead), so no bookmark can end behind it.
bool EndsAStoryText(TDoc& doc, int32_t par) {
    const int32_t story = doc.StoryOfPar(par);
    if (story == kStoryMain) return false;
    if (par == doc.StoryLastPar(story)) return true;
    const TMemory& t = *doc.Par(par)->Text;
    for (int32_t at = PosBoundary(t, doc.ParLength(par)); at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldEnd)
            if (const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                f && (f->Class == kFieldNoteText || f->Class == kFieldHeaderFooter))
                return true;
        at += n;
    }
    return false;
}

}  // namespace

TField* InsertBookmark(TDoc& doc, std::u16string_view name) {
    std::vector<TDocRange> ranges;
    if (doc.HasSelection())
        for (const TDocRange& r : doc.Selection->Ranges()) ranges.push_back(r);
    else
        ranges.push_back(TDocRange{doc.Caret, doc.Caret});
    for (const TDocRange& r : ranges) doc.CheckRange(r, true);
    for (TDocRange& r : ranges)
        if (r.End.Offset > 0 && r.End.Offset == doc.ParLength(r.End.Par) && EndsAStoryText(doc, r.End.Par)) {
            --r.End.Offset;
            if (CompareDocPos(r.Start, r.End) > 0) r.Start = r.End;
        }
    TField* first = nullptr;
    for (const TDocRange& r : ranges) {
        const std::u16string own = first ? FreeNumberedName(doc, name, 2) : std::u16string(name);
        TField* field = doc.AdoptField(CreateBookmark(own));
        if (!first) first = field;
        // Around every marker at both ends: the bookmark encloses fields
        // that start or end at the same places.
        doc.InsertFieldMarkersAt(*field, r.Start.Par, r.End.Offset, r.End.Par, r.Start.Offset);
    }
    // The caret and the selection stay where they are.
    doc.StoreSelectionInPostActions();
    return first;
}

namespace {

// Going to a bookmark found: the caret to its start, or its text selected.
void GoToBookmarkField(TDoc& doc, const TField& bookmark, bool select) {
    if (doc.HeaderFooterText) RunUiCommand(doc, kUiCmdLeaveHeaderFooter);
    doc.FollowIntoOtherPane();
    const TDocRange range = doc.FieldRange(bookmark);
    // The view shows the end first, so that a bookmark shorter than the
    // window is wholly visible once the caret is at its start.
    TStateFlag keepView(doc, kStateKeepView);
    doc.PlaceCaretAtPosNextLine(range.End, kCaretCollapse);
    if (select) doc.SelectDocRange(range, 0);
    doc.ScrollCaretIntoView(doc.CaretPlacementMode());
    doc.InvalidateSpotlight();
    doc.PlaceCaretAtPos(range.Start, select ? 0u : uint32_t(kCaretCollapse));
}

TField* BookmarkAt(const TStringList& marks, int32_t k) { return static_cast<TField*>(marks.GetObject(k)); }

}  // namespace

void PushLinkHistory(TDoc& doc, TField& field) {
    if (doc.State(kStateWalkingLinkHistory)) return;
    if (EditingState(doc).LinkHistoryIndex >= 0 &&
        EditingState(doc).LinkHistoryIndex < int32_t(EditingState(doc).LinkHistory.size()) &&
        EditingState(doc).LinkHistory[size_t(EditingState(doc).LinkHistoryIndex)] == field.Handle)
        return;
    ++EditingState(doc).LinkHistoryIndex;
    EditingState(doc).LinkHistory.resize(size_t(EditingState(doc).LinkHistoryIndex));
    EditingState(doc).LinkHistory.push_back(field.Handle);
}

bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* linkField) {
    doc.RebuildFieldIndex();
    TField* bookmark = doc.FieldIndex().FindBookmark(name);
    if (!bookmark) return false;
    GoToBookmarkField(doc, *bookmark, select);
    if (linkField) PushLinkHistory(doc, *linkField);
    EditingState(doc).LastVisitedBookmark = bookmark->Handle;
    return true;
}

bool GoToPreviousBookmark(TDoc& doc) {
    doc.RebuildFieldIndex();
    const TStringList& marks = *doc.FieldIndex().BookmarkNames;
    if (marks.Count == 0) return false;
    const TDocPos from = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
    // The first bookmark that does not end before the selection; the one
    // before it, or around to the last.
    int32_t k = 0;
    while (k < marks.Count && CompareDocPos(doc.FieldRange(*BookmarkAt(marks, k)).End, from) < 0) ++k;
    GoToBookmarkField(doc, *BookmarkAt(marks, k == 0 ? marks.Count - 1 : k - 1), false);
    return true;
}

bool GoToNextBookmark(TDoc& doc) {
    doc.RebuildFieldIndex();
    const TStringList& marks = *doc.FieldIndex().BookmarkNames;
    if (marks.Count == 0) return false;
    const TDocPos from = doc.HasSelection() ? doc.Selection->GetRange(0)->End : doc.Caret;
    // The first bookmark that starts after the reference, or around to the
    // first.
    int32_t target = 0;
    for (int32_t k = 0; k < marks.Count; ++k)
        if (CompareDocPos(doc.FieldRange(*BookmarkAt(marks, k)).Start, from) > 0) {
            target = k;
            break;
        }
    GoToBookmarkField(doc, *BookmarkAt(marks, target), false);
    return true;
}

}  // namespace vlx
