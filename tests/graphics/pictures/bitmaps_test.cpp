/*
 * Exercises bitmaps from file bytes to drawing: BMP files are assembled in memory, loaded, and
 * checked pixel by pixel, and bitmaps drawn in the tests are saved and read again. MakeBmp lays
 * out the bytes, Load turns them into a bitmap and Save goes back, so tests can also look at
 * fields by their file offset. Malformed input must raise EAbort, while an empty stream gives an
 * empty bitmap. Later tests cover image sharing, which lasts until one of the copies is written
 * to, as well as transparency, resampling, scaling and the DIB routines.
 */
#include "graphics/pictures/bitmaps.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// A BMP file: header of headerSize bytes, optional masks, colour table (3 or
// 4 bytes an entry), then pixels after `gap` spare bytes.
std::vector<uint8_t> MakeBmp(uint32_t headerSize, int32_t width, int32_t height, int bits, uint32_t compression,
                             const std::vector<uint32_t>& table, const std::vector<uint8_t>& pixels,
                             const std::vector<uint32_t>& masks = {}, uint32_t gap = 0, int64_t clrUsed = -1) {
    // A negative count means the table's real length. Passing another number lets a test claim
    // more colours than the file holds.
    if (clrUsed < 0) clrUsed = int64_t(table.size());
    const bool core = headerSize == 12;
    // Only after a 40-byte header do the masks stand apart and move the pixels; longer headers
    // have them inside.
    const uint32_t maskBytes = headerSize == 40 ? uint32_t(masks.size()) * 4 : 0;
    const uint32_t tableBytes = uint32_t(table.size()) * (core ? 3 : 4);
    // The file header takes 14 bytes, so a 40-byte header without masks, table or gap puts the
    // pixels at 54.
    const uint32_t offBits = 14 + headerSize + maskBytes + tableBytes + gap;
    TBytes b;
    b.Text("BM").LE32(offBits + uint32_t(pixels.size())).LE32(0).LE32(offBits);
    b.LE32(headerSize);
    if (core) {
        // The core header has 16-bit sizes and ends after the bit count, with no compression or
        // colour count.
        b.LE16(uint32_t(width)).LE16(uint32_t(height)).LE16(1).LE16(uint32_t(bits));
    } else {
        // A negative height keeps its two's complement bits in the cast, which marks rows stored
        // from the top down.
        b.LE32(uint32_t(width)).LE32(uint32_t(height)).LE16(1).LE16(uint32_t(bits)).LE32(compression);
        b.LE32(compression == BI_RLE8 || compression == BI_RLE4 ? uint32_t(pixels.size()) : 0);
        b.LE32(2835).LE32(2835).LE32(uint32_t(clrUsed)).LE32(0);
        if (headerSize > 40) {
            // Three masks fill bytes 40 to 51 of the header, and zeros make up the rest, none at
            // all for a header of 52.
            for (size_t i = 0; i < 3; ++i) b.LE32(i < masks.size() ? masks[i] : 0);
            b.Zeros(headerSize - 52);
        }
        if (headerSize == 40)
            for (uint32_t m : masks) b.LE32(m);
    }
    for (uint32_t c : table) {
        // The low byte goes first, where a BMP expects blue. Table values are therefore 0xRRGGBB,
        // and an entry written as RGB(10, 20, 30) reads back as RGB(30, 20, 10).
        b.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
        if (!core) b.U8(0);
    }
    b.Zeros(gap);
    b.Raw(pixels);
    return b.Data;
}

std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    // Owned before loading starts, so a load that throws still frees the bitmap.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap;
}

std::vector<uint8_t> Save(TBitmap& bitmap) {
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return Contents(stream);
}

// Blue, green, red rows of 2 x 2 pixels, bottom row first, padded to 4.
const std::vector<uint8_t> k24BitPixels = {0,   0, 255, 0,   255, 0,   0, 0,   // red, green (bottom)
                                           255, 0, 0,   255, 255, 255, 0, 0};  // blue, white (top)

