/*
 * Checks the counts of words, characters, sentences, paragraphs, pages, notes, tables and
 * pictures, and the message built from them. Documents are put together from text and escape
 * items, then counted whole or, when a selection exists, only within it. A normal count lays the
 * document out to get its pages; with the background state set it leaves that out.
 */
#include "document/statistics.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/shape.h"
#include "editing/document_statistics.h"
#include "foundation/unicode.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::Esc;
using test::Txt;
using testing_support::P;

test::TItem Special(TSpecialChar kind) { return Esc(kEscSpecialChar, int32_t(kind)); }

struct TCountCase {
    std::vector<test::TItem> Items;
    int32_t Words;
    int32_t WithSpaces;
    int32_t WithoutSpaces;
    int32_t Sentences;
};

TEST(Statistics, CountsTextAsSpecified) {
    // The numbers are words, characters with spaces, characters without spaces, and sentences. A
    // lone comma is no word but counts as a character. A tab counts in neither character total, a
    // non-breaking space only in the first. The stops inside the web address end no sentence.
    const TCountCase cases[] = {
            {{}, 0, 0, 0, 0},
            {{Txt(u"a , b")}, 2, 5, 3, 1},
            {{Txt(u"Hello world. Bye now.")}, 4, 21, 18, 2},
            {{Txt(u"12 34. 56!")}, 3, 10, 8, 0},  // no letter: no sentence
            {{Txt(u"a"), Special(kCharTab), Txt(u"b")}, 2, 2, 2, 1},
            {{Txt(u"a"), Special(kCharNonBreakingSpace), Txt(u"b")}, 2, 3, 2, 1},
            {{Txt(u"co"), Special(kCharOptionalHyphen), Txt(u"op"), Special(kCharNonBreakingHyphen), Txt(u"x")},
             2,
             6,
             6,
             1},
            {{Txt(u"Visit www.example.com now.")}, 3, 26, 24, 1},
    };
    for (const TCountCase& c : cases) {
        test::TCaretDoc t;
        t.Add(c.Items);
        DocStatistics s;
        t.Doc.Statistics(false, s);
        // The pointer difference prints the index of the failing case.
        EXPECT_EQ(s.Words, c.Words) << &c - cases;
        EXPECT_EQ(s.CharsWithSpaces, c.WithSpaces) << &c - cases;
        EXPECT_EQ(s.CharsWithoutSpaces, c.WithoutSpaces) << &c - cases;
        EXPECT_EQ(s.Sentences, c.Sentences) << &c - cases;
        EXPECT_EQ(s.Paragraphs, 1);
        EXPECT_EQ(s.Lines, 1);
        EXPECT_EQ(s.Pages, 1);
    }
}

TEST(Statistics, AnEmptyDocument) {
    TDoc doc;
    doc.InitNewDocument();
    DocStatistics s;
    doc.Statistics(false, s);
    EXPECT_EQ(s.Words, 0);
    EXPECT_EQ(s.CharsWithSpaces, 0);
    EXPECT_EQ(s.Paragraphs, 1);
    EXPECT_EQ(s.Pages, 1);
    EXPECT_EQ(s.Format, kFormatRtf);
    // No explicit pagination took place: the count itself did it.
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_EQ(doc.PageCount(), 1);
}

TEST(Statistics, TwoRangesInsideOneWordCountItOnce) {
    test::TCaretDoc t;
    t.Text(u"hello there");
    t.Doc.SelectRange(0, 1, kSelectAddToKept, 2, 0);
    // Keeps the first range so that the next selection joins it instead of replacing it.
    t.Doc.KeepSelectionRanges();
    t.Doc.SelectRange(0, 3, kSelectAddToKept, 4, 0);
    ASSERT_EQ(t.Doc.Selection->Count(), 2);
    DocStatistics s;
    t.Doc.Statistics(false, s);
    // Both ranges lie in "hello"; counting each range on its own would give 2.
    EXPECT_EQ(s.Words, 1);
    EXPECT_EQ(s.CharsWithSpaces, 2);
    EXPECT_EQ(s.Paragraphs, 1);
}

