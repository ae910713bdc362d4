#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/position_test_support.h"
#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::PlaceLine;
using test::TPageTree;
using testing_support::R;

TEST(BoxQueries, AnEmptyBoxIsAtTheTopOfItsPageOnlyWhenNothingStandsAboveIt) {
    TPageTree t;
    TBox* first = AddBox(*t.Story, kBoxText, {0, 0, 9360, 0});
    TBox* second = AddBox(*t.Story, kBoxText, {0, 0, 9360, 0});
    EXPECT_TRUE(t.Story->IsAtTopOfPage());
    EXPECT_TRUE(first->IsAtTopOfPage());
    EXPECT_FALSE(second->IsAtTopOfPage());  // not its parent's first child

    PlaceLine(*first, 0, 0, 240);
    EXPECT_FALSE(first->IsAtTopOfPage());  // holds a line
    EXPECT_FALSE(t.Story->IsAtTopOfPage());

    // A header box before the region does not count; another region does.
    TPageTree u;
    u.Page->Delete(0);
    AddBox(*u.Page, kBoxStory, {0, 720, 12240, 1000});
    u.Page->AddChild(u.Region);
    EXPECT_TRUE(u.Story->IsAtTopOfPage());
    u.Page->Delete(1);
    AddBox(*u.Page, kBoxRegion, {0, 1440, 12240, 3000});
    u.Page->AddChild(u.Region);
    EXPECT_FALSE(u.Story->IsAtTopOfPage());
}

TEST(BoxQueries, ACellIsAtTheTopWhenNoOtherCellOfItsTableBoxStartsHigher) {
    TPageTree t;
    TBox* table = AddBox(*t.Story, kBoxTable, {0, 0, 9360, 800}, kKindTableBox);
    TBox* a = AddBox(*table, kBoxCell | kBoxStory, {0, 0, 3000, 400}, kKindCellBox);
    TBox* b = AddBox(*table, kBoxCell | kBoxStory, {3000, 0, 6000, 400}, kKindCellBox);
    TBox* below = AddBox(*table, kBoxCell | kBoxStory, {0, 400, 3000, 800}, kKindCellBox);
    TBox* content = AddBox(*b, kBoxText, {0, 0, 3000, 0});
    EXPECT_TRUE(a->IsAtTopOfPage());
    EXPECT_TRUE(b->IsAtTopOfPage());  // second child, but level with the first
    EXPECT_TRUE(content->IsAtTopOfPage());
    EXPECT_FALSE(below->IsAtTopOfPage());
}

TEST(BoxQueries, TextWidthFollowsTheViewMode) {
    TPageTree t;
    t.Doc.AddPar(kStoryMain)->Format.InTable = 1;  // paragraph 1, in a table
    TBox* text = AddBox(*t.Story, kBoxText, {0, 0, 5000, 0});
    text->Insets = {100, 0, 300, 0};
    TSection& section = *t.Doc.FirstSection();
    section.PageParams[kTextWidth] = 8000;
    TDocFormBase form(t.Doc);
    form.TextWidth = 6500;

    struct TCase {
        uint8_t viewMode;
        bool window;
        int32_t par;
        int32_t width;
    };
    const TCase cases[] = {
            {kViewPrintLayout, false, 0, 4600},                                 // the box less its side insets
            {kViewDraft, true, 0, 8000},                                        // the section's text width
            {kViewDraftWrapped, true, 0, 6500},                                 // the window's
            {kViewDraftWrapped, false, 0, 8000}, {kViewDraft, false, 1, 4600},  // table paragraphs fill their cell box
            {kViewDraftWrapped, true, 1, 4600},
    };
    for (const TCase& c : cases) {
        t.Doc.ViewMode = c.viewMode;
        t.Doc.Form = c.window ? &form : nullptr;
        EXPECT_EQ(text->TextWidth(c.par), c.width) << "view mode " << int(c.viewMode) << " paragraph " << c.par;
    }
    t.Doc.Form = nullptr;
}

