/*
 * Tests where the caret lands and which ranges a selection ends up with, in plain text, notes and
 * tables. A test places the caret or selects through the document or MoveCaret, then reads back
 * Caret, Anchor, the selection's ranges and ViewRequests, which gathers the repaints and refreshes
 * asked for. SelectRange takes the anchor as paragraph and offset, then flags, then the moving end
 * as offset and paragraph, so its last two numbers are in mirrored order. The end mark takes up
 * one offset: "abc" has its mark at 3, and 4 lies behind it.
 */
#include "document/caret.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/selection.h"
#include "editing/caret_moves.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::EndMark;
using test::Esc;
using test::RangesOf;
using test::Txt;
using testing_support::P;
using testing_support::R;

// Paragraphs 0..5 of the main text, 6 a footnote.
class CaretTest : public testing::Test {
protected:
    // In the long text the first full stop is at 11, "Second" starts at 13 and the end mark is at
    // 24; the word and sentence cases build on these offsets.
    CaretTest() {
        T.Text(u"Hello world. Second one.");  // 24 characters
        for (const char16_t* s : {u"abc", u"def", u"ghi", u"jkl", u"mno"}) T.Text(s);
        T.Text(u"note", kStoryFootnotes);
    }
    TDoc& Doc() { return T.Doc; }
    // Returns a copy, so a result kept from before a call can be compared with the selection after
    // it.
    std::vector<TDocRange> Selected() { return RangesOf(*T.Doc.Selection); }

    test::TCaretDoc T;
};

TEST_F(CaretTest, CaretPlacementClampsTheOffsetAndRefusesOtherPlaces) {
    // kParEndOffset is cut down to the paragraph's length: three letters and the end mark give 4.
    Doc().PlaceCaretAt(1, kParEndOffset, 0, kLineEarlier);
    EXPECT_EQ(Doc().Caret, P(1, 4));
    EXPECT_THROW(Doc().PlaceCaretAt(99, 0, 0, kLineEarlier), EDocPosition);
    EXPECT_THROW(Doc().PlaceCaretAt(2, -1, 0, kLineEarlier), EDocPosition);
    // PlaceCaret does not clamp: paragraph 2 ends at 4, so 5 is refused. The caret then still has
    // the place from the first call.
    EXPECT_THROW(Doc().PlaceCaret(P(2, 5), 0), EDocPosition);
    EXPECT_EQ(Doc().Caret, P(1, 4));
    EXPECT_GT(Doc().ViewRequests.CaretScrolls, 0);
}

TEST_F(CaretTest, SelectingOrdersTheRangeAndKeepsTheAnchor) {
    Doc().SelectRange(2, 1, 0, 1, 1);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 1, 2, 1)});
    // The range is sorted, but the anchor stays where the selection began, at its later end.
    EXPECT_EQ(Doc().Anchor, P(2, 1));
    EXPECT_EQ(Doc().ViewRequests.UiRefreshes, 1);
    EXPECT_FALSE(Doc().ViewRequests.RepaintedRanges.empty());

    // From behind paragraph 3's end mark to the start of paragraph 5:
    // paragraph 4 whole.
    Doc().SelectRange(3, 4, 0, 0, 5);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(4, 0, 4, 4)});
}

TEST_F(CaretTest, BadRangesAreRefusedAndChangeNothing) {
    // A valid selection first, so that the last check can show the refused calls left it as it
    // was.
    Doc().SelectRange(1, 0, 0, 2, 1);
    const auto before = Selected();
    EXPECT_THROW(Doc().SelectRange(5, 0, 0, 2, 6), EDocPosition);  // main text into the footnotes
    EXPECT_THROW(Doc().SelectRange(0, 0, 0, 1, 99), EDocPosition);
    EXPECT_THROW(Doc().SelectRange(0, -3, 0, 1, 0), EDocPosition);
    EXPECT_THROW(Doc().SelectInPar(1, 0, -1, 0), EDocPosition);
    EXPECT_EQ(Selected(), before);
}

TEST_F(CaretTest, ClampingNeverLeavesTheStory) {
    TDocPos start = P(5, 4);
    TDocPos end = P(5, 4);
    // Changes both positions in place. Paragraph 5 is the last of the main text, so a start behind
    // its end mark stays put instead of moving on to the footnote in paragraph 6.
    Doc().ClampRange(start, end, true);
    EXPECT_EQ(start, P(5, 4));
    start = P(4, 4);
    end = P(5, 4);
    // Here the next paragraph is in the same story, so the start does move on, from (4, 4) to (5,
    // 0).
    Doc().ClampRange(start, end, true);
    EXPECT_EQ(start, P(5, 0));
    start = P(3, 9);
    end = P(99, 0);
    // Paragraph 99 does not exist, and both positions fall back to the document's start.
    Doc().ClampRange(start, end, true);
    EXPECT_EQ(start, P(0, 0));
    EXPECT_EQ(end, P(0, 0));
}

