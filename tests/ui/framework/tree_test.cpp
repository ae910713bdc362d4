// A tree of controls under a top-level window on the headless display:
// windows made when shown, painting, alignment on resize, the mouse routed
// to window-less children, Tab, and windows made again.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Builds one small tree for each test and checks its windows, pixels, mouse events and focus.
// SetUp only creates and places the controls; windows appear when Show gives the form its host, so
// a test calls Show before it reads pixels or sends input. Make attaches each child to the shared
// event log, whose entries give the control's name and a position in its own coordinates. Colours
// are COLORREF values with red in the lowest byte, and a different one marks each kind of area.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGrey = 0x808080,
                   kYellow = 0x00FFFF;

class FrameworkTree : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(100, 100, 300, 200);
        form = new TTestForm(nullptr);
        form->Name = "form";
        form->SetColor(kWhite);
        form->SetBounds(0, 0, 300, 200);
        scope.Host.Form = form;
        bar = Make<TBlock>("bar", form, kRed);
        // Opaque means that the form leaves this area out when it paints itself.
        bar->ControlStyle |= csOpaque;
        bar->SetHeight(20);
        bar->SetAlign(alTop);
        panel = Make<TFilled>("panel", form, kGreen);
        panel->SetWidth(60);
        // The top bar takes 20 of the 200 pixels first, so the left panel starts at 20 and is 180
        // high.
        panel->SetAlign(alLeft);
        inner = Make<TBlock>("inner", panel, kBlue);
        inner->SetBounds(10, 10, 20, 20);
        e1 = Make<TFilled>("e1", form, kYellow);
        e1->SetBounds(100, 50, 80, 20);
        e1->SetTabStop(true);
        e2 = Make<TFilled>("e2", form, kYellow);
        e2->SetBounds(100, 100, 80, 20);
        e2->SetTabStop(true);
        block = Make<TBlock>("g", form, kGrey);
        block->SetBounds(200, 150, 40, 30);
    }
    // The form goes before the host, since destroying the host first would take the child windows
    // away beneath the controls.
    void TearDown() override {
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    template <class T>
    T* Make(const char* name, TWinControl* parent, COLORREF color) {
        // Created without an owner; the parent is the only tie to the tree, through which the form
        // frees it.
        auto* c = new T(nullptr);
        c->Name = name;
        c->SetColor(int32_t(color));
        c->SetParent(parent);
        log.Watch(c);
        return c;
    }
    void Show() {
        form->SetParentWindow(host);
        hl::PumpUntilIdle();
    }

    THostScope scope;
    TEventLog log;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TBlock *bar = nullptr, *inner = nullptr, *block = nullptr;
    TFilled *panel = nullptr, *e1 = nullptr, *e2 = nullptr;
};

TEST_F(FrameworkTree, MakesItsWindowsWhenShownAndPaintsInOrder) {
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(e1->HandleAllocated());
    bool barLeftOut = false;
    form->PaintCheck = [&](HDC dc) {
        // One pixel inside the bar, asked for while the form paints: RectVisible is false only if
        // the bar's area is clipped out.
        RECT inBar{150, 5, 151, 6};
        barLeftOut = !RectVisible(dc, &inBar);
    };
    Show();
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(e1->HandleAllocated() && panel->HandleAllocated());
    EXPECT_TRUE(form->Showing && e2->Showing);
    EXPECT_TRUE(barLeftOut);  // the opaque bar is not painted over by the form
    EXPECT_EQ(Pixel(form, 150, 5), kRed);
    EXPECT_EQ(Pixel(form, 250, 60), kWhite);
    EXPECT_EQ(Pixel(form, 210, 160), kGrey);
    EXPECT_EQ(Pixel(form, 110, 55), kYellow);
    EXPECT_EQ(panel->Top, 20);
    EXPECT_EQ(panel->Height, 180);
    EXPECT_EQ(Pixel(panel, 15, 15), kBlue);
    EXPECT_EQ(Pixel(panel, 45, 100), kGreen);
    EXPECT_EQ(HeldDeviceContextCount(), 0);
}

