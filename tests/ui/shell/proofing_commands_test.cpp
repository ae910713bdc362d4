// The mouse tools and the proofing switches through the command manager:
// choosing a tool twice, Highlight and Font color on selected text and
// against the Format Brush, Spellcheck-As-You-Type with Dozer Ozez, the
// underline switch, automatic hyphenation as one undo step, and the checked
// state of each.

#include "ui/shell/proofing_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/selection_formats.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/font_commands.h"

namespace vlx {
namespace {

// Runs commands on one small document with a window but no dispatcher of its own. The tools and
// option flags are globals shared by the whole process, so each is held in a scope that gives back
// the old value when the fixture goes.
struct ProofingCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    // Messages and Answers are declared before the hook that uses them through this, so they are
    // destroyed after it has been taken out.
    std::vector<std::string> Messages;
    std::vector<int32_t> Answers;
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                // The text is recorded before this point, so a question without a planned answer
                // is still counted; it is simply declined.
                if (Answers.empty()) return kResultNo;
                const int32_t answer = Answers.front();
                Answers.erase(Answers.begin());
                return answer;
            }};
    // Each of these scopes sets the value already there, which changes nothing at the start and
    // just makes sure that edits by a test are undone.
    TValueScope<TPointerTools> Tools{PointerTools, PointerTools};
    TValueScope<int32_t> Spelling{GeneralOptions.SCFlags, GeneralOptions.SCFlags};
    TValueScope<int32_t> Edit{EditOptions.Flags, EditOptions.Flags};
    // The brush format is reached through functions, not a plain variable, so it is copied here
    // and put back by hand in TearDown.
    TCharFormat savedBrush = BrushCharFormat();

    void SetUp() override {
        InstallFontCommands();
        // The word alpha covers offsets 0 to 5, the range the tests below select.
        ASSERT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\cf0 alpha} beta\\par}"), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
        // Set last, so that a test begins without a tool whatever the steps before it left in the
        // global.
        PointerTools.Mode = kMouseToolNone;
    }
    void TearDown() override {
        SetBrushCharFormat(savedBrush);
        // The document is a member of the fixture; it must stop being the active one before it is
        // destroyed, or the global would point at freed memory.
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
    // Takes the offset of a character and asks for the format at the position just after it.
    // Offset 4, the last letter of alpha, is asked as position 5.
    int32_t AttrAt(int32_t offset, int32_t attr) {
        TCharFormat f;
        Doc.CharFormatInPar(0, offset + 1, f);
        return f[attr];
    }
};

TEST_F(ProofingCommandsTest, ChoosingAToolTwiceSwitchesItOff) {
    for (int32_t id = 701; id <= 706; ++id) {
        ExecuteCommand(id);
        // The mode is the command number minus 700: 701 gives 1 and 706 gives 6. The checked state
        // has to follow it both ways.
        EXPECT_EQ(PointerTools.Mode, id - 700) << id;
        EXPECT_EQ(CommandManager().IsCommandChecked(id), 1) << id;
        ExecuteCommand(id);
        EXPECT_EQ(PointerTools.Mode, kMouseToolNone) << id;
        EXPECT_EQ(CommandManager().IsCommandChecked(id), 0) << id;
    }
    ExecuteCommand(703);
    // 700 switches off whatever tool is active, here the one chosen by 703.
    ExecuteCommand(700);
    EXPECT_EQ(PointerTools.Mode, kMouseToolNone);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ProofingCommandsTest, HighlightAndFontColorColourSelectedTextAndLeaveNoTool) {
    struct TCase {
        int32_t Id;
        int32_t Attr;
        int32_t Colour;
    };
    for (const TCase& c :
         {TCase{704, kCharHighlight, PointerTools.HighlighterColor}, TCase{705, kCharColor, PointerTools.FontColor}}) {
        Doc.SelectRange(0, 0, 0, 5, 0);
        // Read anew in each round, because the first round has already added an undo step.
        const int32_t undo = Doc.UndoIndex;
        ExecuteCommand(c.Id);
        EXPECT_EQ(PointerTools.Mode, kMouseToolNone) << c.Id;
        EXPECT_EQ(AttrAt(0, c.Attr), c.Colour) << c.Id;
        // The first and the last letter are both checked, so a range that ends one character early
        // would be noticed.
        EXPECT_EQ(AttrAt(4, c.Attr), c.Colour) << c.Id;
        EXPECT_EQ(Doc.UndoIndex, undo + 1) << c.Id;
    }
}

