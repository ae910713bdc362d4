/*
 * Finds a spelling checker by language, checks one word at a time into a result the manager keeps,
 * and maps language ids to hyphenation pattern files. The list of checkers is static, so each
 * TSpellcheckManager sees the same one, while the last result and the generation belong to the
 * object. HyphenationFile compares ids exactly, so an id has to go through NormalizeLanguage first
 * for variants and unlisted sub-languages to find a file. The free functions at the end map single
 * characters and hold no state.
 */
#include "proofing/spelling.h"

#include "foundation/folders.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// The languages with hyphenation patterns and the base names of their files,
// one entry per pattern file that the build converts from the distribution's
// hyphen-* packages (cmake/hyphenation_patterns.cmake). Until the spelling
// dictionaries exist, only these files are there. A language whose exact
// identifier is not listed takes the first entry of its primary language.
struct TDictionaryName {
    int32_t Language;
    std::u16string_view Name;
};
// The order decides the fallback. 0x041A stands before the other ids with primary language 0x1A,
// so the unlisted 0x101A resolves to hyph_hr_HR. Two ids may share one file.
constexpr TDictionaryName kDictionaries[] = {
        {0x0409, u"hyph_en_US"}, {0x0809, u"hyph_en_GB"},      {0x0407, u"hyph_de_DE"},      {0x040C, u"hyph_fr_FR"},
        {0x0436, u"hyph_af_ZA"}, {0x044D, u"hyph_as_IN"},      {0x0423, u"hyph_be_BY"},      {0x0402, u"hyph_bg_BG"},
        {0x0845, u"hyph_bn_IN"}, {0x0403, u"hyph_ca_ES"},      {0x0405, u"hyph_cs_CZ"},      {0x0406, u"hyph_da_DK"},
        {0x0408, u"hyph_el_GR"}, {0x0C0A, u"hyph_es_ES"},      {0x0425, u"hyph_et_EE"},      {0x0456, u"hyph_gl_ES"},
        {0x0447, u"hyph_gu_IN"}, {0x0439, u"hyph_hi_IN"},      {0x041A, u"hyph_hr_HR"},      {0x040E, u"hyph_hu_HU"},
        {0x0421, u"hyph_id_ID"}, {0x040F, u"hyph_is_IS"},      {0x0410, u"hyph_it_IT"},      {0x044B, u"hyph_kn_IN"},
        {0x0427, u"hyph_lt_LT"}, {0x0426, u"hyph_lv_LV"},      {0x044C, u"hyph_ml_IN"},      {0x0450, u"hyph_mn_MN"},
        {0x044E, u"hyph_mr_IN"}, {0x0414, u"hyph_nb_NO"},      {0x0814, u"hyph_nn_NO"},      {0x0413, u"hyph_nl_NL"},
        {0x0448, u"hyph_or_IN"}, {0x0446, u"hyph_pa_IN"},      {0x0415, u"hyph_pl_PL"},      {0x0416, u"hyph_pt_BR"},
        {0x0816, u"hyph_pt_PT"}, {0x0418, u"hyph_ro_RO"},      {0x0419, u"hyph_ru_RU"},      {0x041B, u"hyph_sk_SK"},
        {0x0424, u"hyph_sl_SI"}, {0x241A, u"hyph_sr_Latn_RS"}, {0x081A, u"hyph_sr_Latn_RS"}, {0x281A, u"hyph_sr_RS"},
        {0x0C1A, u"hyph_sr_RS"}, {0x041D, u"hyph_sv_SE"},      {0x0449, u"hyph_ta_IN"},      {0x044A, u"hyph_te_IN"},
        {0x041E, u"hyph_th_TH"}, {0x0422, u"hyph_uk_UA"},      {0x0435, u"hyph_zu_ZA"},
};

constexpr int32_t kPrimaryEnglish = 0x09;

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
        // Sub-language 1 and the unlisted ones end here, for example 4 (Canada, 0x1009), and so
        // get US English.
        default: return false;
    }
}

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory that bears the file's name does not count as the file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

namespace {

std::vector<std::pair<int32_t, TSpellchecker*>>& InstalledCheckers() {
    // Built on the first call, so it can be used from the initialisers of other static objects.
    // The pointers are borrowed.
    static std::vector<std::pair<int32_t, TSpellchecker*>> checkers;
    return checkers;
}

}  // namespace

TSpellchecker* TSpellcheckManager::GetSpellchecker(int32_t language, bool /*load*/) {
    // Only the exact id matches: a checker installed for 0x0409 is not found for 0x0809.
    for (const auto& [id, checker] : InstalledCheckers())
        if (id == language) return checker;
    return nullptr;
}

std::vector<int32_t> TSpellcheckManager::InstalledLanguages() const {
    std::vector<int32_t> languages;
    for (const auto& entry : InstalledCheckers()) languages.push_back(entry.first);
    return languages;
}

