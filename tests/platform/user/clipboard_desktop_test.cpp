// The clipboard and the desktop's clipboard: the program's formats offered
// under MIME types, other programs' copies taken in, and malformed data
// from outside.

#include <cairo.h>

#include <functional>

#include "platform/gdi/gdi_api.h"
#include "platform/shell/drop_files.h"
#include "platform/user/user_api.h"
#include "tests/platform/user/clipboard_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::CopyFromOtherProgram;
using platform::headless::OfferedTypes;
using platform::headless::PasteInOtherProgram;

using ClipboardDesktop = ClipboardTest;

// Cairo hands the encoded PNG over in pieces, so each call adds to the end of the string passed as
// `out`. The explicit length keeps zero bytes inside the data.
cairo_status_t Append(void* out, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A 2 x 1 PNG: opaque red, then fully transparent.
std::string RedAndClearPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_surface_flush(s);
    // Direct pixel writes have to sit between the flush and the mark_dirty call, or cairo may work
    // from stale contents. With a single row the stride plays no part, so px[1] is the second
    // pixel.
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    px[0] = 0xFFFF0000;
    px[1] = 0x00000000;
    cairo_surface_mark_dirty(s);
    std::string png;
    cairo_surface_write_to_png_stream(s, Append, &png);
    cairo_surface_destroy(s);
    return png;
}

// Read position over a PNG held by the caller. Data is borrowed and must outlive the decoding; At
// counts the bytes already handed out and never passes the string's size.
struct TPngIn {
    const std::string* Data;
    size_t At = 0;
};
cairo_status_t ReadIn(void* in, unsigned char* out, unsigned int length) {
    auto* r = static_cast<TPngIn*>(in);
    // Compares with what is left rather than adding to At, so a large length cannot overflow.
    // Cairo wants exactly `length` bytes, so a short remainder is an error and not a partial read.
    if (length > r->Data->size() - r->At) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->Data->data() + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
}
// The pixels of a PNG as 0xRRGGBB, row by row.
std::vector<uint32_t> PngPixels(const std::string& png) {
    TPngIn in{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadIn, &in);
    std::vector<uint32_t> out;
    // Data that does not decode yields an error surface, and the result is then an empty vector,
    // which the callers' comparisons report as a mismatch.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        // The stride counts bytes, so it is added to the byte pointer before the cast to 32-bit
        // pixels. The mask drops the top byte, which holds alpha or, in a surface without alpha,
        // nothing defined.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                y * cairo_image_surface_get_stride(s))[x] &
                              0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

std::string SmallDib() {  // 2 x 1, 24-bit: blue, red
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::string dib(reinterpret_cast<const char*>(&h), sizeof h);
    // Pixels are stored blue, green, red: FF 00 00 is blue and 00 00 FF is red. Rows are padded to
    // four bytes, so the 6 bytes of two pixels become 8. The explicit length is needed because the
    // literal contains zeros.
    return dib + std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);
}

// Builds a well-formed "HTML Format" block. Ten-digit offsets fix the header at 13 + 22 + 20 + 26
// + 24 = 105 bytes, so each offset is 105 plus a position in the HTML. For "<b>x</b>" the fragment
// starts at 105 + 32 = 137 and ends at 145. The closing zero lies outside EndHTML, and the
// fragment itself must not contain "<!--E", which is searched for from the front.
std::string HtmlClip(const std::string& fragment) {
    const std::string html = "<html><body><!--StartFragment-->" + fragment + "<!--EndFragment--></body></html>";
    char header[128];
    std::snprintf(header, sizeof header,
                  "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n",
                  105, int(105 + html.size()), int(105 + html.find("-->") + 3), int(105 + html.find("<!--E")));
    return std::string(header) + html + '\0';
}

