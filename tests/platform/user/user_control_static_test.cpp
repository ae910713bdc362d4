// The "Static" class: alignment, mnemonic marks and their cues, clicks
// with and without SS_NOTIFY, icons.

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

using UserStatic = ControlTest;

// Checks static controls mostly by what they paint: InkOf scans the client area and gathers into
// this record how many pixels differ from the background and how far left and right they reach.
// Tests then compare these measurements between controls or against the control's edges. Clicks
// are checked through the notifications and messages logged for the parent.
struct TInk {
    int Count = 0;
    // Starts beyond any real column, and Right starts below one, so the first ink pixel sets both.
    // A blank control keeps Left greater than Right.
    int Left = 1 << 30;
    int Right = -1;
};

// Where the text colour lies in a control.
TInk InkOf(HWND hwnd) {
    // Painting must have finished, or the scan would measure old or empty pixels.
    platform::headless::PumpUntilIdle();
    RECT r;
    GetClientRect(hwnd, &r);
    // The bottom right pixel stands for the background, so the tests need controls whose content
    // leaves that corner bare.
    const COLORREF background = platform::headless::ClientPixel(hwnd, r.right - 1, r.bottom - 1);
    TInk ink;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (platform::headless::ClientPixel(hwnd, x, y) != background) {
                ++ink.Count;
                ink.Left = std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
            }
    return ink;
}

TEST_F(UserStatic, AlignmentPlacesTheText) {
    HWND left = Make(u"STATIC", u"Text", SS_LEFT, RECT{0, 0, 200, 20});
    HWND center = Make(u"STATIC", u"Text", SS_CENTER, RECT{0, 30, 200, 50});
    HWND right = Make(u"STATIC", u"Text", SS_RIGHT, RECT{0, 60, 200, 80});
    const TInk l = InkOf(left), c = InkOf(center), r = InkOf(right);
    ASSERT_GT(l.Count, 0);
    EXPECT_LT(l.Left, 5);
    EXPECT_GT(r.Right, 194);
    // The middle of the ink should lie near 100, half of the 200 pixel width; 4 pixels are allowed
    // for the shape of the letters.
    EXPECT_NEAR((c.Left + c.Right) / 2, 100, 4);
    EXPECT_NEAR(l.Count, r.Count, l.Count / 10);
}

TEST_F(UserStatic, MnemonicUnderlineWaitsForTheKeyboardAndNoPrefixShowsTheAmpersand) {
    HWND label = Make(u"STATIC", u"&W", SS_LEFT, RECT{0, 0, 100, 20});
    HWND literal = Make(u"STATIC", u"&W", SS_LEFT | SS_NOPREFIX, RECT{0, 30, 100, 50});
    const TInk hidden = InkOf(label);
    // Clears the state that hides mnemonic marks, as keyboard use would. The ink must be measured
    // before and after, because the underline is the only difference.
    SendMessageW(label, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    const TInk shown = InkOf(label);
    EXPECT_GT(shown.Count, hidden.Count);
    // With SS_NOPREFIX the ampersand is drawn as a character, which takes more ink than an
    // underline beneath the W.
    EXPECT_GT(InkOf(literal).Count, shown.Count);
}

TEST_F(UserStatic, ClicksNotifyOnlyWithSsNotify) {
    HWND quiet = Make(u"STATIC", u"Quiet", SS_LEFT, RECT{10, 10, 100, 30}, 1);
    HWND notify = Make(u"STATIC", u"Loud", SS_LEFT | SS_NOTIFY, RECT{10, 40, 100, 60}, 2);
    SetDoubleClickTime(500);
    WindowLog().Clear();
    ClickAt(quiet, 5, 5);
    EXPECT_TRUE(Notes().empty());
    // Without SS_NOTIFY the control is transparent to the mouse, so the parent underneath gets the
    // button press.
    EXPECT_EQ(WindowLog().Numbers(Parent, {WM_LBUTTONDOWN}).size(), 1u);  // the click went through
    WindowLog().Clear();
    ClickAt(notify, 5, 5);
    // Same spot and no clock advance here, so this click falls within the 500 ms and is reported
    // as STN_DBLCLK only.
    ClickAt(notify, 5, 5);
    EXPECT_EQ(Notes(), (std::vector<TNote>{{2, STN_CLICKED}, {2, STN_DBLCLK}}));
}

TEST_F(UserStatic, IconIsKeptAndDrawn) {
    HWND icon = Make(u"STATIC", u"", SS_ICON, RECT{0, 0, 32, 32});
    const HICON app = LoadIconW(nullptr, IDI_APPLICATION);
    ASSERT_NE(app, nullptr);
    // The answer is the icon held before, and there was none.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(app), 0), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)), app);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0)), app);
    // The control holds an icon, so asking for a bitmap gives nothing.
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_GT(InkOf(icon).Count, 0);
}

TEST_F(UserStatic, DisabledTextIsGrey) {
    HWND label = Make(u"STATIC", u"WWW", SS_LEFT, RECT{0, 0, 100, 20});
    EnableWindow(label, FALSE);
    platform::headless::PumpUntilIdle();
    bool grey = false;
    // One pixel of exactly the grey text colour is enough, and finding it ends both loops.
    for (int x = 0; x < 40 && !grey; ++x)
        for (int y = 0; y < 20 && !grey; ++y)
            grey = platform::headless::ClientPixel(label, x, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(grey);
}

}  // namespace
}  // namespace vlx::testing
