/*
 * Builds a small tree of framework controls inside a given window, pumps messages until that
 * window goes or WM_QUIT comes, and writes the controls' events to a stream. Each key message is
 * offered to the framework before normal dispatch, which is how Tab reaches the form and moves the
 * focus. A focus change comes back through the installed host object, whose FM_ENTER makes the
 * control report to the printer. The host object and the printer sit on the stack of the run
 * function while the controls hold pointers to the printer, so the form has to be deleted before
 * that function returns.
 */
#include "tools/gallery/framework_page.h"

#include <iostream>
#include <memory>
#include <string>

#include "tools/gallery/gallery.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/framework_host.h"

namespace vlx {

namespace {

// The low byte is red and the high byte blue, as in a COLORREF: kRed 0x3030D0 is red 0xD0, green
// 0x30, blue 0x30.
constexpr int32_t kRed = 0x3030D0, kGreen = 0x40A040, kBlue = 0xC06030, kCream = 0xE0F0F8, kGrey = 0x909090,
                  kYellow = 0x60E0F0;

// A control that fills itself with its colour and, when focused, frames
// itself.
class TSwatch : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override {
        RECT r = GetClientRect();
        Canvas->FillRectWithColor(Color, r);
        if (Focused()) Canvas->DrawFocusRect(RECT{2, 2, r.right - 2, r.bottom - 2});
    }
    static const TMessageTable& Messages() {
        // Built once on first use and linked to the parent class's table, so this list names just
        // what the class adds.
        static const TMessageTable table(&TCustomControl::Messages(),
                                         {On<&TSwatch::WMFocus>(WM_SETFOCUS), On<&TSwatch::WMFocus>(WM_KILLFOCUS)});
        return table;
    }
    const TMessageTable& MessageTable() const override { return Messages(); }
    // Paint reads Focused(), so gaining and losing the focus both need a repaint; without it the
    // old frame would stay on the screen.
    void WMFocus(TMessage& m) {
        DefaultHandler(m);
        Invalidate();
    }
};

// The page's form: Tab and Shift+Tab walk the focus.
class TPageForm final : public TSwatch {
public:
    using TSwatch::TSwatch;
    static const TMessageTable& Messages() {
        static const TMessageTable table(&TSwatch::Messages(), {On<&TPageForm::FMDialogKey>(FM_DIALOGKEY)});
        return table;
    }
    const TMessageTable& MessageTable() const override { return Messages(); }
    void FMDialogKey(TMessage& m) {
        if (MessageKey(m) != VK_TAB) return;
        // GetKeyState is negative while Shift is held, so the second argument is true for Tab
        // (forward) and false for Shift+Tab (backward).
        SelectNext(FindControl(GetFocus()), GetKeyState(VK_SHIFT) >= 0, true);
        m.Result = 1;
    }
};

class TBlock final : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Coordinates start at the control's own corner, not at Left and Top in the parent.
    void Paint() override { Canvas->FillRectWithColor(Color, RECT{0, 0, Width, Height}); }
};

struct TPageHost final : TFrameworkHost {
    TWinControl* Form = nullptr;
    bool IsForm(const TComponent* c) const override { return c == Form; }
    void FocusControl(TWinControl*, TWinControl* control) override { ::SetFocus(control->GetHandle()); }
    // The focus entering a control fires its OnEnter.
    bool FormFocusChanged(TWinControl*, TWinControl* control) override {
        control->Perform(FM_ENTER);
        return true;
    }
};

