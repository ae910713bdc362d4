// The toolbar pictures drawn at build time from the icon theme: the alias
// table, the cell of a command, the metrics of each size and spacing at
// 100, 125 and 150 %, and strips without blank cells.

#include "ui/shell/toolbar_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/office/lang_pack_archive.h"
#include "formats/office/zip/zip.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/language_packs.h"
#include "foundation/settings.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/png_image.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx::test {
namespace {

TEST(ToolbarImages, AliasesShareTheirTargetsIcon) {
    // The third column of aliases as corrected: each takes the target of
    // its own row.
    const std::pair<int32_t, int32_t> cases[] = {
            {291, 7410},    {4230, 3640},  {9560, 9334},   {9562, 9330},   {9609, 9310},
            {12002, 12000}, {15825, 9508}, {90402, 90020}, {150238, 3640}, {100, 100},
    };
    for (auto [alias, target] : cases) EXPECT_EQ(IconAliasTarget(alias), target) << alias;
}

TEST(ToolbarImages, EveryCommandOfTheTableHasItsCell) {
    const std::span<const int32_t> ids = ToolbarImageCommands();
    ASSERT_GT(ids.size(), 100u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(IconIndexOf(ids[i]), int32_t(i));
    EXPECT_GT(IconIndexOf(7410), 0);
    EXPECT_EQ(IconIndexOf(291), IconIndexOf(7410));
    EXPECT_EQ(IconIndexOf(123456), -1);
}

// Every button of the default bars, in both layouts, has a picture: none
// is a blank cell.
TEST(ToolbarImages, EveryButtonOfTheDefaultBarsHasAPicture) {
    for (const bool classic : {false, true})
        for (int32_t bar = 0; bar < kCommandBarCount; ++bar)
            for (const int32_t id : DefaultBarList(bar, classic))
                if (id > 0 && id < kCmdToolbarSeparator && !IsBarComboId(id))
                    EXPECT_GT(IconIndexOf(id), 0) << "bar " << bar << " command " << id;
}

TEST(ToolbarImages, MetricsFollowSizeSpacingAndResolution) {
    struct TCase {
        bool Compact;
        int32_t Index, Dpi;
        TToolbarMetrics Want;
    };
    const TCase cases[] = {
            {false, 0, 96, {20, 28, 4, 7, 10, 6}},   {false, 1, 96, {24, 32, 4, 9, 13, 6}},
            {true, 2, 96, {28, 34, 2, 10, 12, 6}},   {false, 1, 120, {30, 40, 5, 11, 16, 8}},
            {false, 1, 144, {36, 48, 6, 13, 19, 9}}, {true, 0, 144, {30, 39, 3, 11, 13, 9}},
    };
    for (const TCase& c : cases) {
        const TToolbarMetrics m = ComputeToolbarMetrics(c.Compact, c.Index, c.Dpi);
        SCOPED_TRACE(testing::Message() << c.Compact << " " << c.Index << " " << c.Dpi);
        EXPECT_EQ(m.IconSize, c.Want.IconSize);
        EXPECT_EQ(m.ButtonSize, c.Want.ButtonSize);
        EXPECT_EQ(m.ButtonGap, c.Want.ButtonGap);
        EXPECT_EQ(m.ArrowGlyphWidth, c.Want.ArrowGlyphWidth);
        EXPECT_EQ(m.ArrowPartWidth, c.Want.ArrowPartWidth);
        EXPECT_EQ(m.FrameRingWidth, c.Want.FrameRingWidth);
    }
}

// The colour (COLORREF) of a strip pixel.
uint32_t StripPixel(TBitmap* strip, int32_t x, int32_t y) {
    strip->SetPixelFormat(pf24bit);
    const uint8_t* row = strip->GetScanLine(y);
    return uint32_t(row[3 * x + 2]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x]) << 16;
}

// Whether a cell of the strip holds anything darker than the background.
bool CellDrawn(TBitmap* strip, int32_t cell, int32_t size) {
    for (int32_t y = 0; y < size; ++y) {
        const uint8_t* row = strip->GetScanLine(y);
        for (int32_t x = cell * size; x < (cell + 1) * size; ++x)
            if (row[3 * x] < 160 || row[3 * x + 1] < 160 || row[3 * x + 2] < 160) return true;
    }
    return false;
}

// Drawn strips are used as they are, other sizes resampled from the next
// larger one; cell 0 is blank and no other cell is (a command without an
// icon in the theme gets its drawn initials).
TEST(ToolbarImages, StripsOfEverySizeHaveNoBlankCell) {
    const int32_t count = int32_t(ToolbarImageCommands().size());
    const std::pair<int32_t, int32_t> cases[] = {{0, 96}, {1, 96}, {2, 96}, {0, 120}, {1, 144}};
    for (auto [index, dpi] : cases) {
        SCOPED_TRACE(testing::Message() << index << " " << dpi);
        ASSERT_TRUE(LoadToolbarImages(false, index, dpi));
        const int32_t size = ToolbarMetrics().IconSize;
        TBitmap* strip = ToolbarStrip();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetWidth(), count * size);
        EXPECT_EQ(strip->GetHeight(), size);
        strip->SetPixelFormat(pf24bit);
        EXPECT_FALSE(CellDrawn(strip, 0, size));
        for (int32_t cell = 1; cell < count; ++cell) EXPECT_TRUE(CellDrawn(strip, cell, size)) << cell;
    }
    // "marker" (Highlight, 704) is not in the theme: its cell is drawn.
    EXPECT_GT(IconIndexOf(704), 0);
}

