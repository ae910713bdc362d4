// The search for the other instances of the selected text that the find
// window runs for the document's idle steps, and selecting them all.

#include "ui/dialogs/find_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "document/layout/view_preview.h"
#include "document/selection.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

TEST(FindReplaceInstances, AWordWithThreeInstancesIsFoundAndAllAreSelected) {
    TDoc doc;
    // "alpha" three times as a word; inside "alphabet" and "xalpha" it is
    // no instance, and "Alpha" differs in case.
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1\\ansi alpha beta alphabet\\par xalpha Alpha\\par gamma alpha, (alpha)\\par}"),
              0);
    doc.SelectRange(0, 0, 0, 5, 0);
    StartSelectionInstances(doc);
    TViewPreviewState& v = ViewPreviewState(doc);
    ASSERT_EQ(v.InstancesPar, 0);
    // Two paragraphs a step: the search goes on, then ends.
    EXPECT_TRUE(SearchInstancesStep(doc, 2));
    EXPECT_FALSE(SearchInstancesStep(doc, 2));
    EXPECT_EQ(v.InstancesPar, -2);
    ASSERT_EQ(v.Instances->Count(), 3);
    const int32_t starts[][2] = {{0, 0}, {2, 6}, {2, 14}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v.Instances->GetRange(i)->Start.Par, starts[i][0]);
        EXPECT_EQ(v.Instances->GetRange(i)->Start.Offset, starts[i][1]);
    }
    SelectAllInstances(doc);
    EXPECT_EQ(doc.Selection->Count(), 3);
    EXPECT_EQ(v.InstancesPar, -1);
    EXPECT_EQ(RangeText(doc, TDocSpan{doc.Selection->GetRange(2)->Start, 5}, 0), u"alpha");
    // Idle: a step does nothing.
    EXPECT_FALSE(SearchInstancesStep(doc, 10));
}

}  // namespace
}  // namespace vlx
