#pragma once
// The view options that painting reads for the mode it paints in.

#include <cstdint>

namespace vlx {

// PaintOptions with the guides of a view mode (table gridlines, text
// boundaries): those the view's flags ask for while editing, none in print
// preview or on paper.
uint32_t ViewPaintOptions(bool printed);

}  // namespace vlx
