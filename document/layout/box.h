#pragma once
// Layout boxes: a laid-out document is a tree of rectangles hanging from its
// pages. Every box is a list of its child boxes in layout order; a text box
// also keeps the lines laid into it. TBox serves page regions, columns,
// story boxes, text boxes, header and footer boxes and drop-cap boxes;
// TTableBox is the part of a table in one column of one page, TCellBox the
// part of one cell in one table box, TPage the root of a page.
//
// Lengths are twips, positions relative to the parent's top-left corner;
// the Device fields hold the same values in pixels at the document's zoom.
//
// Boxes are never freed while the program runs: pagination makes and drops
// thousands of them, so they come from and go back to one free pool per
// kind, owned by the thread that lays out (the UI thread).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/position.h"
#include "foundation/geometry.h"
#include "foundation/list.h"
#include "foundation/small_blocks.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TField;
class TBoxSnapshot;
class TLine;
class TSection;
class TShape;
class TTableRow;
struct TTableCell;

// The class of a box and the index of its free pool.
enum TBoxKind : uint8_t {
    kKindBox = 0,
    kKindCellBox = 1,
    kKindTableBox = 2,
    kKindPage = 3,
};
inline constexpr int32_t kBoxKindCount = 4;

enum TBoxFlags : uint32_t {
    kBoxRegion = 0x1,  // a band of a page holding one section's columns
    kBoxColumn = 0x2,
    kBoxStory = 0x4,  // holds one story's content; with kBoxCell on a cell box
    kBoxText = 0x8,   // holds lines
    kBoxTable = 0x10,
    kBoxCell = 0x20,
    kBoxCellStart = 0x40,        // the cell's content starts here (top border drawn)
    kBoxCellEnd = 0x80,          // the cell's content ends here (bottom border drawn)
    kBoxFirstRowPart = 0x100,    // cell box in the first row part of its table box
    kBoxRowEnd = 0x200,          // holds a row's end-of-row paragraph
    kBoxCoveredCell = 0x400,     // covered by a vertical merge: laid out, never painted or hit
    kBoxTableFirstPart = 0x800,  // first part of its table
    kBoxTableLastPart = 0x1000,  // last part of its table
    kBoxKeepShapes = 0x2000,     // on a page: a restore keeps the shapes placed since
    kBoxFooter = 0x4000,
    kBoxRepeatsHeader = 0x8000,  // on a page: holds a continued table that repeats header rows
    kBoxDropCap = 0x10000,
    kBoxRetired = 0x20000,  // on a page: dropped by an edit, given back later (TDoc::RetirePages)
};

// What TBox::Paginate and TBox::LayOut report: one byte of these bits.
enum TLayoutResult : uint8_t {
    kLayoutNothing = 0x1,       // nothing could be placed
    kLayoutShapeRestart = 0x2,  // a floating shape was placed: lay the page out again
    kLayoutAll = 0x4,           // the whole range was placed
    kLayoutPart = 0x8,          // something was placed and the box is full; the rest remains
    kLayoutPageBreak = 0x10,
    kLayoutColumnBreak = 0x20,
    kLayoutSectionBreak = 0x40,
};
inline constexpr uint8_t kLayoutBreaks = kLayoutPageBreak | kLayoutColumnBreak | kLayoutSectionBreak;

inline constexpr uint8_t kNoStory = 255;
inline constexpr uint8_t kOutsideHit = 255;
inline constexpr int32_t kUnlimitedHeight = 0x7FFFFFFF;
inline constexpr int32_t kNoCellEdge = 0x3FFFFFFF;

// Shared values of the view that device rectangles and the room for line
// numbers use: the side of a table's move handle, and the width of one digit
// of the line-number format (painting measures it once it draws line numbers).
inline constexpr int32_t kTableHandleSize = 12;  // pixels
extern int32_t LineNumberDigitWidth;             // pixels

