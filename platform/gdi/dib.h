#pragma once
// Device-independent bitmaps in memory: headers checked before anything is
// read or allocated, run-length data decoded within its bounds, and the
// conversion of pixel rows between formats.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/pixels.h"

namespace vlx::platform::gdi {

struct TDibInfo {
    int Width = 0;
    int Height = 0;  // rows, positive
    bool TopDown = false;
    DWORD Compression = BI_RGB;
    TPixelFormat Format;
    int64_t Stride = 0;
    int64_t ImageBytes = 0;     // bytes of bits the header describes
    size_t InfoBytes = 0;       // header, masks and colour table
    bool Core = false;          // a 12-byte header with three-byte colours
    BITMAPINFOHEADER Header{};  // the header as read (a core header widened)
};

// Checks a header and its colour table. `available` bounds the bytes of
// `info` (SIZE_MAX when the caller vouches for its memory). Colour tables of
// DIB_PAL_COLORS index `palette` (nullptr: refused).
bool ParseBitmapInfo(const void* info, size_t available, UINT usage, const std::vector<PALETTEENTRY>* palette,
                     TDibInfo& out);

// The uncompressed bits of a DIB as a surface over the caller's memory.
TSurface DibSurface(const TDibInfo& dib, const void* bits);

// Decodes RLE8 or RLE4 data of `size` bytes into a top-down surface of
// indexes; pixels the data skips stay 0. False on a format that is not RLE.
bool DecodeRle(const TDibInfo& dib, const uint8_t* data, size_t size, std::vector<uint8_t>& storage, TSurface& out);

// How blits map colours to and from monochrome device bitmaps: the bits of a
// monochrome source become the destination's text colour (0) and
// background colour (1); a colour source written to a one-bit destination
// gives 1 where it has the source DC's background colour.
struct TMonoRules {
    bool Enabled = false;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    COLORREF SourceBkColor = 0xFFFFFF;
};

// Converts raw pixels of one format to raw pixels of another.
class TConverter {
public:
    TConverter(const TPixelFormat& src, const TPixelFormat& dst, const TMonoRules& rules = {});
    void Convert(const uint32_t* in, uint32_t* out, int n);
    uint32_t One(uint32_t raw);
    bool Identity() const { return Mode_ == TMode::Identity; }

private:
    enum class TMode { Identity, Table, MonoDest, Direct, Generic };
    TMode Mode_ = TMode::Generic;
    const TPixelFormat& Src_;
    TColorMapper Mapper_;
    std::vector<uint32_t> Table_;
    uint32_t SourceBkRaw_ = 0;
    uint32_t SourceMask_ = 0xFFFFFFFF;
};

// Copies rows of one surface into another, converting colours: the
// rectangle of `src` at (sx, sy) sized w x h goes to (dx, dy) of `dst`.
// The caller keeps both rectangles inside their surfaces.
void CopyPixels(const TSurface& src, int sx, int sy, const TSurface& dst, int dx, int dy, int w, int h,
                const TMonoRules& rules = {});

}  // namespace vlx::platform::gdi
