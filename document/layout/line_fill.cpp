// Filling a line: the walk over the paragraph's text that places one
// position per character or object, records where the line may break, and
// ends the line at the last such place when a position does not fit. Tabs
// are in line_tabs.cpp, the hyphenation hook in line_hyphenate.cpp.

#include <algorithm>
#include <string_view>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/char_classes.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"

namespace vlx {

namespace {

// Positions stay below this, so that sums of a few of them never overflow.
constexpr int32_t kMaxUnits = 1 << 29;
// The least width of a section, column or page break, in pixels.
constexpr int32_t kMinBreakPixels = 150;
// The tallest in-line shape, in layout units.
constexpr int32_t kMaxShapeUnits = 1 << 24;

constexpr char16_t kParMarkGlyph = 0x00B6;   // ¶
constexpr char16_t kCellMarkGlyph = 0x00A4;  // ¤

// Sums are formed in 64 bits and narrowed here. Two results add up to at most 2^30 in size, which
// an int32_t still holds.
int32_t ClampUnits(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kMaxUnits, kMaxUnits)); }

// v * numerator / denominator rounded half away from zero, in 64 bits.
int64_t Scale(int64_t v, int64_t numerator, int64_t denominator) {
    // LayoutUnitsToTwips and Fits pass the dpi as denominator, so a dpi of zero gives 0 and not a
    // division by zero.
    if (denominator <= 0) return 0;
    const int64_t p = v * numerator;
    const int64_t half = denominator / 2;
    // Division truncates towards zero, so a negative product is rounded as its positive twin and
    // negated: 3/2 gives (3 + 1) / 2 = 2, and -3/2 gives -2.
    return p >= 0 ? (p + half) / denominator : -((-p + half) / denominator);
}

bool IsTurkic(int32_t language) {
    // The low ten bits of a Windows language identifier are the primary language, here Turkish or
    // Azerbaijani; the regional variant above them does not matter.
    const int32_t primary = language & 0x3FF;
    return primary == 0x1F || primary == 0x2C;
}

// AddChar asks this about the character after a hyphen, so that a line does not start with the
// comma of "pre-, post-".
bool IsBreakPunctuation(char16_t c) {
    return c == u'!' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

// Scratch list of hyphenation points shared by every filling (one line is
// filled at a time).
std::vector<int32_t>& PointScratch() {
    // The list keeps its capacity from line to line. A filler holds a reference to it, so two
    // fillers alive at once would overwrite each other's points.
    static std::vector<int32_t> points;
    return points;
}

}  // namespace

// The zoom is applied first and the dpi after it: a zoomed value of 720 at 96 dpi becomes 48
// units.
int32_t LayoutTwipsToUnits(const TDoc* doc, int32_t twips, int32_t dpi) {
    return ClampUnits(Scale(TwipsToLogicalWidthByLayoutZoom(twips, doc), dpi, 1440));
}

int32_t LayoutUnitsToTwips(const TDoc* doc, int32_t units, int32_t dpi) {
    // The steps of LayoutTwipsToUnits are undone in reverse. The clamp is needed before narrowing:
    // at 96 dpi the value grows 15 times, so 2^29 units would not fit 32 bits.
    const int64_t sixteenths = std::clamp<int64_t>(Scale(units, 1440, dpi), INT32_MIN / 2, INT32_MAX / 2);
    return LogicalWidthToTwipsAtLayoutZoom(int32_t(sixteenths), doc);
}

// ---- the current character format of filling ----

TCharFormat& LayoutCharFormat() {
    // One format serves all fillings and carries from line to line: Run starts with whatever is in
    // it, so attributes read on one line still hold on the next.
    static TCharFormat format = DefaultCharFormat();
    return format;
}

// Has to run before a paragraph's lines are filled from the given format, since Run takes the
// shared format as it finds it.
void PrepareLineFormat(TPar& par, const TCharFormat& format) {
    TCharFormat& f = LayoutCharFormat();
    f = format;
    // Size and kerning threshold are kept zoomed, as ApplyAttribute also stores them, so that
    // SelectFont can compare the two directly. A threshold of zero or less means no kerning and
    // stays as it is.
    f[kCharSize] = TwipsToLogicalWidthByLayoutZoom(f[kCharSize], par.Doc);
    if (f[kCharKerning] > 0) f[kCharKerning] = TwipsToLogicalWidthByLayoutZoom(f[kCharKerning], par.Doc);
    par.PrepareTabs();
    if (par.Doc)
        par.Doc->SelectMeasuringFont(f, TDoc::kMeasureLayoutHeight | TDoc::kMeasureKerning | TDoc::kMeasureScriptFont);
}

// ---- the filler ----

TLineFiller::TLineFiller(TLine& line, const uint8_t* text, int32_t bytes, const char16_t* plain, TWrapContext* wrap)
    : Line(line),
      Par(*line.Par),
      Doc(*line.Par->Doc),
      Text(text),
      Bytes(std::max(bytes, 0)),
      Plain(plain),
      Wrap(wrap),
      Dpi(ScreenPixelsPerInch()),
      Measuring(line.Par->Doc->LineLayout.MeasuringLines != 0),
      Points(PointScratch()) {
    // Worked out once, at the first filler. A separator longer than one byte falls back to the
    // full stop, and the cast through uint8_t keeps a byte above 0x7F from being sign-extended.
    static const char16_t decimal = [] {
        const std::string s = UserDecimalSeparator();
        return s.size() == 1 ? char16_t(uint8_t(s[0])) : u'.';
    }();
    DecimalChar = decimal;
}

int32_t TLineFiller::TwipsToUnits(int32_t twips) const { return LayoutTwipsToUnits(&Doc, twips, Dpi); }