TEST_F(CaretTest, MultipleSelectionsAreBuiltFromKeptRanges) {
    Doc().SelectRange(1, 0, kSelectAddToKept, 2, 1);
    // Fixes the ranges made so far; the next call with kSelectAddToKept puts its own range beside
    // them.
    Doc().KeepSelectionRanges();
    Doc().SelectRange(3, 1, kSelectAddToKept, 3, 3);
    EXPECT_EQ(Selected(), (std::vector<TDocRange>{R(1, 0, 1, 2), R(3, 1, 3, 3)}));
    EXPECT_EQ(SelectionStory(Doc()), kStoryMain);
    EXPECT_FALSE(Doc().HasSingleSelection());
    // Without that flag the kept ranges are dropped and the new range stands alone.
    Doc().SelectRange(2, 0, 0, 1, 2);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(2, 0, 2, 1)});
}

TEST_F(CaretTest, NeighbouringWholeParagraphsMergeWithinAStory) {
    TCompoundFragment f;
    f.SetRange(1, 0, 1, 4);
    f.Add(R(2, 0, 2, 4));
    Doc().NormalizeSelection(f);
    EXPECT_EQ(RangesOf(f), std::vector<TDocRange>{R(1, 0, 2, 4)});
    // SetRange replaces all that the fragment held. Paragraphs 5 and 6 are neighbours by number
    // and both whole, but belong to different stories, so they stay two ranges.
    f.SetRange(5, 0, 5, 4);
    f.Add(R(6, 0, 6, 5));
    Doc().NormalizeSelection(f);
    EXPECT_EQ(f.Count(), 2);
}

TEST_F(CaretTest, ClearingNothingDoesNothing) {
    Doc().ViewRequests.Clear();
    Doc().ClearSelection(0);
    EXPECT_EQ(Doc().ViewRequests.UiRefreshes, 0);
    EXPECT_TRUE(Doc().ViewRequests.RepaintedRanges.empty());
    EXPECT_EQ(Doc().ViewRequests.WholeRepaints, 0);
}

TEST_F(CaretTest, AnchorSnapsToTheNearerEnd) {
    Doc().SelectRange(1, 0, 0, 4, 1);
    // The selection is 0..4: offset 2 is 2 away from either end and goes to the start, while 3 is
    // only 1 away from the end.
    Doc().Anchor = P(1, 2);
    Doc().SnapAnchor();
    EXPECT_EQ(Doc().Anchor, P(1, 0));  // equal distances: the start
    Doc().Anchor = P(1, 3);
    Doc().SnapAnchor();
    EXPECT_EQ(Doc().Anchor, P(1, 4));
}

TEST_F(CaretTest, NoRepaintWhileFlag17IsHeld) {
    Doc().ViewRequests.Clear();
    {
        // The flag is held until the closing brace. The selection itself still changes, only
        // without a repaint, so the next call starts from 0..2.
        TStateFlag hold(Doc(), kStateNoSelectionRepaint);
        Doc().SelectRange(1, 0, 0, 2, 1);
    }
    EXPECT_TRUE(Doc().ViewRequests.RepaintedRanges.empty());
    Doc().SelectRange(1, 0, 0, 3, 1);
    // Only what changed is repainted: the third character.
    EXPECT_EQ(Doc().ViewRequests.RepaintedRanges, std::vector<TDocRange>{R(1, 2, 1, 3)});
}

struct TMoveCase {
    TCaretUnit Unit;
    bool Forward;
    TDocPos From;
    TDocPos To;
};

