#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "graphics/format_records.h"
#include "tests/document/layout/line_test_support.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::AddHandLine;
using test::AppendLineText;
using test::Widths;

constexpr int32_t kWidth = 160;  // ten pixels a position
constexpr int32_t kRight = 3000;

class LineAlignTest : public ::testing::Test {
protected:
    void TearDown() override { GeneralOptions.FlagsDOn = SavedFlags; }

    // The paragraph text, and a line holding its first count positions.
    TLine& Make(std::u16string_view text, int8_t alignment, int32_t count) {
        Par = std::make_unique<TPar>(&Doc);
        Par->Format.Alignment = alignment;
        AppendLineText(*Par, text);
        TLine& line = AddHandLine(*Par, 0, count, kWidth);
        line.Right = kRight;
        return line;
    }

    void SetOption(int32_t bit, bool on) {
        GeneralOptions.FlagsDOn = on ? GeneralOptions.FlagsDOn | bit : GeneralOptions.FlagsDOn & ~bit;
    }

    int32_t RightUnits() const { return LayoutTwipsToUnits(&Doc, kRight, ScreenPixelsPerInch()); }

    TDoc Doc;
    std::unique_ptr<TPar> Par;
    int32_t SavedFlags = GeneralOptions.FlagsDOn;
};

TEST_F(LineAlignTest, CentredAndRightLinesMoveByTheSpaceLeftBeforeTrailingSpaces) {
    for (const int8_t alignment : {1, 2}) {
        SCOPED_TRACE(alignment);
        // "ab" and two spaces that hang; "cd" follows on the next line.
        TLine& line = Make(u"ab  cd", alignment, 4);
        line.Align(nullptr);
        const int32_t space = RightUnits() - 2 * kWidth;
        EXPECT_EQ(line.Positions[0], alignment == 1 ? space / 2 : space);
        EXPECT_EQ(Widths(line), std::vector<int32_t>(4, kWidth));
        if (alignment == 2) {
            EXPECT_EQ(line.Positions[2], RightUnits());
        }
    }
}

TEST_F(LineAlignTest, JustifiedLinesFillTheWidthExceptTheLast) {
    TLine& first = Make(u"ab cd ef gh", 3, 6);      // "ab cd " with a hanging space
    TLine& last = AddHandLine(*Par, 6, 6, kWidth);  // "ef gh" and the mark
    last.Right = kRight;
    first.Align(nullptr);
    last.Align(nullptr);
    EXPECT_EQ(first.Positions[5], RightUnits());  // "d" ends at the right edge
    EXPECT_EQ(first.Positions[2], 2 * kWidth);    // "ab" stays
    EXPECT_EQ(first.Positions[6] - first.Positions[5], kWidth);
    EXPECT_EQ(Widths(last), std::vector<int32_t>(6, kWidth));
    EXPECT_EQ(last.Positions[0], 0);
}

TEST_F(LineAlignTest, ALineEndedByALineBreakIsSpreadOnlyWithItsOption) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetOption(kFlagsDOnJustifyLineBreakSpaces, on);
        TLine& line = Make(u"ab cd\nef", 3, 6);
        line.Align(nullptr);
        EXPECT_EQ(line.Positions[5], on ? RightUnits() : 5 * kWidth);
    }
}

