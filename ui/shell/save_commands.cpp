/*
 * Carries out the save commands of a document: save, save as, save a copy, save the selection,
 * save as template and the read-only switch. A target name is picked in a dialog through Choose,
 * then checked, and the commands loop until it is acceptable or the user gives up. Saving the
 * document itself goes through SaveUnderName and changes its format and state, while copies,
 * templates and selections go through WriteRangeToFile, which lends the document another name for
 * the write and then gives everything back. LastSaveFolder carries the folder of one successful
 * save to the next dialog. ExecuteSaveCommand maps the command ids to these functions.
 */
#include "ui/shell/save_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "document/backups.h"
#include "document/document.h"
#include "document/state_flags.h"
#include "editing/clipboard_manager.h"
#include "formats/save.h"
#include "formats/text/text_conversion_prompt.h"
#include "formats/writer_output.h"
#include "foundation/file_utils.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"
#include "platform/kernel/unique_handle.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/docwindow/templates.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

// Stands in for AskSaveFileName when set. Only this one receives the whole request and can
// therefore answer with Move; the fallback passes just the name and the format.
std::function<bool(TDoc& doc, TSaveDialogRequest& request)> ChooseSaveFileName;
// Empty until a save succeeds. Otherwise it comes from FolderOf and keeps its closing slash, so a
// bare name can be appended directly.
std::u16string LastSaveFolder;

