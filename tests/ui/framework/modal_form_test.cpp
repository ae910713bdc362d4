// A form of the program's own text forms run modally and driven as a user
// drives it: its main menu and its pane's pop-up menu run their commands, a
// control drag and the pane's sizing edge end with Esc, the edge sizes the
// pane when let go, and the modal result comes back; the same form freed
// by its own menu command ends its loop.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/control_drag.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// The gallery's forms page, read from its text form in resources/forms/.
class TFormsPageForm : public TForm {
public:
    explicit TFormsPageForm(TComponent* owner) : TForm(owner) { ReadForm(); }
    static const TClassInfo& ClassInfo() {
        static const TMethodInfo methods[] = {TMethodInfo::Handler<&TFormsPageForm::CommandClick>("CommandClick")};
        static const TFieldInfo fields[] = {
                TFieldInfo::Field<&TFormsPageForm::Pane>("Pane"),
                TFieldInfo::Field<&TFormsPageForm::Box>("Box"),
                TFieldInfo::Field<&TFormsPageForm::PaneMenu>("PaneMenu"),
                TFieldInfo::Field<&TFormsPageForm::Run>("Run"),
                TFieldInfo::Field<&TFormsPageForm::Stop>("Stop"),
        };
        static const TClassInfo info{"TFormsPageForm", &TForm::ClassInfo(), {}, methods, fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void CommandClick(TObject* sender) {
        Commands.push_back(static_cast<TMenuItem*>(sender)->Name);
        if (sender != Stop) return;
        if (FreeOnStop) {
            delete this;
            return;
        }
        ModalResult = mrOk;
    }
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_TIMER && m.WParam == 1) {
            StopTimer(1);
            if (OnTick) OnTick(this);
            return;
        }
        TForm::WndProc(m);
    }

    TPanel* Pane = nullptr;
    TScrollBox* Box = nullptr;
    TPopupMenu* PaneMenu = nullptr;
    TMenuItem* Run = nullptr;
    TMenuItem* Stop = nullptr;
    bool FreeOnStop = false;
    std::vector<std::string> Commands;
    std::function<void(TFormsPageForm*)> OnTick;
};

class ModalForm : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFrameworkClasses();
        hl::MouseMove(1900, 1060);
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        CancelDrag();
        delete app;
        hl::PumpUntilIdle();
    }
    static void MoveTo(TControl* c, int32_t x, int32_t y) {
        const POINT p = c->ClientToScreen(POINT{x, y});
        hl::MouseMove(p.x, p.y);
        hl::PumpUntilIdle();
    }
    static void Press(TControl* c, int32_t x, int32_t y) {
        hl::AdvanceTime(1000);  // no double click with the press before
        MoveTo(c, x, y);
        hl::MouseDown();
        hl::PumpUntilIdle();
    }
    static void Release() {
        hl::MouseUp();
        hl::PumpUntilIdle();
    }
    TApp* app = new TApp();
};

