#include <gtest/gtest.h>

#include "document/doc_form.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::TPageTree;

// A line of paragraph i laid into the box at top, height high.
TLine& PlaceLine(TBox& box, int32_t i, int32_t top, int32_t height) {
    TPar& par = *box.Doc->Par(i);
    TLine* line = par.AcquireLine();
    EnsureList(par.Lines);
    line->Index = par.Lines->Count;
    par.Lines->Add(line);
    line->Top = top;
    line->Height = height;
    box.AddLine(line);
    return *line;
}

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
    TDocForm form(t.Doc);
    form.TextWidth = 6500;

    struct TCase {
        uint8_t viewMode;
        bool window;
        int32_t par;
        int32_t width;
    };
    const TCase cases[] = {
        {kViewPrintLayout, false, 0, 4600},  // the box less its side insets
        {kViewDraft, true, 0, 8000},         // the section's text width
        {kViewDraftWrapped, true, 0, 6500},  // the window's
        {kViewDraftWrapped, false, 0, 8000},
        {kViewDraft, false, 1, 4600},  // table paragraphs fill their cell box
        {kViewDraftWrapped, true, 1, 4600},
    };
    for (const TCase& c : cases) {
        t.Doc.ViewMode = c.viewMode;
        t.Doc.Form = c.window ? &form : nullptr;
        EXPECT_EQ(text->TextWidth(c.par), c.width) << "view mode " << int(c.viewMode) << " paragraph " << c.par;
    }
    t.Doc.Form = nullptr;
}

}  // namespace
}  // namespace vlx
