// The clipboard: formats with their data in the order they were put, the
// owner and the window that holds it open, formats made from others on
// request (the three texts; DIB and bitmap), the viewer chain and the
// format listeners, and the exchange with the desktop's clipboard.
//
// One clipboard serves the process. Its lock is held through each call,
// also while a message is sent to the owner or a viewer, so a handler may
// call the clipboard again (the lock is recursive) but another thread waits
// until the call is over. Entries are looked up again after every message,
// since a handler may have changed them.

#include "platform/user/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/global_memory.h"
#include "platform/locale/codepages.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Serves each request from a list of entries: DataOf returns data already held, fetches a missing
// handle from the owner or the desktop, or converts another entry and keeps the result in Made. A
// program changes the content by OpenClipboard, EmptyClipboard, which makes the opening window the
// owner, SetClipboardData and CloseClipboard. Only the close offers the new content to the desktop
// and tells viewers and listeners. A copy made by another program comes in through
// DesktopClipboardChanged and waits for the close if the clipboard is open.
inline constexpr UINT kFirstRegisteredFormat = 0xC000;
inline constexpr size_t kMaxFormatName = 255;

// SetClipboardData replaces an entry of the same format in its place, so putting a format again
// keeps its position in the order.
struct TEntry {
    UINT Format = 0;
    HANDLE Data = nullptr;     // nullptr: rendered on request (the owner, or the desktop)
    bool FromDesktop = false;  // another program's copy, read on request
    std::string Mime;          // the desktop's type it is read from
};

// Owns the handles in Entries and Made, which FreeData releases, except those of the owner's own
// formats.
struct TClipboard {
    std::recursive_mutex Lock;
    bool Open = false;
    // May be null while Open is true, as OpenClipboard accepts no window; so Open is the flag to
    // test.
    HWND OpenWindow = nullptr;
    DWORD OpenThread = 0;
    // Set by EmptyClipboard and SetClipboardData; Close announces the content only when it is set.
    bool ChangedWhileOpen = false;
    bool DesktopChangePending = false;  // another program copied while the clipboard was open
    HWND Owner = nullptr;
    std::vector<TEntry> Entries;                // in the order put
    std::vector<std::pair<UINT, HANDLE>> Made;  // formats made from others, once asked for
    UINT Rendering = 0;                         // the format the owner renders now
    bool RenderingAll = false;                  // WM_RENDERALLFORMATS is being handled
    // Counts changes of content. Rendering a promised format does not raise it, since that format
    // was counted when it was put.
    DWORD Sequence = 0;
    HWND FirstViewer = nullptr;
    std::vector<HWND> Listeners;
    std::vector<std::u16string> Names;  // registered formats from 0xC000
};

TClipboard& Board() {
    static TClipboard board;
    return board;
}

bool IsGdiFormat(UINT format) {
    return format == CF_BITMAP || format == CF_DSPBITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE ||
           format == CF_DSPENHMETAFILE;
}
// The clipboard does not know what such handles are, so HandleFits accepts them unchecked and
// FreeData leaves them alone.
bool IsOwnersFormat(UINT format) {
    return (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) ||
           (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) || format == CF_OWNERDISPLAY;
}

// Whether a handle is of the kind the format carries: a data block of the
// wrong kind is refused before the clipboard takes it.
bool HandleFits(UINT format, HANDLE data) {
    if (IsOwnersFormat(format)) return true;
    switch (format) {
        case CF_BITMAP:
        case CF_DSPBITMAP: return GetObjectType(data) == OBJ_BITMAP;
        case CF_PALETTE: return GetObjectType(data) == OBJ_PAL;
        case CF_ENHMETAFILE:
        case CF_DSPENHMETAFILE: return GetObjectType(data) == OBJ_ENHMETAFILE;
        default: break;
    }
    // Locking serves as the test for a global memory block; the unlock right after keeps the lock
    // count even.
    if (!GlobalLock(data)) return false;
    GlobalUnlock(data);
    return true;
}

void FreeData(UINT format, HANDLE data) {
    if (!data || IsOwnersFormat(format)) return;  // the owner frees these on WM_DESTROYCLIPBOARD
    // Metafiles come first because IsGdiFormat holds for them too, while they need their own
    // delete call.
    if (format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE) {
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
    } else if (IsGdiFormat(format)) {
        DeleteObject(data);
    } else {
        GlobalFree(data);
    }
}

