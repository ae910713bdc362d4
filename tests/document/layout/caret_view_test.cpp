#include <gtest/gtest.h>

#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/typing.h"
#include "editing/caret_moves.h"
#include "editing/selection_commands.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

// A document of 200 one-line paragraphs in a 1000 x 600 window.
class CaretViewTest : public testing::Test {
protected:
    CaretViewTest() : PrefCurPos(EditOptions.PrefCurPos) {
        std::string body;
        for (int32_t i = 0; i < 200; ++i) body += "Line of text " + std::to_string(i) + "\\par ";
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}"), 0);
        Window.ClientWidth = 1000;
        Window.ClientHeight = 600;
        Window.ClientRect = {0, 0, 1000, 600};
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        Doc.ArrangePages();
    }
    ~CaretViewTest() override {
        Doc.Form = nullptr;
        EditOptions.PrefCurPos = PrefCurPos;
    }
    // The view rectangle of paragraph i's line.
    TRect LineRect(int32_t i) const {
        const TLine& line = *Doc.Par(i)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.PointToDoc(box.DeviceInsets.Left, box.DeviceInsets.Top + Doc.TwipsToPixelsY(line.Top));
        return {o.X + line.DeviceX(0), o.Y, o.X + line.DeviceX(line.Count), o.Y + line.DeviceHeight()};
    }

    int32_t PrefCurPos;
    TDoc Doc;
    TDocFormBase Window{Doc};
};

TEST_F(CaretViewTest, TheCaretStandsAtItsCharacterOnTheLineAndItsRectangleHasMargins) {
    EditOptions.PrefCurPos = 3;
    Doc.PlaceCaretAt(3, 5, 0, kLineEarlier);
    const TLine& line = *Doc.Par(3)->LineAt(0);
    const TRect r = LineRect(3);
    EXPECT_EQ(Doc.CaretPoint.X + Doc.CaretShape.OffsetX, r.Left + line.DeviceX(5) - line.DeviceX(0));
    // The caret lies within the line, as tall as the font.
    EXPECT_GE(Doc.CaretPoint.Y, r.Top - 1);
    EXPECT_LE(Doc.CaretPoint.Y + Doc.CaretShape.Height, r.Bottom + 1);
    EXPECT_GT(Doc.CaretShape.Height, 10);
    const TRect c = Doc.CaretRect();
    EXPECT_EQ(c.Left, Doc.CaretPoint.X - 14);
    EXPECT_EQ(c.Top, Doc.CaretPoint.Y - 2);
    EXPECT_EQ(c.Width(), Doc.CaretShape.Width + 28);
    EXPECT_EQ(c.Height(), Doc.CaretShape.Height + 4);
    EXPECT_TRUE(Doc.IsCaretVisible());
}

// Overwrite mode has its own caret: the overwrite caret's width from the
// options, and back to the standard caret when the mode ends.
TEST_F(CaretViewTest, OverwriteModeHasItsOwnCaret) {
    const TValueScope standard(EditOptions.Carets[0].Style, uint8_t(2));
    const TValueScope overwrite(EditOptions.Carets[1].Style, uint8_t(7));
    Doc.PlaceCaretAt(3, 5, 0, kLineEarlier);
    Doc.UpdateCaretShape();
    const int32_t normal = Doc.CaretShape.Width;
    {
        const TValueScope mode(TypingWindowState.Overtype, true);
        Doc.UpdateCaretShape();
        EXPECT_EQ(Doc.CaretShape.Width - normal, 5);
    }
    Doc.UpdateCaretShape();
    EXPECT_EQ(Doc.CaretShape.Width, normal);
}