TEST(BoxQueries, LinesOfATreeByParagraphStorySectionAndOrdinal) {
    TPageTree t;
    for (int32_t i = 0; i < 3; ++i) t.Doc.AddPar(kStoryMain);  // paragraphs 0..3
    t.Doc.AddPar(kStoryHeaderFooter);                          // paragraph 4
    TBox* header = AddBox(*t.Page, kBoxStory | kBoxText, {1440, 720, 10800, 1200});
    header->Story = kStoryHeaderFooter;
    TBox* first = AddBox(*t.Story, kBoxText, {0, 0, 9360, 480});
    TBox* second = AddBox(*t.Story, kBoxText, {0, 480, 9360, 960});
    EXPECT_EQ(t.Page->SectionOfBox(), nullptr);  // no line yet

    PlaceLine(*first, 1, 0, 240);
    PlaceLine(*first, 1, 240, 240);
    TLine& third = PlaceLine(*second, 2, 0, 240);
    TLine& headerLine = PlaceLine(*header, 4, 0, 240);
    TLine& thirdOfTwo = PlaceLine(*second, 2, 240, 240);

    EXPECT_TRUE(t.Page->LinesWithinRows(StoryBit(0), R(1, 0, 2, 0)));
    EXPECT_FALSE(t.Page->LinesWithinRows(StoryBit(0), R(2, 0, 3, 0)));
    EXPECT_FALSE(t.Page->LinesWithinRows(0, R(1, 0, 2, 0)));  // the header's paragraph 4
    EXPECT_TRUE(t.Page->LinesWithinRows(StoryBit(3), R(4, 0, 4, 0)));

    EXPECT_EQ(t.Page->FirstLineOfPar(1), 0);
    EXPECT_EQ(second->FirstLineOfPar(2), 0);
    EXPECT_EQ(first->FirstLineOfPar(2), kUnlimitedHeight);
    EXPECT_EQ(t.Page->FirstLineOfPar(0), kUnlimitedHeight);
    EXPECT_EQ(t.Page->FirstLineOfPar(99), kUnlimitedHeight);
    // A box holding the rest of a paragraph starts at a later line.
    second->Lines.Delete(0);
    EXPECT_EQ(second->FirstLineOfPar(2), 1);
    second->Lines.Insert(0, &third);

    EXPECT_EQ(t.Story->SectionOfBox(), t.Doc.FirstSection());
    // Lines of the body and of headers and footers are counted apart.
    EXPECT_EQ(t.Page->LineOrdinal(thirdOfTwo), 3);
    EXPECT_EQ(t.Page->LineOrdinal(headerLine), 0);
    TLine stray;
    EXPECT_EQ(t.Page->LineOrdinal(stray), -1);
}

TEST(BoxQueries, LineNumbersGetTheLeftInsetUpToOneAndAHalfDigits) {
    TPageTree t;
    const int32_t room = LineNumberDigitWidth * 3 / 2;
    t.Story->DeviceInsets.Left = room - 1;
    EXPECT_EQ(t.Story->LineNumberWidth(), room - 1);
    t.Story->DeviceInsets.Left = room + 50;
    EXPECT_EQ(t.Story->LineNumberWidth(), room);
}

// A page over a 2 x 2 table of the document (paragraphs 0, 1 row end 2,
// 3, 4, row end 5): a table box with a cell box per cell, each holding
// one line of its paragraph, and a row-end box.
struct TTablePage {
    test::TCaretDoc T;
    int32_t First = T.Table(2, 2);
    TPageTree Tree{T.Doc};
    TBox* Table = AddBox(*Tree.Story, kBoxTable, {0, 0, 2880, 480}, kKindTableBox);
    TCellBox* Cells[4];
    TCellBox* RowEnd;

    TTablePage() {
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t row = c / 2;
            auto* cell = static_cast<TCellBox*>(AddBox(*Table, kBoxCell | kBoxStory,
                                                       {1440 * (c % 2), 240 * row, 1440 * (c % 2 + 1), 240 * (row + 1)},
                                                       kKindCellBox));
            cell->Row = &T.Row(row);
            cell->Index = c % 2;
            cell->Cell = &cell->Row->Cells[c % 2];
            TBox* text = AddBox(*cell, kBoxText, {0, 0, 1440, 240});
            PlaceLine(*text, First + c + row, 0, 240);
            Cells[c] = cell;
        }
        RowEnd = static_cast<TCellBox*>(
                AddBox(*Table, kBoxCell | kBoxStory | kBoxRowEnd, {2880, 0, 2880, 240}, kKindCellBox));
        RowEnd->Index = -1;
    }
};

