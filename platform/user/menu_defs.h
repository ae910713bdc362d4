/*
 * Supplies the numbers and plain records that menu callers, owner windows and the window layer
 * pass to one another. A flag has meaning only in the parameter or field it belongs to, since
 * equal values recur across groups and even within one. Menu records travel from the caller with a
 * mask naming the fields that count, while the owner-draw records travel in messages to the window
 * that must measure or paint. Default member initializers zero the records and preset `cbSize`
 * where there is one, so clearing a record afterwards also wipes its size.
 */
#pragma once
// Constants and structures of menus, owner-drawn items, frame controls and
// the multiple-document interface. Numbers keep their Windows values.

#include "platform/user/user_defs.h"

// ---- menu item flags of AppendMenuW, InsertMenuW, EnableMenuItem, CheckMenuItem
inline constexpr UINT MF_INSERT = 0x0000;
// Shares 0x0080 with MF_HILITE, as MF_APPEND shares 0x0100 with MF_OWNERDRAW and MF_REMOVE shares
// 0x1000 with MF_DEFAULT. The bit alone can't tell an operation from an item attribute; the
// function receiving it decides.
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_APPEND = 0x0100;
inline constexpr UINT MF_DELETE = 0x0200;
inline constexpr UINT MF_REMOVE = 0x1000;
// Zero, so it can't be tested with `&`: an item number is a command id whenever MF_BYPOSITION is
// absent. The same holds for the other zero flags, such as MF_ENABLED and MF_STRING, which mean
// that the opposing bits are clear.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_UNHILITE = 0x0000;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_SYSMENU = 0x2000;
inline constexpr UINT MF_HELP = 0x4000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MF_MOUSESELECT = 0x8000;

// ---- MENUITEMINFOW: types, states, the mask
inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_BITMAP = MF_BITMAP;
inline constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
inline constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
inline constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFT_RIGHTORDER = 0x2000;
inline constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
// Both bits, MF_GRAYED | MF_DISABLED (1 | 2 = 3). A state of 2 is disabled without being gray, yet
// `state & MFS_GRAYED` is nonzero for it, so a test for gray alone needs MF_GRAYED.
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_HILITE = MF_HILITE;
inline constexpr UINT MFS_ENABLED = MF_ENABLED;
inline constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
inline constexpr UINT MFS_UNHILITE = MF_UNHILITE;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
// Covers the type and its data together, whereas MIIM_FTYPE, MIIM_STRING and MIIM_BITMAP select
// `fType`, the text and `hbmpItem` separately.
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

// `fMask` tells which members take part in a get or set; a member whose MIIM bit is missing is not
// part of the request. To change only the state and id, for example, the mask is MIIM_STATE |
// MIIM_ID = 0x0003.
struct MENUITEMINFOW {
    UINT cbSize = sizeof(MENUITEMINFOW);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    ULONG_PTR dwItemData = 0;
    LPWSTR dwTypeData = nullptr;  // the text (MIIM_STRING, or MIIM_TYPE with MFT_STRING)
    UINT cch = 0;                 // its length; on reading, the buffer's size in characters
    HBITMAP hbmpItem = nullptr;
};
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

// ---- MENUINFO
inline constexpr DWORD MIM_MAXHEIGHT = 0x00000001;
inline constexpr DWORD MIM_BACKGROUND = 0x00000002;
inline constexpr DWORD MIM_HELPID = 0x00000004;
inline constexpr DWORD MIM_MENUDATA = 0x00000008;
inline constexpr DWORD MIM_STYLE = 0x00000010;
// Belongs in `MENUINFO::fMask`. MNS_NOCHECK has the same value but belongs in `dwStyle`, so mixing
// up the two fields compiles silently and means something else.
inline constexpr DWORD MIM_APPLYTOSUBMENUS = 0x80000000;
inline constexpr DWORD MNS_NOCHECK = 0x80000000;
inline constexpr DWORD MNS_CHECKORBMP = 0x04000000;

struct MENUINFO {
    DWORD cbSize = sizeof(MENUINFO);
    DWORD fMask = 0;
    DWORD dwStyle = 0;
    UINT cyMax = 0;  // 0: as tall as the screen allows
    HBRUSH hbrBack = nullptr;
    DWORD dwContextHelpID = 0;
    ULONG_PTR dwMenuData = 0;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

// ---- TrackPopupMenu(Ex)
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_HORIZONTAL = 0x0000;
inline constexpr UINT TPM_VERTICAL = 0x0040;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
// Makes the tracking call return the chosen command id through its BOOL result, with 0 for no
// choice. Compare such a result with ids, not with TRUE.
inline constexpr UINT TPM_RETURNCMD = 0x0100;
inline constexpr UINT TPM_RECURSE = 0x0001;
inline constexpr UINT TPM_NOANIMATION = 0x4000;

struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    RECT rcExclude{};  // screen coordinates; the menu never covers it
};
using LPTPMPARAMS = TPMPARAMS*;

