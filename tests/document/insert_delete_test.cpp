/*
 * Checks that inserting and deleting content changes exactly what it should and can be taken back.
 * A test builds a small document with a list item, a table row and a footnote, runs an edit inside
 * InOperation so that it can be undone as one step, and then looks at paragraphs, formats, caret
 * or selection. Fingerprints taken before and after an edit are compared again after Undo and
 * Redo, and after refused edits, which must leave no trace. Positions are paragraph and offset,
 * and a paragraph's length includes its closing mark.
 */
#include "document/insert_delete.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/operations.h"
#include "graphics/font_manager.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Bytes;
using test::InOperation;

using test::Fingerprint;
using test::TUndoDoc;

// The carriage return and line feed together make one paragraph break and the lone line feed
// another, so two paragraphs are added. The returned end is behind "three", at offset 5 of
// paragraph 2.
TEST(InsertDelete, InsertedTextIsUndoneAndRedoneExactly) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = Fingerprint(doc, u.List.get());
    const int32_t pars = doc.Pars.Count;
    TDocPos end;
    InOperation(doc, [&] { end = InsertText(doc, Bytes(u"one\r\ntwo\nthree"), TDocPos{0, 3, 0, 0}, 0); });
    EXPECT_EQ(doc.Pars.Count, pars + 2);
    EXPECT_EQ(end.Par, 2);
    EXPECT_EQ(end.Offset, 5);
    EXPECT_EQ(doc.Caret.Par, 2);
    // The caret is set in the document and also in the post actions of the operation, and the two
    // have to agree.
    EXPECT_EQ(doc.CurrentPostActions().Caret.Par, 2);
    const std::string after = Fingerprint(doc, u.List.get());
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    doc.Redo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), after);
}

TEST(InsertDelete, InsertedTextTakesTheTypingFormatAndTheFollowingTextKeepsItsOwn) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    // Only the typing format is made italic, so italic found in the document later can come only
    // from the inserted text.
    doc.TypingFormat[kCharItalic] = 1;
    // Behind position 6 stands the bold "world".
    InOperation(doc, [&] { InsertText(doc, Bytes(u"new "), TDocPos{0, 6, 0, 0}, 0); });
    TCharFormat f;
    const TMemory& text = *doc.Par(0)->Text;
    // "new " fills offsets 6 to 10, so 7 lies inside the inserted text and 11 lies one character
    // into "world".
    CharFormatAtOffset(text, PosBoundary(text, 7), f);
    EXPECT_EQ(f[kCharItalic], 1);
    CharFormatAtOffset(text, PosBoundary(text, 11), f);
    EXPECT_EQ(f[kCharItalic], 0);
    EXPECT_EQ(f[kCharBold], 1);
}

TEST(InsertDelete, InsertedContentCanBeSelected) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    test::TStream s;
    s.Text(u"ab").ParEnd().Break().Text(u"cd");
    // The last argument is the number of paragraph ends in the stream, one here; a wrong count is
    // refused, as a later test shows.
    InOperation(doc, [&] { InsertContent(doc, s.Bytes, TDocPos{1, 2, 0, 0}, kInsertSelect, kStoryMain, 1); });
    // The new selection is read from the post actions. It runs from the insertion point {1, 2} to
    // {2, 2}, behind "cd" in the paragraph that the break created.
    const TCompoundFragment& sel = *doc.CurrentPostActions().Selection;
    ASSERT_EQ(sel.Count(), 1);
    const TDocRange& r = *sel.GetRange(0);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.Start.Offset, 2);
    EXPECT_EQ(r.End.Par, 2);
    EXPECT_EQ(r.End.Offset, 2);
}

TEST(InsertDelete, DeletionAcrossParagraphsUndoesExactly) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = Fingerprint(doc, u.List.get());
    const int32_t pars = doc.Pars.Count;
    bool deleted = false;
    // The range takes in the mark of paragraph 0, so what is left of paragraph 1 joins it: one
    // paragraph fewer, and the caret where the range started.
    InOperation(doc, [&] { deleted = doc.DeleteRange(TDocPos{0, 3, 0, 0}, 0, TDocPos{1, 7, 0, 0}); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(doc.Pars.Count, pars - 1);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 3);
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
}

