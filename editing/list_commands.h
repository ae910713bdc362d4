#pragma once
// The list commands of the document and what they share: the scopes of
// ParsOfList, the recognition of labels typed by hand at a paragraph's
// start, and the bullets-and-numbering dialog that edits a style's list,
// which the formatting dialogs install.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/owned_list.h"

namespace vlx {

class TAutoList;
class TCompoundFragment;
class TDoc;
struct TCharFormat;
struct TParFormat;

// Scopes of ParsOfList.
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

// The list commands work on the selected paragraphs (the caret's
// paragraph without a selection) inside the open operation; the labels
// follow when the lists are renumbered after the command.
//
// Puts the selected paragraphs into the list: runs of paragraphs with
// text (all of them when every one is empty) or with a list, whose style
// carries no list, take the list and the indents of their level, and
// lose a label typed by hand at their start. In a multi-level list, 2 to
// 8 distinct indents of plain paragraphs become levels 0, 1, ...
void ApplyList(TDoc& doc, TAutoList& list);
// Takes the selected list paragraphs out of their lists, with the
// indents of a neighbouring plain paragraph of their style.
void RemoveListFormat(TDoc& doc);
// RemoveListFormat for the paragraphs first..last.
void RemoveListFormatOfPars(TDoc& doc, int32_t first, int32_t last);
// Every style and paragraph of the document loses the list.
void RemoveList(TDoc& doc, TAutoList& list);
// Applies a new copy of the list to the selection, so that it numbers
// from the start values again, keeping each level's common formats.
void RestartList(TDoc& doc, TAutoList& list);
// The labels of the list's paragraphs become text at their starts; the
// paragraphs then leave the list.
void ConvertListToText(TDoc& doc, TAutoList& list);
// Grows (direction 1) or shrinks (0) the label font of each level of
// the selected list paragraphs by 15 percent, at least 2 points, within
// 4 to 72 points. True when a size changes; with apply the new sizes
// are recorded.
bool ChangeListLabelSize(TDoc& doc, int32_t direction, bool apply = true);
// The list takes the new definition as one step; its paragraphs are
// put into it again and take the indents of levels whose indents
// changed.
void FormatAutoList(TDoc& doc, const TAutoList& list, std::unique_ptr<TAutoList> definition);
// True when the caret paragraph's style carries no list; otherwise asks
// whether to edit the style's list (and does on Yes) and is false.
bool CheckListNotStyleControlled(TDoc& doc);
// Edits the list format of a style in the bullets-and-numbering dialog
// (RunListDialog) and installs the result as a style-sheet change.
void EditStyleListFormat(TDoc& doc, int32_t style);
// Whole-paragraph ranges of the list's paragraphs, in order; scope
// (TListScope) 3 the header/footer story
// only, 0 main text and notes, any other value all. The caller owns
// the fragment.
TCompoundFragment* ParsOfList(const TDoc& doc, const TAutoList& list, int32_t scope);
// Per level (nine entries each) the paragraph format (style, list and
// level undefined) and the character format shared by all the list's paragraphs of that
// level; undefined where they differ.
void ListLevelFormats(TDoc& doc, const TAutoList& list, std::vector<TParFormat>& pars, std::vector<TCharFormat>& chars);
// The list has paragraphs and every one of them (of that level, unless
// the list is single-level or the level is kUndefined32) lies in a
// selected paragraph.
bool ListCoversSelection(const TDoc& doc, const TAutoList& list, int32_t level);
bool ListUsedByStyle(const TDoc& doc, const TAutoList& list);
// A list of the document identical to the given one that the given
// paragraphs (the selected ones when none) may continue; none when no
// neighbouring list qualifies.
TAutoList* FindListToContinue(TDoc& doc, const TAutoList& list, const TCompoundFragment* pars);
// After a paste: each pending list that has a list to continue is
// replaced by it on its paragraphs; the pending lists are forgotten.
void ContinuePendingLists(TDoc& doc);

}  // namespace vlx
