// Hyperlinks: making, deactivating and following them, their texts shown
// as addresses, links to bookmarks that are gone, and walking back and
// forward through the history of followed links.

#include "editing/hyperlinks.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/formatting.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_ranges.h"
#include "document/undo_steps.h"
#include "editing/bookmarks.h"
#include "editing/editing_state.h"
#include "editing/typing.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/shell_helpers.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "platform/shell/shell_open.h"

namespace vlx {

// Builds hyperlink fields around text, turns them back into plain text, and opens what they point
// to. An instruction string is parsed into an address and a bookmark; FollowHyperlink classifies
// the address and then goes to a bookmark, hands a web or mail address to the desktop, or opens a
// local file after checks and a question. Edits run as sub-operations and leave caret and
// selection in the current operation's post actions, so they count on the caller having an
// operation open. Back and forward share the LinkHistory handles and LinkHistoryIndex in
// EditingState, skipping entries whose field is no longer in the text. OpenLinkedDocument is a
// hook: while it is unset, document files go to the desktop's handler too.
std::function<TDoc*(std::u16string_view fileName)> OpenLinkedDocument;

namespace {

// The optional question after links to missing bookmarks were found.
constexpr uint8_t kBrokenLinksMessageId = 31;

// Folds A to Z and nothing else, so the result does not depend on the locale and letters outside
// ASCII compare exactly.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The length test comes first and keeps the index into b within range.
bool SameAsciiText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// Covers the codes below 0x20, so tab and line breaks too, and 0x7F. The codes 0x80 to 0x9F pass
// as ordinary characters.
bool IsControlChar(char16_t c) { return c < 0x20 || c == 0x7F; }

// Strips U+0020 alone; a tab stays and is caught later by the control character checks. The result
// is a view into the caller's text and must not outlive it.
std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

// The scheme in front of an address ("http" of "http://..."), empty when
// there is none. A drive letter is no scheme, nor is a host name followed
// by its port ("www.example.org:8080").
std::u16string_view SchemeOf(std::u16string_view text) {
    // Scans a letter followed by letters, digits, plus, minus or dot, and needs a colon right
    // behind. "http:" stops at n = 4 and yields "http"; "C:" stops at n = 1 and is taken for a
    // drive letter.
    size_t n = 0;
    while (n < text.size()) {
        const char16_t c = text[n];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (n == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))) break;
        ++n;
    }
    if (n < 2 || n >= text.size() || text[n] != u':') return {};
    const std::u16string_view scheme = text.substr(0, n);
    // A dot in the name together with a digit behind the colon means host and port: "a.b:80" stops
    // at n = 3, holds a dot and is followed by 8, so it has no scheme. "mailto:1" has no dot and
    // keeps its scheme.
    if (scheme.find(u'.') != std::u16string_view::npos && n + 1 < text.size() && text[n + 1] >= u'0' &&
        text[n + 1] <= u'9')
        return {};
    return scheme;
}

// Compares from the last dot on, ignoring ASCII case, so "a.tar.SH" matches ".sh". A slash behind
// that dot means the dot belongs to a folder, as in "dir.d/run", and the name has no extension.
bool HasExtensionOf(std::u16string_view name, std::initializer_list<std::u16string_view> extensions) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || name.find(u'/', dot) != std::u16string_view::npos) return false;
    const std::u16string_view ext = name.substr(dot);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::u16string_view e) { return SameAsciiText(ext, e); });
}

// The keyword of an instruction: its first word.
std::u16string_view KeywordOf(std::u16string_view instruction) {
    instruction = TrimBlanks(instruction);
    // Without a blank, find gives npos and the minimum falls back to the full length, so a
    // one-word instruction is its own keyword.
    return instruction.substr(0, std::min(instruction.find(u' '), instruction.size()));
}

// A text that goes into the paragraphs as it is shown: control characters
// (which would break paragraphs or be dropped) become blanks.
std::u16string ShownText(std::u16string_view text) {
    // One blank replaces one control character, so the length stays the same.
    std::u16string shown(text);
    std::replace_if(shown.begin(), shown.end(), IsControlChar, u' ');
    return shown;
}

