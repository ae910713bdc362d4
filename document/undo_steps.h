#pragma once
// Undo steps: every change to a document is made by a step, a small object
// that applies one change and takes it back. Steps are collected into the
// open operation (document/operations.h).
//
// Most steps store the state to be put in place and, when run, exchange it
// with the document's current state, so that one routine serves both
// directions: running a step again restores what the previous run replaced.
// Steps that keep a reference to a document object (a field, section, list,
// table row or shape) keep its registry handle, so that a step that outlives
// its object finds nothing instead of a freed object; such a step then
// leaves that object's part alone.
//
// Undo runs steps strictly in reverse order of their application, so each
// step finds the document exactly as its last run left it. The steps that
// move text rely on that: besides the positions of the design they remember
// the byte offsets of their last run, which makes every undo byte-exact.
//
// Creators fill a step and hand it to TSubOperation::Do, which runs it once
// and gives it to the open operation (or frees it when recording is
// suspended: the change stays but cannot be undone).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/position.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/geometry.h"
#include "foundation/handles.h"
#include "foundation/memory.h"
#include "foundation/object.h"
#include "graphics/format_records.h"

namespace vlx {

class TOperation;
class TStyleList;
class TTableRow;

class TSubOperation : public TObject {
public:
    explicit TSubOperation(TDoc& doc) : Doc(doc) {}

    TDoc& Doc;

    // Takes the change back.
    virtual void Undo() = 0;
    // Applies it again; exchanging steps share one routine.
    virtual void Redo() { Undo(); }

    // Runs the step once, then hands it to the document's open operation
    // (TDoc::AddSubOperation).
    static void Do(std::unique_ptr<TSubOperation> step);
};

// A field or bookmark marker: its code (28 start, 29 end) and field handle.
struct TMarkerRef {
    uint8_t Code = 0;
    THandle Field = kNoHandle;
};

// Inserts or deletes a range of text; every text insertion and deletion
// goes through it. Mode 0: the next run inserts Content at the start
// position; 1: the next run deletes Start..End into Content. Each run flips
// it. Content is a content stream (document/content_stream.h).
class TInsDelOperation final : public TSubOperation {
public:
    explicit TInsDelOperation(TDoc& doc) : TSubOperation(doc) {}
    // Frees the document objects that a run took out of the document and
    // Content still holds (sections, table rows, fields, and the shapes of
    // in-line objects and shape anchors, which leave the document's shape
    // list). The new objects of content that was never inserted stay with
    // whoever made them: a refused insertion leaves them to their maker.
    ~TInsDelOperation() override;

    // Markers that stood at the insertion point when the content was
    // inserted: a later deletion leaves them in the document.
    std::vector<TMarkerRef> KeptMarkers;
    uint8_t Story = 0;          // story whose paragraph count changes
    uint8_t Mode = 0;           // 0 insert next, 1 delete next
    uint8_t RelinkObjects = 1;  // link objects of the content into the document's lists and out
    uint8_t HoldsObjects = 0;   // the last run took the content's objects out of the document
    uint8_t RecordEditPos = 0;  // record edit positions (edit history)
    int32_t StartPar = 0;
    int32_t StartOffset = 0;
    int32_t EndPar = 0;  // set by an insertion to the position behind the inserted content
    int32_t EndOffset = 0;
    int32_t ParBreaks = 0;  // paragraph breaks in the content
    TMemory Content;        // the content while it is outside the document
    TDocPos PosAfter;       // the position after the last run

    // Before the first run: whole paragraphs inserted at a paragraph's
    // start go in at its first byte, in front of the markers there.
    void InsertInFrontOfMarkers() { StartByte = 0; }
    void Undo() override;

private:
    void InsertWithin(TPar& par);
    void InsertAcross();
    void AppendAtEnd();
    void DeleteWithin(TPar& par);
    void DeleteAcross();
    void DeleteToEnd();
    int32_t InsertionOffset(TPar& par);
    void RemoveRestoreEscapes(TPar& par, int32_t at);
    int32_t DeletionStart(TPar& par);
    int32_t DeletionEnd(const TPar& startPar, int32_t startByte, TPar& endPar, int32_t endPos);
    void InsertRestoreEscapes(TPar& par, int32_t at, const TCharFormat& before, const TCharFormat& end);
    // Links (insert) or unlinks the objects carried by content bytes.
    void CheckObjects(const uint8_t* data, int32_t size, bool insert) const;
    void LinkObjects(const uint8_t* data, int32_t size, TPar* par);
    void UnlinkObjects(const uint8_t* data, int32_t size);
    void FreeContentObjects();
    void RemoveHeldShape(TShape* shape);

