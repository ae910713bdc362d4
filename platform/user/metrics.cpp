// System metrics, system parameters, system colours, dpi and monitors.
//
// The sizes of the frame, caption, menu and scroll bars come from one record
// of non-client metrics, scaled from 96 dpi to the screen's resolution;
// SPI_SETNONCLIENTMETRICS replaces it, and GetSystemMetrics follows. Monitors
// are asked of the display driver each time, so that they are never stale.
// Parameters and colours may be read from any thread.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/display/display.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// a × b ÷ c rounded half away from zero.
int MulDivRound(int a, int b, int c) {
    // A zero divisor gives -1 instead of a division fault.
    if (c == 0) return -1;
    // The product is formed in 64 bits, so two large ints cannot overflow it. Rounding works on
    // absolute values and the sign is put back: 3 × 144 ÷ 96 is 4.5 and gives 5, and -3 gives -5.
    const int64_t p = int64_t(a) * b;
    const int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c)
                                          : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
    return int(q);
}

int SystemDpi() { return gdi::ScreenDpi(); }
// Turns a size meant for 96 dpi into screen pixels. At 144 dpi, 17 becomes 25.5 and is rounded to
// 26.
int Scaled(int pixelsAt96) { return MulDivRound(pixelsAt96, SystemDpi(), 96); }

// ---- parameters

struct TParams {
    // Guards the fields below. It is not recursive, and NonClientMetrics and Monitors take it
    // themselves, so calling either while holding it would deadlock.
    std::mutex Lock;
    UINT WheelLines = 3;
    UINT WheelChars = 3;
    DWORD CaretWidth = 1;
    BOOL KeyboardCues = FALSE;
    BOOL SnapToDefButton = FALSE;
    DWORD ForegroundLockTimeout = 200000;
    BOOL DragFullWindows = TRUE;
    DWORD HighContrastFlags = 0;
    std::optional<UINT> DoubleClickWidth;  // pixels; unset: 4 at 96 dpi
    std::optional<UINT> DoubleClickHeight;
    std::optional<NONCLIENTMETRICSW> NonClient;  // set by SPI_SETNONCLIENTMETRICS
    std::optional<NONCLIENTMETRICSW> Defaults;   // made once from the display's interface font
    std::optional<RECT> WorkArea;                // set by SPI_SETWORKAREA, for the primary monitor
};

// Built on first use, so a call made during another file's static initialisation still finds it
// constructed.
TParams& Params() {
    static TParams params;
    return params;
}

