#pragma once
// The table dialogs that the table commands open: Insert Table, Insert
// Cells, Delete Cells, Split Cells, Convert Table to Text, Sort Rows and
// Table Properties.
//
// Each is a hook the window framework sets once the dialog exists (see
// docs/pending.md). While a hook is not set, the command that needs it says
// that it is not available yet and changes nothing; tests set the hooks to
// answer with chosen values.

#include <cstdint>
#include <functional>
#include <vector>

namespace vlx {

class TDoc;
class TTableRow;

// Separator choices of the conversion dialogs.
inline constexpr int32_t kSeparatorChoiceParagraphs = 0;
inline constexpr int32_t kSeparatorChoiceTabs = 1;
inline constexpr int32_t kSeparatorChoiceCommas = 2;
inline constexpr int32_t kSeparatorChoiceOther = 3;  // the character in the "&Other:" box

// What the Insert Table dialog shows and answers.
struct TInsertTableDialogData {
    // Text is selected: the dialog converts it (rows fixed, columns up to
    // kMaxInsertTableColumns, the separator radio buttons); otherwise it
    // inserts a new table (columns and rows, preset to the last values).
    bool ConvertMode = false;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t SeparatorChoice = kSeparatorChoiceTabs;
    char16_t OtherSeparator = u'-';
    // The "Default Properties" button: enabled unless the document is the
    // default-table document itself; its "Restore" item only when that
    // document exists.
    bool DefaultPropertiesEnabled = true;
    bool RestoreEnabled = false;
};
inline constexpr int32_t kMaxInsertTableRows = 16384;
inline constexpr int32_t kMaxInsertTableColumns = 63;

// Answers of the Insert Table dialog.
inline constexpr int32_t kInsertTableCancel = 0;
inline constexpr int32_t kInsertTableOK = 1;
inline constexpr int32_t kInsertTableDefaultProperties = 2;  // closed through "Default Properties"

// InsertTableDialog(doc, data): one of the answers above, data filled on OK.
extern std::function<int32_t(TDoc& doc, TInsertTableDialogData& data)> InsertTableDialogHook;

// InsertCellsDialog(shiftDown): true on OK, shiftDown the choice ("Shift
// cells &down" or "Shift cells &right"), preset to the last one.
extern std::function<bool(bool& shiftDown)> InsertCellsDialogHook;

// DeleteCellsDialog(shiftLeft): true on OK, shiftLeft the choice ("Shift
// cells &up" or "Shift cells &left"), preset to the last one.
extern std::function<bool(bool& shiftLeft)> DeleteCellsDialogHook;

// SplitCellsDialog(columns, rows): true on OK, both preset to the last
// values (1 to 63 each).
extern std::function<bool(int32_t& columns, int32_t& rows)> SplitCellsDialogHook;

// ConvertTableToTextDialog(choice, other): true on OK with the separator
// choice and the character of the "&Other:" box, preset to the last
// separator.
extern std::function<bool(int32_t& choice, char16_t& other)> ConvertTableToTextDialogHook;

// SortRowsDialog(doc): true on OK, the sort keys and options kept for the
// document's sort (SortTableRows reads them).
extern std::function<bool(TDoc& doc)> SortRowsDialogHook;

// TablePropertiesDialog(doc, rows): true on OK, the row records (copies of
// every row of the caret's table, in order) changed in place.
extern std::function<bool(TDoc& doc, std::vector<TTableRow*>& rows)> TablePropertiesDialogHook;

}  // namespace vlx
