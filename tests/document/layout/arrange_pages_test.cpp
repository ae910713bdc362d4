#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::PlaceLine;

// Letter pages at 100 %: 816 x 1056 pixels; 12240 x 15840 twips.
constexpr int32_t kPageW = 816;
constexpr int32_t kPageH = 1056;
constexpr int32_t kGap = kViewPageGap;

// The options placing reads, restored after each test.
class OptionsGuard {
public:
    OptionsGuard() : General(GeneralOptions), View(ViewOptions), Edit(EditOptions) {}
    ~OptionsGuard() {
        GeneralOptions.FlagsDOn = General.FlagsDOn;
        GeneralOptions.FlagsDOff = General.FlagsDOff;
        ViewOptions.Flags = View.Flags;
        EditOptions.PrefCurPos = Edit.PrefCurPos;
    }
    OptionsGuard(const OptionsGuard&) = delete;
    OptionsGuard& operator=(const OptionsGuard&) = delete;

private:
    TGeneralOptions General;
    TViewOptions View;
    TEditOptions Edit;
};

// A document shown in a window of the given client size, with pages made
// by hand: each page has one region holding one line, or is empty.
class ArrangePagesTest : public testing::Test {
protected:
    ArrangePagesTest() {
        Doc.Form = &Form;
        Form.ClientWidth = 1000;
        Form.ClientHeight = 800;
        Doc.UpdateUnits();
        // Plain placing: pages at the gap from the left, nothing kept above
        // or below, no book layout.
        GeneralOptions.FlagsDOn &= ~(kFlagsDOnCentredPrintLayout | kFlagsDOnTitlePageAlone);
        GeneralOptions.FlagsDOff &= ~kFlagsDOffOneColumnOfPages;
        ViewOptions.Flags &= ~(kViewHideSpaceBetweenPages | kViewCentredDraft);
        EditOptions.PrefCurPos = 3;
    }
    ~ArrangePagesTest() override {
        ReleasePages();
        Doc.Form = nullptr;
    }

    TPage* AddPage(bool withText = true, int32_t width = 12240, int32_t height = 15840) {
        TPage* page = TPage::Acquire(Doc);
        page->Bounds = {0, 0, width, height};
        page->Index = Doc.Pages.Count;
        if (withText) {
            TBox* region = AddBox(*page, kBoxRegion, {0, 1440, width, 4320});
            TBox* column = AddBox(*region, kBoxColumn, {0, 0, width, 2880});
            column->Insets = {1440, 0, 1440, 0};
            TBox* story = AddBox(*column, kBoxStory | kBoxText, {1440, 0, width - 1440, 2880});
            story->Story = 0;
            PlaceLine(*story, 0, 0, 240);
        }
        page->UpdateDeviceRects();
        Doc.Pages.Add(page);
        return page;
    }
    void AddPages(int32_t n, bool complete) {
        for (int32_t i = 0; i < n; ++i) AddPage();
        Doc.PaginationComplete = complete;
    }
    void ReleasePages() {
        for (int32_t i = 0; i < Doc.Pages.Count; ++i) Doc.PageAt(i)->Release();
        Doc.Pages.SetCount(0);
        Doc.PaginationComplete = false;
    }
    TRect Place(int32_t i) const { return Doc.PageViewRect(i); }

    OptionsGuard Options;
    TDoc Doc;
    TDocFormBase Form{Doc};
};

TEST_F(ArrangePagesTest, WithoutAWindowNothingIsPlaced) {
    AddPages(2, true);
    Doc.Form = nullptr;
    Doc.ArrangePages();
    EXPECT_TRUE(Doc.Arrangement.RowTops.empty());
    EXPECT_EQ(Place(1).Top, 0);
    EXPECT_EQ(Doc.FirstVisiblePage(), 0);
    EXPECT_EQ(Doc.LastVisiblePage(), 0);
}

TEST_F(ArrangePagesTest, PagesStackInRowsWithGapsAndTheExtentHoldsThem) {
    AddPages(3, true);
    Doc.ArrangePages();
    ASSERT_EQ(Doc.PagesPerRow, 1);  // 1000 pixels hold one page and its gaps
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = kGap + i * (kPageH + kGap);
        EXPECT_EQ(Place(i), (TRect{kGap, top, kGap + kPageW, top + kPageH})) << i;
        EXPECT_EQ(Doc.Arrangement.RowTops[size_t(i)], top);
    }
    EXPECT_EQ(Doc.Extent, (TPoint{1000, kGap + 3 * (kPageH + kGap)}));
    EXPECT_TRUE(Doc.Arrangement.EstimatedPages.empty());
    // The scroll bars cover the extent and step by nine tenths of the view.
    EXPECT_EQ(Form.VertScrollRange.Max, Doc.Extent.Y);
    EXPECT_EQ(Form.VertScrollRange.LargeStep, 720);
    EXPECT_EQ(Form.HorzScrollRange.Max, 1000);
    EXPECT_EQ(Form.HorzScrollRange.LargeStep, 900);
    EXPECT_FALSE(Form.ScrollNotificationsSuspended);
    // A narrow window: the view is as wide as the page and its gaps.
    Form.ClientWidth = 500;
    Doc.ArrangePages();
    EXPECT_EQ(Doc.Extent.X, kGap + kPageW + kGap);
}

