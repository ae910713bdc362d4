// The clipboard's formats as the desktop's MIME types, both ways: texts in
// UTF-8 with LF line ends outside and UTF-16 with CR LF inside, HTML with
// its clipboard header inside only, file lists as uri lists, pictures as
// PNG. Also files dropped from the desktop. Everything from outside is
// checked and bounded before it is used.

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/native_path.h"
#include "platform/locale/codepages.h"
#include "platform/shell/drop_files.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// These spellings are compared with the output of Normal, so they must stay in lower case and
// without spaces or tabs; otherwise FormatOfDesktopType would not match them.
inline constexpr char kUtf8Text[] = "text/plain;charset=utf-8";
inline constexpr char kRtf[] = "text/rtf";
inline constexpr char kHtml[] = "text/html";
inline constexpr char kUriList[] = "text/uri-list";
inline constexpr char kPng[] = "image/png";
// A uri list longer than this is cut (at a line end) before it is read.
inline constexpr size_t kMaxUriListBytes = size_t(16) << 20;
// The clipboard header of HTML: 105 bytes with four ten-digit offsets.
inline constexpr char kHtmlHeader[] =
        "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
// The sum of the five header lines once the offsets are printed: 13 + 22 + 20 + 26 + 24. The
// offsets count from the start of the header, so a change to kHtmlHeader must change this number
// too.
inline constexpr size_t kHtmlHeaderBytes = 105;
inline constexpr char kStartMarker[] = "<!--StartFragment-->";
inline constexpr char kEndMarker[] = "<!--EndFragment-->";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A MIME type in lower case without spaces, for comparing.
std::string Normal(std::string_view mime) {
    std::string out;
    for (char c : mime)
        if (c != ' ' && c != '\t') out.push_back(Lower(c));
    return out;
}

// Only `text` is lowered, so `what` must already be in lower case. Lowering is ASCII only, which
// leaves UTF-8 bytes and offsets unchanged. Returns the offset from the start of `text`, not from
// `from`.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from = 0) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && Lower(text[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

// This and the two tests below expect a type that has been through Normal.
bool IsUtf8TextType(const std::string& n) { return n == "text/plain;charset=utf-8" || n == "utf8_string"; }
bool IsTextType(const std::string& n) { return IsUtf8TextType(n) || n == "text/plain" || n == "string"; }
bool IsRtfType(const std::string& n) { return n == "text/rtf" || n == "application/rtf" || n == "text/richtext"; }

// The bytes of a block up to its first zero.
std::string_view BytesOf(const void* p, size_t size) {
    const auto* text = static_cast<const char*>(p);
    const void* zero = std::memchr(text, 0, size);
    return {text, zero ? size_t(static_cast<const char*>(zero) - text) : size};
}

// The first call measures and the second converts. The lengths are passed as int, which relies on
// the callers keeping their data within kMaxClipboardBytes.
std::string Utf8Of(std::u16string_view wide) {
    std::string out;
    if (wide.empty()) return out;
    const int need = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (need <= 0) return out;
    out.resize(size_t(need));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), need, nullptr, nullptr);
    return out;
}

