// Formatting marks and the marks of special positions, drawn by the line
// painter as its walk meets them: the paragraph-format square, the collapse
// box of a heading, break labels with their dotted lines, the line-break
// arrow, tab leaders and the tab arrow, the optional-hyphen mark, note
// numbers and the markers of fields and bookmarks.
//
// Marks that only help editing show in the Special Symbols mode and never
// when the document paints straight into a device context (printing and
// previews). Tab leaders and note numbers are part of the text and are
// drawn everywhere.
//
// Boxes go into the shared back buffer's memory (clipped to its clip
// rectangle) when the line paints there, and through GDI fills otherwise.
// Interface metrics are given at 96 dpi and scaled with the screen's dpi.
// The painter calls a mark with the current format's paint font in the
// state and selected into the DC; a mark that selects another font puts it
// back.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/colour_modes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/bitmaps.h"

namespace vlx {

namespace {

// Interface metrics at 96 dpi.
constexpr int32_t kLineBreakMarkHeight = 7;
constexpr int32_t kCollapseMarkerSize = 9;
constexpr int32_t kTabArrowSpacing = 6;  // half the tab arrow's length
// The paragraph-format square's side, in twips.
constexpr int32_t kParMarkerTwips = 60;
// The break labels: Arial 8 pt, with at least 30 pixels of dotted line.
constexpr int32_t kBreakLabelHalfPoints = 16;
constexpr int32_t kBreakLabelMargin = 30;
// A bookmark that marks a place: drawn as a bar rather than brackets.
constexpr uint8_t kBookmarkPositionBar = 0x04;
// The note-number style whose marks are spread over their position.
constexpr int32_t kSymbolNoteStyle = 9;
// Leader glyphs beyond this many per tab are never visible.
constexpr int32_t kMaxLeaderGlyphs = 4096;
constexpr COLORREF kMarkerRed = 0x0000FF;

TDoc* DocOf(const TLinePaintState& state) { return state.Line && state.Line->Par ? state.Line->Par->Doc : nullptr; }

// Layout units (sixteenths of a pixel at 100 %) in device pixels.
int32_t UnitsToDevice(int32_t units, const TDoc* doc) { return MulDiv(units, ViewZoomOf(doc), 1600); }

// Printing and previews: no marks that only help editing.
bool PaintsDirectly(const TLinePaintState& state) {
    const TDoc* doc = DocOf(state);
    return doc && doc->PaintsDirectly();
}

// Marks of the Special Symbols mode show in this call.
bool MarksShown(const TLinePaintState& state) {
    return (PaintOptions & kPaintSpecialSymbols) != 0 && !PaintsDirectly(state);
}

bool InPass(const TLinePaintState& state, uint32_t pass) { return (state.Passes & pass) != 0; }

void FillBox(const TLinePaintState& state, int32_t x, int32_t y, int32_t width, int32_t height, COLORREF color) {
    if (width <= 0 || height <= 0 || !state.DC) return;
    FillRectOn(state.DC, TRect{x, y, x + width, y + height}, color);
}

// The device height of the line's text band: ascent and descent.
int32_t LineAscentDevice(const TLinePaintState& state) { return UnitsToDevice(state.Line->Ascent, DocOf(state)); }
int32_t LineDescentDevice(const TLinePaintState& state) { return UnitsToDevice(state.Line->Descent, DocOf(state)); }

int32_t BorderSpacingDevice(const TLinePaintState& state) {
    const TDoc* doc = DocOf(state);
    const int32_t twips = state.Line->BorderSpacing();
    return doc ? doc->TwipsToPixelsY(twips) : MulDiv(twips, ScreenPixelsPerInch(), 1440);
}

// The top of a square of side s centred on the line's text band.
int32_t CentredTop(const TLinePaintState& state, int32_t side) {
    return state.Y + BorderSpacingDevice(state) + (LineAscentDevice(state) + LineDescentDevice(state) - side) / 2;
}

// The device width of the list label's line (the bullet or number that
// ends where this line starts); 0 when the line carries none.
int32_t LabelWidthDevice(const TLine& line, const TDoc* doc) {
    if (!line.CarriesListLabel() || line.Par->Label()->LineCount() <= 0) return 0;
    const TLine* label = line.Par->Label()->LineAt(0);
    if (!label || label->Positions.empty()) return 0;
    const int32_t count = std::clamp<int32_t>(label->Count, 0, int32_t(label->Positions.size()) - 1);
    return UnitsToDevice(label->Positions[size_t(count)] - label->Positions[0], doc);
}

int32_t LabelWidthDevice(const TLinePaintState& state) { return LabelWidthDevice(*state.Line, DocOf(state)); }

// The line is the paragraph's first line of text: at its start, or behind
// column and page breaks only, and not a lone break.
bool FirstTextLine(const TLine& line) {
    TPar& par = *line.Par;
    if (line.Flags & kLineDropCap) return false;
    if (line.First != 0 && !par.OnlyBreaksBefore(line.First)) return false;
    if (line.Count == 1) {
        const char16_t c = par.CharAt(line.First);
        if (c == kCharColumnBreak || c == kCharPageBreak) return false;
    }
    return true;
}

// The note reference mark whose number stands at line position position:
// outside notes the mark whose end follows the position among the escapes,
// in a note's text the mark of that note.
TField* NoteMarkAt(const TLinePaintState& state, int32_t position) {
    const TLine& line = *state.Line;
    const TMemory* text = &*line.Par->Text;
    if (text && line.StreamOffset >= 0 && line.StreamOffset <= text->Size) {
        const int32_t end = text->Size;
        int32_t count = 0;
        int32_t at = line.StreamOffset;
        // To the item after the position.
        while (at + 2 <= end && count <= position) {
            const uint8_t* p = text->Data + at;
            if (ReadUnit(p) > 1) {
                ++count;
                at += 2;
                continue;
            }
            if (ReadUnit(p) == 1 || at + kEscapeSize > end || ReadUnit(p + 7) != 1) return nullptr;
            if (IsPositionCode(EscapeCode(p))) ++count;
            at += kEscapeSize;
        }
        for (; at + kEscapeSize <= end; at += kEscapeSize) {
            const uint8_t* p = text->Data + at;
            if (ReadUnit(p) != 0 || ReadUnit(p + 7) != 1) break;
            const uint8_t code = EscapeCode(p);
            if (IsPositionCode(code)) break;
            if (code != kEscFieldEnd) continue;
            TField* f = HandleTo<TField>(THandle(EscapeValue(p)));
            if (f && f->Class == kFieldNoteMark) return f;
        }
    }
    TDoc* doc = DocOf(state);
    const int32_t index = line.Par->Index();
    if (!doc || index < 0) return nullptr;
    const int32_t story = doc->StoryOfPar(index);
    if (story != kStoryFootnotes && story != kStoryEndnotes) return nullptr;
    const TDocPos pos{index, line.First + position, 0, 0};
    const TField* note = doc->FindFieldOfClassAt(pos, kFieldNoteText);
    return note ? note->Linked : nullptr;
}

// Selects the font of the break labels at the view zoom into the DC.
TSharedFont* SelectLabelFont(const TLinePaintState& state) {
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = int32_t(FontManager().FindRegFont(u"Arial", 0)->Handle);
    format[kCharSize] = kBreakLabelHalfPoints;
    format[kCharBold] = 0;
    format[kCharItalic] = 0;
    format[kCharScale] = 100;
    const TDoc* doc = DocOf(state);
    const int32_t height = doc ? doc->FontHeightPixels(kBreakLabelHalfPoints) : -MulDiv(kBreakLabelHalfPoints, 96, 144);
    return FontManager().SelectFont(format, height, true, state.DC);
}

// Puts the run's font back after a mark drew with another.
void RestoreRunFont(const TLinePaintState& state) {
    if (state.Font) FontManager().SelectFont(*state.Font, true, state.DC);
}

std::u16string BreakLabel(const TLine& line, int32_t kind) {
    if (kind == kCharPageBreak) return TxtW(TText::MarkPageBreak);
    if (kind == kCharColumnBreak) return TxtW(TText::MarkColumnBreak);
    const TSection* section = line.Par->SectionBreak();
    switch (section ? section->Format.BreakByte() : kBreakNewPage) {
        case kBreakContinuous: return TxtW(TText::MarkSectionContinuous);
        case 2: return TxtW(TText::MarkSectionEvenPage);
        case 3: return TxtW(TText::MarkSectionOddPage);
        default: return TxtW(TText::MarkSectionNextPage);
    }
}

// The tab's segment: no glyph is drawn, but an underlined tab is
// underlined over its span (word underline leaves it out) and joins the
// underlines of the runs beside it.
void RecordTabSegment(TLinePaintState& state, int32_t position) {
    if (!state.Segments) return;
    const TSharedFont* font = state.Font;
    TPaintSegment segment;
    segment.First = position;
    segment.End = position + 1;
    segment.Baseline = state.Y + state.Line->BaselineY(state, true);
    if (font) {
        segment.Ascent = int16_t(std::clamp(font->Ascent(), 0, 0x7FFF));
        segment.Descent = int16_t(std::clamp(font->Descent, 0, 0x7FFF));
    }
    segment.Format = state.Format;
    state.Segments->push_back(segment);
}

// The tab's leader: glyphs spaced by exactly their width over the span.
void PaintTabLeader(TLinePaintState& state, int32_t x0, int32_t span, int32_t leader, int32_t alignment) {
    static constexpr char16_t kLeaders[] = {u'.', u'-', u'_'};
    if (leader < 1 || leader > 3 || span <= 0) return;
    const char16_t glyph = kLeaders[leader - 1];
    // The format's full-size paint font: small capitals reduce only the
    // lower-case pieces of runs, so a leader is never drawn small.
    TSharedFont* font = state.Font;
    if (!font) return;
    const int32_t width = font->CharWidth(glyph);
    if (width > 0) {
        int32_t count = span / width;
        int32_t start = x0;
        if (glyph == u'_') {
            count += std::max(1, count / 5);
        } else {
            const int32_t rest = span % width;
            start += alignment == kTabCentre ? rest / 2 : rest;
        }
        // Only the glyphs the clip rectangle lets through are drawn.
        int32_t clipLeft = x0;
        int32_t clipRight = x0 + span;
        if (IsBackBufferDC(state.DC)) {
            const TRect& clip = ServiceBitmap().ClipRect();
            clipLeft = std::max(clipLeft, clip.Left);
            clipRight = std::min(clipRight, clip.Right);
        }
        if (clipLeft > start) {
            const int32_t skip = std::min((clipLeft - start) / width, count);
            start += skip * width;
            count -= skip;
        }
        count = std::clamp(std::min(count, (clipRight - start) / width + 1), 0, kMaxLeaderGlyphs);
        if (count > 0) {
            static thread_local std::u16string glyphs;
            static thread_local std::vector<INT> advances;
            glyphs.assign(size_t(count), glyph);
            advances.assign(size_t(count), width);
            const int32_t top = state.Line->TextTop(state);
            const RECT clip{x0, top, x0 + span, top + font->LineHeight};
            DrawLineText(state.DC, start, top, glyphs, advances.data(), state.Line->TextColour(state), ETO_CLIPPED,
                         &clip);
        }
    }
}

// The arrow of a tab in the middle of its span, pointing right.
void PaintTabArrow(TLinePaintState& state, int32_t x0, int32_t span) {
    const int32_t u = UILineWidth;
    int32_t l = ScaleByDPI(kTabArrowSpacing);
    l += l & 1;
    const TSharedFont* font = state.Font;
    const int32_t ascent = font ? font->Ascent() : LineAscentDevice(state);
    const int32_t middleY = state.Line->TextTop(state) + ascent / 2;
    const int32_t middleX = x0 + span / 2;
    const COLORREF color = state.MarksColour();
    const int32_t shaftTop = middleY - u / 2;
    FillBox(state, middleX - l, shaftTop, 2 * l, u, color);
    if (l <= 3) return;
    const int32_t n = l / 2 - 1;
    for (int32_t c = 0; c < n; ++c) {
        const int32_t reach = n - c;
        FillBox(state, middleX + 2 * c, shaftTop - reach, 2, u + 2 * reach, color);
    }
}

}  // namespace

int32_t TLine::ListLabelDeviceWidth() const { return LabelWidthDevice(*this, Par ? Par->Doc : nullptr); }

void PaintParFormatMarker(TLinePaintState& state) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassBackground) || !MarksShown(state)) return;
    if (!(GeneralOptions.FlagsDOn & kFlagsDOnParagraphMarks)) return;
    const TLine& line = *state.Line;
    const TPar& par = *line.Par;
    if (par.IsLabel() || line.First != 0) return;
    const TParFormat& f = par.Format;
    if (!(f.KeepWithNext > 0 || f.KeepTogether > 0 || f.PageBreakBefore > 0 || f.NoLineNumbers > 0)) return;
    const TDoc* doc = DocOf(state);
    const int32_t side = std::max(1, doc ? doc->TwipsToPixelsX(kParMarkerTwips) : 4);
    // Left of the line's start (of its list label when it carries one),
    // but never against the box's edge.
    const int32_t start = line.DeviceX(0) - LabelWidthDevice(state);
    const int32_t left = state.X + std::max(std::max(2, side / 3), state.LeftInset + std::min(0, start) - 2 * side);
    const COLORREF color = state.Greyed ? kGreyedColor : PaletteColor(kPalSpecialSymbol);
    FillBox(state, left, CentredTop(state, side), side, side, color);
}

