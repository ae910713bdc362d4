// The sizing edge of left- and right-aligned controls: the grab zone, the
// inverted line that follows the mouse, the optional hint with the width,
// and the width set on release.

#include <algorithm>
#include <string>

#include "platform/gdi/gdi_api.h"
#include "ui/framework/app.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/ui_services.h"

namespace vlx {

namespace {

// max(lo, v), then min with hi: hi wins when lo > hi.
int32_t ClampWidth(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(lo, v), hi); }

// Called once the drag has ended or been cancelled. Clearing the pointer matters: DrawSizingLine
// tests it and makes a new hint window on the next drag.
void FreeSizeHint(TSizingEdge& edge) {
    delete edge.HintWindow;
    edge.HintWindow = nullptr;
}

}  // namespace

// Creates the edge data on first use, so a control that was never given a sizing edge keeps a null
// pointer. The other methods here test for that null first.
TSizingEdge& TControl::MakeSizingEdge() {
    if (!SizingEdge) SizingEdge = new TSizingEdge();
    return *SizingEdge;
}

// A nonzero Side overrides Align. The result is alLeft, alRight or 0, and 0 means there is no edge
// to grab.
int32_t TControl::SizingEdgeSide() const {
    if (!SizingEdge) return 0;
    const int32_t side = SizingEdge->Side ? int32_t(SizingEdge->Side) : int32_t(Align);
    return side == alLeft || side == alRight ? side : 0;
}

// A left-aligned control is grabbed at its right border and a right-aligned one at its left. With
// Width 200 and a zone of 6, that is x >= 194 or x < 6. The sums are 64-bit so that a large
// GripWidth cannot overflow.
bool TControl::InSizingGrabZone(int32_t x) const {
    if (!SizingEdge) return false;
    const int64_t zone = int64_t(SharedMetrics().Edge) + SizingEdge->GripWidth;
    switch (SizingEdgeSide()) {
        case alLeft: return x >= int64_t(Width) - zone;
        case alRight: return x < zone;
        default: return false;
    }
}

// Starts a drag and returns true, or returns false and changes nothing. The capture keeps mouse
// moves coming after the pointer leaves the control.
bool TControl::SizingEdgeButtonDown(const TMessage& m) {
    auto* self = dynamic_cast<TWinControl*>(this);
    if (!self || !SizingEdge || !SizingEdge->Enabled || SizingEdge->Dragging) return false;
    const int32_t x = MessageX(m);
    if (!InSizingGrabZone(x)) return false;
    TSizingEdge& edge = *SizingEdge;
    edge.Dragging = true;
    edge.StartX = x;
    // The distance from the press to the border, so that the line starts on the border and not
    // under the pointer. With alLeft, Width 200 and x 197 the offset is 2, which puts the line at
    // column 199, the last one.
    edge.LineOffset = SizingEdgeSide() == alLeft ? Width - x - 1 : -x;
    self->CaptureMouse();
    DrawSizingLine(x, true);
    return true;
}

// Draws or removes the line on the screen's own device context, so it can lie outside this
// control. pos is a client x as the mouse reports it; LineOffset moves it to the border. To remove
// a line, pass the pos it was drawn with, or a different strip gets inverted.
void TControl::DrawSizingLine(int32_t pos, bool show) {
    if (!SizingEdge) return;
    TSizingEdge& edge = *SizingEdge;
    const TSharedMetrics& metrics = SharedMetrics();
    HDC dc = GetDC(nullptr);
    const POINT origin = GetClientOrigin();
    RECT line{};
    line.left = origin.x + pos + edge.LineOffset - metrics.LineWidth / 2;
    line.right = line.left + metrics.LineWidth;
    // LineTop and LineBottom are screen coordinates. When they are equal, the line spans the
    // control's own height.
    if (edge.LineTop != edge.LineBottom) {
        line.top = edge.LineTop;
        line.bottom = edge.LineBottom;
    } else {
        line.top = origin.y;
        line.bottom = origin.y + Height;
    }
    if (edge.ShowSizeHint && edge.HintWindow && (!show || edge.HintFollowsCursor)) {
        // The hint goes first, and the windows under it are painted again,
        // so that the line is not inverted over stale hint pixels.
        if (edge.HintWindow->HandleAllocated()) ShowWindow(edge.HintWindow->WindowHandle, SW_HIDE);
        if (TApp* app = Application())
            for (size_t i = app->Forms.size(); i-- > 0;)
                if (app->Forms[i]->HandleAllocated()) UpdateWindow(app->Forms[i]->WindowHandle);
    }
    // The line is inverted: drawing it twice at one place takes it away.
    if (show != edge.LineShown) InvertRect(dc, &line);
    // Records whether a line is on the screen, so that a repeated show or hide does not invert it
    // a second time.
    edge.LineShown = show;
    if (show && edge.ShowSizeHint) {
        if (!edge.HintWindow) {
            edge.HintWindow = new THintWindow(nullptr);
            edge.HintWindow->SetColor(clInfoBk);
        }
        // The width the control would get at this line. With alLeft, pos 197 and offset 2 give
        // 200; with alRight, Width 200, pos 3 and offset -3 also give 200.
        const int32_t value = SizingEdgeSide() == alLeft ? pos + edge.LineOffset + 1 : Width - (pos + edge.LineOffset);
        std::string text = std::to_string(value);
        edge.OnSizeText(value, text);
        const RECT need = edge.HintWindow->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), text);
        const int32_t width = need.right - need.left;
        const int32_t height = need.bottom - need.top;
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT hint{};
        // Keeps the hint at least 5 pixels clear of the primary screen's right side.
        hint.left = std::min<int32_t>(line.left + 1, GetSystemMetrics(SM_CXSCREEN) - width - 5);
        hint.top = edge.HintFollowsCursor ? cursor.y + 10 : line.bottom + 2;
        hint.right = hint.left + width;
        hint.bottom = hint.top + height;
        edge.HintWindow->ActivateHint(hint, text);
        edge.HintWindow->Repaint();
    }
    ReleaseDC(nullptr, dc);
    edge.LinePos = pos;
}

