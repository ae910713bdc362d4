// The command entry of a document: every editing command runs through
// TDoc::Perform as one operation, which a command that changed nothing
// leaves out of the history.

#include "document/command_entry.h"

#include <array>
#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"

namespace vlx {

namespace {

// Undo kinds of the field and bookmark commands: "format bookmarks",
// "update fields".
constexpr uint8_t kUndoBookmarks = 42;
constexpr uint8_t kUndoFieldUpdate = 48;
constexpr uint8_t kUndoNotes = 59;  // "footnotes/endnotes"
constexpr uint8_t kUndoTableOfContents = 45;
constexpr uint8_t kUndoIndex = 63;  // "index"
constexpr uint8_t kUndoEnvelope = 53;

uint8_t KindOf(uint8_t code) {
    switch (code) {
        // character and paragraph formatting
        case kCmdFormatParagraph: return 5;
        case kCmdFormatFont: return 9;
        case kCmdStepFontSize: return 9;
        case kCmdFormatBrush: return 10;
        case kCmdShrinkPageCount: return 4;
        case kCmdFormatTabs: return 6;
        case kCmdResetFormat: return 9;
        case kCmdStepParagraphAttr: return 5;
        case kCmdInsertTextAtCaret: return 15;
        case kCmdTypeText: return 15;
        case kCmdDeleteText: return 20;
        case kCmdReplaceText: return 15;
        // ---- paragraph and text commands ----
        case kCmdJoinParagraphs: return 24;
        case kCmdSplitParagraphs: return 25;
        case kCmdSortParagraphs: return 26;
        case kCmdMoveParagraphs: return 58;
        case kCmdChangeCase: return 28;  // 28 + the kind, set by the handler
        case kCmdFormatPicture: return 35;
        case kCmdChangeDefaultLanguage: return 39;
        case kCmdChangeSectionBreak: return 49;
        case kCmdHyphenationOptions: return 56;
        case kCmdDocumentProperties: return 62;
        case kCmdSetNoteSeparator: return 41;
        case kCmdFormatShapes: return 35;
        // built-in styles, heading levels, locked ranges
        case kCmdLockSelection: return kUndoLockSelection;
        case kCmdSetFastNavMark: return kUndoFastNavigation;
        // ---- drop caps ----
        case kCmdSetDropCaps: return kUndoDropCaps;
        // ---- tables ----
        case kCmdFormatRows:
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly: return 61;
        case kCmdTableFixUp: return 40;
        // moves between cells
        case kCmdNextCellOrNewRow: return kUndoFormatTable;
        // inserting tables, rows, columns and cells
        case kCmdInsertTable:
        case kCmdInsertRowOrColumnAt:
        case kCmdInsertRowsAbove:
        case kCmdInsertRowsBelow:
        case kCmdInsertColumnsLeft:
        case kCmdInsertColumnsRight:
        case kCmdInsertCells: return 61;
        // ---- merging, splitting and deleting cells ----
        case kCmdMergeCells:
        case kCmdSplitCells:
        case kCmdSplitTable:
        case kCmdDeleteCells: return 61;
        // converting between text and tables, section formats
        case kCmdTextToTable:
        case kCmdTableToText: return 61;
        case kCmdAssignSectionFormat: return 41;
        // ---- sections, headers and footers ----
        case kCmdApplySectionFormat: return kUndoFormatSections;
        case kCmdToggleSameAsPrevious: return kUndoSameAsPrevious;
        // ---- sorting table rows ----
        case kCmdSortTableRows: return kUndoFormatTable;
        // ---- insert commands ----
        case kCmdSetPageNumbering: return kUndoPageNumbers;
        case kCmdInsertEnvelope: return kUndoEnvelope;
        // ---- footnotes and endnotes ----
        case kCmdInsertNote:
        case kCmdConvertNotes: return kUndoNotes;
        // ---- paste, copying fragments, symbols ----
        case kCmdPaste:
        case kCmdCopyOrMoveFragment: return kUndoPaste;
        case kCmdInsertSymbol:
            return 16;  // "insert symbol"
        // ---- fields and bookmarks ----
        case kCmdInsertBookmark:
        case kCmdRemoveBookmark: return kUndoBookmarks;
        case kCmdEditFieldText: return kUndoFieldUpdate;  // the handler names a bookmark's
        case kCmdRemoveTocField:
        case kCmdRemoveFields: return kUndoRemoveFields;
        case kCmdInsertFieldAtCaret:
        case kCmdInsertFieldOfKind: return kUndoInsertField;
        case kCmdSetFieldProps: return kUndoFieldUpdate;
        // ---- field update ----
        case kCmdUpdateFields: return kUndoFieldUpdate;
        // ---- tables of contents ----
        case kCmdGenerateToc: return kUndoTableOfContents;
        // ---- index entries and index generation ----
        case kCmdInsertIndexEntry:
        case kCmdMarkAllIndexEntries:
        case kCmdGenerateIndex: return kUndoIndex;
        // ---- hyperlinks ----
        case kCmdDeactivateHyperlink: return 43;  // "format hyperlinks"
        case kCmdDeactivateSelectedHyperlinks: return 44;
        case kCmdInsertHyperlink:
        case kCmdHyperlinkTextsToAddresses: return 43;
        // ---- lists ----
        case kCmdApplyList:
        case kCmdRemoveListFormat:
        case kCmdRemoveList:
        case kCmdRestartList:
        case kCmdConvertListToText:
        case kCmdChangeListLabelSize:
        case kCmdFormatAutoList: return kUndoLists;
        // page settings and styles
        case kCmdPageSettings: return kUndoPageSettings;
        case kCmdApplyStyle: return kUndoApplyStyle;
        case kCmdFormatStyleList: return kUndoApplyStyle;
        case kCmdUpdateStyle: return 27;
        default: return 0;
    }
}

// The handler of each code, as the editing layer installed them.
std::array<TCommandHandler, kLastDocCommand + 1>& Handlers() {
    static std::array<TCommandHandler, kLastDocCommand + 1> handlers{};
    return handlers;
}

}  // namespace

ECommandNotAvailable::ECommandNotAvailable(int32_t code)
    : Exception(Format("The document command %d is not available", {code})) {}

void SetCommandHandler(uint8_t code, TCommandHandler handler) {
    if (code <= kLastDocCommand) Handlers()[code] = handler;
}

bool CommandAvailable(uint8_t code) { return code <= kLastDocCommand && Handlers()[code] != nullptr; }

bool RunCommandInOperation(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    if (!CommandAvailable(code)) throw ECommandNotAvailable(code);
    return Handlers()[code](doc, code, data, flags, arg, value);
}

void TDoc::Perform(uint8_t code, intptr_t data, int32_t /*extra*/, int32_t flags, intptr_t arg, intptr_t value) {
    if (code > kLastDocCommand) return;
    if (!CommandAvailable(code)) throw ECommandNotAvailable(code);

    BeginGuardedEdit();
    bool keepView = false;
    StateFlags[kStateCommandRunning] = 1;
    StateFlags[kStateRepaintHeld] = 1;
    StateFlags[kStateLastCommandRecorded] = 0;
    StateFlags[kStateMessageShown] = 0;
    if (!State(kStateMouseSelectingLock)) StateFlags[kStateMouseSelecting] = 0;
    auto finish = [this] {
        EndGuardedEdit();
        StateFlags[kStateCommandRunning] = 0;
        StateFlags[kStateRulersStale] = 0;
        StateFlags[kStateRepaintHeld] = 0;
        StateFlags[kStateRecordEditPositions] = 0;
    };

    BeginOperation(0)->Kind = KindOf(code);
    std::unique_ptr<TOperation> op;
    bool refusedWithMessage = false;
    try {
        refusedWithMessage = Handlers()[code](*this, code, data, flags, arg, value);
        op = PopOperation();
    } catch (...) {
        // Handlers refuse bad input before they change anything; whatever a
        // handler changed before it failed is taken back, so that a failed
        // command leaves the document as it was and no history entry.
        std::unique_ptr<TOperation> failed = PopOperation();
        if (failed && failed->Count > 0) {
            try {
                // The steps run backwards as an undo runs them (the z-order
                // gap steps read the direction from the state).
                TStateFlag undoing(*this, kStateUndoing);
                for (int32_t i = failed->Count - 1; i >= 0; --i) failed->Step(i)->Undo();
                Caret = failed->CaretBefore;
                if (failed->SelectionBefore)
                    Selection->Assign(*failed->SelectionBefore);
                else
                    Selection->Clear();
            } catch (...) {}
        }
        PostActions->Reset();
        failed.reset();
        finish();
        throw;
    }
    StateFlags[kStateRecordEditPositions] = 0;

    const bool recorded = op && op->Count > 0;
    StateFlags[kStateLastCommandRecorded] = recorded ? 1 : 0;
    if (recorded && Form) {
        op->SnapshotFieldTextsAfter();
        PushStateIf(kStateKeepView, keepView || State(kStateKeepView));
        // Repaints stay held while the handler runs, so that the edit is
        // painted once: by the post-actions, which repaint what changed.
        StateFlags[kStateRepaintHeld] = 0;
        ApplyPostActions();
        StateFlags[kStateRepaintHeld] = 1;
        PopState();
        if (PendingUndoKind != 255) {
            op->Kind = PendingUndoKind;
            PendingUndoKind = 255;
        }
        EndOperation(std::move(op));
        if (code == kCmdChangeDefaultLanguage || code == 2) RestartSpellCheck();
        StateFlags[kStateLastCommandRecorded] = 1;
    }
    // Otherwise a command that recorded nothing, or one in a document
    // without a window, leaves no history entry.
    op.reset();
    finish();
    if (refusedWithMessage && code == kCmdShrinkPageCount)
        ShowMsg("Cannot shrink page count.", kMsgInformation, kButtonsOK);
}

// ---- the program's command manager ----

TRunUiCommand& RunUiCommandHook() {
    static TRunUiCommand hook;
    return hook;
}

void RunUiCommand(TDoc& doc, int32_t command) {
    if (const TRunUiCommand& hook = RunUiCommandHook()) {
        hook(doc, command);
        return;
    }
    // Without a window, leaving header and footer editing forgets the
    // edited text, its selection and its selected shapes: the caret goes
    // back to the main text with its next placement.
    if (command == kUiCmdLeaveHeaderFooter && doc.HeaderFooterText) {
        doc.HeaderFooterText = nullptr;
        doc.Selection->Clear();
        doc.SelectedShapes.Clear();
        doc.RestartSpellCheck();
    }
}

}  // namespace vlx
