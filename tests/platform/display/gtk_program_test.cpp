// The real program on the GTK display under an X server (test.sh runs these
// inside xvfb-run): its main window is found with xdotool and closed the
// way a user closes it, and the process must end with status 0, having
// written its settings file once, or not at all with "-dss". Without an X
// server the tests skip.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros would clash with other headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Whether the log holds the text, waiting up to the seconds given.
bool LogHas(const fs::path& log, const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (ReadAll(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class GtkDisplayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
        folder = fs::temp_directory_path() / ("vlx-program-" + std::to_string(::getpid()));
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
    // environment: further variables of the program, name=value.
    void Start(const std::vector<std::string>& switches, const std::vector<std::string>& environment = {}) {
        pid = fork();
        if (pid == 0) {
            for (const std::string& v : environment) {
                const size_t at = v.find('=');
                setenv(v.substr(0, at).c_str(), v.substr(at + 1).c_str(), 1);
            }
            setenv("VLX_DISPLAY", "gtk", 1);
            setenv("HOME", (folder / "home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            // A temporary folder of the test's own: Safe Copies go there.
            setenv("TMPDIR", (folder / "tmp").c_str(), 1);
            // The start-up's trace tells when the program is idle with its
            // documents shown.
            setenv("VLX_STARTUP_TRACE", "1", 1);
            if (!freopen((folder / "run.log").c_str(), "w", stderr)) _exit(126);
            std::vector<std::string> args = {VLX_PROGRAM, "-sfn", settings.string()};
            args.insert(args.end(), switches.begin(), switches.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(VLX_PROGRAM, argv.data());
            _exit(127);
        }
    }
    // The main window's X id, waiting up to ninety seconds (a loaded
    // machine starts a sanitizer build slowly, the first start after a
    // fresh build slowest).
    // With a project open the caption names it after the program's name.
    std::string MainWindow(const std::string& caption = "^Vellumix$") {
        return Shell("for i in $(seq 900); do w=$(xdotool search --onlyvisible --name '" + caption +
                     "' 2>/dev/null | head -1); [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
    }
    // The rectangle of the last run-log line "<prefix>x y w h": where the
    // start-up trace says a control stands in the main window.
    bool TracedRect(const std::string& prefix, int& x, int& y, int& w, int& h) {
        std::istringstream log(ReadAll(folder / "run.log"));
        std::string line;
        bool found = false;
        while (std::getline(log, line))
            if (line.rfind(prefix, 0) == 0)
                found = std::sscanf(line.c_str() + prefix.size(), "%d %d %d %d", &x, &y, &w, &h) == 4;
        return found;
    }
    // Waits up to thirty seconds for the program to be idle after its
    // start-up, its documents shown.
    bool WaitUntilIdle() {
        for (int i = 0; i < 600; ++i) {
            if (ReadAll(folder / "run.log").find("first idle") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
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
    // The exit status, waiting up to thirty seconds; -1 when it did not end.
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
    // What the desktop's close box does: asks the window to close.
    static void CloseBox(const std::string& id) {
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const Window window = Window(std::stoul(id));
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
        XCloseDisplay(x);
    }

    fs::path folder, settings;
    pid_t pid = -1;
};

TEST_F(GtkDisplayProgram, TheCloseBoxEndsTheProgramAndTheSettingsAreWritten) {
    Start({});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    CloseBox(id);
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_NE(ReadAll(settings).find("[General]"), std::string::npos);
}

TEST_F(GtkDisplayProgram, AltF4EndsTheProgram) {
    Start({});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    EXPECT_FALSE(ReadAll(settings).empty());
}

TEST_F(GtkDisplayProgram, DontSaveSettingsLeavesTheFile) {
    Start({"-dss"});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    CloseBox(id);
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(ReadAll(settings), "");
}

TEST_F(GtkDisplayProgram, DontLoadSettingsDoesNotReadTheMarker) {
    std::ofstream(settings) << "[General]\nHistories=17\n";
    Start({"-dls"});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    CloseBox(id);
    EXPECT_EQ(Wait(), 0);
    // Written from the defaults: the marker read from the file is gone.
    const std::string written = ReadAll(settings);
    EXPECT_NE(written.find("[General]"), std::string::npos);
    EXPECT_EQ(written.find("Histories=17"), std::string::npos);
}

// Runs the program with the start-up trace on the display given, the files
// named; the trace's document lines (caption, view mode, MDI child,
// active), "" when it did not end with status 0.
std::vector<std::string> TracedDocuments(const char* display, const fs::path& folder,
                                         const std::vector<std::string>& files) {
    const fs::path log = folder / (std::string(display) + ".log");
    const pid_t child = fork();
    if (child == 0) {
        setenv("VLX_DISPLAY", display, 1);
        setenv("VLX_STARTUP_TRACE", "quit", 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        // Safe Copies of other runs in the shared temporary folder would
        // stop the start-up with their question.
        fs::create_directories(folder / "tmp");
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        if (!freopen(log.c_str(), "w", stderr)) _exit(126);
        std::vector<std::string> args = {VLX_PROGRAM, "-sfn", (folder / "Vellumix.ini").string(), "-dss"};
        args.insert(args.end(), files.begin(), files.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(VLX_PROGRAM, argv.data());
        _exit(127);
    }
    int status = -1;
    for (int i = 0; i < 400; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (i == 399) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(log));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("vellumix document: ")) lines.push_back(line.substr(19));
    return lines;
}

// A corpus RTF and a text file named on the command line: both open, the
// text file in the plain-text view, the last one named active, the same as
// on the headless display.
TEST_F(GtkDisplayProgram, FilesNamedOnTheCommandLineOpen) {
    // A writable copy: the corpus itself is read-only, which the caption
    // would say.
    const fs::path rtf = folder / "pandoc__link.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__link.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(folder / "notes.txt") << "Some notes\n";
    const std::vector<std::string> files = {rtf.string(), (folder / "notes.txt").string()};
    const std::vector<std::string> shown = TracedDocuments("gtk", folder, files);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].starts_with("pandoc__link.rtf|view 0|mdi child 1|")) << shown[0];
    EXPECT_TRUE(shown[0].ends_with("|active 0")) << shown[0];
    EXPECT_TRUE(shown[1].starts_with("notes.txt|view 2|mdi child 1|")) << shown[1];
    EXPECT_TRUE(shown[1].ends_with("|active 1")) << shown[1];
    EXPECT_EQ(TracedDocuments("headless", folder, files), shown);
}

// What a person does first: open a document, type a line, save it with
// Ctrl+S and quit with Alt+F4. The saved file holds the typed line before
// the old text, and the rest unchanged.
TEST_F(GtkDisplayProgram, ATypedLineIsSavedWithCtrlS) {
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    ASSERT_FALSE(text.empty());
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'A typed line 42x';"
          " xdotool key BackSpace Return; sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    EXPECT_EQ(saved, "A typed line 42\n" + text);
}

// A desktop input method between the keyboard and the program: GTK's
// transliterating Cyrillic one, which holds a letter that may begin a longer
// sequence as its composition and then commits it. What it commits is typed
// and saved; the keys it does not take (Enter) reach the program as keys.
TEST_F(GtkDisplayProgram, TextCommittedByAnInputMethodIsTypedAndSaved) {
    if (Shell("grep -ls '\"cyrillic_translit\"' /usr/lib/*/gtk-3.0/3.0.0/immodules.cache"
              " /usr/lib/gtk-3.0/3.0.0/immodules.cache 2>/dev/null")
                .empty())
        GTEST_SKIP() << "GTK's transliterating input method is not installed";
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    ASSERT_FALSE(text.empty());
    Start({rtf.string()}, {"GTK_IM_MODULE=cyrillic_translit"});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 60 'privet mir'; xdotool key Return; sleep 0.5;"
          " xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    EXPECT_EQ(saved, "\u043F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\n" + text);
}

// The mouse: a click into the text and a typed digit, then a double click
// at the same point and a typed word. The double click selects the word the
// click typed into (the digit with it), so the saved text is the old one
// with exactly that word replaced.
TEST_F(GtkDisplayProgram, AClickAndADoubleClickPutTypedTextWhereThePointerIs) {
    const fs::path rtf = folder / "words.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 ";
    for (int i = 0; i < 300; ++i) body += "word ";
    std::ofstream(rtf) << body << "\\par}";
    const std::string text = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    ASSERT_NE(text.find("word word"), std::string::npos);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    // The middle of the main window lies on the page's text.
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id +
          "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.3; xdotool click 1; sleep 0.5;"
          " xdotool type --delay 40 '7'; sleep 0.8; xdotool click --repeat 2 --delay 80 1; sleep 0.5;"
          " xdotool type --delay 40 'Mouse'; sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    const size_t at = saved.find("Mouse");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_EQ(saved.find('7'), std::string::npos) << "the double click took the word the click typed into";
    std::string back = saved;
    back.replace(at, 5, "word");
    EXPECT_EQ(back, text);
}

// The main menu of the real program: Alt+F opens the File menu and its
// Exit item ends the program, as the close box does.
TEST_F(GtkDisplayProgram, ExitFromTheFileMenuEndsTheProgram) {
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool key alt+f; sleep 0.8; xdotool key x");
    EXPECT_EQ(Wait(), 0);
}

// The first line of a saved file with its runs of spaces made one.
std::string FirstLineWords(const std::string& text) {
    std::string line = text.substr(0, text.find('\n')), out;
    for (char c : line)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Cut and paste of a word with the keys: Ctrl+Shift+Left selects the last
// typed word, Ctrl+X cuts it, Home and Ctrl+V put it at the line's start.
TEST_F(GtkDisplayProgram, AWordIsMovedWithCtrlXAndCtrlV) {
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'first second'; xdotool key Return Up End;"
          " sleep 0.3; xdotool key ctrl+shift+Left; sleep 0.2; xdotool key ctrl+x; sleep 0.5;"
          " xdotool key Home; sleep 0.2; xdotool key ctrl+v; sleep 0.5; xdotool key ctrl+s; sleep 1;"
          " xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    EXPECT_EQ(FirstLineWords(saved), "second first") << saved.substr(0, 80);
}

// The clipboard between the program and another program: text copied in
// the program is read by xclip, and text that xclip holds is pasted.
TEST_F(GtkDisplayProgram, TextGoesToAndComesFromXclip) {
    if (Shell("command -v xclip").empty()) GTEST_SKIP() << "no xclip";
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'Copied text 7'; xdotool key shift+Home;"
          " sleep 0.2; xdotool key ctrl+c; sleep 0.5");
    // xclip asks the program, which must still be running.
    EXPECT_EQ(Shell("timeout 10 xclip -o -selection clipboard 2>/dev/null"), "Copied text 7");

    // xclip takes the clipboard and serves it until it loses it.
    const std::string server =
            Shell("(printf 'from xclip' | xclip -quiet -selection clipboard >/dev/null 2>&1 & echo $!)");
    Shell("sleep 0.5; xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.2; xdotool key End Return; sleep 0.2; xdotool key ctrl+v; sleep 0.5;"
          " xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    if (!server.empty()) Shell("kill " + server + " 2>/dev/null");
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    // The typed words went before the first line's text; the pasted ones
    // make the second line.
    EXPECT_TRUE(saved.starts_with("Copied text 7This is")) << saved.substr(0, 80);
    const size_t second = saved.find('\n') + 1;
    EXPECT_EQ(saved.substr(second, saved.find('\n', second) - second), "from xclip") << saved.substr(0, 80);
}

// The terminate signal leaves a fresh Safe Copy of a changed document,
// private to the user, and the document's own file as it was. (What the
// next start does with it is tested on the headless display.)
TEST_F(GtkDisplayProgram, KillTermLeavesAFreshSafeCopy) {
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    const std::string original = ReadAll(rtf);
    Start({rtf.string()});
    std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'Unsaved words 5'; sleep 0.5");
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(), 128 + SIGTERM);
    EXPECT_EQ(ReadAll(rtf), original);
    std::vector<fs::path> copies;
    for (const auto& e : fs::recursive_directory_iterator(folder / "tmp"))
        if (e.path().extension() == ".vsc") copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(ReadAll(copies[0]).find("Unsaved words 5"), std::string::npos);
    EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Save As in the real program: a new document typed into and saved with
// Ctrl+S brings the save dialog; the name typed there, with Enter, is the
// file that reads back with the text.
TEST_F(GtkDisplayProgram, ANewDocumentIsSavedUnderTheNameTypedInTheSaveDialog) {
    const fs::path target = folder / "named.rtf";
    Start({});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+n; sleep 1; xdotool type --delay 40 'Saved by name'; sleep 0.3;"
          " xdotool key ctrl+s; sleep 1.5; xdotool key ctrl+a; xdotool type --delay 20 '" +
          target.string() + "'; sleep 0.3; xdotool key Return; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    ASSERT_TRUE(fs::exists(target));
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + target.string() + "' 2>/dev/null");
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "Saved by name") << saved;
}

// The rulers: the left-indent marker dragged half an inch right and a click
// on the ruler two inches from the text's start, then Ctrl+S: the saved
// paragraph carries the indent and the stop within one snap step (a
// sixteenth of an inch).
TEST_F(GtkDisplayProgram, TheRulerSetsTheLeftIndentAndAddsATabStop) {
    const fs::path rtf = folder / "ruled.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 A ruled paragraph\\par}";
    // Both rulers shown, both scroll bars.
    std::ofstream(settings) << "[View]\nCtrls=16974081\n[General]\nMeasurements=1\n";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    // The trace names the ruler's place after the first idle refresh.
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix ruler: ", 30));
    const std::string log = ReadAll(folder / "run.log");
    const size_t at = log.find("vellumix ruler: ");
    ASSERT_NE(at, std::string::npos) << log;
    int x = 0, y = 0, inch = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "vellumix ruler: %d %d %d", &x, &y, &inch), 3);
    ASSERT_GT(inch, 40);
    const auto num = [](int v) { return std::to_string(v); };
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool mousemove " + num(x) + " " + num(y) +
          "; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mousemove " + num(x + inch / 4) + " " + num(y) +
          "; sleep 0.2; xdotool mousemove " + num(x + inch / 2) + " " + num(y) +
          "; sleep 0.3; xdotool mouseup 1; sleep 0.5; xdotool mousemove " + num(x + 2 * inch) + " " + num(y - 6) +
          "; sleep 0.3; xdotool click 1; sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = ReadAll(rtf);
    const auto value = [&saved](const std::string& word) {
        for (size_t p = saved.find(word); p != std::string::npos; p = saved.find(word, p + 1)) {
            const size_t digits = p + word.size();
            if (digits < saved.size() &&
                (std::isdigit(static_cast<unsigned char>(saved[digits])) || saved[digits] == '-'))
                return std::atoi(saved.c_str() + digits);
        }
        return -100000;
    };
    EXPECT_NEAR(value("\\li"), 720, 90) << saved;
    EXPECT_NEAR(value("\\tx"), 2880, 90) << saved;
}

// The document window's context menu in the real program, spelling as you
// type off in the settings: a double click selects a word of a table cell,
// a right click on it shows the menu (clipboard, text and table groups) and
// its "Cu&t" item chosen with its key takes the word out of the saved file.
TEST_F(GtkDisplayProgram, AnItemOfTheRightClickMenuChosenWithItsKeyChangesTheSavedFile) {
    std::ofstream(settings) << "[General]\nSCFlags=368\n";
    const fs::path rtf = folder / "cell.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 \\trowd\\cellx9000\\pard\\intbl ";
    for (int i = 0; i < 200; ++i) body += "cellword ";
    std::ofstream(rtf) << body << "\\cell\\row\\pard After the table\\par}";
    const std::string text = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    ASSERT_NE(text.find("cellword cellword"), std::string::npos);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id +
          "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.3; xdotool click --repeat 2 --delay 80 "
          "1;"
          " sleep 0.5; xdotool click 3; sleep 0.8; xdotool key t; sleep 0.5; xdotool key ctrl+s; sleep 1;"
          " xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = ReadAll(rtf);
    EXPECT_NE(saved.find("\\cell"), std::string::npos) << "the table stays";
    const auto count = [](const std::string& s) {
        size_t n = 0;
        for (size_t at = s.find("cellword"); at != std::string::npos; at = s.find("cellword", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(saved), 199u) << "one word was cut";
}

// The rectangles of the menus on the screen: viewable windows that the
// window manager does not frame (override-redirect).
std::vector<XWindowAttributes> ShownPopups() {
    std::vector<XWindowAttributes> popups;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return popups;
    Window root = DefaultRootWindow(x), parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, root, &unused, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                a.height > 30)
                popups.push_back(a);
        }
        XFree(children);
    }
    XCloseDisplay(x);
    return popups;
}

// Shift+F10 in a paragraph opens the menu below the caret's line: read
// through the X server, the menu's top lies below the point clicked on the
// line and within a few lines of it.
TEST_F(GtkDisplayProgram, ShiftF10OpensTheMenuBelowTheCaretLine) {
    const fs::path rtf = folder / "words.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 ";
    for (int i = 0; i < 300; ++i) body += "word ";
    std::ofstream(rtf) << body << "\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    const std::string clickY = Shell("xdotool windowfocus --sync " + id +
                                     " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " + id +
                                     "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.3;"
                                     " xdotool click 1; sleep 0.5; xdotool mousemove $((X + 5)) $((Y + 5)); sleep 0.3;"
                                     " xdotool key shift+F10; sleep 1; echo $((Y + HEIGHT / 2))");
    ASSERT_FALSE(clickY.empty());
    const int y = std::stoi(clickY);
    const std::vector<XWindowAttributes> popups = ShownPopups();
    Shell("xdotool key Escape; sleep 0.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    ASSERT_FALSE(popups.empty()) << "no menu shown";
    bool below = false;
    for (const XWindowAttributes& a : popups) below |= a.y > y && a.y < y + 200;
    EXPECT_TRUE(below) << "menu at " << popups[0].y << ", the line at " << y;
}

// Formatting by hot keys: the first line of a document made by another
// program is selected with the keyboard and made bold, italic, centred,
// indented and bulleted; Ctrl+S saves the formats. As many Ctrl+Z as
// commands, then Ctrl+S, give back the document as the writer writes it
// unchanged.
TEST_F(GtkDisplayProgram, FormattingHotKeysAreSavedAndUndoneOneByOne) {
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path unchanged = folder / "unchanged.rtf";
    Shell(std::string(VLX_TOOL) + " convert '" + rtf.string() + "' '" + unchanged.string() + "' 2>/dev/null");
    auto dump = [](const fs::path& file) {
        // The model, without the name of whoever saved it last.
        std::string text = Shell(std::string(VLX_TOOL) + " info '" + file.string() + "' --dump 2>/dev/null");
        text = text.substr(std::min(text.find("\nparagraphs:"), text.size()));
        if (const size_t at = text.find("\n  last saved by:"); at != std::string::npos)
            text.erase(at, text.find('\n', at + 1) - at);
        return text;
    };
    auto firstPar = [](const std::string& d) {
        const size_t at = d.find("  P0 main:");
        return at == std::string::npos ? std::string() : d.substr(at, d.find("  P1 main:") - at);
    };
    const std::string original = dump(unchanged);
    ASSERT_NE(firstPar(original).find("This is a test"), std::string::npos) << original;
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+Home shift+End; sleep 0.3;"
          " xdotool key --delay 300 ctrl+b ctrl+i ctrl+e ctrl+m ctrl+shift+b; sleep 0.5; xdotool key ctrl+s");
    // The program holds its file open: a copy is read. The save has ended
    // when the copy holds the last format.
    const fs::path copy = folder / "saved.rtf";
    std::string formatted;
    for (int i = 0; i < 20 && formatted.find("list ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fs::copy_file(rtf, copy, fs::copy_options::overwrite_existing);
        formatted = firstPar(dump(copy));
    }
    EXPECT_NE(formatted.find("{bold 1}"), std::string::npos) << formatted;
    EXPECT_NE(formatted.find("{italic 1}"), std::string::npos) << formatted;
    EXPECT_NE(formatted.find("align 1"), std::string::npos) << formatted;
    EXPECT_NE(formatted.find("left "), std::string::npos) << formatted;
    EXPECT_NE(formatted.find("list "), std::string::npos) << formatted;
    Shell("xdotool key --delay 300 ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z; sleep 0.5; xdotool key ctrl+s; sleep 1;"
          " xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(dump(rtf), original);
    if (HasFailure()) std::fprintf(stderr, "%s\n", ReadAll(folder / "run.log").c_str());
}

// The command bars of the real program: a double-clicked word, 14 typed
// into the Font bar's size box and Enter, then the File bar's Save button
// and Exit from the File menu. The start-up's trace tells where the band's
// controls lie in the window.
TEST_F(GtkDisplayProgram, TheSizeBoxAndTheSaveButtonOfTheBandFormatAndSave) {
    const fs::path rtf = folder / "words.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 ";
    for (int i = 0; i < 300; ++i) body += "word ";
    std::ofstream(rtf) << body << "\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    // The centre of a control of the band, from the trace's
    // "vellumix band control: id x y width height".
    const auto centre = [&](int command) {
        const std::string key = "vellumix band control: " + std::to_string(command) + " ";
        for (int i = 0; i < 100; ++i) {
            std::istringstream log(ReadAll(folder / "run.log"));
            std::string line;
            while (std::getline(log, line)) {
                if (line.rfind(key, 0) != 0) continue;
                std::istringstream values(line.substr(key.size()));
                int x = 0, y = 0, w = 0, h = 0;
                values >> x >> y >> w >> h;
                return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::string();
    };
    const std::string size = centre(212200), save = centre(180);
    ASSERT_FALSE(size.empty());
    ASSERT_FALSE(save.empty());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id +
          "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2 + 60)); sleep 0.3;"
          " xdotool click --repeat 2 --delay 80 1; sleep 0.6;"
          " set -- " +
          size +
          "; xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.3; xdotool click 1; sleep 0.4;"
          " xdotool key End BackSpace BackSpace BackSpace BackSpace; xdotool type --delay 60 '14'; xdotool key Return;"
          " sleep 0.6; set -- " +
          save +
          "; xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.3; xdotool click 1;"
          " sleep 1; xdotool key alt+f; sleep 0.8; xdotool key x");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = ReadAll(rtf);
    EXPECT_NE(saved.find("\\fs28"), std::string::npos) << saved.substr(0, 2000);
    EXPECT_NE(saved.find("\\fs48"), std::string::npos);
}

// The status bar's zoom slider: its plus button (found in the window's
// pixels as the rightmost dark vertical stroke in the bar) clicked twice,
// a typed character and Ctrl+S: the saved file is at 120 %.
TEST_F(GtkDisplayProgram, TheZoomSlidersPlusButtonZoomsTheSavedDocument) {
    const fs::path rtf = folder / "zoom.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi\\viewscale100{\\fonttbl{\\f0 Arial;}}\\f0 Zoomed text\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 1");
    // The plus button's stroke: a column of the slider's colour at least
    // five pixels tall in the bottom 40 rows, the rightmost one.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Window window = Window(std::stoul(id));
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    const int rows = std::min(40, attributes.height);
    XImage* image = XGetImage(x, window, 0, attributes.height - rows, unsigned(attributes.width), unsigned(rows),
                              AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int plusX = -1, plusY = -1;
    for (int col = attributes.width - 1; col >= 0 && plusX < 0; --col) {
        int run = 0;
        for (int row = 0; row < rows; ++row) {
            run = (XGetPixel(image, col, row) & 0xFFFFFF) == 0x404040 ? run + 1 : 0;
            if (run >= 5) {
                plusX = col;
                plusY = attributes.height - rows + row - 2;
                break;
            }
        }
    }
    XDestroyImage(image);
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), plusX, plusY, &rootX, &rootY, &child);
    XCloseDisplay(x);
    ASSERT_GE(plusX, 0) << "no plus button in the status bar";
    Shell("xdotool mousemove " + std::to_string(rootX) + " " + std::to_string(rootY) +
          "; sleep 0.3; xdotool click 1; sleep 0.8; xdotool click 1; sleep 0.8; xdotool type --delay 40 'z';"
          " sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = ReadAll(rtf);
    EXPECT_NE(saved.find("\\viewscale120"), std::string::npos) << saved.substr(0, 400);
}

// A start of the program without its own settings file (the per-user
// channel is used then), in the test's private runtime folder; its
// standard error goes to `log`.
pid_t StartShared(const fs::path& folder, const std::vector<std::string>& arguments, const fs::path& log) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("VLX_DISPLAY", "gtk", 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        setenv("VLX_STARTUP_TRACE", "1", 1);
        if (!freopen(log.c_str(), "w", stderr)) _exit(126);
        std::vector<std::string> args = {VLX_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(VLX_PROGRAM, argv.data());
        _exit(127);
    }
    return child;
}

// The exit status of a child within `seconds`; -1 when it still runs.
int WaitFor(pid_t child, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// A second start with a file hands it to the running program and ends at
// once with status 0; the first opens the file. With "-dls" a second start
// runs beside the first.
TEST_F(GtkDisplayProgram, ASecondStartHandsItsFileOverAndEnds) {
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all);
    std::ofstream(folder / "a.rtf") << "{\\rtf1 First file\\par}";
    std::ofstream(folder / "b.rtf") << "{\\rtf1 Second file\\par}";
    pid = StartShared(folder, {(folder / "a.rtf").string()}, folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    const pid_t second = StartShared(folder, {(folder / "b.rtf").string()}, folder / "second.log");
    EXPECT_EQ(WaitFor(second, 20), 0) << ReadAll(folder / "second.log");
    EXPECT_EQ(ReadAll(folder / "second.log").find("first idle"), std::string::npos);
    EXPECT_TRUE(LogHas(folder / "run.log", "vellumix handed over: " + (folder / "b.rtf").string() + "|opened 1", 20));

    const pid_t beside = StartShared(folder, {"-dls", (folder / "b.rtf").string()}, folder / "beside.log");
    // The file is held by the first program: the second asks whether to
    // open a copy, and Enter answers.
    Shell("for i in $(seq 300); do w=$(xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null | head -1);"
          " if [ -n \"$w\" ]; then xdotool windowfocus --sync $w 2>/dev/null; sleep 0.3; xdotool key Return; break; fi;"
          " sleep 0.1; done");
    EXPECT_TRUE(LogHas(folder / "beside.log", "first idle", 30));
    kill(beside, SIGKILL);
    waitpid(beside, nullptr, 0);
    CloseBox(MainWindow());
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}

// A program killed with SIGKILL leaves its channel's socket behind: the
// next start takes the channel over without waiting for the dead one and
// becomes the running program, to which a further start hands its file.
TEST_F(GtkDisplayProgram, AfterAKillTheNextStartTakesTheChannelOver) {
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all);
    std::ofstream(folder / "b.rtf") << "{\\rtf1 Second file\\par}";
    pid = StartShared(folder, {}, folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(), 128 + SIGKILL);
    bool leftOver = false;
    for (const auto& e : fs::directory_iterator(folder / "run" / "vellumix")) leftOver = leftOver || e.is_socket();
    ASSERT_TRUE(leftOver) << "the killed program left no socket";

    pid = StartShared(folder, {}, folder / "again.log");
    EXPECT_TRUE(LogHas(folder / "again.log", "first idle", 90)) << ReadAll(folder / "again.log");
    const pid_t second = StartShared(folder, {(folder / "b.rtf").string()}, folder / "second.log");
    EXPECT_EQ(WaitFor(second, 30), 0) << ReadAll(folder / "second.log");
    EXPECT_EQ(ReadAll(folder / "second.log").find("first idle"), std::string::npos);
    EXPECT_TRUE(LogHas(folder / "again.log", "vellumix handed over: " + (folder / "b.rtf").string() + "|opened 1", 20));
    CloseBox(MainWindow());
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "again.log");
}

// A copy offers rich text beside plain text to other programs.
TEST_F(GtkDisplayProgram, XclipReadsRichTextAndPlainTextOfACopy) {
    if (Shell("command -v xclip").empty()) GTEST_SKIP() << "no xclip";
    Start({});
    std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'Rich words'; xdotool key shift+Home;"
          " sleep 0.2; xdotool key ctrl+c; sleep 0.5");
    EXPECT_EQ(Shell("timeout 10 xclip -o -selection clipboard 2>/dev/null"), "Rich words");
    const std::string rtf = Shell("timeout 10 xclip -o -selection clipboard -t text/rtf 2>/dev/null");
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 40);
    EXPECT_NE(rtf.find("Rich words"), std::string::npos);
    Shell("xdotool key ctrl+z; sleep 0.3");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The caret goes into the table's first cell with the keyboard; "Insert
// Rows Below" from the Table menu, Ctrl+S: the file has a third row. Ctrl+Z
// and Ctrl+S: the file's model is the one it started with.
TEST_F(GtkDisplayProgram, InsertRowsBelowFromTheMenuBarIsSavedAndUndone) {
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
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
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

// The pixels of a window whose colour is exactly rgb (0xRRGGBB): their
// count, the rows holding at least minPerRow of them counted as runs of
// rows (rows up to 16 apart in one run), and their bounding box.
struct TColourPixels {
    int Count = 0;
    int RowRuns = 0;
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
};

TColourPixels ColourPixels(const std::string& id, unsigned long rgb, int minPerRow) {
    TColourPixels found;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return found;
    const Window window = Window(std::stoul(id));
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    XImage* image =
            XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        bool inRun = false;
        int lastCounted = 0;
        for (int row = 0; row < attributes.height; ++row) {
            int inRow = 0;
            for (int col = 0; col < attributes.width; ++col) {
                if ((XGetPixel(image, col, row) & 0xFFFFFF) != rgb) continue;
                ++inRow;
                found.Left = std::min(found.Left, col);
                found.Right = std::max(found.Right, col);
                found.Top = std::min(found.Top, row);
                found.Bottom = std::max(found.Bottom, row);
            }
            found.Count += inRow;
            // Rows a few apart (the gaps inside letters) belong to one run.
            if (inRow >= minPerRow) {
                if (!inRun || row - lastCounted > 16) ++found.RowRuns;
                inRun = true;
                lastCounted = row;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return found;
}

// A heading with blue body text below it: the caret starts in the heading,
// so its collapse box shows; a click on the box hides the body in the
// window's pixels, and Ctrl+S writes the collapsed heading.
TEST_F(GtkDisplayProgram, AClickOnAHeadingsCollapseBoxHidesTheTextBelowItAndTheSavedRtfKeepsIt) {
    const fs::path rtf = folder / "heading.rtf";
    std::string body =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs48 "
            "\\pard\\outlinelevel0\\b Heading\\b0\\par ";
    for (int i = 0; i < 6; ++i) body += "\\pard\\cf1\\b Hidden body text\\b0\\cf0\\par ";
    std::ofstream(rtf) << body << "\\pard\\outlinelevel0 Next heading\\par\\pard End\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 1");
    const TColourPixels blue = ColourPixels(id, 0x0000FF, 1);
    ASSERT_GT(blue.Count, 200) << "the body text is not shown";
    const TColourPixels box = ColourPixels(id, 0xFF0000, 1);
    ASSERT_GE(box.Right, 0) << "no collapse box beside the heading";
    ASSERT_LT(box.Right - box.Left, 40);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x, Window(std::stoul(id)), DefaultRootWindow(x), (box.Left + box.Right) / 2,
                          (box.Top + box.Bottom) / 2, &rootX, &rootY, &child);
    XCloseDisplay(x);
    Shell("xdotool mousemove " + std::to_string(rootX) + " " + std::to_string(rootY) +
          "; sleep 0.3; xdotool click 1; sleep 1; xdotool mousemove 5 5; sleep 0.5");
    EXPECT_LT(ColourPixels(id, 0x0000FF, 1).Count, blue.Count / 20) << "the text below the heading is still shown";
    // The click put the caret into the heading: a typed letter goes there.
    Shell("xdotool type --delay 40 'X'; sleep 0.5; xdotool key ctrl+s; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
    const std::string saved = ReadAll(rtf);
    EXPECT_NE(saved.find("\\collapsedh"), std::string::npos) << saved.substr(0, 600);
    EXPECT_NE(saved.find("XHeading"), std::string::npos);
    EXPECT_NE(saved.find("Hidden body text"), std::string::npos);
}

// The Bullets button's gallery in the real program: a click on its arrow
// part opens the gallery (owner-drawn previews, drawn the first time it
// opens, which takes a while in the checked build: the keys wait until the
// menu loop reports it waits for input), the keys pick its first list, and
// Ctrl+S saves the paragraph with that list.
TEST_F(GtkDisplayProgram, AListPickedFromTheBulletsGalleryIsSaved) {
    const fs::path rtf = folder / "listed.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 A paragraph for a list\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix band control: 9320 ", 30));
    // The split button's two parts, the arrow part last.
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(TracedRect("vellumix band control: 9320 ", x, y, w, h));
    ASSERT_GT(w, 0);
    const auto num = [](int v) { return std::to_string(v); };
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id + "); xdotool mousemove $((X + " + num(x + w / 2) + ")) $((Y + " + num(y + h / 2) +
          ")); sleep 0.3; xdotool click 1");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix menu waits for input", 30)) << ReadAll(folder / "run.log");
    Shell("xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Return; sleep 1.5;"
          " xdotool key ctrl+s; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = ReadAll(rtf);
    EXPECT_NE(saved.find("\\listtable"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;
}

// A word dragged with the mouse (button down on the selected word, moves,
// button up) to the start of the next paragraph, Ctrl+S: the saved file
// shows it moved. Ctrl+Z and Ctrl+S: the file's model is the original.
TEST_F(GtkDisplayProgram, AWordDraggedToTheNextParagraphIsMovedAndUndone) {
    const fs::path source = folder / "source.rtf";
    std::ofstream(source) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Dragged words here\\par "
                             "Target line\\par}";
    const fs::path rtf = folder / "drag.rtf";
    Shell(std::string(VLX_TOOL) + " convert '" + source.string() + "' '" + rtf.string() + "' 2>/dev/null");
    const std::string original = Dump(rtf);
    ASSERT_FALSE(original.empty());

    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix caret: ", 30));
    const std::string log = ReadAll(folder / "run.log");
    int x = 0, y = 0, height = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("vellumix caret: "), "vellumix caret: %d %d %d", &x, &y, &height), 3);
    ASSERT_GT(height, 10);
    const auto num = [](int v) { return std::to_string(v); };
    // Inside "Dragged", then the start of "Target" one line below.
    const int wordX = x + height / 2, wordY = y + height / 2, targetY = wordY + height + height / 4;
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool mousemove " + num(wordX) + " " +
          num(wordY) +
          "; sleep 0.3; xdotool click --repeat 2 --delay 80 1; sleep 0.8; xdotool mousedown 1;"
          " sleep 0.2; xdotool mousemove " +
          num(wordX) + " " + num(wordY + height / 2) + "; sleep 0.2; xdotool mousemove " + num(x + 1) + " " +
          num(targetY - height / 3) + "; sleep 0.2; xdotool mousemove " + num(x + 1) + " " + num(targetY) +
          "; sleep 0.3; xdotool mouseup 1; sleep 0.5; xdotool key ctrl+s; sleep 1.5");
    // The running program holds the file: read a copy of it.
    const fs::path copy = folder / "moved.rtf";
    fs::copy_file(rtf, copy, fs::copy_options::overwrite_existing);
    const std::string moved = Shell(std::string(VLX_TOOL) + " text '" + copy.string() + "' 2>/dev/null");
    // Smart cut and paste is off by default: the word's space stays behind
    // and the drop brings its own.
    EXPECT_EQ(moved, " words here\nDragged Target line");
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+z; sleep 0.5; xdotool key ctrl+s; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_EQ(Dump(rtf), original);
}

// The document bar's buttons as the start-up trace names them: index ->
// the screen point of the button's middle.
std::map<int, std::pair<int, int>> DocBarButtons(const std::string& log) {
    std::map<int, std::pair<int, int>> buttons;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int index = 0, x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(line.c_str(), "vellumix docbar button: %d %d %d %d %d", &index, &x, &y, &w, &h) == 5)
            buttons[index] = {x + w / 2, y + h / 2};
    }
    return buttons;
}

