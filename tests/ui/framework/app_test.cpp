// The application object: the loop and WM_QUIT, the control under the
// mouse, hints on the headless clock, modal disabling, topmost windows, the
// keyboard menu of a secondary form, and exception reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/exception.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "tests/platform/gdi/font_fixture.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// A window-less control that logs its enter and leave messages and may
// refuse its hint.
class TTracked : public TBlock {
public:
    using TBlock::TBlock;
    // Enter and leave are logged before the base class handles them. A refused hint is answered
    // with a result of 1 and never reaches the base class, which is how a control tells the
    // application to show nothing. Log has to be set before the mouse reaches the control, as it
    // is used unchecked.
    void WndProc(TMessage& m) override {
        if (m.Msg == FM_MOUSEENTER) Log->push_back("enter " + Name);
        if (m.Msg == FM_MOUSELEAVE) Log->push_back("leave " + Name);
        if (m.Msg == FM_HINTSHOW && RefuseHint) {
            m.Result = 1;
            return;
        }
        TBlock::WndProc(m);
    }
    std::vector<std::string>* Log = nullptr;
    bool RefuseHint = false;
};

// A form that logs the system commands it gets.
class TLoggingForm : public TForm {
public:
    using TForm::TForm;
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_FONTCHANGE) ++FontChanges;
        if (m.Msg == WM_SYSCOMMAND) {
            // Windows uses the low four bits of a system command for itself, so they are masked
            // off before the value is stored or compared.
            SysCommands.push_back(m.WParam & 0xFFF0);
            // The menu command stops here once logged, so the base form does not act on it during
            // the test.
            if ((m.WParam & 0xFFF0) == SC_KEYMENU) return;
        }
        TForm::WndProc(m);
    }
    std::vector<WPARAM> SysCommands;
    int FontChanges = 0;
};

class FrameworkApp : public ::testing::Test {
protected:
    // Parks the mouse away from the forms that MakeForm places, so no control is under it when a
    // test begins. The application object already exists, since its member initializer runs before
    // SetUp.
    void SetUp() override { hl::MouseMove(1900, 1060); }
    // Messages left after the application is gone are pumped out so that the next test does not
    // receive them. The message box hook is cleared because it can hold a lambda that refers to a
    // finished test's locals.
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
        MessageBoxHook = nullptr;
    }
    TForm* MakeForm(int x, int y) {
        auto* form = new TForm(nullptr);
        // Without a border the client area starts at the form's corner. For a form at 0, 0 the
        // screen and client coordinates are then the same, and a mouse at 20, 20 is over a block
        // placed at 10, 10.
        form->BorderStyle = bsNone;
        form->SetBounds(x, y, 300, 200);
        return form;
    }
    TTracked* Block(TForm* form, const char* name, int x) {
        auto* b = new TTracked(form);
        b->Name = name;
        b->Log = &log;
        b->SetBounds(x, 10, 50, 50);
        b->SetParent(form);
        return b;
    }
    // The handle is tested first because the hint window may not have been created yet.
    bool HintShown() { return app->HintWindow->WindowHandle && IsWindowVisible(app->HintWindow->WindowHandle); }

    TApp* app = new TApp();
    std::vector<std::string> log;
};

TEST_F(FrameworkApp, QuitEndsTheLoopAfterThePassAndAModalFormWithCancel) {
    TForm* form = MakeForm(0, 0);
    form->Show();
    hl::PumpUntilIdle();
    int handled = 0;
    // WM_QUIT is handed out only after the posted messages ahead of it, so the loop must still
    // deliver this one to OnMessage before Run returns.
    PostMessageW(form->WindowHandle, WM_NULL, 0, 0);
    PostQuitMessage(0);
    struct TCounter : TObject {
        int* Count;
        void Seen(MSG& m) {
            if (m.message == WM_NULL) ++*Count;
        }
    } counter;
    counter.Count = &handled;
    app->OnMessage = {static_cast<TMessageEvent::TCode>(&TCounter::Seen), &counter};
    app->Run();
    EXPECT_TRUE(AppTerminated());
    EXPECT_EQ(handled, 1);

    // A modal form whose loop sees the terminated flag ends with cancel.
    TForm* dialog = MakeForm(10, 10);
    // The terminated flag is still set from Run, so the modal loop ends at once instead of waiting
    // for input that would never come.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_FALSE(dialog->Visible);
    // The handler points at a local counter, so it is taken off before the counter goes out of
    // scope; TearDown still works with the application afterwards.
    app->OnMessage = {};
}

