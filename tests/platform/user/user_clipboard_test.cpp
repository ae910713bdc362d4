// The clipboard inside the program: opening, owners, formats made from
// others, delayed rendering, the viewer chain and listeners, bad data.

#include <thread>

#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "tests/platform/user/clipboard_test_support.h"

namespace vlx::testing {
namespace {

using UserClipboard = ClipboardTest;

// Checks the clipboard through the windows that open, own and watch it, comparing both the data
// read back and the messages kept in WindowLog. A test usually puts data for one window, opens the
// clipboard again and reads the formats, including those made on demand from others. Handlers set
// in WindowLog act as the window procedures of owners and viewers, which lets them render promised
// data or pass chain messages on. Ownership comes from emptying the clipboard, not from opening
// it, and an open clipboard must be closed before a different window can open it.
TEST_F(UserClipboard, OneWindowHoldsItOpenAtATime) {
    HWND a = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND b = MakeTopLevel(RECT{0, 0, 50, 50});
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_TRUE(OpenClipboard(a));  // again by the same window
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    BOOL otherThread = TRUE;
    // The result starts as TRUE, so the check fails unless the other thread's call really ran and
    // was refused. Joining first makes the variable ready to read.
    std::thread([&] { otherThread = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(otherThread);
    // Window a opened the clipboard twice, yet one close is enough for b to get in: opens by the
    // same window are not counted.
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(UserClipboard, CallsOnAClosedClipboardFail) {
    SetLastError(0);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    HGLOBAL text = TextBlock(u"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), nullptr);
    // A refused SetClipboardData leaves the block with the caller, so it has to be freed here.
    // After a successful call it would belong to the clipboard.
    GlobalFree(text);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    // Zero means both the end of the list and a failure, so the last error is needed to tell them
    // apart.
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST_F(UserClipboard, EmptyingMakesTheOpenerOwnerAndTellsThePreviousOne) {
    HWND a = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND b = MakeTopLevel(RECT{0, 0, 50, 50});
    const DWORD before = GetClipboardSequenceNumber();
    Put(a, {{CF_UNICODETEXT, TextBlock(u"one")}});
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_GT(GetClipboardSequenceNumber(), before);
    // Dropping the messages of the first Put leaves only those caused by b taking over.
    WindowLog().Clear();
    Put(b, {{CF_UNICODETEXT, TextBlock(u"two")}});
    EXPECT_EQ(WindowLog().Numbers(a, {WM_DESTROYCLIPBOARD}).size(), 1u);
    EXPECT_TRUE(WindowLog().Numbers(b, {WM_DESTROYCLIPBOARD}).empty());
    EXPECT_EQ(GetClipboardOwner(), b);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"two");
    CloseClipboard();
    DestroyWindow(a);
    DestroyWindow(b);
    // The clipboard's owner was b, so destroying b leaves it without one.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

// Each text format gives the other two in the code pages of its locale, and
// text put without a locale gets one.
TEST_F(UserClipboard, TextFormatsAreMadeFromEachOther) {
    struct TCase {
        UINT Put;
        std::string Bytes;  // of the format put, without its zero
        LCID Locale;        // 0: none put
        std::u16string Unicode;
        std::string Ansi;
        std::string Oem;
    };
    // The locale picks the code pages. Under 0x409 the euro sign is 0x80 in the ANSI page but has
    // no OEM character, so it turns into a question mark. Under 0x419 the bytes CF F0 E8 are three
    // Cyrillic letters, which become 8F E0 A8 in the OEM page. The first entry gives its length of
    // 12 because its UTF-16 bytes contain zeros.
    const TCase cases[] = {
            {CF_UNICODETEXT, std::string("G\0r\0\xFC\0\xDF\0 \0\xAC\x20", 12), 0x409, u"Gr\u00FC\u00DF \u20AC",
             "Gr\xFC\xDF \x80", "Gr\x81\xE1 ?"},
            {CF_TEXT, "\xCF\xF0\xE8", 0x419, u"\u041F\u0440\u0438", "\xCF\xF0\xE8", "\x8F\xE0\xA8"},
            {CF_OEMTEXT, "\x81", 0x407, u"\u00FC", "\xFC", "\x81"},
    };
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Put);
        // Unicode text ends in a two-byte zero, the other two formats in a single byte.
        std::string data = c.Bytes + std::string(c.Put == CF_UNICODETEXT ? 2 : 1, '\0');
        Put(hwnd, {{c.Put, Block(data)}, {CF_LOCALE, Block(&c.Locale, sizeof c.Locale)}});
        ASSERT_TRUE(OpenClipboard(hwnd));
        // The format put, the locale and the two text formats made from it give four.
        EXPECT_EQ(CountClipboardFormats(), 4);
        for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) EXPECT_TRUE(IsClipboardFormatAvailable(f));
        EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), c.Unicode);
        EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), c.Ansi + '\0');
        EXPECT_EQ(Bytes(GetClipboardData(CF_OEMTEXT)), c.Oem + '\0');
        CloseClipboard();
    }
    // Without a locale one is added when the clipboard closes, after the
    // formats put and before those made from them.
    Put(hwnd, {{CF_UNICODETEXT, TextBlock(u"x")}});
    ASSERT_TRUE(OpenClipboard(hwnd));
    std::vector<UINT> order;
    // Enumeration starts from 0 and continues from the format last returned. The ERROR_SUCCESS
    // check below shows that the closing 0 was the end of the list and not an error.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) order.push_back(f);
    EXPECT_EQ(order, (std::vector<UINT>{CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GlobalSize(GetClipboardData(CF_LOCALE)), sizeof(LCID));
    CloseClipboard();
    DestroyWindow(hwnd);
}

// A 2 x 2 24-bit DIB: blue, green / red, white from the top left.
std::string SmallDib() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;  // bottom-up
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    std::string dib(reinterpret_cast<const char*>(&h), sizeof h);
    // Each row has 2 pixels of 3 bytes in blue, green, red order, padded from 6 to 8 bytes because
    // DIB rows end on 4-byte boundaries. The explicit lengths keep the zero bytes, at which a
    // plain literal would be cut.
    dib += std::string(
            "\x00\x00\xFF"
            "\xFF\xFF\xFF"
            "\x00\x00",
            8);  // bottom row: red, white
    dib += std::string(
            "\xFF\x00\x00"
            "\x00\xFF\x00"
            "\x00\x00",
            8);  // top row: blue, green
    return dib;
}

// Reads one pixel through a temporary memory DC. The bitmap is selected out again before the DC
// goes, so it can be selected elsewhere later, and it is not deleted because it may belong to the
// clipboard.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST_F(UserClipboard, DibAndBitmapAreMadeFromEachOther) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    Put(hwnd, {{CF_DIB, Block(SmallDib())}});
    ASSERT_TRUE(OpenClipboard(hwnd));
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    // Blue is in the second stored row and white in the first, so these two pixels show that the
    // bottom-up rows were turned the right way.
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(bitmap, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);  // made once
    CloseClipboard();
    // A bitmap put gives a DIB of the same pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP put = ScreenBitmap(3, 1);
    HGDIOBJ old = SelectObject(dc, put);
    SetPixel(dc, 2, 0, RGB(10, 20, 30));
    // The bitmap must leave the DC before it is put. From then on it belongs to the clipboard, so
    // the test does not delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    Put(hwnd, {{CF_BITMAP, put}});
    ASSERT_TRUE(OpenClipboard(hwnd));
    const std::string dib = Bytes(GetClipboardData(CF_DIB));
    // Three 24-bit pixels take 9 bytes, padded to 12. The assertion keeps the copy of the header
    // and the substring below within the block.
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER) + 12);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 1);
    // The third pixel starts 6 bytes into the row, and 30, 20, 10 are 1E, 14, 0A in hexadecimal.
    EXPECT_EQ(dib.substr(sizeof h + 6, 3), "\x1E\x14\x0A");  // blue, green, red of the third pixel
    CloseClipboard();
    DestroyWindow(hwnd);
}

