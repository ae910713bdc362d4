// The list tip lies exactly over its row, and moves left at the screen's
// right edge.

#include "ui/shell/list_tip.h"

#include <gtest/gtest.h>

namespace vlx::test {
namespace {

TEST(ListTip, LiesOverItsRowAndMovesLeftAtTheScreenEdge) {
    struct TCase {
        POINT Origin;
        int32_t Index, Top, TextWidth, ScreenRight;
        RECT Expected;
    };
    // Item height 16, text margin 2, border 1, gap 4.
    const TCase cases[] = {
            {{100, 200}, 0, 0, 50, 1920, {101, 199, 157, 217}},
            {{100, 200}, 5, 3, 50, 1920, {101, 231, 157, 249}},     // the third row shown
            {{1880, 200}, 0, 0, 50, 1920, {1864, 199, 1920, 217}},  // moved left to the edge
            {{10, 200}, 0, 0, 3000, 1920, {0, 199, 3006, 217}},     // wider than the screen: at its left
    };
    for (const TCase& c : cases) {
        const RECT r = ListTipRect(c.Origin, c.Index, c.Top, 16, 2, 1, c.TextWidth, 4, c.ScreenRight);
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
}

}  // namespace
}  // namespace vlx::test
