#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/char_classes.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::EndMark;
using test::Esc;
using test::Fill;
using test::Txt;

class NotesAndWordsTest : public testing::Test {
protected:
    NotesAndWordsTest() { test::ClearStories(Doc); }
    TPar* Add(const std::vector<test::TItem>& items) {
        TPar* par = Doc.AddPar(kStoryMain);
        Fill(*par, items);
        return par;
    }

    TDoc Doc;
};

TEST_F(NotesAndWordsTest, NoteMarksAreNumberedInOrder) {
    // Note texts in later paragraphs, one footnote text and one endnote text.
    TField footText(kFieldNoteText, 0);
    TField endText(kFieldNoteText, 0);
    endText.NoteKind = 1;
    TField first(kFieldNoteMark, 0);
    TField custom(kFieldNoteMark, 0);
    TField second(kFieldNoteMark, 0);
    TField endMark(kFieldNoteMark, 0);
    first.FieldFlags = second.FieldFlags = endMark.FieldFlags = 1;
    custom.MarkText = u"*";
    first.Linked = custom.Linked = second.Linked = &footText;
    endMark.Linked = &endText;
    TPar* body = Add({Txt(u"a"), Esc(kEscFieldStart, first.Handle), Txt(u"x"), Esc(kEscFieldEnd, first.Handle),
                      Esc(kEscFieldStart, custom.Handle), Txt(u"*"), Esc(kEscFieldEnd, custom.Handle),
                      Esc(kEscFieldStart, endMark.Handle), Txt(u"y"), Esc(kEscFieldEnd, endMark.Handle),
                      Esc(kEscFieldStart, second.Handle), Txt(u"z"), Esc(kEscFieldEnd, second.Handle), EndMark()});
    TPar* note = Add({Txt(u"note"), EndMark()});
    note->Flags |= kParLaidOut | kParRunsResolved;
    MakeParRange(1, 0, 5, footText.Range);
    MakeParRange(1, 0, 5, endText.Range);

    int32_t footnotes = 1;
    int32_t endnotes = 1;
    EXPECT_TRUE(body->NumberNoteMarks(0, footnotes, endnotes));
    EXPECT_EQ(first.MarkText, u"1");
    EXPECT_EQ(custom.Number, 1);  // the counter less one; it does not count
    EXPECT_EQ(second.MarkText, u"2");
    EXPECT_EQ(endMark.MarkText, u"i");  // endnotes in lower-case roman by default
    EXPECT_EQ(footnotes, 3);
    EXPECT_EQ(endnotes, 2);
    EXPECT_EQ(note->Flags & (kParLaidOut | kParRunsResolved), 0);  // the note text is laid out again

    // The same numbers again change nothing.
    footnotes = 1;
    endnotes = 1;
    note->Flags |= kParLaidOut;
    EXPECT_FALSE(body->NumberNoteMarks(0, footnotes, endnotes));
    EXPECT_NE(note->Flags & kParLaidOut, 0);

    // In the symbol style.
    Doc.SectionOfPar(0)->FootnoteSettings.NumberFormat = 9;
    footnotes = 5;
    EXPECT_TRUE(body->NumberNoteMarks(0, footnotes, endnotes));
    EXPECT_EQ(first.MarkText, u"**");
    EXPECT_EQ(second.MarkText, u"\x2020\x2020");
}

