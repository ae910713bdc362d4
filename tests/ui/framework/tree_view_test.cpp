// TTreeView: collapsing the selected node's branch, bold ancestors, the
// scroll bars, clicks on the selected node, EnsureVisible in a collapsed
// branch, a tree of a few hundred nodes scrolled by wheel and bar, and
// trees deep and wide beyond reason.

#include "ui/framework/tree_view.h"

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/hyper_box.h"
#include "ui/framework/scroll_bar_ex.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Builds a five-node tree view on a form in a headless host window and checks what it shows,
// selects, reports and scrolls to. The fixture routes the tree's three notifications into one
// event log and lends it two integers, so tests read the scroll position from topLine rather than
// from the tree. Clicks are fed in as links, as the tree's box would report them. A test that
// edits nodes directly calls Rebuild before it reads the box's lines or links.
struct TTreeLog final : TObject {
    std::vector<std::string> Events;
    void Selected(TObject*) { Events.push_back("select"); }
    void Toggled(TObject*) { Events.push_back("toggle"); }
    void Double(TObject*) { Events.push_back("double"); }
};

class TreeView : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(100, 100, 400, 400);
        form = new TTestForm(nullptr);
        form->SetBounds(0, 0, 400, 400);
        scope.Host.Form = form;
        tree = CreateChildControl<TTreeView>(form);
        tree->SetBounds(10, 10, 250, 300);
        tree->MaxHeight = 300;
        // The tree writes its scroll position through these pointers. They point at fixture
        // members, which outlive the form that owns the tree.
        tree->TopLineVar = &topLine;
        tree->HorzOffsetVar = &offset;
        tree->OnSelect = {static_cast<TNotifyMethod::TCode>(&TTreeLog::Selected), &log};
        tree->OnToggle = {static_cast<TNotifyMethod::TCode>(&TTreeLog::Toggled), &log};
        tree->OnNodeDblClick = {static_cast<TNotifyMethod::TCode>(&TTreeLog::Double), &log};
        // Normal (0) > Heading (1) > Heading 2 (2) > Heading 3 (3); Quote (4).
        TTreeNode* normal = tree->Root->Add(new TTreeNode("Normal", 0));
        TTreeNode* heading = normal->Add(new TTreeNode("Heading", 1));
        // Add returns the node just added, so the chained call hangs Heading 3 under Heading 2,
        // not under Heading.
        heading->Add(new TTreeNode("Heading 2", 2))->Add(new TTreeNode("Heading 3", 3));
        tree->Root->Add(new TTreeNode("Quote", 4));
        form->SetParentWindow(host);
        tree->Rebuild();
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    // Clicks a link of the box as the box would.
    void Click(int32_t id, bool dbl = false) {
        THyperBoxHLink link;
        // The id alone tells the tree what was hit: a node's own id for its name, a negative
        // number for its plus or minus box.
        link.Id = id;
        tree->LinkClicked(link, POINT{}, dbl);
    }

    THostScope scope;
    TTreeLog log;
    int32_t topLine = 0;
    int32_t offset = 0;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TTreeView* tree = nullptr;
};

TEST_F(TreeView, CollapsingTheSelectedNodesBranchSelectsTheCollapsedNode) {
    Click(3);
    EXPECT_EQ(tree->SelectedId, 3);
    EXPECT_EQ(log.Events, std::vector<std::string>{"select"});
    log.Events.clear();
    // A box link carries -(id + 1), here -2 for id 1. The added one gives node 0 a negative number
    // too.
    Click(-(1 + 1));  // the minus box of Heading
    EXPECT_EQ(tree->SelectedId, 1);
    EXPECT_TRUE(tree->Root->FindById(1)->Collapsed);
    // The selection moves from 3 to 1, yet the log holds no "select": a collapse reports only the
    // toggle.
    EXPECT_EQ(log.Events, std::vector<std::string>{"toggle"});
    // Normal, Heading and Quote remain; Heading 2 and Heading 3 are hidden.
    EXPECT_EQ(tree->Box->LineCount(), 3);
    // Clicking the selected node again fires nothing but rebuilds.
    log.Events.clear();
    // Emptying the lines by hand makes the rebuild visible: the count can return to 3 only if the
    // click fills the box again.
    tree->Box->Lines.clear();
    Click(1);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(tree->Box->LineCount(), 3);
    Click(1, true);
    EXPECT_EQ(log.Events, std::vector<std::string>{"double"});
}

TEST_F(TreeView, TheSelectedNodesAncestorsAreBold) {
    tree->SelectedId = 3;
    const std::u16string markup = tree->NodesMarkup();
    // A bold name is its link with a \x0C mark directly before and after it, so the search is for
    // the whole wrapped link.
    const auto bold = [&](int32_t id, const char16_t* name) {
        return markup.find(u"\x0C" + FormatHyperLink(id, name) + u"\x0C") != std::u16string::npos;
    };
    EXPECT_TRUE(bold(0, u"Normal"));
    EXPECT_TRUE(bold(1, u"Heading"));
    EXPECT_TRUE(bold(2, u"Heading 2"));
    EXPECT_FALSE(bold(3, u"Heading 3"));
    EXPECT_FALSE(bold(4, u"Quote"));
    // Three ancestors with two marks each make 6, which rules out any further bold text.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), u'\x0C'), 6);
}

