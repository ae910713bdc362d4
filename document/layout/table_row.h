#pragma once
// The record of one table row, carried by the end-of-row escape of the row's
// last paragraph (by handle) and kept in the document's row list.
//
// Stand-in: the fields that the format helpers read and write and those the
// readers fill; the table layout adds the cached range, neighbour links and derived data (see
// docs/pending.md).

#include <cstdint>

#include "foundation/format_records.h"
#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

inline constexpr int32_t kMaxRowCells = 64;

struct TTableCell {
    int32_t RightEdge = 0;  // twips, same origin as the row's left edge; kUndefined32 not yet placed
    int32_t Margins[4] = {kUndefined32, kUndefined32, kUndefined32, kUndefined32};  // kUndefined32: the row's
    uint8_t VerticalAlignment = 0;                                                  // 0 top, 1 centre, 2 bottom
    uint8_t MergeFirst = 0;                                                         // first cell of a vertical merge
    uint8_t Merged = 0;                                                             // vertically merged
    int32_t Shading = kAutoColor;                                                   // background colour
    TBorder Borders[4];                                                             // left, top, right, bottom
    int32_t PatternColor = kUndefined32;
    int32_t ShadingPercent = kUndefined32;  // hundredths of a percent
    uint8_t RelativeWidth = 0;              // the width is relative
    int32_t Span = 1;
    // The byte offset of the cell's paragraph and character formats in the
    // block that came with the row (the default table's rows); -1 none.
    int32_t FormatPair = -1;
};

class TTableRow final : public TObject {
public:
    TTableRow() { Handle = RegisterHandleOf(this); }
    ~TTableRow() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    int32_t RowIndex = 0;
    int32_t Alignment = 0;   // 0 left, 1 centre, 2 right
    int32_t LeftEdge = 0;    // twips
    int32_t HeightRule = 0;  // positive at least, negative exactly, 0 automatic
    int32_t TableWidth = 0;  // preferred width in 1/50 % of the available width; 0 none
    int32_t DefaultMargins[4] = {0, 0, 0, 0};
    int32_t CellCount = 0;
    int32_t FittedWidth = 0;    // width the row was last fitted to
    int32_t PercentWidth = 0;   // width of the last percentage fitting
    uint8_t RelativeWidth = 0;  // the row's width follows the available width
    uint8_t NoBreak = 0;
    uint8_t HeaderRow = 0;
    uint8_t Changed = 0;  // derived data must be recomputed
    TTableCell Cells[kMaxRowCells];
    // Read from documents and written back: the preferred width as given
    // with its type (0 none, 1 automatic, 2 fiftieths of a percent, 3
    // twips), the row's shading and its six borders (left, top, right,
    // bottom, inside horizontal, inside vertical).
    int32_t WidthType = 0;
    int32_t PreferredWidth = 0;
    int32_t BackgroundColor = kAutoColor;
    int32_t PatternColor = kUndefined32;
    int32_t ShadingPercent = kUndefined32;
    TBorder Borders[6];
};

}  // namespace vlx