// Low byte first whatever the machine's byte order: 0x20AC becomes AC 20. ReplaceWithText is given
// its text in this form.
std::vector<uint8_t> TextBytes(std::u16string_view text) {
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = uint8_t(text[i] & 0xFF);
        bytes[2 * i + 1] = uint8_t(text[i] >> 8);
    }
    return bytes;
}

// A field of the document whose markers are in the text.
bool IsLiveField(TDoc& doc, const TField* field) {
    if (!field) return false;
    // The rebuild has to come before the test: fields with markers in the text stand in front of
    // IndexedCount in doc.Fields, and an edit since the last rebuild may have changed both the
    // order and the count.
    doc.RebuildFieldIndex();
    const int32_t at = doc.Fields.IndexOf(const_cast<TField*>(field));
    return at >= 0 && at < doc.FieldIndex().IndexedCount;
}

// The history holds handles, and its entries may outlast the links in the text. An index out of
// range or a field that has left the text gives null; the entry itself stays in the list, so the
// walkers have to step over it.
TField* LiveHistoryEntry(TDoc& doc, int32_t i) {
    if (i < 0 || i >= int32_t(EditingState(doc).LinkHistory.size())) return nullptr;
    TField* field = HandleTo<TField>(EditingState(doc).LinkHistory[size_t(i)]);
    return IsLiveField(doc, field) ? field : nullptr;
}

void LeaveHeaderFooterEditing(TDoc& doc) {
    if (doc.HeaderFooterText) RunUiCommand(doc, kUiCmdLeaveHeaderFooter);
}

void ShowCannotOpen(std::u16string_view name) {
    ShowMsg(vlx::Format(Txt(TText::UnableToOpenHyperlink), {Utf16ToUtf8(name)}), kMsgError, kButtonsOK);
}

// A web or mail address to the desktop's handler.
void OpenAddress(const TLinkTarget& target) {
    // ShellExecuteW reports success with a value above 32; 32 and below are error codes.
    const intptr_t code =
            reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", target.Text.c_str(), nullptr, nullptr, 1));
    if (code > 32) return;
    if (target.Kind == TLinkTargetKind::Mail) {
        ShowMsg(Txt(TText::ErrorLaunchingMailClient), kMsgError, kButtonsOK);
        return;
    }
    // When no browser starts, the address is handed to the CopyText service, if one is set, before
    // the message appears. Mail addresses have returned above with a message of their own.
    if (LinkServices().CopyText) LinkServices().CopyText(target.Text);
    ShowMsg(vlx::Format(Txt(TText::ErrorLaunchingBrowser), {Utf16ToUtf8(target.Text)}), kMsgError, kButtonsOK);
}

}  // namespace

// ---- what links are and may open ----

std::vector<TField*> SelectedHyperlinks(TDoc& doc) {
    // Found afresh: the selection may have changed since the window last
    // refreshed the cache.
    doc.CollectSelectionFields(kFieldTypeHyperlink);
    // The list belongs to the field index and is refilled by the next collection, so callers that
    // edit while they loop get a copy of the pointers. They still have to test each with
    // IsLiveField, since an edit can take a field out of the text.
    const TList& links = doc.FieldIndex().Selection.Hyperlinks;
    std::vector<TField*> out;
    out.reserve(size_t(links.Count));
    for (int32_t i = 0; i < links.Count; ++i) out.push_back(links.Get<TField*>(i));
    return out;
}

// Throws EEditRefused before anything is changed. The keyword may be in any case, and a bookmark
// alone is enough; an address of blanks counts as none.
void CheckHyperlinkInstruction(std::u16string_view instruction) {
    if (!SameAsciiText(KeywordOf(instruction), u"HYPERLINK"))
        throw EEditRefused("The instruction is not a hyperlink's");
    if (std::any_of(instruction.begin(), instruction.end(), IsControlChar))
        throw EEditRefused("The hyperlink's instruction holds control characters");
    std::u16string address;
    std::u16string bookmark;
    ParseHyperlinkField(instruction, address, bookmark);
    if (TrimBlanks(address).empty() && bookmark.empty())
        throw EEditRefused("The hyperlink has neither an address nor a bookmark");
}