    // The escapes without a position that stand at a position, as the last
    // run left them. Run resolution may drop or reorder such escapes between
    // two runs; the next run puts the bytes back first, so that the byte
    // offsets below name the same places again. Resolution never changes the
    // positions or the format at a position, so the rest of the paragraph
    // needs nothing back.
    struct TCluster {
        int32_t Par = -1;  // paragraph index, -1 when nothing is kept
        int32_t Pos = 0;   // the position the escapes stand at
        int32_t At = 0;    // their byte offset when they were kept
        std::vector<uint8_t> Bytes;
    };
    void KeepCluster(TCluster& c, int32_t par, int32_t pos);
    void PutBackCluster(const TCluster& c);
    void PutBackClusters();
    void KeepClusters();
    TCluster StartCluster;
    TCluster EndCluster;

    // The replay record of the last run (valid from the first run on).
    int32_t StartByte = -1;    // insertion point / deletion start in the start paragraph
    int32_t TailBytes = -1;    // bytes moved out of (or into) the end paragraph
    int32_t RestoreBytes = 0;  // escapes a deletion put in to keep the following text's format
    bool CreatedAsDelete = false;
    bool Started = false;
    bool HasSavedFormat = false;
    // While a run puts back content whose fields the index takes in where
    // they stand: they come in at the end of the field list.
    bool AppendLinkedFields = false;
    TParFormat SavedFormat{};  // the paragraph format the last run replaced
    // Where unlinked objects stood in their document lists: kind (24
    // section, 26 row, 28 field), handle, index.
    struct TSlot {
        uint8_t Kind;
        THandle Object;
        int32_t Index;
    };
    std::vector<TSlot> Slots;
};

// Sorts a run of paragraphs by their plain text; later runs replay the
// recorded exchanges, which are reversed after every run.
class TSortParsOperation final : public TSubOperation {
public:
    explicit TSortParsOperation(TDoc& doc) : TSubOperation(doc) {}

    int32_t RunCount = 0;
    std::vector<int32_t> Swaps;  // pairs of paragraph indexes
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    int32_t Descending = 0;

    void Undo() override;

private:
    void SwapPars(int32_t i, int32_t j);
};

// Moves Count paragraphs from From to the slot To; afterwards From and To
// describe the move back.
class TMoveParsOperation final : public TSubOperation {
public:
    explicit TMoveParsOperation(TDoc& doc) : TSubOperation(doc) {}

    int32_t From = 0;
    int32_t Count = 0;
    int32_t To = 0;
    uint8_t CrossStory = 0;
    uint8_t FieldSafe = 0;
    uint8_t FromStory = 0;
    uint8_t ToStory = 0;

    void Undo() override;
};

// What TFormatRowsOperation (and TDoc::FormatRows) is made from. The rows
// are handles; each new format is a row record whose format values are
// copied (the caller keeps the records). CellAlignment, when not -1, is
// the paragraph alignment TDoc::FormatRows gives the selected cells; the
// table paragraph is any paragraph of the rows' table.
struct TFormatRowsParams {
    std::vector<THandle> Rows;
    std::vector<const TTableRow*> NewFormats;
    int32_t CellAlignment = -1;
    int32_t TablePar = 0;
    TPoint UndoScroll;  // twips, relative to the line of Pos
    TPoint RedoScroll;
    TDocPos Pos;
};

// The number of 32-bit format values of a table row, and access to them by
// index (the values that the row's format holds; derived and cached data
// are left out).
int32_t RowFormatValueCount();
int32_t GetRowFormatValue(const TTableRow& row, int32_t index);
void SetRowFormatValue(TTableRow& row, int32_t index, int32_t value);
// The width of a table: the largest last cell edge less the smallest left
// edge of its rows; 0 when no row has a placed cell.
int32_t TableWidthOf(const std::vector<TTableRow*>& rows);

// Changes the formats of table rows: the differences between each row's
// format and its new format, as (value, index) pairs followed by a (count,
// row) pair; each run exchanges the stored values with the rows'.
class TFormatRowsOperation final : public TSubOperation {
public:
    TFormatRowsOperation(TDoc& doc, const TFormatRowsParams& params);

