#pragma once
// The font and language commands of the block 12000-14999: the Font
// dialog, the font-format clipboard, the attribute toggles (bold, italic,
// the underline kinds, strikeout, superscript and subscript, small and all
// caps, shadow), the size, spacing and offset steps, the highlighter and
// font-colour pens, and the languages. Each change is one TDoc::Perform
// (code 2 for a format), or, while the Format Brush is the mouse tool and
// the command is one it loads, a change of the brush's own format.

#include <cstdint>
#include <vector>

#include "graphics/format_records.h"

namespace vlx {

class TDoc;

// Puts these commands in front of the font block's handler.
void InstallFontCommands();

// Runs one of these commands on the command target; false for other ids.
bool RunFontCommand(TDoc* doc, int32_t id);

// The underline kind of 12160-12169; 0 for other ids.
int32_t UnderlineKindOfCommand(int32_t id);

// The result of an attribute toggle (attributes 2, 3, 4, 5, 9, 10, 11)
// from the current value: a mixed value becomes 1, any other is inverted;
// in Format Brush mode 0 becomes undefined.
int32_t ToggledAttrValue(int32_t current, bool brush);

// The font-format clipboard (12020 stores, 12040 applies); the command
// environment's FontFormatCopied tells whether it holds a format.
TCharFormat& FontFormatClipboard();

// Event sounds.
inline constexpr int32_t kSoundBold = 4200;
inline constexpr int32_t kSoundItalic = 4220;
inline constexpr int32_t kSoundUnderline = 4240;

}  // namespace vlx