TEST(BmpReading, EveryHeaderVersionGivesTheSamePixels) {
    // Headers above 40 bytes carry three zero masks here, which must have no effect on
    // uncompressed data.
    for (uint32_t headerSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        auto bitmap = Load(MakeBmp(headerSize, 2, 2, 24, BI_RGB, {}, k24BitPixels));
        ASSERT_EQ(bitmap->GetWidth(), 2);
        ASSERT_EQ(bitmap->GetHeight(), 2);
        // y counts from the top while the file starts with the bottom row, so the first stored
        // pixel is found at y = 1. Each row has 6 bytes of colour and 2 of padding.
        EXPECT_EQ(Pixel(bitmap.get(), 0, 1), RGB(255, 0, 0));
        EXPECT_EQ(Pixel(bitmap.get(), 1, 1), RGB(0, 255, 0));
        EXPECT_EQ(Pixel(bitmap.get(), 0, 0), RGB(0, 0, 255));
        EXPECT_EQ(Pixel(bitmap.get(), 1, 0), RGB(255, 255, 255));
        EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
    }
}

TEST(BmpReading, CoreHeaderColourTableHasThreeByteEntries) {
    // 8-bit, 2 x 1: indexes 1 and 2 of a table of three colours.
    std::vector<uint32_t> table(256, 0);
    // The core header cannot state a colour count, so 8-bit data needs the full table of 256
    // entries.
    table[1] = RGB(10, 20, 30);
    table[2] = RGB(200, 100, 50);
    auto bitmap = Load(MakeBmp(12, 2, 1, 8, BI_RGB, table, {1, 2, 0, 0}));
    EXPECT_EQ(Pixel(bitmap.get(), 0, 0), RGB(30, 20, 10));
    EXPECT_EQ(Pixel(bitmap.get(), 1, 0), RGB(50, 100, 200));
}

