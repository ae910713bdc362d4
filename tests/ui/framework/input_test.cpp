// Clicks, capture and cancel mode, popup menus, and the key path through
// the form's dialog keys and the hot-key manager.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Records what the controls hand the hot-key manager; consumes no key.
struct TRecordingHotKeys : THotKeyTarget {
    struct TCall {
        std::string Name;
        uint16_t Key;
    };
    std::vector<TCall> Calls;
    // A plain flag, not a count: it shows only whether the last call registered or unregistered
    // the key, so a double registration would go unnoticed.
    bool EscRegistered = false;
    void RegisterEscHotKey() override { EscRegistered = true; }
    void UnregisterEscHotKey() override { EscRegistered = false; }
    void KeyDown(TMessage& m) override { Calls.push_back({"KeyDown", MessageKey(m)}); }
    void SysKeyDown(TMessage& m) override { Calls.push_back({"SysKeyDown", MessageKey(m)}); }
    void SysChar(TMessage& m) override { Calls.push_back({"SysChar", MessageKey(m)}); }
};

// Each test gets a form filling a 200 by 200 host window, with a block at 10,10 and an edit at
// 100,100. Both are watched by one log, so its entries show the order of events across the two
// controls.
class FrameworkInput : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(0, 0, 200, 200);
        form = new TTestForm(nullptr);
        form->Name = "form";
        form->SetBounds(0, 0, 200, 200);
        scope.Host.Form = form;
        block = new TBlock(nullptr);
        block->Name = "b";
        block->SetBounds(10, 10, 50, 50);
        block->SetParent(form);
        log.Watch(block);
        edit = new TFilled(nullptr);
        edit->Name = "edit";
        edit->SetBounds(100, 100, 50, 20);
        edit->SetParent(form);
        log.Watch(edit);
        form->SetParentWindow(host);
        // The recorder is a member of the fixture and dies with it, so the manager that was set
        // before is kept and put back in TearDown.
        previousHotKeys = FrameworkHotKeys();
        SetFrameworkHotKeys(&hotKeys);
    }
    void TearDown() override {
        SetFrameworkHotKeys(previousHotKeys);
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    // Coordinates are the form's, and the message goes to the form's window even when the block is
    // the target. The log holds control coordinates: 20,20 here reads as 10,10 for the block at
    // 10,10.
    LRESULT Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        return SendMessageW(form->WindowHandle, msg, keys, PointToLParam(x, y));
    }

    THostScope scope;
    TRecordingHotKeys hotKeys;
    THotKeyTarget* previousHotKeys = nullptr;
    TEventLog log;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TBlock* block = nullptr;
    TFilled* edit = nullptr;
};

TEST_F(FrameworkInput, WithoutDoubleClicksASecondClickIsAButtonDown) {
    block->ControlStyle &= ~csDoubleClicks;
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    Mouse(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    // Both rounds must log the same three events, with the click ahead of the mouse up.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down b 0 10,10", "click b", "up b 0 10,10", "down b 0 10,10",
                                                    "click b", "up b 0 10,10"}));
    log.Events.clear();
    // With the style set, the same message gives a double click followed by a button down, and the
    // release adds no further click.
    block->ControlStyle |= csDoubleClicks;
    Mouse(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"dblclick b", "down b 0 10,10", "up b 0 10,10"}));
}

TEST_F(FrameworkInput, CaptureHoldsTheEscHotKeyAndCancelModeEndsItWithoutAClick) {
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(GetCaptureControl(), block);
    // The window capture belongs to the form, while the framework keeps track of the block as the
    // control that gets the mouse.
    EXPECT_EQ(GetCapture(), form->WindowHandle);
    EXPECT_TRUE(hotKeys.EscRegistered);
    SendMessageW(form->WindowHandle, WM_CANCELMODE, 0, 0);
    // Cancel mode ends the press with a mouse up at -1,-1, a point outside the block, and no click
    // is logged.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down b 0 10,10", "up b 0 -1,-1"}));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_FALSE(hotKeys.EscRegistered);
}

TEST_F(FrameworkInput, DownInsideUpOutsideGivesMouseUpButNoClick) {
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 150, 150, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 150);
    // The release still reaches the block because the press captured the mouse; 150 less the
    // block's offset of 10 gives 140.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"down b 0 10,10", "up b 0 140,140"}));
}

