// Logical fonts: creation, realization at a size, what GetObject reports,
// stock fonts, enumeration of the installed families and fonts added by
// the process.

#include "platform/gdi/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform::gdi {
namespace {

// Code-page bits of a font signature and the character sets they stand for.
struct TCharsetBit {
    // The bit is used as a shift count on the 32-bit fsCsb[0] in FaceCharsets, so an entry here
    // must lie between 0 and 31.
    int Bit;
    BYTE Charset;
    const char16_t* Script;
};
// The order matters: FaceCharsets reports sets in table order and RealizedCharset falls back to
// the first of them, so a face with both the ANSI and the Greek bit defaults to ANSI_CHARSET.
constexpr TCharsetBit kCharsetBits[] = {
        {0, ANSI_CHARSET, u"Western"},          {1, EASTEUROPE_CHARSET, u"Central European"},
        {2, RUSSIAN_CHARSET, u"Cyrillic"},      {3, GREEK_CHARSET, u"Greek"},
        {4, TURKISH_CHARSET, u"Turkish"},       {5, HEBREW_CHARSET, u"Hebrew"},
        {6, ARABIC_CHARSET, u"Arabic"},         {7, BALTIC_CHARSET, u"Baltic"},
        {8, VIETNAMESE_CHARSET, u"Vietnamese"}, {16, THAI_CHARSET, u"Thai"},
        {17, SHIFTJIS_CHARSET, u"Japanese"},    {18, GB2312_CHARSET, u"CHINESE_GB2312"},
        {19, HANGUL_CHARSET, u"Hangul"},        {20, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
        {21, JOHAB_CHARSET, u"Hangul(Johab)"},  {31, SYMBOL_CHARSET, u"Symbol"},
};

const char16_t* ScriptName(BYTE charset) {
    for (const TCharsetBit& b : kCharsetBits)
        if (b.Charset == charset) return b.Script;
    return u"";
}

// Metrics stay within the drawing layer's coordinate range, so that sums of
// a few of them cannot overflow.
int Round(double v) {
    // NaN is the one value unequal to itself. It would pass through clamp unchanged, and lround
    // has no defined result for it.
    if (!(v == v)) return 0;
    return int(std::lround(std::clamp(v, -double(kCoordLimit), double(kCoordLimit))));
}

// Ems beyond this are refused as nonsense (logical units).
constexpr double kMaxEm = double(1 << 22);

// Folds A to Z and leaves other letters as they are, so face names that differ in the case of an
// accented letter do not match.
std::u16string LowerAscii(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
}

// The Symbol encoding from 0x20 to 0xFF, as Unicode (0: undefined). The
// extension pieces of radicals, arrows and brackets go to the Unicode pieces
// of the same shape.
// clang-format off
constexpr char16_t kSymbolEncoding[0xE0] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80, 0x90
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};
// clang-format on

}  // namespace

// Accepts a plain code or the same code in the 0xF000 block that symbol fonts use. For example
// 0xF041 becomes 0x41, which selects entry 0x21 of the table, 0x0391. Codes outside 0x20 to 0xFF
// give 0, the same answer as an undefined slot.
char32_t SymbolEncodingToUnicode(char32_t c) {
    if (c >= 0xF020 && c <= 0xF0FF) c -= 0xF000;
    return c >= 0x20 && c <= 0xFF ? char32_t(kSymbolEncoding[c - 0x20]) : 0;
}

char32_t WingdingsEncodingToUnicode(char32_t c) {
    // The Wingdings codes that documents use for bullets and marks, by code.
    struct TPair {
        uint8_t Code;
        char16_t Unicode;
    };
    // Keep the entries in ascending order of Code, since the lookup below is a binary search.
    static constexpr TPair kWingdings[] = {
            {0x4A, 0x263A}, {0x4C, 0x2639}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1},
            {0x70, 0x25FB}, {0x71, 0x2751}, {0x72, 0x2752}, {0x73, 0x2B27}, {0x74, 0x29EB}, {0x75, 0x25C6},
            {0x76, 0x2756}, {0x77, 0x2B25}, {0x9F, 0x2022}, {0xA1, 0x25CB}, {0xA7, 0x25AA}, {0xA8, 0x25FB},
            {0xD8, 0x27A2}, {0xE0, 0x2192}, {0xE8, 0x2794}, {0xF0, 0x21E8}, {0xFB, 0x2717}, {0xFC, 0x2713},
            {0xFD, 0x2612}, {0xFE, 0x2611},
    };
    if (c >= 0xF020 && c <= 0xF0FF) c -= 0xF000;
    if (c < 0x20 || c > 0xFF) return 0;
    // lower_bound finds the first entry not below c, so the code must still be compared: 0x4B
    // lands on the entry for 0x4C and gives 0, while 0xFC finds 0x2713.
    const TPair* it = std::lower_bound(std::begin(kWingdings), std::end(kWingdings), c,
                                       [](const TPair& p, char32_t code) { return p.Code < code; });
    return it != std::end(kWingdings) && it->Code == c ? char32_t(it->Unicode) : 0;
}

