#pragma once
// Font files themselves: the Unicode blocks that the symbol dialog offers as
// subsets; a font's character map (which characters it covers and which
// glyph draws each); the font files of the installed families, one record
// per style; and font subsets for export.
//
// Everything read from a font file is bounded by the bytes there are: a
// table with counts past its end or offsets outside the file is refused (or
// the readable part taken), never read beyond. Numbers in font files are
// big-endian.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui_texts.h"
#include "platform/types.h"

namespace vlx {

class TMemory;

// ---- Unicode blocks of the Basic Multilingual Plane
struct TUnicodeBlock {
    uint16_t First;
    uint16_t Last;
    TText Name;
};

inline constexpr int32_t kUnicodeBlockCount = 120;
extern const TUnicodeBlock UnicodeBlocks[kUnicodeBlockCount];
inline constexpr int32_t kNoUnicodeBlock = INT32_MIN;  // 0x80000000

// The row of the block holding the code point, or kNoUnicodeBlock.
int32_t UnicodeBlockOf(uint32_t codePoint);

// ---- character maps
enum class TCmapStatus : uint8_t {
    Read,          // a Unicode (or symbol) map was read
    NoUnicodeMap,  // the table has no Windows map of a known format
    Damaged,       // the table is cut short or inconsistent
    Missing,       // the font has no cmap table
};

// Reads the Windows character maps of a cmap table: the covered code points,
// ascending and each once, and with glyphs the parallel glyph ids. Format 4
// maps give the codes from 32 up without 128..159; a format 12 map, when
// allowed, replaces them. A table that gives nothing covers 32..255 (glyph 0
// each); a symbol font mapped from U+F000 up is moved down to 0.
TCmapStatus ParseCharacterMap(std::span<const uint8_t> table, std::vector<char32_t>& chars,
                              std::vector<uint16_t>* glyphs, bool* hasUnicodeMap, bool allowFormat12);
// The same for the font selected into the DC.
TCmapStatus ReadCharacterMap(HDC dc, std::vector<char32_t>& chars, std::vector<uint16_t>* glyphs, bool* hasUnicodeMap,
                             bool allowFormat12);

// ---- font files of the installed families
// Styles.
inline constexpr uint8_t kStyleRegular = 0;
inline constexpr uint8_t kStyleBold = 1;
inline constexpr uint8_t kStyleItalic = 2;
inline constexpr uint8_t kStyleBoldItalic = 3;

inline constexpr size_t kPostScriptNameLength = 124;  // UTF-16 units at most

struct TFontFileRecord {
    std::u16string Path;
    std::u16string PostScriptName;
    uint8_t Style = 0;         // the style asked for
    uint8_t PresentStyle = 0;  // the style the face has
    int32_t FaceIndex = 0;     // inside a collection
};

struct TFontFamilyEntry {
    std::u16string Family;
    int32_t File = 0;  // index in TFontFiles::Files
};

struct TFontFiles {
    // Sorted by family name without regard to case; every family has an
    // entry for each of the four styles.
    std::vector<TFontFamilyEntry> Families;
    std::vector<TFontFileRecord> Files;

    // The record of a family's style; nullptr when the family is unknown.
    const TFontFileRecord* Find(std::u16string_view family, uint8_t style) const;
};

// Scans the folders fontconfig takes fonts from.
void ScanFontFiles(TFontFiles& out);
// Scans the files of the given folders (not their subfolders).
void ScanFontFolders(const std::vector<std::u16string>& folders, TFontFiles& out);
// Reads one font file, or the same bytes from memory, adding an entry and a
// record for every family name of each face; the number of faces taken.
// Unreadable and damaged files add nothing.
int32_t AddFontFile(std::u16string_view path, TFontFiles& out);
int32_t AddFontFileData(std::span<const uint8_t> data, std::u16string_view path, TFontFiles& out);
// Sorts the families and gives every family its four styles.
void CompleteFontFamilies(TFontFiles& out);
void FreeFontFiles(TFontFiles& files);

// ---- subsets
enum class TSubsetResult : uint8_t {
    Subset,      // the buffer holds the subset
    Unchanged,   // the subsetter refused the font: the buffer holds the file
    Unreadable,  // the file could not be read: the buffer is empty
};

// Loads the file into buffer and replaces it with the subset that keeps the
// glyphs (with their ids; faceIndex picks the face of a collection). With
// rebuild, the subset keeps only the tables a PDF needs of a TrueType or
// compact-outline font. cmapOffset: the offset of the subset's cmap table,
// 0 when it has none.
TSubsetResult SubsetFontFile(std::u16string_view path, std::span<const uint16_t> glyphs, int32_t faceIndex,
                             uint32_t& cmapOffset, TMemory& buffer, bool rebuild);
// The same on font bytes in memory (in place).
TSubsetResult SubsetFontData(std::span<const uint16_t> glyphs, int32_t faceIndex, uint32_t& cmapOffset, TMemory& buffer,
                             bool rebuild);

}  // namespace vlx