TEST_F(CaretTest, CaretKeysMoveByTheModelsUnits) {
    // Paragraph 2 gets a line break: "de" LB "f".
    TPar& par = *Doc().Par(2);
    // Text and Length are emptied together before refilling; the new paragraph has the line break
    // at 2, "f" at 3 and the end mark at 4.
    par.Text->SetSize(0);
    par.Length = 0;
    test::Fill(par, {Txt(u"de"), Esc(kEscSpecialChar, int32_t(kCharLineBreak)), Txt(u"f"), EndMark()});
    // Moving by line keeps the column: (2, 1) is column 1, and the line behind the break starts at
    // 3, so the caret lands on 4. Moves stop before an end mark and not behind it, as with (0, 24)
    // and (5, 3).
    const TMoveCase cases[] = {
            {TCaretUnit::Char, true, P(0, 0), P(0, 1)},
            {TCaretUnit::Char, false, P(0, 0), P(0, 0)},   // the story's start
            {TCaretUnit::Char, false, P(1, 0), P(0, 24)},  // before the end mark above
            {TCaretUnit::Char, true, P(0, 24), P(1, 0)},
            {TCaretUnit::Char, true, P(5, 3), P(5, 3)},  // the story's end
            {TCaretUnit::Word, true, P(0, 0), P(0, 6)},
            {TCaretUnit::Word, true, P(0, 11), P(0, 13)},
            {TCaretUnit::Word, false, P(0, 13), P(0, 11)},  // the full stop is a stop of its own
            {TCaretUnit::Sentence, true, P(0, 2), P(0, 13)},
            {TCaretUnit::Sentence, false, P(0, 15), P(0, 13)},
            {TCaretUnit::Sentence, false, P(0, 13), P(0, 0)},
            {TCaretUnit::Paragraph, true, P(0, 5), P(1, 0)},
            {TCaretUnit::Paragraph, false, P(1, 2), P(1, 0)},
            {TCaretUnit::Paragraph, false, P(1, 0), P(0, 0)},
            {TCaretUnit::Line, true, P(2, 1), P(2, 4)},
            {TCaretUnit::Line, false, P(2, 4), P(2, 1)},
            {TCaretUnit::Line, true, P(1, 2), P(2, 2)},  // before the line break
            {TCaretUnit::Line, false, P(2, 1), P(1, 1)},
            {TCaretUnit::LineEdge, true, P(2, 0), P(2, 2)},
            {TCaretUnit::LineEdge, false, P(2, 4), P(2, 3)},
            {TCaretUnit::Story, true, P(2, 1), P(5, 3)},
            {TCaretUnit::Story, false, P(2, 1), P(0, 0)},
    };
    for (const TMoveCase& c : cases) {
        // The cases share one document, so each sets its own starting point and drops what the
        // last one left selected.
        Doc().PlaceCaretAtPos(c.From, kCaretCollapse);
        MoveCaret(Doc(), c.Unit, c.Forward, false);
        EXPECT_EQ(Doc().Caret, c.To) << int(c.Unit) << " " << c.Forward << " from " << c.From.Par << ","
                                     << c.From.Offset;
        EXPECT_FALSE(Doc().HasSelection());
    }
}

TEST_F(CaretTest, ShiftKeysGrowTheSelectionFromTheAnchor) {
    Doc().PlaceCaretAtPos(P(1, 0), 0);
    // The last argument is the Shift key: true moves the caret and keeps the anchor.
    MoveCaret(Doc(), TCaretUnit::Char, true, true);
    MoveCaret(Doc(), TCaretUnit::Char, true, true);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 1, 2)});
    EXPECT_EQ(Doc().Anchor, P(1, 0));
    EXPECT_EQ(Doc().Caret, P(1, 2));
    // Shrinking back to nothing puts the caret at the anchor.
    MoveCaret(Doc(), TCaretUnit::Char, false, true);
    MoveCaret(Doc(), TCaretUnit::Char, false, true);
    EXPECT_FALSE(Doc().HasSelection());
    EXPECT_EQ(Doc().Caret, P(1, 0));
    // Growing over a paragraph end, then Left without Shift: the start.
    Doc().PlaceCaretAtPos(P(1, 2), 0);
    // The caret goes to the start of paragraph 2, and the range is drawn back to (1, 4), behind
    // the end mark of paragraph 1.
    MoveCaret(Doc(), TCaretUnit::Paragraph, true, true);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 2, 1, 4)});
    MoveCaret(Doc(), TCaretUnit::Char, false, false);
    EXPECT_EQ(Doc().Caret, P(1, 2));
    EXPECT_FALSE(Doc().HasSelection());
}

