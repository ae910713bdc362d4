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
#include <vector>

#include "foundation/geometry.h"
#include "foundation/list.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TField;
class TBoxSnapshot;
class TLine;
class TSection;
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
};

inline constexpr uint8_t kNoStory = 255;
inline constexpr int32_t kUnlimitedHeight = 0x7FFFFFFF;
inline constexpr int32_t kNoCellEdge = 0x3FFFFFFF;

// A set of stories (0 main text, 1 footnotes, 2 endnotes, 3 headers and
// footers) as bits 1 << story; the empty set means every story.
using TStorySet = uint8_t;
inline constexpr TStorySet StoryBit(uint8_t story) { return TStorySet(story < 8 ? 1u << story : 0); }

class TBox : public TList {
public:
    ~TBox() override;
    TBox(const TBox&) = delete;
    TBox& operator=(const TBox&) = delete;

    TDoc* Doc = nullptr;
    uint32_t Flags = 0;
    const TBoxKind Kind;
    uint8_t Story = kNoStory;
    uint8_t Depth = 0;          // nesting depth, written by hit testing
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
    int32_t HitDX = 0;
    int32_t HitDY = 0;
    // A page: its page number from 0; a cell box: the cell in its row (-1
    // the row-end box); a table box: the table's first paragraph.
    int32_t Index = 0;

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
    void AddChild(TBox* child) { Add(child); }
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

protected:
    explicit TBox(TBoxKind kind) : Kind(kind) {}
    // Clears what a reused box must not carry over.
    virtual void Reset();
    static TBox* Make(TBoxKind kind);

private:
    bool InStories(TStorySet stories) const { return !stories || Story == kNoStory || (stories & StoryBit(Story)); }
    void DetachLines();
};

class TCellBox final : public TBox {
public:
    TCellBox() : TBox(kKindCellBox) {}

    TTableCell* Cell = nullptr;  // the cell record in Row
    int32_t MergeLastRow = 0;    // a vertically merged cell: the last row it covers
    TTableRow* Row = nullptr;    // the row this part starts in

    // Picks the stacking of the content by the cell's vertical alignment:
    // 1 centre, 2 bottom, anything else top. A box without children stays.
    void ApplyCellAlignment();
    // Left and right edge of the cell: the previous cell's right edge (the
    // row's left edge for cell 0) and the cell's own; kNoCellEdge for both
    // for the row-end box.
    void CellEdges(int32_t& left, int32_t& right) const;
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

    // ---- snapshots ----
    // Saves each box's line count, bottom and content height, the note
    // numbers, the pending notes and the shapes. Callers pair them: push,
    // try, restore on failure, pop.
    void PushSnapshot();
    // Goes back to the top snapshot and keeps it: line lists are cut back
    // (the dropped lines lose their box) and boxes made since are released.
    void RestoreSnapshot();
    void PopSnapshot();
    // Removes the snapshot from the stack and gives it back.
    void DropSnapshot(TBoxSnapshot* snapshot);

protected:
    void Reset() override;
};

// The free pools, for tests and for the shutdown.
int32_t BoxPoolSlots(TBoxKind kind);
int32_t BoxPoolFreeCount(TBoxKind kind);
// Frees every free box of the pools and shrinks them to 32 slots.
void ShutdownBoxPools();

}  // namespace vlx
