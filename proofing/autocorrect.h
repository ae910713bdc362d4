#pragma once
// The AutoCorrect options of a language that editing reads: the characters
// that want a space before or after them (the smart-space rule), the
// quotation mode and the second flag set.

#include <cstdint>
#include <string>

namespace vlx {

class TAutocorrectLangOptions {
public:
    // Bits of Flags2.
    static constexpr uint32_t kKeepTwoSpacesAfterSentence = 0x04;

    std::u16string SpaceBefore;  // characters that want a space in front of them
    std::u16string SpaceAfter;   // characters that want a space behind them
    uint8_t QuotationMode = 0;
    uint32_t Flags2 = 0;

    // True for U+201E always, U+201C except in quotation mode 2, U+00BB in
    // mode 3 and U+00AB in the other modes.
    bool IsOpeningQuote(char16_t ch) const;
};

// The options of the primary language of a language id, made on first use.
const TAutocorrectLangOptions& AutocorrectLangOptions(uint32_t language);

}  // namespace vlx
