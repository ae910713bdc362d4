#pragma once
// The Rodovi Doze: the program's second clipboard, a hidden document that
// collects clippings one after another and is pasted as a whole (into every
// range of a multiple selection, as one undoable step: the document command
// 15). It lives in "Rodovi Doze.rtf" of the program's system folder: read on
// first use (a file that does not read leaves an empty bank and the file
// alone) and written at exit when it changed.

#include <cstdint>
#include <memory>
#include <string>

namespace vlx {

class TDoc;

// TDoc::Perform's code that pastes the Rodovi Doze at the selection.
inline constexpr uint8_t kCmdPasteVezareBank = 15;
// The name the bank's document carries.
inline constexpr std::u16string_view kVezareBankName = u"Rodovi Doze";

class TVezareBank {
public:
    // The real bank (empty, not yet read from its file).
    TVezareBank();
    ~TVezareBank();
    TVezareBank(const TVezareBank&) = delete;
    TVezareBank& operator=(const TVezareBank&) = delete;

    TDoc& Doc() { return *Doc_; }
    // One empty paragraph.
    bool IsEmpty() const;
    // Not empty, or holding bookmarks or shapes.
    bool HasContent() const;
    // "Empty Rodovi Doze": one empty paragraph is left (nothing happens to
    // a bank without content).
    void Clear();
    // Appends the source's selection at the bank's end, in a paragraph of
    // its own; false when nothing was selected.
    bool Append(TDoc& source);
    // Appends the clipboard's content at the bank's end (the collecting
    // mode); false when the clipboard held nothing to paste.
    bool AppendClipboard();
    // The bank's main text as RTF, without its last paragraph mark; empty
    // for an empty bank.
    std::string Rtf();
    // Changed since it was read or last saved.
    bool Changed() const;
    // Reads the file (a bank that does not read stays empty).
    void Load(const std::u16string& fileName);
    // Writes the bank to the file; false when the write failed.
    bool Save(const std::u16string& fileName);

private:
    std::unique_ptr<TDoc> Doc_;
    int32_t Changes_ = 0;
    int32_t SavedChanges_ = 0;
};

// "Rodovi Doze.rtf" in the program's system folder.
std::u16string VezareBankFileName();
// The real bank: made on first use, its file read then.
TVezareBank& VezareBank();
// Whether the bank was made (used) in this run.
bool VezareBankExists();
// At exit: a changed bank is written to its file; false when that failed.
bool SaveVezareBankIfChanged();
// Frees the bank (tests and shutdown).
void FreeVezareBank();
// Serves the document command 15 (TDoc::Perform).
void InstallVezareBank();

}  // namespace vlx