// The pointer is good only until Entries changes, so it must not be kept across a message to a
// window.
TEntry* Find(TClipboard& b, UINT format) {
    for (TEntry& e : b.Entries)
        if (e.Format == format) return &e;
    return nullptr;
}

// Frees converted data, which also ends handles that GetClipboardData gave out for these formats.
void ForgetMade(TClipboard& b) {
    for (const auto& [format, data] : b.Made) FreeData(format, data);
    b.Made.clear();
}

void FreeAll(TClipboard& b) {
    for (const TEntry& e : b.Entries) FreeData(e.Format, e.Data);
    b.Entries.clear();
    ForgetMade(b);
}

// The thread decides, not the window: code on the opening thread may use the clipboard whichever
// window it was opened for.
bool OpenedHere(const TClipboard& b) { return b.Open && b.OpenThread == GetCurrentThreadId(); }

// Sends to a window of this thread; another thread's window gets the
// message posted (a message cannot be sent across threads here).
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const TWindow* window = WindowOf(hwnd);
    if (!window) return 0;
    if (window->ThreadId == GetCurrentThreadId()) return SendMessageW(hwnd, msg, wParam, lParam);
    // The 0 returned after posting says nothing about how the window will answer.
    PostMessageW(hwnd, msg, wParam, lParam);
    return 0;
}

// ---- formats made from others

// The formats a format is made from, by preference.
std::vector<UINT> SourcesOf(UINT format) {
    switch (format) {
        case CF_TEXT: return {CF_UNICODETEXT, CF_OEMTEXT};
        case CF_OEMTEXT: return {CF_UNICODETEXT, CF_TEXT};
        case CF_UNICODETEXT: return {CF_TEXT, CF_OEMTEXT};
        case CF_BITMAP: return {CF_DIB};
        case CF_DIB: return {CF_BITMAP};
        default: return {};
    }
}
// The order in which Available lists them after the put formats. With CF_UNICODETEXT and CF_DIB
// put, the list goes on with CF_TEXT, CF_BITMAP and CF_OEMTEXT.
inline constexpr UINT kMadeFormats[] = {CF_TEXT, CF_BITMAP, CF_OEMTEXT, CF_DIB, CF_UNICODETEXT};

// Looks only for a source entry and converts nothing, so a format reported here may still give
// null from DataOf when its source cannot be rendered or converted.
bool CanMake(TClipboard& b, UINT format) {
    if (Find(b, format)) return false;
    for (UINT source : SourcesOf(format))
        if (Find(b, source)) return true;
    return false;
}

// Gives 0 when there is no locale entry, no data yet or a block too small to hold one; CodePageOf
// then uses the system's code page.
LCID LocaleOf(TClipboard& b) {
    const TEntry* e = Find(b, CF_LOCALE);
    if (!e || !e->Data || GlobalSize(e->Data) < sizeof(LCID)) return 0;
    const void* p = GlobalLock(e->Data);
    LCID lcid = 0;
    if (p) std::memcpy(&lcid, p, sizeof lcid);
    GlobalUnlock(e->Data);
    return lcid;
}

UINT CodePageOf(LCID lcid, bool oem) {
    // With LOCALE_RETURN_NUMBER the call writes a DWORD here instead of text, and the buffer size
    // is counted in WCHARs: 4 / 2 = 2. A page of 0 means the locale has none of that kind.
    DWORD page = 0;
    if (lcid != 0 &&
        GetLocaleInfoW(lcid, (oem ? LOCALE_IDEFAULTCODEPAGE : LOCALE_IDEFAULTANSICODEPAGE) | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&page), sizeof(page) / sizeof(WCHAR)) > 0 &&
        page != 0 && IsValidCodePage(page))
        return page;
    return oem ? GetOEMCP() : GetACP();
}

