// The ODT reader's style side: lengths and colours, the mapping of
// formatting properties, common and automatic styles with their
// inheritance, list and outline styles, master pages with their page
// layouts and columns, date and time data styles, and pictures read from
// the package.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/section.h"
#include "formats/office/odt/odt_reader_state.h"
#include "formats/office/zip/zip.h"
#include "formats/picture_pixels.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "platform/locale/languages.h"

namespace vlx {

namespace {

// Half of the int32 range, so two clamped lengths can be added without overflow: 1073741823 twice
// is 2147483646.
constexpr int32_t kMaxTwips = INT32_MAX / 2;

// The range is symmetric: -32768 never comes out, whatever the length was.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32767, 32767)); }

// One byte per UTF-16 unit, so positions in the result match those in the text. A unit outside
// ASCII becomes '?', which neither a number nor a unit name accepts, so such a value fails to
// parse instead of being misread.
std::string Ascii(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// The leading number of a value and the rest as its unit; false when there
// is no finite number.
bool SplitNumber(std::u16string_view text, double& number, std::string& unit) {
    const std::string a = Ascii(text);
    // Blanks are skipped in front of the number only. One between number and unit stays in the
    // unit, so "12 pt" gives the unit " pt", which OdtLength does not know.
    size_t start = 0;
    while (start < a.size() && a[start] == ' ') ++start;
    size_t end = start;
    // The run takes signs, points and digits but no exponent letter: "1e3pt" splits into 1 and the
    // unit "e3pt", which no caller accepts.
    while (end < a.size() && (a[end] == '-' || a[end] == '+' || a[end] == '.' || (a[end] >= '0' && a[end] <= '9')))
        ++end;
    const char* first = a.data() + start;
    // std::from_chars does not take a leading plus sign, so it is stepped over here.
    if (first != a.data() + end && *first == '+') ++first;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, a.data() + end, v);
    // The number must fill the whole run. "1.2.3" parses as 1.2 and stops at the second point, so
    // it is refused, and so is an empty run. The outputs are written only after this test, so a
    // failed call leaves them as they were.
    if (ec != std::errc() || ptr != a.data() + end || !std::isfinite(v)) return false;
    number = v;
    unit = a.substr(end);
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    return true;
}

// Under the default rounding mode nearbyint takes ties to the even neighbour, 2.5 to 2 and 3.5 to
// 4. The clamp comes first because converting a double outside the int32 range would be undefined.
int32_t RoundHalfEven(double v) {
    const double r = std::nearbyint(std::clamp(v, -double(kMaxTwips), double(kMaxTwips)));
    return int32_t(r);
}

// a * b / c rounded to the nearest integer, halves away from zero. Half the divisor is added with
// the sign of the product, because integer division truncates toward zero. For 100 * 720 / 127
// that is 72063 / 127 = 567. The divisor is expected to be positive, and the caller keeps the
// product within 64 bits.
int32_t MulDiv64(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t p = a * b;
    const int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return int32_t(std::clamp<int64_t>(q, -kMaxTwips, kMaxTwips));
}

// A missing attribute arrives as a null pointer and equals nothing, not even an empty text.
bool Is(const char16_t* value, std::u16string_view text) { return value && std::u16string_view(value) == text; }

}  // namespace

// ---------------------------------------------------------------- values

std::u16string AttrText(const TXML& node, std::string_view name) {
    // A missing attribute and an empty one both give an empty string. Callers for which the
    // difference matters ask FindAttr themselves.
    const char16_t* v = node.FindAttr(name);
    return v ? std::u16string(v) : std::u16string();
}

// Unlike SplitNumber this takes no unit and no fraction: "3.5", "12pt", an empty text and a value
// beyond 32 bits all give def.
int32_t OdtInt(std::u16string_view text, int32_t def) {
    std::string a = Ascii(text);
    while (!a.empty() && a.back() == ' ') a.pop_back();
    size_t start = a.find_first_not_of(' ');
    if (start == std::string::npos) return def;
    const char* first = a.data() + start;
    const char* last = a.data() + a.size();
    if (*first == '+') ++first;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && ptr == last && first != last ? v : def;
}

// Works in whole hundredths of the unit and integer ratios, so common sizes convert exactly:
// "2.54cm" is 254 hundredths, 254 * 720 / 127 = 1440 twips, the same as "1in" with 100 * 72 / 5.
// Digits past the second decimal are rounded away first.
bool OdtLength(std::u16string_view text, int32_t& twips) {
    double number = 0;
    std::string unit;
    if (!SplitNumber(text, number, unit)) return false;
    // Hundredths of the unit, then the unit's twips per hundred.
    const double h = std::nearbyint(std::clamp(number * 100, -1e15, 1e15));
    // num / den is the number of twips in a hundredth of the unit. A point has 20 twips, hence 1 /
    // 5; an inch has 1440, hence 72 / 5; a pixel has 15, hence 3 / 20.
    int64_t num = 0, den = 1;
    if (unit == "pt") {
        num = 1, den = 5;
    } else if (unit == "in") {
        num = 72, den = 5;
    } else if (unit == "cm") {
        num = 720, den = 127;
    } else if (unit == "mm") {
        num = 72, den = 127;
    } else if (unit == "pc") {
        num = 12, den = 5;
    } else if (unit == "px") {
        num = 3, den = 20;
    } else if (unit.empty()) {
        // A bare number skips the hundredths and is rounded as it stands, halves to even.
        twips = RoundHalfEven(number);
        return true;
    } else {
        return false;
    }
    // At most 1e13 hundredths times the largest factor, 720, is 7.2e15, well inside 64 bits, so
    // the product in MulDiv64 cannot overflow. The final clamp to the twip range happens there.
    const int64_t hc = int64_t(std::clamp(h, -1e13, 1e13));
    twips = MulDiv64(hc, num, den);
    return true;
}

int32_t OdtLengthOr(std::u16string_view text, int32_t def) {
    int32_t v = def;
    return OdtLength(text, v) ? v : def;
}

int32_t OdtColor(std::u16string_view text) {
    // One to eight digits are accepted, so the shifts below never push a digit out of the 32 bits.
    // Words such as "transparent" lack the '#' and end here as automatic.
    if (text.size() < 2 || text.size() > 9 || text[0] != u'#') return kAutoColor;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        uint32_t d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return kAutoColor;
        v = v << 4 | d;
    }
    // Swaps the red and blue bytes and keeps green in place: "#ff8000" is read as 0xFF8000 and
    // returned as 0x0080FF. Anything above the low 24 bits is dropped.
    return int32_t((v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16);
}

// Only the first character counts. The result indexes kStyles in ReadOdtListLevels and kPageStyles
// in ApplyOdtMasterPage, so its order and theirs must change together. '1' and an empty text fall
// to 0, the decimal entry of both tables.
int32_t OdtNumberLetter(std::u16string_view text) {
    if (text.empty()) return 0;
    switch (text[0]) {
        case u'a': return 1;
        case u'A': return 2;
        case u'i': return 3;
        case u'I': return 4;
        default: return 0;
    }
}

// ---------------------------------------------------------------- properties

namespace {

// Width, type and mode are sibling attributes of the style, so they are fetched from the element
// here instead of being collected by the caller's loop. The result then does not depend on the
// order in which the attributes were written.
int32_t UnderlineKind(const TXML& props, std::u16string_view style, int32_t current) {
    const bool bold = Is(props.FindAttr("style:text-underline-width"), u"bold");
    const bool dbl = Is(props.FindAttr("style:text-underline-type"), u"double");
    if (style == u"solid") {
        // Underlining of words only takes precedence: with skip-white-space a double or bold solid
        // line still gives 2.
        if (Is(props.FindAttr("style:text-line-through-mode"), u"skip-white-space") ||
            Is(props.FindAttr("style:text-underline-mode"), u"skip-white-space"))
            return 2;
        if (dbl) return 3;
        return bold ? 6 : 1;
    }
    if (style == u"dotted") return bold ? 20 : 4;
    if (style == u"dash") return bold ? 23 : 7;
    if (style == u"long-dash") return bold ? 55 : 39;
    if (style == u"dot-dash") return bold ? 25 : 9;
    if (style == u"dot-dot-dash") return bold ? 26 : 10;
    // The one patterned line with a double form, and double wins over bold here too. For the other
    // patterns the type is ignored.
    if (style == u"wave") return dbl ? 43 : bold ? 27 : 11;
    if (style == u"none") return 0;
    // A style name not listed leaves the value as it was, which may still be undefined and so open
    // to inheritance.
    return current;
}

// Maps a font-face name to the handle of a registered font. A declared face is replaced by the
// first family of its svg:font-family list; an undeclared name is used as the family itself.
int32_t FontOf(const TOdtReadState& s, const std::u16string& name) {
    std::u16string face = name;
    const auto it = s.FontFaces.find(name);
    if (it != s.FontFaces.end()) {
        const char16_t* family = it->second->FindAttr("svg:font-family");
        if (family) {
            std::u16string all;
            // Quotes are dropped before the list is cut at the first comma: "'A B', serif" becomes
            // "A B, serif" and then "A B". The blanks around the first family are trimmed after
            // the cut.
            for (const char16_t* p = family; *p; ++p)
                if (*p != u'\'') all.push_back(*p);
            std::u16string first = all.substr(0, all.find(u','));
            const size_t a = first.find_first_not_of(u' ');
            const size_t b = first.find_last_not_of(u' ');
            first = a == std::u16string::npos ? std::u16string() : first.substr(a, b - a + 1);
            // When nothing is left in front of the first comma, the attribute's raw text serves as
            // the name.
            face = first.empty() ? std::u16string(family) : first;
        }
    }
    // Undefined tells the caller to leave the font alone, so an unusable name does not overwrite
    // an inherited or earlier one.
    if (face.empty() || face.size() > 255) return kUndefined32;
    return int32_t(FontManager().FindRegFont(face, 1)->Handle);
}

// Builds a new table from the element's stops and replaces par.TabTable; nothing is merged with
// the tabs of a base style. Positions are stored as written, since the indent they may be measured
// from is not known until the style is resolved.
void ReadTabStops(const TXML& tabs, TParFormat& par) {
    TTabTable table;
    for (int32_t i = 0; i < tabs.ChildCount(); ++i) {
        const TXML& t = *tabs.ChildAt(i);
        if (t.Name != "style:tab-stop") continue;
        int32_t pos = 0;
        // Stops without a readable position, or at or left of zero, are left out.
        if (!OdtLength(AttrText(t, "style:position"), pos) || pos <= 0) continue;
        const std::u16string type = AttrText(t, "style:type");
        const int32_t align = type == u"center" ? 1 : type == u"right" ? 2 : type == u"char" ? 3 : 0;
        const std::u16string leaderText = AttrText(t, "style:leader-text");
        // Only the first character of the leader text is looked at; one other than '.', '-' or '_'
        // means no leader.
        const char16_t l = leaderText.empty() ? 0 : leaderText[0];
        const int32_t leader = l == u'.' ? 1 : l == u'-' ? 2 : l == u'_' ? 3 : 0;
        // 31680 twips is 22 inches, the limit this reader also sets for page sizes, margins and
        // column gaps.
        AddTabStop(table, std::min(pos, 31680), align, leader);
    }
    SortTabStops(table);
    // The paragraph holds an index into the manager's tables and not the stops themselves, so
    // changing a format's tabs means registering another table.
    par.TabTable = int16_t(TabManager().FindOrAddTable(table));
}

// Tab stops measured from the indent move with a defined left indent.
void ShiftTabsByIndent(const TOdtReadState& s, TParFormat& par) {
    // The shift is not repeatable: a second call on the same format would move the stops by the
    // indent again. Callers therefore apply it only where a style brings its own tabs, after the
    // left indent has been filled in from the base.
    if (!s.TabsRelativeToIndent || par.TabTable < 1 || par.LeftIndent == int16_t(kUndefined16) || par.LeftIndent == 0)
        return;
    const TTabTable* table = TabManager().Table(par.TabTable);
    if (!table) return;
    // The moved stops go into a fresh table, because other formats may hold the index of the
    // existing one.
    TTabTable moved;
    for (int32_t i = 0; i < table->Count; ++i) {
        const TTabStop stop = UnpackTabStop(table->Stop(i));
        const int32_t pos = stop.Position + par.LeftIndent;
        // With an indent of 720 a stop at 1440 moves to 2160. With an indent of -720 a stop at 500
        // would land at -220 and is dropped.
        if (pos > 0) AddTabStop(moved, std::min(pos, 31680), stop.Alignment, stop.Leader);
    }
    SortTabStops(moved);
    par.TabTable = int16_t(TabManager().FindOrAddTable(moved));
}

}  // namespace

// Writes only what the element states. Everything else keeps its value, so a caller that starts
// from undefined formats can later fill the gaps from a base. Paragraph and character attributes
// are handled in one pass, whichever properties element they stand in.
void ApplyOdtProperties(TOdtReadState& s, const TXML& props, TParFormat& par, TCharFormat& chars) {
    // A negative FirstAttr means the element has no attributes. It can still carry tab stops as a
    // child. Child answers with a null node and not a null pointer, which is why callers can pass
    // *Child(...) on without a test.
    if (props.FirstAttr < 0) {
        if (const TXML* tabs = props.Child("style:tab-stops"); !tabs->IsNull()) ReadTabStops(*tabs, par);
        return;
    }
    for (int32_t i = props.FirstAttr; i <= props.LastAttr; ++i) {
        const std::string_view name = XmlAttrName(i);
        const std::u16string_view value = XmlAttrValue(i);
        int32_t twips = 0;
        // Tried once for every attribute. Branches that need a length test the flag, so an
        // unreadable value leaves the property untouched.
        const bool length = OdtLength(value, twips);
        if (name == "fo:margin-left") {
            if (length) par.LeftIndent = Clamp16(twips);
        } else if (name == "fo:margin-right") {
            if (length) par.RightIndent = Clamp16(twips);
        } else if (name == "fo:margin-top") {
            // Negative spacing is raised to zero, unlike the indents, which may be negative.
            if (length) par.SpaceBefore = Clamp16(std::max(twips, 0));
        } else if (name == "fo:margin-bottom") {
            if (length) par.SpaceAfter = Clamp16(std::max(twips, 0));
        } else if (name == "fo:text-indent") {
            if (length) par.FirstIndent = Clamp16(twips);
        } else if (name == "fo:line-height") {
            // Three encodings share LineSpacing. Rule 1 is a multiple of 240 per line, so "150%"
            // gives 360. With rule 0 a negative value is an exact height, "14pt" giving -280, and
            // a positive one is a minimum.
            double number = 0;
            std::string unit;
            if (value == u"normal") {
                par.LineSpacing = 240;
                par.LineRule = 1;
            } else if (SplitNumber(value, number, unit) && unit == "%") {
                par.LineSpacing = Clamp16(MulDiv64(240, RoundHalfEven(number), 100));
                par.LineRule = 1;
            } else if (length) {
                par.LineSpacing = Clamp16(-std::abs(twips));
                par.LineRule = 0;
            }
        } else if (name == "style:line-height-at-least") {
            if (length) {
                par.LineSpacing = Clamp16(std::max(twips, 0));
                par.LineRule = 0;
            }
        } else if (name == "style:line-spacing") {
            if (length) {
                // Extra distance between lines is expressed as a minimum height over a line of 240
                // twips: "2pt" gives 240 + 40 = 280.
                par.LineSpacing = Clamp16(std::max(twips, 0) + 240);
                par.LineRule = 0;
            }
        } else if (name == "fo:text-align") {
            par.Alignment = int8_t(value == u"center"                     ? 1
                                   : value == u"end" || value == u"right" ? 2
                                   : value == u"justify"                  ? 3
                                                                          : 0);
        } else if (name == "fo:keep-with-next") {
            par.KeepWithNext = value == u"always";
        } else if (name == "fo:keep-together") {
            par.KeepTogether = value == u"always";
        } else if (name == "fo:break-before") {
            par.PageBreakBefore = value == u"page";
        } else if (name == "fo:orphans" || name == "fo:widows") {
            // Both attributes feed a single flag, so when an element has the two, the later one
            // decides.
            par.WidowControl = OdtInt(value, 0) != 0;
        } else if (name == "fo:hyphenate") {
            par.NoHyphenation = value != u"true";
        } else if (name == "style:tab-stop-distance") {
            // This is a setting of the whole document and not of the format being filled, so each
            // element that has the attribute replaces the value.
            if (length && twips > 0) s.Doc.DefaultTabStop = std::clamp(twips, 15, 31680);
        } else if (name == "fo:font-size") {
            double number = 0;
            std::string unit;
            if (SplitNumber(value, number, unit)) {
                if (unit == "%") {
                    // A percentage is stored as a negative size, "80%" as -80, until ResolveSize
                    // has the base size at hand. Code that reads kCharSize before resolution must
                    // expect this.
                    if (number > 0) chars[kCharSize] = -int32_t(std::min(number, 100000.0));
                } else if (length && twips > 0) {
                    // Twips to half-points, at most 1638 points.
                    chars[kCharSize] = std::clamp(RoundHalfEven(double(twips) / 10), 1, 3276);
                }
            }
        } else if (name == "style:font-name") {
            const int32_t font = FontOf(s, std::u16string(value));
            if (font != kUndefined32) chars[kCharFont] = font;
        } else if (name == "fo:font-weight") {
            chars[kCharBold] = value != u"normal";
        } else if (name == "fo:font-style") {
            chars[kCharItalic] = value != u"normal";
        } else if (name == "fo:font-variant") {
            chars[kCharSmallCaps] = value == u"small-caps";
            // Small capitals and all capitals exclude each other. Switching one on clears the
            // other; switching one off leaves the other alone, so a "normal" here does not undo an
            // inherited or earlier uppercase.
            if (chars[kCharSmallCaps]) chars[kCharAllCaps] = 0;
        } else if (name == "fo:text-transform") {
            chars[kCharAllCaps] = value == u"uppercase";
            if (chars[kCharAllCaps]) chars[kCharSmallCaps] = 0;
        } else if (name == "fo:text-shadow") {
            chars[kCharShadow] = value != u"none";
            // Shadow and outline exclude each other in the same way as the two kinds of capitals.
            if (chars[kCharShadow]) chars[kCharOutline] = 0;
        } else if (name == "style:text-outline") {
            chars[kCharOutline] = value == u"true";
            if (chars[kCharOutline]) chars[kCharShadow] = 0;
        } else if (name == "style:font-relief") {
            // Both flags are written each time, so "none" clears an embossed or engraved look that
            // would otherwise come from the base.
            chars[kCharEmboss] = value == u"embossed";
            chars[kCharEngrave] = value == u"engraved";
        } else if (name == "style:text-line-through-style") {
            chars[kCharStrike] = value != u"none";
            chars[kCharDoubleStrike] = 0;
        } else if (name == "style:text-line-through-type") {
            chars[kCharStrike] = value != u"none" && value != u"double";
            chars[kCharDoubleStrike] = value == u"double";
        } else if (name == "style:text-underline-style") {
            // The current value goes in so that an unknown line style can hand it back unchanged.
            chars[kCharUnderline] = UnderlineKind(props, value, chars[kCharUnderline]);
        } else if (name == "style:text-underline-color") {
            chars[kCharUnderlineColor] = OdtColor(value);
        } else if (name == "fo:color") {
            chars[kCharColor] = OdtColor(value);
        } else if (name == "style:use-window-font-color") {
            if (value == u"true") chars[kCharColor] = kAutoColor;
        } else if (name == "fo:background-color") {
            chars[kCharHighlight] = OdtColor(value);
        } else if (name == "style:text-position") {
            // The value may go on with a size, as in "super 58%". Only the leading word is used.
            chars[kCharVerticalScript] = value.substr(0, 5) == u"super" ? 1 : value.substr(0, 3) == u"sub" ? 2 : 0;
        } else if (name == "style:text-scale") {
            double number = 0;
            std::string unit;
            if (SplitNumber(value, number, unit)) chars[kCharScale] = std::clamp(RoundHalfEven(number), 1, 600);
        } else if (name == "fo:letter-spacing") {
            if (value == u"normal")
                chars[kCharSpacing] = 0;
            else if (length)
                chars[kCharSpacing] = std::clamp(twips, -1584, 1584);
        } else if (name == "style:letter-kerning") {
            chars[kCharKerning] = value == u"true" ? 20 : 0;
        } else if (name == "fo:language") {
            // "zxx" is the ISO 639 code for content without a language; it needs no country.
            if (value == u"zxx") {
                chars[kCharLanguage] = 1024;
            } else if (const char16_t* country = props.FindAttr("fo:country")) {
                // A locale is looked up only when language and country stand in the same element:
                // "de" with "DE" becomes "de-DE", which is 1031. A language alone changes nothing.
                const std::u16string tag = std::u16string(value) + u"-" + country;
                if (tag.size() < 40) {
                    const LCID id = LocaleNameToLCID(reinterpret_cast<LPCWSTR>(tag.c_str()), 0);
                    // LocaleNameToLCID returns 0 on failure. The lower bound drops that as well as
                    // the neutral and default identifiers, and the language then stays as it was.
                    if (id > 1024 && id <= 0xFFFF) chars[kCharLanguage] = int32_t(id);
                }
            }
        }
    }
    // Read after the attributes and left unshifted; ShiftTabsByIndent moves the stops during
    // resolution, when the final left indent is known.
    if (const TXML* tabs = props.Child("style:tab-stops"); !tabs->IsNull()) ReadTabStops(*tabs, par);
}

// ---------------------------------------------------------------- styles

int32_t FindOdtStyle(const TOdtReadState& s, const TOdtStyles& styles, bool automaticRule, std::u16string_view name) {
    if (name.empty()) return -1;
    // The automatic styles of the two parts may use the same name, for example "P1", for different
    // formats. While headers and footers are walked only the prefixed name is tried, with no fall
    // back to the content's style.
    if (automaticRule && s.Story == kOdtHeaderFooter)
        return styles.Find(std::u16string(kOdtHeaderStylePrefix) + std::u16string(name));
    return styles.Find(std::u16string(name));
}

namespace {

// One style:style of the paragraph or text family into its list.
void ReadOdtStyle(TOdtReadState& s, const TXML& element, bool automatic, bool prefix) {
    const std::u16string name = AttrText(element, "style:name");
    const std::u16string family = AttrText(element, "style:family");
    // Styles of other families, such as sections and tables, are not turned into styles here;
    // those of the content stay reachable as elements through ContentAutoStyles.
    if (name.empty() || (family != u"paragraph" && family != u"text")) return;
    const bool paragraph = family == u"paragraph";
    TOdtStyles& target = paragraph ? (automatic ? s.AutoPar : s.ParStyles) : (automatic ? s.AutoText : s.TextStyles);
    // Paragraphs keep their style's index in 16 bits.
    if (target.List.Count >= 0x7FFF) return;
    TStyle* style = target.List.NewStyle(nullptr);
    style->Name = prefix ? std::u16string(kOdtHeaderStylePrefix) + name : name;
    const char16_t* display = element.FindAttr("style:display-name");
    style->DisplayName = display && *display ? std::u16string(display) : name;
    s.Read.StylesOwnValues = true;
    // Both property elements write into the same pair of formats, and either may be absent. The
    // formats keep their undefined entries, which the resolving functions fill later.
    ApplyOdtProperties(s, *element.Child("style:paragraph-properties"), style->ParFormat, style->CharFormat);
    ApplyOdtProperties(s, *element.Child("style:text-properties"), style->ParFormat, style->CharFormat);
    // Levels 1 to 9 become 0 to 8, and 9 stands for no outline level. An empty or unreadable value
    // counts as 10 and so gives 9.
    if (const char16_t* level = element.FindAttr("style:default-outline-level"))
        style->ParFormat.OutlineLevel = int8_t(std::clamp(OdtInt(level, 10) - 1, 0, 9));
    const int32_t index = target.List.AddStyle(style);
    // Assignment, not emplace: when a name occurs twice, the later style takes it over.
    target.ByName[style->Name] = index;
    // Parent and next style are kept as names because the styles they mean may come later in the
    // part. The three vectors run parallel to the list, so each style added must push exactly one
    // entry to each.
    target.BaseNames.push_back(AttrText(element, "style:parent-style-name"));
    target.NextNames.push_back(AttrText(element, "style:next-style-name"));
    target.MasterPages.push_back(AttrText(element, "style:master-page-name"));
}

// Fills a resolved size given as a percentage from the base size.
void ResolveSize(int32_t& size, int32_t baseSize) {
    // Sizes are half-points. With a base of 24, -80 gives (24 * 80 + 50) / 100 = 19. Undefined and
    // absolute sizes pass through. The base size must already be resolved, since a percentage
    // there would turn the result negative before the clamp.
    if (size == kUndefined32 || size >= 0) return;
    const int64_t v = (int64_t(baseSize) * -int64_t(size) + 50) / 100;
    size = int32_t(std::clamp<int64_t>(v, 1, 3276));
}

// The resolved formats of every common paragraph style: each style resolved
// once, bases first, its own values over its base's resolved ones.
void ResolveCommonStyles(TOdtReadState& s) {
    TOdtStyles& styles = s.ParStyles;
    const TStyleList& list = styles.List;
    const int32_t n = list.Count;
    // The vectors get their full size before the loop, because references into them are held while
    // a style and its base are merged.
    styles.Chars.assign(size_t(n), UndefinedCharFormat());
    styles.Pars.assign(size_t(n), UndefinedParFormat());
    std::vector<uint8_t> done(size_t(n), 0);
    std::vector<int32_t> chain;
    for (int32_t i = n - 1; i >= 0; --i) {
        chain.clear();
        // Climbs from the style to the first base that is already resolved or to the end of the
        // chain. The length test ends the climb even if the links formed a loop.
        for (int32_t k = i; k >= 0 && k < n && !done[size_t(k)] && int32_t(chain.size()) <= n;
             k = list.Style(k)->BaseStyle)
            chain.push_back(k);
        // Walked backwards so that bases come first: with A based on B and B on C, the chain is A,
        // B, C and the order of resolution C, B, A. Each step then finds its base in the result
        // vectors.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TStyle& style = *list.Style(*it);
            TCharFormat& c = styles.Chars[size_t(*it)];
            TParFormat& p = styles.Pars[size_t(*it)];
            c = style.CharFormat;
            p = style.ParFormat;
            const int32_t base = style.BaseStyle;
            // A style without a resolved base takes the document defaults as its base.
            const bool hasBase = base >= 0 && base < n && done[size_t(base)];
            const TCharFormat& baseChars = hasBase ? styles.Chars[size_t(base)] : s.DefaultChar;
            const TParFormat& basePar = hasBase ? styles.Pars[size_t(base)] : s.DefaultPar;
            // Must come before the fill: the percentage belongs to the style itself and is taken
            // of the base's size.
            ResolveSize(c[kCharSize], baseChars[kCharSize]);
            FillUndefinedCharAttrs(c, baseChars);
            FillUndefinedParAttrs(p, basePar);
            // The style's own size is rewritten as an absolute one, so no percentage stays in the
            // document's style.
            if (style.CharFormat[kCharSize] != kUndefined32 && style.CharFormat[kCharSize] < 0)
                style.CharFormat[kCharSize] = c[kCharSize];
            // Only a style with tabs of its own is shifted. A table inherited through the fill was
            // already moved by the indent of the style it came from, and moving it again would
            // count the indent twice.
            if (style.ParFormat.TabTable != int16_t(kUndefined16) && style.ParFormat.TabTable > 0) {
                ShiftTabsByIndent(s, p);
                style.ParFormat.TabTable = p.TabTable;
            }
            p.Style = int16_t(*it);
            style.ParFormat.Style = int16_t(*it);
            done[size_t(*it)] = 1;
        }
    }
}

// The automatic paragraph styles: their own values over the resolved
// formats of their common base.
void ResolveAutomaticStyles(TOdtReadState& s) {
    TOdtStyles& styles = s.AutoPar;
    const int32_t n = styles.List.Count;
    styles.Chars.assign(size_t(n), UndefinedCharFormat());
    styles.Pars.assign(size_t(n), UndefinedParFormat());
    for (int32_t i = 0; i < n; ++i) {
        TStyle& style = *styles.List.Style(i);
        // The base is looked up among the common styles only, whose formats must be resolved by
        // now. A name not found there gives -1, and the defaults then serve as the base.
        const int32_t base = s.ParStyles.Find(styles.BaseNames[size_t(i)]);
        // The merge works on copies, so the automatic style itself keeps just the values it
        // states; the merged formats go into Chars and Pars.
        TCharFormat c = style.CharFormat;
        TParFormat p = style.ParFormat;
        const TCharFormat& baseChars = base >= 0 ? s.ParStyles.Chars[size_t(base)] : s.DefaultChar;
        const TParFormat& basePar = base >= 0 ? s.ParStyles.Pars[size_t(base)] : s.DefaultPar;
        ResolveSize(c[kCharSize], baseChars[kCharSize]);
        FillUndefinedCharAttrs(c, baseChars);
        FillUndefinedParAttrs(p, basePar);
        if (style.ParFormat.TabTable != int16_t(kUndefined16) && style.ParFormat.TabTable > 0) ShiftTabsByIndent(s, p);
        // A paragraph of an automatic style belongs to its common base.
        p.Style = int16_t(base >= 0 ? base : 0);
        styles.Chars[size_t(i)] = c;
        styles.Pars[size_t(i)] = p;
    }
}

void IndexByName(std::unordered_map<std::u16string, const TXML*>& map, const TXML& parent, std::string_view name) {
    for (int32_t i = 0; i < parent.ChildCount(); ++i) {
        const TXML& c = *parent.ChildAt(i);
        if (c.Name != name) continue;
        const char16_t* n = c.FindAttr("style:name");
        // As emplace keeps the entry already there, the order of the calls in ReadOdtStyles
        // decides which part wins. The map stores pointers into the parsed trees, so it may not be
        // used after they are released.
        if (n) map.emplace(std::u16string(n), &c);  // the first of a name wins
    }
}

// Footnote and endnote settings go to the first section. Each attribute changes its setting only
// when its value is recognised, so missing ones keep the section's defaults.
void ReadNotesConfiguration(TOdtReadState& s, const TXML& styles) {
    TSection& first = *s.Doc.FirstSection();
    for (int32_t i = 0; i < styles.ChildCount(); ++i) {
        const TXML& c = *styles.ChildAt(i);
        if (c.Name != "text:notes-configuration") continue;
        const std::u16string kind = AttrText(c, "text:note-class");
        if (kind != u"footnote" && kind != u"endnote") continue;
        TNoteSettings& n = kind == u"footnote" ? first.FootnoteSettings : first.EndnoteSettings;
        const std::u16string format = AttrText(c, "style:num-format");
        if (!format.empty()) {
            switch (format[0]) {
                case u'1': n.NumberFormat = 0; break;
                case u'I': n.NumberFormat = 1; break;
                case u'i': n.NumberFormat = 2; break;
                case u'A': n.NumberFormat = 3; break;
                case u'a': n.NumberFormat = 4; break;
                default: break;
            }
        }
        const std::u16string position = AttrText(c, "text:footnotes-position");
        if (position == u"section") n.Position = 0;
        if (position == u"page") n.Position = 1;
        if (position == u"text") n.Position = 2;
        if (position == u"document") n.Position = 3;
        const std::u16string restart = AttrText(c, "text:start-numbering-at");
        if (restart == u"document") n.Restart = 0;
        if (restart == u"chapter") n.Restart = 1;
        if (restart == u"page") n.Restart = 2;
        if (const char16_t* start = c.FindAttr("text:start-value"))
            n.Start = std::clamp(OdtInt(start, 0), 0, 32766) + 1;
    }
}

}  // namespace

