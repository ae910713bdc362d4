#pragma once
// TRuler: the horizontal ruler above a document window's view and the
// vertical one at its left. A ruler shows the page band with its margins, a
// scale in the user's measurement unit and, on the horizontal ruler, the
// indents, tab stops, column gaps and table cells at the caret; dragging its
// markers, clicking to add a tab stop and double-clicking edit the document.
//
// The ruler keeps a snapshot of the document state it last painted
// (TRulerSnapshot); Refresh builds a new one after every caret move or edit
// and paints only when it differs. Painting goes to the shared back buffer
// at the ruler's own client coordinates and is copied to the ruler in one
// block.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/geometry.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

class TDoc;
class TDocForm;

// ---- metrics, scaled to the screen once (ScaleRulerMetrics)
struct TRulerMetrics {
    int32_t BandTop = 5;  // also the length of half-step ticks
    int32_t BandHeight = 13;
    int32_t Edge = 3;  // gap between a margin area and the text area; default tab marks
    int32_t MinSubdivision = 6;
    int32_t DefaultTabMinimum = 10;
    int32_t ColumnStrip = 2;
    int32_t GripSize = 7;
    int32_t EdgeTolerance = 3;  // how near a margin's edge a press grabs it
    int32_t LineWidth = 1;
    int32_t MarkWidth = 2;  // ticks that are no half steps
    int32_t IndentMarkerWidth = 9;
    int32_t IndentMarkerHeight = 8;
    int32_t FirstLineMarkerTop = 2;
    int32_t LeftMarkerBoxHeight = 6;
    int32_t TabGlyphWidth[5] = {6, 8, 6, 8, 2};
    int32_t TabGlyphHeight[5] = {6, 6, 6, 6, 6};
    int32_t Scale = 0;  // the dots per inch the metrics were scaled for; 0 not yet
};
const TRulerMetrics& RulerMetrics();
// Scales the metrics and the tab glyphs to the screen's dots per inch.
void ScaleRulerMetrics();
// The column of a tab glyph that stands on the stop's position.
int32_t TabGlyphAnchor(int32_t kind);

// ---- the scale
struct TRulerScale {
    int32_t MajorStep = 100;  // the numbered step in the unit x 100
    int32_t Subdivisions = 4;
};
// The scale of a unit (0 cm .. 4 mm) when 1440 twips are pixelsPerInch
// pixels: the base step doubles while the numbers would stand closer than
// the unit's spacing, the subdivisions fall while they would be narrower
// than the smallest subdivision.
TRulerScale RulerScaleFor(int32_t unit, int32_t pixelsPerInch);
// Whether the unit's half step has a longer tick (cm, inches, mm).
bool UnitHasHalfStepTick(int32_t unit);

// ---- snapping
// The value snapped to half a subdivision of the user's unit, then to keep
// or one of the count extra values (kUndefined32 entries skipped) when it
// lies closer to the value than both 96 twips and the rounded value. With
// altAllowed and the Alt key down the value comes back unchanged.
int32_t SnapToRulerGrid(int32_t value, int32_t keep, const int32_t* extra, int32_t count, bool altAllowed);

// ---- the tab kind of new stops (0 left, 1 centre, 2 right, 3 decimal, 4 bar)
uint8_t& SelectedTabKind();
// The next kind (4 wraps to 0); repaints the rulers of every open document.
void CycleTabKind();

// The command a double-click runs (260 page settings, 9000 paragraph,
// 15600 columns, 16000 table properties, 209100 tabs with the position in
// twips as its parameter, or kUndefined32). Not set: the command system's.
using TRulerCommandHook = std::function<void(int32_t id, int32_t position)>;
TRulerCommandHook& RulerCommandHook();

