#pragma once
// Checks over a laid-out page tree for the tests, benchmarks and fuzzers.
// Each check returns an empty text when its relation holds, else a
// readable account of the first failures, naming each box by its path from
// the root ("page 2 > region 0 > column 1 > story 0 > text 3").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/layout/box.h"

namespace vlx {

// Every line of a box lies inside it: it points back at the box at its
// index, starts inside the box's inner height and ends inside it (the last
// line of a paragraph may leave its space after below the box), and its
// right limit stays inside the box's text width (wider only by a negative
// right indent). Only a line that growth could not make room for may pass
// the bottom: the first line of its box where an enclosing box has reached
// its height limit, lines of header and footer boxes, of row-end and
// covered-cell boxes, and a paragraph that is only a section break.
std::string CheckLinesInsideBoxes(const TBox& root);

// The children of every box do not overlap one another: the regions of the
// page, the columns of a region and everything inside a column. Covered
// cells (which lie under the merged cell) and a page's header and footer
// boxes are left out.
std::string CheckBoxesDoNotOverlap(const TBox& root);

// Whether paragraph i keeps with the next one, asked of a box of the tree.
using TKeptWithNext = std::function<bool(TBox& box, int32_t i)>;

// A keep-with-next chain never ends a story box of a column (or the root
// story box) unless the chain alone fills the box from its first line: the
// box ends neither after a kept paragraph whose successor is not in it nor
// inside a kept paragraph. A successor that starts with a page break ends
// a chain. The chains of table rows follow the rules of rows and are left
// out.
std::string CheckKeepChains(TBox& root, const TKeptWithNext& keptWithNext);
inline std::string CheckKeepChains(TBox& root) {
    return CheckKeepChains(root, [](TBox& box, int32_t i) { return box.IsKeptWithNext(i); });
}

// On a page, no main-text line outside tables overlaps the area a floating
// shape of the page keeps clear for text: the rectangle widened by its wrap
// distances and sides (TShape::ExclusionRect) for square (2) and
// top-and-bottom (1) wrap, each rectangle of the wrap polygon for tight (4)
// and through (5) wrap. Shapes behind or in front of the text (3) and
// shapes anchored in tables are left out. A line's extent is its text
// without trailing spaces and its height without the space after its
// paragraph.
std::string CheckLinesClearOfShapes(const TBox& root);
// The text of each main-text line of the page outside tables, as that
// check measures it, in page coordinates.
std::vector<TRect> MainTextInks(const TBox& page);

// The relations above, their failures one after the other.
std::string CheckLayoutRelations(TBox& root, const TKeptWithNext& keptWithNext);
inline std::string CheckLayoutRelations(TBox& root) {
    return CheckLayoutRelations(root, [](TBox& box, int32_t i) { return box.IsKeptWithNext(i); });
}

class TDoc;
// After pagination to the end: every paragraph of the main text that the
// document does not hide has lines, and each of them lies in a box; and
// every page holds a line, but for a blank page that a section starting on
// an even or odd page asks for.
std::string CheckEveryParagraphPlaced(const TDoc& doc);

// One line per box in pre-order, indented by depth: kind, flags, story,
// column, index, bounds, insets and content height, then its lines
// (paragraph, first position, count, top, height). Two fillings of the
// same range give the same text.
std::string DumpBoxTree(const TBox& root);
// The first line where two dumps differ, with its number; empty when equal.
std::string FirstDifference(std::string_view a, std::string_view b);

}  // namespace vlx
