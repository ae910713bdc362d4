// Painting a line: the walk over the line's text that draws backgrounds,
// runs of text and marks, and calls the decorations.
//
// Each call walks the line's stream once, whatever the passes: runs are
// collected and flushed at every change of format, so the segments that the
// underlines read are recorded in the pass that draws them. The fonts are
// the shared fonts at the heights that measuring used, and every run is
// drawn with the measured device widths as its advances, so the painted
// text stands exactly where hit testing and the caret put it.

#include "document/layout/line_paint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/measuring_font.h"
#include "document/layout/shape.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/char_classes.h"
#include "foundation/colour_modes.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

uint32_t PaintOptions = 0;

int32_t TLinePaintState::PositionX(int32_t n) const { return X + LeftInset + (Line ? Line->DeviceX(n) : 0); }

COLORREF TLinePaintState::MarksColour() const {
    if (UseMarksColor) return MarksColor;
    return Line ? Line->TextColour(*this) : COLORREF(0);
}

void DrawLineText(HDC dc, int32_t x, int32_t top, std::u16string_view text, const INT* advances, COLORREF color,
                  UINT options, const RECT* clip) {
    if (text.empty()) return;
    ::SetTextColor(dc, color & 0xFFFFFF);
    ::ExtTextOutW(dc, x, top, options, clip, reinterpret_cast<LPCWSTR>(text.data()), UINT(text.size()), advances);
}

namespace {

constexpr char16_t kParMarkGlyph = 0x00B6;   // ¶
constexpr char16_t kCellMarkGlyph = 0x00A4;  // ¤
constexpr char16_t kDegreeGlyph = 0x00B0;    // °
constexpr char16_t kSpaceDotGlyph = 0x00B7;  // ·

bool IsAutoColor(int32_t c) { return c == kAutoColor || c == kUndefined32 || (uint32_t(c) >> 24) != 0; }

// Scratch blocks of one TLine::Paint call. A list label or a line number
// paints a line of its own inside the call, so each nesting depth keeps its
// own blocks; once warm, painting allocates nothing.
struct TPaintScratch {
    std::vector<TPaintSegment> Segments;
    std::u16string Text;
    std::u16string RunText;
    std::u16string Original;  // the run before upper-casing
    std::vector<INT> Advances;
};

int32_t PaintDepth = 0;

TPaintScratch& ScratchAt(int32_t depth) {
    static std::vector<std::unique_ptr<TPaintScratch>> scratch;
    while (scratch.size() <= size_t(depth)) scratch.push_back(std::make_unique<TPaintScratch>());
    return *scratch[size_t(depth)];
}

// The glyph that stands for a special character while marks are shown, or
// 0 when the character shows as itself.
char16_t MarkGlyph(char16_t c) {
    switch (c) {
        case kCharParEnd: return kParMarkGlyph;
        case kPlainCellEnd:
        case kPlainRowEnd: return kCellMarkGlyph;
        case kCharNonBreakingSpace: return kDegreeGlyph;
        case kCharNonBreakingHyphen:
        case kCharOptionalHyphen: return u'-';
        case u' ': return (GeneralOptions.FlagsDOn & kFlagsDOnSpacesAsDots) ? kSpaceDotGlyph : u' ';
        case 0x00A0: return kDegreeGlyph;
        default: return 0;
    }
}

// The zoomed size of a format's size (half-points), rounded as the zoomed
// layout units round, so that painting asks for the fonts measuring used.
int32_t ZoomedSize(int32_t size, int32_t zoom) {
    if (size == kUndefined32 || size <= 0) return 0;
    const int64_t p = int64_t(size) * zoom;
    return int32_t(std::min<int64_t>(p / 100 + (p % 100 >= 50 ? 1 : 0), INT32_MAX / 2));
}

// The paint font of the current format: its size reduced for small
// capitals (lower-case pieces only) and for a vertical script.
TSharedFont* SelectPaintFont(const TLinePaintState& s, const TCharFormat& format, bool reduced) {
    const TDoc* doc = s.Line->Par->Doc;
    const int32_t size = ZoomedSize(format[kCharSize], LayoutZoomOf(doc));
    const bool smallCaps = IsAttrOn(format[kCharSmallCaps]);
    const int32_t script = format[kCharVerticalScript];
    int32_t paintSize = size;
    if (script == 1 || script == 2)
        paintSize = ScriptFontSize(size, smallCaps);
    else if (smallCaps && reduced)
        paintSize = MulDiv(size, 80, 100);
    const int32_t height = MeasuringFontHeight(paintSize, ScreenPixelsPerInch(), true);
    return FontManager().SelectFont(format, height, true, s.DC);
}

// The highlight colour that the first pass recorded for a position, or
// kAutoColor.
int32_t RecordedHighlight(const TLine& line, int32_t position) {
    for (const TLineMark& m : line.Marks())
        if (position >= m.First && position < m.End && m.Color != int32_t(kGreyedColor)) return m.Color;
    return kAutoColor;
}

// The DC's text settings for the call, put back at the end.
class TTextSettings {
public:
    explicit TTextSettings(HDC dc)
        : DC_(dc),
          Align_(::SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP)),
          Mode_(::SetBkMode(dc, TRANSPARENT)),
          Color_(::GetTextColor(dc)),
          Font_(::GetCurrentObject(dc, OBJ_FONT)) {}
    ~TTextSettings() {
        ::SetTextAlign(DC_, Align_);
        ::SetBkMode(DC_, Mode_);
        ::SetTextColor(DC_, Color_);
        if (Font_) ::SelectObject(DC_, Font_);
    }
    TTextSettings(const TTextSettings&) = delete;
    TTextSettings& operator=(const TTextSettings&) = delete;

private:
    HDC DC_;
    UINT Align_;
    int Mode_;
    COLORREF Color_;
    HGDIOBJ Font_;
};

}  // namespace

