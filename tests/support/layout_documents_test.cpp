// The documents of the shapes benchmark: every page holds its text and one
// floating shape that the text wraps around, and the same document without
// shapes has as many pages.

#include "tests/support/layout_documents.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "document/layout/shape.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_checks.h"

namespace vlx {
namespace {

TEST(LayoutDocuments, FloatingShapePagesHoldOneShapeOnEveryPage) {
    constexpr int32_t kPages = 4;
    for (const int32_t wrap : {0, int32_t(kWrapSquare), int32_t(kWrapTight)}) {
        SCOPED_TRACE(wrap);
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, FloatingShapePagesRtf(kPages, wrap)), 0);
        doc.PaginateToEnd();
        ASSERT_EQ(doc.PageCount(), kPages);
        EXPECT_EQ(doc.Shapes.Count, wrap ? kPages : 0);
        for (int32_t i = 0; i < doc.PageCount(); ++i) {
            TPage& page = *doc.PageAt(i);
            EXPECT_EQ(CheckLayoutRelations(page), "") << "page " << i;
            if (wrap) {
                EXPECT_EQ(page.Shapes.Count, 1) << "page " << i;
            }
        }
    }
}

}  // namespace
}  // namespace vlx
