#include "graphics/drawing_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/colour_manager.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/objects.h"

namespace vlx::test {
namespace {

TEST(DrawingGeometry, ClipRectTo) {
    TRect a{0, 0, 10, 10};
    EXPECT_FALSE(ClipRectTo(a, TRect{20, 0, 30, 10}));
    // Nothing of the width is left: top and bottom stay as they were.
    EXPECT_EQ(a.Top, 0);
    EXPECT_EQ(a.Bottom, 10);
    TRect b{0, 0, 10, 10};
    EXPECT_TRUE(ClipRectTo(b, TRect{5, 5, 8, 20}));
    EXPECT_EQ(b, (TRect{5, 5, 8, 10}));
    TRect c{0, 0, 10, 10};
    EXPECT_FALSE(ClipRectTo(c, TRect{0, 10, 10, 20}));
}

TEST(DrawingGeometry, Regions) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    AddRectToRegion(TRect{0, 0, 10, 10}, region);
    AddBoundsToRegion(20, 0, 30, 10, region);
    AddPixelToRegion(50, 50, region);
    ExcludeRectFromRegion(TRect{5, 5, 25, 8}, region);
    const struct {
        int32_t X, Y;
        bool Inside;
    } cases[] = {{0, 0, true},  {9, 9, true},   {10, 0, false}, {25, 2, true},  {29, 9, true},
                 {6, 6, false}, {22, 6, false}, {50, 50, true}, {51, 50, false}};
    for (const auto& c : cases) EXPECT_EQ(PtInRegion(region, c.X, c.Y) != 0, c.Inside) << c.X << "," << c.Y;
    DeleteObject(region);
}

TEST(DrawingGeometry, PointNearSegment) {
    const struct {
        int32_t X, Y;
        TPoint P1, P2;
        double Tolerance;
        bool Near;
    } cases[] = {
            {3, 4, {0, 0}, {0, 0}, 5.0, true},                                          // P1 = P2: distance to P1 is 5
            {3, 4, {0, 0}, {0, 0}, 4.9, false},   {5, 3, {0, 0}, {10, 0}, 3.0, true},   // over the middle
            {5, 3, {0, 0}, {10, 0}, 2.9, false},  {13, 4, {0, 0}, {10, 0}, 5.0, true},  // beyond P2: measured to P2
            {13, 4, {0, 0}, {10, 0}, 4.9, false}, {-3, 4, {0, 0}, {10, 0}, 5.0, true},  // before P1: measured to P1
            {-3, 4, {0, 0}, {10, 0}, 4.9, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointNearSegment(c.X, c.Y, c.P1, c.P2, c.Tolerance), c.Near)
                << c.X << "," << c.Y << " tol " << c.Tolerance;
}

TEST(ColourArithmetic, ContrastRatio) {
    for (COLORREF c : {0x000000u, 0xFFFFFFu, 0x808080u, 0x123456u}) EXPECT_EQ(ContrastRatio(c, c), 100) << c;
    EXPECT_EQ(ContrastRatio(0x000000, 0xFFFFFF), 2100);
    EXPECT_EQ(ContrastRatio(0xFFFFFF, 0x000000), 2100);
    // Pure red against white: (1.05) / (0.2126 + 0.05) = 3.998.
    EXPECT_EQ(ContrastRatio(0x0000FF, 0xFFFFFF), 399);
    // The flags byte does not change a luminance.
    EXPECT_EQ(RelativeLuminance(0x336699), RelativeLuminance(0x02336699));
    EXPECT_FLOAT_EQ(RelativeLuminance(0xFFFFFF), 1.0f);
}

TEST(ColourArithmetic, EnsureContrast) {
    // Already contrasting enough: unchanged (also exactly at 3.5).
    EXPECT_EQ(EnsureContrast(0x000000, 0xFFFFFF, 32), 0x000000u);
    // A green whose ratio against black is exactly 350 stays as it is.
    COLORREF atLimit = 0xFFFFFFFF;
    for (uint32_t r = 0; r < 16 && atLimit == 0xFFFFFFFF; ++r)
        if (ContrastRatio(r | 116 << 8, 0x000000) == 350) atLimit = r | 116 << 8;
    ASSERT_NE(atLimit, 0xFFFFFFFFu);
    EXPECT_EQ(EnsureContrast(atLimit, 0x000000, 32), atLimit);
    // Light grey on white goes darker.
    const COLORREF fixed = EnsureContrast(0xC0C0C0, 0xFFFFFF, 32);
    EXPECT_GT(ContrastRatio(fixed, 0xFFFFFF), ContrastRatio(0xC0C0C0, 0xFFFFFF));
    EXPECT_LT(fixed & 0xFF, 0xC0u);
    // Dark grey on black goes lighter.
    const COLORREF light = EnsureContrast(0x303030, 0x000000, 32);
    EXPECT_GT(light & 0xFF, 0x30u);
    EXPECT_GE(ContrastRatio(light, 0x000000), 350);
    // Mid grey on mid grey: ends after at most six rounds with the best
    // candidate, six steps of 32 away at most.
    const COLORREF mid = EnsureContrast(0x808080, 0x808080, 32);
    EXPECT_NE(mid, 0x808080u);
    const int32_t red = int32_t(mid & 0xFF);
    EXPECT_TRUE(red == 0 || red == 255 || (red - 0x80) % 32 == 0) << red;
    EXPECT_GE(ContrastRatio(mid, 0x808080), ContrastRatio(0xC0C0C0, 0x808080));
}

TEST(ColourArithmetic, Lighten) {
    EXPECT_EQ(LightenFactor, 7);
    EXPECT_EQ(LightenChannel(0), 178);
    EXPECT_EQ(LightenChannel(255), 255);
    EXPECT_EQ(LightenChannel(100), 100 + 155 * 7 / 10);
    EXPECT_EQ(LightenColor(0xFF000000), 0x00B2B2B2u);  // the high byte is dropped
    EXPECT_EQ(LightenColor(0x0000FF), 0x00B2B2FFu);
}

TEST(WavyLine, OneVertexPerHalfPeriodForThinPens) {
    const auto points = WaveVertices(10, 30, 50, 0, 8, 2, 2);
    // Aligned start 8, aligned end 32: vertices at 8, 12, ... 32.
    ASSERT_EQ(points.size(), 7u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, int32_t(8 + 4 * i));
        EXPECT_EQ(points[i].y, points[i].x % 8 == 0 ? 52 : 48);
    }
}

TEST(WavyLine, ThickPensFlattenTheCrests) {
    const auto points = WaveVertices(16, 24, 50, 0, 8, 3, 4);
    // Vertices at 16, 20, ... 32 each as two: x - 1 and x + 3, moved 2
    // toward the middle line.
    ASSERT_EQ(points.size(), 10u);
    for (size_t i = 0; i < points.size(); i += 2) {
        const int32_t x = int32_t(16 + 4 * (i / 2));
        EXPECT_EQ(points[i].x, x - 1);
        EXPECT_EQ(points[i + 1].x, x + 3);
        const int32_t y = x % 8 == 0 ? 53 - 2 : 47 + 2;
        EXPECT_EQ(points[i].y, y);
        EXPECT_EQ(points[i + 1].y, y);
    }
}

TEST(WavyLine, DrawsInsideItsBandAndLeavesTheClipAlone) {
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
    HDC dc = ServiceDC();
    DrawWavyLine(dc, 20, 120, 50, 0, 8, 2, 1, 0x0000FF);
    GdiFlush();
    int32_t red = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (buffer.PixelAt(x, y) == 0xFF0000) {
                ++red;
                EXPECT_GE(x, 20);
                EXPECT_LT(x, 120);
                EXPECT_GE(y, 50 - 2 - 1);
                EXPECT_LE(y, 50 + 2 + 1);
            }
    EXPECT_GE(red, 100);  // at least one pixel a column
    // No clip region was left behind.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, region), 0);
    DeleteObject(region);
    // A wave far wider than the buffer is drawn without walking its length.
    DrawWavyLine(dc, -2000000000, 2000000000, 60, 0, 8, 2, 1, 0x0000FF);
    EXPECT_LT(WaveVertices(0, 0, 0, 0, 8, 2, 1).size(), 10u);
    // Asked for directly, a wave over the whole coordinate range is capped.
    EXPECT_LE(WaveVertices(INT32_MIN, INT32_MAX, 0, 0, 2, 1, 1).size(), size_t(1 << 20) + 1);
}

TEST(ColourArithmetic, LightenBitmap) {
    std::unique_ptr<TBitmap> bitmap(NewBitmap24Sized(2, 2));
    uint8_t* row = bitmap->GetScanLine(1);
    row[0] = 0;    // blue
    row[1] = 100;  // green
    row[2] = 255;  // red
    LightenBitmap(*bitmap, 5);
    EXPECT_EQ(LightenFactor, 7);  // restored after the call
    EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
    row = bitmap->GetScanLine(1);
    EXPECT_EQ(row[0], 0 + 255 * 5 / 10);
    EXPECT_EQ(row[1], 100 + 155 * 5 / 10);
    EXPECT_EQ(row[2], 255);
    // An empty bitmap is left alone.
    TBitmap empty;
    LightenBitmap(empty, 7);
    EXPECT_EQ(LightenFactor, 7);
}

// Drawing routines on the shared back buffer, cleared to white; the pixels
// of an area as rows of "#" (not white) and "." (white).
class DrawingOnTheBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        buffer.ResetClip();
        buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
        canvas.SetHandle(ServiceDC());
    }
    void TearDown() override {
        canvas.SetHandle(nullptr);
        UILineWidth = 1;
    }
    std::string Row(int32_t y, int32_t x0, int32_t x1) const {
        std::string s;
        for (int32_t x = x0; x < x1; ++x) s += buffer.PixelAt(x, y) == 0xFFFFFF ? '.' : '#';
        return s;
    }
    std::string Column(int32_t x, int32_t y0, int32_t y1) const {
        std::string s;
        for (int32_t y = y0; y < y1; ++y) s += buffer.PixelAt(x, y) == 0xFFFFFF ? '.' : '#';
        return s;
    }
    // The rows of the area that hold a pixel of ink.
    std::vector<int32_t> InkRows(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        std::vector<int32_t> rows;
        for (int32_t y = y0; y < y1; ++y)
            if (Row(y, x0, x1).find('#') != std::string::npos) rows.push_back(y);
        return rows;
    }
    TServiceBitmap& buffer = ServiceBitmap();
    TCanvas canvas;
};

