#pragma once
// Lengths in the user's measurement unit, the standard paper sizes and the
// 16 standard colours.
//
// Lengths are kept in twips (1/1440 inch). The user sees them in the unit
// chosen in the options, counted in hundredths of that unit: 2.54 cm is 254,
// 1 inch is 100. Every conversion that divides rounds to the nearest integer,
// halves away from zero (MulDiv), and like MulDiv gives -1 when the result
// leaves 32 bits.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/ui_texts.h"

namespace vlx {

// Measurement units, numbered as the general option "Measurements" stores
// them.
inline constexpr int32_t kUnitCm = 0;
inline constexpr int32_t kUnitInch = 1;
inline constexpr int32_t kUnitPoint = 2;
inline constexpr int32_t kUnitPica = 3;
inline constexpr int32_t kUnitMm = 4;

// The single conversions between twips and hundredths of a unit.
int32_t TwipsToCm100(int32_t twips);
int32_t TwipsToIn100(int32_t twips);
int32_t TwipsToPt100(int32_t twips);
int32_t TwipsToPica100(int32_t twips);
int32_t TwipsToMm100(int32_t twips);
int32_t Cm100ToTwips(int32_t value);
int32_t In100ToTwips(int32_t value);
int32_t Pt100ToTwips(int32_t value);
int32_t Pica100ToTwips(int32_t value);
int32_t Mm100ToTwips(int32_t value);

// The same for a given unit; a unit outside 0..4 counts as millimetres.
int32_t TwipsToUnits(int32_t twips, int32_t unit);
int32_t UnitsToTwips(int32_t value, int32_t unit);
// The text that follows a length in that unit: " cm", the inch mark alone,
// " pt", " pi", " mm".
const char* UnitText(int32_t unit);
// A length as the user reads it: for cm, in and pica the hundredths as a
// decimal number without trailing zeros, with the user's decimal separator;
// for pt and mm the whole number of units; then the unit text. 1440 twips
// give "2.54 cm", "1\"", "72 pt", "6 pi", "25 mm".
std::string FormatUnits(int32_t twips, int32_t unit);

// The conversions in the user's unit (the general option "Measurements").
int32_t TwipsToUserUnits(int32_t twips);
int32_t UserUnitsToTwips(int32_t value);
const char* UserUnitText();
std::string FormatUserUnits(int32_t twips);
std::u16string FormatUserUnitsW(int32_t twips);

// A standard paper size: width and height in twips (portrait), the paper
// code of a printer's device mode (0 where printers have none) and the
// name's text cell. Each dimension in the name is enclosed in '^'.
struct TPaperSize {
    int32_t Width;
    int32_t Height;
    int16_t Code;
    TText Name;
};

// 36 standard sizes; entry kCustomPaper stands for any other size.
inline constexpr int32_t kStandardPaperCount = 36;
inline constexpr int32_t kCustomPaper = 36;
// How far (twips, inclusive) a size may lie from a table entry and still
// count as that paper.
inline constexpr int32_t kPaperTolerance = 20;

extern const std::array<TPaperSize, kStandardPaperCount + 1> PaperSizes;

// The paper's name without the '^' marks; with swap, its two dimensions
// change places (landscape). An index outside the table gives "".
std::string PaperName(int32_t index, bool swap);
// The first index from first up to 35 whose width and height both lie within
// kPaperTolerance of the given ones, in either orientation; else notFound.
int32_t FindPaper(int32_t width, int32_t height, int32_t first, int32_t notFound);
// The paper code of the size's table entry; 0 for a size not in the table.
int16_t PaperCodeOf(int32_t width, int32_t height);

// The standard colours (0x00BBGGRR), indexed as the 16-colour indexes of
// the RTF and DOC formats: 0 is the automatic colour.
inline constexpr int32_t kStandardColourCount = 17;
inline constexpr std::array<int32_t, kStandardColourCount> StandardColours = {
        int32_t(0xFF000000),  // 0 automatic
        0x000000,             // 1 black
        0xFF0000,             // 2 blue
        0xFFFF00,             // 3 cyan
        0x00FF00,             // 4 green
        0xFF00FF,             // 5 magenta
        0x0000FF,             // 6 red
        0x00FFFF,             // 7 yellow
        0xFFFFFF,             // 8 white
        0x800000,             // 9 dark blue
        0x808000,             // 10 teal
        0x008000,             // 11 dark green
        0x800080,             // 12 purple
        0x000080,             // 13 dark red
        0x008080,             // 14 olive
        0x808080,             // 15 grey
        0xC0C0C0,             // 16 silver
};

// 0 for the automatic colour; else the index 1..16 of the standard colour
// nearest to it (smallest sum of the red, green and blue differences; the
// lower index on a tie). A standard colour equal to excluded is passed over
// unless it is the colour itself; the automatic colour excludes nothing.
int32_t NearestStandardColour(int32_t colour, int32_t excluded = StandardColours[0]);
// Whether the colour is no standard colour; false for the automatic colour.
bool IsNonStandardColour(int32_t colour);

}  // namespace vlx
