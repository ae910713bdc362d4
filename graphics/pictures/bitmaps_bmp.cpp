// BMP files and resampling of TBitmap.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "graphics/pictures/bitmaps.h"

namespace vlx {

namespace {

// File fields are little-endian and may sit at odd addresses, so these helpers put values together
// and take them apart byte by byte: the bytes 42 4D read as 0x4D42.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A BITMAPINFO with room for a full 256-entry table; the platform's own type declares just one
// colour. Header must stay first with Colors directly behind it, because Info() reinterprets the
// whole struct. For BI_BITFIELDS the first three entries hold the channel masks instead of
// colours.
struct TInfo256 {
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Reads count bytes of a record of which `remaining` bytes are left.
void ReadBounded(TStream& stream, void* buffer, int64_t count, int64_t& remaining) {
    // The check comes before the read, so a damaged length aborts instead of running past this
    // record into whatever follows it in the stream. It also keeps count within int32_t, since
    // remaining starts from an int32_t size.
    if (count < 0 || count > remaining) Abort();
    stream.ReadBuffer(buffer, int32_t(count));
    remaining -= count;
}

// The seeking counterpart of ReadBounded: it charges the skipped bytes to the same budget and
// aborts on a negative or too large count.
void SkipBounded(TStream& stream, int64_t count, int64_t& remaining) {
    if (count < 0 || count > remaining) Abort();
    stream.Seek(int32_t(count), soFromCurrent);
    remaining -= count;
}

// GetObjectW fills the whole DIBSECTION only for a DIB section; for a device bitmap it fills just
// the BITMAP part. The rest is then zeroed, and the zero header size is what marks the image as
// device-dependent.
DIBSECTION RecordOf(HBITMAP handle) {
    DIBSECTION ds{};
    const int n = GetObjectW(handle, sizeof(ds), &ds);
    if (n < int(sizeof(DIBSECTION))) std::memset(&ds.dsBmih, 0, sizeof(ds) - sizeof(ds.dsBm));
    return ds;
}

// The accepted sizes also bound the header read in ReadBMPData: the largest, 124, is exactly the
// size of its raw buffer. A size added here must fit that buffer.
bool IsHeaderSize(uint32_t size) {
    switch (size) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124: return true;
        default: return false;
    }
}

// The scratch buffer of resampling, kept between calls.
std::vector<uint8_t>& ResampleScratch() {
    // One buffer serves every call, so two resamplings must not run at the same time. It grows on
    // demand and is not shrunk here.
    static std::vector<uint8_t> scratch;
    return scratch;
}

float MitchellFilter(float t) {
    t = std::fabs(t);
    const float t2 = t * t, t3 = t2 * t;
    if (t < 1.0f) return (7.0f * t3 - 12.0f * t2 + 16.0f / 3.0f) / 6.0f;
    if (t < 2.0f) return (-(7.0f / 3.0f) * t3 + 12.0f * t2 - 20.0f * t + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

struct TContributor {
    int32_t Pixel;
    float Weight;
};

// For each destination index, the source pixels and their weights.
std::vector<std::vector<TContributor>> Contributors(int32_t sourceSize, int32_t destSize, float scale) {
    std::vector<std::vector<TContributor>> result(static_cast<size_t>(destSize));
    // Indexes left of the source are mirrored by abs and those beyond its end are clamped to the
    // last pixel, so one pixel may appear twice in a list. With scale 2, index 1 has its centre at
    // 0.5: j = -1, 0, 1, 2 weigh -0.035, 0.535, 0.535, -0.035, and j = -1 becomes pixel 1.
    for (int32_t i = 0; i < destSize; ++i) {
        auto& list = result[size_t(i)];
        const float centre = float(i) / scale;
        if (scale >= 1.0f) {
            list.reserve(5);
            for (int32_t j = int32_t(std::floor(centre - 2.0f)); j <= int32_t(std::ceil(centre + 2.0f)); ++j) {
                const float w = MitchellFilter(centre - float(j));
                if (w != 0.0f) list.push_back({std::min(sourceSize - 1, std::abs(j)), w});
            }
        } else {
            // When shrinking, the filter is stretched to cover all the source pixels that fall on
            // one destination pixel. At scale 0.5 it reaches 4 pixels to each side; about twice as
            // many pixels contribute, so each weight is multiplied by scale to keep the sum near
            // 1.
            const float width = 2.0f / scale;
            list.reserve(size_t(2.0f * width + 1.0f));
            for (int32_t j = int32_t(std::floor(centre - width)); j <= int32_t(std::ceil(centre + width)); ++j) {
                const float w = MitchellFilter((centre - float(j)) * scale) * scale;
                if (w != 0.0f) list.push_back({std::min(sourceSize - 1, std::abs(j)), w});
            }
        }
    }
    return result;
}

// The range tests must precede the cast, because converting an out-of-range float to uint8_t is
// undefined. The filter's negative weights do produce such values near sharp edges.
uint8_t ClampChannel(float v) {
    if (v < 0.0f) return 0;
    if (v > 255.0f) return 255;
    return uint8_t(std::nearbyint(v));
}

}  // namespace

// ---- reading

void TBitmap::ReadBMP(TStream& stream, int32_t size) {
    // The canvas gives up its DC first, since the image it may have selected is about to be
    // replaced.
    ReleaseCanvasDC();
    // A size of zero stands for an empty picture; WriteBMP writes that same zero when it has no
    // DIB and a size is wanted.
    if (size <= 0) {
        Assign(nullptr);
        return;
    }
    if (size < 14) Abort();
    uint8_t fileHeader[14];
    stream.ReadBuffer(fileHeader, 14);
    if (Get16(fileHeader) != 0x4D42) Abort();
    // Both values are made relative to the end of the 14-byte file header: a bits offset of 54
    // becomes 40, just behind a 40-byte info header.
    ReadBMPData(stream, size - 14, int64_t(Get32(fileHeader + 10)) - 14);
}

// Reads header, masks, colour table and bits. The bits normally follow the
// colour table; when the file header's bits offset points further on, the
// gap is skipped.
void TBitmap::ReadBMPData(TStream& stream, int32_t size, int64_t offBits) {
    int64_t remaining = size;
    uint8_t raw[124]{};
    ReadBounded(stream, raw, 4, remaining);
    const uint32_t headerSize = Get32(raw);
    if (!IsHeaderSize(headerSize)) Abort();
    const bool core = headerSize == 12;
    ReadBounded(stream, raw + 4, headerSize - 4, remaining);
    TInfo256 info;
    BITMAPINFOHEADER& h = info.Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    // The 12-byte header has 16-bit dimensions and ends after the bit count. The remaining fields
    // keep their zeros, which means uncompressed with a default colour count.
    if (core) {
        h.biWidth = Get16(raw + 4);
        h.biHeight = Get16(raw + 6);
        h.biPlanes = Get16(raw + 8);
        h.biBitCount = Get16(raw + 10);
    } else {
        h.biWidth = int32_t(Get32(raw + 4));
        h.biHeight = int32_t(Get32(raw + 8));
        h.biPlanes = Get16(raw + 12);
        h.biBitCount = Get16(raw + 14);
        h.biCompression = Get32(raw + 16);
        h.biSizeImage = Get32(raw + 20);
        h.biXPelsPerMeter = int32_t(Get32(raw + 24));
        h.biYPelsPerMeter = int32_t(Get32(raw + 28));
        h.biClrUsed = Get32(raw + 32);
        h.biClrImportant = Get32(raw + 36);
    }
    if (h.biPlanes != 1) Abort();
    const int bits = h.biBitCount;
    const DWORD compression = h.biCompression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Abort();
    if (compression == BI_RLE8 && bits != 8) Abort();
    if (compression == BI_RLE4 && bits != 4) Abort();
    if (compression == BI_BITFIELDS && bits != 16 && bits != 32) Abort();
    if (compression > BI_BITFIELDS) Abort();
    // INT32_MIN has no positive counterpart, so std::abs below would overflow. A negative height
    // means rows stored top-down, which run-length data does not allow.
    if (h.biHeight == INT32_MIN || (rle && h.biHeight < 0)) Abort();
    CheckPictureSize(h.biWidth, std::abs(h.biHeight));
    int64_t used = headerSize;

    if (compression == BI_BITFIELDS) {
        uint8_t masks[12];
        // A 40-byte header is followed by the three masks as separate data, which count towards
        // used. Longer headers contain them at offset 40, so they have already been read.
        if (headerSize == 40) {
            ReadBounded(stream, masks, 12, remaining);
            used += 12;
        } else {
            std::memcpy(masks, raw + 40, 12);
        }
        std::memcpy(info.Colors, masks, 12);
    }

    // The colour table: at most 256 entries are kept; further ones are
    // skipped.
    int64_t count = h.biClrUsed ? int64_t(h.biClrUsed) : ColorTableCount(bits);
    const int entrySize = core ? 3 : 4;
    // Checked for the whole declared table, not just the kept part, before anything is read. The
    // 64-bit product cannot overflow even for the largest biClrUsed.
    if (count * entrySize > remaining) Abort();
    // A 4-bit file that declares 20 colours keeps 16, and the other 4 are skipped below so that
    // the stream still ends up behind the table.
    const int32_t kept = int32_t(std::min<int64_t>(count, bits <= 8 ? (1 << bits) : 256));
    RGBQUAD table[256]{};
    if (kept > 0) {
        // Sized for 256 four-byte entries even when the file has three-byte ones, because
        // ExpandRGBTriples widens the table in place and needs all 1024 bytes.
        uint8_t buffer[1024]{};
        ReadBounded(stream, buffer, int64_t(kept) * entrySize, remaining);
        if (core) ExpandRGBTriples(buffer);
        std::memcpy(table, buffer, size_t(kept) * 4);
    }
    SkipBounded(stream, (count - kept) * entrySize, remaining);
    used += count * entrySize;
    // used and offBits both count from the start of the info header. With a 40-byte header, no
    // table and a file offset of 138, offBits is 124 and 84 bytes are skipped. An offset that
    // points backwards or past the data is ignored, and the bits are read from the current
    // position.
    if (offBits > used && offBits - used <= remaining) SkipBounded(stream, offBits - used, remaining);

    if (bits <= 8) {
        // Copies the full table for the depth, 64 bytes at 4 bits. Entries the file left out are
        // black because table starts zeroed, so biClrUsed can state the full count.
        std::memcpy(info.Colors, table, sizeof(RGBQUAD) << bits);
        h.biClrUsed = DWORD(1) << bits;
    } else {
        h.biClrUsed = 0;
    }
    // Rows are padded to 32 bits: 5 pixels of 24 bits take 15 bytes and are stored as 16. The
    // height's sign gives only the row order, so it is dropped here.
    const int64_t fullSize = int64_t(BytesPerScanline(h.biWidth, bits, 32)) * std::abs(h.biHeight);
    HBITMAP handle = nullptr;
    // The colour table gives the conversion of run-length data its palette,
    // and a deeper bitmap that carries one keeps it; palette bitmaps make
    // theirs from the DIB when asked.
    HPALETTE palette = kept > 0 && (rle || bits > 8) ? PaletteFromColorTable(nullptr, table, kept) : nullptr;
    try {
        if (!rle) {
            h.biSizeImage = DWORD(fullSize);
            void* pixels = nullptr;
            handle = CreateDIBSection(ScreenDC, info.Info(), DIB_RGB_COLORS, &pixels, nullptr, 0);
            if (!handle) Abort();
            // A file with too few pixel bytes is accepted; what is there fills the start of the
            // section.
            const int64_t n = std::min(fullSize, remaining);
            stream.ReadBuffer(pixels, int32_t(n));
            remaining -= n;
        } else {
            // A zero biSizeImage means the length is not given, so all the remaining data is
            // taken. A length that is too large is cut to what is left.
            int64_t n = h.biSizeImage ? int64_t(h.biSizeImage) : remaining;
            n = std::min(n, remaining);
            std::vector<uint8_t> data(static_cast<size_t>(n));
            ReadBounded(stream, data.data(), n, remaining);
            h.biSizeImage = DWORD(n);
            // Converted for the screen (a memory DC would make a monochrome
            // bitmap).
            HDC dc = ScreenDC;
            HPALETTE old = nullptr;
            if (palette) {
                old = SelectPalette(dc, palette, FALSE);
                RealizePalette(dc);
            }
            handle = CreateDIBitmap(dc, &h, CBM_INIT, data.data(), info.Info(), DIB_RGB_COLORS);
            // The old palette goes back before the deletion, as a palette must not be deleted
            // while a DC has it selected. Clearing the variable then keeps the catch block from
            // deleting it again if the conversion failed.
            if (old) SelectPalette(dc, old, TRUE);
            DeletePaletteHandle(palette);
            palette = nullptr;
            if (!handle) Abort();
        }
    } catch (...) {
        if (handle) DeleteObject(handle);
        DeletePaletteHandle(palette);
        throw;
    }
    // The image takes over handle and palette here, outside the try block, so its cleanup can no
    // longer delete them.
    ReplaceImage(handle, palette, RecordOf(handle));
    PaletteModified = palette != nullptr;
    Changed(this);
}

// ---- writing

void TBitmap::WriteBMP(TStream& stream, bool withSize) {
    // The bits are written straight from DIB section memory, so a device bitmap has to be
    // converted first.
    EnsureDIB();
    TBitmapImage* image = Image;
    if (!image->DIBHandle) {
        if (withSize) {
            const uint8_t zero[4]{};
            stream.WriteBuffer(zero, 4);
        }
        return;
    }
    DIBSECTION d = image->DIB;
    RGBQUAD table[256]{};
    int32_t count = 0;
    if (d.dsBmih.biBitCount <= 8) count = DibColorTable(image->DIBHandle, table);
    // A bitmap without a colour table of its own can still carry a palette. It is stored as a
    // table, which ReadBMPData turns back into a palette for depths above 8 bits. A halftone
    // palette is left out.
    if (count == 0 && image->Palette && !image->Halftone) count = PaletteToColorTable(image->Palette, table, 255);
    // Works on the local copy d, so the shared image's record stays as it is.
    FillDefaultBitMasks(d);
    BITMAPINFOHEADER h = d.dsBmih;
    h.biSize = sizeof(BITMAPINFOHEADER);
    if (count && (h.biClrUsed == 0 || h.biClrUsed != DWORD(count))) h.biClrUsed = DWORD(count);
    const int64_t imageSize = int64_t(BytesPerScanline(h.biWidth, h.biBitCount, 32)) * std::abs(h.biHeight);
    h.biSizeImage = DWORD(imageSize);
    const bool masks = h.biBitCount > 8 && h.biCompression == BI_BITFIELDS;
    // The bits follow file header, info header, optional masks and colour table. An 8-bit picture
    // with 256 colours gets 14 + 40 + 1024 = 1078.
    const uint32_t offBits = 14 + 40 + (masks ? 12 : 0) + 4 * uint32_t(count);
    const uint32_t total = offBits + uint32_t(imageSize);

    uint8_t head[4 + 14 + 40 + 12];
    uint8_t* p = head;
    if (withSize) {
        // The leading size does not count its own four bytes, so it equals the size in the file
        // header and is what ReadBMP expects as its size argument.
        Put32(p, total);
        p += 4;
    }
    Put16(p, 0x4D42);
    Put32(p + 2, total);
    Put32(p + 6, 0);
    Put32(p + 10, offBits);
    p += 14;
    Put32(p, h.biSize);
    Put32(p + 4, uint32_t(h.biWidth));
    Put32(p + 8, uint32_t(h.biHeight));
    Put16(p + 12, h.biPlanes);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, h.biCompression);
    Put32(p + 20, h.biSizeImage);
    Put32(p + 24, uint32_t(h.biXPelsPerMeter));
    Put32(p + 28, uint32_t(h.biYPelsPerMeter));
    Put32(p + 32, h.biClrUsed);
    Put32(p + 36, h.biClrImportant);
    p += 40;
    if (masks) {
        for (int i = 0; i < 3; ++i) Put32(p + 4 * i, d.dsBitfields[i]);
        p += 12;
    }
    stream.WriteBuffer(head, int32_t(p - head));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t q[4] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
        stream.WriteBuffer(q, 4);
    }
    // GDI may still hold batched drawing for the section; it must reach memory before the bits are
    // read directly.
    GdiFlush();
    stream.WriteBuffer(d.dsBm.bmBits, int32_t(imageSize));
}

// ---- resampling

void TBitmap::ResampleTo(TBitmap* dest, bool sharpen) {
    // This converts the source bitmap itself, not a copy. dest is not converted, yet its rows are
    // also walked at three bytes a pixel, so the caller must hand it over as 24-bit and already at
    // the wanted size.
    SetPixelFormat(pf24bit);
    const int32_t srcW = GetWidth(), srcH = GetHeight();
    const int32_t dstW = dest->GetWidth(), dstH = dest->GetHeight();
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    TList* srcRows = GetScanLines();
    TList* dstRows = dest->GetScanLines();
    // Maps the last destination pixel onto the last source pixel: from 5 to 9 pixels the scale is
    // 8 / 4 = 2, and index 8 has its centre at 4. The special case avoids dividing by zero for a
    // single source pixel, and max keeps the scale above zero for a single destination pixel.
    const float xScale = srcW == 1 ? float(dstW) : float(std::max(1, dstW - 1)) / float(srcW - 1);
    const float yScale = srcH == 1 ? float(dstH) : float(std::max(1, dstH - 1)) / float(srcH - 1);

    std::vector<uint8_t>& scratch = ResampleScratch();
    // The horizontal pass needs srcH rows and the sharpening copy dstH rows, so the larger
    // decides. A fifth is added on growth so that slightly larger pictures do not reallocate each
    // time.
    const size_t need = size_t(dstW) * size_t(std::max(srcH, dstH)) * 3;
    if (scratch.size() < need) scratch.resize(need + need / 5);

    // Horizontal pass: each source row into the scratch buffer.
    const auto across = Contributors(srcW, dstW, xScale);
    for (int32_t y = 0; y < srcH; ++y) {
        const uint8_t* row = srcRows->Get<uint8_t*>(y);
        uint8_t* out = scratch.data() + size_t(y) * size_t(dstW) * 3;
        for (int32_t x = 0; x < dstW; ++x) {
            float sum[3] = {0, 0, 0};
            for (const TContributor& c : across[size_t(x)]) {
                const uint8_t* px = row + size_t(c.Pixel) * 3;
                for (int k = 0; k < 3; ++k) sum[k] += float(px[k]) * c.Weight;
            }
            for (int k = 0; k < 3; ++k) out[size_t(x) * 3 + size_t(k)] = ClampChannel(sum[k]);
        }
    }
    // Vertical pass: each column of the scratch buffer into the destination.
    const auto down = Contributors(srcH, dstH, yScale);
    // Rows in the scratch buffer are dstW pixels wide without padding, unlike bitmap rows, so the
    // offset is computed from dstW.
    for (int32_t y = 0; y < dstH; ++y) {
        uint8_t* out = dstRows->Get<uint8_t*>(y);
        for (int32_t x = 0; x < dstW; ++x) {
            float sum[3] = {0, 0, 0};
            for (const TContributor& c : down[size_t(y)]) {
                const uint8_t* px = scratch.data() + (size_t(c.Pixel) * size_t(dstW) + size_t(x)) * 3;
                for (int k = 0; k < 3; ++k) sum[k] += float(px[k]) * c.Weight;
            }
            for (int k = 0; k < 3; ++k) out[size_t(x) * 3 + size_t(k)] = ClampChannel(sum[k]);
        }
    }

    if (sharpen) {
        for (int32_t y = 0; y < dstH; ++y) {
            uint8_t* row = dstRows->Get<uint8_t*>(y);
            for (int32_t x = 0; x < dstW; ++x) {
                uint8_t* px = row + size_t(x) * 3;
                // Near-white pixels become pure white before the copy is taken, so the kernel
                // works on the changed values. All three channels must exceed 250: 251, 252, 253
                // changes, while 250, 255, 255 stays.
                if (px[0] > 250 && px[1] > 250 && px[2] > 250) px[0] = px[1] = px[2] = 255;
            }
        }
        const size_t rowBytes = size_t(dstW) * 3;
        // The kernel needs unsharpened neighbours while the destination rows are being
        // overwritten, so it reads from this copy.
        for (int32_t y = 0; y < dstH; ++y)
            std::memcpy(scratch.data() + size_t(y) * rowBytes, dstRows->Get<uint8_t*>(y), rowBytes);
        // The weights add up to 16, so dividing by 16 leaves even areas unchanged and strengthens
        // differences: a 100 among neighbours of 90 gives (2800 - 1080) / 16 = 107.
        static constexpr int kKernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
        for (int32_t y = 0; y < dstH; ++y) {
            uint8_t* out = dstRows->Get<uint8_t*>(y);
            for (int32_t x = 0; x < dstW; ++x) {
                const uint8_t* centre = scratch.data() + size_t(y) * rowBytes + size_t(x) * 3;
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int32_t ny = y + dy, nx = x + dx;
                            const bool inside = ny >= 0 && ny < dstH && nx >= 0 && nx < dstW;
                            // A neighbour outside the picture is replaced by the centre pixel,
                            // which keeps the weight sum at 16 and the borders from darkening or
                            // brightening.
                            const uint8_t* n =
                                    inside ? scratch.data() + size_t(ny) * rowBytes + size_t(nx) * 3 : centre;
                            sum += kKernel[dy + 1][dx + 1] * n[k];
                        }
                    }
                    sum /= 16;
                    out[size_t(x) * 3 + size_t(k)] = uint8_t(std::clamp(sum, 0, 255));
                }
            }
        }
    }
    // The lists come from a pool and must go back once the rows are no longer used. Changed comes
    // last, when the pixels of dest are final.
    RecycleList(srcRows);
    RecycleList(dstRows);
    dest->Changed(dest);
}

}  // namespace vlx
