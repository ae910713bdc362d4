/*
 * Evaluates arithmetic typed as plain text, with percentages, implicit products and currency
 * words, and formats the result for the document. Calculate drives an Evaluator that descends from
 * sums to products to primaries to numbers, each level splitting a stretch of one shared text.
 * Because positions always refer to that text, a CalcFailure thrown at any depth can be shown as a
 * selection in the document. Currency and two-decimal marks gather in the TCalculation on the way
 * down and later steer FormatCalculationResult. CalculateExpression totals the selected
 * paragraphs, and DetectExpression finds something to select by trying Calculate on many spans
 * around the caret.
 */
#include "editing/calculation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/text_ranges.h"
#include "foundation/memory.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "platform/locale/chartype.h"

namespace vlx {

// The order matters twice. RemoveCurrencies works through the table from the top, so a longer word
// must precede one it contains: with "eur" before "euro", the text "5 euro" would leave a stray
// "o". The index is also the bit number in TCalculation::Currencies. Words must be lower case, as
// only the text is lowered for the comparison.
const std::u16string_view kCalcCurrencies[kCalcCurrencyCount] = {
        u"dollars", u"dollar", u"euros", u"euro", u"usd", u"eur", u"$", u"\u20AC", u"\u00A3", u"\u00A5"};

namespace {

constexpr char16_t kMiddleDot = 0x00B7;
// Longest number text quoted in an error message.
constexpr size_t kMaxQuotedNumber = 64;

// Indexes into kCalcCurrencies and bit numbers in the currency mask, so both lists must change
// together.
enum CurrencyIndex : int32_t {
    kCurDollars,
    kCurDollar,
    kCurEuros,
    kCurEuro,
    kCurUsd,
    kCurEur,
    kCurDollarSign,
    kCurEuroSign,
    kCurPoundSign,
    kCurYenSign
};

// ASCII digits only, which lets Number narrow them to char without loss.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return IsCharAlphaW(c) != 0; }
// The no-break space counts as a space too, so "5", no-break space, "usd" reads like "5 usd".
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }
// "/" and ":" divide, "*" and the middle dot multiply.
bool IsProductOperator(char16_t c) { return c == u'*' || c == u'/' || c == u':' || c == kMiddleDot; }
bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Thrown to end an evaluation at its first error.
struct CalcFailure {
    CalcError Error;
    // Index into the whole text given to Calculate, not into the part being read.
    size_t Pos;
    // 0 marks a place where something is missing rather than a faulty stretch.
    size_t Len;
};

// A value and how it was written: Empty when its text held nothing (or only
// currency words), Percent when it ended with "%" that no caller used yet.
struct CalcValue {
    long double V = 0;
    bool Empty = false;
    // V is then still unscaled: "5%" is V = 5 with Percent set, so that Sum can take it as a share
    // of the running sum.
    bool Percent = false;
};

// Turns infinity and NaN into an overflow error at the operand that caused it, so no later step
// works with them.
long double Checked(long double v, size_t pos, size_t len) {
    if (!std::isfinite(v)) throw CalcFailure{CalcError::Overflow, pos, len};
    return v;
}

// Recursive descent over index ranges [b, e) of one text. An instance serves a single evaluation:
// a thrown failure leaves Nesting raised.
class Evaluator {
public:
    Evaluator(std::u16string_view text, TCalculation& out) : Text(text), Out(out) {}

    // A whole expression: empty is an error.
    CalcValue Expression(size_t b, size_t e) {
        Trim(b, e);
        if (b == e) throw CalcFailure{CalcError::ExpressionExpected, e, 0};
        return Sum(b, e);
    }

private:
    std::u16string_view Text;
    // Receives the currency bits, the two-decimals mark and the invalid-number text; the value
    // itself is returned.
    TCalculation& Out;
    // Calls of Primary now open, which bounds the recursion.
    int32_t Nesting = 0;

    void Trim(size_t& b, size_t& e) const {
        while (b < e && IsSpace(Text[b])) ++b;
        while (e > b && IsSpace(Text[e - 1])) --e;
    }

