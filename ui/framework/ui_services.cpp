/*
 * Converts between pixels, twips and font heights at the screen's resolution, cuts glyph bitmaps
 * from a shared strip, and wraps small system queries and ISO date-time text. The conversions take
 * their resolution from one helper and work in 64 bits where they multiply themselves. The
 * metrics, the colours and the glyph strip are each made on first use and then shared by every
 * caller, so a later change of resolution does not reach the metrics. A glyph goes from its cell
 * rectangle through blending with the background to an optional resampling, and the finished
 * bitmap belongs to the caller.
 */
#include "ui/framework/ui_services.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "foundation/numeric.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/png_image.h"
#include "graphics/ui_percent.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// Falls back to 96 while PixelsPerInch is not positive, so no conversion divides by zero. The
// 64-bit result also widens the products the callers form with it.
int64_t Dpi() { return PixelsPerInch > 0 ? PixelsPerInch : 96; }

}  // namespace

int32_t MulDiv100(int32_t value, int32_t percent) { return MulDiv(value, percent, 100); }

int32_t PixelsToTwips(int32_t px) { return MulDiv(px, 1440, int32_t(Dpi())); }

// At 96 dpi a pixel is 15 twips: 7 twips give 672, below 720, so 0 pixels; 8 give 768, so 1.
int32_t TwipsToPixels(int32_t tw) {
    const int64_t q = int64_t(tw) * Dpi();
    return int32_t(q / 1440 + (q % 1440 >= 720 ? 1 : 0));
}

// 144000 is 1440 twips times 100 percent; dividing once keeps the zoom from being rounded
// separately. 15 twips at 150 percent and 96 dpi give 216000, which is 1 with remainder 72000, so
// 2 pixels.
int32_t TwipsToPixelsAtZoom(int32_t tw, int32_t zoomPercent) {
    const int64_t q = int64_t(tw) * zoomPercent * Dpi();
    return int32_t(q / 144000 + (q % 144000 > 71999 ? 1 : 0));
}

// An inch holds 144 half-points. Size 22 (11 points) at 96 dpi gives 2112, which is 14 with
// remainder 96, so the height is -15. GDI reads a negative height as the character height without
// internal leading.
int32_t HalfPointsToFontHeight(int32_t halfPoints) {
    const int64_t q = int64_t(halfPoints) * Dpi();
    const int64_t c = q / 144;
    return int32_t(q % 144 > 71 ? -(c + 1) : -c);
}

TSharedMetrics& SharedMetrics() {
    // The initializer runs once, at the first call, so PixelsPerInch and the interface percentage
    // must be set before then. Later calls return the same writable object.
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
    // Calling an empty std::function throws, hence the test.
    if (EventSoundPlayer) EventSoundPlayer(event);
}

// The two ranges join without a gap: cell 22 ends at 368, and cell 23 starts at 21 x 23 - 115 =
// 368.
RECT GlyphCellRect(int32_t index) {
    if (index < 23) return RECT{16 * index, 0, 16 * index + 16, 16};
    return RECT{21 * index - 115, 0, 21 * index - 115 + 21, 16};
}

int32_t GlyphHeight() { return std::max(1, ScaleByDPI(16)); }