TEST(BmpReading, RunLengthData) {
    // Colour-table entries are stored blue, green, red.
    const std::vector<uint32_t> table = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};  // black, blue, green, red
    // RLE8, 4 x 2: bottom row four pixels of 1; top row absolute 2 3 2 3.
    auto rle8 = Load(MakeBmp(40, 4, 2, 8, BI_RLE8, table, {4, 1, 0, 0, 0, 4, 2, 3, 2, 3, 0, 1}));
    EXPECT_EQ(rle8->GetWidth(), 4);
    // In the data, 4 1 is a run of four, 0 0 ends the row, 0 4 announces four literal indexes and
    // 0 1 ends the bitmap. Index 1 is 0x0000FF, whose low byte is blue.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(rle8.get(), x, 1), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(rle8.get(), 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(rle8.get(), 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(rle8.get(), 3, 0), RGB(255, 0, 0));
    // RLE4, 4 x 1: four pixels alternating 1 and 2.
    auto rle4 = Load(MakeBmp(40, 4, 1, 4, BI_RLE4, table, {4, 0x12, 0, 1}));
    // The byte 0x12 holds two indexes used in turn, so a count of 4 gives 1 2 1 2.
    EXPECT_EQ(Pixel(rle4.get(), 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(rle4.get(), 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(rle4.get(), 2, 0), RGB(0, 0, 255));
}

TEST(BmpReading, BitFields) {
    // 16-bit 5-6-5: pure red and pure green.
    auto b16 = Load(MakeBmp(40, 2, 1, 16, BI_BITFIELDS, {}, {0x00, 0xF8, 0xE0, 0x07}, {0xF800, 0x07E0, 0x001F}));
    // The bytes 00 F8 form 0xF800, all five red bits, and E0 07 form 0x07E0, all six green bits.
    // Full fields must widen to 255, not to 248 or 252.
    EXPECT_EQ(Pixel(b16.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(b16.get(), 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(b16->GetPixelFormat(), pf16bit);
    // 32-bit with red in the low byte, masks inside a version 4 header.
    auto b32 = Load(MakeBmp(108, 1, 1, 32, BI_BITFIELDS, {}, {0x11, 0x22, 0x33, 0}, {0xFF, 0xFF00, 0xFF0000}));
    // In the usual blue-first order the same bytes would give RGB(0x33, 0x22, 0x11), so this shows
    // that the masks are used.
    EXPECT_EQ(Pixel(b32.get(), 0, 0), RGB(0x11, 0x22, 0x33));
}

TEST(BmpReading, TopDownRowsAndScanLines) {
    auto bitmap = Load(MakeBmp(40, 2, -2, 24, BI_RGB, {}, k24BitPixels));
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(Pixel(bitmap.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bitmap->GetScanLine(0)[2], 255);  // red of the top-left pixel
}

TEST(BmpReading, BitsOffsetGapIsSkipped) {
    auto bitmap = Load(MakeBmp(40, 2, 2, 24, BI_RGB, {}, k24BitPixels, {}, 16));
    EXPECT_EQ(Pixel(bitmap.get(), 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(bitmap.get(), 1, 0), RGB(255, 255, 255));
    // An offset beyond the data is not followed.
    auto far = MakeBmp(40, 2, 2, 24, BI_RGB, {}, k24BitPixels);
    // Bytes 10 to 13 hold the pixel offset. It becomes 0x8000000C, far behind the 70 bytes of the
    // file and negative if taken as signed; the pixels are then read right after the header.
    far[10] = 0x0C;
    far[13] = 0x80;
    EXPECT_EQ(Pixel(Load(far).get(), 0, 1), RGB(255, 0, 0));
}

TEST(BmpReading, MalformedFilesRaiseTheSilentAbort) {
    std::vector<std::vector<uint8_t>> cases;
    auto good = MakeBmp(40, 2, 2, 24, BI_RGB, {}, k24BitPixels);
    auto notBm = good;
    notBm[0] = 'X';
    cases.push_back(notBm);
    auto planes = good;
    // Byte 26 is the low byte of the plane count, which has to be 1.
    planes[26] = 2;
    cases.push_back(planes);
    auto oddHeader = good;
    // Byte 14 starts the header size, and 20 matches no known header version.
    oddHeader[14] = 20;
    cases.push_back(oddHeader);
    cases.push_back(MakeBmp(40, 0, 2, 24, BI_RGB, {}, k24BitPixels));                // no width
    // At 90000 bytes a row the image needs 2,700,000,000 bytes, more than a signed 32-bit size can
    // hold.
    cases.push_back(MakeBmp(40, 30000, 30000, 24, BI_RGB, {}, {}));                  // far too large
    cases.push_back(MakeBmp(40, 2, 2, 8, BI_RGB, {}, {1, 2, 3, 4}, {}, 0, 100000));  // table beyond the data
    cases.push_back(MakeBmp(40, 2, -2, 8, BI_RLE8, {0, 0xFFFFFF}, {0, 1}));          // top-down run lengths
    cases.push_back(MakeBmp(40, 2, 2, 24, BI_JPEG, {}, k24BitPixels));               // embedded JPEG
    cases.push_back(MakeBmp(40, 2, 2, 7, BI_RGB, {}, k24BitPixels));                 // odd bit count
    // Thirty bytes are the whole file header and just 16 of the 40 bytes after it.
    cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 30));          // truncated header
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(Load(cases[i]), EAbort);
    }
}

TEST(BmpReading, EmptyStreamGivesAnEmptyBitmap) {
    auto bitmap = Load({});
    // No data at all counts as no picture, unlike a file that breaks off.
    EXPECT_TRUE(bitmap->GetEmpty());
}

TEST(BmpWriting, PaletteBitmapOffsetAndTwentyFourBitConversion) {
    std::vector<uint32_t> grey;
    // Repeats the index in all six hex digits, so entry 3 is 0x333333 and the 16 entries are even
    // steps from black to white.
    for (uint32_t i = 0; i < 16; ++i) grey.push_back(i * 0x111111);
    auto four = Load(MakeBmp(40, 3, 1, 4, BI_RGB, grey, {0x12, 0x30, 0, 0}));
    EXPECT_EQ(four->GetPixelFormat(), pf4bit);
    // Must drop the colour table too; if it were still written, the pixel offset checked below
    // would be above 54.
    four->SetPixelFormat(pf24bit);
    const auto bytes = Save(*four);
    EXPECT_EQ(Get16(bytes, 28), 24);
    EXPECT_EQ(Get32(bytes, 10), 54u);  // no colour table
    EXPECT_EQ(Get32(bytes, 2), bytes.size());

    std::vector<uint32_t> table(256, 0x808080);
    auto eight = Load(MakeBmp(40, 1, 1, 8, BI_RGB, table, {0, 0, 0, 0}));
    const auto written = Save(*eight);
    // The 54 header bytes are followed by 256 entries of four bytes, 54 + 1024 = 1078.
    EXPECT_EQ(Get32(written, 10), 1078u);
    EXPECT_EQ(Get32(written, 46), 256u);
}

TEST(BmpWriting, RoundTripKeepsPixelsOfEveryFormat) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pfCustom}) {
        SCOPED_TRACE(int(format));
        TBitmap source;
        source.SetPixelFormat(format);
        // Seven pixels make rows that need padding, for instance 21 bytes filled up to 24 at 24
        // bits, so a wrong row length would shift the later rows.
        source.SetSize(7, 5);
        TCanvas* canvas = source.GetCanvas();
        canvas->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 7, 5});
        canvas->FillRectWithColor(RGB(0, 0, 0), RECT{1, 1, 4, 3});
        // Left out for one bit, where there is no third colour.
        if (format != pf1bit) canvas->FillRectWithColor(RGB(255, 0, 0), RECT{5, 2, 7, 5});
        const auto bytes = Save(source);
        auto back = Load(bytes);
        EXPECT_EQ(back->GetPixelFormat(), format);
        // The source's own pixels are the measure, because a low depth may already have rounded
        // the colours drawn.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(Pixel(back.get(), x, y), Pixel(&source, x, y)) << x << "," << y;
    }
}

