// The caret: one per thread, blinking in its window. It is drawn by
// inverting its pixels, so drawing it a second time takes it away again;
// whoever draws over it (painting, scrolling) hides it first and shows it
// after.

#include <algorithm>
#include <atomic>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

constexpr UINT kDefaultBlinkTime = 530;
constexpr UINT kNoBlinking = 0xFFFFFFFF;  // INFINITE: the caret stays on

std::atomic<UINT> gBlinkTime{kDefaultBlinkTime};

struct TCaret {
    HWND Hwnd = nullptr;
    HBITMAP Bitmap = nullptr;  // a copy of a bitmap caret's bitmap
    bool Grey = false;
    int Width = 0;
    int Height = 0;
    POINT Pos{};
    int HideCount = 1;   // a new caret is hidden
    int PaintHides = 0;  // of HideCount, those of painting and scrolling
    bool On = false;     // its pixels are inverted now
    uint64_t NextBlink = 0;
};

thread_local TCaret tCaret;

// Inverts the caret's pixels in its window.
void Invert(const TCaret& c) {
    TWindow* w = WindowOf(c.Hwnd);
    if (!w || c.Width <= 0 || c.Height <= 0) return;
    DWORD flags = DCX_CACHE;
    if (w->Style & WS_CLIPCHILDREN) flags |= DCX_CLIPCHILDREN;
    if (w->Style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
    const HDC hdc = GetDCEx(c.Hwnd, nullptr, flags);
    if (!hdc) return;
    if (c.Bitmap) {
        const HDC source = CreateCompatibleDC(hdc);
        const HGDIOBJ old = SelectObject(source, c.Bitmap);
        BitBlt(hdc, c.Pos.x, c.Pos.y, c.Width, c.Height, source, 0, 0, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
    } else if (c.Grey) {
        // Every other pixel, as a checkerboard: ones of the pattern invert.
        static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        const HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
        const HBRUSH brush = CreatePatternBrush(pattern);
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkColor(hdc, RGB(255, 255, 255));
        const HGDIOBJ old = SelectObject(hdc, brush);
        SetBrushOrgEx(hdc, 0, 0, nullptr);
        PatBlt(hdc, c.Pos.x, c.Pos.y, c.Width, c.Height, PATINVERT);
        SelectObject(hdc, old);
        DeleteObject(brush);
        DeleteObject(pattern);
    } else {
        PatBlt(hdc, c.Pos.x, c.Pos.y, c.Width, c.Height, DSTINVERT);
    }
    ReleaseDC(c.Hwnd, hdc);
}

bool Showing(const TCaret& c) {
    const TWindow* w = WindowOf(c.Hwnd);
    return w && IsShowing(*w);
}

void TurnOff(TCaret& c) {
    if (!c.On) return;
    Invert(c);
    c.On = false;
}

// Draws the caret when it may be seen, and starts its blinking over.
void TurnOn(TCaret& c) {
    if (c.HideCount > 0) return;
    if (!c.On && Showing(c)) {
        Invert(c);
        c.On = true;
    }
    const UINT blink = gBlinkTime;
    c.NextBlink = blink == kNoBlinking ? UINT64_MAX : Now() + blink;
}

bool InSubtree(HWND hwnd, const TWindow& root) {
    for (const TWindow* a = WindowOf(hwnd); a; a = a->Parent)
        if (a == &root) return true;
    return false;
}

void Forget(TCaret& c) {
    if (c.Bitmap) DeleteObject(c.Bitmap);
    c = TCaret();
}

// A private copy of a caret bitmap: monochrome ones keep their meaning
// (ones invert) by going through black and white.
HBITMAP CopyCaretBitmap(HBITMAP bitmap, int& width, int& height) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    const HDC source = CreateCompatibleDC(nullptr);
    const HDC target = CreateCompatibleDC(nullptr);
    HBITMAP copy = CreateBitmap(info.bmWidth, info.bmHeight, 1, 32, nullptr);
    const HGDIOBJ oldSource = SelectObject(source, bitmap);
    const HGDIOBJ oldTarget = SelectObject(target, copy);
    if (copy && oldSource && oldTarget) {
        SetTextColor(target, RGB(0, 0, 0));
        SetBkColor(target, RGB(255, 255, 255));
        BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        width = info.bmWidth;
        height = info.bmHeight;
    } else if (copy) {
        DeleteObject(copy);
        copy = nullptr;
    }
    if (oldSource) SelectObject(source, oldSource);
    if (oldTarget) SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    return copy;
}

}  // namespace

