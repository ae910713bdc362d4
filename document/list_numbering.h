#pragma once
// Automatic list numbering: the numbers of all list paragraphs of a document
// and the content of their label paragraphs (TAutoListPar), the text of one
// number in a number style, the label preview of the list dialogs, and the
// copy and restore of list definitions that lets those dialogs cancel.
//
// A label is built from its level's template: each placeholder (code unit 0
// to 8) becomes the current number of that level in the level's style. The
// label paragraph holds the label text in the label's character format,
// then what follows the number (a tab, a blank or nothing) in the format of
// the paragraph's end.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/owned_list.h"

namespace vlx {

class TAutoList;
class TDoc;

// Built labels end here: a template is read up to kMaxListTemplateLength
// units and the label text is cut at kMaxListLabelLength units, so that no
// template or number builds a huge label.
inline constexpr int32_t kMaxListTemplateLength = 255;
inline constexpr int32_t kMaxListLabelLength = 1024;

// What a numbering pass did.
struct TListRenumbering {
    int32_t Numbered = 0;       // list paragraphs numbered
    int32_t LabelsRebuilt = 0;  // labels whose content or layout changed
    int32_t LabelsEmptied = 0;  // labels of paragraphs that left their list
};

// Recomputes the numbers and labels of every list paragraph of the document
// (all stories, in paragraph order) and clears doc.ListLabelsStale. A
// paragraph whose label changed has its layout dropped. allLists, when
// given, are all list definitions of the document: their members are
// cleared first, so that a list no paragraph uses any longer keeps none.
// Lists met through the paragraphs are cleared in any case.
TListRenumbering RenumberDocLists(TDoc& doc, std::span<TAutoList* const> allLists = {});

// One number in a number style; language (a Windows language id, low 10
// bits used) is that of ordinals and words. Bullets and "none" give an
// empty text; a style without a text form of its own gives decimal.
void FormatListNumber(int32_t number, int32_t style, uint32_t language, std::u16string& text);

// The same in the language at the end of paragraph parIndex (the program's
// default language when there is no such paragraph).
void ListNumberText(TDoc& doc, int32_t parIndex, int32_t number, std::u16string& text, int32_t style);

// One number of a previewed label and the level of its placeholder.
struct TListLabelPart {
    int32_t Level = 0;
    std::u16string Text;
};

// The label of a level (0 to 8; others are kept inside) as the list dialogs
// preview it: every placeholder shows its level's start number. In a
// single-level list every placeholder shows the start number of the level
// plus the level index, in that level's style. Bullet and "none" levels,
// and with legal numbering every level but style 22, show decimal. With
// parts, each number text is added with its placeholder's level, the last
// placeholder first.
void ListLabelText(const TAutoList& list, int32_t level, std::u16string& text, std::vector<TListLabelPart>* parts,
                   uint32_t language);

// A new list of copies of the list definitions (TAutoList) in lists.
std::unique_ptr<TOwnedList<TAutoList>> CopyAutoLists(const TList& lists);
// Assigns the copies back to the definitions in order and frees them.
// Copies beyond the definitions are only freed.
void RestoreAutoLists(TList& lists, std::unique_ptr<TOwnedList<TAutoList>> copies);

// Both are paragraphs of the document, paragraph i is in a list and
// paragraph j is in the same list.
bool SameListPars(const TDoc& doc, int32_t i, int32_t j);

}  // namespace vlx
