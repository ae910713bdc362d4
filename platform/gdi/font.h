#pragma once
// The font engine behind the text functions: font faces read from their
// files (TFace), logical fonts (TFont, the objects behind HFONT) and a
// logical font made real at a size (TRealFont), which answers metrics in
// logical units from unhinted design units.
//
// Every public text function holds FontLock() while it works, so faces,
// their caches and FreeType are used by one thread at a time.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/kerning.h"
#include "platform/gdi/text_defs.h"

namespace vlx::platform::gdi {

std::recursive_mutex& FontLock();
// The process's FreeType library (an FT_Library); null when it failed.
void* FreeTypeLibrary();

// Font files larger than this are not read.
inline constexpr size_t kMaxFontFileBytes = size_t(256) << 20;

inline constexpr uint32_t TableTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// What a face's tables say about it, in font units.
struct TFaceMetrics {
    int UnitsPerEm = 2048;
    int WinAscent = 0, WinDescent = 0;  // OS/2 (the hhea values when there is none)
    int TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0;
    int HheaAscender = 0, HheaDescender = 0, HheaLineGap = 0;
    int AvgCharWidth = 0, MaxAdvance = 0;
    int Weight = 400;
    bool Italic = false, Bold = false, FixedPitch = false, Symbol = false, Cff = false;
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    int UnderlinePosition = 0, UnderlineThickness = 0;
    int StrikeoutSize = 0, StrikeoutPosition = 0;
    int SubXSize = 0, SubYSize = 0, SubXOffset = 0, SubYOffset = 0;
    int SupXSize = 0, SupYSize = 0, SupXOffset = 0, SupYOffset = 0;
    int CapHeight = 0, XHeight = 0;
    int ItalicAngle = 0;  // tenths of a degree
    int CaretRise = 1, CaretRun = 0;
    uint16_t FsSelection = 0, FsType = 0;
    uint8_t Panose[10] = {};
    BYTE FamilyBits = FF_DONTCARE;  // FF_* guessed from the Panose class
    FONTSIGNATURE Signature{};
    uint16_t FirstChar = 0x20, LastChar = 0xFFFF, DefaultChar = 0, BreakChar = 0x20;
    int LowestPpem = 0;
    std::u16string Family, Style, FullName, PostScriptName;
};

// One outline in font units, as FreeType gives it.
struct TGlyphOutline {
    std::vector<int32_t> X, Y;  // points
    std::vector<char> Tags;     // FreeType point tags
    std::vector<short> Contours;
    int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // control box
};

class TFace final {
public:
    ~TFace();
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    // The face of a file, shared by everything that uses it; null when the
    // file cannot be read as a font.
    static std::shared_ptr<TFace> Open(const std::string& path, int index);
    // Reads the metrics of a face without keeping the file (enumeration).
    static bool ReadInfo(const std::string& path, int index, TFaceMetrics& out);
    // The faces in a font file; 0 when it is not one FreeType can read.
    static int CountFaces(const std::string& path);

    const std::string Path;
    const int Index;
    // Never given to another face, so what is kept per face outlives no
    // confusion when a face is freed and another takes its memory.
    const uint64_t Id;
    TFaceMetrics M;
    uint32_t GlyphCount = 0;

    uint32_t Glyph(char32_t c);  // 0 when the face has none
    bool HasGlyph(char32_t c) { return Glyph(c) != 0; }
    int32_t AdvanceUnits(uint32_t glyph);
    // The bytes of a table (tag 0: the whole file); false when absent.
    std::span<const uint8_t> File() const { return Data_; }
    bool Table(uint32_t tag, std::vector<uint8_t>& out) const;
    const TGlyphOutline* Outline(uint32_t glyph);
    // Pairs in font units, sorted; built on first use.
    const std::vector<TGlyphKern>& Kerning();
    // Every code point the face maps, ascending.
    const std::vector<char32_t>& Unicodes();
    // The pairs as characters of the first plane (amounts in font units),
    // ordered by first and second character.
    const std::vector<KERNINGPAIR>& CharKerning();

private:
    TFace(std::string path, int index);
    bool Load();

