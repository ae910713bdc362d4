#include "proofing/spelling.h"

namespace vlx {

TSpellchecker* TSpellcheckManager::GetSpellchecker(int32_t /*language*/, bool /*load*/) { return nullptr; }

TSpellcheckManager& SpellcheckManager() {
    static TSpellcheckManager* manager = new TSpellcheckManager;
    return *manager;
}

bool IsApostropheLike(char16_t c) { return c == 0x27 || c == 0x60 || c == 0xB4 || c == 0x2018 || c == 0x2019; }

char16_t NormalizeQuoteChar(char16_t c) {
    if (IsApostropheLike(c)) return u'\'';
    if (c == 0x201C || c == 0x201D || c == 0x201E || c == 0xAB || c == 0xBB) return u'"';
    return c;
}

bool IsElisionLanguage(int32_t language) {
    const int32_t primary = language & 0x3FF;
    return primary == 12 || primary == 16;
}

void NormalizeWordApostrophes(std::u16string& word, int32_t /*language*/, bool /*strip*/) {
    for (char16_t& c : word) {
        if (c == 12)
            c = u'-';
        else if (IsApostropheLike(c))
            c = u'\'';
    }
}

bool ParseNumberOrDate(std::u16string_view /*text*/, int32_t /*language*/) { return false; }

std::u16string OverusedWordForm(TDoc* /*doc*/, std::u16string_view word, int32_t /*language*/) {
    return std::u16string(word);
}

}  // namespace vlx