// Two documents open, the second active: a click on the first one's button
// in the document bar makes it active, so the typed letter and Ctrl+S go to
// the first file and the second stays as it was.
TEST_F(GtkDisplayProgram, AClickOnADocumentButtonSwitchesTheDocumentThatIsTypedInto) {
    const fs::path first = folder / "first.rtf", second = folder / "second.rtf";
    std::ofstream(first) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First file\\par}";
    std::ofstream(second) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Second file\\par}";
    const std::string secondBefore = ReadAll(second);
    Start({first.string(), second.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix docbar button: 1 ", 30)) << ReadAll(folder / "run.log");
    const auto buttons = DocBarButtons(ReadAll(folder / "run.log"));
    ASSERT_EQ(buttons.size(), 2u);
    const auto [x, y] = buttons.at(0);
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool mousemove " + std::to_string(x) + " " +
          std::to_string(y) +
          "; sleep 0.3; xdotool click 1; sleep 0.8; xdotool type --delay 40 'Q'; sleep 0.5;"
          " xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_TRUE(Shell(std::string(VLX_TOOL) + " text '" + first.string() + "' 2>/dev/null").starts_with("QFirst file"));
    EXPECT_EQ(ReadAll(second), secondBefore);
}

// Three documents: the third button dragged to the first place reorders
// the documents, the (new) third button dragged far off the bar closes its
// document; the settings written at the end keep the order of what is left.
TEST_F(GtkDisplayProgram, DocumentButtonsAreReorderedAndClosedByDragging) {
    // The documents of the session are kept (the reload option on).
    std::ofstream(settings) << "[LoadSave]\nFlags=" << (0x5AB3 | 0x40) << "\n";
    std::vector<std::string> files;
    for (const char* name : {"alpha.rtf", "beta.rtf", "gamma.rtf"}) {
        const fs::path file = folder / name;
        std::ofstream(file) << "{\\rtf1\\ansi " << name << "\\par}";
        files.push_back(file.string());
    }
    Start(files);
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix docbar button: 2 ", 30)) << ReadAll(folder / "run.log");
    const auto buttons = DocBarButtons(ReadAll(folder / "run.log"));
    ASSERT_EQ(buttons.size(), 3u);
    const auto num = [](int v) { return std::to_string(v); };
    const auto [x0, y0] = buttons.at(0);
    const auto [x2, y2] = buttons.at(2);
    const int left = x0 - (x2 - x0) / 4 + 2;
    const auto drag = [&](int fromX, int fromY, int toX, int toY) {
        return "xdotool mousemove " + num(fromX) + " " + num(fromY) + "; sleep 0.3; xdotool mousedown 1; sleep 0.2;" +
               " xdotool mousemove " + num((fromX + toX) / 2) + " " + num((fromY + toY) / 2) +
               "; sleep 0.2; xdotool mousemove " + num(toX) + " " + num(toY) +
               "; sleep 0.3; xdotool mouseup 1; sleep 0.8; ";
    };
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; " + drag(x2, y2, left, y0) +
          drag(x2, y2, x2, y2 - 300) + "xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string written = ReadAll(settings);
    const size_t at = written.find("DocsToReload=");
    ASSERT_NE(at, std::string::npos) << written;
    const std::string reload = written.substr(at, written.find('\n', at) - at);
    const size_t gamma = reload.find("gamma.rtf"), alpha = reload.find("alpha.rtf");
    EXPECT_NE(gamma, std::string::npos) << reload;
    EXPECT_LT(gamma, alpha) << reload;
    EXPECT_EQ(reload.find("beta.rtf"), std::string::npos) << reload;
}

// The Hot Keys dialog of the real program, opened from the Tools menu:
// Bold gets Ctrl+Shift+F11 (keys in the lists, clicks on the key box and
// the Assign button), the new key makes a selected word bold in the saved
// file, and the settings written at the end hold the user's key.
TEST_F(GtkDisplayProgram, AHotKeyAssignedInTheHotKeysDialogFormatsTheSavedFileAndIsKeptInTheSettings) {
    const fs::path rtf = folder / "keys.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 alpha beta\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    // Tools shares its mnemonic with Format, which opens first; Right goes
    // on to Tools, where Hot Keys is the fifth item from the bottom.
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key alt+o; sleep 0.5; xdotool key Right; sleep 0.5;"
          " xdotool key Up Up Up Up Up; sleep 0.3; xdotool key Return");
    const std::string dialog =
            Shell("for i in $(seq 100); do w=$(xdotool search --onlyvisible --name '^Hot Keys$' 2>/dev/null | head -1);"
                  " [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
    ASSERT_FALSE(dialog.empty()) << ReadAll(folder / "run.log");
    // The dialog's window is its client area: a point of it on the screen.
    auto at = [&](int cx, int cy) {
        Display* x = XOpenDisplay(nullptr);
        Window child = 0;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates(x, Window(std::stoul(dialog)), DefaultRootWindow(x), cx, cy, &rootX, &rootY, &child);
        XCloseDisplay(x);
        return std::to_string(rootX) + " " + std::to_string(rootY);
    };
    // The first category row, Down twice to "Font"; the first command row,
    // Down five times to "Bold"; the new key; Assign; OK (the button row's
    // metrics follow the interface font: a point inside OK at any usual
    // size).
    Shell("sleep 1; xdotool mousemove " + at(60, 34) + " click 1; sleep 0.5; xdotool key Down Down; sleep 0.8;" +
          " xdotool mousemove " + at(260, 44) + " click 1; sleep 0.5; xdotool key Down Down Down Down Down;" +
          " sleep 0.5; xdotool mousemove " + at(400, 316) + " click 1; sleep 0.5; xdotool key ctrl+shift+F11;" +
          " sleep 0.5; xdotool mousemove " + at(373, 342) + " click 1; sleep 0.8; xdotool mousemove " + at(375, 376) +
          " click 1; sleep 1");
    EXPECT_TRUE(Shell("xdotool search --onlyvisible --name '^Hot Keys$' 2>/dev/null").empty()) << "still open";
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+Home ctrl+shift+Right; sleep 0.3; xdotool key ctrl+shift+F11;"
          " sleep 0.5; xdotool key ctrl+s; sleep 1.5");
    const std::string saved = Dump(rtf);
    EXPECT_NE(saved.find("{bold 1}"), std::string::npos) << saved;
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    // Bold (12120) with its keys: Ctrl+Shift+F11 among them.
    const std::string settings = ReadAll(folder / "Vellumix.ini");
    const size_t value = settings.find("HotKeyOverridesEx=582f0000");
    ASSERT_NE(value, std::string::npos) << settings;
    EXPECT_NE(settings.find("057a0000", value), std::string::npos) << settings.substr(value, 80);
}

