// Opening a document: TDoc::Open, the opening of the file with its copy and
// read-only fallbacks, and the password of enciphered documents.

#include "formats/open.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/detect.h"
#include "formats/office/docx/docx_reader.h"
#include "formats/office/odt/odt_reader.h"
#include "formats/office/wri/wri_reader.h"
#include "formats/office/zip/zip.h"
#include "formats/password_prompt.h"
#include "formats/repairs.h"
#include "foundation/date_time.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace vlx {

// Paths that were denied for writing but opened for reading, although the file does not carry the
// read-only attribute. OpenDocumentFile adds to the list.
std::vector<std::u16string> FilesOpenedReadOnlyForRights;
// Supplies the template for a format, or null. A document created for the call is handed over in
// owned, which Open keeps until the template has been applied; the result may also point to a
// document that lives elsewhere, even the one being opened.
std::function<const TDoc*(int32_t format, std::unique_ptr<TDoc>& owned)> DefaultTemplateOfFormat;
TOpenProgress OpenProgress;

namespace {

// The text of a cell with one path filled in.
std::string TextWithPath(TText text, std::u16string_view path) { return Format(Txt(text), {Utf16ToUtf8(path)}); }

// The package is released first so that nothing it holds can block the deletion of its folder. The
// temporary copy can be deleted because Open has closed the document's handle to it by then.
// Cleared paths and flags make a second call harmless.
void DeleteWorkFiles(TDocReadState& state) {
    state.Package.reset();
    if (!state.PackageFolder.empty()) {
        DeleteFolderTree(state.PackageFolder, false);
        state.PackageFolder.clear();
    }
    if (state.DeleteTempCopy && !state.TempCopy.empty()) {
        DeleteFileW(reinterpret_cast<LPCWSTR>(state.TempCopy.c_str()));
        state.DeleteTempCopy = false;
    }
}

// Readers of the formats that other parts of the program read; they do not
// exist yet, so such documents cannot be opened.
[[noreturn]] void ReadOtherFormat(int32_t format) {
    if (format == kFormatClipboardHtml) throw Exception("Reading HTML is not available yet.");
    throw Exception(Format("Reading documents in the \"%s\" format is not available yet.", {FormatName(format)}));
}

// Returns the reader's result, where 0 means the document was not read. The HTML case needs no
// return because ReadOtherFormat always throws, and every format not listed is read as plain text.
int32_t Dispatch(TDocReadState& state, int32_t format) {
    switch (format) {
        case kFormatRtf:
        case kFormatCod: return ReadRtf(state);
        case kFormatDoc: return ReadWordBinary(state);
        case kFormatDocx: return ReadDocx(state);
        case kFormatWri: return ReadWindowsWrite(state);
        case kFormatOdt: return ReadOdt(state);
        case kFormatClipboardHtml: ReadOtherFormat(format);
        default: return ReadPlainText(state);
    }
}

// The main story's end: an empty last paragraph joins the one before, the
// paragraph count is taken, and an open last paragraph is closed or left out
// of the count.
void TidyEnd(TDoc& doc, TDocReadState& state, TDocOpeningOptions& options) {
    // Negative margins become 0; endnotes go where the first section puts them.
    if (TSection* first = doc.FirstSection()) {
        for (int32_t i = 0; i < doc.Sections.Count; ++i) {
            TSection* s = doc.Sections.Item(i);
            s->EndnoteSettings.Position = first->EndnoteSettings.Position;
            for (const int32_t m : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom})
                s->PageParams[m] = std::max(s->PageParams[m], 0);
        }
    }
    TOwnedList<TPar>& pars = doc.Pars;
    TPar* last = pars.Last();
    // Length 0 does not mean that Text is empty, as it can still hold attribute codes. After
    // "Hello" with its paragraph end, an empty last paragraph is merged away; after a section
    // break it stays, so that the new section keeps a paragraph.
    if (last->Length == 0 && pars.Count >= 2) {
        TPar* before = pars.Item(pars.Count - 2);
        if (before->LastChar() != kPlainSectionBreak) {
            // Its attribute codes go to the end of the paragraph before.
            before->Text->Append(last->Text->Data, last->Text->Size);
            // Must come after the Append, which still reads the text of the paragraph deleted
            // here; last is then moved to the survivor.
            pars.Delete(pars.Count - 1);
            last = before;
        }
    }
    state.Par = last;
    options.ParCount = pars.Count;
    const char16_t c = last->LastChar();
    // A cell end closes the paragraph only if the options keep cell ends; a row end always does.
    const bool closed = c == kCharParEnd || c == kPlainRowEnd || (c == kPlainCellEnd && doc.OpenOptions.KeepCellEnd);
    if (!closed) {
        if (doc.OpenOptions.MarkLastParEnd) {
            if (c == kPlainSectionBreak) {
                // The section break gives way to a paragraph end. Positions count characters while
                // Text is addressed by offset, hence the conversion, and Length has to be lowered
                // by hand to stay in step with the deleted escape.
                const int32_t at = last->OffsetOfPos(last->Length - 1);
                last->Text->Delete(at, kEscapeSize);
                --last->Length;
            }
            last->AppendSpecialChar(kCharParEnd);
            last->Format.InTable = 0;
        } else if (c != kPlainSectionBreak) {
            // The paragraph stays in the document and only the reported count drops: two closed
            // paragraphs followed by an open one give ParCount 2. A caller can thus tell that the
            // last text has no paragraph end.
            --options.ParCount;
        }
    }
}