// A set of stories (0 main text, 1 footnotes, 2 endnotes, 3 headers and
// footers) as bits 1 << story; the empty set means every story.
using TStorySet = uint8_t;
inline constexpr TStorySet StoryBit(uint8_t story) { return TStorySet(story < 8 ? 1u << story : 0); }

class TBox : public TList {
public:
    ~TBox() override;
    TBox(const TBox&) = delete;
    TBox& operator=(const TBox&) = delete;
    // A table makes a box per cell and row: blocks without a heap header
    // (foundation/small_blocks.h).
    static void* operator new(size_t n) { return AllocateSmallBlock(n); }
    static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }

    TDoc* Doc = nullptr;
    uint32_t Flags = 0;
    const TBoxKind Kind;
    uint8_t Story = kNoStory;
    // Written by hit testing: the nesting depth below the box tested when
    // the last point tested fell inside the box, else kOutsideHit.
    uint8_t Depth = 0;
    uint8_t Column = kNoStory;  // column number; 255 for one column or a draft view
    TBox* Parent = nullptr;
    TBox* Page = nullptr;  // the root page; none for a page
    TList Lines;           // TLine items of a text box; kept when the box is reused
    TRect Bounds;
    TRect DeviceBounds;
    int32_t MaxHeight = kUnlimitedHeight;
    TRect Insets;
    TRect DeviceInsets;
    uint16_t RuleHeight = 0;       // a region of several columns: the rule between them
    uint16_t ColumnAllowance = 0;  // a column: extra height granted below its last line
    int32_t ContentHeight = 0;     // inside the insets, where the next line goes
    // A page: its page number from 0; a cell box: the cell in its row (-1
    // the row-end box); a table box: the table's first paragraph.
    int32_t Index = 0;
    // Snapshot stamps (see TPage::PushSnapshot): when the box was made, and
    // the newest snapshot of its page that already records its state.
    uint64_t MadeStamp = 0;
    uint64_t SavedStamp = 0;

    // ---- the page's snapshots ----
    // Called before the line list, the children, Bounds.Bottom or
    // ContentHeight change: the page's newest snapshot records the box's
    // state once, the first time it changes after the snapshot was taken.
    inline void WillChange();

    // ---- making and giving back ----
    // A box of the kind from its pool (or a new one) under the parent, with
    // its state cleared. The caller adds it to the parent's list.
    static TBox* Acquire(TBox& parent, TBoxKind kind);
    // Detaches the lines, releases the children and returns the box to its
    // pool. The box must already be out of its parent's list.
    void Release();
    void ReleaseChildren();

    // ---- children and lines ----
    int32_t ChildCount() const { return Count; }
    TBox* Child(int32_t i) const { return ItemAs<TBox>(i); }
    void AddChild(TBox* child) {
        WillChange();
        Add(child);
    }
    void InsertChild(int32_t i, TBox* child) {
        WillChange();
        Insert(i, child);
    }
    void AddLine(TLine* line);
    TLine* LineAt(int32_t i) const { return Lines.ItemAs<TLine>(i); }
    int32_t Height() const { return Bounds.Height(); }
    int32_t Width() const { return Bounds.Width(); }

    // ---- tree navigation (ancestors through Parent) ----
    TBox* ColumnBox();  // nearest ancestor-or-self column
    // The column's child of that story, made (a story box as wide as the
    // column, with its side insets) and appended when missing; none
    // without a column.
    TBox* StoryBox(uint8_t story);
    TBox* StoryContainer();
    TBox* EnclosingCell();
    TBox* EnclosingTable();
    bool HasAncestor(const TBox* other) const;
    bool InFooter() const;  // the box or an ancestor is a footer box
    bool IsEmpty() const;   // no line in the box or its descendants
    TLine* FirstLine(TStorySet stories = 0) const;
    TLine* LastLine(TStorySet stories = 0) const;
    int32_t LineCount(TStorySet stories = 0) const;
    // The lines of the tree in order, added to the list.
    void CollectLines(TStorySet stories, TList& into) const;

    // ---- questions about the box (box_queries.cpp) ----
    // Empty, no region above its region on the page, and the first child of
    // each box up to its column (a cell box: no other cell of its parent
    // starts higher).
    bool IsAtTopOfPage() const;
    // Every line of the tree's boxes of those stories has its paragraph
    // within the range's paragraphs.
    bool LinesWithinRows(TStorySet stories, const TDocRange& range) const;
    // Smallest index among the box's lines of paragraph i's story of a line
    // of paragraph i; kUnlimitedHeight when none.
    int32_t FirstLineOfPar(int32_t i) const;
    TSection* SectionOfBox() const;   // of the paragraph of the tree's first line
    int32_t LineNumberWidth() const;  // device pixels left of the text for line numbers
    // Width for the lines of paragraph i: the inner width in print layout
    // and in tables, else the section's text width (draft) or the window's
    // (draft wrapped to the window).
    int32_t TextWidth(int32_t i) const;
    // Shading of the enclosing cell (lightened for inactive text); none
    // (0xFF000000) outside cells and for the row-end box.
    int32_t CellShading() const;
    bool CellSelected() const;
    // The box of the tree nearest the device point (relative to this box),
    // among boxes with lines (any box with anyBox); records Depth on each
    // visited box.
    TBox* BoxAtPoint(int32_t x, int32_t y, TStorySet stories, bool anyBox);
    // Depth of the nearest ancestor-or-self that contains the last hit point.
    int32_t HitDepth() const;
    // DeviceBounds, DeviceInsets and the table and cell device values of
    // the whole tree at the document's zoom.
    void UpdateDeviceRects();

    // ---- pagination (box_paginate.cpp, box_table.cpp) ----
    // Lays the range into this container box (a story box, a cell, a header
    // or footer box, a note area), making text, table and cell boxes, and
    // advances the range's start past what was placed. TLayoutResult bits.
    uint8_t Paginate(TDocRange& range);
    // Whether paragraph i keeps with the next one (tables: by their rows).
    bool IsKeptWithNext(int32_t i);
    // Links the rows and, when links, the fitted width or a changed flag say
    // so, recomputes their edges, merges and resolved grid-line widths.
    static void PrepareTableRows(TDoc& doc, int32_t width, TList& rows);
    static void DistributeRowWidths(TDoc& doc, TList& rows, int32_t width, bool keepWidths);

    // ---- filling a text box (box_fill.cpp) ----
    // Fills this text box with the lines of the range (the rest of one
    // paragraph in practice): spacing, breaks, keep rules, widows and
    // orphans, footnotes, line numbers and drop caps. TLayoutResult bits;
    // the range's start advances to the first position not placed.
    uint8_t LayOut(TDocRange& range);
    // Last child of its story box, which is last in its column, whose region
    // is the page's last child or followed only by a footer box.
    bool IsLastOnPage() const;
    // The last line placed before, in the box's story container and story,
    // belongs to a table paragraph.
    bool FollowsTable() const;

    // ---- coordinates ----
    // Adds the top-left corners of the box and its ancestors below the
    // ancestor (none: up to the root).
    TPoint OffsetToAncestor(TPoint p, const TBox* ancestor) const;
    TPoint DeviceOffsetToAncestor(TPoint p, const TBox* ancestor) const;
    TPoint PointToPage(TPoint p) const { return OffsetToAncestor(p, Page); }
    // Device point in the view of a device point inside the box.
    TPoint PointToDoc(int32_t x, int32_t y) const { return DeviceOffsetToAncestor({x, y}, nullptr); }
    TPoint DocOrigin() const { return PointToDoc(0, 0); }

    // ---- stacking the children ----
    void StackTop();
    void StackStoryChildren();  // only children of stories 0 and 3
    void StackCenter();
    void StackBottom();

    // ---- growing ----
    // The one way a box grows: makes room for the child to grow by amount,
    // asking the box's own parent for the rest. Fails when the box cannot
    // grow that far unless forced; forced, it grants what MaxHeight leaves.
    bool GrowChild(TBox& child, int32_t amount, bool force, int32_t& granted);

    // ---- painting (box_paint.cpp) ----
    // Paints the box and its descendants into dc with the box's top-left
    // corner at device (x, y): the back buffer on the screen, else the
    // output device. A non-empty selection asks for a partial repaint: only
    // the lines of text boxes around its ranges are painted, and the area
    // repainted grows the document's changed-area region.
    void Paint(HDC dc, int32_t x, const TCompoundFragment* selection, int32_t y);
    // The lines of a text box that lie within 5 pixels of the clip
    // rectangle (all of them for output), or the lines at the given indexes
    // of the box's line list, in the document's current paint layers.
    void PaintLines(HDC dc, int32_t x, int32_t y, const std::vector<int32_t>* lines);
    // A cell box: its rectangle joins the highlight when the cell is
    // selected; its shading fills it.
    void PaintCellBackground(HDC dc, int32_t x, int32_t y);
    // A table box: the borders of its cells (or gridlines), each grid line
    // stretch painted once in the border that wins there.
    void PaintTableBorders(HDC dc, int32_t x, int32_t y);
    // A footnote or endnote box: the separator bar in its top inset.
    void PaintNoteSeparator(HDC dc, int32_t x, int32_t y);
    // A region: the rules between its columns.
    void PaintColumnRules(HDC dc, int32_t x, int32_t y);

