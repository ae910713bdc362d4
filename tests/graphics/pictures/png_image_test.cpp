/*
 * Writes PNG data with a small encoder of its own and checks that TPNGImage decodes it to colours
 * worked out separately. A TPngSpec describes one file, faults included; Pattern fills it with
 * repeatable samples, and EncodePng turns it into bytes through PackRow, FilterRow and Chunk.
 * Decode loads those bytes, while Expected derives each colour from the same spec without the
 * decoder. The writing tests go the other way: they save a picture, then look at the bytes or load
 * them again.
 */
#include "graphics/pictures/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <memory>

#include "foundation/exception.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// A PNG written by the test itself, so every field can be chosen.
struct TPngSpec {
    uint32_t Width = 1;
    uint32_t Height = 1;
    int Depth = 8;
    // The PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    int Type = 2;
    bool Interlace = false;
    // Channel c of pixel (x, y) is at (y * Width + x) * channels + c. Below 8 bits a value has to
    // fit the depth, as PackRow joins the samples without masking them.
    std::vector<uint16_t> Samples;  // channels of each pixel, row by row
    std::vector<uint8_t> Plte;
    // Used here as one alpha value for each palette entry from the first on; it may be shorter
    // than the palette.
    std::vector<uint8_t> Trns;
    // The gAMA value, which is the gamma times 100000; 0 leaves the chunk out.
    uint32_t Gamma = 0;
    int Filter = 0;  // -1: each row takes the next filter type in turn
    bool SplitIdat = false;
    bool ExtraChunks = false;
    // Spoils the checksum of image data only; with SplitIdat, that of the second part.
    bool BadCrc = false;
    bool OmitIend = false;
    // When not negative, replaces the filter type of the first row written.
    int BadFilterType = -1;
    // Bytes cut from the end of the compressed data; has to stay below the compressed size.
    size_t TruncateIdat = 0;
};

// Types 0 and 3 have one channel, and so has an undefined type such as 5, which lets the encoder
// write a file with a wrong type.
int ChannelCount(int type) { return type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1; }

