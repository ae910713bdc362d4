// The document window's frame: made as an MDI child of the main form by the
// document's maker, its pages painted as a rendering without a window
// paints them, its size, its controls and its coordinates.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "document/document.h"
#include "foundation/config_manager.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/preferences/sound_manager.h"

namespace vlx::testing {
namespace {

using DocWindowFrame = DocWindowTest;

// Checks the window's place in the MDI structure first and its pixels last. The parent is the
// frame's client window rather than the frame itself, because Windows hangs MDI children under the
// MDI client.
TEST_F(DocWindowFrame, AWindowedDocumentIsAnMdiChildThatPaintsItsPagesAsARenderingDoes) {
    const std::string rtf = CorpusRtf("formatcorpus__lorem-ipsum.rtf");
    TDoc& doc = Open(rtf);
    TDocForm& form = Form(doc);
    ASSERT_NE(form.WindowHandle, nullptr);
    EXPECT_EQ(form.FormStyle, fsMDIChild);
    EXPECT_EQ(GetParent(form.WindowHandle), Frame->ClientHandle);
    EXPECT_EQ(Frame->MDIChildCount(), 1);
    EXPECT_FALSE(doc.State(kStateNoWindow));
    // A view of real size is needed for the comparison below to mean anything, since an empty one
    // would have no pixels that could differ.
    EXPECT_GT(form.ClientWidth, 100);
    EXPECT_GT(form.ClientHeight, 100);
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);
}

// Both windows keep the same right edge, 12 pixels inside the client area, so the second is
// narrower by the step it moved. With a step of 30 it would start at 36, 36 and lose 30 pixels of
// width.
TEST_F(DocWindowFrame, TheFirstWindowStartsTheCascadeAndTheNextStepsInsideTheClientArea) {
    TDoc& first = Open(ParagraphsRtf(3));
    TDoc& second = Open(ParagraphsRtf(3));
    RECT area{};
    GetClientRect(Frame->ClientHandle, &area);
    const TDocForm& a = Form(first);
    const TDocForm& b = Form(second);
    EXPECT_EQ(a.Left, 6);
    EXPECT_EQ(a.Top, 6);
    EXPECT_EQ(a.Left + a.Width, area.right - 12);
    EXPECT_EQ(a.Top + a.Height, area.bottom - 12);
    // The step is computed from the system metrics for frame and caption button height, so the
    // expectation holds under different themes and scalings.
    const int32_t step = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
    EXPECT_EQ(b.Left, 6 + step);
    EXPECT_EQ(b.Top, 6 + step);
    EXPECT_EQ(b.Left + b.Width, area.right - 12);
}

TEST_F(DocWindowFrame, ClosingTheDocumentFreesItsWindow) {
    TDoc& doc = Open(ParagraphsRtf(3));
    // The handle is copied out before the documents are cleared, because the form can't be asked
    // for it afterwards.
    HWND window = Form(doc).WindowHandle;
    ASSERT_TRUE(IsWindow(window));
    Docs.clear();
    hl::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Frame->MDIChildCount(), 0);
}

// ---------------------------------------------------------------- edge cases

// The view-control bytes and the full-screen bits, restored after a test.
struct TViewControlsGuard {
    uint8_t Saved[5];
    uint8_t FsGui = ViewOptions.FS_GUI;
    TViewControlsGuard() { std::copy(ConfigMan().ViewControls, ConfigMan().ViewControls + 5, Saved); }
    ~TViewControlsGuard() {
        std::copy(Saved, Saved + 5, ConfigMan().ViewControls);
        ViewOptions.FS_GUI = FsGui;
    }
};

TEST_F(DocWindowFrame, TheWindowStaysAtLeastAHundredPixelsEachWay) {
    TDoc& doc = Open(ParagraphsRtf(20));
    TDocForm& form = Form(doc);
    // Each side is limited separately: 50x50 becomes 100x100, 10x300 becomes 100x300 and 300x0
    // becomes 300x100.
    for (const auto& [w, h] : {std::pair{50, 50}, std::pair{10, 300}, std::pair{300, 0}}) {
        form.SetBounds(form.Left, form.Top, w, h);
        hl::PumpUntilIdle();
        RECT r{};
        GetWindowRect(form.WindowHandle, &r);
        EXPECT_EQ(r.right - r.left, std::max(w, 100)) << w << "x" << h;
        EXPECT_EQ(r.bottom - r.top, std::max(h, 100)) << w << "x" << h;
        // The frame and caption take their share of those 100 pixels, and what is left for the
        // client area must not come out negative.
        EXPECT_GE(form.ClientWidth, 0);
        EXPECT_GE(form.ClientHeight, 0);
    }
}

