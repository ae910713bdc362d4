/*
 * Checks lengths in twips (1440 to the inch) against hundredths of the user's units, their texts,
 * the table of paper sizes and the table of standard colours. Conversions and texts take a unit
 * code, and the user variants read it from GeneralOptions.Measurements. Texts also depend on the
 * default locale, which a fixture sets and puts back. Paper names come from the replaceable text
 * cells, so a test that overwrites a cell has to reset it.
 */
#include "foundation/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "foundation/settings.h"
#include "platform/locale/nls.h"

namespace vlx {
namespace {

struct TConversionCase {
    int32_t Unit;
    int32_t Twips;
    int32_t Hundredths;  // TwipsToUnits(Twips)
};

TEST(Units, TwipsToHundredthsRoundToNearestHalvesAwayFromZero) {
    // The result is twips times the hundredths in an inch, divided by 1440. For inches, 36 twips
    // give 2.5 and so 3, and -36 give -3. The codes 9 and -1 name no unit and are converted as
    // millimetres.
    const TConversionCase cases[] = {
            {kUnitCm, 1, 0},      {kUnitCm, 4, 1},        {kUnitCm, 567, 100},      {kUnitCm, 1440, 254},
            {kUnitCm, -4, -1},    {kUnitInch, 1440, 100}, {kUnitInch, 7, 0},        {kUnitInch, 36, 3},
            {kUnitInch, -36, -3}, {kUnitPoint, 1, 5},     {kUnitPoint, 1440, 7200}, {kUnitPica, 1440, 600},
            {kUnitPica, 6, 3},    {kUnitPica, 5, 2},      {kUnitMm, 1440, 2540},    {kUnitMm, 283, 499},
            {kUnitMm, 1, 2},      {kUnitMm, 36, 64},      {9, 1440, 2540},          {-1, 283, 499},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwipsToUnits(c.Twips, c.Unit), c.Hundredths) << "unit " << c.Unit << ", " << c.Twips << " twips";
    EXPECT_EQ(TwipsToCm100(567), 100);
    EXPECT_EQ(TwipsToIn100(720), 50);
    EXPECT_EQ(TwipsToPt100(20), 100);
    EXPECT_EQ(TwipsToPica100(240), 100);
    EXPECT_EQ(TwipsToMm100(567), 1000);
    // A result beyond 32 bits reads as -1, as every MulDiv does.
    EXPECT_EQ(TwipsToPt100(INT32_MAX), -1);
}

TEST(Units, HundredthsToTwipsRoundToNearestHalvesAwayFromZero) {
    // The same struct read the other way: Hundredths is the input and Twips the expected result.
    // For points, 2 hundredths are 0.4 twips and give 0, while 3 are 0.6 and give 1.
    const TConversionCase cases[] = {
            {kUnitCm, 1440, 254},   {kUnitCm, 567, 100},  {kUnitCm, 6, 1},          {kUnitCm, -6, -1},
            {kUnitInch, 1440, 100}, {kUnitInch, 14, 1},   {kUnitPoint, 1440, 7200}, {kUnitPoint, 0, 2},
            {kUnitPoint, 1, 3},     {kUnitPoint, -1, -3}, {kUnitPica, 1440, 600},   {kUnitPica, 2, 1},
            {kUnitMm, 1440, 2540},  {kUnitMm, 1, 1},      {kUnitMm, -1, -1},        {7, 1440, 2540},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitsToTwips(c.Hundredths, c.Unit), c.Twips) << "unit " << c.Unit << ", " << c.Hundredths;
    EXPECT_EQ(Cm100ToTwips(254), 1440);
    EXPECT_EQ(In100ToTwips(50), 720);
    EXPECT_EQ(Pt100ToTwips(100), 20);
    EXPECT_EQ(Pica100ToTwips(100), 240);
    EXPECT_EQ(Mm100ToTwips(1000), 567);
}

TEST(Units, UnitTextsAndUnknownUnitsReadAsMillimetres) {
    EXPECT_STREQ(UnitText(kUnitCm), " cm");
    EXPECT_STREQ(UnitText(kUnitInch), "\"");
    EXPECT_STREQ(UnitText(kUnitPoint), " pt");
    EXPECT_STREQ(UnitText(kUnitPica), " pi");
    EXPECT_STREQ(UnitText(kUnitMm), " mm");
    EXPECT_STREQ(UnitText(5), " mm");
    EXPECT_STREQ(UnitText(-1), " mm");
}

class UnitsInLocale : public testing::Test {
protected:
    void SetUp() override {
        // The default locale is process-wide, so it is saved before the change. The expected texts
        // need one whose decimal separator is a dot.
        savedLocale = GetUserDefaultLCID();
        vlx::platform::SetDefaultLocales(0x0409, 0, 0);
    }
    void TearDown() override { vlx::platform::SetDefaultLocales(savedLocale, 0, 0); }
    LCID savedLocale = 0;
};

// Centimetres, inches and picas show up to two decimals without trailing zeros; points and
// millimetres show whole numbers. So 57 twips are 10 hundredths of a centimetre and read "0.1 cm",
// while 283 twips are 4.99 mm and read "5 mm".
TEST_F(UnitsInLocale, LengthsAsText) {
    struct TCase {
        int32_t Unit;
        int32_t Twips;
        const char* Text;
    } const cases[] = {
            {kUnitCm, 1440, "2.54 cm"},
            {kUnitInch, 1440, "1\""},
            {kUnitPoint, 1440, "72 pt"},
            {kUnitPica, 1440, "6 pi"},
            {kUnitMm, 1440, "25 mm"},
            {kUnitCm, 567, "1 cm"},
            {kUnitMm, 283, "5 mm"},
            {kUnitInch, 720, "0.5\""},
            {kUnitCm, 100, "0.18 cm"},
            {kUnitCm, 57, "0.1 cm"},
            {kUnitCm, -567, "-1 cm"},
            {kUnitCm, -10, "-0.02 cm"},
            {kUnitPica, 1, "0 pi"},
            {kUnitPica, 30, "0.13 pi"},
            {kUnitCm, 0, "0 cm"},
            // Whole points and millimetres round halves away from zero.
            {kUnitPoint, 10, "1 pt"},
            {kUnitPoint, 30, "2 pt"},
            {kUnitMm, 36, "1 mm"},
            {kUnitPoint, -10, "-1 pt"},
            {6, 1440, "25 mm"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatUnits(c.Twips, c.Unit), c.Text) << "unit " << c.Unit << ", " << c.Twips;
}

TEST_F(UnitsInLocale, DecimalSeparatorIsTheUsersOne) {
    // TearDown undoes this change as well.
    vlx::platform::SetDefaultLocales(0x0407, 0, 0);  // German
    EXPECT_EQ(FormatUnits(1440, kUnitCm), "2,54 cm");
    EXPECT_EQ(FormatUnits(1440, kUnitMm), "25 mm");
}

TEST_F(UnitsInLocale, UserUnitFollowsTheSetting) {
    // Indexed by the unit code, so the order must follow the codes from kUnitCm to kUnitMm.
    const char* const texts[] = {"2.54 cm", "1\"", "72 pt", "6 pi", "25 mm"};
    for (int32_t unit = kUnitCm; unit <= kUnitMm; ++unit) {
        GeneralOptions.Measurements = uint8_t(unit);
        EXPECT_EQ(TwipsToUserUnits(1440), TwipsToUnits(1440, unit));
        // The round trip is exact because an inch is a whole number of hundredths in each unit:
        // 254, 100, 7200, 600 and 2540. Other lengths can lose a twip or more to rounding.
        EXPECT_EQ(UserUnitsToTwips(TwipsToUnits(1440, unit)), 1440);
        EXPECT_STREQ(UserUnitText(), UnitText(unit));
        EXPECT_EQ(FormatUserUnits(1440), texts[unit]);
    }
    // An unknown setting must read alike in both directions, or a length shown and typed back
    // would change.
    GeneralOptions.Measurements = 7;  // read as millimetres
    EXPECT_EQ(FormatUserUnits(1440), "25 mm");
    EXPECT_EQ(UserUnitsToTwips(2540), 1440);
    GeneralOptions.Measurements = kUnitInch;
    EXPECT_EQ(FormatUserUnitsW(720), u"0.5\"");
}

TEST(PaperSizes, TableIsPortraitAndAgreesWithTheNames) {
    // Each name gives its size in inches (with fractions) or millimetres;
    // the entry's twips lie within the matching tolerance of it.
    const auto dimension = [](const std::string& text, bool mm) {
        double value = 0;
        size_t pos = 0;
        // Parses the whole part and leaves pos just behind it; anything left is the fraction.
        value = std::stoi(text, &pos);
        if (pos < text.size()) {  // " n/d"
            const size_t slash = text.find('/');
            // For "8 1/2" the numerator lies between the space and the slash, giving 8 + 1/2 = 8.5
            // inches, or 12240 twips.
            value += double(std::stoi(text.substr(pos + 1, slash - pos - 1))) / std::stoi(text.substr(slash + 1));
        }
        return mm ? value * 1440 / 25.4 : value * 1440;
    };
    for (int32_t i = 0; i < kStandardPaperCount; ++i) {
        const TPaperSize& paper = PaperSizes[size_t(i)];
        const std::string name = Txt(paper.Name);
        // Strictly portrait: the table stores the short side first, and landscape sheets are
        // matched by swapping.
        EXPECT_LT(paper.Width, paper.Height) << name;
        size_t marks[4];
        size_t found = 0;
        // Collects where the ^ marks stand. The first pair encloses the width and the second the
        // height; the check on found keeps the writes inside marks.
        for (size_t k = 0; k < name.size(); ++k)
            if (name[k] == '^' && found < 4) marks[found++] = k;
        // Has to stop the test, since the substrings below read all four positions.
        ASSERT_EQ(found, 4u) << name;
        const bool mm = name.ends_with("mm");
        EXPECT_NEAR(dimension(name.substr(marks[0] + 1, marks[1] - marks[0] - 1), mm), paper.Width, kPaperTolerance)
                << name;
        EXPECT_NEAR(dimension(name.substr(marks[2] + 1, marks[3] - marks[2] - 1), mm), paper.Height, kPaperTolerance)
                << name;
    }
    // The custom entry has no size of its own; -1 marks that, and code 0 means no printer code.
    EXPECT_EQ(PaperSizes[kCustomPaper].Width, -1);
    EXPECT_EQ(PaperSizes[kCustomPaper].Height, -1);
    EXPECT_EQ(PaperSizes[kCustomPaper].Code, 0);
}

// First is where the search starts and NotFound is what comes back without a match. A negative
// First searches from the beginning, and one past the table finds nothing. Both sides must lie
// within 20 twips, inclusive: against A4 at 11905 x 16838, a width of 11925 matches and 11926 does
// not. The INT32_MIN and INT32_MAX case needs differences that cannot overflow.
TEST(PaperSizes, FindPaperWithinTwentyTwipsInEitherOrientation) {
    struct TCase {
        int32_t Width, Height, First, NotFound, Index;
    } const cases[] = {
            {11900, 16840, 0, 36, 9},   // A4
            {16840, 11900, 0, 36, 9},   // A4 landscape
            {11880, 16838, 0, 36, 36},  // 25 twips off
            {11925, 16818, 0, 36, 9},   // 20 twips off both ways still matches
            {11926, 16838, 0, 36, 36},
            {12240, 15840, 0, 36, 0},   // US Letter
            {12240, 15840, 1, -7, -7},  // searched from 1 only
            {12240, 15840, 36, 36, 36},
            {12240, 15840, 40, 5, 5},  // first index beyond the table
            {12240, 15840, -3, 36, 0},
            {12472, 6236, 14, 36, 32},  // DL envelope, long side first
            {0, 0, 0, 36, 36},
            {-1, -1, 0, 36, 36},  // the custom entry never matches
            {INT32_MIN, INT32_MAX, 0, 36, 36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPaper(c.Width, c.Height, c.First, c.NotFound), c.Index) << c.Width << " x " << c.Height;
}

TEST(PaperSizes, PaperCodes) {
    EXPECT_EQ(PaperCodeOf(11905, 16838), 9);
    // US Letter on its side: the code does not depend on the orientation.
    EXPECT_EQ(PaperCodeOf(15840, 12240), 1);
    EXPECT_EQ(PaperCodeOf(14573, 20635), 12);  // B4 (JIS) shares the code of B4
    EXPECT_EQ(PaperCodeOf(12472, 17575), 0);   // E4: printers have no code for it
    // An unknown size gives 0 too, the same as a known size without a code.
    EXPECT_EQ(PaperCodeOf(1000, 1000), 0);
}

// PaperName drops the ^ marks and, when asked to swap, exchanges the two marked parts of the text.
// It works on the name and not on the table's numbers, so a fraction such as 8 1/2 moves as a
// whole. An index outside the table gives an empty string.
TEST(PaperSizes, NamesWithAndWithoutSwappedDimensions) {
    EXPECT_EQ(PaperName(0, false), "US Letter, 8 1/2 x 11 in");
    EXPECT_EQ(PaperName(0, true), "US Letter, 11 x 8 1/2 in");
    EXPECT_EQ(PaperName(9, true), "A4, 297 x 210 mm");
    EXPECT_EQ(PaperName(32, true), "E65 (or DL) Envelope, 220 x 110 mm");
    EXPECT_EQ(PaperName(kCustomPaper, false), "custom");
    EXPECT_EQ(PaperName(kCustomPaper, true), "custom");
    EXPECT_EQ(PaperName(37, false), "");
    EXPECT_EQ(PaperName(-1, true), "");

    // A translated name without the four marks is shown as it is.
    const char** cell = FindTextCell(TextIdOf(TText::PaperA4));
    ASSERT_NE(cell, nullptr);
    *cell = "A4 ^210 x 297^ mm";
    EXPECT_EQ(PaperName(9, true), "A4 210 x 297 mm");
    *cell = "A4 (^297^ x ^210^ mm)";
    EXPECT_EQ(PaperName(9, true), "A4 (210 x 297 mm)");
    // Cells are shared by the process, and the test that compares names with sizes needs the
    // built-in ones.
    ResetTextCells();
}

// Red is in the lowest byte and the top byte stays zero, so black here is 0 and differs from
// 0xFF000000.
int32_t Rgb(int32_t r, int32_t g, int32_t b) { return r | g << 8 | b << 16; }

// Excluded takes one colour out of the search, unless it equals the colour asked for. 0xFF000000
// maps to entry 0 and not to black at index 1, even with black excluded. On a tie the lower index
// wins: (64, 0, 0) is 64 away from both black and dark red and gives 1.
TEST(StandardColours, Nearest) {
    struct TCase {
        int32_t Colour, Excluded, Index;
    } const cases[] = {
            {int32_t(0xFF000000), StandardColours[0], 0},
            {int32_t(0xFF000000), Rgb(0, 0, 0), 0},
            {Rgb(250, 5, 5), StandardColours[0], 6},
            {Rgb(250, 5, 5), Rgb(255, 0, 0), 13},          // red excluded: dark red
            {Rgb(255, 0, 0), Rgb(255, 0, 0), 6},           // unless it is the colour itself
            {Rgb(64, 0, 0), StandardColours[0], 1},        // tie of black and dark red: the earlier
            {Rgb(160, 160, 160), StandardColours[0], 15},  // tie of grey and silver
            {Rgb(170, 170, 170), StandardColours[0], 16},
            {Rgb(0, 100, 100), StandardColours[0], 10},  // teal
            {Rgb(0, 100, 100), Rgb(0, 128, 128), 9},     // dark blue and dark green tie
            {Rgb(250, 250, 250), StandardColours[0], 8},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestStandardColour(c.Colour, c.Excluded), c.Index) << std::hex << c.Colour;
    EXPECT_EQ(NearestStandardColour(Rgb(250, 5, 5)), 6);
    // Each entry must find itself, also when it is the excluded colour. Entry 0 is covered by the
    // cases above.
    for (int32_t i = 1; i < kStandardColourCount; ++i) {
        EXPECT_EQ(NearestStandardColour(StandardColours[size_t(i)]), i);
        EXPECT_EQ(NearestStandardColour(StandardColours[size_t(i)], StandardColours[size_t(i)]), i);
    }
}

TEST(StandardColours, NonStandard) {
    EXPECT_FALSE(IsNonStandardColour(int32_t(0xFF000000)));
    EXPECT_FALSE(IsNonStandardColour(Rgb(255, 0, 0)));
    EXPECT_FALSE(IsNonStandardColour(Rgb(192, 192, 192)));
    EXPECT_TRUE(IsNonStandardColour(Rgb(250, 5, 5)));
    // Only an exact match is standard; one step from black is enough to fail.
    EXPECT_TRUE(IsNonStandardColour(Rgb(1, 0, 0)));
}

}  // namespace
}  // namespace vlx
