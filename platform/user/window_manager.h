#pragma once
// Inside the window layer: the records of classes and windows, and the calls
// its parts make to each other. Nothing outside platform/user and
// platform/display includes this header.
//
// A window belongs to the thread that made it, and only that thread reads
// or changes its record; the handle table itself is locked, so that other
// threads can post to a window. Handles are never reused while the process
// runs, so a stale handle reads as no window.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/region.h"
#include "platform/kernel/errors.h"
#include "platform/user/user_defs.h"

namespace vlx::platform::user {

class TThreadQueue;  // queue.h
struct TKeyInput;    // input.h

struct TWindowClass {
    ATOM Atom = 0;
    std::u16string Name;
    UINT Style = 0;
    WNDPROC Proc = nullptr;
    int ClsExtra = 0;
    int WndExtra = 0;
    HINSTANCE Instance = nullptr;
    HICON Icon = nullptr;
    HICON IconSm = nullptr;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;  // a brush, or a system colour index + 1
    std::u16string MenuName;
    uintptr_t MenuId = 0;  // a menu named by resource id instead
    std::vector<uint8_t> Extra;
    int WindowCount = 0;  // live windows of the class (a class in use is not unregistered)
};

// The class of a name or an atom (MAKEINTATOM); nullptr when none.
std::shared_ptr<TWindowClass> FindClass(LPCWSTR nameOrAtom);

// A window scroll bar (WS_HSCROLL, WS_VSCROLL) of a window.
struct TScrollBarState {
    int Min = 0;
    int Max = 100;
    UINT Page = 0;
    int Pos = 0;
    int TrackPos = 0;
    bool Shown = false;  // follows WS_HSCROLL / WS_VSCROLL
    UINT Disabled = 0;   // ESB_DISABLE_* arrows
    bool Tracking = false;
    bool Made = false;  // set once by a call: GetScrollInfo answers even without the style
};

struct TWindowProp {
    ATOM Atom = 0;        // a property named by atom
    std::u16string Name;  // else by string
    HANDLE Data = nullptr;
};

struct TWindow {
    HWND Handle = nullptr;
    std::shared_ptr<TWindowClass> Class;
    WNDPROC Proc = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    DWORD ThreadId = 0;
    std::shared_ptr<TThreadQueue> Queue;

    // The tree. Children are kept in z-order, the topmost first; top-level
    // windows hang under the desktop window the same way, with the
    // WS_EX_TOPMOST band first.
    TWindow* Parent = nullptr;  // the desktop window for top-level windows
    HWND Owner = nullptr;       // owner of a popup or overlapped window
    std::vector<TWindow*> Children;

    // Rectangles in the parent's client coordinates (screen coordinates for
    // top-level windows): the whole window and its client area.
    RECT Window{};
    RECT Client{};

    UINT_PTR Id = 0;  // child windows: the control id; others: the menu
    LONG_PTR UserData = 0;
    HINSTANCE Instance = nullptr;
    std::vector<uint8_t> Extra;  // cbWndExtra bytes
    std::u16string Text;
    std::vector<TWindowProp> Props;
    HICON IconBig = nullptr;
    HICON IconSmall = nullptr;
    HFONT Font = nullptr;  // kept for WM_GETFONT of windows without their own handling
    WORD UiState = 0;      // UISF_HIDEFOCUS, UISF_HIDEACCEL: keyboard cues hidden

    // Life.
    bool Created = false;      // WM_NCCREATE answered
    bool Destroying = false;   // DestroyWindow has begun
    bool DestroySent = false;  // WM_DESTROY was sent
    bool Destroyed = false;    // out of the tree and the handle table
    int SendDepth = 0;         // messages being handled by this window right now

    // Showing and placement.
    RECT NormalRect{};  // restored position (parent coordinates)
    POINT MinPosition{-1, -1};
    POINT MaxPosition{-1, -1};
    bool RestoreToMaximized = false;
    bool ShownOnce = false;
    HWND LastActivePopup = nullptr;
    bool NcActive = false;         // the caption draws active (WM_NCACTIVATE)
    bool HiddenWithOwner = false;  // hidden while its owner is minimised
    HWND LastFocus = nullptr;      // top-level windows: the focus when the window was last deactivated

