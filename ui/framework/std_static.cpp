// Labels over "STATIC" windows, the painted group box, and scroll bars over
// "SCROLLBAR" windows.

#include <algorithm>
#include <string>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/themes.h"

namespace vlx {

// Wraps native static and scroll bar windows and paints a group box by hand. Text, font and load
// events lead a label to AdjustBounds, which measures the caption with its mnemonic marks stripped
// ("&Save && Exit" becomes "Save & Exit") and resizes the label. A scroll bar keeps Min, Max and
// Position in its own fields and copies them to the window when there is one. Scroll notifications
// are turned into a clamped target by ScrollTarget and stored through SetPosition or SetParams;
// SetParams raises Change when the position moves. Scroll bar code that runs events holds an
// AliveToken, since the control may be destroyed inside them.
std::u16string StripMnemonicMarks(std::u16string_view caption) {
    std::u16string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out.push_back(u'&');
                ++i;
            }
            continue;
        }
        out.push_back(caption[i]);
    }
    return out;
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* owner) : TWinControl(owner) {
    ControlStyle = csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment value) {
    if (Alignment == value) return;
    Alignment = value;
    // The justification is a window style chosen in CreateParams, so a new value takes a new
    // window.
    RecreateWnd();
}

void TLabel::SetAutoSize(bool value) {
    AutoSize = value;
    if (value) AdjustBounds();
}

void TLabel::SetFocusControl(TWinControl* control) {
    FocusControl = control;
    // The notice leads to Notification when that control is freed, which clears FocusControl
    // before it can dangle.
    if (control) RequestFreeNotice(control);
}

void TLabel::Notification(TComponent* component, TComponentOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FocusControl) FocusControl = nullptr;
}

// An empty caption leaves the present size alone. The margin scales with the screen: at 144 pixels
// per inch it is 4 * 144 / 96 = 6, so text of 60 by 15 gives a label of 66 by 21. A
// ScreenLogPixels of zero counts as 96.
void TLabel::AdjustBounds() {
    if ((ControlState & cstReading) || !AutoSize) return;
    const std::u16string text = StripMnemonicMarks(GetWideText());
    if (text.empty()) return;
    InitGraphics();
    HGDIOBJ old = SelectObject(ScreenDC, Font->GetHandle());
    SIZE size{};
    GetTextExtentPoint32W(ScreenDC, text.c_str(), int(text.size()), &size);
    // ScreenDC lives on after this call, so its former font goes back; otherwise this label's font
    // would stay selected there.
    SelectObject(ScreenDC, old);
    const int32_t margin = MulDiv(4, ScreenLogPixels > 0 ? ScreenLogPixels : 96, 96);
    SetSize(size.cx + margin, size.cy + margin);
    if (ControlState & cstRepaintAfterAutoSize) Repaint();
}

void TLabel::Loaded() {
    TWinControl::Loaded();
    // Makes up for the calls that returned early while cstReading was set.
    AdjustBounds();
}

void TLabel::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"STATIC");
    // Without SS_NOTIFY a static window is transparent to the mouse, and clicks go to the window
    // beneath it.
    params.Style |= SS_NOTIFY;
    switch (Alignment) {
        case taRightJustify: params.Style |= SS_RIGHT; break;
        case taCenter: params.Style |= SS_CENTER; break;
        default: params.Style |= SS_LEFT; break;
    }
}

void TLabel::FMTextChanged(TMessage& m) {
    DefaultHandler(m);
    AdjustBounds();
}

void TLabel::FMFontChangedLabel(TMessage& m) {
    TWinControl::FMFontChanged(m);
    AdjustBounds();
}

// Takes the key only when the caption's mnemonic matches and FocusControl can take the focus. A
// hot key field that is active keeps the character for itself. On the early returns m.Result is
// left untouched, so the key does not count as handled here.
void TLabel::FMDialogChar(TMessage& m) {
    if (!FocusControl || !Enabled || !IsMnemonicKey(char16_t(m.WParam), GetWideText())) return;
    auto* form = dynamic_cast<TForm*>(FormOfControl(this));
    if (form && form->ActiveControl && form->ActiveControl->IsHotKeyField()) return;
    if (!FocusControl->CanFocus()) return;
    FocusControl->SetFocus();
    // Focus handlers may free the control, and Notification then clears the field, so it is tested
    // again.
    if (FocusControl) FocusControl->FocusedByLabel();
    m.Result = 1;
}

// With themes on, the parent's background is painted into the label's DC first. The transparent
// text mode and the null brush then keep the static window from covering it. The result is the
// brush the window fills with.
void TLabel::FNCtlColorStatic(TMessage& m) {
    if (ThemesActive) {
        HDC dc = reinterpret_cast<HDC>(m.WParam);
        SetBkMode(dc, TRANSPARENT);
        ThemeServices().PaintParentBackground(WindowHandle, dc, nullptr, false, nullptr);
        SetTextColor(dc, ColorToRGB(Font->Color));
        m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
    }
    DefaultHandler(m);
}

