/*
 * Gives the window layer its vocabulary: opaque handles, callback signatures, packing helpers,
 * numbered constants and the structures that travel with calls and messages. A message number
 * selects how its wParam and lParam are read: as two 16-bit halves made by MAKEWPARAM or
 * MAKELPARAM, as a set of flags, or as a pointer to a structure such as CREATESTRUCTW or
 * WINDOWPOS. Constants are inline, so many source files can include them and share one definition.
 * The structures start cleared, and those that carry their own size start with it filled in.
 * Numbers repeat between groups, so a value has a meaning only together with the call or message
 * it belongs to.
 */
#pragma once
// Constants and structures of the window layer: messages, window and class
// styles, show and position flags, hit-test codes, system metrics and
// parameters, cursors and icons, scroll bars, timers and hot keys. Numbers
// keep their Windows values, because the program computes with them.

#include "platform/gdi/gdi_defs.h"
#include "platform/gdi/text_defs.h"
#include "platform/kernel/events.h"
#include "platform/types.h"

// ---- handles of the window layer
struct HMENU__;
using HMENU = HMENU__*;
// An incomplete type per kind of handle lets the compiler reject a menu passed where an icon is
// expected. Icons and cursors share one type, so it cannot catch those two being swapped;
// ICONINFO::fIcon tells them apart at run time.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;  // cursors and icons are one kind of object
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
// DeferWindowPos takes one of these and returns one. Callers carry the returned handle to the next
// call and finally to EndDeferWindowPos, and stop if it is null.
struct HDWP__;
using HDWP = HDWP__*;
using ATOM = WORD;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using DWORD_PTR = uintptr_t;
using PDWORD_PTR = DWORD_PTR*;
using PVOID = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);

// An integer resource id passed where a name is expected.
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) { return reinterpret_cast<LPCWSTR>(id); }
// True when all bits above the low 16 are clear: 32512 shifted right by 16 gives 0, while the
// address of a real string lies above 0xFFFF. A null pointer also passes, so code that treats null
// separately has to test for it first.
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
// The atom is widened before the cast, so the result stays below 0x10000 and passes
// IS_INTRESOURCE. Nothing in the value says whether it is an atom or a resource id; the function
// that receives it decides.
inline LPCWSTR MAKEINTATOM(ATOM atom) { return reinterpret_cast<LPCWSTR>(uintptr_t(atom)); }

