/*
 * Puts paragraphs into automatic lists, takes them out, restarts, converts and redefines lists,
 * and compares the text with its labels against the expected string. One fixture holds a document
 * emptied of its stories: a test adds list definitions, builds paragraphs that refer to them,
 * selects some and runs an edit. Lists have to be added before the paragraphs, because a paragraph
 * stores only a list's handle. Labels are derived from the definitions, so hand-built paragraphs
 * mark them as stale before they are read. EditAndCheckUndo runs an edit as one operation and
 * compares model and written text around undo and redo.
 */
#include "editing/list_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/editing_state.h"
#include "editing/typing.h"
#include "formats/text/text_writer.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/document/list_test_util.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Tpl;

// A paragraph: its text, its indents (first-line + left as one left
// indent) and its list (index into the fixture's lists, -1 none) and level.
struct TParSpec {
    std::u16string Text;
    int32_t Indent = 0;
    int32_t List = -1;
    int32_t Level = 0;
};

class ListCommandsTest : public testing::Test {
protected:
    ListCommandsTest() {
        // A new document brings its own contents. They are cleared so that the first paragraph a
        // test builds is paragraph 0.
        D.InitNewDocument();
        test::ClearStories(D);
    }

    // A numbered list: level n shows "%0.%1...%n." in decimal, indented
    // 720 twips per level.
    TAutoList& Numbered(bool singleLevel = false) {
        std::unique_ptr<TAutoList> list = CreateAutoList();
        list->SingleLevel = singleLevel ? 1 : 0;
        std::u16string tpl;
        for (int32_t i = 0; i < kListLevelCount; ++i) {
            // The placeholder for a level's number is a character whose code is the level itself.
            // The template grows with each level: level 0 has its own number and a point, level 1
            // has two of each, which shows as "1.1.".
            tpl += char16_t(i);
            tpl += u'.';
            list->Levels[i].NumberText = tpl;
            list->Levels[i].LabelParFormat.FirstIndent = -360;
            // Level 0 lies at 720, level 1 at 1440 and so on, each with its first line hanging 360
            // to the left for the label.
            list->Levels[i].LabelParFormat.LeftIndent = int16_t(720 * (i + 1));
        }
        // The document owns the definition from here on. The returned reference is good until the
        // list is removed, for example by AutoLists.Clear.
        return *D.AutoLists.Add(std::move(list));
    }
    TAutoList& Bullets() {
        TAutoList& list = Numbered(true);
        list.Levels[0].NumberStyle = kNumberBullet;
        // The plain-text writer shows this bullet as "*", which is why the expected strings
        // contain an asterisk.
        list.Levels[0].NumberText = u"\x2022";
        return list;
    }

    // Appends to whatever the main text already holds and writes the formats directly, outside any
    // operation, so there is nothing of the setup to undo.
    void Build(const std::vector<TParSpec>& pars, const std::vector<TAutoList*>& lists = {}) {
        for (const TParSpec& spec : pars) {
            TPar& par = Add({test::Txt(spec.Text)});
            par.Format.LeftIndent = int16_t(spec.Indent);
            par.Format.FirstIndent = 0;
            par.Format.Style = 0;
            if (spec.List >= 0) {
                // The index of the spec picks from the lists passed in, and what the paragraph
                // stores is that list's handle. A spec with a list therefore needs the matching
                // vector.
                par.Format.List = int32_t(lists[size_t(spec.List)]->Handle);
                par.Format.ListLevel = int8_t(spec.Level);
            }
        }
        // The formats were changed without a command, so the labels have to be marked as outdated
        // or they would not reflect the new paragraphs.
        D.ListLabelsStale = true;
    }

    void Select(int32_t first, int32_t last) {
        D.Selection->Clear();
        // The range covers the last paragraph up to and including its mark, so whole paragraphs
        // are selected.
        MakeDocRange(first, 0, last, D.Par(last)->Length, *D.Selection->GetRange(0));
        D.Caret = TDocPos{last, 0, 0, 0};
    }

