// Up and Down on laid-out lines: the goal column survives short lines;
// plain Up and Down move visually across columns, table cells and pages,
// Shift+Up and Shift+Down in text order; the page keys keep the caret's
// height in the window.

#include <gtest/gtest.h>

#include <string>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/caret_moves.h"
#include "platform/user/user_defs.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_form_keys.h"

namespace vlx {
namespace {

struct TCaretLines : ::testing::Test {
    TDoc doc;
    TDocFormBase window{doc};

    void SetUp() override {
        std::string words;
        for (int i = 0; i < 40; ++i) words += "word ";
        const std::string rtf =
                R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 )" + words + R"(\par ab\par )" + words + R"(\par})";
        ASSERT_NE(ReadRtfText(doc, rtf.c_str()), 0);
        doc.Form = &window;
        doc.PaginateToEnd();
        ASSERT_GT(doc.Par(0)->LineCount(), 2);
        ASSERT_EQ(doc.Par(1)->LineCount(), 1);
    }
    void TearDown() override { doc.Form = nullptr; }
    TLine& LineOfCaret() {
        TPar& p = *doc.Par(doc.Caret.Par);
        return *p.LineAt(p.LineOfChar(doc.Caret.Offset, doc.Caret.Line, false));
    }
    int32_t CaretX() {
        TLine& line = LineOfCaret();
        return line.CharX(doc.Caret.Offset - line.First);
    }
};

TEST_F(TCaretLines, TheGoalColumnSurvivesAShortLineAndLeftResetsIt) {
    TPar& first = *doc.Par(0);
    const TLine& last = *first.LineAt(first.LineCount() - 1);
    // Well right of "ab".
    doc.PlaceCaretAtPos(TDocPos{0, last.First + 12, 0, 0}, kCaretCollapse);
    const int32_t goal = CaretX();
    MoveCaret(doc, TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 2);  // the end of the short line
    MoveCaret(doc, TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Line, 0);
    EXPECT_LT(std::abs(CaretX() - goal), 12);
    MoveCaret(doc, TCaretUnit::Line, false, false);
    MoveCaret(doc, TCaretUnit::Line, false, false);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, last.First + 12);
    // Left takes a new goal from where it leaves the caret.
    MoveCaret(doc, TCaretUnit::Line, true, false);
    MoveCaret(doc, TCaretUnit::Char, false, false);
    MoveCaret(doc, TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_LT(CaretX(), goal / 2);
}

TEST_F(TCaretLines, UpAndDownWalkTheWrappedLinesOfAParagraph) {
    TPar& p = *doc.Par(0);
    doc.PlaceCaretAtPos(TDocPos{0, 3, 0, 0}, kCaretCollapse);
    for (int32_t line = 1; line < p.LineCount(); ++line) {
        MoveCaret(doc, TCaretUnit::Line, true, false);
        EXPECT_EQ(doc.Caret.Par, 0);
        EXPECT_EQ(&LineOfCaret(), p.LineAt(line)) << line;
    }
    // Up from the first line of a paragraph: the last line of the one before.
    doc.PlaceCaretAtPos(TDocPos{2, 1, 0, 0}, kCaretCollapse);
    MoveCaret(doc, TCaretUnit::Line, false, false);
    EXPECT_TRUE(SameDocPos(doc.Caret, TDocPos{1, 1, 0, 0})) << doc.Caret.Par << "," << doc.Caret.Offset;
    // Up from the story's first line stays.
    doc.PlaceCaretAtPos(TDocPos{0, 2, 0, 0}, kCaretCollapse);
    MoveCaret(doc, TCaretUnit::Line, false, false);
    EXPECT_EQ(doc.Caret.Offset, 2);
}

// End leaves the caret at the end of its own line, also where the line
// wraps, and Home brings it back to that line's start.
TEST_F(TCaretLines, EndAndHomeStayOnTheirWrappedLine) {
    TPar& p = *doc.Par(0);
    for (int32_t k = 0; k < p.LineCount(); ++k) {
        const TLine& line = *p.LineAt(k);
        doc.PlaceCaretAtPosNextLine(TDocPos{0, line.First, 0, 0}, kCaretCollapse);
        ASSERT_EQ(doc.Caret.Line, k);
        const int32_t top = doc.CaretPoint.Y;
        MoveCaret(doc, TCaretUnit::LineEdge, true, false);
        const bool last = k == p.LineCount() - 1;
        EXPECT_EQ(doc.Caret.Offset, line.First + line.Count - (last ? 1 : 0)) << k;
        EXPECT_EQ(doc.Caret.Line, k);
        EXPECT_EQ(&LineOfCaret(), &line) << k;
        EXPECT_EQ(doc.CaretPoint.Y, top) << k;
        EXPECT_GT(doc.CaretPoint.X, line.DeviceX(0)) << k;
        MoveCaret(doc, TCaretUnit::LineEdge, false, false);
        EXPECT_EQ(doc.Caret.Offset, line.First) << k;
        EXPECT_EQ(doc.CaretPoint.Y, top) << k;
    }
}