// ---- geometry of the text ----

int32_t TLine::BaselineY(const TLinePaintState& state, bool withOffset) const {
    const TDoc* doc = Par ? Par->Doc : nullptr;
    if (!doc) return 0;
    const int32_t zoom = ViewZoomOf(doc);
    const int64_t b = BorderSpacing();
    const int64_t v = withOffset ? std::clamp<int64_t>(int64_t(state.Format[kCharVerticalOffset] == kUndefined32
                                                                       ? 0
                                                                       : state.Format[kCharVerticalOffset]) *
                                                               20,
                                                       -(1 << 24), 1 << 24)
                                 : 0;
    auto toDevice = [doc](int64_t twips) {
        return doc->TwipsToPixelsY(int32_t(std::clamp<int64_t>(twips, INT32_MIN / 2, INT32_MAX / 2)));
    };
    if ((Flags & kLineDropCap) && Box) {
        const int64_t boxHeight = static_cast<const TBox*>(Box)->Height();
        return toDevice((boxHeight - b) * 80 / 100 + b - v);
    }
    const TParFormat& pf = Par->Format;
    if (pf.LineRule == 0 && pf.LineSpacing < 0) {
        const int64_t e = -int64_t(pf.LineSpacing);
        return toDevice(b + e * 80 / 100 - v);
    }
    const int32_t dpi = ScreenPixelsPerInch();
    const int64_t units =
            int64_t(LayoutTwipsToUnits(doc, int32_t(std::clamp<int64_t>(b - v, -(1 << 24), 1 << 24)), dpi)) + Ascent;
    int32_t y = MulDiv(int32_t(std::clamp<int64_t>(units, INT32_MIN / 2, INT32_MAX / 2)), zoom, 1600);
    if (pf.LineRule != 0 && pf.LineSpacing > 0 && pf.LineSpacing < 240) {
        const int32_t textAscent = MulDiv(TextAscent, zoom, 1600);
        y -= MulDiv(textAscent, 240 - pf.LineSpacing, 240);
    }
    return y;
}

int32_t TLine::TextTop(const TLinePaintState& state) const {
    const int32_t ascent = state.Font ? state.Font->Ascent() : 0;
    int32_t top = state.Y + BaselineY(state, true) - ascent;
    const bool smallCaps = IsAttrOn(state.Format[kCharSmallCaps]);
    // A superscript's top meets the top of full-size text, a subscript's
    // bottom its bottom.
    switch (state.Format[kCharVerticalScript]) {
        case 1: {
            const int32_t a = smallCaps ? MulDiv(ascent, 100, 80) : ascent;
            top -= MulDiv(a, 100, 65) - ascent;
            break;
        }
        case 2: {
            const int32_t descent = state.Font ? state.Font->Descent : 0;
            const int32_t d = smallCaps ? MulDiv(descent, 100, 80) : descent;
            top += MulDiv(d, 100, 65) - descent;
            break;
        }
        default: break;
    }
    return top;
}

COLORREF TLine::TextColour(const TLinePaintState& state) const {
    if (state.Greyed) return ColorManager().ContrastColor(kGreyedColor);
    const int32_t c = state.Format[kCharColor];
    const bool automatic = IsAutoColor(c);
    if (automatic && !IsAutoColor(int32_t(state.Background))) return EnsureContrast(0x000000, state.Background, 255);
    const int32_t level = TextContrastLevel();
    if (level > 0 && ActivePalette == &DocumentPalette()) {
        const int32_t h = RecordedHighlight(*this, state.Position);
        const bool highlighted = !IsAutoColor(h);
        if (automatic && !highlighted) return PaletteColor(kPalAutoText);
        const COLORREF color = automatic ? PaletteColor(kPalAutoText) : COLORREF(c);
        return EnsureContrast(color, highlighted ? COLORREF(h) : PaletteColor(kPalPageBackground),
                              level == 2 ? 255 : 32);
    }
    return automatic ? PaletteColor(kPalAutoText) : COLORREF(c);
}

// ---- runs ----

namespace {

// Draws text of the run's kind with its effects: shadow, outline, emboss
// or engrave, else once.
void DrawWithEffects(const TLinePaintState& s, int32_t x, int32_t top, std::u16string_view text, const INT* advances,
                     COLORREF color) {
    const TCharFormat& f = s.Format;
    const int32_t lineHeight = s.Font ? s.Font->LineHeight : 0;
    const bool outline = IsAttrOn(f[kCharOutline]);
    if (IsAttrOn(f[kCharShadow])) {
        const int32_t d = std::max(1, lineHeight * 4 / 100) + (outline ? 1 : 0);
        DrawLineText(s.DC, x + d, top + d, text, advances, kGreyedColor);
    }
    if (outline) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) DrawLineText(s.DC, x + dx, top + dy, text, advances, color);
        const COLORREF paper =
                IsAutoColor(int32_t(s.Background)) ? PaletteColor(kPalPageBackground) : COLORREF(s.Background);
        DrawLineText(s.DC, x, top, text, advances, paper);
        return;
    }
    const bool emboss = IsAttrOn(f[kCharEmboss]);
    if (emboss || IsAttrOn(f[kCharEngrave])) {
        const int32_t d = std::max(1, lineHeight * 2 / 100);
        DrawLineText(s.DC, x, top, text, advances, 0x808080);
        const int32_t o = emboss ? -d : d;
        DrawLineText(s.DC, x + o, top + o, text, advances, color);
        return;
    }
    DrawLineText(s.DC, x, top, text, advances, color);
}

