/*
 * Runs settings files through the configuration manager and checks what reaches the global option
 * objects and what is written back. A test typically puts an ini file into its folder, names it
 * through the settings-file switch, opens the store and loads it. Saved output is parsed into
 * section and key maps for comparison. Options, switches, colour callbacks, screen size and the
 * message-box hook are shared by the whole process, so the fixture puts them back between tests.
 */
#include "foundation/config_manager.h"

#include <cstring>
#include <map>

#include "foundation/colour_modes.h"
#include "foundation/command_line.h"
#include "foundation/date_formats.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings_storage.h"
#include "foundation/word_data.h"
#include "platform/display/headless.h"
#include "platform/gdi/dc.h"
#include "tests/foundation/full_settings.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using TSections = std::map<std::string, std::map<std::string, std::string>>;

// Nested ordered maps make two files compare equal whatever the order of their sections and keys.
// A section without keys leaves no entry, because the outer entry is only made when a line is
// stored.
TSections Parse(std::string_view text) {
    auto ini = TIniFile::FromBytes(text);
    TSections sections;
    for (const std::string& name : ini->SectionNames())
        for (const auto& [key, value] : ini->Group(name)->Lines) sections[name][key] = value;
    return sections;
}

// Gives two lower-case digits for each byte, so {1, 0xAB} becomes "01ab". The comparison with
// saved text is by exact string, so the case of the digits matters.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += IntToHex(b, 2);
    for (char& c : text) c = static_cast<char>(tolower(c));
    return text;
}

// Builds 12 bytes, the size later passed to Encode for the writing list. Byte 0 is 7, bytes 8 to
// 11 take the day number in the machine's own byte order, and the rest stay zero.
std::vector<uint8_t> WritingRecord(int32_t day) {
    std::vector<uint8_t> record(12, 0);
    record[0] = 7;
    std::memcpy(record.data() + 8, &day, 4);
    return record;
}

// Starts each test from default options and collects message-box texts instead of showing them, so
// that a test can count the reports made.
class ConfigManagerTest : public TKernelFolderTest {
protected:
    // The hook answers OK at once, so no test waits for a user. It captures this fixture, which is
    // why TearDown has to remove it.
    void SetUp() override {
        TKernelFolderTest::SetUp();
        ResetSettingsToDefaults();
        CommandLineSwitches() = {};
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return kResultOK;
        };
    }
    // The colour callbacks of a finished test may hold references to its local variables, so they
    // are cleared before the settings are reset. The store is dropped before the base fixture does
    // its own clean-up.
    void TearDown() override {
        MessageBoxHook = nullptr;
        ColorModeServices() = {};
        CommandLineSwitches() = {};
        platform::gdi::SetScreenSize(1920, 1080);
        SetSettingsStore(nullptr);
        ResetSettingsToDefaults();
        TKernelFolderTest::TearDown();
    }
    // Opens the file through the "sfn" switch and loads it.
    void LoadFile(std::string_view name) {
        CommandLineSwitches().SettingsFile = Path(name);
        OpenSettingsStore();
        ConfigMan().Load();
    }
    // The file is written by name here, independent of the settings-file switch that LoadFile
    // sets.
    std::string SaveToText(std::string_view name) {
        ConfigMan().Save(GlobalDynamicOptions, Path(name));
        return Get(name);
    }
    std::vector<std::string> Messages;
};

