/*
 * Implements scrolling containers and top-level forms over Win32 windows. Two TControlScrollBar
 * objects per container turn the children's extent into a range and a position, and the alignment
 * code lays the children out in a rectangle shifted by that position. A form adds reading and
 * scaling from a resource, window creation (MDI frames and children included), showing, the modal
 * loop, closing, and the tracking of focus and activation. Forms share the application object's
 * form list, modal stack and activated form, so constructor, destructor, ShowModal and
 * FocusChanged must keep these in step. Handlers can free a form while one of its methods is
 * running; code that goes on after such a call tests an alive token first.
 */
#include "ui/framework/forms.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "platform/kernel/folders.h"
#include "platform/user/menu_api.h"
#include "ui/framework/app.h"
#include "ui/framework/menus.h"
#include "ui/framework/std_controls.h"

namespace vlx {

namespace {

int32_t uiFontHeight = kDesignFontHeight;
// Set by any call of SetUIFontHeight, so that a height chosen before the first form is read is not
// replaced by the measurement in TForm::ReadState.
bool uiFontMeasured = false;

// The scroll-bar thickness of a direction.
int32_t BarThickness(uint8_t kind) { return GetSystemMetrics(kind == 1 ? SM_CXVSCROLL : SM_CYHSCROLL); }

DWORD WindowStyle(HWND window) { return window ? DWORD(GetWindowLongPtrW(window, GWL_STYLE)) : 0; }

}  // namespace

int32_t UIFontHeight() { return uiFontHeight; }

void SetUIFontHeight(int32_t pixels) {
    uiFontHeight = std::clamp(pixels, 1, 1000);
    uiFontMeasured = true;
}

int32_t ScaleUI(int32_t n) {
    // Scales a design measure by the ratio of the two font heights, rounded by MulDiv: with a font
    // half as high again as the design font, 100 becomes 150.
    return uiFontHeight == kDesignFontHeight ? n : MulDiv(n, uiFontHeight, kDesignFontHeight);
}

// Yields nullptr both for a window that belongs to no control and for a control that is not a
// form, since dynamic_cast passes a null pointer through.
TForm* FormOfWindow(HWND window) { return dynamic_cast<TForm*>(FindControl(window)); }

// ---------------------------------------------------------------- TControlScrollBar

int32_t TControlScrollBar::VisibleSize(bool ignoreOther, bool assumeOther) {
    // Predicts the client size along this bar's direction for the moment after the other bar has
    // come or gone. With a client height of 200, no border and a horizontal bar 17 thick, the
    // answer is 183 when that bar is assumed but not yet shown, 217 when it is shown but not
    // assumed, and 200 otherwise. With ignoreOther the present size is returned as it stands.
    int32_t size = Kind == 1 ? Control->GetClientHeight() : Control->GetClientWidth();
    if (ignoreOther) return size;
    const DWORD style = WindowStyle(Control->WindowHandle);
    // The thickness of the other direction's bar.
    int32_t t = BarThickness(Kind == 1 ? 0 : 1);
    // A window with a border counts one pixel less for the other bar, so 17 becomes 16 in both
    // corrections below.
    if (style & (WS_BORDER | WS_THICKFRAME)) t -= 1;
    const bool otherShown = (style & (Kind == 1 ? WS_HSCROLL : WS_VSCROLL)) != 0;
    if (assumeOther && !otherShown) return size - t;
    if (!assumeOther && otherShown) return size + t;
    return size;
}

// An explicit range ends automatic ranging for both directions. The field is written directly
// because SetAutoScroll(false) would set both bars' ranges to 0.
void TControlScrollBar::SetRange(int32_t value) {
    Control->AutoScroll = false;
    ExplicitRange = true;
    Range = std::max(0, value);
    Control->ApplyScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
    Visible = value;
    Control->ApplyScrollBars();
}

// The range goes before the position: SetPosition clamps to calcRange, which is brought up to date
// by the ApplyScrollBars call in SetRange. Going through SetRange also switches AutoScroll off for
// the receiving control.
void TControlScrollBar::Assign(const TControlScrollBar& other) {
    Visible = other.Visible;
    SetRange(other.Range);
    SetPosition(other.Position);
    Increment = other.Increment;
}

// Derives the range from the visible children: the farthest edge of the unaligned ones plus the
// summed sizes of those aligned to the right (or bottom). Children with another alignment add
// nothing. Does nothing unless AutoScroll is on.
void TControlScrollBar::ComputeRange() {
    if (!Control->AutoScroll) return;
    int64_t e = 0;
    int64_t s = 0;
    for (int32_t i = 0; i < Control->GetControlCount(); ++i) {
        TControl* c = Control->GetControl(i);
        if (!c->Visible) continue;
        if (c->Align == alNone) {
            if (c->ControlState & cstNoAutoRange) continue;
            // Scrolling has moved the children by -Position, so it is added back to get the edge
            // in unscrolled content. Scrolled by 30, a child now at Left 50 with Width 100 and no
            // margin ends at 180. The 64-bit sum cannot overflow before the clamp below.
            int64_t edge = Kind == 0 ? int64_t(Position) + c->Left + c->Width + Margin
                                     : int64_t(Position) + c->Top + c->Height + Margin;
            e = std::max(e, edge);
        } else if (Kind == 0 && c->Align == alRight) {
            s += c->Width;
        } else if (Kind == 1 && c->Align == alBottom) {
            s += c->Height;
        }
    }
    Range = int32_t(std::clamp<int64_t>(e + s, 0, INT32_MAX));
    Control->ApplyScrollBars();
}

// Recomputes calcRange, the greatest allowed position, and hands the system bar matching figures.
// ApplyScrollBars chooses the two flags, which go on to VisibleSize.
void TControlScrollBar::Apply(bool ignoreOther, bool assumeOther) {
    calcRange = 0;
    int32_t visible = VisibleSize(ignoreOther, assumeOther);
    if (Visible) calcRange = std::max(0, Range - visible);
    if (HWND window = Control->WindowHandle) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        si.nMin = 0;
        // A maximum of 0 makes the system take the bar away, as the page then covers the whole
        // range.
        si.nMax = calcRange > 0 ? Range : 0;
        // The system's last position is nMax - nPage + 1, so the extra pixel makes it agree with
        // calcRange: Range 500 with 300 visible gives 500 - 301 + 1 = 200, the same as 500 - 300.
        si.nPage = UINT(std::max(0, visible + 1));
        si.nPos = Position;
        si.nTrackPos = Position;
        SetScrollInfo(window, Kind == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
    }
    // Looks redundant but clamps the old position to the new calcRange, so that content scrolled
    // too far comes back when the range shrinks or the window grows.
    SetPosition(Position);
}

void TControlScrollBar::SetPosition(int32_t value) {
    // While the control is loading, calcRange has not been worked out from the final sizes;
    // clamping to it now would lose the stored position.
    if (Control->Loading()) {
        Position = value;
        return;
    }
    value = std::clamp(value, 0, calcRange);
    if (value != Position) {
        // The children move against the position: going from 10 to 40 gives -30, which shifts them
        // up or left. Position is stored before ScrollBy, so whatever reads it during the move
        // sees the new offset.
        int32_t delta = Position - value;
        Position = value;
        if (Kind == 0)
            Control->ScrollBy(delta, 0);
        else
            Control->ScrollBy(0, delta);
    }
    if (HWND window = Control->WindowHandle) {
        int bar = Kind == 0 ? SB_HORZ : SB_VERT;
        // The system's bar is touched when it disagrees, which spares a redraw for each position
        // it already shows.
        if (GetScrollPos(window, bar) != Position) SetScrollPos(window, bar, Position, TRUE);
    }
}

// Handles a scroll message of the window's own bar. A nonzero LParam names a scroll-bar control
// that sent it; false then tells WMHScroll or WMVScroll to reflect the message to that control.
bool TControlScrollBar::HandleScroll(const TMessage& m) {
    if (!Visible || m.LParam != 0) return false;
    int32_t pos = Position;
    switch (LOWORD(m.WParam)) {
        case SB_LINEUP: pos -= Increment; break;
        case SB_LINEDOWN: pos += Increment; break;
        // A page is the client size as it is now, with both bars in their present state.
        case SB_PAGEUP: pos -= VisibleSize(true, false); break;
        case SB_PAGEDOWN: pos += VisibleSize(true, false); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            // The message carries 16 bits only: the 32-bit track position
            // comes from the bar itself.
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            if (Control->WindowHandle && GetScrollInfo(Control->WindowHandle, Kind == 0 ? SB_HORZ : SB_VERT, &si))
                pos = si.nTrackPos;
            else
                pos = HIWORD(m.WParam);
            break;
        }
        case SB_TOP: pos = 0; break;
        // calcRange, not Range: the last position is the one at which the end of the content meets
        // the end of the client area.
        case SB_BOTTOM: pos = calcRange; break;
        default: break;
    }
    // The sum may lie outside the limits, as SetPosition clamps it: at position 5 with an
    // increment of 8, a line up asks for -3 and gets 0.
    if (pos != Position) SetPosition(pos);
    return true;
}

