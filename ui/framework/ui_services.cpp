#include "ui/framework/ui_services.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "foundation/numeric.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/ui_percent.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

int64_t Dpi() { return PixelsPerInch > 0 ? PixelsPerInch : 96; }

}  // namespace

int32_t MulDiv100(int32_t value, int32_t percent) { return MulDiv(value, percent, 100); }

int32_t PixelsToTwips(int32_t px) { return MulDiv(px, 1440, int32_t(Dpi())); }

int32_t TwipsToPixels(int32_t tw) {
    const int64_t q = int64_t(tw) * Dpi();
    return int32_t(q / 1440 + (q % 1440 >= 720 ? 1 : 0));
}

int32_t TwipsToPixelsAtZoom(int32_t tw, int32_t zoomPercent) {
    const int64_t q = int64_t(tw) * zoomPercent * Dpi();
    return int32_t(q / 144000 + (q % 144000 > 71999 ? 1 : 0));
}

int32_t HalfPointsToFontHeight(int32_t halfPoints) {
    const int64_t q = int64_t(halfPoints) * Dpi();
    const int64_t c = q / 144;
    return int32_t(q % 144 > 71 ? -(c + 1) : -c);
}

TSharedMetrics& SharedMetrics() {
    static TSharedMetrics metrics = [] {
        TSharedMetrics m;
        m.DragCX = std::max(1, GetSystemMetrics(SM_CXDRAG));
        m.DragCY = std::max(1, GetSystemMetrics(SM_CYDRAG));
        ScaleByUIPercent(m.DragCX);
        ScaleByUIPercent(m.DragCY);
        m.Edge = std::max(1, MulDiv(m.Edge, int32_t(Dpi()), 96));
        m.LineWidth = std::max(1, MulDiv(m.LineWidth, int32_t(Dpi()), 96));
        m.PopupItemMargin = MulDiv(m.PopupItemMargin, int32_t(Dpi()), 96);
        m.SeparatorOffset = MulDiv(m.SeparatorOffset, int32_t(Dpi()), 96);
        return m;
    }();
    return metrics;
}

TUIColours& UIColours() {
    static TUIColours colours;
    return colours;
}

std::function<void(int32_t event)> EventSoundPlayer;

void PlayUiEventSound(int32_t event) {
    if (EventSoundPlayer) EventSoundPlayer(event);
}

RECT GlyphCellRect(int32_t index) {
    if (index < 23) return RECT{16 * index, 0, 16 * index + 16, 16};
    return RECT{21 * index - 115, 0, 21 * index - 115 + 21, 16};
}

int32_t GlyphHeight() { return std::max(1, ScaleByDPI(16)); }

HBITMAP CreateGlyphBitmap(int32_t index, COLORREF background) {
    if (index < 0) return nullptr;
    const RECT cell = GlyphCellRect(index);
    const int32_t w = cell.right - cell.left, h = cell.bottom - cell.top;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    if (!bitmap) {
        ReleaseDC(nullptr, screen);
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const auto fill = [dc](RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(RECT{0, 0, w, h}, background);
    // Until the program draws its glyphs: a grey frame around a square in
    // one of eight colours, so that neighbouring glyphs differ.
    static constexpr COLORREF kColours[] = {0x3050C0, 0x30A030, 0xC05030, 0x20A0C0,
                                            0xA030A0, 0x808000, 0x0080C0, 0x606060};
    const int32_t side = std::min(w, h) - 4;
    const RECT square{(w - side) / 2, (h - side) / 2, (w - side) / 2 + side, (h - side) / 2 + side};
    fill(square, 0x808080);
    fill(RECT{square.left + 1, square.top + 1, square.right - 1, square.bottom - 1},
         kColours[size_t(index) % std::size(kColours)]);
    // Off 96 dpi the cell is resampled smoothly to the scaled width and the
    // glyph height, and the 96-dpi picture is let go.
    const int32_t scaledWidth = std::max(1, ScaleByDPI(w)), scaledHeight = GlyphHeight();
    if (scaledWidth != w || scaledHeight != h) {
        if (HBITMAP scaled = CreateCompatibleBitmap(screen, scaledWidth, scaledHeight)) {
            HDC target = CreateCompatibleDC(nullptr);
            HGDIOBJ kept = SelectObject(target, scaled);
            SetStretchBltMode(target, HALFTONE);
            StretchBlt(target, 0, 0, scaledWidth, scaledHeight, dc, 0, 0, w, h, SRCCOPY);
            SelectObject(target, kept);
            DeleteDC(target);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            bitmap = scaled;
            old = nullptr;
        }
    }
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

bool HighContrastActive() {
    HIGHCONTRASTW contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool IsKeyDown(int32_t virtualKey) { return GetKeyState(virtualKey) < 0; }

uint32_t AsyncShiftState() {
    uint32_t state = 0;
    if (GetAsyncKeyState(VK_SHIFT) < 0) state |= 1u << 0;
    if (GetAsyncKeyState(VK_CONTROL) < 0) state |= 1u << 2;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) state |= 1u << 3;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) state |= 1u << 4;
    return state;
}

int32_t DateKey(TDateTime date) {
    const SYSTEMTIME t = DateTimeToSystemTime(date);
    return int32_t(t.wYear) * 365 + int32_t(t.wMonth) * 31 + int32_t(t.wDay);
}

bool ParseIsoDateTime(std::string_view text, TDateTime& out) {
    std::string s;
    for (const char c : text)
        if (c != ':' && c != '-') s += c;
    if (s.empty()) return false;
    if (s.back() == 'Z') s.pop_back();
    const size_t t = s.find('T');
    if (t == std::string::npos) return false;
    const std::string date = s.substr(0, t);
    std::string time = s.substr(t + 1);
    if (const size_t dot = time.find('.'); dot != std::string::npos) time.resize(dot);
    if (date.size() != 8 || time.size() != 6) return false;
    for (const char c : date + time)
        if (c < '0' || c > '9') return false;
    auto number = [](const std::string& digits, size_t at, size_t count) {
        return WORD(std::stoi(digits.substr(at, count)));
    };
    SYSTEMTIME st{};
    st.wYear = number(date, 0, 4);
    st.wMonth = number(date, 4, 2);
    st.wDay = number(date, 6, 2);
    st.wHour = number(time, 0, 2);
    st.wMinute = number(time, 2, 2);
    st.wSecond = number(time, 4, 2);
    FILETIME ft{};
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || !SystemTimeToFileTime(&st, &ft)) return false;
    const TDateTime value = SystemTimeToDateTime(st);
    if (value == 0) return false;
    out = value;
    return true;
}

std::string DateTimeToIsoText(TDateTime t) {
    const SYSTEMTIME st = DateTimeToSystemTime(t);
    char text[40];
    std::snprintf(text, sizeof text, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);
    return text;
}

}  // namespace vlx