TEST_F(ConfigManagerTest, EveryKeyRoundTrips) {
    // Documents that the per-document data lists name; one WritingData entry
    // is too old and one names a document that is gone.
    Put("a.rtf", "x");
    Put("b.rtf", "x");
    const std::string r = Root.string() + "/";
    const int32_t today = TodayNumber();
    // Encode gets 12 for the writing records, which are all 12 bytes long, and 0 for the metadata,
    // whose two items differ in length (three bytes and none).
    TDocDataList meta, writing;
    meta.Items = {{U16(r + "a.rtf"), {1, 2, 3}}, {U16(r + "b.rtf"), {}}};
    writing.Items = {{U16(r + "a.rtf"), WritingRecord(today)},
                     {U16(r + "b.rtf"), WritingRecord(today - 200)},
                     {U16(r + "gone.rtf"), WritingRecord(today)}};
    TOwnedList<TOverusedWords_LangData> words;
    // The comma inside the text must survive the round trip as part of one item; the last check of
    // this test reads it back.
    words.Add(std::make_unique<TOverusedWords_LangData>(1031))->CustomInflections.AddW(u"geh,ging");
    const std::string written =
            FullSettings(Root.string(), Hex(meta.Encode(0)), Hex(writing.Encode(12)), Hex(EncodeCustomData(words)));
    Put("in.ini", written);
    LoadFile("in.ini");

    EXPECT_EQ(GeneralOptions.RunCount, 4);
    EXPECT_EQ(GeneralOptions.FlagsDOff, 0x80003);
    EXPECT_EQ(GeneralOptions.ODlgData[3], 60);
    EXPECT_EQ(GeneralOptions.SaveSelAsFmt, 2);
    EXPECT_EQ(GeneralOptions.NoteKind, 2);
    EXPECT_EQ(GeneralOptions.DropCapProps[1], 4);
    EXPECT_EQ(GeneralOptions.Measurements, 4);
    EXPECT_EQ(GeneralOptions.FontSizes, (std::vector<int32_t>{20, 24}));
    EXPECT_EQ(GeneralOptions.UsrName, u"Tester");
    EXPECT_EQ(GeneralOptions.OptMsg[3], 1);
    EXPECT_EQ(GeneralOptions.OptMsg[5], 2);
    EXPECT_EQ(GeneralOptions.FavFonts, (std::vector<std::u16string>{u"Courier", u"Georgia"}));
    EXPECT_EQ(GeneralOptions.Notif1, "a\r\nb");
    EXPECT_EQ(ConfigMan().HotKeys.Overrides, (std::vector<uint8_t>{1, 0, 0, 0, 0xAA, 0xBB}));
    EXPECT_EQ(TextColourMode, 2);
    EXPECT_EQ(EbookMeta.Items.size(), 2u);
    EXPECT_EQ(EbookMeta.Items[0].Data, (std::vector<uint8_t>{1, 2, 3}));
    // All three entries are present after loading. The old and the orphaned one disappear only
    // when the settings are saved.
    EXPECT_EQ(WritingData.Items.size(), 3u);
    EXPECT_EQ(GlobalDynamicOptions.DefDocTemplates.DefDocFmt, 1);
    EXPECT_EQ(EnvelopeOptions.Flags[1], 4);
    EXPECT_EQ(ConfigMan().MainWnd.Width, 1200);
    EXPECT_EQ(GlobalDynamicOptions.Maximize, 0);
    EXPECT_EQ(ConfigMan().PreviewZoom, 75);
    EXPECT_EQ(ConfigMan().FindReplace.FindHistory, (std::vector<std::u16string>{u"foo", u"bar"}));
    EXPECT_EQ(ViewOptions.FirstPanel, 2);  // panel id 7 stands in position 2
    EXPECT_EQ(ViewOptions.SecondPanel, 4);
    EXPECT_EQ(ViewOptions.DisabledPanels, 1u << 9);
    EXPECT_EQ(ConfigMan().ViewControls[2], 2);
    EXPECT_EQ(EditOptions.Carets[1].Style, 6);
    EXPECT_EQ(EditOptions.Carets[2].Color, 16711680);
    // The empty path in the middle keeps its place, so p2 stays at index 2 and does not move up.
    EXPECT_EQ(LoadSaveOptions.Paths, (std::vector<std::u16string>{U16(r + "p0"), u"", U16(r + "p2")}));
    EXPECT_EQ(LoadSaveOptions.kindlegen_cmdline, "kindlegen \"%1\" -c2");
    EXPECT_FALSE(SaveCompactRtf());
    EXPECT_EQ(RecentDocs().Count, 2);
    EXPECT_EQ(DocPaths().Locked, 1);
    EXPECT_EQ(PrintOptions.BookletSize, 28);
    EXPECT_EQ(AutocorrectOptions.FileExts, (std::vector<std::u16string>{u"doc", u"txt"}));
    EXPECT_EQ(SaveAsWebOptions.SepFldr, 0);
    EXPECT_EQ(ClipLibraryOptions.AddGraphicClip_RecentFolder, u"Pics");
    EXPECT_EQ(OverusedWordsOptions.SentSize, 40);
    EXPECT_EQ(ColorModes().Current, 2);
    // 1052688 is 0x101010, the same value in all three colour channels.
    EXPECT_EQ(ColorModes().Modes[1].UIColor, 1052688u);
    EXPECT_EQ(ColorModes().Modes[0].Scheme.Colors[0], 255);
    ASSERT_NE(DateTimeFormats().Find(1031), nullptr);
    EXPECT_EQ(DateTimeFormats().Find(1031)->FormatText(1), u"x");
    EXPECT_EQ(DateTimeFormats().LetterCase, 3);

    const TSections saved = Parse(SaveToText("out.ini"));
    // The expectation starts from the input text itself, so a key that is not adjusted below must
    // come back exactly as it was written.
    TSections expected = Parse(written);
    // Changed on purpose: one more run, general flag bit 0 set after reading,
    // the next untitled number counted on, old and orphaned writing data
    // dropped.
    expected["General"]["RunCount"] = "5";
    // The result is 0x25013BF1: 0x200 and bit 0 are added, while 0x04000000 is already contained
    // in the first constant.
    expected["General"]["Flags"] = std::to_string(0x250139F0 | 0x200 | 0x04000000 | 1);
    TDocDataList kept;
    kept.Items = {writing.Items[0]};
    expected["General"]["WritingData"] = Hex(kept.Encode(12));
    // A date-format language without settings of its own is not written.
    expected["DateTime"]["Count"] = "1";
    expected.erase("DateTime\\1");
    EXPECT_EQ(saved, expected);
    // Both files hold a RunCount of 5, the loaded 4 plus one; the second save does not count up
    // again.
    EXPECT_EQ(Get("out.ini"), SaveToText("again.ini"));  // saving twice gives the same file
    EXPECT_EQ(ConfigMan().OverusedLangData(1031).CustomInflections.GetW(0), u"geh,ging");
}