void CollapseMarkerSpan(const TLine& line, int32_t leftInset, const TDoc* doc, int32_t& left, int32_t& side) {
    side = ScaleByDPIToParity(kCollapseMarkerSize, (UILineWidth & 1) != 0);
    left = leftInset + line.DeviceX(0) - std::min(leftInset, 3 * side / 2) - LabelWidthDevice(line, doc);
}

bool IsCollapseMarkerLine(const TLine& line) { return line.Par && !line.Par->IsLabel() && FirstTextLine(line); }

void PaintCollapseMarker(TLinePaintState& state) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassBackground) || PaintsDirectly(state)) return;
    const TLine& line = *state.Line;
    TPar& par = *line.Par;
    TDoc* doc = DocOf(state);
    if (!doc || par.IsLabel() || doc->HeaderFooterText || !FirstTextLine(line)) return;
    const int32_t index = par.Index();
    if (index < 0 || !doc->IsCollapsibleHeading(index)) return;
    const bool collapsed = par.Format.Collapsed > 0;
    if (!collapsed && doc->Caret.Par != index) return;
    int32_t left = 0;
    int32_t m = 0;
    CollapseMarkerSpan(line, state.LeftInset, doc, left, m);
    left += state.X;
    const int32_t top = CentredTop(state, m);
    const COLORREF red = ColorManager().ContrastColor(kMarkerRed);
    FillBox(state, left, top, m, m, PaletteColor(kPalPageBackground));
    FillBox(state, left + 2, top + m / 2, m - 4, 1, red);
    if (collapsed) FillBox(state, left + m / 2, top + 2, 1, m - 4, red);
    FillBox(state, left, top, m, 1, red);
    FillBox(state, left, top + m - 1, m, 1, red);
    FillBox(state, left, top, 1, m, red);
    FillBox(state, left + m - 1, top, 1, m, red);
}