// A caret placed at the very end of a line, right after the break that
// ends it, stands before the break; at the next line's start it stays.
TEST(CaretViewBreakTest, TheCaretAtALineEndStandsBeforeItsBreak) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 abc\\line def\\par ghi\\page jkl\\par}"), 0);
    TDocFormBase window{doc};
    window.ClientWidth = 600;
    window.ClientHeight = 400;
    window.ClientRect = {0, 0, 600, 400};
    doc.Form = &window;
    doc.PaginateToEnd();
    doc.ArrangePages();
    ASSERT_EQ(doc.Par(0)->LineCount(), 2);
    doc.PlaceCaretAt(0, 4, 0, kLineEarlier);
    EXPECT_EQ(doc.Caret.Offset, 3);
    EXPECT_EQ(doc.Caret.Line, 0);
    doc.PlaceCaretAt(0, 4, 0, kLineLater);
    EXPECT_EQ(doc.Caret.Offset, 4);
    EXPECT_EQ(doc.Caret.Line, 1);
    doc.PlaceCaretAt(1, 4, 0, kLineEarlier);
    EXPECT_EQ(doc.Caret.Offset, 3);
    // Kept where it is when asked to.
    TDocPos exact{0, 4, 0, 0};
    doc.PaginateToPos(exact, kLineEarlier);
    doc.PlaceCaret(exact, kCaretExact);
    EXPECT_EQ(doc.Caret.Offset, 4);
    doc.Form = nullptr;
}

// The caret's line on its page and counted from the first page: seven
// lines of 240 twips a page below a top margin of 720 twips; a table row
// (its cells and its end each a line) on the second page; 1100 lines more,
// which take three pages in the draft view.
TEST(CaretLinePlaceTest, PageLineTopAndColumnAndTheLinesOfThePagesBefore) {
    const std::string row = "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\sl-240\\slmult0 Alpha\\cell Beta\\cell\\row ";
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(9) + row + FixedLinePars(1100))), 0);
    TDocFormBase window{doc};
    window.ClientWidth = 800;
    window.ClientHeight = 600;
    window.ClientRect = {0, 0, 800, 600};
    doc.Form = &window;
    doc.PaginateToEnd();
    doc.ArrangePages();
    struct TCase {
        int32_t Par, Offset;
        int32_t Page, OnPage;
        int64_t FromFirstPage;
        int32_t Top, Column;  // Top < 0: not checked
    };
    const auto check = [&](const TCase& c) {
        doc.PlaceCaretAt(c.Par, c.Offset, 0, kLineEarlier);
        TDoc::TCaretLinePlace place;
        ASSERT_TRUE(doc.CaretLinePlace(place)) << c.Par;
        EXPECT_EQ(place.Page, c.Page) << c.Par;
        EXPECT_EQ(place.OnPage, c.OnPage) << c.Par;
        EXPECT_EQ(place.FromFirstPage, c.FromFirstPage) << c.Par;
        if (c.Top >= 0) EXPECT_EQ(place.Top, c.Top) << c.Par;
        EXPECT_EQ(place.Column, c.Column) << c.Par;
    };
    const TCase print[] = {
            {0, 0, 0, 1, 1, 720, 1},
            {6, 4, 0, 7, 7, 720 + 6 * 240, 5},
            {8, 2, 1, 2, 9, 720 + 240, 3},  // the second line of page 2
            {10, 3, 1, 4, 11, -1, 4},       // "Beta", after "Alpha"
    };
    for (const TCase& c : print) check(c);

    // Paragraphs 0-8, the row's 9-11, then the 1100 lines.
    doc.SetViewMode(kViewDraft);
    doc.PaginateToEnd();
    const int32_t last = 12 + 1100 - 1;
    doc.PlaceCaretAt(last, 0, 0, kLineEarlier);
    TDoc::TCaretLinePlace place;
    ASSERT_TRUE(doc.CaretLinePlace(place));
    ASSERT_EQ(place.Page, 2);
    EXPECT_EQ(place.FromFirstPage, 1112);
    EXPECT_LT(place.OnPage, 1112 - 528);
    check({10, 3, 0, 11, 11, -1, 4});
    // A paragraph more on the first page: the kept totals of the pages
    // before are counted again.
    const auto type = [&](std::u16string_view text) {
        TMemory typed;
        typed.AppendWideString(text);
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&typed), 0);
    };
    doc.PlaceCaretAt(0, 4, 0, kLineEarlier);
    type(u"\r");
    doc.PlaceCaretAt(last + 1, 1, 0, kLineEarlier);
    ASSERT_TRUE(doc.CaretLinePlace(place));
    EXPECT_EQ(place.FromFirstPage, 1113);
    EXPECT_EQ(place.Column, 2);
    // Typing on the last page keeps the total of the first: only the pages
    // built again are counted.
    type(u"x");
    EXPECT_GE(doc.LinesBefore.size(), 2u);
    ASSERT_TRUE(doc.CaretLinePlace(place));
    EXPECT_EQ(place.FromFirstPage, 1113);
    EXPECT_EQ(place.Column, 3);
    doc.Form = nullptr;
}

