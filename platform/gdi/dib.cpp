// Device-independent bitmaps: header checks, run-length decoding, pixel
// conversion, and the functions that make bitmaps and move their bits.

#include "platform/gdi/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"

namespace vlx::platform::gdi {

namespace {

// Copies through memcpy because headers, colour tables and masks may sit at any address in the
// caller's buffer, where a direct uint32_t load could be misaligned.
uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Accepts a channel mask only if its set bits are contiguous. Shifting out the trailing zeros
// leaves a number of the form 2^n - 1, which shares no bit with its successor: 0x07E0 becomes
// 0x3F, and 0x3F & 0x40 is 0, while 0x0A00 becomes 5, and 5 & 6 is 4, so it is refused. Zero must
// be turned away first, since the shift by its 32 trailing zeros would be undefined.
bool ValidMask(uint32_t mask, int bpp) {
    if (mask == 0) return false;
    if (bpp == 16 && mask > 0xFFFF) return false;
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;  // one run of ones
}

}  // namespace

// Reduces the accepted header layouts to one TDibInfo: geometry, pixel format with masks or
// colours, and the sizes the callers need. It reads from info only after checking the bytes
// against available. On failure out may already be partly filled, so use it only when the result
// is true. DIB_PAL_COLORS needs a palette that is not empty, because the table then holds indexes
// instead of colours.
bool ParseBitmapInfo(const void* info, size_t available, UINT usage, const std::vector<PALETTEENTRY>* palette,
                     TDibInfo& out) {
    out = TDibInfo();
    const auto* p = static_cast<const uint8_t*>(info);
    if (!p || available < 4 || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return false;
    if (usage == DIB_PAL_COLORS && (!palette || palette->empty())) return false;
    const uint32_t headerSize = Read32(p);
    BITMAPINFOHEADER& h = out.Header;
    // The 12-byte core header has 16-bit unsigned dimensions, so it is widened field by field into
    // the 40-byte form. Its height cannot be negative, which makes such a DIB bottom-up, and it
    // names no colour count, so the full table is expected.
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        if (available < 12) return false;
        out.Core = true;
        h.biSize = 40;
        h.biWidth = Read16(p + 4);
        h.biHeight = Read16(p + 6);
        h.biPlanes = Read16(p + 8);
        h.biBitCount = Read16(p + 10);
        h.biCompression = BI_RGB;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        if (available < headerSize) return false;
        std::memcpy(&h, p, sizeof(h));
    } else {
        return false;
    }
    const int bpp = h.biBitCount;
    if (h.biPlanes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return false;
    if (h.biWidth <= 0 || h.biWidth > kMaxBitmapDimension || h.biHeight == 0) return false;
    // Both height limits are tested before the sign is dropped below, so the negation cannot
    // overflow.
    if (h.biHeight < -kMaxBitmapDimension || h.biHeight > kMaxBitmapDimension) return false;
    const DWORD compression = h.biCompression;
    switch (compression) {
        case BI_RGB: break;
        case BI_RLE8:
            if (bpp != 8) return false;
            break;
        case BI_RLE4:
            if (bpp != 4) return false;
            break;
        case BI_BITFIELDS:
            if (bpp != 16 && bpp != 32) return false;
            break;
        default: return false;
    }
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    out.Width = h.biWidth;
    out.Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.TopDown = h.biHeight < 0;
    // Run-length data is accepted only bottom-up: DecodeRle counts its rows upward from the bottom
    // edge.
    if (rle && out.TopDown) return false;
    out.Compression = compression;
    out.Format.Bpp = bpp;
    size_t offset = out.Core ? 12 : headerSize;
    if (bpp == 16 || bpp == 32) {
        if (compression == BI_BITFIELDS) {
            // A 40-byte header has no room for masks, so three DWORDs come after it and push the
            // colour table back by 12 bytes. Larger headers hold them inside, at the same offset
            // 40, so one read serves both layouts.
            if (headerSize < 52) {  // the masks follow the header
                if (available < 52) return false;
                offset += 12;
            }
            for (int i = 0; i < 3; ++i) out.Format.Masks[i] = Read32(p + 40 + 4 * i);
            for (int i = 0; i < 3; ++i)
                if (!ValidMask(out.Format.Masks[i], bpp)) return false;
            // Channels may not share bits, or one raw pixel bit would feed two colours.
            if ((out.Format.Masks[0] & out.Format.Masks[1]) || (out.Format.Masks[0] & out.Format.Masks[2]) ||
                (out.Format.Masks[1] & out.Format.Masks[2]))
                return false;
        } else if (bpp == 16) {
            // Uncompressed 16-bit pixels are 5-5-5, with the top bit unused.
            out.Format.Masks[0] = 0x7C00;
            out.Format.Masks[1] = 0x03E0;
            out.Format.Masks[2] = 0x001F;
        }
    }
    // The colour table: all entries the depth allows unless fewer are named.
    uint32_t colors = h.biClrUsed;
    // Zero means a full table, so 8 bits give 256 entries, and a larger count than the depth can
    // index is refused. Above 8 bits the table is not read, but its size still counts towards
    // InfoBytes, hence the limit of 256 there.
    if (bpp <= 8) {
        const uint32_t most = 1u << bpp;
        if (colors == 0) colors = most;
        if (colors > most) return false;
    } else if (colors > 256) {
        return false;
    }
    const size_t entryBytes = out.Core ? 3 : (usage == DIB_PAL_COLORS ? 2 : 4);
    const size_t tableBytes = size_t(colors) * entryBytes;
    // The offset is compared first so that the unsigned subtraction after it cannot wrap.
    if (available < offset || available - offset < tableBytes) return false;
    if (bpp <= 8) {
        out.Format.Colors.resize(colors);
        for (uint32_t i = 0; i < colors; ++i) {
            const uint8_t* e = p + offset + i * entryBytes;
            RGBQUAD& q = out.Format.Colors[i];
            if (usage == DIB_PAL_COLORS) {
                const uint16_t index = Read16(e);
                // An index past the end of the palette leaves the entry as resize made it, all
                // zero, which is black.
                if (index < palette->size()) {
                    const PALETTEENTRY& pe = (*palette)[index];
                    q = RGBQUAD{pe.peBlue, pe.peGreen, pe.peRed, 0};
                }
            } else {
                // Table entries are stored blue, green, red. The fourth byte is set to 0 whatever
                // the input held.
                q = RGBQUAD{e[0], e[1], e[2], 0};
            }
        }
    }
    // The length of header, separate masks and table together. A 40-byte header with a full 8-bit
    // table of RGBQUADs gives 40 + 256 * 4 = 1064.
    out.InfoBytes = offset + tableBytes;
    out.Stride = DibStride(out.Width, bpp);
    if (rle) {
        // The length of run-length data cannot be worked out from the dimensions, so biSizeImage
        // must state it. The decoded size is limited as well, because a few bytes of runs can
        // describe a huge image and DecodeRle allocates one byte per pixel up front.
        out.ImageBytes = h.biSizeImage;
        if (out.ImageBytes <= 0 || out.ImageBytes > kMaxBitmapBytes) return false;
        if (DibStride(out.Width, 8) * out.Height > kMaxBitmapBytes) return false;
    } else {
        out.ImageBytes = out.Stride * out.Height;
        if (out.ImageBytes > kMaxBitmapBytes) return false;
    }
    return true;
}

// Wraps the caller's bits without copying or owning them, so they must outlive the surface. The
// const is cast away only because TSurface serves for reading and writing alike; a surface made
// over const bits must be used as a source only.
TSurface DibSurface(const TDibInfo& dib, const void* bits) {
    TSurface s;
    s.Format = dib.Format;
    s.Width = dib.Width;
    s.Height = dib.Height;
    s.Stride = static_cast<int>(dib.Stride);
    s.TopDown = dib.TopDown;
    s.Bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
    return s;
}

// Expands RLE4 or RLE8 into a top-down image with one index byte per pixel, so later code needs no
// case for run-length data. The surface points into storage, which the caller must keep alive and
// unchanged in size. Pixels the data skips stay index 0. Data that ends early is not an error:
// what was decoded so far is kept and the result is true. Only another compression returns false.
bool DecodeRle(const TDibInfo& dib, const uint8_t* data, size_t size, std::vector<uint8_t>& storage, TSurface& out) {
    const bool rle8 = dib.Compression == BI_RLE8;
    if (!rle8 && dib.Compression != BI_RLE4) return false;
    const int w = dib.Width, h = dib.Height;
    const int64_t stride = DibStride(w, 8);
    storage.assign(size_t(stride * h), 0);
    out = TSurface();
    out.Format.Bpp = 8;
    out.Format.Colors = dib.Format.Colors;
    out.Width = w;
    out.Height = h;
    out.Stride = static_cast<int>(stride);
    out.TopDown = true;
    out.Bits = storage.data();
    if (!data) return true;
    int x = 0, y = 0;  // y counts rows from the bottom
    // Writes one index and steps right. Pixels beyond the right edge are dropped instead of
    // wrapping to the next row, and x stops at w. The row needs no test here, because y changes
    // only in the escapes and the loop condition checks it before the next code. With h = 10, y =
    // 0 lands in storage row 9.
    auto put = [&](uint8_t v) {
        if (x < w) storage[size_t(h - 1 - y) * size_t(stride) + size_t(x)] = v;
        if (x < w) ++x;
    };
    size_t i = 0;
    while (i + 1 < size && y < h) {
        const uint8_t a = data[i], b = data[i + 1];
        i += 2;
        if (a > 0) {
            // An RLE4 run alternates the two nibbles of its byte, high one first: the pair 05 3A
            // gives 3, A, 3, A, 3.
            for (int k = 0; k < a; ++k) put(rle8 ? b : ((k & 1) ? b & 0x0F : b >> 4));
            continue;
        }
        if (b == 0) {  // end of line
            x = 0;
            ++y;
        } else if (b == 1) {  // end of bitmap
            break;
        } else if (b == 2) {  // move right and up
            if (i + 2 > size) break;
            // x is held at w so that it remains a valid stop position for put. y may pass the top,
            // in which case the loop ends.
            x = std::min(w, x + data[i]);
            y += data[i + 1];
            i += 2;
        } else {  // a literal run, padded to a whole word
            // b counts pixels, not bytes. An RLE4 run of 5 pixels takes 3 bytes and, with padding,
            // moves i on by 4. The bytes must all be present or decoding stops. The padding byte
            // may be absent at the very end, since the loop condition copes with i beyond size.
            const size_t bytes = rle8 ? b : (size_t(b) + 1) / 2;
            if (bytes > size - i) break;
            for (int k = 0; k < b; ++k) {
                const uint8_t v = rle8 ? data[i + size_t(k)] : data[i + size_t(k) / 2];
                put(rle8 ? v : ((k & 1) ? v & 0x0F : v >> 4));
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return true;
}

// Chooses the cheapest way to turn source raw pixels into destination ones. The order of the tests
// matters: the monochrome rules come first, since they override what the formats alone would give.
// Equal formats pass through, indexed sources get a table computed once, and 24-bit and standard
// 32-bit pixels differ only in the top byte.
TConverter::TConverter(const TPixelFormat& src, const TPixelFormat& dst, const TMonoRules& rules)
    : Src_(src), Mapper_(dst) {
    if (rules.Enabled && src.MonoDdb && dst.Bpp != 1) {
        Mode_ = TMode::Table;
        // Bit 0 of a monochrome bitmap becomes the text colour and bit 1 the background colour, so
        // the order of the two entries is fixed.
        Table_ = {Mapper_.Map(rules.TextColor), Mapper_.Map(rules.BkColor)};
    } else if (rules.Enabled && dst.Bpp == 1 && src.Bpp != 1) {
        // Going to monochrome, a pixel equal to the source's background colour becomes 1 and any
        // other becomes 0. The comparison is on raw values, so both sides are masked; from 24 bits
        // up this ignores the top byte, which is not colour.
        Mode_ = TMode::MonoDest;
        SourceMask_ = src.Bpp >= 24 ? 0x00FFFFFF : RawMask(src.Bpp);
        SourceBkRaw_ = ColorToRaw(src, rules.SourceBkColor) & SourceMask_;
    } else if (src == dst || (src.Bpp == 1 && dst.Bpp == 1)) {
        Mode_ = TMode::Identity;
    } else if (src.IsIndexed()) {
        Mode_ = TMode::Table;
        // One entry for each value the depth can hold, not just for the colours named, so a pixel
        // beyond a short colour table still finds an entry.
        Table_.resize(size_t(1) << src.Bpp);
        for (uint32_t i = 0; i < Table_.size(); ++i) Table_[i] = Mapper_.Map(RawToColor(src, i));
    } else if ((src.Bpp == 24 || src.IsStandard32()) && (dst.Bpp == 24 || dst.IsStandard32())) {
        Mode_ = TMode::Direct;
    }
}

uint32_t TConverter::One(uint32_t raw) {
    switch (Mode_) {
        case TMode::Identity: return raw;
        // A raw value outside the table falls back to entry 0 instead of reading past its end.
        case TMode::Table: return raw < Table_.size() ? Table_[raw] : Table_[0];
        case TMode::MonoDest: return (raw & SourceMask_) == SourceBkRaw_ ? 1 : 0;
        case TMode::Direct: return raw & 0x00FFFFFF;
        case TMode::Generic: return Mapper_.Map(RawToColor(Src_, raw));
    }
    return raw;
}

// The row form of One, with the mode tested once per row for the frequent cases. MonoDest and
// Generic go through One for each pixel. In and out may be the same buffer, since each element is
// read before it is written.
void TConverter::Convert(const uint32_t* in, uint32_t* out, int n) {
    switch (Mode_) {
        case TMode::Identity:
            if (in != out) std::memcpy(out, in, size_t(n) * 4);
            return;
        case TMode::Direct:
            for (int i = 0; i < n; ++i) out[i] = in[i] & 0x00FFFFFF;
            return;
        case TMode::Table: {
            const uint32_t size = uint32_t(Table_.size());
            for (int i = 0; i < n; ++i) out[i] = in[i] < size ? Table_[in[i]] : Table_[0];
            return;
        }
        default:
            for (int i = 0; i < n; ++i) out[i] = One(in[i]);
            return;
    }
}

// Moves a rectangle row by row: unpack to raw values, convert, pack. Coordinates are used as
// given, so callers cut the rectangle to both surfaces first. The two scratch rows use different
// slots because both are in use at once.
void CopyPixels(const TSurface& src, int sx, int sy, const TSurface& dst, int dx, int dy, int w, int h,
                const TMonoRules& rules) {
    if (w <= 0 || h <= 0) return;
    TConverter converter(src.Format, dst.Format, rules);
    uint32_t* a = ScratchRow(4, size_t(w));
    uint32_t* b = ScratchRow(5, size_t(w));
    for (int row = 0; row < h; ++row) {
        UnpackRow(src, sy + row, sx, w, a);
        converter.Convert(a, b, w);
        PackRow(dst, dy + row, dx, w, b);
    }
}

std::shared_ptr<TBitmap> BitmapOf(HBITMAP bitmap) { return Lookup<TBitmap>(bitmap); }

namespace {

HBITMAP Register(std::shared_ptr<TBitmap> bitmap) { return RegisterAs<TBitmap, HBITMAP>(std::move(bitmap)); }

// A device bitmap like the ones a DC draws on: monochrome for a memory DC
// that holds a monochrome bitmap, else 32 bits.
std::shared_ptr<TBitmap> NewCompatible(TDeviceContext* dc, int width, int height) {
    auto bitmap = std::make_shared<TBitmap>();
    TBitmap* current = dc ? dc->Target() : nullptr;
    if (current && current->IsDib && dc->Type == TDeviceContext::TType::Memory) {
        // A memory DC holding a DIB section makes DIB sections of its format.
        if (!bitmap->Allocate(width, height, current->Surface.Format, current->Surface.TopDown)) return nullptr;
        bitmap->IsDib = true;
        bitmap->Header = current->Header;
        bitmap->Header.biWidth = width;
        bitmap->Header.biHeight = current->Surface.TopDown ? -height : height;
        bitmap->Header.biSizeImage = DWORD(bitmap->Surface.Stride) * DWORD(height);
        return bitmap;
    }
    const bool mono = current && current->Surface.Format.MonoDdb && dc->Type == TDeviceContext::TType::Memory;
    if (!bitmap->Allocate(width, height, mono ? FormatMonoDdb() : Format32(), true)) return nullptr;
    return bitmap;
}

}  // namespace

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

// Makes a device bitmap, which is either monochrome or 32 bits: other depths are converted on the
// way in, so the result need not have the bitCount asked for. An empty size gives the shared stock
// bitmap, not an error.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || bitCount > 32) return nullptr;
    if (width == 0 || height == 0) return static_cast<HBITMAP>(StockBitmap()->Handle);
    try {
        auto bitmap = std::make_shared<TBitmap>();
        const bool mono = bitCount == 1;
        if (!bitmap->Allocate(width, height, mono ? FormatMonoDdb() : Format32(), true)) return nullptr;
        if (bits && (bitCount == 1 || bitCount == 16 || bitCount == 24 || bitCount == 32)) {
            // Device bitmap rows are whole 16-bit words.
            TSurface src;
            src.Format.Bpp = int(bitCount);
            if (bitCount == 1) src.Format = FormatMonoDdb();
            if (bitCount == 16) {
                src.Format.Masks[0] = 0x7C00;
                src.Format.Masks[1] = 0x03E0;
                src.Format.Masks[2] = 0x001F;
            }
            src.Width = width;
            src.Height = height;
            // Rows are padded to 2 bytes here, not to 4 as in a DIB: three 24-bit pixels take (72
            // + 15) / 16 * 2 = 10 bytes, where a DIB row would take 12.
            src.Stride = int(((int64_t(width) * bitCount + 15) / 16) * 2);
            src.TopDown = true;
            src.Bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
            CopyPixels(src, 0, 0, bitmap->Surface, 0, 0, width, height);
        }
        return Register(std::move(bitmap));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = DCOf(hdc);
    if (!dc || width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return static_cast<HBITMAP>(StockBitmap()->Handle);
    try {
        auto bitmap = NewCompatible(dc.get(), width, height);
        return bitmap ? Register(std::move(bitmap)) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD /*offset*/) {
    // Cleared first, so that the early returns below leave the caller with null and not a stale
    // pointer.
    if (bits) *bits = nullptr;
    if (section) return nullptr;  // the bits always live in memory of their own
    auto dc = DCOf(hdc);
    const std::vector<PALETTEENTRY>* palette = dc && dc->State.Palette ? &dc->State.Palette->Entries : nullptr;
    TDibInfo dib;
    // The API passes no buffer length, so SIZE_MAX lets the length tests pass; the checks on the
    // header's values still apply.
    if (!ParseBitmapInfo(info, SIZE_MAX, usage, palette, dib)) return nullptr;
    if (dib.Compression != BI_RGB && dib.Compression != BI_BITFIELDS) return nullptr;
    try {
        auto bitmap = std::make_shared<TBitmap>();
        if (!bitmap->Allocate(dib.Width, dib.Height, dib.Format, dib.TopDown)) return nullptr;
        bitmap->IsDib = true;
        bitmap->Header = dib.Header;
        // The stored header is brought to the 40-byte form whatever layout came in, with the image
        // size and colour count actually in use.
        bitmap->Header.biSize = sizeof(BITMAPINFOHEADER);
        bitmap->Header.biSizeImage = DWORD(dib.ImageBytes);
        if (dib.Format.Bpp <= 8) bitmap->Header.biClrUsed = DWORD(dib.Format.Colors.size());
        // The caller gets the bitmap's own pixel memory, so it can write there directly. The
        // pointer is good only while the bitmap lives.
        if (bits) *bits = bitmap->Surface.Bits;
        return Register(std::move(bitmap));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Makes a bitmap compatible with the DC, not one in the DIB's format: header supplies only the
// size, while info describes the bits for CBM_INIT. A DC that cannot be found is allowed and gives
// 32 bits.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return nullptr;
    const uint32_t headerSize = header->biSize;
    int width, height;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core{};
        std::memcpy(&core, header, sizeof(core));
        width = core.bcWidth;
        height = core.bcHeight;
    } else if (headerSize >= 40) {
        width = header->biWidth;
        height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    } else {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension) return nullptr;
    auto dc = DCOf(hdc);
    try {
        auto bitmap = NewCompatible(dc.get(), width, height);
        if (!bitmap) return nullptr;
        // Registration comes before the fill because SetDIBits finds its target by handle. If the
        // fill fails, the handle is deleted so that no half-made bitmap remains.
        HBITMAP handle = Register(bitmap);
        if (handle && (init & CBM_INIT) && bits && info) {
            if (SetDIBits(hdc, handle, 0, UINT(height), bits, info, usage) == 0) {
                DeleteObject(handle);
                return nullptr;
            }
        }
        return handle;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Copies scan lines into the bitmap, converting to its format, and returns the number of scans
// taken or 0 on failure. Stock bitmaps are refused because they are shared. Nothing is stretched:
// what exceeds the bitmap is cut off.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto bitmap = BitmapOf(hbm);
    if (!bitmap || bitmap->Stock || !bits) return 0;
    auto dc = DCOf(hdc);
    const std::vector<PALETTEENTRY>* palette = dc && dc->State.Palette ? &dc->State.Palette->Entries : nullptr;
    TDibInfo dib;
    if (!ParseBitmapInfo(info, SIZE_MAX, usage, palette, dib)) return 0;
    const TSurface& dst = bitmap->Surface;
    try {
        if (dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4) {
            std::vector<uint8_t> storage;
            TSurface src;
            // Run-length data can only be decoded from its beginning, so this branch takes the
            // whole image and start and lines play no part.
            if (!DecodeRle(dib, static_cast<const uint8_t*>(bits), size_t(dib.ImageBytes), storage, src)) return 0;
            // Bottom rows of the DIB go to the bottom rows of the bitmap.
            const int w = std::min(src.Width, dst.Width);
            const int h = std::min(src.Height, dst.Height);
            CopyPixels(src, 0, src.Height - h, dst, 0, dst.Height - h, w, h);
            bitmap->MarkDirty(dst.Bounds());
            return dib.Height;
        }
        if (start >= UINT(dib.Height) || lines == 0) return 0;
        const int count = int(std::min<uint64_t>(lines, uint64_t(dib.Height) - start));
        // The buffer holds `count` scan lines from scan `start`; scans count
        // from the bottom of a bottom-up DIB and from the top of a top-down one.
        TSurface src = DibSurface(dib, bits);
        // The surface is cut to the scans the buffer holds, so that its row numbers match that
        // buffer. For a bottom-up DIB of height 10 with start 2 and 3 lines, scans 2, 3, 4 come
        // from rows 2, 1, 0 and go to rows 7, 6, 5 of a bitmap 10 high.
        src.Height = count;
        const int w = std::min(src.Width, dst.Width);
        for (int k = 0; k < count; ++k) {
            const int scan = int(start) + k;
            const int dstRow = dib.TopDown ? scan : dst.Height - 1 - scan;
            if (dstRow < 0 || dstRow >= dst.Height) continue;
            const int srcRow = dib.TopDown ? k : count - 1 - k;
            CopyPixels(src, 0, srcRow, dst, 0, dstRow, w, 1);
        }
        bitmap->MarkDirty(dst.Bounds());
        return count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Works in up to three stages: a bit count of 0 only fills in the header, null bits also settles
// the format, colours and image size, and otherwise the pixels are converted too. The first two
// return a height, the last the number of scans written.
int GetDIBits(HDC /*hdc*/, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    auto bitmap = BitmapOf(hbm);
    if (!bitmap || !info || usage != DIB_RGB_COLORS) return 0;
    const TSurface& src = bitmap->Surface;
    BITMAPINFOHEADER h{};
    // Only the size field is read at first; the other fields are fetched once it shows that the
    // header is at least 40 bytes long.
    std::memcpy(&h, info, sizeof(DWORD));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 256) return 0;
    std::memcpy(&h, info, sizeof(h));
    auto* colors = reinterpret_cast<uint8_t*>(info) + h.biSize;
    if (h.biBitCount == 0) {
        // Describe the bitmap.
        h.biWidth = src.Width;
        h.biHeight = bitmap->IsDib ? bitmap->Header.biHeight : src.Height;
        h.biPlanes = 1;
        h.biBitCount = WORD(src.Format.Bpp);
        h.biCompression = bitmap->IsDib ? bitmap->Header.biCompression : BI_RGB;
        h.biSizeImage = DWORD(src.Stride) * DWORD(src.Height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        std::memcpy(info, &h, sizeof(h));
        return src.Height;
    }
    // The format asked for.
    TDibInfo want;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return 0;
    if (h.biWidth <= 0 || h.biWidth > kMaxBitmapDimension || h.biHeight == 0 || h.biHeight < -kMaxBitmapDimension ||
        h.biHeight > kMaxBitmapDimension)
        return 0;
    TPixelFormat format;
    format.Bpp = bpp;
    if (bpp <= 8) {
        format.Colors =
                (src.Format.Bpp == bpp && !src.Format.Colors.empty()) ? src.Format.Colors : DefaultColorTable(bpp);
        // The table is written in full, so the caller needs room after the header for 2^bpp
        // entries, 1024 bytes at 8 bits, even when bits is null.
        format.Colors.resize(size_t(1) << bpp);
        std::memcpy(colors, format.Colors.data(), format.Colors.size() * sizeof(RGBQUAD));
    } else if (bpp == 16) {
        const bool fields = h.biCompression == BI_BITFIELDS;
        const bool same = src.Format.Bpp == 16;
        // With BI_BITFIELDS a 16-bit source keeps its own masks and any other source gets 5-6-5.
        // Plain BI_RGB means 5-5-5, so no masks are written for it.
        format.Masks[0] = fields ? (same ? src.Format.Masks[0] : 0xF800) : 0x7C00;
        format.Masks[1] = fields ? (same ? src.Format.Masks[1] : 0x07E0) : 0x03E0;
        format.Masks[2] = fields ? (same ? src.Format.Masks[2] : 0x001F) : 0x001F;
        if (fields) std::memcpy(colors, format.Masks, 12);
    } else if (bpp == 32 && h.biCompression == BI_BITFIELDS) {
        std::memcpy(colors, format.Masks, 12);
    }
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool topDown = h.biHeight < 0;
    const int64_t stride = DibStride(width, bpp);
    if (stride * height > kMaxBitmapBytes) return 0;
    h.biSizeImage = DWORD(stride * height);
    h.biClrUsed = 0;
    // The header goes back before the test for null bits, so a caller can ask for biSizeImage
    // first, allocate, and call again.
    std::memcpy(info, &h, sizeof(h));
    if (!bits) return height;
    if (start >= UINT(height) || lines == 0) return 0;
    const int count = int(std::min<uint64_t>(lines, uint64_t(height) - start));
    TSurface dst;
    dst.Format = format;
    dst.Width = width;
    dst.Height = count;
    dst.Stride = int(stride);
    dst.TopDown = true;  // the buffer's rows in the order written below
    dst.Bits = static_cast<uint8_t*>(bits);
    // Cleared because rows and columns outside the bitmap are skipped below, and the padding at
    // row ends is not pixel data.
    std::memset(bits, 0, size_t(stride) * size_t(count));
    const int w = std::min(width, src.Width);
    for (int k = 0; k < count; ++k) {
        const int scan = int(start) + k;
        // Scan lines count from the bottom of a bottom-up DIB; the bitmap's
        // rows line up with the DIB from its top.
        const int outRow = topDown ? scan : height - 1 - scan;
        // Asking for 10 bottom-up rows of a bitmap 8 high makes scans 0 and 1 map to rows 9 and 8,
        // which do not exist; they stay zero but still count in the result.
        if (outRow >= src.Height) continue;
        CopyPixels(src, 0, outRow, dst, 0, k, w, 1);
    }
    return count;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    auto dc = DCOf(hdc);
    TBitmap* bitmap = dc ? dc->Target() : nullptr;
    if (!bitmap || !bitmap->IsDib || !bitmap->Surface.Format.IsIndexed() || !colors) return 0;
    const auto& table = bitmap->Surface.Format.Colors;
    if (start >= table.size()) return 0;
    // start is known to be below the table size here, so the subtraction cannot wrap, and a count
    // that is too large is cut to the entries left.
    const UINT n = std::min<UINT>(count, UINT(table.size()) - start);
    std::memcpy(colors, table.data() + start, n * sizeof(RGBQUAD));
    return n;
}

// Replaces colours in the table of the DIB section the DC draws on. Pixel indexes are untouched,
// so each pixel using a changed entry takes on the new colour; that is why the whole bitmap is
// marked dirty. Device bitmaps and depths without a table return 0.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    auto dc = DCOf(hdc);
    TBitmap* bitmap = dc ? dc->Target() : nullptr;
    if (!bitmap || !bitmap->IsDib || !bitmap->Surface.Format.IsIndexed() || !colors) return 0;
    auto& table = bitmap->Surface.Format.Colors;
    if (start >= table.size()) return 0;
    const UINT n = std::min<UINT>(count, UINT(table.size()) - start);
    std::memcpy(table.data() + start, colors, n * sizeof(RGBQUAD));
    bitmap->MarkDirty(bitmap->Surface.Bounds());
    return n;
}
