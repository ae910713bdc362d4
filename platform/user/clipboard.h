#pragma once
// Inside the window layer: what the clipboard (clipboard.cpp) and its
// exchange with the desktop's clipboard (clipboard_desktop.cpp) share.
// The desktop knows data by MIME type: Unicode text as
// "text/plain;charset=utf-8", "Rich Text Format" as "text/rtf", "HTML Format"
// as "text/html" (without the clipboard header, which is added on the way
// in), CF_HDROP as "text/uri-list" and CF_DIB as "image/png". The program's
// other formats stay inside the program.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user_defs.h"

namespace vlx::platform::user {

// The largest block the clipboard converts, reads from the desktop or hands
// to it; larger data is not exchanged.
inline constexpr size_t kMaxClipboardBytes = size_t(256) << 20;
// The largest picture (in pixels) taken from the desktop or converted.
inline constexpr uint64_t kMaxClipboardPixels = uint64_t(64) << 20;

// ---- clipboard.cpp
// A new movable block holding `bytes` bytes of `data` and then `zeroBytes`
// zeros (a text's terminator); nullptr when memory runs out.
HGLOBAL ClipboardBlock(const void* data, size_t bytes, size_t zeroBytes);
// The registered formats "Rich Text Format" and "HTML Format".
UINT RtfFormat();
UINT HtmlFormat();
// Calls `use` with the data of a format as GetClipboardData would give it
// (rendered or made when needed), without opening the clipboard, and with
// the clipboard locked meanwhile; false when there is no such data.
bool WithClipboardData(UINT format, const std::function<void(HANDLE)>& use);

// ---- clipboard_desktop.cpp
// The MIME types under which the desktop gets the program's formats
// (available formats, in the clipboard's order).
std::vector<std::string> DesktopTypesOf(const std::vector<UINT>& formats);
// The bytes of one MIME type from the program's clipboard, rendered and
// converted on request; nothing when it has no such data.
std::optional<std::string> RenderForDesktop(const std::string& mime);
// The program's format exchanged under a MIME type (0: none), and the
// desktop's bytes of a block of that format (nothing when malformed or too
// large).
UINT FormatOfDesktopType(const std::string& mime);
std::optional<std::string> DesktopBytesOf(UINT format, HANDLE data);

// A format of the program made from what the desktop's clipboard offers.
struct TDesktopFormat {
    UINT Format = 0;
    std::string Mime;       // the type its data is read from
    HANDLE Data = nullptr;  // already read (file lists), else read on request
};
// The formats another program's copy gives, in the order of its types. A
// uri list counts as files only when it holds file URIs, so it is read here.
std::vector<TDesktopFormat> FormatsOfDesktop(display::TDesktopClipboard& desktop);
// A global memory block of `format` from the desktop's bytes of `mime`;
// nullptr when they are malformed or too large.
HANDLE ImportDesktopData(UINT format, const std::string& mime, std::string_view bytes);

// HTML with and without the clipboard header ("Version:0.9", byte offsets
// of the HTML and the fragment, each ten digits). Stripping checks every
// offset and takes the whole HTML, else the fragment; nothing when the
// header is malformed and the data does not start as HTML.
std::string HtmlWithHeader(std::string_view html);
std::optional<std::string> HtmlWithoutHeader(std::string_view data);
// Paths of the file URIs of a uri list (comments, other schemes, remote
// hosts and malformed escapes are skipped), at most `maxPaths`; and the uri
// list of paths.
std::vector<std::u16string> PathsOfUriList(std::string_view uriList, size_t maxPaths);
std::string UriListOfPaths(const std::vector<std::u16string>& paths);

}  // namespace vlx::platform::user
