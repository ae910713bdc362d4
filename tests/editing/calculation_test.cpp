/*
 * Expressions are checked first as plain text, through Calculate and the formatting of its result,
 * and then through the command working on a document's selection. Outcome folds value and error
 * into one string, so a single table can hold both. The command tests put their own functions in
 * place of the clipboard copy and the message box; these and the options are global, so they are
 * put back at the end of a test.
 */
#include "editing/calculation.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

// The result text of an expression, or "error: <text> @pos+len".
std::string Outcome(std::u16string_view text) {
    const TCalculation calc = Calculate(text);
    if (!calc.Ok) {
        // Position and length are offsets into the expression: in "10 / 0" the divisor is reported
        // as "@5+1", in "10 / (2 - 2)" the whole bracket as "@5+7".
        return "error: " + Utf16ToUtf8(calc.ErrorText) + " @" + std::to_string(calc.ErrorPos) + "+" +
               std::to_string(calc.ErrorLen);
    }
    return Utf16ToUtf8(FormatCalculationResult(calc.Value, calc.Currencies, calc.TwoDecimals));
}

// A percentage after plus or minus is taken of the left side: 200 + 10% is 200 + 20. After a
// multiplication or division it is a plain fraction, so 100 / 50% is 100 / 0.5. A number with two
// decimals makes the result show two, hence 20.00 for 12.50 + 7,5, where the comma is a decimal
// sign. A leading slash divides one: "/4" is 0.25.
TEST(Calculation, ExpressionsGiveTheirResults) {
    // Too small a number becomes 0, too large a one is an error. In the last case the first 1e4000
    // is accepted and the product overflows, so the span is that of the second operand, at offset
    // 9.
    struct {
        std::u16string_view Text;
        const char* Expected;
    } const cases[] = {
            {u"2 + 3 * 4", "14"},
            {u"(2 + 3) * 4", "20"},
            {u"10 - 4 - 3", "3"},
            {u"12 / 4 : 3", "1"},
            {u"3 \u00B7 5", "15"},
            {u"12.50 + 7,5", "20.00"},
            {u"1.25 * 2", "2.50"},
            {u"1 / 3", "0.333333"},
            {u"200 + 10%", "220"},
            {u"200 - 10%", "180"},
            {u"50 * 2%", "1"},
            {u"100 / 50%", "200"},
            {u"10%", "0.1"},
            {u"2(3+4)", "14"},
            {u"(1+2)(3+4)", "21"},
            {u"(2)3", "6"},
            {u"1E3 + 1", "1001"},
            {u"1e-3 * 1000", "1"},
            {u"/4", "0.25"},
            {u"-5 + 2", "-3"},
            {u"2 * -3", "-6"},
            {u"5 - -3", "8"},
            {u"-(2+3)", "-5"},
            {u"  7  ", "7"},
            {u"$5 + 3 dollars", "$8"},
            {u"5 \u20AC + 2", "7 \u20AC"},
            {u"4 EUR + 1", "5 EUR"},
            {u"2 usd * 3", "USD6"},
            {u"\u00A31.50 + 1", "\u00A32.50"},
            {u"100\u00A5 / 4", "25\u00A5"},
            {u"1e10", "1.000000e+10"},
            {u"-123456789 * 1000", "-1.234568e+11"},
            {u"1e-99999", "0"},
            {u"0.0000001", "0"},
            {u"10 / 0", "error: division by zero @5+1"},
            {u"10 / (2 - 2)", "error: division by zero @5+7"},
            {u"(2+3", "error: closing bracket \")\" expected @4+0"},
            {u"abc", "error: invalid number \"abc\" @0+3"},
            {u"1,000.50", "error: invalid number \"1,000.50\" @0+8"},
            {u"", "error: expression expected @0+0"},
            {u"5 +", "error: expression expected @3+0"},
            {u"()", "error: expression expected @1+0"},
            {u"1e99999", "error: overflow @0+7"},
            {u"1e4000 * 1e4000", "error: overflow @9+6"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.Text), c.Expected) << Utf16ToUtf8(c.Text);
}

TEST(Calculation, LongNumbersAreCutInTheMessage) {
    const std::u16string number(100, u'x');
    const TCalculation calc = Calculate(number);
    // The message quotes the first 64 characters, but the error's length stays 100, so the whole
    // number can still be selected.
    EXPECT_EQ(calc.ErrorText, u"invalid number \"" + number.substr(0, 64) + u"...\"");
    EXPECT_EQ(calc.ErrorLen, 100);
}

