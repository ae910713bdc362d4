#pragma once
// The reference, note, index and clip commands of the edit block
// (4510-5813): bookmarks, hyperlinks, field lists, footnotes and endnotes,
// index entries and indexes, locked fragments, the highlighting of
// instances and the clip library's file commands. They act on the fields
// the document lists for its selection or caret.

#include <cstdint>
#include <vector>

namespace vlx {

class TDoc;
class TField;
class TCompoundFragment;

inline constexpr int32_t kMaxBookmarkNameLength = 40;

// Edit option bits of the instance highlighting.
inline constexpr int32_t kEditNoInstanceHighlight = 0x10000;
inline constexpr int32_t kEditInstancesExactMatch = 0x20000;
inline constexpr int32_t kEditEnterSelectsInstances = 0x40000;
inline constexpr int32_t kEditNoInstancePreviews = 0x80000;

// The ranges (at least one) become the selection, the caret at the first
// one's start, scrolled into view.
void SelectRanges(TDoc& doc, TCompoundFragment& ranges);
// The ranges of the fields become one multiple selection; false when there
// is none.
bool SelectFieldRanges(TDoc& doc, const std::vector<TField*>& fields);
// Deletes the fields with their text as one step; refused (false, the
// note message shown) when a note's closing mark would go.
bool DeleteFieldRanges(TDoc& doc, const std::vector<TField*>& fields);

// The notes of a kind (1 footnotes, 2 endnotes) around the caret: the
// previous, current and next note texts (nullptr where there is none).
struct TNoteNeighbours {
    TField* Previous = nullptr;
    TField* Current = nullptr;
    TField* Next = nullptr;
};
TNoteNeighbours FindNoteNeighbours(TDoc& doc, int32_t kind, bool goTo);

// Runs one of these commands; false for other ids.
bool RunReferenceCommand(TDoc* doc, int32_t id);
// Puts these commands in front of the edit block's handler.
void InstallReferenceCommands();

}  // namespace vlx
