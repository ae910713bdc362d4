/*
 * Defines the hook variables through which the table commands reach their dialogs; they start
 * empty, and whoever sets one answers through its reference parameters and return value.
 */
#include "ui/dialogs/table_dialogs.h"

namespace vlx {

std::function<int32_t(TDoc& doc, TInsertTableDialogData& data)> InsertTableDialogHook;
std::function<bool(bool& shiftDown)> InsertCellsDialogHook;
std::function<bool(bool& shiftLeft)> DeleteCellsDialogHook;
std::function<bool(int32_t& columns, int32_t& rows)> SplitCellsDialogHook;
std::function<bool(int32_t& choice, char16_t& other)> ConvertTableToTextDialogHook;
std::function<bool(TDoc& doc)> SortRowsDialogHook;
std::function<bool(TDoc& doc, std::vector<TTableRow*>& rows)> TablePropertiesDialogHook;

}  // namespace vlx
