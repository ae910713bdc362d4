#pragma once
// One call of TBox::LayOut: the state that lives while a range is filled
// into a text box. Internal to the layout (box_fill.cpp).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/layout/box.h"
#include "document/position.h"

namespace vlx {

class TBoxSnapshot;
class TCompoundFragment;
class TDoc;
class TLine;
class TPage;
class TPar;
class TShape;
class TWrapContext;

// The working flags of one call.
enum TFillFlags : uint16_t {
    kFillTopOfPage = 0x1,  // cleared after the first placed line
    kFillStop = 0x2,
    kFillPlaceAnyway = 0x4,  // the line goes without its space after at the page bottom
    kFillLoneSectionBreak = 0x8,
    kFillOrphanCheck = 0x10,
    kFillWidowCheck = 0x20,
    kFillFormatted = 0x40,  // the paragraph was formatted in this call
    kFillNoSeparatorRoom = 0x80,
    kFillInCell = 0x100,
};

// Room above a column's footnotes for the separator line.
inline constexpr int32_t kSeparatorHeight = 270;

// The fragment holds a range that is not collapsed.
bool HasPendingNotes(const TCompoundFragment* notes);
// Adds the text ranges of the notes of one kind (0 footnotes, 1 endnotes)
// whose reference marks end in the line.
void CollectLineNoteTexts(const TDoc& doc, const TLine& line, uint8_t noteKind, std::vector<TDocRange>& texts);

// A page's rectangle of a placed floating shape: its rectangle, made
// page-relative when it is still relative to the inner box it was placed
// against.
TRect ShapeRectOnPage(const TShape& shape, const TPage& page);

// While an object of this class lives, box layout places no further
// floating shape on a page: the last build of a page whose shape restarts
// ran out keeps the shapes the page has and lays the text around them.
class TShapePlacementHold final {
public:
    TShapePlacementHold();
    ~TShapePlacementHold();
    TShapePlacementHold(const TShapePlacementHold&) = delete;
    TShapePlacementHold& operator=(const TShapePlacementHold&) = delete;

private:
    bool Was;
};

class TBoxFiller final {
public:
    TBoxFiller(TBox& box, TDocRange& range);
    ~TBoxFiller();  // pops every snapshot the call left
    TBoxFiller(const TBoxFiller&) = delete;
    TBoxFiller& operator=(const TBoxFiller&) = delete;

    // Fills the box; the TLayoutResult bits.
    uint8_t Run();

private:
    void LayOutPar();
    void ResolveSpacing(int32_t p, int32_t& before, int32_t& after);
    // The exclusions of the box (its drop caps) with the formatting start
    // at the box's content height; none when there are none.
    TWrapContext* Exclusions();
    TRect InnerRect(const TRect& r) const;
    // The areas the page's floating shapes keep clear in this box, added
    // to the exclusions; in a cell, the lowest bottom of its shapes.
    void AddShapeExclusions(TWrapContext& wrap);
    // Adds to places the places in the page's list of the shapes that the
    // cell's paragraphs anchor, in the list's order.
    void CellShapePlaces(std::span<const TPar* const> pars, std::vector<int32_t>& places) const;
    // Adds the areas the shape keeps clear in the box (origin: the box's
    // top-left on the page).
    void AddShapeArea(TWrapContext& wrap, TShape& shape, TPoint origin);
    // Whether a paragraph of the cell anchors a shape.
    bool CellAnchorsShapes() const;
    // Places the floating shapes anchored in the line that are not on the
    // page yet; true when one was placed (the page is then laid out again).
    bool PlaceAnchoredShapes(TPar& par, const TLine& line, bool lastLine);
    void PlaceShape(TShape& shape, const TLine& line);
    void FormatPar(TPar& par, int32_t fromLine);
    // Formats again what changed since the lines from first were made.
    void RefreshLines(TPar& par, int32_t first, bool formatted);
    void PlaceLines(TPar& par, int32_t p, int32_t from, int32_t first, int32_t last);
    bool IsLoneSectionBreak(const TPar& par) const;
    void PlaceLoneSectionBreak(TPar& par, TLine& line);
    bool IsPageEndingLine(const TLine& line) const;
    void AdvancePast(const TPar& par, int32_t p, const TLine& line);
    bool MakeDropCapBox(TPar& par);
    int32_t LineNumberOf(const TPar& par, int32_t p, const TLine& line) const;
    const TLine* PreviousNumberedLine(const TPar& par, int32_t p, const TLine& line) const;
    // Adds the line's footnote texts to the page's pending notes and lays
    // them into the column's footnote box. False when nothing of them fits:
    // the page is then back as before the line (at the top of the page:
    // only the notes are taken back).
    bool PlaceFootnotes(const TLine& line, bool atTop, TBoxSnapshot*& lineSnapshot);
    // True when some note text was placed.
    bool LayOutPendingNotes(TBox& notes);
    bool NumberingApplies();
    bool HasNotes() const;
    // Every main-text line of the page belongs to paragraph p's row.
    bool PageLinesWithinRow(int32_t p);
    bool Grow(int32_t amount, bool force);
    int32_t InnerHeight() const;
    void PushSnapshot(TBoxSnapshot*& slot);
    void DropSnapshot(TBoxSnapshot*& slot);
    // Back to the slot's snapshot (dropping newer ones), which then goes.
    void RestoreSnapshot(TBoxSnapshot*& slot);

    TBox& Box;
    TDoc& Doc;
    TPage* Page;
    TDocRange& Range;
    const TDocRange Given;
    uint8_t Result = 0;
    uint16_t Flags = 0;
    bool Draft = false;
    bool HeaderFooter = false;
    bool InRowEndOrCoveredCell = false;
    bool Balancing = false;
    bool Numbering = false;
    int32_t Width = 0;      // the text width of the range
    int32_t LineWidth = 0;  // of the current paragraph
    // In a cell: the paragraphs of the cell of the range's first paragraph
    // (CellPar), found when the shapes of the page first ask for them.
    int32_t CellPar = -1;
    TDocRange CellRange{};
    bool CellRangeFound = false;
    int32_t ShapeBottom = 0;  // in a cell: the lowest bottom of its shapes (box coordinates)
    size_t SnapshotDepth = 0;
    // What the lines keep clear of, gathered on the first ask; none when
    // there was nothing (no shape on the page, no drop cap in the box).
    std::unique_ptr<TWrapContext> Wrap;
    bool WrapGathered = false;
};

}  // namespace vlx
