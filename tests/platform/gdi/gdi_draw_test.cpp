/*
 * Checks GDI drawing calls by the pixels they leave behind. Each test makes its own TCanvas32,
 * draws through its DC, then compares single pixels with At and colour totals with Count, so the
 * expected numbers are plain pixel arithmetic. The DC keeps its pen, brush, mix mode, background
 * mode and arc direction between calls, so later steps in a test depend on what earlier ones
 * selected. Pens and brushes that were selected are swapped out before they are deleted, because
 * GDI does not delete an object while a DC still holds it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

TEST(GdiDraw, FillRectExcludesRightAndBottom) {
    TCanvas32 c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT r{2, 3, 6, 8};
    EXPECT_TRUE(FillRect(c.DC, &r, red));
    // Columns 2 to 5 and rows 3 to 7 are painted: 6 - 2 = 4 wide and 8 - 3 = 5 high, 20 pixels.
    EXPECT_EQ(c.Count(kRed), 4 * 5);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(5, 7), kRed);
    EXPECT_EQ(c.At(6, 7), kWhite);
    EXPECT_EQ(c.At(5, 8), kWhite);
    // Empty rectangles paint nothing.
    c.Fill(kWhite);
    // The first rectangle has no width and the second no height; one painted pixel in either would
    // show in the count below.
    for (const RECT& e : {RECT{5, 5, 5, 9}, RECT{5, 5, 9, 5}}) FillRect(c.DC, &e, red);
    EXPECT_EQ(c.Count(kRed), 0);
    // A system colour index plus one stands for that colour's brush.
    FillRect(c.DC, &r, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOWTEXT + 1)));
    EXPECT_EQ(c.Count(kBlack), 20);
    DeleteObject(red);
}

TEST(GdiDraw, RectangleOutlineAndNullPen) {
    TCanvas32 c(12, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.DC, red);
    // The default black pen draws the outline and the selected brush fills what is left. The box
    // covers 0 to 9 each way, so the outline is 10 * 10 - 8 * 8 = 36 pixels and the inside 8 * 8 =
    // 64.
    Rectangle(c.DC, 0, 0, 10, 10);
    EXPECT_EQ(c.Count(kBlack), 36);  // the pen runs along columns 0 and 9
    EXPECT_EQ(c.Count(kRed), 64);
    EXPECT_EQ(c.At(9, 9), kBlack);
    EXPECT_EQ(c.At(10, 9), kWhite);
    // Without a pen the filled area is one pixel smaller each way.
    c.Fill(kWhite);
    SelectObject(c.DC, GetStockObject(NULL_PEN));
    Rectangle(c.DC, 10, 10, 0, 0);  // corners in either order
    // Columns and rows 0 to 8 are filled, 9 * 9 = 81, although the corners were given in reverse;
    // column 9 stays white.
    EXPECT_EQ(c.Count(kRed), 81);
    EXPECT_EQ(c.At(9, 0), kWhite);
    // A hollow brush leaves the inside alone.
    c.Fill(kWhite);
    SelectObject(c.DC, GetStockObject(BLACK_PEN));
    SelectObject(c.DC, GetStockObject(HOLLOW_BRUSH));
    Rectangle(c.DC, 0, 0, 10, 10);
    EXPECT_EQ(c.Count(kBlack), 36);
    // The canvas has 12 * 12 = 144 pixels, so whatever the 36 outline pixels do not cover must
    // still be white.
    EXPECT_EQ(c.Count(kWhite), 144 - 36);
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GdiDraw, LinesExcludeTheirLastPoint) {
    TCanvas32 c(20, 20);
    struct TCase {
        POINT From, To;
        int Pixels;
    };
    // A line has as many pixels as the longer of its two distances: (0, 0) to (10, 3) steps ten
    // times along x and gives 10, and the diagonal to (5, 5) gives 5. Start and end at one point
    // give 0, since the last point is left out.
    const TCase cases[] = {{{0, 5}, {10, 5}, 10}, {{10, 5}, {0, 5}, 10}, {{3, 0}, {3, 7}, 7},
                           {{0, 0}, {5, 5}, 5},   {{0, 0}, {10, 3}, 10}, {{4, 4}, {4, 4}, 0}};
    for (const TCase& t : cases) {
        c.Fill(kWhite);
        MoveToEx(c.DC, t.From.x, t.From.y, nullptr);
        LineTo(c.DC, t.To.x, t.To.y);
        EXPECT_EQ(c.Count(kBlack), t.Pixels);
        // With no pixels, start and end are the same white point, so the check for a black start
        // cannot apply.
        if (t.Pixels) {
            EXPECT_EQ(c.At(t.From.x, t.From.y), kBlack);
            EXPECT_EQ(c.At(t.To.x, t.To.y), kWhite);
        }
        // The current position moves to the end point even though that pixel is not drawn, and
        // even when the line is empty; the next LineTo would start there.
        POINT pos{};
        GetCurrentPositionEx(c.DC, &pos);
        EXPECT_EQ(pos.x, t.To.x);
    }
    // A polyline draws each corner once, so XOR leaves no holes.
    c.Fill(kWhite);
    SetROP2(c.DC, R2_XORPEN);
    // White XOR white is black, and a second hit would turn the pixel white again. A corner drawn
    // by both of its segments would therefore be missing from the count.
    SelectObject(c.DC, GetStockObject(WHITE_PEN));
    const POINT zigzag[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Polyline(c.DC, zigzag, 4);
    // Three segments of 10 pixels each; the start of one segment supplies the point the previous
    // one left out, and the very last point (0, 10) stays undrawn.
    EXPECT_EQ(c.Count(kBlack), 30);
    // One point makes no segment, so the call fails.
    EXPECT_FALSE(Polyline(c.DC, zigzag, 1));
}

TEST(GdiDraw, StyledPens) {
    TCanvas32 c(40, 4);
    HPEN dot = CreatePen(PS_DOT, 1, kRed);
    SelectObject(c.DC, dot);
    SetBkColor(c.DC, kBlue);
    MoveToEx(c.DC, 0, 1, nullptr);
    // The end is excluded, so pixels 0 to 35 are drawn: six full periods of three dots and three
    // gaps.
    LineTo(c.DC, 36, 1);
    // Dots of three, gaps of three painted in the background colour.
    for (int x = 0; x < 36; ++x) EXPECT_EQ(c.At(x, 1), (x / 3) % 2 == 0 ? kRed : kBlue) << x;
    SetBkMode(c.DC, TRANSPARENT);
    // Row 2 is still untouched, so a gap that is not painted shows up as white rather than as the
    // blue left in row 1.
    MoveToEx(c.DC, 0, 2, nullptr);
    LineTo(c.DC, 36, 2);
    EXPECT_EQ(c.At(3, 2), kWhite);
    EXPECT_EQ(c.At(6, 2), kRed);
    // Styles cannot be mixed with a wide CreatePen pen: it draws solid.
    HPEN wideDash = CreatePen(PS_DASH, 3, kGreen);
    SelectObject(c.DC, wideDash);
    c.Fill(kWhite);
    MoveToEx(c.DC, 2, 1, nullptr);
    LineTo(c.DC, 30, 1);
    // The range stays two pixels clear of the end points 2 and 30, so the shape of the line's ends
    // does not matter.
    for (int x = 4; x < 28; ++x) EXPECT_EQ(c.At(x, 1), kGreen);
    SelectObject(c.DC, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
    DeleteObject(wideDash);
}

TEST(GdiDraw, WidePens) {
    TCanvas32 c(50, 50);
    LOGBRUSH lb{BS_SOLID, kBlue, 0};
    // CreatePen offers no choice of end cap; a geometric pen from ExtCreatePen does, and takes its
    // colour from the LOGBRUSH.
    HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, &lb, 0, nullptr);
    ASSERT_NE(flat, nullptr);
    SelectObject(c.DC, flat);
    MoveToEx(c.DC, 10, 20, nullptr);
    LineTo(c.DC, 30, 20);
    // Five rows, centred on the line.
    for (int y : {18, 19, 20, 21, 22}) EXPECT_EQ(c.At(20, y), kBlue) << y;
    EXPECT_EQ(c.At(20, 17), kWhite);
    EXPECT_EQ(c.At(20, 23), kWhite);
    EXPECT_EQ(c.At(7, 20), kWhite);  // flat ends do not reach beyond the end points
    EXPECT_EQ(c.At(33, 20), kWhite);
    // Round caps do.
    HPEN round = CreatePen(PS_SOLID, 5, kRed);
    SelectObject(c.DC, round);
    MoveToEx(c.DC, 10, 40, nullptr);
    LineTo(c.DC, 30, 40);
    // Half the width of 5 is 2.5, so a round cap starting at x = 10 reaches column 8, and the one
    // at 30 reaches column 32.
    EXPECT_EQ(c.At(8, 40), kRed);
    EXPECT_EQ(c.At(32, 40), kRed);
    // Overlapping parts of one wide figure are mixed once.
    c.Fill(kWhite);
    // R2_NOT inverts the destination and ignores the pen's colour, so a pixel hit twice returns to
    // white. The round red pen is still selected and supplies the width of 5.
    SetROP2(c.DC, R2_NOT);
    const POINT vee[3] = {{5, 5}, {25, 25}, {45, 5}};
    Polyline(c.DC, vee, 3);
    // Both arms of the V cover the point (25, 25). Black means it was inverted once, so the arms
    // were joined into one shape before mixing.
    EXPECT_EQ(c.At(25, 25), kBlack);
    // Left in R2_NOT, the pen below would invert pixels instead of painting them green.
    SetROP2(c.DC, R2_COPYPEN);
    // An inside-frame pen stays within the rectangle.
    HPEN inside = CreatePen(PS_INSIDEFRAME, 6, kGreen);
    SelectObject(c.DC, inside);
    SelectObject(c.DC, GetStockObject(HOLLOW_BRUSH));
    c.Fill(kWhite);
    // A centred pen of width 6 would spill about three pixels over each side. This one must keep
    // to columns and rows 10 to 39, with its inner edge well short of (25, 25).
    Rectangle(c.DC, 10, 10, 40, 40);
    EXPECT_EQ(c.Count(kGreen, 0, 0, 50, 10), 0);
    EXPECT_EQ(c.Count(kGreen, 0, 0, 10, 50), 0);
    EXPECT_EQ(c.Count(kGreen, 40, 0, 50, 50), 0);
    EXPECT_EQ(c.At(10, 20), kGreen);
    EXPECT_EQ(c.At(39, 20), kGreen);
    EXPECT_EQ(c.At(25, 25), kWhite);
    // The stock pen releases the inside-frame pen; the other two were released when the next pen
    // was selected, so all three can be deleted below.
    SelectObject(c.DC, GetStockObject(BLACK_PEN));
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    for (HPEN p : {flat, round, inside}) DeleteObject(p);
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);  // cosmetic pens are one pixel
}

TEST(GdiDraw, EllipsesArcsAndPies) {
    TCanvas32 c(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.DC, red);
    // The box 0 to 21 excludes its right and bottom edge, so the ellipse spans pixels 0 to 20 with
    // its middle at (10, 10), and the outline touches the middle of each side.
    Ellipse(c.DC, 0, 0, 21, 21);
    EXPECT_EQ(c.At(10, 10), kRed);
    EXPECT_EQ(c.At(0, 0), kWhite);
    EXPECT_EQ(c.At(20, 20), kWhite);
    for (const POINT p : {POINT{10, 0}, POINT{0, 10}, POINT{20, 10}, POINT{10, 20}}) EXPECT_EQ(c.At(p.x, p.y), kBlack);
    EXPECT_EQ(c.Count(kBlack, 21, 0, 30, 30) + c.Count(kRed, 21, 0, 30, 30), 0);
    EXPECT_EQ(c.Count(kBlack, 0, 21, 30, 30) + c.Count(kRed, 0, 21, 30, 30), 0);
    const int area = c.Count(kRed) + c.Count(kBlack);
    // The diameter is 21 pixels, so the radius is 10.5 and the area about 346. Outline and filling
    // are counted together, with a margin of 25 for the stepped edge.
    EXPECT_NEAR(area, 3.14159 * 10.5 * 10.5, 25);
    // The upper-right quarter, counter-clockwise from the right to the top.
    c.Fill(kWhite);
    SelectObject(c.DC, GetStockObject(NULL_PEN));
    // The last four numbers are two points that set the rays from the centre: (20, 10) points
    // right and (10, 0) points up, as y grows downwards.
    Pie(c.DC, 0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(c.At(15, 5), kRed);
    EXPECT_EQ(c.At(5, 5), kWhite);
    EXPECT_EQ(c.At(15, 15), kWhite);
    // Clockwise, the same ends give the other three quarters.
    c.Fill(kWhite);
    SetArcDirection(c.DC, AD_CLOCKWISE);
    Pie(c.DC, 0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(c.At(15, 5), kWhite);
    EXPECT_EQ(c.At(5, 5), kRed);
    EXPECT_EQ(c.At(15, 15), kRed);
    // The direction stays in the DC, and the arc below relies on the counter-clockwise sweep to
    // get the upper half.
    SetArcDirection(c.DC, AD_COUNTERCLOCKWISE);
    // An arc is an outline only; a chord closes it with a line.
    c.Fill(kWhite);
    SelectObject(c.DC, GetStockObject(BLACK_PEN));
    // Counter-clockwise from the right point to the left one passes over the top, so nothing may
    // appear from row 12 down. The red brush is still selected, yet (10, 5) inside the arc must
    // stay white.
    Arc(c.DC, 0, 0, 21, 21, 20, 10, 0, 10);
    EXPECT_EQ(c.At(10, 0), kBlack);
    EXPECT_EQ(c.At(10, 5), kWhite);
    EXPECT_EQ(c.Count(kBlack, 0, 12, 30, 30), 0);
    // The closing line runs between the two ends along row 10, and the half above it is filled
    // with the brush.
    Chord(c.DC, 0, 0, 21, 21, 20, 10, 0, 10);
    EXPECT_EQ(c.At(10, 5), kRed);
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GdiDraw, PolygonFillModes) {
    // The five points are joined by skipping one tip each time, so the outline crosses itself and
    // goes around the middle twice.
    const POINT star[5] = {{30, 0}, {48, 57}, {0, 21}, {60, 21}, {12, 57}};
    TCanvas32 c(64, 64);
    SelectObject(c.DC, GetStockObject(NULL_PEN));
    SelectObject(c.DC, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetPolyFillMode(c.DC), ALTERNATE);
    Polygon(c.DC, star, 5);
    EXPECT_EQ(c.At(30, 30), kWhite);  // the middle is crossed twice
    EXPECT_EQ(c.At(30, 10), kBlack);
    SetPolyFillMode(c.DC, WINDING);
    // No clearing is needed: the winding fill covers the tips again and adds the middle, where the
    // winding number is 2 and not zero.
    Polygon(c.DC, star, 5);
    EXPECT_EQ(c.At(30, 30), kBlack);
    const INT counts[2] = {4, 4};
    const POINT squares[8] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {5, 15}, {15, 15}, {15, 5}};
    c.Fill(kWhite);
    // WINDING is still set. Inside the inner square the two directions cancel, 1 - 1 = 0, so it is
    // left out: 20 * 20 - 10 * 10 = 300.
    PolyPolygon(c.DC, squares, counts, 2);  // the inner square turns the other way: a hole
    EXPECT_EQ(c.At(10, 10), kWhite);
    EXPECT_EQ(c.At(2, 2), kBlack);
    EXPECT_EQ(c.Count(kBlack), 400 - 100);
}

TEST(GdiDraw, RasterMixes) {
    TCanvas32 c(10, 10, RGB(0x30, 0x60, 0x90));
    // The channels 0xFF, 0x0F and 0x00 cover a full, a half and an empty bit mask, so mixes that
    // differ only in how they treat set or clear bits give different results.
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x0F, 0x00));
    SelectObject(c.DC, brush);
    SelectObject(c.DC, GetStockObject(NULL_PEN));
    struct TCase {
        int Rop2;
        COLORREF Expected;
    };
    // Each value is the bitwise mix per channel of brush and canvas. For R2_MASKNOTPEN the canvas
    // is ANDed with the inverted brush: 0x30 & 0x00 = 0x00, 0x60 & 0xF0 = 0x60, 0x90 & 0xFF =
    // 0x90.
    const TCase cases[] = {
            {R2_COPYPEN, RGB(0xFF, 0x0F, 0x00)},
            {R2_XORPEN, RGB(0xCF, 0x6F, 0x90)},
            {R2_NOT, RGB(0xCF, 0x9F, 0x6F)},
            {R2_MASKPEN, RGB(0x30, 0x00, 0x00)},
            {R2_MERGEPEN, RGB(0xFF, 0x6F, 0x90)},
            {R2_NOTCOPYPEN, RGB(0x00, 0xF0, 0xFF)},
            {R2_BLACK, RGB(0, 0, 0)},
            {R2_WHITE, RGB(0xFF, 0xFF, 0xFF)},
            {R2_NOP, RGB(0x30, 0x60, 0x90)},
            {R2_MASKNOTPEN, RGB(0x00, 0x60, 0x90)},
            {R2_NOTXORPEN, RGB(0x30, 0x90, 0x6F)},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Rop2);
        // The result depends on what is already on the canvas, so it is reset before each mode.
        c.Fill(RGB(0x30, 0x60, 0x90));
        SetROP2(c.DC, t.Rop2);
        Rectangle(c.DC, 0, 0, 6, 6);
        EXPECT_EQ(c.At(2, 2), t.Expected);
        EXPECT_EQ(c.At(7, 7), RGB(0x30, 0x60, 0x90));
    }
    // XOR twice restores.
    c.Fill(RGB(0x30, 0x60, 0x90));
    SetROP2(c.DC, R2_XORPEN);
    Rectangle(c.DC, 0, 0, 6, 6);
    Rectangle(c.DC, 0, 0, 6, 6);
    EXPECT_EQ(c.Count(RGB(0x30, 0x60, 0x90)), 100);
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiDraw, HatchAndPatternBrushes) {
    TCanvas32 c(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
    SelectObject(c.DC, hatch);
    SelectObject(c.DC, GetStockObject(NULL_PEN));
    SetBkColor(c.DC, kRed);
    // With no pen the filled area is one pixel smaller than the box, so 17 is needed to cover all
    // 16 columns and rows.
    Rectangle(c.DC, 0, 0, 17, 17);
    EXPECT_EQ(c.Count(kBlue) + c.Count(kRed), 256);
    // In 16 pixels there is room for two 8-pixel cells, so there are two lines each way of 16
    // pixels, 64 in all; the 4 crossings belong to both, which leaves 60.
    EXPECT_EQ(c.Count(kBlue), 2 * (2 * 16) - 4);  // two lines each way per 8 x 8 cell
    SetBkMode(c.DC, TRANSPARENT);
    c.Fill(kWhite);
    Rectangle(c.DC, 0, 0, 17, 17);
    EXPECT_EQ(c.Count(kRed), 0);
    EXPECT_EQ(c.Count(kBlue), 2 * (2 * 16) - 4);
    // A monochrome pattern takes the text colour for 0 and the background for 1.
    const uint8_t bits[4] = {0x80, 0, 0x00, 0};  // 2 x 2 rows, word aligned: row 0 = 1 0, row 1 = 0 0
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH pattern = CreatePatternBrush(mono);
    DeleteObject(mono);  // the brush keeps its own copy
    SelectObject(c.DC, pattern);
    SetTextColor(c.DC, kGreen);
    SetBkColor(c.DC, kBlack);
    c.Fill(kWhite);
    const RECT r{0, 0, 4, 4};
    FillRect(c.DC, &r, pattern);
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(1, 0), kGreen);
    EXPECT_EQ(c.At(2, 2), kBlack);
    // The 2 x 2 pattern repeats four times in the 4 x 4 area, and each copy has one set bit.
    EXPECT_EQ(c.Count(kBlack), 4);
    // The brush origin moves the pattern.
    SetBrushOrgEx(c.DC, 1, 0, nullptr);
    FillRect(c.DC, &r, pattern);
    EXPECT_EQ(c.At(1, 0), kBlack);
    EXPECT_EQ(c.At(0, 0), kGreen);
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
    DeleteObject(pattern);
    EXPECT_EQ(CreateHatchBrush(9, kRed), nullptr);
}

TEST(GdiDraw, FloodFill) {
    TCanvas32 c(20, 20);
    SelectObject(c.DC, GetStockObject(HOLLOW_BRUSH));
    Rectangle(c.DC, 2, 2, 12, 12);  // a black frame
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.DC, red);
    EXPECT_TRUE(FloodFill(c.DC, 5, 5, kBlack));
    // The frame covers 2 to 11, so its inside is 3 to 10 each way: 8 * 8 = 64. The fill stops at
    // black and does not leak to (1, 1).
    EXPECT_EQ(c.Count(kRed), 64);
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_FALSE(FloodFill(c.DC, 2, 2, kBlack));  // starts on the border
    // Filling the surface of one colour: everything white outside the frame.
    HBRUSH blue = CreateSolidBrush(kBlue);
    SelectObject(c.DC, blue);
    // Here the colour names what may be replaced, not where to stop. The region is the 400 pixels
    // less the 10 * 10 block of frame and red inside.
    EXPECT_TRUE(ExtFloodFill(c.DC, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(c.Count(kBlue), 400 - 100);
    EXPECT_EQ(c.Count(kRed), 64);
    // Filling with the colour already there ends.
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    c.Fill(kWhite);
    // White is filled over white, so a filled pixel looks the same as one still to do. The fill
    // must remember where it has been, or it would not end.
    EXPECT_TRUE(ExtFloodFill(c.DC, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_FALSE(FloodFill(c.DC, 50, 50, kBlack));
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(GdiDraw, PixelsInvertingAndFocusRectangles) {
    TCanvas32 c(12, 12);
    EXPECT_EQ(SetPixel(c.DC, 3, 4, kRed), kRed);
    EXPECT_EQ(GetPixel(c.DC, 3, 4), kRed);
    // The canvas has columns 0 to 11, so x = 12 and x = -1 are both outside and give CLR_INVALID.
    EXPECT_EQ(SetPixel(c.DC, 12, 0, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.DC, -1, 0), CLR_INVALID);
    EXPECT_TRUE(SetPixelV(c.DC, 0, 0, PALETTEINDEX(0)));  // the default palette's black
    EXPECT_EQ(c.At(0, 0), kBlack);
    const RECT r{2, 2, 9, 7};
    EXPECT_TRUE(InvertRect(c.DC, &r));
    EXPECT_EQ(c.At(2, 2), kBlack);
    // The red pixel at (3, 4) lies inside the rectangle, and inverting each channel turns (255, 0,
    // 0) into (0, 255, 255).
    EXPECT_EQ(c.At(3, 4), RGB(0, 255, 255));
    InvertRect(c.DC, &r);
    EXPECT_EQ(c.At(3, 4), kRed);
    // A focus rectangle is every other pixel of the frame, and goes away again.
    c.Fill(kWhite);
    EXPECT_TRUE(DrawFocusRect(c.DC, &r));
    const int dots = c.Count(kBlack);
    // The frame is 7 x 5, so its border has 2 * 7 + 2 * 3 = 20 pixels, about half of them dotted.
    // The limits leave open which pixel the pattern starts on.
    EXPECT_GT(dots, 6);
    EXPECT_LT(dots, 20);
    EXPECT_EQ(c.Count(kBlack, 3, 3, 8, 6), 0);
    // The rectangle is drawn by XOR, so the same call again removes it.
    DrawFocusRect(c.DC, &r);
    EXPECT_EQ(c.Count(kWhite), 144);
}

TEST(GdiDraw, FramesAndEdges) {
    TCanvas32 c(12, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT r{1, 1, 9, 7};
    FrameRect(c.DC, &r, red);
    // The rectangle is 8 wide and 6 high: two rows of 8 and two columns of the 4 rows between.
    EXPECT_EQ(c.Count(kRed), 2 * 8 + 2 * 4);
    EXPECT_EQ(c.At(8, 6), kRed);
    EXPECT_EQ(c.At(9, 6), kWhite);
    c.Fill(kWhite);
    RECT e{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(c.DC, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    // BF_ADJUST shrinks the rectangle to what lies inside the edge, two pixels on each side, so 0
    // becomes 2 and 10 becomes 8.
    EXPECT_EQ(e.left, 2);
    EXPECT_EQ(e.right, 8);
    EXPECT_EQ(c.At(0, 5), RGB(160, 160, 160));  // outer top-left: button shadow
    EXPECT_EQ(c.At(9, 5), RGB(255, 255, 255));  // outer bottom-right: button highlight
    EXPECT_EQ(c.At(1, 5), RGB(105, 105, 105));  // inner top-left: dark shadow
    EXPECT_EQ(c.At(5, 5), RGB(240, 240, 240));  // middle: button face
    DeleteObject(red);
}

TEST(GdiDraw, DegenerateAndHugeInputIsClippedSafely) {
    TCanvas32 c(16, 16);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.DC, red);
    // The width INT_MAX - INT_MIN does not fit in 32 bits, so the sides have to be clipped or
    // widened before they are subtracted.
    const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    FillRect(c.DC, &huge, red);
    EXPECT_EQ(c.Count(kRed), 256);
    c.Fill(kWhite);
    MoveToEx(c.DC, INT_MIN, 5, nullptr);
    LineTo(c.DC, INT_MAX, 5);
    EXPECT_EQ(c.Count(kBlack), 16);
    // The line is two billion steps long and has to be clipped before it is walked, while still
    // passing exactly through (8, 8).
    MoveToEx(c.DC, -1000000000, -1000000000, nullptr);
    LineTo(c.DC, 1000000000, 1000000000);
    EXPECT_EQ(c.At(8, 8), kBlack);
    // These three calls have no expected pixels; they check that extreme boxes and corner sizes
    // return at all.
    Ellipse(c.DC, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Rectangle(c.DC, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    RoundRect(c.DC, 0, 0, 10, 10, INT_MAX, INT_MIN);
    HPEN wide = CreatePen(PS_SOLID, 7, kBlue);
    SelectObject(c.DC, wide);
    MoveToEx(c.DC, -2000000000, 3, nullptr);
    LineTo(c.DC, 2000000000, 3);
    EXPECT_EQ(c.At(8, 3), kBlue);
    const POINT far[3] = {{INT_MIN, 0}, {INT_MAX, 8}, {0, INT_MAX}};
    Polygon(c.DC, far, 3);
    Pie(c.DC, 0, 0, 0, 0, 0, 0, 0, 0);
    Arc(c.DC, 5, 5, 5, 5, 1, 1, 1, 1);
    EXPECT_FALSE(Polygon(c.DC, far, 1));
    // A Bezier curve needs one start point plus three points per segment, so three points are too
    // few.
    EXPECT_FALSE(PolyBezier(c.DC, far, 3));
    SetMapMode(c.DC, MM_ANISOTROPIC);
    SetWindowExtEx(c.DC, 1, 1, nullptr);
    // One logical unit becomes 2^26 pixels, so the corner at 100 maps to 6,710,886,400, beyond 32
    // bits.
    SetViewportExtEx(c.DC, 1 << 26, 1 << 26, nullptr);
    Rectangle(c.DC, -100, -100, 100, 100);
    SelectObject(c.DC, GetStockObject(BLACK_PEN));
    SelectObject(c.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(red);
}

}  // namespace
}  // namespace vlx::platform::test
