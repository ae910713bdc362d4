// The stored toolbar settings: the records round-trip, unsound records are
// skipped, and the widths the bars are built with.

#include "ui/shell/toolbar_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/shell/toolbar_images.h"

namespace vlx {
namespace {

// A record: tag, length, then little-endian int32 values.
std::vector<uint8_t> Record(uint16_t tag, std::initializer_list<int32_t> values) {
    // The length counts bytes, not values, and fills only the third byte, so a record built here
    // can hold at most 63 values. Record(40, {8, 28}) gives 40, 0, 8, 0, then 8, 0, 0, 0 and 28,
    // 0, 0, 0.
    std::vector<uint8_t> out{uint8_t(tag), uint8_t(tag >> 8), uint8_t(values.size() * 4), 0};
    for (int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(uint32_t(v) >> shift));
    return out;
}

// Nothing goes between the parts, because the length in a record tells where the next one starts.
// A part may also be a plain byte list, which is how the malformed records below are made.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ToolbarSettings, EveryFieldRoundTripsThroughTheStoredValue) {
    TToolbarSettings s(0);
    s.IconLightness = 3;
    s.Rows = 2;
    s.Compact = 0;
    s.IconSizeIndex = 2;
    // Given out of order on purpose: the loaded list is expected in ascending order, 7 before 13.
    s.HiddenBars = {13, 7};  // the Index bar is stored under code 28
    s.HintMode = 2;
    s.ComboPreviews = 0;
    s.BarWidths[2] = 200;
    s.SideRows[5] = 4;
    s.CustomLists[1] = std::vector<int32_t>{3840, 150100, 3860};
    s.SideWidth = 150;
    s.SetComboWidth(3, 209050, 170);
    // Save leaves its argument alone while Changed is 0, as the next test shows, so without this
    // flag there would be no stored value to load back.
    s.Changed = 1;
    std::string hex;
    s.Save(hex);
    TToolbarSettings back(0);
    back.Load(hex);
    EXPECT_EQ(back.Changed, 1);
    EXPECT_EQ(back.IconLightness, 3);
    EXPECT_EQ(back.Rows, 2);
    EXPECT_EQ(back.Compact, 0);
    EXPECT_EQ(back.IconSizeIndex, 2);
    EXPECT_EQ(back.HiddenBars, (std::vector<int32_t>{7, 13}));
    EXPECT_EQ(back.HintMode, 2);
    EXPECT_EQ(back.ComboPreviews, 0);
    EXPECT_EQ(back.BarWidths[2], 200);
    EXPECT_EQ(back.SideRows[5], 4);
    EXPECT_EQ(back.BarList(1).size(), 3u);
    EXPECT_EQ(back.BarList(1)[2], 3860);
    EXPECT_EQ(back.SideWidth, 150);
    EXPECT_EQ(back.ComboWidths, s.ComboWidths);
    // Comparing the whole encodings also catches a saved field that the checks above leave out.
    EXPECT_EQ(back.SaveToBytes(), s.SaveToBytes());
    // The Index bar's code is 28 in the stored value.
    const std::vector<uint8_t> bytes = s.SaveToBytes();
    // Bar 7 is stored as code 8 and bar 13 as code 28, in ascending order. Searching for the
    // complete record, header included, also pins the tag and the length of 8 bytes.
    const std::vector<uint8_t> hidden = Record(40, {8, 28});
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), hidden.begin(), hidden.end()), bytes.end());
}

TEST(ToolbarSettings, AnEmptyValueKeepsTheDefaultsAndIsNotWrittenBack) {
    TToolbarSettings s(0);
    s.Load("");
    EXPECT_EQ(s.Changed, 0);
    EXPECT_EQ(s.HiddenBars, (std::vector<int32_t>{7, 8, 9}));
    // A marker text shows that Save did not touch the string at all, which an empty result could
    // not tell apart from a cleared one.
    std::string hex = "kept";
    s.Save(hex);
    EXPECT_EQ(hex, "kept");
    TToolbarSettings classic(1);
    EXPECT_EQ(classic.Rows, 2);
    EXPECT_EQ(classic.IconLightness, 4);
    EXPECT_EQ(classic.BarList(kClassicBar).size(), 46u);
}