TEST(Bitmaps, AssignedCopySharesUntilDrawnOn) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(4, 4);
    source.GetCanvas()->FillRectWithColor(RGB(0, 0, 255), RECT{0, 0, 4, 4});
    TBitmap copy;
    copy.Assign(&source);
    // Assigning copies no pixels: both bitmaps refer to one image until either is changed.
    EXPECT_EQ(copy.Image, source.Image);
    copy.GetCanvas()->FillRectWithColor(RGB(255, 0, 0), RECT{0, 0, 2, 2});
    EXPECT_NE(copy.Image, source.Image);
    EXPECT_EQ(Pixel(&copy, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(&source, 0, 0), RGB(0, 0, 255));
    // Writing through a scan line of a copy leaves the source alone too.
    TBitmap third;
    third.Assign(&source);
    // The caller gets a bare pointer and may write at any time, so the image has to be separated
    // when the scan line is requested.
    third.GetScanLine(3)[0] = 7;
    EXPECT_EQ(Pixel(&source, 0, 3), RGB(0, 0, 255));
}

TEST(Bitmaps, ScanLineWritesReachADeviceBitmap) {
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    EXPECT_EQ(bitmap.GetPixelFormat(), pfDevice);
    // No pixel format was chosen, so this is a device bitmap. Getting the row must leave the
    // picture backed by memory that later writes reach.
    uint8_t* row = bitmap.GetScanLine(1);
    row[0] = 0x40;  // blue of pixel (0, 1) in a 32-bit row
    row[1] = 0x50;
    row[2] = 0x60;
    EXPECT_EQ(Pixel(&bitmap, 0, 1), RGB(0x60, 0x50, 0x40));
}

