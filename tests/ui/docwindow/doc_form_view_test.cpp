// The document window's view: scrolling by its bars, the wheel and the
// model, each leaving the pixels a full rendering at that origin gives;
// zoom and view-mode changes; resizing; the caret and the focus.

#include <gtest/gtest.h>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace vlx::testing {
namespace {

using DocWindowView = DocWindowTest;

WPARAM WheelParam(int32_t delta, WPARAM keys = 0) { return (WPARAM(uint16_t(int16_t(delta))) << 16) | keys; }

TEST_F(DocWindowView, TheBarAndTheWheelScrollAndThePixelsEqualARenderingAtTheNewOrigin) {
    const std::string rtf = CorpusRtf("formatcorpus__lorem-ipsum.rtf");
    TDoc& doc = Open(rtf);
    TDocForm& form = Form(doc);
    ASSERT_TRUE(form.VertScrollBar->Visible);
    // Room for the steps below and the wheel after them.
    ASSERT_GT(doc.Extent.Y, form.ClientHeight + 1250);
    ASSERT_LT(form.ClientHeight, 900);
    // A small step moves the window's pixels and paints what it exposed; a
    // step of more than the view repaints.
    for (const int32_t to : {37, 300, 290, 1050}) {
        form.VertScrollBar->SetPosition(to);
        hl::PumpUntilIdle();
        EXPECT_EQ(doc.Scroll.Y, to);
        EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0) << to;
    }
    // Two notches towards the user: six lines of 16 pixels.
    const int32_t before = doc.Scroll.Y;
    SendMessageW(form.WindowHandle, WM_MOUSEWHEEL, WheelParam(-240), 0);
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.Scroll.Y, before + 96);
    EXPECT_EQ(form.VertScrollBar->Position, doc.Scroll.Y);
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);
    // With Shift, two page steps back.
    SendMessageW(form.WindowHandle, WM_MOUSEWHEEL, WheelParam(240, MK_SHIFT), 0);
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.Scroll.Y, std::max(0, before + 96 - 2 * form.VertScrollBar->LargeChange));
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);
}

TEST_F(DocWindowView, TheModelsScrollZoomAndViewModeReachTheWindow) {
    const std::string rtf = CorpusRtf("formatcorpus__lorem-ipsum.rtf");
    TDoc& doc = Open(rtf);
    TDocForm& form = Form(doc);
    doc.ScrollTo({0, 500});
    hl::PumpUntilIdle();
    EXPECT_EQ(form.VertScrollBar->Position, 500);
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);

    doc.SetZoom(150);
    hl::PumpUntilIdle();
    EXPECT_EQ(form.VertScrollBar->Max, doc.Extent.Y - 1);
    EXPECT_EQ(form.VertScrollBar->Position, doc.Scroll.Y);
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);

    doc.SetViewMode(kViewDraft);
    hl::PumpUntilIdle();
    EXPECT_EQ(DifferencesFromRendering(doc, rtf), 0);
}

TEST_F(DocWindowView, WrappedToTheWindowTheLinesWrapAgainAndTheCaretKeepsItsText) {
    TDoc& doc = Open(ParagraphsRtf(40, "Words that wrap when the window grows narrower than the line"));
    TDocForm& form = Form(doc);
    doc.SetViewMode(kViewDraftWrapped);
    doc.PlaceCaretAt(5, 30, 0, 0);
    hl::PumpUntilIdle();
    const int32_t linesBefore = doc.Par(5)->LineCount();
    form.SetBounds(form.Left, form.Top, 300, form.Height);
    hl::PumpUntilIdle();
    EXPECT_GT(doc.Par(5)->LineCount(), linesBefore);
    EXPECT_EQ(doc.Caret.Par, 5);
    EXPECT_EQ(doc.Caret.Offset, 30);
    EXPECT_EQ(form.TextWidth, doc.PixelsToTwipsX(form.ClientWidth - 2 * doc.DraftSideMargin()) - 720);

    // A fitted zoom follows the size in print layout.
    doc.SetViewMode(kViewPrintLayout);
    doc.ZoomMode = kZoomPageWidth;
    form.SetBounds(form.Left, form.Top, 500, form.Height);
    hl::PumpUntilIdle();
    const int32_t narrow = doc.Zoom;
    form.SetBounds(form.Left, form.Top, 900, form.Height);
    hl::PumpUntilIdle();
    EXPECT_GT(doc.Zoom, narrow);
}