// Upper-cases text in place in the format's language.
void UpperCase(std::u16string& text, int32_t language) {
    if (language == kUndefined32) language = 0;
    for (char16_t& c : text) c = UpperCaseChar(c, language);
}

}  // namespace

void TLine::FlushRun(TLinePaintState& state) {
    TLinePaintState& s = state;
    if (s.RunCount <= 0) {
        s.RunCount = 0;
        return;
    }
    const int32_t first = s.RunFirst;
    const int32_t count = s.RunCount;
    s.RunFirst += count;
    s.RunCount = 0;
    s.Drawn += count;

    // The background pass draws nothing of the run; the decorations pass
    // needs its font's metrics for the underlines' segment and, for a
    // struck-through run, its colour; only the text pass draws the text.
    const bool drawText = (s.Passes & kPassText) != 0;
    const bool decorations = (s.Passes & kPassDecorations) != 0;
    if (!drawText && !decorations) return;
    s.Font = SelectPaintFont(s, s.Format, false);
    const int32_t baseline = s.Y + BaselineY(s, true);
    const int32_t ascent = s.Font ? s.Font->Ascent() : 0;
    if (s.Segments && decorations) {
        TPaintSegment seg;
        seg.First = first;
        seg.End = first + count;
        seg.Baseline = baseline;
        seg.Ascent = int16_t(std::clamp(ascent, 0, 0x7FFF));
        seg.Descent = int16_t(std::clamp(s.Font ? s.Font->Descent : 0, 0, 0x7FFF));
        seg.Format = s.Format;
        s.Segments->push_back(seg);
    }
    const bool strike = decorations && (IsAttrOn(s.Format[kCharStrike]) || IsAttrOn(s.Format[kCharDoubleStrike]));
    if (!drawText && !strike) return;
    const int32_t top = TextTop(s);
    const int32_t x = s.PositionX(first);
    const int32_t walkPosition = s.Position;
    s.Position = first;
    const COLORREF color = TextColour(s);
    s.Position = walkPosition;

    if (drawText) {
        TPaintScratch& scratch = ScratchAt(PaintDepth);
        std::u16string& text = scratch.RunText;
        text.assign(*s.Text, size_t(first), size_t(count));
        const std::vector<uint16_t>& widths = Par->Extra().DeviceWidths.Widths;
        std::vector<INT>& advances = scratch.Advances;
        advances.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const size_t at = size_t(First + first + i);
            advances[size_t(i)] = at < widths.size() ? INT(widths[at]) : 0;
        }
        const bool smallCaps = IsAttrOn(s.Format[kCharSmallCaps]);
        if (smallCaps || IsAttrOn(s.Format[kCharAllCaps])) {
            std::u16string& original = scratch.Original;  // small capitals compare the cases
            original = text;
            UpperCase(text, s.Format[kCharLanguage]);
            if (smallCaps && s.Format[kCharVerticalScript] != 1 && s.Format[kCharVerticalScript] != 2) {
                // Pieces of equal case: lower-case ones with the reduced font.
                TSharedFont* full = s.Font;
                TSharedFont* reduced = nullptr;
                int32_t i = 0;
                int32_t px = x;
                while (i < count) {
                    const bool lower = text[size_t(i)] != original[size_t(i)];
                    int32_t j = i + 1;
                    while (j < count && (text[size_t(j)] != original[size_t(j)]) == lower) ++j;
                    if (lower && !reduced) reduced = SelectPaintFont(s, s.Format, true);
                    TSharedFont* font = lower ? reduced : full;
                    if (font) FontManager().SelectFont(*font, true, s.DC);
                    const int32_t pieceTop = baseline - (font ? font->Ascent() : 0);
                    DrawWithEffects(s, px, pieceTop, std::u16string_view(text).substr(size_t(i), size_t(j - i)),
                                    advances.data() + i, color);
                    for (int32_t k = i; k < j; ++k) px += advances[size_t(k)];
                    i = j;
                }
                if (full) FontManager().SelectFont(*full, true, s.DC);
                text.clear();
            }
        }
        if (!text.empty()) DrawWithEffects(s, x, top, text, advances.data(), color);
        // A hyphenated line draws its hyphen after its last run.
        if ((Flags & kLineHyphenated) && first + count >= Count && s.Font) {
            const int32_t w = s.Font->CharWidth(u'-');
            const char16_t hyphen = u'-';
            DrawWithEffects(s, s.PositionX(Count) - w, top, std::u16string_view(&hyphen, 1), nullptr, color);
        }
    }

    // Runs hold text only: the paragraph mark is never struck through.
    if (strike) {
        const bool twice = IsAttrOn(s.Format[kCharDoubleStrike]);
        const int32_t thickness = std::max(1, ascent * 7 / 100);
        const int32_t bandTop = top + ascent * (twice ? 60 : 70) / 100;
        COLORREF ink = color;
        if ((IsAttrOn(s.Format[kCharEmboss]) || IsAttrOn(s.Format[kCharEngrave])) && (ink & 0xFFFFFF) == 0xFFFFFF)
            ink = 0;
        const int32_t right = s.PositionX(first + count);
        FillRectColor(s.DC, TRect{x, bandTop, right, bandTop + thickness}, ink);
        if (twice) FillRectColor(s.DC, TRect{x, bandTop + 2 * thickness, right, bandTop + 3 * thickness}, ink);
    }
}