TEST_F(UserClipboard, TheOwnerRendersDelayedFormatsWhenAskedAndBeforeItGoes) {
    HWND owner = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND reader = MakeTopLevel(RECT{0, 0, 50, 50});
    const UINT own = RegisterClipboardFormatW(u"Own Data");
    // The reader holds the clipboard open while this message is handled, so the owner sets the
    // data without opening it.
    WindowLog().Handlers[{owner, WM_RENDERFORMAT}] = [](HWND, WPARAM format, LPARAM) -> LRESULT {
        // Asking again while rendering gives nothing instead of recursing.
        EXPECT_EQ(GetClipboardData(UINT(format)), nullptr);
        SetClipboardData(UINT(format), Block("rendered", 9));
        return 0;
    };
    // Here no reader has the clipboard open, so the handler opens it itself, and it checks that it
    // still owns the contents before adding to them. It renders only the registered format and
    // leaves CF_RIFF as an unkept promise.
    WindowLog().Handlers[{owner, WM_RENDERALLFORMATS}] = [own](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        if (OpenClipboard(hwnd) && GetClipboardOwner() == hwnd) SetClipboardData(own, Block("all", 4));
        CloseClipboard();
        return 0;
    };
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // Null data promises the format for later. The call returns null in this case too, so the
    // return value does not show whether the promise was taken.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    SetClipboardData(own, nullptr);
    SetClipboardData(CF_RIFF, nullptr);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(reader));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("rendered", 9));
    EXPECT_EQ(WindowLog().Numbers(owner, {WM_RENDERFORMAT}).size(), 1u);
    CloseClipboard();
    // The owner is asked for the remaining formats while its window still exists, which is why its
    // handler can still open the clipboard.
    DestroyWindow(owner);
    EXPECT_EQ(WindowLog().Numbers(owner, {WM_RENDERALLFORMATS}).size(), 1u);
    ASSERT_TRUE(OpenClipboard(reader));
    EXPECT_EQ(Bytes(GetClipboardData(own)), std::string("all", 4));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_RIFF));  // never rendered: gone with its owner
    CloseClipboard();
    DestroyWindow(reader);
}

