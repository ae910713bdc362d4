// The measuring fonts of a character format: their heights per flag, small
// capitals, the superscript font, kerning from the threshold on, the
// conversion of a stored format, and sizes from 0 to 1,638 points measured
// at sixteen times the resolution.

#include "document/layout/measuring_font.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/document.h"
#include "foundation/numeric.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace vlx {
namespace {

constexpr int32_t kLargestSize = 3276;  // 1,638 points in half-points

// A format in layout units: size in sixteenths of half-points.
TCharFormat LayoutFormat(int32_t halfPoints) {
    TCharFormat f = DefaultCharFormat();
    f[kCharFont] = int32_t(FontManager().FindRegFont(u"Liberation Sans", 0)->Handle);
    f[kCharSize] = halfPoints * 16;
    return f;
}

TEST(MeasuringFontTest, HeightsRoundAndHaveAMinimum) {
    const struct {
        int32_t Size, Dpi;
        bool Layout;
        int32_t Height;
    } cases[] = {
            {384, 96, true, -256},                   // 12 pt at 16 times 96 dpi
            {kLargestSize * 16, 192, true, -69888},  // beyond 65,535 pixels per em
            {21, 24, true, -4},                      // 3.5 rounds up
            {15, 48, true, -5},                      // 5
            {0, 96, true, -3},
            {1, 96, true, -3},
            {-5, 96, true, -3},
            {kUndefined32, 96, true, -3},
            {INT32_MAX, 96, true, -kMaxMeasuringHeight},  //
            {24, 96, false, -16},
            {0, 96, false, -1},
            {1, 96, false, -1},
            {21, 24, false, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << " at " << c.Dpi << (c.Layout ? " layout" : " screen"));
        EXPECT_EQ(MeasuringFontHeight(c.Size, c.Dpi, c.Layout), c.Height);
    }
    EXPECT_EQ(ScriptFontSize(100, false), 65);
    EXPECT_EQ(ScriptFontSize(100, true), 52);
    EXPECT_EQ(ScriptFontSize(-4, false), 0);
}

TEST(MeasuringFontTest, TheFlagsChooseHeightSmallCapsScriptAndKerning) {
    TDoc doc;
    const int32_t dpi = ScreenPixelsPerInch();
    TCharFormat f = LayoutFormat(24);
    const int32_t full = MeasuringFontHeight(f[kCharSize], dpi, true);

    doc.SelectMeasuringFont(f, TDoc::kMeasureLayoutHeight);
    ASSERT_NE(doc.LineLayout.MeasuringFont, nullptr);
    EXPECT_EQ(doc.LineLayout.MeasuringFont->Height(), full);
    EXPECT_EQ(doc.LineLayout.MeasuringAscent, doc.LineLayout.MeasuringFont->Ascent());
    EXPECT_EQ(doc.LineLayout.MeasuringDescent, doc.LineLayout.MeasuringFont->Descent);
    EXPECT_GT(doc.LineLayout.MeasuringAscent, 0);
    EXPECT_GT(doc.LineLayout.MeasuringDescent, 0);
    EXPECT_EQ(doc.LineLayout.MeasuringScriptFont, nullptr);
    EXPECT_EQ(doc.LineLayout.MeasuringKerning, nullptr);
    EXPECT_EQ(FontManager().CurrentFont(), doc.LineLayout.MeasuringFont);
    const int32_t fullWidth = doc.LineLayout.MeasuringFont->CharWidth(u'x');

    doc.SelectMeasuringFont(f, 0);
    EXPECT_EQ(doc.LineLayout.MeasuringFont->Height(), MeasuringFontHeight(f[kCharSize], dpi, false));

    // Small capitals are measured at 80 % only when the flag asks for it.
    f[kCharSmallCaps] = 1;
    doc.SelectMeasuringFont(f, TDoc::kMeasureLayoutHeight);
    EXPECT_EQ(doc.LineLayout.MeasuringFont->Height(), full);
    doc.SelectMeasuringFont(f, TDoc::kMeasureLayoutHeight | TDoc::kMeasureSmallCaps);
    EXPECT_EQ(doc.LineLayout.MeasuringFont->Height(), MeasuringFontHeight(MulDiv(f[kCharSize], 80, 100), dpi, true));
    EXPECT_NEAR(doc.LineLayout.MeasuringFont->CharWidth(u'x'), fullWidth * 8 / 10, 1);

    // The script font: only with the flag and a superscript or subscript.
    const uint32_t scriptFlags = TDoc::kMeasureLayoutHeight | TDoc::kMeasureScriptFont;
    f[kCharSmallCaps] = 0;
    doc.SelectMeasuringFont(f, scriptFlags);
    EXPECT_EQ(doc.LineLayout.MeasuringScriptFont, nullptr);
    for (const int32_t script : {1, 2}) {
        f[kCharVerticalScript] = script;
        doc.SelectMeasuringFont(f, TDoc::kMeasureLayoutHeight);
        EXPECT_EQ(doc.LineLayout.MeasuringScriptFont, nullptr);
        doc.SelectMeasuringFont(f, scriptFlags);
        ASSERT_NE(doc.LineLayout.MeasuringScriptFont, nullptr);
        EXPECT_EQ(doc.LineLayout.MeasuringScriptFont->Height(),
                  MeasuringFontHeight(MulDiv(f[kCharSize], 65, 100), dpi, true));
        EXPECT_EQ(doc.LineLayout.MeasuringFont->Height(), full);
        // The main font stays the font manager's current one.
        EXPECT_EQ(FontManager().CurrentFont(), doc.LineLayout.MeasuringFont);
    }
    f[kCharSmallCaps] = 1;
    doc.SelectMeasuringFont(f, scriptFlags | TDoc::kMeasureSmallCaps);
    ASSERT_NE(doc.LineLayout.MeasuringScriptFont, nullptr);
    EXPECT_EQ(doc.LineLayout.MeasuringScriptFont->Height(),
              MeasuringFontHeight(MulDiv(f[kCharSize], 52, 100), dpi, true));
}

TEST(MeasuringFontTest, KerningPairsAreLoadedFromTheThresholdOn) {
    TDoc doc;
    TCharFormat f = LayoutFormat(24);
    const struct {
        uint32_t Flags;
        int32_t Threshold;
        bool Loaded;
    } cases[] = {
            {TDoc::kMeasureKerning, f[kCharSize], true},      {TDoc::kMeasureKerning, f[kCharSize] - 1, true},
            {TDoc::kMeasureKerning, f[kCharSize] + 1, false}, {TDoc::kMeasureKerning, 0, false},
            {TDoc::kMeasureKerning, kUndefined32, false},     {0, f[kCharSize], false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Flags << " threshold " << c.Threshold);
        f[kCharKerning] = c.Threshold;
        doc.SelectMeasuringFont(f, c.Flags | TDoc::kMeasureLayoutHeight);
        EXPECT_EQ(doc.LineLayout.MeasuringKerning != nullptr, c.Loaded);
        if (doc.LineLayout.MeasuringKerning) {
            EXPECT_EQ(doc.LineLayout.MeasuringKerning->Format[kCharSize], doc.LineLayout.MeasuringFont->Height());
        }
    }
}

TEST(MeasuringFontTest, RepeatedAndAlternatingSelectionsGiveTheSameLiveFonts) {
    TDoc doc;
    TCharFormat plain = LayoutFormat(24), bold = plain;
    bold[kCharBold] = 1;
    doc.SelectMeasuringFont(plain, TDoc::kMeasureLayoutHeight);
    TSharedFont* plainFont = doc.LineLayout.MeasuringFont;
    doc.SelectMeasuringFont(bold, TDoc::kMeasureLayoutHeight);
    TSharedFont* boldFont = doc.LineLayout.MeasuringFont;
    EXPECT_NE(plainFont, boldFont);
    // Painting selects a font of its own in between.
    FontManager().SelectFont(plain, -12);
    doc.SelectMeasuringFont(plain, TDoc::kMeasureLayoutHeight);
    EXPECT_EQ(doc.LineLayout.MeasuringFont, plainFont);
    EXPECT_EQ(FontManager().CurrentFont(), plainFont);
    // Attributes that no measuring font depends on share the entry.
    TCharFormat coloured = plain;
    coloured[kCharColor] = 0xFF;
    coloured[kCharUnderline] = 1;
    doc.SelectMeasuringFont(coloured, TDoc::kMeasureLayoutHeight);
    EXPECT_EQ(doc.LineLayout.MeasuringFont, plainFont);

    // After the fonts changed, the measuring font is one the manager holds.
    FontManager().FontsChanged();
    doc.SelectMeasuringFont(bold, TDoc::kMeasureLayoutHeight);
    bool held = false;
    for (const auto& shared : FontManager().SharedFonts()) held = held || shared.get() == doc.LineLayout.MeasuringFont;
    EXPECT_TRUE(held);
    EXPECT_EQ(doc.LineLayout.MeasuringFont->Format[kCharBold], 1);
}

TEST(MeasuringFontTest, LoadingAStoredFormatConvertsSizeAndThresholdToWholeUnits) {
    TDoc doc;
    TCharFormat stored = DefaultCharFormat();
    stored[kCharSize] = 24 * 16 + 7;     // 24.44 half-points
    stored[kCharKerning] = 20 * 16 + 8;  // 20.5 rounds up
    stored[kCharSpacing] = 40;           // not a size: kept
    TCharFormat loaded;
    doc.LoadCharFormat(loaded, FindOrAddCharFormat(stored));
    EXPECT_EQ(loaded[kCharSize], 24);
    EXPECT_EQ(loaded[kCharKerning], 21);
    EXPECT_EQ(loaded[kCharSpacing], 40);
    stored[kCharSize] = kUndefined32;
    stored[kCharKerning] = 0;
    doc.LoadCharFormat(loaded, FindOrAddCharFormat(stored));
    EXPECT_EQ(loaded[kCharSize], kUndefined32);
    EXPECT_EQ(loaded[kCharKerning], 0);
    // An offset that no format was stored at gives the default format.
    doc.LoadCharFormat(loaded, -92);
    EXPECT_EQ(loaded[kCharFont], DefaultCharFormat()[kCharFont]);
}

// The largest size at layout resolution passes 65,535 pixels per em from
// about 188 dpi on; its widths and heights must still be exactly twice
// those of half the size, which stays below that limit.
TEST(MeasuringFontTest, TheLargestSizeMeasuresInProportionAtHighResolutions) {
    TFontManager& fonts = FontManager();
    const TCharFormat f = LayoutFormat(24);
    for (const int32_t dpi : {192, 288, 600}) {
        SCOPED_TRACE(dpi);
        const int32_t largest = MeasuringFontHeight(kLargestSize * 16, dpi, true);
        const int32_t half = MeasuringFontHeight(kLargestSize * 8, dpi, true);
        ASSERT_EQ(largest, 2 * half);
        ASSERT_LT(largest, -65535);
        TSharedFont* small = fonts.SelectFont(f, half);
        const int32_t smallAscent = small->Ascent(), smallDescent = small->Descent;
        int32_t smallWidths[5];
        const char16_t chars[5] = {u'M', u'i', u'W', u'.', u'\u00e9'};
        for (int i = 0; i < 5; ++i) smallWidths[i] = small->CharWidth(chars[i]);
        TSharedFont* large = fonts.SelectFont(f, largest);
        // Each is rounded once from the exact value, so doubling the smaller
        // one is off by at most 1.5.
        EXPECT_LE(std::abs(large->Ascent() - 2 * smallAscent), 2);
        EXPECT_LE(std::abs(large->Descent - 2 * smallDescent), 2);
        for (int i = 0; i < 5; ++i) {
            EXPECT_GT(smallWidths[i], 0);
            EXPECT_LE(std::abs(large->CharWidth(chars[i]) - 2 * smallWidths[i]), 2) << int(chars[i]);
        }
    }
}

TEST(MeasuringFontTest, TheExtremeSizesGiveUsableFonts) {
    TDoc doc;
    for (const int32_t halfPoints : {0, 1, kLargestSize}) {
        SCOPED_TRACE(halfPoints);
        doc.SelectMeasuringFont(LayoutFormat(halfPoints), TDoc::kMeasureLayoutHeight | TDoc::kMeasureScriptFont);
        ASSERT_NE(doc.LineLayout.MeasuringFont, nullptr);
        EXPECT_LE(doc.LineLayout.MeasuringFont->Height(), -3);
        EXPECT_GT(doc.LineLayout.MeasuringAscent + doc.LineLayout.MeasuringDescent, 0);
        EXPECT_GT(doc.LineLayout.MeasuringFont->Metrics.tmHeight, 0);
        EXPECT_GT(doc.LineLayout.MeasuringFont->CharWidth(u'M'), 0);
    }
}

}  // namespace
}  // namespace vlx