// ---- WM_MENUCHAR answers (high word)
inline constexpr WORD MNC_IGNORE = 0;
inline constexpr WORD MNC_CLOSE = 1;
inline constexpr WORD MNC_EXECUTE = 2;
inline constexpr WORD MNC_SELECT = 3;

// ---- owner-drawn items
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
// These bits don't line up with the menu states: gray is 2 here but MF_GRAYED is 1, and disabled
// is 4 here but MF_DISABLED is 2. A menu state must therefore be translated bit by bit, although
// checked is 8 in both.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_HOTLIGHT = 0x0040;
inline constexpr UINT ODS_INACTIVE = 0x0080;
inline constexpr UINT ODS_NOACCEL = 0x0100;
inline constexpr UINT ODS_NOFOCUSRECT = 0x0200;

// The owner answers by writing `itemWidth` and `itemHeight`. The wider `CtlID` shifts the later
// members on 64-bit builds compared with the Windows structure, where it is a UINT, so the two
// must not be exchanged as raw memory.
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT_PTR CtlID = 0;  // pointer-sized: a control id may be a window handle
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT_PTR CtlID = 0;  // pointer-sized: a control id may be a window handle
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    // For ODT_MENU this must be cast back to HMENU before use; window functions can't take it.
    HWND hwndItem = nullptr;  // menus: the menu's handle
    HDC hDC = nullptr;
    RECT rcItem{};
    ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ---- DrawFrameControl
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFC_POPUPMENU = 5;
// The low DFCS values are read according to the DFC type: 1 is minimize for a caption, a check
// mark for a menu and the down arrow for a scroll bar. Caption kinds are numbers rather than bits,
// since restore (3) equals minimize | maximize. Modifiers start at 0x0100, so a pushed restore
// button is 0x0203.
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
inline constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
inline constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;
inline constexpr UINT DFCS_FLAT = 0x4000;
inline constexpr UINT DFCS_MONO = 0x8000;

// ---- more menu messages
inline constexpr UINT WM_MENURBUTTONUP = 0x0122;
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
inline constexpr UINT WM_NEXTMENU = 0x0213;
inline constexpr UINT WM_MDIREFRESHMENU = 0x0234;
// The low four bits of a WM_SYSCOMMAND `wParam` are reserved for the system, so mask with 0xFFF0
// before comparing.
inline constexpr WPARAM SC_ARRANGE = 0xF110;

// ---- the multiple-document interface
inline constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;
inline constexpr UINT MDITILE_VERTICAL = 0x0000;
inline constexpr UINT MDITILE_HORIZONTAL = 0x0001;
inline constexpr UINT MDITILE_SKIPDISABLED = 0x0002;
inline constexpr UINT MDITILE_ZORDER = 0x0004;

struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;  // the menu that lists the children
    // Later children take the following ids, so 500 gives 500, 501, 502; the frame's own commands
    // must stay clear of that range.
    UINT idFirstChild = 0;        // the command id of the first child's entry
};

// Position and size default to a literal 0, not to CW_USEDEFAULT, so a caller wanting default
// placement has to set it.
struct MDICREATESTRUCTW {
    LPCWSTR szClass = nullptr;
    LPCWSTR szTitle = nullptr;
    HANDLE hOwner = nullptr;  // the instance
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    LPARAM lParam = 0;
};

// ---- errors of menus
inline constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;
inline constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;
inline constexpr WPARAM MSGF_MENU = 2;

// ---- bitmap items that the system draws (menu bars of MDI frames)
inline HBITMAP const HBMMENU_SYSTEM = reinterpret_cast<HBITMAP>(intptr_t(1));  // dwItemData: the window
inline HBITMAP const HBMMENU_MBAR_RESTORE = reinterpret_cast<HBITMAP>(intptr_t(2));
inline HBITMAP const HBMMENU_MBAR_MINIMIZE = reinterpret_cast<HBITMAP>(intptr_t(3));
inline HBITMAP const HBMMENU_MBAR_CLOSE = reinterpret_cast<HBITMAP>(intptr_t(5));