TEST(InsertDelete, DeletingTheParagraphMarkJoinsWithTheNext) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t pars = doc.Pars.Count;
    const int32_t len = doc.Par(0)->Length;
    // The mark is the last unit of the paragraph, so the range from len - 1 to len covers it and
    // nothing else.
    InOperation(doc, [&] { DeleteRange(doc, TDocPos{0, len - 1, 0, 0}, 0, TDocPos{0, len, 0, 0}); });
    EXPECT_EQ(doc.Pars.Count, pars - 1);
    // The story's last paragraph keeps its mark.
    const int32_t last = doc.StoryLastPar(kStoryMain);
    const int32_t lastLen = doc.Par(last)->Length;
    InOperation(doc, [&] { DeleteRange(doc, TDocPos{last, 0, 0, 0}, 0, TDocPos{last, lastLen, 0, 0}); });
    EXPECT_EQ(doc.Par(last)->Length, 1);
    // The mark that stays keeps the paragraph in the main story; without it, its text would run
    // into the story that follows.
    EXPECT_EQ(doc.StoryOfPar(last), kStoryMain);
}

// Paragraph 5 is a list item and 6 is not. A start at offset 2 leaves text of the list item, so
// the joined paragraph stays listed. A start at offset 0 leaves none, and the format of paragraph
// 6 wins, as it does from offset 2 with kDeleteKeepLastFormat.
TEST(InsertDelete, TheJoinedParagraphTakesTheFormatOfWhereTheRangeStarts) {
    struct TCase {
        int32_t startOffset;
        int32_t flags;
        bool listed;  // the joined paragraph is the list item's
    } cases[] = {{2, 0, true}, {0, 0, false}, {2, kDeleteKeepLastFormat, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.startOffset);
        TUndoDoc u;
        TDoc& doc = *u.Doc;
        const std::string before = Fingerprint(doc, u.List.get());
        ASSERT_NE(doc.Par(5)->Format.List, 0);
        ASSERT_EQ(doc.Par(6)->Format.List, 0);
        InOperation(doc, [&] { DeleteRange(doc, TDocPos{5, c.startOffset, 0, 0}, c.flags, TDocPos{6, 1, 0, 0}); });
        EXPECT_EQ(doc.Par(5)->Format.List != 0, c.listed);
        doc.Undo();
        EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    }
}

TEST(InsertDelete, InsertThenDeleteThenUndoBoth) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = Fingerprint(doc, u.List.get());
    TDocPos end;
    InOperation(doc, [&] { end = InsertText(doc, Bytes(u"A\rB"), TDocPos{1, 2, 0, 0}, 0); });
    const std::string inserted = Fingerprint(doc, u.List.get());
    // The range starts in old text and ends at the returned end of the insertion, so this deletion
    // removes old and new text together. The two Undo calls must then pass back through the state
    // between the edits.
    InOperation(doc, [&] { DeleteRange(doc, TDocPos{0, 4, 0, 0}, 0, end); });
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), inserted);
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
}

TEST(InsertDelete, BadRangesAreRefusedAndChangeNothing) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t cellPar = 7;  // "cell text" and its cell mark; 8 ends the row
    ASSERT_TRUE(IsTablePar(doc, cellPar));
    ASSERT_TRUE(IsRowEndPar(doc, 8));
    const int32_t footnote = doc.StoryFirstPar(kStoryFootnotes);
    // Paragraph numbers run from 0 to n - 1, so n is the first one behind the document.
    const int32_t n = doc.Pars.Count;
    // Each case breaks one rule. "cell text" has nine characters, so offsets 9 to 10 in that cell
    // hold just its mark, which may not be deleted by itself.
    struct TCase {
        const char* what;
        TDocPos start, end;
    } cases[] = {
            {"start before the document", {-1, 0, 0, 0}, {0, 2, 0, 0}},
            {"start behind the document", {n, 1, 0, 0}, {n, 2, 0, 0}},
            {"offset behind the paragraph", {0, 2, 0, 0}, {0, 500, 0, 0}},
            {"end before start", {1, 4, 0, 0}, {1, 2, 0, 0}},
            {"across stories", {9, 2, 0, 0}, {footnote, 1, 0, 0}},
            {"from inside a paragraph into a table", {6, 1, 0, 0}, {cellPar, 2, 0, 0}},
            {"the cell mark alone", {cellPar, 9, 0, 0}, {cellPar, 10, 0, 0}},
    };
    const std::string before = Fingerprint(doc, u.List.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(InOperation(doc, [&] { DeleteRange(doc, c.start, 0, c.end); }), EEditRefused);
        EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    }
    // A refused deletion must not leave even an empty step to undo.
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_THROW(InsertText(doc, Bytes(u"x"), TDocPos{n, 0, 0, 0}, 0), EEditRefused);
    EXPECT_THROW(InsertText(doc, Bytes(u"x"), TDocPos{0, 500, 0, 0}, 0), EEditRefused);
    EXPECT_THROW(InsertText(doc, Bytes(u"x"), TDocPos{8, 0, 0, 0}, 0), EEditRefused);  // a row's end
    test::TStream damaged;
    // Valid text comes before the damaged code, so the fingerprint at the end also shows that no
    // "a" was inserted before the error was found.
    damaged.Text(u"a").Code(40, 0);
    EXPECT_THROW(InsertContent(doc, damaged.Bytes, TDocPos{0, 1, 0, 0}, 0, kStoryMain, 0), Exception);
    test::TStream twoPars;
    twoPars.Text(u"a").ParEnd().Break();
    // Here the count of one paragraph end is right but the position is not in the footnotes; in
    // the next call the story is right and the count is wrong.
    EXPECT_THROW(InsertContent(doc, twoPars.Bytes, TDocPos{0, 1, 0, 0}, 0, kStoryFootnotes, 1), EEditRefused);
    EXPECT_THROW(InsertContent(doc, twoPars.Bytes, TDocPos{0, 1, 0, 0}, 0, kStoryMain, 0), EEditRefused);
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
}