TEST_F(ConfigManagerTest, FirstRunWritesOnlyTheKeysAlwaysWritten) {
    LoadFile("missing.ini");  // a missing "sfn" file is reported and gives the defaults
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("missing.ini"), std::string::npos);
    EXPECT_EQ(GeneralOptions.RunCount, 0);
    EXPECT_EQ(EditOptions.Flags, 0x2095BF);
    EXPECT_TRUE(SaveCompactRtf());
    EXPECT_FALSE(SaveCaretPosition());
    const TSections saved = Parse(SaveToText("first.ini"));
    EXPECT_EQ(saved.at("General").at("RunCount"), "1");
    EXPECT_EQ(saved.at("General").at("LastRunVer"), "50000017");
    std::vector<std::string> keys;
    for (const auto& [section, values] : saved)
        for (const auto& [key, value] : values) keys.push_back(section + "/" + key);
    // The keys come out of ordered maps, so this list must be sorted by section and then by key,
    // with upper case before lower case. The window keys carry the current screen size in their
    // names.
    const std::vector<std::string> always = {"ClipLib/Flags",
                                             "Edit/Flags",
                                             "General/Flags",
                                             "General/HotKeyOverridesEx",
                                             "General/LastRunVer",
                                             "General/Measurements",
                                             "General/RunCount",
                                             "General/UsrName",
                                             "LoadSave/Flags",
                                             "LoadSave/kindlegen_cmdline",
                                             "MainWnd/cx_1920x1080",
                                             "MainWnd/cy_1920x1080",
                                             "MainWnd/x_1920x1080",
                                             "MainWnd/y_1920x1080",
                                             "NewDocParams/NewDoc_Index",
                                             "OverusedWords/Flags",
                                             "Print/Flags",
                                             "View/CBTab",
                                             "View/CBTabs2",
                                             "View/DisCBTabs",
                                             "View/Flags",
                                             "View/SBarPanels3"};
    EXPECT_EQ(keys, always);
    // The value is 0xB326, since bit 0x1000 is not set in 0xA326.
    EXPECT_EQ(saved.at("View").at("Flags"), std::to_string(0xA326 | 0x1000));  // a wide screen on the first run
}

