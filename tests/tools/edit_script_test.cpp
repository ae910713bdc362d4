// Edit scripts: lines read and checked before anything runs, positions and
// selections, commands run through the command entry with undo and redo,
// and failures that name their line.

#include "tools/edit_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/table_sort.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// A document read from RTF text.
struct TScriptDoc {
    // The case tables below lean on this default text: four paragraphs, 0 to 3. Paragraph 0 holds
    // 7 characters and its mark, so it has the 9 positions 0:0 to 0:8, and a caret can stand no
    // further than 0:7. EXPECT_NE records a failed read but lets the test go on.
    explicit TScriptDoc(std::string_view rtf = "{\\rtf1 abc def\\par second line\\par third\\par fourth one\\par}") {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
    }
    // Takes an index counted through the whole document, not within a story. Length counts the
    // paragraph mark, which is cut off; without the max a length of 0 would become a huge size_t.
    std::string Text(int32_t i) {
        TPar& p = *Doc.Par(i);
        TPlainText plain(p);
        return Utf16ToUtf8(std::u16string(plain.Text, size_t(std::max(p.Length - 1, 0))));
    }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    TDoc Doc{false};
};

// Parsing happens in the constructor and running in Run, and both report through EEditScript.
// Without a document just the parse is tested; an empty result means that no such error came up.
// Another exception passes through and fails the test.
std::string ErrorOf(std::string_view script, TDoc* doc = nullptr) {
    try {
        TEditScript parsed(script);
        if (doc) parsed.Run(*doc);
    } catch (const EEditScript& e) {
        return e.what();
    }
    return "";
}

TEST(EditScript, BadLinesAreRefusedWithTheirNumberBeforeAnythingRuns) {
    struct TCase {
        const char* Script;
        const char* Message;
    };
    const TCase cases[] = {
            {"frobnicate", "line 1: unknown command \"frobnicate\": select, perform, undo or redo"},
            {"\n# a comment\n  perform nothing", "line 3: unknown command \"nothing\""},
            {"perform", "line 1: perform needs a command name"},
            {"perform format-font bold=2", "line 1: bold is 0 or 1, not \"2\""},
            {"perform format-font weight=1", "line 1: format-font has no key \"weight\""},
            {"perform format-font bold", "line 1: \"bold\" is not key=value"},
            {"perform format-font size=10.3", "line 1: a size is given in whole or half points, not \"10.3\""},
            {"perform format-font colour=red", "line 1: a colour is #RRGGBB, auto or none, not \"red\""},
            {"perform format-paragraph align=middle",
             "line 1: align is one of left, centre, right, justify, not \"middle\""},
            {"perform format-paragraph left-indent=1x", "line 1: \"1x\" is not a whole number"},
            {"perform format-tabs stops=10", "line 1: a tab stop at 10 twips lies outside the page"},
            {"perform type-text text=\"open", "line 1: a quote is not closed"},
            {"perform type-text text=\"a\\q\"", "line 1: unknown escape \\q in quotes"},
            {"select", "line 1: select needs positions or all"},
            {"select 0:1 0:2 0:3", "line 1: select takes one position or pairs of positions"},
            {"select 0:1\nselect side:0:1", "line 2: the story \"side\" is not main, footnotes, endnotes or headers"},
            {"select 0:-1", "line 1: \"0:-1\" is not a position [story:]paragraph:offset"},
            {"select 1:2:3:4", "line 1: \"1:2:3:4\" is not a position [story:]paragraph:offset"},
            {"undo 0", "line 1: undo takes at most a count of 1 or more"},
            {"redo 1 2", "line 1: redo takes at most a count of 1 or more"},
    };
    // Each case is run on a document of its own, not merely parsed, so the equal dumps show that a
    // bad line keeps the whole script from touching it.
    for (const TCase& c : cases) {
        TScriptDoc d;
        const std::string before = d.Dump();
        EXPECT_EQ(ErrorOf(c.Script, &d.Doc), c.Message) << c.Script;
        EXPECT_EQ(d.Dump(), before) << c.Script;
    }
}

