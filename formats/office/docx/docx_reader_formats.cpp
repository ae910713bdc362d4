// The DOCX reader's formatting properties: w:pPr and w:rPr into the
// model's paragraph and character formats, borders and tab stops, and the
// completion of each run's format before its text.

#include <algorithm>
#include <charconv>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/office/docx/docx_reader_state.h"
#include "foundation/settings.h"
#include "foundation/system_routines.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// Accepts a whole decimal number with an optional sign. Trailing characters ("12pt"), an empty or
// lone-sign string and a value beyond int32_t all return false with value untouched, so callers
// can set a default first.
bool ParseInt(const char16_t* text, int32_t& value) {
    if (!text) return false;
    std::string digits;
    for (; *text; ++text) {
        // Without this test the narrowing cast could turn a foreign character into a digit: U+0131
        // would become 0x31, which is '1'.
        if (*text > 0x7F) return false;
        digits.push_back(char(*text));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (first != last && *first == '+') ++first;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last) return false;
    value = v;
    return true;
}

// The attribute as an integer; false (value untouched) when absent or no
// number.
bool IntAttr(const TXML& node, std::string_view name, int32_t& value) { return ParseInt(node.FindAttr(name), value); }

// The bounds fit int16_t and are symmetric. The parameter is 64 bits wide so that callers can
// negate any int32_t before clamping.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -31680, 31680)); }

// An absent w:val gives an empty view, because a string view must not be built from a null
// pointer. Callers see absent and empty as the same.
std::u16string_view ValOf(const TXML& node) {
    const char16_t* v = node.FindAttr("w:val");
    return v ? std::u16string_view(v) : std::u16string_view();
}

int8_t OnOffByte(const TDocxReadState& s, const TXML& element) {
    return ParToggleFromChar(DocxOnOff(element, s.InStyle));
}

// A stop of this kind is stored in the table like a real one, so that it holds its position while
// inherited stops are merged. ReadParagraph calls RemoveClearTabs after its last merge.
constexpr int32_t kClearTab = 5;

}  // namespace

TAutoList* DocxListById(const TDocxReadState& s, int32_t id) {
    const auto it = s.Lists.find(id);
    return it == s.Lists.end() ? nullptr : it->second;
}

// Attributes that are absent leave their field as it was, so the caller must initialise the border
// first. A null element changes nothing.
void ReadDocxBorder(const TXML& element, TBorder& border) {
    if (element.IsNull()) return;
    if (const char16_t* v = element.FindAttr("w:val")) border.Style = DocxCodeOf(kDocxBorderStyles, v, border.Style);
    if (element.FindAttr("w:sz")) {
        // A w:sz that is present but no number counts as 4. Sizes are in eighths of a point and
        // widths in twentieths, so 4 gives 4 * 20 / 8 = 10. The product is taken in 64 bits so
        // that a huge size is clamped and does not overflow.
        int32_t size = 4;
        IntAttr(element, "w:sz", size);
        border.Width = int32_t(std::clamp<int64_t>(int64_t(size) * 20 / 8, 0, 31680));
    }
    if (const char16_t* v = element.FindAttr("w:color")) border.Color = DocxTextToColor(v);
    int32_t space = 0;
    if (IntAttr(element, "w:space", space))
        border.Spacing = int32_t(std::clamp<int64_t>(int64_t(space) * 20, 0, kMaxBorderSpacing));
}

// Collects the stops in a local table, sorts it and stores only the number under which the tab
// manager holds that table. Stops of an unlisted kind or out of range are dropped one by one; the
// rest still count.
void ReadDocxTabs(const TXML& tabs, TParFormat& format) {
    TTabTable table;
    for (int32_t i = 0; i < tabs.ChildCount(); ++i) {
        const TXML& t = *tabs.ChildAt(i);
        int32_t position = 0;
        if (t.Name != "w:tab" || !IntAttr(t, "w:pos", position)) continue;
        const std::u16string_view val = ValOf(t);
        const int32_t kind = val == u"bar"       ? kTabBar
                             : val == u"center"  ? kTabCentre
                             : val == u"clear"   ? kClearTab
                             : val == u"decimal" ? kTabDecimal
                             : val == u"left"    ? kTabLeft
                             : val == u"right"   ? kTabRight
                                                 : -1;
        if (kind < 0 || position < kMinTabPosition || position > 31680) continue;
        const char16_t* l = t.FindAttr("w:leader");
        const std::u16string_view leader = l ? l : u"";
        const int32_t fill = leader == u"dot" || leader == u"middleDot"      ? 1
                             : leader == u"heavy" || leader == u"underscore" ? 3
                             : leader == u"hyphen"                           ? 2
                                                                             : 0;
        AddTabStop(table, position, kind, fill);
    }
    // With no usable stop the table stays undefined, not empty, so a later merge can hand down the
    // base's stops.
    if (table.Count == 0) {
        format.TabTable = int16_t(kUndefined16);
        return;
    }
    SortTabStops(table);
    format.TabTable = int16_t(TabManager().FindOrAddTable(table));
}