void PaintBreakMark(TLinePaintState& state, int32_t position, int32_t kind) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassBackground) || !MarksShown(state)) return;
    if (kind != kPlainSectionBreak && kind != kCharColumnBreak && kind != kCharPageBreak) return;
    const TLine& line = *state.Line;
    const std::u16string label = BreakLabel(line, kind);
    TSharedFont* font = SelectLabelFont(state);
    if (!font) return;
    SIZE extent{};
    GetTextExtentPoint32W(state.DC, reinterpret_cast<LPCWSTR>(label.data()), int(label.size()), &extent);
    const int32_t labelWidth = extent.cx;
    const int32_t spanStart = state.PositionX(position);
    const int32_t f = std::max(state.PositionX(position + 1) - spanStart, labelWidth + kBreakLabelMargin);
    const int32_t m = std::min(f, labelWidth);
    const int32_t ascent = font->Ascent();
    const int32_t baseline = state.Y + line.BaselineY(state, false);
    const COLORREF color = state.MarksColour();
    const int32_t labelLeft = spanStart + (f - m) / 2;
    DrawLineText(state.DC, labelLeft, baseline - ascent, label, nullptr, color);
    RestoreRunFont(state);
    if (m >= f - 2) return;
    const int32_t u = UILineWidth;
    const bool section = kind == kPlainSectionBreak;
    const int32_t lineY = baseline + font->LineHeight / 2 - ascent - (section ? u : u / 2);
    const int32_t pattern = kind == kCharPageBreak ? kPatternDotted : kPatternSparseDots;
    const int32_t leftEnd = labelLeft - 1;
    const int32_t rightStart = leftEnd + m + 2;
    const int32_t spanEnd = spanStart + f - 1;
    for (int32_t k = 0; k < (section ? 2 : 1); ++k) {
        const int32_t at = lineY + k * 2 * u;
        PatternHLineOn(state.DC, spanStart, leftEnd, at, color, pattern);
        PatternHLineOn(state.DC, rightStart, spanEnd, at, color, pattern);
    }
}