// ---------------------------------------------------------------- TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {
    // The second argument is the Kind tested throughout: 0 for horizontal, 1 for vertical. The
    // container owns both bars and deletes them in its destructor.
    HorzScrollBar = new TControlScrollBar(this, 0);
    VertScrollBar = new TControlScrollBar(this, 1);
}

TScrollingWinControl::~TScrollingWinControl() {
    delete HorzScrollBar;
    delete VertScrollBar;
    HorzScrollBar = nullptr;
    VertScrollBar = nullptr;
}

const TClassInfo& TScrollingWinControl::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TScrollingWinControl::SetAutoScrollProperty>("AutoScroll", TPropKind::Enumeration,
                                                                        &kBooleanEnum),
    };
    static const TClassInfo info{"TScrollingWinControl", &TWinControl::ClassInfo(), props};
    return info;
}

const TMessageTable& TScrollingWinControl::Messages() {
    using S = TScrollingWinControl;
    static const TMessageTable table(&TWinControl::Messages(), {On<&S::WMSize>(WM_SIZE), On<&S::WMHScroll>(WM_HSCROLL),
                                                                On<&S::WMVScroll>(WM_VSCROLL)});
    return table;
}

// Switching on measures the children at once; switching off drops both ranges to 0, so no bar
// remains until a range is set explicitly.
void TScrollingWinControl::SetAutoScroll(bool value) {
    if (AutoScroll == value) return;
    AutoScroll = value;
    if (value) {
        ComputeRanges();
    } else {
        HorzScrollBar->SetRange(0);
        VertScrollBar->SetRange(0);
    }
}

// Scrolls as little as needed to show r, given in unscrolled content coordinates since it is
// compared with the bars' positions. Each direction is handled on its own.
void TScrollingWinControl::MakeVisible(RECT r) {
    auto adjust = [](TControlScrollBar* bar, int32_t start, int32_t end, int32_t visibleStart, int32_t size) {
        int32_t visibleEnd = visibleStart + size;
        if (start < visibleStart) {
            bar->SetPosition(bar->Position - (visibleStart - start));
        } else if (end > visibleEnd) {
            // Scrolls forward until the end shows, but not so far that the start is lost. At
            // position 0 with 100 visible, 80..150 scrolls by min(50, 80) = 50 and shows
            // completely; 80..300 scrolls by min(200, 80) = 80 and shows from its start.
            bar->SetPosition(bar->Position + std::min(end - visibleEnd, std::max(0, start - visibleStart)));
        }
    };
    int32_t width = Width - (VertScrollBar->Visible ? BarThickness(1) : 0);
    int32_t height = Height - (HorzScrollBar->Visible ? BarThickness(0) : 0);
    adjust(HorzScrollBar, r.left, r.right, HorzScrollBar->Position, width);
    adjust(VertScrollBar, r.top, r.bottom, VertScrollBar->Position, height);
}

// Settles both bars together, because showing one shrinks the room of the other. Without a window
// nothing is done; CreateWnd calls it again once there is one.
void TScrollingWinControl::ApplyScrollBars() {
    // Showing or hiding a bar resizes the client area, and the resulting WM_SIZE arrives here
    // again through WMSize. The flag stops that recursion.
    if (updating || !WindowHandle) return;
    updating = true;
    try {
        if (VertScrollBar->IsNeeded()) {
            // With the vertical bar needed, the width is judged as if that bar were already there;
            // the vertical bar is then set from the height really left. The other branch takes the
            // same steps with the roles exchanged.
            HorzScrollBar->Apply(false, true);
            VertScrollBar->Apply(true, false);
        } else {
            VertScrollBar->Apply(false, HorzScrollBar->IsNeeded());
            HorzScrollBar->Apply(true, false);
        }
    } catch (...) {
        // Left set, the flag would turn every later call into a no-op.
        updating = false;
        throw;
    }
    updating = false;
}

void TScrollingWinControl::ComputeRanges() {
    // While WMSize runs its inherited part, realigning the children calls back here; ranges taken
    // from a half-finished layout are not wanted, so the call is ignored.
    if (sizeLevel > 0) return;
    HorzScrollBar->ComputeRange();
    VertScrollBar->ComputeRange();
}

// Scales explicit ranges by m/d. With AutoScroll on nothing is multiplied, as ComputeRange derives
// the range from the scaled children.
void TScrollingWinControl::ScaleRanges(int32_t m, int32_t d) {
    if (m == d) return;
    if (!(State & csLoading)) {
        // Outside loading both ranges are scaled. During loading just the bars whose range was set
        // explicitly are, which is why the flags are left alone then.
        HorzScrollBar->ExplicitRange = true;
        VertScrollBar->ExplicitRange = true;
    }
    // The fields are reset directly, without the ScrollBy that SetPosition would do, so the
    // children are not moved at this point.
    HorzScrollBar->Position = 0;
    VertScrollBar->Position = 0;
    if (!AutoScroll) {
        for (TControlScrollBar* bar : {HorzScrollBar, VertScrollBar})
            if (bar->ExplicitRange) bar->SetRange(MulDiv(bar->Range, m, d));
    }
    // Must come after the loop, since SetRange raises the flag again for each bar it scales.
    HorzScrollBar->ExplicitRange = false;
    VertScrollBar->ExplicitRange = false;
}

void TScrollingWinControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // Without these class styles a resize does not repaint the whole client area; TScrollBox puts
    // them back for itself.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollingWinControl::CreateWnd() {
    TWinControl::CreateWnd();
    ApplyScrollBars();
}

// Lays the children out in the scrolled content instead of the client area. The rectangle starts
// at minus the position and is as large as the range or the client area, whichever is greater:
// position 30, range 500 and a client width of 300 give -30 to 470. What is left after alignment
// goes back through rect, where TForm finds the place for its MDI client.
void TScrollingWinControl::AlignControls(TControl* control, RECT& rect) {
    ComputeRanges();
    RECT r{-HorzScrollBar->Position, -VertScrollBar->Position, 0, 0};
    r.right = r.left + std::max(HorzScrollBar->Range, GetClientWidth());
    r.bottom = r.top + std::max(GetClientHeight(), VertScrollBar->Range);
    TWinControl::AlignControls(control, r);
    rect = r;
}

void TScrollingWinControl::ChangeScale(int32_t m, int32_t d) {
    ScaleRanges(m, d);
    TWinControl::ChangeScale(m, d);
}

void TScrollingWinControl::WMSize(TMessage& m) {
    // A counter and not a flag, so that a WM_SIZE nested in another one does not lift the block in
    // ComputeRanges too early.
    ++sizeLevel;
    try {
        TWinControl::WMSize(m);
    } catch (...) {
        --sizeLevel;
        throw;
    }
    --sizeLevel;
    // Done after the counter has dropped, from the new client size; with both bars switched off
    // there is nothing to settle.
    if (HorzScrollBar->Visible || VertScrollBar->Visible) ApplyScrollBars();
}

void TScrollingWinControl::WMHScroll(TMessage& m) {
    if (!HorzScrollBar->HandleScroll(m)) WMReflectedControlMsg(m);
}

void TScrollingWinControl::WMVScroll(TMessage& m) {
    if (!VertScrollBar->HandleScroll(m)) WMReflectedControlMsg(m);
}

// ---------------------------------------------------------------- TScrollBox

namespace {

template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}

}  // namespace

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    // Replaces the inherited style set as a whole, so inherited flags not named here are dropped.
    ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
    SetBounds(Left, Top, 185, 41);
}

const TClassInfo& TScrollBox::ClassInfo() {
    static const TClassInfo info{"TScrollBox", &TScrollingWinControl::ClassInfo(), {}, {}, {}, &Make<TScrollBox>};
    return info;
}

