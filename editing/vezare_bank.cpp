/*
 * Gathers clippings at the end of a hidden document and gives them back as one RTF block to paste.
 * The first call of VezareBank() makes the shared instance and reads its file; the save at exit
 * looks at the stored pointer instead, so an unused bank is neither made nor written. Clippings
 * enter through the document's own commands after the caret is put at the end, and leave through
 * the RTF writer. Two counters, compared for equality, tell whether a save is due.
 */
#include "editing/vezare_bank.h"

#include <algorithm>
#include <cstring>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "editing/clipboard_manager.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "formats/writer_output.h"
#include "foundation/folders.h"
#include "foundation/memory.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// The largest bank file read.
constexpr int64_t kMaxBankFileBytes = int64_t(256) << 20;

// Returns the pointer by reference, so that callers can test it for null, fill it or reset it.
std::unique_ptr<TVezareBank>& Bank() {
    static std::unique_ptr<TVezareBank> bank;
    return bank;
}

std::unique_ptr<TDoc> EmptyBankDoc() {
    auto doc = CreateHiddenDoc();
    // One empty paragraph.
    static constexpr std::string_view kEmpty = "{\\rtf1\\ansi \\par}";
    if (!LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(kEmpty.data()), int32_t(kEmpty.size()), 0))
        doc->InitNewDocument();
    doc->FileName = std::u16string(kVezareBankName);
    return doc;
}

// Moves the bank's caret to its end and, unless the bank is empty, starts
// a new paragraph there.
void PrepareEnd(TVezareBank& bank) {
    TDoc& doc = bank.Doc();
    TDocPos end = MainTextRange(doc).End;
    // The range ends after the last paragraph mark: for "abc" and its mark, offset 4 becomes 3, so
    // typing and pasting land before the mark.
    end.Offset = std::max(0, end.Offset - 1);
    doc.PlaceCaret(end, 0);
    // The empty bank's one paragraph takes the first clipping itself; a new one here would leave a
    // blank paragraph on top.
    if (bank.IsEmpty()) return;
    TMemory parEnd;
    // The size is in bytes: one UTF-16 unit is 2.
    parEnd.Append(u"\r", 2);
    doc.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&parEnd));
}

bool PasteBlockAtEnd(TVezareBank& bank, const std::string& rtf) {
    // Tested before PrepareEnd, which would otherwise leave a stray new paragraph when nothing was
    // selected.
    if (rtf.empty()) return false;
    PrepareEnd(bank);
    TMemory block;
    block.Append(rtf.data(), int32_t(rtf.size()));
    TPasteData data;
    data.Source = kPasteRtfBlock;
    data.Options = kPasteAtCaret | kPasteNotOneFragment;
    data.Data = &block;
    bank.Doc().PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    return true;
}

bool RunPasteVezareBank(TDoc& doc, uint8_t, intptr_t, int32_t, intptr_t, intptr_t) {
    const std::string rtf = VezareBank().Rtf();
    if (rtf.empty()) return false;
    TMemory block;
    block.Append(rtf.data(), int32_t(rtf.size()));
    TPasteData data;
    data.Source = kPasteRtfBlock;
    data.Data = &block;
    Paste(doc, data);
    return false;
}

}  // namespace

TVezareBank::TVezareBank() : Doc_(EmptyBankDoc()) {}

TVezareBank::~TVezareBank() = default;

bool TVezareBank::IsEmpty() const {
    const TDoc& doc = *Doc_;
    // Length counts the paragraph mark, so an empty paragraph has 1 and a lone "a" has 2.
    return doc.StoryParCounts[kStoryMain] <= 1 && (doc.Pars.Count == 0 || doc.Par(0)->Length <= 1);
}

bool TVezareBank::HasContent() const { return !IsEmpty() || HasFloatingShapes(*Doc_); }

void TVezareBank::Clear() {
    if (!HasContent()) return;
    // The old document is freed here, so a reference taken earlier from Doc() no longer holds.
    Doc_ = EmptyBankDoc();
    ++Changes_;
}