    std::vector<THandle> Rows;
    int32_t TablePar = 0;
    TPoint UndoScroll;
    TPoint RedoScroll;
    TDocPos Pos;
    std::vector<int32_t> Changes;
    // The relative widths of the table's rows that the first run
    // recomputed from the new edges, as (row handle, value) pairs exchanged
    // with the rows' on every later run.
    std::vector<std::pair<THandle, int32_t>> Widths;
    bool WidthsTaken = false;
    bool Applied = false;  // the rows hold the new formats

    bool Empty() const { return Changes.empty(); }
    void Undo() override;

private:
    void ExchangeTableWidths();
};

// Applies the defined attributes of a character format (an offset into the
// shared character-format table) to a range.
class TFormatFontOperation final : public TSubOperation {
public:
    explicit TFormatFontOperation(TDoc& doc) : TSubOperation(doc) {}

    int32_t StartPar = 0;
    int32_t StartOffset = 0;
    int32_t EndPar = 0;
    int32_t EndOffset = 0;
    int32_t AppliedFormat = 0;  // offset in the shared format table
    int32_t EndFormat = 0;      // the values in force at the range end, likewise
    // Per paragraph changed: its index, the escapes removed (byte offset in
    // the old text, code, value) and the byte offsets of the escapes added
    // (in the new text). Undo puts back the old bytes of the positions
    // From..To (to the text end with ToEnd; with the escapes standing at
    // To), found again by position, so that run resolution of the
    // paragraph in between changes nothing.
    struct TParChange {
        int32_t Par = 0;
        std::vector<std::pair<int32_t, std::pair<uint8_t, int32_t>>> Removed;
        std::vector<int32_t> Added;
        int32_t From = 0;
        int32_t To = 0;
        bool ToEnd = false;
        std::vector<uint8_t> Old;
    };
    std::vector<TParChange> Removed;

    void Undo() override;
    void Redo() override;
};

// What TFormatStyleListInfo::Flags asks for.
enum TStyleListFlags : uint8_t {
    // Afterwards the caret paragraph's style is applied again, with its
    // formats, to the selection, and the typing formats are read again.
    kStyleListReapplyCaretStyle = 1,
    // Paragraphs of changed styles keep their formatting: only their style
    // index is renewed.
    kStyleListKeepFormatting = 2,
    // Paragraphs of changed styles take the new style's formats, losing
    // their own differences from the old style.
    kStyleListTakeNewFormats = 4,
};

// The information of a style-sheet change: the new sheet, the old index of
// each of its styles (-1 for a new style), the names of the changed styles
// and what to do after. Without kStyleListKeepFormatting and
// kStyleListTakeNewFormats the paragraphs of changed styles take the new
// formats but keep the attributes in which they differed from the old
// style.
class TFormatStyleListInfo {
public:
    explicit TFormatStyleListInfo(const TStyleList& current);
    ~TFormatStyleListInfo();

    std::unique_ptr<TStyleList> Styles;
    std::vector<int32_t> OldIndex;
    std::vector<std::u16string> Changed;
    // New definitions of the document's lists, one per entry of
    // TDoc::AutoLists in the same order; empty when the lists stay.
    // Entries beyond the document's lists are added as new lists.
    std::vector<std::unique_ptr<TAutoList>> Lists;
    // The style applied with its formats to the selection afterwards; -1
    // none.
    int32_t ApplyStyle = -1;
    uint8_t Flags = 0;  // TStyleListFlags

    // Adds the style and every style based on it, directly or indirectly.
    void MarkChanged(int32_t index);
    bool IsChanged(std::u16string_view name) const;
};

// Puts a new style sheet in place and restyles the paragraphs whose style
// moved or changed, inside a nested operation.
class TFormatStyleListOperation final : public TSubOperation {
public:
    TFormatStyleListOperation(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> info);
    ~TFormatStyleListOperation() override;

    std::unique_ptr<TOperation> Nested;
    int32_t RunCount = 0;
    std::unique_ptr<TFormatStyleListInfo> Info;

    void Undo() override;
    void Redo() override;
};

// Changes the default tab stop and, on the first run, gives the target
// paragraphs a tab table in a nested operation.
class TFormatTabsOperation final : public TSubOperation {
public:
    explicit TFormatTabsOperation(TDoc& doc) : TSubOperation(doc) {}
    ~TFormatTabsOperation() override;

    static constexpr int32_t kNoTabTable = 0x8000;

    int32_t DefaultTabStop = 720;
    int32_t TabTable = kNoTabTable;
    TPooledFragment Targets;
    std::unique_ptr<TOperation> Nested;
    int32_t RunCount = 0;

