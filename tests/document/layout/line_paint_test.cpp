#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "foundation/back_buffer.h"
#include "tests/formats/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

class LinePaintTest : public ::testing::Test {
protected:
    void SetUp() override { PaintOptions = 0; }
    void TearDown() override { PaintOptions = 0; }

    // Reads a one-paragraph body (RTF) in Arial at 24 points unless the body
    // says otherwise.
    void Read(const std::string& body, const std::string& colours = "") {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;" + colours +
                                "}\\f0\\fs48 " + body + "\\par}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
    }

    std::vector<TPaintedLine> Paint(uint32_t passes = kPassAll, int32_t par = 0) {
        return PaintLines(Doc, par, kX, kY, passes);
    }

    // The device x range of positions [first, end) of a painted line.
    TRect Span(const TPaintedLine& l, int32_t first, int32_t end) const {
        return TRect{kX + l.Line->DeviceX(first), l.Y, kX + l.Line->DeviceX(end), l.Y + l.Line->DeviceHeight()};
    }

    static constexpr int32_t kX = 20;
    static constexpr int32_t kY = 30;
    TDoc Doc;
};

TEST_F(LinePaintTest, ARedWordIsRedAndTheRestBlack) {
    Read("black {\\cf1 red} black", "\\red255\\green0\\blue0;");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TRect red = Span(lines[0], 6, 9);
    EXPECT_GT(CountColour(red, 0x0000FF, 40), 20);
    EXPECT_EQ(CountColour(red, 0x000000, 60), 0);
    const TRect black = Span(lines[0], 0, 5);
    EXPECT_GT(CountColour(black, 0x000000, 40), 20);
    EXPECT_EQ(CountColour(black, 0x0000FF, 60), 0);
}

}  // namespace
}  // namespace vlx