TEST(EditScript, ALineThatFailsStopsTheRunAndSaysWhy) {
    struct TCase {
        const char* Script;
        const char* Message;
    };
    const TCase cases[] = {
            {"select 4:0", "line 1: the main story has 4 paragraphs, not 5"},
            {"select 0:0 0:9", "line 1: paragraph 0 has 9 positions, not 10"},
            // after the paragraph mark
            {"select 0:0 1:12\nselect 1:12\nperform insert-text text=abc",
             "line 2: 1:12 lies after the paragraph mark: the caret can stand at most at 1:11"},
            {"select footnotes:0:0", "line 1: the footnotes story has 0 paragraphs, not 1"},
            {"undo", "line 1: there is nothing to undo"},
            {"select 0:0\nperform delete-text", "line 2: delete-text needs a selection"},
            {"perform apply-style style=Nonesuch", "line 1: there is no style \"Nonesuch\""},
            {"\nperform apply-style with-formats=1", "line 2: apply-style needs style="},
            {"perform format-shapes order=front", "line 1: format-shapes needs shapes= or selected shapes"},
            {"select 0:0 0:1\nperform type-text text=x\nperform sort-paragraphs\nredo",
             "line 4: there is nothing to redo"},
            {"perform text-to-table separator=ab",
             "line 1: separator= takes paragraphs, tabs, commas or one character"},
            // a paragraph break of the content stream itself, without its mark
            {"select 0:1\nperform insert-text text=\"a\x1d\"", "line 2: insert-text: The content to insert is damaged"},
    };
    for (const TCase& c : cases) {
        TScriptDoc d;
        EXPECT_EQ(ErrorOf(c.Script, &d.Doc), c.Message) << c.Script;
    }
    // A code that the document does not serve names itself; the lines before
    // it stay done.
    for (const std::string& name : EditCommandNames()) {
        const int32_t code = EditCommandCode(name);
        ASSERT_GE(code, 0) << name;
        if (CommandAvailable(uint8_t(code))) continue;
        TScriptDoc d;
        const std::string script = "select 0:0 0:1\nperform type-text text=Z\nperform " + name;
        // A command that cannot do without a key says so; it is given one.
        const std::string needs = ErrorOf(script);
        // Values for the keys that a command may demand, each good enough to pass the parse, so
        // that the run gets as far as the command itself.
        const std::map<std::string, std::string> values = {{"style=", "0"}, {"kind=", "upper"}, {"depth=", "3"}};
        // Cuts the key off the end of the message: "apply-style needs style=" gives "style=". In a
        // message without "needs " find returns npos, the sum wraps to 5, and the leftover text is
        // not in the map, so the assertion that follows shows the message.
        const std::string key = needs.empty() ? "" : needs.substr(needs.find("needs ") + 6);
        ASSERT_TRUE(key.empty() || values.count(key)) << needs;
        const std::string message = ErrorOf(key.empty() ? script : script + " " + key + values.at(key), &d.Doc);
        EXPECT_EQ(message, "line 3: " + name + Format(": The document command %d is not available", {code}));
        EXPECT_EQ(d.Text(0), "Zbc def");
    }
}

TEST(EditScript, TextBecomesATableAndTextAgain) {
    TScriptDoc d;
    // The range ends before the second mark, at 1:11, yet both paragraphs go in whole. A row of
    // two cells takes three paragraphs, the third being its end: 0 and 1 are cells, 2 ends the
    // row, 3 and 4 are cells and 5 ends the second row.
    RunEditScript(d.Doc, "select 0:0 1:11\nperform text-to-table columns=2 rows=2 separator=\" \"");
    EXPECT_EQ(d.Text(0), "abc");
    EXPECT_EQ(d.Text(1), "def");
    EXPECT_EQ(d.Text(3), "second");
    EXPECT_EQ(d.Text(4), "line");
    EXPECT_TRUE(IsRowEndPar(d.Doc, 5));
    RunEditScript(d.Doc, "select 0:0\nperform table-to-text separator=commas");
    EXPECT_EQ(d.Text(0), "abc,def");
    EXPECT_EQ(d.Text(1), "second,line");
    EXPECT_FALSE(IsTablePar(d.Doc, 0));
}

TEST(EditScript, SelectMakesRangesInTheNamedStoryAndPlacesTheCaret) {
    TScriptDoc d("{\\rtf1 abc def\\chftn{\\footnote\\chftn note text\\par}\\par second line\\par}");
    TDoc& doc = d.Doc;
    RunEditScript(doc, "select 0:1 0:3 main:1:2 1:6");
    ASSERT_EQ(doc.Selection->Count(), 2);
    // Normalised first, because the expectations read the ranges by index in document order.
    doc.Selection->Normalize();
    EXPECT_EQ(doc.Selection->GetRange(0)->Start.Offset, 1);
    EXPECT_EQ(doc.Selection->GetRange(0)->End.Offset, 3);
    EXPECT_EQ(doc.Selection->GetRange(1)->Start.Par, 1);
    EXPECT_EQ(doc.Selection->GetRange(1)->End.Offset, 6);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 6);

    RunEditScript(doc, "select footnotes:0:3 footnotes:0:1");
    // Script positions count paragraphs from the start of their story, the selection from the
    // start of the document, so footnotes:0 has to be found through StoryFirstPar.
    const int32_t note = doc.StoryFirstPar(kStoryFootnotes);
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection->GetRange(0)->Start.Par, note);
    EXPECT_EQ(doc.Caret.Offset, 1);  // a backward range leaves the caret at its start
    EXPECT_EQ(doc.Anchor.Offset, 3);

    RunEditScript(doc, "select 1:4");
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 4);
    EXPECT_EQ(ErrorOf("select 0:0 footnotes:0:1", &doc), "line 1: a range cannot cross from one story into another");
}

