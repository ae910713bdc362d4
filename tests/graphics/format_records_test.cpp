/*
 * Checks the default and undefined format records, the operations that combine two records, and
 * the two shared tables that give equal records one number. The combining operations all turn on
 * the undefined marker: some write it where records differ or agree, others replace it or skip it.
 * The shared tables outlive a single test, so numbers are compared with each other and not with
 * constants, apart from border entry 0, which stands for no borders.
 */
#include "graphics/format_records.h"

#include <gtest/gtest.h>

#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {
namespace {

TEST(Formats, DefaultRecords) {
    const TCharFormat& c = DefaultCharFormat();
    EXPECT_EQ(RegFontOf(THandle(c[kCharFont]))->Name, u"Times New Roman");
    EXPECT_EQ(c[kCharSize], 24);
    EXPECT_EQ(c[kCharColor], kAutoColor);
    EXPECT_EQ(c[kCharStyle], -1);
    EXPECT_EQ(c[kCharScale], 100);
    EXPECT_EQ(c[kCharBold], 0);
    // The base variant leaves the font open but still defines other attributes such as the scale.
    EXPECT_EQ(DefaultBaseCharFormat()[kCharFont], kUndefined32);
    EXPECT_EQ(DefaultBaseCharFormat()[kCharScale], 100);
    EXPECT_TRUE(IsCharFormatEmpty(UndefinedCharFormat()));

    TCharFormat arial;
    SetDefaultCharFormatArial(arial);
    EXPECT_EQ(RegFontOf(THandle(arial[kCharFont]))->Name, u"Arial");

    const TParFormat& p = DefaultParFormat();
    EXPECT_EQ(p.LineSpacing, 240);
    EXPECT_EQ(p.LineRule, 1);
    EXPECT_EQ(p.OutlineLevel, 9);
    EXPECT_EQ(p.Shading, kAutoColor);
    EXPECT_EQ(p.LeftIndent, 0);
    EXPECT_TRUE(IsParFormatEmpty(UndefinedParFormat()));
    // Goes through the numbered access too, so the marker is checked in each attribute's own
    // width.
    for (int32_t n = 0; n < kParAttrCount; ++n) EXPECT_TRUE(IsParAttrUndefined(UndefinedParFormat(), n)) << n;
    EXPECT_TRUE(IsParAttrUndefined(StyleBaseParFormat(), kParAlignment));
    EXPECT_EQ(StyleBaseParFormat().WidowControl, 1);
    EXPECT_EQ(StyleBaseParFormatNoWidow().WidowControl, 0);
    EXPECT_EQ(TableCellParFormat().InTable, 1);
}

TEST(Formats, CharFormatMergeAndDifference) {
    TCharFormat a = DefaultCharFormat();
    TCharFormat b = a;
    b[kCharBold] = 1;
    b[kCharColor] = 0x0000FF;

    // Merging over a range: differing attributes become undefined.
    TCharFormat merged = a;
    // Changes its first argument in place; attributes on which both agree, like the size, keep
    // their value.
    UndefineDifferingCharAttrs(merged, b);
    EXPECT_EQ(merged[kCharBold], kUndefined32);
    EXPECT_EQ(merged[kCharColor], kUndefined32);
    EXPECT_EQ(merged[kCharSize], 24);
    EXPECT_TRUE(HasUndefinedCharAttr(merged));

    // Only the undefined attributes take b's values. Those are exactly the ones where a and b
    // differed, so the result is b.
    FillUndefinedCharAttrs(merged, b);
    EXPECT_TRUE(SameCharFormat(merged, b));

    TCharFormat changes = UndefinedCharFormat();
    changes[kCharItalic] = 1;
    TCharFormat f = a;
    // Works the other way round from filling: defined attributes of the second record overwrite,
    // undefined ones are skipped.
    MergeCharFormat(f, changes);
    EXPECT_EQ(f[kCharItalic], 1);
    EXPECT_EQ(f[kCharSize], 24);

    // What remains beyond a reference is the direct formatting.
    ExcludeEqualCharAttrs(f, a);
    TCharFormat expected = UndefinedCharFormat();
    expected[kCharItalic] = 1;
    EXPECT_TRUE(SameCharFormat(f, expected));

    ClearCharFormat(f);
    EXPECT_TRUE(IsCharFormatEmpty(f));
    SetDefaultCharFormat(f);
    EXPECT_TRUE(SameCharFormat(f, a));
}

TEST(Formats, ParFormatMergeYieldsUndefinedOfEachWidth) {
    TParFormat a = DefaultParFormat();
    TParFormat b = a;
    b.Alignment = 2;     // 8-bit
    b.LeftIndent = 720;  // 16-bit
    b.Shading = 0xFF;    // 32-bit
    UndefineDifferingParAttrs(a, b);
    // The members are signed, so the casts are needed: an int8_t holding 0x80 is -128 and would
    // not equal 128.
    EXPECT_EQ(uint8_t(a.Alignment), 0x80);
    EXPECT_EQ(uint16_t(a.LeftIndent), 0x8000);
    EXPECT_EQ(uint32_t(a.Shading), 0x80000000u);
    EXPECT_EQ(a.LineSpacing, 240);

    FillUndefinedParAttrs(a, b);
    EXPECT_TRUE(SameParFormat(a, b));

    TParFormat changes = UndefinedParFormat();
    changes.SpaceAfter = 120;
    TParFormat f = DefaultParFormat();
    MergeParFormat(f, changes);
    EXPECT_EQ(f.SpaceAfter, 120);
    EXPECT_EQ(f.LineSpacing, 240);

    ClearParFormat(f);
    EXPECT_TRUE(IsParFormatEmpty(f));
    SetDefaultParFormat(f);
    EXPECT_TRUE(SameParFormat(f, DefaultParFormat()));
}

// The two indents are judged together. Both go if both are equal; failing that, an equal
// first-line indent goes alone only when it is zero; otherwise both stay.
TEST(Formats, ExcludeEqualParAttrs) {
    struct Case {
        int16_t first, left, refFirst, refLeft;
        bool firstUndefined, leftUndefined;
    };
    const Case cases[] = {
            {0, 360, 0, 720, true, false},       // only the zero first-line indent goes
            {-360, 720, -360, 720, true, true},  // both equal: both go
            {-360, 720, 0, 720, false, false},   // the first line differs: both stay
            {180, 360, 180, 720, false, false},  // equal non-zero first line but left differs: both stay
    };
    for (const Case& c : cases) {
        TParFormat f = DefaultParFormat();
        TParFormat ref = DefaultParFormat();
        f.FirstIndent = c.first;
        f.LeftIndent = c.left;
        ref.FirstIndent = c.refFirst;
        ref.LeftIndent = c.refLeft;
        ExcludeEqualParAttrs(f, ref);
        EXPECT_EQ(IsParAttrUndefined(f, kParFirstIndent), c.firstUndefined) << c.first << " " << c.left;
        EXPECT_EQ(IsParAttrUndefined(f, kParLeftIndent), c.leftUndefined) << c.first << " " << c.left;
    }
    // Line spacing and rule go as a pair.
    TParFormat f = DefaultParFormat();
    TParFormat ref = DefaultParFormat();
    ref.LineRule = 0;
    // The spacing is 240 on both sides, yet it means one line under rule 1 and at least 12 pt
    // under rule 0, so dropping it alone would lose the meaning.
    ExcludeEqualParAttrs(f, ref);
    EXPECT_FALSE(IsParAttrUndefined(f, kParLineSpacing));
    EXPECT_FALSE(IsParAttrUndefined(f, kParLineRule));
    EXPECT_TRUE(IsParAttrUndefined(f, kParOutlineLevel));
    EXPECT_TRUE(IsParAttrUndefined(f, kParShading));
}

TEST(Formats, SharedCharFormatTable) {
    TCharFormat f = DefaultCharFormat();
    f[kCharSize] = 31;
    const int32_t first = FindOrAddCharFormat(f);
    // The number given out is a byte offset, a multiple of the 92 bytes each record takes.
    EXPECT_EQ(first % 92, 0);
    EXPECT_EQ(FindOrAddCharFormat(f), first);
    f[kCharSize] = 33;
    const int32_t second = FindOrAddCharFormat(f);
    EXPECT_NE(second, first);
    EXPECT_EQ(second % 92, 0);

    // Offsets stay valid while the table grows.
    for (int32_t i = 0; i < 2000; ++i) {
        TCharFormat g = DefaultCharFormat();
        // A different spacing each round makes 2000 distinct records, since equal ones would be
        // shared and the table would not grow.
        g[kCharSpacing] = 1000 + i;
        FindOrAddCharFormat(g);
    }
    TCharFormat back;
    LoadSharedCharFormat(second, back);
    EXPECT_TRUE(SameCharFormat(back, f));
    f[kCharSize] = 31;
    // The search must still find a record added before the growth instead of adding it again.
    EXPECT_EQ(FindOrAddCharFormat(f), first);

    // An offset no call gave loads the default.
    LoadSharedCharFormat(first + 1, back);
    EXPECT_TRUE(SameCharFormat(back, DefaultCharFormat()));
    LoadSharedCharFormat(SharedCharFormatCount() * 92, back);
    EXPECT_TRUE(SameCharFormat(back, DefaultCharFormat()));
}

TBorderSet BoxSet(int32_t width, int32_t spacing) {
    TBorderSet s;
    InitBorderSet(s);
    // Covers the inside border too, so all sides of the set are alike.
    for (TBorder& b : s.Sides) {
        b.Style = 1;
        b.Width = width;
        b.Spacing = spacing;
    }
    return s;
}

TEST(Formats, BorderSetsIntern) {
    TBorderSet none;
    InitBorderSet(none);
    EXPECT_EQ(none.Sides[kBorderInside].Style, kNoBorderStyle);
    EXPECT_EQ(none.Sides[kBorderLeft].Spacing, 80);
    // A set without borders is always entry 0.
    EXPECT_EQ(InternBorderSet(none), 0);

    // Style 255 ignores the other values.
    TBorderSet noneOther = none;
    noneOther.Sides[kBorderTop].Width = 40;
    noneOther.Sides[kBorderRight].Color = 0x123456;
    EXPECT_EQ(InternBorderSet(noneOther), 0);

    const int32_t box = InternBorderSet(BoxSet(15, 700));
    EXPECT_GT(box, 0);
    EXPECT_EQ(InternBorderSet(BoxSet(15, 700)), box);
    // Spacing is limited to 620 before sets are compared, which is why asking with 700 and with
    // 620 finds the same entry.
    EXPECT_EQ(GetBorderSet(box).Sides[kBorderTop].Spacing, 620);  // stored clamped
    EXPECT_EQ(InternBorderSet(BoxSet(15, 620)), box);

    // The inside border is compared with the top border's spacing.
    TBorderSet insideOther = BoxSet(15, 620);
    // The 10 is ignored, because the top border's 620 stands in for it in the comparison.
    insideOther.Sides[kBorderInside].Spacing = 10;
    EXPECT_EQ(InternBorderSet(insideOther), box);

    TBorderSet wider = BoxSet(30, 620);
    const int32_t w = InternBorderSet(wider);
    EXPECT_NE(w, box);
    EXPECT_EQ(GetBorderSet(w).Sides[kBorderLeft].Width, 30);

    // The carried values are kept but not compared.
    TBorderSet carried = BoxSet(15, 620);
    carried.Sides[kBorderLeft].Extra[0] = 9;
    EXPECT_EQ(InternBorderSet(carried), box);

    // Valid numbers run from 0 to count - 1, so count is the first one outside.
    const int32_t count = BorderSetCount();
    EXPECT_EQ(GetBorderSet(count).Sides[kBorderLeft].Style, kNoBorderStyle);  // outside: entry 0
    EXPECT_EQ(GetBorderSet(-1).Sides[kBorderLeft].Style, kNoBorderStyle);
}

}  // namespace
}  // namespace vlx