TEST(BoxQueries, CellShadingIsTheCellsLightenedForInactiveText) {
    TTablePage p;
    p.Cells[1]->Cell->Shading = 0x000080;  // dark red
    EXPECT_EQ(p.Cells[1]->CellShading(), 0x000080);
    EXPECT_EQ(p.Cells[1]->Child(0)->CellShading(), 0x000080);  // the enclosing cell's
    EXPECT_EQ(p.Cells[0]->CellShading(), kAutoColor);
    EXPECT_EQ(p.RowEnd->CellShading(), kAutoColor);
    EXPECT_EQ(p.Tree.Story->CellShading(), kAutoColor);  // outside cells

    // Header text while the body is edited is inactive: each channel moves
    // 7 tenths of the way to white.
    test::TCaretDoc header;
    header.Text(u"body");
    const int32_t first = header.Table(1, 1, 1440, kStoryHeaderFooter);
    TPageTree tree(header.Doc);
    TBox* table = AddBox(*tree.Story, kBoxTable, {0, 0, 1440, 240}, kKindTableBox);
    auto* cell = static_cast<TCellBox*>(AddBox(*table, kBoxCell | kBoxStory, {0, 0, 1440, 240}, kKindCellBox));
    cell->Row = &header.Row(0);
    cell->Cell = &cell->Row->Cells[0];
    cell->Cell->Shading = 0x000080;
    PlaceLine(*AddBox(*cell, kBoxText, {0, 0, 1440, 240}), first, 0, 240);
    EXPECT_EQ(cell->CellShading(), 0xB2B2D8);
}

TEST(BoxQueries, ACellIsSelectedWhenItsEndLiesInACellSelection) {
    TTablePage p;
    TDoc& doc = p.T.Doc;
    EXPECT_FALSE(p.Cells[0]->CellSelected());  // nothing selected
    doc.Selection->SetRange(0, 0, 1, 5);       // the first row's two cells, whole
    EXPECT_TRUE(p.Cells[0]->CellSelected());
    EXPECT_TRUE(p.Cells[1]->Child(0)->CellSelected());
    EXPECT_FALSE(p.Cells[2]->CellSelected());
    doc.Selection->SetRange(0, 1, 0, 2);  // inside one cell: no cell selection
    EXPECT_FALSE(p.Cells[0]->CellSelected());
}

TEST(BoxQueries, DeviceRectanglesFollowTheZoomAndStayInsideTheParent) {
    TTablePage p;
    TDoc& doc = p.T.Doc;  // 96 pixels an inch: 15 twips a pixel
    TPage& page = *p.Tree.Page;
    page.DeviceBounds = {20, 30, 0, 0};
    p.Tree.Story->Bounds.Bottom = 480;
    p.Tree.Column->Bounds.Bottom = 480;
    p.Tree.Region->Bounds.Bottom = 1440 + 480;
    p.Tree.Story->Insets = {150, 0, 300, 0};
    auto& table = static_cast<TTableBox&>(*p.Table);
    table.Flags |= kBoxTableFirstPart | kBoxTableLastPart;
    table.CellBounds = {0, 0, 2880, 480};
    // Wider than its table box: cut at the parent's right edge.
    p.Cells[3]->Bounds.Right = 6000;
    TTableCell& cell = *p.Cells[0]->Cell;
    cell.Borders[0] = {15, 1, 0, 0, {}};
    cell.Borders[1] = {5, 1, 0, 0, {}};                // thinner than a pixel
    cell.Borders[2] = {30, kNoBorderStyle, 0, 0, {}};  // not drawn
    cell.Borders[3] = {45, 0, 0, 0, {}};

    page.UpdateDeviceRects();
    EXPECT_EQ(page.DeviceBounds, (TRect{20, 30, 20 + 816, 30 + 1056}));  // keeps its place
    EXPECT_EQ(p.Tree.Column->DeviceBounds, (TRect{96, 0, 720, 32}));
    EXPECT_EQ(p.Tree.Story->DeviceInsets, (TRect{10, 0, 20, 0}));
    EXPECT_EQ(p.Cells[2]->DeviceBounds, (TRect{0, 16, 96, 32}));
    EXPECT_EQ(p.Cells[3]->DeviceBounds, (TRect{96, 16, 192, 32}));
    EXPECT_EQ(table.DeviceCellBounds, (TRect{0, 0, 192, 32}));
    const int32_t devices[4] = {cell.Borders[0].Extra[2], cell.Borders[1].Extra[2], cell.Borders[2].Extra[2],
                                cell.Borders[3].Extra[2]};
    EXPECT_EQ(std::vector<int32_t>(devices, devices + 4), (std::vector<int32_t>{1, 1, 0, 0}));

    // The move handle sits above and left of the cells, but the table
    // stands at the column's top-left corner, 96 and 96 pixels into the
    // page: there is room. The size handle hangs below and right.
    const int32_t s = kTableHandleSize;
    EXPECT_EQ(table.MoveHandle, (TRect{-s, -s, 0, 0}));
    EXPECT_EQ(table.SizeHandle, (TRect{192, 32, 192 + s / 2 + 1, 32 + s / 2 + 1}));

    // In draft views the page's top margin is not shown: the handle moves
    // down below it.
    page.Insets.Top = 1440 + 300;
    doc.ViewMode = kViewDraft;
    page.UpdateDeviceRects();
    EXPECT_EQ(table.MoveHandle, (TRect{-s, 20, 0, 20 + s}));
}