protected:
    explicit TBox(TBoxKind kind) : Kind(kind) {}
    // Clears what a reused box must not carry over.
    virtual void Reset();
    static TBox* Make(TBoxKind kind);
    // A table child about to grow by amount moves below the wrapping
    // shapes of the page (not anchored in tables) that its cells would
    // meet: the distance is added to its top inset and to the amount.
    int32_t MoveTableBelowShapes(TBox& table, int32_t amount);

private:
    bool InStories(TStorySet stories) const { return !stories || Story == kNoStory || (stories & StoryBit(Story)); }
    void DetachLines();
};

// A range kept by paragraph and offset alone, without the page and line
// that a TDocPos caches for layout: a table makes a cell box per cell and
// row, each with two ranges. It reads and converts as a TDocRange.
struct TCellRange {
    struct TPos {
        int32_t Par = 0;
        int32_t Offset = 0;
        operator TDocPos() const {  // NOLINT(google-explicit-constructor)
            TDocPos pos;
            pos.Par = Par;
            pos.Offset = Offset;
            return pos;
        }
    };
    TPos Start;
    TPos End;

    TCellRange() = default;
    TCellRange(const TDocRange& r)  // NOLINT(google-explicit-constructor)
        : Start{r.Start.Par, r.Start.Offset}, End{r.End.Par, r.End.Offset} {}
    operator TDocRange() const { return {Start, End}; }  // NOLINT(google-explicit-constructor)
};

