/*
 * Checks the order in which a document sorts its shapes, using shapes that the document owns once
 * they are added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"

namespace vlx {
namespace {

TShape* NewShape(TDoc& doc, uint8_t layer, int32_t zOrder, int32_t wrap = kWrapSquare) {
    auto shape = std::make_unique<TShape>();
    shape->Layer = layer;
    shape->Props.ZOrder = zOrder;
    shape->Props.WrapType = wrap;
    return doc.AddShape(std::move(shape));
}

TEST(ShapeList, SortsHeaderFooterShapesFirstThenByZOrderKeepingTies) {
    TDoc doc;
    TShape* a = NewShape(doc, 0, 2);
    TShape* b = NewShape(doc, kShapeLayerHeaderFooter, 1);
    TShape* c = NewShape(doc, 0, 0);
    TShape* d = NewShape(doc, kShapeLayerHeaderFooter, 0);
    TShape* e = NewShape(doc, 0, 2);
    doc.SortShapes();
    // The header and footer shapes d (0) and b (1) come first, then c (0); a and e tie at 2 and
    // keep the order in which they were added.
    const std::vector<TShape*> want{d, b, c, a, e};
    ASSERT_EQ(doc.Shapes.Count, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(doc.Shapes.Item(i), want[size_t(i)]) << i;
}

}  // namespace
}  // namespace vlx