// Lays a weaker format under a stronger one: what format already defines stays. Callers therefore
// merge from the nearest source to the farthest, in ReadParagraph the style, its list level,
// conditional formats, then document defaults. Tab stops are the exception to plain filling, as
// two defined tables are united.
void MergeBaseParFormat(TParFormat& format, const TParFormat& base) {
    const int16_t own = format.TabTable;
    const int16_t inherited = base.TabTable;
    if (own == int16_t(kUndefined16)) {
        format.TabTable = inherited;
    } else if (inherited != int16_t(kUndefined16) && inherited != own) {
        const TTabTable* mine = TabManager().Table(own);
        const TTabTable* theirs = TabManager().Table(inherited);
        if (theirs) {
            TTabTable merged;
            if (mine) merged.Assign(*mine);
            // Only the position is compared, so an own stop displaces an inherited one of another
            // kind. Own {clear 720, left 1440} over base {left 720, right 9000} gives {clear 720,
            // left 1440, right 9000}.
            for (int32_t i = 0; i < theirs->Count; ++i)
                if (!HasTabStopAt(merged, TabStopPosition(theirs->Stop(i)))) AddTabStopWord(merged, theirs->Stop(i));
            SortTabStops(merged);
            format.TabTable = int16_t(TabManager().FindOrAddTable(merged));
        }
    }
    FillUndefinedParAttrs(format, base);
}