std::u16string WideOf(std::string_view bytes, UINT page) {
    std::u16string out;
    if (bytes.empty()) return out;
    // One unit per byte is enough room: Latin-1 gives exactly one, and UTF-8 gives at most one (a
    // four-byte sequence becomes two units). A single conversion therefore suffices, and the
    // string is then cut to what was written.
    out.resize(bytes.size());
    const int n = MultiByteToWideChar(page, 0, bytes.data(), int(bytes.size()), out.data(), int(out.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// ---- text

std::string TextForDesktop(const void* p, size_t size) {
    std::u16string wide;
    const auto* bytes = static_cast<const char*>(p);
    wide.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit;
        // Copied rather than read through a cast pointer, so the block's alignment does not
        // matter.
        std::memcpy(&unit, bytes + i, 2);
        if (unit == 0) break;
        // CR LF becomes LF.
        if (unit == u'\n' && !wide.empty() && wide.back() == u'\r')
            wide.back() = u'\n';
        else
            wide.push_back(unit);
    }
    return Utf8Of(wide);
}

// The reverse of TextForDesktop: "a\nb" becomes the four units "a\r\nb", stored as 8 bytes and a
// two-byte terminator. An existing CR LF is left alone, so line ends are not doubled. Empty input
// still asks for a block, holding just the terminator.
HGLOBAL TextFromDesktop(const std::string& mime, std::string_view bytes) {
    const auto zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    // Plain text of unknown encoding is UTF-8 when it reads as UTF-8, else Latin-1.
    const bool utf8 = IsUtf8TextType(Normal(mime)) || IsUtf8(bytes);
    const std::u16string wide = WideOf(bytes, utf8 ? CP_UTF8 : 28591);
    std::u16string text;
    // Room for one added CR per sixteen units; text with shorter lines merely makes the string
    // grow again.
    text.reserve(wide.size() + wide.size() / 16 + 1);
    for (size_t i = 0; i < wide.size(); ++i) {
        // A lone LF becomes CR LF.
        if (wide[i] == u'\n' && (i == 0 || wide[i - 1] != u'\r')) text.push_back(u'\r');
        text.push_back(wide[i]);
    }
    return ClipboardBlock(text.data(), text.size() * 2, 2);
}

// ---- pictures

struct TPngReader {
    const unsigned char* Data;
    size_t Size;
    size_t At = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<TPngReader*>(closure);
    // A request is met in full or refused. A truncated PNG thus ends in an error surface, and
    // DibOfPng returns nullptr instead of a half-filled picture.
    if (length > r->Size - r->At) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->Data + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A 24-bit bottom-up DIB of a PNG, transparency laid over white. The size
// in the PNG's header is checked before the decoder allocates anything.
HGLOBAL DibOfPng(std::string_view png) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    // 33 bytes are the 8-byte signature and the complete IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of checksum. With them present, the reads of the width at 16 and the height at 20
    // stay inside the data.
    if (png.size() < 33 || std::memcmp(bytes, kSignature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return nullptr;
    const uint32_t width = BigEndian32(bytes + 16);
    const uint32_t height = BigEndian32(bytes + 20);
    // Both limits are needed: 32767 by 32767 passes the limit on each side but is about a billion
    // pixels. The product is taken in 64 bits so that it cannot wrap.
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF ||
        uint64_t(width) * height > kMaxClipboardPixels)
        return nullptr;
    TPngReader reader{bytes, png.size()};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    HGLOBAL block = nullptr;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // DIB rows are padded to a multiple of four bytes. A width of 5 needs 120 bits, and (120 +
        // 31) / 32 * 4 gives 16 bytes: 15 of colour and one of padding, which stays zero because
        // GHND clears the block.
        const size_t rowBytes = (size_t(w) * 24 + 31) / 32 * 4;
        if (data && w > 0 && h > 0 && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24))
            block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + rowBytes * size_t(h));
        if (block) {
            auto* out = static_cast<uint8_t*>(GlobalLock(block));
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = w;
            header.biHeight = h;
            header.biPlanes = 1;
            header.biBitCount = 24;
            header.biCompression = BI_RGB;
            header.biSizeImage = DWORD(rowBytes * size_t(h));
            std::memcpy(out, &header, sizeof header);
            for (int y = 0; y < h; ++y) {
                const auto* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
                // Cairo stores the top row first and a DIB of positive height the bottom row
                // first, so with h = 3 source row 0 goes to row 2.
                uint8_t* dst = out + sizeof header + size_t(h - 1 - y) * rowBytes;
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = src[x];
                    // Premultiplied colour over white.
                    const uint32_t cover = format == CAIRO_FORMAT_ARGB32 ? 255 - (p >> 24) : 0;
                    // A DIB pixel is stored as blue, green, red. The colours are already
                    // multiplied by alpha, so adding the uncovered share of white completes the
                    // blend: half-transparent red 0x80800000 has cover 127 and becomes red 255,
                    // green 127, blue 127. The minimum guards against colours larger than their
                    // alpha, which would wrap in a byte.
                    dst[3 * x + 0] = uint8_t(std::min<uint32_t>(255, (p & 0xFF) + cover));
                    dst[3 * x + 1] = uint8_t(std::min<uint32_t>(255, ((p >> 8) & 0xFF) + cover));
                    dst[3 * x + 2] = uint8_t(std::min<uint32_t>(255, ((p >> 16) & 0xFF) + cover));
                }
            }
            GlobalUnlock(block);
        }
    }
    cairo_surface_destroy(surface);
    return block;
}

