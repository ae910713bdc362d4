/*
 * Exercises the layout tree of a page (page, region, column, story and the boxes below) and the
 * pools its boxes come from. Growth requests and coordinate sums travel from a box up through its
 * parents, while releases and snapshot restores work down from the page. The box pools outlive a
 * single test, so free counts are compared with a reading taken earlier in the same test and not
 * with fixed numbers. Lines and shapes are referred to by boxes but not owned by them: releasing a
 * page detaches them, and a test that made a line with new still has to release it.
 */
#include "document/layout/box.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::TPageTree;

// The tree is a chain of page, region, column and story. The page is its root, so its own Parent
// and Page stay null while the boxes below point at it. ColumnBox searches upwards, which is why
// the story finds the column but the region, lying above the column, finds nothing. A box does not
// count as its own ancestor.
TEST(BoxTest, AcquireLinksTheChildToItsParentPageAndDocument) {
    TPageTree t;
    EXPECT_EQ(t.Page->Doc, &t.Doc);
    EXPECT_EQ(t.Page->Parent, nullptr);
    EXPECT_EQ(t.Page->Page, nullptr);
    EXPECT_EQ(t.Region->Page, t.Page);
    EXPECT_EQ(t.Story->Page, t.Page);
    EXPECT_EQ(t.Story->Parent, t.Column);
    EXPECT_EQ(t.Story->Doc, &t.Doc);
    EXPECT_EQ(t.Story->ColumnBox(), t.Column);
    EXPECT_EQ(t.Story->StoryContainer(), t.Column);
    EXPECT_EQ(t.Region->ColumnBox(), nullptr);
    EXPECT_TRUE(t.Story->HasAncestor(t.Page));
    EXPECT_FALSE(t.Story->HasAncestor(t.Story));
}

TEST(BoxTest, ReleasingAPageReturnsItsTreeAndTheSamePageComesBackCleared) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    // These fields get values other than their cleared ones, so that a field the pool forgets to
    // reset shows up when the page is acquired again.
    page->Flags = kBoxKeepShapes;
    page->NextFootnote = 7;
    page->HiddenTop = 300;
    page->PendingFootnotes = std::make_unique<TCompoundFragment>();
    TShape shape(&doc);
    shape.Page = page;
    page->Shapes.Add(&shape);
    page->ShapeRects.push_back({1, 2, 3, 4});
    TBox* child = AddBox(*page, kBoxRegion, {0, 0, 100, 100});
    AddBox(*child, kBoxColumn, {0, 0, 100, 100});
    // Read after the tree is built, so the differences below come from Release alone: two plain
    // boxes, the region and the column inside it, and one page.
    const int32_t freeBoxes = BoxPoolFreeCount(kKindBox);
    const int32_t freePages = BoxPoolFreeCount(kKindPage);

    page->Release();
    EXPECT_EQ(BoxPoolFreeCount(kKindBox), freeBoxes + 2);
    EXPECT_EQ(BoxPoolFreeCount(kKindPage), freePages + 1);
    // The page may still be read here because Release puts the object back in its pool instead of
    // freeing it.
    EXPECT_EQ(page->Count, 0);
    EXPECT_EQ(page->Shapes.Count, 0);
    EXPECT_EQ(shape.Page, nullptr);  // its shapes are placed on no page
    EXPECT_TRUE(page->ShapeRects.empty());

    TPage* again = TPage::Acquire(doc);
    EXPECT_EQ(again, page);
    EXPECT_EQ(again->Flags, 0u);
    EXPECT_EQ(again->Story, kNoStory);
    EXPECT_EQ(again->NextFootnote, 0);
    EXPECT_EQ(again->HiddenTop, 0);
    EXPECT_EQ(again->PendingFootnotes, nullptr);
    EXPECT_EQ(again->MaxHeight, kUnlimitedHeight);
    // Acquire sets the parent but does not enter the box among its children; AddChild does that.
    // The page would therefore not release this box along with itself, and it needs its own
    // Release.
    TBox* box = TBox::Acquire(*again, kKindBox);
    EXPECT_EQ(box->Flags, 0u);
    EXPECT_EQ(box->Bounds, TRect{});
    box->Release();
    again->Release();
}

