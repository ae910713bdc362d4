// A document window opened maximised while the program starts: its view,
// bars and pixels fill the whole client area.

#include <gtest/gtest.h>

#include <vector>

#include "document/document.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"

namespace vlx::testing {
namespace {

using DocWindowStartup = DocWindowTest;

TEST_F(DocWindowStartup, AMaximisedWindowOpenedAtStartUpPaintsItsWholeClientArea) {
    const std::string rtf = CorpusRtf("formatcorpus__lorem-ipsum.rtf");
    DocFormEnvironment().OpeningStartupDocuments = true;
    TDoc& doc = Open(rtf, false);
    ShowDocWindow(doc, true);
    hl::PumpUntilIdle();
    DocFormEnvironment().OpeningStartupDocuments = false;
    hl::PumpUntilIdle();
    TDocForm& form = Form(doc);
    ASSERT_TRUE(IsZoomed(form.WindowHandle));
    RECT client{};
    GetClientRect(form.WindowHandle, &client);
    RECT area{};
    GetClientRect(Frame->ClientHandle, &area);
    EXPECT_EQ(client.right, area.right);
    EXPECT_EQ(client.bottom, area.bottom);
    // The bars stand at the client's right and bottom edges, and the view
    // within them shows what a rendering at that size shows.
    const TRect view = form.ClientRect;
    EXPECT_EQ(view.Right + form.ScrollBarWidth, client.right);
    EXPECT_EQ(view.Bottom + form.ScrollBarWidth, client.bottom);
    EXPECT_EQ(DifferencesFromRendering(doc, rtf, 3), 0);
    // Nothing painted before the window grew stays: a full repaint of the
    // window and its bars changes no pixel.
    std::vector<COLORREF> shown;
    for (int32_t y = 0; y < client.bottom; y += 3)
        for (int32_t x = 0; x < client.right; x += 3) shown.push_back(hl::ClientPixel(form.WindowHandle, x, y));
    RedrawWindow(form.WindowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    hl::PumpUntilIdle();
    size_t i = 0;
    int32_t changed = 0;
    for (int32_t y = 0; y < client.bottom; y += 3)
        for (int32_t x = 0; x < client.right; x += 3) changed += shown[i++] != hl::ClientPixel(form.WindowHandle, x, y);
    EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace vlx::testing
