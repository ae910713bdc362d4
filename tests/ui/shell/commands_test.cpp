/*
 * Asks the command manager whether a command may run, why not, and whether it shows as checked.
 * The fixture reads RTF into a document and activates it, since many answers depend on the active
 * document's selection and state, others on global options. A refusal is read in two steps, first
 * the query and then the reason it left in the manager, so no other query may come between them.
 * Manager and options are shared between tests, which therefore put back what they change.
 */
#include "ui/shell/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/selection_formats.h"
#include "foundation/config_manager.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/split_view.h"

namespace vlx {
namespace {

struct TAnswer {
    bool Enabled;
    uint8_t Reason;
};

// A document opened from RTF, made active for the test's life.
class CommandAvailability : public ::testing::Test {
protected:
    // A failed ASSERT returns from Open alone, not from the calling test, which would then go on
    // with a document that was never activated.
    void Open(std::string_view rtf) {
        doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*doc, rtf), 0);
        ActivateDocument(doc.get());
    }
    // The document is still alive here, as the fixture releases it only when it is destroyed, so
    // it is deactivated before its memory goes. The customizing flag is reset here too, so that a
    // test that stops early does not leave it set.
    void TearDown() override {
        ActivateDocument(nullptr);
        CommandManager().ToolbarCustomizing = false;
    }
    static TAnswer Ask(int32_t id) {
        const bool enabled = CommandManager().IsCommandEnabled(id);
        return {enabled, CommandManager().DisabledReason()};
    }
    std::unique_ptr<TDoc> doc;
};

// The reason is compared only for refused commands, so the 0 in the rows of enabled ones is a
// filler. Rows with kNoReason expect a refusal that gives no explanation.
void ExpectAnswers(std::initializer_list<std::tuple<int32_t, bool, uint8_t>> rows) {
    for (const auto& [id, enabled, reason] : rows) {
        const bool got = CommandManager().IsCommandEnabled(id);
        EXPECT_EQ(got, enabled) << "id " << id;
        if (!enabled) {
            EXPECT_EQ(CommandManager().DisabledReason(), reason) << "id " << id;
        }
    }
}

// The first paragraph reads "Hello bold world", so offsets 0 to 5 are "Hello" and 6 to 10 are
// "bold". The selections below count on these positions.
constexpr const char* kTwoPars = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard Hello {\b bold} world\par Second\par})";

// A number that belongs to no block is enabled even with no document, as 50 is, so a new command
// outside the blocks is available until a rule refuses it.
TEST_F(CommandAvailability, WithoutDocument) {
    ExpectAnswers({
            {120, true, 0},  // Open
            {180, false, kReasonNoDocument},
            {3000, false, kReasonNoDocument},
            {9080, false, kReasonNoDocument},
            {203600, false, kReasonNoDocument},
            {100000, true, 0},  // help
            {202500, true, 0},  // a web address
            {150100, false, kNoReason},
            {150101, false, kNoReason},
            {150102, true, 0},
            {150235, true, 0},
            {50, true, 0},  // outside every block
            {18000, true, 0},
            {93000, true, 0},
            {103000, true, 0},
            {150300, true, 0},
            {218000, true, 0},  // parameterised, outside the blocks
            {16119, true, 0},
            {15830, false, 70},
            {90400, false, kReasonFewDocuments},
            {1420, false, kReasonFewDocuments},
    });
}

// The document has just been read, so it has no changes to save and nothing to undo or redo, and
// its text fits on one page.
TEST_F(CommandAvailability, BlockDefaultsWithDocument) {
    Open(kTwoPars);
    ExpectAnswers({
            {180, false, kReasonNothingToSave},
            {3000, true, 0},
            {3340, false, kReasonNoSelection},  // Copy wants a selection
            {3840, false, kReasonNothingToUndo},
            {3860, false, kReasonNothingToRedo},
            {6000, true, 0},
            {7300, false, kReasonHeadersOnly},
            {9080, true, 0},
            {12120, true, 0},
            {12040, false, kReasonNoFontFormat},
            {12310, false, kReasonSinglePage},
            {15900, true, 0},
            {15910, false, 82},
            {90000, true, 0},
            {90105, false, 101},  // a document without a window is not among the open ones
            {206100, true, 0},
            {209050, true, 0},
    });
    // The second and fourth arguments are the start and end offsets, the last is the paragraph of
    // the end. "Hello" is enough for Copy, but 3920 needs more than one paragraph.
    doc->SelectRange(0, 0, 0, 5, 0);
    ExpectAnswers({{3340, true, 0}, {3920, false, kReasonSingleParagraph}});
    // The selection now runs to offset 3 of the second paragraph, which lifts the refusal of 3920.
    doc->SelectRange(0, 0, 0, 3, 1);
    ExpectAnswers({{3920, true, 0}});
}