TEST(BoxTest, AReusedCellBoxForgetsItsColumnRowAndCell) {
    TPageTree t;
    TTableRow row;
    auto* cell = static_cast<TCellBox*>(AddBox(*t.Story, kBoxCell, {}, kKindCellBox));
    cell->Row = &row;
    cell->Cell = &row.Cells[0];
    cell->MergeLastRow = 3;
    cell->Column = 2;
    // Takes the cell out of the story's children before it goes back to the pool; otherwise the
    // story would still list a box that the next Acquire may hand to someone else.
    t.Story->Delete(0);
    cell->Release();
    auto* again = static_cast<TCellBox*>(TBox::Acquire(*t.Story, kKindCellBox));
    EXPECT_EQ(again, cell);
    // The cleared Column is kNoStory, whereas MergeLastRow goes back to 0.
    EXPECT_EQ(again->Column, kNoStory);
    EXPECT_EQ(again->Row, nullptr);
    EXPECT_EQ(again->Cell, nullptr);
    EXPECT_EQ(again->MergeLastRow, 0);
    again->Release();
}

TEST(BoxTest, APoolWhoseSlotsAreFullDoublesThemWhenABoxComesBack) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    const int32_t slots = BoxPoolSlots(kKindTableBox);
    // One box more than the pool has slots. With 8 slots, for example, 9 boxes come back and the
    // ninth finds the slots full, so they double to 16. The free count of exactly 9 also shows
    // that boxes already lying in the pool were used up before new ones were made.
    const int32_t needed = slots + 1;
    for (int32_t i = 0; i < needed; ++i) page->AddChild(TBox::Acquire(*page, kKindTableBox));
    page->Release();
    EXPECT_EQ(BoxPoolSlots(kKindTableBox), slots * 2);
    EXPECT_EQ(BoxPoolFreeCount(kKindTableBox), needed);
}

TEST(BoxTest, LinesReferToTheirBoxAndReleasingEitherSideDetachesThem) {
    TPageTree t;
    TLine* first = new TLine;
    TLine* second = new TLine;
    t.Story->AddLine(first);
    t.Story->AddLine(second);
    EXPECT_EQ(first->Box, t.Story);
    EXPECT_EQ(second->BoxIndex, 1);
    EXPECT_FALSE(t.Page->IsEmpty());
    EXPECT_EQ(t.Page->FirstLine(), first);
    EXPECT_EQ(t.Page->LastLine(), second);
    EXPECT_EQ(t.Page->LineCount(), 2);
    // The argument is a mask of stories. Both lines lie in the tree's story box, which is not
    // story 1, so none is counted.
    EXPECT_EQ(t.Page->LineCount(StoryBit(1)), 0);

    // A released line leaves an empty slot behind.
    second->Release();
    // Count is the number of slots, not of lines: it stays 2 after the release, while LastLine and
    // LineCount pass over the empty slot. Code that walks Lines must expect null entries.
    EXPECT_EQ(t.Story->Lines.Count, 2);
    EXPECT_EQ(t.Page->LastLine(), first);
    EXPECT_EQ(t.Page->LineCount(), 1);

    t.Page->Release();
    // The page is back in its pool, so the tree must not go on holding it.
    t.Page = nullptr;
    EXPECT_EQ(first->Box, nullptr);
    first->Release();
}

TEST(BoxTest, AParagraphFormattedAgainTakesItsOldLinesOutOfTheirBox) {
    TPageTree t;
    TPar* par = t.Doc.Par(0);
    par->AppendText(u"A paragraph laid into a box and then formatted again.");
    // Formats the paragraph at a width of 9360; the second call below uses 4000, which replaces
    // the lines made here.
    par->FormatLines(0, 9360, nullptr);
    ASSERT_GT(par->LineCount(), 0);
    TLine* placed = par->LineAt(0);
    t.Story->AddLine(placed);
    ASSERT_EQ(t.Page->LineCount(), 1);

    // The old lines go back to the pool and may be reused by any paragraph:
    // the box must not go on holding one.
    par->FormatLines(0, 4000, nullptr);
    EXPECT_EQ(t.Page->LineCount(), 0);
    EXPECT_EQ(t.Story->LineAt(0), nullptr);
    // The new lines may be the very objects that were just given back, so a stale Box pointer
    // would show here.
    for (int32_t i = 0; i < par->LineCount(); ++i) EXPECT_EQ(par->LineAt(i)->Box, nullptr);
}

