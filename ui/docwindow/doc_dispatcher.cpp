/*
 * Keeps the list of open documents and carries out what happens to them as a whole: opening,
 * creating and closing, restoring Safe Copies, keeping the session, pairing windows side by side
 * and jumping to quick marks. A new document is read completely before Adopt gives it to Owned_,
 * which owns it, and to Documents_, which holds the order. A closed one leaves both and may wait
 * in Closed_ until it can be freed. DispatcherStateFlags tells nested calls which operation they
 * serve. InstallDocDispatcher connects the hooks by which other code reaches the one dispatcher,
 * and UninstallDocDispatcher clears them.
 */
#include "ui/docwindow/doc_dispatcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "document/active_document.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/document_undo_history.h"
#include "document/edit_history.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "editing/header_footer_editing.h"
#include "editing/hyperlinks.h"
#include "editing/paste.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "formats/writer_output.h"
#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/memory.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/settings_storage.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_projects.h"
#include "ui/docwindow/quick_marks.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/docwindow/templates.h"
#include "ui/shell/main_window.h"

namespace vlx {

// Bits for the operation in progress, mostly set for a scope through TDispatchFlag.
// kDispatchSideBySide is different: it lasts as long as the pair does.
uint16_t DispatcherStateFlags = 0;
std::function<void(TDoc& doc)> SideBySideScrolled;

namespace {

// General option "Create a new document at startup".
constexpr int32_t kGeneralNewDocAtStartup = 1 << 24;

// Documents restored from a Safe Copy (their captions say so).
std::set<const TDoc*> restoredDocuments;

// Clears a dispatcher state bit when the scope ends, however it ends.
struct TDispatchFlag {
    explicit TDispatchFlag(uint16_t bit) : Bit(bit) { DispatcherStateFlags |= bit; }
    // The bit is cleared even if it was already set when the scope began, so an inner scope with
    // the same bit ends it for the outer one too.
    ~TDispatchFlag() { DispatcherStateFlags &= uint16_t(~Bit); }
    TDispatchFlag(const TDispatchFlag&) = delete;
    TDispatchFlag& operator=(const TDispatchFlag&) = delete;
    uint16_t Bit;
};

// Gives the extension with its dot, lowering A to Z and no other letters. The dot is sought after
// the last slash: "/a.b/Note.TXT" gives ".txt", and "/a.b/Note" gives an empty string.
std::u16string LowerExtension(std::u16string_view name) {
    const size_t slash = name.find_last_of(u'/');
    const std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = file.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    std::u16string ext(file.substr(dot));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return ext;
}

// The view mode of a new window for a file: the plain-text one for ".txt"
// and for every extension that is not a formatted document's.
uint8_t ViewModeForFile(std::u16string_view name) {
    static constexpr std::u16string_view kFormatted[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri"};
    const std::u16string ext = LowerExtension(name);
    const bool formatted = std::find(std::begin(kFormatted), std::end(kFormatted), ext) != std::end(kFormatted);
    return formatted ? GlobalDynamicOptions.ViewMode : GlobalDynamicOptions.ViewModeTXT;
}

// True for a folder as well, since a folder has attributes too; NotAFileReason tells the two
// apart.
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsUntitled(const TDoc& doc) { return doc.State(kStateNewWithoutFile); }

void ShowFileError(std::u16string_view name, std::string_view reason) {
    std::string text = Utf16ToUtf8(FormatW(u"Cannot open file \"%s\".", {std::u16string(name)}));
    if (!reason.empty()) text += "\r\r" + std::string(reason);
    ShowMsg(text, kMsgError, kButtonsOK);
}

// What keeps a name from being read as a document: a folder, a device, a
// pipe (which would block the read) or a socket. Empty when it is a file or
// does not exist (the reader reports a missing file itself).
std::string NotAFileReason(std::u16string_view name) {
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted. A name that cannot be examined
    // gives no reason here and is left to the reader.
    if (::stat(Utf16ToUtf8(name).c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "It is a folder, not a file.";
    return "It is not a regular file.";
}

void RecordRecent(std::u16string_view name) {
    AddRecentDocument(name);
    const size_t slash = name.find_last_of(u'/');
    // The folder is recorded with its closing slash: "/docs/a.rtf" adds "/docs/".
    if (slash != std::u16string_view::npos) DocPaths().AddRecent(name.substr(0, slash + 1));
}

HWND DefaultWindowOf(const TDoc& doc) { return doc.Form ? doc.Form->Window : nullptr; }

// ---- the kept session's text forms ----

// The mark that starts the escaped form; no old value starts with it, since
// those hold absolute or home-relative paths.
constexpr std::u16string_view kSessionMark = u"\\v2;";

// The semicolon separates entries, the comma separates the fields of a placement, and the
// backslash starts an escape, so none of them may stand plain inside a name. The bar and control
// characters are escaped as well.
bool NeedsEscape(char16_t c) { return c < 0x20 || c == u'\\' || c == u';' || c == u'|' || c == u','; }

// Writes a backslash and two hexadecimal digits: "a;b" becomes "a\3Bb". Two digits are enough
// because each character that NeedsEscape picks is below 0x80.
std::u16string Escape(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (NeedsEscape(c)) {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            out += u'\\';
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash without two hexadecimal digits after it is copied as it stands, so a damaged
        // value still gives some text.
        if (text[i] == u'\\' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += char16_t(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives one part more than there are separators, so empty text gives one empty part and the
// callers must sort out empty ones. The parts are views into the text, which has to outlive them.
// The separator must not be empty, or the search would not move on.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
        if (at == std::u16string_view::npos) break;
        start = at + separator.size();
    }
    return parts;
}

// A decimal number of a placement; false for anything else.
bool ParsePlacementNumber(std::u16string_view text, int32_t& value) {
    // Seven characters at most, sign included, keep n far from overflow. The value is written on
    // success alone.
    if (text.empty() || text.size() > 7) return false;
    size_t i = 0;
    const bool negative = text[0] == u'-';
    if (negative) i = 1;
    if (i == text.size()) return false;
    int32_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        n = n * 10 + (text[i] - u'0');
    }
    value = negative ? -n : n;
    return true;
}

}  // namespace

// ---- the kept session ----

std::vector<std::u16string> ParseDocsToReload(std::u16string_view value) {
    // Reads both forms of the setting: with the mark the entries are unescaped, without it they
    // are taken as they are. Empty entries are dropped in both.
    std::vector<std::u16string> entries;
    if (value.starts_with(kSessionMark)) {
        for (std::u16string_view part : Split(value.substr(kSessionMark.size()), u";"))
            if (!part.empty()) entries.push_back(Unescape(part));
    } else {
        for (std::u16string_view part : Split(value, u";"))
            if (!part.empty()) entries.emplace_back(part);
    }
    return entries;
}

// The entries "~/a.rtf" and "~/b;c.rtf" become "\v2;~/a.rtf;~/b\3Bc.rtf", which ParseDocsToReload
// turns back into the same two. No entries give an empty string without the mark.
std::u16string FormatDocsToReload(const std::vector<std::u16string>& entries) {
    if (entries.empty()) return {};
    std::u16string text(kSessionMark);
    for (size_t i = 0; i < entries.size(); ++i) text += (i ? u";" : u"") + Escape(entries[i]);
    return text;
}

// Reads placements in the marked form or the old line form. A damaged record costs its own
// document its place and not the others.
std::vector<TDocPlacement> ParseDocWndPlacement(std::string_view value) {
    std::vector<TDocPlacement> placements;
    const std::u16string text = Utf8ToUtf16(value);
    std::vector<std::u16string> items;
    if (std::u16string_view(text).starts_with(kSessionMark)) {
        for (std::u16string_view record : Split(std::u16string_view(text).substr(kSessionMark.size()), u";")) {
            const std::vector<std::u16string_view> fields = Split(record, u",");
            TDocPlacement p;
            // The name was escaped when written, so a comma in it cannot change the count: a good
            // record has exactly five fields.
            if (fields.size() != 5 || fields[0].empty()) continue;
            p.FileName = Unescape(fields[0]);
            if (ParsePlacementNumber(fields[1], p.Left) && ParsePlacementNumber(fields[2], p.Top) &&
                ParsePlacementNumber(fields[3], p.Width) && ParsePlacementNumber(fields[4], p.Height))
                placements.push_back(p);
        }
        return placements;
    }
    // The old form: lines (read from "||"), a name and its four numbers.
    std::u16string normalised;
    for (char16_t c : text)
        if (c != u'\r') normalised += c;
    const std::vector<std::u16string_view> lines = Split(normalised, u"\n");
    // After a good record the index moves on by five lines in all. After a bad one it moves by a
    // single line, so the reading can find its footing again at the next name.
    for (size_t i = 0; i + 4 < lines.size(); ++i) {
        TDocPlacement p;
        if (lines[i].empty() || !ParsePlacementNumber(lines[i + 1], p.Left) ||
            !ParsePlacementNumber(lines[i + 2], p.Top) || !ParsePlacementNumber(lines[i + 3], p.Width) ||
            !ParsePlacementNumber(lines[i + 4], p.Height))
            continue;
        p.FileName = std::u16string(lines[i]);
        placements.push_back(p);
        i += 4;
    }
    return placements;
}

// Writes the marked form that ParseDocWndPlacement reads, for example "\v2;/d/a.rtf,10,20,800,600"
// for left, top, width and height.
std::string FormatDocWndPlacement(const std::vector<TDocPlacement>& placements) {
    if (placements.empty()) return {};
    std::u16string text(kSessionMark);
    for (size_t i = 0; i < placements.size(); ++i) {
        const TDocPlacement& p = placements[i];
        text += FormatW(u"%s%s,%d,%d,%d,%d",
                        {std::u16string(i ? u";" : u""), Escape(p.FileName), p.Left, p.Top, p.Width, p.Height});
    }
    return Utf16ToUtf8(text);
}

// ---- window services ----

TDocWindowServices& DocWindowServices() {
    // Filled with the standard functions on first use, and open to replacement because a reference
    // is given out. WindowOf may be left empty, since its callers test it; Activate and ShowNew
    // are called without a test and must stay set.
    static TDocWindowServices services = [] {
        TDocWindowServices s;
        s.WindowOf = DefaultWindowOf;
        s.Activate = [](TDoc& doc) {
            const HWND window = DefaultWindowOf(doc);
            if (window && IsWindow(window)) {
                // WM_MDIACTIVATE goes to the MDI client, which is the parent of the document
                // window. Active is set even for a document without a window.
                const HWND client = GetParent(window);
                if (client) SendMessageW(client, WM_MDIACTIVATE, WPARAM(window), 0);
            }
            DocDispatcher()->Active = &doc;
        };
        s.ShowNew = [](TDoc& doc, bool maximise) {
            const HWND window = DefaultWindowOf(doc);
            if (window && IsWindow(window)) ShowWindow(window, maximise ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            // Calls through the services again and not directly, so a replaced Activate is used
            // for new windows too.
            DocWindowServices().Activate(doc);
        };
        return s;
    }();
    return services;
}

// ---- captions ----

std::u16string DocumentCaption(const TDoc& doc) {
    std::u16string name = doc.FileName;
    if (!ShowFullPathsInMenus()) {
        const size_t slash = name.find_last_of(u'/');
        if (slash != std::u16string::npos) name = name.substr(slash + 1);
    }
    // One suffix at most is added: a copy comes before read-only, and read-only before restored.
    if (doc.IsCopy) return FormatW(u"%s (copy)", {name});
    if (doc.State(kStateReadOnly)) return FormatW(u"%s (read-only)", {name});
    if (restoredDocuments.count(&doc)) return FormatW(u"%s (restored)", {name});
    return name;
}

// Sets the caption of one document, or of all open ones for nullptr. Documents without a live
// window are passed over, and the refresh is requested in any case.
void UpdateDocumentCaptions(TDoc* doc) {
    for (TDoc* open : DocDispatcher()->Documents()) {
        if (doc && open != doc) continue;
        const HWND window = DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*open) : nullptr;
        if (window && IsWindow(window)) SetWindowTextW(window, DocumentCaption(*open).c_str());
    }
    RequestUiRefresh();
}

// ---- the dispatcher ----

TDocDispatcher::~TDocDispatcher() { CloseAllDocuments(); }

// Here to is the index the document ends up at. Moving A to 2 in A, B, C, D gives B, C, A, D. An
// unknown document or an index out of range changes nothing and gives false.
bool TDocDispatcher::MoveDocument(TDoc* doc, int32_t to) {
    const auto at = std::find(Documents_.begin(), Documents_.end(), doc);
    if (at == Documents_.end() || to < 0 || size_t(to) >= Documents_.size()) return false;
    const int32_t from = int32_t(at - Documents_.begin());
    if (from < to)
        std::rotate(Documents_.begin() + from, Documents_.begin() + from + 1, Documents_.begin() + to + 1);
    else if (from > to)
        std::rotate(Documents_.begin() + to, Documents_.begin() + from, Documents_.begin() + from + 1);
    return true;
}

void TDocDispatcher::SortDocumentsByFileName() {
    const auto key = [](const TDoc* doc) {
        const std::u16string& name = doc->FileName;
        const size_t slash = name.find_last_of(u'/');
        // Sorts by the name without its folder, then by the full path, so files of the same name
        // in different folders have a fixed order. Capital and small letters count as different.
        return std::pair(slash == std::u16string::npos ? name : name.substr(slash + 1), name);
    };
    std::stable_sort(Documents_.begin(), Documents_.end(),
                     [&key](const TDoc* a, const TDoc* b) { return key(a) < key(b); });
}

// From here on the dispatcher owns the document; the returned pointer is good until FreeDocument,
// or until Closed_ is emptied when freeing was put off.
TDoc* TDocDispatcher::Adopt(std::unique_ptr<TDoc> doc) {
    TDoc* raw = doc.get();
    // The bars show the formats where the caret stands from the start.
    raw->TakeCaretFormats();
    Owned_.push_back(std::move(doc));
    AddDocument(raw);
    return raw;
}

// Takes the document out of the lists and frees it, or puts it aside. A document that was only
// tracked through AddDocument is not in Owned_, so it leaves the lists without being deleted.
void TDocDispatcher::FreeDocument(TDoc* doc) {
    restoredDocuments.erase(doc);
    RemoveDocument(doc);
    const auto owned = std::find_if(Owned_.begin(), Owned_.end(),
                                    [doc](const std::unique_ptr<TDoc>& d) { return d.get() == doc; });
    if (owned != Owned_.end()) {
        // Moved out of Owned_ before it is destroyed, so the list is not in the middle of a change
        // while the document's destructor runs.
        std::unique_ptr<TDoc> freed = std::move(*owned);
        Owned_.erase(owned);
        // While freeing is put off the window is hidden, so that the document looks closed at
        // once. The reset below then finds an empty pointer and does nothing.
        if (DeferFree_ || Holds_ > 0) {
            if (const HWND window = DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*freed) : nullptr;
                window && IsWindow(window))
                ShowWindow(window, SW_HIDE);
            Closed_.push_back(std::move(freed));
        }
        freed.reset();
    }
}

// Shows the message itself when the limit is reached, so callers can just stop.
// kDispatchLimitLifted lets an operation go past the limit.
bool TDocDispatcher::CanOpenAnotherDocument() {
    if (Documents_.size() < size_t(kOpenDocumentLimit) || (DispatcherStateFlags & kDispatchLimitLifted)) return true;
    ShowMsg(Utf16ToUtf8(FormatW(u"No more than %d documents can be opened at a time.", {kOpenDocumentLimit})),
            kMsgInformation, kButtonsOK);
    return false;
}

// Sorts a name to its opener: a project, a picture or a document. Projects come before the limit
// test here, since a project is not itself a document. The result is that of the opener, so false
// may also mean that the document was already open.
bool TDocDispatcher::OpenFile(std::u16string_view fileName) {
    if (fileName.empty()) return false;
    std::u16string name = CanonicalFileName(fileName);
    if (IsProjectFileName(name)) return LoadDocProject(name);
    if (!CanOpenAnotherDocument()) return false;
    PortableDriveFix(name);
    if (IsPictureFile(name)) return OpenPicture(name);
    const bool opened =
            OpenDocument(name, kFormatDetect, (DispatcherStateFlags & kDispatchReloading) ? kOpenNoRecent : 0);
    return opened;
}

// Opens a picture by pasting it into a new blank document. The limit is tested by NewDocument on
// the way.
bool TDocDispatcher::OpenPicture(const std::u16string& fileName) {
    const std::string notAFile = NotAFileReason(fileName);
    if (!notAFile.empty()) {
        ShowFileError(fileName, notAFile);
        return false;
    }
    TDoc* doc = NewDocumentWithoutTemplateWindow();
    if (!doc) return false;
    TPasteData paste;
    paste.Source = kPasteFromFile;
    paste.Command = kPastePlain;
    paste.FileFormat = kFormatDetect;
    paste.Name = fileName;
    try {
        doc->Perform(kCmdPaste, intptr_t(&paste), 0, 0, 0, 0);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The error is shown, but the new document stays open without the picture.
        ShowFileError(fileName, e.what());
    }
    // With undo emptied and the modified mark cleared, the paste counts as the document's starting
    // state and not as an edit.
    doc->DiscardUndo();
    doc->SetModified(false);
    // The document is named after the picture, in the folder and with the
    // extension of its untitled name, unless a document of that name is
    // open.
    const size_t slash = doc->FileName.find_last_of(u'/');
    const size_t dot = doc->FileName.rfind(u'.');
    const size_t pictureSlash = fileName.find_last_of(u'/');
    std::u16string stem = fileName.substr(pictureSlash == std::u16string::npos ? 0 : pictureSlash + 1);
    if (const size_t pictureDot = stem.rfind(u'.'); pictureDot != std::u16string::npos) stem.resize(pictureDot);
    // The dot has to follow the last slash, or it would belong to a folder's name.
    // "/docs/Untitled1.rtf" with the picture "/pics/cat.png" becomes "/docs/cat.rtf".
    if (slash != std::u16string::npos && dot != std::u16string::npos && dot > slash) {
        const std::u16string named = doc->FileName.substr(0, slash + 1) + stem + doc->FileName.substr(dot);
        // Open documents are looked up by name, so two of them must not share one.
        if (!FindOpenDocument(named, true)) doc->FileName = named;
    }
    UpdateDocumentCaptions(doc);
    return true;
}

// True means that a new document was added. A document already open is brought forward and gives
// false, so callers who just want it open must also ask FindOpenDocument.
bool TDocDispatcher::OpenDocument(std::u16string_view fileName, int32_t format, uint32_t flags) {
    const std::u16string name = CanonicalFileName(fileName);
    if (name.empty()) return false;
    if (TDoc* open = FindOpenDocument(name, true)) {
        DocWindowServices().Activate(*open);
        // No question is asked at start-up, or when the open document is unchanged, has a file and
        // was not restored: then there is nothing to lose and it is simply shown.
        const bool quiet = (DispatcherStateFlags & kDispatchStartup) ||
                           (!open->IsModifiedOrFlagged() && !IsUntitled(*open) && !restoredDocuments.count(open));
        bool revert = false;
        if (!quiet) {
            const std::u16string text = FormatW(
                    u"You are trying to open \"%s\". This document is already being edited in Vellumix.\rDo you "
                    u"want to ignore all possible changes made to the currently open document and revert to the "
                    u"version of \"%s\" that was last saved on your hard drive?",
                    {name, name});
            revert = ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNo) == kResultYes;
        }
        if (!revert) {
            if (quiet && !(flags & kOpenNoRecent)) RecordRecent(name);
            UpdateDocumentCaptions();
            return false;
        }
        // The user agreed to drop the changes, so the open document is closed and the code goes on
        // to read the file anew.
        CloseDocument(open, true);
    }
    // Safe Copies are restored even past the limit, so no unsaved work is left behind because of
    // it.
    if (!(flags & kOpenSafeCopy) && !CanOpenAnotherDocument()) return false;
    const std::string notAFile = NotAFileReason(name);
    if (!notAFile.empty()) {
        ShowFileError(name, notAFile);
        return false;
    }

    // The document belongs to this function until Adopt, so each early return below frees it and
    // no half-read document gets into the lists.
    std::unique_ptr<TDoc> doc = CreateWindowedDoc();
    doc->ViewMode = ViewModeForFile(name);
    {
        TDispatchFlag opening(kDispatchOpening);
        bool read = false;
        // A built-in template is loaded from the program when no file of that name exists;
        // otherwise the file wins.
        if (FileExists(name) || !IsBuiltInTemplateName(name)) {
            // This bit is set by ReopenSessionDocuments for entries kept as read-only.
            if (DispatcherStateFlags & kDispatchReadOnly) doc->OpenOptions.ReadOnlyRequested = 1;
            // A Safe Copy stands for the document it was made of: the
            // document takes that name and format back, not the copy's.
            if (flags & kOpenSafeCopy) doc->OpenOptions.OpenAsUntitled = 1;
            TDocOpeningOptions options;
            options.Source = kSourceFile;
            options.Format = format;
            options.FileName = name;
            read = Open(*doc, options) != 0;
        } else {
            read = LoadBuiltInTemplate(name, *doc);
        }
        if (!read) {
            // Collected at start-up, in addition to whatever the reader reports.
            if (DispatcherStateFlags & kDispatchStartup) FailedStartupFiles.push_back(name);
            return false;
        }
    }
    TDispatchFlag settingUp(kDispatchSettingUp);
    if (flags & kOpenSafeCopy) {
        // Recorded before the captions are set, because DocumentCaption looks it up for the
        // "(restored)" suffix.
        restoredDocuments.insert(doc.get());
        doc->MarkSafeCopyOpened();
    }
    if (!(flags & (kOpenSafeCopy | kOpenNoRecent)) && !(DispatcherStateFlags & kDispatchProject)) RecordRecent(name);
    // Has to be read before ShowNew, which makes the new document active. A window is thus opened
    // maximised only if none was active before it.
    const bool hadActive = Active != nullptr;
    TDoc* added = Adopt(std::move(doc));
    UpdateDocumentCaptions(added);
    DocWindowServices().ShowNew(*added, GlobalDynamicOptions.Maximize && !hadActive);
    // The blank document of the start-up gives way to the first document
    // opened, while it is untouched.
    if (OpenedCount == 1 && (GeneralOptions.Flags & kGeneralNewDocAtStartup) && Documents_.size() > 1) {
        TDoc* first = Documents_.front();
        if (first != added && IsUntitled(*first) && first->Operations.Count == 0 && !first->Modified)
            CloseDocument(first, true);
    }
    ++OpenedCount;
    RequestUiRefresh();
    return true;
}

// Makes an untitled document from a template: the template's main text is saved as RTF into memory
// and opened from there into the new document. The template stays as it was, and a failure at any
// step leaves no new document.
bool TDocDispatcher::NewDocument(std::u16string_view templateName, int32_t format, bool templateGiven) {
    if (!CanOpenAnotherDocument()) return false;
    try {
        std::unique_ptr<TDoc> doc = CreateWindowedDoc();
        doc->ViewMode = format == kFormatTxt ? GlobalDynamicOptions.ViewModeTXT : GlobalDynamicOptions.ViewMode;
        TTemplateDoc templ;
        {
            // The bit covers the loading of the template and not the steps after it.
            TDispatchFlag loading(kDispatchTemplate);
            templ = LoadTemplateDocument(templateGiven ? std::u16string(templateName) : GetDefaultTemplateName(format));
        }
        if (!templ.Doc) return false;
        TMemory block;
        TDocSavingOptions saving;
        saving.ToMemory = 1;
        saving.Format = kFormatRtf;
        saving.Range = MainTextRange(*templ.Doc);
        saving.Dest = &block;
        if (Save(*templ.Doc, saving) != kSaveDone) return false;
        TDocOpeningOptions options;
        InitOpenRtfFromMemory(options, block.Data, block.Size);
        if (!Open(*doc, options)) return false;
        // Without a named template the requested format counts. With one it is the template's own
        // format if that can be saved, and otherwise the default from the options.
        if (!templateGiven)
            doc->Format = uint8_t(format);
        else if (IsSavableFormat(templ.Doc->Format))
            doc->Format = templ.Doc->Format;
        else
            doc->Format = uint8_t(GlobalDynamicOptions.DefDocTemplates.DefDocFmt);
        // Formats numbered above kFormatTxt are brought down to it.
        if (doc->Format > kFormatTxt) doc->Format = kFormatTxt;
        doc->FileName = doc->MakeUntitledName();
        // A template from the template folder hands its extension on: "Untitled1.rtf" made from
        // "letter.docx" becomes "Untitled1.docx".
        if (templateGiven && SameFileName(templ.Doc->FileName, TemplatePath(templateName))) {
            const std::u16string ext = LowerExtension(templ.Doc->FileName);
            const size_t dot = doc->FileName.rfind(u'.');
            if (!ext.empty() && dot != std::u16string::npos) doc->FileName = doc->FileName.substr(0, dot) + ext;
        }
        // Frees the template; templ.Doc must not be used after this point.
        templ.Owned.reset();
        doc->InitNewDocument();
        // Comes after InitNewDocument, so neither the loading nor the setting up can be undone,
        // and the document starts unmodified.
        doc->DiscardUndo();
        doc->SetModified(false);
        const bool hadActive = Active != nullptr;
        TDoc* added = Adopt(std::move(doc));
        UpdateDocumentCaptions(added);
        DocWindowServices().ShowNew(*added, GlobalDynamicOptions.Maximize && !hadActive);
        ++OpenedCount;
        RequestUiRefresh();
        return true;
    } catch (const EAbort&) {
        // An abort ends quietly with false; other exceptions go on to the caller.
        return false;
    }
}

TDoc* TDocDispatcher::NewDocumentWithoutTemplateWindow() {
    const int32_t format = GlobalDynamicOptions.DefDocTemplates.DefDocFmt;
    // A default format outside the known range falls back to RTF.
    if (!NewDocument(u"", format >= 0 && format <= kFormatTxt ? format : kFormatRtf, false)) return nullptr;
    // Adopt appends, so the document just made is the last in the list.
    return Documents_.empty() ? nullptr : Documents_.back();
}

// Closes without asking, so questions about unsaved changes have to be settled before the call. A
// pointer that is not in the list is ignored.
void TDocDispatcher::CloseDocument(TDoc* doc, bool discard) {
    if (!doc || std::find(Documents_.begin(), Documents_.end(), doc) == Documents_.end()) return;
    (void)discard;  // the Safe Copy goes with the document either way
    // The pair is dissolved while both documents still exist, so the remaining window gets its old
    // place and zoom back. RemoveDocument would only forget the pair.
    if ((DispatcherStateFlags & kDispatchSideBySide) && (SideBySidePair[0] == doc || SideBySidePair[1] == doc)) {
        try {
            SetSideBySide(nullptr, nullptr);
        } catch (const std::exception&) {
            // The document goes whatever happened to the other window.
        }
    }
    FreeDocument(doc);
    if (Documents_.empty()) Active = nullptr;
    // The document may be gone by now: its pointer is compared here and not followed.
    if (QuickMarkReturnPlace.Doc == doc) QuickMarkReturnPlace = {};
    ValidateQuickMarks();
    UpdateDocumentCaptions();
    RequestUiRefresh();
}

// Clears the marks that no longer hold. It runs after a document closes and before a jump, so that
// GoToQuickMark can follow the pointers in a mark.
void TDocDispatcher::ValidateQuickMarks() {
    const bool on = !(EditOptions.Flags & kEditFastNavigationOff);
    for (int32_t slot = kQuickMarkSlots - 1; slot >= 0; --slot) {
        TQuickMark& mark = QuickMarks[slot];
        if (!mark.Doc) continue;
        // The document is looked up in the open list before its fields are touched, because the
        // stored pointer may belong to one that was closed. With fast navigation off, every mark
        // is cleared.
        bool valid = on && IsOpenDocument(mark.Doc);
        for (size_t k = 0; valid && k < mark.Markers.size(); ++k) {
            const TField* field = HandleTo<TField>(mark.Markers[k]);
            // All markers of a slot must still be quick mark bookmarks in that document; losing
            // one clears the whole slot.
            valid = field && mark.Doc->Fields.Contains(field) && field->Class == kFieldBookmark &&
                    field->Type == kQuickMarkKind;
        }
        if (!valid) mark = {};
    }
}

bool TDocDispatcher::ReturnFromQuickMark() {
    // The place is taken out before it is used, so one jump allows one return, and a second call
    // gives false.
    TQuickMarkReturnPlace place = std::move(QuickMarkReturnPlace);
    QuickMarkReturnPlace = {};
    if (!place.Doc || !IsOpenDocument(place.Doc)) return false;
    TDoc& doc = *place.Doc;
    DocWindowServices().Activate(doc);
    // The story range read below depends on this mode, so the header or footer is left first.
    if (doc.HeaderFooterMode()) ToggleHeaderFooterMode(doc, nullptr, -1, {kUndefined32, 0, 0, 0});
    doc.ClearSelection(0);
    const TDocRange story = CurrentStoryRange(doc);
    if (PosInRangeInclusive(place.Caret, story)) doc.PlaceCaret(place.Caret, kCaretCollapse);
    for (const TDocRange& r : place.Selection) {
        // The text may have become shorter since the jump; ranges that no longer lie in the story
        // are left out.
        if (!PosInRangeInclusive(r.Start, story) || !PosInRangeInclusive(r.End, story)) continue;
        // SelectDocRange makes the first range, and the later ones are added to the selection it
        // created.
        if (doc.HasSelection())
            doc.Selection->Add(r);
        else
            doc.SelectDocRange(r, 0);
    }
    doc.SelectionChanged();
    doc.ScrollCaretIntoView(0);
    RequestUiRefresh();
    return true;
}

bool TDocDispatcher::GoToQuickMark(int32_t slot) {
    ValidateQuickMarks();
    if (slot < 0 || slot >= kQuickMarkSlots || !QuickMarks[slot].Doc) return false;
    TQuickMark& mark = QuickMarks[slot];
    // Kept only when no return place is waiting: after jumps from A to B to C, the return leads
    // back to A.
    if (!QuickMarkReturnPlace.Doc && Active) {
        QuickMarkReturnPlace.Doc = Active;
        QuickMarkReturnPlace.Caret = Active->Caret;
        QuickMarkReturnPlace.Selection.clear();
        if (Active->HasSelection())
            for (int32_t i = 0; i < Active->Selection->Count(); ++i)
                QuickMarkReturnPlace.Selection.push_back(*Active->Selection->GetRange(i));
    }
    TDoc& doc = *mark.Doc;
    DocWindowServices().Activate(doc);
    if (doc.HeaderFooterMode()) ToggleHeaderFooterMode(doc, nullptr, -1, {kUndefined32, 0, 0, 0});
    std::vector<TDocRange> ranges;
    // The ranges are worked out from the marker fields now and not stored, so they follow edits
    // made since the mark was set.
    for (THandle h : mark.Markers)
        if (const TField* field = HandleTo<TField>(h)) ranges.push_back(doc.FieldRange(*field));
    doc.ClearSelection(0);
    if (!ranges.empty()) {
        doc.PlaceCaret(ranges.front().Start, 0);
        doc.SelectDocRange(ranges.front(), 0);
        for (size_t k = 1; k < ranges.size(); ++k) doc.Selection->Add(ranges[k]);
    }
    doc.SelectionChanged();
    doc.ScrollCaretIntoView(0);
    RequestUiRefresh();
    doc.Repaint();
    return true;
}

// Closes the document but leaves the object in Closed_ until FreeClosedDocuments, so a call still
// running inside the document can finish. The small struct clears the flag even if closing throws.
void TDocDispatcher::CloseDocumentLater(TDoc* doc) {
    DeferFree_ = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{DeferFree_};
    CloseDocument(doc, false);
}

void TDocDispatcher::ReleaseClosedDocuments() {
    // Ends one hold; the last to end frees the waiting documents. A call without a hold does
    // nothing, so the count cannot drop below zero.
    if (Holds_ > 0 && --Holds_ == 0) FreeClosedDocuments();
}

bool TDocDispatcher::IsOpenDocument(const TDoc* doc) const {
    return doc && std::find(Documents_.begin(), Documents_.end(), doc) != Documents_.end();
}

void TDocDispatcher::FreeClosedDocuments() {
    if (Holds_ > 0) return;
    // Moved to a local list first: a destructor that reaches the dispatcher then finds Closed_
    // empty and not half destroyed.
    std::vector<std::unique_ptr<TDoc>> closed = std::move(Closed_);
    Closed_.clear();
    closed.clear();
}

// Frees from the back of the list. RemoveDocument takes each document out in any case, which is
// what ends the loop. Quick marks and the session are not looked at here.
void TDocDispatcher::CloseAllDocuments() {
    FreeClosedDocuments();
    while (!Documents_.empty()) {
        TDoc* last = Documents_.back();
        FreeDocument(last);
    }
    Active = nullptr;
}

// Two different documents are arranged as a pair; anything else, such as two null pointers, ends
// the pair and restores what was saved.
void TDocDispatcher::SetSideBySide(TDoc* first, TDoc* second, bool tileHorizontally) {
    const auto windowOf = [](TDoc* doc) -> HWND {
        if (!doc || !DocWindowServices().WindowOf) return nullptr;
        const HWND window = DocWindowServices().WindowOf(*doc);
        return window && IsWindow(window) ? window : nullptr;
    };
    const auto isOpen = [this](TDoc* doc) {
        return doc && std::find(Documents_.begin(), Documents_.end(), doc) != Documents_.end();
    };
    if (first && second && first != second) {
        // What was active, and the places below, are saved only when the pair is first arranged. A
        // repeated call, such as the one from SwapSideBySide, would otherwise save the halved
        // windows as the state to go back to.
        if (!SideBySideArranged_) ActiveBeforeSideBySide_ = Active;
        second->ViewMode = first->ViewMode;
        SideBySidePair[0] = first;
        SideBySidePair[1] = second;
        SideBySide = true;
        DispatcherStateFlags |= kDispatchSideBySide;
        HWND windows[2] = {windowOf(first), windowOf(second)};
        if (!SideBySideArranged_) {
            for (int i = 0; i < 2; ++i) {
                TSideBySideSaved& saved = SideBySideSaved_[i];
                TDoc* doc = SideBySidePair[i];
                saved.Zoom = doc->Zoom;
                saved.ZoomMode = doc->ZoomMode;
                if (!windows[i]) continue;
                // State is 0 for a normal window, 1 for a minimised and 2 for a maximised one;
                // leaving the pair reads it the same way.
                saved.State = IsIconic(windows[i]) ? 1 : IsZoomed(windows[i]) ? 2 : 0;
                // If the first window was maximised, the second is brought back maximised too.
                if (i == 1 && SideBySideSaved_[0].State == 2) saved.State = 2;
                WINDOWPLACEMENT wp{};
                wp.length = sizeof wp;
                if (GetWindowPlacement(windows[i], &wp)) saved.Normal = wp.rcNormalPosition;
            }
        }
        // Minimised or maximised windows are made normal first, so that the sizes given below take
        // effect.
        for (HWND window : windows)
            if (window) ShowWindow(window, SW_SHOWNORMAL);
        const HWND client = windows[0] ? GetParent(windows[0]) : nullptr;
        RECT area{};
        if (client) GetClientRect(client, &area);
        // Four pixels are kept free in both directions. A client 1004 wide leaves 1000, so side by
        // side each window gets 500.
        const int32_t width = std::max<int32_t>(area.right - 4, 0), height = std::max<int32_t>(area.bottom - 4, 0);
        if (windows[0] && windows[1]) {
            if (tileHorizontally) {
                MoveWindow(windows[0], 0, 0, width, height / 2, TRUE);
                MoveWindow(windows[1], 0, height / 2, width, height / 2, TRUE);
            } else {
                MoveWindow(windows[0], 0, 0, width / 2, height, TRUE);
                MoveWindow(windows[1], width / 2, 0, width / 2, height, TRUE);
            }
        }
        // The second is activated before the first, so that the first ends up active with its
        // partner just behind.
        DocWindowServices().Activate(*second);
        DocWindowServices().Activate(*first);
        SideBySideArranged_ = true;
        RequestUiRefresh();
        return;
    }
    // Leaving: the second window, then the first, as they were.
    DispatcherStateFlags &= uint16_t(~kDispatchSideBySide);
    SideBySide = false;
    // Goes backwards, so the first window is restored last. A document closed in the meantime is
    // passed over.
    for (int i = 1; i >= 0; --i) {
        TDoc* doc = SideBySidePair[i];
        if (!SideBySideArranged_ || !isOpen(doc)) continue;
        const TSideBySideSaved& saved = SideBySideSaved_[i];
        if (const HWND window = windowOf(doc)) {
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            // Read first so that the other fields keep their present values; the place and the
            // state are then replaced.
            GetWindowPlacement(window, &wp);
            wp.rcNormalPosition = saved.Normal;
            wp.showCmd = saved.State == 0 ? SW_SHOWNORMAL : saved.State == 1 ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED;
            SetWindowPlacement(window, &wp);
        }
        if (doc->ZoomMode != saved.ZoomMode) doc->SetZoomMode(saved.ZoomMode);
        // The zoom number is put back for the percentage mode alone; for the others, setting the
        // mode has to do.
        if (saved.ZoomMode == kZoomPercent && doc->Zoom != saved.Zoom) doc->SetZoom(saved.Zoom);
    }
    if (isOpen(ActiveBeforeSideBySide_)) DocWindowServices().Activate(*ActiveBeforeSideBySide_);
    SideBySideArranged_ = false;
    ActiveBeforeSideBySide_ = nullptr;
    SideBySidePair[0] = SideBySidePair[1] = nullptr;
    RequestUiRefresh();
}

void TDocDispatcher::SwapSideBySide(bool tileHorizontally) {
    if (!SideBySide || !SideBySidePair[0] || !SideBySidePair[1]) return;
    // The saved places change over together with the documents, so each slot still describes its
    // own document when the pair ends. SetSideBySide does not save again while a pair is arranged.
    std::swap(SideBySideSaved_[0], SideBySideSaved_[1]);
    SetSideBySide(SideBySidePair[1], SideBySidePair[0], tileHorizontally);
}

// Adding a document twice has no effect. The document bar is not rebuilt here but marked as due.
void TDocDispatcher::AddDocument(TDoc* doc) {
    if (doc && std::find(Documents_.begin(), Documents_.end(), doc) == Documents_.end()) {
        Documents_.push_back(doc);
        PendingWork[kDocBarRebuildDue] = 1;
    }
}

// Clears the references to a document that is going: the lists, its button, the active pointer and
// the side-by-side pair. It must run while the document still exists, because its Safe Copy is
// deleted first. It does not free the document.
void TDocDispatcher::RemoveDocument(TDoc* doc) {
    // A document that goes takes its Safe Copy with it.
    if (doc) DeleteSafeCopy(*doc);
    std::erase(Documents_, doc);
    std::erase(Selected, doc);
    // Its button goes with it.
    if (TDocBar* bar = MainDocBar()) {
        const int32_t index = bar->IndexOfDocument(doc);
        if (index >= 0) {
            bar->RemoveButton(index);
            bar->Layout(false);
            RequestUiRefresh();
        }
    }
    if (Active == doc) Active = nullptr;
    // The pair is dropped without restoring the other window; CloseDocument has done that before
    // it gets here.
    if (SideBySidePair[0] == doc || SideBySidePair[1] == doc) {
        SideBySide = false;
        SideBySidePair[0] = SideBySidePair[1] = nullptr;
        SideBySideArranged_ = false;
        DispatcherStateFlags &= uint16_t(~kDispatchSideBySide);
    }
    if (ActiveBeforeSideBySide_ == doc) ActiveBeforeSideBySide_ = nullptr;
}

// Collects the Safe Copies in the temporary folder that a user could restore, and returns whether
// there are any. A folder that cannot be read gives an empty list.
bool TDocDispatcher::FindSafeCopies() {
    SafeCopies.clear();
    const std::u16string folder = GetTempFolder();
    if (folder.empty()) return false;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::directory_iterator it(fs::path(Utf16ToUtf8(folder)), error), end; !error && it != end;
         it.increment(error)) {
        // Only regular files of this user, never links: the temporary
        // folder is private, but what lies in it is still not trusted.
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        const std::u16string path = Utf8ToUtf16(it->path().string());
        if (LowerExtension(path) != u".vsc") continue;
        // Held by another running instance: neither offered nor deleted.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        // The handle served to test whether the copy is in use, so it is closed again at once.
        CloseHandle(file);
        // An empty copy holds nothing to restore and is deleted on the spot.
        if (it->file_size(error) == 0) {
            DeleteFileW(path.c_str());
            continue;
        }
        SafeCopies.push_back(path);
    }
    // A directory is listed in no set order, so sorting makes the order of restoring the same each
    // time.
    std::sort(SafeCopies.begin(), SafeCopies.end());
    return !SafeCopies.empty();
}

// Looks up the kept place by file name and uses the first match. A window without a kept place, or
// one with no size, stays where it is.
void TDocDispatcher::ApplyWindowPlacement(TDoc* doc) {
    if (!doc) return;
    const HWND window = DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*doc) : nullptr;
    if (!window || !IsWindow(window)) return;
    for (const TDocPlacement& p : ParseDocWndPlacement(LoadSaveOptions.DocWndPlacement)) {
        if (!SameFileName(p.FileName, doc->FileName)) continue;
        if (p.Width <= 0 || p.Height <= 0) return;
        // The kept place is the window's normal place, whether it shows
        // maximised now or not.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        if (!GetWindowPlacement(window, &wp)) return;
        // Kept as width and height but set as edges: left 10 and width 800 give a right edge of
        // 810.
        wp.rcNormalPosition = {p.Left, p.Top, p.Left + p.Width, p.Top + p.Height};
        SetWindowPlacement(window, &wp);
        return;
    }
}

// Writes the open documents, the active one and the window places into the settings for the next
// start. Untitled and restored documents are left out.
void TDocDispatcher::KeepSession() {
    std::vector<std::u16string> entries;
    std::vector<TDocPlacement> placements;
    // A window already gone (the main window closed) leaves the place kept
    // for its document while it stood.
    const std::vector<TDocPlacement> kept = ParseDocWndPlacement(LoadSaveOptions.DocWndPlacement);
    for (TDoc* doc : Documents_) {
        if (IsUntitled(*doc) || doc->FileName.empty() || restoredDocuments.count(doc)) continue;
        // The "!r" at the end marks a read-only document; ReopenSessionDocuments takes it off
        // again.
        entries.push_back(AbbreviatePath(doc->FileName) + (doc->State(kStateReadOnly) ? u"!r" : u""));
        const HWND window = DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*doc) : nullptr;
        if (!window || !IsWindow(window)) {
            const auto place = std::find_if(kept.begin(), kept.end(), [&](const TDocPlacement& p) {
                return SameFileName(p.FileName, doc->FileName);
            });
            if (place != kept.end()) placements.push_back(*place);
            continue;
        }
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        if (!GetWindowPlacement(window, &wp)) continue;
        const RECT& r = wp.rcNormalPosition;
        placements.push_back({doc->FileName, r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    // With a project open the next start reopens the project.
    if (CurrentProject() && !Documents_.empty()) entries = {AbbreviatePath(CurrentProject()->FileName)};
    LoadSaveOptions.DocsToReload = FormatDocsToReload(entries);
    // An untitled active document has no file to find again, so nothing is named.
    LoadSaveOptions.ReloadDoc_ToActivate = Active && !IsUntitled(*Active) ? Active->FileName : std::u16string();
    // The places are written for the single documents even when the entries name just the project.
    LoadSaveOptions.DocWndPlacement = FormatDocWndPlacement(placements);
}

void TDocDispatcher::ReopenSessionDocuments() {
    TDispatchFlag reloading(kDispatchReloading);
    // The setting is parsed into a list of its own before the loop, so a change to the setting
    // during opening does not disturb it.
    for (std::u16string entry : ParseDocsToReload(LoadSaveOptions.DocsToReload)) {
        const bool readOnly = entry.ends_with(u"!r");
        if (readOnly) entry.resize(entry.size() - 2);
        entry = ExpandPath(entry);
        if (entry.empty()) continue;
        // Set for this one file and cleared right after it, so the next entry opens for writing
        // unless it has its own mark.
        if (readOnly) DispatcherStateFlags |= kDispatchReadOnly;
        OpenFile(entry);
        DispatcherStateFlags &= uint16_t(~kDispatchReadOnly);
    }
    const std::u16string toActivate = ExpandPath(LoadSaveOptions.ReloadDoc_ToActivate);
    // Places are applied once all files are open, starting from the last document.
    for (auto it = Documents_.rbegin(); it != Documents_.rend(); ++it) ApplyWindowPlacement(*it);
    if (TDoc* doc = toActivate.empty() ? nullptr : FindOpenDocument(toActivate, true))
        DocWindowServices().Activate(*doc);
    else
        LoadSaveOptions.ReloadDoc_ToActivate.clear();
}

// Fills the window at start-up in a fixed order: Safe Copies, the kept session, the files named on
// the command line, and a blank document if nothing else opened. A file open from an earlier step
// is found again and not read twice.
void TDocDispatcher::OpenStartupDocuments() {
    TDispatchFlag startup(kDispatchStartup);
    // Set back by the struct below on every way out, exceptions included.
    DocFormEnvironment().OpeningStartupDocuments = true;
    struct TEnd {
        ~TEnd() { DocFormEnvironment().OpeningStartupDocuments = false; }
    } end;
    FailedStartupFiles.clear();
    EnsureBuiltInTemplateFiles();
    if (FindSafeCopies()) {
        const std::u16string text =
                FormatW(u"Vellumix has found Safe Copies (%d). Restore documents?", {int32_t(SafeCopies.size())});
        if (ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNo) == kResultYes) {
            for (const std::u16string& copy : SafeCopies) {
                if (IsRestorableSafeCopy(copy) && OpenDocument(copy, kFormatDetect, kOpenSafeCopy) &&
                    !Documents_.empty()) {
                    // The document holds no handle on the copy (it stands
                    // for its own file), counts as changed and keeps the
                    // copy until it is saved or closed.
                    TDoc& restored = *Documents_.back();
                    restored.CloseFileHandle();
                    restored.Modified = 1;
                    // Without a file of its own it is saved through the
                    // save dialog, like a new document.
                    if (!FileExists(restored.FileName)) restored.StateFlags[kStateNewWithoutFile] = 1;
                    AdoptSafeCopy(restored, copy);
                    UpdateDocumentCaptions(&restored);
                } else {
                    // A copy that does not read stays where it is, for the user.
                    ShowMsg(Utf16ToUtf8(FormatW(u"The Safe Copy \"%s\" could not be restored. It is kept in its "
                                                u"folder.",
                                                {copy})),
                            kMsgError, kButtonsOK);
                }
            }
        } else {
            // Declining the offer deletes the copies for good; they are not offered again.
            for (const std::u16string& copy : SafeCopies) DeleteFileW(copy.c_str());
        }
        SafeCopies.clear();
    }
    // Mode 0 reopens the session, mode 1 does so and then opens the named files, and mode 2 opens
    // the named files alone. The blank document is left to modes 0 and 1.
    const TCommandLineSwitches& switches = CommandLineSwitches();
    if ((switches.StartupMode == 0 || switches.StartupMode == 1) && (LoadSaveOptions.Flags & kLoadSaveReloadDocs))
        ReopenSessionDocuments();
    if (switches.StartupMode == 1 || switches.StartupMode == 2) {
        // Every file named is tried: one that fails is reported and the
        // next still opens.
        for (const std::u16string& argument : switches.FileArguments) {
            if (argument.empty()) continue;
            std::u16string file = argument;
            if (LowerExtension(file) == u".lnk") file = ResolveShortcut(file);
            // A file named again is already open: it is the last named too.
            // A project names the document to activate itself.
            if (IsProjectFileName(file)) {
                OpenFile(file);
                continue;
            }
            if (OpenFile(file) || FindOpenDocument(file, true)) DocumentToActivate = CanonicalFileName(file);
        }
        if (TDoc* last = DocumentToActivate.empty() ? nullptr : FindOpenDocument(DocumentToActivate, true))
            DocWindowServices().Activate(*last);
    }
    if (Documents_.empty() && (switches.StartupMode == 0 || switches.StartupMode == 1) &&
        (GeneralOptions.Flags & kGeneralNewDocAtStartup) && !switches.Has(kSwitchNoNewDocument))
        NewDocumentWithoutTemplateWindow();
    // With no documents there is no caption to set, so this call just requests a refresh of the
    // interface.
    if (Documents_.empty()) UpdateDocumentCaptions();
}

// Mode 0 opens each file, mode 1 inserts the contents and mode 2 inserts links; another value does
// nothing.
void TDocDispatcher::OpenDroppedFiles(const std::vector<std::u16string>& files, int32_t mode) {
    std::vector<std::u16string> names;
    for (const std::u16string& dropped : files) {
        std::u16string file = dropped;
        while (!file.empty() && file.back() == u' ') file.pop_back();
        // Shortcuts are resolved first, and one that leads to no name is dropped from the list.
        if (LowerExtension(file) == u".lnk") file = ResolveShortcut(file);
        if (!file.empty()) names.push_back(std::move(file));
    }
    if (mode == 0) {
        for (const std::u16string& file : names) {
            // Tested here as well as in OpenFile, so the message about the limit appears once and
            // not for each remaining file.
            if (!CanOpenAnotherDocument()) break;
            OpenFile(file);
        }
        return;
    }
    if ((mode != 1 && mode != 2) || names.empty()) return;
    TDoc* doc = Active ? Active : NewDocumentWithoutTemplateWindow();
    if (!doc) return;
    // Every insertion after the first that recorded an operation joins the
    // one before it: the whole drop is undone as one step.
    bool recorded = false;
    const auto join = [&](uint32_t before) {
        // An unchanged id means that the command recorded nothing. With three files, the first
        // operation stays as it is and the next two are marked kOpJoined; had the first file
        // recorded nothing, the second would start the step.
        if (doc->LastOperationId() == before) return;
        if (recorded)
            if (TOperation* op = doc->OperationAt(doc->UndoIndex)) op->Flags |= kOpJoined;
        recorded = true;
    };
    if (mode == 1) {
        // Dropped into a document: each file's content (a picture, a
        // document, a text) goes in at the insertion point.
        for (const std::u16string& file : names) {
            TPasteData data;
            data.Source = kPasteFromFile;
            data.Command = kPastePlain;
            data.FileFormat = kFormatDetect;
            data.Name = file;
            const uint32_t before = doc->LastOperationId();
            doc->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
            join(before);
        }
        return;
    }
    // Dropped with Ctrl held: a link to each file, one paragraph each.
    // Each link goes after what stands selected (the previous link).
    const auto caretAfterSelection = [doc] {
        // Without this the next insertion would meet the previous link still selected. The caret
        // goes to the end of the last range.
        if (!doc->HasSelection()) return;
        const TDocPos end = doc->Selection->GetRange(doc->Selection->Count() - 1)->End;
        doc->ClearSelection(0);
        doc->PlaceCaret(end, 0);
    };
    bool inserted = false;
    for (const std::u16string& file : names) {
        caretAfterSelection();
        // The paragraph break is put in only if the link before was recorded, so a link that
        // failed is not followed by an empty paragraph.
        if (inserted) {
            TMemory breakText;
            breakText.AppendWideString(u"\r");
            const uint32_t before = doc->LastOperationId();
            doc->PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&breakText), 0);
            join(before);
        }
        std::u16string instruction;
        BuildHyperlinkField(file, u"", u"", instruction);
        const uint32_t before = doc->LastOperationId();
        doc->PerformCmdArgs(kCmdInsertHyperlink, reinterpret_cast<intptr_t>(&instruction),
                            reinterpret_cast<intptr_t>(&file), 0);
        inserted = doc->State(kStateLastCommandRecorded);
        join(before);
    }
}

