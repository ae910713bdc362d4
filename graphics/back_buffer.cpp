/*
 * Holds the one off-screen buffer that painters share and draws plain shapes into it by writing
 * its memory directly. ServiceBitmap makes the object and then its DIB; Grow and
 * RecreateServiceBitmap later swap the DIB or the whole object. Fills, frames and patterned lines
 * trust Clip_ alone for their bounds, so each replacement of the DIB resets the clip to the new
 * size. GDI calls on the same DC may still be queued, which is why direct access to the pixels is
 * preceded by GdiFlush.
 */
#include "graphics/back_buffer.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "graphics/canvas.h"
#include "platform/gdi/dc.h"

namespace vlx {

int32_t UILineWidth = 1;

namespace {

// Each pattern: its element count, then one flag per element (1 drawn).
struct TPatternEntry {
    int32_t Count;
    uint8_t Flags[8];
};
// The order matches TLinePattern, whose values index this table.
constexpr TPatternEntry LinePatterns[] = {
        {2, {1, 0}}, {3, {1, 0, 0}}, {5, {1, 0, 0, 0, 0}}, {8, {1, 0, 0, 1, 0, 0, 0, 0}}, {8, {1, 1, 0, 1, 1, 0, 0, 0}},
};

// Out-of-range numbers fall back to the nearest entry: -1 gives the dotted pattern, 9 the short
// dashes.
const TPatternEntry& PatternOf(int32_t pattern) {
    return LinePatterns[std::clamp<int32_t>(pattern, 0, int32_t(std::size(LinePatterns)) - 1)];
}

// Returns the owning pointer itself, so that callers can fill, replace or reset it.
std::unique_ptr<TServiceBitmap>& SharedBuffer() {
    static std::unique_ptr<TServiceBitmap> buffer;
    return buffer;
}

}  // namespace

TServiceBitmap::TServiceBitmap() {
    // ScreenDC has to exist before a DC compatible with it is made.
    InitGraphics();
    const SIZE monitor = platform::gdi::ScreenSize();
    Width = std::clamp<int32_t>(monitor.cx + 32, 1, kMaxSide);
    Height = std::clamp<int32_t>(monitor.cy + 32, 1, kMaxSide);
    DC = CreateCompatibleDC(ScreenDC);
    SetBkMode(DC, TRANSPARENT);
    // CreateDIB later compares against this first bitmap to tell it from a DIB of its own.
    OldBitmap = HBITMAP(GetCurrentObject(DC, OBJ_BITMAP));
    // GDI asks for the brush origin to be set again after HALFTONE is chosen, so it is read first
    // and put back.
    POINT origin{};
    GetBrushOrgEx(DC, &origin);
    SetStretchBltMode(DC, HALFTONE);
    SetBrushOrgEx(DC, origin.x, origin.y, nullptr);
}

TServiceBitmap::~TServiceBitmap() {
    if (DC) {
        // The DC's first bitmap goes back in, so the DIB is free to delete.
        if (OldBitmap) SelectObject(DC, OldBitmap);
        DeleteDC(DC);
    }
    if (OldBitmap) DeleteObject(OldBitmap);
    if (Bitmap) DeleteObject(Bitmap);
}

HBITMAP NewScreenDib(int32_t width, int32_t height, void*& bits) {
    InitGraphics();
    bits = nullptr;
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // The negative height makes the DIB top-down, so that row 0 in memory is the top row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = CreateDIBSection(ScreenDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) return bitmap;
    if (bitmap) DeleteObject(bitmap);
    bits = nullptr;
    return nullptr;
}

void TServiceBitmap::CreateDIB() {
    void* bits = nullptr;
    HBITMAP bitmap = NewScreenDib(Width, Height, bits);
    if (!bitmap) {
        // Out of memory: keep the buffer that exists.
        if (Bitmap) return;
        // Without any DIB the size becomes zero and the clip empty, which turns the drawing
        // methods into no-ops.
        Width = Height = 0;
        Bits = nullptr;
        ResetClip();
        return;
    }
    HGDIOBJ previous = SelectObject(DC, bitmap);
    // The first call gets OldBitmap back, which the destructor still needs; later calls get the
    // earlier DIB, now deselected and free to delete.
    if (previous && previous != OldBitmap) DeleteObject(previous);
    Bitmap = bitmap;
    Bits = static_cast<uint32_t*>(bits);
    ResetClip();
}

bool TServiceBitmap::Grow(int32_t width, int32_t height) {
    if (width <= Width && height <= Height) return false;
    // Also keeps the additions below from overflowing or passing kMaxSide.
    if (width > kMaxSide - 32 || height > kMaxSide - 32) return false;
    const int32_t oldWidth = Width, oldHeight = Height;
    // A buffer of 1952 x 1112 asked for 2000 x 900 becomes 2032 x 1112.
    Width = std::max(width + 32, Width);
    Height = std::max(height + 32, Height);
    HBITMAP old = Bitmap;
    CreateDIB();
    // An unchanged handle means that CreateDIB failed. The old DIB still has its old row length,
    // so the old size must return before anything is drawn.
    if (Bitmap == old) {
        Width = oldWidth;
        Height = oldHeight;
        ResetClip();
        return false;
    }
    return true;
}

void TServiceBitmap::SetClipRect(const TRect& rect) {
    Clip_.Left = std::clamp(rect.Left, 0, Width);
    Clip_.Top = std::clamp(rect.Top, 0, Height);
    // Clamping from the new left edge turns an inverted rectangle into an empty one: left 50 and
    // right 20 give 50 to 50.
    Clip_.Right = std::clamp(rect.Right, Clip_.Left, Width);
    Clip_.Bottom = std::clamp(rect.Bottom, Clip_.Top, Height);
}

void TServiceBitmap::ResetClip() { Clip_ = TRect{0, 0, Width, Height}; }

// Cuts the rectangle to the clip first, so the row writes need no further checks.
void TServiceBitmap::FillBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
    left = std::max(left, Clip_.Left);
    right = std::min(right, Clip_.Right);
    if (right < left) return;
    top = std::max(top, Clip_.Top);
    bottom = std::min(bottom, Clip_.Bottom);
    if (bottom < top) return;
    GdiFlush();
    if (!Bits || right == left) return;
    const uint32_t pixel = ColorToPixel(color);
    for (int32_t y = bottom - 1; y >= top; --y) {
        // At 32 bits per pixel a row is exactly Width pixels long, with no padding.
        uint32_t* row = Bits + size_t(y) * size_t(Width);
        std::fill(row + left, row + right, pixel);
    }
}

