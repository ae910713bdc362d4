// The RTF reader on small documents, compared by the model dump of their
// paragraphs, formats, styles, lists and tab stops.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/style_sheets.h"

namespace vlx {
namespace {

// Feeds small RTF texts from memory to the reader and checks the document that comes out. The
// helper here wraps a text in opening options and runs Open on a fresh hidden document; ParTexts
// and ParFormat then turn the result into dump strings for comparison. The parameterised suite
// covers text and character formats through such strings, while the later tests look directly at
// styles, tab tables and auto lists, which paragraphs and styles refer to by index, table number
// or handle. The character style test drives ReadRtf on its own read state, since it checks a list
// held there. The last tests cover malformed input and the caller's buffer.
std::unique_ptr<TDoc> ReadRtfText(std::string_view rtf, int32_t* result = nullptr, int32_t* parCount = nullptr) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    // The options take a raw pointer into the caller's text, so that text has to stay alive until
    // Open returns.
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    // The length is passed explicitly, so the text needs no terminating zero and may hold zero
    // bytes, as one text in HostileInput does.
    options.Size = int32_t(rtf.size());
    const int32_t r = Open(*doc, options);
    if (result) *result = r;
    // ParCount is filled in during Open, so it can only be read afterwards.
    if (parCount) *parCount = options.ParCount;
    return doc;
}

// The main story's paragraphs as the dump shows their text, one per line.
std::string ParTexts(TDoc& doc) {
    std::string out;
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i) {
        // The line break goes between paragraphs and not after the last one: two paragraphs give
        // "a{par}\nb", while a single closed one gives just "a{par}".
        if (i) out += '\n';
        out += DumpParText(*doc.Par(i));
    }
    return out;
}

std::string ParFormat(TDoc& doc, int32_t i) {
    // The default format is the base of the dump, so the expected strings leave out fields that
    // are at their default: a left-aligned paragraph, for instance, has no align entry.
    const TParFormat def = DefaultParFormat();
    return DumpParFormat(doc.Par(i)->Format, &def);
}

// One row of the table below. Name also becomes part of the test's name, so two rows must still
// differ once their punctuation and spaces are replaced. Rtf is a plain C string and ends at its
// first zero byte, so a text with zeros in it can't be a row here.
struct TTextCase {
    const char* Name;
    const char* Rtf;
    const char* Expected;
};

