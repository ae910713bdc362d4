// Tables of contents through the command entry: the entries made from the
// headings (text, hyperlink, bookmark, page reference, style), replacing
// and regenerating a table, the message without headings, the right tab of
// right-aligned page numbers. Every command is undone to the model dump
// from before it, redone to the one after it, and read back from RTF.
//
// Paragraph texts are shown with their markers: "[" and the field's text
// (instruction or bookmark name) and "|" for a start marker, "]" for an end
// marker, "/" between paragraphs; paragraph marks are left out.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

constexpr uint8_t kUndoTableOfContents = 45;

const char* const kStyles =
        "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b heading 1;}{\\s2\\outlinelevel1 heading 2;}"
        "{\\s3\\outlinelevel2 heading 3;}{\\s4\\outlinelevel3 heading 4;}}";

// Intro, three headings of levels 1, 2 and 1 (the second with a tab, the
// third carrying a bookmark), a heading of level 4 and an empty heading.
const char* const kHeadings =
        "\\pard\\plain Intro.\\par"
        "\\pard\\plain\\s1\\outlinelevel0 Alpha\\par"
        "\\pard\\plain Body one.\\par"
        "\\pard\\plain\\s2\\outlinelevel1 Beta\\tab part\\par"
        "\\pard\\plain\\s1\\outlinelevel0 {\\*\\bkmkstart Mark}Gamma{\\*\\bkmkend Mark}\\par"
        "\\pard\\plain\\s4\\outlinelevel3 Deep\\par"
        "\\pard\\plain\\s1\\outlinelevel0\\par"
        "\\pard\\plain End.\\par";

struct TTocDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TTocDoc(const std::string& body, const char* styles = kStyles,
                     const char* tables = "{\\fonttbl{\\f0 Arial;}}") {
        // Headings are copied into the entries through an RTF block.
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1" + std::string(tables) + styles + body + "}"), 0);
        Doc.PaginateToEnd();
        Doc.Form = &Window;
    }
    ~TTocDoc() { Doc.Form = nullptr; }

    std::string Dump() {
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    std::string Show(int32_t p) const {
        std::string out;
        const TMemory& t = *Doc.Par(p)->Text;
        for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
            if (ItemSizeAt(t, at) != kEscapeSize) {
                char16_t c;
                std::memcpy(&c, t.Data + at, 2);
                out += Utf16ToUtf8(std::u16string_view(&c, 1));
                continue;
            }
            const uint8_t code = EscapeCode(t.Data + at);
            if (code == kEscSpecialChar && (EscapeValue(t.Data + at) & 0xFF) == kCharTab) out += "\\t";
            if (!IsFieldMarkerCode(code)) continue;
            const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            out += code == kEscFieldStart ? "[" + (f ? Utf16ToUtf8(f->Text) : "?") + "|" : "]";
        }
        return out;
    }
    std::string Show() const {
        std::string out;
        for (int32_t p = 0; p < Doc.StoryParCounts[kStoryMain]; ++p) out += (p > 0 ? "/" : "") + Show(p);
        return out;
    }
    // The number of the print-layout page the paragraph's first line lies
    // on, as page numbers count them (0 when it is on none).
    int32_t PageOf(int32_t p) {
        Doc.EnterTempViewMode(kViewPrintLayout);
        Doc.PaginateToEnd();
        const TPage* page = Doc.Par(p)->LineCount() > 0 ? PageOfLine(Doc.Par(p)->LineAt(0)) : nullptr;
        const int32_t number = page ? page->Index + 1 : 0;
        Doc.LeaveTempViewMode(true);
        return number;
    }
    // The first paragraph of the main story shown as text; -1 when none is.
    int32_t ParShowing(const std::string& text) const {
        for (int32_t p = 0; p < Doc.StoryParCounts[kStoryMain]; ++p)
            if (Show(p) == text) return p;
        return -1;
    }
    std::u16string StyleName(int32_t p) const { return Doc.Styles.Style(Doc.Par(p)->Format.Style)->Name; }
    int32_t CountFields(uint8_t fieldClass, uint8_t kind) const {
        int32_t n = 0;
        for (int32_t i = 0; i < Doc.Fields.Count; ++i)
            n += Doc.Fields.Item(i)->Class == fieldClass && Doc.Fields.Item(i)->Type == kind;
        return n;
    }
    void Generate(const TTOC_Options& options) {
        Doc.PerformCmdData(kCmdGenerateToc, reinterpret_cast<intptr_t>(&options));
    }
    // Runs the command, which must be recorded as "Table Of Contents";
    // undo gives back the dump from before, redo the one after, and the
    // RTF of the result reads back the same.
    void GenerateAndCheck(const TTOC_Options& options) {
        const std::string before = Dump();
        const int32_t ops = Doc.Operations.Count;
        Generate(options);
        ASSERT_EQ(Doc.Operations.Count, ops + 1);
        EXPECT_EQ(Doc.OperationAt(Doc.UndoIndex)->Kind, kUndoTableOfContents);
        const std::string after = Dump();
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
        Doc.PaginateToEnd();
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(Doc)), 0);
        reopened.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(Doc, kDumpRtfRoundTrip));
    }
};