const TMessageTable& TLabel::Messages() {
    using C = TLabel;
    static const TMessageTable table(
            &TWinControl::Messages(),
            {On<&C::FMTextChanged>(FM_TEXTCHANGED), On<&C::FMFontChangedLabel>(FM_FONTCHANGED),
             On<&C::FMDialogChar>(FM_DIALOGCHAR), On<&C::FNCtlColorStatic>(FN_BASE + WM_CTLCOLORSTATIC)});
    return table;
}

void TNonDlgLabel::CreateParams(TCreateParams& params) {
    TLabel::CreateParams(params);
    // With SS_NOPREFIX the static window draws an ampersand as a plain character.
    params.Style |= SS_NOPREFIX;
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csParentBackground;
    SetBounds(Left, Top, 185, 105);
}

// Keeps children below the caption line and inside the frame. With text 13 high, a client area of
// (0, 0, 185, 105) becomes (2, 15, 183, 103) before the inherited alignment runs.
void TGroupBox::AlignControls(TControl* control, RECT& rect) {
    Canvas->SetFont(Font);
    rect.top += Canvas->TextHeight();
    rect.left += 2;
    rect.top += 2;
    rect.right -= 2;
    rect.bottom -= 2;
    TCustomControl::AlignControls(control, rect);
}

void TGroupBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Without these styles a resize no longer repaints the whole window by itself; WMSizeGroup
    // invalidates it instead.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TGroupBox::Paint() {
    Canvas->SetFont(Font);
    const std::u16string caption = GetWideText();
    if (ThemesActive) {
        HDC dc = Canvas->GetHandle();
        RECT captionRect{};
        if (!caption.empty()) {
            const std::u16string shown = StripMnemonicMarks(caption);
            captionRect = RECT{8, 0, 8 + Canvas->TextWidth(shown), Canvas->TextHeight()};
        }
        RECT frame = GetClientRect();
        // The frame's top edge runs through the middle of the caption: at 16 high it starts at 8.
        // With no caption the rectangle is all zero, so the frame starts at 0.
        frame.top = (captionRect.bottom - captionRect.top) / 2;
        const TThemedDetails details = ButtonDetails(Enabled ? 22 : 23);
        // Cutting the caption's rectangle out of the clip region leaves a gap in the frame. The
        // region must be reset before DrawText, or the caption would be clipped away too.
        ExcludeClipRect(dc, captionRect.left, captionRect.top, captionRect.right, captionRect.bottom);
        ThemeServices().DrawElement(dc, details, frame);
        SelectClipRgn(dc, nullptr);
        if (!caption.empty()) ThemeServices().DrawText(dc, details, caption, 0, 0, captionRect);
        return;
    }
    const int32_t h = Canvas->TextHeight();
    // Two frames one pixel apart give the etched look. For 185 by 105 with h 13 the highlight is
    // (1, 6, 185, 105) and the shadow (0, 5, 184, 104), drawn last so that it wins where they
    // cross.
    RECT r{1, h / 2, Width, Height};
    Canvas->Brush->SetColor(int32_t(0x80000014));  // the button highlight
    Canvas->FrameRect(r);
    OffsetRect(&r, -1, -1);
    Canvas->Brush->SetColor(int32_t(0x80000010));  // the button shadow
    Canvas->FrameRect(r);
    if (caption.empty()) return;
    HDC dc = Canvas->GetHandle();
    RECT text{8, 0, 8, h};
    // DT_CALCRECT draws nothing and only sets the rectangle to the text's size. Filling that
    // rectangle then wipes the frame behind the caption.
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    Canvas->Brush->SetColor(Color);
    Canvas->FillRect(text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Enabled ? Font->Color : int32_t(0x80000011)));
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_SINGLELINE);
}

void TGroupBox::FMTextChanged(TMessage&) {
    Invalidate();
    Realign();
}

void TGroupBox::WMSizeGroup(TMessage& m) {
    TCustomControl::WMSize(m);
    Invalidate();
}

const TMessageTable& TGroupBox::Messages() {
    using C = TGroupBox;
    static const TMessageTable table(&TCustomControl::Messages(),
                                     {On<&C::FMTextChanged>(FM_TEXTCHANGED), On<&C::WMSizeGroup>(WM_SIZE)});
    return table;
}

// ---------------------------------------------------------------- TScrollBar

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    ControlStyle = csDoubleClicks;
    SetBounds(Left, Top, 121, GetSystemMetrics(SM_CYHSCROLL));
    TabStop = true;
}

// Width and height trade places when the bar turns, so 121 by 17 becomes 17 by 121. While loading,
// the bounds are left as they are.
void TScrollBar::SetKind(TScrollBarKind value) {
    if (Kind == value) return;
    Kind = value;
    if (!(ControlState & cstReading) && !(State & csLoading)) SetBounds(Left, Top, Height, Width);
    RecreateWnd();
}

