// Index entries and index generation through the command entry: entries at
// the selection and at every occurrence of a text, the entry list, and the
// index built from the entries and their pages (sorting, grouping, letter
// headings, run-in entries, page ranges, cross references), each command
// undone to the model dump from before it and redone to the one after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_update.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "editing/editing_state.h"
#include "editing/index_generation.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Commands take their arguments as integers, so objects go in by address. The object behind the
// pointer must stay alive until the command returns, which is why the tests keep instructions in
// locals or in reference parameters.
intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The kind PerformAndCheckUndo expects of the recorded operation, whether the command set one
// entry, marked a text throughout or built an index.
constexpr uint8_t kUndoIndex = 63;

// A document read from RTF with a window, so that its commands are
// recorded.
struct TIndexDoc {
    // Doc has to be declared before Window, which is constructed from it. Members are destroyed in
    // reverse order, so Window goes first.
    TDoc Doc;
    TDocFormBase Window{Doc};
    // The body is wrapped in a complete RTF group with one font, so callers write only paragraphs.
    // EXPECT is used because ASSERT contains a return statement, which a constructor does not
    // allow. The text is paginated here because the index lists pages.
    explicit TIndexDoc(const std::string& body) {
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1{\\fonttbl{\\f0 Arial;}}" + body + "}"), 0);
        Doc.PaginateToEnd();
        Doc.Form = &Window;
    }
    // Window is destroyed before Doc, so the pointer is cleared first. Otherwise Doc would run its
    // own destructor while still pointing to a window that is gone.
    ~TIndexDoc() { Doc.Form = nullptr; }

    // The field index is rebuilt first, so that two dumps of the same model do not differ merely
    // because one was taken before the index was brought up to date.
    std::string Dump() {
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    // Clears the selection, so that the next command acts at the caret alone. Paragraph and offset
    // both count from zero.
    void CaretAt(int32_t par, int32_t offset) {
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, offset, 0, 0};
    }
    void Entry(int32_t par, int32_t offset, const std::u16string& instruction) {
        CaretAt(par, offset);
        Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&instruction));
    }
    void Generate(const std::u16string& instruction) { Doc.PerformCmdData(kCmdGenerateIndex, Ptr(&instruction)); }
    // Finds the INDEX field by its type among the instruction fields, or returns null when there
    // is none. More than one counts as a failure, which is how the tests notice a regenerated
    // index that was added beside the old one instead of replacing it. It is called anew after
    // each command, not kept.
    TField* Index() {
        Doc.RebuildFieldIndex();
        TField* found = nullptr;
        int32_t count = 0;
        for (int32_t i = 0; i < Doc.Fields.Count; ++i)
            if (Doc.Fields.Item(i)->Class == kFieldInstruction && Doc.Fields.Item(i)->Type == kFieldTypeIndex) {
                found = Doc.Fields.Item(i);
                ++count;
            }
        EXPECT_LE(count, 1);
        return found;
    }
    // The paragraphs the INDEX field encloses, as plain text (tabs as
    // "\t"), one per line.
    std::string IndexText() {
        TField* index = Index();
        if (!index) return "(none)";
        const TDocRange r = Doc.FieldRange(*index);
        std::string out;
        // The end is clamped to the last paragraph, so a field that reaches the end of the
        // document does not lead the loop past it.
        for (int32_t p = r.Start.Par; p <= std::min(r.End.Par, Doc.Pars.Count - 1); ++p) {
            const int32_t length = Doc.ParLength(p);
            // A field ending at offset 0 holds nothing of that paragraph, so the paragraph is left
            // out instead of adding an empty line.
            if (p == r.End.Par && r.End.Offset == 0) break;
            // The range stops one short of the paragraph's length to leave out its mark, and a
            // line break is written instead. An empty paragraph inside the field therefore shows
            // as a bare line break.
            out += Utf16ToUtf8(TextBetween(Doc, TDocRange{{p, 0, 0, 0}, {p, length - 1, 0, 0}}, 0)) + "\n";
        }
        return out;
    }
    std::string StyleOf(int32_t par) { return Utf16ToUtf8(Doc.StyleAt(Doc.Par(par)->Format.Style)->Name); }
    // Compares whole model dumps around the command, its undo and its redo. The document is left
    // in the redone state, so callers go on to check the result of the command. A failed ASSERT
    // here returns from this method only, and the calling test continues.
    void PerformAndCheckUndo(const std::function<void()>& command) {
        const std::string before = Dump();
        command();
        ASSERT_TRUE(Doc.CanUndo());
        // The operation at UndoIndex is the one that the Undo below takes back.
        EXPECT_EQ(Doc.OperationAt(Doc.UndoIndex)->Kind, kUndoIndex);
        const std::string after = Dump();
        // Without this check a command that changed nothing would pass the comparisons after undo
        // and redo.
        EXPECT_NE(after, before);
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
    }
    // Saves the document as RTF, reads it into a second document and compares the two under the
    // round-trip dump. Both are paginated and have their field index rebuilt, so that they are
    // compared in the same state.
    void ExpectRoundTrip() {
        TDoc reopened;
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(Doc)), 0);
        reopened.PaginateToEnd();
        Doc.RebuildFieldIndex();
        reopened.RebuildFieldIndex();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(Doc, kDumpRtfRoundTrip));
    }
};

