#pragma once
// The ODT reader's working state, shared by its parts: the package level
// and the passes after the walk (odt_reader.cpp), styles, lists and page
// layouts (odt_styles.cpp) and the body walk with its stories, sections and
// frames (odt_body.cpp). It lives for one ReadOdt.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/office/xml/xml_tree.h"
#include "formats/read_state.h"
#include "foundation/memory.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TSection;
class TShape;
class TUnpackedZip;

// The paragraphs a read may make: this many, plus a fixed number per byte
// of the package's file.
inline constexpr int64_t kOdtBaseParagraphs = 65536;
inline constexpr int64_t kOdtParagraphsPerByte = 4;
// The characters that text:s elements may add in all.
inline constexpr int64_t kOdtMaxExpandedSpaces = int64_t(1) << 20;
// The largest picture a frame or a picture bullet reads from the package.
inline constexpr uint32_t kOdtMaxPictureBytes = uint32_t(64) << 20;
// The prefix of the automatic styles of "styles.xml" (those of headers and
// footers).
inline constexpr std::u16string_view kOdtHeaderStylePrefix = u"_vlx_";

// Story states of the walk.
enum : uint8_t { kOdtBody = 0, kOdtFootnote = 1, kOdtEndnote = 2, kOdtHeaderFooter = 3 };

// A style list of the read with its names indexed (the last style of a name
// wins, as a search from the end finds it) and its resolved formats.
struct TOdtStyles {
    explicit TOdtStyles(TStyleList& list) : List(list) {}
    TStyleList& List;
    std::unordered_map<std::u16string, int32_t> ByName;
    std::vector<std::u16string> BaseNames;
    std::vector<std::u16string> NextNames;
    std::vector<std::u16string> MasterPages;
    std::vector<TCharFormat> Chars;  // resolved
    std::vector<TParFormat> Pars;

    int32_t Find(const std::u16string& name) const {
        const auto it = ByName.find(name);
        return it == ByName.end() ? -1 : it->second;
    }
};

struct TOdtReadState {
    TOdtReadState(TDocReadState& read, TUnpackedZip& zip);
    ~TOdtReadState();
    TOdtReadState(const TOdtReadState&) = delete;
    TOdtReadState& operator=(const TOdtReadState&) = delete;

    TDocReadState& Read;
    TDoc& Doc;
    TUnpackedZip& Zip;
    std::u16string Prefix;  // the package folder in front of every listed entry
    TXML* Trees = nullptr;  // every tree parsed in this run, released together
    int64_t Inflated = 0;
    TXML* Content = nullptr;
    TXML* StylesPart = nullptr;
    TXML* Settings = nullptr;
    TXML* Meta = nullptr;

    // Styles: the document's paragraph and character styles, and the
    // automatic ones of this read.
    TStyleList AutoParList;
    TStyleList AutoTextList;
    TOdtStyles ParStyles;
    TOdtStyles TextStyles;
    TOdtStyles AutoPar;
    TOdtStyles AutoText;
    TParFormat DefaultPar{};
    TCharFormat DefaultChar{};

    // Elements by "style:name": list and outline styles, master pages, page
    // layouts, font faces, automatic styles of other families (sections,
    // tables) and data styles.
    std::unordered_map<std::u16string, const TXML*> ListStyles;
    std::unordered_map<std::u16string, const TXML*> MasterPages;
    std::unordered_map<std::u16string, const TXML*> PageLayouts;
    std::unordered_map<std::u16string, const TXML*> FontFaces;
    std::unordered_map<std::u16string, const TXML*> ContentAutoStyles;
    std::unordered_map<std::u16string, const TXML*> DataStyles;
    // The tab-stop distance of the default style, applied once.
    bool TabsRelativeToIndent = true;

