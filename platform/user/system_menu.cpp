// The system menu of top-level windows: one copy per window, made on first
// use with the standard commands, greyed as the window's state says before
// it shows. A window's menus go with it.

#include <unordered_map>

#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Keeps one system menu per window in a map that belongs to the thread, so these functions must
// run on the thread that owns the window. GetSystemMenu fills the map on demand, UpdateSystemMenu
// sets which commands are available, and ForgetMenus removes a window's entry and its menu bar.
std::unordered_map<HWND, HMENU>& SystemMenus() {
    thread_local std::unordered_map<HWND, HMENU> menus;
    return menus;
}

HMENU MakeSystemMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(menu, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(menu, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
    // FALSE means that SC_CLOSE is a command id and not a position.
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    if (TMenu* m = MenuOf(menu)) m->System = true;
    return menu;
}

}  // namespace

// Greying is worked out afresh from the style bits: a maximized window can be restored, but not
// moved, sized or maximized again.
void UpdateSystemMenu(TWindow& window, HMENU menu) {
    const DWORD s = window.Style;
    const bool minimized = (s & WS_MINIMIZE) != 0, maximized = (s & WS_MAXIMIZE) != 0;
    auto set = [&](UINT command, bool enabled) { EnableMenuItem(menu, command, enabled ? MF_ENABLED : MF_GRAYED); };
    set(SC_RESTORE, minimized || maximized);
    set(SC_MOVE, !maximized);
    set(SC_SIZE, (s & WS_THICKFRAME) && !minimized && !maximized);
    set(SC_MINIMIZE, (s & WS_MINIMIZEBOX) && !minimized);
    set(SC_MAXIMIZE, (s & WS_MAXIMIZEBOX) && !maximized);
    set(SC_CLOSE, (window.Class && (window.Class->Style & CS_NOCLOSE)) ? false : true);
}

void ForgetMenus(TWindow& window) {
    MenuWindowGoing(window.Handle);
    auto& menus = SystemMenus();
    if (auto it = menus.find(window.Handle); it != menus.end()) {
        const HMENU menu = it->second;
        // The entry leaves the map before the menu is destroyed, so the map never holds a dead
        // handle meanwhile.
        menus.erase(it);
        DestroyMenu(menu);
    }
    // The menu bar goes with its window.
    if (!window.IsChild()) {
        // For a window that is not a child, Id holds the menu bar's handle; a child's Id is no
        // menu and is left alone.
        const auto bar = reinterpret_cast<HMENU>(window.Id);
        // A bar that no longer exists or now belongs to another window is not destroyed.
        if (TMenu* m = MenuOf(bar); m && m->Window == window.Handle) {
            m->Window = nullptr;
            window.Id = 0;
            DestroyMenu(bar);
        }
    }
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    TWindow* w = OwnWindow(hwnd);
    if (!w || (w->IsChild() && !(w->ExStyle & WS_EX_MDICHILD))) return nullptr;
    auto& menus = SystemMenus();
    auto it = menus.find(hwnd);
    // Reverting drops the menu with any changes made to it; the next call without revert builds a
    // standard one.
    if (revert) {
        if (it != menus.end()) {
            DestroyMenu(it->second);
            menus.erase(it);
        }
        return nullptr;
    }
    // The program may have destroyed the menu itself, so the stored handle is checked, and a stale
    // one is overwritten below.
    if (it != menus.end() && IsMenu(it->second)) return it->second;
    const HMENU menu = MakeSystemMenu();
    MenuOf(menu)->SystemOf = hwnd;
    menus[hwnd] = menu;
    UpdateSystemMenu(*w, menu);
    return menu;
}
