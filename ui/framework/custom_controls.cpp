/*
 * Lends device contexts to control canvases, takes them back, and builds the hint popup on top of
 * that. A canvas used outside painting fetches its own context through CreateHandle and enters a
 * shared list, which FreeDeviceContexts empties. During WM_PAINT the canvas borrows the caller's
 * context for the length of Paint() and the list is not involved. For a hint, CalcHintRect
 * measures the text, ActivateHint places and shows the window, and Paint draws inside the inset
 * that the measuring added.
 */
#include "ui/framework/custom_controls.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

// Canvases that fetched a context through CreateHandle and have not yet returned it. Being a
// function-local static, the list exists from its first use on.
std::vector<TControlCanvas*>& ControlCanvases() {
    static std::vector<TControlCanvas*> list;
    return list;
}

}  // namespace

// ---------------------------------------------------------------- control canvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// A context already held is reused, so a canvas is not listed twice. Without a Control there is
// nowhere to take one from and the canvas stays without a handle.
void TControlCanvas::CreateHandle() {
    if (!Control) return;
    if (!DeviceContext) {
        DeviceContext = Control->GetDeviceContext(Window);
        ControlCanvases().push_back(this);
    }
    SetHandle(DeviceContext);
}

// Returns early when the canvas merely borrows a paint context, since DeviceContext is set by
// CreateHandle alone. The canvas lets go of the handle before ReleaseDC, so it is not left with a
// released one.
void TControlCanvas::FreeHandle() {
    if (!DeviceContext) return;
    SetHandle(nullptr);
    auto& list = ControlCanvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ReleaseDC(Window, DeviceContext);
    DeviceContext = nullptr;
}

// The held context belongs to the old control, so it goes back before Control changes.
void TControlCanvas::SetControl(TControl* control) {
    if (Control == control) return;
    FreeHandle();
    Control = control;
}

// FreeHandle erases from this same list, which would invalidate an iterator; hence the loop looks
// at the last entry afresh.
void FreeDeviceContexts() {
    auto& list = ControlCanvases();
    while (!list.empty()) list.back()->FreeHandle();
}

int32_t HeldDeviceContextCount() { return int32_t(ControlCanvases().size()); }

// ---------------------------------------------------------------- graphic control

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
    Canvas = new TControlCanvas();
    Canvas->Control = this;
}

TGraphicControl::~TGraphicControl() {
    delete Canvas;
    Canvas = nullptr;
}

// The sender passes its context in WParam and keeps ownership. A message without one paints
// nothing.
void TGraphicControl::WMPaint(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (!dc) return;
    Canvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        // Detaches the borrowed context on an exception too, or the canvas would go on drawing to
        // a context its owner may have released.
        Canvas->SetHandle(nullptr);
        throw;
    }
    Canvas->SetHandle(nullptr);
}

const TMessageTable& TGraphicControl::Messages() {
    static const TMessageTable table(&TControl::Messages(), {On<&TGraphicControl::WMPaint>(WM_PAINT)});
    return table;
}

// ---------------------------------------------------------------- custom control

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
    Canvas = new TControlCanvas();
    Canvas->Control = this;
}

TCustomControl::~TCustomControl() {
    delete Canvas;
    Canvas = nullptr;
}

void TCustomControl::WMPaint(TMessage& m) { PaintHandler(m); }

void TCustomControl::PaintWindow(HDC dc) {
    Canvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        Canvas->SetHandle(nullptr);
        throw;
    }
    Canvas->SetHandle(nullptr);
}

const TMessageTable& TCustomControl::Messages() {
    static const TMessageTable table(&TWinControl::Messages(), {On<&TCustomControl::WMPaint>(WM_PAINT)});
    return table;
}

// ---------------------------------------------------------------- hint window