TEST_F(DocWindowFrame, TheHorizontalBarFollowsTheZoomKindAndTheVerticalOneHidesWithoutARange) {
    TViewControlsGuard guard;
    ConfigMan().ViewControls[2] = 3;
    TDoc& doc = Open(ParagraphsRtf(200));
    TDocForm& form = Form(doc);
    // Each row gives a zoom kind, a percentage and whether the horizontal bar is expected. The
    // kinds that fit pages to the view expect none even at 100, while a plain percentage expects
    // one at 300 but not at 50.
    struct TCase {
        uint8_t ZoomMode;
        int32_t Zoom;
        bool Horizontal;
    } const cases[] = {{kZoomPageWidth, 100, false},
                       {kZoomWholePage, 100, false},
                       {kZoomTwoPages, 100, false},
                       {kZoomPercent, 300, true},
                       {kZoomPercent, 50, false}};
    for (const TCase& c : cases) {
        doc.ZoomMode = c.ZoomMode;
        doc.SetZoom(c.Zoom);
        form.Relayout();
        EXPECT_EQ(form.HorzScrollBar->Visible, c.Horizontal) << int(c.ZoomMode) << " " << c.Zoom;
        EXPECT_TRUE(form.VertScrollBar->Visible);
        // The view gives up exactly the vertical bar's width at the pane's right edge, whatever
        // the zoom kind.
        EXPECT_EQ(form.ClientRect.Right, form.PaneRect.Right - GetSystemMetrics(SM_CXVSCROLL));
    }
    // A document shorter than its view: nothing to scroll, no bar.
    TDoc& shorter = Open(ParagraphsRtf(1));
    Form(shorter).Relayout();
    shorter.ZoomMode = kZoomWholePage;
    shorter.SetZoom(100);
    Form(shorter).Relayout();
    EXPECT_LE(Form(shorter).VertScrollBar->Max, Form(shorter).VertScrollBar->PageSize);
}

TEST_F(DocWindowFrame, FullScreenWithoutItsBitsShowsNoRulersAndNoBars) {
    TViewControlsGuard guard;
    ConfigMan().ViewControls[0] = 1;
    ConfigMan().ViewControls[1] = 1;
    ConfigMan().ViewControls[2] = 3;
    TDoc& doc = Open(ParagraphsRtf(200));
    TDocForm& form = Form(doc);
    form.Relayout();
    EXPECT_TRUE(form.Ruler->Visible);
    EXPECT_TRUE(form.VerRuler->Visible);
    // The view begins where the rulers end, so its left and top equal their width and height.
    EXPECT_EQ(form.ClientRect.Left, form.VerRuler->Width);
    EXPECT_EQ(form.ClientRect.Top, form.Ruler->Height);

    // The view-control bytes still ask for rulers and bars here, so it is the cleared full-screen
    // bits that hide them and let the view fill the whole pane.
    DocFormEnvironment().FullScreen = true;
    ViewOptions.FS_GUI = 0;
    form.Relayout();
    EXPECT_FALSE(form.Ruler->Visible);
    EXPECT_FALSE(form.VerRuler->Visible);
    EXPECT_FALSE(form.VertScrollBar->Visible);
    EXPECT_FALSE(form.HorzScrollBar->Visible);
    EXPECT_EQ(form.ClientRect, form.PaneRect);

    ViewOptions.FS_GUI = kFullScreenKeepsRulers | kFullScreenKeepsScrollbars;
    form.Relayout();
    EXPECT_TRUE(form.Ruler->Visible);
    EXPECT_TRUE(form.VertScrollBar->Visible);
}

// Calls PaneRects directly with made-up client rectangles, so the result does not depend on the
// real window's size. The bar takes 4 of the 404 pixels, and a position of 5000 out of 10000
// halves the remaining 400.
TEST_F(DocWindowFrame, SplitAtHalfOfFourHundredAndFourPixelsGivesTwoPanesOfTwoHundred) {
    TDoc& doc = Open(ParagraphsRtf(20));
    TDocForm& form = Form(doc);
    form.Split.On = true;
    form.Split.SideBySide = true;
    doc.SplitPosition = 5000;
    TRect bar, other;
    const TRect client{0, 0, 404, 300};
    // The active pane is the one holding the caret. Moving the caret to the second pane swaps the
    // two rectangles but leaves the bar at 200 to 204, so the active pane then starts at 204.
    for (const bool second : {false, true}) {
        form.Split.CaretInSecond = second;
        const TRect active = form.PaneRects(client, &bar, &other);
        EXPECT_EQ(active.Width(), 200);
        EXPECT_EQ(other.Width(), 200);
        EXPECT_EQ(bar, (TRect{200, 0, 204, 300}));
        EXPECT_EQ(active.Left, second ? 204 : 0);
    }
    // One above the other, at a ratio read from a file beyond the limits.
    form.Split.SideBySide = false;
    form.Split.CaretInSecond = false;
    // 9900 would leave the second pane only 4 of the 400 pixels. The ratio is held at 8000
    // instead, which gives 320 and 80.
    doc.SplitPosition = 9900;
    const TRect active = form.PaneRects({0, 0, 300, 404}, &bar, &other);
    EXPECT_EQ(active.Height(), 320);
    EXPECT_EQ(other.Height(), 80);
    form.Split.On = false;
}