TEST(Bitmaps, AutomaticTransparentColourIsTheBottomLeftPixel) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 3);
    // Right and bottom edges are exclusive, so this colours the single pixel (0, 2), the
    // bottom-left one.
    bitmap.GetCanvas()->FillRectWithColor(RGB(9, 8, 7), RECT{0, 2, 1, 3});
    EXPECT_EQ(bitmap.GetTransparentColor(), 0x02000000u | RGB(9, 8, 7));
    // A colour set by hand replaces the automatic one, and the result has the same high byte of 2
    // on top.
    bitmap.TransparentColor = RGB(1, 2, 3);
    EXPECT_EQ(bitmap.GetTransparentColor(), 0x02000000u | RGB(1, 2, 3));
}

TEST(Bitmaps, TransparentDrawKeepsTheBackground) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(4, 4);
    picture.GetCanvas()->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 4, 4});
    picture.GetCanvas()->FillRectWithColor(RGB(255, 0, 0), RECT{1, 1, 3, 3});
    // With no colour given, the white bottom-left pixel decides what is left out, so the white
    // frame is not drawn.
    picture.Transparent = 1;
    // Size 4 draws one to one and size 8 stretches to double. The middle, (2, 2) or (4, 4), falls
    // inside the red square in both.
    for (int size : {4, 8}) {
        SCOPED_TRACE(size);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(8, 8);
        target.GetCanvas()->FillRectWithColor(RGB(0, 0, 255), RECT{0, 0, 8, 8});
        picture.Draw(target.GetCanvas(), RECT{0, 0, size, size});
        EXPECT_EQ(Pixel(&target, 0, 0), RGB(0, 0, 255));
        EXPECT_EQ(Pixel(&target, size / 2, size / 2), RGB(255, 0, 0));
    }
}

TEST(Bitmaps, StretchedDrawAndHalftoneCopy) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(2, 2);
    picture.GetCanvas()->FillRectWithColor(RGB(0, 255, 0), RECT{0, 0, 2, 2});
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(10, 10);
    target.GetCanvas()->StretchDraw(RECT{0, 0, 10, 10}, &picture);
    // The far corner shows that the whole rectangle was filled, not just the 2 x 2 pixels of the
    // source.
    EXPECT_EQ(Pixel(&target, 9, 9), RGB(0, 255, 0));
    TBitmap halftone;
    halftone.SetPixelFormat(pf24bit);
    halftone.SetSize(5, 5);
    // Takes its size from the target, which is why that one is sized beforehand.
    picture.StretchTo(&halftone);
    EXPECT_EQ(Pixel(&halftone, 2, 2), RGB(0, 255, 0));
}

TEST(Resampling, SameSizeSharesAndOnePixelWideFillsEveryColumn) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(1, 4);
    source.GetCanvas()->FillRectWithColor(RGB(10, 100, 200), RECT{0, 0, 1, 4});
    std::unique_ptr<TBitmap> same(source.CreateResampled(1, 4, false));
    // An unchanged size needs no resampling, so the result shares the image. The returned object
    // is still a separate one that the caller must delete.
    EXPECT_EQ(same->Image, source.Image);
    std::unique_ptr<TBitmap> wide(source.CreateResampled(10, 4, false));
    ASSERT_EQ(wide->GetWidth(), 10);
    // A single source column has no neighbour to blend with, and each of the ten columns must
    // still get its colour. The tolerance of 1 allows for rounding.
    for (int x = 0; x < 10; ++x) {
        const COLORREF c = Pixel(wide.get(), x, 2);
        EXPECT_NEAR(GetRValue(c), 10, 1);
        EXPECT_NEAR(GetGValue(c), 100, 1);
        EXPECT_NEAR(GetBValue(c), 200, 1);
    }
}