TEST_F(CommandAvailability, ReadOnlyGate) {
    Open(kTwoPars);
    // With the clipboard reported as filled, the refusal of Paste can only come from the read-only
    // state.
    const TValueScope clipboard(CommandManager().Environment.ClipboardHasData,
                                std::function<bool()>([] { return true; }));
    doc->PushState(kStateReadOnly);
    // Copy needs a selection, and without one it would be refused for a reason that has nothing to
    // do with read-only.
    doc->SelectRange(0, 0, 0, 5, 0);
    ExpectAnswers({
            {3340, true, 0},                 // Copy: modifying block, but an exception
            {3360, false, kReasonReadOnly},  // Paste
            {260, false, kReasonReadOnly},   // Page settings: outside the blocks, but listed
            {120, true, 0},
            {9080, false, kReasonReadOnly},
            {9020, true, 0},    // listed paragraph command
            {203600, true, 0},  // Go to
            {204000, false, kReasonReadOnly},
            {212100, false, kReasonReadOnly},
            {6000, true, 0},
    });
    // Popping the state must lift the gate at once, so the paragraph command refused above is
    // allowed again.
    doc->PopState();
    EXPECT_TRUE(CommandManager().IsCommandEnabled(9080));
}

TEST_F(CommandAvailability, ShapesBrushAndCustomizing) {
    Open(kTwoPars);
    {
        // The inner block ends the brush mode before the customizing checks, so the two conditions
        // are not tested on top of each other.
        const TValueScope brush(PointerTools.Mode, kMouseToolFormatBrush);
        ExpectAnswers({{9100, false, kReasonFormatBrush},
                       {9080, true, 0},
                       {209150, false, kReasonFormatBrush},
                       {706, false, kReasonFormatBrush}});
        EXPECT_EQ(CommandManager().IsCommandChecked(702), 1);
    }
    // Customizing overrules the usual answers: 120 is enabled even without a document, yet it is
    // refused here and gives no reason.
    CommandManager().ToolbarCustomizing = true;
    ExpectAnswers({{1500, true, 0}, {180, false, kNoReason}, {120, false, kNoReason}});
}

TEST_F(CommandAvailability, RefreshPassComputesEachFactOnce) {
    Open(kTwoPars);
    doc->SelectRange(0, 0, 0, 3, 1);
    TCommandManager& manager = CommandManager();
    // The counter keeps running across queries and tests, so only differences between two readings
    // mean anything.
    const int64_t before = manager.FactComputations;
    {
        // The pass lasts as long as this object. Facts worked out for one query are kept for the
        // following ones until the block closes.
        const TUiRefreshPass pass;
        // Three rounds over eleven commands make 33 queries, and together they may compute each
        // selection fact at most once.
        for (int round = 0; round < 3; ++round)
            for (int32_t id : {9080, 12120, 3500, 3920, 3930, 16111, 17000, 209050, 212100, 4531, 3595})
                manager.IsCommandEnabled(id);
    }
    const int64_t inPass = manager.FactComputations - before;
    // A count of zero would also satisfy the upper limit, so this makes sure that the queries
    // really needed facts.
    EXPECT_GT(inPass, 0);
    EXPECT_LE(inPass, kSelectionFactCount);
    // Outside a pass each query computes afresh.
    const int64_t outside = manager.FactComputations;
    manager.IsCommandEnabled(9080);
    manager.IsCommandEnabled(9080);
    // Two equal queries cost two computations, one each, so nothing is carried over once the pass
    // has ended.
    EXPECT_EQ(manager.FactComputations - outside, 2);
}

TEST_F(CommandAvailability, CheckedGivesTwoForMixedValues) {
    // The second \pard resets the paragraph format, so the centring and the line spacing of 360
    // belong to the first paragraph alone.
    Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\qc\sl360\slmult1 Hello {\b bold}\par\pard\qr Right\par})");
    TCommandManager& manager = CommandManager();
    doc->SelectRange(0, 6, 0, 10, 0);  // "bold"
    EXPECT_EQ(manager.IsCommandChecked(12120), 1);
    EXPECT_EQ(manager.IsCommandChecked(9081), 1);
    EXPECT_EQ(manager.IsCommandChecked(9200), 1);
    // Only four of these ten characters are bold, hence 2. A format that none of them has, as with
    // 12140, still gives 0 and not 2.
    doc->SelectRange(0, 0, 0, 10, 0);  // "Hello bold"
    EXPECT_EQ(manager.IsCommandChecked(12120), 2);
    EXPECT_EQ(manager.IsCommandChecked(12140), 0);
    doc->SelectRange(0, 0, 0, 3, 1);  // both paragraphs
    // Centred and right-aligned each hold for one of the two paragraphs, so both alignment
    // commands show as mixed, and so does the line spacing.
    EXPECT_EQ(manager.IsCommandChecked(9081), 2);
    EXPECT_EQ(manager.IsCommandChecked(9082), 2);
    EXPECT_EQ(manager.IsCommandChecked(9200), 2);
    EXPECT_EQ(manager.IsCommandChecked(50), 0);
}

