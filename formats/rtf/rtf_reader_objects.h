#pragma once
// The parts of the RTF reader's section, table and object words that work on
// the model's records alone: document and section words, table row and cell
// words with the armed border, and the end-of-reading checks of sections.
// The reader state (formats/rtf/rtf_reader_state.h) holds these records and
// calls them from its dispatch.

#include <cstdint>
#include <memory>

#include "document/layout/table_row.h"
#include "formats/rtf/rtf_words.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TSection;
class TPar;
class TField;

// ---- document settings and sections ----

// What the section and document words keep between words.
struct TRtfSectionState {
    int32_t ColumnNumber = 0;  // the column \colw and \colsr describe, 0-based
    // The parts of the time group being read.
    int32_t Year = 0;
    int32_t Month = 0;
    int32_t Day = 0;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
};

// A section or note word applied to the document's current (last) section;
// false when the word is not one of them.
bool ApplySectionWord(TDoc& doc, TRtfSectionState& state, TRtfWord word, int32_t param, int32_t toggle);

// \sectd: the current section's formatting back to the defaults, keeping its
// note settings and marks and taking the first section's page size and
// margins. The caller leaves it alone while the document has one section and
// inside notes and headers.
void ResetSectionFormat(TDoc& doc);

// A header or footer paragraph with nothing to show: at most its paragraph
// end, and no field codes but those of the text block itself (a shape
// anchor or a bookmark keeps it).
bool IsEmptyTextBlockPar(const TPar& par, const TField* block);

// After reading: every section's page size and margins brought into range
// (as ClampPageParams does), its text width recomputed, its columns made
// valid.
void FinishReadSections(TDoc& doc);

// ---- tables ----

// Fields of the armed border that a value word may still set.
enum : uint8_t {
    kArmStyle = 1,
    kArmWidth = 2,
    kArmColour = 4,
    kArmSpacing = 8,
};

// The record that holds the border a side word armed.
enum class TRtfArmedRecord : uint8_t { None, Paragraph, Cell, Row };

struct TRtfTableState {
    // pendingBorders: the paragraph borders being collected (the read
    // state's), which the paragraph side words arm.
    TRtfTableState(TDoc& doc, TBorderSet& pendingBorders);
    TRtfTableState(const TRtfTableState&) = delete;
    TRtfTableState& operator=(const TRtfTableState&) = delete;

    TDoc& Doc;
    TBorderSet& PendingBorders;
    TTableRow* Row = nullptr;  // the current row
    // The current row while the state owns it; none once the document holds it.
    std::unique_ptr<TTableRow> OwnedRow;
    TTableCell Cell;        // the cell record
    int32_t CellMarks = 0;  // \cell marks in the current row
    // The armed border, kept as its record and side rather than as an
    // address, so that it cannot outlive its record: the current row is
    // replaced (\trowd, \row), which releases a border armed on it.
    TRtfArmedRecord ArmedRecord = TRtfArmedRecord::None;
    uint8_t ArmedSide = 0;
    uint8_t ArmedFields = 0;

    // Arms a side of a record's borders for the value words.
    void Arm(TRtfArmedRecord record, int32_t side);
    void Disarm();
    // The armed border, nullptr when none is armed.
    TBorder* ArmedBorder();
    // Makes row the current row: the old one is freed unless the document
    // holds it, and a border armed on it is released.
    void SetRow(std::unique_ptr<TTableRow> row);
    // Appends the current row to the document's rows; it stays current.
    void GiveRowToDocument();
    // A fresh current row.
    void NewRow();
};

// A border value word (style, \brdrw, \brdrcf, \brsp) on the armed border;
// colour is the colour-table value of the parameter. False when the word is
// not one of them.
bool ApplyBorderValueWord(TRtfTableState& state, TRtfWord word, int32_t param, int32_t colour);
// The border style of a style word, -1 for other words.
int32_t BorderStyleOfWord(TRtfWord word);

// A row or cell word (not \cellx, \cell, \row, \trowd, \intbl) applied to
// the current row and cell record, side words arming their borders; false
// when the word is not one of them.
bool ApplyTableWord(TRtfTableState& state, TRtfWord word, int32_t param, int32_t colour);

// \cellx N: the cell record joins the row as its next cell (at most 63),
// then is reset; the armed border is released either way.
void AddRowCell(TRtfTableState& state, int32_t rightEdge);

// \row step 2: cells added for cell marks beyond the row's cells.
void AddMissingRowCells(TTableRow& row, int32_t marks);

}  // namespace vlx