// Fonts and code pages: "{font F}" comes first from the font table (its
// first entry is the default font), then from \f.
const TTextCase kTextCases[] = {
        {"ansi code page of the font's character set",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset0 Times;}}\f0 \'e0\'e1 {\f1 \'e9}\par})",
         "{font \"Arial\"}{font \"Arial\"}\u0430\u0431 {font \"Times\"}\u00e9{font \"Arial\"}{par}{font \"Arial\"}"},
        {"font without a character set takes the document's code page",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0 \'e0\par})",
         "{font \"Arial\"}{font \"Arial\"}\u0430{par}{font \"Arial\"}"},
        {"double-byte pairs of hex escapes",
         R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 Mincho;}}\f0 \'82\'a0\'82\'a2 x\par})",
         "{font \"Mincho\"}{font \"Mincho\"}\u3042\u3044 x{par}{font \"Mincho\"}"},
        {"double-byte pair in plain text", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \xc4\xe3\\par}",
         "{font \"SimSun\"}{font \"SimSun\"}\u4f60{par}{font \"SimSun\"}"},
        {"mac text", R"({\rtf1\mac\ansicpg10000{\fonttbl{\f0 Geneva;}}\f0 caf\'8e\par})",
         "{font \"Geneva\"}{font \"Geneva\"}caf\u00e9{par}{font \"Geneva\"}"},
        // Macintosh text keeps every character: symbols, ligatures and the
        // dagger at byte 160, which Windows pages give as a no-break space.
        {"mac text under a western font",
         "{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset0 Geneva;}}\\f0 \\'b9\\'ad\\'b0\\'c3\\'de \\'a0\xa0\\'ca\\par}",
         "{font \"Geneva\"}{font \"Geneva\"}\u03c0\u2260\u221e\u221a\ufb01 \u2020\u2020{nbsp}{par}"
         "{font \"Geneva\"}"},
        {"mac character set without mac",
         R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 Geneva;}{\f1\fcharset0 Arial;}}\f0 \'b9{\f1 \'b9}\par})",
         "{font \"Geneva\"}{font \"Geneva\"}\u03c0{font \"Arial\"}\u00b9{font \"Geneva\"}{par}{font \"Geneva\"}"},
        {"font code page names mac roman", R"({\rtf1\ansi{\fonttbl{\f0\fcharset0\cpg10000 Geneva;}}\f0 \'b9\par})",
         "{font \"Geneva\"}{font \"Geneva\"}\u03c0{par}{font \"Geneva\"}"},
        {"mac scripts of windows character sets",
         R"({\rtf1\mac{\fonttbl{\f0\fcharset204 Cyr;}{\f1\fcharset83 Heb;}{\f2\fcharset84 Ara;}})"
         R"(\f0 \'80\'e0\f1 \'e0\f2 \'e0\par})",
         "{font \"Cyr\"}{font \"Cyr\"}\u0410\u0430{font \"Heb\"}\u05d0{font \"Ara\"}\u0640{par}{font \"Ara\"}"},
        {"unicode with fallbacks",
         R"({\rtf1\ansi\uc1 a\u8212?b\uc0\u8212 c{\uc2\u-10179\'3f\'3f\u-8704??}\u-4064?d\par})",
         "a\u2014b\u2014c\U0001F600\uf020?d{par}"},
        {"unicode under a symbol font",
         R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f0 x{\f1\u-3913?}y\par})",
         "{font \"Arial\"}{font \"Arial\"}x{font \"Symbol\"}\u00b7{font \"Arial\"}y{par}{font \"Arial\"}"},
        {"upr reads its unicode alternative", R"({\rtf1\ansi{\upr{a\'e9}{\*\ud{b\u233?}}}\par})", "b\u00e9{par}"},
        {"control symbols and special characters",
         "{\\rtf1\\ansi a\\{b\\}c\\\\d\\~e\\-f\\_g\\tab h\\line i\xa0j\\'a0k\\par}",
         "a\\{b\\}c\\\\d{nbsp}e{opt-hyphen}f{nb-hyphen}g{tab}h{line-break}i{nbsp}j{nbsp}k{par}"},
        {"symbol words", R"({\rtf1\ansi \bullet\emdash\endash\lquote\rquote\ldblquote\rdblquote\par})",
         "\u2022\u2014\u2013\u2018\u2019\u201c\u201d{par}"},
        {"a group restores bold at its end", R"({\rtf1\ansi a{\b b}c\b0 d\par})", "a{bold 1}b{bold 0}cd{par}"},
        {"toggles change nothing when equal", R"({\rtf1\ansi \b0 a\b\b1 b\b- c\par})", "a{bold 1}b{bold 0}c{par}"},
        {"line break after a backslash is a paragraph", "{\\rtf1\\ansi a\\\nb}", "a{par}\nb"},
        {"deleted text is dropped", R"({\rtf1\ansi a{\deleted b}c\par})", "ac{par}"},
        {"unknown destinations and starred groups are skipped",
         R"({\rtf1\ansi{\*\generator x;}{\*\unknown y}{\listtext z}a{\pntext 1.}\par})", "a{par}"},
        {"hex escape with other characters", R"({\rtf1\ansi a\'zzb\'4xc\par})", "azzbxc{par}"},
        {"character attributes and plain",
         R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}\ul\ulc1\strike\striked1\scaps\caps\shad\outl\embo\impr\cf1\highlight1\super\charscalex150\expndtw20\up6\dn3\kerning24\lang1049\fs0\fs30 y\plain z\uldb\ulwave\ulnone\sub\nosupersub\expnd2\charscalex601\kerning1\lang0\par})",
         "{underline 1}{underline-colour rgb(255,0,0)}{strike 1}{double-strike 1}{small-caps 1}{caps 1}{shadow 1}"
         "{outline 1}{emboss 1}{engrave 1}{colour rgb(255,0,0)}{highlight rgb(255,0,0)}{script 1}{scale 150}"
         "{spacing 20}{offset 3}{offset -1}{kerning 24}{language 1049}{size 30}y{size 24}{strike 0}{double-strike 0}"
         "{underline 0}{underline-colour auto}{small-caps 0}{caps 0}{shadow 0}{outline 0}{emboss 0}{engrave 0}"
         "{colour auto}{highlight auto}{script 0}{scale 100}{spacing 0}{offset 0}{kerning 0}{language 1033}z"
         "{underline 3}{underline 11}{underline 0}{script 2}{script 0}{spacing 10}{language 1033}{par}{spacing 10}"},
        {"colour table with automatic entry and hole",
         R"({\rtf1\ansi{\colortbl;\red0\green128\blue255;;}\cf1 a\cf2 b\cf9 c\cf-1 d\par})",
         "{colour rgb(0,128,255)}a{colour auto}b{colour auto}c{colour auto}d{par}"},
};

class RtfTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(RtfTextTest, ReadsAsTheDumpShows) {
    const TTextCase& c = GetParam();
    int32_t result = 0;
    auto doc = ReadRtfText(c.Rtf, &result);
    // Zero is the reader's failure result, so this tells a failed read apart from a wrong text.
    EXPECT_NE(result, 0);
    EXPECT_EQ(ParTexts(*doc), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Snippets, RtfTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TTextCase>& info) {
                             std::string name;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "mac text" becomes "mac_text". The cast to uint8_t
                             // matters because isalnum is undefined for negative char values.
                             for (const char* p = info.param.Name; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

// The three paragraphs show what \pard does: the second starts with it and keeps nothing of the
// first one's format, while the third has none and carries on from the second.
TEST(RtfReader, ParagraphFormats) {
    auto doc = ReadRtfText(
            R"({\rtf1\ansi\pard\fi-360\li720\ri100\sl-300\slmult0\qj\keep\keepn\pagebb\widctlpar\hyphpar0\sb120\sa240)"
            R"(\contextualspace\noline\outlinelevel12 p1\par\pard\qc\sl360\slmult1\sbauto1\saauto1\li99999 p2\par\ql\sl0\sbauto0 p3\par})");
    // Two entries turn the sense of their word round: \hyphpar0 appears as no-hyphen 1 and \noline
    // as no-line-numbers 1. The negative \sl-300 keeps its sign.
    EXPECT_EQ(ParFormat(*doc, 0),
              "first -360, left 720, spacing -300, rule 0, right 100, align 3, keep-next 1, keep-together 1, "
              "page-before 1, widow 1, no-hyphen 1, before 120, after 240, contextual 1, no-line-numbers 1");
    EXPECT_EQ(doc->Par(0)->Format.OutlineLevel, 9);  // 12 is body text
    // \li99999 is limited to 32767, the largest signed 16-bit value. Automatic space before and
    // after is stored as -20 in the ordinary spacing fields.
    EXPECT_EQ(ParFormat(*doc, 1), "left 32767, spacing 360, align 1, before -20, after -20");
    // Without \pard the left indent and the automatic space after are still those of the second
    // paragraph. \ql, \sl0 and \sbauto0 each put back one setting, so the align, spacing and
    // before entries disappear; \sl0 also leaves the rule at 0 although \slmult1 was given
    // earlier.
    EXPECT_EQ(ParFormat(*doc, 2), "left 32767, rule 0, after -20");
}

TEST(RtfReader, ParagraphCountAndOpenLastParagraph) {
    int32_t count = 0;
    auto doc = ReadRtfText(R"({\rtf1\ansi A\par B\par})", nullptr, &count);
    // The closing \par ends B and does not open an empty third paragraph.
    EXPECT_EQ(doc->StoryParCounts[kStoryMain], 2);
    EXPECT_EQ(count, 2);
    doc = ReadRtfText(R"({\rtf1\ansi A\par B})", nullptr, &count);
    EXPECT_EQ(doc->StoryParCounts[kStoryMain], 2);
    // The document still has two paragraphs, but ParCount counts those ended by \par, and B has no
    // mark of its own.
    EXPECT_EQ(count, 1);
}

TEST(RtfReader, StylesAndTabStops) {
    auto doc = ReadRtfText(
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f5 Courier;}}{\colortbl;\red255\green0\blue0;})"
            R"({\stylesheet{\s0\f0\fs20 Normal;}{\s1\sbasedon0\snext0\b\fs32\keepn\sb240 heading 1;})"
            R"({\*\cs10\additive\i\cf1 Emph;}{\s15\sbasedon1\snext7\tx720\tqr\tldot\tx5000\tb300\tx10 Tabbed;}{\s16 NoEnd)"
            R"(}{\ds2 Section;}{No number;}})"
            R"(\pard\s15\tx1440 a\par\pard\s99 b\par\pard\s16 c\par})");
    const TStyleList& styles = doc->Styles;
    // Normal, heading 1, Tabbed and NoEnd. The character style \cs10, the section style \ds2 and
    // the entry without a number add nothing to this list, so \s15 lands at index 2 and \s16 at
    // index 3. NoEnd is kept although its name lacks the closing semicolon.
    ASSERT_EQ(styles.Count, 4);
    EXPECT_EQ(styles.Style(0)->Name, u"Normal");
    EXPECT_EQ(styles.Style(0)->CharFormat[kCharSize], 20);
    EXPECT_EQ(styles.Style(1)->Name, u"Heading 1");  // a built-in name in its own spelling
    EXPECT_EQ(styles.Style(1)->CharFormat[kCharBold], 1);
    EXPECT_EQ(styles.Style(1)->ParFormat.SpaceBefore, 240);
    EXPECT_EQ(styles.Style(2)->Name, u"Tabbed");
    // The base is stored as an index in the list, not as the number from the file. Here both
    // happen to be 1, but \s15 itself is index 2.
    EXPECT_EQ(styles.Style(2)->BaseStyle, 1);
    EXPECT_EQ(styles.Style(2)->NextStyle, 2);  // \snext7 names no style
    EXPECT_EQ(styles.Style(3)->Name, u"NoEnd");
    // A format holds only the number of a tab table; the stops themselves are looked up in the tab
    // manager.
    const TTabTable* tabs = TabManager().Table(styles.Style(2)->ParFormat.TabTable);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count, 3);  // a stop below 15 twips is ignored
    // Stops are ordered by position, though the file gives 720, 5000 and then 300. \tqr and \tldot
    // apply to the next stop alone: 5000 is right-aligned with leader 1, and the stop at 300 that
    // follows has leader 0 again.
    EXPECT_EQ(tabs->Stop(0), PackTabStop(300, kTabBar, 0));
    EXPECT_EQ(tabs->Stop(1), PackTabStop(720, kTabLeft, 0));
    EXPECT_EQ(tabs->Stop(2), PackTabStop(5000, kTabRight, 1));
    EXPECT_EQ(doc->Par(0)->Format.Style, 2);
    EXPECT_EQ(doc->Par(1)->Format.Style, 0);  // no style numbered 99
    EXPECT_EQ(doc->Par(2)->Format.Style, 3);
    const TTabTable* parTabs = TabManager().Table(doc->Par(0)->Format.TabTable);
    ASSERT_NE(parTabs, nullptr);
    // The paragraph's table holds only its own \tx1440; the three stops of its style are not
    // merged into it.
    EXPECT_EQ(parTabs->Count, 1);
}

