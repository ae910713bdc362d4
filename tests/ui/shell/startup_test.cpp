// The program's whole life in this process on the headless display: start-up
// in its order, the main window closed by its close message or Alt+F4, the
// settings written once (or not at all), and an exception in a step.

#include "ui/shell/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/single_instance.h"
#include "foundation/sys_data.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/canvas.h"
#include "graphics/ui_percent.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/preferences/change_folder.h"
#include "ui/preferences/sound_manager.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Runs ProgramMain inside the test process on a settings file of its own and checks the list of
// steps it leaves behind. ProgramRun::Run installs hooks that close the main window once it shows
// and answer message boxes, and the tests then look at the steps, the file and the window. The
// remaining tests work without a program run: they check the interface percentage, its record in
// the program data file, and the change of the user folder. Hooks and percentage belong to the
// whole process, so hooks are held by scopes and the percentage tests set their own values.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The settings file lasts for one test, so a second Run in the same test starts from what the
// first one saved.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vlx-startup-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        settings = folder / "Vellumix.ini";
        // Creates an empty file; the tests tell from its content whether the settings were
        // written.
        std::ofstream(settings) << "";
    }
    void TearDown() override {
        UninstallDocDispatcher();
        std::error_code error;
        fs::remove_all(folder, error);
    }
    // Runs the program with the switches; the main window gets `close` as
    // soon as it shows.
    int Run(std::vector<std::string> switches, UINT closeMessage = WM_CLOSE) {
        std::vector<std::string> args = {"vellumix", "-sfn", settings.string()};
        args.insert(args.end(), switches.begin(), switches.end());
        // These pointers lead into args, which must stay unchanged until ProgramMain returns.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        const TValueScope shown(StartupShownHook, std::function<void(HWND)>([&](HWND hwnd) {
                                    // Kept so that the tests can ask after the run whether the
                                    // window was really destroyed.
                                    mainWindow = hwnd;
                                    // Alt+F4 is posted as the key itself: VK_F1 + 3 is F4, and bit
                                    // 29 of the last argument says that Alt is held down.
                                    if (closeMessage == WM_SYSKEYDOWN)
                                        PostMessageW(hwnd, WM_SYSKEYDOWN, VK_F1 + 3, LPARAM(1) << 29);
                                    else
                                        PostMessageW(hwnd, closeMessage, 0, 0);
                                }));
        // Answers Cancel without showing anything, and keeps the text for the tests that count
        // messages.
        const TValueScope messages(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                           [&](std::string_view text, uint8_t, uint16_t) {
                                                               shownMessages.emplace_back(text);
                                                               return kResultCancel;
                                                           }));
        return ProgramMain(int(argv.size()), argv.data());
    }
    size_t Index(const std::string& step) {
        const std::vector<std::string>& steps = StartupSteps();
        // A step that never ran gives the length of the list, which is higher than any real
        // position.
        return size_t(std::find(steps.begin(), steps.end(), step) - steps.begin());
    }
    size_t Count(const std::string& step) {
        return size_t(std::count(StartupSteps().begin(), StartupSteps().end(), step));
    }

    fs::path folder, settings;
    HWND mainWindow = nullptr;
    std::vector<std::string> shownMessages;
};

TEST_F(ProgramRun, StartsInOrderAndEndsInReverse) {
    ASSERT_EQ(Run({}), 0);
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_FALSE(IsWindow(mainWindow));
    // The 26 units first, in the table's order, the display chosen by the
    // graphics unit among them.
    ASSERT_EQ(UnitBodies().size(), 26u);
    // Compares position by position, so no other step may come before or between the units.
    for (size_t i = 0; i < UnitBodies().size(); ++i)
        EXPECT_EQ(StartupSteps()[i], std::string("unit ") + UnitBodies()[i].Name);
    const std::vector<std::string> order = {"unit ClipLib",
                                            "settings",
                                            "main window",
                                            "dispatcher",
                                            "options",
                                            "start-up documents",
                                            "start-up done posted",
                                            "show",
                                            "hot keys",
                                            "loop",
                                            "unregister hot keys",
                                            "save settings",
                                            "free dispatcher",
                                            "free main window",
                                            "free shared managers",
                                            "temporary files",
                                            "finalize ClipLib",
                                            "finalize Document",
                                            "finalize Graphics",
                                            "finalize Windows"};
    // Other steps may lie between two neighbours; only their order counts. A missing step fails
    // when it is compared with the one after it, and the last name is covered by the check of the
    // final step below.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(Index(order[i - 1]), Index(order[i])) << order[i];
    EXPECT_EQ(Count("save settings"), 1u);
    EXPECT_EQ(StartupSteps().back(), "finalize Windows");
    // SetUp left the file empty, so any content was written by this run.
    EXPECT_FALSE(ReadAll(settings).empty());
    EXPECT_EQ(PlayedEventSounds().back(), kSoundProgramStart);
}

TEST_F(ProgramRun, AltF4ClosesTheMainWindow) {
    // The key has to go through the program's own message handling to close the window, unlike the
    // WM_CLOSE of the other tests.
    ASSERT_EQ(Run({}, WM_SYSKEYDOWN), 0);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(Count("save settings"), 1u);
}

