// Metrics of the font selected into a DC: text metrics, outline metrics,
// character widths, text extents, glyph indices, font tables, Unicode
// coverage and kerning pairs. Everything is in the DC's logical units.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/gdi/text_api.h"

using namespace vlx::platform::gdi;

namespace {

// The real font of a DC, with the font lock held for the caller's scope.
#define VLX_FONT_OR(fail)             \
    std::lock_guard lock(FontLock()); \
    auto dc = DCOf(hdc);              \
    if (!dc) return fail;             \
    std::shared_ptr<TRealFont> real;  \
    try {                             \
        real = RealFontOf(*dc);       \
    } catch (const std::bad_alloc&) { \
        return fail;                  \
    }                                 \
    if (!real) return fail

// Halves of a UTF-16 surrogate pair: high ones run from D800 to DBFF, low ones from DC00 to DFFF.
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Narrows a 64-bit sum to int by saturating, so a very long text reports the limit instead of
// wrapping round.
int Clamp(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The ABC widths of a glyph, unrounded.
void ExactAbc(TRealFont& real, uint32_t glyph, double& a, double& b, double& c) {
    const double advance = real.GlyphAdvanceExact(glyph);
    const TGlyphOutline* o = real.Face->Outline(glyph);
    // A glyph without an outline, such as a space, has no black box: the whole advance goes to c,
    // and the three widths still add up to it.
    if (!o || o->X.empty()) {
        a = 0;
        b = 0;
        c = advance;
        return;
    }
    // Negative when the outline starts left of the origin. Because c is the remainder, it too
    // turns negative when the glyph reaches past its advance.
    a = o->XMin * real.ScaleX;
    b = (o->XMax - o->XMin) * real.ScaleX + real.BoldExtra;
    c = advance - a - b;
}

// Rounds the two edges of the black box rather than its width, and lets C take up the difference,
// so that A + B + C equals the rounded advance. With a = 1.4, b = 5.3 and advance 8, the edges are
// 1 and 7, giving 1, 6 and 1; rounding b alone would give 5 and put the right edge at 6.
ABC RoundedAbc(TRealFont& real, uint32_t glyph) {
    double a, b, c;
    ExactAbc(real, glyph, a, b, c);
    const int advance = real.GlyphAdvance(glyph);
    // The clamp comes first because lround has no defined result for a value outside long's range.
    auto round = [](double v) { return int(std::lround(std::clamp(v, -double(kCoordLimit), double(kCoordLimit)))); };
    ABC abc;
    abc.abcA = round(a);
    const int right = round(a + b);
    abc.abcB = UINT(std::max(0, right - abc.abcA));
    abc.abcC = advance - abc.abcA - int(abc.abcB);
    return abc;
}

}  // namespace

// A null buffer asks for the length with its terminator. Otherwise the name is cut to fit: "Arial"
// with a count of 4 copies "Ari" and returns 4, terminator included.
int GetTextFaceW(HDC hdc, int count, LPWSTR faceName) {
    VLX_FONT_OR(0);
    const std::u16string& name = real->Face->M.Family;
    if (!faceName) return int(name.size()) + 1;
    if (count <= 0) return 0;
    const size_t n = std::min(name.size(), size_t(count) - 1);
    CopyName(std::u16string_view(name).substr(0, n), faceName, n + 1);
    return int(n) + 1;
}

int GetTextCharset(HDC hdc) {
    VLX_FONT_OR(DEFAULT_CHARSET);
    return real->Tm.tmCharSet;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    if (!metrics) return FALSE;
    VLX_FONT_OR(FALSE);
    *metrics = real->Tm;
    return TRUE;
}

// Answers by buffer size. No buffer returns the bytes needed; less than the structure returns 0;
// room for the structure but not the names returns the structure alone, with null name fields and
// the full size in otmSize; enough room returns everything.
UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* metrics) {
    VLX_FONT_OR(0);
    const TFaceMetrics& m = real->Face->M;
    // The order matches the slots filled below: family, face, style, full name. The face name and
    // the full name have the same text but are stored twice.
    const std::u16string* names[4] = {&m.Family, &m.FullName, &m.Style, &m.FullName};
    size_t total = sizeof(OUTLINETEXTMETRICW);
    for (const std::u16string* n : names) total += (n->size() + 1) * sizeof(WCHAR);
    if (!metrics || size == 0) return UINT(total);
    if (size < sizeof(OUTLINETEXTMETRICW)) return 0;
    const TRealFont& r = *real;
    OUTLINETEXTMETRICW o{};
    o.otmSize = UINT(total);
    o.otmTextMetrics = r.Tm;
    std::memcpy(&o.otmPanoseNumber, m.Panose, sizeof(o.otmPanoseNumber));
    o.otmfsSelection = m.FsSelection;
    o.otmfsType = m.FsType;
    o.otmsCharSlopeRise = m.CaretRise;
    o.otmsCharSlopeRun = m.CaretRun;
    o.otmItalicAngle = m.ItalicAngle;
    o.otmEMSquare = UINT(m.UnitsPerEm);
    o.otmAscent = r.Y(m.TypoAscender);
    o.otmDescent = r.Y(m.TypoDescender);
    // Unsigned fields stop at 0, since a negative value would turn into a huge one.
    o.otmLineGap = UINT(std::max(0, r.Y(m.TypoLineGap)));
    o.otmsCapEmHeight = UINT(std::max(0, r.Y(m.CapHeight)));
    o.otmsXHeight = UINT(std::max(0, r.Y(m.XHeight)));
    o.otmrcFontBox = RECT{r.X(m.XMin), r.Y(m.YMax), r.X(m.XMax), r.Y(m.YMin)};
    o.otmMacAscent = r.Y(m.HheaAscender);
    o.otmMacDescent = r.Y(m.HheaDescender);
    o.otmMacLineGap = UINT(std::max(0, r.Y(m.HheaLineGap)));
    o.otmusMinimumPPEM = UINT(m.LowestPpem);
    o.otmptSubscriptSize = POINT{r.X(m.SubXSize), r.Y(m.SubYSize)};
    o.otmptSubscriptOffset = POINT{r.X(m.SubXOffset), r.Y(m.SubYOffset)};
    o.otmptSuperscriptSize = POINT{r.X(m.SupXSize), r.Y(m.SupYSize)};
    o.otmptSuperscriptOffset = POINT{r.X(m.SupXOffset), r.Y(m.SupYOffset)};
    // At least one unit, so that a line does not vanish when a small font scales its thickness to
    // 0.
    o.otmsStrikeoutSize = UINT(std::max(1, r.Y(m.StrikeoutSize)));
    o.otmsStrikeoutPosition = r.Y(m.StrikeoutPosition);
    o.otmsUnderscoreSize = std::max(1, r.Y(m.UnderlineThickness));
    o.otmsUnderscorePosition = r.Y(m.UnderlinePosition);
    if (size < total) {
        std::memcpy(metrics, &o, sizeof(o));
        return UINT(sizeof(o));
    }
    auto* bytes = reinterpret_cast<uint8_t*>(metrics);
    size_t offset = sizeof(OUTLINETEXTMETRICW);
    LPSTR* slots[4] = {&o.otmpFamilyName, &o.otmpFaceName, &o.otmpStyleName, &o.otmpFullName};
    // The names follow the structure, and the pointer fields hold byte offsets from its start, not
    // addresses. The first is the structure's size; after the family "Arial", with its terminator,
    // the next lies 12 bytes further on.
    for (int i = 0; i < 4; ++i) {
        *slots[i] = reinterpret_cast<LPSTR>(uintptr_t(offset));
        const std::u16string& n = *names[i];
        const WCHAR zero = 0;
        if (!n.empty()) std::memcpy(bytes + offset, n.data(), n.size() * sizeof(WCHAR));
        std::memcpy(bytes + offset + n.size() * sizeof(WCHAR), &zero, sizeof(zero));
        offset += (n.size() + 1) * sizeof(WCHAR);
    }
    // Copied last because the loop fills the name offsets into the local structure.
    std::memcpy(metrics, &o, sizeof(o));
    return UINT(total);
}

BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths) {
    // The upper limit keeps the range within Unicode and also makes the loop end: with last at the
    // largest UINT, the counter would wrap to 0.
    if (!widths || last < first || last > 0x10FFFF) return FALSE;
    VLX_FONT_OR(FALSE);
    for (UINT c = first; c <= last; ++c) widths[c - first] = RoundedAbc(*real, real->Glyph(char32_t(c)));
    return TRUE;
}

BOOL GetCharABCWidthsI(HDC hdc, UINT first, UINT count, const WORD* glyphs, ABC* widths) {
    if (!widths) return FALSE;
    VLX_FONT_OR(FALSE);
    // With an array, its glyphs are measured and first is ignored; without one, count consecutive
    // glyph indices starting at first are.
    for (UINT i = 0; i < count; ++i) widths[i] = RoundedAbc(*real, glyphs ? glyphs[i] : first + i);
    return TRUE;
}

// Gives the widths before rounding, so they can differ slightly from those of GetCharABCWidthsW.
BOOL GetCharABCWidthsFloatW(HDC hdc, UINT first, UINT last, ABCFLOAT* widths) {
    if (!widths || last < first || last > 0x10FFFF) return FALSE;
    VLX_FONT_OR(FALSE);
    for (UINT c = first; c <= last; ++c) {
        double a, b, cc;
        ExactAbc(*real, real->Glyph(char32_t(c)), a, b, cc);
        widths[c - first] = ABCFLOAT{FLOAT(a), FLOAT(b), FLOAT(cc)};
    }
    return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths) {
    if (!widths || last < first || last > 0x10FFFF) return FALSE;
    VLX_FONT_OR(FALSE);
    for (UINT c = first; c <= last; ++c) widths[c - first] = real->Advance(char32_t(c));
    return TRUE;
}