int32_t TLineFiller::UnitsToTwips(int32_t units) const { return LayoutUnitsToTwips(&Doc, units, Dpi); }

// Loads the filler's cached measures from the shared format. Callers run it when FontDirty is set,
// just before something is measured, so a row of attribute changes costs one selection.
void TLineFiller::SelectFont() {
    const TCharFormat& f = LayoutCharFormat();
    const uint32_t flags = TDoc::kMeasureLayoutHeight | TDoc::kMeasureKerning | TDoc::kMeasureScriptFont;
    // Small capitals need two fonts. A selection leaves its result in the document's LineLayout,
    // so the full-size font is copied out before the smaller one is selected.
    if (f[kCharSmallCaps]) {
        Doc.SelectMeasuringFont(f, flags);
        FullFont = Doc.LineLayout.MeasuringFont;
        Doc.SelectMeasuringFont(f, flags | TDoc::kMeasureSmallCaps);
        Font = Doc.LineLayout.MeasuringFont;
    } else {
        Doc.SelectMeasuringFont(f, flags);
        Font = Doc.LineLayout.MeasuringFont;
        FullFont = Font;
    }
    if (f[kCharVerticalScript] != 0 && Doc.LineLayout.MeasuringScriptFont)
        Font = FullFont = Doc.LineLayout.MeasuringScriptFont;
    FontAscent = std::max(Doc.LineLayout.MeasuringAscent, 0);
    FontDescent = std::max(Doc.LineLayout.MeasuringDescent, 0);
    // Kerning starts at a font size: with a threshold of 240, text of size 240 is kerned and text
    // of 220 is not.
    Kerning = f[kCharKerning] > 0 && f[kCharSize] >= f[kCharKerning] ? Doc.LineLayout.MeasuringKerning : nullptr;
    Spacing = TwipsToUnits(f[kCharSpacing]);
    // The offset is in points, 20 twips each, so 3 becomes 60 twips. The product is formed in 64
    // bits because a damaged document can hold any number.
    RaiseBy = TwipsToUnits(int32_t(std::clamp<int64_t>(int64_t(f[kCharVerticalOffset]) * 20, -kMaxUnits, kMaxUnits)));
    FontDirty = false;
}

// Without a font a character has no width, and a negative width counts as none.
int32_t TLineFiller::WidthOf(char16_t c) const { return Font ? std::max(Font->CharWidth(c), 0) : 0; }

int32_t TLineFiller::TextWidth(std::u16string_view text) const {
    int64_t w = 0;
    for (const char16_t c : text) w += WidthOf(c);
    return ClampUnits(w);
}

char16_t UpperCaseChar(char16_t c, int32_t language) {
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z') {
            // In Turkish and Azerbaijani the capital of i keeps its dot, so the plain ASCII step
            // below would measure the wrong letter.
            if (c == u'i' && IsTurkic(language)) return char16_t(0x0130);
            return char16_t(c - u'a' + u'A');
        }
        return c;
    }
    // One unit in, one out: the mapping keeps the length and a string of
    // one unit stays in the string's own storage.
    char16_t out = c;
    // Language 0 names no locale, so the user's own is used. If the mapping fails, the character
    // is returned unchanged.
    const LCID lcid = LCID(uint32_t(language) & 0xFFFF);
    if (::LCMapStringW(lcid ? lcid : LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, &c, 1, &out, 1) != 1) return c;
    return out;
}

char16_t TLineFiller::ToUpper(char16_t c) const { return UpperCaseChar(c, LayoutCharFormat()[kCharLanguage]); }

// ---- positions ----

void TLineFiller::AddPosition(char16_t type, int32_t width, int32_t ascent, int32_t textAscent, int32_t descent) {
    // Places an item without asking whether it fits. AddChar asks first; end marks and breaks come
    // here directly because they must stay on the line they end.
    TLine& L = Line;
    TLinePositions& x = L.Positions;
    // Positions holds one entry more than there are items: entry i is the left edge of item i and
    // entry Count the end of the line. One more item therefore needs Count + 2 entries.
    const size_t need = size_t(L.Count) + 2;
    if (x.size() < need) x.resize(std::max(need, x.size() + x.size() / 2 + 8));
    int32_t* const at = x.data() + L.Count;
    // Kerning moves the edge between the previous character and this one, and is applied only now
    // that this one is really placed. The first edge is left alone, so the line's start does not
    // shift.
    if (L.Count > 0 && PendingKerning != 0) at[0] = ClampUnits(int64_t(at[0]) + PendingKerning);
    PendingKerning = 0;
    L.Ascent = std::max(L.Ascent, ascent);
    L.TextAscent = std::max(L.TextAscent, textAscent);
    L.Descent = std::max(L.Descent, descent);
    // An optional hyphen has no width inside a line; AppendTrailingHyphen gives it room when it
    // ends up last. Strongly condensed text may have a negative width, which counts as zero so
    // that the item's right edge is not left of its start.
    const int32_t w = width < 0 || type == kCharOptionalHyphen ? 0 : width;
    at[1] = ClampUnits(int64_t(at[0]) + w);
    ++L.Count;
    // ItemBytes must be set before an item is added: Run sets 2 for a character and kEscapeSize
    // for an object.
    L.StreamLength += ItemBytes;
}

// Called after AddPosition, so the saved count includes the item that allows the break. One place
// is kept, and a later one replaces it.
void TLineFiller::RecordBreak(bool space, bool hyphenated) {
    TLineBreakPoint& b = LastBreak;
    b.Count = Line.Count;
    b.StreamLength = Line.StreamLength;
    b.Ascent = Line.Ascent;
    b.TextAscent = Line.TextAscent;
    b.Descent = Line.Descent;
    b.LastFootnoteMark = Line.LastFootnoteMark();
    b.LastEndnoteMark = Line.LastEndnoteMark();
    b.Space = space;
    b.Hyphenated = hyphenated;
    // Attributes behind this place may change the format before the line is cut back, yet the next
    // line must start with the one in force here.
    b.Format = LayoutCharFormat();
}

