// The self-painted scroll bar: its parts for a length, the thumb, the range
// limits of SetPosition, and the mouse on its arrows, track and buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/scroll_bar_ex.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Drives a vertical bar in a host window and reads back what it does: its layout from fields such
// as ShownParts and PartRects, its callbacks from a log of strings. The fixture binds the change,
// end-of-track and part-click handlers to that log, so a test can compare a whole sequence of
// calls, missing and extra ones included. Tests set the fields first and call UpdateLayout after
// them, because rectangles and clamped values are read from its result. The mouse tests also show
// the bar and pump messages before they aim at a part.
struct TBarLog final : TObject {
    std::vector<std::string> Events;
    void Changed(TObject*) { Events.push_back("change"); }
    void Ended(TObject*) { Events.push_back("end"); }
    void Part(TObject*, uint8_t part) { Events.push_back("part " + std::to_string(part)); }
};

class ScrollBarEx : public ::testing::Test {
protected:
    void SetUp() override {
        Host = MakeHostWindow(0, 0, 400, 400);
        Bar = new TScrollBarEx(nullptr);
        Bar->Vertical = true;
        Bar->SetParentWindow(Host);
        H = Bar->ButtonSize();
        // A handler is a pair: a member function cast to the event's code type, and the object it
        // runs on. Log is a fixture member, so it outlives the bar that TearDown deletes.
        Bar->OnChange = {static_cast<TNotifyMethod::TCode>(&TBarLog::Changed), &Log};
        Bar->OnEndTrack = {static_cast<TNotifyMethod::TCode>(&TBarLog::Ended), &Log};
        Bar->OnPartClick = {static_cast<TScrollBarPartEvent::TCode>(&TBarLog::Part), &Log};
    }
    void TearDown() override {
        delete Bar;
        DestroyWindow(Host);
        hl::PumpUntilIdle();
    }
    HWND Host = nullptr;
    TScrollBarEx* Bar = nullptr;
    TBarLog Log;
    int32_t H = 0;
};

TEST_F(ScrollBarEx, PartsFitTheLengthAndTheBrowseButtonsGiveWayInPairs) {
    Bar->AllowedParts = 0xFF;
    Bar->Max = 1000;
    Bar->PageSize = 100;
    struct TCase {
        int32_t Buttons;  // room beyond the arrows, in button sizes
        // One bit per part. The arrows are 0x01 and 0x08 and stay in every case; with room for two
        // more buttons 0x50 joins them, giving 0x59, and with room for one only the filler's 0x80
        // does, giving 0x89.
        uint8_t Shown;
    } const cases[] = {
            {10, 0xFF},  // everything, with a track
            {5, 0xFF},   // a track of one button
            {4, 0xF9},   // no room left for a track
            {3, 0x79},   // the browse buttons take the filler's room
            {2, 0x59},   // previous and next only
            {1, 0x89},   // no browse buttons; the filler fits
            {0, 0x09},   // the arrows alone
    };
    for (const TCase& c : cases) {
        Bar->UpdateLayout(2 * H + c.Buttons * H);
        EXPECT_EQ(int(Bar->ShownParts), int(c.Shown)) << c.Buttons;
    }
}

TEST_F(ScrollBarEx, TheThumbIsNeverShorterThanAButtonNorLongerThanTheTrack) {
    Bar->SetBounds(0, 0, H, 10 * H);
    Bar->Max = 100000;
    Bar->PageSize = 10;
    Bar->UpdateLayout(0);
    // A reference into PartRects, so it has to be read before the next UpdateLayout. A page of 10
    // in a range of 100000 would make the thumb a ten-thousandth of the track; the least height,
    // one button, applies instead.
    const RECT& thumb = Bar->PartRects[sbpThumb];
    EXPECT_EQ(thumb.bottom - thumb.top, H);
    Bar->PageSize = 1 << 30;  // clamped to the range
    Bar->UpdateLayout(0);
    EXPECT_EQ(Bar->PageSize, 100000);
    EXPECT_EQ(Bar->PartRects[sbpThumb].top, Bar->PartRects[sbpTrack].top);
    EXPECT_EQ(Bar->PartRects[sbpThumb].bottom, Bar->PartRects[sbpTrack].bottom);
}

// The last position is Max - PageSize + 1, here 999 - 100 + 1 = 900, so 5000 stops there. Setting
// 900 again is silent, and -7 moves to 0, which leaves two change events for three calls.
TEST_F(ScrollBarEx, SetPositionStopsAtTheLastPageAndCallsOnChangeOnlyWhenItMoves) {
    Bar->SetBounds(0, 0, H, 300);
    Bar->Max = 999;
    Bar->PageSize = 100;
    Bar->UpdateLayout(0);
    Bar->SetPosition(5000);
    EXPECT_EQ(Bar->Position, 900);
    Bar->SetPosition(900);
    Bar->SetPosition(-7);
    EXPECT_EQ(Bar->Position, 0);
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"change", "change"}));
}

TEST_F(ScrollBarEx, AnArrowStepsAtOnceAndRepeatsAfterHalfASecond) {
    Bar->SetBounds(0, 0, H, 300);
    Bar->Max = 10000;
    Bar->PageSize = 100;
    Bar->SmallChange = 16;
    Bar->UpdateLayout(0);
    Bar->Show();
    hl::PumpUntilIdle();
    // The middle of the lower arrow, at the far end of the 300 pixel bar.
    POINT p{H / 2, 300 - H / 2};
    ClientToScreen(Bar->WindowHandle, &p);
    hl::MouseMove(p.x, p.y);
    hl::MouseDown();
    hl::PumpUntilIdle();
    EXPECT_EQ(Bar->Position, 16);
    hl::AdvanceTime(400);
    EXPECT_EQ(Bar->Position, 16);
    // Now 600 ms after the press, past the half second that 400 ms had not reached. The number of
    // repeats by then is left open, so only growth is checked.
    hl::AdvanceTime(200);
    EXPECT_GT(Bar->Position, 16);
    hl::MouseUp();
    hl::PumpUntilIdle();
    const int32_t stopped = Bar->Position;
    hl::AdvanceTime(500);
    EXPECT_EQ(Bar->Position, stopped);
    EXPECT_EQ(Log.Events.back(), "end");
}

TEST_F(ScrollBarEx, ABrowseButtonReleasedElsewhereIsNoClickButEndsTheTrack) {
    Bar->AllowedParts = 0xFF;
    // Twelve buttons of length leave ten beyond the arrows, the first case of the layout test, so
    // the next button is sure to be shown.
    Bar->SetBounds(0, 0, H, 12 * H);
    Bar->Max = 1000;
    Bar->UpdateLayout(0);
    Bar->Show();
    hl::PumpUntilIdle();
    const RECT next = Bar->PartRects[sbpNext];
    POINT p{(next.left + next.right) / 2, (next.top + next.bottom) / 2};
    ClientToScreen(Bar->WindowHandle, &p);
    hl::MouseMove(p.x, p.y);
    hl::MouseDown();
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"part 6", "end"}));
    Log.Events.clear();
    // The pointer has not moved since the first click, so this press hits the same button; the
    // move of four button sizes then takes it off before the release.
    hl::MouseDown();
    hl::MouseMove(p.x, p.y - 4 * H);
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"end"}));
}

}  // namespace
}  // namespace vlx::testing