// Decides from the text alone what kind of target an address is, without looking at the disk. The
// order matters: control characters first, then an explicit scheme, then a guess for addresses
// without one. The bookmark becomes the anchor of web and mail targets; for a file it is left out,
// and FollowHyperlink goes to it separately.
TLinkTarget ClassifyLinkAddress(std::u16string_view address, std::u16string_view bookmark) {
    const std::u16string_view text = TrimBlanks(address);
    if (text.empty()) return {};
    // A zero character would cut the address short on its way to the
    // system, so that what was checked is not what opens.
    const auto hasControl = [](std::u16string_view s) { return std::any_of(s.begin(), s.end(), IsControlChar); };
    if (hasControl(text) || hasControl(bookmark)) return {TLinkTargetKind::Refused, {}};
    const auto withAnchor = [&](std::u16string url) {
        AppendUrlAnchor(url, bookmark);
        return url;
    };
    // Once a scheme is found, the decision falls inside this block: http, https, mailto and file
    // are taken and the rest are refused, so an unknown scheme does not reach the desktop's
    // handler or pass for a file name.
    const std::u16string_view scheme = SchemeOf(text);
    if (!scheme.empty()) {
        if (SameAsciiText(scheme, u"http") || SameAsciiText(scheme, u"https"))
            return {TLinkTargetKind::Web, withAnchor(std::u16string(text))};
        if (SameAsciiText(scheme, u"mailto")) return {TLinkTargetKind::Mail, withAnchor(std::u16string(text))};
        if (SameAsciiText(scheme, u"file")) {
            // A file URI is turned into a plain path, so the later checks on existence and file
            // type see the same name that is opened.
            std::string path;
            if (!platform::PathOfFileUri(Utf16ToUtf8(text), path)) return {TLinkTargetKind::Refused, {}};
            return {TLinkTargetKind::File, Utf8ToUtf16(path)};
        }
        return {TLinkTargetKind::Refused, {}};
    }
    // A leading slash, dot or tilde marks a path and is tested before IsInternetAddress, so a name
    // such as "./a.com" stays a file.
    const bool pathLike = text.front() == u'/' || text.front() == u'.' || text.front() == u'~';
    if (!pathLike && IsInternetAddress(text)) {
        if (text.find(u'@') != std::u16string_view::npos && text.find(u"//") == std::u16string_view::npos)
            return {TLinkTargetKind::Mail, withAnchor(u"mailto:" + std::u16string(text))};
        return {TLinkTargetKind::Web, withAnchor(u"http://" + std::u16string(text))};
    }
    return {TLinkTargetKind::File, std::u16string(text)};
}

// The extension is tested before the disk is touched, so a listed extension answers true even when
// the file cannot be read. Other names are judged by their permissions.
bool IsProgramFile(std::u16string_view path) {
    if (HasExtensionOf(path,
                       {u".desktop", u".sh",  u".bash", u".zsh", u".csh", u".ksh",       u".run", u".bin", u".appimage",
                        u".exe",     u".com", u".bat",  u".cmd", u".msi", u".scr",       u".pif", u".ps1", u".vbs",
                        u".vbe",     u".js",  u".jse",  u".wsf", u".wsh", u".hta",       u".jar", u".py",  u".pl",
                        u".rb",      u".lnk", u".url",  u".deb", u".rpm", u".flatpakref"}))
        return true;
    namespace fs = std::filesystem;
    std::error_code error;
    // fs::status follows symbolic links, so a link is judged by the file it leads to. Folders are
    // left out by the regular file test, because their execute bits only mean that they may be
    // entered.
    const fs::file_status status = fs::status(fs::path(Utf16ToUtf8(path)), error);
    if (error || !fs::is_regular_file(status)) return false;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // One execute bit, whether of owner, group or others, is enough.
    return (status.permissions() & exec) != fs::perms::none;
}

// ---- the hyperlink at the selection ----

TField* FieldAtSelection(TDoc& doc, TDocRange* range, uint8_t kind) {
    TDocPos pos = doc.Caret;
    if (doc.HasSelection() && !PosInFragment(doc.Caret, *doc.Selection)) pos = doc.Selection->GetRange(0)->Start;
    return doc.FindFieldAt(pos, range, nullptr, kind, kFieldInstruction);
}

