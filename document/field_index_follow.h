#pragma once
// The field index following edits in place. Text edits that carry no field
// markers move the ranges behind them and read the changed paragraphs'
// markers again. Putting in or taking out
// both markers of one field (a bookmark, an index entry, a field made by a
// command, and the undo and redo of these) does not make the index stale:
// the index takes the field in or out where it stands, at the cost of the
// fields between its markers and the renumbering of the fields after it,
// instead of a scan of every paragraph. A field adopted while the index is
// current waits until its markers come in; should a look-up come first, the
// text is scanned as before. Anything the index cannot place for certain
// (a locked range, a marker not where the step says, a field already held
// without being adopted) makes it stale instead.

#include <cstdint>
#include <utility>
#include <vector>

#include "document/position.h"

namespace vlx {

class TField;
class TFieldIndex;

// The document adopted the field (its markers are still to come).
void NoteFieldAdopted(TFieldIndex& index, TField& field);
// A step put both markers of the field into the text at start and end;
// held: the field was in the document's field list before the step.
void FollowMarkersInserted(TFieldIndex& index, TField& field, bool held, const TDocPos& start, const TDocPos& end);
// A step changed text without putting in or taking out field markers:
// paragraphs firstPar to oldLast became firstPar to newLast, those after
// them moved by newLast - oldLast. The markers of the changed paragraphs
// are read again and every range behind them moves; the order of the
// fields, their enclosing fields and the bookmark names stay.
void FollowTextEdit(TFieldIndex& index, int32_t firstPar, int32_t oldLast, int32_t newLast);
// A step inserted content into paragraph firstPar (which became firstPar
// to newLast), the content carrying both markers of each of the linked
// fields, which the step put into the document's field list: back at the
// places given (field, place in the list), the others at its end. The
// fields behind move as for a text edit and the new ones come in where
// they stand.
void FollowContentInserted(TFieldIndex& index, int32_t firstPar, int32_t newLast, const std::vector<TField*>& linked,
                           const std::vector<std::pair<TField*, int32_t>>& places);
// A step deleted paragraphs firstPar to oldLast down to firstPar, the text
// taken carrying both markers of each of the gone fields, which the step
// took out of the document's field list from the places given (field,
// place before the step).
void FollowContentDeleted(TFieldIndex& index, int32_t firstPar, int32_t oldLast, const std::vector<TField*>& gone,
                          const std::vector<std::pair<TField*, int32_t>>& places);
// A step is about to take one marker of the field out of the text at pos,
// and the next step puts it back (a marker moved among the escapes of its
// position). Until then look-ups scan the text; put back at the same place
// among the same field markers, the index holds without a scan, and among
// them in another order, the field is taken out and put in again there.
void FollowMarkerLifting(TFieldIndex& index, TField& field, bool start, const TDocPos& pos);
// A step put one marker of the field into the text at pos.
void FollowMarkerPut(TFieldIndex& index, TField& field, bool start, const TDocPos& pos);
// A step took both markers of the field out of the text and the field out
// of the document's field list from slot.
void FollowMarkersRemoved(TFieldIndex& index, TField& field, int32_t slot);

// A step swapped two neighbouring groups of paragraphs: low to mid - 1 and
// mid to high - 1 (the second now comes first), their text unchanged. The
// fields of the two groups change places in the list and move with their
// paragraphs; a field reaching out of its group, a bookmark among them or a
// field open around them makes the index stale instead.
void FollowParsSwapped(TFieldIndex& index, int32_t low, int32_t mid, int32_t high);

// Paragraphs a followed text edit put in or took out move the fields behind
// it only as look-ups read them (see field_index.cpp): whether such moves
// are pending, and applying all of them at once.
bool HasPendingParShifts(const TFieldIndex& index);
void ApplyParShifts(TFieldIndex& index);

}  // namespace vlx
