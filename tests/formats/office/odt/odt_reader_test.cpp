// The ODT reader on packages built here: values, text, links, bookmarks,
// lists, styles, master pages, notes, headers, sections, failures and
// hostile input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/odt/odt_reader_state.h"
#include "formats/open.h"
#include "formats/text/text_writer.h"
#include "foundation/unicode.h"
#include "tests/formats/office/odt/odt_test_package.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The main text's paragraphs with their list labels; specials as \t, \n
// (line break) and the section-break mark kept as "|".
std::vector<std::string> Texts(TDoc& doc) {
    std::vector<std::string> out;
    // The main story's paragraphs come first in Pars, with those of notes, headers and footers
    // after them, so the story's own count ends the loop. The second condition keeps the index
    // inside the list should the count ever exceed it.
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        std::u16string text = PlainListLabel(par);
        const TPlainText plain(par);
        // Length counts the paragraph's closing mark too, so the walk meets kCharParEnd, which is
        // left out. A section break that closes a paragraph does show: a test expecting "one|"
        // checks that a new section starts after that paragraph.
        for (int32_t k = 0; k < par.Length; ++k) {
            const char16_t c = plain.Text[k];
            if (c == kCharParEnd) continue;
            text += c == kCharLineBreak ? u'\n' : c == kPlainSectionBreak ? u'|' : c;
        }
        out.push_back(Utf16ToUtf8(text));
    }
    return out;
}

using TTexts = std::vector<std::string>;

// Tells whether the paragraph's raw text holds the escape `code` that belongs to exactly this
// field. Both the code and the value have to match, the value being the field's handle, so the
// start of another field in the same paragraph does not count.
bool HoldsCode(const TPar& par, uint8_t code, const TField& field) {
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        // The raw text mixes two kinds of unit: a value above 1 is a character of two bytes, and 0
        // or 1 opens an escape of kEscapeSize bytes. Each step has to skip the whole unit, or the
        // bytes of an escape's value would be read as characters and the walk would lose its
        // alignment.
        if (ReadUnit(t.Data + at) > 1) {
            at += 2;
            continue;
        }
        if (EscapeCode(t.Data + at) == code && EscapeValue(t.Data + at) == int32_t(field.Handle)) return true;
        at += kEscapeSize;
    }
    return false;
}

// The character format at the paragraph's first position. It starts zeroed, so a property that the
// call leaves alone compares as 0 and not as an indeterminate value.
TCharFormat FirstChars(const TPar& par) {
    TCharFormat f{};
    par.RawCharFormatAt(0, f);
    return f;
}

// Wraps the body in a package of two entries: content.xml takes the body and the automatic styles,
// styles.xml takes the common styles, the page layouts (stylesAuto) and the master pages. Both
// entries are always written, even with empty arguments; tests that need another set of entries
// call OpenOdt themselves.
TOdtOpened OpenBody(const std::string& body, const std::string& automatic = {}, const std::string& common = {},
                    const std::string& stylesAuto = {}, const std::string& masters = {}) {
    return OpenOdt(
            {{"content.xml", OdtContent(body, automatic)}, {"styles.xml", OdtStyles(common, stylesAuto, masters)}});
}

TEST(OdtReader, LengthsConvertEveryUnitAndLeaveOthersUnset) {
    struct TCase {
        const char16_t* Text;
        bool Ok;
        int32_t Twips;
    };
    // Lengths come out in twips, 1440 to the inch: 0.5cm is 0.5 / 2.54 * 1440 = 283.46, hence 283,
    // and 96px make an inch. A bare number counts as twips. A space before the unit, an unknown
    // unit or no number at all is refused, while a readable length that is far too large is held
    // at INT32_MAX / 2.
    const TCase cases[] = {
            {u"1in", true, 1440},
            {u"1.5in", true, 2160},
            {u"2.54cm", true, 1440},
            {u"12pt", true, 240},
            {u"0.5cm", true, 283},
            {u"5mm", true, 283},
            {u"3mm", true, 170},
            {u"1pc", true, 240},
            {u"96px", true, 1440},
            {u"-0.25in", true, -360},
            {u"12", true, 12},
            {u"1e308in", false, 0},
            {u"NaN", false, 0},
            {u"", false, 0},
            {u"3em", false, 0},
            {u"1 in", false, 0},
            {u"99999999999999999999in", true, INT32_MAX / 2},
    };
    for (const TCase& c : cases) {
        // A marker value that no case yields. It has to survive a refused length, which proves
        // that OdtLength writes its result only on success, so callers can preset a default.
        int32_t v = -7;
        EXPECT_EQ(OdtLength(c.Text, v), c.Ok) << Utf16ToUtf8(c.Text);
        EXPECT_EQ(v, c.Ok ? c.Twips : -7) << Utf16ToUtf8(c.Text);
    }
    // The red byte ends up lowest: ff, 80, 00 in the file becomes 0x0080FF. A value that is not a
    // colour, such as "transparent", gives the automatic colour.
    EXPECT_EQ(OdtColor(u"#ff8000"), 0x0080FF);
    EXPECT_EQ(OdtColor(u"transparent"), int32_t(kAutoColor));
}

