#pragma once
// An operation of its own for editing work that runs outside a document
// command: begun by the constructor; Finish ends it, recorded (after the
// post-actions) when it has steps and the document has a window, else left
// out of the history. Left without Finish, as when a step fails, whatever
// it changed is taken back.

#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/state_flags.h"

namespace vlx {

class TRecordedOperation {
public:
    TRecordedOperation(TDoc& doc, uint8_t kind) : Doc(doc) {
        Doc.BeginGuardedEdit();
        Doc.BeginOperation(kind);
    }
    ~TRecordedOperation() {
        if (!Done) Abandon();
    }
    TRecordedOperation(const TRecordedOperation&) = delete;
    TRecordedOperation& operator=(const TRecordedOperation&) = delete;

    bool Finish() {
        Done = true;
        std::unique_ptr<TOperation> op = Doc.PopOperation();
        Doc.EndGuardedEdit();
        const bool changed = op && op->Count > 0;
        if (changed && Doc.Form) {
            op->SnapshotFieldTextsAfter();
            Doc.ApplyPostActions();
            Doc.EndOperation(std::move(op));
        }
        return changed;
    }

private:
    void Abandon() {
        std::unique_ptr<TOperation> failed = Doc.PopOperation();
        Doc.EndGuardedEdit();
        if (failed && failed->Count > 0) {
            try {
                TStateFlag undoing(Doc, kStateUndoing);
                for (int32_t i = failed->Count - 1; i >= 0; --i) failed->Step(i)->Undo();
                Doc.Caret = failed->CaretBefore;
                if (failed->SelectionBefore)
                    Doc.Selection->Assign(*failed->SelectionBefore);
                else
                    Doc.Selection->Clear();
            } catch (...) {}
        }
        Doc.PostActions->Reset();
    }

    TDoc& Doc;
    bool Done = false;
};

}  // namespace vlx
