#pragma once
// Text cells: every user-visible text is reached through its cell at the
// moment of use. A cell holds the address of a NUL-terminated UTF-8 text;
// the built-in English texts come from resources/texts/ui_texts.inc, and a
// language pack re-points cells by their 16-bit text id.

#include <cstdint>
#include <string>

namespace vlx {

enum class TText : uint16_t {
#define UI_TEXT(name, id, text) name,
#include "resources/texts/ui_texts.inc"
#undef UI_TEXT
    Count_
};

inline constexpr int32_t kTextCount = static_cast<int32_t>(TText::Count_);

// The cells, indexed by TText.
extern const char* TextCells[kTextCount];

// The current text of a cell.
inline const char* Txt(TText t) { return TextCells[static_cast<uint16_t>(t)]; }
std::u16string TxtW(TText t);

// The text id of a cell; 0 when packs do not translate it.
uint16_t TextIdOf(TText t);
// The cell that carries a text id; nullptr for an unknown id.
const char** FindTextCell(uint16_t id);
// Points every cell back at its built-in English text.
void ResetTextCells();

}  // namespace vlx
