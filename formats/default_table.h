#pragma once
// The default table: the rows of the first table of "Default Table.rtf" in
// the home folder (else of the copy among the program's resources), which
// new tables take their row and cell properties and their cells' first
// formats from.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/memory.h"
#include "foundation/owned_list.h"

namespace vlx {

class TTableRow;

// The bytes of one cell's format pair in the block of LoadDefaultTableRows:
// the 40-byte paragraph format, then the 92-byte character format.
inline constexpr int32_t kCellFormatPairSize = 40 + 92;

// Copies of the row records of the first table of the default table
// document: the open document of that file when there is one, else the
// file opened (with format detection) into a document without a window and
// freed afterwards. With formats, the block receives for every cell's first
// paragraph, in order, its paragraph format and its character format at
// offset 0 (kCellFormatPairSize bytes each), and each row's cell records
// name their pair by its offset (TTableCell::FormatPair). Without the file
// the default table the program ships is read (one row of three cells with
// single borders); without a table in the file the list is empty.
std::unique_ptr<TOwnedList<TTableRow>> LoadDefaultTableRows(TMemory* formats);

// The rows of the default table and, for every template cell, its first
// paragraph's format and its character format: Formats holds a 40-byte
// paragraph format and a 92-byte character format at each cell's
// TTableCell::FormatPair (-1 none).
struct TDefaultTableTemplate {
    std::unique_ptr<TOwnedList<TTableRow>> Rows;
    TMemory Formats;
};

// The default table as new tables take it. Until InstallDefaultTable is
// called there is none, and new tables take the default row block.
std::shared_ptr<const TDefaultTableTemplate> DefaultTableTemplate();

// New tables take the default table of the file: the open document of the
// file is read each time; the file (or the shipped table) is read again
// only when its size or time changed. The start-up calls it; tests that
// insert tables may too.
void InstallDefaultTable();
// New tables take this template instead (none: the default row block).
void InstallDefaultTable(std::shared_ptr<const TDefaultTableTemplate> fixed);

}  // namespace vlx
