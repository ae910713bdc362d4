// The "Edit" class: typing, selection by keys and mouse, undo, the
// clipboard, the limit, passwords, lines, colours and hostile input.

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/global_memory.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserEdit = ControlTest;

// Sized from the window's own length, so it serves the 10 Mi texts as well. For "abc" n is 3, the
// buffer has 4 units to make room for the terminator, and the final resize cuts back to the 3
// units copied.
std::u16string TextOf(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::u16string text(size_t(n) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(hwnd, text.data(), n + 1)));
    return text;
}

// Uses the two DWORD pointers because the message's return value packs both ends into 16 bits
// each, too little for the large texts below.
std::pair<DWORD, DWORD> Sel(HWND hwnd) {
    DWORD a = 0, b = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

// Holds the modifiers down around one press of the key, then pumps, so the edit has handled the
// whole chord on return. The modifiers are released afterwards, or they would affect the next
// chord.
void Chord(std::initializer_list<int> held, int vk) {
    for (int k : held) headless::Key(k, true);
    headless::Key(vk, true);
    headless::Key(vk, false);
    for (int k : held) headless::Key(k, false);
    headless::PumpUntilIdle();
}

// The count is in units, doubled for bytes, and must include the terminator if one is wanted:
// "before" is passed as 7. Once SetClipboardData has taken the block it belongs to the system, so
// it is not freed here.
void PutClipboardText(HWND owner, const char16_t* units, size_t count) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count * 2);
    std::memcpy(GlobalLock(block), units, count * 2);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// An empty result means either that the clipboard couldn't be opened or that it holds no text. The
// text is copied up to the first NUL while the block is locked; the block stays the clipboard's
// and is not freed.
std::u16string ClipboardNow(HWND owner) {
    std::u16string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const char16_t*>(GlobalLock(h));
        text = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

LRESULT CALLBACK_Sub(HWND, UINT, WPARAM, LPARAM);
// Shared by the two tests that subclass an edit. Each stores its own old procedure and clears the
// record before the part it checks.
WNDPROC gEditOld = nullptr;
std::vector<UINT> gEditSeen;
// Records, then forwards to the procedure that was replaced, so the edit behaves as before while
// the test sees what reaches it.
LRESULT CALLBACK_Sub(HWND h, UINT m, WPARAM w, LPARAM l) {
    gEditSeen.push_back(m);
    return CallWindowProcW(gEditOld, h, m, w, l);
}

TEST_F(UserEdit, TypingNotifiesUpdateThenChangeForEachCharacter) {
    HWND edit = Make(u"EDIT", u"", ES_AUTOHSCROLL, RECT{10, 10, 200, 32}, 5);
    SetFocus(edit);
    // Cleared after the focus is set, so the focus notification is not among the codes compared.
    WindowLog().Clear();
    ASSERT_TRUE(headless::Type(u"ab"));
    EXPECT_EQ(TextOf(edit), u"ab");
    // The pair comes once per character, not once per batch: two characters, four codes, with
    // EN_UPDATE first each time.
    EXPECT_EQ(Notes(), (std::vector<TNote>{{5, EN_UPDATE}, {5, EN_CHANGE}, {5, EN_UPDATE}, {5, EN_CHANGE}}));
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{2, 2}));
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