// The length counts the data alone, without type and checksum. badCrc flips the lowest bit of the
// checksum, which is enough to make it differ.
void Chunk(TBytes& out, const char* type, const std::vector<uint8_t>& data, bool badCrc = false) {
    out.BE32(uint32_t(data.size())).Text(type).Raw(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    out.BE32(uint32_t(crc) ^ (badCrc ? 1u : 0u));
}

// `pixels` holds indexes into the whole picture, not columns, so an interlace pass can gather any
// selection of pixels into one packed row.
std::vector<uint8_t> PackRow(const TPngSpec& s, const std::vector<uint32_t>& pixels) {
    const int channels = ChannelCount(s.Type);
    std::vector<uint8_t> row;
    uint32_t acc = 0;
    int bits = 0;
    for (uint32_t p : pixels) {
        for (int c = 0; c < channels; ++c) {
            const uint16_t v = s.Samples[size_t(p) * size_t(channels) + size_t(c)];
            if (s.Depth == 16) {
                row.push_back(uint8_t(v >> 8));
                row.push_back(uint8_t(v));
            } else if (s.Depth == 8) {
                row.push_back(uint8_t(v));
            } else {
                // Small samples fill a byte from its high bits down. With depth 2 the samples 0,
                // 1, 2, 3 take acc through 0, 1, 6 and 27, giving the byte 0x1B. Depths 1, 2 and 4
                // divide 8, so bits reaches 8 exactly.
                acc = acc << s.Depth | v;
                bits += s.Depth;
                if (bits == 8) {
                    row.push_back(uint8_t(acc));
                    acc = 0;
                    bits = 0;
                }
            }
        }
    }
    // Moves a partly filled last byte to the high bits: 13 pixels of depth 1 leave 5 bits, shifted
    // left by 3.
    if (bits) row.push_back(uint8_t(acc << (8 - bits)));
    return row;
}

// Takes the neighbour nearest to a + b - c; on a tie a wins over b, and b over c. For 10, 20, 15
// the estimate is 15, the distances are 5, 5 and 0, and the result is 15.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes the type byte and then the differences, leaving `row` as it is. Neighbours are unfiltered
// values, as a decoder has already restored them when it needs them. `prior` must be as long as
// `row`.
void FilterRow(int filter, std::vector<uint8_t>& row, const std::vector<uint8_t>& prior, size_t bpp,
               std::vector<uint8_t>& out) {
    out.push_back(uint8_t(filter));
    for (size_t i = 0; i < row.size(); ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up = prior[i], ul = i >= bpp ? prior[i - bpp] : 0;
        int v = row[i];
        switch (filter) {
            case 1: v -= left; break;
            case 2: v -= up; break;
            case 3: v -= (left + up) / 2; break;
            case 4: v -= Paeth(left, up, ul); break;
            // Type 0 and undefined types store the row as it is, so BadFilterType changes nothing
            // but the type byte and, perhaps, the form of the first row.
            default: break;
        }
        // The cast wraps modulo 256, which the decoder undoes by adding: 5 - 10 is stored as 251,
        // and 251 + 10 gives 5 again.
        out.push_back(uint8_t(v));
    }
}

// The order of the chunks matters: IHDR comes first, gAMA before PLTE, tRNS after PLTE, and all of
// them before the image data.
std::vector<uint8_t> EncodePng(const TPngSpec& s) {
    TBytes out;
    out.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A);
    TBytes ihdr;
    ihdr.BE32(s.Width).BE32(s.Height).U8(uint32_t(s.Depth)).U8(uint32_t(s.Type)).U8(0).U8(0).U8(s.Interlace);
    Chunk(out, "IHDR", ihdr.Data);
    if (s.ExtraChunks) Chunk(out, "tEXt", {'a', 0, 'b'});
    if (s.Gamma) {
        TBytes g;
        g.BE32(s.Gamma);
        Chunk(out, "gAMA", g.Data);
    }
    if (!s.Plte.empty()) Chunk(out, "PLTE", s.Plte);
    if (!s.Trns.empty()) Chunk(out, "tRNS", s.Trns);

    // The distance in bytes to the same byte of the left pixel, at least 1: six for 16-bit RGB,
    // but one for 4-bit grey, where 4 / 8 gives 0.
    const size_t bpp = size_t(std::max(1, ChannelCount(s.Type) * s.Depth / 8));
    std::vector<uint8_t> raw;
    // Counts on through the interlace passes, so with Filter -1 the five types keep rotating from
    // one pass to the next.
    int rowIndex = 0;
    auto emitPass = [&](uint32_t r0, uint32_t c0, uint32_t rs, uint32_t cs) {
        // A pass without pixels writes no rows at all, not even filter bytes. At width 3 this
        // drops the second pass, which starts at column 4.
        if (s.Width <= c0 || s.Height <= r0) return;
        std::vector<uint8_t> prior;
        for (uint32_t y = r0; y < s.Height; y += rs) {
            std::vector<uint32_t> pixels;
            for (uint32_t x = c0; x < s.Width; x += cs) pixels.push_back(y * s.Width + x);
            std::vector<uint8_t> row = PackRow(s, pixels);
            // The first row of each pass is filtered against zeros, never against the last row of
            // the pass before; passes can differ in row length.
            if (prior.empty()) prior.assign(row.size(), 0);
            int filter = s.Filter < 0 ? rowIndex % 5 : s.Filter;
            if (s.BadFilterType >= 0 && rowIndex == 0) filter = s.BadFilterType;
            ++rowIndex;
            FilterRow(filter, row, prior, bpp, raw);
            prior = row;
        }
    };
    if (!s.Interlace) {
        emitPass(0, 0, 1, 1);
    } else {
        // First row and column, then row and column steps, of the seven Adam7 passes. In an 8 x 8
        // block they take 1, 1, 2, 4, 8, 16 and 32 pixels, 64 together, so each pixel is written
        // once.
        const uint32_t r0[7] = {0, 0, 4, 0, 2, 0, 1}, c0[7] = {0, 4, 0, 2, 0, 1, 0};
        const uint32_t rs[7] = {8, 8, 8, 4, 4, 2, 2}, cs[7] = {8, 8, 4, 4, 2, 2, 1};
        for (int p = 0; p < 7; ++p) emitPass(r0[p], c0[p], rs[p], cs[p]);
    }
    // compressBound gives the largest possible size; compress then puts the true length into
    // `size`, to which the buffer is cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    if (s.TruncateIdat) z.resize(z.size() - s.TruncateIdat);
    if (s.SplitIdat) {
        // The cut falls in the middle of the zlib stream, so neither part can be inflated alone
        // and the reader has to join them.
        const size_t half = z.size() / 2;
        Chunk(out, "IDAT", std::vector<uint8_t>(z.begin(), z.begin() + long(half)));
        if (s.ExtraChunks) Chunk(out, "zzZz", {1, 2, 3});
        Chunk(out, "IDAT", std::vector<uint8_t>(z.begin() + long(half), z.end()), s.BadCrc);
    } else {
        Chunk(out, "IDAT", z, s.BadCrc);
    }
    if (!s.OmitIend) Chunk(out, "IEND", {});
    // The extra text is added only behind an IEND; without one, a reader would take it for another
    // chunk.
    if (s.ExtraChunks && !s.OmitIend) out.Text("trailing bytes after the end");
    return out.Data;
}

