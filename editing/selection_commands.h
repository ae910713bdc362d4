#pragma once
// The commands on the selection as a whole ("Select all", "Invert
// selection") and whether the selection can be seen. "Show more
// selections" and the highlight slots belong to the view
// (document_selection_state.h).

namespace vlx {

class TDoc;
class TCompoundFragment;
struct TDocRange;

// Selects the whole story of the caret.
void SelectAll(TDoc& doc);
// Selects what the selection leaves out of the caret's story.
void InvertSelection(TDoc& doc);
// Makes the fragment the parts of the enclosing range it leaves out, split
// at cells and normalised as a selection.
void ComplementFragment(const TDoc& doc, TCompoundFragment& fragment, const TDocRange& enclosing);
// Whether every range of the selection lies in sight (AllSelectionsVisible)
// or none does (NoSelectionVisible); both true without a selection.
bool AllSelectionsVisible(TDoc& doc);
bool NoSelectionVisible(TDoc& doc);

}  // namespace vlx
