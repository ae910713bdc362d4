/*
 * Pins the integer results of the conversions between twips and logical widths, with their
 * rounding and saturation. Without a document, or with ZoomedUnits off, the factor is 16; with it
 * on, the factor is the Zoom or LayoutZoom of the document in percent. The two modes round by
 * different rules, so each has its own expectations.
 */
#include "document/layout/doc_units.h"

#include <gtest/gtest.h>

#include "document/document.h"

namespace vlx {
namespace {

TEST(DocUnitsTest, NormalModeMultipliesAndDividesBySixteenHalfUp) {
    struct Case {
        int32_t value, toLogical, toTwips;
    } const cases[] = {
            {0, 0, 0}, {1, 16, 0}, {7, 112, 0}, {8, 128, 1}, {24, 384, 2}, {-1, -31, 1}, {-8, -143, 0}, {-24, -399, -1},
    };
    // Negative values are not mirror images of positive ones: 24 / 16 = 1.5 gives 2 but -24 gives
    // -1, and -1 widens to -16 - 15 = -31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TwipsToLogicalWidth(c.value, nullptr), c.toLogical);
        EXPECT_EQ(LogicalWidthToTwips(c.value, nullptr), c.toTwips);
        EXPECT_EQ(LogicalWidthToTwipsNoZoom(c.value), c.toTwips);
        EXPECT_EQ(LogicalWidthToTwipsAtLayoutZoom(c.value, nullptr), c.toTwips);
        EXPECT_EQ(TwipsToLogicalWidthByLayoutZoom(c.value, nullptr), c.toLogical);
    }
}

TEST(DocUnitsTest, ZoomedModeComparesTheRemainderWithFifty) {
    TDoc doc;
    doc.Zoom = 150;
    doc.LayoutZoom = 400;
    // Without the mode the zoom is never read.
    EXPECT_EQ(TwipsToLogicalWidth(3, &doc), 48);
    doc.ZoomedUnits = 1;
    EXPECT_EQ(TwipsToLogicalWidth(3, &doc), 5);  // 4.5
    EXPECT_EQ(TwipsToLogicalWidth(1, &doc), 2);  // remainder 50
    EXPECT_EQ(LogicalWidthToTwips(3, &doc), 2);  // 300 / 150
    // Dividing by 400 rounds up from a quarter.
    EXPECT_EQ(LogicalWidthToTwipsAtLayoutZoom(1, &doc), 1);
    EXPECT_EQ(TwipsToLogicalWidthByLayoutZoom(3, &doc), 12);
    doc.LayoutZoom = 50;
    // Dividing by 50 never rounds up.
    EXPECT_EQ(LogicalWidthToTwipsAtLayoutZoom(1, &doc), 2);
    EXPECT_EQ(LogicalWidthToTwipsAtLayoutZoom(3, &doc), 6);
    doc.Zoom = 100;
    // At 100 percent no remainder arises, so negative values too come back unchanged, where the
    // mode without zoom turns -1 into -31.
    for (int32_t v : {-17, -1, 0, 1, 9, 123456}) {
        EXPECT_EQ(TwipsToLogicalWidth(v, &doc), v);
        EXPECT_EQ(LogicalWidthToTwips(v, &doc), v);
    }
}

TEST(DocUnitsTest, ExtremeValuesSaturate) {
    EXPECT_EQ(TwipsToLogicalWidth(INT32_MAX, nullptr), INT32_MAX);
    EXPECT_EQ(TwipsToLogicalWidth(INT32_MIN, nullptr), INT32_MIN);
    EXPECT_EQ(LogicalWidthToTwips(INT32_MIN, nullptr), -134217727);
}

}  // namespace
}  // namespace vlx