// Takes the line back to a recorded place. Positions keeps its surplus entries until Finish trims
// it, and the lowered StreamLength makes the walk read the dropped text again, here or on the next
// line.
void TLineFiller::RestoreBreak(const TLineBreakPoint& at) {
    Line.Count = std::max(at.Count, 0);
    Line.StreamLength = at.StreamLength;
    Line.Ascent = at.Ascent;
    Line.TextAscent = at.TextAscent;
    Line.Descent = at.Descent;
    Line.SetNoteMarks(at.LastFootnoteMark, at.LastEndnoteMark);
    LayoutCharFormat() = at.Format;
    // The font is marked and not selected, as nothing may need measuring. Clearing PrevText keeps
    // the next character from being kerned against one that has left the line.
    FontDirty = true;
    PendingKerning = 0;
    PrevText = 0;
    SymbolFont = 0;
    // The tab remembered here was among the dropped items, so its index no longer names anything
    // on the line.
    if (TabPosition >= Line.Count) TabPosition = -1;
}

bool TLineFiller::Fits(int32_t end, int32_t ascent, int32_t descent, int32_t textAscent) {
    // While measuring, no item is turned away for its width, so the right limit does not break the
    // line.
    if (Measuring) return true;
    if (Wrap) return Line.FitsBand(*Wrap, end, ascent, descent, textAscent);
    // The end is compared in twips, and an end exactly at Right still fits.
    const int64_t sixteenths = std::clamp<int64_t>(Scale(end, 1440, Dpi), INT32_MIN / 2, INT32_MAX / 2);
    return LogicalWidthToTwipsNoZoom(int32_t(sixteenths)) <= Line.Right;
}

// Decides whether an item is placed, hangs over, is forced in or ends the line, and records the
// break place it offers. After false the item is not placed: either the line has ended, or
// hyphenation has rewound it and Run reads on from the lowered StreamLength.
bool TLineFiller::AddChar(char16_t type, int32_t width, int32_t ascent, int32_t textAscent, int32_t descent) {
    TLine& L = Line;
    const int32_t pos = L.First + L.Count;
    // Nothing follows a horizontal rule on its line.
    if (L.Count > 0 && ((L.Flags & kLineHorizontalRule) || RulePlaced)) {
        EndLine(false);
        return false;
    }
    int32_t fitWidth = std::max(width, 0);
    if (BreakingWord && type != kCharOptionalHyphen) {
        // Where the word could be divided after this character, the hyphen must fit too. With a
        // character of 8 units and a hyphen of 5, 13 must be free, but the position itself still
        // gets 8.
        if ((PointsUsable && HyphenPointAfter(pos)) || (HyphenSessionHere() && pos < WordEnd - 1))
            fitWidth += WidthOf(u'-');
    }
    const bool space = SpaceTabSet().Contains(type);
    const bool breakable = space && !NonBreakingSpaceSet().Contains(type);
    if (space) {
        // Spaces add no height, so a large space does not spread the line. A line of nothing else
        // gets its height from Finish.
        ascent = textAscent = descent = 0;
    } else if (RaiseBy != 0) {
        // Raising moves height from below the baseline to above it: ascent 12 and descent 3 raised
        // by 4 give 16 and 0. The text ascent stays unraised.
        ascent = std::max(ascent + RaiseBy, 0);
        descent = std::max(descent - RaiseBy, 0);
    }
    const int32_t end = L.Positions[size_t(L.Count)];
    if (!Fits(ClampUnits(int64_t(end) + PendingKerning + fitWidth), ascent, descent, textAscent)) {
        // Several spaces in a row may hang, but a tab that follows an overhanging space or tab
        // ends the line.
        if (breakable && (type != kCharTab || !Overflowing)) {
            // A space or tab hangs beyond the right limit.
            Overflowing = true;
        } else if (L.Count == 0 && !(type == kCharTab && Overflowing)) {
            // The first item is placed even if it does not fit, so that a line takes some text and
            // the paragraph moves forward. In a wrapped row Finish takes it back again.
            Forced = true;
        } else {
            EndLine(true);
            return false;
        }
    }
    const int32_t before = L.Count;
    AddPosition(type, width, ascent, textAscent, descent);

    if (breakable) {
        // The break lies after the space, so the space stays on this line and the next one starts
        // with the word.
        RecordBreak(true, false);
    } else if (type != kCharNonBreakingHyphen && HyphenSet().Contains(type)) {
        // A hyphen straight after a space, as in "a -b", allows no break, so it stays with its
        // word. Straight after another hyphen it does. Elsewhere the following character decides,
        // which is why the plain text must be readable one place further.
        const bool direct = LastBreak.Count >= 0 && LastBreak.Count == before;
        bool counts = direct ? !LastBreak.Space : !IsBreakPunctuation(Plain[pos + 1]);
        if (type == kCharOptionalHyphen && !direct && HyphenSessionHere()) counts = false;
        if (counts) RecordBreak(false, false);
    } else if (BreakingWord && PointsUsable && HyphenPointAfter(pos)) {
        // Marking the place as hyphenated makes EndLine set the line's flag, which in turn makes
        // AppendTrailingHyphen add the hyphen.
        RecordBreak(false, true);
    } else if (IsCjkChar(type)) {
        RecordBreak(false, false);
    }
    return true;
}