TEST_F(LineAlignTest, JustificationStretchesSpacesButNotNonbreakingOnesBeforePunctuation) {
    struct Case {
        const char16_t* Text;  // the line, ended by a hanging space; "zz" follows
        bool Nonbreaking;      // the nonbreaking-space option
        int32_t Position;      // a space of the line
        bool Stretched;
    } const cases[] = {
            {u"a !b c ", true, 1, true},     // a space before "!" is like any other
            {u"a~!b c ", true, 1, false},    // a nonbreaking space before "!" keeps its width
            {u"a~,b c ", true, 1, false},    // and before ","
            {u"a~b c ", true, 1, true},      // elsewhere it stretches with the option
            {u"a~b c ", false, 1, false},    // and not without it
            {u"a b\tc d ", true, 1, false},  // before the last tab nothing stretches
            {u"a b\tc d ", true, 5, true},  {u"  a b ", true, 0, false},  // nor leading spaces
    };
    for (const Case& c : cases) {
        const std::u16string_view text(c.Text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        SetOption(kFlagsDOnJustifyNonbreakingSpaces, c.Nonbreaking);
        TLine& line = Make(std::u16string(text) + u"zz", 3, int32_t(text.size()));
        line.Align(nullptr);
        EXPECT_EQ(Widths(line)[size_t(c.Position)] > kWidth, c.Stretched);
        EXPECT_EQ(line.Positions[size_t(line.Count - 1)], RightUnits());
    }
}

TEST_F(LineAlignTest, LineSpacingRules) {
    struct Case {
        int16_t Rule, Spacing;
    };
    // The line's own height with single spacing, for a small and a large font.
    auto height = [&](Case c, int32_t scale) {
        TLine& line = Make(u"ab cd", 0, 3);
        Par->Format.LineRule = c.Rule;
        Par->Format.LineSpacing = c.Spacing;
        line.Ascent = line.TextAscent = 16 * 12 * scale;
        line.Descent = 16 * 4 * scale;
        line.Align(nullptr);
        return line.Height;
    };
    for (const int32_t scale : {1, 10}) {
        SCOPED_TRACE(scale);
        const int32_t single = height({1, 240}, scale);
        EXPECT_NEAR(height({1, 480}, scale), 2 * single, 1);
        EXPECT_NEAR(height({1, 120}, scale), single / 2, 1);
        EXPECT_EQ(height({0, -300}, scale), 300);                   // exactly
        EXPECT_EQ(height({0, 300}, scale), std::max(single, 300));  // at least
        EXPECT_EQ(height({0, 0}, scale), single);
    }
    EXPECT_GE(height({1, 1}, 1), 1);
}

TEST_F(LineAlignTest, FirstAndLastLinesTakeParagraphSpacingAndBorders) {
    TBorderSet set;
    for (TBorder& b : set.Sides) b.Style = kNoBorderStyle;
    set.Sides[kBorderTop] = {20, 1, 0, 40, {}};
    set.Sides[kBorderBottom] = {10, 1, 0, 30, {}};
    TLine& first = Make(u"ab cd", 0, 3);
    Par->Format.Borders = int16_t(InternBorderSet(set));
    Par->LayoutSpaceBefore = 100;
    Par->LayoutSpaceAfter = 200;
    TLine& last = AddHandLine(*Par, 3, 3, kWidth);
    for (TLine* line : {&first, &last}) {
        line->Ascent = line->TextAscent = 16 * 12;
        line->Descent = 16 * 4;
        line->Align(nullptr);
    }
    const int32_t single = LayoutUnitsToTwips(&Doc, 16 * 16, ScreenPixelsPerInch());
    EXPECT_EQ(first.BorderSpacing(), 100 + 20 + 40);
    EXPECT_EQ(first.Height, single + 160);
    EXPECT_EQ(last.BorderSpacing(), 0);
    EXPECT_EQ(last.Height, single + 10 + 30 + 200);
    // A line holding a shape scaled to the page counts as a last line.
    first.Flags |= kLineFitsPage;
    first.Align(nullptr);
    EXPECT_EQ(first.Height, single + 160 + 240);
}

TEST_F(LineAlignTest, SpacingBeforeGoesOnTheFirstLineOfText) {
    struct Case {
        bool PageBreakFirst;  // the paragraph starts with a page break
        uint32_t FirstFlags;  // of line 0
        int32_t FirstCount;   // positions of line 0
        int32_t Spacing0, Spacing1;
    } const cases[] = {
            {false, 0, 3, 100, 0},
            {false, kLineDropCap, 1, 100, 100},  // the line beside a drop cap
            {true, 0, 1, 0, 100},                // a lone page break line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FirstCount);
        Par = std::make_unique<TPar>(&Doc);
        if (c.PageBreakFirst) Par->AppendSpecialChar(kCharPageBreak);
        AppendLineText(*Par, u"ab cd");
        Par->LayoutSpaceBefore = 100;
        TLine& line0 = AddHandLine(*Par, 0, c.FirstCount, kWidth);
        line0.Flags |= c.FirstFlags;
        TLine& line1 = AddHandLine(*Par, c.FirstCount, Par->Length - c.FirstCount, kWidth);
        EXPECT_EQ(line0.BorderSpacing(), c.Spacing0);
        EXPECT_EQ(line1.BorderSpacing(), c.Spacing1);
    }
}

TEST_F(LineAlignTest, ALineCarryingAListLabelIsAtLeastAsTallAsTheLabel) {
    TLine& line = Make(u"ab", 0, 3);
    Par->SetLabel(std::make_unique<TAutoListPar>(&Doc, Par.get()));
    AppendLineText(*Par->Label(), u"1.");
    TLine& label = AddHandLine(*Par->Label(), 0, 3, kWidth);
    label.Ascent = label.TextAscent = 16 * 30;
    line.Ascent = line.TextAscent = 16 * 12;
    ASSERT_TRUE(line.CarriesListLabel());
    line.Align(nullptr);
    EXPECT_EQ(line.Ascent, 16 * 30);
    EXPECT_EQ(line.TextAscent, 16 * 30);
    // While measuring the line keeps its own heights.
    line.Ascent = line.TextAscent = 16 * 12;
    Doc.LineLayout.MeasuringLines = 1;
    line.Align(nullptr);
    Doc.LineLayout.MeasuringLines = 0;
    EXPECT_EQ(line.Ascent, 16 * 12);
}

TEST(LineDropCapTest, TheDropCapLineTakesNoRoomOfItsOwn) {
    auto field = std::make_unique<TField>(kFieldDropCap, 0);  // outlives the document
    auto* data = new TDropCapData;
    data->Height = 720;
    field->Object = data;
    TDoc doc;
    test::ClearStories(doc);
    doc.Fields.Add(field.get());
    TPar& par = *doc.AddPar(kStoryMain);
    test::Fill(par, {test::Esc(kEscFieldStart, field->Handle), test::Txt(u"W"), test::Esc(kEscFieldEnd, field->Handle),
                     test::Txt(u"ord"), test::EndMark()});
    par.ResolveRuns();
    ASSERT_TRUE(par.Flags & kParHasDropCap);
    TLine& line = AddHandLine(par, 0, 1, kWidth);
    line.Flags |= kLineDropCap;
    line.Ascent = line.Descent = 16 * 40;
    line.Align(nullptr);
    EXPECT_EQ(line.Height, -720);
}

}  // namespace
}  // namespace vlx
