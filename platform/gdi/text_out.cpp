// Text output: glyphs placed along a baseline (rotated by the font's
// escapement), painted from their outlines with grey-level coverage into
// DIB memory, with background, clipping, underline and strike-out.
//
// Placement works in "text space": x runs along the baseline from the
// reference point, y runs down, perpendicular to it, in logical units. One
// linear map takes text space to device pixels: in the compatible graphics
// mode only the sizes of the page scales apply (text stays upright whatever
// the axes' directions); in the advanced mode the world transform applies
// too.

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/text_api.h"

using namespace vlx::platform::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr UINT kMaxTextUnits = 1u << 20;

struct TLinear {
    double A = 1, B = 0, C = 0, D = 1;  // (x, y) -> (A x + B y, C x + D y)
    TPointD Apply(double x, double y) const { return {A * x + B * y, C * x + D * y}; }
};

TLinear Compose(const TLinear& m, const TLinear& n) {  // m after n
    return TLinear{m.A * n.A + m.B * n.C, m.A * n.B + m.B * n.D, m.C * n.A + m.D * n.C, m.C * n.B + m.D * n.D};
}

// A rotation by `tenths` of a degree counter-clockwise on a y-down grid.
TLinear Rotation(int tenths) {
    const double a = double(tenths % 3600) / 10.0 * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return TLinear{c, s, -s, c};
}

// The page's y axis runs upwards (negative viewport-to-window ratio).
int PageYSign(const TDeviceContext::TState& s) {
    const double r = double(s.ViewportExt.cy) / double(s.WindowExt.cy);
    return r < 0 ? -1 : 1;
}

// Text space to device pixels.
TLinear TextToDevice(TDeviceContext& dc, const LOGFONTW& lf) {
    const TMatrix& m = dc.ToDevice();
    if (dc.State.GraphicsMode != GM_ADVANCED) {
        const TLinear scale{std::fabs(m.M11) + std::fabs(m.M21), 0, 0, std::fabs(m.M22) + std::fabs(m.M12)};
        return Compose(scale, Rotation(lf.lfEscapement));
    }
    const int ys = PageYSign(dc.State);
    const TLinear linear{m.M11, m.M21, m.M12, m.M22};
    const TLinear flip{1, 0, 0, double(ys)};
    // The rotation as seen in the page: counter-clockwise in the page's axes.
    const TLinear r = Compose(Compose(flip, Rotation(lf.lfEscapement)), flip);
    return Compose(linear, Compose(r, flip));
}

// Glyph rotation relative to the baseline (the advanced mode honours the
// orientation separately).
int RelativeOrientation(const TDeviceContext& dc, const LOGFONTW& lf) {
    return dc.State.GraphicsMode == GM_ADVANCED ? lf.lfOrientation - lf.lfEscapement : 0;
}

struct TPlaced {
    uint32_t Glyph;
    double X, Y;  // text space
};

// Paints coverage spans in the text colour: whole pixels through the
// painter, partial ones mixed with what is there. Into 32-bit pixels within
// a rectangular clip (the usual case) it writes straight into the rows and
// notes the painted area once, at the end.
class TCoverage {
public:
    TCoverage(TPainter& painter, COLORREF color, bool smooth) : Painter_(painter), Color_(color) {
        const TBitmap* target = painter.Target();
        Smooth_ = smooth && target && !target->Surface.Format.IsIndexed() && !target->Surface.Format.MonoDdb;
        Direct_ = Smooth_ && target->Surface.Format.IsStandard32();
        painter.SetColor(color, 0xF0);
        if (target && target->Surface.Format.Bpp == 32 && painter.ClipRegion().IsRect() && (Direct_ || !Smooth_)) {
            Fast_ = true;
            Box_ = painter.ClipRegion().Bounds();
            Raw_ = ColorToRaw(target->Surface.Format, color);
            Surface_ = &target->Surface;
            Origin_ = painter.Origin();
            RbColor_ = uint32_t(GetRValue(color)) << 16 | GetBValue(color);
        }
    }
    ~TCoverage() { Painter_.Touched(Dirty_); }
    TCoverage(const TCoverage&) = delete;
    TCoverage& operator=(const TCoverage&) = delete;

