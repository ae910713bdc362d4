/*
 * Runs the block transfers of the GDI layer on tiny bitmaps and checks the resulting pixels, from
 * ternary operations through stretching and blending to copies from DIBs. Source pixels are often
 * written through Bits, which holds red in the high byte (0xFF0000), while At is compared with
 * COLORREF values, which hold red in the low byte. A canvas made without a colour starts white,
 * and checks of untouched pixels rely on it. Steps within a test share canvases, so the fills and
 * the mode and colour calls between them matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// A monochrome device bitmap from rows of '1' and '0'.
HBITMAP MonoBitmap(const std::vector<const char*>& rows) {
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first.
    const int w = int(strlen(rows[0])), h = int(rows.size());
    // Rows are padded to 16 bits, as CreateBitmap expects: 4 pixels take 2 bytes, 17 take 4. The
    // leftmost pixel is the top bit, so "1010" becomes the byte 0xA0.
    const int stride = (w + 15) / 16 * 2;
    std::vector<uint8_t> bits(size_t(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[size_t(y)][x] == '1') bits[size_t(y * stride + x / 8)] |= uint8_t(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, bits.data());
}

// Owns the bitmap it is given as well as the DC. The destructor selects the old bitmap back first,
// because a bitmap can't be deleted while a DC holds it. Don't copy it, or both copies would
// delete the same handles.
struct TMemDC {
    explicit TMemDC(HBITMAP b) : Bitmap(b), DC(CreateCompatibleDC(nullptr)) { Old = SelectObject(DC, b); }
    ~TMemDC() {
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    HBITMAP Bitmap;
    HDC DC;
    HGDIOBJ Old;
};

// Runs all 256 operations on eight pixels that together cover every mix of pattern, source and
// destination. For SRCCOPY the index is 0xCC, binary 11001100: bits 2, 3, 6 and 7 are set, which
// are just the pixels whose source is white.
TEST(GdiBlit, EveryTernaryOperationFollowsItsTruthTable) {
    // Pixel i carries P, S and D as bits 2, 1 and 0 of i (black 0, white 1),
    // so the result at i must be bit i of the operation's index.
    TCanvas32 dest(8, 1), src(8, 1), pattern(8, 1);
    for (int i = 0; i < 8; ++i) {
        src.Bits[i] = (i & 2) ? 0xFFFFFF : 0;
        pattern.Bits[i] = (i & 4) ? 0xFFFFFF : 0;
    }
    SelectObject(pattern.DC, pattern.Old);  // free the pattern bitmap for the brush
    HBRUSH brush = CreatePatternBrush(pattern.Bitmap);
    // The bitmap goes back into its DC, and Old is stored anew, so the canvas is again in the
    // state it was made in.
    pattern.Old = SelectObject(pattern.DC, pattern.Bitmap);
    SelectObject(dest.DC, brush);
    for (int rop = 0; rop < 256; ++rop) {
        // Each operation overwrites the destination, so its column of the truth table is set up
        // afresh.
        for (int i = 0; i < 8; ++i) dest.Bits[i] = (i & 1) ? 0xFFFFFF : 0;
        // The operation's index sits in bits 16 to 23 of the code; the low word is left at 0 here.
        ASSERT_TRUE(BitBlt(dest.DC, 0, 0, 8, 1, src.DC, 0, 0, DWORD(rop) << 16));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(dest.At(i, 0), ((rop >> i) & 1) ? kWhite : kBlack) << "rop " << rop << " pixel " << i;
    }
    // The brush must be out of the DC before it can be deleted.
    SelectObject(dest.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// Checks operations against formulas on whole colour values. The formulas are bitwise, so the
// order of the channels doesn't matter: SRCERASE gives RGB(0xFF, 0x0F, 0x00) & ~RGB(0x30, 0x60,
// 0x90) = RGB(0xCF, 0x0F, 0x00).
TEST(GdiBlit, NamedOperationsOnColours) {
    const COLORREF d0 = RGB(0x30, 0x60, 0x90), s0 = RGB(0xFF, 0x0F, 0x00), p0 = RGB(0x55, 0xAA, 0xCC);
    using TOp = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;
    struct TCase {
        const char* Name;
        DWORD Rop;
        TOp Formula;  // on 24-bit values
    };
    const TCase cases[] = {
            {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
            {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
            {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
            {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
            {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
            {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
            {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
            {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
            {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
            {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
            {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
            {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
            {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
            {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
            {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
            {"DSPDxax", 0x00E20746, [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
            {"PSDPxax", 0x00B8074A, [](uint32_t p, uint32_t s, uint32_t d) { return (~s & p) | (s & d); }},
    };
    TCanvas32 dest(4, 4), src(4, 4, s0);
    HBRUSH brush = CreateSolidBrush(p0);
    SelectObject(dest.DC, brush);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        dest.Fill(d0);
        // Only the middle 2 x 2 pixels are drawn, so two opposite corners of the canvas can show
        // that nothing spills over.
        ASSERT_TRUE(BitBlt(dest.DC, 1, 1, 2, 2, src.DC, 0, 0, c.Rop));
        // The mask drops the top byte, which the formulas with ~ fill with ones.
        const uint32_t v = c.Formula(p0, s0, d0) & 0xFFFFFF;
        EXPECT_EQ(dest.At(1, 1), v);
        EXPECT_EQ(dest.At(2, 2), v);
        EXPECT_EQ(dest.At(0, 0), d0);
        EXPECT_EQ(dest.At(3, 3), d0);
    }
    SelectObject(dest.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    // Operations that need a source refuse to run without one; PatBlt refuses them.
    EXPECT_FALSE(BitBlt(dest.DC, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    // DSTINVERT uses the destination alone, so a null source DC is accepted.
    EXPECT_TRUE(BitBlt(dest.DC, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));
    EXPECT_FALSE(PatBlt(dest.DC, 0, 0, 1, 1, SRCCOPY));
    dest.Fill(d0);
    // Two inversions cancel out. The count of 16 thus holds only if the second call, from 4 with
    // size -4, covers the same pixels 0 to 3 as the first.
    EXPECT_TRUE(PatBlt(dest.DC, 0, 0, 4, 4, DSTINVERT));
    EXPECT_TRUE(PatBlt(dest.DC, 4, 4, -4, -4, DSTINVERT));  // negative sizes reach back
    EXPECT_EQ(dest.Count(d0), 16);
}

TEST(GdiBlit, MonochromeConversionsUseTextAndBackgroundColours) {
    // Colour to monochrome: the source's background colour becomes 1 (white).
    TCanvas32 colour(4, 1);
    colour.Bits[0] = 0xFF0000;  // red
    colour.Bits[1] = 0x0000FF;  // blue
    colour.Bits[2] = 0xFF0000;
    colour.Bits[3] = 0xFFFFFF;
    TMemDC mono(CreateBitmap(4, 1, 1, 1, nullptr));
    // For colour to monochrome the background colour is taken from the source DC; in the other
    // direction, further down, both colours come from the destination DC.
    SetBkColor(colour.DC, kRed);
    ASSERT_TRUE(BitBlt(mono.DC, 0, 0, 4, 1, colour.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mono.DC, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(mono.DC, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(mono.DC, 2, 0), kWhite);
    EXPECT_EQ(GetPixel(mono.DC, 3, 0), kBlack);  // white is not the background colour here
    // Monochrome to colour: 0 takes the text colour, 1 the background colour.
    TCanvas32 dest(4, 1);
    SetTextColor(dest.DC, kBlue);
    SetBkColor(dest.DC, kGreen);
    ASSERT_TRUE(BitBlt(dest.DC, 0, 0, 4, 1, mono.DC, 0, 0, SRCCOPY));
    // The monochrome row is now 1, 0, 1, 0, so the first pixel takes the background colour and the
    // second the text colour.
    EXPECT_EQ(dest.At(0, 0), kGreen);
    EXPECT_EQ(dest.At(1, 0), kBlue);
    // A memory DC that holds a monochrome bitmap makes monochrome bitmaps.
    HBITMAP compatible = CreateCompatibleBitmap(mono.DC, 3, 3);
    BITMAP bm{};
    GetObject(compatible, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(compatible);
}

TEST(GdiBlit, MaskedCopyAndPaintingThroughAMask) {
    TCanvas32 dest(4, 1, kWhite), src(4, 1, kRed);
    HBITMAP mask = MonoBitmap({"1010"});
    // 0xCCAA0029: where the mask is 1 the destination stays, elsewhere the source is copied.
    ASSERT_TRUE(MaskBlt(dest.DC, 0, 0, 4, 1, src.DC, 0, 0, mask, 0, 0, 0xCCAA0029));
    // The top byte, 0xCC (copy the source), applies where the mask is 0, and the next byte, 0xAA
    // (keep the destination), where it is 1.
    EXPECT_EQ(dest.At(0, 0), kWhite);
    EXPECT_EQ(dest.At(1, 0), kRed);
    EXPECT_EQ(dest.At(2, 0), kWhite);
    EXPECT_EQ(dest.At(3, 0), kRed);
    // The mask must be monochrome.
    EXPECT_FALSE(MaskBlt(dest.DC, 0, 0, 4, 1, src.DC, 0, 0, src.Bitmap, 0, 0, 0xCCAA0029));
    // 0x00E20746 with a mask as source, text black and background white,
    // paints the brush where the mask is 1.
    TMemDC maskDC(mask);
    HBRUSH blue = CreateSolidBrush(kBlue);
    SelectObject(dest.DC, blue);
    // These colours turn mask bits into all zeros or all ones before the operation runs, so each
    // pixel takes either the brush or the destination whole.
    SetTextColor(dest.DC, kBlack);
    SetBkColor(dest.DC, kWhite);
    dest.Fill(kGreen);
    ASSERT_TRUE(StretchBlt(dest.DC, 0, 0, 4, 1, maskDC.DC, 0, 0, 4, 1, 0x00E20746));
    EXPECT_EQ(dest.At(0, 0), kBlue);
    EXPECT_EQ(dest.At(1, 0), kGreen);
    EXPECT_EQ(dest.At(2, 0), kBlue);
    SelectObject(dest.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
}

TEST(GdiBlit, StretchModes) {
    TCanvas32 src(4, 1), dest(8, 1);
    src.Bits[0] = 0xFF0000;
    src.Bits[1] = 0x0000FF;
    SetStretchBltMode(dest.DC, COLORONCOLOR);
    // Two source pixels spread over four, so each one fills two neighbours.
    ASSERT_TRUE(StretchBlt(dest.DC, 0, 0, 4, 1, src.DC, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), kRed);
    EXPECT_EQ(dest.At(1, 0), kRed);
    EXPECT_EQ(dest.At(2, 0), kBlue);
    EXPECT_EQ(dest.At(3, 0), kBlue);
    // A negative width mirrors.
    dest.Fill(kWhite);
    // Starting at 4 with width -4 covers pixels 0 to 3 again, now with the source's left end on
    // the right.
    ASSERT_TRUE(StretchBlt(dest.DC, 4, 0, -4, 1, src.DC, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), kBlue);
    EXPECT_EQ(dest.At(3, 0), kRed);
    // Shrinking: the default mode keeps black pixels (AND), colour-on-colour drops them.
    for (int i = 0; i < 4; ++i) src.Bits[i] = i == 0 ? 0 : 0xFFFFFF;
    // The source is black, white, white, white, and each destination pixel stands for two of them.
    // AND gives black for the first pair and white for the second.
    dest.Fill(kGreen);
    SetStretchBltMode(dest.DC, BLACKONWHITE);
    StretchBlt(dest.DC, 0, 0, 2, 1, src.DC, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kBlack);
    EXPECT_EQ(dest.At(1, 0), kWhite);
    SetStretchBltMode(dest.DC, COLORONCOLOR);
    StretchBlt(dest.DC, 0, 0, 2, 1, src.DC, 0, 0, 4, 1, SRCCOPY);
    // Dropping pixels keeps the second one of the first pair, so the lone black pixel vanishes.
    EXPECT_EQ(dest.At(0, 0), kWhite);
    for (int i = 0; i < 4; ++i) src.Bits[i] = i == 0 ? 0xFFFFFF : 0;
    // The mirror case: one white pixel among black ones survives, because this mode combines the
    // pair with OR.
    SetStretchBltMode(dest.DC, WHITEONBLACK);
    StretchBlt(dest.DC, 0, 0, 2, 1, src.DC, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kWhite);
    EXPECT_EQ(dest.At(1, 0), kBlack);
}

TEST(GdiBlit, HalftoneAveragesWhenShrinking) {
    TCanvas32 checker(40, 40), dest(30, 30, kRed);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) checker.Bits[y * 40 + x] = ((x + y) & 1) ? 0xFFFFFF : 0;
    // The call returns the mode it replaces, which shows that a new DC starts with BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(dest.DC, HALFTONE), BLACKONWHITE);
    // Each destination pixel covers a 2 x 2 block with two black and two white pixels, so the mean
    // is about 128. The tolerance of 8 leaves room for the filter's rounding.
    ASSERT_TRUE(StretchBlt(dest.DC, 5, 5, 20, 20, checker.DC, 0, 0, 40, 40, SRCCOPY));
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x) {
            const COLORREF c = dest.At(x, y);
            ASSERT_NEAR(GetRValue(c), 128, 8) << x << "," << y;
            ASSERT_EQ(GetRValue(c), GetBValue(c));
        }
    // Pixels 5 to 24 are drawn, so 4 and 25 are the nearest ones that must keep their red.
    EXPECT_EQ(dest.At(4, 4), kRed);
    EXPECT_EQ(dest.At(25, 25), kRed);
    // Growing blends neighbours.
    TCanvas32 two(2, 1), wide(16, 1);
    two.Bits[0] = 0;
    two.Bits[1] = 0xFFFFFF;
    SetStretchBltMode(wide.DC, HALFTONE);
    StretchBlt(wide.DC, 0, 0, 16, 1, two.DC, 0, 0, 2, 1, SRCCOPY);
    // The ends must stay close to the pure source colours, and the brightness in between may never
    // fall, but the exact curve is left open.
    EXPECT_LT(GetRValue(wide.At(0, 0)), 40);
    EXPECT_GT(GetRValue(wide.At(15, 0)), 215);
    for (int x = 1; x < 16; ++x) EXPECT_GE(GetRValue(wide.At(x, 0)), GetRValue(wide.At(x - 1, 0)));
}

TEST(GdiBlit, HalftoneMirrorsAndMapsMonochrome) {
    TMemDC mono(MonoBitmap({"1100"}));
    TCanvas32 dest(2, 1, kRed);
    SetStretchBltMode(dest.DC, HALFTONE);
    SetTextColor(dest.DC, kBlack);
    SetBkColor(dest.DC, kWhite);
    // Each half of the source has a single value, so averaging leaves pure white and pure black,
    // taken from the destination's background and text colours.
    ASSERT_TRUE(StretchBlt(dest.DC, 0, 0, 2, 1, mono.DC, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), kWhite);
    EXPECT_EQ(dest.At(1, 0), kBlack);
    ASSERT_TRUE(StretchBlt(dest.DC, 2, 0, -2, 1, mono.DC, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), kBlack);
    EXPECT_EQ(dest.At(1, 0), kWhite);
    TCanvas32 two(2, 1, kBlack), wide(8, 1);
    two.Bits[1] = 0xFFFFFF;
    SetStretchBltMode(wide.DC, HALFTONE);
    // Here the source is mirrored instead: it starts at 2 and runs back, so its white pixel 1 ends
    // up on the left.
    ASSERT_TRUE(StretchBlt(wide.DC, 0, 0, 8, 1, two.DC, 2, 0, -2, 1, SRCCOPY));
    EXPECT_GT(GetRValue(wide.At(0, 0)), 215);
    EXPECT_LT(GetRValue(wide.At(7, 0)), 40);
}

TEST(GdiBlit, RectanglesPartlyOutsideEitherDC) {
    TCanvas32 src(4, 4, kRed), dest(10, 10);
    // Source pixel (0, 0) lies under destination pixel (2, 2). The destination pixels without a
    // source keep their white.
    ASSERT_TRUE(BitBlt(dest.DC, 0, 0, 10, 10, src.DC, -2, -2, SRCCOPY));
    EXPECT_EQ(dest.Count(kRed), 16);  // only pixels that have a source
    EXPECT_EQ(dest.At(2, 2), kRed);
    EXPECT_EQ(dest.At(1, 1), kWhite);
    dest.Fill(kWhite);
    // Of the 4 x 4 block only the 2 x 2 part inside the 10 x 10 canvas is left.
    ASSERT_TRUE(BitBlt(dest.DC, 8, 8, 4, 4, src.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Count(kRed), 4);
    dest.Fill(kWhite);
    // Twelve source pixels span twenty, so the real 4 x 4 source lands on roughly pixels 2 to 8
    // each way. Loose bounds are used, as the exact edge depends on rounding.
    ASSERT_TRUE(StretchBlt(dest.DC, -5, -5, 20, 20, src.DC, -4, -4, 12, 12, SRCCOPY));
    EXPECT_GT(dest.Count(kRed), 0);
    EXPECT_LT(dest.Count(kRed), 100);
    // Absurd sizes and positions are clipped, not walked.
    EXPECT_TRUE(BitBlt(dest.DC, INT_MIN, INT_MIN, INT_MAX, INT_MAX, src.DC, INT_MAX, INT_MAX, SRCCOPY));
    // One red pixel stretched over a huge area covers the whole canvas, hence 100 below.
    EXPECT_TRUE(StretchBlt(dest.DC, 0, 0, INT_MAX, INT_MAX, src.DC, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(dest.Count(kRed), 100);
    // An empty source rectangle counts as success; neither this call nor the next has its pixels
    // checked.
    EXPECT_TRUE(StretchBlt(dest.DC, 0, 0, 5, 5, src.DC, 0, 0, 0, 4, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dest.DC, INT_MAX, INT_MAX, -INT_MAX, -INT_MAX, src.DC, 0, 0, INT_MAX, 1, SRCCOPY));
}

// Moves pixels within one bitmap in directions that overlap. A plain copy from left to right would
// read pixels it had just written, and the shift right by one would spread the first value over
// the whole row.
TEST(GdiBlit, CopiesWithinOneBitmapOverlap) {
    TCanvas32 c(10, 1);
    for (int i = 0; i < 10; ++i) c.Bits[i] = uint32_t(i);
    ASSERT_TRUE(BitBlt(c.DC, 1, 0, 9, 1, c.DC, 0, 0, SRCCOPY));  // right by one
    for (int i = 1; i < 10; ++i) EXPECT_EQ(c.Bits[i] & 0xFFFFFF, uint32_t(i - 1));
    ASSERT_TRUE(BitBlt(c.DC, 0, 0, 9, 1, c.DC, 1, 0, SRCCOPY));  // and back
    // Pixel 9 is left out, since the move back doesn't write it and it still holds 8.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.Bits[i] & 0xFFFFFF, uint32_t(i));
    TCanvas32 v(1, 10);
    for (int i = 0; i < 10; ++i) v.Bits[i] = uint32_t(i);
    ASSERT_TRUE(BitBlt(v.DC, 0, 2, 1, 8, v.DC, 0, 0, SRCCOPY));  // down by two
    for (int i = 2; i < 10; ++i) EXPECT_EQ(v.Bits[i] & 0xFFFFFF, uint32_t(i - 2));
}

// Pixels of the given colour are skipped, so the white destination shows through where the source
// is red.
TEST(GdiBlit, TransparentBlt) {
    TCanvas32 src(4, 1), dest(8, 2);
    const COLORREF colours[4] = {kRed, kGreen, kRed, kBlue};
    for (int i = 0; i < 4; ++i) SetPixel(src.DC, i, 0, colours[i]);
    ASSERT_TRUE(TransparentBlt(dest.DC, 0, 0, 4, 1, src.DC, 0, 0, 4, 1, kRed));
    EXPECT_EQ(dest.At(0, 0), kWhite);
    EXPECT_EQ(dest.At(1, 0), kGreen);
    EXPECT_EQ(dest.At(2, 0), kWhite);
    EXPECT_EQ(dest.At(3, 0), kBlue);
    // Stretched, and with the colour flag a bitmap's transparent colour carries.
    ASSERT_TRUE(TransparentBlt(dest.DC, 0, 1, 8, 1, src.DC, 0, 0, 4, 1, 0x02000000 | kRed));
    EXPECT_EQ(dest.Count(kRed), 0);
    // At double width source pixel 1 covers 2 and 3, and source pixel 3 covers 6 and 7.
    EXPECT_EQ(dest.At(2, 1), kGreen);
    EXPECT_EQ(dest.At(7, 1), kBlue);
    // Columns 2 to 5 are asked of a source four wide. Other than StretchBlt, this call fails when
    // the source rectangle leaves the bitmap.
    EXPECT_FALSE(TransparentBlt(dest.DC, 0, 0, 4, 1, src.DC, 2, 0, 4, 1, kRed));  // source too small
    EXPECT_FALSE(TransparentBlt(dest.DC, 0, 0, -4, 1, src.DC, 0, 0, 4, 1, kRed));
}

TEST(GdiBlit, AlphaBlend) {
    TCanvas32 src(2, 1), dest(2, 1, kBlue);
    src.Bits[0] = 0x00FF0000;  // red
    src.Bits[1] = 0x80800000;  // red at half coverage, premultiplied
    // With no alpha format the pixels' own top byte is ignored, and 128 of 255 weighs the whole
    // source: red 255 * 128 / 255 = 128 over blue 255 * 127 / 255 = 127.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dest.DC, 0, 0, 1, 1, src.DC, 0, 0, 1, 1, half));
    EXPECT_NEAR(GetRValue(dest.At(0, 0)), 128, 1);
    EXPECT_NEAR(GetBValue(dest.At(0, 0)), 127, 1);
    dest.Fill(kWhite);
    // The colours are premultiplied, so the source is added as it stands to the destination times
    // (255 - 128) / 255. On white this gives red 128 + 127 = 255 and green 0 + 127 = 127.
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dest.DC, 1, 0, 1, 1, src.DC, 1, 0, 1, 1, perPixel));
    EXPECT_NEAR(GetRValue(dest.At(1, 0)), 255, 1);
    EXPECT_NEAR(GetGValue(dest.At(1, 0)), 127, 1);
    EXPECT_FALSE(AlphaBlend(dest.DC, 0, 0, 1, 1, src.DC, 1, 0, 2, 1, half));  // beyond the source
    // The first field is the blend operation, and any value but AC_SRC_OVER is refused; here it is
    // 1.
    BLENDFUNCTION bad{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(dest.DC, 0, 0, 1, 1, src.DC, 0, 0, 1, 1, bad));
}

TEST(GdiBlit, DIBsToTheDeviceCountBottomUpRowsFromTheBottom) {
    // A 2 x 4 bottom-up DIB: rows in memory from the bottom: red, green, blue, black.
    const uint32_t rows[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    std::vector<uint32_t> bits;
    for (uint32_t r : rows) bits.insert(bits.end(), {r, r});
    const BITMAPINFO info = Info32(2, 4);
    TCanvas32 dest(2, 4);
    // The source rectangle (0, 0, 2, 2) is the bottom two rows: green over red.
    EXPECT_EQ(StretchDIBits(dest.DC, 0, 0, 2, 2, 0, 0, 2, 2, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // The image keeps its upright order within the rectangle, so the first row in memory, red,
    // becomes the lower of the two.
    EXPECT_EQ(dest.At(0, 0), kGreen);
    EXPECT_EQ(dest.At(1, 1), kRed);
    EXPECT_EQ(dest.At(0, 2), kWhite);
    // Scaled to the whole DC, the image stands the right way up.
    StretchDIBits(dest.DC, 0, 0, 2, 4, 0, 0, 2, 4, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kBlack);
    EXPECT_EQ(dest.At(0, 3), kRed);
    // A band of two scan lines from scan 1 lands on rows 2 and 1.
    dest.Fill(kWhite);
    // The bits pointer is moved on by one row of two pixels, because it must point at the band's
    // first scan line and not at the start of the image. Scan 1 of 4 counted from the bottom is
    // row 4 - 1 - 1 = 2. The return value is the number of lines set.
    EXPECT_EQ(SetDIBitsToDevice(dest.DC, 0, 0, 2, 4, 0, 0, 1, 2, bits.data() + 2, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(dest.At(0, 2), kGreen);
    EXPECT_EQ(dest.At(0, 1), kBlue);
    EXPECT_EQ(dest.At(0, 0), kWhite);
    EXPECT_EQ(dest.At(0, 3), kWhite);
    // A top-down DIB counts from the top.
    const BITMAPINFO topDown = Info32(2, -4);
    dest.Fill(kWhite);
    StretchDIBits(dest.DC, 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), &topDown, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kRed);
    BITMAPINFO bad = info;
    // A bit depth that no DIB has makes the call return 0 lines, as do null bits.
    bad.bmiHeader.biBitCount = 7;
    EXPECT_EQ(StretchDIBits(dest.DC, 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dest.DC, 0, 0, 2, 1, 0, 0, 2, 1, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

}  // namespace
}  // namespace vlx::platform::test