// Goes through UTF-16 in every case, so CF_OEMTEXT to CF_TEXT is decoded with one code page and
// encoded with another. Returns a new block, or null when the source is too large or cannot be
// locked.
HGLOBAL ConvertText(TClipboard& b, UINT from, UINT to, HANDLE source) {
    const size_t size = GlobalSize(source);
    if (size > kMaxClipboardBytes) return nullptr;
    const auto* bytes = static_cast<const char*>(GlobalLock(source));
    if (!bytes) return nullptr;
    const LCID lcid = LocaleOf(b);
    // The text runs to its first zero, or to the block's end.
    std::u16string wide;
    if (from == CF_UNICODETEXT) {
        // Counts whole units only: a block of 7 bytes without a zero gives 3 units and the odd
        // byte is dropped.
        size_t n = 0;
        for (char16_t unit; n < size / 2; ++n) {
            std::memcpy(&unit, bytes + n * 2, 2);
            if (unit == 0) break;
        }
        wide.resize(n);
        std::memcpy(wide.data(), bytes, n * 2);
    } else {
        const void* zero = std::memchr(bytes, 0, size);
        const size_t n = zero ? size_t(static_cast<const char*>(zero) - bytes) : size;
        if (n > 0) {
            const UINT page = CodePageOf(lcid, from == CF_OEMTEXT);
            // Room for one unit per byte, then cut to what the conversion returned. Double-byte
            // characters need fewer units, and a failure leaves an empty text.
            wide.resize(n);
            const int units = MultiByteToWideChar(page, 0, bytes, int(n), wide.data(), int(n));
            wide.resize(size_t(std::max(units, 0)));
        }
    }
    GlobalUnlock(source);
    // The last argument is the size of the closing zero: 2 bytes here, 1 for the narrow texts
    // below. "ab" thus makes a block of 6 bytes as UTF-16.
    if (to == CF_UNICODETEXT) return ClipboardBlock(wide.data(), wide.size() * 2, 2);
    const UINT page = CodePageOf(lcid, to == CF_OEMTEXT);
    std::string narrow;
    if (!wide.empty()) {
        // The first call only measures; the second fills a string of exactly that size.
        const int need = WideCharToMultiByte(page, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
        narrow.resize(size_t(std::max(need, 0)));
        if (need > 0)
            WideCharToMultiByte(page, 0, wide.data(), int(wide.size()), narrow.data(), need, nullptr, nullptr);
    }
    return ClipboardBlock(narrow.data(), narrow.size(), 1);
}

// A 24-bit bottom-up DIB of a bitmap.
HGLOBAL DibOfBitmap(HANDLE bitmap) {
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    if (uint64_t(bm.bmWidth) * uint64_t(bm.bmHeight) > kMaxClipboardPixels) return nullptr;
    // Rows are padded to 4 bytes: a width of 5 gives 120 bits, (120 + 31) / 32 = 4 words, so 16
    // bytes for 15 bytes of pixels.
    const size_t stride = (size_t(bm.bmWidth) * 24 + 31) / 32 * 4;
    const size_t imageBytes = stride * size_t(bm.bmHeight);
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + imageBytes);
    if (!block) return nullptr;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(imageBytes);
    const HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, static_cast<HBITMAP>(bitmap), 0, UINT(bm.bmHeight),
                                bytes + sizeof(BITMAPINFOHEADER), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // Copied after GetDIBits, so the block carries the header as that call left it.
    std::memcpy(bytes, &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    GlobalUnlock(block);
    if (lines <= 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// A bitmap of a packed DIB whose header, colours and bits all lie inside the block.
HBITMAP BitmapOfDib(HANDLE dib) {
    const size_t size = GlobalSize(dib);
    if (size > kMaxClipboardBytes) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!bytes) return nullptr;
    HBITMAP bitmap = nullptr;
    gdi::TDibInfo info;
    // Sums and products are taken in 64 bits, so large sizes in the header exceed the limits
    // instead of wrapping below them. CreateDIBitmap runs only when all three tests pass.
    if (gdi::ParseBitmapInfo(bytes, size, DIB_RGB_COLORS, nullptr, info) &&
        uint64_t(info.InfoBytes) + uint64_t(info.ImageBytes) <= size &&
        uint64_t(info.Width) * uint64_t(info.Height) <= kMaxClipboardPixels) {
        const auto* header = reinterpret_cast<const BITMAPINFO*>(bytes);
        bitmap = CreateDIBitmap(nullptr, &header->bmiHeader, CBM_INIT, bytes + info.InfoBytes, header, DIB_RGB_COLORS);
    }
    GlobalUnlock(dib);
    return bitmap;
}

// Trusts that from and to are a pair listed by SourcesOf. The source stays untouched; the result
// is a new handle that DataOf stores in Made.
HANDLE Make(TClipboard& b, UINT from, UINT to, HANDLE source) {
    if (to == CF_BITMAP) return BitmapOfDib(source);
    if (to == CF_DIB) return DibOfBitmap(source);
    return ConvertText(b, from, to, source);
}

HANDLE DataOf(TClipboard& b, UINT format);

// The owner renders a format it put without data.
HANDLE Render(TClipboard& b, UINT format) {
    const HWND owner = b.Owner;
    const TWindow* window = WindowOf(owner);
    // An owner on another thread cannot be asked while this one waits.
    if (!window || window->ThreadId != GetCurrentThreadId() || b.Rendering == format) return nullptr;
    // The owner may ask for another format while it renders this one, which nests a second Render;
    // the outer format is put back so that its SetClipboardData is still accepted.
    const UINT outer = b.Rendering;
    b.Rendering = format;
    SendMessageW(owner, WM_RENDERFORMAT, format, 0);
    b.Rendering = outer;
    // The owner answers by calling SetClipboardData, which fills the entry. If it did not, the
    // data is still null and so is the result.
    const TEntry* e = Find(b, format);
    return e ? e->Data : nullptr;
}

HANDLE ReadDesktop(TClipboard& b, UINT format) {
    // Copied, as the entry may be gone or moved by the time the read is over. The caller must
    // already have found an entry for this format.
    const std::string mime = Find(b, format)->Mime;
    const auto bytes = display::Display().Clipboard().Read(mime, kMaxClipboardBytes);
    HANDLE data = bytes ? ImportDesktopData(format, mime, *bytes) : nullptr;
    TEntry* e = Find(b, format);
    if (!e || e->Data) {  // changed meanwhile
        FreeData(format, data);
        return e ? e->Data : nullptr;
    }
    // When the read failed this stays null, so the next request tries the desktop again.
    e->Data = data;
    return data;
}

// Looks at the put entries first, then at earlier conversions, then converts. The handle returned
// still belongs to the clipboard.
HANDLE DataOf(TClipboard& b, UINT format) {
    if (TEntry* e = Find(b, format)) {
        if (e->Data) return e->Data;
        return e->FromDesktop ? ReadDesktop(b, format) : Render(b, format);
    }
    for (const auto& [made, data] : b.Made)
        if (made == format) return data;
    for (UINT source : SourcesOf(format)) {
        // Only put entries serve as sources, not converted ones, so the call below goes no deeper
        // and CF_DIB and CF_BITMAP cannot keep asking for each other.
        if (!Find(b, source)) continue;
        const HANDLE from = DataOf(b, source);
        // Rendering the source may have let the owner put the wanted format itself; a converted
        // copy must not stand beside that entry.
        if (!from || Find(b, format)) continue;
        if (const HANDLE data = Make(b, source, format, from)) {
            b.Made.emplace_back(format, data);
            return data;
        }
    }
    return nullptr;
}

// Every available format: those put, in order, then those that can be made.
std::vector<UINT> Available(TClipboard& b) {
    std::vector<UINT> formats;
    formats.reserve(b.Entries.size() + 4);
    for (const TEntry& e : b.Entries) formats.push_back(e.Format);
    for (UINT made : kMadeFormats)
        if (CanMake(b, made)) formats.push_back(made);
    return formats;
}

// Asks for entries, not data, so text that is promised but not yet rendered counts too.
bool HasText(TClipboard& b) { return Find(b, CF_UNICODETEXT) || Find(b, CF_TEXT) || Find(b, CF_OEMTEXT); }

// Text put without its locale gets the user's input locale, as the system
// adds it when the clipboard closes.
void AddLocale(TClipboard& b) {
    if (!HasText(b) || Find(b, CF_LOCALE)) return;
    // Text put without a locale is in the language of the keyboard it was typed on.
    const LCID lcid = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
    if (const HGLOBAL block = ClipboardBlock(&lcid, sizeof lcid, 0))
        b.Entries.push_back(TEntry{CF_LOCALE, block, false, {}});
}

void TellViewers(TClipboard& b) {
    if (b.FirstViewer && !IsWindow(b.FirstViewer)) b.FirstViewer = nullptr;
    // Only the first viewer is told from here; passing the message along the chain is the viewers'
    // part.
    if (b.FirstViewer) Deliver(b.FirstViewer, WM_DRAWCLIPBOARD, 0, 0);
    std::erase_if(b.Listeners, [](HWND hwnd) { return !IsWindow(hwnd); });
    // The loop walks a copy, so the list itself may change without upsetting it. Listeners get the
    // message posted and handle it later.
    const auto listeners = b.Listeners;
    for (HWND hwnd : listeners) PostMessageW(hwnd, WM_CLIPBOARDUPDATE, 0, 0);
}

// Hands over the type names alone; the bytes are rendered when the desktop asks for one. The
// callback captures nothing, so it does not depend on this call's variables.
void OfferToDesktop(TClipboard& b) {
    display::Display().Clipboard().Offer(DesktopTypesOf(Available(b)),
                                         [](const std::string& mime) { return RenderForDesktop(mime); });
}

// Another program's copy replaces the content.
void TakeDesktopContent(TClipboard& b) {
    const HWND previous = b.Owner;
    // Cleared before the message, so a handler already sees a clipboard without an owner. The
    // message goes out before FreeAll, while the old entries are still there.
    b.Owner = nullptr;
    if (previous) Deliver(previous, WM_DESTROYCLIPBOARD, 0, 0);
    FreeAll(b);
    // Nothing is offered back to the desktop here, since the content came from it.
    for (TDesktopFormat& f : FormatsOfDesktop(display::Display().Clipboard()))
        b.Entries.push_back(TEntry{f.Format, f.Data, true, std::move(f.Mime)});
    AddLocale(b);
    ++b.Sequence;
    TellViewers(b);
}

void Close(TClipboard& b) {
    const bool changed = b.ChangedWhileOpen;
    const bool desktop = b.DesktopChangePending;
    // The state is copied and reset before anything is sent, so a viewer's handler finds the
    // clipboard closed and may open it again.
    b.Open = false;
    b.OpenWindow = nullptr;
    b.OpenThread = 0;
    b.ChangedWhileOpen = false;
    b.DesktopChangePending = false;
    if (changed) {
        // What the program put now is newer than a copy another program made meanwhile.
        AddLocale(b);
        OfferToDesktop(b);
        TellViewers(b);
    } else if (desktop) {
        TakeDesktopContent(b);
    }
}

std::u16string NameOf(LPCWSTR name) {
    std::u16string text;
    // Copies at most 256 units: a longer name arrives in Register with 256, over the limit of 255,
    // and is refused without being read to its end.
    for (size_t i = 0; name[i] != 0 && i <= kMaxFormatName; ++i) text.push_back(name[i]);
    return text;
}

UINT Register(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxFormatName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // The same name in other case gives the same number. Names are not removed, so an index, and
    // with it the format number, stays good.
    for (size_t i = 0; i < b.Names.size(); ++i)
        if (CompareStringOrdinal(b.Names[i].data(), int(b.Names[i].size()), name.data(), int(name.size()), TRUE) ==
            CSTR_EQUAL)
            return UINT(kFirstRegisteredFormat + i);
    // 0x4000 names fill 0xC000 to 0xFFFF, and one more would not fit the 16-bit range of formats.
    if (b.Names.size() >= 0x4000) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    b.Names.emplace_back(name);
    return UINT(kFirstRegisteredFormat + b.Names.size() - 1);
}

}  // namespace

// GHND gives zeroed memory, so the closing zero needs no writing. With bytes of 0 data is not
// touched and may be null. The block belongs to the caller.
HGLOBAL ClipboardBlock(const void* data, size_t bytes, size_t zeroBytes) {
    const HGLOBAL block = GlobalAlloc(GHND, bytes + zeroBytes);
    if (!block) return nullptr;
    if (bytes) {
        std::memcpy(GlobalLock(block), data, bytes);
        GlobalUnlock(block);
    }
    return block;
}

UINT RtfFormat() {
    // Registered on the first call and remembered, so later calls neither take the lock nor search
    // the names.
    static const UINT format = Register(u"Rich Text Format");
    return format;
}
UINT HtmlFormat() {
    static const UINT format = Register(u"HTML Format");
    return format;
}

void ForgetClipboard(TWindow& window) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    const HWND hwnd = window.Handle;
    if (b.Owner == hwnd) {
        // Entries the desktop promised are left out, as they do not depend on this window.
        const auto delayed = [](const TEntry& e) { return !e.Data && !e.FromDesktop; };
        if (std::any_of(b.Entries.begin(), b.Entries.end(), delayed) && window.ThreadId == GetCurrentThreadId()) {
            // Lets SetClipboardData accept data from the owner although the clipboard may not be
            // open.
            b.RenderingAll = true;
            SendMessageW(hwnd, WM_RENDERALLFORMATS, 0, 0);
            b.RenderingAll = false;
        }
        // What the owner did not render is gone with it.
        if (std::erase_if(b.Entries, delayed) > 0) {
            ++b.Sequence;
            ForgetMade(b);
            if (!b.Open) TellViewers(b);
        }
        // Data already rendered stays available without an owner.
        b.Owner = nullptr;
    }
    // Comes after the owner's last rendering, so that Close offers the desktop what is really
    // there.
    if (b.Open && b.OpenWindow == hwnd) Close(b);
    if (b.FirstViewer == hwnd) b.FirstViewer = nullptr;
    std::erase(b.Listeners, hwnd);
}

