// Message boxes: the answer of each button set to the keyboard and the
// close box, the caption, the layout, and task-modal boxes without an owner.

#include <gtest/gtest.h>

#include <functional>

#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;

void Inject(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

// Held keys go down first and come up in reverse order after the main key. For Alt+Y that is Alt
// down, Y down, Y up, Alt up.
void Tap(std::initializer_list<int> held, int vk) {
    for (int k : held) Inject(k, true);
    Inject(vk, true);
    Inject(vk, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) Inject(*it, false);
}

// A message box does not return until it is answered, so the answer must be queued beforehand.
// WhenShown posts WM_APP to Helper, the box's own message loop delivers it, and the handler then
// acts on the box. This works even while Helper is disabled, since disabling a window stops its
// input but not posted messages.
class UserMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog{};
        Owner = MakeTopLevel(RECT{100, 100, 600, 500});
        Helper = MakeTopLevel(RECT{700, 100, 800, 200});
    }
    void TearDown() override {
        for (HWND w : {Owner, Helper})
            if (IsWindow(w)) DestroyWindow(w);
        headless::PumpUntilIdle();
        WindowLog() = TWindowLog{};
    }
    // Runs `answer` inside the box's loop, once the box has the focus.
    void WhenShown(std::function<void(HWND box)> answer) {
        // The function is copied into the handler, but what it captured by reference must live
        // until the box returns. A later call replaces it.
        WindowLog().Handlers[{Helper, WM_APP}] = [answer](HWND, WPARAM, LPARAM) -> LRESULT {
            answer(GetActiveWindow());
            return 0;
        };
        // One post gives one answer, so this is called before each box that needs one.
        PostMessageW(Helper, WM_APP, 0, 0);
    }
    HWND Owner = nullptr;
    HWND Helper = nullptr;
};

TEST_F(UserMessageBox, KeyboardAnswersOfEachButtonSet) {
    // Esc and the close box answer Cancel, or OK when that is the single button. A Yes/No box has
    // no such answer and ignores them, so those cases need a second key to end the box.
    const struct {
        const char* Name;
        UINT Type;
        std::function<void(HWND)> Keys;
        int Answer;
    } cases[] = {
            {"OK box: Esc", MB_OK, [](HWND) { Tap({}, VK_ESCAPE); }, IDOK},
            {"OK/Cancel: Esc", MB_OKCANCEL | MB_ICONQUESTION, [](HWND) { Tap({}, VK_ESCAPE); }, IDCANCEL},
            {"OK/Cancel: Enter", MB_OKCANCEL, [](HWND) { Tap({}, VK_RETURN); }, IDOK},
            {"Yes/No: Esc does nothing, then N", MB_YESNO | MB_ICONEXCLAMATION,
             [](HWND) {
                 Tap({}, VK_ESCAPE);
                 Tap({}, 'N');
             },
             IDNO},
            {"Yes/No: the close box does nothing, then Alt+Y", MB_YESNO,
             [](HWND box) {
                 PostMessageW(box, WM_CLOSE, 0, 0);
                 Tap({VK_MENU}, 'Y');
             },
             IDYES},
            {"Yes/No/Cancel, second default: Enter", MB_YESNOCANCEL | MB_DEFBUTTON2, [](HWND) { Tap({}, VK_RETURN); },
             IDNO},
            {"Yes/No/Cancel: the close box", MB_YESNOCANCEL, [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); },
             IDCANCEL},
            {"Abort/Retry/Ignore: Tab then Space", MB_ABORTRETRYIGNORE | MB_ICONHAND,
             [](HWND) {
                 // Tab moves from Abort to Retry, and Space presses the button that has the focus.
                 Tap({}, VK_TAB);
                 Tap({}, VK_SPACE);
             },
             IDRETRY},
            {"Retry/Cancel: arrow then Enter", MB_RETRYCANCEL,
             [](HWND) {
                 // The arrow moves the focus from Retry to Cancel, and Enter presses the focused
                 // button.
                 Tap({}, VK_RIGHT);
                 Tap({}, VK_RETURN);
             },
             IDCANCEL},
            {"Cancel/Try Again/Continue: C", MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, [](HWND) { Tap({}, 'C'); },
             IDCONTINUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ownerDisabled = false;
        WhenShown([&](HWND box) {
            // This has to be read while the box is up, because the owner is enabled again by the
            // time the call returns.
            ownerDisabled = !IsWindowEnabled(Owner);
            c.Keys(box);
        });
        EXPECT_EQ(MessageBoxW(Owner, u"Save the changes?", u"Vellumix", c.Type), c.Answer);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(Owner));
    }
}