std::vector<std::u16string> DroppedPaths(HANDLE drop) {
    std::vector<std::u16string> paths;
    // The index 0xFFFFFFFF asks for the number of paths instead of a path.
    const UINT n = DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        // With no buffer the call returns the length without the terminator. The second call is
        // told size + 1, and its zero lands on the terminator the string already has.
        std::u16string p(DragQueryFileW(static_cast<HDROP>(drop), i, nullptr, 0), u'\0');
        DragQueryFileW(static_cast<HDROP>(drop), i, p.data(), UINT(p.size() + 1));
        paths.push_back(p);
    }
    return paths;
}

TEST_F(ClipboardDesktop, TheProgramsFormatsReachTheDesktopAndItsOwnStayInside) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    const UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    const UINT own = RegisterClipboardFormatW(u"VLX Data");
    Put(hwnd, {{CF_UNICODETEXT, TextBlock(u"a\r\nb\u20AC")},
               {rtf, Block("{\\rtf1 x}", 10)},
               {html, Block(HtmlClip("<b>x</b>"))},
               {CF_HDROP, platform::MakeDropFiles({u"/tmp/a b.txt", u"/tmp/\u00FC"}, POINT{}, false)},
               {CF_DIB, Block(SmallDib())},
               {own, Block("\x05\x00", 2)}});
    // The types follow the order in which the formats were put, and "VLX Data" adds none.
    EXPECT_EQ(OfferedTypes(), (std::vector<std::string>{"text/plain;charset=utf-8", "text/rtf", "text/html",
                                                        "text/uri-list", "image/png"}));
    // Line ends go out as a bare \n, the euro sign becomes its three UTF-8 bytes, and the block's
    // closing zero is not part of the text.
    EXPECT_EQ(PasteInOtherProgram("text/plain;charset=utf-8"), "a\nb\xE2\x82\xAC");
    EXPECT_EQ(PasteInOtherProgram("text/rtf"), "{\\rtf1 x}");
    EXPECT_EQ(PasteInOtherProgram("text/html"),
              "<html><body><!--StartFragment--><b>x</b><!--EndFragment--></body></html>");
    // Paths are percent-encoded byte by byte from UTF-8: the space turns into %20 and U+00FC into
    // %C3%BC. Each line ends in \r\n, the last one included.
    EXPECT_EQ(PasteInOtherProgram("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/%C3%BC\r\n");
    const auto png = PasteInOtherProgram("image/png");
    ASSERT_TRUE(png);
    EXPECT_EQ(PngPixels(*png), (std::vector<uint32_t>{0x0000FF, 0xFF0000}));
    EXPECT_EQ(PasteInOtherProgram("application/x-vlx"), std::nullopt);
    // A bitmap alone is offered as a picture too.
    Put(hwnd, {{CF_BITMAP, ScreenBitmap(4, 4)}});
    EXPECT_EQ(OfferedTypes(), (std::vector<std::string>{"image/png"}));
    // 4 x 4 gives 16 pixels. A missing picture falls back to an empty string, which decodes to no
    // pixels and fails here instead of dereferencing an empty optional.
    EXPECT_EQ(PngPixels(PasteInOtherProgram("image/png").value_or("")).size(), 16u);
    DestroyWindow(hwnd);
}

