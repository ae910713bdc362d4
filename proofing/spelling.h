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
#include <vector>

namespace vlx {

class TDoc;
struct TDocPos;
struct TDocRange;

class TSpellchecker {
public:
    virtual ~TSpellchecker() = default;
    virtual bool CheckWord(std::u16string_view word) = 0;
};

class TSpellcheckManager final {
public:
    // Raised whenever the spelling options or dictionaries change; a
    // paragraph's spelling state is valid for one generation.
    int32_t Generation = 1;

    // The checker of the language, or none.
    TSpellchecker* GetSpellchecker(int32_t language, bool load);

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
};

TSpellcheckManager& SpellcheckManager();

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