std::unique_ptr<TPNGImage> Decode(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    auto png = std::make_unique<TPNGImage>();
    png->LoadFromStream(stream);
    return png;
}

// What a pixel should look like, worked out from the PNG rules directly.
COLORREF Expected(const TPngSpec& s, uint32_t p) {
    const int ch = ChannelCount(s.Type);
    auto sample = [&](int c) -> uint32_t {
        const uint16_t v = s.Samples[size_t(p) * size_t(ch) + size_t(c)];
        // Sixteen-bit samples keep only their high byte, so 0x80FF counts as 0x80.
        return s.Depth == 16 ? v >> 8 : v;
    };
    // Blends with white in whole numbers and rounds down: a channel of 0 with alpha 128 gives 255
    // * 127 / 255 = 127.
    auto onWhite = [](uint32_t c, uint32_t a) { return (a * c + 255 * (255 - a)) / 255; };
    switch (s.Type) {
        case 0:
        case 4: {
            // Spreads small depths over the full range: for depth 2 the sample 1 gives 255 / 3 =
            // 85. For type 4 the alpha channel is left out of the result.
            const uint32_t v = s.Depth >= 8 ? sample(0) : sample(0) * 255 / ((1u << s.Depth) - 1);
            return RGB(v, v, v);
        }
        case 2: return RGB(sample(0), sample(1), sample(2));
        case 6: {
            const uint32_t a = sample(3);
            return RGB(onWhite(sample(0), a), onWhite(sample(1), a), onWhite(sample(2), a));
        }
        default: {
            const uint32_t i = sample(0);
            uint32_t r = s.Plte[i * 3], g = s.Plte[i * 3 + 1], b = s.Plte[i * 3 + 2];
            // Palette entries beyond the end of tRNS are opaque and keep their colour.
            if (i < s.Trns.size()) {
                r = onWhite(r, s.Trns[i]);
                g = onWhite(g, s.Trns[i]);
                b = onWhite(b, s.Trns[i]);
            }
            return RGB(r, g, b);
        }
    }
}