// Two viewers in the chain, each passing the message on as a viewer does,
// and a format listener.
TEST_F(UserClipboard, ChangesReachTheViewerChainAndListeners) {
    HWND first = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND second = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND listener = MakeTopLevel(RECT{0, 0, 50, 50});
    // Static storage lets the handlers below use the map without capturing it. A window without an
    // entry reads as null, which ends the chain.
    static std::map<HWND, HWND> next;
    for (HWND v : {first, second}) {
        WindowLog().Handlers[{v, WM_DRAWCLIPBOARD}] = [](HWND hwnd, WPARAM w, LPARAM l) -> LRESULT {
            if (next[hwnd]) SendMessageW(next[hwnd], WM_DRAWCLIPBOARD, w, l);
            return 0;
        };
        // The message carries the leaving window and the one after it. A viewer whose neighbour
        // leaves links to the one after; otherwise it passes the message on.
        WindowLog().Handlers[{v, WM_CHANGECBCHAIN}] = [](HWND hwnd, WPARAM w, LPARAM l) -> LRESULT {
            if (reinterpret_cast<HWND>(w) == next[hwnd])
                next[hwnd] = reinterpret_cast<HWND>(l);
            else if (next[hwnd])
                SendMessageW(next[hwnd], WM_CHANGECBCHAIN, w, l);
            return 0;
        };
    }
    next[first] = SetClipboardViewer(first);
    EXPECT_EQ(next[first], nullptr);
    EXPECT_EQ(WindowLog().Numbers(first, {WM_DRAWCLIPBOARD}).size(), 1u);  // told on joining
    // A new viewer goes to the front and gets the former front back as its neighbour. Its first
    // WM_DRAWCLIPBOARD arrives inside the call, before next is filled in, so it is not passed on
    // to first.
    next[second] = SetClipboardViewer(second);
    EXPECT_EQ(next[second], first);
    EXPECT_EQ(GetClipboardViewer(), second);
    EXPECT_TRUE(AddClipboardFormatListener(listener));
    WindowLog().Clear();

    Put(listener, {{CF_UNICODETEXT, TextBlock(u"news")}});
    platform::headless::PumpUntilIdle();
    std::vector<HWND> told;
    for (const auto& m : WindowLog().Of(nullptr, {WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE})) told.push_back(m.Hwnd);
    // The front viewer is told first and passes the message to its neighbour; the listener's
    // update comes after both.
    EXPECT_EQ(told, (std::vector<HWND>{second, first, listener}));

    // Opening and closing without a change tells nobody.
    WindowLog().Clear();
    ASSERT_TRUE(OpenClipboard(listener));
    CloseClipboard();
    platform::headless::PumpUntilIdle();
    EXPECT_TRUE(WindowLog().Of(nullptr, {WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE}).empty());

    // The first viewer leaves: the message passes down the chain to the one before it.
    ChangeClipboardChain(first, nullptr);
    // The front viewer gets first as the leaving window and null as the one after it, so it clears
    // its link.
    EXPECT_EQ(WindowLog().Numbers(second, {WM_CHANGECBCHAIN}).size(), 1u);
    EXPECT_EQ(next[second], nullptr);
    ChangeClipboardChain(second, nullptr);
    EXPECT_EQ(GetClipboardViewer(), nullptr);
    EXPECT_TRUE(RemoveClipboardFormatListener(listener));
    EXPECT_FALSE(RemoveClipboardFormatListener(listener));
    WindowLog().Clear();
    Put(listener, {{CF_UNICODETEXT, TextBlock(u"quiet")}});
    platform::headless::PumpUntilIdle();
    EXPECT_TRUE(WindowLog().Of(nullptr, {WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE}).empty());
    // A viewer that goes away without leaving the chain is not reached again.
    SetClipboardViewer(first);
    DestroyWindow(first);
    Put(listener, {{CF_UNICODETEXT, TextBlock(u"after")}});
    EXPECT_EQ(GetClipboardViewer(), nullptr);
    DestroyWindow(second);
    DestroyWindow(listener);
}