// At a paragraph's start, scrolling the caret into view brings the list
// number before it into view too.
TEST(CaretViewListTest, ScrollingToAParagraphStartShowsItsListNumber) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc,
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\pard\\fi-1440\\li2880"
                          "{\\pntext 1000.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1000{\\pntxta .}}Numbered "
                          "text\\par}"),
              0);
    TDocFormBase window{doc};
    window.ClientWidth = 400;
    window.ClientHeight = 300;
    window.ClientRect = {0, 0, 400, 300};
    doc.Form = &window;
    const TValueScope mode(EditOptions.PrefCurPos, 3);
    doc.PaginateToEnd();
    doc.ArrangePages();
    doc.PlaceCaretAt(0, 0, 0, kLineEarlier);
    const int32_t label = doc.Par(0)->LineAt(0)->ListLabelDeviceWidth();
    ASSERT_GT(label, 20);
    ASSERT_GE(doc.Extent.X - 400, doc.CaretPoint.X - 20);
    // The caret just inside the window's left edge, its number outside.
    doc.ScrollTo({doc.CaretPoint.X - 20, doc.Scroll.Y});
    ASSERT_TRUE(doc.IsCaretVisible());
    doc.ScrollCaretIntoView(0);
    EXPECT_LE(doc.Scroll.X, doc.CaretPoint.X - label);
    doc.Form = nullptr;
}

TEST_F(CaretViewTest, ScrollingFollowsThePlacementMode) {
    // Mode 3: a caret inside the window does not scroll; one below it
    // scrolls just enough.
    EditOptions.PrefCurPos = 3;
    Doc.ScrollTo({0, 0});
    Doc.PlaceCaretAt(2, 0, 0, kLineEarlier);
    EXPECT_EQ(Doc.Scroll.Y, 0);
    Doc.PlaceCaretAt(60, 0, 0, kLineEarlier);
    EXPECT_TRUE(Doc.IsCaretVisible());
    const TRect far = Doc.CaretRect();
    EXPECT_LE(far.Bottom, Doc.Scroll.Y + 600);
    EXPECT_GT(far.Bottom, Doc.Scroll.Y + 600 - 40) << "scrolled as little as needed";
    // Mode 1 centres the caret's line.
    EditOptions.PrefCurPos = 1;
    Doc.PlaceCaretAt(100, 0, 0, kLineEarlier);
    const TRect line = LineRect(100);
    EXPECT_NEAR((line.Top + line.Bottom) / 2 - Doc.Scroll.Y, 300, 2);
    // Mode 0 keeps a tenth of the window above it.
    EditOptions.PrefCurPos = 0;
    Doc.PlaceCaretAt(150, 0, 0, kLineEarlier);
    EXPECT_EQ(LineRect(150).Top - Doc.Scroll.Y, 60);
    // Never above the top or past the extent.
    EditOptions.PrefCurPos = 3;
    Doc.ScrollRectIntoView({0, -50, 10, -40}, 0, false);
    EXPECT_EQ(Doc.Scroll.Y, 0);
    Doc.ScrollRectIntoView({0, Doc.Extent.Y + 100, 10, Doc.Extent.Y + 120}, 0, false);
    EXPECT_EQ(Doc.Scroll.Y, Doc.Extent.Y - 600);
}

