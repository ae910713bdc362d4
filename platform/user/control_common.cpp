// What the standard controls share: their records, the global classes,
// notifications, colours, fonts and keyboard cues.

#include <algorithm>
#include <unordered_map>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_api.h"

namespace vlx::platform::user {

namespace {

// Control windows belong to the thread that made them, and so do their records.
std::unordered_map<HWND, std::shared_ptr<TControlState>>& Records() {
    // Each thread has its own map, so looking up a window from a thread other than its creator
    // finds no record, and the map needs no lock.
    thread_local std::unordered_map<HWND, std::shared_ptr<TControlState>> records;
    return records;
}

// CS_GLOBALCLASS is added here so that a call in the table below can't leave it out.
void RegisterOne(ATOM atom, LPCWSTR name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterSystemClass(atom, wc);
}

}  // namespace

void RegisterControlClasses() {
    // The initialiser of a local static runs once, even if several threads arrive together. Later
    // calls fall straight through, so it may be called before every use of a class.
    static const bool registered = [] {
        RegisterOne(kButtonClassAtom, u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
        RegisterOne(kStaticClassAtom, u"Static", StaticProc, CS_DBLCLKS);
        RegisterOne(kEditClassAtom, u"Edit", EditProc, CS_DBLCLKS);
        RegisterOne(kListBoxClassAtom, u"ListBox", ListBoxProc, CS_DBLCLKS);
        RegisterOne(kScrollBarClassAtom, u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
        RegisterOne(kComboBoxClassAtom, u"ComboBox", ComboBoxProc, CS_DBLCLKS);
        // The dialog class, with room for the dialog's values (DWLP_*).
        WNDCLASSEXW dialog{};
        dialog.cbSize = sizeof dialog;
        dialog.style = CS_DBLCLKS | CS_GLOBALCLASS;
        dialog.lpfnWndProc = DefDlgProcW;
        dialog.cbWndExtra = DLGWINDOWEXTRA;
        dialog.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        dialog.lpszClassName = u"#32770";
        RegisterSystemClass(kDialogClassAtom, dialog);
        // The common controls, by name.
        for (const auto& [name, proc] : {std::pair<LPCWSTR, WNDPROC>{PROGRESS_CLASSW, ProgressProc},
                                         std::pair<LPCWSTR, WNDPROC>{UPDOWN_CLASSW, UpDownProc},
                                         std::pair<LPCWSTR, WNDPROC>{WC_TABCONTROLW, TabControlProc},
                                         std::pair<LPCWSTR, WNDPROC>{TRACKBAR_CLASSW, TrackBarProc}}) {
            // Unlike the classes above, these get no fixed atom and are reached by name.
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = proc;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = name;
            RegisterClassExW(&wc);
        }
        return true;
    }();
    (void)registered;
}

// Returns an owning copy. A caller that keeps it can still read Dead after a message has destroyed
// the window.
std::shared_ptr<TControlState> ControlStateOf(HWND hwnd) {
    auto& records = Records();
    const auto it = records.find(hwnd);
    return it == records.end() ? nullptr : it->second;
}

void AttachControlState(HWND hwnd, std::shared_ptr<TControlState> state) { Records()[hwnd] = std::move(state); }

void DetachControlState(HWND hwnd) {
    auto& records = Records();
    const auto it = records.find(hwnd);
    if (it == records.end()) return;
    // Set before the entry goes, because code further up the stack may still hold the record and
    // tests Dead after each notification.
    it->second->Dead = true;
    records.erase(it);
}

UINT_PTR ControlId(HWND hwnd) { return UINT_PTR(GetWindowLongPtrW(hwnd, GWLP_ID)); }

namespace {

// Null without a record, and also once the listening window is gone, so callers then fall back to
// the real parent.
HWND Listener(HWND hwnd) {
    const auto state = ControlStateOf(hwnd);
    return state && IsWindow(state->Listener) ? state->Listener : nullptr;
}

}  // namespace

HWND ControlParent(HWND hwnd) {
    const HWND listener = Listener(hwnd);
    return listener ? listener : GetParent(hwnd);
}

void NotifyParent(HWND hwnd, WORD code) {
    HWND parent = Listener(hwnd);
    if (!parent) {
        parent = GetParent(hwnd);
        // Without a listener, only child windows notify.
        if (!parent || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) return;
    }
    // The id goes in the low word and the code in the high word: id 5 with EN_CHANGE (0x0300)
    // gives 0x03000005. The send is synchronous, so the handler can destroy the control before
    // this returns.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(ControlId(hwnd)), code), reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH ControlColors(HWND hwnd, HDC hdc, UINT ctlColorMsg) {
    HWND parent = Listener(hwnd);
    if (!parent) parent = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    const WPARAM w = reinterpret_cast<WPARAM>(hdc);
    const LPARAM l = reinterpret_cast<LPARAM>(hwnd);
    LRESULT brush = parent ? SendMessageW(parent, ctlColorMsg, w, l) : 0;
    // A parent that returns zero leaves the choice to the default handling. The window is checked
    // again because the parent ran in between.
    if (!brush || !IsWindow(hwnd)) brush = DefWindowProcW(hwnd, ctlColorMsg, w, l);
    return reinterpret_cast<HBRUSH>(brush);
}

HFONT ControlFont(const TControlState& state) {
    // The fallback is not stored in the record, so WM_GETFONT still answers null until a font is
    // set.
    return state.Font ? state.Font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

WORD UiStateOf(HWND hwnd) { return WORD(SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0)); }

void ShowFocusCues(HWND hwnd) {
    // Sent only while the cue is hidden, which saves a round of messages on every later key.
    if (UiStateOf(hwnd) & UISF_HIDEFOCUS)
        SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

std::u16string WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    // One unit more than the length, for the terminator. The resize then drops it, along with any
    // excess if fewer characters were copied.
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(std::max(0, GetWindowTextW(hwnd, text.data(), length + 1))));
    return text;
}

// Returns true if the message was handled. Otherwise `result` is left untouched and the caller
// goes on with its own cases.
bool HandleFontMessage(TControlState& state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_SETFONT) {
        state.Font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(state.Hwnd, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        result = reinterpret_cast<LRESULT>(state.Font);
        return true;
    }
    return false;
}

}  // namespace vlx::platform::user