class TCellBox final : public TBox {
public:
    TCellBox() : TBox(kKindCellBox) {}

    TCellRange Range;            // the cell's content: its first paragraph to its cell-end paragraph's end
    TTableCell* Cell = nullptr;  // the cell record in Row
    int32_t MergeLastRow = 0;    // a vertically merged cell: the last row it covers
    TTableRow* Row = nullptr;    // the row this part starts in
    TCellRange RowRange;         // the range of that row

    // Picks the stacking of the content by the cell's vertical alignment:
    // 1 centre, 2 bottom, anything else top. A box without children stays.
    void ApplyCellAlignment();
    // Left and right edge of the cell: the previous cell's right edge (the
    // row's left edge for cell 0) and the cell's own; kNoCellEdge for both
    // for the row-end box.
    void CellEdges(int32_t& left, int32_t& right) const;

protected:
    void Reset() override;
};

class TTableBox final : public TBox {
public:
    TTableBox() : TBox(kKindTableBox) {}

    TRect CellBounds;  // around the cell boxes (cells proper only)
    TRect DeviceCellBounds;
    TRect MoveHandle;  // first part only, device
    TRect SizeHandle;  // last part only, device
    int32_t HeaderRows = 0;
    int32_t HeaderBottom = 0;  // where the header rows end in the first part
    int32_t HeaderLastPar = 0;

protected:
    void Reset() override;
};