LOGFONTW InterfaceLogFont(int pointSize, const std::u16string& face, int dpi) {
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading, which is what a
    // point size means. 9 points at 96 dpi give -12, at 144 dpi -18. The clamp keeps an odd
    // desktop setting from producing a zero or huge font.
    lf.lfHeight = -MulDivRound(std::clamp(pointSize, 1, 72), dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // Longer face names are cut to leave room for the terminating zero.
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    return lf;
}

// The record of non-client metrics when nothing has replaced it: the
// desktop's interface font, the usual sizes at 96 dpi scaled to the screen.
NONCLIENTMETRICSW DefaultNonClientMetrics() {
    const display::TInterfaceFont font = display::Display().InterfaceFont();
    const std::u16string face = font.Face.empty() ? std::u16string(u"Segoe UI") : font.Face;
    const int dpi = SystemDpi();
    NONCLIENTMETRICSW m;
    m.iBorderWidth = Scaled(1);
    m.iScrollWidth = Scaled(17);
    m.iScrollHeight = Scaled(17);
    m.iCaptionWidth = Scaled(36);
    m.iCaptionHeight = Scaled(22);
    m.iSmCaptionWidth = Scaled(18);
    m.iSmCaptionHeight = Scaled(18);
    m.iMenuWidth = Scaled(19);
    m.iMenuHeight = Scaled(19);
    m.iPaddedBorderWidth = Scaled(4);
    const LOGFONTW lf = InterfaceLogFont(font.PointSize, face, dpi);
    m.lfCaptionFont = lf;
    m.lfSmCaptionFont = lf;
    m.lfMenuFont = lf;
    m.lfStatusFont = lf;
    m.lfMessageFont = lf;
    return m;
}

// A record set by the program wins over the cached defaults. The result is a copy, so callers can
// use it without the lock.
NONCLIENTMETRICSW NonClientMetrics() {
    auto& p = Params();
    {
        std::lock_guard lock(p.Lock);
        if (p.NonClient) return *p.NonClient;
        if (p.Defaults) return *p.Defaults;
    }
    // The defaults are built with the lock released, since that asks the display. Two threads may
    // both get here; each stores its record and the later one stays. DesktopSettingsChanged
    // empties the cache so that the next call builds it again.
    const NONCLIENTMETRICSW defaults = DefaultNonClientMetrics();
    std::lock_guard lock(p.Lock);
    p.Defaults = defaults;
    return defaults;
}

// ---- monitors

// The driver's monitors, cleaned: empty ones dropped, exactly one primary
// (the first when the driver names none), work areas inside their monitor,
// and the primary's work area as SPI_SETWORKAREA left it. The screen size
// of the drawing layer follows the primary monitor.
std::vector<display::TMonitor> Monitors() {
    std::vector<display::TMonitor> list = display::Display().Monitors();
    std::erase_if(list, [](const display::TMonitor& m) {
        return m.Area.right <= m.Area.left || m.Area.bottom <= m.Area.top;
    });
    // Without a usable monitor one is made up from the drawing layer's screen size. The list
    // returned is therefore never empty, which PrimaryOf and GetSystemMetrics rely on.
    if (list.empty()) {
        const SIZE screen = gdi::ScreenSize();
        display::TMonitor m;
        m.Area = m.Work = RECT{0, 0, screen.cx, screen.cy};
        m.Primary = true;
        m.Dpi = SystemDpi();
        m.Name = u"\\\\.\\DISPLAY1";
        list.push_back(m);
    }
    // The search comes after the erasing and the push_back, because both can invalidate iterators
    // into the vector.
    auto primary = std::find_if(list.begin(), list.end(), [](const auto& m) { return m.Primary; });
    if (primary == list.end()) primary = list.begin();
    for (auto& m : list) {
        // Comparing addresses leaves the flag on one entry, even if the driver marked several.
        m.Primary = &m == &*primary;
        RECT work;
        // IntersectRect fails when the work area is empty or lies outside the monitor; the whole
        // monitor is taken then.
        if (!IntersectRect(&work, &m.Work, &m.Area)) work = m.Area;
        m.Work = work;
    }
    {
        auto& p = Params();
        std::lock_guard lock(p.Lock);
        RECT work;
        // The program's work area is clipped when read, not when set. On a 1920 by 1080 primary a
        // stored height of 1200 yields 1080, and a rectangle that misses the monitor has no
        // effect.
        if (p.WorkArea && IntersectRect(&work, &*p.WorkArea, &primary->Area)) primary->Work = work;
    }
    const SIZE size{primary->Area.right - primary->Area.left, primary->Area.bottom - primary->Area.top};
    const SIZE screen = gdi::ScreenSize();
    // A mere query can thus change the drawing layer's screen size. It is set just when it
    // differs, so repeated calls cost nothing there.
    if (size.cx != screen.cx || size.cy != screen.cy) gdi::SetScreenSize(size.cx, size.cy);
    return list;
}

// Returns a reference into the list, so the list must outlive it; callers keep the vector in a
// local variable.
const display::TMonitor& PrimaryOf(const std::vector<display::TMonitor>& list) {
    for (const auto& m : list)
        if (m.Primary) return m;
    return list.front();
}

// A handle is the position in the list plus one, so that the first monitor does not get the null
// handle. GetMonitorInfoW subtracts the one again. A handle holds no more than this position, so
// it names another monitor if the driver's order changes.
HMONITOR HandleOfIndex(size_t index) { return reinterpret_cast<HMONITOR>(uintptr_t(index + 1)); }
HMONITOR HandleOf(const std::vector<display::TMonitor>& list, const display::TMonitor& m) {
    // The position comes from pointer subtraction, so m must be an element of this very list and
    // not a copy of it.
    return HandleOfIndex(size_t(&m - list.data()));
}

// The answer when nothing was hit directly: the primary, the nearest, or null for other flags.
HMONITOR DefaultMonitor(const std::vector<display::TMonitor>& list, DWORD flags, const RECT& near) {
    if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(list, PrimaryOf(list));
    if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    // The monitor at the least distance (the rectangles' gap, squared).
    int64_t best = INT64_MAX;
    size_t bestIndex = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const RECT& a = list[i].Area;
        // Right edges are exclusive, so touching rectangles are one pixel apart, not zero. A point
        // at x = 2000 beside a monitor ending at 1920 gives 2000 - 1920 + 1 = 81. Overlap along an
        // axis counts as 0 for that axis.
        const int64_t dx = near.right <= a.left   ? int64_t(a.left) - near.right + 1
                           : near.left >= a.right ? int64_t(near.left) - a.right + 1
                                                  : 0;
        const int64_t dy = near.bottom <= a.top   ? int64_t(a.top) - near.bottom + 1
                           : near.top >= a.bottom ? int64_t(near.top) - a.bottom + 1
                                                  : 0;
        const int64_t d = dx * dx + dy * dy;
        // The strict comparison lets the earlier monitor win a tie.
        if (d < best) best = d, bestIndex = i;
    }
    return HandleOfIndex(bestIndex);
}

