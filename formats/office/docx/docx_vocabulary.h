#pragma once
// The WordprocessingML vocabulary that the DOCX reader and writer share:
// package names (content types, relationship types, namespaces), the
// element and attribute-value names the reader turns into small numbers,
// the tables that translate enumerations into the model's codes, the colour
// notation and the on/off rule. The program's own values travel in
// metadata comments (formats/office/xml/xml_tree.h) named "vlx:...".

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/office/xml/xml_tree.h"

namespace vlx {

// X(Name, "text") for every element name the reader classifies, and every
// attribute value, each in byte order of the text (the look-up relies on
// it; a test checks it).
// clang-format off
#define VLX_DOCX_ELEMENTS(X) \
    X(AutoHyphenation, "autoHyphenation") X(B, "b") X(BookmarkEnd, "bookmarkEnd") \
    X(BookmarkStart, "bookmarkStart") X(Br, "br") X(Caps, "caps") X(Col, "col") X(Color, "color") \
    X(Cols, "cols") X(ContextualSpacing, "contextualSpacing") X(DefaultTabStop, "defaultTabStop") \
    X(DoNotHyphenateCaps, "doNotHyphenateCaps") X(DocDefaults, "docDefaults") X(Drawing, "drawing") \
    X(Dstrike, "dstrike") X(Emboss, "emboss") X(EndnotePr, "endnotePr") X(EndnoteRef, "endnoteRef") \
    X(EndnoteReference, "endnoteReference") X(EvenAndOddHeaders, "evenAndOddHeaders") X(FldChar, "fldChar") \
    X(FldSimple, "fldSimple") X(FooterReference, "footerReference") X(FootnotePr, "footnotePr") \
    X(FootnoteRef, "footnoteRef") X(FootnoteReference, "footnoteReference") X(FramePr, "framePr") \
    X(HeaderReference, "headerReference") X(Highlight, "highlight") X(Hyperlink, "hyperlink") \
    X(HyphenationZone, "hyphenationZone") X(I, "i") X(Imprint, "imprint") X(Ind, "ind") \
    X(InstrText, "instrText") X(IsLgl, "isLgl") X(Jc, "jc") X(KeepLines, "keepLines") X(KeepNext, "keepNext") \
    X(Kern, "kern") X(Kerning, "kerning") X(Lang, "lang") X(LnNumType, "lnNumType") X(Lvl, "lvl") \
    X(LvlJc, "lvlJc") X(LvlPicBulletId, "lvlPicBulletId") X(LvlRestart, "lvlRestart") X(LvlText, "lvlText") \
    X(MirrorMargins, "mirrorMargins") X(NoBreakHyphen, "noBreakHyphen") X(NoEndnote, "noEndnote") \
    X(NoProof, "noProof") X(NumFmt, "numFmt") X(NumPr, "numPr") X(NumRestart, "numRestart") \
    X(NumStart, "numStart") X(NumStyleLink, "numStyleLink") X(Object, "object") X(Outline, "outline") \
    X(OutlineLvl, "outlineLvl") X(P, "p") X(PBdr, "pBdr") X(PPr, "pPr") X(PStyle, "pStyle") \
    X(PageBreakBefore, "pageBreakBefore") X(PgMar, "pgMar") X(PgNum, "pgNum") X(PgNumType, "pgNumType") \
    X(PgSz, "pgSz") X(Pict, "pict") X(Pos, "pos") X(Position, "position") X(Ptab, "ptab") X(R, "r") \
    X(RFonts, "rFonts") X(RPr, "rPr") X(RStyle, "rStyle") X(SectPr, "sectPr") X(Shadow, "shadow") \
    X(Shd, "shd") X(SmallCaps, "smallCaps") X(SoftHyphen, "softHyphen") X(Spacing, "spacing") \
    X(Start, "start") X(Strike, "strike") X(Style, "style") X(Suff, "suff") \
    X(SuppressAutoHyphens, "suppressAutoHyphens") X(SuppressLineNumbers, "suppressLineNumbers") X(Sym, "sym") \
    X(Sz, "sz") X(T, "t") X(Tab, "tab") X(Tabs, "tabs") X(Tbl, "tbl") X(Tc, "tc") X(TitlePg, "titlePg") \
    X(Tr, "tr") X(TrPr, "trPr") X(Type, "type") X(U, "u") X(VertAlign, "vertAlign") X(W, "w") \
    X(WidowControl, "widowControl") X(Zoom, "zoom")

#define VLX_DOCX_VALUES(X) \
    X(Bar, "bar") X(Begin, "begin") X(BeneathText, "beneathText") X(BestFit, "bestFit") X(Both, "both") \
    X(Bullet, "bullet") X(CardinalText, "cardinalText") X(Center, "center") X(Character, "character") \
    X(Chicago, "chicago") X(Clear, "clear") X(Column, "column") X(Continuous, "continuous") \
    X(Decimal, "decimal") X(DecimalZero, "decimalZero") X(Default, "default") X(DocEnd, "docEnd") \
    X(Dot, "dot") X(EachPage, "eachPage") X(EachSect, "eachSect") X(End, "end") X(Even, "even") \
    X(EvenPage, "evenPage") X(First, "first") X(FullPage, "fullPage") X(Heavy, "heavy") X(Hyphen, "hyphen") \
    X(Left, "left") X(LowerLetter, "lowerLetter") X(LowerRoman, "lowerRoman") X(MiddleDot, "middleDot") \
    X(None, "none") X(Nothing, "nothing") X(Numbering, "numbering") X(OddPage, "oddPage") \
    X(Ordinal, "ordinal") X(OrdinalText, "ordinalText") X(Page, "page") X(PageBottom, "pageBottom") \
    X(Paragraph, "paragraph") X(Right, "right") X(SectEnd, "sectEnd") X(Separate, "separate") \
    X(Space, "space") X(Subscript, "subscript") X(Superscript, "superscript") X(TextFit, "textFit") \
    X(TextWrapping, "textWrapping") X(Underscore, "underscore") X(UpperLetter, "upperLetter") \
    X(UpperRoman, "upperRoman")
// clang-format on

// Element codes: Unknown for any name that is not "w:" and one of these.
enum class TDocxTag : uint8_t {
    Unknown = 0,
#define VLX_X(name, text) name,
    VLX_DOCX_ELEMENTS(VLX_X)
#undef VLX_X
};
inline constexpr int32_t kDocxElementCount = 105;

enum class TDocxValue : uint8_t {
    Unknown = 0,
#define VLX_X(name, text) name,
    VLX_DOCX_VALUES(VLX_X)
#undef VLX_X
};
inline constexpr int32_t kDocxValueCount = 51;

// The element code of a qualified name ("w:tab" gives TDocxTag::Tab); other
// prefixes and other case give Unknown.
TDocxTag DocxElementCode(std::string_view name);
// The code of an attribute value ("both" gives TDocxValue::Both).
TDocxValue DocxValueCode(std::string_view value);
TDocxValue DocxValueCode(const char16_t* value);
// The text of a code.
std::string_view DocxElementName(TDocxTag tag);
std::string_view DocxValueName(TDocxValue value);

// ---- package names

// "application/vnd.openxmlformats-officedocument.wordprocessingml.%s+xml".
std::string WordprocessingContentType(std::string_view kind);
// The officeDocument relationship type of a name ("styles", "header", ...).
std::string OoxmlRelationshipType(std::string_view name);
inline constexpr std::string_view kOfficeDocumentPrefix = "application/vnd.openxmlformats-officedocument.";
inline constexpr std::string_view kPackagePrefix = "application/vnd.openxmlformats-package.";
inline constexpr std::string_view kCorePropertiesRelationship = "/package/2006/relationships/metadata/core-properties";

// The content types written by extension, numbered 0..6 in this order.
struct TDocxDefaultType {
    const char* Extension;
    const char* ContentType;
};
inline constexpr TDocxDefaultType kDocxDefaultTypes[] = {
        {"emf", "image/x-emf"},     {"jpeg", "image/jpeg"},
        {"png", "image/png"},       {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
        {"svg", "image/svg+xml"},   {"wmf", "image/x-wmf"},
        {"xml", "application/xml"},
};

// The namespace attributes written on part roots (values beginning with
// "/" are expanded by OoxmlSchemaUri).
enum class TDocxNamespaceSet : uint8_t { Document, Settings, Numbering, Styles, CoreProperties, ExtendedProperties };
void AddDocxNamespaces(TXML& root, TDocxNamespaceSet set);

// ---- value tables

struct TDocxNamedCode {
    const char* Name;
    int32_t Code;
};
// Border styles and underline kinds, each searched in table order both ways.
extern const TDocxNamedCode kDocxBorderStyles[27];
extern const TDocxNamedCode kDocxUnderlineKinds[18];
// Sorted by name; colours 0xBBGGRR (none: automatic).
extern const TDocxNamedCode kDocxHighlightNames[17];
extern const TDocxNamedCode kVmlColorNames[16];
extern const TDocxNamedCode kDocxNumberFormats[11];

// The code of a name in a table; fallback when absent.
int32_t DocxCodeOf(const TDocxNamedCode* table, int32_t count, std::u16string_view name, int32_t fallback);
template <size_t N>
int32_t DocxCodeOf(const TDocxNamedCode (&table)[N], std::u16string_view name, int32_t fallback) {
    return DocxCodeOf(table, int32_t(N), name, fallback);
}
// The name of a code in a table; nullptr when absent.
const char* DocxNameOf(const TDocxNamedCode* table, int32_t count, int32_t code);

// ---- values

// The model colour of a hexadecimal "RRGGBB" ("auto", empty or longer than
// eight characters: automatic).
int32_t DocxTextToColor(std::u16string_view text);
// "auto", or six lower-case hexadecimal digits RRGGBB.
std::string DocxColorToText(int32_t color);
// The toggle marker of an on/off value read in a style.
inline constexpr int32_t kDocxStyleToggle = 129;
// An on/off element's w:val: absent, "1", "on" and "true" are on (1, or the
// toggle marker while a style is read); anything else off (0).
int32_t DocxOnOff(const TXML& element, bool inStyle);
// An on/off attribute: 1 for "1", "on", "true", 0 otherwise; target
// unchanged when absent.
void DocxBool(const TXML& element, std::string_view name, int32_t& target);
int32_t DocxHighlightColor(std::u16string_view name);
// Lower-cased and looked up; 0x80000000 when absent.
int32_t VmlNamedColor(std::u16string_view name);
// The colour of w:shd: w:color when w:val is "solid", else w:fill; false
// when that attribute is absent.
bool DocxShadingColor(const TXML& shd, int32_t& color);

// The version the writer records in vlx:appVersion.
inline constexpr std::string_view kDocxAppVersion = "5.0.0.17";

}  // namespace vlx