// A file that ends without a paragraph mark: its last paragraph keeps the
// tab stops and borders given for it.
TEST(RtfReader, TheLastParagraphWithoutAMarkKeepsItsTabsAndBorders) {
    auto doc = ReadRtfText(R"({\rtf1\ansi a\par \tx127\tqc\tx5652\brdrt\brdrs\brdrw10 b})");
    ASSERT_EQ(doc->StoryParCounts[kStoryMain], 2);
    const TTabTable* tabs = TabManager().Table(doc->Par(1)->Format.TabTable);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->Count, 2);
    EXPECT_NE(doc->Par(1)->Format.Borders, 0);
    // Tab words after \par belong to the paragraph that follows, so the first one has no table,
    // which is the number 0.
    EXPECT_EQ(doc->Par(0)->Format.TabTable, 0);
}

// A chain of 2,000 styles, each based on the next, numbered out of order and
// with one number given twice (the first style of that number counts): the
// links follow the numbers, and each style's formats are those its chain
// lays down from the root.
TEST(RtfReader, ALongStyleChainKeepsItsLinksAndFormats) {
    constexpr int32_t kLength = 2000;
    constexpr int32_t kMiddle = 1000;
    // Numbers fall by 3 as k grows: number(1) is 6997 and number(2000) is 1000. No number equals
    // its style's index, so a link that kept the raw number would show up as wrong.
    const auto number = [](int32_t k) { return std::to_string(3 * (kLength - k) + 1000); };
    std::string rtf = "{\\rtf1{\\stylesheet{\\s0 Normal;}";
    for (int32_t k = 1; k <= kLength; ++k) {
        rtf += "{\\s" + number(k) + "\\snext" + number(k > 1 ? k - 1 : k);
        // The base, style k + 1, comes later in the sheet, so its number is still unknown when
        // this style is read. Style kLength gets no base and is the root.
        if (k < kLength) rtf += "\\sbasedon" + number(k + 1);
        if (k == kLength) rtf += "\\b\\fs28\\li720";
        if (k == kMiddle) rtf += "\\fs20\\fi-360";
        rtf += "\\sa" + std::to_string(k) + " Chain " + std::to_string(k) + ";}";
    }
    // This repeats the number 6997 of the first chain style. It still becomes a style of its own,
    // at index 2001, with neither a base nor a place in the chain.
    rtf += "{\\s" + number(1) + "\\fs40 Same number;}}";
    rtf += "\\pard\\plain\\s" + number(1) + " first\\par\\pard\\plain\\s" + number(kLength) + " root\\par}";

    auto doc = ReadRtfText(rtf);
    const TStyleList& styles = doc->Styles;
    // The chain, plus Normal at index 0 and the repeated number at the end. Normal being first
    // makes chain style k sit at index k.
    ASSERT_EQ(styles.Count, kLength + 2);
    // The number 6997 leads to index 1, the first style that has it, and not to index 2001.
    EXPECT_EQ(doc->Par(0)->Format.Style, 1);
    EXPECT_EQ(doc->Par(1)->Format.Style, kLength);
    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    // Each style's own format combined with that of its bases, in two vectors indexed like the
    // style list. The checks below need these, since bold, for example, is written only at the
    // root.
    ResolveSheetFormats(styles, chars, pars, 0);
    for (int32_t k = 1; k <= kLength; ++k) {
        SCOPED_TRACE(k);
        const TStyle& s = *styles.Style(k);
        // The root's base is -1, which stands for none.
        EXPECT_EQ(s.BaseStyle, k < kLength ? k + 1 : -1);
        EXPECT_EQ(s.NextStyle, k > 1 ? k - 1 : k);
        // Styles 1 to 1000 descend from the middle style or are it, so they get its size 20 and
        // first indent -360. Styles 1001 to 2000 lie nearer the root and see only the root's
        // values.
        const bool belowMiddle = k <= kMiddle;
        EXPECT_EQ(chars[size_t(k)][kCharBold], 1);
        EXPECT_EQ(chars[size_t(k)][kCharSize], belowMiddle ? 20 : 28);
        EXPECT_EQ(pars[size_t(k)].FirstIndent, belowMiddle ? -360 : 0);
        // The middle style gives \fi-360 without an \li. From there down the left indent is 1080,
        // the root's 720 plus the 360 of the hanging first line.
        EXPECT_EQ(pars[size_t(k)].LeftIndent, belowMiddle ? 1080 : 720);
        // Every chain style sets its own \sa, so the value nearest to the style has to win over
        // all those below it in the chain.
        EXPECT_EQ(pars[size_t(k)].SpaceAfter, k);
    }
    EXPECT_EQ(styles.Style(kLength + 1)->BaseStyle, -1);
    EXPECT_EQ(chars[size_t(kLength + 1)][kCharSize], 40);
}

