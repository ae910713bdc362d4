#pragma once
// The state that opening a document shares with the readers: the opening
// options a caller passes to TDoc::Open, and the read state every reader
// works on (the read buffer, the paragraph being filled, the story lists and
// the working lists), with the operations that every reader uses to put text
// into the model.
//
// The read buffer always ends in at least four zero bytes after the valid
// data, so a reader may look a few bytes ahead of its read pointer. A
// reader calls FillReadBuffer whenever its read pointer has passed the
// refill mark, which lies 64 bytes before the end of the valid data; no
// token a reader looks at is longer than that margin, or it refills first.
// A memory block is read from a private zero-padded copy: readers never
// write into the caller's memory.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/owned_list.h"
#include "foundation/tab_tables.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"
#include "platform/types.h"

class IStorage;

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TPar;
class TUnpackedZip;
struct TTableCell;

// Format codes of TDocOpeningOptions::Format beyond those of TDocFormat.
inline constexpr int32_t kFormatUnknown = -1;
inline constexpr int32_t kFormatDetect = 7;  // any value above 6 asks for detection
inline constexpr int32_t kFormatClipboardHtml = 0xF000;

// What a caller asks TDoc::Open to read.
struct TDocOpeningOptions {
    uint8_t Source = 0;  // 0 the named file, 1 the memory block
    int32_t Format = kFormatDetect;
    std::u16string FileName;
    int32_t Size = 0;               // bytes of the memory block
    const uint8_t* Data = nullptr;  // the memory block; never written to
    int32_t ParCount = 0;           // out: paragraphs read
};
inline constexpr uint8_t kSourceFile = 0;
inline constexpr uint8_t kSourceMemory = 1;

// Sets up options so that TDoc::Open reads RTF from a memory block of size
// bytes; nothing else of the options changes. The block must start as RTF
// does ("{\rtf"), or opening fails.
void InitOpenRtfFromMemory(TDocOpeningOptions& options, const uint8_t* data, int32_t size);

// The largest chunk FillReadBuffer reads at once, and the margin before the
// end of the valid data at which readers refill.
inline constexpr int32_t kReadChunkSize = 0x8000;
inline constexpr int32_t kRefillMargin = 64;
// The zero bytes kept after the valid data.
inline constexpr int32_t kReadPadding = 4;

// "Not set" for the format the file had before it was autosaved.
inline constexpr int32_t kNoAutosavedFormat = INT32_MIN;

struct TDocReadState {
    TDocReadState(TDoc& doc, TDocOpeningOptions& options);
    ~TDocReadState();
    TDocReadState(const TDocReadState&) = delete;
    TDocReadState& operator=(const TDocReadState&) = delete;

    TDoc& Doc;
    TDocOpeningOptions& Options;

    // ---- the read buffer ----
    TMemory* Buffer = nullptr;      // pooled; holds the valid data and the zero padding
    uint8_t* ReadPtr = nullptr;     // the next byte to read
    uint8_t* DataEnd = nullptr;     // the end of the valid data (zero bytes follow)
    uint8_t* RefillMark = nullptr;  // DataEnd - 64 (never before the buffer's start)
    int64_t Consumed = 0;           // bytes of the input before the buffer's start
    bool EndOfInput = false;        // the valid data reach the end of the input
    int64_t FileSize = 0;           // the whole input's size
    bool Detecting = false;         // set while the format is detected: no deciphering
    HANDLE File = nullptr;          // the file being read (the document's handle)
    bool ReadFailed = false;        // a read from the file failed
    // Why reading failed: the system's reason for a failed read, or the
    // message of the exception that ended a reader; TDoc::Open keeps it.
    std::string Failure;
    // Enciphered documents: deciphering is on for chunks read from now on,
    // and the position in the file where the enciphered body starts.
    bool Deciphering = false;
    bool PasswordSettled = false;
    bool CipherStart = false;  // the next chunk starts with the 42-byte header

    // ---- what the readers fill ----
    // The styles read carry only their own values (cleared by the RTF style
    // sheet, set again by a style's own-values group).
    bool StylesOwnValues = true;
    TPar* Par = nullptr;  // the paragraph being filled
    // The list it belongs to (the document's paragraphs unless a story is read).
    TOwnedList<TPar>* ParList = nullptr;
    // Paragraphs of the other stories, until TDoc::Open appends them.
    TOwnedList<TPar> FootnotePars;
    TOwnedList<TPar> EndnotePars;
    TOwnedList<TPar> HeaderFooterPars;
    TList OpenFields;                 // fields whose end has not been read, in the order they opened
    TList FieldsToRemove;             // fields to remove after loading
    TOwnedList<TAutoList> AutoLists;  // the definitions of the automatic lists read
    // Paragraphs of the older numbering that show no number but continue
    // the list around them (RTF's \pnlvlcont).
    std::vector<const TPar*> ContinuedListPars;
    // Set by a reader whose styles hold list numbers (RTF's \\ls) rather
    // than lists: each number with the document list it stands for.
    bool StyleListsAreNumbers = false;
    std::vector<std::pair<int32_t, THandle>> ListNumbers;
    TStyleList CharStyles;  // the character styles read
    TTabTable PendingTabs;  // tab stops being collected
    TBorderSet PendingBorders{};
    TParFormat DefaultParFormat{};
    TCharFormat DefaultCharFormat{};
    // The caret position to restore.
    int32_t CaretPar = 0;
    int32_t CaretOffset = 0;
    // The format the file had before it was autosaved.
    int32_t AutosavedFormat = kNoAutosavedFormat;
    bool ListTableRead = false;   // an RTF list table was read
    bool TablesRead = false;      // a reader read a table
    bool ClipCollection = false;  // the document is the program's clip collection
    // The default template loaded for plain text and Windows Write (its
    // formats start every paragraph of a text file); none when not loaded.
    const TDoc* TemplateDoc = nullptr;

