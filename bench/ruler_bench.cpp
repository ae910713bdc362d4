// The rulers of a document window on the headless display: a refresh that
// finds its snapshot unchanged (aim: under 2 us), a full paint of both
// rulers at 200 % (aim: under 0.3 ms), and one step of an indent drag.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/document.h"
#include "foundation/config_manager.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/ruler.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

// Runs before main and picks the headless display, unless VLX_DISPLAY is already set, since the
// last argument of setenv forbids overwriting. Each benchmark then builds a complete maximised
// document window, lets its messages drain, and drives the two rulers directly or through mouse
// messages. Building and tearing down the window stay outside the timed loops.
const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

// Paragraphs with indents and tab stops in two columns.
std::string RulerRtf() {
    // Two columns 720 twips apart; each first line hangs 360 twips to the left of the 720 indent.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\sectd\\cols2\\colsx720 ";
    for (int32_t i = 0; i < 200; ++i)
        rtf += "\\pard\\li720\\fi-360\\ri360\\tx1440\\tqc\\tx2880\\tqr\\tx4320 Words of a paragraph\\tab "
               "with stops\\par ";
    return rtf + "}";
}

struct TShownWindow {
    TApp* App = nullptr;
    TForm* Frame = nullptr;
    std::unique_ptr<TDoc> Doc;
    TDocForm* Form = nullptr;

    explicit TShownWindow(int32_t zoom) {
        RegisterFrameworkClasses();
        ConfigMan().ViewControls[0] = ConfigMan().ViewControls[1] = 1;
        App = new TApp();
        Frame = new TForm(nullptr);
        Frame->BorderStyle = bsSizeable;
        Frame->FormStyle = fsMDIForm;
        Frame->SetBounds(0, 0, 1920, 1080);
        App->MainForm = Frame;
        Frame->Show();
        // The dispatcher and the form maker are installed before the document is created, because
        // the code below takes the window from Doc->Form.
        InstallDocDispatcher();
        InstallDocFormMaker();
        Doc = CreateWindowedDoc();
        ReadRtfText(*Doc, RulerRtf());
        Form = static_cast<TDocForm*>(Doc->Form);
        Form->Show();
        Form->SetWindowState(2);
        // Handles the pending messages of showing and maximising before the zoom changes, and the
        // second pump does the same for the zoom.
        hl::PumpUntilIdle();
        Doc->SetZoom(zoom);
        hl::PumpUntilIdle();
        // Brings both snapshots up to date, so the first timed refresh does not pay for the setup.
        Form->Ruler->Refresh();
        Form->VerRuler->Refresh();
    }
    ~TShownWindow() {
        // The document goes first, while the application still exists, and its remaining messages
        // are handled before the application is deleted. MakeDocForm is global and would outlive
        // this window, so it is cleared.
        Doc.reset();
        hl::PumpUntilIdle();
        MakeDocForm = nullptr;
        delete App;
        hl::PumpUntilIdle();
    }
};

void BM_RefreshUnchanged(benchmark::State& state) {
    TShownWindow shown(100);
    TRuler& ruler = *shown.Form->Ruler;
    for (auto _ : state) ruler.Refresh();
    // Allows for up to two paints from the setup; a refresh that painted every time would soon
    // exceed that.
    if (ruler.PaintCount > 2) state.SkipWithError("an unchanged snapshot painted");
}
BENCHMARK(BM_RefreshUnchanged);

void BM_PaintBothRulers(benchmark::State& state) {
    TShownWindow shown(200);
    TRuler& horizontal = *shown.Form->Ruler;
    TRuler& vertical = *shown.Form->VerRuler;
    for (auto _ : state) {
        // Paints directly, because Refresh on an unchanged ruler is expected to skip the work
        // being measured.
        horizontal.PaintSnapshot(nullptr);
        vertical.PaintSnapshot(nullptr);
    }
}
BENCHMARK(BM_PaintBothRulers)->Unit(benchmark::kMicrosecond);

void BM_IndentDragStep(benchmark::State& state) {
    TShownWindow shown(100);
    TRuler& ruler = *shown.Form->Ruler;
    // 720 is the left indent of the generated paragraphs, so the press lands at that indent, two
    // pixels above the bottom of the band.
    const int32_t x = ruler.ColumnX(720), y = ruler.Geometry.Band.Bottom - 2;
    SendMessageW(ruler.WindowHandle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    int32_t step = 0;
    for (auto _ : state) {
        // Cycles through 7, 14, ... 63, 0, so each move differs from the one before and the drag
        // stays within 63 pixels.
        step = (step + 7) % 70;
        SendMessageW(ruler.WindowHandle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + step, y));
    }
    // Ends the drag by cancelling it, without a button release, before the window is destroyed.
    SendMessageW(ruler.WindowHandle, WM_CANCELMODE, 0, 0);
}
BENCHMARK(BM_IndentDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
