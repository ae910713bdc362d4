#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "tests/document/layout/line_test_support.h"

namespace vlx {
namespace {

using test::AddHandLine;
using test::AppendLineText;

constexpr int32_t kAscent = 16 * 12;
constexpr int32_t kDescent = 16 * 4;

class LineWrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Par = std::make_unique<TPar>(&Doc);
        AppendLineText(*Par, u"some words to place around shapes");
        Line = &AddHandLine(*Par, 0, 0, 160);
        Line->Ascent = Line->TextAscent = Line->Descent = 0;
        Wrap.RightLimit = 6000;
        Wrap.Y = 100;
        Wrap.Segments.push_back({1000, 100, 1000, 100});
    }

    // Whether a position ending at x twips fits.
    bool Fits(int32_t x, int32_t ascent = kAscent) {
        return Line->FitsBand(Wrap, LayoutTwipsToUnits(&Doc, x, ScreenPixelsPerInch()), ascent, kDescent, ascent);
    }

    TDoc Doc;
    std::unique_ptr<TPar> Par;
    TLine* Line = nullptr;
    TWrapContext Wrap;
};

TEST_F(LineWrapTest, AFreeRowGrowsItsSegmentToThePosition) {
    ASSERT_TRUE(Fits(3000));
    const TRect& s = Wrap.Segments.back();
    EXPECT_NEAR(s.Right, 3000, 1);
    EXPECT_GT(Wrap.RowHeight, 0);
    EXPECT_EQ(s.Bottom, s.Top + Wrap.RowHeight);
    EXPECT_NEAR(Wrap.MinSegmentWidth, 2000, 1);
}

TEST_F(LineWrapTest, AnExclusionStopsTheSegmentAndTheRowGoesOnBehindIt) {
    Wrap.Exclusions = {{4000, 0, 5000, 2000}, {5000, 300, 5500, 900}, {5500, 5000, 7000, 6000}};
    ASSERT_TRUE(Fits(3000));
    const std::vector<TRect> before = Wrap.Segments;
    EXPECT_FALSE(Fits(4500));
    // Past the first exclusion and the one touching it within the row's
    // height; the one far below does not count.
    EXPECT_EQ(Wrap.X, 5500);
    EXPECT_EQ(Wrap.Segments, before);
}

TEST_F(LineWrapTest, ATallerPositionThatPushesAnEarlierSegmentIntoAShapeMovesTheRow) {
    // A shape between the segments, and one below the first segment.
    Wrap.Exclusions = {{1500, 0, 2500, 2000}, {1100, 500, 1300, 900}};
    ASSERT_TRUE(Fits(1400));
    // A second segment of the row, right of the shape.
    Wrap.Segments.push_back({2600, 100, 2600, 100});
    EXPECT_TRUE(Fits(3000));
    const std::vector<TRect> before = Wrap.Segments;
    // A much taller character makes the row reach the shape below the first
    // segment: the whole row has to move down.
    EXPECT_FALSE(Fits(3200, 16 * 40));
    EXPECT_EQ(Wrap.X, INT_MAX);
    EXPECT_EQ(Wrap.Segments, before);
    // The row keeps the height it needs, so that its new place fits it.
    EXPECT_GT(Wrap.RowHeight, before[0].Bottom - before[0].Top);
}

TEST_F(LineWrapTest, PassingTheRightLimitCompletesARowThatHasAHeight) {
    ASSERT_TRUE(Fits(5000));
    EXPECT_FALSE(Fits(6100));
    EXPECT_EQ(Wrap.X, 6000);
    // Without a position the row is checked up to its right limit.
    EXPECT_TRUE(Line->FitsBand(Wrap, std::nullopt, kAscent, kDescent, kAscent));
    EXPECT_EQ(Wrap.Segments.back().Right, 6000);
}

}  // namespace
}  // namespace vlx
