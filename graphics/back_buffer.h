#pragma once
// The shared back buffer: one off-screen 32-bit top-down DIB section in a
// memory DC, into which the document views, rulers, previews and custom
// panels paint before the result is copied to a window. Painters use GDI
// calls on its DC and, for rectangles, dotted lines and single pixels, write
// straight into its memory (after flushing GDI, so earlier GDI output lands
// first).
//
// Pixels are 4 bytes: blue, green, red; the fourth byte is never written.
// The buffer is the monitor's size plus 32 pixels each way and only grows:
// a larger window, or an image rendered at a higher resolution, grows it
// through Grow.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/object.h"
#include "platform/gdi/gdi.h"

namespace vlx {

// A COLORREF (red in the low byte) as a pixel value 0x00RRGGBB. The high
// byte (palette flags) is not part of the colour.
constexpr uint32_t ColorToPixel(COLORREF color) {
    return (color & 0xFFu) << 16 | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// A 32-bit top-down DIB section of width x height, made for the screen;
// none (and bits null) when it cannot be made.
HBITMAP NewScreenDib(int32_t width, int32_t height, void*& bits);

// The width in pixels of a one-pixel user-interface line: 1 unless the
// interface is scaled.
extern int32_t UILineWidth;

// Patterns of PatternHLine and PatternVLine.
enum TLinePattern : int32_t {
    kPatternDotted = 0,       // one on, one off
    kPatternSparseDots = 1,   // one on, two off
    kPatternWideDots = 2,     // one on, four off
    kPatternDotPairs = 3,     // two dots, then a gap
    kPatternShortDashes = 4,  // pairs of short dashes
};

class TServiceBitmap final : public TObject {
public:
    // Width and height are the monitor's size plus 32; the DC is made
    // (transparent background, halftone stretching) but not the DIB.
    TServiceBitmap();
    // Deletes the DC, the DC's first bitmap and the DIB.
    ~TServiceBitmap() override;
    TServiceBitmap(const TServiceBitmap&) = delete;
    TServiceBitmap& operator=(const TServiceBitmap&) = delete;

    // A new DIB of Width x Height selected into the DC (the earlier one is
    // deleted); the clip rectangle becomes the whole buffer.
    void CreateDIB();
    // Makes the buffer at least width x height pixels: when either is
    // larger than the buffer, each side becomes max(needed + 32, current)
    // and a new DIB replaces the old one (its contents are not kept).
    // Returns whether the buffer changed. Sizes beyond kMaxSide are refused
    // (false) and the buffer stays as it is.
    bool Grow(int32_t width, int32_t height);
    static constexpr int32_t kMaxSide = 16384;

    // The area that fills, frames and pattern lines may touch. Setting it
    // always keeps it inside the buffer, so no direct write leaves it.
    const TRect& ClipRect() const { return Clip_; }
    void SetClipRect(const TRect& rect);
    void ResetClip();

    // Fills clipped to the clip rectangle; right and bottom exclusive.
    void FillBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color);
    void FillRect(const TRect& rect, COLORREF color) {
        FillBounds(rect.Left, rect.Top, rect.Right, rect.Bottom, color);
    }
    void FillBox(int32_t x, int32_t y, int32_t width, int32_t height, COLORREF color) {
        FillBounds(x, y, x + width, y + height, color);
    }
    // One-pixel outline as four clipped fills.
    void FrameBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color);
    void FrameRect(const TRect& rect, COLORREF color) {
        FrameBounds(rect.Left, rect.Top, rect.Right, rect.Bottom, color);
    }
    void FrameBox(int32_t x, int32_t y, int32_t width, int32_t height, COLORREF color) {
        FrameBounds(x, y, x + width, y + height, color);
    }
    // UILineWidth nested frames, the outermost on rect.
    void FrameRectThick(const TRect& rect, COLORREF color);
    // One pixel anywhere in the buffer (not only the clip rectangle).
    void SetPixel(int32_t x, int32_t y, COLORREF color);
    // Patterned lines from x1 to x2 (y1 to y2) inclusive, UILineWidth
    // thick, each pattern element UILineWidth pixels long; the pattern's
    // phase is anchored at the start even where the clip cuts it.
    void PatternHLine(int32_t x1, int32_t x2, int32_t y, COLORREF color, int32_t pattern);
    void PatternVLine(int32_t x, int32_t y1, int32_t y2, COLORREF color, int32_t pattern);

    // The pixel at (x, y) as 0x00RRGGBB; 0 outside the buffer.
    uint32_t PixelAt(int32_t x, int32_t y) const;

    HBITMAP Bitmap = nullptr;
    HBITMAP OldBitmap = nullptr;
    HDC DC = nullptr;
    uint32_t* Bits = nullptr;  // row 0 is the top row
    int32_t Width = 0;
    int32_t Height = 0;

private:
    TRect Clip_;
};

// The shared back buffer, made (with its DIB) on first use.
TServiceBitmap& ServiceBitmap();
// The shared back buffer's DC.
HDC ServiceDC();
// After a change of the system colours: a new shared back buffer of the
// same size replaces the old one.
void RecreateServiceBitmap();
// Program shutdown: frees the shared back buffer.
void FreeServiceBitmap();

// Saves the shared back buffer's clip rectangle and restores it when the
// scope ends; painters narrow the clip around nested painting with it.
class TSavedClip {
public:
    TSavedClip() : Saved_(ServiceBitmap().ClipRect()) {}
    ~TSavedClip() { ServiceBitmap().SetClipRect(Saved_); }
    TSavedClip(const TSavedClip&) = delete;
    TSavedClip& operator=(const TSavedClip&) = delete;

private:
    TRect Saved_;
};

}  // namespace vlx
