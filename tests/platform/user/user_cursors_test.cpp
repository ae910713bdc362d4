// Cursors and icons: the standard ones, those made from bitmaps, drawing
// them, the cursor on the screen and the default cursor of a window.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

// A 32-bit memory surface filled with one colour.
struct TSurface {
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    // The bitmap the DC was created with; it has to be selected back before the DC is deleted.
    HGDIOBJ Old = nullptr;
    // CreateBitmap without initial bits leaves the pixels undefined, so the whole surface is
    // filled before a test draws on it.
    TSurface(int w, int h, COLORREF fill) {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        Old = SelectObject(Dc, Bitmap);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(Dc, &r, b);
        DeleteObject(b);
    }
    // The order matters: a bitmap still selected into a DC can't be deleted, so the old one goes
    // back in first.
    ~TSurface() {
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(Dc, x, y); }
};

TEST(UserCursors, StandardCursorsAndIconsAreSharedAndOutliveDestroying) {
    const LPCWSTR cursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                               IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                               IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
    for (LPCWSTR id : cursors) {
        // The identifiers are small numbers kept in pointers; the trace tells which one failed.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(id));
        HCURSOR c = LoadCursorW(nullptr, id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(LoadCursorW(nullptr, id), c);
        // Destroying a shared cursor reports success but must leave it usable, as the next lines
        // check.
        EXPECT_TRUE(DestroyCursor(c));
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(c, &info));  // still there
        EXPECT_FALSE(info.fIcon);
        BITMAP bm{};
        // The size is read from the colour bitmap, so the standard cursors must have one, unlike
        // the monochrome cursor further down.
        ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXCURSOR));
        DeleteObject(info.hbmMask);  // GetIconInfo hands out copies
        DeleteObject(info.hbmColor);
    }
    const LPCWSTR icons[] = {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION, IDI_WINLOGO};
    for (LPCWSTR id : icons) {
        HICON i = LoadIconW(nullptr, id);
        ASSERT_NE(i, nullptr);
        EXPECT_NE(i, LoadCursorW(nullptr, id));  // the same number names a different cursor
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(i, &info));
        EXPECT_TRUE(info.fIcon);
        // An icon's hotspot is its centre, for example 16 when icons are 32 wide.
        EXPECT_EQ(info.xHotspot, DWORD(GetSystemMetrics(SM_CXICON) / 2));
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    // 1 is not the number of a standard cursor.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, u"NoSuchCursor"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(UserCursors, TheArrowDrawsWithItsOutlineAndLeavesTheRestAlone) {
    const COLORREF green = RGB(0, 160, 0);
    TSurface s(40, 40, green);
    ASSERT_TRUE(DrawIcon(s.Dc, 0, 0, LoadCursorW(nullptr, IDC_ARROW)));
    EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));          // the tip is outlined
    EXPECT_EQ(s.At(2, 8), RGB(255, 255, 255));    // the body is white
    EXPECT_EQ(s.At(25, 25), green);               // outside: the screen shows through
    EXPECT_FALSE(DrawIcon(s.Dc, 0, 0, nullptr));  // no icon
    // The flags are 0, so neither mask nor image is asked for and the call fails with nothing to
    // draw.
    EXPECT_FALSE(DrawIconEx(s.Dc, 0, 0, LoadCursorW(nullptr, IDC_ARROW), 0, 0, 0, nullptr, 0));
}

TEST(UserCursors, MonochromeCursorAndsThenXors) {
    // 16 x 1 cursor: pixels 0..3 take the four combinations of the planes
    // (AND, XOR) = (1, 0) screen, (1, 1) inverted screen, (0, 0) black, (0, 1) white.
    const uint8_t andPlane[2] = {0xC0, 0x00};
    // The highest bit is the leftmost pixel. 0xC0 gives the AND bits 1, 1, 0, 0 and 0x50 the XOR
    // bits 0, 1, 0, 1. Rows are padded to 16 bits, so each plane takes two bytes.
    const uint8_t xorPlane[2] = {0x50, 0x00};
    HCURSOR c = CreateCursor(nullptr, 3, 0, 16, 1, andPlane, xorPlane);
    ASSERT_NE(c, nullptr);
    const COLORREF screen = RGB(10, 20, 30);
    TSurface s(16, 1, screen);
    // A width and height of 0 without DI_DEFAULTSIZE mean the cursor's own size, here 16 x 1.
    ASSERT_TRUE(DrawIconEx(s.Dc, 0, 0, c, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(s.At(0, 0), screen);
    // The screen colour inverted: 255 - 10, 255 - 20 and 255 - 30.
    EXPECT_EQ(s.At(1, 0), RGB(245, 235, 225));
    EXPECT_EQ(s.At(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(3, 0), RGB(255, 255, 255));

    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(c, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    // A monochrome cursor has no colour bitmap, so the mask is the only copy to delete below.
    EXPECT_EQ(info.hbmColor, nullptr);
    BITMAP bm{};
    GetObjectW(info.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmHeight, 2);  // the AND plane over the XOR plane
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyCursor(c));
    // This cursor was created here and is not shared, so the first call really ends it and the
    // second finds an invalid handle.
    EXPECT_FALSE(DestroyCursor(c));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    // A width of 0 is refused, and so is a missing plane in the next call.
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 16, andPlane, xorPlane), nullptr);
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 16, 1, nullptr, xorPlane), nullptr);
}

