#include "tests/support/layout_checks.h"

#include <gtest/gtest.h>

#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::TPageTree;

TEST(LayoutChecks, TheDumpsOfTwoTreesDifferWhereTheirBoxesDo) {
    TPageTree a;
    TPageTree b;
    EXPECT_EQ(FirstDifference(DumpBoxTree(*a.Page), DumpBoxTree(*b.Page)), "");
    AddBox(*b.Story, kBoxText, {0, 0, 9360, 240});
    const std::string diff = FirstDifference(DumpBoxTree(*a.Page), DumpBoxTree(*b.Page));
    EXPECT_NE(diff.find("line 5 differs"), std::string::npos) << diff;
    EXPECT_NE(diff.find("(end)"), std::string::npos) << diff;
    EXPECT_NE(diff.find("text flags 8"), std::string::npos) << diff;
}

}  // namespace
}  // namespace vlx