const char* const kFirstToc =
        "[_Table_Of_Contents|[TOC \\h \\o \"1-3\" \\u \\p \" \"|[HYPERLINK \\l \"Alpha\"|Alpha [PAGEREF Alpha|1]]"
        "/[HYPERLINK \\l \"Beta_part\"|Beta part [PAGEREF Beta_part|1]]"
        "/[HYPERLINK \\l \"Mark\"|Gamma [PAGEREF Mark|1]]]]"
        "//Intro."
        "/[Alpha|Alpha]/Body one./[Beta_part|Beta\\tpart]/[Mark|Gamma]/Deep//End.";

TEST(TableOfContents, EntriesLinkToBookmarksOnTheHeadingsAndReferToTheirPages) {
    TTocDoc d(kHeadings);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.GenerateAndCheck(TTOC_Options{});
    EXPECT_EQ(d.Show(), kFirstToc);
    const std::vector<std::u16string> styles{u"TOC 1", u"TOC 2", u"TOC 1", u"Normal"};
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(d.StyleName(p), styles[size_t(p)]) << p;
    // The caret stands at the table's end.
    EXPECT_EQ(d.Doc.Caret.Par, 3);
    EXPECT_EQ(d.Doc.Caret.Offset, 0);

    // Headings on later pages: each entry shows its heading's page.
    TTocDoc paged(
            "\\pard\\plain Intro.\\par"
            "\\pard\\plain\\s1\\outlinelevel0 Alpha\\par"
            "\\pard\\plain One\\page Two\\par"
            "\\pard\\plain\\s2\\outlinelevel1 Beta\\par"
            "\\pard\\plain Three\\page Four\\page Five\\par"
            "\\pard\\plain\\s1\\outlinelevel0 Gamma\\par");
    paged.Doc.Caret = TDocPos{0, 0, 0, 0};
    paged.GenerateAndCheck(TTOC_Options{});
    EXPECT_EQ(paged.Show(0),
              "[_Table_Of_Contents|[TOC \\h \\o \"1-3\" \\u \\p \" \"|"
              "[HYPERLINK \\l \"Alpha\"|Alpha [PAGEREF Alpha|1]]");
    EXPECT_EQ(paged.Show(1), "[HYPERLINK \\l \"Beta\"|Beta [PAGEREF Beta|2]]");
    EXPECT_EQ(paged.Show(2), "[HYPERLINK \\l \"Gamma\"|Gamma [PAGEREF Gamma|4]]]]");
    EXPECT_EQ(paged.PageOf(paged.ParShowing("[Beta|Beta]")), 2);
    EXPECT_EQ(paged.PageOf(paged.ParShowing("[Gamma|Gamma]")), 4);
}

