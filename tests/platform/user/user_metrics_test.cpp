// System metrics, parameters, colours and monitors of the window layer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::display::TMonitor;

// Takes the edges as given and checks nothing, so a test can hand SetMonitors an empty area or a
// work area that reaches past its monitor and see how the list is put right.
TMonitor Monitor(RECT area, RECT work, bool primary, const char16_t* name) {
    TMonitor m;
    m.Area = area;
    m.Work = work;
    m.Primary = primary;
    m.Name = name;
    return m;
}

// RECT is a plain struct without operator==, so EXPECT_EQ cannot compare two of them. The four
// edges must match exactly; nothing is normalised first.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(UserMetrics, FrameAndControlSizesAt96Dpi) {
    // GTEST_SKIP returns from the test, so the non-client metrics further down are skipped as
    // well; their pixel values hold for 96 dpi too.
    if (GetDpiForSystem() != 96) GTEST_SKIP() << "the sizes are those of 96 dpi";
    // Some rows follow from others: the full-screen client height is 1080 - 23 = 1057 (screen less
    // caption), the maximised width 1920 + 2 * (4 + 4) = 1936 (frame and padding on both sides),
    // the minimum track height 23 + 2 * 8 = 39. The screen rows need the default single monitor,
    // which is why the monitor tests put it back. The last row shows that an unknown index yields
    // 0.
    const struct {
        int Index, Value;
    } cases[] = {
            {SM_CXBORDER, 1},
            {SM_CXEDGE, 2},
            {SM_CXDLGFRAME, 3},
            {SM_CXFRAME, 4},
            {SM_CXPADDEDBORDER, 4},
            {SM_CYCAPTION, 23},
            {SM_CYSMCAPTION, 19},
            {SM_CXSIZE, 36},
            {SM_CYSIZE, 22},
            {SM_CYMENU, 20},
            {SM_CXVSCROLL, 17},
            {SM_CYHSCROLL, 17},
            {SM_CYVTHUMB, 17},
            {SM_CXICON, 32},
            {SM_CYCURSOR, 32},
            {SM_CXSMICON, 16},
            {SM_CXDOUBLECLK, 4},
            {SM_CYDRAG, 4},
            {SM_CXMENUCHECK, 15},
            {SM_CXFOCUSBORDER, 1},
            {SM_CXMINTRACK, 136},
            {SM_CYMINTRACK, 39},
            {SM_MOUSEWHEELPRESENT, 1},
            {SM_SWAPBUTTON, 0},
            {SM_CXSCREEN, 1920},
            {SM_CYSCREEN, 1080},
            {SM_CMONITORS, 1},
            {SM_CXFULLSCREEN, 1920},
            {SM_CYFULLSCREEN, 1057},
            {SM_CXMAXIMIZED, 1936},
            {12345, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.Index), c.Value) << "metric " << c.Index;

    NONCLIENTMETRICSW ncm;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0));
    EXPECT_EQ(std::u16string(ncm.lfMessageFont.lfFaceName), u"Segoe UI");
    // A negative lfHeight is the character height without internal leading: 9 points at 96 dpi is
    // 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(ncm.lfMessageFont.lfHeight, -12);
    EXPECT_EQ(std::u16string(ncm.lfCaptionFont.lfFaceName), u"Segoe UI");
    EXPECT_EQ(ncm.iScrollWidth, 17);
    // A record of the older size (without the padded border) is filled up to its end only.
    NONCLIENTMETRICSW old;
    // One int less ends the record just before iPaddedBorderWidth. With uiParam 0 the size can
    // only come from cbSize, and the 77 planted behind that end must survive the call.
    old.cbSize = sizeof(old) - sizeof(int);
    old.iPaddedBorderWidth = 77;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &old, 0));
    EXPECT_EQ(old.iPaddedBorderWidth, 77);
    NONCLIENTMETRICSW wrong;
    // 12 bytes fit neither the full record nor the older one, so the call has to fail and set the
    // last error.
    wrong.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &wrong, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UserMetrics, ParametersReadBackWhatWasSetAndTellTheWindows) {
    // This window is the listener: its log shows whether a change of a parameter was broadcast.
    HWND top = MakeTopLevel(RECT{0, 0, 100, 100});
    WindowLog().Clear();
    // Starts from 0xDEAD, so a call that reports success without writing anything shows up as a
    // wrong value. EXPECT is needed here, since ASSERT cannot be used in a lambda that returns a
    // value.
    auto getUint = [](UINT action) {
        UINT v = 0xDEAD;
        EXPECT_TRUE(SystemParametersInfoW(action, 0, &v, 0));
        return v;
    };
    // These are the start values the table below restores as its defaults, so they have to be read
    // before anything is set.
    EXPECT_EQ(getUint(SPI_GETWHEELSCROLLLINES), 3u);
    EXPECT_EQ(getUint(SPI_GETWHEELSCROLLCHARS), 3u);
    EXPECT_EQ(getUint(SPI_GETCARETWIDTH), 1u);
    EXPECT_EQ(getUint(SPI_GETKEYBOARDCUES), 0u);
    EXPECT_EQ(getUint(SPI_GETSNAPTODEFBUTTON), 0u);
    EXPECT_EQ(getUint(SPI_GETFOREGROUNDLOCKTIMEOUT), 200000u);
    EXPECT_EQ(getUint(SPI_GETDRAGFULLWINDOWS), 1u);

    // Each row sets a value through the argument that its action reads: the wheel rows use
    // uiParam, the other three pass the number itself in pvParam. The timeout row sets 0, which
    // arrives as a null pvParam and must be taken as a value there.
    const struct {
        UINT Set, Get, UiParam;
        uintptr_t PvParam;
        UINT Expected, Default;
    } cases[] = {
            {SPI_SETWHEELSCROLLLINES, SPI_GETWHEELSCROLLLINES, 7, 0, 7, 3},
            {SPI_SETWHEELSCROLLCHARS, SPI_GETWHEELSCROLLCHARS, 5, 0, 5, 3},
            {SPI_SETCARETWIDTH, SPI_GETCARETWIDTH, 0, 4, 4, 1},  // the width travels in pvParam
            {SPI_SETKEYBOARDCUES, SPI_GETKEYBOARDCUES, 0, 1, 1, 0},
            {SPI_SETFOREGROUNDLOCKTIMEOUT, SPI_GETFOREGROUNDLOCKTIMEOUT, 0, 0, 0, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        WindowLog().Clear();
        // The cast turns the number into the pointer argument; there is no object behind it, so
        // the call must not dereference it.
        ASSERT_TRUE(SystemParametersInfoW(c.Set, c.UiParam, reinterpret_cast<PVOID>(c.PvParam), SPIF_SENDCHANGE));
        EXPECT_EQ(getUint(c.Get), c.Expected);
        const auto told = WindowLog().Of(top, {WM_SETTINGCHANGE});
        ASSERT_EQ(told.size(), 1u);
        // The window learns from wParam which action changed the setting.
        EXPECT_EQ(told[0].WParam, c.Set);
        // Without SPIF_SENDCHANGE nobody is told.
        WindowLog().Clear();
        const uintptr_t back =
                c.Set == SPI_SETCARETWIDTH || c.Set == SPI_SETKEYBOARDCUES || c.Set == SPI_SETFOREGROUNDLOCKTIMEOUT
                        ? c.Default
                        : 0;
        // Flags of 0 change the value without a broadcast. The result is not checked because the
        // next line reads the value back.
        SystemParametersInfoW(c.Set, c.Default, reinterpret_cast<PVOID>(back), 0);
        EXPECT_EQ(getUint(c.Get), c.Default);
        EXPECT_TRUE(WindowLog().Of(top, {WM_SETTINGCHANGE}).empty());
    }

    HIGHCONTRASTW hc;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0));
    EXPECT_EQ(hc.dwFlags, 0u);
    // Only the flags change; the rest of the record goes back as it was read.
    hc.dwFlags = HCF_HIGHCONTRASTON;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(hc), &hc, 0));
    HIGHCONTRASTW read;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(read), &read, 0));
    EXPECT_EQ(read.dwFlags, HCF_HIGHCONTRASTON);
    hc.dwFlags = 0;
    SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(hc), &hc, 0);

    // The double-click rectangle is a parameter and a metric.
    const int width = GetSystemMetrics(SM_CXDOUBLECLK);
    // The width travels in uiParam here, and the metric must follow at once. The saved width is
    // restored below because later tests read the same metric.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETDOUBLECLKWIDTH, 10, nullptr, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 10);
    SystemParametersInfoW(SPI_SETDOUBLECLKWIDTH, UINT(width), nullptr, 0);

    // Bad input is refused, not followed.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0));
    // A null pvParam means a width of 0, which is refused; the next line shows that the old width
    // of 1 stays.
    EXPECT_FALSE(SystemParametersInfoW(SPI_SETCARETWIDTH, 0, nullptr, 0));
    EXPECT_EQ(getUint(SPI_GETCARETWIDTH), 1u);
    EXPECT_FALSE(SystemParametersInfoW(0x7777, 0, nullptr, 0));
    HIGHCONTRASTW small;
    // 4 bytes hold no more than cbSize itself, so the record is refused.
    small.cbSize = 4;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, 4, &small, 0));
    DestroyWindow(top);
}