TEST(BoxTest, RestoringASnapshotCutsLinesBackAndReleasesNewerBoxes) {
    TPageTree t;
    TLine* kept = new TLine;
    TLine* dropped = new TLine;
    t.Story->AddLine(kept);
    t.Story->Bounds.Bottom = 240;
    t.Story->ContentHeight = 240;
    t.Page->NextFootnote = 3;
    // Records one line in the story, a height of 240, footnote 3, nothing pending, no shapes and a
    // single child in the column. Everything changed from here on has to be undone by the restore.
    t.Page->PushSnapshot();

    t.Story->AddLine(dropped);
    t.Story->Bounds.Bottom = 480;
    t.Story->ContentHeight = 480;
    t.Page->NextFootnote = 4;
    t.Page->PendingFootnotes = std::make_unique<TCompoundFragment>();
    TShape shape(&t.Doc);
    t.Page->Shapes.Add(&shape);
    TBox* later = AddBox(*t.Column, kBoxStory, {0, 480, 9360, 600});
    AddBox(*later, kBoxText, {});
    // Read once the later story box and its text box exist; the restore has to give back both,
    // hence the + 2 below.
    const int32_t freeBoxes = BoxPoolFreeCount(kKindBox);

    // The second pass restores a tree that is already in the recorded state. It must change
    // nothing, and above all not release the two newer boxes again, so the free count stays at +
    // 2.
    for (int pass = 0; pass < 2; ++pass) {  // the snapshot stays on the stack
        SCOPED_TRACE(pass);
        t.Page->RestoreSnapshot();
        EXPECT_EQ(t.Story->Lines.Count, 1);
        EXPECT_EQ(dropped->Box, nullptr);
        EXPECT_EQ(kept->Box, t.Story);
        EXPECT_EQ(t.Story->Bounds.Bottom, 240);
        EXPECT_EQ(t.Story->ContentHeight, 240);
        EXPECT_EQ(t.Page->NextFootnote, 3);
        EXPECT_EQ(t.Page->PendingFootnotes, nullptr);
        EXPECT_EQ(t.Page->Shapes.Count, 0);
        EXPECT_EQ(t.Column->ChildCount(), 1);
        EXPECT_EQ(BoxPoolFreeCount(kKindBox), freeBoxes + 2);
    }
    ASSERT_EQ(t.Page->Snapshots.size(), 1u);
    t.Page->PopSnapshot();
    EXPECT_TRUE(t.Page->Snapshots.empty());

    // With kBoxKeepShapes the shapes placed since stay; a dropped snapshot leaves the stack.
    t.Page->PushSnapshot();
    // The snapshot just pushed recorded no shapes, so without the flag the restore would cut the
    // list back to 0, as it did above.
    t.Page->Flags |= kBoxKeepShapes;
    t.Page->Shapes.Add(&shape);
    t.Page->RestoreSnapshot();
    EXPECT_EQ(t.Page->Shapes.Count, 1);
    t.Page->PushSnapshot();
    // Drops the older of two snapshots, showing that one can be removed from beneath the top of
    // the stack.
    t.Page->DropSnapshot(t.Page->Snapshots.front().get());
    EXPECT_EQ(t.Page->Snapshots.size(), 1u);
    t.Page->Release();
    EXPECT_TRUE(t.Page->Snapshots.empty());
    t.Page = nullptr;
    // Both lines are detached by now, dropped by the restore and kept by the page's release, but
    // neither was freed.
    kept->Release();
    dropped->Release();
}