// The order of the steps matters. Defaults and common styles are read before names are turned into
// links, links are repaired before resolution climbs them, and automatic styles are merged over
// resolved common ones. The outline comes last because its levels look up text styles and change
// resolved paragraph formats.
void ReadOdtStyles(TOdtReadState& s) {
    TDoc& doc = s.Doc;
    const TXML* content = s.Content;
    const TXML* stylesPart = s.StylesPart;
    const TXML* common = stylesPart->Child("office:styles");
    const TXML* contentAuto = content->Child("office:automatic-styles");
    const TXML* stylesAuto = stylesPart->Child("office:automatic-styles");

    // Indexes of the named elements the reading looks up.
    for (const TXML* part : {content, stylesPart})
        IndexByName(s.FontFaces, *part->Child("office:font-face-decls"), "style:font-face");
    // Content comes before the common styles, and the automatic styles of the styles part come
    // last, so on equal names the element from the content is the one found.
    for (const TXML* parent : {contentAuto, common}) {
        IndexByName(s.ListStyles, *parent, "text:list-style");
        IndexByName(s.DataStyles, *parent, "number:date-style");
        IndexByName(s.DataStyles, *parent, "number:time-style");
    }
    IndexByName(s.DataStyles, *stylesAuto, "number:date-style");
    IndexByName(s.DataStyles, *stylesAuto, "number:time-style");
    IndexByName(s.ListStyles, *stylesAuto, "text:list-style");
    IndexByName(s.ContentAutoStyles, *contentAuto, "style:style");
    IndexByName(s.PageLayouts, *stylesAuto, "style:page-layout");
    IndexByName(s.PageLayouts, *common, "style:page-layout");
    IndexByName(s.MasterPages, *stylesPart->Child("office:master-styles"), "style:master-page");

    // 1. Notes.
    ReadNotesConfiguration(s, *common);

    // 2. Defaults and common styles.
    s.DefaultPar = UndefinedParFormat();
    s.DefaultChar = UndefinedCharFormat();
    // Emptied first so that the indexes of the styles read below run in step with the name
    // vectors, which start empty.
    doc.Styles.FreeObjects();
    for (int32_t i = 0; i < common->ChildCount(); ++i) {
        const TXML& c = *common->ChildAt(i);
        if (c.Name == "style:default-style") {
            // Only the default of the paragraph family is taken. Its character values then also
            // serve as the base for styles without a parent.
            if (!c.AttrIs("style:family", "paragraph")) continue;
            ApplyOdtProperties(s, *c.Child("style:paragraph-properties"), s.DefaultPar, s.DefaultChar);
            ApplyOdtProperties(s, *c.Child("style:text-properties"), s.DefaultPar, s.DefaultChar);
        } else if (c.Name == "style:style") {
            ReadOdtStyle(s, c, false, false);
        }
    }
    // A default size given as a percentage is one of the program's size.
    ResolveSize(s.DefaultChar[kCharSize], DefaultCharFormat()[kCharSize]);
    FillUndefinedCharAttrs(s.DefaultChar, DefaultCharFormat());
    FillUndefinedParAttrs(s.DefaultPar, DefaultParFormat());
    ShiftTabsByIndent(s, s.DefaultPar);
    s.DefaultPar.Style = 0;
    s.DefaultPar.List = 0;
    // 9 means body text, without an outline level.
    s.DefaultPar.OutlineLevel = 9;
    s.Read.DefaultCharFormat = s.DefaultChar;
    s.Read.DefaultParFormat = s.DefaultPar;

    // 3, 4. Links between the common paragraph styles; cycles cut.
    TStyleList& list = doc.Styles;
    for (int32_t i = 0; i < list.Count; ++i) {
        TStyle& style = *list.Style(i);
        const int32_t base = s.ParStyles.Find(s.ParStyles.BaseNames[size_t(i)]);
        // A missing or unknown parent gives -1. A style naming itself is treated as having no
        // base.
        style.BaseStyle = base == i ? -1 : base;
        const int32_t next = s.ParStyles.Find(s.ParStyles.NextNames[size_t(i)]);
        // Without a valid next style, a style is followed by itself.
        style.NextStyle = next < 0 ? i : next;
    }
    list.RepairLinks();
    for (int32_t i = 0; i < s.Read.CharStyles.Count; ++i) {
        TStyle& style = *s.Read.CharStyles.Style(i);
        const int32_t base = s.TextStyles.Find(s.TextStyles.BaseNames[size_t(i)]);
        style.BaseStyle = base == i ? -1 : base;
    }
    s.Read.CharStyles.RepairLinks();

    // 5, 6. Resolution; Normal when the document has no styles.
    if (list.Count == 0) {
        list.EnsureNormalStyle();
        TStyle& normal = *list.Style(0);
        normal.CharFormat = s.DefaultChar;
        normal.ParFormat = s.DefaultPar;
        s.ParStyles.ByName[normal.Name] = 0;
        s.ParStyles.BaseNames.assign(1, {});
        s.ParStyles.NextNames.assign(1, {});
        s.ParStyles.MasterPages.assign(1, {});
    }
    ResolveCommonStyles(s);
    StyleManager().IdentifyBuiltInStyles(list);

    // 7, 8. Automatic styles: those of the content, then those of headers
    // and footers under the prefix.
    for (int32_t i = 0; i < contentAuto->ChildCount(); ++i)
        if (contentAuto->ChildAt(i)->Name == "style:style") ReadOdtStyle(s, *contentAuto->ChildAt(i), true, false);
    // Those of the styles part are stored under the prefix, which keeps a "P1" meant for headers
    // apart from a "P1" of the content read just above.
    for (int32_t i = 0; i < stylesAuto->ChildCount(); ++i)
        if (stylesAuto->ChildAt(i)->Name == "style:style") ReadOdtStyle(s, *stylesAuto->ChildAt(i), true, true);
    ResolveAutomaticStyles(s);

    // 9. Outline numbering.
    const TXML* outline = common->Child("text:outline-style");
    // Numbers headings through their styles: each style with an outline level from 0 to 8 is tied
    // to the same level of one new list.
    if (!outline->IsNull()) {
        TAutoList* list9 = s.Doc.AutoLists.Add(CreateAutoList());
        ReadOdtListLevels(s, *outline, *list9, true);
        s.OutlineList = list9;
        for (int32_t i = 0; i < list.Count; ++i) {
            TStyle& style = *list.Style(i);
            const int32_t level = style.ParFormat.OutlineLevel;
            if (level == int8_t(kUndefined8) || level < 0 || level >= 9) continue;
            const TListLevel& l = list9->Levels[level];
            // A level with neither a number nor any text would show no label, so its styles are
            // not made list paragraphs.
            if (l.NumberStyle == kNumberNone && l.NumberText.empty()) continue;
            // The list goes into both the style's own format and the resolved one, because the
            // resolved copy was made earlier and would not pick up the change.
            for (TParFormat* f : {&style.ParFormat, &s.ParStyles.Pars[size_t(i)]}) {
                f->List = int32_t(list9->Handle);
                f->ListLevel = int8_t(level);
            }
            TParFormat& resolved = s.ParStyles.Pars[size_t(i)];
            // The level's indents replace those of the resolved format only; the style's own
            // values stay as read.
            if (l.LabelParFormat.LeftIndent != int16_t(kUndefined16)) resolved.LeftIndent = l.LabelParFormat.LeftIndent;
            if (l.LabelParFormat.FirstIndent != int16_t(kUndefined16))
                resolved.FirstIndent = l.LabelParFormat.FirstIndent;
        }
    }
}