// Four pages of text, one paragraph each, and an empty last paragraph.
const char* const kFourPages =
        "\\pard Zebra apple\\par\\pard\\pagebb Apple green\\par\\pard\\pagebb Emile banana\\par"
        "\\pard\\pagebb Zebra again\\par\\pard\\par";

// ---- entries ----

TEST(IndexEntries, EntriesGoAtEachSelectedRangeAndIntoTheList) {
    TIndexDoc d("one two three\\par");
    // Range 0 still exists after Clear, so the next line writes into it and only the second range
    // has to be added. The ranges cover "two" (4 to 7) and "three" (8 to 13).
    d.Doc.Selection->Clear();
    *d.Doc.Selection->GetRange(0) = TDocRange{{0, 4, 0, 0}, {0, 7, 0, 0}};
    d.Doc.Selection->Add(TDocRange{{0, 8, 0, 0}, {0, 13, 0, 0}});
    d.Doc.Caret = TDocPos{0, 4, 0, 0};
    // The one instruction goes to both ranges, even though the second covers "three": the entry's
    // text comes from the instruction, not from the selected words.
    const std::u16string xe = u"XE \"two\"";
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&xe)); });
    RebuildIndexEntryList(d.Doc);
    ASSERT_EQ(EditingState(d.Doc).IndexEntryList.size(), 2u);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[0]).Start.Offset, 4);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[1]).Start.Offset, 8);
    // An entry takes up no text. That is why the second one still starts at 8 after the first was
    // put in at 4, and why the paragraph keeps its length of 13 characters and a mark.
    EXPECT_TRUE(IsCollapsedRange(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[0])));
    // The text is unchanged and the selection kept.
    EXPECT_EQ(d.Doc.ParLength(0), 14);
    EXPECT_TRUE(d.Doc.HasSelection());

    // Sorted by instruction under the option; document order without it.
    const std::u16string xa = u"XE \"a\"";
    // Offset 13 lies behind the other two entries, so this one comes last in document order, while
    // its instruction sorts before XE "two". The two orders can thus be told apart by the back and
    // the front of the list.
    d.Entry(0, 13, xa);
    RebuildIndexEntryList(d.Doc);
    EXPECT_EQ(EditingState(d.Doc).IndexEntryList.back()->Text, xa);
    {
        // The scope puts the global option back at the end of the block, so later tests see it
        // unchanged.
        TValueScope sorted(GeneralOptions.Flags, GeneralOptions.Flags | kGeneralSortIndexEntries);
        // Changing the option does not touch the document, so the list is marked as outdated by
        // hand to have it built again in the new order.
        d.Doc.StateFlags[kStateIndexEntriesValid] = 0;
        RebuildIndexEntryList(d.Doc);
        EXPECT_EQ(EditingState(d.Doc).IndexEntryList.front()->Text, xa);
    }
}

