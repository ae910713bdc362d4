#pragma once
// What the list commands share: the scopes of TDoc::ParsOfList, the
// recognition of labels typed by hand at a paragraph's start, and the
// bullets-and-numbering dialog that edits a style's list, which the
// formatting dialogs install.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/owned_list.h"

namespace vlx {

class TAutoList;
class TDoc;

// Scopes of TDoc::ParsOfList.
enum TListScope : int32_t {
    kListScopeBody = 0,          // main text and notes
    kListScopeAll = 1,           // every story
    kListScopeHeaderFooter = 3,  // headers and footers
};

// The number of units a label typed by hand takes at the start of text
// (the paragraph's text without its end mark), its tab or blank included:
// a bullet character ("*", ">", U+2022 or a dash) or any character in a
// symbol font (symbolStart) followed by a tab or blank and then by a
// printing character takes 2; otherwise a typed number label
// (ParseManualListLabel) before a tab or blank within the first 13
// characters takes its length plus 1. 0 when the text starts with no label.
int32_t TypedListLabelLength(std::u16string_view text, bool symbolStart);

// Caption format of the dialog that edits a style's list.
inline constexpr char kStyleListCaption[] = "%s Style - List Format";

// What the bullets-and-numbering dialog is given for a style's list and
// what it gives back.
struct TListDialogRequest {
    std::u16string Caption;
    // Copies of the document's list definitions, in the order of
    // TDoc::AutoLists; the dialog may edit them.
    std::unique_ptr<TOwnedList<TAutoList>> Lists;
    // In: the index of the style's list among them, -1 none; out: the
    // chosen one, -1 for no list (unless NewList is set).
    int32_t ListIndex = -1;
    int32_t Level = 0;  // in and out: the style's level
    // Out: a new definition for the style, when it gets a list of its own.
    std::unique_ptr<TAutoList> NewList;
};

// Runs the dialog; true on OK. While no dialog is installed it answers
// Cancel.
extern std::function<bool(TDoc& doc, TListDialogRequest& request)> RunListDialogHook;
bool RunListDialog(TDoc& doc, TListDialogRequest& request);

}  // namespace vlx
