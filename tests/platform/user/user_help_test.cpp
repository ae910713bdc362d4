// Help requests: F1 sends WM_HELP about the focused control, which climbs
// to the dialog; the caption's help button enters context-help mode, and
// the next click asks for help about the control under it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/dialogs/template_writer.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/help.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using namespace platform::dialogs;

struct THelpSeen {
    HWND Window;
    int CtrlId;
    HANDLE Item;
};
std::vector<THelpSeen> gHelp;

INT_PTR HelpDialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        gHelp.push_back({hwnd, info->iCtrlId, info->hItemHandle});
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class UserHelp : public ::testing::Test {
protected:
    void SetUp() override {
        gHelp.clear();
        platform::user::TDialogTemplate t;
        t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_CONTEXTHELP | DS_MODALFRAME;
        t.Cx = 200;
        t.Cy = 100;
        t.Title = u"Help";
        UseMessageFont(t);
        t.Items = {TemplateItem(kEditAtom, u"", WS_BORDER | WS_TABSTOP, 10, 10, 100, 14, 100),
                   TemplateItem(kButtonAtom, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 50, 14, IDOK),
                   TemplateItem(kButtonAtom, u"Off", BS_PUSHBUTTON | WS_DISABLED, 70, 40, 50, 14, 101)};
        const auto bytes = WriteDialogTemplate(t);
        Dialog = CreateDialogIndirectParamW(nullptr, bytes.Get(), nullptr, HelpDialogProc, 0);
        ASSERT_TRUE(Dialog);
        headless::PumpUntilIdle();
    }
    void TearDown() override {
        if (IsWindow(Dialog)) DestroyWindow(Dialog);
        headless::PumpUntilIdle();
    }
    HWND Dialog = nullptr;
};

TEST_F(UserHelp, F1AsksForHelpAboutTheFocusedControl) {
    const HWND edit = GetDlgItem(Dialog, 100);
    SetFocus(edit);
    headless::Key(VK_F1, true);
    headless::Key(VK_F1, false);
    ASSERT_EQ(gHelp.size(), 1u);
    EXPECT_EQ(gHelp[0].Window, Dialog);
    EXPECT_EQ(gHelp[0].CtrlId, 100);
    EXPECT_EQ(gHelp[0].Item, edit);
    // Ctrl+F1 and Shift+F1 are other keys.
    for (int mod : {VK_CONTROL, VK_SHIFT}) {
        headless::Key(mod, true);
        headless::Key(VK_F1, true);
        headless::Key(VK_F1, false);
        headless::Key(mod, false);
    }
    EXPECT_EQ(gHelp.size(), 1u);
}

TEST_F(UserHelp, CaptionHelpButtonThenAClickAsksForHelpAboutTheClickedControl) {
    RECT frame;
    GetWindowRect(Dialog, &frame);
    RECT client;
    GetClientRect(Dialog, &client);
    POINT origin{0, 0};
    ClientToScreen(Dialog, &origin);
    // The help button stands left of the close button, in the caption.
    const int button = GetSystemMetrics(SM_CXSIZE);
    const int frameX = origin.x - frame.left;
    const POINT help{frame.right - frameX - button - button / 2, (frame.top + origin.y) / 2};
    EXPECT_EQ(SendMessageW(Dialog, WM_NCHITTEST, 0, MAKELPARAM(help.x, help.y)), HTHELP);
    const POINT close{frame.right - frameX - button / 2, help.y};
    EXPECT_EQ(SendMessageW(Dialog, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);

    // The mode, then a click on the disabled button.
    RECT off;
    GetWindowRect(GetDlgItem(Dialog, 101), &off);
    // All the input is queued first: the button and the mode run loops of
    // their own that wait for it.
    using TKind = platform::user::TMouseInput::TKind;
    const POINT target{(off.left + off.right) / 2, (off.top + off.bottom) / 2};
    for (auto [kind, at] : {std::pair{TKind::Move, help},
                            {TKind::ButtonDown, help},
                            {TKind::ButtonUp, help},
                            {TKind::Move, target},
                            {TKind::ButtonDown, target},
                            {TKind::ButtonUp, target}}) {
        platform::user::TMouseInput input;
        input.Kind = kind;
        input.Screen = at;
        platform::user::InjectMouse(input);
    }
    headless::PumpUntilIdle();
    ASSERT_EQ(gHelp.size(), 1u);
    EXPECT_EQ(gHelp[0].CtrlId, 101);
    EXPECT_EQ(gHelp[0].Window, Dialog);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace vlx::testing