TEST(TableOfContents, RegeneratingReplacesTheTableAndKeepsItsInstructionAndLayout) {
    TTocDoc d(kHeadings);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    TTOC_Options options;
    options.Levels = 4;
    options.RightNumbers = true;
    options.RightNumberValue = 1;  // dots
    d.Generate(options);
    const std::string first = d.Show();
    ASSERT_EQ(d.CountFields(kFieldInstruction, kFieldTypeToc), 1);
    const int32_t width = d.Doc.SectionOfPar(0)->PageParams[kTextWidth];
    auto expectRightTabs = [&](int32_t entries) {
        for (int32_t p = 0; p < entries; ++p) {
            const TTabTable* tabs = TabManager().Table(d.Doc.Par(p)->Format.TabTable);
            ASSERT_NE(tabs, nullptr) << p;
            ASSERT_EQ(tabs->Count, 1);
            const TTabStop stop = UnpackTabStop(tabs->Stop(0));
            EXPECT_EQ(stop.Position, width);
            EXPECT_EQ(stop.Alignment, kTabRight);
            EXPECT_EQ(stop.Leader, 1);
        }
    };
    expectRightTabs(4);

    // Regenerating from inside the table with other options: the table's
    // own instruction and layout win, nothing is duplicated.
    d.Doc.Caret = TDocPos{1, 2, 0, 0};
    TTOC_Options again;
    again.Regenerate = true;
    d.GenerateAndCheck(again);
    EXPECT_EQ(d.Show(), first);
    expectRightTabs(4);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypeToc), 1);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), 4);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypeHyperlink), 4);

    // Page breaks in front of the second heading move it and the later
    // ones to another page: regenerating shows the new numbers.
    const int32_t body = d.ParShowing("Body one.");
    ASSERT_GE(body, 0);
    test::InOperation(d.Doc, [&] {
        d.Doc.InsertText(test::Bytes(u"\f\f"), TDocPos{body, d.Doc.Par(body)->Length - 1, 0, 0}, 0);
    });
    const int32_t beta = d.PageOf(d.ParShowing("[Beta_part|Beta\\tpart]"));
    EXPECT_EQ(beta, 3);
    EXPECT_EQ(d.PageOf(d.ParShowing("[Mark|Gamma]")), beta);
    d.Doc.Caret = TDocPos{1, 2, 0, 0};
    d.GenerateAndCheck(again);
    const auto shows = [&](int32_t p, const std::string& name, int32_t page) {
        const std::string entry = d.Show(p);
        EXPECT_NE(entry.find("[PAGEREF " + name + "|" + std::to_string(page) + "]"), std::string::npos) << entry;
    };
    shows(0, "Alpha", 1);
    shows(1, "Beta_part", beta);
    shows(2, "Mark", beta);
    shows(3, "Deep", beta);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), 4);

    // Without regenerate the given options replace the old ones.
    d.Doc.Caret = TDocPos{1, 2, 0, 0};
    TTOC_Options plain;
    plain.PageNumbers = false;
    d.GenerateAndCheck(plain);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypeToc), 1);
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), 0);
    EXPECT_EQ(d.Show(0), "[_Table_Of_Contents|[TOC \\h \\o \"1-3\" \\u \\n|[HYPERLINK \\l \"Alpha\"|Alpha]");
    EXPECT_EQ(d.Show(2), "[HYPERLINK \\l \"Mark\"|Gamma]]]");
    EXPECT_EQ(d.Show(3), "");
    EXPECT_EQ(d.Show(4), "Intro.");
}

TEST(TableOfContents, ASecondTableTakesTheNextBookmarkName) {
    TTocDoc d(kHeadings);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.Generate(TTOC_Options{});
    // At the end of the document, away from the first table.
    const int32_t last = d.Doc.StoryParCounts[kStoryMain] - 1;
    d.Doc.Caret = TDocPos{last, 0, 0, 0};
    d.GenerateAndCheck(TTOC_Options{});
    EXPECT_EQ(d.Show(last),
              "[_Table_Of_Contents_2|[TOC \\h \\o \"1-3\" \\u \\p \" \"|"
              "[HYPERLINK \\l \"Alpha\"|Alpha [PAGEREF Alpha|1]]");
    // The headings kept their one bookmark each.
    EXPECT_EQ(d.CountFields(kFieldBookmark, 0), 5);
}

TEST(TableOfContents, WithoutHeadingsTheTableHoldsAMessage) {
    struct TCase {
        const char16_t* Bookmark;
        const char* Message;
        const char* LaterStyle;  // the third paragraph's: a heading only outside the bookmark
    };
    const TCase cases[] = {
            {u"",
             "No heading paragraphs can be found in this document. Please create headings by applying "
             "outline styles (commonly \"Heading 1\", \"Heading 2\", etc).",
             ""},
            {u"Nowhere",
             "The \"Nowhere\" bookmark could not be found in this document. Please create headings by "
             "applying outline styles (commonly \"Heading 1\", \"Heading 2\", etc).",
             "\\s1\\outlinelevel0"},
            {u"Plain",
             "No heading paragraphs can be found in the document fragment marked with bookmark "
             "\"Plain\". Please create headings by applying outline styles (commonly \"Heading 1\", "
             "\"Heading 2\", etc).",
             "\\s1\\outlinelevel0"},
    };
    for (const TCase& c : cases) {
        TTocDoc d("\\pard\\plain {\\*\\bkmkstart Plain}Just text.{\\*\\bkmkend Plain}\\par\\pard\\plain" +
                  std::string(c.LaterStyle) + " Later\\par");
        d.Doc.Caret = TDocPos{0, 0, 0, 0};
        TTOC_Options options;
        options.Bookmark = c.Bookmark;
        d.GenerateAndCheck(options);
        std::string expected = "[_Table_Of_Contents|[TOC \\h \\o \"1-3\" \\u \\p \" \"";
        if (*c.Bookmark) expected += " \\b \"" + Utf16ToUtf8(c.Bookmark) + "\"";
        expected += "|" + std::string(c.Message) + "]]";
        EXPECT_EQ(d.Show(0), expected);
        TCharFormat format;
        d.Doc.CharFormatInPar(0, 3, format);
        EXPECT_EQ(format[kCharBold], 1);
        EXPECT_EQ(format[kCharColor], 0xC0);
    }
}

