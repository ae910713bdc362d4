// The decorations of a painted line: the paragraph band with its shading
// and borders, bar tabs, underlines and spelling squiggles.
//
// The band is the device rectangle that a paragraph's shading fills and its
// borders frame; it is computed once per paint call. Underlines are drawn
// from the segments the text painter recorded, merged into spans so that a
// line runs unbroken under runs that look alike. Squiggles are written as
// pixels straight into the shared back buffer.

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/pictures/bitmaps.h"
#include "proofing/spelling.h"

namespace vlx {

namespace {

// Twips beyond any page; longer values (damaged documents) are cut to it
// before they are converted, so that no device value overflows.
constexpr int32_t kMaxTwips = 1 << 22;

int32_t ClampTwips(int64_t twips) { return int32_t(std::clamp<int64_t>(twips, -kMaxTwips, kMaxTwips)); }

int32_t TwipsToDeviceX(const TDoc* doc, int64_t twips) {
    const int32_t t = ClampTwips(twips);
    return doc ? doc->TwipsToPixelsX(t) : MulDiv(t, ScreenPixelsPerInch(), 1440);
}

int32_t TwipsToDeviceY(const TDoc* doc, int64_t twips) {
    const int32_t t = ClampTwips(twips);
    return doc ? doc->TwipsToPixelsY(t) : MulDiv(t, ScreenPixelsPerInch(), 1440);
}

// An explicit colour, not the automatic one, no highlight or an undefined
// value.
bool IsExplicitColor(int32_t color) { return (uint32_t(color) & 0xFF000000u) == 0; }

// The device draws the screen picture: not printing, previews or PDF.
bool OnScreen(const TDoc* doc) { return doc && !doc->PaintsDirectly() && !doc->PdfTarget; }

// The paint goes into the shared back buffer, whose memory may be written.
TServiceBitmap* BackBufferOf(HDC dc) {
    TServiceBitmap& buffer = ServiceBitmap();
    return IsBackBufferDC(dc) && buffer.Bits ? &buffer : nullptr;
}

void FillBand(HDC dc, const TRect& r, COLORREF color) {
    if (!IsEmpty(r)) FillRectColor(dc, r, color);
}

// The period of the spelling squiggle: 4 pixels at 96 dpi, scaled with the
// screen's dpi and kept a multiple of 4.
int32_t SquigglePeriod() {
    const int32_t scaled = std::max(ScaleByDPI(4), 4);
    return (scaled + 3) / 4 * 4;
}

// x mod m in 0 .. m - 1, also for negative x.
int32_t PositiveMod(int64_t x, int32_t m) {
    const int64_t r = x % m;
    return int32_t(r < 0 ? r + m : r);
}

// Per mille of a length, rounded.
int32_t PerMille(int32_t length, int32_t permille) { return int32_t((int64_t(length) * permille + 500) / 1000); }
// Per mille, at least minimum pixels.
int32_t AtLeast(int32_t minimum, int32_t length, int32_t permille) {
    return std::max(minimum, PerMille(length, permille));
}

// The line's paragraph is the first text line of its paragraph: its first
// line, or the second when the first is a drop cap.
bool IsFirstTextLine(const TLine& line) {
    if (line.Index == 0) return !(line.Flags & kLineDropCap);
    return line.Index == 1 && line.Par && line.Par->LineCount() > 1 && (line.Par->LineAt(0)->Flags & kLineDropCap);
}

// A later segment of a row that flows around a floating shape.
bool IsLaterRowSegment(const TLine& line) { return (line.Flags & kLineWrapSegment) && !(line.Flags & kLineRowStart); }

// The first and last paragraph of the group that the paragraph's band
// belongs to: paragraphs sharing its border set, or its shading when it has
// no borders. A paragraph outside the document is its own group.
void BandGroup(const TPar& par, int32_t index, int32_t& first, int32_t& last) {
    first = index;
    last = index;
    if (index < 0 || !par.Doc) return;
    if (par.Format.Borders != 0)
        par.Doc->GetBorderGroup(index, first, last);
    else
        par.Doc->GetShadingGroup(index, first, last);
}

bool HasBorder(const TBorderSet& set, int32_t side) { return set.Sides[side].Style != kNoBorderStyle; }

// ---- underlines ----

// Underlined segments merged into one span.
struct TUnderlineSpan {
    int32_t First = 0;
    int32_t End = 0;
    int32_t Baseline = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Style = 0;
    int32_t Color = 0;  // the underline colour attribute, or the extra underline's colour
    int32_t AddedOffset = 0;
    bool Bold = true;
    const TCharFormat* Format = nullptr;  // of the first merged segment
};

int32_t UnderlineStyleOf(const TPaintSegment& s) { return s.ExtraStyle ? s.ExtraStyle : s.Format[kCharUnderline]; }
int32_t UnderlineColorOf(const TPaintSegment& s) { return s.ExtraStyle ? s.ExtraColor : s.Format[kCharUnderlineColor]; }

// Vertical offsets that keep one underline: of the same sign, and equal
// when positive.
bool SameOffsetSide(int32_t a, int32_t b) {
    if (a > 0 || b > 0) return a == b;
    return (a < 0) == (b < 0);
}

bool Mergeable(const TPaintSegment& last, const TPaintSegment& next) {
    return next.First == last.End && UnderlineStyleOf(next) == UnderlineStyleOf(last) &&
           UnderlineColorOf(next) == UnderlineColorOf(last) && next.Format[kCharColor] == last.Format[kCharColor] &&
           (next.Format[kCharVerticalScript] == 2) == (last.Format[kCharVerticalScript] == 2) &&
           SameOffsetSide(next.Format[kCharVerticalOffset], last.Format[kCharVerticalOffset]) &&
           next.ExtraOffset == last.ExtraOffset;
}

// The segments from index i on that merge with segment i; returns the
// index after the last one merged.
size_t MergeUnderlines(const std::vector<TPaintSegment>& segments, size_t i, TUnderlineSpan& span) {
    const TPaintSegment& s = segments[i];
    span = TUnderlineSpan{};
    span.First = s.First;
    span.End = s.End;
    span.Baseline = s.Baseline;
    span.Ascent = s.Ascent;
    span.Descent = s.Descent;
    span.Style = UnderlineStyleOf(s);
    span.Color = UnderlineColorOf(s);
    span.AddedOffset = s.ExtraOffset;
    span.Bold = IsAttrOn(s.Format[kCharBold]);
    span.Format = &s.Format;
    size_t j = i + 1;
    for (; j < segments.size() && Mergeable(segments[j - 1], segments[j]); ++j) {
        const TPaintSegment& next = segments[j];
        span.End = next.End;
        if (next.Ascent > span.Ascent) {
            span.Baseline = next.Baseline;
            span.Ascent = next.Ascent;
            span.Descent = next.Descent;
        }
        span.Bold = span.Bold && IsAttrOn(next.Format[kCharBold]);
    }
    return j;
}

// Draws a dashed pattern (on, off, on, off ...) between x1 and x2 as
// bands from top, thickness high. On the screen the pattern's phase is tied
// to the document, not to the window, so that dots do not crawl while the
// view scrolls horizontally.
void DrawPattern(HDC dc, const TDoc* doc, int32_t x1, int32_t x2, int32_t top, int32_t thickness,
                 std::initializer_list<int32_t> elements, COLORREF color) {
    int32_t period = 0;
    for (const int32_t e : elements) period += e;
    if (period <= 0 || x1 >= x2) return;
    int64_t x = x1;
    if (OnScreen(doc)) x -= PositiveMod(int64_t(doc->Scroll.X) + x1, period);
    // Only the part inside the back buffer's clip is walked: a line much
    // wider than the buffer costs no more than one that fits.
    int32_t from = x1;
    int32_t to = x2;
    if (const TServiceBitmap* buffer = BackBufferOf(dc)) {
        from = std::max(from, buffer->ClipRect().Left);
        to = std::min(to, buffer->ClipRect().Right);
        if (from >= to) return;
    }
    if (x + period <= from) x += (from - x) / period * period;
    while (x < to) {
        bool on = true;
        for (const int32_t e : elements) {
            if (on) {
                const int64_t a = std::max<int64_t>(x, from);
                const int64_t b = std::min<int64_t>(x + e, to);
                if (a < b) FillBand(dc, TRect{int32_t(a), top, int32_t(b), top + thickness}, color);
            }
            x += e;
            on = !on;
        }
    }
}

// One underline of a span between device x1 and x2 (the effect offset
// already in them), origin the device y it hangs from.
void DrawUnderlineSpan(const TLine& line, TLinePaintState& state, const TUnderlineSpan& span, int32_t x1, int32_t x2,
                       int32_t origin, int32_t style, COLORREF color) {
    const TDoc* doc = line.Par ? line.Par->Doc : nullptr;
    HDC dc = state.DC;
    const int32_t a = std::max(span.Ascent, 0);
    const bool bold = span.Bold;
    const auto band = [&](int32_t top, int32_t thickness) {
        FillBand(dc, TRect{x1, origin + top, x2, origin + top + thickness}, color);
    };
    const auto wave = [&](int32_t top, int32_t thickness, bool isDouble, int32_t second) {
        int32_t period = std::max(SquigglePeriod(), PerMille(a, isDouble ? 200 : 180));
        period += period & 1;
        const int32_t amplitude = AtLeast(1, a, isDouble ? 40 : 60);
        const int32_t phase = OnScreen(doc) ? doc->Scroll.X : 0;
        const int32_t y = origin + top + amplitude;
        DrawWavyLine(dc, x1, x2, y, phase, period, amplitude, thickness, color);
        if (isDouble) DrawWavyLine(dc, x1, x2, y + second, phase, period, amplitude, thickness, color);
    };
    const int32_t dash = AtLeast(7, a, 600);
    const int32_t dashGap = AtLeast(2, a, 150);
    switch (style) {
        case 1: band(AtLeast(1, a, 120), AtLeast(1, a, bold ? 110 : 70)); break;
        case 3: {
            const int32_t thickness = AtLeast(1, a, bold ? 53 : 33);
            const int32_t top = AtLeast(1, a, 68);
            band(top, thickness);
            band(top + AtLeast(2, a, bold ? 163 : 155), thickness);
            break;
        }
        case 6: band(AtLeast(1, a, 70), AtLeast(2, a, 120)); break;
        case 4:
        case 7:
        case 9:
        case 10:
        case 39:
        case 20:
        case 23:
        case 25:
        case 26:
        case 55: {
            const bool heavy = style >= 20 && style != 39;
            const int32_t top = origin + (heavy ? AtLeast(1, a, 80) : AtLeast(1, a, 120));
            const int32_t thickness = heavy ? AtLeast(2, a, bold ? 130 : 110) : AtLeast(1, a, bold ? 90 : 70);
            const int32_t base = heavy ? style - 16 : style;  // 20 -> 4, 23 -> 7, 25 -> 9, 26 -> 10, 55 -> 39
            switch (base) {
                case 4: {
                    const int32_t d = AtLeast(2, a, 40);
                    DrawPattern(dc, doc, x1, x2, top, thickness, {d, d}, color);
                    break;
                }
                case 7: DrawPattern(dc, doc, x1, x2, top, thickness, {dash, dashGap}, color); break;
                case 9: {
                    const int32_t d = AtLeast(2, a, 120);
                    DrawPattern(dc, doc, x1, x2, top, thickness, {dash, d, d, d}, color);
                    break;
                }
                case 10: {
                    const int32_t d = AtLeast(2, a, 120);
                    DrawPattern(dc, doc, x1, x2, top, thickness, {dash, d, d, d, d, d}, color);
                    break;
                }
                default:
                    DrawPattern(dc, doc, x1, x2, top, thickness, {AtLeast(18, a, 1300), AtLeast(5, a, 350)}, color);
                    break;
            }
            break;
        }
        case 11: wave(AtLeast(1, a, 120), AtLeast(1, a, bold ? 40 : 30), false, 0); break;
        case 27: wave(AtLeast(1, a, 120), AtLeast(2, a, bold ? 60 : 50), false, 0); break;
        case 43: wave(AtLeast(1, a, 100), AtLeast(1, a, bold ? 40 : 30), true, AtLeast(2, a, 100)); break;
        default: break;
    }
}

// The span with its effects: shadow, emboss and engrave copies as the text
// has them.
void DrawUnderlineEffects(TLine& line, TLinePaintState& state, const TUnderlineSpan& span, int32_t first, int32_t end,
                          int32_t style) {
    const TCharFormat& f = *span.Format;
    const int32_t s = std::max(span.Ascent + span.Descent, 0);
    const bool shadow = IsAttrOn(f[kCharShadow]);
    const bool outline = IsAttrOn(f[kCharOutline]);
    const bool emboss = IsAttrOn(f[kCharEmboss]);
    const bool engrave = IsAttrOn(f[kCharEngrave]);
    const int32_t shadowOffset = std::max(1, s * 4 / 100);
    const int32_t reliefOffset = std::max(1, s * 2 / 100);
    // The text of the run is drawn lower by its own effect offset; the
    // underline follows it.
    int32_t runOffset = 0;
    if (shadow) runOffset = shadowOffset;
    if (emboss || engrave) runOffset = std::max(runOffset, reliefOffset);
    if (outline) runOffset = std::max(runOffset, 1);
    const int32_t origin = span.Baseline + runOffset + span.AddedOffset;
    const int32_t x1 = state.PositionX(first);
    const int32_t x2 = state.PositionX(end);
    if (x1 >= x2) return;

    // The underline's colour: its own, else the run's font colour, through
    // the rules of text colours (greyed lines, contrast).
    const TCharFormat savedFormat = state.Format;
    const int32_t savedPosition = state.Position;
    state.Format = f;
    if (IsExplicitColor(span.Color)) state.Format[kCharColor] = span.Color;
    state.Position = first;
    const COLORREF color = line.TextColour(state);
    state.Format = savedFormat;
    state.Position = savedPosition;

    if (shadow) {
        const int32_t d = shadowOffset + (outline ? 1 : 0);
        DrawUnderlineSpan(line, state, span, x1 + d, x2 + d, origin + d, style, kGreyedColor);
    }
    if (emboss || engrave) {
        DrawUnderlineSpan(line, state, span, x1, x2, origin, style, 0x808080);
        const int32_t d = emboss ? -reliefOffset : reliefOffset;
        DrawUnderlineSpan(line, state, span, x1 + d, x2 + d, origin + d, style, color);
    } else {
        DrawUnderlineSpan(line, state, span, x1, x2, origin, style, color);
    }
}

// Word underline skips spaces and the control characters.
bool IsWordUnderlined(char16_t c) { return c != u' ' && c > 11; }

}  // namespace

// ---- the paragraph band ----

const TRect& TLine::ParagraphBand(TLinePaintState& state) {
    if (state.BandValid) return state.Band;
    state.BandValid = true;
    TRect& band = state.Band;
    band = TRect{state.X, state.Y, state.X, state.Y + std::max(state.DeviceHeight, 0)};
    if (!Par) return band;
    TDoc* doc = Par->Doc;
    const TParFormat& f = Par->Format;
    const int32_t bordersIndex = f.Borders;
    const TBorderSet set = GetBorderSet(bordersIndex);
    const bool bordered = bordersIndex != 0;
    const auto sideExtent = [&](int32_t side) -> int64_t {
        if (!bordered || !HasBorder(set, side)) return 0;
        return BorderExtent(set.Sides[side]);
    };

    const TBox* box = static_cast<const TBox*>(Box);
    const int64_t insetLeft = box ? box->Insets.Left : 0;
    const int64_t insetRight = box ? box->Insets.Right : 0;
    const int32_t rightIndent = f.RightIndent;
    int64_t width = box ? box->Width() : int64_t(Right) + rightIndent;
    const int32_t index = Par->IsLabel() ? -1 : Par->Index();
    const bool draft = doc && doc->ViewMode != kViewPrintLayout;
    if (draft && f.InTable == 0 && index >= 0) {
        if (const TSection* section = doc->SectionOfPar(index))
            width = std::min(width, insetLeft + section->PageParams[kTextWidth] + insetRight);
    }
    const int32_t leftIndent = f.LeftIndent;
    const int32_t firstIndent = f.FirstIndent;
    band.Left =
            state.X + TwipsToDeviceX(doc, insetLeft + leftIndent + std::min(firstIndent, 0) - sideExtent(kBorderLeft));
    band.Right = state.X + TwipsToDeviceX(doc, width - (insetRight + rightIndent - sideExtent(kBorderRight)));
    if (draft) {
        const int32_t boxWidth = box ? box->DeviceBounds.Width() : TwipsToDeviceX(doc, width);
        band.Left = std::max(band.Left, state.X);
        band.Right = std::min(band.Right, state.X + boxWidth);
    }

    int32_t first = index;
    int32_t last = index;
    BandGroup(*Par, index, first, last);
    if (IsFirstTextLine(*this) && index == first) {
        const int32_t spacing = BorderSpacing();
        if (bordered && HasBorder(set, kBorderTop)) {
            const TBorder& top = set.Sides[kBorderTop];
            const int32_t w = std::max(1, TwipsToDeviceY(doc, top.Width));
            band.Top = std::max(state.Y, state.Y + TwipsToDeviceY(doc, int64_t(spacing) - top.Spacing) - w);
        } else {
            band.Top = state.Y + TwipsToDeviceY(doc, spacing);
        }
    }
    if (index == last && (IsLastOfPar() || (Flags & kLineFitsPage)))
        band.Bottom -= TwipsToDeviceY(doc, std::max<int32_t>(Par->LayoutSpaceAfter, 0));
    band.Right = std::max(band.Right, band.Left);
    band.Bottom = std::max(band.Bottom, band.Top);

    // Inside a table cell the cell's painter narrows the back buffer's clip
    // to the cell; the band never leaves it.
    if (const TServiceBitmap* buffer = BackBufferOf(state.DC)) band = Intersection(band, buffer->ClipRect());
    return band;
}

void TLine::PaintShading(TLinePaintState& state) {
    if (!Par || Par->IsLabel() || (Flags & kLineDropCap) || IsLaterRowSegment(*this)) return;
    const int32_t shading = Par->Format.Shading;
    if (!IsExplicitColor(shading)) return;
    const TRect& band = ParagraphBand(state);
    FillBand(state.DC, band, state.Greyed ? LightenColor(COLORREF(shading)) : COLORREF(shading));
}

void TLine::PaintBarTabs(TLinePaintState& state) {
    if (!Par || Par->IsLabel() || (Flags & kLineDropCap) || IsLaterRowSegment(*this)) return;
    const int32_t tabIndex = Par->Format.TabTable;
    if (tabIndex == 0) return;
    const TTabTable* table = TabManager().Table(tabIndex);
    if (!table) return;
    const TDoc* doc = Par->Doc;
    // Tab positions count from where the lines' positions do: a draft view
    // moves text that hangs into the margin right by as much.
    int32_t shift = 0;
    if (doc && doc->ViewMode != kViewPrintLayout) {
        const int32_t left = Par->Format.LeftIndent;
        const int32_t firstIndent = Par->Format.FirstIndent;
        shift = std::max(0, -std::min(left, left + firstIndent));
    }
    const int32_t width = std::max(1, TwipsToDeviceX(doc, 20));
    const bool screen = OnScreen(doc);
    const TServiceBitmap* buffer = BackBufferOf(state.DC);
    for (int32_t i = 0; i < table->Count; ++i) {
        const uint32_t stop = table->Stop(i);
        if (TabStopAlignment(stop) != kTabBar) continue;
        const int32_t x = state.X + state.LeftInset + TwipsToDeviceX(doc, int64_t(TabStopPosition(stop)) + shift);
        TRect bar{x - width / 2, state.Y, x - width / 2 + width, state.Y + state.DeviceHeight};
        if (buffer) bar = Intersection(bar, buffer->ClipRect());
        if (IsEmpty(bar)) continue;
        if (screen) {
            const RECT r{bar.Left, bar.Top, bar.Right, bar.Bottom};
            InvertRect(state.DC, &r);
        } else {
            FillRectColor(state.DC, bar, PaletteColor(kPalAutoText));
        }
    }
}

// ---- underlines ----

void TLine::DrawUnderlines(TLinePaintState& state) {
    if (!state.Segments || state.Segments->empty() || !Par) return;
    const std::vector<TPaintSegment>& segments = *state.Segments;
    const char16_t* plain = nullptr;
    std::optional<TPlainText> text;
    for (size_t i = 0; i < segments.size();) {
        TUnderlineSpan span;
        i = MergeUnderlines(segments, i, span);
        const int32_t first = std::clamp(span.First, 0, Count);
        const int32_t end = std::clamp(span.End, first, Count);
        if (span.Style <= 0 || first >= end) continue;
        if (span.Style != 2) {
            DrawUnderlineEffects(*this, state, span, first, end, span.Style);
            continue;
        }
        // Words only: a single underline under each run of word characters.
        if (!plain) {
            text.emplace(*Par);
            plain = text->Text;
        }
        const int32_t limit = std::min(Par->Length, First + end) - First;
        int32_t k = first;
        while (k < limit) {
            while (k < limit && !IsWordUnderlined(plain[First + k])) ++k;
            const int32_t from = k;
            while (k < limit && IsWordUnderlined(plain[First + k])) ++k;
            if (from < k) DrawUnderlineEffects(*this, state, span, from, k, 1);
        }
    }
}

// ---- spelling squiggles ----

void TLine::PaintSquiggles(TLinePaintState& state) {
    if (!Par || Par->IsLabel() || state.Greyed || Count <= 0) return;
    const TDoc* doc = Par->Doc;
    if (!OnScreen(doc)) return;
    const int32_t flags = GeneralOptions.SCFlags;
    if (!(flags & kSpellAsYouType) || !(flags & kSpellUnderlineMisspellings)) return;
    // The list is drawn as the background check left it; only a list of the
    // current dictionaries counts.
    if (Par->Spelling().Generation != SpellcheckManager().Generation) return;
    const std::span<const TMisspelling> ranges = Par->GetMisspellings();
    const int64_t lineEnd = int64_t(First) + Count;
    for (const TMisspelling& m : ranges) {
        const int64_t a = m.Pos;
        const int64_t b = a + m.Length;
        if (b <= First || a >= lineEnd || m.Length == 0) continue;
        PaintSquiggle(state, int32_t(std::max<int64_t>(a, First) - First),
                      int32_t(std::min<int64_t>(b, lineEnd) - First));
    }
}

void TLine::PaintSquiggle(TLinePaintState& state, int32_t first, int32_t end) {
    first = std::clamp(first, 0, Count);
    end = std::clamp(end, first, Count);
    if (first >= end || !Par) return;
    const TDoc* doc = Par->Doc;
    TServiceBitmap* buffer = BackBufferOf(state.DC);
    const int32_t u = std::max(UILineWidth, 1);
    const int32_t period = SquigglePeriod();
    const int32_t half = period / 2;
    const int32_t quarter = period / 4;

    // Both directions are clipped: a range near the buffer's edge writes no
    // pixel outside the clip rectangle.
    TRect clip{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (buffer) clip = buffer->ClipRect();
    const int32_t x1 = std::max(state.PositionX(first), clip.Left);
    const int32_t x2 = std::min(state.PositionX(end), clip.Right - u);
    if (x1 >= x2) return;

    // The baseline of the text at the range's start, with its vertical
    // offset: from the segment drawn there, else from the paragraph's text.
    int32_t baseline = 0;
    if (Flags & kLineDropCap) {
        baseline = TwipsToDeviceY(doc, int64_t(BorderSpacing()) + Height) - period;
    } else {
        const TCharFormat saved = state.Format;
        bool found = false;
        if (state.Segments)
            for (const TPaintSegment& s : *state.Segments)
                if (s.First <= first && first < s.End && !s.ExtraStyle) {
                    state.Format = s.Format;
                    found = true;
                    break;
                }
        if (!found) Par->RawCharFormatAt(First + first + 1, state.Format);
        baseline = BaselineY(state, true);
        state.Format = saved;
    }

    // Colours: the option's colour, and edges blended towards the
    // background by the boldness option.
    const int32_t option = GeneralOptions.SCUL;
    COLORREF color = COLORREF(option) & 0xFFFFFF;
    const COLORREF background =
            IsExplicitColor(int32_t(state.Background)) ? state.Background : PaletteColor(kPalPageBackground);
    if (ContrastRatio(background, 0) < ContrastRatio(background, 0xFFFFFF))
        color = ColorManager().ContrastColorAgainst(color, background);
    static constexpr int32_t kDivisors[5] = {1, 16, 8, 4, 2};
    const int32_t divisor = kDivisors[std::clamp((option >> 24) & 0xFF, 0, 4)];
    const auto blend = [&](int32_t shift) {
        const int32_t b = int32_t(background >> shift & 0xFF);
        const int32_t c = int32_t(color >> shift & 0xFF);
        return COLORREF(b - (b - c) / divisor) << shift;
    };
    const COLORREF edge = blend(0) | blend(8) | blend(16);
    const uint32_t colorPixel = ColorToPixel(color);
    const uint32_t edgePixel = ColorToPixel(edge);

    const int32_t rows = u + 2;
    const int64_t base = int64_t(state.Y) + 2 * u + baseline - 1;
    if (buffer) GdiFlush();
    for (int32_t x = x1; x < x2; ++x) {
        const int32_t l = PositiveMod(int64_t(x) - state.X, period);
        const int32_t wave = std::abs(l % half - quarter) - quarter;
        const int64_t top = base + (l < half ? wave : -wave);
        for (int32_t r = 0; r < rows; ++r) {
            const bool isEdge = r == 0 || r == rows - 1;
            if (isEdge && divisor == 1) continue;
            const int64_t y = top + r;
            if (y < clip.Top || y >= clip.Bottom) continue;
            if (buffer)
                buffer->Bits[size_t(y) * size_t(buffer->Width) + size_t(x)] = isEdge ? edgePixel : colorPixel;
            else
                SetPixelV(state.DC, x, int32_t(y), isEdge ? edge : color);
        }
    }
}

// ---- borders ----

void TLine::PaintBorders(TLinePaintState& state) {
    if (!Par || Par->Format.Borders == 0 || Par->IsLabel() || (Flags & kLineDropCap)) return;
    const TDoc* doc = Par->Doc;
    const TBorderSet set = GetBorderSet(Par->Format.Borders);
    TRect band = ParagraphBand(state);
    if (IsEmpty(band)) return;
    const COLORREF fallback = state.Greyed ? kGreyedColor : PaletteColor(kPalAutoText);
    const auto colorOf = [&](const TBorder& b) {
        return !state.Greyed && IsExplicitColor(b.Color) ? COLORREF(b.Color) : fallback;
    };
    // Device widths, at least a pixel and at most the band.
    const auto height = [&](const TBorder& b) {
        return std::clamp(TwipsToDeviceY(doc, b.Width), 1, std::max(band.Height(), 1));
    };
    const auto width = [&](const TBorder& b) {
        return std::clamp(TwipsToDeviceX(doc, b.Width), 1, std::max(band.Width(), 1));
    };
    const bool left = HasBorder(set, kBorderLeft);
    const bool right = HasBorder(set, kBorderRight);
    const int32_t leftWidth = left ? width(set.Sides[kBorderLeft]) : 0;
    const int32_t rightWidth = right ? width(set.Sides[kBorderRight]) : 0;

    const int32_t index = Par->Index();
    int32_t first = index;
    int32_t last = index;
    BandGroup(*Par, index, first, last);

    if (IsFirstTextLine(*this)) {
        const bool firstOfGroup = index == first;
        const TBorder& b = set.Sides[firstOfGroup ? kBorderTop : kBorderInside];
        if (b.Style != kNoBorderStyle) {
            const int32_t h = height(b);
            TRect r{band.Left, band.Top, band.Right, band.Top + h};
            if (!firstOfGroup) {
                r.Left += leftWidth;
                r.Right -= rightWidth;
            }
            FillBand(state.DC, r, colorOf(b));
            if (firstOfGroup) band.Top += h;
        }
    }
    if (IsLastOfPar() && index == last) {
        const TBorder& b = set.Sides[kBorderBottom];
        if (b.Style != kNoBorderStyle) {
            const int32_t h = std::min(height(b), std::max(band.Height(), 0));
            FillBand(state.DC, TRect{band.Left, band.Bottom - h, band.Right, band.Bottom}, colorOf(b));
            band.Bottom -= h;
        }
    }
    if (left)
        FillBand(state.DC, TRect{band.Left, band.Top, band.Left + leftWidth, band.Bottom},
                 colorOf(set.Sides[kBorderLeft]));
    if (right)
        FillBand(state.DC, TRect{band.Right - rightWidth, band.Top, band.Right, band.Bottom},
                 colorOf(set.Sides[kBorderRight]));
}

}  // namespace vlx