namespace {

// The shared glyph strip as drawn at build time, and its twin whose grey
// level is each pixel's opacity (the PNG reader blends transparency onto
// white). Read once and kept to the end of the process; empty when either
// is missing or they differ in size.
struct TGlyphStrip {
    std::unique_ptr<TPNGImage> Colour, Alpha;
};

const TGlyphStrip& GlyphStrip() {
    // The strip is allocated and held by reference, so no destructor runs for it at process exit.
    static const TGlyphStrip& strip = *[] {
        auto* s = new TGlyphStrip{LoadPngResource(u"SHAREDGLYPHS"), LoadPngResource(u"SHAREDGLYPHSALPHA")};
        // DrawGlyphCell reads 16 rows from both pictures at the same offsets, so equal sizes and
        // at least 16 rows are required here.
        if (s->Colour && s->Alpha && s->Colour->GetWidth() == s->Alpha->GetWidth() &&
            s->Colour->GetHeight() == s->Alpha->GetHeight() && s->Colour->GetHeight() >= 16) {
            // Three bytes per pixel is the layout DrawGlyphCell steps through.
            s->Colour->SetPixelFormat(pf24bit);
            s->Alpha->SetPixelFormat(pf24bit);
        } else {
            // Both go together, so testing Colour alone is enough for the users of the strip.
            s->Colour.reset();
            s->Alpha.reset();
        }
        return s;
    }();
    return strip;
}

// The cell's pixels laid over the background: the colour blended onto
// white gives c x a + 255 x (1 - a), so the background takes the place of
// the white by adding (background - 255) x (1 - a).
void DrawGlyphCell(HDC dc, HBITMAP bitmap, const RECT& cell, COLORREF background) {
    const TGlyphStrip& strip = GlyphStrip();
    const int32_t w = cell.right - cell.left, h = cell.bottom - cell.top;
    // With no strip, or a cell beyond its right edge, the bitmap keeps the fill it already has.
    if (!strip.Colour || cell.right > strip.Colour->GetWidth()) return;
    std::vector<uint32_t> pixels(size_t(w) * h);
    const int32_t back[3] = {int32_t(background >> 16 & 0xFF), int32_t(background >> 8 & 0xFF),
                             int32_t(background & 0xFF)};  // blue, green, red
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* colour = strip.Colour->GetScanLine(y) + 3 * cell.left;
        const uint8_t* alpha = strip.Alpha->GetScanLine(y) + 3 * cell.left;
        for (int32_t x = 0; x < w; ++x) {
            // The alpha picture is grey, so the first of its three bytes stands for all of them. A
            // black pixel at opacity 128 is stored as 127; over a black background it becomes 127
            // - 255 x 127 / 255 = 0.
            const int32_t clear = 255 - alpha[3 * x];
            uint32_t out = 0;
            for (int32_t k = 0; k < 3; ++k)
                out |= uint32_t(std::clamp(colour[3 * x + k] + (back[k] - 255) * clear / 255, 0, 255)) << (8 * k);
            pixels[size_t(y) * w + x] = out;
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, matching the order in which pixels
    // was filled.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBits(dc, bitmap, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

// The bitmap is filled first and the glyph blended over it, so a missing strip still yields a
// plain bitmap in the background colour. Returns nullptr when the bitmap cannot be created.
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
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // A cell beyond the strip stays the background.
    SelectObject(dc, old);
    // SetDIBits needs a bitmap that is not selected into a device context, so it is taken out
    // before this call and selected again after it for the stretching.
    DrawGlyphCell(dc, bitmap, cell, background);
    old = SelectObject(dc, bitmap);
    // Off 96 dpi the cell is resampled smoothly to the scaled width and the
    // glyph height, and the 96-dpi picture is let go.
    const int32_t scaledWidth = std::max(1, ScaleByDPI(w)), scaledHeight = GlyphHeight();
    if (scaledWidth != w || scaledHeight != h) {
        // If the scaled bitmap cannot be made, the unscaled one is returned instead.
        if (HBITMAP scaled = CreateCompatibleBitmap(screen, scaledWidth, scaledHeight)) {
            HDC target = CreateCompatibleDC(nullptr);
            HGDIOBJ kept = SelectObject(target, scaled);
            SetStretchBltMode(target, HALFTONE);
            StretchBlt(target, 0, 0, scaledWidth, scaledHeight, dc, 0, 0, w, h, SRCCOPY);
            SelectObject(target, kept);
            DeleteDC(target);
            // A bitmap must leave its device context before it can be deleted. Clearing old
            // afterwards tells the code below that nothing is left to deselect.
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

// The sign bit means down. GetKeyState follows the messages the thread has taken from its queue,
// whereas AsyncShiftState asks for the state at this moment.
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
    // The Z is dropped without any conversion; the fields are taken as written.
    if (s.back() == 'Z') s.pop_back();
    const size_t t = s.find('T');
    if (t == std::string::npos) return false;
    const std::string date = s.substr(0, t);
    std::string time = s.substr(t + 1);
    if (const size_t dot = time.find('.'); dot != std::string::npos) time.resize(dot);
    if (date.size() != 8 || time.size() != 6) return false;
    // With digits only and at most four per field, std::stoi below can neither throw nor exceed a
    // WORD.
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
    // SystemTimeToFileTime serves only as a check here: it refuses dates that do not exist, such
    // as 30 February.
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || !SystemTimeToFileTime(&st, &ft)) return false;
    const TDateTime value = SystemTimeToDateTime(st);
    // Zero counts as failure, so a text that converts to exactly 0 is refused too.
    if (value == 0) return false;
    out = value;
    return true;
}

std::string DateTimeToIsoText(TDateTime t) {
    const SYSTEMTIME st = DateTimeToSystemTime(t);
    // Six WORDs of at most five digits and six separators make 36 characters, so the buffer always
    // suffices.
    char text[40];
    std::snprintf(text, sizeof text, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);
    return text;
}

}  // namespace vlx