    // Terms separated by "+" and "-" outside parentheses. A sign stands where
    // nothing but spaces or an operator precedes it in its term, so that
    // 2 * -3 is -6 and 5 - -3 is 8; a sign in an exponent (1e-3) is no
    // operator either.
    CalcValue Sum(size_t b, size_t e) {
        size_t start = b;
        bool negate = false;
        // Needs a trimmed, non-empty range, which Expression provides. A leading sign applies to
        // the whole first term: -2*3 is -(2*3).
        if (IsSign(Text[b])) {
            negate = Text[b] == u'-';
            start = b + 1;
        }
        bool anyOperator = start != b;
        long double sum = 0;
        bool first = true;
        char16_t pendingOp = 0;
        int32_t depth = 0;
        char16_t last = 0;  // last non-space character of the current term
        auto term = [&](size_t tb, size_t te) {
            CalcValue v = Product(tb, te);
            size_t vb = tb, ve = te;
            Trim(vb, ve);
            // Catches a missing operand, as in "5 +", and a term of currency words alone, as in "5
            // + $".
            if (v.Empty) throw CalcFailure{CalcError::ExpressionExpected, ve, 0};
            if (first) {
                // A percentage in first place has no sum to refer to and becomes a plain fraction:
                // 10% + 5 is 5.1.
                sum = v.Percent ? v.V * 0.01L : v.V;
                if (negate) sum = -sum;
                first = false;
                return;
            }
            // A later percentage is taken of the sum so far: 200 + 10% is 220, and 100 + 10% + 10%
            // is 121.
            long double t = v.Percent ? Checked(sum * v.V * 0.01L, vb, ve - vb) : v.V;
            sum = Checked(pendingOp == u'+' ? sum + t : sum - t, vb, ve - vb);
        };
        for (size_t i = start; i < e; ++i) {
            const char16_t c = Text[i];
            if (c == u'(') ++depth;
            // A stray ")" does not take the depth below 0, so operators after it still split the
            // text.
            if (c == u')' && depth > 0) --depth;
            // The exponent test wants a digit right before the "e" and right after the sign,
            // without spaces: 1e-3 is one number, while 1e - 3 is split at the minus.
            if (depth == 0 && IsSign(c) && last != 0 && !IsSign(last) && !IsProductOperator(last) &&
                !(i >= start + 2 && (Text[i - 1] == u'E' || Text[i - 1] == u'e') && IsDigit(Text[i - 2]) && i + 1 < e &&
                  IsDigit(Text[i + 1]))) {
                anyOperator = true;
                term(start, i);
                pendingOp = c;
                start = i + 1;
                // The new term has no character yet, so a sign that follows belongs to its
                // operand.
                last = 0;
                continue;
            }
            if (!IsSpace(c)) last = c;
        }
        // Passed on untouched, so that a lone "5%" or a lone currency word keeps its Percent or
        // Empty mark for the caller.
        if (!anyOperator) return Product(b, e);
        term(start, e);
        return {sum, false, false};
    }

    // Whether a factor ends before position i (at the top level of [b, e)):
    // the implicit products such as 2(3), (1)(2), (2)x, 2x, 2 x, x(2), x 2.
    bool ImplicitProductAt(size_t b, size_t e, size_t i) const {
        // b is the start of the current factor, so a factor just begun is not split again at its
        // first character.
        if (i == b) return false;
        const char16_t c = Text[i];
        const char16_t p = Text[i - 1];
        const bool spaced = IsSpace(p);
        // Looks back over the spaces to q, the last character of the factor so far.
        size_t k = i;
        while (k > b && IsSpace(Text[k - 1])) --k;
        if (k == b) return false;
        const char16_t q = Text[k - 1];
        const bool wordChar = IsDigit(c) || IsLetter(c);
        if (!spaced) {
            if (c == u'(' && (p == u')' || IsDigit(p) || IsLetter(p))) return true;
            if (wordChar && p == u')') return true;
            if (IsLetter(c) && IsDigit(p)) {
                // Keeps 2e5 and 2e-3 whole, while 5eur is split before the "e" because "u" follows
                // it.
                const bool exponent =
                        (c == u'E' || c == u'e') && i + 1 < e && (IsSign(Text[i + 1]) || IsDigit(Text[i + 1]));
                return !exponent;
            }
            return false;
        }
        // These splits make "5 usd" and "usd 5" products whose currency word counts as 1. Two
        // digit groups are not split, so "1 000" reaches Number whole and is refused there.
        if ((IsLetter(c) || c == u'(') && IsDigit(q)) return true;
        if (c == u'(' && IsLetter(q)) return true;
        return wordChar && IsLetter(q);
    }

