// Alignment of children, tab order and the search for the next control.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

// A container with a window-less client area of 100 x 100 that counts its
// alignment passes.
class TBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Counts the call before the base class does the work. It is public here so that AlignInBox
    // can run a pass directly with a rectangle of its own choice.
    void AlignControls(TControl* control, RECT& r) override {
        ++Passes;
        TWinControl::AlignControls(control, r);
    }
    int Passes = 0;
};

struct TAligned {
    TAlign Align;
    RECT Bounds;
    // Sets cstAlignLast on the child, which puts its turn after the client control.
    bool Last = false;
};

// Places children with these alignments and bounds in a 100 x 100 box and
// answers their bounds after one pass.
std::vector<RECT> AlignInBox(const std::vector<TAligned>& children, int32_t width = 100, int32_t first = -1) {
    TBox box(nullptr);
    box.SetBounds(0, 0, width, 100);
    // Holds passes back while children are added; otherwise an early pass could move a child away
    // from the bounds its case gives it.
    box.DisableAlign();
    std::vector<TControl*> made;
    for (const TAligned& a : children) {
        auto* c = new TControl(nullptr);
        c->SetBoundsRect(a.Bounds);
        c->Align = a.Align;
        if (a.Last) c->ControlState |= cstAlignLast;
        c->SetParent(&box);
        made.push_back(c);
    }
    // The level is reset by hand because EnableAlign would run a pass itself, and the results must
    // come from the single call below.
    box.AlignLevel = 0;
    RECT r{0, 0, width, 100};
    // The control handed over is the one treated as just changed, which wins ties; a negative
    // first passes null, so child order decides. The pass works on r, a local rectangle, which for
    // a width of -5 has its right edge left of its left edge.
    box.AlignControls(first >= 0 ? made[size_t(first)] : nullptr, r);
    std::vector<RECT> out;
    for (TControl* c : made) out.push_back(c->GetBoundsRect());
    return out;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(FrameworkAlign, PassesSortsAndTieBreaks) {
    struct TCase {
        const char* Name;
        std::vector<TAligned> Children;
        int32_t Width;
        int32_t First;
        std::vector<RECT> Expected;
    };
    // In the first case heights 10 and 20 stack as 0-10 and 10-30; naming child 1 as changed turns
    // that into 0-20 for it and 20-30 for the other. In the client case the top child ends at 60
    // and the bottom one starts at 50, so nothing is left between them. In the last case the
    // client takes 20-100 without using up the rectangle, so the AlignLast child gets its left
    // strip from the same area and overlaps it.
    const TCase cases[] = {
            {"equal tops keep child order",
             {{alTop, {0, 5, 10, 15}}, {alTop, {0, 5, 10, 25}}},
             100,
             -1,
             {{0, 0, 100, 10}, {0, 10, 100, 30}}},
            {"the control that changed goes first among equals",
             {{alTop, {0, 5, 10, 15}}, {alTop, {0, 5, 10, 25}}},
             100,
             1,
             {{0, 20, 100, 30}, {0, 0, 100, 20}}},
            {"the bottom-most takes the bottom strip",
             {{alBottom, {0, 50, 10, 60}}, {alBottom, {0, 80, 10, 90}}},
             100,
             -1,
             {{0, 80, 100, 90}, {0, 90, 100, 100}}},
            {"a client control with no room left keeps its bounds",
             {{alTop, {0, 0, 10, 60}}, {alBottom, {0, 0, 10, 50}}, {alClient, {1, 2, 3, 4}}},
             100,
             -1,
             {{0, 0, 100, 60}, {0, 50, 100, 100}, {1, 2, 3, 4}}},
            {"a rectangle narrower than zero keeps the own width", {{alTop, {0, 0, 30, 10}}}, -5, -1, {{0, 0, 30, 10}}},
            {"AlignLast goes after the client control",
             {{alLeft, {0, 0, 10, 10}, true}, {alClient, {0, 0, 1, 1}}, {alTop, {0, 0, 5, 20}}},
             100,
             -1,
             {{0, 20, 10, 100}, {0, 20, 100, 100}, {0, 0, 100, 20}}},
    };
    for (const TCase& c : cases) {
        std::vector<RECT> got = AlignInBox(c.Children, c.Width, c.First);
        ASSERT_EQ(got.size(), c.Expected.size()) << c.Name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.Expected[i])) << c.Name << " #" << i << ": " << got[i].left << "," << got[i].top
                                                     << "," << got[i].right << "," << got[i].bottom;
    }
}

