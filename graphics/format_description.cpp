/*
 * Turns character and paragraph formats into a list of translated phrases. FormatDescription sets
 * up one TDescriber, which walks the attributes in numeric order, skips the undefined ones and
 * appends an item for the others through Add, which places the separators. Character and paragraph
 * items share that describer, so they join into one list. Finish has to come last, because it
 * works on the completed text. List kinds come through a hook, while fonts, colours, tab stops and
 * border sets are looked up in their shared tables.
 */
#include "graphics/format_description.h"

#include <cstdlib>

#include "foundation/format.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "graphics/colour_manager.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

int32_t (*ListKindHook)(int32_t list) = nullptr;

namespace {

constexpr std::string_view kNbsp = "\xC2\xA0";

// Every space of text made non-breaking.
std::string NonBreaking(std::string_view text) {
    std::string result;
    // Each replaced space grows by one byte, so the reserve covers up to 8 spaces; beyond that the
    // string just grows as usual.
    result.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == ' ')
            result += kNbsp;
        else
            result += c;
    }
    return result;
}

// A number as its shortest decimal form.
std::string Decimal(double value) { return Format("%g", {value}); }

struct TUnderlineName {
    int32_t Value;
    TText Text;
};

// A value without a row here, such as 5 or 8, yields no item. Each value may stand in one row
// only, because the search in DescribeChar goes on after a match and would add a second item.
constexpr TUnderlineName kUnderlineNames[] = {
        {0, TText::DescNotUnderline},           {1, TText::DescSingleUnderline},
        {2, TText::DescWordUnderline},          {3, TText::DescDoubleUnderline},
        {4, TText::DescDottedUnderline},        {6, TText::DescThickUnderline},
        {7, TText::DescDashUnderline},          {9, TText::DescDashDotUnderline},
        {10, TText::DescDashDotDotUnderline},   {11, TText::DescWaveUnderline},
        {20, TText::DescThickDottedUnderline},  {23, TText::DescThickDashUnderline},
        {25, TText::DescThickDashDotUnderline}, {26, TText::DescThickDashDotDotUnderline},
        {27, TText::DescHeavyWaveUnderline},    {39, TText::DescLongDashUnderline},
        {43, TText::DescDoubleWaveUnderline},   {55, TText::DescThickLongDashUnderline},
};

// The two-word character attributes 9..14 and the paragraph switches
// 6..9 and 14: the text when on, the text when off.
struct TSwitchTexts {
    TText On;
    TText Off;
};

// Collects the items of one description. It keeps the caller's string by reference and the
// separator as a view, so both must outlive it, and it empties the string on construction.
class TDescriber {
public:
    TDescriber(std::string_view separator, std::string& out, int32_t options)
        : Separator(separator), Out(out), Options(options) {
        Out.clear();
        Unit = Txt(TText::DescUnitPt);
        if (NonBreakingOn()) Unit = NonBreaking(Unit);
    }

    void Add(std::string_view item) {
        // A flag rather than a test for empty output, so that an empty first item still gets a
        // separator after it.
        if (!First) Out += Separator;
        First = false;
        Out += item;
    }
    void Add(TText text) { Add(std::string_view(Txt(text))); }
    void AddSwitch(int32_t value, TSwitchTexts texts) { Add(value != 0 ? texts.On : texts.Off); }

    bool NonBreakingOn() const { return (Options & kDescribeNonBreaking) != 0; }
    const std::string& UnitText() const { return Unit; }

    std::string Inner(std::string_view text) const { return NonBreakingOn() ? NonBreaking(text) : std::string(text); }
    std::string Length(int32_t twips) const { return Inner(FormatUserUnits(twips)); }

    // A colour as the colour manager names it, with its colour-box marker
    // when asked for (never for the automatic colour).
    std::string Colour(int32_t colour) const {
        std::string text;
        // Colour 255 gives the mark, "255", the mark and a space in front of the name. The cast
        // prints the value as unsigned. The space after the marker passes through Inner too, so in
        // non-breaking mode marker and name stay on one line.
        if ((Options & kDescribeColourBoxes) && colour != kAutoColor)
            text = "\x13" + IntToStr(uint32_t(colour)) + "\x13 ";
        text += Utf16ToUtf8(ColorManager().ColorName(COLORREF(colour)));
        return Inner(text);
    }

    void DescribeChar(const TCharFormat& f);
    void DescribePar(const TParFormat& f);

