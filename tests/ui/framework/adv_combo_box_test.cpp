// The combo box with a preview: browsing the open list repaints the preview
// and changes no value, Enter applies and Esc keeps the typed text, Up or
// Down opens the list, the preview stands left of a box near the right
// edge, and previews join and leave the idle pass in any order.

#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/adv_combo_box.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

struct TPreviewLog final : TObject {
    std::vector<int32_t> Painted;  // the box's item index at each paint
    int Changes = 0;
    TAdvComboBox* Box = nullptr;
    // A repaint of the same item (the window shown, exposed) is logged once.
    void Paint(TObject*) {
        if (Painted.empty() || Painted.back() != Box->GetItemIndex()) Painted.push_back(Box->GetItemIndex());
        ++Paints;
    }
    int Paints = 0;
    void Change(TObject*) { ++Changes; }
};

class AdvComboBox : public ::testing::Test {
protected:
    void SetUp() override {
        hl::MouseMove(1900, 1060);
        EventSoundPlayer = [this](int32_t event) { Sounds.push_back(event); };
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 420, 300);
        box = MakeBox(10);
        log.Box = box;
        box->OnChange = {static_cast<TNotifyMethod::TCode>(&TPreviewLog::Change), &log};
        preview = new TComboBoxHint(form);
        preview->CreateFor(box, {static_cast<TNotifyMethod::TCode>(&TPreviewLog::Paint), &log}, 120, 40);
        form->Show();
        app->ProcessMessages();
        box->SetFocus();
        app->ProcessMessages();
    }
    void TearDown() override {
        EventSoundPlayer = nullptr;
        delete form;
        delete app;
        hl::PumpUntilIdle();
    }
    TAdvComboBox* MakeBox(int left) {
        auto* b = CreateChildControl<TAdvComboBox>(form);
        b->SetBounds(left, 10, 150, 25);
        for (int i = 0; i < 5; ++i) b->Items->Add("Font " + std::to_string(i));
        return b;
    }
    void Tap(int vk) {
        for (bool down : {true, false}) {
            platform::user::TKeyInput input;
            input.Vk = vk;
            input.Down = down;
            platform::user::InjectKey(input);
        }
        app->ProcessMessages();
        app->Idle();
    }
    TApp* app = new TApp();
    TForm* form = nullptr;
    TAdvComboBox* box = nullptr;
    TComboBoxHint* preview = nullptr;
    TPreviewLog log;
    std::vector<int32_t> Sounds;
};

TEST_F(AdvComboBox, ArrowsInTheOpenListRepaintThePreviewButChangeNoValue) {
    box->SetItemIndex(0);
    Tap(VK_DOWN);  // a closed box opens
    ASSERT_TRUE(box->GetDroppedDown());
    EXPECT_EQ(box->GetItemIndex(), 0);
    EXPECT_EQ(Sounds, std::vector<int32_t>{kSoundDropDown});
    ASSERT_TRUE(IsWindowVisible(preview->WindowHandle));
    EXPECT_EQ(log.Painted, std::vector<int32_t>{0});
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    EXPECT_EQ(log.Painted, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(log.Changes, 0);
    // Nothing new highlighted: no paint.
    const int paints = log.Paints;
    app->Idle();
    EXPECT_EQ(log.Paints, paints);
    Tap(VK_RETURN);
    EXPECT_FALSE(box->GetDroppedDown());
    EXPECT_FALSE(IsWindowVisible(preview->WindowHandle));
    EXPECT_EQ(box->GetItemIndex(), 2);
    EXPECT_EQ(log.Changes, 1);
}

TEST_F(AdvComboBox, EscKeepsTheOldValueAndTheTypedText) {
    box->SetItemIndex(1);
    app->ProcessMessages();
    SetWindowTextW(box->EditWindow, u"Typed");
    log.Changes = 0;
    Tap(VK_UP);
    ASSERT_TRUE(box->GetDroppedDown());
    Tap(VK_DOWN);
    Tap(VK_ESCAPE);
    EXPECT_FALSE(box->GetDroppedDown());
    EXPECT_EQ(log.Changes, 0);
    EXPECT_EQ(box->GetWideText(), u"Typed");
}

TEST_F(AdvComboBox, ABoxNearTheRightEdgeShowsItsPreviewToItsLeft) {
    RECT r{};
    box->SetDroppedDown(true);
    app->ProcessMessages();
    GetWindowRect(preview->WindowHandle, &r);
    POINT origin = box->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(r.left, origin.x + box->DropWidth);
    EXPECT_EQ(r.top, origin.y + box->Height);
    EXPECT_EQ(r.right - r.left, 120);
    box->SetDroppedDown(false);
    app->ProcessMessages();
    // The form against the right edge of the 1920-pixel monitor.
    form->SetBounds(1920 - 180, 100, 180, 300);
    app->ProcessMessages();
    box->SetDroppedDown(true);
    app->ProcessMessages();
    GetWindowRect(preview->WindowHandle, &r);
    origin = box->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(r.left, origin.x - 120);
    box->SetDroppedDown(false);
    app->ProcessMessages();
}

TEST_F(AdvComboBox, TwoPreviewsOneAfterTheOtherLeaveTheIdlePassInAnyOrder) {
    TAdvComboBox* second = MakeBox(200);
    TPreviewLog secondLog;
    secondLog.Box = second;
    auto* secondPreview = new TComboBoxHint(form);
    secondPreview->CreateFor(second, {static_cast<TNotifyMethod::TCode>(&TPreviewLog::Paint), &secondLog}, 80, 30);
    app->ProcessMessages();
    box->SetItemIndex(0);
    second->SetItemIndex(3);
    preview->ShowPreview(box);
    secondPreview->ShowPreview(second);
    app->Idle();
    EXPECT_EQ(log.Painted, std::vector<int32_t>{0});
    EXPECT_EQ(secondLog.Painted, std::vector<int32_t>{3});
    // The first hidden and freed before the second: the second still polls.
    preview->HidePreview(box);
    delete preview;
    second->SetItemIndex(4);
    app->Idle();
    EXPECT_EQ(secondLog.Painted, (std::vector<int32_t>{3, 4}));
    secondPreview->HidePreview(second);
    second->SetItemIndex(2);
    app->Idle();
    EXPECT_EQ(secondLog.Painted.size(), 2u);
}

}  // namespace
}  // namespace vlx::testing
