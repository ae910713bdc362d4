// The GTK display under an X server (test.sh runs these inside xvfb-run):
// pixels reach the screen, xdotool's keys and clicks arrive as messages,
// the window manager's requests reach the program. Without an X server
// the tests skip.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "platform/display/display.h"
#include "platform/display/gtk_display.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/drop_files.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"
#include "tests/platform/user/clipboard_test_support.h"
#include "tests/platform/user/user_test_support.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vlx::testing {
namespace {

namespace display = platform::display;

// Answers what the command wrote to its standard output; the exit status is dropped, and a failed
// start gives an empty string. It blocks until the output is closed, so a command that needs
// answers from this program has to go through ShellWhilePumping().
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// Puts the GTK driver in place of the current one for the length of a test. X_ is a second,
// separate connection to the same server, through which the tests look at the screen and act as
// another client. Hwnd is the window shown last.
class GtkDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown() still runs, which is why it checks
        // each member before using it.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
        auto gtk = display::MakeGtkDisplay();
        if (!gtk) GTEST_SKIP() << "GTK cannot open the display";
        // The driver in use before is kept, to be put back by TearDown().
        Previous_ = display::SetDisplay(std::move(gtk));
        X_ = XOpenDisplay(nullptr);
        ASSERT_NE(X_, nullptr);
        WindowLog().Clear();
    }
    void TearDown() override {
        // The window is destroyed and its last messages are pumped while the GTK driver it was
        // made with is still installed; only then does the earlier driver return.
        if (Hwnd) DestroyWindow(Hwnd);
        Pump();
        if (X_) XCloseDisplay(X_);
        if (Previous_) display::SetDisplay(std::move(Previous_));
    }

    // Delivers messages and desktop events until `done` holds or five
    // seconds pass; answers `done()`.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            Pump();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            // The wait is cut to 20 ms because a condition can come true without an event for this
            // program, such as a pixel changing on the screen or a worker thread finishing.
            display::Display().WaitForEvents(display::Display().Now() + 20);
        }
    }
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Character messages exist only through this call: it turns key-down messages into the
            // WM_CHAR and WM_DEADCHAR the keyboard test looks for.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Makes a visible window with a title and waits until the X server maps
    // it; answers its X window id.
    std::string Show(const RECT& r, DWORD style, const char16_t* title, DWORD exStyle = 0) {
        // A second call overwrites Hwnd, so a test with two windows keeps the first handle and
        // destroys that window itself.
        Hwnd = MakeTopLevel(r, style, exStyle);
        SetWindowTextW(Hwnd, reinterpret_cast<LPCWSTR>(title));
        std::string id;
        const std::string name = platform::gdi::Utf16ToUtf8(title);
        PumpUntil([&] {
            // xdotool takes the name as a regular expression. The anchors keep one title from
            // matching a longer one, and the title must hold no quotes or pattern characters. If
            // the window is not found in time the id stays empty, which the callers check.
            id = Shell("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1");
            return !id.empty();
        });
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    }

    // Runs a command that talks to the program through the X server (it
    // waits for the program's answers), delivering events meanwhile.
    std::string ShellWhilePumping(const std::string& command) {
        // The command waits for data that this thread can supply only while it handles events, so
        // running it here would leave each waiting for the other. It runs on a worker thread
        // instead, and `timeout` ends it after five seconds so that get() cannot wait for ever.
        auto done = std::async(std::launch::async, [command] { return Shell("timeout 5 " + command); });
        PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return done.get();
    }

    // Drops a uri list on the X window `target` at a root point as another
    // program does (the XDND protocol, version 5), handing over the data
    // when the program asks; answers whether the program took the drop.
    bool DropUriList(Window target, int x, int y, const std::string& uris) {
        // This window is never mapped. It gives the drag a source that the target can answer and
        // that can own the selection.
        const Window source = XCreateSimpleWindow(X_, DefaultRootWindow(X_), 0, 0, 1, 1, 0, 0, 0);
        const auto atom = [&](const char* name) { return XInternAtom(X_, name, False); };
        // The target fetches the dropped data from the owner of this selection, so ownership has
        // to be in place before the drop is sent.
        XSetSelectionOwner(X_, atom("XdndSelection"), source, CurrentTime);
        // Each XDND message from a source carries the source window in its first slot; the other
        // four depend on the message. The flush matters because Xlib would otherwise keep the
        // event in its buffer.
        const auto send = [&](const char* name, long l1, long l2, long l3, long l4) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = atom(name);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(source);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(X_, target, False, NoEventMask, &e);
            XFlush(X_);
        };
        bool status = false, finished = false, taken = false;
        // Answers the program's messages and its request for the data.
        const auto serve = [&] {
            // XPending is asked first because XNextEvent blocks on an empty queue, and the program
            // under test runs on this same thread.
            while (XPending(X_)) {
                XEvent e;
                XNextEvent(X_, &e);
                if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus")) status = true;
                if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
                    finished = true;
                    // In version 5 the lowest bit of this slot says whether the target accepted
                    // the drop.
                    taken = (e.xclient.data.l[1] & 1) != 0;
                }
                if (e.type == SelectionRequest) {
                    const XSelectionRequestEvent& r = e.xselectionrequest;
                    // The data must be stored on the requestor's property before the notification
                    // goes out, since the requestor reads the property as soon as it is told.
                    XChangeProperty(X_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
                    XEvent notify{};
                    notify.xselection.type = SelectionNotify;
                    notify.xselection.requestor = r.requestor;
                    notify.xselection.selection = r.selection;
                    notify.xselection.target = r.target;
                    notify.xselection.property = r.property;
                    notify.xselection.time = r.time;
                    XSendEvent(X_, r.requestor, False, NoEventMask, &notify);
                    XFlush(X_);
                }
            }
        };
        // The top byte holds the protocol version, 5. The lowest bit is clear, which means that
        // the offered types are all listed in the message itself.
        send("XdndEnter", 5l << 24, long(atom("text/uri-list")), 0, 0);
        // The root point is packed with x in the upper 16 bits and y in the lower: 150, 160
        // becomes 150 * 65536 + 160 = 9830560.
        send("XdndPosition", 0, (long(x) << 16) | y, CurrentTime, long(atom("XdndActionCopy")));
        // Each poll first answers the waiting X events and then tests the flag they set. The drop
        // goes out only after the target has answered the position or the five seconds are over.
        PumpUntil([&] { return serve(), status; });
        send("XdndDrop", 0, CurrentTime, 0, 0);
        PumpUntil([&] { return serve(), finished; });
        XDestroyWindow(X_, source);
        return finished && taken;
    }

    // Reads from the root window, so the answer is what the screen shows at that point, whichever
    // window is there. A failed read answers all ones, which no value masked to 24 bits can equal.
    // The result has red in the high byte, the reverse of a COLORREF: red is 0xFF0000 here.
    unsigned long ScreenPixel(int x, int y) {
        XImage* image = XGetImage(X_, DefaultRootWindow(X_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

    std::vector<UINT> Seen(std::initializer_list<UINT> msgs) { return WindowLog().Numbers(Hwnd, msgs); }

    HWND Hwnd = nullptr;
    ::Display* X_ = nullptr;

private:
    std::unique_ptr<display::TDisplayDriver> Previous_;
};

// The paint handler is set for any window because the handle is not known until Show() has made
// the window, and painting can start before Show() returns.
TEST_F(GtkDisplay, PaintedPatternIsOnTheXScreen) {
    // Red left half, blue right half, painted through WM_PAINT.
    WindowLog().AnyWindow[WM_PAINT] = [](HWND h, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT left{0, 0, 100, 80}, right{100, 0, 200, 80};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(h, &ps);
        return 0;
    };
    ASSERT_FALSE(Show(RECT{40, 50, 240, 130}, WS_POPUP | WS_VISIBLE, u"vlx-paint").empty());
    // The window's origin is (40, 50), so the first point is (20, 20) inside it, in the red half,
    // and the second is (160, 70), in the blue half, which starts at 100.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(60, 70) == 0xFF0000 && ScreenPixel(200, 120) == 0x0000FF; }))
            << std::hex << ScreenPixel(60, 70) << " " << ScreenPixel(200, 120);
    WindowLog().AnyWindow.clear();
}

TEST_F(GtkDisplay, TheScreenIsOnePrimaryMonitor) {
    const auto monitors = display::Display().Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    // The expected size is asked of the X server, so the test holds for any screen size.
    const int width = DisplayWidth(X_, DefaultScreen(X_)), height = DisplayHeight(X_, DefaultScreen(X_));
    EXPECT_EQ(monitors[0].Area.right - monitors[0].Area.left, width);
    EXPECT_EQ(monitors[0].Area.bottom - monitors[0].Area.top, height);
    EXPECT_TRUE(monitors[0].Primary);
    EXPECT_EQ(monitors[0].Dpi, 96);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
}

TEST_F(GtkDisplay, KeysDeadKeyAltGrAndClicksArriveInOrder) {
    // The server and the program each have a layout of their own; both must be German for the
    // keycodes below to give the expected characters.
    ASSERT_EQ(std::system("setxkbmap de"), 0);
    platform::user::UseKeyboardLayouts("de");
    const std::string id = Show(RECT{300, 100, 500, 250}, WS_POPUP | WS_VISIBLE, u"vlx-keys");
    ASSERT_FALSE(id.empty());
    Shell("xdotool windowfocus --sync " + id);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Hwnd; }));
    SetFocus(Hwnd);
    // Showing and focusing the window logs messages too; clearing here leaves only what the keys
    // cause.
    WindowLog().Clear();
    // A letter, the dead circumflex (TLDE) then e, and AltGr (RALT) + q, by
    // X keycode: keysyms on more than one key would leave xdotool a choice.
    Shell("xdotool key --delay 20 38 49 26 108+24");
    std::vector<WPARAM> chars;
    // The list is rebuilt from the log on each poll. Waiting for at least four entries, not
    // exactly four, lets the comparison below report a surplus one.
    const auto charsSeen = [&] {
        chars.clear();
        for (const auto& m : WindowLog().Of(Hwnd, {WM_CHAR, WM_DEADCHAR})) chars.push_back(m.WParam);
        return chars.size() >= 4;
    };
    EXPECT_TRUE(PumpUntil(charsSeen));
    // Keycode 38 gives a and 49 the dead circumflex, logged as WM_DEADCHAR. The e after it arrives
    // already combined, as one character, and AltGr with q gives @. Five key presses thus make
    // four entries.
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'a', u'^', u'\u00EA', u'@'}));
    const auto keys = WindowLog().Of(Hwnd, {WM_KEYDOWN, WM_CHAR});
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0].Msg, UINT(WM_KEYDOWN));
    // A key-down carries the virtual key, a capital letter whatever the shift state, while the
    // WM_CHAR that follows carries the character typed.
    EXPECT_EQ(keys[0].WParam, WPARAM('A'));
    EXPECT_EQ(keys[1].Msg, UINT(WM_CHAR));

    WindowLog().Clear();
    Shell("xdotool mousemove 350 150 click 1");
    EXPECT_TRUE(PumpUntil([&] { return Seen({WM_LBUTTONUP}).size() == 1; }));
    EXPECT_EQ(Seen({WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    const auto down = WindowLog().Of(Hwnd, {WM_LBUTTONDOWN});
    ASSERT_EQ(down.size(), 1u);
    // Mouse messages count from the client area: the click at (350, 150) less the window's origin
    // (300, 100) is (50, 50).
    EXPECT_EQ(down[0].LParam, MAKELPARAM(50, 50));

    // A wheel turn up, then two down: whole notches of 120.
    Shell("xdotool click 4 click --repeat 2 5");
    std::vector<WPARAM> wheel;
    EXPECT_TRUE(PumpUntil([&] {
        wheel.clear();
        for (const auto& m : WindowLog().Of(Hwnd, {WM_MOUSEWHEEL})) wheel.push_back(m.WParam);
        return wheel.size() >= 3;
    }));
    // X reports the wheel as buttons 4 (up) and 5 (down). Each click becomes one message with 120
    // or -120 in the high word; the low word is 0 because no key or button is held.
    EXPECT_EQ(wheel, (std::vector<WPARAM>{MAKEWPARAM(0, 120), MAKEWPARAM(0, -120), MAKEWPARAM(0, -120)}));
    // The layout belongs to the server and outlives this test, so it is set to US for whatever
    // runs next.
    std::system("setxkbmap us");
}

TEST_F(GtkDisplay, TheDesktopsFocusActivatesAndDeactivatesWindows) {
    const std::string second = Show(RECT{400, 300, 500, 400}, WS_POPUP | WS_VISIBLE, u"vlx-focus-b");
    // The next Show() overwrites Hwnd, so from there on b is the window shown first and Hwnd the
    // second one.
    const HWND b = Hwnd;
    const std::string first = Show(RECT{100, 300, 200, 400}, WS_POPUP | WS_VISIBLE, u"vlx-focus-a");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    Shell("xdotool windowfocus --sync " + first);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Hwnd; }));
    WindowLog().Clear();
    Shell("xdotool windowfocus --sync " + second);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == b; }));
    const auto lost = WindowLog().Of(Hwnd, {WM_ACTIVATE});
    ASSERT_FALSE(lost.empty());
    // The low word holds the activation state. Only the last message counts, as a change of focus
    // may bring more than one.
    EXPECT_EQ(LOWORD(lost.back().WParam), WA_INACTIVE);
    const auto got = WindowLog().Of(b, {WM_ACTIVATE});
    ASSERT_FALSE(got.empty());
    EXPECT_NE(LOWORD(got.back().WParam), WA_INACTIVE);
    // TearDown() destroys only the window in Hwnd.
    DestroyWindow(b);
}

