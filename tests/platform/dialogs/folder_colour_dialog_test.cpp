// The folder picker and the colour dialog, driven inside their loops.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dialogs/colour_dialog.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/dialogs/folder_picker.h"
#include "platform/kernel/native_path.h"
#include "platform/user/dialog_api.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using namespace platform::dialogs;

// A key as the dialog's loop hands it over, at once.
void Key(HWND dialog, int vk) {
    // The key goes to the focused control, or to the dialog itself when nothing has the focus, so
    // a test sets the focus first where it matters which control gets the key. The 1 is a repeat
    // count of one.
    MSG m{GetFocus() ? GetFocus() : dialog, WM_KEYDOWN, WPARAM(vk), 1, 0, {}};
    IsDialogMessageW(dialog, &m);
}

std::u16string U16(const fs::path& p) { return platform::FromNativePath(p.string()); }

// A modal dialog call does not return until the dialog closes, so a test queues its steps with
// Script() before the call. Each WM_APP message posted to Helper is delivered by whichever loop is
// running then, and its handler runs one step on the active window.
class ModalDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog{};
        Owner = MakeTopLevel(RECT{50, 50, 750, 550});
        Helper = MakeTopLevel(RECT{800, 50, 850, 100});
        // The step is taken off the queue before it runs, because a step may open a nested loop in
        // which this handler is entered again and must find the next step. A message that finds no
        // steps left does nothing. That covers a surplus post: an inner step clears Posted, so the
        // outer step may post once more after it.
        WindowLog().Handlers[{Helper, WM_APP}] = [this](HWND, WPARAM, LPARAM) -> LRESULT {
            if (Steps.empty()) return 0;
            auto step = std::move(Steps.front());
            Steps.pop_front();
            Posted = false;
            step(GetActiveWindow());
            // Without a call to Then() the next step's message is posted only after this step has
            // returned, so plain steps run strictly one after another.
            if (!Posted && !Steps.empty()) PostMessageW(Helper, WM_APP, 0, 0);
            return 0;
        };
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder, and the removal below clears what an earlier run with the same id left
        // behind.
        Folder = fs::temp_directory_path() / ("vlx-pickdlg-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        // The byte 0xFF cannot occur in UTF-8, so this name has no exact UTF-16 form. It is listed
        // with U+FFFD in its place, and the shown name no longer leads back to the folder.
        for (const char* sub : {"beta", "alpha/inner", "bad\xff"}) fs::create_directories(Folder / sub);
        std::ofstream(Folder / "file.rtf") << "x";
    }
    void TearDown() override {
        for (HWND w : {Owner, Helper})
            if (IsWindow(w)) DestroyWindow(w);
        // Messages still queued are delivered while the handler and its captured fixture exist;
        // the log, which holds that handler, is reset last.
        headless::PumpUntilIdle();
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
        WindowLog() = TWindowLog{};
    }
    // Only the first message is posted here. It waits in the queue until the dialog's loop fetches
    // it, so the blocking call has to follow.
    void Script(std::initializer_list<std::function<void(HWND)>> steps) {
        Steps.assign(steps.begin(), steps.end());
        PostMessageW(Helper, WM_APP, 0, 0);
    }
    // A step that opens a question calls Then() first, so that the next
    // step runs inside the question's loop.
    void Then() {
        Posted = true;
        PostMessageW(Helper, WM_APP, 0, 0);
    }
    HWND Owner = nullptr, Helper = nullptr;
    fs::path Folder;
    std::deque<std::function<void(HWND)>> Steps;
    bool Posted = false;
};

// The tests reach the picker's controls by number, so these must equal the ids the dialog gives
// them.
constexpr int kPath = 1002, kList = 1003, kUp = 1004;

// Joins the rows in list order, as in "alpha|beta". An error count of -1 gives an empty string.
// LB_GETTEXT is told no buffer size, so a row must fit in 255 characters.
std::u16string Listed(HWND d) {
    std::u16string out;
    const LRESULT n = SendDlgItemMessageW(d, kList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char16_t b[256] = {};
        SendDlgItemMessageW(d, kList, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(b));
        out += (out.empty() ? u"" : u"|") + std::u16string(b);
    }
    return out;
}