// "Split" from the View menu of the real program: the window shows the
// page's blue first line twice, once in each pane (the inactive pane may be
// dimmed, so bluish pixels are counted).
TEST_F(GtkDisplayProgram, SplitShowsTwoPanesOfTheSamePage) {
    const fs::path rtf = folder / "split.rtf";
    std::string body =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs48 "
            "\\pard\\cf1 Blue first line of the page\\cf0\\par ";
    for (int i = 0; i < 8; ++i) body += "\\pard Black text below\\par ";
    std::ofstream(rtf) << body << "}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 1");
    // The bluish pixels and the separate runs of rows holding them.
    auto blue = [&id](int& runs) {
        Display* x = XOpenDisplay(nullptr);
        int count = 0;
        runs = 0;
        if (!x) return count;
        const Window window = Window(std::stoul(id));
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        XImage* image =
                XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
        int last = -1000;
        for (int row = 0; image && row < attributes.height; ++row) {
            int inRow = 0;
            for (int col = 0; col < attributes.width; ++col) {
                const unsigned long p = XGetPixel(image, col, row);
                if ((p & 0xFF) > 150 && (p >> 8 & 0xFF) < 90 && (p >> 16 & 0xFF) < 90) ++inRow;
            }
            count += inRow;
            if (inRow >= 3) {
                if (row - last > 16) ++runs;
                last = row;
            }
        }
        if (image) XDestroyImage(image);
        XCloseDisplay(x);
        return count;
    };
    int runsBefore = 0, runsAfter = 0;
    const int before = blue(runsBefore);
    ASSERT_GT(before, 200) << "the blue line is not shown";
    Shell("xdotool key alt+v; sleep 0.5; xdotool key t; sleep 1.5; xdotool mousemove 5 5; sleep 0.5");
    const int after = blue(runsAfter);
    EXPECT_GT(after, before * 3 / 2) << "the first line is not shown in a second pane";
    EXPECT_GE(runsAfter, runsBefore);
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}

