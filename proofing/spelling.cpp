#include "proofing/spelling.h"

#include "foundation/folders.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// The languages with a dictionary and the base names of their files. Until
// the dictionaries exist, only the hyphenation patterns that come with the
// program are there.
struct TDictionaryName {
    int32_t Language;
    std::u16string_view Name;
};
constexpr TDictionaryName kDictionaries[] = {
        {0x0409, u"hyph_en_US"},
        {0x0809, u"hyph_en_GB"},
        {0x0407, u"hyph_de_DE"},
        {0x040C, u"hyph_fr_FR"},
};

constexpr int32_t kPrimaryEnglish = 0x09;
constexpr int32_t kPrimaryGerman = 0x07;
constexpr int32_t kPrimaryFrench = 0x0C;

// The English sub-languages written in British spelling: United Kingdom,
// Australia, New Zealand, Ireland, South Africa, India, Malaysia, Singapore.
bool UsesBritishSpelling(int32_t sublanguage) {
    switch (sublanguage) {
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 16:
        case 17:
        case 18: return true;
        default: return false;
    }
}

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TSpellchecker* TSpellcheckManager::GetSpellchecker(int32_t /*language*/, bool /*load*/) { return nullptr; }

bool TSpellcheckManager::WordAtCaret(TDoc& /*doc*/, const TDocPos& /*pos*/, TDocRange& /*range*/,
                                     int32_t /*language*/) {
    // Without checkers there is no word of the checker's own.
    return false;
}

int32_t TSpellcheckManager::NormalizeLanguage(int32_t language) {
    if (language < 0 || language > 0xFFFF) return 0;
    const int32_t primary = language & 0x3FF, sublanguage = language >> 10;
    switch (primary) {
        case kPrimaryEnglish: return UsesBritishSpelling(sublanguage) ? 0x0809 : 0x0409;
        case kPrimaryGerman: return 0x0407;
        case kPrimaryFrench: return 0x040C;
        default: return 0;
    }
}

std::u16string TSpellcheckManager::HyphenationFile(int32_t language) const {
    for (const TDictionaryName& d : kDictionaries) {
        if (d.Language != language) continue;
        const std::u16string name = std::u16string(d.Name) + u".hyph";
        // The user's spelling folder first, then the program's own.
        const std::u16string user = GetDataFolder(kSpellingFolder);
        if (!user.empty() && IsFile(user + name)) return user + name;
        const std::u16string program = ProgramDictionaryFolder();
        return program.empty() ? std::u16string() : program + name;
    }
    return {};
}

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