// ---- the walk ----

namespace {

class TLineWalk {
public:
    TLineWalk(TLine& line, TLinePaintState& state) : L(line), S(state), Doc(*line.Par->Doc) {}

    void Run();

private:
    void ApplyAttribute(uint8_t code, int32_t value);
    void Special(int32_t kind, int32_t value, int32_t position);
    void Shape(int32_t handle, int32_t position);
    void FieldMarker(int32_t handle, bool start, int32_t position);
    void DrawAlone(int32_t position, char16_t glyph, COLORREF color, bool markFont);
    void AddText(int32_t position, char16_t c);
    // The marks read the current font: it follows the format before each.
    // Flushing a run selects its font only in the passes that draw it, so
    // every change of the format marks the font stale.
    void SelectFontIfStale();

    TLine& L;
    TLinePaintState& S;
    TDoc& Doc;
    int32_t FontAfterSymbol = 0;
    bool FontStale = false;
};

void TLineWalk::ApplyAttribute(uint8_t code, int32_t value) {
    if (code == kCharFont && S.SymbolFontPending) {
        // The field's font draws the symbol; this one comes after it.
        FontAfterSymbol = value;
        return;
    }
    // The character style, the spacing (the advances hold it) and the
    // kerning threshold change nothing that is drawn.
    if (code == kCharStyle || code == kCharSpacing || code == kCharKerning) {
        S.Format[code] = value;
        return;
    }
    L.FlushRun(S);
    S.Format[code] = value;
    FontStale = true;
}

void TLineWalk::SelectFontIfStale() {
    if (!FontStale) return;
    S.Font = SelectPaintFont(S, S.Format, false);
    FontStale = false;
}

// Draws one glyph alone at a position, in its own advance.
void TLineWalk::DrawAlone(int32_t position, char16_t glyph, COLORREF color, bool markFont) {
    if (!(S.Passes & kPassText)) return;
    TCharFormat format = S.Format;
    TSharedFont* font = SelectPaintFont(S, format, false);
    if (markFont) {
        // A mark needs a font that has its glyph: else the Normal style's.
        TRegFont* reg = RegFontOf(THandle(format[kCharFont]));
        if (!reg || reg->Symbol || !reg->Available || !reg->Covers(glyph)) {
            const int32_t normal = Doc.NormalCharFormat[kCharFont];
            format[kCharFont] = normal > 0 ? normal : DefaultCharFormat()[kCharFont];
            font = SelectPaintFont(S, format, false);
        }
    }
    TSharedFont* saved = S.Font;
    S.Font = font;
    const int32_t top = L.TextTop(S);
    S.Font = saved;
    DrawLineText(S.DC, S.PositionX(position), top, std::u16string_view(&glyph, 1), nullptr, color);
    // The marks that follow draw in the current font.
    if (saved && saved != font) FontManager().SelectFont(*saved, true, S.DC);
}

void TLineWalk::Special(int32_t kind, int32_t value, int32_t position) {
    const bool marks = (PaintOptions & kPaintSpecialSymbols) != 0;
    switch (kind) {
        case kCharParEnd:
        case kPlainCellEnd:
        case kPlainRowEnd:
            if (marks) DrawAlone(position, MarkGlyph(char16_t(kind)), S.MarksColour(), true);
            break;
        case kPlainSectionBreak:
        case kCharColumnBreak:
        case kCharPageBreak: PaintBreakMark(S, position, kind); break;
        case kCharLineBreak: PaintLineBreakMark(S, position); break;
        case kCharTab: PaintTab(S, position, value); break;
        case kCharNonBreakingSpace:
        case kCharNonBreakingHyphen: {
            const char16_t plain = kind == kCharNonBreakingSpace ? u' ' : u'-';
            if (marks)
                DrawAlone(position, MarkGlyph(char16_t(kind)), S.MarksColour(), true);
            else
                DrawAlone(position, plain, L.TextColour(S), false);
            break;
        }
        case kCharOptionalHyphen: {
            const bool atEnd = position == L.Count - 1;
            if (atEnd && !marks)
                DrawAlone(position, u'-', L.TextColour(S), false);
            else
                PaintOptionalHyphenMark(S, position);
            break;
        }
        case kCharNoteNumber: PaintNoteNumber(S, position, nullptr); break;
        default: break;
    }
}

void TLineWalk::Shape(int32_t handle, int32_t position) {
    if (!(S.Passes & kPassBackground)) return;
    TShape* shape = HandleTo<TShape>(THandle(handle));
    if (!shape) return;
    const int32_t left = S.PositionX(position);
    const int32_t right = S.PositionX(position + 1);
    const int32_t bottom = S.Y + L.BaselineY(S, true);
    const TRect device = shape->DeviceRect();
    const int32_t height = std::max(device.Height(), 0);
    uint32_t flags = 0;
    if (S.Greyed) flags |= kDrawDimmed;
    if (!Doc.PaintsDirectly() && SelectionIsObject(Doc)) {
        const TDocRange& r = *Doc.Selection->CurrentRange();
        if (r.Start.Par == L.Par->Index() && r.Start.Offset == L.First + position) flags |= kDrawSelected;
    }
    shape->Draw(S.DC, TRect{left, bottom - height, right, bottom}, flags);
}

void TLineWalk::FieldMarker(int32_t handle, bool start, int32_t position) {
    TField* field = HandleTo<TField>(THandle(handle));
    if (!field) return;
    if (start && field->Class == kFieldInstruction && field->Type == kFieldTypeSymbol) {
        const std::u16string_view name = SymbolFieldFontName(field->Text);
        if (!name.empty()) {
            if (const TRegFont* font = FontManager().FindRegFont(name, 1)) {
                L.FlushRun(S);
                if (!S.SymbolFontPending) FontAfterSymbol = S.Format[kCharFont];
                S.SymbolFontPending = true;
                S.SavedSymbolFont = FontAfterSymbol;
                S.Format[kCharFont] = int32_t(font->Handle);
                FontStale = true;
            }
        }
    }
    if (field->Class == kFieldInstruction && (L.Flags & kLineShadedFields)) L.FlushRun(S);
    PaintFieldMarker(S, position, *field, start);
}

void TLineWalk::AddText(int32_t position, char16_t c) {
    // Per-position font overrides switch the font inside the text.
    const std::vector<THandle>& fonts = L.Par->Extra().CharFonts;
    const size_t at = size_t(L.First + position);
    if (at < fonts.size() && fonts[at] != kNoHandle && int32_t(fonts[at]) != S.Format[kCharFont] &&
        !S.SymbolFontPending) {
        L.FlushRun(S);
        S.Format[kCharFont] = int32_t(fonts[at]);
        FontStale = true;
    }
    const bool marks = (PaintOptions & kPaintSpecialSymbols) != 0;
    char16_t& shown = (*S.Text)[size_t(position)];
    shown = c;
    if (marks)
        if (const char16_t glyph = MarkGlyph(c)) shown = glyph;
    const bool spaceMark = c == u' ' && marks && (GeneralOptions.FlagsDOn & kFlagsDOnSpacesAsDots);
    const bool otherSpace = c != u' ' && SpaceTabSet().Contains(c);
    if (spaceMark || otherSpace) {
        // Drawn alone with its own advance: a space dot in the marks colour,
        // another kind of space as a plain space.
        L.FlushRun(S);
        if (spaceMark) DrawAlone(position, kSpaceDotGlyph, S.MarksColour(), true);
        S.RunFirst = position + 1;
        ++S.Drawn;
        return;
    }
    if (S.RunCount == 0) S.RunFirst = position;
    ++S.RunCount;
    if (S.SymbolFontPending) {
        // The symbol is drawn; the text's font comes back.
        L.FlushRun(S);
        S.SymbolFontPending = false;
        S.Format[kCharFont] = FontAfterSymbol;
        FontStale = true;
    }
}

void TLineWalk::Run() {
    const TMemory& t = *L.Par->Text;
    const int32_t begin = std::clamp(L.StreamOffset, 0, t.Size);
    const int32_t end = int32_t(std::clamp<int64_t>(int64_t(begin) + std::max(L.StreamLength, 0), begin, t.Size));
    const int32_t count = L.CheckedCount();
    int32_t position = 0;
    S.RunFirst = 0;
    S.RunCount = 0;
    for (int32_t at = begin; at < end;) {
        const uint8_t* p = t.Data + at;
        const int32_t left = end - at;
        const uint16_t unit = left >= 2 ? ReadUnit(p) : uint16_t(1);
        if (unit > 1) {
            at += 2;
            if (position >= count) continue;
            S.Position = position;
            AddText(position, char16_t(unit));
            ++position;
            continue;
        }
        if (unit == 1 || left < kEscapeSize || ReadUnit(p + 7) != 1) break;  // damaged text
        at += kEscapeSize;
        const uint8_t code = EscapeCode(p);
        const int32_t value = EscapeValue(p);
        if (code < kCharAttrCount) {
            ApplyAttribute(code, value);
            continue;
        }
        if (code == kEscFieldStart || code == kEscFieldEnd) {
            SelectFontIfStale();
            FieldMarker(value, code == kEscFieldStart, position);
            continue;
        }
        if (!IsPositionCode(code)) continue;
        L.FlushRun(S);
        if (position >= count) continue;
        SelectFontIfStale();
        S.Position = position;
        S.RunFirst = position + 1;
        const char16_t kind = code == kEscSpecialChar    ? char16_t(value & 0xFF)
                              : code == kEscSectionBreak ? kPlainSectionBreak
                              : code == kEscCellEnd      ? kPlainCellEnd
                              : code == kEscRowEnd       ? kPlainRowEnd
                                                         : kPlainObject;
        const char16_t glyph = (PaintOptions & kPaintSpecialSymbols) ? MarkGlyph(kind) : 0;
        (*S.Text)[size_t(position)] = glyph ? glyph : kind;
        switch (code) {
            case kEscSpecialChar: Special(value & 0xFF, value, position); break;
            case kEscSectionBreak: Special(kPlainSectionBreak, value, position); break;
            case kEscCellEnd: Special(kPlainCellEnd, value, position); break;
            case kEscRowEnd: Special(kPlainRowEnd, value, position); break;
            default: Shape(value, position); break;
        }
        ++position;
        ++S.Drawn;
    }
    S.Position = position;
    L.FlushRun(S);
}

}  // namespace

