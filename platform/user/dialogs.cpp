// The dialog manager: dialogs made from templates (sizes in dialog units
// of the dialog's font), the dialog procedure behind DefDlgProcW, modal
// loops, and the keyboard of IsDialogMessageW. The tab order is the
// z-order of the controls, which is the order they were made in; children
// with WS_EX_CONTROLPARENT lend their controls to it.

#include <algorithm>
#include <cwctype>
#include <memory>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/resources.h"
#include "platform/user/beep.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_api.h"
#include "platform/user/dialog_template.h"

namespace vlx::platform::user {

namespace {

constexpr int kMaxNesting = 32;       // modal dialogs inside modal dialogs
constexpr int kMaxControlDepth = 16;  // WS_EX_CONTROLPARENT children inside one another
// Scale clamps its result to this range on both sides, so a huge value in a template cannot
// overflow the additions made to positions and sizes later.
constexpr int kMaxPixels = 32767;
// The length given to the reader for a template passed by pointer. It is an upper bound, not the
// template's real size.
constexpr size_t kMaxInMemoryTemplate = size_t(1) << 20;
constexpr UINT kQueryDragIcon = 0x0037;  // WM_QUERYDRAGICON

// State attached to a dialog window, which finds it again through DialogStateOf. It is held by
// shared pointer, so RunModal can still read Ended and Result after the window and its own
// reference are gone.
struct TDialogState final : TControlState {
    HFONT OwnFont = nullptr;  // made from the template, deleted with the dialog
    SIZE Base{};              // dialog base units: average width, height
    // Means something only while HasDefId is true. It is set from the first default push button of
    // the template or by DM_SETDEFID.
    WORD DefId = 0;
    bool HasDefId = false;
    bool Modal = false;
    // Set by EndDialog, which does not destroy the window. The modal loop tests it on each pass,
    // and CreateFromTemplate does not show a dialog that ended during WM_INITDIALOG.
    bool Ended = false;
    INT_PTR Result = 0;
    HWND DisabledOwner = nullptr;  // re-enabled when the dialog ends
    // The child that had the focus when the dialog was deactivated or hidden. It may have been
    // destroyed since, so RestoreFocus checks it before use.
    HWND SavedFocus = nullptr;
};

// Gives null both for a window without state and for one whose state belongs to another kind of
// control, so callers must test the result.
std::shared_ptr<TDialogState> DialogStateOf(HWND hwnd) {
    return std::dynamic_pointer_cast<TDialogState>(ControlStateOf(hwnd));
}

// Carries the dialog procedure from CreateFromTemplate to WM_NCCREATE in DefDlgProcW, because the
// creation parameter is already taken by the caller's own value. Being per thread, it cannot be
// picked up by a dialog made on another thread.
thread_local DLGPROC gPendingProc = nullptr;
// RunModal raises this on entry and must lower it on every way out after that, or the thread would
// slowly run out of nesting levels.
thread_local int gModalDepth = 0;

// MulDiv: rounded half away from zero.
int Scale(int value, int unit, int divisor) {
    // The product is formed in 64 bits, so it cannot overflow. For 7 units with unit 6 and divisor
    // 4, (42 + 2) / 4 gives 11, and -7 gives -11.
    const long long p = (long long)value * unit;
    const long long v = p >= 0 ? (p + divisor / 2) / divisor : -((-p + divisor / 2) / divisor);
    return int(std::clamp<long long>(v, -kMaxPixels, kMaxPixels));
}

SIZE BaseUnitsOf(HFONT font) {
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    static constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The old font goes back before the DC is released, so the caller may delete its font without
    // it still being selected.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Dividing the width of 52 letters by 26 gives twice the average, which is then halved with
    // rounding: 338 / 26 = 13, and (13 + 1) / 2 = 7. The floor of 1 keeps both units usable as
    // factors.
    return SIZE{std::max<LONG>(1, (size.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }
// A null window answers 0, which reads as a control that wants no keys. Passing the key and
// message lets a control decide on the very key at hand.
LRESULT CodeOf(HWND hwnd, WPARAM key = 0, const MSG* msg = nullptr) {
    return hwnd ? SendMessageW(hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)) : 0;
}

// The dialog's controls in tab order: its children in z-order, each
// WS_EX_CONTROLPARENT child followed by its own.
void Collect(HWND parent, std::vector<HWND>& out, int depth) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        out.push_back(c);
        // At the depth limit the child itself is still listed; its own children are left out.
        if ((ExStyleOf(c) & WS_EX_CONTROLPARENT) && depth < kMaxControlDepth) Collect(c, out, depth + 1);
    }
}

// A fresh snapshot on each call. An index from IndexOf fits the list it was searched in and no
// other, and a handle in it can go stale once messages are sent.
std::vector<HWND> ItemsOf(HWND dialog) {
    std::vector<HWND> items;
    Collect(dialog, items, 0);
    return items;
}

// The dialog item that holds `hwnd` (a combo box for its edit window).
ptrdiff_t IndexOf(const std::vector<HWND>& items, HWND hwnd) {
    // Climbs from the window through its parents until one is in the list. The result is -1 for
    // null, for the dialog itself and for a window outside it.
    for (int i = 0; hwnd && i < 64; ++i, hwnd = GetParent(hwnd)) {
        const auto it = std::find(items.begin(), items.end(), hwnd);
        if (it != items.end()) return it - items.begin();
        // Past a window that is not a child, GetParent would lead to the owner, which is another
        // window tree.
        if (!(StyleOf(hwnd) & WS_CHILD)) break;
    }
    return -1;
}

// Visible and enabled up to the dialog.
bool Usable(HWND dialog, HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return false;
    // A control inside a disabled container is not usable even if it is enabled itself. The walk
    // stops short of the dialog, whose own enabled state does not count here.
    for (int i = 0; hwnd && hwnd != dialog && i < 64; ++i, hwnd = GetParent(hwnd))
        if (!IsWindowEnabled(hwnd)) return false;
    return true;
}

HWND FindItem(HWND dialog, int id) {
    // GetDlgItem sees direct children only, so the search goes on among nested controls. With a
    // duplicate id the direct child wins.
    if (const HWND direct = GetDlgItem(dialog, id)) return direct;
    for (HWND c : ItemsOf(dialog))
        if (GetDlgCtrlID(c) == id) return c;
    return nullptr;
}

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The default frame follows the focus among push buttons, and goes back
// to the default button when the focus leaves them.
void UpdateDefaultFrame(HWND dialog, HWND focus) {
    const auto state = DialogStateOf(dialog);
    // Asked by message and not read from the state, so a dialog procedure that answers DM_GETDEFID
    // itself is respected.
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    const HWND defButton = HIWORD(def) == DC_HASDEFID ? FindItem(dialog, LOWORD(def)) : nullptr;
    // With OK as default and the focus on Cancel, Cancel gets the frame and OK loses it. When the
    // focus moves on to an edit, OK gets it back.
    const HWND framed = focus && IsPushButton(CodeOf(focus)) ? focus : defButton;
    for (HWND c : ItemsOf(dialog)) {
        const LRESULT code = CodeOf(c);
        if (!IsPushButton(code)) continue;
        const bool want = c == framed;
        // Only buttons whose frame is wrong get the message, since its TRUE asks for a redraw.
        if (want != ((code & DLGC_DEFPUSHBUTTON) != 0))
            SendMessageW(c, BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// Focus to a control as the keyboard moves it: an edit has its text selected.
void FocusControl(HWND dialog, HWND control) {
    if (!control || !IsWindow(control)) return;
    if (CodeOf(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    // Focus handlers may destroy the dialog or move the focus elsewhere, hence the IsWindow test
    // and the fresh GetFocus below.
    SetFocus(control);
    if (IsWindow(dialog)) UpdateDefaultFrame(dialog, GetFocus());
}

void RestoreFocus(HWND dialog, TDialogState& s) {
    HWND to = s.SavedFocus;
    // The saved control must still exist, belong to this dialog and be usable; otherwise the tab
    // order supplies one. If that finds nothing either, the focus stays where it is.
    if (!to || !IsWindow(to) || !IsChild(dialog, to) || !Usable(dialog, to))
        to = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (to) FocusControl(dialog, to);
}

// Applied to both the typed character and the label's, so mnemonics ignore case.
char16_t Fold(char16_t c) { return char16_t(std::towlower(wint_t(c))); }

// The character after the single '&' of a label ("&&" is a plain '&').
char16_t MnemonicOf(const std::u16string& text) {
    // In "Save && E&xit" the pair is skipped and the result is 'x'. The loop ends before the last
    // character, so a trailing '&' names nothing, and the 0 returned then never matches, as
    // Mnemonic refuses a zero key.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Fold(text[i + 1]);
    }
    return 0;
}

// Alt+letter, or a bare letter where the focus takes no characters: the
// next control with that mnemonic after the focus. A label gives the focus
// to the control after it; a push button is clicked; a check box or radio
// button takes the focus and is clicked.
bool Mnemonic(HWND dialog, HWND focus, char16_t ch) {
    const char16_t key = Fold(ch);
    if (!key) return false;
    const auto items = ItemsOf(dialog);
    const size_t n = items.size();
    const ptrdiff_t from = IndexOf(items, focus);
    for (size_t k = 1; k <= n; ++k) {
        // Starts after the focus, wraps, and tries the focus itself last: with 5 items and the
        // focus at 3 the order is 4, 0, 1, 2, 3. Without a focus it starts at 0.
        const size_t i = size_t((from < 0 ? ptrdiff_t(n) - 1 : from) + ptrdiff_t(k)) % n;
        const HWND c = items[i];
        const LRESULT code = CodeOf(c);
        // The text of an edit or a list is content, not a label, so an '&' in it must not act as a
        // mnemonic.
        if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
        // With SS_NOPREFIX the '&' is plain text, so such a label has no mnemonic.
        if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
        if (!IsWindowVisible(c) || MnemonicOf(WindowText(c)) != key) continue;
        if (code & DLGC_STATIC) {
            for (size_t j = 1; j < n; ++j) {
                const HWND next = items[(i + j) % n];
                // Further labels and unusable controls are passed over until one can take the
                // focus.
                if (!Usable(dialog, next) || (CodeOf(next) & DLGC_STATIC)) continue;
                ShowFocusCues(dialog);
                FocusControl(dialog, next);
                return true;
            }
            // The label matched but nothing can take the focus; the key still counts as used.
            return true;
        }
        // A disabled button does not use up the key, so a later control with the same letter still
        // gets its turn.
        if (!Usable(dialog, c)) continue;
        ShowFocusCues(dialog);
        // The command goes to the button's direct parent, which for a nested button is its
        // container and not the dialog.
        if (IsPushButton(code)) {
            // Pressed where it is: the focus stays.
            if (const HWND parent = GetParent(c))
                SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(c)), BN_CLICKED),
                             reinterpret_cast<LPARAM>(c));
            return true;
        }
        FocusControl(dialog, c);
        // Taking the focus may have run code that destroyed the control.
        if (IsWindow(c)) SendMessageW(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Enter and Esc: the focused push button, the default button or IDOK;
// IDCANCEL. A disabled button beeps.
void Command(HWND dialog, int id, HWND button) {
    // A null button is no obstacle: Esc sends IDCANCEL, with a zero handle, even to a dialog
    // without such a control.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// True means the key is used up, and IsDialogMessageW then neither translates nor dispatches it.
// False hands it to the focused control as an ordinary message.
bool DialogKey(HWND dialog, MSG* msg) {
    const HWND focus = msg->hwnd;
    const LRESULT code = CodeOf(focus, msg->wParam, msg);
    const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    switch (msg->wParam) {
        case VK_TAB: {
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
            if (GetKeyState(VK_CONTROL) < 0) return false;
            const auto items = ItemsOf(dialog);
            const ptrdiff_t at = IndexOf(items, focus);
            // When the focus is on no item, the null start makes the search begin at the first or,
            // with Shift, the last one.
            const HWND next =
                    GetNextDlgTabItem(dialog, at >= 0 ? items[size_t(at)] : nullptr, GetKeyState(VK_SHIFT) < 0);
            ShowFocusCues(dialog);
            if (next) FocusControl(dialog, next);
            return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
            const auto items = ItemsOf(dialog);
            const ptrdiff_t at = IndexOf(items, focus);
            // No item has the focus, so there is no group to move in and the key goes its normal
            // way.
            if (at < 0) return false;
            const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            const HWND next = GetNextDlgGroupItem(dialog, items[size_t(at)], back);
            ShowFocusCues(dialog);
            if (!next || next == items[size_t(at)]) return true;
            FocusControl(dialog, next);
            // Moving by arrow onto a radio button also selects it. The code is asked again because
            // the focus change may have altered or destroyed the control.
            if (IsWindow(next) && (CodeOf(next) & DLGC_RADIOBUTTON)) SendMessageW(next, BM_CLICK, 0, 0);
            return true;
        }
        case VK_RETURN: {
            if (wantsAll) return false;
            // A focused push button goes before the default one. If it is disabled, Enter falls
            // through to the default button.
            if (IsPushButton(code) && IsWindowEnabled(focus)) {
                Command(dialog, GetDlgCtrlID(focus), focus);
                return true;
            }
            const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            // The high word tells a real id from the plain 0 of a dialog without a default, which
            // then gets IDOK even if no control has that id.
            const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            Command(dialog, id, FindItem(dialog, id));
            return true;
        }
        case VK_ESCAPE:
            if (wantsAll) return false;
            Command(dialog, IDCANCEL, FindItem(dialog, IDCANCEL));
            return true;
        default: return false;
    }
}

// For these messages the dialog procedure's return value is itself the answer, such as a brush or
// an item index. For the others it only says whether the message was handled, and the answer is
// taken from DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
           msg == WM_CHARTOITEM || msg == kQueryDragIcon || msg == WM_INITDIALOG;
}

LRESULT DefaultHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = DialogStateOf(hwnd);
    switch (msg) {
        case WM_NCDESTROY:
            // The font lives until this message because the controls use it as well, and they are
            // destroyed before the dialog gets here.
            if (state && state->OwnFont) DeleteObject(state->OwnFont);
            if (state) DetachControlState(hwnd);
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_CLOSE: {
            // The close box is the Cancel button, when that can be pressed.
            const HWND cancel = FindItem(hwnd, IDCANCEL);
            // A disabled Cancel button keeps the dialog open, while a missing one does not. The
            // command is posted, so it is handled after WM_CLOSE has returned.
            if (!cancel || IsWindowEnabled(cancel))
                PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_ERASEBKGND: {
            // Sending the message to the dialog itself lets its procedure choose the background
            // brush. A zero answer falls back to the button face colour.
            LRESULT brush = SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd));
            if (!brush) brush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, reinterpret_cast<HBRUSH>(brush));
            return 1;
        }
        case WM_SETFOCUS:
            // The dialog passes the focus on to a control, so that typing goes to the one used
            // last.
            if (state) RestoreFocus(hwnd, *state);
            return 0;
        case WM_ACTIVATE:
            if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
            // Leaving records the focused child and coming back restores it. A minimized dialog is
            // skipped, as its controls cannot be used then.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) state->SavedFocus = focus;
            } else if (!(StyleOf(hwnd) & WS_MINIMIZE)) {
                RestoreFocus(hwnd, *state);
            }
            return 0;
        case WM_SHOWWINDOW:
            if (state && !wParam) {
                // Recorded before default handling, while the focus can still be inside the
                // dialog.
                const HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) state->SavedFocus = focus;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_NEXTDLGCTL: {
            HWND to = nullptr;
            // The low word of lParam selects the meaning of wParam: a control to go to, or a
            // direction in which nonzero means backwards.
            if (LOWORD(lParam)) {
                to = reinterpret_cast<HWND>(wParam);
                if (!to || !IsChild(hwnd, to)) return 0;
            } else {
                const auto items = ItemsOf(hwnd);
                const ptrdiff_t at = IndexOf(items, GetFocus());
                to = GetNextDlgTabItem(hwnd, at >= 0 ? items[size_t(at)] : nullptr, wParam != 0);
            }
            FocusControl(hwnd, to);
            return 0;
        }
        case DM_GETDEFID:
            if (!state || !state->HasDefId) return 0;
            return MAKELRESULT(state->DefId, DC_HASDEFID);
        case DM_SETDEFID:
            if (!state) return FALSE;
            state->DefId = WORD(wParam);
            state->HasDefId = true;
            // The frame has to follow at once, or the old default button would go on looking like
            // the one Enter presses.
            UpdateDefaultFrame(hwnd, GetFocus());
            return TRUE;
        case WM_GETFONT: return state ? reinterpret_cast<LRESULT>(state->Font) : 0;
        case WM_SETFONT:
            // The font is recorded but not owned. OwnFont stays as it was, so a font set by a
            // caller is not deleted with the dialog.
            if (state) state->Font = reinterpret_cast<HFONT>(wParam);
            return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The pointer belongs to `n`, which has to outlive its use.
LPCWSTR NameParam(const TNameOrOrdinal& n) { return n.HasOrdinal ? MAKEINTATOM(n.Ordinal) : n.Name.c_str(); }

// Makes the window hidden, then its controls, then sends WM_INITDIALOG, and shows the dialog last.
// Window procedures run at each of these steps and may destroy the dialog, so IsWindow is tested
// again and again.
HWND CreateFromTemplate(HINSTANCE instance, std::span<const uint8_t> bytes, HWND owner, DLGPROC proc, LPARAM param) {
    RegisterControlClasses();
    const auto t = ReadDialogTemplate(bytes);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The dialog's font; a face that cannot be had falls back to the system's.
    HFONT font = nullptr;
    if ((t->Style & DS_SETFONT) && t->PointSize != 0x7FFF) {
        LOGFONTW lf{};
        const HDC dc = GetDC(nullptr);
        // The minus sign asks for character height and not cell height. 8 points at 96 dpi give
        // (768 + 36) / 72 = 11, so the height is -11.
        lf.lfHeight = -Scale(std::clamp<int>(t->PointSize, 1, 1000), GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        lf.lfWeight = t->Weight ? std::clamp<LONG>(t->Weight, 1, 1000) : FW_NORMAL;
        lf.lfItalic = t->Italic ? 1 : 0;
        lf.lfCharSet = t->CharSet;
        // Longer face names are cut to leave room for the terminating zero, which the cleared
        // structure already holds.
        const size_t n = std::min<size_t>(t->FaceName.size(), LF_FACESIZE - 1);
        std::copy_n(t->FaceName.data(), n, lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
    }
    const HFONT used = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Without DS_SETFONT the dialog is measured in the system font, and its controls are sent no
    // WM_SETFONT.
    const SIZE base =
            (t->Style & DS_SETFONT) ? BaseUnitsOf(used) : BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));

    DWORD style = t->Style;
    DWORD exStyle = t->ExStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
    if (style & DS_CONTROL) {
        // A DS_CONTROL dialog becomes a child page without a caption, and the extended style below
        // lends its controls to the tab order of the dialog around it.
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    const bool visible = (style & WS_VISIBLE) != 0;
    // Held back so that the window does not appear before its controls exist and WM_INITDIALOG has
    // run.
    style &= ~WS_VISIBLE;
    if ((style & WS_CHILD) && !owner) {
        // No dialog owns the font yet, so each early exit has to delete it.
        if (font) DeleteObject(font);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Template sizes describe the client area, and AdjustWindowRectEx adds the frame. With base
    // units 6 by 13, a 200 by 100 template becomes 300 by 163 pixels before the frame.
    RECT r{0, 0, std::max(0, Scale(t->Cx, base.cx, 4)), std::max(0, Scale(t->Cy, base.cy, 8))};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    int x = Scale(t->X, base.cx, 4), y = Scale(t->Y, base.cy, 8);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A child's position is already relative to its parent's client area. Other dialogs are
    // centred or moved by the owner's client origin, unless DS_ABSALIGN keeps screen coordinates.
    if (!(style & WS_CHILD)) {
        if (style & DS_CENTER) {
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (owner) GetWindowRect(owner, &area);
            // For an owner from 100 to 500 and a width of 300, (600 - 300) / 2 = 150, which leaves
            // 50 on each side.
            x = (area.left + area.right - w) / 2;
            y = (area.top + area.bottom - h) / 2;
        } else if (owner && !(style & DS_ABSALIGN)) {
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    const LPCWSTR cls = t->Class.Empty() ? MAKEINTATOM(kDialogClassAtom) : NameParam(t->Class);
    gPendingProc = proc;
    const HWND dialog = CreateWindowExW(exStyle, cls, t->Title.c_str(), style, x, y, w, h, owner, nullptr, instance,
                                        reinterpret_cast<LPVOID>(param));
    // Cleared again in case creation failed before WM_NCCREATE or the class does not use
    // DefDlgProcW; a leftover would go to the next dialog window made on this thread.
    gPendingProc = nullptr;
    if (!dialog) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    const auto state = StateOf<TDialogState>(dialog);
    // From here the dialog owns the font and deletes it in WM_NCDESTROY, so the failures below
    // must not delete it as well.
    state->OwnFont = font;
    state->Font = font;
    state->Base = base;
    if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const auto& item : t->Items) {
        if (!IsWindow(dialog)) return nullptr;
        // An ordinal has no string to pass on, so the control starts with empty text.
        const LPCWSTR text = item.Text.HasOrdinal ? u"" : item.Text.Name.c_str();
        // WS_CHILD is forced and WS_POPUP removed, because the menu argument means a control id
        // only for a child window. The creation data points into the parsed template and is valid
        // for this call's duration.
        const HWND c = CreateWindowExW(
                item.ExStyle | WS_EX_NOPARENTNOTIFY, NameParam(item.Class), text, (item.Style | WS_CHILD) & ~WS_POPUP,
                Scale(item.X, base.cx, 4), Scale(item.Y, base.cy, 8), std::max(0, Scale(item.Cx, base.cx, 4)),
                std::max(0, Scale(item.Cy, base.cy, 8)), dialog, reinterpret_cast<HMENU>(UINT_PTR(item.Id)), instance,
                item.CreationData.empty() ? nullptr : const_cast<uint8_t*>(item.CreationData.data()));
        if (!c) {
            if (t->Style & DS_NOFAILCREATE) continue;
            // A control that cannot be made (an unknown class) fails the dialog.
            if (IsWindow(dialog)) DestroyWindow(dialog);
            // Set after DestroyWindow, which may itself change the last error.
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first default push button in template order wins. Later ones leave the id alone.
        if (!state->HasDefId && IsWindow(c) && (CodeOf(c) & DLGC_DEFPUSHBUTTON)) {
            state->DefId = WORD(item.Id);
            state->HasDefId = true;
        }
    }
    if (!IsWindow(dialog)) return nullptr;
    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // Sent once all controls exist, so the procedure can reach them. Nonzero leaves the choice of
    // focus to the dialog manager; zero means the procedure has set it.
    const LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog)) return nullptr;
    if (setFocus) {
        // This only records a candidate. The focus is handed over when WM_ACTIVATE or WM_SETFOCUS
        // calls RestoreFocus.
        state->SavedFocus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    } else if (const HWND focus = GetFocus(); focus && IsChild(dialog, focus)) {
        state->SavedFocus = focus;
    }
    if (visible && !state->Ended) ShowWindow(dialog, SW_SHOWNORMAL);
    return IsWindow(dialog) ? dialog : nullptr;
}

// Returns a view of the module's resource, not a copy. An empty span means that it was not found
// or could not be loaded.
std::span<const uint8_t> ResourceTemplate(HINSTANCE instance, LPCWSTR name) {
    static constexpr char16_t kDialogType[] = u"DIALOG";
    const HRSRC found = FindResourceW(instance, name, kDialogType);
    if (!found) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, found)));
    return data ? std::span<const uint8_t>(data, SizeofResource(instance, found)) : std::span<const uint8_t>();
}

INT_PTR RunModal(HINSTANCE instance, std::span<const uint8_t> bytes, HWND owner, DLGPROC proc, LPARAM param) {
    // A missing resource arrives here as an empty span. It gives -1, the same result as a dialog
    // that could not be created.
    if (bytes.empty() || gModalDepth >= kMaxNesting) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ++gModalDepth;
    // The owner may be a control, but it is its whole top-level window that must be blocked.
    const HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    const HWND dialog = CreateFromTemplate(instance, bytes, top, proc, param);
    if (!dialog) {
        --gModalDepth;
        return -1;
    }
    const auto state = DialogStateOf(dialog);
    state->Modal = true;
    // An owner that is already disabled, say by an outer modal dialog, is not recorded, so ending
    // this dialog does not enable it too early.
    if (top && IsWindowEnabled(top)) {
        EnableWindow(top, FALSE);
        state->DisabledOwner = top;
    }
    // A modal dialog is shown even if its template lacks WS_VISIBLE, or nobody could end it. One
    // that ended in WM_INITDIALOG stays hidden.
    if (!state->Ended && IsWindow(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    MSG m;
    while (!state->Ended && IsWindow(dialog)) {
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));  // the loop outside still has to end
            break;
        }
        // Messages for other windows of the thread are dispatched here, so those windows keep
        // working while the loop runs.
        if (!IsDialogMessageW(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // The owner comes back before the dialog goes, so that it is activated again.
    if (state->DisabledOwner && IsWindow(state->DisabledOwner)) EnableWindow(state->DisabledOwner, TRUE);
    state->DisabledOwner = nullptr;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    --gModalDepth;
    // A dialog destroyed without EndDialog, or left because of a quit message, returns 0.
    return state->Ended ? state->Result : 0;
}

}  // namespace

}  // namespace vlx::platform::user

using namespace vlx::platform::user;

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The first WM_NCCREATE installs the waiting procedure, so it already sees this message.
    // Clearing the variable at once keeps dialogs made by that procedure from picking it up.
    if (msg == WM_NCCREATE && gPendingProc) {
        SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(gPendingProc));
        gPendingProc = nullptr;
        StateOf<TDialogState>(hwnd);
    }
    // Reading the window's data may change the last error, and the dialog procedure should see the
    // value from before.
    const DWORD saved = GetLastError();
    const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    SetLastError(saved);
    if (proc) {
        // Cleared so that a procedure that returns TRUE without setting a result does not give
        // back that of an earlier message.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR r = proc(hwnd, msg, wParam, lParam);
        // The procedure destroyed the window, so there is no stored result left to read.
        if (!IsWindow(hwnd)) return r;
        if (r) return AnswersDirectly(msg) ? r : GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
        // This zero has to reach CreateFromTemplate, since it says that the procedure set the
        // focus. Falling through would turn it into TRUE.
        if (msg == WM_INITDIALOG) return 0;
    }
    if (msg == WM_INITDIALOG) return TRUE;
    return DefaultHandling(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
    if (!dialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A template in memory has no length: the reader stops at its end.
    return CreateFromTemplate(instance,
                              std::span(reinterpret_cast<const uint8_t*>(dialogTemplate), kMaxInMemoryTemplate), owner,
                              proc, param);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const auto bytes = ResourceTemplate(instance, templateName);
    // The last error is left as the resource lookup set it.
    if (bytes.empty()) return nullptr;
    return CreateFromTemplate(instance, bytes, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
    if (!dialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunModal(instance, std::span(reinterpret_cast<const uint8_t*>(dialogTemplate), kMaxInMemoryTemplate), owner,
                    proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return RunModal(instance, ResourceTemplate(instance, templateName), owner, proc, param);
}

// Only marks the dialog as ended and hides it. The modal loop destroys it afterwards, while a
// modeless dialog stays hidden until its creator destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    const auto state = DialogStateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->Ended = true;
    state->Result = result;
    // The owner is enabled before the dialog is hidden, so that it can be activated next. Clearing
    // the field keeps RunModal from enabling it a second time.
    if (state->DisabledOwner && IsWindow(state->DisabledOwner)) EnableWindow(state->DisabledOwner, TRUE);
    state->DisabledOwner = nullptr;
    if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
    PostMessageW(nullptr, WM_NULL, 0, 0);  // the modal loop looks again
    return TRUE;
}

// TRUE means the message is finished, dispatching included, so the caller must not dispatch it
// again. FALSE is for messages of windows outside this dialog.
BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
            if (DialogKey(dialog, msg)) return TRUE;
            break;
        case WM_SYSCHAR:
            if (Mnemonic(dialog, msg->hwnd, char16_t(msg->wParam))) return TRUE;
            break;
        case WM_CHAR: {
            const LRESULT code = CodeOf(msg->hwnd, msg->wParam, msg);
            const WPARAM ch = msg->wParam;
            if (code & DLGC_WANTALLKEYS) break;
            // The characters of keys the dialog used.
            if (ch == u'\t' && !(code & DLGC_WANTTAB)) return TRUE;
            if (ch == u'\r' || ch == 27) return TRUE;
            // A bare letter acts as a mnemonic only where the focus takes no characters. Space is
            // excluded below, so it goes on to the focused control.
            if (code & DLGC_WANTCHARS) break;
            if (ch > u' ' && Mnemonic(dialog, msg->hwnd, char16_t(ch))) return TRUE;
            break;
        }
        default: break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return nullptr;
    const auto items = ItemsOf(dialog);
    const ptrdiff_t n = ptrdiff_t(items.size());
    if (n == 0) return nullptr;
    ptrdiff_t at = IndexOf(items, control);
    // Starts one step outside the list, so that the first step lands on item 0, or on the last
    // item when going back.
    if (at < 0) at = previous ? 0 : n - 1;
    for (ptrdiff_t k = 1; k <= n; ++k) {
        // Adding n corrects the negative remainder: with 4 items, going back from 0 gives -1, then
        // 3. The last step returns to the start, so a lone tab stop finds itself.
        const HWND c = items[size_t(((at + (previous ? -k : k)) % n + n) % n)];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(dialog, c)) return c;
    }
    return control && IsWindow(control) ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return nullptr;
    const auto items = ItemsOf(dialog);
    const ptrdiff_t at = IndexOf(items, control);
    if (at < 0) return GetNextDlgTabItem(dialog, nullptr, previous);
    // The group runs from the control with WS_GROUP at or before this one to
    // the next control with WS_GROUP.
    ptrdiff_t first = at;
    while (first > 0 && !(StyleOf(items[size_t(first)]) & WS_GROUP)) --first;
    ptrdiff_t end = at + 1;
    while (end < ptrdiff_t(items.size()) && !(StyleOf(items[size_t(end)]) & WS_GROUP)) ++end;
    const ptrdiff_t n = end - first;
    for (ptrdiff_t k = 1; k < n; ++k) {
        // Wraps inside the group: for items 2 to 5, going forward from 5 gives (3 + 1) % 4 = 0,
        // which is item 2. If no other item is usable, the control itself is returned.
        const ptrdiff_t i = first + (((at - first) + (previous ? -k : k)) % n + n) % n;
        if (Usable(dialog, items[size_t(i)])) return items[size_t(i)];
    }
    return items[size_t(at)];
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    const auto state = DialogStateOf(dialog);
    if (!state || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Uses the base units measured when the dialog was made. With 6 by 13, a width of 50 becomes
    // 75 pixels and a height of 14 becomes 23.
    rect->left = Scale(rect->left, state->Base.cx, 4);
    rect->right = Scale(rect->right, state->Base.cx, 4);
    rect->top = Scale(rect->top, state->Base.cy, 8);
    rect->bottom = Scale(rect->bottom, state->Base.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const SIZE base = BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // Width in the low word, height in the high word. They are those of the system font, so they
    // do not fit a dialog with a font of its own; MapDialogRect does.
    return LONG(DWORD(WORD(base.cx)) | (DWORD(WORD(base.cy)) << 16));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    // This and the item functions below look at direct children only, unlike FindItem.
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The buffer is terminated even without a control, so the caller reads an empty string and
        // not old contents.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return UINT(std::max(0, GetWindowTextW(item, buffer, size)));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, which cannot be told from a control that answers 0.
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? UINT(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}