// ---- telling the windows

// Sends a message to the top-level windows of this thread and posts it to
// those of other threads (they cannot be sent to).
void TellTopLevelWindows(UINT msg, WPARAM wParam, LPARAM lParam) {
    const DWORD thread = GetCurrentThreadId();
    // Handles are gathered first, because a message handler may create or destroy windows while
    // the loop runs. One that has gone by its turn is skipped through RefOf.
    std::vector<HWND> handles;
    for (TWindow* w : TopLevelWindows()) handles.push_back(w->Handle);
    for (HWND hwnd : handles) {
        auto window = RefOf(hwnd);
        if (!window) continue;
        if (window->ThreadId == thread)
            SendMessageW(hwnd, msg, wParam, lParam);
        else
            PostMessageW(hwnd, msg, wParam, lParam);
    }
}

// Repaints this thread's top-level windows whole, frames and children
// included (after the colours changed).
void RepaintTopLevelWindows() {
    const DWORD thread = GetCurrentThreadId();
    // The windows are just marked as dirty here; without RDW_UPDATENOW the painting waits for
    // their WM_PAINT.
    for (TWindow* w : TopLevelWindows())
        if (w->ThreadId == thread)
            RedrawWindow(w->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// ---- colours

constexpr int kColorCount = COLOR_MENUBAR + 1;

// Index 25 lies within the range but has no colour. For rejected indices ColorSource gives 0,
// GetSysColorBrush gives null, and SetSysColors passes over the entry.
bool IsColorIndex(int index) { return index >= 0 && index < kColorCount && index != 25; }

// The values are atomic so that GetSysColor can read them from another thread without a lock while
// SetSysColors writes. The brushes are filled in once by Colors and not changed after that.
struct TColors {
    std::array<std::atomic<COLORREF>, kColorCount> Values{};
    std::array<HBRUSH, kColorCount> Brushes{};
};

COLORREF ColorSource(int index);

// The table starts with the drawing layer's defaults and then becomes its
// source, so that edges and system-colour brushes follow SetSysColors.
TColors& Colors() {
    // The table is allocated and not freed, so the brushes and the colour source stay usable while
    // other statics are destroyed at exit.
    static TColors* colors = [] {
        auto* c = new TColors;
        for (int i = 0; i < kColorCount; ++i) c->Values[size_t(i)] = IsColorIndex(i) ? gdi::SystemColor(i) : 0;
        for (int i = 0; i < kColorCount; ++i) {
            if (!IsColorIndex(i)) continue;
            auto brush = std::make_shared<gdi::TBrush>();
            brush->Stock = true;  // DeleteObject leaves it alone
            brush->SysColorIndex = i;
            brush->Color = c->Values[size_t(i)];
            c->Brushes[size_t(i)] = gdi::RegisterAs<gdi::TBrush, HBRUSH>(brush);
        }
        return c;
    }();
    return *colors;
}

COLORREF ColorSource(int index) { return IsColorIndex(index) ? COLORREF(Colors().Values[size_t(index)]) : 0; }

struct TColorSourceInstall {
    TColorSourceInstall() {
        // The table must be complete before it becomes the source. Colors() reads its start values
        // through gdi::SystemColor, and if ColorSource were already installed, that could lead
        // back into Colors() during its own initialisation.
        Colors();
        gdi::SetSystemColorSource(ColorSource);
    }
};

// The local static makes the installation happen once, also when threads race to it. The public
// colour functions call this before they touch the table.
void InstallColors() { static TColorSourceInstall install; }

// ---- parameters: reading and writing

template <class T>
BOOL Put(PVOID out, T value) {
    // Writes as many bytes as T has, so the type of the argument is part of the contract: the
    // casts at the calls choose what the caller's buffer receives. A null buffer is an error.
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(out, &value, sizeof(T));
    return TRUE;
}

// Two sizes are accepted: the full record and the older one that lacks the last int,
// iPaddedBorderWidth.
bool ValidNonClientSize(UINT size) {
    return size == sizeof(NONCLIENTMETRICSW) || size == sizeof(NONCLIENTMETRICSW) - sizeof(int);
}

}  // namespace

// ---- system metrics

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CYFULLSCREEN:
        case SM_CXMAXTRACK:
        case SM_CYMAXTRACK:
        case SM_CXMAXIMIZED:
        case SM_CYMAXIMIZED:
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CYVIRTUALSCREEN:
        case SM_CMONITORS: {
            // These metrics need the monitor list, which is fetched from the display; the others
            // are answered further down without it.
            const auto list = Monitors();
            const display::TMonitor& primary = PrimaryOf(list);
            RECT all = list.front().Area;
            // Grows to the bounding rectangle of the monitors. With a 1920 wide primary at 0 and a
            // 1280 wide monitor to its left, the virtual screen starts at -1280 and is 3200 wide.
            for (const auto& m : list) UnionRect(&all, &all, &m.Area);
            const NONCLIENTMETRICSW ncm = NonClientMetrics();
            // The whole sizing frame on one side: 1 + 3 + 4 = 8 pixels by default at 96 dpi. A
            // maximised window hangs over the work area by that much on both sides, so a work
            // width of 1920 gives 1936.
            const int frame = ncm.iBorderWidth + Scaled(3) + ncm.iPaddedBorderWidth;
            const RECT& work = primary.Work;
            switch (index) {
                case SM_CXSCREEN: return primary.Area.right - primary.Area.left;
                case SM_CYSCREEN: return primary.Area.bottom - primary.Area.top;
                case SM_CXFULLSCREEN: return work.right - work.left;
                // The client height of a maximised window: the work area less the caption and its
                // one pixel line. 1040 gives 1040 - 23 = 1017 with the default caption of 22.
                case SM_CYFULLSCREEN: return work.bottom - work.top - (ncm.iCaptionHeight + 1);
                case SM_CXMAXTRACK: return all.right - all.left + 2 * frame;
                case SM_CYMAXTRACK: return all.bottom - all.top + 2 * frame;
                case SM_CXMAXIMIZED: return work.right - work.left + 2 * frame;
                case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * frame;
                case SM_XVIRTUALSCREEN: return all.left;
                case SM_YVIRTUALSCREEN: return all.top;
                case SM_CXVIRTUALSCREEN: return all.right - all.left;
                case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
                default: return int(list.size());
            }
        }
        default: break;
    }
    const NONCLIENTMETRICSW ncm = NonClientMetrics();
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CXHSCROLL:
        case SM_CXHTHUMB: return ncm.iScrollWidth;
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CYVTHUMB: return ncm.iScrollHeight;
        // The record holds the caption height without the one pixel line below it, and the metric
        // includes it. The small caption and the menu bar are counted the same way.
        case SM_CYCAPTION: return ncm.iCaptionHeight + 1;
        case SM_CXSIZE: return ncm.iCaptionWidth;
        case SM_CYSIZE: return ncm.iCaptionHeight;
        case SM_CYSMCAPTION: return ncm.iSmCaptionHeight + 1;
        case SM_CXSMSIZE: return ncm.iSmCaptionWidth;
        case SM_CYSMSIZE: return ncm.iSmCaptionHeight;
        case SM_CYMENU: return ncm.iMenuHeight + 1;
        case SM_CXMENUSIZE: return ncm.iMenuWidth;
        case SM_CYMENUSIZE: return ncm.iMenuHeight;
        case SM_CXPADDEDBORDER: return ncm.iPaddedBorderWidth;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXEDGE:
        case SM_CYEDGE: return Scaled(2);
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return Scaled(3);
        // The sizing frame is the dialog frame widened by the border width.
        case SM_CXFRAME:
        case SM_CYFRAME: return Scaled(3) + ncm.iBorderWidth;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return Scaled(32);
        case SM_CXSMICON:
        case SM_CYSMICON: return Scaled(16);
        case SM_CXICONSPACING:
        case SM_CYICONSPACING: return Scaled(75);
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: {
            auto& p = Params();
            std::lock_guard lock(p.Lock);
            // A width or height set by the program is in real pixels and is returned unscaled;
            // just the default of 4 follows the dpi.
            const std::optional<UINT>& v = index == SM_CXDOUBLECLK ? p.DoubleClickWidth : p.DoubleClickHeight;
            return v ? int(*v) : Scaled(4);
        }
        case SM_CXDRAG:
        case SM_CYDRAG: return Scaled(4);
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK: return Scaled(15);
        case SM_CXFOCUSBORDER:
        case SM_CYFOCUSBORDER: return 1;
        case SM_CXMIN:
        case SM_CXMINTRACK: return Scaled(136);
        case SM_CYMIN:
        case SM_CYMINTRACK: return Scaled(39);
        case SM_CXMINIMIZED: return Scaled(160);
        case SM_CYMINIMIZED: return Scaled(28);
        case SM_MOUSEWHEELPRESENT: return 1;
        case SM_SWAPBUTTON: return MouseButtonsSwapped() ? 1 : 0;
        case SM_SAMEDISPLAYFORMAT: return 1;
        case SM_MENUDROPALIGNMENT:
        case SM_REMOTESESSION: return 0;
        default: return 0;
    }
}