// Returns true if the line is not over: hyphenation has found something and the word is to be
// walked again. It is not tried when a space already hangs over or the first item was forced in.
bool TLineFiller::EndLine(bool mayHyphenate) {
    if (!Overflowing && !Forced && mayHyphenate && TryHyphenate()) {
        // Without an earlier break place the word began the line, so the walk starts again from
        // the state saved by Run.
        RestoreBreak(LastBreak.Count >= 0 ? LastBreak : LineStart);
        return true;
    }
    // With no break place the line ends where it stands, in the middle of a word that is wider
    // than the line.
    if (LastBreak.Count >= 0) {
        RestoreBreak(LastBreak);
        if (LastBreak.Hyphenated) Line.Flags |= kLineHyphenated;
    }
    // This order is needed: the hyphen widens the last position, and Finish then trims the
    // positions and settles the heights.
    ResolveAlignedTab();
    AppendTrailingHyphen();
    Finish();
    return false;
}

void TLineFiller::AppendTrailingHyphen() {
    TLine& L = Line;
    if (L.Count == 0) return;
    // A hyphen is due if hyphenation chose the break, or if the last character is an optional
    // hyphen and no hyphenation session covers it.
    if (!(L.Flags & kLineHyphenated) && !(Plain[L.First + L.Count - 1] == kCharOptionalHyphen && !HyphenSessionHere()))
        return;
    // RestoreBreak may just have brought back another format, and the hyphen has to be measured in
    // that one.
    if (FontDirty) SelectFont();
    // The hyphen is not an item: it widens the last one. An end at 400 with a hyphen of 5 becomes
    // 405 and Count stays the same.
    L.Positions[size_t(L.Count)] = ClampUnits(int64_t(L.Positions[size_t(L.Count)]) + WidthOf(u'-'));
}

void TLineFiller::Finish() {
    TLine& L = Line;
    Ended = true;
    // A line cut at the end of a range comes here directly from Run, with its tab still to be
    // settled.
    ResolveAlignedTab();
    // Nothing on the line had a height, as with spaces alone, so the current font supplies one and
    // the line does not collapse.
    if (L.Ascent == 0 && L.Descent == 0) {
        if (FontDirty) SelectFont();
        L.Ascent = FontAscent;
        L.TextAscent = FontAscent;
        L.Descent = FontDescent;
    }
    // In a band too narrow for its first item the line gives its text back,
    // so that the paragraph moves the row.
    if (Wrap && Forced && !Measuring) {
        L.Count = 0;
        L.StreamLength = 0;
    }
    // Exactly Count + 1 entries remain, whatever the first guess or a rewind left over. StartX
    // takes the last entry of a label's line as its end.
    L.Positions.resize(size_t(L.Count) + 1);
    if (Par.IsLabel() && L.First == 0) ShiftLabel();
}

void TLineFiller::ShiftLabel() {
    const TAutoListPar& label = static_cast<const TAutoListPar&>(Par);
    if (label.LabelShift <= 0) return;
    TLinePositions& x = Line.Positions;
    const int32_t shift = TwipsToLogicalWidthByLayoutZoom(label.LabelShift, &Doc);
    // The whole label moves left first; then its first tab is stretched or shrunk to reach its
    // stop, and what follows the tab moves along.
    for (int32_t& v : x) v = ClampUnits(int64_t(v) - shift);
    for (int32_t k = 0; k < Line.Count; ++k) {
        if (Plain[k] != kCharTab) continue;
        // The tab ends where it would if the label were that tab alone,
        // started (for a centred label) the shift further right.
        int32_t start = Par.LineStartX(0);
        if (label.LabelAlignment == 1) start += shift;
        const TTabStop stop = ParTabStopAfter(Par, UnitsToTwips(start + 1), true);
        const int32_t width = std::max(0, TwipsToUnits(stop.Position) - start);
        // The change in the tab's width. A tab from 20 to 50 that should be 40 wide gives 20 + 40
        // - 50 = 10, so the edges after it move right by 10.
        const int32_t delta = x[size_t(k)] + width - x[size_t(k) + 1];
        for (size_t i = size_t(k) + 1; i < x.size(); ++i) x[i] = ClampUnits(int64_t(x[i]) + delta);
        break;
    }
}

int32_t TLineFiller::StartX() const {
    const TLine& L = Line;
    if (L.Flags & kLineDropCap) return 0;
    int64_t x = Par.LineStartX(L.First);
    if (Wrap && !Wrap->Segments.empty()) {
        // The last segment in the list is the one being filled.
        const int32_t edge = TwipsToUnits(Wrap->Segments.back().Left);
        // The first segment of a row keeps the paragraph's indent unless the free band starts
        // further right. Later segments start at the band's edge and ignore the indent: with an
        // indent of 30 and an edge of 200 they start at 200.
        x = (L.Flags & kLineRowStart) || !(L.Flags & kLineWrapSegment) ? std::max<int64_t>(x, edge) : edge;
    }
    // The first text line of a list paragraph starts after its label.
    const TAutoListPar* label = Par.Label();
    // A line after nothing but breaks also counts as the first text line, while a line that itself
    // starts with a column or page break leaves the label to the line after it.
    if (label && !Par.IsLabel() && label->Length > 0 && label->LineCount() > 0 &&
        (L.First == 0 || Par.OnlyBreaksBefore(L.First)) && Plain[L.First] != kCharColumnBreak &&
        Plain[L.First] != kCharPageBreak) {
        const TLine& first = *label->LineAt(0);
        int32_t width = first.Positions.empty() ? 0 : first.Positions.back() - first.Positions.front();
        if (Doc.ZoomedUnits) width = TwipsToLogicalWidthByLayoutZoom(LogicalWidthToTwipsNoZoom(width), &Doc);
        // ShiftLabel has moved the label left by this amount, so the text moves with it and no gap
        // opens.
        x += int64_t(width) - TwipsToLogicalWidthByLayoutZoom(label->LabelShift, &Doc);
    }
    return ClampUnits(x);
}

