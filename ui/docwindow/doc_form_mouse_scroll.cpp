// The view under the mouse: auto-scrolling while a drag reaches the view's
// edge (faster each step until the pointer moves), the Dura Vuza that grabs
// the view, the origin mark of middle-button scrolling and the zoom that
// keeps the point under the pointer.

#include <algorithm>

#include "document/document.h"
#include "document/layout/box.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"

namespace vlx {

namespace {

// Turns pointer input into view movement, each path ending in the document's ScrollTo with a
// position passed through ClampScroll. CheckAutoScroll stores the pointer and arms a timer, whose
// messages reach AutoScrollStep through WMTimer; StartPanning records the grab that each later
// PanTo measures from. The Mouse record and the StateBits flags carry this state between messages.
// Positions are computed in 64 bits and narrowed by saturating, so extreme coordinates stick at
// the limit instead of wrapping.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

constexpr int32_t kSoundDuraVuzaCapture = 10040;
constexpr int32_t kSoundEnlarge = 10120;
constexpr int32_t kSoundShrink = 10100;
// The remembered pointer never goes further than this outside the view.
constexpr int64_t kRememberedLimit = int64_t(1) << 28;

// 55 % of a distance, rounded to the nearest pixel (halves away from 0).
int64_t AutoScrollStepOf(int64_t d) {
    const int64_t scaled = d * kAutoScrollPercent;
    // Integer division truncates towards zero, so negative distances are rounded as positives and
    // then negated. A distance of -10 scales to -550 and gives -(600 / 100) = -6; adding 50
    // directly would give -4.
    return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

}  // namespace

// Starts from a stopped timer on every call, so a pointer back inside the zone ends the scrolling.
// The position is remembered in either case, for AutoScrollStep to start from.
void TDocForm::CheckAutoScroll(int32_t x, int32_t y, bool ctrl) {
    if (Mouse.AutoScrollRunning && WindowHandle) KillTimer(WindowHandle, kAutoScrollTimer);
    Mouse.AutoScrollRunning = false;
    const int32_t zone = ScaleMetric(kAutoScrollZone);
    const TRect& view = ClientRect;
    const bool outside = x < int64_t(view.Left) + zone || x >= int64_t(view.Right) - zone ||
                         y < int64_t(view.Top) + zone || y >= int64_t(view.Bottom) - zone;
    // The flag is set only if SetTimer succeeded, so it never claims a timer that was not created.
    if (outside && WindowHandle && SetTimer(WindowHandle, kAutoScrollTimer, 1, nullptr)) Mouse.AutoScrollRunning = true;
    Mouse.LastMouseMessage = {uint32_t(MK_LBUTTON | (ctrl ? MK_CONTROL : 0)), x, y};
    Mouse.LastMouseMoveTick = MouseTicks();
}

void TDocForm::WMTimer(TMessage& m) {
    if (m.WParam == kAutoScrollTimer) {
        AutoScrollStep();
        return;
    }
    Inherited(m);
}

void TDocForm::AutoScrollStep() {
    // KillTimer does not remove a WM_TIMER already in the queue, so a late message can still
    // arrive; the flag makes it do nothing.
    if (!CanUpdate() || !Mouse.AutoScrollRunning) return;
    TDoc& doc = *Doc;
    // A text drag or a shape move scrolls only after the pointer rested.
    if ((StateBits & (dsDragging | dsShapeMove)) && MouseTicks() - Mouse.LastMouseMoveTick < kAutoScrollRest) return;
    // Kept whole so that a step that cannot scroll can undo the growth of the remembered point.
    const TRememberedMouse saved = Mouse.LastMouseMessage;
    TRememberedMouse& at = Mouse.LastMouseMessage;
    const int32_t zone = ScaleMetric(kAutoScrollZone);
    const TRect& view = ClientRect;
    const int64_t left = int64_t(view.Left) + zone;
    const int64_t right = int64_t(view.Right) - zone;
    const int64_t top = int64_t(view.Top) + zone;
    const int64_t bottom = int64_t(view.Bottom) - zone;
    int64_t tx = doc.Scroll.X;
    int64_t ty = doc.Scroll.Y;
    int64_t ax = at.X;
    int64_t ay = at.Y;
    // The step is added to the remembered point as well as to the scroll target, which is what
    // speeds the scrolling up. A point 10 pixels beyond the edge steps by 6 and is then 16 beyond,
    // so the next step is 9.
    if (ax < left) {
        const int64_t s = AutoScrollStepOf(ax - left);
        tx += s;
        ax += s;
    } else if (ax > right) {
        const int64_t s = AutoScrollStepOf(ax - right);
        tx += s;
        ax += s;
    }
    if (ay < top) {
        const int64_t s = AutoScrollStepOf(ay - top);
        ty += s;
        ay += s;
    } else if (ay > bottom) {
        const int64_t s = AutoScrollStepOf(ay - bottom);
        ty += s;
        ay += s;
    }
    at.X = Saturate(std::clamp(ax, -kRememberedLimit, kRememberedLimit));
    at.Y = Saturate(std::clamp(ay, -kRememberedLimit, kRememberedLimit));
    const TPoint target = doc.ClampScroll({Saturate(tx), Saturate(ty)});
    // Both axes must be stuck for the point to be restored. While one still scrolls, the point
    // keeps growing on the other too, up to the remembered limit.
    if (target.X == doc.Scroll.X && target.Y == doc.Scroll.Y) {
        // At the extent: the pointer stops growing.
        at = saved;
        return;
    }
    ClearFeedback();
    doc.ScrollTo(target);
    if (!Doc) return;
    // The remembered move again, at its 32-bit point.
    const int64_t tick = Mouse.LastMouseMoveTick;
    const TRememberedMouse move = Mouse.LastMouseMessage;
    MouseMoveAt(move.X, move.Y, move.Keys);
    // The replayed move is not a real one. Putting the old tick back keeps the rest period in
    // AutoScrollStep counting from the pointer's last true movement.
    Mouse.LastMouseMoveTick = tick;
}

// ---------------------------------------------------------------- the Dura Vuza

void TDocForm::StartPanning(int32_t x, int32_t y) {
    if (!Doc) return;
    StateBits |= dsPanning;
    Mouse.PanDocOrigin = Doc->Scroll;
    Mouse.PanMouseStart = {x, y};
    ShowMouseCursor(kCurDuraVuzaGrab);
    SetMouseCapture(true);
    PlayEventSound(kSoundDuraVuzaCapture);
}

void TDocForm::PanTo(int32_t x, int32_t y) {
    if (!Doc) return;
    TDoc& doc = *Doc;
    // Once dsPanning is cleared, the next call releases the cursor clip that earlier calls set.
    if (!(StateBits & dsPanning)) {
        if (Mouse.CursorClipped) ClipCursor(nullptr);
        Mouse.CursorClipped = false;
        return;
    }
    // The pointer stays where the view can follow it: scroll = start +
    // grab - pointer within the extent.
    const TPoint lowest = doc.ClampScroll({INT32_MIN / 2, INT32_MIN / 2});
    const TPoint highest = doc.ClampScroll({INT32_MAX / 2, INT32_MAX / 2});
    // Scroll plus pointer stays constant during a pan. With origin 100 and grab at 50 the sum is
    // 150, so a pointer at 30 asks for scroll 120.
    const int64_t kx = int64_t(Mouse.PanDocOrigin.X) + Mouse.PanMouseStart.X;
    const int64_t ky = int64_t(Mouse.PanDocOrigin.Y) + Mouse.PanMouseStart.Y;
    POINT topLeft{Saturate(kx - highest.X), Saturate(ky - highest.Y)};
    // ClipCursor excludes the right and bottom edges, so 1 is added to keep the pointer position
    // of the lowest scroll reachable.
    POINT bottomRight{Saturate(kx - lowest.X + 1), Saturate(ky - lowest.Y + 1)};
    if (WindowHandle) {
        ::ClientToScreen(WindowHandle, &topLeft);
        ::ClientToScreen(WindowHandle, &bottomRight);
        Mouse.CursorClip = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        const RECT clip{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        ClipCursor(&clip);
        Mouse.CursorClipped = true;
    }
    // Back at the grab point the view is back where it was.
    doc.ScrollTo(doc.ClampScroll({Saturate(kx - x), Saturate(ky - y)}));
}

// ---------------------------------------------------------------- the origin mark

void TDocForm::ShowScrollOriginMark() {
    if ((StateBits & dsScrollOriginShown) || !WindowHandle) return;
    HDC dc = GetDC(WindowHandle);
    if (!dc) return;
    HCURSOR mark = LoadCursorW(nullptr, IDC_SIZEALL);
    DrawIconEx(dc, Mouse.ScrollOriginPoint.X - 15, Mouse.ScrollOriginPoint.Y - 15, mark, 0, 0, 0, nullptr, DI_NORMAL);
    ReleaseDC(WindowHandle, dc);
    // Set only after drawing, so a failed GetDC leaves the mark to be tried again. The shared
    // system cursor needs no destroying.
    StateBits |= dsScrollOriginShown;
}

void TDocForm::HideScrollOriginMark() {
    if (!(StateBits & dsScrollOriginShown)) return;
    // Cleared before UpdateWindow, which paints synchronously, so that paint already sees the mark
    // as gone.
    StateBits &= ~dsScrollOriginShown;
    if (!WindowHandle) return;
    // Covers 32 by 32 pixels from the corner where the mark was drawn, as the right and bottom
    // edges are exclusive.
    const RECT r{Mouse.ScrollOriginPoint.X - 15, Mouse.ScrollOriginPoint.Y - 15, Mouse.ScrollOriginPoint.X + 17,
                 Mouse.ScrollOriginPoint.Y + 17};
    InvalidateRect(WindowHandle, &r, FALSE);
    UpdateWindow(WindowHandle);
}

// ---------------------------------------------------------------- zoom at a point

void TDocForm::ZoomAtPoint(int32_t x, int32_t y, bool followSwappedButtons, bool enlarge, int32_t flags) {
    if (!Doc) return;
    if (followSwappedButtons && GetSystemMetrics(SM_SWAPBUTTON)) enlarge = !enlarge;
    // The marker is looked for in x alone; y is then ignored and replaced as well.
    if (x == kZoomAtMiddle) {
        x = ClientRect.Left + ClientWidth / 2;
        y = ClientRect.Top + ClientHeight / 2;
    }
    TDoc& doc = *Doc;
    const TPoint viewPoint{Saturate(int64_t(x) - ClientRect.Left), Saturate(int64_t(y) - ClientRect.Top)};
    const TPoint docPoint = ClientToDoc(x, y);
    TDocHit hit;
    HitTest(x, y, hit);
    const int32_t page = hit.Pos.Page >= 0 && hit.Pos.Page < doc.Pages.Count ? hit.Pos.Page : -1;
    TPoint pagePoint = docPoint;
    // With a page under the pointer, the point is held relative to that page's corner, which is
    // read again after the zoom. Offsets before the page that do not grow with the zoom therefore
    // cause no drift. Without a page, the point is scaled from the document's origin.
    if (page >= 0) {
        const TRect bounds = doc.PageAt(page)->DeviceBounds;
        pagePoint = {Saturate(int64_t(docPoint.X) - bounds.Left), Saturate(int64_t(docPoint.Y) - bounds.Top)};
    }
    TZoomStepParam param;
    param.Larger = enlarge ? 1 : 0;
    param.Anchor = viewPoint;
    // The 10 flag wins if both are set; with neither, the step is 25.
    param.Step = (flags & kZoomStep10) ? 10 : (flags & kZoomStep100) ? 100 : 25;
    const int32_t before = doc.Zoom;
    ExecuteCommandWithParam(kCmdZoomStep, &param);
    if (!Doc) return;
    if (doc.Zoom != before && before > 0) {
        // The same document point under the same view point.
        const auto scale = [&](int32_t v) { return int64_t(v) * doc.Zoom / before; };
        int64_t nx = scale(pagePoint.X);
        int64_t ny = scale(pagePoint.Y);
        // Checked again because the command may have changed the page count. Going from zoom 100
        // to 125, a page point of 200 becomes 250; with the page now at 30 and the view point at
        // 80, the scroll is 200.
        if (page >= 0 && page < doc.Pages.Count) {
            const TRect bounds = doc.PageAt(page)->DeviceBounds;
            nx += bounds.Left;
            ny += bounds.Top;
        }
        doc.ScrollTo(doc.ClampScroll({Saturate(nx - viewPoint.X), Saturate(ny - viewPoint.Y)}));
    }
    PlayEventSound(enlarge ? kSoundEnlarge : kSoundShrink);
}

}  // namespace vlx