TEST_F(DrawingOnTheBuffer, DottedLines) {
    DottedHLine(ServiceDC(), 2, 14, 10, 0);
    EXPECT_EQ(Row(10, 0, 16), "..#....#....#...");
    EXPECT_EQ(Row(11, 0, 16), "................");
    UILineWidth = 2;
    DottedVLine(ServiceDC(), 30, 0, 9, 0);
    EXPECT_EQ(Column(30, 0, 10), "#....#....");
    EXPECT_EQ(Column(31, 0, 10), "#....#....");
    // A line far longer than the surface keeps its dots in step.
    DottedHLine(ServiceDC(), -1000000000, 1000000000, 40, 0);
    EXPECT_EQ(Row(40, 0, 10), "#....#....");
}

TEST_F(DrawingOnTheBuffer, FillAndFrames) {
    FillRectColor(ServiceDC(), TRect{5, 5, 9, 7}, 0x0000FF);
    EXPECT_EQ(buffer.PixelAt(5, 5), 0xFF0000u);
    EXPECT_EQ(buffer.PixelAt(8, 6), 0xFF0000u);
    EXPECT_EQ(Row(7, 4, 10), "......");
    DrawFrame3D(canvas, TRect{20, 20, 30, 28}, 0x0000FF, 0x00FF00);
    GdiFlush();
    EXPECT_EQ(buffer.PixelAt(20, 20), 0xFF0000u);  // top-left edges in colour 1
    EXPECT_EQ(buffer.PixelAt(20, 27), 0xFF0000u);
    EXPECT_EQ(buffer.PixelAt(28, 20), 0xFF0000u);
    EXPECT_EQ(buffer.PixelAt(29, 21), 0x00FF00u);  // bottom-right in colour 2
    EXPECT_EQ(buffer.PixelAt(25, 27), 0x00FF00u);
    EXPECT_EQ(Row(24, 19, 31), ".#........#.");
    // An etched line: button shadow over button highlight, end points left
    // out, on a grey that is neither.
    buffer.FillBounds(38, 58, 52, 63, 0x123456);
    DrawEtchedLine(canvas, 40, 50, 60);
    GdiFlush();
    const uint32_t shadow = ColorToPixel(platform::gdi::SystemColor(COLOR_BTNSHADOW));
    const uint32_t highlight = ColorToPixel(platform::gdi::SystemColor(COLOR_BTNHIGHLIGHT));
    for (int32_t x = 40; x < 50; ++x) {
        EXPECT_EQ(buffer.PixelAt(x, 60), shadow) << x;
        EXPECT_EQ(buffer.PixelAt(x, 61), highlight) << x;
    }
    EXPECT_EQ(buffer.PixelAt(50, 60), ColorToPixel(0x123456));
    EXPECT_EQ(buffer.PixelAt(39, 61), ColorToPixel(0x123456));
}

