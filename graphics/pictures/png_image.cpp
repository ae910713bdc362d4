/*
 * Decodes PNG data into a DIB section and writes a bitmap back out as PNG, with zlib doing the
 * compression work. Loading collects the chunks by type, builds the bitmap format and colour table
 * from them, creates the bitmap, then inflates, unfilters and places one row at a time, straight
 * down or in seven interlace passes. Saving runs the other way: a palette for indexed formats,
 * then filtered rows deflated into one IDAT chunk. Both directions carry the previous unfiltered
 * row along, because a row's filter refers to it. Input that fails a check ends in Abort.
 */
#include "graphics/pictures/png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "foundation/streams.h"

namespace vlx {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The enumerators index kChunkTypes as well as the chunk and presence arrays of ReadChunks, so
// both lists must stay in the same order.
enum TChunkType { ctIHDR, ctGAMA, ctPLTE, ctIDAT, ctTRNS, ctIEND, ctCount };
constexpr char kChunkTypes[ctCount][5] = {"IHDR", "gAMA", "PLTE", "IDAT", "tRNS", "IEND"};

// PNG integers are big-endian: the bytes 00 00 01 2C give 300. Each byte is widened to unsigned
// before the shift, since a top byte of 0x80 or more would not fit a signed int.
uint32_t GetBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Samples per pixel. A palette index counts as one sample, and 0 marks an unknown colour type,
// which LoadFromStream uses to reject the header.
int32_t Channels(int32_t colourType) {
    switch (colourType) {
        case 0:
        case 3: return 1;
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

// Depths below 8 exist only for grey and palette images, so the other colour types can be handled
// in whole bytes.
bool ValidDepth(int32_t colourType, int32_t depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Pulls exact row lengths out of the concatenated IDAT data.
class TInflater {
public:
    // Keeps a pointer into data instead of a copy, so the vector must outlive the inflater and
    // must not be resized meanwhile. The const_cast only satisfies zlib's field type; inflate does
    // not write to its input.
    explicit TInflater(const std::vector<uint8_t>& data) {
        if (inflateInit(&z_) != Z_OK) OutOfMemoryError();
        z_.next_in = const_cast<Bytef*>(data.data());
        z_.avail_in = uInt(data.size());
    }
    ~TInflater() { inflateEnd(&z_); }
    // A copy would share zlib's internal state, and inflateEnd would then run twice on it.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Fills exactly n bytes or raises the silent abort (data ended early or
    // is corrupt).
    void Read(uint8_t* out, size_t n) {
        // The zlib state carries over between calls, so each call continues where the last one
        // stopped and rows can be pulled one by one.
        z_.next_out = out;
        z_.avail_out = uInt(n);
        while (z_.avail_out > 0) {
            const int rc = inflate(&z_, Z_SYNC_FLUSH);
            // The compressed stream may end exactly with the last byte asked for; ending with room
            // still left means rows are missing.
            if (rc == Z_STREAM_END && z_.avail_out > 0) Abort();
            if (rc != Z_OK && rc != Z_STREAM_END) Abort();
            // All input is used up and the row is still incomplete, so another round could make no
            // progress.
            if (rc == Z_OK && z_.avail_in == 0 && z_.avail_out > 0) Abort();
        }
    }

private:
    z_stream z_{};
};

// Restores a row in place. Going left to right matters, because the left neighbour must already be
// restored when it is used; prior must hold the restored row above, or zeros for a first row. Sums
// wrap modulo 256.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    switch (filter) {
        case 0: break;
        case 1:
            // The first pixel has no left neighbour, which counts as zero, so its bytes are
            // already final and the loop starts at bpp.
            for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
            break;
        case 3:
            for (size_t i = 0; i < n; ++i) {
                const unsigned left = i >= bpp ? row[i - bpp] : 0;
                // The sum needs more than 8 bits: 255 and 255 add up to 510 and average to 255.
                row[i] = uint8_t(row[i] + ((left + prior[i]) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t left = i >= bpp ? row[i - bpp] : 0;
                const uint8_t upperLeft = i >= bpp ? prior[i - bpp] : 0;
                row[i] = uint8_t(row[i] + PaethPredictor(left, prior[i], upperLeft));
            }
            break;
        default: Abort();
    }
}

// Everything the row output needs, filled in by LoadFromStream before the first row is decoded.
// Depth describes the file's samples and BitmapBits the bitmap's pixels; they differ for 2-bit and
// 16-bit images.
struct TDecoder {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t Depth = 0;
    int32_t ColourType = 0;
    bool Interlaced = false;
    bool HasGamma = false;
    // Filled only when HasGamma is set; Gamma passes values through unchanged otherwise.
    uint8_t GammaTable[256]{};
    RGBQUAD Table[256]{};
    int32_t TableCount = 0;
    int32_t BitmapBits = 0;  // 1, 4, 8 or 24
    // Indexed from the top of the picture, although the pointers lead into a bitmap stored
    // bottom-up. They point into the DIB section's own memory.
    std::vector<uint8_t*> Rows;

    uint8_t Gamma(uint8_t v) const { return HasGamma ? GammaTable[v] : v; }

    // The value of pixel i of a packed row of `Depth` bits.
    uint32_t Sample(const uint8_t* row, uint32_t i) const {
        // Packed samples start at the high bits of a byte. At depth 2, pixel 5 lies in byte 1 and
        // is shifted down by 4, giving bits 5 and 4.
        switch (Depth) {
            case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1;
            case 2: return (row[i >> 2] >> (6 - 2 * (i & 3))) & 3;
            case 4: return (row[i >> 1] >> (4 - 4 * (i & 1))) & 15;
            case 8: return row[i];
            default: return row[size_t(i) * 2];  // the high byte of a 16-bit sample
        }
    }

    // Changes only the bits of pixel x and keeps its neighbours in the same byte, which interlace
    // passes need because they fill a byte in several visits.
    void PutIndex(uint8_t* out, uint32_t x, uint32_t v) const {
        if (BitmapBits == 1) {
            // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x20.
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            out[x >> 3] = uint8_t(v ? out[x >> 3] | bit : out[x >> 3] & ~bit);
        } else if (BitmapBits == 4) {
            // Multiplying by 5 puts the 2-bit value into both halves of the nibble: 2 becomes 10,
            // and entry 10 of the widened table equals entry 2.
            if (Depth == 2) v *= 5;  // the widened palette repeats every four entries
            uint8_t& b = out[x >> 1];
            // An even column takes the high nibble and an odd one the low nibble.
            b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | v << 4);
        } else {
            out[x] = uint8_t(v);
        }
    }

    // Writes `count` pixels of a decoded row to columns first, first + step, ...
    void OutputRow(const uint8_t* row, uint32_t y, uint32_t first, uint32_t step, uint32_t count) const {
        uint8_t* out = Rows[y];
        if (ColourType == 0 || ColourType == 3 || ColourType == 4) {
            if (ColourType == 4) {
                const size_t sampleBytes = size_t(Depth / 8);
                for (uint32_t k = 0; k < count; ++k) PutIndex(out, first + k * step, row[k * 2 * sampleBytes]);
                return;
            }
            // A complete row at depth 1 or 4 has the same packing in the file and in the DIB, so
            // its bytes are copied as they are. Ten 1-bit pixels take (10 + 7) / 8 = 2 bytes.
            // Interlaced columns are spread out and take the pixel loop instead.
            if (step == 1 && first == 0 && (Depth == 1 || Depth == 4)) {
                std::memcpy(out, row, (size_t(count) * size_t(Depth) + 7) / 8);
                return;
            }
            // Gamma is not applied to these values, because they are indices and the colour table
            // already contains the correction.
            for (uint32_t k = 0; k < count; ++k) PutIndex(out, first + k * step, Sample(row, k));
            return;
        }
        const size_t sampleBytes = size_t(Depth / 8);
        const size_t pixelBytes = sampleBytes * size_t(Channels(ColourType));
        for (uint32_t k = 0; k < count; ++k) {
            // With 16-bit samples only the first byte of each is read, which is the high one.
            // Pixel k then starts at k * 6 for RGB and at k * 8 with alpha.
            const uint8_t* p = row + k * pixelBytes;
            uint8_t r = Gamma(p[0]), g = Gamma(p[sampleBytes]), b = Gamma(p[2 * sampleBytes]);
            if (ColourType == 6) {
                // Alpha is a linear coverage value and does not pass through the gamma table; the
                // colours are corrected first and blended afterwards.
                const uint8_t a = p[3 * sampleBytes];
                r = AlphaOntoWhite(r, a);
                g = AlphaOntoWhite(g, a);
                b = AlphaOntoWhite(b, a);
            }
            // A 24-bit DIB stores blue, green, red, the reverse of the file's order.
            uint8_t* q = out + size_t(first + k * step) * 3;
            q[0] = b;
            q[1] = g;
            q[2] = r;
        }
    }
};

// Walks the chunks from the current position up to IEND or the end of the data. The remaining
// count is kept by hand, so that no length is accepted that reaches past the stream. Unknown chunk
// types are skipped.
void ReadChunks(TStream& stream, std::vector<uint8_t> (&chunks)[ctCount], bool (&present)[ctCount]) {
    int64_t remaining = int64_t(stream.GetSize()) - stream.GetPosition();
    // Fewer than 8 bytes cannot hold a length and a type, so leftovers of that size end the walk
    // without an error.
    while (remaining >= 8) {
        uint8_t head[8];
        stream.ReadBuffer(head, 8);
        remaining -= 8;
        const uint32_t length = GetBE32(head);
        // Checked before the buffer grows, so a false length cannot cause a huge allocation. The
        // upper limit also keeps the casts to int32_t below from turning negative.
        if (length > 0x7FFFFFFFu || int64_t(length) > remaining) Abort();
        int type = -1;
        for (int t = 0; t < ctCount; ++t)
            if (std::memcmp(head + 4, kChunkTypes[t], 4) == 0) type = t;
        // Stops right after the IEND header, so present[ctIEND] stays false and whatever follows
        // in the stream is not read.
        if (type == ctIEND) break;
        if (type < 0) {
            stream.Seek(int32_t(length), soFromCurrent);
        } else {
            std::vector<uint8_t>& buffer = chunks[type];
            // Chunks of the same type are joined in file order. IDAT depends on this, because one
            // compressed stream may be split over many chunks at arbitrary points.
            const size_t at = buffer.size();
            buffer.resize(at + length);
            if (length) stream.ReadBuffer(buffer.data() + at, int32_t(length));
            present[type] = true;
        }
        remaining -= length;
        // The checksum is not checked.
        const int64_t crc = std::min<int64_t>(4, remaining);
        // At most the bytes that are left are skipped, so data cut off inside the last checksum
        // still passes.
        stream.Seek(int32_t(crc), soFromCurrent);
        remaining -= crc;
    }
}

}  // namespace

TPNGImage* CreatePNGImage() { return new TPNGImage; }

std::unique_ptr<TPNGImage> LoadPngResource(std::u16string_view name) {
    TResourceStream stream(name, u"PNG");
    // A missing or empty resource gives no image without trying to decode.
    if (stream.Size <= 0) return nullptr;
    auto image = std::make_unique<TPNGImage>();
    // Whatever loading throws, including the abort for malformed data, becomes an empty result;
    // the unique_ptr frees the half-loaded image.
    try {
        image->LoadFromStream(stream);
    } catch (...) {
        return nullptr;
    }
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
    return image;
}

int64_t PngRowBytes(int64_t width, int32_t depth, int32_t colourType) {
    // Computed in 64 bits, so that a large width times the depth cannot overflow.
    const int64_t a = width * depth;
    switch (colourType) {
        case 0:
        // Only these types have depths below 8 and need rounding up: 10 pixels at depth 1 take 2
        // bytes. The others always fill whole bytes.
        case 3: return (a + 7) / 8;
        case 2: return a * 3 / 8;
        case 4: return a * 2 / 8;
        case 6: return a * 4 / 8;
        default: return -1;
    }
}

// The distance to the left neighbour used by the filters. Packed pixels smaller than a byte use 1,
// so the filter then works on the previous byte; 16-bit RGBA gives 4 * 16 / 8 = 8.
int32_t PngPixelBytes(int32_t depth, int32_t colourType) { return std::max(1, Channels(colourType) * depth / 8); }

// Picks the neighbour closest to left + up - upperLeft. For 10, 20 and 12 the estimate is 18, the
// distances are 8, 2 and 6, and up is returned. Ties must go to left, then up, or rows would
// decode differently from how they were encoded.
uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft) {
    const int p = int(left) + int(up) - int(upperLeft);
    const int pa = std::abs(p - int(left)), pb = std::abs(p - int(up)), pc = std::abs(p - int(upperLeft));
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return up;
    return upperLeft;
}

uint8_t AlphaOntoWhite(uint8_t colour, uint8_t alpha) {
    // The sum is at most 255 * 255, so the result always fits a byte. Colour 100 at alpha 51 gives
    // (5100 + 52020) / 255 = 224.
    return uint8_t((unsigned(alpha) * colour + 255u * (255u - alpha)) / 255u);
}

// ---- reading

void TPNGImage::LoadFromStream(TStream& stream) {
    uint8_t signature[8];
    stream.ReadBuffer(signature, 8);
    if (std::memcmp(signature, kSignature, 8) != 0) Abort();
    std::vector<uint8_t> chunks[ctCount];
    bool present[ctCount]{};
    ReadChunks(stream, chunks, present);
    // The header's fields fill 13 bytes, all read below without further checks. A palette is
    // demanded later, once the colour type is known.
    if (!present[ctIHDR] || !present[ctIDAT] || chunks[ctIHDR].size() < 13) Abort();

    TDecoder d;
    const uint8_t* ihdr = chunks[ctIHDR].data();
    d.Width = GetBE32(ihdr);
    d.Height = GetBE32(ihdr + 4);
    d.Depth = ihdr[8];
    d.ColourType = ihdr[9];
    d.Interlaced = ihdr[12] == 1;
    if (Channels(d.ColourType) == 0 || !ValidDepth(d.ColourType, d.Depth) || ihdr[12] > 1) Abort();
    // Comes before anything is allocated from the two sizes, which are arbitrary 32-bit values
    // from the file.
    CheckPictureSize(d.Width, d.Height);

    // A file gamma of 1/2.2 (45455) gives the identity table.
    if (present[ctGAMA] && chunks[ctGAMA].size() >= 4) {
        const uint32_t g = GetBE32(chunks[ctGAMA].data());
        // Zero would divide by zero in the exponent; such a chunk is treated as absent.
        if (g != 0) {
            d.HasGamma = true;
            // A file gamma of 100000, linear data, gives an exponent of about 0.4545, which raises
            // 64 to 136.
            const double e = 45454.545455 / double(g);
            for (int i = 0; i < 256; ++i)
                d.GammaTable[i] = uint8_t(std::clamp(std::nearbyint(255.0 * std::pow(i / 255.0, e)), 0.0, 255.0));
        }
    }

    // Pixel format and palette.
    if (d.ColourType == 2 || d.ColourType == 6) {
        d.BitmapBits = 24;
    } else {
        // Depth 2 is widened to 4 bits and depth 16 is cut to 8.
        d.BitmapBits = d.Depth == 1 ? 1 : (d.Depth <= 4 ? 4 : 8);
        if (d.ColourType == 3) {
            if (!present[ctPLTE] || chunks[ctPLTE].size() % 3 != 0) Abort();
            const std::vector<uint8_t>& plte = chunks[ctPLTE];
            // An index has at most 8 bits, so entries after the 256th could not be used.
            d.TableCount = int32_t(std::min<size_t>(plte.size() / 3, 256));
            const std::vector<uint8_t>& trns = chunks[ctTRNS];
            for (int32_t i = 0; i < d.TableCount; ++i) {
                uint8_t r = d.Gamma(plte[size_t(i) * 3]), g = d.Gamma(plte[size_t(i) * 3 + 1]),
                        b = d.Gamma(plte[size_t(i) * 3 + 2]);
                // tRNS may be shorter than the palette; the entries after its end are opaque.
                // Blending the table entry once covers every pixel that uses it.
                if (size_t(i) < trns.size()) {
                    r = AlphaOntoWhite(r, trns[size_t(i)]);
                    g = AlphaOntoWhite(g, trns[size_t(i)]);
                    b = AlphaOntoWhite(b, trns[size_t(i)]);
                }
                d.Table[i] = RGBQUAD{b, g, r, 0};
            }
        } else {
            // Sixteen-bit grey is reduced to its high byte by Sample, so 256 levels are enough.
            const int32_t count = d.Depth == 16 ? 256 : 1 << d.Depth;
            for (int32_t i = 0; i < count; ++i) {
                // Spreads the levels evenly from black to white: depth 2 gives 0, 85, 170 and 255.
                const uint8_t v = d.Gamma(uint8_t(MulDiv(i, 255, count - 1)));
                d.Table[i] = RGBQUAD{v, v, v, 0};
            }
            d.TableCount = count;
        }
        // Repeats the four colours through all 16 entries, so that the multiplied indices from
        // PutIndex find their colour. Palette entries that the file lacks become black.
        if (d.Depth == 2 && d.TableCount < 16) {
            for (int32_t i = 4; i < 16; ++i) d.Table[i] = (i % 4) < d.TableCount ? d.Table[i % 4] : RGBQUAD{};
            d.TableCount = 16;
        }
    }

    // The bitmap: a DIB section of the decoded format.
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[256];
    } info{};
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = int32_t(d.Width);
    info.Header.biHeight = int32_t(d.Height);
    info.Header.biPlanes = 1;
    info.Header.biBitCount = WORD(d.BitmapBits);
    if (d.BitmapBits <= 8) {
        info.Header.biClrUsed = DWORD(1) << d.BitmapBits;
        // Shifting the entry size by the bit count copies 2, 16 or 256 entries, matching
        // biClrUsed.
        std::memcpy(info.Colors, d.Table, sizeof(RGBQUAD) << d.BitmapBits);
    }
    void* bits = nullptr;
    HBITMAP handle =
            CreateDIBSection(ScreenDC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle) Abort();
    HPALETTE palette = nullptr;
    if (d.BitmapBits <= 8) {
        // Has the layout of LOGPALETTE, whose entry array is declared with one element only,
        // enlarged here to 256.
        struct {
            WORD Version;
            WORD Count;
            PALETTEENTRY Entries[256];
        } pal{0x300, WORD(d.TableCount), {}};
        for (int32_t i = 0; i < d.TableCount; ++i)
            pal.Entries[i] = PALETTEENTRY{d.Table[i].rgbRed, d.Table[i].rgbGreen, d.Table[i].rgbBlue, PC_NOCOLLAPSE};
        palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
    }
    ReleaseCanvasDC();
    DIBSECTION record{};
    GetObjectW(handle, sizeof(record), &record);
    // The new bitmap goes in before any row is decoded; the rows are then written straight into
    // its memory through bits.
    ReplaceImage(handle, palette, record);
    PaletteModified = palette != nullptr;

