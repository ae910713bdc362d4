/*
 * Checks how characters are classified, by the simple IsChar functions and by GetStringTypeW with
 * its three kinds of type. GetStringTypeW writes one WORD for each UTF-16 unit, so a surrogate
 * pair fills two entries. Types 1 and 3 are sets of bits and are tested with masks, while type 2
 * is a single value and is compared whole.
 */
#include "platform/locale/chartype.h"

#include <gtest/gtest.h>

#include "platform/kernel/errors.h"

namespace {

TEST(CharType, Classes) {
    struct Case {
        char16_t Char;
        WORD Set;    // bits that must be set
        WORD Clear;  // bits that must be clear
    };
    // Bits named in neither mask are left open, so a row states only what matters for its
    // character. For example, z must not be a hexadecimal digit, while A and its full-width form
    // must be.
    const Case cases[] = {
            {u'A', C1_UPPER | C1_ALPHA | C1_XDIGIT | C1_DEFINED, C1_LOWER | C1_DIGIT | C1_PUNCT},
            {u'z', C1_LOWER | C1_ALPHA, C1_UPPER | C1_XDIGIT},
            {u'7', C1_DIGIT | C1_XDIGIT, C1_ALPHA},
            {u' ', C1_SPACE | C1_BLANK, C1_ALPHA | C1_CNTRL},
            {u'\t', C1_SPACE | C1_BLANK | C1_CNTRL, C1_ALPHA},
            {u'\n', C1_SPACE | C1_CNTRL, C1_BLANK},
            {u'.', C1_PUNCT, C1_ALPHA | C1_DIGIT},
            {u'$', C1_PUNCT, C1_ALPHA},
            {u'\u00e9', C1_LOWER | C1_ALPHA, C1_PUNCT},
            {u'\u0301', C1_ALPHA, C1_PUNCT},  // a combining mark belongs to its word
            {u'\u0663', C1_DIGIT, C1_ALPHA},
            {u'\u4E00', C1_ALPHA, C1_UPPER | C1_LOWER},
            {u'\u00a0', C1_SPACE | C1_BLANK, C1_ALPHA},
            {u'\uFF21', C1_UPPER | C1_ALPHA | C1_XDIGIT, 0},
            {u'\u0378', 0, C1_DEFINED},  // unassigned
    };
    for (const Case& c : cases) {
        WORD type = 0;
        ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &c.Char, 1, &type));
        EXPECT_EQ(type & c.Set, c.Set) << int(c.Char);
        // The masked value must be 0, so a single unwanted bit fails the row.
        EXPECT_EQ(type & c.Clear, 0) << int(c.Char);
    }
    EXPECT_TRUE(IsCharAlphaW(u'\u00df'));
    EXPECT_FALSE(IsCharAlphaW(u'1'));
    EXPECT_TRUE(IsCharAlphaNumericW(u'1'));
    EXPECT_TRUE(IsCharAlphaNumericW(u'\u093E'));  // Devanagari vowel sign
    EXPECT_FALSE(IsCharAlphaNumericW(u'-'));
    // An apostrophe is not part of a word here, though a combining vowel sign is.
    EXPECT_FALSE(IsCharAlphaNumericW(u'\''));
    EXPECT_TRUE(IsCharUpperW(u'\u00c9'));
    EXPECT_FALSE(IsCharUpperW(u'\u00e9'));
    EXPECT_TRUE(IsCharLowerW(u'\u00e9'));
}

TEST(CharType, StringsPairsAndOtherTypes) {
    WORD types[4] = {};
    // The letter, two surrogates and the terminator make four units, exactly the size of types.
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"a\U0001D400", -1, types));  // mathematical bold A, then the terminator
    EXPECT_EQ(types[0] & C1_LOWER, C1_LOWER);
    EXPECT_EQ(types[1] & (C1_UPPER | C1_ALPHA), C1_UPPER | C1_ALPHA);
    // Each half of the pair gets the class of the whole character.
    EXPECT_EQ(types[2], types[1]);
    EXPECT_EQ(types[3] & C1_CNTRL, C1_CNTRL);

    // In type 3 the halves are told apart as high and low, yet both still carry the alphabetic
    // bit.
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE3, u"\U0001D400\u30AB", 3, types));
    EXPECT_EQ(types[0] & (C3_HIGHSURROGATE | C3_ALPHA), C3_HIGHSURROGATE | C3_ALPHA);
    EXPECT_EQ(types[1] & (C3_LOWSURROGATE | C3_ALPHA), C3_LOWSURROGATE | C3_ALPHA);
    EXPECT_EQ(types[2] & (C3_KATAKANA | C3_FULLWIDTH), C3_KATAKANA | C3_FULLWIDTH);

    ASSERT_TRUE(GetStringTypeW(CT_CTYPE2, u"A\u05D01", 3, types));
    EXPECT_EQ(types[0], C2_LEFTTORIGHT);
    EXPECT_EQ(types[1], C2_RIGHTTOLEFT);
    EXPECT_EQ(types[2], C2_EUROPENUMBER);

    SetLastError(0);
    // Only one kind of type can be asked for in a call.
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1 | CT_CTYPE2, u"a", 1, types));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, nullptr, 1, types));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
