#pragma once
// Control trees for the framework's tests: a host that treats one control
// as the form, a form that walks the focus with Tab, and a log of events.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/framework_host.h"

namespace vlx::testing {

// The events of controls, by the controls' names.
struct TEventLog final : TObject {
    std::vector<std::string> Events;

    static std::string NameOf(TObject* sender) {
        auto* c = dynamic_cast<TComponent*>(sender);
        return c ? c->Name : "?";
    }
    void Clicked(TObject* sender) { Events.push_back("click " + NameOf(sender)); }
    void DoubleClicked(TObject* sender) { Events.push_back("dblclick " + NameOf(sender)); }
    void Down(TObject* sender, TMouseButton b, TShiftState, int32_t x, int32_t y) {
        Events.push_back("down " + NameOf(sender) + " " + std::to_string(int(b)) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    }
    void Up(TObject* sender, TMouseButton b, TShiftState, int32_t x, int32_t y) {
        Events.push_back("up " + NameOf(sender) + " " + std::to_string(int(b)) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    }
    void Entered(TObject* sender) { Events.push_back("enter " + NameOf(sender)); }
    void Key(TObject* sender, uint16_t& key, TShiftState) {
        Events.push_back("key " + NameOf(sender) + " " + std::to_string(key));
    }

    // Binds the control's events to this log.
    void Watch(TControl* c) {
        c->OnClick = {static_cast<TNotifyMethod::TCode>(&TEventLog::Clicked), this};
        c->OnDblClick = {static_cast<TNotifyMethod::TCode>(&TEventLog::DoubleClicked), this};
        c->OnMouseDown = {static_cast<TMouseEvent::TCode>(&TEventLog::Down), this};
        c->OnMouseUp = {static_cast<TMouseEvent::TCode>(&TEventLog::Up), this};
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            w->OnEnter = {static_cast<TNotifyMethod::TCode>(&TEventLog::Entered), this};
            w->OnKeyDown = {static_cast<TKeyEvent::TCode>(&TEventLog::Key), this};
        }
    }
};

// A form stand-in: Tab and Shift+Tab move the focus among its controls
// with TabStop; the dialog keys it sees are logged.
class TTestForm : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    static const TMessageTable& Messages() {
        static const TMessageTable table(&TCustomControl::Messages(), {On<&TTestForm::FMDialogKey>(FM_DIALOGKEY)});
        return table;
    }
    const TMessageTable& MessageTable() const override { return Messages(); }

    void FMDialogKey(TMessage& m) {
        DialogKeys.push_back(MessageKey(m));
        if (MessageKey(m) == VK_TAB) {
            SelectNext(FindControl(GetFocus()), GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
        }
    }
    void Paint() override {
        if (PaintCheck) PaintCheck(Canvas->Handle);
        Canvas->Brush->SetColor(Color);
        RECT r = GetClientRect();
        Canvas->FillRect(r);
    }
    std::vector<uint16_t> DialogKeys;
    std::function<void(HDC)> PaintCheck;
};

// A windowed control that fills itself with its colour.
class TFilled : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override {
        Canvas->Brush->SetColor(Color);
        RECT r = GetClientRect();
        Canvas->FillRect(r);
    }
    int32_t DlgCode = 0;
    static const TMessageTable& Messages() {
        static const TMessageTable table(&TCustomControl::Messages(), {On<&TFilled::WMGetDlgCode>(WM_GETDLGCODE)});
        return table;
    }
    const TMessageTable& MessageTable() const override { return Messages(); }
    void WMGetDlgCode(TMessage& m) { m.Result = DlgCode; }
};

// A window-less control that fills itself with its colour.
class TBlock : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    void Paint() override {
        Canvas->Brush->SetColor(Color);
        RECT r{0, 0, Width, Height};
        Canvas->FillRect(r);
    }
};

// The host of the tests: Form is the form; focus requests go to the window
// layer; popup menus and cancel-mode requests are logged.
struct TTestHost : TFrameworkHost {
    TWinControl* Form = nullptr;
    std::vector<std::pair<TComponent*, TControl*>> Popups;
    int CancelModes = 0;

    bool IsForm(const TComponent* c) const override { return Form && c == Form; }
    void FocusControl(TWinControl*, TWinControl* control) override { ::SetFocus(control->GetHandle()); }
    bool PopupMenu(TComponent* menu, TControl* owner, POINT) override {
        Popups.push_back({menu, owner});
        return true;
    }
    void SendCancelMode(TWinControl*, TControl*) override { ++CancelModes; }
};

// Installs a host for the test's life.
struct THostScope {
    TTestHost Host;
    THostScope() { SetFrameworkHost(&Host); }
    ~THostScope() { SetFrameworkHost(nullptr); }
};

// A top-level window of the window layer to hold a control tree.
inline HWND MakeHostWindow(int x, int y, int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"VlxFrameworkTestHost";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, u"VlxFrameworkTestHost", u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

inline COLORREF Pixel(TWinControl* c, int x, int y) { return platform::headless::ClientPixel(c->WindowHandle, x, y); }

// Runs one action per idle moment of a modal loop, on the active form; after
// Limit idle moments it closes the form, so that a test never hangs.
struct TIdleScript : TObject {
    std::vector<std::function<void(TForm*)>> Steps;
    size_t Next = 0;
    int Idles = 0;
    int Limit = 200;
    void Reset(std::vector<std::function<void(TForm*)>> steps) {
        Steps = std::move(steps);
        Next = 0;
        Idles = 0;
    }
    void Idle(TObject*) {
        TForm* form = FormOfWindow(GetActiveWindow());
        if (++Idles > Limit) {
            if (form) PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        if (!form || Next >= Steps.size()) return;
        Steps[Next++](form);
    }
};

// Runs steps one by one inside a system dialog's own loop (the file and
// colour dialogs), through a helper window's posted message; each step gets
// the active window.
class TDialogSteps {
public:
    TDialogSteps() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"VlxDialogSteps";
        RegisterClassW(&wc);
        helper = CreateWindowExW(0, u"VlxDialogSteps", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~TDialogSteps() {
        DestroyWindow(helper);
        Steps().clear();
    }
    void Run(std::initializer_list<std::function<void(HWND)>> steps) {
        Steps().assign(steps.begin(), steps.end());
        PostMessageW(helper, WM_APP, 0, 0);
    }

private:
    static std::deque<std::function<void(HWND)>>& Steps() {
        static std::deque<std::function<void(HWND)>> steps;
        return steps;
    }
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != WM_APP) return DefWindowProcW(hwnd, msg, wParam, lParam);
        if (Steps().empty()) return 0;
        auto step = std::move(Steps().front());
        Steps().pop_front();
        step(GetActiveWindow());
        if (!Steps().empty()) PostMessageW(hwnd, WM_APP, 0, 0);
        return 0;
    }
    HWND helper = nullptr;
};

}  // namespace vlx::testing