void DesktopClipboardChanged() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // The program has it open and must not lose the content under its hands. Close takes the
    // desktop's copy, unless the program changed the content itself.
    if (b.Open) {
        b.DesktopChangePending = true;
        return;
    }
    TakeDesktopContent(b);
}

// Needs no OpenClipboard. The lock is held while use runs, and the handle stays the clipboard's,
// so use must neither free it nor keep it. False means the format is missing or could not be
// produced.
bool WithClipboardData(UINT format, const std::function<void(HANDLE)>& use) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (!Find(b, format) && !CanMake(b, format)) return false;
    const HANDLE data = DataOf(b, format);
    if (!data) return false;
    use(data);
    return true;
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

BOOL OpenClipboard(HWND hwnd) {
    if (hwnd && !WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // A window that went away holding the clipboard open no longer holds it.
    if (b.Open && b.OpenWindow && !IsWindow(b.OpenWindow)) Close(b);
    if (b.Open) {
        // Opening again for the same window on the same thread succeeds but is not counted: one
        // CloseClipboard ends it.
        if (OpenedHere(b) && b.OpenWindow == hwnd) return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    b.Open = true;
    b.OpenWindow = hwnd;
    b.OpenThread = GetCurrentThreadId();
    b.ChangedWhileOpen = false;
    return TRUE;
}

BOOL CloseClipboard() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    Close(b);
    return TRUE;
}

BOOL EmptyClipboard() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    const HWND previous = b.Owner;
    // The old owner is told while the entries still exist, because it has to free the handles
    // FreeData leaves to it.
    if (previous) Deliver(previous, WM_DESTROYCLIPBOARD, 0, 0);
    FreeAll(b);
    // Null when the clipboard was opened without a window; SetClipboardData then refuses null
    // data, as nobody could render it later.
    b.Owner = b.OpenWindow;
    b.DesktopChangePending = false;
    b.ChangedWhileOpen = true;
    ++b.Sequence;
    return TRUE;
}