// DeactivateHyperlink clears the selection in the post actions on each call, so selection and
// caret are copied up front and put back after the loop. Moving the restore into or before the
// loop would lose the selection.
void DeactivateSelectedHyperlinks(TDoc& doc) {
    TPooledFragment kept(CloneFragment(*doc.Selection));
    const TDocPos caret = doc.Caret;
    const std::vector<TField*> links = SelectedHyperlinks(doc);
    for (size_t k = links.size(); k-- > 0;)
        if (IsLiveField(doc, links[k])) DeactivateHyperlink(doc, *links[k]);
    TPostActions& post = doc.CurrentPostActions();
    post.Selection->Assign(*kept);
    post.Caret = caret;
    post.Caret.Line = 0;
}

// ---- making links ----

namespace {

// Fields are groups in every file format, and groups nest: a link over a
// range that cuts through another instruction field grows to hold that
// field whole. The link's markers go behind the markers at their positions,
// unless startBeforeAll: then its start marker goes in front of them.
void GrowOverCutFields(TDoc& doc, TDocRange& link, bool& startBeforeAll) {
    // Tells whether a marker at p would lie between the link's own markers. At the end position it
    // does, since the end marker goes behind those already there; at the start position it does
    // only when the start marker goes in front.
    auto inside = [&](const TDocPos& p, bool atStartCounts) {
        const int32_t fromStart = CompareDocPos(p, link.Start);
        return (fromStart > 0 || (fromStart == 0 && atStartCounts)) && CompareDocPos(p, link.End) <= 0;
    };
    // Each growth can cut through a further field, so the search starts again with the larger
    // range until a pass changes nothing. The range never shrinks, which lets the loop come to an
    // end.
    for (bool grew = true; grew;) {
        grew = false;
        TList* fields = doc.FieldsInRange(link);
        for (int32_t i = 0; i < fields->Count && !grew; ++i) {
            const TField& f = *fields->Get<TField*>(i);
            if (f.Class != kFieldInstruction) continue;
            const TDocRange r = doc.FieldRange(f);
            const bool startInside = inside(r.Start, startBeforeAll);
            const bool endInside = inside(r.End, startBeforeAll);
            // The field starts inside and ends behind the link: a link over 5 to 10 and a field
            // over 8 to 14 give 5 to 14.
            if (startInside && !endInside) {
                link.End = r.End;
                grew = true;
            } else if (!startInside && endInside) {
                // The field ends inside but starts in front. This also takes a field starting
                // exactly at the link's start: with a link over 5 to 10 and a field over 5 to 7
                // the start stays 5, but startBeforeAll becomes true, and the next pass finds both
                // ends inside.
                link.Start = r.Start;
                startBeforeAll = true;
                grew = true;
            }
        }
        // FieldsInRange hands out a list that is given back on each pass, also when the inner loop
        // stopped early.
        RecycleList(fields);
    }
}

// A link holds no cell or row end, as no file format can hold a field
// across one: a range that leaves its cell, or reaches from outside a table
// into one, ends where the text before the table or the start cell ends. A
// range starting at a row's end holds nothing a link can take (collapsed).
TDocRange WithinOneCell(const TDoc& doc, TDocRange link) {
    const int32_t first = link.Start.Par;
    // The position in front of the paragraph's last character, its mark; 0 when the paragraph is
    // empty.
    auto endOfPar = [&](int32_t par) { return TDocPos{par, std::max(0, doc.ParLength(par) - 1), 0, 0}; };
    if (IsRowEndPar(doc, first)) return TDocRange{link.Start, link.Start};
    if (IsTablePar(doc, first)) {
        // The table test on the end comes first, so SameCell is asked about two table paragraphs
        // only. The end moves to the cell's last paragraph, and just when that lies before it, so
        // the range is never lengthened.
        if (!IsTablePar(doc, link.End.Par) || !SameCell(doc, first, link.End.Par)) {
            const TDocPos cellEnd = endOfPar(CellLastPar(doc, first));
            if (CompareDocPos(cellEnd, link.End) < 0) link.End = cellEnd;
        }
        return link;
    }
    // The start is outside a table here. For a range from paragraph 3 to 7 with a table beginning
    // at 5, the end moves to the end of paragraph 4.
    for (int32_t p = first + 1; p <= link.End.Par; ++p)
        if (IsTablePar(doc, p)) {
            link.End = endOfPar(p - 1);
            break;
        }
    return link;
}

}  // namespace

