#pragma once
// The document's state flags: 170 one-byte switches, each 0 or 1, named here
// once. Code that needs one for the length of an action pushes it on the
// document's state stack and pops it afterwards (TDoc::PushState,
// TStateFlag), so that nested actions restore the previous value; the stack
// keeps the flag's index in the low 8 bits of an entry and its old value in
// bit 15.
//
// The state routines and TStateFlags take a TDocState, never a number.
// Indices without a name here have no use. TDoc::ListLabelsStale stands in
// for kStateListLabelsStale.

#include <cstdint>
#include <memory>

namespace vlx {

inline constexpr int32_t kStateFlagCount = 170;

enum TDocState : int32_t {
    kStateReadOnly = 1,                   // the document was opened read-only
    kStateOffScreen = 3,                  // painting goes straight into a device context, without a caret
    kStateCellBoxLayout = 5,              // a table row's end paragraph or a covered cell is being laid out
    kStateSetUpAsNew = 6,                 // the document was set up as a new document
    kStateTempViewMode = 7,               // held while a temporary view mode is in force
    kStateScrollUntouched = 8,            // no scroll bar moved by the user since the document was set up
    kStateCaretMoving = 9,                // held while the caret moves by key or mouse
    kStateWheelScrolled = 10,             // the mouse wheel scrolled the view
    kStateCaretRefresh = 11,              // painting refreshes the window's caret afterwards
    kStateCaretKey = 12,                  // a caret key moves the caret (with the option for it)
    kStateScrollStoreOnly = 13,           // scroll changes are stored without repainting
    kStateKeepViewRect = 14,              // the fitted zoom keeps the view rectangle as it is set
    kStatePaneSwitch = 15,                // held while the view switches to or renders the other split pane
    kStateViewChanging = 16,              // held while the view is switched or rebuilt (mode, preview, page setup)
    kStateNoSelectionRepaint = 17,        // a selection change is not repainted
    kStateKeepSelectedShapes = 18,        // a caret placement or selection change keeps the selected shapes
    kStateMeasuringCaret = 19,            // the caret is placed for measuring only
    kStatePreviewRender = 20,             // the document is rendered into a preview picture
    kStateNoWindow = 21,                  // the document has no window
    kStateWindowsRefresh = 23,            // held while the document windows' layout is refreshed
    kStatePageFieldUpdates = 24,          // page-dependent fields are kept current; pagination is not on demand
    kStateActivePane = 26,                // painting is for the active pane, not the inactive split pane
    kStateCachedPageCounts = 27,          // page-count fields take the cached page counts
    kStateHeaderFooterFieldsStale = 28,   // the header and footer fields must be updated
    kStateSectionIndexStale = 29,         // the section index must be rebuilt
    kStatePageGeometryStale = 30,         // the sections' page geometry must be rebuilt
    kStateRepaginatingForFields = 31,     // the whole document is repaginated for the page-count fields
    kStatePageFieldValues = 33,           // a page's own field values are computed into its header/footer
    kStateTypingFromCaret = 35,           // the typing format is taken from the caret
    kStateKeepCharFormat = 36,            // a selection change leaves the current character format alone
    kStateUntouched = 37,                 // a new, empty document not yet touched; caret placement and edits clear it
    kStatePostActionsPaging = 38,         // held while the post-actions repaginate and place the caret
    kStateKeepView = 39,                  // the view stays where it is while the caret moves
    kStateSingleChar = 40,                // one typed character: the caret scrolls in single-character mode
    kStateCaretScrollOff = 41,            // the caret is placed without being scrolled into view
    kStateBodyAndNotesKeys = 42,          // caret keys run through the body and the notes
    kStateUndoing = 43,                   // an undo (not a redo) runs
    kStateUndoRunning = 44,               // an undo or a redo runs
    kStateProcessingLink = 45,            // the linked operation of another document is undone or redone
    kStateClipboardText = 46,             // new text comes from the clipboard, whose locale gives its language
    kStateFixedLanguage = 47,             // new text takes the language the caller stored in the document
    kStateLanguageUnchanged = 48,         // new text keeps the language at the insertion point
    kStateOvertypeMultiSelection = 49,    // typing goes into every range of a multiple selection
    kStateNewWithoutFile = 51,            // a new document without a file
    kStateNewDocInitialised = 52,         // setting the document up as a new document has finished
    kStateReading = 53,                   // the document is being read; the reader keeps its bookmark names
    kStateNoTables = 60,                  // text read takes no tables: cell and row marks end plain paragraphs
    kStateSectionEndLess1 = 63,           // section ends are counted one paragraph earlier
    kStateCopyingShapes = 65,             // the selected shapes alone are saved for the clipboard
    kStateWindowed = 67,                  // the document was created with a window
    kStateTypingInWord = 74,              // a character is typed inside a word
    kStateChangedSinceSafeCopy = 76,      // the document changed after its last Safe Copy
    kStateSaving = 78,                    // held while the document is being saved
    kStateFieldsTakenOut = 80,            // the caller took out the fields that cross an insertion
    kStateReplacing = 81,                 // text is replaced: its deletion leaves the crossing fields alone
    kStateWholeStoryDeleted = 82,         // the whole story is being deleted
    kStateFieldsLeftAlone = 83,           // replacing text leaves the crossing fields where they are
    kStateHyperlinksLeftAlone = 84,       // replacing text keeps a hyperlink that covers exactly the range
    kStateFieldKeepsMarkers = 85,         // a field that exactly covers replaced text keeps its markers
    kStateStoryBlockInsert = 86,          // a note or header/footer block is inserted; markers there move behind
    kStateTypingText = 87,                // text is typed or replaced; bookmark start markers move behind it
    kStateMovingParsBack = 88,            // paragraphs are moved back by an undo
    kStateRawFormats = 89,                // character formats as the escapes alone give them
    kStateFieldIndexStale = 90,           // the field index must be rebuilt
    kStateHeaderFooterPage = 91,          // a header or footer is laid out for one page: page fields take its number
    kStateKeepFieldSelection = 92,        // field updates leave the kept selection where it is
    kStateRestoringFieldTexts = 93,       // fields show their stored results
    kStatePreviewFields = 94,             // the document is a preview: author fields show the current user
    kStateSelectionFieldsValid = 95,      // the fields cached for the selection are current
    kStateIndexEntriesValid = 96,         // the index-entry list is current
    kStateInclusiveFieldHit = 97,         // a position at a field's end counts as inside the field
    kStateWalkingLinkHistory = 98,        // the link history is being walked and takes no new entries
    kStateProgramEdit = 99,               // the program changes the text on its own, not the user
    kStateFilePreview = 106,              // the document shows a file in a previewer
    kStatePreviewerOpening = 108,         // a previewer opens the document's file
    kStateLastCommandRecorded = 109,      // the last command recorded an operation
    kStateComposingText = 110,            // composed or multi-selection input is being typed
    kStateRecordEditPositions = 111,      // insertions and deletions record edit positions
    kStateCommandRunning = 112,           // a command runs (TDoc::Perform)
    kStateApplyingPostActions = 113,      // the post-actions are being applied
    kStateCaretPinned = 114,              // the post-actions leave the caret where it is
    kStateRowAddedByTab = 115,            // Tab just added a table row: the caret scrolls into view
    kStateAutoFieldsStale = 116,          // the automatic fields (page counts, properties) must be updated
    kStateProofingPass = 117,             // a whole-document proofing pass is running
    kStateMessageShown = 118,             // a message box was shown during the command
    kStateRulersStale = 119,              // the rulers' cached state must be cleared after the command
    kStateRepaintHeld = 121,              // repainting waits (a command runs, the document prints)
    kStateClipCollectionPaste = 123,      // the clip collection's document is being pasted
    kStateStatisticsBackground = 126,     // statistics run in the cheap mode of the background count
    kStateDocMapStale = 127,              // the document map must be rebuilt
    kStateFindOnCopy = 128,               // the find dialog works on a copy of the selection
    kStateTypingFormatLocked = 130,       // replacing text leaves the typing format alone
    kStateMouseSelecting = 131,           // a selection made with the mouse; commands and caret placement clear it...
    kStateMouseSelectingLock = 132,       // ...unless this is set
    kStateKeepParFormatsOnReplace = 133,  // replacing paragraphs keeps their paragraph formats
    kStateNoNoteSort = 134,               // note texts are not sorted into their reference marks' order
    kStateFindHighlight = 136,            // find results are highlighted until the next post-actions
    kStatePanelItemsKept = 137,           // keep the side panels' cached items at the caret
    kStateAdjustingSmartSpaces = 138,     // spaces around an insertion or deletion are being adjusted
    kStateListToText = 139,               // a list is removed to become text: indents stay
    kStateDeleteCommand = 141,            // the delete command runs: whole cells lose their content only
    kStateNoTableNormalize = 142,         // tables are not normalised (the structural edit does it at the end)
    kStateNormalizeAfterRowFormat = 143,  // formatting table rows normalises the table afterwards
    kStateColumnBlock = 144,              // column block mode: a range across cells stays a text range
    kStateTableEditRunning = 146,         // a table edit (normalisation, merge, split) is running
    kStateTableToText = 148,              // a table's rows are formatted as text
    kStatePrintPreviewView = 149,         // print preview's own view state; leaving print preview clears it
    kStateListLabelsStale = 150,          // the list labels must be renumbered
    kStateSlotSwapped = 156,              // an alternate selection slot is swapped in
    kStateRevealPanelLink = 157,          // the revealed-formatting panel carries out a link
    kStateSpotlightUpdate = 158,          // update the spotlight after the next caret move
    kStateLocationPreview = 159,          // a location preview shows its fragment as the selection
    kStateInactivePaneHidden = 160,       // the inactive split pane is not painted
    kStateInactivePaneStale = 161,        // the inactive split pane must be rendered again
    kStateRenderingInactivePane = 162,    // the inactive split pane is being rendered
    kStateCollapsedBlocksStale = 163,     // the blocks hidden under collapsed headings must be found again
    kStateSpotlightHeld = 169,            // spotlight centring is suspended
};

// The flags themselves, indexed by name; the layout is the plain array.
struct TStateFlags {
    uint8_t Bytes[kStateFlagCount] = {};

    uint8_t& operator[](TDocState n) { return Bytes[n]; }
    uint8_t operator[](TDocState n) const { return Bytes[n]; }
};

// The pushed state flags (TDoc::PushState): each entry a flag's number
// with its former value in the top bit.
struct TStateStack {
    std::unique_ptr<uint16_t[]> Entries;
    int32_t Capacity = 0;  // bytes
    int32_t Top = 0;       // bytes in use
};

}  // namespace vlx