TEST_F(ProgramRun, DontSaveSettingsWritesNothing) {
    ASSERT_EQ(Run({"-dss"}), 0);
    EXPECT_EQ(ReadAll(settings), "");
}

TEST_F(ProgramRun, DontLoadSettingsIgnoresTheFile) {
    std::ofstream(settings) << "[General]\nHistories=17\n";
    ASSERT_EQ(Run({}), 0);
    // The first run shows that the value is read and saved again; without that, its absence after
    // the second run would prove nothing.
    EXPECT_NE(ReadAll(settings).find("Histories=17"), std::string::npos);
    ASSERT_EQ(Run({"-dls"}), 0);
    // With "-dls" the 17 in the file is not loaded, and the settings saved at the end replace it
    // with the program's own value.
    EXPECT_EQ(ReadAll(settings).find("Histories=17"), std::string::npos);
}

TEST_F(ProgramRun, BadArgumentsAndAGarbageSettingsFileStillStart) {
    // The length is passed because the text begins with a zero byte, at which a plain C string
    // would already end.
    std::ofstream(settings, std::ios::binary)
            << std::string("\0\xFF[Gen\neral]]\n=\n\xC3(", 14) << std::string(100000, '[');
    ASSERT_EQ(
            Run({"", "\xFF\xFE not UTF-8", std::string(5000, 'a') + ".rtf", "-unknown", "\"quoted name.rtf\"", "-dss"}),
            0);
    // The main loop was reached, so neither the file nor the arguments stopped the start-up.
    EXPECT_EQ(Count("loop"), 1u);
}

TEST_F(ProgramRun, AnExceptionInAStepShowsOneMessageAndStillEndsInOrder) {
    // No other instance runs (other test programs of this build may).
    const TValueScope alone(OtherInstanceHook, std::function<bool()>([] { return false; }));
    // By the order checked above, the first two steps come before the window is shown and the last
    // one after the loop, so both start-up and ending are interrupted.
    for (const char* failing : {"options", "start-up documents", "save settings"}) {
        SCOPED_TRACE(failing);
        // The fixture lives through all three rounds, and exactly one message is expected in each.
        shownMessages.clear();
        // A temporary file of the program, left over from this run.
        const std::u16string temp = TempFileNameOfKind(0);
        ASSERT_FALSE(temp.empty());
        const fs::path tempPath(Utf16ToUtf8(temp));
        std::ofstream(tempPath) << "x";
        const TValueScope hook(StartupStepHook, std::function<void(std::string_view)>([&](std::string_view step) {
                                   // The hook receives the name of the step, so the exception
                                   // comes up inside the program at the chosen point.
                                   if (step == failing) throw Exception("Injected failure");
                               }));
        EXPECT_NE(Run({}), 0);
        ASSERT_EQ(shownMessages.size(), 1u);
        EXPECT_EQ(shownMessages[0], "Injected failure");
        // The clean-up of temporary files must run even though an earlier step failed.
        EXPECT_FALSE(fs::exists(tempPath));
        EXPECT_EQ(StartupSteps().back(), "finalize Windows");
        EXPECT_FALSE(IsWindow(mainWindow));
    }
}

TEST(UiPercent, ScalesWithItsCaps) {
    struct TCase {
        int32_t Percent, Value, Cap, Expected;
    };
    // The cap limits the percentage, not the result, and 0 means no cap: 20 at 150 percent is 30,
    // but 24 with a cap of 120. A cap above the percentage has no effect, so 110 with 120 gives
    // 22. Fractions are rounded: -11 at 150 percent is -16.5 and becomes -17.
    for (const TCase& c :
         {TCase{100, 17, 0, 17}, TCase{100, -13, 120, -13}, TCase{150, 20, 0, 30}, TCase{150, 20, 120, 24},
          TCase{150, 20, 125, 25}, TCase{110, 20, 120, 22}, TCase{110, 20, 125, 22}, TCase{150, -11, 0, -17}}) {
        SetUIPercent(c.Percent);
        int32_t value = c.Value;
        ScaleByUIPercent(value, c.Cap);
        EXPECT_EQ(value, c.Expected) << c.Percent << " " << c.Value << " " << c.Cap;
    }
    // A value out of range gives 100, not the nearest limit. The last case left 150 in force, so
    // this also shows that 99 resets the percentage and is not just ignored.
    SetUIPercent(99);
    EXPECT_EQ(UIPercent(), 100);
    SetUIPercent(151);
    EXPECT_EQ(UIPercent(), 100);
}

