// Glyph outlines: mapped from font units into a pixel grid and painted as
// coverage by FreeType's rasterizer, and GetGlyphOutlineW's metrics,
// bitmaps and curves.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/font.h"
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
// FreeType's y-up one.
struct TMapped {
    std::vector<FT_Vector> Points;
    std::vector<char> Tags;
    std::vector<short> Contours;
    FT_Outline Outline{};

    bool Build(const TGlyphOutline& o, const TGlyphMap& m, bool flipY) {
        if (o.X.empty() || o.Contours.empty()) return false;
        Points.resize(o.X.size());
        for (size_t i = 0; i < o.X.size(); ++i) {
            const double x = o.X[i], y = o.Y[i];
            const double tx = m.XX * x + m.XY * y + m.Dx;
            const double ty = m.YX * x + m.YY * y + m.Dy;
            Points[i].x = To26Dot6(tx);
            Points[i].y = To26Dot6(flipY ? -ty : ty);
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

}  // namespace

namespace {

// Coverage is kept for glyphs up to this size in pixels, and for this many
// glyph maps of a face; the cache starts again when it is full.
constexpr double kCachedGlyphSide = 512;
constexpr size_t kCachedGlyphs = 4096;

// Rasterizes a mapped outline within clip into sink.
bool Rasterize(TMapped& mapped, const RECT& clip, const TCoverageSink& sink) {
    TSpanContext context{&sink};
    FT_Raster_Params params{};
    params.source = &mapped.Outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = SpanCallback;
    params.user = &context;
    params.clip_box.xMin = clip.left;
    params.clip_box.xMax = clip.right;
    params.clip_box.yMin = -clip.bottom;
    params.clip_box.yMax = -clip.top;
    auto* library = static_cast<FT_Library>(FreeTypeLibrary());
    return library && FT_Outline_Render(library, &mapped.Outline, &params) == 0;
}

// The coverage of the glyph for the map with its translation's whole
// pixels taken off, painted once and then kept; none when it is too large
// to keep.
const TGlyphCoverage* CachedCoverage(TFace& face, const TGlyphOutline& o, uint32_t glyph, const TGlyphMap& map,
                                     double embolden, double wholeX, double wholeY) {
    TGlyphCoverageKey key{glyph, map.XX, map.XY, map.YX, map.YY, map.Dx - wholeX, map.Dy - wholeY, embolden};
    auto& cache = face.CoverageCache();
    if (auto it = cache.find(key); it != cache.end()) return &it->second;
    TGlyphMap at = map;
    at.Dx = key.FracX;
    at.Dy = key.FracY;
    TMapped mapped;
    if (!mapped.Build(o, at, true)) return nullptr;
    if (embolden > 0) FT_Outline_Embolden(&mapped.Outline, To26Dot6(embolden));
    FT_BBox box;
    FT_Outline_Get_CBox(&mapped.Outline, &box);
    // The whole glyph, a pixel more each way (FreeType's y runs upwards).
    const RECT all{int(box.xMin / 64) - 2, int(-box.yMax / 64) - 2, int(box.xMax / 64) + 2, int(-box.yMin / 64) + 2};
    if (all.right - all.left > kCachedGlyphSide || all.bottom - all.top > kCachedGlyphSide) return nullptr;
    if (cache.size() >= kCachedGlyphs) cache.clear();
    TGlyphCoverage& entry = cache[key];
    std::vector<int32_t>& spans = entry.Spans;
    const TCoverageSink record = [&spans](int y, int x, int length, uint8_t coverage) {
        spans.insert(spans.end(), {y, x, length, coverage});
    };
    entry.Painted = Rasterize(mapped, all, record);
    spans.shrink_to_fit();
    return &entry;
}

}  // namespace

size_t TGlyphCoverageKeyHash::operator()(const TGlyphCoverageKey& k) const noexcept {
    size_t h = std::hash<uint32_t>()(k.Glyph);
    for (const double v : {k.XX, k.XY, k.YX, k.YY, k.FracX, k.FracY, k.Embolden})
        h = h * 1000003u ^ std::hash<double>()(v);
    return h;
}

bool RenderGlyph(TFace& face, uint32_t glyph, const TGlyphMap& map, const RECT& clip, double embolden,
                 const TCoverageSink& sink) {
    const TGlyphOutline* o = face.Outline(glyph);
    if (!o || clip.left >= clip.right || clip.top >= clip.bottom) return false;
    // Text draws the same glyphs at the same sizes again and again: their
    // coverage is painted once per sub-pixel phase and then copied.
    const double wholeX = std::floor(map.Dx), wholeY = std::floor(map.Dy);
    if (std::fabs(wholeX) < kOutlineLimit && std::fabs(wholeY) < kOutlineLimit) {
        if (const TGlyphCoverage* cached = CachedCoverage(face, *o, glyph, map, embolden, wholeX, wholeY)) {
            if (!cached->Painted) return false;
            const int dx = int(wholeX), dy = int(wholeY);
            const std::vector<int32_t>& spans = cached->Spans;
            for (size_t i = 0; i + 3 < spans.size(); i += 4) {
                const int y = spans[i] + dy;
                if (y < clip.top || y >= clip.bottom) continue;
                const int left = std::max(spans[i + 1] + dx, int(clip.left));
                const int right = std::min(spans[i + 1] + dx + spans[i + 2], int(clip.right));
                if (left < right) sink(y, left, right - left, uint8_t(spans[i + 3]));
            }
            return true;
        }
    }
    TMapped mapped;
    if (!mapped.Build(*o, map, true)) return false;
    if (embolden > 0) FT_Outline_Embolden(&mapped.Outline, To26Dot6(embolden));
    FT_BBox box;
    FT_Outline_Get_CBox(&mapped.Outline, &box);
    // Nothing to do outside the clip (FreeType's y runs upwards).
    if (box.xMax / 64 + 1 < clip.left || box.xMin / 64 - 1 > clip.right || -box.yMin / 64 + 1 < clip.top ||
        -box.yMax / 64 - 1 > clip.bottom)
        return true;
    return Rasterize(mapped, clip, sink);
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
        glyph = face.Glyph(char32_t(ch));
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
                if (mapped.Build(*o, up, false)) {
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
