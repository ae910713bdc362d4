// Glyph outlines: mapped from font units into a pixel grid and painted as
// coverage by FreeType's rasterizer, and GetGlyphOutlineW's metrics,
// bitmaps and curves.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/text_api.h"

namespace vlx::platform::gdi {
namespace {

// Target coordinates are kept within this many pixels, so 26.6 values fit.
constexpr double kOutlineLimit = double(1 << 24);

FT_Pos To26Dot6(double v) {
    if (!(v == v)) return 0;
    return FT_Pos(std::lround(std::clamp(v, -kOutlineLimit, kOutlineLimit) * 64));
}

// A mapped outline that FreeType can walk; `flipY` turns a y-down grid into
// FreeType's y-up one. Each point is the rounded linear map of the outline's
// point plus `origin`, already in FreeType's grid, so moving the origin by
// whole pixels moves the coverage by whole pixels and nothing else.
struct TMapped {
    std::vector<FT_Vector> Points;
    std::vector<char> Tags;
    std::vector<short> Contours;
    FT_Outline Outline{};

    bool Build(const TGlyphOutline& o, const TGlyphMap& m, bool flipY, FT_Vector origin) {
        if (o.X.empty() || o.Contours.empty()) return false;
        constexpr FT_Pos limit = FT_Pos(kOutlineLimit) * 64;
        Points.resize(o.X.size());
        for (size_t i = 0; i < o.X.size(); ++i) {
            const double x = o.X[i], y = o.Y[i];
            const double tx = m.XX * x + m.XY * y;
            const double ty = m.YX * x + m.YY * y;
            Points[i].x = std::clamp(To26Dot6(tx) + origin.x, -limit, limit);
            Points[i].y = std::clamp(To26Dot6(flipY ? -ty : ty) + origin.y, -limit, limit);
        }
        Tags = o.Tags;
        Contours = o.Contours;
        Outline.n_points = short(Points.size());
        Outline.n_contours = short(Contours.size());
        Outline.points = Points.data();
        Outline.tags = Tags.data();
        Outline.contours = Contours.data();
        // A map that mirrors the outline turns its contours the other way.
        const double det = (m.XX * m.YY - m.XY * m.YX) * (flipY ? -1 : 1);
        Outline.flags = det < 0 ? FT_OUTLINE_REVERSE_FILL : FT_OUTLINE_NONE;
        return true;
    }
};

struct TSpanContext {
    const TCoverageSink* Sink;
};

void SpanCallback(int y, int count, const FT_Span* spans, void* user) {
    auto* context = static_cast<TSpanContext*>(user);
    for (int i = 0; i < count; ++i)
        if (spans[i].coverage) (*context->Sink)(-y - 1, spans[i].x, spans[i].len, spans[i].coverage);
}

// Coverage of a glyph rendered in a frame moved by (Dx, Dy) whole pixels,
// written into a block whose top left pixel is (Left, Top) relative to the
// glyph's origin, y growing downwards.
struct TCollector {
    TCachedGlyph* Out;
    int64_t Dx, Dy;
};

void CollectSpans(int y, int count, const FT_Span* spans, void* user) {
    auto* c = static_cast<TCollector*>(user);
    TCachedGlyph& g = *c->Out;
    const int64_t row = -(y - c->Dy) - 1 - g.Top;
    if (row < 0 || row >= g.Height) return;
    uint8_t* alpha = g.Alpha.data() + size_t(row) * size_t(g.Width);
    for (int i = 0; i < count; ++i) {
        const int64_t a = std::max<int64_t>(spans[i].x - c->Dx - g.Left, 0);
        const int64_t b = std::min<int64_t>(spans[i].x - c->Dx - g.Left + spans[i].len, g.Width);
        if (a < b) std::memset(alpha + a, spans[i].coverage, size_t(b - a));
    }
}

// Runs FreeType's rasterizer over a mapped outline within a box of its grid
// (y up), handing spans to `callback`.
bool Rasterize(FT_Outline& outline, const FT_BBox& clip, FT_SpanFunc callback, void* user) {
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = callback;
    params.user = user;
    params.clip_box = clip;
    auto* library = static_cast<FT_Library>(FreeTypeLibrary());
    return library && FT_Outline_Render(library, &outline, &params) == 0;
}

FT_Pos FloorPixel(FT_Pos v) { return v >> 6; }
FT_Pos CeilPixel(FT_Pos v) { return (v + 63) >> 6; }

// Renders a glyph placed at its origin's phase (whole pixels at 0) with
// nothing clipped, into `out`; a glyph too large to keep is marked Direct
// with no coverage. False when FreeType fails.
//
// FreeType's rasterizer gives the same coverage for an outline moved by
// whole pixels only while no coordinate changes sign, so the glyph is
// rendered where text on a page lies (right of and below the grid's
// origin, y growing downwards) and moved back.
bool RenderGlyphCoverage(const TGlyphOutline& o, const TGlyphMap& map, double embolden, FT_Vector phase,
                         TCachedGlyph& out) {
    out.Alpha.clear();
    out.Left = out.Top = out.Width = out.Height = 0;
    out.Direct = false;
    TMapped mapped;
    if (!mapped.Build(o, map, true, phase)) return false;
    if (embolden > 0) FT_Outline_Embolden(&mapped.Outline, To26Dot6(embolden));
    FT_BBox box;
    FT_Outline_Get_CBox(&mapped.Outline, &box);
    const FT_Pos left = FloorPixel(box.xMin), right = CeilPixel(box.xMax);
    const FT_Pos bottom = FloorPixel(box.yMin), top = CeilPixel(box.yMax);
    constexpr FT_Pos kReach = 1 << 14;
    if (right - left > kMaxCachedGlyphSide || top - bottom > kMaxCachedGlyphSide || left < -kReach ||
        bottom < -kReach || right > kReach || top > kReach) {
        out.Direct = true;
        return true;
    }
    // A pixel more each way than the control box, which holds the outline.
    out.Left = int32_t(left - 1);
    out.Width = int32_t(right - left + 2);
    out.Top = int32_t(-top - 1);
    out.Height = int32_t(top - bottom + 2);
    out.Alpha.assign(size_t(out.Width) * size_t(out.Height), 0);
    const FT_Pos dx = 1 - left, dy = -1 - top;
    FT_Outline_Translate(&mapped.Outline, dx * 64, dy * 64);
    TCollector collector{&out, dx, dy};
    const FT_BBox clip{0, bottom + dy - 1, right + dx + 1, 0};
    if (!Rasterize(mapped.Outline, clip, CollectSpans, &collector)) return false;
    // Cut to the pixels with ink.
    int l = out.Width, r = 0, t = out.Height, b = 0;
    for (int y = 0; y < out.Height; ++y) {
        const uint8_t* row = out.Alpha.data() + size_t(y) * size_t(out.Width);
        for (int x = 0; x < out.Width; ++x)
            if (row[x]) {
                l = std::min(l, x);
                r = std::max(r, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    }
    if (l >= r) {
        out.Alpha.clear();
        out.Width = out.Height = 0;
        return true;
    }
    if (l > 0 || r < out.Width || t > 0 || b < out.Height) {
        for (int y = t; y < b; ++y)
            std::memmove(out.Alpha.data() + size_t(y - t) * size_t(r - l),
                         out.Alpha.data() + size_t(y) * size_t(out.Width) + size_t(l), size_t(r - l));
        out.Alpha.resize(size_t(r - l) * size_t(b - t));
        out.Left += l;
        out.Top += t;
        out.Width = r - l;
        out.Height = b - t;
    }
    return true;
}

// Paints kept coverage moved by whole pixels, within `clip` (y down).
void Replay(const TCachedGlyph& g, int64_t dx, int64_t dy, const RECT& clip, const TCoverageSink& sink) {
    if (g.Alpha.empty()) return;
    const int64_t left = std::max<int64_t>(g.Left + dx, clip.left);
    const int64_t right = std::min<int64_t>(g.Left + dx + g.Width, clip.right);
    const int64_t top = std::max<int64_t>(g.Top + dy, clip.top);
    const int64_t bottom = std::min<int64_t>(g.Top + dy + g.Height, clip.bottom);
    if (left >= right || top >= bottom) return;
    const uint8_t* alpha = g.Alpha.data() + size_t(top - (g.Top + dy)) * size_t(g.Width) + size_t(left - (g.Left + dx));
    sink.Block(int(left), int(top), int(right - left), int(bottom - top), alpha, size_t(g.Width));
}

}  // namespace

bool RenderGlyph(TFace& face, uint32_t glyph, const TGlyphMap& map, const RECT& clip, double embolden,
                 const TCoverageSink& sink) {
    if (clip.left >= clip.right || clip.top >= clip.bottom) return false;
    if (!(embolden > 0)) embolden = 0;
    // The origin in FreeType's grid (y up), 26.6.
    const FT_Vector origin{To26Dot6(map.Dx), To26Dot6(-map.Dy)};
    TGlyphKey key;
    key.Face = face.Id;
    key.Glyph = glyph;
    key.PhaseX = uint8_t(origin.x & 63);
    key.PhaseY = uint8_t(origin.y & 63);
    key.XX = std::bit_cast<uint64_t>(map.XX);
    key.XY = std::bit_cast<uint64_t>(map.XY);
    key.YX = std::bit_cast<uint64_t>(map.YX);
    key.YY = std::bit_cast<uint64_t>(map.YY);
    key.Embolden = std::bit_cast<uint64_t>(embolden);
    const TCachedGlyph* spans = FindCachedGlyph(key);
    const TGlyphOutline* o = nullptr;
    if (!spans || spans->Direct) {
        o = face.Outline(glyph);
        if (!o || o->X.empty() || o->Contours.empty()) return false;
    }
    if (!spans) {
        static TCachedGlyph scratch;  // reused: glyphs are rendered under the font lock
        if (!RenderGlyphCoverage(*o, map, embolden, FT_Vector{key.PhaseX, key.PhaseY}, scratch)) return false;
        spans = GlyphCacheEnabled() ? StoreCachedGlyph(key, scratch) : &scratch;
    }
    if (!spans->Direct) {
        // Whole pixels of the origin; the grid's row r is row -r - 1 going down.
        Replay(*spans, origin.x >> 6, -(origin.y >> 6), clip, sink);
        return true;
    }
    // Too large to keep: rendered where it is, within the clip.
    TMapped mapped;
    if (!mapped.Build(*o, map, true, origin)) return false;
    if (embolden > 0) FT_Outline_Embolden(&mapped.Outline, To26Dot6(embolden));
    FT_BBox box;
    FT_Outline_Get_CBox(&mapped.Outline, &box);
    // Nothing to do outside the clip (FreeType's y runs upwards).
    if (box.xMax / 64 + 1 < clip.left || box.xMin / 64 - 1 > clip.right || -box.yMin / 64 + 1 < clip.top ||
        -box.yMax / 64 - 1 > clip.bottom)
        return true;
    TSpanContext context{&sink};
    return Rasterize(mapped.Outline, FT_BBox{clip.left, -clip.bottom, clip.right, -clip.top}, SpanCallback, &context);
}

bool GlyphBounds(TFace& face, uint32_t glyph, const TGlyphMap& map, double& left, double& top, double& right,
                 double& bottom) {
    const TGlyphOutline* o = face.Outline(glyph);
    if (!o || o->X.empty()) return false;
    left = top = 1e300;
    right = bottom = -1e300;
    for (size_t i = 0; i < o->X.size(); ++i) {
        const double x = o->X[i], y = o->Y[i];
        const double tx = map.XX * x + map.XY * y + map.Dx;
        const double ty = map.YX * x + map.YY * y + map.Dy;
        left = std::min(left, tx);
        right = std::max(right, tx);
        top = std::min(top, ty);
        bottom = std::max(bottom, ty);
    }
    return true;
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

namespace {

double FromFixed(const FIXED& f) { return f.value + f.fract / 65536.0; }

FIXED ToFixed(double v) {
    const int64_t raw = std::llround(std::clamp(v, -32768.0, 32767.99998) * 65536.0);
    FIXED f;
    f.value = short(raw >> 16);
    f.fract = WORD(raw & 0xFFFF);
    return f;
}

POINTFX ToPointFx(const FT_Vector& v) { return POINTFX{ToFixed(v.x / 64.0), ToFixed(v.y / 64.0)}; }

// Collects the curves of GGO_NATIVE (quadratic) or GGO_BEZIER (cubic).
struct TCurveWriter {
    bool Cubic = false;
    std::vector<uint8_t> Out;
    size_t Header = 0;  // offset of the open polygon's header
    size_t Record = 0;  // offset of the open curve record, 0 none
    WORD RecordType = 0;
    FT_Vector Last{};

    void Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        Out.insert(Out.end(), b, b + n);
    }
    void ClosePolygon() {
        if (Out.empty()) return;
        const DWORD cb = DWORD(Out.size() - Header);
        std::memcpy(Out.data() + Header, &cb, sizeof(cb));
        Record = 0;
    }
    void Point(WORD type, const FT_Vector& p) {
        if (Record == 0 || RecordType != type) {
            Record = Out.size();
            RecordType = type;
            const WORD header[2] = {type, 0};
            Put(header, sizeof(header));
        }
        const POINTFX fx = ToPointFx(p);
        Put(&fx, sizeof(fx));
        WORD count;
        std::memcpy(&count, Out.data() + Record + 2, 2);
        ++count;
        std::memcpy(Out.data() + Record + 2, &count, 2);
    }

    static int MoveTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<TCurveWriter*>(user);
        w->ClosePolygon();
        w->Header = w->Out.size();
        TTPOLYGONHEADER h{};
        h.dwType = TT_POLYGON_TYPE;
        h.pfxStart = ToPointFx(*to);
        w->Put(&h, sizeof(h));
        w->Record = 0;
        w->Last = *to;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<TCurveWriter*>(user);
        w->Point(TT_PRIM_LINE, *to);
        w->Last = *to;
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* w = static_cast<TCurveWriter*>(user);
        if (w->Cubic) {
            const FT_Vector p0 = w->Last;
            const FT_Vector c1{p0.x + (control->x - p0.x) * 2 / 3, p0.y + (control->y - p0.y) * 2 / 3};
            const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
            w->Record = 0;
            w->Point(TT_PRIM_CSPLINE, c1);
            w->Point(TT_PRIM_CSPLINE, c2);
            w->Point(TT_PRIM_CSPLINE, *to);
        } else {
            w->Record = 0;
            w->Point(TT_PRIM_QSPLINE, *control);
            w->Point(TT_PRIM_QSPLINE, *to);
        }
        w->Record = 0;
        w->Last = *to;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* w = static_cast<TCurveWriter*>(user);
        w->Record = 0;
        w->Point(TT_PRIM_CSPLINE, *c1);
        w->Point(TT_PRIM_CSPLINE, *c2);
        w->Point(TT_PRIM_CSPLINE, *to);
        w->Record = 0;
        w->Last = *to;
        return 0;
    }
};

DWORD CopyOut(const std::vector<uint8_t>& data, DWORD size, LPVOID buffer) {
    if (!buffer || size == 0) return DWORD(data.size());
    if (size < data.size()) return GDI_ERROR;
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return DWORD(data.size());
}

}  // namespace

DWORD GetGlyphOutlineW(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix) {
    if (!metrics || !matrix) return GDI_ERROR;
    std::lock_guard lock(FontLock());
    auto dc = DCOf(hdc);
    if (!dc) return GDI_ERROR;
    auto real = RealFontOf(*dc);
    if (!real) return GDI_ERROR;
    TFace& face = *real->Face;
    const UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    if (kind > GGO_GRAY8_BITMAP) return GDI_ERROR;
    uint32_t glyph = 0;
    if (format & GGO_GLYPH_INDEX) {
        glyph = ch;
        if (glyph >= face.GlyphCount) return GDI_ERROR;
    } else {
        glyph = real->Glyph(char32_t(ch));
    }
    // Font units to logical units (y up), then the caller's matrix.
    const double m11 = FromFixed(matrix->eM11), m12 = FromFixed(matrix->eM12);
    const double m21 = FromFixed(matrix->eM21), m22 = FromFixed(matrix->eM22);
    const double shear = real->SynthItalic ? 0.2 : 0.0;
    const double sx = real->ScaleX, sy = real->ScaleY;
    TGlyphMap up;  // x' = m11 x + m21 y, y' = m12 x + m22 y on the scaled outline
    up.XX = m11 * sx;
    up.XY = (m11 * shear + m21) * sy;
    up.YX = m12 * sx;
    up.YY = (m12 * shear + m22) * sy;
    const double advance = real->GlyphAdvanceExact(glyph);
    GLYPHMETRICS gm{};
    gm.gmCellIncX = short(std::clamp<long>(std::lround(m11 * advance), -32768, 32767));
    gm.gmCellIncY = short(std::clamp<long>(std::lround(m12 * advance), -32768, 32767));
    double l = 0, t = 0, r = 0, b = 0;  // y up: t is the lowest, b the highest value
    const bool ink = GlyphBounds(face, glyph, up, l, t, r, b);
    int left = 0, top = 0, width = 1, height = 1;
    if (ink) {
        left = int(std::floor(std::clamp(l, -kOutlineLimit, kOutlineLimit)));
        const int right = int(std::ceil(std::clamp(r, -kOutlineLimit, kOutlineLimit)));
        top = int(std::ceil(std::clamp(b, -kOutlineLimit, kOutlineLimit)));
        const int bottom = int(std::floor(std::clamp(t, -kOutlineLimit, kOutlineLimit)));
        width = std::max(1, right - left);
        height = std::max(1, top - bottom);
    }
    gm.gmBlackBoxX = UINT(width);
    gm.gmBlackBoxY = UINT(height);
    gm.gmptGlyphOrigin = POINT{left, top};
    *metrics = gm;
    if (kind == GGO_METRICS) return 1;
    try {
        if (kind == GGO_NATIVE || kind == GGO_BEZIER) {
            const TGlyphOutline* o = face.Outline(glyph);
            std::vector<uint8_t> data;
            if (o && !o->X.empty()) {
                TMapped mapped;
                if (mapped.Build(*o, up, false, FT_Vector{0, 0})) {
                    TCurveWriter writer;
                    writer.Cubic = kind == GGO_BEZIER;
                    FT_Outline_Funcs funcs{};
                    funcs.move_to = TCurveWriter::MoveTo;
                    funcs.line_to = TCurveWriter::LineTo;
                    funcs.conic_to = TCurveWriter::ConicTo;
                    funcs.cubic_to = TCurveWriter::CubicTo;
                    if (FT_Outline_Decompose(&mapped.Outline, &funcs, &writer) != 0) return GDI_ERROR;
                    writer.ClosePolygon();
                    data = std::move(writer.Out);
                }
            }
            return CopyOut(data, size, buffer);
        }
        // Bitmaps: rows from the top, each a whole number of 32-bit words.
        if (!ink) return CopyOut({}, size, buffer);
        if (int64_t(width) * height > (int64_t(1) << 26)) return GDI_ERROR;
        const bool mono = kind == GGO_BITMAP;
        const size_t stride = mono ? size_t((width + 31) / 32 * 4) : size_t((width + 3) / 4 * 4);
        std::vector<uint8_t> data(stride * size_t(height), 0);
        const int levels = kind == GGO_GRAY2_BITMAP ? 4 : kind == GGO_GRAY4_BITMAP ? 16 : 64;
        TGlyphMap down = up;  // into a y-down grid with the box's corner at (0, 0)
        down.Dx = -left;
        down.YX = -up.YX;
        down.YY = -up.YY;
        down.Dy = top;
        const RECT clip{0, 0, width, height};
        RenderGlyph(face, glyph, down, clip, real->SynthBold ? real->Em / 48 : 0,
                    [&](int y, int x, int length, uint8_t coverage) {
                        if (y < 0 || y >= height) return;
                        uint8_t* row = data.data() + size_t(y) * stride;
                        for (int i = std::max(0, x); i < std::min(width, x + length); ++i) {
                            if (mono) {
                                if (coverage >= 128) row[i / 8] |= uint8_t(0x80 >> (i % 8));
                            } else {
                                row[i] = uint8_t((coverage * levels + 127) / 255);
                            }
                        }
                    });
        return CopyOut(data, size, buffer);
    } catch (const std::bad_alloc&) {
        return GDI_ERROR;
    }
}
