#pragma once
// Numbered access to the 24 paragraph-format attributes, whatever their width,
// the 9-byte escapes by which formats and objects are written into text
// buffers and content streams, and the format brush's two records.
//
// An escape is: the 16-bit value 0, one code byte, a 32-bit value, the 16-bit
// value 1, all little-endian and unaligned. Codes 0..22 set character
// attribute n; 23..27 are objects that take one position in the text; 28 and
// 29 mark the start and end of a field.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/memory.h"
#include "graphics/format_records.h"

namespace vlx {

// Byte offset and width (1, 2 or 4 bytes) of paragraph attribute n.
inline constexpr uint8_t kParAttrOffsets[kParAttrCount] = {0,  2,  4,  6,  8,  10, 11, 12, 13, 14, 15, 16,
                                                           18, 20, 21, 22, 24, 25, 27, 31, 32, 33, 34, 36};
inline constexpr uint8_t kParAttrWidths[kParAttrCount] = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2,
                                                          2, 1, 1, 2, 1, 2, 4, 1, 1, 1, 2, 4};

enum TParAttr : int32_t {
    kParFirstIndent = 0,
    kParLeftIndent,
    kParLineSpacing,
    kParLineRule,
    kParRightIndent,
    kParAlignment,
    kParKeepWithNext,
    kParKeepTogether,
    kParPageBreakBefore,
    kParWidowControl,
    kParNoHyphenation,
    kParSpaceBefore,
    kParSpaceAfter,
    kParContextualSpacing,
    kParNoLineNumbers,
    kParStyle,
    kParOutlineLevel,
    kParTabTable,
    kParList,
    kParListLevel,
    kParInTable,
    kParCollapsed,
    kParBorders,
    kParShading,
};

// The attribute as a signed 32-bit value; kUndefined32 when it holds the
// undefined value of its width.
int32_t GetParAttr(const TParFormat& f, int32_t n);
bool IsParAttrUndefined(const TParFormat& f, int32_t n);
// Stores the value truncated to the attribute's width; kUndefined32 stores
// the width's undefined value.
void SetParAttr(TParFormat& f, int32_t n, int32_t value);
void CopyParAttr(TParFormat& dest, int32_t n, const TParFormat& source);
void ClearParAttr(TParFormat& f, int32_t n);

// The 40 bytes of a paragraph format as every record carries them, written
// and read attribute by attribute.
void StoreParFormat(uint8_t* dest, const TParFormat& f);
TParFormat LoadParFormat(const uint8_t* source);

// Escapes.
inline constexpr int32_t kEscapeSize = 9;

enum TEscapeCode : uint8_t {
    // 0..22: the character attributes (TCharAttr).
    kEscSpecialChar = 23,   // value: the kind in the low byte
    kEscSectionBreak = 24,  // value: handle of the TSection that the break ends
    kEscCellEnd = 25,       // value: 0
    kEscRowEnd = 26,        // value: handle of the row's TTableRow
    kEscObject = 27,        // value: handle of the in-line TShape
    kEscFieldStart = 28,    // value: handle of the TField
    kEscFieldEnd = 29,      // value: handle of the same TField
};

// The byte of a tab's escape above its kind: line filling writes the
// resolved alignment and leader of the tab's stop there (alignment + 16 *
// leader) for the painter. It is layout state, not text.
inline constexpr int32_t kTabLayoutByte = 4;

inline bool IsAttributeCode(uint8_t code) { return code < kEscSpecialChar; }
inline bool IsPositionCode(uint8_t code) { return code >= kEscSpecialChar && code <= kEscObject; }
inline bool IsFieldMarkerCode(uint8_t code) { return code == kEscFieldStart || code == kEscFieldEnd; }

// Unaligned little-endian access to the items of a text buffer.
inline uint16_t ReadUnit(const uint8_t* p) {
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
}
inline int32_t ReadInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void WriteUnit(uint8_t* p, uint16_t u) { std::memcpy(p, &u, 2); }
inline void WriteInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The code and value of the escape that starts at p.
inline uint8_t EscapeCode(const uint8_t* p) { return p[2]; }
inline int32_t EscapeValue(const uint8_t* p) { return ReadInt(p + 3); }
void WriteEscape(uint8_t* p, uint8_t code, int32_t value);

void AppendCodeEscape(TMemory& buffer, uint8_t code, int32_t value);
void InsertCodeEscape(TMemory& buffer, int32_t offset, uint8_t code, int32_t value);
// For n = 0..22 in order, an escape for every defined value that (with a
// base) differs from the base's value.
void AppendCharFormatCodes(TMemory& buffer, const TCharFormat& format, const TCharFormat* base);
// A paragraph end of a content stream: the code units U+001D and U+001E,
// then the 40 bytes of the format of the paragraph that ends there.
void AppendParBreakRecord(TMemory& buffer, const TParFormat& format);

// The format brush.
struct TBrushParRecord {
    TParFormat Format;    // list, level, table, style, outline and collapse undefined
    std::u16string Text;  // a style name or empty
    TMemory Extra;        // emptied on every store
};
const TCharFormat& BrushCharFormat();
TBrushParRecord& BrushParRecord();
void SetBrushCharFormat(const TCharFormat& format);
void SetBrushParFormat(const TParFormat& format, std::u16string_view text);

}  // namespace vlx