TEST_F(NotesAndWordsTest, NumberStyles) {
    const struct {
        int32_t n, style;
        std::u16string text;
    } cases[] = {
            {12, 0, u"12"}, {4, 1, u"IV"}, {9, 2, u"ix"},           {3, 3, u"C"},
            {28, 4, u"bb"}, {1, 9, u"*"},  {6, 9, u"\x2020\x2020"}, {8, 9, u"\x00A7\x00A7"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        FormatNumberInStyle(c.n, c.style, text);
        EXPECT_EQ(text, c.text) << c.n << " " << c.style;
    }
}

TEST_F(NotesAndWordsTest, NoteTextTakesTheCustomMark) {
    TField noteText(kFieldNoteText, 0);
    TField mark(kFieldNoteMark, 0);
    mark.MarkText = u"\x2020";
    noteText.Linked = &mark;
    TField shown(kFieldNoteNumber, 0);
    shown.MarkText = u"1";
    Add({Txt(u"body"), EndMark()});
    TPar* note = Add({Esc(kEscFieldStart, noteText.Handle), Esc(kEscFieldStart, shown.Handle),
                      Esc(kEscSpecialChar, int32_t(kCharNoteNumber)), Esc(kEscFieldEnd, shown.Handle), Txt(u" text"),
                      Esc(kEscFieldEnd, noteText.Handle), EndMark()});
    Doc.Fields.Add(&noteText);
    Doc.Fields.Add(&shown);
    EXPECT_TRUE(note->SyncNoteTextMark());
    EXPECT_EQ(shown.MarkText, u"\x2020");
    EXPECT_FALSE(note->SyncNoteTextMark());
    // An automatically numbered mark keeps the numbers of the numbering.
    mark.FieldFlags = 1;
    mark.MarkText = u"3";
    EXPECT_FALSE(note->SyncNoteTextMark());
    EXPECT_EQ(shown.MarkText, u"\x2020");
}

TEST_F(NotesAndWordsTest, WordBreaks) {
    // English, then French.
    TPar* par = Add({Txt(u"it's"), Esc(kCharLanguage, 1036), Txt(u"l'eau"), EndMark()});
    EXPECT_TRUE(par->IsWordBreakAt(u' ', 0));
    EXPECT_FALSE(par->IsWordBreakAt(u'a', 0));
    // With apostrophes as word characters, only French and Italian text
    // splits at them.
    SetApostropheClass(kWordCharClass);
    EXPECT_FALSE(par->IsWordBreakAt(u'\'', 2));
    EXPECT_TRUE(par->IsWordBreakAt(u'\'', 5));
    EXPECT_TRUE(par->IsWordBreakAt(0x2019, 5));
    ResetWordClasses();
}

// Items of the word index: text -> (start, end, number, phrase).
using TEntries = std::map<std::string, std::tuple<int32_t, int32_t, bool, bool>>;

TEntries EntriesOf(const TPar& par, int32_t stamp) {
    TEntries out;
    const TParWords& w = *par.Extra().Words;
    for (int32_t i = 0; i < w.Items->Count; ++i) {
        const uint8_t* e = w.Entries.Data + i * kWordEntrySize;
        EXPECT_EQ(ReadInt(e), stamp);
        out[Utf16ToUtf8(w.Items->GetW(i))] = {ReadInt(e + 4), ReadInt(e + 8), e[12] != 0, e[13] != 0};
    }
    return out;
}

TEST_F(NotesAndWordsTest, WordsAndPhrases) {
    TPar* par = Add({Txt(u"red car, red car"), EndMark()});
    par->CollectWords(7);
    const TEntries entries = EntriesOf(*par, 7);
    EXPECT_EQ(par->Extra().Words->Items->Count, 10);
    EXPECT_EQ(entries.size(), 7u);  // "red", "car" and "red car" twice each
    EXPECT_EQ(entries.at("car, red"), std::make_tuple(4, 12, false, true));
    EXPECT_EQ(entries.at("red car, red car"), std::make_tuple(0, 16, false, true));
    // The index is in text order; the sorted copy points back into it.
    const TParWords& w = *par->Extra().Words;
    for (int32_t i = 1; i < w.Items->Count; ++i)
        EXPECT_LE(ReadInt(w.Entries.Data + (i - 1) * kWordEntrySize + 4),
                  ReadInt(w.Entries.Data + i * kWordEntrySize + 4));
    ASSERT_EQ(w.Sorted->Count, w.Items->Count);
    for (int32_t i = 0; i < w.Sorted->Count; ++i) {
        const auto back = int32_t(reinterpret_cast<intptr_t>(w.Sorted->GetObject(i)));
        EXPECT_EQ(w.Sorted->GetW(i), w.Items->GetW(back));
    }
    // Current until the text changes: only the stamp is written again.
    par->CollectWords(9);
    EXPECT_EQ(EntriesOf(*par, 9).size(), 7u);
}

TEST_F(NotesAndWordsTest, WordRules) {
    TRegFont* symbol = FontManager().FindRegFont(u"Symbol", 2);
    const struct {
        std::vector<test::TItem> items;
        std::vector<std::string> words;  // single words, in text order
        std::vector<std::string> phrases;
        bool number;
    } cases[] = {
            // Numbers keep their inner punctuation; integers are marked.
            {{Txt(u"pay 1,000.50 now"), EndMark()},
             {"pay", "1,000.50", "now"},
             {"pay 1,000.50", "pay 1,000.50 now", "1,000.50 now"},
             false},
            {{Txt(u"take 42"), EndMark()}, {"take", "42"}, {"take 42"}, true},
            // Currency signs belong to the word.
            {{Txt(u"$5 fee"), EndMark()}, {"$5", "fee"}, {"$5 fee"}, false},
            // A bracket or quote keeps phrases from running across it.
            {{Txt(u"big red (dog)"), EndMark()}, {"big", "red", "dog"}, {"big red"}, false},
            // Hyphens: no phrase ends before one or starts after one.
            {{Txt(u"well"), Esc(kEscSpecialChar, int32_t(kCharNonBreakingHyphen)), Txt(u"known fact"), EndMark()},
             {"well", "known", "fact"},
             {"well-known", "well-known fact"},
             false},
            // Text in a symbol font is no words.
            {{Txt(u"ab"), Esc(kCharFont, symbol->Handle), Txt(u"c"),
              Esc(kCharFont, int32_t(DefaultCharFormat()[kCharFont])), Txt(u"ef"), EndMark()},
             {"ab", "ef"},
             {"ab ef"},
             false},
            // In French text an apostrophe splits words.
            {{Esc(kCharLanguage, 1036), Txt(u"l'eau"), EndMark()}, {"l", "eau"}, {"l'eau"}, false},
            // A paragraph of its end mark alone has no words.
            {{EndMark()}, {}, {}, false},
    };
    for (const auto& c : cases) {
        TPar* par = Add(c.items);
        par->CollectWords(0);
        std::vector<std::string> words;
        std::vector<std::string> phrases;
        bool numberSeen = false;
        const TParWords& w = *par->Extra().Words;
        for (int32_t i = 0; i < w.Items->Count; ++i) {
            const uint8_t* e = w.Entries.Data + i * kWordEntrySize;
            (e[13] ? phrases : words).push_back(Utf16ToUtf8(w.Items->GetW(i)));
            numberSeen = numberSeen || e[12];
        }
        EXPECT_EQ(words, c.words);
        std::sort(phrases.begin(), phrases.end());
        auto expected = c.phrases;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(phrases, expected);
        EXPECT_EQ(numberSeen, c.number);
    }
}

}  // namespace
}  // namespace vlx
