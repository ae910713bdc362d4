/*
 * Checks device-independent bitmaps: creating them in each supported depth, converting to and from
 * device bitmaps, decoding run-length data, refusing malformed headers and saving to PNG. TInfo
 * builds the header and colour table that the calls take, and the tests then change single fields
 * to get the format or the fault they want. Pixels are checked along separate paths, through
 * GetPixel, through GetDIBits into a 32-bit buffer, and in places through the raw section memory,
 * so that a mistake in row order or channel order cannot cancel itself out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// A BITMAPINFO with room for 256 colours or three masks.
struct TInfo {
    // The header must stay first with the table right behind it, because Get() passes the whole
    // struct off as a BITMAPINFO. Both start zeroed.
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};

    // The sign of the height gives the row order: positive is bottom-up, negative is top-down.
    // biSizeImage stays 0, which run-length formats do not accept, so their tests set it
    // themselves.
    TInfo(int width, int height, int bpp, DWORD compression = BI_RGB) {
        Header.biSize = sizeof(BITMAPINFOHEADER);
        Header.biWidth = width;
        Header.biHeight = height;
        Header.biPlanes = 1;
        Header.biBitCount = WORD(bpp);
        Header.biCompression = compression;
    }
    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
    // RGBQUAD stores blue first, so kRed becomes {0, 0, 255, 0}. The list must not exceed the 256
    // slots, as nothing here checks it.
    void SetColors(std::initializer_list<COLORREF> colors) {
        int i = 0;
        for (COLORREF c : colors) Colors[i++] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
        Header.biClrUsed = DWORD(colors.size());
    }
    // With BI_BITFIELDS the three masks sit directly after the header, where a colour table would
    // start, so they overwrite the first three entries.
    void SetMasks(DWORD r, DWORD g, DWORD b) {
        const DWORD masks[3] = {r, g, b};
        std::memcpy(Colors, masks, sizeof(masks));
    }
};

// Masks are used only when Compression is BI_BITFIELDS; the other rows leave them at zero.
struct TFormatCase {
    const char* Name;
    int Bpp;
    DWORD Compression;
    DWORD Masks[3];
};

// The last row puts red in the low byte, the reverse of plain 32-bit data, so code that ignored
// the masks would swap red and blue.
const TFormatCase kFormats[] = {
        {"1-bit", 1, BI_RGB, {}},
        {"4-bit", 4, BI_RGB, {}},
        {"8-bit", 8, BI_RGB, {}},
        {"16-bit 5-5-5", 16, BI_RGB, {}},
        {"16-bit 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
        {"24-bit", 24, BI_RGB, {}},
        {"32-bit", 32, BI_RGB, {}},
        {"32-bit fields", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}},
};

// Reads a bitmap back as 32-bit top-down pixels.
std::vector<uint32_t> ReadBack(HBITMAP bitmap, int width, int height) {
    // The negative height asks for top-down rows, and 32-bit rows need no padding, so pixel (x, y)
    // is simply element y * width + x.
    TInfo info(width, -height, 32);
    std::vector<uint32_t> pixels(size_t(width * height));
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), info.Get(), DIB_RGB_COLORS), height);
    DeleteDC(screen);
    return pixels;
}

// A 32-bit DIB pixel reads as 0x00RRGGBB while COLORREF keeps red in the low byte: 0x00FF0000
// becomes RGB(255, 0, 0).
COLORREF ToColor(uint32_t v) { return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v)); }

// Paints the same small picture in every format and row order, then compares the pixels read back
// and finally the bytes in memory.
TEST(GdiDib, EveryDepthDrawsAndReadsBack) {
    const int w = 12, h = 10;
    for (const TFormatCase& f : kFormats) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(f.Name) + (topDown ? " top-down" : " bottom-up"));
            TInfo info(w, topDown ? -h : h, f.Bpp, f.Compression);
            if (f.Bpp == 1) info.SetColors({kBlack, kWhite});
            // White is entry 0 and red entry 2; the raw-byte checks further down depend on this
            // order.
            if (f.Bpp == 4 || f.Bpp == 8) info.SetColors({kWhite, kBlack, kRed, kGreen, kBlue});
            if (f.Compression == BI_BITFIELDS) info.SetMasks(f.Masks[0], f.Masks[1], f.Masks[2]);
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP dib = CreateDIBSection(dc, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(dib, nullptr);
            ASSERT_NE(bits, nullptr);
            HGDIOBJ old = SelectObject(dc, dib);
            // The box covers columns 1 to 4 and rows 1 to 3, as right and bottom edges are
            // exclusive.
            const RECT all{0, 0, w, h}, box{1, 1, 5, 4};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            HBRUSH red = CreateSolidBrush(kRed);
            FillRect(dc, &box, red);
            SetPixel(dc, 7, 6, kBlue);
            HPEN green = CreatePen(PS_SOLID, 1, kGreen);
            SelectObject(dc, green);
            MoveToEx(dc, 2, 8, nullptr);
            // Paints columns 2 to 5 of row 8; the end point at 6 stays white.
            LineTo(dc, 6, 8);
            // Takes the green pen out of the DC before it is deleted below.
            SelectObject(dc, GetStockObject(BLACK_PEN));
            // One-bit pixels take the nearer of black and white.
            const bool mono = f.Bpp == 1;
            const auto pixels = ReadBack(dib, w, h);
            auto at = [&](int x, int y) { return ToColor(pixels[size_t(y * w + x)]); };
            EXPECT_EQ(at(0, 0), kWhite);
            EXPECT_EQ(at(2, 2), mono ? kBlack : kRed);
            EXPECT_EQ(at(4, 3), mono ? kBlack : kRed);
            EXPECT_EQ(at(5, 3), kWhite);  // right edge excluded
            EXPECT_EQ(at(4, 4), kWhite);  // bottom edge excluded
            EXPECT_EQ(at(7, 6), mono ? kBlack : kBlue);
            EXPECT_EQ(at(5, 8), mono ? kBlack : kGreen);
            EXPECT_EQ(at(6, 8), kWhite);
            EXPECT_EQ(GetPixel(dc, 2, 2), mono ? kBlack : kRed);
            // The rows sit in memory in the DIB's order with Windows stride.
            const int stride = ((w * f.Bpp + 31) / 32) * 4;
            // Points at picture row 2, which crosses the red box. In a bottom-up DIB of 10 rows it
            // is the eighth row in memory, index 7.
            const uint8_t* row = static_cast<uint8_t*>(bits) + size_t((topDown ? 2 : h - 1 - 2) * stride);
            if (f.Bpp == 8) {
                EXPECT_EQ(row[2], 2);  // the index of red
            } else if (f.Bpp == 4) {
                // Two pixels share a byte with the left one in the high half, so pixel 2 is the
                // upper half of byte 1.
                EXPECT_EQ(row[1] >> 4, 2);
            } else if (f.Bpp == 24) {
                // Bytes run blue, green, red, so the red of pixel 2 is at offset 8.
                EXPECT_EQ(row[2 * 3 + 2], 255);
            } else if (f.Bpp == 1) {
                // The leftmost pixel is the top bit, so pixel 2 is bit 0x20. It is clear because
                // red was drawn as black, entry 0.
                EXPECT_EQ(row[0] & 0x20, 0);
            }
            // The DIB has to leave the DC first, since a selected bitmap cannot be deleted.
            SelectObject(dc, old);
            DeleteObject(green);
            DeleteObject(red);
            DeleteObject(dib);
            DeleteDC(dc);
        }
    }
}

TEST(GdiDib, DescriptionsUseWindowsStride) {
    struct TCase {
        int Width, Bpp, Stride;
    };
    // Each width ends just off a 32-bit boundary or needs padding: 33 one-bit pixels need a second
    // unit, hence 8 bytes, and 5 pixels of 24 bits are 120 bits, rounded up to 16 bytes.
    for (const TCase& c : {TCase{33, 1, 8}, TCase{9, 4, 8}, TCase{5, 8, 8}, TCase{5, 24, 16}, TCase{3, 16, 8}}) {
        TInfo info(c.Width, 3, c.Bpp);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        DIBSECTION ds{};
        ASSERT_EQ(GetObject(dib, sizeof(ds), &ds), int(sizeof(DIBSECTION)));
        EXPECT_EQ(ds.dsBm.bmWidthBytes, c.Stride);
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        // The header passed in had a size of 0, so the description must carry the computed one,
        // stride times three rows.
        EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(c.Stride * 3));
        EXPECT_EQ(ds.dsBmih.biHeight, 3);
        BITMAP bm{};
        // The same handle also answers with a plain BITMAP when the buffer has that size, but a
        // buffer of 4 bytes fits neither form and gets 0.
        EXPECT_EQ(GetObject(dib, sizeof(bm), &bm), int(sizeof(BITMAP)));
        EXPECT_EQ(GetObject(dib, 4, &bm), 0);
        DeleteObject(dib);
    }
    TInfo fields(4, 4, 16, BI_BITFIELDS);
    fields.SetMasks(0xF800, 0x07E0, 0x001F);
    HBITMAP dib = CreateDIBSection(nullptr, fields.Get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    DIBSECTION ds{};
    GetObject(dib, sizeof(ds), &ds);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    // Asking GetDIBits about the bitmap fills in its header.
    TInfo query(0, 0, 0);
    EXPECT_NE(GetDIBits(nullptr, dib, 0, 0, nullptr, query.Get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.Header.biWidth, 4);
    EXPECT_EQ(query.Header.biBitCount, 16);
    EXPECT_EQ(query.Header.biSizeImage, 32u);
    DeleteObject(dib);
}

// Moves pixels between a DIB and a device bitmap in both directions, then edits a colour table
// under pixels already drawn.
TEST(GdiDib, DeviceBitmapsAndColourTables) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAP bm{};
    HBITMAP colour = CreateCompatibleBitmap(screen, 3, 2);
    GetObject(colour, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A device bitmap does not expose its pixels, unlike a DIB section.
    EXPECT_EQ(bm.bmBits, nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 3, 2);  // a fresh memory DC holds a monochrome bitmap
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Device bitmap rows are reported with 16-bit padding, so 3 one-bit pixels take 2 bytes, where
    // a DIB would need 4.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    HBITMAP empty = CreateCompatibleBitmap(screen, 0, 5);
    GetObject(empty, sizeof(bm), &bm);
    // A width of 0 is not an error and gives a bitmap one pixel wide, whereas a negative width or
    // a null DC fails.
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 1, 1), nullptr);
    // SetDIBits converts a 4-bit DIB into the device bitmap.
    TInfo four(3, 2, 4);
    four.SetColors({kRed, kBlue});
    const uint8_t rows[8] = {0x01, 0x10, 0, 0, 0x10, 0x00, 0, 0};  // bottom row: red blue blue; top: blue red red
    EXPECT_EQ(SetDIBits(screen, colour, 0, 2, rows, four.Get(), DIB_RGB_COLORS), 2);
    HGDIOBJ old = SelectObject(memory, colour);
    // The source is bottom-up, so its first row ends up at y = 1: nibbles 0, 1, 1 select red,
    // blue, blue.
    EXPECT_EQ(GetPixel(memory, 0, 1), kRed);
    EXPECT_EQ(GetPixel(memory, 1, 1), kBlue);
    EXPECT_EQ(GetPixel(memory, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(memory, 2, 0), kRed);
    // Reading it as 8 bits fills in a colour table and picks its entries.
    TInfo eight(3, -2, 8);
    uint8_t indexes[8] = {};
    // The bitmap leaves the memory DC before GetDIBits reads it.
    SelectObject(memory, old);
    EXPECT_EQ(GetDIBits(screen, colour, 0, 2, indexes, eight.Get(), DIB_RGB_COLORS), 2);
    // The order of the generated table is not fixed by the test, so the colour is looked up
    // through the index. The rows are top-down, so indexes[0] is the top-left pixel, blue.
    const RGBQUAD q = eight.Colors[indexes[0]];
    EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), kBlue);
    // The colour table of a selected DIB section can be read and changed.
    TInfo pal(2, 2, 8);
    pal.SetColors({kBlack, kRed, kGreen});
    HBITMAP dib = CreateDIBSection(memory, pal.Get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(memory, dib);
    SetPixel(memory, 0, 0, kGreen);
    RGBQUAD table[3];
    EXPECT_EQ(GetDIBColorTable(memory, 0, 3, table), 3u);
    EXPECT_EQ(table[2].rgbGreen, 255);
    const RGBQUAD magenta{255, 0, 255, 0};
    // Five entries are offered from slot 2 of a three-entry table, so exactly one may be written
    // and read; the source is a single RGBQUAD.
    EXPECT_EQ(SetDIBColorTable(memory, 2, 5, &magenta), 1u);
    // The pixel still holds index 2. Only the table changed, and the pixel now shows the new
    // colour.
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 255));
    EXPECT_EQ(SetDIBColorTable(memory, 3, 1, &magenta), 0u);
    SelectObject(memory, old);
    for (HBITMAP b : {colour, mono, empty, dib}) DeleteObject(b);
    DeleteDC(memory);
    DeleteDC(screen);
}

// Decodes two hand-written streams with known results, then feeds in random bytes.
TEST(GdiDib, RunLengthDataDecodes) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // 4 x 3, bottom-up: a run, a literal with a run after it, a move and a run.
    const std::vector<uint8_t> rle8 = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    TInfo info(4, 3, 8, BI_RLE8);
    info.SetColors({kBlack, kRed, kGreen, kBlue});
    // The length of compressed data cannot be worked out from the dimensions, so biSizeImage has
    // to state it.
    info.Header.biSizeImage = DWORD(rle8.size());
    HBITMAP b = CreateDIBitmap(screen, &info.Header, CBM_INIT, rle8.data(), info.Get(), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    HGDIOBJ old = SelectObject(memory, b);
    // Rows are listed top first, the stream bottom first. 4,1 fills the bottom row red; 0,3 copies
    // indexes 2, 3, 2 followed by a padding byte, and 1,1 adds one red; 0,2,2,0 skips two pixels
    // and 2,3 draws two blue ones. The skipped pixels stay at index 0, black.
    const COLORREF expected[3][4] = {
            {kBlack, kBlack, kBlue, kBlue}, {kGreen, kBlue, kGreen, kRed}, {kRed, kRed, kRed, kRed}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(memory, x, y), expected[y][x]) << x << "," << y;
    SelectObject(memory, old);
    DeleteObject(b);
    // RLE4: a run alternates the two nibbles.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 1};
    TInfo info4(5, 1, 4, BI_RLE4);
    info4.SetColors({kBlack, kRed, kGreen});
    info4.Header.biSizeImage = DWORD(rle4.size());
    b = CreateDIBitmap(screen, &info4.Header, CBM_INIT, rle4.data(), info4.Get(), DIB_RGB_COLORS);
    old = SelectObject(memory, b);
    // The run of 5 with byte 0x12 yields indexes 1, 2, 1, 2, 1, so even columns are red and odd
    // ones green.
    EXPECT_EQ(GetPixel(memory, 0, 0), kRed);
    EXPECT_EQ(GetPixel(memory, 1, 0), kGreen);
    EXPECT_EQ(GetPixel(memory, 4, 0), kRed);
    SelectObject(memory, old);
    DeleteObject(b);
    // Hostile data stays inside the image and the buffer.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(size_t(random() % 64));
        // About a quarter of the bytes are drawn from 0 to 2, which makes escapes for end of line,
        // end of bitmap and moves far more common than uniform bytes would.
        for (uint8_t& v : data) v = uint8_t(random() % 4 == 0 ? random() % 3 : random());
        TInfo r(int(random() % 9 + 1), int(random() % 9 + 1), round % 2 ? 8 : 4, round % 2 ? BI_RLE8 : BI_RLE4);
        r.Header.biSizeImage = DWORD(data.size());
        HBITMAP h = CreateDIBitmap(screen, &r.Header, CBM_INIT, data.data(), r.Get(), DIB_RGB_COLORS);
        // Either outcome is accepted. The loop asserts nothing about pixels; each round just has
        // to finish without a crash.
        if (h) DeleteObject(h);
        TCanvas32 target(10, 10);
        // The 4 x 4 source area can be larger than the image, whose sides start at 1, so source
        // clipping is exercised together with decoding.
        StretchDIBits(target.DC, 0, 0, 10, 10, 0, 0, 4, 4, data.data(), r.Get(), DIB_RGB_COLORS, SRCCOPY);
    }
    DeleteDC(memory);
    DeleteDC(screen);
}

TEST(GdiDib, AbsurdHeadersAreRefused) {
    // Name labels a failure, and Spoil breaks an otherwise ordinary 32-bit header.
    struct TCase {
        const char* Name;
        void (*Spoil)(TInfo&);
    };
    const TCase cases[] = {
            {"header size 0", [](TInfo& i) { i.Header.biSize = 0; }},
            {"header size 39", [](TInfo& i) { i.Header.biSize = 39; }},
            {"header size huge", [](TInfo& i) { i.Header.biSize = 100000; }},
            {"header size 49 with masks",
             [](TInfo& i) {
                 i.Header.biSize = 49;
                 i.Header.biCompression = BI_BITFIELDS;
             }},
            {"width 0", [](TInfo& i) { i.Header.biWidth = 0; }},
            {"negative width", [](TInfo& i) { i.Header.biWidth = -5; }},
            {"height 0", [](TInfo& i) { i.Header.biHeight = 0; }},
            {"width beyond limit", [](TInfo& i) { i.Header.biWidth = 1 << 30; }},
            {"height beyond limit", [](TInfo& i) { i.Header.biHeight = INT32_MIN; }},
            {"bytes beyond limit",
             [](TInfo& i) {
                 // At 4 bytes a pixel this comes to 160 billion bytes, more than a 32-bit size can
                 // hold, although each side alone is far below the other two cases.
                 i.Header.biWidth = 200000;
                 i.Header.biHeight = 200000;
             }},
            {"two planes", [](TInfo& i) { i.Header.biPlanes = 2; }},
            {"3 bits", [](TInfo& i) { i.Header.biBitCount = 3; }},
            {"64 bits", [](TInfo& i) { i.Header.biBitCount = 64; }},
            {"unknown compression", [](TInfo& i) { i.Header.biCompression = 9; }},
            {"JPEG data", [](TInfo& i) { i.Header.biCompression = BI_JPEG; }},
            {"RLE8 on 32 bits", [](TInfo& i) { i.Header.biCompression = BI_RLE8; }},
            {"too many colours",
             [](TInfo& i) {
                 i.Header.biBitCount = 4;
                 // Four bits can address 16 colours, so 17 is the first count that is too large.
                 i.Header.biClrUsed = 17;
             }},
            {"more colours than a table",
             [](TInfo& i) {
                 i.Header.biBitCount = 8;
                 i.Header.biClrUsed = 0xFFFFFFFF;
             }},
            {"zero mask",
             [](TInfo& i) {
                 i.Header.biCompression = BI_BITFIELDS;
                 i.SetMasks(0xFF0000, 0, 0xFF);
             }},
            {"overlapping masks",
             [](TInfo& i) {
                 i.Header.biCompression = BI_BITFIELDS;
                 // Red and green both claim bit 16.
                 i.SetMasks(0xFF0000, 0x01FF00, 0xFF);
             }},
            {"broken mask",
             [](TInfo& i) {
                 i.Header.biCompression = BI_BITFIELDS;
                 // The red mask has a gap at bits 16 to 19. It overlaps neither of the others, so
                 // the gap is the only fault.
                 i.SetMasks(0xF0F000, 0xF00, 0xFF);
             }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfo info(16, 16, 32);
        c.Spoil(info);
        // Starts as a non-null value so that the check below proves the failing call cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
        TCanvas32 target(4, 4);
        // Holds 64 bytes, while the unspoiled header describes 16 x 16 x 4 = 1024.
        std::vector<uint8_t> data(64, 0xAB);
        EXPECT_EQ(StretchDIBits(target.DC, 0, 0, 4, 4, 0, 0, 4, 4, data.data(), info.Get(), DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(SetDIBits(nullptr, target.Bitmap, 0, 1, data.data(), info.Get(), DIB_RGB_COLORS), 0);
        // All 16 pixels of the canvas are still white, so neither refused call painted anything
        // before giving up.
        EXPECT_EQ(target.Count(kWhite), 16);
    }
    TInfo fine(4, 4, 32);
    EXPECT_EQ(CreateDIBSection(nullptr, fine.Get(), DIB_RGB_COLORS, nullptr, INVALID_HANDLE_VALUE, 0), nullptr);
    // Run-length data must say how long it is.
    TInfo rle(4, 4, 8, BI_RLE8);
    // The constructor left biSizeImage at 0, which is not accepted for compressed data.
    EXPECT_EQ(CreateDIBSection(nullptr, rle.Get(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 1, 1, 32, nullptr), nullptr);
    // The product is 2 to the power 60 pixels, which would wrap to 0 in 32-bit arithmetic and look
    // harmless.
    EXPECT_EQ(CreateBitmap(1 << 30, 1 << 30, 1, 32, nullptr), nullptr);
}

TEST(GdiDib, SavesAsPng) {
    TInfo info(6, 4, 4);
    info.SetColors({kWhite, kRed});
    HBITMAP dib = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    // The fixed name means a later run overwrites the same file.
    const std::string path = (std::filesystem::temp_directory_path() / "gdi-dump.png").string();
    ASSERT_TRUE(SaveBitmapAsPng(dib, path));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // Compares only the eight signature bytes, so this shows that a PNG was started, not that its
    // pixels are right.
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_FALSE(SaveBitmapAsPng(nullptr, path));
    // A path that cannot be opened must give false, just like a null bitmap.
    EXPECT_FALSE(SaveBitmapAsPng(dib, "/nonexistent-folder/x.png"));
    DeleteObject(dib);
}

}  // namespace
}  // namespace vlx::platform::test