// ---------------------------------------------------------------- lists

namespace {

// Two ways of placing a label exist. In label-alignment mode the indents are given outright, and a
// missing follow mode means a tab. In the other mode they are summed from widths, and the level
// may be flagged as adding to the paragraph's own indent.
void ReadLabelPosition(const TXML& props, TListLevel& level, uint8_t& positionMode) {
    if (props.AttrIs("text:list-level-position-and-space-mode", "label-alignment")) {
        const TXML* a = props.Child("style:list-level-label-alignment");
        const std::u16string follow = AttrText(*a, "text:label-followed-by");
        level.FollowChar = follow == u"space" ? kFollowSpace : follow == u"nothing" ? kFollowNothing : kFollowTab;
        const std::u16string align = AttrText(*a, "text:label-alignment");
        level.LabelAlignment = align == u"center" ? 1 : align == u"right" ? 2 : 0;
        int32_t v = 0;
        if (OdtLength(AttrText(*a, "fo:margin-left"), v)) level.LabelParFormat.LeftIndent = Clamp16(v);
        if (OdtLength(AttrText(*a, "fo:text-indent"), v)) level.LabelParFormat.FirstIndent = Clamp16(v);
        return;
    }
    int32_t w = 0;
    // The label's width and distance count only for labels aligned to the end. Otherwise the space
    // before is the whole indent: with "text:space-before" of 360 twips alone, LeftIndent becomes
    // 360.
    if (props.AttrIs("fo:text-align", "end"))
        w = OdtLengthOr(AttrText(props, "text:min-label-width"), 0) +
            OdtLengthOr(AttrText(props, "text:min-label-distance"), 0);
    const int32_t sp = OdtLengthOr(AttrText(props, "text:space-before"), 0);
    if (w != 0 || sp != 0) {
        // Set only when there is something to add. With both zero the indent stays undefined, and
        // the paragraph's own applies unchanged.
        level.LabelParFormat.LeftIndent = Clamp16(sp + w);
        positionMode = 1;
    }
    if (level.LabelParFormat.LeftIndent != int16_t(kUndefined16))
        level.FollowChar = kFollowSpace;
    else if (level.NumberText.empty() || level.NumberText.back() == u' ')
        level.FollowChar = kFollowNothing;
    else
        level.FollowChar = kFollowSpace;
}

}  // namespace

