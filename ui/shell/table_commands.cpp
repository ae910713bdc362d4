/*
 * Carries out the table commands, by number, on a document. A command first checks its
 * preconditions, lets a dialog hook settle the open choices where it has one, and then hands the
 * change to the document through Perform or PerformCmd; refusals thrown there are caught in
 * ExecutePictureTableCommand, the handler installed for the command block. Row formats are edited
 * on copies, which FormatRows passes on beside the handles of the live rows. Choices kept for the
 * next use live in shared state: GeneralOptions, TableTextSeparator, SplitDimensions and
 * TableCommandMemory.
 */
#include "ui/shell/table_commands.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/line_paint.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/undo_steps.h"
#include "editing/table_cells.h"
#include "editing/table_convert.h"
#include "formats/read_state.h"
#include "foundation/config_manager.h"
#include "foundation/memory.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "ui/dialogs/table_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/picture_commands.h"
#include "ui/shell/section_commands.h"

namespace vlx {

namespace {

// Separators travel as character codes, with 2 standing for paragraphs. SeparatorOfChoice rejects
// typed characters below 32, so a typed one can't be mistaken for 2.
constexpr uint16_t kSepParagraphs = 2;
constexpr uint16_t kSepTabs = 9;
constexpr uint16_t kSepCommas = 44;

// A dialog hook that is not set yet: the command says so and stops.
template <typename THook>
bool HaveDialog(const THook& hook, int32_t id) {
    if (hook) return true;
    ShowCommandNotAvailable(id);
    return false;
}

// The dialog's separator choice for a kept separator.
void ChoiceOfSeparator(uint16_t separator, int32_t& choice, char16_t& other) {
    // The dash only presets the field for another character; the three named separators leave it
    // there.
    other = u'-';
    // Paragraphs must be tested before the branch for codes below 32, because 2 would match that
    // too and come out as tabs. So 2 gives paragraphs, 9 tabs, 44 commas, and 59 the other choice
    // with a semicolon.
    if (separator == kSepParagraphs)
        choice = kSeparatorChoiceParagraphs;
    else if (separator == kSepCommas)
        choice = kSeparatorChoiceCommas;
    else if (separator < 32)
        choice = kSeparatorChoiceTabs;
    else {
        choice = kSeparatorChoiceOther;
        other = char16_t(separator);
    }
}

// The paragraph the table commands work from: the selection's start, or the
// caret.
int32_t TablePar(TDoc& doc) { return doc.SelStartPos().Par; }

// Code 63 with new formats for the given rows (owned by blocks).
void FormatRows(TDoc& doc, int32_t tablePar, const std::vector<TTableRow*>& rows,
                const std::vector<std::unique_ptr<TTableRow>>& blocks, int32_t cellAlignment, bool normalize) {
    // Rows and NewFormats are parallel lists: blocks[k] has to be the new format of rows[k].
    // Callers that choose no paragraph alignment pass -1.
    TFormatRowsParams params;
    for (size_t k = 0; k < rows.size(); ++k) {
        params.Rows.push_back(rows[k]->Handle);
        params.NewFormats.push_back(blocks[k].get());
    }
    params.CellAlignment = cellAlignment;
    params.TablePar = tablePar;
    params.Pos = doc.Caret;
    // The parameters cross as the address of a local, and the formats in them are borrowed from
    // the caller's blocks, so both are valid only while this call runs.
    doc.Perform(kCmdFormatRows, reinterpret_cast<intptr_t>(&params), 0, normalize ? 1 : 0, 0, 0);
}

// The copies keep the order of rows, so one index serves both lists. FormatRows and the cell
// lookup in CellAlignmentCommand depend on that.
std::vector<std::unique_ptr<TTableRow>> CopiesOf(const std::vector<TTableRow*>& rows) {
    std::vector<std::unique_ptr<TTableRow>> blocks;
    blocks.reserve(rows.size());
    for (const TTableRow* row : rows) blocks.push_back(CopyOfRow(*row));
    return blocks;
}

// 16120-16128: every touched cell gets the vertical alignment of the
// item's row in the menu, and its paragraphs the alignment of its column.
void CellAlignmentCommand(TDoc& doc, int32_t id) {
    // The nine items form a 3 by 3 grid: 16125 gives item 5, hence vertical alignment 5 / 3 = 1
    // and paragraph alignment 5 % 3 = 2.
    const int32_t item = id - 16120;
    const int32_t tablePar = TablePar(doc);
    if (!IsTablePar(doc, tablePar)) return;
    const std::vector<TTableRow*> rows = SelectedRows(doc);
    if (rows.empty()) return;
    std::vector<std::unique_ptr<TTableRow>> blocks = CopiesOf(rows);
    std::vector<int32_t> cells = SelectedCellStarts(doc);
    // Without selected cells the caret's own cell is used. A row-end paragraph lies in no cell, so
    // there the list stays empty and the row copies go on unchanged.
    if (cells.empty() && !IsRowEndPar(doc, doc.Caret.Par)) cells.push_back(CellFirstPar(doc, doc.Caret.Par));
    for (const int32_t p : cells) {
        if (IsRowEndPar(doc, p)) continue;
        const TTableRow* row = TableRowOf(doc, RowEndPar(doc, p));
        // Rows are matched by pointer against the live rows, not the copies; the position found
        // then picks the copy to edit.
        const auto at = std::find(rows.begin(), rows.end(), row);
        const int32_t cell = CellIndexOfPar(doc, p);
        // Skips cells of rows outside the selection and keeps the index inside the fixed Cells
        // array.
        if (at == rows.end() || cell < 0 || cell >= kMaxRowCells) continue;
        blocks[size_t(at - rows.begin())]->Cells[cell].VerticalAlignment = uint8_t(item / 3);
    }
    FormatRows(doc, tablePar, rows, blocks, item % 3, false);
}

// 16190: contiguous rows starting the table or right below a header row
// flip together; any other selection of rows stops repeating.
void RepeatHeaderRowCommand(TDoc& doc) {
    const int32_t tablePar = TablePar(doc);
    if (!IsTablePar(doc, tablePar)) return;
    const std::vector<TTableRow*> table = RowsOfTable(doc, tablePar);
    const std::vector<TTableRow*> rows = SelectedRows(doc);
    if (rows.empty()) return;
    std::vector<size_t> at;
    for (const TTableRow* row : rows) {
        const auto found = std::find(table.begin(), table.end(), row);
        // A selected row outside the table at the selection's start ends the command before
        // anything is changed.
        if (found == table.end()) return;
        at.push_back(size_t(found - table.begin()));
    }
    // The contiguity test compares neighbours, so it needs ascending positions: 2, 0, 1 becomes 0,
    // 1, 2 and passes, while 0, 2 fails.
    std::sort(at.begin(), at.end());
    bool contiguous = true;
    for (size_t k = 1; k < at.size(); ++k) contiguous = contiguous && at[k] == at[k - 1] + 1;
    // The test for position 0 must come first, as it keeps the lookup of the row above from
    // reading before the table's start.
    const bool startsRight = at.front() == 0 || table[at.front() - 1]->HeaderRow != 0;
    uint8_t header = 0;
    if (contiguous && startsRight) {
        // A mixed selection becomes all header rows; only when every selected row already is one
        // are they switched off.
        const bool all = std::all_of(rows.begin(), rows.end(), [](const TTableRow* r) { return r->HeaderRow != 0; });
        header = all ? 0 : 1;
    }
    std::vector<std::unique_ptr<TTableRow>> blocks = CopiesOf(rows);
    for (auto& block : blocks) block->HeaderRow = header;
    FormatRows(doc, tablePar, rows, blocks, -1, false);
}

// 16000: the Table Properties dialog on copies of every row of the table.
void TablePropertiesCommand(TDoc& doc) {
    if (!HaveDialog(TablePropertiesDialogHook, 16000)) return;
    const int32_t tablePar = TablePar(doc);
    if (!IsTablePar(doc, tablePar)) return;
    // Layout is brought up to the table's end first, so the copies given to the dialog are taken
    // from the rows as they stand afterwards.
    doc.PaginateToPar(TableLastPar(doc, tablePar));
    const std::vector<TTableRow*> rows = RowsOfTable(doc, tablePar);
    if (rows.empty()) return;
    std::vector<std::unique_ptr<TTableRow>> blocks = CopiesOf(rows);
    // The dialog edits the copies in place through these borrowed pointers. If it is cancelled,
    // the copies are simply dropped and the table keeps its formats.
    std::vector<TTableRow*> edited;
    for (auto& block : blocks) edited.push_back(block.get());
    if (!TablePropertiesDialogHook(doc, edited)) return;
    // This is the one caller that asks for normalizing; the alignment and header row commands pass
    // false.
    FormatRows(doc, tablePar, rows, blocks, -1, true);
}

// 15930: Insert Cells, preset to and remembering the choice.
void InsertCellsCommand(TDoc& doc) {
    if (!HaveDialog(InsertCellsDialogHook, 15930)) return;
    bool down = (GeneralOptions.Flags & kGeneralInsertCellsDown) != 0;
    if (!InsertCellsDialogHook(down)) return;
    // Stored before the edit runs, so the choice is remembered even when the document refuses the
    // change. Cancelling has already returned and leaves the flag alone.
    GeneralOptions.Flags =
            down ? GeneralOptions.Flags | kGeneralInsertCellsDown : GeneralOptions.Flags & ~kGeneralInsertCellsDown;
    doc.Perform(kCmdInsertCells, down ? 1 : 0, 0, 0, 0, 0);
}

// 16150: whole rows or the whole table go at once; other cells as the
// Delete Cells dialog says, remembering the choice.
void DeleteCellsCommand(TDoc& doc) {
    const int32_t kind = TableSelectionKind(doc);
    // Kinds 2 and 3 are passed on as the command's own mode, beside the 0 and 1 that the dialog's
    // answer gives below.
    if (kind == 2 || kind == 3) {
        doc.Perform(kCmdDeleteCells, kind, 0, 0, 0, 0);
        return;
    }
    if (!HaveDialog(DeleteCellsDialogHook, 16150)) return;
    bool left = (GeneralOptions.Flags & kGeneralDeleteCellsLeft) != 0;
    if (!DeleteCellsDialogHook(left)) return;
    GeneralOptions.Flags =
            left ? GeneralOptions.Flags | kGeneralDeleteCellsLeft : GeneralOptions.Flags & ~kGeneralDeleteCellsLeft;
    doc.Perform(kCmdDeleteCells, left ? 1 : 0, 0, 0, 0, 0);
}

// 16111: Split Cells, preset to the last dimensions. 1 × 1 splits nothing
// and offers two rows next time.
void SplitCellsCommand(TDoc& doc) {
    if (!HaveDialog(SplitCellsDialogHook, 16111)) return;
    // The dialog works on local copies of the kept dimensions, so neither cancelling nor an answer
    // out of range alters the next preset.
    TSplitDimensions& kept = SplitDimensions();
    int32_t columns = kept.Columns;
    int32_t rows = kept.Rows;
    if (!SplitCellsDialogHook(columns, rows)) return;
    if (columns < 1 || columns > kMaxRowCells || rows < 1 || rows > kMaxRowCells) return;
    if (columns == 1 && rows == 1) {
        kept = {1, 2};
        return;
    }
    kept = {columns, rows};
    doc.Perform(kCmdSplitCells, columns, 0, 0, 0, rows);
}

// 16160: Convert Table to Text, preset to and remembering the separator.
void TableToTextCommand(TDoc& doc) {
    if (!HaveDialog(ConvertTableToTextDialogHook, 16160)) return;
    int32_t choice = kSeparatorChoiceTabs;
    char16_t other = u'-';
    ChoiceOfSeparator(TableTextSeparator, choice, other);
    if (!ConvertTableToTextDialogHook(choice, other)) return;
    const uint16_t separator = SeparatorOfChoice(choice, other, kSepTabs);
    // InsertTableCommand presets its separator from this value as well, so the choice carries over
    // to converting text into a table.
    TableTextSeparator = separator;
    doc.Perform(kCmdTableToText, separator, 0, 0, 0, 0);
}

// 16113: Sort Rows dialog, then the sort.
void SortRowsCommand(TDoc& doc) {
    if (!HaveDialog(SortRowsDialogHook, 16113)) return;
    if (SortRowsDialogHook(doc)) doc.PerformCmd(kCmdSortTableRows);
}

bool IsFile(const std::u16string& path) {
    // A path whose attributes can't be read counts as no file, whatever the reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The default-table document: the open one, else the file opened; without
// the file it is made from the table the program ships and saved under its
// name first. Its first table is selected and the user is told what to do.
void OpenDefaultTableDocument() {
    const std::u16string path = DefaultTablePath();
    // OpenDocumentOfFile is a replaceable hook and may be unset; the document then counts as not
    // open.
    TDoc* doc = OpenDocumentOfFile ? OpenDocumentOfFile(path) : nullptr;
    if (!doc && DocDispatcher()) {
        if (!IsFile(path)) {
            const platform::TEmbeddedFile* shipped = platform::FindEmbeddedFile("tables/Default Table.rtf");
            if (!shipped) return;
            TMemory bytes;
            bytes.Append(shipped->Data, int32_t(shipped->Size));
            try {
                bytes.SaveToFile(path);
            } catch (const std::exception&) {
                // If the file can't be written the command ends silently, with nothing opened and
                // no message.
                return;
            }
        }
        if (!DocDispatcher()->CanOpenAnotherDocument() || !DocDispatcher()->OpenDocument(path, kFormatDetect, 0))
            return;
        // OpenDocument is only tested for success here, so the document itself is looked up again
        // by its path.
        doc = OpenDocumentOfFile ? OpenDocumentOfFile(path) : nullptr;
    }
    if (!doc) return;
    // Stops at the first table paragraph. A document without a table keeps its selection, and the
    // message still appears.
    for (int32_t i = 0; i < doc->Pars.Count; ++i) {
        if (!IsTablePar(*doc, i)) continue;
        TDocRange table;
        GetTableRange(*doc, i, table);
        doc->SelectDocRange(table, 0);
        break;
    }
    ShowMsg(kDefaultTableMessage, kMsgInformation, kButtonsOK);
}

// 15951-15954: the caret's cell, column, row or table.
void SelectTablePart(TDoc& doc, int32_t id) {
    // Starts from the caret itself, unlike TablePar, which takes the selection's start.
    const int32_t par = doc.Caret.Par;
    if (!IsTablePar(doc, par)) return;
    TDocRange range;
    switch (id) {
        case 15951:
            // A row-end paragraph belongs to no cell, so cell and column can't be selected from
            // it, but row and table can.
            if (IsRowEndPar(doc, par)) return;
            GetCellRange(doc, par, range);
            break;
        case 15953: GetRowRange(doc, par, range); break;
        case 15954: GetTableRange(doc, par, range); break;
        default: {
            if (IsRowEndPar(doc, par)) return;
            int32_t left = 0, right = 0;
            // The column is found by the left and right edges of the caret's cell across the whole
            // table, not by cell index, which need not line up from row to row.
            GetCellEdges(doc, par, left, right);
            TDocRange table;
            GetTableRange(doc, par, table);
            TPooledFragment cells(CellsInColumnSpan(doc, table, kUndefined32, left, right, kUndefined32));
            if (IsEmptyFragment(cells.get())) return;
            // A column is made of separate pieces, which the single range of SelectDocRange can't
            // express. The selection is therefore assigned directly, and the change notice and
            // repaint are issued here.
            doc.Selection->Assign(*cells);
            doc.SelectionChanged();
            doc.Repaint();
            return;
        }
    }
    doc.SelectDocRange(range, 0);
}

}  // namespace

// Created on the first call and shared until the program ends; callers get a reference, so
// assigning to it changes the next preset.
TTableCommandMemory& TableCommandMemory() {
    static TTableCommandMemory memory;
    return memory;
}

// The fallback applies only when the other character is below 32: table to text passes tabs, text
// to table passes paragraphs. A comma typed as the other character yields 44, which
// ChoiceOfSeparator later shows as the commas choice.
uint16_t SeparatorOfChoice(int32_t choice, char16_t other, uint16_t fallback) {
    switch (choice) {
        case kSeparatorChoiceParagraphs: return kSepParagraphs;
        case kSeparatorChoiceTabs: return kSepTabs;
        case kSeparatorChoiceCommas: return kSepCommas;
        default:
            if (other < 32) return fallback;
            // A surrogate half or a non-character cannot stand for itself in
            // the text: the tab separates instead.
            if ((other >= 0xD800 && other <= 0xDFFF) || other == 0xFFFE || other == 0xFFFF) return kSepTabs;
            return uint16_t(other);
    }
}

void InsertTableCommand(TCommandManager& manager, TDoc& doc) {
    const bool selected = doc.HasSelection();
    // Several separate ranges are accepted only when they are a cell selection.
    if (selected && doc.Selection->Count() > 1 && !IsCellSelection(doc)) {
        ShowMsg(kMultipleSelectionMessage, kMsgInformation, kButtonsOK);
        return;
    }
    if (selected && manager.GetSelectionFact(kFactCutsFields)) {
        ShowMsg(kCutsFieldsMessage, kMsgInformation, kButtonsOK);
        return;
    }
    if (!HaveDialog(InsertTableDialogHook, 15900)) return;
    TTableCommandMemory& memory = TableCommandMemory();
    TInsertTableDialogData data;
    data.ConvertMode = selected;
    data.Columns = memory.Columns;
    if (selected) {
        const TDocRange& first = *doc.Selection->GetRange(0);
        const TDocRange& last = *doc.Selection->GetRange(doc.Selection->Count() - 1);
        // Proposes one row per paragraph touched. From paragraph 4 to offset 0 of paragraph 7
        // gives 3, since nothing of 7 is selected; to offset 5 it gives 4. A selection within one
        // paragraph gives 1.
        data.Rows = last.End.Par - first.Start.Par + (last.End.Offset > 0 || last.End.Par == first.Start.Par ? 1 : 0);
        ChoiceOfSeparator(TableTextSeparator, data.SeparatorChoice, data.OtherSeparator);
    } else {
        data.Rows = memory.Rows;
    }
    const std::u16string defaultTable = DefaultTablePath();
    // Switched off while the default-table document itself is the one being edited.
    data.DefaultPropertiesEnabled = doc.FileName != defaultTable;
    data.RestoreEnabled = IsFile(defaultTable);

    const int32_t answer = InsertTableDialogHook(doc, data);
    if (answer == kInsertTableDefaultProperties) {
        OpenDefaultTableDocument();
        return;
    }
    if (answer != kInsertTableOK) return;
    if (data.Columns < 1 || data.Columns > kMaxInsertTableColumns) return;
    if (data.ConvertMode) {
        // The row count of a conversion comes from the text, so it is not held to the insert limit
        // and does not replace the remembered dimensions.
        if (data.Rows < 1) return;
        const uint16_t separator = SeparatorOfChoice(data.SeparatorChoice, data.OtherSeparator, kSepParagraphs);
        doc.Perform(kCmdTextToTable, data.Columns, 0, 0, separator, data.Rows);
        return;
    }
    if (data.Rows < 1 || data.Rows > kMaxInsertTableRows) return;
    memory = {data.Columns, data.Rows};
    // Rows go first and columns last here, the reverse of the text-to-table call above.
    doc.Perform(kCmdInsertTable, data.Rows, 0, 0, 0, data.Columns);
}

// True means the number belongs to a table command, even if it was cancelled or did nothing; false
// lets the caller try the section and picture commands.
bool RunTableCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    if (id >= 16120 && id <= 16128) {
        CellAlignmentCommand(doc, id);
        return true;
    }
    switch (id) {
        case 15900: InsertTableCommand(manager, doc); return true;
        case 15910: doc.PerformCmd(kCmdInsertRowsAbove); return true;
        case 15911: doc.PerformCmd(kCmdInsertRowsBelow); return true;
        case 15920: doc.PerformCmd(kCmdInsertColumnsLeft); return true;
        case 15921: doc.PerformCmd(kCmdInsertColumnsRight); return true;
        case 15930: InsertCellsCommand(doc); return true;
        case 15951:
        case 15952:
        case 15953:
        case 15954: SelectTablePart(doc, id); return true;
        case 16000: TablePropertiesCommand(doc); return true;
        case 16100:
            // The view flag is flipped and then just this bit is copied into PaintOptions, leaving
            // its other bits alone. Since the setting is shared, every open document is laid out
            // again, not only the active one.
            ViewOptions.Flags ^= int32_t(kPaintTableGridlines);
            PaintOptions =
                    (PaintOptions & ~kPaintTableGridlines) | (uint32_t(ViewOptions.Flags) & kPaintTableGridlines);
            if (DocDispatcher())
                for (TDoc* open : DocDispatcher()->Documents())
                    if (open) open->Relayout();
            return true;
        case 16110: doc.PerformCmd(kCmdMergeCells); return true;
        case 16111: SplitCellsCommand(doc); return true;
        case 16112: doc.PerformCmd(kCmdSplitTable); return true;
        case 16113: SortRowsCommand(doc); return true;
        case 16150: DeleteCellsCommand(doc); return true;
        case 16155: doc.PerformCmd(kCmdDistributeRowsEvenly); return true;
        case 16156: doc.PerformCmd(kCmdDistributeColumnsEvenly); return true;
        case 16160: TableToTextCommand(doc); return true;
        case 16190: RepeatHeaderRowCommand(doc); return true;
        default: return false;
    }
}

void ExecutePictureTableCommand(TCommandManager& manager, int32_t id) {
    TDoc* doc = manager.CommandTargetDocument();
    try {
        // The first group that recognises the number ends the chain. Without a target document
        // none is asked, and the command counts as not done.
        const bool done = doc && (RunTableCommand(manager, *doc, id) || RunSectionCommand(manager, *doc, id) ||
                                  RunPictureCommand(manager, *doc, id));
        if (!done && IsPictureTableDialogCommand(id)) ShowCommandNotAvailable(id);
    } catch (const EEditRefused& e) {
        // The document refused the change and took back whatever it began.
        ShowMsg(e.Message, kMsgInformation, kButtonsOK);
    }
    // Reached after success, an unhandled number and a refused edit alike; other exceptions leave
    // the function before the refresh is requested.
    RequestUiRefresh();
    manager.UiRefreshRequested = true;
}

void InstallPictureTableCommands() {
    static bool installed = false;
    TBlockHandler* block = TCommandManager::HandlerOf(15000);
    // If the block has no handler slot, installed stays false, so a later call can still succeed.
    // Once set, further calls leave the handler as it is.
    if (!block || installed) return;
    installed = true;
    *block = [](TCommandManager& manager, int32_t id) { ExecutePictureTableCommand(manager, id); };
}

}  // namespace vlx
