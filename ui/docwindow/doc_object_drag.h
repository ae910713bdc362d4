#pragma once
// Objects dragged inside the document window: an in-line picture resized by
// its handles, and a table's cell borders. While the drag runs the window
// shows the result as XOR drawings straight on the window (drawing one
// twice leaves the pixels as they were), never repainting the document;
// the button up makes the result one undoable step.

#include <cstdint>
#include <vector>

#include "document/position.h"
#include "foundation/geometry.h"
#include "foundation/handles.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TDocForm;
class TLine;
class TPage;
class TShape;
class TTableRow;
struct TDocHit;

// An in-line object resized by a handle (the window's dsInlineResize).
struct TInlineResize {
    TDocPos CharPos{kUndefined32, 0, 0, 0};  // the object's character
    uint8_t Handle = 0;                      // 1 top-left ... 8 bottom-right
    bool FeedbackShown = false;
    int32_t GrabX = 0;  // edge minus pointer, pixels, on the axes the handle moves
    int32_t GrabY = 0;
    // Width and height limits (pixels): 5 % and 1000 % of the unscaled size.
    int32_t MinWidth = 1;
    int32_t MinHeight = 1;
    int32_t MaxWidth = 1;
    int32_t MaxHeight = 1;
    TRect Start;  // document view pixels
    TRect New;
};

// A table dragged by its move or resize handle, or a cell border (the
// window's dsTableDrag).
struct TTableDrag {
    uint8_t Kind = 2;  // 0 move handle, 1 resize handle, 2 cell border
    bool FeedbackShown = false;
    TPoint Grab;  // GrabOffset of the press
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    TPoint Start;                                // the grabbed point at the press, document view pixels
    TPoint Current{kUndefined32, kUndefined32};  // the dragged point now
    int32_t LeftLimit = 0;                       // of a column border without Shift or Ctrl
    int32_t RightLimit = 0;
    int32_t SnappedX = kUndefined32;  // twips: the new border position
    int32_t SnappedY = kUndefined32;  // twips: the new row height
    std::vector<THandle> Rows;        // the rows the drag changes
    int32_t BorderX = 0;              // twips
    uint8_t BorderKind = 0;           // 4 left, 5 right, 7 bottom
    bool Shift = false;               // the keys at the press
    bool Ctrl = false;
    int32_t TablePar = -1;      // a paragraph of the table
    TDocPos EndPos;             // where the change is shown (the end of the border cell's text)
    std::vector<int32_t> Grid;  // the table's cell edges, the snap candidates
    // A handle drag: the table's cells at the press (document view pixels),
    // its left and right edge and its height (twips).
    TRect TableRect;
    int32_t Left0 = 0;
    int32_t Right0 = 0;
    int32_t Height0 = 0;
};

// A floating shape moved (dsShapeMove) or resized by a handle
// (dsShapeResize): one record for both.
struct TShapeDrag {
    THandle Shape = kNoHandle;  // the shape pressed
    int32_t Page = -1;          // the page index of the shape
    bool FeedbackShown = false;
    // Move: the pointer minus the shape's top-left at the press; resize:
    // the moving edges minus the pointer (pixels).
    TPoint Grab;
    // Move: the new top-left on the page (twips), kUndefined32 until the
    // pointer left the drag distance.
    int32_t NewLeft = kUndefined32;
    int32_t NewTop = 0;
    // Resize: the handle and the new size (twips).
    uint8_t Handle = 0;
    int32_t NewWidth = kUndefined32;
    int32_t NewHeight = 0;
    // The snap candidates of a move: the page's box edges for the shape's
    // left and top, and less its extent for its right and bottom.
    std::vector<int32_t> GuidesX;
    std::vector<int32_t> GuidesY;
    // The anchor a move or an anchor drag found (-1 until one is found),
    // and in the draft views the shape's place in the text column: 1 left,
    // 2 centred, 3 right.
    int32_t AnchorPar = -1;
    int32_t AnchorOffset = 0;
    uint8_t DraftAlign = 0;
};

struct TObjectDrags {
    TInlineResize Inline;
    TTableDrag Table;
    TShapeDrag Shape;
};
TObjectDrags& ObjectDragsOf(TDocForm& form);
// The window goes: its record with it.
void ForgetObjectDrags(const TDocForm& form);