    void Undo() override;
};

// Sets the first page to repaginate.
class TNullOperation final : public TSubOperation {
public:
    TNullOperation(TDoc& doc, int32_t page) : TSubOperation(doc), Page(page) {}
    int32_t Page = 0;
    void Undo() override;
};

// Ends typing into several selections (kStateOvertypeMultiSelection).
class TDeactivate_OvertypeMulSelection_Operation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    void Undo() override;
};

// Exchanges the document properties, except the automatically maintained
// part (times and the last editor).
class TChangeDocPropsOperation final : public TSubOperation {
public:
    TChangeDocPropsOperation(TDoc& doc, TDocProps props) : TSubOperation(doc), Props(std::move(props)) {}
    TDocProps Props;
    void Undo() override;
};

// Exchanges the page parameter records of sections.
class TChangePageParamsOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    std::vector<THandle> Sections;
    std::vector<TPageParams> Params;
    void Add(const TSection& section, const TPageParams& params) {
        Sections.push_back(section.Handle);
        Params.push_back(params);
    }
    void Undo() override;
};

// Exchanges paragraph attributes: records of a paragraph index (int32), a
// count (byte), then per attribute its number (byte) and value (int32).
class TFormatParsOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    TMemory Records;
    // Adds a record for the paragraph with every attribute that `format`
    // defines and that differs from the paragraph's; setting the outline
    // level to body text also clears the collapsed flag. False when nothing
    // differs.
    bool AddPar(int32_t par, const TParFormat& format);
    bool Empty() const { return Records.Size == 0; }
    void Undo() override;
};

// Exchanges one level of an automatic list.
class TFormatListLevelOperation final : public TSubOperation {
public:
    TFormatListLevelOperation(TDoc& doc, const TAutoList& list, int32_t level, TListLevel format)
        : TSubOperation(doc), List(list.Handle), Level(level), Format(std::move(format)) {}
    THandle List;
    int32_t Level;
    TListLevel Format;
    void Undo() override;
};

// Adds a list definition to the document; undo takes it out again.
class TAddAutoListOperation final : public TSubOperation {
public:
    TAddAutoListOperation(TDoc& doc, std::unique_ptr<TAutoList> list)
        : TSubOperation(doc), List(list->Handle), Held(std::move(list)) {}
    THandle List;
    std::unique_ptr<TAutoList> Held;  // the list while it is out of the document
    void Undo() override;
};

// Exchanges the whole definition of an automatic list.
class TFormatAutoListOperation final : public TSubOperation {
public:
    TFormatAutoListOperation(TDoc& doc, const TAutoList& list, std::unique_ptr<TAutoList> definition)
        : TSubOperation(doc), List(list.Handle), Definition(std::move(definition)) {}
    THandle List;
    std::unique_ptr<TAutoList> Definition;
    void Undo() override;
};

// Exchanges text of equal length from a position (escapes skipped).
class TFastReplaceOperation final : public TSubOperation {
public:
    TFastReplaceOperation(TDoc& doc, int32_t par, int32_t pos, std::u16string text)
        : TSubOperation(doc), Par(par), Pos(pos), Text(std::move(text)) {}
    int32_t Par;
    int32_t Pos;
    std::u16string Text;
    void Undo() override;
};

// Exchanges the kind of a special character: kinds 2, 6, 7 and 8 as
// escape 23, kind 4 (end of cell) as escape 25.
class TFastReplaceOperation2 final : public TSubOperation {
public:
    TFastReplaceOperation2(TDoc& doc, int32_t par, int32_t pos, uint8_t kind)
        : TSubOperation(doc), Par(par), Pos(pos), Kind(kind) {}
    int32_t Par;
    int32_t Pos;
    uint8_t Kind;
    void Undo() override;
};

// Shape steps.
//
// Puts the stored picture in the shape's place and keeps the one that
// left, released from memory; re-lays out the paragraph.
class TChangeShapeGraphicOperation final : public TSubOperation {
public:
    TChangeShapeGraphicOperation(TDoc& doc, THandle shape, int32_t par) : TSubOperation(doc), Shape(shape), Par(par) {}
    // Frees the picture it holds as a picture of this document.
    ~TChangeShapeGraphicOperation() override;
    THandle Shape;
    std::unique_ptr<TDocGraphic> Picture;
    int32_t Par;
    void Undo() override;
};

// Sets the document's shape selection to the stored list, in both
// directions: a creator records one before and one after its change
// (RecordShapeSelection, editing/shape_operations.h), so that undo ends
// with the earlier selection and redo with the later.
class TSelShapesOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    std::vector<THandle> Shapes;
    void Undo() override;
};

