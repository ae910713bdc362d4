// Formatting marks and the marks of special positions, drawn by the line
// painter as its walk meets them.

#include "document/layout/line_paint.h"

namespace vlx {

void PaintParFormatMarker(TLinePaintState& /*state*/) {}
void PaintCollapseMarker(TLinePaintState& /*state*/) {}
void PaintBreakMark(TLinePaintState& /*state*/, int32_t /*position*/, int32_t /*kind*/) {}
void PaintLineBreakMark(TLinePaintState& /*state*/, int32_t /*position*/) {}
void PaintTab(TLinePaintState& /*state*/, int32_t /*position*/) {}
void PaintOptionalHyphenMark(TLinePaintState& /*state*/, int32_t /*position*/) {}
void PaintNoteNumber(TLinePaintState& /*state*/, int32_t /*position*/, TField* /*note*/) {}
void PaintFieldMarker(TLinePaintState& /*state*/, int32_t /*position*/, TField& /*field*/, bool /*atStart*/) {}

}  // namespace vlx
