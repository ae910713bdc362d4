#pragma once
// Bookmarks: making, naming and going to them, and the link history that
// following a link to one fills. Each works inside the open operation.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/bookmark_names.h"

namespace vlx {

class TDoc;
class TField;
class TStringList;
struct TDocRange;

// General "Flags": the bookmark list is shown sorted by name instead of in
// document order.
inline constexpr int32_t kGeneralBookmarksByName = 0x20000;

// The names of the visible bookmarks (object: the TField), in document
// order or, with the general option kGeneralBookmarksByName, sorted.
const TStringList& BookmarkList(TDoc& doc);
// The name that a new bookmark of the range is offered: its text (the
// caret's sentence from the caret on for an empty range) or the list
// label of its paragraph, made a valid name that no bookmark has yet.
std::u16string SuggestBookmarkName(TDoc& doc, const TDocRange& range);
// The same with the names that count as taken given by the caller, who
// names many bookmarks in a row without a look-up in the field index
// for each.
std::u16string SuggestBookmarkName(TDoc& doc, const TDocRange& range, const TBookmarkNameTaken& taken);
// A bookmark of that name around each range of the selection (the
// caret without one); the second and later ranges take the name and
// "_2", "_3" or the next free number. Returns the first.
TField* InsertBookmark(TDoc& doc, std::u16string_view name);
// Moves the caret to the bookmark of that name (case ignored), or
// selects its text with select; a followed link field joins the link
// history. False when no such bookmark exists.
bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* linkField);
// To the bookmark before the selection, after the last one the first
// and before the first the last; no selection, no history entry.
// False without bookmarks.
bool GoToPreviousBookmark(TDoc& doc);
bool GoToNextBookmark(TDoc& doc);
// Adds a followed link field to the link history behind its current
// entry, cutting the entries after it; nothing while the history is
// walked.
void PushLinkHistory(TDoc& doc, TField& field);

}  // namespace vlx
