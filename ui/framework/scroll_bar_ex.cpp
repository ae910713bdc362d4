// The self-painted scroll bar: its part layout, the mouse and the repeat
// timer, and its painting in the interface's colours.

#include "ui/framework/scroll_bar_ex.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/framework/messages.h"

namespace vlx {

namespace {

// Brings 64-bit results back to 32 bits by holding them at the limits instead of wrapping.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatPeriod = 50;  // ms
// Repeated steps start with the tenth tick, 500 ms after the press.
constexpr int32_t kRepeatDelayTicks = 10;

// Rounds to the nearest whole number, halves away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. A
// zero divisor gives 0.
int32_t RoundDiv(int64_t a, int64_t b) {
    if (b == 0) return 0;
    const double q = double(a) / double(b);
    return Saturate(int64_t(std::llround(q)));
}

// c + (255 - c) * 5 / 10 for each channel: halfway to white.
COLORREF Lightened(COLORREF c) {
    const auto half = [](uint32_t v) { return v + (255 - v) * 5 / 10; };
    return RGB(half(GetRValue(c)), half(GetGValue(c)), half(GetBValue(c)));
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// An arrow head pointing along dir (0 left, 1 up, 2 right, 3 down), centred
// at (cx, cy), size pixels from base to tip.
void Arrow(HDC dc, int32_t cx, int32_t cy, int32_t size, int dir, COLORREF colour) {
    POINT p[3];
    // The base reaches size pixels to each side of the centre. With size 4 and cx 10, a left arrow
    // has its tip at 8 and its base at 12.
    const int32_t h = size;
    const int32_t w = size;
    switch (dir) {
        case 0: p[0] = {cx - h / 2, cy}, p[1] = {cx + (h + 1) / 2, cy - w}, p[2] = {cx + (h + 1) / 2, cy + w}; break;
        case 1: p[0] = {cx, cy - h / 2}, p[1] = {cx - w, cy + (h + 1) / 2}, p[2] = {cx + w, cy + (h + 1) / 2}; break;
        case 2: p[0] = {cx + h / 2, cy}, p[1] = {cx - (h + 1) / 2, cy - w}, p[2] = {cx - (h + 1) / 2, cy + w}; break;
        default: p[0] = {cx, cy + h / 2}, p[1] = {cx - w, cy - (h + 1) / 2}, p[2] = {cx + w, cy - (h + 1) / 2}; break;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    // The outline has the fill's colour, so no edge of the DC's own pen shows.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    // GDI objects must leave the DC before they are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

TScrollBarEx::TScrollBarEx(TComponent* owner) : TCustomControl(owner) {
    NoEraseBackground = true;
    ControlStyle &= TControlStyle(~csDoubleClicks);
}

TScrollBarEx::~TScrollBarEx() { StopRepeat(); }

const TClassInfo& TScrollBarEx::ClassInfo() {
    static const TClassInfo info{"TScrollBarEx", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TScrollBarEx::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TScrollBarEx::WMLButtonDown>(WM_LBUTTONDOWN), On<&TScrollBarEx::WMMouseMove>(WM_MOUSEMOVE),
             On<&TScrollBarEx::WMLButtonUp>(WM_LBUTTONUP), On<&TScrollBarEx::WMCancelMode>(WM_CANCELMODE),
             On<&TScrollBarEx::WMCaptureChanged>(WM_CAPTURECHANGED), On<&TScrollBarEx::WMTimer>(WM_TIMER),
             On<&TScrollBarEx::WMEraseBkgnd>(WM_ERASEBKGND), On<&TScrollBarEx::FMMouseLeave>(FM_MOUSELEAVE)});
    return table;
}

// The thickness of the bar, which is also the length of each button, so the buttons are square.
int32_t TScrollBarEx::ButtonSize() const { return GetSystemMetrics(Vertical ? SM_CXVSCROLL : SM_CYHSCROLL); }

// Works out ShownParts, PartRects and ThumbTravel from the range, the position and the length; a
// length of 0 or less means the control's own. Painting, hit tests and dragging read these
// results, so it must run after any change to its inputs.
void TScrollBarEx::UpdateLayout(int32_t length) {
    // 1. The range.
    Max = std::max(Max, Min);
    // The difference is taken in 64 bits, as Max - Min can exceed an int32. A page is never larger
    // than the range.
    PageSize = Saturate(std::clamp<int64_t>(PageSize, 0, int64_t(Max) - Min));
    Position = std::clamp(Position, Min, Max);
    // 2. The arrows and the track come together.
    if (AllowedParts & 0x0F) AllowedParts |= 0x0F;
    // 3.
    if (length <= 0) length = Vertical ? Height : Width;
    const int32_t h = ButtonSize();
    ShownParts = 0;
    int64_t rest = length;
    // 4.
    if (AllowedParts & 1) {
        // Step 2 sets the low four bits together, so bit 0 answers for the whole group. The arrows
        // are shown even when they do not fit, which can leave rest negative.
        ShownParts = (1 << sbpBackArrow) | (1 << sbpForwardArrow);
        rest -= 2 * int64_t(h);
    }
    // 5. The browse buttons and the filler.
    const uint8_t browse = (1 << sbpPrevious) | (1 << sbpSelect) | (1 << sbpNext);
    if ((AllowedParts & browse) == browse) {
        // If there is no room for all three buttons, select is given up first. With h 17 and 45
        // left, 51 is too much but 34 fits, so previous and next remain.
        if (rest >= 3 * int64_t(h)) {
            ShownParts |= browse;
            rest -= 3 * int64_t(h);
        } else if (rest >= 2 * int64_t(h)) {
            ShownParts |= (1 << sbpPrevious) | (1 << sbpNext);
            rest -= 2 * int64_t(h);
        }
        if ((AllowedParts & (1 << sbpFiller)) && rest - h >= 0) {
            ShownParts |= 1 << sbpFiller;
            rest -= h;
        }
    } else {
        // With only some of the three allowed, parts are granted one at a time from the filler
        // down. They are equally long, so the first that does not fit ends the search.
        for (int n = sbpFiller; n >= sbpPrevious; --n) {
            if (!(AllowedParts & (1 << n))) continue;
            if (rest - h < 0) break;
            rest -= h;
            ShownParts |= uint8_t(1 << n);
        }
    }
    // 6. The end parts from the far end backward.
    for (RECT& r : PartRects) r = {};
    int32_t along[sbpCount][2] = {};
    int64_t pos = length;
    // The list runs from the far end inward. With length 200, h 17 and no select or filler, next
    // takes 183..200, previous 166..183 and the forward arrow 149..166.
    for (int n : {sbpFiller, sbpNext, sbpSelect, sbpPrevious, sbpForwardArrow}) {
        if (!IsShown(uint8_t(n))) continue;
        along[n][1] = Saturate(pos);
        pos -= h;
        along[n][0] = Saturate(pos);
    }
    // 7. The back arrow, the track and the thumb.
    if (IsShown(sbpBackArrow)) {
        along[sbpBackArrow][0] = 0;
        along[sbpBackArrow][1] = h;
    }
    const int32_t trackStart = IsShown(sbpBackArrow) ? h : 0;
    ThumbTravel = 0;
    // Here pos is where the end parts begin, and the track fills what lies before it. A bar of
    // length 30 with buttons of 17 has pos 13, before the track start of 17, and so gets neither
    // track nor thumb.
    if (pos > trackStart) {
        ShownParts |= (1 << sbpTrack) | (1 << sbpThumb);
        const int32_t trackEnd = Saturate(pos);
        const int64_t track = int64_t(trackEnd) - trackStart;
        const int64_t range = int64_t(Max) - Min;
        // The thumb takes the page's share of the track, but at least h and at most the whole
        // track. A track of 17..149 with range 0..100 and page 25 gives 132 * 25 / 100 = 33. An
        // empty range fills the track.
        const int64_t proportional = range > 0 ? RoundDiv(track * PageSize, range) : track;
        const int64_t thumb = std::min<int64_t>(track, std::max<int64_t>(h, proportional));
        // The pixels the thumb can move, 132 - 33 = 99 in that case; WMMouseMove uses it to turn
        // pixels back into a position.
        ThumbTravel = Saturate(track - thumb);
        const int64_t movable = range - PageSize;
        // The position's share of the travel: 50 of 75 movable units gives 99 * 50 / 75 = 66,
        // which puts the thumb at 83..116.
        const int64_t offset = movable > 0 ? RoundDiv(int64_t(ThumbTravel) * (int64_t(Position) - Min), movable) : 0;
        // A position beyond Max - PageSize would push the thumb off the track; its end stops at
        // the track's end, and its start follows so that the length is kept.
        const int64_t end = std::min<int64_t>(trackEnd, trackStart + thumb + offset);
        const int64_t start = std::max<int64_t>(trackStart, end - thumb);
        along[sbpTrack][0] = trackStart;
        along[sbpTrack][1] = trackEnd;
        along[sbpThumb][0] = Saturate(start);
        along[sbpThumb][1] = Saturate(end);
    }
    // 8. Across the bar every part is h wide.
    for (int n = 0; n < sbpCount; ++n) {
        if (!IsShown(uint8_t(n))) continue;
        PartRects[n] = Vertical ? RECT{0, along[n][0], h, along[n][1]} : RECT{along[n][0], 0, along[n][1], h};
    }
}

void TScrollBarEx::SetPosition(int32_t p) {
    // The highest position is Max - PageSize + 1, so 0..100 with a page of 25 stops at 76. The sum
    // is made in 64 bits.
    p = std::max(Min, std::min<int32_t>(p, Saturate(int64_t(Max) - PageSize + 1)));
    if (p == Position) return;
    Position = p;
    UpdateLayout(0);
    Invalidate();
    // Called last, so that the handler finds the new position already laid out.
    OnChange(this);
}

// Call this before writing Min, Max or PageSize directly, and ApplyRangeIfChanged afterwards;
// several changes then cost one layout.
void TScrollBarEx::SaveRange() {
    SavedMin = Min;
    SavedMax = Max;
    SavedPageSize = PageSize;
}

void TScrollBarEx::ApplyRangeIfChanged() {
    // Position is not compared, so a change to it alone is not noticed here.
    if (Min == SavedMin && Max == SavedMax && PageSize == SavedPageSize) return;
    UpdateLayout(0);
    Invalidate();
}

uint8_t TScrollBarEx::PartAt(int32_t x, int32_t y) const {
    // Counts down and takes the first hit, so the thumb needs a higher number than the track it
    // lies on.
    for (int n = sbpFiller; n >= 0; --n) {
        if (!IsShown(uint8_t(n))) continue;
        const RECT& r = PartRects[n];
        // Right and bottom edges are outside, so neighbouring parts do not share a pixel.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return uint8_t(n);
    }
    return sbpNone;
}

// ---- the mouse

void TScrollBarEx::WMLButtonDown(TMessage& m) {
    // Signed extraction matters, as coordinates can be negative while the mouse is captured.
    const int32_t x = GET_X_LPARAM(m.LParam);
    const int32_t y = GET_Y_LPARAM(m.LParam);
    const uint8_t part = PartAt(x, y);
    if (part == sbpNone || part == sbpFiller) return;
    HotPart = sbpNone;
    PressedPart = part;
    DragStart = Along(x, y);
    // The distance from the part's start to the mouse: a thumb at 83 pressed at 90 gives 7.
    // Dragging subtracts it, so the thumb does not jump to the cursor.
    DragGrip = DragStart - (Vertical ? PartRects[part].top : PartRects[part].left);
    // With the capture, moves and the release still arrive when the mouse leaves the bar.
    CaptureMouse();
    Invalidate();
    if (part == sbpThumb) OnTrack(this);
    if (part == sbpBackArrow || part == sbpTrack || part == sbpForwardArrow) {
        Step();
        if (WindowHandle) SetTimer(WindowHandle, kRepeatTimer, kRepeatPeriod, nullptr);
        // A value other than zero also tells StopRepeat that the timer is running.
        RepeatTicks = 1;
    }
}

void TScrollBarEx::WMMouseMove(TMessage& m) {
    const int32_t x = GET_X_LPARAM(m.LParam);
    const int32_t y = GET_Y_LPARAM(m.LParam);
    const uint8_t under = PartAt(x, y);
    // During a press only the pressed part can become hot, so other parts do not light up as the
    // mouse passes over them.
    if ((PressedPart == sbpNone || PressedPart == under) && HotPart != under) {
        HotPart = under;
        Invalidate();
    }
    // Moves that report the point of the press are passed over, so that rounding cannot shift the
    // position before the mouse has moved.
    if (PressedPart == sbpThumb && Along(x, y) != DragStart) {
        const int32_t trackStart = Vertical ? PartRects[sbpTrack].top : PartRects[sbpTrack].left;
        const int64_t offset = int64_t(Along(x, y)) - trackStart - DragGrip;
        const int64_t movable = int64_t(Max) - Min - PageSize;
        // The reverse of the thumb formula in UpdateLayout. With the track at 17, a grip of 7 and
        // the mouse at 57, the offset is 33 and the position 33 * 75 / 99 = 25. A thumb that fills
        // the track has no travel and keeps its position.
        const int32_t p = ThumbTravel > 0 ? RoundDiv(offset * movable, ThumbTravel) : Position;
        if (p != Position) {
            SetPosition(p);
            OnTrack(this);
        }
    }
    m.Result = 1;
}

void TScrollBarEx::WMLButtonUp(TMessage& m) {
    // The press ends before the capture goes, so that losing the capture
    // does not end the track a second time.
    StopRepeat();
    const uint8_t pressed = PressedPart;
    PressedPart = sbpNone;
    ReleaseMouse();
    if (pressed != sbpNone) {
        const bool still = PartAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)) == pressed;
        // Only the browse buttons report a click, and only when released over the part that was
        // pressed. The arrows and the track have already acted on the press.
        if (still && pressed >= sbpPrevious && pressed <= sbpNext) OnPartClick(this, pressed);
        Invalidate();
    }
    OnEndTrack(this);
}

void TScrollBarEx::WMCancelMode(TMessage& m) {
    StopRepeat();
    if (PressedPart != sbpNone) ReleaseMouse();
    PressedPart = sbpNone;
    OnEndTrack(this);
    TCustomControl::DefaultHandler(m);
}

void TScrollBarEx::WMCaptureChanged(TMessage& m) {
    DefaultHandler(m);
    // Another window took the mouse in the middle of a press, so the release will not arrive here
    // and the press ends now. After a normal release PressedPart is already cleared and nothing
    // happens.
    if (PressedPart != sbpNone && (!WindowHandle || GetCapture() != WindowHandle)) {
        StopRepeat();
        PressedPart = sbpNone;
        Invalidate();
        OnEndTrack(this);
    }
}

void TScrollBarEx::WMTimer(TMessage& m) {
    if (m.WParam != kRepeatTimer) return;
    // The count is 1 from the press, so nine ticks bring it to 10 and the tenth to 11, the first
    // value above the limit.
    if (++RepeatTicks > kRepeatDelayTicks) Step();
}

// A nonzero result tells the system that the background is done, which avoids a flash before the
// bar paints itself.
void TScrollBarEx::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TScrollBarEx::FMMouseLeave(TMessage& m) {
    HotPart = sbpNone;
    Invalidate();
    DefaultHandler(m);
}

// One step toward the part under the mouse: an arrow by SmallChange, the
// track by LargeChange toward the cursor.
void TScrollBarEx::Step() {
    POINT p{};
    // The cursor is asked for directly, because a timer message carries no mouse position.
    GetCursorPos(&p);
    if (WindowHandle) ::ScreenToClient(WindowHandle, &p);
    const uint8_t part = PartAt(p.x, p.y);
    int64_t step = 0;
    // The step stays 0 while the cursor is off the pressed part, so the repeat pauses there and
    // goes on when it returns.
    if (part == sbpBackArrow && PressedPart == sbpBackArrow) step = -int64_t(SmallChange);
    if (part == sbpForwardArrow && PressedPart == sbpForwardArrow) step = SmallChange;
    if (part == sbpTrack && PressedPart == sbpTrack) {
        const int32_t thumbStart = Vertical ? PartRects[sbpThumb].top : PartRects[sbpThumb].left;
        // Paging goes toward the cursor and stops once the thumb lies under it, because PartAt
        // then finds the thumb and not the track.
        step = Along(p.x, p.y) < thumbStart ? -int64_t(LargeChange) : LargeChange;
    }
    // Added in 64 bits and saturated, so a step near the int32 limits cannot wrap; SetPosition
    // then holds it to the range.
    if (step) SetPosition(Saturate(int64_t(Position) + step));
}

void TScrollBarEx::StopRepeat() {
    // Does nothing when no repeat is running, so every path that ends a press may call it.
    if (RepeatTicks && WindowHandle) KillTimer(WindowHandle, kRepeatTimer);
    RepeatTicks = 0;
}

void TScrollBarEx::DestroyWindowHandle() {
    // The timer belongs to the window, so it is stopped while the handle still exists.
    StopRepeat();
    TCustomControl::DestroyWindowHandle();
}

// ---- painting

void TScrollBarEx::PaintWindow(HDC dc) { PaintBar(dc, 0, 0); }

// Draws the bar from the current layout, moved by (dx, dy), so that it can also go into a DC with
// another origin. It lays out nothing itself.
void TScrollBarEx::PaintBar(HDC dc, int32_t dx, int32_t dy) {
    if (Width <= 0) return;
    // The system colours are read at each painting, so a new colour scheme shows with the next
    // repaint.
    const COLORREF panel = GetSysColor(COLOR_BTNFACE);
    const COLORREF track = GetSysColor(COLOR_SCROLLBAR);
    const COLORREF pressedFace = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF accent = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF pressedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const auto moved = [dx, dy](RECT r) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
    for (int n = 0; n < sbpCount; ++n) {
        if (!IsShown(uint8_t(n))) continue;
        const RECT r = moved(PartRects[n]);
        const bool pressed = PressedPart == n;
        if (n == sbpTrack) {
            // Before and after the thumb, so that the thumb is painted once.
            const RECT t = moved(PartRects[sbpThumb]);
            RECT before = r, after = r;
            if (Vertical) {
                before.bottom = t.top;
                after.top = t.bottom;
            } else {
                before.right = t.left;
                after.left = t.right;
            }
            // With the thumb at one end of the track, the piece on that side is empty and skipped.
            if (before.right > before.left && before.bottom > before.top) Fill(dc, before, track);
            if (after.right > after.left && after.bottom > after.top) Fill(dc, after, track);
            continue;
        }
        if (n == sbpFiller) {
            Fill(dc, r, track);
            continue;
        }
        const COLORREF face = pressed ? pressedFace : panel;
        const COLORREF frame = (pressed || HotPart == n) ? accent : Lightened(pressedFace);
        // The frame colour fills the whole part and the face then covers all but one pixel on each
        // side.
        Fill(dc, r, frame);
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        if (inner.right > inner.left && inner.bottom > inner.top) Fill(dc, inner, face);
        if (n == sbpThumb) continue;
        // The glyphs: an arrow for the arrows, a double arrow for previous
        // and next, a dot for select.
        const COLORREF ink = pressed ? pressedText : text;
        const int32_t cx = (r.left + r.right) / 2;
        const int32_t cy = (r.top + r.bottom) / 2;
        // A quarter of the shorter side, at least 2: a button of 17 x 17 gives 4.
        const int32_t size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
        const int back = Vertical ? 1 : 0;
        const int forward = Vertical ? 3 : 2;
        switch (n) {
            case sbpBackArrow: Arrow(dc, cx, cy, size, back, ink); break;
            case sbpForwardArrow: Arrow(dc, cx, cy, size, forward, ink); break;
            case sbpPrevious:
            case sbpNext: {
                const int32_t shift = (r.bottom - r.top) / 6;
                // The expression gives direction 1, up, for previous and 3, down, for next,
                // whichever way the bar lies. For a height of 17 the two arrows stand 2 pixels
                // above and below the centre.
                Arrow(dc, cx, cy - shift, size, 1 + 2 * (n == sbpNext), ink);
                Arrow(dc, cx, cy + shift, size, 1 + 2 * (n == sbpNext), ink);
                break;
            }
            default: {
                // The halves are rounded apart so that the dot is exactly size pixels wide: 2 + 2
                // for 4, 2 + 3 for 5.
                const RECT dot{cx - size / 2, cy - size / 2, cx + (size + 1) / 2, cy + (size + 1) / 2};
                Fill(dc, dot, ink);
                break;
            }
        }
    }
}

}  // namespace vlx