// Writes just the attributes that pPr names, so the others stay undefined for MergeBaseParFormat
// to fill. A drop cap goes into the state, not the format, and ReadDropCap uses it once the
// paragraph's content is read. applyListLevel also merges the list level's indents and the like at
// the end.
void ReadDocxParProps(TDocxReadState& s, TParFormat& format, const TXML& pPr, bool applyListLevel) {
    for (int32_t i = 0; i < pPr.ChildCount(); ++i) {
        const TXML& c = *pPr.ChildAt(i);
        int32_t v = 0;
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::ContextualSpacing: format.ContextualSpacing = OnOffByte(s, c); break;
            case TDocxTag::KeepNext: format.KeepWithNext = OnOffByte(s, c); break;
            case TDocxTag::KeepLines: format.KeepTogether = OnOffByte(s, c); break;
            case TDocxTag::PageBreakBefore: format.PageBreakBefore = OnOffByte(s, c); break;
            case TDocxTag::SuppressAutoHyphens: format.NoHyphenation = OnOffByte(s, c); break;
            case TDocxTag::SuppressLineNumbers: format.NoLineNumbers = OnOffByte(s, c); break;
            case TDocxTag::WidowControl: format.WidowControl = DocxOnOff(c, false) ? 1 : 0; break;
            case TDocxTag::FramePr: {
                const std::u16string_view cap = c.FindAttr("w:dropCap") ? c.FindAttr("w:dropCap") : u"";
                s.DropCap.Kind = cap == u"margin" ? 2 : cap == u"drop" ? 1 : 0;
                // Lines and distance are taken only for a real drop cap; any other frame leaves
                // them at their reset values.
                if (s.DropCap.Kind) {
                    if (IntAttr(c, "w:lines", v)) s.DropCap.Lines = uint8_t(std::clamp(v, 1, 10));
                    if (IntAttr(c, "w:hSpace", v)) s.DropCap.Distance = Clamp16(std::max(v, 0));
                }
                break;
            }
            case TDocxTag::Ind:
                if (IntAttr(c, "w:left", v)) format.LeftIndent = Clamp16(v);
                if (IntAttr(c, "w:right", v)) format.RightIndent = Clamp16(v);
                if (IntAttr(c, "w:firstLine", v)) format.FirstIndent = Clamp16(v);
                // Read after w:firstLine, so it wins when both are present. A hanging indent is a
                // negative first-line indent: 360 is stored as -360.
                if (IntAttr(c, "w:hanging", v)) format.FirstIndent = Clamp16(-int64_t(v));
                break;
            case TDocxTag::Jc: {
                const std::u16string_view val = ValOf(c);
                if (val == u"both") format.Alignment = 3;
                if (val == u"center") format.Alignment = 1;
                if (val == u"left") format.Alignment = 0;
                if (val == u"right") format.Alignment = 2;
                break;
            }
            case TDocxTag::NumPr: {
                const TXML* numId = c.Child("w:numId");
                // Inside a style, a w:numPr without w:numId leaves the list undefined. Elsewhere a
                // missing or unknown id stores 0, a defined "no list" that keeps the style's list
                // from being filled in.
                if (!(s.InStyle && numId->IsNull())) {
                    TAutoList* list = IntAttr(*numId, "w:val", v) ? DocxListById(s, v) : nullptr;
                    format.List = list ? int32_t(list->Handle) : 0;
                }
                if (IntAttr(*c.Child("w:ilvl"), "w:val", v)) format.ListLevel = int8_t(std::clamp(v, 0, 8));
                break;
            }
            case TDocxTag::OutlineLvl:
                if (IntAttr(c, "w:val", v)) format.OutlineLevel = int8_t(std::clamp(v, 0, 9));
                break;
            case TDocxTag::PBdr: {
                TBorderSet set;
                // The set replaces the paragraph's borders as a whole: sides the element does not
                // name keep the values InitBorderSet gives, not those of the style.
                InitBorderSet(set);
                ReadDocxBorder(*c.ChildEither("w:left", "w:start"), set.Sides[kBorderLeft]);
                ReadDocxBorder(*c.Child("w:top"), set.Sides[kBorderTop]);
                ReadDocxBorder(*c.ChildEither("w:right", "w:end"), set.Sides[kBorderRight]);
                ReadDocxBorder(*c.Child("w:bottom"), set.Sides[kBorderBottom]);
                ReadDocxBorder(*c.Child("w:between"), set.Sides[kBorderInside]);
                format.Borders = int16_t(InternBorderSet(set));
                break;
            }
            case TDocxTag::PStyle: {
                std::string id;
                c.GetWAttr("val", id);
                // An unknown style id falls back to style 0, the one ReadParagraph also uses for
                // an index out of range.
                format.Style = int16_t(std::max(s.ParStyleIds.IndexOf(id), 0));
                break;
            }
            case TDocxTag::Shd:
                if (int32_t color = 0; DocxShadingColor(c, color)) format.Shading = color;
                break;
            case TDocxTag::Spacing: {
                int32_t automatic = 0;
                DocxBool(c, "w:beforeAutospacing", automatic);
                // Automatic spacing is stored as -20 and overrides an explicit w:before. Explicit
                // values are floored at 0, so the two cannot be confused.
                if (automatic == 1)
                    format.SpaceBefore = -20;
                else if (IntAttr(c, "w:before", v))
                    format.SpaceBefore = Clamp16(std::max(v, 0));
                // The variable is used twice; the reset keeps the result for the space before out
                // of the space after.
                automatic = 0;
                DocxBool(c, "w:afterAutospacing", automatic);
                if (automatic == 1)
                    format.SpaceAfter = -20;
                else if (IntAttr(c, "w:after", v))
                    format.SpaceAfter = Clamp16(std::max(v, 0));
                if (IntAttr(c, "w:line", v)) {
                    const char16_t* r = c.FindAttr("w:lineRule");
                    const std::u16string_view rule = r ? r : u"auto";
                    v = std::clamp(v, 0, 31680);
                    // Zero becomes 240, a single line under the auto rule. This also matters
                    // below, where the sign carries the meaning and 0 would have none.
                    if (v == 0) v = 240;
                    if (rule == u"auto") {
                        format.LineSpacing = int16_t(v);
                        format.LineRule = 1;
                    } else {
                        // With LineRule 0 a negative value means an exact height and a positive
                        // one a minimum: exact 300 is stored as -300. ReadDropCap tests for that
                        // negative value to take its height.
                        format.LineSpacing = int16_t(rule == u"exact" ? -v : v);
                        format.LineRule = 0;
                    }
                }
                break;
            }
            case TDocxTag::Tabs: ReadDocxTabs(c, format); break;
            default:
                // A collapsed heading of a body paragraph, where collapsed
                // headings are kept in files and the document is not read
                // for pasting outside the main text or into a table.
                if (c.Name == "w15:collapsed" && applyListLevel && !s.InNote && !s.InHeaderFooter &&
                    EditOptions.CollapsibleHeadings == 0 && !s.Doc.OpenOptions.NoStories && !s.Doc.OpenOptions.NoTables)
                    format.Collapsed = 1;
                break;
        }
    }
    // Runs after the loop because w:numPr and w:ind may come in either order. The paragraph's own
    // indents are then already set and win over the level's, while the level's win over the
    // style's, which ReadParagraph merges later.
    if (applyListLevel && format.List != kUndefined32 && format.List != 0 && format.ListLevel != int8_t(kUndefined8)) {
        if (auto* list = HandleTo<TAutoList>(THandle(format.List)))
            MergeBaseParFormat(format, list->LevelOf(format.ListLevel).LabelParFormat);
    }
}

