#include "graphics/back_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace vlx::test {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr uint32_t kWhitePixel = 0xFFFFFF;

// The shared back buffer cleared to white with the whole buffer as clip;
// the clip and UILineWidth are put back afterwards.
class BackBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        buffer.ResetClip();
        buffer.FillBounds(0, 0, 64, 64, kWhite);
    }
    void TearDown() override {
        UILineWidth = 1;
        buffer.ResetClip();
    }
    // The pixels of row y from x0 to x1 (exclusive), "#" where not white.
    std::string Row(int32_t y, int32_t x0, int32_t x1) const {
        std::string s;
        for (int32_t x = x0; x < x1; ++x) s += buffer.PixelAt(x, y) == kWhitePixel ? '.' : '#';
        return s;
    }
    int32_t CountNotWhite(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) n += buffer.PixelAt(x, y) != kWhitePixel;
        return n;
    }
    TServiceBitmap& buffer = ServiceBitmap();
};

TEST_F(BackBuffer, PureRedIsStoredInTheRedByte) {
    buffer.FillBounds(0, 0, 1, 1, 0x0000FF);
    EXPECT_EQ(buffer.Bits[0] & 0xFFFFFFu, 0x00FF0000u);
    EXPECT_EQ(ColorToPixel(0x0000FF), 0x00FF0000u);
    // The flags byte of a colour is no part of the pixel.
    EXPECT_EQ(ColorToPixel(0x02123456), 0x00563412u);
    buffer.SetPixel(1, 0, 0x0000FF);
    EXPECT_EQ(buffer.PixelAt(1, 0), 0x00FF0000u);
}

TEST_F(BackBuffer, FillsStayInsideTheClip) {
    buffer.SetClipRect(TRect{10, 10, 20, 20});
    buffer.FillBounds(0, 0, 64, 64, 0);
    EXPECT_EQ(CountNotWhite(0, 0, 64, 64), 100);
    EXPECT_EQ(CountNotWhite(10, 10, 20, 20), 100);
    // Empty and reversed rectangles write nothing.
    buffer.FillBounds(30, 30, 30, 40, 0);
    buffer.FillBounds(15, 15, 12, 18, 0);
    buffer.ResetClip();
    buffer.FillBounds(40, 40, 40, 50, 0);
    buffer.FillBounds(45, 45, 41, 41, 0);
    EXPECT_EQ(CountNotWhite(0, 0, 64, 64), 100);
    // Extreme coordinates are cut to the buffer.
    buffer.FillBounds(INT32_MIN, INT32_MIN, INT32_MAX, 1, 0);
    EXPECT_EQ(Row(0, 0, 8), "########");
}

TEST_F(BackBuffer, AClipBeyondTheBufferIsCutToIt) {
    buffer.SetClipRect(TRect{-5, -5, buffer.Width + 5, buffer.Height + 1000});
    EXPECT_EQ(buffer.ClipRect(), (TRect{0, 0, buffer.Width, buffer.Height}));
    // A spotlight widening a clip at the bottom right corner.
    buffer.SetClipRect(TRect{buffer.Width - 10, buffer.Height - 10, buffer.Width + 5, buffer.Height + 5});
    EXPECT_EQ(buffer.ClipRect().Right, buffer.Width);
    EXPECT_EQ(buffer.ClipRect().Bottom, buffer.Height);
    // A reversed clip is empty, and nothing fills.
    buffer.SetClipRect(TRect{30, 30, 10, 10});
    EXPECT_LE(buffer.ClipRect().Right, buffer.ClipRect().Left);
    buffer.FillBounds(0, 0, 64, 64, 0);
    EXPECT_EQ(CountNotWhite(0, 0, 64, 64), 0);
}

