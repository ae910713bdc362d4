/*
 * Turns colour modes into the colours the program shows, and keeps the live modes, the current
 * choice and one backup in a single process-wide state. Scheme text is decoded into fifteen
 * integers, and defaults are applied only when ColorSchemeEntry is asked for a colour, so an unset
 * entry stays unset when it is copied, compared or written back. Choosing a mode and showing it
 * are separate steps: SetCurrentColorMode moves the index and the pointer, and
 * ApplyCurrentColorMode pushes the result out through the callbacks in ColorModeServices.
 */
#include "foundation/colour_modes.h"

#include <algorithm>
#include <cstring>

#include "foundation/assert.h"
#include "foundation/strings.h"
#include "platform/gdi/objects.h"
#include "platform/user/desktop_style.h"

namespace vlx {

namespace {

// Defaults of the scheme entries: a word with a non-zero high byte is a
// literal colour (its low 24 bits, red in the low byte); else a system colour
// index (8 window text, 5 window).
constexpr uint32_t kSchemeDefaults[kSchemeEntryCount] = {8,          0xFFF7DFC8, 8,          5,          0xFFB0B0B0,
                                                         0xFFF8F8F8, 0xFFA0A0A0, 0xFFF0F0F0, 0xFFC0C0C0, 5,
                                                         8,          8,          0xFFA0A0A0, 0xFF0000FF, 5};

// clang-format off
constexpr TBuiltInColorScheme kBuiltInSchemes[kBuiltInSchemeCount] = {
    {"Standard", ""},
    {"Deep Blue", "00E6D8AD000000800060A4F40080000000E0C1B800F1A99400FFFFE000CC741C00B8941600C4B655000000000000FFFF00808080"},
    {"Mustard Mood", "00FF0000FFFFFFFF00FFFF000099C6C80062626200808080008515C700C0C0C000BBE16A00D9D373000000FFFFFFFFFF0000FFFF"},
    {"Tomato Rhapsody", "00D3D3D3000000FF00FFFFFF000404C800FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80000112E2000000000000FFFF00FFFF00"},
    {"Cucumber Paradise", "000000000032CD9A0080000000B7DA4E0000FFFF00F4D96C00808000007ABB4F006488700086DF6C008000000000000000808080000000FF"},
    {"Titanic Silence", "00800000FFFFFFFF0080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C90068686800FF000000FFFFFF000000FF"},
    {"Lilac Mist", "FFFFFFFFFFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFFFFFFFFFF00FFFF00"},
    {"Seafoam Wind", "FFFFFFFF00C0C0C0FFFFFFFF00E4DF0EFFFFFFFF0096833400FFBF0000DAC52C00B8AB34"},
    {"Sleepwalker's Fantasy", "00D3D3D30000000000908070002020200080808000484848008B8B8B00808080005B5B5B0091919100F0FFFF00FFFFFF"},
    {"Arctic Kiss", "00000000FFFFFFFF00FF000000FCF3E40026151100F1C29400CD917E00F2D0BE00E7BE3400FFFFFF00FD1C540000000000C0C0C0"},
    {"Desert Soul", "00455EA5FFFFFFFF001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth", "00000000FFFFFFFF00B469FF00D0CCB0000606FF00D6DDFEFFFFFFFF00D5ACB500FFFFFF00A5B6FAFFFFFFFFFFFFFFFFFFFFFFFF00FFFF00"},
    {"Green Dream", "00000000FFFFFFFF0000000000E4FFD90080800000D2D1BDFFFFFFFF0092CC1A003AA63500FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000FF"},
    {"Coconut Nature", "00D3D3D30000000000FFFFFF0030304800DCABDE007B8E8100FFFFFF000069A80000B1EC"},
    {"Last Day of Pompeii", "FFFFFFFFFFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE00C5254500000000"},
    {"Simply Pink", "00000000FFFFFFFF00FF000000EEDDFF003D67E700B4B4CD001C768C007AD3FE00359AFF00FFFFFF0000000000000000"},
    {"Plum Aroma", "00E1E4FF00696969007EFF53006647090011F10500C5B57E007B063500FF9C3900D96C0000EAD2C80000000000000000"},
};
// clang-format on

constexpr int32_t kDarkModeScheme = 8;    // "Sleepwalker's Fantasy"
// Both constants are positions in kBuiltInSchemes counted from 0, so inserting or reordering
// schemes there changes the built-in dark and custom modes unless these numbers follow.
constexpr int32_t kCustomModeScheme = 9;  // "Arctic Kiss"

// The value of a hex digit; any other character counts as 0.
uint32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
    return 0;
}

// The order of the array must match kLightColorMode, kDarkColorMode and kCustomColorMode, because
// callers index it with those numbers.
const TColorMode* BuiltInModes() {
    static const TColorMode modes[kColorModeCount] = {
            TColorMode(0xFFFFFF, ""),
            TColorMode(0x202020, kBuiltInSchemes[kDarkModeScheme].Text),
            TColorMode(0xFFCDA0, kBuiltInSchemes[kCustomModeScheme].Text),
    };
    return modes;
}

// Takes the state as a parameter because ColorModes runs this while it initialises its own static;
// calling ColorModes from here would re-enter that initialisation.
void ResetState(TColorModeState& s) {
    for (int32_t i = 0; i < kColorModeCount; ++i) {
        AssignColorMode(s.Modes[i], BuiltInModes()[i]);
        AssignColorMode(s.BackupModes[i], BuiltInModes()[i]);
    }
    s.Current = s.BackupCurrent = kLightColorMode;
    s.FollowSystem = s.BackupFollowSystem = 1;
    // The pointer aims at a slot of Modes, so a live mode overwritten in place is seen through it
    // at once.
    s.CurrentMode = &s.Modes[kLightColorMode];
}

// Clamps while the index is still signed: -1 becomes 0 and 7 becomes 2. Narrowing first would turn
// -1 into 255 and then into 2.
uint8_t ClampModeIndex(int32_t index) { return uint8_t(std::clamp<int32_t>(index, 0, kColorModeCount - 1)); }

}  // namespace