// A popup has no frame of the desktop's, so the desktop neither minimises
// nor restores it. GDK still reports an unmap it did not ask for (another
// client's, or a hide and show in quick succession) as iconified, and the
// map after it as restored: the popup must neither go minimised nor take
// the activation from the window the user types in.
TEST_F(GtkDisplay, AnUnmapOfAPopupByOthersNeitherMinimisesNorActivatesIt) {
    const std::string tool = Show(RECT{450, 100, 550, 150}, WS_POPUP | WS_VISIBLE, u"vlx-tool-popup", WS_EX_TOOLWINDOW);
    const HWND popup = Hwnd;
    ASSERT_FALSE(tool.empty());
    const std::string main = Show(RECT{100, 100, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, u"vlx-typing-here");
    ASSERT_FALSE(main.empty());
    Shell("xdotool windowfocus --sync " + main);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Hwnd; }));
    // xdotool prints window ids as decimal numbers, which Xlib takes as they are.
    const Window x = Window(std::stoul(tool));
    // What GDK makes of each change reaches the program within a moment.
    const auto pumpAWhile = [&] {
        // The test expects that nothing happens, and there is no event to wait for in that case.
        // It pumps for a fixed 300 ms so that a wrong reaction has time to show.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        PumpUntil([&] { return std::chrono::steady_clock::now() > end; });
    };
    for (int i = 0; i < 3; ++i) {
        XUnmapWindow(X_, x);
        // XSync returns once the server has handled the unmap, so the pause that follows covers
        // only the program's reaction.
        XSync(X_, False);
        pumpAWhile();
        XMapWindow(X_, x);
        XSync(X_, False);
        pumpAWhile();
    }
    EXPECT_FALSE(IsIconic(popup));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(GetActiveWindow(), Hwnd);
    DestroyWindow(popup);
}

