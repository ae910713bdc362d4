/*
 * Cuts bitmaps down to colour tables, dithers them and runs the picture conversions beside that:
 * trimming a border, a quarter turn and loading from resources. Most tests paint a small striped
 * bitmap in memory, run one conversion and read pixels back; where the colour table itself
 * matters, they take it from the saved BMP bytes or the DIB handle. ReduceToPaletteBitmap changes
 * the bitmap it is given, while QuantizeColors returns a new one that the test must free.
 * NoFourBitPalette is a global switch, so the test that sets it also puts it back.
 */
#include "graphics/pictures/colour_reduction.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "graphics/colour_manager.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// A 24-bit bitmap of vertical stripes, one a colour.
std::unique_ptr<TBitmap> Stripes(const std::vector<COLORREF>& colours, int width = 0, int height = 4) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    // Width 0 means one column a colour. A wider bitmap repeats the list, so column x holds
    // colours[x % size], which the tests use as their expected value.
    if (!width) width = int(colours.size());
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colours[size_t(x) % colours.size()];
            // 24-bit rows store blue, green, red, the reverse of the argument order of RGB().
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    return bitmap;
}

std::vector<uint8_t> SaveBmp(TBitmap& bitmap) {
    TMemoryStream stream;
    bitmap.WriteBMP(stream, false);
    return Contents(stream);
}

TEST(ColourReduction, FewColourBitmapsBecomePaletteBitmaps) {
    struct {
        int Colours;
        bool NoFourBit;
        TPixelFormat Format;
        uint32_t TableEntries;
    } cases[] = {{2, false, pf1bit, 2}, {3, false, pf4bit, 16}, {3, true, pf8bit, 256}, {257, false, pf24bit, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Colours);
        std::vector<COLORREF> colours;
        // Red alone repeats after 256 values, so green steps up there: colour 256 is (0, 100, 50)
        // and stays distinct from colour 0, (0, 0, 50).
        for (int i = 0; i < c.Colours; ++i) colours.push_back(RGB(i % 256, i / 256 * 100, 50));
        // Widths of 33 and 9 leave the last byte of a 1-bit or 4-bit row partly used. With 257
        // colours each one gets exactly one column.
        auto bitmap = Stripes(colours, c.Colours == 2 ? 33 : std::max(9, c.Colours));
        NoFourBitPalette = c.NoFourBit;
        ReduceToPaletteBitmap(bitmap.get());
        NoFourBitPalette = false;
        EXPECT_EQ(bitmap->GetPixelFormat(), c.Format);
        const auto bmp = SaveBmp(*bitmap);
        // Offset 46 is the count of used colours: 14 bytes of file header plus 32 into the info
        // header. The table itself starts at 54, four bytes an entry.
        EXPECT_EQ(Get32(bmp, 46), c.TableEntries);
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            EXPECT_EQ(Pixel(bitmap.get(), x, 2), colours[size_t(x) % colours.size()]) << x;
        if (c.Colours == 3) {
            // The colours in the order met, the rest of the table zero.
            EXPECT_EQ(Get32(bmp, 54), uint32_t(0x000032));
            // Entries lie in the file as blue, green, red, zero, so a little-endian read gives
            // 0xRRGGBB: RGB(1, 0, 50) reads as 0x010032.
            EXPECT_EQ(Get32(bmp, 58), uint32_t(0x010032));
            if (!c.NoFourBit) {
                EXPECT_EQ(Get32(bmp, 54 + 4 * 15), 0u);
            }
            if (c.NoFourBit) {
                EXPECT_EQ(Get32(bmp, 54 + 4 * 3), 0u);  // filler values 0, 1, ... up to 17 entries
                // Fillers count from 0 at entry 3, so entry 16 holds 16 - 3 = 13.
                EXPECT_EQ(Get32(bmp, 54 + 4 * 16), 13u);
            }
        }
    }
}