    void operator()(int y, int x, int length, uint8_t coverage) {
        if (Fast_) {
            FastSpan(y, x, length, coverage);
            return;
        }
        if (!Smooth_) {
            if (coverage >= 128) Painter_.Span(y, x, x + length);
            return;
        }
        if (coverage == 255) {
            Painter_.Span(y, x, x + length);
            return;
        }
        const POINT o = Painter_.Origin();
        const int ty = y + o.y;
        const int64_t a = int64_t(x) + o.x, b = a + length;
        if (a < -kCoordLimit || b > kCoordLimit) return;
        const TSurface& s = Painter_.Target()->Surface;
        Painter_.ClipRegion().ForEachSpan(ty, int(a), int(b), [&](int l, int r) {
            if (Direct_) {
                auto* p = reinterpret_cast<uint32_t*>(s.Row(ty)) + l;
                for (int i = l; i < r; ++i, ++p) *p = Mix(*p, coverage);
            } else {
                for (int i = l; i < r; ++i) {
                    const COLORREF under = RawToColor(s.Format, ReadPixel(s, i, ty));
                    WritePixel(s, i, ty, ColorToRaw(s.Format, MixColor(under, coverage)));
                }
            }
            Painter_.Touched(RECT{l, ty, r, ty + 1});
        });
    }