TEST(TableOfContents, EntriesOfNumberedFieldAndTableHeadings) {
    TTocDoc d(
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow1"
            "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
            "\\pard\\plain Top.\\par"
            "\\pard\\plain\\s1\\outlinelevel0\\ls1 Numbered\\par"
            "\\pard\\plain\\s1\\outlinelevel0 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par"
            "\\trowd\\cellx3000\\pard\\plain\\intbl\\s2\\outlinelevel1 In cell\\cell\\row"
            "\\pard\\plain End.\\par");
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.GenerateAndCheck(TTOC_Options{});
    EXPECT_EQ(d.Show(0),
              "[_Table_Of_Contents|[TOC \\h \\o \"1-3\" \\u \\p \" \"|"
              "[HYPERLINK \\l \"Numbered\"|1. Numbered [PAGEREF Numbered|1]]");
    // The copy carries the heading's text (its field's result, as long as
    // copies are plain text).
    EXPECT_EQ(d.Show(1), "[HYPERLINK \\l \"Page_1\"|Page 1 [PAGEREF Page_1|1]]");
    EXPECT_EQ(d.Show(2), "[HYPERLINK \\l \"In_cell\"|In cell [PAGEREF In_cell|1]]]]");
    EXPECT_EQ(d.StyleName(2), u"TOC 2");
}

// A missing TOC style is made from the one above it, 240 twips further in.
// Heading styles count at their level without an outline level of their
// own.
TEST(TableOfContents, AMissingLevelIsIndentedBeyondTheLevelAbove) {
    TTocDoc d("\\pard\\plain\\s1 One\\par\\pard\\plain\\s2 Two\\par",
              "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}"
              "{\\s9\\li500\\i toc 1;}}");
    ASSERT_GE(d.Doc.Styles.IndexOfBuiltIn(kStyleTOC1), 0);
    ASSERT_LT(d.Doc.Styles.IndexOfBuiltIn(kStyleTOC1 + 1), 0);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.GenerateAndCheck(TTOC_Options{});
    EXPECT_EQ(d.StyleName(1), u"TOC 2");
    EXPECT_EQ(d.Doc.Par(0)->Format.LeftIndent, 500);
    EXPECT_EQ(d.Doc.Par(1)->Format.LeftIndent, 740);
    const TStyle& two = *d.Doc.Styles.Style(d.Doc.Styles.IndexOfBuiltIn(kStyleTOC1 + 1));
    EXPECT_EQ(two.CharFormat[kCharItalic], 1);
}

TEST(TableOfContents, BadOptionsAreRefusedBeforeAnyChange) {
    TTocDoc d(kHeadings);
    const std::string before = d.Dump();
    TTOC_Options levels;
    levels.Levels = 10;
    TTOC_Options leader;
    leader.RightNumberValue = 7;
    TTOC_Options control;
    control.Separator = u"a\x01z";
    const TTOC_Options* const refused[] = {&levels, &leader, &control, nullptr};
    for (const TTOC_Options* o : refused)
        EXPECT_THROW(d.Doc.PerformCmdData(kCmdGenerateToc, reinterpret_cast<intptr_t>(o)), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
    EXPECT_FALSE(d.Doc.CanUndo());
}

// A table refused where it cannot go leaves the document as it was, with
// no field markers held out of the text for a later edit to trip over.
TEST(TableOfContents, ATableRefusedAtARowEndLeavesNoMarkersHeldOut) {
    TTocDoc d(std::string("\\trowd\\cellx3000\\pard\\plain\\intbl A\\cell\\row") + kHeadings);
    ASSERT_TRUE(IsTablePar(d.Doc, 1));
    const std::string before = d.Dump();
    d.Doc.Caret = TDocPos{1, 0, 0, 0};
    const TTOC_Options options;
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdGenerateToc, reinterpret_cast<intptr_t>(&options)), EEditRefused);
    EXPECT_TRUE(d.Doc.DetachedMarkers.empty());
    EXPECT_EQ(d.Dump(), before);
}

