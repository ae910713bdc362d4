// Track bars, progress bars and up-down arrows.

#include "ui/framework/range_controls.h"

#include <algorithm>

namespace vlx {

// ---------------------------------------------------------------- TTrackBar

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(Left, Top, 150, 45);
    TabStop = true;
    ControlStyle &= ~csDoubleClicks;
}

// Holds the position to [lo, hi] and sends only what changed. With 0 to 10, a position of 15
// becomes 10; if hi is below lo, hi wins. Fields are updated with or without a window, and
// CreateWnd sends them later.
void TTrackBar::SetParams(int32_t position, int32_t lo, int32_t hi) {
    position = std::min(std::max(position, lo), hi);
    if (lo != Min || hi != Max) {
        Min = lo;
        Max = hi;
        if (HandleAllocated()) {
            // The range goes before the position, because a track bar cuts TBM_SETPOS to the range
            // it has at that moment. Going from 0..10 to 20..30 with Position 5 sends 20, 30 and
            // then position 20.
            SendMessageW(WindowHandle, TBM_SETRANGEMIN, TRUE, Min);
            SendMessageW(WindowHandle, TBM_SETRANGEMAX, TRUE, Max);
        }
    }
    if (position != Position) {
        Position = position;
        if (HandleAllocated()) SendMessageW(WindowHandle, TBM_SETPOS, TRUE, Position);
    }
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (Orientation == value) return;
    Orientation = value;
    // A turn by the program swaps the sides, so 150 x 45 becomes 45 x 150. While the control is
    // being read or loaded its bounds stay as they are.
    if (!(ControlState & cstReading) && !(State & csLoading)) SetBounds(Left, Top, Height, Width);
    // TBS_VERT is given in CreateParams, so the turn takes effect with a new window.
    RecreateWnd();
}

void TTrackBar::SetFrequency(int32_t value) {
    if (Frequency == value) return;
    Frequency = value;
    if (HandleAllocated()) SendMessageW(WindowHandle, TBM_SETTICFREQ, WPARAM(Frequency), 1);
}

void TTrackBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, TRACKBAR_CLASSW);
    if (Orientation == trVertical) params.Style |= TBS_VERT;
    // TBM_SETTICFREQ works only on a track bar with TBS_AUTOTICKS, so SetFrequency depends on this
    // style.
    params.Style |= TBS_AUTOTICKS | TBS_ENABLESELRANGE;
    params.WindowClass.style = (params.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

void TTrackBar::CreateWnd() {
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    // A new window starts with the common control's own defaults, so the fields are sent again
    // here. LineSize and PageSize have no setter and reach the window only at this point.
    SendMessageW(WindowHandle, TBM_SETLINESIZE, 0, LineSize);
    SendMessageW(WindowHandle, TBM_SETPAGESIZE, 0, PageSize);
    // The limits are set without a redraw, and TBM_SETPOS below then redraws once. They must
    // precede it, or the default range would cut the position.
    SendMessageW(WindowHandle, TBM_SETRANGEMIN, FALSE, Min);
    SendMessageW(WindowHandle, TBM_SETRANGEMAX, FALSE, Max);
    SendMessageW(WindowHandle, TBM_SETPOS, TRUE, Position);
    SendMessageW(WindowHandle, TBM_SETTICFREQ, WPARAM(Frequency), 1);
}

// The position is read back from the window, since only the thumb codes of a scroll message carry
// one. Position is assigned directly, as the window already shows it and SetParams would only send
// it back.
void TTrackBar::FNScroll(TMessage& m) {
    DefaultHandler(m);
    if (HandleAllocated()) Position = int32_t(SendMessageW(WindowHandle, TBM_GETPOS, 0, 0));
    OnChange(this);
    m.Result = 0;
}

const TMessageTable& TTrackBar::Messages() {
    using C = TTrackBar;
    // A horizontal track bar reports by WM_HSCROLL and a vertical one by WM_VSCROLL, so both lead
    // to the same handler.
    static const TMessageTable table(&TWinControl::Messages(),
                                     {On<&C::FNScroll>(FN_BASE + WM_HSCROLL), On<&C::FNScroll>(FN_BASE + WM_VSCROLL)});
    return table;
}

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(Left, Top, 150, GetSystemMetrics(SM_CYHSCROLL));
}

// While a window exists it holds the current position. The field serves only until then.
int32_t TProgressBar::GetPosition() {
    return HandleAllocated() ? int32_t(SendMessageW(WindowHandle, PBM_GETPOS, 0, 0)) : Position;
}

void TProgressBar::SetPosition(int32_t value) {
    if (HandleAllocated())
        SendMessageW(WindowHandle, PBM_SETPOS, WPARAM(value), 0);
    else
        Position = value;
}

void TProgressBar::SetRange(int32_t lo, int32_t hi) {
    if (lo == Min && hi == Max) return;
    if (HandleAllocated()) {
        // PBM_SETRANGE32 takes full 32-bit limits, where PBM_SETRANGE would keep only 16 bits of
        // each.
        SendMessageW(WindowHandle, PBM_SETRANGE32, WPARAM(lo), hi);
        if (lo < Min) SendMessageW(WindowHandle, PBM_SETPOS, WPARAM(lo), 0);
    } else if (lo < Min) {
        Position = lo;
    }
    // Assigned last, because the tests above compare lo with the old minimum.
    Min = lo;
    Max = hi;
}

void TProgressBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, PROGRESS_CLASSW);
}

void TProgressBar::CreateWnd() {
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    // The range precedes the position, which the bar would otherwise hold to its default limits.
    SendMessageW(WindowHandle, PBM_SETRANGE32, WPARAM(Min), Max);
    SetPosition(Position);
}

// ---------------------------------------------------------------- TUpDown

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) {
    // One and a half scroll bar heights in whole pixels: 17 gives 51 / 2 = 25.
    SetBounds(Left, Top, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL) * 3 / 2);
    ControlStyle &= ~csDoubleClicks;
}

// Virtual, so a derived control can take the click itself; without a handler nothing happens.
void TUpDown::Click(TUpDownButton button) {
    if (OnClick) OnClick(this, button);
}

void TUpDown::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, UPDOWN_CLASSW);
    params.WindowClass.style = (params.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

void TUpDown::CreateWnd() {
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    // The low word is the upper limit and the high word the lower one. With the upper limit above
    // the lower, the up arrow raises the position, which FNVScroll relies on; the control's
    // default range of 100 down to 0 runs the other way.
    SendMessageW(WindowHandle, UDM_SETRANGE, 0, MAKELPARAM(WORD(32767), WORD(-32768)));
    // The starting point for the first comparison in FNVScroll. The cast keeps the sign of the low
    // word.
    LastPos = int16_t(LOWORD(SendMessageW(WindowHandle, UDM_GETPOS, 0, 0)));
}

// Each report carries the new position: above the last one is a click up,
// below it a click down. At the end of the range nothing is reported.
void TUpDown::FNVScroll(TMessage& m) {
    DefaultHandler(m);
    // Only SB_THUMBPOSITION carries a position; the SB_ENDSCROLL that follows a click is dropped
    // here.
    if (LOWORD(m.WParam) != SB_THUMBPOSITION) return;
    // Positions are signed 16-bit values, so 0xFFFF is -1 and lies below 0.
    const auto position = int16_t(HIWORD(m.WParam));
    const int16_t last = LastPos;
    // Stored before Click, so that a report arriving while the handler runs is compared with the
    // new position. From 0, a report of 1 is an up click and the next report of 0 a down click.
    LastPos = position;
    if (position > last)
        Click(btUp);
    else if (position < last)
        Click(btDown);
}

void TUpDown::WMSizeUpDown(TMessage& m) {
    TWinControl::WMSize(m);
    // CreateParams removes CS_HREDRAW and CS_VREDRAW, so a resize alone would not repaint the
    // whole arrow pair.
    if (WindowHandle) InvalidateRect(WindowHandle, nullptr, FALSE);
}

const TMessageTable& TUpDown::Messages() {
    using C = TUpDown;
    static const TMessageTable table(&TWinControl::Messages(),
                                     {On<&C::FNVScroll>(FN_BASE + WM_VSCROLL), On<&C::WMSizeUpDown>(WM_SIZE)});
    return table;
}

// ---------------------------------------------------------------- class information

namespace {
// Each class description below stores one instance of this as the function that creates its class.
template <class T>
TComponent* MakeRange(TComponent* owner) {
    return new T(owner);
}
// Indexed by the value of TTrackBarOrientation, so the order must follow the enum.
constexpr std::string_view kOrientationNames[] = {"trHorizontal", "trVertical"};
const TEnumInfo kOrientationEnum{kOrientationNames};
}  // namespace

const TClassInfo& TTrackBar::ClassInfo() {
    // Properties with a setter go through SetParams, SetOrientation or SetFrequency and so reach a
    // live window. LineSize, PageSize and OnChange are written straight to their fields.
    static const TPropInfo props[] = {
            OrdinalSetter<&TTrackBar::SetFrequencyProperty>("Frequency"),
            OrdinalField<&TTrackBar::LineSize>("LineSize"),
            OrdinalSetter<&TTrackBar::SetMaxProperty>("Max"),
            OrdinalSetter<&TTrackBar::SetMinProperty>("Min"),
            OrdinalSetter<&TTrackBar::SetOrientationProperty>("Orientation", TPropKind::Enumeration, &kOrientationEnum),
            OrdinalField<&TTrackBar::PageSize>("PageSize"),
            OrdinalSetter<&TTrackBar::SetPositionProperty>("Position"),
            EventField<&TTrackBar::OnChange>("OnChange"),
    };
    static const TClassInfo info{"TTrackBar", &TWinControl::ClassInfo(), props, {}, {}, &MakeRange<TTrackBar>};
    return info;
}

const TClassInfo& TProgressBar::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TProgressBar::SetMaxProperty>("Max"),
            OrdinalSetter<&TProgressBar::SetMinProperty>("Min"),
            OrdinalSetter<&TProgressBar::SetPositionProperty>("Position"),
    };
    static const TClassInfo info{"TProgressBar", &TWinControl::ClassInfo(), props, {}, {}, &MakeRange<TProgressBar>};
    return info;
}

const TClassInfo& TUpDown::ClassInfo() {
    static const TClassInfo info{"TUpDown", &TWinControl::ClassInfo(), {}, {}, {}, &MakeRange<TUpDown>};
    return info;
}

}  // namespace vlx
