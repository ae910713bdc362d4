// Pixel formats: raw values, colours, rows, and the raster-operation table.

#include "platform/gdi/pixels.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace vlx::platform::gdi {

// Converts between stored pixels and colours, moves rows in and out of surfaces, and supplies the
// routines that combine rows. Work passes through 32-bit raw values: UnpackRow widens pixels of
// whatever depth, a routine from the raster-operation table combines them, and PackRow narrows
// them back. Depths up to 8 bits go through a colour table, the others through channel masks or
// the fixed blue, green, red layout. The row functions do no clipping, so callers must keep
// coordinates inside the surface. Scratch rows are kept per thread and reused.
bool operator==(const TPixelFormat& a, const TPixelFormat& b) {
    if (a.Bpp != b.Bpp || a.MonoDdb != b.MonoDdb) return false;
    // Masks matter at these depths only; two 24-bit formats are equal whatever their masks hold.
    if (a.Bpp == 16 || a.Bpp == 32)
        return a.Masks[0] == b.Masks[0] && a.Masks[1] == b.Masks[1] && a.Masks[2] == b.Masks[2];
    if (a.Bpp <= 8) {
        if (a.Colors.size() != b.Colors.size()) return false;
        for (size_t i = 0; i < a.Colors.size(); ++i) {
            const RGBQUAD &x = a.Colors[i], &y = b.Colors[i];
            // The reserved byte is left out of the comparison.
            if (x.rgbRed != y.rgbRed || x.rgbGreen != y.rgbGreen || x.rgbBlue != y.rgbBlue) return false;
        }
    }
    return true;
}

namespace {

// A channel of `mask` widened to 8 bits by repeating its high bits.
uint32_t Extract(uint32_t raw, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t v = (raw & mask) >> shift;
    // A wider channel loses its low bits: 1023 in ten bits becomes 255.
    if (bits >= 8) return v >> (bits - 8);
    uint32_t out = 0;
    int have = 0;
    // Five bits 10110 (22) are repeated to 1011010110 (726), and dropping the two extra bits gives
    // 181. Repeating rather than padding with zeros makes a full channel, 31, come out as 255.
    while (have < 8) {
        out = (out << bits) | v;
        have += bits;
    }
    return out >> (have - 8);
}

// The reverse of Extract, keeping the high bits: 181 goes back to 22 in a five-bit channel, so
// colours read from a 16-bit surface can be stored again unchanged. The mask's bits must be
// contiguous for both functions.
uint32_t Insert(uint32_t c8, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t v = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
    return (v << shift) & mask;
}

}  // namespace

COLORREF RawToColor(const TPixelFormat& f, uint32_t raw) {
    if (f.Bpp <= 8) {
        // An index beyond the table reads as black.
        if (raw >= f.Colors.size()) return 0;
        const RGBQUAD& q = f.Colors[raw];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Raw values hold red in the high byte and COLORREF holds it in the low one, so 0x112233
    // becomes red 0x11, green 0x22, blue 0x33.
    if (f.Bpp == 24 || f.IsStandard32()) return RGB(BYTE(raw >> 16), BYTE(raw >> 8), BYTE(raw));
    return RGB(BYTE(Extract(raw, f.Masks[0])), BYTE(Extract(raw, f.Masks[1])), BYTE(Extract(raw, f.Masks[2])));
}

uint32_t NearestIndex(const std::vector<RGBQUAD>& colors, COLORREF color) {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    uint32_t best = 0;
    // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
    // entry is always taken.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i) {
        const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals. In the default 256-entry
        // table white therefore maps to 225, the corner of the cube, and not to 255. An empty
        // table gives 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = uint32_t(i);
            if (d == 0) break;
        }
    }
    return best;
}

uint32_t ColorToRaw(const TPixelFormat& f, COLORREF color) {
    color &= 0x00FFFFFF;
    if (f.Bpp <= 8) return NearestIndex(f.Colors, color);
    const uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (f.Bpp == 24 || f.IsStandard32()) return r << 16 | g << 8 | b;
    return Insert(r, f.Masks[0]) | Insert(g, f.Masks[1]) | Insert(b, f.Masks[2]);
}

// Only the format's address is kept, so the format must outlive the mapper and its colours must
// not change once mapping has begun. Deeper formats get no cache, as their conversion is plain
// arithmetic.
TColorMapper::TColorMapper(const TPixelFormat& format) : Format_(format) {
    if (format.Bpp <= 8) Cache_.assign(4096, 0);
}

uint32_t TColorMapper::Map(COLORREF color) {
    color &= 0x00FFFFFF;
    if (Cache_.empty()) return ColorToRaw(Format_, color);
    // Folds the upper bits into a 12-bit slot: 0x123456 gives 0x456 ^ 0x123 ^ 0x1 = 0x574.
    const uint32_t slot = (color ^ (color >> 12) ^ (color >> 20)) & 0xFFF;
    // Adding one keeps black from matching a slot that is still zero.
    const uint64_t key = uint64_t(color) + 1;
    if ((Cache_[slot] >> 32) == key) return uint32_t(Cache_[slot]);
    const uint32_t raw = ColorToRaw(Format_, color);
    // Colours that share a slot simply replace each other, which costs a new search but never a
    // wrong answer.
    Cache_[slot] = key << 32 | raw;
    return raw;
}

