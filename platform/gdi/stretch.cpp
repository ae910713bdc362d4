// Halftone stretching: the part of the destination that is visible is
// computed as a 32-bit image. Shrinking averages the source area each
// destination pixel covers (a separable box filter, computed here because it
// must be fast on page-sized pictures); growing is bilinear, done by Pixman.

#include <pixman.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/blit.h"

namespace vlx::platform::gdi {

namespace {

struct TNormalized {
    int SrcX, SrcY, SrcW, SrcH;  // source rectangle, positive sizes
    int DestW, DestH;            // destination sizes, positive
    bool MirrorX, MirrorY;
};

// Turns negative sizes into positive ones plus mirror flags. SrcX 10 with SrcW -4 becomes SrcX 6
// and SrcW 4, mirrored. The flags are toggled, not set, so negative sizes on both source and
// destination cancel out.
TNormalized Normalize(const TBlitRequest& q) {
    TNormalized n{q.SrcX, q.SrcY, q.SrcW, q.SrcH, q.DestW, q.DestH, false, false};
    if (n.DestW < 0) {
        n.DestW = -n.DestW;
        n.MirrorX = !n.MirrorX;
    }
    if (n.DestH < 0) {
        n.DestH = -n.DestH;
        n.MirrorY = !n.MirrorY;
    }
    if (n.SrcW < 0) {
        n.SrcX += n.SrcW;
        n.SrcW = -n.SrcW;
        n.MirrorX = !n.MirrorX;
    }
    if (n.SrcH < 0) {
        n.SrcY += n.SrcH;
        n.SrcH = -n.SrcH;
        n.MirrorY = !n.MirrorY;
    }
    return n;
}

// The source pixels and weights of each destination pixel along one axis:
// the covered area when shrinking, the two nearest when growing. Indexes
// outside the source repeat its edge.
struct TTaps {
    // Holds one entry more than there are pixels, so the taps of pixel i run from First[i] to
    // First[i + 1] without a special case for the last.
    std::vector<int> First;  // per destination pixel: first entry in Index/Weight
    std::vector<int> Index;  // surface coordinates
    std::vector<float> Weight;
};

// Covers destination pixels p0 to p1 - 1 of an axis dn long, fed by sn source pixels starting at
// s0; limit is the size of the surface along that axis. The weights of a pixel add up to 1, apart
// from rounding.
TTaps MakeTaps(int p0, int p1, int dn, int sn, int s0, bool mirror, int limit) {
    TTaps t;
    const double scale = double(sn) / dn;
    auto add = [&](double j, double w) {
        // Drops taps that would add nothing. At equal sizes f is 0, so each pixel keeps a single
        // tap of weight 1.
        if (w <= 0) return;
        const int index = std::clamp(int(j) + s0, 0, limit - 1);
        t.Index.push_back(index);
        t.Weight.push_back(float(w));
    };
    for (int i = p0; i < p1; ++i) {
        t.First.push_back(int(t.Index.size()));
        if (scale > 1) {
            // With 5 source pixels for 2, scale is 2.5 and pixel 0 covers 0 to 2.5: sources 0, 1
            // and 2 get weights 0.4, 0.4 and 0.2. Mirrored, it covers 2.5 to 5 instead.
            double lo = i * scale, hi = (i + 1) * scale;
            if (mirror) {
                const double l = sn - hi;
                hi = sn - lo;
                lo = l;
            }
            for (double j = std::floor(lo); j < hi; ++j) add(j, (std::min(hi, j + 1) - std::max(lo, j)) / scale);
        } else {
            // Maps pixel centres onto each other. With 2 source pixels for 4, pixel 1 lands at
            // 0.25 and takes 0.75 of source 0 and 0.25 of source 1.
            double c = (i + 0.5) * scale - 0.5;
            if (mirror) c = sn - 1 - c;
            const double j0 = std::floor(c), f = c - j0;
            add(j0, 1 - f);
            add(j0 + 1, f);
        }
    }
    t.First.push_back(int(t.Index.size()));
    return t;
}

// Filters down the columns first, summing weighted source rows into acc, then across each summed
// row. Only one converted source row is held at a time. The part must not be empty, since the
// lowest and highest column index are read without a check.
bool ShrinkByArea(const TBlitRequest& q, const TNormalized& n, const RECT& part, std::vector<uint32_t>& out) {
    const TSurface& src = *q.Source;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    const TTaps cols = MakeTaps(part.left, part.right, n.DestW, n.SrcW, n.SrcX, n.MirrorX, src.Width);
    const TTaps rows = MakeTaps(part.top, part.bottom, n.DestH, n.SrcH, n.SrcY, n.MirrorY, src.Height);
    const auto [lo, hi] = std::minmax_element(cols.Index.begin(), cols.Index.end());
    // Only the source columns that some tap uses are unpacked and converted; c0 is subtracted
    // again when the taps index acc.
    const int c0 = *lo, cw = *hi - *lo + 1;
    TPixelFormat rgb;
    TConverter converter(src.Format, rgb, q.Rules);
    std::vector<uint32_t> raw(static_cast<size_t>(cw)), pixels(static_cast<size_t>(cw));
    // Channels apart, so that the weighted sums run over plain float rows.
    std::vector<float> channels(static_cast<size_t>(cw) * 3), acc(static_cast<size_t>(cw) * 3);
    float* const cb = channels.data();
    float* const cg = cb + cw;
    float* const cr = cg + cw;
    float* const ab = acc.data();
    float* const ag = ab + cw;
    float* const ar = ag + cw;
    int converted = -1;
    out.assign(size_t(pw) * size_t(ph), 0);
    for (int r = 0; r < ph; ++r) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = rows.First[size_t(r)]; k < rows.First[size_t(r) + 1]; ++k) {
            const int sy = rows.Index[size_t(k)];
            // Neighbouring destination rows often share the source row on their border, which then
            // need not be converted again. Row indexes are clamped to 0 or more, so the initial -1
            // matches none.
            if (sy != converted) {
                UnpackRow(src, sy, c0, cw, raw.data());
                converter.Convert(raw.data(), pixels.data(), cw);
                for (int x = 0; x < cw; ++x) {
                    const uint32_t v = pixels[size_t(x)];
                    cb[x] = float(v & 0xFF);
                    cg[x] = float((v >> 8) & 0xFF);
                    cr[x] = float((v >> 16) & 0xFF);
                }
                converted = sy;
            }
            const float w = rows.Weight[size_t(k)];
            for (int x = 0; x < cw; ++x) ab[x] += w * cb[x];
            for (int x = 0; x < cw; ++x) ag[x] += w * cg[x];
            for (int x = 0; x < cw; ++x) ar[x] += w * cr[x];
        }
        uint32_t* o = out.data() + size_t(r) * size_t(pw);
        for (int x = 0; x < pw; ++x) {
            float b = 0, g = 0, red = 0;
            for (int k = cols.First[size_t(x)]; k < cols.First[size_t(x) + 1]; ++k) {
                const size_t at = size_t(cols.Index[size_t(k)] - c0);
                const float w = cols.Weight[size_t(k)];
                b += w * ab[at];
                g += w * ag[at];
                red += w * ar[at];
            }
            // Adding 0.5 rounds to nearest, and the clamp catches small float errors in the
            // weights before the cast to an integer.
            auto channel = [](float v) { return uint32_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
            o[x] = channel(red) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return true;
}

bool GrowBilinear(const TBlitRequest& q, const TNormalized& n, const RECT& part, std::vector<uint32_t>& out) {
    const TSurface& src = *q.Source;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    const double scaleX = double(n.SrcW) / n.DestW, scaleY = double(n.SrcH) / n.DestH;
    // The source pixels this part reads, with one pixel to spare.
    auto range = [](int p0, int p1, double scale, int s0, int sn, bool mirror, int limit, int& a, int& b) {
        double u0 = p0 * scale, u1 = p1 * scale;
        if (mirror) {
            const double t = sn - u1;
            u1 = sn - u0;
            u0 = t;
        }
        // The margin of 2 gives the bilinear filter its neighbours beyond the part, and the clamp
        // keeps the range on the surface. Reading 0 to 5 from SrcX 20 gives columns 18 to 27, the
        // end excluded.
        a = int(std::clamp(std::floor(s0 + u0) - 2, 0.0, double(limit)));
        b = int(std::clamp(std::ceil(s0 + u1) + 2, 0.0, double(limit)));
    };
    int ax, bx, ay, by;
    range(part.left, part.right, scaleX, n.SrcX, n.SrcW, n.MirrorX, src.Width, ax, bx);
    range(part.top, part.bottom, scaleY, n.SrcY, n.SrcH, n.MirrorY, src.Height, ay, by);
    const int tw = bx - ax, th = by - ay;
    // Pixman's coordinates are 16.16 fixed point.
    if (tw <= 0 || th <= 0 || tw > 30000 || th > 30000 || pw > 30000 || ph > 30000) return false;
    std::vector<uint32_t> tmp(size_t(tw) * size_t(th));
    TSurface t;
    t.Width = tw;
    t.Height = th;
    t.Stride = tw * 4;
    t.Bits = reinterpret_cast<uint8_t*>(tmp.data());
    CopyPixels(src, ax, ay, t, 0, 0, tw, th, q.Rules);
    out.assign(size_t(pw) * size_t(ph), 0);
    // The images work directly on tmp and out, so neither vector may be resized before the images
    // are released.
    pixman_image_t* si = pixman_image_create_bits(PIXMAN_x8r8g8b8, tw, th, tmp.data(), tw * 4);
    pixman_image_t* di = pixman_image_create_bits(PIXMAN_x8r8g8b8, pw, ph, out.data(), pw * 4);
    if (!si || !di) {
        if (si) pixman_image_unref(si);
        if (di) pixman_image_unref(di);
        return false;
    }
    // Destination coordinates within the part to source coordinates within tmp.
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(n.MirrorX ? -scaleX : scaleX);
    // The translation moves the part's origin into the source and then into tmp, which starts at
    // ax. Mirrored, it starts from the far edge: with SrcW 4, DestW 8 and no offsets, the first
    // pixel centre 0.5 maps to 4 - 0.25 = 3.75, inside the last source pixel.
    transform.matrix[0][2] =
            pixman_double_to_fixed((n.MirrorX ? n.SrcW - part.left * scaleX : part.left * scaleX) + n.SrcX - ax);
    transform.matrix[1][1] = pixman_double_to_fixed(n.MirrorY ? -scaleY : scaleY);
    transform.matrix[1][2] =
            pixman_double_to_fixed((n.MirrorY ? n.SrcH - part.top * scaleY : part.top * scaleY) + n.SrcY - ay);
    pixman_image_set_transform(si, &transform);
    // Samples beyond tmp repeat its edge pixels; without this Pixman would blend in transparent
    // black along the surface's borders.
    pixman_image_set_repeat(si, PIXMAN_REPEAT_PAD);
    pixman_image_set_filter(si, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, pw, ph);
    pixman_image_unref(si);
    pixman_image_unref(di);
    return true;
}

}  // namespace

bool HalftoneStretch(const TBlitRequest& q, const RECT& part, std::vector<uint32_t>& out) {
    if (!q.Source || q.Source->Width <= 0 || q.Source->Height <= 0) return false;
    const TNormalized n = Normalize(q);
    // Sizes are tested after Normalize, so negative ones are allowed and only zero is refused. The
    // later scale divisions and the tap search depend on this check.
    if (part.right <= part.left || part.bottom <= part.top || n.SrcW <= 0 || n.SrcH <= 0 || n.DestW <= 0 ||
        n.DestH <= 0)
        return false;
    // Shrinking along one axis is enough to choose this path, as MakeTaps picks area or bilinear
    // weights for each axis separately. Pixman handles only stretches where neither axis shrinks.
    if (n.SrcW > n.DestW || n.SrcH > n.DestH) return ShrinkByArea(q, n, part, out);
    return GrowBilinear(q, n, part, out);
}

}  // namespace vlx::platform::gdi