    const int64_t stride = BytesPerScanline(int32_t(d.Width), d.BitmapBits, 32);
    d.Rows.resize(d.Height);
    // A positive biHeight makes the DIB bottom-up, so row 0 of a 4-row picture starts at 3 *
    // stride.
    for (uint32_t y = 0; y < d.Height; ++y) d.Rows[y] = static_cast<uint8_t*>(bits) + (d.Height - 1 - y) * stride;

    // Rows: a filter byte and the row bytes each.
    TInflater inflater(chunks[ctIDAT]);
    const size_t bpp = size_t(PngPixelBytes(d.Depth, d.ColourType));
    const size_t fullRow = size_t(PngRowBytes(d.Width, d.Depth, d.ColourType));
    // One extra byte in front holds the filter type. Both buffers start as zeros, which is what
    // the filters expect above the first row.
    std::vector<uint8_t> current(fullRow + 1), prior(fullRow + 1);
    if (!d.Interlaced) {
        for (uint32_t y = 0; y < d.Height; ++y) {
            inflater.Read(current.data(), fullRow + 1);
            Unfilter(current[0], current.data() + 1, prior.data() + 1, fullRow, bpp);
            d.OutputRow(current.data() + 1, y, 0, 1, d.Width);
            // The restored row becomes prior for the next one without copying; the old prior is
            // overwritten by the next Read.
            current.swap(prior);
        }
    } else {
        static constexpr uint32_t kStartRow[7] = {0, 0, 4, 0, 2, 0, 1};
        static constexpr uint32_t kStartCol[7] = {0, 4, 0, 2, 0, 1, 0};
        static constexpr uint32_t kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
        static constexpr uint32_t kColStep[7] = {8, 8, 4, 4, 2, 2, 1};
        for (int pass = 0; pass < 7; ++pass) {
            // A pass without any pixel has no bytes in the data, not even filter bytes, so reading
            // for it would shift all later passes.
            if (d.Width <= kStartCol[pass] || d.Height <= kStartRow[pass]) continue;
            // Rounds up the number of columns in this pass: width 13, start 4 and step 8 give 16 /
            // 8 = 2, columns 4 and 12.
            const uint32_t count = (d.Width - kStartCol[pass] + kColStep[pass] - 1) / kColStep[pass];
            const size_t rowBytes = size_t(PngRowBytes(count, d.Depth, d.ColourType));
            // Each pass is filtered as an image of its own, so its first row must not see the last
            // row of the pass before.
            std::fill(prior.begin(), prior.end(), 0);
            for (uint32_t y = kStartRow[pass]; y < d.Height; y += kRowStep[pass]) {
                inflater.Read(current.data(), rowBytes + 1);
                Unfilter(current[0], current.data() + 1, prior.data() + 1, rowBytes, bpp);
                d.OutputRow(current.data() + 1, y, kStartCol[pass], kColStep[pass], count);
                current.swap(prior);
            }
        }
    }
    // Comes last, when the pixels are complete.
    Changed(this);
}