// A change made on another thread reaches this thread's owner and viewer
// as posted messages (they cannot be sent across threads).
TEST_F(UserClipboard, AnotherThreadsChangeReachesTheOwnerAndViewersPosted) {
    HWND owner = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND viewer = MakeTopLevel(RECT{0, 0, 50, 50});
    Put(owner, {{CF_UNICODETEXT, TextBlock(u"here")}});
    SetClipboardViewer(viewer);
    // Joining the chain already sent the viewer a WM_DRAWCLIPBOARD, which would otherwise be
    // counted below.
    WindowLog().Clear();
    std::thread([] {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, TextBlock(u"there"));
        CloseClipboard();
    }).join();
    // Nothing may arrive before the queue is pumped: this is what shows that the messages were
    // posted.
    EXPECT_TRUE(WindowLog().Seen.empty());
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(owner, {WM_DESTROYCLIPBOARD}).size(), 1u);
    EXPECT_EQ(WindowLog().Numbers(viewer, {WM_DRAWCLIPBOARD}).size(), 1u);
    // The thread opened the clipboard with no window, so emptying it left no owner.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(viewer));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"there");
    CloseClipboard();
    ChangeClipboardChain(viewer, nullptr);
    DestroyWindow(owner);
    DestroyWindow(viewer);
}