    // Spaces in front of ':', '!' and '?' become non-breaking.
    void Finish() {
        if (!NonBreakingOn()) return;
        std::string result;
        result.reserve(Out.size() + 8);
        // Comparing single bytes is enough in UTF-8, since the bytes of a multi-byte character are
        // all 0x80 or above and can't look like a space or punctuation. A space at the very end
        // sees '\0' as its neighbour and stays as it is.
        for (size_t i = 0; i < Out.size(); ++i) {
            const char next = i + 1 < Out.size() ? Out[i + 1] : '\0';
            if (Out[i] == ' ' && (next == ':' || next == '!' || next == '?'))
                result += kNbsp;
            else
                result += Out[i];
        }
        Out.swap(result);
    }

private:
    std::string_view Separator;
    std::string& Out;
    int32_t Options;
    std::string Unit;
    bool First = true;
};

// The colour appears by name alone, without a colour-box marker whatever the options are.
std::string BorderText(const TBorder& b) {
    if (b.Style == kNoBorderStyle) return Txt(TText::DescNoBorder);
    return Format(Txt(TText::DescBorder),
                  {BorderWidthText(b.Width), Utf16ToUtf8(ColorManager().ColorName(COLORREF(b.Color)))});
}

// The attribute numbers give the order of the items, so renumbering them would reorder the
// description.
void TDescriber::DescribeChar(const TCharFormat& f) {
    const bool useDefault = (Options & kDescribeDefaultFont) != 0;
    for (int32_t n = 0; n < kCharAttrCount; ++n) {
        int32_t v = f[n];
        // Only the local copy takes the default; the caller's format stays undefined.
        if (v == kUndefined32 && useDefault && (n == kCharFont || n == kCharSize)) v = DefaultCharFormat()[n];
        if (v == kUndefined32) continue;
        switch (n) {
            case kCharFont:
                // A handle without a registered font adds no item.
                if (const TRegFont* font = RegFontOf(THandle(v)))
                    Add(Format(Txt(TText::DescFont), {Inner(Utf16ToUtf8(font->Name))}));
                break;
            // Sizes are stored in half points: 24 is described as 12 and 21 as 10.5.
            case kCharSize: Add(Format(Txt(TText::DescFontSize), {v / 2.0, Unit})); break;
            case kCharBold: AddSwitch(v, {TText::DescBold, TText::DescNotBold}); break;
            case kCharItalic: AddSwitch(v, {TText::DescItalic, TText::DescNotItalic}); break;
            case kCharStrike:
                if (v == 1)
                    Add(TText::DescStrike);
                else if (f[kCharDoubleStrike] == 0 || (Options & kDescribeNegatives))
                    Add(TText::DescNotStrike);
                break;
            case kCharDoubleStrike:
                if (v == 1)
                    Add(TText::DescDoubleStrike);
                else if (Options & kDescribeNegatives)
                    Add(TText::DescNotDoubleStrike);
                break;
            case kCharUnderline:
                for (const TUnderlineName& row : kUnderlineNames)
                    if (row.Value == v) Add(row.Text);
                break;
            case kCharUnderlineColor: Add(Format(Txt(TText::DescUnderlineColor), {Colour(v)})); break;
            case kCharSmallCaps: AddSwitch(v, {TText::DescSmallCaps, TText::DescNoSmallCaps}); break;
            case kCharAllCaps: AddSwitch(v, {TText::DescAllCaps, TText::DescNoAllCaps}); break;
            case kCharShadow: AddSwitch(v, {TText::DescShadow, TText::DescNoShadow}); break;
            case kCharOutline: AddSwitch(v, {TText::DescOutline, TText::DescNoOutline}); break;
            case kCharEmboss: AddSwitch(v, {TText::DescEmboss, TText::DescNoEmboss}); break;
            case kCharEngrave: AddSwitch(v, {TText::DescEngrave, TText::DescNoEngrave}); break;
            case kCharColor: Add(Format(Txt(TText::DescFontColor), {Colour(v)})); break;
            case kCharHighlight: {
                // Two values have texts of their own and must be caught before Colour, which would
                // otherwise look them up as ordinary colours.
                const std::string colour = v == kNoHighlight ? Txt(TText::DescHighlightNone)
                                           : v == kAutoColor ? Txt(TText::DescHighlightAny)
                                                             : Colour(v);
                Add(Format(Txt(TText::DescHighlightColor), {colour}));
                break;
            }
            case kCharVerticalScript:
                // Values other than 0, 1 and 2 add nothing.
                if (v == 1) Add(TText::DescSuperscript);
                if (v == 2) Add(TText::DescSubscript);
                if (v == 0) Add(TText::DescNoScripts);
                break;
            case kCharScale:
                if (v == 100)
                    Add(TText::DescNoScaling);
                else
                    Add(Format(Txt(TText::DescScale), {v}));
                break;
            case kCharSpacing:
                if (v == 0)
                    Add(TText::DescNormalSpacing);
                else
                    Add(Format(Txt(TText::DescSpacing), {Decimal(v / 20.0), Unit}));
                break;
            case kCharVerticalOffset:
                if (v == 0)
                    Add(TText::DescNoOffset);
                else
                    Add(Format(Txt(v > 0 ? TText::DescOffsetUp : TText::DescOffsetDown),
                               {int64_t(std::llabs(int64_t(v))), Unit}));
                break;
            case kCharKerning:
                if (v == 0)
                    Add(TText::DescNoKerning);
                else
                    Add(Format(Txt(TText::DescKerning), {v / 2, Unit}));
                break;
            default:  // the style and the language
                break;
        }
    }
}