    // Painting: the region still to be painted, in client coordinates.
    gdi::TRegion Update;
    bool UpdateErase = false;    // WM_ERASEBKGND owed with the next BeginPaint
    bool NcPaintNeeded = false;  // WM_NCPAINT owed with the next BeginPaint
    bool InternalPaint = false;  // RDW_INTERNALPAINT: a WM_PAINT even with nothing to paint
    bool RedrawOff = false;      // WM_SETREDRAW FALSE
    bool InPaint = false;        // between BeginPaint and EndPaint
    HDC OwnDC = nullptr;         // CS_OWNDC
    // Top-level windows: the pixels of the whole window (non-client area
    // included), 32-bit, top-down. Children draw into their top-level
    // window's image.
    std::shared_ptr<gdi::TBitmap> Image;
    int PresentCount = 0;  // times the image was handed to the display

    // Window scroll bars.
    TScrollBarState HScroll;
    TScrollBarState VScroll;

    bool IsChild() const { return (Style & WS_CHILD) != 0; }
    bool IsVisibleFlag() const { return (Style & WS_VISIBLE) != 0; }
    bool IsEnabledFlag() const { return (Style & WS_DISABLED) == 0; }
};

// ---- the handle table and the tree (windows.cpp)
// The window of a live handle; nullptr for stale, destroyed or foreign handles.
TWindow* WindowOf(HWND hwnd);
// Keeps a window's record alive while a message is handled, so a window
// destroyed inside its own handler is freed only after the handler returns.
std::shared_ptr<TWindow> RefOf(HWND hwnd);
TWindow& Desktop();
// The top-level window that a window belongs to (itself for top-level windows).
TWindow& TopLevelOf(TWindow& window);
bool IsTopLevel(const TWindow& window);
// Visible itself and every ancestor up to the desktop.
bool IsShowing(const TWindow& window);
// Enabled itself and every ancestor up to its top-level window.
bool IsEnabledDeep(const TWindow& window);
// Top-level windows of the program in z-order, the topmost first.
std::vector<TWindow*> TopLevelWindows();
// The window of a handle that the calling thread may change; sets the error
// (ERROR_INVALID_WINDOW_HANDLE, or `otherThreadError` for another thread's
// window) and answers nullptr otherwise.
TWindow* OwnWindow(HWND hwnd, DWORD otherThreadError = ERROR_ACCESS_DENIED);
// Number of live windows (for tests and leak checks).
size_t LiveWindowCount();

// ---- atoms (atoms.cpp)
// A name in the form that atoms, and the names of windows, are compared in:
// upper case by the invariant rules, so that case does not matter.
std::u16string FoldedName(std::u16string_view name);

// ---- coordinates (window_pos.cpp)
// The screen position of a window's client origin and of its window origin.
POINT ClientOriginOnScreen(const TWindow& window);
POINT WindowOriginOnScreen(const TWindow& window);
// Offsets of a window's client and window origins inside its top-level
// window's image.
POINT ClientOriginInImage(const TWindow& window);
POINT WindowOriginInImage(const TWindow& window);
// The deepest visible window at a screen point, for mouse input: children
// are searched in z-order; disabled children leave the point to their
// parent; WM_NCHITTEST answers HTTRANSPARENT pass it on. Sets `hit` to the
// chosen window's hit-test code; a disabled top-level window is chosen
// with HTERROR and is not asked. nullptr when no window of the program is
// there.
TWindow* HitTestWindow(POINT screen, LRESULT& hit);
// The frame sizes that the style gives (border, edges, caption, menu), as
// AdjustWindowRectEx adds them; scroll bars are not part of them.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu);
// The size within the tracking limits that WM_GETMINMAXINFO gives, for
// top-level windows with a sizing frame or a caption; other windows keep
// the size asked.
SIZE FitTrackingLimits(TWindow& window, SIZE size);
// A window rectangle at (x, y) of the size given, kept within the 16-bit
// range of window positions and sizes (WM_MOVE and WM_SIZE carry them so).
RECT ClampedWindowRect(int x, int y, int64_t width, int64_t height);
// Recomputes the client rectangle through WM_NCCALCSIZE.
void RecalcClientRect(TWindow& window);
// Puts a window in the minimised (WS_MINIMIZE), maximised (WS_MAXIMIZE) or
// normal (0) state at the place of that state; `swpFlags` say whether it is
// shown, hidden or left as it is, and whether it is activated.
void SetMinMaxState(TWindow& window, DWORD state, UINT swpFlags);

// The default handling of WM_SHOWWINDOW: an owned popup hides while its
// owner is minimised (SW_PARENTCLOSING) and comes back with it
// (SW_PARENTOPENING).
LRESULT DefShowWindow(TWindow& window, WPARAM show, LPARAM status);

// ---- the queue (queue.cpp)
// The calling thread's queue, made on first use.
std::shared_ptr<TThreadQueue> CurrentThreadQueue();
// Sends a message to a window of this thread: re-entrant, with a depth limit
// that ends runaway recursion with a clear error instead of a stack overflow.
LRESULT SendToWindow(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues mouse or key input for a window's thread, behind posted messages.
void PostInput(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam, POINT screen, DWORD time);
// Wakes the thread's message loop (a paint, a timer or work became due).
void WakeThread(DWORD threadId);
// Drops every queued message for a destroyed window.
void RemoveQueuedMessages(HWND hwnd);
// The calling thread's queue (CurrentThreadQueue without the look-up).
TThreadQueue& ThisThreadQueue();
// Whether a message for `msgHwnd` passes the filter of PeekMessageW: the
// window with its descendants (nullptr: any; HWND(-1): only messages
// without a window) and the
// range of message numbers (0, 0: all; a minimum above the maximum excludes
// the numbers between them).
bool PassesFilter(HWND msgHwnd, UINT msg, HWND filter, UINT filterMin, UINT filterMax);

// ---- painting (paint.cpp)
// The window of the thread that needs WM_PAINT next: top-level windows in
// z-order, each parent before its children, children from the bottom of the
// z-order up; nullptr when none.
TWindow* NextWindowToPaint(DWORD threadId);
bool ThreadNeedsPaint(DWORD threadId);
// Invalidation after a window moved, was sized, shown or hidden; oldWindow
// is the window rectangle before, in parent coordinates.
void WindowGeometryChanged(TWindow& window, const RECT& oldWindow, const RECT& oldClient, UINT swpFlags);
void WindowShowChanged(TWindow& window, bool shown);
// (Re)allocates a top-level window's image for its size.
void EnsureImage(TWindow& top);
// Hands the changed parts of top-level images to the display (at idle).
void PresentDirtyImages();
// The visible region of a window in its top-level image's coordinates:
// the client area (or the whole window), cut by ancestors, by siblings
// above it when it clips siblings, and by children when it clips them.
gdi::TRegion VisibleRegion(const TWindow& window, bool wholeWindow, bool clipChildren, bool clipSiblings);
// Called before a window leaves the tree.
void ForgetPaint(TWindow& window);

// ---- timers (timers.cpp)
// Takes the earliest due timer of the thread as a WM_TIMER message.
bool TakeDueTimer(DWORD threadId, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg);
// The clock time of the thread's next timer; UINT64_MAX when none.
uint64_t NextTimerDue(DWORD threadId);
void ForgetTimers(HWND hwnd);
// The clock time of the calling thread's next timer that the filter admits.
uint64_t NextTimerDueFor(HWND filter, UINT filterMin, UINT filterMax);
// Whether `proc` is the callback of a live timer (hwnd, id) of the calling
// thread: DispatchMessageW calls no other function from a WM_TIMER.
bool IsLiveTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// ---- hot keys (hotkeys.cpp)
// When a key press matches a registered hot key, posts WM_HOTKEY and
// answers true (the key then makes no key message).
bool TakeHotKey(int vk, UINT modifiers, bool repeat = false);
void ForgetHotKeys(HWND hwnd);

// ---- focus and activation (focus.cpp)
// Activation by a mouse click on a window; false when the click is eaten.
bool ActivateByClick(TWindow& target, LRESULT hit, UINT msg);
// A top-level window was shown or hidden: activate it or another window.
void ActivationAfterShow(TWindow& top, bool shown, bool activate);
void ForgetFocus(TWindow& window);  // focus, activation and capture leave a window going away
HWND FocusWindow();                 // of the calling thread

// ---- mouse (mouse.cpp)
void ForgetMouse(TWindow& window);
// Current key flags of the mouse messages (MK_*), from the button and key state.
WPARAM MouseKeyFlags();
void SetKeyDown(int vk, bool down);  // the key state that input changes
POINT PointerPosition();
bool MouseButtonsSwapped();  // SwapMouseButton's state, for SM_SWAPBUTTON
// Input from the display waits, in order, until its thread has taken the
// input messages before it; only then is it routed (capture, hit testing,
// focus), so that it finds the windows and capture those messages made.
// PeekMessageW calls DeliverPendingInput before it looks at the input;
// answers whether anything was routed.
bool DeliverPendingInput();
void QueueKeyInput(const TKeyInput& input);
// ---- keys (keys.cpp)
// Turns one key input into a hot key or a key message for the focus window.
void RouteKey(const TKeyInput& input, DWORD time);

// ---- caret (caret.cpp)
// Hides the caret while a window is painted and shows it again after.
void CaretHideForPaint(TWindow& window);
void CaretShowAfterPaint(TWindow& window);
// The window's pixels in `scroll` (client coordinates) moved by (dx, dy):
// a caret there moves with them. Called while the caret is hidden for it.
void CaretScrolled(TWindow& window, const RECT& scroll, int dx, int dy);
// Blinks the caret when its time has come; the clock time of the next blink
// (UINT64_MAX when no caret blinks).
uint64_t CaretTick(DWORD threadId);
void ForgetCaret(HWND hwnd);

// ---- cursors and icons (cursors.cpp)
// The default handling of WM_SETCURSOR for a client-area or frame hit;
// `mouseMsg` is the mouse message that asked (HIWORD of its lParam), so
// that a button press on HTERROR beeps.
void SetCursorForHit(TWindow& window, LRESULT hit, UINT mouseMsg = 0);
LRESULT DefIconMessage(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- window scroll bars (scroll_bars.cpp)
void PaintWindowScrollBars(TWindow& window, HDC windowDC);
// WM_NCLBUTTONDOWN on HTHSCROLL or HTVSCROLL: tracks the click in a modal
// loop and sends WM_HSCROLL or WM_VSCROLL.
void TrackWindowScrollBar(TWindow& window, int bar, POINT screen);
// The rectangles of the window's scroll bars in window coordinates (empty when hidden).
RECT ScrollBarRect(const TWindow& window, int bar);

// ---- the non-client area (nonclient.cpp)
LRESULT DefNcCalcSize(TWindow& window, WPARAM wParam, LPARAM lParam);
LRESULT DefNcHitTest(TWindow& window, POINT screen);
void DefNcPaint(TWindow& window, HRGN region);
LRESULT DefNcActivate(TWindow& window, WPARAM wParam);
LRESULT DefNcButtonDown(TWindow& window, WPARAM hit, LPARAM screenPoint);
LRESULT DefNcButtonDblClk(TWindow& window, WPARAM hit, LPARAM screenPoint);
LRESULT DefSysCommand(TWindow& window, WPARAM command, LPARAM lParam);

// ---- the clipboard (clipboard.cpp)
// A window going away (before WM_DESTROY): as owner it renders its delayed
// formats (WM_RENDERALLFORMATS) and gives up the clipboard; it closes the
// clipboard it holds open and leaves the viewers and listeners.
void ForgetClipboard(TWindow& window);
// ---- input methods (ime.cpp)
// The default handling of WM_IME_COMPOSITION (a result string becomes
// WM_IME_CHAR messages) and WM_IME_CHAR (a WM_CHAR).
LRESULT DefImeMessage(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the clock (display driver): milliseconds that timers, the caret and
// message times run on.
uint64_t Now();

}  // namespace vlx::platform::user