    std::vector<uint8_t> Data_;
    void* Ft_ = nullptr;  // FT_Face
    void* Blob_ = nullptr;
    void* HbFace_ = nullptr;
    void* HbFont_ = nullptr;
    std::vector<std::unique_ptr<std::array<uint32_t, 256>>> CmapPages_;  // glyph + 1, 0 unknown
    std::vector<int32_t> Advances_;                                      // INT32_MIN unknown
    std::unordered_map<uint32_t, TGlyphOutline> Outlines_;
    std::optional<std::vector<TGlyphKern>> Kerning_;
    std::optional<std::vector<char32_t>> Unicodes_;
    std::optional<std::vector<KERNINGPAIR>> CharKerning_;
};

// An affine map from font units (y up) to target units:
// x' = XX x + XY y + Dx, y' = YX x + YY y + Dy.
struct TGlyphMap {
    double XX = 1, XY = 0, YX = 0, YY = 1, Dx = 0, Dy = 0;
};

// Calls f(y, x, length, coverage) for the runs of equal, non-zero coverage
// of a block of coverage values (`stride` bytes a row) whose top left pixel
// is (x, y).
template <class F>
void ForEachCoverageRun(int x, int y, int width, int height, const uint8_t* alpha, size_t stride, F&& f) {
    for (int row = 0; row < height; ++row, alpha += stride)
        for (int i = 0; i < width;) {
            const uint8_t c = alpha[i];
            int j = i + 1;
            while (j < width && alpha[j] == c) ++j;
            if (c) f(y + row, x + i, j - i, c);
            i = j;
        }
}

// Coverage of a row of pixels: `length` pixels from (x, y), 0..255; or of a
// block of pixels at once when the callable has a member
// Block(x, y, width, height, alpha, stride). Refers to the callable it is
// made from (which must outlive it) without copying or allocating.
class TCoverageSink {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TCoverageSink>)
            TCoverageSink(F&& f)  // NOLINT(google-explicit-constructor)
        : Object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          Call_([](void* o, int y, int x, int length, uint8_t coverage) {
              (*static_cast<std::remove_reference_t<F>*>(o))(y, x, length, coverage);
          }) {
        using T = std::remove_reference_t<F>;
        if constexpr (requires(T & t, const uint8_t* a) { t.Block(0, 0, 0, 0, a, size_t(0)); })
            Block_ = [](void* o, int x, int y, int width, int height, const uint8_t* alpha, size_t stride) {
                static_cast<T*>(o)->Block(x, y, width, height, alpha, stride);
            };
    }
    void operator()(int y, int x, int length, uint8_t coverage) const { Call_(Object_, y, x, length, coverage); }
    // A block of coverage values, `stride` bytes a row, from (x, y).
    void Block(int x, int y, int width, int height, const uint8_t* alpha, size_t stride) const {
        if (Block_) {
            Block_(Object_, x, y, width, height, alpha, stride);
        } else {
            ForEachCoverageRun(x, y, width, height, alpha, stride, *this);
        }
    }

private:
    void* Object_;
    void (*Call_)(void*, int, int, int, uint8_t);
    void (*Block_)(void*, int, int, int, int, const uint8_t*, size_t) = nullptr;
};

// Paints a glyph's outline, mapped into a pixel grid whose y grows
// downwards, within `clip`; `embolden` widens the strokes by that many
// pixels. False when the glyph has no outline to paint. The outline's
// points are placed at the 26.6 fixed-point rounding of the linear part plus
// that of the origin (Dx, Dy), so a glyph's coverage depends only on the
// origin's 1/64-pixel phase; coverage of glyphs of moderate size is kept in
// the glyph cache and painted again from there.
bool RenderGlyph(TFace& face, uint32_t glyph, const TGlyphMap& map, const RECT& clip, double embolden,
                 const TCoverageSink& sink);
// The glyph cache: coverage of rendered glyphs by face, glyph, linear map,
// emboldening and origin phase, within a bounded amount of memory.
void ForgetFaceGlyphs(uint64_t faceId);  // a face is going away
void ClearGlyphCache();
size_t GlyphCacheEntries();
size_t GlyphCacheBytes();
// Off, every glyph is rendered afresh (for comparing the two).
void EnableGlyphCache(bool enabled);

// The box of a mapped outline in target units; false for an empty glyph.
bool GlyphBounds(TFace& face, uint32_t glyph, const TGlyphMap& map, double& left, double& top, double& right,
                 double& bottom);

// A font request resolved to a face, with what must be simulated.
struct TFaceChoice {
    std::string Path;
    int Index = 0;
    bool SynthBold = false;
    bool SynthItalic = false;
};

// fontconfig's answer for a logical font; false when there are no fonts.
bool MatchFace(const LOGFONTW& logFont, TFaceChoice& out);
// Forgets matches after the set of fonts changed.
void FontsChanged();
uint64_t FontGeneration();