// The stories read beside the main text go after it, in story order.
void AppendStories(TDoc& doc, TDocReadState& state) {
    doc.StoryParCounts[kStoryMain] = doc.Pars.Count;
    // The order must match the story numbers 1 to 3, since the loop uses the number as index.
    TOwnedList<TPar>* lists[] = {&state.FootnotePars, &state.EndnotePars, &state.HeaderFooterPars};
    for (int32_t story = 1; story <= 3; ++story) {
        TOwnedList<TPar>& list = *lists[story - 1];
        // Counted before TakeAll moves the paragraphs out of the list. With 10 main, 2 footnote, 0
        // endnote and 3 header or footer paragraphs the counts are 10, 2, 0 and 3, and the last
        // group starts at paragraph 12.
        doc.StoryParCounts[story] = list.Count;
        doc.Pars.TakeAll(list);
    }
    doc.SectionsChanged();
}

// The repairs every reader's result needs, in their fixed order.
void RunRepairs(TDoc& doc, TDocReadState& state, int32_t format) {
    ResolvePictureBullets(doc, state);
    if (format == kFormatDoc) ConsumeReservedBookmarks(doc, state);
    MakeBookmarkNamesUnique(doc, state);
    RemoveListedFields(doc, state);
    FixStyleList(doc, state);
    // Old-style numbering is converted only if the document has such lists and no list table was
    // read; a list table takes precedence.
    if ((format == kFormatRtf || format == kFormatDoc || format == kFormatCod) && doc.AutoLists.Count > 0 &&
        !state.ListTableRead)
        ConvertOldNumbering(doc, state);
    FixListLevelIndents(doc, state);
    ResolveFieldPictures(doc, state);
    // An autosaved document opened as untitled takes back the format it had before. A value
    // outside the known range leaves the format as it was read.
    if (doc.OpenOptions.OpenAsUntitled && state.AutosavedFormat >= 0 && state.AutosavedFormat <= kFormatTxt)
        doc.Format = uint8_t(state.AutosavedFormat);
    MapNoteReferenceStyles(doc, state);
    FixShapes(doc, state);
}

