#pragma once
// The picture, section, format palette and table commands: the block
// 15000-17999 of the command system. Its handler is
// ExecutePictureTableCommand; the table commands live here, the section
// commands in section_commands.h and the picture and shape commands in
// picture_commands.h.

#include <cstdint>

namespace vlx {

class TCommandManager;
class TDoc;

// Puts ExecutePictureTableCommand in front of the block's handler.
void InstallPictureTableCommands();

// Carries out a command of the block 15000-17999 on the command target;
// asks the main window to refresh afterwards.
void ExecutePictureTableCommand(TCommandManager& manager, int32_t id);

// Runs one of the table commands; false for other ids.
bool RunTableCommand(TCommandManager& manager, TDoc& doc, int32_t id);

// "Insert table": refuses a multiple selection and a selection that cuts a
// field, then converts the selected text or inserts a new table as the
// Insert Table dialog answers.
void InsertTableCommand(TCommandManager& manager, TDoc& doc);

// The values the table commands keep while the program runs: the columns
// and rows of Insert Table. (The split dimensions, the table-to-text
// separator and the cell choices are kept by the document model and the
// general option word.)
struct TTableCommandMemory {
    int32_t Columns = 3;
    int32_t Rows = 2;
};
TTableCommandMemory& TableCommandMemory();

// The separator a conversion dialog's answer stands for: 2 paragraphs, 9
// tabs, 44 commas, or the typed character. A typed character below 32 is
// fallback; one that cannot stand alone in the text (half of a surrogate
// pair, a non-character) is refused and the tab is used.
uint16_t SeparatorOfChoice(int32_t choice, char16_t other, uint16_t fallback);

// Messages of "Insert table".
inline constexpr char kMultipleSelectionMessage[] =
        "Currently, a number of non-contiguous fragments are selected in this document. This operation cannot be "
        "applied to such a multiple selection.\r\rPlease, select a single fragment and try again.";
inline constexpr char kCutsFieldsMessage[] =
        "This operation cannot be applied to the current selection because of the contained bookmarks or fields.";
inline constexpr char kDefaultTableMessage[] =
        "Apply the desired default formatting (borders, margins, align, shading, etc) to the selected table, then "
        "choose the \"File | Save\" menu command to save changes.";

// The general option bits that keep the cell choices.
inline constexpr int32_t kGeneralInsertCellsDown = 0x4000;
inline constexpr int32_t kGeneralDeleteCellsLeft = 0x2000;

}  // namespace vlx