// In "cat scatter cat" the match at 0 is marked; the one inside "scatter" is no whole word, and
// the last is not the first in its paragraph. In "category cat" the word starts at 9, after eight
// letters and a blank. "cats" gives nothing, so two entries result.
TEST(IndexEntries, MarkAllFindsTheFirstWholeWordPerParagraph) {
    TIndexDoc d("cat scatter cat\\par category cat\\par cats\\par");
    const std::vector<std::u16string> texts = {u"cat"};
    const std::vector<std::u16string> instructions = {u"XE \"cat\""};
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdArgs(kCmdMarkAllIndexEntries, Ptr(&texts), Ptr(&instructions), 0); });
    RebuildIndexEntryList(d.Doc);
    ASSERT_EQ(EditingState(d.Doc).IndexEntryList.size(), 2u);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[0]).Start.Par, 0);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[0]).Start.Offset, 0);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[1]).Start.Par, 1);
    EXPECT_EQ(d.Doc.FieldRange(*EditingState(d.Doc).IndexEntryList[1]).Start.Offset, 9);
    // A second run finds the entries standing there and adds nothing.
    d.Doc.PerformCmdArgs(kCmdMarkAllIndexEntries, Ptr(&texts), Ptr(&instructions), 0);
    RebuildIndexEntryList(d.Doc);
    EXPECT_EQ(EditingState(d.Doc).IndexEntryList.size(), 2u);
}

// Covers a null argument, an instruction of another field type, a control character inside the
// entry text, and text and instruction lists of different lengths. The closing checks show that a
// refusal leaves neither a change in the model nor an operation to undo.
TEST(IndexEntries, BadArgumentsAreRefused) {
    TIndexDoc d("text\\par");
    const std::string before = d.Dump();
    const std::u16string notXe = u"PAGE";
    const std::u16string control = u"XE \"a\tb\"";
    const std::vector<std::u16string> one = {u"a"};
    const std::vector<std::u16string> none;
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdInsertIndexEntry, 0), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&notXe)), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&control)), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdMarkAllIndexEntries, Ptr(&one), Ptr(&none), 0), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdGenerateIndex, Ptr(&notXe)), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
    EXPECT_FALSE(d.Doc.CanUndo());
}

// ---- the pieces ----

TEST(IndexGeneration, EntryTextsPageRecordsAndPageNumbers) {
    // Colons separate levels, and empty levels are dropped wherever they stand, so a text of
    // colons alone comes out empty.
    EXPECT_EQ(IndexEntryText(u"::a::b:c::"), u"a:b:c");
    EXPECT_EQ(IndexEntryText(u":::"), u"");
    // The heading letter is the upper-case base letter, so an accented word is filed under the
    // plain one.
    EXPECT_EQ(IndexHeadingLetter(u"\u00e9mile"), u'E');
    EXPECT_EQ(IndexHeadingLetter(u"zebra"), u'Z');

    // Pages 3 and 3 merge; 3 and 5 stay; a range stays beside a page.
    std::vector<TIndexPageRecord> records;
    // Sorted by first and then last page, the input becomes (2,2), (2,2), (2,5), (4,4). The equal
    // pair collapses into the record with position 1, and the range 2 to 5 stays although it
    // starts on the same page, so three records remain.
    for (const auto& [first, last, position] : {std::tuple{4, 4, 0}, {2, 2, 1}, {2, 2, 2}, {2, 5, 3}}) {
        TIndexPageRecord r;
        r.First = first;
        r.Last = last;
        r.Position = position;
        records.push_back(r);
    }
    SortAndMergePageRecords(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Position, 1);
    EXPECT_EQ(records[1].Last, 5);
    EXPECT_EQ(records[2].First, 4);

    // A numbering that starts near the top of the 32-bit range.
    EXPECT_EQ(RestartedPageNumber(5, 10, 3), 12);
    EXPECT_EQ(RestartedPageNumber(100, INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(RestartedPageNumber(0, 0, INT32_MAX), INT32_MIN + 1);
}

// ---- generating ----

TEST(IndexGeneration, IndexIsSortedGroupedWithLettersAndEnds) {
    // Paragraphs 0 to 3 stand on pages 1 to 4, so an entry's page is its paragraph plus one.
    // Entries take no room in the text, so the offsets hold however many went in before.
    TIndexDoc d(kFourPages);
    d.Entry(0, 0, u"XE \"Zebra\"");
    d.Entry(0, 6, u"XE \"apple\"");
    d.Entry(1, 0, u"XE \"Apple:Green\"");
    d.Entry(2, 0, u"XE \"\u00c9mile\"");
    d.Entry(2, 6, u"XE \"Banana\" \\t \"See Fruit\"");
    // The \t text stands where the page number would, so this entry shows no page.
    d.Entry(3, 0, u"XE \"Zebra\" \\b");
    // Added after "Apple:Green" but standing on an earlier page. The sub-entries still come out by
    // text, Green before Red.
    d.Entry(0, 2, u"XE \"Apple:Red\"");
    d.Entry(1, 6, u"XE \"Zebra\"");
    d.Entry(1, 7, u"XE \"Zebra\"");  // same page as the one before: shown once
    d.CaretAt(4, 0);
    // With \h each new initial gets a heading paragraph. "apple" and "Apple" differ in case, so
    // they stay separate entries under one letter, and the accented E is filed between B and Z.
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\h \"A\""); });
    EXPECT_EQ(d.IndexText(),
              "A\n"
              "apple, 1\n"
              "Apple\n"
              "Green, 2\n"
              "Red, 1\n"
              "B\n"
              "Banana, See Fruit\n"
              "E\n"
              "\u00c9mile, 3\n"
              "Z\n"
              "Zebra, 1, 2, 4\n");
    const TDocRange range = d.Doc.FieldRange(*d.Index());
    EXPECT_EQ(d.StyleOf(range.Start.Par), "Index Heading");
    EXPECT_EQ(d.StyleOf(range.Start.Par + 1), "Index 1");
    // The first four paragraphs are the letter A, "apple", "Apple" and "Green", so the fourth is
    // the first one of the second level.
    EXPECT_EQ(d.StyleOf(range.Start.Par + 3), "Index 2");
    d.ExpectRoundTrip();

    // Regenerating in the index replaces it: one index, the same text.
    const std::string text = d.IndexText();
    // The caret is put inside the old index, which makes the command replace it. With \r the
    // sub-entries run on in the paragraph of their main entry, and without \h the letters
    // disappear.
    d.CaretAt(range.Start.Par + 2, 1);
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\r"); });
    EXPECT_EQ(d.IndexText(), "apple, 1\nApple: Green, 2; Red, 1\nBanana, See Fruit\n\u00c9mile, 3\nZebra, 1, 2, 4\n");
    d.CaretAt(d.Doc.FieldRange(*d.Index()).Start.Par, 0);
    d.Generate(u"INDEX \\h \"A\"");
    EXPECT_EQ(d.IndexText(), text);
}