// The first case covers the repeat count of a space element: 3 gives three spaces, a missing count
// gives one, and both 0 and 65536 give none, hence "a   b cde". The annotation's paragraph must
// leave neither text nor a paragraph of its own, and the text around it must stay joined.
TEST(OdtReader, ReadsParagraphTextSpacesTabsAndBreaks) {
    struct TCase {
        const char* Body;
        TTexts Texts;
    };
    const TCase cases[] = {
            {"<text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:s text:c=\"0\"/>d<text:s text:c=\"65536\"/>e</text:p>",
             {"a   b cde"}},
            {"<text:p>x<text:tab/>y<text:line-break/>z</text:p>", {"x\ty\nz"}},
            {"<text:p>one</text:p><text:h>two</text:h>", {"one", "two"}},
            {"<text:p>kept<office:annotation><text:p>dropped</text:p></office:annotation> too</text:p>", {"kept too"}},
            // A paragraph inside a frame's text box follows the paragraph.
            {"<text:p>out<draw:frame><draw:text-box><text:p>in</text:p></draw:text-box></draw:frame></text:p>",
             {"out", "in"}},
    };
    for (const TCase& c : cases) {
        TOdtOpened o = OpenBody(c.Body);
        ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
        EXPECT_EQ(Texts(*o.Doc), c.Texts) << c.Body;
    }
}

// The model stores the outline level from 0, one less than the file: "3" becomes 2. A heading
// without a level counts as the topmost, 0. Level 9 is what a plain paragraph has, and a heading
// whose level cannot be read gets it as well.
TEST(OdtReader, HeadingsAndParagraphsTakeTheirOutlineLevels) {
    TOdtOpened o = OpenBody(
            "<text:h>H</text:h><text:p>P</text:p><text:h text:outline-level=\"3\">H3</text:h>"
            "<text:h text:outline-level=\"x\">B</text:h>");
    ASSERT_NE(o.Result, 0);
    EXPECT_EQ(o.Doc->Par(0)->Format.OutlineLevel, 0);
    EXPECT_EQ(o.Doc->Par(1)->Format.OutlineLevel, 9);
    EXPECT_EQ(o.Doc->Par(2)->Format.OutlineLevel, 2);
    EXPECT_EQ(o.Doc->Par(3)->Format.OutlineLevel, 9);
}

TEST(OdtReader, LineBreakInAJustifiedParagraphIsPrecededByOneTab) {
    // The justification comes from an automatic style, so the style must be resolved before the
    // break is written. With two breaks in the paragraph only the first gets a tab in front, as
    // the expected text shows.
    TOdtOpened o = OpenBody("<text:p text:style-name=\"J\">a<text:line-break/>b<text:line-break/>c</text:p>",
                            "<style:style style:name=\"J\" style:family=\"paragraph\">"
                            "<style:paragraph-properties fo:text-align=\"justify\"/></style:style>");
    ASSERT_NE(o.Result, 0);
    EXPECT_EQ(Texts(*o.Doc), (TTexts{"a\t\nb\nc"}));
}

TEST(OdtReader, LinksBecomeHyperlinkFieldsAndAnEmptyOneShowsASpace) {
    // The first address is split at its "#": the part before it is the target and the part after
    // it goes behind \l. The second has nothing before the "#", so its instruction holds only the
    // \l part. As it has no text either, a space stands in for it, which is the trailing one in
    // "site ".
    TOdtOpened o = OpenBody(
            "<text:p><text:a xlink:href=\"http://example.org/x#part\">site</text:a>"
            "<text:a xlink:href=\"#mark\"/></text:p>");
    ASSERT_NE(o.Result, 0);
    EXPECT_EQ(Texts(*o.Doc), (TTexts{"site "}));
    std::vector<std::u16string> instructions;
    // Only fields of the instruction class are gathered, since Fields holds other classes too,
    // such as bookmarks and note marks.
    for (int32_t i = 0; i < o.Doc->Fields.Count; ++i)
        if (o.Doc->Fields.Item(i)->Class == kFieldInstruction) instructions.push_back(o.Doc->Fields.Item(i)->Text);
    EXPECT_EQ(instructions, (std::vector<std::u16string>{u"HYPERLINK \"http://example.org/x\" \\l \"part\"",
                                                         u"HYPERLINK \\l \"mark\""}));
}

