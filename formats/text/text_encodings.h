#pragma once
// The text encodings and line-end styles of plain-text documents: one table
// for the text reader, the text writer and the file-conversion dialog, and
// the conversions between UTF-16 and the bytes of each encoding.
//
// Encodings (the document's TextEncoding, the saving options' Encoding):
//   0 UTF-8 without byte-order mark, 1 UTF-8 with byte-order mark,
//   2 UTF-16 little-endian, 3 UTF-16 big-endian (both with a byte-order
//   mark), 4..11 the Windows code pages 1250..1257.
// Line-end styles (TextLineEnd, LineEnds): 0 CR LF, 1 CR, 2 LF, 3 LF CR.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ui_texts.h"

namespace vlx {

enum TTextEncoding : int32_t {
    kEncodingUtf8 = 0,
    kEncodingUtf8Bom = 1,
    kEncodingUtf16LE = 2,
    kEncodingUtf16BE = 3,
    kEncodingCp1250 = 4,
    kEncodingCp1251 = 5,
    kEncodingCp1252 = 6,
    kEncodingCp1253 = 7,
    kEncodingCp1254 = 8,
    kEncodingCp1255 = 9,
    kEncodingCp1256 = 10,
    kEncodingCp1257 = 11,
};
inline constexpr int32_t kTextEncodingCount = 12;
inline constexpr int32_t kFirstCodePageEncoding = kEncodingCp1250;

enum TLineEndStyle : uint8_t {
    kLineEndCrLf = 0,
    kLineEndCr = 1,
    kLineEndLf = 2,
    kLineEndLfCr = 3,
};
inline constexpr int32_t kLineEndStyleCount = 4;

// One row of the encoding table.
struct TTextEncodingInfo {
    int32_t Code;
    TText Name;                  // the entry of the conversion dialog's lists
    uint32_t CodePage;           // 65001 UTF-8, 1200/1201 UTF-16 LE/BE, else 1250..1257
    std::string_view ByteOrder;  // the byte-order mark written before the text
    uint8_t UnitBytes;           // 2 for UTF-16, else 1
};

bool IsValidTextEncoding(int32_t code);
bool IsValidLineEndStyle(int32_t style);
// The row of a valid code; an invalid one gives the row of encoding 0.
const TTextEncodingInfo& TextEncodingInfo(int32_t code);
inline bool IsUtf8Encoding(int32_t code) { return code == kEncodingUtf8 || code == kEncodingUtf8Bom; }
inline bool IsUtf16Encoding(int32_t code) { return code == kEncodingUtf16LE || code == kEncodingUtf16BE; }
inline bool IsCodePageEncoding(int32_t code) { return code >= kFirstCodePageEncoding && code < kTextEncodingCount; }
// 1250 + (code - 4) for the code-page encodings; 0 for the others.
uint32_t CodePageOfEncoding(int32_t code);
// The encoding of a Windows code page 1250..1257, UTF-8 (65001: 0) or
// UTF-16 (1200: 2, 1201: 3); -1 for any other page.
int32_t EncodingOfCodePage(uint32_t codePage);
// The mark written before text of the encoding (empty for 0 and 4..11).
std::string_view ByteOrderMark(int32_t code);
// The encoding's and the line-end style's names as the dialog lists them.
std::string TextEncodingName(int32_t code);
std::string LineEndStyleName(int32_t style);

// The line end of a style as UTF-16 units (CR 13, LF 10).
std::u16string_view LineEndUnits(int32_t style);

// ---- writing ----

// Appends the bytes of text in the encoding, without a byte-order mark and
// without touching line ends. UTF-8 joins a high surrogate and the low
// surrogate after it into one four-byte character and writes a lone
// surrogate as U+FFFD. A code page writes units below 128 as they are and
// others through the page, a character it lacks as its best fit or "?".
void AppendEncoded(std::u16string_view text, int32_t encoding, std::string& out);
// Appends one line end of the style in the encoding.
void AppendLineEnd(int32_t style, int32_t encoding, std::string& out);
// The byte of a UTF-16 unit in a code-page encoding (4..11), as above.
uint8_t EncodeCodePageUnit(int32_t encoding, char16_t unit);

// ---- reading ----

// The UTF-16 unit of a byte in a code-page encoding (4..11); bytes the page
// leaves undefined give U+FFFD.
char16_t DecodeCodePageByte(int32_t encoding, uint8_t byte);
// Appends the text of bytes in the encoding (a byte-order mark at the start
// is not skipped: strip it first). UTF-8 decodes each well-formed sequence
// of one to four bytes and each maximal ill-formed part as U+FFFD, so a
// stray byte never swallows the bytes after it; UTF-16 decodes units in the
// encoding's byte order, a lone trailing byte as U+FFFD.
void AppendDecoded(std::string_view bytes, int32_t encoding, std::u16string& out);

}  // namespace vlx