// Removing the table keeps its text; on Yes its bookmarks (the table's own
// and those its links go to) go too, in the same undo step.
TEST(TableOfContents, RemovingTheTableOffersToRemoveItsBookmarks) {
    for (const int32_t answer : {kResultYes, kResultNo}) {
        TTocDoc d(kHeadings);
        d.Doc.Caret = TDocPos{0, 0, 0, 0};
        d.Generate(TTOC_Options{});
        std::vector<std::string> asked;
        MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
            asked.emplace_back(text);
            return answer;
        };
        const std::string before = d.Dump();
        d.Doc.Caret = TDocPos{1, 2, 0, 0};
        d.Doc.PerformCmd(kCmdRemoveTocField);
        MessageBoxHook = nullptr;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(d.Show(0), answer == kResultYes ? "Alpha 1" : "[_Table_Of_Contents|Alpha 1");
        EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypeToc), 0);
        EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), 0);
        EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypeHyperlink), 0);
        // The headings' three bookmarks and the table's.
        EXPECT_EQ(d.CountFields(kFieldBookmark, 0), answer == kResultYes ? 0 : 4);
        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before);
    }
}

// Many headings: the table is made in one pass (the benchmark shows the
// time); every heading gets its entry and its own bookmark.
TEST(TableOfContents, ManyHeadingsEachGetAnEntry) {
    std::string body = "\\pard\\plain Start.\\par";
    constexpr int32_t kHeadingCount = 600;
    for (int32_t i = 0; i < kHeadingCount; ++i) body += "\\pard\\plain\\s1\\outlinelevel0 Same title\\par";
    TTocDoc d(body);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.Generate(TTOC_Options{});
    EXPECT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), kHeadingCount);
    EXPECT_EQ(d.CountFields(kFieldBookmark, 0), kHeadingCount + 1);
    // The entries push the headings down: the first one is no longer on
    // the first page.
    const int32_t firstPage = d.PageOf(d.ParShowing("[Same_title|Same title]"));
    EXPECT_GT(firstPage, 1);
    EXPECT_NE(d.Show(0).find("[HYPERLINK \\l \"Same_title\"|Same title [PAGEREF Same_title|" +
                             std::to_string(firstPage) + "]]"),
              std::string::npos);
    // The last entry shows the page the last heading (the last paragraph
    // with text) lies on.
    int32_t heading = d.Doc.StoryParCounts[kStoryMain] - 1;
    while (heading > 0 && d.Doc.Par(heading)->Length <= 1) --heading;
    const std::string page = std::to_string(d.PageOf(heading));
    EXPECT_GT(d.PageOf(heading), firstPage);
    EXPECT_EQ(d.Show(kHeadingCount - 1), "[HYPERLINK \\l \"Same_title_" + std::to_string(kHeadingCount - 1) +
                                                 "\"|Same title [PAGEREF Same_title_" +
                                                 std::to_string(kHeadingCount - 1) + "|" + page + "]]]]");
}

// The dump equals the fixture of that name; the first line that differs is
// shown.
void ExpectFixture(const std::string& dump, const std::string& name) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/toc/" + name, std::ios::binary);
    ASSERT_TRUE(in) << "the fixture is missing";
    std::stringstream expected;
    expected << in.rdbuf();
    std::istringstream got(dump);
    std::string want;
    std::string line;
    for (int32_t n = 1; std::getline(expected, want); ++n) {
        const bool more = bool(std::getline(got, line));
        ASSERT_TRUE(more && line == want)
                << "line " << n << ": " << (more ? line : "(missing)") << "\nwanted: " << want;
    }
    EXPECT_FALSE(std::getline(got, line)) << "more than the fixture: " << line;
}