// ---- backgrounds of the first pass ----

namespace {

// The paragraph's index in the document; a label answers for the paragraph
// it labels.
int32_t OwnerIndex(const TPar& par) {
    if (par.IsLabel()) {
        const TPar* owner = static_cast<const TAutoListPar&>(par).Labelled;
        return owner ? owner->Index() : -1;
    }
    return par.Index();
}

bool IsBreakKind(int32_t kind) { return kind >= kCharParEnd && kind <= kCharPageBreak; }

// The top of the band that highlights and field shading fill: the line's
// top, lowered by the border spacing under exact line spacing.
int32_t FillTop(const TLine& line, const TLinePaintState& s) {
    const TParFormat& pf = line.Par->Format;
    if (pf.LineRule == 0 && pf.LineSpacing < 0) return s.Y + line.Par->Doc->TwipsToPixelsY(line.BorderSpacing());
    return s.Y;
}

void RecordMark(TLine& line, int32_t first, int32_t end, int32_t color) {
    if (end > first) line.AddMark(TLineMark{first, end, color});
}

// Highlight colours: each run of one colour other than automatic, ended by
// the next highlight escape or a break, filled over the line's band.
void PaintHighlights(TLine& line, TLinePaintState& s, int32_t startHighlight) {
    const TMemory& t = *line.Par->Text;
    const int32_t begin = std::clamp(line.StreamOffset, 0, t.Size);
    const int32_t end = int32_t(std::clamp<int64_t>(int64_t(begin) + std::max(line.StreamLength, 0), begin, t.Size));
    const int32_t count = line.CheckedCount();
    const int32_t top = FillTop(line, s);
    const int32_t bottom = s.Y + s.DeviceHeight;
    int32_t color = startHighlight;
    int32_t runFirst = 0;
    int32_t position = 0;
    auto close = [&](int32_t upTo) {
        if (!IsAutoColor(color) && color != kNoHighlight && upTo > runFirst) {
            FillRectColor(s.DC, TRect{s.PositionX(runFirst), top, s.PositionX(upTo), bottom}, COLORREF(color));
            RecordMark(line, runFirst, upTo, color);
        }
    };
    for (int32_t at = begin; at < end && position <= count;) {
        const uint8_t* p = t.Data + at;
        const int32_t left = end - at;
        const uint16_t unit = left >= 2 ? ReadUnit(p) : uint16_t(1);
        if (unit > 1) {
            at += 2;
            ++position;
            continue;
        }
        if (unit == 1 || left < kEscapeSize || ReadUnit(p + 7) != 1) break;
        at += kEscapeSize;
        const uint8_t code = EscapeCode(p);
        const int32_t value = EscapeValue(p);
        if (code == kCharHighlight) {
            close(position);
            color = value;
            runFirst = position;
            continue;
        }
        if (!IsPositionCode(code)) continue;
        int32_t kind = -1;
        if (code == kEscSpecialChar) kind = value & 0xFF;
        if (code == kEscSectionBreak || code == kEscCellEnd || code == kEscRowEnd) kind = kPlainSectionBreak;
        if (IsBreakKind(kind)) {
            close(position);
            runFirst = position + 1;
        }
        ++position;
    }
    close(std::min(position, count));
}

// Grey behind the fields of the line (not SYMBOL or HYPERLINK fields).
void PaintFieldShading(TLine& line, TLinePaintState& s) {
    TDoc& doc = *line.Par->Doc;
    const int32_t parIndex = line.Par->Index();
    bool shaded = false;
    if (parIndex >= 0 && doc.Fields.Count > 0) {
        TDocRange range;
        line.Range(range);
        TList* fields = doc.FieldsInRange(range);
        const int32_t top = FillTop(line, s);
        const int32_t bottom = s.Y + s.DeviceHeight;
        for (int32_t i = 0; fields && i < fields->Count; ++i) {
            const TField* f = fields->ItemAs<TField>(i);
            if (!f || f->Class != kFieldInstruction || f->Type == kFieldTypeSymbol || f->Type == kFieldTypeHyperlink)
                continue;
            const TDocRange& r = doc.FieldRange(*f);
            const bool startsBefore =
                    r.Start.Par < parIndex || (r.Start.Par == parIndex && r.Start.Offset <= line.First);
            const bool endsAfter =
                    r.End.Par > parIndex || (r.End.Par == parIndex && r.End.Offset >= line.First + line.Count);
            if (r.End.Par < parIndex || r.Start.Par > parIndex) continue;
            const int32_t first = startsBefore ? 0 : r.Start.Offset - line.First;
            const int32_t end = endsAfter ? line.Count : r.End.Offset - line.First;
            if (end <= first || first >= line.Count || end <= 0) continue;
            const int32_t a = std::max(first, 0);
            const int32_t b = std::min(end, line.Count);
            FillRectColor(s.DC, TRect{s.PositionX(a), top, s.PositionX(b), bottom}, kGreyedColor);
            RecordMark(line, a, b, int32_t(kGreyedColor));
            shaded = true;
        }
        if (fields) RecycleList(fields);
    }
    if (!shaded) line.Flags &= ~uint32_t(kLineShadedFields);
}

// The rectangles of the ranges on this line (the selection current in the
// document, or the other instances of the selected text), handed to the
// view's highlight painter for the current layer.
void PaintSelectionRanges(TLine& line, TLinePaintState& s, const TCompoundFragment& selection) {
    TDoc& doc = *line.Par->Doc;
    if (selection.Count() == 0) return;
    const int32_t parIndex = line.Par->Index();
    if (parIndex < 0) return;
    const TBox* box = static_cast<const TBox*>(line.Box);
    if (box && box->CellSelected()) return;  // the box painter shows the whole cell
    const bool inHeaderFooter = doc.StoryOfPar(parIndex) == kStoryHeaderFooter;
    if (inHeaderFooter && !doc.HeaderFooterText) return;
    const bool objectSelected = doc.CurrentHighlightLayer == 0 && SelectionIsObject(doc);
    const std::span<const TDocRange> ranges = selection.Ranges();
    // The first range that ends at or after the line's start.
    auto before = [](const TDocPos& a, int32_t par, int32_t offset) {
        return a.Par < par || (a.Par == par && a.Offset < offset);
    };
    auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const TDocRange& r) {
        const TDocPos& end = before(r.End, r.Start.Par, r.Start.Offset) ? r.Start : r.End;
        return before(end, parIndex, line.First);
    });
    // In a header or footer, only ranges inside the one being edited.
    const TDocRange edited = inHeaderFooter ? doc.FieldRange(*doc.HeaderFooterText) : TDocRange{};
    for (; it != ranges.end(); ++it) {
        TDocPos a = it->Start;
        TDocPos b = it->End;
        if (before(b, a.Par, a.Offset)) std::swap(a, b);
        if (a.Par > parIndex || (a.Par == parIndex && a.Offset > line.First + line.Count)) break;
        if (a.Par == b.Par && a.Offset == b.Offset) continue;
        if (inHeaderFooter && (before(a, edited.Start.Par, edited.Start.Offset) || before(edited.End, b.Par, b.Offset)))
            continue;
        if (objectSelected && a.Par == parIndex && a.Offset >= line.First && a.Offset < line.First + line.Count)
            continue;
        const int32_t first = a.Par < parIndex ? 0 : std::clamp(a.Offset - line.First, 0, line.Count);
        const int32_t end = b.Par > parIndex ? line.Count : std::clamp(b.Offset - line.First, 0, line.Count);
        if (end <= first) continue;
        const int32_t x1 = s.PositionX(first);
        const int32_t x2 = std::max(x1 + 2, s.PositionX(end));
        doc.AddHighlightRect(TRect{x1, s.Y, x2, s.Y + s.DeviceHeight});
    }
}