// ---- what a ruler last painted
inline constexpr int32_t kRulerMaxCells = 64;
struct TRulerSnapshot {
    // The selection's indents and tab table (0x8000 where the selected
    // paragraphs differ) and those of its first paragraph.
    int16_t FirstIndent = 0;
    int16_t LeftIndent = 0;
    int16_t RightIndent = 0;
    int16_t TabTable = 0;
    int16_t FirstParFirstIndent = 0;
    int16_t FirstParLeftIndent = 0;
    int16_t FirstParRightIndent = 0;
    int16_t FirstParTabTable = 0;
    int32_t Page = 0;
    TRect PageRect;    // view pixels
    int32_t Zoom = 0;  // 0: no snapshot yet
    TRect View;        // the window's view rectangle, client pixels
    int32_t Scroll = 0;
    TPoint RulerOrigin;  // the ruler's place in the window
    // The caret page's page record (margins exchanged on an even page of
    // mirrored margins), twips.
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t MarginLeft = 0;
    int32_t MarginRight = 0;
    int32_t MarginTop = 0;
    int32_t MarginBottom = 0;
    int32_t HeaderDistance = 0;
    int32_t FooterDistance = 0;
    uint8_t Mirrored = 0;
    uint8_t EvenPage = 0;
    int32_t Unit = 0;
    int32_t DefaultTab = 720;
    uint8_t HeaderFooter = 0;  // 0 none, 1 a header is edited, 2 a footer
    uint8_t HideWhiteSpace = 0;
    uint8_t Draft = 0;
    uint8_t TabsOff = 0;  // the caret stands at a row's end mark
    int32_t TextWidth = 0;
    // The caret section's columns (count 1 while a header or footer is
    // edited) and the caret's column, -1 outside multi-column text.
    int32_t ColumnCount = 1;
    uint8_t EqualColumns = 1;
    int32_t Column = -1;
    int32_t ColumnLeft[kRulerMaxCells] = {};
    int32_t ColumnWidth[kRulerMaxCells] = {};
    // The caret row's cell edges, twips from the column's left, ended by
    // kUndefined32; the caret cell's reference offsets.
    int32_t CellEdges[2 * kRulerMaxCells + 1] = {};
    int32_t ReferenceLeft = 0;
    int32_t ReferenceRight = 0;

    bool operator==(const TRulerSnapshot&) const = default;
};

// The rectangles a paint computes, ruler pixels.
struct TRulerGeometry {
    TRect Band;
    TRect Leading;  // left or top margin area
    TRect Text;
    TRect Trailing;
    TRect TabBand;
    int32_t C = 0;  // the caret column's left offset, pixels
    int32_t C2 = 0;
    int32_t ColumnWidth = 0;  // twips
    TRect Cells[kRulerMaxCells];
    int32_t CellCount = 0;
    TRulerScale Scale;
};

// Hit codes of TRuler::HitTest.
enum TRulerHit : int32_t {
    kRulerNone = 0,
    kRulerSelector = 1,
    kRulerLeftMargin = 2,
    kRulerLeftMarginEdge = 3,
    kRulerText = 4,
    kRulerRightMarginEdge = 5,
    kRulerRightMargin = 6,
    kRulerFirstIndent = 7,
    kRulerLeftIndent = 8,
    kRulerLeftIndentWithFirst = 9,
    kRulerRightIndent = 10,
    kRulerTabStop = 11,
    kRulerTabBand = 12,
    kRulerTopMargin = 13,
    kRulerTopMarginEdge = 14,
    kRulerBottomMargin = 15,
    kRulerBottomMarginEdge = 16,
    kRulerColumnGap = 17,
    kRulerGapLeftEdge = 18,
    kRulerGapBody = 19,
    kRulerGapRightEdge = 20,
    kRulerTableCell = 21,
};

// The drag under way.
enum TRulerDrag : uint8_t {
    kRulerDragNone = 0,
    kRulerDragMargin = 1,
    kRulerDragIndent = 2,
    kRulerDragTab = 3,
    kRulerDragColumnSpacing = 4,
    kRulerDragColumnMove = 5,
};

