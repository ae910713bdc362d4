// The document window on the headless display: scrolling a document of
// about 1,000 pages by one page step in a 1920 x 1080 window at 100 % and
// 200 %, up to the window's repainted pixels, and one hit test at a random
// point of page 500.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/shown_window.h"
#include "document/document.h"
#include "platform/display/headless.h"
#include "ui/docwindow/doc_form.h"

namespace {

using namespace vlx;
using vlx::bench::TShownWindow;
namespace hl = platform::headless;

void BM_ScrollOnePageStep(benchmark::State& state) {
    TShownWindow shown(int32_t(state.range(0)));
    TScrollBarEx& bar = *shown.Form->VertScrollBar;
    int32_t direction = 1;
    for (auto _ : state) {
        const int32_t to = bar.Position + direction * bar.LargeChange;
        if (to + bar.PageSize > bar.Max || to < 0) direction = -direction;
        bar.SetPosition(bar.Position + direction * bar.LargeChange);
        hl::PumpUntilIdle();
    }
    state.counters["pages"] = double(shown.Doc->PageCount());
}
BENCHMARK(BM_ScrollOnePageStep)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_HitTestOnPage500(benchmark::State& state) {
    TShownWindow shown(100);
    TDocForm& form = *shown.Form;
    const TRect page = shown.Doc->PageViewRect(500);
    std::mt19937 random(500);
    TDocHit hit;
    for (auto _ : state) {
        const int32_t x = page.Left + int32_t(random() % uint32_t(std::max(1, page.Width())));
        const int32_t y = page.Top + int32_t(random() % uint32_t(std::max(1, std::min(page.Height(), 900))));
        const TPoint client = form.DocToClient(x, y);
        benchmark::DoNotOptimize(form.HitTest(client.X, client.Y, hit));
    }
}
BENCHMARK(BM_HitTestOnPage500)->Unit(benchmark::kMicrosecond);

}  // namespace
