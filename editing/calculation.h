#pragma once
// Calculation of selected expressions: a recursive evaluator working
// directly on UTF-16 text, and the writing of a total with the currency the
// evaluated texts used.
//
// Accepted: sums and differences, products and quotients ("*", "/", ":",
// "·" and implicit products such as 2(3+4)), parentheses, percentages
// (200 + 10% is 220, 50 * 2% is 1), numbers with "," or "." as the decimal
// separator and an optional exponent, and the currency words of
// kCalcCurrencies anywhere in a number. Values are extended floating point;
// anything that leaves its range is an overflow.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;

// The currency words, matched without regard to case, in this order.
inline constexpr int32_t kCalcCurrencyCount = 10;
extern const std::u16string_view kCalcCurrencies[kCalcCurrencyCount];

// Parentheses, signs and percent marks nested deeper than this end the
// evaluation with an overflow instead of exhausting the stack.
inline constexpr int32_t kCalcMaxNesting = 200;

enum class CalcError : uint8_t {
    None,
    ExpressionExpected,
    DivisionByZero,
    BracketExpected,
    InvalidNumber,
    Overflow,
    Unknown
};

// One evaluation of a text and what it met.
struct TCalculation {
    bool Ok = false;
    long double Value = 0;
    CalcError Error = CalcError::None;
    // The error's span in code units from the start of the text.
    int32_t ErrorPos = 0;
    int32_t ErrorLen = 0;
    // The text inserted into "Calculation error: %s.".
    std::u16string ErrorText;
    // Bit i set: currency word i of kCalcCurrencies was met.
    uint16_t Currencies = 0;
    // Some number had exactly two digits after its decimal separator.
    bool TwoDecimals = false;
};

// Evaluates text. emptyIsZero: an empty (or blank) text gives 0 instead of
// "expression expected" (a piece of a multiple selection).
TCalculation Calculate(std::u16string_view text, bool emptyIsZero = false);

// Evaluates text; on failure with silent clear shows "Calculation error: %s."
// with the error text. Returns success and sets value.
bool EvaluateExpression(std::u16string_view text, bool silent, long double& value);

// The total as the result text: fixed with up to 6 decimals below 10^10 in
// magnitude (two decimals kept when twoDecimals), else exponent form with 6
// decimals; the locale's decimal separator; the currency of the met words
// in front or behind.
std::u16string FormatCalculationResult(long double total, uint16_t currencies, bool twoDecimals);

// Adds up the values of the selected expressions and replaces the
// selection with the total or puts it on the clipboard, as the options
// say; without a selection offers to find an expression at the caret.
void CalculateExpression(TDoc& doc);
// Selects the longest expression around the caret; false when none.
bool DetectExpression(TDoc& doc);

}  // namespace vlx