// A 2 x 1 icon from a mask and a 32-bit colour bitmap whose pixels are given.
HICON MakeIcon(uint32_t left, uint32_t right, uint8_t maskBits) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    // A negative height makes the rows run from the top down.
    bmi.bmiHeader.biHeight = -1;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // A DIB section gives direct access to its memory, so the two pixels can be written as plain
    // numbers.
    HBITMAP color = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A pixel is laid out as 0xAARRGGBB, so 0x00FF0000 is red with an alpha of 0.
    static_cast<uint32_t*>(bits)[0] = left;
    static_cast<uint32_t*>(bits)[1] = right;
    // The highest bit belongs to the left pixel, so 0x40 sets the mask for the right one only. The
    // second byte pads the row to 16 bits.
    const uint8_t maskRow[2] = {maskBits, 0};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);  // the icon keeps its own copies
    DeleteObject(color);
    return icon;
}

TEST(UserCursors, ColourIconsUseTheMaskOrTheirAlpha) {
    const COLORREF screen = RGB(100, 100, 100);
    {
        // Without alpha: pixel 0 is opaque red, pixel 1 lets the screen through (mask bit set, colour 0).
        HICON icon = MakeIcon(0x00FF0000, 0x00000000, 0x40);
        // Both pixels have an alpha of 0, so the image counts as having none and the mask decides;
        // otherwise the red pixel would not show.
        ASSERT_NE(icon, nullptr);
        TSurface s(2, 1, screen);
        ASSERT_TRUE(DrawIconEx(s.Dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(s.At(0, 0), RGB(255, 0, 0));
        EXPECT_EQ(s.At(1, 0), screen);
        HICON copy = CopyIcon(icon);
        ASSERT_NE(copy, nullptr);
        // The original goes before the copy is drawn, so a copy that merely shared its bitmaps
        // would be found out.
        EXPECT_TRUE(DestroyIcon(icon));
        // A fresh surface is needed, as the first one is already red at pixel 0 and would hide a
        // draw that did nothing.
        TSurface again(2, 1, screen);
        ASSERT_TRUE(DrawIconEx(again.Dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(again.At(0, 0), RGB(255, 0, 0));
        EXPECT_TRUE(DestroyIcon(copy));
    }
    {
        // With alpha: premultiplied half-transparent white over grey, and a clear pixel.
        HICON icon = MakeIcon(0x80808080, 0x00000000, 0x00);
        ASSERT_NE(icon, nullptr);
        TSurface s(2, 1, screen);
        ASSERT_TRUE(DrawIconEx(s.Dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        // The colour is already multiplied by its alpha of 128, so the screen adds only its
        // remaining share: 128 + 100 * 127 / 255 = 177. The tolerance of 2 allows for other ways
        // of rounding.
        EXPECT_NEAR(GetRValue(s.At(0, 0)), 128 + 100 * 127 / 255, 2);
        // The mask bit here is 0, which by the mask rule would paint opaque black. The screen
        // stays because, once some pixel has alpha, alpha decides.
        EXPECT_EQ(s.At(1, 0), screen);
        DestroyIcon(icon);
    }
    ICONINFO bad;
    EXPECT_EQ(CreateIconIndirect(&bad), nullptr);  // no mask
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

// A display that records the pointer shapes it is given.
class TShapeRecorder final : public platform::display::TDisplayDriver {
public:
    // The calls below forward to `inner` without checking it, so it may be null only until the
    // display it stands in front of is put into Inner.
    explicit TShapeRecorder(std::unique_ptr<TDisplayDriver> inner) : Inner(std::move(inner)) {}
    std::string_view Name() const override { return "recorder"; }
    uint64_t Now() override { return Inner->Now(); }
    void WaitForEvents(uint64_t deadline) override { Inner->WaitForEvents(deadline); }
    void Wake() override { Inner->Wake(); }
    std::vector<platform::display::TMonitor> Monitors() override { return Inner->Monitors(); }
    platform::display::TInterfaceFont InterfaceFont() override { return Inner->InterfaceFont(); }
    // Only recorded, not passed on to the inner display.
    void SetCursorShape(HCURSOR cursor) override { Shapes.push_back(cursor); }
    // Owns the replaced display for the length of the test, so that it can be put back.
    std::unique_ptr<TDisplayDriver> Inner;
    std::vector<HCURSOR> Shapes;
};

TEST(UserCursors, SetCursorAndShowCursorReachTheDisplay) {
    // Done before the recorder is installed, so the test starts from no cursor and this change
    // isn't recorded.
    SetCursor(nullptr);
    // SetDisplay takes ownership, so this plain pointer is kept to reach the recorder afterwards.
    auto* recorder = new TShapeRecorder(nullptr);
    // The display returned is the one in use until now. It goes into Inner at once, because the
    // forwarding methods need it.
    recorder->Inner = platform::display::SetDisplay(std::unique_ptr<platform::display::TDisplayDriver>(recorder));
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), beam = LoadCursorW(nullptr, IDC_IBEAM);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(beam), arrow);
    EXPECT_EQ(GetCursor(), beam);
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x99)), nullptr);  // not a cursor: refused
    EXPECT_EQ(GetCursor(), beam);
    // The display counter falls from 0 to -1, which hides the cursor; the display is told so with
    // a null shape.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    SetCursor(arrow);  // hidden: the display is not told
    // Back at 0 the cursor shows again, and the display gets the arrow that was chosen while it
    // was hidden.
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // Arrow and beam come from SetCursor, null from hiding and the last arrow from showing.
    // Neither the refused handle nor the change made while hidden adds an entry.
    EXPECT_EQ(recorder->Shapes, (std::vector<HCURSOR>{arrow, beam, nullptr, arrow}));
    // Puts the earlier display back and destroys the recorder that the call returns, so `recorder`
    // must not be used after this line.
    platform::display::SetDisplay(std::move(recorder->Inner)).reset();
}

TEST(UserCursors, WindowsSetTheirCursorAndKeepTheirIcons) {
    HWND top = MakeTopLevel(RECT{0, 0, 100, 100});
    // Borders, corners and the grow box give the sizing cursor for their direction; the caption
    // and the scroll bar give the plain arrow.
    const struct {
        LRESULT Hit;
        LPCWSTR Cursor;
    } cases[] = {
            {HTCLIENT, IDC_ARROW},  // the class cursor
            {HTLEFT, IDC_SIZEWE},          {HTRIGHT, IDC_SIZEWE},      {HTTOP, IDC_SIZENS},
            {HTBOTTOMRIGHT, IDC_SIZENWSE}, {HTTOPRIGHT, IDC_SIZENESW}, {HTGROWBOX, IDC_SIZENWSE},
            {HTCAPTION, IDC_ARROW},        {HTVSCROLL, IDC_ARROW},
    };
    for (const auto& c : cases) {
        // Each case starts from a cursor that no case expects, so a value left by the previous
        // round can't pass for the right one.
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // The low word is the hit-test code and the high word the mouse message that caused the
        // question.
        EXPECT_TRUE(SendMessageW(top, WM_SETCURSOR, reinterpret_cast<WPARAM>(top), MAKELPARAM(c.Hit, WM_MOUSEMOVE)));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.Cursor)) << "hit " << c.Hit;
    }

    const HICON big = LoadIconW(nullptr, IDI_APPLICATION), small = LoadIconW(nullptr, IDI_INFORMATION);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), 0);
    // WM_SETICON answers with the icon it replaces, so 0 means there was none of this size.
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    // With no small icon set, ICON_SMALL2 falls back to the big one; once a small one is set
    // below, that one is returned.
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(small));
    // A null icon takes the big one away and returns it, after which asking for ICON_BIG gives 0.
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_BIG, 0), 0);
    DestroyWindow(top);
}

}  // namespace
}  // namespace vlx::testing