TEST_F(DocWindowView, TheCaretGoesWithTheFocusSitsAtTheDocumentsCaretAndHidesWithASelection) {
    TDoc& doc = Open(ParagraphsRtf(10));
    TDocForm& form = Form(doc);
    SendMessageW(Frame->ClientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form.WindowHandle), 0);
    hl::PumpUntilIdle();
    ASSERT_TRUE(form.HasFocus);
    doc.PlaceCaretAt(2, 4, 0, 0);
    hl::PumpUntilIdle();
    EXPECT_TRUE(form.CaretCreated);
    EXPECT_TRUE(form.CaretShown);
    POINT at{};
    GetCaretPos(&at);
    EXPECT_EQ(at.x, form.ClientRect.Left + doc.CaretPoint.X - doc.Scroll.X);
    EXPECT_EQ(at.y, form.ClientRect.Top + doc.CaretPoint.Y - doc.Scroll.Y);

    // A selection hides it.
    doc.SelectRange(2, 0, 0, 6, 2);
    form.ShowSystemCaret(true);
    EXPECT_FALSE(form.CaretShown);
    // Collapsed again, it shows at the new place.
    doc.PlaceCaretAt(3, 1, kCaretCollapse, 0);
    hl::PumpUntilIdle();
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_TRUE(form.CaretShown);
    GetCaretPos(&at);
    EXPECT_EQ(at.y, form.ClientRect.Top + doc.CaretPoint.Y - doc.Scroll.Y);

    // Another window takes the focus and the caret.
    TDoc& other = Open(ParagraphsRtf(2));
    SendMessageW(Frame->ClientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Form(other).WindowHandle), 0);
    hl::PumpUntilIdle();
    EXPECT_FALSE(form.HasFocus);
    EXPECT_FALSE(form.CaretCreated);
    EXPECT_FALSE(form.CaretShown);
}

TEST_F(DocWindowView, ARepaintOfAChangedRangeCopiesOnlyItsRectangle) {
    TDoc& doc = Open(ParagraphsRtf(30));
    TDocForm& form = Form(doc);
    hl::PumpUntilIdle();
    // Marks on the window's pixels over paragraph 4 and far below it: a
    // repaint of the range paints over the first only.
    const auto markAt = [&](TPoint at) {
        const RECT r{at.X, at.Y, at.X + 6, at.Y + 6};
        HDC dc = GetDC(form.WindowHandle);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        ReleaseDC(form.WindowHandle, dc);
        return TPoint{at.X + 3, at.Y + 3};
    };
    doc.PlaceCaretAt(4, 3, 0, 0);
    const TPoint over = markAt(form.DocToClient(doc.CaretPoint.X, doc.CaretPoint.Y));
    const TPoint below = markAt({form.ClientRect.Left + 20, form.ClientRect.Bottom - 30});
    ASSERT_EQ(hl::ClientPixel(form.WindowHandle, over.X, over.Y), RGB(255, 0, 0));
    ASSERT_EQ(hl::ClientPixel(form.WindowHandle, below.X, below.Y), RGB(255, 0, 0));
    const auto repaints = doc.ViewRequests.WholeRepaints;
    doc.RepaintFragment(TDocRange{{4, 0, 0, 0}, {4, 10, 0, 0}});
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.ViewRequests.WholeRepaints, repaints);
    EXPECT_NE(hl::ClientPixel(form.WindowHandle, over.X, over.Y), RGB(255, 0, 0));
    EXPECT_EQ(hl::ClientPixel(form.WindowHandle, below.X, below.Y), RGB(255, 0, 0));
}

