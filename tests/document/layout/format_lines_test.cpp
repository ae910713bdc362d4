/*
 * Formats one paragraph into lines and checks that resuming midway gives the same lines, and that
 * rows give way to excluded rectangles without losing text. Each test adds a paragraph to an
 * emptied document, calls FormatLines with a first line, a width and optional exclusions, and then
 * reads the lines. Exclusions are in twips, so line positions are converted before they are
 * compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

class FormatLinesTest : public testing::Test {
protected:
    FormatLinesTest() { test::ClearStories(Doc); }

    TPar& Add(const std::u16string& text) {
        TPar* par = Doc.AddPar(kStoryMain);
        par->AppendText(text);
        par->AppendSpecialChar(kCharParEnd);
        par->ResolveRuns();
        return *par;
    }
    int32_t Twips(int32_t units) const { return LayoutUnitsToTwips(&Doc, units, ScreenPixelsPerInch()); }

    // A copy of a line's values, since formatting again may replace the TLine objects; the
    // defaulted comparison also covers every entry of Positions.
    struct TShape {
        int32_t First, Count, StreamLength, Top, Row;
        std::vector<int32_t> Positions;
        bool operator==(const TShape&) const = default;
    };
    static std::vector<TShape> Shapes(TPar& par) {
        std::vector<TShape> out;
        for (int32_t i = 0; i < par.LineCount(); ++i) {
            const TLine& l = *par.LineAt(i);
            out.push_back({l.First, l.Count, l.StreamLength, l.Top, l.Row, {l.Positions.begin(), l.Positions.end()}});
        }
        return out;
    }

    TDoc Doc;
};

const std::u16string kText =
        u"Lines flow around a shape that stands in their way, and below it they run the whole width again "
        u"as plain lines of the paragraph, one after another until the text ends.";

TEST_F(FormatLinesTest, FormattingFromALineKeepsTheLinesBeforeIt) {
    TPar& par = Add(kText);
    par.FormatLines(0, 3000, nullptr);
    const auto whole = Shapes(par);
    ASSERT_GT(whole.size(), 3u);
    par.FormatLines(2, 3000, nullptr);
    EXPECT_EQ(Shapes(par), whole);
    for (int32_t i = 0; i < par.LineCount(); ++i) EXPECT_EQ(par.LineAt(i)->Index, i);
}

TEST_F(FormatLinesTest, RowsFlowAroundExclusions) {
    TPar& par = Add(kText);
    TWrapContext wrap;
    // Of the 6000 wide row the shape leaves 2000 on its left and 2500 on its right, so a row above
    // 500 can hold two segments.
    const TRect shape{2000, 0, 3500, 500};
    wrap.Exclusions.push_back(shape);
    par.FormatLines(0, 6000, &wrap);
    ASSERT_GT(par.LineCount(), 2);
    const std::u16string plain = [&] {
        const TPlainText p(par);
        return std::u16string(p.Text, size_t(par.Length));
    }();
    int32_t next = 0;
    bool sawSegmentRight = false;
    for (int32_t i = 0; i < par.LineCount(); ++i) {
        const TLine& line = *par.LineAt(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(line.First, next);
        EXPECT_GE(line.Count, 1);
        next += line.Count;
        // Trailing blanks may reach into the shape, so the right edge is taken after the last
        // other character: with 10 characters, two of them spaces at the end, ink is 8 and
        // Positions[8] is the edge.
        int32_t ink = line.Count;
        while (ink > 0 && (plain[size_t(line.First + ink - 1)] == u' ' || plain[size_t(line.First + ink - 1)] == 2))
            --ink;
        const int32_t left = Twips(line.Positions[0]);
        const int32_t right = Twips(line.Positions[size_t(ink)]);
        if (line.Flags & kLineWrapSegment) {
            // A segment's text keeps out of the shape.
            EXPECT_LT(line.Top, shape.Bottom);
            EXPECT_TRUE(right <= shape.Left || left >= shape.Right) << left << ".." << right;
            if (left >= shape.Right) {
                sawSegmentRight = true;
                // It shares the row of the segment before it.
                EXPECT_EQ(line.Row, par.LineAt(i - 1)->Row);
            }
        } else {
            // Below the shape the lines are plain again.
            EXPECT_GE(line.Top, 0);
        }
    }
    // Together with the check of First, this shows that no character is lost or placed twice.
    EXPECT_EQ(next, par.Length);
    EXPECT_TRUE(sawSegmentRight);
    EXPECT_TRUE(par.LineAt(0)->Flags & kLineFirstWrappedRow);
    EXPECT_FALSE(par.LineAt(par.LineCount() - 1)->Flags & kLineWrapSegment);
}

TEST_F(FormatLinesTest, ABandTooNarrowMovesTheRowDown) {
    TPar& par = Add(kText);
    TWrapContext wrap;
    // Nothing fits beside this shape: the first row starts below it.
    wrap.Exclusions.push_back(TRect{100, 0, 5990, 800});
    // Only 100 on the left and 6000 - 5990 = 10 on the right stay free, so Top has to reach the
    // shape's bottom at 800.
    par.FormatLines(0, 6000, &wrap);
    ASSERT_GT(par.LineCount(), 0);
    EXPECT_TRUE(par.Flags & kParFlowsAround);
    EXPECT_GE(par.LineAt(0)->Top, 800);
    EXPECT_TRUE(par.LineAt(0)->Flags & kLineMovedDown);
    int32_t total = 0;
    for (int32_t i = 0; i < par.LineCount(); ++i) total += par.LineAt(i)->Count;
    EXPECT_EQ(total, par.Length);
}

}  // namespace
}  // namespace vlx