void TServiceBitmap::FrameBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
    // Edges at the ends of the 32-bit range stay there instead of wrapping.
    const auto next = [](int32_t v) { return v == INT32_MAX ? v : v + 1; };
    // The box 10, 10, 20, 20 paints rows 10 and 19 and columns 10 and 19, as right and bottom are
    // exclusive.
    const auto previous = [](int32_t v) { return v == INT32_MIN ? v : v - 1; };
    FillBounds(left, top, right, next(top), color);
    FillBounds(left, top, next(left), bottom, color);
    FillBounds(previous(right), top, right, bottom, color);
    FillBounds(left, previous(bottom), right, bottom, color);
}

void TServiceBitmap::FrameRectThick(const TRect& rect, COLORREF color) {
    // With UILineWidth 2, the rectangle 0, 0, 10, 10 gets a second frame at 1, 1, 9, 9.
    for (int32_t k = 0; k < UILineWidth; ++k)
        FrameBounds(rect.Left + k, rect.Top + k, rect.Right - k, rect.Bottom - k, color);
}

void TServiceBitmap::SetPixel(int32_t x, int32_t y, COLORREF color) {
    if (x < 0 || y < 0 || x >= Width || y >= Height || !Bits) return;
    GdiFlush();
    // Single bytes are written so that the pixel's fourth byte keeps its value; blue comes first
    // in memory but sits in the third byte of a COLORREF.
    uint8_t* p = reinterpret_cast<uint8_t*>(Bits + size_t(y) * size_t(Width) + size_t(x));
    p[0] = uint8_t(color >> 16);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color);
}

