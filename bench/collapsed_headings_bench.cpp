// Collapsed headings and the split view's other pane: laying out a
// document of about 1,000 pages under 500 level-1 headings, all collapsed
// against none (the hidden blocks are found by binary search), expanding
// all of them at once, and painting the other pane of a split 1920 x 1080
// window.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "platform/display/headless.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/split_view.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

constexpr int32_t kHeadings = 500;
constexpr int32_t kParsPerHeading = 46;  // two pages under each heading: 1,011 pages

const std::string& HeadingsRtf() {
    static const std::string rtf = [] {
        std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int32_t h = 0; h < kHeadings; ++h) {
            body += "\\pard\\outlinelevel0\\b Heading " + std::to_string(h) + "\\b0\\par ";
            for (int32_t i = 0; i < kParsPerHeading; ++i)
                body += "\\pard Some words of a paragraph under a heading, long enough to wrap onto a second line "
                        "of the page, number " +
                        std::to_string(i) + "\\par ";
        }
        return body + "\\pard End\\par}";
    }();
    return rtf;
}

// A document in a window of its own (a record of the window, without
// controls), read once.
struct TShownDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TShownDoc() {
        if (!OpenRtfInMemory(Doc, HeadingsRtf())) std::abort();
        Window.ClientWidth = 1920;
        Window.ClientHeight = 1080;
        Window.ClientRect = {0, 0, 1920, 1080};
        Doc.Form = &Window;
    }
    ~TShownDoc() { Doc.Form = nullptr; }
    void SetCollapsed(bool collapsed) {
        for (int32_t i = 0; i < Doc.Pars.Count; ++i)
            if (Doc.Par(i)->Format.OutlineLevel == 0) Doc.Par(i)->Format.Collapsed = collapsed ? 1 : 0;
        Doc.StateFlags[kStateCollapsedBlocksStale] = 1;
    }
};

TShownDoc& Shown() {
    static TShownDoc* shown = new TShownDoc;
    return *shown;
}

// Every page built again from the first; state.range(0) 1 with every
// heading collapsed.
void BM_LayOutUnderHeadings(benchmark::State& state) {
    TShownDoc& shown = Shown();
    shown.SetCollapsed(false);
    shown.Doc.Paginate(0, 0x7FFFFFFF);  // formats every paragraph once
    const int32_t pages = shown.Doc.PageCount();
    shown.SetCollapsed(state.range(0) != 0);
    for (auto _ : state) {
        shown.Doc.StateFlags[kStateCollapsedBlocksStale] = 1;
        shown.Doc.Paginate(0, 0x7FFFFFFF);
        benchmark::DoNotOptimize(shown.Doc.Pages.begin());
    }
    state.counters["pages expanded"] = double(pages);
    state.counters["pages"] = double(shown.Doc.PageCount());
}
BENCHMARK(BM_LayOutUnderHeadings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every heading expanded at once, from a selection of the whole text.
void BM_ExpandAll(benchmark::State& state) {
    TShownDoc& shown = Shown();
    TDocRange all;
    MakeDocRange(0, 0, shown.Doc.Pars.Count - 1, 0, all);
    TPooledFragment fragment(FragmentFromRange(all));
    for (auto _ : state) {
        state.PauseTiming();
        shown.SetCollapsed(true);
        shown.Doc.UpdateCollapsedBlocks();
        state.ResumeTiming();
        if (!ExpandToReveal(shown.Doc, *fragment)) state.SkipWithError("nothing expanded");
    }
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

// The other pane of a window split side by side, 1920 x 1080, painted
// from its own place in the document.
void BM_RenderInactivePane(benchmark::State& state) {
    RegisterFrameworkClasses();
    TApp* app = new TApp();
    TForm* frame = new TForm(nullptr);
    frame->BorderStyle = bsSizeable;
    frame->FormStyle = fsMDIForm;
    frame->SetBounds(0, 0, 1920, 1080);
    app->MainForm = frame;
    frame->Show();
    InstallDocDispatcher();
    InstallDocFormMaker();
    {
        std::unique_ptr<TDoc> doc = CreateWindowedDoc();
        ReadRtfText(*doc, HeadingsRtf());
        TDocForm& form = *static_cast<TDocForm*>(doc->Form);
        form.Show();
        form.SetWindowState(2);
        hl::PumpUntilIdle();
        SplitSideBySide() = true;
        ToggleSplit(form);
        hl::PumpUntilIdle();
        doc->ScrollTo({0, doc->Extent.Y / 3});
        hl::PumpUntilIdle();
        for (auto _ : state) {
            RenderInactivePane(form);
            benchmark::DoNotOptimize(form.Split.Image);
        }
        state.counters["pane width"] = double(form.InactivePaneRect.Width());
        SplitSideBySide() = false;
        doc.reset();
        hl::PumpUntilIdle();
    }
    MakeDocForm = nullptr;
    delete app;
    hl::PumpUntilIdle();
}
BENCHMARK(BM_RenderInactivePane)->Unit(benchmark::kMillisecond);

}  // namespace