// ---- items ----

bool TLineFiller::AddText(char16_t c) {
    TCharFormat& f = LayoutCharFormat();
    const int32_t pos = Line.First + Line.Count;
    const std::vector<THandle>& fonts = Par.Extra().CharFonts;
    // A font recorded for this one position replaces the font of the format, and stays in it until
    // something sets another. Inside a SYMBOL field the field's font wins.
    if (size_t(pos) < fonts.size() && fonts[size_t(pos)] != kNoHandle && int32_t(fonts[size_t(pos)]) != f[kCharFont] &&
        !SymbolFont) {
        f[kCharFont] = int32_t(fonts[size_t(pos)]);
        FontDirty = true;
    }
    if (FontDirty) SelectFont();
    char16_t measured = c;
    TSharedFont* font = Font;
    if (f[kCharSmallCaps] || f[kCharAllCaps]) {
        // Capitals are used for measuring and kerning; AddChar still gets the stored character, so
        // the rules for breaks see the real text.
        measured = ToUpper(c);
        // Small capitals draw lower-case letters smaller, the rest full size.
        if (f[kCharSmallCaps] && measured == c) font = FullFont;
    }
    const int32_t width = font ? std::max(font->CharWidth(measured), 0) : 0;
    // The kerning waits in PendingKerning: AddChar counts it when testing the fit and AddPosition
    // applies it, so a character that is turned away leaves the previous edge untouched.
    PendingKerning = Kerning && PrevText ? Kerning->Amount(PrevText, measured) : 0;
    const bool added = AddChar(c, ClampUnits(int64_t(width) + Spacing), FontAscent, FontAscent, FontDescent);
    if (added) PrevText = measured;
    if (added && SymbolFont) {
        // The symbol is placed; the font of the text comes back.
        f[kCharFont] = FontAfterSymbol;
        // The field's font covers a single character. If that one was not placed, the symbol state
        // is left to RestoreBreak or to the next try.
        SymbolFont = 0;
        FontDirty = true;
    }
    return added;
}

void TLineFiller::ApplyAttribute(uint8_t code, int32_t value) {
    TCharFormat& f = LayoutCharFormat();
    // Sizes and thresholds arrive in twips and are stored zoomed, just as PrepareLineFormat does
    // it.
    if (code == kCharSize || (code == kCharKerning && value > 0)) value = TwipsToLogicalWidthByLayoutZoom(value, &Doc);
    if (code == kCharFont && SymbolFont) {
        // Inside a SYMBOL field the field's font draws the symbol.
        FontAfterSymbol = value;
        return;
    }
    f[code] = value;
    switch (code) {
        case kCharHighlight:
            if (value != kAutoColor && value != kNoHighlight) Line.Flags |= kLineHighlight;
            break;
        case kCharFont:
        case kCharSize:
        case kCharBold:
        case kCharItalic:
        case kCharSmallCaps:
        case kCharVerticalScript:
        case kCharScale:
        case kCharKerning: FontDirty = true; break;
        // Spacing and offset do not change the font, so they are updated at once and no new
        // selection is needed.
        case kCharSpacing: Spacing = TwipsToUnits(value); break;
        case kCharVerticalOffset:
            RaiseBy = TwipsToUnits(int32_t(std::clamp<int64_t>(int64_t(value) * 20, -kMaxUnits, kMaxUnits)));
            break;
        default: break;
    }
}

// Finds the font switch of a field instruction: in SYMBOL 183 \f "Symbol" \s 12 the result is
// Symbol. The result points into the instruction and is valid only as long as that text is.
std::u16string_view SymbolFieldFontName(std::u16string_view instruction) {
    for (size_t i = 0; i + 1 < instruction.size(); ++i) {
        if (instruction[i] != u'\\' || (instruction[i + 1] != u'f' && instruction[i + 1] != u'F')) continue;
        size_t at = i + 2;
        // The letter must end the switch, so a longer word such as \fx is passed over and the
        // search goes on.
        if (at < instruction.size() && instruction[at] != u' ' && instruction[at] != u'"') continue;
        while (at < instruction.size() && instruction[at] == u' ') ++at;
        if (at >= instruction.size()) return {};
        if (instruction[at] == u'"') {
            const size_t end = instruction.find(u'"', at + 1);
            // With the closing quote missing, the rest of the instruction is taken as the name.
            if (end == std::u16string_view::npos) return instruction.substr(at + 1);
            return instruction.substr(at + 1, end - at - 1);
        }
        size_t end = at;
        while (end < instruction.size() && instruction[end] != u' ' && instruction[end] != u'\\') ++end;
        return instruction.substr(at, end - at);
    }
    return {};
}

void TLineFiller::FieldStart(int32_t handle) {
    const TField* field = HandleTo<TField>(THandle(handle));
    if (!field || field->Class != kFieldInstruction || field->Type != kFieldTypeSymbol) return;
    const std::u16string_view name = SymbolFieldFontName(field->Text);
    if (name.empty()) return;
    const TRegFont* font = FontManager().FindRegFont(name, 1);
    if (!font) return;
    TCharFormat& f = LayoutCharFormat();
    // If a second field starts before the first symbol is placed, the format already holds a
    // symbol font. Saving that would lose the font of the text.
    if (!SymbolFont) FontAfterSymbol = f[kCharFont];
    SymbolFont = int32_t(font->Handle);
    f[kCharFont] = SymbolFont;
    FontDirty = true;
}

void TLineFiller::FieldEnd(int32_t handle) {
    TField* field = HandleTo<TField>(THandle(handle));
    if (!field || field->Class != kFieldNoteMark) return;
    // The latest footnote and endnote marks are kept apart. RecordBreak saves both, so a mark that
    // moves to the next line with its word is taken off this one.
    if (field->Linked && field->Linked->NoteKind != 0)
        Line.SetNoteMarks(Line.LastFootnoteMark(), field);
    else
        Line.SetNoteMarks(field, Line.LastEndnoteMark());
}