TEST_F(ArrangePagesTest, PagesPerRowFollowTheZoomModeAndTheOptions) {
    struct TCase {
        uint8_t zoomMode;
        int32_t zoom;
        int32_t clientWidth;
        bool oneColumn;
        uint8_t viewMode;
        int32_t perRow;
    };
    // At 50 % a page is 408 pixels wide: three stand side by side in
    // 10 + 3 x 418 pixels.
    const TCase cases[] = {
            {kZoomPercent, 50, 10 + 3 * 418, false, kViewPrintLayout, 3},
            {kZoomPercent, 50, 10 + 3 * 418 - 1, false, kViewPrintLayout, 2},
            {kZoomPercent, 50, 5000, false, kViewPrintLayout, 5},  // no more than the pages
            {kZoomPercent, 50, 5000, true, kViewPrintLayout, 1},
            {kZoomPercent, 50, 100, false, kViewPrintLayout, 1},
            {kZoomPageWidth, 50, 5000, false, kViewPrintLayout, 1},
            {kZoomWholePage, 50, 5000, false, kViewPrintLayout, 1},
            {kZoomTwoPages, 50, 5000, false, kViewPrintLayout, 2},
            {kZoomTwoPages, 50, 5000, true, kViewPrintLayout, 2},
            {kZoomPercent, 50, 5000, false, kViewDraft, 1},
    };
    AddPages(5, true);
    for (const TCase& c : cases) {
        Doc.ViewMode = c.viewMode;
        Doc.ZoomMode = c.zoomMode;
        Doc.Zoom = Doc.LayoutZoom = c.zoom;
        Doc.ResX = Doc.ResY = 96 * c.zoom / 100;
        Doc.UpdateUnits();
        Form.ClientWidth = c.clientWidth;
        if (c.oneColumn)
            GeneralOptions.FlagsDOff |= kFlagsDOffOneColumnOfPages;
        else
            GeneralOptions.FlagsDOff &= ~kFlagsDOffOneColumnOfPages;
        Doc.ArrangePages();
        EXPECT_EQ(Doc.PagesPerRow, c.perRow) << "mode " << int(c.zoomMode) << " width " << c.clientWidth;
        if (c.perRow == 3) {
            EXPECT_EQ(Place(2).Top, Place(0).Top);
            EXPECT_EQ(Place(2).Left, kGap + 2 * (408 + kGap));
            EXPECT_EQ(Place(3).Left, kGap);
            EXPECT_GT(Place(3).Top, Place(0).Bottom);
        }
    }
}

TEST_F(ArrangePagesTest, BookLayoutShowsTheTitlePageAloneOnTheRight) {
    GeneralOptions.FlagsDOn |= kFlagsDOnTitlePageAlone;
    Doc.ZoomMode = kZoomTwoPages;
    Form.ClientWidth = 2000;
    Form.ClientHeight = kPageH;
    AddPages(4, true);
    Doc.ArrangePages();
    EXPECT_EQ(Doc.Arrangement.EmptySlot, 1);
    ASSERT_EQ(Doc.Arrangement.RowTops.size(), 3u);  // [empty, 0] [1, 2] [3]
    EXPECT_EQ(Place(0).Left, kGap + kPageW + kGap);
    EXPECT_EQ(Place(1).Left, kGap);
    EXPECT_EQ(Place(2).Top, Place(1).Top);
    EXPECT_EQ(Place(3).Left, kGap);
    EXPECT_EQ(Doc.FirstVisiblePage(), 0);
    EXPECT_EQ(Doc.LastVisiblePage(), 0);
    Doc.Scroll.Y = Doc.Arrangement.RowTops[1];
    EXPECT_EQ(Doc.FirstVisiblePage(), 1);
    EXPECT_EQ(Doc.LastVisiblePage(), 2);
    Doc.Scroll.Y = Doc.Arrangement.RowTops[2];
    EXPECT_EQ(Doc.FirstVisiblePage(), 3);
    EXPECT_EQ(Doc.LastVisiblePage(), 3);  // the last row holds one page
    EXPECT_EQ(Doc.NearestVisiblePage(), 3);
    EXPECT_EQ(Doc.PageAtViewPoint({Place(2).Left + 5, Place(2).Top}), 2);
    EXPECT_EQ(Doc.PageAtViewPoint({Place(1).Left + 5, Place(2).Bottom}), 1);
    EXPECT_EQ(Doc.PageAtViewPoint({0, 0}), 0);  // the empty slot: the title page
    // Whole pages scroll by a page and its gap.
    EXPECT_EQ(Form.VertScrollRange.LargeStep, kPageH + kGap);
    // Without the option, pages 0 and 1 share the first row.
    GeneralOptions.FlagsDOn &= ~kFlagsDOnTitlePageAlone;
    Doc.ArrangePages();
    EXPECT_EQ(Doc.Arrangement.EmptySlot, 0);
    EXPECT_EQ(Place(0).Left, kGap);
    EXPECT_EQ(Place(1).Top, Place(0).Top);
}