TEST(BoxQueries, HitTestingFindsTheBoxUnderThePointOrTheNearest) {
    TTablePage p;
    TPage& page = *p.Tree.Page;
    page.DeviceBounds = {0, 0, 0, 0};
    p.Tree.Story->Bounds.Bottom = 480;
    p.Tree.Column->Bounds.Bottom = 480;
    p.Tree.Region->Bounds.Bottom = 1440 + 480;
    page.UpdateDeviceRects();
    TBox* textOf[4];
    for (int32_t c = 0; c < 4; ++c) textOf[c] = p.Cells[c]->Child(0);
    // The cells start 96 pixels right and 96 down the page, each 96 x 16.
    struct TCase {
        int32_t x, y;
        TStorySet stories;
        int32_t cell;  // -1: none
    };
    const TCase cases[] = {
            {100, 100, 0, 0},             // inside the first cell
            {200, 120, 0, 3},             // inside the fourth
            {500, 100, 0, 1},             // right of the first row: nearest in the row
            {100, 900, 0, 2},             // far below: the nearest of the lowest row
            {100, 100, StoryBit(1), -1},  // no box of the footnotes
    };
    for (const TCase& c : cases) {
        TBox* hit = page.BoxAtPoint(c.x, c.y, c.stories, false);
        EXPECT_EQ(hit, c.cell < 0 ? nullptr : textOf[c.cell]) << c.x << ", " << c.y;
    }
    TBox* hit = page.BoxAtPoint(100, 100, 0, false);
    EXPECT_EQ(hit->Depth, 6);  // page, region, column, story, table, cell, text
    EXPECT_EQ(hit->HitDepth(), 6);
    EXPECT_EQ(p.Cells[1]->HitDepth(), p.Table->Depth);  // missed: its table holds the point

    // Covered cells are never hit; any box counts with anyBox.
    p.Cells[0]->Flags |= kBoxCoveredCell;
    EXPECT_EQ(page.BoxAtPoint(100, 100, 0, false), textOf[2]);
    EXPECT_EQ(page.BoxAtPoint(100, 100, 0, true), p.Table);
}

TEST(BoxQueries, HeaderAndFooterRoomAndShapeRectanglesOnThePage) {
    TPageTree t;
    TPage& page = *t.Page;
    TSection section(&t.Doc);
    section.PageParams[kMarginTop] = 1440;
    section.PageParams[kMarginBottom] = 1000;
    page.Section = &section;
    EXPECT_EQ(page.HeaderBottom(), 1440);
    EXPECT_EQ(page.FooterSpace(), 1000);
    page.HeaderBox = AddBox(page, kBoxStory, {1440, 720, 10800, 1300});
    page.FooterBox = AddBox(page, kBoxStory | kBoxFooter, {1440, 14400, 10800, 15120});
    EXPECT_EQ(page.HeaderBottom(), 1440);
    EXPECT_EQ(page.FooterSpace(), 15840 - 14400);
    page.HeaderBox->Bounds.Bottom = 2000;
    EXPECT_EQ(page.HeaderBottom(), 2000);

    TShape placed(&t.Doc);
    TShape onPage(&t.Doc);
    placed.PlacedAgainst = t.Story;  // 1440 right, 1440 down the page
    page.Shapes.Add(&placed);
    page.Shapes.Add(&onPage);
    placed.Rect = onPage.Rect = {10, 20, 110, 220};
    page.MakeShapeRectsPageRelative();
    EXPECT_EQ(placed.Rect, (TRect{1450, 1460, 1550, 1660}));
    EXPECT_EQ(onPage.Rect, (TRect{10, 20, 110, 220}));
    ASSERT_EQ(page.ShapeRects.size(), 2u);
    EXPECT_EQ(page.ShapeRects[0], placed.Rect);
    EXPECT_EQ(page.ShapeRects[1], onPage.Rect);
    EXPECT_EQ(placed.PlacedAgainst, nullptr);
    page.Shapes.SetCount(0);
    page.Section = nullptr;
}

}  // namespace
}  // namespace vlx