// A PNG of a packed DIB whose header, colours and bits lie inside the block.
std::optional<std::string> PngOfDib(const void* p, size_t size) {
    gdi::TDibInfo info;
    if (!gdi::ParseBitmapInfo(p, size, DIB_RGB_COLORS, nullptr, info) ||
        uint64_t(info.InfoBytes) + uint64_t(info.ImageBytes) > size ||
        uint64_t(info.Width) * uint64_t(info.Height) > kMaxClipboardPixels)
        return std::nullopt;
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = info.Width;
    // A negative height makes the section top-down, the row order cairo expects. At 32 bits per
    // pixel the rows need no padding, so the stride handed to cairo is simply width times 4.
    target.bmiHeader.biHeight = -info.Height;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return std::nullopt;
    }
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, section);
    const auto* source = static_cast<const uint8_t*>(p);
    const int lines =
            SetDIBitsToDevice(dc, 0, 0, DWORD(info.Width), DWORD(info.Height), 0, 0, 0, UINT(info.Height),
                              source + info.InfoBytes, reinterpret_cast<const BITMAPINFO*>(source), DIB_RGB_COLORS);
    // GDI may batch its drawing; the section's memory must be complete before cairo reads it
    // directly.
    GdiFlush();
    std::optional<std::string> png;
    if (lines > 0) {
        // RGB24 makes cairo ignore the fourth byte of each pixel, which is not alpha here. The
        // surface only borrows `bits`, so it has to be destroyed before the section is deleted.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
                static_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24, info.Width, info.Height, info.Width * 4);
        std::string out;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_write_to_png_stream(surface, WritePng, &out) == CAIRO_STATUS_SUCCESS)
            png = std::move(out);
        cairo_surface_destroy(surface);
    }
    // A bitmap must not be deleted while it is selected into a device context, hence this order.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(section);
    return png;
}

// ---- HTML

