#pragma once
// Inside the window layer: what the standard controls share. Each control
// keeps its state in a record tied to its window handle, so that a program
// that superclasses or subclasses the window still reaches it through the
// control's procedure.

#include <memory>
#include <string>

#include "platform/gdi/text_api.h"
#include "platform/user/control_defs.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"

namespace vlx::platform::user {

// Registers the global control classes with their fixed atoms (once;
// CreateWindowExW and GetClassInfoExW call it before looking a class up).
void RegisterControlClasses();
// Registers one global class under its fixed atom and name.
ATOM RegisterSystemClass(ATOM atom, const WNDCLASSEXW& wc);

// The procedures of the classes (control_button.cpp, control_static.cpp).
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- control_common.cpp
struct TControlState {
    HWND Hwnd = nullptr;
    HFONT Font = nullptr;  // WM_SETFONT; nullptr: the default GUI font
    bool Dead = false;     // the window is gone: stop after any outgoing message
    // Who hears what the control tells its parent, when that is not the
    // parent: the combo box of a drop-down list, which is a popup window.
    HWND Listener = nullptr;
    virtual ~TControlState() = default;
};

// The record of a control window, made on first use by `make`; kept alive
// by the returned pointer even when the window is destroyed meanwhile.
std::shared_ptr<TControlState> ControlStateOf(HWND hwnd);
void AttachControlState(HWND hwnd, std::shared_ptr<TControlState> state);
// WM_NCDESTROY: the record is marked dead and forgotten.
void DetachControlState(HWND hwnd);

template <class T>
std::shared_ptr<T> StateOf(HWND hwnd) {
    auto state = std::dynamic_pointer_cast<T>(ControlStateOf(hwnd));
    if (!state) {
        state = std::make_shared<T>();
        state->Hwnd = hwnd;
        AttachControlState(hwnd, state);
    }
    return state;
}

// The control's id as its parent knows it (pointer-sized).
UINT_PTR ControlId(HWND hwnd);
// The window a control reports to: its listener, else its parent.
HWND ControlParent(HWND hwnd);
// WM_COMMAND with a notification code to the parent (or the listener).
void NotifyParent(HWND hwnd, WORD code);
// What a combo box's drop-down list tells its combo box beyond the LBN_
// codes: an item was chosen by the mouse, the list is to close unchosen,
// the mouse button was let go (the drop button pops up again).
inline constexpr WORD kComboListChosen = 0x7F01;
inline constexpr WORD kComboListCancelled = 0x7F02;
inline constexpr WORD kComboListMouseUp = 0x7F03;
// Asks the parent for the control's colours (a WM_CTLCOLOR* message) into
// `hdc`; the default colours when it answers no brush.
HBRUSH ControlColors(HWND hwnd, HDC hdc, UINT ctlColorMsg);
// The font a control draws with.
HFONT ControlFont(const TControlState& state);
// The keyboard cues of the control's window (UISF_HIDEFOCUS, UISF_HIDEACCEL).
WORD UiStateOf(HWND hwnd);
// Keyboard input shows the focus rectangles of the whole top-level window.
void ShowFocusCues(HWND hwnd);
// The window text.
std::u16string WindowText(HWND hwnd);
// Common handling of WM_SETFONT and WM_GETFONT; true when `msg` was one.
bool HandleFontMessage(TControlState& state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace vlx::platform::user