// Names are matched without regard to case, and the spelling of the first registration is the one
// given back. The returned length leaves out the closing zero, so 8 for the full name and 3 in a
// buffer of 4. A predefined format such as CF_TEXT has no name to return.
TEST_F(UserClipboard, RegisteredFormatsHaveOneNumberPerName) {
    const UINT a = RegisterClipboardFormatW(u"VLX Data");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"vlx data"), a);
    EXPECT_EQ(RegisterClipboardFormatA("VLX DATA"), a);
    EXPECT_NE(RegisterClipboardFormatW(u"HTML Format"), a);
    WCHAR name[32];
    EXPECT_EQ(GetClipboardFormatNameW(a, name, 32), 8);
    EXPECT_EQ(std::u16string(name), u"VLX Data");
    EXPECT_EQ(GetClipboardFormatNameW(a, name, 4), 3);  // cut to the buffer
    EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 32), 0);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(std::u16string(300, u'x').c_str()), 0u);
}

// Data of the wrong kind is refused when put; malformed blocks of the right
// kind give nothing when another format is made from them.
TEST_F(UserClipboard, DataOfTheWrongKindOrShapeIsRefusedOrYieldsNothing) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    HBITMAP bitmap = ScreenBitmap(2, 2);
    HGLOBAL block = Block("abc", 4);
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    struct TCase {
        UINT Format;
        HANDLE Data;
        DWORD Error;
    } const refused[] = {
            {CF_UNICODETEXT, bitmap, ERROR_INVALID_HANDLE},
            {CF_BITMAP, block, ERROR_INVALID_HANDLE},
            {CF_TEXT, reinterpret_cast<HANDLE>(uintptr_t(0x7777)), ERROR_INVALID_HANDLE},
            {0, block, ERROR_INVALID_PARAMETER},
            {0x10000, block, ERROR_INVALID_PARAMETER},
    };
    // Refused data stays with the test, so the same block can be tried repeatedly and put
    // successfully afterwards, and the bitmap is deleted at the end. The last two entries show
    // that neither 0 nor a number above 16 bits is taken as a format.
    for (const TCase& c : refused) {
        SetLastError(0);
        EXPECT_EQ(SetClipboardData(c.Format, c.Data), nullptr) << c.Format;
        EXPECT_EQ(GetLastError(), c.Error) << c.Format;
    }
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    EXPECT_EQ(SetClipboardData(CF_RIFF, block), nullptr);    // one block under two formats
    EXPECT_EQ(GlobalAlloc(GHND, size_t(3) << 30), nullptr);  // an absurd size is never allocated
    CloseClipboard();
    DeleteObject(bitmap);

    // The header asks for 100000 x 100000 x 4 = 40,000,000,000 bytes, more than 32 bits can count,
    // while the block put holds nothing but the header.
    BITMAPINFOHEADER huge{};
    huge.biSize = sizeof huge;
    huge.biWidth = 100000;
    huge.biHeight = 100000;
    huge.biPlanes = 1;
    huge.biBitCount = 32;
    const std::string dib = SmallDib();
    // Three bytes hold one whole UTF-16 unit and half of another. The half is dropped, so the ANSI
    // text is the letter a and a zero.
    const std::string odd("a\0b", 3);  // Unicode text of an odd size without its zero
    Put(hwnd,
        {{CF_DIB, Block(dib.substr(0, dib.size() - 3))}, {CF_UNICODETEXT, Block(odd)}, {CF_LOCALE, Block("\x09", 1)}});
    ASSERT_TRUE(OpenClipboard(hwnd));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);  // bits cut short
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("a\0", 2));
    CloseClipboard();
    Put(hwnd, {{CF_DIB, Block(&huge, sizeof huge)}});
    ASSERT_TRUE(OpenClipboard(hwnd));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vlx::testing