    // ---- detection and containers ----
    int32_t WordTest = 0;                   // 0 not tried, 1 passed, 2 failed
    std::vector<uint8_t> WordFib;           // the first 1536 bytes of the "WordDocument" stream
    IStorage* WordStorage = nullptr;        // the compound file the Word test opened (released with the state)
    std::unique_ptr<TUnpackedZip> Package;  // the zip package opened on the file
    std::u16string PackageFolder;           // the temporary folder the package is bound to
    std::u16string TempCopy;                // a temporary copy of the file
    bool DeleteTempCopy = false;
};

// The zip package of the file being read (opened on the file, or on the
// memory block the document is read from, once); none when it is no
// package.
TUnpackedZip* OpenedPackage(TDocReadState& state);

// ---- the buffer ----

// Moves the unread rest to the buffer's start, reads the next chunk (at
// most kReadChunkSize bytes, never past the file size), zero-pads, sets the
// refill mark and the end-of-input flag and follows the progress. A memory
// block is never refilled. Returns false when a read failed.
bool FillReadBuffer(TDocReadState& state);
// Makes the buffer a zero-padded copy of a memory block: the whole input,
// never refilled. False, with nothing read, for a negative size, a missing
// block or one too large for a buffer.
bool LoadMemoryBlock(TDocReadState& state, const uint8_t* data, int32_t size);
// Deciphers bytes just read from an enciphered document (opening).
void DecipherReadChunk(TDocReadState& state, uint8_t* data, int32_t size);
// Sets the progress display to the bytes consumed (opening).
void ReadProgress(TDocReadState& state);
// The bytes read so far (the position of the read pointer in the input).
inline int64_t ReadPosition(const TDocReadState& state) {
    return state.Consumed + (state.ReadPtr - (state.Buffer ? state.Buffer->Data : state.ReadPtr));
}
// Refills when the read pointer has passed the refill mark.
inline void RefillIfNeeded(TDocReadState& state) {
    if (state.ReadPtr > state.RefillMark && !state.EndOfInput) FillReadBuffer(state);
}

// ---- the reader operations ----

// A UTF-16 unit appended to the current paragraph's text.
void AppendChar(TDocReadState& state, char16_t ch);
// A run of UTF-16 units appended at once.
void AppendChars(TDocReadState& state, std::u16string_view text);
// A special character (TSpecialChar kind) appended to the current paragraph.
void AppendSpecialChar(TDocReadState& state, uint8_t kind);
// Appends a field end code for every field still open, last opened first,
// then removes empty entries from the document's field list.
void CloseOpenFields(TDocReadState& state);
// The language of an RTF language number: 0 the program's default language,
// 1..255 plus 1024, 1024 and above as they are, anything else 1024.
int32_t LanguageFromRtf(int32_t value);
// Makes the names of a style list unique, cuts base-style cycles and
// resolves the toggled attributes (129 for characters, 127 for paragraphs)
// against the base chain.
void ResolveStyleInheritance(TStyleList& styles, const TCharFormat& defaultChars);
// Maps a toggled paragraph property of the Word reader (129) to the
// paragraph form (127).
int8_t ParToggleFromChar(int32_t value);
// Resets a table cell record to the reader's start values.
void InitCellRecord(TTableCell& cell);
// Creates a field from its instruction text (class 0) at the current
// position; nullptr when the instruction names no known field.
TField* CreateFieldFromInstruction(TDocReadState& state, std::u16string_view instruction);
// The field starts in the current paragraph.
bool FieldStartsInCurrentPar(TDocReadState& state, TField* field);
// A package member's name as a path inside the package folder: every "/"
// becomes the folder separator and doubled separators collapse.
std::u16string PackageFilePath(std::u16string_view member);

// ---- the readers ----

// Each returns nonzero on success and 0 on failure; exceptions inside a
// reader are caught by it, and the message of one that says why (any but
// the silent abort) becomes the state's Failure.
int32_t ReadRtf(TDocReadState& state);
// The Word binary reader (Word 97 and later; Word 6/95 in part) over the
// storage and FIB the Word test left in the state.
int32_t ReadWordBinary(TDocReadState& state);
int32_t ReadPlainText(TDocReadState& state);

}  // namespace vlx
