#pragma once
// Inside the window layer: the records of menus and what their parts (the
// objects, the drawing, the loop, the system menu) ask of each other.
// Nothing outside platform/user includes this header.

#include <string>
#include <vector>

#include "platform/user/menu_api.h"
#include "platform/user/menu_defs.h"
#include "platform/user/user_defs.h"

namespace vlx::platform::user {

struct TWindow;

struct TMenuItem {
    UINT Type = MFT_STRING;
    UINT State = 0;
    UINT Id = 0;
    HMENU SubMenu = nullptr;
    ULONG_PTR Data = 0;
    std::u16string Text;
    HBITMAP Checked = nullptr;
    HBITMAP Unchecked = nullptr;
    HBITMAP Bitmap = nullptr;
    // Layout: the item's rectangle in its popup's client coordinates (menu
    // bars: window coordinates); Measured says the size below is current.
    RECT Rect{};
    SIZE Size{};
    int TabWidth = 0;  // the width of the text after a TAB
    bool Measured = false;

    bool IsSeparator() const { return (Type & MFT_SEPARATOR) != 0; }
    bool IsOwnerDraw() const { return (Type & MFT_OWNERDRAW) != 0; }
    bool IsDisabled() const { return (State & MFS_GRAYED) != 0; }
};

struct TMenu {
    HMENU Handle = nullptr;
    bool Bar = false;     // made by CreateMenu
    bool System = false;  // a window's system menu
    DWORD ThreadId = 0;
    std::vector<TMenuItem> Items;
    HBRUSH Background = nullptr;
    DWORD Style = 0;
    UINT MaxHeight = 0;
    DWORD HelpId = 0;
    ULONG_PTR MenuData = 0;
    HWND Window = nullptr;    // the window a bar is attached to
    HWND SystemOf = nullptr;  // a system menu: its window
    HWND Popup = nullptr;     // the popup window showing the menu, while it shows
    bool LayoutValid = false;
    SIZE Extent{};  // the popup's content size (no frame), once laid out
};

// The menu of a handle; nullptr for stale handles.
TMenu* MenuOf(HMENU menu);
// The item of a menu by command (searching sub-menus, `owner` set to the menu
// holding it) or by position; nullptr when none.
TMenuItem* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr);
// Marks a menu's layout stale and repaints the bar or popup that shows it.
void MenuChanged(TMenu& menu);

// ---- the metrics and drawing of menus (menu_draw.cpp)
// The frame around a popup's items.
inline constexpr int kPopupFrame = 3;
// The height of the scroll strips of a popup taller than the screen.
int PopupScrollStrip();
// Measures a popup's items (sending WM_MEASUREITEM for owner-drawn items
// to `owner`) and places them; Extent gets the content size.
void LayoutPopup(TMenu& menu, HWND owner);
// Places a bar's items in `bar` (window coordinates of `window`).
void LayoutMenuBar(TMenu& menu, TWindow& window, const RECT& bar);
// Paints a popup's items into its window DC; `scroll` is the offset of
// the content scrolled up, `selected` the position of the selected item.
void PaintPopup(TMenu& menu, HWND owner, HDC hdc, const RECT& client, int selected, int scroll, bool scrolling);
// The item at a point of a popup's client area (-1: none), given its scroll.
int PopupItemAt(const TMenu& menu, POINT client, int scroll, bool scrolling);
// The menu font (the non-client metrics' menu font; bold for default items).
HFONT MenuFont(bool bold = false);
// Paints a window's menu bar at `bar` (window coordinates).
void PaintMenuBar(TWindow& window, HDC hdc, const RECT& bar);
// The place of the menu bar in window coordinates (empty without one).
RECT MenuBarRect(const TWindow& window);
// The menu's popup window class ("#32768"), registered on first use.
LPCWSTR PopupMenuClass();
// The mnemonic character of an item's text (after '&'), folded to upper
// case; 0 when none.
char16_t MnemonicOf(const std::u16string& text);

// ---- the menu loop (menu_loop.cpp)
// WM_SYSCOMMAND SC_KEYMENU and SC_MOUSEMENU: enters the loop on the bar or
// the system menu.
void MenuLoopFromSysCommand(TWindow& window, WPARAM command, LPARAM lParam);
// The bar item the loop highlights in a window's bar (-1: none), and
// whether its popup is open, for painting.
int SelectedBarItem(HWND hwnd, bool* open);
bool MenuLoopRunning();
// The loop ends when its owner or a shown menu goes away.
void MenuWindowGoing(HWND hwnd);
void MenuGoing(HMENU menu);

// ---- the multiple-document interface (mdi.cpp)
// Registers the classes the layer makes windows of ("MDICLIENT" and the
// popup menus'); CreateWindowExW calls it before it looks a class up.
void RegisterMenuClasses();
// The rectangles of cascaded and tiled windows in an area.
std::vector<RECT> CascadeRects(const RECT& area, int count);
std::vector<RECT> TileRects(const RECT& area, int count, bool horizontal);

// ---- the system menu (system_menu.cpp)
// Greys the system menu's items as the window's state says.
void UpdateSystemMenu(TWindow& window, HMENU menu);
void ForgetMenus(TWindow& window);

// ---- keys that enter the menu loop or ask for a context menu (menu_loop.cpp)
LRESULT DefMenuKey(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the glyphs of the "Marlett" face (frame_control.cpp)
// Draws glyph `ch` ("a" check, "8" sub-menu arrow, "3".."6" arrows left,
// right, up, down, "i" round mark, "h" bullet, "r" close, "0" minimise,
// "1" maximise, "2" restore, "s" help) filling `box` in `color`: the
// character of the program's "Marlett" face, centred at the box's height.
void DrawMarlettGlyph(HDC hdc, char16_t ch, const RECT& box, COLORREF color);

}  // namespace vlx::platform::user