// The steps build on one another. The words start at 0, 4 and 8 and the text ends at 13. Shift
// keeps the anchor at 13 while the caret goes to 12 and then to the word start, 8.
TEST_F(UserEdit, KeysMoveAndExtendTheSelection) {
    HWND edit = Make(u"EDIT", u"one two three", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    SetFocus(edit);
    const struct {
        const char* Name;
        std::initializer_list<int> Held;
        int Key;
        std::pair<DWORD, DWORD> After;
    } steps[] = {
            {"end", {}, VK_END, {13, 13}},
            {"shift+left", {VK_SHIFT}, VK_LEFT, {12, 13}},
            {"ctrl+shift+left", {VK_CONTROL, VK_SHIFT}, VK_LEFT, {8, 13}},
            {"left collapses", {}, VK_LEFT, {8, 8}},
            {"ctrl+left", {VK_CONTROL}, VK_LEFT, {4, 4}},
            {"ctrl+right", {VK_CONTROL}, VK_RIGHT, {8, 8}},
            {"shift+home", {VK_SHIFT}, VK_HOME, {0, 8}},
            {"delete", {}, VK_DELETE, {0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        Chord(step.Held, step.Key);
        EXPECT_EQ(Sel(edit), step.After);
    }
    EXPECT_EQ(TextOf(edit), u"three");
}

TEST_F(UserEdit, DragAndDoubleClickSelect) {
    HWND edit = Make(u"EDIT", u"alpha beta", ES_AUTOHSCROLL, RECT{10, 10, 300, 32});
    const POINT startPos = OnScreen(edit, 1, 8);
    // Index 10 is the end of the ten-character text, so the position is the one just after the
    // last letter. The result packs x into the low word; SHORT keeps a negative x negative.
    const LRESULT endPos = SendMessageW(edit, EM_POSFROMCHAR, 10, 0);
    const POINT endPt = OnScreen(edit, SHORT(LOWORD(endPos)) + 2, 8);
    headless::MouseMove(startPos.x, startPos.y);
    headless::MouseDown();
    headless::MouseMove(endPt.x, endPt.y);
    headless::MouseUp();
    headless::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 10}));
    // Sets the interval explicitly, so the two clicks below count as a double click whatever an
    // earlier test left behind. They land on character 7, inside "beta", and select the whole
    // word, 6 to 10.
    SetDoubleClickTime(500);
    const LRESULT inBeta = SendMessageW(edit, EM_POSFROMCHAR, 7, 0);
    ClickAt(edit, SHORT(LOWORD(inBeta)) + 1, 8);
    ClickAt(edit, SHORT(LOWORD(inBeta)) + 1, 8);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{6, 10}));
}

TEST_F(UserEdit, UndoTakesBackTheTypingAndUndoAgainRedoes) {
    HWND edit = Make(u"EDIT", u"x", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 1, 1);
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    // Both characters are typed without moving the caret, so they form one undo step: a single
    // Ctrl+Z takes back "yz" and not just "z".
    ASSERT_TRUE(headless::Type(u"yz"));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    Chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(TextOf(edit), u"x");
    // There is one level of undo, and undoing swaps it with the present text. The second Ctrl+Z
    // therefore brings "yz" back, selected from 1 to 3.
    Chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(TextOf(edit), u"xyz");
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{1, 3}));
}

TEST_F(UserEdit, CutAndPasteGoThroughTheClipboard) {
    HWND edit = Make(u"EDIT", u"hello world", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, 5);
    Chord({VK_CONTROL}, 'X');
    EXPECT_EQ(TextOf(edit), u" world");
    EXPECT_EQ(ClipboardNow(Parent), u"hello");
    Chord({}, VK_END);
    // The cut left the caret at the front, hence the End key before the paste; otherwise "hello"
    // would go back where it came from.
    Chord({VK_CONTROL}, 'V');
    EXPECT_EQ(TextOf(edit), u" worldhello");
    // Clipboard text with NULs ends at the first; line breaks end a single line.
    const char16_t units[] = {u'a', u'b', 0, u'c', u'd', 0};
    PutClipboardText(Parent, units, 6);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u" worldhelloab");
    const char16_t lines[] = u"first\r\nsecond";
    // The size of the array counts the terminator, so the block ends in NUL.
    PutClipboardText(Parent, lines, sizeof lines / 2);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u" worldhelloabfirst");
}

TEST_F(UserEdit, LimitStopsTypingWithMaxText) {
    HWND edit = Make(u"EDIT", u"", ES_AUTOHSCROLL, RECT{10, 10, 200, 32}, 6);
    // The limit applies to the fourth character: "d" is dropped and EN_MAXTEXT is the last code
    // the parent hears.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    SetFocus(edit);
    WindowLog().Clear();
    ASSERT_TRUE(headless::Type(u"abcd"));
    EXPECT_EQ(TextOf(edit), u"abc");
    const auto notes = Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), (TNote{6, EN_MAXTEXT}));
    // Zero and the values that are negative as signed numbers mean no limit of the program's own,
    // and read back as the largest limit there is.
    for (WPARAM limit : {WPARAM(0), WPARAM(-1), WPARAM(-100)}) {
        SendMessageW(edit, EM_LIMITTEXT, limit, 0);
        EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    }
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    // Text by message is cut to fit and not refused: three of five units are used, so "01" goes in
    // and the rest is dropped.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"0123456789"));
    EXPECT_EQ(TextOf(edit), u"abc01");
}