// The seed is fixed, so the same arguments always give the same picture and a failure can be
// repeated.
TPngSpec Pattern(int type, int depth, uint32_t width, uint32_t height) {
    TPngSpec s;
    s.Type = type;
    s.Depth = depth;
    s.Width = width;
    s.Height = height;
    const int ch = ChannelCount(type);
    const uint32_t max = type == 3 ? (1u << depth) - 1 : (depth == 16 ? 65535u : (1u << depth) - 1);
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < width * height * uint32_t(ch); ++i) {
        // The lowest bits of such a generator repeat after very few steps, so the sample is taken
        // from bit 8 upwards.
        seed = seed * 1103515245u + 12345u;
        s.Samples.push_back(uint16_t((seed >> 8) % (max + 1)));
    }
    if (type == 3) {
        // Fills all 2^depth entries, so every index the samples can hold has a colour; the casts
        // wrap the larger products.
        for (uint32_t i = 0; i < (1u << depth); ++i) {
            s.Plte.push_back(uint8_t(i * 37));
            s.Plte.push_back(uint8_t(255 - i * 11));
            s.Plte.push_back(uint8_t(i * 5 + 3));
        }
        // An opaque, a half transparent and a fully transparent entry; at depth 1 only the first
        // two can be used.
        s.Trns = {255, 128, 0};
    }
    return s;
}