// ---- in-line objects
// Arms the resize of the in-line object whose handle the press (client
// pixels) hit.
bool ArmInlineResize(TDocForm& form, const TDocHit& hit, int32_t x, int32_t y);
// One step: the new rectangle follows the pointer (client pixels) within
// the limits, keeping a locked aspect on corner handles; the status bar
// shows "Picture size: %d%% on width, %d%% on height".
void TrackInlineResize(TDocForm& form, int32_t x, int32_t y);
void ToggleInlineResizeFrame(TDocForm& form);
// The button up: the object's scale in one step (none when unchanged).
void EndInlineResize(TDocForm& form);
// The scale in percent of a size against the unscaled one, within
// 5..1000; 100 for an unscaled size of 0.
int32_t InlineScalePercent(int32_t twips, int32_t unscaledTwips);

// ---- table cell borders
// Arms the drag of the table handle or cell border the press (client
// pixels) hit, with Shift and Ctrl as held: the rows it changes, the limits
// (a handle keeps the table on its page) and the snap positions. False
// when no row has that border.
bool ArmTableDrag(TDocForm& form, const TDocHit& hit, int32_t x, int32_t y, bool shift, bool ctrl);
// One step: the dotted line follows the pointer, clamped to the limits and
// snapped to the grid and the table's other cell edges.
void TrackTableDrag(TDocForm& form, int32_t x, int32_t y);
void ToggleTableDragFeedback(TDocForm& form);
// The cells left and right of the dragged border in a row (-1 none): the
// row's left edge gives left -1, its right edge right -1; false when the
// row has no edge at the border.
bool CellsBesideBorder(const TTableRow& row, int32_t borderX, int32_t& left, int32_t& right);
// The button up: the rows' new edges or height in one "format table" step.
void EndTableDrag(TDocForm& form);

// ---- floating shapes
// Arms the move of the selected shapes by the pressed one, or the resize
// of the shape whose handle the press (client pixels) hit.
bool ArmShapeMove(TDocForm& form, TShape& shape, int32_t x, int32_t y);
bool ArmShapeResize(TDocForm& form, TShape& shape, uint8_t handle, int32_t x, int32_t y);
// The steps: nothing until the pointer leaves the drag distance; then the
// outlines follow the pointer snapped to the grid, the page's box edges
// and the old place (Alt frees it); a resized side keeps 72 twips.
void ShapeMoveStep(TDocForm& form, int32_t x, int32_t y);
void ShapeResizeStep(TDocForm& form, int32_t x, int32_t y);
void ToggleShapeMoveOutlines(TDocForm& form);
void ToggleShapeResizeFrames(TDocForm& form);
// The button up: the selected shapes moved or resized in one step (none
// when the shape is where it was).
void EndShapeMove(TDocForm& form);
void EndShapeResize(TDocForm& form);

// ---- the anchor of the selected shapes
// Arms the drag of the anchor mark (dsAnchorDrag).
bool ArmAnchorDrag(TDocForm& form);
// One step: nothing until the pointer leaves the drag distance; then the
// anchor goes to the line nearest the pointer, lines above it first, and
// the mark shows there.
void AnchorDragStep(TDocForm& form, int32_t x, int32_t y);
// The button up: the selected shapes anchored there in one step, staying
// where they are on the page (none when the anchor did not change).
void EndAnchorDrag(TDocForm& form);
// The mark of a move or anchor drag that ended goes back to the shapes'
// own anchor.
void ForgetDraggedAnchor(TDocForm& form);
// The line of the page (story given) whose right end at its top is the
// nearest to the point (page pixels), first among the lines of the box at
// the point: the nearest whose top is at or above the point, else the
// nearest below; a line level with the point and one above it do not
// displace each other (the lower one stays), except that with aboveWins
// the line above wins. Lines of row ends are skipped. None when the page
// has no such line.
const TLine* FindAnchorLine(TDoc& doc, TPage& page, uint8_t story, TPoint at, bool aboveWins);

// ---- wrap points of the edited shape
// Arms the move of vertex index (>= 0) or the insertion of a point on
// segment -index, at point in the shape's 0..21600 square.
void ArmVertexDrag(TDocForm& form, int32_t index, TPoint point);
void VertexDragStep(TDocForm& form, int32_t x, int32_t y);
// The button up: the wrap polygon with the point moved or inserted (a
// shape without a polygon first takes the default outline), one step.
void EndVertexDrag(TDocForm& form);

// Ctrl+click on vertex index: the vertex goes (a shape without a polygon
// first takes the default outline), one step; at least three points stay.
void DeleteWrapVertex(TDocForm& form, int32_t index);

// What the document window's ClearFeedback erases of these drags.
void ClearObjectFeedback(TDocForm& form);

}  // namespace vlx