// A character style is based on the last other style of the number its
// \sbasedon names.
TEST(RtfReader, CharacterStylesFindTheirBasesByNumber) {
    const std::string rtf =
            "{\\rtf1{\\stylesheet{\\*\\cs5 a;}{\\*\\cs5\\sbasedon5 b;}{\\*\\cs7\\sbasedon5 c;}{\\*\\cs8\\sbasedon9 d;}"
            "{\\*\\cs9\\sbasedon7 e;}}x}";
    TDoc doc;
    TDocOpeningOptions options;
    // The test works on the read state itself because the character styles it checks are in
    // state.CharStyles. That means doing by hand what is needed before ReadRtf: the current
    // paragraph is set and the text is loaded as a memory block.
    TDocReadState state(doc, options);
    state.Par = doc.Par(0);
    LoadMemoryBlock(state, reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()));
    ASSERT_NE(ReadRtf(state), 0);
    std::vector<int32_t> bases;
    for (int32_t i = 0; i < state.CharStyles.Count; ++i) bases.push_back(state.CharStyles.Style(i)->BaseStyle);
    // By index: a has no base. b names its own number 5, and the other style with it is a, 0. c
    // also names 5, and the last style with it is b, 1. d names 9, which comes later, at 4. e
    // names 7, which is c, 2.
    EXPECT_EQ(bases, (std::vector<int32_t>{-1, 0, 1, 4, 2}));
}

