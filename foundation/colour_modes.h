#pragma once
// Colour modes: the three looks of the program (0 light, 1 dark, 2 custom).
// Each mode has the colour of the user interface's surfaces and a document
// colour scheme of 15 entries that the colour manager turns into the palette
// painting reads. The built-in modes never change; the live modes are loaded
// from the settings and edited by the options dialogs, which keep a backup to
// undo their changes. The settings keep a scheme as text: up to 15 values of
// 8 hexadecimal digits, without the trailing unset ones.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/object.h"
#include "foundation/owned_list.h"
#include "platform/types.h"

namespace vlx {

class TStrings;

inline constexpr int32_t kSchemeEntryCount = 15;
// A scheme entry that holds no colour: the palette uses the entry's default.
inline constexpr int32_t kSchemeUnset = -1;

// The 15 colours of a document scheme, each 0x00BBGGRR or kSchemeUnset. The
// meaning of each position belongs to the colour manager (colour_manager.h).
class TColorScheme final : public TObject {
public:
    TColorScheme() { Colors.fill(kSchemeUnset); }
    std::array<int32_t, kSchemeEntryCount> Colors;
};

// The scheme as text: each entry up to the last set one as 8 upper-case hex
// digits; the empty text when no entry is set.
std::string ColorSchemeToHex(const TColorScheme& scheme);
// Unsets every entry, then reads min(length / 8, 15) groups of 8 characters
// into the entries in order; a character that is no hex digit counts as 0.
void ColorSchemeFromHex(TColorScheme& scheme, std::string_view text);
// The colour of entry i: entry 14 when unset falls back to entry 3; an unset
// entry gives its default (a literal colour or a system colour).
COLORREF ColorSchemeEntry(const TColorScheme& scheme, int32_t i);
// The 15 colours compared as bytes.
bool SameScheme(const TColorScheme& a, const TColorScheme& b);

// The built-in schemes that the options dialog offers, in order.
struct TBuiltInColorScheme {
    const char* Name;  // shown in the user interface
    const char* Text;  // the scheme text
};
inline constexpr int32_t kBuiltInSchemeCount = 17;
std::span<const TBuiltInColorScheme, kBuiltInSchemeCount> BuiltInColorSchemes();
// A new list of the built-in schemes; each name is added to names with its
// scheme (owned by the list) as object.
std::unique_ptr<TOwnedList<TColorScheme>> CreateColorSchemes(TStrings& names);

class TColorMode final : public TObject {
public:
    TColorMode() = default;
    TColorMode(COLORREF uiColor, std::string_view schemeText);

    COLORREF UIColor = 0xFFFFFF;  // 0x00BBGGRR
    TColorScheme Scheme;
};

void AssignColorMode(TColorMode& target, const TColorMode& source);
bool SameColorMode(const TColorMode& a, const TColorMode& b);

inline constexpr int32_t kColorModeCount = 3;
inline constexpr uint8_t kLightColorMode = 0;
inline constexpr uint8_t kDarkColorMode = 1;
inline constexpr uint8_t kCustomColorMode = 2;

// The built-in modes: light 0xFFFFFF with no scheme colour set, dark 0x202020
// with "Sleepwalker's Fantasy", custom 0xFFCDA0 with "Arctic Kiss".
const TColorMode& DefaultColorMode(int32_t index);

// The process-wide state of the colour modes ("ColorScheme" in the settings).
struct TColorModeState {
    TColorMode Modes[kColorModeCount];  // the live modes
    uint8_t Current = kLightColorMode;  // "ColorMode" byte 0, 0..2
    uint8_t FollowSystem = 1;           // "ColorMode" byte 1, 0..1
    TColorMode* CurrentMode = &Modes[kLightColorMode];

    // What SaveColorModes keeps for RestoreColorModes.
    TColorMode BackupModes[kColorModeCount];
    uint8_t BackupCurrent = kLightColorMode;
    uint8_t BackupFollowSystem = 1;
};
TColorModeState& ColorModes();

// Live modes as copies of the built-in ones, mode 0 current, following the
// system; what the settings start from before they are read.
void ResetColorModes();
// Makes live mode index (clamped to 0..2) current.
void SetCurrentColorMode(int32_t index);
// When following the system: mode 1 if the desktop prefers a dark style,
// else mode 0. Run after the "ColorMode" value is read.
void FollowSystemColorMode();
// Copy the live modes, the current index and the follow flag into the backup
// slots / back (restoring also points CurrentMode at the current live mode).
void SaveColorModes();
void RestoreColorModes();

// What making a colour mode current asks of the layers above. A service that
// is not set is skipped.
struct TColorModeServices {
    // The colour manager loads its document palette from the scheme; set by
    // InstallColorManager (colour_manager.h).
    std::function<void(const TColorScheme& scheme)> LoadDocumentPalette;
    // The main window takes its background colour and, for the dark mode,
    // the dark title bar; set by the window framework.
    std::function<void(COLORREF background, bool darkTitleBar)> SetMainWindowColors;
    // Every open window, the previews and the control board take the new
    // colours; set by the main window.
    std::function<void()> RefreshColors;
    // Whether the desktop prefers a dark style; unset: the platform's answer.
    std::function<bool()> SystemUsesDarkTheme;
};
TColorModeServices& ColorModeServices();

// The main window's background for a mode: the UI colour with 48 taken off
// each of red, green and blue, each kept at 80 or more.
COLORREF MainWindowBackground(const TColorMode& mode);
// Makes mode the look of the program: the document palette takes its
// scheme; the main window its background, with the dark title bar exactly
// when the current mode index is 1.
void ApplyColorMode(const TColorMode& mode);
// ApplyColorMode of the current live mode, then every window refreshes.
void ApplyCurrentColorMode();
// Whether the desktop prefers a dark style for applications.
bool SystemUsesDarkTheme();

}  // namespace vlx