TEST(PngReading, EveryColourTypeDepthAndInterlace) {
    // These are the fifteen pairs of colour type and depth that PNG allows.
    const std::pair<int, int> kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                         {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (auto [type, depth] : kinds) {
        // Thirteen pixels leave a partly filled byte at the small depths, and three pixels leave
        // an interlace pass empty.
        for (uint32_t width : {13u, 3u}) {
            for (bool interlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth << " width " << width
                                                << (interlace ? " interlaced" : ""));
                TPngSpec s = Pattern(type, depth, width, 11);
                s.Interlace = interlace;
                s.Filter = -1;
                auto png = Decode(EncodePng(s));
                ASSERT_EQ(png->GetWidth(), int(width));
                ASSERT_EQ(png->GetHeight(), 11);
                // Colour with or without alpha becomes 24 bits. Grey and palette pictures keep an
                // indexed format: depth 2 is widened to four bits, and 16-bit grey or grey with
                // alpha goes to eight.
                const TPixelFormat want = (type == 2 || type == 6) ? pf24bit
                                          : depth == 1             ? pf1bit
                                          : depth <= 4             ? pf4bit
                                                                   : pf8bit;
                EXPECT_EQ(png->GetPixelFormat(), want);
                // Counted first, so a broken decoder gives one message for each picture instead of
                // up to 13 * 11 = 143.
                int wrong = 0;
                for (uint32_t y = 0; y < s.Height; ++y)
                    for (uint32_t x = 0; x < s.Width; ++x)
                        if (Pixel(png.get(), int(x), int(y)) != Expected(s, y * s.Width + x)) ++wrong;
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(PngReading, AlphaBlendsOntoWhite) {
    TPngSpec s;
    s.Type = 6;
    s.Samples = {255, 0, 0, 128};
    auto png = Decode(EncodePng(s));
    // Red stays 255, since (128 * 255 + 255 * 127) / 255 = 255; the channels at 0 become 127,
    // rounded down.
    EXPECT_EQ(Pixel(png.get(), 0, 0), RGB(255, 127, 127));
}

TEST(PngReading, TwoBitGreyUsesEveryFifthIndex) {
    TPngSpec s;
    s.Type = 0;
    s.Depth = 2;
    s.Width = 4;
    s.Samples = {0, 1, 2, 3};
    auto png = Decode(EncodePng(s));
    const uint8_t* row = png->GetScanLine(0);
    // The samples 0 to 3 become the four-bit indexes 0, 5, 10 and 15, two to a byte with the left
    // pixel high: 0x05, then 0xAF. The colours step by 85 in the same way.
    EXPECT_EQ(row[0], 0x05);
    EXPECT_EQ(row[1], 0xAF);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(png.get(), x, 0), RGB(85 * x, 85 * x, 85 * x));
}

TEST(PngReading, SixteenBitGreyBecomesAnEightBitRamp) {
    TPngSpec s = Pattern(0, 16, 5, 2);
    auto png = Decode(EncodePng(s));
    EXPECT_EQ(png->GetPixelFormat(), pf8bit);
    const uint8_t* row = png->GetScanLine(0);
    // The index in the row is the high byte of the 16-bit sample.
    EXPECT_EQ(row[0], s.Samples[0] >> 8);
}

TEST(PngReading, ChunkLayoutVariants) {
    TPngSpec base = Pattern(2, 8, 6, 4);
    base.Filter = -1;
    // The plain layout with one IDAT chunk; each variant below stores the same pixels and so has
    // to decode to the same colours.
    const auto reference = Decode(EncodePng(base));
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        TPngSpec s = base;
        s.SplitIdat = true;
        s.ExtraChunks = variant >= 1;  // unknown chunks, data after the end
        s.BadCrc = variant >= 1;       // checksums are not checked
        s.OmitIend = variant == 2;     // the stream's end ends the chunks
        auto png = Decode(EncodePng(s));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(png.get(), x, y), Pixel(reference.get(), x, y));
    }
}

TEST(PngReading, GammaTable) {
    TPngSpec s;
    s.Type = 2;
    s.Samples = {128, 64, 0};
    s.Gamma = 45455;  // 1 / 2.2: no change
    EXPECT_EQ(Pixel(Decode(EncodePng(s)).get(), 0, 0), RGB(128, 64, 0));
    s.Gamma = 100000;  // linear data: brightened
    const COLORREF c = Pixel(Decode(EncodePng(s)).get(), 0, 0);
    // Linear data is raised to the power 1 / 2.2: 128 / 255 is about 0.502, which gives about
    // 0.731 and so the value 186. Black stays 0.
    EXPECT_EQ(GetRValue(c), uint8_t(std::nearbyint(255.0 * std::pow(128 / 255.0, 0.45454545455))));
    EXPECT_EQ(GetBValue(c), 0);
}

TEST(PngReading, MalformedDataRaisesTheSilentAbort) {
    const TPngSpec good = Pattern(3, 8, 4, 4);
    std::vector<std::vector<uint8_t>> cases;
    auto bytes = EncodePng(good);
    bytes[1] = 'X';
    cases.push_back(bytes);  // signature
    TPngSpec noPlte = good;
    noPlte.Plte.clear();
    cases.push_back(EncodePng(noPlte));
    TPngSpec oddPlte = good;
    // Leaves 767 bytes, which is not a multiple of the three that each entry needs.
    oddPlte.Plte.pop_back();
    cases.push_back(EncodePng(oddPlte));
    TPngSpec badType = Pattern(2, 8, 4, 4);
    // Changed only after Pattern has made its samples; the encoder then reads one channel for each
    // pixel, well within the 48 values present.
    badType.Type = 5;
    cases.push_back(EncodePng(badType));
    TPngSpec badDepth = Pattern(2, 8, 4, 4);
    // Four bits are allowed for grey and palette pictures, but not for RGB.
    badDepth.Depth = 4;
    cases.push_back(EncodePng(badDepth));
    TPngSpec badFilter = Pattern(2, 8, 4, 4);
    badFilter.BadFilterType = 7;
    cases.push_back(EncodePng(badFilter));
    // The larger picture makes the compressed data far longer than the 20 bytes cut off.
    TPngSpec truncated = Pattern(2, 8, 40, 40);
    truncated.TruncateIdat = 20;
    cases.push_back(EncodePng(truncated));
    auto huge = EncodePng(Pattern(2, 8, 1, 1));
    // The width is at offsets 16 to 19 and the height at 20 to 23, high byte first, so each 0x01
    // adds 65536 to the 1 already there.
    huge[17] = huge[21] = 0x01;  // 65536 x 65536 (checksums are not checked)
    cases.push_back(huge);
    // IHDR only; a chunk whose length runs past the data.
    TBytes head;
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk. The copy takes over the
    // 'X' written into the signature above, so the 'P' has to be put back for the case to get past
    // the signature.
    head.Raw(std::vector<uint8_t>(bytes.begin() + 0, bytes.begin() + 33));
    head.Data[1] = 'P';
    cases.push_back(head.Data);
    TBytes longChunk = head;
    // The chunk claims 0x7FFFFF00 bytes while only eight follow.
    longChunk.BE32(0x7FFFFF00).Text("IDAT").Zeros(8);
    cases.push_back(longChunk.Data);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(Decode(cases[i]), EAbort);
    }
}

