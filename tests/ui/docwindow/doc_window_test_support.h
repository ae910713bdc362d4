#pragma once
// Document windows for the tests: an MDI main form on the headless driver,
// the window maker installed, documents read from RTF, and the rendering of
// the same document without a window to compare the window's pixels with.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "graphics/back_buffer.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace vlx::testing {

namespace hl = platform::headless;

inline std::string CorpusRtf(const std::string& name) {
    return ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name);
}

// Paragraphs of words, enough to fill pages.
inline std::string ParagraphsRtf(int32_t n, const std::string& word = "Some words of a paragraph") {
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int32_t i = 0; i < n; ++i) body += word + " " + std::to_string(i) + "\\par ";
    return body + "}";
}

class DocWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFrameworkClasses();
        hl::MouseMove(1900, 1060);
        App = new TApp();
        Frame = new TForm(nullptr);
        Frame->BorderStyle = bsSizeable;
        Frame->FormStyle = fsMDIForm;
        Frame->SetBounds(0, 0, 1000, 800);
        App->MainForm = Frame;
        Frame->Show();
        hl::PumpUntilIdle();
        InstallDocDispatcher();
        InstallDocFormMaker();
        DocFormEnvironment() = TDocFormEnvironment{};
        DocWindowCascadeOffset() = {};
    }
    void TearDown() override {
        Docs.clear();
        hl::PumpUntilIdle();
        MakeDocForm = nullptr;
        TrackOpenDocument = nullptr;
        OpenDocumentOfFile = nullptr;
        DocFormEnvironment() = TDocFormEnvironment{};
        delete App;
        hl::PumpUntilIdle();
    }

    // A document with a window, read from rtf; shown when asked.
    TDoc& Open(const std::string& rtf, bool show = true) {
        Docs.push_back(CreateWindowedDoc());
        TDoc& doc = *Docs.back();
        EXPECT_NE(ReadRtfText(doc, rtf), 0);
        if (show) {
            Form(doc).Show();
            hl::PumpUntilIdle();
        }
        return doc;
    }
    static TDocForm& Form(TDoc& doc) { return *static_cast<TDocForm*>(doc.Form); }

    // The window's view pixels against the same document rendered without a
    // window at the same size, zoom and origin: the number of sampled
    // pixels that differ (every step-th pixel each way).
    int32_t DifferencesFromRendering(TDoc& doc, const std::string& rtf, int32_t step = 2) {
        TDocForm& form = Form(doc);
        const TRect view = form.ClientRect;
        // The caret is drawn over the pixels: not part of the rendering.
        const bool caret = form.CaretShown;
        form.HideCaretIfShown();
        TDoc reference;
        TDocFormBase record(reference);
        record.ClientWidth = view.Width();
        record.ClientHeight = view.Height();
        record.ClientRect = {0, 0, view.Width(), view.Height()};
        record.UIFontHeight = form.UIFontHeight;
        record.ScrollBarWidth = form.ScrollBarWidth;
        EXPECT_NE(ReadRtfText(reference, rtf), 0);
        reference.Form = &record;
        reference.ViewMode = doc.ViewMode;
        reference.ZoomMode = doc.ZoomMode;
        reference.SetZoom(doc.Zoom);
        reference.ArrangePages();
        reference.Paginate(0, doc.Pages.Count);
        reference.ArrangePages();
        reference.ScrollTo(doc.Scroll);
        EXPECT_EQ(reference.Scroll.X, doc.Scroll.X);
        EXPECT_EQ(reference.Scroll.Y, doc.Scroll.Y);
        reference.Paint(nullptr, nullptr);
        int32_t differences = 0;
        for (int32_t y = 0; y < view.Height(); y += step)
            for (int32_t x = 0; x < view.Width(); x += step) {
                const COLORREF want = ServiceBitmap().PixelAt(x, y);
                const COLORREF got = hl::ClientPixel(form.WindowHandle, view.Left + x, view.Top + y);
                const COLORREF gotPixel = ColorToPixel(got);
                if (want != gotPixel) ++differences;
            }
        reference.Form = nullptr;
        if (caret) form.ShowSystemCaret(true);
        return differences;
    }

    TApp* App = nullptr;
    TForm* Frame = nullptr;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

}  // namespace vlx::testing
