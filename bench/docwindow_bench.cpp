// The document window on the headless display: scrolling a document of
// about 1,000 pages by one page step in a 1920 x 1080 window at 100 % and
// 200 %, up to the window's repainted pixels, and one hit test at a random
// point of page 500.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "document/document.h"
#include "platform/display/headless.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_documents.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

const std::string& ThousandPageRtf() {
    static const std::string rtf = [] {
        std::mt19937 random(67);
        return MixedDocumentRtf([&random] { return uint32_t(random()); }, 4000, false);
    }();
    return rtf;
}

// The main form with one maximised document window, laid out to its end.
struct TShownWindow {
    TApp* App = nullptr;
    TForm* Frame = nullptr;
    std::unique_ptr<TDoc> Doc;
    TDocForm* Form = nullptr;

    explicit TShownWindow(int32_t zoom) {
        RegisterFrameworkClasses();
        App = new TApp();
        Frame = new TForm(nullptr);
        Frame->BorderStyle = bsSizeable;
        Frame->FormStyle = fsMDIForm;
        Frame->SetBounds(0, 0, 1920, 1080);
        App->MainForm = Frame;
        Frame->Show();
        InstallDocDispatcher();
        InstallDocFormMaker();
        Doc = CreateWindowedDoc();
        ReadRtfText(*Doc, ThousandPageRtf());
        Form = static_cast<TDocForm*>(Doc->Form);
        Form->Show();
        Form->SetWindowState(2);
        hl::PumpUntilIdle();
        Doc->SetZoom(zoom);
        Doc->PaginateToEnd();
        Doc->ScrollTo({0, Doc->PageViewRect(500).Top});
        hl::PumpUntilIdle();
    }
    ~TShownWindow() {
        Doc.reset();
        hl::PumpUntilIdle();
        MakeDocForm = nullptr;
        delete App;
        hl::PumpUntilIdle();
    }
};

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
