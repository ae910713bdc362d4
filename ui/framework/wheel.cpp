// The mouse wheel scrolls what lies under the cursor, not what has the
// focus: WM_MOUSEWHEEL of any control climbs to the nearest scrollable
// parent under the cursor and scrolls it, goes to the control's wheel
// target, or is forwarded to the window under the cursor (once: a
// forwarded message never bounces back).

#include <algorithm>
#include <cstdlib>

#include "ui/framework/combo_box.h"
#include "ui/framework/controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/ui_services.h"

namespace vlx {

bool WheelForwarding = false;

uint8_t ScrollKind(TControl* control) {
    uint8_t kind = 0;
    if (auto* container = dynamic_cast<TScrollingWinControl*>(control)) {
        // A container scrolls only with something to scroll: a form whose
        // controls all fit leaves the wheel to the control under it.
        TControlScrollBar* bar = container->VertScrollBar;
        if (bar && bar->Visible && bar->IsNeeded()) kind = skScrollingContainer;
    } else if (dynamic_cast<TScrollBar*>(control))
        kind = skScrollBar;
    else if (dynamic_cast<TScrollBarEx*>(control))
        kind = skCustomScrollBar;
    if (kind) return kind | skHandlesWheel;
    if (auto* combo = dynamic_cast<TComboBox*>(control); combo && combo->GetDroppedDown()) return skHandlesWheel;
    if (dynamic_cast<TListBox*>(control)) return skHandlesWheel;
    // A window with a scroll bar of its own (a multi-line edit) scrolls
    // itself.
    if (auto* windowed = dynamic_cast<TWinControl*>(control);
        windowed && windowed->WindowHandle && (GetWindowLongPtrW(windowed->WindowHandle, GWL_STYLE) & WS_VSCROLL))
        return skHandlesWheel;
    return 0;
}

namespace {

// One page or line step of a scroll bar or container; false when the
// target cannot scroll that way.
bool WheelStep(TControl* target, uint8_t kind, bool page, int32_t direction) {
    if (kind & skCustomScrollBar) {
        auto* bar = static_cast<TScrollBarEx*>(target);
        const int64_t step = int64_t(page ? bar->LargeChange : bar->SmallChange) * direction;
        const int64_t top = int64_t(bar->Max) - bar->PageSize + 1;
        bar->SetPosition(
                int32_t(std::clamp<int64_t>(std::min(int64_t(bar->Position) + step, top), INT32_MIN, INT32_MAX)));
        return true;
    }
    if (kind & skScrollBar) {
        auto* bar = static_cast<TScrollBar*>(target);
        const int64_t step = int64_t(page ? bar->LargeChange : bar->SmallChange) * direction;
        bar->SetPosition(int32_t(std::clamp<int64_t>(int64_t(bar->Position) + step, INT32_MIN, INT32_MAX)));
        return true;
    }
    if (kind & skScrollingContainer) {
        TControlScrollBar* bar = static_cast<TScrollingWinControl*>(target)->VertScrollBar;
        if (!bar) return false;
        // A page of a container is its visible height less one increment.
        int64_t step = bar->Increment;
        if (page) step = std::max<int64_t>(step, int64_t(target->GetClientHeight()) - bar->Increment);
        bar->SetPosition(int32_t(std::clamp<int64_t>(bar->Position + step * direction, INT32_MIN, INT32_MAX)));
        return true;
    }
    return false;
}

bool PageByDefault(TControl* target, uint8_t kind, int32_t lines) {
    int64_t small = 0;
    int64_t large = 0;
    if (kind & skCustomScrollBar) {
        small = static_cast<TScrollBarEx*>(target)->SmallChange;
        large = static_cast<TScrollBarEx*>(target)->LargeChange;
    } else if (kind & skScrollBar) {
        small = static_cast<TScrollBar*>(target)->SmallChange;
        large = static_cast<TScrollBar*>(target)->LargeChange;
    } else {
        return false;
    }
    return small * lines >= large;
}

}  // namespace

void TControl::WMMouseWheel(TMessage& m) {
    // Wheel targets that name each other end here.
    static int depth = 0;
    if (depth > 8) {
        m.Result = 1;
        return;
    }
    ++depth;
    WheelMessage(m);
    --depth;
}

void TControl::WheelMessage(TMessage& m) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // The window under the cursor; the climb below moves `window` to the
    // parent it reaches, while the message is forwarded to `under`, so that
    // a scroll bar beside the focused control gets it.
    const HWND under = WindowFromPoint(cursor);
    HWND window = under;
    TControl* target = WheelTarget;
    if (!target) {
        target = this;
        while (!(ScrollKind(target) & skHandlesWheel) && target->Parent && target->Parent->MouseInClient()) {
            window = target->Parent->WindowHandle;
            target = target->Parent;
        }
    }
    const uint8_t kind = ScrollKind(target);
    auto* targetWindowed = dynamic_cast<TWinControl*>(target);
    const bool scrollsItself =
            ((kind & skScrollingContainer) && targetWindowed && window == targetWindowed->WindowHandle) ||
            (MouseInClient() && (kind & (skScrollBar | skCustomScrollBar)));
    if (scrollsItself) {
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const int32_t signedLines = int32_t(lines);
        const int32_t distance = int16_t(HIWORD(m.WParam));
        const int32_t direction = distance > 0 ? -1 : 1;
        const int32_t notches = std::abs(distance);
        const uint32_t shift = AsyncShiftState();
        if (OnWheel) {
            OnWheel(shift, notches, direction, signedLines);
            m.Result = 1;
            return;
        }
        if ((shift & ~1u) == 0) {
            const bool page = shift == 1 || lines == WHEEL_PAGESCROLL || PageByDefault(target, kind, signedLines);
            // Every full or partial notch, capped: a huge distance is no
            // reason to spin.
            for (int32_t left = std::min(notches, 120 * 64); left > 0; left -= 120) {
                if (page) {
                    if (WheelStep(target, kind, true, direction)) m.Result = 1;
                } else if (signedLines > 0) {
                    for (int32_t i = 0; i < std::min(signedLines, 100); ++i)
                        if (WheelStep(target, kind, false, direction)) m.Result = 1;
                }
            }
        }
        if (m.Result == 0) DefaultHandler(m);
        return;
    }
    // Forwarding.
    if (WheelTarget && WheelTarget->MouseInClient()) {
        m.Result = WheelTarget->Perform(m.Msg, m.WParam, m.LParam);
        return;
    }
    auto* self = dynamic_cast<TWinControl*>(this);
    auto* combo = dynamic_cast<TComboBox*>(this);
    if ((self && !combo && under && under == self->WindowHandle) ||
        (combo && combo->ListWindow && GetFocus() == combo->ListWindow)) {
        DefaultHandler(m);
        return;
    }
    if (under && !WheelForwarding) {
        WheelForwarding = true;
        SendMessageW(under, WM_MOUSEWHEEL, m.WParam, m.LParam);
        WheelForwarding = false;
    }
    m.Result = 1;
}

}  // namespace vlx