    // Lists: the current one and the depth (-1 outside lists, 0 in the
    // outermost text:list); lists by identifier and the last list of each
    // list style name that a paragraph joined ("" any list).
    TAutoList* List = nullptr;
    int32_t ListDepth = -1;
    std::unordered_map<std::u16string, TAutoList*> ListsById;
    std::unordered_map<std::u16string, TAutoList*> LastListOfStyle;
    std::unordered_map<const TAutoList*, std::u16string> ListStyleNames;
    TAutoList* OutlineList = nullptr;
    // Levels (bit per level) whose left indent adds to the paragraph's own.
    std::unordered_map<const TAutoList*, uint16_t> PositionModeLevels;
    bool FirstOfItem = false;
    bool ListHeader = false;

    // Character formats: the values last appended, the paragraph style's
    // and the current ones (spans and links merged over the paragraph's).
    TCharFormat LastChars{};
    TCharFormat ParChars{};
    TCharFormat CurChars{};

    bool InParagraph = false;
    std::vector<const TXML*> Deferred;
    bool ReadingDeferred = false;
    uint8_t Story = kOdtBody;
    std::u16string PendingMaster;
    std::unordered_map<const TSection*, std::u16string> SectionMasters;
    bool InSection = false;
    int32_t TocLimit = 9;
    bool InToc = false;
    bool ChapterField = false;
    // A note's own mark, waiting for the start of the note's first paragraph.
    TMemory HeldMark;
    int32_t HeldMarkLength = 0;
    bool MarkHeld = false;
    // Bookmarks whose end has not been read.
    std::vector<TField*> OpenBookmarks;
    // Hyperlinks with the outline limit of the table of contents in force.
    std::vector<std::pair<TField*, int32_t>> Links;

    int64_t MaxParagraphs = 0;
    int64_t SpacesLeft = kOdtMaxExpandedSpaces;
};

// ---- values (odt_styles.cpp)

// A length in twips; false (value untouched) for a text that is no length:
// no number, a number that is not finite, or an unknown unit. Units: pt,
// in, cm, mm, pc, px (96 per inch), and none (taken as twips). Results are
// clamped to +-(2^31 - 1) / 2.
bool OdtLength(std::u16string_view text, int32_t& twips);
int32_t OdtLengthOr(std::u16string_view text, int32_t def);
// "#rrggbb" as a colour (red in the low byte); automatic for anything else.
int32_t OdtColor(std::u16string_view text);
// 'a' 1, 'A' 2, 'i' 3, 'I' 4, anything else 0.
int32_t OdtNumberLetter(std::u16string_view text);
// A decimal integer of the whole text (blanks around allowed); def otherwise.
int32_t OdtInt(std::u16string_view text, int32_t def);
std::u16string AttrText(const TXML& node, std::string_view name);

// ---- styles (odt_styles.cpp)

void ApplyOdtProperties(TOdtReadState& s, const TXML& props, TParFormat& par, TCharFormat& chars);
void ReadOdtStyles(TOdtReadState& s);
// The style of a name in the list: -1 when none. With the automatic rule
// inside headers and footers the name takes the prefix of "styles.xml".
int32_t FindOdtStyle(const TOdtReadState& s, const TOdtStyles& styles, bool automaticRule, std::u16string_view name);
void ReadOdtListLevels(TOdtReadState& s, const TXML& listStyle, TAutoList& list, bool outline);
// Applies the named master page to the section: headers and footers, page
// layout, columns, header and footer heights.
void ApplyOdtMasterPage(TOdtReadState& s, const std::u16string& name, TSection& section);
void ReadOdtColumns(TOdtReadState& s, const TXML& props, TSection& section);
std::u16string OdtDataStyleToPicture(const TOdtReadState& s, std::u16string_view name);
// A picture shape made of a package entry that a link names; nullptr when
// the link leaves the package or the entry is missing, too large or no
// picture the program reads. The shape is the document's.
TShape* OdtPictureShape(TOdtReadState& s, std::u16string_view href);

// ---- the body (odt_body.cpp)

// The children of element; withProgress: the walk of the whole text, shown
// in the progress display.
void ReadOdtElements(TOdtReadState& s, const TXML& element, bool withProgress = false);
void ReadOdtHeaderFooter(TOdtReadState& s, const TXML* element, TSection& section, const TSection* previous,
                         int32_t slot);
void EmitCharFormat(TOdtReadState& s);

}  // namespace vlx
