// Forms: read from text forms and scaled to the interface font, modal loops
// and their close rules, freeing, timers, MDI frames and children, and the
// scroll bars of scrolling containers.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Text forms by class name, for ReadForm.
std::map<std::string, std::string, std::less<>>& TestForms() {
    // Built on the first call and shared by the tests of this file. The transparent comparator
    // lets find take a string_view without building a std::string.
    static std::map<std::string, std::string, std::less<>> forms;
    return forms;
}

// The span points into the string held by the map, so it stays good only until that entry is
// assigned again. An unknown name gives an empty span instead of adding an entry.
std::span<const uint8_t> TestFormSource(std::string_view name) {
    auto it = TestForms().find(name);
    if (it == TestForms().end()) return {};
    return {reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()};
}

// A dialog read from its text form; its button click ends the modal loop,
// and its timer drives the test from inside the loop.
class TTestDialog : public TForm {
public:
    // The text is looked up while the constructor runs, so a test that wants other text must store
    // it first. An EReadError from ReadForm leaves through this constructor.
    explicit TTestDialog(TComponent* owner) : TForm(owner) { ReadForm(&TestFormSource); }
    static const TClassInfo& ClassInfo() {
        // The text form binds its events by these strings: "OnClose = DialogClose" and "OnClick =
        // OkClick" must match them exactly, so rename a handler in both places.
        static const TMethodInfo methods[] = {TMethodInfo::Handler<&TTestDialog::OkClick>("OkClick"),
                                              TMethodInfo::Handler<&TTestDialog::DialogClose>("DialogClose")};
        // Reading the form stores the objects named Ok and Box in these members, which is how the
        // tests reach them.
        static const TFieldInfo fields[] = {TFieldInfo::Field<&TTestDialog::Ok>("Ok"),
                                            TFieldInfo::Field<&TTestDialog::Box>("Box")};
        static const TClassInfo info{"TTestDialog", &TForm::ClassInfo(), {}, methods, fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void OkClick(TObject*) { ModalResult = mrOk; }
    // The first KeepOpen closes are refused and later ones keep the action they came with. With
    // KeepOpen = 1, close 1 gives caNone (1 <= 1) and close 2 goes through (2 > 1).
    void DialogClose(TObject*, TCloseAction& action) {
        ++Closes;
        if (Closes <= KeepOpen) action = caNone;
    }
    // A tick goes to OnTick alone and does not reach TForm. The timer repeats, so a hook that must
    // run once has to stop it first.
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_TIMER && OnTick) {
            OnTick(this);
            return;
        }
        TForm::WndProc(m);
    }

    // The null initialisers run before the constructor body, so they do not wipe what ReadForm
    // stores there.
    TCustomControl* Ok = nullptr;
    TScrollBox* Box = nullptr;
    int Closes = 0;
    int KeepOpen = 0;
    std::function<void(TTestDialog*)> OnTick;
};

// The scaling test repeats these sizes as literals, so a change here must be made there too.
const char* const kDialogText = R"(object TestDialog: TTestDialog
  Left = 0
  Top = 0
  Caption = 'Test'
  ClientWidth = 260
  ClientHeight = 130
  OnClose = DialogClose
  object Box: TScrollBox
    Left = 8
    Top = 8
    Width = 130
    Height = 65
  end
  object Ok: TCustomControl
    Left = 169
    Top = 97
    Width = 75
    Height = 25
    OnClick = OkClick
  end
end
)";

class FrameworkForms : public ::testing::Test {
protected:
    // The text is stored anew for each test because one of them replaces it with broken forms. The
    // pointer is parked far from the top left corner, where the tests place their windows.
    void SetUp() override {
        RegisterFrameworkClasses();
        TestForms()["TTestDialog"] = kDialogText;
        hl::MouseMove(1900, 1060);
    }
    // The font height is global state, so it is put back for the next test. Pumping after the
    // delete drains messages still queued.
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
        SetUIFontHeight(kDesignFontHeight);
    }
    // Created with the fixture, before SetUp runs, so it exists before a test makes its first
    // form.
    TApp* app = new TApp();
};

