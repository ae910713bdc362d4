#include "ui/shell/main_window.h"

#include <string>

#include "foundation/exception.h"
#include "foundation/message_boxes.h"
#include "platform/gdi/gdi.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

constexpr const char16_t* kMainWindowClass = u"TMainForm2";
TMainForm2* mainForm = nullptr;

// The child windows of the MDI client get ids from here on.
constexpr UINT kFirstDocumentWindowId = 0xFF00;

bool RegisterMainWindowClass(WNDPROC proc) {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kMainWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    registered = RegisterClassW(&wc) != 0;
    return registered;
}

}  // namespace

TMainForm2* MainForm() { return mainForm; }

TMainForm2::TMainForm2() {
    if (!RegisterMainWindowClass(&TMainForm2::WindowProc)) throw Exception("Cannot register the main window's class.");
    mainForm = this;
    handle = CreateWindowExW(0, kMainWindowClass, kProductName.data(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, 900, 640, nullptr, nullptr, nullptr, nullptr);
    if (!handle) {
        mainForm = nullptr;
        throw Exception("Cannot create the main window.");
    }
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = nullptr;
    ccs.idFirstChild = kFirstDocumentWindowId;
    RECT r;
    GetClientRect(handle, &r);
    client = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             r.right, r.bottom, handle, nullptr, nullptr, &ccs);
}

TMainForm2::~TMainForm2() {
    if (handle && IsWindow(handle)) DestroyWindow(handle);
    if (mainForm == this) mainForm = nullptr;
}

void TMainForm2::SetCaption(std::u16string_view caption) {
    const std::u16string text(caption);
    if (handle) SetWindowTextW(handle, text.c_str());
}

void TMainForm2::Show(int command) {
    if (!handle) return;
    ShowWindow(handle, command);
    UpdateWindow(handle);
}

bool TMainForm2::Minimized() const { return handle && IsIconic(handle); }

LRESULT TMainForm2::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMainForm2* self = mainForm && mainForm->handle == hwnd ? mainForm : nullptr;
    const HWND client = self ? self->client : nullptr;
    switch (msg) {
        case WM_SIZE:
            if (client) MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_HOTKEY: HotKeyManager().HotKeyMessage(int32_t(wParam)); return 0;
        case WM_USER + 1020:
            if (self) self->StartupDone = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_DESTROY:
            if (self) {
                self->handle = nullptr;
                self->client = nullptr;
            }
            PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefFrameProcW(hwnd, client, msg, wParam, lParam);
}

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got < 0) return 1;
        try {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowMsg(e.what(), kMsgError, kButtonsOK);
        }
    }
}

}  // namespace vlx