// StoryBox goes by the column that the box lies in, so it can be asked of the story itself. Story
// 0 exists and is returned; story 1 is missing and is appended as the column's second child, with
// the column's width and its left and right insets. A box outside any column, such as the region,
// gets null.
TEST(BoxTest, StoryBoxFindsOrAppendsTheColumnsStory) {
    TPageTree t;
    t.Column->Insets = {120, 0, 240, 0};
    EXPECT_EQ(t.Story->StoryBox(0), t.Story);
    TBox* notes = t.Story->StoryBox(1);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(t.Column->Child(1), notes);
    EXPECT_EQ(notes->Flags, uint32_t(kBoxStory));
    EXPECT_EQ(notes->Width(), t.Column->Width());
    EXPECT_EQ(notes->Insets.Left, 120);
    EXPECT_EQ(notes->Insets.Right, 240);
    EXPECT_EQ(t.Region->StoryBox(1), nullptr);
}

// Each sum takes in the corners of the box and its parents up to, but not including, the ancestor.
// In device units the story's (1, 1) gains 96 across from the column and 96 down from the region,
// giving (97, 97); the page's own (10, 2000) is left out. DocOrigin does include the page: 96 + 10
// = 106 and 96 + 2000 = 2096.
TEST(BoxTest, OffsetsAddTheCornersBelowTheAncestor) {
    TPageTree t;
    t.Page->DeviceBounds = {10, 2000, 826, 3056};
    t.Region->DeviceBounds = {0, 96, 816, 96};
    t.Column->DeviceBounds = {96, 0, 720, 0};
    EXPECT_EQ(t.Story->PointToPage({5, 6}), (TPoint{1445, 1446}));
    EXPECT_EQ(t.Story->OffsetToAncestor({5, 6}, t.Region), (TPoint{1445, 6}));
    EXPECT_EQ(t.Story->DeviceOffsetToAncestor({1, 1}, t.Page), (TPoint{97, 97}));
    EXPECT_EQ(t.Story->DocOrigin(), (TPoint{106, 2096}));
}

TEST(BoxTest, StackingPlacesChildrenFromTheTopTheBottomOrTheCentre) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    TCellBox* cell = static_cast<TCellBox*>(AddBox(*page, kBoxCell | kBoxStory, {0, 0, 1000, 1000}, kKindCellBox));
    cell->Insets = {0, 100, 0, 50};
    // Only the heights of the two children matter, 200 and 101; stacking replaces their tops, and
    // b follows directly below a.
    TBox* a = AddBox(*cell, kBoxText, {0, 7, 100, 207});
    TBox* b = AddBox(*cell, kBoxText, {0, 300, 100, 401});
    TTableRow row;
    cell->Row = &row;
    cell->Cell = &row.Cells[0];

    // The insets leave 100 to 950 for content. Alignment 0 starts at 100. Alignment 2 ends at 950,
    // so a starts at 950 - 301 = 649. Alignment 1 adds half of the free space to the top inset:
    // 100 + 274 = 374.
    struct Case {
        uint8_t alignment;
        int32_t aTop, bTop, bBottom;
    } const cases[] = {
            {0, 100, 300, 401},
            {2, 649, 849, 950},
            // Inner height 850 less 301 of content: 549, halved toward zero.
            {1, 374, 574, 675},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        row.Cells[0].VerticalAlignment = c.alignment;
        cell->ApplyCellAlignment();
        EXPECT_EQ(a->Bounds.Top, c.aTop);
        EXPECT_EQ(b->Bounds.Top, c.bTop);
        EXPECT_EQ(b->Bounds.Bottom, c.bBottom);
    }
    // Content taller than the inner height: the negative half rounds toward zero too.
    cell->Bounds.Bottom = 400;
    row.Cells[0].VerticalAlignment = 1;
    cell->ApplyCellAlignment();
    // The inner height is now 250, which is 51 less than the content. Half of -51 is -25, so a
    // starts at 75, above the top inset.
    EXPECT_EQ(a->Bounds.Top, 100 + (400 - 150 - 301) / 2);
    EXPECT_EQ(a->Bounds.Top, 75);

    b->Story = 1;
    a->Story = 3;
    cell->StackStoryChildren();
    EXPECT_EQ(a->Bounds.Top, 100);
    // The 275 is left over from the centred stacking: a started at 75 and is 200 high.
    EXPECT_EQ(b->Bounds.Top, 275);  // story 1 is left where it was
    page->Release();
}