    // The main text as a plain-text file shows it, labels included, one
    // paragraph per "|".
    std::string Written() {
        std::u16string out;
        for (int32_t i = 0; i < D.Pars.Count; ++i) {
            TPar& par = *D.Par(i);
            if (i > 0) out += u'|';
            out += PlainListLabel(par);
            // The text stops before the paragraph mark. A paragraph with neither label nor text
            // adds nothing, so it shows as two bars in a row.
            out += TextBetween(D, test::Range(i, 0, i, par.Length - 1), 0);
        }
        return Utf16ToUtf8(out);
    }
    // Gives -1 for a paragraph outside any list, which keeps it apart from one at level 0.
    std::vector<int32_t> Levels() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < D.Pars.Count; ++i)
            out.push_back(D.Par(i)->Format.List != 0 ? D.Par(i)->Format.ListLevel : -1);
        return out;
    }
    std::string Dump() { return DumpDocument(D, kDumpNoTimes); }

    // Runs the edit as one operation; undo gives back the model and the
    // written text from before, redo those from after.
    void EditAndCheckUndo(const std::function<void()>& edit) {
        // Written first: numbering lays labels out, which may drop escapes
        // without effect.
        const std::string writtenBefore = Written();
        const std::string before = Dump();
        test::InOperation(D, edit);
        const std::string writtenAfter = Written();
        const std::string after = Dump();
        ASSERT_TRUE(D.CanUndo());
        D.Undo(false);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Written(), writtenBefore);
        // The document stays in the redone state, so the checks that follow a call see the result
        // of the edit, and a test may undo it once more.
        D.Redo();
        EXPECT_EQ(Dump(), after);
        EXPECT_EQ(Written(), writtenAfter);
    }

    // A paragraph of the main text: the items, then an end mark.
    TPar& Add(const std::vector<test::TItem>& items) {
        TPar* par = D.AddPar(kStoryMain);
        test::Fill(*par, items);
        // The mark counts towards the paragraph's length, which is why readers of the text use the
        // length less one.
        par->AppendSpecialChar(kCharParEnd);
        return *par;
    }

    TDoc D;
};

// ---- labels typed by hand ----

TEST(TypedListLabel, LengthOfLabelsAtTextStart) {
    struct TCase {
        std::u16string Text;
        bool Symbol;
        // The length covers the label, its punctuation and the one blank or tab behind it: "1.
        // One" gives 3 and "(c) see" gives 4. Zero means that no label was recognized.
        int32_t Length;
    } cases[] = {
            {u"1. One", false, 3},
            {u"12)\tTwelve", false, 4},
            {u"(c) see", false, 4},
            {u"iv. four", false, 4},
            {u"* star", false, 2},
            {u"\x2022\tdot", false, 2},
            {u"- dash", false, 2},
            {u"x y", true, 2},
            {u"x y", false, 0},
            {u"*  two blanks", false, 0},
            {u"12 apples", false, 0},
            {u"(3. odd", false, 0},
            {u"1.", false, 0},
            {u"ab. words", false, 0},
            {u"123456789012. late", false, 0},
            {u"", false, 0},
    };
    // The zero cases mark the limits. A label needs a single blank or tab behind it, so "1." and
    // "*" with two blanks fail. "12 apples" has no punctuation, "(3." is not closed, and "iv."
    // counts where "ab." does not. A plain letter such as "x" passes only with the symbol flag
    // set.
    for (const TCase& c : cases) EXPECT_EQ(TypedListLabelLength(c.Text, c.Symbol), c.Length) << Utf16ToUtf8(c.Text);
}

// ---- applying a list ----

struct TApplyCase {
    const char* Name;
    std::vector<TParSpec> Pars;
    bool Bulleted;
    std::string Written;
    std::vector<int32_t> Levels;
};

