#pragma once
// The document command codes of TDoc::Perform, its table of handlers and its
// error for codes that no handler serves; and the model's way to the
// program's command manager (RunUiCommand).

#include <cstdint>
#include <functional>

#include "foundation/exception.h"

namespace vlx {

// A selection argument of 0 means the document's selection; a range
// argument (TDocRange*), when given, wins over the selection.
enum TDocCommand : uint8_t {
    kCmdPageSettings = 0,        // Data requested page record (TPageParams*), Value range (TDocRange*)
    kCmdFormatParagraph = 1,     // Data selection, Value range, Arg paragraph format (TParFormat*)
    kCmdFormatFont = 2,          // Data selection, Value range, Flags, Arg character format (TCharFormat*)
    kCmdStepFontSize = 3,        // Data attribute (1 size, 19 spacing, 20 offset), Value step
    kCmdFormatBrush = 4,         // no arguments: the Format Brush on the selection
    kCmdShrinkPageCount = 5,     // no arguments; "Cannot shrink page count." when it cannot
    kCmdFormatTabs = 6,          // Data default tab stop, Value tab-set index (0x8000 leaves the paragraphs')
    kCmdResetFormat = 7,         // Data selection, Value range, Arg 0 paragraph, else character format
    kCmdStepParagraphAttr = 8,   // Data step (twips), Value range, Arg mode (TParagraphStepMode)
    kCmdApplyStyle = 9,          // Data style index, Value nonzero: with the style's formats
    kCmdFormatStyleList = 10,    // Data style-sheet change (TFormatStyleListInfo*, ownership passes)
    kCmdUpdateStyle = 11,        // Data style index (-1 the caret paragraph's), Value nonzero: paragraphs take it
    kCmdInsertTextAtCaret = 12,  // Data content stream (TMemory*), Value paragraph breaks, Arg flags
    kCmdTypeText = 13,           // Data UTF-16 text (TMemory*), Value flags
    kCmdPaste = 14,              // Data paste request (TPasteData*)
    kCmdDeleteText =
            16,  // Data selection (TCompoundFragment*) or none, Value start (TDocPos*), Flags, Arg end (TDocPos*)
    kCmdReplaceText = 17,         // Data start (TDocPos*), Value end (TDocPos*), Flags, Arg UTF-16 text (TMemory*)
    kCmdCopyOrMoveFragment = 18,  // Data fragment request (const TFragmentRequest*)
    kCmdJoinParagraphs = 19,      // Data first paragraph, Value last
    kCmdSplitParagraphs = 20,     // Data first paragraph, Value last
    kCmdSortParagraphs = 21,      // Data first paragraph, Value last, Arg 1 descending
    kCmdMoveParagraphs = 22,      // Data direction (negative up, else down)
    // Data keyboard-layout request (TLayoutRequest*, kind 0), Value range,
    // Flags (kChangeCaseKeepSelection), Arg kind (TCaseKind)
    kCmdChangeCase = 23,
    kCmdChangeDefaultLanguage = 24,  // Data language
    // Data range (TDocRange*, 0 for the selection), Arg values (TSectFormat*
    // request: break 255, columns 0x80000000 keep)
    kCmdApplySectionFormat = 27,
    kCmdInsertBookmark = 28,  // Data name (const std::u16string*): a bookmark of that name is replaced
    kCmdRemoveBookmark = 29,  // Data name (const std::u16string*)
    // Data field (TField*), Arg new text (const std::u16string*), Value undo
    // name (0: "format bookmarks" for a bookmark, else "update fields")
    kCmdEditFieldText = 32,
    // Data XE instruction (const std::u16string*): an entry at each
    // selected range
    kCmdInsertIndexEntry = 30,
    // Data texts, Arg XE instructions (const std::vector<std::u16string>*
    // each, one instruction per text): entries at the texts' occurrences
    kCmdMarkAllIndexEntries = 31,
    kCmdDeactivateHyperlink = 33,  // the hyperlink at the selection
    kCmdDeactivateSelectedHyperlinks = 34,
    // Data instruction (const std::u16string*), Arg shown text (const
    // std::u16string*, 0 for the address)
    kCmdInsertHyperlink = 35,
    kCmdHyperlinkTextsToAddresses = 36,
    // Data options (const TTOC_Options*): a table of contents at the caret,
    // or the one there replaced
    kCmdGenerateToc = 37,
    kCmdRemoveTocField = 38,      // the first table-of-contents field of the selection
    kCmdInsertFieldAtCaret = 39,  // Data field (TField*, ownership passes)
    // Data kind, Arg switches (const std::u16string*, 0 for none), Value out
    // field (TField**, may be 0)
    kCmdInsertFieldOfKind = 40,
    // Data kinds (const TFieldKindSet*, 0 for the kinds the program computes
    // itself), Arg ranges (const TCompoundFragment*, 0 for the selection,
    // or the body and the notes when nothing is selected)
    kCmdUpdateFields = 41,
    kCmdRemoveFields = 42,          // Data fields (const TList*), removed last first
    kCmdChangeSectionBreak = 43,    // Data paragraph ending in a section break, Value break kind
    kCmdToggleSameAsPrevious = 44,  // the header or footer being edited
    // Data target section index, Value source section index
    kCmdAssignSectionFormat = 45,
    kCmdInsertSymbol = 46,      // Data character code, Arg font name (const std::u16string*, 0 none)
    kCmdSetPageNumbering = 47,  // Data page numbering (TPageNumbering*)
    // Data delivery address (const std::u16string*), Value return address
    // (const std::u16string*, 0 for none), Arg 1: reuse an empty section
    kCmdInsertEnvelope = 48,
    kCmdHyphenationOptions = 49,  // Data options (THyphOptions*)
    kCmdSetFieldProps = 50,       // Data changes (const std::vector<TFieldPropsChange>*)
    kCmdApplyList = 51,           // Data list (TAutoList*)
    kCmdRemoveListFormat = 52,
    kCmdRemoveList = 53,           // Data list (TAutoList*)
    kCmdRestartList = 54,          // Data list (TAutoList*)
    kCmdConvertListToText = 55,    // Data list (TAutoList*)
    kCmdFormatPicture = 56,        // Data colour depth n: at most 2^(n+1) colours per picture
    kCmdChangeListLabelSize = 57,  // Data direction (positive larger, negative smaller)
    // Data list (TAutoList*), Arg new definition (TAutoList*, ownership passes)
    kCmdFormatAutoList = 58,
    kCmdInsertNote = 59,    // Data options (TInsertNote_Options*)
    kCmdConvertNotes = 60,  // Data note text blocks (const TList* of TField), 0 for the selection's
    // Data rows, Value columns, Flags 1: join a table above, Arg template
    // rows (const TList* of TTableRow, 0 for none)
    kCmdInsertTable = 61,
    kCmdNextCellOrNewRow = 62,  // Data paragraph
    kCmdFormatRows = 63,        // Data request (TFormatRowsParams*), Flags 1: normalise the table after
    kCmdMergeCells = 64,
    kCmdSplitCells = 65,  // Data columns, Value rows (1 to 63 each; both also kept as the split dimensions)
    kCmdSplitTable = 66,
    kCmdDeleteCells = 67,  // Data kind: 0 cells shifting up, 1 cells shifting left, 2 rows, 3 table
    kCmdDistributeRowsEvenly = 68,
    kCmdDistributeColumnsEvenly = 69,
    kCmdInsertRowOrColumnAt = 70,  // reads the document's TableInsertState
    kCmdInsertRowsAbove = 71,
    kCmdInsertRowsBelow = 72,
    kCmdInsertColumnsLeft = 73,
    kCmdInsertColumnsRight = 74,
    kCmdInsertCells = 75,         // Data 1 shift cells down, 0 shift cells right
    kCmdTableFixUp = 76,          // Data the first paragraph of a row: its rows take the edges of the row above
    kCmdTableToText = 77,         // Data separator (0 for the kept TableTextSeparator)
    kCmdTextToTable = 78,         // Data columns, Value rows, Arg separator (2 paragraphs, 9 tabs, 44 commas, ...)
    kCmdDocumentProperties = 79,  // Data properties (TDocProps*)
    kCmdGenerateIndex = 80,       // Data INDEX instruction (const std::u16string*)
    kCmdLockSelection = 81,       // Data locked-range fields to unlock (TList*), or 0 to lock the selection
    kCmdSetNoteSeparator = 82,    // Data separator flags
    kCmdStartOvertypeMultiSelection = 83,
    kCmdSetFastNavMark = 84,  // Data the quick-mark slot 0..9
    // Data shapes (std::vector<TShape*>*), Value mode (TFormatShapesMode),
    // Arg the new properties (std::vector<TShapeProps>*) or the move
    // (TShapeOrderMove)
    kCmdFormatShapes = 85,
    // Data fields (const TList* of TField, 0 for the selection's), Arg
    // request (TDropCapRequest*, 0 removes), Value font name (const
    // std::u16string*, may be 0)
    kCmdSetDropCaps = 86,
    kCmdSortTableRows = 87,  // keys and case option from the kept sort options
    kLastDocCommand = 87,
};

class ECommandNotAvailable final : public Exception {
public:
    explicit ECommandNotAvailable(int32_t code);
};

class TDoc;

// The handler of a command: it does the command's work inside the one
// operation that TDoc::Perform opened, and answers true when it could not do
// it, so that Perform shows the command's message once the operation has
// ended.
using TCommandHandler = bool (*)(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value);

// Sets the handler of a code (nullptr takes it away). The editing layer
// installs them at start-up (InstallDocCommands, editing/commands.h).
void SetCommandHandler(uint8_t code, TCommandHandler handler);

// Whether TDoc::Perform serves the code: whether it has a handler.
bool CommandAvailable(uint8_t code);

// Runs the handler of the code inside the operation that is open, as a
// part of it, without a frame of its own: how a model operation asks for the
// editing layer's part (the style-sheet change has kCmdFormatAutoList give
// its lists their new definitions). Throws ECommandNotAvailable when the
// code has no handler.
bool RunCommandInOperation(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value);

// The command of the program's command manager that leaves header and
// footer editing.
inline constexpr int32_t kUiCmdLeaveHeaderFooter = 7200;

// Runs a command of the program's command manager for the document (leaving
// header and footer editing, showing special symbols). The main window
// installs RunUiCommandHook; until then nothing runs.
using TRunUiCommand = std::function<void(TDoc& doc, int32_t command)>;
TRunUiCommand& RunUiCommandHook();
void RunUiCommand(TDoc& doc, int32_t command);

}  // namespace vlx
