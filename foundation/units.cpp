/*
 * Converts twips to and from hundredths of a unit, formats lengths for display, and looks up paper
 * sizes and standard colours in fixed tables. FormatUserUnits goes through FormatUnits to
 * TwipsToUnits and ends with the text from UnitText. The user-unit functions read
 * GeneralOptions.Measurements at each call, so a changed option takes effect at once. Paper and
 * colour searches scan in index order, and the earlier entry wins when two fit equally.
 */
#include "foundation/units.h"

#include <cstdlib>

#include "foundation/format.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/locale/nls.h"

namespace vlx {

// 1440 twips are 2.54 cm, so the factor is 254 / 1440, reduced to 127 / 720: 1440 twips give 254.
int32_t TwipsToCm100(int32_t twips) { return MulDiv(twips, 127, 720); }
int32_t TwipsToIn100(int32_t twips) { return MulDiv(twips, 5, 72); }
int32_t TwipsToPt100(int32_t twips) { return MulDiv(twips, 5, 1); }
int32_t TwipsToPica100(int32_t twips) { return MulDiv(twips, 5, 12); }
int32_t TwipsToMm100(int32_t twips) { return MulDiv(twips, 127, 72); }
// Rounding makes the round trip lossy: 1 twip is 0 hundredths of a centimetre, which comes back as
// 0 twips.
int32_t Cm100ToTwips(int32_t value) { return MulDiv(value, 720, 127); }
int32_t In100ToTwips(int32_t value) { return MulDiv(value, 72, 5); }
int32_t Pt100ToTwips(int32_t value) { return MulDiv(value, 1, 5); }
int32_t Pica100ToTwips(int32_t value) { return MulDiv(value, 12, 5); }
int32_t Mm100ToTwips(int32_t value) { return MulDiv(value, 72, 127); }

int32_t TwipsToUnits(int32_t twips, int32_t unit) {
    switch (unit) {
        case kUnitCm: return TwipsToCm100(twips);
        case kUnitInch: return TwipsToIn100(twips);
        case kUnitPoint: return TwipsToPt100(twips);
        case kUnitPica: return TwipsToPica100(twips);
        default: return TwipsToMm100(twips);
    }
}

int32_t UnitsToTwips(int32_t value, int32_t unit) {
    switch (unit) {
        case kUnitCm: return Cm100ToTwips(value);
        case kUnitInch: return In100ToTwips(value);
        case kUnitPoint: return Pt100ToTwips(value);
        case kUnitPica: return Pica100ToTwips(value);
        default: return Mm100ToTwips(value);
    }
}

const char* UnitText(int32_t unit) {
    switch (unit) {
        case kUnitCm: return Txt(TText::UnitCm);
        case kUnitInch: return Txt(TText::UnitInch);
        case kUnitPoint: return Txt(TText::UnitPoint);
        case kUnitPica: return Txt(TText::UnitPica);
        default: return Txt(TText::UnitMm);
    }
}

namespace {

// The decimal separator of the user's locale; "." when the locale layer
// has none to give.
// Hundredths as a decimal number without trailing zeros: 254 "2.54",
// 250 "2.5", 200 "2", -5 "-0.05".
std::string HundredthsText(int32_t value) {
    const int64_t v = value;
    // Widening to 64 bits first lets the most negative int32_t be negated. The sign is written
    // separately because -5 / 100 is 0 and would lose it.
    const int64_t magnitude = std::llabs(v);
    std::string text = (v < 0 ? "-" : "") + IntToStr(magnitude / 100);
    const int64_t fraction = magnitude % 100;
    if (fraction == 0) return text;
    // Both digits are built so that a fraction of 5 gives "05"; a trailing zero is then dropped,
    // so 50 becomes "5".
    std::string digits = {char('0' + fraction / 10), char('0' + fraction % 10)};
    if (digits[1] == '0') digits.pop_back();
    return text + UserDecimalSeparator() + digits;
}

}  // namespace

std::string FormatUnits(int32_t twips, int32_t unit) {
    const int32_t value = TwipsToUnits(twips, unit);
    std::string text;
    switch (unit) {
        case kUnitCm:
        case kUnitInch:
        case kUnitPica: text = HundredthsText(value); break;
        // Points and millimetres are rounded a second time, to whole units: 1440 twips are 2540
        // hundredths of a millimetre and then 25.
        default: text = IntToStr(MulDiv(value, 1, 100)); break;
    }
    return text + UnitText(unit);
}

int32_t TwipsToUserUnits(int32_t twips) { return TwipsToUnits(twips, GeneralOptions.Measurements); }
int32_t UserUnitsToTwips(int32_t value) { return UnitsToTwips(value, GeneralOptions.Measurements); }
const char* UserUnitText() { return UnitText(GeneralOptions.Measurements); }
std::string FormatUserUnits(int32_t twips) { return FormatUnits(twips, GeneralOptions.Measurements); }
std::u16string FormatUserUnitsW(int32_t twips) { return Utf8ToUtf16(FormatUserUnits(twips)); }

// The position in this table is the paper index used everywhere, so the custom entry must stay
// last. FindPaper stops before it and never compares its -1 sizes.
const std::array<TPaperSize, kStandardPaperCount + 1> PaperSizes = {{
        {12240, 15840, 1, TText::PaperUSLetter},
        {12240, 20160, 5, TText::PaperUSLegal},
        {24480, 31680, 0, TText::PaperC},
        {15840, 24480, 3, TText::PaperTabloid},
        {7920, 12240, 6, TText::PaperStatement},
        {10440, 15120, 7, TText::PaperExecutive},
        {12240, 18720, 14, TText::PaperFolio},
        {12189, 15591, 15, TText::PaperQuarto},
        {16838, 23811, 8, TText::PaperA3},
        {11905, 16838, 9, TText::PaperA4},
        {8391, 11905, 11, TText::PaperA5},
        {14173, 20069, 12, TText::PaperB4},
        {14573, 20635, 12, TText::PaperB4Jis},
        {10318, 14570, 13, TText::PaperB5Jis},
        {5580, 12780, 19, TText::PaperEnvelope9},
        {5940, 13680, 20, TText::PaperEnvelope10},
        {6480, 14940, 21, TText::PaperEnvelope11},
        {6840, 15840, 22, TText::PaperEnvelope12},
        {7200, 16560, 23, TText::PaperEnvelope14},
        {5220, 9360, 38, TText::PaperEnvelope634},
        {5580, 10800, 37, TText::PaperEnvelopeMonarch},
        {18369, 25965, 29, TText::PaperEnvelopeC3},
        {12983, 18369, 30, TText::PaperEnvelopeC4},
        {9184, 12983, 28, TText::PaperEnvelopeC5},
        {6463, 9184, 31, TText::PaperEnvelopeC6},
        {6463, 12983, 32, TText::PaperEnvelopeC65},
        {14173, 20013, 33, TText::PaperEnvelopeB4},
        {9978, 14173, 34, TText::PaperEnvelopeB5},
        {7087, 9978, 35, TText::PaperEnvelopeB6},
        {12472, 17575, 0, TText::PaperEnvelopeE4},
        {8787, 12472, 0, TText::PaperEnvelopeE5},
        {6236, 8787, 0, TText::PaperEnvelopeE6},
        {6236, 12472, 27, TText::PaperEnvelopeE65},
        {8787, 12643, 0, TText::PaperEnvelopeM5},
        {6350, 12643, 0, TText::PaperEnvelopeM65},
        {6236, 13039, 36, TText::PaperEnvelopeItalian},
        {-1, -1, 0, TText::PaperCustom},
}};

std::string PaperName(int32_t index, bool swap) {
    if (index < 0 || index > kCustomPaper) return {};
    const std::string name = Txt(PaperSizes[size_t(index)].Name);
    std::string text = name;
    if (swap) {
        // The marks of the two dimensions; a name (of a language pack) that
        // lacks them is shown as it is.
        size_t marks[4];
        size_t found = 0;
        for (size_t i = 0; i < name.size() && found < 4; ++i)
            if (name[i] == '^') marks[found++] = i;
        if (found == 4) {
            const std::string_view n = name;
            // The text is put together from five pieces, with the second dimension moved ahead of
            // the first. For "^8.5^ x ^11^" the marks are at 0, 4, 8 and 11; the pieces "^", "11",
            // "^ x ^", "8.5" and "^" give "11 x 8.5" once the marks are erased.
            text = std::string(n.substr(0, marks[0] + 1)) +
                   std::string(n.substr(marks[2] + 1, marks[3] - marks[2] - 1)) +
                   std::string(n.substr(marks[1], marks[2] - marks[1] + 1)) +
                   std::string(n.substr(marks[0] + 1, marks[1] - marks[0] - 1)) + std::string(n.substr(marks[3]));
        }
    }
    std::erase(text, '^');
    return text;
}

int32_t FindPaper(int32_t width, int32_t height, int32_t first, int32_t notFound) {
    // The difference is taken in 64 bits so that extreme sizes cannot overflow.
    const auto near = [](int32_t a, int32_t b) { return std::llabs(int64_t(a) - b) <= kPaperTolerance; };
    for (int32_t i = first < 0 ? 0 : first; i < kStandardPaperCount; ++i) {
        const TPaperSize& paper = PaperSizes[size_t(i)];
        // Both sides must fit in the same orientation: 11900 x 16840 and 16840 x 11900 are both
        // A4, 5 and 2 twips off.
        if ((near(width, paper.Width) && near(height, paper.Height)) ||
            (near(width, paper.Height) && near(height, paper.Width)))
            return i;
    }
    return notFound;
}

int16_t PaperCodeOf(int32_t width, int32_t height) {
    // With kCustomPaper as the fallback the index stays inside the table, and an unknown size
    // reads the last entry, whose code is 0.
    return PaperSizes[size_t(FindPaper(width, height, 0, kCustomPaper))].Code;
}

int32_t NearestStandardColour(int32_t colour, int32_t excluded) {
    if (colour == StandardColours[0]) return 0;
    const auto distance = [](int32_t a, int32_t b) {
        int32_t sum = 0;
        // The top byte takes no part. 0x0000F0 is 15 away from red and 112 from dark red, so it
        // becomes index 6.
        for (int shift = 0; shift < 24; shift += 8) sum += std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF));
        return sum;
    };
    int32_t best = 0;
    int32_t bestDistance = 0;
    for (int32_t i = 1; i < kStandardColourCount; ++i) {
        const int32_t standard = StandardColours[size_t(i)];
        if (standard == excluded && standard != colour) continue;
        const int32_t d = distance(colour, standard);
        // A best of 0 means that no candidate has been taken yet, as the loop starts at 1. The
        // strict comparison settles ties: 0x404040 is 192 away from both black and grey and
        // becomes 1.
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool IsNonStandardColour(int32_t colour) {
    if (colour == StandardColours[0]) return false;
    // An exact match has distance 0 and is found first, so comparing with the nearest colour is
    // enough.
    return colour != StandardColours[size_t(NearestStandardColour(colour))];
}

}  // namespace vlx
