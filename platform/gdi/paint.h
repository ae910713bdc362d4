#pragma once
// Painting spans and pixels into a DC's target: a fill (a colour, a hatch
// or a pattern, in the target's raw pixels) combined with what is there by a
// raster operation, clipped to the DC's clip. Pens turn figures into pixels
// and spans for a painter.

#include <span>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/raster.h"

namespace vlx::platform::gdi {

class TPainter final : public TBandSink {
public:
    explicit TPainter(TDeviceContext& dc);
    ~TPainter() override;
    TPainter(const TPainter&) = delete;
    TPainter& operator=(const TPainter&) = delete;

    // False when nothing can be painted (no target, empty clip).
    bool Active() const { return Target_ != nullptr; }
    // The clip's bounds in DC device coordinates.
    RECT DeviceClipBox() const;

    // What spans paint. SetBrush is false for a hollow brush. A hatch leaves
    // its background alone when `transparentHatch` is set.
    bool SetBrush(const TBrush* brush, uint8_t rop3, bool transparentHatch);
    void SetColor(COLORREF rgb, uint8_t rop3);
    // The second fill, for the gaps of styled lines.
    void SetGapColor(COLORREF rgb, uint8_t rop3);
    void ClearGap() { HasGap_ = false; }

    // Device coordinates of the DC.
    void Span(int y, int x0, int x1);
    void Band(int top, int bottom, std::span<const TSpan> spans) override;
    void Pixel(int x, int y, bool gap = false);

    TDeviceContext& DC() { return DC_; }
    TBitmap* Target() const { return Target_; }
    const TRegion& ClipRegion() const { return *Clip_; }
    POINT Origin() const { return Origin_; }
    // The main fill's raw values for n pixels of target row ty from column tx.
    void FillRow(int ty, int tx, int n, uint32_t* out) const;
    // Notes pixels written directly, for the target's dirty area.
    void Touched(const RECT& r);

private:
    struct TFill {
        bool Tiled = false;
        uint32_t Raw = 0;
        std::vector<uint32_t> Tile;
        std::vector<uint8_t> TileMask;  // hatches drawn transparently: 1 where the hatch is
        int TileW = 0, TileH = 0;
        int64_t OrgX = 0, OrgY = 0;  // target coordinates of the tile's origin
        uint8_t Rop = 0xF0;
    };

    void Run(TFill& fill, int y, int a, int b);  // target coordinates, already clipped
    static void TileRow(const TFill& fill, int ty, int tx, int n, uint32_t* out, uint8_t* mask);
    void Resolve(TFill& fill, const TBrush* brush, uint8_t rop3, bool transparentHatch);

    TDeviceContext& DC_;
    TBitmap* Target_ = nullptr;
    const TRegion* Clip_ = nullptr;
    POINT Origin_{};
    TFill Main_, Gap_;
    bool HasGap_ = false;
    RECT Dirty_{};
};

// The 8 x 8 hatch patterns: bit (7 - x) of row y is set on the hatch line.
uint8_t HatchRow(int hatch, int y);

// Draws figures with the DC's pen: one-pixel lines directly, wider ones
// through a coverage mask made by Cairo. Figures are in device coordinates.
class TPenDrawer {
public:
    TPenDrawer(TDeviceContext& dc, TPainter& painter);
    // False for the null pen.
    bool Visible() const { return Visible_; }
    // The pen's width in device pixels (1 for cosmetic pens).
    double DeviceWidth() const { return Width_; }
    void Figure(std::span<const TPointD> points, bool closed);
    // Paints what wide figures collected.
    void Finish();

private:
    void Cosmetic(std::span<const TPointD> points, bool closed);
    void CosmeticSegment(POINT a, POINT b);

    TPainter& Painter_;
    bool Visible_ = false;
    bool Wide_ = false;
    double Width_ = 1;
    std::vector<double> Dashes_;  // on, off, ... in pixels (cosmetic) or device units (wide)
    int64_t Phase_ = 0;
    bool GapsPainted_ = false;
    struct TFigure {
        std::vector<TPointD> Points;
        bool Closed;
    };
    std::vector<TFigure> Figures_;
    UINT Caps_ = PS_ENDCAP_ROUND;
    UINT Join_ = PS_JOIN_ROUND;
};

}  // namespace vlx::platform::gdi
