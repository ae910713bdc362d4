/*
 * Selects whole stories, inverts selections, swaps the selection with its alternate slots and asks
 * for more selections to be shown, each time on one small document. The fixture fills paragraphs 0
 * to 2 with the main text, 3 with a footnote and 4 with the header. A test sets the caret or the
 * selection, runs the command on the document and compares the ranges that the document's
 * selection then holds. End offsets count the paragraph's end mark, so "klm" ends at 4.
 */
#include "editing/selection_commands.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/selection.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::RangesOf;
using test::Txt;
using testing_support::P;
using testing_support::R;

// Main text "abcdef", "ghij", "klm"; a footnote; a header.
class SelectionCommandsTest : public testing::Test {
protected:
    SelectionCommandsTest() {
        T.Text(u"abcdef");
        T.Text(u"ghij");
        T.Text(u"klm");
        T.Text(u"note", kStoryFootnotes);
        TField& header = T.Field(kFieldHeaderFooter);
        TPar* par = T.Doc.AddPar(kStoryHeaderFooter);
        test::Fill(*par, {T.Start(header), Txt(u"Header"), test::EndMark(), T.End(header)});
        Header = &header;
    }
    std::vector<TDocRange> Selected() { return RangesOf(*T.Doc.Selection); }
    // Replaces the selection first, so that one test can invert several ranges in turn without the
    // previous result leaking in.
    std::vector<TDocRange> Inverted(const TDocRange& selected) {
        T.Doc.SelectDocRange(selected, 0);
        InvertSelection(T.Doc);
        return Selected();
    }

    test::TCaretDoc T;
    TField* Header = nullptr;
};

TEST_F(SelectionCommandsTest, SelectAllTakesTheCurrentStory) {
    SelectAll(T.Doc);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(0, 0, 2, 4)});
    // The caret alone decides the story here: in paragraph 3 it makes the footnote the one to
    // select.
    T.Doc.PlaceCaretAtPos(P(3, 1), kCaretCollapse);
    SelectAll(T.Doc);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(3, 0, 3, 5)});
    // While the header is edited: the header text only.
    Header->Range = R(4, 0, 4, 7);
    T.Doc.HeaderFooterText = Header;
    T.Doc.PlaceCaretAtPos(P(4, 1), kCaretCollapse);
    SelectAll(T.Doc);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(4, 0, 4, 7)});
    T.Doc.HeaderFooterText = nullptr;
}

TEST_F(SelectionCommandsTest, InvertingASelection) {
    // Offsets 1 to 3 of "ghij" are selected, which leaves two pieces: from the story's start to
    // (1, 1) and from (1, 3) to the story's end at (2, 4).
    EXPECT_EQ(Inverted(R(1, 1, 1, 3)), (std::vector<TDocRange>{R(0, 0, 1, 1), R(1, 3, 2, 4)}));
    // The empty gap before a range at the story's start is dropped.
    EXPECT_EQ(Inverted(R(0, 0, 0, 3)), std::vector<TDocRange>{R(0, 3, 2, 4)});
    // No gap begins behind an end mark.
    EXPECT_EQ(Inverted(R(0, 2, 0, 7)), (std::vector<TDocRange>{R(0, 0, 0, 2), R(1, 0, 2, 4)}));
    EXPECT_GT(T.Doc.ViewRequests.WholeRepaints, 0);
    // Everything selected: nothing is left.
    SelectAll(T.Doc);
    InvertSelection(T.Doc);
    EXPECT_FALSE(T.Doc.HasSelection());
}

TEST_F(SelectionCommandsTest, AlternateSlotsSwapWithTheSelection) {
    T.Doc.SelectRange(1, 0, 0, 2, 1);
    EXPECT_TRUE(T.Doc.SelectionSlotShown(0));
    EXPECT_FALSE(T.Doc.SelectionSlotShown(1));
    EXPECT_FALSE(T.Doc.SelectionSlotShown(3));

    // Slot numbers start at 1 for the stored fragments: slot 1 is SelectionSlots[0] and slot 2 is
    // SelectionSlots[1].
    T.Doc.SelectionSlots[0].Fragment->SetRange(2, 0, 2, 1);
    T.Doc.RememberedRanges.Add(1);
    // The query itself puts the slot's range into the selection when it returns true, so each such
    // call is paired with a SwapSelectionSlot that brings the former selection back.
    ASSERT_TRUE(T.Doc.SelectionSlotShown(1));
    EXPECT_TRUE(T.Doc.State(kStateSlotSwapped));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(2, 0, 2, 1)});
    T.Doc.SwapSelectionSlot(1);
    EXPECT_FALSE(T.Doc.State(kStateSlotSwapped));
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 1, 2)});

    // Slot 2: the remembered fragment without the range selected last.
    TCompoundFragment& remembered = *T.Doc.SelectionSlots[1].Fragment;
    remembered.SetRange(0, 0, 0, 3);
    remembered.Add(R(1, 0, 1, 2));
    T.Doc.RememberedRangeMode = kRememberedRangeMode;
    ASSERT_TRUE(T.Doc.SelectionSlotShown(2));
    // Of the two remembered ranges, (1, 0) to (1, 2) is the current selection, so only the first
    // is left to show.
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(0, 0, 0, 3)});
    T.Doc.SwapSelectionSlot(2);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 1, 2)});

    // With nothing selected the slot swaps back as well.
    T.Doc.ClearSelection(0);
    ASSERT_TRUE(T.Doc.SelectionSlotShown(2));
    EXPECT_EQ(Selected(), (std::vector<TDocRange>{R(0, 0, 0, 3), R(1, 0, 1, 2)}));
    T.Doc.SwapSelectionSlot(2);
    EXPECT_FALSE(T.Doc.HasSelection());
    EXPECT_FALSE(T.Doc.State(kStateSlotSwapped));

    T.Doc.SelectionPanelListsDoc = true;
    EXPECT_FALSE(T.Doc.SelectionSlotShown(2));  // slot 3 is shown instead
    EXPECT_TRUE(T.Doc.SelectionSlotShown(3));
    T.Doc.SwapSelectionSlot(3);
    // The query takes 0 to 3 and throws on 4. Slot 0 can be queried but not swapped.
    EXPECT_THROW(T.Doc.SelectionSlotShown(4), Exception);
    EXPECT_THROW(T.Doc.SwapSelectionSlot(0), Exception);
}

TEST_F(SelectionCommandsTest, ShowingMoreSelectionsWhenAllAreVisibleChangesNothing) {
    T.Doc.SelectRange(1, 0, 0, 2, 1);
    // Placed without kCaretCollapse, the caret leaves the selection as it is.
    T.Doc.PlaceCaretAtPos(P(1, 2), 0);
    // Read after the caret is placed, so that only scrolls asked for by ShowMoreSelections would
    // change the count.
    const int32_t scrolls = T.Doc.ViewRequests.CaretScrolls;
    EXPECT_TRUE(AllSelectionsVisible(T.Doc));
    EXPECT_FALSE(NoSelectionVisible(T.Doc));
    T.Doc.ShowMoreSelections();
    EXPECT_EQ(T.Doc.Caret, P(1, 2));
    EXPECT_EQ(T.Doc.ViewRequests.CaretScrolls, scrolls);
    EXPECT_EQ(Selected(), std::vector<TDocRange>{R(1, 0, 1, 2)});
    T.Doc.ClearSelection(0);
    // With no ranges at all, "all visible" and "none visible" both hold.
    EXPECT_TRUE(AllSelectionsVisible(T.Doc));
    EXPECT_TRUE(NoSelectionVisible(T.Doc));
}

}  // namespace
}  // namespace vlx
