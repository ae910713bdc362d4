// Background work of a document on the housekeeping tick: pagination waits
// for a rest, works in short slices, stops at its page limit with one
// refresh, and the pages dropped as a whole are built again to the caret.

#include "document/operations/background_work.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "foundation/settings.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

// A document of `pages` page breaks, nothing laid out.
struct TBreaks {
    TDoc Doc;
    explicit TBreaks(int32_t pages) {
        std::string body;
        for (int32_t i = 0; i < pages; ++i) body += "\\pard\\sl-240\\slmult0 \\page\\par ";
        DocSettings.NoHeadersFooters = true;
        EXPECT_NE(ReadRtfText(Doc, FixedLineRtf(body)), 0);
        Doc.ClearPages();
    }
    ~TBreaks() { DocSettings.NoHeadersFooters = false; }
};

TEST(BackgroundWorkTest, PaginationWaitsForRestAndWorksInSlices) {
    TBreaks t(60);
    uint64_t now = 0;
    // Each look at the clock finds 20 ms gone: a slice of 50 ms does three
    // rounds of six pages.
    const auto clock = [&] { return now += 20; };
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, kPaginationRestMs - 1, clock), TBackgroundStep::kNothing);
    EXPECT_EQ(t.Doc.PageCount(), 0);
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, kPaginationRestMs, clock), TBackgroundStep::kPaginated);
    EXPECT_GT(t.Doc.PageCount(), 0);
    EXPECT_LE(t.Doc.PageCount(), 18);
    int32_t steps = 1;
    while (!t.Doc.PaginationComplete && steps < 100) {
        BackgroundDocumentWork(t.Doc, kPaginationRestMs, clock);
        ++steps;
    }
    EXPECT_TRUE(t.Doc.PaginationComplete);
    EXPECT_GE(steps, 3);
    EXPECT_GE(t.Doc.PageCount(), 60);
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, kPaginationRestMs, clock), TBackgroundStep::kNothing);
}

TEST(BackgroundWorkTest, PaginationStopsAtItsPageLimitWithOneRefresh) {
    TBreaks t(kPaginationPageLimit + 20);
    uint64_t now = 0;
    const auto frozen = [&] { return now; };
    const int32_t refreshes = t.Doc.ViewRequests.UiRefreshes;
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, kPaginationRestMs, frozen), TBackgroundStep::kStopped);
    EXPECT_GE(t.Doc.PageCount(), kPaginationPageLimit);
    EXPECT_LT(t.Doc.PageCount(), kPaginationPageLimit + 6);
    EXPECT_FALSE(t.Doc.PaginationComplete);
    EXPECT_TRUE(BackgroundStateOf(t.Doc).PaginationStopped);
    EXPECT_EQ(t.Doc.ViewRequests.UiRefreshes, refreshes + 1);
    // Stopped stays stopped.
    const int32_t pages = t.Doc.PageCount();
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, kPaginationRestMs, frozen), TBackgroundStep::kNothing);
    EXPECT_EQ(t.Doc.PageCount(), pages);
    ForgetBackgroundState(t.Doc);
}

TEST(BackgroundWorkTest, PagesDueForARebuildAreBuiltAgainUpToTheCaretAlone) {
    TBreaks t(40);
    t.Doc.PaginateToEnd();
    const int32_t all = t.Doc.PageCount();
    BackgroundStateOf(t.Doc).PageRebuildDue = true;
    EXPECT_EQ(BackgroundDocumentWork(t.Doc, 0, [] { return uint64_t(0); }), TBackgroundStep::kRebuilt);
    EXPECT_FALSE(BackgroundStateOf(t.Doc).PageRebuildDue);
    EXPECT_GT(t.Doc.PageCount(), 0);
    EXPECT_LT(t.Doc.PageCount(), all);
    ForgetBackgroundState(t.Doc);
}

}  // namespace
}  // namespace vlx
