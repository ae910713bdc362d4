// The questions the undo history answers by itself: the operation at an
// index, the Ids of the newest and the next redo operation, the texts of the
// Undo and Redo menu items, and whether a changed document may close without
// asking to save.

#include "document/document_undo_history.h"

#include "document/operations.h"
#include "foundation/format.h"
#include "foundation/ui_texts.h"

namespace vlx {

TOperation* TDocUndoHistory::OperationAt(int32_t i) const {
    return i >= 0 && i < Operations.Count ? Operations.Item(i) : nullptr;
}

uint32_t TDocUndoHistory::LastOperationId() const { return Operations.Count > 0 ? Operations.Last()->Id : 0; }

uint32_t TDocUndoHistory::RedoOperationId() const {
    const TOperation* op = OperationAt(UndoIndex + 1);
    return op ? op->Id : 0;
}

int32_t TDocUndoHistory::OperationsAfterId(uint32_t id) const {
    for (int32_t i = Operations.Count - 1; i >= 0; --i)
        if (Operations.Item(i)->Id == id) return Operations.Count - 1 - i;
    return Operations.Count;
}

std::u16string TDocUndoHistory::UndoMenuText() const {
    const TOperation* op = OperationAt(UndoIndex);
    return op ? FormatW(TxtW(TText::UndoMenuItem), {op->Name()}) : TxtW(TText::UndoMenuItemEmpty);
}

std::u16string TDocUndoHistory::RedoMenuText() const {
    const TOperation* op = OperationAt(UndoIndex + 1);
    return op ? FormatW(TxtW(TText::RedoMenuItem), {op->Name()}) : TxtW(TText::RedoMenuItemEmpty);
}

bool TDocUndoHistory::ClosesWithoutAsking() const {
    if (Operations.Count == 1 && OperationAt(0)->Kind == kUndoHeaderFooter) return true;
    if (SavedMark == kUndefined32 || UndoIndex < 0 || UndoIndex != SavedMark + 1) return false;
    const uint8_t kind = OperationAt(UndoIndex)->Kind;
    return kind == kUndoLockSelection || kind == kUndoFastNavigation;
}

}  // namespace vlx