// Page numbers on a tab: the level styles get one right tab at the text
// width with the leader of \y, and the index's paragraphs take it.
TEST(IndexGeneration, PageNumbersOnATabGetARightTabInTheLevelStyles) {
    TIndexDoc d(kFourPages);
    d.Entry(0, 0, u"XE \"Zebra\"");
    d.Entry(1, 0, u"XE \"Apple:Green\"");
    d.CaretAt(4, 0);
    // The empty \e separator puts a tab between text and page number. \y3 chooses the leader,
    // which is stored in the tab stop as 2.
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\e \"\" \\y3"); });
    EXPECT_EQ(d.IndexText(), "Apple\nGreen\t2\nZebra\t1\n");
    const int32_t width = PageNumberTabWidth(d.Doc, 0);
    // Guards the comparisons below: a width of nearly nothing could match a tab stop that was
    // never worked out.
    ASSERT_GT(width, 5000);
    auto expectRightTab = [&](int32_t table, const std::string& what) {
        const TTabTable* tabs = TabManager().Table(table);
        ASSERT_TRUE(tabs && tabs->Count == 1) << what;
        const TTabStop stop = UnpackTabStop(tabs->Stop(0));
        EXPECT_EQ(stop.Position, width) << what;
        EXPECT_EQ(stop.Alignment, kTabRight) << what;
        EXPECT_EQ(stop.Leader, 2) << what;
    };
    // The built-in index styles are numbered consecutively by level, and this index uses the first
    // two.
    for (const int32_t builtIn : {kStyleIndex1, kStyleIndex1 + 1}) {
        const int32_t style = d.Doc.Styles.IndexOfBuiltIn(builtIn);
        ASSERT_GE(style, 0);
        expectRightTab(d.Doc.Styles.Style(style)->ParFormat.TabTable, "style " + std::to_string(builtIn));
    }
    const TDocRange range = d.Doc.FieldRange(*d.Index());
    // The loop includes the paragraph in which the field ends, so the last line is checked for its
    // tab as well.
    for (int32_t p = range.Start.Par; p <= range.End.Par; ++p)
        expectRightTab(d.Doc.Par(p)->Format.TabTable, "paragraph " + std::to_string(p));
    d.ExpectRoundTrip();
}