// Many headings in several fonts, character sets and colours, with
// fields, notes and list numbers: the entries copy each heading as the
// table has always copied it (the fonts and colours of the document are
// collected once for all copies). The fixture is the document made by the
// copy that collected them for every heading.
TEST(TableOfContents, ManyFormattedHeadingsGiveTheEntriesTheyAlwaysGave) {
    std::string body =
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow1"
            "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
            "\\pard\\plain Start.\\par";
    const char* const kinds[] = {
            "Plain %d",
            "{\\f1\\cf1 Red serif} %d",
            "{\\f2 \\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090?} %d",
            "{\\highlight3\\b Marked} part %d",
            "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of %d",
            "Noted{\\chftn{\\footnote\\pard\\plain{\\chftn} The note.}} %d",
            "Numbered %d",
            "{\\f1\\ul\\ulc2 \\u945?\\u946?\\u947?} {\\cf2 blue\\tab tab} %d",
    };
    constexpr int32_t kHeadingCount = 96;
    for (int32_t i = 0; i < kHeadingCount; ++i) {
        const int32_t kind = i % 8;
        const int32_t level = i % 3 + 1;
        std::string text = kinds[kind];
        text.replace(text.find("%d"), 2, std::to_string(i));
        body += "\\pard\\plain\\s" + std::to_string(level) + "\\outlinelevel" + std::to_string(level - 1) +
                (kind == 6 ? "\\ls1 " : " ") + text + "\\par\\pard\\plain Body " + std::to_string(i) + ".\\par";
    }
    TTocDoc d(body, kStyles,
              "{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2\\fcharset204 Courier New;}}"
              "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.Generate(TTOC_Options{});
    ASSERT_EQ(d.CountFields(kFieldInstruction, kFieldTypePageRef), kHeadingCount);
    ExpectFixture(d.Dump(), "many_formatted_headings.dump");
}

// Headings of every kind of text, some before the table (carrying
// bookmarks when they are copied) and some after it, generated and then
// regenerated: the entries are the ones the copy through RTF always made,
// whether a heading's text is copied directly or not. The fixture holds
// the document after each of the two commands.
TEST(TableOfContents, HeadingsOfEveryKindOfTextGiveTheEntriesTheyAlwaysGave) {
    const char* const kinds[] = {
            "Braces \\{ and \\} and \\\\ backslash %d",
            "{\\cs9\\i Styled} word %d",
            "W\\u252?rde \\u8364? caf\\u233? %d",
            "\\u20013?\\u25991? text %d",
            "Smile \\u-10179?\\u-8704? end %d",
            "No\\~break soft\\-hyphen non\\_breaking %d",
            "{\\highlight1\\ul Marked} {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} %d",
            "{\\*\\bkmkstart Own%d}Own mark{\\*\\bkmkend Own%d} %d",
            "{\\f1 Symbol \\u61505?} %d",
            "Tab\\tab and line\\line end %d",
            "{\\f2\\b\\cf1 Bold red} {\\up6 raised} {\\expndtw20 wide} %d",
    };
    constexpr int32_t kKinds = int32_t(std::size(kinds));
    std::string body = "\\pard\\plain Start.\\par";
    for (int32_t i = 0; i < 2 * kKinds; ++i) {
        if (i == kKinds) body += "\\pard\\plain Middle.\\par";
        const int32_t level = i % 3 + 1;
        std::string text = kinds[i % kKinds];
        for (size_t at; (at = text.find("%d")) != std::string::npos;) text.replace(at, 2, std::to_string(i));
        body += "\\pard\\plain\\s" + std::to_string(level) + "\\outlinelevel" + std::to_string(level - 1) + " " + text +
                "\\par\\pard\\plain Body " + std::to_string(i) + ".\\par";
    }
    TTocDoc d(body,
              "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b heading 1;}{\\s2\\outlinelevel1 heading 2;}"
              "{\\s3\\outlinelevel2 heading 3;}{\\*\\cs9\\additive\\i Emphasis;}}",
              "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset204 Courier New;}}"
              "{\\colortbl;\\red255\\green0\\blue0;}");
    const int32_t middle = d.ParShowing("Middle.");
    ASSERT_GT(middle, 0);
    d.Doc.Caret = TDocPos{middle, 0, 0, 0};
    d.GenerateAndCheck(TTOC_Options{});
    std::string dumps = d.Dump();
    d.Doc.Caret = TDocPos{middle, 0, 0, 0};
    TTOC_Options again;
    again.Regenerate = true;
    d.GenerateAndCheck(again);
    dumps += d.Dump();
    ExpectFixture(dumps, "headings_of_every_kind.dump");
}

}  // namespace
}  // namespace vlx