// The typed labels are removed and the list's own take their place, so "b. Three" becomes item 3,
// while the 12 of "12 apples" is text and stays. Indents of 0, 720 and 1440 turn into levels 0, 1
// and 2. Empty paragraphs join only if the selection holds nothing else.
TEST_F(ListCommandsTest, ApplyListToSelections) {
    const std::vector<TApplyCase> cases = {
            {"typed labels go", {{u"1. One"}, {u"2)\tTwo"}, {u"b. Three"}}, false, "1. One|2. Two|3. Three", {0, 0, 0}},
            {"typed bullets go", {{u"* a"}, {u"- b"}, {u"12 apples"}}, true, "* a|* b|* 12 apples", {0, 0, 0}},
            {"indents become levels",
             {{u"a", 0}, {u"b", 720}, {u"c", 1440}, {u"d", 0}},
             false,
             "1. a|1.1. b|1.1.1. c|2. d",
             {0, 1, 2, 0}},
            {"only empty paragraphs join", {{u""}, {u""}}, false, "1.|2.", {0, 0}},
            {"empty paragraphs in a mixed selection stay out",
             {{u"a"}, {u""}, {u"b"}},
             false,
             "1. a||2. b",
             {0, -1, 0}},
    };
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one document, so lists and paragraphs of the case before are dropped.
        // References to those lists are dead from here on.
        D.AutoLists.Clear();
        test::ClearStories(D);
        TAutoList& list = c.Bulleted ? Bullets() : Numbered();
        Build(c.Pars);
        Select(0, D.Pars.Count - 1);
        EditAndCheckUndo([&] { ApplyList(D, list); });
        EXPECT_EQ(Written(), c.Written);
        EXPECT_EQ(Levels(), c.Levels);
    }
}

TEST_F(ListCommandsTest, ApplyListGivesLevelIndentsAndKeepsTheCaretOnItsText) {
    TAutoList& list = Numbered();
    Build({{u"1. One"}, {u"2. Two"}});
    D.Selection->Clear();
    D.Caret = TDocPos{1, 5, 0, 0};  // before "wo"
    // Without a selection only the caret's paragraph joins, so it becomes item 1 and the label
    // typed in the paragraph above stays as text. Removing the three characters of "2. " moves the
    // caret from 5 to 2, and it stays before the same letter.
    test::InOperation(D, [&] { ApplyList(D, list); });
    EXPECT_EQ(Written(), "1. One|1. Two");
    EXPECT_EQ(D.Caret.Par, 1);
    EXPECT_EQ(D.Caret.Offset, 2);
    EXPECT_EQ(D.Par(1)->Format.LeftIndent, 720);
    EXPECT_EQ(D.Par(1)->Format.FirstIndent, -360);
}

TEST_F(ListCommandsTest, ApplyListTakesTheIndentsItsParagraphsShare) {
    TAutoList& list = Numbered();
    Build({{u"a", 2000, 0}, {u"b", 2000, 0}, {u"c"}}, {&list});
    Select(2, 2);
    test::InOperation(D, [&] { ApplyList(D, list); });
    EXPECT_EQ(Written(), "1. a|2. b|3. c");
    // The level itself says 720, but its two members agree on 2000, so the newcomer is lined up
    // with them.
    EXPECT_EQ(D.Par(2)->Format.LeftIndent, 2000);
}

// ---- taking paragraphs out ----

TEST_F(ListCommandsTest, RemoveListFormatTakesIndentsOfAPlainNeighbour) {
    TAutoList& list = Numbered();
    Build({{u"plain", 300}, {u"a", 720, 0}, {u"b", 720, 0}, {u"c", 720, 0}}, {&list});
    Select(2, 3);
    // The selected paragraphs do not touch the plain one; the item "a" lies between. Its indent of
    // 300 is found all the same and replaces their 720.
    EditAndCheckUndo([&] { RemoveListFormat(D); });
    EXPECT_EQ(Written(), "plain|1. a|b|c");
    EXPECT_EQ(D.Par(2)->Format.LeftIndent, 300);
    EXPECT_EQ(D.Par(3)->Format.LeftIndent, 300);
}

