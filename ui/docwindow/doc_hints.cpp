// The document window's hover hints: the target of a hyperlink or
// cross-reference (its screen tip, its address, or the sentence at its
// bookmark), the text of a note, and how to hide or show the white space
// between pages. Hint texts stay short: they are cut at their limits,
// never between the two halves of a surrogate pair.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_hints.h"
#include "ui/framework/app.h"

namespace vlx {

namespace {

// A hint request runs from CMHintShow through HintAt, which hit-tests the point and picks one
// subject: a link first, then a note mark, then the gap between pages. LinkHint, BookmarkHint and
// NoteHint build the text from the document's fields, sharing ParText for paragraph text and
// CutHintText for length. Bookmark and note mark lookups go through the document's field index,
// which is rebuilt just before each use. Nothing is kept between requests.
constexpr size_t kSentenceHintLength = 128;
constexpr size_t kNoteHintLength = 1024;
// Counts the paragraphs after the first, so a note hint takes up to 17.
constexpr int32_t kNoteHintParagraphs = 16;
constexpr int32_t kLinkReshow = 50;
constexpr int32_t kPageGapReshow = 200;

bool IsHintSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\r' || c == u'\n'; }

// Text made only of spaces ends with both indexes at 0 and becomes empty, which callers treat as
// having no text.
void Trim(std::u16string& s) {
    size_t end = s.size();
    while (end > 0 && IsHintSpace(s[end - 1])) --end;
    size_t start = 0;
    while (start < end && IsHintSpace(s[start])) ++start;
    s = s.substr(start, end - start);
}

// The text of paragraph par from offset from to its end mark (left out).
std::u16string ParText(TDoc& doc, int32_t par, int32_t from, int32_t to) {
    // The length counts the paragraph's end mark, so a length of 10 allows an end of at most 9.
    // Callers pass INT32_MAX for "to the end", and a start past the end collapses to an empty
    // result. The paragraph index itself is not checked here.
    const int32_t length = doc.ParLength(par);
    const int32_t end = std::clamp(to, 0, std::max(length - 1, 0));
    const int32_t start = std::clamp(from, 0, end);
    if (start >= end) return {};
    std::u16string text = TextBetween(doc, {{par, start, 0, 0}, {par, end, 0, 0}}, 0);
    const size_t cut = text.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) text.resize(cut);
    return text;
}

// The bookmark a PAGEREF or NOTEREF instruction names: the word after the
// keyword (quoted or not).
std::u16string ReferencedBookmark(std::u16string_view instr) {
    // For "PAGEREF _Toc1 \h" this skips the keyword and returns "_Toc1". A backslash right after
    // the keyword starts a switch, so there is no name and the result is empty. A quoted name
    // without its closing quote runs to the end of the instruction.
    size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < instr.size() && IsHintSpace(instr[i])) ++i;
    };
    skipSpaces();
    while (i < instr.size() && !IsHintSpace(instr[i])) ++i;
    skipSpaces();
    if (i >= instr.size() || instr[i] == u'\\') return {};
    if (instr[i] == u'"') {
        const size_t close = instr.find(u'"', i + 1);
        return std::u16string(
                instr.substr(i + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - i - 1));
    }
    const size_t start = i;
    while (i < instr.size() && !IsHintSpace(instr[i])) ++i;
    return std::u16string(instr.substr(start, i - start));
}

}  // namespace

void CutHintText(std::u16string& text, size_t limit) {
    if (text.size() <= limit) return;
    size_t n = limit;
    // With a limit of 128, a high surrogate at index 127 would lose its other half, so the text is
    // cut to 127 units instead.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
}

std::u16string BookmarkHint(TDoc& doc, std::u16string_view name) {
    const std::u16string fallback = u"#" + std::u16string(name.substr(0, kSentenceHintLength));
    doc.RebuildFieldIndex();
    TField* bookmark = name.empty() ? nullptr : doc.FieldIndex().FindBookmark(name);
    if (!bookmark) return fallback;
    const TDocRange& range = doc.FieldRange(*bookmark);
    if (range.Start.Par < 0 || range.Start.Par >= doc.Pars.Count) return fallback;
    TDocRange sentence = SentenceAt(doc, range.Start);
    const int32_t par = sentence.Start.Par;
    if (par < 0 || par >= doc.Pars.Count) return fallback;
    const int32_t textEnd = doc.ParLength(par) - 1;
    // A sentence that runs into a later paragraph stops at this paragraph's end mark.
    int32_t end = sentence.End.Par == par ? sentence.End.Offset : textEnd;
    // When the rest of the paragraph fits the limit, all of it is shown instead of the one
    // sentence. A sentence at 10 to 40 with the text ending at 100 leaves 90 units, so the end
    // moves to 100. An empty sentence is not widened.
    if (sentence.Start.Par != sentence.End.Par || sentence.Start.Offset != sentence.End.Offset)
        if (textEnd - sentence.Start.Offset <= int32_t(kSentenceHintLength)) end = textEnd;
    std::u16string text = ParText(doc, par, sentence.Start.Offset, end);
    // The label goes in before trimming and cutting, so it counts towards the 128 units.
    if (sentence.Start.Offset == 0) {
        std::u16string label;
        doc.Par(par)->ListLabelText(label);
        text = label + text;
    }
    Trim(text);
    CutHintText(text, kSentenceHintLength);
    return text.empty() ? fallback : text;
}

