// Block transfers: one engine that combines destination, source and
// pattern pixels by any raster operation, unscaled or stretched, with an
// optional mask; and the functions built on it.

#include "platform/gdi/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"

namespace vlx::platform::gdi {

namespace {

// Where each destination pixel along one axis takes its source pixel (or
// range of pixels, when shrinking combines them). Relative indexes:
// destination 0 .. dn - 1, source 0 .. sn - 1 within the source rectangle.
struct TAxisMap {
    // Half-open ranges [Lo, Hi); both are -1 where the source pixel lies outside the surface.
    std::vector<int> Lo, Hi;  // source range per destination index, surface coordinates
};

// Destination indexes [first, last) of an axis of dn pixels over sn source
// pixels starting at s0; `limit` is the source surface's size on that axis.
bool MapAxis(int64_t first, int64_t last, int64_t dn, int64_t sn, int64_t s0, bool mirror, bool combine, int limit,
             TAxisMap& out, int64_t& validFirst, int64_t& validLast) {
    // One entry is added per index, even for those without a source, so entry k belongs to
    // destination index first + k.
    out.Lo.clear();
    out.Hi.clear();
    // Starts as an empty, inverted range that each usable index widens. If none does, it stays
    // inverted and the function returns false.
    validFirst = last;
    validLast = first;
    for (int64_t i = first; i < last; ++i) {
        int64_t lo, hi;
        // Splits the source among the destination pixels without gaps: 10 pixels onto 4 give
        // [0,2), [2,5), [5,7) and [7,10). The max keeps at least one pixel in each range.
        if (combine) {
            lo = i * sn / dn;
            hi = std::max(lo + 1, (i + 1) * sn / dn);
        } else {
            // Samples the source pixel under the middle of the destination pixel, in whole
            // numbers: 10 pixels onto 4 read 1, 3, 6 and 8, and 2 onto 4 read 0, 0, 1, 1.
            lo = ((2 * i + 1) * sn) / (2 * dn);
            hi = lo + 1;
        }
        // Reflects the range within the source rectangle, before the offset is added: of 10
        // pixels, [2,5) becomes [5,8).
        if (mirror) {
            const int64_t l = sn - hi, h = sn - lo;
            lo = l;
            hi = h;
        }
        lo += s0;
        hi += s0;
        // A combined range that is partly outside the surface is only trimmed; it is dropped when
        // nothing of it remains.
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, limit);
        if (lo >= hi) {
            out.Lo.push_back(-1);
            out.Hi.push_back(-1);
            continue;
        }
        out.Lo.push_back(int(lo));
        out.Hi.push_back(int(hi));
        validFirst = std::min(validFirst, i);
        validLast = std::max(validLast, i + 1);
    }
    return validFirst < validLast;
}

// Works on bits of raw pixel values: OR keeps set bits, so white wins, and in the other mode AND
// keeps cleared bits, so black wins.
void CombineInto(uint32_t* acc, const uint32_t* v, int n, int mode) {
    if (mode == WHITEONBLACK) {
        for (int i = 0; i < n; ++i) acc[i] |= v[i];
    } else {
        for (int i = 0; i < n; ++i) acc[i] &= v[i];
    }
}

}  // namespace