TEST_F(ClipboardDesktop, AnotherProgramsCopyArrivesInEachFormat) {
    const std::string png = RedAndClearPng();
    CopyFromOtherProgram({{"text/html", "<b>x</b>"},
                          {"text/plain;charset=utf-8", "l1\nl2 \xC3\xBC"},
                          {"text/rtf", "{\\rtf1 y}"},
                          {"text/uri-list", "file:///home/u/a.txt\r\nhttps://example.org/\r\n"},
                          {"image/png", png}});
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    const UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<UINT> order;
    // Zero starts the enumeration and also ends it.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) order.push_back(f);
    // The five formats that were copied come first, in the other program's order; the ones derived
    // from them, such as CF_TEXT and CF_BITMAP, follow.
    EXPECT_EQ(order, (std::vector<UINT>{html, CF_UNICODETEXT, rtf, CF_HDROP, CF_DIB, CF_LOCALE, CF_TEXT, CF_BITMAP,
                                        CF_OEMTEXT}));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"l1\r\nl2 \u00FC");
    // Nine characters arrive as 10 bytes, because the incoming RTF gains a closing zero.
    EXPECT_EQ(Bytes(GetClipboardData(rtf)), std::string("{\\rtf1 y}", 10));
    // The https entry has no local path and is left out, while the file entry beside it is kept.
    EXPECT_EQ(DroppedPaths(GetClipboardData(CF_HDROP)), (std::vector<std::u16string>{u"/home/u/a.txt"}));
    // HTML gets the clipboard header: 105 bytes whose offsets find the fragment.
    const std::string clip = Bytes(GetClipboardData(html));
    ASSERT_GT(clip.size(), 105u);
    EXPECT_EQ(clip.substr(0, 23), "Version:0.9\r\nStartHTML:");
    // The colon in the search text matters: the markers in the HTML body are also called
    // StartFragment and EndFragment, but have none. 14 and 12 are the lengths of the labels, 10
    // the digits after them.
    const int startFragment = std::stoi(clip.substr(clip.find("StartFragment:") + 14, 10));
    const int endFragment = std::stoi(clip.substr(clip.find("EndFragment:") + 12, 10));
    EXPECT_EQ(clip.substr(size_t(startFragment), size_t(endFragment - startFragment)), "<b>x</b>");
    EXPECT_EQ(std::stoi(clip.substr(clip.find("StartHTML:") + 10, 10)), 105);
    // The picture, transparency laid over white.
    const std::string dib = Bytes(GetClipboardData(CF_DIB));
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER) + 6);
    // Red is 00 00 FF in blue, green, red order, and the clear pixel comes out as FF FF FF. Only
    // the 6 pixel bytes are compared, not the row padding.
    EXPECT_EQ(dib.substr(sizeof(BITMAPINFOHEADER), 6), std::string("\x00\x00\xFF\xFF\xFF\xFF", 6));
    EXPECT_NE(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
}

// Each exchanged format goes out to another program and comes back as it was.
TEST_F(ClipboardDesktop, EachFormatRoundTripsThroughTheDesktop) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    const UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    // What must survive of each format: the text, the bytes, the fragment, the paths, the pixels.
    const auto fragment = [](HANDLE h) {
        const std::string c = Bytes(h);
        const size_t sf = std::stoul(c.substr(c.find("StartFragment:") + 14, 10));
        const size_t ef = std::stoul(c.substr(c.find("EndFragment:") + 12, 10));
        return c.substr(sf, ef - sf);
    };
    const auto pixels = [](HANDLE h) { return Bytes(h).substr(sizeof(BITMAPINFOHEADER), 8); };
    // One format's trip: Make builds the block and Kept reduces a block to what must be equal
    // before and after. Comparing whole blocks would be too strict, for instance where the HTML
    // around the fragment is written anew.
    struct TCase {
        UINT Format;
        std::string Mime;
        std::function<HANDLE()> Make;
        std::function<std::string(HANDLE)> Kept;
    } const cases[] = {
            {CF_UNICODETEXT, "text/plain;charset=utf-8", [] { return TextBlock(u"one\r\ntwo \u00FC\u20AC"); },
             [](HANDLE h) {
                 const std::u16string t = Text(h);
                 return std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2);
             }},
            {rtf, "text/rtf", [] { return Block("{\\rtf1 abc}", 12); }, Bytes},
            {html, "text/html", [] { return Block(HtmlClip("<b>x</b>")); }, fragment},
            {CF_HDROP, "text/uri-list",
             [] {
                 return platform::MakeDropFiles({u"/a/b c", u"/\u00E9"}, POINT{}, false);
             },
             [](HANDLE h) {
                 std::string all;
                 // Narrowing each unit to a char loses nothing for these paths, whose highest unit
                 // is U+00E9. The bar keeps two paths from running together.
                 for (const auto& p : DroppedPaths(h)) all += std::string(p.begin(), p.end()) + "|";
                 return all;
             }},
            {CF_DIB, "image/png", [] { return Block(SmallDib()); }, pixels},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mime);
        HANDLE original = c.Make();
        // Taken before Put, since SetClipboardData hands the block over to the clipboard and the
        // test may no longer count on it afterwards.
        const std::string kept = c.Kept(original);
        Put(hwnd, {{c.Format, original}});
        const auto bytes = PasteInOtherProgram(c.Mime);
        ASSERT_TRUE(bytes);
        CopyFromOtherProgram({{c.Mime, *bytes}});
        ASSERT_TRUE(OpenClipboard(hwnd));
        HANDLE back = GetClipboardData(c.Format);
        ASSERT_NE(back, nullptr);
        // The block belongs to the clipboard, so it is read before the clipboard is closed.
        EXPECT_EQ(c.Kept(back), kept);
        CloseClipboard();
    }
    DestroyWindow(hwnd);
}