// Given a text, the link replaces each selected range with it; without one, selected text stays
// and becomes the link. With nothing selected, the given text, or else the address with its
// bookmark, is inserted at the caret. The instruction is checked first, so a refusal leaves the
// document as it was.
void InsertHyperlink(TDoc& doc, std::u16string_view instruction, const std::u16string* shownText) {
    CheckHyperlinkInstruction(instruction);
    std::u16string address;
    std::u16string bookmark;
    ParseHyperlinkField(instruction, address, bookmark);
    std::u16string shown;
    if (shownText && !shownText->empty()) {
        shown = ShownText(*shownText);
    } else {
        shown = ShownText(address);
        AppendUrlAnchor(shown, ShownText(bookmark));
    }
    const std::vector<uint8_t> shownBytes = TextBytes(shown);

    // A copy, because the document's selection is cleared before the ranges are worked through.
    TPooledFragment ranges(CloneFragment(*doc.Selection));
    const bool selected = doc.HasSelection();
    if (!selected) {
        // With no selection, one collapsed range at the caret lets the loop below serve both
        // cases.
        ranges->Clear();
        *ranges->GetRange(0) = TDocRange{doc.Caret, doc.Caret};
    }
    doc.Selection->Clear();
    const TCharFormat linkFormat = HyperlinkCharFormat();
    // From the last range to the first, so that text replaced in one range does not shift the
    // positions of those still to come.
    for (int32_t k = ranges->Count() - 1; k >= 0; --k) {
        const TDocRange r = *ranges->GetRange(k);
        TDocRange link = r;
        if (!selected || (shownText && !shownText->empty())) {
            // A link that covers exactly the replaced text keeps its markers.
            TStateFlag keepMarkers(doc, kStateFieldKeepsMarkers);
            ReplaceWithText(doc, r.Start, r.End, 0, shownBytes);
            // The caret stands behind the text just put in, so start and caret together enclose
            // exactly the new text.
            link = TDocRange{TDocPos{r.Start.Par, r.Start.Offset, 0, 0},
                             TDocPos{doc.Caret.Par, doc.Caret.Offset, 0, 0}};
        }
        auto field = std::make_unique<TField>(kFieldInstruction, kFieldTypeHyperlink);
        field->Text = std::u16string(instruction);
        bool startBeforeAll = false;
        if (!IsCollapsedRange(link)) {
            // Narrowing to one cell comes before growing over cut fields, and a range that ends up
            // empty is skipped before the field is adopted, so the document does not receive a
            // field without markers.
            link = WithinOneCell(doc, link);
            if (IsCollapsedRange(link)) continue;
            GrowOverCutFields(doc, link, startBeforeAll);
        }
        TField* made = doc.AdoptField(std::move(field));
        auto step = std::make_unique<TInsDelFieldOperation>(doc, made->Handle);
        step->State = 0;
        step->StartPos = link.Start;
        // 0 puts the start marker in front of the markers at its position, as needed when the link
        // has to enclose a field starting there; otherwise it goes behind them, and neighbours
        // ending there stay outside.
        step->StartBefore = startBeforeAll ? 0 : TInsDelFieldOperation::kBehindAll;
        step->EndPos = link.End;
        step->EndBefore = TInsDelFieldOperation::kBehindAll;
        TSubOperation::Do(std::move(step));
        if (!IsCollapsedRange(link)) doc.FormatFont(nullptr, &link, linkFormat, 1);
    }
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    post.Caret.Line = 0;
    post.Selection->Clear();
}