// ---- system parameters

BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni) {
    auto& p = Params();
    // Some set actions pass a number in the pointer argument itself. For those pvParam is read as
    // a value and must not be dereferenced.
    const auto value = DWORD(reinterpret_cast<uintptr_t>(pvParam));
    bool changed = false;
    BOOL ok = TRUE;
    LPARAM section = 0;
    switch (action) {
        // Values read through pvParam.
        case SPI_GETWHEELSCROLLLINES: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.WheelLines);
        }
        case SPI_GETWHEELSCROLLCHARS: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.WheelChars);
        }
        case SPI_GETCARETWIDTH: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.CaretWidth);
        }
        case SPI_GETKEYBOARDCUES: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.KeyboardCues);
        }
        case SPI_GETSNAPTODEFBUTTON: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.SnapToDefButton);
        }
        case SPI_GETFOREGROUNDLOCKTIMEOUT: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.ForegroundLockTimeout);
        }
        case SPI_GETDRAGFULLWINDOWS: {
            std::lock_guard lock(p.Lock);
            return Put(pvParam, p.DragFullWindows);
        }
        case SPI_GETHIGHCONTRAST: {
            auto* hc = static_cast<HIGHCONTRASTW*>(pvParam);
            // The caller must fill in cbSize beforehand; a record of another size is refused
            // before anything is written to it.
            if (!hc || hc->cbSize != sizeof(HIGHCONTRASTW)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            std::lock_guard lock(p.Lock);
            hc->dwFlags = p.HighContrastFlags;
            hc->lpszDefaultScheme = nullptr;
            return TRUE;
        }
        case SPI_GETNONCLIENTMETRICS: {
            auto* out = static_cast<NONCLIENTMETRICSW*>(pvParam);
            if (!out || !ValidNonClientSize(out->cbSize)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // The caller's size is remembered because the copy overwrites cbSize. With the shorter
            // record just that many bytes are written, so memory behind the caller's buffer is
            // left alone.
            const UINT size = out->cbSize;
            NONCLIENTMETRICSW m = NonClientMetrics();
            m.cbSize = size;
            std::memcpy(out, &m, size);
            return TRUE;
        }
        case SPI_GETICONTITLELOGFONT: return Put(pvParam, NonClientMetrics().lfMessageFont);
        case SPI_GETWORKAREA: {
            const auto list = Monitors();
            return Put(pvParam, PrimaryOf(list).Work);
        }
        case SPI_GETBORDER: return Put(pvParam, int(NonClientMetrics().iBorderWidth));
        case SPI_ICONHORIZONTALSPACING:
        case SPI_ICONVERTICALSPACING:
            if (!pvParam) return TRUE;  // without a buffer this sets the spacing: nothing to keep
            return Put(pvParam,
                       GetSystemMetrics(action == SPI_ICONHORIZONTALSPACING ? SM_CXICONSPACING : SM_CYICONSPACING));
        case SPI_GETMOUSE: {
            const int mouse[3] = {6, 10, 1};
            // Put with a null buffer does nothing but set the error and return FALSE.
            if (!pvParam) return Put(pvParam, 0);
            std::memcpy(pvParam, mouse, sizeof(mouse));
            return TRUE;
        }
        case SPI_GETMOUSEHOVERWIDTH:
        case SPI_GETMOUSEHOVERHEIGHT: return Put(pvParam, UINT(GetSystemMetrics(SM_CXDOUBLECLK)));
        case SPI_GETMOUSEHOVERTIME:
        case SPI_GETMENUSHOWDELAY: return Put(pvParam, UINT(400));
        case SPI_GETKEYBOARDDELAY: return Put(pvParam, int(1));
        case SPI_GETKEYBOARDSPEED: return Put(pvParam, DWORD(31));
        case SPI_GETSCREENSAVETIMEOUT: return Put(pvParam, int(0));
        case SPI_GETFOCUSBORDERWIDTH:
        case SPI_GETFOCUSBORDERHEIGHT: return Put(pvParam, UINT(1));
        // Switches: what the desktop does is kept plain, without animations.
        case SPI_GETBEEP:
        case SPI_GETFONTSMOOTHING:
        case SPI_GETICONTITLEWRAP:
        case SPI_GETGRADIENTCAPTIONS:
        case SPI_GETHOTTRACKING: return Put(pvParam, BOOL(TRUE));
        case SPI_GETMENUDROPALIGNMENT:
        case SPI_GETKEYBOARDPREF:
        case SPI_GETSCREENREADER:
        case SPI_GETMENUANIMATION:
        case SPI_GETCOMBOBOXANIMATION:
        case SPI_GETLISTBOXSMOOTHSCROLLING:
        case SPI_GETMENUFADE:
        case SPI_GETSELECTIONFADE:
        case SPI_GETTOOLTIPANIMATION:
        case SPI_GETTOOLTIPFADE:
        case SPI_GETCURSORSHADOW:
        case SPI_GETCLIENTAREAANIMATION: return Put(pvParam, BOOL(FALSE));
        case SPI_GETUIEFFECTS: return Put(pvParam, BOOL(TRUE));

        // Values set through uiParam or pvParam.
        case SPI_SETWHEELSCROLLLINES: {
            std::lock_guard lock(p.Lock);
            changed = p.WheelLines != uiParam;
            p.WheelLines = uiParam;
            break;
        }
        case SPI_SETWHEELSCROLLCHARS: {
            std::lock_guard lock(p.Lock);
            changed = p.WheelChars != uiParam;
            p.WheelChars = uiParam;
            break;
        }
        case SPI_SETCARETWIDTH: {
            // A caret without width could not be seen, so 0 is refused and the old width stays.
            if (value < 1) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            std::lock_guard lock(p.Lock);
            changed = p.CaretWidth != value;
            p.CaretWidth = value;
            break;
        }
        case SPI_SETKEYBOARDCUES: {
            std::lock_guard lock(p.Lock);
            // Reduced to TRUE or FALSE before comparing, so that setting 5 after 1 does not count
            // as a change.
            const BOOL on = value ? TRUE : FALSE;
            changed = p.KeyboardCues != on;
            p.KeyboardCues = on;
            break;
        }
        case SPI_SETFOREGROUNDLOCKTIMEOUT: {
            std::lock_guard lock(p.Lock);
            changed = p.ForegroundLockTimeout != value;
            p.ForegroundLockTimeout = value;
            break;
        }
        case SPI_SETHIGHCONTRAST: {
            const auto* hc = static_cast<const HIGHCONTRASTW*>(pvParam);
            if (!hc || hc->cbSize != sizeof(HIGHCONTRASTW)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            std::lock_guard lock(p.Lock);
            changed = p.HighContrastFlags != hc->dwFlags;
            p.HighContrastFlags = hc->dwFlags;
            break;
        }
        case SPI_SETNONCLIENTMETRICS: {
            const auto* in = static_cast<const NONCLIENTMETRICSW*>(pvParam);
            if (!in || !ValidNonClientSize(in->cbSize)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // Starts from the current record, so a caller with the shorter one leaves the padded
            // border as it was. The call takes the lock itself and therefore stands before the
            // lock_guard below.
            NONCLIENTMETRICSW m = NonClientMetrics();
            std::memcpy(&m, in, in->cbSize);
            m.cbSize = sizeof(NONCLIENTMETRICSW);
            // Sizes the frame cannot be drawn with are held to what can.
            m.iBorderWidth = std::clamp(m.iBorderWidth, 0, 50);
            m.iScrollWidth = std::clamp(m.iScrollWidth, 8, 100);
            m.iScrollHeight = std::clamp(m.iScrollHeight, 8, 100);
            m.iCaptionWidth = std::clamp(m.iCaptionWidth, 8, 100);
            m.iCaptionHeight = std::clamp(m.iCaptionHeight, 8, 100);
            m.iSmCaptionWidth = std::clamp(m.iSmCaptionWidth, 8, 100);
            m.iSmCaptionHeight = std::clamp(m.iSmCaptionHeight, 8, 100);
            m.iMenuWidth = std::clamp(m.iMenuWidth, 8, 100);
            m.iMenuHeight = std::clamp(m.iMenuHeight, 8, 100);
            m.iPaddedBorderWidth = std::clamp(m.iPaddedBorderWidth, 0, 50);
            // The face names come from the caller and may lack a terminating zero, so the last
            // character is forced to zero.
            for (LOGFONTW* lf :
                 {&m.lfCaptionFont, &m.lfSmCaptionFont, &m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont})
                lf->lfFaceName[LF_FACESIZE - 1] = 0;
            std::lock_guard lock(p.Lock);
            p.NonClient = m;
            changed = true;
            // A string literal lives as long as the program. That matters because windows of other
            // threads get this pointer in a posted message and read it later.
            section = reinterpret_cast<LPARAM>(u"WindowMetrics");
            break;
        }
        case SPI_SETWORKAREA: {
            const auto* r = static_cast<const RECT*>(pvParam);
            {
                std::lock_guard lock(p.Lock);
                if (r && r->right > r->left && r->bottom > r->top)
                    p.WorkArea = *r;
                else
                    p.WorkArea.reset();  // no rectangle: the whole primary monitor again
            }
            changed = true;
            break;
        }
        case SPI_SETDOUBLECLKWIDTH:
        case SPI_SETDOUBLECLKHEIGHT: {
            std::lock_guard lock(p.Lock);
            std::optional<UINT>& v = action == SPI_SETDOUBLECLKWIDTH ? p.DoubleClickWidth : p.DoubleClickHeight;
            const UINT pixels = std::min<UINT>(uiParam, 1000);
            // An unset optional differs from a number, so the first call counts as a change even
            // when it sets the default size.
            changed = v != pixels;
            v = pixels;
            break;
        }
        case SPI_SETDOUBLECLICKTIME:
            ok = SetDoubleClickTime(uiParam);
            changed = true;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // The lock_guards above ended with their blocks, so the lock is free here. It has to be: a
    // handler of WM_SETTINGCHANGE will often ask for the new metrics at once, and that locks
    // again. Without SPIF_SENDCHANGE the change is made silently.
    if (ok && changed && (winIni & SPIF_SENDCHANGE)) TellTopLevelWindows(WM_SETTINGCHANGE, action, section);
    return ok;
}

// ---- system colours

DWORD GetSysColor(int index) {
    InstallColors();
    return ColorSource(index);
}

HBRUSH GetSysColorBrush(int index) {
    InstallColors();
    return IsColorIndex(index) ? Colors().Brushes[size_t(index)] : nullptr;
}

BOOL SetSysColors(int count, const int* elements, const COLORREF* values) {
    if (count < 0 || (count > 0 && (!elements || !values))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InstallColors();
    auto& colors = Colors();
    // Unknown indices are passed over without failing the call. The mask keeps the three colour
    // bytes: 0x02AABBCC is stored as 0x00AABBCC.
    for (int i = 0; i < count; ++i)
        if (IsColorIndex(elements[i])) colors.Values[size_t(elements[i])] = values[i] & 0xFFFFFF;
    // Windows hear of the change before they are marked for repainting, so this thread's handlers
    // can renew brushes they keep before the painting starts.
    TellTopLevelWindows(WM_SYSCOLORCHANGE, 0, 0);
    RepaintTopLevelWindows();
    return TRUE;
}

// ---- dpi

UINT GetDpiForSystem() { return UINT(SystemDpi()); }

// Windows share the system dpi, whichever monitor they are on. The handle is merely checked, and 0
// reports a bad one.
UINT GetDpiForWindow(HWND hwnd) {
    if (!WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return UINT(SystemDpi());
}

// ---- monitors

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // PtInRect leaves out the right and bottom edges, so with two monitors meeting at x = 1920
    // that column belongs to the right one. For the fallback the point becomes a rectangle of one
    // pixel, since DefaultMonitor measures from rectangles.
    const auto list = Monitors();
    for (const auto& m : list)
        if (PtInRect(&m.Area, point)) return HandleOf(list, m);
    return DefaultMonitor(list, flags, RECT{point.x, point.y, point.x + 1, point.y + 1});
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty rectangle is looked up by its corner.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return MonitorFromPoint(POINT{rect->left, rect->top}, flags);
    // The monitor sharing the largest area wins, and the earlier one on a tie. A rectangle 200
    // high from x = 1800 to 2100, with monitors meeting at 1920, shares 24000 pixels with the left
    // and 36000 with the right, so the right one is returned.
    const auto list = Monitors();
    int64_t best = 0;
    HMONITOR found = nullptr;
    for (const auto& m : list) {
        RECT common;
        if (!IntersectRect(&common, &m.Area, rect)) continue;
        const int64_t area = int64_t(common.right - common.left) * (common.bottom - common.top);
        if (area > best) best = area, found = HandleOf(list, m);
    }
    return found ? found : DefaultMonitor(list, flags, *rect);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    // Without a usable window there is no place to measure from, so flags other than
    // MONITOR_DEFAULTTONULL give the primary monitor.
    if (!WindowOf(hwnd) || !GetWindowRect(hwnd, &r)) {
        const auto list = Monitors();
        return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(list, PrimaryOf(list));
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    const auto list = Monitors();
    const auto index = reinterpret_cast<uintptr_t>(monitor);
    // The null handle is index 0 and fails here, as does a position past the end after a monitor
    // was removed.
    if (index < 1 || index > list.size()) {
        SetLastError(ERROR_INVALID_MONITOR_HANDLE);
        return FALSE;
    }
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const display::TMonitor& m = list[index - 1];
    info->rcMonitor = m.Area;
    info->rcWork = m.Work;
    info->dwFlags = m.Primary ? MONITORINFOF_PRIMARY : 0;
    // The extended record begins with the plain one, so the fields above are shared and cbSize
    // tells whether there is room for the device name. Names too long for it are cut and
    // terminated.
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        auto* ex = reinterpret_cast<MONITORINFOEXW*>(info);
        const size_t n = std::min<size_t>(m.Name.size(), CCHDEVICENAME - 1);
        std::copy_n(m.Name.data(), n, ex->szDevice);
        ex->szDevice[n] = 0;
    }
    return TRUE;
}

// Monitors meeting the clip rectangle (and, with a DC, its clip box, taken
// in screen coordinates as a screen DC's are), each with the part that
// meets.
BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<RECT> limit;
    if (clip) limit = *clip;
    if (hdc) {
        RECT box;
        // With both a DC and a clip rectangle the two are intersected. If they do not meet, no
        // monitor can qualify, and the call succeeds without calling proc.
        if (GetClipBox(hdc, &box) == ERROR) return FALSE;
        if (limit && !IntersectRect(&box, &box, &*limit)) return TRUE;
        limit = box;
    }
    const auto list = Monitors();
    // Walks a snapshot, so a callback that changes display settings does not disturb the loop. A
    // zero return from proc ends it early.
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].Area;
        if (limit && !IntersectRect(&r, &r, &*limit)) continue;
        if (!proc(HandleOfIndex(i), hdc, &r, lParam)) break;
    }
    return TRUE;
}

namespace vlx::platform::user {

// Called with true for a colour change and with false for a change of screen, work area or font;
// the two paths share nothing.
void DesktopSettingsChanged(bool colors) {
    if (colors) {
        InstallColors();
        TellTopLevelWindows(WM_SYSCOLORCHANGE, 0, 0);
        RepaintTopLevelWindows();
        return;
    }
    // The desktop's own work area replaces what the program set, and its
    // interface font is read again.
    {
        auto& p = Params();
        std::lock_guard lock(p.Lock);
        // A NonClient record set by the program is kept and goes on hiding the new defaults. The
        // block ends before Monitors() is called, because that takes the same lock.
        p.WorkArea.reset();
        p.Defaults.reset();
    }
    // Fetching the list also passes a new screen size to the drawing layer, so it comes before the
    // messages: their handlers then already find the new size.
    const auto list = Monitors();
    const RECT& primary = PrimaryOf(list).Area;
    // The size travels with the width in the low word and the height in the high word of lParam.
    TellTopLevelWindows(WM_DISPLAYCHANGE, WPARAM(gdi::ScreenBitsPerPixel()),
                        MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top));
    TellTopLevelWindows(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

}  // namespace vlx::platform::user
