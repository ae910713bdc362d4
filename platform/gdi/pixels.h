#pragma once
// Pixels in every format the drawing layer keeps: a raw pixel is the value a
// surface stores (a colour-table index, a 16-bit word, or the 24 or 32 bits
// of blue, green and red), widened to 32 bits. Raster operations work on raw
// values, bit by bit, as they do on Windows: inverting an 8-bit pixel
// inverts its index.

#include <cstdint>
#include <vector>

#include "platform/gdi/objects.h"

namespace vlx::platform::gdi {

// The bits a raw pixel of this depth has.
inline uint32_t RawMask(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

COLORREF RawToColor(const TPixelFormat& format, uint32_t raw);
// The raw value nearest to an RGB colour (flags in the high byte ignored).
uint32_t ColorToRaw(const TPixelFormat& format, COLORREF color);
// Index of the entry nearest to a colour.
uint32_t NearestIndex(const std::vector<RGBQUAD>& colors, COLORREF color);

// Colour to raw value with a cache, for converting many pixels into an
// indexed format.
class TColorMapper {
public:
    explicit TColorMapper(const TPixelFormat& format);
    uint32_t Map(COLORREF color);

private:
    const TPixelFormat& Format_;
    std::vector<uint64_t> Cache_;  // colour + 1 in the high half, raw in the low half
};

uint32_t ReadPixel(const TSurface& s, int x, int y);
void WritePixel(const TSurface& s, int x, int y, uint32_t raw);
// Raw values of pixels x0 .. x0 + n - 1 of row y (rows counted from the top).
void UnpackRow(const TSurface& s, int y, int x0, int n, uint32_t* out);
void PackRow(const TSurface& s, int y, int x0, int n, const uint32_t* in);

// ---- raster operations
// Combines n destination pixels with source and pattern pixels in place.
using TRopRow = void (*)(uint32_t* d, const uint32_t* s, const uint32_t* p, int n);
TRopRow RopRow(uint8_t rop3);
// The three-operand code that does what a pen mix (R2_*) does.
uint8_t Rop2ToRop3(int rop2);
inline uint8_t RopIndex(DWORD rop) { return uint8_t((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t r) { return (((r >> 2) ^ r) & 0x33) != 0; }
inline bool RopUsesPattern(uint8_t r) { return (((r >> 4) ^ r) & 0x0F) != 0; }
inline bool RopUsesDest(uint8_t r) { return (((r >> 1) ^ r) & 0x55) != 0; }

// Per-thread scratch rows, so the inner loops allocate nothing.
uint32_t* ScratchRow(int which, size_t n);

// Standard formats.
TPixelFormat Format32();
TPixelFormat FormatMonoDdb();
// The colour table a format of this depth gets when none is given: black
// and white; the 16 standard colours; the 256-entry halftone table.
std::vector<RGBQUAD> DefaultColorTable(int bpp);

}  // namespace vlx::platform::gdi