TEST_F(ListCommandsTest, EnterOnAnEmptyItemEndsTheListWithPlainIndents) {
    TAutoList& list = Numbered();
    Build({{u"plain", 300}, {u"a", 720, 0}, {u"", 720, 0}}, {&list});
    D.Caret = TDocPos{2, 0, 0, 0};
    test::InOperation(D, [&] {
        const std::u16string enter(1, u'\r');
        TypeText(D, test::Bytes(enter), 0);
    });
    // Enter takes the empty item out of the list and still adds a paragraph, so three paragraphs
    // become four. The last two are empty, without a label, and share the plain indent of 300.
    EXPECT_EQ(Written(), "plain|1. a||");
    EXPECT_EQ(D.Par(2)->Format.LeftIndent, 300);
    EXPECT_EQ(D.Par(3)->Format.LeftIndent, 300);
}

TEST_F(ListCommandsTest, BackspaceAtAListItemStartTakesTheFormatBefore) {
    TAutoList& list = Numbered();
    Build({{u"", 300}, {u"a", 720, 0}}, {&list});
    // The deleted stretch is just the mark of the empty first paragraph. The text of the item
    // moves up into that paragraph and keeps its format, so the label goes and the indent is 300.
    EditAndCheckUndo([&] { D.DeleteRange(TDocPos{0, 0, 0, 0}, kDeleteBackspace, TDocPos{1, 0, 0, 0}); });
    EXPECT_EQ(Written(), "a");
    EXPECT_EQ(D.Par(0)->Format.LeftIndent, 300);
}

TEST_F(ListCommandsTest, RemoveListFreesStylesAndParagraphs) {
    TAutoList& list = Numbered();
    TAutoList& other = Numbered();
    Build({{u"a", 0, 0}, {u"b", 0, 1}, {u"c", 0, 0}}, {&list, &other});
    ASSERT_GT(D.Styles.Count, 1);
    // A style can refer to a list as well as a paragraph can. Removing the list has to free both,
    // or the style would go on naming a list that is no longer there.
    D.Styles.Style(1)->ParFormat.List = int32_t(list.Handle);
    EXPECT_TRUE(ListUsedByStyle(D, list));
    EditAndCheckUndo([&] { RemoveList(D, list); });
    // The item between the two belongs to the other list and keeps its number.
    EXPECT_EQ(Written(), "a|1. b|c");
    EXPECT_FALSE(ListUsedByStyle(D, list));
}

// ---- restarting, converting, replacing ----

TEST_F(ListCommandsTest, RestartListNumbersACopyFromTheStart) {
    TAutoList& list = Numbered();
    Build({{u"a", 0, 0}, {u"b", 0, 0}, {u"c", 0, 0}, {u"d", 0, 0}}, {&list});
    Select(2, 3);
    const int32_t lists = D.AutoLists.Count;
    // The selected items move to a copy of the definition, which starts again at 1, and the first
    // two stay with the original. That adds one list to the document.
    EditAndCheckUndo([&] { RestartList(D, list); });
    EXPECT_EQ(Written(), "1. a|2. b|1. c|2. d");
    EXPECT_EQ(D.AutoLists.Count, lists + 1);
    EXPECT_NE(D.Par(2)->Format.List, D.Par(1)->Format.List);
    // EditAndCheckUndo ended with a redo, so this second undo shows that the copy leaves the
    // document along with the paragraphs' references to it.
    D.Undo(false);
    EXPECT_EQ(D.AutoLists.Count, lists);
}