TEST_F(ArrangePagesTest, VisiblePagesAreFoundAtRowBoundaries) {
    AddPages(6, true);
    Form.ClientHeight = 500;
    Doc.ArrangePages();
    const int32_t row = kPageH + kGap;
    struct TCase {
        int32_t scrollY;
        int32_t first;
        int32_t last;
    };
    const TCase cases[] = {
            {0, 0, 0},                     // above the first row: its page
            {kGap - 1, 0, 0},              // just above row 0's top
            {kGap, 0, 0},                  // exactly at row 0's top
            {kGap + row - 1, 0, 1},        // one pixel above row 1's top: both show
            {kGap + row, 1, 1},            // exactly at a row top: that row's page
            {kGap + 2 * row - 500, 1, 1},  // the next row's top at the window's bottom edge
            {kGap + 2 * row - 499, 1, 2},  // one pixel further: it shows
            {kGap + 5 * row, 5, 5},        // the last row
            {kGap + 9 * row, 5, 5},        // past the end: the last row
    };
    for (const TCase& c : cases) {
        Doc.Scroll.Y = c.scrollY;
        EXPECT_EQ(Doc.FirstVisiblePage(), c.first) << c.scrollY;
        EXPECT_EQ(Doc.LastVisiblePage(), c.last) << c.scrollY;
    }
}

TEST_F(ArrangePagesTest, TheNearestVisiblePageIsTheFirstWhollyShownElseTheClosestFit) {
    AddPages(4, true);
    Form.ClientHeight = 1500;
    Doc.ArrangePages();
    const int32_t row = kPageH + kGap;
    Doc.Scroll.Y = kGap + row - 100;  // page 1 wholly inside, page 0's bottom shows
    EXPECT_EQ(Doc.FirstVisiblePage(), 0);
    EXPECT_EQ(Doc.NearestVisiblePage(), 1);
    Form.ClientHeight = 400;  // no page fits: the one whose edges are nearest the window's
    Doc.Scroll.Y = kGap + row + 300;
    EXPECT_EQ(Doc.NearestVisiblePage(), 1);
    Doc.Scroll.Y = kGap + row - 350;  // the window's bottom 50 pixels into page 1
    EXPECT_EQ(Doc.NearestVisiblePage(), 0);
}

TEST_F(ArrangePagesTest, ALandscapePageAmongPortraitPagesIsCentred) {
    // Paragraph 1 is in a landscape section.
    TSection* portrait = Doc.NewSection(0);
    Doc.AddPar(kStoryMain);
    Doc.Par(0)->AppendCode(kEscSectionBreak, int32_t(portrait->Handle));
    TSection& landscape = *Doc.LastSection();
    landscape.PageParams[kPageWidth] = 15840;
    landscape.PageParams[kPageHeight] = 12240;
    Doc.SectionsChanged();
    Doc.UpdateUnits();
    Form.ClientWidth = 1400;
    AddPage();
    AddPage(true, 15840, 12240);  // landscape: the widest page
    AddPage();
    Doc.PaginationComplete = true;
    Doc.ArrangePages();
    ASSERT_EQ(Doc.PagesPerRow, 1);
    EXPECT_EQ(Place(1).Left, kGap);  // the widest page stands at the row's start
    EXPECT_EQ(Place(1).Width(), kPageH);
    EXPECT_EQ(Place(1).Height(), kPageW);
    // The narrower pages are centred in the window less the scroll bar.
    const int32_t centred = (1400 - kScrollBarWidth - kPageW) / 2;
    EXPECT_EQ(Place(0).Left, centred);
    EXPECT_EQ(Place(2).Left, centred);
    EXPECT_EQ(Place(2).Top, Place(1).Bottom + kGap);
    // A window narrower than the widest page: under the widest page's place.
    Form.ClientWidth = 700;
    Doc.ArrangePages();
    EXPECT_EQ(Place(0).Left, kGap + (kPageH - kPageW) / 2);
    // With centred pages the rows are centred in the extent.
    GeneralOptions.FlagsDOn |= kFlagsDOnCentredPrintLayout;
    Form.ClientWidth = 1400;
    Doc.ArrangePages();
    EXPECT_EQ(Place(1).Left, (1400 - kPageH) / 2);
}