char32_t SymbolFaceCharToUnicode(std::u16string_view faceName, char32_t c) {
    // The whole name must match apart from ASCII case, so a longer name that merely begins with
    // one of these two gets no mapping.
    const std::u16string name = LowerAscii(std::u16string(faceName));
    if (name == u"symbol") return SymbolEncodingToUnicode(c);
    if (name == u"wingdings") return WingdingsEncodingToUnicode(c);
    return 0;
}

// ---- metrics of a face at a size

BYTE RealizedCharset(const TFaceMetrics& m, BYTE requested) {
    // A symbol face ignores the requested set. For other faces the request is honoured only if the
    // signature covers it; otherwise the first covered set is reported.
    if (m.Symbol) return SYMBOL_CHARSET;
    const std::vector<BYTE> sets = FaceCharsets(m);
    if (requested != DEFAULT_CHARSET && std::find(sets.begin(), sets.end(), requested) != sets.end()) return requested;
    return sets.empty() ? ANSI_CHARSET : sets.front();
}

std::vector<BYTE> FaceCharsets(const TFaceMetrics& m) {
    std::vector<BYTE> out;
    if (m.Symbol) {
        out.push_back(SYMBOL_CHARSET);
        return out;
    }
    // Several bits may be set: a value of 0x5 has bits 0 and 2 and yields ANSI_CHARSET, then
    // RUSSIAN_CHARSET.
    for (const TCharsetBit& b : kCharsetBits)
        if (m.Signature.fsCsb[0] & (1u << b.Bit)) out.push_back(b.Charset);
    // Keeps the result from being empty, so that a face with none of the known bits is still
    // enumerated once, as ANSI.
    if (out.empty()) out.push_back(ANSI_CHARSET);
    return out;
}