// Fills the levels the element names and leaves the others as the list was created. For each level
// the label's character style comes first, then the number or bullet, then the level's own text
// properties, which override both.
void ReadOdtListLevels(TOdtReadState& s, const TXML& listStyle, TAutoList& list, bool outline) {
    for (int32_t i = 0; i < listStyle.ChildCount(); ++i) {
        const TXML& c = *listStyle.ChildAt(i);
        const bool number = c.Name == "text:list-level-style-number" || c.Name == "text:outline-level-style";
        const bool bullet = c.Name == "text:list-level-style-bullet";
        const bool image = c.Name == "text:list-level-style-image";
        if (!number && !bullet && !image) continue;
        const int32_t n = OdtInt(AttrText(c, "text:level"), 0);
        // A missing or unreadable level reads as 0 and is skipped here, so L stays within the nine
        // levels.
        if (n < 1 || n > 9) continue;
        const int32_t L = n - 1;
        TListLevel& level = list.Levels[L];
        // Reset to undefined so that ReadLabelPosition can tell an indent set by this element from
        // one left over.
        level.LabelParFormat = UndefinedParFormat();
        level.LabelCharFormat = UndefinedCharFormat();
        level.NumberText.clear();
        // 1. The character style of the label.
        const std::u16string styleName = AttrText(c, "text:style-name");
        // The automatic text styles are tried first, with the prefix rule for headers and footers,
        // and then the common ones. Values that a common style inherits are not looked up; only
        // those it states itself are used.
        const int32_t a = FindOdtStyle(s, s.AutoText, true, styleName);
        const TStyle* style = a >= 0 ? s.AutoText.List.Style(a) : nullptr;
        if (!style) {
            const int32_t t = FindOdtStyle(s, s.TextStyles, false, styleName);
            style = t >= 0 ? s.TextStyles.List.Style(t) : nullptr;
        }
        if (style) {
            level.LabelCharFormat = style->CharFormat;
            // A percentage has no base size here, so the label takes the size of its paragraph
            // instead.
            if (level.LabelCharFormat[kCharSize] < 0) level.LabelCharFormat[kCharSize] = kUndefined32;
            if (level.LabelCharFormat[kCharHighlight] != kUndefined32)
                level.LabelCharFormat[kCharHighlight] = kUndefined32;
        }
        uint8_t positionMode = 0;
        if (bullet && !outline) {
            level.NumberStyle = kNumberBullet;
            // Only the first UTF-16 unit is kept as the bullet.
            level.NumberText = AttrText(c, "text:bullet-char").substr(0, 1);
        } else if (image && !outline) {
            level.NumberStyle = kNumberBullet;
            // The dot stays as the label when the picture cannot be loaded and PictureBullet is
            // null.
            level.NumberText = u"\u00B7";
            if (const char16_t* href = c.FindAttr("xlink:href")) level.PictureBullet = OdtPictureShape(s, href);
            if (level.PictureBullet) {
                // The smallest even size whose 85 percent is as tall as the
                // picture (half-points at 96 pixels per inch: size * 2 / 3).
                const int64_t h = level.PictureBullet->PictureHeight;
                // The division rounds up, then an odd result goes to the next even one. For a
                // picture 5 pixels high, (1500 + 169) / 170 = 9, which becomes 10; 10 * 0.85 * 2 /
                // 3 is 5.7 pixels, while 8 would give only 4.5.
                int64_t size = (h * 3 * 100 + 2 * 85 - 1) / (2 * 85);
                size += size & 1;
                level.LabelCharFormat[kCharSize] = int32_t(std::clamp<int64_t>(size, 4, 4000));
            }
        } else if (number) {
            const std::u16string format = AttrText(c, "style:num-format");
            if (!format.empty()) {
                static constexpr int32_t kStyles[] = {kNumberDecimal, kNumberLowerLetter, kNumberUpperLetter,
                                                      kNumberLowerRoman, kNumberUpperRoman};
                level.NumberStyle = kStyles[OdtNumberLetter(format)];
                // The number's place in the text is marked by a character whose code is the level
                // index, not a digit. The text can therefore contain a zero character for level 0
                // and must be handled by its length.
                level.NumberText.push_back(char16_t(L));
                const int32_t d = OdtInt(AttrText(c, "text:display-levels"), 1);
                // Puts the higher levels in front. For L = 2 and three displayed levels j runs
                // over 1 and 0 and yields {0}.{1}.{2}, braces marking the placeholders. With one
                // displayed level the loop does not run, and a count beyond the depth stops at
                // level 0.
                for (int32_t j = L - 1; L > 0 && j >= std::max(0, L - d + 1); --j)
                    level.NumberText = std::u16string(1, char16_t(j)) + u"." + level.NumberText;
            } else {
                level.NumberStyle = kNumberNone;
            }
            // Prefix and suffix are added even for a level without a number format, so it can
            // still show fixed text.
            level.NumberText = AttrText(c, "style:num-prefix") + level.NumberText + AttrText(c, "style:num-suffix");
            if (level.NumberText.size() > 255) level.NumberText.resize(255);
            if (c.FindAttr("text:start-value"))
                level.StartAt = std::clamp(OdtInt(AttrText(c, "text:start-value"), 1), 0, 32767);
        }
        // Text properties should affect the label's characters only; any paragraph value among
        // them lands in this throwaway format.
        TParFormat ignored = UndefinedParFormat();
        ApplyOdtProperties(s, *c.Child("style:text-properties"), ignored, level.LabelCharFormat);
        // Checked a second time because the level's own properties may have brought in another
        // percentage.
        if (level.LabelCharFormat[kCharSize] < 0) level.LabelCharFormat[kCharSize] = kUndefined32;
        ReadLabelPosition(*c.Child("style:list-level-properties"), level, positionMode);
        // L is at most 8, so the bit fits the 16-bit mask.
        if (positionMode) s.PositionModeLevels[&list] |= uint16_t(1u << L);
    }
}