// The indents and the line spacing come first and outside the loop, because their items combine
// two attributes each. The loop then takes the remaining attributes one by one.
void TDescriber::DescribePar(const TParFormat& f) {
    const int32_t first = GetParAttr(f, kParFirstIndent);
    if (first != kUndefined32) {
        if (first == 0)
            Add(TText::DescNoFirstIndent);
        else
            Add(Format(Txt(first < 0 ? TText::DescFirstOutdent : TText::DescFirstIndent), {Length(std::abs(first))}));
    }
    const int32_t left = GetParAttr(f, kParLeftIndent);
    if (left != kUndefined32) {
        // The position of the first line.
        const int32_t shift = first != kUndefined32 && first < 0 ? first : 0;
        // A left indent of 720 with a first-line indent of -360 is described as 360 twips. A
        // positive first-line indent does not shift it: 720 with 360 stays 720.
        Add(Format(Txt(TText::DescLeftIndent), {Length(left + shift)}));
    }
    const int32_t spacing = GetParAttr(f, kParLineSpacing);
    const int32_t rule = GetParAttr(f, kParLineRule);
    // The number can't be read without the rule, so if either is undefined the item is left out.
    if (spacing != kUndefined32 && rule != kUndefined32) {
        if (rule != 0) {
            // With a nonzero rule the spacing counts 240ths of a line: 240, 360 and 480 have
            // names, and 300 is shown as 1.25.
            if (spacing == 240)
                Add(TText::DescSingleSpacing);
            else if (spacing == 360)
                Add(TText::DescOneHalfSpacing);
            else if (spacing == 480)
                Add(TText::DescDoubleSpacing);
            else
                Add(Format(Txt(TText::DescMultipleSpacing), {Decimal(spacing / 240.0)}));
        } else {
            // With rule 0 the spacing is in twips and its sign selects the wording: -240 is
            // exactly 12 points, 240 is at least 12 points.
            Add(Format(Txt(spacing <= 0 ? TText::DescExactSpacing : TText::DescAtLeastSpacing),
                       {Decimal(std::abs(spacing) / 20.0), Unit}));
        }
    }
    // Starts right after the four attributes handled above; a new attribute numbered below
    // kParRightIndent would need its own code there.
    for (int32_t n = kParRightIndent; n <= kParShading; ++n) {
        const int32_t v = GetParAttr(f, n);
        if (v == kUndefined32) continue;
        switch (n) {
            case kParRightIndent: Add(Format(Txt(TText::DescRightIndent), {Length(v)})); break;
            case kParAlignment:
                // Any defined value other than 0, 1 and 2 is described as justified.
                Add(v == 0   ? TText::DescLeftAlignment
                    : v == 1 ? TText::DescCenteredAlignment
                    : v == 2 ? TText::DescRightAlignment
                             : TText::DescJustifiedAlignment);
                break;
            case kParKeepWithNext: AddSwitch(v, {TText::DescKeepWithNext, TText::DescNoKeepWithNext}); break;
            case kParKeepTogether: AddSwitch(v, {TText::DescKeepTogether, TText::DescNoKeepTogether}); break;
            case kParPageBreakBefore: AddSwitch(v, {TText::DescPageBreakBefore, TText::DescNoPageBreakBefore}); break;
            case kParWidowControl: AddSwitch(v, {TText::DescWidowControl, TText::DescNoWidowControl}); break;
            case kParNoHyphenation:
            case kParContextualSpacing: {
                // These two have no separate text for "off". When 0, the "on" words are put in
                // quotes and followed by the "turned off" text.
                const TText words = n == kParNoHyphenation ? TText::DescNoHyphenate : TText::DescContextualSpacing;
                if (v != 0)
                    Add(words);
                else
                    Add(std::string("\"") + Txt(words) + "\"" + Txt(TText::DescTurnedOff));
                break;
            }
            case kParSpaceBefore:
            case kParSpaceAfter: {
                const TText text = n == kParSpaceBefore ? TText::DescSpaceBefore : TText::DescSpaceAfter;
                // -20 stands for automatic spacing and must be caught before the division, which
                // would show it as -1. The empty second argument takes the place of the unit. An
                // ordinary 120 is shown as 6.
                if (v == -20)
                    Add(Format(Txt(text), {Txt(TText::DescAutoSpace), ""}));
                else
                    Add(Format(Txt(text), {Decimal(v / 20.0), Unit}));
                break;
            }
            case kParNoLineNumbers: AddSwitch(v, {TText::DescNoLineNumbers, TText::DescLineNumbers}); break;
            case kParOutlineLevel:
                Add(Format(Txt(TText::DescOutlineLevel),
                           {v == 9 ? std::string(Txt(TText::DescBodyText)) : IntToStr(v + 1)}));
                break;
            case kParTabTable:
                // Only positive handles are looked up. One that finds no table adds nothing, and 0
                // is mentioned only when negatives are asked for.
                if (const TTabTable* table = v > 0 ? TabManager().Table(v) : nullptr) {
                    static constexpr TText kAlignTexts[] = {TText::DescTabLeft, TText::DescTabCentered,
                                                            TText::DescTabRight, TText::DescTabDecimal,
                                                            TText::DescTabBar};
                    std::string stops;
                    for (int32_t i = 0; i < table->Count; ++i) {
                        const uint32_t word = table->Stop(i);
                        const int32_t align = TabStopAlignment(word);
                        // Stops are always joined by a comma, whatever separator the caller chose,
                        // since together they form one item.
                        if (i > 0) stops += ", ";
                        // An alignment beyond the last known one is described as left, which keeps
                        // the index inside kAlignTexts. A new alignment needs a text in that array
                        // as well as a higher limit here.
                        stops += Format(Txt(kAlignTexts[align <= kTabBar ? align : kTabLeft]),
                                        {Length(TabStopPosition(word))});
                    }
                    Add(Format(Txt(TText::DescTabStops), {stops}));
                } else if (v == 0 && (Options & kDescribeNegatives)) {
                    Add(TText::DescNoTabStops);
                }
                break;
            case kParList: {
                // The test of the hook comes before the call, so an unset hook ends up as -1, the
                // same as no list, and adds nothing.
                const int32_t kind = v != 0 && ListKindHook ? ListKindHook(v) : -1;
                if (kind == 0)
                    Add(TText::DescBulletedList);
                else if (kind == 1)
                    Add(TText::DescNumberedList);
                else if (kind > 1) {
                    // Only multi-level lists mention the level. It is stored from 0, so 2 is shown
                    // as 3, and an undefined level counts as the first.
                    const int32_t level = GetParAttr(f, kParListLevel);
                    Add(Format(Txt(TText::DescOutlineList), {level == kUndefined32 ? 1 : level + 1}));
                }
                break;
            }
            case kParBorders:
                // Index 0 is the set without borders and gets one short text instead of five "no
                // border" texts.
                if (v == 0) {
                    Add(TText::DescNoBorders);
                } else {
                    const TBorderSet set = GetBorderSet(v);
                    Add(Format(Txt(TText::DescBorders),
                               {BorderText(set.Sides[kBorderLeft]), BorderText(set.Sides[kBorderTop]),
                                BorderText(set.Sides[kBorderRight]), BorderText(set.Sides[kBorderBottom]),
                                BorderText(set.Sides[kBorderInside])}));
                }
                break;
            case kParShading:
                // A negative value means no shading and must not reach the colour lookup.
                if (v < 0)
                    Add(TText::DescNoShading);
                else
                    Add(Format(Txt(TText::DescShading), {Utf16ToUtf8(ColorManager().ColorName(COLORREF(v)))}));
                break;
            default:  // style, list level, table, collapse
                break;
        }
    }
}

}  // namespace

std::string BorderWidthText(int32_t twips) {
    // A point has 20 twips, so multiples of 5 are whole quarters. For 30, whole is 1 and the
    // remainder 10 gives 2 quarters, hence "1 1/2".
    if (twips % 5 != 0) return Decimal(twips / 20.0);
    static constexpr const char* kQuarters[] = {"", " 1/4", " 1/2", " 3/4"};
    const int32_t whole = twips / 20;
    const int32_t quarters = std::abs(twips % 20) / 5;
    // The + 1 steps over the leading space, which is wanted only after a whole number: 5 twips
    // give "1/4". Zero has no quarters and falls through to "0".
    if (whole == 0 && quarters != 0) return std::string(kQuarters[quarters] + 1);
    return IntToStr(whole) + kQuarters[quarters];
}

void FormatDescription(const TCharFormat* charFormat, const TParFormat* parFormat, std::string_view separator,
                       std::string& out, int32_t options) {
    // The constructor empties out, so passing null for both formats leaves an empty string rather
    // than the old contents.
    TDescriber d(separator, out, options);
    if (charFormat) d.DescribeChar(*charFormat);
    if (parFormat) d.DescribePar(*parFormat);
    d.Finish();
}

}  // namespace vlx