TEST_F(BackBuffer, Frames) {
    buffer.FrameBounds(2, 2, 8, 6, 0);
    EXPECT_EQ(Row(2, 0, 10), "..######..");
    EXPECT_EQ(Row(3, 0, 10), "..#....#..");
    EXPECT_EQ(Row(5, 0, 10), "..######..");
    EXPECT_EQ(CountNotWhite(0, 0, 10, 10), 16);
    // One pixel wide: the column is drawn twice and stays one pixel wide.
    buffer.FrameBounds(20, 0, 21, 5, 0);
    EXPECT_EQ(Row(2, 19, 23), ".#..");
    EXPECT_EQ(CountNotWhite(19, 0, 23, 6), 5);
    // Thick frames nest UILineWidth one-pixel frames.
    UILineWidth = 2;
    buffer.FrameRectThick(TRect{30, 30, 40, 40}, 0);
    EXPECT_EQ(Row(35, 29, 41), ".##......##.");
    EXPECT_EQ(Row(31, 29, 41), ".##########.");
    // Frames at the ends of the coordinate range draw what lies inside.
    buffer.FrameBounds(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
}

TEST_F(BackBuffer, PatternPhaseIsAnchoredAtTheStartLeftOfTheClip) {
    // Pattern 3 (1 0 0 1 0 0 0 0) from x = 3; the clip starts at 8, so the
    // first visible pixels are elements 5.. of the pattern.
    buffer.SetClipRect(TRect{8, 0, 64, 64});
    buffer.PatternHLine(3, 30, 1, 0, kPatternDotPairs);
    buffer.ResetClip();
    EXPECT_EQ(Row(1, 0, 31), "...........#..#....#..#....#..#");
    EXPECT_EQ(Row(2, 0, 31), std::string(31, '.'));
    // The same vertically, clipped at the top.
    buffer.SetClipRect(TRect{0, 4, 64, 64});
    buffer.PatternVLine(40, 0, 9, 0, kPatternSparseDots);
    buffer.ResetClip();
    std::string column;
    for (int32_t y = 0; y < 10; ++y) column += buffer.PixelAt(40, y) == kWhitePixel ? '.' : '#';
    EXPECT_EQ(column, "......#..#");
    // An end beyond the clip is cut; lines from far outside keep the phase.
    buffer.PatternHLine(INT32_MIN, INT32_MAX, 20, 0, kPatternDotted);
    EXPECT_EQ(Row(20, 0, 6), "#.#.#.");
}

TEST_F(BackBuffer, WideInterfaceLinesDoubleThePattern) {
    UILineWidth = 2;
    buffer.PatternHLine(0, 11, 5, 0, kPatternDotted);
    EXPECT_EQ(Row(5, 0, 12), "##..##..##..");
    EXPECT_EQ(Row(6, 0, 12), "##..##..##..");
    EXPECT_EQ(Row(7, 0, 12), "............");
}

TEST(BackBufferGrowth, GrowsWithTheWindowAndNeverShrinks) {
    // A buffer of its own, on the default 1920 x 1080 screen.
    TServiceBitmap buffer;
    buffer.CreateDIB();
    ASSERT_EQ(buffer.Width, 1952);
    ASSERT_EQ(buffer.Height, 1112);
    EXPECT_FALSE(buffer.Grow(1000, 800));
    EXPECT_TRUE(buffer.Grow(2100, 800));
    EXPECT_EQ(buffer.Width, 2132);
    EXPECT_EQ(buffer.Height, 1112);
    EXPECT_EQ(buffer.ClipRect(), (TRect{0, 0, 2132, 1112}));
    EXPECT_FALSE(buffer.Grow(1000, 800));
    EXPECT_EQ(buffer.Width, 2132);
    // The new DIB is in the DC: GDI drawing reaches its last column.
    buffer.FillBounds(2131, 1111, 2132, 1112, 0x0000FF);
    EXPECT_EQ(buffer.PixelAt(2131, 1111), 0xFF0000u);
    // Sides beyond the limit are refused and change nothing.
    EXPECT_FALSE(buffer.Grow(TServiceBitmap::kMaxSide, 10));
    EXPECT_EQ(buffer.Width, 2132);
}

TEST(BackBufferGrowth, RecreatingKeepsTheSizeAndMeasuringGoesOn) {
    // After a change of the system colours the buffer is made anew at its
    // size; the font manager measures in its DC, so fonts must still be
    // selected into the new one.
    TFontManager& fonts = FontManager();
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = int32_t(fonts.FindRegFont(u"Liberation Sans", 1)->Handle);
    TSharedFont* font = fonts.SelectFont(format, -20, true, ServiceDC());
    const int32_t width = ServiceBitmap().Width, height = ServiceBitmap().Height;
    RecreateServiceBitmap();
    EXPECT_EQ(ServiceBitmap().Width, width);
    EXPECT_EQ(ServiceBitmap().Height, height);
    EXPECT_EQ(ServiceBitmap().ClipRect(), (TRect{0, 0, width, height}));
    EXPECT_EQ(fonts.SelectFont(format, -20, true, ServiceDC()), font);
    EXPECT_EQ(GetCurrentObject(ServiceDC(), OBJ_FONT), font->Handle);
    ServiceBitmap().FillBounds(0, 0, 1, 1, 0x00FF00);
    EXPECT_EQ(ServiceBitmap().PixelAt(0, 0), 0x00FF00u);
}

}  // namespace
}  // namespace vlx::test