TEST_F(ProofingCommandsTest, FontColorWhileTheBrushIsActiveTakesTheColourOutOfTheBrush) {
    Doc.SelectRange(0, 0, 0, 5, 0);
    ExecuteCommand(702);
    ASSERT_EQ(PointerTools.Mode, kMouseToolFormatBrush);
    TCharFormat brush = BrushCharFormat();
    // Both colours get known values, so that removing one can be told apart from removing both.
    brush[kCharColor] = 0x0000FF;
    brush[kCharHighlight] = 0x00FFFF;
    SetBrushCharFormat(brush);
    // Taken without times, so that the comparison at the end shows real changes to the document
    // alone. Text is still selected, so a command that coloured it would be caught.
    const std::string before = DumpDocument(Doc, kDumpNoTimes);

    ExecuteCommand(705);
    EXPECT_EQ(PointerTools.Mode, kMouseToolFormatBrush);
    // Undefined means that the brush no longer sets this attribute, which is different from
    // setting it to black. The highlight must survive the first command.
    EXPECT_EQ(BrushCharFormat()[kCharColor], int32_t(kUndefined32));
    EXPECT_EQ(BrushCharFormat()[kCharHighlight], 0x00FFFF);
    ExecuteCommand(704);
    EXPECT_EQ(PointerTools.Mode, kMouseToolFormatBrush);
    EXPECT_EQ(BrushCharFormat()[kCharHighlight], int32_t(kUndefined32));
    EXPECT_EQ(DumpDocument(Doc, kDumpNoTimes), before);
}

// Each document keeps its tool: a document made the active one brings its
// own tool back, and the Format Brush its format.
TEST_F(ProofingCommandsTest, EachDocumentRemembersItsTool) {
    TDoc other;
    ASSERT_NE(ReadRtfText(other, "{\\rtf1\\ansi Other text\\par}"), 0);
    Doc.SelectRange(0, 0, 0, 5, 0);
    ExecuteCommand(702);
    ASSERT_EQ(PointerTools.Mode, kMouseToolFormatBrush);
    // A copy, because the brush format is shared and changes when another document's tool is
    // followed.
    const TCharFormat brush = BrushCharFormat();

    // The other document was left with no tool, then gets the Magnifying
    // Glass.
    FollowDocumentMouseTool(&other);
    EXPECT_EQ(PointerTools.Mode, kMouseToolNone);
    // Makes the command work on other, while Doc is still the document activated in SetUp.
    CommandManager().PushCommandTarget(&other);
    ExecuteCommand(703);
    CommandManager().PopCommandTarget();
    EXPECT_EQ(other.MouseTool, 3);

    FollowDocumentMouseTool(&Doc);
    EXPECT_EQ(PointerTools.Mode, kMouseToolFormatBrush);
    // Compared byte for byte: the whole format comes back, not just the tool.
    EXPECT_EQ(std::memcmp(&BrushCharFormat(), &brush, sizeof brush), 0);
    FollowDocumentMouseTool(&other);
    EXPECT_EQ(PointerTools.Mode, 3);

    // Highlight coming back with text selected colours nothing.
    other.MouseTool = 4;
    // Choosing 704 with a selection would colour it and leave no tool. Here the tool is set in the
    // document and merely followed, so the text must stay as it is and mode 4 must remain.
    other.SelectRange(0, 0, 0, 5, 0);
    const std::string before = DumpDocument(other, kDumpNoTimes);
    FollowDocumentMouseTool(&other);
    EXPECT_EQ(PointerTools.Mode, 4);
    EXPECT_EQ(DumpDocument(other, kDumpNoTimes), before);
    FollowDocumentMouseTool(nullptr);  // no document: the tool stays
    EXPECT_EQ(PointerTools.Mode, 4);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ProofingCommandsTest, SpellcheckAsYouTypeAndDozerOzez) {
    GeneralOptions.SCFlags |= kSpellAsYouType;
    // Starts with the feature on and the marker for "switched off together with spelling" cleared,
    // so that the marker found later can come from the command alone.
    EditOptions.Flags = (EditOptions.Flags | kDozerOzezEnabled) & ~kDozerOzezOffWithSpelling;

    // No: nothing changes.
    Answers = {kResultNo};
    ExecuteCommand(825);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], kDisableSpellingQuestion);
    EXPECT_TRUE(GeneralOptions.SCFlags & kSpellAsYouType);
    EXPECT_TRUE(EditOptions.Flags & kDozerOzezEnabled);
    EXPECT_EQ(CommandManager().IsCommandChecked(825), 1);

    // Yes: both go off.
    Answers = {kResultYes};
    ExecuteCommand(825);
    EXPECT_FALSE(GeneralOptions.SCFlags & kSpellAsYouType);
    EXPECT_FALSE(EditOptions.Flags & kDozerOzezEnabled);
    // This marker remembers why the feature is off. It lets the next switch-on offer it back, and
    // is cleared once the offer is accepted.
    EXPECT_TRUE(EditOptions.Flags & kDozerOzezOffWithSpelling);
    EXPECT_EQ(CommandManager().IsCommandChecked(825), 0);

    // On again: Dozer Ozez is offered back.
    Messages.clear();
    Answers = {kResultYes};
    ExecuteCommand(825);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], kEnableDozerOzezQuestion);
    EXPECT_TRUE(GeneralOptions.SCFlags & kSpellAsYouType);
    EXPECT_TRUE(EditOptions.Flags & kDozerOzezEnabled);
    EXPECT_FALSE(EditOptions.Flags & kDozerOzezOffWithSpelling);

    // Without Dozer Ozez nothing is asked.
    EditOptions.Flags &= ~kDozerOzezEnabled;
    Messages.clear();
    // Two runs switch spelling off and on again, so the flag ends set as it began and both
    // directions are shown to ask nothing.
    ExecuteCommand(825);
    ExecuteCommand(825);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(GeneralOptions.SCFlags & kSpellAsYouType);
}