void PaintLineBreakMark(TLinePaintState& state, int32_t position) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassBackground) || !MarksShown(state)) return;
    const TDoc* doc = DocOf(state);
    const int32_t u = UILineWidth;
    const int32_t w = ScaleByDPI(kLineBreakMarkPixels);
    const int32_t a = ScaleByDPI(kLineBreakMarkHeight);
    const TSharedFont* font = state.Font;
    const int32_t ascent = font ? font->Ascent() : LineAscentDevice(state);
    const int32_t x0 = state.PositionX(position) + (MulDiv(w, ViewZoomOf(doc), 100) - w) / 2;
    const int32_t y0 = state.Y + state.Line->BaselineY(state, true) - ascent + (ascent - a) / 2;
    const COLORREF color = state.MarksColour();
    FillBox(state, x0, y0 + 4 * u, 9 * u, u, color);          // shaft
    FillBox(state, x0 + u, y0 + 3 * u, 2 * u, 3 * u, color);  // head
    FillBox(state, x0 + 2 * u, y0 + 2 * u, 2 * u, 5 * u, color);
    FillBox(state, x0 + 9 * u, y0, u, 4 * u, color);  // riser
}

void PaintTab(TLinePaintState& state, int32_t position, int32_t value) {
    if (!state.Line || !state.Line->Par) return;
    if (InPass(state, kPassDecorations)) RecordTabSegment(state, position);
    if (!InPass(state, kPassBackground)) return;
    const int32_t x0 = state.PositionX(position);
    const int32_t span = state.PositionX(position + 1) - x0;
    if (span <= 0) return;
    // Layout keeps the resolved alignment and leader in the escape's
    // second byte.
    PaintTabLeader(state, x0, span, (value >> 12) & 0xF, (value >> 8) & 0xF);
    if (MarksShown(state)) PaintTabArrow(state, x0, span);
}

