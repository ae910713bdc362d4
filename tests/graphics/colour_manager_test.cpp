/*
 * Checks the named colour table, the document and preview palettes, and the contrast rules that
 * work against a page background. The tests share the one manager that ColorManager() returns, so
 * its active palette, palette contents and relayout hook outlive a single test. Tests that change
 * any of these use a fixture that resets them, while the table tests only read. Colours are
 * COLORREF values with red in the lowest byte, so 0x0000FF is pure red.
 */
#include "graphics/colour_manager.h"

#include <gtest/gtest.h>

#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "graphics/drawing_helpers.h"
#include "graphics/format_records.h"

namespace vlx::test {
namespace {

// Puts the palettes and the manager's hook back after a test.
class ColourManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The hook goes first because Reload calls it, and by now the test body has ended. A
        // lambda that captured a local by reference, like the relayout counter below, would then
        // write to a dead variable.
        ColorManager().RelayoutAllDocuments = nullptr;
        ColorManager().UseDocumentPalette();
        ColorManager().Reload();
    }
};

TEST(NamedColours, SortedOneRowPerValue) {
    // Strictly less, so this rules out two rows with the same value as well as rows out of order.
    for (int32_t i = 1; i < kNamedColorCount; ++i)
        EXPECT_LT(NamedColors[i - 1].Color, NamedColors[i].Color) << NamedColors[i].Name;
    EXPECT_STREQ(NamedColors[0].Name, "Black");
    EXPECT_STREQ(NamedColors[kNamedColorCount - 1].Name, "White");
    EXPECT_EQ(NamedColors[kNamedColorCount - 1].Color, 0xFFFFFFu);
}

