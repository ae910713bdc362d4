#pragma once
// Format records: the character format (23 attributes of 32 bits, the same
// attributes that the attribute escapes of paragraph text set), the packed
// 40-byte paragraph format, and the 140-byte border set; their process-wide
// default records; the merge and difference operations used when formats are
// combined over a selection or compared with a style; and the two shared
// find-or-append tables that turn a character format into a byte offset and a
// border set into a small index.
//
// An attribute is undefined (not set, or different across a selection) when
// it holds 0x80000000 in a 32-bit attribute, 0x8000 in a 16-bit one and 0x80
// in an 8-bit one. Numbered access to the paragraph attributes, which have
// three widths, is in graphics/format_attributes.h.
//
// The shared tables and the default records belong to the UI thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/handles.h"

namespace vlx {

inline constexpr int32_t kUndefined32 = INT32_MIN;  // 0x80000000
inline constexpr int32_t kUndefined16 = 0x8000;
inline constexpr int32_t kUndefined8 = 0x80;

// A character attribute that is switched on: set, and neither off nor
// undefined.
inline constexpr bool IsAttrOn(int32_t value) { return value != 0 && value != kUndefined32; }

inline constexpr int32_t kAutoColor = int32_t(0xFF000000);
inline constexpr int32_t kNoHighlight = int32_t(0xFE000000);

// The character attributes by number; the number is also the code of the
// escape that sets the attribute in paragraph text.
enum TCharAttr : int32_t {
    kCharFont = 0,  // handle of a TRegFont
    kCharSize = 1,  // half points
    kCharBold = 2,
    kCharItalic = 3,
    kCharStrike = 4,
    kCharDoubleStrike = 5,
    kCharUnderline = 6,       // underline kind, 0 none
    kCharUnderlineColor = 7,  // colour; kAutoColor automatic
    kCharStyle = 8,           // index in the document's style list; -1 none
    kCharSmallCaps = 9,
    kCharAllCaps = 10,
    kCharShadow = 11,
    kCharOutline = 12,
    kCharEmboss = 13,
    kCharEngrave = 14,
    kCharColor = 15,           // colour; kAutoColor automatic
    kCharHighlight = 16,       // colour; kAutoColor automatic, kNoHighlight none
    kCharVerticalScript = 17,  // 0 normal, 1 superscript, 2 subscript
    kCharScale = 18,           // percent, 100 normal
    kCharSpacing = 19,         // twips, signed
    kCharVerticalOffset = 20,  // points, positive up
    kCharKerning = 21,         // kerning from this size on, half points; 0 none
    kCharLanguage = 22,        // Windows language id
};
inline constexpr int32_t kCharAttrCount = 23;

struct TCharFormat {
    int32_t Attr[kCharAttrCount];