TEST_F(ListCommandsTest, LevelFormatsLeaveOutWhereTheParagraphsLie) {
    // Every paragraph of the list lies in a table: the level's common
    // format still says nothing of tables, so that restarting the list
    // cannot move paragraphs into or out of one.
    TAutoList& list = Numbered();
    Build({{u"a", 0, 0}, {u"b", 0, 0}}, {&list});
    for (int32_t i = 0; i < 2; ++i) D.Par(i)->Format.InTable = 1;
    std::vector<TParFormat> pars;
    std::vector<TCharFormat> chars;
    // Fills both vectors with one common format per level. An attribute on which the members of a
    // level differ comes back as undefined.
    ListLevelFormats(D, list, pars, chars);
    EXPECT_TRUE(IsParAttrUndefined(pars[0], kParInTable));
    EXPECT_TRUE(IsParAttrUndefined(pars[0], kParCollapsed));
    EXPECT_EQ(GetParAttr(pars[0], kParLeftIndent), 0);  // what they share stays
}

TEST_F(ListCommandsTest, RestartingAListKeepsAHeadingsOutlineLevel) {
    // The level's format comes from body-text members; a heading brought
    // into the list by the restart stays a heading of its rank.
    TAutoList& list = Numbered();
    Build({{u"a", 0, 0}, {u"b", 0, 0}, {u"c"}}, {&list});
    // Set on the paragraph that is not yet in the list. The restart takes in "b" and "c", and the
    // body-text format of the level must not overwrite this rank.
    D.Par(2)->Format.OutlineLevel = 1;
    Select(1, 2);
    EditAndCheckUndo([&] { RestartList(D, list); });
    EXPECT_EQ(D.Par(2)->Format.OutlineLevel, 1);
    EXPECT_EQ(D.Par(2)->Format.List, D.Par(1)->Format.List);
}

TEST_F(ListCommandsTest, ConvertListToTextWritesTheLabelsIntoTheText) {
    TAutoList& list = Numbered();
    Build({{u"a", 720, 0}, {u"b", 720, 0}, {u"c"}}, {&list});
    D.RenumberLists();
    D.Selection->Clear();
    D.Caret = TDocPos{1, 1, 0, 0};
    EditAndCheckUndo([&] { ConvertListToText(D, list); });
    // The label is now ordinary text, followed by a tab instead of the blank that Written shows
    // behind a live label. Its three characters "1.", "2." with the tab move the caret from 1 to
    // 4.
    EXPECT_EQ(Written(), "1.\ta|2.\tb|c");
    EXPECT_EQ(D.Par(0)->Format.List, 0);
    EXPECT_EQ(D.Par(0)->Format.LeftIndent, 720);  // indents stay
    EXPECT_EQ(D.Caret.Offset, 4);
}

TEST_F(ListCommandsTest, FormatAutoListReplacesTheDefinition) {
    TAutoList& list = Numbered();
    Build({{u"a", 720, 0}, {u"b", 1440, 0, 1}}, {&list});
    // The new definition starts as a copy, so that just the two changed values can make a
    // difference: the start number of level 0 and the indent of level 1.
    std::unique_ptr<TAutoList> definition = CloneAutoList(list);
    definition->Levels[0].StartAt = 5;
    definition->Levels[1].LabelParFormat.LeftIndent = 3000;
    // Ownership of the definition moves into the call, so it must not be used afterwards.
    EditAndCheckUndo([&] { FormatAutoList(D, list, std::move(definition)); });
    // The start number also shows in the sub-level's label. Level 0 kept its indent, so "a" stays
    // at 720, while "b" goes from 1440 to 3000.
    EXPECT_EQ(Written(), "5. a|5.1. b");
    EXPECT_EQ(D.Par(0)->Format.LeftIndent, 720);
    EXPECT_EQ(D.Par(1)->Format.LeftIndent, 3000);
}

// ---- label sizes ----

