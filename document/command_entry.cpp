// The command entry of a document: every editing command runs through
// TDoc::Perform as one operation, which a command that changed nothing
// leaves out of the history.

#include "document/command_entry.h"

#include <memory>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/undo_steps.h"
#include "foundation/format.h"

namespace vlx {

namespace {

enum TCommandState : int32_t {
    kStateRecordEditPositions = 111,
    kStateCommandRunning = 112,
    kStateLastCommandRecorded = 109,
    kStateMessageShown = 118,
    kStateRulersStale = 119,
    kStateRepaintHeld = 121,
    kStateMouseSelecting = 131,
    kStateMouseSelectingLock = 132,
    kStateDeleteCommand = 141,
};

uint8_t KindOf(uint8_t code) {
    switch (code) {
    case kCmdInsertTextAtCaret: return 15;
    case kCmdDeleteText: return 20;
    case kCmdChangeDefaultLanguage: return 39;
    default: return 0;
    }
}

void RunHandler(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    switch (code) {
    case kCmdInsertTextAtCaret: {
        const auto* content = reinterpret_cast<const TMemory*>(data);
        if (!content) throw EEditRefused("There is no content to insert");
        // Over a selection the content replaces its first range, which
        // typing does; here only the caret is served.
        if (doc.HasSelection()) throw ECommandNotAvailable(code);
        doc.StateFlags[kStateRecordEditPositions] = 1;
        const TDocPos caret = doc.Caret;
        if (caret.Par < 0 || caret.Par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
        doc.UpdateTypingFormat(caret, false);
        InsertContent(doc, *content, caret, uint8_t(arg), uint8_t(doc.StoryOfPar(caret.Par)), int32_t(value));
        break;
    }
    case kCmdDeleteText: {
        if (data) throw ECommandNotAvailable(code);  // deleting the ranges of a selection
        const auto* start = reinterpret_cast<const TDocPos*>(value);
        const auto* end = reinterpret_cast<const TDocPos*>(arg);
        if (!start || !end) throw EEditRefused("The range to delete is missing");
        doc.StateFlags[kStateRecordEditPositions] = 1;
        TStateFlag deleting(doc, kStateDeleteCommand);
        DeleteRange(doc, *start, flags, *end);
        break;
    }
    case kCmdChangeDefaultLanguage:
        TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(doc, int32_t(data)));
        break;
    default:
        break;
    }
}

}  // namespace

ECommandNotAvailable::ECommandNotAvailable(int32_t code)
    : Exception(Format("The document command %d is not available", {code})) {}

bool CommandAvailable(uint8_t code) {
    return code == kCmdInsertTextAtCaret || code == kCmdDeleteText || code == kCmdChangeDefaultLanguage;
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
    try {
        RunHandler(*this, code, data, flags, arg, value);
        op = PopOperation();
    } catch (...) {
        // The handlers refuse before they change anything: the operation
        // goes without a history entry.
        PopOperation();
        finish();
        throw;
    }
    StateFlags[kStateRecordEditPositions] = 0;

    const bool recorded = op && op->Count > 0;
    StateFlags[kStateLastCommandRecorded] = recorded ? 1 : 0;
    if (recorded && Form) {
        op->SnapshotFieldTextsAfter();
        PushStateIf(kStateKeepView, keepView || State(kStateKeepView));
        ApplyPostActions();
        PopState();
        if (PendingUndoKind != 255) {
            op->Kind = PendingUndoKind;
            PendingUndoKind = 255;
        }
        EndOperation(std::move(op));
        if (code == kCmdChangeDefaultLanguage) RestartSpellCheck();
        StateFlags[kStateLastCommandRecorded] = 1;
    }
    // Otherwise a command that recorded nothing, or one in a document
    // without a window, leaves no history entry.
    op.reset();
    finish();
}

}  // namespace vlx
