#pragma once
// The shape operations: the place of a new floating shape in the drawing
// order, the shape selection as an undo step, and the "format picture"
// command. Copying shapes and their order are the model's
// (document/document_objects.cpp).

#include <cstdint>
#include <span>
#include <vector>

namespace vlx {

class TDoc;
class TShape;
class TShapeProps;

// A new floating shape goes in front of its layer (header/footer shapes
// while headers and footers are edited).
void PlaceNewShape(TDoc& doc, TShape& shape);
// Records the selected shapes as an undo step of the open operation
// without changing them: undo and redo put that shape selection back.
void RecordShapeSelection(TDoc& doc);
// Formats shapes (the "format picture" command): mode kFormatShapesProps
// gives each shape the properties of props at its index (in-line and
// floating switch as the wrap type says); mode kFormatShapesOrder moves
// each in the drawing order by direction (TShapeOrderMove).
void FormatShapes(TDoc& doc, std::span<TShape* const> shapes, int32_t mode, const std::vector<TShapeProps>* props,
                  int32_t direction);
// The mouse's modes of the "format picture" command beside those of
// TFormatShapesMode: the shapes moved, or their anchor moved.
inline constexpr int32_t kFormatShapesMove = 1;
inline constexpr int32_t kFormatShapesAnchor = 3;
// The new anchor of a mouse move or anchor drag (the argument of those
// modes); a paragraph of -1 keeps it.
struct TShapeAnchorMove {
    int32_t Par = -1;
    int32_t Offset = 0;
};
// Modes kFormatShapesMove and kFormatShapesAnchor: the floating shapes go
// where their requested rectangles say (their positions are worked out
// against their anchors when the page is laid out), and their anchor
// fields move to the given anchor in the same story.
void MoveShapes(TDoc& doc, std::span<TShape* const> shapes, const TShapeAnchorMove& anchor);

}  // namespace vlx