TEST(OdtReader, ABookmarkEndingAtAParagraphStartEndsThePreviousParagraph) {
    // Three things are tried at once: "b" starts in the first paragraph and ends before any text
    // of the second, the end of "none" has no start, and "point" is a bookmark without extent.
    TOdtOpened o = OpenBody(
            "<text:p><text:bookmark-start text:name=\"b\"/>one</text:p>"
            "<text:p><text:bookmark-end text:name=\"b\"/>two<text:bookmark-end text:name=\"none\"/>"
            "<text:bookmark text:name=\"point\"/></text:p>");
    ASSERT_NE(o.Result, 0);
    TField* b = nullptr;
    for (int32_t i = 0; i < o.Doc->Fields.Count; ++i)
        if (o.Doc->Fields.Item(i)->Text == u"b") b = o.Doc->Fields.Item(i);
    ASSERT_NE(b, nullptr);
    // Start and end must both sit in the first paragraph. An end left in the second would stretch
    // the bookmark over the paragraph mark between them, though it covers no text there.
    EXPECT_TRUE(HoldsCode(*o.Doc->Par(0), kEscFieldStart, *b));
    EXPECT_TRUE(HoldsCode(*o.Doc->Par(0), kEscFieldEnd, *b));
    EXPECT_FALSE(HoldsCode(*o.Doc->Par(1), kEscFieldEnd, *b));
    int32_t bookmarks = 0;
    // Each comparison adds 0 or 1. The total of 2 stands for "b" and "point", so the end without a
    // start has made no field.
    for (int32_t i = 0; i < o.Doc->Fields.Count; ++i) bookmarks += o.Doc->Fields.Item(i)->Class == kFieldBookmark;
    EXPECT_EQ(bookmarks, 2);
}

TEST(OdtReader, FieldsCarryTheirInstructions) {
    // The date's format is built from the data style it names: day, long month and year with the
    // points between them give dd.MM.yyyy. The lower-case "i" of the page number becomes the roman
    // switch, the full display of the file name becomes \p, and the chapter's level 2 selects the
    // style "Heading 2".
    TOdtOpened o = OpenBody(
            "<text:p><text:page-number style:num-format=\"i\">iv</text:page-number>"
            "<text:date style:data-style-name=\"D\">1.2.2020</text:date><text:file-name text:display=\"full\"/>"
            "<text:chapter text:outline-level=\"2\">C</text:chapter></text:p>",
            "<number:date-style style:name=\"D\" xmlns:number=\"n\"><number:day/><number:text>.</number:text>"
            "<number:month number:style=\"long\"/><number:text>.</number:text><number:year/></number:date-style>");
    ASSERT_NE(o.Result, 0);
    std::vector<std::u16string> instructions;
    // No class is filtered out here, so the comparison also proves that these four are the only
    // fields and that they stand in the order of the text.
    for (int32_t i = 0; i < o.Doc->Fields.Count; ++i) instructions.push_back(o.Doc->Fields.Item(i)->Text);
    EXPECT_EQ(instructions, (std::vector<std::u16string>{u"PAGE \\* roman", u"DATE \\@ \"dd.MM.yyyy\"", u"FILENAME \\p",
                                                         u"STYLEREF \"Heading 2\""}));
    // The file's own results are kept as the fields' text. The file-name element is empty and
    // shows a space, which is the one between "2020" and "C".
    EXPECT_EQ(Texts(*o.Doc), (TTexts{"iv1.2.2020 C"}));
}

// Level 1 counts 1, 2, 3 with a point after the number. Level 2 counts in letters and displays two
// levels, so the first item below item 2 is labelled "2.a)".
const char* const kListStyle =
        "<text:list-style style:name=\"L\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
        "style:num-format=\"1\"/><text:list-level-style-number text:level=\"2\" style:num-suffix=\")\" "
        "style:num-format=\"a\" text:display-levels=\"2\"/></text:list-style>";

