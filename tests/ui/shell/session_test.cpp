// The last session comes back: the program is run with documents open (one
// read-only), ended, and run again with "Reload open documents at startup".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/state_flags.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/templates.h"
#include "ui/shell/startup.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The normal places the first run gives the three windows (MDI client
// pixels).
constexpr RECT kPlaces[3] = {{10, 20, 410, 320}, {60, 40, 500, 380}, {120, 90, 520, 400}};

// The window of the open document of that file, or none.
HWND WindowOf(const std::u16string& file) {
    TDoc* doc = FindOpenDocument(file, true);
    // Null when the file is not open or no window service is installed, so callers check before
    // using the handle.
    return doc && DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*doc) : nullptr;
}

// Each Run is a whole life of the program inside this process. What passes from one run to the
// next is the settings file, which the tests read or rewrite between runs.
class SessionRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vlx-session-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // A folder whose name the old ";"-separated form could not keep.
        fs::create_directories(folder / "a;b||c");
        settings = folder / "Vellumix.ini";
        // The unnamed stream closes at the end of the statement, so the settings are on disk
        // before the program reads them.
        std::ofstream(settings) << "[LoadSave]\nFlags=" << (0x5AB3 | 0x40) << "\n";
        for (const char* name : {"one.rtf", "a;b||c/two.txt", "three.txt"}) {
            std::ofstream(folder / name) << (std::string(name).ends_with(".rtf") ? "{\\rtf1 One\\par}" : "Text\n");
            // The order matters: files[i] goes with kPlaces[i], and the restored documents are
            // compared with this list as a whole.
            files.push_back(Utf8ToUtf16((folder / name).string()));
        }
    }
    void TearDown() override {
        UninstallDocDispatcher();
        std::error_code error;
        // The form with an error code does not throw, so a failed clean-up cannot end TearDown
        // with an exception.
        fs::remove_all(folder, error);
    }
    int Run(std::vector<std::string> args, const std::function<void()>& whileShown) {
        args.insert(args.begin(), {"vellumix", "-sfn", settings.string()});
        std::vector<const char*> argv;
        // The pointers refer to the strings in args, which therefore must not change until
        // ProgramMain returns.
        for (const std::string& a : args) argv.push_back(a.c_str());
        // The close message is posted, not sent, so the message loop handles it after the hook has
        // returned. Without it nothing here would end the loop.
        const TValueScope shown(StartupShownHook, std::function<void(HWND)>([&](HWND hwnd) {
                                    whileShown();
                                    PostMessageW(hwnd, WM_CLOSE, 0, 0);
                                }));
        // Message boxes are answered No at once and their texts kept, so an unexpected one shows
        // up in the checks instead of blocking the run.
        const TValueScope messages(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                           [&](std::string_view text, uint8_t, uint16_t) {
                                                               shownMessages.emplace_back(text);
                                                               return kResultNo;
                                                           }));
        return ProgramMain(int(argv.size()), argv.data());
    }
    fs::path folder, settings;
    std::vector<std::u16string> files;
    std::vector<std::string> shownMessages;
};

TEST_F(SessionRun, DocumentsComeBackWithTheirMarksAndTheActiveOne) {
    ASSERT_EQ(Run({(folder / "one.rtf").string(), (folder / "a;b||c/two.txt").string()},
                  [&] {
                      // The flag is set just around this one call, so the two documents from the
                      // command line stay writable.
                      DispatcherStateFlags |= kDispatchReadOnly;
                      EXPECT_TRUE(DocDispatcher()->OpenFile(files[2]));
                      DispatcherStateFlags &= uint16_t(~kDispatchReadOnly);
                      // Each window given a normal place of its own.
                      for (int i = 0; i < 3; ++i) {
                          const HWND window = WindowOf(files[size_t(i)]);
                          // A failed assertion leaves only this callback; the close message is
                          // still posted and the program still ends.
                          ASSERT_NE(window, nullptr);
                          WINDOWPLACEMENT wp{};
                          wp.length = sizeof wp;
                          // The current placement is read first, so that setting it back changes
                          // the normal rectangle and keeps the show state. The length member has
                          // to be filled in before either call.
                          GetWindowPlacement(window, &wp);
                          wp.rcNormalPosition = kPlaces[i];
                          SetWindowPlacement(window, &wp);
                      }
                      // The second document, not the one opened last, is made active, so the
                      // opening order alone cannot give the expected result in the next run.
                      ActivateDocument(FindOpenDocument(files[1], true));
                  }),
              0);
    EXPECT_TRUE(shownMessages.empty());
    // The windows' places are kept while the windows still stand.
    std::string placements;
    std::ifstream in(settings);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("DocWndPlacement=")) placements = line;
    for (const char* name : {"one.rtf", "two.txt", "three.txt"})
        EXPECT_NE(placements.find(name), std::string::npos) << name << " in " << placements;

    // Filled in while the second run is showing its window, because the documents and windows are
    // gone when Run returns.
    std::vector<std::u16string> names;
    bool readOnly[3] = {};
    std::u16string active;
    RECT places[3] = {};
    ASSERT_EQ(Run({},
                  [&] {
                      for (TDoc* doc : DocDispatcher()->Documents()) names.push_back(doc->FileName);
                      for (int i = 0; i < 3; ++i)
                          if (TDoc* doc = FindOpenDocument(files[size_t(i)], true))
                              readOnly[i] = doc->State(kStateReadOnly);
                      if (ActiveDocument()) active = ActiveDocument()->FileName;
                      for (int i = 0; i < 3; ++i) {
                          const HWND window = WindowOf(files[size_t(i)]);
                          WINDOWPLACEMENT wp{};
                          wp.length = sizeof wp;
                          // Without a window the rectangle stays all zero, which matches none of
                          // kPlaces and fails the checks below.
                          if (window && GetWindowPlacement(window, &wp)) places[i] = wp.rcNormalPosition;
                      }
                  }),
              0);
    // Compares order as well as names, so a document missing, added or moved fails here.
    EXPECT_EQ(names, files);
    EXPECT_FALSE(readOnly[0]);
    EXPECT_FALSE(readOnly[1]);
    EXPECT_TRUE(readOnly[2]);
    EXPECT_EQ(active, files[1]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i].left, kPlaces[i].left);
        EXPECT_EQ(places[i].top, kPlaces[i].top);
        EXPECT_EQ(places[i].right, kPlaces[i].right);
        EXPECT_EQ(places[i].bottom, kPlaces[i].bottom);
    }
    EXPECT_TRUE(shownMessages.empty());
}

// Broken and huge kept values: nothing opens that was not named, the
// start-up goes on, a new document comes instead.
TEST_F(SessionRun, BrokenSessionValuesStillStart) {
    // Opening the stream replaces the settings written by SetUp. The list mixes malformed entries,
    // 20000 empty ones, a file that does not exist and the name of a folder.
    std::ofstream(settings) << "[LoadSave]\nFlags=" << (0x5AB3 | 0x40) << "\nDocsToReload=\\v2;\\ZZ;;;"
                            << std::string(20000, ';') << "/nowhere/x.rtf!r!r;" << folder.string()
                            << "\nReloadDoc_ToActivate=/nowhere\nDocWndPlacement=x||1||2||three||4\n";
    // A value no run would give, so a callback that never ran is not taken for a result.
    size_t open = 99;
    ASSERT_EQ(Run({}, [&] { open = DocDispatcher()->Documents().size(); }), 0);
    EXPECT_EQ(open, 1u);
}

}  // namespace
}  // namespace vlx