TEST_F(CaretViewTest, TheStartOfTheTextShowsTheTopOfItsPageAtEachZoom) {
    for (const int32_t zoom : {100, 172}) {
        for (const int32_t mode : {0, 3}) {
            SCOPED_TRACE(testing::Message() << zoom << " % mode " << mode);
            EditOptions.PrefCurPos = mode;
            Doc.SetZoom(zoom);
            Doc.PlaceCaretAt(150, 0, 0, kLineEarlier);
            ASSERT_GT(Doc.Scroll.Y, 0);
            MoveCaret(Doc, TCaretUnit::Story, false, false);
            EXPECT_EQ(Doc.Caret.Par, 0);
            EXPECT_EQ(Doc.Scroll.Y, 0);
        }
    }
}

TEST_F(CaretViewTest, ARangeIsVisibleWhenItsLinesMeetTheWindow) {
    Doc.ScrollTo({0, 0});
    EXPECT_TRUE(Doc.IsRangeVisible(TDocRange{TDocPos{1, 0, 0, 0}, TDocPos{1, 4, 0, 0}}));
    EXPECT_FALSE(Doc.IsRangeVisible(TDocRange{TDocPos{150, 0, 0, 0}, TDocPos{150, 4, 0, 0}}));
    Doc.ScrollTo({0, LineRect(150).Top - 100});
    EXPECT_TRUE(Doc.IsRangeVisible(TDocRange{TDocPos{150, 0, 0, 0}, TDocPos{150, 4, 0, 0}}));
}

TEST_F(CaretViewTest, ShowMoreSelectionsBringsTheNextHiddenRangeBelowTheWindowIntoView) {
    // Three ranges: one in view, two far below it; each call shows the
    // nearest hidden one below the window, then the search wraps to the top.
    const auto range = [](int32_t par) { return TDocRange{TDocPos{par, 0, 0, 0}, TDocPos{par, 4, 0, 0}}; };
    Doc.SelectRange(2, 0, kSelectNoRefresh, 4, 2);
    Doc.Selection->Add(range(120));
    Doc.Selection->Add(range(180));
    Doc.ScrollTo({0, 0});
    const TDocPos caret = Doc.Caret;
    EXPECT_FALSE(AllSelectionsVisible(Doc));
    Doc.ShowMoreSelections();
    EXPECT_TRUE(Doc.IsRangeVisible(range(120)));
    EXPECT_FALSE(Doc.IsRangeVisible(range(2)));
    EXPECT_EQ(Doc.Caret.Par, caret.Par) << "the caret stays where it was";
    Doc.ShowMoreSelections();
    EXPECT_TRUE(Doc.IsRangeVisible(range(180)));
    Doc.ShowMoreSelections();
    EXPECT_TRUE(Doc.IsRangeVisible(range(2)));
}

TEST_F(CaretViewTest, PreviousPositionAndParagraphEnd) {
    TDocPos p{5, 0, 0, 0};
    ASSERT_TRUE(Doc.PrevCharPos(p));
    EXPECT_EQ(p.Par, 4);
    EXPECT_EQ(p.Offset, Doc.ParLength(4) - 1);
    p = TDocPos{5, 3, 0, 0};
    ASSERT_TRUE(Doc.PrevCharPos(p));
    EXPECT_EQ(p.Offset, 2);
    p = TDocPos{0, 0, 0, 0};
    EXPECT_FALSE(Doc.PrevCharPos(p));
    EXPECT_EQ(p.Par, 0);
    const TDocPos end = Doc.ParEndPos(7);
    EXPECT_EQ(end.Par, 7);
    EXPECT_EQ(end.Offset, Doc.ParLength(7));
}

}  // namespace
}  // namespace vlx