// Exchanges the shape's properties (and the z-order group it belongs to)
// with the stored ones; re-lays out from the anchor paragraph.
class TFormatShapeOperation final : public TSubOperation {
public:
    TFormatShapeOperation(TDoc& doc, THandle shape, int32_t anchorPar)
        : TSubOperation(doc), Shape(shape), AnchorPar(anchorPar) {}
    THandle Shape;
    int32_t AnchorPar;
    TShapeProps Props;
    uint8_t Layer = 0;
    void Undo() override;
};

// Closes the shape's gap in the z-order of its group (forwards) or opens it
// again (while undoing). The shape keeps its value; the value it had when
// the gap closed comes back with the gap, so that several shapes leaving
// together (whose gaps close one after the other) return to their places.
class TRemoveShapeFromZOrderOperation final : public TSubOperation {
public:
    TRemoveShapeFromZOrderOperation(TDoc& doc, THandle shape) : TSubOperation(doc), Shape(shape) {}
    THandle Shape;
    int32_t ZOrder = 0;  // the shape's value when the gap closed
    void Undo() override;
};

// Exchanges the shape's z-order with the stored value and renumbers the
// shapes of its group that lie between the old and the new value.
class TChangeShapeZOrderOperation final : public TSubOperation {
public:
    TChangeShapeZOrderOperation(TDoc& doc, THandle shape, int32_t zOrder)
        : TSubOperation(doc), Shape(shape), ZOrder(zOrder) {}
    THandle Shape;
    int32_t ZOrder;
    void Undo() override;
};

// Exchanges the document's default language.
class TChangeDefLangOperation final : public TSubOperation {
public:
    TChangeDefLangOperation(TDoc& doc, int32_t language) : TSubOperation(doc), Language(language) {}
    int32_t Language;
    void Undo() override;
};

// Exchanges the format blocks of sections, or only their page numbering.
class TFormatSectOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    std::vector<THandle> Sections;
    std::vector<TSectionFormat> Formats;  // with PageNumbersOnly: unused
    // The page numbering of each section (format, start).
    std::vector<std::pair<uint8_t, int32_t>> PageNumbers;
    uint8_t PageNumbersOnly = 0;
    void Undo() override;
};

// Everything of a section that the section steps exchange.
struct TSectFormatting {
    TSectionFormat Format;
    TPageParams PageParams{};
    THandle HeaderFooter[kHeaderFooterSlots] = {};
    uint8_t PageNumberFormat = 0;
    int32_t PageNumberStart = 0;
    TNoteSettings FootnoteSettings;
    TNoteSettings EndnoteSettings;

    void ReadFrom(const TSection& section);
    void WriteTo(TSection& section) const;
};

// Exchanges all formatting of a section with a stored copy.
class TExchangeSectFormattingOperation final : public TSubOperation {
public:
    TExchangeSectFormattingOperation(TDoc& doc, const TSection& section, const TSectFormatting& copy)
        : TSubOperation(doc), Section(section.Handle), Copy(copy) {}
    THandle Section;
    TSectFormatting Copy;
    void Undo() override;
};

// Exchanges note settings of the sections from that of FirstPar to that of
// LastPar (one pair per section, in order) and the note reference formats.
class TFormatNotesOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    std::vector<std::pair<TNoteSettings, TNoteSettings>> Settings;
    TCharFormat NoteFormats[2];
    void Undo() override;
};

// Turns footnotes into endnotes and back.
class TConvertNotesOperation final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    std::vector<THandle> Notes;  // the note marks (or texts); their partners follow
    void Undo() override;
};

// Exchanges the note separator flags.
class TNoteSeparatorOperation final : public TSubOperation {
public:
    TNoteSeparatorOperation(TDoc& doc, uint8_t flags) : TSubOperation(doc), Flags(flags) {}
    uint8_t Flags;
    void Undo() override;
};

// Copies a source section's formatting onto a target section; undoing puts
// the target's back.
class TAssignSectOperation final : public TSubOperation {
public:
    TAssignSectOperation(TDoc& doc, const TSection& target, const TSection& source)
        : TSubOperation(doc), Target(target.Handle), Source(source.Handle) {}
    THandle Target;
    THandle Source;
    TSectFormatting Saved;
    void Undo() override;
    void Redo() override;

private:
    void Invalidate();
};