TEST_F(FrameworkTree, RealignsWhenResized) {
    Show();
    SetWindowPos(host, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The form does not follow its host, so both are resized; the panel then gets 250 - 20 = 230.
    form->SetBounds(0, 0, 400, 250);
    hl::PumpUntilIdle();
    EXPECT_EQ(bar->Width, 400);
    EXPECT_EQ(panel->Height, 230);
    EXPECT_EQ(Pixel(form, 350, 5), kRed);
}

TEST_F(FrameworkTree, RoutesTheMouseToWindowlessChildrenAlsoUnderCapture) {
    Show();
    // Less the host's origin of 100,100 this is 210,160, and the block at 200,150 reports 10,10.
    hl::Click(100 + 210, 100 + 160);
    // Less the host, the bar's 20 and the child's offset of 10,10 this leaves 5,5.
    hl::Click(100 + 15, 100 + 20 + 15);  // inside the panel's window-less child
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down g 0 10,10", "click g", "up g 0 10,10", "down inner 0 5,5",
                                                    "click inner", "up inner 0 5,5"}));
    log.Events.clear();
    hl::MouseMove(100 + 205, 100 + 155);
    hl::MouseDown();
    EXPECT_TRUE(block->GetMouseCapture());
    // Capture keeps the release going to the block: 150 - 200 = -50 and 190 - 150 = 40. Let go
    // outside it, the button makes no click.
    hl::MouseMove(100 + 150, 100 + 190);  // outside the block, inside the form
    hl::MouseUp();
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down g 0 5,5", "up g 0 -50,40"}));
    EXPECT_FALSE(block->GetMouseCapture());
}

TEST_F(FrameworkTree, TheCursorOfAWindowlessChildShowsOverIt) {
    Show();
    block->SetCursor(crHand);
    hl::MouseMove(100 + 210, 100 + 160);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(form->CursorAt(250, 60), crNone);
}

TEST_F(FrameworkTree, TabWalksTheFocusAndWrapsAround) {
    Show();
    e1->SetFocus();
    ASSERT_TRUE(e1->Focused());
    // Sends the key in the framework's own FN_BASE range straight to the focused window, so no
    // message loop is needed.
    auto tab = [] { SendMessageW(GetFocus(), FN_BASE + WM_KEYDOWN, VK_TAB, 0); };
    tab();
    EXPECT_TRUE(e2->Focused());
    tab();
    EXPECT_TRUE(e1->Focused());  // the panel has no TabStop
    EXPECT_EQ(form->DialogKeys, (std::vector<uint16_t>{VK_TAB, VK_TAB}));
    // The first Tab below still moves from e1 to e2 and is the third dialog key; e2 keeps the next
    // one, so the count stays at 3.
    e2->DlgCode = DLGC_WANTTAB;  // a control that takes Tab itself
    tab();
    tab();
    EXPECT_TRUE(e2->Focused());
    EXPECT_EQ(form->DialogKeys.size(), 3u);
}

TEST_F(FrameworkTree, RemadeWindowsKeepTextAndFocus) {
    Show();
    e1->SetCaption("kept");
    e1->SetFocus();
    // Kept to show that the old window is really destroyed and that a different one takes over the
    // text and the focus.
    HWND old = e1->WindowHandle;
    e1->RecreateWnd();
    hl::PumpUntilIdle();
    EXPECT_NE(e1->WindowHandle, old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(e1->GetCaption(), "kept");
    EXPECT_TRUE(e1->Focused());
    EXPECT_EQ(FindControl(e1->WindowHandle), e1);
    EXPECT_EQ(Pixel(form, 110, 55), kYellow);
}

TEST_F(FrameworkTree, AControlFreedByItsOwnClickGetsNoMouseUp) {
    Show();
    struct TFreeing : TObject {
        TControl* Doomed = nullptr;
        void Clicked(TObject*) { delete Doomed; }
    } freeing;
    freeing.Doomed = block;
    // Takes the place of the log's click handler, so no "click g" is recorded, and deletes the
    // block while its click is still being handled.
    block->OnClick = {static_cast<TNotifyMethod::TCode>(&TFreeing::Clicked), &freeing};
    hl::Click(100 + 210, 100 + 160);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down g 0 10,10"}));
    // Bar, panel, e1 and e2 remain; inner belongs to the panel and is not counted.
    EXPECT_EQ(form->GetControlCount(), 4);
    block = nullptr;
}

}  // namespace
}  // namespace vlx::testing
