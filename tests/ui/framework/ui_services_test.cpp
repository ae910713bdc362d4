// The shared services of the windows: pixels, twips and points at the
// screen's resolution, the glyph strip's cells and ISO date-time text.

#include "ui/framework/ui_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/canvas.h"
#include "platform/gdi/gdi_api.h"

namespace vlx::testing {
namespace {

class UiServices : public ::testing::Test {
protected:
    void SetUp() override {
        saved = PixelsPerInch;
        PixelsPerInch = 96;
    }
    void TearDown() override { PixelsPerInch = saved; }
    int32_t saved = 0;
};

TEST_F(UiServices, TwipsPointsAndPixelsRoundAsTheScreenDoes) {
    const struct {
        int32_t Twips, Pixels;
    } twips[] = {{720, 48}, {14, 1}, {-14, 0}, {1440, 96}, {10, 1}, {7, 0}, {0, 0}};
    for (const auto& c : twips) EXPECT_EQ(TwipsToPixels(c.Twips), c.Pixels) << c.Twips;
    EXPECT_EQ(HalfPointsToFontHeight(24), -16);
    EXPECT_EQ(HalfPointsToFontHeight(21), -14);  // 2016 / 144 = 14 exactly
    EXPECT_EQ(HalfPointsToFontHeight(23), -15);  // remainder 48: not rounded up
    EXPECT_EQ(HalfPointsToFontHeight(22), -15);  // 14 remainder 96: up
    EXPECT_EQ(PixelsToTwips(48), 720);
    EXPECT_EQ(TwipsToPixelsAtZoom(1440, 200), 192);
    EXPECT_EQ(TwipsToPixelsAtZoom(8, 100), 1);       // 76800 > 71999
    EXPECT_EQ(TwipsToPixelsAtZoom(7, 100), 0);       // 67200
    EXPECT_EQ(TwipsToPixels(INT32_MAX), 143165576);  // computed in 64 bits
    EXPECT_EQ(MulDiv100(250, 120), 300);
}

TEST_F(UiServices, GlyphCellsOf21PixelsStartAt368) {
    EXPECT_EQ(GlyphCellRect(0).left, 0);
    EXPECT_EQ(GlyphCellRect(22).left, 352);
    EXPECT_EQ(GlyphCellRect(22).right, 368);
    EXPECT_EQ(GlyphCellRect(23).left, 368);
    EXPECT_EQ(GlyphCellRect(23).right, 389);
    EXPECT_EQ(GlyphCellRect(24).left, 389);
    EXPECT_EQ(GlyphCellRect(23).bottom, 16);
}

// Off 96 dpi a glyph is resampled to the scaled cell width and the glyph
// height; at 96 dpi it keeps its cell's size.
TEST_F(UiServices, GlyphsAreResampledOff96Dpi) {
    struct TCase {
        int32_t Dpi, Index, Width, Height;
    } cases[] = {{96, 3, 16, 16}, {96, 23, 21, 16}, {144, 3, 24, 24}, {144, 23, 31, 24}, {120, 3, 20, 20}};
    for (const TCase& c : cases) {
        PixelsPerInch = c.Dpi;
        HBITMAP glyph = CreateGlyphBitmap(c.Index, 0xFFFFFF);
        ASSERT_NE(glyph, nullptr);
        BITMAP info{};
        GetObjectW(glyph, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.Width) << c.Dpi << " " << c.Index;
        EXPECT_EQ(info.bmHeight, c.Height) << c.Dpi << " " << c.Index;
        EXPECT_EQ(GlyphHeight(), c.Height);
        // The picture is still there: not all of it is the background.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, glyph);
        int32_t ink = 0;
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x) ink += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFFu;
        EXPECT_GT(ink, c.Width) << c.Dpi;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(glyph);
    }
    EXPECT_EQ(CreateGlyphBitmap(-1, 0), nullptr);
}

// The glyphs drawn at build time keep their transparency: where a glyph
// has no ink its bitmap is the background, whatever that is; a cell beyond
// the strip is only background.
TEST_F(UiServices, GlyphsAreDrawnOverTheirBackground) {
    const auto pixels = [](int32_t index, COLORREF background) {
        HBITMAP glyph = CreateGlyphBitmap(index, background);
        std::vector<COLORREF> out;
        if (!glyph) return out;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, glyph);
        const RECT cell = GlyphCellRect(index);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < cell.right - cell.left; ++x) out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(glyph);
        return out;
    };
    for (int32_t index : {0, 7, 10, 16, 23, 31}) {
        SCOPED_TRACE(index);
        const std::vector<COLORREF> onRed = pixels(index, 0x0000FF), onGreen = pixels(index, 0x00FF00);
        ASSERT_EQ(onRed.size(), onGreen.size());
        ASSERT_FALSE(onRed.empty());
        size_t clear = 0, ink = 0;
        for (size_t i = 0; i < onRed.size(); ++i) {
            if (onRed[i] == 0x0000FF && onGreen[i] == 0x00FF00) ++clear;
            if (onRed[i] == onGreen[i]) ++ink;  // opaque: the same on both
        }
        EXPECT_GT(clear, onRed.size() / 5) << "the background shows around the glyph";
        EXPECT_GT(ink, 5u) << "the glyph has opaque pixels";
    }
    for (COLORREF pixel : pixels(400, 0x123456)) ASSERT_EQ(pixel, 0x123456u);
}

TEST_F(UiServices, IsoDateTimesParseAndPrint) {
    TDateTime t = 0;
    ASSERT_TRUE(ParseIsoDateTime("2024-03-05T07:08:09.123Z", t));
    const SYSTEMTIME st = DateTimeToSystemTime(t);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 7);
    EXPECT_EQ(st.wMinute, 8);
    EXPECT_EQ(st.wSecond, 9);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(DateTimeToIsoText(t), "2024-03-05T07:08:09Z");
    EXPECT_EQ(DateKey(t), 2024 * 365 + 3 * 31 + 5);
    for (const char* bad : {"2024-03-05", "", "Z", "2024-03-05T07:08", "2024-13-05T07:08:09Z", "2024-02-30T07:08:09",
                            "2024-03-05T24:00:00", "2024-0a-05T07:08:09", "+2024-03-05T07:08:09"}) {
        TDateTime kept = 42;
        EXPECT_FALSE(ParseIsoDateTime(bad, kept)) << bad;
        EXPECT_EQ(kept, 42) << bad;
    }
}

}  // namespace
}  // namespace vlx::testing