// A decimal offset of the header; -1 when missing or malformed.
int64_t OffsetOf(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // At most eleven digits are taken, so the sum below cannot overflow an int64_t. "0000000105"
    // gives 105; a sign, a trailing space or any other character gives -1.
    if (value.empty() || value.size() > 11) return -1;
    int64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// HTML as the desktop gives it: UTF-16 with a byte-order mark becomes UTF-8.
std::string HtmlFromDesktop(std::string_view bytes) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        std::memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
        const auto zero = wide.find(u'\0');
        if (zero != std::u16string::npos) wide.resize(zero);
        return Utf8Of(wide);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const auto zero = bytes.find('\0');
    return std::string(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

// ---- file lists

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The native path of one file URI; empty when it is not a local file's.
std::string PathOfUri(std::string_view uri) {
    if (uri.size() < 5 || Normal(uri.substr(0, 5)) != "file:") return {};
    uri.remove_prefix(5);
    if (uri.substr(0, 2) == "//") {
        uri.remove_prefix(2);
        const size_t slash = uri.find('/');
        if (slash == std::string_view::npos) return {};
        const std::string host = Normal(uri.substr(0, slash));
        if (!host.empty() && host != "localhost") return {};
        uri.remove_prefix(slash);
    }
    if (uri.empty() || uri.front() != '/') return {};
    std::string path;
    path.reserve(uri.size());
    for (size_t i = 0; i < uri.size(); ++i) {
        char c = uri[i];
        // Tested before the escape is decoded: a bare '?' or '#' ends the path, while "%3F" and
        // "%23" become part of the file name.
        if (c == '?' || c == '#') break;
        if (c == '%') {
            // Both digits must lie inside the text. The second is looked at only when the first is
            // valid, so a "%" or "%4" at the end rejects the URI without reading past it.
            const int hi = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(uri[i + 2]) : -1;
            if (lo < 0) return {};
            c = char(hi * 16 + lo);
            i += 2;
        }
        // A zero, which only "%00" or a raw zero byte can bring, would cut the path short in
        // system calls and name another file, so the whole URI is refused.
        if (c == '\0') return {};
        path.push_back(c);
    }
    // Longer than the system takes: no file can have that path.
    if (path.size() >= PATH_MAX) return {};
    return path;
}

}  // namespace

// ---- the program's formats for the desktop

std::vector<std::string> DesktopTypesOf(const std::vector<UINT>& formats) {
    std::vector<std::string> types;
    // Formats without a desktop type are skipped, and a repeated format adds its type once.
    // RtfFormat and HtmlFormat are obtained at run time, which rules out a switch.
    for (UINT format : formats) {
        const char* mime = nullptr;
        if (format == CF_UNICODETEXT)
            mime = kUtf8Text;
        else if (format == RtfFormat())
            mime = kRtf;
        else if (format == HtmlFormat())
            mime = kHtml;
        else if (format == CF_HDROP)
            mime = kUriList;
        else if (format == CF_DIB)
            mime = kPng;
        if (mime && std::find(types.begin(), types.end(), mime) == types.end()) types.emplace_back(mime);
    }
    return types;
}

// The inverse of DesktopTypesOf, and narrower than FormatsOfDesktop: plain "text/plain" or
// "application/rtf" gives 0 here although it is accepted when the desktop offers it.
UINT FormatOfDesktopType(const std::string& mime) {
    const std::string n = Normal(mime);
    if (n == kUtf8Text) return CF_UNICODETEXT;
    if (n == kRtf) return RtfFormat();
    if (n == kHtml) return HtmlFormat();
    if (n == kUriList) return CF_HDROP;
    if (n == kPng) return CF_DIB;
    return 0;
}

// The block stays the caller's; the result is a copy that remains valid after the unlock. An empty
// text or file list gives an empty string, which differs from no value. File lists go through the
// handle, not the locked pointer, because PathsOfDropFiles takes the handle.
std::optional<std::string> DesktopBytesOf(UINT format, HANDLE data) {
    std::optional<std::string> out;
    const size_t size = GlobalSize(data);
    if (size > kMaxClipboardBytes) return out;
    const void* p = GlobalLock(data);
    if (!p) return out;
    if (format == CF_UNICODETEXT)
        out = TextForDesktop(p, size);
    else if (format == CF_HDROP)
        out = UriListOfPaths(PathsOfDropFiles(data));
    else if (format == CF_DIB)
        out = PngOfDib(p, size);
    else if (format == HtmlFormat())
        out = HtmlWithoutHeader(BytesOf(p, size));
    else
        out = std::string(BytesOf(p, size));
    GlobalUnlock(data);
    return out;
}

std::optional<std::string> RenderForDesktop(const std::string& mime) {
    const UINT format = FormatOfDesktopType(mime);
    if (format == 0) return std::nullopt;
    std::optional<std::string> out;
    // The bytes are copied out inside the callback, as the handle is meant for use only while
    // WithClipboardData holds the clipboard locked. Its result needs no check: without data `out`
    // stays empty.
    WithClipboardData(format, [&](HANDLE data) { out = DesktopBytesOf(format, data); });
    return out;
}

// ---- the desktop's types for the program

std::vector<TDesktopFormat> FormatsOfDesktop(display::TDesktopClipboard& desktop) {
    const std::vector<std::string> types = desktop.Types();
    std::vector<TDesktopFormat> formats;
    const auto has = [&](UINT format) {
        return std::any_of(formats.begin(), formats.end(), [&](const auto& f) { return f.Format == format; });
    };
    // Text is read from the best of the text types offered.
    std::string textType;
    for (const std::string& t : types) {
        const std::string n = Normal(t);
        if (IsUtf8TextType(n)) {
            textType = t;
            break;
        }
        if (textType.empty() && IsTextType(n)) textType = t;
    }
    for (const std::string& t : types) {
        const std::string n = Normal(t);
        if (IsTextType(n) && !has(CF_UNICODETEXT)) {
            formats.push_back({CF_UNICODETEXT, textType});
        } else if (IsRtfType(n) && !has(RtfFormat())) {
            formats.push_back({RtfFormat(), t});
        } else if (n == kHtml && !has(HtmlFormat())) {
            formats.push_back({HtmlFormat(), t});
        } else if (n == kPng && !has(CF_DIB)) {
            formats.push_back({CF_DIB, t});
        } else if (n == kUriList && !has(CF_HDROP)) {
            // Links copied in a browser are uri lists too: only local files make a file list.
            const auto list = desktop.Read(t, kMaxUriListBytes);
            const auto paths = list ? PathsOfUriList(*list, kMaxDroppedPaths) : std::vector<std::u16string>{};
            // Without local files nothing is recorded, so a later uri list among the types is
            // still tried.
            if (paths.empty()) continue;
            if (const HGLOBAL drop = MakeDropFiles(paths, POINT{0, 0}, false)) formats.push_back({CF_HDROP, t, drop});
        }
    }
    return formats;
}

HANDLE ImportDesktopData(UINT format, const std::string& mime, std::string_view bytes) {
    // Comes first because the text conversions below pass lengths as int. PNG data must reach its
    // decoder uncut, so cutting at a zero is left to the branches that handle text.
    if (bytes.size() > kMaxClipboardBytes) return nullptr;
    if (format == CF_UNICODETEXT) return TextFromDesktop(mime, bytes);
    if (format == CF_DIB) return DibOfPng(bytes);
    if (format == HtmlFormat()) {
        const std::string html = HtmlWithHeader(HtmlFromDesktop(bytes));
        return ClipboardBlock(html.data(), html.size(), 1);
    }
    if (format == CF_HDROP) {
        const auto paths = PathsOfUriList(bytes, kMaxDroppedPaths);
        return paths.empty() ? nullptr : MakeDropFiles(paths, POINT{0, 0}, false);
    }
    // What remains, such as RTF, is a byte text: it ends at its first zero and gets a one-byte
    // terminator.
    const auto zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    return ClipboardBlock(bytes.data(), bytes.size(), 1);
}

// ---- HTML's clipboard header

std::string HtmlWithHeader(std::string_view html) {
    std::string body;
    size_t start = 0, end = 0;
    const size_t marker = html.find(kStartMarker);
    // Sought from the start marker on, so the end cannot precede the start. A start marker without
    // an end falls through to the other cases.
    const size_t endMarker = marker == std::string_view::npos ? marker : html.find(kEndMarker, marker);
    const size_t bodyTag = FindNoCase(html, "<body");
    if (endMarker != std::string_view::npos) {
        body = html;
        start = marker + std::strlen(kStartMarker);
        end = endMarker;
    } else if (bodyTag != std::string_view::npos && html.find('>', bodyTag) != std::string_view::npos) {
        body = html;
        // The search for '>' skips the tag's attributes. Without a closing tag the fragment runs
        // to the end of the HTML.
        start = html.find('>', bodyTag) + 1;
        end = FindNoCase(html, "</body", start);
        if (end == std::string_view::npos) end = html.size();
    } else {
        body = "<html><body>\r\n";
        body += kStartMarker;
        start = body.size();
        body += html;
        end = body.size();
        body += kEndMarker;
        body += "\r\n</body></html>";
    }
    // One byte more than the header for the zero snprintf writes; the return below takes exactly
    // 105 bytes and leaves that zero out.
    char header[kHtmlHeaderBytes + 1];
    std::snprintf(header, sizeof header, kHtmlHeader, kHtmlHeaderBytes, kHtmlHeaderBytes + body.size(),
                  kHtmlHeaderBytes + start, kHtmlHeaderBytes + end);
    return std::string(header, kHtmlHeaderBytes) + body;
}

std::optional<std::string> HtmlWithoutHeader(std::string_view data) {
    // Data without the header is accepted as bare HTML when its first character after blanks is
    // '<', and is then returned unchanged, blanks included.
    if (data.substr(0, 8) != "Version:") {
        size_t i = 0;
        while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t')) ++i;
        if (i < data.size() && data[i] == '<') return std::string(data);
        return std::nullopt;
    }
    // -1 stands for both missing and malformed, so a key whose value did not parse can still be
    // filled by a later line with the same key.
    int64_t startHtml = -1, endHtml = -1, startFragment = -1, endFragment = -1;
    // The header's lines, up to the HTML (bounded, whatever the data says).
    size_t at = 0;
    size_t limit = std::min<size_t>(data.size(), 4096);
    while (at < limit && data[at] != '<') {
        size_t eol = data.find('\n', at);
        // A line crossing the limit is cut there, and `at` then passes the limit, which ends the
        // loop.
        if (eol == std::string_view::npos || eol > limit) eol = limit;
        std::string_view line = data.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            // The first of repeated keys counts.
            const std::string_view key = line.substr(0, colon);
            const int64_t value = OffsetOf(line.substr(colon + 1));
            if (key == "StartHTML" && startHtml < 0) {
                startHtml = value;
            } else if (key == "EndHTML" && endHtml < 0) {
                endHtml = value;
            } else if (key == "StartFragment" && startFragment < 0) {
                startFragment = value;
            } else if (key == "EndFragment" && endFragment < 0) {
                endFragment = value;
            }
        }
        at = eol + 1;
        // The header ends where the HTML begins, whatever the HTML holds.
        for (const int64_t start : {startHtml, startFragment})
            if (start > 0 && size_t(start) < limit) limit = size_t(start);
    }
    const auto size = int64_t(data.size());
    // Some programs count a terminating zero in the end offsets.
    if (endHtml > size && endHtml <= size + 1) endHtml = size;
    // In data of 120 bytes an end of 121 is taken as 120, while 122 stays out of range and is
    // refused below.
    if (endFragment > size && endFragment <= size + 1) endFragment = size;
    // The comparisons are signed, so an offset left at -1 fails them, as do reversed ends and ends
    // beyond the data. A header with "StartHTML:-1" therefore falls through to the fragment.
    if (startHtml >= 0 && startHtml <= endHtml && endHtml <= size)
        return std::string(data.substr(size_t(startHtml), size_t(endHtml - startHtml)));
    if (startFragment >= 0 && startFragment <= endFragment && endFragment <= size)
        return std::string(data.substr(size_t(startFragment), size_t(endFragment - startFragment)));
    return std::nullopt;
}