TEST_F(ConfigManagerTest, DamagedFileGivesDefaultsForWhatItCannotRead) {
    std::string text = "\xEF\xBB\xBF";
    // As 131 is odd, these 2000 bytes run through all 256 values, zeros, line breaks and brackets
    // included. The line break added next lets [General] start on a line of its own.
    for (int i = 0; i < 2000; ++i) text += static_cast<char>((i * 131) % 256);
    text += "\n[General]\nHistories=" + std::string(100000, '7') +
            "\nFntScale=abc\nInsTableRows=-3\nSideBySide_Zoom=100000\nFontSizes=01000000180000001800000"
            "0b80b0000\nEbookMeta=789cffff\nWritingData=zz\n[View]\nRunCount=9\nDefZoom=5\n"
            "[Edit]\nCaretFlags=-1\nClipFmts=31\n[Print]\nBookletSize=100\n[LoadSave]\nkindlegen_cmdline=\n";
    Put("bad.ini", text);
    LoadFile("bad.ini");
    EXPECT_EQ(GeneralOptions.Histories, 10);  // an overlong number is no number
    EXPECT_EQ(GeneralOptions.FntScale, 200);
    // Unfit numbers do not all end alike: SideBySide_Zoom 100000 becomes 500 and BookletSize 100
    // becomes 64, whereas DefZoom 5 and ClipFmts 31 both come back as 0.
    EXPECT_EQ(GeneralOptions.InsTableRows, 1);
    EXPECT_EQ(GeneralOptions.SideBySide_Zoom, 500);
    // Of the 32-bit values in the hex text only 24 is left, and although it stands there twice it
    // is kept once.
    EXPECT_EQ(GeneralOptions.FontSizes, (std::vector<int32_t>{24}));
    // Data that cannot be decoded, such as "zz", which is not even hex, leaves its list empty and
    // does not stop the rest of the file from loading.
    EXPECT_TRUE(EbookMeta.Items.empty());
    EXPECT_TRUE(WritingData.Items.empty());
    EXPECT_EQ(GeneralOptions.RunCount, 0);  // a key in the wrong section
    EXPECT_EQ(ViewOptions.DefZoom, 0);
    EXPECT_EQ(EditOptions.CaretFlags, 255);
    EXPECT_EQ(EditOptions.Carets[0].Style, 0);  // 255 is out of 0..20
    EXPECT_EQ(EditOptions.ClipFmts, 0);
    EXPECT_EQ(PrintOptions.BookletSize, 64);
    EXPECT_EQ(LoadSaveOptions.kindlegen_cmdline, "\"%1\"");
}

TEST_F(ConfigManagerTest, ColourModeFollowsTheDesktopAndGivesItsPalette) {
    std::vector<int32_t> palettes;  // entry 0 of each scheme the palette took
    ColorModeServices().LoadDocumentPalette = [&](const TColorScheme& scheme) { palettes.push_back(scheme.Colors[0]); };
    bool dark = true;
    // The callback reads the variable by reference, so changing it before the next load changes
    // the answer without installing the callback again.
    ColorModeServices().SystemUsesDarkTheme = [&] { return dark; };
    // The number is 258: mode 2 in the low bits and the flag for following the desktop in bit 8.
    // With the flag set, a dark desktop selects mode 1 and a light one mode 0 in place of the
    // stored 2.
    Put("c.ini", "[ColorScheme]\nMode1CS=00000011\nMode2CS=00000022\nColorMode=" + std::to_string(2 | 1 << 8) + "\n");
    LoadFile("c.ini");
    EXPECT_EQ(ColorModes().Current, 1);  // following a dark desktop
    ApplyCurrentColorMode();
    // Has to be an ASSERT, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(palettes.empty());
    EXPECT_EQ(palettes.back(), 0x11);
    dark = false;
    LoadFile("c.ini");
    EXPECT_EQ(ColorModes().Current, 0);
    // Switching the mode off following keeps the stored mode and its palette.
    Put("c.ini", "[ColorScheme]\nMode2CS=00000022\nColorMode=2\n");
    LoadFile("c.ini");
    ApplyCurrentColorMode();
    EXPECT_EQ(palettes.back(), 0x22);
    EXPECT_EQ(Parse(SaveToText("o.ini")).at("ColorScheme").at("ColorMode"), "2");
}

