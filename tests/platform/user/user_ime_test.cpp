// Input methods: composition messages and strings, committed results that
// become characters, cancelling, and strings out of bounds.

#include <gtest/gtest.h>

#include "platform/user/ime.h"
#include "platform/user/input.h"
#include "tests/platform/user/keyboard_fixture.h"

namespace vlx::testing {
namespace {

using platform::headless::CommitComposition;
using platform::headless::Compose;

class UserIme : public KeyboardFixture {
protected:
    // The window reads the strings the way the document window does: the
    // length in bytes first, then the text.
    void SetUp() override {
        KeyboardFixture::SetUp();
        WindowLog().Handlers[{Window, WM_IME_COMPOSITION}] = [this](HWND hwnd, WPARAM wParam, LPARAM lParam) {
            const DWORD index = (lParam & GCS_RESULTSTR) ? GCS_RESULTSTR : (lParam & GCS_COMPSTR) ? GCS_COMPSTR : 0;
            Strings.push_back(index ? (index == GCS_RESULTSTR ? u"R:" : u"C:") + Read(hwnd, index) : u"-");
            return DefWindowProcW(hwnd, WM_IME_COMPOSITION, wParam, lParam);
        };
    }
    void TearDown() override {
        platform::user::InjectCompositionCancel();
        WindowLog().Handlers.clear();
        KeyboardFixture::TearDown();
    }
    static std::u16string Read(HWND hwnd, DWORD index) {
        HIMC context = ImmGetContext(hwnd);
        std::u16string text;
        const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
        if (bytes > 0) {
            text.resize(size_t(bytes) / 2);
            ImmGetCompositionStringW(context, index, text.data(), DWORD(bytes));
        }
        ImmReleaseContext(hwnd, context);
        return text;
    }
    std::u16string Chars() const {
        std::u16string out;
        for (const auto& m : WindowLog().Of(Window, {WM_CHAR})) out += char16_t(m.WParam);
        return out;
    }

    std::vector<std::u16string> Strings;
};

TEST_F(UserIme, CompositionArrivesAndTheResultBecomesCharacters) {
    Compose(u"\u306B", 1);
    Compose(u"\u306B\u307B", 1);
    HIMC context = ImmGetContext(Window);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0), 1);
    CommitComposition(u"\u65E5\u672C");
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                 WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(Strings, (std::vector<std::u16string>{u"C:\u306B", u"C:\u306B\u307B", u"R:\u65E5\u672C"}));
    EXPECT_EQ(WindowLog().Of(Window, {WM_IME_CHAR}).size(), 2u);
    EXPECT_EQ(Chars(), u"\u65E5\u672C");
    // The composition string is gone; the result stays readable.
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0), 4);

    // A commit without a composition before it still starts and ends one.
    WindowLog().Clear();
    CommitComposition(u"\U0001F600");
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(Chars(), u"\U0001F600");
}

TEST_F(UserIme, TheProgramCancelsTheComposition) {
    Compose(u"abc", 3);
    HIMC context = ImmGetContext(Window);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    EXPECT_TRUE(ImmReleaseContext(Window, context));
    const auto seen = WindowLog().Of(Window, {WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].LParam, 0);  // the composition ends without a string
    EXPECT_EQ(seen[2].Msg, UINT(WM_IME_ENDCOMPOSITION));
    EXPECT_EQ(Chars(), u"");
    // Completing makes the composition the result.
    Compose(u"xy", 2);
    EXPECT_TRUE(ImmNotifyIME(ImmGetContext(Window), NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(Chars(), u"xy");
}

TEST_F(UserIme, EmptyAndHugeStringsAreIgnoredOrBounded) {
    CommitComposition(u"");
    Compose(u"", 0);
    EXPECT_TRUE(WindowLog().Of(Window).empty());

    Compose(u"ab", 5);  // a cursor beyond the string stays at its end
    EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(Window), GCS_CURSORPOS, nullptr, 0), 2);
    CommitComposition(u"");  // nothing committed: the composition ends without a result
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_IME_ENDCOMPOSITION}).size(), 1u);
    EXPECT_EQ(Chars(), u"");

    std::u16string huge(200000, u'\u4E00');
    huge[platform::user::kMaxCompositionLength - 1] = u'\xD83D';  // a pair across the bound is not split
    huge[platform::user::kMaxCompositionLength] = u'\xDE00';
    Compose(huge, 100000);
    EXPECT_EQ(Strings.back().size(), 2 + platform::user::kMaxCompositionLength - 1);
    CommitComposition(huge);
    EXPECT_EQ(Chars().size(), platform::user::kMaxCompositionLength - 1);

    // A small buffer gets whole characters only; odd sizes round down.
    Compose(u"abc", 0);
    char16_t buffer[4] = {u'-', u'-', u'-', u'-'};
    EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(Window), GCS_COMPSTR, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer, 4), u"ab--");
}

TEST_F(UserIme, ContextsBelongToWindowsOfTheThread) {
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);
    EXPECT_EQ(ImmGetContext(reinterpret_cast<HWND>(uintptr_t(0xBAD))), nullptr);
    HIMC bogus = reinterpret_cast<HIMC>(uintptr_t(0xBAD));
    EXPECT_EQ(ImmGetCompositionStringW(bogus, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
    EXPECT_FALSE(ImmNotifyIME(bogus, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    EXPECT_FALSE(ImmSetCompositionWindow(bogus, nullptr));
    EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(Window), 0x4000, nullptr, 0), IMM_ERROR_NODATA);

    // The composition window's position is where the input method shows its candidates.
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{40, 17};
    EXPECT_TRUE(ImmSetCompositionWindow(ImmGetContext(Window), &form));
    POINT at{};
    ASSERT_TRUE(platform::user::CompositionPosition(at));
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(at.y, 17);

    // A window destroyed during its composition: the next one starts afresh.
    Compose(u"a", 1);
    DestroyWindow(Window);
    Window = MakeTopLevel(RECT{0, 0, 100, 100});
    SetFocus(Window);
    WindowLog().Clear();
    Strings.clear();
    WindowLog().Handlers.clear();
    Compose(u"b", 1);
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_IME_STARTCOMPOSITION}).size(), 1u);
}

}  // namespace
}  // namespace vlx::testing
