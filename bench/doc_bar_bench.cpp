// The document bar with 200 documents on the headless display: laying out
// its buttons on a bottom bar of two rows that scrolls (aim: under 1 ms),
// and the geometry alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/display/headless.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

// Lays out a bar of 200 buttons twice over: through a real TDocBar in a shown frame, and through
// LayoutDocBar alone with plain numbers, so the difference is the cost of the control. This
// initializer runs before main and picks the headless display, but leaves a VLX_DISPLAY that is
// already set as it is.
const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

void BM_LayoutTwoHundredButtons(benchmark::State& state) {
    RegisterFrameworkClasses();
    auto* app = new TApp();
    auto* frame = new TForm(nullptr);
    frame->SetBounds(0, 0, 1920, 1080);
    app->MainForm = frame;
    frame->Show();
    std::vector<std::unique_ptr<TDoc>> docs;
    auto* bar = new TDocBar(nullptr);
    bar->SetParentWindow(frame->WindowHandle);
    bar->Position = kDocBarBottom;
    ViewOptions.DocBar[2] = 2;
    bar->SetBounds(0, 1000, 1920, bar->Thickness());
    bar->Visible = true;
    // The bar gets raw pointers. Each document is held by unique_ptr, so its address stays the
    // same while the vector grows.
    for (int32_t i = 0; i < 200; ++i) {
        docs.push_back(std::make_unique<TDoc>());
        docs.back()->FileName = Utf8ToUtf16("/home/user/documents/report number " + std::to_string(i) + ".rtf");
        bar->AddButton(docs.back().get());
    }
    hl::PumpUntilIdle();
    int32_t active = 0;
    for (auto _ : state) {
        bar->ActiveIndex = active;
        bar->Layout(true);
        // 37 and 200 share no factor, so every button becomes active once before any repeats: 0,
        // 37, 74, 111, 148, 185, 22.
        active = (active + 37) % 200;
    }
    // The bar goes first because it was given pointers to the documents, and these are cleared by
    // hand because the vector would otherwise outlive the app.
    delete bar;
    docs.clear();
    delete app;
    hl::PumpUntilIdle();
}
BENCHMARK(BM_LayoutTwoHundredButtons);

void BM_GeometryOfTwoHundredButtons(benchmark::State& state) {
    TDocBarLayoutInput in;
    in.Position = kDocBarTop;
    in.Rows = 2;
    in.Width = 1920;
    in.Height = 57;
    in.Count = 200;
    in.ShowActive = true;
    for (auto _ : state) {
        in.ActiveIndex = (in.ActiveIndex + 37) % 200;
        benchmark::DoNotOptimize(LayoutDocBar(in, TDocBarMetrics{}));
    }
}
BENCHMARK(BM_GeometryOfTwoHundredButtons);

}  // namespace
