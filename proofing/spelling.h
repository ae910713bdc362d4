#pragma once
// What the document model asks of the spelling module.
//
// Stand-in: the spelling generation and the language rules of apostrophes;
// the spelling checkers come with the proofing issue (see docs/pending.md).

#include <cstdint>

namespace vlx {

class TSpellcheckManager final {
public:
    // Raised whenever the spelling options or dictionaries change; a
    // paragraph's spelling state is valid for one generation.
    int32_t Generation = 1;
};

TSpellcheckManager& SpellcheckManager();

// U+0027, U+0060, U+00B4, U+2018 and U+2019.
bool IsApostropheLike(char16_t c);
// French and Italian: apostrophes split words there.
bool IsElisionLanguage(int32_t language);

}  // namespace vlx