// ---- packing of message parameters
inline constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
// Takes bits 16 to 31 and drops anything above them where uintptr_t is 64 bits wide. For
// 0x00010002 it gives 1 and LOWORD gives 2.
inline constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// The cast through SHORT restores the sign. On a monitor left of the primary one, x = -5 travels
// as 0xFFFB; LOWORD alone would turn that into 65531.
inline constexpr int GET_X_LPARAM(LPARAM v) { return int(SHORT(LOWORD(uintptr_t(v)))); }
// Same sign repair for the upper half: 0xFFF60014 gives y = -10, with x = 20 in the lower half.
inline constexpr int GET_Y_LPARAM(LPARAM v) { return int(SHORT(HIWORD(uintptr_t(v)))); }
// Each half is cut to 16 bits before joining. Without that, a negative `lo` would set all the
// upper bits and destroy `hi`; with it, MAKELPARAM(-5, 10) is 0x000AFFFB. Values outside 16 bits
// are silently truncated.
inline constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
// WM_COMMAND uses this shape: the control or command id in the low half, the notification code in
// the high half. Id 100 with code 1 becomes 0x00010064.
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
inline constexpr LRESULT MAKELRESULT(int lo, int hi) { return LRESULT(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
// Signed, because the wheel turns both ways: 0xFF880000 gives -120, one notch towards the user,
// where a plain HIWORD would give 65416.
inline constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM v) { return SHORT(HIWORD(v)); }
// The result is a set of MK_ bits, several of which may be set at once, so test it with & and not
// with ==.
inline constexpr WORD GET_KEYSTATE_WPARAM(WPARAM v) { return LOWORD(v); }

// ---- messages
inline constexpr UINT WM_NULL = 0x0000;
// Message numbers do not follow the order of arrival: WM_NCCREATE has a higher number but comes
// first. Returning -1 from WM_CREATE makes the creation fail, as returning FALSE from WM_NCCREATE
// does.
inline constexpr UINT WM_CREATE = 0x0001;
// A parent gets this while its children still exist. WM_NCDESTROY comes after the children are
// gone and is the place to free data attached to the window, since messages can still arrive
// between the two.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Produced as long as the window has an invalid area, not stored like a posted message. A handler
// that neither calls BeginPaint nor validates the area is asked to paint again and again.
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Makes GetMessageW return 0, which ends the usual loop. It is addressed to the thread and does
// not reach a window procedure through DispatchMessageW.
inline constexpr UINT WM_QUIT = 0x0012;
// A nonzero answer says the background is done. Zero leaves PAINTSTRUCT::fErase set, so the paint
// handler knows it still has to fill the background.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
// The same number as WM_SETTINGCHANGE, so the two names cannot both be case labels in one switch.
inline constexpr UINT WM_WININICHANGE = WM_SETTINGCHANGE;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_FONTCHANGE = 0x001D;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_CHILDACTIVATE = 0x0022;
// lParam points to a MINMAXINFO to adjust. For an overlapped window it can arrive even before
// WM_NCCREATE, so a handler must cope with per-window data that is not attached yet.
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_VKEYTOITEM = 0x002E;
inline constexpr UINT WM_CHARTOITEM = 0x002F;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_COMPAREITEM = 0x0039;
// lParam points to a WINDOWPOS that the handler may still change, for instance to snap or limit a
// size. SWP_NOSENDCHANGING skips this step.
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// The default window procedure derives WM_MOVE and WM_SIZE from this one. A handler that keeps it
// from DefWindowProcW therefore stops receiving those two.
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
// wParam selects the layout of lParam: nonzero means NCCALCSIZE_PARAMS, zero a single RECT. In
// both cases the first rectangle comes in as the window and goes out as the client area.
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// This block runs parallel to the client mouse messages, each 0x160 lower: WM_NCLBUTTONDOWN 0x00A1
// against WM_LBUTTONDOWN 0x0201. wParam carries a hit-test code instead of MK_ flags, and the
// position is in screen coordinates.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// Both ends of the range are inclusive and meant for the filter arguments of GetMessageW and
// PeekMessageW.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
// The four system variants sit exactly 4 above their plain forms, so WM_SYSCHAR is WM_CHAR + 4.
// They arrive when Alt is held; swallowing them disables menu shortcuts and Alt+F4.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_UNICHAR = 0x0109;
// The input-method messages from 0x010D on lie above this limit, so a filter of WM_KEYFIRST to
// WM_KEYLAST does not retrieve them.
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr UINT WM_IME_COMPOSITION = 0x010F;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CHANGEUISTATE = 0x0127;
inline constexpr UINT WM_UPDATEUISTATE = 0x0128;
inline constexpr UINT WM_QUERYUISTATE = 0x0129;
// The seven numbers up to WM_CTLCOLORSTATIC are contiguous, so a range test covers them. The
// answer is a brush for the background, which must stay alive after the handler returns.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
// The range also covers 0x020B to 0x020D, which have no names here, so code that accepts the whole
// range must tolerate numbers it does not know.
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224;
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_MDISETMENU = 0x0230;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
// A window in the viewer chain keeps the next viewer that SetClipboardViewer returned. Here it
// either replaces that handle, when the leaving window is its neighbour, or passes the message on;
// dropping it cuts off the viewers behind.
inline constexpr UINT WM_CHANGECBCHAIN = 0x030D;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_THEMECHANGED = 0x031A;
// Numbers from here to 0x7FFF are private to a window class, so the same value means different
// things to different controls and must not be broadcast.
inline constexpr UINT WM_USER = 0x0400;
// The program's own messages, 0x8000 to 0xBFFF. They stay clear of both the class-private numbers
// and the registered ones, which start at 0xC000.
inline constexpr UINT WM_APP = 0x8000;

// ---- window styles
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Shares its bit with WS_MAXIMIZEBOX, as WS_GROUP does with WS_MINIMIZEBOX. The first reading
// applies to controls in a dialog, the second to windows with a caption, so look at the kind of
// window before testing either.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_BORDER = 0x00800000;
// Two bits, WS_BORDER and WS_DLGFRAME together. Test with (style & WS_CAPTION) == WS_CAPTION; a
// window with a mere border gives 0x00800000, which is nonzero but no caption.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
// Occupies the sign bit, so a popup's style is negative once held in a LONG such as
// CREATESTRUCTW::style. Mask it instead of comparing for greater than zero.
inline constexpr DWORD WS_POPUP = 0x80000000;
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing because it is 0, which also means it
// cannot be detected with &: an overlapped window is one with neither WS_CHILD nor WS_POPUP.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
// Reflects a place in the stacking order, so it is changed through SetWindowPos with HWND_TOPMOST
// or HWND_NOTOPMOST; writing the bit with SetWindowLongW does not move the window.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr DWORD WS_EX_RIGHT = 0x00001000;
inline constexpr DWORD WS_EX_RTLREADING = 0x00002000;
inline constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
inline constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
inline constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// ---- class styles
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style the second press of a double click arrives as another button-down message,
// and the double-click messages do not come for the client area.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

// ---- CreateWindowEx
inline constexpr int CW_USEDEFAULT = int(0x80000000);
// Null stands for the screen in calls such as MapWindowPoints. HWND_TOP has the same value, so the
// parameter it is passed to gives it its meaning.
inline HWND const HWND_DESKTOP = nullptr;
// These special handles are const objects and not constexpr, because a cast from an integer to a
// pointer is not a constant expression. They cannot serve as case labels, and they must be
// compared before a value is treated as a window.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(intptr_t(0xFFFF));
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(intptr_t(-3));

// ---- window longs
inline constexpr int GWL_WNDPROC = -4;
// Built-in indexes are negative so they cannot collide with the extra bytes of a window, which are
// addressed by offsets from 0. Use the Ptr functions for the GWLP_ ones: GetWindowLongW returns a
// LONG, which cuts a 64-bit pointer.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
// Class indexes are a separate set from window indexes and reuse their numbers: -12 is the cursor
// for GetClassLongPtrW but the control id for GetWindowLongPtrW. A mix-up compiles without
// complaint.
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCL_STYLE = -26;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_CBWNDEXTRA = -18;
inline constexpr int GCL_CBCLSEXTRA = -20;
inline constexpr int GCLP_HICONSM = -34;
inline constexpr int GCW_ATOM = -32;
inline constexpr int GCLP_MENUNAME = -8;
inline constexpr int GCLP_HMODULE = -16;

// ---- GetWindow
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GW_ENABLEDPOPUP = 6;
// The GA_ values belong to GetAncestor and overlap the GW_ values of GetWindow. GA_PARENT ignores
// owners, unlike GetParent, while GA_ROOTOWNER climbs through both parents and owners.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// ---- ChildWindowFromPointEx
inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// ---- ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
// This command, SW_SHOWMINNOACTIVE and SW_SHOWNA leave the active window as it is. Tool tips and
// similar helpers need one of them, since SW_SHOW would take activation from the window in use.
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
// lParam of WM_SHOWWINDOW
inline constexpr int SW_PARENTCLOSING = 1;
// These reasons reuse the numbers of show commands, so do not compare the lParam with, say,
// SW_SHOWMINIMIZED. It is 0 when the message results from a direct ShowWindow call.
inline constexpr int SW_OTHERZOOM = 2;
inline constexpr int SW_PARENTOPENING = 3;
inline constexpr int SW_OTHERUNZOOM = 4;

// ---- WM_SIZE
inline constexpr WPARAM SIZE_RESTORED = 0;
// The client size that comes with this is 0 by 0. Layout code that divides by the width or stores
// the size for later has to leave this case out.
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// ---- SetWindowPos
inline HWND const HWND_TOP = nullptr;
// Placement markers for the insertAfter argument, not windows. As HWND_TOP is null, a call that
// passes nullptr without SWP_NOZORDER raises the window to the top.
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
// Most of these switch something off: with flags 0, SetWindowPos moves, resizes, restacks and
// activates. To refresh just the frame, combine NOSIZE, NOMOVE, NOZORDER, NOACTIVATE and
// FRAMECHANGED, which gives 0x0037.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Forces WM_NCCALCSIZE although the size stays the same. A style change that alters the frame
// needs it, or the old client area remains in use.
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// ---- window placement
inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// ---- hit-test codes (WM_NCHITTEST)
inline constexpr LRESULT HTERROR = -2;
// Makes the search go on to the window below in the same thread. Together with HTERROR it is
// negative, so hit-test results must stay signed.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTGROWBOX = 4;
inline constexpr LRESULT HTSIZE = 4;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
// The eight resize codes follow the order of the WMSZ_ edges, 9 higher: HTLEFT 10 to WMSZ_LEFT 1,
// HTBOTTOMRIGHT 17 to WMSZ_BOTTOMRIGHT 8. Subtracting 9 converts one into the other, so both lists
// must keep their order.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;
inline constexpr LRESULT HTHELP = 21;

// ---- WM_MOUSEACTIVATE answers
inline constexpr LRESULT MA_ACTIVATE = 1;
// The answers combine two choices: whether to activate the window, and whether the click is then
// discarded ("eat") or still delivered as a mouse message.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// ---- WM_ACTIVATE
inline constexpr WORD WA_INACTIVE = 0;
// Found in the low word of wParam; the high word is nonzero for a minimised window. Comparing the
// whole wParam would miss 0x00010001, so take LOWORD first.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// ---- mouse key flags
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// Bit flags, not key codes: the middle button is 0x0010 here but VK_MBUTTON is 0x04, which among
// these flags would mean Shift.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;
// One notch. Finer wheels report parts of it, so keep the remainder between messages: three deltas
// of 40 make one step, whereas dividing each by 120 would give 0 every time.
inline constexpr int WHEEL_DELTA = 120;
// A special answer to SPI_GETWHEELSCROLLLINES meaning one page per notch. Check for it before
// multiplying by the number of lines, as the product would be meaningless.
inline constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;

// ---- virtual keys the window layer itself uses (mouse buttons, modifiers, Esc)
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_XBUTTON1 = 0x05;
inline constexpr int VK_XBUTTON2 = 0x06;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_DIVIDE = 0x6F;
// Function keys are numbered without gaps, so Fn is VK_F1 + n - 1: F10 is 0x79 and F24 is 0x87.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// Key messages carry the side-neutral VK_SHIFT, VK_CONTROL and VK_MENU. The sided codes are for
// asking GetKeyState or GetAsyncKeyState which of the two keys is down.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

// ---- hot keys
inline constexpr UINT MOD_ALT = 0x0001;
// The bits are not those in the high byte of VkKeyScanExW's result: there 1 is Shift and 4 is Alt,
// here 1 is Alt and 4 is Shift. Control is 2 in both, so a direct copy seems to work until another
// modifier is used.
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_NOREPEAT = 0x4000;

// ---- the queue
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0, so removal is recognised by this bit. It does not clear a WM_PAINT: that stays
// pending until the invalid area is validated.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_HOTKEY = 0x0080;
inline constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Comes to 0xBF and lacks QS_SENDMESSAGE. Closures queued with PostToThread wake a wait as sent
// messages do, so a loop that must run them promptly waits with QS_ALLINPUT, 0xFF.
inline constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
// Shifted by 16 to share PeekMessageW's removeFlags with the PM_ bits: PM_QS_INPUT is 0x00070000
// and can be joined with PM_REMOVE.
inline constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
inline constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
inline constexpr UINT PM_QS_PAINT = QS_PAINT << 16;
inline constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;
inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_ALERTABLE = 0x0002;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
// WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_FAILED: platform/kernel/events.h
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// ---- timers
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
// In milliseconds, a little under 25 days.
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// ---- painting
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Makes RedrawWindow deliver the paint messages before it returns, so handlers run inside the
// call. RDW_ERASENOW stops after the frame and background and leaves WM_PAINT for later.
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;
// ScrollWindowEx
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
// Despite the prefix these are not show commands: SW_INVALIDATE equals SW_SHOWMINIMIZED. SW_ERASE
// has an effect only in combination with SW_INVALIDATE.
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;
inline constexpr UINT SW_SMOOTHSCROLL = 0x0010;
// GetDCEx
inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
inline constexpr DWORD DCX_NORESETATTRS = 0x00000004;
inline constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
inline constexpr DWORD DCX_PARENTCLIP = 0x00000020;
// This flag and DCX_INTERSECTRGN decide how GetDCEx uses its region: cut out of the visible area,
// or kept as its limit.
inline constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
inline constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
inline constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
inline constexpr DWORD DCX_VALIDATE = 0x00200000;
// WM_PRINT
inline constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
inline constexpr LPARAM PRF_NONCLIENT = 0x0002;
inline constexpr LPARAM PRF_CLIENT = 0x0004;
inline constexpr LPARAM PRF_ERASEBKGND = 0x0008;
inline constexpr LPARAM PRF_CHILDREN = 0x0010;

// ---- WM_SIZING edges
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// ---- WM_NCCALCSIZE answers
inline constexpr LRESULT WVR_ALIGNTOP = 0x0010;
// Says that the second and third rectangles of NCCALCSIZE_PARAMS were filled with the target and
// source areas whose pixels can be kept.
inline constexpr LRESULT WVR_VALIDRECTS = 0x0400;

// ---- window scroll bars
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// For ShowScrollBar and EnableScrollBar. The calls that read or set a range or position handle one
// bar at a time.
inline constexpr int SB_BOTH = 3;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
// The position sent along has just 16 bits: 70000 arrives as 4464. For longer ranges, ask
// GetScrollInfo with SIF_TRACKPOS during the drag.
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Equals 0x17. SIF_DISABLENOSCROLL is left out because it is an instruction, to disable a bar that
// is not needed instead of hiding it, and names no field.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LEFT = 0x0001;
inline constexpr UINT ESB_DISABLE_UP = 0x0001;
inline constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
inline constexpr UINT ESB_DISABLE_DOWN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
// messages of scroll-bar controls, which SB_CTL calls become
inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// ---- WM_SYSCOMMAND
inline constexpr WPARAM SC_SIZE = 0xF000;
// The low four bits of wParam carry extra detail, such as the edge being dragged in SC_SIZE, so
// mask with 0xFFF0 before comparing: 0xF002 is still SC_SIZE.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_NEXTWINDOW = 0xF040;
inline constexpr WPARAM SC_PREVWINDOW = 0xF050;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_VSCROLL = 0xF070;
inline constexpr WPARAM SC_HSCROLL = 0xF080;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_TASKLIST = 0xF130;
inline constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// ---- WM_SETICON
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
// A question for WM_GETICON; WM_SETICON takes ICON_SMALL and ICON_BIG.
inline constexpr WPARAM ICON_SMALL2 = 2;

// ---- WM_CHANGEUISTATE
inline constexpr WORD UIS_SET = 1;
// The UIS_ action goes into the low word of wParam and the UISF_ bits into the high word. The bits
// say "hide", so clearing them shows things: 0x00030002 reveals both focus rectangles and
// accelerator underlines.
inline constexpr WORD UIS_CLEAR = 2;
inline constexpr WORD UIS_INITIALIZE = 3;
inline constexpr WORD UISF_HIDEFOCUS = 0x1;
inline constexpr WORD UISF_HIDEACCEL = 0x2;
inline constexpr WORD UISF_ACTIVE = 0x4;

// ---- WM_GETDLGCODE answers
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so a dialog cannot tell the two answers apart.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- standard cursors and icons (integer resource ids)
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCEW(32651);
// Icon ids reuse the numbers of cursor ids: 32512 is also IDC_ARROW. Only the choice between
// LoadIconW and LoadCursorW separates them, and the pointer types do not reveal a mistake.
inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDI_HAND = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDI_ERROR = IDI_HAND;
inline const LPCWSTR IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCWSTR IDI_ASTERISK = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDI_INFORMATION = IDI_ASTERISK;
inline const LPCWSTR IDI_WINLOGO = MAKEINTRESOURCEW(32517);

// ---- DrawIconEx
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_COMPAT = 0x0004;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;
inline constexpr UINT DI_NOMIRROR = 0x0010;

// ---- system metrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38;
inline constexpr int SM_CYICONSPACING = 39;
inline constexpr int SM_MENUDROPALIGNMENT = 40;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXMENUSIZE = 54;
inline constexpr int SM_CYMENUSIZE = 55;
inline constexpr int SM_CXMINIMIZED = 57;
inline constexpr int SM_CYMINIMIZED = 58;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin can be negative when a monitor stands left of or above the primary one. The right
// edge is origin plus width: -1920 and 3840 give 1920.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_SAMEDISPLAYFORMAT = 81;
inline constexpr int SM_CXFOCUSBORDER = 83;
inline constexpr int SM_CYFOCUSBORDER = 84;
inline constexpr int SM_REMOTESESSION = 0x1000;
// Added to SM_CXSIZEFRAME for the full thickness of a resizable frame; with 4 and 4 the border is
// 8 wide.
inline constexpr int SM_CXPADDEDBORDER = 92;

// ---- SystemParametersInfoW
inline constexpr UINT SPI_GETBEEP = 0x0001;
inline constexpr UINT SPI_GETMOUSE = 0x0003;
inline constexpr UINT SPI_GETBORDER = 0x0005;
inline constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
// Reads or writes depending on pvParam: with a pointer the spacing is stored there, with null
// uiParam becomes the new spacing. SPI_ICONVERTICALSPACING works alike.
inline constexpr UINT SPI_ICONHORIZONTALSPACING = 0x000D;
inline constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
inline constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
inline constexpr UINT SPI_ICONVERTICALSPACING = 0x0018;
inline constexpr UINT SPI_GETICONTITLEWRAP = 0x0019;
inline constexpr UINT SPI_GETMENUDROPALIGNMENT = 0x001B;
inline constexpr UINT SPI_SETDOUBLECLKWIDTH = 0x001D;
inline constexpr UINT SPI_SETDOUBLECLKHEIGHT = 0x001E;
inline constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
inline constexpr UINT SPI_SETDOUBLECLICKTIME = 0x0020;
inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr UINT SPI_SETNONCLIENTMETRICS = 0x002A;
inline constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
inline constexpr UINT SPI_SETHIGHCONTRAST = 0x0043;
inline constexpr UINT SPI_GETKEYBOARDPREF = 0x0044;
inline constexpr UINT SPI_GETSCREENREADER = 0x0046;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
// One below its getter, while the other pairs listed here have the setter one above. Do not
// compute a setter from a getter.
inline constexpr UINT SPI_SETWORKAREA = 0x002F;
inline constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
inline constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
inline constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
inline constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
inline constexpr UINT SPI_SETWHEELSCROLLLINES = 0x0069;
inline constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
inline constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;
inline constexpr UINT SPI_SETWHEELSCROLLCHARS = 0x006D;
inline constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
inline constexpr UINT SPI_GETMENUANIMATION = 0x1002;
inline constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
inline constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
inline constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
inline constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
inline constexpr UINT SPI_SETKEYBOARDCUES = 0x100B;
inline constexpr UINT SPI_GETHOTTRACKING = 0x100E;
inline constexpr UINT SPI_GETMENUFADE = 0x1012;
inline constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
inline constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
inline constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
inline constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
inline constexpr UINT SPI_GETUIEFFECTS = 0x103E;
inline constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
inline constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
inline constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
inline constexpr UINT SPI_GETCARETWIDTH = 0x2006;
// The new value is passed in pvParam itself, cast to a pointer, not through an address.
// SPI_SETFOREGROUNDLOCKTIMEOUT does the same, while older actions such as SPI_SETWHEELSCROLLLINES
// use uiParam.
inline constexpr UINT SPI_SETCARETWIDTH = 0x2007;
inline constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
inline constexpr UINT SPI_GETFOCUSBORDERHEIGHT = 0x2010;
inline constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
inline constexpr UINT SPIF_SENDCHANGE = 0x0002;
inline constexpr UINT SPIF_SENDWININICHANGE = SPIF_SENDCHANGE;
inline constexpr DWORD HCF_HIGHCONTRASTON = 0x00000001;

// ---- monitors
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
// With this or MONITOR_DEFAULTTONEAREST a lookup off every monitor still yields one;
// MONITOR_DEFAULTTONULL returns null, which the caller has to handle.
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
inline constexpr int CCHDEVICENAME = 32;

// ---- structures
struct MSG {
    // Null for messages posted to the thread itself. DispatchMessageW has no window procedure to
    // call for them, so the loop must handle them beforehand.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Milliseconds in 32 bits, which wrap after about 49.7 days. Subtract and compare the unsigned
    // difference: from 0xFFFFFFFB to 5 gives 10, while a direct comparison gets the order wrong.
    DWORD time = 0;
    // Screen coordinates of the pointer when the message was made, while lParam of a client mouse
    // message is relative to the client area.
    POINT pt{};
};
using LPMSG = MSG*;

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // Counted in bytes and zeroed for each new window. Storing a pointer there takes
    // sizeof(LONG_PTR) bytes, read back with GetWindowLongPtrW at an offset from 0.
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    // Either a brush or a system colour index plus 1 cast to HBRUSH; the extra 1 keeps index 0
    // apart from null. Null means the window paints its own background.
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    // May be an atom from MAKEINTATOM, so check with IS_INTRESOURCE before reading it as text.
    LPCWSTR lpszClassName = nullptr;
};