TEST_F(FrameworkApp, NoEnterOrLeaveWhileAThirdControlHoldsTheCapture) {
    TForm* form = MakeForm(0, 0);
    TTracked* a = Block(form, "a", 10);
    TTracked* b = Block(form, "b", 100);
    TTracked* c = Block(form, "c", 200);
    form->Show();
    hl::PumpUntilIdle();
    hl::MouseMove(20, 20);
    app->Idle();
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));
    EXPECT_EQ(app->MouseControl, a);
    log.clear();
    // While c holds the capture, MouseControl follows the mouse from a to b but neither gets a
    // message. That is why the later log has "leave b" with no "enter b" before it, and "leave a"
    // is missing altogether.
    SetCaptureControl(c);
    hl::MouseMove(120, 20);
    app->Idle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app->MouseControl, b);
    SetCaptureControl(nullptr);
    hl::MouseMove(220, 20);
    app->Idle();
    EXPECT_EQ(log, (std::vector<std::string>{"leave b", "enter c"}));
    // A destroyed control is forgotten.
    delete c;
    EXPECT_EQ(app->MouseControl, nullptr);
}

TEST_F(FrameworkApp, HintsShowAfterTheirPausesAndHide) {
    TForm* form = MakeForm(0, 0);
    TTracked* a = Block(form, "a", 10);
    TTracked* b = Block(form, "b", 100);
    TTracked* quiet = Block(form, "quiet", 200);
    a->Hint = "First";
    b->Hint = "Second";
    quiet->Hint = "Never";
    quiet->RefuseHint = true;
    form->Show();
    hl::PumpUntilIdle();
    ASSERT_TRUE(IsAppWindowActive());

    hl::MouseMove(20, 20);
    // The headless clock moves only when told to, so each pause can be tested to the millisecond:
    // 499 shows nothing and the 500th brings the hint.
    hl::AdvanceTime(499);
    EXPECT_FALSE(HintShown());
    hl::AdvanceTime(1);
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(app->HintControl, a);

    // Moving on while a hint shows: the next comes after 50 ms.
    hl::MouseMove(120, 20);
    hl::AdvanceTime(49);
    // The control is recorded as soon as the mouse is over it, before its hint is visible, so
    // HintControl alone does not tell that a hint is showing.
    EXPECT_EQ(app->HintControl, b);
    hl::AdvanceTime(1);
    EXPECT_TRUE(HintShown());

    // It hides after 15 seconds.
    hl::AdvanceTime(14999);
    EXPECT_TRUE(HintShown());
    hl::AdvanceTime(1);
    EXPECT_FALSE(HintShown());

    // A control that answers FM_HINTSHOW gets none, and the next hint
    // waits the long pause again.
    hl::MouseMove(220, 20);
    hl::AdvanceTime(500);
    EXPECT_FALSE(HintShown());
    hl::MouseMove(30, 30);
    // The short pause of 50 ms holds only when moving on from a visible hint. The refused one was
    // never shown, so the full 500 ms, here 50 + 450, applies again.
    hl::AdvanceTime(50);
    EXPECT_FALSE(HintShown());
    hl::AdvanceTime(450);
    EXPECT_TRUE(HintShown());
}

TEST_F(FrameworkApp, DisablingTheApplicationWindowDisablesEveryWindow) {
    TForm* one = MakeForm(0, 0);
    TForm* two = MakeForm(400, 0);
    one->Show();
    two->Show();
    hl::PumpUntilIdle();
    // What a system message box owned by the application window does.
    EnableWindow(app->Handle, FALSE);
    EXPECT_FALSE(IsWindowEnabled(one->WindowHandle));
    EXPECT_FALSE(IsWindowEnabled(two->WindowHandle));
    // Enabling has to spread in the same way as disabling, or the forms would stay dead after the
    // message box closes.
    EnableWindow(app->Handle, TRUE);
    EXPECT_TRUE(IsWindowEnabled(one->WindowHandle));
    EXPECT_TRUE(IsWindowEnabled(two->WindowHandle));
}