// \deff0 points to Arial, yet Courier New comes first in the font table and is the font in force
// at the start and again after \plain.
TEST(RtfReader, FirstFontIsTheDefault) {
    auto doc = ReadRtfText(R"({\rtf1\ansi\deff0{\fonttbl{\f5 Courier New;}{\f0 Arial;}}\f0 a\plain b\par})");
    EXPECT_EQ(ParTexts(*doc),
              "{font \"Courier New\"}{font \"Arial\"}a{font \"Courier New\"}b{par}{font \"Courier New\"}");
}

// The bytes of a font name are decoded by that font's own \fcharset: under 204, which is Cyrillic,
// c0 f0 e8 e0 eb become five Cyrillic letters. The header names no code page that could do this
// instead.
TEST(RtfReader, FontNameInItsCharacterSet) {
    auto doc = ReadRtfText(R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 \'c0\'f0\'e8\'e0\'eb;}}\f0 a\par})");
    EXPECT_EQ(ParTexts(*doc).find("{font \"\u0410\u0440\u0438\u0430\u043b\"}"), 0u);
}

TEST(RtfReader, AStylesListNumberFindsItsListAfterTheStyleSheet) {
    // The style sheet comes before the list tables: a style's \\ls is
    // resolved once they are read; a number no list has gives no list.
    auto doc = ReadRtfText(
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\stylesheet{\s0 Normal;}{\s1\ls2\ilvl1 Listed;}{\s2\ls9 Lost;}})"
            R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
            R"({\listlevel\levelnfc4{\leveltext\'02\'01.;}{\levelnumbers\'01;}}\listid200}})"
            R"({\*\listoverridetable{\listoverride\listid200\ls2}})"
            R"(\pard\s1 a\par\pard\s2 b\par})");
    ASSERT_EQ(doc->AutoLists.Count, 1);
    const TAutoList* list = doc->AutoLists.Item(0);
    const TStyle& listed = *doc->Styles.Style(doc->Styles.IndexOfName(u"Listed"));
    // The style holds the handle of the list, not the 2 from \ls2, which has meaning only within
    // the file.
    EXPECT_EQ(listed.ParFormat.List, int32_t(list->Handle));
    EXPECT_EQ(listed.ParFormat.ListLevel, 1);
    EXPECT_EQ(doc->Styles.Style(doc->Styles.IndexOfName(u"Lost"))->ParFormat.List, 0);
    EXPECT_EQ(doc->Par(0)->Format.List, int32_t(list->Handle));  // the paragraph takes its style's list
    EXPECT_EQ(doc->Par(1)->Format.List, 0);
}