TEST(FrameworkAlign, MovesDuringAPassStartNoSecondPass) {
    THostScope scope;
    HWND host = MakeHostWindow(0, 0, 200, 200);
    TBox box(nullptr);
    box.SetBounds(0, 0, 200, 200);
    box.SetParentWindow(host);
    for (int i = 0; i < 5; ++i) {
        auto* c = new TControl(nullptr);
        c->SetBounds(0, 0, 20, 20);
        c->Align = alTop;
        c->SetParent(&box);
    }
    // Adding the children may already have run passes, so the count starts afresh just before the
    // one under test.
    box.Passes = 0;
    box.Realign();
    EXPECT_EQ(box.Passes, 1);
    // Each child inserted at the top went first among its equals.
    EXPECT_EQ(box.GetControl(4)->Top, 0);
    // The first child added is pushed down by the four added after it, each 20 high: 4 * 20 = 80.
    EXPECT_EQ(box.GetControl(0)->Top, 80);
    // The box is a local that outlives the host window, so it is detached before that window is
    // destroyed.
    box.SetParentWindow(nullptr);
    DestroyWindow(host);
}

TEST(FrameworkAlign, TenThousandAlignedChildren) {
    THostScope scope;
    HWND host = MakeHostWindow(0, 0, 200, 200);
    TBox box(nullptr);
    box.SetBounds(0, 0, 200, 200);
    box.SetParentWindow(host);
    box.DisableAlign();
    for (int i = 0; i < 10000; ++i) {
        auto* c = new TControl(nullptr);
        c->SetBounds(0, i, 5, 1);
        // Odd children go to the top and even ones to the left. Child 9999 is the last of 5000 top
        // children, each 1 high, so 4999 strips lie above it, far beyond the box's own height of
        // 200.
        c->Align = i % 2 ? alTop : alLeft;
        c->SetParent(&box);
    }
    box.Passes = 0;
    // Lifting the block runs the one pass that was held back during all the insertions.
    box.EnableAlign();
    EXPECT_EQ(box.Passes, 1);
    EXPECT_EQ(box.GetControl(9999)->Top, 4999);
    box.SetParentWindow(nullptr);
    DestroyWindow(host);
}

TEST(FrameworkAlign, TabOrderIsClampedAndNavigationWraps) {
    THostScope scope;
    HWND host = MakeHostWindow(0, 0, 200, 200);
    TTestForm form(nullptr);
    scope.Host.Form = &form;
    std::vector<TWinControl*> c;
    for (int i = 0; i < 4; ++i) {
        c.push_back(new TWinControl(&form));
        c.back()->SetParent(&form);
        c.back()->SetTabStop(true);
    }
    EXPECT_EQ(c[1]->GetTabOrder(), 1);
    // With four controls the highest position is 3, so 100 becomes 3 and the controls behind c[1]
    // each move up one: c[3] goes from 3 to 2.
    c[1]->SetTabOrder(100);
    EXPECT_EQ(c[1]->GetTabOrder(), 3);
    EXPECT_EQ(c[3]->GetTabOrder(), 2);
    form.SetParentWindow(host);
    // Tab order now: c0, c2, c3, c1.
    EXPECT_EQ(form.FindNextControl(c[1], true, true, false, false), c[0]);
    EXPECT_EQ(form.FindNextControl(nullptr, true, true, false, false), c[0]);
    // The second argument is the direction: going backward from the first control wraps to the
    // last, c[1].
    EXPECT_EQ(form.FindNextControl(c[0], false, true, false, false), c[1]);
    c[2]->ControlStyle |= csSkipTabSearch;
    c[3]->SetTabStop(false);
    EXPECT_EQ(form.FindNextControl(c[0], true, true, false, false), c[1]);
    // With the third argument false a control needs no tab stop, so c[3] is found. c[2] is still
    // passed over, because its skip style applies either way.
    EXPECT_EQ(form.FindNextControl(c[0], true, false, false, false), c[3]);
    form.SetParentWindow(nullptr);
    DestroyWindow(host);
}

}  // namespace
}  // namespace vlx::testing