// Whole paragraphs put in front of the markers at a paragraph's start leave
// those markers with that paragraph's text; anything else is refused.
TEST(InsertDelete, WholeParagraphsGoInFrontOfTheMarkersAtAParagraphsStart) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t note = doc.StoryFirstPar(kStoryFootnotes);
    const int32_t block = int32_t(u.NoteText->Handle);
    // The field start marker must stand at offset 0 for the test to mean anything, since the
    // insertion goes to that same place.
    ASSERT_EQ(EscapePosition(*doc.Par(note), kEscFieldStart, block), 0);
    const std::string before = Fingerprint(doc, u.List.get());
    test::TStream whole;
    whole.Text(u"New").ParEnd().Break();
    test::TStream partial;
    partial.Text(u"a").ParEnd().Break().Text(u"b");
    auto insert = [&](const test::TStream& s, int32_t offset) {
        InOperation(doc, [&] {
            InsertContent(doc, s.Bytes, TDocPos{note, offset, 0, 0}, kInsertInFrontOfMarkers, kStoryFootnotes, 1);
        });
    };
    // The first call is refused because offset 1 is not the paragraph's start, the second because
    // "b" follows the last paragraph end and would have to join the marked paragraph.
    EXPECT_THROW(insert(whole, 1), EEditRefused);
    EXPECT_THROW(insert(partial, 0), EEditRefused);
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    insert(whole, 0);
    const std::string after = Fingerprint(doc, u.List.get());
    auto check = [&] {
        EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], 3);
        // "New" and its mark make a length of 4. The marker is no longer found here (-1) and
        // stands at the start of the next paragraph instead.
        EXPECT_EQ(doc.Par(note)->Length, 4);
        EXPECT_EQ(EscapePosition(*doc.Par(note), kEscFieldStart, block), -1);
        EXPECT_EQ(EscapePosition(*doc.Par(note + 1), kEscFieldStart, block), 0);
    };
    check();
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    doc.Redo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), after);
    check();
}

TEST(InsertDelete, WholeTableRowsAreDeletedAndComeBack) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = Fingerprint(doc, u.List.get());
    const int32_t rows = doc.TableRows.Count;
    // Paragraphs 7 and 8 are the row's only cell and its row end. The range ends at the start of
    // 9, so it covers the row exactly, and afterwards number 7 belongs to the text that followed
    // it.
    InOperation(doc, [&] { DeleteRange(doc, TDocPos{7, 0, 0, 0}, 0, TDocPos{9, 0, 0, 0}); });
    EXPECT_FALSE(IsTablePar(doc, 7));
    EXPECT_EQ(doc.TableRows.Count, rows - 1);
    doc.Undo();
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
}