TEST_F(ArrangePagesTest, HiddenWhiteSpaceCutsPagesToTheirContentWithoutHeadersAndFooters) {
    ViewOptions.Flags |= kViewHideSpaceBetweenPages;
    for (int32_t i = 0; i < 3; ++i) {
        TPage* page = AddPage();
        page->HeaderBox = AddBox(*page, kBoxStory, {0, 720, 12240, 1000});
        page->FooterBox = AddBox(*page, kBoxStory | kBoxFooter, {0, 14840, 12240, 15120});
        // The header first, then the region, then the footer.
        page->Exchange(0, 1);
    }
    TPage* empty = AddPage(false);
    Doc.PaginationComplete = false;
    Doc.ArrangePages();
    TPage& first = *Doc.PageAt(0);
    EXPECT_EQ(first.HeaderBox, nullptr);
    EXPECT_EQ(first.FooterBox, nullptr);
    EXPECT_EQ(first.ChildCount(), 1);
    // The region spans 1440 .. 4320 twips: shown from 1340 to 4420.
    EXPECT_EQ(first.HiddenTop, 1340);
    EXPECT_EQ(Place(0).Height(), Doc.TwipsToPixelsY(4420 - 1340));
    EXPECT_EQ(Place(0).Top, 5);
    EXPECT_EQ(Place(1).Top, Place(0).Bottom + 2);
    // An empty page takes no room.
    EXPECT_EQ(empty->DeviceBounds.Height(), 0);
    // Complete, the last page with content keeps its full height below the
    // hidden top.
    ReleasePages();
    AddPages(2, true);
    Doc.ArrangePages();
    EXPECT_EQ(Place(0).Height(), Doc.TwipsToPixelsY(4420 - 1340));
    EXPECT_EQ(Place(1).Height(), Doc.TwipsToPixelsY(15840 - 1340));
    EXPECT_EQ(Doc.Extent.Y, Place(1).Bottom + 5);
    // Print preview shows whole pages.
    Doc.PrintPreview = 1;
    Doc.ArrangePages();
    EXPECT_EQ(Place(0).Height(), kPageH);
    EXPECT_EQ(Doc.PageAt(0)->HiddenTop, 0);
}

TEST_F(ArrangePagesTest, PagesNotBuiltAreEstimatedSoThatTheScrollRangeStays) {
    AddPages(8, true);
    Doc.ArrangePages();
    const int32_t fullExtent = Doc.Extent.Y;
    const TRect page6 = Place(6);
    // Pagination restarts from page 3: the pages after it are estimated
    // down to the extent the view had.
    for (int32_t i = Doc.Pages.Count - 1; i >= 3; --i) {
        Doc.PageAt(i)->Release();
        Doc.Pages.Delete(i);
    }
    Doc.PaginationComplete = false;
    Doc.ArrangePages();
    EXPECT_EQ(Doc.Extent.Y, fullExtent);
    // Pages 3 to 7 (which ended just above the gap at the extent's end);
    // page 8 would end below the extent.
    ASSERT_EQ(Doc.Arrangement.EstimatedPages.size(), 5u);
    EXPECT_EQ(Place(6), page6);       // estimated where it stood
    EXPECT_EQ(Place(100), Place(7));  // past the estimates: the last one
    EXPECT_EQ(Place(7).Top, page6.Bottom + kGap);
    Doc.Scroll.Y = page6.Top;
    EXPECT_EQ(Doc.FirstVisiblePage(), 6);  // pagination on demand asks for it
    // Complete with fewer pages, the extent shrinks to them.
    Doc.PaginationComplete = true;
    Doc.ArrangePages();
    EXPECT_TRUE(Doc.Arrangement.EstimatedPages.empty());
    EXPECT_EQ(Doc.Extent.Y, kGap + 3 * (kPageH + kGap));
    EXPECT_EQ(Doc.Scroll.Y, Doc.Extent.Y - Form.ClientHeight);  // clamped into the new extent
}