// On success the handle passes to the clipboard; on failure it stays with the caller. Null data is
// a promise to render later and needs a living owner window.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    const TWindow* owner = WindowOf(b.Owner);
    // While the owner answers a render message it may put data without opening the clipboard: the
    // one format asked for, or any during WM_RENDERALLFORMATS.
    const bool rendering =
            (b.Rendering == format || b.RenderingAll) && owner && owner->ThreadId == GetCurrentThreadId();
    if (!rendering && !OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == 0 || format > 0xFFFF || (!data && (rendering || !owner))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (data) {
        if (!HandleFits(format, data)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // One handle under two formats would be freed twice.
        for (const TEntry& e : b.Entries)
            if (e.Data == data && e.Format != format) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
    }
    // Converted formats may stem from the data being replaced, so they are made afresh when next
    // asked for.
    ForgetMade(b);
    if (TEntry* e = Find(b, format)) {
        // Putting the same handle again under its format must not free it, as it is still in use.
        if (e->Data != data) FreeData(format, e->Data);
        *e = TEntry{format, data, false, {}};
    } else {
        b.Entries.push_back(TEntry{format, data, false, {}});
    }
    // Rendering fulfils a promise already announced, so it counts as no change and Close does not
    // tell the viewers again.
    if (!rendering) {
        b.ChangedWhileOpen = true;
        ++b.Sequence;
    }
    SetLastError(ERROR_SUCCESS);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    return DataOf(b, format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    return (Find(b, format) || CanMake(b, format)) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    return int(Available(b).size());
}

UINT EnumClipboardFormats(UINT format) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    // Clears the error, so a 0 at the end of the list can be told from the failure above.
    SetLastError(ERROR_SUCCESS);
    const auto formats = Available(b);
    // Format 0 starts the list; the last format, or one not in it, gives 0.
    if (format == 0) return formats.empty() ? 0 : formats.front();
    const auto at = std::find(formats.begin(), formats.end(), format);
    return (at == formats.end() || at + 1 == formats.end()) ? 0 : *(at + 1);
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return user::Register(NameOf(name));
}

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Reads at most 256 bytes, enough to see that a name is too long.
    const size_t length = strnlen(name, kMaxFormatName + 1);
    if (length == 0 || length > kMaxFormatName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string wide(length, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, name, int(length), wide.data(), int(length));
    wide.resize(size_t(std::max(n, 0)));
    return user::Register(wide);
}

int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // Formats below 0xC000 have no name here and fail like unknown ones; the subtraction runs only
    // after that test, so it cannot wrap.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= b.Names.size() || !buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string& name = b.Names[format - kFirstRegisteredFormat];
    const size_t n = std::min(name.size(), size_t(size) - 1);
    std::memcpy(buffer, name.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return int(n);
}

// Gives 0 for an empty clipboard and -1 when it holds formats but none of those listed, or when
// the list is null.
int GetPriorityClipboardFormat(const UINT* formats, int count) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    const auto available = Available(b);
    if (available.empty()) return 0;
    for (int i = 0; formats && i < count; ++i)
        if (std::find(available.begin(), available.end(), formats[i]) != available.end()) return int(formats[i]);
    return -1;
}

