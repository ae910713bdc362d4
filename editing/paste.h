#pragma once
// Pasting (command 14) with its request record and the paste variants it
// names, copying or moving fragments (command 18), symbols and files
// inserted at the caret.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/position.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TMemory;

// The paragraph breaks that reading a document into doc gave: one for every
// paragraph of its main text, less one when the last paragraph is open (the
// content did not end with a paragraph mark). PrepareInsertion takes
// it (editing/insert_document.h).
int32_t ParBreaksRead(const TDoc& doc);

// Where the pasted content comes from.
enum TPasteSource : uint8_t {
    kPasteFromClipboard = 0,  // the clipboard (or the marked history item, or the dropped data)
    kPasteFromFile = 1,
    kPasteRtfBlock = 2,   // the RTF block in Data
    kPasteCharacter = 3,  // one character, CharCode
};

// Options bits.
inline constexpr uint8_t kPasteAtCaret = 0x01;         // collapse the selection instead of replacing it
inline constexpr uint8_t kPasteNotOneFragment = 0x02;  // no smart spacing

// Paste variants (Command); the paste chooses 3390, 3391, 3392 and 3399
// itself.
enum TPasteCommand : int32_t {
    kPastePlain = 3360,
    kPasteAsEnvironment = 3380,  // plain text in the formatting of the insertion point
    kPasteNewRows = 3381,
    kPasteNewColumns = 3382,
    kPasteCells = 3383,
    kPasteCellContents = 3384,
    kPasteTableIntoCells = 3390,
    kPasteTextIntoCells = 3391,
    kPasteEachRange = 3392,
    kPasteColumnBlock = 3399,
};

struct TPasteData {
    uint8_t Source = kPasteFromClipboard;
    uint8_t Options = 0;
    int32_t Command = kPastePlain;
    int32_t Format = 0;             // clipboard format wanted: 0 choose, 13 text, 15 files
    int32_t FileFormat = 7;         // the file's format for opening (7 detects it)
    const TMemory* Data = nullptr;  // the RTF block of source 2, not owned
    int32_t CharCode = 0;           // the UTF-16 code of source 3
    std::u16string Name;            // the file name (source 1) or the font name (source 3)
    // The range a move takes the content from: bookmarks lying wholly in it
    // go along under their own names, as their originals are deleted.
    const TDocRange* MovedFrom = nullptr;
};

// The request of command 18 (CopyOrMoveFragment): the fragment is
// Selection when given, else Start..End.
struct TFragmentRequest {
    const TCompoundFragment* Selection = nullptr;
    TDocPos Start{};
    TDocPos End{};
    TDocPos Drop{};
    // 0x2000 move; 0x400 text only; 2 select the dropped text; 0x40 and
    // 0x80 go to the deletion of a moved fragment.
    int32_t Flags = 0;
};

// Command 14: inserts outside content as the request says.
void Paste(TDoc& doc, const TPasteData& data);
// Command 18: copies the fragment (the selection, else the range from
// start to end) to the drop position, or moves it (flag 0x2000).
void CopyOrMoveFragment(TDoc& doc, const TCompoundFragment* selection, const TDocPos& start, const TDocPos& end,
                        const TDocPos& drop, int32_t flags);
// Command 46: the character pasted at the caret (over the selection) in
// the font, when one is named; text typed next keeps the format of
// before.
void InsertSymbol(TDoc& doc, int32_t code, std::u16string_view fontName);
// A file pasted (command 14): a picture as a shape, any other file
// opened in the format (7 detects it) and inserted with its styles,
// lists, notes, headers and footers.
void InsertFile(TDoc& doc, std::u16string_view fileName, int32_t format);

}  // namespace vlx
