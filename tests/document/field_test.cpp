/*
 * Checks how field instructions are read, built and turned into text, first through the free parse
 * and build functions and then through TField objects. Many tests run a table of cases and print
 * the instruction with a failed check, so one bad case names itself and the rest still run. Output
 * strings and option structs are often reused between calls, which means a parser that left old
 * values behind would fail here. The font and date tests also go through FontManager() and
 * DateTimeFormats(), whose state lives outside the test, so the order of registering, using and
 * resetting matters there.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/field.h"
#include "document/field_instructions.h"
#include "foundation/date_formats.h"
#include "foundation/date_time.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "platform/locale/localeinfo.h"

namespace vlx {
namespace {

// UTF-8 lets the tables hold narrow literals and lets a failed check print readable text.
std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Keeps the token texts and drops whether a token was quoted; checks that depend on quoting use
// TokenizeInstruction instead. The field's keyword is not among the tokens, so "TOC" alone gives
// an empty list.
std::vector<std::string> Split(std::u16string_view instr) {
    std::vector<std::string> out;
    for (const std::u16string& t : SplitInstruction(instr)) out.push_back(U8(t));
    return out;
}

TEST(FieldInstructionTest, SplitsIntoTokens) {
    const struct {
        std::u16string instr;
        std::vector<std::string> tokens;
    } cases[] = {
            {u"HYPERLINK \"a b\" \\l \"x\"", {"a b", "\\l", "x"}},
            {u"  PAGEREF   Intro  \\h ", {"Intro", "\\h"}},
            // An empty pair of quotes is an argument; an unclosed quote runs to the end.
            {u"REF \"\" x", {"", "x"}},
            {u"REF \"a b", {"a b"}},
            // Typographic quotes open and close as well, in either order.
            {u"REF \u201Ca b\u201D \u201Dc\u201C", {"a b", "c"}},
            // A quote after text ends the token and opens the next.
            {u"DATE \\@\"dd MMM\" x\"y z\"", {"\\@", "dd MMM", "x", "y z"}},
            // Backslashes before quotes and backslashes are taken literally.
            {u"REF \"a\\\"b\\\\c\\d\"", {"a\"b\\c\\d"}},
            {u"REF a\\\"b", {"a\"b"}},
            {u"TOC", {}},
            {u"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.instr), c.tokens) << U8(c.instr);

    // Only unquoted two-character tokens are switches.
    const auto tokens = TokenizeInstruction(u"X \\l \"\\l\" \\r2");
    // The keyword X is left out, which leaves three tokens. The bare \l is a switch, the quoted
    // one is plain text although it reads the same, and \r2 has three characters, so its digit
    // stays part of the token.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_TRUE(tokens[0].IsSwitch(u'l'));
    EXPECT_FALSE(tokens[1].IsSwitch());
    EXPECT_FALSE(tokens[2].IsSwitch());
}

TEST(FieldInstructionTest, HostileInstructionsStayLinear) {
    // A megabyte of quotes, backslashes and switches splits in one pass and
    // builds nothing larger than itself.
    std::u16string instr = u"HYPERLINK ";
    // Each round adds five characters, an escaped quote, a bare \l and a space, so the text grows
    // to 1,000,000 characters plus the keyword.
    for (int i = 0; i < 200000; ++i) instr += u"\\\"\\l ";
    std::u16string address, bookmark, tip;
    ParseHyperlinkField(instr, address, bookmark, &tip);
    // The bound catches output that grows by repeated copying. The two parses below have no
    // expectation of their own: they have to come back from the same input in reasonable time.
    EXPECT_LE(address.size() + bookmark.size(), instr.size());
    TTOC_Options toc;
    ParseTocField(u"TOC " + instr, toc);
    TXEOptions xe;
    ParseXEField(instr, xe);
}

TEST(FieldInstructionTest, Hyperlinks) {
    const struct {
        std::u16string instr;
        std::string address, bookmark, tip;
    } cases[] = {
            {u"HYPERLINK \"http://x.org/a b\"", "http://x.org/a b", "", ""},
            {u"HYPERLINK \"#Top\"", "", "Top", ""},
            {u"HYPERLINK \"doc.rtf\" \\l \"Part 2\" \\o \"See \\\"part\\\" 2\"", "doc.rtf", "Part 2", "See \"part\" 2"},
            // With a bookmark of its own the address keeps its "#".
            {u"HYPERLINK \"#a\" \\l \"b\"", "#a", "b", ""},
            // A target frame is no address; a switch without its argument has none.
            {u"HYPERLINK \\t \"_blank\" \"x.htm\" \\l", "x.htm", "", ""},
    };
    for (const auto& c : cases) {
        // Fresh strings for every case, so a value expected to be empty cannot be confused with
        // one left over from the case before.
        std::u16string address, bookmark, tip;
        ParseHyperlinkField(c.instr, address, bookmark, &tip);
        EXPECT_EQ(U8(address), c.address) << U8(c.instr);
        EXPECT_EQ(U8(bookmark), c.bookmark) << U8(c.instr);
        EXPECT_EQ(U8(tip), c.tip) << U8(c.instr);
    }

    std::u16string instr;
    // An address with an "@" and no scheme is taken for mail and gets "mailto:". The next call
    // shows that an "@" inside an http address does not trigger this. Both write to the same instr
    // and are compared in full, so the builder has to replace the old text, not append to it.
    BuildHyperlinkField(u"someone@example.org", u"", u"", instr);
    EXPECT_EQ(instr, u"HYPERLINK \"mailto:someone@example.org\"");
    BuildHyperlinkField(u"http://a@b.org", u"", u"", instr);
    EXPECT_EQ(instr, u"HYPERLINK \"http://a@b.org\"");
    // An empty address is left out altogether instead of being written as an empty pair of quotes,
    // which would read back as an argument. Quotes in the tip get a backslash so that they do not
    // end it.
    BuildHyperlinkField(u"", u"Top", u"tip \"x\"", instr);
    EXPECT_EQ(instr, u"HYPERLINK \\l \"Top\" \\o \"tip \\\"x\\\"\"");
    // A backslash within an argument is doubled: a\b is written as a\\b and the parser halves it
    // again.
    BuildHyperlinkField(u"f.rtf", u"a\\b", u"", instr);
    EXPECT_EQ(instr, u"HYPERLINK \"f.rtf\" \\l \"a\\\\b\"");

    std::u16string url = u"http://x.org/";
    AppendUrlAnchor(url, u"");
    AppendUrlAnchor(url, u"sec");
    EXPECT_EQ(url, u"http://x.org/#sec");
}

TEST(FieldInstructionTest, BuiltHyperlinksReadBackUnchanged) {
    // Names full of quotes, typographic quotes, backslashes and what looks
    // like switches survive build and parse.
    const std::u16string names[] = {u"plain", u"a b", u"\\l", u"\"q\"", u"\u201Cq\u201D", u"x\\", u"\\o \\t", u""};
    // Eight names in three places give 512 combinations. The hard ones are x\, whose last
    // backslash must not escape the closing quote, and the typographic quotes, which the tokenizer
    // also accepts as delimiters and which therefore must not end the argument early.
    for (const auto& address : names)
        for (const auto& bookmark : names)
            for (const auto& tip : names) {
                std::u16string instr, a, b, t;
                BuildHyperlinkField(address, bookmark, tip, instr);
                ParseHyperlinkField(instr, a, b, &t);
                if (bookmark.empty() && address.starts_with(u'#')) continue;
                EXPECT_EQ(a, address) << U8(instr);
                EXPECT_EQ(b, bookmark) << U8(instr);
                EXPECT_EQ(t, tip) << U8(instr);
            }
}

TEST(FieldInstructionTest, TablesOfContents) {
    TTOC_Options o;
    // The digit after \r is stored less one: \r2 gives RightNumberValue 1, and the builder adds
    // the one again when it writes \r2 below.
    ParseTocField(u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"\t\"", o);
    EXPECT_EQ(o.Levels, 3);
    EXPECT_TRUE(o.UseOutlineLevels);
    EXPECT_TRUE(o.RightNumbers);
    EXPECT_EQ(o.RightNumberValue, 1);
    EXPECT_TRUE(o.HasSeparator);
    EXPECT_EQ(o.Separator, u"\t");
    std::u16string built;
    BuildTocField(o, built);
    // The text must match exactly, so the order in which the builder writes its switches is part
    // of what is checked.
    EXPECT_EQ(built, u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"\t\"");

    const struct {
        std::u16string instr;
        int32_t levels;
        bool pageNumbers;
        std::string styles, bookmark;
    } cases[] = {
            {u"TOC \\o \"1-9\" \\n", 9, false, "", ""},
            {u"TOC \\o \"1-12\"", 2, true, "", ""},  // the last digit, as written
            {u"TOC \\o \"2-5\"", 3, true, "", ""},   // not from 1: ignored
            {u"TOC \\o \"1-x\"", 3, true, "", ""},
            {u"TOC \\t \"Heading 1,1,Title,2\" \\b \"Part\"", 3, true, "Heading 1,1,Title,2", "Part"},
            {u"TOC \\p \"\\o\" \\o \"1-4\"", 4, true, "", ""},
    };
    for (const auto& c : cases) {
        // The same options object serves all cases, so the parser has to reset it first. After
        // "1-9" has set 9 levels, the ignored "2-5" must give the default of 3, and page numbers
        // must be on again after the case with \n. In the last case the quoted \o is the argument
        // of \p, and the levels come from the real \o behind it.
        ParseTocField(c.instr, o);
        EXPECT_EQ(o.Levels, c.levels) << U8(c.instr);
        EXPECT_EQ(o.PageNumbers, c.pageNumbers) << U8(c.instr);
        EXPECT_EQ(U8(o.StyleList), c.styles) << U8(c.instr);
        EXPECT_EQ(U8(o.Bookmark), c.bookmark) << U8(c.instr);
    }
}

TEST(FieldInstructionTest, BuiltInstructionsSurviveParseBuildParse) {
    // Every instruction the builders write parses to options that build the
    // same text again, and those options parse back unchanged.
    const std::u16string tocs[] = {
            u"TOC \\h \\o \"1-3\" \\u \\p \" \"", u"TOC \\h \\t \"Heading 1,1,My \\\"Style\\\",2\" \\n \\b \"Sec 1\"",
            u"TOC \\h \\o \"1-9\" \\r4 \\e \"\\\\\"",
            u"TOC \\o \"1-5\" \\n \\r2",  // an instruction of another program
    };
    for (const auto& instr : tocs) {
        TTOC_Options first, second;
        std::u16string built, rebuilt;
        ParseTocField(instr, first);
        // The first build may differ from the source text, since another program can order or
        // choose its switches differently. From there on the text has to be stable, which is why
        // rebuilt is compared with built and not with instr.
        BuildTocField(first, built);
        ParseTocField(built, second);
        BuildTocField(second, rebuilt);
        EXPECT_EQ(rebuilt, built) << U8(instr);
        TTOC_Options third;
        ParseTocField(rebuilt, third);
        // Equal text could still hide an option that the builder never writes, so the parsed
        // options are compared as well.
        EXPECT_EQ(third, second) << U8(instr);
    }
    const std::u16string links[] = {
            u"HYPERLINK \"http://example.org/a?b=c&d\" \\o \"Example\"",
            u"HYPERLINK \\l \"_Toc123\"",
            u"HYPERLINK \"mailto:x@y.org\"",
    };
    for (const auto& instr : links) {
        std::u16string a, b, t, built;
        ParseHyperlinkField(instr, a, b, &t);
        BuildHyperlinkField(a, b, t, built);
        // These are in the builder's own form and must come back character for character. For the
        // mail link this also shows that "mailto:" is not put in front a second time.
        EXPECT_EQ(built, instr);
    }
    const std::u16string symbols[] = {u"SYMBOL 183 \\f \"Symbol\" \\u", u"SYMBOL 42 \\f \"Wingdings\""};
    for (const auto& instr : symbols) {
        std::u16string font, built;
        const int32_t code = ParseSymbolField(instr, font);
        BuildSymbolField(code, font, built);
        EXPECT_EQ(built, instr);
    }
}

TEST(FieldInstructionTest, IndexEntriesAndIndexes) {
    TXEOptions xe;
    // The entry text and the bookmark are expected without their outer blanks, while the blank
    // inside "See Paper" stays.
    ParseXEField(u"XE \" Printing:colour \" \\b \\f \"Names\" \\r \" Part2 \" \\t \"See Paper\" \\y \"yomi\"", xe);
    EXPECT_EQ(xe.Text, u"Printing:colour");
    EXPECT_TRUE(xe.Bold);
    EXPECT_FALSE(xe.Italic);
    EXPECT_EQ(xe.EntryType, u"Names");
    EXPECT_EQ(xe.Bookmark, u"Part2");
    EXPECT_EQ(xe.CrossReference, u"See Paper");
    // A later entry text replaces an earlier one; \y's argument is no entry.
    ParseXEField(u"XE first \\i second \\y third", xe);
    // \i takes no argument, so the word behind it counts as entry text and replaces "first".
    EXPECT_EQ(xe.Text, u"second");
    EXPECT_TRUE(xe.Italic);

    TIndexOptions index;
    // \y2 carries its value in the token like \r2 in a table of contents, and is likewise stored
    // less one, as HeadingValue 1. A tab as the \e argument is what turns TabLeader on.
    ParseIndexField(u"INDEX \\c \"2\" \\e \"\t\" \\h \"A\" \\r \\y2 \\z \"1031\" \\f \"N\" \\b \"B\"", index);
    EXPECT_EQ(index.Columns, 2);
    EXPECT_TRUE(index.TabLeader);
    EXPECT_TRUE(index.Headings);
    EXPECT_TRUE(index.RunIn);
    EXPECT_EQ(index.HeadingValue, 1);
    EXPECT_EQ(index.Language, 1031);
    EXPECT_EQ(index.EntryType, u"N");
    EXPECT_EQ(index.Bookmark, u"B");
    // Values that do not fit are replaced: 99 columns become 4, a separator other than a tab turns
    // TabLeader off, and a language that is not a number falls back to the program's default.
    ParseIndexField(u"INDEX \\c \"99\" \\e \", \" \\z x", index);
    EXPECT_EQ(index.Columns, 4);
    EXPECT_FALSE(index.TabLeader);
    EXPECT_EQ(index.Language, ProgramDefaultLanguage());
    EXPECT_EQ(index.HeadingValue, 1);
}

TEST(FieldInstructionTest, NumberWordsAndDatePictures) {
    // The results are the codes that FormatNumberByCode takes: 0 digits, 1 and 2 small and capital
    // letters, 3 and 4 small and capital Roman numerals. With both words present alphabetic
    // prevails here, giving 1 and not 3.
    EXPECT_EQ(ParseNumberFormatWord(u"PAGE \\* roman \\* alphabetic", 0), 1);
    EXPECT_EQ(ParseNumberFormatWord(u"PAGEREF \"Intro\" \\h \\* roman \\* MERGEFORMAT", 0), 3);
    // The second argument is the code to use when no word matches. A word that does match
    // overrides it, even when its own code is 0.
    EXPECT_EQ(ParseNumberFormatWord(u"NUMWORDS \\* Arabic \\* MERGEFORMAT", 4), 0);
    EXPECT_EQ(ParseNumberFormatWord(u"PAGE \\* Roman", 2), 2);  // words are matched with case
    // A fallback of 255 is not handed through but comes back as 0, plain digits.
    EXPECT_EQ(ParseNumberFormatWord(u"PAGE", 255), 0);

    std::u16string picture;
    ParseDateFormatSwitch(u"DATE \\@ \"dd/MM/yy\" \\* MERGEFORMAT", picture);
    EXPECT_EQ(picture, u"dd/MM/yy");
    // With two pictures the later one counts, and no space is needed between \@ and its quote.
    ParseDateFormatSwitch(u"DATE \\@ \"d\" \\@\"MMMM\"", picture);
    EXPECT_EQ(picture, u"MMMM");
    // A switch without its argument must empty the string, not leave the "MMMM" from the call
    // before.
    ParseDateFormatSwitch(u"DATE \\@", picture);
    EXPECT_EQ(picture, u"");

    // The weekday member stays zero, yet the cases expect Tuesday, so the formatter must work out
    // the weekday from year, month and day.
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 14;
    t.wMinute = 7;
    t.wSecond = 9;
    const struct {
        std::u16string picture;
        std::string text;
    } cases[] = {
            {u"dd/MM/yy", "05/03/24"},         {u"dddd, d MMMM yyyy", "Tuesday, 5 March 2024"},
            {u"ddd MMM yyyy", "Tue Mar 2024"}, {u"HH:mm:ss", "14:07:09"},
            {u"h:mm am/pm", "2:07 pm"},        {u"hh 'h' mm AM/PM", "02 h 07 PM"},
            {u"'It''s' yyyy", "It's 2024"},    {u"yy-M-d", "24-3-5"},
    };
    // Text in single quotes is copied as it stands, and two quotes inside it give one: 'It''s'
    // becomes It's. The case of am/pm in the picture decides the case of the result.
    for (const auto& c : cases) EXPECT_EQ(U8(FormatDatePicture(c.picture, 1033, t)), c.text) << U8(c.picture);

    char16_t shortDate[64];
    // The expected text is asked from the locale instead of being written out, because "ddddd"
    // stands for whatever its short date is. The call returns 0 on failure, and the assert then
    // stops the test before the unfilled buffer is read.
    ASSERT_GT(GetDateFormatW(1033, DATE_SHORTDATE, &t, nullptr, shortDate, 64), 0);
    EXPECT_EQ(FormatDatePicture(u"ddddd", 1033, t), shortDate);
    // A long picture is cut, so the result stays short.
    EXPECT_LE(FormatDatePicture(std::u16string(100000, u'd'), 1033, t).size(), 2000u);
}

TEST(FieldInstructionTest, Symbols) {
    // Called for their effect, not their result: they make the two names known with character sets
    // 2 and 0. The parses below look the names up, so this has to come first.
    FontManager().FindRegFont(u"VlxSymbolCharset", 2);
    FontManager().FindRegFont(u"VlxPlainCharset", 0);
    std::u16string font;
    // For a font with character set 2 the code is brought down by 61440: 61623 - 61440 = 183. The
    // lookup ignores case, as the next parse shows, while a font with set 0 or an unknown font
    // leaves 61623 as it is.
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 61623 \\f \"VlxSymbolCharset\" \\s 10", font), 183);
    EXPECT_EQ(font, u"VlxSymbolCharset");
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 61623 \\f \"vlxsymbolcharset\"", font), 183);
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 61623 \\f \"VlxPlainCharset\"", font), 61623);
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 61623 \\f \"Unregistered Font\"", font), 61623);
    // With no code at all the result is 63, a question mark, and a number too large to hold gives
    // the same. A word that is not a number gives 0 instead. The font name from the earlier parse
    // has to be cleared.
    EXPECT_EQ(ParseSymbolField(u"SYMBOL", font), 63);
    EXPECT_EQ(font, u"");
    EXPECT_EQ(ParseSymbolField(u"SYMBOL x", font), 0);
    EXPECT_EQ(ParseSymbolField(u" SYMBOL  65 \\f   \"  Arial Black \" \\h", font), 65);
    EXPECT_EQ(font, u"Arial Black");
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 99999999999999999999999", font), 63);
    // An unquoted name ends at a space; an empty quoted name is no name.
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 61623 \\f VlxSymbolCharset \\s 10 \\h", font), 183);
    EXPECT_EQ(font, u"VlxSymbolCharset");
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 42 \\f \"\" \\u", font), 42);
    EXPECT_EQ(font, u"");

    std::u16string instr;
    BuildSymbolField(183, u"Symbol", instr);
    EXPECT_EQ(instr, u"SYMBOL 183 \\f \"Symbol\" \\u");
    BuildSymbolField(42, u"", instr);
    EXPECT_EQ(instr, u"SYMBOL 42 \\f \"\"");
}

// A small style list that stands in for a document's styles, so that style references can be
// parsed without one. The position in Names is the style's index.
class TTestStyles final : public TStyleNameLookup {
public:
    std::vector<std::u16string> Names{u"Normal", u"Heading 1", u"Quote"};
    // Searches from the end, so of two equal names the later index would win, and returns -1 when
    // nothing matches. The sizes are compared first because std::equal reads as many characters
    // from name as n has. Setting bit 0x20 folds case for ASCII letters, which is enough for the
    // names used here.
    int32_t IndexOfName(std::u16string_view name) const override {
        for (size_t i = Names.size(); i-- > 0;) {
            const std::u16string& n = Names[i];
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                      [](char16_t a, char16_t b) { return (a | 0x20) == (b | 0x20); }))
                return int32_t(i);
        }
        return -1;
    }
    // Does no range check: the index must be one that IndexOfName found, never its -1.
    std::u16string NameOf(int32_t index) const override { return Names[size_t(index)]; }
};

TEST(FieldInstructionTest, References) {
    const TTestStyles styles;
    int32_t style = 0;
    bool number = false;
    std::u16string name;
    // No style is called "quote,q", so the parser has to look up the part before the comma. The
    // name it returns is the list's own spelling, "Quote", not the one in the instruction.
    EXPECT_TRUE(ParseStyleRefField(styles, u"STYLEREF \\l \"quote,q\" \\n \\* MERGEFORMAT", style, number, name));
    EXPECT_EQ(style, 2);
    EXPECT_TRUE(number);
    EXPECT_EQ(name, u"Quote");
    // A built-in style by its French name; the format switch's word is no name.
    EXPECT_FALSE(ParseStyleRefField(styles, u"STYLEREF \\* Upper \"Titre 1\"", style, number, name));
    EXPECT_EQ(style, 1);
    EXPECT_FALSE(number);
    EXPECT_EQ(name, u"Heading 1");
    // An unknown style gives index -1 but keeps the name as written, so that a message can still
    // quote it.
    ParseStyleRefField(styles, u"STYLEREF Missing", style, number, name);
    EXPECT_EQ(style, -1);
    EXPECT_EQ(name, u"Missing");

    const struct {
        std::u16string instr;
        bool hyperlink, other;
        std::string bookmark;
    } pageRefs[] = {
            {u"PAGEREF \"Intro\" \\h \\* roman \\* MERGEFORMAT", true, false, "Intro"},
            {u"PAGEREF _Toc1 \\p", false, true, "_Toc1"},
            {u"PAGEREF \\* Arabic x", false, false, "x"},
            {u"PAGEREF", false, false, ""},
    };
    for (const auto& c : pageRefs) {
        // Reset for each case, since most of the expected flags are false. In the third case
        // Arabic belongs to \* and x is the bookmark, so a format word must not be taken for the
        // first plain argument.
        bool hyperlink = false, relative = false;
        std::u16string bookmark;
        ParsePageRefField(c.instr, hyperlink, relative, bookmark);
        EXPECT_EQ(hyperlink, c.hyperlink) << U8(c.instr);
        EXPECT_EQ(relative, c.other) << U8(c.instr);
        EXPECT_EQ(U8(bookmark), c.bookmark) << U8(c.instr);
    }
    bool hyperlink = false, markFormat = false;
    std::u16string bookmark;
    ParseNoteRefField(u"NOTEREF \"_Ref3\" \\f \\h \\* MERGEFORMAT", hyperlink, markFormat, bookmark);
    EXPECT_TRUE(hyperlink);
    EXPECT_TRUE(markFormat);
    EXPECT_EQ(bookmark, u"_Ref3");

    TField pageRef(kFieldInstruction, kFieldTypePageRef);
    pageRef.Text = u"PAGEREF x \\h";
    // The answer depends on the field's type and on its current text: changing Text is enough to
    // change it. A quoted \h is an argument and does not count, and a PAGE field is no reference
    // even with a real \h.
    EXPECT_TRUE(pageRef.IsHyperlinkRef());
    pageRef.Text = u"PAGEREF \"\\h\"";
    EXPECT_FALSE(pageRef.IsHyperlinkRef());
    TField page(kFieldInstruction, kFieldTypePage);
    page.Text = u"PAGE \\h";
    EXPECT_FALSE(page.IsHyperlinkRef());
}

TEST(FieldTest, NumbersAndCase) {
    std::u16string text;
    // Style 9 runs through four symbols and then repeats them doubled. For 6, (6 - 1) mod 4 = 1
    // picks the second symbol and (6 - 1) / 4 + 1 = 2 is the number of copies; 5 is the first
    // symbol twice.
    FormatNumberInStyle(6, 9, text);
    EXPECT_EQ(text, u"\u2020\u2020");
    FormatNumberInStyle(5, 9, text);
    EXPECT_EQ(text, u"**");
    FormatNumberInStyle(INT32_MAX, 9, text);
    EXPECT_EQ(text, u"2147483647");  // never a label of half a billion symbols
    // These style numbers are not the codes of FormatNumberByCode: style 2 is small Roman and 3
    // capital letters, while code 2 is capital letters and 3 small Roman. Mixing them up still
    // gives plausible text.
    FormatNumberInStyle(4, 2, text);
    EXPECT_EQ(text, u"iv");
    FormatNumberInStyle(28, 3, text);
    EXPECT_EQ(text, u"BB");

    const struct {
        int32_t n, code;
        std::string text;
    } byCode[] = {{14, 0, "14"},  {28, 1, "bb"}, {28, 2, "BB"}, {14, 3, "xiv"},
                  {14, 4, "XIV"}, {0, 4, ""},    {-3, 7, "-3"}};
    // Letters repeat after z instead of counting on as in a spreadsheet: 28 is 26 + 2, so b is
    // written twice. Zero has no Roman numeral and gives empty text, and the unlisted code 7 gives
    // digits, sign included.
    for (const auto& c : byCode) {
        FormatNumberByCode(c.n, c.code, text);
        EXPECT_EQ(U8(text), c.text);
    }

    const struct {
        std::u16string text;
        int32_t kind;
        std::string result;
    } cases[] = {
            {u"hello wORLD", 1, "HELLO WORLD"},
            {u"Hello WORLD", 2, "hello world"},
            {u"hello WORLD", 3, "Hello world"},
            {u"hello wORLD 2nd-time x", 4, "Hello World 2nd-Time X"},
            {u"\u00E9t\u00E9", 4, "\u00C9t\u00E9"},
            {u"Same", 0, "Same"},
            {u"", 4, ""},
    };
    for (const auto& c : cases) {
        // Kinds 3 and 4 also lower the remaining letters, so wORLD becomes World. For kind 4 a
        // hyphen starts a new word but a digit does not, hence 2nd-Time and not 2Nd-Time.
        ApplyCase(c.text, c.kind, text);
        EXPECT_EQ(U8(text), c.result);
    }

    TField field(kFieldInstruction, kFieldTypePage);
    // Two steps follow each other: ROMAN makes 9 into IX, then Lower makes that ix. The case
    // switch has the last word over the number format.
    field.Text = u"PAGE \\* ROMAN \\* Lower";
    field.FormatNumber(9, 0, text);
    EXPECT_EQ(text, u"ix");
    field.Text = u"PAGE \\* alphabetic \\* FirstCap";
    field.FormatNumber(3, 0, text);
    EXPECT_EQ(text, u"C");
    field.Text = u"PAGE";
    // Without a format word the second argument decides, here code 4 for capital Roman.
    field.FormatNumber(3, 4, text);
    EXPECT_EQ(text, u"III");
    // "Upper" is tested before "Lower", whatever their order in the text.
    field.ApplyCaseSwitch(u"Ab", text);
    EXPECT_EQ(text, u"Ab");
    field.Text = u"DOCPROPERTY \\* Lower \\* Upper";
    field.ApplyCaseSwitch(u"Ab", text);
    EXPECT_EQ(text, u"AB");
}

TEST(FieldTest, NoteMarksShowTheirNumberAndTellWhetherItChanged) {
    // Each number in turn on one mark (without a section: Arabic numbers).
    TField text(kFieldNoteText, 0);
    TField mark(kFieldNoteMark, 0);
    mark.Linked = &text;
    std::u16string expected;
    // The order covers a new digit of the same length, a longer text, a shorter one, zero, a
    // negative number and both ends of the range, where negating INT32_MIN would overflow.
    for (const int32_t n : {1, 9, 10, 1, 123456789, 0, -7, INT32_MAX, INT32_MIN}) {
        // Copied before the call, because SetNoteNumber overwrites MarkText and the old text is
        // needed to tell whether it changed.
        const std::u16string before = mark.MarkText;
        FormatNumberInStyle(n, 0, expected);
        EXPECT_EQ(mark.SetNoteNumber(nullptr, n), expected != before) << n;
        EXPECT_EQ(mark.MarkText, expected) << n;
        EXPECT_EQ(mark.Number, n);
        // Setting the same number again must report no change.
        EXPECT_FALSE(mark.SetNoteNumber(nullptr, n)) << n;
    }
}

TEST(FieldTest, Dates) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 9;
    t.wMinute = 30;
    const TDateTime date = SystemTimeToDateTime(t);

    TField field(kFieldInstruction, kFieldTypeDate);
    std::u16string text = u"old";
    // A date of 0 means that there is none; the old text is cleared, not kept.
    field.FormatDate(1033, text, 0);
    EXPECT_EQ(text, u"");
    // The case switch applies to the finished text, so it also changes the names of the weekday
    // and the month.
    field.Text = u"DATE \\@ \"dddd d MMMM\" \\* Upper";
    field.FormatDate(1033, text, date);
    EXPECT_EQ(text, u"TUESDAY 5 MARCH");
    // The type chooses the default when there is no picture: a time field shows hours and minutes,
    // not a date.
    field.Type = kFieldTypeTime;
    field.Text = u"TIME";
    field.FormatDate(1033, text, date);
    EXPECT_EQ(text, u"09:30");
    // Without a picture a date takes the language's first date format.
    field.Type = kFieldTypeCreateDate;
    field.Text = u"CREATEDATE";
    field.FormatDate(1031, text, date);
    EXPECT_FALSE(text.empty());
    // The exact default format is left open; the check asks just for the four-digit year.
    EXPECT_NE(text.find(u"2024"), std::u16string::npos);
    // The user's own text for that format is used.
    TLangDateTimeFormatInfo& german = DateTimeFormats().LangInfo(1031);
    // Where the first date format's own text is stored depends on whether German is the default
    // language: at 0 if so, otherwise at 2.
    const int32_t first = german.IsDefaultLanguage() ? 0 : 2;
    german.Overrides.PutW(first, u"yyyy.MM");
    field.FormatDate(1031, text, date);
    // Emptied again before the check, since the format table outlives this test and later dates in
    // this language would otherwise use the override.
    german.Overrides.PutW(first, u"");
    EXPECT_EQ(text, u"2024.03");
}

TEST(FieldTest, TypeNamesAndCreation) {
    std::u16string name;
    auto page = CreateFieldOfType(kFieldTypePage);
    EXPECT_EQ(page->Class, kFieldInstruction);
    page->TypeName(name);
    EXPECT_EQ(name, u"Current Page Number");
    // This type has no descriptive name, so TypeName takes the instruction up to its first space.
    // With a space in front there is no such word, and the whole text comes back.
    auto ref = CreateFieldOfType(3);
    ref->Text = u"REF _Ref1 \\h";
    ref->TypeName(name);
    EXPECT_EQ(name, u"REF");
    ref->Text = u" leading";
    ref->TypeName(name);
    EXPECT_EQ(name, u" leading");

    auto bookmark = CreateBookmark(u"Intro");
    EXPECT_EQ(bookmark->Class, kFieldBookmark);
    EXPECT_EQ(bookmark->Text, u"Intro");
    EXPECT_EQ(HandleTo<TField>(bookmark->Handle), bookmark.get());
    // The handle is copied while the field still exists. After the field is destroyed the copy
    // must resolve to null instead of to a dangling pointer.
    const THandle gone = bookmark->Handle;
    bookmark.reset();
    EXPECT_EQ(HandleTo<TField>(gone), nullptr);

    // A drop cap owns its record; a shape anchor does not own its shape.
    struct TRecord final : TObject {
        // Reports its own destruction through a flag that belongs to the caller; the flag has to
        // outlive the record, so both flags are declared outside the block below.
        explicit TRecord(bool& freed) : Freed(freed) {}
        ~TRecord() override { Freed = true; }
        bool& Freed;
    };
    bool capFreed = false, shapeFreed = false;
    {
        auto dropCap = CreateFieldOfClass(kFieldDropCap);
        dropCap->Object = new TRecord(capFreed);
        // This record lives on the stack, so an anchor that deleted its Object would free memory
        // it must not. The check stands inside the block because shape's own destructor sets the
        // flag when the block ends.
        TRecord shape(shapeFreed);
        auto anchor = CreateFieldOfClass(kFieldShapeAnchor);
        anchor->Object = &shape;
        anchor.reset();
        EXPECT_FALSE(shapeFreed);
    }
    // Checked after the block, where dropCap has been destroyed and must have deleted the record
    // made with new.
    EXPECT_TRUE(capFreed);
}

}  // namespace
}  // namespace vlx
