#pragma once
// Free routines for drawing: rectangle, point and region helpers of hit
// testing, invalidation and painting; colour arithmetic (relative luminance
// and contrast ratio, a colour nudged until it stands out against a
// background, colours and bitmaps lightened for dimmed display); and small
// GDI drawing routines (solid fills, the wavy underline, etched separators,
// two-colour frames, dotted lines, the samples of the underline styles).
// User-interface thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/geometry.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TBitmap;
class TCanvas;

// ---- geometry and regions (regions belong to the caller; rectangles are
// right- and bottom-exclusive)
void AddPixelToRegion(int32_t x, int32_t y, HRGN region);
void AddBoundsToRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, HRGN region);
void AddRectToRegion(const TRect& rect, HRGN region);
void ExcludeRectFromRegion(const TRect& rect, HRGN region);
// The rectangles of a region, in the region's own order.
void RegionRects(HRGN region, std::vector<TRect>& out);
// Cuts rect to bounds: false (top and bottom untouched) when nothing of its
// width is left, else whether anything of its height is left.
bool ClipRectTo(TRect& rect, const TRect& bounds);
bool PointsEqual(const TPoint& a, const TPoint& b);
// Whether (x, y) lies within tolerance of the segment p1-p2.
bool PointNearSegment(int32_t x, int32_t y, const TPoint& p1, const TPoint& p2, double tolerance);
// The cursor position in screen coordinates.
TPoint MouseScreenPos();

// ---- colour arithmetic (red in the low byte; the high byte is ignored)
// The linear value of one 8-bit channel.
double LinearizeChannel(int32_t c);
// The relative luminance (the high byte is ignored); each channel's linear
// value is computed once per run.
float RelativeLuminance(COLORREF color);
// The contrast ratio x 100, truncated (100 for equal colours).
int32_t ContrastRatio(COLORREF a, COLORREF b);
// color itself when its contrast ratio against background is at least 3.5;
// else the darker or lighter variant (channels moved by step, up to six
// rounds) that contrasts best.
COLORREF EnsureContrast(COLORREF color, COLORREF background, int32_t step);
// The tenths by which LightenChannel moves a channel toward 255 (7).
extern int32_t LightenFactor;
uint8_t LightenChannel(int32_t c);
// LightenChannel of red, green and blue; the high byte is 0.
COLORREF LightenColor(COLORREF color);
// The bitmap converted to 24 bits a pixel with every channel lightened by
// factor tenths.
void LightenBitmap(TBitmap& bitmap, int32_t factor);

// ---- lengths fixed at start-up
// Entry k is ScaleByDPI(k + 1).
inline constexpr int32_t kScaledPixelCount = 32;
extern int32_t ScaledPixels[kScaledPixelCount];
// The lengths of the underline samples, from the user-interface line width
// at start-up (Unit): the dot length, the wave's half period and the
// spacing of a double wave.
struct TUnderlineSampleLengths {
    int32_t Unit = 1;
    int32_t Dot = 2;
    int32_t WaveHalfPeriod = 3;
    int32_t DoubleWaveSpacing = 4;
};
extern TUnderlineSampleLengths UnderlineSampleLengths;
// Fills ScaledPixels and UnderlineSampleLengths; the graphics start-up runs
// it once the screen's resolution is known.
void InitDrawingMetrics();

// ---- drawing
// Fills rect with the shared solid brush of the colour.
void FillRectColor(HDC dc, const TRect& rect, COLORREF color);
// A wave along y from x1 to x2: vertices every half period, phase-aligned,
// amplitude up and down, drawn with a solid pen of penWidth inside a band
// around y. The DC's pen and clip region are as they were afterwards.
void DrawWavyLine(HDC dc, int32_t x1, int32_t x2, int32_t y, int32_t phase, int32_t period, int32_t amplitude,
                  int32_t penWidth, COLORREF color);
// The vertices DrawWavyLine draws through, in the shared wave buffer (valid
// until the next wave): one every half period from the phase-aligned start
// before x1 to the aligned end after x2, at y + amplitude where x + phase is
// a whole number of periods and y - amplitude between; a thick pen (width,
// period and amplitude all above 2) gets two vertices a crest, flattened
// toward y by half the pen width.
std::span<const POINT> WaveVertices(int32_t x1, int32_t x2, int32_t y, int32_t phase, int32_t period, int32_t amplitude,
                                    int32_t penWidth);
// A button-shadow line at y over a button-highlight line at y + 1.
void DrawEtchedLine(TCanvas& canvas, int32_t x1, int32_t x2, int32_t y);
// Top-left edges in colour1, bottom-right edges in colour2.
void DrawFrame3D(TCanvas& canvas, const TRect& rect, COLORREF colour1, COLORREF colour2);
// Dots every 5 pixels, UILineWidth thick (printed gridlines).
void DottedHLine(HDC dc, int32_t x1, int32_t x2, int32_t y, COLORREF color);
void DottedVLine(HDC dc, int32_t x, int32_t y1, int32_t y2, COLORREF color);
// dc is the shared back buffer's, whose memory painters write directly.
bool IsBackBufferDC(HDC dc);
// A filled rectangle: into the back buffer's memory (within its clip
// rectangle) when dc is the back buffer's, through GDI into any other DC.
void FillRectOn(HDC dc, const TRect& rect, COLORREF color);
// Patterned lines from x1 to x2 (y1 to y2) inclusive: the back buffer's
// pattern when dc is the back buffer's, a dot every 5 pixels on any other
// DC (printing and previews).
void PatternHLineOn(HDC dc, int32_t x1, int32_t x2, int32_t y, COLORREF color, int32_t pattern);
void PatternVLineOn(HDC dc, int32_t x, int32_t y1, int32_t y2, COLORREF color, int32_t pattern);
// The sample of an underline style (the character format's underline codes)
// inside rect, with the canvas's brush; texts for none and words only.
void DrawUnderlineSample(TCanvas& canvas, const TRect& rect, int32_t code, bool centred);

}  // namespace vlx