TEST_F(FrameworkForms, AThirteenPixelFontLeavesTheFormASixteenPixelOneScalesIt) {
    SetUIFontHeight(13);
    TTestDialog plain(nullptr);
    EXPECT_EQ(plain.GetClientWidth(), 260);
    EXPECT_EQ(plain.GetClientHeight(), 130);
    EXPECT_EQ(plain.Ok->Left, 169);
    EXPECT_EQ(plain.Ok->Top, 97);
    EXPECT_EQ(plain.Ok->Width, 75);
    EXPECT_EQ(plain.Ok->Height, 25);

    SetUIFontHeight(16);
    TTestDialog scaled(nullptr);
    // The factors are exact here: 260 * 16 / 13 = 320, and 130 becomes 160.
    EXPECT_EQ(scaled.GetClientWidth(), MulDiv(260, 16, 13));
    EXPECT_EQ(scaled.GetClientHeight(), MulDiv(130, 16, 13));
    EXPECT_EQ(scaled.Ok->Left, MulDiv(169, 16, 13));
    EXPECT_EQ(scaled.Ok->Top, MulDiv(97, 16, 13));
    // The right and bottom edges are scaled as positions: 244 becomes 300 and 122 becomes 150.
    // With left at 208 and top at 119, the button ends up 92 wide and 31 high.
    EXPECT_EQ(scaled.Ok->GetRight(), MulDiv(169 + 75, 16, 13));
    EXPECT_EQ(scaled.Ok->GetBottom(), MulDiv(97 + 25, 16, 13));
    EXPECT_EQ(ScaleUI(13), 16);
}

TEST_F(FrameworkForms, BadTextFormsAreRefusedWhole) {
    const std::string cases[] = {
            "object TestDialog: TTestDialog\n  Width = 10\n",                          // truncated
            "object TestDialog: TTestDialog\n  object A: TNoSuchClass\n  end\nend\n",  // unknown class
            "object TestDialog: TTestDialog\n  Width = 'x\nend\n",                     // broken string
            "object TestDialog: TTestDialog\n" + std::string(200, '(') + "\nend\n",    // deep
    };
    for (const std::string& text : cases) {
        TestForms()["TTestDialog"] = text;
        // The constructor throws in its body, so no dialog object remains, and the text is printed
        // to tell which case failed.
        EXPECT_THROW(TTestDialog dialog(nullptr), EReadError) << text;
    }
    // A form that failed halfway through reading must not stay in the application's list.
    EXPECT_TRUE(app->Forms.empty());
}

TEST_F(FrameworkForms, AModalFormRunsItsClickAndReturnsTheResult) {
    TTestDialog dialog(nullptr);
    // The hook runs inside ShowModal, the only place from which the test can act while that call
    // blocks.
    dialog.OnTick = [](TTestDialog* d) {
        d->StopTimer(1);
        // A click on the button as the user makes it.
        POINT p = d->Ok->ClientToScreen(POINT{5, 5});
        // The point lies inside the 75 by 25 button. The click travels as input to OkClick, which
        // sets ModalResult and so ends the loop.
        hl::Click(p.x, p.y);
    };
    // A second visible window shows whether windows outside the dialog are usable again once the
    // loop has ended.
    TForm* other = new TForm(nullptr);
    other->Show();
    hl::PumpUntilIdle();
    // Started before ShowModal, since nothing after that call runs until the dialog closes.
    dialog.StartTimer(1, 100);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.Visible);
    EXPECT_EQ(dialog.Closes, 1);
    EXPECT_TRUE(IsWindowEnabled(other->WindowHandle));
    EXPECT_TRUE(app->ModalStack.empty());
    EXPECT_EQ(dialog.FormState & fsModal, 0);
}

TEST_F(FrameworkForms, ActionNoneKeepsAModalFormOpen) {
    TTestDialog dialog(nullptr);
    dialog.KeepOpen = 1;
    // The timer is left running on purpose: the first mrYes is refused by DialogClose, and a later
    // tick has to set it again. That makes two closes.
    dialog.OnTick = [](TTestDialog* d) { d->ModalResult = mrYes; };
    dialog.StartTimer(1, 100);
    EXPECT_EQ(dialog.ShowModal(), mrYes);
    EXPECT_EQ(dialog.Closes, 2);
}