TEST_F(DrawingOnTheBuffer, UnderlineSampleBars) {
    canvas.Brush->SetColor(0);
    const TRect rect{0, 0, 40, 20};
    // Single: one bar ScaledPixels[0] thick in the middle.
    DrawUnderlineSample(canvas, rect, 1, false);
    EXPECT_EQ(InkRows(0, 0, 40, 20), (std::vector<int32_t>{(20 - ScaledPixels[0]) / 2}));
    EXPECT_EQ(Row((20 - ScaledPixels[0]) / 2, 0, 41), std::string(40, '#') + ".");
    buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
    // Double: two bars with one thickness between them.
    DrawUnderlineSample(canvas, rect, 3, false);
    const int32_t t = ScaledPixels[0];
    const int32_t y0 = (20 - 3 * t) / 2;
    EXPECT_EQ(InkRows(0, 0, 40, 20), (std::vector<int32_t>{y0, y0 + 2 * t}));
    buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
    // Dash-dot: a period of 14 with pieces (0, 8) and (10, 2), cut at the
    // right edge.
    DrawUnderlineSample(canvas, TRect{0, 0, 30, 20}, 9, false);
    EXPECT_EQ(Row(9, 0, 32), "########..##..########..##..##..");
    // Thick dotted: two rows.
    buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
    DrawUnderlineSample(canvas, TRect{0, 0, 12, 20}, 20, false);
    EXPECT_EQ(InkRows(0, 0, 12, 20), (std::vector<int32_t>{9, 10}));
    EXPECT_EQ(Row(9, 0, 12), "##..##..##..");
}