TEST(RtfReader, ListsAndOverrides) {
    auto doc = ReadRtfText(
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}{\*\listtable)"
            R"({\list\listtemplateid1\listsimple{\listlevel\levelnfc23\leveljc0\levelfollow0\levelstartat1{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f1\fi-360\li720}\listid100})"
            R"({\list\listtemplateid2{\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
            R"({\listlevel\levelnfc4\leveljc7\levelfollow1{\leveltext\'03\'00.\'01;}\jclisttab\tx1080\li1080}\listid200}})"
            R"({\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1}{\listoverride\listid200\ls2})"
            R"({\listoverride\listid200\ls3}{\listoverride\listid200\listoverridecount1{\lfolevel\listoverridestartat)"
            R"({\listlevel\levelstartat7}}\ls4}{\listoverride\listid999\ls5}})"
            R"(\pard\ls1 a\par\pard\ls2\ilvl1 b\par\pard\ls3\ilvl12 c\par\pard\ls4 d\par\pard\ls5 e\par})");
    // Two definitions give three lists. \ls1 and \ls2 use them as they are, \ls3 adds none, \ls4
    // changes a level and so gets a list of its own, and \ls5 names an id that is not in the
    // table.
    ASSERT_EQ(doc->AutoLists.Count, 3);
    const auto* bullets = doc->AutoLists.Item(0);
    const auto* numbered = doc->AutoLists.Item(1);
    const auto* restarted = doc->AutoLists.Item(2);
    EXPECT_EQ(bullets->SingleLevel, 1);
    EXPECT_EQ(bullets->Levels[0].NumberStyle, kNumberBullet);
    // The leading \'01 is the length of the text and is not part of it. -3913 is the signed 16-bit
    // form of 65536 - 3913 = 61623, or f0b7 in hex, and the question mark after it is the fallback
    // that gets skipped.
    EXPECT_EQ(bullets->Levels[0].NumberText, u"\uf0b7");
    EXPECT_EQ(bullets->Levels[0].LabelParFormat.LeftIndent, 720);
    EXPECT_EQ(bullets->Levels[0].LabelParFormat.FirstIndent, -360);
    EXPECT_EQ(numbered->SingleLevel, 0);
    EXPECT_EQ(numbered->Levels[0].StartAt, 3);
    // A character with the value of a level, here 0, marks where that level's number goes. The
    // string therefore contains a zero, and the expected value needs an explicit length or it
    // would be empty.
    EXPECT_EQ(numbered->Levels[0].NumberText, std::u16string(u"\0.", 2));
    EXPECT_EQ(numbered->Levels[1].NumberStyle, kNumberLowerLetter);
    // \leveljc7 lies beyond the alignments 0 to 2 and gives 2.
    EXPECT_EQ(numbered->Levels[1].LabelAlignment, 2);
    EXPECT_EQ(numbered->Levels[1].FollowChar, kFollowSpace);
    // Both placeholders, for levels 0 and 1, are kept although this level has no \levelnumbers
    // group.
    EXPECT_EQ(numbered->Levels[1].NumberText, std::u16string(u"\0.\1", 3));
    EXPECT_EQ(numbered->Levels[1].LabelParFormat.TabTable, int16_t(kUndefined16));  // a list tab adds no stop
    EXPECT_EQ(restarted->Levels[0].StartAt, 7);
    // The override gives only a new start number; the number text still comes from the definition
    // with id 200.
    EXPECT_EQ(restarted->Levels[0].NumberText, std::u16string(u"\0.", 2));
    EXPECT_EQ(doc->Par(0)->Format.List, int32_t(bullets->Handle));
    EXPECT_EQ(doc->Par(1)->Format.List, int32_t(numbered->Handle));
    EXPECT_EQ(doc->Par(1)->Format.ListLevel, 1);
    EXPECT_EQ(doc->Par(2)->Format.List, int32_t(numbered->Handle));  // \ls3 shares the list of \ls2
    // \ilvl12 is limited to 8, the last of nine levels counted from 0.
    EXPECT_EQ(doc->Par(2)->Format.ListLevel, 8);
    EXPECT_EQ(doc->Par(3)->Format.List, int32_t(restarted->Handle));
    EXPECT_EQ(doc->Par(4)->Format.List, 0);  // an override of an unknown list
}