// Safe Copies after a crash: with "Safeguard every 1 minute" a changed
// document gets its Safe Copy on the timer; the program is then killed with
// SIGKILL, which leaves it no chance to save anything. The next start offers
// the copy, Enter takes the offer, and Ctrl+S saves the restored text into
// the document's own file.
TEST_F(GtkDisplayProgram, AfterKillKillTheNextStartRestoresTheTypedText) {
    std::ofstream(settings) << "[LoadSave]\nAutoSave=1\n";
    const fs::path rtf = folder / "formatting.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__formatting.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    const std::string original = ReadAll(rtf);
    Start({rtf.string()});
    std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'Kept by the timer 7'");
    // The timer's pass comes within a minute and a few seconds.
    auto safeCopies = [&] {
        std::vector<fs::path> copies;
        for (const auto& e : fs::recursive_directory_iterator(folder / "tmp"))
            if (e.path().extension() == ".vsc") copies.push_back(e.path());
        return copies;
    };
    bool written = false;
    for (int i = 0; i < 900 && !written; ++i) {
        for (const fs::path& copy : safeCopies())
            if (ReadAll(copy).find("Kept by the timer 7") != std::string::npos) written = true;
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(written) << "no Safe Copy within 90 seconds";
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(), 128 + SIGKILL);
    EXPECT_EQ(ReadAll(rtf), original);
    ASSERT_EQ(safeCopies().size(), 1u);

    // The next start asks first ("Confirm"); Enter answers Yes.
    fs::remove(folder / "run.log");
    Start({});
    const std::string question =
            Shell("for i in $(seq 900); do w=$(xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null | head -1);"
                  " [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
    ASSERT_FALSE(question.empty());
    Shell("sleep 1; xdotool windowfocus --sync " + question + " 2>/dev/null; sleep 0.3; xdotool key Return");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    id = MainWindow();
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool key ctrl+s");
    // The restored document is saved before the program is asked to end
    // (a loaded machine saves slowly; Alt+F4 on an unsaved document asks).
    // The program holds its file open, so only the bytes can be watched here.
    bool changed = false;
    for (int i = 0; i < 600 && !changed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        changed = ReadAll(rtf) != original;
    }
    EXPECT_TRUE(changed) << "Ctrl+S saved nothing within 30 seconds; the run log:\n" << ReadAll(folder / "run.log");
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    EXPECT_TRUE(saved.starts_with("Kept by the timer 7")) << saved;
    // The saved document's Safe Copy is gone.
    EXPECT_TRUE(safeCopies().empty());
}

}  // namespace