// Exchanges a section's six header/footer references.
class TChangeSectHeadersOperation final : public TSubOperation {
public:
    TChangeSectHeadersOperation(TDoc& doc, const TSection& section, const THandle (&refs)[kHeaderFooterSlots])
        : TSubOperation(doc), Section(section.Handle) {
        for (int32_t i = 0; i < kHeaderFooterSlots; ++i) HeaderFooter[i] = refs[i];
    }
    THandle Section;
    THandle HeaderFooter[kHeaderFooterSlots];
    void Undo() override;
};

// Exchanges the automatic hyphenation options.
class TChangeHyphOptionsOperation final : public TSubOperation {
public:
    TChangeHyphOptionsOperation(TDoc& doc, const THyphOptions& options) : TSubOperation(doc), Options(options) {}
    THyphOptions Options;
    void Undo() override;
};

// Takes a field's markers out of the text and puts them back.
class TInsDelFieldOperation final : public TSubOperation {
public:
    TInsDelFieldOperation(TDoc& doc, THandle field) : TSubOperation(doc), Field(field) {}
    // Frees the field when it is out of the text, both markers are handled
    // and option 1 is off.
    ~TInsDelFieldOperation() override;

    // Which markers.
    static constexpr uint8_t kStartMarker = 1;
    static constexpr uint8_t kEndMarker = 2;
    // Options.
    static constexpr uint8_t kKeepField = 1;    // the destructor leaves the field alone
    static constexpr uint8_t kShapeAnchor = 2;  // the field anchors a shape (out of the text with it)
    // "Behind every escape standing there" for the counts of a first
    // insertion.
    static constexpr int32_t kBehindAll = INT32_MAX;

    uint8_t State = 1;  // 1 while the markers are in the text
    uint8_t Which = kStartMarker | kEndMarker;
    uint8_t Options = 0;
    THandle Field;
    TDocPos StartPos;
    int32_t StartBefore = 0;  // escapes standing in front of the start marker at its position
    TDocPos EndPos;
    int32_t EndBefore = 0;
    int32_t FieldSlot = -1;  // where the field stood in the document's field list

    void Undo() override;

private:
    void Remove(const TDocPos& pos, uint8_t code, int32_t& before);
    void Insert(const TDocPos& pos, uint8_t code, int32_t& before);
    uint8_t Counted = 0;      // which markers' counts are settled
    bool FieldTaken = false;  // undoing took the field out of the document's field list
};

// Exchanges a field's text (instruction or bookmark name).
class TEditFieldOperation final : public TSubOperation {
public:
    TEditFieldOperation(TDoc& doc, THandle field, std::u16string text)
        : TSubOperation(doc), Field(field), Text(std::move(text)) {}
    THandle Field;
    std::u16string Text;
    void Undo() override;
};

// Exchanges the break kind of the section whose break ends a paragraph.
class TChangeSectBreakOperation final : public TSubOperation {
public:
    TChangeSectBreakOperation(TDoc& doc, int32_t par, int32_t kind) : TSubOperation(doc), Par(par), Kind(kind) {}
    int32_t Par;
    int32_t Kind;
    void Undo() override;
};

// Exchanges a field's type and text.
class TChangeFieldPropsOperation final : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc& doc, THandle field, uint8_t type, std::u16string text)
        : TSubOperation(doc), Field(field), Type(type), Text(std::move(text)) {}
    THandle Field;
    uint8_t Type;
    std::u16string Text;
    void Undo() override;
};

// ---- helpers of the steps ----

// The steps' marks of deferred work.
void MarkListLabelsStale(TDoc& doc);
// Marks a paragraph's resolved runs, lines and cached words stale after its
// text or format changed; the lines keep their places until it is formatted
// again.
void ParTextChanged(TPar& par);
// The end of the escapes without a position (attributes and field markers)
// that begin at a byte offset of paragraph text. Run resolution changes
// only such runs of escapes, never text units or positions.
int32_t EscapeRunEnd(const TMemory& text, int32_t at);
// Whether two items of n bytes (a text unit or one escape) hold the same
// position. Line filling writes the resolved alignment and leader of a tab
// into its escape; that byte belongs to the layout, not to the text, and
// does not count.
bool SamePositionItem(const uint8_t* a, const uint8_t* b, int32_t n);
// Gives the paragraphs from first to last the attributes that format
// defines, as one TFormatParsOperation; false when nothing changed.
bool FormatParRange(TDoc& doc, int32_t first, int32_t last, const TParFormat& format);

}  // namespace vlx