// Cell boxes point at their row's cells: growing a row keeps every cell
// where it is, and a copy of a shorter row reads default cells beyond its end.
TEST(BoxTest, RowCellsStayInPlaceAsTheRowGrowsAndCopiesReadDefaultsBeyondTheirEnd) {
    TRowCells cells;
    std::vector<const TTableCell*> at;
    // Writing through the non-const index lengthens the row; the addresses collected on the way
    // are compared once the row has its full length.
    for (int32_t c = 0; c < kMaxRowCells; ++c) {
        cells[c].RightEdge = 100 * (c + 1);
        at.push_back(&cells[c]);
    }
    for (int32_t c = 0; c < kMaxRowCells; ++c) {
        EXPECT_EQ(&cells[c], at[size_t(c)]) << c;
        EXPECT_EQ(cells[c].RightEdge, 100 * (c + 1)) << c;
    }
    TRowCells shorter;
    shorter[2].RightEdge = 7;
    cells = shorter;
    // Reading through a const reference uses the access that cannot lengthen the row, so an index
    // past the end has to yield a default cell.
    const TRowCells& read = cells;
    EXPECT_EQ(read[2].RightEdge, 7);
    EXPECT_EQ(read[0].RightEdge, 0);
    for (const int32_t c : {3, 40, kMaxRowCells - 1}) {
        EXPECT_EQ(read[c].RightEdge, 0) << c;
        EXPECT_EQ(read[c].Span, 1) << c;
    }
    // Cell 40 held 4100 before the assignment. Its address survives the copy of the shorter row,
    // but its contents are back to the default.
    EXPECT_EQ(&cells[40], at[40]);
    EXPECT_EQ(cells[40].RightEdge, 0);
}

// A cell stores only its right edge; its left edge is the right edge of the cell before it, or the
// row's LeftEdge for cell 0. The edges come from Row and Index, and the box's Cell pointer is
// never set here. The row-end box has no cell, so both edges come back as kNoCellEdge.
TEST(BoxTest, CellEdgesUseTheRowsLeftEdgeForTheFirstCell) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    TTableRow row;
    row.LeftEdge = -108;
    row.Cells[0].RightEdge = 2000;
    row.Cells[1].RightEdge = 4500;
    TCellBox* cell = static_cast<TCellBox*>(AddBox(*page, kBoxCell, {}, kKindCellBox));
    cell->Row = &row;
    cell->Index = 0;
    int32_t left = 0, right = 0;
    cell->CellEdges(left, right);
    EXPECT_EQ(left, -108);
    EXPECT_EQ(right, 2000);
    cell->Index = 1;
    cell->CellEdges(left, right);
    EXPECT_EQ(left, 2000);
    EXPECT_EQ(right, 4500);
    cell->Index = -1;
    cell->Flags |= kBoxRowEnd;
    cell->CellEdges(left, right);
    EXPECT_EQ(left, kNoCellEdge);
    EXPECT_EQ(right, kNoCellEdge);
    page->Release();
}

