// The caret: blinking by inversion, hiding, painting around it, and its
// end with its window, on the headless display's clock.

#include <gtest/gtest.h>

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::AdvanceTime;
using platform::headless::ClientPixel;
using platform::headless::PumpUntilIdle;

// Drives the caret functions against a white popup window and reads single client pixels back, so
// black means the caret is inverted there and white means it is not. SetUp gives each test a
// painted window and a new message log, and the test then creates, places and shows its own caret.
// Blinking is stepped with AdvanceTime, so results don't depend on real time.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class UserCaret : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog();
        Window = MakeTopLevel(RECT{0, 0, 60, 40}, WS_POPUP | WS_VISIBLE, 0, 0,
                              static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The white background must be painted before a caret is drawn, since the pixel checks
        // compare against it.
        PumpUntilIdle();
    }
    void TearDown() override {
        DestroyCaret();
        DestroyWindow(Window);
        WindowLog() = TWindowLog();
    }
    HWND Window = nullptr;
};

TEST_F(UserCaret, BlinksAtTheSystemRate) {
    ASSERT_TRUE(CreateCaret(Window, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(ClientPixel(Window, 5, 5), kWhite);  // a new caret is hidden
    ASSERT_TRUE(ShowCaret(Window));
    EXPECT_EQ(ClientPixel(Window, 5, 5), kBlack);
    // The caret at (5, 5) is 2 wide and 10 high, so (6, 14) is its last pixel and (7, 5) the first
    // one beyond it.
    EXPECT_EQ(ClientPixel(Window, 6, 14), kBlack);
    EXPECT_EQ(ClientPixel(Window, 7, 5), kWhite);
    const UINT blink = GetCaretBlinkTime();
    EXPECT_EQ(blink, 530u);
    AdvanceTime(blink - 1);
    EXPECT_EQ(ClientPixel(Window, 5, 5), kBlack);
    AdvanceTime(1);
    EXPECT_EQ(ClientPixel(Window, 5, 5), kWhite);
    AdvanceTime(blink);
    EXPECT_EQ(ClientPixel(Window, 5, 5), kBlack);
    // An odd number of blinks from the visible phase ends in the hidden one.
    AdvanceTime(11 * blink);  // eleven blinks go by
    EXPECT_EQ(ClientPixel(Window, 5, 5), kWhite);

    // Moving shows it at once at the new place.
    SetCaretPos(20, 5);
    // The first move happens in the hidden phase and is checked one blink later. The second
    // happens in the visible phase with no time passing, so the call itself must restore x 20 and
    // invert x 30.
    AdvanceTime(blink);
    EXPECT_EQ(ClientPixel(Window, 20, 5), kBlack);
    SetCaretPos(30, 5);
    EXPECT_EQ(ClientPixel(Window, 20, 5), kWhite);
    EXPECT_EQ(ClientPixel(Window, 30, 5), kBlack);
    POINT p;
    EXPECT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 30);
}

// Hides add up: after two of them, one with a null window, the first ShowCaret still leaves the
// caret hidden and only the second brings it back.
TEST_F(UserCaret, HideCountsAndShowRestores) {
    CreateCaret(Window, nullptr, 1, 5);
    ShowCaret(Window);
    HideCaret(Window);
    HideCaret(nullptr);
    EXPECT_EQ(ClientPixel(Window, 0, 0), kWhite);
    ShowCaret(Window);
    EXPECT_EQ(ClientPixel(Window, 0, 0), kWhite);
    AdvanceTime(5000);
    EXPECT_EQ(ClientPixel(Window, 0, 0), kWhite);  // hidden carets do not blink
    ShowCaret(Window);
    EXPECT_EQ(ClientPixel(Window, 0, 0), kBlack);
    EXPECT_FALSE(ShowCaret(MakeChild(Window, RECT{40, 0, 50, 10})));  // not the caret's window
}

TEST_F(UserCaret, PaintingSeesNoCaretAndGetsItBackAfter) {
    CreateCaret(Window, nullptr, 3, 3);
    SetCaretPos(10, 10);
    ShowCaret(Window);
    COLORREF seen = CLR_INVALID;
    // The pixel is read between BeginPaint and EndPaint, when the caret's inversion must be
    // lifted. CLR_INVALID would remain in seen if the handler had not run.
    WindowLog().Handlers[{Window, WM_PAINT}] = [&](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        seen = ClientPixel(h, 10, 10);
        EndPaint(h, &ps);
        return LRESULT(0);
    };
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
    EXPECT_EQ(seen, kWhite);
    EXPECT_EQ(ClientPixel(Window, 10, 10), kBlack);

    // Scrolling takes the caret's pixels out of the way and moves the
    // caret along when it is in the scrolled part.
    struct TCase {
        RECT Scroll;
        POINT Caret;
    };
    // The cases build on each other. Scrolling the whole client area by 5 takes the caret from y
    // 10 to 15; the second rectangle starts at row 30, below the caret's rows 15 to 17, so it
    // stays.
    for (const TCase& c : {TCase{RECT{0, 0, 60, 40}, POINT{10, 15}}, TCase{RECT{0, 30, 60, 40}, POINT{10, 15}}}) {
        ScrollWindowEx(Window, 0, 5, &c.Scroll, nullptr, nullptr, nullptr, 0);
        POINT p;
        GetCaretPos(&p);
        EXPECT_EQ(p.x, c.Caret.x);
        EXPECT_EQ(p.y, c.Caret.y);
        EXPECT_EQ(ClientPixel(Window, p.x, p.y), kBlack);
        EXPECT_EQ(ClientPixel(Window, p.x, p.y - 1), kWhite);
    }
}

TEST_F(UserCaret, GreyAndBitmapCaretsInvertTheirPattern) {
    // 0x80 sets x 0 of the first row and 0x40 sets x 1 of the second, so (1, 1) inverts and (0, 1)
    // does not.
    const BYTE bits[4] = {0x80, 0, 0x40, 0};  // 2 x 2 monochrome, rows of 16 bits: ones on the diagonal
    const HBITMAP diagonal = CreateBitmap(2, 2, 1, 1, bits);
    struct TCase {
        HBITMAP Bitmap;
        POINT Inverted, Kept;
    };
    for (const TCase& c :
         {TCase{reinterpret_cast<HBITMAP>(1), POINT{0, 0}, POINT{1, 0}}, TCase{diagonal, POINT{1, 1}, POINT{0, 1}}}) {
        ASSERT_TRUE(CreateCaret(Window, c.Bitmap, 2, 2));
        ShowCaret(Window);
        EXPECT_EQ(ClientPixel(Window, c.Inverted.x, c.Inverted.y), kBlack);
        EXPECT_EQ(ClientPixel(Window, c.Kept.x, c.Kept.y), kWhite);
        DestroyCaret();
        EXPECT_EQ(ClientPixel(Window, c.Inverted.x, c.Inverted.y), kWhite);
    }
    // The bitmap still belongs to the test, and is deleted only after the caret made from it is
    // gone.
    DeleteObject(diagonal);
}

TEST_F(UserCaret, HiddenWithItsWindowAndGoneWithIt) {
    CreateCaret(Window, nullptr, 2, 2);
    ShowCaret(Window);
    ShowWindow(Window, SW_HIDE);
    const int presents = platform::headless::PresentCount(Window);
    AdvanceTime(5000);
    EXPECT_EQ(platform::headless::PresentCount(Window), presents);  // nothing blinks unseen
    // Hiding the window did not touch the caret's own show count, so no further ShowCaret is
    // needed.
    ShowWindow(Window, SW_SHOW);
    PumpUntilIdle();
    EXPECT_EQ(ClientPixel(Window, 0, 0), kBlack);  // shown again after the repaint

    DestroyWindow(Window);
    POINT p;
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(ShowCaret(nullptr));
    EXPECT_FALSE(CreateCaret(Window, nullptr, 1, 1));
}

}  // namespace
}  // namespace vlx::testing
