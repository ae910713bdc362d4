#pragma once
// What the document model asks of the proofing module.
//
// Stand-in: the spelling generation, the character rules of apostrophes and
// quotes, no spelling checkers, and a fixed table of the languages whose
// hyphenation patterns come with the program; the checkers with their
// dictionaries, number and date parsing and the base forms of words come
// with proofing (see docs/pending.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlx {

class TDoc;
struct TDocPos;
struct TDocRange;

class TSpellchecker {
public:
    virtual ~TSpellchecker() = default;
    virtual bool CheckWord(std::u16string_view word) = 0;
    // The replacements offered for a misspelt word, best first.
    virtual std::vector<std::u16string> Suggest(std::u16string_view /*word*/) { return {}; }
    // The user dictionaries' files, in the order the spelling menu lists them.
    std::vector<std::u16string> UserDictionaries;
};

// The word last checked at the caret (TSpellcheckManager::CheckedWord).
struct TCheckedWord {
    int32_t Par = -1;  // its range: paragraph and start offset
    int32_t Start = 0;
    int32_t Length = 0;  // characters; 0 when no word was found
    int32_t Language = 0;
    bool Misspelt = false;
    bool NoChecker = false;  // no spelling checker for its language
    bool Doubled = false;    // the same word twice in a row
    std::vector<std::u16string> Suggestions;
};

// Spelling option bits (GeneralOptions.SCFlags): checking as you type, and
// underlining the misspelt words it finds.
inline constexpr int32_t kSpellAsYouType = 0x80;
inline constexpr int32_t kSpellUnderlineMisspellings = 0x100;

// The language id of text that is not proofed.
inline constexpr int32_t kNoProofingLanguage = 1024;
// The most suggestions a checked word keeps (a checker may offer more).
inline constexpr size_t kMaxSuggestions = 20;

class TSpellcheckManager final {
public:
    // Raised whenever the spelling options or dictionaries change; a
    // paragraph's spelling state is valid for one generation.
    int32_t Generation = 1;

    // The checker of the language, or none.
    TSpellchecker* GetSpellchecker(int32_t language, bool load);
    // Gives a language a checker (not owned; nullptr takes it away). No
    // checker comes with the program yet: tests install their own.
    void InstallSpellchecker(int32_t language, TSpellchecker* checker);
    // The languages of the installed checkers, in the order they came.
    std::vector<int32_t> InstalledLanguages() const;
    // The checker of the last check at the caret, none when its language
    // has none.
    TSpellchecker* CurrentSpellchecker = nullptr;

    // The word last checked at the caret.
    TCheckedWord CheckedWord;
    // Checks the word the document found at the caret (its text, range and
    // language, and whether the word before it is the same) and fills
    // CheckedWord; an empty word or the language of text that is not
    // proofed is neither misspelt nor without a checker.
    const TCheckedWord& CheckWordAt(int32_t par, int32_t start, std::u16string_view word, int32_t language,
                                    bool doubled);

    // The variant of a language that the module distinguishes (English
    // becomes US or UK English), or 0 when it does not support the language.
    static int32_t NormalizeLanguage(int32_t language);
    // The hyphenation pattern file of the normalised language's dictionary:
    // the dictionary's path with the extension ".hyph"; empty when the
    // language has no dictionary.
    std::u16string HyphenationFile(int32_t language) const;
    // The languages whose dictionary has no hyphenation patterns.
    std::vector<int32_t> LanguagesWithoutHyphenation;
    // The word the spelling checker of the language sees at the position,
    // into range; false when it finds none (the caller then takes the
    // document's own word).
    bool WordAtCaret(TDoc& doc, const TDocPos& pos, TDocRange& range, int32_t language);

    // The word-completion candidates for the word being typed at the caret,
    // which CollectCompletions gathers after each typed character. No
    // completion word lists exist yet, so the list stays empty.
    std::vector<std::u16string> Completions;
    void CollectCompletions(TDoc& doc);
};

TSpellcheckManager& SpellcheckManager();

// The word-completion popup near the caret: shown (or updated) from the
// manager's completion list, and hidden. It does not exist yet; nothing
// shows.
void ShowDozerOzezPopup();
void HideDozerOzezPopup();

// U+0027, U+0060, U+00B4, U+2018 and U+2019.
bool IsApostropheLike(char16_t c);
// "'" for an apostrophe-like character, a double quote for a quote-like
// one, else the character.
char16_t NormalizeQuoteChar(char16_t c);
// French and Italian: apostrophes split words there.
bool IsElisionLanguage(int32_t language);
// The non-breaking hyphen becomes "-", apostrophe-like characters "'"; with
// strip, endings of the language after an apostrophe go.
void NormalizeWordApostrophes(std::u16string& word, int32_t language, bool strip);
// The text reads as a number or a date in the formats of the language.
bool ParseNumberOrDate(std::u16string_view text, int32_t language);
// The base form of a word for the overused-words data; the word itself
// without a checker for the language.
std::u16string OverusedWordForm(TDoc* doc, std::u16string_view word, int32_t language);

}  // namespace vlx