// Each case loads raw bytes into fresh settings. Where a record is skipped, the expected values
// are the defaults: 3 rows, hint mode 1, three hidden bars and no stored widths or lists.
TEST(ToolbarSettings, UnsoundRecordsAreSkipped) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Value;
        int32_t Rows, Width2, SideRows5, Side, HintMode;
        size_t Hidden, ComboBytes;
        bool List1;
    } const cases[] = {
            {"a one-int record of two bytes", Join({{20, 0, 2, 0, 4, 0}}), 3, 0, 0, 0, 1, 3, 0, false},
            {"widths not in pairs", Join({Record(70, {3, 200, 5})}), 3, 0, 0, 0, 1, 3, 0, false},
            {"rows in pairs", Join({Record(75, {6, 4})}), 3, 0, 4, 0, 1, 3, 0, false},
            {"combo widths not in 12s", Join({Record(110, {4, 209050})}), 3, 0, 0, 0, 1, 3, 0, false},
            {"a record past the end stops, the earlier stay", Join({Record(20, {2}), {10, 0, 40, 0, 1}}), 2, 0, 0, 0, 1,
             3, 0, false},
            {"a width below 36 and the Help bar's are ignored", Join({Record(70, {3, 20, 27, 500})}), 3, 0, 0, 0, 1, 3,
             0, false},
            {"a side width below 36 becomes 36", Join({Record(100, {5})}), 3, 0, 0, 36, 1, 3, 0, false},
            {"the document bar cannot be hidden", Join({Record(40, {27, 99})}), 3, 0, 0, 0, 1, 0, 0, false},
            {"a hint mode past 2 means none", Join({Record(60, {7})}), 3, 0, 0, 0, 0, 3, 0, false},
            {"rows of 0 or above 5 keep the default", Join({Record(20, {9})}), 3, 0, 0, 0, 1, 3, 0, false},
            {"two lists for a bar: the first wins", Join({Record(80, {2, 180}), Record(80, {2, 3840, 3860})}), 3, 0, 0,
             0, 1, 3, 0, true},
            {"an unknown bar code", Join({Record(80, {99, 180})}), 3, 0, 0, 0, 1, 3, 0, false},
            {"sizes past any screen are cut",
             Join({Record(70, {3, INT32_MAX}), Record(75, {6, INT32_MAX}), Record(100, {INT32_MAX})}), 3, 16384, 64,
             16384, 1, 3, 0, false},
    };
    // Codes in the records are one above the array indexes checked here: code 3 is BarWidths[2], 6
    // is SideRows[5] and 2 is CustomLists[1].
    for (const TCase& c : cases) {
        TToolbarSettings s(0);
        s.LoadFromBytes(c.Value);
        EXPECT_EQ(s.Rows, c.Rows) << c.Name;
        EXPECT_EQ(s.BarWidths[2], c.Width2) << c.Name;
        EXPECT_EQ(s.SideRows[5], c.SideRows5) << c.Name;
        EXPECT_EQ(s.SideWidth, c.Side) << c.Name;
        EXPECT_EQ(s.HintMode, c.HintMode) << c.Name;
        // A hidden-bars record replaces the default list instead of adding to it. With {27, 99}
        // both codes are dropped, so the count falls from 3 to 0.
        EXPECT_EQ(s.HiddenBars.size(), c.Hidden) << c.Name;
        EXPECT_EQ(s.ComboWidths.size(), c.ComboBytes) << c.Name;
        EXPECT_EQ(s.CustomLists[1].has_value(), c.List1) << c.Name;
    }
}

TEST(ToolbarSettings, WidthsFollowTheIconSizeSpacingAndScale) {
    TToolbarSettings s(0);
    struct TCase {
        bool Compact;
        int32_t Size, Dpi, File, Help, Side;
    } const cases[] = {
            {false, 0, 96, 138, 50, 146},
            {true, 1, 96, 134, 47, 143},
            {true, 2, 144, 227, 80, 242},
    };
    for (const TCase& c : cases) {
        // The widths are worked out from the image set loaded last, so the same settings object
        // gives new numbers in each round. A failed load must stop the test, or the old set would
        // be measured.
        ASSERT_TRUE(LoadToolbarImages(c.Compact, c.Size, c.Dpi));
        EXPECT_EQ(s.BarWidth(0), c.File) << c.Size;
        EXPECT_EQ(s.BarWidth(kHelpBar), c.Help) << c.Size;
        EXPECT_EQ(s.SideBarWidth(), c.Side) << c.Size;
    }
    // Back to 96 dpi after the last case's 144, since the widths below are given for that scale.
    ASSERT_TRUE(LoadToolbarImages(true, 1, 96));
    // A stored width is kept, but never below the widest item.
    s.BarWidths[2] = 40;
    // The minimum is 93 + 4 + 2 = 99, so the stored 40 is raised to 99 when it is read.
    EXPECT_EQ(s.BarWidth(2), s.MinBarWidth(2));
    EXPECT_EQ(s.MinBarWidth(2), 93 + 2 * 2 + 2);  // the font box
    EXPECT_EQ(s.SideBarRows(0), 3);
    // With nothing stored yet, the combo still reports a width, 42. SetComboWidth then overrides
    // it, while command 180 gives 0 on this bar.
    EXPECT_EQ(s.StoredComboWidth(2, 212200), 42);
    s.SetComboWidth(2, 212200, 60);
    EXPECT_EQ(s.StoredComboWidth(2, 212200), 60);
    EXPECT_EQ(s.StoredComboWidth(2, 180), 0);
}

}  // namespace
}  // namespace vlx