TEST(Statistics, TablesNotesAndPictures) {
    TShape picture;
    test::TCaretDoc t;
    TField& text1 = t.Field(kFieldNoteText);
    TField& text2 = t.Field(kFieldNoteText);
    // Makes this note an endnote; text1 keeps the default and counts as a footnote.
    text2.NoteKind = 1;
    TField& mark1 = t.Field(kFieldNoteMark);
    TField& mark2 = t.Field(kFieldNoteMark);
    // The link ties each mark in the main text to its note text.
    mark1.Linked = &text1;
    mark2.Linked = &text2;
    t.Add({Txt(u"a"), t.Start(mark1), Txt(u"1"), t.End(mark1), Txt(u" b"), t.Start(mark2), Txt(u"2"), t.End(mark2),
           Esc(kEscObject, picture.Handle)});
    t.Table(2, 2);
    TPar* note = t.Doc.AddPar(kStoryFootnotes);
    test::Fill(*note, {t.Start(text1), Txt(u"one"), test::EndMark(), t.End(text1)});
    note = t.Doc.AddPar(kStoryEndnotes);
    test::Fill(*note, {t.Start(text2), Txt(u"two"), test::EndMark(), t.End(text2)});
    DocStatistics s;
    t.Doc.Statistics(false, s);
    EXPECT_EQ(s.Footnotes, 1);
    EXPECT_EQ(s.Endnotes, 1);
    EXPECT_EQ(s.Pictures, 1);
    EXPECT_EQ(s.Tables, 1);
    // One opening paragraph, four table cells and two notes.
    EXPECT_EQ(s.Paragraphs, 1 + 4 + 2);  // end-of-row paragraphs are not paragraphs
    // Two cells of the table: still one table.
    t.Doc.SelectRange(1, 0, 0, 5, 2);
    t.Doc.Statistics(false, s);
    EXPECT_EQ(s.Tables, 1);
    EXPECT_EQ(s.Paragraphs, 2);
    EXPECT_EQ(s.Words, 2);
}

TEST(Statistics, TheBackgroundCountCountsWordsOnly) {
    test::TCaretDoc t;
    t.Text(u"One two. Three.");
    // The state lasts as long as this object. Words and characters are then counted, while
    // sentences, paragraphs and pages stay 0.
    TStateFlag background(t.Doc, kStateStatisticsBackground);
    DocStatistics s;
    t.Doc.Statistics(false, s);
    EXPECT_EQ(s.Words, 3);
    EXPECT_EQ(s.CharsWithSpaces, 15);
    EXPECT_EQ(s.Sentences, 0);
    EXPECT_EQ(s.Paragraphs, 0);
    EXPECT_EQ(s.Pages, 0);
    // Still 0, so the background count triggered no layout.
    EXPECT_EQ(t.Doc.PageCount(), 0);
}

TEST(Statistics, TheWordCountMessage) {
    test::TCaretDoc t;
    t.Text(u"Hello world. Bye now.");
    std::u16string caption;
    std::u16string text = StatisticsMessage(t.Doc, &caption);
    EXPECT_EQ(caption, u"Document Statistics");
    EXPECT_NE(text.find(u"Pages: 1\rWords: 4\rSentences: 2\r"), std::u16string::npos) << Utf16ToUtf8(text);
    // The match stops before the creation time, which differs from run to run.
    EXPECT_NE(text.find(u"File size: (unsaved document)\rFormat: Rich Text Format\r\rCreated: "), std::u16string::npos)
            << Utf16ToUtf8(text);
    t.Doc.SelectRange(0, 0, 0, 5, 0);
    text = StatisticsMessage(t.Doc, &caption);
    EXPECT_EQ(caption, u"Selection Statistics");
    // rfind with position 0 can only match at the start, so this tests how the message begins.
    EXPECT_EQ(text.rfind(u"Selected fragments: 1\rPages: 1\rWords: 1\r", 0), 0u) << Utf16ToUtf8(text);
}

}  // namespace
}  // namespace vlx