// ---- uri lists

std::vector<std::u16string> PathsOfUriList(std::string_view uriList, size_t maxPaths) {
    std::vector<std::u16string> paths;
    size_t at = 0;
    while (at < uriList.size() && paths.size() < maxPaths) {
        size_t eol = uriList.find('\n', at);
        if (eol == std::string_view::npos) eol = uriList.size();
        std::string_view line = uriList.substr(at, eol - at);
        // Advanced before the line is examined, so the `continue` for blank and comment lines
        // cannot repeat the same line. Without a final line end `at` moves past the size and the
        // loop stops.
        at = eol + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::string path = PathOfUri(line);
        if (!path.empty()) paths.push_back(FromNativePath(path));
    }
    return paths;
}

std::string UriListOfPaths(const std::vector<std::u16string>& paths) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::u16string& p : paths) {
        std::string native;
        if (!ToNativePath(p, native) || native.empty() || native.front() != '/') continue;
        list += "file://";
        for (unsigned char c : native) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr;
            // strchr also finds the terminator of its string, so a zero byte would count as plain
            // without the second test.
            if (plain && c != 0) {
                list.push_back(char(c));
            } else {
                list.push_back('%');
                list.push_back(kHex[c >> 4]);
                list.push_back(kHex[c & 15]);
            }
        }
        list += "\r\n";
    }
    return list;
}

