// The questions the selection answers by itself: is there one, is it one
// range, where it starts, does it hold a position.

#include "document/document_selection_state.h"

namespace vlx {

bool TDocSelectionState::HasSelection() const { return !IsEmptyFragment(Selection.get()); }

bool TDocSelectionState::HasSingleSelection() const { return Selection->Count() == 1 && HasSelection(); }

TDocPos TDocSelectionState::SelStartPos() const { return HasSelection() ? Selection->GetRange(0)->Start : Caret; }

TDocPos TDocSelectionState::SingleSelStartPos() const {
    return HasSingleSelection() ? Selection->GetRange(0)->Start : Caret;
}

bool TDocSelectionState::PosInSelection(const TDocPos& pos) const { return PosInFragment(pos, *Selection); }

}  // namespace vlx