// The caret position to restore: kept for the clip collection, else (0, 0).
void SettleCaret(TDoc& doc, TDocReadState& state) {
    TDocPos pos;
    if (state.ClipCollection) {
        const TDocRange body = BodyAndNotesRange(doc);
        // The paragraph is settled first because the limit for the offset depends on it. A
        // paragraph of length 5 allows offsets 0 to 4, an empty one only 0.
        pos.Par = std::clamp(state.CaretPar, 0, std::max(body.End.Par, 0));
        pos.Offset = std::clamp(state.CaretOffset, 0, std::max(doc.ParLength(pos.Par) - 1, 0));
    }
    doc.Caret = pos;
}

// The block starts with "{\rtf", ignoring ASCII case, and holds more.
bool StartsAsRtf(const TDocReadState& state) {
    constexpr std::string_view kStart = "{\\rtf";
    // A block of exactly these five bytes is refused too, as nothing would follow the start. The
    // check also keeps the loop below inside the data.
    if (state.DataEnd - state.ReadPtr <= std::ptrdiff_t(kStart.size())) return false;
    for (size_t i = 0; i < kStart.size(); ++i) {
        const uint8_t c = state.ReadPtr[i];
        // Only A to Z are folded, so "{\RTF1" passes while the brace and the backslash must match
        // exactly.
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != uint8_t(kStart[i])) return false;
    }
    return true;
}

// A creation time read from the document wins. Otherwise the current time is set first and
// replaced by the file's own creation time if that can be had, so every failure below leaves a
// usable value. It needs the file handle, so Open calls it before closing the file.
void SetCreationTime(TDoc& doc) {
    if (doc.Props.CreationTime > 0) return;
    doc.Props.CreationTime = Now();
    if (!doc.FileHandle.IsOpen()) return;
    FILETIME created{};
    // A creation time of zero means that the file system does not record one.
    if (GetFileTime(doc.FileHandle.Get(), &created, nullptr, nullptr) &&
        (created.dwLowDateTime || created.dwHighDateTime)) {
        FILETIME local{};
        SYSTEMTIME time{};
        if (FileTimeToLocalFileTime(&created, &local) && FileTimeToSystemTime(&local, &time))
            doc.Props.CreationTime = SystemTimeToDateTime(time);
    }
}

}  // namespace

const char* FormatName(int32_t format) {
    switch (format) {
        case kFormatRtf: return Txt(TText::FormatNameRtf);
        case kFormatDoc: return Txt(TText::FormatNameDoc);
        case kFormatDocx: return Txt(TText::FormatNameDocx);
        case kFormatOdt: return Txt(TText::FormatNameOdt);
        case kFormatCod: return Txt(TText::FormatNameCod);
        case kFormatWri: return Txt(TText::FormatNameWri);
        default: return Txt(TText::FormatNameTxt);
    }
}

// Reports the bytes consumed so far, to be measured against the file size that Open passed to
// Begin.
void ReadProgress(TDocReadState& state) {
    if (OpenProgress.SetProgress) OpenProgress.SetProgress(state.Consumed);
}

// Repeats until the copy succeeds or the user gives up; on false, copy is empty. Each round asks
// for a new name, so a name that cannot be used does not block the retry.
bool CopyToTempFile(std::u16string_view path, std::u16string& copy) {
    for (;;) {
        copy = TempFileNameOfKind(0);
        // TRUE makes CopyFileW fail if the target exists, so no existing file is overwritten.
        if (!copy.empty() && CopyFileW(reinterpret_cast<LPCWSTR>(std::u16string(path).c_str()),
                                       reinterpret_cast<LPCWSTR>(copy.c_str()), TRUE)) {
            // CopyFileW carries the attributes over. A read-only original would give a copy that
            // can be neither opened for writing nor deleted afterwards.
            SetFileAttributesW(reinterpret_cast<LPCWSTR>(copy.c_str()), FILE_ATTRIBUTE_ARCHIVE);
            return true;
        }
        if (ShowMsg(TextWithPath(TText::ErrorMakingCopy, path), kMsgError, kButtonsRetryCancel) != kResultRetry) {
            copy.clear();
            return false;
        }
    }
}