TEST_F(DrawingOnTheBuffer, UnderlineSampleWavesAndTexts) {
    canvas.Brush->SetColor(0x0000FF);
    DrawUnderlineSample(canvas, TRect{0, 0, 60, 20}, 11, false);
    GdiFlush();
    // A red wave around the middle row (y = 9), amplitude 1.
    const std::vector<int32_t> rows = InkRows(0, 0, 60, 20);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 7);
    EXPECT_LE(rows.back(), 11);
    EXPECT_EQ(buffer.PixelAt(0, 10), 0xFF0000u);
    // Codes without a sample draw nothing.
    buffer.FillBounds(0, 0, 200, 100, 0xFFFFFF);
    DrawUnderlineSample(canvas, TRect{0, 0, 60, 20}, 5, false);
    DrawUnderlineSample(canvas, TRect{0, 0, 60, 20}, 8, false);
    GdiFlush();
    EXPECT_TRUE(InkRows(0, 0, 200, 100).empty());
    // "Words only", centred: ink centred in the rectangle, and the brush
    // solid again afterwards.
    canvas.Brush->SetColor(0xFFFFFF);
    canvas.Font->SetColor(0);
    DrawUnderlineSample(canvas, TRect{0, 0, 200, 30}, 2, true);
    GdiFlush();
    EXPECT_EQ(canvas.Brush->GetStyle(), bsSolid);
    int32_t left = 200, right = -1;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (buffer.PixelAt(x, y) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    EXPECT_NEAR(left + right, 200, 8);
    EXPECT_EQ(canvas.TextWidth(u"Words only") > 0, true);
}

TEST(ColourManagerContrast, AgainstThePageBackground) {
    // The default palette's page background is the window colour.
    const COLORREF page = PaletteColor(kPalPageBackground);
    EXPECT_EQ(ColorManager().ContrastColor(0x000000), EnsureContrast(0x000000, page, 32));
    EXPECT_EQ(ColorManager().ContrastColorAgainst(0xE0E0E0, 0xFF000000), ColorManager().ContrastColor(0xE0E0E0));
    EXPECT_EQ(ColorManager().ContrastColorAgainst(0xE0E0E0, 0x000000), 0xE0E0E0u);
}

}  // namespace
}  // namespace vlx::test
