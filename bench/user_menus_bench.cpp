// Speed of menus and document windows on the headless display: a popup of
// 40 owner-drawn items opened with TrackPopupMenu until its first full
// paint (aim: under 2 ms), and 200 document windows tiled (aim: under 10 ms).

#include <benchmark/benchmark.h>

#include "platform/display/headless.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"

namespace {

// Times two window-manager paths: a modal popup whose owner measures and draws the items, and an
// MDI client arranging its children. The popup's owner ends the menu from its own window
// procedure, which is what lets the timed call return. The MDI part keeps its client window in
// this global, because the frame's procedure has to pass that handle to the default frame
// handling.
HWND gClient = nullptr;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // The item height of 19 gives 40 items a combined height of 760 pixels.
            mis->itemWidth = 140;
            mis->itemHeight = 19;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_MENU));
            TextOutW(dis->hDC, dis->rcItem.left + 20, dis->rcItem.top + 2, u"Item", 4);
            return TRUE;
        }
        // The popup has painted once the loop first waits: close it.
        case WM_ENTERIDLE: EndMenu(); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

HWND MakeOwner() {
    // Registered once even if the benchmark library calls the function repeatedly to settle its
    // iteration count.
    static const ATOM atom = [] {
        WNDCLASSW wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"VlxMenuBench";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"VlxMenuBench", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
}

void BM_OwnerDrawnPopupToFirstPaint(benchmark::State& state) {
    const HWND owner = MakeOwner();
    vlx::platform::headless::PumpUntilIdle();
    HMENU menu = CreatePopupMenu();
    // The items carry no text or data of their own; their look comes from WM_DRAWITEM in the
    // owner.
    for (int i = 0; i < 40; ++i) AppendMenuW(menu, MF_OWNERDRAW, UINT_PTR(100 + i), nullptr);
    for (auto _ : state) {
        // Runs a modal loop and returns after WM_ENTERIDLE has led the owner to call EndMenu.
        // Without that call the loop would wait for input that never comes. TPM_RETURNCMD hands a
        // choice back as the result instead of posting WM_COMMAND.
        TrackPopupMenu(menu, TPM_RETURNCMD, 300, 100, 0, owner, nullptr);
    }
    DestroyMenu(menu);
    DestroyWindow(owner);
    vlx::platform::headless::PumpUntilIdle();
}
BENCHMARK(BM_OwnerDrawnPopupToFirstPaint)->Unit(benchmark::kMillisecond);

// An MDI frame has to end in DefFrameProcW rather than DefWindowProcW. On the first run gClient is
// still null while the frame is being created, which that function takes as having no client.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefFrameProcW(hwnd, gClient, msg, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

void BM_Tile200Children(benchmark::State& state) {
    static const bool registered = [] {
        WNDCLASSW frame;
        frame.lpfnWndProc = FrameProc;
        frame.lpszClassName = u"VlxBenchFrame";
        RegisterClassW(&frame);
        WNDCLASSW child;
        child.lpfnWndProc = ChildProc;
        child.lpszClassName = u"VlxBenchChild";
        return RegisterClassW(&child) != 0;
    }();
    (void)registered;
    const HWND frame = CreateWindowExW(0, u"VlxBenchFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600,
                                       1000, nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs;
    // Children are numbered upwards from this identifier, so 200 of them take 0xFF00 to 0xFFC7;
    // the range must not overlap the frame's command identifiers.
    ccs.idFirstChild = 0xFF00;
    gClient = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1580, 940, frame,
                              nullptr, nullptr, &ccs);
    for (int i = 0; i < 200; ++i)
        CreateMDIWindowW(u"VlxBenchChild", u"Doc", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, gClient, nullptr, 0);
    // Settles the work left over from creating the windows, so it does not fall into the timed
    // loop.
    vlx::platform::headless::PumpUntilIdle();
    bool horizontal = false;
    for (auto _ : state) {
        // Alternating the direction makes each pass move the windows instead of finding them
        // already in place. The message is sent, so the arrangement is done on return; nothing
        // pumps the queue in the loop, and queued repaints wait until the end.
        SendMessageW(gClient, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
        horizontal = !horizontal;
    }
    // Destroying the frame takes the client and its 200 children with it.
    DestroyWindow(frame);
    vlx::platform::headless::PumpUntilIdle();
}
BENCHMARK(BM_Tile200Children)->Unit(benchmark::kMillisecond);

}  // namespace
