// The control framework's message path and alignment: a message through the
// class dispatch to an inherited handler (aim: under 50 ns), and one
// alignment pass over 1,000 aligned children (aim: under 1 ms).

#include <benchmark/benchmark.h>

#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"

namespace vlx {
namespace {

// Three classes below the one that declares the handler.
class TLevel1 : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};
class TLevel2 : public TLevel1 {
public:
    using TLevel1::TLevel1;
};
class TLevel3 : public TLevel2 {
public:
    using TLevel2::TLevel2;
};

void BM_PerformInheritedHandler(benchmark::State& state) {
    TLevel3 control(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(control.Perform(FM_HITTEST, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerformInheritedHandler);

void BM_AlignThousandChildren(benchmark::State& state) {
    TWinControl box(nullptr);
    box.SetBounds(0, 0, 800, 600);
    for (int i = 0; i < 1000; ++i) {
        auto* c = new TControl(nullptr);
        c->SetBounds(i, i, 1, 1);
        c->Align = TAlign(alTop + i % 4);
        c->SetParent(&box);
    }
    int32_t width = 800;
    for (auto _ : state) {
        width = width == 800 ? 801 : 800;  // every child moves
        RECT r{0, 0, width, 600};
        box.AlignControls(nullptr, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AlignThousandChildren)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlx
