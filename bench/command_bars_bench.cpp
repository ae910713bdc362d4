// The band of command bars, 1920 pixels wide with three rows at 150 %, on
// a document of 1,000 pages (46,000 paragraphs) with 100 paragraphs
// selected: one refresh of every visible bar's enabled and checked states
// with the band painted again (aim: under 5 ms), and building the band's
// 32 bars from the toolbar settings (aim: under 20 ms).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/bench_support.h"
#include "document/document.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/band.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

// Runs before main, so the display is chosen before a benchmark makes a window. The last argument
// 0 keeps a value already set in the environment, and setenv returns 0 in that case too.
const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

HWND HostWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"VlxBandBench";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"VlxBandBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 400, nullptr, nullptr, nullptr,
                           nullptr);
}

// Fills all kCommandBarCount bars. A bar object is made only where its slot is still null; a later
// call keeps it and runs just BuildCommandBar on it. TShownBand has already called this once, so
// BM_BuildTheBandFromTheSettings times rebuilding existing bars.
void BuildBand(TCommandBarBand& band) {
    const TToolbarSettings& settings = ModernToolbarSettings();
    for (int32_t id = 0; id < kCommandBarCount; ++id) {
        // A reference to the slot, so that the new bar is stored in the band itself.
        TCommandBar*& bar = band.Bars[size_t(id)];
        if (!bar) {
            bar = new TCommandBar(nullptr);
            bar->Tag = id;
            bar->HasOverflow = id != kHelpBar;
            bar->HintMode = 0;
            bar->SetParent(&band);
        }
        BuildCommandBar(bar, settings.BarList(id), 0, 0, id, settings.Rows, settings.BarWidth(id));
    }
}

struct TShownBand {
    HWND Host = nullptr;
    TCommandBarBand* Band = nullptr;
    TDoc Doc;
    TShownBand() {
        (void)kHeadless;
        LoadToolbarImages(true, 1, 144);
        ModernToolbarSettings().ResetToDefaults();
        ModernToolbarSettings().Rows = 3;
        Host = HostWindow();
        Band = new TCommandBarBand(nullptr);
        Band->SetParentWindow(Host);
        const TToolbarMetrics& m = ToolbarMetrics();
        // Three rows of a button and its gap, plus one more gap: with buttons of 36 and gaps of 4
        // that would be 3 * 40 + 4 = 124.
        Band->SetBounds(0, 0, 1920, 3 * (m.ButtonSize + m.ButtonGap) + m.ButtonGap);
        BuildBand(*Band);
        // One bit per bar id: 0x7F shows bars 0 to 6, and the help bar's bit is added. The other
        // bars are built but stay hidden.
        Band->VisibleMask = 0x7Fu | 1u << kHelpBar;
        Band->LayoutBars(false);
        bench::FillWithBoldPhraseParagraphs(Doc, bench::kBoldPhraseParagraphsPerPage * 1000, true);
        // Paragraphs 2000 to 2099 inclusive, which makes the 100 selected.
        Doc.SelectRange(2000, 0, 0, 3, 2099);
        ActivateDocument(&Doc);
        hl::PumpUntilIdle();
    }
    // The document is deactivated first, because Doc is destroyed only after this body and must
    // not still be the active one by then. The band goes before the host window it sits in.
    ~TShownBand() {
        ActivateDocument(nullptr);
        delete Band;
        FreeCommandBarWindows();
        DestroyWindow(Host);
        hl::PumpUntilIdle();
    }
};

void BM_RefreshAndRepaintTheBand(benchmark::State& state) {
    TShownBand shown;
    for (auto _ : state) {
        {
            // The inner block ends the pass before the repaint below.
            const TUiRefreshPass pass;
            RefreshBandState(shown.Band);
        }
        // RDW_UPDATENOW paints before the call returns, so the painting falls inside the timed
        // iteration; RDW_ALLCHILDREN takes in the child windows as well.
        RedrawWindow(shown.Band->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}
BENCHMARK(BM_RefreshAndRepaintTheBand)->Unit(benchmark::kMillisecond);

void BM_BuildTheBandFromTheSettings(benchmark::State& state) {
    TShownBand shown;
    for (auto _ : state) BuildBand(*shown.Band);
}
BENCHMARK(BM_BuildTheBandFromTheSettings)->Unit(benchmark::kMillisecond);

}  // namespace
