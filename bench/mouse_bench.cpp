// The document window's mouse on the headless display, in a 1920 x 1080
// window showing page 500 of a document of about 1,000 pages: one mouse
// move over text (hit test and cursor included; aim under 50 us), and one
// step of a drag selection across 100 lines, the repaint included (aim
// under 4 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/shown_window.h"

namespace {

using namespace vlx;
using vlx::bench::TShownWindow;
namespace hl = platform::headless;

void BM_MouseMoveOverText(benchmark::State& state) {
    TShownWindow shown;
    const std::vector<TPoint> points = shown.LinePoints();
    if (points.empty()) {
        state.SkipWithError("no text in view");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const TPoint p = points[i++ % points.size()];
        shown.Form->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
    }
}
BENCHMARK(BM_MouseMoveOverText)->Unit(benchmark::kMicrosecond);

void BM_DragSelectionStepAcross100Lines(benchmark::State& state) {
    TShownWindow shown;
    const std::vector<TPoint> points = shown.LinePoints();
    if (points.size() < 2) {
        state.SkipWithError("no text in view");
        return;
    }
    TDocForm& form = *shown.Form;
    const TPoint start = points.front();
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.X, start.Y));
    // From the press, alternately to the last line shown and one line
    // before it: each step selects (about) 100 lines anew and repaints.
    const size_t last = std::min<size_t>(points.size() - 1, 100);
    size_t step = 0;
    shown.Doc->ViewRequests.Clear();
    for (auto _ : state) {
        const TPoint p = points[last - (step++ & 1)];
        form.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        hl::PumpUntilIdle();
    }
    form.Perform(WM_LBUTTONUP, 0, MAKELPARAM(start.X, start.Y));
    state.counters["lines"] = double(last);
    // Steps that repainted the whole view instead of the lines that changed.
    state.counters["whole_repaints"] = double(shown.Doc->ViewRequests.WholeRepaints) / double(step);
}
BENCHMARK(BM_DragSelectionStepAcross100Lines)->Unit(benchmark::kMillisecond);

}  // namespace
