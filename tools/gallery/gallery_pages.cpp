// The gallery's pages of the window layer: menus, the multiple-document
// interface and frame controls.

#include "platform/gdi/gdi_api.h"
#include "tools/gallery/gallery.h"

namespace vlx::gallery {

namespace {

// The brush is a stock object, so it needs no freeing. The frame-controls page also counts on a
// plain background for its "paper" point.
WNDCLASSW ClassOf(LPCWSTR name, WNDPROC proc) {
    WNDCLASSW wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return wc;
}

// Gives the item's text as it was appended, with the ampersand and the tab before the shortcut,
// cut to 127 characters. An unknown id gives an empty string. MF_BYCOMMAND also searches the
// submenus, so passing the menu bar is enough.
std::string MenuText(HMENU menu, UINT id) {
    WCHAR text[128];
    const int n = GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
    return n > 0 ? Utf8(std::u16string_view(text, size_t(n))) : std::string();
}

// Says where the newest popup shows, once per popup.
void SayPopup(LPARAM popupWindow) {
    // WM_ENTERIDLE arrives repeatedly while a menu waits for input; remembering the last window
    // drops the repeats.
    static HWND said = nullptr;
    const auto popup = reinterpret_cast<HWND>(popupWindow);
    if (!popup || popup == said) return;
    said = popup;
    RECT r;
    GetWindowRect(popup, &r);
    Say("popup-window %d %d %d %d", r.left, r.top, r.right, r.bottom);
}

// ---- menus

HMENU gContext = nullptr;

LRESULT MenusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            // A nonzero lParam means that a control sent the command; menu items come with 0.
            if (lParam) break;
            Say("command %u %s", LOWORD(wParam), MenuText(GetMenu(hwnd), LOWORD(wParam)).c_str());
            // 109 is the Exit item. The window is destroyed after the line is printed because
            // MenuText still needs its menu; WM_DESTROY then ends the message loop.
            if (LOWORD(wParam) == 109) DestroyWindow(hwnd);
            return 0;
        // wParam is 1 when the loop belongs to a menu shown by TrackPopupMenu, and 0 for the menu
        // bar.
        case WM_ENTERMENULOOP: Say("entermenuloop %d", int(wParam)); break;
        case WM_EXITMENULOOP: Say("exitmenuloop %d", int(wParam)); break;
        // The low word is the position of the item that opens the popup, not a command id: File is
        // 0, Edit 1 and Help 2 in the bar.
        case WM_INITMENUPOPUP: Say("initmenupopup %d", LOWORD(lParam)); break;
        case WM_ENTERIDLE: SayPopup(lParam); return 0;
        case WM_CONTEXTMENU: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The keyboard asks for a context menu with -1,-1 in place of a mouse position, so a
            // fixed client point is used. The GET_X_LPARAM and GET_Y_LPARAM macros keep the sign;
            // LOWORD would give 65535 and the test would fail.
            if (p.x == -1 && p.y == -1) {
                p = POINT{40, 40};
                ClientToScreen(hwnd, &p);
            }
            Say("contextmenu %d %d", p.x, p.y);
            // With TPM_RETURNCMD the chosen id is the return value and no WM_COMMAND is sent:
            // picking Copy prints "popup 203", and closing the menu without a choice prints "popup
            // 0".
            const BOOL chosen = TrackPopupMenu(gContext, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
            Say("popup %d", chosen);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND BuildMenusPage() {
    const WNDCLASSW wc = ClassOf(u"VlxGalleryMenus", MenusProc);
    RegisterClassW(&wc);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    HMENU edit = CreatePopupMenu();
    HMENU help = CreatePopupMenu();
    // The text after the tab is just shown beside the item; it does not make the key work.
    AppendMenuW(file, MF_STRING, 101, u"&New\tCtrl+N");
    AppendMenuW(file, MF_STRING, 102, u"&Open...\tCtrl+O");
    AppendMenuW(file, MF_STRING | MF_CHECKED, 103, u"&Save\tCtrl+S");
    AppendMenuW(recent, MF_STRING, 111, u"&1 letter.rtf");
    AppendMenuW(recent, MF_STRING, 112, u"&2 report.docx");
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, 109, u"E&xit");
    AppendMenuW(edit, MF_STRING | MF_GRAYED, 201, u"&Undo\tCtrl+Z");
    AppendMenuW(edit, MF_STRING, 202, u"Cu&t\tCtrl+X");
    AppendMenuW(edit, MF_STRING, 203, u"&Copy\tCtrl+C");
    AppendMenuW(edit, MF_STRING, 204, u"&Paste\tCtrl+V");
    AppendMenuW(help, MF_STRING, 301, u"&About");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
    // The context menu hangs on no window and reuses the Edit menu's ids 202 to 204 for the same
    // actions.
    gContext = CreatePopupMenu();
    AppendMenuW(gContext, MF_STRING, 202, u"Cu&t");
    AppendMenuW(gContext, MF_STRING, 203, u"&Copy");
    AppendMenuW(gContext, MF_STRING, 204, u"&Paste");
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"vlxgallery menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                600, 400, nullptr, bar, nullptr, nullptr);
    if (!hwnd) return nullptr;
    UpdateWindow(hwnd);
    SayMenuBar(hwnd);
    return hwnd;
}

// ---- MDI

namespace {

// Still null while the frame handles its first messages, since the client window is created after
// the frame.
HWND gClient = nullptr;

// The message returns the active child and fills in the maximized flag; with no child left the
// title prints empty. The menu bar is printed again because a maximized child puts its own items
// there, which moves the others.
void SayMdiState(HWND frame) {
    BOOL maximized = FALSE;
    const auto active =
            reinterpret_cast<HWND>(SendMessageW(gClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    WCHAR title[64] = {0};
    if (active) GetWindowTextW(active, title, 64);
    Say("mdi active %s maximized %d", Utf8(title).c_str(), maximized ? 1 : 0);
    SayMenuBar(frame);
}

// Posted rather than sent, so the state is read after the activation, resize or close that caused
// it has finished.
constexpr UINT kSayState = WM_APP + 1;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (lParam) break;
            Say("command %u", LOWORD(wParam));
            if (LOWORD(wParam) == 401) SendMessageW(gClient, WM_MDICASCADE, 0, 0);
            if (LOWORD(wParam) == 402) SendMessageW(gClient, WM_MDITILE, MDITILE_VERTICAL, 0);
            // The inner call fetches the active child, whose handle the maximize message expects
            // in wParam.
            if (LOWORD(wParam) == 403)
                SendMessageW(gClient, WM_MDIMAXIMIZE, SendMessageW(gClient, WM_MDIGETACTIVE, 0, 0), 0);
            // Goes on to DefFrameProcW instead of returning 0, because that is where a choice from
            // the list of open children is carried out.
            break;
        case kSayState: SayMdiState(hwnd); return 0;
        case WM_ENTERIDLE: SayPopup(lParam); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefFrameProcW(hwnd, gClient, msg, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // A switch between two children sends this to both of them, so one switch can post two
        // state requests.
        case WM_MDIACTIVATE:
        case WM_SIZE: PostMessageW(GetAncestor(hwnd, GA_ROOT), kSayState, 0, 0); break;
        case WM_DESTROY: {
            WCHAR title[64] = {0};
            // The window still has its title during WM_DESTROY, which makes this the place to
            // print it.
            GetWindowTextW(hwnd, title, 64);
            Say("closed %s", Utf8(title).c_str());
            PostMessageW(GetAncestor(hwnd, GA_ROOT), kSayState, 0, 0);
            break;
        }
        default: break;
    }
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND BuildMdiPage() {
    const WNDCLASSW frameClass = ClassOf(u"VlxGalleryFrame", FrameProc);
    WNDCLASSW childClass = ClassOf(u"VlxGalleryChild", ChildProc);
    RegisterClassW(&frameClass);
    RegisterClassW(&childClass);
    HMENU bar = CreateMenu();
    HMENU window = CreatePopupMenu();
    AppendMenuW(window, MF_STRING, 401, u"&Cascade");
    AppendMenuW(window, MF_STRING, 402, u"&Tile");
    AppendMenuW(window, MF_STRING, 403, u"Ma&ximize");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), u"&Window");
    HWND frame = CreateWindowExW(0, frameClass.lpszClassName, u"vlxgallery mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 640, 480, nullptr, bar, nullptr, nullptr);
    if (!frame) return nullptr;
    CLIENTCREATESTRUCT ccs;
    // The client adds its list of children to this popup, numbered from idFirstChild. The first
    // three get 0xFF00 to 0xFF02, well clear of 401 to 403, so choosing the second prints "command
    // 65281".
    ccs.hWindowMenu = window;
    ccs.idFirstChild = 0xFF00;
    RECT r;
    GetClientRect(frame, &r);
    // Filled to the frame's client area once here; on later size changes DefFrameProcW fits it
    // again.
    gClient = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              r.right, r.bottom, frame, nullptr, nullptr, &ccs);
    for (const char16_t* title : {u"Doc 1", u"Doc 2", u"Doc 3"})
        CreateMDIWindowW(childClass.lpszClassName, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, gClient, nullptr, 0);
    UpdateWindow(frame);
    SayMdiState(frame);
    return frame;
}

// ---- frame controls

namespace {

struct TShown {
    const char* Name;
    RECT Box;
    UINT Type, State;
};

// The points in BuildFrameControlsPage repeat the corners 20,20 and 100,20 of the first two boxes,
// so moving either box means changing those points too.
const TShown kShown[] = {
        {"check", {20, 20, 68, 68}, DFC_MENU, DFCS_MENUCHECK},
        {"arrow", {100, 20, 148, 68}, DFC_MENU, DFCS_MENUARROW},
        {"checkbox", {180, 20, 196, 36}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {"radio", {210, 20, 226, 36}, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED},
        {"push", {240, 20, 320, 44}, DFC_BUTTON, DFCS_BUTTONPUSH},
        {"close", {180, 60, 204, 82}, DFC_CAPTION, DFCS_CAPTIONCLOSE},
        {"scroll", {210, 60, 226, 76}, DFC_SCROLL, DFCS_SCROLLDOWN},
};

LRESULT ControlsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            for (const TShown& s : kShown) {
                // A copy, because DrawFrameControl takes a pointer to a rectangle it may write to,
                // and the table is const.
                RECT r = s.Box;
                DrawFrameControl(hdc, &r, s.Type, s.State);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND BuildFrameControlsPage() {
    const WNDCLASSW wc = ClassOf(u"VlxGalleryControls", ControlsProc);
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"vlxgallery frame-controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 400, 200, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    // Paints at once, so the controls are drawn before the lines that tell a reader which pixels
    // to look at.
    UpdateWindow(hwnd);
    // Points inside the check mark's and the arrow's strokes, and one beside them.
    const struct {
        const char* Name;
        POINT At;
    } points[] = {{"check", {20 + 19, 20 + 38}}, {"arrow", {100 + 22, 20 + 24}}, {"paper", {20 + 5, 20 + 5}}};
    for (const auto& p : points) {
        POINT s = p.At;
        // Turns a client point into a screen point: "check" is 39,58 in the client area, inside
        // its box of 20 to 68, plus the client area's origin on the screen.
        ClientToScreen(hwnd, &s);
        Say("pixel %s %d %d", p.Name, s.x, s.y);
    }
    return hwnd;
}

}  // namespace vlx::gallery
