#pragma once
// The caret and the selection of a document: the flag words that the caret
// and selection members of TDoc take (document.h, block "caret, selection
// and the text at hand"), the units by which the caret keys move, the record
// of the requests that layout and painting answer, and the error for
// positions outside the document.
//
// The members themselves:
//   caret.cpp          placing and moving the caret, making the selection,
//                      normalising it, fitting it to tables, and what the
//                      selection answers by itself
//   caret_queries.cpp  questions about the selection and notes, functions
//                      taking the document (below)
//   (where the caret keys take the caret is an editing function:
//   editing/caret_moves.h)
//   caret_view.cpp     the view services the caret asks for (pagination,
//                      scrolling, repainting): recorded until layout exists

#include <cstdint>
#include <string>
#include <vector>

#include "document/position.h"
#include "foundation/exception.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TList;

// A position or range that does not lie in the document, or a range that
// runs from one story into another. Nothing has changed when it is raised.
class EDocPosition final : public Exception {
public:
    using Exception::Exception;
};

// ---- placing the caret (TDoc::PlaceCaret) ----
enum TCaretPlacement : uint32_t {
    kCaretOnlyIfChanged = 0x01,  // update the caret display only when something changed
    kCaretExact = 0x02,          // keep the caret exactly where given
    kCaretCollapse = 0x04,       // collapse the selection (no UI refresh)
    kCaretNoDisplay = 0x08,      // no caret display update, no scrolling
    kCaretStampTime = 0x10,      // record the time of this placement
};

// Line hints carried in TDocPos::Line when the caret is placed: at a line
// wrap the caret stays at the end of the earlier line, or goes to the start
// of the later one.
inline constexpr int32_t kLineEarlier = 0;
inline constexpr int32_t kLineLater = 0x7FFFFFFF;
// An offset that stands for the end of a paragraph; it is clamped to the
// paragraph's length.
inline constexpr int32_t kParEndOffset = 0x7FFFFFFF;

// ---- making the selection (TDoc::SelectRange) ----
enum TSelectFlags : uint32_t {
    kSelectNoRefresh = 0x01,    // no UI refresh
    kSelectReplaceKept = 0x02,  // replace any kept ranges
    kSelectAddToKept = 0x04,    // add the range to the kept ranges (multiple selection)
    kSelectSilent = 0x08,       // no SelectionChanged, no repaint of the old selection
};

// ---- moving the caret (TDoc::MoveCaretTo) ----
enum TCaretMoveMode : int32_t {
    kMoveExtend = 0,    // extend the selection from the anchor
    kMoveCollapse = 1,  // move and collapse the selection
    kMoveKeep = 2,      // move, keeping the selection the caller built
};

// What the caret keys move by (CaretMoveTarget, editing/caret_moves.h). Lines need layout:
// until it exists a line is the run of text between hard breaks, and the
// lines above and below are the neighbouring paragraphs.
enum class TCaretUnit : uint8_t {
    Char,  // Left, Right
    Word,  // Ctrl+Left, Ctrl+Right
    Sentence,
    Paragraph,  // Ctrl+Up, Ctrl+Down
    Line,       // Up, Down
    LineEdge,   // Home, End
    Story,      // Ctrl+Home, Ctrl+End
};

// Virtual keys of the caret keys.
inline constexpr int32_t kKeyEnd = 35;
inline constexpr int32_t kKeyHome = 36;
inline constexpr int32_t kKeyLeft = 37;
inline constexpr int32_t kKeyUp = 38;
inline constexpr int32_t kKeyRight = 39;
inline constexpr int32_t kKeyDown = 40;

// Options the caret reads; their defaults until the configuration loads
// them.
struct TCaretOptions {
    bool CaretKeyFlag = false;       // general option: caret keys set kStateCaretKey
    bool KeepRevealedRange = false;  // the revealed-formatting panel keeps its own range
    bool AutoHyperlinks = true;      // addresses and e-mail addresses are words of their own
};
extern TCaretOptions CaretOptions;

// What the caret and the selection asked of layout and painting. Layout and
// the view painter will answer these requests; until they exist the
// document records them here, so that the model's side can be checked.
struct TViewRequests {
    int32_t WholeRepaints = 0;               // TDoc::Repaint
    int32_t ScheduledRepaints = 0;           // TDoc::ScheduleRepaint
    std::vector<TDocRange> RepaintedRanges;  // TDoc::Paint with a changed fragment
    int32_t UiRefreshes = 0;                 // TDoc::RequestUiRefresh
    int32_t CaretUpdates = 0;                // TDoc::UpdateCaretShape
    int32_t CaretScrolls = 0;                // TDoc::ScrollCaretIntoView
    int32_t LastCaretScrollMode = -1;        // mode of the last TDoc::ScrollCaretIntoView
    int32_t PointScrolls = 0;                // the post-actions scrolled a point, not the caret, into view
    int32_t PostActionsApplied = 0;          // TDoc::ApplyPostActions runs

    void Clear() { *this = TViewRequests{}; }
};

// ---- questions about the selection and the notes (caret_queries.cpp) ----
bool IsSingleBlockSelection(const TDoc& doc);
bool SelectionInTable(const TDoc& doc);
// Of the selection when no fragment is given.
bool IsCellSelection(const TDoc& doc, const TCompoundFragment* fragment = nullptr);
bool SelectionIsWholeRows(const TDoc& doc);
bool AtRowEnd(const TDoc& doc);
bool IsObjectRange(const TDoc& doc, const TDocRange& range);
bool SelectionIsObject(const TDoc& doc);
int32_t CaretStory(const TDoc& doc);
int32_t SelectionStory(const TDoc& doc);  // 255 when the ranges start in different stories
bool IsParSelectedWhole(const TDoc& doc, int32_t i);
bool RangeSplitsRow(const TDoc& doc, const TDocRange& range);
bool RangeHasNoteEnd(TDoc& doc, const TDocRange& range);
bool SelectionHasNoteEnd(TDoc& doc);
bool RangeCrossesNotes(TDoc& doc, const TDocRange& range);
bool SelectionCrossesNotes(TDoc& doc);
bool SelectionInNotes(const TDoc& doc);
bool IsNoteEndMark(TDoc& doc, const TDocPos& pos);
// The note text fields of story 1 or 2 in order, appended to list.
void CollectNoteTexts(TDoc& doc, int32_t story, TList& list);
// Options: kShapesSelectedToo, kShapesPictures, kShapesRules
// (selection_formats.h).
int32_t CollectSelectedShapes(TDoc& doc, TList* list, TCompoundFragment* fragment, uint32_t options);
bool HasFloatingShapes(const TDoc& doc);

}  // namespace vlx
