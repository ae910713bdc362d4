#pragma once
// The paragraph, style and list commands of the block 9000-11999:
// alignment, indents, line spacing, spacing before and after, the
// pagination flags, borders, the paragraph-format clipboard, styles, and
// the lists (bullets, numbering, outline lists, levels, start and resume,
// list selection, bullet symbols and pictures). A formatting command builds
// a partial paragraph format and applies it in one TDoc::Perform code 1,
// or, while the Format Brush is the mouse tool and the command is one it
// loads, stores it as the brush's paragraph format.

#include <cstdint>

#include "graphics/format_records.h"

namespace vlx {

class TAutoList;
class TDoc;

// Puts these commands in front of the paragraph block's handler.
void InstallParagraphCommands();

// Runs one of these commands on the command target; false for other ids.
bool RunParagraphCommand(TDoc* doc, int32_t id);

// The paragraph-format clipboard (9020 stores, 9040 applies); the command
// environment's ParFormatCopied tells whether it holds a format.
TParFormat& ParFormatClipboard();

// Bits a command sets while it runs, for the code it calls to see what is
// under way. 0x100: the list commands apply without toggling.
extern uint32_t CommandProgressFlags;
inline constexpr uint32_t kProgressApplyListNoToggle = 0x100;

// The template of the list gallery that Bullets, Numbering and Outline list
// use for their kind (0, 1, 2); none when the gallery has none of the kind.
const TAutoList* CurrentGalleryTemplate(int32_t kind);
// The gallery template each kind uses (an index into ListGallery(kind)).
extern int32_t CurrentGalleryIndex[3];

// The style-controlled check of the direct list commands: true when the
// caret's list is not controlled by a paragraph style; otherwise the user
// is told, may open the style sheet on that style, and the answer is false.
bool CheckListNotStyleControlled(TDoc& doc, int32_t id);

// The text of the style-controlled check ("%s" the command's name, "%s" and
// "%1:s" the style's).
inline constexpr char kStyleControlledListMessage[] =
        "The \"%s\" command formats lists directly. Accordingly, it cannot be used on the selected bullets/numbers "
        "because these are style-controlled. In Vellumix, direct list formatting cannot be used to override the list "
        "formatting characteristics of a style.\r\rIf you want to change the list formatting characteristics of the "
        "selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"%s\" style, click "
        "\"Modify > List\", and adjust the list formatting characteristics of this style to your liking.\r\rWould you "
        "like to adjust the list formatting characteristics of the \"%1:s\" style right now?";

// Event sounds.
inline constexpr int32_t kSoundAlignLeft = 4000;  // + the alignment (4000-4003)
inline constexpr int32_t kSoundBullets = 4100;

}  // namespace vlx