// A project names two documents, the second marked active: both open with
// the second active; a footnote inserted with its hot key and "Save All"
// from the File menu save only that document, and the unchanged project
// file keeps its bytes.
TEST_F(GtkDisplayProgram, AProjectOpensItsDocumentsAndSaveAllKeepsANewFootnote) {
    const fs::path first = folder / "first.rtf", second = folder / "second.rtf", project = folder / "pair.vdpr";
    std::ofstream(first) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First file\\par}";
    std::ofstream(second) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Second file\\par}";
    std::ofstream(project, std::ios::binary) << first.string() << "\r\n*" << second.string();
    const std::string firstBefore = ReadAll(first), projectBefore = ReadAll(project);
    Start({project.string()});
    const std::string id = MainWindow("^Vellumix - \\[Project");
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    // "Save All" takes the first free letter of its caption, "v", since
    // "Close All" holds "l".
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.5; xdotool key ctrl+End; sleep 0.3; xdotool key ctrl+alt+f; sleep 0.8;"
          " xdotool type --delay 40 'Noted here'; sleep 0.5; xdotool key alt+f; sleep 0.6; xdotool key v;"
          " sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = ReadAll(second);
    EXPECT_NE(saved.find("\\footnote"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Noted here"), std::string::npos) << saved;
    EXPECT_EQ(ReadAll(first), firstBefore);
    EXPECT_EQ(ReadAll(project), projectBefore);
}

// "Tile Vertically" from the Window menu puts the two documents side by
// side: the green text of one and the purple text of the other (colours
// that no bar uses) show at once, one beside the other.
TEST_F(GtkDisplayProgram, TileVerticallyShowsBothDocumentsSideBySide) {
    const fs::path green = folder / "green.rtf", purple = folder / "purple.rtf";
    std::ofstream(green) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}\\f0\\fs48\\cf1 "
                            "GREEN GREEN\\par}";
    std::ofstream(purple)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red160\\green0\\blue160;}\\f0\\fs48\\cf1 "
               "PURPLE PURPLE\\par}";
    Start({green.string(), purple.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.5; xdotool key alt+w; sleep 0.6; xdotool key v;"
          " sleep 2.5");
    const TColourPixels greenText = ColourPixels(id, 0x008000, 1), purpleText = ColourPixels(id, 0xA000A0, 1);
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    ASSERT_GT(greenText.Count, 50) << "the green document is not shown";
    ASSERT_GT(purpleText.Count, 50) << "the purple document is not shown";
    EXPECT_TRUE(greenText.Right < purpleText.Left || purpleText.Right < greenText.Left)
            << "green " << greenText.Left << ".." << greenText.Right << ", purple " << purpleText.Left << ".."
            << purpleText.Right;
}

// "Save Project As..." writes the open project under the name typed in the
// save dialog: its documents one a line with CR LF, the active one marked
// with "*"; the project it came from keeps its bytes.
TEST_F(GtkDisplayProgram, SaveProjectAsWritesTheProjectsDocuments) {
    const fs::path first = folder / "first.rtf", second = folder / "second.rtf", project = folder / "pair.vdpr",
                   copy = folder / "copy.vdpr";
    std::ofstream(first) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First file\\par}";
    std::ofstream(second) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Second file\\par}";
    const std::string lines = first.string() + "\r\n*" + second.string();
    std::ofstream(project, std::ios::binary) << lines;
    Start({project.string()});
    const std::string id = MainWindow("^Vellumix - \\[Project");
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.5; xdotool key alt+f; sleep 0.6; xdotool key j; sleep 0.6; xdotool key a; sleep 1.5;"
          " xdotool key ctrl+a; xdotool type --delay 20 '" +
          copy.string() + "'; sleep 0.3; xdotool key Return; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_EQ(ReadAll(copy), lines);
    EXPECT_EQ(ReadAll(project), lines);
}

namespace {

// The pixels of a PNG file that vlxtool wrote (8-bit RGB, no row filters),
// as 0xRRGGBB rows; empty when it is not such a file.
std::vector<uint32_t> ReadToolPng(const fs::path& file, int& width, int& height) {
    const std::string bytes = ReadAll(file);
    const auto be32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    std::string data;
    width = height = 0;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t size = be32(at);
        if (size > bytes.size() - at - 12) return {};
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR" && size >= 13) {
            width = int(be32(at + 8));
            height = int(be32(at + 12));
            if (bytes[at + 16] != 8 || bytes[at + 17] != 2) return {};
        } else if (type == "IDAT") {
            data += bytes.substr(at + 8, size);
        }
        at += size + 12;
    }
    if (width <= 0 || height <= 0 || width > 8000 || height > 8000) return {};
    const size_t stride = size_t(width) * 3 + 1;
    std::vector<uint8_t> raw(stride * size_t(height));
    uLongf length = uLongf(raw.size());
    if (uncompress(raw.data(), &length, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())) != Z_OK ||
        length != raw.size())
        return {};
    // The rows' filters undone (a PNG writer chooses one per row).
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + size_t(y) * stride + 1;
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        const uint8_t filter = row[-1];
        if (filter > 4) return {};
        for (size_t i = 0; i + 1 < stride; ++i) {
            const int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
            int predicted = 0;
            if (filter == 1) predicted = a;
            if (filter == 2) predicted = b;
            if (filter == 3) predicted = (a + b) / 2;
            if (filter == 4) {
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            row[i] = uint8_t(row[i] + predicted);
        }
        row[-1] = 0;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raw.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                    uint32_t(row[1 + 3 * x]) << 16 | uint32_t(row[2 + 3 * x]) << 8 | row[3 + 3 * x];
    }
    return pixels;
}

}  // namespace

