/*
 * Creates test windows whose shared procedure logs each message before answering it. Windows get
 * their class from RecordingClass, which routes messages to RecordingProc; that appends to the
 * single WindowLog and then picks a handler or the default procedure. Tests read the log back
 * through Of and Numbers, and since it outlives each window, entries and handlers stay until
 * cleared.
 */
#include "tests/platform/user/user_test_support.h"

#include <algorithm>

namespace vlx::testing {

namespace {

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& log = WindowLog();
    log.Seen.push_back(TSeenMessage{hwnd, msg, wParam, lParam});
    // The entry is logged first, so a handler can edit it through Seen.back(). A handler for this
    // window wins over one for any window.
    if (auto it = log.Handlers.find({hwnd, msg}); it != log.Handlers.end()) return it->second(hwnd, wParam, lParam);
    if (auto it = log.AnyWindow.find(msg); it != log.AnyWindow.end()) return it->second(hwnd, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

TWindowLog& WindowLog() {
    static TWindowLog log;
    return log;
}

std::vector<TSeenMessage> TWindowLog::Of(HWND hwnd, std::initializer_list<UINT> msgs) const {
    std::vector<TSeenMessage> out;
    for (const auto& m : Seen) {
        // A null hwnd matches every window, and an empty msgs every number.
        if (hwnd && m.Hwnd != hwnd) continue;
        if (msgs.size() && std::find(msgs.begin(), msgs.end(), m.Msg) == msgs.end()) continue;
        out.push_back(m);
    }
    return out;
}

std::vector<UINT> TWindowLog::Numbers(HWND hwnd, std::initializer_list<UINT> msgs) const {
    std::vector<UINT> out;
    for (const auto& m : Of(hwnd, msgs)) out.push_back(m.Msg);
    return out;
}

LPCWSTR RecordingClass(UINT style, HBRUSH background) {
    static std::map<std::pair<UINT, HBRUSH>, std::u16string> names;
    auto& name = names[{style, background}];
    if (name.empty()) {
        // The lookup above has already inserted the entry, so size() is 1 for the first class and
        // its name ends in B.
        name = u"VlxTestWindow" + std::u16string(1, char16_t(u'A' + names.size()));
        WNDCLASSW wc;
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = background;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = name.c_str();
        RegisterClassW(&wc);
    }
    // Map nodes stay put and names are not changed again, so the pointer remains valid for later
    // calls.
    return name.c_str();
}

HWND MakeTopLevel(const RECT& r, DWORD style, DWORD exStyle, UINT classStyle, HBRUSH background) {
    return CreateWindowExW(exStyle, RecordingClass(classStyle, background), u"Test", style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

HWND MakeChild(HWND parent, const RECT& r, DWORD style, UINT classStyle, HBRUSH background, UINT_PTR id) {
    // For a child window the menu argument carries its id, so WS_CHILD is added even when style
    // lacks it.
    return CreateWindowExW(0, RecordingClass(classStyle, background), u"", style | WS_CHILD, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(id), nullptr, nullptr);
}

}  // namespace vlx::testing