TEST(EditScript, AFixtureScriptEditsAndUndoesThroughTheCommandEntry) {
    TScriptDoc d("{\\rtf1 abc def\\par second line\\par third\\par}");
    const std::string before = d.Dump();
    std::ifstream in(fs::path(VLX_TEST_DATA) / "edit_scripts" / "text_commands.txt");
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    const TEditScript parsed(script);
    EXPECT_EQ(parsed.Lines().size(), 10u);  // the comment is skipped
    parsed.Run(d.Doc);
    EXPECT_EQ(d.Doc.Form, nullptr);  // the stand-in window went with the run
    EXPECT_EQ(d.Text(0), "Onedef");
    EXPECT_EQ(d.Text(1), "Two, then");
    EXPECT_EQ(d.Text(2), "second line");
    EXPECT_EQ(d.Text(3), "last");
    const std::string after = d.Dump();
    // The ten lines leave exactly four steps to undo: four give back the dump from before the run,
    // and a fifth finds nothing.
    RunEditScript(d.Doc, "undo 4");
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(ErrorOf("undo", &d.Doc), "line 1: there is nothing to undo");
    RunEditScript(d.Doc, "redo 4");
    EXPECT_EQ(d.Dump(), after);
}

TEST(EditScript, SortTableRowsKeepsItsKeysAndChecksThem) {
    // Sorting writes its keys and the case flag to settings that live outside the document, so
    // both sit in scopes for the length of this test. The keys start from 1, 0, 0, which differs
    // from what the script sets.
    const TValueScope keys(TableSortKeys().Keys, std::array<int8_t, kSortKeyCount>{1, 0, 0});
    const TValueScope flags(GeneralOptions.FlagsDOff, GeneralOptions.FlagsDOff);
    TScriptDoc d(
            "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell 2\\cell\\row "
            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl B\\cell 1\\cell\\row "
            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell 1\\cell\\row \\pard after\\par}");
    RunEditScript(d.Doc, "select 0:0\nperform sort-table-rows keys=-2,1 case-sensitive=1");
    // Each row takes three paragraphs, so 0, 3 and 6 are the first cells. Key -2 sorts the second
    // column downwards, which puts a with its 2 first; B and b both have 1, so key 1 decides, and
    // with case-sensitive=1 b comes before B.
    EXPECT_EQ(d.Text(0) + d.Text(3) + d.Text(6), "abB");
    EXPECT_EQ(TableSortKeys().Keys, (std::array<int8_t, kSortKeyCount>{-2, 1, 0}));
    EXPECT_NE(GeneralOptions.FlagsDOff & kFlagsDOffSortCaseSensitive, 0);
    // The kept keys serve the next sort.
    RunEditScript(d.Doc, "undo\nperform sort-table-rows");
    // The undo brought back the order a, B, b, so this result comes from the second sort, which
    // was given no keys.
    EXPECT_EQ(d.Text(0) + d.Text(3) + d.Text(6), "abB");
    for (const char* bad : {"keys=0", "keys=1,2,3,4", "keys=64"})
        EXPECT_NE(ErrorOf(std::string("perform sort-table-rows ") + bad, &d.Doc), "") << bad;
}

TEST(EditScript, ListCommandsNameTheirListByIndexGalleryKindOrCaret) {
    TScriptDoc d("{\\rtf1 1. abc\\par 2. second\\par third\\par}");
    TDoc& doc = d.Doc;
    EXPECT_EQ(ErrorOf("select 0:0\nperform restart-list", &doc),
              "line 2: name the list with list= or new=, or put the caret in a list");
    EXPECT_EQ(ErrorOf("perform apply-list list=3", &doc), "line 1: there is no list 3");
    RunEditScript(doc, "select 0:0 1:2\nperform apply-list new=numbered");
    ASSERT_EQ(doc.AutoLists.Count, 1);
    EXPECT_EQ(d.Text(0), "abc");  // the typed numbers went
    EXPECT_EQ(d.Text(1), "second");
    // A paragraph's format stores the handle of its list, whereas list= in a script is the index
    // in AutoLists.
    EXPECT_EQ(doc.Par(1)->Format.List, int32_t(doc.AutoLists.Item(0)->Handle));
    // Restarting at paragraph 1 makes a second list and moves just that paragraph to it; paragraph
    // 2, which had joined through list=0, stays in the first.
    RunEditScript(doc, "select 2:0\nperform apply-list list=0\nselect 1:0\nperform restart-list");
    EXPECT_EQ(doc.AutoLists.Count, 2);
    EXPECT_EQ(doc.Par(1)->Format.List, int32_t(doc.AutoLists.Item(1)->Handle));
    EXPECT_EQ(doc.Par(2)->Format.List, int32_t(doc.AutoLists.Item(0)->Handle));
    // format-auto-list is given no list=, so it takes the list at the caret, which the run before
    // left at 1:0: the second list. Removing list 0 frees paragraphs 0 and 2, and the second list
    // is still found at index 1 afterwards.
    RunEditScript(doc, "perform format-auto-list level=0 start=4\nperform remove-list list=0");
    EXPECT_EQ(doc.AutoLists.Item(1)->Levels[0].StartAt, 4);
    EXPECT_EQ(doc.Par(0)->Format.List, 0);
    EXPECT_EQ(doc.Par(2)->Format.List, 0);
}

}  // namespace
}  // namespace vlx