std::string ColorSchemeToHex(const TColorScheme& scheme) {
    // Only trailing unset entries are dropped. One that stands before a set entry is written as
    // FFFFFFFF to keep the positions: a scheme with nothing but entry 2 set, to 0x0000FF, gives
    // FFFFFFFFFFFFFFFF000000FF.
    int32_t n = kSchemeEntryCount;
    while (n > 0 && scheme.Colors[n - 1] == kSchemeUnset) --n;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size_t(n) * 8);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = uint32_t(scheme.Colors[i]);
        for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(v >> shift) & 0xF];
    }
    return text;
}

void ColorSchemeFromHex(TColorScheme& scheme, std::string_view text) {
    scheme.Colors.fill(kSchemeUnset);
    // An incomplete last group is ignored: 20 characters fill two entries, and the others stay
    // unset from the fill above.
    const size_t groups = std::min<size_t>(text.size() / 8, kSchemeEntryCount);
    for (size_t i = 0; i < groups; ++i) {
        uint32_t v = 0;
        // The group FFFFFFFF ends up as -1 after the cast below, which is kSchemeUnset, so text
        // can leave a gap between set entries.
        for (size_t k = 0; k < 8; ++k) v = (v << 4) | HexValue(text[i * 8 + k]);
        scheme.Colors[i] = int32_t(v);
    }
}

COLORREF ColorSchemeEntry(const TColorScheme& scheme, int32_t i) {
    VLX_ASSERT(i >= 0 && i < kSchemeEntryCount);
    // The index itself is replaced, so the page margin follows the page background through both
    // steps below: its set colour if there is one, else its default.
    if (i == 14 && scheme.Colors[14] == kSchemeUnset) i = 3;
    if (scheme.Colors[i] != kSchemeUnset) return COLORREF(uint32_t(scheme.Colors[i]));
    const uint32_t d = kSchemeDefaults[i];
    // 0xFFF7DFC8 has a non-zero high byte and gives the literal 0x00F7DFC8; 8 has none and is
    // looked up as a system colour anew on each call.
    return (d >> 24) ? (d & 0xFFFFFF) : platform::gdi::SystemColor(int(d));
}

// Compares what is stored, so an unset entry differs from one set to the very colour its default
// would give.
bool SameScheme(const TColorScheme& a, const TColorScheme& b) {
    return std::memcmp(a.Colors.data(), b.Colors.data(), sizeof a.Colors) == 0;
}

std::span<const TBuiltInColorScheme, kBuiltInSchemeCount> BuiltInColorSchemes() { return kBuiltInSchemes; }