TEST_F(ClipboardDesktop, AnotherProgramsCopyTakesTheClipboardFromItsOwner) {
    HWND owner = MakeTopLevel(RECT{0, 0, 50, 50});
    HWND viewer = MakeTopLevel(RECT{0, 0, 50, 50});
    Put(owner, {{CF_UNICODETEXT, TextBlock(u"mine")}});
    SetClipboardViewer(viewer);
    const DWORD sequence = GetClipboardSequenceNumber();
    // Cleared after the setup, so that the counts below cover only messages caused by the other
    // program's copy.
    WindowLog().Clear();
    CopyFromOtherProgram({{"text/plain;charset=utf-8", "theirs"}});
    EXPECT_EQ(WindowLog().Numbers(owner, {WM_DESTROYCLIPBOARD}).size(), 1u);
    EXPECT_EQ(WindowLog().Numbers(viewer, {WM_DRAWCLIPBOARD}).size(), 1u);
    EXPECT_GT(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    // The program no longer owns the contents, so it offers nothing to the desktop.
    EXPECT_TRUE(OfferedTypes().empty());

    // A copy made while the program holds the clipboard open arrives when it
    // closes; one the program outdates by its own copy is dropped.
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"theirs");
    // While the clipboard is open its contents must not change under the reader: "theirs" is still
    // read, and "later" shows up only after the close.
    CopyFromOtherProgram({{"text/plain;charset=utf-8", "later"}});
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"theirs");
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"later");
    CopyFromOtherProgram({{"text/plain;charset=utf-8", "outdated"}});
    // Emptying and setting the clipboard makes the program's copy the more recent one, so the
    // waiting "outdated" must not replace it on close.
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, TextBlock(u"newest"));
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(Text(GetClipboardData(CF_UNICODETEXT)), u"newest");
    CloseClipboard();
    EXPECT_EQ(PasteInOtherProgram("text/plain;charset=utf-8"), "newest");
    // The viewer leaves the chain before its window is destroyed, so that no later change is
    // passed to a dead window.
    ChangeClipboardChain(viewer, nullptr);
    DestroyWindow(owner);
    DestroyWindow(viewer);
}

