// The window side of a document view: device contexts and the system caret
// of the window the view is shown in, when it has one.

#include "document/layout/doc_form.h"

#include "platform/user/user_api.h"

namespace vlx {

HDC TDocFormBase::GetPaintDC() { return Window && IsWindowVisible(Window) ? GetDC(Window) : nullptr; }

void TDocFormBase::ReleasePaintDC(HDC dc) {
    if (Window && dc) ReleaseDC(Window, dc);
}

void TDocFormBase::CreateSystemCaret(int32_t width, int32_t height) {
    CaretCreated = true;
    CaretShown = false;
    CaretSize = {width, height};
    if (Window) CreateCaret(Window, nullptr, width, height);
}

void TDocFormBase::DestroySystemCaret() {
    if (Window && CaretCreated) DestroyCaret();
    CaretCreated = CaretShown = false;
}

void TDocFormBase::SetSystemCaretPos(TPoint point) {
    CaretPos = point;
    if (Window && CaretCreated) SetCaretPos(point.X, point.Y);
}

// The system caret counts hides and shows; the record keeps one state, so
// only a change reaches the window.
void TDocFormBase::ShowSystemCaret(bool show) {
    const bool shown = show && CaretCreated;
    if (shown == CaretShown) return;
    CaretShown = shown;
    if (!Window) return;
    if (shown)
        ShowCaret(Window);
    else
        HideCaret(Window);
}

}  // namespace vlx