class TPage final : public TBox {
public:
    TPage();
    ~TPage() override;

    // A page of the document from the page pool (or a new one), cleared.
    static TPage* Acquire(TDoc& doc);

    TSection* Section = nullptr;
    TField* HeaderField = nullptr;
    TField* FooterField = nullptr;
    TBox* HeaderBox = nullptr;
    TBox* FooterBox = nullptr;
    int32_t NextFootnote = 0;
    int32_t NextEndnote = 0;
    // Note text referenced on this or earlier pages and not yet placed.
    std::unique_ptr<TCompoundFragment> PendingFootnotes;
    std::unique_ptr<TCompoundFragment> PendingEndnotes;
    TList Shapes;          // TShape items placed on the page, in placing order
    TList DeferredShapes;  // shapes whose anchors must start on the next page
    int32_t HiddenTop = 0;
    std::vector<TRect> ShapeRects;  // in Shapes order, as placed on this page
    // Layout states to go back to when a try of pagination fails; the top
    // is the last.
    std::vector<std::unique_ptr<TBoxSnapshot>> Snapshots;
    uint64_t SnapshotStamp = 0;  // the top snapshot's stamp; 0 without one

    // ---- snapshots ----
    // Saves the note numbers, the pending notes and the shapes, and from
    // then on each box's line count, bottom and content height before the
    // box first changes (TBox::WillChange), so that a snapshot costs what
    // the try changes, not the size of the page. Callers pair them: push,
    // try, restore on failure, pop.
    void PushSnapshot();
    // Goes back to the top snapshot and keeps it: line lists are cut back
    // (the dropped lines lose their box) and boxes made since are released.
    void RestoreSnapshot();
    // Removes the top snapshot, keeping the layout: what it recorded passes
    // to the snapshot below.
    void PopSnapshot();
    // Removes the snapshot from the stack, like PopSnapshot, and gives it back.
    void DropSnapshot(TBoxSnapshot* snapshot);
    TBoxSnapshot* TopSnapshot() const { return Snapshots.empty() ? nullptr : Snapshots.back().get(); }
    // Records the box's state in the top snapshot (TBox::WillChange).
    void SaveBoxState(TBox& box);

    // ---- page questions (box_queries.cpp) ----
    // The larger of the section's top margin and the header box's bottom.
    int32_t HeaderBottom() const;
    // The larger of the bottom margin and the page height less the footer
    // box's top.
    int32_t FooterSpace() const;
    // Each shape's rectangle gets the offsets of the inner box it was placed
    // against, which it then forgets; ShapeRects becomes a copy of the
    // shapes' rectangles in Shapes order.
    void MakeShapeRectsPageRelative();
    // Number of lines before the line in the page's boxes that are, like
    // the line's box, header or footer boxes (or not).
    int32_t LineOrdinal(const TLine& line) const;
    // Footnote or endnote text referenced so far still waits to be placed.
    bool NotesPending() const;

    // ---- a header or footer edited on this page (document/layout/doc_header_footer.cpp) ----
    // Lays the page's header box (field is HeaderField) or footer box out
    // again with this page's field results, stacked to the top or bottom;
    // the edited text keeps its lines on this page.
    void RelayoutHeaderFooter(TField* field);
    // Gives back the children of the header or footer box whose field is the
    // one being edited.
    void ClearEditedHeaderFooter();