// ---- writing

namespace {

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data.
void WriteChunk(TStream& stream, const char* type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    PutBE32(head, uint32_t(size));
    std::memcpy(head + 4, type, 4);
    stream.WriteBuffer(head, 8);
    if (size) stream.WriteBuffer(data, int32_t(size));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // Skipped for empty chunks such as IEND, whose data pointer is null: crc32 with a null buffer
    // would return the starting value and lose the type's checksum.
    if (size) crc = crc32(crc, data, uInt(size));
    uint8_t tail[4];
    PutBE32(tail, uint32_t(crc));
    stream.WriteBuffer(tail, 4);
}

// How many positions j (4 <= j < n) have bytes j - 4 .. j all equal.
int32_t RunScore(const uint8_t* row, size_t n) {
    int32_t score = 0;
    // Six equal bytes score 2, at j = 4 and j = 5; a row shorter than five bytes scores 0.
    for (size_t j = 4; j < n; ++j)
        if (row[j] == row[j - 1] && row[j] == row[j - 2] && row[j] == row[j - 3] && row[j] == row[j - 4]) ++score;
    return score;
}

// The None, Sub, Average or Paeth form of a row, whichever has the most
// runs (ties to the first); writes the filter byte and the row to out.
void ChooseFilter(const uint8_t* raw, const uint8_t* prior, size_t n, size_t bpp, std::vector<uint8_t>& out) {
    static constexpr uint8_t kFilters[4] = {0, 1, 3, 4};
    std::vector<uint8_t> candidate(n);
    // Starts below any possible score, so the first filter is always written to out, which must
    // have room for n + 1 bytes.
    int32_t best = -1;
    for (uint8_t filter : kFilters) {
        for (size_t i = 0; i < n; ++i) {
            // The neighbours come from the raw row and not from the candidate, because Unfilter
            // has restored bytes at hand when it reverses the step.
            const uint8_t left = i >= bpp ? raw[i - bpp] : 0;
            const uint8_t upperLeft = i >= bpp ? prior[i - bpp] : 0;
            switch (filter) {
                case 0: candidate[i] = raw[i]; break;
                // Differences wrap modulo 256: 5 - 10 is stored as 251, and Unfilter gets 251 + 10
                // = 261, which is 5 again.
                case 1: candidate[i] = uint8_t(raw[i] - left); break;
                case 3: candidate[i] = uint8_t(raw[i] - ((unsigned(left) + prior[i]) >> 1)); break;
                default: candidate[i] = uint8_t(raw[i] - PaethPredictor(left, prior[i], upperLeft)); break;
            }
        }
        const int32_t score = RunScore(candidate.data(), n);
        if (score > best) {
            best = score;
            out[0] = filter;
            std::memcpy(out.data() + 1, candidate.data(), n);
        }
    }
}

}  // namespace