TEST(Calculation, EmptyPieceOfAMultipleSelectionIsZero) {
    // The second argument makes blank text count as 0, so a blank range does not spoil a sum. The
    // table above shows empty text refused without it.
    const TCalculation calc = Calculate(u"  ", true);
    EXPECT_TRUE(calc.Ok);
    EXPECT_EQ(calc.Value, 0);
}

TEST(Calculation, HostileExpressionsEndWithAResult) {
    std::u16string terms = u"1";
    for (int i = 1; i < 10000; ++i) terms += u" + 1";
    // The leading 1 and 9999 added terms make 10000; a long flat sum does not run into the nesting
    // limit.
    EXPECT_EQ(Outcome(terms), "10000");

    const std::u16string deep = std::u16string(100000, u'(') + u"1" + std::u16string(100000, u')');
    // Brackets, percent signs and minus signs are tried separately, since a long run of any of the
    // three must end in an error instead of exhausting the stack.
    EXPECT_EQ(Calculate(deep).Error, CalcError::Overflow);
    EXPECT_EQ(Calculate(u"5" + std::u16string(50000, u'%')).Error, CalcError::Overflow);
    EXPECT_EQ(Calculate(std::u16string(50000, u'-') + u"5").Error, CalcError::Overflow);
    const std::u16string nested =
            std::u16string(kCalcMaxNesting - 1, u'(') + u"2" + std::u16string(kCalcMaxNesting - 1, u')');
    EXPECT_EQ(Outcome(nested), "2");
}

// The command adds up the selected ranges and puts the total on the
// clipboard; an error selects its span and leaves the clipboard alone.
TEST(Calculation, CommandAddsUpTheSelectedRanges) {
    std::u16string copied;
    std::string shown;
    LinkServices().CopyText = [&](std::u16string_view text) { copied = text; };
    MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
        shown = text;
        return kResultOK;
    };
    test::TCaretDoc t;
    t.Text(u"3 and 4 or 10 / 0");
    t.Doc.SelectRange(0, 0, kSelectAddToKept, 1, 0);
    // The first range is kept here so that the next selection joins it: "3" at 0 to 1 and "4" at 6
    // to 7 add up to 7.
    t.Doc.KeepSelectionRanges();
    t.Doc.SelectRange(0, 6, kSelectAddToKept, 7, 0);
    CalculateExpression(t.Doc);
    EXPECT_EQ(copied, u"7");

    copied.clear();
    t.Doc.SelectRange(0, 11, kSelectReplaceKept, 17, 0);
    CalculateExpression(t.Doc);
    EXPECT_EQ(copied, u"");
    EXPECT_EQ(shown, "Calculation error: division by zero.");
    // The expression starts at 11 and its divisor lies 5 further on, so the error's span in the
    // paragraph is 16 to 17.
    EXPECT_EQ(t.Doc.Selection->Ranges()[0].Start.Offset, 16);
    EXPECT_EQ(t.Doc.Selection->Ranges()[0].End.Offset, 17);
    LinkServices().CopyText = nullptr;
    MessageBoxHook = nullptr;
}

// With the replacing option the total is typed over the selection; without
// a selection the longest expression around the caret is found and selected.
TEST(Calculation, CommandReplacesOrDetects) {
    const int32_t savedOff = GeneralOptions.FlagsDOff;
    GeneralOptions.FlagsDOff |= 0x10;
    MessageBoxHook = [](std::string_view, uint8_t, uint16_t) { return kResultYes; };
    test::TCaretDoc t;
    t.Text(u"Total: 12.50 + 7,5 euros.");
    // Offsets 7 to 24 cover "12.50 + 7,5 euros" and leave the full stop out; the word for the
    // currency comes back as its sign.
    t.Doc.SelectRange(0, 7, kSelectReplaceKept, 24, 0);
    CalculateExpression(t.Doc);
    EXPECT_EQ(ParDisplayText(t.Doc, 0).substr(0, 16), u"Total: 20.00 \u20AC.");

    t.Doc.SelectRange(0, 9, kSelectReplaceKept, 9, 0);
    ASSERT_TRUE(DetectExpression(t.Doc));
    // From the caret inside "20.00" the search takes in the number and its currency sign, 7 to 14,
    // and stops before the full stop.
    EXPECT_EQ(t.Doc.Selection->Ranges()[0].Start.Offset, 7);
    EXPECT_EQ(t.Doc.Selection->Ranges()[0].End.Offset, 14);
    GeneralOptions.FlagsDOff = savedOff;
    MessageBoxHook = nullptr;
}

}  // namespace
}  // namespace vlx