// Brings both rectangles to positive sizes, clips, maps each visible row and column to source
// pixels, then runs the raster operation over the spans of the clip region. False means only that
// a needed source is missing; a blit with nothing to draw is a success. DestX and DestY come
// without the painter's origin, which is added here, while SrcX and SrcY are already surface
// coordinates.
bool Blit(TDeviceContext& dest, const TBlitRequest& q) {
    const bool masked = q.Mask != nullptr;
    // The background operation counts only with a mask, since without one it never runs.
    const bool needSource = RopUsesSource(q.RopFore) || (masked && RopUsesSource(q.RopBack));
    const bool needPattern = RopUsesPattern(q.RopFore) || (masked && RopUsesPattern(q.RopBack));
    if (needSource && !q.Source) return false;
    TPainter painter(dest);
    if (!painter.Active()) return true;
    if (needPattern && !painter.SetBrush(dest.State.Brush.get(), 0xF0, false)) return true;  // hollow brush
    // The destination rectangle in target coordinates.
    int64_t dx0 = q.DestX, dw = q.DestW, dy0 = q.DestY, dh = q.DestH;
    // A negative size reaches back from the start point and mirrors the image: DestX 100 with
    // DestW -30 becomes left 70, width 30, mirrored.
    bool mirrorX = false, mirrorY = false;
    if (dw < 0) {
        dx0 += dw;
        dw = -dw;
        mirrorX = true;
    }
    if (dh < 0) {
        dy0 += dh;
        dh = -dh;
        mirrorY = true;
    }
    if (dw == 0 || dh == 0) return true;
    dx0 += painter.Origin().x;
    dy0 += painter.Origin().y;
    const RECT clipBox = painter.ClipRegion().Bounds();
    // The visible part is kept apart from dx0, dy0, dw and dh, because scaling must go by the
    // whole rectangle; a clipped blit would otherwise show a squeezed image. The sums are 64-bit
    // so that they cannot overflow.
    int64_t left = std::max<int64_t>(dx0, clipBox.left), right = std::min<int64_t>(dx0 + dw, clipBox.right);
    int64_t top = std::max<int64_t>(dy0, clipBox.top), bottom = std::min<int64_t>(dy0 + dh, clipBox.bottom);
    if (left >= right || top >= bottom) return true;

    // Stays null when no operation reads a source; every later step that touches source pixels
    // tests it.
    const TSurface* src = needSource ? q.Source : nullptr;
    TAxisMap cols, rows;
    TSurface snapshot;
    std::vector<uint8_t> snapshotMemory;
    std::vector<uint32_t> halftone;
    TSurface halftoneSurface;
    bool combineX = false, combineY = false;
    int combineMode = q.StretchMode;
    TMonoRules rules = q.Rules;
    bool straight = false;  // source columns run one to one, left to right
    if (src) {
        int64_t sx0 = q.SrcX, sw = q.SrcW, sy0 = q.SrcY, sh = q.SrcH;
        bool sMirrorX = mirrorX, sMirrorY = mirrorY;
        // A negative source size flips the mirroring again, so a rectangle negative on both sides
        // is drawn the right way round.
        if (sw < 0) {
            sx0 += sw;
            sw = -sw;
            sMirrorX = !sMirrorX;
        }
        if (sh < 0) {
            sy0 += sh;
            sh = -sh;
            sMirrorY = !sMirrorY;
        }
        if (sw == 0 || sh == 0) return true;
        const bool stretch = sw != dw || sh != dh;
        if (stretch && q.StretchMode == HALFTONE) {
            // The visible part counted from the destination rectangle's corner: a rectangle
            // starting at 50 and clipped at 60 gives left 10.
            const RECT part{LONG(left - dx0), LONG(top - dy0), LONG(right - dx0), LONG(bottom - dy0)};
            if (HalftoneStretch(q, part, halftone)) {
                halftoneSurface.Width = part.right - part.left;
                halftoneSurface.Height = part.bottom - part.top;
                halftoneSurface.Stride = halftoneSurface.Width * 4;
                halftoneSurface.Bits = reinterpret_cast<uint8_t*>(halftone.data());
                src = &halftoneSurface;
                // From here the prepared image stands in for the source rectangle and the visible
                // part for the destination, so both have the same size and the maps below run one
                // to one.
                sx0 = 0;
                sy0 = 0;
                sw = halftoneSurface.Width;
                sh = halftoneSurface.Height;
                // The image already covers exactly the visible part, unmirrored.
                dx0 = left;
                dy0 = top;
                dw = sw;
                dh = sh;
                sMirrorX = sMirrorY = false;
            } else {
                // When the halftone step declines, plain sampling takes over, with no combining of
                // pixels.
                combineMode = COLORONCOLOR;
            }
        }
        if (src == &halftoneSurface) {
            // fall through with an unscaled copy of the prepared image
        } else if (src->Bits == painter.Target()->Surface.Bits) {
            // Source and destination share pixels: read from a copy.
            const int64_t cx0 = std::max<int64_t>(sx0, 0), cy0 = std::max<int64_t>(sy0, 0);
            // Only the part of the source rectangle that lies on the surface is copied.
            const int64_t cx1 = std::min<int64_t>(sx0 + sw, src->Width), cy1 = std::min<int64_t>(sy0 + sh, src->Height);
            if (cx0 >= cx1 || cy0 >= cy1) return true;
            // Takes over the format and other settings first; the size, stride, row order and bits
            // are then replaced to describe the copy.
            snapshot = *src;
            snapshot.Width = int(cx1 - cx0);
            snapshot.Height = int(cy1 - cy0);
            snapshot.Stride = int(DibStride(snapshot.Width, src->Format.Bpp));
            snapshot.TopDown = true;
            snapshotMemory.assign(size_t(snapshot.Stride) * size_t(snapshot.Height), 0);
            snapshot.Bits = snapshotMemory.data();
            CopyPixels(*src, int(cx0), int(cy0), snapshot, 0, 0, snapshot.Width, snapshot.Height);
            // Makes the source start relative to the copy. A start of 20 becomes 0, but a start of
            // -5 stays -5, so the pixels before the surface's edge still count as missing.
            sx0 -= cx0;
            sy0 -= cy0;
            src = &snapshot;
        }
        // With equal widths and no mirroring, neighbouring destination columns read neighbouring
        // source columns, so a whole run can be unpacked in one call.
        straight = sw == dw && !sMirrorX;
        const bool shrinkX = sw > dw, shrinkY = sh > dh;
        const bool combining = combineMode == BLACKONWHITE || combineMode == WHITEONBLACK;
        // Pixels are combined only along an axis that shrinks; an enlarged or equal axis samples
        // single pixels even in these modes.
        combineX = shrinkX && combining;
        combineY = shrinkY && combining;
        int64_t vf, vl;
        if (!MapAxis(left - dx0, right - dx0, dw, sw, sx0, sMirrorX, combineX, src->Width, cols, vf, vl)) return true;
        // Only destination columns with a source pixel are written.
        const int64_t oldLeft = left;
        // Missing source pixels can only lie at the two ends, as the map runs in one direction.
        // With an unscaled source starting at -3, left moves by 3 and three entries are erased, so
        // entry 0 again belongs to left. Entries beyond right stay but are not read.
        left = dx0 + vf;
        right = dx0 + vl;
        cols.Lo.erase(cols.Lo.begin(), cols.Lo.begin() + (left - oldLeft));
        cols.Hi.erase(cols.Hi.begin(), cols.Hi.begin() + (left - oldLeft));
        if (!MapAxis(top - dy0, bottom - dy0, dh, sh, sy0, sMirrorY, combineY, src->Height, rows, vf, vl)) return true;
        const int64_t oldTop = top;
        // The rows are trimmed the same way, so the row index y - top fits the map.
        top = dy0 + vf;
        bottom = dy0 + vl;
        rows.Lo.erase(rows.Lo.begin(), rows.Lo.begin() + (top - oldTop));
        rows.Hi.erase(rows.Hi.begin(), rows.Hi.begin() + (top - oldTop));
    }

    const TSurface& target = painter.Target()->Surface;
    // Pixels of 32 bits are changed in place; other depths are unpacked into a scratch row and
    // packed back after the operation.
    const bool direct = target.Format.Bpp == 32;
    std::optional<TConverter> converter;
    // Built only with a source, so the converter may be used only where src is set.
    if (src) converter.emplace(src->Format, target.Format, rules);
    const TRopRow fore = RopRow(q.RopFore), back = RopRow(q.RopBack);
    const int maxWidth = int(right - left);
    // These rows are in use at the same time, so each has its own slot number. Slots 0 and 7 are
    // taken further down, for the unpacked destination and the source line.
    uint32_t* gathered = ScratchRow(1, size_t(maxWidth));
    uint32_t* converted = ScratchRow(2, size_t(maxWidth));
    uint32_t* pattern = ScratchRow(3, size_t(maxWidth));
    uint32_t* other = ScratchRow(6, size_t(maxWidth));
    const RECT box{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    for (int64_t y = top; y < bottom; ++y) {
        const size_t ri = size_t(y - top);
        if (src && rows.Lo[ri] < 0) continue;
        // The region calls back with runs [a, b) in target coordinates, perhaps several per row; a
        // - left is the index into the column map.
        painter.ClipRegion().ForEachSpan(int(y), int(left), int(right), [&](int a, int b) {
            const int n = b - a;
            uint32_t* d =
                    direct ? reinterpret_cast<uint32_t*>(target.Row(int(y)) + size_t(a) * 4) : ScratchRow(0, size_t(n));
            // Unpacked whatever the operation is, since it may combine with the old pixels, and
            // the masked case needs them twice.
            if (!direct) UnpackRow(target, int(y), a, n, d);
            const uint32_t* s = converted;
            // 0xCC copies the source and ignores the old destination and the pattern, so with no
            // conversion, mirroring, scaling across or mask the row goes straight into the
            // destination.
            if (src && straight && !combineY && !masked && q.RopFore == 0xCC && converter->Identity()) {
                // A plain copy between pixels of one format.
                UnpackRow(*src, rows.Lo[ri], cols.Lo[size_t(a - left)], n, d);
                if (!direct) PackRow(target, int(y), a, n, d);
                return;
            }
            // "gathered" holds values in the source's format, "converted" the same pixels in the
            // target's.
            if (src && straight && !combineY) {
                UnpackRow(*src, rows.Lo[ri], cols.Lo[size_t(a - left)], n, gathered);
                converter->Convert(gathered, converted, n);
            } else if (src) {
                const size_t c0 = size_t(a - left);
                // The source columns this run reads, unpacked once per source row.
                const size_t c1 = c0 + size_t(n) - 1;  // columns map monotonically
                // The run's ends hold its extremes, but under mirroring the first column reads the
                // highest source pixel. A run reading columns 9 down to 2 gives lo 2 and hi 10, so
                // 8 pixels are unpacked.
                const int lo = std::min(cols.Lo[c0], cols.Lo[c1]), hi = std::max(cols.Hi[c0], cols.Hi[c1]);
                uint32_t* line = ScratchRow(7, size_t(hi - lo));
                for (int sy = rows.Lo[ri]; sy < rows.Hi[ri]; ++sy) {
                    UnpackRow(*src, sy, lo, hi - lo, line);
                    for (int i = 0; i < n; ++i) {
                        const size_t ci = c0 + size_t(i);
                        uint32_t v = line[cols.Lo[ci] - lo];
                        // First folds the columns belonging to one destination pixel within this
                        // source row.
                        if (combineX)
                            for (int k = cols.Lo[ci] + 1; k < cols.Hi[ci]; ++k)
                                v = combineMode == WHITEONBLACK ? v | line[k - lo] : v & line[k - lo];
                        // The range's first row sets the value and the following rows are folded
                        // into it; without this the leftovers of an earlier run would mix in.
                        if (sy == rows.Lo[ri]) {
                            gathered[i] = v;
                        } else {
                            CombineInto(gathered + i, &v, 1, combineMode);
                        }
                    }
                    if (!combineY) break;
                }
                // Conversion comes after combining, so the AND and OR act on the source's own
                // values, not on converted colors.
                converter->Convert(gathered, converted, n);
            }
            if (needPattern) painter.FillRow(int(y), a, n, pattern);
            if (!masked) {
                fore(d, s, pattern, n);
            } else {
                // Both operations start from the old destination, and the first one overwrites d,
                // so a copy is set aside for the second.
                std::memcpy(other, d, size_t(n) * 4);
                fore(d, s, pattern, n);
                back(other, s, pattern, n);
                const TSurface& m = *q.Mask;
                const int64_t my = q.MaskY + (y - dy0);
                for (int i = 0; i < n; ++i) {
                    const int64_t mx = q.MaskX + (a + i - dx0);
                    // A set bit selects the foreground result. The leftmost pixel is the highest
                    // bit of its byte: mx 10 reads byte 1 shifted by 5. Pixels beyond the mask
                    // count as clear and take the background result.
                    const bool bit = mx >= 0 && my >= 0 && mx < m.Width && my < m.Height &&
                                     (m.Row(int(my))[mx >> 3] >> (7 - (mx & 7))) & 1;
                    if (!bit) d[i] = other[i];
                }
            }
            if (!direct) PackRow(target, int(y), a, n, d);
        });
    }
    // Reports the whole trimmed rectangle once all rows are written, not the separate spans.
    painter.Touched(box);
    return true;
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

namespace {

// Logical rectangle (x, y, w, h) as device x, y and signed sizes.
void DeviceExtent(TDeviceContext& dc, int x, int y, int w, int h, int& dx, int& dy, int& dw, int& dh) {
    // Converts both corners and subtracts, so an axis that the mapping flips comes out as a
    // negative size, which Blit reads as mirroring. The far corner is summed in 64 bits and
    // clamped before it goes back to int.
    const POINT a = dc.DevicePoint(x, y);
    const POINT b = dc.DevicePoint(int(ClampCoord(int64_t(x) + w)), int(ClampCoord(int64_t(y) + h)));
    dx = a.x;
    dy = a.y;
    dw = b.x - a.x;
    dh = b.y - a.y;
}

// Text and background colors come from the destination, and each color is resolved by the context
// it belongs to. Without a source context, the destination's background stands in for the
// source's.
TMonoRules RulesFor(TDeviceContext& dest, TDeviceContext* src) {
    TMonoRules r;
    r.Enabled = true;
    r.TextColor = dest.ResolveColor(dest.State.TextColor);
    r.BkColor = dest.ResolveColor(dest.State.BkColor);
    r.SourceBkColor = src ? src->ResolveColor(src->State.BkColor) : r.BkColor;
    return r;
}

// Common body of the four calls between device contexts. With "stretchable" false, ws and hs are
// ignored and the source takes the destination's logical size; the device sizes may still differ
// if the two contexts map coordinates differently.
BOOL StretchBltImpl(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop,
                    HBITMAP mask, int xm, int ym, bool masked, bool stretchable) {
    auto dest = DCOf(hdcDest);
    if (!dest) return FALSE;
    TBlitRequest q;
    DeviceExtent(*dest, x, y, w, h, q.DestX, q.DestY, q.DestW, q.DestH);
    q.RopFore = RopIndex(rop);
    // The top byte of a four-part operation is the one for clear mask bits: 0xAACC0020 gives 0xAA,
    // which leaves the destination as it is.
    q.RopBack = masked ? uint8_t((rop >> 24) & 0xFF) : q.RopFore;
    q.StretchMode = dest->State.StretchMode;
    std::shared_ptr<TBitmap> maskBitmap;
    // The request holds a bare pointer to the mask's surface, so this shared pointer has to live
    // until Blit returns. Masks must have one bit per pixel.
    if (masked && mask) {
        maskBitmap = BitmapOf(mask);
        if (!maskBitmap || maskBitmap->Surface.Format.Bpp != 1) return FALSE;
        q.Mask = &maskBitmap->Surface;
        q.MaskX = xm;
        q.MaskY = ym;
    }
    // The source handle is looked at only if an operation reads it, so a pattern fill works with a
    // null one.
    const bool needSource = RopUsesSource(q.RopFore) || (q.Mask && RopUsesSource(q.RopBack));
    std::shared_ptr<TDeviceContext> source;
    if (needSource) {
        source = DCOf(hdcSrc);
        if (!source || !source->Target()) return FALSE;
        int sx, sy, sw, sh;
        DeviceExtent(*source, xs, ys, stretchable ? ws : w, stretchable ? hs : h, sx, sy, sw, sh);
        q.Source = &source->Target()->Surface;
        // The source's origin is added here because Blit adds only the destination's.
        q.SrcX = sx + source->Origin.x;
        q.SrcY = sy + source->Origin.y;
        q.SrcW = sw;
        q.SrcH = sh;
        q.Rules = RulesFor(*dest, source.get());
    }
    return Blit(*dest, q) ? TRUE : FALSE;
}

// The pixels of a DIB given by header and bits: its own rows, or rows
// decoded from run-length data into `storage`.
bool DibSource(HDC hdc, const void* bits, const BITMAPINFO* info, UINT usage, TDibInfo& dib, TSurface& surface,
               std::vector<uint8_t>& storage) {
    // The context serves only to find a palette for the color table; without one the header is
    // parsed with a null palette.
    auto dc = DCOf(hdc);
    const std::vector<PALETTEENTRY>* palette = dc && dc->State.Palette ? &dc->State.Palette->Entries : nullptr;
    if (!bits || !ParseBitmapInfo(info, SIZE_MAX, usage, palette, dib)) return false;
    // Decoded rows live in "storage", so it must outlast the surface. An uncompressed DIB is not
    // copied: its surface points into the caller's bits.
    if (dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4) {
        return DecodeRle(dib, static_cast<const uint8_t*>(bits), size_t(dib.ImageBytes), storage, surface);
    }
    surface = DibSurface(dib, bits);
    return true;
}

// Hands a blit to the destination's recorder, when it has one.
void RecordBlit(HDC hdc, TMetaBlit blit, HDC source, HBITMAP mask = nullptr) {
    auto dc = DCOf(hdc);
    if (!dc || !dc->Recorder) return;
    // The record carries bare pointers, which these two shared pointers keep valid for the length
    // of the recorder's call.
    std::shared_ptr<TDeviceContext> src = source ? DCOf(source) : nullptr;
    std::shared_ptr<TBitmap> maskBitmap = mask ? BitmapOf(mask) : nullptr;
    blit.Source = src.get();
    blit.Mask = maskBitmap.get();
    dc->Recorder->Blit(*dc, blit);
}

// Keeps the caller's logical coordinates, not device ones. Rop holds whatever the record type
// needs: TransparentBlt puts its color there and AlphaBlend its packed blend settings.
TMetaBlit BlitCall(DWORD type, int x, int y, int w, int h, DWORD rop, int xs, int ys, int ws, int hs) {
    TMetaBlit b;
    b.Type = type;
    b.X = x;
    b.Y = y;
    b.W = w;
    b.H = h;
    b.Rop = rop;
    b.SrcX = xs;
    b.SrcY = ys;
    b.SrcW = ws;
    b.SrcH = hs;
    return b;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // Refused before recording, so an operation that wants a source leaves no record either.
    if (RopUsesSource(RopIndex(rop))) return FALSE;
    RecordBlit(hdc, BlitCall(EMR_BITBLT, x, y, width, height, rop, 0, 0, 0, 0), nullptr);
    return StretchBltImpl(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, nullptr, 0, 0, false, false);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    // Recording comes before drawing, so the recorder sees the source before this blit can change
    // it. A source that the operation does not read is left out of the record.
    RecordBlit(dest, BlitCall(EMR_BITBLT, x, y, width, height, rop, xSrc, ySrc, width, height),
               RopUsesSource(RopIndex(rop)) ? src : nullptr);
    return StretchBltImpl(dest, x, y, width, height, src, xSrc, ySrc, 0, 0, rop, nullptr, 0, 0, false, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                DWORD rop) {
    // Recorded under its own type, since here the source size may differ from the destination's,
    // while BitBlt repeats one size for both.
    RecordBlit(dest, BlitCall(EMR_STRETCHBLT, x, y, width, height, rop, xSrc, ySrc, srcWidth, srcHeight),
               RopUsesSource(RopIndex(rop)) ? src : nullptr);
    return StretchBltImpl(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop, nullptr, 0, 0, false,
                          true);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop4) {
    // Without a mask only the foreground operation remains; clearing the top byte removes the
    // background one.
    if (!mask) return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop4 & 0x00FFFFFF);
    TMetaBlit record = BlitCall(EMR_MASKBLT, x, y, width, height, rop4, xSrc, ySrc, width, height);
    record.MaskX = xMask;
    record.MaskY = yMask;
    RecordBlit(dest, record, src, mask);
    return StretchBltImpl(dest, x, y, width, height, src, xSrc, ySrc, 0, 0, rop4, mask, xMask, yMask, true, false);
}

// Returns the number of source rows asked for, even if clipping hid some of them, and 0 on
// failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = DCOf(hdc);
    if (!dc) return 0;
    if (dc->Recorder && bits && info) {
        TMetaBlit record =
                BlitCall(EMR_STRETCHDIBITS, xDest, yDest, destWidth, destHeight, rop, xSrc, ySrc, srcWidth, srcHeight);
        record.Info = info;
        record.Bits = bits;
        record.Usage = usage;
        dc->Recorder->Blit(*dc, record);
    }
    TDibInfo dib;
    TSurface source;
    std::vector<uint8_t> storage;
    // Decoding and stretching can run out of memory; callers expect a return value, so the
    // exception ends here as 0.
    try {
        if (!DibSource(hdc, bits, info, usage, dib, source, storage)) return 0;
        TBlitRequest q;
        DeviceExtent(*dc, xDest, yDest, destWidth, destHeight, q.DestX, q.DestY, q.DestW, q.DestH);
        q.RopFore = q.RopBack = RopIndex(rop);
        q.StretchMode = dc->State.StretchMode;
        q.Source = &source;
        q.SrcX = xSrc;
        q.SrcW = srcWidth;
        // The row start below turns over for bottom-up images: of 100 rows, ySrc 10 with height 20
        // starts at 100 - 10 - 20 = 70 from the top.
        q.SrcH = srcHeight;
        // A bottom-up DIB counts its rows from the bottom.
        q.SrcY = dib.TopDown ? ySrc : int(ClampCoord(int64_t(dib.Height) - ySrc - srcHeight));
        if (!Blit(*dc, q)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return srcHeight < 0 ? -srcHeight : srcHeight;
}

// Only the start point goes through the coordinate mapping; width and height are device pixels, so
// the image is never scaled. The result is the number of scans taken, or 0 on failure.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto dc = DCOf(hdc);
    // The sizes are unsigned, so this limit also makes the casts to int below exact.
    if (!dc || width > DWORD(kCoordLimit) || height > DWORD(kCoordLimit)) return 0;
    if (dc->Recorder && bits && info) {
        TMetaBlit record = BlitCall(EMR_SETDIBITSTODEVICE, xDest, yDest, int(width), int(height), SRCCOPY, xSrc, ySrc,
                                    int(width), int(height));
        record.Info = info;
        record.Bits = bits;
        record.Usage = usage;
        record.StartScan = startScan;
        record.Scans = lines;
        dc->Recorder->Blit(*dc, record);
    }
    TDibInfo dib;
    TSurface source;
    std::vector<uint8_t> storage;
    try {
        if (!DibSource(hdc, bits, info, usage, dib, source, storage)) return 0;
        const POINT origin = dc->DevicePoint(xDest, yDest);
        TBlitRequest q;
        q.RopFore = q.RopBack = 0xCC;
        q.Source = &source;
        q.DestX = origin.x;
        q.DestW = int(width);
        q.SrcX = xSrc;
        q.SrcW = int(width);
        const bool rle = dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4;
        // Run-length data is decoded as a whole image, so the caller's scan window is replaced by
        // all rows, and that count is returned.
        if (rle) {
            startScan = 0;
            lines = UINT(dib.Height);
        }
        if (lines == 0 || startScan >= UINT(dib.Height)) return 0;
        // Cuts the window at the image's end: 50 rows with startScan 40 and 20 lines leave 10.
        lines = UINT(std::min<uint64_t>(lines, uint64_t(dib.Height) - startScan));
        // Scans count from the bottom of a bottom-up DIB, and ySrc with them.
        const int64_t k0 = std::max<int64_t>(ySrc, startScan);
        // Scans k0 to k1 are both wanted and supplied. With ySrc 0, height 100, startScan 30 and
        // 20 lines they are 30 to 50. Bottom-up, that reads from buffer row 30 + 20 - 50 = 0 and
        // draws 100 - 50 = 50 rows below the origin; top-down, it draws 30 below. An empty range
        // draws nothing but still returns the line count.
        const int64_t k1 = std::min<int64_t>(int64_t(ySrc) + height, int64_t(startScan) + lines);
        if (k0 < k1) {
            if (!rle) {
                // Blit reads no source row at or past Height, so this keeps it within the scans
                // supplied.
                source.Height = int(lines);  // the buffer holds only these scans
            }
            const int64_t base = rle ? 0 : startScan;
            const int64_t rowsInBuffer = rle ? dib.Height : lines;
            if (dib.TopDown) {
                q.SrcY = int(k0 - base);
                q.DestY = int(ClampCoord(origin.y + (k0 - ySrc)));
            } else {
                q.SrcY = int(base + rowsInBuffer - k1);
                q.DestY = int(ClampCoord(origin.y + (int64_t(height) - (k1 - ySrc))));
            }
            q.SrcH = int(k1 - k0);
            q.DestH = q.SrcH;
            if (!Blit(*dc, q)) return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return int(lines);
}

BOOL TransparentBlt(HDC hdcDest, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
    // Recorded before the checks below, so a call that they refuse is recorded too.
    RecordBlit(hdcDest, BlitCall(EMR_TRANSPARENTBLT, x, y, width, height, transparent, xSrc, ySrc, srcWidth, srcHeight),
               hdcSrc);
    auto dest = DCOf(hdcDest);
    auto source = DCOf(hdcSrc);
    if (!dest || !source || !source->Target() || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    DeviceExtent(*dest, x, y, width, height, dx, dy, dw, dh);
    DeviceExtent(*source, xSrc, ySrc, srcWidth, srcHeight, sx, sy, sw, sh);
    sx += source->Origin.x;
    sy += source->Origin.y;
    const TSurface& src = source->Target()->Surface;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return FALSE;
    // Unlike Blit, which skips missing pixels, this refuses a source rectangle that reaches
    // outside the surface; the sampling below relies on that and has no bounds test.
    if (sx < 0 || sy < 0 || int64_t(sx) + sw > src.Width || int64_t(sy) + sh > src.Height) return FALSE;
    TPainter painter(*dest);
    if (!painter.Active()) return TRUE;
    const TSurface& target = painter.Target()->Surface;
    // At 24 bits and more only the low 24 bits are compared, so the top byte of a 32-bit pixel
    // does not keep it from matching.
    const uint32_t keyMask = src.Format.Bpp >= 24 ? 0x00FFFFFF : RawMask(src.Format.Bpp);
    // The key is turned into the source's raw format and compared before conversion, so only an
    // exact match is left out.
    const uint32_t key = ColorToRaw(src.Format, source->ResolveColor(transparent)) & keyMask;
    TConverter converter(src.Format, target.Format, RulesFor(*dest, source.get()));
    const int64_t left = int64_t(dx) + painter.Origin().x, top = int64_t(dy) + painter.Origin().y;
    const RECT clip = painter.ClipRegion().Bounds();
    const int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(top + dh, clip.bottom);
    const int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(left + dw, clip.right);
    if (x0 >= x1 || y0 >= y1) return TRUE;
    uint32_t* line = ScratchRow(7, size_t(sw));
    for (int64_t ty = y0; ty < y1; ++ty) {
        // Takes the row under the middle of the target row, measured from the unclipped top: 3
        // rows onto 6 read 0, 0, 1, 1, 2, 2. Columns are chosen the same way.
        const int srow = sy + int(((2 * (ty - top) + 1) * sh) / (2 * int64_t(dh)));
        UnpackRow(src, srow, sx, sw, line);
        painter.ClipRegion().ForEachSpan(int(ty), int(x0), int(x1), [&](int a, int b) {
            for (int tx = a; tx < b; ++tx) {
                const uint32_t v = line[((2 * (tx - left) + 1) * sw) / (2 * int64_t(dw))];
                if ((v & keyMask) == key) continue;
                WritePixel(target, tx, int(ty), converter.One(v));
            }
        });
    }
    painter.Touched(RECT{LONG(x0), LONG(y0), LONG(x1), LONG(y1)});
    return TRUE;
}

BOOL GdiTransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, UINT transparent) {
    return TransparentBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, transparent);
}

BOOL AlphaBlend(HDC hdcDest, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    // Packs the four bytes from the lowest up: AC_SRC_OVER with constant alpha 128 and
    // AC_SRC_ALPHA becomes 0x01800000.
    const DWORD packed = DWORD(blend.BlendOp) | DWORD(blend.BlendFlags) << 8 | DWORD(blend.SourceConstantAlpha) << 16 |
                         DWORD(blend.AlphaFormat) << 24;
    RecordBlit(hdcDest, BlitCall(EMR_ALPHABLEND, x, y, width, height, packed, xSrc, ySrc, srcWidth, srcHeight), hdcSrc);
    auto dest = DCOf(hdcDest);
    auto source = DCOf(hdcSrc);
    if (!dest || !source || !source->Target() || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0) return FALSE;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    DeviceExtent(*dest, x, y, width, height, dx, dy, dw, dh);
    DeviceExtent(*source, xSrc, ySrc, srcWidth, srcHeight, sx, sy, sw, sh);
    sx += source->Origin.x;
    sy += source->Origin.y;
    const TSurface& src = source->Target()->Surface;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // The pixel's alpha is read from bits 24 to 31, which only a 32-bit source has.
    if (perPixel && src.Format.Bpp != 32) return FALSE;
    if (dw < 0 || dh < 0 || sw < 0 || sh < 0) return FALSE;
    if (sx < 0 || sy < 0 || int64_t(sx) + sw > src.Width || int64_t(sy) + sh > src.Height) return FALSE;
    // Empty rectangles succeed here, after the range check, while TransparentBlt reports them as
    // failures.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;
    TPainter painter(*dest);
    if (!painter.Active()) return TRUE;
    const TSurface& target = painter.Target()->Surface;
    const uint32_t ca = blend.SourceConstantAlpha;
    const int64_t left = int64_t(dx) + painter.Origin().x, top = int64_t(dy) + painter.Origin().y;
    const RECT clip = painter.ClipRegion().Bounds();
    const int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(top + dh, clip.bottom);
    const int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(left + dw, clip.right);
    if (x0 >= x1 || y0 >= y1) return TRUE;
    // Multiplies two values of 0 to 255 as fractions of 255, rounded to the nearest: 255 times x
    // gives exactly x, and 128 times 128 gives 64.
    auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
    uint32_t* line = ScratchRow(7, size_t(sw));
    TColorMapper mapper(target.Format);
    for (int64_t ty = y0; ty < y1; ++ty) {
        const int srow = sy + int(((2 * (ty - top) + 1) * sh) / (2 * int64_t(dh)));
        UnpackRow(src, srow, sx, sw, line);
        painter.ClipRegion().ForEachSpan(int(ty), int(x0), int(x1), [&](int a, int b) {
            for (int tx = a; tx < b; ++tx) {
                const uint32_t v = line[((2 * (tx - left) + 1) * sw) / (2 * int64_t(dw))];
                const COLORREF sc = RawToColor(src.Format, v);
                // The pixel's alpha is scaled by the constant one: 64 with constant 128 gives 32,
                // so 223 parts of the destination remain.
                const uint32_t sa = perPixel ? mul(v >> 24, ca) : ca;
                // With constant alpha 128 and no pixel alpha, red 200 over 100 gives 100 + 50 =
                // 150. The cap at 255 below is needed for premultiplied sources whose color
                // exceeds their alpha.
                const uint32_t sr = mul(GetRValue(sc), ca), sg = mul(GetGValue(sc), ca), sb = mul(GetBValue(sc), ca);
                const uint32_t old = ReadPixel(target, tx, int(ty));
                const COLORREF dcol = RawToColor(target.Format, old);
                const uint32_t keep = 255 - sa;
                // Without per-pixel alpha the source counts as opaque, scaled by
                // the constant alpha; with it, the source is premultiplied.
                const uint32_t r =
                        std::min<uint32_t>(255, (perPixel ? sr : mul(GetRValue(sc), ca)) + mul(GetRValue(dcol), keep));
                const uint32_t g =
                        std::min<uint32_t>(255, (perPixel ? sg : mul(GetGValue(sc), ca)) + mul(GetGValue(dcol), keep));
                const uint32_t bl =
                        std::min<uint32_t>(255, (perPixel ? sb : mul(GetBValue(sc), ca)) + mul(GetBValue(dcol), keep));
                uint32_t raw = mapper.Map(RGB(BYTE(r), BYTE(g), BYTE(bl)));
                // Coverage adds up like the colors, so an opaque destination stays opaque: 128 +
                // 127 = 255. Other depths have no such byte.
                if (target.Format.Bpp == 32) raw |= std::min<uint32_t>(255, sa + mul(old >> 24, keep)) << 24;
                WritePixel(target, tx, int(ty), raw);
            }
        });
    }
    painter.Touched(RECT{LONG(x0), LONG(y0), LONG(x1), LONG(y1)});
    return TRUE;
}

BOOL GdiAlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, BLENDFUNCTION blend) {
    return AlphaBlend(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, blend);
}
