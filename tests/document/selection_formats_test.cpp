/*
 * These tests check what the document reports about a selection or caret: the merged character and
 * paragraph formats, the format that newly typed text will get, and the objects, fields and story
 * ranges involved. Each test builds paragraphs from text and escapes, then selects a range or
 * places the caret and reads the formats the document keeps as its own state. Offsets count
 * characters, objects and end marks, while format escapes and field marks take no offset, which
 * explains the positions used.
 */
#include "document/selection_formats.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/selection.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::EndMark;
using test::Esc;
using test::RangesOf;
using test::Txt;
using testing_support::P;
using testing_support::R;

constexpr int32_t kYellow = 0x00FFFF;

// Each test gets a fresh document. Members are destroyed in reverse order, so Shape must be
// declared before T for the paragraphs that refer to its handle to go first.
class SelectionFormatsTest : public testing::Test {
protected:
    // The typing format with the caret at pos and nothing selected.
    const TCharFormat& TypingAt(const TDocPos& pos) {
        // The caret has to be placed and the change announced before the typing format is worked
        // out from it. The result is a reference to the document's own field, so the next update
        // overwrites it.
        T.Doc.PlaceCaretAtPos(pos, kCaretCollapse);
        T.Doc.SelectionChanged();
        T.Doc.UpdateTypingFormat(T.Doc.Caret, false);
        return T.Doc.TypingFormat;
    }

    TShape Shape;  // outlives the paragraphs
    test::TCaretDoc T;
};

// An attribute keeps its value only if all the selected text agrees on it; otherwise it becomes
// kUndefined32. Offsets 0 to 10 cover bold and plain text, so bold is undefined while the size
// stays known.
TEST_F(SelectionFormatsTest, MergedCharacterFormatMarksWhatDiffers) {
    T.Add({Esc(kCharBold, 1), Txt(u"bold"), Esc(kCharBold, 0), Txt(u" plain")});
    T.Add({Esc(kCharItalic, 1), Txt(u"next")});
    T.Doc.SelectRange(0, 0, 0, 10, 0);
    EXPECT_EQ(T.Doc.CurCharFormat[kCharBold], kUndefined32);
    EXPECT_EQ(T.Doc.CurCharFormat[kCharSize], DefaultCharFormat()[kCharSize]);
    EXPECT_EQ(T.Doc.CurCharFormat[kCharItalic], DefaultCharFormat()[kCharItalic]);
    TCharFormat f;
    T.Doc.MergedCharFormat(R(0, 0, 0, 4), f);
    EXPECT_EQ(f[kCharBold], 1);
    // Over two paragraphs the second one's italic text disagrees.
    T.Doc.MergedCharFormat(R(0, 0, 1, 2), f);
    EXPECT_EQ(f[kCharItalic], kUndefined32);
    // An end at the start of a paragraph takes nothing of it.
    T.Doc.MergedCharFormat(R(0, 0, 1, 0), f);
    EXPECT_EQ(f[kCharItalic], DefaultCharFormat()[kCharItalic]);
    // The range starts behind the bold escape, so the format in force at its start must be carried
    // in from the text before it.
    T.Doc.MergedCharFormat(R(0, 1, 0, 3), f);
    EXPECT_EQ(f[kCharBold], 1);
}

// Alignments 1, 2 and 2 disagree over all three paragraphs but agree over the last two. The indent
// was never set, so it merges to 0.
TEST_F(SelectionFormatsTest, MergedParagraphFormat) {
    T.Text(u"a").Format.Alignment = 1;
    T.Text(u"b").Format.Alignment = 2;
    T.Text(u"c").Format.Alignment = 2;
    TParFormat f;
    T.Doc.MergedParFormat(R(0, 0, 2, 1), f);
    EXPECT_EQ(GetParAttr(f, kParAlignment), kUndefined32);
    EXPECT_EQ(GetParAttr(f, kParLeftIndent), 0);
    T.Doc.MergedParFormat(R(1, 0, 2, 1), f);
    EXPECT_EQ(f.Alignment, 2);
    // A selection of nothing but end-of-row paragraphs.
    const int32_t table = T.Table(1, 1);
    // With one row and one cell, paragraph table is the cell and table + 1 the end of the row. No
    // ordinary paragraph is left to merge, so the result is the format of table cells.
    T.Doc.MergedParFormat(R(table + 1, 0, table + 1, 1), f);
    EXPECT_TRUE(SameParFormat(f, TableCellParFormat()));
}

// Nothing stands before the caret here, so the format comes from the character after it.
TEST_F(SelectionFormatsTest, TypingAtTheStartOfAParagraphTakesTheFirstCharacter) {
    T.Add({Esc(kCharBold, 1), Txt(u"Bold")});
    EXPECT_EQ(TypingAt(P(0, 0))[kCharBold], 1);
}