TEST_F(FrameworkForms, AModalFormTallerThanTheWorkAreaFitsAndScrolls) {
    TTestDialog dialog(nullptr);
    // 3000 pixels is meant to exceed the work area, so that showing the form has to shrink it.
    dialog.SetBounds(0, 0, 300, 3000);
    dialog.OnTick = [](TTestDialog* d) { d->ModalResult = mrOk; };
    dialog.StartTimer(1, 10);
    dialog.ShowModal();
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &mi);
    const int32_t monitorHeight = mi.rcMonitor.bottom - mi.rcMonitor.top;
    // Adds the strips above and below the work area. On a monitor 1080 high with a work area from
    // 0 to 1040, 40 is taken and the form is expected to be 1080 - 2 * 40 = 1000 high.
    const int32_t taken = mi.rcWork.top + monitorHeight - mi.rcWork.bottom;
    EXPECT_EQ(dialog.Height, monitorHeight - 2 * taken);
    // The width grows by that of the vertical bar which the shortened form now needs.
    EXPECT_EQ(dialog.Width, 300 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_TRUE(dialog.AutoScroll);
}

TEST_F(FrameworkForms, ModalLoopsNestFiftyDeepAndFreeThemselves) {
    int deepest = 0;
    // Each level blocks in ShowModal while its tick opens the next, so the fifty loops are really
    // nested on the stack.
    std::function<void(int)> open = [&](int depth) {
        auto* dialog = new TTestDialog(nullptr);
        dialog->OnTick = [&, depth](TTestDialog* d) {
            // The nested loop dispatches this form's timer messages as well, so a timer left
            // running would open further dialogs at the same depth.
            d->StopTimer(1);
            if (depth < 50) open(depth + 1);
            // Set only after the deeper call has returned, so the loops end from the innermost
            // outwards.
            d->ModalResult = mrOk;
        };
        dialog->StartTimer(1, 10);
        deepest = std::max(deepest, depth);
        EXPECT_EQ(dialog->ShowModal(), mrOk);
        // Freed by the loop of the form below it.
        dialog->Release();
    };
    open(1);
    // The outermost dialog has no modal loop below it to carry out its Release, so the test pumps
    // messages itself.
    hl::PumpUntilIdle();
    app->ProcessMessages();
    EXPECT_EQ(deepest, 50);
    EXPECT_TRUE(app->Forms.empty());
    EXPECT_TRUE(app->ModalStack.empty());
}

TEST_F(FrameworkForms, AFormFreedInItsOwnOnCloseEndsItsLoop) {
    auto* dialog = new TTestDialog(nullptr);
    dialog->KeepOpen = 0;
    dialog->OnTick = [](TTestDialog* d) { d->Close(); };
    // Deletes the form while its own close is still on the call stack, so ShowModal has to return
    // without touching the freed object.
    struct TFreer : TObject {
        void Freeing(TObject* sender, TCloseAction&) { delete static_cast<TForm*>(sender); }
    } freer;
    // Replaces the DialogClose handler bound by the text form. An event is a pair of method and
    // object, and freer must live until the close.
    dialog->OnClose = {static_cast<TCloseEvent::TCode>(&TFreer::Freeing), &freer};
    dialog->StartTimer(1, 10);
    // The pointer dangles from here on, so the remaining checks look only at the application's
    // lists.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(app->Forms.empty());
    EXPECT_TRUE(app->ModalStack.empty());
}

TEST_F(FrameworkForms, ClosingTheMainFormEndsTheProgramEvenWhenItHides) {
    TForm* main = new TForm(nullptr);
    app->MainForm = main;
    main->Show();
    hl::PumpUntilIdle();
    main->Close();
    // Closing comes first, so Run returns only if the close has already ended the program;
    // otherwise the test would hang here.
    app->Run();
    EXPECT_TRUE(app->MainFormClosed);
    EXPECT_TRUE(AppTerminated());
}

TEST_F(FrameworkForms, TimersStopOnlyWhatRuns) {
    TForm form(nullptr);
    // A form that has not started a timer yet answers 0 for an id it does not know.
    EXPECT_EQ(form.StopTimer(7), 0);
    form.StartTimer(1, 100);
    EXPECT_EQ(form.StopTimer(7), -1);
    EXPECT_EQ(form.StopTimer(1), 0);
    // Once a timer has been started, an id that is not running gives -1, even when no timer is
    // left.
    EXPECT_EQ(form.StopTimer(1), -1);
}