int32_t HintInset() { return MulDiv(4, int32_t(GetDpiForSystem()), 96); }
// Covers the inset on both sides: at 144 DPI the inset is MulDiv(4, 144, 96) = 6 and the margin
// 12.
int32_t HintMargin() { return 2 * HintInset(); }

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    NONCLIENTMETRICSW metrics{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        Canvas->Font->SetHandle(CreateFontIndirectW(&metrics.lfStatusFont));
    Canvas->Brush->SetStyle(bsClear);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Assigned, not added, so the base class's window style is dropped: a popup is not clipped to
    // a parent as a child window is.
    params.Style = WS_POPUP | WS_BORDER;
    params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
    params.ExStyle = WS_EX_TOOLWINDOW;
}

// Lets mouse input through to the window of the same thread beneath the hint.
void THintWindow::WMNCHitTest(TMessage& m) { m.Result = HTTRANSPARENT; }

void THintWindow::Paint() {
    RECT r = GetClientRect();
    int32_t inset = HintInset();
    r.left += inset;
    r.top += inset;
    r.right -= inset;
    r.bottom -= inset;
    Canvas->Font->Color = clInfoText;
    std::u16string text = Utf8ToUtf16(Hint);
    HDC dc = Canvas->GetHandle();
    // DrawTextW is called directly here and takes its colour and background mode from the device
    // context.
    SetTextColor(dc, ColorToRGB(clInfoText));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::ActivateHint(RECT rect, std::string_view text) {
    // Two more pixels each way make room for the one-pixel border on both sides.
    RECT r{rect.left, rect.top, rect.right + 2, rect.bottom + 2};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
    const RECT& m = info.rcMonitor;
    if (r.bottom > m.bottom) OffsetRect(&r, 0, m.bottom - 2 - r.bottom);
    if (r.right > m.right - 2) OffsetRect(&r, m.right - 2 - r.right, 0);
    // Left and top are corrected last, so a hint larger than the monitor keeps its beginning
    // visible and loses its end.
    if (r.left < m.left) OffsetRect(&r, m.left - r.left, 0);
    if (r.top < m.top) OffsetRect(&r, 0, m.top - r.top);
    RECT bounds = GetBoundsRect();
    // Showing the same hint again in the same place would just flicker.
    if (text == Hint && EqualRect(&r, &bounds) && WindowHandle && IsWindowVisible(WindowHandle)) return;
    Hint = text;
    SetWindowPos(GetHandle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateBounds();
    Repaint();
}

RECT THintWindow::CalcHintRect(int32_t maxWidth, std::string_view text) {
    std::u16string wide = Utf8ToUtf16(text);
    HDC dc = Canvas->GetHandle();
    auto wrapped = [&](const std::u16string& s) {
        RECT r{0, 0, maxWidth, 0};
        DrawTextW(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        return r;
    };
    RECT r = wrapped(wide);
    // DT_CALCRECT widens the rectangle when a single word does not fit. With maxWidth 200 and a
    // word of 500 pixels, r.right comes back as 500, and the text is measured again with that word
    // broken up.
    if (r.right > maxWidth) {
        auto measure = [dc](std::u16string_view piece) {
            SIZE size{0, 0};
            GetTextExtentPoint32W(dc, piece.data(), int(piece.size()), &size);
            return int32_t(size.cx);
        };
        r = wrapped(BreakLongWords(wide, maxWidth, measure));
    }
    r.right += HintMargin();
    r.bottom += HintMargin();
    return r;
}

bool THintWindow::IsHintMsg(const TMessage& m) const {
    if (m.Msg >= WM_KEYDOWN && m.Msg <= 0x108) return true;
    // The range starts above WM_MOUSEMOVE, so moving the mouse does not by itself count as a
    // hiding message.
    if (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_MOUSEWHEEL) return true;
    switch (m.Msg) {
        case FM_ACTIVATE:
        case FM_DEACTIVATE:
        case FM_APPKEYDOWN:
        case FM_APPSYSCOMMAND:
        case WM_COMMAND: return true;
        default: return false;
    }
}

const TMessageTable& THintWindow::Messages() {
    static const TMessageTable table(&TCustomControl::Messages(), {On<&THintWindow::WMNCHitTest>(WM_NCHITTEST)});
    return table;
}

}  // namespace vlx
