/*
 * Compares the output of Format and FormatW with fixed texts, then checks that bad directives or
 * arguments raise EConvertError instead of giving partial text.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include "foundation/exception.h"

namespace vlx {
namespace {

TEST(Format, DirectivesMatchTheTable) {
    struct Case {
        std::string got, want;
    };
    // Precision on integers counts digits without the sign, so -5 with %.3d gives -005. The double
    // nearest 1.005 lies slightly below it and gives 1.00, while 2.25 is an exact tie and goes to
    // the even digit, 2.2. With %*d the width comes from the arguments: 4, then the value 7.
    const Case cases[] = {
            {Format("%d", {42}), "42"},
            {Format("%.2d", {5}), "05"},
            {Format("%.3d", {-5}), "-005"},
            {Format("%5d|%-5d|", {12, 12}), "   12|12   |"},
            {Format("%u", {-1}), "4294967295"},
            {Format("%x", {255}), "FF"},
            {Format("%.4x", {255}), "00FF"},
            {Format("%x", {-1}), "FFFFFFFF"},
            {Format("%s and %s", {"a", std::u16string(u"\u00e9")}), "a and \xC3\xA9"},
            {Format("%.2s", {"abcdef"}), "ab"},
            {Format("%f", {1.005}), "1.00"},
            {Format("%.1f", {2.25}), "2.2"},
            {Format("%.3f", {-0.5}), "-0.500"},
            {Format("%n", {1234567.891}), "1,234,567.89"},
            {Format("%.0n", {-1234.0}), "-1,234"},
            {Format("%g", {1.5}), "1.5"},
            {Format("%g", {100.0}), "100"},
            {Format("%g", {1e20}), "1E20"},
            {Format("%g", {0.0001}), "0.0001"},
            {Format("%g", {0.00001}), "1E-5"},
            {Format("%e", {1000.0}), "1.00000000000000E+003"},
            {Format("%1:s %0:s", {"world", "hello"}), "hello world"},
            {Format("%*d", {4, 7}), "   7"},
            {Format("100%%", {}), "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, WideFormatterGivesTheSameText) {
    // The UTF-8 argument is widened, 3 is padded to two digits and 171 is AB in hexadecimal.
    EXPECT_EQ(FormatW(u"%s: %.2d/%x", {std::string("Seite"), 3, 171}), u"Seite: 03/AB");
    EXPECT_EQ(FormatW(u"%s", {u"\u4e2d\u6587"}), u"\u4e2d\u6587");
}

TEST(Format, MissingOrWrongArgumentsRaise) {
    // Covered in turn: no argument, text for a number, a number for text, a lone percent sign and
    // an unknown directive.
    EXPECT_THROW(Format("%d", {}), EConvertError);
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {5}), EConvertError);
    EXPECT_THROW(Format("%", {}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

}  // namespace
}  // namespace vlx
