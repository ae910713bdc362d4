#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// Glyphs drawn again copy the coverage kept from their first drawing: the
// copy must be the same pixels, moved to the new place and cut by the clip.
class GlyphCoverageTest : public ::testing::Test {
protected:
    GlyphCoverageTest() : Canvas(240, 70) {
        Font = CreateFontW(-36, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        SelectObject(Canvas.DC, Font);
        SetBkMode(Canvas.DC, TRANSPARENT);
        SetTextColor(Canvas.DC, RGB(20, 40, 200));
    }
    ~GlyphCoverageTest() override {
        SelectObject(Canvas.DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
    }
    void Draw(int x, int y) {
        const std::u16string text = u"Wag&";
        ExtTextOutW(Canvas.DC, x, y, 0, nullptr, reinterpret_cast<LPCWSTR>(text.data()), UINT(text.size()), nullptr);
    }
    std::vector<COLORREF> Snapshot(int left, int top, int width, int height) const {
        std::vector<COLORREF> out;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) out.push_back(Canvas.At(x, y));
        return out;
    }

    TCanvas32 Canvas;
    HFONT Font = nullptr;
};

TEST_F(GlyphCoverageTest, TextDrawnAgainElsewhereIsTheSamePixelsMoved) {
    Draw(5, 5);
    const auto first = Snapshot(0, 0, 110, 60);
    int inked = 0;
    for (const COLORREF c : first) inked += c != RGB(255, 255, 255);
    ASSERT_GT(inked, 100);
    Canvas.Fill(RGB(255, 255, 255));
    Draw(125, 8);
    EXPECT_EQ(Snapshot(120, 3, 110, 60), first);
    // Back in the first place: the first drawing again.
    Canvas.Fill(RGB(255, 255, 255));
    Draw(5, 5);
    EXPECT_EQ(Snapshot(0, 0, 110, 60), first);
}

TEST_F(GlyphCoverageTest, KeptCoverageIsCutByTheClip) {
    Draw(5, 5);
    const auto whole = Snapshot(0, 0, 110, 60);
    Canvas.Fill(RGB(255, 255, 255));
    IntersectClipRect(Canvas.DC, 20, 15, 60, 35);
    Draw(5, 5);
    SelectClipRgn(Canvas.DC, nullptr);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 110; ++x) {
            const bool inside = x >= 20 && x < 60 && y >= 15 && y < 35;
            const COLORREF expected = inside ? whole[size_t(y * 110 + x)] : RGB(255, 255, 255);
            ASSERT_EQ(Canvas.At(x, y), expected) << x << "," << y;
        }
}

// Partial coverage over the paper is looked up in a table of blends made
// for the paper and the text colour: in turn over paper, over another
// colour, in another text colour and back, the pixels are those blended
// one by one (a clip of two rectangles paints span by span).
TEST_F(GlyphCoverageTest, TextOverPaperBlendsAsTextOverAnyOtherPixel) {
    struct TCase {
        COLORREF Paper, Text;
    };
    const TCase cases[] = {{RGB(255, 255, 255), RGB(20, 40, 200)},
                           {RGB(250, 240, 120), RGB(20, 40, 200)},
                           {RGB(255, 255, 255), RGB(0, 0, 0)},
                           {RGB(255, 255, 255), RGB(20, 40, 200)}};
    HRGN split = CreateRectRgn(0, 0, 200, 70);
    HRGN rest = CreateRectRgn(201, 0, 240, 70);
    CombineRgn(split, split, rest, RGN_OR);
    DeleteObject(rest);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Paper << " " << c.Text);
        SetTextColor(Canvas.DC, c.Text);
        Canvas.Fill(c.Paper);
        Draw(5, 5);
        Draw(100, 6);
        const auto table = Snapshot(0, 0, 200, 70);
        Canvas.Fill(c.Paper);
        SelectClipRgn(Canvas.DC, split);
        Draw(5, 5);
        Draw(100, 6);
        SelectClipRgn(Canvas.DC, nullptr);
        EXPECT_EQ(Snapshot(0, 0, 200, 70), table);
    }
    DeleteObject(split);
}

}  // namespace
}  // namespace vlx::platform::test