// Returns true when the message needs no further handling, which includes the case where a handler
// destroyed this control.
bool TWinControl::SizingEdgeBefore(TMessage& m) {
    if (!SizingEdge || !SizingEdge->Enabled) return false;
    switch (m.Msg) {
        case WM_LBUTTONDBLCLK:
            if (InSizingGrabZone(MessageX(m))) {
                auto alive = AliveToken();
                // The first press of the double click may have begun a drag; cancelling removes
                // its line and capture before the event runs.
                Perform(WM_CANCELMODE);
                if (!*alive) return true;
                SizingEdge->OnEdgeDblClick(this);
                return !*alive;
            }
            return false;
        case WM_RBUTTONDOWN:
            if (!SizingEdge->Dragging) return false;
            Perform(WM_CANCELMODE);
            return true;
        default: return false;
    }
}

void TWinControl::SizingEdgeAfter(const TMessage& m) {
    if (!SizingEdge || !SizingEdge->Enabled) return;
    TSizingEdge& edge = *SizingEdge;
    const int32_t x = MessageX(m);
    const int32_t side = SizingEdgeSide();
    switch (m.Msg) {
        case WM_MOUSEMOVE: {
            if (!edge.Dragging) {
                if (InSizingGrabZone(x)) {
                    // Without this test, a second move inside the zone would save the sizing
                    // cursor as the control's own one.
                    if (Cursor != crSizeWE) {
                        edge.OwnCursor = Cursor;
                        ApplyCursor(crSizeWE);
                    }
                } else if (edge.OwnCursor >= 0) {
                    SetCursor(edge.OwnCursor);
                    edge.OwnCursor = -1;
                    const int32_t cursor = CursorAt(x, MessageY(m));
                    ::SetCursor(CursorHandle(cursor != crNone ? cursor : crArrow));
                }
                return;
            }
            int32_t width = 0;
            int32_t pos = 0;
            if (side == alLeft) {
                // The width follows the mouse, then the limits. With Width 200, StartX 197 and x
                // 247 it is 250; a MaxWidth of 240 cuts it to 240.
                width = ClampWidth(int32_t(std::clamp<int64_t>(int64_t(x) - edge.StartX + Width, INT32_MIN, INT32_MAX)),
                                   edge.MinWidth, edge.MaxWidth);
                edge.OnResizing(this, width);
                // Turns the limited width back into a mouse position, so the line stops at the
                // limit while the pointer runs on. Width 240 gives 240 - 200 + 197 = 237.
                pos = width - Width + edge.StartX;
            } else {
                width = ClampWidth(
                        int32_t(std::clamp<int64_t>(int64_t(Width) - (int64_t(x) - edge.StartX), INT32_MIN, INT32_MAX)),
                        edge.MinWidth, edge.MaxWidth);
                edge.OnResizing(this, width);
                pos = Width - width + edge.StartX;
            }
            // Skipping an unchanged position avoids flicker. The old line must go first, while
            // LinePos still holds its place.
            if (pos != edge.LinePos) {
                DrawSizingLine(edge.LinePos, false);
                DrawSizingLine(pos, true);
            }
            return;
        }
        case WM_LBUTTONUP: {
            ReleaseMouse();
            if (!edge.Dragging) return;
            DrawSizingLine(edge.LinePos, false);
            FreeSizeHint(edge);
            // Cleared before the width is applied, because the handler or SetWidth can run code
            // that looks at the drag state.
            edge.Dragging = false;
            const int64_t d = int64_t(x) - edge.StartX;
            const int64_t proposed = side == alLeft ? Width + d : Width - d;
            int32_t width = int32_t(std::max<int64_t>(edge.MinWidth, std::min<int64_t>(edge.MaxWidth, proposed)));
            // A handler replaces the default action: SetWidth is not called here, and applying the
            // width is left to the handler.
            if (edge.OnResized)
                edge.OnResized(this, width);
            else
                SetWidth(width);
            return;
        }
        // Ends a drag and leaves the width as it was. SizingEdgeBefore comes here for a right
        // click or a double click.
        case WM_CANCELMODE: {
            ReleaseMouse();
            if (edge.Dragging) {
                DrawSizingLine(edge.LinePos, false);
                edge.Dragging = false;
                // WM_CANCELMODE carries no mouse position, so the cursor shape is chosen from
                // where the pointer is now.
                const POINT p = ClientCursorPos();
                const int32_t cursor = CursorAt(p.x, p.y);
                ::SetCursor(CursorHandle(cursor != crNone ? cursor : crArrow));
            }
            FreeSizeHint(edge);
            return;
        }
        default: return;
    }
}

}  // namespace vlx