TEST_F(GtkDisplay, ResizeGivesSizeAndRepaint) {
    const std::string id = Show(RECT{100, 300, 300, 400}, WS_POPUP | WS_VISIBLE, u"vlx-size");
    ASSERT_FALSE(id.empty());
    // The first paint has to be over before the log is cleared, or it could be taken for the
    // repaint after the resize.
    ASSERT_TRUE(PumpUntil([&] { return !Seen({WM_PAINT}).empty(); }));
    WindowLog().Clear();
    Shell("xdotool windowsize --sync " + id + " 320 180");
    EXPECT_TRUE(PumpUntil([&] {
        // WM_SIZE packs the width in the low word and the height in the high one. Messages with
        // other sizes are passed over, and the wait ends only when a paint has been logged as
        // well.
        for (const auto& m : WindowLog().Of(Hwnd, {WM_SIZE}))
            if (m.LParam == MAKELPARAM(320, 180)) return !Seen({WM_PAINT}).empty();
        return false;
    }));
    RECT r{};
    GetWindowRect(Hwnd, &r);
    // A WS_POPUP window without border styles has no frame, so its outer size equals the 320 by
    // 180 asked for.
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 180);
}

TEST_F(GtkDisplay, WindowManagerCloseGivesWmClose) {
    const std::string id = Show(RECT{100, 100, 300, 200}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, u"vlx-close");
    ASSERT_FALSE(id.empty());
    // What a window manager sends for its close button.
    WindowLog().Handlers[{Hwnd, WM_CLOSE}] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
    // WM_DELETE_WINDOW only asks the client to close; the server destroys nothing. The handler
    // above answers WM_CLOSE itself, so the default handling, which would destroy the window, does
    // not run.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(std::stoul(id));
    e.xclient.message_type = XInternAtom(X_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(X_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(X_, e.xclient.window, False, NoEventMask, &e);
    XFlush(X_);
    EXPECT_TRUE(PumpUntil([&] { return Seen({WM_CLOSE}).size() == 1; }));
    EXPECT_TRUE(IsWindow(Hwnd));  // the program decides; this one keeps it
}

TEST_F(GtkDisplay, CopiedTextAndRichTextReachOtherProgramsAndTheirTextComesBack) {
    ASSERT_FALSE(Show(RECT{100, 100, 200, 200}, WS_POPUP | WS_VISIBLE, u"vlx-clip").empty());
    const UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
    ASSERT_TRUE(OpenClipboard(Hwnd));
    // Emptying the clipboard makes Hwnd its owner and has to come before the data is set.
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, TextBlock(u"caf\u00E9 \u20AC\r\nline"));
    SetClipboardData(rtf, Block("{\\rtf1 bold}"));
    CloseClipboard();
    // xclip gets the text from this program, so events must be handled while it runs. The CR LF
    // pair is expected to arrive as a single LF, and the text as UTF-8.
    EXPECT_EQ(ShellWhilePumping("xclip -o -selection clipboard -t 'text/plain;charset=utf-8'"),
              "caf\xC3\xA9 \xE2\x82\xAC\nline");
    EXPECT_EQ(ShellWhilePumping("xclip -o -selection clipboard -t UTF8_STRING"), "caf\xC3\xA9 \xE2\x82\xAC\nline");
    EXPECT_EQ(ShellWhilePumping("xclip -o -selection clipboard -t text/rtf"), "{\\rtf1 bold}");

    // xclip keeps serving its text until another program takes the clipboard.
    Shell("printf 'from x\\303\\251' | xclip -i -selection clipboard -t UTF8_STRING >/dev/null 2>&1");
    // The xclip left running in the background has its output sent to /dev/null; otherwise it
    // would hold Shell's pipe open and the call would not return. A null owner shows that the
    // program has noticed the change.
    ASSERT_TRUE(PumpUntil([&] { return GetClipboardOwner() == nullptr; }));
    std::u16string pasted;
    EXPECT_TRUE(PumpUntil([&] {
        // The text may not be there yet, or the clipboard may not open. Either way the poll
        // answers false and is tried again; each successful open is paired with a close.
        if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(Hwnd)) return false;
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) pasted = Text(block);
        CloseClipboard();
        return !pasted.empty();
    }));
    EXPECT_EQ(pasted, u"from x\u00E9");
    ASSERT_TRUE(OpenClipboard(Hwnd));
    EmptyClipboard();  // xclip ends
    CloseClipboard();
}