// ---------------------------------------------------------------- pages

void ReadOdtColumns(TOdtReadState& s, const TXML& props, TSection& section) {
    (void)s;
    for (int32_t k = 0; k < props.ChildCount(); ++k) {
        const TXML& cols = *props.ChildAt(k);
        if (cols.Name != "style:columns" || !cols.FindAttr("fo:column-count")) continue;
        // The upper limit protects the fixed arrays below, and column elements beyond the count
        // are ignored.
        const int32_t count = std::clamp(OdtInt(AttrText(cols, "fo:column-count"), 1), 1, kMaxColumns);
        const int32_t gap = std::clamp(OdtLengthOr(AttrText(cols, "fo:column-gap"), 0), 0, 31680);
        int32_t rel[kMaxColumns] = {};
        int32_t after[kMaxColumns] = {};
        int32_t given = 0;
        bool separator = false;
        for (int32_t i = 0; i < cols.ChildCount(); ++i) {
            const TXML& c = *cols.ChildAt(i);
            if (c.Name == "style:column-sep") {
                separator = !c.AttrIs("style:style", "none");
                continue;
            }
            if (c.Name != "style:column" || given >= count) continue;
            std::u16string w = AttrText(c, "style:rel-width");
            // Relative widths are written with a trailing star, as in "4818*", which OdtInt would
            // refuse.
            if (!w.empty() && w.back() == u'*') w.pop_back();
            rel[given] = std::clamp(OdtInt(w, 0), 0, 1 << 20);
            // The space after a column is its own end indent plus the start indent of the next
            // one, added when that one is read. An end of 100 and a following start of 100 make a
            // gap of 200. Without an end indent the common gap is the starting value.
            after[given] = std::clamp(OdtLengthOr(AttrText(c, "fo:end-indent"), gap), 0, 31680);
            if (given > 0)
                after[given - 1] =
                        std::clamp(after[given - 1] + OdtLengthOr(AttrText(c, "fo:start-indent"), 0), 0, 31680);
            ++given;
        }
        TSectionFormat& f = section.Format;
        f.ColumnCount = count;
        f.ColumnGap = gap;
        f.ColumnLine = separator ? 1 : 0;
        int64_t sum = 0;
        for (int32_t i = 0; i < given; ++i) sum += rel[i];
        bool equal = given < count || sum == 0;
        for (int32_t i = 1; i < given && !equal; ++i) equal = rel[i] == rel[0] && after[i - 1] == after[0];
        if (equal && given == count && sum > 0) equal = true;
        f.EqualColumns = 1;
        if (!equal && count > 1) {
            const TPageParams& p = section.PageParams;
            // The width of the text area, so the section's page size and margins must be final
            // before columns are read; ApplyOdtMasterPage calls this last for that reason.
            const int64_t W = std::max<int64_t>(int64_t(p[kPageWidth]) - p[kMarginLeft] - p[kMarginRight], 0);
            int32_t x = 0;
            for (int32_t i = 0; i < count; ++i) {
                // Each column gets its share of the text width and gives up half of the gap on
                // either side. With W = 9000, shares 1 and 2 and a gap of 400, the widths are 3000
                // - 200 = 2800 and 6000 - 200 = 5800, which with the gap make 9000 again. This
                // branch is reached only with a positive sum, so the division is defined.
                int64_t w = int64_t(rel[i]) * W / sum;
                if (i < count - 1) w -= after[i] >> 1;
                if (i > 0) w -= after[i - 1] >> 1;
                TColumnEntry& e = f.Columns[i];
                e.Width = int32_t(std::max<int64_t>(w, 0));
                e.GapAfter = i < count - 1 ? after[i] : 0;
                e.Position = x;
                x += e.Width + e.GapAfter;
            }
            f.EqualColumns = 0;
        }
        // A layout that the section rules refuse falls back to a single column, so one odd column
        // element does not fail the read.
        try {
            ValidateSectionFormat(f);
        } catch (const ESectionError&) {
            f.ColumnCount = 1;
            f.EqualColumns = 1;
        }
    }
}