TEST(OdtReader, ListsContinueAndRestartWithTheirLabels) {
    const std::string items =
            "<text:list-item><text:p>a</text:p></text:list-item>"
            "<text:list-item><text:p>b</text:p><text:list><text:list-item><text:p>c</text:p>"
            "</text:list-item></text:list></text:list-item>";
    // The list of "d" continues the numbering before it across the gap and gets 3. The list of "e"
    // asks for no continuation and starts again at 1. The list of "f" names list "x", which "d"
    // had brought to 3, and so gets 4 although "e" stands between. The last list names itself as
    // the one to continue and has no style: it must still read, and its item carries no label.
    TOdtOpened o = OpenBody("<text:list xml:id=\"x\" text:style-name=\"L\">" + items +
                                    "</text:list><text:p>gap</text:p>"
                                    "<text:list text:style-name=\"L\" text:continue-numbering=\"true\">"
                                    "<text:list-item><text:p>d</text:p></text:list-item></text:list>"
                                    "<text:list text:style-name=\"L\"><text:list-item><text:p>e</text:p>"
                                    "</text:list-item></text:list>"
                                    "<text:list text:continue-list=\"x\" text:style-name=\"L\"><text:list-item>"
                                    "<text:p>f</text:p></text:list-item></text:list>"
                                    "<text:list text:continue-list=\"self\" xml:id=\"self\"><text:list-item>"
                                    "<text:p>g</text:p></text:list-item></text:list>",
                            kListStyle);
    ASSERT_NE(o.Result, 0);
    EXPECT_EQ(Texts(*o.Doc), (TTexts{"1. a", "2. b", "2.a) c", "gap", "3. d", "1. e", "4. f", "g"}));
}

// A heading without a style takes the heading style of its level, named
// plainly or with the space encoded as files write it.
TEST(OdtReader, AHeadingWithoutAStyleTakesTheHeadingStyleOfItsLevel) {
    TOdtOpened o = OpenBody(
            "<text:h text:outline-level=\"1\">A</text:h><text:h text:outline-level=\"2\">B</text:h>"
            "<text:h text:outline-level=\"3\">C</text:h><text:p>D</text:p>",
            {},
            "<style:style style:name=\"Heading 1\" style:family=\"paragraph\"/>"
            "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
            "style:family=\"paragraph\"><style:text-properties fo:font-weight=\"bold\"/></style:style>");
    ASSERT_NE(o.Result, 0);
    TDoc& doc = *o.Doc;
    // The lookup goes by style:name as written in the file, not by the display name, so the second
    // style is found as "Heading_20_2".
    EXPECT_EQ(doc.Par(0)->Format.Style, doc.Styles.IndexOfName(u"Heading 1"));
    EXPECT_EQ(doc.Par(1)->Format.Style, doc.Styles.IndexOfName(u"Heading_20_2"));
    EXPECT_EQ(FirstChars(*doc.Par(1))[kCharBold], 1);
    EXPECT_EQ(doc.Par(1)->Format.OutlineLevel, 1);
    EXPECT_EQ(doc.Par(2)->Format.Style, doc.Par(3)->Format.Style) << "no style for the level: the first style";
}

TEST(OdtReader, OutlineNumberingLabelsHeadings) {
    // The headings are in no list: their labels come from the outline style, through the level of
    // each heading. The suffix is itself a space, and the expected "I A" shows that no second one
    // is added after the label.
    TOdtOpened o = OpenBody(
            "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">A</text:h>"
            "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">B</text:h>",
            {},
            "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" "
            "style:family=\"paragraph\" style:default-outline-level=\"1\"/>"
            "<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"1\" "
            "style:num-format=\"I\" style:num-suffix=\" \"/></text:outline-style>");
    ASSERT_NE(o.Result, 0);
    EXPECT_EQ(Texts(*o.Doc), (TTexts{"I A", "II B"}));
}