TEST_F(ConfigManagerTest, MainWindowPlaceBelongsToTheScreenSize) {
    Put("w.ini", "[MainWnd]\nState=1\nx_1920x1080=10\ny_1920x1080=10\ncx_1920x1080=900\ncy_1920x1080=700\n");
    // Must come before the load, which looks for keys that carry the current screen size in their
    // names.
    platform::gdi::SetScreenSize(1366, 768);
    LoadFile("w.ini");
    const TMainWndPlace& place = ConfigMan().MainWnd;
    EXPECT_EQ(place.State, 0);  // minimised starts normal
    // The file has no keys for 1366x768, so the default place applies: 1366 / 6 is 227 in whole
    // numbers, and the width is four times that, 908.
    EXPECT_EQ(place.Left, 1366 / 6);
    EXPECT_EQ(place.Width, 4 * (1366 / 6));
    EXPECT_EQ(Parse(SaveToText("o.ini")).at("MainWnd").count("cx_1366x768"), 1u);

    // A place on a monitor that is gone falls back to the default.
    Put("far.ini", "[MainWnd]\nx_1366x768=5000\ny_1366x768=10\ncx_1366x768=900\ncy_1366x768=700\n");
    LoadFile("far.ini");
    EXPECT_EQ(ConfigMan().MainWnd.Left, 1366 / 6);
    // A place on a second monitor stays.
    platform::display::TMonitor primary, second;
    primary.Area = primary.Work = RECT{0, 0, 1366, 768};
    primary.Primary = true;
    // This monitor spans x from 1366 up to 3286, so a window at 1500 lies on it although it is
    // outside the primary screen.
    second.Area = second.Work = RECT{1366, 0, 3286, 1080};
    platform::headless::SetMonitors({primary, second});
    Put("second.ini", "[MainWnd]\nx_1366x768=1500\ny_1366x768=10\ncx_1366x768=900\ncy_1366x768=700\n");
    LoadFile("second.ini");
    EXPECT_EQ(ConfigMan().MainWnd.Left, 1500);
    // TearDown resets the screen size but not the monitor list, so the list is cleared here to
    // keep it from later tests.
    platform::headless::SetMonitors({});
}

TEST_F(ConfigManagerTest, SwitchesChooseWhereSettingsComeFromAndGo) {
    Put("s.ini", "[General]\nHistories=5\n");
    CommandLineSwitches().Set(kSwitchDontLoadSettings);
    LoadFile("s.ini");
    EXPECT_EQ(GeneralOptions.Histories, 10);  // "dls": the file is not read
    CommandLineSwitches().Clear(kSwitchDontLoadSettings);
    LoadFile("s.ini");
    EXPECT_EQ(GeneralOptions.Histories, 5);

    // Makes memory differ from the file, so that a write in spite of the switch would show up in
    // the text compared below.
    GeneralOptions.Histories = 7;
    CommandLineSwitches().Set(kSwitchDontSaveSettings);
    EXPECT_TRUE(ConfigMan().SaveSettings(false));  // "dss": nothing is written
    EXPECT_EQ(Get("s.ini"), "[General]\nHistories=5\n");
    CommandLineSwitches().Clear(kSwitchDontSaveSettings);
    EXPECT_TRUE(ConfigMan().SaveSettings(false));  // "sfn" names the file written
    EXPECT_EQ(Parse(Get("s.ini")).at("General").at("Histories"), "7");

    // A folder standing where the file should go makes the write fail. The single message counted
    // at the end also shows that the earlier steps reported nothing.
    std::filesystem::create_directories(Root / "dir.ini");
    CommandLineSwitches().SettingsFile = Path("dir.ini");
    EXPECT_FALSE(ConfigMan().SaveSettings(false));  // a failure to write is reported
    EXPECT_EQ(Messages.size(), 1u);
}

}  // namespace
}  // namespace vlx::test