// Overwrites whatever format holds for each property present and leaves the rest alone. Layers are
// thus read weakest first, the opposite of MergeBaseParFormat: ReadRun reads the conditional table
// formats before the run's own properties.
void ReadDocxRunProps(TDocxReadState& s, TCharFormat& format, const TXML& rPr) {
    for (int32_t i = 0; i < rPr.ChildCount(); ++i) {
        const TXML& c = *rPr.ChildAt(i);
        int32_t v = 0;
        const TDocxTag tag = DocxElementCode(c.Name);
        switch (tag) {
            case TDocxTag::B: format[kCharBold] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::I: format[kCharItalic] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Strike: format[kCharStrike] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Dstrike: format[kCharDoubleStrike] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::SmallCaps: format[kCharSmallCaps] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Caps: format[kCharAllCaps] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Shadow: format[kCharShadow] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Outline: format[kCharOutline] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Emboss: format[kCharEmboss] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Imprint: format[kCharEngrave] = DocxOnOff(c, s.InStyle); break;
            case TDocxTag::Color: format[kCharColor] = DocxTextToColor(ValOf(c)); break;
            case TDocxTag::Highlight: format[kCharHighlight] = DocxHighlightColor(ValOf(c)); break;
            case TDocxTag::Shd:
                // Shares one attribute with w:highlight, so the later element in the run
                // properties wins when the shading yields a colour.
                if (int32_t color = 0; DocxShadingColor(c, color)) format[kCharHighlight] = color;
                break;
            case TDocxTag::Sz:
                // Sizes are in half-points. One outside 2 to 2000 is ignored, not clamped, and the
                // inherited size stays in force.
                if (IntAttr(c, "w:val", v) && v >= 2 && v <= 2000) format[kCharSize] = v;
                break;
            case TDocxTag::Kern:
            case TDocxTag::Kerning:
                if (IntAttr(c, "w:val", v) && (v == 0 || (v >= 2 && v <= 2000))) format[kCharKerning] = v;
                break;
            case TDocxTag::Lang: {
                std::string tag8;
                c.GetWAttr("val", tag8);
                const int32_t id = LanguageIdOfTag(tag8);
                // 1024 is the value w:noProof stores below, so a language tag is accepted only
                // when its id lies above it.
                if (id > 1024) format[kCharLanguage] = id;
                break;
            }
            case TDocxTag::NoProof:
                if (DocxOnOff(c, false) == 1) format[kCharLanguage] = 1024;
                break;
            case TDocxTag::Position:
                // Half-points become whole points, rounding toward zero: 7 gives 3 and -7 gives
                // -3.
                if (IntAttr(c, "w:val", v)) format[kCharVerticalOffset] = std::clamp(v / 2, -1584, 1584);
                break;
            case TDocxTag::Spacing:
                if (IntAttr(c, "w:val", v)) format[kCharSpacing] = std::clamp(v, -31680, 31680);
                break;
            case TDocxTag::W: {
                v = 100;
                IntAttr(c, "w:val", v);
                if (v >= 1 && v <= 600) format[kCharScale] = v;
                break;
            }
            case TDocxTag::U:
                if (const char16_t* u = c.FindAttr("w:val"))
                    format[kCharUnderline] = DocxCodeOf(kDocxUnderlineKinds, u, format[kCharUnderline]);
                if (const char16_t* color = c.FindAttr("w:color")) format[kCharUnderlineColor] = DocxTextToColor(color);
                break;
            case TDocxTag::VertAlign: {
                const std::u16string_view val = ValOf(c);
                // Any other value stores 0, not undefined, so a run can return to the baseline
                // under a raised or lowered style.
                format[kCharVerticalScript] = val == u"subscript" ? 2 : val == u"superscript" ? 1 : 0;
                break;
            }
            case TDocxTag::RStyle: {
                std::string id;
                c.GetWAttr("val", id);
                // The index is stored unchecked; ApplyDocxRunFormat tests it against the style
                // list before looking the style up.
                format[kCharStyle] = s.CharStyleIds.IndexOf(id);
                break;
            }
            case TDocxTag::RFonts: {
                if (const char16_t* ascii = c.FindAttr("w:ascii"); ascii && *ascii)
                    format[kCharFont] = int32_t(FontManager().FindRegFont(ascii, 1)->Handle);
                // The first East Asian name met is kept in the state for the whole read, and later
                // runs carrying only the hint get their font from it.
                if (const char16_t* eastAsia = c.FindAttr("w:eastAsia"); eastAsia && s.EastAsian.empty())
                    s.EastAsian = eastAsia;
                if (const char16_t* theme = c.FindAttr("w:asciiTheme")) {
                    const std::u16string_view t(theme);
                    // The conditional yields a temporary string, whose life the reference extends
                    // to the end of the block. An empty face, from another theme name or a theme
                    // without one, leaves the font set by w:ascii.
                    const std::u16string& face = t == u"minorHAnsi"   ? s.MinorLatin
                                                 : t == u"majorHAnsi" ? s.MajorLatin
                                                                      : std::u16string();
                    if (!face.empty()) format[kCharFont] = int32_t(FontManager().FindRegFont(face, 1)->Handle);
                }
                if (c.WAttrIs("hint", "eastAsia") && !s.EastAsian.empty())
                    format[kCharFont] = int32_t(FontManager().FindRegFont(s.EastAsian, 1)->Handle);
                break;
            }
            default:
                if (c.Name == "vlx:hilite") format[kCharHighlight] = c.TextAsInt(kAutoColor);
                break;
        }
    }
}