struct WNDCLASSEXW {
    // Filled in by the default initialiser, where the type already counts as complete. Clearing
    // the structure with memset wipes it out and the size has to be set again; the same holds for
    // the other structures that start with a size.
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

// Pointed to by lParam of WM_NCCREATE and WM_CREATE. The fields are the arguments of
// CreateWindowExW in reverse, so cy stands before cx and y before x, which matters when filling it
// by position.
struct CREATESTRUCTW {
    // The last argument of CreateWindowExW, unchanged. Window procedures usually take their object
    // from here in WM_NCCREATE and keep it under GWLP_USERDATA for later messages.
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    // Tells which other fields count: with SWP_NOSIZE ignore cx and cy, with SWP_NOMOVE ignore x
    // and y.
    UINT flags = 0;
};

struct STYLESTRUCT {
    DWORD styleOld = 0;
    // Can still be altered during WM_STYLECHANGING; in WM_STYLECHANGED the change is done. wParam
    // says whether GWL_STYLE or GWL_EXSTYLE is meant.
    DWORD styleNew = 0;
};

struct NCCALCSIZE_PARAMS {
    // On entry: the proposed window, the old window and the old client area. On return the first
    // is the new client area, so the handler overwrites its own input and must save what it still
    // needs.
    RECT rgrc[3]{};
    WINDOWPOS* lppos = nullptr;
};

// Arrives filled with the defaults, so a handler changes just the limits it cares about.
struct MINMAXINFO {
    POINT ptReserved{};
    POINT ptMaxSize{};
    POINT ptMaxPosition{};
    POINT ptMinTrackSize{};
    POINT ptMaxTrackSize{};
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition{};
    POINT ptMaxPosition{};
    // The restored position, kept while the window is minimised or maximised. On Windows it is
    // relative to the work area unless the window has WS_EX_TOOLWINDOW, so mixing it with
    // GetWindowRect makes a window creep when a bar occupies the top or left edge.
    RECT rcNormalPosition{};
};

struct PAINTSTRUCT {
    // Valid between BeginPaint and EndPaint, which must get the same structure. It is not released
    // with ReleaseDC.
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{};
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32]{};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    // The thumb's size, which also limits the position to nMax - nPage + 1. With 0 to 99 and a
    // page of 10 the last position is 90, since nMax is itself included.
    UINT nPage = 0;
    int nPos = 0;
    // Filled by GetScrollInfo while the thumb is dragged and ignored when setting.
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

struct NONCLIENTMETRICSW {
    UINT cbSize = sizeof(NONCLIENTMETRICSW);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTW lfCaptionFont{};
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTW lfSmCaptionFont{};
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTW lfMenuFont{};
    LOGFONTW lfStatusFont{};
    LOGFONTW lfMessageFont{};
    int iPaddedBorderWidth = 0;
};

struct HIGHCONTRASTW {
    UINT cbSize = sizeof(HIGHCONTRASTW);
    DWORD dwFlags = 0;
    LPWSTR lpszDefaultScheme = nullptr;
};

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor{};
    RECT rcWork{};
    DWORD dwFlags = 0;
};
// Repeats the fields of MONITORINFO in the same order, so GetMonitorInfoW can take either through
// one pointer type. Since it does not derive from it, callers need a cast, and cbSize alone shows
// that szDevice may be written.
struct MONITORINFOEXW {
    DWORD cbSize = sizeof(MONITORINFOEXW);
    RECT rcMonitor{};
    RECT rcWork{};
    DWORD dwFlags = 0;
    WCHAR szDevice[CCHDEVICENAME]{};
};

