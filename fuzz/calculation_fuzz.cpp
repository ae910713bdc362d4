// The evaluator of selected expressions: any UTF-16 text gives a value or an
// error whose span lies within the text, and every value can be written.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editing/calculation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const vlx::TCalculation calc = vlx::Calculate(text);
    if (calc.Ok) {
        if (!std::isfinite(calc.Value)) std::abort();
        if (vlx::FormatCalculationResult(calc.Value, calc.Currencies, calc.TwoDecimals).empty()) std::abort();
    } else if (calc.ErrorPos < 0 || calc.ErrorLen < 0 || size_t(calc.ErrorPos) + size_t(calc.ErrorLen) > text.size() ||
               calc.ErrorText.empty()) {
        std::abort();
    }
    return 0;
}