TEST_F(ProofingCommandsTest, UnderlineMisspellingsAndAutomaticHyphenationFlip) {
    const int32_t start = GeneralOptions.SCFlags;
    ExecuteCommand(828);
    // The exclusive or leaves the bits that differ. Equality with the one flag means that it
    // flipped and that no other spelling option changed, whichever state it started in.
    EXPECT_EQ(GeneralOptions.SCFlags ^ start, kSpellUnderlineMisspellings);
    EXPECT_EQ(CommandManager().IsCommandChecked(828), (GeneralOptions.SCFlags & kSpellUnderlineMisspellings) ? 1 : 0);
    ExecuteCommand(828);
    EXPECT_EQ(GeneralOptions.SCFlags, start);

    const uint8_t hyphenation = Doc.HyphOptions.Auto;
    const int32_t undo = Doc.UndoIndex;
    ExecuteCommand(875);
    EXPECT_NE(Doc.HyphOptions.Auto, hyphenation);
    EXPECT_EQ(CommandManager().IsCommandChecked(875), Doc.HyphOptions.Auto ? 1 : 0);
    // The document's setting goes through undo, unlike the global spelling flags above; one step
    // must be enough to bring the old value back.
    EXPECT_EQ(Doc.UndoIndex, undo + 1);
    Doc.Undo();
    EXPECT_EQ(Doc.HyphOptions.Auto, hyphenation);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ProofingCommandsTest, ProofingCommandsWithoutTheirEngineSaySo) {
    const std::string before = DumpDocument(Doc, kDumpNoTimes);
    for (int32_t id : {800, 811, 850, 880}) {
        // Cleared in each round so that the count of one belongs to this command alone.
        Messages.clear();
        ExecuteCommand(id);
        ASSERT_EQ(Messages.size(), 1u) << id;
        EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos) << Messages[0];
    }
    // Compared once after all four commands, so a change made by any of them would show.
    EXPECT_EQ(DumpDocument(Doc, kDumpNoTimes), before);
}

}  // namespace
}  // namespace vlx