// Returns an open handle, or INVALID_HANDLE_VALUE once the user has declined or cancelled. It
// shows its own messages, so the caller need not report the failure again. Each retry starts with
// the full access asked for, not with the fallback tried last.
HANDLE OpenDocumentFile(TDoc& doc, TDocReadState& state, std::u16string_view path) {
    const std::u16string name(path);
    const auto* wide = reinterpret_cast<LPCWSTR>(name.c_str());
    for (;;) {
        const bool readOnly = doc.OpenOptions.ReadOnlyRequested != 0;
        // Other programs may read the file while it is open here but not write to it. The call
        // fails with a sharing violation if another program already has it open in a way that
        // conflicts.
        HANDLE h = CreateFileW(wide, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            if (readOnly) {
                doc.StateFlags[kStateReadOnly] = 1;
                doc.OpenedReadOnlyAsked = true;
            }
            doc.FailureReason.clear();
            return h;
        }
        // Read at once, because any later Windows call may replace the error code.
        const DWORD error = GetLastError();
        doc.FailureReason = platform::LastErrorText();
        if (error == ERROR_SHARING_VIOLATION) {
            // Without the question the copy is made straight away. Any answer other than yes ends
            // the opening.
            if (!doc.OpenOptions.NoCopyQuestion && !doc.OpenOptions.InsertingFile &&
                ShowOptionalMsgFmt(Txt(TText::FileUsedMakeCopy), name, kMsgConfirmation, 0) != kResultYes)
                return INVALID_HANDLE_VALUE;
            std::u16string copy;
            if (!CopyToTempFile(name, copy)) return INVALID_HANDLE_VALUE;
            state.TempCopy = copy;
            state.DeleteTempCopy = true;
            h = CreateFileW(reinterpret_cast<LPCWSTR>(copy.c_str()), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                doc.IsCopy = true;
                doc.FailureReason.clear();
                return h;
            }
            doc.FailureReason = platform::LastErrorText();
        } else if (error == ERROR_ACCESS_DENIED && !readOnly) {
            // Writing was denied, but reading may still be allowed. This is not tried when only
            // reading was asked for, since it would repeat the same call.
            h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                doc.StateFlags[kStateReadOnly] = 1;
                const DWORD attributes = GetFileAttributesW(wide);
                // With the attribute set, the file itself is marked read-only; without it the
                // refusal has another cause, such as missing rights, and the path is remembered.
                if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
                    FilesOpenedReadOnlyForRights.push_back(name);
                doc.FailureReason.clear();
                return h;
            }
            doc.FailureReason = platform::LastErrorText();
        }
        if (ShowMsg(WithReason(TextWithPath(TText::CannotOpenFile, name), doc.FailureReason), kMsgError,
                    kButtonsRetryCancel) != kResultRetry)
            return INVALID_HANDLE_VALUE;
    }
}

