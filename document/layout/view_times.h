#pragma once
// The time the views spend laying out again after edits and painting, in
// nanoseconds of the steady clock, for all documents together: read by the
// benchmarks to tell how a keystroke's time divides.

#include <cstdint>

namespace vlx {

struct TViewTimes {
    int64_t PaintNanos = 0;     // TDoc::Paint
    int64_t RelayoutNanos = 0;  // the post-actions: the changed paragraph and the pages built again
};

TViewTimes& ViewTimes();

}  // namespace vlx