TEST_F(ModalForm, TheFormsMenusDragAndSizingEdgeWorkInItsModalLoopAndItsResultComesBack) {
    auto* form = new TFormsPageForm(nullptr);
    ASSERT_NE(form->Pane, nullptr);
    ASSERT_NE(form->Box, nullptr);
    EXPECT_EQ(form->Pane->Align, alLeft);
    EXPECT_EQ(form->Pane->GetPopupMenu(), form->PaneMenu);
    TSizingEdge& edge = form->Pane->MakeSizingEdge();
    edge.Enabled = true;
    edge.MinWidth = 60;
    edge.MaxWidth = 300;
    form->Box->SetDragMode(1);
    struct TSeen {
        bool DragStarted = false, DragEnded = false, EdgeDragged = false, EdgeEnded = false;
        int32_t WidthBefore = 0, WidthAfterEsc = 0, WidthAfterRelease = 0;
        std::vector<std::string> CommandsBeforeStop;
    } seen;
    form->OnTick = [&seen](TFormsPageForm* f) {
        // Run, as the menu bar sends its command.
        SendMessageW(f->WindowHandle, WM_COMMAND, f->Run->Command, 0);
        // A right click on the pane and N: its pop-up menu's command.
        // The menu's loop reads the key that its first idle moment types.
        PopupMenuIdleHook = [] {
            PopupMenuIdleHook = nullptr;
            platform::user::TKeyInput key;
            key.Vk = 'N';
            platform::user::InjectKey(key);
            key.Down = false;
            platform::user::InjectKey(key);
        };
        const POINT onPane = f->Pane->ClientToScreen(POINT{40, 40});
        hl::Click(onPane.x, onPane.y, 1);
        hl::PumpUntilIdle();
        PopupMenuIdleHook = nullptr;
        seen.CommandsBeforeStop = f->Commands;

        // The box dragged past the threshold, then Esc (what the Esc hot
        // key does to a control drag): the drag ends without a drop.
        Press(f->Box, 20, 20);
        MoveTo(f->Box, 60, 60);
        seen.DragStarted = DragControl == f->Box;
        CancelDrag();
        hl::PumpUntilIdle();
        seen.DragEnded = DragControl == nullptr && DragObject == nullptr;
        Release();

        // The pane's edge dragged, then Esc (the Esc hot key cancels the
        // capture): the width (scaled to the interface font) stays.
        seen.WidthBefore = f->Pane->Width;
        Press(f->Pane, f->Pane->Width - 1, 50);
        MoveTo(f->Pane, f->Pane->Width + 40, 50);
        seen.EdgeDragged = f->Pane->SizingEdge->Dragging;
        SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
        hl::PumpUntilIdle();
        seen.EdgeEnded = !f->Pane->SizingEdge->Dragging;
        Release();
        seen.WidthAfterEsc = f->Pane->Width;
        // Dragged again and let go: the pane takes the new width.
        Press(f->Pane, f->Pane->Width - 1, 50);
        MoveTo(f->Pane, f->Pane->Width + 39, 50);
        Release();
        seen.WidthAfterRelease = f->Pane->Width;

        // Stop, as the menu bar sends its command, gives the modal result.
        SendMessageW(f->WindowHandle, WM_COMMAND, f->Stop->Command, 0);
        if (f->ModalResult == mrNone) f->ModalResult = mrAbort;
    };
    form->StartTimer(1, 50);
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(seen.CommandsBeforeStop, (std::vector<std::string>{"Run", "Narrow"}));
    EXPECT_EQ(form->Commands.back(), "Stop");
    EXPECT_TRUE(seen.DragStarted);
    EXPECT_TRUE(seen.DragEnded);
    EXPECT_TRUE(seen.EdgeDragged);
    EXPECT_TRUE(seen.EdgeEnded);
    EXPECT_EQ(seen.WidthBefore, ScaleUI(120));
    EXPECT_EQ(seen.WidthAfterEsc, seen.WidthBefore);
    EXPECT_EQ(seen.WidthAfterRelease, seen.WidthBefore + 40);
    EXPECT_FALSE(form->Visible);
    EXPECT_TRUE(app->ModalStack.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    delete form;
    EXPECT_TRUE(app->Forms.empty());
}

TEST_F(ModalForm, AModalFormFreedByItsOwnMenuCommandEndsItsLoop) {
    auto* form = new TFormsPageForm(nullptr);
    form->FreeOnStop = true;
    form->OnTick = [](TFormsPageForm* f) {
        const HWND window = f->WindowHandle;
        SendMessageW(window, WM_COMMAND, f->Stop->Command, 0);
        // Freed: nothing of it may be touched now.
        EXPECT_FALSE(IsWindow(window));
    };
    form->StartTimer(1, 50);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    app->ProcessMessages();
    EXPECT_TRUE(app->Forms.empty());
    EXPECT_TRUE(app->ModalStack.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace vlx::testing