// Columns: an empty paragraph ends the text before the index with a
// continuous section break, and the index lies in a section of its own
// with equal columns; regenerating replaces both.
TEST(IndexGeneration, ColumnsPutTheIndexInASectionOfItsOwn) {
    TIndexDoc d(kFourPages);
    d.Entry(0, 0, u"XE \"Zebra\"");
    d.Entry(1, 0, u"XE \"Apple\"");
    d.CaretAt(4, 0);
    const int32_t sections = d.Doc.Sections.Count;
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\c 2"); });
    // The leading line break is the empty paragraph that carries the section break. It belongs to
    // the field, so replacing the index takes it away too.
    EXPECT_EQ(d.IndexText(), "\nApple, 2\nZebra, 1\n");
    EXPECT_EQ(d.Doc.Sections.Count, sections + 2);
    TDocRange range = d.Doc.FieldRange(*d.Index());
    const TSection* before = d.Doc.SectionOfPar(range.Start.Par);
    const TSection* index = d.Doc.SectionOfPar(range.Start.Par + 1);
    ASSERT_TRUE(before && index);
    EXPECT_NE(before, index);
    EXPECT_EQ(before->Format.ColumnCount, 1);
    EXPECT_EQ(before->Format.BreakKind, kBreakContinuous);
    EXPECT_EQ(index->Format.ColumnCount, 2);
    EXPECT_EQ(index->Format.EqualColumns, 1);
    EXPECT_EQ(d.Doc.SectionOfPar(range.End.Par), index);
    d.ExpectRoundTrip();

    d.CaretAt(range.Start.Par + 1, 0);
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\c 3"); });
    EXPECT_EQ(d.IndexText(), "\nApple, 2\nZebra, 1\n");
    // The same count as after the first run shows that the old sections went with the old index
    // and did not pile up.
    EXPECT_EQ(d.Doc.Sections.Count, sections + 2);
    range = d.Doc.FieldRange(*d.Index());
    EXPECT_EQ(d.Doc.SectionOfPar(range.Start.Par + 1)->Format.ColumnCount, 3);
}

TEST(IndexGeneration, RangesFromBookmarksTypesAndErrors) {
    TIndexDoc d(
            std::string("\\pard one {\\*\\bkmkstart Span}two\\par\\pard\\pagebb three\\par\\pard\\pagebb "
                        "four{\\*\\bkmkend Span}\\par\\pard\\pagebb five\\par\\pard\\par"));
    // The bookmark runs from page 1 to page 3, so this entry lists 1-3, and the plain entry of the
    // same text on page 4 follows it. A bookmark that does not exist puts an error text with the
    // entry's page into the index and does not stop the command.
    d.Entry(0, 0, u"XE \"Span\" \\r \"Span\"");
    d.Entry(3, 0, u"XE \"Span\"");
    d.Entry(1, 0, u"XE \"Lost\" \\r \"Nowhere\"");
    // An entry of type "i." appears in an index without \f, whereas one of type "x" is left out.
    d.Entry(1, 2, u"XE \"Typed\" \\f \"i.\"");
    d.Entry(1, 3, u"XE \"Other\" \\f \"x\"");
    d.CaretAt(4, 0);
    d.Generate(u"INDEX");
    EXPECT_EQ(d.IndexText(), "Lost, Error: invalid bookmark \"Nowhere\" in entry on page 2!\nSpan, 1-3, 4\nTyped, 2\n");
    d.CaretAt(d.Doc.FieldRange(*d.Index()).Start.Par, 0);
    // The letter is given in upper case and still finds the entry of type "x", so types are
    // compared without regard to case.
    d.Generate(u"INDEX \\f \"X\"");
    EXPECT_EQ(d.IndexText(), "Other, 2\n");
}

TEST(IndexGeneration, PageNumbersFollowTheSectionNumbering) {
    TIndexDoc d("\\pard one\\par\\pard\\pagebb two\\par\\pard\\par");
    d.Doc.RebuildSectionIndex();
    // Page 1 gets 2147483646 and page 2 the largest 32-bit number, so the numbering runs right up
    // to its limit without wrapping.
    d.Doc.FirstSection()->PageNumberStart = INT32_MAX - 1;
    d.Doc.FirstSection()->PageNumberFormat = 0;
    d.Entry(0, 0, u"XE \"One\"");
    d.Entry(1, 0, u"XE \"Two\"");
    d.CaretAt(2, 0);
    d.Generate(u"INDEX");
    EXPECT_EQ(d.IndexText(), "One, 2147483646\nTwo, 2147483647\n");
}