// The option toggles and radio groups show the setting they flip.
TEST_F(CommandAvailability, OptionTogglesShowTheirSettings) {
    Open(kTwoPars);
    TCommandManager& manager = CommandManager();
    TConfigMan& config = ConfigMan();
    // The cases run in order on the same document and options, and a value that a case does not
    // set stays as the one before left it.
    struct TCase {
        const char* What;
        std::function<void()> Set;
        std::vector<std::pair<int32_t, int32_t>> Checked;
    } cases[] = {
            {"rulers shown, horizontal scroll bar only",
             [&] {
                 // In this case and the next, 6060 and 6065 agree with elements 0 and 1, while
                 // element 2 checks 6080 when it is 1 and 6081 when it is 2.
                 config.ViewControls[0] = 1;
                 config.ViewControls[1] = 0;
                 config.ViewControls[2] = 1;
             },
             {{6060, 1}, {6065, 0}, {6080, 1}, {6081, 0}}},
            {"no rulers, vertical scroll bar only",
             [&] {
                 config.ViewControls[0] = 0;
                 config.ViewControls[1] = 1;
                 config.ViewControls[2] = 2;
             },
             {{6060, 0}, {6065, 1}, {6080, 0}, {6081, 1}}},
            {"print preview reads its own controls",
             [&] {
                 // The two sets disagree on purpose: with 3 here and 0 in the preview set, two
                 // unchecked answers show that the preview set is the one read.
                 config.ViewControls[2] = 3;
                 config.PreviewControls[2] = 0;
                 doc->PrintPreview = true;
             },
             {{6080, 0}, {6081, 0}}},
            {"gridlines, exact match, Enter selects, previews off",
             [&] {
                 // Preview was switched on by the case before and has to be off again for the
                 // cases that follow.
                 doc->PrintPreview = false;
                 ViewOptions.Flags |= 0x4;
                 EditOptions.Flags = (EditOptions.Flags | 0x20000 | 0x80000) & ~0x40000;
             },
             {{16100, 1}, {5801, 1}, {5802, 0}, {5803, 0}}},
            {"no gridlines, previews on, Enter selects",
             [&] {
                 ViewOptions.Flags &= ~0x4;
                 // The three bits are the reverse of the case before, and all three answers must
                 // turn over with them, so a fixed answer would fail one of the two cases.
                 EditOptions.Flags = (EditOptions.Flags | 0x40000) & ~(0x20000 | 0x80000);
             },
             {{16100, 0}, {5801, 0}, {5802, 1}, {5803, 1}}},
            {"bookmarks by name, index entries by location",
             [&] { GeneralOptions.Flags = (GeneralOptions.Flags | 0x20000) & ~0x40000; },
             {{4534, 1}, {4535, 0}, {5315, 0}, {5316, 1}}},
            {"bookmarks by location, index entries alphabetically",
             [&] { GeneralOptions.Flags = (GeneralOptions.Flags | 0x40000) & ~0x20000; },
             {{4534, 0}, {4535, 1}, {5315, 1}, {5316, 0}}},
            {"splits side by side", [&] { SplitSideBySide() = true; }, {{8129, 0}, {8130, 1}, {8125, 0}}},
            {"splits one above the other", [&] { SplitSideBySide() = false; }, {{8129, 1}, {8130, 0}}},
    };
    // The setters above are only stored and first run in the loop, so these copies still hold the
    // original settings.
    const TViewOptions view = ViewOptions;
    const TEditOptions edit = EditOptions;
    const int32_t general = GeneralOptions.Flags;
    // The lengths must cover the arrays in the configuration, because std::copy goes by the
    // source's length and would write past the end of a shorter buffer.
    uint8_t controls[5], preview[4];
    std::copy(std::begin(config.ViewControls), std::end(config.ViewControls), controls);
    std::copy(std::begin(config.PreviewControls), std::end(config.PreviewControls), preview);
    const bool sideBySide = SplitSideBySide();
    for (const TCase& c : cases) {
        c.Set();
        for (const auto& [id, checked] : c.Checked)
            EXPECT_EQ(manager.IsCommandChecked(id), checked) << c.What << ": " << id;
    }
    // The settings are put back by hand, which works because a failed EXPECT does not leave the
    // test. An ASSERT in the loop would skip these lines and pass the changed options on to later
    // tests.
    ViewOptions = view;
    EditOptions = edit;
    GeneralOptions.Flags = general;
    std::copy(std::begin(controls), std::end(controls), config.ViewControls);
    std::copy(std::begin(preview), std::end(preview), config.PreviewControls);
    SplitSideBySide() = sideBySide;
}

}  // namespace
}  // namespace vlx
