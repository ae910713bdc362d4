/*
 * Checks colour schemes as text and as palette entries, then the three colour modes built on them.
 * A scheme is read from groups of eight hex digits, and entries left unset take a default when
 * they are looked up. Modes are live copies of built-in ones; selecting a mode changes the current
 * index and pointer, and applying it passes its colours to the palette and the main window. The
 * modes and their callbacks are process-wide, so tests that change them use a fixture.
 */
#include "foundation/colour_modes.h"

#include <gtest/gtest.h>

#include "foundation/strings.h"
#include "graphics/colour_manager.h"
#include "platform/gdi/objects.h"

namespace vlx::test {
namespace {

// Puts the process-wide colour modes and their services back after a test.
class ColourModes : public ::testing::Test {
protected:
    // Copies the callbacks before the test body replaces any of them.
    void SetUp() override { saved = ColorModeServices(); }
    void TearDown() override {
        ResetColorModes();
        ApplyColorMode(*ColorModes().CurrentMode);
        ColorModeServices() = saved;
    }
    TColorModeServices saved;
};

TEST(ColourSchemes, EveryBuiltInSchemeRoundTripsThroughItsText) {
    for (const TBuiltInColorScheme& builtIn : BuiltInColorSchemes()) {
        const std::string text = builtIn.Text;
        // A length that is no multiple of 8 would lose its last digits on reading, and groups past
        // the fifteenth would be ignored. Both are checked first, so that a bad built-in text is
        // reported as such and not as a failed round trip.
        ASSERT_EQ(text.size() % 8, 0u) << builtIn.Name;
        ASSERT_LE(text.size(), 15u * 8) << builtIn.Name;
        TColorScheme scheme;
        ColorSchemeFromHex(scheme, text);
        // Equality holds just for texts in the written form: upper case and without unset groups
        // at the end. A new built-in scheme has to be entered that way.
        EXPECT_EQ(ColorSchemeToHex(scheme), text) << builtIn.Name;
        // A second round trip through the colours gives the same scheme.
        TColorScheme again;
        ColorSchemeFromHex(again, ColorSchemeToHex(scheme));
        EXPECT_TRUE(SameScheme(scheme, again)) << builtIn.Name;
    }
}

TEST(ColourSchemes, TextRules) {
    const struct {
        std::string_view Text;
        std::string Written;  // ColorSchemeToHex of what was read
    } cases[] = {
            // Shorter than one group: nothing set.
            {"", ""},
            {"0012345", ""},
            // Lower case reads; writing is upper case.
            {"00abcdef", "00ABCDEF"},
            // A partial last group is ignored.
            {"00000001FF", "00000001"},
            // Characters that are no hex digits count as 0.
            {"00x1z2g3", "00010203"},
            // An unset entry between set ones stays; trailing ones are dropped.
            {"00000001FFFFFFFF00000002FFFFFFFF", "00000001FFFFFFFF00000002"},
            // At most 15 groups are read.
            {std::string_view("000000010000000200000003000000040000000500000006000000070000000800000009"
                              "0000000A0000000B0000000C0000000D0000000E0000000F00000010"),
             "000000010000000200000003000000040000000500000006000000070000000800000009"
             "0000000A0000000B0000000C0000000D0000000E0000000F"},
    };
    for (const auto& c : cases) {
        TColorScheme scheme;
        // Every entry starts with a colour, so the test also shows that reading clears what the
        // text does not set: "00000001FF" must leave entry 0 at 1 and the other fourteen unset, or
        // more groups would be written.
        scheme.Colors.fill(0x123456);
        ColorSchemeFromHex(scheme, c.Text);
        EXPECT_EQ(ColorSchemeToHex(scheme), c.Written) << c.Text;
    }
}

TEST(ColourSchemes, OnlyTheFirstTwoColoursSetIsWrittenAsSixteenDigits) {
    TColorScheme scheme;
    scheme.Colors[0] = 0x0000FF;
    scheme.Colors[1] = 0x00FF00;
    // Entry 0 is written first, each value as a plain eight-digit number with no swapping of its
    // bytes. The thirteen unset entries after it add nothing.
    EXPECT_EQ(ColorSchemeToHex(scheme), "000000FF0000FF00");
}

TEST(ColourSchemes, EntriesFallBackToTheirDefaults) {
    TColorScheme scheme;
    // A new scheme has no colours set. Entries 1 and 13 then have fixed defaults, while 0 and 3
    // ask the system and are compared with its current answer, which may differ between machines.
    EXPECT_EQ(ColorSchemeEntry(scheme, 1), COLORREF(0xF7DFC8));
    EXPECT_EQ(ColorSchemeEntry(scheme, 13), COLORREF(0x0000FF));
    EXPECT_EQ(ColorSchemeEntry(scheme, 0), platform::gdi::SystemColor(8));
    EXPECT_EQ(ColorSchemeEntry(scheme, 3), platform::gdi::SystemColor(5));
    scheme.Colors[3] = 0x123456;
    scheme.Colors[1] = 0;  // black is a colour, not "unset"
    EXPECT_EQ(ColorSchemeEntry(scheme, 3), COLORREF(0x123456));
    EXPECT_EQ(ColorSchemeEntry(scheme, 1), COLORREF(0));
    // The page margin takes the page background while it has no colour.
    EXPECT_EQ(ColorSchemeEntry(scheme, 14), COLORREF(0x123456));
    // Until now entry 14 followed entry 3; a colour of its own takes precedence.
    scheme.Colors[14] = 0x654321;
    EXPECT_EQ(ColorSchemeEntry(scheme, 14), COLORREF(0x654321));
}

TEST(ColourSchemes, CreateColorSchemesNamesEachSchemeWithItsColours) {
    std::unique_ptr<TStringList> names(NewStringList());
    const auto schemes = CreateColorSchemes(*names);
    ASSERT_EQ(schemes->Count, kBuiltInSchemeCount);
    ASSERT_EQ(names->Count, kBuiltInSchemeCount);
    EXPECT_EQ(names->Get(8), "Sleepwalker's Fantasy");
    // The name's object is the very scheme at the same index, compared by pointer, so a selected
    // name leads straight to its colours.
    EXPECT_EQ(names->GetObject(8), schemes->Item(8));
    EXPECT_EQ(schemes->Item(8)->Colors[3], 0x202020);
    // The first scheme sets no colour at all, so it shows the defaults throughout.
    EXPECT_EQ(ColorSchemeToHex(*schemes->Item(0)), "");
}

TEST_F(ColourModes, BuiltInModesAndLiveCopies) {
    EXPECT_EQ(DefaultColorMode(0).UIColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(ColorSchemeToHex(DefaultColorMode(0).Scheme), "");
    EXPECT_EQ(DefaultColorMode(1).UIColor, COLORREF(0x202020));
    EXPECT_EQ(ColorSchemeToHex(DefaultColorMode(1).Scheme), BuiltInColorSchemes()[8].Text);
    EXPECT_EQ(DefaultColorMode(2).UIColor, COLORREF(0xFFCDA0));
    EXPECT_EQ(ColorSchemeToHex(DefaultColorMode(2).Scheme), BuiltInColorSchemes()[9].Text);
    for (int32_t i = 0; i < kColorModeCount; ++i)
        EXPECT_TRUE(SameColorMode(ColorModes().Modes[i], DefaultColorMode(i)));
    // The current mode is a pointer into the array of live modes, not a copy, so an edit to that
    // mode is seen through both.
    EXPECT_EQ(ColorModes().CurrentMode, &ColorModes().Modes[0]);
}

TEST_F(ColourModes, RestoreUndoesChangesSinceSave) {
    // Selected before the save, so that index 2 is part of the saved state and the later switch to
    // 1 has something to return to.
    SetCurrentColorMode(2);
    SaveColorModes();
    TColorModeState& s = ColorModes();
    s.Modes[2].UIColor = 0x010203;
    s.Modes[2].Scheme.Colors[5] = 0x445566;
    s.FollowSystem = 0;
    SetCurrentColorMode(1);
    RestoreColorModes();
    // Comparing with the built-in mode works because mode 2 was still unchanged when it was saved.
    EXPECT_TRUE(SameColorMode(s.Modes[2], DefaultColorMode(2)));
    EXPECT_EQ(s.Current, 2);
    // The pointer has to be restored along with the index; otherwise the index would say 2 while
    // colours still came from mode 1.
    EXPECT_EQ(s.CurrentMode, &s.Modes[2]);
    EXPECT_EQ(s.FollowSystem, 1);
    SetCurrentColorMode(7);
    EXPECT_EQ(s.Current, 2);  // clamped
}

TEST_F(ColourModes, FollowingTheSystemPicksLightOrDark) {
    bool dark = true;
    ColorModeServices().SystemUsesDarkTheme = [&] { return dark; };
    // Starting from the custom mode shows that following the system replaces even a mode picked by
    // hand.
    SetCurrentColorMode(2);
    FollowSystemColorMode();
    EXPECT_EQ(ColorModes().Current, kDarkColorMode);
    dark = false;
    FollowSystemColorMode();
    EXPECT_EQ(ColorModes().Current, kLightColorMode);
    // With following switched off the same call does nothing: the custom mode stays although the
    // system is now dark.
    ColorModes().FollowSystem = 0;
    SetCurrentColorMode(2);
    dark = true;
    FollowSystemColorMode();
    EXPECT_EQ(ColorModes().Current, kCustomColorMode);
}

TEST(ColourModeBackground, DarkenedByFortyEightAtLeastEighty) {
    const struct {
        // Each colour byte loses 48 but does not go below 80. In 0xFFCDA0, 255, 205 and 160 become
        // 207, 157 and 112, giving 0xCF9D70. In 0x807F00, 128 gives exactly 80, while 127 and 0
        // are raised to it.
        COLORREF UI, Background;
    } cases[] = {{0xFFFFFF, 0xCFCFCF}, {0x202020, 0x505050}, {0xFFCDA0, 0xCF9D70}, {0x807F00, 0x505050}};
    for (const auto& c : cases) {
        TColorMode mode;
        mode.UIColor = c.UI;
        EXPECT_EQ(MainWindowBackground(mode), c.Background) << std::hex << c.UI;
    }
}

TEST_F(ColourModes, SwitchingTheModeChangesThePaletteAndTheMainWindow) {
    COLORREF background = 0;
    bool darkTitle = false;
    int refreshed = 0;
    ColorModeServices().SetMainWindowColors = [&](COLORREF b, bool d) {
        background = b;
        darkTitle = d;
    };
    ColorModeServices().RefreshColors = [&] { ++refreshed; };
    InstallColorManager();
    // An ASSERT, because the checks below read entries through this pointer.
    ASSERT_EQ(ActivePalette, &DocumentPalette());

    SetCurrentColorMode(kDarkColorMode);
    ApplyCurrentColorMode();
    const TColorScheme& dark = DefaultColorMode(1).Scheme;
    for (int i = 0; i < TColorPalette::kCount; ++i)
        EXPECT_EQ(ActivePalette->Entries[i].Color, ColorSchemeEntry(dark, i));
    EXPECT_EQ(ActivePalette->Entries[3].Color, COLORREF(0x202020));
    EXPECT_EQ(ActivePalette->Entries[14].Color, COLORREF(0x202020));  // unset: the page background
    EXPECT_EQ(background, COLORREF(0x505050));
    EXPECT_TRUE(darkTitle);
    // The counter has been running since before the colour manager was installed, so one refresh
    // in total means that neither installing it nor selecting the mode caused one.
    EXPECT_EQ(refreshed, 1);

    SetCurrentColorMode(kLightColorMode);
    ApplyCurrentColorMode();
    // The light scheme sets nothing, so the dark colours from the step before must give way to the
    // defaults.
    EXPECT_EQ(ActivePalette->Entries[3].Color, platform::gdi::SystemColor(5));
    EXPECT_EQ(ActivePalette->Entries[1].Color, COLORREF(0xF7DFC8));
    EXPECT_EQ(background, COLORREF(0xCFCFCF));
    EXPECT_FALSE(darkTitle);

    // A mode that is not current (the options dialog's preview) gives its
    // palette; the title bar follows the current index.
    ApplyColorMode(ColorModes().Modes[kCustomColorMode]);
    EXPECT_EQ(ActivePalette->Entries[3].Color, COLORREF(DefaultColorMode(2).Scheme.Colors[3]));
    EXPECT_FALSE(darkTitle);
}

}  // namespace
}  // namespace vlx::test
