#pragma once
// The table of recent edit positions of all documents (TDoc::RecordEditPos
// and the members beside it in document/document.h). It lives for the
// process and is not saved.

#include <cstdint>
#include <functional>
#include <span>

#include "document/position.h"

namespace vlx {

class TDoc;

struct TEditPosSlot {
    int32_t DocId = 0;  // the document's Number; 0 marks a free slot
    TDocPos Pos;
    // When the slot was written: milliseconds of the monotonic 64-bit clock,
    // made strictly increasing so that the oldest slot is always known.
    uint64_t Tick = 0;
    TDoc* Doc = nullptr;
};

inline constexpr int32_t kEditPosSlotCount = 5;

std::span<const TEditPosSlot, kEditPosSlotCount> EditPositions();
// Frees the slots of a document that goes away (its destructor).
void ForgetDocEditPositions(const TDoc& doc);
// Frees every slot.
void ClearEditPositions();
// Set by the window layer: goes back to the place the first jump to a quick
// mark left from, when one is held, and forgets it; false when none is held.
// TDoc::GoToPreviousEdit asks it before the edit positions.
extern std::function<bool()> ReturnFromQuickMarkHook;

}  // namespace vlx
