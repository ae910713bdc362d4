/*
 * Keeps moves through a combo box's open list from counting as a choice, and ties a preview window
 * to that list. Notifications come in through WndProc and the child windows' messages through
 * ComboWndProc; the two share SkipSelChange, which a cancel sets and the next selection change or
 * drop-down clears. CreateFor hooks the preview to the box's drop-down and close-up events;
 * between them it is an idle handler of the application and polls the highlighted item.
 */
#include "ui/framework/adv_combo_box.h"

#include "platform/user/user_api.h"
#include "ui/framework/app.h"
#include "ui/framework/messages.h"
#include "ui/framework/ui_services.h"

namespace vlx {

const TClassInfo& TAdvComboBox::ClassInfo() {
    static const TClassInfo info{"TAdvComboBox", &TComboBox::ClassInfo(), {}};
    return info;
}

void TAdvComboBox::WndProc(TMessage& message) {
    if (message.Msg == FN_BASE + WM_COMMAND && reinterpret_cast<HWND>(message.LParam) == WindowHandle) {
        switch (HIWORD(message.WParam)) {
            case CBN_SELCHANGE:
                // After a cancel the count is 1: one change is swallowed, the count is 0 again,
                // and the next change is handled normally.
                if (SkipSelChange > 0) {
                    --SkipSelChange;
                    return;
                }
                if (GetDroppedDown()) return;  // browsing the open list applies nothing
                break;
            // Forgets a cancel whose selection change never came; otherwise the next real choice
            // would be swallowed.
            case CBN_DROPDOWN: SkipSelChange = 0; break;
            case CBN_CLOSEUP: {
                // The handler may destroy this box, so the token is taken beforehand and the base
                // class is not reached afterwards.
                auto alive = AliveToken();
                OnCloseUp(this);
                if (!*alive) return;
                break;
            }
            case CBN_SELENDCANCEL:
                // The selection change that follows the cancel is ignored.
                SkipSelChange = 1;
                return;
            default: break;
        }
    }
    TComboBox::WndProc(message);
}

void TAdvComboBox::ComboWndProc(TMessage& message, HWND child, WNDPROC oldProc) {
    switch (message.Msg) {
        case WM_SETTEXT:
            // After a cancel the edit keeps what was typed.
            if (Style == csDropDown && SkipSelChange > 0) return;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The key that opens the list is used up here, so it does not also move the selection.
            if ((message.WParam == VK_UP || message.WParam == VK_DOWN) && !GetDroppedDown()) {
                SetDroppedDown(true);
                return;
            }
            break;
        default: break;
    }
    TComboBox::ComboWndProc(message, child, oldProc);
}

void TAdvComboBox::DropDown() {
    PlayUiEventSound(kSoundDropDown);
    TComboBox::DropDown();
}

// ---------------------------------------------------------------- TComboBoxHint

TComboBoxHint::~TComboBoxHint() {
    if (idleJoined)
        if (TApp* app = Application()) app->RemoveIdleHandler(PollHandler());
}

const TClassInfo& TComboBoxHint::ClassInfo() {
    static const TClassInfo info{"TComboBoxHint", &THintWindow::ClassInfo(), {}};
    return info;
}

void TComboBoxHint::CreateFor(TAdvComboBox* combo, TNotifyMethod paint, int32_t width, int32_t height) {
    Combo = combo;
    OnPaintPreview = paint;
    PreviewWidth = width;
    PreviewHeight = height;
    combo->OnDropDown = {static_cast<TNotifyMethod::TCode>(&TComboBoxHint::ShowPreview), this};
    combo->OnCloseUp = {static_cast<TNotifyMethod::TCode>(&TComboBoxHint::HidePreview), this};
}

void TComboBoxHint::ShowPreview(TObject*) {
    if (!Combo || !Combo->HandleAllocated()) return;
    SetColor(int32_t(UIColours().Background));
    const POINT p = Combo->ClientToScreen(POINT{0, 0});
    int32_t x = p.x + Combo->DropWidth;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(Combo->WindowHandle, MONITOR_DEFAULTTONEAREST), &info);
    // On a monitor from 0 to 1920, a box 200 wide at 1700 with a list and a preview of 200 each
    // gives x = 1900; 2100 passes 1920 and the box's middle, 1800, lies past 960, so x becomes
    // 1500.
    const RECT& m = info.rcMonitor;
    // Past the monitor's right edge with the box in its right half: left
    // of the box instead.
    if (x + PreviewWidth > m.right && p.x + Combo->Width / 2 > m.left + (m.right - m.left) / 2) x = p.x - PreviewWidth;
    const int32_t y = p.y + Combo->Height;
    SetWindowPos(GetHandle(), HWND_TOPMOST, x, y, PreviewWidth, PreviewHeight, SWP_NOACTIVATE);
    SetWindowPos(GetHandle(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateBounds();
    LastIndex = -1;
    // Joined once only: AddIdleHandler accepts duplicates, and HidePreview takes out a single
    // entry.
    if (!idleJoined)
        if (TApp* app = Application()) {
            app->AddIdleHandler(PollHandler());
            idleJoined = true;
        }
}

void TComboBoxHint::HidePreview(TObject*) {
    if (idleJoined)
        if (TApp* app = Application()) app->RemoveIdleHandler(PollHandler());
    idleJoined = false;
    if (HandleAllocated()) ShowWindow(WindowHandle, SW_HIDE);
}

void TComboBoxHint::Poll(TObject*) {
    if (!Combo || !Combo->HandleAllocated()) return;
    const auto index = int32_t(SendMessageW(Combo->WindowHandle, CB_GETCURSEL, 0, 0));
    if (index == LastIndex) return;
    LastIndex = index;
    // With nothing highlighted (-1) the last sample stays on the window.
    if (index != -1) Repaint();
}

void TComboBoxHint::Paint() {
    if (OnPaintPreview)
        OnPaintPreview(this);
    else
        THintWindow::Paint();
}

}  // namespace vlx