TEST_F(FrameworkForms, AnMdiFrameActivatesCascadesMaximisesAndAsksEveryChild) {
    auto* frame = new TForm(nullptr);
    frame->BorderStyle = bsSizeable;
    frame->FormStyle = fsMDIForm;
    frame->SetBounds(0, 0, 800, 600);
    app->MainForm = frame;
    frame->Show();
    hl::PumpUntilIdle();
    // An assertion rather than an expectation, because the messages below are sent to this window.
    ASSERT_NE(frame->ClientHandle, nullptr);
    std::vector<std::string> asked;
    struct TAsker : TObject {
        std::vector<std::string>* Asked;
        bool Refuse = false;
        // Logs each form asked and refuses for c2 alone; for the others canClose keeps the value
        // it came with.
        void Query(TObject* sender, bool& canClose) {
            Asked->push_back(static_cast<TForm*>(sender)->Name);
            if (Refuse && static_cast<TForm*>(sender)->Name == "c2") canClose = false;
        }
    } asker;
    asker.Asked = &asked;
    TForm* children[3];
    for (int i = 0; i < 3; ++i) {
        auto* child = new TForm(nullptr);
        child->Name = "c" + std::to_string(i + 1);
        child->SetBounds(10 * i, 10 * i, 200, 150);
        child->SetFormStyle(fsMDIChild);
        child->OnCloseQuery = {static_cast<TCloseQueryEvent::TCode>(&TAsker::Query), &asker};
        children[i] = child;
    }
    hl::PumpUntilIdle();
    EXPECT_EQ(frame->MDIChildCount(), 3);
    // The child created last is the active one.
    EXPECT_EQ(frame->ActiveMDIChild(), children[2]);
    // The frame's client window takes this message with the handle of the child to activate in
    // wParam.
    SendMessageW(frame->ClientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(children[0]->WindowHandle), 0);
    EXPECT_EQ(frame->ActiveMDIChild(), children[0]);

    frame->Cascade();
    RECT r0{}, r1{};
    GetWindowRect(children[0]->WindowHandle, &r0);
    GetWindowRect(children[1]->WindowHandle, &r1);
    EXPECT_NE(r0.left, r1.left);

    children[1]->SetWindowState(2);
    EXPECT_TRUE(IsZoomed(children[1]->WindowHandle));

    EXPECT_TRUE(frame->CloseQuery());
    EXPECT_EQ(asked.size(), 3u);
    // Emptied so that the names below come from the second round only.
    asked.clear();
    asker.Refuse = true;
    EXPECT_FALSE(frame->CloseQuery());
    // The refusal stops the asking, so c2 is the last name logged.
    EXPECT_EQ(asked.back(), "c2");

    // Freeing a child takes it out of the frame.
    delete children[2];
    EXPECT_EQ(frame->MDIChildCount(), 2);
}

// ---------------------------------------------------------------- scroll bars

class FrameworkScrolling : public FrameworkForms {
protected:
    // The base SetUp runs first because it registers the framework classes. The form is shown here
    // so that the box has a window whose style Bar can read.
    void SetUp() override {
        FrameworkForms::SetUp();
        form = new TForm(nullptr);
        form->BorderStyle = bsNone;
        form->SetBounds(0, 0, 400, 300);
        box = new TScrollBox(form);
        box->SetParent(form);
        box->SetBounds(0, 0, 200, 100);
        child = new TFilled(box);
        child->SetParent(box);
        form->Show();
        hl::PumpUntilIdle();
    }
    // Reads the style bits of the real window, so the tests check what is on screen and not just
    // the fields of the scroll bar objects.
    bool Bar(DWORD style) { return (GetWindowLongPtrW(box->WindowHandle, GWL_STYLE) & style) != 0; }
    TForm* form = nullptr;
    TScrollBox* box = nullptr;
    TFilled* child = nullptr;
};

