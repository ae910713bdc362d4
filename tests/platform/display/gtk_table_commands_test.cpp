// The table commands in the real program on the GTK display (test.sh runs
// these inside xvfb-run): a row inserted from the menu bar by keyboard is
// saved, and undoing it gives back the model the file had. Without an X
// server the test skips.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The table rows of a model dump ("rows: N"); -1 without any.
int RowCount(const std::string& dump) {
    const size_t at = dump.find("rows: ");
    return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 6);
}

class GtkDisplayTableCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
        folder = fs::temp_directory_path() / ("vlx-table-" + std::to_string(::getpid()));
        fs::create_directories(folder / "home");
        fs::create_directories(folder / "tmp");
        settings = folder / "Vellumix.ini";
        std::ofstream(settings) << "";
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(folder, error);
    }
    void Start(const std::vector<std::string>& files) {
        pid = fork();
        if (pid == 0) {
            setenv("VLX_DISPLAY", "gtk", 1);
            setenv("HOME", (folder / "home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            setenv("TMPDIR", (folder / "tmp").c_str(), 1);
            setenv("VLX_STARTUP_TRACE", "1", 1);
            if (!freopen((folder / "run.log").c_str(), "w", stderr)) _exit(126);
            std::vector<std::string> args = {VLX_PROGRAM, "-sfn", settings.string(), "-dss"};
            args.insert(args.end(), files.begin(), files.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(VLX_PROGRAM, argv.data());
            _exit(127);
        }
    }
    std::string MainWindow() {
        return Shell(
                "for i in $(seq 300); do w=$(xdotool search --onlyvisible --name '^Vellumix$' 2>/dev/null | head -1);"
                " [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
    }
    bool WaitUntilIdle() {
        for (int i = 0; i < 600; ++i) {
            if (ReadAll(folder / "run.log").find("first idle") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int Wait() {
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    // The model dump of a copy of the file (the program may hold the file
    // itself open), without the name of who saved it last.
    std::string Dump(const fs::path& file) {
        const fs::path copy = folder / "copy.rtf";
        std::error_code error;
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
        std::string dump = Shell(std::string(VLX_TOOL) + " info '" + copy.string() + "' --dump 2>/dev/null");
        const size_t at = dump.find("  last saved by:");
        if (at != std::string::npos) dump.erase(at, dump.find('\n', at) + 1 - at);
        return dump;
    }

    fs::path folder, settings;
    pid_t pid = -1;
};

// The caret goes into the table's first cell with the keyboard; "Insert
// Rows Below" from the Table menu, Ctrl+S: the file has a third row. Ctrl+Z
// and Ctrl+S: the file's model is the one it started with.
TEST_F(GtkDisplayTableCommands, InsertRowsBelowFromTheMenuBarIsSavedAndUndone) {
    const fs::path source = folder / "source.rtf";
    std::ofstream(source) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 before\\par"
                             "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                             "\\trowd\\cellx2000\\cellx4000\\intbl c\\cell d\\cell\\row\\pard "
                             "after\\par}";
    // The file as the program writes it, so that its model reads back the
    // same after a save.
    const fs::path rtf = folder / "table.rtf";
    Shell(std::string(VLX_TOOL) + " convert '" + source.string() + "' '" + rtf.string() + "' 2>/dev/null");
    const std::string original = Dump(rtf);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(RowCount(original), 2) << original;

    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+Home Down; sleep 0.3; xdotool key alt+b; sleep 0.8;"
          " xdotool key b; sleep 0.8; xdotool key ctrl+s; sleep 1.5");
    const std::string inserted = Dump(rtf);
    EXPECT_EQ(RowCount(inserted), 3) << inserted;
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+z; sleep 0.5; xdotool key ctrl+s; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_EQ(Dump(rtf), original);
}

}  // namespace