// The main selection's rectangles go to layer 0; each alternate selection
// slot that is shown is made the selection in turn, its rectangles go to
// its own layer, and it is put back.
void PaintSelection(TLine& line, TLinePaintState& s) {
    TDoc& doc = *line.Par->Doc;
    if (doc.PaintsDirectly() || line.Par->IsLabel()) return;
    if (doc.HasSelection()) PaintSelectionRanges(line, s, *doc.Selection);
    const int32_t layer = doc.CurrentHighlightLayer;
    for (int32_t slot = 1; slot <= 3; ++slot) {
        if (!doc.SelectionSlotShown(slot)) continue;
        doc.CurrentHighlightLayer = slot;
        if (doc.HasSelection()) PaintSelectionRanges(line, s, *doc.Selection);
        doc.CurrentHighlightLayer = layer;
        doc.SwapSelectionSlot(slot);
    }
    if (InstancesHighlighted(doc)) {
        doc.CurrentHighlightLayer = TDoc::kInstanceLayer;
        PaintSelectionRanges(line, s, *ViewPreviewState(doc).Instances);
        doc.CurrentHighlightLayer = layer;
    }
}

}  // namespace

// ---- list labels and line numbers ----

namespace {

// Paints the first line of a label paragraph in place of this line's
// heights and box, at x, and puts its own values back.
void PaintBorrowedLine(TLine& borrowed, const TLine& line, HDC dc, int32_t x, uint32_t passes, int32_t y) {
    const TLineBox box = borrowed.Box;
    const int32_t index = borrowed.Index;
    const int32_t boxIndex = borrowed.BoxIndex;
    const int32_t ascent = borrowed.Ascent;
    const int32_t textAscent = borrowed.TextAscent;
    const int32_t descent = borrowed.Descent;
    const int32_t height = borrowed.Height;
    borrowed.Box = line.Box;
    borrowed.Index = line.Index;
    borrowed.BoxIndex = line.BoxIndex;
    borrowed.Ascent = line.Ascent;
    borrowed.TextAscent = line.TextAscent;
    borrowed.Descent = line.Descent;
    borrowed.Height = line.Height;
    borrowed.Paint(dc, x, passes, y);
    borrowed.Box = box;
    borrowed.Index = index;
    borrowed.BoxIndex = boxIndex;
    borrowed.Ascent = ascent;
    borrowed.TextAscent = textAscent;
    borrowed.Descent = descent;
    borrowed.Height = height;
}

void PaintListLabel(TLine& line, const TLinePaintState& s) {
    TAutoListPar* label = line.Par->Label();
    if (!label || label->LineCount() == 0) return;
    TLine& first = *label->LineAt(0);
    if (first.Positions.empty() || line.Positions.empty()) return;
    const int32_t zoom = ViewZoomOf(line.Par->Doc);
    const int64_t shift = int64_t(line.Positions[0]) - first.Positions[size_t(std::max(first.CheckedCount(), 0))];
    const int32_t dx = MulDiv(int32_t(std::clamp<int64_t>(shift, INT32_MIN / 2, INT32_MAX / 2)), zoom, 1600);
    PaintBorrowedLine(first, line, s.DC, s.X + dx, s.Passes, s.Y);
}

// The number of a numbered line, left of the text by the section's
// distance, in the document's line-number format.
void PaintLineNumber(TLine& line, const TLinePaintState& s) {
    TDoc& doc = *line.Par->Doc;
    const int32_t parIndex = OwnerIndex(*line.Par);
    const TSection* section = parIndex >= 0 ? doc.SectionOfPar(parIndex) : nullptr;
    if (!section) return;
    const TPageParams& pp = section->PageParams;
    const int32_t step = pp[kLineNumberStep];
    if (step <= 0 || step == kUndefined32 || line.LineNumber % step != 0) return;
    int32_t distance = pp[kLineNumberDistance];
    if (distance <= 0 || distance == kUndefined32) distance = section->Format.ColumnCount > 1 ? 180 : 360;
    TCharFormat format = doc.NormalCharFormat;
    if (format[kCharFont] <= 0 || HasUndefinedCharAttr(format)) FillUndefinedCharAttrs(format, DefaultCharFormat());
    if (format[kCharFont] <= 0) format = DefaultCharFormat();
    format[kCharVerticalScript] = 0;

    TAutoListPar number(&doc, line.Par);
    number.Format = line.Par->Format;
    number.Format.Alignment = 0;
    number.Format.FirstIndent = 0;
    number.Format.LeftIndent = 0;
    number.Format.RightIndent = 0;
    number.Format.Shading = -1;
    number.Format.Borders = 0;
    number.Format.List = 0;
    for (int32_t a = 0; a < kCharAttrCount; ++a)
        if (format[a] != kUndefined32) number.AppendCode(uint8_t(a), format[a]);
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", line.LineNumber);
    for (int i = 0; i < n; ++i) {
        const char16_t c = char16_t(digits[i]);
        number.AppendText(std::u16string_view(&c, 1));
    }
    number.AppendSpecialChar(kCharParEnd);
    number.Reformat(true, 0x3FFFFFFF);
    if (number.LineCount() == 0) return;
    TLine& first = *number.LineAt(0);
    // The width of a digit at the zoom: the room box layout leaves for the
    // numbers follows it.
    {
        TLinePaintState probe = s;
        TSharedFont* font = SelectPaintFont(probe, format, false);
        if (font) LineNumberDigitWidth = std::max(1, font->CharWidth(u'0'));
    }
    first.Measure();
    const int32_t end = first.DeviceX(first.CheckedCount() > 0 ? first.CheckedCount() - 1 : 0);
    const int32_t x = s.X - doc.TwipsToPixelsX(distance) - end;
    PaintBorrowedLine(first, line, s.DC, x, s.Passes, s.Y);
}

}  // namespace