// Prints the controls' events.
struct TPrinter final : TObject {
    std::ostream* Out = nullptr;
    // Answers "?" for a null sender or one that is not a component, as dynamic_cast gives null for
    // both.
    static std::string NameOf(TObject* sender) {
        auto* c = dynamic_cast<TComponent*>(sender);
        return c ? c->Name : "?";
    }
    // std::endl flushes, so a program reading through a pipe sees the line at once.
    void Line(const std::string& text) { *Out << text << std::endl; }
    void Clicked(TObject* s) { Line("click " + NameOf(s)); }
    void Down(TObject* s, TMouseButton b, TShiftState, int32_t x, int32_t y) {
        Line("down " + NameOf(s) + " " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Up(TObject* s, TMouseButton b, TShiftState, int32_t x, int32_t y) {
        Line("up " + NameOf(s) + " " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Entered(TObject* s) { Line("enter " + NameOf(s)); }
    void Watch(TControl* c) {
        c->OnClick = {static_cast<TNotifyMethod::TCode>(&TPrinter::Clicked), this};
        c->OnMouseDown = {static_cast<TMouseEvent::TCode>(&TPrinter::Down), this};
        c->OnMouseUp = {static_cast<TMouseEvent::TCode>(&TPrinter::Up), this};
        // OnEnter belongs to windowed controls, so a TBlock is watched for its mouse events alone.
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->OnEnter = {static_cast<TNotifyMethod::TCode>(&TPrinter::Entered), this};
    }
};

template <class T>
T* Add(TWinControl* parent, const char* name, int32_t color, TPrinter& printer) {
    auto* c = new T(nullptr);
    c->Name = name;
    c->SetColor(color);
    c->SetParent(parent);
    printer.Watch(c);
    return c;
}

}  // namespace

int RunFrameworkGalleryPage(HWND host, std::ostream& out) {
    TPageHost pageHost;
    SetFrameworkHost(&pageHost);
    TPrinter printer;
    printer.Out = &out;

    RECT client{};
    GetClientRect(host, &client);
    auto* form = new TPageForm(nullptr);
    form->Name = "Form";
    form->SetColor(kCream);
    form->SetBounds(0, 0, client.right, client.bottom);
    pageHost.Form = form;

    auto* bar = Add<TBlock>(form, "Bar", kRed, printer);
    bar->ControlStyle |= csOpaque;
    bar->SetHeight(24);
    bar->SetAlign(alTop);
    auto* side = Add<TSwatch>(form, "Side", kGreen, printer);
    side->SetWidth(80);
    side->SetAlign(alLeft);
    auto* inner = Add<TBlock>(side, "Inner", kBlue, printer);
    // These bounds count from the corner of Side, its parent, not from the form's.
    inner->SetBounds(10, 10, 40, 30);
    auto* edit1 = Add<TSwatch>(form, "Edit1", kYellow, printer);
    edit1->SetBounds(120, 50, 120, 24);
    edit1->SetTabStop(true);
    auto* edit2 = Add<TSwatch>(form, "Edit2", kYellow, printer);
    edit2->SetBounds(120, 90, 120, 24);
    edit2->SetTabStop(true);
    auto* block = Add<TBlock>(form, "Block", kGrey, printer);
    block->SetBounds(120, 140, 60, 40);

    // The tree is complete before it gets a real parent window, and the focus is set after that
    // because ::SetFocus needs a window handle.
    form->SetParentWindow(host);
    edit1->SetFocus();

    int exitCode = 0;
    MSG msg{};
    // Dispatching a message can destroy host, so it is tested before each wait; leaving the loop
    // here keeps the exit code 0.
    while (IsWindow(host)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            exitCode = int(msg.wParam);
            break;
        }
        // A key the framework has taken is neither translated nor dispatched a second time.
        if (ReflectKeyMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After WM_QUIT host may still exist, so the form is detached from it first. The framework
    // host is unset last, once the form is gone, because it is a local object.
    if (IsWindow(host)) form->SetParentWindow(nullptr);
    delete form;
    SetFrameworkHost(nullptr);
    return exitCode;
}

namespace gallery {

namespace {

LRESULT FrameworkHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The page's window; it prints where its client area starts on the screen
// ("client X Y"), so that a test can aim at the controls, which stand at
// fixed places in it.
HWND BuildFrameworkPage() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameworkHostProc;
    wc.lpszClassName = u"VlxGalleryFramework";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"vlxgallery framework", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                100, 360, 240, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    Say("client %d %d", int(origin.x), int(origin.y));
    return hwnd;
}

int RunFrameworkPage(HWND main) { return RunFrameworkGalleryPage(main, std::cout); }

}  // namespace gallery

}  // namespace vlx