void PaintOptionalHyphenMark(TLinePaintState& state, int32_t position) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassDecorations) || !MarksShown(state)) return;
    const int32_t u = UILineWidth;
    const int32_t x0 = state.PositionX(position);
    const int32_t middle = x0 + (state.PositionX(position + 1) - x0) / 2;
    const TSharedFont* font = state.Font;
    const int32_t lineHeight = font ? font->LineHeight : LineAscentDevice(state) + LineDescentDevice(state);
    const int32_t top = state.Line->TextTop(state) + 2 * u;
    const int32_t height = lineHeight - 4 * u;
    if (height <= 0) return;
    const int32_t left = middle - u / 2;
    const COLORREF color = state.MarksColour();
    FillBox(state, left, top, u, height, color);
    FillBox(state, left + u, top - u, 3 * u, u, color);
    FillBox(state, left - 3 * u, top + height, 3 * u, u, color);
}

void PaintNoteNumber(TLinePaintState& state, int32_t position, TField* note) {
    if (!state.Line || !state.Line->Par || !state.DC) return;
    const bool frame = InPass(state, kPassBackground) && MarksShown(state);
    const bool text = InPass(state, kPassText);
    if (!frame && !text) return;
    // The number is the mark text of the note's reference mark.
    const TField* mark = note;
    if (mark && mark->Class == kFieldNoteText) mark = mark->Linked;
    if (!mark || mark->Class != kFieldNoteMark) mark = NoteMarkAt(state, position);
    static const std::u16string kUnknown = u"?";
    const std::u16string& number = mark && !mark->MarkText.empty() ? mark->MarkText : kUnknown;

    TSharedFont* font = state.Font;
    if (!font) return;
    const int32_t x0 = state.PositionX(position);
    const int32_t span = state.PositionX(position + 1) - x0;
    const int32_t top = state.Line->TextTop(state);
    if (frame) {
        const RECT rect{x0, top, x0 + std::max(span, 1), top + font->LineHeight};
        DrawFocusRect(state.DC, &rect);
    }
    if (!text) return;
    const int32_t n = std::min<int32_t>(int32_t(number.size()), kMaxLeaderGlyphs);
    static thread_local std::vector<INT> advances;
    advances.resize(size_t(n));
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += advances[size_t(i)] = font->CharWidth(number[size_t(i)]);
    // Symbol numbers spread evenly over the position's width.
    bool spread = false;
    TDoc* doc = DocOf(state);
    const int32_t index = state.Line->Par->Index();
    if (doc && index >= 0 && mark && mark->Linked) {
        const TSection* section = doc->SectionOfPar(index);
        const TNoteSettings* settings = nullptr;
        if (section) settings = mark->Linked->NoteKind == 0 ? &section->FootnoteSettings : &section->EndnoteSettings;
        spread = settings && settings->NumberFormat == kSymbolNoteStyle;
    }
    if (spread && n > 0 && span > total) {
        const int32_t extra = span - total;
        for (int32_t i = 0; i < n; ++i) advances[size_t(i)] += extra / n + (i < extra % n ? 1 : 0);
    }
    DrawLineText(state.DC, x0, top, std::u16string_view(number.data(), size_t(n)), advances.data(),
                 state.Line->TextColour(state));
}

