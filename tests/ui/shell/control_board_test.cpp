// The control board: the placement commands and the normalised state on
// tables of cases, widths held to the screen, a panel that keeps its state
// when it moves to the other board, and Delete giving the focus back.

#include "ui/shell/control_board.h"

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/ext_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

std::string Str(const TBoardState& s) {
    return std::to_string(s.Closed) + "/" + std::to_string(s.Second) + "/" + std::to_string(int(s.Mode)) + "/" +
           std::to_string(s.FirstCurrent) + "/" + std::to_string(s.SecondCurrent);
}

TEST(ControlBoard, NormalizeBoardState) {
    struct TCase {
        TBoardState In;
        const char* Out;
    } cases[] = {
            {{0, 0, 0, 3, 0}, "0/0/0/3/0"},
            // Every panel closed: panel 0 opens again and becomes current.
            {{0x7FF, 0, 0, 5, 0}, "2046/0/0/0/0"},
            // The current panel closed: the highest open one.
            {{1u << 10 | 1u << 4, 0, 0, 4, 0}, "1040/0/0/9/0"},
            // Outside two-board mode the second set is emptied.
            {{0, 0x30, 1, 0, 4}, "0/0/1/0/4"},
            // Closed panels and the first board's current leave the second set.
            {{0x4, 0x7, 2, 1, 0}, "4/1/2/1/0"},
            // An empty second set ends two-board mode.
            {{0x4, 0x6, 2, 1, 0}, "4/0/0/1/0"},
            // The second board's current outside its set: its highest panel.
            {{0, 0x30, 2, 0, 1}, "0/48/2/0/5"},
            // Unknown bits, modes and panels from a damaged file.
            {{0xFFFFF800u | 0x2, 0xFFFF0000u, 7, 200, -3}, "2/0/0/0/0"},
            {{0, 0x7FF, 2, 0, 0}, "0/2046/2/0/10"},
    };
    for (const TCase& c : cases) {
        TBoardState s = c.In;
        NormalizeBoardState(s);
        EXPECT_EQ(Str(s), c.Out) << Str(c.In);
    }
}

TEST(ControlBoard, PlacementCommands) {
    struct TCase {
        TBoardState In;
        int32_t Command;
        const char* Out;
    } cases[] = {
            // First board: an open panel closes, a closed one opens and is current.
            {{0, 0, 0, 0, 0}, 6423, "8/0/0/0/0"},
            {{8, 0, 0, 0, 0}, 6423, "0/0/0/3/0"},
            // A panel of the second board comes back to the first.
            {{0, 0x30, 2, 0, 5}, 6425, "0/16/2/5/4"},
            // Second board: a first-board panel moves there; the first board's
            // current becomes its highest panel left.
            {{0, 0, 0, 10, 0}, 6460, "0/1024/2/9/10"},
            // A closed panel opens on the second board.
            {{4, 0, 0, 0, 0}, 6452, "0/4/2/0/2"},
            // A second-board panel closes; the second board empties: mode 0.
            {{0, 4, 2, 0, 2}, 6452, "4/0/0/0/2"},
            // Moving the first board's last panel: no second board, mode 1.
            {{0x7FE, 0, 0, 0, 0}, 6450, "2046/0/1/0/0"},
            // Panel numbers beyond the eleven change nothing.
            {{0, 0, 0, 0, 0}, 6449, "0/0/0/0/0"},
    };
    for (const TCase& c : cases) {
        TBoardState s = c.In;
        EXPECT_TRUE(PlaceBoardPanel(s, c.Command));
        EXPECT_EQ(Str(s), c.Out) << c.Command << " on " << Str(c.In);
    }
    TBoardState s;
    EXPECT_FALSE(PlaceBoardPanel(s, 6480));
    EXPECT_FALSE(PlaceBoardPanel(s, 6419));
}

TEST(ControlBoard, WidthsAreHeldToTheScreen) {
    EXPECT_EQ(BoardWidthOf(300, 0, 1920), 300);
    EXPECT_EQ(BoardWidthOf(300 | 250 << 16, 1, 1920), 250);
    EXPECT_EQ(BoardWidthOf(5000, 0, 1920), 960);
    EXPECT_EQ(BoardWidthOf(0xFFFF, 0, 1920), 100);  // -1
    EXPECT_EQ(BoardWidthOf(-1, 1, 1920), 100);
    EXPECT_GE(BoardWidthOf(0, 0, 1920), 100);
    EXPECT_LE(BoardWidthOf(0, 0, 300), 150);
}

class ControlBoardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ViewOptions;
        ViewOptions.DisabledPanels = 0;
        host = MakeHostWindow(0, 0, 800, 600);
        for (int b = 0; b < 2; ++b) {
            boards[b] = new TControlBoard(nullptr, b);
            boards[b]->SetBounds(b ? 600 : 0, 0, 200, 600);
            boards[b]->MainWindow = host;
            boards[b]->SetParentWindow(host);
        }
        scope.Host.Form = boards[0];
    }
    void TearDown() override {
        delete boards[0];
        delete boards[1];
        FreeBoardPanelHosts();
        DestroyWindow(host);
        hl::PumpUntilIdle();
        ViewOptions = saved;
    }
    TViewOptions saved;
    THostScope scope;
    HWND host = nullptr;
    TControlBoard* boards[2] = {};
};

TEST_F(ControlBoardWindow, APanelMovedToTheSecondBoardIsTheSameObject) {
    boards[0]->SelectPanel(3);
    TPanel* sections = TControlBoard::PanelHost(3);
    ASSERT_EQ(sections->GetParent(), boards[0]);
    EXPECT_EQ(sections->GetCaption(), "Sections");
    EXPECT_TRUE(sections->Visible);
    sections->Tag = 77;  // state of the panel
    boards[1]->SelectPanel(3);
    EXPECT_EQ(TControlBoard::PanelHost(3), sections);
    EXPECT_EQ(sections->GetParent(), boards[1]);
    EXPECT_EQ(sections->Tag, 77);
    // Closed on the first board: not selected there.
    ViewOptions.DisabledPanels = 1u << 4;
    boards[0]->SelectPanel(4);
    EXPECT_NE(boards[0]->Current, 4);
    for (int32_t p = 0; p < kBoardPanelCount; ++p)
        EXPECT_EQ(TControlBoard::PanelHost(p)->GetCaption(), BoardPanelName(p));
}

TEST_F(ControlBoardWindow, DeleteOnTheBoardGivesTheFocusBackToTheMainWindow) {
    boards[0]->SelectPanel(0);
    hl::PumpUntilIdle();
    ::SetFocus(boards[0]->GetHandle());
    EXPECT_EQ(boards[0]->Perform(FN_BASE + WM_KEYDOWN, VK_DELETE, 0), 1);
    EXPECT_EQ(GetFocus(), host);
}

}  // namespace
}  // namespace vlx::testing