// Works on the links in the selection one at a time, reading each range just before its
// replacement, so earlier changes are already accounted for. A link whose range holds the end of a
// note brings a message and is passed over; the rest go on.
void HyperlinkTextsToAddresses(TDoc& doc) {
    const std::vector<TField*> links = SelectedHyperlinks(doc);
    for (size_t k = links.size(); k-- > 0;) {
        TField& link = *links[k];
        if (!IsLiveField(doc, &link)) continue;
        const std::u16string text = ShownText(HyperlinkAddressText(link.Text));
        const TDocRange range = doc.FieldRange(link);
        if (RangeHasNoteEnd(doc, range)) {
            ShowMsg("This operation is not possible when the selection includes the last paragraph mark of a "
                    "footnote/endnote.",
                    kMsgInformation, kButtonsOK);
            continue;
        }
        // A link that already shows its address is left alone, which avoids a replacement that
        // changes nothing.
        if (text.empty() || TextBetween(doc, range, 0) == text) continue;
        // The link keeps its markers around the new text, which keeps the
        // format of the text it replaces.
        TStateFlag language(doc, kStateLanguageUnchanged);
        TStateFlag linksStay(doc, kStateHyperlinksLeftAlone);
        TStateFlag keepMarkers(doc, kStateFieldKeepsMarkers);
        ReplaceWithText(doc, range.Start, range.End, 0, TextBytes(text));
    }
}

// ---- links to missing bookmarks ----

int32_t SelectBrokenHyperlinks(TDoc& doc) {
    // The rebuild makes IndexedCount and the bookmark lookup match the text, and the loop stops at
    // IndexedCount because fields beyond it have no range to select.
    doc.RebuildFieldIndex();
    std::vector<TDocRange> broken;
    for (int32_t i = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        const TField& f = *doc.Fields.Item(i);
        if (f.Class != kFieldInstruction || f.Type != kFieldTypeHyperlink) continue;
        std::u16string address;
        std::u16string bookmark;
        ParseHyperlinkField(f.Text, address, bookmark);
        // Broken means a bookmark without an address that is not in this document. A link with an
        // address may point to a bookmark in another file, which is not looked up here.
        if (!address.empty() || bookmark.empty() || doc.FieldIndex().FindBookmark(bookmark)) continue;
        const TDocRange range = doc.FieldRange(f);
        // Links in headers and footers are neither counted nor selected; the selection is made
        // after header and footer editing has been left.
        if (doc.StoryOfPar(range.Start.Par) == kStoryHeaderFooter) continue;
        broken.push_back(range);
    }
    if (broken.empty()) return 0;
    if (ShowOptionalMsgFmt("One or several hyperlinks in this document are referring to bookmarks that no longer "
                           "exist. Would you like Vellumix to select these hyperlinks?\r\rWhen they are selected, "
                           "you can deactivate, or delete them all at one go.\r\rIf you want to deal with these "
                           "hyperlinks one by one, do no forget to format the multiple selection in any suitable way "
                           "first so that you do not lose track of the hyperlinks.",
                           u"", kMsgConfirmation, kBrokenLinksMessageId) != kResultYes)
        return int32_t(broken.size());
    LeaveHeaderFooterEditing(doc);
    TPooledFragment ranges(AcquireFragment());
    *ranges->GetRange(0) = broken[0];
    // The fragment already has its first range, filled above, so adding begins at 1. The caret
    // goes to the first range as it stands after Normalize.
    for (size_t k = 1; k < broken.size(); ++k) ranges->Add(broken[k]);
    ranges->Normalize();
    doc.Selection->Assign(*ranges);
    {
        TStateFlag intoView(doc, kStateScrollStoreOnly);
        doc.PlaceCaret(ranges->GetRange(0)->Start, kCaretNoDisplay);
        doc.ScrollCaretIntoView(0);
    }
    doc.SelectionChanged();
    doc.Repaint();
    doc.RequestUiRefresh();
    return int32_t(broken.size());
}

// ---- following links ----