TEXTMETRICW ComputeTextMetrics(const TFaceMetrics& m, const LOGFONTW& lf, double em, double scaleX, bool synthBold,
                               bool synthItalic) {
    // Vertical metrics scale with the em alone. Widths use scaleX, which the caller may have
    // stretched for lfWidth.
    const double sy = em / m.UnitsPerEm;
    TEXTMETRICW tm{};
    tm.tmAscent = Round(m.WinAscent * sy);
    tm.tmDescent = Round(m.WinDescent * sy);
    // Adds the rounded parts rather than rounding the sum, so that height is exactly ascent plus
    // descent. With 2048 units per em, ascent 1854, descent 434 and em 16, the parts are 14 and 3
    // and the height is 17, although 2288 units alone would round to 18.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The part of the cell beyond the em, 17 - 16 = 1 in the example above; a cell smaller than
    // the em gives 0.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - Round(em));
    const int cell = m.WinAscent + m.WinDescent;
    // The hhea descender is normally negative, so subtracting it adds to the line. With 1854, -434
    // and a gap of 67 the line is 2355 units; against a cell of 2288 the 67 left over scale to
    // 0.52 and round to 1.
    const int hheaLine = m.HheaAscender - m.HheaDescender + m.HheaLineGap;
    tm.tmExternalLeading = std::max(0, Round((hheaLine - cell) * sy));
    // Widths are at least 1, even at tiny sizes where they would round to 0.
    tm.tmAveCharWidth = std::max(1, Round(m.AvgCharWidth * scaleX));
    tm.tmMaxCharWidth = std::max(1, Round(m.MaxAdvance * scaleX));
    tm.tmWeight = synthBold ? FW_BOLD : m.Weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = m.Symbol ? 0x20 : std::max<WCHAR>(0x20, m.FirstChar);
    tm.tmLastChar = m.LastChar;
    tm.tmDefaultChar = m.DefaultChar ? m.DefaultChar : WCHAR(0x1F);
    tm.tmBreakChar = m.BreakChar;
    tm.tmItalic = (m.Italic || synthItalic) ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    // TMPF_FIXED_PITCH has the reverse of its apparent meaning in the Windows API: the bit is set
    // for variable pitch, hence the inverted test.
    tm.tmPitchAndFamily =
            BYTE((m.FixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | (m.Cff ? 0 : TMPF_TRUETYPE) | m.FamilyBits);
    tm.tmCharSet = RealizedCharset(m, lf.lfCharSet);
    return tm;
}

// ---- real fonts

TRealFont::TRealFont(std::shared_ptr<TFace> face, const LOGFONTW& logFont, double em, const TFaceChoice& choice)
    : Face(std::move(face)), Log(logFont), Em(em) {
    // The parameter has been moved into the member by now, so only Face may be used from here on.
    // It must not be null.
    const TFaceMetrics& m = Face->M;
    ScaleY = em / m.UnitsPerEm;
    ScaleX = ScaleY;
    // A positive lfWidth asks for an average character width and stretches only the horizontal
    // scale. Zero or negative keeps the natural proportions.
    if (logFont.lfWidth > 0) {
        const double natural = m.AvgCharWidth * ScaleY;
        // With a natural average width of 8 and lfWidth 12, ScaleX becomes 1.5 times ScaleY. The
        // ratio stops at 100.
        if (natural > 0) ScaleX = ScaleY * std::min(100.0, logFont.lfWidth / natural);
    }
    SynthBold = choice.SynthBold;
    SynthItalic = choice.SynthItalic;
    // Extra advance per glyph for emboldening, in logical units: 1 for an em of 48.
    BoldExtra = SynthBold ? em / 48 : 0;
    Tm = ComputeTextMetrics(m, logFont, em, ScaleX, SynthBold, SynthItalic);
    // The encoding follows the name that was asked for, not the face that was found. It matters
    // when a request for one of these fonts is met by an ordinary Unicode face; a real symbol face
    // takes the codes directly.
    const std::u16string asked = LowerAscii(FaceNameOf(logFont));
    SymbolEncoding = m.Symbol                ? kNoSymbolEncoding
                     : asked == u"symbol"    ? kSymbolFontEncoding
                     : asked == u"wingdings" ? kWingdingsEncoding
                                             : kNoSymbolEncoding;
}

int TRealFont::X(double units) const { return Round(units * ScaleX); }
int TRealFont::Y(double units) const { return Round(units * ScaleY); }

// BoldExtra is added after scaling, so a stretch through lfWidth does not widen it.
double TRealFont::GlyphAdvanceExact(uint32_t glyph) { return Face->AdvanceUnits(glyph) * ScaleX + BoldExtra; }

// Each glyph is rounded by itself, so a sum of these can differ from the rounded exact sum: three
// advances of 10.4 give 30 here but 31 when summed first.
int TRealFont::GlyphAdvance(uint32_t glyph) { return Round(GlyphAdvanceExact(glyph)); }

uint32_t TRealFont::Glyph(char32_t c) {
    // A code the encoding leaves undefined keeps the face's own glyph; one
    // whose character the face lacks has none (the face's glyph for the code
    // would show another character).
    if (SymbolEncoding == kSymbolFontEncoding) {
        if (const char32_t u = SymbolEncodingToUnicode(c)) return Face->Glyph(u);
    } else if (SymbolEncoding == kWingdingsEncoding) {
        // A picture without a Unicode counterpart shows as missing rather
        // than as the letter of its code.
        if (const char32_t u = WingdingsEncodingToUnicode(c)) return Face->Glyph(u);
        if ((c >= 0x20 && c <= 0xFF) || (c >= 0xF020 && c <= 0xF0FF)) return 0;
    }
    // Reached with no encoding in force, for Symbol codes without a mapping, and for characters
    // outside the code ranges of Wingdings.
    return Face->Glyph(c);
}

// Caches rounded advances in pages of 256 characters, filled on first use: 0x0416 is slot 0x16 of
// page 4. The cache needs no invalidation while the face, scales and encoding stay as the
// constructor set them.
int TRealFont::Advance(char32_t c) {
    // Characters beyond the 16-bit range bypass the cache, which has 256 pages. Calling the face
    // directly loses nothing, because neither symbol encoding maps codes this high.
    if (c >= 0x10000) return GlyphAdvance(Face->Glyph(c));
    if (Pages_.empty()) Pages_.resize(256);
    auto& page = Pages_[c >> 8];
    if (!page) {
        page = std::make_unique<std::array<int32_t, 256>>();
        const char32_t base = c & ~char32_t(0xFF);
        for (char32_t i = 0; i < 256; ++i) (*page)[i] = GlyphAdvance(Glyph(base + i));
    }
    return (*page)[c & 0xFF];
}

// Relies on the face's pairs being sorted by first glyph and then by second, the order the
// comparison below uses.
int TRealFont::Kerning(uint32_t first, uint32_t second) {
    const std::vector<TGlyphKern>& pairs = Face->Kerning();
    const TGlyphKern key{uint16_t(first), uint16_t(second), 0};
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const TGlyphKern& a, const TGlyphKern& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    // Compares the full glyph numbers, not the 16-bit ones in the key, so a number above 0xFFFF
    // cannot pick up the pair of its truncated value.
    if (it == pairs.end() || it->First != first || it->Second != second) return 0;
    return X(it->Amount);
}

// ---- logical fonts

int TFont::Describe(int size, void* buffer) const {
    // A null buffer asks for the size needed, whatever size was passed. Otherwise the return value
    // is the number of bytes copied, and a short buffer receives just the start of the structure.
    if (!buffer) return int(sizeof(LOGFONTW));
    if (size <= 0) return 0;
    const int n = std::min<int>(size, int(sizeof(LOGFONTW)));
    std::memcpy(buffer, &Log, size_t(n));
    return n;
}

// Realizes the font at a height in logical units, reusing earlier results. The sign is part of the
// cache key, since it changes the meaning: negative gives the em height, positive the cell height.
// Failures return null and are not cached, so a later call tries again.
std::shared_ptr<TRealFont> TFont::Real(double height) {
    const uint64_t generation = FontGeneration();
    // The set of fonts has changed since the last call, so the matched face may no longer be the
    // right one. Both caches must go together, as the sizes were built from the old choice.
    if (Generation_ != generation) {
        Choice_.reset();
        Sizes_.clear();
        Generation_ = generation;
    }
    auto it = Sizes_.find(height);
    if (it != Sizes_.end()) return it->second;
    // The match depends on the logical font and not on the height, so one choice serves every
    // size.
    if (!Choice_) {
        TFaceChoice choice;
        if (!MatchFace(Log, choice)) return nullptr;
        Choice_ = choice;
    }
    std::shared_ptr<TFace> face = TFace::Open(Choice_->Path, Choice_->Index);
    if (!face) return nullptr;
    // With 2048 units per em and a cell of 2288 units, height 16 gives an em of about 14.3, while
    // height -16 gives an em of exactly 16.
    double em = height < 0 ? -height : height * face->M.UnitsPerEm / (face->M.WinAscent + face->M.WinDescent);
    // Written as a negated test so that NaN is caught along with zero and negative values.
    if (!(em > 0)) em = 1;
    em = std::min(em, kMaxEm);
    // Bounds the cache at 64 sizes by starting over. Fonts already handed out stay alive through
    // their shared pointers.
    if (Sizes_.size() >= 64) Sizes_.clear();
    auto real = std::make_shared<TRealFont>(std::move(face), Log, em, *Choice_);
    Sizes_.emplace(height, real);
    return real;
}

std::shared_ptr<TFont> MakeStockFont(int index) {
    LOGFONTW lf{};
    const char16_t* name = u"System";
    switch (index) {
        case OEM_FIXED_FONT:
            lf.lfHeight = 12;
            lf.lfCharSet = OEM_CHARSET;
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            name = u"Terminal";
            break;
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            lf.lfHeight = index == ANSI_FIXED_FONT ? 12 : 16;
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            name = index == ANSI_FIXED_FONT ? u"Courier" : u"Fixedsys";
            break;
        case ANSI_VAR_FONT:
            lf.lfHeight = 12;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            name = u"MS Sans Serif";
            break;
        case DEFAULT_GUI_FONT:
            // Negative, so this is the em height; the other stock heights are positive cell
            // heights.
            lf.lfHeight = -11;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            name = u"MS Shell Dlg";
            break;
        default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
            lf.lfHeight = 16;
            lf.lfWeight = FW_BOLD;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            break;
    }
    // Only the default case sets a weight, and it stays bold; the others become normal here.
    if (lf.lfWeight == 0) lf.lfWeight = FW_NORMAL;
    CopyName(name, lf.lfFaceName, LF_FACESIZE);
    auto font = std::make_shared<TFont>(lf);
    font->StockIndex = index;
    return font;
}

// Logical units per device pixel: a vertical scale of 2 gives 0.5. A zero, infinite or NaN scale
// gives 1, so that callers can multiply without checking.
double LogicalPerDeviceY(TDeviceContext& dc) {
    const double s = dc.ToDevice().ScaleY();
    return s > 0 && std::isfinite(s) ? 1 / s : 1;
}

std::shared_ptr<TRealFont> RealFontOf(TDeviceContext& dc) {
    auto* font = dynamic_cast<TFont*>(dc.State.Font.get());
    // Holds the stock font alive while the raw pointer is in use. It stays empty when the context
    // has a font of its own.
    std::shared_ptr<TGdiObject> keep;
    if (!font) {
        keep = StockObject(SYSTEM_FONT);
        font = dynamic_cast<TFont*>(keep.get());
        if (!font) return nullptr;
    }
    double height = font->Log.lfHeight;
    // Height 0 means a default of 12 points. At 96 dpi that is 16 device pixels, or -8 logical
    // units under a scale of 2. Log keeps its 0, so the same font can realize differently in
    // another context.
    if (font->Log.lfHeight == 0) height = -(12.0 * dc.DpiY / 72.0) * LogicalPerDeviceY(dc);
    return font->Real(height);
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

// ---- creation

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (!logFont) return nullptr;
    // Running out of memory becomes a null handle, as C-style callers expect, instead of an
    // exception crossing the API.
    try {
        LOGFONTW lf = *logFont;
        // The face name always ends within its field.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        return RegisterAs<TFont, HFONT>(std::make_shared<TFont>(lf));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (faceName) {
        std::u16string name;
        for (size_t i = 0; faceName[i] && i < LF_FACESIZE; ++i) name.push_back(faceName[i]);
        CopyName(name, lf.lfFaceName, LF_FACESIZE);
    }
    // Passes through the other function so that termination of the name, registration and failure
    // handling are in one place.
    return CreateFontIndirectW(&lf);
}

// ---- enumeration

int EnumFontFamiliesExW(HDC hdc, LOGFONTW* logFont, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
    if (!proc) return 0;
    auto dc = DCOf(hdc);
    if (!dc) return 0;
    std::vector<TFaceEntry> faces;
    // Held during the callbacks as well. A callback that adds a font takes FontLock() again on the
    // same thread, so the lock has to allow that; other threads wait until enumeration ends.
    std::lock_guard lock(FontLock());
    try {
        faces = AllFaces();  // a copy: the callback may add fonts
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // No structure or an empty face name lists all families; a name restricts the list to that
    // family, ignoring ASCII case.
    const std::u16string wanted = logFont ? LowerAscii(FaceNameOf(*logFont)) : std::u16string();
    const BYTE charset = logFont ? logFont->lfCharSet : DEFAULT_CHARSET;
    const double em = 12.0 * dc->DpiY / 72.0;
    std::vector<std::pair<std::u16string, BYTE>> listed;
    // Returned as it is when nothing matches, so 1 does not show that a font was found.
    int result = 1;
    for (const TFaceEntry& face : faces) {
        const TFaceMetrics& m = face.M;
        const std::u16string family = LowerAscii(m.Family);
        if (!wanted.empty() && family != wanted) continue;
        for (BYTE set : FaceCharsets(m)) {
            if (charset != DEFAULT_CHARSET && set != charset) continue;
            // Only the unnamed listing drops duplicates. A family with regular and bold faces
            // appears once per character set there, but both faces are reported when the family is
            // named.
            if (wanted.empty()) {
                // One entry per family and character set.
                const auto key = std::make_pair(family, set);
                if (std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
                listed.push_back(key);
            }
            LOGFONTW request{};
            request.lfCharSet = set;
            // Metrics are for a sample size of 12 points, without stretching or synthetic styles.
            const TEXTMETRICW tm = ComputeTextMetrics(m, request, em, em / m.UnitsPerEm, false, false);
            ENUMLOGFONTEXW elf{};
            LOGFONTW& lf = elf.elfLogFont;
            lf.lfHeight = tm.tmHeight;
            lf.lfWidth = tm.tmAveCharWidth;
            lf.lfWeight = m.Weight;
            lf.lfItalic = m.Italic ? 1 : 0;
            lf.lfCharSet = set;
            lf.lfOutPrecision = OUT_STROKE_PRECIS;
            lf.lfClipPrecision = CLIP_STROKE_PRECIS;
            lf.lfQuality = DRAFT_QUALITY;
            lf.lfPitchAndFamily = BYTE((m.FixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | m.FamilyBits);
            CopyName(m.Family, lf.lfFaceName, LF_FACESIZE);
            CopyName(m.FullName, elf.elfFullName, LF_FULLFACESIZE);
            CopyName(m.Style, elf.elfStyle, LF_FACESIZE);
            CopyName(ScriptName(set), elf.elfScript, LF_FACESIZE);
            NEWTEXTMETRICEXW ntm{};
            // NEWTEXTMETRICW begins with the same fields as TEXTMETRICW, so the common part can be
            // copied whole; its additional fields are filled in below.
            std::memcpy(&ntm.ntmTm, &tm, sizeof(tm));
            ntm.ntmTm.tmCharSet = set;
            ntm.ntmTm.ntmFlags = (m.Italic ? NTM_ITALIC : 0) | (m.Bold ? NTM_BOLD : 0) |
                                 (!m.Italic && !m.Bold ? NTM_REGULAR : 0) | (m.Cff ? NTM_PS_OPENTYPE : NTM_TT_OPENTYPE);
            // These three values are in the font's design units, unlike the scaled metrics copied
            // above.
            ntm.ntmTm.ntmSizeEM = UINT(m.UnitsPerEm);
            ntm.ntmTm.ntmCellHeight = UINT(m.WinAscent + m.WinDescent);
            ntm.ntmTm.ntmAvgWidth = UINT(std::max(0, m.AvgCharWidth));
            ntm.ntmFontSig = m.Signature;
            const DWORD type = m.Cff ? 0 : TRUETYPE_FONTTYPE;
            // The callback gets the leading LOGFONTW and metrics of larger structures and may cast
            // back to reach the rest. Both are locals of this loop, so the pointers are valid only
            // during the call.
            result = proc(reinterpret_cast<const LOGFONTW*>(&elf), reinterpret_cast<const TEXTMETRICW*>(&ntm), type,
                          lParam);
            // A zero from the callback ends the enumeration across all faces, not just the current
            // one.
            if (result == 0) return 0;
        }
    }
    return result;
}

// ---- fonts added by the process

int AddFontResourceExW(LPCWSTR fileName, DWORD flags, void* reserved) {
    // A non-null reserved argument or an unknown flag refuses the call. FR_PRIVATE is accepted but
    // makes no difference here; only FR_NOT_ENUM is passed on, inverted into whether the font may
    // be enumerated.
    if (reserved || (flags & ~(FR_PRIVATE | FR_NOT_ENUM))) return 0;
    std::string path;
    if (!vlx::platform::ToNativePath(fileName, path)) return 0;
    std::lock_guard lock(FontLock());
    try {
        return AddPrivateFont(path, !(flags & FR_NOT_ENUM));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int AddFontResourceW(LPCWSTR fileName) { return AddFontResourceExW(fileName, 0, nullptr); }

BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD flags, void* reserved) {
    if (reserved || (flags & ~(FR_PRIVATE | FR_NOT_ENUM))) return FALSE;
    std::string path;
    if (!vlx::platform::ToNativePath(fileName, path)) return FALSE;
    std::lock_guard lock(FontLock());
    // Fonts are found by native path alone. The flags are checked for validity but need not equal
    // those used when adding.
    return RemovePrivateFont(path) ? TRUE : FALSE;
}

BOOL RemoveFontResourceW(LPCWSTR fileName) { return RemoveFontResourceExW(fileName, 0, nullptr); }