    // Factors separated by "*", "/", ":", "·" or an implicit product.
    CalcValue Product(size_t b, size_t e) {
        Trim(b, e);
        if (b == e) return {0, true, false};
        size_t start = b;
        bool reciprocal = false;
        bool anyOperator = false;
        // A term may begin with an operator: "/4" is 0.25 and "*4" is 4.
        if (IsProductOperator(Text[b])) {
            reciprocal = Text[b] == u'/' || Text[b] == u':';
            start = b + 1;
            anyOperator = true;
        }
        long double product = 1;
        bool first = true;
        char16_t pendingOp = u'*';
        auto factor = [&](size_t fb, size_t fe) {
            Trim(fb, fe);
            CalcValue v = Primary(fb, fe);
            // An empty factor counts as 1, which is how "5 dollars" stays 5.
            long double f = v.Empty ? 1 : v.V;
            // Within a product a percentage is a plain fraction: 50 * 10% is 5.
            if (v.Percent) f *= 0.01L;
            // A leading "/" or ":" affects the first factor alone, which then divides the initial
            // 1.
            const bool divide = pendingOp == u'/' || pendingOp == u':' || (first && reciprocal);
            if (first && !reciprocal) {
                product = f;
            } else if (divide) {
                // Tested before dividing, since the infinity or NaN would otherwise be reported as
                // an overflow.
                if (f == 0) throw CalcFailure{CalcError::DivisionByZero, fb, fe - fb};
                product = Checked(product / f, fb, fe - fb);
            } else {
                product = Checked(product * f, fb, fe - fb);
            }
            first = false;
        };
        int32_t depth = 0;
        for (size_t i = start; i < e; ++i) {
            const char16_t c = Text[i];
            if (depth == 0) {
                if (IsProductOperator(c)) {
                    anyOperator = true;
                    factor(start, i);
                    pendingOp = c;
                    start = i + 1;
                    continue;
                }
                // An implicit product ranks with the written operators and goes from left to
                // right: 6/2(3) is 3 times 3, so 9.
                if (ImplicitProductAt(start, e, i)) {
                    anyOperator = true;
                    factor(start, i);
                    pendingOp = u'*';
                    // The character at i opens the next factor. There is no continue here, because
                    // it may be a "(" that the depth count below must see.
                    start = i;
                }
            }
            if (c == u'(') ++depth;
            if (c == u')' && depth > 0) --depth;
        }
        // Without an operator the Percent and Empty marks survive for Sum.
        if (!anyOperator) return Primary(b, e);
        factor(start, e);
        return {product, false, false};
    }

    // A percentage, a signed primary, a parenthesised expression or a number.
    CalcValue Primary(size_t b, size_t e) {
        Trim(b, e);
        if (b == e) return {0, true, false};
        // Brackets, signs and percent signs all recurse through here, so this one limit keeps long
        // runs of them from exhausting the stack. Too deep is reported as an overflow. The empty
        // range returns earlier, before the count is raised.
        if (++Nesting > kCalcMaxNesting) throw CalcFailure{CalcError::Overflow, b, e - b};
        CalcValue v;
        // Tested before the sign, so -5% is the percentage of -5.
        if (Text[e - 1] == u'%') {
            v = Primary(b, e - 1);
            v.Percent = true;
        } else if (IsSign(Text[b])) {
            // Reached for signs that Sum did not take as operators, as in 2 * -3.
            v = Primary(b + 1, e);
            if (Text[b] == u'-') v.V = -v.V;
        } else if (Text[b] == u'(') {
            if (Text[e - 1] != u')' || e - b < 2) throw CalcFailure{CalcError::BracketExpected, e, 0};
            v = Expression(b + 1, e - 1);
            // A closing bracket settles a percentage: 200 + (10%) is 200.1, whereas 200 + 10% is
            // 220.
            if (v.Percent) v.V *= 0.01L;
            v.Percent = false;
        } else {
            v = Number(b, e);
        }
        --Nesting;
        return v;
    }

