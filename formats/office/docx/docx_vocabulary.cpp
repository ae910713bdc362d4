// The WordprocessingML vocabulary: name look-ups, package names, value
// tables and value conversions.

#include "formats/office/docx/docx_vocabulary.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/format_records.h"

namespace vlx {

namespace {

// Names stand in list order after an empty slot 0, so a name's index is its code and 0 is left for
// "not found". Lookup needs names with the same first letter to be adjacent and sorted by
// character.
constexpr std::string_view kElementNames[] = {"",
#define VLX_X(name, text) text,
                                              VLX_DOCX_ELEMENTS(VLX_X)
#undef VLX_X
};
constexpr std::string_view kValueNames[] = {"",
#define VLX_X(name, text) text,
                                            VLX_DOCX_VALUES(VLX_X)
#undef VLX_X
};
// Ties the tables to the declared counts, so a list that grows without its count fails to build.
static_assert(std::size(kElementNames) == kDocxElementCount + 1);
static_assert(std::size(kValueNames) == kDocxValueCount + 1);

// For each letter a..z the first and last number of the names beginning
// with it; last 255 when none does.
struct TLetterIndex {
    // The numbers are bytes and 255 marks an unused letter, so a name's number has to stay below
    // 255.
    uint8_t First[26] = {};
    uint8_t Last[26] = {};
};

template <size_t N>
constexpr TLetterIndex BuildIndex(const std::string_view (&names)[N]) {
    // Runs from the last name to the first: the first hit for a letter fixes Last, and each
    // further hit lowers First. For names 5 to 9 with the same letter, Last becomes 9 at once and
    // First ends at 5.
    TLetterIndex index;
    for (auto& l : index.Last) l = 255;
    // Stops at 1 because slot 0 is empty and has no first character to look at.
    for (size_t i = N - 1; i >= 1; --i) {
        const int32_t letter = names[i][0] - 'a';
        if (letter < 0 || letter >= 26) continue;
        index.First[letter] = uint8_t(i);
        if (index.Last[letter] == 255) index.Last[letter] = uint8_t(i);
    }
    return index;
}

// Built at compile time, so look-ups need no set-up at run time.
constexpr TLetterIndex kElementIndex = BuildIndex(kElementNames);
constexpr TLetterIndex kValueIndex = BuildIndex(kValueNames);

template <size_t N>
int32_t Lookup(const std::string_view (&names)[N], const TLetterIndex& index, std::string_view name) {
    // Names that do not begin with a to z are not in the index; the test also keeps the letter
    // within its 26 entries.
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return 0;
    const int32_t letter = name[0] - 'a';
    if (index.Last[letter] == 255) return 0;
    int32_t lo = index.First[letter];
    int32_t hi = index.Last[letter];
    // Binary search within the names of one letter. It compares exactly, case included.
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int c = names[mid].compare(name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

}  // namespace

TDocxTag DocxElementCode(std::string_view name) {
    // Needs the literal prefix "w:" and at least one character after it; elements under other
    // prefixes come back as Unknown.
    if (name.size() < 3 || name[0] != 'w' || name[1] != ':') return TDocxTag::Unknown;
    return TDocxTag(Lookup(kElementNames, kElementIndex, name.substr(2)));
}

TDocxValue DocxValueCode(std::string_view value) { return TDocxValue(Lookup(kValueNames, kValueIndex, value)); }

// Narrows the text into a local buffer so that the look-up needs no allocation.
TDocxValue DocxValueCode(const char16_t* value) {
    if (!value) return TDocxValue::Unknown;
    char text[24];
    size_t n = 0;
    for (; value[n]; ++n) {
        // Tested before each write: 24 characters still fit, and a longer or non-ASCII value is
        // Unknown. No terminator is needed, as the view carries the length.
        if (n >= sizeof text || value[n] > 0x7F) return TDocxValue::Unknown;
        text[n] = char(value[n]);
    }
    return DocxValueCode(std::string_view(text, n));
}

// The code is used as the index without a check, so it must be a valid one. The name comes back
// without its "w:" prefix, and Unknown gives the empty name.
std::string_view DocxElementName(TDocxTag tag) { return kElementNames[size_t(tag)]; }
std::string_view DocxValueName(TDocxValue value) { return kValueNames[size_t(value)]; }

// ---------------------------------------------------------------- package

std::string WordprocessingContentType(std::string_view kind) {
    // For the kind "styles" the result ends in "wordprocessingml.styles+xml".
    return std::string(kOfficeDocumentPrefix).append("wordprocessingml.").append(kind).append("+xml");
}

std::string OoxmlRelationshipType(std::string_view name) {
    return OoxmlSchemaUri("/officeDocument/2006/relationships/").append(name);
}

// Declares on a part's root element the prefixes its content uses; a prefix written elsewhere in
// the part must be in the matching set here.
void AddDocxNamespaces(TXML& root, TDocxNamespaceSet set) {
    constexpr const char* kWp14 = "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing";
    constexpr const char* kWne = "http://schemas.microsoft.com/office/word/2006/wordml";
    constexpr const char* kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";
    // Values beginning with a slash are schema paths without their common base, as also passed to
    // OoxmlSchemaUri; the rest are complete names.
    auto add = [&](const char* name, const char* value) { root.AddUriAttr(name, value); };
    switch (set) {
        case TDocxNamespaceSet::Document:
            add("xmlns:mc", "/markup-compatibility/2006");
            add("xmlns:o", "urn:schemas-microsoft-com:office:office");
            add("xmlns:r", "/officeDocument/2006/relationships");
            add("xmlns:m", "/officeDocument/2006/math");
            add("xmlns:v", "urn:schemas-microsoft-com:vml");
            add("xmlns:wp14", kWp14);
            add("xmlns:wp", "/drawingml/2006/wordprocessingDrawing");
            add("xmlns:w10", "urn:schemas-microsoft-com:office:word");
            add("xmlns:w", "/wordprocessingml/2006/main");
            add("xmlns:wne", kWne);
            add("xmlns:w15", kW15);
            // Lets a consumer that does not know w15 skip its markup. The prefix listed here has
            // to be declared on the element, as it is just above.
            add("mc:Ignorable", "w15");
            break;
        case TDocxNamespaceSet::Settings:
            add("xmlns:o", "urn:schemas-microsoft-com:office:office");
            add("xmlns:r", "/officeDocument/2006/relationships");
            add("xmlns:m", "/officeDocument/2006/math");
            add("xmlns:v", "urn:schemas-microsoft-com:vml");
            add("xmlns:w10", "urn:schemas-microsoft-com:office:word");
            add("xmlns:w", "/wordprocessingml/2006/main");
            add("xmlns:sl", "/schemaLibrary/2006/main");
            break;
        case TDocxNamespaceSet::Numbering:
            // The same namespace that the document set binds to mc; the prefix itself is free to
            // differ between parts.
            add("xmlns:ve", "/markup-compatibility/2006");
            add("xmlns:o", "urn:schemas-microsoft-com:office:office");
            add("xmlns:r", "/officeDocument/2006/relationships");
            add("xmlns:m", "/officeDocument/2006/math");
            add("xmlns:v", "urn:schemas-microsoft-com:vml");
            add("xmlns:wp", "/drawingml/2006/wordprocessingDrawing");
            add("xmlns:w10", "urn:schemas-microsoft-com:office:word");
            add("xmlns:w", "/wordprocessingml/2006/main");
            add("xmlns:wne", kWne);
            break;
        case TDocxNamespaceSet::Styles:
            add("xmlns:r", "/officeDocument/2006/relationships");
            add("xmlns:w", "/wordprocessingml/2006/main");
            break;
        case TDocxNamespaceSet::CoreProperties:
            add("xmlns:cp", "/package/2006/metadata/core-properties");
            add("xmlns:dc", "http://purl.org/dc/elements/1.1/");
            add("xmlns:dcterms", "http://purl.org/dc/terms/");
            add("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
            add("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
            break;
        case TDocxNamespaceSet::ExtendedProperties:
            // The default namespace, so elements of this part are written without a prefix.
            add("xmlns", "/officeDocument/2006/extended-properties");
            add("xmlns:vt", "/officeDocument/2006/docPropsVTypes");
            break;
    }
}

// ---------------------------------------------------------------- tables

const TDocxNamedCode kDocxBorderStyles[27] = {
        {"wave", 20},
        {"triple", 10},
        {"threeDEngrave", 25},
        {"threeDEmboss", 24},
        {"thinThickThinSmallGap", 13},
        {"thinThickThinMediumGap", 16},
        {"thinThickThinLargeGap", 19},
        {"thinThickSmallGap", 11},
        {"thinThickMediumGap", 14},
        {"thinThickLargeGap", 17},
        {"thickThinSmallGap", 12},
        {"thickThinMediumGap", 15},
        {"thickThinLargeGap", 18},
        {"thick", 2},
        {"single", 1},
        {"outset", 26},
        {"none", 255},
        {"nil", 255},
        {"inset", 27},
        {"doubleWave", 21},
        {"double", 3},
        {"dotted", 6},
        {"dotDotDash", 9},
        {"dotDash", 8},
        {"dashSmallGap", 22},
        {"dashed", 7},
        {"dashDotStroked", 23},
};

// Searched from top to bottom in both directions, so the order matters just where codes repeat;
// here each code occurs once.
const TDocxNamedCode kDocxUnderlineKinds[18] = {
        {"single", 1},       {"none", 0},           {"double", 3},
        {"dotted", 4},       {"dash", 7},           {"wave", 11},
        {"thick", 6},        {"words", 2},          {"wavyHeavy", 27},
        {"wavyDouble", 43},  {"dottedHeavy", 20},   {"dotDotDash", 10},
        {"dotDash", 9},      {"dashLongHeavy", 55}, {"dashLong", 39},
        {"dashedHeavy", 23}, {"dashDotHeavy", 25},  {"dashDotDotHeavy", 26},
};

// Colours hold red in the lowest byte and blue in the highest, hence 0xFF0000 for blue. "none"
// maps to the automatic colour, the same result DocxHighlightColor gives for an unknown name.
const TDocxNamedCode kDocxHighlightNames[17] = {
        {"black", 0x000000},    {"blue", 0xFF0000},       {"cyan", 0xFFFF00},      {"darkBlue", 0x800000},
        {"darkCyan", 0x808000}, {"darkGray", 0x808080},   {"darkGreen", 0x008000}, {"darkMagenta", 0x800080},
        {"darkRed", 0x000080},  {"darkYellow", 0x008080}, {"green", 0x00FF00},     {"lightGray", 0xC0C0C0},
        {"magenta", 0xFF00FF},  {"none", kAutoColor},     {"red", 0x0000FF},       {"white", 0xFFFFFF},
        {"yellow", 0x00FFFF},
};

// Names must be in lower case, because VmlNamedColor lowers its input before searching. "green" is
// 0x008000 here but 0x00FF00 among the highlights, so the two tables cannot be shared.
const TDocxNamedCode kVmlColorNames[16] = {
        {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
        {"maroon", 0x000080}, {"red", 0x0000FF},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
        {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x008080},  {"yellow", 0x00FFFF},
        {"navy", 0x800000},   {"blue", 0xFF0000},   {"teal", 0x808000},   {"aqua", 0xFFFF00},
};

// "none" has the code 255, apart from the actual formats; "decimal" is 0, so 0 is a valid result
// and not a sign of failure.
const TDocxNamedCode kDocxNumberFormats[11] = {
        {"bullet", 23},     {"cardinalText", 6}, {"decimal", 0},    {"decimalZero", 22},
        {"lowerLetter", 4}, {"lowerRoman", 2},   {"none", 255},     {"ordinal", 5},
        {"ordinalText", 7}, {"upperLetter", 3},  {"upperRoman", 1},
};

namespace {
// The loop rejects a text that is shorter or differs, and the final test one that is longer. Going
// through uint8_t keeps a negative char from being sign-extended.
bool SameAscii(const char* a, std::u16string_view b) {
    size_t i = 0;
    for (; a[i]; ++i)
        if (i >= b.size() || char16_t(uint8_t(a[i])) != b[i]) return false;
    return i == b.size();
}
}  // namespace

// Matches exactly, case included. The caller picks a fallback it can tell from, or treat like, a
// real code.
int32_t DocxCodeOf(const TDocxNamedCode* table, int32_t count, std::u16string_view name, int32_t fallback) {
    for (int32_t i = 0; i < count; ++i)
        if (SameAscii(table[i].Name, name)) return table[i].Code;
    return fallback;
}

// The first entry with the code wins: 255 in the border table gives "none", although "nil" shares
// it. An unknown code gives a null pointer, which callers have to handle.
const char* DocxNameOf(const TDocxNamedCode* table, int32_t count, int32_t code) {
    for (int32_t i = 0; i < count; ++i)
        if (table[i].Code == code) return table[i].Name;
    return nullptr;
}

// ---------------------------------------------------------------- values

int32_t DocxTextToColor(std::u16string_view text) {
    // Empty, overlong and "auto" texts all mean the automatic colour. The limit of 8 digits also
    // keeps the shift below at 28 or less, within 32 bits.
    if (text.empty() || text.size() > 8 || text == u"auto") return kAutoColor;
    uint32_t rgb = 0;
    int32_t shift = 0;
    // Reads digits from the right and stops at the first character that is not hexadecimal, so a
    // leading "#" is harmless: "#FF8000" gives 0xFF8000. A text whose last character is no digit
    // gives 0, which is black.
    for (size_t i = text.size(); i-- > 0;) {
        const char16_t c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        rgb |= d << shift;
        shift += 4;
    }
    // Drops the top byte of an eight-digit text.
    rgb &= 0xFFFFFF;
    // Swaps red and blue into the internal order: 0xFF8000 becomes 0x0080FF.
    return int32_t((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

// The inverse of DocxTextToColor: 0x0080FF is written as "ff8000".
std::string DocxColorToText(int32_t color) {
    if (color == kAutoColor) return "auto";
    const uint32_t c = uint32_t(color);
    const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    char text[8];
    // Six padded digits and the terminator take 7 of the 8 bytes; the masks above keep the number
    // to 24 bits.
    std::snprintf(text, sizeof text, "%.6x", rgb);
    return text;
}

namespace {
// The text must not be null; both callers test for that first. Anything but these three spellings,
// "True" included, counts as off.
bool IsOnText(const char16_t* v) {
    const std::u16string_view s(v);
    return s == u"1" || s == u"on" || s == u"true";
}
}  // namespace

// An element without a value means on. Within a style, on is returned as kDocxStyleToggle in place
// of 1, so that it can be told from direct formatting; off is 0 in both cases.
int32_t DocxOnOff(const TXML& element, bool inStyle) {
    const char16_t* v = element.FindAttr("w:val");
    const bool on = !v || IsOnText(v);
    if (!on) return 0;
    return inStyle ? kDocxStyleToggle : 1;
}

// Unlike DocxOnOff, a missing attribute is not taken as on: target keeps its value.
void DocxBool(const TXML& element, std::string_view name, int32_t& target) {
    if (const char16_t* v = element.FindAttr(name)) target = IsOnText(v) ? 1 : 0;
}

int32_t DocxHighlightColor(std::u16string_view name) { return DocxCodeOf(kDocxHighlightNames, name, kAutoColor); }

// Ignores the case of ASCII letters. An unknown name gives kUndefined32 and not a colour, so the
// caller can try another reading of the text.
int32_t VmlNamedColor(std::u16string_view name) {
    std::u16string lower(name);
    for (char16_t& c : lower)
        if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    return DocxCodeOf(kVmlColorNames, lower, kUndefined32);
}

bool DocxShadingColor(const TXML& shd, int32_t& color) {
    const char16_t* val = shd.FindAttr("w:val");
    // A solid pattern covers the cell with its foreground, so w:color is the visible colour there;
    // for other patterns the fill is taken.
    const char16_t* v = shd.FindAttr(val && std::u16string_view(val) == u"solid" ? "w:color" : "w:fill");
    if (!v) return false;
    // "auto" counts as a colour that was given: kAutoColor is stored and true returned. False
    // means the attribute is missing, and color is then untouched.
    color = DocxTextToColor(v);
    return true;
}

}  // namespace vlx