// Clamps first, then stores the range before the position. With Position 50, a call with (80, 0,
// 60) stores 60 and raises Change once; a call that alters only the range raises nothing.
void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
    if (position < min) position = min;
    if (position > max) position = max;
    if (min != Min || max != Max) {
        Min = min;
        Max = max;
        // The range redraws the bar only if the position stays the same; otherwise SetScrollPos
        // redraws it just after.
        if (HandleAllocated()) SetScrollRange(WindowHandle, SB_CTL, min, max, position == Position);
    }
    if (position != Position) {
        Position = position;
        if (HandleAllocated()) SetScrollPos(WindowHandle, SB_CTL, position, TRUE);
        Change();
    }
}

// Changed may destroy the bar, so OnChange is reached only while the token still says it is alive.
void TScrollBar::Change() {
    auto alive = AliveToken();
    Changed();
    if (*alive) OnChange(this);
}

void TScrollBar::Scroll(int32_t code, int32_t& position) { OnScroll(this, code, position); }

void TScrollBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"SCROLLBAR");
    params.Style |= Kind == sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::CreateWnd() {
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    // A new window knows nothing of the fields, so they are sent again; the redraw waits for the
    // position.
    SetScrollRange(WindowHandle, SB_CTL, Min, Max, FALSE);
    SetScrollPos(WindowHandle, SB_CTL, Position, TRUE);
}

// The sum is made in 64 bits so that a large step cannot overflow before the clamp. With Position
// 95, LargeChange 10 and Max 100, a page down gives 105 and returns 100.
int32_t TScrollBar::ScrollTarget(int32_t code, int32_t trackPosition) const {
    int64_t p = Position;
    switch (code) {
        case SB_LINEUP: p -= SmallChange; break;
        case SB_LINEDOWN: p += SmallChange; break;
        case SB_PAGEUP: p -= LargeChange; break;
        case SB_PAGEDOWN: p += LargeChange; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: p = trackPosition; break;
        case SB_TOP: p = Min; break;
        case SB_BOTTOM: p = Max; break;
        default: break;
    }
    return int32_t(std::clamp<int64_t>(p, Min, Max));
}

void TScrollBar::FNScroll(TMessage& m) {
    const int32_t code = LOWORD(m.WParam);
    int32_t track = Position;
    // The message carries just 16 bits of thumb position, so the full value is asked from the
    // window. If that fails, the current Position stands in.
    if ((code == SB_THUMBPOSITION || code == SB_THUMBTRACK) && HandleAllocated()) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
        if (GetScrollInfo(WindowHandle, SB_CTL, &info)) track = info.nTrackPos;
    }
    int32_t position = ScrollTarget(code, track);
    auto alive = AliveToken();
    // The position goes by reference, so an OnScroll handler can alter what is stored below.
    Scroll(code, position);
    if (*alive) SetPosition(position);
}

void TScrollBar::FNCtlColorScrollBar(TMessage& m) {
    // Subtracting FN_BASE restores the original window message, which goes straight to the
    // system's default procedure for its brush.
    m.Result = CallWindowProcW(&DefWindowProcW, WindowHandle, m.Msg - FN_BASE, m.WParam, m.LParam);
}

void TScrollBar::WMEraseBkgndBar(TMessage& m) { DefaultHandler(m); }

const TMessageTable& TScrollBar::Messages() {
    using C = TScrollBar;
    static const TMessageTable table(
            &TWinControl::Messages(),
            {On<&C::FNScroll>(FN_BASE + WM_HSCROLL), On<&C::FNScroll>(FN_BASE + WM_VSCROLL),
             On<&C::FNCtlColorScrollBar>(FN_BASE + WM_CTLCOLORSCROLLBAR), On<&C::WMEraseBkgndBar>(WM_ERASEBKGND)});
    return table;
}

// PageSize keeps the value as given, while the window gets a negative one as 0.
void TScrollBar95::SetPageSize(int32_t n) {
    PageSize = n;
    if (!HandleAllocated()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    info.nPage = UINT(std::max(n, 0));
    SetScrollInfo(WindowHandle, SB_CTL, &info, TRUE);
}

void TScrollBar95::FNScroll95(TMessage& m) {
    const int32_t code = LOWORD(m.WParam);
    int32_t track = Position;
    if (HandleAllocated()) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        if (GetScrollInfo(WindowHandle, SB_CTL, &info)) track = info.nTrackPos;
    }
    // Goes directly to SetParams without calling Scroll, so OnScroll is not raised on this path.
    SetParams(ScrollTarget(code, track), Min, Max);
}

const TMessageTable& TScrollBar95::Messages() {
    using C = TScrollBar95;
    static const TMessageTable table(&TScrollBar::Messages(), {On<&C::FNScroll95>(FN_BASE + WM_HSCROLL),
                                                               On<&C::FNScroll95>(FN_BASE + WM_VSCROLL)});
    return table;
}

}  // namespace vlx
