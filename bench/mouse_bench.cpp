// The document window's mouse on the headless display, in a 1920 x 1080
// window showing page 500 of a document of about 1,000 pages: one mouse
// move over text (hit test and cursor included; aim under 50 us), and one
// step of a drag selection across 100 lines, the repaint included (aim
// under 4 ms).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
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

struct TShownWindow {
    TApp* App = nullptr;
    TForm* Frame = nullptr;
    std::unique_ptr<TDoc> Doc;
    TDocForm* Form = nullptr;

    TShownWindow() {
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
    // Client points of the middles of the text lines shown in the view.
    std::vector<TPoint> LinePoints() const {
        std::vector<TPoint> points;
        for (int32_t i = 0; i < Doc->Pars.Count; ++i) {
            const TPar& par = *Doc->Par(i);
            for (int32_t l = 0; l < par.LineCount(); ++l) {
                const TLine& line = *par.LineAt(l);
                const auto* box = static_cast<const TBox*>(line.Box);
                if (!box || line.Count < 2) continue;
                const TPoint o = box->DocOrigin();
                const TPoint p = Form->DocToClient(
                        o.X + box->DeviceInsets.Left + line.DeviceX(1),
                        o.Y + box->DeviceInsets.Top + Doc->TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2);
                if (p.Y < Form->ClientRect.Top + 20 || p.Y >= Form->ClientRect.Bottom - 20) continue;
                points.push_back(p);
            }
        }
        return points;
    }
};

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
    for (auto _ : state) {
        const TPoint p = points[last - (step++ & 1)];
        form.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        hl::PumpUntilIdle();
    }
    form.Perform(WM_LBUTTONUP, 0, MAKELPARAM(start.X, start.Y));
    state.counters["lines"] = double(last);
}
BENCHMARK(BM_DragSelectionStepAcross100Lines)->Unit(benchmark::kMillisecond);

}  // namespace