// A typed character repaints its paragraph through the edit's follow-ups,
// not the whole view.
TEST_F(DocWindowView, TypingRepaintsOnlyTheChangedParagraph) {
    TDoc& doc = Open(ParagraphsRtf(30));
    TDocForm& form = Form(doc);
    form.SetFocus();
    hl::PumpUntilIdle();
    const auto markAt = [&](TPoint at) {
        const RECT r{at.X, at.Y, at.X + 6, at.Y + 6};
        HDC dc = GetDC(form.WindowHandle);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        ReleaseDC(form.WindowHandle, dc);
        return TPoint{at.X + 3, at.Y + 3};
    };
    doc.PlaceCaretAt(4, 3, 0, 0);
    hl::PumpUntilIdle();
    const TPoint caret = form.DocToClient(doc.CaretPoint.X, doc.CaretPoint.Y);
    const TPoint over = markAt({caret.X + 40, caret.Y});
    const TPoint below = markAt({form.ClientRect.Left + 20, form.ClientRect.Bottom - 30});
    const auto repaints = doc.ViewRequests.WholeRepaints;
    SendMessageW(form.WindowHandle, WM_KEYDOWN, 'X', 0);
    SendMessageW(form.WindowHandle, WM_CHAR, 'x', 0);
    SendMessageW(form.WindowHandle, WM_KEYUP, 'X', 0);
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.Par(4)->Length, doc.Par(5)->Length + 1);
    EXPECT_EQ(doc.ViewRequests.WholeRepaints, repaints);
    EXPECT_NE(hl::ClientPixel(form.WindowHandle, over.X, over.Y), RGB(255, 0, 0));
    EXPECT_EQ(hl::ClientPixel(form.WindowHandle, below.X, below.Y), RGB(255, 0, 0));
}

// Dragging the vertical thumb shows the page there and the headings leading
// to it, one per level, each indented under the one before; the hint goes
// when the thumb is let go.
TEST_F(DocWindowView, TheThumbHintNamesThePageAndTheHeadingsLeadingToIt) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    const auto heading = [&rtf](int32_t level, const char* text) {
        rtf += "\\pard\\outlinelevel" + std::to_string(level) + " " + text + "\\par ";
    };
    const auto body = [&rtf](int32_t n) {
        for (int32_t i = 0; i < n; ++i) rtf += "\\pard Some words of a paragraph " + std::to_string(i) + "\\par ";
    };
    heading(0, "Alpha");
    body(80);
    heading(1, "Beta");
    heading(2, "Gamma");
    body(120);
    heading(0, "Delta");
    rtf += "}";
    TDoc& doc = Open(rtf);
    TDocForm& form = Form(doc);
    doc.Paginate(0, 100);
    ASSERT_GT(doc.Pages.Count, 4);
    const auto pageOf = [&doc](int32_t par) {
        return static_cast<const TBox*>(doc.Par(par)->LineAt(0)->Box)->Page->Index;
    };
    const auto positionOf = [&](int32_t page) {
        const TRect& r = doc.PageAt(page)->DeviceBounds;
        return (r.Top + r.Bottom) / 2 - form.ClientHeight / 2;
    };
    const int32_t beta = pageOf(81);
    ASSERT_EQ(pageOf(82), beta);
    ASSERT_NE(pageOf(163), beta + 1);
    const std::u16string headings = u"Alpha\r       Beta\r              Gamma";
    for (const int32_t page : {beta, beta + 1}) {
        const int32_t at = positionOf(page);
        ASSERT_EQ(form.ThumbHintPageAt(at), page);
        EXPECT_EQ(form.ThumbHintTextFor(page, at, 10000),
                  u"Page " + Utf8ToUtf16(std::to_string(page + 1)) + u"\r\r" + headings);
    }
    // Before the first heading's page: the first page names Alpha alone.
    EXPECT_EQ(form.ThumbHintTextFor(0, 0, 10000), u"Page 1\r\rAlpha");

    // The thumb dragged by the pointer shows the hint; letting go frees it.
    TScrollBarEx& bar = *form.VertScrollBar;
    const RECT& thumb = bar.PartRects[sbpThumb];
    const POINT from = bar.ClientToScreen(POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    hl::MouseMove(from.x, from.y);
    hl::MouseDown();
    hl::MouseMove(from.x, from.y + 60);
    hl::PumpUntilIdle();
    ASSERT_NE(form.ThumbHintWindow, nullptr);
    EXPECT_TRUE(form.StateBits & dsThumbHintShown);
    EXPECT_TRUE(form.ThumbHintWindow->Hint.starts_with("Page "));
    EXPECT_TRUE(IsWindowVisible(form.ThumbHintWindow->WindowHandle));
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_EQ(form.ThumbHintWindow, nullptr);
    EXPECT_FALSE(form.StateBits & dsThumbHintShown);
}

