// The status bar on the headless display: panels hidden as the bar
// narrows, the panel texts, hints and clicks, the zoom slider, the progress
// repaints, and the hovered panel's tint read back from the bar's pixels.

#include "ui/shell/status_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/pictures/bitmaps.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/forms.h"
#include "ui/framework/hyper_box.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

constexpr int kBarWidth = 900;
constexpr int kBarHeight = 24;

// The fixture puts a bar on the headless display and replaces its three callbacks: commands and
// menu requests land in string lists, and the clock reads the tick member. A test then works from
// either end, by setting State and reading rectangles or by sending mouse input and reading the
// lists. Queued messages must be pumped before a result is read, which the helpers do after each
// mouse action.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parked outside the 900 x 200 host, so no panel is hovered when a test starts.
        hl::MouseMove(1900, 1060);
        host = MakeHostWindow(0, 0, kBarWidth, 200);
        bar = new TStatusBar(nullptr);
        bar->SetBounds(0, 200 - kBarHeight, kBarWidth, kBarHeight);
        bar->SetParentWindow(host);
        scope.Host.Form = bar;
        bar->State.HasDocument = true;
        bar->State.SaveEnabled = true;
        // A command is recorded as one string. A parameter below zero means none and is left out,
        // while 0 is written: 180 with -1 gives "180", 206100 with 110 gives "206100:110". The
        // suffix " all" marks a command meant for every document.
        bar->RunCommand = [this](int32_t command, int32_t parameter, bool every) {
            commands.push_back(std::to_string(command) + (parameter >= 0 ? ":" + std::to_string(parameter) : "") +
                               (every ? " all" : ""));
        };
        bar->ShowMenu = [this](std::string_view menu, POINT) { menus.emplace_back(menu); };
        // The bar asks this function for the time, so double clicks and the repeat of a held
        // button depend on how far a test moves tick, not on how fast the machine runs.
        bar->Now = [this] { return tick; };
    }
    void TearDown() override {
        // The bar goes before the window it is parented to. The last pump then empties the queue,
        // so no message is left over for the next test.
        delete bar;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    // The bar painted into a bitmap of its size, read back at a point.
    COLORREF At(int x, int y) {
        // Hover and press changes arrive as messages. Without the pump the bar would be painted in
        // its earlier state.
        hl::PumpUntilIdle();
        TBitmap bitmap;
        bitmap.SetSize(bar->Width, bar->Height);
        HDC dc = bitmap.GetCanvas()->GetHandle();
        bar->PaintTo(dc, bar->Width, bar->Height);
        // The mask drops the top byte, so the result compares equal to an RGB() value.
        return bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF;
    }
    // In client coordinates of the bar, as PanelRect returns them. Call it again after anything
    // that moves panels, such as a new text or a new width.
    POINT Centre(int32_t panel) {
        const RECT r = bar->PanelRect(panel);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A mouse button at a client point of the bar, through the display.
    void Click(POINT p, int button = 0) {
        // The display is addressed from its own top left corner. The bar starts 200 - 24 = 176
        // below it, so 176 is added to y and nothing to x.
        hl::Click(p.x, 200 - kBarHeight + p.y, button);
        hl::PumpUntilIdle();
    }
    // The pointer is moved first, so the panel is already the hovered one when the button goes
    // down. The button stays down until Release, which lets a test move the mouse or advance the
    // clock in between.
    void Press(POINT p) {
        hl::MouseMove(p.x, 200 - kBarHeight + p.y);
        hl::MouseDown();
        hl::PumpUntilIdle();
    }
    void Release() {
        hl::MouseUp();
        hl::PumpUntilIdle();
    }

    THostScope scope;
    HWND host = nullptr;
    TStatusBar* bar = nullptr;
    std::vector<std::string> commands;
    std::vector<std::string> menus;
    uint32_t tick = 100000;
};

TEST_F(StatusBarTest, ANarrowingBarHidesPanelsThirteenDownwardsAndKeepsTheRightGroup) {
    bar->Configured = kAllStatusPanels;
    bar->State.NotificationExists = true;
    // Equal widths make the sums below independent of the font.
    for (auto& p : bar->Panels) p.Width = 30;
    const int32_t bw = UILineWidth;
    // 21 panels of 30 and the separators of panels 0 to 14.
    const int32_t full = 21 * 30 + 15 * bw;
    // With a separator of 1, full is 645. At 644 panel 13 goes and 614 remain, so 613 costs panel
    // 12 too and leaves 583, and 582 costs panel 11. At 7 * 30 + 1 = 211 just the right group and
    // the separator of panel 14 fit, so bits 0 to 13 are set. At 10 not even that group fits, yet
    // it is not hidden.
    struct TCase {
        int32_t Width;
        uint32_t Hidden;
    } cases[] = {
            {full, 0},
            {full - 1, 1u << 13},
            {full - 31 - bw, (1u << 13) | (1u << 12)},
            {full - 2 * (30 + bw) - 1, (1u << 13) | (1u << 12) | (1u << 11)},
            {7 * 30 + bw, (1u << 14) - 1},
            {10, (1u << 14) - 1},
    };
    for (const TCase& c : cases) {
        bar->SetBounds(0, 200 - kBarHeight, c.Width, kBarHeight);
        bar->FitPanels();
        EXPECT_EQ(bar->AutoHidden, c.Hidden) << c.Width;
        for (int32_t p = 14; p <= 20; ++p) EXPECT_TRUE(bar->PanelShown(p)) << c.Width << " panel " << p;
    }
    // The right group stands at the right end.
    bar->SetBounds(0, 200 - kBarHeight, kBarWidth, kBarHeight);
    // The bar is now wider than its panels need, so the spare room lies between the two groups:
    // panel 0 starts at the left edge and panel 20 ends at the right one.
    EXPECT_EQ(bar->PanelRect(20).right, kBarWidth);
    EXPECT_EQ(bar->PanelRect(0).left, 0);
    // Panel 6 hides for a read-only document, 20 without notifications.
    bar->State.ReadOnly = true;
    bar->State.NotificationExists = false;
    bar->FitPanels();
    EXPECT_FALSE(bar->PanelShown(6));
    EXPECT_FALSE(bar->PanelShown(20));
    // A hidden panel has no place in the bar; its rectangle ends at 0 instead of keeping the old
    // position.
    EXPECT_EQ(bar->PanelRect(20).right, 0);
}

TEST_F(StatusBarTest, PanelTexts) {
    // 3,723,456 ms are 1 h, 2 min and 3.456 s. The fraction is cut off, not rounded.
    EXPECT_EQ(WritingTimeText(3723456), u"01:02:03");
    EXPECT_EQ(WritingTimeText(0), u"00:00:00");
    EXPECT_EQ(GroupedNumber(1234567), u"1 234 567");
    // Characters x 60,000 would overflow 32 bits past about 35,800 characters.
    EXPECT_EQ(WritingSpeedText(100000, 600000), u"10000 chars/min");
    // 10 characters in 14,999 ms would come to 40 per minute, but after so short a time no speed
    // is given. The next line has time enough and no characters, which gives an empty text as
    // well.
    EXPECT_EQ(WritingSpeedText(10, 14999), u"");
    EXPECT_EQ(WritingSpeedText(0, 60000), u"");
    const int64_t sizes[] = {3'000'000'000, 2'000'000'000, -1};
    // The -1 is skipped, not added, or the sum would be 4,999,999,999. The sum must also be kept
    // in 64 bits.
    EXPECT_EQ(SumCounts(sizes, 3), 5'000'000'000);
    // The arguments are the target, its unit and the progress. Unit 2 counts words, 0 and 1 count
    // characters. A progress below zero is shown as 0, kTargetReached is shown as the full target,
    // and a target of 0 means there is none and gives no text.
    EXPECT_EQ(WritingTargetText(100, 2, 40), u"   40 of 100 words   ");
    EXPECT_EQ(WritingTargetText(100, 0, -5), u"   0 of 100 chars   ");
    EXPECT_EQ(WritingTargetText(100, 1, kTargetReached), u"   100 of 100 chars   ");
    EXPECT_EQ(WritingTargetText(0, 1, 5), u"");

    // While pages are counted again, the 30 shown last stays instead of dropping to 12. An
    // incomplete count gets a plus at 1200 but not at 800, and a stopped count of 800 reads
    // "1000+".
    struct TCase {
        int32_t Count;
        bool Repaginating, Stopped, Incomplete;
        int32_t LastShown;
        const char16_t* Text;
    } cases[] = {
            {12, false, false, false, 0, u"12"},     {12, true, false, false, 30, u"30"},
            {1200, false, false, true, 0, u"1200+"}, {800, false, false, true, 0, u"800"},
            {800, false, true, false, 0, u"1000+"},
    };
    for (const TCase& c : cases) {
        int32_t last = c.LastShown;
        EXPECT_EQ(PageTotalText(c.Count, c.Repaginating, c.Stopped, c.Incomplete, last), c.Text) << c.Count;
    }
    // A panel's width grows with its text and never shrinks.
    bar->SetPanelText(kSbZoom, u"100%");
    // The width is taken after the first text is set, so the comparison does not depend on the
    // panel's initial width.
    const int32_t width = bar->Panels[kSbZoom].Width;
    bar->SetPanelText(kSbZoom, u"A much longer text than fits");
    EXPECT_GT(bar->Panels[kSbZoom].Width, width);
    const int32_t grown = bar->Panels[kSbZoom].Width;
    bar->SetPanelText(kSbZoom, u"1%");
    EXPECT_EQ(bar->Panels[kSbZoom].Width, grown);
}

TEST_F(StatusBarTest, HintsNameTheSourceOfTheCounts) {
    TStatusState s;
    s.HasDocument = true;
    // For panel 9 selected text goes before selected documents: with both, the hint speaks of the
    // selection. Panel 10 gives file sizes and ignores selected text, so with both it speaks of
    // the selected documents.
    struct TCase {
        int32_t Panel;
        bool Selection;
        int32_t Selected;
        const char* Start;
    } cases[] = {
            {9, false, 0, "Number of words in document."},
            {9, false, 2, "Number of words in selected documents."},
            {9, true, 2, "Number of words in selection."},
            {7, true, 0, "Number of characters (without spaces) in selection."},
            {8, false, 3, "Number of characters (with spaces) in selected documents."},
            {10, true, 2, "Combined file size of selected documents."},
            {10, true, 0, "Document file size."},
    };
    for (const TCase& c : cases) {
        s.HasSelection = c.Selection;
        s.SelectedDocs = c.Selected;
        const std::string hint = StatusPanelHint(c.Panel, s, -1, 0);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(hint.rfind(c.Start, 0), 0u) << hint;
        EXPECT_NE(hint.find("Click to open the dialog with detailed statistics."), std::string::npos);
    }
    s.HasSelection = false;
    s.SelectedDocs = 0;
    EXPECT_EQ(StatusPanelHint(2, s, -1, 0), "Modified/Unmodified");
    // The invitation to click appears only once there is something to save.
    s.Modified = true;
    EXPECT_EQ(StatusPanelHint(2, s, -1, 0), "Modified/Unmodified.\r\rClick to save changes.");
    // For the zoom panel the third argument names the part under the mouse and the fourth is the
    // zoom shown for a point on the track. Other panels get -1 as the part here.
    EXPECT_EQ(StatusPanelHint(17, s, kZoomTrack, 150), "Zoom 150%");
    EXPECT_EQ(StatusPanelHint(17, s, kZoomPlus, 0), "Zoom in");
    EXPECT_EQ(StatusPanelHint(12, s, -1, 0),
              "Writing speed\r\rType more text to make this information available.\r\rRight-click for options.");
    s.TargetAmount = 50;
    // A negative progress means that more text was removed than added, which adds a sentence to
    // the hint.
    s.TargetProgress = -3;
    EXPECT_NE(StatusPanelHint(13, s, -1, 0).find("you removed more text than added."), std::string::npos);
    // 4 is the bit 1 << 2, so icon 2 is present and icon 0 is not. An absent icon has no hint.
    s.Icons = 4;
    EXPECT_EQ(StatusPanelHint(4, s, 2, 0), "Encrypted");
    EXPECT_EQ(StatusPanelHint(4, s, 0, 0), "");
    // Without a document the count panels have nothing to explain, but notifications do not belong
    // to a document and keep their hint.
    s.HasDocument = false;
    EXPECT_EQ(StatusPanelHint(9, s, -1, 0), "");
    EXPECT_EQ(StatusPanelHint(20, s, -1, 0), "Notifications");
}

TEST_F(StatusBarTest, TheClickTable) {
    TStatusState s;
    s.HasDocument = true;
    // Command 0 means the click does nothing, and parameter -1 means the command takes none. Panel
    // 9 with two selected documents gives 1426, but 600 once text is selected; panel 10 gives 1426
    // even then. Shift on panels 15 and 16 sets the flag for every document.
    struct TCase {
        int32_t Panel;
        uint8_t View;
        bool LeftHalf, Shift, Save, Selection;
        int32_t Selected;
        int32_t Command, Parameter;
        bool Every;
    } cases[] = {
            {0, 0, true, false, true, false, 0, 203600, 0, false},
            {0, 0, false, false, true, false, 0, 203600, 1, false},
            {0, 1, true, false, true, false, 0, 203600, 1, false},
            {1, 0, true, false, true, false, 0, 203600, 3, false},
            {2, 0, true, false, false, false, 0, 0, -1, false},
            {2, 0, true, false, true, false, 0, 180, -1, false},
            {3, 0, true, false, true, false, 0, 3720, -1, false},
            {9, 0, true, false, true, false, 2, 1426, -1, false},
            {9, 0, true, false, true, true, 2, 600, -1, false},
            {10, 0, true, false, true, true, 2, 1426, -1, false},
            {14, 0, true, false, true, false, 0, 8100, -1, false},
            {15, 0, true, true, true, false, 0, 8102, -1, true},
            {16, 0, true, true, true, false, 0, 8101, -1, true},
            {18, 0, true, false, true, false, 0, 6200, -1, false},
            {11, 0, true, false, true, false, 0, 0, -1, false},
    };
    for (const TCase& c : cases) {
        s.ViewMode = c.View;
        s.SaveEnabled = c.Save;
        s.HasSelection = c.Selection;
        s.SelectedDocs = c.Selected;
        // With two sections the two halves of panel 0 lead to different parameters, 0 on the left
        // and 1 on the right.
        s.SectionCount = 2;
        const TStatusAction a = StatusPanelAction(c.Panel, s, c.LeftHalf, c.Shift);
        EXPECT_EQ(a.Command, c.Command) << c.Panel;
        EXPECT_EQ(a.Parameter, c.Parameter) << c.Panel;
        EXPECT_EQ(a.EveryDocument, c.Every) << c.Panel;
    }
    // With one section the page panel goes to a page wherever it is clicked.
    s.ViewMode = 0;
    s.SectionCount = 1;
    EXPECT_EQ(StatusPanelAction(0, s, false, false).Parameter, 0);
    // A click on a target that has been reached clears it instead of running a command.
    s.TargetAmount = 10;
    s.TargetProgress = kTargetReached;
    EXPECT_TRUE(StatusPanelAction(13, s, true, false).ClearTarget);
    // On a default state, with nothing set, the colour mode menu is still offered, while the zoom
    // panel gives no command.
    EXPECT_TRUE(StatusPanelAction(19, TStatusState{}, true, false).ColorModeMenu);
    EXPECT_EQ(StatusPanelAction(18, TStatusState{}, true, false).Command, 0);
}

TEST_F(StatusBarTest, ClicksOnTheBarRunTheirCommandsAndRightClicksOpenMenus) {
    // The writing time panel is added to the default set so that it has a rectangle to click on.
    bar->Configured = kDefaultStatusPanels | (1u << kSbWritingTime);
    bar->State.NotificationExists = true;
    // The panel stays visible when saving is disabled, but a click on it must not send 180.
    bar->State.SaveEnabled = false;
    hl::PumpUntilIdle();
    Click(Centre(kSbModified));
    EXPECT_TRUE(commands.empty());
    bar->State.SaveEnabled = true;
    Click(Centre(kSbModified));
    Click(Centre(kSbZoom));
    EXPECT_EQ(commands, (std::vector<std::string>{"180", "6200"}));
    // Button 1 is the right one. The writing time panel has a menu of its own and the zoom panel
    // opens the general one, while the colour mode panel opens its menu on a left click.
    Click(Centre(kSbWritingTime), 1);
    Click(Centre(kSbZoom), 1);
    Click(Centre(kSbColorMode));
    EXPECT_EQ(menus, (std::vector<std::string>{"STATBAR_WRITINGDATA", "STATBAR", "COLORMODE"}));
    // A press moved off its panel before the release runs nothing.
    commands.clear();
    Press(Centre(kSbZoom));
    // The release lands on another clickable panel, so this shows that neither the pressed panel
    // nor the one under the mouse runs.
    hl::MouseMove(Centre(kSbPrintLayout).x, 200 - kBarHeight + 5);
    Release();
    EXPECT_TRUE(commands.empty());
}

TEST_F(StatusBarTest, ZoomFromTheTrack) {
    // The track runs from 0 to 200 with 100 % in the middle. The left half covers 10 to 100: x =
    // 50 gives 10 + 90 * 50 / 100 = 55, and x = 97 gives 97.3, which becomes 95. The right half
    // covers 100 to 500: x = 150 gives 300, and 149 gives 296, which becomes 300. Points beyond
    // the ends give 10 and 500.
    struct TCase {
        int32_t X;
        int32_t Zoom;
    } cases[] = {
            {100, 100}, {101, 100}, {99, 100},  {0, 10},    {-5, 10},   {2, 10},    {50, 55},
            {97, 95},   {200, 500}, {250, 500}, {103, 120}, {150, 300}, {149, 300},
    };
    for (const TCase& c : cases) EXPECT_EQ(ZoomAtTrack(c.X, 0, 200, 1, 120), c.Zoom) << c.X;
    // A track without width changes nothing.
    EXPECT_EQ(ZoomAtTrack(5, 10, 10, 1, 120), 120);
    // A width of 1 counts as no width too. The last argument, the current zoom of 120, comes back.
    EXPECT_EQ(ZoomAtTrack(5, 10, 11, 1, 120), 120);
    // A step of 10 from 495 would pass the limit, so it ends at 500; a step down from 15 ends at
    // 10 in the same way.
    EXPECT_EQ(ZoomStep(495, true), 500);
    EXPECT_EQ(ZoomStep(500, true), 500);
    EXPECT_EQ(ZoomStep(15, false), 10);
}

TEST_F(StatusBarTest, TheZoomSliderStepsDragsAndOpensTheDialog) {
    hl::PumpUntilIdle();
    RECT minus, track, thumb, plus;
    bar->ZoomRects(minus, track, thumb, plus);
    // With an empty track the clicks below would have nothing to hit, so the test stops here.
    ASSERT_LT(track.left, track.right);
    const int32_t cy = (plus.top + plus.bottom) / 2;
    // Two clicks on the plus button.
    Click({(plus.left + plus.right) / 2, cy});
    Click({(plus.left + plus.right) / 2, cy});
    EXPECT_EQ(commands, (std::vector<std::string>{"206100:110", "206100:120"}));
    // RunCommand only records here, so the bar itself must have moved its zoom on. Otherwise the
    // second click would have sent 110 again.
    EXPECT_EQ(bar->State.Zoom, 120);
    // Held at 495: the steps stop at 500.
    commands.clear();
    bar->State.Zoom = 495;
    Press({(plus.left + plus.right) / 2, cy});
    // The clock moves 500 on before each repeat, so a step would be due. Once the zoom stands at
    // 500 a repeat must send nothing, which leaves one command for the whole press.
    for (int i = 0; i < 5; ++i) {
        tick += 500;
        bar->RepeatZoomStep();
    }
    Release();
    EXPECT_EQ(commands, (std::vector<std::string>{"206100:500"}));
    EXPECT_EQ(bar->State.Zoom, 500);
    // A click on the track's middle sets 100 %.
    commands.clear();
    // At 300 the thumb stands right of the middle, so the click below hits the bare track and not
    // the thumb. The rectangles are read again because the thumb follows the zoom.
    bar->State.Zoom = 300;
    bar->ZoomRects(minus, track, thumb, plus);
    Click({(track.left + track.right) / 2, cy});
    EXPECT_EQ(commands, (std::vector<std::string>{"206100:100"}));
    // Two releases on the thumb within the double-click time open the dialog.
    commands.clear();
    // The last click set the zoom to 100 and so moved the thumb; the old rectangle would miss it.
    bar->ZoomRects(minus, track, thumb, plus);
    const POINT onThumb{(thumb.left + thumb.right) / 2, cy};
    Click(onThumb);
    tick += 100;
    Click(onThumb);
    EXPECT_EQ(commands, (std::vector<std::string>{"6200"}));
    // Far apart, they do not.
    commands.clear();
    // The clock also moves before the first click, or that click could pair with the last one
    // above.
    tick += 10000;
    Click(onThumb);
    tick += 10000;
    Click(onThumb);
    EXPECT_TRUE(commands.empty());
}

TEST_F(StatusBarTest, ProgressRepaintsOnlyWhenTheFilledBlocksChange) {
    // From the offset from the minimum.
    EXPECT_EQ(TStatusBar::FilledBlocks(150, 100, 200), 10);
    EXPECT_EQ(TStatusBar::FilledBlocks(100, 100, 200), 0);
    EXPECT_EQ(TStatusBar::FilledBlocks(200, 100, 200), 20);
    EXPECT_EQ(TStatusBar::FilledBlocks(5, 7, 7), 0);
    EXPECT_EQ(TStatusBar::FilledBlocks(INT32_MAX, INT32_MIN, INT32_MAX), 20);
    bar->SetMessage(kStatusProgress, u"Working");
    bar->SetProgressRange(0, 1000000);
    const int32_t before = bar->Repaints;
    // The steps of 7 end at 999,999, which still fills 19 blocks; the call after the loop fills
    // the last one. About 143,000 calls thus change the number of blocks 20 times, and only those
    // changes may repaint.
    for (int32_t i = 0; i <= 1000000; i += 7) bar->SetProgress(i);
    bar->SetProgress(1000000);
    EXPECT_EQ(bar->Repaints - before, 20);
    // The filled blocks show: the first block's pixel is the block colour.
    bar->SetProgressRange(0, 20);
    bar->SetProgress(20);
    const COLORREF block = RGB(0x7B, 0x68, 0xEE);
    bool found = false;
    // The scan runs along the middle of the bar and stops at the first hit, because each At paints
    // the whole bar anew.
    for (int x = 0; x < 120 && !found; ++x) found = At(x, kBarHeight / 2) == block;
    EXPECT_TRUE(found);
    bar->SetProgress(0);
    found = false;
    for (int x = 0; x < 120 && !found; ++x) found = At(x, kBarHeight / 2) == block;
    EXPECT_FALSE(found);
}

TEST_F(StatusBarTest, TheHoveredClickablePanelIsTintedAndFramed) {
    hl::PumpUntilIdle();
    const RECT zoom = bar->PanelRect(kSbZoom);
    const POINT c = Centre(kSbZoom);
    // Two pixels in from the left and bottom edges: inside the frame. The same point is read
    // plain, hovered and pressed.
    const COLORREF plain = At(zoom.left + 2, zoom.bottom - 2);
    hl::MouseMove(c.x, 200 - kBarHeight + c.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(bar->HoveredPanel, kSbZoom);
    EXPECT_EQ(At(zoom.left, c.y), RGB(0, 0, 255));
    const COLORREF tinted = At(zoom.left + 2, zoom.bottom - 2);
    // The tint sets blue to 255 and scales the other channels. Hovering scales by 10/10, so red
    // stays as it was; a press lowers it to 8/10.
    EXPECT_EQ(GetBValue(tinted), 255);
    EXPECT_EQ(GetRValue(tinted), GetRValue(plain) * 10 / 10);
    // Pressed as well: red and green at 8/10.
    Press(c);
    const COLORREF pressed = At(zoom.left + 2, zoom.bottom - 2);
    EXPECT_EQ(GetRValue(pressed), GetRValue(plain) * 8 / 10);
    EXPECT_EQ(GetBValue(pressed), 255);
    Release();
    // The current view mode's panel is tinted at 9/10 without the mouse.
    hl::MouseMove(1900, 1060);
    hl::PumpUntilIdle();
    const RECT print = bar->PanelRect(kSbPrintLayout);
    EXPECT_EQ(At(print.left, (print.top + print.bottom) / 2), RGB(0, 0, 255));
    // Not clickable: only framed in grey-blue.
    bar->Configured |= 1u << kSbWritingTime;
    // The text gives the panel its width, so the centre is taken after it is set.
    bar->SetPanelText(kSbWritingTime, u"00:00:01");
    const POINT t = Centre(kSbWritingTime);
    hl::MouseMove(t.x, 200 - kBarHeight + t.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(At(bar->PanelRect(kSbWritingTime).left, t.y), RGB(0x80, 0x80, 0xC0));
}

// The instance report: nothing before there is something to say, the
// running dots, the count as the first link once the search is done, and
// the three links behind.
TEST_F(StatusBarTest, TheInstanceReport) {
    // The shown text: markup codes, link ids, hints and colour values left out.
    const auto shown = [](const std::u16string& text) {
        // Works as a small state machine: skipUntil holds the code that ends the part being left
        // out, or 0 while text is copied.
        std::u16string out;
        char16_t skipUntil = 0;
        for (char16_t c : text) {
            // The closing code is consumed here. Codes 4 and 14 close with the same code that
            // opened them, so if it reached the tests below it would open a new part.
            if (skipUntil) {
                if (c == skipUntil) skipUntil = 0;
                continue;
            }
            if (c == 2) skipUntil = 3;
            if (c == 4 || c == 14) skipUntil = c;
            if (c > 23) out += c;
        }
        return Utf16ToUtf8(out);
    };
    // The third argument counts the steps of a running search. A finished search with a single hit
    // has nothing to report, and a running one stays silent at step 2, even with 5 found.
    EXPECT_EQ(InstanceReportText(1, false, 1, false, false), u"");
    EXPECT_EQ(InstanceReportText(5, true, 2, false, false), u"");
    struct TCase {
        int32_t Found;
        bool Running;
        int32_t Counter;
        bool HeaderFooter;
        const char* Shown;
    };
    // From step 5 to step 6 the dots move two places while the spaces around them make up for it,
    // so the text keeps its length. A single hit is reported while the search runs, and the noun
    // is then in the singular.
    const TCase cases[] = {
            {1234, false, 1234, false, "The document contains 1 234 instances of the selected text. [...] [?] [X]"},
            {7, true, 5, false, "The document contains 7 instances ...  of the selected text. [...] [?] [X]"},
            {7, true, 6, false, "The document contains 7 instances  ... of the selected text. [...] [?] [X]"},
            {1, true, 3, true, "The active header/footer contains 1 instance of the selected text. [...] [?] [X]"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(shown(InstanceReportText(c.Found, c.Running, c.Counter, c.HeaderFooter, true)), c.Shown);
    // The count is the first link only once the search is done.
    const std::u16string done = InstanceReportText(3, false, 3, false, false);
    const std::u16string running = InstanceReportText(3, true, 3, false, false);
    // Code 1 marks a link. Before the count it makes the count clickable; while the search runs,
    // the first link comes after it.
    EXPECT_LT(done.find(u'\x01'), done.find(u"3"));
    EXPECT_GT(running.find(u'\x01'), running.find(u"3"));
}

// The context panel takes the room left of the view-mode panels, centres
// its box, and goes with an empty report.
TEST_F(StatusBarTest, TheContextPanelTakesTheLeftRoom) {
    bar->Configured = kDefaultStatusPanels;
    bar->SetContextText(InstanceReportText(4, false, 4, false, false));
    // Context is used right below, so a missing panel must end the test here.
    ASSERT_TRUE(bar->ContextShown());
    EXPECT_EQ(bar->Context->Left, 0);
    EXPECT_EQ(bar->Context->Left + bar->Context->Width, bar->PanelRect(kSbDraft).left);
    EXPECT_EQ(bar->Context->Box->LineCount(), 1);
    // COLORREF holds blue in the high byte, so 0xC0FFFF is red FF, green FF, blue C0: a pale
    // yellow.
    EXPECT_EQ(bar->Context->Box->BackColor, COLORREF(0xC0FFFF));
    bar->SetContextText(u"");
    EXPECT_FALSE(bar->ContextShown());
}

}  // namespace
}  // namespace vlx::testing