void TServiceBitmap::PatternHLine(int32_t x1, int32_t x2, int32_t y, COLORREF color, int32_t pattern) {
    GdiFlush();
    const uint32_t pixel = ColorToPixel(color);
    const TPatternEntry& p = PatternOf(pattern);
    if (x1 >= Clip_.Right || x2 < Clip_.Left || !Bits) return;
    // x2 is inclusive, while the clip's right edge is exclusive.
    if (x2 >= Clip_.Right) x2 = Clip_.Right - 1;
    // At least 1, since the phase calculation divides by it.
    const int32_t u = std::max(UILineWidth, 1);
    // 64-bit arithmetic: lines may start or end far outside the buffer.
    for (int64_t row = y; row < int64_t(y) + u; ++row) {
        if (row < Clip_.Top || row >= Clip_.Bottom) continue;
        uint32_t* line = Bits + size_t(row) * size_t(Width);
        // Pixels left of the clip are skipped without losing the phase.
        const int32_t from = std::max(x1, Clip_.Left);
        const int64_t offset = int64_t(from) - x1;
        // A dotted line from -7 with the clip at 0 and u 2 has offset 7: element 3 % 2 = 1 and one
        // pixel into it, so pixel 0 is off and the next dot starts at 1.
        int32_t element = int32_t((offset / u) % p.Count);
        int32_t within = int32_t(offset % u);
        for (int32_t x = from; x <= x2; ++x) {
            if (p.Flags[element]) line[x] = pixel;
            if (++within == u) {
                within = 0;
                if (++element == p.Count) element = 0;
            }
        }
    }
}

// The same method as PatternHLine with the axes exchanged; the pointer moves down one row per
// step.
void TServiceBitmap::PatternVLine(int32_t x, int32_t y1, int32_t y2, COLORREF color, int32_t pattern) {
    GdiFlush();
    const uint32_t pixel = ColorToPixel(color);
    const TPatternEntry& p = PatternOf(pattern);
    if (y1 >= Clip_.Bottom || y2 < Clip_.Top || !Bits) return;
    if (y2 >= Clip_.Bottom) y2 = Clip_.Bottom - 1;
    const int32_t u = std::max(UILineWidth, 1);
    for (int64_t column = x; column < int64_t(x) + u; ++column) {
        if (column < Clip_.Left || column >= Clip_.Right) continue;
        const int32_t from = std::max(y1, Clip_.Top);
        const int64_t offset = int64_t(from) - y1;
        int32_t element = int32_t((offset / u) % p.Count);
        int32_t within = int32_t(offset % u);
        uint32_t* at = Bits + size_t(from) * size_t(Width) + size_t(column);
        for (int32_t y = from; y <= y2; ++y, at += Width) {
            if (p.Flags[element]) *at = pixel;
            if (++within == u) {
                within = 0;
                if (++element == p.Count) element = 0;
            }
        }
    }
}

uint32_t TServiceBitmap::PixelAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height || !Bits) return 0;
    GdiFlush();
    // The mask drops the fourth byte, which carries no colour.
    return Bits[size_t(y) * size_t(Width) + size_t(x)] & 0xFFFFFFu;
}

// The reference and its DC hold only until RecreateServiceBitmap or FreeServiceBitmap destroys the
// object.
TServiceBitmap& ServiceBitmap() {
    std::unique_ptr<TServiceBitmap>& buffer = SharedBuffer();
    if (!buffer) {
        buffer = std::make_unique<TServiceBitmap>();
        buffer->CreateDIB();
    }
    return *buffer;
}

HDC ServiceDC() { return ServiceBitmap().DC; }

void RecreateServiceBitmap() {
    std::unique_ptr<TServiceBitmap>& buffer = SharedBuffer();
    if (!buffer) return;
    // The constructor would go back to the monitor's size, so a grown size is carried over by
    // hand.
    const int32_t width = buffer->Width, height = buffer->Height;
    buffer.reset();
    buffer = std::make_unique<TServiceBitmap>();
    buffer->Width = width;
    buffer->Height = height;
    buffer->CreateDIB();
}

// A later ServiceBitmap call makes a new buffer.
void FreeServiceBitmap() { SharedBuffer().reset(); }

}  // namespace vlx
