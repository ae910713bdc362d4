#pragma once
// Menus, the menu loop, frame controls and the multiple-document interface.
// The window layer's menu functions (beside user_api.h).
//
// Menus belong to the thread that made them. A menu bar is made with
// CreateMenu, a popup with CreatePopupMenu; items hold a command id or a
// sub-menu, a type and a state. A menu nests at most kMaxMenuDepth levels
// deep and holds at most kMaxMenuItems items: inserting beyond either fails
// with ERROR_INVALID_PARAMETER, as does a sub-menu that would contain its
// own parent.
//
// Owner-drawn items (MFT_OWNERDRAW) are measured with WM_MEASUREITEM and
// drawn with WM_DRAWITEM at the window that owns the menu. The layer adds
// the check-mark column, SM_CXMENUCHECK - 1 pixels, to every width the owner
// measures, so that a caption measured to its own width shows unclipped;
// measured sizes are held to 0..kMaxMenuItemSize pixels. After the owner has
// drawn a popup item that opens a sub-menu, the layer draws the sub-menu
// arrow at the item's right end through the owner's clip region: an owner
// that excludes that square keeps its own drawing there.

#include "platform/user/menu_defs.h"
#include "platform/user/user_defs.h"

inline constexpr int kMaxMenuDepth = 100;
inline constexpr int kMaxMenuItems = 65535;
inline constexpr int kMaxMenuItemSize = 4096;

// ---- menu objects (menus.cpp)
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its sub-menus
BOOL IsMenu(HMENU menu);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps a sub-menu alive
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a sub-menu
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the previous check state, -1 when none
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for sub-menus and missing items
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect);  // screen coordinates
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);

// ---- menus of windows (menus.cpp, system_menu.cpp)
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's copy of the system menu, made on first use; revert: back to
// the standard one (answers nullptr then).
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- the menu loop (menu_loop.cpp)
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reserved2);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
BOOL EndMenu();

// ---- frame controls (frame_control.cpp)
BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state);

// ---- the multiple-document interface (mdi.cpp)
LRESULT DefFrameProcW(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND mdiClient, LPMSG msg);
HWND CreateMDIWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                      HWND parent, HINSTANCE instance, LPARAM lParam);
