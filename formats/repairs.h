#pragma once
// The repairs that opening runs after every reader: they turn what the
// formats deliver into the model's invariants. Each works on the whole
// document; opening calls them in this order:
//
//   ResolvePictureBullets, ConsumeReservedBookmarks (Word documents),
//   MakeBookmarkNamesUnique, RemoveListedFields, FixStyleList,
//   ConvertOldNumbering, FixListLevelIndents, ResolveFieldPictures,
//   MapNoteReferenceStyles, FixShapes, FixTables (when tables were read).
//
// Each takes the document and what the readers left in the read state, so
// that it can also run on a document built in memory.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/bookmark_names.h"
#include "graphics/format_records.h"

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TList;
class TPar;
struct TDocReadState;

// ---- bookmarks

// The pictures of the "_PictureBullets" bookmark become the picture bullets
// of the list levels that wait for them; the bookmark's text goes. Returns
// the number of levels that got a picture.
int32_t ResolvePictureBullets(TDoc& doc, std::span<TAutoList* const> lists);

// What the Word writer keeps in reserved bookmarks.
struct TReservedBookmarks {
    bool HasCaret = false;
    int32_t CaretPar = 0;
    int32_t CaretOffset = 0;
    bool HasWritingTarget = false;
    int32_t TargetType = 0;
    int32_t TargetValue = 0;
    int32_t TargetRelativeTo = 0;
    int32_t CollapsedHeadings = 0;  // paragraphs marked collapsed
};
// Takes the first "_CursorPos_" and "_WritingTarget_" bookmark and every
// "_collapsedh_" bookmark out of the document and returns what they held.
TReservedBookmarks ConsumeReservedBookmarks(TDoc& doc);

struct TBookmarkRename {
    std::u16string Old;
    std::u16string New;
};
// The longest name a bookmark renamed on insertion gets.
inline constexpr size_t kMaxRenamedBookmarkLength = 40;
// Makes every bookmark name valid and, for content inserted into another
// document (targetTaken: whether that document holds a bookmark of a name,
// compared without regard to case), unique against the target; PAGEREF,
// NOTEREF and HYPERLINK fields follow the renamed bookmarks. Returns the
// renames made.
std::vector<TBookmarkRename> MakeBookmarkNamesUnique(TDoc& doc, const TBookmarkNameTaken* targetTaken);

// Removes the fields (TField) the readers listed for removal, last first,
// keeping the text between their markers.
void RemoveListedFields(TDoc& doc, TList& fields);

// ---- styles and lists

struct TStyleListRepair {
    // The styles carry only their own values: keep them as read.
    bool OwnValues = true;
    // The formats a style without base is made relative to.
    TCharFormat DefaultChars = DefaultCharFormat();
    TParFormat DefaultPars = DefaultParFormat();
    // Keep the styles' language attribute (otherwise it becomes undefined).
    bool KeepLanguages = false;
    // RTF read with a list table: the document list (handle) that a style's
    // list number (\ls) stands for, 0 none.
    std::function<int32_t(int32_t number)> ListOfNumber;
};
// Normal first, styles relative to their bases (unless they carry only
// their own values), headings with their outline level, lists of styles
// resolved; paragraphs take their style's list and outline level.
void FixStyleList(TDoc& doc, const TStyleListRepair& repair);

// Lists of the older numbering (\pn, the Word format's) become lists of
// the model: runs of consecutive list paragraphs share the first list of
// the run, whose levels take over the others'; level texts are built from
// the text before and after the number. Lists merged into others are taken
// out of lists and freed. A continuation paragraph (one of continued) keeps
// a run open: the list paragraph after it joins the run when its level and
// format are those of the list paragraph before it.
void ConvertOldNumbering(TDoc& doc, TList& lists, std::span<const TPar* const> continued = {});

// The character formats of the styles "Footnote Reference" and "Endnote
// Reference" (among the character styles read) become the formats of the
// document's note reference marks; false when neither exists.
bool MapNoteReferenceStyles(TDoc& doc, const TList& charStyles);

// In every level of every list, an undefined first-line or left indent
// becomes 0.
void FixListLevelIndents(std::span<TAutoList* const> lists);

// ---- pictures of fields

// Pictures linked by fields are read only from regular files of at most
// this size whose first bytes the picture reader recognises.
inline constexpr int64_t kMaxLinkedPictureBytes = int64_t(64) << 20;
// The picture kind the first bytes show: "png", "jpeg", "gif", "bmp",
// "emf", "wmf", "svg"; empty for anything else.
std::string PictureTypeBySignature(std::span<const uint8_t> head);
// The bytes of a linked local picture, or false when the path is not a
// regular file, is too large or holds no recognised picture.
bool ReadLinkedPicture(std::u16string_view path, std::vector<uint8_t>& data);
// An address resolved against a base address (the page a clipboard
// fragment came from); an address with a scheme or drive stays as it is.
std::u16string ResolveAddress(std::u16string_view address, std::u16string_view base);
// INCLUDEPICTURE fields without a picture get the linked picture and are
// removed (their text kept); fields with a picture are removed keeping it;
// HYPERLINK addresses are resolved against the base.
void ResolveFieldPictures(TDoc& doc, std::u16string_view base);

// ---- shapes

// Picture frames as the model keeps them: the shape type stored (picture
// frame when none was given), a floating frame placed by nothing stands at
// its anchor at its shown size, tight and through wrapping paint behind the
// text while other kinds have no wrap polygon, wrap polygons without
// repeated points, and (lockAspectRatios: RTF and enciphered documents)
// the aspect ratio locked unless the file said otherwise. Then the shape
// list is put in drawing order and the floating shapes of each layer are
// numbered 0, 1, 2, ... in that order (shapes held by undo steps aside).
void FixShapes(TDoc& doc, bool lockAspectRatios);

// ---- tables

// Normalises every table: rows on the table's grid of cell edges, default
// cell paddings of the first row, header rows, borders, vertical merges and
// preferred widths. insertedContent: table marks of paragraphs that no row
// end follows are cleared.
void FixTables(TDoc& doc, bool insertedContent);
// An unset border (style 0) takes the fallback when one is given; then
// style 0 becomes none and any other style single, 10..120 twips wide
// (widths below 5 become 10).
void NormalizeTableBorder(TBorder& border, const TBorder* fallback);

// ---- as opening calls them

// The same repairs on what the readers left in the read state: its lists,
// character styles, caret position, fields to remove, own-values mark and
// format;
// FixTables treats the content as inserted when the document's
// MarkLastParEnd option is set.
void ResolvePictureBullets(TDoc& doc, TDocReadState& state);
void ConsumeReservedBookmarks(TDoc& doc, TDocReadState& state);
void MakeBookmarkNamesUnique(TDoc& doc, TDocReadState& state);
void RemoveListedFields(TDoc& doc, TDocReadState& state);
void FixStyleList(TDoc& doc, TDocReadState& state);
void ConvertOldNumbering(TDoc& doc, TDocReadState& state);
void FixListLevelIndents(TDoc& doc, TDocReadState& state);
void ResolveFieldPictures(TDoc& doc, TDocReadState& state);
void MapNoteReferenceStyles(TDoc& doc, TDocReadState& state);
void FixShapes(TDoc& doc, TDocReadState& state);
void FixTables(TDoc& doc, TDocReadState& state);

}  // namespace vlx