// Completes RunChars and writes the codes that switch the text to it. Each attribute comes from
// the run, else its character style, else ParChars. LastChars must mirror the format in force at
// the end of the paragraph's text, so code that starts a new paragraph resets it before calling
// this.
void ApplyDocxRunFormat(TDocxReadState& s) {
    TPar* par = s.Read.Par;
    const TStyleList& charStyles = s.Read.CharStyles;
    const int32_t style = s.RunChars[kCharStyle];
    const TStyle* runStyle = style >= 0 && style < charStyles.Count ? charStyles.Style(style) : nullptr;
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a) {
        int32_t v = s.RunChars[a];
        if (v == kUndefined32 && a != kCharStyle && runStyle) {
            const int32_t given = runStyle->CharFormat[a];
            if (given != kUndefined32) {
                // The test relies on the order of the attribute constants: one added inside either
                // range is treated as a toggle, and any nonzero style value then becomes 1.
                const bool toggle =
                        (a >= kCharBold && a <= kCharDoubleStrike) || (a >= kCharSmallCaps && a <= kCharEngrave);
                v = toggle ? (given ? 1 : 0) : given;
            }
        }
        if (v == kUndefined32) v = s.ParChars[a];
        s.RunChars[a] = v;
        // Only changes are written. After a bold run, a plain run resolves bold to the paragraph's
        // 0, differs from the 1 in LastChars and so emits the code that ends the bold.
        if (v != s.LastChars[a]) {
            par->AppendCode(uint8_t(a), v);
            s.LastChars[a] = v;
        }
    }
}

}  // namespace vlx