void ApplyOdtMasterPage(TOdtReadState& s, const std::u16string& name, TSection& section) {
    // An unknown name leaves the section as it is.
    const auto found = s.MasterPages.find(name);
    if (found == s.MasterPages.end()) return;
    const TXML& master = *found->second;
    TDoc& doc = s.Doc;
    const int32_t index = doc.Sections.IndexOf(&section);
    const TSection* previous = index > 0 ? doc.Sections.Item(index - 1) : nullptr;
    if (!doc.OpenOptions.NoStories && !doc.OpenOptions.NoSections) {
        const auto part = [&](const char* element) {
            // A header that is absent or switched off is passed on as a null element, so all four
            // slots are handled by the same call.
            const TXML* e = master.Child(element);
            return e->IsNull() || e->AttrIs("style:display", "false") ? nullptr : e;
        };
        ReadOdtHeaderFooter(s, part("style:header"), section, previous, kHeaderOdd);
        ReadOdtHeaderFooter(s, part("style:header-left"), section, previous, kHeaderEven);
        ReadOdtHeaderFooter(s, part("style:footer"), section, previous, kFooterOdd);
        ReadOdtHeaderFooter(s, part("style:footer-left"), section, previous, kFooterEven);
        // The switch for separate even pages is taken from the first section only. It is set on
        // the section itself, so the copy of the parameters made further down must be taken after
        // it.
        if (index == 0 && (section.HeaderFooter[kHeaderEven] || section.HeaderFooter[kFooterEven]))
            section.PageParams.SetByteAt(kOddEvenHeadersByte, 1);
    }
    const auto layoutIt = s.PageLayouts.find(AttrText(master, "style:page-layout-name"));
    if (layoutIt == s.PageLayouts.end()) return;
    const TXML& layout = *layoutIt->second;
    const TXML& props = *layout.Child("style:page-layout-properties");
    TPageParams p = section.PageParams;
    const auto length = [&](const char* attr, int32_t which) {
        int32_t v = 0;
        // A length that cannot be read keeps the section's present value.
        if (OdtLength(AttrText(props, attr), v)) p[which] = std::clamp(v, 0, 31680);
    };
    length("fo:page-width", kPageWidth);
    length("fo:page-height", kPageHeight);
    length("fo:margin-left", kMarginLeft);
    length("fo:margin-right", kMarginRight);
    length("fo:margin-top", kMarginTop);
    length("fo:margin-bottom", kMarginBottom);
    if (const char16_t* o = props.FindAttr("style:print-orientation"))
        p.SetByteAt(kPageOrientationByte, std::u16string_view(o) == u"portrait" ? 0 : 1);
    if (const char16_t* f = props.FindAttr("style:num-format")) {
        // Indexed by OdtNumberLetter and using the same codes as the notes: 0 decimal, 1 and 2
        // upper and lower Roman, 3 and 4 upper and lower letters.
        static constexpr uint8_t kPageStyles[] = {0, 4, 3, 2, 1};
        const uint8_t format = kPageStyles[OdtNumberLetter(f)];
        // A change of format against the section before also restarts the count at 1.
        if (previous && previous->PageNumberFormat != format) section.PageNumberStart = 1;
        section.PageNumberFormat = format;
    }
    // Header and footer heights.
    const TXML& header = *layout.Child("style:header-style")->Child("style:header-footer-properties");
    int32_t spacing = 0;
    // The file's top margin ends where the header begins, while here the margin reaches down to
    // the text. The old margin becomes the header distance, and the header's height is added: a
    // margin of 1134, spacing of 283 and minimum height of 850 give a distance of 1134 and a
    // margin of 1984. The margins must have been read by then.
    if (OdtLength(AttrText(header, "fo:margin-bottom"), spacing)) {
        p[kHeaderDistance] = p[kMarginTop];
        const int32_t height = std::max(spacing, OdtLengthOr(AttrText(header, "fo:min-height"), 0));
        p[kMarginTop] = std::clamp(p[kMarginTop] + std::max(height, 0), 0, 31680);
    }
    const TXML& footer = *layout.Child("style:footer-style")->Child("style:header-footer-properties");
    // The footer mirrors this at the bottom edge, with its top margin as the spacing.
    if (OdtLength(AttrText(footer, "fo:margin-top"), spacing)) {
        p[kFooterDistance] = p[kMarginBottom];
        const int32_t height = std::max(spacing, OdtLengthOr(AttrText(footer, "fo:min-height"), 0));
        p[kMarginBottom] = std::clamp(p[kMarginBottom] + std::max(height, 0), 0, 31680);
    }
    section.SetPageParams(p);
    // Computed from the parameters the section holds after SetPageParams, so it agrees with what
    // was stored.
    section.PageParams[kTextWidth] =
            section.PageParams[kPageWidth] - section.PageParams[kMarginLeft] - section.PageParams[kMarginRight];
    ReadOdtColumns(s, props, section);
}