// Keeps picture memory near its budget by unloading the least drawn picture among the open
// documents, one in a call. False means that nothing suitable could be unloaded for this shape.
bool TDocDispatcher::KeepPictureLoaded(TShape* shape) {
    // Has to be read before the next line replaces LastDrawnShape.
    const bool lastDrawn = shape && shape->Handle == LastDrawnShape;
    if (shape) LastDrawnShape = shape->Handle;
    TDocGraphic* drawn = shape ? shape->Graphic.get() : nullptr;
    // Nothing needs to give way for a shape without a picture, for one already unloaded, or while
    // the total is within the budget.
    if (!drawn || drawn->Unloaded || PictureMemoryTotal <= kPictureMemoryBudget) return true;
    TDocGraphic* least = nullptr;
    for (TDoc* doc : Documents_) {
        const TShape* oldest = doc->OldestLoadedShape(shape);
        TDocGraphic* g = oldest ? oldest->Graphic.get() : nullptr;
        // Each document offers one candidate and the lowest draw count wins. The picture being
        // drawn is left out, so it cannot be unloaded for itself.
        if (g && g != drawn && (!least || g->DrawCount < least->DrawCount)) least = g;
    }
    // Another picture gives way if it was drawn less often: counts of 7 against 5 for this one
    // give false. When the same shape is drawn twice running the comparison is dropped, and the 7
    // is unloaded after all.
    if (!least || (!lastDrawn && least->DrawCount >= drawn->DrawCount)) return false;
    least->SetUnloaded(true);
    return true;
}