int32_t TLineFiller::NoteNumberWidth() {
    const TField* mark = nullptr;
    // Elsewhere than in a note: the mark whose end follows among the escapes.
    for (int32_t at = Line.StreamLength + kEscapeSize; at + kEscapeSize <= Bytes; at += kEscapeSize) {
        const uint8_t* p = Text + at;
        // An escape starts with unit 0 and has unit 1 at byte 7. Anything else is text, so no
        // mark's end follows directly.
        if (ReadUnit(p) != 0 || ReadUnit(p + 7) != 1) break;
        const uint8_t code = EscapeCode(p);
        if (IsPositionCode(code)) break;
        if (code != kEscFieldEnd) continue;
        const TField* f = HandleTo<TField>(THandle(EscapeValue(p)));
        if (f && f->Class == kFieldNoteMark) {
            mark = f;
            break;
        }
    }
    const int32_t index = Par.Index();
    // Inside a note there is no such end. There the note's own text field leads to the mark it
    // belongs to.
    if (!mark && index >= 0) {
        const int32_t story = Doc.StoryOfPar(index);
        if (story == kStoryFootnotes || story == kStoryEndnotes) {
            TDocPos pos;
            MakeDocPos(index, Line.First + Line.Count, pos);
            if (const TField* text = Doc.FindFieldOfClassAt(pos, kFieldNoteText)) mark = text->Linked;
        }
    }
    // A mark that is missing or not yet numbered is measured as a question mark, so that the
    // position still gets some room.
    if (!mark || mark->MarkText.empty()) return WidthOf(u'?');
    return TextWidth(mark->MarkText);
}

bool TLineFiller::AddSpecial(int32_t kind, int32_t /*value*/) {
    if (FontDirty) SelectFont();
    switch (kind) {
        case kCharParEnd:
        case kPlainCellEnd:
        case kPlainRowEnd: {
            // End marks skip the fit test and so do not wrap to a line of their own. They get the
            // width of the visible mark.
            AddPosition(char16_t(kind), WidthOf(kind == kCharParEnd ? kParMarkGlyph : kCellMarkGlyph), 0, 0, 0);
            // The font fills in each height that is still zero, so an empty paragraph is as tall
            // as its text would be, and a line holding just a picture gets a descent.
            if (Line.Ascent == 0) Line.Ascent = Line.TextAscent = FontAscent;
            if (Line.Descent == 0) Line.Descent = FontDescent;
            return true;
        }
        case kPlainSectionBreak:
        case kCharColumnBreak:
        case kCharLineBreak:
        case kCharPageBreak: return AddBreak(kind);
        case kCharTab: return AddTab();
        case kCharNonBreakingSpace:
            return AddChar(char16_t(kind), ClampUnits(int64_t(WidthOf(u' ')) + Spacing), FontAscent, FontAscent,
                           FontDescent);
        case kCharNonBreakingHyphen:
        case kCharOptionalHyphen:
            // An optional hyphen passes a real width too, so that AddChar makes sure the hyphen
            // would fit, although AddPosition then gives it none.
            return AddChar(char16_t(kind), ClampUnits(int64_t(WidthOf(u'-')) + Spacing), FontAscent, FontAscent,
                           FontDescent);
        case kCharNoteNumber:
            return AddChar(char16_t(kind), ClampUnits(int64_t(NoteNumberWidth()) + Spacing), FontAscent, FontAscent,
                           FontDescent);
        default:
            // A kind layout does not know takes its position and no room.
            AddPosition(char16_t(kind), 0, 0, 0, 0);
            return true;
    }
}

bool TLineFiller::AddBreak(int32_t kind) {
    TLine& L = Line;
    // The break's width is computed from the line's end below, so the tab and the hyphen must be
    // settled first.
    ResolveAlignedTab();
    AppendTrailingHyphen();
    const bool printLayout = Doc.ViewMode == kViewPrintLayout;
    const int32_t pos = L.First + L.Count;
    bool continues = false;
    if (kind == kCharPageBreak && printLayout && Plain[pos + 1] == kCharParEnd) {
        // A page break just before the paragraph's end keeps the end mark
        // on its line, unless the paragraph ends its story.
        const int32_t index = Par.Index();
        if (index >= 0 && index + 1 < Doc.Pars.Count && Doc.StoryOfPar(index + 1) == Doc.StoryOfPar(index)) {
            continues = true;
            L.Flags |= kLinePageBreakInside;
        }
    }
    if (!printLayout && kind != kCharLineBreak && L.Count > 0) {
        // Draft views start the next line with the break.
        Finish();
        // The break has not been consumed, so the next line starts with it. There Count is 0 and
        // this branch is not taken.
        return false;
    }
    int32_t width = 0;
    if (kind == kCharLineBreak) {
        width = TwipsToLogicalWidthByLayoutZoom(MulDiv(kLineBreakMarkPixels, Dpi, 96), &Doc);
    } else {
        const int32_t alignment = Par.Format.Alignment;
        // The break reaches to the right limit: with the limit at 600 units and the text ending at
        // 120 it is 480 wide. With alignment 1 or 2, or when the end mark follows on the line, it
        // keeps to the minimum.
        if (!continues && (alignment == 0 || alignment > 2))
            width = std::max(0, ClampUnits(int64_t(TwipsToUnits(L.Right)) - L.Positions[size_t(L.Count)]));
        width = std::max(width, TwipsToLogicalWidthByLayoutZoom(kMinBreakPixels, &Doc));
    }
    AddPosition(char16_t(kind), width, 0, 0, 0);
    if (kind == kPlainSectionBreak) L.Flags |= kLineSectionBreak;
    if (continues) return true;
    // Field ends right after the break belong to this line.
    while (L.StreamLength + kEscapeSize <= Bytes) {
        const uint8_t* p = Text + L.StreamLength;
        if (ReadUnit(p) != 0 || ReadUnit(p + 7) != 1 || EscapeCode(p) != kEscFieldEnd) break;
        FieldEnd(EscapeValue(p));
        L.StreamLength += kEscapeSize;
    }
    Finish();
    // Text after a break must not go on in a later segment of the same row, so the row is marked
    // as used up to its right limit.
    if (Wrap && !Measuring && L.FitsBand(*Wrap, std::nullopt, L.Ascent, L.Descent, L.TextAscent))
        Wrap->X = Wrap->RightLimit;
    return false;
}

