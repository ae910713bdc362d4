// The document window's context menu on the headless display: a right
// press on text of page 500 of a document of about 1,000 pages holding
// thousands of fields, up to the menu's items being built (the menu is not
// shown). Aim: under 10 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_context_menu.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"

namespace {

using namespace vlx;
namespace hl = platform::headless;

const bool kHeadless = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

// About 1,000 pages: 46,000 paragraphs of one line, every one with a DATE
// field and every third with a hyperlink.
const std::string& FieldsRtf() {
    static const std::string rtf = [] {
        std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int32_t i = 0; i < 46000; ++i) {
            body += "Paragraph " + std::to_string(i) +
                    " dated {\\field{\\*\\fldinst DATE}{\\fldrslt 2026-01-02}} with ";
            if (i % 3 == 0) body += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt a link}} and ";
            body += "some more words to fill the line.\\par ";
        }
        return body + "}";
    }();
    return rtf;
}

void BM_RightPressBuildsTheMenu(benchmark::State& state) {
    RegisterFrameworkClasses();
    auto* app = new TApp();
    auto* frame = new TForm(nullptr);
    frame->BorderStyle = bsSizeable;
    frame->FormStyle = fsMDIForm;
    frame->SetBounds(0, 0, 1920, 1080);
    app->MainForm = frame;
    frame->Show();
    InstallDocDispatcher();
    InstallDocFormMaker();
    std::unique_ptr<TDoc> doc = CreateWindowedDoc();
    ReadRtfText(*doc, FieldsRtf());
    auto* form = static_cast<TDocForm*>(doc->Form);
    form->Show();
    form->SetWindowState(2);
    hl::PumpUntilIdle();
    doc->PaginateToEnd();
    if (doc->Pages.Count <= 500) {
        state.SkipWithError("the document has no page 500");
        return;
    }
    doc->ScrollTo({0, doc->PageViewRect(500).Top});
    hl::PumpUntilIdle();
    int32_t items = 0;
    TrackDocContextMenu = [&items](TPopupMenu& menu, TPoint, const TPMPARAMS*) { items += menu.Items->GetCount(); };
    // Two points on the first paragraph shown: the caret moves each time.
    const TPage& page = *doc->PageAt(500);
    const TPoint top = form->DocToClient(page.DeviceBounds.Left, page.DeviceBounds.Top);
    TDocHit hit;
    TPoint points[2];
    int32_t found = 0;
    for (int32_t y = top.Y + 10; y < top.Y + 600 && found < 2; y += 4) {
        const TPoint p{top.X + 150 + found * 60, y};
        form->HitTest(p.X, p.Y, hit);
        if (hit.Pos.Par != kUndefined32 && hit.InLineVert && hit.InLineHorz) points[found++] = p;
    }
    if (found < 2) {
        state.SkipWithError("no text on the page");
        return;
    }
    int32_t i = 0;
    for (auto _ : state) {
        const TPoint p = points[i++ & 1];
        SendMessageW(form->WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.X, p.Y));
    }
    benchmark::DoNotOptimize(items);
    state.counters["pages"] = double(doc->Pages.Count);
    TrackDocContextMenu = nullptr;
    SetCurrentDocContextMenu(nullptr);
    doc.reset();
    hl::PumpUntilIdle();
    MakeDocForm = nullptr;
    delete app;
    hl::PumpUntilIdle();
}
BENCHMARK(BM_RightPressBuildsTheMenu)->Unit(benchmark::kMillisecond);

}  // namespace