void FollowHyperlink(TDoc& doc, TField& field) {
    if (field.Class != kFieldInstruction || field.Type != kFieldTypeHyperlink) return;
    std::u16string address;
    std::u16string bookmark;
    ParseHyperlinkField(field.Text, address, bookmark);
    const TLinkTarget target = ClassifyLinkAddress(address, bookmark);
    if (target.Kind == TLinkTargetKind::None) {
        // Going to the bookmark enters the link into the history.
        if (!bookmark.empty()) GoToBookmark(doc, bookmark, false, &field);
        return;
    }
    if (target.Kind == TLinkTargetKind::Web || target.Kind == TLinkTargetKind::Mail) {
        OpenAddress(target);
        return;
    }
    if (target.Kind == TLinkTargetKind::Refused) {
        ShowCannotOpen(TrimBlanks(address));
        return;
    }

    // A local file: a relative name belongs to the document's folder, which
    // is not made current.
    namespace fs = std::filesystem;
    fs::path path(Utf16ToUtf8(target.Text));
    if (path.is_relative()) {
        // A document without a file name has no folder to complete a relative name with.
        if (doc.FileName.empty()) {
            ShowCannotOpen(target.Text);
            return;
        }
        path = fs::path(Utf16ToUtf8(doc.FileName)).parent_path() / path;
    }
    // Normalised by text alone, without the disk: from a document in /docs/a, the link "../b"
    // gives /docs/a/../b and then /docs/b. This form is compared with open documents, shown in
    // messages and opened.
    const std::u16string name = Utf8ToUtf16(path.lexically_normal().string());
    if (!bookmark.empty() && OpenDocumentOfFile) {
        if (TDoc* open = OpenDocumentOfFile(name)) {
            if (LinkServices().ActivateOpenDocument) LinkServices().ActivateOpenDocument(name);
            // The field is passed on only when the target is this same document. The history holds
            // fields of its own document, so a link from another one must not be entered there.
            GoToBookmark(*open, bookmark, false, open == &doc ? &field : nullptr);
            return;
        }
    }
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing.
    if (!fs::exists(path, error)) {
        ShowCannotOpen(name);
        return;
    }
    if (IsProgramFile(name)) {
        ShowMsg(vlx::Format("\"%s\" is a program or script. Hyperlinks do not start programs.", {Utf16ToUtf8(name)}),
                kMsgError, kButtonsOK);
        return;
    }
    if (ShowMsg(vlx::Format(Txt(TText::OpeningFileWarning), {Utf16ToUtf8(name)}), kMsgConfirmation, kButtonsYesNo) !=
        kResultYes)
        return;
    if (IsDocumentFile(name) && OpenLinkedDocument) {
        // The hook may return null, and then there is no document to look for the bookmark in.
        if (TDoc* opened = OpenLinkedDocument(name); opened && !bookmark.empty())
            GoToBookmark(*opened, bookmark, false, nullptr);
        return;
    }
    if (reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", name.c_str(), nullptr, nullptr, 1)) <= 32)
        ShowCannotOpen(name);
}

// ---- the link history ----

bool CanGoBackInLinkHistory(TDoc& doc) {
    // LinkHistoryIndex names the entry Back goes to next, and -1 means there is none. The minimum
    // keeps an index beyond the end of the list within it.
    for (int32_t i = std::min(EditingState(doc).LinkHistoryIndex, int32_t(EditingState(doc).LinkHistory.size()) - 1);
         i >= 0; --i)
        if (LiveHistoryEntry(doc, i)) return true;
    return false;
}

bool CanGoForwardInLinkHistory(TDoc& doc) {
    // Forward begins one behind the index, so at -1 it begins with entry 0.
    for (int32_t i = std::max(EditingState(doc).LinkHistoryIndex + 1, 0);
         i < int32_t(EditingState(doc).LinkHistory.size()); ++i)
        if (LiveHistoryEntry(doc, i)) return true;
    return false;
}

// With three live entries and index 2, Back goes to link 2 and sets the index to 1; Forward then
// starts at 2 and follows that same link again.
void LinkHistoryBack(TDoc& doc) {
    int32_t i = std::min(EditingState(doc).LinkHistoryIndex, int32_t(EditingState(doc).LinkHistory.size()) - 1);
    while (i >= 0 && !LiveHistoryEntry(doc, i)) --i;
    if (i < 0) return;
    LeaveHeaderFooterEditing(doc);
    TField& link = *LiveHistoryEntry(doc, i);
    const TDocPos start = doc.FieldRange(link).Start;
    // The caret is not placed into a header or footer text, but the index still moves on, so the
    // next Back reaches the entry before it.
    if (doc.StoryOfPar(start.Par) != kStoryHeaderFooter) doc.PlaceCaretAtPos(start, kCaretCollapse);
    EditingState(doc).LinkHistoryIndex = i - 1;
    doc.RequestUiRefresh();
}

// Unlike Back, which returns to where a link stands, this follows the link again to its target.
// Page and note references shown as hyperlinks are handled here, because FollowHyperlink returns
// at once for other field types.
void LinkHistoryForward(TDoc& doc) {
    int32_t i = std::max(EditingState(doc).LinkHistoryIndex + 1, 0);
    while (i < int32_t(EditingState(doc).LinkHistory.size()) && !LiveHistoryEntry(doc, i)) ++i;
    if (i >= int32_t(EditingState(doc).LinkHistory.size())) return;
    TField& link = *LiveHistoryEntry(doc, i);
    {
        // Marks the jump as a walk through the history while the targets below are visited;
        // FollowHyperlink would otherwise pass its field to GoToBookmark like a newly followed
        // link.
        TStateFlag walking(doc, kStateWalkingLinkHistory);
        bool viaLink = false;
        bool markFormat = false;
        std::u16string bookmark;
        if (link.Class == kFieldInstruction && link.Type == kFieldTypePageRef && link.IsHyperlinkRef()) {
            ParsePageRefField(link.Text, viaLink, markFormat, bookmark);
            GoToBookmark(doc, bookmark, false, nullptr);
        } else if (link.Class == kFieldInstruction && link.Type == kFieldTypeNoteRef && link.IsHyperlinkRef()) {
            const TField* mark = link.ReferencedNoteMark(doc.FieldIndex());
            // The note may have been removed while its reference stayed, so the linked field is
            // tested before its range is read.
            if (mark && mark->Linked && IsLiveField(doc, mark->Linked)) {
                doc.PlaceCaretAtPos(doc.FieldRange(*mark->Linked).Start, kCaretCollapse);
                doc.ScrollCaretIntoView(doc.CaretPlacementMode());
            }
        } else {
            FollowHyperlink(doc, link);
        }
    }
    // Set after the jump, so the index ends at this entry whatever the jump did to it.
    EditingState(doc).LinkHistoryIndex = i;
    doc.RequestUiRefresh();
}

void DeactivateHyperlink(TDoc& doc, TField& field) {
    // Read before the field is removed, since the range comes from the markers that go with it.
    const TDocRange range = doc.FieldRange(field);
    doc.RemoveField(&field);

    // The text takes the underline and colour of the text it stands in.
    TCharFormat reference;
    const int32_t endLength = doc.ParLength(range.End.Par);
    const TStyle* style = doc.Par(range.Start.Par)->Style();
    // The link fills its text from paragraph start to paragraph end, so there is no neighbouring
    // text to copy from and the paragraph style decides. With length 6 and an end at 5, 5 >= 6 - 1
    // holds.
    if (range.Start.Offset == 0 && range.End.Offset >= endLength - 1 && style) {
        ResolveStyleFormats(*style, &reference, nullptr, 0);
    } else if (range.Start.Offset == 0) {
        // At a paragraph's start the text behind the link is the model: with an end at 5 in a
        // paragraph of length 10, the format is asked for at 6. The minimum keeps the position
        // within the paragraph.
        doc.CharFormatInPar(range.End.Par, std::min(range.End.Offset + 1, endLength), reference);
    } else {
        doc.CharFormatInPar(range.Start.Par, range.Start.Offset, reference);
    }
    // Everything but underline and colour stays undefined, so font, size and other formatting of
    // the text are kept.
    TCharFormat format = UndefinedCharFormat();
    format[kCharUnderline] = reference[kCharUnderline];
    format[kCharColor] = reference[kCharColor];
    if (!IsCollapsedRange(range)) doc.FormatFont(nullptr, &range, format, 1);
    doc.CurrentPostActions().Selection->Clear();
}

}  // namespace vlx
