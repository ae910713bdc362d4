#pragma once
// The writer output context: what every writer started by TDoc::Save shares
// for one save. It is the byte sink (a file through a pooled 64 KB buffer,
// or the caller's memory block), the counters and progress display, and the
// fonts, colours and lists in use, numbered for the writers' tables.
//
// File output goes to a handle that TDoc::Save gives the context (the
// replacement file beside the document's file); a failed write asks Retry
// or Cancel, and a retry writes the block again from where it started.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/position.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "platform/types.h"

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TPar;
class TRegFont;

// Bits of TDocSavingOptions::Flags.
enum TSaveFlags : uint8_t {
    soCopy = 0x01,           // a copy: no revision stamp, the document's saved state stays
    soWebPage = 0x02,        // a web page, whatever Format says
    soNoParAfterRow = 0x04,  // no paragraph mark after a row the range closes
    soKeepRowOpen = 0x08,    // a range ending at a cell end leaves its row open
    soTextOnly = 0x10,       // fields, bookmarks, note references and shapes as text only
    soShapesOnly = 0x20,     // only the floating shapes
    soNoInfo = 0x40,         // no information group, settings, separators (RTF kept in settings)
};

// What TDoc::Save writes, where and how.
struct TDocSavingOptions {
    uint8_t ToMemory = 0;        // 0 the document's file, 1 append to Dest
    uint8_t LineEnds = 0;        // line-end style of plain text
    uint8_t Flags = 0;           // TSaveFlags
    TDocRange Range{};           // the text to write
    int32_t Format = 0;          // TDocFormat of the output
    int32_t Encoding = 0;        // text encoding of plain text
    TMemory* Dest = nullptr;     // destination block when ToMemory is 1, not owned
    std::u16string DisplayName;  // the name in the progress text of Safe Copies and backups
};

// Results of TDoc::Save and the writers.
inline constexpr uint8_t kSaveDone = 0;
inline constexpr uint8_t kSaveFailed = 2;

// The bytes of enciphered output (format 4) are enciphered in place, block
// by block, before they go to the file; the first 42 bytes of the file (the
// header) stay plain.
inline constexpr int32_t kEncipheredHeaderSize = 42;

// Text-only saves of ranges of one document, one after another, while the
// document changes only by what those ranges copy (the heading copies of a
// table of contents): the first collects the fonts, colours and lists of
// the whole document, each later one starts from what the saves before it
// collected and adds what the styles, the rows written and its own range
// use, instead of reading every paragraph again. Their tables may so hold
// fonts and colours that the range does not use, as a save of a range
// always may. One lives on the stack around such saves.
class TSharedWriterTables final {
public:
    explicit TSharedWriterTables(TDoc& doc);
    ~TSharedWriterTables();
    TSharedWriterTables(const TSharedWriterTables&) = delete;
    TSharedWriterTables& operator=(const TSharedWriterTables&) = delete;

private:
    friend class DocWriterOutput;
    struct TTables;
    TDoc& Doc;
    TSharedWriterTables* Outer;
    std::unique_ptr<TTables> Tables;
};

class DocWriterOutput final {
public:
    static constexpr int32_t kBufferCapacity = 0x10000;

    // A context for one save of doc; file output needs File set before the
    // first flush. Takes the buffer from the pool for file output.
    DocWriterOutput(TDoc& doc, const TDocSavingOptions& options);
    ~DocWriterOutput();
    DocWriterOutput(const DocWriterOutput&) = delete;
    DocWriterOutput& operator=(const DocWriterOutput&) = delete;

    TDoc* Doc = nullptr;
    TMemory* Buffer = nullptr;  // pooled output buffer (file output only)
    int32_t FilePos = 0;        // bytes already written to the file
    int32_t Buffered = 0;       // bytes waiting in Buffer
    int32_t ParCount = 0;       // paragraphs written so far (progress)
    // A control word was the last thing emitted and a following letter or
    // digit would extend it (RTF writer).
    uint8_t NeedSpace = 0;
    // Colours in output order (0x00BBGGRR values); entry 0 is the automatic
    // colour. A colour's number in the output is its index here.
    TList Colors;
    uint8_t HasFootnotes = 0;
    uint8_t HasEndnotes = 0;
    uint8_t WriteTables = 0;  // tables are written with their structure
    TDocSavingOptions Options;

