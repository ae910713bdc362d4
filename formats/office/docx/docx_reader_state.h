#pragma once
// The DOCX reader's working state, shared by its parts: the package level
// (docx_reader.cpp), numbering and styles (docx_reader_styles.cpp),
// formatting properties (docx_reader_formats.cpp) and the body
// (docx_reader_body.cpp). It lives for one ReadDocx.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/layout/table_row.h"
#include "document/section.h"
#include "formats/office/docx/docx_vocabulary.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/read_state.h"
#include "foundation/date_time.h"
#include "foundation/owned_list.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TPar;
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

// One level of the complex-field stack: the field (none until its
// instruction is complete), the instruction collected so far, whether
// instruction text is still being collected, and where the field began.
struct TDocxFieldLevel {
    TField* Field = nullptr;
    std::u16string Instruction;
    bool Collecting = false;
    TPar* StartPar = nullptr;
    int32_t StartLength = 0;
};

// The nesting of complex fields the stack follows; deeper ones are only
// counted, their text read as the result of the field around them.
inline constexpr size_t kDocxFieldLevels = 17;
// The longest field instruction kept (UTF-16 units).
inline constexpr size_t kDocxMaxInstruction = 32768;
// Text boxes inside text boxes: deeper ones are read as plain paragraphs.
inline constexpr int32_t kDocxMaxTextBoxDepth = 4;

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
    std::unordered_map<std::u16string, TShape*> PictureBullets;  // by w:numPicBulletId; nullptr: unreadable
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

    // Fields and bookmarks.
    std::vector<TDocxFieldLevel> FieldStack;
    int64_t FieldOverflow = 0;                                  // complex fields begun beyond the stack's depth
    std::unordered_map<std::u16string, TField*> OpenBookmarks;  // by w:id
    std::unordered_set<std::u16string> BookmarkNames;           // upper-cased
    int32_t TextBoxDepth = 0;
    int32_t TableDepth = 0;  // tables open around the content being read
    // A drop-cap paragraph was kept open: the next w:p continues it.
    bool DropCapContinues = false;

    // Notes and headers.
    TXML* FootnotesPart = nullptr;
    TXML* EndnotesPart = nullptr;
    std::unordered_map<std::u16string, TXML*> HeaderParts;  // by relationship id
    std::unordered_set<std::u16string> NotesRead[2];        // footnote and endnote ids
    TField* PendingMark = nullptr;                          // a custom note mark that the next text closes
    TOwnedList<TPar>* MainList = nullptr;
    int64_t PictureBytes = 0;  // picture entry bytes read so far

    // Tables: the applied table styles, the grid and the next grid column,
    // the grid columns before the current row's first cell, the indent, the
    // template row of the table's properties, the row being read, the last
    // paragraph of its last kept cell, and the conditional-formatting marks
    // accumulated for the row, cell and paragraph being read.
    std::vector<const TXML*> TableStyles;
    std::vector<int32_t> TableGrid;
    int64_t GridIndex = 0;
    int32_t GridBefore = 0;
    int32_t TableIndent = 0;
    std::unique_ptr<TTableRow> TableTemplate;
    TTableRow* CurrentRow = nullptr;
    TPar* LastCellPar = nullptr;
    bool InCell = false;
    std::string CnfStyle;
    std::vector<const TXML*> Conditional;  // those that apply to the paragraph being read
    const TXML* DefaultTableStyle = nullptr;
    bool DefaultTableStyleLooked = false;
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
// Ends the current paragraph's list entry and starts the next paragraph.
void NextDocxParagraph(TDocxReadState& s);
// The children of w:body, or of a note, header or footer.
void ReadDocxBodyElements(TDocxReadState& s, const TXML& element, bool withProgress);
// A text box's content: its frame is dropped and its text flows in place.
void ReadDocxTextBox(TDocxReadState& s, const TXML& content);
// True when the document is read for pasting outside the main text or into
// a table, where it takes no sections, page and column breaks.
bool DocxPastingRestricted(const TDocxReadState& s);

// ---- sections, headers, footers and notes (docx_reader_sections.cpp)

// Section properties into the document's last section.
void ReadDocxSectPr(TDocxReadState& s, const TXML& sectPr);
void ReadDocxHeaderFooter(TDocxReadState& s, int32_t slot, std::u16string_view id);
// kind 1 footnote, 2 endnote.
void ReadDocxNoteReference(TDocxReadState& s, const TXML& reference, int32_t kind);
// Ends a pending custom note mark behind the text read since it began.
void CloseDocxPendingMark(TDocxReadState& s);

// ---- tables (docx_reader_tables.cpp)

// w:tbl, w:tr and w:tc; false for other elements.
bool ReadDocxTableElement(TDocxReadState& s, const TXML& element);
// Joins the w:cnfStyle marks of a row, cell or paragraph property element
// to those accumulated.
void AccumulateDocxCnfStyle(TDocxReadState& s, const TXML& element);
// The conditional formats (w:tblStylePr) the accumulated marks select from
// the applied table styles, then the styles themselves, last applied first;
// callers walk the list from its end.
std::vector<const TXML*> CollectDocxConditionalStyles(const TDocxReadState& s);

// ---- fields and bookmarks (docx_reader_fields.cpp)

// The target of a relationship id of a part; empty when it has none.
std::u16string DocxRelationshipTarget(const TXML& part, std::u16string_view id, bool* external = nullptr);
void ReadDocxFieldChar(TDocxReadState& s, const TXML& fldChar);
void ReadDocxInstrText(TDocxReadState& s, const TXML& instrText);
// While a complex field's instruction is being collected, text goes into it
// rather than into the paragraph: true when text was taken so.
bool CollectDocxInstruction(TDocxReadState& s, std::u16string_view text);
void ReadDocxSimpleField(TDocxReadState& s, const TXML& fldSimple);
void ReadDocxHyperlink(TDocxReadState& s, const TXML& hyperlink);
void ReadDocxBookmarkStart(TDocxReadState& s, const TXML& start);
void ReadDocxBookmarkEnd(TDocxReadState& s, const TXML& end);

// ---- pictures (docx_reader_pictures.cpp)

// The picture shape of an a:blip or v:imagedata, added to the document but
// not placed; null when there is none. A linked picture appends its
// INCLUDEPICTURE field instead.
TShape* ReadDocxPicture(TDocxReadState& s, const TXML& element);
// The picture of a w:pict or w:object; null when it holds none.
TShape* ReadDocxVmlPicture(TDocxReadState& s, const TXML& pict);
// A w:drawing holding a picture, in line or anchored at the current
// position; false when it holds no picture frame.
bool ReadDocxDrawing(TDocxReadState& s, const TXML& drawing);

}  // namespace vlx