TEST_F(ListCommandsTest, LabelSizesGrowAndShrinkWithinTheirLimits) {
    // The numbers fit a step of 15 percent: 24 grows to 27.6, shown as 28, and shrinks to 20.4,
    // shown as 20. The result is held between 8 and 144, so 140 ends at 144 instead of 161, and a
    // size already at its limit reports no change.
    struct TCase {
        int32_t Size;  // half points; kUndefined32: from the paragraph's 24
        int32_t Direction;
        int32_t Expected;  // -1 unchanged
    } cases[] = {
            {24, 1, 28},   {24, 0, 20}, {100, 0, 85}, {100, 1, 115},         {144, 1, -1},
            {140, 1, 144}, {8, 0, -1},  {10, 0, 8},   {kUndefined32, 1, 28},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        D.AutoLists.Clear();
        test::ClearStories(D);
        TAutoList& list = Numbered();
        list.Levels[0].LabelCharFormat[kCharSize] = c.Size;
        // The text itself is given size 24, which is what a label of undefined size starts from.
        TPar& par = Add({test::Esc(kCharSize, 24), test::Txt(u"a")});
        par.Format.List = int32_t(list.Handle);
        D.ListLabelsStale = true;
        Select(0, 0);
        // With false as the last argument the function only tells whether the size could change.
        // The next line makes sure that the question left the definition alone.
        EXPECT_EQ(ChangeListLabelSize(D, c.Direction, false), c.Expected >= 0);
        EXPECT_EQ(list.Levels[0].LabelCharFormat[kCharSize], c.Size);  // asking changes nothing
        if (c.Expected < 0) continue;
        EditAndCheckUndo([&] { EXPECT_TRUE(ChangeListLabelSize(D, c.Direction)); });
        EXPECT_EQ(list.Levels[0].LabelCharFormat[kCharSize], c.Expected);
    }
}

// ---- queries ----

TEST_F(ListCommandsTest, QueriesOfAList) {
    TAutoList& list = Numbered();
    Build({{u"a", 0, 0}, {u"b", 0, 0, 1}, {u"x"}, {u"c", 0, 0}}, {&list});
    TPooledFragment pars(ParsOfList(D, list, kListScopeAll));
    // Neighbouring items form one range, so "a" and "b" count as one, and the plain "x" starts a
    // new one for "c".
    ASSERT_EQ(pars->Count(), 2);
    EXPECT_EQ(pars->GetRange(0)->Start.Par, 0);
    EXPECT_EQ(pars->GetRange(0)->End.Par, 1);
    EXPECT_EQ(pars->GetRange(1)->Start.Par, 3);
    TPooledFragment headers(ParsOfList(D, list, kListScopeHeaderFooter));
    EXPECT_EQ(headers->Count(), 0);

    Select(0, 1);
    // The question is whether the list's paragraphs lie inside the selection, not the reverse. "c"
    // is outside here, so the whole list is not covered, but level 1 consists of "b" alone and is.
    // The plain "x" in the wider selection does no harm.
    EXPECT_FALSE(ListCoversSelection(D, list, kUndefined32));
    EXPECT_TRUE(ListCoversSelection(D, list, 1));
    Select(0, 3);
    EXPECT_TRUE(ListCoversSelection(D, list, kUndefined32));
    EXPECT_FALSE(ListCoversSelection(D, list, 4));  // no paragraph of that level

    std::vector<TParFormat> parFormats;
    std::vector<TCharFormat> charFormats;
    // Level 0 holds "a" and "c". They are given different space after and equal alignment, so the
    // first must come back as undefined and the second as 1. Level 1 has the single member "b" and
    // returns its values.
    D.Par(0)->Format.SpaceAfter = 120;
    D.Par(3)->Format.SpaceAfter = 240;
    D.Par(0)->Format.Alignment = 1;
    D.Par(3)->Format.Alignment = 1;
    ListLevelFormats(D, list, parFormats, charFormats);
    ASSERT_EQ(parFormats.size(), size_t(kListLevelCount));
    EXPECT_EQ(GetParAttr(parFormats[0], kParAlignment), 1);
    EXPECT_TRUE(IsParAttrUndefined(parFormats[0], kParSpaceAfter));
    // The list reference is left out of the common format although both members share it.
    EXPECT_TRUE(IsParAttrUndefined(parFormats[0], kParList));
    EXPECT_EQ(GetParAttr(parFormats[1], kParSpaceAfter), GetParAttr(D.Par(1)->Format, kParSpaceAfter));
}

