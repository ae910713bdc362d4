#pragma once
// Checks over a laid-out page tree for the tests, benchmarks and fuzzers.
// Each check returns an empty text when its relation holds, else a
// readable account of the first failures, naming each box by its path from
// the root ("page 2 > region 0 > column 1 > story 0 > text 3").

#include <string>
#include <string_view>

namespace vlx {

class TBox;

// One line per box in pre-order, indented by depth: kind, flags, story,
// column, index, bounds, insets and content height, then its lines
// (paragraph, first position, count, top, height). Two fillings of the
// same range give the same text.
std::string DumpBoxTree(const TBox& root);
// The first line where two dumps differ, with its number; empty when equal.
std::string FirstDifference(std::string_view a, std::string_view b);

}  // namespace vlx
