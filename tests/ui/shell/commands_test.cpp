#include "ui/shell/commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "document/field_operations.h"
#include "document/selection_formats.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"

namespace vlx {
namespace {

struct TAnswer {
    bool Enabled;
    uint8_t Reason;
};

// A document opened from RTF, made active for the test's life.
class CommandAvailability : public ::testing::Test {
protected:
    void Open(std::string_view rtf) {
        doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*doc, rtf), 0);
        ActivateDocument(doc.get());
    }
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

void ExpectAnswers(std::initializer_list<std::tuple<int32_t, bool, uint8_t>> rows) {
    for (const auto& [id, enabled, reason] : rows) {
        const bool got = CommandManager().IsCommandEnabled(id);
        EXPECT_EQ(got, enabled) << "id " << id;
        if (!enabled) {
            EXPECT_EQ(CommandManager().DisabledReason(), reason) << "id " << id;
        }
    }
}

constexpr const char* kTwoPars = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard Hello {\b bold} world\par Second\par})";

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
    doc->SelectRange(0, 0, 0, 5, 0);
    ExpectAnswers({{3340, true, 0}, {3920, false, kReasonSingleParagraph}});
    doc->SelectRange(0, 0, 0, 3, 1);
    ExpectAnswers({{3920, true, 0}});
}

TEST_F(CommandAvailability, ReadOnlyGate) {
    Open(kTwoPars);
    const TValueScope clipboard(CommandManager().Environment.ClipboardHasData,
                                std::function<bool()>([] { return true; }));
    doc->PushState(kStateReadOnly);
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
    doc->PopState();
    EXPECT_TRUE(CommandManager().IsCommandEnabled(9080));
}

TEST_F(CommandAvailability, ShapesBrushAndCustomizing) {
    Open(kTwoPars);
    {
        const TValueScope brush(PointerTools.Mode, kMouseToolFormatBrush);
        ExpectAnswers({{9100, false, kReasonFormatBrush},
                       {9080, true, 0},
                       {209150, false, kReasonFormatBrush},
                       {706, false, kReasonFormatBrush}});
        EXPECT_EQ(CommandManager().IsCommandChecked(702), 1);
    }
    CommandManager().ToolbarCustomizing = true;
    ExpectAnswers({{1500, true, 0}, {180, false, kNoReason}, {120, false, kNoReason}});
}

TEST_F(CommandAvailability, RefreshPassComputesEachFactOnce) {
    Open(kTwoPars);
    doc->SelectRange(0, 0, 0, 3, 1);
    TCommandManager& manager = CommandManager();
    const int64_t before = manager.FactComputations;
    {
        const TUiRefreshPass pass;
        for (int round = 0; round < 3; ++round)
            for (int32_t id : {9080, 12120, 3500, 3920, 3930, 16111, 17000, 209050, 212100, 4531, 3595})
                manager.IsCommandEnabled(id);
    }
    const int64_t inPass = manager.FactComputations - before;
    EXPECT_GT(inPass, 0);
    EXPECT_LE(inPass, kSelectionFactCount);
    // Outside a pass each query computes afresh.
    const int64_t outside = manager.FactComputations;
    manager.IsCommandEnabled(9080);
    manager.IsCommandEnabled(9080);
    EXPECT_EQ(manager.FactComputations - outside, 2);
}

TEST_F(CommandAvailability, CheckedGivesTwoForMixedValues) {
    Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\qc\sl360\slmult1 Hello {\b bold}\par\pard\qr Right\par})");
    TCommandManager& manager = CommandManager();
    doc->SelectRange(0, 6, 0, 10, 0);  // "bold"
    EXPECT_EQ(manager.IsCommandChecked(12120), 1);
    EXPECT_EQ(manager.IsCommandChecked(9081), 1);
    EXPECT_EQ(manager.IsCommandChecked(9200), 1);
    doc->SelectRange(0, 0, 0, 10, 0);  // "Hello bold"
    EXPECT_EQ(manager.IsCommandChecked(12120), 2);
    EXPECT_EQ(manager.IsCommandChecked(12140), 0);
    doc->SelectRange(0, 0, 0, 3, 1);  // both paragraphs
    EXPECT_EQ(manager.IsCommandChecked(9081), 2);
    EXPECT_EQ(manager.IsCommandChecked(9082), 2);
    EXPECT_EQ(manager.IsCommandChecked(9200), 2);
    EXPECT_EQ(manager.IsCommandChecked(50), 0);
}

}  // namespace
}  // namespace vlx
