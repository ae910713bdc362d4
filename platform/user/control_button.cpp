// The "Button" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons, pressed by the mouse (with capture) or by Space.
// Every change of state goes through a message to the button itself, so a
// subclass sees it.

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// PaintCheck takes this side plus the gap, 13 + 4 = 17 pixels, off the client width before it lays
// out the caption.
constexpr int kCheckSize = 13;  // the side of a check box's or radio button's box
constexpr int kCheckGap = 4;    // between the box and the text

struct TButtonState final : TControlState {
    // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. BM_SETCHECK is the only writer and
    // normalises the value first, so the painters can compare it directly.
    WPARAM Check = BST_UNCHECKED;
    // While the mouse is tracked this also records whether the pointer is over the button, and
    // MouseUp reads it to decide whether the press counts as a click.
    bool Pushed = false;     // drawn pressed (BM_SETSTATE)
    bool Focused = false;    // has the keyboard focus
    // Cleared before the capture is given up, so that the WM_CAPTURECHANGED which follows finds
    // nothing left to cancel.
    bool MouseDown = false;  // a press by the mouse is being tracked
    bool SpaceDown = false;  // a press by the Space key
};

// Read from the window each time and not cached, so a type changed by BM_SETSTYLE takes effect
// with the next message.
DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(DWORD type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

// Besides answering WM_GETDLGCODE, this is how Clicked recognises radio buttons among the
// siblings: it tests the DLGC_RADIOBUTTON bit of their answer. Owner-drawn buttons fall to the
// default and report as ordinary push buttons.
LRESULT DialogCode(DWORD type) {
    switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return DLGC_BUTTON;
        default: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    }
}

// The siblings of an automatic radio button in its group: from the nearest
// WS_GROUP window at or before it up to the next WS_GROUP window.
std::vector<HWND> GroupOf(HWND hwnd) {
    // With no parent the loop does not run, the button is not found in the empty list and the
    // group comes back empty.
    const HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c && siblings.size() < 100000;
         c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    const auto self = std::find(siblings.begin(), siblings.end(), hwnd);
    if (self == siblings.end()) return {};
    // For siblings A (WS_GROUP), B, C and D (WS_GROUP), a call for C walks back to A and forward
    // to D, giving A, B, C. Without any WS_GROUP window the group is the whole list. The button
    // itself is part of the result.
    auto first = self;
    while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    auto last = self + 1;
    while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
    return std::vector<HWND>(first, last);
}