    // Where file output goes, and the name for messages about it.
    HANDLE File = INVALID_HANDLE_VALUE;
    std::u16string FileName;
    // Enciphers a block in place (format 4); set by the enciphered save.
    std::function<void(uint8_t* data, int32_t n)> Encipher;

    bool ToFile() const { return Options.ToMemory == 0; }

    // ---- emission ----
    void EmitBytes(const void* data, int32_t n);
    void EmitByte(uint8_t b) {
        NeedSpace = 0;
        if (!ToFile() || Buffered >= kBufferCapacity) {
            EmitBytes(&b, 1);
            return;
        }
        Buffer->Data[Buffered++] = b;
    }
    void EmitWord(uint16_t w) {
        NeedSpace = 0;
        const uint8_t bytes[2] = {uint8_t(w & 0xFF), uint8_t(w >> 8)};
        EmitBytes(bytes, 2);
    }
    void EmitString(std::string_view s) { EmitBytes(s.data(), int32_t(s.size())); }
    // Writes the buffered bytes to the file.
    void FlushOutput();

    // ---- progress ----
    void BeginSaveProgress();
    void ReportProgress();
    void EndSaveProgress(bool success);

    // ---- fonts, colours and lists in use (formats below 6) ----
    // Marks the fonts and lists in use and fills Colors.
    void CollectFontsAndColors();
    // Adds a colour unless it is there or undefined.
    void AddColor(int32_t color);
    // The colour's number in Colors; 0 (automatic) for one not there.
    int32_t ColorNumber(int32_t color) const;
    bool IsFontUsed(const TRegFont* font) const;
    // The character-set bits (index table of the RTF writer) of characters
    // at or above 128 written in the font.
    uint32_t FontCharsetMask(const TRegFont* font) const;
    void MarkFontUsed(const TRegFont* font);
    void AddFontCharset(const TRegFont* font, int32_t charsetIndex);
    // The fonts in use, in order of first use.
    const std::vector<const TRegFont*>& UsedFonts() const { return FontOrder; }
    // The lists in use in document order, and each one's number from 1
    // ("\ls"); 0 for a list not in use.
    const std::vector<const TAutoList*>& UsedLists() const { return ListOrder; }
    int32_t ListNumber(const TAutoList* list) const;
    void MarkListUsed(const TAutoList* list);

    // True when a header, footer or note text block (a field of class 5 or 2)
    // holds nothing but one empty paragraph.
    bool IsEmptyTextBlock(TField* field) const;

private:
    void WriteBlock(const uint8_t* data, int32_t n);
    // The parts of CollectFontsAndColors.
    void CollectStyles();
    void CollectTableRows();
    void CollectPar(TPar& par, bool rtf);
    void CollectListLevels(size_t fromList);

    std::unordered_map<const TRegFont*, uint32_t> FontMasks;
    std::vector<const TRegFont*> FontOrder;
    std::unordered_map<const TAutoList*, int32_t> ListNumbers;
    std::vector<const TAutoList*> ListOrder;
    bool ProgressShown = false;
};

// The character-set index (1..8, the RTF writer's table: 3 Western, 1
// Central European, 2 Cyrillic, 4 Greek, 5 Turkish, 6 Hebrew, 7 Arabic,
// 8 Baltic) of a character at or above 128: the first of the Windows code
// pages 1252, 1250, 1251, 1253..1257 that holds it exactly; -1 for none.
int32_t CharsetIndexOfChar(char16_t ch);

// Asks whether to retry a failed write of file ("Error writing file "%s"."
// with Retry and Cancel); true for Retry.
extern std::function<bool(std::u16string_view fileName)> AskRetryWrite;

}  // namespace vlx