TEST_F(ClipboardDesktop, MalformedHtmlHeadersGiveTheValidPartOrNothing) {
    const std::string body = "<p>hi</p>";
    // Out is the HTML another program receives, or nullopt if it gets none. In the case with -1
    // offsets the header is 89 bytes long and the 9-byte body ends at 98, so the fragment alone is
    // usable. Overlong numbers, letters, an end before the start (90 and 80) and a header without
    // offsets all give nothing.
    struct TCase {
        std::string Data;
        std::optional<std::string> Out;
    } const cases[] = {
            {HtmlClip("<i>ok</i>"), "<html><body><!--StartFragment--><i>ok</i><!--EndFragment--></body></html>"},
            // An end beyond the data: the fragment is taken.
            {"Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:9999999999\r\nStartFragment:0000000105\r\n"
             "EndFragment:0000000114\r\n" +
                     body,
             body},
            {"Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:0000000089\r\nEndFragment:0000000098\r\n" +
                     body,
             body},
            {"Version:0.9\r\nStartHTML:00000000000000000000050\r\nEndHTML:abc\r\n" + body, std::nullopt},
            {"Version:0.9\r\nStartHTML:0000000090\r\nEndHTML:0000000080\r\n" + body, std::nullopt},
            {"Version:" + std::string(1 << 20, '9'), std::nullopt},
            {"Version:0.9\r\n", std::nullopt},
            {"  " + body, "  " + body},  // no header: HTML as it is
            {"plain words", std::nullopt},
    };
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    for (const TCase& c : cases) {
        Put(hwnd, {{html, Block(c.Data)}});
        EXPECT_EQ(PasteInOtherProgram("text/html"), c.Out) << c.Data.substr(0, 80);
    }
    DestroyWindow(hwnd);
    // HTML in UTF-16 from the desktop arrives as UTF-8.
    CopyFromOtherProgram({{"text/html", std::string("\xFF\xFE<\0b\0>\0\xE9\0", 10)}});
    ASSERT_TRUE(OpenClipboard(nullptr));
    const std::string clip = Bytes(GetClipboardData(html));
    // The unit E9 00 after the byte order mark is U+00E9, which is C3 A9 in UTF-8.
    EXPECT_NE(clip.find("<b>\xC3\xA9"), std::string::npos);
    CloseClipboard();
}

TEST_F(ClipboardDesktop, UriListsGiveOnlyLocalFilePaths) {
    // An empty Paths means that CF_HDROP must not be offered at all. An empty host, "localhost"
    // and the one-slash form count as local; blanks around a line, a query and a fragment are cut
    // off. A broken escape (%zz, %4) or an encoded zero drops only its own line, so "/ok"
    // survives.
    struct TCase {
        std::string List;
        std::vector<std::u16string> Paths;
    } const cases[] = {
            {"# comment\r\nfile:///a/b%20c\r\n", {u"/a/b c"}},
            {"file://localhost/x\nfile:/short\n  file:///t?q#f  \n", {u"/x", u"/short", u"/t"}},
            {"file:///bad%zz\nfile:///cut%4\nfile:///nul%00x\nfile:///ok", {u"/ok"}},
            {"file://remote/x\nhttps://example.org/\nfile:relative\n\n", {}},
            {"FILE:///%C3%A9t%C3%A9", {u"/\u00E9t\u00E9"}},
    };
    for (const TCase& c : cases) {
        CopyFromOtherProgram({{"text/uri-list", c.List}});
        // Availability depends on the list's contents and not merely on its type: a list without a
        // usable path leaves the format out.
        EXPECT_EQ(IsClipboardFormatAvailable(CF_HDROP), !c.Paths.empty()) << c.List;
        if (c.Paths.empty()) continue;
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(DroppedPaths(GetClipboardData(CF_HDROP)), c.Paths) << c.List;
        CloseClipboard();
    }
}

TEST_F(ClipboardDesktop, PicturesOfAbsurdSizeOrBrokenDataGiveNothing) {
    std::string huge = RedAndClearPng();
    // Width and height are big-endian numbers at bytes 16 and 20, after the 8-byte signature and
    // the chunk's length and name. A 1 in the top byte turns the width 2 into 0x01000002, or
    // 16,777,218.
    huge[16] = huge[20] = 0x01;  // 16 million pixels each way in the header
    std::string broken = RedAndClearPng();
    // Takes away the 12-byte end chunk and the 8 bytes before it, so the picture data is cut short
    // too.
    broken.resize(broken.size() - 20);
    for (const std::string& png : {huge, broken, std::string("\x89PNG")}) {
        CopyFromOtherProgram({{"image/png", png}});
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The PNG type alone makes CF_DIB available; that the picture cannot be decoded shows only
        // when the data is asked for, as a null handle.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
        EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
        CloseClipboard();
    }
}

}  // namespace
}  // namespace vlx::testing