HWND GetClipboardOwner() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    return IsWindow(b.Owner) ? b.Owner : nullptr;
}

HWND GetOpenClipboardWindow() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // Null means either closed or opened without a window.
    return b.Open ? b.OpenWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    return b.Sequence;
}

HWND SetClipboardViewer(HWND hwnd) {
    if (!WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // The new viewer goes in front and gets the former first one back, to which it has to pass the
    // messages on.
    const HWND next = IsWindow(b.FirstViewer) ? b.FirstViewer : nullptr;
    b.FirstViewer = hwnd;
    // The new viewer is told at once, as a change would tell it.
    Deliver(hwnd, WM_DRAWCLIPBOARD, 0, 0);
    SetLastError(ERROR_SUCCESS);
    return next;
}

HWND GetClipboardViewer() {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    return IsWindow(b.FirstViewer) ? b.FirstViewer : nullptr;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
    if (!WindowOf(remove)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // Only the first viewer is known here, so its removal is done directly and gives FALSE. For
    // the others the first viewer is asked to pass WM_CHANGECBCHAIN along, and its answer is the
    // result.
    if (b.FirstViewer == remove) {
        b.FirstViewer = next;
        return FALSE;
    }
    if (!IsWindow(b.FirstViewer)) return FALSE;
    return Deliver(b.FirstViewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove), reinterpret_cast<LPARAM>(next))
                   ? TRUE
                   : FALSE;
}

BOOL AddClipboardFormatListener(HWND hwnd) {
    if (!WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    // Adding a window twice succeeds but lists it once, so it gets one message per change and one
    // removal is enough.
    if (std::find(b.Listeners.begin(), b.Listeners.end(), hwnd) == b.Listeners.end()) b.Listeners.push_back(hwnd);
    return TRUE;
}

BOOL RemoveClipboardFormatListener(HWND hwnd) {
    TClipboard& b = Board();
    std::lock_guard guard(b.Lock);
    if (std::erase(b.Listeners, hwnd) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
