#pragma once
// The document's undo history: the operations done and undone, the index of
// the last one done, the marks of the last save, Safe Copy and backup, the
// stack of operations still open, and the questions they answer. TDoc
// inherits it (document/document.h), so code reads doc.UndoIndex and
// doc.CanUndo(). Recording, undo, redo, discarding and setting the marks
// change the whole document and are TDoc's (document/operations.cpp).
//
// The history is destroyed after the document's model: TDoc's destructor
// frees it first (TDoc::FreeHistory), while the objects its steps refer to
// still exist.

#include <cstdint>
#include <string>

#include "foundation/owned_list.h"
#include "graphics/format_records.h"

namespace vlx {

class TOperation;

struct TDocUndoHistory {
    // The history, oldest first. UndoIndex is the
    // last operation that is done (-1 none); the marks hold UndoIndex at the
    // last save, Safe Copy and backup, kUndefined32 when that state is not
    // in the history.
    TOwnedList<TOperation> Operations;
    int32_t UndoIndex = -1;
    int32_t SavedMark = -1;
    int32_t SafeCopyMark = kUndefined32;
    int32_t BackupMark = kUndefined32;
    // The stack of open operations, owned while open; an entry may be none
    // (recording suspended). CurrentOperation is its top.
    TOwnedList<TOperation> OpenOperations;
    TOperation* CurrentOperation = nullptr;
    // Set by a caller of a command to give its operation another kind; 255 none.
    uint8_t PendingUndoKind = 255;

    // ---- questions about the history (operations.cpp) ----
    TOperation* OperationAt(int32_t i) const;
    bool CanUndo() const { return UndoIndex >= 0; }
    bool CanRedo() const { return UndoIndex + 1 < Operations.Count; }
    // Id of the newest history entry, of the operation a redo would apply,
    // 0 for none; the number of entries behind the one with that Id (all
    // when none has it).
    uint32_t LastOperationId() const;
    uint32_t RedoOperationId() const;
    int32_t OperationsAfterId(uint32_t id) const;
    // "&Undo %s", "&Redo %s" with the undo name, or "&Undo", "&Redo".
    std::u16string UndoMenuText() const;
    std::u16string RedoMenuText() const;

    bool BackupIsCurrent() const { return BackupMark == UndoIndex; }
    // A changed document may close without asking to save: its history
    // holds only one "Header and Footer" operation, or its only operation
    // after the save is a "lock/unlock selection" or "fast navigation" one.
    bool ClosesWithoutAsking() const;
};

}  // namespace vlx