    // Removes every currency word (in table order, repeatedly) from s and
    // notes it.
    void RemoveCurrencies(std::u16string& s) {
        for (int32_t k = 0; k < kCalcCurrencyCount; ++k) {
            const std::u16string_view word = kCalcCurrencies[k];
            size_t at = 0;
            while (at + word.size() <= s.size()) {
                bool match = true;
                for (size_t j = 0; j < word.size() && match; ++j) match = AsciiLower(s[at + j]) == word[j];
                if (!match) {
                    ++at;
                    continue;
                }
                // The position stays put, as the text that closed up may start with the same word
                // again, as in "$$5".
                s.erase(at, word.size());
                Out.Currencies |= uint16_t(1u << k);
            }
        }
    }

    CalcValue Number(size_t b, size_t e) {
        // Works on a copy: erasing currency words must not shift the positions that errors report.
        std::u16string s(Text.substr(b, e - b));
        RemoveCurrencies(s);
        size_t sb = 0, se = s.size();
        while (sb < se && IsSpace(s[sb])) ++sb;
        while (se > sb && IsSpace(s[se - 1])) --se;
        // Nothing but currency words. Product counts this as 1, Sum refuses it as a term.
        if (sb == se) return {0, true, false};
        // Digits [separator digits] [e [sign] digits], with "," or "." as the
        // separator; at least one digit before the exponent.
        std::string ascii;
        ascii.reserve(se - sb);
        size_t i = sb;
        size_t mantissaDigits = 0;
        // Needed because from_chars reports too small and too large with the same error code.
        bool negativeExponent = false;
        // Quotes the text as written, currency words included. Calculate keeps this ErrorText and
        // fills in a standard one for the other errors.
        auto invalid = [&]() {
            std::u16string quoted(Text.substr(b, e - b));
            if (quoted.size() > kMaxQuotedNumber) quoted = quoted.substr(0, kMaxQuotedNumber) + u"...";
            Out.ErrorText = u"invalid number \"" + quoted + u"\"";
            return CalcFailure{CalcError::InvalidNumber, b, e - b};
        };
        for (; i < se && IsDigit(s[i]); ++i, ++mantissaDigits) ascii += char(s[i]);
        if (i < se && (s[i] == u'.' || s[i] == u',')) {
            // from_chars expects "." whatever the locale. A comma is a decimal separator here, not
            // a thousands mark: "1,234" is 1.234, and "1,234.5" is refused at the second
            // separator.
            ascii += '.';
            for (++i; i < se && IsDigit(s[i]); ++i, ++mantissaDigits) ascii += char(s[i]);
        }
        // ".5" and "5." pass, a separator alone does not.
        if (mantissaDigits == 0) throw invalid();
        if (i < se && (s[i] == u'e' || s[i] == u'E')) {
            ascii += 'e';
            ++i;
            if (i < se && IsSign(s[i])) {
                negativeExponent = s[i] == u'-';
                ascii += char(s[i++]);
            }
            if (i == se || !IsDigit(s[i])) throw invalid();
            for (; i < se && IsDigit(s[i]); ++i) ascii += char(s[i]);
        }
        if (i != se) throw invalid();
        // Two digits after the separator, as in "$3,99", suggest an amount of money; one such
        // number marks the whole calculation.
        if (ascii.size() > 3 && ascii[ascii.size() - 3] == '.') Out.TwoDecimals = true;
        long double v = 0;
        const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
        if (ec == std::errc::result_out_of_range) {
            // Too small to hold is zero; too large is an overflow.
            if (!negativeExponent) throw CalcFailure{CalcError::Overflow, b, e - b};
            v = 0;
        } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
            throw invalid();
        }
        return {Checked(v, b, e - b), false, false};
    }
};

// The texts complete "Calculation error: ...", hence no capital and no full stop.
std::u16string ErrorTextOf(CalcError error) {
    switch (error) {
        case CalcError::ExpressionExpected: return u"expression expected";
        case CalcError::DivisionByZero: return u"division by zero";
        case CalcError::BracketExpected: return u"closing bracket \")\" expected";
        case CalcError::Overflow: return u"overflow";
        default: return u"unknown error";
    }
}

}  // namespace