TEST(InsertDelete, SectionMarkersCountOnlyFromTheProgramAndWhole) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t sections = doc.Sections.Count;
    // Page break, U+0000 and a break-kind byte from outside text: a page
    // break; the zero unit is dropped and the odd byte ignored.
    std::vector<uint8_t> marker = Bytes(std::u16string(u"a\x000C\x0000", 3));
    // A section marker is a page break unit, a zero unit and a single byte for the kind, so the
    // data ends on an odd byte count.
    marker.push_back(2);
    const int32_t len = doc.Par(0)->Length;
    InOperation(doc, [&] { InsertText(doc, marker, TDocPos{0, 0, 0, 0}, 0); });
    EXPECT_EQ(doc.Sections.Count, sections);
    // Only "a" and the page break add to the length.
    EXPECT_EQ(doc.Par(0)->Length, len + 2);
    // From the program: a marker cut short is a page break; an unknown
    // kind is refused.
    std::vector<uint8_t> shortMarker = Bytes(std::u16string(u"\x000C\x0000", 2));
    InOperation(doc, [&] { InsertText(doc, shortMarker, TDocPos{0, 0, 0, 0}, 0, kTextSectionMarkers); });
    EXPECT_EQ(doc.Par(0)->Length, len + 3);
    std::vector<uint8_t> badKind = shortMarker;
    badKind.push_back(77);
    // With the flag set, the kind byte is read: 77 is refused, where the same bytes without the
    // flag would be taken as outside text.
    EXPECT_THROW(InsertText(doc, badKind, TDocPos{0, 0, 0, 0}, 0, kTextSectionMarkers), EEditRefused);
    EXPECT_EQ(doc.Sections.Count, sections);
}

TEST(InsertDelete, CharactersTheTypingFontLacksTakeAFontThatHasThem) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    TRegFont* typingFont = FontManager().FindRegFont(u"Vlx Insert Typing Face", 0);
    TRegFont* fallback = FontManager().FindRegFont(u"Vlx Insert Fallback Face", 0);
    ASSERT_TRUE(typingFont && fallback);
    // Both fonts have "a", but only the fallback has U+A500 and only the typing font has "b". So
    // the first character shows that the typing font is kept where it can be, and the third that
    // the text returns to it after the fallback.
    typingFont->SetCoverage({U'a', U'b'});
    fallback->SetCoverage({U'a', U'\uA500'});
    doc.TypingFormat[kCharFont] = int32_t(typingFont->Handle);
    InOperation(doc, [&] { InsertText(doc, Bytes(u"a\uA500b"), TDocPos{0, 0, 0, 0}, 0); });
    const TMemory& text = *doc.Par(0)->Text;
    TCharFormat f;
    struct {
        int32_t pos;
        TRegFont* font;
    } expected[] = {{0, typingFont}, {1, fallback}, {2, typingFont}};
    for (const auto& e : expected) {
        // Each run is one character long, so the boundary behind a character may already belong to
        // the next run. Going back 2 bytes, one UTF-16 unit, lands on the character itself.
        CharFormatAtOffset(text, PosBoundary(text, e.pos + 1) - 2, f);
        EXPECT_EQ(f[kCharFont], int32_t(e.font->Handle)) << e.pos;
    }
    // The text behind keeps its font.
    CharFormatAtOffset(text, PosBoundary(text, 4), f);
    EXPECT_EQ(f[kCharFont], DefaultCharFormat()[kCharFont]);
    // Registered fonts live as long as the program: leave them as found.
    typingFont->CoverageKnown = fallback->CoverageKnown = false;
}

TEST(InsertDelete, ControlCharactersBecomeSpecialCharactersOrGo) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t len = doc.Par(0)->Length;
    // Tab, line break, and 29, 30 and 1 that a stream reserves: dropped.
    InOperation(doc, [&] {
        // Of the five characters only the tab and the line break are kept, so the paragraph grows
        // by 2.
        InsertText(doc, Bytes(std::u16string(u"\t\x000B\x001D\x001E\x0001", 5)), TDocPos{0, 1, 0, 0}, 0);
    });
    EXPECT_EQ(doc.Par(0)->Length, len + 2);
    // Nothing to insert changes nothing.
    EXPECT_NO_THROW(InsertText(doc, Bytes(std::u16string(u"\x0001", 1)), TDocPos{0, 1, 0, 0}, 0));
    // Text whose every character is dropped counts as nothing to insert, not as an error, and the
    // length stays as the first insertion left it.
    EXPECT_EQ(doc.Par(0)->Length, len + 2);
}

}  // namespace
}  // namespace vlx
