#pragma once
// The commands on the selection as a whole ("Select all", "Invert
// selection", "Show more selections"), the visibility of the selection,
// and the alternate selections of the highlight painter: beside the main
// selection (slot 0) a document holds three more (TDoc::SelectionSlots):
//
//   slot 1  a second selection, shown while the document's list of
//           remembered ranges is not empty
//   slot 2  a single remembered range beside a remembered fragment, used
//           while the remembered-range mode is -2
//   slot 3  a third fragment, shown while the multiple-selection panel
//           lists the document
//
// The painting routines know only slot 0: to paint slot n they ask
// TDoc::SelectionSlotShown, which swaps the slot in when it is to be shown,
// paint, and swap it back with TDoc::SwapSelectionSlot. The state flag
// kStateSlotSwapped tells that a slot is swapped in. The members are TDoc's (document.h).

#include <cstdint>

namespace vlx {

inline constexpr int32_t kSelectionSlotCount = 4;  // slot 0 and the three alternates
inline constexpr int32_t kRememberedRangeMode = -2;

}  // namespace vlx