TEST_F(FrameworkApp, TopmostWindowsArePushedBackAndRestored) {
    TForm* main = MakeForm(0, 0);
    app->MainForm = main;
    main->Show();
    TForm* tool = MakeForm(400, 0);
    tool->FormStyle = fsStayOnTop;
    tool->Show();
    hl::PumpUntilIdle();
    // Reads the style from the window itself, because FormStyle tells what was asked for and not
    // what the window currently is.
    auto topmost = [](HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_TRUE(topmost(tool->WindowHandle));
    // Sent straight to the application window to stand for another program coming to the front;
    // the same message with TRUE brings the application back.
    SendMessageW(app->Handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(topmost(tool->WindowHandle));
    EXPECT_FALSE(app->Active);
    SendMessageW(app->Handle, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(topmost(tool->WindowHandle));
    EXPECT_TRUE(app->Active);
}

TEST_F(FrameworkApp, AltLetterInAMenuLessSecondaryFormOpensTheMainFormsMenu) {
    auto* main = new TLoggingForm(nullptr);
    main->SetBounds(0, 0, 300, 200);
    app->MainForm = main;
    main->Show();
    TForm* secondary = MakeForm(400, 0);
    secondary->Show();
    hl::PumpUntilIdle();
    // The last parameter carries the letter pressed with Alt. The secondary form has no menu, so
    // the command must turn up exactly once in the main form's log, where TLoggingForm stops it.
    SendMessageW(secondary->WindowHandle, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_EQ(main->SysCommands, (std::vector<WPARAM>{SC_KEYMENU}));
}

TEST_F(FrameworkApp, PrivateFontsReachTheMainFormAsAFontChange) {
    auto* main = new TLoggingForm(nullptr);
    app->MainForm = main;
    main->Show();
    hl::PumpUntilIdle();
    const auto folder = std::filesystem::temp_directory_path() / "vlx_framework_private_fonts";
    // A folder left by an interrupted run could hold other fonts, and the count of faces added
    // below must be exactly 1.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(test::WriteFileBytes((folder / "face.otf").string(),
                                     test::BuildCffFont(u"Vlx Framework Face", 0, {{u'A', 600}})));
    {
        // The inner scope ends the font manager before the folder is deleted, so it cannot still
        // be using the file. Messages are processed inside the scope to deliver the font change.
        TFontManager fonts;
        EXPECT_EQ(fonts.AddPrivateFontFolder(Utf8ToUtf16(folder.string())), 1);
        app->ProcessMessages();
    }
    EXPECT_GE(main->FontChanges, 1);
    std::filesystem::remove_all(folder);
}

// Previews subscribe to the idle pass and leave in any order, one even
// while another runs; a subscriber that left is never called again.
struct TIdlePreview : TObject {
    std::vector<std::string>* Log = nullptr;
    std::string Name;
    TApp* App = nullptr;
    TIdlePreview* Other = nullptr;  // leaves when this one runs
    // Builds a new value on each call, so removing a handler relies on the method and object being
    // compared, not on the identity of the value that was added.
    TNotifyMethod Handler() { return {static_cast<TNotifyMethod::TCode>(&TIdlePreview::Idle), this}; }
    void Idle(TObject*) {
        Log->push_back(Name);
        if (Other) App->RemoveIdleHandler(Other->Handler());
    }
};

TEST_F(FrameworkApp, IdleSubscribersJoinAndLeaveInAnyOrder) {
    std::vector<std::string> seen;
    auto a = std::make_unique<TIdlePreview>(), b = std::make_unique<TIdlePreview>(),
         c = std::make_unique<TIdlePreview>();
    for (auto* p : {a.get(), b.get(), c.get()}) {
        p->Log = &seen;
        p->App = app;
    }
    a->Name = "a";
    b->Name = "b";
    c->Name = "c";
    // Log and App are filled in before this, since Idle uses them unchecked. The order of joining
    // is also the order in which the handlers are called.
    for (auto* p : {a.get(), b.get(), c.get()}) app->AddIdleHandler(p->Handler());
    app->Idle();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    // Hidden out of order: the first joined leaves first, the others stay.
    app->RemoveIdleHandler(a->Handler());
    a.reset();
    seen.clear();
    app->Idle();
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
    // b makes c leave during the same pass: c is not called, then freed.
    b->Other = c.get();
    seen.clear();
    app->Idle();
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    c.reset();
    // Must be cleared before the next idle pass, because b would otherwise ask the freed c for its
    // handler.
    b->Other = nullptr;
    seen.clear();
    app->Idle();
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    app->RemoveIdleHandler(b->Handler());
    seen.clear();
    app->Idle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(FrameworkApp, ExceptionsAreReported) {
    std::vector<std::string> shown;
    // Stands in for the real message box: it keeps the text and answers OK at once, so the test
    // never waits for a user.
    MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
        shown.emplace_back(text);
        return kResultOK;
    };
    // ReportException is given no exception and works on the one in flight, so it has to be called
    // inside the catch block. The parameter is auto so that each exception is thrown with its own
    // type; a common base type would slice EAbort and lose what makes it silent.
    auto raise = [&](auto exception) {
        try {
            throw exception;
        } catch (...) {
            app->ReportException(app);
        }
    };
    raise(EAbort());
    EXPECT_TRUE(shown.empty());
    raise(Exception("Disk full"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Disk full"}));
    struct TReporter : TObject {
        std::string Seen;
        void Report(TObject*, const std::exception& e) { Seen = e.what(); }
    } reporter;
    // With a handler installed the exception goes there and no box is shown, so the count of shown
    // texts stays at 1.
    app->OnException = {static_cast<TExceptionEvent::TCode>(&TReporter::Report), &reporter};
    raise(Exception("Bad"));
    EXPECT_EQ(reporter.Seen, "Bad");
    EXPECT_EQ(shown.size(), 1u);
    // Nothing in flight: nothing shown.
    app->ReportException(app);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace vlx::testing