TEST(OdtReader, StylesInheritOnceWithPercentageSizes) {
    // Sizes in per cent refer to the base style, or to the family's default style where there is
    // no base: "Big" is 150% of 12pt, "Root" 150% of 10pt.
    std::string common =
            "<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\"/>"
            "</style:default-style>"
            "<style:style style:name=\"Base\" style:family=\"paragraph\"><style:text-properties "
            "fo:font-size=\"12pt\" fo:font-weight=\"bold\"/></style:style>"
            "<style:style style:name=\"Big\" style:family=\"paragraph\" style:parent-style-name=\"Base\">"
            "<style:text-properties fo:font-size=\"150%\"/></style:style>"
            "<style:style style:name=\"Root\" style:family=\"paragraph\"><style:text-properties "
            "fo:font-size=\"150%\"/></style:style>"
            // A cycle of bases reads without hanging.
            "<style:style style:name=\"C1\" style:family=\"paragraph\" style:parent-style-name=\"C2\"/>"
            "<style:style style:name=\"C2\" style:family=\"paragraph\" style:parent-style-name=\"C1\"/>";
    // A chain of a thousand percentages resolves once per style.
    for (int32_t i = 0; i < 1000; ++i)
        common += "<style:style style:name=\"P" + std::to_string(i + 1) + "\" style:family=\"paragraph\" " +
                  "style:parent-style-name=\"" + (i == 0 ? std::string("Base") : "P" + std::to_string(i)) +
                  "\"><style:text-properties fo:font-size=\"150%\"/></style:style>";
    // "A1" gives no size of its own, so it must show the size of "Big" without the percentage
    // being applied a second time. "P1000" stands at the far end of the long chain, and "C1" in
    // the cycle only has to yield its paragraph.
    TOdtOpened o = OpenBody(
            "<text:p text:style-name=\"Big\">a</text:p><text:p text:style-name=\"Root\">b</text:p>"
            "<text:p text:style-name=\"A1\">c</text:p><text:p text:style-name=\"C1\">d</text:p>"
            "<text:p text:style-name=\"P1000\">e</text:p>",
            "<style:style style:name=\"A1\" style:family=\"paragraph\" style:parent-style-name=\"Big\">"
            "<style:paragraph-properties fo:margin-left=\"1in\"/></style:style>",
            common);
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    const int32_t big = doc.Styles.IndexOfName(u"Big");
    // A negative index means that the style was not found. The check stops the test here, as the
    // comparisons below would otherwise be made against no style.
    ASSERT_GE(big, 0);
    EXPECT_EQ(doc.Par(0)->Format.Style, big);
    // Sizes are stored in half points: 12pt * 1.5 = 18pt, stored as 36, and 10pt * 1.5 = 15pt,
    // stored as 30.
    EXPECT_EQ(FirstChars(*doc.Par(0))[kCharSize], 36);
    EXPECT_EQ(FirstChars(*doc.Par(0))[kCharBold], 1);
    EXPECT_EQ(FirstChars(*doc.Par(1))[kCharSize], 30);
    // An automatic style keeps its common base as the paragraph's style.
    EXPECT_EQ(doc.Par(2)->Format.Style, big);
    EXPECT_EQ(doc.Par(2)->Format.LeftIndent, 1440);
    EXPECT_EQ(FirstChars(*doc.Par(2))[kCharSize], 36);
    EXPECT_EQ(Texts(doc), (TTexts{"a", "b", "c", "d", "e"}));
    // From 12pt, half as much again at each step passes 1638 points at the thirteenth style, so
    // nearly the whole chain is at the limit. It is stored as 3276 half points.
    EXPECT_EQ(FirstChars(*doc.Par(4))[kCharSize], 3276);  // at most 1638 points
}

// "pm1" gives a text width of 8.5in less 0.5in and 1.5in, that is 6.5in or 9360 twips, shared 4 to
// 2 by its columns. "pm2" is the awkward one: an enormous column count and column weights that are
// all 0.
const char* const kPageLayouts =
        "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
        "fo:page-height=\"11in\" fo:margin-left=\"0.5in\" fo:margin-right=\"1.5in\" fo:margin-top=\"1in\" "
        "fo:margin-bottom=\"1in\" style:print-orientation=\"portrait\"><style:columns fo:column-count=\"2\" "
        "fo:column-gap=\"0.5in\"><style:column style:rel-width=\"4*\" fo:start-indent=\"0in\" "
        "fo:end-indent=\"0.25in\"/>"
        "<style:column style:rel-width=\"2*\" fo:start-indent=\"0.25in\" fo:end-indent=\"0in\"/></style:columns>"
        "</style:page-layout-properties><style:header-style><style:header-footer-properties fo:min-height=\"0.5in\" "
        "fo:margin-bottom=\"0.2in\"/></style:header-style></style:page-layout>"
        "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"11in\" "
        "fo:page-height=\"8.5in\" style:print-orientation=\"landscape\"><style:columns fo:column-count=\"1000000000\">"
        "<style:column style:rel-width=\"0*\"/><style:column style:rel-width=\"0*\"/></style:columns>"
        "</style:page-layout-properties></style:page-layout>";

// "Standard" has a header and a footer, "Wide" only a header with a note inside it, and "Missing"
// names a page layout that does not exist. The tests that use them depend on these differences.
const char* const kMasters =
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header><text:p>Head</text:p>"
        "</style:header><style:footer><text:p>Foot</text:p></style:footer></style:master-page>"
        "<style:master-page style:name=\"Wide\" style:page-layout-name=\"pm2\"><style:header><text:p>Head 2</text:p>"
        "<text:p>x<text:note text:note-class=\"footnote\"><text:note-body><text:p>dropped</text:p></text:note-body>"
        "</text:note></text:p></style:header></style:master-page>"
        "<style:master-page style:name=\"Missing\" style:page-layout-name=\"nowhere\"/>";