// The thumb taken past nine tenths of the bar while the pages are still
// being built: a quarter more pages are built before the view moves there.
TEST_F(DocWindowView, TheThumbPastNineTenthsBuildsAQuarterMorePagesFirst) {
    TDoc& doc = Open(ParagraphsRtf(1500));
    TDocForm& form = Form(doc);
    doc.Paginate(0, 7);
    form.ArrangeControls();
    hl::PumpUntilIdle();
    ASSERT_FALSE(doc.PaginationComplete);
    const int32_t built = doc.Pages.Count;
    TScrollBarEx& bar = *form.VertScrollBar;
    bar.SetPosition(MulDiv(bar.Max, 9, 10) - 10);
    EXPECT_EQ(doc.Pages.Count, built) << "short of nine tenths nothing more is built";
    bar.SetPosition(MulDiv(bar.Max, 9, 10) + 10);
    EXPECT_GE(doc.Pages.Count, built + built / 4);
    EXPECT_EQ(doc.Scroll.Y, bar.Position);
}

// With the navigation buttons on, the vertical bar's three browse buttons
// run browse back, the browse-object palette and browse forward.
TEST_F(DocWindowView, TheBrowseButtonsRunTheBrowseCommands) {
    const auto saved = GeneralOptions.FlagsDOn;
    GeneralOptions.FlagsDOn |= kFlagsDOnNavigationTool;
    TDoc& doc = Open(ParagraphsRtf(200));
    TDocForm& form = Form(doc);
    form.ArrangeControls();
    TScrollBarEx& bar = *form.VertScrollBar;
    ASSERT_TRUE(bar.IsShown(sbpPrevious) && bar.IsShown(sbpSelect) && bar.IsShown(sbpNext));
    TBlockHandler* handler = TCommandManager::HandlerOf(4226);
    ASSERT_NE(handler, nullptr);
    const TBlockHandler kept = *handler;
    std::vector<int32_t> run;
    *handler = [&run](TCommandManager&, int32_t id) { run.push_back(id); };
    for (const uint8_t part : {sbpPrevious, sbpSelect, sbpNext}) {
        const RECT& r = bar.PartRects[part];
        const POINT p = bar.ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        hl::Click(p.x, p.y);
        hl::PumpUntilIdle();
    }
    *handler = kept;
    GeneralOptions.FlagsDOn = saved;
    EXPECT_EQ(run, (std::vector<int32_t>{4225, 4227, 4226}));
}

// Resting on a browse button shows its command's name with the hot key
// beside the bar at the pointer's height; the hint follows the pointer to
// the next button within 200 ms and goes over the track.
TEST_F(DocWindowView, TheBrowseButtonsHintTheirCommandsBesideTheBar) {
    const auto saved = GeneralOptions.FlagsDOn;
    GeneralOptions.FlagsDOn |= kFlagsDOnNavigationTool;
    TDoc& doc = Open(ParagraphsRtf(200));
    TDocForm& form = Form(doc);
    form.ArrangeControls();
    TScrollBarEx& bar = *form.VertScrollBar;
    ASSERT_TRUE(bar.IsShown(sbpPrevious) && bar.IsShown(sbpNext));
    const auto middle = [&bar](uint8_t part) {
        const RECT& r = bar.PartRects[part];
        return bar.ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    THintWindow*& hint = App->HintWindow;
    const auto shown = [&hint] { return hint && hint->WindowHandle && IsWindowVisible(hint->WindowHandle); };
    const POINT previous = middle(sbpPrevious);
    hl::MouseMove(previous.x - 1, previous.y);
    hl::MouseMove(previous.x, previous.y);
    hl::PumpUntilIdle();
    hl::AdvanceTime(600);
    ASSERT_TRUE(shown());
    const std::string name = GetCommandName(4225, kNameWithHotKey);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(hint->Hint, name);
    RECT r{};
    GetWindowRect(hint->WindowHandle, &r);
    const POINT barOrigin = bar.ClientToScreen(POINT{0, 0});
    EXPECT_TRUE(r.left >= barOrigin.x + bar.Width || r.right <= barOrigin.x) << "not beside the bar";
    EXPECT_EQ(r.top, previous.y);

    const POINT next = middle(sbpNext);
    hl::MouseMove(next.x, next.y);
    hl::PumpUntilIdle();
    hl::AdvanceTime(250);
    ASSERT_TRUE(shown());
    EXPECT_EQ(hint->Hint, GetCommandName(4226, kNameWithHotKey));
    GetWindowRect(hint->WindowHandle, &r);
    EXPECT_EQ(r.top, next.y);

    const POINT track = middle(sbpTrack);
    hl::MouseMove(track.x, track.y);
    hl::PumpUntilIdle();
    hl::AdvanceTime(250);
    EXPECT_FALSE(shown());
    GeneralOptions.FlagsDOn = saved;
}

}  // namespace
}  // namespace vlx::testing