TEST(IndexGeneration, BadEntriesAndNoEntries) {
    TIndexDoc d("\\pard text\\par\\pard\\par");
    d.CaretAt(1, 0);
    // The unknown switch and the unclosed quote do not stop the command. An index is made even
    // without entries, with a line that says so.
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX \\c 9 \\q \"unbalanced"); });
    // Four columns at most, in a section after an empty paragraph.
    EXPECT_EQ(d.IndexText(), "\nNo index entries found.\n");
    EXPECT_EQ(d.Doc.SectionOfPar(d.Doc.FieldRange(*d.Index()).Start.Par + 1)->Format.ColumnCount, 4);
    d.Doc.Undo();
    // Seven entries go in and three come out. The unclosed empty text, the colons alone, the
    // switches without a text and the bare XE give no entry text and are skipped. A \r without a
    // bookmark name is ignored, so "a::b" lists its own page.
    for (const char16_t* xe : {u"XE \"", u"XE \":::\"", u"XE \\q \\w", u"XE \"Open \\b", u"XE \"a::b\" \\r",
                               u"XE \"\\\"quoted\\\"\" \\zz \"x\"", u"XE"})
        d.Entry(0, 1, xe);
    d.CaretAt(1, 0);
    d.Generate(u"INDEX \\e \"\" \\z 1033 \\y");
    // "a::b" is a sub-entry b of a; an unclosed quote runs to the end; "\\zz"
    // is no switch, so "x", the last argument, is the entry.
    EXPECT_EQ(d.IndexText(), "a\nb\t1\nOpen \\b\t1\nx\t1\n");
}

TEST(IndexGeneration, AnIndexEndingTheDocumentIsReplaced) {
    TIndexDoc d("\\pard one\\par{\\field{\\*\\fldinst INDEX}{\\fldrslt\\pard old\\par\\pard older}}");
    // The field read from the file ends with the document, with no paragraph behind it. The
    // replacement therefore has no text after it to stop at, and "one" before it must survive.
    ASSERT_NE(d.Index(), nullptr);
    d.Entry(0, 0, u"XE \"One\"");
    d.CaretAt(d.Doc.FieldRange(*d.Index()).Start.Par, 1);
    d.PerformAndCheckUndo([&] { d.Generate(u"INDEX"); });
    EXPECT_EQ(d.IndexText(), "One, 1\n");
    EXPECT_EQ(TextBetween(d.Doc, ParRange(d.Doc, 0), 0).substr(0, 3), u"one");
    d.ExpectRoundTrip();
}

TEST(IndexGeneration, FiftyThousandEntries) {
    // A thousand texts, fifty entries each, over twenty paragraphs.
    std::string body;
    for (int32_t p = 0; p < 20; ++p) {
        body += "\\pard ";
        for (int32_t k = 0; k < 2500; ++k) {
            // 7919 has no factor in common with 1000, so each run of 1000 consecutive numbers
            // yields every n once. Over 50000 entries each text thus occurs fifty times,
            // scattered. The largest product, 49999 * 7919, stays below the 32-bit limit.
            const int32_t n = (p * 2500 + k) * 7919 % 1000;
            body += "{\\field{\\*\\fldinst XE \"w" + std::to_string(n) + ":s" + std::to_string(n % 3) + "\"}}";
        }
        body += "x\\par";
    }
    TIndexDoc d(body + "\\pard\\par");
    d.CaretAt(20, 0);
    d.Generate(u"INDEX");
    const std::string text = d.IndexText();
    // w0 (its sub-entry s0), w1 (s1), ... sorted as text: w0, w1, w10, w100.
    EXPECT_EQ(text.substr(0, 30), "w0\ns0, 1\nw1\ns1, 1\nw10\ns1, 1\nw1");
    // Each of the thousand texts gives one line for itself and one for its single sub-entry, since
    // n fixes n % 3.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2000);
}

}  // namespace
}  // namespace vlx
