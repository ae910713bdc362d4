/*
 * Wraps GDI bitmaps in a class that can hold a device bitmap, a DIB section or both, and supplies
 * the conversions between depths, sizes and palettes that it needs. A bitmap object points to a
 * counted image that several objects may share; assignment only adds a reference, and a change
 * first makes the image unique by copying it. Copies run through one routine, which reads the
 * wanted size and format from a DIBSECTION record and writes the record of the result back. GDI
 * lets a bitmap be selected into one memory DC at a time, so canvases with a live DC stand in a
 * process-wide list, and code that needs a bitmap first has those DCs released.
 */
#include "graphics/pictures/bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/exception.h"
#include "foundation/list.h"

namespace vlx {

namespace {

// The bitmap canvases that hold a memory DC.
std::vector<TBitmapCanvas*>& BitmapCanvasList() {
    // The list does not own its canvases. A canvas enters in CreateHandle and leaves in ReleaseDC,
    // which its destructor also calls, so no entry outlives its canvas.
    static std::vector<TBitmapCanvas*> list;
    return list;
}

// A BITMAPINFO with room for 256 colours or three masks.
struct TInfo256 {
    // The colour array must follow the header directly, because GDI reads the structure as a
    // BITMAPINFO. For 16 and 32 bit sections with BI_BITFIELDS the first 12 bytes of the array
    // hold the three masks instead of colours.
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};

    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// GetObject fills the whole DIBSECTION only for a DIB section; for a device bitmap it fills just
// the BITMAP part. The rest is then zeroed, so dsBmih.biSize == 0 marks a device bitmap to the
// callers. A null handle gives an all-zero record.
DIBSECTION ReadRecord(HBITMAP handle) {
    DIBSECTION ds{};
    if (!handle) return ds;
    const int n = GetObjectW(handle, sizeof(ds), &ds);
    if (n < int(sizeof(DIBSECTION))) std::memset(&ds.dsBmih, 0, sizeof(ds) - sizeof(ds.dsBm));
    return ds;
}

}  // namespace

// The table must have room for 256 entries. The colour table can only be read through a DC that
// holds the bitmap, so canvas DCs holding it are released first; otherwise SelectObject would fail
// and the result would be 0.
int32_t DibColorTable(HBITMAP dib, RGBQUAD* table) {
    if (!dib) return 0;
    ReleaseDCsHolding(dib);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    const UINT n = old ? GetDIBColorTable(dc, 0, 256, table) : 0;
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return int32_t(n);
}

namespace {

// Colour depth of the screen as bits per pixel times planes.
int32_t ScreenBits() { return GetDeviceCaps(ScreenDC, BITSPIXEL) * GetDeviceCaps(ScreenDC, PLANES); }

}  // namespace

// ---- routines

int32_t ColorTableCount(int32_t bits) {
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// The alignment is in bits and must be a power of two. Ten pixels of 24 bits are 240 bits; with
// alignment 32, (240 + 31) & ~31 gives 256 bits, that is 32 bytes. The product is formed in 64
// bits so that wide rows do not overflow before the division.
int32_t BytesPerScanline(int32_t pixels, int32_t bits, int32_t alignment) {
    const int64_t b = (int64_t(pixels) * bits + alignment - 1) & ~int64_t(alignment - 1);
    return int32_t(b / 8);
}

// Converts in either direction between RGBQUAD, which has blue first, and PALETTEENTRY, which has
// red first. The fourth byte is cleared because it is the reserved byte of one and the flags of
// the other.
void SwapRedBlue(void* entries, int32_t count) {
    auto* p = static_cast<uint8_t*>(entries);
    for (int32_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[2]);
        p[3] = 0;
    }
}

// With a DIB given, its own colour table replaces the table and count arguments. The result is a
// new palette that the caller must delete, or null when there are no colours, as for a bitmap
// without a colour table.
HPALETTE PaletteFromColorTable(HBITMAP dib, const RGBQUAD* table, int32_t count) {
    RGBQUAD own[256];
    if (dib) {
        count = DibColorTable(dib, own);
        table = own;
    }
    count = std::min(count, 256);
    if (count <= 0 || !table) return nullptr;
    // With exactly 16 colours, a screen with a palette gets its own 16.
    if (count == 16 && GetDeviceCaps(ScreenDC, SIZEPALETTE) >= 16) return DuplicatePalette(SystemPalette16);
    // Same layout as LOGPALETTE, which declares only one entry, with room for the 256 that an
    // 8-bit table can need.
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[256];
    } pal{0x300, WORD(count), {}};
    std::memcpy(pal.Entries, table, size_t(count) * 4);
    SwapRedBlue(pal.Entries, count);
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

// maxIndex is the last index wanted, not a count: 255 asks for 256 entries, and the buffer must
// hold that many. Returns the number of entries read, 0 for a null palette.
int32_t PaletteToColorTable(HPALETTE palette, RGBQUAD* entries, int32_t maxIndex) {
    if (!palette) return 0;
    const int32_t n = int32_t(
            GetPaletteEntries(palette, 0, UINT(std::min(maxIndex + 1, 256)), reinterpret_cast<PALETTEENTRY*>(entries)));
    SwapRedBlue(entries, n);
    return n;
}

// Replaces only the colour table. The pixels keep their indices, so they show whatever colours the
// palette has at those positions. Depths above 8 bits have no table and are left alone.
void PaletteToDIBSection(HBITMAP dib, HPALETTE palette, const DIBSECTION& record) {
    if (!dib || !palette || record.dsBmih.biBitCount > 8) return;
    RGBQUAD table[256];
    const int32_t n = PaletteToColorTable(palette, table, 255);
    ReleaseDCsHolding(dib);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    if (old) {
        SetDIBColorTable(dc, 0, UINT(n), table);
        SelectObject(dc, old);
    }
    DeleteDC(dc);
}

// A BI_BITFIELDS record with all three masks zero gets 5-6-5 masks at 16 bits or 8-8-8 masks at 32
// bits. If even one mask is set, the record is taken as filled in and stays unchanged.
void FillDefaultBitMasks(DIBSECTION& record) {
    if (record.dsBmih.biCompression != BI_BITFIELDS) return;
    if (record.dsBitfields[0] | record.dsBitfields[1] | record.dsBitfields[2]) return;
    if (record.dsBmih.biBitCount == 16) {
        record.dsBitfields[0] = 0xF800;
        record.dsBitfields[1] = 0x07E0;
        record.dsBitfields[2] = 0x001F;
    } else if (record.dsBmih.biBitCount == 32) {
        record.dsBitfields[0] = 0xFF0000;
        record.dsBitfields[1] = 0xFF00;
        record.dsBitfields[2] = 0xFF;
    }
}

// A DIB section supplies its own header; a device bitmap gets one built from its size. A colour
// count of 2, 16 or 256 selects 1, 4 or 8 bits, and other values, such as the 0 passed below, keep
// the bitmap's depth. A handle that is not a bitmap aborts.
void InitBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& header, int32_t colors) {
    DIBSECTION ds{};
    const int n = bitmap ? GetObjectW(bitmap, sizeof(ds), &ds) : 0;
    if (n < int(sizeof(BITMAP))) Abort();
    if (n >= int(sizeof(DIBSECTION))) {
        header = ds.dsBmih;
    } else {
        header = BITMAPINFOHEADER{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = ds.dsBm.bmWidth;
        header.biHeight = ds.dsBm.bmHeight;
    }
    switch (colors) {
        case 2: header.biBitCount = 1; break;
        case 16: header.biBitCount = 4; break;
        case 256: header.biBitCount = 8; break;
        default: header.biBitCount = WORD(ds.dsBm.bmPlanes * ds.dsBm.bmBitsPixel); break;
    }
    header.biPlanes = 1;
    // GDI may leave the image size 0 for uncompressed bitmaps, so it is worked out here. A 24-bit
    // bitmap 10 pixels wide and 5 high needs 32 bytes a row, 160 in all. The height can be
    // negative for top-down rows, hence the absolute value.
    if (header.biSizeImage == 0)
        header.biSizeImage =
                DWORD(BytesPerScanline(header.biWidth, header.biBitCount, 32)) * DWORD(std::abs(header.biHeight));
}

// The header size includes what follows the header: at 8 bits 40 + 4 * 256 = 1064 bytes, with
// BI_BITFIELDS 40 + 12 for the masks, otherwise just 40. GetDIB needs buffers of at least these
// sizes.
void GetDIBSizes(HBITMAP bitmap, int32_t& headerSize, int32_t& imageSize) {
    BITMAPINFOHEADER h{};
    InitBitmapInfoHeader(bitmap, h, 0);
    if (h.biBitCount <= 8)
        headerSize = int32_t(sizeof(BITMAPINFOHEADER)) + 4 * (1 << h.biBitCount);
    else if (h.biCompression == BI_BITFIELDS)
        headerSize = int32_t(sizeof(BITMAPINFOHEADER)) + 12;
    else
        headerSize = int32_t(sizeof(BITMAPINFOHEADER));
    imageSize = int32_t(h.biSizeImage);
}

// The buffers must have the sizes that GetDIBSizes gives for the same bitmap. The palette is
// realized in the DC because GDI translates the colours of a palette-based device bitmap through
// it. False means that no lines were copied.
bool GetDIB(HBITMAP bitmap, HPALETTE palette, void* info, void* bits) {
    auto* header = static_cast<BITMAPINFOHEADER*>(info);
    InitBitmapInfoHeader(bitmap, *header, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    const int lines = GetDIBits(dc, bitmap, 0, UINT(std::abs(header->biHeight)), bits, static_cast<BITMAPINFO*>(info),
                                DIB_RGB_COLORS);
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    DeleteDC(dc);
    return lines != 0;
}

// The copy belongs to the caller. A null palette, or one without entries, gives null.
HPALETTE DuplicatePalette(HPALETTE palette) {
    if (!palette) return nullptr;
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[256];
    } pal{0x300, 0, {}};
    pal.Count = WORD(GetPaletteEntries(palette, 0, 256, pal.Entries));
    if (pal.Count == 0) return nullptr;
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

// On entry dib describes the wanted bitmap, on return the one made. A header in it asks for a DIB
// section, no header for a device bitmap. The source and both palettes stay with the caller, who
// also owns the result. A width or height of 0 gives null and leaves dib as it was, which lets an
// empty bitmap keep its chosen format in the record alone.
HBITMAP CopyBitmapHandle(HBITMAP source, HPALETTE oldPalette, HPALETTE newPalette, DIBSECTION& dib, TCanvas* canvas) {
    const bool withHeader = dib.dsBmih.biSize >= sizeof(BITMAPINFOHEADER);
    const int32_t width = withHeader ? dib.dsBmih.biWidth : dib.dsBm.bmWidth;
    const int32_t height = withHeader ? dib.dsBmih.biHeight : dib.dsBm.bmHeight;
    if (!source && (width == 0 || height == 0)) return nullptr;
    BITMAP sourceRecord{};
    if (source) {
        // The source is selected into a DC of this routine further down, which fails while a
        // canvas still holds it.
        ReleaseDCsHolding(source);
        if (GetObjectW(source, sizeof(sourceRecord), &sourceRecord) < int(sizeof(BITMAP))) Abort();
    }
    if (width == 0 || height == 0) return nullptr;
    HBITMAP result = nullptr;
    if (withHeader) {
        // The header may have come from a longer header version; the section is made from the
        // plain 40-byte one. The BITMAP part is brought into line with the header, which decides
        // the size here.
        dib.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        dib.dsBmih.biPlanes = 1;
        dib.dsBm.bmWidth = width;
        dib.dsBm.bmHeight = height;
        TInfo256 info;
        info.Header = dib.dsBmih;
        const int bits = dib.dsBmih.biBitCount;
        // The colour table is taken from the new palette if there is one, else from the source's
        // own table, else from the colours GDI reports for the source at this depth.
        if (bits <= 8) {
            int32_t n = 0;
            if (newPalette) {
                n = PaletteToColorTable(newPalette, info.Colors, 255);
            } else if (source) {
                DIBSECTION sds = ReadRecord(source);
                if (sds.dsBmih.biSize && sds.dsBmih.biBitCount <= 8) {
                    n = DibColorTable(source, info.Colors);
                } else if (!(bits == 1 && sourceRecord.bmBitsPixel == 1)) {
                    // The colours the source has when asked for this depth.
                    TInfo256 query;
                    query.Header = info.Header;
                    query.Header.biHeight = height < 0 ? height : -height;
                    HDC dc = CreateCompatibleDC(nullptr);
                    if (GetDIBits(dc, source, 0, 0, nullptr, query.Info(), DIB_RGB_COLORS)) {
                        // One RGBQUAD for each possible index: at 4 bits, 4 << 4 = 64 bytes, which
                        // is 16 entries.
                        std::memcpy(info.Colors, query.Colors, sizeof(RGBQUAD) << bits);
                        n = 1 << bits;
                    }
                    DeleteDC(dc);
                }
            }
            // A 1-bit section for which no colours were found becomes black and white; entry 0 is
            // already black because the table starts zeroed.
            if (n == 0 && bits == 1) {
                info.Colors[1] = RGBQUAD{255, 255, 255, 0};
                n = 2;
            }
            info.Header.biClrUsed = DWORD(n);
        } else if ((bits == 16 || bits == 32) && dib.dsBmih.biCompression == BI_BITFIELDS) {
            // The masks travel in the place of the colour table, directly after the header.
            FillDefaultBitMasks(dib);
            std::memcpy(info.Colors, dib.dsBitfields, 12);
        }
        void* bitsPointer = nullptr;
        result = CreateDIBSection(ScreenDC, info.Info(), DIB_RGB_COLORS, &bitsPointer, nullptr, 0);
        if (!result) OutOfMemoryError();
        // Only for equal sizes above 8 bits: GDI converts straight into the new section's memory.
        // The height is compared as an absolute value because the section may be top-down. Neither
        // the palettes nor the canvas colours are used on this path.
        if (source && sourceRecord.bmWidth == width && sourceRecord.bmHeight == std::abs(height) && bits > 8) {
            // Deep enough to take the source's pixels without drawing.
            HDC dc = CreateCompatibleDC(nullptr);
            GetDIBits(dc, source, 0, UINT(std::abs(height)), bitsPointer, info.Info(), DIB_RGB_COLORS);
            DeleteDC(dc);
            dib = ReadRecord(result);
            return result;
        }
    } else if (dib.dsBm.bmPlanes == 1 && dib.dsBm.bmBitsPixel == 1) {
        // A one-bit record without a header gives a true monochrome bitmap. Other records without
        // a header take the screen's format, whatever depth they name.
        result = CreateBitmap(width, std::abs(height), 1, 1, nullptr);
    } else {
        result = CreateCompatibleBitmap(ScreenDC, width, std::abs(height));
    }
    if (!result) OutOfMemoryError();

    // From here on the result is drawn: first filled, then covered by the source. When the result
    // is larger than the source, the fill is what remains visible to the right and below.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, result);
    HPALETTE oldDcPalette = nullptr;
    if (newPalette) {
        oldDcPalette = SelectPalette(dc, newPalette, FALSE);
        RealizePalette(dc);
    }
    const RECT all{0, 0, width, std::abs(height)};
    if (canvas) {
        ::FillRect(dc, &all, canvas->Brush->GetHandle());
        SetTextColor(dc, ColorToRGB(canvas->Font->Color));
        SetBkColor(dc, ColorToRGB(canvas->Brush->GetColor()));
        if (withHeader && dib.dsBmih.biBitCount == 1) {
            // In a copy between monochrome and colour, GDI pairs bit 0 with the text colour and
            // bit 1 with the background colour. The two table entries follow the same order, font
            // colour first and brush colour second.
            const COLORREF f = ColorToRGB(canvas->Font->Color), b = ColorToRGB(canvas->Brush->GetColor());
            const RGBQUAD two[2] = {{GetBValue(f), GetGValue(f), GetRValue(f), 0},
                                    {GetBValue(b), GetGValue(b), GetRValue(b), 0}};
            SetDIBColorTable(dc, 0, 2, two);
        }
    } else {
        ::FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    if (source) {
        HDC sdc = CreateCompatibleDC(nullptr);
        HGDIOBJ sold = SelectObject(sdc, source);
        HPALETTE sOldPalette = nullptr;
        if (oldPalette) {
            sOldPalette = SelectPalette(sdc, oldPalette, FALSE);
            RealizePalette(sdc);
        }
        if (canvas) {
            SetTextColor(sdc, ColorToRGB(canvas->Font->Color));
            SetBkColor(sdc, ColorToRGB(canvas->Brush->GetColor()));
        }
        // The source's own size is used, so nothing is scaled: a larger result keeps its filled
        // margin and a smaller one cuts the source off at its right and bottom edges.
        BitBlt(dc, 0, 0, sourceRecord.bmWidth, sourceRecord.bmHeight, sdc, 0, 0, SRCCOPY);
        if (sOldPalette) SelectPalette(sdc, sOldPalette, TRUE);
        SelectObject(sdc, sold);
        DeleteDC(sdc);
    }
    if (oldDcPalette) SelectPalette(dc, oldDcPalette, TRUE);
    // The result has to leave the DC before it is handed out, or the caller could not select it
    // elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    dib = ReadRecord(result);
    return result;
}

// The mask is white where the source has the given colour and black elsewhere, the sense that
// TransparentStretchBlt expects. The high byte of the colour is dropped, so the flag that
// GetTransparentColor adds does no harm. Null is returned for a missing source or if the mask
// cannot be made; otherwise the caller owns the mask.
HBITMAP MakeMonoMask(HBITMAP source, HPALETTE palette, COLORREF color) {
    BITMAP record{};
    if (!source || GetObjectW(source, sizeof(record), &record) < int(sizeof(BITMAP))) return nullptr;
    HBITMAP mask = CreateBitmap(record.bmWidth, record.bmHeight, 1, 1, nullptr);
    if (!mask) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    // This one value yields an all-black mask, with which the whole source is drawn and nothing is
    // transparent.
    if (color == 0x1FFFFFFF) {
        PatBlt(dc, 0, 0, record.bmWidth, record.bmHeight, BLACKNESS);
    } else {
        HDC sdc = CreateCompatibleDC(nullptr);
        HGDIOBJ sold = SelectObject(sdc, source);
        HPALETTE sOldPalette = nullptr;
        if (palette) {
            sOldPalette = SelectPalette(sdc, palette, FALSE);
            RealizePalette(sdc);
        }
        // Pixels of the source's background colour become 1 (white).
        SetBkColor(sdc, color & 0xFFFFFF);
        BitBlt(dc, 0, 0, record.bmWidth, record.bmHeight, sdc, 0, 0, SRCCOPY);
        if (sOldPalette) SelectPalette(sdc, sOldPalette, TRUE);
        SelectObject(sdc, sold);
        DeleteDC(sdc);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return mask;
}

// The buffer must hold 1024 bytes, with 256 triples in the first 768. Working from the end keeps
// unread triples intact: entry 255 moves from byte 765 to 1020. All three bytes are read before
// writing because source and target overlap near the start; entry 1 is read from bytes 3 to 5 and
// written to 4 to 7.
void ExpandRGBTriples(uint8_t* table) {
    for (int i = 255; i >= 0; --i) {
        const uint8_t b = table[i * 3], g = table[i * 3 + 1], r = table[i * 3 + 2];
        table[i * 4] = b;
        table[i * 4 + 1] = g;
        table[i * 4 + 2] = r;
        table[i * 4 + 3] = 0;
    }
}

// Equal sizes use one masked copy; a stretched copy is built from raster operations on a temporary
// bitmap. The mask is white where the destination must stay.
void TransparentStretchBlt(HDC dest, const RECT& rect, HDC source, const RECT& sourceRect, HDC mask) {
    const int dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    const int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    if (dw == sw && dh == sh) {
        // The mask bitmap comes out of its DC for the masked copy: white keeps
        // the destination, black takes the source.
        HBITMAP one = CreateCompatibleBitmap(source, 1, 1);
        // A bitmap cannot leave a memory DC without another taking its place, so a 1 by 1 bitmap
        // stands in until the mask is put back.
        HBITMAP maskBitmap = static_cast<HBITMAP>(SelectObject(mask, one));
        MaskBlt(dest, rect.left, rect.top, sw, sh, source, sourceRect.left, sourceRect.top, maskBitmap, sourceRect.left,
                sourceRect.top, 0xCCAA0029);
        SelectObject(mask, maskBitmap);
        DeleteObject(one);
        return;
    }
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP temp = CreateCompatibleBitmap(source, sw, sh);
    HGDIOBJ old = SelectObject(mem, temp);
    HPALETTE destPalette = static_cast<HPALETTE>(GetCurrentObject(dest, OBJ_PAL));
    HPALETTE oldPalette = SelectPalette(mem, destPalette ? destPalette : SystemPalette16, FALSE);
    RealizePalette(mem);
    // After these two copies the temporary bitmap holds source AND NOT mask: the source where the
    // mask is black, and 0 where it is white.
    BitBlt(mem, 0, 0, sw, sh, mask, sourceRect.left, sourceRect.top, SRCCOPY);
    BitBlt(mem, 0, 0, sw, sh, source, sourceRect.left, sourceRect.top, SRCERASE);
    // GDI turns the bits of a monochrome mask into the destination's text and background colours.
    // Black and white are needed for the AND to clear or keep pixels exactly; other colours would
    // tint the result.
    const COLORREF text = SetTextColor(dest, 0);
    const COLORREF back = SetBkColor(dest, 0xFFFFFF);
    StretchBlt(dest, rect.left, rect.top, dw, dh, mask, sourceRect.left, sourceRect.top, sw, sh, SRCAND);
    // The AND before left the destination where the mask is white and 0 where it is black. The XOR
    // then gives D ^ 0 = D in the first case and 0 ^ S = S in the second. The order matters, as
    // the XOR relies on the cleared pixels.
    StretchBlt(dest, rect.left, rect.top, dw, dh, mem, 0, 0, sw, sh, SRCINVERT);
    SetTextColor(dest, text);
    SetBkColor(dest, back);
    if (oldPalette) SelectPalette(mem, oldPalette, TRUE);
    SelectObject(mem, old);
    DeleteObject(temp);
    DeleteDC(mem);
}

void ReleaseAllBitmapDCs() {
    // The loop ends because each ReleaseDC takes its canvas out of this same list.
    auto& list = BitmapCanvasList();
    while (!list.empty()) list.back()->ReleaseDC();
}

// Call this before selecting a bitmap into another DC or deleting it. Shared images can have
// several canvases, so the whole list is searched.
void ReleaseDCsHolding(HBITMAP handle) {
    if (!handle) return;
    auto& list = BitmapCanvasList();
    // ReleaseDC erases from the list during the walk. Going backwards keeps the entries still to
    // be visited in place, and the index is checked again in case the list has become shorter.
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;
        TBitmapCanvas* c = list[i];
        if (c->Bitmap && c->Bitmap->Image && c->Bitmap->Image->Handle == handle) c->ReleaseDC();
    }
}

// Windows requires the brush origin to be set again after HALFTONE is chosen, or the brushes are
// misaligned. The origin the DC had before is restored.
void SetHalftoneStretchMode(HDC dc) {
    POINT origin{};
    GetBrushOrgEx(dc, &origin);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
}

// Values are meant for 96 dpi and the fraction is dropped: 5 at 120 dpi is 600 / 96 = 6.25, giving
// 6.
int32_t ScaleByDPI(int32_t value) { return int32_t(int64_t(value) * PixelsPerInch / 96); }

void ScaleByDPIInPlace(int32_t& value) { value = ScaleByDPI(value); }

// Adds one when the scaled value has the wrong parity: 10 at 120 dpi scales to 12, which stays 12
// for even and becomes 13 for odd.
int32_t ScaleByDPIToParity(int32_t value, bool odd) {
    int32_t v = ScaleByDPI(value);
    if (((v & 1) != 0) != odd) ++v;
    return v;
}

// ---- image and canvas

TBitmapImage::~TBitmapImage() {
    // FreeHandles skips the DIB section, so it is deleted here. When Handle and DIBHandle name the
    // same bitmap, it is therefore deleted only once.
    if (DIBHandle) ReleaseDCsHolding(DIBHandle);
    FreeHandles();
    if (DIBHandle) DeleteObject(DIBHandle);
    DIBHandle = nullptr;
}

void TBitmapImage::FreeHandles() {
    // The DIB section stays until the image goes.
    if (Handle && Handle != DIBHandle) {
        ReleaseDCsHolding(Handle);
        DeleteObject(Handle);
    }
    if (MaskHandle) DeleteObject(MaskHandle);
    DeletePaletteHandle(Palette);
    Handle = nullptr;
    MaskHandle = nullptr;
    Palette = nullptr;
}

TBitmapCanvas::~TBitmapCanvas() { ReleaseDC(); }

// The palette is fetched before the DC is made, since building it may need the bitmap out of any
// DC. Another canvas holding the same shared bitmap loses its DC here and makes a new one when it
// is next needed.
void TBitmapCanvas::CreateHandle() {
    if (!Bitmap || Handle) return;
    // Reading through the canvas keeps a shared image shared; drawing makes
    // it unique first (the changing event).
    Bitmap->EnsureHandle();
    HBITMAP bitmap = Bitmap->Image->Handle;
    HPALETTE palette = Bitmap->GetPalette();
    ReleaseDCsHolding(bitmap);
    HDC dc = CreateCompatibleDC(nullptr);
    // The DC's original bitmap is kept so that ReleaseDC can put it back.
    if (bitmap) OldBitmap = SelectObject(dc, bitmap);
    if (palette) {
        OldPalette = SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    SetHandle(dc);
    BitmapCanvasList().push_back(this);
}

// The bitmap must be swapped out before the DC is deleted, otherwise it would count as selected
// and could not be used elsewhere. Without a DC the call does nothing, so it may be repeated
// freely.
void TBitmapCanvas::ReleaseDC() {
    if (!Handle) return;
    HDC dc = Handle;
    if (OldBitmap) SelectObject(dc, OldBitmap);
    if (OldPalette) SelectPalette(dc, OldPalette, TRUE);
    OldBitmap = nullptr;
    OldPalette = nullptr;
    SetHandle(nullptr);
    DeleteDC(dc);
    auto& list = BitmapCanvasList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---- TBitmap

TBitmap* NewBitmap() { return new TBitmap; }

// The caller owns the new bitmap, as with the other creating functions here.
TBitmap* NewBitmapSized(int32_t width, int32_t height) {
    auto* b = new TBitmap;
    b->SetSize(width, height);
    return b;
}

TBitmap* NewBitmap24() {
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    return b;
}

// The format comes first: on an empty bitmap it is only noted in the record, and SetSize then
// makes the pixels once, at 24 bits.
TBitmap* NewBitmap24Sized(int32_t width, int32_t height) {
    auto* b = NewBitmap24();
    b->SetSize(width, height);
    return b;
}

// From here on Image is never null; even an empty bitmap has an image, and the methods use it
// without a check.
TBitmap::TBitmap() { NewImage(); }

TBitmap::~TBitmap() {
    // The canvas DC holds the image's bitmap, so it goes before the image is released.
    ReleaseCanvasDC();
    if (Image) Image->Release();
    delete Canvas;
}

void TBitmap::NewImage() {
    auto* image = new TBitmapImage;
    image->Reference();
    if (Image) Image->Release();
    Image = image;
}

// Null makes the bitmap empty. Another bitmap's image is shared, not copied; the pixels are copied
// only when one of the sharers is changed. Other kinds of source are left to the base class.
void TBitmap::Assign(TPersistent* source) {
    if (!source || dynamic_cast<TBitmap*>(source)) {
        ReleaseCanvasDC();
        if (!source) {
            NewImage();
        } else {
            auto* b = static_cast<TBitmap*>(source);
            if (b == this) return;
            b->Image->Reference();
            Image->Release();
            Image = b->Image;
            TransparentColor = b->TransparentColor;
            TransparentMode = b->TransparentMode;
        }
        MaskOfImage = 0;
        PaletteModified = GetPalette() != nullptr;
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

// The new image takes over the handle and the palette, so the caller must not delete them. Callers
// release the canvas DC first, as it may still hold the old image's bitmap.
void TBitmap::ReplaceImage(HBITMAP handle, HPALETTE palette, const DIBSECTION& dib) {
    auto* image = new TBitmapImage;
    image->Handle = handle;
    image->Palette = palette;
    image->DIB = dib;
    // Only a DIB section has a pixel pointer in its record. Both members then name the same
    // bitmap, which the free routines take into account.
    if (dib.dsBm.bmBits) image->DIBHandle = handle;
    image->Reference();
    Image->Release();
    Image = image;
    MaskOfImage = 0;
}

// The handle and palette passed in remain the caller's. The new image gets its own palette copy,
// except that SystemPalette16 is shared. The canvas is passed on so that its brush and font
// colours fill areas the old pixels do not cover.
void TBitmap::CopyIntoNewImage(HBITMAP handle, HPALETTE palette, const DIBSECTION& dib) {
    ReleaseCanvasDC();
    HPALETTE newPalette = palette == SystemPalette16 ? palette : DuplicatePalette(palette);
    DIBSECTION copy = dib;
    HBITMAP result = nullptr;
    try {
        result = CopyBitmapHandle(handle, palette, newPalette, copy, Canvas);
    } catch (...) {
        DeletePaletteHandle(newPalette);
        throw;
    }
    ReplaceImage(result, newPalette, copy);
}

// Runs before each change made through the canvas and before a raw handle is given out. The
// record's pixel pointer is cleared along with the section, because it pointed into that section's
// memory.
void TBitmap::MakeImageUnique() {
    TBitmapImage* image = Image;
    if (image->RefCount > 1) {
        CopyIntoNewImage(image->Handle ? image->Handle : image->DIBHandle, image->Palette, image->DIB);
        return;
    }
    // The device bitmap is about to change: its separate DIB section would
    // go stale, so it goes and is made again when needed.
    if (image->DIBHandle && image->Handle && image->DIBHandle != image->Handle) {
        ReleaseDCsHolding(image->DIBHandle);
        DeleteObject(image->DIBHandle);
        image->DIBHandle = nullptr;
        image->DIB.dsBm.bmBits = nullptr;
    }
}

// Copies the bitmap, which stays with the caller; SetHandle takes it over instead. A device bitmap
// is copied as a device bitmap because its record carries no header.
void TBitmap::CopyFromHandle(HBITMAP handle, HPALETTE palette) {
    ReleaseCanvasDC();
    DIBSECTION dib = ReadRecord(handle);
    if (!dib.dsBm.bmBits) std::memset(&dib.dsBmih, 0, sizeof(dib.dsBmih));
    CopyIntoNewImage(handle, palette, dib);
    PaletteModified = Image->Palette != nullptr;
    Changed(this);
}

void TBitmap::SetHandle(HBITMAP handle) {
    if (handle == Image->Handle) return;
    ReleaseCanvasDC();
    HPALETTE palette = nullptr;
    // A sole owner's palette moves to the new image and is cleared in the old one, so releasing
    // the old image cannot delete it. A shared image keeps its palette and a copy is made.
    if (Image->RefCount == 1) {
        palette = Image->Palette;
        Image->Palette = nullptr;
    } else {
        palette = DuplicatePalette(Image->Palette);
    }
    ReplaceImage(handle, palette, ReadRecord(handle));
    PaletteModified = palette != nullptr;
    Changed(this);
}

// The caller may draw on or select the handle, so the canvas DC is given up and a shared image is
// copied first. The handle still belongs to the image.
HBITMAP TBitmap::GetHandle() {
    ReleaseCanvasDC();
    EnsureHandle();
    MakeImageUnique();
    return Image->Handle;
}

// A bitmap with only a DIB section uses that section for drawing too.
void TBitmap::EnsureHandle() {
    if (!Image->Handle) Image->Handle = Image->DIBHandle;
}

// Adds a DIB section beside an existing device bitmap. The image itself is completed rather than
// replaced, so other bitmaps sharing it gain the section as well.
void TBitmap::EnsureDIB() {
    TBitmapImage* image = Image;
    if (!image->Handle || image->DIBHandle) return;
    EnsurePalette();
    DIBSECTION dib = image->DIB;
    // No header means that the format was left to the device, so the section is given the size and
    // depth that the device bitmap has.
    if (dib.dsBmih.biSize == 0) {
        BITMAP record{};
        GetObjectW(image->Handle, sizeof(record), &record);
        dib.dsBm = record;
        dib.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        dib.dsBmih.biWidth = record.bmWidth;
        dib.dsBmih.biHeight = record.bmHeight;
        dib.dsBmih.biPlanes = 1;
        dib.dsBmih.biBitCount = WORD(record.bmPlanes * record.bmBitsPixel);
    }
    ReleaseDCsHolding(image->Handle);
    image->DIBHandle = CopyBitmapHandle(image->Handle, image->Palette, image->Palette, dib, nullptr);
    image->DIB = dib;
}

// Up to 8 bits the palette comes from the section's colour table. Without one, a bitmap deeper
// than the screen, such as 24 bits on an 8-bit screen, gets a halftone palette. If neither
// applies, IgnorePalette stops later calls from trying again.
void TBitmap::EnsurePalette() {
    TBitmapImage* image = Image;
    if (IgnorePalette || image->Palette || !image->DIBHandle) return;
    ReleaseDCsHolding(image->DIBHandle);
    if (image->DIB.dsBmih.biBitCount <= 8) image->Palette = PaletteFromColorTable(image->DIBHandle, nullptr, 0);
    if (!image->Palette && ScreenBits() < image->DIB.dsBm.bmBitsPixel * image->DIB.dsBm.bmPlanes) {
        image->Halftone = 1;
        image->Palette = CreateHalftonePalette(ScreenDC);
    }
    if (!image->Palette) IgnorePalette = 1;
}

// A device bitmap still counts as such after EnsureDIB has put a section beside it, because the
// two handles differ. An image without a section is judged by its record: no header means
// device-dependent.
bool TBitmap::IsDeviceDependent() {
    const TBitmapImage* image = Image;
    return (image->Handle && image->Handle != image->DIBHandle) || (!image->DIBHandle && image->DIB.dsBmih.biSize == 0);
}

bool TBitmap::IsMonochrome() { return Image->DIB.dsBm.bmPlanes == 1 && Image->DIB.dsBm.bmBitsPixel == 1; }

void TBitmap::SetMonochrome(bool value) {
    if (value == IsMonochrome()) return;
    EnsureHandle();
    DIBSECTION dib = Image->DIB;
    // Without a header CopyBitmapHandle makes a device bitmap: a 1-bit one for depth 1, a
    // screen-compatible one for depth 0.
    std::memset(&dib.dsBmih, 0, sizeof(dib.dsBmih));
    dib.dsBm.bmPlanes = 1;
    dib.dsBm.bmBitsPixel = value ? 1 : 0;
    CopyIntoNewImage(Image->Handle, Image->Palette, dib);
    Changed(this);
}

void TBitmap::SetDeviceDependent(bool value) {
    if (value == IsDeviceDependent()) return;
    TBitmapImage* image = Image;
    // With no pixels to convert, only the record is marked; the size of its header decides what
    // SetSize creates later.
    if (!image->Handle && !image->DIBHandle) {
        image->DIB.dsBmih.biSize = value ? 0 : sizeof(BITMAPINFOHEADER);
        return;
    }
    ReleaseCanvasDC();
    if (value) {
        EnsurePalette();
        DIBSECTION dib = image->DIB;
        std::memset(&dib.dsBmih, 0, sizeof(dib.dsBmih));
        dib.dsBm.bmBits = nullptr;
        // A sole owner just gains a device bitmap beside its section. A shared image must not
        // change for the others, so this bitmap gets a new image with its own palette.
        if (image->RefCount == 1) {
            HBITMAP ddb = CopyBitmapHandle(image->DIBHandle, image->Palette, image->Palette, dib, nullptr);
            image->Handle = ddb;
        } else {
            HPALETTE palette = DuplicatePalette(image->Palette);
            HBITMAP ddb = CopyBitmapHandle(image->DIBHandle, image->Palette, palette, dib, nullptr);
            ReplaceImage(ddb, palette, dib);
        }
    } else {
        EnsurePalette();
        EnsureDIB();
        image = Image;
        // A sole owner keeps the section, which becomes the drawing handle as well, and deletes
        // the device bitmap. A shared image is copied instead.
        if (image->RefCount == 1) {
            HBITMAP dib = image->DIBHandle;
            HBITMAP ddb = image->Handle;
            image->Handle = dib;
            if (ddb && ddb != dib) {
                ReleaseDCsHolding(ddb);
                DeleteObject(ddb);
            }
        } else {
            CopyIntoNewImage(image->DIBHandle, image->Palette, image->DIB);
        }
    }
    Changed(this);
}

// The image takes over the palette passed in. A sole owner clearing its palette keeps its pixels
// untouched; otherwise the bitmap is copied with the new palette selected, so that GDI maps the
// pixels to it.
void TBitmap::SetPalette(HPALETTE palette) {
    if (palette == Image->Palette) return;
    if (!palette && Image->RefCount == 1) {
        DeletePaletteHandle(Image->Palette);
        Image->Palette = nullptr;
    } else {
        EnsureHandle();
        ReleaseCanvasDC();
        HBITMAP handle = Image->Handle ? Image->Handle : Image->DIBHandle;
        DIBSECTION dib = Image->DIB;
        HBITMAP copy = handle ? CopyBitmapHandle(handle, Image->Palette, palette, dib, nullptr) : nullptr;
        ReplaceImage(copy, palette, dib);
    }
    if (palette) PaletteToDIBSection(Image->DIBHandle, palette, Image->DIB);
    PaletteModified = 1;
    Changed(this);
}

// The palette remains the image's property and may be null.
HPALETTE TBitmap::GetPalette() {
    EnsurePalette();
    return Image->Palette;
}

// Old pixels stay at the top left without scaling. The new size is positive, so a section that was
// top-down comes out with bottom-up rows.
void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width == GetWidth() && height == GetHeight()) return;
    EnsureHandle();
    DIBSECTION dib = Image->DIB;
    dib.dsBm.bmWidth = width;
    dib.dsBm.bmHeight = height;
    if (dib.dsBmih.biSize) {
        dib.dsBmih.biWidth = width;
        dib.dsBmih.biHeight = height;
        // The byte count of the old size no longer fits; 0 leaves it to be worked out again.
        dib.dsBmih.biSizeImage = 0;
    }
    // A bitmap that has neither a header nor planes has no format yet and takes the screen's
    // depth.
    if (!dib.dsBmih.biSize && !dib.dsBm.bmPlanes) {
        dib.dsBm.bmPlanes = 1;
        dib.dsBm.bmBitsPixel = WORD(ScreenBits());
    }
    CopyIntoNewImage(Image->Handle, Image->Palette, dib);
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == GetPixelFormat()) return;
    if (format == pfDevice) {
        SetDeviceDependent(true);
        return;
    }
    // Indexed by the format's value. Two formats have 16 bits: without masks GDI reads them as
    // 5-5-5, and the 5-6-5 format is set apart by the masks filled in below.
    static constexpr WORD kBits[8] = {0, 1, 4, 8, 16, 16, 24, 32};
    DIBSECTION dib{};
    dib.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    dib.dsBmih.biWidth = GetWidth();
    dib.dsBmih.biHeight = GetHeight();
    dib.dsBmih.biPlanes = 1;
    dib.dsBmih.biBitCount = kBits[format];
    dib.dsBm.bmWidth = dib.dsBmih.biWidth;
    dib.dsBm.bmHeight = dib.dsBmih.biHeight;
    HPALETTE palette = nullptr;
    bool deletePalette = false;
    switch (format) {
        case pf4bit: palette = SystemPalette16; break;
        case pf8bit:
            // CopyIntoNewImage makes its own copy of this palette, so the one created here is
            // deleted on success and on failure alike.
            palette = CreateHalftonePalette(ScreenDC);
            deletePalette = true;
            break;
        case pf16bit:
            dib.dsBmih.biCompression = BI_BITFIELDS;
            dib.dsBitfields[0] = 0xF800;
            dib.dsBitfields[1] = 0x07E0;
            dib.dsBitfields[2] = 0x001F;
            break;
        default: palette = Image->Palette; break;
    }
    HBITMAP handle = GetHandle();
    try {
        CopyIntoNewImage(handle, palette, dib);
    } catch (...) {
        if (deletePalette) DeleteObject(palette);
        throw;
    }
    if (deletePalette) DeleteObject(palette);
    PaletteModified = palette != nullptr;
    Changed(this);
}

TPixelFormat TBitmap::GetPixelFormat() {
    if (IsDeviceDependent()) return pfDevice;
    const DIBSECTION& d = Image->DIB;
    switch (d.dsBmih.biBitCount) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16:
            // At 16 bits the absence of masks means 5-5-5. With masks, the six-bit green mask
            // 0x07E0 identifies 5-6-5, and other layouts count as custom.
            if (d.dsBmih.biCompression != BI_BITFIELDS) return pf15bit;
            return d.dsBitfields[1] == 0x07E0 ? pf16bit : pfCustom;
        case 24: return pf24bit;
        default: return pfCustom;
    }
}

int32_t TBitmap::GetWidth() { return Image->DIB.dsBm.bmWidth; }

int32_t TBitmap::GetHeight() { return std::abs(Image->DIB.dsBm.bmHeight); }

bool TBitmap::GetEmpty() { return !Image->Handle && !Image->DIBHandle; }

// The canvas is made once and survives changes of image, because it looks up the current image
// whenever it makes a DC. Its changing event copies a shared image before drawing, and its change
// event marks the mask as stale.
TCanvas* TBitmap::GetCanvas() {
    if (!Canvas) {
        EnsureHandle();
        Canvas = new TBitmapCanvas(this);
        Canvas->OnChange = [this](TObject*) { Changed(this); };
        Canvas->OnChanging = [this](TObject*) { MakeImageUnique(); };
    }
    return Canvas;
}

// The DC belongs to the canvas and lasts until the next ReleaseCanvasDC, so fetch it after any
// calls that release it.
HDC TBitmap::SourceDC() {
    GetCanvas()->RequiredState(csHandleValid);
    return Canvas->Handle;
}

void TBitmap::ReleaseCanvasDC() {
    if (Canvas) Canvas->ReleaseDC();
}

uint8_t* TBitmap::GetScanLine(int32_t row) {
    // Pixels written through a scan line must be what the bitmap draws, so a
    // device bitmap gives way to its DIB section.
    if (IsDeviceDependent() && !GetEmpty()) SetDeviceDependent(false);
    // Returns the address of a row counted from the top, which must lie within the height. The
    // section is made current and unique first, as the caller may write to it; without pixels the
    // result is null.
    EnsureDIB();
    if (Image->RefCount > 1) MakeImageUnique();
    // GDI batches its drawing; the batch has to be finished before the memory is touched directly.
    GdiFlush();
    const DIBSECTION& d = Image->DIB;
    auto* bits = static_cast<uint8_t*>(d.dsBm.bmBits);
    if (!bits) return nullptr;
    const int64_t stride = BytesPerScanline(d.dsBmih.biWidth, d.dsBmih.biBitCount, 32);
    const int32_t height = d.dsBmih.biHeight;
    if (height <= 0) return bits + int64_t(row) * stride;
    // A positive height means that the bottom row is stored first. With 5 rows of 32 bytes, row 0
    // starts at 4 * 32 = 128 and row 4 at 0.
    return bits + int64_t(height - row - 1) * stride;
}

// Entry n is the address of row n from the top. The addresses hold only while the image keeps its
// present section, so do not resize or convert the bitmap while using them. A height of 0 gives a
// list with no rows added.
TList* TBitmap::GetScanLines() {
    TList* list = AcquireList();
    const int32_t height = GetHeight();
    if (height == 0) return list;
    GetScanLine(0);  // makes the image unique and its DIB current
    const DIBSECTION& d = Image->DIB;
    auto* bits = static_cast<uint8_t*>(d.dsBm.bmBits);
    const int64_t stride = BytesPerScanline(d.dsBmih.biWidth, d.dsBmih.biBitCount, 32);
    list->SetCount(height);
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* p = d.dsBmih.biHeight <= 0 ? bits + int64_t(row) * stride : bits + int64_t(height - row - 1) * stride;
        list->SetItem(row, p);
    }
    return list;
}

// The high byte 2 is the one PALETTERGB uses and asks GDI for the nearest palette colour. In
// automatic mode the colour is that of the bottom left pixel, at (0, 15) in a bitmap 16 high; a
// monochrome or empty bitmap gives white.
COLORREF TBitmap::GetTransparentColor() {
    if (TransparentColor != kAutoTransparentColor) return ColorToRGB(TransparentColor) | 0x02000000;
    if (IsMonochrome() || GetWidth() == 0 || GetHeight() == 0) return 0x02FFFFFF;
    return GetCanvas()->GetPixel(0, GetHeight() - 1) | 0x02000000;
}

HBITMAP TBitmap::GetMaskHandle() {
    EnsureMask();
    return Image->MaskHandle;
}

// Two flags must both hold for the mask to be reused: Changed clears MaskFresh, and replacing or
// sharing an image clears MaskOfImage.
void TBitmap::EnsureMask() {
    if (MaskFresh && MaskOfImage) return;
    TBitmapImage* image = Image;
    if (image->MaskHandle) {
        DeleteObject(image->MaskHandle);
        image->MaskHandle = nullptr;
    }
    const COLORREF color = GetTransparentColor();
    // Reading the transparent colour may have opened the canvas DC. It is released because
    // MakeMonoMask selects the bitmap into a DC of its own.
    ReleaseCanvasDC();
    EnsureHandle();
    image = Image;
    image->MaskHandle = MakeMonoMask(image->Handle, image->Palette, color);
    MaskFresh = 1;
    MaskOfImage = 1;
}

// Pixels of the given colour become white and all others black. The result is a monochrome device
// bitmap without a palette; if no mask can be made, as for an empty bitmap, nothing changes.
void TBitmap::ConvertToMask(int32_t color) {
    EnsureHandle();
    ReleaseCanvasDC();
    HBITMAP mask = MakeMonoMask(Image->Handle, Image->Palette, ColorToRGB(color));
    if (!mask) return;
    ReplaceImage(mask, nullptr, ReadRecord(mask));
    Changed(this);
}

void TBitmap::Changed(TObject* sender) {
    // Cleared before the event is passed on, so a listener that draws at once gets a new mask.
    MaskFresh = 0;
    TGraphic::Changed(sender);
}

void TBitmap::Draw(TCanvas* canvas, const RECT& rect) {
    if (GetEmpty()) return;
    HDC dc = canvas->GetHandle();
    EnsurePalette();
    HPALETTE oldPalette = nullptr;
    if (Image->Palette) {
        oldPalette = SelectPalette(dc, Image->Palette, TRUE);
        RealizePalette(dc);
    }
    // Halftone stretching is used only when a target of at most 8 bits has fewer bits than the
    // bitmap, as with 24 bits on 8. Otherwise a colour bitmap simply drops rows and columns, while
    // a monochrome one keeps the mode the DC has.
    const int32_t targetBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    const int32_t ownBits = Image->DIB.dsBm.bmBitsPixel * Image->DIB.dsBm.bmPlanes;
    if (targetBits <= 8 && targetBits < ownBits)
        SetHalftoneStretchMode(dc);
    else if (!IsMonochrome())
        SetStretchBltMode(dc, COLORONCOLOR);
    const RECT source{0, 0, GetWidth(), GetHeight()};
    if (GetTransparent()) {
        // The mask comes before the source DC, since building it releases the canvas DC.
        EnsureMask();
        HDC sourceDC = SourceDC();
        HDC maskDC = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(maskDC, Image->MaskHandle);
        TransparentStretchBlt(dc, rect, sourceDC, source, maskDC);
        SelectObject(maskDC, old);
        DeleteDC(maskDC);
    } else {
        HDC sourceDC = SourceDC();
        StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, sourceDC, 0, 0,
                   source.right, source.bottom, SRCCOPY);
    }
    if (oldPalette) SelectPalette(dc, oldPalette, TRUE);
}

// Scales this bitmap over the whole of the target, whose size must be set beforehand. The direct
// GDI call does not pass through the canvas's drawing methods, so the change is reported by hand.
void TBitmap::StretchTo(TBitmap* dest) {
    HDC dc = dest->GetCanvas()->GetHandle();
    SetHalftoneStretchMode(dc);
    StretchBlt(dc, 0, 0, dest->GetWidth(), dest->GetHeight(), SourceDC(), 0, 0, GetWidth(), GetHeight(), SRCCOPY);
    dest->Changed(dest);
}

// The caller owns the result. An equal size returns a bitmap that shares this image and keeps its
// format; any other size gives a 24-bit bitmap.
TBitmap* TBitmap::CreateResampled(int32_t width, int32_t height, bool sharpen) {
    auto* result = new TBitmap;
    if (width == GetWidth() && height == GetHeight()) {
        result->Assign(this);
        return result;
    }
    try {
        result->SetPixelFormat(pf24bit);
        result->SetSize(width, height);
        ResampleTo(result, sharpen);
    } catch (...) {
        delete result;
        throw;
    }
    return result;
}

// Everything from the current position to the end of the stream is offered as the bitmap's data.
void TBitmap::LoadFromStream(TStream& stream) { ReadBMP(stream, stream.GetSize() - stream.GetPosition()); }

void TBitmap::SaveToStream(TStream& stream) { WriteBMP(stream, false); }

}  // namespace vlx
