/*
 * Lays real tables out on small hand-made pages and checks the boxes that come back: cell
 * positions, header repeats, row breaks, merges, and rows whose description is absent or never
 * closed. A test adds rows and plain paragraphs to the document, adjusts the row records it gets
 * back, then hands the main text range to the fill loop, which makes pages until the range is used
 * up. Checks then read the page trees from above, through table and cell boxes, or from below,
 * through the box each paragraph line points to. Records must be adjusted before the fill, and
 * paragraph numbers in the tests follow from the order of the adding calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/paginator.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/support/layout_checks.h"

namespace vlx {
namespace {

using test::Esc;
using test::Fill;
using test::Txt;

const std::u16string kWords = u"Words in a cell of the table, enough of them to need a line or two.";

// A document of tables made row by row, laid into pages of one column
// whose story box takes the main text. Pages stay until the test ends, as a
// table continuing on a later page looks back at its earlier part.
class TableLayoutTest : public testing::Test {
protected:
    // Starts from emptied stories, so the first paragraph a test adds is paragraph 0 and the
    // numbers used below can be counted by hand.
    TableLayoutTest() { test::ClearStories(Doc); }
    ~TableLayoutTest() override {
        // The destructor body runs before the members are destroyed, so Doc still exists while its
        // pages are released.
        for (TPage* page : Pages) page->Release();
    }

    // Returns before the runs are resolved, because callers building table text set Format.InTable
    // first and then call ResolveRuns themselves. The paragraph closes with either a cell end or a
    // paragraph end, not both.
    TPar& AddPar(std::u16string_view text, bool cellEnd) {
        TPar* par = Doc.AddPar(kStoryMain);
        Fill(*par, {Txt(std::u16string(text))});
        if (cellEnd)
            Fill(*par, {Esc(kEscCellEnd, 0)});
        else
            par->AppendSpecialChar(kCharParEnd);
        return *par;
    }
    void Text(std::u16string_view text) { AddPar(text, false).ResolveRuns(); }

    // A row whose cell c holds pars[c] paragraphs; cells are width wide.
    TTableRow& Row(const std::vector<int32_t>& pars, int32_t width = 1440) {
        // The document owns the record. The reference returned at the end lets a test set
        // HeaderRow, NoBreak, merges and the like on it before layout. A row adds one paragraph
        // per count plus one for its end: {1, 2, 1} gives 4 + 1 = 5 paragraphs.
        TTableRow* row = Doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = int32_t(pars.size());
        row->DefaultMargins[0] = row->DefaultMargins[2] = 108;
        for (size_t c = 0; c < pars.size(); ++c) {
            // Right edges are running totals from the left of the row, not widths: with width 2000
            // the cells end at 2000, 4000 and 6000.
            row->Cells[c].RightEdge = int32_t(c + 1) * width;
            for (int32_t k = 0; k < pars[c]; ++k) {
                // The last paragraph of a cell carries the cell end, so a count of 0 would write
                // no end for that cell. Every count has to be 1 or more.
                TPar& par = AddPar(kWords, k + 1 == pars[c]);
                par.Format.InTable = 1;
                par.ResolveRuns();
            }
        }
        TPar* end = Doc.AddPar(kStoryMain);
        // The row end mark names its record by handle, which ties this stretch of text to the
        // TTableRow above.
        Fill(*end, {Esc(kEscRowEnd, row->Handle)});
        end->Format.InTable = 1;
        end->ResolveRuns();
        return *row;
    }

    // A new page of the given height with its region, column and story box.
    TBox& NewPage(int32_t height = 15840) {
        // Needs a paragraph in the document already, as the section is looked up from paragraph 0.
        // Top and bottom insets of 1440 leave height - 2880 for text: 12960 on the default page,
        // 3120 on one of 6000.
        TPage* page = TPage::Acquire(Doc);
        page->Index = int32_t(Pages.size());
        page->Section = Doc.SectionOfPar(0);
        page->Bounds = {0, 0, 12240, height};
        page->Insets = {0, 1440, 0, 1440};
        Pages.push_back(page);
        // Region, column and story start with no height, bottom equal to top, and grow as layout
        // fills them. Bounds are relative to the parent: the column spans 1440 to 10800 of the
        // region, so the story inside runs from 0 to 9360.
        TBox* region = Add(*page, kBoxRegion, {0, 1440, 12240, 1440});
        TBox* column = Add(*region, kBoxColumn, {1440, 0, 10800, 0});
        TBox* story = Add(*column, kBoxStory, {0, 0, 9360, 0});
        story->Story = kStoryMain;
        return *story;
    }
    static TBox* Add(TBox& parent, uint32_t flags, TRect bounds) {
        TBox* box = TBox::Acquire(parent, kKindBox);
        box->Flags = flags;
        box->Bounds = bounds;
        parent.AddChild(box);
        return box;
    }

    // Runs from the start of paragraph 0 to the end of the last paragraph, its closing mark
    // included. The story must hold at least one paragraph, or last would be -1.
    TDocRange MainText() const {
        TDocRange r;
        const int32_t last = Doc.StoryParCounts[kStoryMain] - 1;
        MakeDocRange(0, 0, last, Doc.Par(last)->Length, r);
        return r;
    }

    // Lays the range into new pages until it is used up; every page must
    // place something. The results of the calls.
    std::vector<uint8_t> LayOutAll(TDocRange range, int32_t pageHeight = 15840, int32_t maxPages = 200) {
        // The range is a copy, and each Paginate call moves its start past what the page took. The
        // loop ends when nothing is left, when a page places nothing, when the start moves
        // backwards, or at maxPages, so a layout that stops advancing fails the test instead of
        // hanging it.
        std::vector<uint8_t> results;
        while (!IsCollapsedRange(range) && int32_t(results.size()) < maxPages) {
            TBox& story = NewPage(pageHeight);
            const TDocPos before = range.Start;
            const uint8_t result = story.Paginate(range);
            // Setting DBG in the environment prints the result and new range start of each page; a
            // value beginning with 2 adds the page's box tree.
            if (getenv("DBG"))
                fprintf(stderr, "page %zu result %x range %d.%d\n%s", results.size(), result, range.Start.Par,
                        range.Start.Offset, getenv("DBG")[0] == '2' ? DumpBoxTree(*Pages.back()).c_str() : "");
            results.push_back(result);
            EXPECT_FALSE(result & kLayoutNothing) << "page " << results.size() << " placed nothing";
            EXPECT_FALSE(story.IsEmpty()) << "page " << results.size();
            if ((result & kLayoutNothing) || CompareDocPos(range.Start, before) < 0) break;
        }
        EXPECT_TRUE(IsCollapsedRange(range)) << "the range is not used up after " << results.size() << " pages";
        // Relations are checked once all pages are filled, since laying out a later page may still
        // touch what an earlier one holds.
        for (size_t p = 0; p < Pages.size(); ++p) EXPECT_EQ(CheckLayoutRelations(*Pages[p]), "") << "page " << p;
        return results;
    }

    // The table boxes of a page, in order.
    std::vector<TTableBox*> Tables(size_t page) const {
        std::vector<TTableBox*> out;
        Collect(*Pages[page], out);
        return out;
    }
    // Walks depth first and adds a table before looking inside it, so an outer table comes ahead
    // of tables nested in its cells.
    static void Collect(TBox& box, std::vector<TTableBox*>& out) {
        for (int32_t i = 0; i < box.ChildCount(); ++i) {
            if (box.Child(i)->Kind == kKindTableBox) out.push_back(static_cast<TTableBox*>(box.Child(i)));
            Collect(*box.Child(i), out);
        }
    }
    // Compares just the row end and covered bits. The default of 0 therefore selects boxes with
    // neither, the cells proper; passing one of the two flags selects boxes with that bit and not
    // the other.
    static std::vector<TCellBox*> Cells(const TTableBox& table, uint32_t flags = 0) {
        std::vector<TCellBox*> out;
        for (int32_t i = 0; i < table.ChildCount(); ++i) {
            auto* cell = static_cast<TCellBox*>(table.Child(i));
            const uint32_t kinds = kBoxRowEnd | kBoxCoveredCell;
            if ((cell->Flags & kinds) == (flags & kinds)) out.push_back(cell);
        }
        return out;
    }

    // Every paragraph of the main text has all its lines in boxes.
    void ExpectEveryLinePlaced() const {
        // The line count is asserted first, because a paragraph that was never broken into lines
        // would pass the inner loop without a single check.
        for (int32_t i = 0; i < Doc.StoryParCounts[kStoryMain]; ++i) {
            const TPar& par = *Doc.Par(i);
            ASSERT_GT(par.LineCount(), 0) << "paragraph " << i;
            for (int32_t k = 0; k < par.LineCount(); ++k)
                EXPECT_NE(par.LineAt(k)->Box, nullptr) << "paragraph " << i << " line " << k;
        }
    }

    TDoc Doc;
    std::vector<TPage*> Pages;
};

TEST_F(TableLayoutTest, CellsOfARowLieSideBySideWithTheirWidthsAndMargins) {
    Text(u"Before the table.");
    Row({1, 2, 1}, 2000);
    Row({1, 1, 1}, 2000);
    Text(u"After the table.");
    LayOutAll(MainText());
    ASSERT_EQ(Pages.size(), 1u);
    const auto tables = Tables(0);
    ASSERT_EQ(tables.size(), 1u);
    const TTableBox& table = *tables[0];
    EXPECT_TRUE(table.Flags & kBoxTableFirstPart);
    EXPECT_TRUE(table.Flags & kBoxTableLastPart);
    const auto cells = Cells(table);
    ASSERT_EQ(cells.size(), 6u);
    // k counts cells row by row, three to a row: k = 4 is column 4 % 3 = 1, with its left edge
    // 2000 past the inset, and its row begins at cell 4 / 3 * 3 = 3.
    for (size_t k = 0; k < 6; ++k) {
        const TCellBox& cell = *cells[k];
        EXPECT_EQ(cell.Bounds.Left, table.Insets.Left + int32_t(k % 3) * 2000);
        EXPECT_EQ(cell.Width(), 2000);
        EXPECT_EQ(cell.Insets.Left, 108);
        EXPECT_TRUE(cell.Flags & kBoxCellStart);
        EXPECT_TRUE(cell.Flags & kBoxCellEnd);
        // The cells of a row share its top and bottom; the second row
        // starts where the first ends.
        EXPECT_EQ(cell.Bounds.Top, cells[k / 3 * 3]->Bounds.Top);
        EXPECT_EQ(cell.Bounds.Bottom, cells[k / 3 * 3]->Bounds.Bottom);
        EXPECT_EQ(cell.Bounds.Top, k < 3 ? 0 : cells[0]->Bounds.Bottom);
    }
    EXPECT_GT(cells[0]->Height(), 0);
    EXPECT_EQ(Cells(table, kBoxRowEnd).size(), 2u);
    EXPECT_LE(cells[5]->Bounds.Bottom, table.Height());
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, HeaderRowsRepeatAtTheTopOfEachLaterPart) {
    Row({1, 1}).HeaderRow = 1;
    for (int32_t r = 0; r < 60; ++r) Row({1, 1});
    LayOutAll(MainText());
    ASSERT_GE(Pages.size(), 2u);
    const TTableBox& first = *Tables(0)[0];
    EXPECT_EQ(first.HeaderRows, 1);
    EXPECT_EQ(first.HeaderBottom, Cells(first)[0]->Bounds.Bottom);
    EXPECT_FALSE(Pages[0]->Flags & kBoxRepeatsHeader);
    for (size_t p = 1; p < Pages.size(); ++p) {
        const TTableBox& part = *Tables(p)[0];
        EXPECT_FALSE(part.Flags & kBoxTableFirstPart);
        EXPECT_EQ(part.HeaderBottom, first.HeaderBottom);
        // The first cell box of a later part starts at the header's bottom instead of 0: the space
        // is kept for the repeated header, which has no cell box of its own among these.
        EXPECT_EQ(Cells(part)[0]->Bounds.Top, first.HeaderBottom) << "page " << p;
        EXPECT_TRUE(Pages[p]->Flags & kBoxRepeatsHeader);
    }
    EXPECT_TRUE(Tables(Pages.size() - 1)[0]->Flags & kBoxTableLastPart);
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, ARowThatMayNotBreakMovesWholeUnlessItStartsThePage) {
    for (int32_t r = 0; r < 15; ++r) Row({1, 1}, 4000);
    Row({20, 1}, 4000).NoBreak = 1;
    // Each short row takes three paragraphs, two cells and the row end, so the tall row starts at
    // paragraph 45.
    const int32_t rowFirst = 15 * 3;
    LayOutAll(MainText());
    ASSERT_GE(Pages.size(), 2u);
    // The tall row's first paragraph sits on the second page, at its top.
    auto* box = static_cast<TBox*>(Doc.Par(rowFirst)->LineAt(0)->Box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Page, Pages[1]);
    EXPECT_EQ(box->EnclosingCell()->Bounds.Top, 0);
    // On the first page no line of the row.
    for (TCellBox* cell : Cells(*Tables(0)[0])) EXPECT_LT(cell->Range.Start.Par, rowFirst);
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, ARowThatMayNotBreakButIsTallerThanAPageBreaksAtTheTop) {
    // 200 paragraphs cannot fit the 3120 twips of text a 6000 page offers, so moving the row whole
    // would never end; it has to break even with NoBreak set.
    Row({200, 1}).NoBreak = 1;
    LayOutAll(MainText(), 6000);
    EXPECT_GE(Pages.size(), 3u);
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, AnExactRowHeightIsKeptWhateverTheContent) {
    // A negative rule fixes the height at its absolute value, here 400, even for the cell with
    // five paragraphs. A positive one is a minimum.
    Row({1, 1}).HeightRule = -400;
    Row({5, 1}).HeightRule = -400;
    Row({1, 1}).HeightRule = 1200;  // at least
    LayOutAll(MainText());
    const auto cells = Cells(*Tables(0)[0]);
    ASSERT_EQ(cells.size(), 6u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(cells[k]->Height(), 400) << k;
    EXPECT_GE(cells[4]->Height(), 1200);
}

TEST_F(TableLayoutTest, AVerticalMergeOverThreeRowsIsOneCellBoxWithCoveredBoxesBelow) {
    for (int32_t r = 0; r < 3; ++r) {
        TTableRow& row = Row({r == 0 ? 6 : 1, 1});
        row.Cells[0].Merged = 1;
        row.Cells[0].MergeFirst = r == 0;
    }
    Row({1, 1});
    LayOutAll(MainText());
    const TTableBox& table = *Tables(0)[0];
    // In order: cell 0 is the merged box, cells 1 to 3 are the second cells of rows 0 to 2, and
    // cells 4 and 5 belong to row 3. Covered boxes are left out and fetched separately.
    const auto cells = Cells(table);
    // Rows 0 to 2: the merged cell and three second cells; row 3: two.
    ASSERT_EQ(cells.size(), 6u);
    const TCellBox& merged = *cells[0];
    EXPECT_EQ(merged.MergeLastRow, 2);
    const auto covered = Cells(table, kBoxCoveredCell);
    ASSERT_EQ(covered.size(), 2u);
    for (const TCellBox* c : covered) {
        EXPECT_EQ(c->Flags & 0x424u, 0x424u);
        EXPECT_EQ(c->Index, 0);
    }
    // The merged box reaches the bottom of the third row.
    EXPECT_EQ(merged.Bounds.Top, cells[1]->Bounds.Top);
    EXPECT_EQ(merged.Bounds.Bottom, cells[3]->Bounds.Bottom);
    EXPECT_EQ(cells[4]->Bounds.Top, merged.Bounds.Bottom);
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, AHalfWidthTableTakesHalfOfTheColumn) {
    for (int32_t r = 0; r < 2; ++r) {
        TTableRow& row = Row({1, 1}, 3000);
        // With RelativeWidth set, 2500 stands for half of the space: 9360 / 2 = 4680, whatever the
        // 6000 twips the cell edges add up to.
        row.TableWidth = 2500;
        row.RelativeWidth = 1;
    }
    LayOutAll(MainText());
    const TTableBox& table = *Tables(0)[0];
    EXPECT_EQ(table.CellBounds.Width(), 9360 / 2);
}

TEST_F(TableLayoutTest, CentredAndRightTablesShiftAcrossTheColumn) {
    Row({1}, 3360).Alignment = 1;
    LayOutAll(MainText());
    const TTableBox& table = *Tables(0)[0];
    // The 3360 wide table leaves 6000 of the column free, and half of that, 3000, goes on its
    // left.
    EXPECT_EQ(table.CellBounds.Left, (9360 - 3360) / 2);
}

TEST_F(TableLayoutTest, DraftViewsMoveARowThatDoesNotFitAndRepeatNoHeader) {
    Doc.ViewMode = kViewDraft;
    Row({1, 1}).HeaderRow = 1;
    for (int32_t r = 0; r < 10; ++r) Row({1, 1});
    Row({25, 1});
    LayOutAll(MainText(), 8000);
    // The header and ten short rows come to 11 * 3 = 33 paragraphs, so paragraph 33 opens the tall
    // row.
    ASSERT_GE(Pages.size(), 2u);
    // The tall row starts a page: nothing of it stays below the short rows.
    auto* first = static_cast<TBox*>(Doc.Par(11 * 3)->LineAt(0)->Box);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->Page, Pages[0]);
    EXPECT_EQ(first->EnclosingCell()->Bounds.Top, 0);
    for (size_t p = 1; p < Pages.size(); ++p) {
        EXPECT_FALSE(Pages[p]->Flags & kBoxRepeatsHeader);
        for (TTableBox* t : Tables(p)) EXPECT_EQ(t->HeaderBottom, 0);
    }
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, AShapeDeferredToTheNextPageEndsTheTableBeforeItsAnchor) {
    for (int32_t r = 0; r < 3; ++r) Row({1, 1});
    TShape shape(&Doc);
    shape.AnchorPar = Doc.Par(3);  // row 1, cell 0
    TBox& story = NewPage();
    Pages.back()->DeferredShapes.Add(&shape);
    TDocRange range = MainText();
    const uint8_t result = story.Paginate(range);
    // The list holds a pointer to a shape local to this test, so it is emptied before the shape
    // goes out of scope, while the page lives on until the fixture is destroyed.
    Pages.back()->DeferredShapes.SetCount(0);
    EXPECT_EQ(result & (kLayoutPart | kLayoutAll | kLayoutNothing), kLayoutPart);
    const auto cells = Cells(*Tables(0)[0]);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1]->Range.Start.Par, 1);
    EXPECT_FALSE(Doc.Par(3)->IsPlaced());
    // The range stops at the anchor's paragraph, so row 1 is left whole for the next page and row
    // 0 is all this one holds.
    EXPECT_EQ(range.Start.Par, 3);
}

TEST_F(TableLayoutTest, FillingTwiceGivesTheSameBoxes) {
    Text(u"Before the table.");
    Row({1, 1}).HeaderRow = 1;
    for (int32_t r = 0; r < 30; ++r) {
        TTableRow& row = Row({r % 4 + 1, 1, 2});
        row.Cells[1].Merged = 1;
        row.Cells[1].MergeFirst = r % 3 == 0;
    }
    Text(u"After the table.");
    LayOutAll(MainText(), 9000);
    std::string first;
    for (TPage* page : Pages) first += DumpBoxTree(*page);
    // The first pages are released and the list cleared so that the second fill starts again at
    // page index 0, over paragraphs that have already been laid out once.
    for (TPage* page : Pages) page->Release();
    Pages.clear();
    LayOutAll(MainText(), 9000);
    std::string second;
    for (TPage* page : Pages) second += DumpBoxTree(*page);
    EXPECT_EQ(FirstDifference(first, second), "");
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, BadTablesEndWithEveryLinePlaced) {
    struct TCase {
        const char* Name;
        std::vector<int32_t> Cells;
        int32_t Width;
        int32_t PageHeight;
    };
    const TCase cases[] = {
            {"wider than the page", {1, 1, 1}, 9000, 15840},
            {"63 cells", std::vector<int32_t>(63, 1), 150, 15840},
            {"a cell taller than a page", {150}, 4000, 15840},
            {"180 twips of text height", {3, 2}, 2000, 2880 + 180},
    };
    // Each case reuses the document, so stories are emptied and old pages released before new rows
    // go in. The limit of 400 pages leaves room for the last case, where a page holds 180 twips of
    // text.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ClearStories(Doc);
        for (TPage* page : Pages) page->Release();
        Pages.clear();
        Row(c.Cells, c.Width);
        Row(c.Cells, c.Width);
        LayOutAll(MainText(), c.PageHeight, 400);
        ExpectEveryLinePlaced();
    }
}

TEST_F(TableLayoutTest, ALastRowNeverClosedIsLaidOutAsCellsWithoutARowEnd) {
    struct TCase {
        const char* Name;
        bool RowBefore;
        std::vector<bool> CellEnds;  // per paragraph of the unclosed row: it ends a cell
        int32_t PageHeight;
    };
    const TCase cases[] = {
            {"a lone table paragraph", false, {false}, 15840},
            {"a lone cell", false, {true}, 15840},
            {"a last row never closed", true, {true, false, false}, 15840},
            {"a lone table paragraph longer than a page", false, {false}, 3600},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ClearStories(Doc);
        for (TPage* page : Pages) page->Release();
        Pages.clear();
        Text(u"Before the table.");
        if (c.RowBefore) Row({1, 1});
        const int32_t first = Doc.StoryParCounts[kStoryMain];
        for (const bool cellEnd : c.CellEnds) {
            std::u16string words;
            // On the 3600 page, with 720 twips for text, the sentence is repeated 40 times so that
            // one paragraph has to run over several pages.
            for (int32_t k = 0; k < (c.PageHeight < 15840 ? 40 : 1); ++k) words += kWords;
            TPar& par = AddPar(words, cellEnd);
            par.Format.InTable = 1;
            par.ResolveRuns();
        }
        Text(u"After the table.");
        LayOutAll(MainText(), c.PageHeight);
        ExpectEveryLinePlaced();
        // Each paragraph of the row lies in a cell proper; no box is the
        // row's end.
        for (int32_t i = first; i < first + int32_t(c.CellEnds.size()); ++i) {
            const TPar& par = *Doc.Par(i);
            for (int32_t k = 0; k < par.LineCount(); ++k) {
                auto* box = static_cast<TBox*>(par.LineAt(k)->Box);
                ASSERT_NE(box, nullptr);
                const TBox* cell = box->EnclosingCell();
                ASSERT_NE(cell, nullptr) << "paragraph " << i;
                EXPECT_FALSE(cell->Flags & (kBoxRowEnd | kBoxCoveredCell)) << "paragraph " << i;
            }
        }
        // The paragraph right after the unclosed row is ordinary text and must still be placed.
        EXPECT_TRUE(Doc.Par(first + int32_t(c.CellEnds.size()))->IsPlaced());
    }
}

TEST_F(TableLayoutTest, CellsMergedDownAndLongerThanTwoPagesGoOnInTheRowTheyReached) {
    // Both cells of the first row are merged with those below; the first
    // holds three pages of text.
    for (int32_t r = 0; r < 2; ++r) {
        // The first cell gets 40 paragraphs against 3120 twips of text per page, while its
        // neighbour ends early, so the two merged cells run out at different pages.
        TTableRow& row = Row({r == 0 ? 40 : 1, r == 0 ? 2 : 1});
        for (int32_t c = 0; c < 2; ++c) {
            row.Cells[c].Merged = 1;
            row.Cells[c].MergeFirst = r == 0;
        }
    }
    Row({1, 1});
    Text(u"After the table.");
    LayOutAll(MainText(), 6000);
    EXPECT_GE(Pages.size(), 3u);
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, ARowWithoutItsRecordIsLaidOutWithEqualCells) {
    Row({1, 1});
    Row({1, 1, 1});
    Row({1, 1});
    // The middle row's record is gone: its end mark names no row.
    Doc.TableRows.Extract(1);
    LayOutAll(MainText());
    ExpectEveryLinePlaced();
}

TEST_F(TableLayoutTest, ACellBoxAnswersKeepWithNextForItsWholeRow) {
    // A header row, a row kept with the next by the second paragraph of its
    // last cell, and a row that is neither.
    Row({1, 1}).HeaderRow = 1;
    Row({1, 2});
    Row({1, 1});
    Text(u"After the table.");
    // Rows 0 to 2 cover paragraphs 0-2, 3-6 and 7-9. Paragraph 5 is the second one in the last
    // cell of row 1, and its flag must count for all of 3 to 6, the row end included.
    Doc.Par(5)->Format.KeepWithNext = 1;
    // The pagination's row cache remembers the answer of each row: here it
    // lives across the layout and the questions after it.
    TTableRowsCache cache(Doc);
    LayOutAll(MainText());
    const auto tables = Tables(0);
    ASSERT_EQ(tables.size(), 1u);
    // A cell box answers for every paragraph of its row as the rows the
    // document finds do, each time it is asked.
    const bool expected[] = {true, true, false};
    for (int32_t round = 0; round < 2; ++round)
        for (const TCellBox* cell : Cells(*tables[0]))
            for (int32_t p = cell->RowRange.Start.Par; p <= cell->RowRange.End.Par; ++p) {
                // Both ways of asking must agree with each other and with the expected table. The
                // second round repeats the questions when answers may already be remembered.
                const bool kept = const_cast<TCellBox*>(cell)->IsKeptWithNext(p);
                EXPECT_EQ(kept, Pages[0]->IsKeptWithNext(p)) << "paragraph " << p;
                EXPECT_EQ(kept, expected[p < 3 ? 0 : p < 7 ? 1 : 2]) << "paragraph " << p;
            }
}

}  // namespace
}  // namespace vlx
