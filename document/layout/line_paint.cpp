// Painting a line: the walk over the line's text that draws backgrounds,
// runs of text and marks, and calls the decorations.

#include "document/layout/line.h"
#include "document/layout/line_paint.h"

namespace vlx {

uint32_t PaintOptions = 0;

void TLine::Paint(HDC /*dc*/, int32_t /*x*/, uint32_t /*passes*/, int32_t /*y*/) {}

}  // namespace vlx