// A language pack's button pictures replace the cells of the commands they
// are named after: the top left 24 x 24 pixels, resampled to the icon
// size; whatever cannot be used leaves the drawn cell.
class PackButtonPictures : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        std::filesystem::create_directories(Root / "home" / "Lang");
        HomeFolderSetting = Path("home");
        ResetDataFolders();
        InstallLangPackReader();
        SetCommandLine({u"vellumix"});
    }
    void TearDown() override {
        CloseLanguagePack();
        LoadToolbarImages(false, 1, 96);
        UiLang.clear();
        SavedUiLang.clear();
        SetCommandLine({});
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    // A PNG of width x height in `fill`, its top left 24 x 24 in `corner`.
    std::string Png(int32_t width, int32_t height, uint32_t corner, uint32_t fill) {
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(width, height);
        png.GetCanvas()->FillRectWithColor(int32_t(fill), RECT{0, 0, width, height});
        png.GetCanvas()->FillRectWithColor(int32_t(corner), RECT{0, 0, 24, 24});
        png.SaveToFile(Path("picture.png"));
        return Get("picture.png");
    }
    std::map<int32_t, uint32_t> CellCentres() {
        std::map<int32_t, uint32_t> centres;
        const int32_t size = ToolbarMetrics().IconSize;
        for (int32_t id : ToolbarImageCommands())
            if (id) centres[id] = StripPixel(ToolbarStrip(), IconIndexOf(id) * size + size / 2, size / 2);
        return centres;
    }
};

TEST_F(PackButtonPictures, ReplaceTheCellsOfTheirCommandsAndNothingElse) {
    constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00C000;
    const std::u16string bold = u"Buttons/" + Utf8ToUtf16(std::to_string(ToolbarImageCommands()[3]));
    const std::u16string small = u"Buttons/" + Utf8ToUtf16(std::to_string(ToolbarImageCommands()[4]));
    std::map<std::u16string, std::string> entries{
            {bold + u".png", Png(40, 40, kRed, kBlue)},  // larger: only the corner counts
            {small + u".png", Png(10, 10, kGreen, kGreen)},
            {u"Buttons/123456.png", Png(24, 24, kRed, kRed)},  // no such cell
            {u"Buttons/291.png", Png(24, 24, kRed, kRed)},     // shares another's cell, has none
            {u"Buttons/0.png", Png(24, 24, kRed, kRed)},       // the blank cell
    };
    // Pictures that cannot be read, one per command of the strip.
    const std::string whole = Png(24, 24, kRed, kRed);
    const std::string bad[] = {
            whole.substr(0, whole.size() / 2),  // truncated
            "not a picture at all",
            Png(1200, 1000, kRed, kRed),  // over a million pixels
            std::string(),
    };
    for (size_t i = 0; i < std::size(bad); ++i)
        entries[u"Buttons/" + Utf8ToUtf16(std::to_string(ToolbarImageCommands()[10 + i])) + u".png"] = bad[i];
    entries[u"Buttons/" + Utf8ToUtf16(std::to_string(ToolbarImageCommands()[20])) + u".txt"] = "text";

    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(LangPackPath("de")));
    for (const auto& [name, data] : entries)
        ASSERT_TRUE(zip.AddData(name, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size())));
    ASSERT_TRUE(zip.Finish());

    for (int32_t dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        UiLang.clear();
        LoadUiLanguage();
        ASSERT_TRUE(LoadToolbarImages(false, 1, dpi));
        std::map<int32_t, uint32_t> drawn = CellCentres();
        UiLang = "de";
        LoadUiLanguage();
        ASSERT_EQ(SavedUiLang, "de");
        ASSERT_TRUE(LoadToolbarImages(false, 1, dpi));
        const int32_t size = ToolbarMetrics().IconSize;
        TBitmap* strip = ToolbarStrip();
        ASSERT_EQ(strip->GetWidth(), int32_t(ToolbarImageCommands().size()) * size);
        const int32_t boldCell = 3 * size, smallCell = 4 * size;
        for (int32_t y = 0; y < size; y += size - 1) {
            EXPECT_EQ(StripPixel(strip, boldCell, y), kRed);
            EXPECT_EQ(StripPixel(strip, boldCell + size - 1, y), kRed);
        }
        EXPECT_EQ(StripPixel(strip, smallCell + 1, 1), kGreen);
        EXPECT_EQ(StripPixel(strip, smallCell + size - 1, size - 1), 0xFFFFFFu);  // white beyond it
        std::map<int32_t, uint32_t> now = CellCentres();
        drawn.erase(ToolbarImageCommands()[3]);
        drawn.erase(ToolbarImageCommands()[4]);
        now.erase(ToolbarImageCommands()[3]);
        now.erase(ToolbarImageCommands()[4]);
        EXPECT_EQ(now, drawn);
        EXPECT_FALSE(CellDrawn(strip, 0, size));
    }
}

}  // namespace
}  // namespace vlx::test