TEST(RtfReader, OlderNumbering) {
    auto doc = ReadRtfText(
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}{\pn\pnlvlblt\pnf1{\pntxtb\'b7}}a\par)"
            R"(\pard{\pn\pnlvl2\pnlcltr\pnstart4{\pntxtb (}{\pntxta )}}b\par})");
    ASSERT_EQ(doc->AutoLists.Count, 2);
    const auto* bullet = doc->AutoLists.Item(0);
    EXPECT_EQ(bullet->Levels[0].NumberStyle, kNumberBullet);
    EXPECT_EQ(bullet->Levels[0].NumberText, u"\u00b7");
    // Consecutive paragraphs of older numbering join the run's first list,
    // which takes the second paragraph's level.
    const auto* joined = HandleTo<TAutoList>(THandle(doc->Par(1)->Format.List));
    ASSERT_NE(joined, nullptr);
    // \pnlvl2 counts levels from 1, the model from 0.
    EXPECT_EQ(doc->Par(1)->Format.ListLevel, 1);
    EXPECT_EQ(joined->Levels[1].StartAt, 4);
    // The text before, a placeholder for level 1 and the text after are joined into one number
    // text: "(", the character 1, ")".
    EXPECT_EQ(joined->Levels[1].NumberText, std::u16string(u"(\1)", 3));
}

// Broken input may be read or refused, but the reader has to return and leave a document with at
// least one paragraph. Apart from the nesting checks at the end, no particular result is demanded.
TEST(RtfReader, HostileInput) {
    const std::string deep = "{\\rtf1 " + std::string(200000, '{') + "x";
    // The same depth inside a font name, where the groups are met while the font table is being
    // read instead of the body text.
    const std::string deepText = "{\\rtf1{\\fonttbl{\\f0 " + std::string(200000, '{') + "}}}";
    // A control word of 100,000 letters, then a parameter of 5,000 digits, far more than a 32-bit
    // integer can hold.
    const std::string longWord = "{\\rtf1 \\" + std::string(100000, 'a') + "1 x\\fs" + std::string(5000, '9') + " y}";
    // Besides the long texts above, these hold escapes and groups cut off at the end, surplus
    // closing braces, parameters at the limits of 32 bits, a \bin longer than the data, and styles
    // based on themselves or on each other, which would trap a walk along the bases that has no
    // stop. The last is built with an explicit length to keep its zero bytes.
    const std::string cases[] = {
            deep,
            deepText,
            longWord,
            "{\\rtf1 {\\fonttbl{\\f0\\fcharset999999999 A;}}\\f0\\'",
            "{\\rtf1 \\uc999999999\\u65 abc",
            "{\\rtf1 }}}}}}{{{{ \\par\\sect\\page",
            "{\\rtf1{\\colortbl\\red999\\green-5;;;}\\cf2147483647\\cf-2147483648 x}",
            "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon1 loop;}{\\s2\\sbasedon3 a;}{\\s3\\sbasedon2 b;}}\\s3 x}",
            "{\\rtf1 \\bin99999999 abc",
            "{\\rtf1{\\stylesheet{\\*\\cs1 a;}{\\*\\cs2 b;}}{\\stylesheet{\\*\\cs3\\sbasedon1 c;}} x}",
            "{\\rtf1 \\upr{",
            std::string("{\\rtf1 a\0b\\\0\\'4", 16),
    };
    for (const std::string& rtf : cases) {
        int32_t result = -1;
        auto doc = ReadRtfText(rtf, &result);
        EXPECT_GE(doc->Pars.Count, 1);
    }
    // Starting from -1 makes sure that the 0 expected below was really written by the read.
    int32_t result = -1;
    ReadRtfText(deep, &result);
    EXPECT_EQ(result, 0);  // nested too deeply: the reader fails
    // A thousand open groups are still accepted, so the depth limit lies somewhere between this
    // and the 200,000 above.
    ReadRtfText("{\\rtf1 " + std::string(1000, '{') + "x", &result);
    EXPECT_NE(result, 0);
}

// Open gets a pointer to the caller's own bytes, so matching control words without regard to case
// must not rewrite them in place.
TEST(RtfReader, MemoryBlockStaysUntouched) {
    const std::string rtf = R"({\RTF1\ANSI \B Bold\'41\PAR})";
    const std::string copy = rtf;
    auto doc = ReadRtfText(rtf);
    EXPECT_EQ(rtf, copy);
    // The upper-case words work like lower-case ones: \B sets bold and \PAR ends the paragraph.
    // The space after \B only ends the word, and \'41 is the letter A.
    EXPECT_EQ(ParTexts(*doc), "{bold 1}BoldA{par}{bold 1}");
}

}  // namespace
}  // namespace vlx