TEST(OdtReader, MasterPagesBecomeSectionsWithPagesColumnsHeadersAndFooters) {
    // The first paragraph names no master page and gets "Standard". Each of the other two names
    // one through its automatic style, and each such change opens a section, hence three.
    TOdtOpened o = OpenBody(
            "<text:p>one</text:p><text:p text:style-name=\"W\">two</text:p>"
            "<text:p text:style-name=\"M\">three</text:p>",
            "<style:style style:name=\"W\" style:family=\"paragraph\" "
            "style:master-page-name=\"Wide\"/><style:style style:name=\"M\" "
            "style:family=\"paragraph\" style:master-page-name=\"Missing\"/>",
            {}, kPageLayouts, kMasters);
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    ASSERT_EQ(doc.Sections.Count, 3);
    const TSection& first = *doc.Sections.Item(0);
    EXPECT_EQ(first.PageParams[kPageWidth], 12240);
    EXPECT_EQ(first.PageParams[kMarginLeft], 720);
    // The file's top margin of 1in is where the header begins, so it becomes the header distance.
    // The text begins below the header, at that inch plus the header's minimum height of 0.5in:
    // 1440 + 720. The 0.2in under the header is not part of the sum.
    EXPECT_EQ(first.PageParams[kHeaderDistance], 1440);
    EXPECT_EQ(first.PageParams[kMarginTop], 1440 + 720);
    EXPECT_EQ(first.Format.ColumnCount, 2);
    EXPECT_EQ(first.Format.EqualColumns, 0);
    // Text width 9360, gaps of 0.5in: 4/6 and 2/6 less half the gap each.
    EXPECT_EQ(first.Format.Columns[0].Width, 6240 - 360);
    EXPECT_EQ(first.Format.Columns[1].Width, 3120 - 360);
    ASSERT_NE(first.HeaderFooter[kHeaderOdd], nullptr);
    ASSERT_NE(first.HeaderFooter[kFooterOdd], nullptr);
    const TSection& wide = *doc.Sections.Item(1);
    EXPECT_EQ(wide.PageParams[kPageWidth], 15840);
    EXPECT_EQ(wide.PageParams.ByteAt(kPageOrientationByte), 1);
    // The count of a thousand million is cut to kMaxColumns. Weights that add up to 0 give no
    // proportions to share the width by, so the columns are equal.
    EXPECT_EQ(wide.Format.ColumnCount, kMaxColumns);
    EXPECT_EQ(wide.Format.EqualColumns, 1);
    // A master page without a footer after one with a footer: an empty one.
    ASSERT_NE(wide.HeaderFooter[kFooterOdd], nullptr);
    EXPECT_EQ(Texts(doc), (TTexts{"one|", "two|", "three"}));
    // The note inside the header is dropped with its citation.
    EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], 0);
    bool found = false;
    // The walk covers every paragraph of the document, as those of headers lie outside the main
    // story and Texts would not show them.
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        if (std::u16string_view(plain.Text, size_t(par.Length)).starts_with(u"x")) {
            found = true;
            // Two units are the "x" and the paragraph's end: neither a note mark nor a citation
            // may remain.
            EXPECT_EQ(par.Length, 2);
        }
    }
    // Without this the loop would pass unnoticed if the header's paragraph had not been read at
    // all.
    EXPECT_TRUE(found);
}

TEST(OdtReader, NotesGoToTheirStoriesAndAFragmentReadsNone) {
    const std::string body =
            "<text:p>a<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
            "<text:note-body><text:p>foot<text:note text:note-class=\"footnote\"><text:note-body>"
            "<text:p>inner</text:p></text:note-body></text:note></text:p></text:note-body></text:note>"
            "b<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*"
            "</text:note-citation><text:note-body><text:p>end</text:p></text:note-body></text:note>"
            "</text:p>";
    // The footnote holds a note of its own, which must not become a note: one footnote paragraph
    // and one endnote paragraph are expected, and two marks in all.
    TOdtOpened o = OpenBody(body);
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], 1);
    EXPECT_EQ(doc.StoryParCounts[kStoryEndnotes], 1);
    int32_t marks = 0;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) marks += doc.Fields.Item(i)->Class == kFieldNoteMark;
    EXPECT_EQ(marks, 2);

    // The same body is read as a fragment, which the second argument asks for. The note bodies go,
    // and so do the citations "1" and "*", which leaves "ab" in one piece.
    TOdtOpened fragment = OpenOdt({{"content.xml", OdtContent(body)}}, true);
    ASSERT_NE(fragment.Result, 0);
    EXPECT_EQ(fragment.Doc->StoryParCounts[kStoryFootnotes], 0);
    EXPECT_EQ(Texts(*fragment.Doc), (TTexts{"ab"}));
}

