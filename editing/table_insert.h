#pragma once
// Inserting table structure: what the insertions share with their callers.
// The default table template is read by the file formats, a layer above
// this one; they install DefaultTableTemplateHook at start-up.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/handles.h"
#include "foundation/memory.h"
#include "foundation/owned_list.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TTableRow;
struct TTableCell;

// What every operation that would give a row more cells than it can hold
// says (an information message) before it changes nothing.
inline constexpr const char* kRowCellLimitMessage =
        "This operation would exceed the maximum number of columns in a table row.";

// The rows of the default table and, for every template cell, its first
// paragraph's format and its character format: Formats holds a 40-byte
// paragraph format and a 92-byte character format at each cell's
// TTableCell::FormatPair (-1 none).
struct TDefaultTableTemplate {
    std::unique_ptr<TOwnedList<TTableRow>> Rows;
    TMemory Formats;
};

// The default table template; the formats layer sets it (InstallDefaultTable).
// While it is not set, or it answers none, new tables take the default row
// block.
extern std::function<std::shared_ptr<const TDefaultTableTemplate>()> DefaultTableTemplateHook;

// Where a table border handle under the pointer asks for a new row or
// column (set by the document window, and by the row insertion itself).
struct TTableInsertState {
    int32_t Kind = 0;            // 1 a row, otherwise a column
    int32_t TablePar = -1;       // a paragraph of the table
    int32_t X = 0;               // a column: the border's position (twips)
    THandle Source = kNoHandle;  // a row: the row to copy
    THandle Before = kNoHandle;  // a row: the row to insert before; none after the table
};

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

}  // namespace vlx