struct ICONINFO {
    // TRUE for an icon, whose hot spot is its centre; FALSE for a cursor, which uses xHotspot and
    // yHotspot.
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    // Without hbmColor this bitmap has double height, the AND mask above the XOR mask: a 32 by 32
    // monochrome cursor needs 32 by 64.
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// A request for one notification. After WM_MOUSELEAVE or WM_MOUSEHOVER has come the tracking is
// over, so it is usually renewed on the next WM_MOUSEMOVE.
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
// Combined with the kind to cancel: 0x80000002 withdraws a leave request.
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// ---- the clipboard (clipboard.cpp)
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_SYLK = 4;
inline constexpr UINT CF_DIF = 5;
inline constexpr UINT CF_TIFF = 6;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_PENDATA = 10;
inline constexpr UINT CF_RIFF = 11;
inline constexpr UINT CF_WAVE = 12;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr UINT CF_HDROP = 15;
inline constexpr UINT CF_LOCALE = 16;
inline constexpr UINT CF_DIBV5 = 17;
inline constexpr UINT CF_OWNERDISPLAY = 0x0080;
inline constexpr UINT CF_DSPTEXT = 0x0081;
inline constexpr UINT CF_DSPBITMAP = 0x0082;
inline constexpr UINT CF_DSPMETAFILEPICT = 0x0083;
inline constexpr UINT CF_DSPENHMETAFILE = 0x008E;
// Both ends are included. The range lies below 0xC000, where registered formats begin, so the two
// cannot clash.
inline constexpr UINT CF_PRIVATEFIRST = 0x0200;
inline constexpr UINT CF_PRIVATELAST = 0x02FF;
inline constexpr UINT CF_GDIOBJFIRST = 0x0300;
inline constexpr UINT CF_GDIOBJLAST = 0x03FF;
// Asks the owner for a format it promised with null data. The owner answers with SetClipboardData
// and must not open the clipboard, because the window asking for the data has it open.
inline constexpr UINT WM_RENDERFORMAT = 0x0305;
// Sent when the owner is about to be destroyed. Here it does have to open the clipboard itself
// before supplying the promised formats, which would otherwise be lost.
inline constexpr UINT WM_RENDERALLFORMATS = 0x0306;
inline constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
inline constexpr UINT WM_CLIPBOARDUPDATE = 0x031D;
// ---- keyboard: layouts, virtual keys, key data and input methods
struct HKL__;
using HKL = HKL__*;  // low word: the layout's language; high word: the layout

inline constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
inline constexpr UINT WM_IME_SETCONTEXT = 0x0281;
inline constexpr UINT WM_IME_NOTIFY = 0x0282;
inline constexpr UINT WM_IME_CHAR = 0x0286;

inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_SNAPSHOT = 0x2C;
// The digits are contiguous, so digit 7 is 0x67. They are reported with Num Lock on; otherwise the
// same keys come as VK_HOME, VK_UP and so on.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_F13 = 0x7C;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_VOLUME_MUTE = 0xAD;
inline constexpr int VK_VOLUME_DOWN = 0xAE;
inline constexpr int VK_VOLUME_UP = 0xAF;
inline constexpr int VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr int VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr int VK_MEDIA_STOP = 0xB2;
inline constexpr int VK_MEDIA_PLAY_PAUSE = 0xB3;
// Which character the numbered OEM keys produce depends on the layout. The plus, comma, minus and
// period codes keep their character in all layouts.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_8 = 0xDF;
inline constexpr int VK_OEM_102 = 0xE2;
// Stands in for the real key when an input method has taken it, so shortcut handling should not
// act on it.
inline constexpr int VK_PROCESSKEY = 0xE5;
inline constexpr int VK_PACKET = 0xE7;

// Bits of the key data (lParam) of key messages, in its high word.
inline constexpr WORD KF_EXTENDED = 0x0100;
inline constexpr WORD KF_DLGMODE = 0x0800;
inline constexpr WORD KF_MENUMODE = 0x1000;
inline constexpr WORD KF_ALTDOWN = 0x2000;
inline constexpr WORD KF_REPEAT = 0x4000;
// Bit 31 of lParam. For 0xC01E0001 the high word is 0xC01E: KF_UP and KF_REPEAT are set, the scan
// code is 0x1E in the low byte, and the repeat count in the low word is 1.
inline constexpr WORD KF_UP = 0x8000;

// keybd_event flags.
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
// Without this flag the call is a press, so a full keystroke takes two calls; leaving out the
// second keeps the key down in the keyboard state.
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// MapVirtualKey kinds.
inline constexpr UINT MAPVK_VK_TO_VSC = 0;
inline constexpr UINT MAPVK_VSC_TO_VK = 1;
// The result's top bit marks a dead key, so mask it off before using the value as a character.
inline constexpr UINT MAPVK_VK_TO_CHAR = 2;
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
inline constexpr UINT MAPVK_VK_TO_VSC_EX = 4;

// ActivateKeyboardLayout.
inline HKL const HKL_PREV = reinterpret_cast<HKL>(uintptr_t(0));
// A marker, not a layout. HKL_PREV is null, so a handle left unset and passed to
// ActivateKeyboardLayout asks for the previous layout.
inline HKL const HKL_NEXT = reinterpret_cast<HKL>(uintptr_t(1));
inline constexpr UINT KLF_ACTIVATE = 0x00000001;
inline constexpr UINT KLF_REORDER = 0x00000008;
inline constexpr UINT KLF_SETFORPROCESS = 0x00000100;