TEST(BoxTest, GrowChildFailsPastMaxHeightUnlessForcedAndThenGrantsWhatIsLeft) {
    TPageTree t;
    t.Column->MaxHeight = 1000;
    int32_t granted = 0;
    ASSERT_TRUE(t.Column->GrowChild(*t.Story, 600, false, granted));
    EXPECT_EQ(granted, 600);
    EXPECT_EQ(t.Story->Height(), 600);
    EXPECT_EQ(t.Column->Height(), 600);  // the column asked its region, which asked the page
    EXPECT_EQ(t.Region->Height(), 600);

    // 600 + 500 would pass the limit of 1000. An unforced request is granted in full or not at
    // all, and a refusal leaves the heights as they were.
    EXPECT_FALSE(t.Column->GrowChild(*t.Story, 500, false, granted));
    EXPECT_EQ(t.Story->Height(), 600);

    // Forced, the request is cut to what remains: 1000 - 600 = 400.
    EXPECT_TRUE(t.Column->GrowChild(*t.Story, 500, true, granted));
    EXPECT_EQ(granted, 400);
    EXPECT_EQ(t.Story->Height(), 1000);
    EXPECT_EQ(t.Column->Height(), 1000);

    // With nothing left, even a forced request fails, so callers cannot take success for granted.
    EXPECT_FALSE(t.Column->GrowChild(*t.Story, 10, true, granted));
    EXPECT_EQ(t.Story->Height(), 1000);

    // While cell content is laid out, every growth is forced.
    t.Doc.PushState(kStateCellBoxLayout);
    EXPECT_FALSE(t.Column->GrowChild(*t.Story, 10, false, granted));
    // Makes room for 5 more. The request for 10 is not forced by its argument, yet it is cut to 5
    // instead of refused, because the state pushed above forces it.
    t.Column->MaxHeight = 1005;
    EXPECT_TRUE(t.Column->GrowChild(*t.Story, 10, false, granted));
    EXPECT_EQ(granted, 5);
    t.Doc.PopState();
}

TEST(BoxTest, ACellOfExactRowHeightGrowsToItOnceAndNeverBeyond) {
    TPageTree t;
    TTableRow row;
    // A negative HeightRule is an exact height, a positive one a minimum. The first growth takes
    // the cell, and the table around it, straight to 500 although the text needs 200. Later the
    // text reaches 200 + 700 = 900 and overhangs the cell, which stays at 500.
    row.HeightRule = -500;
    TBox* table = AddBox(*t.Story, kBoxTable, {0, 0, 9360, 0}, kKindTableBox);
    auto* cell = static_cast<TCellBox*>(AddBox(*table, kBoxCell | kBoxStory, {0, 0, 2000, 0}, kKindCellBox));
    cell->Row = &row;
    TBox* text = AddBox(*cell, kBoxText, {0, 0, 2000, 0});

    int32_t granted = 0;
    ASSERT_TRUE(cell->GrowChild(*text, 200, false, granted));
    EXPECT_EQ(cell->Height(), 500);
    EXPECT_EQ(table->Height(), 500);
    EXPECT_EQ(text->Height(), 200);
    ASSERT_TRUE(cell->GrowChild(*text, 700, false, granted));
    EXPECT_EQ(cell->Height(), 500);
    EXPECT_EQ(text->Height(), 900);

    // An at-least height only raises the first growth.
    row.HeightRule = 300;
    TBox* other = AddBox(*table, kBoxCell | kBoxStory, {2000, 0, 4000, 0}, kKindCellBox);
    auto* second = static_cast<TCellBox*>(other);
    second->Row = &row;
    TBox* inner = AddBox(*second, kBoxText, {0, 0, 2000, 0});
    ASSERT_TRUE(second->GrowChild(*inner, 100, false, granted));
    EXPECT_EQ(second->Height(), 300);
    // The inner box goes from 100 to 500. The cell already stands at 300, so it grows by the
    // missing 200 and not by the 400 asked for.
    ASSERT_TRUE(second->GrowChild(*inner, 400, false, granted));
    EXPECT_EQ(second->Height(), 500);
}

TEST(BoxTest, AGrowthThePageCannotGiveFailsUnlessForced) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    page->Bounds = {0, 0, 1000, 1000};
    TBox* text = AddBox(*page, kBoxText, {0, 0, 1000, 900});
    TBox* line = AddBox(*text, 0, {0, 0, 1000, 900});
    int32_t granted = 0;
    // The text box needs 200 more than it has; the page (no parent) cannot give it.
    EXPECT_FALSE(text->GrowChild(*line, 200, false, granted));
    EXPECT_EQ(line->Height(), 900);
    // Forced, the page grants 200 but moves the text box only by what fits.
    EXPECT_TRUE(text->GrowChild(*line, 200, true, granted));
    // The text box had 900 and the page had 100 left, so it stops at 1000, while the line gets its
    // full 200 and ends 100 below it.
    EXPECT_EQ(text->Height(), 1000);
    EXPECT_EQ(line->Height(), 1100);
    page->Release();
}

}  // namespace
}  // namespace vlx