bool TLineFiller::AddShape(int32_t handle) {
    TLine& L = Line;
    if (FontDirty) SelectFont();
    TShape* shape = HandleTo<TShape>(THandle(handle));
    // A handle without a shape still takes a position of no width, which keeps the line's count in
    // step with the plain text.
    if (!shape) return AddChar(kPlainObject, 0, 0, FontAscent, 0);
    const bool rule = shape->HorizontalRule || shape->IsHorizontalRule();
    const int32_t lineSpace = std::max(0, L.Right - UnitsToTwips(L.Positions[0]));
    int64_t widthTwips = 0;
    int64_t heightTwips = 0;
    int64_t scaleX = 100;
    int64_t scaleY = 100;
    bool fitted = false;
    if (rule) {
        // Computed while laying out; measuring for the screen reuses them.
        if (!Measuring) {
            // A share from 10 to 1000 is per mille of the line: 500 of 9000 twips gives 4500. Any
            // other value makes the stored width count, held between a hundredth of the line and
            // all of it.
            const int32_t pct = shape->Props.GetValue(kSpPctHR);
            int32_t w = 0;
            if (pct >= 10 && pct <= 1000) {
                w = int32_t(int64_t(lineSpace) * pct / 1000);
            } else {
                w = shape->Props.GetValue(kSpWidthHR);
                w = std::clamp(w, lineSpace / 100, lineSpace);
            }
            int32_t h = shape->Props.GetValue(kSpHeightHR);
            if (h < 2 || h > 31680) h = 30;
            shape->Rect = TRect{0, 0, w, h + 100};
        }
        widthTwips = std::max(shape->Rect.Width(), 0);
        heightTwips = std::max(shape->Rect.Height(), 0);
    } else {
        widthTwips = std::max(shape->Props.NaturalWidth, 0);
        heightTwips = std::max(shape->Props.NaturalHeight, 0);
        if (Par.IsLabel()) {
            // A picture bullet is drawn at the label's scale.
            scaleX = scaleY = static_cast<const TAutoListPar&>(Par).PictureScale;
        } else if (shape->Props.FitToWidth) {
            fitted = true;
            // The room left from the current position, not the whole line, so text before the
            // picture makes it smaller.
            const int64_t left = std::max(0, L.Right - UnitsToTwips(L.Positions[size_t(L.Count)]));
            int64_t available = INT32_MAX;
            const int32_t index = Par.Index();
            if (index >= 0) {
                if (const TSection* section = Doc.SectionOfPar(index)) {
                    const TPageParams& pp = section->PageParams;
                    available = int64_t(pp[kPageHeight]) - pp[kMarginTop] - pp[kMarginBottom];
                    if (Doc.StoryOfPar(index) == kStoryHeaderFooter)
                        available = std::min<int64_t>(
                                available, (int64_t(pp[kPageHeight]) - pp[kHeaderDistance] - pp[kFooterDistance]) / 3);
                }
            }
            // The tighter direction sets the scale for both: 6000 twips of room for a width of
            // 12000 gives 50, 9000 for a height of 10000 gives 90, so 50 per cent is used. A small
            // picture is enlarged by the same rule.
            int64_t scale = INT32_MAX;
            if (widthTwips > 0) scale = std::min(scale, left * 100 / widthTwips);
            if (heightTwips > 0) scale = std::min(scale, std::max<int64_t>(available, 0) * 100 / heightTwips);
            // Neither direction has a natural size to divide by, so the shape stays at 100 per
            // cent.
            if (scale == INT32_MAX) scale = 100;
            scaleX = scaleY = std::max<int64_t>(scale, 0);
        } else {
            scaleX = shape->Props.ScaleX;
            scaleY = shape->Props.ScaleY;
        }
    }
    scaleX = std::clamp<int64_t>(scaleX, 0, 100000);
    scaleY = std::clamp<int64_t>(scaleY, 0, 100000);
    // Measuring for the screen must not write to the shape, whose size belongs to the layout.
    if (!Measuring && !rule && !Par.IsLabel()) {
        // The shape knows its size on the line (and the scale that fitted it).
        if (fitted) shape->Props.FitScale = int32_t(scaleX);
        const auto scaled = [](int64_t twips, int64_t scale) {
            return int32_t(std::min<int64_t>(twips * scale / 100, INT32_MAX / 2));
        };
        shape->Rect = TRect{0, 0, scaled(widthTwips, scaleX), scaled(heightTwips, scaleY)};
    }
    const int32_t height = int32_t(std::clamp<int64_t>(
            int64_t(TwipsToUnits(int32_t(std::min<int64_t>(heightTwips, INT32_MAX / 2)))) * scaleY / 100, 0,
            kMaxShapeUnits));
    const int32_t width =
            ClampUnits(int64_t(TwipsToUnits(int32_t(std::min<int64_t>(widthTwips, INT32_MAX / 2)))) * scaleX / 100);
    // A shape that is turned away comes up again on the next line and is sized anew for the room
    // there.
    if (!AddChar(kPlainObject, width, height, FontAscent, 0)) return false;
    PrevText = 0;
    if (fitted) L.Flags |= kLineFitsPage;
    if (rule) {
        // The heights are set here and not raised to a maximum: the rule alone decides the line's
        // height, even when text stands before it.
        L.Ascent = L.TextAscent = height;
        L.Descent = 0;
        L.Flags |= kLineHorizontalRule;
        RulePlaced = true;
    }
    return true;
}