// ---- the call ----

void TLine::Paint(HDC dc, int32_t x, uint32_t passes, int32_t y) {
    if (!dc || !Par || !Par->Doc || passes == 0) return;
    TDoc& doc = *Par->Doc;
    Flags |= kLinePainting;
    const uint32_t savedOptions = PaintOptions;
    TPaintScratch& scratch = ScratchAt(PaintDepth);
    ++PaintDepth;
    const TTextSettings settings(dc);

    TLinePaintState s;
    s.Line = this;
    s.DC = dc;
    s.X = x;
    s.Passes = passes;
    s.Y = y;
    s.DeviceHeight = DeviceHeight();
    s.LeftInset = Box ? static_cast<const TBox*>(Box)->DeviceInsets.Left : 0;
    scratch.Segments.clear();
    s.Segments = &scratch.Segments;

    Measure();
    const int32_t parIndex = OwnerIndex(*Par);
    s.Greyed = parIndex >= 0 && doc.IsParInactive(parIndex);
    const bool marks = (PaintOptions & kPaintSpecialSymbols) != 0;
    const bool screenPalette = ActivePalette == &DocumentPalette();
    const bool modeDefinesMarks =
            ColorModes().CurrentMode && ColorModes().CurrentMode->Scheme.Colors[kPalSpecialSymbol] != kSchemeUnset;
    s.UseMarksColor = s.Greyed || (marks && screenPalette && modeDefinesMarks);
    s.MarksColor = s.Greyed ? kGreyedColor : PaletteColor(kPalSpecialSymbol);

    // The background behind the text.
    if (!s.Greyed) {
        if (Par->Format.Shading >= 0)
            s.Background = COLORREF(Par->Format.Shading);
        else if (Box)
            s.Background = COLORREF(static_cast<const TBox*>(Box)->CellShading());
    }

    // The line's text with marks in place of special characters, filled by
    // the walk as it goes.
    scratch.Text.assign(size_t(CheckedCount()), u' ');
    s.Text = &scratch.Text;
    doc.LoadCharFormat(s.Format, StartFormat);
    s.Font = SelectPaintFont(s, s.Format, false);

    const bool label = Par->IsLabel();
    if (passes & kPassBackground) {
        ClearMarks();
        PaintShading(s);
    }
    if (CarriesListLabel()) PaintListLabel(*this, s);
    if ((passes & kPassText) && LineNumber > 0 && !label) PaintLineNumber(*this, s);

    if (passes & kPassBackground) {
        if (!s.Greyed && (Flags & kLineHighlight) && !label) PaintHighlights(*this, s, s.Format[kCharHighlight]);
        const bool fieldShading = ViewOptions.FldShading == 2 || (ViewOptions.FldShading == 1 && marks);
        if ((Flags & kLineShadedFields) && !s.Greyed && !label && !doc.PaintsDirectly() && fieldShading)
            PaintFieldShading(*this, s);
        PaintSelection(*this, s);
        PaintParFormatMarker(s);
        PaintCollapseMarker(s);
    }

    TLineWalk walk(*this, s);
    walk.Run();

    if (passes & kPassDecorations) {
        PaintBarTabs(s);
        if (!scratch.Segments.empty()) DrawUnderlines(s);
        PaintSquiggles(s);
        PaintBorders(s);
        ClearMarks();
    }

    --PaintDepth;
    PaintOptions = savedOptions;
    Flags &= ~uint32_t(kLinePainting);
}

}  // namespace vlx
