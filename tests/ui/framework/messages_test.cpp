// The message path: Perform, the class dispatch, broadcasts, messages
// passed up to every ancestor, reflection, and bound window procedures.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/window_procs.h"

namespace vlx::testing {
namespace {

// Answers FM_HITTEST with 7 and logs what reaches its default handler.
class TAnswering : public TWinControl {
public:
    using TWinControl::TWinControl;
    // The table names its parent class's table, so a lookup that finds no entry here goes on to
    // TWinControl's, while FM_HITTEST is found here first. As a function static it is built once,
    // on first use, and shared by every instance.
    static const TMessageTable& Messages() {
        static const TMessageTable table(&TWinControl::Messages(), {On<&TAnswering::FMHitTest>(FM_HITTEST)});
        return table;
    }
    // Dispatch starts from a TControl or TWinControl, so the virtual call is what brings it to
    // this class's table.
    const TMessageTable& MessageTable() const override { return Messages(); }
    void FMHitTest(TMessage& m) { m.Result = Answer; }
    void DefaultHandler(TMessage& m) override {
        // The number is logged before the inherited call, so the log holds the message as it
        // arrived, whatever that call does to the record.
        Defaults.push_back(m.Msg);
        TWinControl::DefaultHandler(m);
    }
    // Broadcast takes 0 as no answer and goes on, so a test can make a control pass a message by
    // setting this to 0.
    LRESULT Answer = 7;
    std::vector<uint32_t> Defaults;
};

// A plain control answers FM_HITTEST with 1, so the 0 of the first call can only come from the
// null control and not from a handler.
TEST(FrameworkMessages, PerformOnNoControlAnswersZero) {
    EXPECT_EQ(Perform(nullptr, FM_HITTEST, 1, 2), 0);
    TControl control(nullptr);
    EXPECT_EQ(Perform(&control, FM_HITTEST), 1);
}

TEST(FrameworkMessages, ClassHandlersHideInheritedOnesAndTheRestReachTheDefaultHandler) {
    TAnswering control(nullptr);
    EXPECT_EQ(control.Perform(FM_HITTEST), 7);  // hides TControl's answer 1
    control.SetCaption("abc");                  // WM_SETTEXT has no handler
    EXPECT_EQ(control.GetCaption(), "abc");
    // Only presence is checked, since other messages may have reached the default handler too.
    EXPECT_NE(std::find(control.Defaults.begin(), control.Defaults.end(), uint32_t(WM_SETTEXT)),
              control.Defaults.end());
    // A user may interpose on WindowProc.
    std::vector<uint32_t> seen;
    // The procedure is copied out before it is replaced. Calling control.WindowProc from inside
    // the new one would call itself without end.
    auto old = control.WindowProc;
    control.WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        old(m);
    };
    EXPECT_EQ(control.Perform(FM_HITTEST), 7);
    // One entry and the answer 7 together show that Perform goes through WindowProc, and that the
    // class dispatch still runs behind it.
    EXPECT_EQ(seen, std::vector<uint32_t>{FM_HITTEST});
}

// The children are asked in the order they were added. The first answers 0 and the search goes on,
// the second answers 5 and ends it, so the third must not appear in reached.
TEST(FrameworkMessages, BroadcastStopsAtTheFirstAnswer) {
    std::vector<TControl*> reached;
    TWinControl parent(nullptr);
    auto* first = new TAnswering(nullptr);
    auto* second = new TAnswering(nullptr);
    auto* third = new TAnswering(nullptr);
    first->Answer = 0;
    second->Answer = 5;
    for (auto* c : {first, second, third}) c->SetParent(&parent);
    // A separate loop, run after all children have their parent, so that messages sent by
    // SetParent are not logged as reached.
    for (auto* c : {first, second, third}) {
        auto old = c->WindowProc;
        // c and old are copied, because both end with their turn of the loop while the procedure
        // lives on in the control.
        c->WindowProc = [&reached, c, old](TMessage& m) {
            reached.push_back(c);
            old(m);
        };
    }
    TMessage m{FM_HITTEST, 0, 0, 0};
    EXPECT_EQ(parent.Broadcast(m), 5);
    EXPECT_EQ(reached, (std::vector<TControl*>{first, second}));
}

TEST(FrameworkMessages, ListChangesChildKeysAndChangesReachEveryAncestor) {
    std::vector<uint32_t> atTop;
    TWinControl top(nullptr);
    auto old = top.WindowProc;
    top.WindowProc = [&](TMessage& m) {
        atTop.push_back(m.Msg);
        old(m);
    };
    TWinControl* inner = &top;
    for (int i = 0; i < 4; ++i) {
        auto* child = new TWinControl(nullptr);
        child->SetParent(inner);
        inner = child;
    }
    // Building the chain sent list changes up to top as well; they are dropped so that the counts
    // below belong to the leaf alone.
    atTop.clear();
    auto* leaf = new TWinControl(nullptr);
    leaf->SetParent(inner);  // FM_CONTROLLISTCHANGE from the deepest level
    // Sent to the leaf's parent with the leaf as LParam. From there the message has four levels to
    // climb to top.
    inner->Perform(FM_CHILDKEY, VK_TAB, LPARAM(leaf));
    leaf->Changed();
    auto count = [&](uint32_t msg) { return std::count(atTop.begin(), atTop.end(), msg); };
    // Exactly one of each: a message must neither stop on its way nor be passed on twice by some
    // level.
    EXPECT_EQ(count(FM_CONTROLLISTCHANGE), 1);
    EXPECT_EQ(count(FM_CHILDKEY), 1);
    EXPECT_EQ(count(FM_CHANGED), 1);
}

// With 2000 nested controls, a path that used much stack for each level would run out of it, going
// up or coming down.
TEST(FrameworkMessages, DeepTreesPassMessagesUpWithoutOverflow) {
    auto* top = new TWinControl(nullptr);
    int changes = 0;
    auto old = top->WindowProc;
    top->WindowProc = [&](TMessage& m) {
        // Counting starts before the tree is built, so the final 1 also says that SetParent
        // brought no FM_CHANGED to top.
        if (m.Msg == FM_CHANGED) ++changes;
        old(m);
    };
    TWinControl* inner = top;
    for (int i = 0; i < 2000; ++i) {
        auto* child = new TWinControl(nullptr);
        child->SetParent(inner);
        inner = child;
    }
    inner->Changed();
    EXPECT_EQ(changes, 1);
    // A broadcast goes down the same depth.
    int seenAtLeaf = 0;
    auto leafProc = inner->WindowProc;
    inner->WindowProc = [&](TMessage& m) {
        if (m.Msg == FM_SYSCOLORCHANGE) ++seenAtLeaf;
        leafProc(m);
    };
    top->NotifyControls(FM_SYSCOLORCHANGE);
    EXPECT_EQ(seenAtLeaf, 1);
    // Deleted while changes, old, seenAtLeaf and leafProc still exist, since the interposed
    // procedures hold references to them.
    delete top;
}

// A WM_COMMAND carries the sender's window in LParam. If that is a framework control, it gets the
// message back as FN_BASE + WM_COMMAND; otherwise the parent handles it by default.
TEST(FrameworkMessages, ReflectedCommandsGoToTheChildControlOrToDefaultHandling) {
    THostScope scope;
    HWND host = MakeHostWindow(0, 0, 200, 100);
    TAnswering parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    parent.SetParentWindow(host);
    auto* child = new TAnswering(nullptr);
    child->SetBounds(10, 10, 50, 20);
    child->SetParent(&parent);
    // The child's handle is the LParam below; without a window the message would name no sender.
    ASSERT_TRUE(child->HandleAllocated());
    // A framework child: reflected, the parent does no default handling.
    SendMessageW(parent.WindowHandle, WM_COMMAND, 1, LPARAM(child->WindowHandle));
    EXPECT_NE(std::find(child->Defaults.begin(), child->Defaults.end(), FN_BASE + WM_COMMAND), child->Defaults.end());
    EXPECT_EQ(std::count(parent.Defaults.begin(), parent.Defaults.end(), uint32_t(WM_COMMAND)), 0);
    // A foreign window: the parent's default handling.
    HWND foreign = CreateWindowExW(0, u"VlxFrameworkTestHost", u"", WS_CHILD, 0, 0, 5, 5, parent.WindowHandle, nullptr,
                                   nullptr, nullptr);
    SendMessageW(parent.WindowHandle, WM_COMMAND, 2, LPARAM(foreign));
    // The count was 0 after the reflected command, so this 1 comes from the foreign window's
    // command.
    EXPECT_EQ(std::count(parent.Defaults.begin(), parent.Defaults.end(), uint32_t(WM_COMMAND)), 1);
    // An owner-drawn child that had no id at creation is found by its id.
    SendMessageW(parent.WindowHandle, WM_DRAWITEM, WPARAM(GetDlgCtrlID(child->WindowHandle)), 0);
    // LParam was 0, so the message held no draw record and the id in WParam was the only way to
    // the child.
    EXPECT_NE(std::find(child->Defaults.begin(), child->Defaults.end(), FN_BASE + WM_DRAWITEM), child->Defaults.end());
    // The parent leaves the host first, because DestroyWindow also destroys the windows inside the
    // one it is given.
    parent.SetParentWindow(nullptr);
    DestroyWindow(host);
}

TEST(FrameworkMessages, AnExceptionInAHandlerNeverLeavesTheWindowProcedure) {
    struct TThrowing : TWinControl {
        using TWinControl::TWinControl;
        void WndProc(TMessage& m) override {
            // Thrown ahead of the inherited WndProc, so nothing further in would have a chance to
            // catch it.
            if (m.Msg == WM_USER) throw Exception("boom");
            TWinControl::WndProc(m);
        }
    };
    struct TCatching : TTestHost {
        int Reports = 0;
        void ReportException(TObject*) override { ++Reports; }
    } host;
    SetFrameworkHost(&host);
    HWND window = MakeHostWindow(0, 0, 50, 50);
    TThrowing control(nullptr);
    control.SetParentWindow(window);
    // The message must enter through a real window procedure, which is where the exception is to
    // be caught, reported once and turned into the result 0.
    control.HandleNeeded();
    EXPECT_EQ(SendMessageW(control.WindowHandle, WM_USER, 0, 0), 0);
    EXPECT_EQ(host.Reports, 1);
    control.SetParentWindow(nullptr);
    DestroyWindow(window);
    // The host is a local of this test, so the framework must let go of it before the test
    // returns.
    SetFrameworkHost(nullptr);
}

TEST(FrameworkMessages, BoundProceduresBuildTheRecordAndAreHandedOutAgain) {
    int before = BoundWindowProcCount();
    TMessage got;
    TBoundWindowProc* proc = BindWindowProc([&](TMessage& m) {
        // Copied before Result is set, so that got shows the record as it was built: Result must
        // arrive as 0.
        got = m;
        m.Result = 42;
    });
    HWND window = MakeHostWindow(0, 0, 10, 10);
    AttachWindowProc(window, proc);
    EXPECT_EQ(SendMessageW(window, WM_USER + 3, 5, -6), 42);
    EXPECT_EQ(got.Msg, WM_USER + 3u);
    EXPECT_EQ(got.WParam, 5u);
    // The negative value checks that LParam keeps its sign on the way into the record.
    EXPECT_EQ(got.LParam, -6);
    EXPECT_EQ(got.Result, 0);
    // Released while the window is still alive: the window must fall back to its default
    // procedure, which answers 0 below.
    ReleaseWindowProc(proc);
    EXPECT_EQ(BoundWindowProcCount(), before);
    EXPECT_EQ(SendMessageW(window, WM_USER + 3, 5, -6), 0);  // back to the default procedure
    TBoundWindowProc* again = BindWindowProc([](TMessage&) {});
    // The same address comes back, so a released procedure is kept for reuse and a pointer to it
    // must not be used after its release.
    EXPECT_EQ(again, proc);
    ReleaseWindowProc(again);
    DestroyWindow(window);
}

TEST(FrameworkMessages, MnemonicsAndShiftStates) {
    struct TCase {
        char16_t Key;
        const char* Caption;
        bool Expected;
    };
    // Case does not matter. A doubled ampersand is a literal one and marks nothing, so in "A &&
    // &Bee" only b counts, and an ampersand at the end has no character to mark.
    const TCase cases[] = {{u'n', "Fi&nd", true},   {u'N', "Fi&nd", true},     {u'd', "Fi&nd", false},
                           {u'a', "A && B", false}, {u'b', "A && &Bee", true}, {u'x', "no mnemonic", false},
                           {u'x', "ends &", false}};
    for (const TCase& c : cases) EXPECT_EQ(IsMnemonicKey(c.Key, std::string_view(c.Caption)), c.Expected) << c.Caption;
    // Bit 29 of the key data is set while Alt is down. The MK_ flags have no Alt bit, so the next
    // check masks Alt out.
    EXPECT_EQ(ShiftStateFromKeyData(LPARAM(1) << 29) & ssAlt, ssAlt);
    EXPECT_EQ(ShiftStateFromKeys(MK_SHIFT | MK_LBUTTON | MK_MBUTTON) & ~ssAlt, ssShift | ssLeft | ssMiddle);
}

}  // namespace
}  // namespace vlx::testing
