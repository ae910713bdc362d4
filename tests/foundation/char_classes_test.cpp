/*
 * Compares character sets, word classes, single-character helpers and name tables with expected
 * values written out as case tables. Tests that change word classes, file-name mode or the
 * apostrophe option run on a fixture that puts the defaults back; the others use plain tests. One
 * helper splits a text by the word classes in force at that moment, another reads the id that a
 * name list stores with a name. Set sizes back up the sampled members, and range edges are tried
 * from both sides.
 */
#include "foundation/char_classes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/locale/nls.h"

namespace vlx {
namespace {

// Word classes and file-name mode are process-wide: every test leaves them
// as it found them.
class WordClasses : public testing::Test {
protected:
    // GoogleTest runs this even when an ASSERT has ended the test body early, so a failure does
    // not pass changed classes on to the next test. The options object is replaced whole, which
    // also clears the FlagsDOff bits set by the apostrophe test.
    void TearDown() override {
        ResetWordClasses();
        SetFileNameMode(false);
        GeneralOptions = TGeneralOptions();
    }
};

// The words of a text, as runs of word characters.
std::vector<std::u16string> WordsOf(std::u16string_view text) {
    // The result depends on the classes set at the time of the call, so the same text can split
    // differently in two calls. A word is stored at the first separator after it; further
    // separators find it empty and add nothing.
    std::vector<std::u16string> words;
    std::u16string word;
    for (const char16_t ch : text) {
        if (IsWordDelimiter(ch) == 0) {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // A text that ends in a word character has no separator left to store its last word.
    if (!word.empty()) words.push_back(word);
    return words;
}

TEST(CharSets, HoldTheirMembers) {
    const struct {
        const char* name;
        const TCharSetW& set;
        // The exact size catches members that the samples do not name: the space set has 20, ten
        // of them sampled, and the set with the tab must have just one more.
        int32_t count;
        std::u16string members, others;
    } cases[] = {
            {"space", SpaceSet(), 20, u"\u000B \u00A0\u1680\u2000\u200B\u202F\u205F\u3000\uFEFF", u"\t\u200C\u2060a"},
            {"space and tab", SpaceTabSet(), 21, u"\t \u3000", u"\n"},
            {"non-breaking space", NonBreakingSpaceSet(), 4, u"\u000B\u00A0\u202F\uFEFF", u" "},
            {"hyphen", HyphenSet(), 8, u"\u000C\u000F-\u2010\u2011\u2013\u2014\u2015", u"\u2012_"},
            {"separator", SeparatorSet(), 77, u"\u0002\u0010,.!%(/:@[_{~\u00A1\u00BF\u2026\u20AC\u2122 ",
             u"'&`\u0001\u000F\u00B2a"},
            {"white", WhiteSet(), 28, u"\u0002\u0009 \u3000", u"\u000A."},
            {"break", BreakSet(), 7, u"\u0002\u0008", u"\u0001\u0009"},
            {"quote", QuoteSet(), 10, u"\"'`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E", u"\u201A"},
            {"file-name separator", FileNameSeparatorSet(), 64, u"\u0000\u001F \u3000\"*/:<>?[\\]{|}", u".-_~!"},
            {"file-name character", FileNameCharSet(), 45, u"\u0000\u000B\u001F\"*/:<>?[\\]{|}", u" \u3000."},
            {"mark", MarkSet(), 8, u"\u0002\u0004\u0005\u000B\u000C\u000F \u00A0", u"\u0003\t"},
            {"link", LinkSet(), 89, u"aZ09!/:@[]_~", u"^`{}\u00E9"},
            {"link trim", LinkTrimSet(), 17, u"!\"%&()+,-.:;<>?@]", u"#$'*/=[_"},
            {"word edge", WordEdgeSet(), 18, u"!\"'(),.:;?`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E", u"-[/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.set.Count, c.count) << c.name;
        for (const char16_t ch : c.members) EXPECT_TRUE(c.set.Contains(ch)) << c.name << " U+" << std::hex << int(ch);
        for (const char16_t ch : c.others) EXPECT_FALSE(c.set.Contains(ch)) << c.name << " U+" << std::hex << int(ch);
    }
    // A mark character's place in the set picks its glyph.
    EXPECT_EQ(MarkSet().IndexOfSorted(0x20), 6);
    // In ascending order the eight marks are 0x02, 0x04, 0x05, 0x0B, 0x0C, 0x0F, 0x20 and 0xA0,
    // which puts the space at 6. A mark added to the set would shift the index of those above it.
    EXPECT_EQ(MarkSet().IndexOfSorted(0x02), 0);
}

TEST_F(WordClasses, LettersAndDigitsAreWordCharactersTheRestSeparators) {
    const struct {
        char16_t ch;
        // 0 is a word character and 1 a separator. The cases include characters whose class is
        // easy to get wrong: superscript two, the ordinal sign and one half separate words, while
        // the control character 0x0F belongs to a word.
        int32_t wordClass;
    } cases[] = {
            {u'\u00E9', 0}, {u',', 1},      {u'\u00B2', 1}, {u'A', 0},      {u'7', 0},      {u'\u000F', 0},
            {u' ', 1},      {u'\u2011', 1}, {u'_', 1},      {u'&', 1},      {u'\u4E2D', 0}, {u'\u00BD', 1},
            {u'\u00BA', 1}, {u'\u0416', 0}, {u'\u0002', 1}, {u'\u0010', 1}, {u'\u2026', 1},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWordDelimiter(c.ch), c.wordClass) << std::hex << int(c.ch);
}

TEST_F(WordClasses, EveryCodeUnitHasAClass) {
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and keep the loop from
    // ending.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t ch = char16_t(u);
        const int32_t wordClass = IsWordDelimiter(ch);
        ASSERT_TRUE(wordClass == 0 || wordClass == 1) << std::hex << u;
        EXPECT_EQ(IsWordDelimiter(ch), wordClass) << std::hex << u;  // remembered
        // Membership in the separator set decides first. For the rest, the class follows
        // IsCharAlphaNumericW except at the units excluded below, four of which (0x0F, 0xB2, 0xBA
        // and 0xBD) have their class pinned in the test above.
        if (SeparatorSet().Contains(ch)) {
            EXPECT_EQ(wordClass, 1) << std::hex << u;
        } else if (u != 0x0F && u != 0xB2 && u != 0xB3 && u != 0xB9 && u != 0xBA && (u < 0xBC || u > 0xBE)) {
            EXPECT_EQ(wordClass, IsCharAlphaNumericW(ch) ? 0 : 1) << std::hex << u;
        }
        // The tab is not in the space set, so it counts as a non-space delimiter, while the plain
        // space does not.
        EXPECT_EQ(IsNonSpaceDelimiter(ch), wordClass != 0 && !SpaceSet().Contains(ch)) << std::hex << u;
    }
}

TEST_F(WordClasses, ApostrophesFollowTheCallerOrTheUsersOption) {
    // Class 0 joins the straight and curly apostrophes and the backtick to their words; class 1
    // splits at them, so "don't" becomes "don" and "t".
    SetApostropheClass(0);
    EXPECT_EQ(WordsOf(u"don't l\u2019eau `x"), (std::vector<std::u16string>{u"don't", u"l\u2019eau", u"`x"}));
    SetApostropheClass(1);
    EXPECT_EQ(WordsOf(u"don't l\u2019eau"), (std::vector<std::u16string>{u"don", u"t", u"l", u"eau"}));

    // Argument 2 hands the choice to the user's option: bit 0x1 makes the quote a separator, bit
    // 0x100 a word character. The option is set before the call that reads it.
    GeneralOptions.FlagsDOff = 0x1;
    SetApostropheClass(2);
    EXPECT_EQ(IsWordDelimiter(u'\u2018'), 1);
    GeneralOptions.FlagsDOff = 0x100;
    SetApostropheClass(2);
    EXPECT_EQ(IsWordDelimiter(u'\u2018'), 0);

    // A lookup may make a separator a word character for a moment.
    SetWordClass(u'-', 0);
    EXPECT_EQ(WordsOf(u"well-known"), std::vector<std::u16string>{u"well-known"});
    SetWordClass(u'-', 1);
    EXPECT_EQ(WordsOf(u"well-known").size(), 2u);

    // Bit 0x100 is still set here, yet the apostrophe becomes a separator: a reset goes back to
    // the built-in class and does not consult the option.
    ResetWordClasses();
    EXPECT_EQ(IsWordDelimiter(u'\''), 1);
}

TEST_F(WordClasses, FileNameModeSeparatesAtCharactersNotAllowedInFileNames) {
    SetFileNameMode(true);
    EXPECT_TRUE(FileNameMode());
    // The colon, backslash, space and double quote split the text. The hyphen, dot, underscore,
    // ampersand and comma do not, which is why "a.b_c.txt," keeps its comma.
    EXPECT_EQ(WordsOf(u"see C:\\my-docs\\a.b_c.txt, \"x&y.rtf\""),
              (std::vector<std::u16string>{u"see", u"C", u"my-docs", u"a.b_c.txt,", u"x&y.rtf"}));
    // The dot was a word character a moment ago, so a class looked up in file-name mode must not
    // outlive the mode.
    SetFileNameMode(false);
    EXPECT_EQ(IsWordDelimiter(u'.'), 1);
}

TEST(CharClasses, SingleUnitHelpers) {
    const struct {
        char16_t ch;
        // Code 0 means the character is not special. Different characters can share a code: 0x10
        // and U+2011 both give 12, 0x1F and the soft hyphen both give 15.
        char16_t code;
    } specials[] = {
            {u'\t', 9},      {u'\u000B', 7},  {u'\u000C', 8},  {u'\u000F', 6}, {u'\u0010', 12}, {u'\u2011', 12},
            {u'\u001F', 15}, {u'\u00AD', 15}, {u'\u00A0', 11}, {u'A', 0},      {u'\n', 0},      {u'\u2010', 0},
    };
    for (const auto& c : specials) EXPECT_EQ(SpecialCharCode(c.ch), c.code) << std::hex << int(c.ch);

    const struct {
        char16_t ch;
        bool cjk;
    } cjk[] = {
            {u'\u2E7F', false}, {u'\u2E80', true}, {u'\u2FDF', true},  {u'\u2FE0', false}, {u'\u2FF0', true},
            {u'\u4E2D', true},  {u'\u9FFF', true}, {u'\uA000', false}, {u'\uF900', true},  {u'\uFAFF', true},
            {u'\uFE2F', false}, {u'\uFE30', true}, {u'\uFE4F', true},  {u'\uFE50', false}, {u'a', false},
    };
    for (const auto& c : cjk) EXPECT_EQ(IsCjkChar(c.ch), c.cjk) << std::hex << int(c.ch);

    const struct {
        uint32_t language;
        // 3084 and 1036 have the primary language 12 in their low ten bits, like 12 itself, and
        // all three give group 2. 1033 and 2057 also share a primary language (9) but give 1 and
        // 0, so there the whole id counts.
        int32_t group;
    } groups[] = {{3084, 2}, {1036, 2}, {12, 2}, {2057, 0}, {1033, 1}, {1031, 0}, {0, 0}};
    for (const auto& c : groups) EXPECT_EQ(LanguageGroup(c.language), c.group) << c.language;

    EXPECT_EQ(CurrencyWord(0), u"dollars");
    EXPECT_EQ(CurrencyWord(5), u"eur");
    EXPECT_EQ(CurrencyWord(7), u"\u20AC");
    EXPECT_EQ(CurrencyWord(9), u"\u00A5");
    // Indexes past either end give an empty word instead of reading outside the table.
    EXPECT_EQ(CurrencyWord(10), u"");
    EXPECT_EQ(CurrencyWord(-1), u"");
}

TEST(CharClasses, ByteTables) {
    for (int b = 0; b < 256; ++b) {
        const bool plain = b >= 32 && b != '\\' && b != '{' && b != '}' && b != 160;
        EXPECT_EQ(kPlainByteTable[size_t(b)], plain ? 1 : 0) << b;
    }
    EXPECT_EQ(kLowerCaseTable['A'], 'a');
    EXPECT_EQ(kLowerCaseTable['Z'], 'z');
    EXPECT_EQ(kLowerCaseTable['q'], 'q');
    // Characters that are not letters give 0, not themselves. '@' and '[' stand directly before
    // 'A' and after 'Z', so they catch a range that is one too wide.
    EXPECT_EQ(kLowerCaseTable['@'], 0);
    EXPECT_EQ(kLowerCaseTable['['], 0);
    EXPECT_EQ(kLowerCaseTable[0xC0], 0);
}

// The lists keep the id as a number in the object pointer. A missing name gives -1 because 0 is a
// real id, as for the style "Normal".
int32_t ObjectOf(const TStringList& list, std::u16string_view name) {
    int32_t index;
    if (!list.FindW(name, index)) return -1;
    return int32_t(reinterpret_cast<intptr_t>(list.GetObject(index)));
}

TEST(NameTables, FieldTypes) {
    EXPECT_EQ(FieldTypeName(33), "PAGE");
    EXPECT_EQ(FieldTypeName(34), "=");
    EXPECT_EQ(FieldTypeName(95), "SHAPE");
    EXPECT_EQ(FieldTypeName(0), "?");
    EXPECT_EQ(FieldTypeName(96), "?");
    EXPECT_EQ(FieldTypeName(-1), "?");

    const TStringList& list = FieldTypeList();
    EXPECT_EQ(list.Count, 83);
    for (int32_t id = 0; id < kFieldTypeCount; ++id) {
        const std::string_view name = FieldTypeName(id);
        // Unused ids all share the name "?", which is not in the list, so they cannot be looked
        // up.
        if (name == "?") continue;
        EXPECT_EQ(ObjectOf(list, Utf8ToUtf16(name)), id) << name;
    }
    const struct {
        std::u16string name;
        // Lookup ignores case and needs the whole name, so "PAGES" does not match "PAGE". Several
        // names may lead to one id: "E", "EX" and "xe" all give 4.
        int32_t id;
    } cases[] = {{u"page", 33}, {u"Hyperlink", 88}, {u"E", 4}, {u"EX", 4}, {u"xe", 4}, {u"?", -1}, {u"PAGES", -1}};
    for (const auto& c : cases) EXPECT_EQ(ObjectOf(list, c.name), c.id);
}

TEST(NameTables, StyleNames) {
    EXPECT_EQ(EnglishStyleName(0), u"Normal");
    EXPECT_EQ(EnglishStyleName(9), u"Heading 9");
    EXPECT_EQ(EnglishStyleName(65), u"Default Paragraph Font");
    EXPECT_EQ(EnglishStyleName(91), u"TOC Title");
    EXPECT_EQ(EnglishStyleName(92), u"");
    EXPECT_EQ(EnglishStyleName(-1), u"");

    // Both lists must find each built-in style by its English name and give its index, whatever
    // position the name has in the list.
    for (const TStringList* list : {&EnglishStyleNameList(), &StyleNameList()}) {
        EXPECT_EQ(list->Count, kBuiltInStyleCount);
        for (int32_t i = 0; i < kBuiltInStyleCount; ++i) EXPECT_EQ(ObjectOf(*list, EnglishStyleName(i)), i);
        EXPECT_EQ(ObjectOf(*list, u"heading 1"), 1);
        EXPECT_EQ(ObjectOf(*list, u"Heading 10"), -1);
    }

    const struct {
        // An empty result means there is no translation: "Normal" and the English "Heading 1" give
        // none, although "Normal centré" does. Case is ignored, as "titre" shows.
        std::u16string french, english;
    } cases[] = {
            {u"Titre 1", u"Heading 1"},
            {u"titre", u"Title"},
            {u"Normal centr\u00E9", u"Block Text"},
            {u"Liste \u00E0 puces 3", u"List Bullet 3"},
            {u"En-t\u00EAte", u"Header"},
            {u"Titre TM", u"TOC Title"},
            {u"Normal", u""},
            {u"Heading 1", u""},
            {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FrenchStyleToEnglish(c.french), c.english);
}

TEST(NameTables, NumberSwitchesCompareWithCase) {
    const TStringList& list = NumberSwitchList();
    EXPECT_EQ(list.Count, 18);
    const struct {
        std::u16string name;
        // Case carries the meaning here: "alphabetique" gives 0, "ALPHABETIQUE" gives 1 and the
        // mixed "Alphabetique" is not found. A lookup that ignored case would merge them.
        int32_t code;
    } cases[] = {
            {u"alphabetique", 0},    {u"ALPHABETIQUE", 1}, {u"Alphabetique", -1}, {u"alfab\u00E9tico", 0},
            {u"ALFAB\u00C9TICO", 1}, {u"Arabisch", 2},     {u"Initial", 3},       {u"PrimeraMay\u00FAs", 4},
            {u"FORMATVERBINDEN", 5}, {u"comformato", -1},  {u"MERGEFORMAT", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectOf(list, c.name), c.code);
}

TEST(NameTables, ShapeProperties) {
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
            {"FILLCOLOR", 385}, {"fillColor", 385},
            {"alignHR", 916},   {"wzDescription", 897},
            {"SHAPETYPE", 1},   {"pWrapPolygonVertices", 899},
            {"fill", -1},       {"fillColors", -1},
            {"", -1},           {"zzz", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ShapePropIdOfName(c.name), c.id) << c.name;
    // The way back gives the table's own spelling, whatever case was used for the lookup; an id
    // without a name gives an empty string.
    EXPECT_EQ(ShapePropNameOfId(385), "fillColor");
    EXPECT_EQ(ShapePropNameOfId(2), "");

    const struct {
        // INT32_MIN must stay distinct from 0, which is a real default for 120, 916 and 954. Id 1
        // has a name and still gives INT32_MIN, as does -5, which lies below the ids.
        int32_t id, value;
    } defaults[] = {
            {900, 114305}, {902, 114305}, {1, INT32_MIN}, {385, 0xFFFFFF}, {912, 2},         {914, 2},
            {944, 1},      {120, 0},      {954, 0},       {916, 0},        {260, INT32_MIN}, {-5, INT32_MIN},
    };
    for (const auto& c : defaults) EXPECT_EQ(ShapePropDefault(c.id), c.value) << c.id;
}

}  // namespace
}  // namespace vlx
