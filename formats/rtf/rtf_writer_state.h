#pragma once
// The RTF writer's state and emitters, shared by its source files:
// rtf_writer.cpp (primitives, skeleton, header tables, information group),
// rtf_writer_body.cpp (sections, paragraphs, runs, fields, notes),
// rtf_writer_tables.cpp (row definitions, paragraph and character words)
// and rtf_writer_pictures.cpp (pictures and shapes).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/position.h"
#include "formats/rtf/rtf_words.h"
#include "formats/writer_output.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TField;
class TPar;
class TRegFont;
class TSection;
class TShape;
class TTableRow;
class TAutoList;
struct TBorder;

inline constexpr int32_t kRtfCharsetCount = 9;
inline constexpr int32_t kRtfWesternIndex = 3;

// The number a style is written with: its index, except that 222 is never
// used, since "\sbasedon222" means "no base style"; the styles from index
// 222 on take the next number up.
inline constexpr int32_t kRtfNoBaseStyleNumber = 222;
inline int32_t RtfStyleNumber(int32_t index) { return index < kRtfNoBaseStyleNumber ? index : index + 1; }

class TRtfWriter final {
public:
    explicit TRtfWriter(DocWriterOutput& out);
    // The whole document or range of the options.
    void Run();

    // ---- emission primitives (rtf_writer.cpp) ----
    void Raw(std::string_view text);
    // A literal phrase that ends in a control word.
    void Phrase(std::string_view text);
    void RawChar(char c);
    void Word(TRtfWord w);
    void Group(TRtfWord w);
    void StarGroup(TRtfWord w);
    void Toggle(TRtfWord w, bool on);
    void Value(TRtfWord w, int32_t value);
    void ValueGroup(TRtfWord w, int32_t value);
    void Open() { RawChar('{'); }
    void Close() { RawChar('}'); }
    void Hex(uint8_t b);
    void Unicode(char16_t u);
    // 8-bit text; tabs as "\tab " (hex inside the list table).
    void Text8(std::string_view text);
    void Text16(std::u16string_view text);
    void TextChar8(uint8_t c);
    void Data(const uint8_t* data, int32_t n, bool allowBinary);
    // Data of n bytes that come in pieces: `produce` hands each piece to the
    // sink it is given, so that large data is never held whole.
    using TDataSink = std::function<void(const uint8_t* data, size_t n)>;
    void StreamData(int32_t n, bool allowBinary, const std::function<void(const TDataSink&)>& produce);
    void PlainProperty(TRtfWord w, std::string_view text);
    void DestinationProperty(TRtfWord w, std::u16string_view text);
    void DestinationProperty8(TRtfWord w, std::string_view text);
    void UnicodeAwareProperty(TRtfWord w, std::u16string_view text);
    void LineBreak();

    // ---- header tables and information (rtf_writer.cpp) ----
    void CollectTables();
    void FontTable();
    void ColorTable();
    void StyleSheet();
    void ListTable();
    void InfoGroup();
    void DocumentSettings();
    void NoteSettingsWords(bool endnotes, bool sectionWords, const void* settings);

    // ---- numbering ----
    int32_t ColorIndex(int32_t color) const;
    int32_t FontNumber(int32_t fontHandle) const;
    int32_t FontNumberFor(const TRegFont* font, int32_t charset) const;
    bool IsSymbolFont(int32_t fontHandle) const;
    int32_t ListNumber(int32_t listHandle) const;

    // ---- formats (rtf_writer_tables.cpp) ----
    void WriteCharAttr(int32_t n, int32_t value);
    // Writes each attribute of f (from..to) that differs from CurChar and
    // takes it over.
    void WriteCharDiff(const TCharFormat& f, int32_t from = 0, int32_t to = kCharAttrCount - 1);
    // Every defined attribute (style sheet and list levels).
    void WriteDefinedCharAttrs(const TCharFormat& f);
    void WriteParAttrs(const TParFormat& f, const TParFormat& reference, bool suppressStyle);
    void WriteParFormat(const TParFormat& f);
    void WriteTabStops(int32_t table);
    void WriteBorder(TRtfWord side, const TBorder& b, bool paragraph);
    void WriteRowDefinition(int32_t par, const TDocRange& range);