// LB_SETCURSEL does not notify the parent, so the WM_COMMAND a user's click would cause is sent by
// hand. The search covers the whole list; a name that is not found gives -1, which clears the
// selection.
void Pick(HWND d, const char16_t* name, WORD code) {
    const LRESULT row = SendDlgItemMessageW(d, kList, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(d, kList, LB_SETCURSEL, WPARAM(row), 0);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(kList, code), reinterpret_cast<LPARAM>(GetDlgItem(d, kList)));
}

TEST_F(ModalDialogs, FolderPickerWalksSubFoldersAndAnswersTheChosenOne) {
    std::u16string first, inside, prompt;
    Script({[&](HWND d) {
        char16_t b[256] = {};
        GetDlgItemTextW(d, 1001, b, 256);
        prompt = b;
        first = Listed(d);
        // The double click enters "alpha", where only "inner" is listed, and the Up button leads
        // back. "beta" is then selected but not entered, and Enter must still answer it.
        Pick(d, u"alpha", LBN_DBLCLK);
        inside = Listed(d);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kUp, BN_CLICKED), 0);
        Pick(d, u"beta", LBN_SELCHANGE);
        SetFocus(GetDlgItem(d, kPath));
        Key(d, VK_RETURN);
    }});
    std::u16string folder = U16(Folder);
    ASSERT_TRUE(platform::PickFolder(Owner, u"Choose a folder to add to the history list:", folder));
    EXPECT_EQ(folder, U16(Folder / "beta"));
    EXPECT_EQ(prompt, u"Choose a folder to add to the history list:");
    EXPECT_EQ(first, u"alpha|bad\uFFFD|beta");  // folders only
    EXPECT_EQ(inside, u"inner");
}

TEST_F(ModalDialogs, FolderPickerStartsAtAnExistingAncestorAndRefusesBadNames) {
    int warnings = 0;
    std::u16string shown;
    Script({[&](HWND d) {
                char16_t b[1024] = {};
                GetDlgItemTextW(d, kPath, b, 1024);
                shown = b;
                Pick(d, u"bad\uFFFD", LBN_SELCHANGE);
                SetFocus(GetDlgItem(d, kPath));
                // Key() does not return until the warning it opens is closed. The next step's
                // message must therefore be in the queue beforehand, or nothing would dismiss the
                // box.
                Then();
                Key(d, VK_RETURN);  // not a name that can be chosen
            },
            [&](HWND box) {
                ++warnings;
                Key(box, VK_RETURN);
            },
            [](HWND d) { Key(d, VK_ESCAPE); }});
    // Neither of the last two parts exists, so the picker has to climb two levels, to Folder,
    // before it has something to show.
    std::u16string folder = U16(Folder / "missing" / "deeper");
    EXPECT_FALSE(platform::PickFolder(Owner, u"", folder));
    EXPECT_EQ(folder, U16(Folder / "missing" / "deeper"));  // unchanged on Cancel
    EXPECT_EQ(shown, U16(Folder));
    EXPECT_EQ(warnings, 1);
}

// Hue runs round a circle of 240, so the primaries lie 80 apart and yellow is halfway from red to
// green at 40. Luminance is the mean of the largest and smallest channel on the same scale: 128
// gives 128 * 240 / 255, rounded to 120. Greys have no hue of their own and are expected to answer
// 160.
TEST(ColourModel, HueLuminanceSaturation) {
    const struct {
        COLORREF Rgb;
        int H, L, S;
    } cases[] = {
            {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240}, {RGB(0, 0, 255), 160, 120, 240},
            {RGB(255, 255, 255), 160, 240, 0}, {RGB(0, 0, 0), 160, 0, 0},      {RGB(128, 128, 128), 160, 120, 0},
            {RGB(255, 255, 0), 40, 120, 240},
    };
    for (const auto& c : cases) {
        const THls hls = RgbToHls(c.Rgb);
        EXPECT_EQ(hls.Hue, c.H) << std::hex << c.Rgb;
        EXPECT_EQ(hls.Luminance, c.L) << std::hex << c.Rgb;
        EXPECT_EQ(hls.Saturation, c.S) << std::hex << c.Rgb;
        EXPECT_EQ(HlsToRgb(hls), c.Rgb);
    }
    // Any colour comes back within four steps per channel (the scale has 240).
    for (COLORREF c : {RGB(12, 200, 99), RGB(250, 128, 3), RGB(1, 2, 3), RGB(90, 90, 91)}) {
        const COLORREF back = HlsToRgb(RgbToHls(c));
        EXPECT_LE(std::abs(int(GetRValue(back)) - int(GetRValue(c))), 4);
        EXPECT_LE(std::abs(int(GetGValue(back)) - int(GetGValue(c))), 4);
        EXPECT_LE(std::abs(int(GetBValue(back)) - int(GetBValue(c))), 4);
    }
}