// Loads the source, settles the format, lets a reader fill the document and then finishes it; 0
// means failure or cancellation. The format found and the paragraph count go back to the caller in
// options. Failures travel as exceptions to the handlers below, where EAbort stands for one the
// user already knows of.
int32_t Open(TDoc& doc, TDocOpeningOptions& options) {
    const TValueScope opening(doc.Opening, true);
    TDocReadState state(doc, options);
    int32_t result = 0;
    bool fileSource = options.Source == kSourceFile;
    bool filling = false;  // a reader has begun to fill the document
    // Remembered so that a failed read removes only the states pushed since, not those the
    // document had before.
    const int32_t stateDepth = doc.StateDepth();
    doc.FailureReason.clear();
    try {
        if (!fileSource) {
            // A memory block is read in the format given, without detection
            // and without messages; a block given as RTF must start as RTF
            // does (in either case, as the reader's words are), so that other
            // data are refused rather than read as an empty document.
            if (!LoadMemoryBlock(state, options.Data, options.Size))
                throw Exception("The memory block cannot be read.");
            if (options.Format == kFormatRtf && !StartsAsRtf(state)) {
                options.Format = kFormatUnknown;
                throw Exception(vlx::Format("The data are not in the \"%s\" format.", {FormatName(kFormatRtf)}));
            }
        } else {
            // Steps 3 to 7: the file, its first chunk and its format.
            doc.FileHandle.Reset(OpenDocumentFile(doc, state, options.FileName));
            // The user has already been told, and OpenProgress.Begin has not run yet, so no End is
            // owed.
            if (!doc.FileHandle.IsOpen()) return 0;
            state.File = doc.FileHandle.Get();
            DWORD high = 0;
            const DWORD low = GetFileSize(state.File, &high);
            // The high half is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. High 1 and low 0 give 4294967296 bytes.
            state.FileSize = int64_t(uint64_t(high) << 32 | low);
            if (OpenProgress.Begin)
                OpenProgress.Begin(state.FileSize, Utf8ToUtf16(TextWithPath(TText::LoadingDocument, options.FileName)));
            {
                const TValueScope detecting(state.Detecting, true);
                if (!FillReadBuffer(state)) {
                    ShowMsg(WithReason(TextWithPath(TText::ErrorReadingFile, options.FileName), state.Failure),
                            kMsgError, kButtonsOK);
                    // The message has just been shown; the EAbort handler suppresses the general
                    // one at the end.
                    throw EAbort();
                }
            }
            int32_t format = options.Format;
            // A value above the known formats names none, so the file's content decides. A named
            // format is checked against the content instead, and on a mismatch the user chooses
            // between detection and giving up.
            if (format > kFormatTxt && format != kFormatClipboardHtml) {
                format = DetectFileFormat(state);
            } else if (!DetectFormat(state, format)) {
                if (doc.OpenOptions.NoFormatQuestion)
                    format = kFormatUnknown;
                else if (ShowMsg(vlx::Format(Txt(TText::InvalidFileFormat),
                                             {Utf16ToUtf8(options.FileName), FormatName(format)}),
                                 kMsgWarning, kButtonsYesNo) == kResultYes)
                    format = DetectFileFormat(state);
                else
                    format = kFormatUnknown;
            }
            // Stored before the test so that the caller sees kFormatUnknown when the opening stops
            // here.
            options.Format = format;
            if (format == kFormatUnknown) throw EAbort();
            if (format == kFormatCod) {
                // Read again from the start, deciphering from now on.
                if (!PromptDocumentPassword(doc, state)) throw EAbort();
                SetFilePointer(state.File, 0, nullptr, FILE_BEGIN);
                state.Consumed = 0;
                state.EndOfInput = false;
                // Setting the three pointers equal marks the buffer as empty, so the chunk read
                // for detection is discarded and the next fill starts at byte 0. The file
                // position, the consumed count and the end flag have to be reset along with it.
                state.ReadPtr = state.DataEnd = state.RefillMark = state.Buffer->Data;
                state.Deciphering = true;
                state.CipherStart = true;
                if (!FillReadBuffer(state)) {
                    ShowMsg(WithReason(TextWithPath(TText::ErrorReadingFile, options.FileName), state.Failure),
                            kMsgError, kButtonsOK);
                    throw EAbort();
                }
            }
        }
        const int32_t format = options.Format;
        // Clipboard HTML and other values outside this range leave doc.Format alone, which also
        // keeps a negative value from wrapping in the cast.
        if (format >= 0 && format <= kFormatTxt) doc.Format = uint8_t(format);
        // Plain text and Write documents start from their format's default
        // template: its first paragraph's formats, its styles, its first
        // section's format and its zoom.
        std::unique_ptr<TDoc> ownedTemplate;
        const TDoc* templateDoc = nullptr;
        if ((format == kFormatTxt || format == kFormatWri) && fileSource && DefaultTemplateOfFormat &&
            !doc.OpenOptions.LoadingTemplate && !doc.OpenOptions.InsertingFile && !doc.OpenOptions.PreviewDocument) {
            templateDoc = DefaultTemplateOfFormat(format, ownedTemplate);
            // A document cannot serve as its own template while it is being filled.
            if (templateDoc == &doc) templateDoc = nullptr;
            state.TemplateDoc = templateDoc;
        }
        state.Par = doc.Par(0);
        state.ParList = &doc.Pars;
        // From here on a failure has to clear the document; before this point its content has not
        // been touched by a reader.
        filling = true;
        result = Dispatch(state, format);
        // The readers fill the paragraphs without telling the field index.
        doc.FieldIndex().MarkStale();
        if (result) {
            if (fileSource) {
                // An untitled document does not take the source path: it keeps the name it has or
                // gets a new untitled one.
                if (!doc.OpenOptions.OpenAsUntitled)
                    doc.FileName = options.FileName;
                else if (doc.FileName.empty())
                    doc.FileName = doc.MakeUntitledName();
                // The field has 32 bits, so a 3 GB file is recorded as 2147483647.
                doc.StoredFileSize = int32_t(std::min<int64_t>(state.FileSize, INT32_MAX));
                SetCreationTime(doc);
                // A copy has to be closed before DeleteWorkFiles can delete it, and a read-only
                // document needs no hold on its file. In the other cases Open leaves the handle
                // open, which keeps other programs from writing.
                if (doc.IsCopy || doc.State(kStateReadOnly)) doc.CloseFileHandle();
                if (doc.IsCopy) doc.StoredFileSize = 0;
                if (doc.OpenOptions.OpenAsUntitled) doc.StoredFileSize = 0;
            }
            // Must precede AppendStories: TidyEnd works on the last paragraph in the list, which
            // is the end of the main text only until the other stories are added.
            TidyEnd(doc, state, options);
            AppendStories(doc, state);
            doc.FieldIndex().MarkStale();
            doc.ClearTableCaches();
            RunRepairs(doc, state, format);
            if (templateDoc) {
                // Applied after reading and repairs, so the template's styles replace those in the
                // document at this point.
                doc.Styles.Assign(templateDoc->Styles);
                if (doc.FirstSection() && templateDoc->FirstSection())
                    doc.FirstSection()->AssignFormat(*templateDoc->FirstSection());
                doc.Zoom = templateDoc->Zoom;
                doc.ZoomMode = templateDoc->ZoomMode;
            }
            SettleCaret(doc, state);
            if (state.TablesRead) FixTables(doc, state);
            doc.FieldIndex().MarkStale();
            doc.ListLabelsStale = true;
            doc.UpdateUnits();
        }
    } catch (const EAbort&) {
        result = 0;
        doc.OpenOptions.SuppressOpenError = 1;
    } catch (const std::exception& e) {
        result = 0;
        // A reason recorded by the reader is kept in preference to the text of the exception.
        if (state.Failure.empty()) state.Failure = e.what();
    }
    if (!result) {
        doc.FailureReason = state.Failure;
        if (filling) {
            // A reader that failed part way leaves a half-built document
            // (paragraphs not counted in any story, fields and rows that
            // point into them, states it pushed): nothing may walk it.
            doc.PopStates(doc.StateDepth() - stateDepth);
            doc.ClearContent();
        }
        if (fileSource) {
            doc.CloseFileHandle();
            // Quiet if a message was already shown or the format stayed unknown. Memory blocks
            // never bring up a message; their caller finds the reason in FailureReason.
            if (!doc.OpenOptions.SuppressOpenError && options.Format != kFormatUnknown)
                ShowMsg(WithReason(TextWithPath(TText::ErrorOpeningDocument, options.FileName), doc.FailureReason),
                        kMsgError, kButtonsOK);
        }
        // Reset so that the suppression does not carry over to the next opening.
        doc.OpenOptions.SuppressOpenError = 0;
    }
    // Runs after success and failure alike, when the handle to a temporary copy has been closed on
    // both paths.
    DeleteWorkFiles(state);
    if (OpenProgress.End) OpenProgress.End();
    return result;
}

}  // namespace vlx
