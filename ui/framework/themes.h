#pragma once
// Theme services: the switch between themed and classic drawing. The theme
// library is loaded by name and its functions looked up one by one, so the
// program runs unchanged where it is missing; on Linux it always is, so
// ThemesActive stays false and every control draws its classic look. The
// element tables stand as callers use them.

#include <cstdint>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace vlx {

// Element, part and state as the theme functions take them.
struct TThemedDetails {
    int32_t Element = 0;
    int32_t Part = 0;
    int32_t State = 0;
    bool operator==(const TThemedDetails&) const = default;
};

// Theme elements and the window class names they are opened with.
enum TThemedElement : int32_t { teButton = 0, teEdit = 1, teToolBar = 2, teWindow = 3 };
inline constexpr int32_t kThemedElementCount = 4;

using HTHEME = void*;

class TThemeServices final {
public:
    TThemeServices();
    ~TThemeServices();

    // Closes every open theme, asks whether themes are active, and sets
    // ThemesActive.
    void UpdateThemes();
    // The element's theme, opened on first use while themes are enabled; 0
    // otherwise.
    HTHEME Theme(TThemedElement element);
    void DrawElement(HDC dc, const TThemedDetails& details, const RECT& rect, const RECT* clip = nullptr);
    RECT ContentRect(HDC dc, const TThemedDetails& details, const RECT& bounds);
    void DrawText(HDC dc, const TThemedDetails& details, std::u16string_view text, DWORD flags, DWORD flags2,
                  const RECT& rect);
    bool PaintParentBackground(HWND window, HDC dc, const TThemedDetails* details, bool onlyIfTransparent,
                               const RECT* rect);

    bool ThemesEnabled = false;
    bool ThemesAvailable = false;

private:
    HTHEME themes[kThemedElementCount] = {};
};

// The one instance (made with the library look-up on first use).
TThemeServices& ThemeServices();
// Themed drawing is on.
extern bool ThemesActive;
inline void UpdateThemes() { ThemeServices().UpdateThemes(); }

// Button element numbers 1..23 (push button, radio button, check box, group
// box states) and toolbar element numbers 1..4, as theme details.
TThemedDetails ButtonDetails(int32_t n);
TThemedDetails ToolbarDetails(int32_t n);

}  // namespace vlx