// ---- continuing lists ----

TEST_F(ListCommandsTest, PastedBulletsJoinTheBulletListBeside) {
    TAutoList& existing = Bullets();
    TAutoList& pasted = Bullets();
    Build({{u"a", 0, 0}, {u"b", 0, 0}, {u"c", 0, 1}, {u"d", 0, 1}}, {&existing, &pasted});
    // Stands in for a paste, which leaves the handles of the lists it brought in this queue. The
    // call below works through the queue and empties it.
    EditingState(D).PendingLists.push_back(pasted.Handle);
    test::InOperation(D, [&] { ContinuePendingLists(D); });
    EXPECT_TRUE(EditingState(D).PendingLists.empty());
    // Both definitions are equal and the items adjoin, so the pasted items take over the handle of
    // the list that was there first.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(D.Par(i)->Format.List, int32_t(existing.Handle)) << i;
}

TEST_F(ListCommandsTest, ListsToContinue) {
    struct TCase {
        const char* Name;
        // With 9 plain paragraphs between them the two items are ten apart, which is still near
        // enough for a list of one item. With 12 they are thirteen apart, and the candidate is
        // passed over.
        int32_t Plain;     // plain paragraphs between the lists
        bool SameStart;    // the definitions are equal
        bool StyleUsesIt;  // a style refers to the candidate
        bool Found;
    } cases[] = {
            {"adjacent", 0, true, false, true},
            {"one item within ten paragraphs", 9, true, false, true},
            {"one item further away", 12, true, false, false},
            {"other start number", 0, false, false, false},
            {"used by a style", 0, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        D.AutoLists.Clear();
        test::ClearStories(D);
        // The styles outlive a case. A handle left in one by the case before would refer to a
        // cleared list, so they are all reset.
        for (int32_t s = 0; s < D.Styles.Count; ++s) D.Styles.Style(s)->ParFormat.List = 0;
        TAutoList& candidate = Numbered();
        TAutoList& list = Numbered();
        if (!c.SameStart) list.Levels[0].StartAt = 3;
        // A list used by a style is not continued, even when it adjoins and has the same
        // definition.
        if (c.StyleUsesIt) D.Styles.Style(1)->ParFormat.List = int32_t(candidate.Handle);
        std::vector<TParSpec> pars = {{u"a", 0, 0}};
        for (int32_t k = 0; k < c.Plain; ++k) pars.push_back({u"x"});
        pars.push_back({u"b", 0, 1});
        Build(pars, {&candidate, &list});
        Select(D.Pars.Count - 1, D.Pars.Count - 1);
        // The search starts from the last paragraph, the only item of the new list, and looks for
        // an equal list nearby. Null means that the new list stays on its own.
        EXPECT_EQ(FindListToContinue(D, list, nullptr), c.Found ? &candidate : nullptr);
    }
}

// ---- style-controlled lists ----

TEST_F(ListCommandsTest, StyleControlledListsAskAndEditTheStyle) {
    TAutoList& list = Numbered();
    Build({{u"a"}});
    const int32_t style = D.Styles.IndexOfName(u"heading 1");
    ASSERT_GE(style, 0);
    D.Par(0)->Format.Style = int16_t(style);
    // The paragraph has the heading style, but the style has no list yet, so the check lets a list
    // command go ahead.
    EXPECT_TRUE(CheckListNotStyleControlled(D));

    D.Styles.Style(style)->ParFormat.List = int32_t(list.Handle);
    std::string asked;
    // The hook takes the place of the message box, keeps the question for the check below and
    // answers no. The style stays as it is, and the false result tells the caller not to go on.
    MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
        asked = std::string(text);
        return kResultNo;
    };
    EXPECT_FALSE(CheckListNotStyleControlled(D));
    const std::string name = Utf16ToUtf8(D.Styles.Style(style)->Name);
    EXPECT_NE(asked.find("\"" + name + "\" style right now?"), std::string::npos) << asked;

    std::u16string caption;
    int32_t level = -1;
    // Stands in for the list dialog: it notes what it was asked to show, chooses no list and
    // reports the dialog as accepted.
    RunListDialogHook = [&](TDoc&, TListDialogRequest& request) {
        caption = request.Caption;
        level = request.Level;
        request.ListIndex = -1;  // no list
        return true;
    };
    MessageBoxHook = [](std::string_view, uint8_t, uint16_t) { return kResultYes; };
    // After a yes the style is edited instead of the paragraph, so the answer is still false and
    // the caller's command does not run on top of it.
    EXPECT_FALSE(CheckListNotStyleControlled(D));
    // The hooks are global and the dialog hook refers to locals of this test, so both are cleared
    // before those go out of scope.
    MessageBoxHook = nullptr;
    RunListDialogHook = nullptr;
    EXPECT_EQ(Utf16ToUtf8(caption), name + " Style - List Format");
    EXPECT_EQ(level, 0);
    EXPECT_EQ(D.Styles.Style(style)->ParFormat.List, 0);
}