// Every face fontconfig knows (private fonts included, FR_NOT_ENUM ones
// left out), with its metrics.
struct TFaceEntry {
    std::string Path;
    int Index = 0;
    TFaceMetrics M;
};
const std::vector<TFaceEntry>& AllFaces();

// Adds or removes a font file for this process; the number of faces.
int AddPrivateFont(const std::string& path, bool enumerable);
bool RemovePrivateFont(const std::string& path);

// The symbol encodings that a font asked for by name can need.
enum TSymbolEncoding : uint8_t { kNoSymbolEncoding = 0, kSymbolFontEncoding = 1, kWingdingsEncoding = 2 };

// A logical font at one size, in the logical units of the DCs it serves.
class TRealFont final {
public:
    TRealFont(std::shared_ptr<TFace> face, const LOGFONTW& logFont, double em, const TFaceChoice& choice);

    const std::shared_ptr<TFace> Face;
    const LOGFONTW Log;
    const double Em;    // logical units per em
    double ScaleX = 1;  // logical units per font unit, across
    double ScaleY = 1;  // and up
    bool SynthBold = false;
    bool SynthItalic = false;
    double BoldExtra = 0;  // advance added by simulated bold
    TEXTMETRICW Tm{};

    // The font asked for is the Symbol or the Wingdings font and the face
    // found for it has no symbol map: characters of that font's encoding
    // (0x20..0xFF, or U+F020..U+F0FF) are drawn as the Unicode characters
    // they stand for.
    uint8_t SymbolEncoding = kNoSymbolEncoding;

    // The glyph of a character (0 when the face has none), through the
    // font's symbol encoding when it has one.
    uint32_t Glyph(char32_t c);
    // Advances in logical units, rounded once per glyph.
    int Advance(char32_t c);
    int GlyphAdvance(uint32_t glyph);
    double GlyphAdvanceExact(uint32_t glyph);
    int Kerning(uint32_t first, uint32_t second);  // logical units, rounded

    // Logical units of a font-unit value.
    int X(double units) const;
    int Y(double units) const;

private:
    std::vector<std::unique_ptr<std::array<int32_t, 256>>> Pages_;  // by UTF-16 code unit; INT32_MIN unknown
};

// The Unicode character a code of the Symbol font's encoding (0x20..0xFF,
// or the same codes from U+F020 up) stands for; 0 for codes it leaves
// undefined and for other characters.
char32_t SymbolEncodingToUnicode(char32_t c);
// The same for the Wingdings font, for the pictures documents use as
// bullets and marks (squares, diamonds, arrows, checks, circles); 0 for
// the others.
char32_t WingdingsEncodingToUnicode(char32_t c);
// The Unicode character a code of the symbol face named faceName (Symbol or
// Wingdings, in any case) stands for, for a substitute face with Unicode
// codes to show; 0 for undefined codes and for every other face.
char32_t SymbolFaceCharToUnicode(std::u16string_view faceName, char32_t c);

// The text metrics of a face at an em size, as a logical font asks for it.
TEXTMETRICW ComputeTextMetrics(const TFaceMetrics& m, const LOGFONTW& logFont, double em, double scaleX, bool synthBold,
                               bool synthItalic);
// The character set a realized font reports, and the character sets a face
// covers (from its code-page bits).
BYTE RealizedCharset(const TFaceMetrics& m, BYTE requested);
std::vector<BYTE> FaceCharsets(const TFaceMetrics& m);

class TFont final : public TFontObject {
public:
    explicit TFont(const LOGFONTW& logFont) : Log(logFont) {}
    const LOGFONTW Log;
    int Describe(int size, void* buffer) const override;

    // The font at a height in logical units (negative: the em; positive:
    // the cell), cached per height; null when no face can be had.
    std::shared_ptr<TRealFont> Real(double height);

private:
    std::optional<TFaceChoice> Choice_;
    uint64_t Generation_ = 0;
    std::map<double, std::shared_ptr<TRealFont>> Sizes_;
};

// A stock font (SYSTEM_FONT, DEFAULT_GUI_FONT, ...).
std::shared_ptr<TFont> MakeStockFont(int index);

// The font selected into a DC, made real for the DC's logical units; null
// when no font can be found.
std::shared_ptr<TRealFont> RealFontOf(TDeviceContext& dc);

// The scale from logical to device units along y (for fonts of height 0).
double LogicalPerDeviceY(TDeviceContext& dc);

// UTF-16 helpers.
std::u16string FaceNameOf(const LOGFONTW& logFont);
void CopyName(std::u16string_view name, WCHAR* out, size_t capacity);  // cut to fit, NUL-terminated
std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

}  // namespace vlx::platform::gdi