namespace {

constexpr int32_t kSoundSaveDocument = 2060;
// The preview of the text-saving dialog stops once it holds this much text.
constexpr size_t kTextPreviewChars = 0x20000;

// The pointer belongs to the string and is good only while that string lives and stays unchanged.
LPCWSTR W(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

// True for folders as well; IsFile is the test for something that can be backed up as a file.
bool Exists(const std::u16string& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The slash stays with the folder: "/a/b.rtf" gives "/a/", and a name without a slash gives an
// empty string.
std::u16string FolderOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

std::u16string NameOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The name with the extension of the format (a name without one gets it).
std::u16string WithExtension(std::u16string_view path, int32_t format) {
    std::u16string name(path);
    // A dot counts as the start of an extension only after the last slash: "/a.b/c" keeps its
    // folder name and just gains the extension, while "/a/c.txt" loses ".txt" first.
    const size_t slash = name.find_last_of(u'/');
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) name.resize(dot);
    return name + std::u16string(FormatExtension(format));
}

// Both names name one existing file (under any spelling or link).
bool SameFile(const std::u16string& a, const std::u16string& b) {
    if (a.empty() || b.empty()) return false;
    // Opened with no access rights and full sharing, because only the file's identity is wanted
    // and a program holding the file should not get in the way. The backup flag lets folders be
    // opened too.
    auto open = [](const std::u16string& name) {
        return platform::TFileHandle(CreateFileW(W(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    };
    const platform::TFileHandle first = open(a);
    const platform::TFileHandle second = open(b);
    // A name that cannot be opened matches nothing, so a target that does not exist yet never
    // counts as the same file.
    if (!first.IsOpen() || !second.IsOpen()) return false;
    BY_HANDLE_FILE_INFORMATION x, y;
    // Volume serial number and file index together identify a file; the index alone may repeat on
    // another volume.
    return GetFileInformationByHandle(first.Get(), &x) && GetFileInformationByHandle(second.Get(), &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// The text comparison comes first because it also matches equal names of a file that does not
// exist, which SameFile cannot do, and it spares opening the files.
bool SameName(const std::u16string& a, const std::u16string& b) { return a == b || SameFile(a, b); }

// The encrypted format is passed over even when it is the user's default, since the save commands
// refuse it for a document without a password. The result can thus serve as a fallback everywhere.
int32_t DefaultSaveFormat() {
    const int32_t format = GlobalDynamicOptions.DefDocTemplates.DefDocFmt;
    return IsSavableFormat(format) && format != kFormatCod ? format : int32_t(kFormatRtf);
}

void ShowText(std::u16string_view format, std::u16string_view name, uint8_t kind = kMsgInformation) {
    ShowMsg(Utf16ToUtf8(FormatW(format, {std::u16string(name)})), kind, kButtonsOK);
}

// The document keeps a file of its own that it may write.
bool HasOwnFile(const TDoc& doc) {
    return !doc.State(kStateNewWithoutFile) && !doc.FileName.empty() && !doc.State(kStateReadOnly) && !doc.IsCopy &&
           IsSavableFormat(doc.Format) && Exists(doc.FileName);
}

// False means cancelled or no dialog installed, and callers treat both as declined. Move is
// cleared for the fallback dialog, which has no way to set it.
bool Choose(TDoc& doc, TSaveDialogRequest& request) {
    if (ChooseSaveFileName) return ChooseSaveFileName(doc, request);
    if (!AskSaveFileName) return false;
    request.Move = false;
    return AskSaveFileName(doc, request.FileName, request.Format);
}

// A chosen name that may not be written: says why; true when the dialog
// must ask again.
bool RefusedTarget(const TDoc& doc, const std::u16string& name) {
    // The document's own name is settled first: it may be overwritten unless the document is a
    // copy or read-only. The later tests therefore concern foreign names only.
    if (SameName(name, doc.FileName)) {
        if (doc.IsCopy) {
            ShowText(u"File \"%s\" is used by another program.", name, kMsgError);
            return true;
        }
        if (doc.State(kStateReadOnly)) {
            ShowText(kOpenedReadOnlyMessage, name);
            return true;
        }
        return false;
    }
    if (OtherOpenDocumentOfFile(doc, name)) {
        ShowText(kOpenDocumentOverwriteMessage, NameOf(name), kMsgError);
        return true;
    }
    if (name.find_first_of(u"\r\n") != std::u16string::npos) {
        ShowText(u"The file name \"%s\" is not valid.", name, kMsgError);
        return true;
    }
    return false;
}

// Runs only after a complete write, since it deletes the safe copy. FileName must already hold the
// new name, because the folder is taken from it.
void AfterSave(TDoc& doc) {
    LastSaveFolder = FolderOf(doc.FileName);
    DeleteSafeCopy(doc);
    UpdateDocumentCaptions(&doc);
    RequestUiRefresh();
}

// Moves an unmodified document's file to the new name instead of writing.
uint8_t MoveDocumentFile(TDoc& doc, const std::u16string& name) {
    const std::u16string old = doc.FileName;
    // The handle must go first: it is held without delete sharing, which would block the move of
    // the very file it refers to.
    doc.CloseFileHandle();
    // Copying is allowed so that the move also works across volumes, and an existing target is
    // replaced.
    if (!MoveFileExW(W(old), W(name), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
        FileErrorMsg(old, 3);
        // The file is still at its old place, so the handle is taken again and the document keeps
        // its name. FileErrorMsg has already told the user, and the result is declined, not
        // failed.
        doc.FileHandle.Reset(CreateFileW(W(old), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        return kSaveCommandDeclined;
    }
    doc.FileName = name;
    AddRecentDocument(name);
    // No handle is kept open on a removable drive; the document then goes on without one.
    if (!IsRemovableDrive(name))
        doc.FileHandle.Reset(CreateFileW(W(name), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    LastSaveFolder = FolderOf(name);
    UpdateDocumentCaptions(&doc);
    return kSaveCommandDone;
}

// Save As, with the format forced to `forcedFormat` when it is not -1.
uint8_t SaveAsImpl(TDoc& doc, std::u16string_view fileName, bool interactive, int32_t forcedFormat) {
    std::u16string name(fileName);
    // The first usable choice wins: the forced format, the document's own if it can be saved, the
    // one the name's extension suggests, then the default. A document in an unsavable format named
    // "a.rtf" thus starts with the format of ".rtf".
    int32_t format = forcedFormat >= 0             ? forcedFormat
                     : IsSavableFormat(doc.Format) ? int32_t(doc.Format)
                     : FormatOfFileName(name) >= 0 ? FormatOfFileName(name)
                                                   : DefaultSaveFormat();
    bool move = false;
    // A second round happens only when the user, asked about lost formatting, prefers another
    // format. That question needs an interactive call, so a silent save passes through once.
    for (;;) {
        if (interactive) {
            TSaveDialogRequest request;
            request.Title = u"Save Document As";
            request.Format = format;
            request.FileName = name.empty() ? std::u16string(u"Untitled") : name;
            // The proposed name must agree with the proposed format, also after a forced format or
            // a second round.
            if (FormatOfFileName(request.FileName) != format)
                request.FileName = WithExtension(request.FileName, format);
            request.OfferMove = HasOwnFile(doc);
            // The same request goes back to the dialog after a refusal, so the name and format
            // just entered are still there.
            for (;;) {
                if (!Choose(doc, request) || request.FileName.empty()) return kSaveCommandDeclined;
                if (!RefusedTarget(doc, request.FileName)) break;
            }
            name = request.FileName;
            format = request.Format;
            // A move counts only if it was offered, that is, if the document has a file of its own
            // to move.
            move = request.OfferMove && request.Move;
        }
        if (name.empty()) return kSaveCommandDeclined;
        if (!IsSavableFormat(format)) format = DefaultSaveFormat();
        // An unmodified document moved to another name in its own format.
        if (move && !doc.Modified && format == doc.Format && !SameName(name, doc.FileName))
            return MoveDocumentFile(doc, name);
        // Formats from kFormatTxt upwards are written as text and need an encoding; cancelling
        // that dialog cancels the whole save.
        if (format >= kFormatTxt && interactive && !AskTextSaveOptions(doc)) return kSaveCommandDeclined;
        if (!SaveMarks.RunsHidden && interactive && CheckSaveFormat(doc, nullptr, format)) {
            // The user chose to keep the formatting: another format.
            format = DefaultSaveFormat();
            name = WithExtension(name, format);
            continue;
        }
        break;
    }
    // Checked after the loop, so it holds for silent saves too, and before the backup, so nothing
    // on disk has been touched when it declines.
    if (format == kFormatCod && doc.Password.empty()) {
        ShowMsg("Choosing a password for a new encrypted document is not available yet.", kMsgInformation, kButtonsOK);
        return kSaveCommandDeclined;
    }
    // The backup is made of the file about to be overwritten, which need not be the document's
    // own. If it is refused, that file stays as it was.
    if (!SaveMarks.RunsHidden && IsFile(name) && !MakeBackupCopy(&doc, name, kBackupNameBySource))
        return kSaveCommandDeclined;
    // Name and ownership are noted before the save: SaveUnderName can change the name, and the
    // read-only and copy flags that HasOwnFile looks at are cleared below. Read later, they could
    // not tell which file the move has to delete.
    const std::u16string oldName = doc.FileName;
    const bool wasOwnFile = HasOwnFile(doc);
    const uint8_t result = SaveUnderName(doc, name, format);
    // A failed write leaves before format, flags and the old file are touched, so the document can
    // be saved again as it was.
    if (result != kSaveDone) return kSaveCommandFailed;
    doc.Format = uint8_t(format);
    doc.StateFlags[kStateReadOnly] = 0;
    doc.IsCopy = false;
    // "Move file" of a modified document: the old file goes once the new
    // one is complete.
    if (move && wasOwnFile && !SameName(oldName, doc.FileName) && !SameFile(oldName, name)) DeleteFileW(W(oldName));
    AfterSave(doc);
    return kSaveCommandDone;
}

}  // namespace

// Looks through the dispatcher's documents first and then asks the OpenDocumentOfFile hook; either
// may be absent. Documents that never had a file are skipped in the list, as their name stands for
// nothing on disk.
TDoc* OtherOpenDocumentOfFile(const TDoc& doc, std::u16string_view fileName) {
    const std::u16string name(fileName);
    if (DocDispatcher())
        for (TDoc* other : DocDispatcher()->Documents())
            if (other != &doc && !other->FileName.empty() && !other->State(kStateNewWithoutFile) &&
                SameName(other->FileName, name))
                return other;
    if (OpenDocumentOfFile)
        if (TDoc* other = OpenDocumentOfFile(fileName); other && other != &doc) return other;
    return nullptr;
}

bool IsInTemporaryFolder(std::u16string_view fileName) {
    // The program's own temporary folder and the cache folder, where
    // programs put the files they hand over for viewing. The system's
    // shared temporary folder is not counted: people keep work there.
    for (std::u16string folder : {GetTempFolder(), platform::PrivateTempFolder(), platform::CacheFolder()}) {
        // An empty folder would turn into "/" on the next line and match every absolute path.
        if (folder.empty()) continue;
        // The closing slash keeps the prefix test to whole folder names: "/t/ab/x" must not count
        // as being inside "/t/a".
        if (folder.back() != u'/') folder += u'/';
        if (fileName.starts_with(folder)) return true;
    }
    return false;
}

// Shows the text dialog with a preview of the main text and stores the chosen encoding in the
// document. Callers that want it for one write only must restore it themselves. Hidden runs accept
// the current encoding without asking.
bool AskTextSaveOptions(TDoc& doc) {
    if (SaveMarks.RunsHidden) return true;
    std::u16string preview;
    const int32_t count = doc.StoryParCounts[kStoryMain];
    // The limit is tested before each paragraph, so the preview ends on a whole paragraph and can
    // exceed the limit by the last one added.
    for (int32_t p = 0; p < count && preview.size() <= kTextPreviewChars; ++p) {
        TDocRange r = ParRange(doc, p);
        // Leaves out the paragraph's closing mark, for which a carriage return is added below; the
        // maximum keeps the end from falling before the start.
        r.End.Offset = std::max(r.Start.Offset, r.End.Offset - 1);
        preview += TextBetween(doc, r, 0);
        preview += u'\r';
    }
    TTextConversionInfo info;
    // The dialog reads straight from the preview string, which must stay alive and unchanged until
    // it returns. The length is in bytes, two per character unit: 3 units give 6.
    info.Text = reinterpret_cast<const uint8_t*>(preview.data());
    info.Length = int32_t(preview.size() * 2);
    info.Encoding = doc.TextEncoding;
    if (!ShowTextConversionDialog(info)) return false;
    // A negative encoding means no choice, and the document keeps the one it had.
    if (info.Encoding >= 0) doc.TextEncoding = info.Encoding;
    return true;
}

namespace {

// Writes a range of the document to the file as a copy, in the format, with
// the text options of `textOf` (the document whose text options count).
uint8_t WriteRangeToFile(TDoc& doc, const TDocRange& range, std::u16string_view fileName, int32_t format, uint8_t flags,
                         const TDoc& textOf, std::u16string_view displayName) {
    TDocSavingOptions options;
    options.Format = format;
    options.Encoding = textOf.TextEncoding;
    options.LineEnds = textOf.TextLineEnd;
    options.Flags = uint8_t(soCopy | flags);
    options.Range = range;
    // Copied before the name is swapped below: callers pass doc.FileName here, and the view would
    // otherwise refer to a string that has been overwritten.
    options.DisplayName = std::u16string(displayName);
    // The document's own name and handle come back on every way out.
    struct TSwap {
        // The handle is moved out, not copied, so the write under the foreign name cannot use or
        // close the one for the document's own file. The destructor also runs when Save throws.
        TDoc& Doc;
        std::u16string Name;
        platform::TFileHandle Handle;
        bool Elsewhere;
        ~TSwap() {
            Doc.FileName = std::move(Name);
            Doc.FileHandle = std::move(Handle);
            Doc.WritingElsewhere = Elsewhere;
        }
    } swap{doc, doc.FileName, std::move(doc.FileHandle), doc.WritingElsewhere};
    doc.FileName = std::u16string(fileName);
    doc.WritingElsewhere = true;
    return Save(doc, options);
}

// The first free "Doc01.ext", "Doc02.ext" ... of the folder.
std::u16string UntitledName(const std::u16string& folder, int32_t format) {
    // Two digits at least: "Doc01", "Doc10", "Doc100". The search ends at 999, and that name is
    // returned even if it is taken; the dialog still shows it to the user.
    for (int32_t n = 1;; ++n) {
        const std::u16string name = folder + FormatW(u"Doc%.2d%s", {n, std::u16string(FormatExtension(format))});
        if (n >= 999 || !Exists(name)) return name;
    }
}

// The first sentence of the selection, without its closing marks and the
// spaces around it.
std::u16string FirstSentenceOfSelection(TDoc& doc) {
    // The sentence around the selection's start is cut at both sides: it begins where the
    // selection begins and ends no later than the first range does. Selecting "there! How" in "Hi
    // there! How are you?" gives "there".
    const TDocPos start = doc.SelStartPos();
    TDocRange sentence = SentenceAt(doc, start);
    sentence.Start = start;
    if (doc.HasSelection() && CompareDocPos(doc.Selection->GetRange(0)->End, sentence.End) < 0)
        sentence.End = doc.Selection->GetRange(0)->End;
    // An empty or reversed range yields no text, and the caller then leaves the title alone.
    std::u16string text = CompareDocPos(sentence.Start, sentence.End) < 0 ? TextBetween(doc, sentence, 0) : u"";
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'!' ||
                             text.back() == u'.' || text.back() == u'?'))
        text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(0, 1);
    // Remaining control characters, such as tabs, become spaces so that the title is a single
    // line.
    for (char16_t& c : text)
        if (c < u' ') c = u' ';
    return text;
}

}  // namespace

// Writes the main text, or the single selected range during a clipboard copy, in the document's
// current format. Callers that want another format must set doc.Format beforehand. A web page goes
// out as text with the soWebPage flag.
uint8_t WriteToFile(TDoc& doc, std::u16string_view fileName, bool asWebPage) {
    TDocRange range = MainTextRange(doc);
    if (SaveMarks.ClipboardCopy && doc.HasSingleSelection()) range = *doc.Selection->GetRange(0);
    return WriteRangeToFile(doc, range, fileName, asWebPage ? int32_t(kFormatTxt) : int32_t(doc.Format),
                            asWebPage ? soWebPage : 0, doc, doc.FileName);
}

bool WriteSelection(TDoc& doc, std::u16string_view fileName, int32_t format) {
    const std::vector<TDocRange> ranges = SelectedRanges(doc);
    if (ranges.empty()) return false;
    // The text options asked for hold for this write only.
    struct TKeep {
        // Set up before the dialog can change the encoding, so that each return below restores
        // both options.
        TDoc& Doc;
        int32_t Encoding;
        uint8_t LineEnd;
        ~TKeep() {
            Doc.TextEncoding = Encoding;
            Doc.TextLineEnd = LineEnd;
        }
    } keep{doc, doc.TextEncoding, doc.TextLineEnd};
    if (format >= kFormatTxt && !AskTextSaveOptions(doc)) return false;
    // Several ranges, floating shapes or a range that stays inside one
    // table cell: the selection is written from a document of its own,
    // which holds only what is selected.
    const bool inOneCell = ranges.size() == 1 && IsTablePar(doc, ranges[0].Start.Par) &&
                           IsTablePar(doc, ranges[0].End.Par) &&
                           CellIndexOfPar(doc, ranges[0].Start.Par) == CellIndexOfPar(doc, ranges[0].End.Par) &&
                           SameTable(doc, ranges[0].Start.Par, ranges[0].End.Par) &&
                           TableRowOf(doc, ranges[0].Start.Par) == TableRowOf(doc, ranges[0].End.Par);
    // A single plain range can be written straight from the document, without building a second
    // one.
    if (ranges.size() == 1 && !HasFloatingShapes(doc) && !inOneCell)
        return WriteRangeToFile(doc, ranges[0], fileName, format, 0, doc, doc.FileName) == kSaveDone;
    std::unique_ptr<TDoc> joined;
    try {
        // A failure to build the joined document counts as a failed write; the target file has not
        // been opened yet.
        joined = JoinRanges(doc, ranges);
    } catch (const std::exception&) {
        return false;
    }
    TDocRange all = MainTextRange(*joined);
    // Leaves out the final paragraph mark of the joined document. The maximum covers an empty last
    // paragraph.
    all.End.Offset = std::max(all.Start.Offset, all.End.Offset - 1);
    // Text options and display name still come from the source document, since the user's answers
    // were stored there and not in the joined one.
    return WriteRangeToFile(*joined, all, fileName, format, 0, doc, doc.FileName) == kSaveDone;
}

uint8_t SaveSelectionAs(TDoc& doc) {
    if (!doc.HasSelection()) return kSaveCommandDeclined;
    // The properties get the selection's title for this write only.
    struct TKeepProps {
        // Restores the properties on every return, including cancelled dialogs, where they have
        // not changed.
        TDoc& Doc;
        TDocProps Props;
        ~TKeepProps() { Doc.Props = Props; }
    } keepProps{doc, doc.Props};
    TSaveDialogRequest request;
    request.Title = u"Save Selection As";
    request.Format = IsSavableFormat(GeneralOptions.SaveSelAsFmt) ? GeneralOptions.SaveSelAsFmt : DefaultSaveFormat();
    const std::u16string folder = !LastSaveFolder.empty() ? LastSaveFolder : FolderOf(doc.FileName);
    request.FileName = UntitledName(folder, request.Format);
    for (;;) {
        if (!Choose(doc, request) || request.FileName.empty()) return kSaveCommandDeclined;
        // A name held by this or another open document ends the command, whereas an invalid name
        // below leads back to the dialog.
        if (SameName(request.FileName, doc.FileName) || OtherOpenDocumentOfFile(doc, request.FileName)) {
            ShowText(kOpenDocumentOverwriteMessage, NameOf(request.FileName), kMsgError);
            return kSaveCommandDeclined;
        }
        if (request.FileName.find_first_of(u"\r\n") != std::u16string::npos) {
            ShowText(u"The file name \"%s\" is not valid.", request.FileName, kMsgError);
            continue;
        }
        if (!IsSavableFormat(request.Format)) request.Format = DefaultSaveFormat();
        // The default format is not questioned, because it is the one the user would be sent back
        // to. This also keeps the loop from asking forever.
        if (!SaveMarks.RunsHidden && request.Format != DefaultSaveFormat()) {
            const TDocRange first = *doc.Selection->GetRange(0);
            if (CheckSaveFormat(doc, &first, request.Format)) {
                // The user chose to keep the formatting: another format.
                request.Format = DefaultSaveFormat();
                request.FileName = WithExtension(request.FileName, request.Format);
                doc.FormatQuestionAsked = false;
                continue;
            }
        }
        break;
    }
    if (request.Format == kFormatCod && doc.Password.empty()) {
        ShowMsg("Choosing a password for a new encrypted document is not available yet.", kMsgInformation, kButtonsOK);
        return kSaveCommandDeclined;
    }
    if (const std::u16string title = FirstSentenceOfSelection(doc); !title.empty()) doc.Props.Title = title;
    if (!WriteSelection(doc, request.FileName, request.Format)) return kSaveCommandFailed;
    // Format and folder are remembered only after a successful write, so a cancelled or failed
    // attempt does not alter the next proposal.
    GeneralOptions.SaveSelAsFmt = request.Format;
    LastSaveFolder = FolderOf(request.FileName);
    // Played here because this command does not run through ExecuteSaveCommand, which plays the
    // sound for the others.
    PlayEventSound(kSoundSaveDocument);
    return kSaveCommandDone;
}

uint8_t SaveAs(TDoc& doc, std::u16string_view fileName, bool interactive) {
    return SaveAsImpl(doc, fileName, interactive, -1);
}

// Saves in place when it can, and turns to Save As when the document has no writable file, a
// format that cannot be written, or a temporary location. The plain save at the end is reached
// only after all these cases are ruled out.
uint8_t SaveCommand(TDoc& doc) {
    if (doc.IsCopy) {
        // Opens the copy's file only to find out which message applies. If it opens, the document
        // still goes to Save As below, as a copy counts as fresh, but without a message.
        const platform::TFileHandle file(CreateFileW(W(doc.FileName), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen()) {
            // The error code must be read before any other system call can replace it.
            const bool shared = GetLastError() == ERROR_SHARING_VIOLATION;
            ShowText(shared ? u"File \"%s\" is used by another program." : u"Cannot open file \"%s\".", doc.FileName,
                     kMsgError);
            return SaveAs(doc, doc.FileName, true);
        }
    }
    if (doc.State(kStateReadOnly)) {
        ShowText(kOpenedReadOnlyMessage, NameOf(doc.FileName));
        return SaveAs(doc, doc.FileName, true);
    }
    const bool fresh = doc.State(kStateNewWithoutFile) || doc.FileName.empty() || doc.IsCopy;
    const bool imported = !IsSavableFormat(doc.Format);
    const bool temporary = !fresh && IsInTemporaryFolder(doc.FileName);
    if (fresh || imported || temporary) {
        std::u16string name = doc.FileName;
        // Proposes the last used folder in place of the temporary one: "/tmp/x/a.rtf" becomes
        // "/docs/a.rtf" when LastSaveFolder is "/docs/". Without such a folder the name stays.
        if (temporary && !LastSaveFolder.empty()) name = LastSaveFolder + NameOf(name);
        const uint8_t result = SaveAsImpl(doc, name, true, imported ? DefaultSaveFormat() : -1);
        // Only a declined save clears the flag; a finished or failed one leaves it as it stands.
        if (result == kSaveCommandDeclined) doc.FormatQuestionAsked = false;
        return result;
    }
    // True means the user wants to keep formatting that the current format would lose, so Save As
    // opens with the default format and a matching extension.
    if (CheckSaveFormat(doc, nullptr, doc.Format)) {
        const uint8_t result =
                SaveAsImpl(doc, WithExtension(doc.FileName, DefaultSaveFormat()), true, DefaultSaveFormat());
        if (result == kSaveCommandDeclined) doc.FormatQuestionAsked = false;
        return result;
    }
    // The file has vanished since it was opened: it is written again under the same name without a
    // dialog, and there is nothing to back up.
    if (!Exists(doc.FileName)) return SaveAs(doc, doc.FileName, false);
    // Must precede the write, which replaces the content to be backed up. If the backup is
    // refused, the old file stays untouched.
    if (!MakeBackupCopy(&doc, {}, 0)) return kSaveCommandDeclined;
    if (SaveUnderName(doc, doc.FileName, doc.Format) != kSaveDone) return kSaveCommandFailed;
    AfterSave(doc);
    return kSaveCommandDone;
}

uint8_t SaveCopyAs(TDoc& doc) {
    TSaveDialogRequest request;
    request.Title = u"Save Copy As";
    request.Format = IsSavableFormat(doc.Format) ? int32_t(doc.Format) : DefaultSaveFormat();
    request.FileName = LastSaveFolder.empty() ? doc.FileName : LastSaveFolder + NameOf(doc.FileName);
    if (FormatOfFileName(request.FileName) != request.Format)
        request.FileName = WithExtension(request.FileName, request.Format);
    for (;;) {
        if (!Choose(doc, request) || request.FileName.empty()) return kSaveCommandDeclined;
        // A new document has no file to protect, so its own name is left to RefusedTarget.
        if (SameName(request.FileName, doc.FileName) && !doc.State(kStateNewWithoutFile)) {
            // A copy over the document's own file would be a save without
            // the saved state: ask again.
            ShowText(kOpenDocumentOverwriteMessage, NameOf(request.FileName), kMsgError);
            continue;
        }
        if (!RefusedTarget(doc, request.FileName)) break;
    }
    if (request.Format == kFormatCod && doc.Password.empty()) {
        ShowMsg("Choosing a password for a new encrypted document is not available yet.", kMsgInformation, kButtonsOK);
        return kSaveCommandDeclined;
    }
    // The format and the text options hold for this write only.
    struct TKeep {
        TDoc& Doc;
        uint8_t Format;
        int32_t Encoding;
        uint8_t LineEnd;
        ~TKeep() {
            Doc.Format = Format;
            Doc.TextEncoding = Encoding;
            Doc.TextLineEnd = LineEnd;
        }
    } keep{doc, doc.Format, doc.TextEncoding, doc.TextLineEnd};
    // WriteToFile takes its format from the document, hence the temporary change; the guard above
    // must already exist to undo it.
    doc.Format = uint8_t(request.Format);
    if (request.Format >= kFormatTxt && !AskTextSaveOptions(doc)) return kSaveCommandDeclined;
    const uint8_t result = WriteToFile(doc, request.FileName, false);
    // The caller's result tells a failed write from one that ended for another reason, which is
    // reported as declined.
    if (result != kSaveDone) return result == kSaveFailed ? kSaveCommandFailed : kSaveCommandDeclined;
    LastSaveFolder = FolderOf(request.FileName);
    return kSaveCommandDone;
}

uint8_t SaveAsTemplate(TDoc& doc) {
    if (!EnsureTemplatesFolder()) {
        FileErrorMsg(GetTemplatesFolder(), 2);
        return kSaveCommandFailed;
    }
    TSaveDialogRequest request;
    request.Title = u"Save Document As Template";
    request.Templates = true;
    request.Format = DefaultSaveFormat();
    request.FileName = WithExtension(GetTemplatesFolder() + NameOf(doc.FileName.empty() ? u"Template" : doc.FileName),
                                     request.Format);
    for (;;) {
        if (!Choose(doc, request) || request.FileName.empty()) return kSaveCommandDeclined;
        // Names outside the templates folder are not accepted; the dialog returns with the name
        // that was entered.
        if (!IsInTemplatesFolder(request.FileName)) {
            ShowMsg(Utf16ToUtf8(FormatW(u"Document templates should be stored under this folder (or any of its "
                                        u"subfolders):\r\r%s",
                                        {GetTemplatesFolder()})),
                    kMsgInformation, kButtonsOK);
            continue;
        }
        // The document is itself this template, so it is saved as usual, with the backup and
        // read-only handling of SaveCommand, and not written as a copy.
        if (SameName(request.FileName, doc.FileName)) return SaveCommand(doc);
        if (!RefusedTarget(doc, request.FileName)) break;
    }
    struct TKeep {
        TDoc& Doc;
        uint8_t Format;
        ~TKeep() { Doc.Format = Format; }
    } keep{doc, doc.Format};
    doc.Format = uint8_t(request.Format);
    const uint8_t result = WriteToFile(doc, request.FileName, false);
    if (result != kSaveDone) return result == kSaveFailed ? kSaveCommandFailed : kSaveCommandDeclined;
    return kSaveCommandDone;
}

// Switching read-only on changes only the document's state. Switching it off also makes the file
// writable for its owner, as later saves would otherwise fail on it.
void ToggleReadOnlyDocument(TDoc& doc) {
    const bool readOnly = !doc.State(kStateReadOnly);
    doc.StateFlags[kStateReadOnly] = readOnly ? 1 : 0;
    if (!readOnly && !doc.FileName.empty()) {
        // Only the owner's write permission is given back; the file's other
        // permissions stay as they are.
        std::string path;
        struct stat info {};
        // The path must be converted before stat can use it, and only regular files lacking the
        // owner's write bit are changed. The mask drops the file type bits from the mode: 0444
        // becomes 0644.
        if (platform::ToNativePath(doc.FileName, path) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            !(info.st_mode & S_IWUSR))
            chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
    }
    UpdateDocumentCaptions(&doc);
    RequestUiRefresh();
}

// True means the id belongs here, even if no document is there to act on or the save was declined;
// false leaves the id to other handlers.
bool ExecuteSaveCommand(int32_t id) {
    TDoc* doc = CommandManager().CommandTargetDocument();
    uint8_t result = kSaveCommandDeclined;
    switch (id) {
        case 180:
            if (doc) result = SaveCommand(*doc);
            break;
        case 200:
            if (doc) result = SaveAs(*doc, doc->FileName, true);
            break;
        case 203:
            if (doc) result = SaveCopyAs(*doc);
            break;
        case 205:
            if (doc) result = SaveAsTemplate(*doc);
            break;
        // Returns early because nothing was saved, so no sound is due, and the switch refreshes
        // the interface itself.
        case 121:
            if (doc) ToggleReadOnlyDocument(*doc);
            return true;
        default: return false;
    }
    if (result == kSaveCommandDone) PlayEventSound(kSoundSaveDocument);
    RequestUiRefresh();
    return true;
}

// Reduces the three results to two: a save the user cancelled is reported as failed, so a caller
// goes on only when the document has really been written.
uint8_t SaveDocumentCommand(TDoc& doc) { return SaveCommand(doc) == kSaveCommandDone ? kSaveDone : kSaveFailed; }

}  // namespace vlx