TEST_F(UserMessageBox, CaptionTextIconAndButtonsAreLaidOut) {
    std::u16string caption, text;
    RECT label{}, yes{}, no{}, icon{};
    bool hasIcon = false;
    // The child windows are gone once the box returns, so texts and rectangles are copied here and
    // compared afterwards.
    WhenShown([&](HWND box) {
        char16_t buffer[256] = {};
        GetWindowTextW(box, buffer, 256);
        caption = buffer;
        GetDlgItemTextW(box, 0xFFFF, buffer, 256);
        text = buffer;
        GetWindowRect(GetDlgItem(box, 0xFFFF), &label);
        GetWindowRect(GetDlgItem(box, IDYES), &yes);
        GetWindowRect(GetDlgItem(box, IDNO), &no);
        hasIcon = GetDlgItem(box, 20) != nullptr;
        if (hasIcon) GetWindowRect(GetDlgItem(box, 20), &icon);
        // The low word of the answer is the default button's id, and the high word says that there
        // is one.
        EXPECT_EQ(SendMessageW(box, DM_GETDEFID, 0, 0), MAKELRESULT(IDYES, DC_HASDEFID));
        EXPECT_EQ(GetFocus(), GetDlgItem(box, IDYES));
        Tap({}, 'Y');
    });
    EXPECT_EQ(MessageBoxExW(Owner, u"A line\nand another & more", nullptr, MB_YESNO | MB_ICONQUESTION, 0), IDYES);
    EXPECT_EQ(caption, u"Error");  // no caption
    EXPECT_EQ(text, u"A line\nand another & more");
    ASSERT_TRUE(hasIcon);
    EXPECT_LT(icon.right, label.left);  // the icon at the left of the text
    EXPECT_GT(yes.top, label.bottom);   // the buttons below
    EXPECT_EQ(yes.top, no.top);
    EXPECT_LT(yes.right, no.left);
    EXPECT_EQ(yes.right - yes.left, no.right - no.left);
}

TEST_F(UserMessageBox, TaskModalWithoutOwnerDisablesEveryWindowOfTheThread) {
    bool bothDisabled = false;
    WhenShown([&](HWND box) {
        // Helper is disabled too, yet its WM_APP handler is what runs this check.
        bothDisabled = !IsWindowEnabled(Owner) && !IsWindowEnabled(Helper) && IsWindowEnabled(box);
        Tap({}, VK_RETURN);
    });
    EXPECT_EQ(MessageBoxExW(nullptr, u"Stop", u"Task", MB_OK | MB_TASKMODAL, 0), IDOK);
    EXPECT_TRUE(bothDisabled);
    EXPECT_TRUE(IsWindowEnabled(Owner));
    EXPECT_TRUE(IsWindowEnabled(Helper));
    // A window disabled before stays disabled.
    EnableWindow(Helper, FALSE);
    WhenShown([](HWND) { Tap({}, VK_RETURN); });
    EXPECT_EQ(MessageBoxExW(nullptr, u"Stop", u"Task", MB_OK | MB_TASKMODAL, 0), IDOK);
    EXPECT_FALSE(IsWindowEnabled(Helper));
    EXPECT_TRUE(IsWindowEnabled(Owner));
}

TEST_F(UserMessageBox, HostileInput) {
    MSGBOXPARAMSW bad;
    bad.cbSize = 3;
    EXPECT_EQ(MessageBoxIndirectW(&bad), 0);
    // 0 means that no box was shown, since button ids start at 1.
    EXPECT_EQ(MessageBoxIndirectW(nullptr), 0);
    // Very long texts, one word or many, are cut and the box still answers.
    const auto repeated = [](std::u16string_view piece) {
        std::u16string text;
        while (text.size() < 200000) text += piece;
        return text;
    };
    for (const std::u16string& text :
         {std::u16string(200000, u'x'), repeated(u"word "), repeated(u"\n"), repeated(u"a\tb\r\n"), repeated(u"&"),
          repeated(u"a\U0001F600"), repeated(u"e\u0301\u200B"), repeated(u" ")}) {
        std::u16string shown;
        WhenShown([&](HWND box) {
            // The buffer is larger than the 1024 units expected, so a shorter text was cut by the
            // box and not by this read.
            char16_t buffer[4096] = {};
            GetDlgItemTextW(box, 0xFFFF, buffer, 4096);
            shown = buffer;
            Tap({}, VK_RETURN);
        });
        EXPECT_EQ(MessageBoxW(Owner, text.c_str(), text.c_str(), MB_OK), IDOK);
        // The limit counts UTF-16 units. The letter and emoji piece takes three, so 341 pieces
        // fill 1023 and the last unit is a plain letter, which leaves no surrogate pair split.
        EXPECT_EQ(shown, text.substr(0, 1024));
    }
}

}  // namespace
}  // namespace vlx::testing