TEST_F(SelectionFormatsTest, TypingInAnEmptyParagraphTakesTheEscapesBeforeItsEndMark) {
    T.Add({Esc(kCharSize, 20)});
    EXPECT_EQ(TypingAt(P(0, 0))[kCharSize], 20);
}

// Offset 8 lies right behind the link: four characters of "see " and four of "link". Typing there
// drops the link's underline and colour, while FormatBeforeCaret still reports them.
TEST_F(SelectionFormatsTest, TypingAfterAHyperlinkLeavesTheLinksLook) {
    TField& link = T.Field(kFieldInstruction, kFieldTypeHyperlink);
    T.Add({Txt(u"see "), T.Start(link), Esc(kCharUnderline, 1), Esc(kCharColor, 0xFF0000), Txt(u"link"), T.End(link),
           Txt(u"!")});
    const TCharFormat& typing = TypingAt(P(0, 8));
    EXPECT_EQ(typing[kCharUnderline], 0);
    EXPECT_EQ(typing[kCharColor], kAutoColor);
    EXPECT_EQ(typing[kCharFont], DefaultCharFormat()[kCharFont]);
    EXPECT_EQ(T.Doc.FormatBeforeCaret[kCharUnderline], 1);  // raw: the link's own
    // Raw formats leave the link's look as it is.
    TStateFlag raw(T.Doc, kStateRawFormats);
    EXPECT_EQ(T.Doc.CharAttrAt(P(0, 8), kCharUnderline), 1);
}

// The note mark itself is raised text, but the attribute read right behind it must be normal. An
// attribute index of 23 is refused with an exception.
TEST_F(SelectionFormatsTest, TypingAfterANoteMarkIsNotSuperscript) {
    TField& mark = T.Field(kFieldNoteMark);
    T.Add({Txt(u"x"), T.Start(mark), Esc(kCharVerticalScript, 1), Txt(u"1"), T.End(mark), Esc(kCharVerticalScript, 0),
           Txt(u" y")});
    EXPECT_EQ(T.Doc.CharAttrAt(P(0, 2), kCharVerticalScript), 0);
    EXPECT_EQ(T.Doc.CharAttrAtParPos(0, 1, kCharVerticalScript), 0);
    EXPECT_THROW(T.Doc.CharAttrAtParPos(0, 1, 23), EDocPosition);
}

// At offset 6 the text before the caret is yellow and the text after it is not, so typing is not
// highlighted. At offset 3 both sides are yellow, and the highlight carries on.
TEST_F(SelectionFormatsTest, HighlightingGoesOnOnlyIntoHighlightedText) {
    T.Add({Esc(kCharHighlight, kYellow), Txt(u"Yellow"), Esc(kCharHighlight, kAutoColor), Txt(u" plain")});
    EXPECT_EQ(TypingAt(P(0, 6))[kCharHighlight], kAutoColor);
    EXPECT_EQ(TypingAt(P(0, 3))[kCharHighlight], kYellow);
}

// New text takes the look of the selected text it replaces. The formats beside the selection are
// kept apart from it: nothing precedes offset 0, so that one is the default, and the text after
// offset 4 is not bold.
TEST_F(SelectionFormatsTest, TypingOverASelection) {
    T.Add({Esc(kCharBold, 1), Txt(u"bold"), Esc(kCharBold, 0), Txt(u" rest")});
    T.Doc.SelectRange(0, 0, 0, 4, 0);
    T.Doc.UpdateTypingFormat(T.Doc.Caret, false);
    EXPECT_EQ(T.Doc.TypingFormat[kCharBold], 1);
    EXPECT_TRUE(SameCharFormat(T.Doc.FormatBeforeCaret, DefaultCharFormat()));
    EXPECT_EQ(T.Doc.FormatAfterCaret[kCharBold], 0);
    EXPECT_EQ(T.Doc.TypingFormat[kCharHighlight], T.Doc.CurCharFormat[kCharHighlight]);
    // The font-colour tool has the last word.
    PointerTools.Mode = 5;
    T.Doc.UpdateTypingFormat(T.Doc.Caret, false);
    PointerTools.Mode = 0;
    EXPECT_EQ(T.Doc.TypingFormat[kCharColor], PointerTools.FontColor);
    // Forced at another position: the format there.
    T.Doc.UpdateTypingFormat(P(0, 7), true);
    EXPECT_EQ(T.Doc.TypingFormat[kCharBold], 0);
    EXPECT_THROW(T.Doc.UpdateTypingFormat(P(3, 0), true), EDocPosition);
}

