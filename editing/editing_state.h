#pragma once
// What the editing operations keep with a document between operations:
// the link history, the lists a paste made, where the pointer asks for a
// new table row or column, the merged cell a Tab move entered, the index
// entries, a drop cap taken out while typing and the input method's
// composition. The document holds it in its extension slot
// (TDoc::Extension).

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "foundation/handles.h"

namespace vlx {

class TField;

// Where a table border handle under the pointer asks for a new row or
// column (set by the document window, and by the row insertion itself).
struct TTableInsertState {
    int32_t Kind = 0;            // 1 a row, otherwise a column
    int32_t TablePar = -1;       // a paragraph of the table
    int32_t X = 0;               // a column: the border's position (twips)
    THandle Source = kNoHandle;  // a row: the row to copy
    THandle Before = kNoHandle;  // a row: the row to insert before; none after the table
};

// A drop cap taken out while typing goes on inside its letters
// (SuspendDropCap, editing/drop_caps.h): its paragraph, letters and record.
struct TSuspendedDropCap {
    bool Active = false;
    int32_t Par = 0;
    int32_t Letters = 0;
    uint8_t Kind = 0;  // the record's values
    uint8_t Lines = 0;
    int16_t Distance = 0;
    int32_t Height = 0;
    TCharFormat Format{};  // at the paragraph's start
};

class TEditingState final : public TDocExtension {
public:
    // A freed field leaves the link history.
    void FieldForgotten(const TField& field) override;

    // The link history: followed link fields, by handle, and the entry of
    // the link followed last (-1 none). Following a link cuts the entries
    // after the current one; walking the history adds none (state flag
    // kStateWalkingLinkHistory). A freed field leaves it.
    std::vector<THandle> LinkHistory;
    int32_t LinkHistoryIndex = -1;
    // The bookmark last gone to (GoToBookmark).
    THandle LastVisitedBookmark = kNoHandle;
    // Handles of lists made by a paste that may join an existing list
    // (ContinuePendingLists).
    std::vector<THandle> PendingLists;
    // Where the pointer asks for a new row or column (see
    // TTableInsertState).
    TTableInsertState TableInsertState;
    // Tab moves between cells (editing/table_moves.h): a move into a
    // covered cell enters the merged cell it belongs to: MergedCellEntry
    // keeps that cell's first paragraph and CoveredCellPar the covered
    // cell's paragraph, so that the next move from the merged cell goes on
    // from the covered cell's row. Both are read only while the caret is in
    // the very merged cell they name.
    int32_t MergedCellEntry = -1;
    int32_t CoveredCellPar = -1;
    // The index entry fields (XE) of the document: in document order, or
    // sorted by their instructions (the system locale's string sort, equal
    // ones by position) under the general option kGeneralSortIndexEntries.
    // Valid while state flag kStateIndexEntriesValid is set, which every
    // rebuild of the field index clears; RebuildIndexEntryList brings it up
    // to date.
    std::vector<TField*> IndexEntryList;
    // The drop cap typing took out (SuspendDropCap); Active while it waits
    // to be put back.
    TSuspendedDropCap SuspendedDropCap;
    // The input method's composition shown as typed text
    // (SetCompositionText, editing/typing.h), where it started, and the
    // undo index before it changed anything (-1 none).
    std::u16string CompositionText;
    TDocPos CompositionStart{};
    int32_t CompositionBase = -1;
    // The goal column of Up and Down (editing/caret_moves.h): the caret's x
    // on its page (pixels at 100 % from the page's left edge) when a run of
    // line moves began, kept while the caret stays where the last line move
    // put it (CaretGoalPos); kNoCaretGoal none.
    int32_t CaretGoalX = INT32_MIN;
    TDocPos CaretGoalPos{};
};

// The editing state of the document, made on first use; a document without
// one reads as a new one.
TEditingState& EditingState(TDoc& doc);
const TEditingState& EditingState(const TDoc& doc);

}  // namespace vlx