struct TRulerDragState {
    uint8_t Kind = kRulerDragNone;
    int32_t Code = 0;  // the hit code that started it
    int32_t Index = 0;
    int32_t Start = 0;  // twips
    int32_t Value = 0;  // twips
    // Indent drags: the three indents at the start and now.
    int32_t StartFirst = 0, StartLeft = 0, StartRight = 0;
    int32_t First = 0, Left = 0, Right = 0;
    // Tab drags.
    uint32_t StopWord = 0;
    bool Remove = false;
    // Column drags: the gap's two columns (left offset and width) at the
    // start and now, twips.
    int32_t LeftX = 0, LeftWidth = 0, RightX = 0, RightWidth = 0;
    int32_t NowLeftWidth = 0, NowRightX = 0, NowRightWidth = 0;
    int32_t GrabOffset = 0;  // pixels between the press and the dragged edge
};

class TRuler : public TCustomControl {
public:
    explicit TRuler(TComponent* owner);
    ~TRuler() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The control's paint: the snapshot it holds (a fresh one when none).
    void Paint() override;
    // A fresh snapshot; paints when it differs from the one held.
    void Refresh();
    // Builds the snapshot of the document's state now.
    void BuildSnapshot(TRulerSnapshot& s) const;
    // Computes the rectangles of the held snapshot.
    void ComputeGeometry();
    // Paints the held snapshot into the back buffer and copies it to dc
    // (none: the ruler's canvas).
    void PaintSnapshot(HDC dc);

    // What lies under a ruler point: the code, with the stop's or the
    // column's or the cell's index.
    int32_t HitTest(int32_t x, int32_t y, int32_t* index = nullptr);
    // The hint of a code (empty for none).
    std::string HintText(int32_t code, int32_t index, int32_t x) const;
    // Removes the drag's guide lines from the document window.
    void RemoveGuideLines();
    bool Dragging() const { return Drag.Kind != kRulerDragNone; }

    // Pixels along the ruler for twips (the document's zoom) and back.
    int32_t Pixels(int32_t twips) const;
    int32_t Twips(int32_t pixels) const;
    // Ruler x of a position in twips from the caret column's left edge.
    int32_t ColumnX(int32_t twips) const;

    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    bool Vertical = false;
    bool MouseInside = false;
    TRulerSnapshot Snapshot;
    TRulerGeometry Geometry;
    TRulerDragState Drag;
    // The phantom stop where a click would add one.
    bool PhantomShown = false;
    int32_t PhantomPos = 0;
    // The drag indicator.
    THintWindow* Indicator = nullptr;
    std::string IndicatorText;
    // Guide lines shown over the document window (pixels along the ruler,
    // kUndefined32 none), and whether they are drawn.
    int32_t GuideLines[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    bool GuidesShown = false;
    // Set while the ruler applies an edit of its own.
    bool Applying = false;
    // Paints made (a refresh with an unchanged snapshot makes none).
    int32_t PaintCount = 0;

    void WMLButtonDown(TMessage& m);
    void WMLButtonDblClk(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMRButtonDown(TMessage& m);
    void WMCancelMode(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void FMMouseLeave(TMessage& m);

private:
    void PaintHorizontal();
    void PaintVertical();
    void PaintScale();
    void PaintTableBoundaries();
    void PaintColumnGaps();
    void PaintIndentMarkers();
    void PaintIndentMarker(int32_t kind, int32_t x, bool grey);
    void PaintTabStops();
    void PaintDefaultTabMarks();
    void PaintSelector();
    void StartDrag(int32_t code, int32_t index, int32_t x, int32_t y);
    void DragTo(int32_t x, int32_t y, bool alt);
    void FinishDrag(bool apply);
    void AddTabAt(int32_t x);
    void DrawGuides();
    void ShowIndicator(const std::string& text, int32_t x, int32_t y);
    void HideIndicator();
    void SetPhantom(bool shown, int32_t pos);
};

}  // namespace vlx
