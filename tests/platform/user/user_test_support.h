#pragma once
// Windows for tests of the window layer: a class whose procedure records
// every message it receives and can be given a handler per message.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/user_api.h"

namespace vlx::testing {

struct TSeenMessage {
    HWND Hwnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};
inline bool operator==(const TSeenMessage& a, const TSeenMessage& b) {
    return a.Hwnd == b.Hwnd && a.Msg == b.Msg && a.WParam == b.WParam && a.LParam == b.LParam;
}
inline void PrintTo(const TSeenMessage& m, std::ostream* os) {
    *os << "{" << m.Hwnd << ", 0x" << std::hex << m.Msg << ", " << m.WParam << ", " << m.LParam << std::dec << "}";
}

// Every window made with MakeWindow records here; handlers answer messages
// (else DefWindowProcW does).
struct TWindowLog {
    std::vector<TSeenMessage> Seen;
    std::map<std::pair<HWND, UINT>, std::function<LRESULT(HWND, WPARAM, LPARAM)>> Handlers;
    std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> AnyWindow;

    // The messages of one window, or of every window, with these numbers.
    std::vector<TSeenMessage> Of(HWND hwnd, std::initializer_list<UINT> msgs = {}) const;
    std::vector<UINT> Numbers(HWND hwnd, std::initializer_list<UINT> msgs = {}) const;
    void Clear() { Seen.clear(); }
};
TWindowLog& WindowLog();

// Registers (once) the recording class; `style` adds class styles
// (CS_DBLCLKS, CS_OWNDC ...): each distinct style gets its own class.
LPCWSTR RecordingClass(UINT style = 0, HBRUSH background = nullptr);

// A top-level window at screen rectangle `r` (WS_POPUP | WS_VISIBLE unless
// `style` says otherwise), or a child window at `r` in its parent's client area.
HWND MakeTopLevel(const RECT& r, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, UINT classStyle = 0,
                  HBRUSH background = nullptr);
HWND MakeChild(HWND parent, const RECT& r, DWORD style = WS_CHILD | WS_VISIBLE, UINT classStyle = 0,
               HBRUSH background = nullptr, UINT_PTR id = 0);

}  // namespace vlx::testing