TEST_F(CaretTest, QuestionsAboutTheSelection) {
    EXPECT_EQ(Doc().SelStartPos(), Doc().Caret);
    EXPECT_EQ(CaretStory(Doc()), kStoryMain);
    Doc().SelectRange(1, 0, kSelectAddToKept, 4, 1);
    Doc().KeepSelectionRanges();
    // Adds one letter of the footnote to paragraph 1, so the selection covers two stories and
    // SelectionStory answers 255 instead of naming one.
    Doc().SelectRange(6, 1, kSelectAddToKept, 2, 6);
    EXPECT_EQ(SelectionStory(Doc()), 255);
    EXPECT_TRUE(SelectionInNotes(Doc()));
    EXPECT_TRUE(IsParSelectedWhole(Doc(), 1));
    EXPECT_FALSE(IsParSelectedWhole(Doc(), 6));
    EXPECT_EQ(Doc().SelStartPos(), P(1, 0));
    // The end is exclusive here too: the range 1..2 holds offset 1 but not 2.
    EXPECT_TRUE(Doc().PosInSelection(P(6, 1)));
    EXPECT_FALSE(Doc().PosInSelection(P(6, 2)));
    EXPECT_FALSE(IsSingleBlockSelection(Doc()));
}

TEST_F(CaretTest, AnObjectSelection) {
    // Declared before the document, so it outlives the text that refers to it by handle.
    TShape shape;
    test::TCaretDoc d;
    d.Add({Txt(u"a"), Esc(kEscObject, shape.Handle), Txt(u"b")});
    // The object takes up one offset, so 1..2 covers it alone; 0..2 below takes in the "a" as well
    // and no longer counts.
    d.Doc.SelectRange(0, 1, 0, 2, 0);
    EXPECT_TRUE(SelectionIsObject(d.Doc));
    d.Doc.SelectRange(0, 0, 0, 2, 0);
    EXPECT_FALSE(SelectionIsObject(d.Doc));
}

TEST(CaretNotes, NoteTextsAndTheirEnds) {
    test::TCaretDoc t;
    t.Text(u"body");
    TField& one = t.Field(kFieldNoteText);
    TField& two = t.Field(kFieldNoteText);
    // The first note runs over paragraphs 1 and 2 and the second fills paragraph 3, so two notes
    // are collected from three paragraphs.
    test::Fill(*t.Doc.AddPar(kStoryFootnotes), {test::TCaretDoc::Start(one), Txt(u"one"), EndMark()});
    test::Fill(*t.Doc.AddPar(kStoryFootnotes), {Txt(u"more"), EndMark(), test::TCaretDoc::End(one)});
    test::Fill(*t.Doc.AddPar(kStoryFootnotes),
               {test::TCaretDoc::Start(two), Txt(u"two"), EndMark(), test::TCaretDoc::End(two)});
    TList notes;
    CollectNoteTexts(t.Doc, kStoryFootnotes, notes);
    ASSERT_EQ(notes.Count, 2);
    EXPECT_EQ(notes.ItemAs<TField>(0), &one);
    EXPECT_EQ(notes.ItemAs<TField>(1), &two);
    // The mark that counts is the last one before the note's end code, at (2, 4) behind "more".
    // The mark at (1, 3) is inside the same note, and (0, 4) is in the main text.
    EXPECT_TRUE(IsNoteEndMark(t.Doc, P(2, 4)));
    EXPECT_FALSE(IsNoteEndMark(t.Doc, P(1, 3)));
    EXPECT_FALSE(IsNoteEndMark(t.Doc, P(0, 4)));
    // The mark sits at 4, so a range up to 5 includes it and one up to 4 stops just short.
    EXPECT_TRUE(RangeHasNoteEnd(t.Doc, R(2, 0, 2, 5)));
    EXPECT_FALSE(RangeHasNoteEnd(t.Doc, R(2, 0, 2, 4)));
    EXPECT_TRUE(RangeCrossesNotes(t.Doc, R(2, 1, 3, 2)));
    EXPECT_FALSE(RangeCrossesNotes(t.Doc, R(1, 1, 2, 2)));
    t.Doc.SelectRange(2, 1, 0, 2, 3);  // both ends in the footnotes
    EXPECT_TRUE(SelectionCrossesNotes(t.Doc));
    EXPECT_TRUE(SelectionInNotes(t.Doc));
}

// ---- tables ----

class CaretTableTest : public testing::Test {
protected:
    // Paragraph 0, a table of 3 rows x 3 cells (row r: cells 1 + 4r ..
    // 3 + 4r, row end 4 + 4r), paragraph 13.
    CaretTableTest() {
        T.Text(u"before");
        First = T.Table(3, 3);
        T.Text(u"after");
    }
    std::vector<TDocRange> Selected() { return RangesOf(*T.Doc.Selection); }
    // Three cells and a row end make four paragraphs a row. Cell(1, 1) is 1 + 4 + 1 = 6, and a
    // cell number of 3 gives the row's end.
    int32_t Cell(int32_t row, int32_t cell) const { return First + 4 * row + cell; }