TEST(NamedColours, Names) {
    // A value without a row is written out from its bytes, lowest first: 0x123456 gives 0x56 = 86,
    // 0x34 = 52, 0x12 = 18.
    const struct {
        COLORREF Color;
        const char16_t* Name;
    } cases[] = {
            {0x0000FF, u"Red"},
            {0x000100FF, u"RGB(255,0,1)"},  // red 255, green 0, blue 1
            {0xFF000000, u"Auto"},
            {0x000000, u"Black"},
            {0xFFFFFF, u"White"},
            {0x993366, u"Rebecca Purple"},  // red 102, green 51, blue 153
            {0xFFFF00, u"Aqua"},
            {0xFF00FF, u"Magenta"},
            {0x808080, u"Gray"},
            {0xD3D3D3, u"Light Gray"},
            {0x8B0000, u"Dark Blue"},
            {0x4F4F2F, u"Dark Slate Gray"},
            {0x123456, u"RGB(86,52,18)"},
            // A colour with flags in its high byte is not a named colour.
            {0x020000FF, u"RGB(255,0,0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorManager().ColorName(c.Color), std::u16string(c.Name)) << std::hex << c.Color;
}

TEST_F(ColourManagerTest, PreviewPaletteHasPaperColours) {
    TColorPalette& preview = ColorManager().PreviewPalette();
    const struct {
        int32_t Entry;
        COLORREF Color;
    } cases[] = {
            {kPalAutoText, 0x000000},         {kPalSelection, 0xF1CDA8},  // red 168, green 205, blue 241
            {kPalSpecialSymbol, 0x000000},    {kPalPageBackground, 0xFFFFFF},
            {kPalPageMarginBorder, 0xB0B0B0}, {kPalInterpageSpace, 0x808080},
            {kPalPageBorder, 0x000000},       {kPalRulerBackground, 0xF0F0F0},  // defaults from here
            {kPalRulerMargin, 0xC0C0C0},      {kPalRulerGreyedTab, 0xA0A0A0},
            {kPalRulerNewTab, 0x0000FF},      {kPalPageMargin, 0x000000},
    };
    for (const auto& c : cases) EXPECT_EQ(preview.Entries[c.Entry].Color, c.Color) << c.Entry;
    // Brushes are the shared solid brushes of the colours.
    EXPECT_EQ(preview.Entries[kPalSelection].GetBrush(), GetSolidBrush(0xF1CDA8));

    // Switching must move ActivePalette itself, and PaletteColor must follow it.
    ColorManager().UsePreviewPalette();
    EXPECT_EQ(ActivePalette, &preview);
    EXPECT_EQ(PaletteColor(kPalPageBackground), 0xFFFFFFu);
    ColorManager().UseDocumentPalette();
    EXPECT_EQ(ActivePalette, &DocumentPalette());
}

TEST_F(ColourManagerTest, PageMarginFallsBackToThePageBackground) {
    TColorScheme scheme;
    // Only the page background is set, so the margin entry has to take its colour from there. Once
    // the scheme gives a margin colour, that one wins.
    scheme.Colors[kPalPageBackground] = 0x203040;
    TColorPalette palette;
    palette.Load(scheme);
    EXPECT_EQ(palette.Entries[kPalPageMargin].Color, 0x203040u);
    scheme.Colors[kPalPageMargin] = 0x102030;
    palette.Load(scheme);
    EXPECT_EQ(palette.Entries[kPalPageMargin].Color, 0x102030u);
    // Loading drops the cached brushes, so a changed colour gets its own.
    HBRUSH before = palette.Entries[kPalPageMargin].GetBrush();
    // The old brush handle is only compared with the new one, never drawn with.
    scheme.Colors[kPalPageMargin] = 0x405060;
    palette.Load(scheme);
    EXPECT_NE(palette.Entries[kPalPageMargin].GetBrush(), before);
}

TEST_F(ColourManagerTest, ReloadRemakesThePalettesAndLaysDocumentsOut) {
    int32_t relayouts = 0;
    ColorManager().RelayoutAllDocuments = [&] { ++relayouts; };
    // Preview is made active before the reload to show that remaking the palettes does not move
    // ActivePalette elsewhere.
    ColorManager().UsePreviewPalette();
    ColorManager().Reload();
    EXPECT_EQ(relayouts, 1);
    // Painting in preview keeps a live palette of paper colours.
    EXPECT_EQ(ActivePalette, &ColorManager().PreviewPalette());
    EXPECT_EQ(PaletteColor(kPalPageBackground), 0xFFFFFFu);
}

TEST_F(ColourManagerTest, ContrastRules) {
    // Loading the dark scheme straight into the document palette makes 0x202020 the page that
    // kAutoColor stands for. White on it has a ratio of about 16 and passes the limit of 3.5,
    // while black reaches only about 1.3 and must change.
    TColorScheme dark;
    dark.Colors[kPalPageBackground] = 0x202020;
    DocumentPalette().Load(dark);
    ColorManager().UseDocumentPalette();
    const struct {
        COLORREF Color;
        COLORREF Background;  // kAutoColor: the page
        bool Unchanged;
    } cases[] = {
            {0xFFFFFF, COLORREF(kAutoColor), true},   // white on the dark page
            {0x000000, COLORREF(kAutoColor), false},  // black on the dark page
            {0x303030, COLORREF(kAutoColor), false},
            {0x000000, 0xFFFFFF, true},  // against a given background
            {0xC0C0C0, 0xFFFFFF, false},
    };
    for (const auto& c : cases) {
        const COLORREF background = c.Background == COLORREF(kAutoColor) ? 0x202020 : c.Background;
        const COLORREF result = ColorManager().ContrastColorAgainst(c.Color, c.Background);
        EXPECT_EQ(result == c.Color, c.Unchanged) << std::hex << c.Color;
        EXPECT_EQ(result, EnsureContrast(c.Color, background, 32)) << std::hex << c.Color;
        if (!c.Unchanged) {
            // A changed colour must really gain contrast, not merely differ.
            EXPECT_GT(ContrastRatio(result, background), ContrastRatio(c.Color, background));
        }
        if (c.Background == COLORREF(kAutoColor)) {
            EXPECT_EQ(ColorManager().ContrastColor(c.Color), result);
        }
    }
}

}  // namespace
}  // namespace vlx::test