void PaintFieldMarker(TLinePaintState& state, int32_t position, TField& field, bool atStart) {
    if (!state.Line || !state.Line->Par || !InPass(state, kPassBackground) || PaintsDirectly(state)) return;
    const bool marks = (PaintOptions & kPaintSpecialSymbols) != 0;
    const bool indexEntry = field.Class == kFieldInstruction && field.Type == kFieldTypeIndexEntry;
    const bool positionBar = field.Class == kFieldBookmark && (field.FieldFlags & kBookmarkPositionBar);
    const bool brackets = field.Class == kFieldBookmark && !positionBar && !field.IsHiddenBookmark();
    if (!marks || !(indexEntry ? atStart : positionBar || brackets)) return;

    const int32_t u = UILineWidth;
    const int32_t x = state.PositionX(position);
    // From the top of the text band, as tall as the line's ascent and
    // descent.
    const int32_t ascent = LineAscentDevice(state);
    const int32_t top = state.Y + state.Line->BaselineY(state, false) - ascent;
    const int32_t height = ascent + LineDescentDevice(state);
    const int32_t bottom = top + height;
    if (height <= 0) return;

    if (positionBar) {
        FillBox(state, x - u, top, 2 * u, height, ColorManager().ContrastColorAgainst(kMarkerRed, state.Background));
        return;
    }
    COLORREF color;
    if (state.Greyed) {
        color = state.Line->TextColour(state);
    } else {
        const TColorMode* mode = ColorModes().CurrentMode;
        const bool defined = mode && mode->Scheme.Colors[kPalSpecialSymbol] != kSchemeUnset;
        color = PaletteColor(defined ? kPalSpecialSymbol : kPalAutoText);
    }
    if (indexEntry) {
        // A funnel over a stem on a base, 8 units wide.
        const int32_t left = x - 4 * u;
        const int32_t right = left + 8 * u;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t rowTop = top + i * u;
            if (rowTop + u > bottom) break;
            FillBox(state, left + (i - 1) * u, rowTop, 2 * u, u, color);
            FillBox(state, right - (i + 1) * u - 2 * u, rowTop, 2 * u, u, color);
        }
        if (bottom - 2 * u > top + 4 * u) FillBox(state, left + 3 * u, top + 4 * u, 2 * u, height - 6 * u, color);
        FillBox(state, left, bottom - 2 * u, 8 * u, 2 * u, color);
        return;
    }
    // "[" at the start, "]" at the end.
    const int32_t left = x + u / 2 - (atStart ? 2 * u : 5 * u);
    FillBox(state, left, top, 5 * u, 2 * u, color);
    FillBox(state, left, bottom - 2 * u, 5 * u, 2 * u, color);
    FillBox(state, atStart ? left : left + 3 * u, top, 2 * u, height, color);
}

}  // namespace vlx
