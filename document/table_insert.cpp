// Inserting table structure: new tables, rows, columns and cells.

#include <memory>

#include "document/document.h"
#include "document/layout/table_row.h"

namespace vlx {

std::unique_ptr<TTableRow> TDoc::NewTableRow(int32_t r, int32_t n, int32_t columns) {
    (void)r;
    (void)n;
    auto row = std::make_unique<TTableRow>();
    // FillAutoCellWidths reads 5000 as the full width: MulDiv(width, 5000, 5000) is width.
    row->TableWidth = 5000;
    row->DefaultMargins[0] = 108;
    row->DefaultMargins[2] = 108;
    row->CellCount = columns;
    for (int32_t c = 0; c < columns && c < kMaxRowCells; ++c) {
        TTableCell& cell = row->Cells[c];
        // Marks the cell as unplaced. FillAutoCellWidths looks for this value and then spreads the
        // row's cells evenly.
        cell.RightEdge = kUndefined32;
        for (TBorder& b : cell.Borders) b = TBorder{10, 1, kAutoColor, 0, {0, 0, 0}};
    }
    return row;
}

}  // namespace vlx