// A completed click: automatic buttons change their state, then the parent
// hears BN_CLICKED.
void Clicked(TButtonState& s) {
    // Copied out because the messages below can run code that destroys the window, which is why
    // s.Dead is tested again before the parent is notified.
    const HWND hwnd = s.Hwnd;
    switch (TypeOf(hwnd)) {
        case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, s.Check ? BST_UNCHECKED : BST_CHECKED, 0); break;
        case BS_AUTO3STATE: {
            // The cycle is unchecked, checked, indeterminate and back to unchecked.
            const WPARAM next = s.Check == BST_UNCHECKED ? BST_CHECKED
                                : s.Check == BST_CHECKED ? BST_INDETERMINATE
                                                         : BST_UNCHECKED;
            SendMessageW(hwnd, BM_SETCHECK, next, 0);
            break;
        }
        case BS_AUTORADIOBUTTON:
            // The others are cleared before this button is set. The list is a snapshot, and a
            // message to one sibling may destroy another, hence the IsWindow test. Check boxes in
            // the same group answer WM_GETDLGCODE without the radio bit and keep their state.
            for (HWND other : GroupOf(hwnd)) {
                if (other == hwnd || !IsWindow(other)) continue;
                if (SendMessageW(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                    SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            if (s.Dead) return;
            SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
            break;
        default: break;
    }
    if (s.Dead) return;
    NotifyParent(hwnd, BN_CLICKED);
}

// DT_VCENTER and DT_WORDBREAK are never combined here; DrawCaption relies on that when it places
// multi-line text itself.
UINT TextFormat(DWORD style, WORD cues, UINT horizontal) {
    UINT format = horizontal | ((cues & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0);
    if (style & BS_MULTILINE) return format | DT_WORDBREAK;
    format |= DT_SINGLELINE;
    return (style & BS_TOP) ? format : format | DT_VCENTER;
}

// Draws a caption in `r`; multi-line captions are centred vertically by
// hand, as DT_VCENTER only serves single lines. Answers the text's box.
RECT DrawCaption(HDC hdc, const std::u16string& text, RECT r, UINT format, DWORD style) {
    RECT box = r;
    // DT_CALCRECT only measures and draws nothing. The width and height taken from it serve both
    // the centring and the returned box.
    DrawTextW(hdc, text.c_str(), int(text.size()), &box, format | DT_CALCRECT);
    const int width = box.right - box.left, height = box.bottom - box.top;
    // In a rectangle 40 high, text 26 high moves down by (40 - 26) / 2 = 7. Text taller than the
    // rectangle stays at the top, so its first lines remain visible.
    if ((style & BS_MULTILINE) && !(style & BS_TOP)) r.top += std::max(0, (r.bottom - r.top - height) / 2);
    DrawTextW(hdc, text.c_str(), int(text.size()), &r, format);
    // The measured box is moved to where DrawTextW put the text: in a rectangle from 0 to 100,
    // text 40 wide gets left = 30 and right = 70. PaintCheck draws its focus rectangle around this
    // box.
    if (format & DT_CENTER) box.left = r.left + (r.right - r.left - width) / 2;
    if (format & DT_VCENTER) box.top = r.top + (r.bottom - r.top - height) / 2;
    if ((style & BS_MULTILINE) && !(style & BS_TOP)) box.top = r.top;
    box.right = box.left + width;
    box.bottom = box.top + height;
    return box;
}

void PaintOwnerDrawn(TButtonState& s, HDC hdc, const RECT& client, WORD cues, bool enabled) {
    // Called before the parent draws. The window may be gone afterwards, so s.Dead is tested
    // before s.Hwnd is used again.
    ControlColors(s.Hwnd, hdc, WM_CTLCOLORBTN);
    if (s.Dead) return;
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = ControlId(s.Hwnd);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.Pushed ? ODS_SELECTED : 0) | (s.Focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                    ((cues & UISF_HIDEFOCUS) ? ODS_NOFOCUSRECT : 0) | ((cues & UISF_HIDEACCEL) ? ODS_NOACCEL : 0);
    dis.hwndItem = s.Hwnd;
    dis.hDC = hdc;
    dis.rcItem = client;
    if (const HWND parent = GetParent(s.Hwnd))
        SendMessageW(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void PaintPush(TButtonState& s, HDC hdc, const RECT& client, DWORD style, WORD cues, bool enabled) {
    ControlColors(s.Hwnd, hdc, WM_CTLCOLORBTN);
    if (s.Dead) return;
    RECT face = client;
    // A default button gives up one pixel on each side to the dark frame, and everything drawn
    // later is measured from the smaller face.
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        FrameRect(hdc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&face, -1, -1);
    }
    RECT edge = face;
    DrawFrameControl(hdc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (s.Pushed ? DFCS_PUSHED : 0));
    RECT text = face;
    InflateRect(&text, -3, -3);
    // Only the caption shifts when pressed; the focus rectangle below is computed from the face
    // and stays put.
    if (s.Pushed) OffsetRect(&text, 1, 1);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawCaption(hdc, WindowText(s.Hwnd), text, TextFormat(style, cues, DT_CENTER), style);
    if (s.Focused && !(cues & UISF_HIDEFOCUS)) {
        RECT focus = face;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintCheck(TButtonState& s, HDC hdc, const RECT& client, DWORD style, WORD cues, bool enabled) {
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, WM_CTLCOLORSTATIC);
    if (s.Dead) return;
    // The fill covers the whole client area because WM_ERASEBKGND paints nothing.
    FillRect(hdc, &client, brush);
    const DWORD type = style & BS_TYPEMASK;
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    RECT box{0, 0, kCheckSize, kCheckSize};
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // With BS_TOP the box is centred on the first line of text: a font 16 high gives (16 - 13) / 2
    // = 1. Otherwise it is centred in the client area, so a height of 21 gives 4.
    const int top = (style & BS_TOP) ? std::max(0, (int(tm.tmHeight) - kCheckSize) / 2)
                                     : (client.bottom - client.top - kCheckSize) / 2;
    OffsetRect(&box, leftText ? client.right - kCheckSize : client.left, client.top + top);
    UINT state = IsRadioType(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s.Check == BST_CHECKED) state |= DFCS_CHECKED;
    if (s.Check == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (s.Pushed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(hdc, &box, DFC_BUTTON, state);
    const std::u16string caption = WindowText(s.Hwnd);
    RECT text = client;
    if (leftText)
        text.right -= kCheckSize + kCheckGap;
    else
        text.left += kCheckSize + kCheckGap;
    // Leaving here also skips the focus rectangle, since that is drawn around the text.
    if (caption.empty() || text.right <= text.left) return;
    SetBkMode(hdc, TRANSPARENT);
    // Replaces the text colour only for a disabled button; otherwise whatever the DC holds after
    // ControlColors stays in force.
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT drawn = DrawCaption(hdc, caption, text, TextFormat(style, cues, DT_LEFT), style);
    if (s.Focused && !(cues & UISF_HIDEFOCUS)) {
        InflateRect(&drawn, 1, 1);
        // The box was just widened by a pixel on each side and the text may be larger than the
        // control, so it is clipped to the client area.
        IntersectRect(&drawn, &drawn, &client);
        DrawFocusRect(hdc, &drawn);
    }
}

void PaintGroupBox(TButtonState& s, HDC hdc, const RECT& client, WORD cues, bool enabled) {
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, WM_CTLCOLORSTATIC);
    if (s.Dead) return;
    FillRect(hdc, &client, brush);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    RECT frame = client;
    // Lowers the top edge to the middle of the caption line, so the etched line meets the text at
    // half its height: 8 pixels down for a font 16 high.
    frame.top += int(tm.tmHeight) / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    const std::u16string caption = WindowText(s.Hwnd);
    if (caption.empty()) return;
    const UINT format = DT_SINGLELINE | DT_LEFT | ((cues & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0);
    RECT text{client.left + 8, client.top, client.right - 8, client.top + int(tm.tmHeight)};
    DrawTextW(hdc, caption.c_str(), int(caption.size()), &text, format | DT_CALCRECT);
    // The caption's background is filled over the etched line to leave a gap. Text measured from 8
    // to 58 gives a fill from 8 to 60 and is then drawn from 9, leaving a pixel before it. The cap
    // keeps a long caption 6 pixels clear of the right edge.
    text.right = std::min(text.right + 2, client.right - 6);
    FillRect(hdc, &text, brush);
    text.left += 1;
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(hdc, caption.c_str(), int(caption.size()), &text, format);
}

void Paint(TButtonState& s, HDC hdc) {
    RECT client;
    GetClientRect(s.Hwnd, &client);
    const DWORD style = StyleOf(s.Hwnd);
    const DWORD type = style & BS_TYPEMASK;
    const WORD cues = UiStateOf(s.Hwnd);
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    // The painters change the font, colours and background mode. Restoring the DC matters most for
    // WM_PRINTCLIENT, where it belongs to the caller.
    const int saved = SaveDC(hdc);
    // The font must be selected before a painter runs, because they measure text and read the text
    // metrics from this DC.
    SelectObject(hdc, ControlFont(s));
    if (type == BS_OWNERDRAW)
        PaintOwnerDrawn(s, hdc, client, cues, enabled);
    else if (type == BS_GROUPBOX)
        PaintGroupBox(s, hdc, client, cues, enabled);
    else if (IsCheckType(type) || IsRadioType(type))
        PaintCheck(s, hdc, client, style, cues, enabled);
    else
        PaintPush(s, hdc, client, style, cues, enabled);
    RestoreDC(hdc, saved);
}

// The button's own BM_SETSTATE handler stores the flag and repaints. A subclass may act on the
// message, so callers test s.Dead before going on.
void SetPushed(HWND hwnd, bool pushed) { SendMessageW(hwnd, BM_SETSTATE, pushed ? TRUE : FALSE, 0); }

LRESULT MouseDown(TButtonState& s, UINT msg, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = StyleOf(hwnd);
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return 0;
    // These buttons report the double click and start no press, so the WM_LBUTTONUP that follows
    // finds MouseDown false and does nothing. For the others the second press is an ordinary one,
    // and rapid clicking toggles a check box each time.
    if (msg == WM_LBUTTONDBLCLK && (IsRadioType(type) || type == BS_OWNERDRAW || (style & BS_NOTIFY))) {
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
    }
    (void)lParam;
    // Moving the focus runs other handlers, including BN_SETFOCUS in the parent, so it comes
    // before any press state is set and is followed by a test of s.Dead.
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (s.Dead) return 0;
    SetCapture(hwnd);
    s.MouseDown = true;
    SetPushed(hwnd, true);
    return 0;
}

LRESULT MouseUp(TButtonState& s) {
    if (!s.MouseDown) return 0;
    s.MouseDown = false;
    // Must be read before SetPushed clears it. It is false if the pointer was dragged off the
    // button, and then no click follows.
    const bool inside = s.Pushed;
    SetPushed(s.Hwnd, false);
    if (s.Dead) return 0;
    // The capture goes before Clicked, so the parent's BN_CLICKED handler can open a window or
    // take the mouse itself.
    if (GetCapture() == s.Hwnd) ReleaseCapture();
    if (s.Dead) return 0;
    if (inside) Clicked(s);
    return 0;
}

// Ends a press without a click (focus or capture lost, the button disabled).
void CancelPress(TButtonState& s) {
    // Pushed is cleared only if a press was under way, so a state set from outside with
    // BM_SETSTATE survives a loss of focus. Both flags are reset before any message is sent, which
    // keeps the WM_CAPTURECHANGED from ReleaseCapture from acting again.
    const bool wasDown = s.MouseDown || s.SpaceDown;
    s.MouseDown = s.SpaceDown = false;
    if (wasDown && s.Pushed) SetPushed(s.Hwnd, false);
    if (!s.Dead && GetCapture() == s.Hwnd) ReleaseCapture();
}

// Brings a BM_SETCHECK argument into the range the type allows: 2 stays indeterminate on a
// three-state box but becomes checked on a two-state one, and 5 becomes checked on both.
WPARAM NormalisedCheck(DWORD type, WPARAM value) {
    if (IsThreeState(type)) return value > BST_INDETERMINATE ? BST_CHECKED : value;
    return value ? BST_CHECKED : BST_UNCHECKED;
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The handle is kept in a local for the whole call, as s is still read after messages that may
    // destroy the window.
    const auto state = StateOf<TButtonState>(hwnd);
    TButtonState& s = *state;
    LRESULT result = 0;
    if (HandleFontMessage(s, msg, wParam, lParam, result)) return result;
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: return DialogCode(TypeOf(hwnd));
        case WM_NCHITTEST:
            // Lets the mouse reach the controls that the group box surrounds.
            if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_SETTEXT:
            // The default procedure stores the text first; the painters fetch it from the window
            // when they draw.
            result = DefWindowProcW(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        case WM_ENABLE:
            // A button disabled in the middle of a press must drop it, or the later release would
            // still count as a click.
            if (!wParam) CancelPress(s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_UPDATEUISTATE:
            result = DefWindowProcW(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return result;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) Paint(s, hdc);
            if (!s.Dead) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (wParam) Paint(s, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETFOCUS:
            s.Focused = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.Focused = false;
            CancelPress(s);
            if (s.Dead) return 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return MouseDown(s, msg, lParam);
        case WM_MOUSEMOVE:
            if (s.MouseDown && GetCapture() == hwnd) {
                RECT client;
                GetClientRect(hwnd, &client);
                // Under capture the pointer may be left of or above the client area, so the
                // coordinates have to be read as signed values. Dragging off releases the button's
                // look and dragging back presses it again.
                const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
                if (inside != s.Pushed) SetPushed(hwnd, inside);
            }
            return 0;
        case WM_LBUTTONUP: return MouseUp(s);
        case WM_CAPTURECHANGED:
            // The capture went to another window, so the press ends without a click. The release
            // paths in this code clear MouseDown beforehand and do not get in here.
            if (s.MouseDown && reinterpret_cast<HWND>(lParam) != hwnd) {
                s.MouseDown = false;
                if (s.Pushed) SetPushed(hwnd, false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam != VK_SPACE) return DefWindowProcW(hwnd, msg, wParam, lParam);
            ShowFocusCues(hwnd);
            if (s.Dead || TypeOf(hwnd) == BS_GROUPBOX) return 0;
            // Bit 30 of lParam is set when the key was already down, so auto-repeat does not start
            // a new press. Space is also ignored while a mouse press is tracked.
            if (!(lParam & 0x40000000) && !s.MouseDown) {
                s.SpaceDown = true;
                SetPushed(hwnd, true);
            }
            return 0;
        case WM_KEYUP:
            if (wParam != VK_SPACE) return DefWindowProcW(hwnd, msg, wParam, lParam);
            // The click comes on release, and only if the press began here and was not cancelled:
            // losing the focus in between clears SpaceDown.
            if (s.SpaceDown) {
                s.SpaceDown = false;
                SetPushed(hwnd, false);
                if (!s.Dead) Clicked(s);
            }
            return 0;
        case WM_CHAR: return 0;
        case BM_GETCHECK: {
            const DWORD type = TypeOf(hwnd);
            return (IsCheckType(type) || IsRadioType(type)) ? LRESULT(s.Check) : 0;
        }
        case BM_SETCHECK: {
            const DWORD type = TypeOf(hwnd);
            if (!IsCheckType(type) && !IsRadioType(type)) return 0;
            const WPARAM check = NormalisedCheck(type, wParam);
            if (check != s.Check) {
                s.Check = check;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        // The check value fills the two low bits and the flags lie above it: checked, pushed and
        // focused together give 1 + 4 + 8 = 13.
        case BM_GETSTATE: return LRESULT(s.Check | (s.Pushed ? BST_PUSHED : 0) | (s.Focused ? BST_FOCUS : 0));
        case BM_SETSTATE:
            if ((wParam != 0) != s.Pushed) {
                s.Pushed = wParam != 0;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case BM_SETSTYLE: {
            const DWORD style = StyleOf(hwnd);
            // Only the type bits are taken from wParam; the rest of the window style is kept. The
            // stored check value is not touched by a change of type.
            const DWORD next = (style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
            if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(next));
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (!IsWindowEnabled(hwnd) || TypeOf(hwnd) == BS_GROUPBOX) return 0;
            // Plays a whole mouse press, so focus, capture and the automatic state change happen
            // as for a real one. MouseDown ignores the position, so zero will do for it.
            SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            if (s.Dead) return 0;
            SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
            return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
