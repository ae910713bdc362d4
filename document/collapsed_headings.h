#pragma once
// Collapsed headings (TDoc::UpdateCollapsedBlocks, IsParHidden,
// NearestVisiblePar and IsCollapsibleHeading in document/document.h, and
// the operations below). A heading is a main-text paragraph of outline
// level 0 to 8 outside tables; collapsed (TParFormat::Collapsed), it hides
// the text below it down to the next heading of the same or a higher level.
// The hidden blocks are derived from the flags and found again when the
// stale mark (kStateCollapsedBlocksStale) is set. Only a document shown in
// a window hides anything: printing, converting and saving without a window
// see all of the text.

#include <cstdint>
#include <vector>

#include "document/position.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TLine;

struct TCollapsedBlock {
    int32_t First;  // the paragraph after the heading
    int32_t Last;
};

// The blocks, in paragraph order, as TDoc::UpdateCollapsedBlocks found
// them last.
const std::vector<TCollapsedBlock>& CollapsedBlocks(const TDoc& doc);
// The index in CollapsedBlocks of the block holding paragraph i (brought up
// to date first), or -1.
int32_t CollapsedBlockOf(const TDoc& doc, int32_t i);
// Whether paragraph i is a heading with something under it that the
// heading-collapse option ("ColH") lets collapse.
bool CanCollapseHeading(const TDoc& doc, int32_t i);
// Collapses or expands the heading at pos (not an undoable edit: the
// document is not modified) and lays the text out again; false when pos is
// no heading that can change.
bool ToggleCollapsedHeading(TDoc& doc, const TDocPos& pos);
// Expands every heading that hides part of the fragment (for a note's
// text, its reference mark) and lays the text out again; true when
// anything changed.
bool ExpandToReveal(TDoc& doc, const TCompoundFragment& fragment);
// Expands the headings whose blocks hide paragraph i (for a note, its
// reference mark) without laying out; the outermost heading expanded, or -1
// when i was shown.
int32_t RevealPar(TDoc& doc, int32_t i);
// Clears the collapsed flag of every paragraph (the feature switched off);
// true when any was set.
bool ClearCollapsedHeadings(TDoc& doc);
// A footnote or endnote paragraph whose reference mark lies in a hidden
// block.
bool IsNoteHiddenByCollapse(const TDoc& doc, int32_t i);
// pos when shown, else the end of the nearest shown paragraph before it.
TDocPos NearestVisiblePos(const TDoc& doc, const TDocPos& pos);
// Frees what is kept for a document that goes away (its destructor).
void ForgetCollapsedBlocks(const TDoc& doc);

// Where a heading's collapse box stands beside the line
// (document/layout/line_marks.cpp): its left edge from the left edge of the
// line's box (whose left inset is leftInset), and its side, in device
// pixels. The box stands beside a paragraph's first line of text only.
void CollapseMarkerSpan(const TLine& line, int32_t leftInset, const TDoc* doc, int32_t& left, int32_t& side);
bool IsCollapseMarkerLine(const TLine& line);

}  // namespace vlx
