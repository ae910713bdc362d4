// The framework's standard controls on the headless display: a message shown
// through ShowMsg until its box has painted and closes (aim: under 20 ms),
// and 100,000 items added to a list box in an update block (aim: under
// 200 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "foundation/message_boxes.h"
#include "platform/display/headless.h"
#include "ui/framework/app.h"
#include "ui/framework/message_dlg.h"
#include "ui/framework/std_controls.h"

namespace vlx {
namespace {

// Closes the message box at the first idle moment after it painted.
struct TCloser : TObject {
    void Idle(TObject*) {
        auto* box = dynamic_cast<TMessageDlgForm*>(FindControl(GetActiveWindow()));
        if (box && !GetUpdateRect(box->WindowHandle, nullptr, FALSE)) PostMessageW(box->WindowHandle, WM_CLOSE, 0, 0);
    }
};

void BM_ShowMsgToFirstPaint(benchmark::State& state) {
    TApp app;
    TCloser closer;
    app.OnIdle = {static_cast<TNotifyMethod::TCode>(&TCloser::Idle), &closer};
    MessageBoxHook = nullptr;
    InstallMessageBoxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowMsg("The document has changed.\r\rSave the changes?", kMsgConfirmation, 11));
    RemoveMessageBoxes();
}
BENCHMARK(BM_ShowMsgToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ListBoxAdd100kInUpdateBlock(benchmark::State& state) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VlxStdControlsBench";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, u"VlxStdControlsBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                                nullptr, nullptr);
    TListBox list(nullptr);
    list.SetBounds(0, 0, 300, 300);
    list.SetParentWindow(host);
    std::vector<std::string> items;
    for (int i = 0; i < 100000; ++i) items.push_back("Item " + std::to_string(i));
    for (auto _ : state) {
        list.Items->BeginUpdate();
        for (const std::string& s : items) list.Items->Add(s);
        list.Items->EndUpdate();
        state.PauseTiming();
        list.Items->Clear();
        state.ResumeTiming();
    }
    list.SetParentWindow(nullptr);
    DestroyWindow(host);
}
BENCHMARK(BM_ListBoxAdd100kInUpdateBlock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlx
