// The AutoCorrect options of a language. Until the AutoCorrect rules are
// loaded from the settings every language has the same built-in lists.

#include "proofing/autocorrect.h"

namespace vlx {

bool TAutocorrectLangOptions::IsOpeningQuote(char16_t ch) const {
    switch (ch) {
        case 0x201E: return true;
        case 0x201C: return QuotationMode != 2;
        case 0x00BB: return QuotationMode == 3;
        case 0x00AB: return QuotationMode != 3;
        default: return false;
    }
}

const TAutocorrectLangOptions& AutocorrectLangOptions(uint32_t /*language*/) {
    static const TAutocorrectLangOptions options = [] {
        TAutocorrectLangOptions o;
        o.SpaceBefore = u"([{\u201C\u00AB";
        o.SpaceAfter = u".,;:!?)]}\u201D\u00BB";
        return o;
    }();
    return options;
}

}  // namespace vlx