// Writes bitmaps of 1, 4 and 8 bits with a palette and everything else as 24-bit RGB.
void TPNGImage::SaveToStream(TStream& stream) {
    TPixelFormat format = GetPixelFormat();
    int32_t depth = 8, colourType = 2;
    switch (format) {
        case pf1bit:
            depth = 1;
            colourType = 3;
            break;
        case pf4bit:
            depth = 4;
            colourType = 3;
            break;
        case pf8bit:
            depth = 8;
            colourType = 3;
            break;
        // Converts this image itself, not a copy, so its pixel format is 24-bit after saving.
        default: SetPixelFormat(pf24bit); break;
    }
    const int32_t width = GetWidth(), height = GetHeight();
    stream.WriteBuffer(kSignature, 8);
    uint8_t ihdr[13]{};
    PutBE32(ihdr, uint32_t(width));
    PutBE32(ihdr + 4, uint32_t(height));
    ihdr[8] = uint8_t(depth);
    ihdr[9] = uint8_t(colourType);
    WriteChunk(stream, "IHDR", ihdr, 13);
    // With no rows there is nothing to compress, and the output ends after the header.
    if (width <= 0 || height <= 0) {
        WriteChunk(stream, "IEND", nullptr, 0);
        return;
    }
    TList* rows = GetScanLines();
    const size_t rowBytes = size_t(PngRowBytes(width, depth, colourType));

    if (colourType == 3) {
        // Starts out zeroed, so entries that the bitmap's colour table does not supply are written
        // as black.
        RGBQUAD table[256]{};
        int32_t count = std::max(DibColorTable(Image->DIBHandle, table), 1);
        if (depth == 8) {
            // The palette is cut after the highest index in use: if that is 17, 18 entries or 54
            // bytes are written. No pixel may point past the palette.
            int32_t highest = 0;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = rows->Get<uint8_t*>(y);
                for (int32_t x = 0; x < width; ++x) highest = std::max<int32_t>(highest, row[x]);
            }
            count = highest + 1;
        }
        std::vector<uint8_t> plte(size_t(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            plte[size_t(i) * 3] = table[i].rgbRed;
            plte[size_t(i) * 3 + 1] = table[i].rgbGreen;
            plte[size_t(i) * 3 + 2] = table[i].rgbBlue;
        }
        WriteChunk(stream, "PLTE", plte.data(), plte.size());
    }

    // IDAT: every row filtered and deflated.
    std::vector<uint8_t> idat;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        // The row list has to be given back on this path too, because OutOfMemoryError does not
        // lead to the release at the end.
        RecycleList(rows);
        OutOfMemoryError();
    }
    std::vector<uint8_t> raw(rowBytes), prior(rowBytes, 0), filtered(rowBytes + 1), chunk(65536);
    const size_t bpp = size_t(PngPixelBytes(depth, colourType));
    // Feeds the pending input to deflate and appends the output to idat. A completely filled
    // buffer may mean that more output is waiting, so the loop runs until some room is left.
    auto pump = [&](int flush) {
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            idat.insert(idat.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows->Get<uint8_t*>(y);
        if (colourType == 2) {
            for (int32_t x = 0; x < width; ++x) {
                // Swaps the DIB's blue, green, red into the file's red, green, blue.
                raw[size_t(x) * 3] = row[size_t(x) * 3 + 2];
                raw[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 1];
                raw[size_t(x) * 3 + 2] = row[size_t(x) * 3];
            }
        } else {
            std::memcpy(raw.data(), row, rowBytes);
        }
        ChooseFilter(raw.data(), prior.data(), rowBytes, bpp, filtered);
        z.next_in = filtered.data();
        z.avail_in = uInt(filtered.size());
        pump(Z_NO_FLUSH);
        // Keeps the unfiltered row as prior for the next one; raw is fully overwritten in the next
        // round.
        raw.swap(prior);
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    // Flushes what deflate still holds back and writes the stream's end; without it the last rows
    // would be missing.
    pump(Z_FINISH);
    deflateEnd(&z);
    RecycleList(rows);
    WriteChunk(stream, "IDAT", idat.data(), idat.size());
    WriteChunk(stream, "IEND", nullptr, 0);
}

}  // namespace vlx
