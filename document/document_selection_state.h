#pragma once
// The document's selection: the caret, the selected ranges and what is kept
// beside them (the anchor, earlier ranges of a multiple selection, selected
// shapes, the highlight slots), the formats at the caret and the header or
// footer being edited. TDoc inherits it (document/document.h), so code reads
// doc.Caret; code that needs only the selection can take this part alone.
// Placing the caret and selecting look at the text and stay with TDoc
// (document/caret.h).

#include <cstdint>

#include "document/position.h"
#include "document/selection.h"
#include "foundation/list.h"
#include "foundation/owned_list.h"
#include "graphics/format_records.h"

namespace vlx {

class TField;
class TShape;

// The alternate selections of the highlight painter: beside the main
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
// kStateSlotSwapped tells that a slot is swapped in. The two members are
// TDoc's (caret_view.cpp).
inline constexpr int32_t kSelectionSlotCount = 4;  // slot 0 and the three alternates
inline constexpr int32_t kRememberedRangeMode = -2;

struct TDocSelectionState {
    TDocPos Caret;
    TPooledFragment Selection{AcquireFragment()};
    TParFormat CurParFormat;
    TCharFormat CurCharFormat;
    TField* HeaderFooterText = nullptr;  // the header/footer being edited
    int32_t HeaderFooterPage = 0;
    TDocPos HeaderFooterReturn;

    TDocPos Anchor;  // the fixed end of a selection being extended
    // Ranges kept from earlier selections while ranges are added to a
    // multiple selection.
    TPooledFragment KeptRanges{AcquireFragment()};
    // The selection before ranges hidden under collapsed headings were cut
    // out of it.
    TPooledFragment UnfoldedSelection{AcquireFragment()};
    TRefList<TShape> SelectedShapes;  // shapes selected by themselves
    TRefList<TShape> CarriedShapes;   // floating shapes anchored in wholly selected paragraphs
    TShape* ActiveShape = nullptr;
    uint32_t CaretTime = 0;  // tick count of the last stamped caret placement
    // The first paragraph of the cell where a cell-wise command started;
    // kUndefined32 when none.
    int32_t CellCommandPar = kUndefined32;

    // ---- formats at the caret (selection_formats.cpp) ----
    TCharFormat TypingFormat = DefaultCharFormat();       // what typed text gets
    TCharFormat FormatBeforeCaret = DefaultCharFormat();  // what lies left of the caret
    TCharFormat FormatAfterCaret = DefaultCharFormat();   // what lies right of it
    // The raw formats just after the start and just after the end of the
    // range an insertion or deletion works on.
    TCharFormat RangeEdgeFormats[2] = {DefaultCharFormat(), DefaultCharFormat()};
    bool ParEndTyping = false;  // set by the paragraph-break command while it inserts

    // ---- highlight slots ----
    // Slots 1..3 of the highlight painter beside the main selection (slot 0).
    struct TSelectionSlot {
        TPooledFragment Fragment{AcquireFragment()};
        TDocRange Range{};       // slot 2: the single remembered range
        bool SwappedIn = false;  // slot 2: the remembered fragment is shown
    };
    TSelectionSlot SelectionSlots[3];
    TList RememberedRanges;               // slot 1 is shown while this is not empty; not owned
    int32_t RememberedRangeMode = 0;      // slot 2 is used in mode -2
    bool SelectionPanelListsDoc = false;  // the multiple-selection panel lists this document
    bool SelectionPanelShowsDoc() const { return SelectionPanelListsDoc; }

    // ---- questions about the selection alone (caret.cpp) ----
    bool HasSelection() const;
    bool HasSingleSelection() const;
    TDocPos SelStartPos() const;
    TDocPos SingleSelStartPos() const;
    bool PosInSelection(const TDocPos& pos) const;
};

}  // namespace vlx