std::unique_ptr<TOwnedList<TColorScheme>> CreateColorSchemes(TStrings& names) {
    auto list = std::make_unique<TOwnedList<TColorScheme>>();
    for (const TBuiltInColorScheme& s : kBuiltInSchemes) {
        auto scheme = std::make_unique<TColorScheme>();
        ColorSchemeFromHex(*scheme, s.Text);
        // The names need the bare pointer that Add returns, since scheme is empty after the move.
        // The caller must keep the list alive for as long as it uses those objects.
        TColorScheme* added = list->Add(std::move(scheme));
        names.AddObject(s.Name, added);
    }
    return list;
}

TColorMode::TColorMode(COLORREF uiColor, std::string_view schemeText) : UIColor(uiColor) {
    ColorSchemeFromHex(Scheme, schemeText);
}

// A field added to TColorMode has to be copied here and compared in SameColorMode, or reset,
// backup and restore would lose it.
void AssignColorMode(TColorMode& target, const TColorMode& source) {
    target.UIColor = source.UIColor;
    target.Scheme.Colors = source.Scheme.Colors;
}

bool SameColorMode(const TColorMode& a, const TColorMode& b) {
    return a.UIColor == b.UIColor && SameScheme(a.Scheme, b.Scheme);
}

const TColorMode& DefaultColorMode(int32_t index) { return BuiltInModes()[ClampModeIndex(index)]; }

TColorModeState& ColorModes() {
    static TColorModeState& state = []() -> TColorModeState& {
        static TColorModeState s;
        ResetState(s);
        return s;
    }();
    return state;
}

void ResetColorModes() { ResetState(ColorModes()); }

void SetCurrentColorMode(int32_t index) {
    TColorModeState& s = ColorModes();
    s.Current = ClampModeIndex(index);
    s.CurrentMode = &s.Modes[s.Current];
}

void FollowSystemColorMode() {
    // With the flag off the chosen mode stays. With it on, even a current custom mode gives way to
    // light or dark.
    if (!ColorModes().FollowSystem) return;
    SetCurrentColorMode(SystemUsesDarkTheme() ? kDarkColorMode : kLightColorMode);
}

// There is one backup, not a stack: a second save before a restore overwrites the first.
void SaveColorModes() {
    TColorModeState& s = ColorModes();
    for (int32_t i = 0; i < kColorModeCount; ++i) AssignColorMode(s.BackupModes[i], s.Modes[i]);
    s.BackupCurrent = s.Current;
    s.BackupFollowSystem = s.FollowSystem;
}

void RestoreColorModes() {
    TColorModeState& s = ColorModes();
    for (int32_t i = 0; i < kColorModeCount; ++i) AssignColorMode(s.Modes[i], s.BackupModes[i]);
    s.FollowSystem = s.BackupFollowSystem;
    // Goes through SetCurrentColorMode so that CurrentMode moves along with the index.
    SetCurrentColorMode(s.BackupCurrent);
}

TColorModeServices& ColorModeServices() {
    static TColorModeServices services;
    return services;
}

COLORREF MainWindowBackground(const TColorMode& mode) {
    COLORREF result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Signed, so that a dark channel can go below zero before the floor applies: 0x20 is 32,
        // 32 - 48 is -16, and 80 is kept, which makes 0x202020 into 0x505050. The custom 0xFFCDA0
        // becomes 0xCF9D70.
        const int32_t c = int32_t((mode.UIColor >> shift) & 0xFF);
        result |= COLORREF(std::max(c - 48, 80)) << shift;
    }
    return result;
}

// The title bar flag comes from the current index, not from the mode passed in, so the index has
// to be set before this is called.
void ApplyColorMode(const TColorMode& mode) {
    const TColorModeServices& services = ColorModeServices();
    if (services.LoadDocumentPalette) services.LoadDocumentPalette(mode.Scheme);
    if (services.SetMainWindowColors)
        services.SetMainWindowColors(MainWindowBackground(mode), ColorModes().Current == kDarkColorMode);
}

// The palette is loaded before the refresh, so windows that repaint in RefreshColors already find
// the new colours.
void ApplyCurrentColorMode() {
    ApplyColorMode(*ColorModes().CurrentMode);
    if (ColorModeServices().RefreshColors) ColorModeServices().RefreshColors();
}

bool SystemUsesDarkTheme() {
    if (const auto& ask = ColorModeServices().SystemUsesDarkTheme) return ask();
    return platform::DesktopPrefersDarkStyle();
}

}  // namespace vlx