TEST(OdtReader, SectionsWithColumnsEndWithBreaksAndNoEmptyTail) {
    // The outer section sets three columns and so starts a section of the model, closing "before"
    // with a break. The inner one has no style and adds no break. As the outer one ends with the
    // document, neither a break nor an empty paragraph may follow "nested".
    TOdtOpened o = OpenBody(
            "<text:p>before</text:p><text:section text:style-name=\"S\"><text:p>in</text:p>"
            "<text:section><text:p>nested</text:p></text:section></text:section>",
            "<style:style style:name=\"S\" style:family=\"section\"><style:section-properties>"
            "<style:columns fo:column-count=\"3\" fo:column-gap=\"0.1in\"/></style:section-properties>"
            "</style:style>");
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    EXPECT_EQ(Texts(doc), (TTexts{"before|", "in", "nested"}));
    ASSERT_EQ(doc.Sections.Count, 2);
    EXPECT_EQ(doc.Sections.Item(1)->Format.ColumnCount, 3);
    // A continuous break lets the columns begin on the same page, directly below "before".
    EXPECT_EQ(doc.Sections.Item(1)->Format.BreakKind, kBreakContinuous);
}

TEST(OdtReader, TocLinksPointAtBookmarksOnTheHeadings) {
    // The link stands before the heading it points to, so the name in its instruction, "h1", must
    // be the very one the heading's bookmark gets later. The target "1.Intro|outline" carries a
    // number in front, while the heading's text is just "Intro".
    TOdtOpened o = OpenBody(
            "<text:table-of-content><text:table-of-content-source text:outline-level=\"2\"/><text:index-body>"
            "<text:p><text:a xlink:href=\"#1.Intro|outline\">Intro</text:a></text:p></text:index-body>"
            "</text:table-of-content><text:h text:outline-level=\"3\">deep</text:h>"
            "<text:h text:outline-level=\"1\">Intro</text:h>");
    ASSERT_NE(o.Result, 0);
    TDoc& doc = *o.Doc;
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) texts.push_back(doc.Fields.Item(i)->Text);
    EXPECT_EQ(texts[0], u"TOC \\h \\o \"1-9\"");
    EXPECT_EQ(texts[1], u"HYPERLINK \\l \"h1\"");
    TField* bookmark = nullptr;
    for (int32_t i = 0; i < doc.Fields.Count; ++i)
        if (doc.Fields.Item(i)->Class == kFieldBookmark && doc.Fields.Item(i)->Text == u"h1")
            bookmark = doc.Fields.Item(i);
    ASSERT_NE(bookmark, nullptr);
    // The bookmark belongs to the heading whose text matches, the third paragraph, and not to
    // "deep", which is merely the first heading after the contents.
    EXPECT_TRUE(HoldsCode(*doc.Par(2), kEscFieldStart, *bookmark));
    EXPECT_FALSE(HoldsCode(*doc.Par(1), kEscFieldStart, *bookmark));
}

// A 1 x 1 picture.
const std::string kPixelPng = std::string(
        "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xDE\0\0\0\x0CIDAT\x08\xD7"
        "c\xF8\xFF\xFF?\0\x05\xFE\x02\xFE\xA7\x35\x81\x84\0\0\0\0IEND\xAE\x42\x60\x82",
        69);

TEST(OdtReader, FramesShowPicturesOfThePackageOnly) {
    const auto frame = [](const std::string& href) {
        return "<draw:frame svg:width=\"1px\" svg:height=\"2px\"><draw:image xlink:href=\"" + href +
               "\"/></draw:frame>";
    };
    // Seven frames are tried. The first two name the same entry, plainly and with "./" in front,
    // and both show it. The others step out of the package, start at a root, use an address with a
    // scheme or name an entry that is not there; they leave neither a shape nor a character.
    TOdtOpened o =
            OpenOdt({{"content.xml",
                      OdtContent("<text:p>a" + frame("Pictures/p.png") + frame("./Pictures/p.png") +
                                 frame("../Pictures/p.png") + frame("/Pictures/p.png") + frame("file:///etc/passwd") +
                                 frame("http://example.org/p.png") + frame("Pictures/missing.png") + "b</text:p>")},
                     {"Pictures/p.png", kPixelPng}});
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    ASSERT_EQ(doc.Shapes.Count, 2);
    // The scale is the frame's size against the picture's own, in per cent: a picture of 1 x 1
    // pixel in a frame 1px wide and 2px high gives 100 and 200.
    EXPECT_EQ(doc.Shapes.Item(0)->Props.ScaleX, 100);
    EXPECT_EQ(doc.Shapes.Item(0)->Props.ScaleY, 200);
    EXPECT_EQ(doc.Par(0)->Length, 5);  // a, two pictures, b, the end
}