BOOL GetCharWidthI(HDC hdc, UINT first, UINT count, const WORD* glyphs, INT* widths) {
    if (!widths) return FALSE;
    VLX_FONT_OR(FALSE);
    for (UINT i = 0; i < count; ++i) widths[i] = real->GlyphAdvance(glyphs ? glyphs[i] : first + i);
    return TRUE;
}

// Fills dx with running totals, fit with the number of UTF-16 units that lie within maxExtent, and
// size with the extent of the whole text. For advances 5, 5, 5 and a limit of 12, dx is 5, 10, 15,
// fit is 2 and the width is 15.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size) {
    if (count < 0 || (count > 0 && !text)) return FALSE;
    VLX_FONT_OR(FALSE);
    TRealFont& r = *real;
    int64_t extent = 0;
    int fitted = 0;
    // Once a character passes the limit, counting stops for good, even if a later negative advance
    // brings the total back under it.
    bool fitting = true;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        int advance;
        // The bounds test comes before the look at the next unit. A half without its partner falls
        // through and is measured as a single character.
        if (IsHigh(c) && i + 1 < count && IsLow(text[i + 1])) {
            // A surrogate pair: its advance goes to the first unit.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // For D83D DE00 the parts are 0x10000 + 0xF400 + 0x200, which is U+1F600.
            advance = r.Advance(cp);
            extent += advance;
            // Both units get the same total, so the second one adds no width of its own.
            if (dx) dx[i] = dx[i + 1] = Clamp(extent);
            if (fitting && extent <= maxExtent) {
                // The pair counts as two units or not at all, so a text cut at this count does not
                // split it.
                fitted += 2;
            } else {
                fitting = false;
            }
            ++i;
            continue;
        }
        advance = r.Advance(c);
        extent += advance;
        if (dx) dx[i] = Clamp(extent);
        if (fitting && extent <= maxExtent) {
            ++fitted;
        } else {
            fitting = false;
        }
    }
    if (fit) *fit = fitted;
    if (size) *size = SIZE{Clamp(extent), r.Tm.tmHeight};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    if (!size) return FALSE;
    // The limit of 0 has no effect here, because it bears only on the fit count, which is not
    // requested.
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentPointW(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    return GetTextExtentPoint32W(hdc, text, count, size);
}

BOOL GetTextExtentPointI(HDC hdc, const WORD* glyphs, int count, SIZE* size) {
    if (!size || count < 0 || (count > 0 && !glyphs)) return FALSE;
    VLX_FONT_OR(FALSE);
    int64_t extent = 0;
    for (int i = 0; i < count; ++i) extent += real->GlyphAdvance(glyphs[i]);
    *size = SIZE{Clamp(extent), real->Tm.tmHeight};
    return TRUE;
}

// Looks up each UTF-16 unit by itself, so a surrogate pair takes two entries.
DWORD GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, WORD* glyphs, DWORD flags) {
    if (count < 0 || (count > 0 && (!text || !glyphs))) return GDI_ERROR;
    VLX_FONT_OR(GDI_ERROR);
    for (int i = 0; i < count; ++i) {
        const uint32_t g = real->Glyph(text[i]);
        // Glyph 0 stands for a missing character. It is reported as 0xFFFF only on request;
        // otherwise the caller gets 0.
        glyphs[i] = g == 0 && (flags & GGI_MARK_NONEXISTING_GLYPHS) ? WORD(0xFFFF) : WORD(g);
    }
    return DWORD(count);
}

DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
    VLX_FONT_OR(GDI_ERROR);
    // The tag's characters come in memory order: 'cmap' is 0x70616D63.
    const uint32_t tag = (table & 0xFF) << 24 | (table & 0xFF00) << 8 | (table >> 8 & 0xFF00) | table >> 24;
    std::span<const uint8_t> data;
    std::vector<uint8_t> copy;
    const bool collection = real->Face->File().size() >= 4 && std::memcmp(real->Face->File().data(), "ttcf", 4) == 0;
    // A tag of 0 asks for the whole file. The 'ttcf' tag does so too, but only when the file
    // begins with that signature; otherwise it is looked up like any table.
    if (tag == 0 || (tag == TableTag('t', 't', 'c', 'f') && collection)) {
        data = real->Face->File();
    } else {
        try {
            if (!real->Face->Table(tag, copy)) return GDI_ERROR;
        } catch (const std::bad_alloc&) {
            return GDI_ERROR;
        }
        // The span only refers to the vector, which is declared outside this block so that it
        // lives until the bytes are copied out.
        data = copy;
    }
    // An offset equal to the length is valid and leaves 0 bytes; only one beyond it is an error.
    if (offset > data.size()) return GDI_ERROR;
    const size_t available = data.size() - offset;
    // A size query counts from the offset: a table of 100 bytes with offset 40 reports 60, and a
    // read of 80 bytes from there also returns 60.
    if (!buffer || size == 0) return DWORD(available);
    const size_t n = std::min<size_t>(size, available);
    if (n) std::memcpy(buffer, data.data() + offset, n);
    return DWORD(n);
}

// Merges the face's characters up to U+FFFF into runs, which relies on Unicodes giving them in
// ascending order. There is no buffer size parameter, so a caller first passes null to learn how
// many bytes to provide.
DWORD GetFontUnicodeRanges(HDC hdc, GLYPHSET* glyphSet) {
    VLX_FONT_OR(0);
    std::vector<WCRANGE> ranges;
    DWORD supported = 0;
    bool small = true;
    try {
        for (char32_t c : real->Face->Unicodes()) {
            if (c > 0xFFFF) break;
            ++supported;
            if (real->Face->Glyph(c) > 0xFF) small = false;
            // 0x41, 0x42, 0x43 and 0x61 become the runs {0x41, 3} and {0x61, 1}. The count is 16
            // bits wide, so a run at 0xFFFF is closed and a new one begun.
            if (!ranges.empty() && ranges.back().wcLow + ranges.back().cGlyphs == c && ranges.back().cGlyphs < 0xFFFF) {
                ++ranges.back().cGlyphs;
            } else {
                ranges.push_back(WCRANGE{WCHAR(c), 1});
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // GLYPHSET already declares one range, so room for one is counted even when there are none.
    const size_t bytes = offsetof(GLYPHSET, ranges) + std::max<size_t>(1, ranges.size()) * sizeof(WCRANGE);
    if (!glyphSet) return DWORD(bytes);
    glyphSet->cbThis = DWORD(bytes);
    glyphSet->flAccel = small ? GS_8BIT_INDICES : 0;
    glyphSet->cGlyphsSupported = supported;
    glyphSet->cRanges = DWORD(ranges.size());
    auto* out = reinterpret_cast<uint8_t*>(glyphSet) + offsetof(GLYPHSET, ranges);
    if (!ranges.empty()) std::memcpy(out, ranges.data(), ranges.size() * sizeof(WCRANGE));
    return DWORD(bytes);
}

DWORD GetKerningPairsW(HDC hdc, DWORD count, KERNINGPAIR* pairs) {
    VLX_FONT_OR(0);
    // The face's pairs are of its own characters, not of the Symbol codes
    // drawn with its glyphs.
    if (real->SymbolEncoding != kNoSymbolEncoding) return 0;
    const std::vector<KERNINGPAIR>* all = nullptr;
    try {
        all = &real->Face->CharKerning();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Without a buffer the result is the number of pairs, not of bytes.
    if (!pairs || count == 0) return DWORD(all->size());
    const size_t n = std::min<size_t>(count, all->size());
    for (size_t i = 0; i < n; ++i) {
        pairs[i] = (*all)[i];
        // Scaled in the caller's copy, so the face's own list stays in font units for other sizes.
        pairs[i].iKernAmount = real->X((*all)[i].iKernAmount);
    }
    return DWORD(n);
}
