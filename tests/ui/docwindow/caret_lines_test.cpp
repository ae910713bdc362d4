// Up and Down on laid-out lines: the goal column survives short lines.

#include <gtest/gtest.h>

#include <string>

#include "document/caret.h"
#include "document/doc_form.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "tests/formats/rtf/rtf_read_util.h"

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
    doc.MoveCaret(TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 2);  // the end of the short line
    doc.MoveCaret(TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Line, 0);
    EXPECT_LT(std::abs(CaretX() - goal), 12);
    doc.MoveCaret(TCaretUnit::Line, false, false);
    doc.MoveCaret(TCaretUnit::Line, false, false);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, last.First + 12);
    // Left takes a new goal from where it leaves the caret.
    doc.MoveCaret(TCaretUnit::Line, true, false);
    doc.MoveCaret(TCaretUnit::Char, false, false);
    doc.MoveCaret(TCaretUnit::Line, true, false);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_LT(CaretX(), goal / 2);
}

TEST_F(TCaretLines, UpAndDownWalkTheWrappedLinesOfAParagraph) {
    TPar& p = *doc.Par(0);
    doc.PlaceCaretAtPos(TDocPos{0, 3, 0, 0}, kCaretCollapse);
    for (int32_t line = 1; line < p.LineCount(); ++line) {
        doc.MoveCaret(TCaretUnit::Line, true, false);
        EXPECT_EQ(doc.Caret.Par, 0);
        EXPECT_EQ(&LineOfCaret(), p.LineAt(line)) << line;
    }
    // Up from the first line of a paragraph: the last line of the one before.
    doc.PlaceCaretAtPos(TDocPos{2, 1, 0, 0}, kCaretCollapse);
    doc.MoveCaret(TCaretUnit::Line, false, false);
    EXPECT_TRUE(SameDocPos(doc.Caret, TDocPos{1, 1, 0, 0})) << doc.Caret.Par << "," << doc.Caret.Offset;
    // Up from the story's first line stays.
    doc.PlaceCaretAtPos(TDocPos{0, 2, 0, 0}, kCaretCollapse);
    doc.MoveCaret(TCaretUnit::Line, false, false);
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
        doc.MoveCaret(TCaretUnit::LineEdge, true, false);
        const bool last = k == p.LineCount() - 1;
        EXPECT_EQ(doc.Caret.Offset, line.First + line.Count - (last ? 1 : 0)) << k;
        EXPECT_EQ(doc.Caret.Line, k);
        EXPECT_EQ(&LineOfCaret(), &line) << k;
        EXPECT_EQ(doc.CaretPoint.Y, top) << k;
        EXPECT_GT(doc.CaretPoint.X, line.DeviceX(0)) << k;
        doc.MoveCaret(TCaretUnit::LineEdge, false, false);
        EXPECT_EQ(doc.Caret.Offset, line.First) << k;
        EXPECT_EQ(doc.CaretPoint.Y, top) << k;
    }
}

}  // namespace
}  // namespace vlx