void CaretHideForPaint(TWindow& window) {
    TCaret& c = tCaret;
    if (!c.Hwnd || !InSubtree(c.Hwnd, window)) return;
    TurnOff(c);
    ++c.HideCount;
    ++c.PaintHides;
}

void CaretShowAfterPaint(TWindow& window) {
    TCaret& c = tCaret;
    if (!c.Hwnd || c.PaintHides == 0 || !InSubtree(c.Hwnd, window)) return;
    --c.PaintHides;
    if (--c.HideCount == 0) TurnOn(c);
}

void CaretScrolled(TWindow& window, const RECT& scroll, int dx, int dy) {
    TCaret& c = tCaret;
    if (c.Hwnd != window.Handle || c.On) return;
    if (c.Pos.x < scroll.left || c.Pos.x >= scroll.right || c.Pos.y < scroll.top || c.Pos.y >= scroll.bottom) return;
    c.Pos.x += dx;
    c.Pos.y += dy;
}

uint64_t CaretTick(DWORD) {
    TCaret& c = tCaret;
    if (!c.Hwnd || c.HideCount > 0) return UINT64_MAX;
    if (!Showing(c)) {
        // A hidden window shows nothing; it repaints whole when shown again.
        c.On = false;
        return UINT64_MAX;
    }
    const UINT blink = gBlinkTime;
    if (blink == kNoBlinking) {
        if (!c.On) TurnOn(c);
        return UINT64_MAX;
    }
    const uint64_t now = Now();
    if (now >= c.NextBlink) {
        Invert(c);
        c.On = !c.On;
        c.NextBlink = now + blink;  // a late blink happens once
    }
    return c.NextBlink;
}

void ForgetCaret(HWND hwnd) {
    if (tCaret.Hwnd == hwnd) Forget(tCaret);
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    TWindow* w = WindowOf(hwnd);
    if (!w || w == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->ThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HBITMAP copy = nullptr;
    const bool grey = bitmap == reinterpret_cast<HBITMAP>(1);
    if (bitmap && !grey) {
        copy = CopyCaretBitmap(bitmap, width, height);
        if (!copy) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    DestroyCaret();
    TCaret& c = tCaret;
    c.Hwnd = hwnd;
    c.Bitmap = copy;
    c.Grey = grey;
    // Zero means the window border's width and height.
    c.Width = width > 0 ? width : std::max(1, GetSystemMetrics(SM_CXBORDER));
    c.Height = height > 0 ? height : std::max(1, GetSystemMetrics(SM_CYBORDER));
    return TRUE;
}

BOOL DestroyCaret() {
    TCaret& c = tCaret;
    if (!c.Hwnd) return FALSE;
    TurnOff(c);
    Forget(c);
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    TCaret& c = tCaret;
    if (!c.Hwnd || (hwnd && hwnd != c.Hwnd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (c.HideCount > c.PaintHides) --c.HideCount;
    TurnOn(c);
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    TCaret& c = tCaret;
    if (!c.Hwnd || (hwnd && hwnd != c.Hwnd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    TurnOff(c);
    ++c.HideCount;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    TCaret& c = tCaret;
    if (!c.Hwnd) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool wasOn = c.On;
    TurnOff(c);
    c.Pos = POINT{x, y};
    if (wasOn) TurnOn(c);
    return TRUE;
}

BOOL GetCaretPos(POINT* point) {
    const TCaret& c = tCaret;
    if (!c.Hwnd || !point) return FALSE;
    *point = c.Pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return gBlinkTime; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
    if (milliseconds == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gBlinkTime = milliseconds;
    return TRUE;
}
