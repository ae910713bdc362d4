#pragma once
// Inserting table structure: new tables, rows, columns and cells, and what
// the insertions share with the paste of cells.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/handles.h"
#include "foundation/memory.h"
#include "foundation/owned_list.h"
#include "graphics/format_records.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TList;
class TTableRow;
struct TTableCell;

// What every operation that would give a row more cells than it can hold
// says (an information message) before it changes nothing.
inline constexpr const char* kRowCellLimitMessage =
        "This operation would exceed the maximum number of columns in a table row.";

// Moves the row record's cells from index `from` on by dx (placed edges
// only).
void ShiftCells(TTableRow& row, int32_t from, int32_t dx);
// Opens n slots at index in the row record, each a copy of the template
// cell, and counts them.
void OpenCellSlots(TTableRow& row, int32_t index, int32_t n, const TTableCell& model);
// The first paragraph of cell n of the row starting at rowFirst; the row's
// end paragraph when the row has n cells or fewer.
int32_t CellStart(const TDoc& doc, int32_t rowFirst, int32_t n);
// The number of cells the paragraphs of the row starting at rowFirst hold.
int32_t CellsOfRow(const TDoc& doc, int32_t rowFirst);
// Inserts n empty cells at cell index `index` of the row starting at
// rowFirst (after its last cell when index is its cell count), with the
// given formats. Returns the first new cell's paragraph. The row record is
// left to the caller.
int32_t InsertEmptyCells(TDoc& doc, int32_t rowFirst, int32_t index, int32_t n, const TCharFormat& chars,
                         const TParFormat& par);

// The record of new row r (0-based) of a new table of n rows and the
// given number of cells, when no template rows are given: the default
// row block, with the properties of the default table template's rows
// and cells when it has rows.
std::unique_ptr<TTableRow> NewTableRow(TDoc& doc, int32_t r, int32_t n, int32_t columns);
// A new table of rows x columns (1..16384 and 1..63) at the end of the
// selection (the caret): never glued to the text before it, nor to a
// table above unless join is set; an ordinary paragraph stays after it.
// With templateRows (TTableRow objects) row r copies the r-th of them.
void InsertTable(TDoc& doc, int32_t rows, int32_t columns, bool join, const TList* templateRows);
// Rows above or below the selected rows, one per selected row, each a
// copy of the run's first (above) or last (below) row. The result of
// the table's normalisation.
int32_t InsertRows(TDoc& doc, bool above);
// A row or a column where TableInsertState asks for it.
void InsertRowOrColumnAt(TDoc& doc);
// Columns left or right of the selected cells (after the rows' last
// cells on row-end marks); with a fragment only its row, its ranges
// being the cells. False, with nothing changed, when a row would get
// more cells than it can hold (the message shown unless checkOnly);
// checkOnly answers without changing anything.
bool InsertColumns(TDoc& doc, bool left, const TCompoundFragment* fragment, bool checkOnly);
// New empty cells that push the selected cells down or right.
void InsertCells(TDoc& doc, bool down);
// Whether the table under the pointer can take one more column; shows
// the limit message when not.
bool CanAddColumn(TDoc& doc);

}  // namespace vlx