TEST_F(UserEdit, PasswordShowsStarsAndNeverLeaves) {
    HWND edit = Make(u"EDIT", u"secret", ES_AUTOHSCROLL | ES_PASSWORD, RECT{10, 10, 200, 32});
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    const char16_t before[] = u"before";
    // A known clipboard text, so that a copy or cut that wrongly did something would be seen. The
    // cut must also leave the edit's text as it was.
    PutClipboardText(Parent, before, 7);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_COPY, 0, 0);
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardNow(Parent), u"before");
    EXPECT_EQ(TextOf(edit), u"secret");
    // Taking the password character away also removes the style and with it the ban on copying.
    // The selection made above still stands, so the same WM_COPY now works.
    SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardNow(Parent), u"secret");
}

TEST_F(UserEdit, LinesOfAMultiLineEdit) {
    HWND edit = Make(u"EDIT", u"one\r\ntwo\r\nthree", ES_MULTILINE | WS_VSCROLL, RECT{10, 10, 200, 100});
    // Line breaks count as two units, so the lines start at 0, 5 and 10.
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 7, 0), -1);
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 11, 0), 2);
    char16_t buffer[16] = {};
    const WORD room = 16;
    // EM_GETLINE reads the room available from the first word of the buffer before overwriting it.
    // The copied line has no terminator of its own, so the string below is built from the returned
    // length.
    std::memcpy(buffer, &room, sizeof room);
    ASSERT_EQ(SendMessageW(edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::u16string(buffer, 5), u"three");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 1, 1);
    // Down keeps the column: column 1 of the first line becomes 5 + 1 = 6. Enter then splits "two"
    // there, which makes four lines.
    Chord({}, VK_DOWN);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{6, 6}));
    Chord({}, VK_RETURN);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 4);
    // Word wrap in a narrow edit without horizontal scrolling.
    HWND wrap = Make(u"EDIT", u"many words that cannot fit on one narrow line", ES_MULTILINE, RECT{0, 0, 60, 200});
    // The text has no line breaks, so the lines counted here come from wrapping at the window's
    // width.
    EXPECT_GT(SendMessageW(wrap, EM_GETLINECOUNT, 0, 0), 3);
}

// After an edit the control may lay out just the part that changed. Giving the same text whole to
// a second edit of the same width, 120, shows what the lines should be; both the count and the
// start of each line must agree after each step.
TEST_F(UserEdit, LinesAfterEditsMatchAFreshLayout) {
    HWND edit = Make(u"EDIT", u"", ES_MULTILINE, RECT{0, 0, 120, 300});
    HWND fresh = Make(u"EDIT", u"", ES_MULTILINE, RECT{130, 0, 250, 300});
    const struct {
        WPARAM From;
        LPARAM To;
        const char16_t* Text;
    } steps[] = {
            {0, 0, u"alpha beta gamma delta epsilon zeta eta theta iota"},
            {5, 5, u"\r\n"},
            {0, 0, u"x"},
            {10, 20, u""},
            {3, 3, u"one two three four five six seven\r\n\r\nnine"},
            {2, 9, u"\r\n"},
            {4, 6, u""},      // joins two paragraphs
            {0, 1, u"\r\n"},  // a new first line
            {0, -1, u"end"},
    };
    for (const auto& step : steps) {
        // The steps act on the text left by those before them, so inserting or removing one shifts
        // the offsets of the rest. An end of -1 means the end of the text.
        SendMessageW(edit, EM_SETSEL, step.From, step.To);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(step.Text));
        SendMessageW(fresh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TextOf(edit).c_str()));
        const LRESULT lines = SendMessageW(fresh, EM_GETLINECOUNT, 0, 0);
        // Must hold before the starts are compared, because the loop runs over the line count of
        // the fresh edit.
        ASSERT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), lines);
        for (LRESULT i = 0; i < lines; ++i)
            EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, WPARAM(i), 0), SendMessageW(fresh, EM_LINEINDEX, WPARAM(i), 0));
    }
}

TEST_F(UserEdit, ContextMenuCommandsComeBackAsMessages) {
    HWND edit = Make(u"EDIT", u"menu text", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    gEditOld =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_Sub)));
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const char16_t before[] = u"before";
    PutClipboardText(Parent, before, 7);
    gEditSeen.clear();
    // The menu loop reads the keys waiting in the queue: "C" chooses "&Copy".
    PostMessageW(edit, WM_KEYDOWN, 'C', 1);
    // Posted in advance because the WM_CONTEXTMENU below returns only when its menu is done;
    // nothing could be typed from here in the meantime.
    PostMessageW(edit, WM_CHAR, u'c', 1);
    const POINT at = OnScreen(edit, 20, 10);
    // This message takes screen coordinates, hence the conversion above.
    SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(at.x, at.y));
    headless::PumpUntilIdle();
    // The choice must arrive as WM_COPY through the window procedure, so that a subclass can see
    // or stop it; the clipboard check then shows that it was carried out.
    EXPECT_NE(std::find(gEditSeen.begin(), gEditSeen.end(), WM_COPY), gEditSeen.end());
    EXPECT_EQ(ClipboardNow(Parent), u"menu text");
}