uint32_t ReadPixel(const TSurface& s, int x, int y) {
    uint32_t v;
    UnpackRow(s, y, x, 1, &v);
    return v;
}

void WritePixel(const TSurface& s, int x, int y, uint32_t raw) { PackRow(s, y, x, 1, &raw); }

void UnpackRow(const TSurface& s, int y, int x0, int n, uint32_t* out) {
    const uint8_t* row = s.Row(y);
    switch (s.Format.Bpp) {
        case 32: std::memcpy(out, row + size_t(x0) * 4, size_t(n) * 4); return;
        case 24: {
            const uint8_t* p = row + size_t(x0) * 3;
            // Bytes lie in memory as blue, green, red, so red ends up in bits 16 to 23.
            for (int i = 0; i < n; ++i, p += 3) out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            return;
        }
        case 16: {
            const uint8_t* p = row + size_t(x0) * 2;
            for (int i = 0; i < n; ++i, p += 2) out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            return;
        }
        case 8: {
            const uint8_t* p = row + x0;
            for (int i = 0; i < n; ++i) out[i] = p[i];
            return;
        }
        case 4:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                const uint8_t byte = row[x >> 1];
                // The left pixel of a pair sits in the high half: x = 5 is the low half of byte 2.
                out[i] = (x & 1) ? byte & 0x0F : byte >> 4;
            }
            return;
        case 1:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 5.
                out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
            return;
        // An unsupported depth reads as zeros, so the caller's buffer is still filled.
        default: std::memset(out, 0, size_t(n) * 4); return;
    }
}

void PackRow(const TSurface& s, int y, int x0, int n, const uint32_t* in) {
    uint8_t* row = s.Row(y);
    switch (s.Format.Bpp) {
        case 32: std::memcpy(row + size_t(x0) * 4, in, size_t(n) * 4); return;
        case 24: {
            uint8_t* p = row + size_t(x0) * 3;
            for (int i = 0; i < n; ++i, p += 3) {
                // Bits above the pixel's depth are dropped here and in the narrower cases, so
                // raster operations need not mask their results.
                p[0] = uint8_t(in[i]);
                p[1] = uint8_t(in[i] >> 8);
                p[2] = uint8_t(in[i] >> 16);
            }
            return;
        }
        case 16: {
            uint8_t* p = row + size_t(x0) * 2;
            for (int i = 0; i < n; ++i, p += 2) {
                p[0] = uint8_t(in[i]);
                p[1] = uint8_t(in[i] >> 8);
            }
            return;
        }
        case 8: {
            uint8_t* p = row + x0;
            for (int i = 0; i < n; ++i) p[i] = uint8_t(in[i]);
            return;
        }
        case 4:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                uint8_t& byte = row[x >> 1];
                const uint8_t v = uint8_t(in[i] & 0x0F);
                // The other half of the byte belongs to a neighbouring pixel and must survive.
                byte = (x & 1) ? uint8_t((byte & 0xF0) | v) : uint8_t((byte & 0x0F) | (v << 4));
            }
            return;
        case 1:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                uint8_t& byte = row[x >> 3];
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                byte = (in[i] & 1) ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
            }
            return;
        default: return;
    }
}

// ---- raster operations

namespace {

// Every three-operand code as its sum of minterms: bit (P*4 + S*2 + D) of
// the code byte says what P, S and D give. The compiler folds the terms.
template <unsigned R>
void RopRowT(uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t P = p[i], S = s[i], D = d[i];
        uint32_t r = 0;
        // One term for each set bit of R. Code 0xCC has bits 2, 3, 6 and 7 set, exactly the four
        // terms containing S, so together they reduce to S.
        if constexpr ((R & 0x01) != 0) r |= ~P & ~S & ~D;
        if constexpr ((R & 0x02) != 0) r |= ~P & ~S & D;
        if constexpr ((R & 0x04) != 0) r |= ~P & S & ~D;
        if constexpr ((R & 0x08) != 0) r |= ~P & S & D;
        if constexpr ((R & 0x10) != 0) r |= P & ~S & ~D;
        if constexpr ((R & 0x20) != 0) r |= P & ~S & D;
        if constexpr ((R & 0x40) != 0) r |= P & S & ~D;
        if constexpr ((R & 0x80) != 0) r |= P & S & D;
        d[i] = r;
    }
}