TEST_F(GtkDisplay, DroppedFilesReachTheWindowThatAcceptsThem) {
    const std::string id = Show(RECT{100, 100, 300, 300}, WS_POPUP | WS_VISIBLE, u"vlx-drop", WS_EX_ACCEPTFILES);
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(DropUriList(Window(std::stoul(id)), 150, 160, "file:///tmp/a%20b.txt\r\nfile:///tmp/%C3%BC\r\n"));
    const auto seen = WindowLog().Of(Hwnd, {WM_DROPFILES});
    // Both files arrive in one message, under one drop handle.
    ASSERT_EQ(seen.size(), 1u);
    auto drop = reinterpret_cast<HDROP>(seen[0].WParam);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // Without a buffer the call answers the length, not counting the terminator. The second call
    // therefore passes size() + 1, and the terminator lands on the string's own.
    std::u16string first(DragQueryFileW(drop, 0, nullptr, 0), u'\0');
    DragQueryFileW(drop, 0, reinterpret_cast<LPWSTR>(first.data()), UINT(first.size() + 1));
    EXPECT_EQ(first, u"/tmp/a b.txt");
    POINT at{};
    DragQueryPoint(drop, &at);
    // The drop point is relative to the client area: (150, 160) less the origin (100, 100).
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 60);
    // This frees the drop handle, so it comes after the last query.
    DragFinish(drop);
}