TEST_F(TreeView, ANodeTextFromADocumentCannotForgeALink) {
    // The text holds the control characters that links are written with, arranged around the id
    // 666. The literal is split because a hex escape swallows all hex digits that follow, so \x02
    // would otherwise absorb 666.
    tree->Root->FindById(4)->Text =
            "Quote\x01\x02"
            "666\x03run\x01\x05";
    tree->Rebuild();
    for (const THyperBoxHLink& link : tree->Box->Links) EXPECT_NE(link.Id, 666);
    EXPECT_EQ(tree->Box->Links.size(), 8u);  // five names and three plus or minus boxes
}

TEST_F(TreeView, BarsShowOnlyWhenNeededAndALongTextTakesALine) {
    EXPECT_FALSE(tree->HorzBar->Visible);
    EXPECT_FALSE(tree->VertBar->Visible);
    // Taken while no bar shows, as the horizontal bar will cost the box some of its height.
    const int32_t visible = tree->Box->VisibleLines;
    tree->Root->FindById(4)->Text = std::string(200, 'x');
    tree->Rebuild();
    EXPECT_TRUE(tree->HorzBar->Visible);
    EXPECT_LT(tree->Box->VisibleLines, visible);
}

TEST_F(TreeView, EnsureVisibleWaitsForACollapsedBranchToOpen) {
    for (int i = 10; i < 200; ++i) tree->Root->Add(new TTreeNode("n" + std::to_string(i), i));
    tree->Root->FindById(1)->Collapsed = true;
    tree->Rebuild();
    ASSERT_TRUE(tree->VertBar->Visible);
    tree->EnsureVisible(3);
    // Node 3 has no line while Heading is collapsed, so the request leaves the view where it was.
    EXPECT_EQ(topLine, 0);
    EXPECT_EQ(tree->VisibleIndexOf(3), -1);
    tree->EnsureVisible(150);
    // Scrolling down goes no further than needed: node 150 ends up on the last visible line.
    EXPECT_EQ(topLine, tree->VisibleIndexOf(150) - tree->Box->VisibleLines + 1);
    tree->Root->FindById(3)->ExpandParents();
    tree->EnsureVisible(3);
    // With the branch open, Heading 3 is the fourth line, index 3. It lies above the view, so it
    // becomes the top line.
    EXPECT_EQ(topLine, 3);
}

TEST_F(TreeView, AFewHundredNodesScrollByWheelAndBar) {
    for (int i = 10; i < 400; ++i) tree->Root->Add(new TTreeNode("n" + std::to_string(i), i));
    tree->Rebuild();
    hl::PumpUntilIdle();
    ASSERT_TRUE(tree->VertBar->Visible);
    const POINT p = tree->Box->ClientToScreen(POINT{20, 20});
    ::SetFocus(tree->Box->WindowHandle);
    hl::MouseMove(p.x, p.y);
    hl::Wheel(-120);
    hl::PumpUntilIdle();
    EXPECT_GT(topLine, 0);
    tree->VertBar->SetPosition(100);
    EXPECT_EQ(topLine, 100);
    EXPECT_EQ(tree->Box->GetFirstLine(), 100);
    // A position beyond the range stops where the last line sits at the bottom of the box.
    tree->VertBar->SetPosition(100000);
    EXPECT_EQ(topLine, tree->Box->LineCount() - tree->Box->VisibleLines);
}

TEST_F(TreeView, DeepAndWideTreesAreBounded) {
    // A chain 30,000 deep: drawn with a capped indentation, freed without
    // recursion.
    TTreeNode* node = tree->Root->Add(new TTreeNode("deep", 100));
    for (int i = 1; i < 30000; ++i) node = node->Add(new TTreeNode("d", 100 + i));
    tree->SelectedId = 100 + 29999;
    tree->Rebuild();
    EXPECT_EQ(tree->Box->LineCount(), 5 + 30000);
    // Even one pixel of indentation per level would make the deepest line about 30,000 wide.
    EXPECT_LT(tree->Box->MaxLineWidth, 5000);
    // Indexes start at 0 and the five fixture nodes come first, so the chain covers 5 to 30004.
    EXPECT_EQ(tree->VisibleIndexOf(100 + 29999), 5 + 29999);
    tree->Root->Clear();
    // 50,000 nodes side by side.
    for (int i = 0; i < 50000; ++i) tree->Root->Add(new TTreeNode("w", i));
    tree->Rebuild();
    EXPECT_EQ(tree->Box->LineCount(), 50000);
}

}  // namespace
}  // namespace vlx::testing