TEST(UserMetrics, ReplacedNonClientMetricsDriveTheSizes) {
    // Kept untouched so that the last step can put back the whole record, fonts included.
    NONCLIENTMETRICSW saved;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(saved), &saved, 0));
    NONCLIENTMETRICSW m = saved;
    m.iScrollWidth = 21;
    m.iCaptionHeight = 30;
    m.iMenuHeight = 1000;  // held to what can be drawn
    // The array size counts the terminator, which is needed: without it, six characters written
    // over "Segoe UI" would read "TahomaUI".
    std::memcpy(m.lfMessageFont.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(m), &m, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 21);
    // The caption metric is the caption height plus one pixel: 30 gives 31.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 31);
    // The menu height of 1000 is cut to 100 before the extra pixel is added, hence 101.
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 101);
    NONCLIENTMETRICSW read;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(read), &read, 0));
    EXPECT_EQ(std::u16string(read.lfMessageFont.lfFaceName), u"Tahoma");
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(saved), &saved, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), saved.iScrollWidth);
}

class UserMonitors : public ::testing::Test {
protected:
    // An empty list brings back the default single monitor. TearDown runs after a failed ASSERT
    // too, so the tests that follow do not inherit a changed desktop.
    void TearDown() override { platform::headless::SetMonitors({}); }
};