// A corpus document scrolled by a click on the down arrow of its window's
// vertical scroll bar: the view's pixels on the X server are those of the
// same document painted without a window (vlxtool view) at the origin one
// arrow step further down. The caret's few pixels are left out.
TEST_F(GtkDisplayProgram, AClickOnTheScrollBarShowsTheSamePixelsAsARenderingAtTheNewOrigin) {
    std::ofstream(settings) << "[General]\nSCFlags=368\n";
    const fs::path rtf = folder / "lorem.rtf";
    // A writable copy for the program (which keeps it locked), the corpus
    // file for the painting without a window.
    const std::string corpus = std::string(VLX_CORPUS) + "/rtf/formatcorpus__lorem-ipsum.rtf";
    fs::copy_file(corpus, rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix down arrow:", 10)) << ReadAll(folder / "run.log");
    const std::string log = ReadAll(folder / "run.log");
    int left = 0, top = 0, width = 0, height = 0, zoom = 0, mode = 0, originX = 0, originY = 0, ui = 0;
    int caretX = 0, caretY = 0, caretHeight = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("vellumix view:"),
                          "vellumix view: %d %d %d %d zoom %d mode %d origin %d %d ui %d caret %d %d %d", &left, &top,
                          &width, &height, &zoom, &mode, &originX, &originY, &ui, &caretX, &caretY, &caretHeight),
              12);
    int arrowX = 0, arrowY = 0, step = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("vellumix down arrow:"), "vellumix down arrow: %d %d step %d", &arrowX,
                          &arrowY, &step),
              3);
    ASSERT_GT(step, 0);
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.5; xdotool mousemove " + std::to_string(arrowX) +
          " " + std::to_string(arrowY) + " click 1; sleep 0.3; xdotool mousemove 5 5; sleep 1.5");

    // The view as the X server shows it.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XImage* image =
            XGetImage(x, DefaultRootWindow(x), left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> shown(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            shown[size_t(row) * size_t(width) + size_t(col)] = uint32_t(XGetPixel(image, col, row) & 0xFFFFFF);
    XDestroyImage(image);
    XCloseDisplay(x);

    // The same document painted at the new origin.
    const fs::path png = folder / "view.png";
    const std::string painted = Shell(
            std::string(VLX_TOOL) + " view '" + corpus + "' '" + png.string() + "' " + std::to_string(width) + " " +
            std::to_string(height) + " " + std::to_string(originX) + " " + std::to_string(originY + step) + " --zoom " +
            std::to_string(zoom) + " --mode " + std::to_string(mode) + " --ui-font " + std::to_string(ui));
    EXPECT_EQ(painted, "origin: " + std::to_string(originX) + " " + std::to_string(originY + step));
    int pngWidth = 0, pngHeight = 0;
    const std::vector<uint32_t> rendered = ReadToolPng(png, pngWidth, pngHeight);
    ASSERT_EQ(pngWidth, width);
    ASSERT_EQ(pngHeight, height);
    ASSERT_EQ(rendered.size(), shown.size());
    // The caret moved up with the text by one step.
    const int caretTop = caretY - step;
    int differences = 0, firstX = -1, firstY = -1;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            if (col >= caretX - 3 && col <= caretX + 4 && row >= caretTop - 2 && row <= caretTop + caretHeight + 2)
                continue;
            const size_t i = size_t(row) * size_t(width) + size_t(col);
            if (shown[i] == rendered[i]) continue;
            if (differences++ == 0) firstX = col, firstY = row;
        }
    EXPECT_EQ(differences, 0) << "first at " << firstX << ", " << firstY;
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}

// The writing-target panel of the status bar, configured in the settings:
// a click opens the Writing Target dialog, the keys set a target of 10
// words, ten typed words reach it and the panel's pixels show the reached
// green.
TEST_F(GtkDisplayProgram, TenWordsTypedReachATargetSetThroughTheStatusBar) {
    std::ofstream(settings) << "[View]\nSBarPanels3=" << (0x1FC075 | (1 << 13)) << "\n";
    const fs::path rtf = folder / "target.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Start\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix status panel: 13 ", 30)) << ReadAll(folder / "run.log");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(TracedRect("vellumix status panel: 13 ", x, y, w, h));
    ASSERT_GT(w, 0);
    const auto num = [](int v) { return std::to_string(v); };
    // The dialog: the box checked, 10 in the amount, "words" (the last
    // unit), Enter for OK; then ten words at the end of the text.
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id + "); xdotool mousemove $((X + " + num(x + w / 2) + ")) $((Y + " + num(y + h / 2) +
          ")); sleep 0.3; xdotool click 1; sleep 1.5; xdotool key space; sleep 0.2; xdotool key Tab; sleep 0.2;"
          " xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace; xdotool type --delay 60 '10';"
          " sleep 0.2; xdotool key Tab; sleep 0.2; xdotool key End; sleep 0.2; xdotool key Return; sleep 1;"
          " xdotool key ctrl+End; xdotool type --delay 40 ' one two three four five six seven eight nine ten';"
          " sleep 1.5; xdotool mousemove $((X + 20)) $((Y + 300)); sleep 0.8");
    // The panel, read back from the window with the pointer away (a hovered
    // panel is tinted): mostly the reached green (the blink phase shows a
    // lighter one).
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XImage* image = XGetImage(display, Window(std::stoul(id)), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int green = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned long pixel = XGetPixel(image, col, row) & 0xFFFFFF;
            if (pixel == 0x00D000 || pixel == 0x00F000) ++green;
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    EXPECT_GT(green, w * h / 3) << "the panel is not green: " << green << " of " << w * h;
    Shell("xdotool key alt+F4; sleep 1; xdotool key n");
    Wait();
}

// Quick marks: three lone presses of Ctrl open the quick-mark dialog, where
// 1 marks the caret's place at the document's start. Ctrl+End leaves it and
// Ctrl+1 comes back, so the typed letter lands at the start. Without the
// dialog the 1 would be typed and the letter would end the text.
TEST_F(GtkDisplayProgram, ThreeCtrlPressesMarkAPlaceThatCtrlOneReturnsTo) {
    const fs::path rtf = folder / "marks.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First paragraph\\par Second paragraph\\par}";
    const std::string text = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    ASSERT_EQ(text, "First paragraph\nSecond paragraph");
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key --delay 120 ctrl ctrl ctrl; sleep 1; xdotool key 1; sleep 0.8;"
          " xdotool key ctrl+End; sleep 0.3; xdotool key ctrl+1; sleep 0.5; xdotool type --delay 40 'Q';"
          " sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = Shell(std::string(VLX_TOOL) + " text '" + rtf.string() + "' 2>/dev/null");
    EXPECT_EQ(saved, "Q" + text);
}

// With spelling as you type on (the default) and no checker for German, a
// right click on a German word shows the menu that says so; English, the
// language used last, chosen from its "&Language" submenu with the keys,
// becomes that word's language in the saved file and the others keep
// German.
TEST_F(GtkDisplayProgram, ALanguageChosenOnTheNoCheckerMenuIsSavedAsTheWordsLanguage) {
    std::ofstream(settings) << "[LangHistory]\nCount=1\nA=1033\n";
    const fs::path rtf = folder / "german.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48\\lang1031 ";
    for (int i = 0; i < 120; ++i) body += "Donaudampfschifffahrt ";
    std::ofstream(rtf) << body << "\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id +
          "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.3; xdotool click 3; sleep 0.8;"
          " xdotool key l; sleep 0.5; xdotool key Return; sleep 0.5; xdotool key ctrl+s; sleep 1; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = ReadAll(rtf);
    // One word in English, the others still German.
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = saved.find(what); at != std::string::npos; at = saved.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\\lang1033"), 1u) << saved;
    EXPECT_EQ(count("{\\lang1033 Donaudampfschifffahrt}"), 1u) << saved;
    EXPECT_LT(saved.find("\\lang1031 Donaudampfschifffahrt"), saved.find("\\lang1033"));
    EXPECT_EQ(count("Donaudampfschifffahrt"), 120u);
    // The language history is kept in the settings.
    const std::string written = ReadAll(settings);
    EXPECT_NE(written.find("[LangHistory]"), std::string::npos) << written;
    EXPECT_NE(written.find("A=1033"), std::string::npos) << written;
}