    test::TCaretDoc T;
    int32_t First = 0;
};

TEST_F(CaretTableTest, ASelectionAcrossRowsBecomesABlockOfCells) {
    // Goes from paragraph 1 to paragraph 10, the first two columns of all three rows; the third
    // column and the row ends stay out.
    T.Doc.SelectRange(Cell(0, 0), 1, 0, 1, Cell(2, 1));
    // Each row's two cells merge into one range.
    EXPECT_EQ(Selected(), (std::vector<TDocRange>{R(1, 0, 2, 5), R(5, 0, 6, 5), R(9, 0, 10, 5)}));
    EXPECT_TRUE(IsCellSelection(T.Doc));
    EXPECT_TRUE(SelectionInTable(T.Doc));
    // In column block mode the range takes whole rows instead.
    TStateFlag columns(T.Doc, kStateColumnBlock);
    T.Doc.SelectRange(Cell(0, 0), 1, 0, 1, Cell(2, 1));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 12, 1)});
    EXPECT_FALSE(SelectionIsWholeRows(T.Doc));
}

TEST_F(CaretTableTest, AtTheEndOfARow) {
    T.Doc.PlaceCaretAtPos(P(Cell(0, 3), 0), 0);
    T.Doc.SelectionChanged();
    EXPECT_TRUE(AtRowEnd(T.Doc));
    // A selection of nothing but end-of-row marks counts as whole rows.
    T.Doc.SelectRange(Cell(0, 3), 0, 0, 1, Cell(0, 3));
    EXPECT_TRUE(SelectionIsWholeRows(T.Doc));
    EXPECT_TRUE(AtRowEnd(T.Doc));
    T.Doc.SelectRange(Cell(0, 1), 0, 0, 2, Cell(0, 1));
    EXPECT_FALSE(AtRowEnd(T.Doc));
}

TEST_F(CaretTableTest, ACellRangeEndingAtACellsEndKeepsItsStart) {
    T.Doc.SelectRange(Cell(0, 0), 0, 0, 5, Cell(0, 1));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 2, 5)});
    // Reaching the cell's end at 5 takes the whole cell, so the start goes from 2 back to 0.
    T.Doc.SelectRange(Cell(0, 1), 2, 0, 5, Cell(0, 1));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(2, 0, 2, 5)});
}

TEST_F(CaretTableTest, RangesFromTextIntoATableTakeWholeRows) {
    // The end is in row 1 and moves out to that row's end, paragraph 8; the start in the text
    // before the table stays at offset 2.
    T.Doc.SelectRange(0, 2, 0, 2, Cell(1, 1));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(0, 2, 8, 1)});
    EXPECT_TRUE(RangeSplitsRow(T.Doc, R(Cell(0, 1), 0, Cell(1, 0), 2)));
    EXPECT_FALSE(RangeSplitsRow(T.Doc, R(Cell(0, 0), 0, Cell(0, 0), 2)));
}

TEST_F(CaretTableTest, ThroughTheEndOfACellSelectsTheCell) {
    T.Doc.SelectRange(Cell(1, 1), 2, 0, kParEndOffset, Cell(1, 1));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(6, 0, 6, 5)});
    EXPECT_TRUE(IsCellSelection(T.Doc));
    EXPECT_FALSE(SelectionIsWholeRows(T.Doc));
}

TEST_F(CaretTableTest, SplittingAtCells) {
    TCompoundFragment f;
    // Runs from the text into the second cell and is cut at each cell: "before" with its mark ends
    // at 7, the first cell is taken whole, and the last piece keeps its end at 3.
    f.SetRange(0, 2, Cell(0, 1), 3);
    T.Doc.SplitRangesAtCells(f);
    EXPECT_EQ(RangesOf(f), (std::vector<TDocRange>{R(0, 2, 0, 7), R(1, 0, 1, 5), R(2, 0, 2, 3)}));
}

TEST_F(CaretTableTest, TheCaretSkipsCoveredCells) {
    // The first cells of rows 0 and 1 are merged downwards and row 0 holds the visible one, so the
    // caret asked for in row 1 goes to the start of the next cell and its offset 2 is dropped.
    T.Row(1).Cells[0].Merged = 1;
    T.Row(0).Cells[0].Merged = 1;
    T.Row(0).Cells[0].MergeFirst = 1;
    T.Doc.PlaceCaretAt(Cell(1, 0), 2, 0, kLineEarlier);
    EXPECT_EQ(T.Doc.Caret, P(Cell(1, 1), 0));
}

}  // namespace
}  // namespace vlx