TEST(Resampling, ShrinkingKeepsAFlatColourAndSharpenWhitensNearWhite) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(40, 30);
    source.GetCanvas()->FillRectWithColor(RGB(251, 252, 253), RECT{0, 0, 40, 30});
    // Neither 40 / 7 nor 30 / 5 by itself may alter a flat area: the weights of the pixels merged
    // into one have to add up to a whole, or the colour would drift.
    std::unique_ptr<TBitmap> small(source.CreateResampled(7, 5, false));
    EXPECT_EQ(Pixel(small.get(), 3, 2), RGB(251, 252, 253));
    std::unique_ptr<TBitmap> sharp(source.CreateResampled(7, 5, true));
    EXPECT_EQ(Pixel(sharp.get(), 3, 2), RGB(255, 255, 255));
    // The corner has fewer neighbours than the middle and must come out just as white.
    EXPECT_EQ(Pixel(sharp.get(), 0, 0), RGB(255, 255, 255));
}

TEST(Bitmaps, MonochromeMaskAndScaling) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    bitmap.GetCanvas()->FillRectWithColor(RGB(0, 0, 0), RECT{0, 0, 1, 1});
    bitmap.GetCanvas()->FillRectWithColor(RGB(50, 60, 70), RECT{1, 0, 2, 1});
    // Pixels of the given colour turn white and all others black.
    bitmap.ConvertToMask(RGB(50, 60, 70));
    EXPECT_TRUE(bitmap.IsMonochrome());
    EXPECT_EQ(Pixel(&bitmap, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(&bitmap, 1, 0), RGB(255, 255, 255));

    const int32_t saved = PixelsPerInch;
    // The scale is a global value, so it is put back below for the tests that follow.
    PixelsPerInch = 144;
    // 10 * 144 / 96 is 15. It is odd and stays with true, while false asks for an even number and
    // moves it up to 16.
    EXPECT_EQ(ScaleByDPIToParity(10, true), 15);
    EXPECT_EQ(ScaleByDPIToParity(10, false), 16);
    EXPECT_EQ(ScaleByDPI(200), 300);
    PixelsPerInch = saved;
    // Rows end on a 32-bit boundary, so 33 bits take 64, which is 8 bytes.
    EXPECT_EQ(BytesPerScanline(33, 1, 32), 8);
    EXPECT_EQ(ColorTableCount(4), 16);
}

TEST(DibRoutines, SizesAndBitsOfAHandle) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(5, 3);
    bitmap.GetCanvas()->FillRectWithColor(RGB(255, 0, 0), RECT{0, 0, 5, 3});
    HBITMAP handle = bitmap.GetHandle();
    int32_t headerSize = 0, imageSize = 0;
    GetDIBSizes(handle, headerSize, imageSize);
    // The header size includes the colour table, 256 entries of four bytes.
    EXPECT_EQ(headerSize, 40 + 4 * 256);
    // Five bytes a row are padded to 8, for three rows.
    EXPECT_EQ(imageSize, 8 * 3);
    std::vector<uint8_t> info(static_cast<size_t>(headerSize)), bits(static_cast<size_t>(imageSize));
    // GDI cannot read the bits of a bitmap that is selected into a device context, so the canvas
    // has to let go of it first.
    bitmap.ReleaseCanvasDC();
    ASSERT_TRUE(GetDIB(handle, nullptr, info.data(), bits.data()));
    const auto* colors = reinterpret_cast<const RGBQUAD*>(info.data() + 40);
    // The bits hold table indexes, so red is looked up through the table, whatever its position
    // there.
    const RGBQUAD red = colors[bits[0]];
    EXPECT_EQ(red.rgbRed, 255);
    EXPECT_EQ(red.rgbBlue, 0);
    BITMAPINFOHEADER header{};
    // A null handle raises EAbort and does not return a header of zeros.
    EXPECT_THROW(InitBitmapInfoHeader(nullptr, header, 0), EAbort);
}

}  // namespace
}  // namespace vlx