// The main window with a corpus RTF and a text file, as the X server shows
// it (its menu bar and client area, the desktop drawing the frame), has the
// pixels that a headless run of the same files paints at the same size,
// but for the blinking caret.
TEST_F(GtkDisplayProgram, TheMainWindowShowsThePixelsOfAHeadlessRun) {
    // Both runs on a screen of the X server's size, the main window in the
    // same place.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const std::string screen = std::to_string(DisplayWidth(x, DefaultScreen(x))) + "x" +
                               std::to_string(DisplayHeight(x, DefaultScreen(x)));
    std::ofstream(settings) << "[General]\nSCFlags=368\n[MainWnd]\nState=0\nx_" << screen << "=40\ny_" << screen
                            << "=30\ncx_" << screen << "=1000\ncy_" << screen << "=720\n";
    // The desktop's interface font is the one the headless display reports.
    fs::create_directories(folder / "config" / "gtk-3.0");
    std::ofstream(folder / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-font-name=Segoe UI 9\n";
    const fs::path rtf = folder / "pandoc__link.rtf";
    fs::copy_file(fs::path(VLX_CORPUS) / "rtf" / "pandoc__link.rtf", rtf);
    fs::permissions(rtf, fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(folder / "notes.txt") << "Some notes\n";
    const std::vector<std::string> files = {rtf.string(), (folder / "notes.txt").string()};
    const auto shownRect = [](const std::string& log, int& x, int& y, int& w, int& h) {
        const size_t at = log.find("vellumix shown:");
        return at != std::string::npos &&
               std::sscanf(log.c_str() + at, "vellumix shown: %d %d %d %d", &x, &y, &w, &h) == 4;
    };

    // The headless run's image.
    const fs::path png = folder / "headless.png";
    setenv("VLX_HEADLESS_SCREEN", screen.c_str(), 1);
    setenv("VLX_STARTUP_SNAPSHOT", png.c_str(), 1);
    const std::vector<std::string> headless = TracedDocuments("headless", folder, files);
    unsetenv("VLX_STARTUP_SNAPSHOT");
    unsetenv("VLX_HEADLESS_SCREEN");
    ASSERT_EQ(headless.size(), 2u) << ReadAll(folder / "headless.log");
    int hx = 0, hy = 0, hw = 0, hh = 0;
    ASSERT_TRUE(shownRect(ReadAll(folder / "headless.log"), hx, hy, hw, hh)) << ReadAll(folder / "headless.log");
    int pngWidth = 0, pngHeight = 0;
    const std::vector<uint32_t> painted = ReadToolPng(png, pngWidth, pngHeight);
    ASSERT_EQ(painted.size(), size_t(pngWidth) * size_t(pngHeight)) << "not an RGB picture";
    ASSERT_GE(pngWidth, hx + hw);
    ASSERT_GE(pngHeight, hy + hh);

    // The program on the X server.
    setenv("VLX_STARTUP_SNAPSHOT", (folder / "gtk.png").c_str(), 1);
    Start(files);
    unsetenv("VLX_STARTUP_SNAPSHOT");
    ASSERT_TRUE(WaitUntilIdle()) << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix shown:", 10));
    int gx = 0, gy = 0, gw = 0, gh = 0;
    ASSERT_TRUE(shownRect(ReadAll(folder / "run.log"), gx, gy, gw, gh));
    EXPECT_EQ(gw, hw);
    EXPECT_EQ(gh, hh);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string id = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                 " 2>/dev/null | while read w; do "
                                 "eval $(xdotool getwindowgeometry --shell $w); [ \"$WIDTH\" = " +
                                 std::to_string(gw) + " ] && echo $w && break; done");
    ASSERT_FALSE(id.empty()) << "no window of the shown size";
    XImage* image = XGetImage(x, Window(std::stoul(id)), 0, 0, unsigned(gw), unsigned(gh), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Left out: the caret, which blinks, and the file-type icons of the
    // document bar's buttons, which the desktop's icon theme gives.
    std::vector<std::array<int, 4>> skipped;
    int windowX = 0, windowY = 0;
    {
        const std::string geometry = Shell("xdotool getwindowgeometry --shell " + id + " | grep -E '^(X|Y)='");
        std::sscanf(geometry.c_str(), "X=%d\nY=%d", &windowX, &windowY);
    }
    std::istringstream lines(ReadAll(folder / "run.log"));
    for (std::string line; std::getline(lines, line);) {
        int i = 0, bx = 0, by = 0, bw = 0, bh = 0;
        if (std::sscanf(line.c_str(), "vellumix caret: %d %d %d", &bx, &by, &bh) == 3)
            skipped.push_back({bx - windowX - 2, by - windowY - 2, 5, bh + 4});
        else if (std::sscanf(line.c_str(), "vellumix docbar button: %d %d %d %d %d", &i, &bx, &by, &bw, &bh) == 5)
            skipped.push_back({bx - windowX, by - windowY, bh, bh});
    }
    const auto isSkipped = [&](int col, int row) {
        for (const auto& r : skipped)
            if (col >= r[0] && col < r[0] + r[2] && row >= r[1] && row < r[1] + r[3]) return true;
        return false;
    };
    int differences = 0, firstX = -1, firstY = -1;
    for (int row = 0; row < std::min(gh, hh); ++row)
        for (int col = 0; col < std::min(gw, hw); ++col) {
            if (isSkipped(col, row)) continue;
            const uint32_t shown = uint32_t(XGetPixel(image, col, row) & 0xFFFFFF);
            const uint32_t headlessPixel = painted[size_t(hy + row) * size_t(pngWidth) + size_t(hx + col)] & 0xFFFFFF;
            if (shown == headlessPixel) continue;
            if (differences++ == 0) firstX = col, firstY = row;
        }
    XDestroyImage(image);
    XCloseDisplay(x);
    EXPECT_EQ(differences, 0) << "first at " << firstX << ", " << firstY;
    EXPECT_EQ(skipped.size(), 3u) << "the caret and two document buttons";
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}

// A table's column border dragged half an inch right with the mouse
// (button down on the border, moves, button up), Ctrl+S: the saved file's
// first cell ends half an inch further right, the second where it did.
TEST_F(GtkDisplayProgram, AColumnBorderDraggedWithTheMouseMovesTheCellEdgeInTheSavedFile) {
    const fs::path source = folder / "source.rtf";
    std::ofstream(source) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 "
                             "\\trowd\\trgaph0\\trleft0\\cellx2880\\cellx5760\\pard\\intbl a\\cell b\\cell\\row "
                             "\\pard Below\\par}";
    const fs::path rtf = folder / "table.rtf";
    Shell(std::string(VLX_TOOL) + " convert '" + source.string() + "' '" + rtf.string() + "' 2>/dev/null");
    ASSERT_NE(ReadAll(rtf).find("\\cellx2880"), std::string::npos);
    // The rulers shown: the trace gives the pixels of an inch.
    std::ofstream(settings) << "[View]\nCtrls=16974081\n[General]\nMeasurements=1\n";

    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix ruler: ", 30)) << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix view: ", 30));
    const std::string log = ReadAll(folder / "run.log");
    // The ruler's left-indent marker stands at the first cell's left edge;
    // the view gives the caret's line in the row.
    int rulerX = 0, rulerY = 0, inch = 0, viewX = 0, viewY = 0, width = 0, viewHeight = 0, caretX = 0, caretY = 0,
        height = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("vellumix ruler: "), "vellumix ruler: %d %d %d", &rulerX, &rulerY,
                          &inch),
              3);
    ASSERT_EQ(std::sscanf(log.c_str() + log.rfind("vellumix view: "),
                          "vellumix view: %d %d %d %d zoom %*d mode %*d origin %*d %*d ui %*d caret %d %d %d", &viewX,
                          &viewY, &width, &viewHeight, &caretX, &caretY, &height),
              7);
    ASSERT_GT(inch, 20);
    const auto num = [](int v) { return std::to_string(v); };
    // The border two inches right of the row's left edge, halfway down the
    // row.
    const int borderX = rulerX + 2 * inch, borderY = viewY + caretY + height / 2, toX = borderX + inch / 2;
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool mousemove " + num(borderX) + " " +
          num(borderY) + "; sleep 0.4; xdotool mousedown 1; sleep 0.2; xdotool mousemove " + num(borderX + inch / 6) +
          " " + num(borderY) + "; sleep 0.2; xdotool mousemove " + num(borderX + inch / 3) + " " + num(borderY) +
          "; sleep 0.2; xdotool mousemove " + num(toX) + " " + num(borderY) +
          "; sleep 0.3; xdotool mouseup 1; sleep 0.5; xdotool key ctrl+s; sleep 1.5; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string saved = ReadAll(rtf);
    EXPECT_EQ(saved.find("\\cellx2880"), std::string::npos) << saved;
    const size_t first = saved.find("\\cellx");
    ASSERT_NE(first, std::string::npos) << saved;
    // Snapped to the ruler's grid: within a tenth of an inch.
    EXPECT_NEAR(std::atoi(saved.c_str() + first + 6), 2880 + 720, 144) << saved;
    EXPECT_NE(saved.find("\\cellx5760"), std::string::npos) << saved;
}

// The caret entering a table brings up the Table bar, with its accent strip
// and its buttons drawn; its Gridlines button switches the gridlines off,
// as the settings written at the end show.
TEST_F(GtkDisplayProgram, TheTableBarAppearsWhenTheCaretEntersATableAndItsButtonsWork) {
    std::ofstream(settings) << "[View]\nFlags=" << 0xA326 << "\n";
    const fs::path rtf = folder / "table.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Start\\par"
                          "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard End\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    const std::string gridlines = "vellumix band control: 16100 ";
    EXPECT_EQ(ReadAll(folder / "run.log").find(gridlines), std::string::npos) << "the bar shows outside the table";
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; xdotool key Down");
    ASSERT_TRUE(LogHas(folder / "run.log", gridlines, 10)) << ReadAll(folder / "run.log");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(TracedRect("vellumix band control: 16000 ", x, y, w, h));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The accent strip above the first button, and the button's picture.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XImage* image =
            XGetImage(display, Window(std::stoul(id)), x, y - 1, unsigned(w), unsigned(h + 1), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, w / 2, 0) & 0xFFFFFF, 0xFF8090u);
    int drawn = 0;
    for (int row = 1; row <= h; ++row)
        for (int col = 0; col < w; ++col)
            if ((XGetPixel(image, col, row) & 0xFF) < 0xC0) ++drawn;
    XDestroyImage(image);
    XCloseDisplay(display);
    EXPECT_GT(drawn, 20) << "the Table properties button shows no picture";
    ASSERT_TRUE(TracedRect(gridlines, x, y, w, h));
    Shell("eval $(xdotool getwindowgeometry --shell " + id + "); xdotool mousemove $((X + " +
          std::to_string(x + w / 2) + ")) $((Y + " + std::to_string(y + h / 2) +
          ")); sleep 0.3; xdotool click 1; sleep 0.8; xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    const std::string written = ReadAll(settings);
    const size_t view = written.find("[View]");
    ASSERT_NE(view, std::string::npos);
    const size_t flags = written.find("\nFlags=", view);
    ASSERT_NE(flags, std::string::npos);
    EXPECT_EQ(std::stoi(written.substr(flags + 7)), 0xA326 & ~0x4);
}

// A double-clicked word that the text holds many times: the status bar's
// context panel appears at its left with the report on its light yellow.
TEST_F(GtkDisplayProgram, ADoubleClickedWordsInstancesAreReportedInTheStatusBar) {
    const fs::path rtf = folder / "words.rtf";
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 ";
    for (int i = 0; i < 300; ++i) body += "word ";
    std::ofstream(rtf) << body << "\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix status panel: 0 ", 30)) << ReadAll(folder / "run.log");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(TracedRect("vellumix status panel: 0 ", x, y, w, h));
    const auto yellowPixels = [&] {
        Display* display = XOpenDisplay(nullptr);
        XImage* image = XGetImage(display, Window(std::stoul(id)), 0, y, 300, unsigned(h), AllPlanes, ZPixmap);
        int yellow = 0;
        for (int row = 0; image && row < h; ++row)
            for (int col = 0; col < 300; ++col)
                if ((XGetPixel(image, col, row) & 0xFFFFFF) == 0xFFFFC0) ++yellow;
        if (image) XDestroyImage(image);
        XCloseDisplay(display);
        return yellow;
    };
    EXPECT_EQ(yellowPixels(), 0);
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3; eval $(xdotool getwindowgeometry --shell " +
          id +
          "); xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.3;"
          " xdotool click --repeat 2 --delay 80 1; sleep 2");
    EXPECT_GT(yellowPixels(), 300 * h / 4);
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0);
}

