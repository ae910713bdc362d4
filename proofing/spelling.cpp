#include "proofing/spelling.h"

namespace vlx {

TSpellcheckManager& SpellcheckManager() {
    static TSpellcheckManager* manager = new TSpellcheckManager;
    return *manager;
}

bool IsApostropheLike(char16_t c) { return c == 0x27 || c == 0x60 || c == 0xB4 || c == 0x2018 || c == 0x2019; }

bool IsElisionLanguage(int32_t language) {
    const int32_t primary = language & 0x3FF;
    return primary == 12 || primary == 16;
}

}  // namespace vlx