TEST(OdtReader, DamagedAndEncryptedPackagesAreRefusedWithTheirReason) {
    TOdtOpened missing = OpenOdt({{"styles.xml", OdtStyles("")}});
    EXPECT_EQ(missing.Result, 0);
    EXPECT_NE(missing.Doc->FailureReason.find("no readable text"), std::string::npos) << missing.Doc->FailureReason;
    // The content here is plain text: the manifest's encryption entry for content.xml alone is
    // enough for the refusal.
    TOdtOpened encrypted =
            OpenOdt({{"content.xml", OdtContent("<text:p>x</text:p>")},
                     {"META-INF/manifest.xml",
                      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                      "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                      "</manifest:file-entry></manifest:manifest>"}});
    EXPECT_EQ(encrypted.Result, 0);
    EXPECT_NE(encrypted.Doc->FailureReason.find("encrypted"), std::string::npos) << encrypted.Doc->FailureReason;
    // A zip signature with nothing usable behind it. It goes in as raw bytes, since the package
    // builder makes only whole packages.
    const std::vector<uint8_t> garbage = {'P', 'K', 3, 4, 1, 2, 3};
    EXPECT_EQ(OpenOdtBytes(garbage).Result, 0);
}

TEST(OdtReader, HostileContentGivesASaneDocument) {
    std::string deepLists, deepSpans;
    // 450 lists with an item each nest 900 elements deep, which the parser still has to accept.
    for (int32_t i = 0; i < 450; ++i) deepLists += "<text:list><text:list-item>";
    deepLists += "<text:p>deep</text:p>";
    for (int32_t i = 0; i < 450; ++i) deepLists += "</text:list-item></text:list>";
    std::string spaces = "<text:p>";
    for (int32_t i = 0; i < 400; ++i) spaces += "<text:s text:c=\"65535\"/>";
    spaces += "</text:p>";
    TOdtOpened o = OpenBody(deepLists + spaces + "<text:p><text:s text:c=\"-5\"/>x</text:p>",
                            "<text:list-style style:name=\"L\"/>");
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc& doc = *o.Doc;
    ASSERT_EQ(doc.Pars.Count, 3);
    // Only the end is compared, as a list label may stand before the text.
    EXPECT_TRUE(Texts(doc)[0].ends_with("deep"));
    // The space elements ask for 400 * 65535, over 26 million spaces. What they expand to is
    // limited, with a margin of one unit for each element, and the lower bound below shows that
    // the spaces are cut short, not dropped.
    EXPECT_LE(doc.Par(1)->Length, int32_t(kOdtMaxExpandedSpaces) + 400);
    EXPECT_GE(doc.Par(1)->Length, 256);

    // Content nested deeper than the parser takes is no content.
    for (int32_t i = 0; i < 10000; ++i) deepSpans += "<text:span>";
    EXPECT_EQ(OpenBody("<text:p>" + deepSpans + "x</text:p>").Result, 0);
}

TEST(OdtReader, SavedAsRtfReadsBackTheSameModel) {
    TOdtOpened o = OpenBody(
            "<text:h text:outline-level=\"1\">Title</text:h><text:p text:style-name=\"B\">bold "
            "<text:span text:style-name=\"I\">italic</text:span></text:p>"
            "<text:list text:style-name=\"L\"><text:list-item><text:p>item</text:p></text:list-item>"
            "</text:list><text:p>note<text:note text:note-class=\"footnote\"><text:note-body>"
            "<text:p>text</text:p></text:note-body></text:note></text:p>",
            std::string("<style:style style:name=\"I\" style:family=\"text\"><style:text-properties "
                        "fo:font-style=\"italic\"/></style:style>") +
                    kListStyle,
            "<style:style style:name=\"B\" style:family=\"paragraph\"><style:text-properties "
            "fo:font-weight=\"bold\" fo:font-size=\"14pt\"/></style:style>",
            kPageLayouts, kMasters);
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    TDoc back(false);
    // The RTF is made before either side is normalised, so what is saved is the document as it was
    // read. Afterwards both sides need the same normalising, or the dumps would differ in what it
    // evens out.
    ASSERT_NE(ReadRtfText(back, SavedRtf(*o.Doc)), 0);
    NormaliseForComparison(*o.Doc);
    NormaliseForComparison(back);
    EXPECT_EQ(DumpDocument(*o.Doc, kDumpRtfRoundTrip), DumpDocument(back, kDumpRtfRoundTrip));
}

TEST(OdtReader, TheProgressDisplayFollowsTheTextsElements) {
    std::string body;
    for (int32_t i = 0; i < 600; ++i) body += "<text:p>p</text:p>";
    std::vector<int64_t> positions;
    OpenProgress.SetProgress = [&](int64_t position) { positions.push_back(position); };
    TOdtOpened o = OpenBody(body);
    // OpenProgress is shared by all reads, and the callback refers to a local of this test. It is
    // taken away before the first ASSERT, which may leave the function and would otherwise let a
    // later read call into a dead variable.
    OpenProgress.SetProgress = nullptr;
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    // Every 256 elements: at 0, 256 and 512 of 600.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], 0);
    EXPECT_LT(positions[0], positions[1]);
    EXPECT_LT(positions[1], positions[2]);
}

}  // namespace
}  // namespace vlx
