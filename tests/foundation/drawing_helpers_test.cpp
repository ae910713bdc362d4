#include "foundation/drawing_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/back_buffer.h"
#include "foundation/colour_manager.h"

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
    // The luminance is the same on every call (cached after the first).
    EXPECT_EQ(RelativeLuminance(0x336699), RelativeLuminance(0x336699));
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
