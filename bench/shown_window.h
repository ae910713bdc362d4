#pragma once
// What the document window's benchmarks share: a 1920 x 1080 window on the
// headless display showing page 500 of a document of about 1,000 pages, and
// the client points of the text lines it shows.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

namespace vlx::bench {

namespace hl = platform::headless;

inline const bool kHeadlessDisplay = [] { return setenv("VLX_DISPLAY", "headless", 0) == 0; }();

inline const std::string& ThousandPageRtf() {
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

    // At zoom percent; 0 keeps the document's own zoom. Another document
    // than the 1,000 pages shows its page `page`.
    explicit TShownWindow(int32_t zoom = 0, const std::string* rtf = nullptr, int32_t page = 500) {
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
        ReadRtfText(*Doc, rtf ? *rtf : ThousandPageRtf());
        Form = static_cast<TDocForm*>(Doc->Form);
        Form->Show();
        Form->SetWindowState(2);
        hl::PumpUntilIdle();
        if (zoom > 0) Doc->SetZoom(zoom);
        Doc->PaginateToEnd();
        Doc->ScrollTo({0, Doc->PageViewRect(page).Top});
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

}  // namespace vlx::bench