TEST_F(FrameworkScrolling, BarsShowOnlyForContentWiderThanTheClientArea) {
    // Measured before a bar appears, since a visible bar takes its own size out of the client
    // area.
    const int32_t cw = box->GetClientWidth();
    const int32_t ch = box->GetClientHeight();
    child->SetBounds(0, 0, cw, 20);
    box->ComputeRanges();
    EXPECT_FALSE(Bar(WS_HSCROLL));
    EXPECT_FALSE(Bar(WS_VSCROLL));
    // One pixel past the client width is enough for the horizontal bar, while a height of 20 still
    // fits.
    child->SetBounds(0, 0, cw + 1, 20);
    box->ComputeRanges();
    EXPECT_TRUE(Bar(WS_HSCROLL));
    EXPECT_FALSE(Bar(WS_VSCROLL));
    // Content that fits the height only without the horizontal bar needs
    // the vertical one too.
    child->SetBounds(0, 0, cw + 1, ch);
    box->ComputeRanges();
    EXPECT_TRUE(Bar(WS_HSCROLL));
    EXPECT_TRUE(Bar(WS_VSCROLL));
}

TEST_F(FrameworkScrolling, AnExplicitRangeScalesAndBottomGoesToTheCalculatedRange) {
    // Setting a range by hand turns AutoScroll off, so the range no longer follows the content.
    box->VertScrollBar->SetRange(300);
    EXPECT_FALSE(box->AutoScroll);
    box->VertScrollBar->SetPosition(50);
    EXPECT_EQ(box->VertScrollBar->Position, 50);
    // The range scales to 300 * 3 / 2 = 450, but the position of 50 returns to 0 and does not
    // become 75.
    box->ChangeScale(3, 2);
    EXPECT_EQ(box->VertScrollBar->Range, 450);
    EXPECT_EQ(box->VertScrollBar->Position, 0);

    SendMessageW(box->WindowHandle, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(box->VertScrollBar->Position, box->VertScrollBar->CalculatedRange());
    // The furthest position leaves the last page in view: a client area 96 high would give 450 -
    // 96 = 354.
    EXPECT_EQ(box->VertScrollBar->Position, 450 - box->GetClientHeight());
    SendMessageW(box->WindowHandle, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(box->VertScrollBar->Position, 0);
    SendMessageW(box->WindowHandle, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(box->VertScrollBar->Position, 8);
}

TEST_F(FrameworkScrolling, AThumbDragPast32767PixelsKeepsItsPosition) {
    box->VertScrollBar->SetRange(100000);
    // The user drags the thumb to the bar's end: the message carries only
    // 16 bits of the position.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(box->WindowHandle, SB_VERT, &si);
    RECT bar{};
    GetWindowRect(box->WindowHandle, &bar);
    // The middle of the vertical bar, counted inwards from the right edge of the window.
    const int x = bar.right - 3 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Just below the top arrow, where the thumb begins while the position is 0.
    const int thumbTop = bar.top + 2 + GetSystemMetrics(SM_CYVSCROLL) + 2;
    hl::MouseMove(x, thumbTop);
    // The bar tracks the drag in a loop of its own: a timer moves the
    // pointer far below the bar and lets go from inside it.
    static HWND window;
    // Static because a lambda passed as a timer callback cannot capture locals.
    static POINT target;
    static UINT_PTR timer;
    window = box->WindowHandle;
    // Mouse messages carry client coordinates, so the screen point 200 pixels below the box is
    // converted.
    target = box->ScreenToClient(POINT{x, bar.bottom + 200});
    // Without a window SetTimer picks the id itself, so the returned value is kept for KillTimer.
    // It must be set before the button goes down, as the drag loop then holds control.
    timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        KillTimer(nullptr, timer);
        PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(target.x, target.y));
        PostMessageW(window, WM_LBUTTONUP, 0, PointToLParam(target.x, target.y));
    });
    hl::MouseDown();
    hl::PumpUntilIdle();
    // With a client area 100 high the end is 99900, of which 16 bits would keep only 34364.
    EXPECT_EQ(box->VertScrollBar->Position, box->VertScrollBar->CalculatedRange());
    EXPECT_GT(box->VertScrollBar->Position, 32767);
}

}  // namespace
}  // namespace vlx::testing
