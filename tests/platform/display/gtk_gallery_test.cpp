// vlxgallery on the GTK display under an X server (test.sh runs these
// inside xvfb-run): xdotool's keys and clicks drive its menus and document
// windows, and the lines it prints say what it received. Without an X
// server the tests skip.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros would clash with other headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Runs the command through the shell and returns what it wrote to standard output, without the
// trailing newlines. It blocks until the command ends, so a test's next step starts after xdotool
// has finished. The exit status is dropped: a failed popen or a command that prints nothing gives
// an empty string.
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

// One run of the gallery: its printed lines, collected as they come.
class TGallery {
public:
    // `folder`: the gallery's current folder (else the test's).
    explicit TGallery(const std::string& page, const std::string& folder = {}) {
        int fds[2];
        // Without a pipe, Pid_ stays -1 and Reader_ holds no thread. The destructor then has
        // nothing to end, and a WaitFor runs out and returns an empty string.
        if (pipe(fds) != 0) return;
        Pid_ = fork();
        if (Pid_ == 0) {
            // The child's standard output becomes the pipe's write end. Both original descriptors
            // are then closed, so descriptor 1 is its one remaining end of this pipe.
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            setenv("VLX_DISPLAY", "gtk", 1);
            // After fork the child leaves through _exit, not exit, so it doesn't flush stdio
            // buffers or run exit handlers copied from the test process.
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
            execl(VLX_GALLERY, VLX_GALLERY, page.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must give up its own write end: while it stays open, the reader would see no
        // end of file and the join in the destructor would hang.
        close(fds[1]);
        // The descriptor is captured by value because fds is gone once the constructor returns.
        // From here the thread owns it, and fclose closes it.
        Reader_ = std::thread([this, fd = fds[0]] {
            FILE* in = fdopen(fd, "r");
            char buffer[512];
            // A line of more than 511 characters arrives in several pieces, and each piece becomes
            // an entry of its own in Lines_.
            while (in && fgets(buffer, sizeof buffer, in)) {
                std::string line = buffer;
                while (!line.empty() && line.back() == '\n') line.pop_back();
                // The lock covers just the append, not the blocking fgets, so WaitFor and Count
                // can look at the lines while the gallery is silent.
                std::lock_guard lock(Lock_);
                Lines_.push_back(line);
            }
            if (in) fclose(in);
        });
    }
    ~TGallery() {
        // The order matters: the gallery's end closes the pipe's write end, which lets the reader
        // finish, and then the join returns. Joining first would wait as long as the gallery runs.
        // The check on Pid_ also keeps -1 away from kill, where it means every process the user
        // may signal.
        if (Pid_ > 0) {
            kill(Pid_, SIGTERM);
            waitpid(Pid_, nullptr, 0);
        }
        if (Reader_.joinable()) Reader_.join();
    }
    // The first line after `from` that starts with `prefix`, waiting up to
    // five seconds; empty when none came. `from` moves past it.
    std::string WaitFor(const std::string& prefix, size_t* from = nullptr) {
        // Without a cursor the search begins at the very first line, so it also finds lines
        // printed long before the call.
        size_t start = from ? *from : 0;
        // Generous: a loaded machine can take many seconds to start the
        // gallery; a line that comes returns at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            {
                // This block ends before the sleep, which releases the lock and lets the reader
                // add lines between two looks.
                std::lock_guard lock(Lock_);
                for (size_t i = start; i < Lines_.size(); ++i)
                    if (Lines_[i].rfind(prefix, 0) == 0) {
                        // Calls that share a cursor therefore also check the order of the lines:
                        // whatever came before the match is out of reach for the next call. With
                        // no match the cursor stays where it was.
                        if (from) *from = i + 1;
                        return Lines_[i];
                    }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // Serves as a mark: taken before keys or clicks are sent, it keeps later WaitFor calls from
    // matching older lines.
    size_t Count() {
        std::lock_guard lock(Lock_);
        return Lines_.size();
    }
    // Looks once and doesn't wait, so a false answer covers just the lines collected so far. Call
    // it after waiting for a line that shows the action is over.
    bool Has(const std::string& prefix, size_t from) {
        std::lock_guard lock(Lock_);
        for (size_t i = from; i < Lines_.size(); ++i)
            if (Lines_[i].rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    pid_t Pid_ = -1;
    std::thread Reader_;
    // Guards Lines_, which the reader thread fills while the test thread searches it.
    std::mutex Lock_;
    std::vector<std::string> Lines_;
};

// Picks the whitespace-separated words that begin with a digit or a minus sign, so numbers in a
// line's label count too: "item 2 10 20 90 40" gives five values, the first being 2. An empty line
// gives an empty vector, which is why the tests check the size before indexing.
std::vector<int> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<int> out;
    std::string word;
    while (in >> word)
        if (!word.empty() && (isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
            out.push_back(std::atoi(word.c_str()));
    return out;
}

class GtkDisplayGallery : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so no gallery is started.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    }
    // Gives the keyboard focus to the gallery's window named `title`.
    void Focus(const std::string& title) {
        // Looks up to 50 times, a tenth of a second apart, for a visible window, and prints the
        // first id found. The title goes into a regular expression anchored at both ends and
        // inside single quotes, so it must match whole and must not contain a single quote.
        const std::string id = Shell("for i in $(seq 50); do w=$(xdotool search --onlyvisible --name '^" + title +
                                     "$' 2>/dev/null | head -1); [ -n \"$w\" ] && echo $w && break; sleep 0.1; done");
        ASSERT_FALSE(id.empty());
        // The later "xdotool key" and "type" calls name no window and go to whichever has the
        // focus. The pause gives the gallery time to handle the focus change.
        Shell("xdotool windowfocus --sync " + id);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

TEST_F(GtkDisplayGallery, AltFArrowsAndEnterChooseACommand) {
    TGallery gallery("menus");
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery menus");
    size_t from = gallery.Count();
    Shell("xdotool key alt+f");
    EXPECT_FALSE(gallery.WaitFor("initmenupopup", &from).empty());
    Shell("xdotool key --delay 50 Down Down Return");
    // "command 103" is 11 characters long; the cut ignores anything the gallery prints after the
    // number.
    EXPECT_EQ(gallery.WaitFor("command", &from).substr(0, 11), "command 103");
    // Searched without the cursor, so the end of the menu loop may be reported before or after the
    // command.
    EXPECT_FALSE(gallery.WaitFor("exitmenuloop").empty());
}

TEST_F(GtkDisplayGallery, AClickOnTheDesktopClosesTheContextMenuWithNoCommand) {
    TGallery gallery("menus");
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery menus");
    size_t from = gallery.Count();
    Shell("xdotool mousemove 300 300 click 3");
    ASSERT_FALSE(gallery.WaitFor("contextmenu", &from).empty());
    const std::vector<int> popup = Numbers(gallery.WaitFor("popup-window", &from));
    ASSERT_EQ(popup.size(), 4u);
    // The point must lie on the screen but outside the menu and the gallery's window, so the X
    // server needs a screen larger than 1200 by 950.
    Shell("xdotool mousemove 1200 950 click 1");
    // The space after "popup" keeps "popup-window" lines from matching.
    EXPECT_EQ(gallery.WaitFor("popup ", &from), "popup 0");
    EXPECT_FALSE(gallery.Has("command", 0));
}

TEST_F(GtkDisplayGallery, AMaximisedChildIsClosedThroughTheMenuBar) {
    TGallery gallery("mdi");
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery mdi");
    size_t from = gallery.Count();
    Shell("xdotool key --delay 100 alt+w x");
    ASSERT_FALSE(gallery.WaitFor("mdi active Doc 3 maximized 1", &from).empty());
    // The frame's bar: the child's icon, Window, minimise, restore, close.
    const std::vector<int> close = Numbers(gallery.WaitFor("bar 4", &from));
    // Five numbers: the item's index, 4, counted from 0, and then its left, top, right and bottom
    // edges.
    ASSERT_EQ(close.size(), 5u);
    // The middle of the button in screen coordinates: "bar 4 700 2 720 22" gives 710 and 12.
    const int x = (close[1] + close[3]) / 2, y = (close[2] + close[4]) / 2;
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    EXPECT_FALSE(gallery.WaitFor("closed Doc 3", &from).empty());
    // Doc 2 must take over as the active child and be maximised as well, after the line that
    // reports Doc 3 closed.
    EXPECT_FALSE(gallery.WaitFor("mdi active Doc 2 maximized 1", &from).empty());
}

TEST_F(GtkDisplayGallery, TheCheckMarkAndTheArrowAreOnTheScreen) {
    TGallery gallery("frame-controls");
    // These three waits use no cursor, so the gallery may print the pixel lines in any order.
    const std::vector<int> check = Numbers(gallery.WaitFor("pixel check"));
    const std::vector<int> arrow = Numbers(gallery.WaitFor("pixel arrow"));
    const std::vector<int> paper = Numbers(gallery.WaitFor("pixel paper"));
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    ASSERT_EQ(check.size(), 2u);
    ASSERT_EQ(arrow.size(), 2u);
    ASSERT_EQ(paper.size(), 2u);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Reads one pixel from the root window, that is, from what the screen shows at that point. The
    // mask keeps the 24 colour bits. A failed read gives ~0ul, which no masked value can equal, so
    // it counts as neither white nor black.
    const auto pixel = [&](const std::vector<int>& p) {
        XImage* image = XGetImage(x, DefaultRootWindow(x), p[0], p[1], 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    };
    // The window shows once painted: wait for the paper to turn white.
    for (int i = 0; i < 100 && pixel(paper) != 0xFFFFFF; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop also ends after 100 tries, about five seconds, so the white paper is checked once
    // more here.
    EXPECT_EQ(pixel(paper), 0xFFFFFFul);
    EXPECT_EQ(pixel(check), 0ul);
    EXPECT_EQ(pixel(arrow), 0ul);
    XCloseDisplay(x);
}

TEST_F(GtkDisplayGallery, FrameworkControlsReportClicksAndTabsInOrder) {
    TGallery gallery("framework");
    const std::vector<int> client = Numbers(gallery.WaitFor("client"));
    ASSERT_EQ(client.size(), 2u);
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery framework");
    // The first focus must be reported before the mark is taken below. Otherwise this "enter
    // Edit1" could satisfy the last check, which is about tabbing back.
    ASSERT_FALSE(gallery.WaitFor("enter Edit1").empty());
    size_t from = gallery.Count();
    // The block stands at 120,140 - 180,180 of the client area.
    Shell("xdotool mousemove --sync " + std::to_string(client[0] + 150) + " " + std::to_string(client[1] + 160) +
          " click 1");
    // The shared cursor demands this order: down, then click, then up.
    EXPECT_FALSE(gallery.WaitFor("down Block", &from).empty());
    EXPECT_FALSE(gallery.WaitFor("click Block", &from).empty());
    EXPECT_FALSE(gallery.WaitFor("up Block", &from).empty());
    Shell("xdotool key Tab");
    EXPECT_FALSE(gallery.WaitFor("enter Edit2", &from).empty());
    // The second Tab wraps round from Edit2 to Edit1.
    Shell("xdotool key Tab");
    EXPECT_FALSE(gallery.WaitFor("enter Edit1", &from).empty());
}

}  // namespace

TEST_F(GtkDisplayGallery, StandardControlsTakeTypingClicksAndKeys) {
    TGallery gallery("controls");
    size_t from = 0;
    // One cursor runs through the three lines, so the gallery must print the edit, the check box
    // and the item in this order.
    const std::vector<int> edit = Numbers(gallery.WaitFor("control edit", &from));
    const std::vector<int> check = Numbers(gallery.WaitFor("control check", &from));
    const std::vector<int> item = Numbers(gallery.WaitFor("item 2", &from));
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    ASSERT_EQ(edit.size(), 4u);
    ASSERT_EQ(check.size(), 4u);
    // Five, because the 2 of "item 2" is counted as well; the edges are item[1] to item[4].
    ASSERT_EQ(item.size(), 5u);
    Focus("vlxgallery controls");
    auto click = [](int x, int y) {
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    click((edit[0] + edit[2]) / 2, (edit[1] + edit[3]) / 2);
    Shell("xdotool type --delay 50 hello");
    // Lines that report just part of the word don't start with "edit hello" and are passed over.
    EXPECT_FALSE(gallery.WaitFor("edit hello", &from).empty());
    // Six pixels in from the left edge, where a check box usually has its square, at half the
    // height.
    click(check[0] + 6, (check[1] + check[3]) / 2);
    EXPECT_EQ(gallery.WaitFor("check", &from), "check 1");
    click((item[1] + item[3]) / 2, (item[2] + item[4]) / 2);
    EXPECT_EQ(gallery.WaitFor("list", &from), "list 2 Charlie");
    // The list counts from 0: Down moves from item 2 to item 3.
    Shell("xdotool key Down");
    EXPECT_EQ(gallery.WaitFor("list", &from), "list 3 Delta");
}

TEST_F(GtkDisplayGallery, StandardControlsFormTakesClicksTabSpaceAndEnter) {
    TGallery gallery("stdcontrols");
    size_t from = 0;
    const std::vector<int> radio = Numbers(gallery.WaitFor("control B", &from));
    ASSERT_EQ(radio.size(), 4u);
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery stdcontrols");
    // Typing has to wait until the Name field reports the focus, or the first letters could be
    // lost.
    ASSERT_FALSE(gallery.WaitFor("enter Name").empty());
    from = gallery.Count();
    Shell("xdotool type --delay 50 hi");
    EXPECT_FALSE(gallery.WaitFor("edit hi", &from).empty());
    Shell("xdotool key Tab");
    EXPECT_FALSE(gallery.WaitFor("enter Keep", &from).empty());
    Shell("xdotool key space");
    EXPECT_EQ(gallery.WaitFor("check", &from), "check 1");
    Shell("xdotool mousemove " + std::to_string(radio[0] + 6) + " " + std::to_string((radio[1] + radio[3]) / 2) +
          " click 1");
    EXPECT_EQ(gallery.WaitFor("radio", &from), "radio B");
    // The click has moved the focus to the radio button, so this Tab starts from there and not
    // from Keep.
    Shell("xdotool key Tab");
    EXPECT_FALSE(gallery.WaitFor("enter List", &from).empty());
    Shell("xdotool key Return");
    // Enter ends the form with 1 even while the list has the focus; Escape gives 2 in the next
    // test.
    EXPECT_EQ(gallery.WaitFor("modal", &from), "modal 1");
}

TEST_F(GtkDisplayGallery, EscapeClosesTheStandardControlsFormWithCancel) {
    TGallery gallery("stdcontrols");
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    Focus("vlxgallery stdcontrols");
    ASSERT_FALSE(gallery.WaitFor("enter Name").empty());
    Shell("xdotool key Escape");
    EXPECT_EQ(gallery.WaitFor("modal"), "modal 2");
}

TEST_F(GtkDisplayGallery, TheMessageBoxShowsItsIconAndDefaultFrameAndAnswersAltN) {
    TGallery gallery("messages");
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    // The window to focus is the message box itself, found by its own title.
    Focus("Confirm");
    size_t from = 0;
    const std::vector<int> icon = Numbers(gallery.WaitFor("icon", &from));
    const std::string yesLine = gallery.WaitFor("button &Yes", &from);
    const std::string noLine = gallery.WaitFor("button &No", &from);
    ASSERT_EQ(icon.size(), 4u);
    // "button &Yes 1 x y r b": the numbers after the caption.
    const std::vector<int> yes = Numbers(yesLine.substr(std::string("button &Yes").size()));
    const std::vector<int> no = Numbers(noLine.substr(std::string("button &No").size()));
    ASSERT_EQ(yes.size(), 5u);
    ASSERT_EQ(no.size(), 5u);
    // The first number after the caption tells whether the button is the default: 1 for Yes, 0 for
    // No.
    EXPECT_EQ(yes[0], 1);
    EXPECT_EQ(no[0], 0);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const auto pixel = [&](int px, int py) {
        XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    };
    // There is no known colour to poll for here, so a fixed pause gives the box time to paint.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The icon: pixels of more than one colour in its square.
    const unsigned long corner = pixel(icon[0], icon[1]);
    // Samples every second pixel in both directions and counts those unlike the top left one. A
    // square of 32 by 32 gives 256 samples; a plain one would give 0.
    int differing = 0;
    for (int py = icon[1]; py < icon[3]; py += 2)
        for (int px = icon[0]; px < icon[2]; px += 2) differing += pixel(px, py) != corner;
    EXPECT_GT(differing, 10);
    // The default frame: the Yes button's outer edge differs from No's.
    EXPECT_NE(pixel(yes[1], (yes[2] + yes[4]) / 2), pixel(no[1], (no[2] + no[4]) / 2));
    XCloseDisplay(x);
    Shell("xdotool key alt+n");
    // 7 is the answer for No, whose caption "&No" makes N its Alt key.
    EXPECT_EQ(gallery.WaitFor("answer"), "answer 7");
}

TEST_F(GtkDisplayGallery, AComboItemIsChosenByKeyboardAndByMouse) {
    TGallery gallery("controls");
    size_t from = 0;
    const std::vector<int> combo = Numbers(gallery.WaitFor("control combo", &from));
    const std::vector<int> row = Numbers(gallery.WaitFor("combo-row", &from));
    ASSERT_FALSE(gallery.WaitFor("ready").empty());
    ASSERT_EQ(combo.size(), 4u);
    ASSERT_EQ(row.size(), 1u);
    Focus("vlxgallery controls");
    // The middle of the closed box, used for both openings.
    const std::string field =
            std::to_string((combo[0] + combo[2]) / 2) + " " + std::to_string((combo[1] + combo[3]) / 2);
    // Sorted: Blue, Green, Red, Yellow. The keyboard: open, two down, Enter.
    Shell("xdotool mousemove --sync " + field + " click 1");
    Shell("xdotool key Down Down Return");
    // Counted from 0 in sorted order, Green is 1. The bare prefix "combo" would match "combo-row"
    // too, but the cursor is already past that line.
    EXPECT_EQ(gallery.WaitFor("combo", &from), "combo 1 Green");
    // The mouse: open, then the fourth row of the list below the box.
    Shell("xdotool mousemove --sync " + field + " click 1");
    // The middle of row 3, counted from 0. With the box ending at 120 and rows 20 high: 120 + 1 +
    // 60 + 10 = 191.
    const int y = combo[3] + 1 + 3 * row[0] + row[0] / 2;
    Shell("xdotool mousemove --sync " + std::to_string((combo[0] + combo[2]) / 2) + " " + std::to_string(y) +
          " sleep 0.2 click 1");
    EXPECT_EQ(gallery.WaitFor("combo", &from), "combo 3 Yellow");
}

TEST_F(GtkDisplayGallery, ADialogIsDrivenByTheKeyboardAndAMessageBoxAnswered) {
    TGallery gallery("dialogs");
    size_t from = 0;
    ASSERT_FALSE(gallery.WaitFor("dialog shown", &from).empty());
    Focus("vlxgallery dialog");
    // Tab from the name to the check box, Space checks it; Alt+N goes back
    // to the name through its label; Enter is OK.
    Shell("xdotool key --delay 100 Tab space");
    EXPECT_EQ(gallery.WaitFor("check", &from), "check 1");
    Shell("xdotool key --delay 100 alt+n");
    Shell("xdotool type --delay 50 abc");
    Shell("xdotool key Return");
    // The line holds the dialog's result, the name and the state of the check box. The cursor is
    // past "dialog shown", which the same prefix would match.
    EXPECT_EQ(gallery.WaitFor("dialog", &from), "dialog 1 abc 1");
    ASSERT_FALSE(gallery.WaitFor("message shown", &from).empty());
    Focus("vlxgallery question");
    // In the message box the plain letter answers No, without Alt.
    Shell("xdotool key n");
    EXPECT_EQ(gallery.WaitFor("message", &from), "message 7");
}

namespace {

TEST_F(GtkDisplayGallery, ANameTypedIntoTheOpenDialogAndEnterGiveItsPath) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vlx-gallery-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sub");
    for (const char* name : {"a.rtf", "b.rtf", "c.txt"}) std::ofstream(folder / name) << "{\\rtf1 x}";
    {
        // The inner block ends the gallery before remove_all deletes the folder it runs in.
        TGallery gallery("filedialog", folder.string());
        size_t from = 0;
        ASSERT_FALSE(gallery.WaitFor("open shown", &from).empty());
        Focus("vlxgallery open");
        Shell("xdotool type --delay 50 b.rtf");
        Shell("xdotool key Return");
        // The bare name typed must come back as a full path in the gallery's current folder.
        EXPECT_EQ(gallery.WaitFor("open", &from), "open 1 " + (folder / "b.rtf").string());
    }
    std::filesystem::remove_all(folder);
}

TEST_F(GtkDisplayGallery, TheFormsPageRunsAMenuCommandSizesItsPaneByTheEdgeAndEscapeClosesIt) {
    TGallery gallery("forms");
    size_t from = 0;
    const std::vector<int> edge = Numbers(gallery.WaitFor("edge", &from));
    // The numbers are the edge's x and y on the screen and the pane's present width.
    ASSERT_EQ(edge.size(), 3u);
    Focus("vlxgallery forms");
    from = gallery.Count();
    Shell("xdotool key alt+f");
    // The menu needs time to open, or the "r" could reach the form instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool key r");
    EXPECT_EQ(gallery.WaitFor("command", &from), "command Run");
    // The pane's edge dragged 60 pixels to the right.
    const std::string x = std::to_string(edge[0]), y = std::to_string(edge[1]);
    // The drag goes in two moves of 30 pixels with pauses, so the gallery sees the pointer moving
    // while the button is held.
    Shell("xdotool mousemove " + x + " " + y + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
          std::to_string(edge[0] + 30) + " " + y + " sleep 0.2 mousemove " + std::to_string(edge[0] + 60) + " " + y +
          " sleep 0.2 mouseup 1");
    // The first width line must already hold the full 60 pixels: from 200, "width 260". A line for
    // the halfway point would fail the test.
    EXPECT_EQ(gallery.WaitFor("width", &from), "width " + std::to_string(edge[2] + 60));
    Shell("xdotool key Escape");
    EXPECT_EQ(gallery.WaitFor("modal", &from), "modal 2");
}

TEST_F(GtkDisplayGallery, TheFieldsPageTakesAMeasureItsUpArrowAPageSwitchAndAComboItem) {
    TGallery gallery("fields");
    size_t from = 0;
    const std::vector<int> up = Numbers(gallery.WaitFor("up", &from));
    ASSERT_EQ(up.size(), 2u);
    Focus("vlxgallery fields");
    // Selects the whole text, so that what is typed next replaces it.
    Shell("xdotool key --delay 50 End shift+Home");
    Shell("xdotool type --delay 60 '2,54 cm'");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One click on the up arrow: from 2,54 to the next tenth of a centimetre.
    Shell("xdotool mousemove " + std::to_string(up[0]) + " " + std::to_string(up[1]) + " sleep 0.2 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One call turns the page, moves in the combo box and closes the form. The values below are
    // read after that, in the order the gallery prints them.
    Shell("xdotool key --delay 100 ctrl+Tab Down Return");
    // The next tenth above 2,54 is 2,6 cm, printed as 260, a hundred to the centimetre.
    EXPECT_EQ(gallery.WaitFor("value", &from), "value 260");
    EXPECT_EQ(gallery.WaitFor("zoom", &from), "zoom 100%");
    EXPECT_EQ(gallery.WaitFor("page", &from), "page 1");
    EXPECT_EQ(gallery.WaitFor("modal", &from), "modal 1");
}

TEST_F(GtkDisplayGallery, TheOpenDialogPreviewsACorpusDocumentAndEnterGivesItsPath) {
    const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vlx-gallery-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The copy is the folder's one file, so Home in the list can select nothing else.
    std::filesystem::copy_file(std::filesystem::path(VLX_CORPUS) / "rtf" / "formatcorpus__lorem-ipsum.rtf",
                               folder / "lorem.rtf");
    {
        TGallery gallery("preview", folder.string());
        size_t from = 0;
        ASSERT_FALSE(gallery.WaitFor("open shown", &from).empty());
        Focus("vlxgallery open");
        // From the name box back to the list, its first file selected.
        Shell("xdotool key --delay 150 shift+Tab Home");
        const std::vector<int> box = Numbers(gallery.WaitFor("preview", &from));
        ASSERT_EQ(box.size(), 4u);
        // Rules out an empty or reversed box before its size is turned into unsigned for
        // XGetImage.
        ASSERT_GT(box[2] - box[0], 20);
        ASSERT_GT(box[3] - box[1], 20);
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        // The text of the document: dark pixels on the page, once painted.
        size_t dark = 0;
        // Takes up to 100 pictures, 50 milliseconds apart, and stops at the first with 20 dark
        // pixels.
        for (int i = 0; i < 100 && dark < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XImage* image = XGetImage(x, DefaultRootWindow(x), box[0], box[1], unsigned(box[2] - box[0]),
                                      unsigned(box[3] - box[1]), AllPlanes, ZPixmap);
            if (!image) continue;
            // Reset for each picture, so the count describes one picture and not the sum of
            // several.
            dark = 0;
            for (int py = 0; py < image->height; ++py)
                for (int px = 0; px < image->width; ++px) {
                    const unsigned long p = XGetPixel(image, px, py);
                    // Dark means that red, green and blue together stay under 288, an average
                    // below 96: 0x404040 sums to 192 and counts, 0x808080 sums to 384 and doesn't.
                    if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 96) ++dark;
                }
            XDestroyImage(image);
        }
        XCloseDisplay(x);
        EXPECT_GE(dark, 20u);
        Shell("xdotool key Return");
        EXPECT_EQ(gallery.WaitFor("open", &from), "open 1 " + (folder / "lorem.rtf").string());
    }
    std::filesystem::remove_all(folder);
}

TEST_F(GtkDisplayGallery, ASecondStartHandsARelativeNameToTheFirstAndEnds) {
    const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vlx-gallery-instance-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Started without a folder, so it keeps the test's current folder while the second start runs
    // in another one. The relative name can thus be told apart by the folder it is resolved in.
    TGallery first("instance");
    size_t from = 0;
    ASSERT_EQ(first.WaitFor("listening", &from), "listening 1");
    // Shell returns once the second start has ended, so its output is complete. If it doesn't end
    // within 20 seconds, timeout stops it and the printed code is 124 instead of 0.
    const std::string second =
            Shell("cd '" + folder.string() +
                  "' && VLX_DISPLAY=gtk timeout 20 " VLX_GALLERY " instance notes.rtf; echo \"code $?\"");
    EXPECT_NE(second.find("handed over"), std::string::npos) << second;
    EXPECT_NE(second.find("code 0"), std::string::npos) << second;
    // The trailing space is part of the expected line: nothing follows it.
    EXPECT_EQ(first.WaitFor("request 0", &from), "request 0 ");
    // The name must arrive as a full path in the second start's folder.
    EXPECT_EQ(first.WaitFor("request 2", &from), "request 2 " + (folder / "notes.rtf").string());
    std::filesystem::remove_all(folder);
}

}  // namespace