// ---- bad input through the command entry ----

TEST_F(ListCommandsTest, CommandsRefuseBadArgumentsWithTheDocumentUnchanged) {
    TAutoList& list = Numbered();
    Build({{u"a", 0, 0}, {u"b"}}, {&list});
    // A well-formed list that was never added to this document. The commands must refuse it even
    // though the pointer leads to a real object.
    std::unique_ptr<TAutoList> stranger = CreateAutoList();
    const std::string before = Dump();
    const auto ptr = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
    for (const uint8_t code : {kCmdApplyList, kCmdRemoveList, kCmdRestartList, kCmdConvertListToText}) {
        EXPECT_THROW(D.PerformCmdData(code, ptr(stranger.get())), EEditRefused) << int(code);
        EXPECT_THROW(D.PerformCmdData(code, 0), EEditRefused) << int(code);
    }
    EXPECT_THROW(D.PerformCmdData(kCmdChangeListLabelSize, 0), EEditRefused);
    // Formatting needs both halves: a known list without a definition is refused, and so is a
    // valid definition for a list that is not in the document.
    EXPECT_THROW(D.Perform(kCmdFormatAutoList, ptr(&list), 0, 0, 0, 0), EEditRefused);
    EXPECT_THROW(D.Perform(kCmdFormatAutoList, ptr(stranger.get()), 0, 0, ptr(CreateAutoList().release()), 0),
                 EEditRefused);
    EXPECT_EQ(Dump(), before);
}

TEST_F(ListCommandsTest, LevelsOutOfRangeAreKeptInside) {
    TAutoList& list = Numbered();
    // Level 12 is brought down to the last one, 8, and shows nine numbers; -5 is brought up to 0.
    // The skipped upper levels count as 1 in the first label, so the next item at level 0 is
    // number 2.
    Build({{u"a", 0, 0, 12}, {u"b", 0, 0, -5}, {u"c"}}, {&list});
    Select(0, 2);
    D.PerformCmdData(kCmdApplyList, reinterpret_cast<intptr_t>(&list));
    EXPECT_EQ(Written(), "1.1.1.1.1.1.1.1.1. a|2. b|3. c");
    for (const int32_t level : Levels()) EXPECT_TRUE(level >= 0 && level < kListLevelCount) << level;
}

}  // namespace
}  // namespace vlx
