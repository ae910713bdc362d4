#pragma once
// The DOCX reader's working state, shared by its parts: the package level
// (docx_reader.cpp), numbering and styles (docx_reader_styles.cpp),
// formatting properties (docx_reader_formats.cpp) and the body
// (docx_reader_body.cpp). It lives for one ReadDocx.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/section.h"
#include "formats/office/docx/docx_vocabulary.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/read_state.h"
#include "foundation/date_time.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"

namespace vlx {

class TAutoList;
class TDoc;
class TShape;
class TUnpackedZip;

// The styles of one list read (paragraph, character or numbering styles):
// the ids, base and next ids of its styles by index, and the indexes by id.
struct TDocxStyleIds {
    std::vector<std::string> Ids;
    std::vector<std::string> BaseIds;
    std::vector<std::string> NextIds;
    std::unordered_map<std::string, int32_t> ById;  // the last style of an id

    int32_t IndexOf(const std::string& id) const {
        const auto it = ById.find(id);
        return it == ById.end() ? -1 : it->second;
    }
};

struct TDocxDropCap {
    uint8_t Kind = 0;  // 0 none, 1 drop, 2 in the margin
    uint8_t Lines = 0;
    int16_t Distance = 0;
    int32_t Height = 0;
};

// The most lists (abstract and concrete each) one document may define.
inline constexpr int32_t kDocxMaxLists = 4096;
// The paragraphs a read may make: this many, plus a fixed number per byte
// of the package's file.
inline constexpr int64_t kDocxBaseParagraphs = 65536;
inline constexpr int64_t kDocxParagraphsPerByte = 4;

struct TDocxReadState {
    TDocxReadState(TDocReadState& read, TUnpackedZip& zip);
    ~TDocxReadState();
    TDocxReadState(const TDocxReadState&) = delete;
    TDocxReadState& operator=(const TDocxReadState&) = delete;

    TDocReadState& Read;
    TDoc& Doc;
    TUnpackedZip& Zip;
    std::u16string Prefix;  // the package folder in front of every listed entry
    // Every tree parsed in this run, released together.
    TXML* Trees = nullptr;
    int64_t Inflated = 0;  // XML bytes inflated so far
    TXML* ContentTypes = nullptr;
    TXML* MainPart = nullptr;
    TXML* CurrentPart = nullptr;
    TXML* Numbering = nullptr;
    TXML* StylesPart = nullptr;

    TStyleList NumberingStyles;
    TDocxStyleIds ParStyleIds;
    TDocxStyleIds CharStyleIds;
    TDocxStyleIds NumberingStyleIds;
    // The resolved formats of the paragraph styles, by index.
    std::vector<TCharFormat> StyleChars;
    std::vector<TParFormat> StylePars;

    // Lists by numbering id: the document's (w:num) and the abstract ones.
    std::unordered_map<int32_t, TAutoList*> Lists;
    std::unordered_map<int32_t, TAutoList*> AbstractLists;
    // The numbering style a list's levels come from (w:numStyleLink).
    std::unordered_map<const TAutoList*, std::string> StyleLinks;
    int32_t AbstractCount = 0;
    int32_t ListCount = 0;

    TParFormat DefaultPar{};
    TCharFormat DefaultChar{};
    TNoteSettings FootnoteFormat;
    TNoteSettings EndnoteFormat;
    std::u16string MinorLatin;
    std::u16string MajorLatin;
    std::u16string EastAsian;

    bool InStyle = false;
    bool InBodyPar = false;
    bool InHeaderFooter = false;
    bool InParagraph = false;
    bool InNote = false;
    TDocxDropCap DropCap;

    // Run formatting: the values last appended to the paragraph, the
    // paragraph's character format and the run's.
    TCharFormat LastChars{};
    TCharFormat ParChars{};
    TCharFormat RunChars{};

    int64_t MaxParagraphs = 0;
};

// ---- the package (docx_reader.cpp)

// The part that a relationship target names, resolved against the part
// that holds the relationship (a path inside the package without a leading
// "/"): an absolute target from the package root, "." and ".." followed,
// never above the root. Empty for a target that leaves the package or has a
// scheme.
std::u16string ResolvePackageTarget(std::u16string_view sourcePart, std::u16string_view target);
// The part whose content type is prefix + kind + "+xml", parsed (trimming
// text when trim is set) with its relationships in the root's Parent;
// XmlNullNode() when none.
TXML* FindPartByContentType(TDocxReadState& s, std::string_view prefix, std::string_view kind, bool trim);
// The part of the main part's relationship id, likewise.
TXML* FindRelatedPart(TDocxReadState& s, std::u16string_view id, bool trim);
void ReadDocxSettings(TDocxReadState& s);
void ReadDocxNotePr(TNoteSettings& format, const TXML& element);
void ReadDocxProperties(TDocxReadState& s);
// A date of the ISO form (2020-01-02T03:04:05Z, with an offset, or local) as
// local time; false when it does not parse.
bool DocxDateToLocal(std::u16string_view text, TDateTime& value);

// ---- numbering and styles (docx_reader_styles.cpp)

void ReadDocxNumbering(TDocxReadState& s);
void ReadDocxListLevel(TDocxReadState& s, TAutoList& list, const TXML& level);
void ReadDocxStyles(TDocxReadState& s);
// The tab table without stops of kind clear.
void RemoveClearTabs(TParFormat& format);

// ---- formatting properties (docx_reader_formats.cpp)

void ReadDocxParProps(TDocxReadState& s, TParFormat& format, const TXML& pPr, bool applyListLevel);
void ReadDocxRunProps(TDocxReadState& s, TCharFormat& format, const TXML& rPr);
void ReadDocxBorder(const TXML& element, TBorder& border);
void ReadDocxTabs(const TXML& tabs, TParFormat& format);
// Fills what format leaves undefined from base; tab stops of base at
// positions format lacks join its own.
void MergeBaseParFormat(TParFormat& format, const TParFormat& base);
TAutoList* DocxListById(const TDocxReadState& s, int32_t id);
// Appends the codes of the run format's attributes that differ from those
// last appended, after filling it from its character style and the
// paragraph's format.
void ApplyDocxRunFormat(TDocxReadState& s);

// ---- the body (docx_reader_body.cpp)

// Reads one element of a body into the current paragraph and list.
void ReadDocxBody(TDocxReadState& s, const TXML& element);
void ReadDocxChildren(TDocxReadState& s, const TXML& element);
// Picture bullets: the picture of a w:pict; none yet.
TShape* ReadDocxVmlPicture(TDocxReadState& s, const TXML& pict);

}  // namespace vlx