std::u16string NoteHint(TDoc& doc, TField& noteText) {
    const TDocRange range = doc.FieldRange(noteText);
    const int32_t first = range.Start.Par;
    if (first < 0 || first >= doc.Pars.Count) return {};
    const int32_t last = std::clamp(range.End.Par, first, doc.Pars.Count - 1);
    std::u16string text = ParText(doc, first, range.Start.Offset, first == last ? range.End.Offset : INT32_MAX);
    TDocPos start = range.Start;
    // A symbol field at the start of the note takes up the first character, which is left out of
    // the hint.
    if (doc.FindFieldOfTypeAt(start, kFieldTypeSymbol) && !text.empty()) text.erase(0, 1);
    for (int32_t p = first + 1, n = 0; p <= last && n < kNoteHintParagraphs && text.size() <= kNoteHintLength; ++p, ++n)
        text += u"\r" + ParText(doc, p, 0, p == last ? range.End.Offset : INT32_MAX);
    Trim(text);
    // The dots are added after the cut, so the result can reach 1,027 units.
    if (text.size() > kNoteHintLength) {
        CutHintText(text, kNoteHintLength);
        text += u"...";
    }
    return text;
}

std::u16string LinkHint(TDoc& doc, const TField& field) {
    std::u16string text;
    if (field.Type == kFieldTypeHyperlink) {
        std::u16string address, bookmark, tip;
        ParseHyperlinkField(field.Text, address, bookmark, &tip);
        if (!tip.empty())
            text = tip;
        else if (bookmark.empty())
            text = address;
        else if (!address.empty()) {
            text = address;
            AppendUrlAnchor(text, bookmark);
        } else
            text = BookmarkHint(doc, bookmark);
    } else {
        text = BookmarkHint(doc, ReferencedBookmark(field.Text));
    }
    // Cutting comes before the Ctrl+Click line is added, so a long address cannot push that line
    // out.
    CutHintText(text, kNoteHintLength);
    if (!text.empty() && (EditOptions.Flags & kEditCtrlClickFollowsLinks))
        text += u"\r\rUse Ctrl+Click to follow hyperlink";
    return text;
}

TDocHint TDocForm::HintAt(int32_t x, int32_t y) {
    TDocHint hint;
    if (!Doc) return hint;
    TDoc& doc = *Doc;
    const bool customizing = Application() && Application()->CustomizingToolbars;
    const HWND capture = GetCapture();
    // No hint appears during toolbar customizing, a drag, a running mouse operation or an active
    // pointer tool, or while another window holds the mouse capture.
    if (customizing || doc.IsDragInProgress() || (StateBits & kMouseOperationRunning) || PointerTools.Mode != 0 ||
        (capture && capture != WindowHandle))
        return hint;
    TDocHit hit;
    HitTest(x, y, hit);
    const bool inText = hit.Pos.Par != kUndefined32 && hit.Pos.Par >= 0 && hit.Pos.Par < doc.Pars.Count;
    if (inText && !doc.IsParInactive(hit.Pos.Par)) {
        TField* link = hit.HyperlinkField;
        if (!link && hit.FieldAt && hit.FieldAt->Type == kFieldTypePageRef && hit.FieldAt->IsHyperlinkRef())
            link = hit.FieldAt;
        if (link) {
            hint.Show = true;
            hint.ReshowTimeout = kLinkReshow;
            hint.Data = link;
            // With a selection the hint still counts as shown, but its text stays empty.
            if (!doc.HasSelection()) hint.Text = LinkHint(doc, *link);
            return hint;
        }
        TField* mark = hit.NoteRefField;
        if (!mark && hit.FieldAt && hit.FieldAt->Type == kFieldTypeNoteRef && hit.FieldAt->IsHyperlinkRef()) {
            // ReferencedNoteMark looks the mark up in the field index, so the index must be
            // current first.
            doc.RebuildFieldIndex();
            mark = hit.FieldAt->ReferencedNoteMark(doc.FieldIndex());
        }
        if (mark && mark->Linked) {
            hint.Text = NoteHint(doc, *mark->Linked);
            hint.Show = !hint.Text.empty();
            hint.ReshowTimeout = hint.Show ? kLinkReshow : 0;
            hint.Data = mark;
        }
        return hint;
    }
    if (!inText && !hit.Box && hit.InPageGap) {
        hint.Show = true;
        hint.ReshowTimeout = kPageGapReshow;
        hint.Text = doc.HidesWhiteSpace() ? u"Double-click to show white space" : u"Double-click to hide white space";
    }
    return hint;
}

void TDocForm::CMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    // Result 1 refuses the hint and stands on every early return; only a filled-in hint sets it to
    // 0.
    m.Result = 1;
    if (!info) return;
    const TDocHint hint = HintAt(info->CursorPos.x, info->CursorPos.y);
    info->ReshowTimeout = hint.ReshowTimeout;
    if (!hint.Show) return;
    info->HintStr = Utf16ToUtf8(hint.Text);
    // The pointer serves only as an identity, masked to 31 bits so that the value is never
    // negative. It cannot be turned back into a pointer: 0x180001230 becomes 0x1230.
    info->HintData = int32_t(reinterpret_cast<uintptr_t>(hint.Data) & 0x7FFFFFFF);
    m.Result = 0;
}

}  // namespace vlx