// Returns failures in the result instead of throwing CalcFailure. The evaluator gets the whole
// text along with the trimmed bounds, so ErrorPos counts from the caller's first character.
TCalculation Calculate(std::u16string_view text, bool emptyIsZero) {
    TCalculation out;
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    if (b == e && emptyIsZero) {
        out.Ok = true;
        return out;
    }
    try {
        Evaluator evaluator(text, out);
        CalcValue v = evaluator.Expression(b, e);
        // Currency words without a number are an error even with emptyIsZero, which covers blank
        // text alone.
        if (v.Empty) throw CalcFailure{CalcError::ExpressionExpected, e, 0};
        out.Value = v.Percent ? v.V * 0.01L : v.V;
        out.Ok = true;
        return out;
    } catch (const CalcFailure& failure) {
        out.Error = failure.Error;
        out.ErrorPos = int32_t(failure.Pos);
        out.ErrorLen = int32_t(failure.Len);
    } catch (const std::bad_alloc&) {
        out.Error = CalcError::Unknown;
    }
    if (out.Error != CalcError::InvalidNumber) out.ErrorText = ErrorTextOf(out.Error);
    out.Value = 0;
    return out;
}

// The value is written on failure too, as 0.
bool EvaluateExpression(std::u16string_view text, bool silent, long double& value) {
    const TCalculation calc = Calculate(text);
    value = calc.Value;
    if (!calc.Ok && !silent) ShowMsg("Calculation error: " + Utf16ToUtf8(calc.ErrorText) + ".", kMsgError, kButtonsOK);
    return calc.Ok;
}

std::u16string FormatCalculationResult(long double total, uint16_t currencies, bool twoDecimals) {
    char buffer[64];
    std::string s;
    // From 1e10 on the exponent form is used: 12345678901 becomes 1.234568e+10.
    if (std::fabs(total) < 1e10L) {
        std::snprintf(buffer, sizeof buffer, "%.*Lf", 6, total);
        s = buffer;
        // The count caps how many of the six decimals may go, which also protects the zeros of
        // 100. 12.5 becomes "12.5", or "12.50" with two decimals; 0.125 keeps its three either
        // way.
        for (int32_t n = twoDecimals ? 4 : 6; n > 0 && !s.empty() && s.back() == '0'; --n) s.pop_back();
        // For a whole number all six decimals are gone and "12." still ends with the point.
        if (!s.empty() && !IsDigit(char16_t(uint8_t(s.back())))) s.pop_back();
        // A tiny negative such as -0.0000001 rounds to "-0".
        if (s == "-0") s = "0";
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*Le", 6, total);
        s = buffer;
    }
    // Whatever the C library wrote as its decimal point becomes the user's.
    std::u16string result;
    const std::u16string separator = Utf8ToUtf16(UserDecimalSeparator());
    for (char c : s) {
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e') {
            result += char16_t(c);
        } else {
            result += separator;
        }
    }
    auto met = [currencies](int32_t index) { return (currencies & (1u << index)) != 0; };
    // With several currencies the first match in this order wins and no amounts are converted:
    // "$5" and "3 euros" give $8.
    if (met(kCurDollars) || met(kCurDollar) || met(kCurDollarSign)) return u"$" + result;
    if (met(kCurUsd)) return u"USD" + result;
    if (met(kCurEur)) return result + u" EUR";
    if (met(kCurEuros) || met(kCurEuro) || met(kCurEuroSign)) return result + u" \u20AC";
    if (met(kCurPoundSign)) return u"\u00A3" + result;
    if (met(kCurYenSign)) return result + u"\u00A5";
    return result;
}

}  // namespace vlx