TDocDispatcher* DocDispatcher() {
    // Made on first use and destroyed at program end, when its destructor closes the documents
    // still open.
    static TDocDispatcher dispatcher;
    return &dispatcher;
}

TDoc* ActiveDocument() { return DocDispatcher()->Active; }

// Compares canonical names on both sides, starting from the newest document. The second argument
// has no effect.
TDoc* FindOpenDocument(std::u16string_view fileName, bool) {
    if (fileName.empty()) return nullptr;
    const std::u16string name = CanonicalFileName(fileName);
    const std::vector<TDoc*>& docs = DocDispatcher()->Documents();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (!(*it)->FileName.empty() && CanonicalFileName((*it)->FileName) == name) return *it;
    return nullptr;
}

void ActivateDocument(TDoc* doc) {
    if (doc)
        DocWindowServices().Activate(*doc);
    else
        DocDispatcher()->Active = nullptr;
}

// Connects the hooks so that code without access to the dispatcher can use it. The functions
// stored here fetch the dispatcher when called and keep no pointer to it.
void InstallDocDispatcher() {
    InstallQuickMarkCommand();
    ReturnFromQuickMarkHook = [] { return DocDispatcher() && DocDispatcher()->ReturnFromQuickMark(); };
    TLinkServices& services = LinkServices();
    services.ActivateOpenDocument = [](std::u16string_view fileName) {
        TDoc* doc = FindOpenDocument(fileName, true);
        if (doc) ActivateDocument(doc);
        return doc != nullptr;
    };
    services.OpenInProgram = [](std::u16string_view fileName) { DocDispatcher()->OpenFile(fileName); };
    OpenDocumentOfFile = [](std::u16string_view fileName) { return FindOpenDocument(fileName, true); };
    // Documents reported this way are listed but not owned, so whoever made them must also free
    // them.
    TrackOpenDocument = [](TDoc& doc, bool opened) {
        if (opened)
            DocDispatcher()->AddDocument(&doc);
        else
            DocDispatcher()->RemoveDocument(&doc);
    };
    KeepPictureLoaded = [](TShape* shape) { return DocDispatcher()->KeepPictureLoaded(shape); };
    IsActiveDocumentHook = [](const TDoc& doc) { return DocDispatcher()->Active == &doc; };
    DefaultTemplateOfFormat = [](int32_t format, std::unique_ptr<TDoc>& owned) -> const TDoc* {
        TTemplateDoc loaded = LoadTemplateDocument(GetDefaultTemplateName(format));
        // The returned document may belong to owned, so the caller has to keep that pointer for as
        // long as it reads the template.
        owned = std::move(loaded.Owned);
        return loaded.Doc;
    };
    UiRefreshHook = RequestUiRefresh;
    // A linked document opens in a window of its own; one already open
    // comes to the front.
    OpenLinkedDocument = [](std::u16string_view fileName) -> TDoc* {
        // A false result also covers a document that is already open, which the lookup by name
        // then finds.
        if (DocDispatcher()->OpenDocument(fileName, kFormatDetect, 0)) return DocDispatcher()->Documents().back();
        return FindOpenDocument(fileName, true);
    };
}

// Clears the hooks before the objects behind them go, and MakeDocForm with them. Open documents
// are not closed here; that is left to CloseAllDocuments.
void UninstallDocDispatcher() {
    ReturnFromQuickMarkHook = nullptr;
    LinkServices().ActivateOpenDocument = nullptr;
    LinkServices().OpenInProgram = nullptr;
    OpenDocumentOfFile = nullptr;
    TrackOpenDocument = nullptr;
    KeepPictureLoaded = nullptr;
    IsActiveDocumentHook = nullptr;
    UiRefreshHook = nullptr;
    OpenLinkedDocument = nullptr;
    DefaultTemplateOfFormat = nullptr;
    MakeDocForm = nullptr;
    DocDispatcher()->Active = nullptr;
}

}  // namespace vlx