const TMessageTable& TScrollBox::Messages() {
    using S = TScrollBox;
    static const TMessageTable table(
            &TScrollingWinControl::Messages(),
            {On<&S::WMSize>(WM_SIZE), On<&S::WMNCHitTest>(WM_NCHITTEST), On<&S::WMGetDlgCode>(WM_GETDLGCODE)});
    return table;
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::WMSize(TMessage& m) {
    TScrollingWinControl::WMSize(m);
    // The inherited handler blocks ComputeRanges while it runs, so the box measures its children
    // again once the new size is in place.
    ComputeRanges();
}

// Asks the system directly, past the inherited handlers, so the scroll bars and the sunken edge
// get their standard hit codes.
void TScrollBox::WMNCHitTest(TMessage& m) { m.Result = DefWindowProcW(WindowHandle, m.Msg, m.WParam, m.LParam); }

// Claims the arrow keys for the box itself, which dialog navigation would otherwise use to move
// the focus.
void TScrollBox::WMGetDlgCode(TMessage& m) { m.Result = DLGC_WANTARROWS; }

// ---------------------------------------------------------------- TForm: life cycle

namespace {

// The position in this array stands for the property's value, as with the form styles below; the
// order must follow that of the enumerators.
constexpr std::string_view kBorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                  "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr std::string_view kFormStyleNames[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
const TEnumInfo kBorderStyleEnum{kBorderStyleNames};
const TEnumInfo kFormStyleEnum{kFormStyleNames};

}  // namespace

// Creates the form hidden and without a window, and enters it in the application's form list,
// which the destructor takes it out of again. The application object may be absent, so each use of
// it is tested.
TForm::TForm(TComponent* owner) : TScrollingWinControl(owner) {
    Width = 320;
    Height = 240;
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
    Visible = false;
    ParentColor = false;
    if (Color == clWindow) SetColor(clBtnFace);
    Canvas = new TControlCanvas();
    Canvas->SetControl(this);
    if (TApp* app = Application()) {
        app->Forms.push_back(this);
        app->UpdateWindowVisibility();
    }
}

TForm::~TForm() {
    MarkDestroying();
    TApp* app = Application();
    if (app) {
        app->ControlDestroying(this);
        // Entries of this form become null instead of being erased. Each running ShowModal takes
        // exactly one entry off the stack when it ends, so the number of entries must not change
        // here.
        std::replace(app->ModalStack.begin(), app->ModalStack.end(), this, static_cast<TForm*>(nullptr));
    }
    // Hides the window before it is destroyed, without activating another one or changing the
    // order of the windows. MDI children are left to their client window.
    if (WindowHandle && FormStyle != fsMDIChild && IsWindowVisible(WindowHandle))
        SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    // Has to happen in this destructor: virtual calls still reach TForm's DestroyWindowHandle,
    // which stops the timers and detaches the MDI client's window procedure.
    DestroyHandle();
    if (app) {
        app->Forms.erase(std::remove(app->Forms.begin(), app->Forms.end(), this), app->Forms.end());
        Visible = false;
        app->UpdateWindowVisibility();
        // With the last form gone, the hint window's handle is given up as well.
        if (app->Forms.empty() && app->HintWindow) app->HintWindow->ReleaseHandle();
    }
    delete Canvas;
    Canvas = nullptr;
    if (Icon) DestroyIcon(Icon);
    Icon = nullptr;
    delete Timers;
    Timers = nullptr;
}

const TClassInfo& TForm::ClassInfo() {
    // Properties with a setter go through it while a form is read. That is what lets ClientWidth,
    // ClientHeight and Visible be held back until scaling and reading are finished; the component
    // and event entries name the fields themselves.
    static const TPropInfo props[] = {
            ComponentField<&TForm::ActiveControl>("ActiveControl"),
            ComponentField<&TForm::Menu>("Menu"),
            OrdinalSetter<&TForm::SetBorderStyleProperty>("BorderStyle", TPropKind::Enumeration, &kBorderStyleEnum),
            OrdinalSetter<&TForm::SetClientWidth>("ClientWidth"),
            OrdinalSetter<&TForm::SetClientHeight>("ClientHeight"),
            OrdinalSetter<&TForm::SetFormStyleProperty>("FormStyle", TPropKind::Enumeration, &kFormStyleEnum),
            OrdinalSetter<&TForm::SetKeyPreviewProperty>("KeyPreview", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TForm::SetVisibleProperty>("Visible", TPropKind::Enumeration, &kBooleanEnum),
            EventField<&TForm::OnActivate>("OnActivate"),
            EventField<&TForm::OnClose>("OnClose"),
            EventField<&TForm::OnCloseQuery>("OnCloseQuery"),
            EventField<&TForm::OnDeactivate>("OnDeactivate"),
    };
    static const TClassInfo info{"TForm", &TScrollingWinControl::ClassInfo(), props, {}, {}, &Make<TForm>};
    return info;
}

const TMessageTable& TForm::Messages() {
    using F = TForm;
    // WM_SIZE leads to WMSizeForm, which calls the inherited size handler itself. Three menu
    // messages share one handler, which tells them apart by m.Msg.
    static const TMessageTable table(&TScrollingWinControl::Messages(),
                                     {On<&F::WMNCCreate>(WM_NCCREATE),
                                      On<&F::WMDestroy>(WM_DESTROY),
                                      On<&F::WMActivate>(WM_ACTIVATE),
                                      On<&F::WMClose>(WM_CLOSE),
                                      On<&F::WMQueryEndSession>(WM_QUERYENDSESSION),
                                      On<&F::WMSizeForm>(WM_SIZE),
                                      On<&F::WMSysCommandForm>(WM_SYSCOMMAND),
                                      On<&F::WMShowWindow>(WM_SHOWWINDOW),
                                      On<&F::WMEnterMenuLoop>(WM_ENTERMENULOOP),
                                      On<&F::WMNCActivate>(WM_NCACTIVATE),
                                      On<&F::FMActivate>(FM_ACTIVATE),
                                      On<&F::FMDeactivate>(FM_DEACTIVATE),
                                      On<&F::FMDialogKey>(FM_DIALOGKEY),
                                      On<&F::FMShowingChangedForm>(FM_SHOWINGCHANGED),
                                      On<&F::FMRelease>(FM_RELEASE),
                                      On<&F::FMAppSysCommand>(FM_APPSYSCOMMAND),
                                      On<&F::WMCommand>(WM_COMMAND),
                                      On<&F::WMInitMenuPopup>(WM_INITMENUPOPUP),
                                      On<&F::WMMenuItemMessage>(WM_MEASUREITEM),
                                      On<&F::WMMenuItemMessage>(WM_DRAWITEM),
                                      On<&F::WMMenuItemMessage>(WM_MENUCHAR)});
    return table;
}

// ---------------------------------------------------------------- TForm: reading and scaling

void TForm::ReadForm(const TFormSource& source) {
    // While this flag is set, the setters for the client size and for visibility merely record
    // their values, and SetFormStyle does not show an MDI child.
    FormState |= fsReading;
    try {
        LoadFormResources(this, TForm::ClassInfo(), source);
    } catch (...) {
        FormState &= uint8_t(~fsReading);
        throw;
    }
    FormState &= uint8_t(~fsReading);
    // A form stored as visible appears here, after all its controls have been read and scaled, and
    // after fsReading has been cleared so that SetVisible takes effect.
    if (FormState & fsVisibleRequested) {
        FormState &= uint8_t(~fsVisibleRequested);
        SetVisible(true);
    }
}

void TForm::ReadState(TReader* reader) {
    // The children keep their stored bounds while they are read and scaled; EnableAlign, reached
    // on failure too, ends the suspension.
    DisableAlign();
    try {
        deferredClientWidth = 0;
        deferredClientHeight = 0;
        // The first form read measures the font for the whole program, and later forms reuse the
        // height. A measurement of 0 falls back to the design height, which means no scaling.
        if (!uiFontMeasured) {
            SIZE size = Canvas->TextExtentA("A");
            SetUIFontHeight(size.cy > 0 ? size.cy : kDesignFontHeight);
        }
        TScrollingWinControl::ReadState(reader);
        const int32_t h = uiFontHeight;
        if (h != kDesignFontHeight) {
            ScaleRanges(h, kDesignFontHeight);
            // Children are scaled one by one and the form's own size follows from the deferred
            // client size, since the window frame does not grow with the font.
            for (int32_t i = GetControlCount() - 1; i >= 0; --i) GetControl(i)->ChangeScale(h, kDesignFontHeight);
            if (deferredClientWidth > 0) deferredClientWidth = ScaleUI(deferredClientWidth);
            if (deferredClientHeight > 0) deferredClientHeight = ScaleUI(deferredClientHeight);
        } else {
            // A factor of one still runs each child's ChangeScale, so both branches send every
            // child through the same step.
            for (int32_t i = GetControlCount() - 1; i >= 0; --i) GetControl(i)->ChangeScale(1, 1);
        }
        // Calls TControl's setter by name because fsReading can still be set, and TForm's own
        // setter would just defer the value again. Zero means the resource gave no client size.
        if (deferredClientWidth > 0) TControl::SetClientWidth(deferredClientWidth);
        if (deferredClientHeight > 0) TControl::SetClientHeight(deferredClientHeight);
        ScalingFlags = 0;
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

void TForm::ChangeScale(int32_t m, int32_t d) {
    if (m == d) return;
    // The client size is taken before anything is scaled: ScaleRanges can show or hide a bar and
    // so change it. The result is set as a client size, leaving the frame's thickness out of the
    // scaling.
    int32_t clientWidth = GetClientWidth();
    int32_t clientHeight = GetClientHeight();
    ScaleRanges(m, d);
    DisableAlign();
    for (int32_t i = GetControlCount() - 1; i >= 0; --i) GetControl(i)->ChangeScale(m, d);
    EnableAlign();
    TControl::SetClientSize(MulDiv(clientWidth, m, d), MulDiv(clientHeight, m, d));
    if (Font) Font->SetHeight(MulDiv(Font->GetHeight(), m, d));
}

void TForm::Loaded() {
    TScrollingWinControl::Loaded();
    if (ActiveControl && !ActiveControl->CanFocus()) ActiveControl = nullptr;
    // A label without a control to focus takes the windowed control read
    // after it.
    for (int32_t i = OwnedCount() - 2; i >= 0; --i) {
        auto* label = dynamic_cast<TLabel*>(Owned(i));
        if (!label || label->FocusControl) continue;
        auto* next = dynamic_cast<TWinControl*>(Owned(i + 1));
        if (next && !dynamic_cast<TLabel*>(next)) label->SetFocusControl(next);
    }
    if (Menu) {
        TMainMenu* menu = Menu;
        // Reading has stored the menu in the field without attaching it. Cleared first, as SetMenu
        // returns at once when the menu is the current one.
        Menu = nullptr;
        SetMenu(menu);
    }
}

void TForm::SetMenu(TMainMenu* menu) {
    if (Menu == menu) return;
    Menu = menu;
    // Before the window exists the field is enough, because CreateWnd attaches the menu. An MDI
    // child gets no menu bar of its own.
    if (!WindowHandle || FormStyle == fsMDIChild) return;
    HMENU handle = menu ? menu->GetHandle() : nullptr;
    if (::GetMenu(WindowHandle) != handle) {
        if (menu) menu->ApplyBackground();
        ::SetMenu(WindowHandle, handle);
        DrawMenuBar(WindowHandle);
    }
}

void TForm::WMCommand(TMessage& m) {
    // A zero LParam marks a command from a menu or an accelerator; otherwise it holds the window
    // of the control that sent the notification, which is reflected to it. A menu command that the
    // menu does not know is passed on too.
    if (m.LParam == 0 && Menu && Menu->DispatchCommand(LOWORD(m.WParam))) return;
    WMReflectedControlMsg(m);
}

void TForm::WMInitMenuPopup(TMessage& m) {
    // The popup's handlers run before the default processing, so they can still change the items
    // before the popup is drawn.
    if (Menu) Menu->DispatchPopup(reinterpret_cast<HMENU>(m.WParam));
    DefaultHandler(m);
}

// The owner drawing and the accelerators of the menu bar's items; other
// owner-draw messages come from child controls.
void TForm::WMMenuItemMessage(TMessage& m) {
    if (Menu && HandleMenuMessage(*Menu, WindowHandle, m)) return;
    if (m.Msg == WM_MENUCHAR)
        DefaultHandler(m);
    else
        WMReflectedControlMsg(m);
}

void TForm::SetClientWidth(int32_t value) {
    // During reading the children are still in design pixels, so the value waits for ReadState,
    // which scales it and then applies it.
    if (FormState & fsReading) {
        deferredClientWidth = value;
        ScalingFlags |= sfWidth;
        return;
    }
    TControl::SetClientWidth(value);
}

void TForm::SetClientHeight(int32_t value) {
    if (FormState & fsReading) {
        deferredClientHeight = value;
        ScalingFlags |= sfHeight;
        return;
    }
    TControl::SetClientHeight(value);
}

// ---------------------------------------------------------------- TForm: the window

void TForm::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // A top-level form is owned by the application's window instead of being a child; the child
    // styles set by the inherited code have to go.
    if (!Parent && !ParentWindow) {
        TApp* app = Application();
        params.WndParent = app ? app->Handle : nullptr;
        params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    // Assigns the class style anew, which drops what the inherited code put there.
    params.WindowClass.style = CS_DBLCLKS;
    TFormBorderStyle style = BorderStyle;
    uint8_t icons = BorderIcons;
    // An MDI child has to have a frame its client can manage, so the frameless and the dialog
    // style are taken as sizeable. The BorderStyle field keeps its value.
    if (FormStyle == fsMDIChild && (style == bsNone || style == bsDialog)) style = bsSizeable;
    switch (style) {
        case bsNone:
            if (!Parent && !ParentWindow) params.Style |= WS_POPUP;
            icons = 0;
            break;
        case bsSizeable:
        case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
        case bsDialog:
            params.Style |= WS_POPUP | WS_CAPTION;
            params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            params.WindowClass.style |= CS_BYTEALIGNWINDOW | CS_SAVEBITS;
            icons &= biSystemMenu | biHelp;
            break;
        case bsSingle:
        case bsToolWindow: params.Style |= WS_CAPTION; break;
    }
    if (style == bsToolWindow || style == bsSizeToolWin) {
        params.ExStyle |= WS_EX_TOOLWINDOW;
        icons &= biSystemMenu;
    }
    if (style == bsDialog || style == bsToolWindow || style == bsSizeToolWin) {
        // Dialogs and tool windows do not start minimised or maximised. This changes the form
        // itself and not just params, so GetClientRect saves and restores WindowState around its
        // call.
        WindowState = 0;
    } else if (!(FormStyle == fsMDIChild && !(icons & biSystemMenu))) {
        if (icons & biMinimize) params.Style |= WS_MINIMIZEBOX;
        if (icons & biMaximize) params.Style |= WS_MAXIMIZEBOX;
        if (WindowState == 1) params.Style |= WS_MINIMIZE;
        if (WindowState == 2) params.Style |= WS_MAXIMIZE;
    }
    if (icons & biSystemMenu) params.Style |= WS_SYSMENU;
    if (icons & biHelp) params.ExStyle |= WS_EX_CONTEXTHELP;
    // The system requires MDI children to have this default procedure in place of DefWindowProcW.
    if (FormStyle == fsMDIChild) params.WindowClass.lpfnWndProc = &DefMDIChildProcW;
}

// Creates an MDI child by sending WM_MDICREATE to the main form's client window; other forms take
// the inherited way. The main form must be an MDI frame whose client already exists, or an
// exception is thrown.
void TForm::CreateWindowHandle(const TCreateParams& params) {
    if (FormStyle != fsMDIChild) {
        TScrollingWinControl::CreateWindowHandle(params);
        return;
    }
    TApp* app = Application();
    TForm* frame = app ? app->MainForm : nullptr;
    if (!frame || frame->FormStyle != fsMDIForm || !frame->ClientHandle)
        throw Exception("Cannot create form. No MDI forms are currently active");
    MDICREATESTRUCTW mcs{};
    mcs.szClass = params.WinClassName.c_str();
    mcs.szTitle = params.Caption.c_str();
    mcs.hOwner = params.WindowClass.hInstance;
    mcs.x = params.X;
    mcs.y = params.Y;
    mcs.cx = params.Width;
    mcs.cy = params.Height;
    mcs.style = params.Style;
    mcs.lParam = reinterpret_cast<LPARAM>(params.Param);
    HWND made =
            reinterpret_cast<HWND>(SendMessageW(frame->ClientHandle, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (!made) {
        WindowHandle = nullptr;
        return;
    }
    WindowHandle = made;
    // Remembers how the window was made, since DestroyWindowHandle has to end it in the matching
    // way.
    FormState |= fsCreatedMDIChild;
}

void TForm::CreateWnd() {
    TScrollingWinControl::CreateWnd();
    if (!WindowHandle) return;
    // An MDI frame gets the system's MDICLIENT window, in which the children live. Its own
    // procedure is kept in clientDefProc, and ClientWndProc is put in front of it.
    if (FormStyle == fsMDIForm && !ClientHandle) {
        CLIENTCREATESTRUCT ccs{};
        ccs.idFirstChild = 0xFF00;
        RECT r{};
        ::GetClientRect(WindowHandle, &r);
        ClientHandle = CreateWindowExW(
                WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr,
                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP | WS_TABSTOP | MDIS_ALLCHILDSTYLES,
                0, 0, r.right, r.bottom, WindowHandle, nullptr, GetModuleHandleW(nullptr), &ccs);
        if (ClientHandle) {
            clientDefProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(ClientHandle, GWLP_WNDPROC));
            clientProc = BindWindowProc([this](TMessage& m) { ClientWndProc(m); });
            AttachWindowProc(ClientHandle, clientProc);
        }
    }
    // Attaches a menu that was assigned while there was no window, or that was detached when the
    // previous window was destroyed.
    if (Menu && FormStyle != fsMDIChild) {
        Menu->ApplyBackground();
        ::SetMenu(WindowHandle, Menu->GetHandle());
    }
    if (FormStyle == fsStayOnTop)
        SetWindowPos(WindowHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::ClientWndProc(TMessage& m) {
    if (m.Msg == WM_ERASEBKGND) {
        RECT r{};
        ::GetClientRect(ClientHandle, &r);
        // Paints the frame's background with the form's brush; returning 1 tells the system that
        // the erasing is done.
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, Brush->GetHandle());
        m.Result = 1;
        return;
    }
    m.Result = CallWindowProcW(clientDefProc, ClientHandle, m.Msg, m.WParam, m.LParam);
    // The empty part of the MDI client lets the mouse through to the form below it, so the form
    // gets those mouse messages. The original procedure has to answer first, for its scroll bars
    // and edges keep their own hit codes.
    if (m.Msg == WM_NCHITTEST && m.Result == HTCLIENT) m.Result = HTTRANSPARENT;
}

// Undoes CreateWnd in an order that matters: timers while the window still exists, then the hook
// on the MDI client, then the window. Timers are forgotten along with it, so after RecreateWnd
// they have to be started anew.
void TForm::DestroyWindowHandle() {
    if (Timers) {
        if (WindowHandle)
            for (UINT_PTR id : *Timers) KillTimer(WindowHandle, id);
        delete Timers;
        Timers = nullptr;
    }
    if (ClientHandle) {
        // Detached before it is released; otherwise messages sent while the client is being
        // destroyed would reach a procedure that no longer exists.
        AttachWindowProc(ClientHandle, nullptr);
        ReleaseWindowProc(clientProc);
        clientProc = nullptr;
    }
    if (FormState & fsCreatedMDIChild) {
        TApp* app = Application();
        HWND window = WindowHandle;
        FormState &= uint8_t(~fsCreatedMDIChild);
        // The MDI client does the destroying while it exists, so that it can update its own list
        // of children; without it the window is destroyed directly.
        if (app && app->MainForm && app->MainForm->ClientHandle && IsWindow(window))
            SendMessageW(app->MainForm->ClientHandle, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        else
            DestroyWindow(window);
        WindowHandle = nullptr;
        Showing = false;
    } else {
        TScrollingWinControl::DestroyWindowHandle();
    }
    // Cleared last, because DefaultHandler uses ClientHandle to choose the frame procedure for the
    // messages sent during destruction.
    ClientHandle = nullptr;
}

void TForm::PaintWindow(HDC dc) {
    // The canvas borrows the device context for the length of Paint; it is taken away again on
    // failure too, as the caller owns it.
    Canvas->Handle = dc;
    try {
        Paint();
    } catch (...) {
        Canvas->Handle = nullptr;
        throw;
    }
    Canvas->Handle = nullptr;
}

// Answers from the window when there is a usable one and otherwise computes the size from the
// styles CreateParams would choose, so layout works before the window is created.
RECT TForm::GetClientRect() {
    if (WindowHandle && !IsIconic(WindowHandle)) return TScrollingWinControl::GetClientRect();
    // Without a window (or minimised): the bounds less the frame the
    // window has or will have.
    TCreateParams params;
    // CreateParams resets WindowState for dialogs and tool windows, and a mere query of the size
    // must not change the form.
    const uint8_t state = WindowState;
    CreateParams(params);
    WindowState = state;
    RECT frame{0, 0, 0, 0};
    // Adjusting an empty rectangle gives the frame alone. A frame of -8, -31, 8, 8 takes 16 from
    // the width and 39 from the height, so a 320 by 240 form has a client area of 304 by 201.
    AdjustWindowRectEx(&frame, params.Style, WindowHandle && GetMenu(WindowHandle) ? TRUE : FALSE, params.ExStyle);
    return RECT{0, 0, std::max(0, Width - (frame.right - frame.left)),
                std::max(0, Height - (frame.bottom - frame.top))};
}

void TForm::DefaultHandler(TMessage& m) {
    if (ClientHandle && WindowHandle) {
        // DefFrameProcW would stretch the MDI client over the whole client area on WM_SIZE.
        // AlignControls places it in the room the aligned controls leave, so this message goes to
        // DefWindowProcW.
        if (m.Msg == WM_SIZE)
            m.Result = DefWindowProcW(WindowHandle, m.Msg, m.WParam, m.LParam);
        else
            m.Result = DefFrameProcW(WindowHandle, ClientHandle, m.Msg, m.WParam, m.LParam);
        return;
    }
    TScrollingWinControl::DefaultHandler(m);
}

void TForm::AlignControls(TControl* control, RECT& rect) {
    TScrollingWinControl::AlignControls(control, rect);
    // The MDI client takes what remains after the aligned children and stays behind them in the
    // window order.
    if (ClientHandle)
        SetWindowPos(ClientHandle, HWND_BOTTOM, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOCOPYBITS);
}

void TForm::WndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // While FocusMessagesOn is off, activation and focus messages are swallowed, so moves
            // of the focus in that time leave the form's state alone.
            if (!FocusMessagesOn) return;
            if (m.Msg == WM_SETFOCUS) {
                HWND target = nullptr;
                if (FormStyle == fsMDIForm) {
                    if (TForm* child = ActiveMDIChild()) target = child->WindowHandle;
                } else if (ActiveControl && ActiveControl != this) {
                    target = ActiveControl->GetHandle();
                }
                // A form's window does not keep the focus when an MDI child or the active control
                // can take it. ActiveControl is compared with this above, as the form would
                // otherwise hand the focus to itself.
                if (target) {
                    ::SetFocus(target);
                    return;
                }
            }
            break;
        default: break;
    }
    TScrollingWinControl::WndProc(m);
}

// ---------------------------------------------------------------- TForm: properties

void TForm::SetVisible(bool value) {
    // Just the wish is recorded while the form is read; ReadForm acts on it at the end.
    if (FormState & fsReading) {
        if (value)
            FormState |= fsVisibleRequested;
        else
            FormState &= uint8_t(~fsVisibleRequested);
        return;
    }
    TControl::SetVisible(value);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    if (BorderStyle == value) return;
    BorderStyle = value;
    // Sizeable forms scroll automatically and others do not. The field is written without
    // SetAutoScroll, so the ranges are not recomputed or cleared here.
    AutoScroll = value == bsSizeable || value == bsSizeToolWin;
    RecreateWnd();
}

void TForm::SetBorderIcons(uint8_t value) {
    if (BorderIcons == value) return;
    BorderIcons = value;
    RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle value) {
    if (FormStyle == value) return;
    // The old window goes while FormStyle still says what it is, because destruction, like
    // creation, branches on the style.
    DestroyHandle();
    FormStyle = value;
    if (value == fsMDIChild && !(FormState & fsReading)) SetVisible(true);
    UpdateControlState();
}

void TForm::SetWindowState(uint8_t value) {
    // Besides an unchanged state, any value above 2 is ignored; it serves as the index into
    // kCommands.
    if (value > 2 || WindowState == value) return;
    WindowState = value;
    static constexpr int kCommands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    // While the form is hidden the state is merely stored; CreateParams and FMShowingChangedForm
    // use it later.
    if (Showing && WindowHandle) {
        if (FormStyle == fsMDIChild && value == 2) {
            if (TApp* app = Application(); app && app->MainForm && app->MainForm->ClientHandle) {
                SendMessageW(app->MainForm->ClientHandle, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(WindowHandle), 0);
                return;
            }
        }
        ShowWindow(WindowHandle, kCommands[value]);
    }
}

void TForm::SetActiveControl(TWinControl* control) {
    if (ActiveControl == control) return;
    // Refuses the form itself and controls outside it. Null is accepted and leaves the form
    // without an active control.
    if (control && (control == this || !ContainsControl(control))) return;
    ActiveControl = control;
    // The focus follows at once when the form is active; otherwise WMActivate gives it to the
    // active control later.
    if (control && Active && !(State & csLoading) && control->CanFocus()) ::SetFocus(control->GetHandle());
}

// ---------------------------------------------------------------- TForm: timers

void TForm::StartTimer(UINT_PTR id, uint32_t period) {
    HWND window = GetHandle();
    if (!window) return;
    SetTimer(window, id, period, nullptr);
    if (!Timers) Timers = new std::vector<UINT_PTR>();
    // The list is what DestroyWindowHandle goes through to stop the timers still running.
    Timers->push_back(id);
}

// Returns 0 when the timer was stopped or no timer was started since the window was made, and -1
// when there is a list but the id is not in it.
int32_t TForm::StopTimer(UINT_PTR id) {
    if (!Timers) return 0;
    auto it = std::find(Timers->begin(), Timers->end(), id);
    if (it == Timers->end()) return -1;
    Timers->erase(it);
    if (WindowHandle) KillTimer(WindowHandle, id);
    return 0;
}

// ---------------------------------------------------------------- TForm: showing and closing

void TForm::Show() {
    SetVisible(true);
    // Showing a form that is already visible changes no state, so it is also raised to the top
    // here.
    if (WindowHandle && FormStyle != fsMDIChild)
        SetWindowPos(WindowHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::FMShowingChangedForm(TMessage&) {
    if (TApp* app = Application()) app->UpdateWindowVisibility();
    if (!WindowHandle) return;
    FormState |= fsShowing;
    // Clears fsShowing on each way out, early returns and exceptions included, unless a handler
    // has freed the form in the meantime.
    struct TClear {
        TForm* Form;
        std::shared_ptr<const bool> Alive;
        ~TClear() {
            if (*Alive) Form->FormState &= uint8_t(~fsShowing);
        }
    } clear{this, AliveToken()};
    if (Showing) {
        if (FormStyle == fsMDIChild) {
            if (!IsWindowVisible(WindowHandle)) ShowWindow(WindowHandle, SW_SHOW);
            // A maximised child is restored and maximised again once it is visible. WindowState is
            // set to 0 by hand in between, because the size message may have changed it and
            // SetWindowState ignores a value that is already current.
            if (WindowState == 2) {
                SetWindowState(0);
                WindowState = 0;
                SetWindowState(2);
            }
            // Gives the MDI procedure the size and activation messages directly, so that it brings
            // its own state up to date for the child just shown.
            DefMDIChildProcW(WindowHandle, WM_SIZE, WindowState == 2 ? SIZE_MAXIMIZED : SIZE_RESTORED,
                             MAKELPARAM(Width, Height));
            if (WindowState != 2) DefMDIChildProcW(WindowHandle, WM_CHILDACTIVATE, 0, 0);
            return;
        }
        if ((FormState & fsCentre) && !(FormState & fsKeepPosition)) {
            TApp* app = Application();
            HWND mainWindow = app && app->MainForm ? app->MainForm->WindowHandle : nullptr;
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            GetMonitorInfoW(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTOPRIMARY), &mi);
            int32_t mw = mi.rcMonitor.right - mi.rcMonitor.left;
            int32_t mh = mi.rcMonitor.bottom - mi.rcMonitor.top;
            // Centres on the whole monitor that holds the main window, or on the primary one
            // without it: 800 by 600 on 1920 by 1080 goes to 560, 240, plus the monitor's origin.
            SetBounds((mw - Width) / 2 + mi.rcMonitor.left, (mh - Height) / 2 + mi.rcMonitor.top, Width, Height);
        }
        // Centring is asked for once per ShowModal, so showing the form in another way later keeps
        // its place.
        FormState &= uint8_t(~fsCentre);
        // A one-time request: the form comes up above all others without taking the activation,
        // and the next showing is an ordinary one.
        if (ShowTopmost) {
            ShowTopmost = false;
            SetWindowPos(WindowHandle, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        } else {
            static constexpr int kCommands[] = {SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
            ShowWindow(WindowHandle, kCommands[std::min<uint8_t>(WindowState, 2)]);
        }
        return;
    }
    const UINT hideFlags = SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    // A modal form is hidden without activating anything, as ShowModal decides afterwards which
    // window becomes active.
    if (FormState & fsModal) {
        SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0, hideFlags);
    } else if (GetActiveWindow() == WindowHandle && !IsIconic(WindowHandle)) {
        // The successor is looked up before hiding and then activated explicitly; otherwise the
        // system would choose the next active window itself.
        if (HWND front = FindFrontWindow(WindowHandle)) {
            SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0, hideFlags);
            SetActiveWindow(front);
        } else {
            ShowWindow(WindowHandle, SW_HIDE);
        }
    } else {
        ShowWindow(WindowHandle, SW_HIDE);
    }
}

// Cuts a form too tall for the monitor down to a usable height and lets it scroll, adding the
// width of the vertical bar so that the content keeps its room.
void TForm::FitToWorkArea() {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(WindowHandle, MONITOR_DEFAULTTOPRIMARY), &mi);
    int32_t monitorHeight = mi.rcMonitor.bottom - mi.rcMonitor.top;
    int32_t taken = mi.rcWork.top + monitorHeight - mi.rcWork.bottom;
    // The height taken by task bars counts twice, leaving a margin. On a monitor 1080 high with a
    // work area of 0 to 1040, taken is 40 and usable is 1000, so a form 1100 high is cut to 1000.
    int32_t usable = monitorHeight - 2 * taken;
    if (usable < Height) {
        SetBounds(Left, Top, Width + GetSystemMetrics(SM_CXVSCROLL), usable);
        SetAutoScroll(true);
    } else {
        SetAutoScroll(false);
    }
}

// Runs a message loop until ModalResult is set and CloseModal lets it stand. The form must be
// hidden, enabled, not already modal and no MDI child, or an exception is thrown; mrCancel comes
// back if the form is freed during the loop.
TModalResult TForm::ShowModal() {
    if (Visible || !Enabled || (FormState & fsModal) || FormStyle == fsMDIChild)
        throw Exception("Cannot make a visible window modal");
    TApp* app = Application();
    if (!app) throw Exception("Cannot show a modal form without the application object");
    CancelDrag();
    // A drag or a held mouse button in another window is ended first, as that window is about to
    // be disabled and would miss the button's release.
    if (HWND capture = GetCapture()) SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    if (!(ControlStyle & csNoWorkAreaFit)) FitToWorkArea();
    FormState |= fsModal | fsCentre;
    HWND activeWindow = GetActiveWindow();
    const uint32_t focusCount = FocusChangeCount();
    // The form activated until now goes on top of the stack, and restore takes it off again.
    // Nested modal forms therefore unwind in reverse order.
    app->ModalStack.insert(app->ModalStack.begin(), app->ActivatedForm);
    app->ActivatedForm = this;
    std::vector<HWND>* disabled = DisableOtherWindows(WindowHandle);
    auto alive = AliveToken();
    TModalResult result = mrCancel;
    // Whatever happens in the loop (the form may even be freed), the other
    // windows, the modal stack, the activation and the focus counter come
    // back.
    auto restore = [&] {
        // The windows are enabled before the previous one is activated, so that it can take input
        // again. This lambda touches the form itself last, and only if it is still alive.
        EnableWindows(disabled);
        disabled = nullptr;
        if (TApp* a = Application()) {
            if (!a->ModalStack.empty()) {
                // May be null when that form was destroyed in the meantime; its destructor leaves
                // an empty entry here.
                a->ActivatedForm = a->ModalStack.front();
                a->ModalStack.erase(a->ModalStack.begin());
            } else {
                a->ActivatedForm = nullptr;
            }
        }
        if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
        SetFocusChangeCount(focusCount);
        if (*alive) FormState &= uint8_t(~fsModal);
    };
    try {
        Show();
        if (WindowHandle) SendMessageW(WindowHandle, FM_ACTIVATE, 0, 0);
        // A result left over from an earlier showing would otherwise end the loop in its first
        // pass.
        ModalResult = mrNone;
        do {
            // One pass of the loop, without waiting when a handler has
            // already ended the form.
            if (!app->ProcessOneMessage()) {
                app->Idle();
                // Tested again because Idle can run handlers: waiting after one of them has set a
                // result would keep the form open until the next message.
                if (*alive && ModalResult == mrNone && !AppTerminated()) WaitMessage();
            }
            if (!*alive) break;
            // When the program ends the form is cancelled without CloseModal, so no handler can
            // refuse. In the other case CloseModal may set ModalResult back to mrNone, and the
            // loop goes on.
            if (AppTerminated())
                ModalResult = mrCancel;
            else if (ModalResult != mrNone)
                CloseModal();
            if (!*alive) break;
        } while (ModalResult == mrNone);
        if (*alive) {
            result = ModalResult;
            if (WindowHandle) SendMessageW(WindowHandle, FM_DEACTIVATE, 0, 0);
            // If another window has become active by now, it keeps the activation and the window
            // remembered at the start is not brought back.
            if (GetActiveWindow() != WindowHandle) activeWindow = nullptr;
            SetVisible(false);
        }
    } catch (...) {
        if (*alive) SetVisible(false);
        restore();
        throw;
    }
    restore();
    return result;
}

// Decides whether a result set in the modal loop may end it. A refusal by CloseQuery, caNone from
// OnClose, or an exception sets mrNone again and the form stays open. caFree is safe to honour
// within the loop because Release just posts a message.
void TForm::CloseModal() {
    auto alive = AliveToken();
    try {
        bool canClose = CloseQuery();
        if (!*alive) return;
        TCloseAction action = caNone;
        if (canClose) {
            action = caHide;
            OnClose(this, action);
            if (!*alive) return;
        }
        if (!canClose || action == caNone)
            ModalResult = mrNone;
        else if (action == caFree)
            Release();
    } catch (...) {
        if (*alive) ModalResult = mrNone;
        if (TApp* app = Application()) app->ReportException(this);
    }
}

bool TForm::CloseQuery() {
    if (FormStyle == fsMDIForm) {
        std::vector<TForm*> children;
        // The children are collected first, since MDIChild counts through the application's form
        // list, whose order changes whenever a handler moves the focus.
        for (int32_t i = 0; i < MDIChildCount(); ++i) children.push_back(MDIChild(i));
        for (TForm* child : children) {
            // The first child that refuses ends the questions, and the frame's own handler is then
            // not asked.
            if (!child->CloseQuery()) return false;
        }
    }
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    // Keeps a handler that calls Close again from starting a second round of questions.
    if (FormState & fsClosing) return;
    FormState |= fsClosing;
    auto alive = AliveToken();
    struct TClear {
        TForm* Form;
        std::shared_ptr<const bool> Alive;
        ~TClear() {
            if (*Alive) Form->FormState &= uint8_t(~fsClosing);
        }
    } clear{this, alive};
    if (!CloseQuery() || !*alive) return;
    if (FormState & fsModal) {
        // A modal form is not hidden here. The loop in ShowModal sees the result and runs
        // CloseModal, which calls CloseQuery again and then OnClose.
        ModalResult = mrCancel;
        return;
    }
    TCloseAction action = caHide;
    // An MDI child is minimised by default, or stays open when it has no minimise button; OnClose
    // may choose otherwise.
    if (FormStyle == fsMDIChild) action = (BorderIcons & biMinimize) ? caMinimize : caNone;
    OnClose(this, action);
    if (!*alive || action == caNone) return;
    TApp* app = Application();
    // Closing the main form ends the program through the quit message, whatever action other than
    // caNone was chosen.
    if (app && app->MainForm == this) {
        app->MainFormClosed = true;
        PostQuitMessage(0);
        return;
    }
    switch (action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(1); break;
        case caFree: Release(); break;
        default: break;
    }
}

void TForm::Release() {
    if (ReleaseLock) return;
    // Posted and not deleted at once, so that the handlers now running on this form can return
    // before FMRelease frees it.
    if (HWND window = GetHandle()) PostMessageW(window, FM_RELEASE, 0, 0);
}

void TForm::FMRelease(TMessage&) { delete this; }

// ---------------------------------------------------------------- TForm: focus and activation

bool TForm::FocusChanged(TWinControl* control) {
    // Raises the count by which the notifications below notice that a handler has moved the focus
    // elsewhere. The method returns false when the move was overtaken or the form was freed, and
    // the caller must then not go on with it.
    NoteFocusChange();
    TApp* app = Application();
    FocusedControl = control == this ? nullptr : control;
    // The active control follows the focus, so that Tab, the default button
    // and mnemonics start from the control the user is in.
    if (control != this) ActiveControl = control;
    if (app) {
        app->FocusedControl = control;
        app->ActiveForm = this;
        auto it = std::find(app->Forms.begin(), app->Forms.end(), this);
        // Brings this form to the front and keeps the order of the others: A, B, C with C focused
        // becomes C, A, B. MDIChild counts in this order.
        if (it != app->Forms.end()) std::rotate(app->Forms.begin(), it, it + 1);
    }
    // A second call for the same control, made from a handler of the first, stops here and leaves
    // the rest to the outer call.
    if (control->ControlState & cstFocusing) return false;
    control->ControlState |= cstFocusing;
    struct TClear {
        TWinControl* Control;
        std::shared_ptr<const bool> Alive;
        ~TClear() {
            if (*Alive) Control->ControlState &= TControlState(~cstFocusing);
        }
    } clear{control, control->AliveToken()};
    auto formAlive = AliveToken();
    if (app && app->ActivatedForm != this) {
        if (TForm* previous = app->ActivatedForm) {
            // Cleared before the old form hears of its deactivation, so a nested focus change in
            // its handler does not deactivate it twice.
            app->ActivatedForm = nullptr;
            if (previous->WindowHandle && !SendFocusNotification(previous->WindowHandle, FM_DEACTIVATE)) return false;
        }
        if (!*formAlive) return false;
        app->ActivatedForm = this;
        if (WindowHandle && !SendFocusNotification(WindowHandle, FM_ACTIVATE)) return false;
        if (!*formAlive) return false;
    }
    // Walks the control tree from the last entered control to the new one. Going from A1 in panel
    // A to B1 in panel B, it sends exit to A1 and A, then enter to B and B1. A null EnteredControl
    // stands for the form.
    TWinControl* entered = EnteredControl ? EnteredControl : this;
    if (entered == control) return true;
    // A notification whose handler moved the focus ends the walk.
    auto notify = [](TWinControl* c, uint32_t msg) {
        const uint32_t before = FocusChangeCount();
        c->Perform(msg);
        return FocusChangeCount() == before;
    };
    while (!entered->ContainsControl(control)) {
        TWinControl* was = entered;
        entered = was->Parent ? was->Parent : this;
        // Stored before the notification, so that a focus change made by the handler starts its
        // own walk from the right place.
        EnteredControl = entered == this ? nullptr : entered;
        if (!notify(was, FM_EXIT) || !*formAlive) return false;
        if (was == this) break;
    }
    while (entered != control) {
        TWinControl* next = control;
        while (next->Parent && next->Parent != entered) next = next->Parent;
        if (next->Parent != entered) break;
        entered = next;
        EnteredControl = entered == this ? nullptr : entered;
        if (!notify(entered, FM_ENTER) || !*formAlive) return false;
    }
    Perform(FM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    return true;
}

void TForm::MakeActiveControl(TWinControl* control) {
    ActiveControl = control;
    // Focusing the form's window is enough: WndProc passes WM_SETFOCUS on to the active control
    // just set.
    if (!Active && WindowHandle && IsWindowVisible(WindowHandle)) ::SetFocus(WindowHandle);
}

// Drops the form's references to a control, and to controls inside it, that can no longer hold the
// focus. Without `removing` just ActiveControl is given up; the entered and focused controls then
// stay as they are.
void TForm::ControlRemoved(TWinControl* control, bool removing) {
    if (!control) return;
    if (removing && EnteredControl && control->ContainsControl(EnteredControl)) {
        TWinControl* parent = control->Parent;
        // The parent counts as entered from now on, so the next walk in FocusChanged starts from a
        // control that is still in the form.
        EnteredControl = parent == this ? nullptr : parent;
    }
    if (ActiveControl && control->ContainsControl(ActiveControl)) ActiveControl = nullptr;
    if (removing && FocusedControl && control->ContainsControl(FocusedControl)) FocusedControl = nullptr;
    if (removing && control->Focused() && WindowHandle) ::SetFocus(WindowHandle);
}

void TForm::CancelModes(TControl* control) {
    // The active control is told which control caused this, and an MDI frame passes the call down
    // to its active child.
    if (Active && ActiveControl) ActiveControl->Perform(FM_CANCELMODE, 0, reinterpret_cast<LPARAM>(control));
    if (FormStyle == fsMDIForm)
        if (TForm* child = ActiveMDIChild()) child->CancelModes(control);
}

void TForm::SetFocus() {
    if (Active || !CanFocus()) return;
    if (ActiveControl && ActiveControl != this && ActiveControl->CanFocus())
        ::SetFocus(ActiveControl->GetHandle());
    else if (HWND window = GetHandle())
        ::SetFocus(window);
}

bool TForm::PreviewKey(TMessage&) { return false; }

void TForm::WMActivate(TMessage& m) {
    // For an MDI frame the default frame procedure handles the activation, as the focus belongs to
    // a child form.
    if (FormStyle == fsMDIForm) {
        DefaultHandler(m);
        return;
    }
    Active = LOWORD(m.WParam) != WA_INACTIVE;
    if (!Active) return;
    if (!ActiveControl) {
        // A form without an active control takes the first one the search yields; if there is
        // none, the form's own window gets the focus.
        if (TWinControl* first = FindNextControl(nullptr, true, true, false, false)) ActiveControl = first;
    }
    TWinControl* target = ActiveControl ? ActiveControl : this;
    if (!target->WindowHandle && target != this) target->HandleNeeded();
    if (target->WindowHandle) ::SetFocus(target->WindowHandle);
    // Sent after checking that the focus really arrived, since a handler may have moved it on
    // during SetFocus.
    if (target->WindowHandle && GetFocus() == target->WindowHandle) target->Perform(FM_GOTFOCUS);
}

void TForm::FMActivate(TMessage&) { Activate(); }

void TForm::FMDeactivate(TMessage&) { Deactivate(); }

void TForm::FMDialogKey(TMessage& m) {
    // GetKeyState is negative while a key is down, so this block applies when Alt is up. Tab
    // without Ctrl moves through the form, and backwards with Shift.
    if (GetKeyState(VK_MENU) >= 0) {
        const uint16_t key = uint16_t(m.WParam & 0xFFFF);
        if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
            SelectNext(ActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
            return;
        }
        // The four arrow codes are consecutive: left, up, right, down. They move among the
        // siblings of the active control, right and down going forward.
        if (key >= VK_LEFT && key <= VK_DOWN && ActiveControl && ActiveControl->Parent) {
            ActiveControl->Parent->SelectNext(ActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            m.Result = 1;
            return;
        }
    }
    // Keys not used for navigation are offered to the child controls.
    FMBroadcast(m);
}

// Forwards a system command to the application's window on behalf of a form without a menu of its
// own; LParam points to the original message. Result 1 reports that the application took it, and
// the main form itself declines so that the command does not circle.
void TForm::FMAppSysCommand(TMessage& m) {
    TApp* app = Application();
    m.Result = 0;
    if (!app || !app->MainForm || app->MainForm == this || !m.LParam) return;
    if (FormStyle != fsMDIChild && WindowHandle && GetMenu(WindowHandle)) return;
    CancelModes(nullptr);
    auto* sys = reinterpret_cast<TMessage*>(m.LParam);
    if (SendMessageW(app->Handle, FM_APPSYSCOMMAND, sys->WParam, sys->LParam) != 0) m.Result = 1;
}

void TForm::WMNCCreate(TMessage& m) {
    // The default processing comes first, as the system menu is fetched and trimmed after it.
    DefaultHandler(m);
    if (BorderStyle == bsNone || FormStyle == fsMDIChild || !(BorderIcons & biSystemMenu) || !WindowHandle) return;
    HMENU system = GetSystemMenu(WindowHandle, FALSE);
    if (!system) return;
    if (BorderStyle == bsDialog) {
        DeleteMenu(system, SC_TASKLIST, MF_BYCOMMAND);
        // Positions are deleted from the higher to the lower, since removing entry 5 first would
        // move entry 7 to 6. The deletions by command that follow would shift them as well and
        // therefore come last.
        DeleteMenu(system, 7, MF_BYPOSITION);
        DeleteMenu(system, 5, MF_BYPOSITION);
        for (UINT command : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(system, command, MF_BYCOMMAND);
    } else {
        // Other forms keep the full menu, with the commands of absent buttons greyed.
        if (!(BorderIcons & biMinimize)) EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        if (!(BorderIcons & biMaximize)) EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
}

void TForm::WMDestroy(TMessage& m) {
    if (FormStyle != fsMDIChild && WindowHandle) {
        // Takes the icon off the window before it goes; the form's destructor destroys the icon
        // itself.
        SendMessageW(WindowHandle, WM_SETICON, ICON_BIG, 0);
        // The menu outlives the window.
        if (Menu) ::SetMenu(WindowHandle, nullptr);
    }
    DefaultHandler(m);
}

void TForm::WMClose(TMessage&) { Close(); }

void TForm::WMQueryEndSession(TMessage& m) { m.Result = CloseQuery() ? 1 : 0; }

void TForm::WMSizeForm(TMessage& m) {
    // The inherited layout runs first, then the state is recorded. Changes made by the user thus
    // reach WindowState, and a window created anew starts in the same state.
    TScrollingWinControl::WMSize(m);
    switch (m.WParam) {
        case SIZE_RESTORED: WindowState = 0; break;
        case SIZE_MINIMIZED: WindowState = 1; break;
        case SIZE_MAXIMIZED: WindowState = 2; break;
        default: break;
    }
}

void TForm::WMSysCommandForm(TMessage& m) {
    TApp* app = Application();
    // The low four bits of a system command are used by the system and have to be masked off.
    // Minimising the main form minimises the whole application instead.
    if ((m.WParam & 0xFFF0) == SC_MINIMIZE && app && app->MainForm == this) {
        app->Minimize();
        return;
    }
    WMSysCommand(m);
}

void TForm::WMShowWindow(TMessage& m) {
    static constexpr int kReopen[] = {SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
    if (m.LParam == SW_PARENTCLOSING) {
        // Remembers how the window looked before its owner was minimised: 1 normal, 2 minimised, 3
        // maximised. Zero means nothing is remembered, so kReopen is indexed with the value less
        // one.
        ParentClosingState = WindowHandle && IsIconic(WindowHandle)   ? 2
                             : WindowHandle && IsZoomed(WindowHandle) ? 3
                                                                      : 1;
        DefaultHandler(m);
    } else if (m.LParam == SW_PARENTOPENING) {
        if (ParentClosingState && WindowHandle) ShowWindow(WindowHandle, kReopen[ParentClosingState - 1]);
        ParentClosingState = 0;
    } else {
        DefaultHandler(m);
    }
}

void TForm::WMEnterMenuLoop(TMessage& m) {
    // Opening a menu ends what the active control has in progress before the menu takes the input.
    CancelModes(nullptr);
    DefaultHandler(m);
}

void TForm::WMNCActivate(TMessage& m) {
    // Keeps the caption drawn as active while a drop-down takes the activation for itself.
    if (DropDownActivating) m.WParam = 1;
    DefaultHandler(m);
}

// ---------------------------------------------------------------- TForm: MDI

TForm* TForm::ActiveMDIChild() {
    if (FormStyle != fsMDIForm || !ClientHandle) return nullptr;
    // FormOfWindow turns the null window of a client without children into nullptr.
    return FormOfWindow(reinterpret_cast<HWND>(SendMessageW(ClientHandle, WM_MDIGETACTIVE, 0, 0)));
}

int32_t TForm::MDIChildCount() {
    TApp* app = Application();
    if (FormStyle != fsMDIForm || !ClientHandle || !app) return 0;
    return int32_t(
            std::count_if(app->Forms.begin(), app->Forms.end(), [](TForm* f) { return f->FormStyle == fsMDIChild; }));
}

// Counts through the form list, where the most recently focused form comes first. An index is
// therefore valid until the focus changes; nullptr is returned for one out of range.
TForm* TForm::MDIChild(int32_t index) {
    TApp* app = Application();
    if (FormStyle != fsMDIForm || !ClientHandle || !app || index < 0) return nullptr;
    for (TForm* f : app->Forms) {
        if (f->FormStyle != fsMDIChild) continue;
        if (index-- == 0) return f;
    }
    return nullptr;
}

void TForm::Cascade() {
    if (ClientHandle) SendMessageW(ClientHandle, WM_MDICASCADE, 0, 0);
}

void TForm::Tile(bool horizontal) {
    // Without an MDI client, on an ordinary form or before the window exists, arranging does
    // nothing.
    if (ClientHandle) SendMessageW(ClientHandle, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

}  // namespace vlx