// A document laid out in a window of 600 x 400 pixels.
struct TLaidOut : ::testing::Test {
    TDoc doc;
    TDocFormBase window{doc};
    TDocFormKeys keys;

    void Open(const std::string& body) {
        const std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 )" + body + "}";
        ASSERT_NE(ReadRtfText(doc, rtf.c_str()), 0);
        window.ClientWidth = 600;
        window.ClientHeight = 400;
        window.ClientRect = {0, 0, 600, 400};
        doc.Form = &window;
        doc.PaginateToEnd();
        doc.ArrangePages();
    }
    void TearDown() override { doc.Form = nullptr; }
    void Key(uint16_t key) { DocNavigationKey(doc, keys, key, 0); }
    // Up or Down, plain or extending.
    void Vertical(bool down, bool extend) { MoveCaret(doc, TCaretUnit::Line, down, extend); }
    std::u16string Text(int32_t par) {
        TPar& p = *doc.Par(par);
        const TPlainText plain(p);
        return std::u16string(plain.Text, size_t(p.Length));
    }
    int32_t OffsetOf(int32_t par, const char16_t* word) {
        const std::u16string text = Text(par);
        const size_t at = text.find(word);
        EXPECT_NE(at, std::u16string::npos) << par;
        return int32_t(at);
    }
};

// The text above two columns, the columns (the paragraph breaks into the
// second at "five"), and the text below them.
constexpr const char* kColumns = R"(Above the columns\sect\sectd\sbknone\cols2\colsx720 )"
                                 R"(one two three four\column five six seven\sect\sectd\sbknone )"
                                 R"(Below the columns\par)";

TEST_F(TLaidOut, UpAndDownLeaveAColumnVisuallyAndWithShiftInTextOrder) {
    Open(kColumns);
    const int32_t five = OffsetOf(1, u"five");
    const auto startAtFive = [&] { doc.PlaceCaretAtPosNextLine(TDocPos{1, five, 0, 0}, kCaretCollapse); };
    startAtFive();
    ASSERT_GT(doc.Caret.Line, 0);
    // Up from the second column's top: the text above the columns.
    Vertical(false, false);
    EXPECT_EQ(doc.Caret.Par, 0);
    // Shift+Up: the line before in text order, at the end of the first
    // column.
    startAtFive();
    Vertical(false, true);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_LT(doc.Caret.Offset, five);
    // Down from the first column: the text below the columns, not the
    // second column.
    doc.PlaceCaretAtPos(TDocPos{1, 1, 0, 0}, kCaretCollapse);
    Vertical(true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    startAtFive();
    Vertical(true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    // Down from the text above: the columns' first line, at the left.
    doc.PlaceCaretAtPos(TDocPos{0, 1, 0, 0}, kCaretCollapse);
    Vertical(true, false);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_LT(doc.Caret.Offset, five);
}

// Up and Down in a table go to the cell above or below in the same column
// (cellFirst), and out of the table to the text before and after it.
TEST_F(TLaidOut, UpAndDownInATableStayInTheirColumn) {
    Open(R"(before\par\trowd\cellx2000\cellx4000\pard\intbl a1\cell b1\cell\row)"
         R"(\trowd\cellx2000\cellx4000\pard\intbl c1\cell d1\cell\row\pard after\par)");
    // Paragraphs: before, a1, b1, row end, c1, d1, row end, after.
    struct TCase {
        int32_t From;
        bool Down;
        int32_t To;
    };
    const TCase cases[] = {{5, false, 2}, {2, true, 5},  {1, true, 4},  {4, false, 1}, {4, true, 7},
                           {5, true, 7},  {1, false, 0}, {2, false, 0}, {0, true, 1}};
    for (const TCase& c : cases) {
        doc.PlaceCaretAtPos(TDocPos{c.From, 1, 0, 0}, kCaretCollapse);
        Vertical(c.Down, false);
        EXPECT_EQ(doc.Caret.Par, c.To) << c.From << (c.Down ? " down" : " up");
    }
}

// Down walks from page to page, building pages as it goes; Up walks back.
TEST_F(TLaidOut, DownCrossesPagesAndUpComesBack) {
    std::string body;
    for (int i = 0; i < 120; ++i) body += "Line " + std::to_string(i) + "\\par ";
    const std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 )" + body + "}";
    ASSERT_NE(ReadRtfText(doc, rtf.c_str()), 0);
    doc.Form = &window;
    window.ClientWidth = 600;
    window.ClientHeight = 400;
    doc.Paginate(0, 0);
    ASSERT_FALSE(doc.PaginationComplete);
    doc.PlaceCaretAtPos(TDocPos{0, 2, 0, 0}, kCaretCollapse);
    for (int32_t i = 1; i < 120; ++i) {
        Vertical(true, false);
        ASSERT_EQ(doc.Caret.Par, i);
    }
    Vertical(true, false);
    EXPECT_EQ(doc.Caret.Par, 119);  // no line below the last
    for (int32_t i = 118; i >= 0; --i) {
        Vertical(false, false);
        ASSERT_EQ(doc.Caret.Par, i);
    }
    EXPECT_EQ(doc.Caret.Offset, 2);
}

