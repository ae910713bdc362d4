#pragma once
// Kerning pairs read from a font's own tables: format 0 subtables of the
// 'kern' table (the Windows and the Apple header), and the pair adjustment
// lookups (formats 1 and 2) that the 'kern' feature of the GPOS table uses.
// Font files come from outside: every offset, count and length is checked
// against the table, and a table that does not hold together is refused as
// a whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vlx::platform::gdi {

// An amount in font units added to the advance of the first glyph.
struct TGlyphKern {
    uint16_t First = 0;
    uint16_t Second = 0;
    int32_t Amount = 0;
    bool operator==(const TGlyphKern&) const = default;
};

// More pairs than this are refused: no real font has them, and expanding
// class-based pairs must not run away.
inline constexpr size_t kMaxKerningPairs = size_t(1) << 20;

// Appends the horizontal format 0 pairs of a 'kern' table. False (and
// nothing appended) when the table is malformed; an empty table is fine.
bool ReadKernTable(std::span<const uint8_t> table, std::vector<TGlyphKern>& out);

// Appends the x-advance adjustments of the first glyph from the pair
// positioning lookups of the 'kern' feature. Only pairs whose glyphs are
// both marked in `wanted` (indexed by glyph; glyphs past its end are not
// wanted) are reported, which bounds the expansion of class pairs. False
// (and nothing appended) when the table is malformed.
bool ReadGposKerning(std::span<const uint8_t> table, std::span<const uint8_t> wanted, std::vector<TGlyphKern>& out);

// Sorts pairs by first and second glyph; of equal pairs the earliest wins.
// Pairs with amount 0 are dropped.
void NormalizeKerning(std::vector<TGlyphKern>& pairs);

}  // namespace vlx::platform::gdi