// ---------------------------------------------------------------- data styles

std::u16string OdtDataStyleToPicture(const TOdtReadState& s, std::u16string_view name) {
    // An unknown style gives an empty picture.
    const auto it = s.DataStyles.find(std::u16string(name));
    if (it == s.DataStyles.end()) return {};
    const TXML& style = *it->second;
    // Looked up ahead of the loop, because the hours usually stand before the am-pm element and
    // their letter depends on it: h for twelve hours, H for twenty-four.
    const bool amPm = !style.Child("number:am-pm")->IsNull();
    std::u16string picture;
    // Builds the picture piece by piece in the file's order: a long day, the text ".", a long
    // month, "." and a long year give "dd.MM.yyyy". Capital M is the month, small m the minutes.
    // Elements of other names add nothing.
    for (int32_t i = 0; i < style.ChildCount() && picture.size() < 255; ++i) {
        const TXML& c = *style.ChildAt(i);
        const bool isLong = !c.AttrIs("number:style", "short");
        const std::string_view n = c.Name;
        if (n == "number:day")
            picture += isLong ? u"dd" : u"d";
        else if (n == "number:day-of-week")
            picture += isLong ? u"dddd" : u"ddd";
        else if (n == "number:month")
            picture += c.AttrIs("number:textual", "true") ? (isLong ? u"MMMM" : u"MMM") : (isLong ? u"MM" : u"M");
        else if (n == "number:year")
            picture += isLong ? u"yyyy" : u"yy";
        else if (n == "number:hours")
            picture += amPm ? (isLong ? u"hh" : u"h") : (isLong ? u"HH" : u"H");
        else if (n == "number:minutes")
            picture += isLong ? u"mm" : u"m";
        else if (n == "number:seconds")
            picture += isLong ? u"ss" : u"s";
        else if (n == "number:am-pm")
            picture += u"tt";
        else if (n == "number:text")
            for (int32_t k = 0; k < c.ChildCount(); ++k) picture += c.ChildAt(k)->Text;
    }
    // The loop checks the length only before each element, so a long literal text can still
    // overshoot and is cut here.
    if (picture.size() > 255) picture.resize(255);
    return picture;
}