// ---- the walk ----

void TLineFiller::Run() {
    TLine& L = Line;
    L.Count = 0;
    L.StreamLength = 0;
    // Measuring for the screen keeps where the layout hyphenated.
    if (!Measuring) L.Flags &= ~uint32_t(kLineHyphenated);
    L.Flags &= ~uint32_t(kLineFitsPage | kLineHorizontalRule | kLineSectionBreak | kLineHighlight |
                         kLinePageBreakInside | kLineCut);
    L.SetNoteMarks(nullptr, nullptr);
    // A later segment of a wrapped row starts from the row's heights.
    if (!Wrap || (L.Flags & kLineRowStart) || !(L.Flags & kLineWrapSegment)) L.Ascent = L.TextAscent = L.Descent = 0;
    const int32_t remaining = std::max(Par.Length - L.First, 0);
    // A first guess of up to 80 items; AddPosition enlarges the list for longer lines.
    const size_t initial = size_t(std::min(remaining, 80)) + 1;
    if (L.Positions.size() < initial) L.Positions.resize(initial);
    L.Positions[0] = StartX();
    const int32_t highlight = LayoutCharFormat()[kCharHighlight];
    if (highlight != kAutoColor && highlight != kNoHighlight) L.Flags |= kLineHighlight;

    // The state to return to when hyphenation succeeds before any break place has been recorded.
    LineStart.Count = 0;
    LineStart.StreamLength = 0;
    LineStart.Ascent = L.Ascent;
    LineStart.TextAscent = L.TextAscent;
    LineStart.Descent = L.Descent;
    LineStart.Format = LayoutCharFormat();

    // Each turn reads at StreamLength. The item functions' results can be ignored: a rewind lowers
    // StreamLength and a finished line sets Ended.
    while (!Ended && L.StreamLength < Bytes) {
        // A range that ends inside the paragraph ends its last line there.
        if (!Measuring && Doc.LineLayout.CutPar == &Par && L.Count > 0 && L.First < Doc.LineLayout.CutOffset &&
            L.First + L.Count >= Doc.LineLayout.CutOffset) {
            L.Flags |= kLineCut;
            Finish();
            break;
        }
        const uint8_t* p = Text + L.StreamLength;
        const int32_t left = Bytes - L.StreamLength;
        // A single byte left over is treated like unit 1, which starts no item, and so ends up in
        // the branch for damaged text. Units above 1 are characters; unit 0 starts an escape.
        const uint16_t unit = left >= 2 ? ReadUnit(p) : uint16_t(1);
        if (unit > 1) {
            ItemBytes = 2;
            AddText(char16_t(unit));
            continue;
        }
        if (unit == 1 || left < kEscapeSize || ReadUnit(p + 7) != 1) {
            // Damaged text: the rest goes with this line.
            L.StreamLength = Bytes;
            break;
        }
        const uint8_t code = EscapeCode(p);
        const int32_t value = EscapeValue(p);
        // Attributes take no position, so StreamLength is moved on here and not by AddPosition.
        // Those behind the last break place are read again by the next line, whose format was
        // restored to match.
        if (code < kCharAttrCount) {
            ApplyAttribute(code, value);
            L.StreamLength += kEscapeSize;
            continue;
        }
        if (!IsPositionCode(code)) {
            if (code == kEscFieldStart) FieldStart(value);
            if (code == kEscFieldEnd) FieldEnd(value);
            L.StreamLength += kEscapeSize;
            continue;
        }
        ItemBytes = kEscapeSize;
        // An object stands between the characters, so the next one is not kerned with the last.
        PrevText = 0;
        switch (code) {
            case kEscSpecialChar: AddSpecial(value & 0xFF, value); break;
            case kEscSectionBreak: AddSpecial(kPlainSectionBreak, value); break;
            case kEscCellEnd: AddSpecial(kPlainCellEnd, value); break;
            case kEscRowEnd: AddSpecial(kPlainRowEnd, value); break;
            default: AddShape(value); break;
        }
    }
    // The usual end of a paragraph's last line: an end mark does not finish the line itself, the
    // walk simply runs out of bytes.
    if (!Ended) {
        ResolveAlignedTab();
        AppendTrailingHyphen();
        L.StreamLength = Bytes;
        Finish();
    }
}

// ---- the line ----

void TLine::Fill(int32_t& bytesLeft, const uint8_t*& cursor, const char16_t* plainText, TWrapContext* wrap) {
    // Without a document nothing can be measured. The line takes all the remaining text, so that a
    // caller looping over the bytes comes to an end, and keeps one position as its start.
    if (!Par || !Par->Doc || !cursor || !plainText) {
        Count = 0;
        StreamLength = std::max(bytesLeft, 0);
        Positions.assign(1, 0);
        cursor += StreamLength;
        bytesLeft = 0;
        return;
    }
    TLineFiller filler(*this, cursor, bytesLeft, plainText, wrap);
    filler.Run();
    // The length is kept within the bytes given, so the cursor cannot pass the end of the text.
    // Cursor and remaining count move together, and the next line starts where this one stopped.
    StreamLength = std::clamp(StreamLength, 0, std::max(bytesLeft, 0));
    cursor += StreamLength;
    bytesLeft -= StreamLength;
}

}  // namespace vlx
