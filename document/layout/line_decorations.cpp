// The decorations of a painted line: the paragraph band with its shading
// and borders, bar tabs, underlines and spelling squiggles.

#include "document/layout/line.h"
#include "document/layout/line_paint.h"

namespace vlx {

const TRect& TLine::ParagraphBand(TLinePaintState& state) {
    state.BandValid = true;
    return state.Band;
}
void TLine::PaintShading(TLinePaintState& /*state*/) {}
void TLine::PaintBarTabs(TLinePaintState& /*state*/) {}
void TLine::DrawUnderlines(TLinePaintState& /*state*/) {}
void TLine::PaintSquiggles(TLinePaintState& /*state*/) {}
void TLine::PaintSquiggle(TLinePaintState& /*state*/, int32_t /*first*/, int32_t /*end*/) {}
void TLine::PaintBorders(TLinePaintState& /*state*/) {}

}  // namespace vlx