// Record 8 of the program data file: the percentage when it is 100..150,
// else 100, whatever else the file holds.
TEST(UiPercent, ComesFromTheProgramDataFile) {
    // This is the place LoadSysData reads from, not a temporary folder, so the file is removed at
    // the end.
    const fs::path file = fs::path(Utf16ToUtf8(GetDataFolder(kUserDataFolder))) / "vlx.dat";
    // Builds a record as the file holds it: tag and length as four bytes each, lowest byte first,
    // then the data. Tag 8 with "125" gives 08 00 00 00 03 00 00 00 and the three characters, 11
    // bytes in all.
    const auto record = [](uint32_t tag, const std::string& bytes) {
        std::string r;
        for (uint32_t v : {tag, uint32_t(bytes.size())})
            for (int i = 0; i < 4; ++i) r += char((v >> (8 * i)) & 0xFF);
        return r + bytes;
    };
    struct TCase {
        std::string Data;
        int32_t Expected;
    };
    // Nine of the 11 bytes: the header is whole and promises three characters, but one follows.
    const std::string truncated = record(8, "125").substr(0, 9);
    for (const TCase& c :
         {TCase{record(8, "125"), 125}, TCase{record(6, "/home") + record(8, "150"), 150}, TCase{record(8, "151"), 100},
          TCase{record(8, "12a"), 100}, TCase{truncated, 100}, TCase{std::string(3, '\xFF'), 100}, TCase{"", 100}}) {
        std::ofstream(file, std::ios::binary) << c.Data;
        // Clears the result of the case before, so an earlier 125 or 150 cannot pass for something
        // read from this file.
        SetUIPercent(100);
        LoadSysData();
        EXPECT_EQ(UIPercent(), c.Expected) << c.Data.size();
    }
    fs::remove(file);
    // The percentage holds for the whole process, so later tests get the normal one back.
    SetUIPercent(100);
}

// A requested user folder: the old folder's files move or are copied as the
// question answers; a cancel, the uninstall step or the same folder change
// nothing.
TEST(UserFolder, ARequestedFolderTakesTheFilesAsTheQuestionAnswers) {
    const fs::path root = fs::temp_directory_path() / ("vlx-userfolder-" + std::to_string(getpid()));
    // Builds the old folder anew for every case, because a move empties it. One file lies in a
    // subfolder to show that whole trees are taken along.
    const auto reset = [&] {
        fs::remove_all(root);
        fs::create_directories(root / "old" / "Spellcheck");
        std::ofstream(root / "old" / "notes.txt") << "kept";
        std::ofstream(root / "old" / "Spellcheck" / "user.dic") << "word";
    };
    const std::string oldFolder = (root / "old").string(), newFolder = (root / "new").string();
    struct TCase {
        bool Answer;
        int32_t Action;
        bool Uninstalling;
        bool Moved, Copied;
    };
    const TValueScope alone(OtherInstanceHook, std::function<bool()>([] { return false; }));
    // Action 2 moves the files and 1 copies them; with 0 they stay, yet the new folder is still
    // adopted. A refused question or an uninstall leaves the folder as it was, whatever the
    // action.
    for (const TCase& c :
         {TCase{true, 2, false, true, false}, TCase{true, 1, false, false, true}, TCase{true, 0, false, false, false},
          TCase{false, 2, false, false, false}, TCase{true, 2, true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.Action) + (c.Answer ? " ok" : " cancel") + (c.Uninstalling ? " ui" : ""));
        reset();
        TSysData data;
        data.FileName = Utf8ToUtf16((root / "vlx.dat").string());
        data.SetValue(kSysDataHomeFolder, oldFolder);
        // The request is a second value beside the current folder; RelocateSystemFolder compares
        // and settles the two.
        data.SetValue(kSysDataRequestedHomeFolder, newFolder);
        int asked = 0;
        const TValueScope ask(AskChangeSystemFolder,
                              std::function<bool(std::u16string_view, std::u16string_view, TChangeFolderChoice&)>(
                                      [&](std::u16string_view from, std::u16string_view to, TChangeFolderChoice& ch) {
                                          ++asked;
                                          EXPECT_EQ(from, Utf8ToUtf16(oldFolder));
                                          EXPECT_EQ(to, Utf8ToUtf16(newFolder));
                                          EXPECT_EQ(ch.Action, 2);  // move, overwriting, preselected
                                          EXPECT_TRUE(ch.Overwrite);
                                          // The choice goes back through the reference, while the
                                          // return value says whether the question was accepted.
                                          ch.Action = c.Action;
                                          return c.Answer;
                                      }));
        RelocateSystemFolder(data, c.Uninstalling);
        // During an uninstall the question must not come up at all.
        EXPECT_EQ(asked, c.Uninstalling ? 0 : 1);
        const bool changed = c.Answer && !c.Uninstalling;
        EXPECT_EQ(data.GetValue(kSysDataHomeFolder), changed ? newFolder : oldFolder);
        EXPECT_EQ(fs::exists(root / "new" / "Spellcheck" / "user.dic"), c.Moved || c.Copied);
        // A copy leaves the old file in place; only a move takes it away.
        EXPECT_EQ(fs::exists(root / "old" / "notes.txt"), !c.Moved);
        // Saved: the next start reads the new folder.
        TSysData again;
        again.Load(data.FileName);
        // Read by a second object, so the value must have reached the disk. Without a change the
        // file may never have been written, and then the value is empty.
        EXPECT_EQ(again.GetValue(kSysDataHomeFolder),
                  changed ? newFolder : (fs::exists(root / "vlx.dat") ? oldFolder : ""));
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vlx