TEST_F(UserMonitors, PointsRectsAndWindowsFindTheirMonitor) {
    HWND top = MakeTopLevel(RECT{2000, 100, 2400, 400});
    WindowLog().Clear();
    // The entry with the empty area must vanish, leaving two monitors. The second starts at y =
    // -200, which gives the virtual screen a negative top.
    platform::headless::SetMonitors({
            Monitor({0, 0, 1600, 900}, {0, 0, 1600, 860}, true, u"\\\\.\\DISPLAY1"),
            Monitor({0, 0, 0, 0}, {}, false, u"empty: dropped"),
            Monitor({1600, -200, 2880, 824}, {1600, -200, 2880, 824}, false, u"\\\\.\\DISPLAY2"),
    });
    // The windows hear of it.
    EXPECT_EQ(WindowLog().Numbers(top, {WM_DISPLAYCHANGE, WM_SETTINGCHANGE}),
              (std::vector<UINT>{WM_DISPLAYCHANGE, WM_SETTINGCHANGE}));
    // lParam carries the size of the primary monitor, width in the low word and height in the high
    // word.
    EXPECT_EQ(WindowLog().Of(top, {WM_DISPLAYCHANGE})[0].LParam, MAKELPARAM(1600, 900));

    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    // The virtual screen is the box around both monitors: the top is the smaller of 0 and -200,
    // the width 2880 - 0, the height 900 - (-200) = 1100.
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -200);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2880);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1100);
    EXPECT_EQ(platform::gdi::ScreenSize().cx, 1600);  // the drawing layer's screen is the primary monitor
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_TRUE(SameRect(work, RECT{0, 0, 1600, 860}));

    const HMONITOR first = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    const HMONITOR second = MonitorFromPoint(POINT{1700, -100}, MONITOR_DEFAULTTONULL);
    // The checks below tell the monitors apart by these handles, so there is no point in going on
    // without two different ones.
    ASSERT_TRUE(first && second && first != second);
    // Right and bottom edges lie outside a monitor: (1599, 899) is the last pixel of the first,
    // while x = 1600 already belongs to the second. (100, 950) is below the first and left of the
    // second, so only the flag decides what comes back.
    const struct {
        POINT Point;
        DWORD Flags;
        HMONITOR Expected;
    } points[] = {
            {{1599, 899}, MONITOR_DEFAULTTONULL, first},     {{1600, 0}, MONITOR_DEFAULTTONULL, second},
            {{100, 950}, MONITOR_DEFAULTTONULL, nullptr},    {{100, 950}, MONITOR_DEFAULTTOPRIMARY, first},
            {{100, 950}, MONITOR_DEFAULTTONEAREST, first},   {{3000, -500}, MONITOR_DEFAULTTONEAREST, second},
            {{3000, -500}, MONITOR_DEFAULTTOPRIMARY, first},
    };
    for (const auto& c : points)
        EXPECT_EQ(MonitorFromPoint(c.Point, c.Flags), c.Expected) << c.Point.x << "," << c.Point.y;
    // A rectangle belongs to the monitor it covers most.
    const RECT mostlySecond{1500, 0, 1800, 100};
    // 100 columns of the rectangle lie on the first monitor and 200 on the second.
    EXPECT_EQ(MonitorFromRect(&mostlySecond, MONITOR_DEFAULTTONULL), second);
    const RECT nowhere{5000, 5000, 5100, 5100};
    EXPECT_EQ(MonitorFromRect(&nowhere, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&nowhere, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(MonitorFromWindow(top, MONITOR_DEFAULTTONULL), second);
    EXPECT_EQ(MonitorFromWindow(reinterpret_cast<HWND>(0x1234), MONITOR_DEFAULTTONULL), nullptr);

    MONITORINFOEXW ex;
    // The extended record begins with a MONITORINFO, and its cbSize tells the call that the device
    // name is wanted as well.
    ASSERT_TRUE(GetMonitorInfoW(second, reinterpret_cast<MONITORINFO*>(&ex)));
    EXPECT_TRUE(SameRect(ex.rcMonitor, RECT{1600, -200, 2880, 824}));
    EXPECT_EQ(ex.dwFlags, 0u);
    EXPECT_EQ(std::u16string(ex.szDevice), u"\\\\.\\DISPLAY2");
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(first, &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_TRUE(SameRect(info.rcWork, RECT{0, 0, 1600, 860}));
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(uintptr_t(3)), &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MONITOR_HANDLE);
    // A valid handle does not help when the size fits neither record.
    info.cbSize = 3;
    EXPECT_FALSE(GetMonitorInfoW(first, &info));

    struct TSeen {
        std::vector<std::pair<HMONITOR, RECT>> Monitors;
    } seen;
    // The clip straddles the border at x = 1600, so the callback should get two pieces, each 100
    // pixels wide and already cut to the clip.
    const RECT clip{1500, 0, 1700, 50};
    EXPECT_TRUE(EnumDisplayMonitors(
            nullptr, &clip,
            [](HMONITOR m, HDC, RECT* r, LPARAM p) {
                reinterpret_cast<TSeen*>(p)->Monitors.emplace_back(m, *r);
                // Returning FALSE would end the enumeration after the first monitor.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.Monitors.size(), 2u);
    EXPECT_TRUE(SameRect(seen.Monitors[0].second, RECT{1500, 0, 1600, 50}));
    EXPECT_TRUE(SameRect(seen.Monitors[1].second, RECT{1600, 0, 1700, 50}));
    DestroyWindow(top);
}

TEST_F(UserMonitors, AMonitorListWithoutPrimaryMakesTheFirstOneAndWorkAreasStayInside) {
    // No entry is marked primary, so the first becomes it although the other one holds the origin.
    // Its work area reaches down to 2000 and must be cut to the monitor's bottom at 1024.
    platform::headless::SetMonitors({
            Monitor({-1280, 0, 0, 1024}, {-1280, 0, 0, 2000}, false, u"A"),
            Monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, false, u"B"),
    });
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{-5, 5}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_TRUE(SameRect(info.rcWork, RECT{-1280, 0, 0, 1024}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    // The program may narrow the primary work area; new monitors from the desktop reset it.
    const RECT narrower{-1280, 0, 0, 1000};
    // pvParam is not const even for a set action, hence the cast. The rectangle lies within the
    // monitor and is therefore taken unchanged.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&narrower), 0));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(SameRect(work, narrower));
    platform::headless::SetMonitors({});
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A left edge of 0 instead of -1280 shows that the narrowed work area went away with the old
    // list.
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST(UserMetrics, SystemColoursFollowSetSysColorsInBrushesAndDrawing) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), platform::gdi::SystemColor(COLOR_BTNFACE));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    // The same handle comes back on each request; callers share one brush per colour.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    EXPECT_TRUE(DeleteObject(face));  // a system brush outlives DeleteObject
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectW(face, sizeof(lb), &lb), int(sizeof(lb)));
    // Index 25 names no system colour, and COLOR_MENUBAR is the last one. GetSysColor has no error
    // value: it answers 0, which is also black.
    EXPECT_EQ(GetSysColorBrush(25), nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_MENUBAR + 1), nullptr);
    EXPECT_EQ(GetSysColor(-1), 0u);

    HWND top = MakeTopLevel(RECT{0, 0, 50, 50});
    WindowLog().Clear();
    const COLORREF saved = GetSysColor(COLOR_BTNFACE);
    // SetSysColors takes parallel arrays of indices and colours, so a single change still needs
    // variables whose address can be passed.
    const int element = COLOR_BTNFACE;
    const COLORREF red = RGB(200, 10, 20);
    ASSERT_TRUE(SetSysColors(1, &element, &red));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), red);
    EXPECT_EQ(platform::gdi::SystemColor(COLOR_BTNFACE), red);
    EXPECT_EQ(WindowLog().Numbers(top, {WM_SYSCOLORCHANGE}).size(), 1u);
    // The brush handed out before paints in the new colour.
    HDC dc = CreateCompatibleDC(nullptr);
    // At 32 bits per pixel the colour is stored exactly, so GetPixel can be compared with the
    // value that was set.
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 4, 4};
    FillRect(dc, &all, face);
    EXPECT_EQ(GetPixel(dc, 1, 1), red);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    ASSERT_TRUE(SetSysColors(1, &element, &saved));
    // So does a change of the desktop's colours.
    WindowLog().Clear();
    // With true the windows hear of the colours only: no WM_SETTINGCHANGE may come along.
    platform::user::DesktopSettingsChanged(true);
    EXPECT_EQ(WindowLog().Numbers(top, {WM_SYSCOLORCHANGE, WM_SETTINGCHANGE}), (std::vector<UINT>{WM_SYSCOLORCHANGE}));
    EXPECT_FALSE(SetSysColors(1, nullptr, &saved));
    EXPECT_FALSE(SetSysColors(-1, &element, &saved));
    DestroyWindow(top);
}

TEST(UserMetrics, DpiOfTheSystemAndOfWindows) {
    EXPECT_EQ(int(GetDpiForSystem()), platform::gdi::ScreenDpi());
    HWND top = MakeTopLevel(RECT{0, 0, 50, 50});
    EXPECT_EQ(GetDpiForWindow(top), GetDpiForSystem());
    DestroyWindow(top);
    // A destroyed window has no dpi; 0 is the failure value.
    EXPECT_EQ(GetDpiForWindow(top), 0u);
}

}  // namespace
}  // namespace vlx::testing