// Starts an X server of its own, shows a window on it and ends the server:
// the program must end with a message instead of crashing.
void ShowWindowThenLoseTheDisplay() {
    // The server picks a free display number and writes it to this pipe. The parent reads up to
    // the line end, which also tells it that the server is ready.
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-nolisten", "tcp", "-screen", "0",
               "640x480x24", static_cast<char*>(nullptr));
        // Reached only if Xvfb could not be started. _exit leaves without running the exit
        // handlers copied from the parent.
        _exit(127);
    }
    // The parent must close its copy of the write end, or the read below would not see the end of
    // the pipe when the server fails to start.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Without a server the function returns normally, and the death test reports that as a failure
    // because the process did not exit.
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    display::SetDisplay(display::MakeGtkDisplay());
    HWND hwnd = MakeTopLevel(RECT{10, 10, 110, 110});
    const auto pumpFor = [](int ms) {
        const uint64_t end = display::Display().Now() + uint64_t(ms);
        for (MSG msg; display::Display().Now() < end;) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            display::Display().WaitForEvents(display::Display().Now() + 20);
        }
    };
    pumpFor(100);
    kill(server, SIGTERM);
    // Waits until the server is really gone, so that the pumping below meets a broken connection.
    waitpid(server, nullptr, 0);
    // The process is expected to exit inside this call; the line after it is reached only if that
    // does not happen within five seconds.
    pumpFor(5000);
    DestroyWindow(hwnd);
}

TEST(GtkDisplayLost, TheProgramEndsWithAMessage) {
    // The "threadsafe" style runs the test program afresh for the child, so the child does not
    // inherit the GTK state or threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowWindowThenLoseTheDisplay(), ::testing::ExitedWithCode(3), "connection to the display was lost");
}

}  // namespace
}  // namespace vlx::testing
