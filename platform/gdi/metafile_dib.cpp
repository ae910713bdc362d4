// Bitmaps from the DIBs that metafile records carry: checked against the
// record, copied to aligned memory, and turned into the bitmaps and source
// DCs the blits and brushes need.

#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_play.h"

namespace vlx::platform::gdi {

// Checks both parts of the DIB before using them. The header is copied, but out.Bits points into
// the record, whose data must outlive `out`. On false, `out` may be partly filled and the budget
// is unchanged.
bool ReadRecordDib(const TLeReader& record, uint64_t infoOffset, uint64_t infoBytes, uint64_t bitsOffset,
                   uint64_t bitsBytes, UINT usage, HDC hdc, int64_t& pixelBudget, TRecordDib& out) {
    // 12 bytes is the smallest DIB header, BITMAPCOREHEADER. Offsets are clamped before narrowing,
    // since a 32-bit size_t would turn 2^32 + 16 into a plausible 16.
    if (infoBytes < 12 || !record.Has(size_t(std::min<uint64_t>(infoOffset, SIZE_MAX)), size_t(infoBytes)) ||
        !record.Has(size_t(std::min<uint64_t>(bitsOffset, SIZE_MAX)), size_t(std::min<uint64_t>(bitsBytes, SIZE_MAX))))
        return false;
    const uint8_t* info = record.Data() + infoOffset;
    // Rounded up to whole words: 1066 bytes take 267.
    out.Info.assign(size_t((infoBytes + 3) / 4), 0);
    std::memcpy(out.Info.data(), info, size_t(infoBytes));
    auto dc = DCOf(hdc);
    const std::vector<PALETTEENTRY>* palette = dc && dc->State.Palette ? &dc->State.Palette->Entries : nullptr;
    if (!ParseBitmapInfo(out.Info.data(), size_t(infoBytes), usage, palette, out.Dib)) return false;
    if (out.Dib.ImageBytes <= 0 || uint64_t(out.Dib.ImageBytes) > bitsBytes) return false;
    const int64_t pixels = int64_t(out.Dib.Width) * out.Dib.Height;
    // The caller's budget runs across calls, limiting the pixels of many DIBs together: a 640 by
    // 480 image uses up 307200.
    if (pixels > pixelBudget) return false;
    pixelBudget -= pixels;
    out.Usage = usage;
    out.Bits = record.Data() + bitsOffset;
    out.BitsBytes = size_t(out.Dib.ImageBytes);
    return true;
}

TSourceDC::TSourceDC(HDC reference, const TRecordDib& dib) {
    // The header is read again as it was checked: with the same usage and,
    // for palette indexes, the same DC.
    const bool rle = dib.Dib.Compression == BI_RLE8 || dib.Dib.Compression == BI_RLE4;
    const HDC paletteDC = dib.Usage == DIB_PAL_COLORS ? reference : nullptr;
    if (rle) {
        // A DIB section cannot hold run-length data, so this call decodes it into an ordinary
        // bitmap.
        Bitmap_ = CreateDIBitmap(paletteDC, &dib.Header()->bmiHeader, CBM_INIT, dib.Bits, dib.Header(), dib.Usage);
    } else {
        void* bits = nullptr;
        Bitmap_ = CreateDIBSection(paletteDC, dib.Header(), dib.Usage, &bits, nullptr, 0);
        if (Bitmap_ && bits) {
            // The smaller size keeps the copy within both the record's image and the section.
            const size_t bytes = std::min<size_t>(dib.BitsBytes, size_t(dib.Dib.Stride) * size_t(dib.Dib.Height));
            std::memcpy(bits, dib.Bits, bytes);
        }
    }
    if (!Bitmap_) return;
    Dc_ = CreateCompatibleDC(nullptr);
    if (Dc_) Old_ = SelectObject(Dc_, Bitmap_);
}

TSourceDC::~TSourceDC() {
    if (Dc_) {
        // The bitmap must leave the DC first, as DeleteObject fails on a selected one.
        if (Old_) SelectObject(Dc_, Old_);
        DeleteDC(Dc_);
    }
    if (Bitmap_) DeleteObject(Bitmap_);
}

// The caller owns the returned bitmap.
HBITMAP MonoBitmapFromDib(HDC reference, const TRecordDib& dib) {
    HBITMAP bitmap = CreateBitmap(dib.Dib.Width, dib.Dib.Height, 1, 1, nullptr);
    if (!bitmap) return nullptr;
    const HDC paletteDC = dib.Usage == DIB_PAL_COLORS ? reference : nullptr;
    // Zero rows set means failure, so the blank bitmap is deleted, not returned.
    if (SetDIBits(paletteDC, bitmap, 0, UINT(dib.Dib.Height), dib.Bits, dib.Header(), dib.Usage) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace vlx::platform::gdi
