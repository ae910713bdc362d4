/*
 * Binds to uxtheme.dll at run time and wraps its drawing functions for the controls. The
 * constructor fills one shared table of function pointers, then UpdateThemes decides whether
 * ThemesActive is set. Drawing goes through Theme, which opens a handle per element on demand and
 * keeps it until the next UpdateThemes or the destructor. ButtonDetails and ToolbarDetails turn
 * flat element numbers into the part and state those calls take.
 */
#include "ui/framework/themes.h"

#include "platform/kernel/modules.h"

namespace vlx {

// Stays false until the first ThemeServices() call, whose constructor works out the value.
bool ThemesActive = false;

namespace {

using OpenThemeDataProc = HTHEME (*)(HWND, LPCWSTR);
using CloseThemeDataProc = HRESULT (*)(HTHEME);
using DrawThemeBackgroundProc = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using DrawThemeTextProc = HRESULT (*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
using GetThemeBackgroundContentRectProc = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, RECT*);
using IsThemeBackgroundPartiallyTransparentProc = BOOL (*)(HTHEME, int, int);
using IsThemeActiveProc = BOOL (*)();
using DrawThemeParentBackgroundProc = HRESULT (*)(HWND, HDC, const RECT*);
using GetThemeSysSizeProc = int (*)(HTHEME, int);

struct TThemeLibrary {
    HMODULE Library = nullptr;
    OpenThemeDataProc OpenThemeData = nullptr;
    CloseThemeDataProc CloseThemeData = nullptr;
    DrawThemeBackgroundProc DrawThemeBackground = nullptr;
    DrawThemeTextProc DrawThemeText = nullptr;
    GetThemeBackgroundContentRectProc GetThemeBackgroundContentRect = nullptr;
    IsThemeBackgroundPartiallyTransparentProc IsThemeBackgroundPartiallyTransparent = nullptr;
    IsThemeActiveProc IsThemeActive = nullptr;
    DrawThemeParentBackgroundProc DrawThemeParentBackground = nullptr;
    GetThemeSysSizeProc GetThemeSysSize = nullptr;
};

TThemeLibrary lib;

// Indexed by TThemedElement, so the order must match its values.
constexpr LPCWSTR kElementClasses[kThemedElementCount] = {u"button", u"edit", u"toolbar", u"window"};

template <class T>
bool Look(T& slot, const char* name) {
    slot = reinterpret_cast<T>(GetProcAddress(lib.Library, name));
    return slot != nullptr;
}

}  // namespace

TThemeServices::TThemeServices() {
    lib.Library = LoadLibraryA("uxtheme.dll");
    if (lib.Library) {
        // The single & evaluates each look-up even after one has failed. One missing function
        // makes themes unavailable as a whole, so the methods need not test each pointer.
        bool all = Look(lib.OpenThemeData, "OpenThemeData") & Look(lib.CloseThemeData, "CloseThemeData") &
                   Look(lib.DrawThemeBackground, "DrawThemeBackground") & Look(lib.DrawThemeText, "DrawThemeText") &
                   Look(lib.GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect") &
                   Look(lib.IsThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent") &
                   Look(lib.IsThemeActive, "IsThemeActive") &
                   Look(lib.DrawThemeParentBackground, "DrawThemeParentBackground") &
                   Look(lib.GetThemeSysSize, "GetThemeSysSize");
        ThemesAvailable = all;
    }
    UpdateThemes();
}

TThemeServices::~TThemeServices() {
    for (HTHEME& theme : themes) {
        if (theme && lib.CloseThemeData) lib.CloseThemeData(theme);
        theme = nullptr;
    }
}

void TThemeServices::UpdateThemes() {
    if (ThemesEnabled) {
        // Theme opens handles only while ThemesEnabled is set, so there are none to close
        // otherwise. They are dropped before asking again, because they belong to the theme in use
        // when they were opened.
        for (HTHEME& theme : themes) {
            if (theme && lib.CloseThemeData) lib.CloseThemeData(theme);
            theme = nullptr;
        }
        ThemesEnabled = false;
    }
    if (ThemesAvailable) ThemesEnabled = lib.IsThemeActive() != 0;
    ThemesActive = ThemesAvailable && ThemesEnabled;
    // Opens the button theme as a trial: themes can be reported as active and still yield no
    // handle, and then controls draw their classic look.
    if (ThemesActive && !Theme(teButton)) ThemesActive = false;
}

HTHEME TThemeServices::Theme(TThemedElement element) {
    if (!ThemesEnabled || element < 0 || element >= kThemedElementCount) return nullptr;
    // A failed open leaves the slot null, so the next call tries again.
    if (!themes[element]) themes[element] = lib.OpenThemeData(nullptr, kElementClasses[element]);
    return themes[element];
}

void TThemeServices::DrawElement(HDC dc, const TThemedDetails& details, const RECT& rect, const RECT* clip) {
    if (HTHEME theme = Theme(TThemedElement(details.Element)))
        lib.DrawThemeBackground(theme, dc, details.Part, details.State, &rect, clip);
}

RECT TThemeServices::ContentRect(HDC dc, const TThemedDetails& details, const RECT& bounds) {
    // Starts as the full bounds, which is the answer when there is no theme.
    RECT content = bounds;
    if (HTHEME theme = Theme(TThemedElement(details.Element)))
        lib.GetThemeBackgroundContentRect(theme, dc, details.Part, details.State, &bounds, &content);
    return content;
}

void TThemeServices::DrawText(HDC dc, const TThemedDetails& details, std::u16string_view text, DWORD flags,
                              DWORD flags2, const RECT& rect) {
    // The length is passed along, so the text needs no terminating zero.
    if (HTHEME theme = Theme(TThemedElement(details.Element)))
        lib.DrawThemeText(theme, dc, details.Part, details.State, text.data(), int(text.size()), flags, flags2, &rect);
}

bool TThemeServices::PaintParentBackground(HWND window, HDC dc, const TThemedDetails* details, bool onlyIfTransparent,
                                           const RECT* rect) {
    if (!ThemesAvailable) return false;
    // An opaque part covers whatever the parent would paint, so the call is skipped and false
    // returned. Without details the transparency test is not made.
    if (onlyIfTransparent && details) {
        HTHEME theme = Theme(TThemedElement(details->Element));
        if (!theme || !lib.IsThemeBackgroundPartiallyTransparent(theme, details->Part, details->State)) return false;
    }
    return lib.DrawThemeParentBackground(window, dc, rect) == 0;
}

TThemeServices& ThemeServices() {
    static TThemeServices services;
    return services;
}

// Each range of n maps to one part, with states counted from 1: 8 gives part 2, state 3, and 22
// gives part 4, state 1. Numbers outside 1..23 get part 0 with n as the state, except that 0
// becomes state 1.
TThemedDetails ButtonDetails(int32_t n) {
    if (n >= 1 && n <= 5) return {teButton, 1, n};
    if (n >= 6 && n <= 13) return {teButton, 2, n - 5};
    if (n >= 14 && n <= 21) return {teButton, 3, n - 13};
    if (n >= 22 && n <= 23) return {teButton, 4, n - 21};
    return {teButton, 0, n == 0 ? 1 : n};
}

TThemedDetails ToolbarDetails(int32_t n) {
    if (n >= 1 && n <= 4) return {teToolBar, 1, n};
    // Outside 1..4 the state is n + 1, so 0 gives part 0, state 1.
    return {teToolBar, 0, n + 1};
}

}  // namespace vlx