// The common codes written out.
void RopSrcCopy(uint32_t* d, const uint32_t* s, const uint32_t*, int n) { std::memcpy(d, s, size_t(n) * 4); }
void RopPatCopy(uint32_t* d, const uint32_t*, const uint32_t* p, int n) { std::memcpy(d, p, size_t(n) * 4); }
void RopDstInvert(uint32_t* d, const uint32_t*, const uint32_t*, int n) {
    // Also sets bits above the depth of a narrow pixel; PackRow discards them.
    for (int i = 0; i < n; ++i) d[i] = ~d[i];
}
void RopPatInvert(uint32_t* d, const uint32_t*, const uint32_t* p, int n) {
    for (int i = 0; i < n; ++i) d[i] ^= p[i];
}
void RopSrcInvert(uint32_t* d, const uint32_t* s, const uint32_t*, int n) {
    for (int i = 0; i < n; ++i) d[i] ^= s[i];
}
void RopSrcAnd(uint32_t* d, const uint32_t* s, const uint32_t*, int n) {
    for (int i = 0; i < n; ++i) d[i] &= s[i];
}
void RopSrcPaint(uint32_t* d, const uint32_t* s, const uint32_t*, int n) {
    for (int i = 0; i < n; ++i) d[i] |= s[i];
}
void RopNop(uint32_t*, const uint32_t*, const uint32_t*, int) {}

template <size_t... I>
constexpr auto MakeTable(std::index_sequence<I...>) {
    // Instantiates the general routine for each code, so the table has no empty entry and a byte
    // can index it unchecked.
    return std::array<TRopRow, sizeof...(I)>{&RopRowT<unsigned(I)>...};
}

const std::array<TRopRow, 256> kRopTable = [] {
    auto t = MakeTable(std::make_index_sequence<256>());
    t[0xCC] = &RopSrcCopy;
    t[0xF0] = &RopPatCopy;
    t[0x55] = &RopDstInvert;
    t[0x5A] = &RopPatInvert;
    t[0x66] = &RopSrcInvert;
    t[0x88] = &RopSrcAnd;
    t[0xEE] = &RopSrcPaint;
    t[0xAA] = &RopNop;
    return t;
}();

}  // namespace

TRopRow RopRow(uint8_t rop3) { return kRopTable[rop3]; }

uint8_t Rop2ToRop3(int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
    // R2 codes count from 1, and the code less one is the truth table of pen and destination.
    // R2_XORPEN is 7, so truth is 0110; spread over both values of S it gives 0x5A, the pattern
    // inversion. R2_COPYPEN gives 0xF0.
    const unsigned truth = unsigned(rop2 - 1);  // bit (P*2 + D)
    uint8_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned P = (i >> 2) & 1, D = i & 1;
        if ((truth >> (P * 2 + D)) & 1) r = uint8_t(r | (1u << i));
    }
    return r;
}

// Row numbers run from 0 to 7. The contents are whatever the last user left, and a later request
// for the same row with a larger size may move the buffer, so nested users need different numbers.
uint32_t* ScratchRow(int which, size_t n) {
    thread_local std::vector<uint32_t> rows[8];
    std::vector<uint32_t>& v = rows[which];
    if (v.size() < n) v.resize(n);
    return v.data();
}

TPixelFormat Format32() { return TPixelFormat{}; }

TPixelFormat FormatMonoDdb() {
    TPixelFormat f;
    f.Bpp = 1;
    f.MonoDdb = true;
    f.Colors = DefaultColorTable(1);
    return f;
}

std::vector<RGBQUAD> DefaultColorTable(int bpp) {
    // Takes red first although RGBQUAD stores blue first.
    auto q = [](BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; };
    std::vector<RGBQUAD> t;
    if (bpp == 1) {
        t = {q(0, 0, 0), q(255, 255, 255)};
    } else if (bpp == 4) {
        t = {q(0, 0, 0),     q(128, 0, 0),     q(0, 128, 0),     q(128, 128, 0),  q(0, 0, 128), q(128, 0, 128),
             q(0, 128, 128), q(128, 128, 128), q(192, 192, 192), q(255, 0, 0),    q(0, 255, 0), q(255, 255, 0),
             q(0, 0, 255),   q(255, 0, 255),   q(0, 255, 255),   q(255, 255, 255)};
    } else if (bpp == 8) {
        // The twenty static colours around a 6 x 6 x 6 cube and a grey ramp.
        t = {q(0, 0, 0),     q(128, 0, 0),   q(0, 128, 0),     q(128, 128, 0),   q(0, 0, 128),
             q(128, 0, 128), q(0, 128, 128), q(192, 192, 192), q(192, 220, 192), q(166, 202, 240)};
        // Cube entries start at index 10, at 10 + 36r + 6g + b: steps 1, 2, 3 give index 61, the
        // colour (51, 102, 153).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) t.push_back(q(BYTE(r * 51), BYTE(g * 51), BYTE(b * 51)));
        // Greys run from 12 to 242, leaving out black and white, which the table has already.
        for (int i = 1; i <= 20; ++i) {
            const BYTE v = BYTE(i * 255 / 21);
            t.push_back(q(v, v, v));
        }
        // These ten bring the total to 10 + 216 + 20 + 10 = 256 entries.
        const RGBQUAD tail[] = {q(255, 251, 240), q(160, 160, 164), q(128, 128, 128), q(255, 0, 0),   q(0, 255, 0),
                                q(255, 255, 0),   q(0, 0, 255),     q(255, 0, 255),   q(0, 255, 255), q(255, 255, 255)};
        t.insert(t.end(), std::begin(tail), std::end(tail));
    }
    return t;
}

}  // namespace vlx::platform::gdi