    // ---- painting the page as a whole (box_paint.cpp) ----
    // (x, y) is the page's top-left corner in the device context.
    // The margins around the text area in the colour scheme's margin colour.
    void ShadeMargins(HDC dc, int32_t x, int32_t y);
    // Dotted guides just outside the text area.
    void PaintTextBoundaries(HDC dc, int32_t x, int32_t y);
    // While headers and footers are edited: dotted lines around the header
    // and footer areas and their labels.
    void PaintHeaderFooterFrame(HDC dc, int32_t x, int32_t y);
    // The label of the page's header (footer) area: "Header", "First Page
    // Header", "Odd Page Header" ..., with several sections "Section %d %s";
    // sameAsPrevious tells that the text shown is an earlier section's.
    std::u16string HeaderFooterLabel(bool footer, bool& sameAsPrevious) const;
    // The move and size handles of the table under the mouse.
    void PaintTableHandles(HDC dc, int32_t x, int32_t y);
    // Which floating shapes PaintShapes paints.
    enum TShapePass : uint8_t { kShapesBehind = 0, kShapesInFront = 1, kShapesSelection = 2 };
    // The page's shapes of one story group (headers and footers, or the
    // rest) behind or in front of the text; kShapesSelection: the frames
    // and handles of the selected shapes. partial: a partial repaint, whose
    // changed area takes what is painted.
    void PaintShapes(HDC dc, int32_t x, int32_t y, TShapePass pass, bool headerFooter, bool partial);
    // The anchor mark's rectangle for the page in page device coordinates
    // (TDoc::AnchorMark), or none when no mark stands on this page.
    void PlaceAnchorMark();
    // The anchor symbol, drawn by inverting, where PlaceAnchorMark put it.
    void PaintAnchorMark(HDC dc, int32_t x, int32_t y);
    // A page repeating a table's header rows borrows the shapes anchored in
    // those rows from the table's first page for the paint; Return gives
    // them back.
    void BorrowHeaderRowShapes();
    void ReturnHeaderRowShapes();
    // The text area of the page (twips): from the header's bottom (or the
    // top margin) to the footer's top (or the bottom margin), between the
    // side margins; the whole height when white space is hidden or headers
    // and footers are edited.
    TRect TextArea() const;

    // Shapes borrowed for the paint with the offset (twips) they moved by.
    struct TBorrowedShape {
        TShape* Shape = nullptr;
        int32_t DX = 0;
        int32_t DY = 0;
        TRect Saved;  // the shape's own rectangle, put back afterwards
    };
    std::vector<TBorrowedShape> BorrowedShapes;

protected:
    void Reset() override;
};

// Bits of the view's option word (PaintOptions, line_paint.h) that box
// painting reads: the table gridlines and the text boundaries are shown.
inline constexpr uint32_t kPaintTableGridlines = 0x4;
inline constexpr uint32_t kPaintTextBoundaries = 0x20;
// The anchor mark of a selected floating shape, device pixels.
inline constexpr int32_t kAnchorMarkWidth = 14;
inline constexpr int32_t kAnchorMarkHeight = 16;
// The selection frame around a selected floating shape and its sizing
// handles, device pixels.
inline constexpr int32_t kShapeSelectionMargin = 2;
inline constexpr int32_t kShapeHandleSize = 7;

inline void TBox::WillChange() {
    TBox* root = Kind == kKindPage ? this : Page;
    if (!root || root->Kind != kKindPage) return;
    auto* page = static_cast<TPage*>(root);
    if (SavedStamp < page->SnapshotStamp) page->SaveBoxState(*this);
}

// The page holding a placed line (its box's page); none for a line that is
// not in a box.
TPage* PageOfLine(const TLine* line);

// For tests: while on, every snapshot also saves the whole tree as it is
// taken, and every restore compares the tree with it (what a restore must
// give back: each box then present and still in the tree with its line
// count, bottom and content height, and no box made since). The number of
// restores compared and of those that differed, and the first difference.
void SetSnapshotChecking(bool on);
int32_t SnapshotRestoresChecked();
int32_t SnapshotRestoresDiffering();
std::string FirstSnapshotDifference();

// The free pools, for tests and for the shutdown.
int32_t BoxPoolSlots(TBoxKind kind);
int32_t BoxPoolFreeCount(TBoxKind kind);
// Frees every free box of the pools and shrinks them to 32 slots.
void ShutdownBoxPools();

}  // namespace vlx
