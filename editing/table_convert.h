#pragma once
// Converting between text and tables, changing end marks in place.

#include <cstdint>

namespace vlx {

class TDoc;

// The separator the last table-to-text conversion used, kept while the
// program runs: 2 paragraph marks, 9 tabs, 44 commas, or a character of at
// least 32.
extern uint16_t TableTextSeparator;

// Turns the selected text (start of the first range to the end of the last;
// the caret's paragraph without a selection) into a table of `rows` rows of
// `columns` cells (1 to 63) by changing end marks in place. Separator 2
// makes every paragraph a cell; any other separator splits each paragraph
// (one per row) at that character. The row count is kept within the
// paragraphs the text has. The whole table is selected afterwards.
void TextToTable(TDoc& doc, int32_t columns, int32_t rows, uint16_t separator);
// Turns the selected whole rows, or else the whole table of the selection
// start, into text: one paragraph per cell (separator 2), or one paragraph
// per row whose cells are joined by the separator (tabs also set a tab stop
// at every cell's right edge). The converted text is selected afterwards.
void TableToText(TDoc& doc, uint16_t separator);

}  // namespace vlx