    int32_t& operator[](int32_t n) { return Attr[n]; }
    int32_t operator[](int32_t n) const { return Attr[n]; }
};
static_assert(sizeof(TCharFormat) == 92);

// The paragraph format: 24 signed attributes packed without alignment, in
// the order and at the byte offsets fixed for every record of the program
// (content streams, undo records and paragraphs carry the same 40 bytes).
// The record has no padding, so byte-wise comparison and copying hold. Read
// and write its members by value; do not take their address.
struct __attribute__((packed)) TParFormat {
    int16_t FirstIndent;       // 0: first-line indent, twips (negative = hanging)
    int16_t LeftIndent;        // 1: twips
    int16_t LineSpacing;       // 2: rule 0: twips (negative exactly, positive at least); else 240ths of a line
    int16_t LineRule;          // 3: 0 absolute, any other value multiple
    int16_t RightIndent;       // 4: twips
    int8_t Alignment;          // 5: 0 left, 1 centred, 2 right, other justified
    int8_t KeepWithNext;       // 6
    int8_t KeepTogether;       // 7
    int8_t PageBreakBefore;    // 8
    int8_t WidowControl;       // 9
    int8_t NoHyphenation;      // 10
    int16_t SpaceBefore;       // 11: twips; -20 automatic
    int16_t SpaceAfter;        // 12: twips; -20 automatic
    int8_t ContextualSpacing;  // 13: no space between paragraphs of the same style
    int8_t NoLineNumbers;      // 14
    int16_t Style;             // 15: index in the document's style list
    int8_t OutlineLevel;       // 16: 0..8 heading levels, 9 body text
    int16_t TabTable;          // 17: index in the tab manager, 0 none
    int32_t List;              // 18: handle of a TAutoList, 0 none
    int8_t ListLevel;          // 19: 0..8
    int8_t InTable;            // 20: 0 outside tables, 1 in a table cell
    int8_t Collapsed;          // 21: the heading's block is collapsed
    int16_t Borders;           // 22: index in the border-set table, 0 no borders
    int32_t Shading;           // 23: shading colour, negative none
};
static_assert(sizeof(TParFormat) == 40);
static_assert(offsetof(TParFormat, TabTable) == 25 && offsetof(TParFormat, List) == 27 &&
              offsetof(TParFormat, Borders) == 34 && offsetof(TParFormat, Shading) == 36);
inline constexpr int32_t kParAttrCount = 24;
inline constexpr int32_t kParFormatSize = 40;

// One paragraph or cell border: seven signed 32-bit values.
struct TBorder {
    int32_t Width = 0;    // twips
    int32_t Style = 0;    // 255 no border
    int32_t Color = 0;    // kAutoColor automatic
    int32_t Spacing = 0;  // twips, 0 .. 620 in the shared table
    // Carried and copied with the border but not compared here; their
    // meaning belongs to the code that sets them (cell borders keep derived
    // widths in them).
    int32_t Extra[3] = {0, 0, 0};
};
inline constexpr int32_t kNoBorderStyle = 255;
// The room a border takes beside the text: its width plus its spacing, in
// twips, kept within 0..31680 (22 inches) so that hostile values cannot
// overflow the line heights they are added to.
inline int32_t BorderExtent(const TBorder& b) {
    const int64_t extent = int64_t(b.Width) + b.Spacing;
    return int32_t(extent < 0 ? 0 : extent > 31680 ? 31680 : extent);
}
inline constexpr int32_t kMaxBorderSpacing = 620;

enum TBorderSide : int32_t { kBorderLeft = 0, kBorderTop, kBorderRight, kBorderBottom, kBorderInside };

struct TBorderSet {
    TBorder Sides[5];  // left, top, right, bottom, inside (between paragraphs of one group)
};
static_assert(sizeof(TBorderSet) == 140);

// The process-wide format records, made on first use.
const TCharFormat& DefaultCharFormat();      // Times New Roman, 12 pt, automatic colours, scale 100
const TCharFormat& UndefinedCharFormat();    // all 23 attributes undefined
const TCharFormat& DefaultBaseCharFormat();  // the default with font and size undefined
const TParFormat& DefaultParFormat();        // single line spacing, body text, no shading
const TParFormat& UndefinedParFormat();      // all 24 attributes undefined
const TParFormat& StyleBaseParFormat();      // the base of style formats, with widow control
const TParFormat& StyleBaseParFormatNoWidow();
const TParFormat& TableCellParFormat();  // the default with InTable = 1

// The program's default language, the language of the default character
// format and of the default base format.
int32_t ProgramDefaultLanguage();
void SetProgramDefaultLanguage(int32_t language);

// Character formats.
int32_t FindOrAddCharFormat(const TCharFormat& format);
// Copies the entry at a byte offset that FindOrAddCharFormat returned;
// an offset that no call returned gives the default character format.
void LoadSharedCharFormat(int32_t offset, TCharFormat& format);
// Number of entries of the shared character-format table.
int32_t SharedCharFormatCount();

inline bool SameCharFormat(const TCharFormat& a, const TCharFormat& b) {
    return std::memcmp(&a, &b, sizeof(TCharFormat)) == 0;
}
void ClearCharFormat(TCharFormat& f);
void SetDefaultCharFormat(TCharFormat& f);
void SetDefaultCharFormatArial(TCharFormat& f);
bool IsCharFormatEmpty(const TCharFormat& f);
bool HasUndefinedCharAttr(const TCharFormat& f);
void FillUndefinedCharAttrs(TCharFormat& f, const TCharFormat& base);
void MergeCharFormat(TCharFormat& f, const TCharFormat& changes);
void UndefineDifferingCharAttrs(TCharFormat& f, const TCharFormat& other);
void ExcludeEqualCharAttrs(TCharFormat& f, const TCharFormat& reference);

// Paragraph formats.
inline bool SameParFormat(const TParFormat& a, const TParFormat& b) {
    return std::memcmp(&a, &b, sizeof(TParFormat)) == 0;
}
void ClearParFormat(TParFormat& f);
void SetDefaultParFormat(TParFormat& f);
bool IsParFormatEmpty(const TParFormat& f);
void FillUndefinedParAttrs(TParFormat& f, const TParFormat& base);
void MergeParFormat(TParFormat& f, const TParFormat& changes);
void UndefineDifferingParAttrs(TParFormat& f, const TParFormat& other);
void ExcludeEqualParAttrs(TParFormat& f, const TParFormat& reference);

// Border sets. Entry 0 of the shared table is "no borders".
void InitBorderSet(TBorderSet& set);
int32_t InternBorderSet(const TBorderSet& set);
// A copy of entry index; an index outside the table gives entry 0.
TBorderSet GetBorderSet(int32_t index);
int32_t BorderSetCount();

}  // namespace vlx