TEST(PngWriting, PaletteCoversTheHighestIndexUsed) {
    TBitmap source;
    TMemoryStream bmp;
    // An 8-bit bitmap whose pixels use indexes 0 to 9.
    TBytes b;
    // The pixels start after 14 bytes of file header, 40 of info header and 256 * 4 = 1024 of
    // palette. The single row of ten pixels is padded to 12 bytes, as BMP rows end on a multiple
    // of four.
    b.Text("BM").LE32(14 + 40 + 1024 + 12).LE32(0).LE32(14 + 40 + 1024);
    b.LE32(40).LE32(10).LE32(1).LE16(1).LE16(8).LE32(0).LE32(12).LE32(0).LE32(0).LE32(256).LE32(0);
    // BMP palette entries are stored as blue, green, red and an unused byte.
    for (int i = 0; i < 256; ++i) b.U8(uint32_t(i)).U8(uint32_t(i)).U8(uint32_t(255 - i)).U8(0);
    for (int i = 0; i < 10; ++i) b.U8(uint32_t(i));
    b.Zeros(2);
    Fill(bmp, b.Data);
    TPNGImage png;
    source.LoadFromStream(bmp);
    png.Assign(&source);
    TMemoryStream out;
    png.SaveToStream(out);
    const auto bytes = Contents(out);
    // Signature, IHDR chunk (25 bytes), then PLTE.
    ASSERT_GT(bytes.size(), 41u);
    // The chunk starts at 8 + 25 = 33 with its four length bytes, so its type is at 37 to 40.
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "PLTE");
    // Ten entries of three bytes are 30, although the palette of the source holds 256 colours.
    EXPECT_EQ(bytes[33] << 24 | bytes[34] << 16 | bytes[35] << 8 | bytes[36], 30);
}

TEST(PngWriting, RoundTripOfEveryFormat) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pfCustom, pfDevice}) {
        SCOPED_TRACE(int(format));
        TPNGImage source;
        source.SetPixelFormat(format);
        // Nine columns make a one-bit row run into a second byte that is mostly unused.
        source.SetSize(9, 7);
        TCanvas* canvas = source.GetCanvas();
        canvas->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 9, 7});
        canvas->FillRectWithColor(RGB(0, 0, 0), RECT{2, 1, 5, 6});
        // Left out for one bit, where only two colours are available and black and white already
        // take them.
        if (format != pf1bit) canvas->FillRectWithColor(RGB(0, 0, 255), RECT{6, 0, 9, 3});
        TMemoryStream stream;
        source.SaveToStream(stream);
        auto back = Decode(Contents(stream));
        // The three indexed formats survive the trip; the others are read back as 24 bits.
        EXPECT_EQ(back->GetPixelFormat(), format == pf1bit || format == pf4bit || format == pf8bit ? format : pf24bit);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(back.get(), x, y), Pixel(&source, x, y)) << x << "," << y;
    }
}

TEST(PngReading, CorpusPictures) {
    for (const char* name : {"corpus_poi_various.png", "corpus_poi_drawing.png", "corpus_pandoc_textbox.png"}) {
        SCOPED_TRACE(name);
        auto png = Decode(ReadFile(std::string(VLX_TEST_DATA) + "/pictures/" + name));
        // The pixels of these files are not known here, so the test asks only that they decode to
        // a picture of some size.
        EXPECT_GT(png->GetWidth(), 0);
        EXPECT_GT(png->GetHeight(), 0);
    }
}

}  // namespace
}  // namespace vlx
