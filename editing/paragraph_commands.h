#pragma once
// The paragraph and text commands: joining, splitting, sorting and moving
// paragraphs, the case commands (with the retyping of text typed on the
// wrong keyboard layout) and reducing the colours of pictures.

#include <cstdint>

namespace vlx {

class TCompoundFragment;
class TDoc;
struct TDocRange;

// The case commands.
enum TCaseKind : int32_t {
    kCaseKeyboardLayout = 0,  // the text typed on the wrong keyboard layout
    kCaseUpper = 1,
    kCaseLower = 2,
    kCaseInvert = 3,
    kCaseSentence = 4,
    kCaseHeading = 5,
};
// Flags of ChangeCase.
inline constexpr int32_t kChangeCaseKeepSelection = 0x2;  // the selection stays as it was
// Which layouts the keyboard-layout conversion goes between: mode 0 from
// the active layout to the one before it in the list; 1 the same from the
// layout of the text's language, confirmed or changed by the user; 2 from
// Source to Target (indexes into the layout list).
struct TLayoutRequest {
    int32_t Mode = 0;
    int32_t Source = 0;
    int32_t Target = 0;
};

// Each works inside the open operation (TDoc::Perform opens it) and
// only adds steps to it; a command that changes nothing adds none.
//
// Joins the neighbouring paragraphs of first..last in which neither is
// blank; blank paragraphs stay and separate the joined blocks.
void JoinParagraphs(TDoc& doc, int32_t first, int32_t last);
// Breaks each paragraph of first..last at the starts of its laid-out
// lines, so that every line becomes a paragraph.
void SplitParagraphs(TDoc& doc, int32_t first, int32_t last);
// Sorts the blocks of first..last (a cell's paragraphs, runs of text
// outside tables) by their text in the system's default locale; order 1
// descending. True when a block of two or more paragraphs was sorted.
bool SortParagraphs(TDoc& doc, int32_t first, int32_t last, int32_t order);
// Moves the selected paragraphs (or table rows) one paragraph or row up
// (direction negative) or down, over hidden text.
void MoveParagraphs(TDoc& doc, int32_t direction);
// Converts the case of the selection or the range (kinds of TCaseKind;
// kind 0 retypes the text on another keyboard layout as request says);
// flags bit 1 keeps the selection.
void ChangeCase(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, const TLayoutRequest* request,
                int32_t flags, int32_t kind);
// Reduces every selected picture with more than 2^(depth + 1) colours to
// that many colours.
void ReducePictureQuality(TDoc& doc, int32_t depth);
// Step builders: paragraphs first..last move to the slot before
// paragraph target, fields carried along, note texts kept in reference
// order; the end mark at (par, pos) becomes mark kind (2 paragraph
// mark, 4 end of cell, 6, 7, 8 column, line and page break).
void MoveParagraphsTo(TDoc& doc, int32_t first, int32_t last, int32_t target);
void SetMarkKind(TDoc& doc, int32_t par, int32_t pos, uint8_t kind);
// The case kind "Cycle through case" applies to the selected text (or
// the word at the caret): heading case after lower case, lower case
// after upper case, else upper case.
int32_t CycleCaseKind(const TDoc& doc);

}  // namespace vlx
