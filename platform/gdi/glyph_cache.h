#pragma once
// The glyph cache: the coverage rows of rendered glyphs, relative to the
// whole-pixel part of the origin, by face, glyph, linear map, emboldening
// and the origin's 1/64-pixel phase. Bounded in memory: the least recently
// painted glyphs go first. Used under FontLock().

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlx::platform::gdi {

struct TGlyphKey {
    uint64_t Face = 0;  // TFace::Id
    uint32_t Glyph = 0;
    uint8_t PhaseX = 0, PhaseY = 0;           // 1/64 pixel, 0..63 (y in FreeType's upward grid)
    uint64_t XX = 0, XY = 0, YX = 0, YY = 0;  // bit patterns of the linear map
    uint64_t Embolden = 0;
    bool operator==(const TGlyphKey&) const = default;
};

// A glyph's coverage: a block of values, a byte a pixel, whose top left
// pixel is (Left, Top) relative to the whole-pixel origin, y growing
// downwards; cut to the pixels with ink.
struct TCachedGlyph {
    std::vector<uint8_t> Alpha;  // Width x Height, by rows
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Direct = false;  // too large to keep: rendered every time
};

// Glyphs whose box is wider or taller than this are rendered every time.
inline constexpr int kMaxCachedGlyphSide = 512;
// Memory the cache may hold.
inline constexpr size_t kGlyphCacheBudget = size_t(12) << 20;

// The glyph of a key, made the most recent; null when absent or the cache
// is off.
const TCachedGlyph* FindCachedGlyph(const TGlyphKey& key);
// Keeps a glyph's rows (copied), evicting the oldest glyphs beyond the budget.
const TCachedGlyph* StoreCachedGlyph(const TGlyphKey& key, const TCachedGlyph& glyph);
bool GlyphCacheEnabled();

}  // namespace vlx::platform::gdi
