/*
 * Compares the worded description of character and paragraph formats with the exact text expected.
 * The table-driven tests start from a wholly undefined record and set a few attributes, so that
 * just these can appear in the words. Option bits add negatives, colour boxes, non-breaking spaces
 * or the default font. The output also depends on global state, namely the measurement unit, the
 * list-kind hook and the translatable text cells, which has to be put back after use.
 */
#include "graphics/format_description.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {
namespace {

class FormatDescriptionTest : public ::testing::Test {
protected:
    // Expected texts are in points, so the unit is forced here whatever the settings held before.
    void SetUp() override {
        SavedUnit = GeneralOptions.Measurements;
        GeneralOptions.Measurements = uint8_t(kUnitPoint);
    }
    // The hook is cleared as well, otherwise a lambda set by one test would answer for lists in
    // the next.
    void TearDown() override {
        GeneralOptions.Measurements = SavedUnit;
        ListKindHook = nullptr;
    }
    uint8_t SavedUnit = 0;
};

std::string Describe(const TCharFormat* c, const TParFormat* p, int32_t options = 0) {
    // The leftover text shows that the function replaces the string: cases expecting an empty
    // result would fail if it appended or returned early without clearing.
    std::string out = "stale";
    FormatDescription(c, p, ", ", out, options);
    return out;
}

TEST_F(FormatDescriptionTest, CharacterFormatsInWords) {
    struct Case {
        // Receives a record with nothing defined and sets only the attributes the case is about.
        std::function<void(TCharFormat&)> Set;
        int32_t Options;
        const char* Expected;
    };
    // Font size is in half-points (21 gives 10.5 pt), spacing in twips (30 gives 1.5 pt) and
    // vertical offset in whole points. Kerning is also in half-points but drops the half, so 23
    // gives 11. Words follow a fixed order, not the order of assignment: size precedes bold
    // although bold is set first. Values without wording, such as underline 5 or vertical script
    // 7, add nothing. Colours hold red in the low byte, so 0x010203 reads RGB(3,2,1).
    const Case cases[] = {
            {[](TCharFormat& f) { f[kCharBold] = 1, f[kCharSize] = 24; }, 0, "font size: 12 pt, bold"},
            {[](TCharFormat& f) { f[kCharSize] = 21, f[kCharItalic] = 0; }, 0, "font size: 10.5 pt, not italic"},
            // Not strike only when double strike is exactly off, or with the negatives.
            {[](TCharFormat& f) { f[kCharStrike] = 0, f[kCharDoubleStrike] = 0; }, 0, "not strike"},
            {[](TCharFormat& f) { f[kCharStrike] = 0, f[kCharDoubleStrike] = 1; }, 0, "double strike"},
            {[](TCharFormat& f) { f[kCharStrike] = 0, f[kCharDoubleStrike] = 0; }, kDescribeNegatives,
             "not strike, not double strike"},
            {[](TCharFormat& f) { f[kCharStrike] = 2; }, 0, ""},  // double strike undefined
            {[](TCharFormat& f) { f[kCharUnderline] = 5; }, 0, ""},
            {[](TCharFormat& f) { f[kCharUnderline] = 43; }, 0, "double wave underline"},
            {[](TCharFormat& f) { f[kCharUnderline] = 0, f[kCharShadow] = 3, f[kCharEngrave] = 0; }, 0,
             "not underline, shadow, no engrave"},
            {[](TCharFormat& f) { f[kCharColor] = 0x0000FF, f[kCharUnderlineColor] = kAutoColor; }, 0,
             "underline color: Auto, font color: Red"},
            {[](TCharFormat& f) { f[kCharColor] = 0x0000FF, f[kCharUnderlineColor] = kAutoColor; },
             kDescribeColourBoxes,
             "underline color: Auto, font color: \x13"
             "255\x13 Red"},
            {[](TCharFormat& f) { f[kCharHighlight] = kNoHighlight; }, 0, "highlight color: (None)"},
            {[](TCharFormat& f) { f[kCharHighlight] = kAutoColor; }, 0, "highlight color: (Any)"},
            {[](TCharFormat& f) { f[kCharHighlight] = 0x010203; }, 0, "highlight color: RGB(3,2,1)"},
            {[](TCharFormat& f) { f[kCharVerticalScript] = 2, f[kCharScale] = 100; }, 0,
             "subscript, no character scaling"},
            {[](TCharFormat& f) { f[kCharVerticalScript] = 7, f[kCharScale] = 150; }, 0, "character scale: 150%"},
            {[](TCharFormat& f) { f[kCharSpacing] = 30; }, 0, "character spacing: 1.5 pt"},
            {[](TCharFormat& f) { f[kCharSpacing] = 0, f[kCharVerticalOffset] = -3; }, 0,
             "normal character spacing, vertical offset down: 3 pt"},
            {[](TCharFormat& f) { f[kCharVerticalOffset] = 4, f[kCharKerning] = 0; }, 0,
             "vertical offset up: 4 pt, no kerning"},
            {[](TCharFormat& f) { f[kCharKerning] = 23; }, 0, "kerning: 11 pt and greater"},
            {[](TCharFormat& f) { f[kCharStyle] = 3, f[kCharLanguage] = 0x409; }, 0, ""},
    };
    for (const Case& c : cases) {
        TCharFormat f = UndefinedCharFormat();
        c.Set(f);
        EXPECT_EQ(Describe(&f, nullptr, c.Options), c.Expected) << c.Expected;
    }
}

TEST_F(FormatDescriptionTest, NonBreakingSpaces) {
    TCharFormat f = UndefinedCharFormat();
    f[kCharSize] = 20;
    f[kCharColor] = 0x010203;
    // The box holds the colour in decimal between two 0x13 characters, 0x010203 being 66051. The
    // literal is split after \x13 because the digits would otherwise be read as part of the hex
    // escape. The bytes C2 A0 are the UTF-8 form of the non-breaking space.
    EXPECT_EQ(Describe(&f, nullptr, kDescribeNonBreaking | kDescribeColourBoxes),
              "font size: 10\xC2\xA0pt, font color: \x13"
              "66051\x13\xC2\xA0RGB(3,2,1)");
    // A translation with a space before its colon gets a non-breaking one.
    TextCells[size_t(TText::DescFontSize)] = "taille ! %g%s";
    // Leaves the size as the only defined attribute, so the translated pattern is the entire
    // output.
    f[kCharColor] = kUndefined32;
    EXPECT_EQ(Describe(&f, nullptr, kDescribeNonBreaking), "taille\xC2\xA0! 10\xC2\xA0pt");
    EXPECT_EQ(Describe(&f, nullptr), "taille ! 10 pt");
    // Text cells are global, so without this the changed pattern would show up in later
    // descriptions.
    ResetTextCells();
}

TEST_F(FormatDescriptionTest, UndefinedFontTakesTheDefaultOnlyWhenAsked) {
    const TCharFormat f = UndefinedCharFormat();
    EXPECT_EQ(Describe(&f, nullptr), "");
    const std::string words = Describe(&f, nullptr, kDescribeDefaultFont);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The font's name is left open.
    EXPECT_EQ(words.rfind("font: ", 0), 0u) << words;
    EXPECT_NE(words.find(", font size: 12 pt"), std::string::npos) << words;
}

TEST_F(FormatDescriptionTest, ParagraphFormatsInWords) {
    struct Case {
        std::function<void(TParFormat&)> Set;
        int32_t Options;
        const char* Expected;
    };
    // Indents and spacing are in twips, 20 to a point. The left indent is told as the first line's
    // position when there is an outdent: 720 - 360 = 360 twips, or 18 pt. Under rule 0 a negative
    // line spacing means exactly and a positive one at least; under rule 1 it counts 240ths of a
    // line, so 600 gives 2.5. Outline levels are stored from zero, with 9 for body text.
    const Case cases[] = {
            {[](TParFormat& f) { f.FirstIndent = -360, f.LeftIndent = 720; }, 0,
             "first line outdent: 18 pt, left indent: 18 pt"},
            {[](TParFormat& f) { f.FirstIndent = 0, f.RightIndent = 1440; }, 0,
             "no first line indent/outdent, right indent: 72 pt"},
            {[](TParFormat& f) { f.LineSpacing = -240, f.LineRule = 0; }, 0, "line spacing exactly: 12 pt"},
            {[](TParFormat& f) { f.LineSpacing = 250, f.LineRule = 0; }, 0, "line spacing at least: 12.5 pt"},
            {[](TParFormat& f) { f.LineSpacing = 360, f.LineRule = 1; }, 0, "1.5 lines spacing"},
            {[](TParFormat& f) { f.LineSpacing = 600, f.LineRule = 1; }, 0, "single line spacing multiple: 2.5"},
            {[](TParFormat& f) { f.LineSpacing = 240; }, 0, ""},  // no rule: nothing
            {[](TParFormat& f) { f.Alignment = 7, f.KeepWithNext = 1, f.WidowControl = 0; }, 0,
             "justified alignment, keep with next paragraph, no widow/orphan control"},
            {[](TParFormat& f) { f.NoHyphenation = 0, f.ContextualSpacing = 1; }, 0,
             "\"do not hyphenate\" turned off, don't add space between paragraphs of the same style"},
            {[](TParFormat& f) { f.SpaceBefore = -20, f.SpaceAfter = 130; }, 0,
             "spacing before: Auto, spacing after: 6.5 pt"},
            {[](TParFormat& f) { f.OutlineLevel = 9, f.NoLineNumbers = 0; }, 0,
             "don't suppress line numbers, outline level: body text"},
            {[](TParFormat& f) { f.OutlineLevel = 2; }, 0, "outline level: 3"},
            {[](TParFormat& f) { f.TabTable = 0; }, 0, ""},
            {[](TParFormat& f) { f.TabTable = 0; }, kDescribeNegatives, "no tab stops"},
            {[](TParFormat& f) { f.Borders = 0, f.Shading = -1; }, 0, "no paragraph borders, no paragraph shading"},
            {[](TParFormat& f) { f.Shading = 0xFF0000; }, 0, "paragraph shading: Blue"},
    };
    for (const Case& c : cases) {
        TParFormat f = UndefinedParFormat();
        c.Set(f);
        EXPECT_EQ(Describe(nullptr, &f, c.Options), c.Expected) << c.Expected;
    }
}

TEST_F(FormatDescriptionTest, TabStopsListsAndBorders) {
    TTabTable table;
    AddTabStop(table, 720, kTabLeft, 0);
    AddTabStop(table, 1440, kTabCentre, 0);
    AddTabStop(table, 2160, kTabBar, 0);
    TBorderSet set;
    // Starts all sides as no border; left, right and inside stay so and are still named in the
    // description.
    InitBorderSet(set);
    set.Sides[kBorderTop] = {30, 1, 0x0000FF};
    set.Sides[kBorderBottom] = {7, 1, kAutoColor};
    TParFormat f = UndefinedParFormat();
    // The format holds a number for the table, not the stops themselves, narrowed to the member's
    // 16 bits.
    f.TabTable = int16_t(TabManager().FindOrAddTable(table));
    f.Borders = int16_t(InternBorderSet(set));
    f.List = 77;
    f.ListLevel = 2;
    // Kind 2 is worded as an outline list and shows the level, stored from zero, so 2 reads as
    // level 3.
    ListKindHook = [](int32_t list) { return list == 77 ? 2 : -1; };
    EXPECT_EQ(Describe(nullptr, &f),
              "tab stops: 36 pt, 72 pt centered, 108 pt bar, outline list (level 3), paragraph borders: left - no "
              "border, top - 1 1/2 pt Red, right - no border, bottom - 0.35 pt Auto, inside - no border");
    // Kind 1 drops the level from the words even though ListLevel is still set.
    ListKindHook = [](int32_t) { return 1; };
    f.Borders = int16_t(kUndefined16);
    f.TabTable = int16_t(kUndefined16);
    EXPECT_EQ(Describe(nullptr, &f), "simple numbered list");
}

TEST_F(FormatDescriptionTest, BorderWidths) {
    // Widths are in twips. Whole quarters of a point become fractions, as 45 / 20 = 2.25 gives 2
    // 1/4; others stay decimal, as 7 / 20 gives 0.35.
    const std::pair<int32_t, const char*> cases[] = {{20, "1"},   {30, "1 1/2"}, {5, "1/4"},
                                                     {15, "3/4"}, {45, "2 1/4"}, {7, "0.35"}};
    for (const auto& [twips, text] : cases) EXPECT_EQ(BorderWidthText(twips), text) << twips;
}

TEST_F(FormatDescriptionTest, StyleDescriptionShowsTheWords) {
    TStyleList sheet;
    TStyle* style = sheet.AddNewStyle(nullptr);
    style->CharFormat = UndefinedCharFormat();
    style->CharFormat[kCharBold] = 1;
    style->ParFormat = UndefinedParFormat();
    style->ParFormat.Alignment = 1;
    // Character words come first, then paragraph words, parted by a semicolon.
    EXPECT_EQ(Utf16ToUtf8(style->Describe(false)), "bold; centered alignment");
}

}  // namespace
}  // namespace vlx
