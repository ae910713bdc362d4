// Pens: one-pixel lines stepped pixel by pixel with their style, and wide
// lines stroked by Cairo into an aliased coverage mask that the painter then
// fills, so that raster mixes apply to every covered pixel exactly once.

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/paint.h"

namespace vlx::platform::gdi {

namespace {

// NaN becomes 0, and the clamp comes before the cast because converting an out-of-range double to
// an integer is undefined. Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
int RoundCoord(double v) {
    if (!(v == v)) return 0;
    return ClampCoord(int64_t(std::floor(std::clamp(v, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5)));
}

// Lengths of the cosmetic styles, in pixels.
std::vector<double> CosmeticDashes(UINT dash) {
    // Entries alternate on and off, starting with on, so PS_DASHDOT repeats after 9 + 6 + 3 + 6 =
    // 24 pixels. An empty list means a solid line.
    switch (dash) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        case PS_ALTERNATE: return {1, 1};
        default: return {};
    }
}

// Lengths of the geometric styles, in pen widths.
std::vector<double> GeometricDashes(UINT dash) {
    // The constructor multiplies these by Width_: PS_DASH on a pen 4 pixels wide gives 12 on and 4
    // off. PS_ALTERNATE has no entry here and comes out solid.
    switch (dash) {
        case PS_DASH: return {3, 1};
        case PS_DOT: return {1, 1};
        case PS_DASHDOT: return {3, 1, 1, 1};
        case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
        default: return {};
    }
}

}  // namespace

// Resolves the pen once into members that Figure and Finish work from. Without a pen, with PS_NULL
// or with an inactive painter it returns before Visible_ is set, and Figure then ignores its
// input.
TPenDrawer::TPenDrawer(TDeviceContext& dc, TPainter& painter) : Painter_(painter) {
    const TPen* pen = dc.State.Pen.get();
    if (!pen || pen->Dash() == PS_NULL || !painter.Active()) return;
    Visible_ = true;
    const uint8_t rop = Rop2ToRop3(dc.State.Rop2);
    painter.SetColor(dc.PenColor(), rop);
    painter.ClearGap();
    const TMatrix& m = dc.ToDevice();
    // One width serves both axes, so the scales are averaged: scales of 1 and 3 turn a width of 5
    // into 10 pixels.
    const double scale = (m.ScaleX() + m.ScaleY()) / 2;
    const bool cosmeticKind = pen->Extended ? !pen->Geometric() : pen->Width == 0;
    const double width = cosmeticKind ? 1 : pen->Width * scale;
    const UINT dash = pen->Dash();
    // The device width decides, not the kind of pen: a geometric pen of width 3 at scale 0.4 comes
    // to 1.2 pixels and takes the thin path with cosmetic dash lengths.
    if (width < 1.5) {
        Width_ = 1;
        if (dash == PS_USERSTYLE) {
            for (DWORD v : pen->UserStyle) Dashes_.push_back(std::min<double>(v, 4096));
        } else {
            Dashes_ = CosmeticDashes(dash);
        }
    } else {
        Wide_ = true;
        Width_ = std::min(width, double(kCoordLimit));
        if (pen->Extended) {
            Caps_ = pen->Style & PS_ENDCAP_MASK;
            Join_ = pen->Style & PS_JOIN_MASK;
            if (dash == PS_USERSTYLE) {
                // User lengths follow the mapping's scale but not the pen width, unlike the
                // built-in geometric styles.
                for (DWORD v : pen->UserStyle) Dashes_.push_back(std::min<double>(v * scale, kCoordLimit));
            } else {
                for (double v : GeometricDashes(dash)) Dashes_.push_back(v * Width_);
            }
        }
        // Pens made by CreatePen draw wide lines solid.
    }
    double total = 0;
    for (double v : Dashes_) total += v;
    // All-zero lengths would make CosmeticSegment take a remainder by zero and put Cairo's context
    // into an error state, so such a style becomes solid.
    if (!(total > 0)) Dashes_.clear();
    if (Dashes_.size() % 2) {  // an odd list repeats with on and off exchanged
        // insert must not read from the vector it grows, hence the copy. {4, 2, 1} becomes {4, 2,
        // 1, 4, 2, 1}; with an even length, odd indices are gaps on every repeat.
        const std::vector<double> copy = Dashes_;
        Dashes_.insert(Dashes_.end(), copy.begin(), copy.end());
    }
    if (!Wide_ && !Dashes_.empty() && dc.State.BkMode == OPAQUE) {
        painter.SetGapColor(dc.ResolveColor(dc.State.BkColor), rop);
        GapsPainted_ = true;
    }
}

// Thin figures are drawn at once; wide ones are copied, as the span is only borrowed, and wait for
// Finish. Dropping empty figures here lets Finish read Points[0] unchecked.
void TPenDrawer::Figure(std::span<const TPointD> points, bool closed) {
    if (!Visible_ || points.empty()) return;
    if (Wide_) {
        Figures_.push_back(TFigure{std::vector<TPointD>(points.begin(), points.end()), closed});
        return;
    }
    Cosmetic(points, closed);
}

// Segments leave out their end pixel, so a shared vertex is painted by the segment starting there
// and not twice, which matters for mixes such as XOR. An open figure therefore stops short of its
// last point.
void TPenDrawer::Cosmetic(std::span<const TPointD> points, bool closed) {
    std::vector<POINT> p;
    p.reserve(points.size());
    for (const TPointD& q : points) p.push_back(POINT{RoundCoord(q.X), RoundCoord(q.Y)});
    if (closed) {
        bool allSame = true;
        for (const POINT& q : p) allSame = allSame && q.x == p[0].x && q.y == p[0].y;
        if (allSame) {  // a figure that collapsed to a point still shows it
            Painter_.Pixel(p[0].x, p[0].y);
            return;
        }
    }
    for (size_t i = 0; i + 1 < p.size(); ++i) CosmeticSegment(p[i], p[i + 1]);
    if (closed && p.size() > 1) CosmeticSegment(p.back(), p.front());
}

// Takes one step per pixel along the longer axis and computes the other coordinate from the step
// number, not from the previous pixel, so the walk can begin at a later step without replaying the
// earlier ones.
void TPenDrawer::CosmeticSegment(POINT a, POINT b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    // A zero-length segment has no steps, and n is a divisor below.
    if (n == 0) return;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool majorX = adx >= ady;
    // Only the steps that can fall inside the clip box are walked.
    const RECT box = Painter_.DeviceClipBox();
    int64_t lo = 0, hi = n;
    // With minV 10 and maxV 20, a start of 5 going up keeps steps 5 to 14, and a start of 25 going
    // down keeps steps 6 to 15, which are positions 19 to 10.
    auto limitAlong = [&](int64_t start, int step, int64_t minV, int64_t maxV) {  // start + i*step in [minV, maxV)
        if (step > 0) {
            lo = std::max(lo, minV - start);
            hi = std::min(hi, maxV - start);
        } else {
            lo = std::max(lo, start - maxV + 1);
            hi = std::min(hi, start - minV + 1);
        }
    };
    if (majorX) {
        limitAlong(a.x, sx, box.left, box.right);
    } else {
        limitAlong(a.y, sy, box.top, box.bottom);
    }
    // The minor axis moves by at most one pixel a step; bound it roughly.
    const int64_t minorStart = majorX ? a.y : a.x;
    const int64_t minorD = majorX ? ady : adx;
    const int minorStep = majorX ? sy : sx;
    const int64_t minorMin = majorX ? box.top : box.left, minorMax = majorX ? box.bottom : box.right;
    if (minorD == 0) {
        if (minorStart < minorMin || minorStart >= minorMax) return;
    } else {
        // i * minorD / n crosses the box between these steps.
        const double t0 = (double(minorStep > 0 ? minorMin - minorStart : minorStart - minorMax + 1)) * n / minorD;
        const double t1 = (double(minorStep > 0 ? minorMax - minorStart : minorStart - minorMin + 1)) * n / minorD;
        lo = std::max<int64_t>(lo, int64_t(std::floor(t0)) - 2);
        hi = std::min<int64_t>(hi, int64_t(std::ceil(t1)) + 2);
    }
    double total = 0;
    for (double v : Dashes_) total += v;
    for (int64_t i = std::max<int64_t>(lo, 0); i < hi; ++i) {
        // Rounds i * minorD / n to the nearest integer, halves up. From (0,0) to (4,2) the minor
        // values are 0, 1, 1, 2, giving (0,0), (1,1), (2,1), (3,2).
        const int64_t minor = (2 * i * minorD + n) / (2 * n);
        const int64_t x = majorX ? a.x + i * sx : a.x + minor * sx;
        const int64_t y = majorX ? a.y + minor * sy : a.y + i * sy;
        bool gap = false;
        if (!Dashes_.empty()) {
            // Finds the dash entry holding this step. With {9, 6, 3, 6}, step 40 leaves 16; taking
            // off 9 and 6 leaves 1 inside entry 2, which is even and so drawn.
            double pos = std::fmod(double(Phase_ + i), total);
            size_t k = 0;
            while (k < Dashes_.size() && pos >= Dashes_[k]) pos -= Dashes_[k++];
            gap = (k % 2) == 1;
        }
        if (gap && !GapsPainted_) continue;
        Painter_.Pixel(int(x), int(y), gap);
    }
    // Advances by the segment's full length, not by the steps walked, so the pattern runs on
    // through the vertex: with {18, 6}, a first segment of 20 pixels starts the next one 2 pixels
    // into the gap.
    Phase_ += n;
}

namespace {

// Clips the segment to the box; false when nothing remains.
bool ClipSegment(TPointD& a, TPointD& b, double x0, double y0, double x1, double y1) {
    // Each box edge demands p * t <= q for the position t along the segment, and [t0, t1] is what
    // satisfies them so far. From (0,0) to (10,0) with x limited to 2..8, t0 becomes 0.2 and t1
    // 0.8.
    double t0 = 0, t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.X - x0, x1 - a.X, a.Y - y0, y1 - a.Y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment lies wholly on one side, and dividing by p would
        // fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) return false;
    }
    const TPointD a0 = a;
    a = TPointD{a0.X + t0 * dx, a0.Y + t0 * dy};
    b = TPointD{a0.X + t1 * dx, a0.Y + t1 * dy};
    return true;
}

}  // namespace