// PgDn three times keeps the caret at one height in the window (a draft
// view, where no page gap lies between lines); PgUp at the top goes to the
// story's start, PgDn at the bottom to its end.
TEST_F(TLaidOut, PageKeysKeepTheCaretsHeightInTheWindow) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "Line of text " + std::to_string(i) + "\\par ";
    Open(body);
    doc.SetViewMode(kViewDraft);
    doc.PaginateToEnd();
    doc.ArrangePages();
    doc.PlaceCaretAtPos(TDocPos{10, 3, 0, 0}, kCaretCollapse);
    doc.ComputeCaretPos();
    const int32_t height = doc.CaretPoint.Y - doc.Scroll.Y;
    ASSERT_EQ(doc.Scroll.Y, 0);
    int32_t par = doc.Caret.Par;
    for (int i = 0; i < 3; ++i) {
        const int32_t scroll = doc.Scroll.Y;
        Key(VK_NEXT);
        EXPECT_EQ(doc.Scroll.Y - scroll, 360) << i;  // nine tenths of the window
        EXPECT_GT(doc.Caret.Par, par) << i;
        par = doc.Caret.Par;
        doc.ComputeCaretPos();
        EXPECT_LE(std::abs(doc.CaretPoint.Y - doc.Scroll.Y - height), 12) << i;
        EXPECT_EQ(doc.Caret.Offset, 3) << i;  // the goal column
    }
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    EXPECT_EQ(doc.Scroll.Y, 0);
    EXPECT_EQ(doc.Caret.Par, 10);
    Key(VK_PRIOR);
    EXPECT_TRUE(SameDocPos(doc.Caret, TDocPos{0, 0, 0, 0}));
    // PgDn at the very bottom: the story's end.
    doc.ScrollToY(doc.Extent.Y);
    doc.PlaceCaretAtPos(TDocPos{250, 0, 0, 0}, kCaretCollapse);
    doc.ScrollToY(doc.Extent.Y);
    Key(VK_NEXT);
    EXPECT_EQ(doc.Caret.Par, doc.Pars.Count - 1);
}

// At "Two Pages" PgDn moves by a spread: the caret goes two pages on.
TEST_F(TLaidOut, PageDownAtTwoPagesMovesASpread) {
    Open(R"(Page one\page Page two\page Page three\page Page four\page Page five\par)");
    doc.SetZoomMode(kZoomTwoPages);
    doc.ArrangePages();
    doc.PlaceCaretAtPos(TDocPos{0, 1, 0, 0}, kCaretCollapse);
    if (doc.Scroll.Y >= std::max(doc.Extent.Y - window.ClientHeight, 0)) GTEST_SKIP() << "the view shows every page";
    Key(VK_NEXT);
    const std::u16string text = Text(doc.Caret.Par);
    EXPECT_EQ(text.substr(size_t(doc.Caret.Offset), 10), u"Page three");
}

}  // namespace
}  // namespace vlx
