#pragma once
// Header and footer editing and page numbers: the texts the first section
// gets when the mode starts, toggling the mode, and page numbers put into
// the headers or footers, each as one operation of its own. What the view
// shows of the mode is the model's (TDoc::EnterHeaderFooterMode,
// LeaveHeaderFooterMode, RefreshHeaderFooterMode).

#include <cstdint>
#include <functional>

namespace vlx {

class TDoc;
class TField;
struct TDocPos;

// Header and footer editing. Entering: the caret is remembered, the view
// goes to print layout, the first section gets a text of its own ("Header"
// or "Footer" style) for each of its six slots that has none (one recorded
// operation), then the given text (none: the header of the caret's page)
// is edited on page pageIndex. Leaving: as TDoc::LeaveHeaderFooterMode.
void ToggleHeaderFooterMode(TDoc& doc, TField* field, int32_t pageIndex, const TDocPos& returnTo);
// Gives each of the first section's six header and footer slots that has
// no text a text of its own: an empty paragraph in the "Header" or
// "Footer" style at the start of the header and footer story. Works inside
// the open operation; true when it added texts.
bool CreateMissingHeaderFooters(TDoc& doc);

// Page numbers. The dialog's results: Position 0 top (headers) or 1 bottom
// (footers); Alignment 0 left, 1 centred, 2 right, 3 inside, 4 outside;
// whether the first page shows its number.
struct TPageNumbersParams {
    int32_t Position = 1;
    int32_t Alignment = 2;
    bool FirstPage = true;
};
// The "Insert Page Numbers" dialog: fills the record and answers true on
// OK. The dialogs install it; without it the command does nothing.
using TPageNumbersDialog = std::function<bool(TDoc& doc, TPageNumbersParams& params)>;
TPageNumbersDialog& PageNumbersDialogHook();
// Runs the dialog, then inserts the page numbers it asks for.
bool InsertPageNumbers(TDoc& doc);
// Puts a PAGE field into every header (or footer) text of the sections
// that the parameters name, emptied first, as one recorded operation.
// Refused with the information message, changing nothing, when one of
// those texts holds anything but a PAGE field. True when it changed the
// document.
bool InsertPageNumbers(TDoc& doc, const TPageNumbersParams& params);

}  // namespace vlx