// Strokes the queued figures together, so that overlaps between them reach the painter once. The
// queue is emptied first, so a second call draws nothing.
void TPenDrawer::Finish() {
    if (!Wide_ || Figures_.empty()) return;
    std::vector<TFigure> figures = std::move(Figures_);
    Figures_.clear();
    double minX = figures[0].Points[0].X, maxX = minX, minY = figures[0].Points[0].Y, maxY = minY;
    for (const TFigure& f : figures)
        for (const TPointD& p : f.Points) {
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
    // The miter limit of 10 set below lets a tip reach 5 widths from its vertex, which the factor
    // 6 covers. Other joins and the caps stay within one width.
    const double reach = Width_ * (Join_ == PS_JOIN_MITER ? 6 : 1) + 2;
    const RECT clip = Painter_.DeviceClipBox();
    auto lim = [](double v) { return std::clamp(v, -4.0 * kCoordLimit, 4.0 * kCoordLimit); };
    const int left = std::max<int>(clip.left, int(std::floor(lim(minX - reach))));
    const int right = std::min<int>(clip.right, int(std::ceil(lim(maxX + reach))) + 1);
    const int top = std::max<int>(clip.top, int(std::floor(lim(minY - reach))));
    const int bottom = std::min<int>(clip.bottom, int(std::ceil(lim(maxY + reach))) + 1);
    if (left >= right || top >= bottom) return;
    const int w = right - left;
    // Keeps a mask to about 4 million one-byte pixels: at width 2000 a band has 2097 rows. Bands
    // share no rows, so no pixel is painted by two of them.
    const int bandHeight = std::max(1, std::min(bottom - top, (1 << 22) / w));
    const cairo_line_cap_t cap = Caps_ == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                                 : Caps_ == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_ROUND;
    const cairo_line_join_t join = Join_ == PS_JOIN_MITER   ? CAIRO_LINE_JOIN_MITER
                                   : Join_ == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_ROUND;
    std::vector<TSpan> spans;
    for (int bandTop = top; bandTop < bottom; bandTop += bandHeight) {
        const int h = std::min(bandHeight, bottom - bandTop);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return;
        }
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, Width_);
        cairo_set_line_cap(cr, cap);
        cairo_set_line_join(cr, join);
        cairo_set_miter_limit(cr, 10);
        // Offset 0 in every band starts a figure's pattern at the same place, so its dashes meet
        // at band edges.
        if (!Dashes_.empty()) cairo_set_dash(cr, Dashes_.data(), int(Dashes_.size()), 0);
        // Pixel centres of the DC are Cairo's half coordinates.
        const double ox = left - 0.5, oy = bandTop - 0.5;
        // Cairo keeps path coordinates in fixed point with a limited range, so figures beyond this
        // limit take the clipping route below.
        const double limit = double(1 << 21);
        // Widened by reach so that the caps Cairo puts on cut ends fall outside the mask.
        const double bx0 = -reach, by0 = -reach, bx1 = w + reach, by1 = h + reach;
        for (const TFigure& f : figures) {
            bool inRange = true;
            for (const TPointD& p : f.Points)
                inRange = inRange && std::fabs(p.X - ox) < limit && std::fabs(p.Y - oy) < limit;
            if (inRange) {
                cairo_move_to(cr, f.Points[0].X - ox, f.Points[0].Y - oy);
                for (size_t i = 1; i < f.Points.size(); ++i) cairo_line_to(cr, f.Points[i].X - ox, f.Points[i].Y - oy);
                // A lone move_to strokes nothing; a line to the same point lets round caps draw a
                // dot.
                if (f.Points.size() == 1) cairo_line_to(cr, f.Points[0].X - ox, f.Points[0].Y - oy);
                if (f.Closed) cairo_close_path(cr);
                continue;
            }
            // Far-away coordinates: each segment cut to the band on its own.
            const size_t count = f.Points.size();
            const size_t segments = f.Closed ? count : count - 1;
            for (size_t i = 0; i < segments; ++i) {
                TPointD a{f.Points[i].X - ox, f.Points[i].Y - oy};
                TPointD b{f.Points[(i + 1) % count].X - ox, f.Points[(i + 1) % count].Y - oy};
                if (!ClipSegment(a, b, bx0, by0, bx1, by1)) continue;
                cairo_move_to(cr, a.X, a.Y);
                cairo_line_to(cr, b.X, b.Y);
            }
        }
        // One stroke for the whole path: pixels where figures cross are set once in the mask.
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Cairo requires the flush before the pixels are read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < h && data; ++y) {
            const unsigned char* row = data + size_t(y) * size_t(stride);
            int x = 0;
            // Turns runs of set pixels into half-open spans: a row 0, 0, 255, 255, 0 paints from
            // left + 2 up to, but not including, left + 4.
            while (x < w) {
                while (x < w && row[x] < 128) ++x;
                const int start = x;
                while (x < w && row[x] >= 128) ++x;
                if (x > start) Painter_.Span(bandTop + y, left + start, left + x);
            }
        }
        cairo_surface_destroy(surface);
    }
}

}  // namespace vlx::platform::gdi