void TSpellcheckManager::InstallSpellchecker(int32_t language, TSpellchecker* checker) {
    auto& checkers = InstalledCheckers();
    // Removing before adding keeps at most one entry per language. A replaced checker moves to the
    // end: installing 0x0409, 0x0407 and 0x0409 again lists 0x0407 first.
    std::erase_if(checkers, [&](const auto& entry) { return entry.first == language; });
    if (checker) checkers.emplace_back(language, checker);
    // Raised on every call, even when nullptr found nothing to take away.
    ++Generation;
}

// The result is a reference to CheckedWord, which the next call overwrites. The word must not be a
// view into CheckedWord.Suggestions, because the reset below frees those strings.
const TCheckedWord& TSpellcheckManager::CheckWordAt(int32_t par, int32_t start, std::u16string_view word,
                                                    int32_t language, bool doubled) {
    TCheckedWord& w = CheckedWord;
    w = TCheckedWord{};
    w.Par = par;
    w.Start = start;
    w.Length = int32_t(word.size());
    w.Language = language;
    CurrentSpellchecker = nullptr;
    // The range and language are already filled in here, so the caller still learns which word was
    // looked at.
    if (word.empty() || language == kNoProofingLanguage) return w;
    TSpellchecker* checker = GetSpellchecker(language, true);
    CurrentSpellchecker = checker;
    if (!checker) {
        w.NoChecker = true;
        return w;
    }
    w.Doubled = doubled;
    // A doubled word is not passed to the checker: it is reported as Doubled only, without
    // suggestions, even if it is also misspelt.
    if (!doubled && !checker->CheckWord(word)) {
        w.Misspelt = true;
        std::vector<std::u16string> suggestions = checker->Suggest(word);
        // Empty strings go before the cut so that they take no places: 23 suggestions with 3 empty
        // ones still leave 20. The cut drops the tail, which holds the weakest, as Suggest lists
        // the best first.
        std::erase_if(suggestions, [](const std::u16string& s) { return s.empty(); });
        if (suggestions.size() > kMaxSuggestions) suggestions.resize(kMaxSuggestions);
        w.Suggestions = std::move(suggestions);
    }
    return w;
}

bool TSpellcheckManager::WordAtCaret(TDoc& /*doc*/, const TDocPos& /*pos*/, TDocRange& /*range*/,
                                     int32_t /*language*/) {
    // Without checkers there is no word of the checker's own.
    return false;
}

void TSpellcheckManager::CollectCompletions(TDoc& /*doc*/) { Completions.clear(); }

void ShowDozerOzezPopup() {}

void HideDozerOzezPopup() {}

int32_t TSpellcheckManager::NormalizeLanguage(int32_t language) {
    if (language < 0 || language > 0xFFFF) return 0;
    // The low 10 bits are the primary language, the rest the sub-language: 0x0C09 gives 9 and 3,
    // which is English in British spelling, so 0x0809.
    const int32_t primary = language & 0x3FF, sublanguage = language >> 10;
    if (primary == 0) return 0;
    if (primary == kPrimaryEnglish) return UsesBritishSpelling(sublanguage) ? 0x0809 : 0x0409;
    // Exact ids come first, otherwise 0x0816 would end at 0x0416, the earlier entry with the same
    // primary language.
    for (const TDictionaryName& d : kDictionaries)
        if (d.Language == language) return language;
    for (const TDictionaryName& d : kDictionaries)
        if ((d.Language & 0x3FF) == primary) return d.Language;
    return 0;
}

std::u16string TSpellcheckManager::HyphenationFile(int32_t language) const {
    for (const TDictionaryName& d : kDictionaries) {
        if (d.Language != language) continue;
        const std::u16string name = std::u16string(d.Name) + u".hyph";
        // The user's spelling folder first, then the program's own.
        const std::u16string user = GetDataFolder(kSpellingFolder);
        // Folder and name are joined as they are, so both folder strings must end in a separator.
        if (!user.empty() && IsFile(user + name)) return user + name;
        const std::u16string program = ProgramDictionaryFolder();
        // Unlike the user's file, this path is returned without a check that the file exists.
        return program.empty() ? std::u16string() : program + name;
    }
    return {};
}

TSpellcheckManager& SpellcheckManager() {
    // Never deleted, so the reference stays valid while static objects are destroyed at exit.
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
    // The sub-language is ignored: 0x040C and 0x0C0C both give 12.
    return primary == 12 || primary == 16;
}

void NormalizeWordApostrophes(std::u16string& word, int32_t /*language*/, bool /*strip*/) {
    for (char16_t& c : word) {
        // Code 12 is the non-breaking hyphen in the text. Each character is replaced by exactly
        // one, so offsets into the word stay valid.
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