TEST_F(FrameworkInput, RightClickShowsTheNearestPopupMenuUnlessAParentKeepsItsOwn) {
    TComponent menu(nullptr);
    form->SetPopupMenu(&menu);
    Mouse(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, 20, 20);
    ASSERT_EQ(scope.Host.Popups.size(), 1u);
    // The block has no menu of its own, so the search goes up to the form, which is recorded as
    // the menu's control.
    EXPECT_EQ(scope.Host.Popups[0], (std::pair<TComponent*, TControl*>{&menu, form}));
    form->ControlStyle |= csOwnPopupOnly;
    Mouse(WM_RBUTTONUP, 20, 20);
    EXPECT_EQ(scope.Host.Popups.size(), 1u);
    // The menu is a local and dies before TearDown deletes the form, so the form must let go of it
    // first.
    form->SetPopupMenu(nullptr);
}

TEST_F(FrameworkInput, EscapeGoesToTheFormEvenFromAControlThatWantsAllKeys) {
    edit->DlgCode = DLGC_WANTALLKEYS;
    EXPECT_EQ(SendMessageW(edit->WindowHandle, FN_BASE + WM_KEYDOWN, VK_RETURN, 0), 0);
    SendMessageW(edit->WindowHandle, FN_BASE + WM_KEYDOWN, VK_ESCAPE, 0);
    // Only Escape is in the list, so Return, sent first, stayed with the edit.
    EXPECT_EQ(form->DialogKeys, std::vector<uint16_t>{VK_ESCAPE});
}

TEST_F(FrameworkInput, PassedThroughKeysReachTheHotKeyManagerExceptEnterAndDelete) {
    edit->HotKeysPassThrough = true;
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_DELETE), WPARAM('B'), WPARAM(VK_F1)})
        SendMessageW(edit->WindowHandle, FN_BASE + WM_KEYDOWN, key, 0);
    // Bit 29 of the key data says that Alt is held.
    SendMessageW(edit->WindowHandle, FN_BASE + WM_SYSKEYDOWN, 'X', LPARAM(1) << 29);
    SendMessageW(edit->WindowHandle, FN_BASE + WM_SYSCHAR, 'x', LPARAM(1) << 29);
    SendMessageW(edit->WindowHandle, FN_BASE + WM_SYSCHAR, ' ', LPARAM(1) << 29);
    std::vector<std::string> calls;
    for (const auto& c : hotKeys.Calls) calls.push_back(c.Name + " " + std::to_string(c.Key));
    // 66 is B, 112 is F1, 88 is X and 120 is x. Besides Return and Delete, the Alt+Space character
    // is also held back.
    EXPECT_EQ(calls, (std::vector<std::string>{"KeyDown 66", "KeyDown 112", "SysKeyDown 88", "SysChar 120"}));
}

TEST_F(FrameworkInput, AKeySetToZeroSuppressesDefaultHandlingAndTheContextMenu) {
    TComponent menu(nullptr);
    edit->SetPopupMenu(&menu);
    SendMessageW(edit->WindowHandle, WM_KEYDOWN, VK_APPS, 0);
    EXPECT_EQ(scope.Host.Popups.size(), 1u);
    struct TSwallow : TObject {
        // The key comes by reference, so zeroing it tells the caller that nothing is left to
        // handle.
        void Key(TObject*, uint16_t& key, TShiftState) { key = 0; }
    } swallow;
    // The cast to the event's member pointer type works because the handler's class derives from
    // TObject.
    edit->OnKeyDown = {static_cast<TKeyEvent::TCode>(&TSwallow::Key), &swallow};
    SendMessageW(edit->WindowHandle, WM_KEYDOWN, VK_APPS, 0);
    // The count stays at the one popup from the first key press, made before the handler was set.
    EXPECT_EQ(scope.Host.Popups.size(), 1u);
    edit->SetPopupMenu(nullptr);
}

TEST_F(FrameworkInput, AControlFreedByItsKeyHandlerOrMouseUp) {
    struct TFreeing : TObject {
        TControl* Doomed = nullptr;
        // Frees the control while its own message is still being handled, so the code after the
        // handler must not touch it. The pointer set to null proves that the handler ran.
        void Key(TObject*, uint16_t&, TShiftState) { FreeAndNil(Doomed); }
        void Up(TObject*, TMouseButton, TShiftState, int32_t, int32_t) { FreeAndNil(Doomed); }
    } freeing;
    freeing.Doomed = edit;
    edit->OnKeyDown = {static_cast<TKeyEvent::TCode>(&TFreeing::Key), &freeing};
    SendMessageW(edit->WindowHandle, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(freeing.Doomed, nullptr);
    freeing.Doomed = block;
    block->OnMouseUp = {static_cast<TMouseEvent::TCode>(&TFreeing::Up), &freeing};
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    // The edit went in its key handler and the block in its mouse up, so the form is left with no
    // controls.
    EXPECT_EQ(form->GetControlCount(), 0);
}

}  // namespace
}  // namespace vlx::testing