namespace {

// Another program on the desktop (vlx_drag_peer): its source window drags
// the payload, its target window writes what it received to a file. Ended
// with its record.
struct TDragPeer {
    pid_t Pid = -1;
    std::string Window;  // the named window's id; empty when it never showed
    ~TDragPeer() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
};

std::unique_ptr<TDragPeer> StartDragPeer(const fs::path& folder, const std::string& payload, const fs::path& received,
                                         const std::string& window) {
    auto peer = std::make_unique<TDragPeer>();
    peer->Pid = fork();
    if (peer->Pid == 0) {
        if (!freopen((folder / "peer.log").c_str(), "w", stderr)) _exit(126);
        execl(VLX_DRAG_PEER, VLX_DRAG_PEER, payload.c_str(), received.c_str(), "900", "100", nullptr);
        _exit(127);
    }
    if (peer->Pid > 0)
        peer->Window = Shell("for i in $(seq 300); do w=$(xdotool search --onlyvisible --name '^" + window +
                             "$' 2>/dev/null | head -1); [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
    return peer;
}

}  // namespace

// Another program beside the main window (vlx_drag_peer, a GTK drag source
// and drop target): text it drags onto the start of the second paragraph
// is inserted there; the word "Dragged", selected and dragged out onto the
// other program's target window, arrives there as a move and leaves the
// saved document; "words" dragged out with Ctrl arrives as a copy and stays.
TEST_F(GtkDisplayProgram, TextDraggedInFromAnotherProgramIsSavedAndAWordDraggedOutArrivesThere) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const std::string screen = std::to_string(DisplayWidth(x, DefaultScreen(x))) + "x" +
                               std::to_string(DisplayHeight(x, DefaultScreen(x)));
    XCloseDisplay(x);
    // The main window on the left, the other program's windows right of it.
    std::ofstream(settings) << "[MainWnd]\nState=0\nx_" << screen << "=0\ny_" << screen << "=0\ncx_" << screen
                            << "=800\ncy_" << screen << "=700\n";
    const fs::path source = folder / "source.rtf";
    std::ofstream(source) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Dragged words here\\par "
                             "Target line\\par}";
    const fs::path rtf = folder / "drag.rtf";
    Shell(std::string(VLX_TOOL) + " convert '" + source.string() + "' '" + rtf.string() + "' 2>/dev/null");

    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix caret: ", 30));
    const std::string log = ReadAll(folder / "run.log");
    int cx = 0, cy = 0, height = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("vellumix caret: "), "vellumix caret: %d %d %d", &cx, &cy, &height),
              3);
    ASSERT_GT(height, 10);

    const fs::path received = folder / "received.txt";
    auto peer = StartDragPeer(folder, "Peer text ", received, "Peer target");
    ASSERT_GT(peer->Pid, 0);
    ASSERT_FALSE(peer->Window.empty()) << ReadAll(folder / "peer.log");
    const auto num = [](int v) { return std::to_string(v); };
    const int wordX = cx + height / 2, wordY = cy + height / 2, targetY = wordY + height + height / 4;

    // In: from the middle of the peer's source window to the start of "Target".
    Shell("sleep 0.5; xdotool mousemove 1000 160; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mousemove 1015 "
          "175; sleep 0.2; xdotool mousemove 700 " +
          num(targetY) + "; sleep 0.3; xdotool mousemove " + num(cx + 2) + " " + num(targetY) +
          "; sleep 0.3; xdotool mousemove " + num(cx + 1) + " " + num(targetY) +
          "; sleep 0.5; xdotool mouseup 1; sleep 1; xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool key ctrl+s; sleep 1.5");
    fs::copy_file(rtf, folder / "in.rtf", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Shell(std::string(VLX_TOOL) + " text '" + (folder / "in.rtf").string() + "' 2>/dev/null"),
              "Dragged words here\nPeer text Target line");

    // Out: "Dragged" selected by a double click, dragged to the peer's target window.
    Shell("xdotool mousemove " + num(wordX) + " " + num(wordY) +
          "; sleep 0.3; xdotool click --repeat 2 --delay 80 1; sleep 0.8; xdotool mousedown 1; sleep 0.2;"
          " xdotool mousemove " +
          num(wordX) + " " + num(wordY + height / 2) + "; sleep 0.2; xdotool mousemove 600 " + num(wordY) +
          "; sleep 0.2; xdotool mousemove 950 340; sleep 0.3; xdotool mousemove 1000 360; sleep 0.5;"
          " xdotool mouseup 1; sleep 1.5; xdotool windowfocus --sync " +
          id + " 2>/dev/null; sleep 0.3; xdotool key ctrl+s; sleep 1.5");
    EXPECT_EQ(ReadAll(received), "move Dragged\n") << ReadAll(folder / "peer.log");
    fs::copy_file(rtf, folder / "out.rtf", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Shell(std::string(VLX_TOOL) + " text '" + (folder / "out.rtf").string() + "' 2>/dev/null"),
              "words here\nPeer text Target line");

    // With Ctrl held the word "words" goes as a copy and stays.
    Shell("xdotool mousemove " + num(wordX) + " " + num(wordY) +
          "; sleep 0.3; xdotool click --repeat 2 --delay 80 1; sleep 0.8; xdotool keydown ctrl; sleep 0.2;"
          " xdotool mousedown 1; sleep 0.2; xdotool mousemove " +
          num(wordX) + " " + num(wordY + height / 2) + "; sleep 0.2; xdotool mousemove 600 " + num(wordY) +
          "; sleep 0.2; xdotool mousemove 950 340; sleep 0.3; xdotool mousemove 1000 360; sleep 0.5;"
          " xdotool mouseup 1; sleep 0.2; xdotool keyup ctrl; sleep 1.5; xdotool windowfocus --sync " +
          id + " 2>/dev/null; sleep 0.3; xdotool key ctrl+s; sleep 1.5");
    EXPECT_EQ(ReadAll(received), "move Dragged\ncopy words\n");
    fs::copy_file(rtf, folder / "copied.rtf", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Shell(std::string(VLX_TOOL) + " text '" + (folder / "copied.rtf").string() + "' 2>/dev/null"),
              "words here\nPeer text Target line");
    peer.reset();
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}

// A file dragged from another program (vlx_drag_peer with a file list)
// onto the main window's status bar, where no drop target lies, opens as a
// document of its own: text typed then goes into it and is saved there,
// and the document open before keeps its text.
TEST_F(GtkDisplayProgram, AFileDroppedOnTheMainWindowOpens) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const std::string screen = std::to_string(DisplayWidth(x, DefaultScreen(x))) + "x" +
                               std::to_string(DisplayHeight(x, DefaultScreen(x)));
    XCloseDisplay(x);
    std::ofstream(settings) << "[MainWnd]\nState=0\nx_" << screen << "=0\ny_" << screen << "=0\ncx_" << screen
                            << "=800\ncy_" << screen << "=700\n";
    const fs::path first = folder / "first.rtf";
    const fs::path dropped = folder / "dropped.rtf";
    std::ofstream(first) << "{\\rtf1 First file\\par}";
    std::ofstream(dropped) << "{\\rtf1 Second file\\par}";
    Start({first.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(LogHas(folder / "run.log", "vellumix status panel: 0 ", 30)) << ReadAll(folder / "run.log");
    int px = 0, py = 0, pw = 0, ph = 0;
    ASSERT_TRUE(TracedRect("vellumix status panel: 0 ", px, py, pw, ph));
    int wx = 0, wy = 0;
    ASSERT_EQ(
            std::sscanf(Shell("xdotool getwindowgeometry --shell " + id + " | grep -E '^[XY]=' | tr '\\n' ' '").c_str(),
                        "X=%d Y=%d", &wx, &wy),
            2);
    const int dropX = wx + px + pw / 2, dropY = wy + py + ph / 2;

    auto peer = StartDragPeer(folder, "file://" + dropped.string(), folder / "received.txt", "Peer source");
    ASSERT_GT(peer->Pid, 0);
    ASSERT_FALSE(peer->Window.empty()) << ReadAll(folder / "peer.log");
    const auto num = [](int v) { return std::to_string(v); };
    Shell("sleep 0.5; xdotool mousemove 1000 160; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mousemove 1015 "
          "175; sleep 0.2; xdotool mousemove 700 " +
          num(dropY) + "; sleep 0.3; xdotool mousemove " + num(dropX + 2) + " " + num(dropY) +
          "; sleep 0.3; xdotool mousemove " + num(dropX) + " " + num(dropY) +
          "; sleep 0.5; xdotool mouseup 1; sleep 1.5");
    peer.reset();
    Shell("xdotool windowfocus --sync " + id +
          " 2>/dev/null; sleep 0.3; xdotool type --delay 40 'Dropped '; sleep 0.3; xdotool key ctrl+s; sleep 1.5;"
          " xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
    EXPECT_EQ(Shell(std::string(VLX_TOOL) + " text '" + dropped.string() + "' 2>/dev/null"), "Dropped Second file");
    EXPECT_EQ(Shell(std::string(VLX_TOOL) + " text '" + first.string() + "' 2>/dev/null"), "First file");
}

// The runs of page-white rows of a column of the window, at least minimum
// rows long: [first row, last row].
std::vector<std::pair<int, int>> WhiteRuns(XImage* image, int col, int height, int minimum) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int row = 0; row <= height; ++row) {
        const bool white = row < height && (XGetPixel(image, col, row) & 0xFFFFFF) == 0xFFFFFF;
        if (white && start < 0) start = row;
        if (!white && start >= 0) {
            if (row - start >= minimum) runs.emplace_back(start, row - 1);
            start = -1;
        }
    }
    return runs;
}

// A page of short lines at 25 %: a double click in the gap just above it
// hides the white space between the pages (the page, its white text area
// and its margins, grows shorter in the window's pixels), and a second
// double click there shows it again.
TEST_F(GtkDisplayProgram, ADoubleClickBetweenPagesHidesTheWhiteSpaceAndASecondOneShowsIt) {
    const fs::path rtf = folder / "pages.rtf";
    std::string body = "{\\rtf1\\ansi\\viewscale25{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int i = 0; i < 40; ++i) body += "x\\par ";
    std::ofstream(rtf) << body << "\\page Two\\par}";
    Start({rtf.string()});
    const std::string id = MainWindow();
    ASSERT_FALSE(id.empty()) << "no main window; the run log:\n" << ReadAll(folder / "run.log");
    ASSERT_TRUE(WaitUntilIdle());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 1");
    // The first page: in the first column of the window's middle half that
    // crosses a text area at least 100 rows tall, the rows of the text
    // area's white and of the margin colour (the row above the text area,
    // found while the white space shows) around it.
    unsigned long margin = 0;
    const auto page = [&](int& col, int& top, int& height) {
        Display* x = XOpenDisplay(nullptr);
        if (!x) return false;
        const Window window = Window(std::stoul(id));
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        XImage* image =
                XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
        bool found = false;
        for (int c = attributes.width / 4; image && c < attributes.width * 3 / 4 && !found; c += 4) {
            const std::vector<std::pair<int, int>> runs = WhiteRuns(image, c, attributes.height, 100);
            if (runs.empty() || runs[0].first == 0) continue;
            if (margin == 0) margin = XGetPixel(image, c, runs[0].first - 1) & 0xFFFFFF;
            const auto onPage = [&](int row) {
                const unsigned long p = XGetPixel(image, c, row) & 0xFFFFFF;
                return p == 0xFFFFFF || p == margin;
            };
            int first = runs[0].first, last = runs[0].second;
            while (first > 0 && onPage(first - 1)) --first;
            while (last + 1 < attributes.height && onPage(last + 1)) ++last;
            col = c;
            top = first;
            height = last - first + 1;
            found = true;
        }
        if (image) XDestroyImage(image);
        XCloseDisplay(x);
        return found;
    };
    const auto doubleClickAbove = [&](int col, int top) {
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        Window child = 0;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates(x, Window(std::stoul(id)), DefaultRootWindow(x), col, top - 2, &rootX, &rootY, &child);
        XCloseDisplay(x);
        Shell("xdotool mousemove " + std::to_string(rootX) + " " + std::to_string(rootY) +
              "; sleep 0.3; xdotool click --repeat 2 --delay 80 1; sleep 1; xdotool mousemove 5 5; sleep 0.5");
    };
    int col = 0, top = 0, shown = 0;
    ASSERT_TRUE(page(col, top, shown)) << "no page in the window";
    ASSERT_NE(margin, 0xFFFFFFu) << "the margins are not told from the text area";
    doubleClickAbove(col, top);
    int hidden = 0;
    ASSERT_TRUE(page(col, top, hidden)) << "no page after the double click";
    EXPECT_LT(hidden, shown) << "the white space is still shown";
    doubleClickAbove(col, top);
    int again = 0;
    ASSERT_TRUE(page(col, top, again));
    EXPECT_EQ(again, shown) << "the white space is not shown again";
    Shell("xdotool key alt+F4");
    EXPECT_EQ(Wait(), 0) << ReadAll(folder / "run.log");
}
