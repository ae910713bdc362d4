// TDoc::Save and what goes with it: the format names, the format-loss
// question and the document's kept file handle.
//
// A save to a file writes a replacement file beside the document's file
// (same folder, same permissions) and renames it over the old file only
// after the whole document was written and flushed. The document's own
// handle on the old file is closed for the rename and reopened on the new
// file; a failed or cancelled save removes the replacement and reopens the
// handle on the untouched old file.

#include "formats/save.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/table_geometry.h"
#include "formats/encrypt/encrypt.h"
#include "formats/office/doc/doc_writer.h"
#include "formats/office/docx/docx_writer.h"
#include "formats/rtf/rtf_writer.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/list.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {

TSaveMarks SaveMarks;
std::function<TDateTime()> SaveClock = [] { return Now(); };

namespace {

constexpr std::string_view kFormatTags[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
constexpr TText kFormatNames[] = {TText::FormatNameRtf, TText::FormatNameDoc, TText::FormatNameDocx,
                                  TText::FormatNameOdt, TText::FormatNameCod, TText::FormatNameWri,
                                  TText::FormatNameTxt};

// Opens the document's file the way a document keeps it: read and write,
// others may read.
HANDLE OpenKeptHandle(const std::u16string& fileName) {
    return CreateFileW(reinterpret_cast<LPCWSTR>(fileName.c_str()), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The marks of the process restored on every way out of a save.
class TSaveMarksScope {
public:
    TSaveMarksScope() : Saved(SaveMarks) { SaveMarks.Interactive = true; }
    ~TSaveMarksScope() { SaveMarks = Saved; }

private:
    TSaveMarks Saved;
};

// The view settings of the normal view stand in for those of a temporary
// view (print preview) while the writer runs, so that they are what is saved.
class TNormalViewScope {
public:
    explicit TNormalViewScope(TDoc& doc) : Doc(doc), Active(doc.PrintPreview != 0) {
        if (!Active) return;
        std::swap(Doc.Zoom, Doc.PreviewSaved.Zoom);
        std::swap(Doc.ZoomMode, Doc.PreviewSaved.ZoomMode);
        std::swap(Doc.ViewMode, Doc.PreviewSaved.ViewMode);
    }
    ~TNormalViewScope() {
        if (!Active) return;
        std::swap(Doc.Zoom, Doc.PreviewSaved.Zoom);
        std::swap(Doc.ZoomMode, Doc.PreviewSaved.ZoomMode);
        std::swap(Doc.ViewMode, Doc.PreviewSaved.ViewMode);
    }

private:
    TDoc& Doc;
    bool Active;
};

// Note presence: whole stories, or the note references inside the range.
void FindNotes(TDoc& doc, const TDocSavingOptions& options, DocWriterOutput& out) {
    out.HasFootnotes = doc.StoryParCounts[kStoryFootnotes] > 0;
    out.HasEndnotes = doc.StoryParCounts[kStoryEndnotes] > 0;
    if (SameRange(options.Range, MainTextRange(doc))) return;
    out.HasFootnotes = out.HasEndnotes = 0;
    TList* fields = doc.FieldsInRange(options.Range);
    for (int32_t i = 0; i < fields->Count; ++i) {
        const TField* field = fields->ItemAs<TField>(i);
        if (!field || field->Class != 3) continue;
        if (!PosInRange(doc.FieldRange(*field).Start, options.Range)) continue;
        const uint8_t kind = field->Linked ? field->Linked->NoteKind : field->NoteKind;
        (kind == 0 ? out.HasFootnotes : out.HasEndnotes) = 1;
    }
    RecycleList(fields);
}

// Tables keep their structure unless the range lies inside one cell.
bool WritesTables(TDoc& doc, const TDocSavingOptions& options) {
    if ((options.Flags & soShapesOnly) || doc.TableRows.Count == 0) return false;
    if (!(options.Flags & soWebPage) && options.Format >= kFormatTxt) return false;
    const int32_t first = options.Range.Start.Par;
    if (first < 0 || first >= doc.Pars.Count || !IsTablePar(doc, first)) return true;
    TDocRange cell{};
    GetCellRange(doc, first, cell);
    return !(options.Range.End.Par < cell.End.Par ||
             (options.Range.End.Par == cell.End.Par && options.Range.End.Offset < cell.End.Offset));
}

// Rows whose cells were never placed get equal cells over the first
// section's text width, so that the file holds real edges.
void PlaceUnplacedCells(TDoc& doc) {
    if (doc.Sections.Count == 0) return;
    TList rows;
    for (int32_t i = 0; i < doc.TableRows.Count; ++i) {
        TTableRow* row = doc.TableRows.Item(i);
        for (int32_t c = 0; c < CellCountOf(*row); ++c)
            if (row->Cells[c].RightEdge == kUndefined32) {
                rows.Add(row);
                break;
            }
    }
    if (rows.Count > 0) FillAutoCellWidths(rows, doc.Sections.Item(0)->PageParams[kTextWidth], true);
}

}  // namespace

uint8_t WriteEnciphered(TDoc& doc, DocWriterOutput& out, const std::function<uint8_t(DocWriterOutput&)>& body) {
    if (!out.ToFile()) return body(out);
    TEncryptionManager& cipher = EncryptionManager();
    std::array<uint8_t, kCodHeaderSize> header{};
    {
        const TSecretText password = cipher.DecipherSessionText(doc.Password);
        cipher.MakeHeader(header, password.View(), !SaveMarks.RunsHidden);
    }
    // The header goes out plain: MakeHeader enciphered its keys already.
    out.Encipher = [&cipher](uint8_t* data, int32_t n) { cipher.Encipher({data, size_t(n)}); };
    out.EmitBytes(header.data(), kCodHeaderSize);
    const uint8_t result = body(out);
    if (result != kSaveDone) return result;
    out.FlushOutput();
    const TCodKey check = cipher.CheckValue();
    out.EmitBytes(check.data(), kCodCheckValueSize);
    out.FlushOutput();
    return kSaveDone;
}

namespace {

// Runs the writer of the output's format. Exceptions end the writer with 2;
// a cancelled write ends it silently.
uint8_t RunWriter(TDoc& doc, DocWriterOutput& out) {
    const TDocSavingOptions& options = out.Options;
    try {
        if (options.Flags & soWebPage) throw Exception("Saving web pages is not available yet");
        if (options.Format < kFormatTxt) out.CollectFontsAndColors();
        switch (options.Format) {
            case kFormatCod: return WriteEnciphered(doc, out, WriteRtf);
            case kFormatRtf:
            case kFormatOdt:
            case kFormatWri: return WriteRtf(out);
            case kFormatDocx: return WriteDocx(out);
            case kFormatDoc: return WriteWordBinary(out);
            default:
                if (options.Format < 0) throw Exception("Unknown document format");
                return WritePlainText(out);
        }
    } catch (const EAbort&) {
        return kSaveFailed;
    } catch (const std::exception& e) {
        doc.FailureReason = e.what();
        if (!SaveMarks.RunsHidden) ShowMsg(e.what(), kMsgError, kButtonsOK);
        return kSaveFailed;
    }
}

// The file side of a save: the replacement file, its commit and the
// document's kept handle.
class TFileSave {
public:
    explicit TFileSave(TDoc& doc) : Doc(doc), HadHandle(doc.FileHandle.IsOpen()) {}
    ~TFileSave() {
        if (Temp != INVALID_HANDLE_VALUE) platform::AbandonReplacementFile(Temp, TempName);
        if (HadHandle && !Doc.FileHandle.IsOpen()) Doc.FileHandle.Reset(OpenKeptHandle(Doc.FileName));
    }

    // Creates the replacement file, asking Retry or Cancel when it cannot.
    // The document's own handle is closed first: it denies the writes that
    // the replacement stands for.
    bool Begin() {
        if (Doc.FileName.empty()) return false;
        Doc.CloseFileHandle();
        for (;;) {
            Temp = platform::CreateReplacementFile(Doc.FileName, TempName);
            if (Temp != INVALID_HANDLE_VALUE) return true;
            Doc.FailureReason = platform::LastErrorText();
            if (SaveMarks.RunsHidden || FileErrorMsg(Doc.FileName, 0) != kResultRetry) return false;
        }
    }
    HANDLE Handle() const { return Temp; }

    // Puts the written file in place of the old one.
    bool Commit() {
        const HANDLE file = Temp;
        Temp = INVALID_HANDLE_VALUE;
        if (platform::CommitReplacementFile(file, TempName, Doc.FileName)) return true;
        Doc.FailureReason = platform::LastErrorText();
        if (!SaveMarks.RunsHidden) FileErrorMsg(Doc.FileName, 1);
        return false;
    }

private:
    TDoc& Doc;
    bool HadHandle;
    HANDLE Temp = INVALID_HANDLE_VALUE;
    std::u16string TempName;
};

// A save of the document itself: not a web page, a copy or a part written
// elsewhere.
bool BecomesSavedState(const TDoc& doc, const TDocSavingOptions& options) {
    return !(options.Flags & (soWebPage | soCopy)) && !doc.WritingElsewhere;
}

// Step 12: the document's saved state after a successful save to a file.
void UpdateSavedState(TDoc& doc, const TDocSavingOptions& options) {
    if (options.Flags & soWebPage) return;
    if (doc.WritingElsewhere) {
        AddRecentDocument(doc.FileName);
        return;
    }
    if (!BecomesSavedState(doc, options)) return;
    doc.StateFlags[kStateNewWithoutFile] = 0;
    doc.Format = uint8_t(std::clamp<int32_t>(options.Format, 0, 255));
    AddRecentDocument(doc.FileName);
    doc.MarkSaved();
}

}  // namespace

// ---- format names ----

std::string_view FormatTag(int32_t format) {
    if (format < 0) return {};
    return kFormatTags[std::min<int32_t>(format, kFormatTxt)];
}

std::string FormatDisplayName(int32_t format) {
    if (format < 0) return {};
    return Txt(kFormatNames[std::min<int32_t>(format, kFormatTxt)]);
}

bool IsSavableFormat(int32_t format) {
    return format == kFormatRtf || format == kFormatDoc || format == kFormatDocx || format == kFormatCod ||
           format >= kFormatTxt;
}

// ---- the format-loss question ----

namespace {

// Plain text keeps nothing but the characters, tabs, line and page breaks
// and the special spaces and hyphens.
bool IsPlainTextSpecialChar(int32_t kind) {
    return kind == kCharParEnd || kind == kCharPageBreak || kind == kCharTab || kind == kCharNonBreakingSpace ||
           kind == kCharNonBreakingHyphen || kind == kCharOptionalHyphen;
}

bool PlainTextLosesFormatting(TDoc& doc, const TDocRange& range) {
    TParFormat par{};
    doc.MergedParFormat(range, par);
    for (int32_t n = 0; n < kParAttrCount; ++n)
        if (n != kParWidowControl && IsParAttrUndefined(par, n)) return true;
    TCharFormat chars{};
    doc.MergedCharFormat(range, chars);
    for (int32_t n = 0; n <= kCharKerning; ++n)
        if (chars[n] == kUndefined32) return true;
    const int32_t last = std::min(range.End.Par, doc.Pars.Count - 1);
    for (int32_t i = std::max(range.Start.Par, 0); i <= last; ++i) {
        const TMemory& text = *doc.Par(i)->Text;
        for (int32_t at = 0; at < text.Size;) {
            const int32_t size = ItemSizeAt(text, at);
            const uint8_t* item = text.Data + at;
            at += size;
            if (size == 2) continue;
            const uint8_t code = EscapeCode(item);
            if (code >= kEscSectionBreak && code <= kEscFieldEnd) return true;
            if (code == kEscSpecialChar && !IsPlainTextSpecialChar(EscapeValue(item) & 0xFF)) return true;
        }
    }
    return false;
}

}  // namespace

// The optional message that asks before a save loses formatting.
constexpr uint8_t kFormatLossMessageId = 1;

bool CheckSaveFormat(TDoc& doc, const TDocRange* range, int32_t format) {
    if (!IsSavableFormat(format)) {
        ShowMsg(vlx::Format(Txt(TText::FormatNotSavable), {FormatDisplayName(format)}), kMsgInformation, kButtonsOK);
        return true;
    }
    if (doc.FormatQuestionAsked || format < kFormatTxt) return false;
    if (!PlainTextLosesFormatting(doc, range ? *range : WholeDocRange(doc))) return false;
    if (!range) doc.FormatQuestionAsked = true;
    std::u16string name = doc.FileName;
    if (const size_t slash = name.find_last_of(u"/"); slash != std::u16string::npos) name.erase(0, slash + 1);
    const std::string text = vlx::Format(Txt(TText::FormatLossQuestion), {name, FormatDisplayName(format)});
    return ShowOptionalMsg(text, kMsgConfirmation, kFormatLossMessageId) == kResultNo;
}

// ---- saving under another name ----

namespace {

// True when the name names the file the handle has open, under any
// spelling or through a link.
bool NamesFileOf(std::u16string_view fileName, HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return false;
    const std::u16string name(fileName);
    const platform::TFileHandle other(CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), 0,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!other.IsOpen()) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    return GetFileInformationByHandle(handle, &a) && GetFileInformationByHandle(other.Get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

uint8_t SaveUnderName(TDoc& doc, std::u16string_view fileName, int32_t format) {
    // The document's own file under this or another name: a save of that
    // file. The document's handle stays; the save closes it for the
    // replacement and opens the new file, or the old one after a failure.
    const bool ownFile = NamesFileOf(fileName, doc.FileHandle.Get());
    const std::u16string oldName = doc.FileName;
    platform::TFileHandle oldHandle;
    if (!ownFile) oldHandle = std::move(doc.FileHandle);
    doc.FileName = std::u16string(fileName);
    TDocSavingOptions options;
    options.Format = format;
    options.Encoding = doc.TextEncoding;
    options.LineEnds = doc.TextLineEnd;
    options.Range = MainTextRange(doc);
    const uint8_t result = Save(doc, options);
    if (result != kSaveDone) {
        doc.FileName = oldName;
        if (!ownFile) doc.FileHandle = std::move(oldHandle);
        return result;
    }
    if (ownFile) return result;
    oldHandle.Close();
    doc.FileHandle.Reset(OpenKeptHandle(doc.FileName));
    return result;
}

int32_t FormatOfFileName(std::u16string_view fileName) {
    const size_t dot = fileName.find_last_of(u'.');
    if (dot == std::u16string_view::npos || fileName.find(u'/', dot) != std::u16string_view::npos) return -1;
    std::string ext;
    for (const char16_t c : fileName.substr(dot + 1)) ext += c < 128 ? char(std::tolower(int(c))) : '?';
    if (ext == "rtf") return kFormatRtf;
    if (ext == "cod") return kFormatCod;
    if (ext == "txt") return kFormatTxt;
    if (ext == "docx") return kFormatDocx;
    if (ext == "doc") return kFormatDoc;
    return -1;
}

// ---- TDoc ----

void TDocFileState::CloseFileHandle() { FileHandle.Close(); }

void ReleaseFile(TDoc& doc) {
    doc.CloseFileHandle();
    if (!doc.State(kStateReadOnly) && !doc.FileName.empty()) {
        const auto* name = reinterpret_cast<LPCWSTR>(doc.FileName.c_str());
        if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(name, FILE_ATTRIBUTE_ARCHIVE);
    }
    doc.Repaint();
}

uint8_t Save(TDoc& doc, const TDocSavingOptions& options) {
    const TSaveMarksScope marks;
    DocWriterOutput out(doc, options);
    const bool toFile = out.ToFile();
    doc.FailureReason.clear();
    if (!(options.Flags & soShapesOnly)) {
        try {
            FindNotes(doc, options, out);
        } catch (const std::exception&) {
            // A damaged field structure: the notes are looked for by story.
            out.HasFootnotes = doc.StoryParCounts[kStoryFootnotes] > 0;
            out.HasEndnotes = doc.StoryParCounts[kStoryEndnotes] > 0;
        }
    }
    const TStateFlag saving(doc, kStateSaving);
    // The file names the user as the one who saved it, and a save of the
    // document (not a copy) its time. The document keeps both only from a
    // save of itself that succeeded: a copy (Save Copy, a Safe Copy, a
    // backup, the clipboard), a part written elsewhere and a failed save
    // leave its properties alone.
    struct TSaveStampScope {
        TDoc& Doc;
        std::u16string SavedBy;
        TDateTime Time;
        bool Keep = false;
        ~TSaveStampScope() {
            if (Keep) return;
            Doc.Props.LastSavedBy = std::move(SavedBy);
            Doc.Props.ModificationTime = Time;
        }
    } stamp{doc, doc.Props.LastSavedBy, doc.Props.ModificationTime};
    doc.Props.LastSavedBy = GeneralOptions.UsrName;

    std::optional<TFileSave> file;
    if (toFile) {
        if (!SaveMarks.SafeCopy && !(options.Flags & soCopy)) doc.Props.ModificationTime = SaveClock();
        file.emplace(doc);
        if (!file->Begin()) return kSaveFailed;
        out.File = file->Handle();
        out.FileName = doc.FileName;
        out.BeginSaveProgress();
    }

    uint8_t result = kSaveFailed;
    {
        const TNormalViewScope view(doc);
        out.WriteTables = WritesTables(doc, options);
        if (out.WriteTables) PlaceUnplacedCells(doc);
        result = RunWriter(doc, out);
        if (result == kSaveDone && toFile) {
            try {
                out.FlushOutput();
            } catch (const EAbort&) {
                result = kSaveFailed;
            } catch (const std::exception& e) {
                doc.FailureReason = e.what();
                result = kSaveFailed;
            }
        }
    }

    if (toFile) {
        if (result == kSaveDone && !file->Commit()) result = kSaveFailed;
        file.reset();  // the kept handle comes back, on the new file after a commit
        if (result == kSaveDone) {
            doc.StoredFileSize = out.FilePos;
            UpdateSavedState(doc, options);
        }
        out.EndSaveProgress(result == kSaveDone);
        doc.RequestUiRefresh();
    }
    if (result == kSaveDone) doc.FailureReason.clear();  // a write that failed was retried
    stamp.Keep = result == kSaveDone && BecomesSavedState(doc, options);
    return result;
}

}  // namespace vlx
