/*
 * These tests cover a section's page and column settings: its defaults, the clamping of page sizes
 * and margins, the computed bounds of a column, and the refusal of impossible column layouts. Page
 * parameters are an array indexed by constants, and the column calculation combines their text
 * width with the section's column format. The last two tests work on the first section of a real
 * document, where the page setter clamps its input and a section's end is compared with a range.
 */
#include "document/section.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/paragraph.h"

namespace vlx {
namespace {

TEST(Section, NewSectionDefaults) {
    TDoc doc;
    TSection section(&doc);
    EXPECT_EQ(section.Counter, 1);
    EXPECT_EQ(section.PageParams[kPageWidth], 0);  // nothing until the defaults
    section.SetDefaults();
    EXPECT_EQ(section.Format.BreakKind, kBreakNewPage);
    EXPECT_TRUE(section.Format.StartsPage());
    EXPECT_EQ(section.Format.ColumnCount, 1);
    EXPECT_EQ(section.Format.ColumnGap, 720);
    EXPECT_EQ(section.PageNumberStart, -1);
    EXPECT_EQ(section.PageParams[kPageWidth], 12240);
    EXPECT_EQ(section.PageParams[kTextWidth], 9360);
    EXPECT_EQ(section.PageParams[kPageFlag26], 1);
    EXPECT_EQ(section.PageParams[2], 0);
    EXPECT_EQ(section.FootnoteSettings.Position, 1);
    EXPECT_EQ(section.EndnoteSettings.Position, 3);
    EXPECT_EQ(section.EndnoteSettings.NumberFormat, 2);

    // The copy never gets SetDefaults, so its page height of 15840 can only have come through
    // AssignFormat, which thus carries the page parameters as well as the format and the page
    // number start.
    TSection copy(&doc);
    section.Format.ColumnCount = 3;
    section.PageNumberStart = 5;
    copy.AssignFormat(section);
    EXPECT_EQ(copy.Format.ColumnCount, 3);
    EXPECT_EQ(copy.PageNumberStart, 5);
    EXPECT_EQ(copy.PageParams[kPageHeight], 15840);
}

// Clearing marks values as undefined rather than zero. A value takes four bytes, so value 2 covers
// bytes 8 to 11 and value 10 covers bytes 40 to 43. Some bytes are marked one by one with 0x80:
// byte 8 alone within value 2, and all four bytes of value 10.
TEST(Section, ClearedPageParamsChangeNothing) {
    TPageParams params;
    ClearPageParams(params);
    EXPECT_EQ(params[kPageWidth], kUndefined32);
    EXPECT_EQ(params.ByteAt(8), 0x80);
    for (int32_t b = 40; b <= 43; ++b) EXPECT_EQ(params.ByteAt(b), 0x80);
    EXPECT_EQ(params.ByteAt(9), 0);
    EXPECT_EQ(params.ByteAt(11), 0x80);  // value 2's sign byte stays undefined
}

// Page sizes are held between 1440 and 31680, negative margins become 0, and 180 is kept for text
// in each direction. In the first case the width becomes 1440, the left margin 1440 - 180 = 1260
// and the right margin 0. In the last, a top margin of 30000 leaves 31680 - 30000 - 180 = 1500 for
// the bottom, and the header distance is cut to 40 % of the height, 12672.
TEST(Section, ClampingKeepsRoomForText) {
    const struct {
        int32_t Width, Height, Left, Right, Top, Bottom, Header;
        int32_t ExpWidth, ExpHeight, ExpLeft, ExpRight, ExpTop, ExpBottom, ExpHeader;
    } cases[] = {
            {1000, 15840, 2000, 500, 1440, 1440, 720, 1440, 15840, 1260, 0, 1440, 1440, 720},
            {0, -5, -10, -10, 0, 0, -1, 1440, 1440, 0, 0, 0, 0, 0},
            {40000, 40000, 1440, 1440, 30000, 30000, 20000, 31680, 31680, 1440, 1440, 30000, 1500, 12672},
    };
    for (const auto& c : cases) {
        TPageParams p;
        DefaultPageParams(p);
        p[kPageWidth] = c.Width;
        p[kPageHeight] = c.Height;
        p[kMarginLeft] = c.Left;
        p[kMarginRight] = c.Right;
        p[kMarginTop] = c.Top;
        p[kMarginBottom] = c.Bottom;
        p[kHeaderDistance] = c.Header;
        ClampPageParams(p);
        EXPECT_EQ(p[kPageWidth], c.ExpWidth);
        EXPECT_EQ(p[kPageHeight], c.ExpHeight);
        EXPECT_EQ(p[kMarginLeft], c.ExpLeft);
        EXPECT_EQ(p[kMarginRight], c.ExpRight);
        EXPECT_EQ(p[kMarginTop], c.ExpTop);
        EXPECT_EQ(p[kMarginBottom], c.ExpBottom);
        EXPECT_EQ(p[kHeaderDistance], c.ExpHeader);
    }
}

// Equal columns share what the gaps leave: (9360 - 720) / 2 = 4320, so column 1 starts at 4320 +
// 720 = 5040. Ruler bounds lie in the middle of the gaps and at the text edges. With three columns
// the two gaps may take 70 % of 9360, 6552 or 3276 each, which leaves 936 per column. The return
// value is half the gap that follows, but for the last column it is the column's index.
TEST(Section, ColumnBounds) {
    TPageParams letter;
    DefaultPageParams(letter);
    const struct {
        int32_t Count, Gap, Column;
        int32_t X, Width, GapAfter, RulerLeft, RulerRight, Result;
    } cases[] = {
            {2, 720, 0, 0, 4320, 720, 0, 4680, 360},
            {2, 720, 1, 5040, 4320, 720, 4680, 9360, 1},
            {3, 6000, 1, 4212, 936, 3276, 2574, 6786, 1638},  // the gap is reduced to 70 % of the width
            {1, 720, 0, 0, 9360, 0, 0, 9360, 0},              // one column is the whole text width
    };
    for (const auto& c : cases) {
        TSectionFormat f;
        f.ColumnCount = c.Count;
        f.ColumnGap = c.Gap;
        TColumnBounds b;
        EXPECT_EQ(GetColumnBounds(f, letter, c.Column, b), c.Result);
        EXPECT_EQ(b.X, c.X);
        EXPECT_EQ(b.Width, c.Width);
        EXPECT_EQ(b.GapAfter, c.GapAfter);
        EXPECT_EQ(b.RulerLeft, c.RulerLeft);
        EXPECT_EQ(b.RulerRight, c.RulerRight);
    }

    // Unequal columns each bring their own width and following gap. Column 1 starts at 3000 + 400
    // = 3400, and its ruler bounds are 3400 - 200 = 3200 and 5400 + 300 = 5700.
    TSectionFormat unequal;
    unequal.EqualColumns = 0;
    unequal.ColumnCount = 3;
    unequal.Columns[0] = {0, 3000, 400, 0, 0};
    unequal.Columns[1] = {0, 2000, 600, 0, 0};
    unequal.Columns[2] = {0, 3360, 0, 0, 0};
    TColumnBounds b;
    EXPECT_EQ(GetColumnBounds(unequal, letter, 1, b), 300);
    EXPECT_EQ(b.X, 3400);
    EXPECT_EQ(b.Width, 2000);
    EXPECT_EQ(b.RulerLeft, 3200);
    EXPECT_EQ(b.RulerRight, 5700);
    EXPECT_EQ(GetColumnBounds(unequal, letter, 2, b), 2);
    EXPECT_EQ(b.RulerRight, 9360);
}

// Both the calculation and the validation must refuse a bad column count, and the calculation also
// a column index outside 0 to count - 1. Each wrong field is put right before the next one is
// broken, so every throw has a single cause.
TEST(Section, BadColumnsAreRefused) {
    TPageParams letter;
    DefaultPageParams(letter);
    TSectionFormat f;
    TColumnBounds b;
    for (const int32_t count : {0, -3, 65, 1000000}) {
        f.ColumnCount = count;
        EXPECT_THROW(GetColumnBounds(f, letter, 0, b), ESectionError) << count;
        EXPECT_THROW(ValidateSectionFormat(f), ESectionError) << count;
    }
    f.ColumnCount = 2;
    EXPECT_THROW(GetColumnBounds(f, letter, 2, b), ESectionError);
    EXPECT_THROW(GetColumnBounds(f, letter, -1, b), ESectionError);
    f.ColumnGap = -1;
    EXPECT_THROW(ValidateSectionFormat(f), ESectionError);
    f.ColumnGap = 720;
    f.EqualColumns = 0;
    f.Columns[1].Width = -5;
    EXPECT_THROW(ValidateSectionFormat(f), ESectionError);
    f.Columns[1].Width = 5;
    EXPECT_NO_THROW(ValidateSectionFormat(f));
    // The loop above has already shown that 65 throws; this looks only at the message, which must
    // name the count.
    try {
        f.ColumnCount = 65;
        ValidateSectionFormat(f);
    } catch (const ESectionError& e) {
        EXPECT_NE(std::string(e.what()).find("65 columns"), std::string::npos);
    }
}

TEST(Section, SetPageParamsClamps) {
    TDoc doc;
    TSection& section = *doc.FirstSection();
    TPageParams p = section.PageParams;
    p[kPageWidth] = 0;
    section.SetPageParams(p);
    EXPECT_EQ(section.PageParams[kPageWidth], kMinPageSize);
    TColumnBounds b;
    EXPECT_EQ(section.ColumnBounds(0, b), 0);
    EXPECT_EQ(b.Width, 9360);  // the text width is the document's to keep
}

// Paragraph 0 holds three letters and its end mark, so offset 4 is its very end and offset 3 still
// lies in front of the mark. A range reaching (0,4) counts as passing the section's end just as
// one reaching (1,0) does.
TEST(Section, EndsBeforeTheRangeEnd) {
    TDoc doc;
    doc.Par(0)->AppendText(u"one");
    doc.Par(0)->AppendSpecialChar(kCharParEnd);
    doc.AddPar(kStoryMain)->AppendSpecialChar(kCharParEnd);
    TSection& section = *doc.FirstSection();
    section.LastPar = 0;
    TDocRange range;
    MakeDocRange(0, 0, 1, 0, range);
    EXPECT_TRUE(section.EndsBefore(range));
    MakeDocRange(0, 0, 0, 4, range);  // to the very end of the paragraph
    EXPECT_TRUE(section.EndsBefore(range));
    MakeDocRange(0, 0, 0, 3, range);
    EXPECT_FALSE(section.EndsBefore(range));
    // With this flag set the section is taken to end one paragraph before LastPar, so LastPar 1
    // gives the same answer as 0 did without it.
    doc.StateFlags[kStateSectionEndLess1] = 1;
    section.LastPar = 1;
    MakeDocRange(0, 0, 0, 4, range);
    EXPECT_TRUE(section.EndsBefore(range));
}

}  // namespace
}  // namespace vlx
