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

}  // namespace vlx
