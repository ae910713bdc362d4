#pragma once
// The hyphenation engine: Liang-style letter patterns read from a pattern
// file per language, and the user's exception words per language, kept in
// the settings (section "Hyphenation", key = the decimal language id, one
// hyphenated word per line).
//
// THyphManager holds the data of every language asked for so far; it is
// process-wide and used on the UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

struct TKeptSection;

class TLangHyphData final {
public:
    explicit TLangHyphData(int32_t language) : Language(language) {}
    TLangHyphData(const TLangHyphData&) = delete;
    TLangHyphData& operator=(const TLangHyphData&) = delete;
    ~TLangHyphData();

    // The normalised language id.
    int32_t Language;
    // Fewest letters before and after a hyphen.
    int32_t LeftMin = 2, RightMin = 2;

    // Patterns or exception words exist, so Hyphenate can find points.
    bool HasPatterns() const;

    // The break positions of the word (number of letters before each
    // allowed hyphen, ascending) into positions, which is cleared first.
    // Words longer than kMaxWordLength get none. Allocates nothing once its
    // buffers have grown to the longest word seen.
    void Hyphenate(std::u16string_view word, std::vector<int32_t>& positions);

    // The words of more letters are never hyphenated.
    static constexpr int32_t kMaxWordLength = 48;
};

class THyphManager final {
public:
    static THyphManager& Instance();

    // The data of the normalised language, created on first use; never
    // fails (a language without a pattern file has only its exceptions).
    TLangHyphData& ForLanguage(int32_t language);

    // Writes the exception words of every language into the kept section
    // "Hyphenation" of the settings; the configuration manager's save calls
    // it through its hook.
    void SaveExceptions(TKeptSection& section);

private:
    THyphManager() = default;
    std::vector<std::unique_ptr<TLangHyphData>> Items;
};

}  // namespace vlx