    // ---- body (rtf_writer_body.cpp) ----
    void Body();
    void ResetState();
    void WriteSectionProps(TSection* s, bool first, const TSection* reference);
    // markersAtEnd: the field markers in front of the end are written too
    // (the end mark of a note's text, which its group's end stands for).
    void WriteRtfPar(int32_t i, int32_t start, int32_t end, bool markersAtEnd = false);
    void WalkPar(TPar& par, int32_t i, int32_t startByte, int32_t endByte, int32_t endPos);
    // carried: the format that the field's first character builds on
    // (CurChar when none).
    void WriteFieldStart(TField* f, TPar& par, int32_t at, const TCharFormat& format,
                         const TCharFormat* carried = nullptr);
    void WriteFieldEnd(TField* f, int32_t parIndex);
    void WriteNote(TField* note);
    void WritePendingNote();
    void WriteTextBlock(TField* block, TRtfWord w, bool firstSection);
    void WriteListLabel(TPar& par);
    void WriteTextChar(char16_t c);
    void WriteSpecialChar(int32_t kind);
    bool TextBlockEmpty(TField* block);

    // ---- pictures and shapes (rtf_writer_pictures.cpp) ----
    void WritePicture(TShape* shape, bool inLine, bool forceNative);
    void WriteShape(TShape* shape, int32_t anchorPar);

    // ---- state ----
    DocWriterOutput& Out;
    TDoc& Doc;
    bool Compact = false;
    bool NativePictures = false;
    bool Binary = false;
    bool ToFile = false;
    uint8_t Flags = 0;
    TDocRange Range{};
    TCharFormat CurChar;
    TParFormat CurPar;
    int32_t CurCharset = kRtfWesternIndex;
    struct TSavedState {
        TCharFormat Char;
        int32_t Charset;
        TParFormat Par;
    };
    std::vector<TSavedState> SavedStates;
    std::vector<TField*> OpenFields;
    // Fields below this index were opened outside the note or header group
    // being written and do not end inside it.
    size_t OpenFieldsFloor = 0;
    bool InStylesheet = false;
    bool WholePar = false;  // the paragraph being walked is written from its start to its end
    // The drop cap whose letters are being written as a paragraph of their
    // own, and the format of the paragraph that follows its end.
    TField* OpenDropCap = nullptr;
    TParFormat DropCapRest{};
    void WriteDropCapPar(TPar& par, TField& cap);
    // The row definition, list label and paragraph format in front of a
    // paragraph's text.
    void WriteParStart(TPar& par, int32_t i, int32_t start);
    bool InListTable = false;
    bool InListText = false;
    bool InSymbolResult = false;
    TField* PendingNote = nullptr;  // the note whose reference mark is being written
    bool InNoteStory = false;
    int32_t NoteDepth = 0;
    int32_t BlockDepth = 0;
    // The number of the "Default Paragraph Font" character style; the note
    // reference styles take the two numbers after it.
    int32_t StyleCount = 0;
    int32_t FirstSectionWritten = -1;
    TSection* RangeSection = nullptr;

    // Fonts: the used fonts in the shared list's order, with their masks
    // of character-set indexes and their numbers per index.
    struct TFontEntry {
        const TRegFont* Font = nullptr;
        uint32_t Mask = 0;
        int32_t Numbers[kRtfCharsetCount] = {};
        bool Symbol = false;
    };
    std::vector<TFontEntry> Fonts;
    std::unordered_map<int32_t, int32_t> FontByHandle;  // font handle -> index in Fonts
    std::vector<TShape*> ListPictures;
    int32_t DefaultFontHandle = 0;
};

// The collapsible-headings option says collapsed headings stay out of files.
bool CollapsedHeadingsKeptOut();

// The character-set index (0..8) a character needs; 0 for any.
inline int32_t ScriptIndexOf(char16_t c) {
    const int32_t k = c < 128 ? 0 : CharsetIndexOfChar(c);
    return k < 0 ? 0 : k;
}

// Whether the character can be written in the code page of the index, and
// as which byte.
bool RtfEncodeChar(char16_t c, int32_t charsetIndex, uint8_t& byte);

}  // namespace vlx