TEST_F(UserEdit, ReadOnlyAndDisabledAskForStaticColours) {
    HWND edit = Make(u"EDIT", u"text", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    headless::PumpUntilIdle();
    // An editable control asks the parent with WM_CTLCOLOREDIT and not with the static message;
    // making it read-only and repainting switches the question.
    EXPECT_FALSE(WindowLog().Of(Parent, {WM_CTLCOLOREDIT}).empty());
    EXPECT_TRUE(WindowLog().Of(Parent, {WM_CTLCOLORSTATIC}).empty());
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    headless::PumpUntilIdle();
    EXPECT_FALSE(WindowLog().Of(Parent, {WM_CTLCOLORSTATIC}).empty());
    SetFocus(edit);
    ASSERT_TRUE(headless::Type(u"zz"));
    EXPECT_EQ(TextOf(edit), u"text");
    // A point to the right of the short text, so it shows the background and not a letter.
    EXPECT_EQ(Pixel(edit, 180, 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(UserEdit, SubclassSeesClipboardAndUndoCommandsFromKeys) {
    HWND edit = Make(u"EDIT", u"abc", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    gEditOld =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_Sub)));
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    gEditSeen.clear();
    Chord({VK_CONTROL}, 'C');
    Chord({VK_CONTROL}, 'X');
    Chord({VK_CONTROL}, 'V');
    Chord({VK_CONTROL}, 'Z');
    std::vector<UINT> commands;
    // The clipboard and undo messages have consecutive numbers from WM_CUT to WM_UNDO, so a range
    // picks them out. Each key must lead to exactly one of them, in the order pressed.
    for (UINT m : gEditSeen)
        if (m >= WM_CUT && m <= WM_UNDO) commands.push_back(m);
    EXPECT_EQ(commands, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_UNDO}));
}

TEST_F(UserEdit, HostileInputIsBounded) {
    HWND single = Make(u"EDIT", u"", ES_AUTOHSCROLL, RECT{10, 10, 200, 32});
    HWND multi = Make(u"EDIT", u"", ES_MULTILINE | WS_VSCROLL, RECT{10, 40, 200, 140});
    std::u16string big(10 * 1024 * 1024, u'w');
    // A blank at 100 and then at every thousandth unit after it leaves words of 999 letters, far
    // wider than the control, so wrapping has to break inside words as well as at blanks.
    for (size_t i = 100; i < big.size(); i += 1000) big[i] = u' ';
    for (HWND edit : {single, multi}) {
        EXPECT_TRUE(SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str())));
        EXPECT_EQ(GetWindowTextLengthW(edit), LRESULT(big.size()));
        // No result is checked for this one; it has to be survived. The next call sets a selection
        // whose ends are known: 5 to the end of the text.
        SendMessageW(edit, EM_SETSEL, WPARAM(-7), LPARAM(0x7FFFFFFF));
        SendMessageW(edit, EM_SETSEL, 5, LPARAM(-1));
        EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{5, DWORD(big.size())}));
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        SendMessageW(edit, EM_LINESCROLL, WPARAM(-100000), LPARAM(0x7FFFFFFF));
        EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, WPARAM(1) << 40, 0), -1);
        EXPECT_EQ(SendMessageW(edit, EM_POSFROMCHAR, big.size() + 10, 0), -1);
        headless::PumpUntilIdle();
    }
    // A control destroyed by its parent in the middle of a change.
    WindowLog().Handlers[{Parent, WM_COMMAND}] = [](HWND, WPARAM w, LPARAM l) {
        // EN_UPDATE comes before EN_CHANGE, so the control is gone halfway through its own change
        // and must not touch its state or send the second code. The lParam carries the handle of
        // the control that notified.
        if (HIWORD(w) == EN_UPDATE) DestroyWindow(reinterpret_cast<HWND>(l));
        return LRESULT(0);
    };
    SendMessageW(single, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_FALSE(IsWindow(single));
    SetFocus(multi);
    // The same destruction by way of a typed character, which needs the focus set above; the
    // single-line edit went by way of a message.
    headless::Type(u"q");
    EXPECT_FALSE(IsWindow(multi));
    // Removes the destroying handler so that nothing after this point runs into it.
    WindowLog().Handlers.clear();
}

}  // namespace
}  // namespace vlx::testing