// The range covers only the plain "a", so the italic second entry must come from the character
// just behind its end and not from the last one inside.
TEST_F(SelectionFormatsTest, RangeEdgeFormatsAreRaw) {
    T.Add({Txt(u"a"), Esc(kCharItalic, 1), Txt(u"bc")});
    T.Doc.StoreRangeEdgeFormats(R(0, 0, 0, 1));
    EXPECT_EQ(T.Doc.RangeEdgeFormats[0][kCharItalic], DefaultCharFormat()[kCharItalic]);
    EXPECT_EQ(T.Doc.RangeEdgeFormats[1][kCharItalic], 1);
}

TEST_F(SelectionFormatsTest, ObjectsFieldsAndCellMarks) {
    TField& field = T.Field(kFieldInstruction, 33);
    T.Add({Txt(u"a"), Esc(kEscObject, Shape.Handle), T.Start(field), Txt(u"b")});
    T.Add({Txt(u"c"), T.End(field), Txt(u"d")});
    EXPECT_EQ(ShapeAt(T.Doc, P(0, 1)), &Shape);
    EXPECT_EQ(ShapeAt(T.Doc, P(0, 0)), nullptr);
    EXPECT_EQ(ShapeAt(T.Doc, P(7, 0)), nullptr);
    // The field runs from paragraph 0 into paragraph 1.
    EXPECT_TRUE(RangeCutsField(T.Doc, ParRange(T.Doc, 0), false, nullptr));
    EXPECT_TRUE(RangeCutsField(T.Doc, R(0, 0, 1, 3), false, nullptr));
    TList* touching = nullptr;
    EXPECT_FALSE(RangeCutsField(T.Doc, R(0, 0, 1, 3), true, &touching));
    ASSERT_NE(touching, nullptr);
    EXPECT_EQ(touching->Count, 1);
    RecycleList(touching);
    TCompoundFragment shapes;
    shapes.SetCount(0);
    T.Doc.SelectRange(0, 0, 0, 3, 1);
    TList found;
    // The object takes one offset, so its range is (0,1)..(0,2). Both outputs may be null when
    // only the count is wanted, and the kind of shape asked for filters the result.
    EXPECT_EQ(CollectSelectedShapes(T.Doc, &found, &shapes, kShapesPictures), 1);
    EXPECT_EQ(found.Count, 1);
    EXPECT_EQ(RangesOf(shapes), std::vector<TDocRange>{R(0, 1, 0, 2)});
    EXPECT_EQ(CollectSelectedShapes(T.Doc, nullptr, nullptr, kShapesRules), 0);

    const int32_t table = T.Table(1, 2);
    // Moving the end from 5 to 4 loses the cell mark, which therefore sits at offset 4: the end of
    // a range is exclusive here too.
    EXPECT_TRUE(RangeHasCellMark(T.Doc, R(table, 0, table, 5)));
    EXPECT_FALSE(RangeHasCellMark(T.Doc, R(table, 0, table, 4)));
}

// The stories follow one another: main text in paragraphs 0 and 1, the endnote in 2, the header in
// 3. An empty story gives an empty range at the place where it would begin, so footnotes are at
// (2,0).
TEST_F(SelectionFormatsTest, RangesOfParagraphsAndStories) {
    T.Text(u"one");
    T.Text(u"two");
    T.Text(u"note", kStoryEndnotes);
    T.Text(u"header", kStoryHeaderFooter);
    EXPECT_EQ(MainTextRange(T.Doc), R(0, 0, 1, 4));
    EXPECT_EQ(StoryRange(T.Doc, kStoryFootnotes), R(2, 0, 2, 0));  // empty
    EXPECT_EQ(BodyAndNotesRange(T.Doc), R(0, 0, 2, 5));
    EXPECT_EQ(WholeDocRange(T.Doc), R(0, 0, 3, 7));
    TDocPos pos = P(1, 1);
    // The call moves pos itself and returns the new offset: -1 from paragraph 1 ends at (0,4),
    // behind the end mark. The text end stops before the mark, so "header" gives 6 and not 7.
    EXPECT_EQ(PosAtParEnd(T.Doc, pos, -1), 4);
    EXPECT_EQ(pos, P(0, 4));
    EXPECT_EQ(PosAtParTextEnd(T.Doc, pos, 3), 6);
    TCompoundFragment f;
    // The header story is left out, and the empty footnote story adds no range of its own.
    EditableStoriesFragment(T.Doc, f);
    EXPECT_EQ(RangesOf(f), (std::vector<TDocRange>{R(0, 0, 1, 4), R(2, 0, 2, 5)}));
    T.Doc.PlaceCaretAtPos(P(2, 1), 0);
    EXPECT_EQ(CurrentStoryRange(T.Doc), R(2, 0, 2, 5));
    TPooledFragment caretPar(SelectionOrCaretPar(T.Doc));
    EXPECT_EQ(RangesOf(*caretPar), std::vector<TDocRange>{R(2, 0, 2, 5)});
}

}  // namespace
}  // namespace vlx
