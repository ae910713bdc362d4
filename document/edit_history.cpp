// The edit history: the five most recent edit positions of all documents,
// recorded by insertions, deletions and caret jumps, shifted with the text
// and walked by "Navigate among recent locations".

#include "document/edit_history.h"

#include <algorithm>
#include <array>

#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "platform/kernel/clock.h"

namespace vlx {

namespace {

std::array<TEditPosSlot, kEditPosSlotCount> Slots;
uint64_t LastTick = 0;

// Milliseconds of the monotonic clock, one more than the last value when the
// clock has not moved on since, so that two records never share a tick.
uint64_t NextTick() {
    LastTick = std::max<uint64_t>(GetTickCount64(), LastTick + 1);
    return LastTick;
}

void FreeSlot(TEditPosSlot& slot) { slot = TEditPosSlot{}; }

bool InHeaderFooter(const TEditPosSlot& slot) { return slot.Doc->StoryOfPar(slot.Pos.Par) == kStoryHeaderFooter; }

int32_t CompareSlots(const TEditPosSlot& a, const TEditPosSlot& b) {
    if (a.DocId != b.DocId) return a.DocId < b.DocId ? -1 : 1;
    return CompareDocPos(a.Pos, b.Pos);
}

}  // namespace

std::span<const TEditPosSlot, kEditPosSlotCount> EditPositions() { return Slots; }

void ForgetDocEditPositions(const TDoc& doc) {
    for (TEditPosSlot& slot : Slots)
        if (slot.Doc == &doc) FreeSlot(slot);
}

void ClearEditPositions() {
    for (TEditPosSlot& slot : Slots) FreeSlot(slot);
}

void TDoc::ForgetEditPos(const TDocPos& pos) {
    for (TEditPosSlot& slot : Slots)
        if (slot.Doc == this && SameDocPos(slot.Pos, pos)) FreeSlot(slot);
}

void TDoc::ForgetEditPosInSelection(const TCompoundFragment& selection) {
    for (TEditPosSlot& slot : Slots) {
        if (slot.Doc != this) continue;
        for (const TDocRange& range : selection.Ranges()) {
            if (PosInRangeInclusive(slot.Pos, range)) {
                FreeSlot(slot);
                break;
            }
        }
    }
}

void TDoc::RecordEditPos(const TDocPos& pos) {
    ForgetEditPos(pos);
    if (StoryOfPar(pos.Par) == kStoryHeaderFooter) return;
    // Slots of closed documents are freed when they close; positions that
    // came to lie in a header or footer go now.
    for (TEditPosSlot& slot : Slots)
        if (slot.Doc && InHeaderFooter(slot)) FreeSlot(slot);
    // The free slot with the highest index, else the oldest.
    TEditPosSlot* target = nullptr;
    for (int32_t i = kEditPosSlotCount - 1; i >= 0 && !target; --i)
        if (Slots[size_t(i)].DocId == 0) target = &Slots[size_t(i)];
    if (!target) {
        target = &Slots.back();
        for (TEditPosSlot& slot : Slots)
            if (slot.Tick < target->Tick) target = &slot;
    }
    target->DocId = Number;
    target->Doc = this;
    MakeDocPos(pos.Par, pos.Offset, target->Pos);
    target->Pos.Page = pos.Page;
    target->Pos.Line = pos.Line;
    target->Tick = NextTick();
}

void TDoc::ShiftEditPositions(const TDocRange& removed, const TDocRange& inserted) {
    for (TEditPosSlot& slot : Slots) {
        if (slot.Doc != this) continue;
        TDocRange at;
        MakeRangeFromPositions(slot.Pos, slot.Pos, at);
        AdjustRangeForEdit(at, removed, inserted);
        MakeDocPos(at.Start.Par, at.Start.Offset, slot.Pos);
    }
}

std::function<bool()> ReturnFromQuickMarkHook;

void TDoc::GoToPreviousEdit() {
    if (ReturnFromQuickMarkHook && ReturnFromQuickMarkHook()) return;
    // Positions that no longer lie in the text or lie in a header or footer
    // are dropped.
    for (TEditPosSlot& slot : Slots)
        if (slot.Doc && (slot.Pos.Par < 0 || slot.Pos.Par >= slot.Doc->Pars.Count || InHeaderFooter(slot)))
            FreeSlot(slot);
    // In the order of documents and positions, free slots first; of two
    // slots with the same place the first goes.
    std::stable_sort(Slots.begin(), Slots.end(),
                     [](const TEditPosSlot& a, const TEditPosSlot& b) { return CompareSlots(a, b) < 0; });
    for (size_t i = 0; i + 1 < Slots.size(); ++i)
        if (Slots[i].DocId != 0 && CompareSlots(Slots[i], Slots[i + 1]) == 0) FreeSlot(Slots[i]);

    const TEditPosSlot* chosen = nullptr;
    for (const TEditPosSlot& slot : Slots) {
        if (slot.DocId == 0) continue;
        if ((slot.Doc == this && CompareDocPos(slot.Pos, Caret) > 0) || slot.DocId > Number) {
            chosen = &slot;
            break;
        }
    }
    if (!chosen)
        for (const TEditPosSlot& slot : Slots)
            if (slot.DocId != 0) {
                chosen = &slot;
                break;
            }
    TDoc& target = chosen ? *chosen->Doc : *this;
    TDocPos pos = chosen ? chosen->Pos : Caret;
    if (UndoWindowServices().ActivateDocument) UndoWindowServices().ActivateDocument(target);
    pos.Offset = std::clamp(pos.Offset, 0, target.Par(pos.Par)->Length);
    target.MoveCaretTo(pos, kMoveCollapse, 0);
}

}  // namespace vlx
