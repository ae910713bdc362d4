// The view commands through the command manager: flags that flip and come
// back, view modes, zoom and colour modes, and the commands of the block
// that are not there yet.

#include "ui/shell/view_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/line_paint.h"
#include "document/model_dump.h"
#include "foundation/colour_modes.h"
#include "foundation/config_manager.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

// A small paginated document with a window is made active for each test, because the commands work
// on the active document. Window is declared after Doc since it is built on a reference to it, and
// is therefore destroyed first.
struct ViewCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // Message boxes are answered with OK and their texts collected, so a test can check both that
    // a message came and that none did.
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};
    // Both option words are globals that the commands change. The scopes start from the present
    // values and keep a test's changes from reaching the next one.
    TValueScope<int32_t> Flags{ViewOptions.Flags, ViewOptions.Flags};
    TValueScope<uint32_t> Paint{PaintOptions, PaintOptions};

    void SetUp() override {
        InstallViewCommands();
        ASSERT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha beta gamma\\par}"), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        // The members outlive TearDown, so the global pointer to Doc and Doc's pointer to Window
        // are cleared here, before either object is destroyed.
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
};

TEST_F(ViewCommandsTest, FlagsFlipAndComeBack) {
    const int32_t start = ViewOptions.Flags;
    struct TCase {
        int32_t Id;
        int32_t Bit;
    };
    for (const TCase& c : {TCase{6000, 0x40}, TCase{6020, 0x20}, TCase{8110, 0x8}}) {
        ExecuteCommand(c.Id);
        // The exclusive or leaves exactly the bits that differ from the start, so this fails if
        // the command misses its bit or also touches another one, whichever way the bit stood
        // before.
        EXPECT_EQ(ViewOptions.Flags ^ start, c.Bit) << c.Id;
        // Bits 0x40 and 0x20 are mirrored at the same place in PaintOptions and must agree after
        // the flip. Bit 0x8 is not compared there.
        if (c.Bit != 0x8) {
            EXPECT_EQ(PaintOptions & uint32_t(c.Bit), uint32_t(ViewOptions.Flags & c.Bit)) << c.Id;
        }
        ExecuteCommand(c.Id);
        EXPECT_EQ(ViewOptions.Flags, start) << c.Id;
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ViewCommandsTest, ViewModesZoomAndColourModes) {
    // Modes do not follow the command numbers: 8100 gives 1 and 8101 gives 0. Running 8101 last
    // makes mode 0 a real change from 2.
    for (auto [id, mode] : {std::pair{8100, 1}, {8102, 2}, {8101, 0}}) {
        ExecuteCommand(id);
        EXPECT_EQ(Doc.ViewMode, mode) << id;
    }
    ExecuteCommand(6172);
    EXPECT_EQ(Doc.ZoomMode, kZoomWholePage);
    // This command sets two things, the percent mode and the value 100, which the steps of 10
    // below start from.
    ExecuteCommand(6174);
    EXPECT_EQ(Doc.ZoomMode, kZoomPercent);
    EXPECT_EQ(Doc.Zoom, 100);
    ExecuteCommand(6196);
    EXPECT_EQ(Doc.Zoom, 110);
    ExecuteCommand(6195);
    EXPECT_EQ(Doc.Zoom, 100);

    // The colour modes are global and not covered by the fixture's scopes, so they are saved by
    // hand and put back at the end.
    const uint8_t savedCurrent = ColorModes().Current;
    const uint8_t savedFollow = ColorModes().FollowSystem;
    // Choosing a mode by hand also stops following the system, which is why FollowSystem is
    // checked each time.
    for (int32_t id : {8141, 8142, 8140}) {
        ExecuteCommand(id);
        EXPECT_EQ(ColorModes().Current, id - 8140);
        EXPECT_EQ(ColorModes().FollowSystem, 0);
    }
    ExecuteCommand(8139);
    EXPECT_EQ(ColorModes().FollowSystem, 1);
    ColorModes().FollowSystem = savedFollow;
    SetCurrentColorMode(savedCurrent);
    EXPECT_TRUE(Messages.empty());
}

// The rulers and the scroll bars: each command twice gives the setting
// back, and the two scroll-bar commands change bits of their own. The zoom
// box, with no toolbar showing it, opens the Zoom dialog. Header & Footer
// shows the white space between pages first.
TEST_F(ViewCommandsTest, RulersScrollBarsZoomBoxAndHeaderFooter) {
    // This points at the live settings, so the commands' effects show through it, while start is a
    // copy.
    uint8_t* bytes = ConfigMan().ViewControls;
    const std::vector<uint8_t> start(bytes, bytes + 5);
    // The two ruler commands share byte 2, with bit 1 for 6080 and bit 2 for 6081. Interleaving
    // them gives differences of 1, 3, 2 and 0, which shows that neither disturbs the other's bit.
    ExecuteCommand(6080);
    EXPECT_EQ(bytes[2], start[2] ^ 1);
    ExecuteCommand(6081);
    EXPECT_EQ(bytes[2], start[2] ^ 3);
    ExecuteCommand(6080);
    EXPECT_EQ(bytes[2], start[2] ^ 2);
    ExecuteCommand(6081);
    EXPECT_EQ(bytes[2], start[2]);
    for (const int32_t id : {6060, 6065}) {
        const int32_t at = id == 6060 ? 0 : 1;
        ExecuteCommand(id);
        EXPECT_EQ(bytes[at], start[at] ? 0 : 1) << id;
        ExecuteCommand(id);
        EXPECT_EQ(bytes[at], start[at]) << id;
    }
    // Checks all five bytes, including those that no command here is meant to change.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), start);
    EXPECT_TRUE(Messages.empty());

    ExecuteCommand(6160);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Zoom"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos) << Messages[0];

    // Set first so that the command has something to clear.
    ViewOptions.Flags |= kViewHideSpaceBetweenPages;
    ExecuteCommand(7200);
    EXPECT_FALSE(ViewOptions.Flags & kViewHideSpaceBetweenPages);
    EXPECT_TRUE(Doc.HeaderFooterMode());
    ExecuteCommand(7410);
    EXPECT_FALSE(Doc.HeaderFooterMode());
    // Leaving a second time must not turn the mode on again: 7410 closes and does not toggle.
    ExecuteCommand(7410);
    EXPECT_FALSE(Doc.HeaderFooterMode());
}

TEST_F(ViewCommandsTest, CommandsNotThereYetSaySoAndChangeNothing) {
    const std::string start = DumpDocument(Doc, kDumpNoTimes);
    const int32_t flags = ViewOptions.Flags;
    for (int32_t id : {8121, 6200, 8120}) {
        // Cleared in each round so that the count of 1 belongs to this command alone.
        Messages.clear();
        ExecuteCommand(id);
        ASSERT_EQ(Messages.size(), 1u) << id;
        EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos) << Messages[0];
    }
    EXPECT_EQ(DumpDocument(Doc, kDumpNoTimes), start);
    EXPECT_EQ(ViewOptions.Flags, flags);
}

}  // namespace
}  // namespace vlx
