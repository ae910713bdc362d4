// The span painter: fills resolved into the target's raw pixels, combined
// with the destination by raster operations, within the clip.

#include "platform/gdi/paint.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"

namespace vlx::platform::gdi {

// Bit 7 of the result is the leftmost column, so HS_VERTICAL's 0x01 lights column 7, and row 2 of
// HS_FDIAGONAL gives 0x80 >> 2 = 0x20, column 2. Masking y repeats the pattern every eight rows,
// and an unknown hatch gives empty rows.
uint8_t HatchRow(int hatch, int y) {
    y &= 7;
    switch (hatch) {
        case HS_HORIZONTAL: return y == 7 ? 0xFF : 0x00;
        case HS_VERTICAL: return 0x01;
        case HS_FDIAGONAL: return uint8_t(0x80 >> y);  // falling from the top left
        case HS_BDIAGONAL: return uint8_t(0x01 << y);  // rising to the top right
        case HS_CROSS: return y == 7 ? 0xFF : 0x01;
        case HS_DIAGCROSS: return uint8_t((0x80 >> y) | (0x01 << y));
        default: return 0;
    }
}

// Target_ is set only when there is a target and a clip that is not empty, and always together
// with Clip_. That is why the painting methods test Target_ alone before using Clip_. Clip_ points
// to the DC's region rather than owning one, so that region must outlive the painter.
TPainter::TPainter(TDeviceContext& dc) : DC_(dc) {
    TBitmap* target = dc.Target();
    if (!target) return;
    const TRegion& clip = dc.Clip();
    if (clip.IsEmpty()) return;
    Target_ = target;
    Clip_ = &clip;
    Origin_ = dc.Origin;
}

// The changed area is gathered in target coordinates over the painter's life and reaches the
// bitmap only here.
TPainter::~TPainter() {
    if (Target_) Target_->MarkDirty(Dirty_);
}

// The clip is kept in target coordinates, so the origin that Span adds is taken off again here.
RECT TPainter::DeviceClipBox() const {
    if (!Clip_) return RECT{};
    RECT b = Clip_->Bounds();
    b.left -= Origin_.x;
    b.right -= Origin_.x;
    b.top -= Origin_.y;
    b.bottom -= Origin_.y;
    return b;
}

// Starts from a fresh TFill so that no tile or mask of an earlier brush survives. Colours are
// fixed here in the target's raw format; later changes to the DC's colours or brush origin need
// another SetBrush.
void TPainter::Resolve(TFill& fill, const TBrush* brush, uint8_t rop3, bool transparentHatch) {
    fill = TFill();
    fill.Rop = rop3;
    if (!Target_) return;
    const TPixelFormat& format = Target_->Surface.Format;
    const TDeviceContext::TState& s = DC_.State;
    // The brush origin counts from the DC's origin; the sum is in target coordinates, as TileRow
    // expects, and widened so that it cannot overflow.
    fill.OrgX = int64_t(s.BrushOrg.x) + Origin_.x;
    fill.OrgY = int64_t(s.BrushOrg.y) + Origin_.y;
    if (brush->Style == BS_HATCHED) {
        const uint32_t fg = ColorToRaw(format, DC_.ResolveColor(brush->Color));
        const uint32_t bg = ColorToRaw(format, DC_.ResolveColor(s.BkColor));
        fill.Tiled = true;
        fill.TileW = fill.TileH = 8;
        fill.Tile.resize(64);
        if (transparentHatch) fill.TileMask.resize(64);
        for (int y = 0; y < 8; ++y) {
            const uint8_t bits = HatchRow(brush->Hatch, y);
            for (int x = 0; x < 8; ++x) {
                const bool on = (bits >> (7 - x)) & 1;
                fill.Tile[size_t(y * 8 + x)] = on ? fg : bg;
                if (transparentHatch) fill.TileMask[size_t(y * 8 + x)] = on ? 1 : 0;
            }
        }
        return;
    }
    // A pattern brush without a bitmap falls through to the solid colour below.
    if ((brush->Style == BS_PATTERN || brush->Style == BS_DIBPATTERNPT) && brush->Pattern) {
        const TSurface& pattern = brush->Pattern->Surface;
        TMonoRules rules;
        rules.Enabled = true;
        rules.TextColor = DC_.ResolveColor(s.TextColor);
        rules.BkColor = DC_.ResolveColor(s.BkColor);
        TConverter converter(pattern.Format, format, rules);
        fill.Tiled = true;
        fill.TileW = pattern.Width;
        fill.TileH = pattern.Height;
        fill.Tile.resize(size_t(pattern.Width) * size_t(pattern.Height));
        for (int y = 0; y < pattern.Height; ++y) {
            uint32_t* row = fill.Tile.data() + size_t(y) * size_t(pattern.Width);
            UnpackRow(pattern, y, 0, pattern.Width, row);
            converter.Convert(row, row, pattern.Width);
        }
        return;
    }
    // Later tests win: a system colour index overrides the DC brush colour, which overrides the
    // brush's own.
    COLORREF color = brush->Color;
    if (brush->FollowsDcColor) color = s.DcBrushColor;
    if (brush->SysColorIndex >= 0) color = SystemColor(brush->SysColorIndex);
    fill.Raw = ColorToRaw(format, DC_.ResolveColor(color));
}

bool TPainter::SetBrush(const TBrush* brush, uint8_t rop3, bool transparentHatch) {
    // On false the previous main fill stays in place, so the caller has to skip painting.
    if (!brush || brush->Style == BS_NULL) return false;
    Resolve(Main_, brush, rop3, transparentHatch);
    return true;
}

// The colour goes to raw form without DC_.ResolveColor, so it must already be a resolved RGB
// value.
void TPainter::SetColor(COLORREF rgb, uint8_t rop3) {
    Main_ = TFill();
    Main_.Rop = rop3;
    if (Target_) Main_.Raw = ColorToRaw(Target_->Surface.Format, rgb);
}

void TPainter::SetGapColor(COLORREF rgb, uint8_t rop3) {
    Gap_ = TFill();
    Gap_.Rop = rop3;
    if (Target_) Gap_.Raw = ColorToRaw(Target_->Surface.Format, rgb);
    HasGap_ = true;
}

// Covers x0 up to but not including x1: with an origin of 100, a span from 5 to 10 fills target
// columns 105 to 109. The ends are added in 64 bits and clamped before narrowing to int.
void TPainter::Span(int y, int x0, int x1) {
    if (!Target_ || x0 >= x1) return;
    const int ty = y + Origin_.y;
    const int64_t a = int64_t(x0) + Origin_.x, b = int64_t(x1) + Origin_.x;
    const int ta = int(std::max<int64_t>(a, -kCoordLimit)), tb = int(std::min<int64_t>(b, kCoordLimit));
    Clip_->ForEachSpan(ty, ta, tb, [&](int l, int r) { Run(Main_, ty, l, r); });
}

void TPainter::Band(int top, int bottom, std::span<const TSpan> spans) {
    if (!Target_) return;
    // Trimming to the clip box first keeps a very tall band from looping over rows that cannot
    // show.
    const RECT box = DeviceClipBox();
    top = std::max<int>(top, box.top);
    bottom = std::min<int>(bottom, box.bottom);
    for (int y = top; y < bottom; ++y)
        for (const TSpan& s : spans) Span(y, s.X0, s.X1);
}

void TPainter::Pixel(int x, int y, bool gap) {
    if (!Target_) return;
    // Without a gap colour, the gaps of a styled line leave the destination as it is.
    if (gap && !HasGap_) return;
    const int tx = x + Origin_.x, ty = y + Origin_.y;
    if (!Clip_->Contains(tx, ty)) return;
    Run(gap ? Gap_ : Main_, ty, tx, tx + 1);
}

void TPainter::Touched(const RECT& r) { ::UnionRect(&Dirty_, &Dirty_, &r); }

void TPainter::TileRow(const TFill& fill, int ty, int tx, int n, uint32_t* out, uint8_t* mask) {
    // The remainder of a negative value is negative in C++, so m is added and the remainder taken
    // again: for v = -3 and m = 8, -3 becomes 5. The tile's sides must be above zero.
    auto wrap = [](int64_t v, int m) { return int((v % m + m) % m); };
    const int row = wrap(int64_t(ty) - fill.OrgY, fill.TileH);
    const uint32_t* tileRow = fill.Tile.data() + size_t(row) * size_t(fill.TileW);
    const int start = wrap(int64_t(tx) - fill.OrgX, fill.TileW);
    int x = start;
    for (int i = 0; i < n; ++i) {
        out[i] = tileRow[x];
        if (++x == fill.TileW) x = 0;
    }
    if (!mask) return;
    const uint8_t* maskRow = fill.TileMask.data() + size_t(row) * size_t(fill.TileW);
    x = start;
    for (int i = 0; i < n; ++i) {
        mask[i] = maskRow[x];
        if (++x == fill.TileW) x = 0;
    }
}

// Gives fill values only: the raster operation, the clip and any hatch mask are left to the
// caller.
void TPainter::FillRow(int ty, int tx, int n, uint32_t* out) const {
    if (Main_.Tiled) {
        TileRow(Main_, ty, tx, n, out, nullptr);
    } else {
        std::fill_n(out, n, Main_.Raw);
    }
}

void TPainter::Run(TFill& fill, int y, int a, int b) {
    const int n = b - a;
    if (n <= 0) return;
    const TSurface& s = Target_->Surface;
    Touched(RECT{a, y, b, y + 1});
    const bool direct = s.Format.Bpp == 32;
    // 32-bit targets are changed in place; other depths are worked on in scratch row 0 and packed
    // back at the end.
    uint32_t* d = direct ? reinterpret_cast<uint32_t*>(s.Row(y) + size_t(a) * 4) : ScratchRow(0, size_t(n));
    if (!fill.Tiled && direct) {
        // The frequent cases, straight into memory.
        switch (fill.Rop) {
            case 0xF0: std::fill_n(d, n, fill.Raw); return;
            case 0x5A:
                for (int i = 0; i < n; ++i) d[i] ^= fill.Raw;
                return;
            case 0x55:
                for (int i = 0; i < n; ++i) d[i] = ~d[i];
                return;
            case 0x00: std::fill_n(d, n, 0u); return;
            case 0xFF: std::fill_n(d, n, 0xFFFFFFFFu); return;
            default: break;
        }
    }
    if (!direct) UnpackRow(s, y, a, n, d);
    uint32_t* p = ScratchRow(1, size_t(n));
    uint8_t* mask = nullptr;
    if (fill.Tiled) {
        // The mask takes one byte per pixel from a row of 32-bit words: 10 pixels need 10 / 4 + 1
        // = 3 words, 12 bytes.
        if (!fill.TileMask.empty()) mask = reinterpret_cast<uint8_t*>(ScratchRow(3, size_t(n) / 4 + 1));
        TileRow(fill, y, a, n, p, mask);
    } else {
        std::fill_n(p, n, fill.Raw);
    }
    if (mask) {
        // The operation overwrites the whole run, so the old pixels are saved first and put back
        // wherever the hatch has no line.
        uint32_t* keep = ScratchRow(2, size_t(n));
        std::memcpy(keep, d, size_t(n) * 4);
        RopRow(fill.Rop)(d, p, p, n);
        for (int i = 0; i < n; ++i)
            if (!mask[i]) d[i] = keep[i];
    } else {
        // A fill has no source bitmap, so the same row is passed for both operands.
        RopRow(fill.Rop)(d, p, p, n);
    }
    if (!direct) PackRow(s, y, a, n, d);
}

}  // namespace vlx::platform::gdi