TEST_F(ArrangePagesTest, PlacingFromAPagePlacesAsPlacingAllDoes) {
    // Pages 0..9 of mixed heights are placed; then pages from `from` on are
    // built again (other sizes, some empty) and placed from that page. Every
    // place, row and estimate is what placing all pages gives.
    struct TCase {
        const char* Name;
        uint8_t ZoomMode;
        uint32_t ViewFlags;
        uint32_t GeneralOn;
        int32_t From;
        bool Complete;
    };
    const TCase cases[] = {
            {"one per row", kZoomPercent, 0, 0, 4, true},
            {"two per row, odd page", kZoomTwoPages, 0, 0, 5, true},
            {"book layout", kZoomTwoPages, 0, kFlagsDOnTitlePageAlone, 4, false},
            {"hidden white space", kZoomPercent, kViewHideSpaceBetweenPages, 0, 3, true},
            {"from the last page", kZoomPercent, kViewHideSpaceBetweenPages, 0, 9, false},
            {"from the first page", kZoomPercent, 0, 0, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReleasePages();
        Doc.ZoomMode = c.ZoomMode;
        ViewOptions.Flags = (ViewOptions.Flags & ~kViewHideSpaceBetweenPages) | c.ViewFlags;
        GeneralOptions.FlagsDOn = (GeneralOptions.FlagsDOn & ~kFlagsDOnTitlePageAlone) | c.GeneralOn;
        for (int32_t i = 0; i < 10; ++i) AddPage(i % 4 != 2, i % 3 == 1 ? 15840 : 12240, i % 3 == 1 ? 12240 : 15840);
        Doc.PaginationComplete = true;
        Doc.ArrangePages();
        // Built again from c.From, as pagination does.
        Doc.Arrangement.ArrangedPages = std::min(Doc.Arrangement.ArrangedPages, c.From);
        while (Doc.Pages.Count > c.From) {
            Doc.PageAt(Doc.Pages.Count - 1)->Release();
            Doc.Pages.Delete(Doc.Pages.Count - 1);
        }
        for (int32_t i = c.From; i < 9; ++i) AddPage(i % 2 == 0, 12240, i % 2 == 0 ? 20000 : 15840);
        Doc.PaginationComplete = c.Complete;
        const int32_t extentBefore = Doc.Extent.Y;
        Doc.ArrangePages(c.From);
        std::vector<TRect> places;
        for (int32_t i = 0; i < Doc.Pages.Count + 3; ++i) places.push_back(Place(i));
        const std::vector<int32_t> rows = Doc.Arrangement.RowTops;
        const std::vector<TRect> estimates = Doc.Arrangement.EstimatedPages;
        const TPoint extent = Doc.Extent;
        Doc.Extent.Y = extentBefore;
        Doc.ArrangePages();
        EXPECT_EQ(Doc.Arrangement.RowTops, rows);
        EXPECT_EQ(Doc.Arrangement.EstimatedPages, estimates);
        EXPECT_EQ(Doc.Extent, extent);
        for (int32_t i = 0; i < Doc.Pages.Count + 3; ++i) EXPECT_EQ(Place(i), places[size_t(i)]) << i;
    }
}

TEST_F(ArrangePagesTest, PlacingAfterEachRebuildGivesWhatAFreshPlacingGives) {
    // Pagination on demand rebuilds from a page and builds a few pages, many
    // times over, with pages still to come: each placing (which may keep
    // estimates from the one before) equals a placing that starts afresh.
    struct TStep {
        int32_t From;
        int32_t Built;
        bool LastEmpty;
        int32_t LastHeight;
    };
    const TStep steps[] = {
            {5, 6, false, 15840},   {6, 7, false, 15840}, {7, 9, false, 15840}, {8, 9, false, 20000},
            {8, 9, false, 15840},   {3, 4, true, 15840},  {4, 5, false, 15840}, {4, 12, false, 15840},
            {11, 11, false, 15840}, {2, 3, false, 12000},
    };
    struct TCase {
        const char* Name;
        uint8_t ZoomMode;
        uint32_t ViewFlags;
        uint32_t GeneralOn;
    };
    const TCase cases[] = {
            {"one per row", kZoomPercent, 0, 0},
            {"two per row", kZoomTwoPages, 0, 0},
            {"book layout", kZoomTwoPages, 0, kFlagsDOnTitlePageAlone},
            {"hidden white space", kZoomPercent, kViewHideSpaceBetweenPages, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReleasePages();
        Doc.Arrangement = {};
        Doc.ZoomMode = c.ZoomMode;
        ViewOptions.Flags = (ViewOptions.Flags & ~kViewHideSpaceBetweenPages) | c.ViewFlags;
        GeneralOptions.FlagsDOn = (GeneralOptions.FlagsDOn & ~kFlagsDOnTitlePageAlone) | c.GeneralOn;
        AddPages(12, false);
        Doc.Extent.Y = 60 * kPageH;
        Doc.ArrangePages();
        for (const TStep& step : steps) {
            SCOPED_TRACE(step.From);
            Doc.Arrangement.ArrangedPages = std::min(Doc.Arrangement.ArrangedPages, step.From);
            while (Doc.Pages.Count > step.From) {
                Doc.PageAt(Doc.Pages.Count - 1)->Release();
                Doc.Pages.Delete(Doc.Pages.Count - 1);
            }
            while (Doc.Pages.Count < step.Built - 1) AddPage();
            AddPage(!step.LastEmpty, 12240, step.LastHeight);
            const int32_t extentBefore = Doc.Extent.Y;
            Doc.ArrangePages(step.From);
            const TPageArrangement placed = Doc.Arrangement;
            const TPoint extent = Doc.Extent;
            std::vector<TRect> places;
            for (int32_t i = 0; i < Doc.Pages.Count + 60; ++i) places.push_back(Place(i));
            ASSERT_GT(placed.EstimatedPages.size(), 10u);
            // Afresh.
            Doc.Arrangement = {};
            Doc.Extent.Y = extentBefore;
            Doc.ArrangePages();
            EXPECT_EQ(Doc.Arrangement.RowTops, placed.RowTops);
            EXPECT_EQ(Doc.Arrangement.EstimatedPages, placed.EstimatedPages);
            EXPECT_EQ(Doc.Extent, extent);
            for (int32_t i = 0; i < Doc.Pages.Count + 60; ++i) EXPECT_EQ(Place(i), places[size_t(i)]) << i;
            // The next step goes on from the placing under test.
            Doc.Arrangement = placed;
        }
    }
}

TEST_F(ArrangePagesTest, EstimatesTakeTheHeightOfTheLastPageWithContent) {
    ViewOptions.Flags |= kViewHideSpaceBetweenPages;
    AddPages(2, false);
    AddPage(false);
    Doc.Extent.Y = 100000;
    Doc.ArrangePages();
    ASSERT_FALSE(Doc.Arrangement.EstimatedPages.empty());
    EXPECT_EQ(Doc.Arrangement.EstimatedPages[0].Height(), Place(1).Height());
    // No page built at all: the first section's page.
    ReleasePages();
    ViewOptions.Flags &= ~kViewHideSpaceBetweenPages;
    Doc.ArrangePages();
    ASSERT_FALSE(Doc.Arrangement.EstimatedPages.empty());
    EXPECT_EQ(Place(0), (TRect{kGap, kGap, kGap + kPageW, kGap + kPageH}));
}

TEST_F(ArrangePagesTest, OddSizesEndWithASaneView) {
    // A huge extent kept from before with nothing built: estimates stop at
    // a bound, the extent stays.
    Doc.Extent.Y = INT32_MAX;
    Doc.ArrangePages();
    EXPECT_LE(Doc.Arrangement.EstimatedPages.size(), 1u << 16);
    EXPECT_EQ(Doc.Extent.Y, INT32_MAX);
    Doc.ScrollTo({0, INT32_MAX});
    EXPECT_GE(Doc.LastVisiblePage(), Doc.FirstVisiblePage());
    // Pages of no size, a page of 2^31 - 1 twips and a window of no size
    // or a negative one.
    Doc.Extent = {};
    Doc.Scroll = {};
    AddPage(false, 0, 0);
    AddPage(true, INT32_MAX, INT32_MAX);
    AddPage(false, -100, -100);
    Doc.PaginationComplete = true;
    for (const int32_t size : {0, -50, 1000}) {
        Form.ClientWidth = Form.ClientHeight = size;
        for (const uint8_t zoomMode : {kZoomPercent, kZoomTwoPages}) {
            Doc.ZoomMode = zoomMode;
            Doc.ArrangePages();
            EXPECT_GE(Doc.PagesPerRow, 1);
            EXPECT_GE(Doc.Extent.X, 0);
            EXPECT_GE(Doc.Extent.Y, Place(2).Bottom);
            for (int32_t i = 0; i < 3; ++i) {
                EXPECT_LE(Place(i).Top, Place(i).Bottom) << i;
                EXPECT_LE(Place(i).Left, Place(i).Right) << i;
            }
            EXPECT_GE(Doc.ClampScroll({5, 5}).X, 0);
        }
    }
}

TEST_F(ArrangePagesTest, TheCaretPlacementSettingKeepsRoomAboveAndBelow) {
    struct TCase {
        int32_t prefCurPos;
        uint8_t viewMode;
        int32_t above;
        int32_t below;
    };
    const TCase cases[] = {
            {0, kViewPrintLayout, 0, 720}, {1, kViewPrintLayout, 400, 400}, {2, kViewPrintLayout, 720, 0},
            {3, kViewPrintLayout, 0, 0},   {0, kViewDraft, 80, 720},        {2, kViewDraft, 720, 80},
    };
    AddPages(1, true);
    for (const TCase& c : cases) {
        EditOptions.PrefCurPos = c.prefCurPos;
        Doc.ViewMode = c.viewMode;
        Doc.Extent = {};
        Doc.ArrangePages();
        EXPECT_EQ(Doc.Arrangement.RowTops[0], c.above + kGap) << c.prefCurPos << " " << int(c.viewMode);
        const int32_t bottom = Doc.Arrangement.RowTops[0] + std::max(0, Place(0).Height());
        EXPECT_EQ(Doc.Extent.Y, std::max(800, bottom + kGap + c.below)) << c.prefCurPos;
    }
}

TEST_F(ArrangePagesTest, DraftPagesAreStripsAsTallAsTheirText) {
    Doc.ViewMode = kViewDraft;
    TPage* page = AddPage();
    Doc.PaginationComplete = true;
    Doc.ArrangePages();
    // The region from 1440 to 4320 twips: 192 pixels, one less.
    EXPECT_EQ(page->HiddenTop, 1440);
    EXPECT_EQ(Place(0).Height(), 191);
    const int32_t width = Doc.TwipsToPixelsX(Doc.DraftTextWidth() + 720);
    EXPECT_EQ(Place(0).Left, Doc.DraftSideMargin());
    EXPECT_EQ(Doc.Extent.X, std::max(1000, width + 2 * Doc.DraftSideMargin()));
    // Centred, the page stands in the middle of the view.
    ViewOptions.Flags |= kViewCentredDraft;
    Doc.ArrangePages();
    EXPECT_EQ(Place(0).Left, (1000 - width) / 2);
}

TEST_F(ArrangePagesTest, TheDraftTextWidthWidensToTablesAndIsKeptUntilTheLayoutChanges) {
    Doc.ViewMode = kViewDraft;
    const int32_t text = Doc.FirstSection()->PageParams[kTextWidth];
    EXPECT_EQ(Doc.DraftTextWidth(), text);
    auto row = std::make_unique<TTableRow>();
    row->LeftEdge = -500;
    row->CellCount = 2;
    row->Cells[0].RightEdge = 4000;
    row->Cells[1].RightEdge = text + 1000;
    Doc.TableRows.Add(std::move(row));
    EXPECT_EQ(Doc.DraftTextWidth(), text);  // kept
    Doc.SetViewMode(kViewPrintLayout);      // a view change discards the layout
    Doc.SetViewMode(kViewDraft);
    EXPECT_EQ(Doc.DraftTextWidth(), text + 1500);
    // Wrapped to the window: the window's width less the side margins.
    Doc.SetViewMode(kViewDraftWrapped);
    EXPECT_EQ(Doc.DraftTextWidth(), Doc.PixelsToTwipsX(1000 - 2 * Doc.DraftSideMargin()) - 720);
    EXPECT_EQ(Doc.DraftSideMargin(), 29 - 24);  // 360 twips are 24 pixels at 100 %
}

TEST_F(ArrangePagesTest, FittedZoomsFollowTheWindowAndStayWithinLimits) {
    struct TCase {
        uint8_t viewMode;
        uint8_t zoomMode;
        int32_t width;
        int32_t height;
        int32_t zoom;
    };
    // Letter: 816 x 1056 pixels at 100 %, text 624 pixels wide.
    const TCase cases[] = {
            {kViewPrintLayout, kZoomPageWidth, 836, 600, 100},  // (836 - 20) x 100 / 816
            {kViewPrintLayout, kZoomPageWidth, 1652, 600, 200},
            {kViewPrintLayout, kZoomTextWidth, 664, 600, 100},          // (664 - 40) x 100 / 624
            {kViewPrintLayout, kZoomWholePage, 5000, 1076, 100},        // limited by the height
            {kViewPrintLayout, kZoomWholePage, 428, 5000, 50},          // by the width
            {kViewPrintLayout, kZoomTwoPages, 1665, 5000, 100},         // (1665 - 33) x 100 / 1632
            {kViewPrintLayout, kZoomTwoPages, 1665, 548, 50},           // (548 - 20) x 100 / 1056
            {kViewPrintLayout, kZoomPageWidth, 30, 600, kMinZoom},      // 1 % becomes 10 %
            {kViewPrintLayout, kZoomPageWidth, 100000, 600, kMaxZoom},  // 12252 % becomes 500 %
            {kViewPrintLayout, kZoomPercent, 100000, 600, 100},         // the zoom as it is
            {kViewDraft, kZoomPageWidth, 100000, 600, 100},
    };
    for (const TCase& c : cases) {
        Doc.ViewMode = c.viewMode;
        Doc.ZoomMode = c.zoomMode;
        Form.ClientWidth = c.width;
        Form.ClientHeight = c.height;
        EXPECT_EQ(Doc.FittedZoom(), c.zoom) << int(c.zoomMode) << " " << c.width << "x" << c.height;
    }
    // Draft text width: the text and its margins fill the window.
    Doc.ViewMode = kViewDraft;
    Doc.ZoomMode = kZoomTextWidth;
    Form.ClientWidth = 624 + 2 * 29;
    EXPECT_EQ(Doc.FittedZoom(), 100);
}

TEST_F(ArrangePagesTest, SettingAZoomModeAppliesItsZoomAndPlacesThePages) {
    AddPages(2, true);
    Form.ClientWidth = 1652;
    Doc.SetZoomMode(kZoomPageWidth);
    EXPECT_EQ(Doc.ZoomMode, kZoomPageWidth);
    EXPECT_EQ(Doc.Zoom, 200);
    EXPECT_EQ(Doc.ResX, 192);
    EXPECT_EQ(Place(0).Width(), 2 * kPageW);  // the pages at the new size
    EXPECT_EQ(Place(1).Top, Place(0).Bottom + kGap);
    Doc.SetZoomMode(kZoomPercent);  // the zoom stays
    EXPECT_EQ(Doc.Zoom, 200);
    Doc.SetZoomMode(9);  // not a mode: nothing changes
    EXPECT_EQ(Doc.ZoomMode, kZoomPercent);
}

TEST_F(ArrangePagesTest, ZoomingKeepsThePartOfThePageTheWindowShowed) {
    Doc.StateFlags[kStateNoWindow] = 0;
    GeneralOptions.FlagsDOff |= kFlagsDOffOneColumnOfPages;
    AddPages(6, true);
    Doc.ArrangePages();
    const int32_t row = kPageH + kGap;
    Doc.ScrollTo({0, kGap + 2 * row + 200});  // 200 pixels into page 2
    ASSERT_EQ(Doc.NearestVisiblePage(), 2);
    Doc.SetZoom(50);
    EXPECT_EQ(Doc.Scroll.Y, Place(2).Top + 100);
    // A target rectangle out of view is scrolled to at the new zoom.
    const TRect target{0, Place(3).Top + 40, 100, Place(3).Top + 60};
    Doc.SetZoomKeepingView(100, &target);
    EXPECT_EQ(Doc.Scroll.Y, Place(3).Top + 80);
    // Fitting a whole page shows the top of the page the window showed.
    Doc.ZoomMode = kZoomWholePage;
    Doc.SetZoom(100);
    EXPECT_EQ(Doc.Zoom, (800 - 2 * kGap) * 100 / kPageH);
    EXPECT_EQ(Doc.Scroll.Y, Place(3).Top - kGap);
    EXPECT_FALSE(Form.WholePageScrollPending);
    // Other caret placements scroll the caret into view instead.
    EditOptions.PrefCurPos = 1;
    const int32_t scrolls = Doc.ViewRequests.CaretScrolls;
    Doc.SetZoom(100);
    EXPECT_EQ(Doc.ViewRequests.CaretScrolls, scrolls + 1);
}

TEST_F(ArrangePagesTest, ScrollingIsClampedToTheExtentLessTheWindow) {
    AddPages(2, true);
    Doc.ArrangePages();
    Doc.ScrollTo({-5, 1000000});
    EXPECT_EQ(Doc.Scroll, (TPoint{0, Doc.Extent.Y - 800}));
    EXPECT_EQ(Doc.ViewRect(), (TRect{0, Doc.Extent.Y - 800, 1000, Doc.Extent.Y}));
    Form.ClientWidth = 300;
    Doc.ArrangePages();
    Doc.ScrollTo({1000000, 0});
    EXPECT_EQ(Doc.Scroll.X, Doc.Extent.X - 300);
    // The text-width zoom keeps the caret page's text at the window's left.
    Doc.ZoomMode = kZoomTextWidth;
    Doc.PageAt(0)->UpdateDeviceRects();
    Doc.Caret.Page = 0;
    Doc.ScrollTo({0, 0});
    EXPECT_EQ(Doc.Scroll.X, kGap + 96 - 20);  // the page's x, its 1-inch margin, less 20
}

// Pages built by the layout driver: 40 pages of seven 240-twip lines, each
// page 3120 twips (208 pixels) tall.
class ArrangeBuiltPagesTest : public testing::Test {
protected:
    ArrangeBuiltPagesTest() {
        std::string rtf =
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh3120\\margl1440\\margr1440"
                "\\margt720\\margb720\\pard\\plain\\sl-240\\slmult0\\sa0\\sb0 ";
        for (int32_t i = 0; i < 280; ++i) rtf += "\\pard\\sl-240\\slmult0 Line\\par ";
        rtf += "}";
        DocSettings.NoHeadersFooters = true;
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        GeneralOptions.FlagsDOn &= ~kFlagsDOnCentredPrintLayout;
        EditOptions.PrefCurPos = 3;
        Form.ClientWidth = 1000;
        Form.ClientHeight = 500;
        Doc.Form = &Form;
    }
    ~ArrangeBuiltPagesTest() override {
        DocSettings.NoHeadersFooters = false;
        Doc.Form = nullptr;
    }

    OptionsGuard Options;
    TDoc Doc;
    TDocFormBase Form{Doc};
};

TEST_F(ArrangeBuiltPagesTest, RepaginationFromAPageKeepsTheRestWhereItStood) {
    Doc.PaginateToEnd();
    ASSERT_TRUE(Doc.PaginationComplete);
    ASSERT_EQ(Doc.PageCount(), 40);
    const int32_t row = 208 + kGap;
    EXPECT_EQ(Doc.PageViewRect(39), (TRect{kGap, kGap + 39 * row, kGap + kPageW, kGap + 39 * row + 208}));
    const int32_t extent = Doc.Extent.Y;
    EXPECT_EQ(extent, kGap + 40 * row);
    // The boxes of built pages have their device rectangles.
    const TBox& region = *Doc.PageAt(5)->Child(0);
    EXPECT_EQ(region.DeviceBounds, Doc.TwipsRectToPixels(region.Bounds));
    std::vector<TRect> before;
    for (int32_t i = 0; i < 40; ++i) before.push_back(Doc.PageViewRect(i));

    // An edit on page 10 rebuilds pages 10 to 15: the later pages are
    // estimated in their places and the scroll range stays.
    Doc.Scroll.Y = before[12].Top;
    Doc.Paginate(10, 15);
    ASSERT_FALSE(Doc.PaginationComplete);
    EXPECT_EQ(Doc.PageCount(), 16);
    EXPECT_EQ(Doc.Extent.Y, extent);
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(Doc.PageViewRect(i), before[size_t(i)]) << i;
    EXPECT_EQ(Doc.FirstVisiblePage(), 12);
    EXPECT_EQ(Doc.LastVisiblePage(), 14);  // 500 pixels show pages 12 to 14
    Doc.ScrollTo({0, before[30].Top});
    EXPECT_EQ(Doc.FirstVisiblePage(), 30);  // an estimated page, to be built on demand
    Doc.PaginateToEnd();
    EXPECT_TRUE(Doc.Arrangement.EstimatedPages.empty());
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(Doc.PageViewRect(i), before[size_t(i)]) << i;
    EXPECT_EQ(Doc.Scroll.Y, before[30].Top);
}

TEST_F(ArrangeBuiltPagesTest, TwoPagesSideBySideAtTheFittedZoom) {
    GeneralOptions.FlagsDOn |= kFlagsDOnTitlePageAlone;
    Form.ClientWidth = 1665;
    Form.ClientHeight = 5000;
    Doc.PaginateToEnd();
    Doc.SetZoomMode(kZoomTwoPages);
    EXPECT_EQ(Doc.Zoom, 100);
    EXPECT_EQ(Doc.PagesPerRow, 2);
    EXPECT_EQ(Doc.Arrangement.RowTops.size(), 21u);  // the title page alone, then 19 pairs, then page 39
    for (int32_t i = 1; i < 39; i += 2) {
        EXPECT_EQ(Doc.PageViewRect(i).Top, Doc.PageViewRect(i + 1).Top) << i;
        EXPECT_LT(Doc.PageViewRect(i).Right, Doc.PageViewRect(i + 1).Left) << i;
    }
}

}  // namespace
}  // namespace vlx