bool TVezareBank::Append(TDoc& source) {
    const std::string rtf = TClipboardManager::RenderSelection(source).Rtf;
    if (!PasteBlockAtEnd(*this, rtf)) return false;
    ++Changes_;
    return true;
}

bool TVezareBank::AppendClipboard() {
    PrepareEnd(*this);
    // Measured after PrepareEnd, so that its new paragraph doesn't count as pasted content. With
    // "abc" in the bank there are now 2 paragraphs, the last of length 1; pasting "xy" keeps the
    // count but makes the length 3, which gives true.
    const int32_t pars = Doc_->Pars.Count;
    const int32_t length = Doc_->Pars.Count ? Doc_->Par(Doc_->Pars.Count - 1)->Length : 0;
    TPasteData data;
    data.Source = kPasteFromClipboard;
    data.Options = kPasteAtCaret;
    Doc_->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    ++Changes_;
    return Doc_->Pars.Count != pars || (Doc_->Pars.Count && Doc_->Par(Doc_->Pars.Count - 1)->Length != length);
}

std::string TVezareBank::Rtf() {
    if (IsEmpty()) return {};
    TDocRange range = MainTextRange(*Doc_);
    range.End.Offset = std::max(0, range.End.Offset - 1);
    TMemory out;
    if (SaveRangeData(*Doc_, range, 0, soCopy, out) != kSaveDone) return {};
    return std::string(reinterpret_cast<const char*>(out.Data), size_t(out.Size));
}

bool TVezareBank::Changed() const { return Changes_ != SavedChanges_; }

void TVezareBank::Load(const std::u16string& fileName) {
    HANDLE file = CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes;
    LARGE_INTEGER size{};
    // The limit, 268,435,456 bytes, also keeps the size within the DWORD and int32_t casts below.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxBankFileBytes) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure, so a partial file is not parsed.
        if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()) bytes.clear();
    }
    CloseHandle(file);
    if (bytes.empty()) return;
    // Parsed into a separate document: Doc_ stays as it was unless the whole read succeeds.
    auto doc = CreateHiddenDoc();
    bool read = false;
    try {
        read = LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), 0) !=
               0;
    } catch (...) {
        read = false;
    }
    if (!read) return;
    doc->FileName = std::u16string(kVezareBankName);
    Doc_ = std::move(doc);
    SavedChanges_ = Changes_;
}

bool TVezareBank::Save(const std::u16string& fileName) {
    TMemory out;
    if (SaveRangeData(*Doc_, MainTextRange(*Doc_), 0, soCopy, out) != kSaveDone) return false;
    // A new file beside the old one replaces it only when written whole.
    const std::u16string temp = fileName + u".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, out.Data, DWORD(out.Size), &written, nullptr) && written == DWORD(out.Size);
    // Closed before the move, since the handle was opened without sharing and would block the
    // rename.
    CloseHandle(file);
    if (!ok || !MoveFileExW(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    // Reached after a successful replace; on the failure paths the counters still differ, so a
    // later call tries again.
    SavedChanges_ = Changes_;
    return true;
}

std::u16string VezareBankFileName() { return SystemFolderFile(u"Rodovi Doze.rtf"); }

TVezareBank& VezareBank() {
    std::unique_ptr<TVezareBank>& bank = Bank();
    if (!bank) {
        bank = std::make_unique<TVezareBank>();
        bank->Load(VezareBankFileName());
    }
    return *bank;
}

bool VezareBankExists() { return Bank() != nullptr; }

bool SaveVezareBankIfChanged() {
    if (!Bank() || !Bank()->Changed()) return true;
    return Bank()->Save(VezareBankFileName());
}

// Unsaved changes go with the bank, and the next VezareBank() reads the file anew.
void FreeVezareBank() { Bank().reset(); }

void InstallVezareBank() { SetCommandHandler(kCmdPasteVezareBank, RunPasteVezareBank); }

}  // namespace vlx