// The hook is a plain function pointer and can capture nothing, so it leaves the record it was
// given here. The test then checks that it is the caller's own record and not a copy.
CHOOSECOLORA* gHookedCc = nullptr;
UINT_PTR ColourHook(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) gHookedCc = reinterpret_cast<CHOOSECOLORA*>(lParam);
    return 0;
}

TEST_F(ModalDialogs, ColourDialogTakesTypedValuesSwatchesAndCustomColours) {
    COLORREF custom[16] = {};
    CHOOSECOLORA cc;
    cc.hwndOwner = Owner;
    cc.rgbResult = RGB(255, 0, 0);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    cc.lpfnHook = ColourHook;
    std::u16string red, hue;
    bool fieldShown = false;
    Script({[&](HWND d) {
        char16_t b[16] = {};
        GetDlgItemTextW(d, COLOR_RED, b, 16);
        red = b;
        // This reads the luminance field: pure red has hue 0 but luminance 120, the value expected
        // below.
        GetDlgItemTextW(d, COLOR_LUM, b, 16);
        hue = b;
        fieldShown = IsWindowVisible(GetDlgItem(d, kColourField));
        SetDlgItemTextW(d, COLOR_RED, u"10");
        SetDlgItemTextW(d, COLOR_GREEN, u"20");
        SetDlgItemTextW(d, COLOR_BLUE, u"30");
        // Adding stores the typed colour in the first custom slot, which is the caller's array, so
        // custom[0] shows it after the call. Enter then accepts the same colour as the result.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(COLOR_ADD, BN_CLICKED), 0);
        SetFocus(GetDlgItem(d, COLOR_RED));
        Key(d, VK_RETURN);
    }});
    gHookedCc = nullptr;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(gHookedCc, &cc);
    EXPECT_EQ(red, u"255");
    EXPECT_EQ(hue, u"120");
    EXPECT_TRUE(fieldShown);
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom[0], RGB(10, 20, 30));

    // Without the full part: a basic colour clicked; "Define" opens the part.
    cc.Flags = 0;
    bool hiddenAtFirst = false, shownAfter = false;
    Script({[&](HWND d) {
        hiddenAtFirst = !IsWindowVisible(GetDlgItem(d, kColourField));
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(COLOR_MIX, BN_CLICKED), 0);
        shownAfter = IsWindowVisible(GetDlgItem(d, kColourField));
        // Swatch ids follow one another from kBasicSwatch, so this is the swatch with index 13,
        // the one BasicColour(13) names.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kBasicSwatch + 13, BN_CLICKED), 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_TRUE(shownAfter);
    EXPECT_EQ(cc.rgbResult, BasicColour(13));

    // Cancel keeps the colour; bad records fail clearly.
    Script({[](HWND d) { Key(d, VK_ESCAPE); }});
    EXPECT_FALSE(ChooseColorA(&cc));
    // Cancel and failure both return false; only the error code, 0 for Cancel, tells them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, BasicColour(13));
    cc.Flags = CC_ENABLEHOOK;
    cc.lpfnHook = nullptr;
    // No step is queued for this call or the next, so both must fail before a dialog opens, or
    // they would wait for input.
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
    // The hook is still missing here, yet the size error is expected: the size is checked first.
    cc.lStructSize = 3;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

}  // namespace
}  // namespace vlx::testing