TEST(ColourReduction, TransparentColourTakesWhitesIndex) {
    auto bitmap = Stripes({RGB(255, 0, 0), RGB(0, 0, 255)});
    bitmap->Transparent = 1;
    bitmap->TransparentColor = RGB(255, 0, 0);
    TList* colours = CountColors(bitmap.get());
    // White takes a third entry, at index 2, though no pixel has that colour. Three colours no
    // longer fit one bit, which is why two stripes end up as pf4bit below.
    EXPECT_EQ(colours->Count, 3);
    EXPECT_EQ(colours->Get<int32_t>(2), 0xFFFFFF);
    RecycleList(colours);
    ReduceToPaletteBitmap(bitmap.get());
    EXPECT_EQ(bitmap->GetPixelFormat(), pf4bit);
    EXPECT_EQ(Pixel(bitmap.get(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(bitmap.get(), 1, 0), RGB(0, 0, 255));
}

TEST(ColourReduction, QuantizingToTwoColours) {
    auto bitmap = Stripes({RGB(10, 10, 10), RGB(240, 240, 240), RGB(200, 200, 90), RGB(40, 60, 20)});
    std::unique_ptr<TBitmap> reduced(QuantizeColors(bitmap.get(), 0, false));
    EXPECT_EQ(reduced->GetPixelFormat(), pf8bit);
    EXPECT_EQ(Pixel(reduced.get(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(reduced.get(), 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(reduced.get(), 2, 0), RGB(255, 255, 255));  // 490 from black, 275 from white
    // 120 from black, 645 from white, by the same sum of channel differences.
    EXPECT_EQ(Pixel(reduced.get(), 3, 0), RGB(0, 0, 0));
}

TEST(ColourReduction, FewColoursKeepExactlyTheirColours) {
    const std::vector<COLORREF> colours = {RGB(255, 0, 0), RGB(0, 200, 0), RGB(7, 7, 250)};
    for (int bits : {2, 4, 7}) {
        SCOPED_TRACE(bits);
        auto bitmap = Stripes(colours, 12, 6);
        std::unique_ptr<TBitmap> reduced(QuantizeColors(bitmap.get(), bits, false));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_EQ(Pixel(reduced.get(), x, y), colours[size_t(x) % 3]);
        RGBQUAD table[256];
        const int32_t n = DibColorTable(reduced->Image->DIBHandle, table);
        // For 2, 4 and 7 bits the bound is 8, 32 and 256 entries, the last being the whole array.
        // The assertion must come first, since the array starts uninitialised and entry 3 is read
        // next.
        ASSERT_GE(n, 1 << (bits + 1));
        EXPECT_EQ(table[3].rgbRed | table[3].rgbGreen | table[3].rgbBlue, 0);  // black after the leaves
    }
}

TEST(ColourReduction, ErrorDiffusionKeepsTheAverage) {
    // A smooth grey ramp reduced to 64 colours: dithering keeps each
    // column's mean close to the source.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(64, 32);
    for (int y = 0; y < 32; ++y) {
        uint8_t* row = bitmap->GetScanLine(y);
        for (int x = 0; x < 64; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = uint8_t(x * 4);
    }
    // 5 bits give 1 << (5 + 1) = 64 colours.
    std::unique_ptr<TBitmap> reduced(QuantizeColors(bitmap.get(), 5, false));
    for (int x = 4; x < 60; x += 9) {
        int sum = 0;
        for (int y = 0; y < 32; ++y) sum += GetRValue(Pixel(reduced.get(), x, y));
        // A single pixel may be well off; only the mean of the 32 rows counts. Column 13 has grey
        // 52, so its mean must lie between 46 and 58.
        EXPECT_NEAR(sum / 32.0, x * 4, 6.0) << x;
    }
}

TEST(ColourReduction, DithererWalksInSerpentineOrder) {
    const PALETTEENTRY entries[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    TColorLookup lookup(entries, 2);
    TDitherer ditherer(3, false, &lookup);
    uint8_t r, g, b;
    std::vector<int> columns;
    for (int row = 0; row < 2; ++row) {
        // Quantize moves Column itself. The test covers both ends because a row walked to the
        // right leaves at 3 and one walked to the left at -1.
        while (ditherer.Column >= 0 && ditherer.Column < 3) {
            columns.push_back(ditherer.Column);
            ditherer.Quantize(128, 128, 128, r, g, b);
        }
        ditherer.NextRow();
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0}));
    // Colours that share a key share the first answer.
    EXPECT_EQ(lookup.Nearest(120, 120, 120, r, g, b), lookup.Nearest(127, 127, 127, r, g, b));
}

TEST(PictureConversions, TrimmingAUniformBorder) {
    const COLORREF page = ActivePalette->Entries[3].Color;
    auto blank = Stripes({page}, 100, 100);
    RECT r{};
    TrimBitmapBorder(blank.get(), r);
    // With no content to find, what remains is the 5 x 5 corner at the bottom right.
    EXPECT_EQ(r.left, 95);
    EXPECT_EQ(r.top, 95);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 100);
    auto content = Stripes({page}, 100, 80);
    content->GetCanvas()->FillRectWithColor(RGB(0, 0, 0), RECT{30, 20, 60, 50});
    TrimBitmapBorder(content.get(), r);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 15);
    // The fill excludes its right and bottom edges, so the last black column is 59 and the last
    // black row 49. Five pixels of margin make 64 and 54, as they make 25 and 15 on the other
    // sides.
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.bottom, 54);
    auto tiny = Stripes({page}, 3, 3);
    TrimBitmapBorder(tiny.get(), r);  // smaller than the margins
    EXPECT_EQ(r.right, 3);
}

TEST(PictureConversions, QuarterTurn) {
    for (TPixelFormat format : {pf24bit, pf8bit}) {
        SCOPED_TRACE(int(format));
        auto source = Stripes({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, 3, 2);
        source->GetCanvas()->FillRectWithColor(RGB(0, 0, 0), RECT{0, 1, 1, 2});
        // Reducing first builds the table from the picture's own four colours; the format change
        // after it then only widens the pixels to 8 bits.
        if (format == pf8bit) ReduceToPaletteBitmap(source.get());
        source->SetPixelFormat(format);
        // Ownership leaves the smart pointer for the call and is taken up again from the plain
        // variable, whichever bitmap that names afterwards.
        TBitmap* bitmap = source.release();
        RotateBitmap90(bitmap);
        std::unique_ptr<TBitmap> turned(bitmap);
        EXPECT_EQ(turned->GetWidth(), 2);
        EXPECT_EQ(turned->GetHeight(), 3);
        EXPECT_EQ(Pixel(turned.get(), 0, 0), RGB(0, 0, 255));  // the source's top-right
        EXPECT_EQ(Pixel(turned.get(), 1, 2), RGB(0, 0, 0));    // the source's bottom-left
    }
}

TEST(PictureConversions, MissingResourcesFailForTheCaller) {
    TPNGImage png;
    EXPECT_THROW(LoadPngResource(u"NO_SUCH_PICTURE", &png), EAbort);
    TJPEGImage jpeg;
    EXPECT_THROW(LoadJpegResource(u"NO_SUCH_PICTURE", &jpeg), EAbort);
}

}  // namespace
}  // namespace vlx