namespace vlx {

namespace {

// "The Calculate tool": replace the selection with the result instead of
// putting it on the clipboard.
constexpr int32_t kFlagsDOffCalculateReplaces = 0x10;
// Characters looked at on each side of the caret when detecting.
constexpr int32_t kDetectReach = 32;

struct TResultText : TMemory {
    explicit TResultText(std::u16string_view s) { AppendWideString(s); }
};

}  // namespace

void CalculateExpression(TDoc& doc) {
    if (!doc.HasSelection()) {
        if (ShowMsg("No calculable expression is currently selected in this document.\rWould you like Vellumix to "
                    "try to detect, then select such an expression in the document?",
                    kMsgConfirmation, kButtonsYesNo) != kResultYes)
            return;
        if (!DetectExpression(doc))
            ShowMsg("Vellumix could not detect any calculable expression in this document.\rPlease, select the "
                    "desired expression manually and try again.",
                    kMsgInformation, kButtonsOK);
        // Detection ends with a selection at most; the user calculates it with a second call.
        return;
    }
    // With several ranges a part of spaces counts as zero; in a single range it is an error.
    const bool multiple = doc.Selection->Count() > 1;
    long double total = 0;
    uint16_t currencies = 0;
    bool twoDecimals = false;
    for (const TDocRange& r : doc.Selection->Ranges()) {
        // Each paragraph part is an expression of its own, and the results add up: lines "10" and
        // "2*5" give 20.
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            int32_t from = 0, to = 0;
            RangeInPar(doc, r, p, from, to);
            // Leaves out the paragraph's end mark.
            to = std::min(to, std::max(doc.ParLength(p) - 1, 0));
            if (to <= from) continue;
            TDocRange part;
            MakeParRange(p, from, to, part);
            const std::u16string text = TextBetween(doc, part, kTextSpecialsAsSpaces);
            const TCalculation calc = Calculate(text, multiple);
            if (!calc.Ok) {
                // Adding ErrorPos to from relies on the text having one character for each
                // paragraph position. The first error ends the whole run without a result.
                doc.SelectInPar(p, from + calc.ErrorPos, calc.ErrorLen, kSelectReplaceKept);
                doc.ScrollCaretIntoView(doc.CaretPlacementMode());
                ShowMsg("Calculation error: " + Utf16ToUtf8(calc.ErrorText) + ".", kMsgError, kButtonsOK);
                return;
            }
            total += calc.Value;
            currencies |= calc.Currencies;
            twoDecimals = twoDecimals || calc.TwoDecimals;
        }
    }
    // Finite parts can still add up to infinity.
    if (!std::isfinite(total)) {
        ShowMsg("Calculation error: overflow.", kMsgError, kButtonsOK);
        return;
    }
    const std::u16string result = FormatCalculationResult(total, currencies, twoDecimals);
    if (GeneralOptions.FlagsDOff & kFlagsDOffCalculateReplaces) {
        // The command receives the address of this local object, which is valid only within the
        // block.
        TResultText text(result);
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    } else if (LinkServices().CopyText) {
        LinkServices().CopyText(result);
    }
    doc.RequestUiRefresh();
}

// Selects the longest span around the caret that evaluates, within the caret's paragraph.
bool DetectExpression(TDoc& doc) {
    const TDocPos caret = doc.Caret;
    const int32_t p = caret.Par;
    if (p < 0 || p >= doc.Pars.Count) return false;
    const int32_t length = std::max(doc.ParLength(p) - 1, 0);
    const int32_t at = std::clamp(caret.Offset, 0, length);
    int32_t before = std::min(at, kDetectReach);
    int32_t after = std::min(length - at, kDetectReach);
    // Reach that one side cannot use goes to the other: with 10 characters before the caret, up to
    // 54 are read after it.
    if (before < kDetectReach) after = std::min(length - at, 2 * kDetectReach - before);
    if (after < kDetectReach) before = std::min(at, 2 * kDetectReach - after);
    TDocRange whole;
    MakeParRange(p, at - before, at + after, whole);
    const std::u16string text = TextBetween(doc, whole, kTextSpecialsAsSpaces);
    const std::u16string_view view(text);
    int32_t bestStart = 0, bestLength = 0;
    // Tries every span that starts at or before the caret and ends at or after it. With 32
    // characters on both sides that is 33 by 33 pairs, so a larger kDetectReach costs
    // quadratically more evaluations.
    for (int32_t s = 0; s <= before; ++s) {
        for (int32_t e = before; e <= int32_t(view.size()); ++e) {
            if (e <= s || !Calculate(view.substr(size_t(s), size_t(e - s))).Ok) continue;
            int32_t cs = s, ce = e;
            while (cs < ce && (view[size_t(cs)] == u' ' || view[size_t(cs)] == u'/' || view[size_t(cs)] == u':')) ++cs;
            while (ce > cs && view[size_t(ce - 1)] == u' ') --ce;
            // Strictly longer, so among equals the one that starts first stays. The cleaned ends
            // are compared: for "Total: 12" the span ": 12" evaluates as a reciprocal, but "12"
            // gets selected.
            if (ce - cs > bestLength) {
                bestStart = cs;
                bestLength = ce - cs;
            }
        }
    }
    if (bestLength == 0) return false;
    doc.SelectInPar(p, at - before + bestStart, bestLength, kSelectReplaceKept);
    doc.ScrollCaretIntoView(doc.CaretPlacementMode());
    return true;
}

}  // namespace vlx