// ---- dropped files

bool DesktopDroppedFiles(POINT screen, std::string_view uriList) {
    if (uriList.size() > kMaxUriListBytes) {
        uriList = uriList.substr(0, kMaxUriListBytes);
        const size_t eol = uriList.rfind('\n');
        // The last, possibly cut line is dropped, because a shortened URI could name a different
        // file. Without any line end nothing is left and the drop is refused.
        uriList = uriList.substr(0, eol == std::string_view::npos ? 0 : eol);
    }
    const auto paths = PathsOfUriList(uriList, kMaxDroppedPaths);
    if (paths.empty()) return false;
    LRESULT hit = HTNOWHERE;
    TWindow* const under = HitTestWindow(screen, hit);
    TWindow* target = under;
    // The window there, or its nearest ancestor, that accepts files.
    while (target && !(target->ExStyle & WS_EX_ACCEPTFILES)) target = target->IsChild() ? target->Parent : nullptr;
    if (!target) return false;
    // WM_DROPFILES carries the point relative to the client area of the window that receives it: a
    // drop at (130, 95) on a client area starting at (100, 80) gives (30, 15).
    const POINT origin = ClientOriginOnScreen(*target);
    const POINT point{screen.x - origin.x, screen.y - origin.y};
    // `hit` describes the window directly under the pointer, so it can mark the drop as outside
    // the client area only when that window is itself the target, not an ancestor.
    const HGLOBAL drop = MakeDropFiles(paths, point, target == under && hit != HTCLIENT);
    if (!drop) return false;
    // A posted message hands the block to the receiver, which releases it with DragFinish. It is
    // freed here only when posting fails, as no one else would then own it.
    if (!PostMessageW(target->Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        GlobalFree(drop);
        return false;
    }
    return true;
}

}  // namespace vlx::platform::user