TEST_F(DocWindowFrame, ClientAndDocumentPointsRoundTrip) {
    TDoc& doc = Open(ParagraphsRtf(300));
    TDocForm& form = Form(doc);
    // Paginating to the end first gives the document its full length, so that scrolling to 900 is
    // not cut short. The ASSERT confirms this, because the expected values below build on it.
    doc.PaginateToEnd();
    doc.ScrollTo({0, 900});
    ASSERT_EQ(doc.Scroll.Y, 900);
    // Covers points outside the view as well. Half of INT32_MAX leaves room to add the scroll
    // offset without overflowing.
    for (const TPoint p : {TPoint{0, 0}, TPoint{17, 33}, TPoint{-5, 4000}, TPoint{INT32_MAX / 2, -INT32_MAX / 2}}) {
        const TPoint d = form.ClientToDoc(p.X, p.Y);
        EXPECT_EQ(d.Y, p.Y + 900 - form.ClientRect.Top);
        EXPECT_EQ(form.DocToClient(d.X, d.Y), p);
    }
}

TEST_F(DocWindowFrame, ClosingWithoutChangesAsksNothingAndPlaysTheClosingSound) {
    TDoc& doc = Open(ParagraphsRtf(3));
    TDocForm& form = Form(doc);
    std::vector<TDoc*> closed;
    // The hook only records the request, so the form outlives each close and the same one can be
    // closed again further down.
    DocFormEnvironment().CloseDocument = [&](TDoc& d) { closed.push_back(&d); };
    int asked = 0;
    MessageBoxHook = [&](std::string_view, uint8_t, uint16_t) {
        ++asked;
        return kResultCancel;
    };
    // The list of played sounds is emptied first, so that the comparison below sees only what this
    // close plays.
    PlayedEventSounds().clear();
    form.Close();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(PlayedEventSounds(), std::vector<int32_t>{2040});

    // Changed: Cancel keeps it, No closes it, Yes closes it once saved.
    closed.clear();
    doc.Modified = 1;
    form.Close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closed.empty());
    int saves = 0;
    // Fails on the first call and succeeds on the second, so of the two closes answered with Yes
    // only the later one gets through.
    DocFormEnvironment().SaveDocument = [&](TDoc&) { return ++saves > 1; };
    MessageBoxHook = [&](std::string_view, uint8_t, uint16_t) { return kResultYes; };
    form.Close();
    EXPECT_TRUE(closed.empty()) << "a failed save keeps the window";
    form.Close();
    EXPECT_EQ(closed.size(), 1u);
    MessageBoxHook = [&](std::string_view, uint8_t, uint16_t) { return kResultNo; };
    form.Close();
    EXPECT_EQ(closed.size(), 2u);
    // The hook is global, so it is removed to keep its fixed answer from reaching later message
    // boxes.
    MessageBoxHook = nullptr;
}

TEST_F(DocWindowFrame, LosingTheFocusEndsADragAndErasesTheFeedback) {
    TDoc& doc = Open(ParagraphsRtf(20));
    TDoc& other = Open(ParagraphsRtf(20));
    TDocForm& form = Form(doc);
    // The document opened last would otherwise be the active one, so the first is activated
    // explicitly to have a focus to lose.
    SendMessageW(Frame->ClientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form.WindowHandle), 0);
    hl::PumpUntilIdle();
    ASSERT_TRUE(form.HasFocus);
    EXPECT_EQ(ActiveDocForm(), &form);
    form.Split.On = true;
    // The layout has to run with the split on before the resizer is used.
    form.Relayout();
    ASSERT_NE(form.Resizer, nullptr);
    form.Resizer->ToggleFeedback(0);
    // Sets the state of a running mouse operation directly, without sending any mouse input.
    form.StateBits |= 0x20 | 0x400;
    ASSERT_TRUE(form.Resizer->FeedbackShown);
    // Activating the other child takes the focus from the first, which must clear the mouse
    // operation bits and remove the drawn feedback. Only the bits in that mask are checked, as
    // others may stay set.
    SendMessageW(Frame->ClientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Form(other).WindowHandle), 0);
    hl::PumpUntilIdle();
    EXPECT_FALSE(form.HasFocus);
    EXPECT_EQ(form.StateBits & kMouseOperationBits, 0u);
    EXPECT_FALSE(form.Resizer->FeedbackShown);
    EXPECT_EQ(ActiveDocForm(), &Form(other));
}

}  // namespace
}  // namespace vlx::testing