// ---------------------------------------------------------------- pictures

namespace {

// The package path a link names: relative to the package root, "./" and
// separators allowed; empty for a link with a scheme, an absolute path or a
// ".." part.
std::u16string PackagePathOf(std::u16string_view href) {
    // The colon test catches schemes as well as drive letters.
    if (href.empty() || href.find(u':') != std::u16string_view::npos) return {};
    if (href[0] == u'/' || href[0] == u'\\') return {};
    std::u16string out;
    size_t start = 0;
    // Runs one step past the end so that the last part is closed like the others.
    // "./Pictures//a.png" comes out as "Pictures/a.png".
    for (size_t i = 0; i <= href.size(); ++i) {
        if (i < href.size() && href[i] != u'/' && href[i] != u'\\') continue;
        const std::u16string_view part = href.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == u".") continue;
        // One ".." refuses the whole link, even where it would stay inside the package.
        if (part == u"..") return {};
        if (!out.empty()) out += u'/';
        out += part;
    }
    return out;
}

}  // namespace

TShape* OdtPictureShape(TOdtReadState& s, std::u16string_view href) {
    if (s.Doc.OpenOptions.NoShapes) return nullptr;
    const std::u16string path = PackagePathOf(href);
    if (path.empty()) return nullptr;
    const std::u16string name = s.Prefix + path;
    const ZipEntryRecord* record = s.Zip.FindEntry(name);
    // The size recorded in the package is tested before the entry is read, so an oversized picture
    // is not unpacked at all.
    if (!record || record->UncompressedSize == 0 || record->UncompressedSize > kOdtMaxPictureBytes) return nullptr;
    TMemory bytes;
    // More than 8 bytes are required, which also covers the signature bytes tested below.
    if (!s.Zip.ReadEntry(name, bytes) || bytes.Size <= 8) return nullptr;
    std::vector<uint8_t> data(bytes.Data, bytes.Data + bytes.Size);
    uint8_t kind = kPictureNone;
    int32_t width = 0, height = 0;
    bool ok = false;
    // PNG and JPEG are told by their first bytes, whatever the entry is called. SVG is text
    // without such a signature, so there the file extension decides.
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
        kind = kPicturePng;
        ok = PixelSizeOf<TPNGImage>(data, width, height);
    } else if (data[0] == 0xFF && data[1] == 0xD8) {
        kind = kPictureJpeg;
        ok = PixelSizeOf<TJPEGImage>(data, width, height);
    } else if (path.size() > 4 &&
               (path.substr(path.size() - 4) == u".svg" || path.substr(path.size() - 4) == u".SVG")) {
        kind = kPictureSvg;
        ok = PixelSizeOf<TSVGImage>(data, width, height);
    }
    // Also the exit for an unrecognised format, as ok is still false then.
    if (!ok) return nullptr;
    // The shape is held by the unique_ptr until AddShape takes it, so the return below on failed
    // data releases it.
    auto shape = std::make_unique<TShape>(&s.Doc);
    TDocGraphic& graphic = *shape->Graphic;
    if (!graphic.AssignData(data)) return nullptr;
    graphic.Kind = kind;
    graphic.MapMode = 8;
    shape->PictureWidth = width;
    shape->PictureHeight = height;
    shape->Props.ScaleX = shape->Props.ScaleY = 100;
    shape->Props.SetValue(kSpLockAspectRatio, 1);
    // A pixel at 96 per inch is 15 twips, so 100 pixels make 1500. The product is formed in 64
    // bits and capped, because a large pixel count would overflow 32.
    shape->Props.NaturalWidth = int32_t(std::min<int64_t>(int64_t(width) * 15, INT32_MAX));
    shape->Props.NaturalHeight = int32_t(std::min<int64_t>(int64_t(height) * 15, INT32_MAX));
    // Ownership passes to the document; the caller gets a plain pointer that it must not delete.
    return s.Doc.AddShape(std::move(shape));
}

}  // namespace vlx