    // A glyph's coverage at once: within a rectangular clip on 32-bit pixels
    // straight into the rows, otherwise run by run.
    void Block(int x, int y, int width, int height, const uint8_t* alpha, size_t stride) {
        if (!Fast_) {
            ForEachCoverageRun(x, y, width, height, alpha, stride, *this);
            return;
        }
        const int64_t left = std::max<int64_t>(int64_t(x) + Origin_.x, Box_.left);
        const int64_t right = std::min<int64_t>(int64_t(x) + Origin_.x + width, Box_.right);
        const int64_t top = std::max<int64_t>(int64_t(y) + Origin_.y, Box_.top);
        const int64_t bottom = std::min<int64_t>(int64_t(y) + Origin_.y + height, Box_.bottom);
        if (left >= right || top >= bottom) return;
        alpha += size_t(top - (int64_t(y) + Origin_.y)) * stride + size_t(left - (int64_t(x) + Origin_.x));
        const int n = int(right - left);
        // Locals, so that writing pixels cannot be taken to change them.
        const uint32_t raw = Raw_, rbColor = RbColor_, green = GetGValue(Color_);
        TBlendTable& table = BlendTable(rbColor, green);
        bool fits = table.Valid && table.RbColor == rbColor && table.Green == green;
        for (int64_t ty = top; ty < bottom; ++ty, alpha += stride) {
            uint32_t* p = reinterpret_cast<uint32_t*>(Surface_->Row(int(ty))) + left;
            if (!Smooth_) {
                for (int i = 0; i < n; ++i)
                    if (alpha[i] >= 128) p[i] = raw;
                continue;
            }
            // Full coverage writes the fill as the painter does. Partial
            // coverage over the pixel the table was made for (the paper,
            // mostly) is looked up.
            for (int i = 0; i < n; ++i) {
                const uint32_t c = alpha[i];
                if (c == 255) {
                    p[i] = raw;
                } else if (c != 0) {
                    const uint32_t under = p[i];
                    if (fits && under == table.Under) {
                        p[i] = table.Mixed[c];
                    } else {
                        p[i] = Blend(under, c, rbColor, green);
                        fits = table.Missed(under, rbColor, green) || fits;
                    }
                }
            }
        }
        Touch(RECT{int(left), int(top), int(right), int(bottom)});
    }

private:
    static uint32_t Channel(uint32_t under, uint32_t over, uint32_t a) {
        return (under * (255 - a) + over * a + 127) / 255;
    }
    uint32_t Mix(uint32_t p, uint8_t a) const {  // 0xAARRGGBB, alpha byte kept
        const uint32_t r = Channel((p >> 16) & 0xFF, GetRValue(Color_), a);
        const uint32_t g = Channel((p >> 8) & 0xFF, GetGValue(Color_), a);
        const uint32_t b = Channel(p & 0xFF, GetBValue(Color_), a);
        return (p & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    COLORREF MixColor(COLORREF under, uint8_t a) const {
        return RGB(BYTE(Channel(GetRValue(under), GetRValue(Color_), a)),
                   BYTE(Channel(GetGValue(under), GetGValue(Color_), a)),
                   BYTE(Channel(GetBValue(under), GetBValue(Color_), a)));
    }

    // The blends of the text colour over one pixel value at every coverage:
    // text is mostly drawn on paper of one colour, and a look-up costs less
    // than the blend it stands for.
    // A table is made once a pixel value has been blended over often
    // enough without one in between, so that the ink of neighbouring
    // glyphs does not have tables made for it.
    struct TBlendTable {
        static constexpr int32_t kMissesForTable = 48;
        bool Valid = false;
        uint32_t Under = 0, RbColor = 0, Green = 0;
        uint32_t Mixed[256] = {};
        uint32_t LastMissed = 0;
        int32_t Misses = 0;
        // A blend over `under` without the table: true when it made the
        // table for it.
        bool Missed(uint32_t under, uint32_t rbColor, uint32_t green) {
            if (under != LastMissed) {
                LastMissed = under;
                Misses = 0;
            }
            if (++Misses < kMissesForTable) return false;
            for (uint32_t c = 0; c < 256; ++c) Mixed[c] = Blend(under, c, rbColor, green);
            Under = under;
            RbColor = rbColor;
            Green = green;
            Valid = true;
            Misses = 0;
            return true;
        }
    };
    // A few text colours keep their tables side by side.
    static TBlendTable& BlendTable(uint32_t rbColor, uint32_t green) {
        static thread_local TBlendTable tables[8];
        return tables[(rbColor * 0x9E3779B1u ^ green * 0x85EBCA6Bu) >> 29];
    }

    // Channel for red, green and blue: red and blue at once in two 16-bit
    // lanes; x / 255 is (x + 1 + (x >> 8)) >> 8 for the sums that occur.
    static uint32_t Blend(uint32_t v, uint32_t coverage, uint32_t rbColor, uint32_t green) {
        const uint32_t keep = 255u - coverage;
        uint32_t rb = (v & 0x00FF00FFu) * keep + (rbColor * coverage + 0x007F007Fu);
        rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t g = ((v >> 8) & 0xFF) * keep + green * coverage + 127;
        g = (g + 1 + (g >> 8)) >> 8;
        return (v & 0xFF000000u) | rb | g << 8;
    }

    void FastSpan(int y, int x, int length, uint8_t coverage) {
        if (!Smooth_ && coverage < 128) return;
        const int64_t ty = int64_t(y) + Origin_.y;
        if (ty < Box_.top || ty >= Box_.bottom) return;
        const int64_t a = std::max<int64_t>(int64_t(x) + Origin_.x, Box_.left);
        const int64_t b = std::min<int64_t>(int64_t(x) + Origin_.x + length, Box_.right);
        if (a >= b) return;
        uint32_t* p = reinterpret_cast<uint32_t*>(Surface_->Row(int(ty))) + a;
        uint32_t* const end = p + (b - a);
        if (!Smooth_ || coverage == 255) {
            std::fill(p, end, Raw_);
        } else {
            for (; p != end; ++p) *p = Blend(*p, coverage, RbColor_, GetGValue(Color_));
        }
        Touch(RECT{int(a), int(ty), int(b), int(ty) + 1});
    }

    void Touch(const RECT& r) { ::UnionRect(&Dirty_, &Dirty_, &r); }

    TPainter& Painter_;
    COLORREF Color_;
    bool Smooth_ = false;
    bool Direct_ = false;
    bool Fast_ = false;
    RECT Box_{};  // the clip, in target pixels
    uint32_t Raw_ = 0;
    const TSurface* Surface_ = nullptr;
    POINT Origin_{};
    uint32_t RbColor_ = 0;  // red and blue of the colour in two 16-bit lanes
    RECT Dirty_{};
};

// Fills a rectangle of text space.
void FillTextBox(TPainter& painter, const TPointD& origin, const TLinear& map, double x0, double y0, double x1,
                 double y1, const RECT& limit) {
    if (x1 <= x0 || y1 <= y0) return;
    std::vector<TPointD> corners;
    for (const TPointD& p : {TPointD{x0, y0}, TPointD{x1, y0}, TPointD{x1, y1}, TPointD{x0, y1}}) {
        const TPointD d = map.Apply(p.X, p.Y);
        // The scan converter samples pixel centres; glyphs are painted by area.
        // Half a pixel makes the two agree.
        corners.push_back(TPointD{origin.X + d.X - 0.5, origin.Y + d.Y - 0.5});
    }
    TPolygons polygons;
    polygons.Add(corners);
    RasterizePolygons(polygons, WINDING, limit, painter);
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{};
    return r;
}

// The device box of a logical rectangle.
RECT DeviceBox(TDeviceContext& dc, const RECT& r) {
    const POINT p[4] = {dc.DevicePoint(r.left, r.top), dc.DevicePoint(r.right, r.top),
                        dc.DevicePoint(r.right, r.bottom), dc.DevicePoint(r.left, r.bottom)};
    RECT box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const POINT& q : p) {
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return box;
}

}  // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    if (count > kMaxTextUnits || (count > 0 && !text)) return FALSE;
    if (auto recording = DCOf(hdc); recording && recording->Recorder) {
        RecordTextOut(hdc, *recording, x, y, options, rect, std::u16string_view(text ? text : u"", count), dx);
        return TRUE;
    }
    std::lock_guard lock(FontLock());
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    try {
        std::shared_ptr<TRealFont> real = RealFontOf(*dc);
        if (!real) return FALSE;
        TRealFont& font = *real;
        TDeviceContext::TState& s = dc->State;
        const UINT align = s.TextAlign;
        if (align & TA_UPDATECP) {
            x = s.CurPos.x;
            y = s.CurPos.y;
        }
        // Glyphs along the baseline.
        const bool glyphIndices = options & ETO_GLYPH_INDEX;
        const bool pairs = options & ETO_PDY;
        // Reused from call to call (the font lock is held); a long text's
        // block is given back afterwards.
        static std::vector<TPlaced> placed;
        struct TRelease {
            ~TRelease() {
                placed.clear();
                if (placed.capacity() > 4096) placed.shrink_to_fit();
            }
        } release;
        placed.reserve(count);
        double penX = 0, penY = 0;
        for (UINT i = 0; i < count; ++i) {
            uint32_t glyph;
            int advance;
            UINT units = 1;
            if (glyphIndices) {
                glyph = text[i];
                advance = font.GlyphAdvance(glyph);
            } else if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
                       text[i + 1] < 0xE000) {
                const char32_t cp = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                glyph = font.Face->Glyph(cp);
                advance = font.GlyphAdvance(glyph);
                units = 2;
            } else {
                glyph = font.Glyph(text[i]);
                advance = font.GlyphAdvance(glyph);
            }
            placed.push_back(TPlaced{glyph, penX, penY});
            if (dx) {
                double ax = 0, ay = 0;
                for (UINT k = 0; k < units; ++k) {
                    ax += pairs ? dx[2 * (i + k)] : dx[i + k];
                    if (pairs) ay -= dx[2 * (i + k) + 1];  // positive y advances move up the page
                }
                penX += ax;
                penY += ay;
            } else {
                penX += advance;
            }
            i += units - 1;
        }
        const double width = penX;
        // The reference point within the text.
        double h0 = 0, v0 = 0;
        if ((align & TA_CENTER) == TA_CENTER) {
            h0 = -width / 2;
        } else if (align & TA_RIGHT) {
            h0 = -width;
        }
        if ((align & TA_BASELINE) == TA_BASELINE) {
            v0 = 0;
        } else if (align & TA_BOTTOM) {
            v0 = -font.Tm.tmDescent;
        } else {
            v0 = font.Tm.tmAscent;
        }
        const TLinear toDevice = TextToDevice(*dc, font.Log);
        const TPointD origin = dc->DevicePointD(x, y);
        {
            TPainter painter(*dc);
            if (painter.Active()) {
                RECT limit = painter.DeviceClipBox();
                if (rect && (options & ETO_OPAQUE)) {
                    const RECT box = Intersect(DeviceBox(*dc, *rect), limit);
                    painter.SetColor(dc->ResolveColor(s.BkColor), 0xF0);
                    for (int row = box.top; row < box.bottom; ++row) painter.Span(row, box.left, box.right);
                }
                if (rect && (options & ETO_CLIPPED)) limit = Intersect(limit, DeviceBox(*dc, *rect));
                if (s.BkMode == OPAQUE && count > 0) {
                    painter.SetColor(dc->ResolveColor(s.BkColor), 0xF0);
                    FillTextBox(painter, origin, toDevice, std::min(h0, h0 + width), v0 - font.Tm.tmAscent,
                                std::max(h0, h0 + width), v0 + font.Tm.tmDescent, limit);
                }
                const COLORREF color = dc->ResolveColor(s.TextColor);
                TCoverage coverage(painter, color, font.Log.lfQuality != NONANTIALIASED_QUALITY);
                const TCoverageSink sink(coverage);
                // Font units to device pixels, about each glyph's origin.
                TLinear glyphMap = Compose(toDevice, Rotation(RelativeOrientation(*dc, font.Log)));
                const double shear = font.SynthItalic ? 0.2 : 0.0;
                glyphMap = Compose(glyphMap, TLinear{font.ScaleX, shear * font.ScaleY, 0, -font.ScaleY});
                const double reach = (std::fabs(toDevice.A) + std::fabs(toDevice.B) + std::fabs(toDevice.C) +
                                      std::fabs(toDevice.D)) *
                                     (2 * font.Em + 2);
                const double embolden =
                        font.SynthBold ? font.BoldExtra *
                                                 std::sqrt(std::fabs(toDevice.A * toDevice.D - toDevice.B * toDevice.C))
                                       : 0;
                for (const TPlaced& p : placed) {
                    const TPointD at = toDevice.Apply(h0 + p.X, v0 + p.Y);
                    const double gx = origin.X + at.X, gy = origin.Y + at.Y;
                    if (gx + reach < limit.left || gx - reach > limit.right || gy + reach < limit.top ||
                        gy - reach > limit.bottom)
                        continue;
                    // Outlines are painted by area: pixel (x, y) is the square from (x, y) to
                    // (x + 1, y + 1), so a rectangle and a glyph box of the same edges cover
                    // the same pixels.
                    TGlyphMap map{glyphMap.A, glyphMap.B, glyphMap.C, glyphMap.D, gx, gy};
                    RenderGlyph(*font.Face, p.Glyph, map, limit, embolden, sink);
                }
                // Underline and strike-out as bars under and through the text.
                const TFaceMetrics& m = font.Face->M;
                painter.SetColor(color, 0xF0);
                auto bar = [&](double top, double thickness) {
                    thickness = std::max(thickness, 1.0 / std::max(1e-9, std::fabs(toDevice.D)));
                    FillTextBox(painter, origin, toDevice, std::min(h0, h0 + width), v0 + top, std::max(h0, h0 + width),
                                v0 + top + thickness, limit);
                };
                if (font.Log.lfUnderline) bar(-m.UnderlinePosition * font.ScaleY, m.UnderlineThickness * font.ScaleY);
                if (font.Log.lfStrikeOut) bar(-m.StrikeoutPosition * font.ScaleY, m.StrikeoutSize * font.ScaleY);
            }
        }
        if (align & TA_UPDATECP) {
            double move = 0;
            if ((align & TA_CENTER) == TA_CENTER) {
                move = 0;
            } else if (align & TA_RIGHT) {
                move = -width;
            } else {
                move = width;
            }
            // Along the baseline in logical units.
            const double a = double(font.Log.lfEscapement % 3600) / 10.0 * kPi / 180.0;
            const int ys = PageYSign(s);
            const double nx = double(s.CurPos.x) + move * std::cos(a);
            const double ny = double(s.CurPos.y) - move * std::sin(a) * ys;
            s.CurPos = POINT{ClampCoord(int64_t(std::llround(std::clamp(nx, -1e9, 1e9)))),
                             ClampCoord(int64_t(std::llround(std::clamp(ny, -1e9, 1e9))))};
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}
