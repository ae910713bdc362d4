/*
 * Checks how words, links, file names, sentences and plain text are found in a document's
 * paragraphs. Each test adds its own paragraphs to the fixture's document, then asks by paragraph
 * index and character offset. Offsets count characters and special items, not formatting changes,
 * and the paragraph mark takes one position after the text. Positions or spans outside a paragraph
 * are expected to throw EDocPosition.
 */
#include "document/text_ranges.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/shape.h"
#include "graphics/font_manager.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::Esc;
using test::Txt;
using testing_support::P;
using testing_support::R;

TDocSpan Span(int32_t par, int32_t offset, int32_t length) {
    TDocSpan s;
    MakeDocPos(par, offset, s.Pos);
    s.Length = length;
    return s;
}

class TextRangesTest : public testing::Test {
protected:
    // A length of 0 is how the lookups report that nothing was found, so it is turned into an
    // empty string without asking for text.
    std::u16string Word(const TDocSpan& s) { return s.Length > 0 ? RangeText(T.Doc, s, 0) : std::u16string(); }
    std::u16string Sentence(const TDocPos& pos) { return TextBetween(T.Doc, SentenceAt(T.Doc, pos), 0); }

    // Declared before T so that it is destroyed after the document, whose text can refer to it by
    // handle.
    TShape Shape;
    test::TCaretDoc T;
};

TEST_F(TextRangesTest, WordStarts) {
    T.Text(u"foo, bar");
    T.Text(u"foo  bar");
    EXPECT_EQ(PrevWordStart(T.Doc, P(0, 5)), P(0, 3));  // stops at the comma
    EXPECT_EQ(PrevWordStart(T.Doc, P(0, 3)), P(0, 0));
    // Both spaces at 3 and 4 are passed in one step.
    EXPECT_EQ(NextWordStart(T.Doc, P(1, 1)), P(1, 5));
    // Over paragraph ends, and not beyond the story.
    EXPECT_EQ(PrevWordStart(T.Doc, P(1, 0)), P(0, 8));
    EXPECT_EQ(NextWordStart(T.Doc, P(0, 8)), P(1, 0));
    // The text ends at 8 and the paragraph mark takes it to 9, the last valid offset. Another step
    // stays there, while 10 is refused.
    EXPECT_EQ(NextWordStart(T.Doc, P(1, 8)), P(1, 9));
    EXPECT_EQ(NextWordStart(T.Doc, P(1, 9)), P(1, 9));
    EXPECT_EQ(PrevWordStart(T.Doc, P(0, 0)), P(0, 0));
    EXPECT_THROW(NextWordStart(T.Doc, P(1, 10)), EDocPosition);
}

TEST_F(TextRangesTest, WordsLinksAndFileNames) {
    T.Text(u"Visit www.example.com. Or mail me@example.org and see report.pdf today");
    EXPECT_EQ(Word(WordAt(T.Doc, P(0, 2))), u"Visit");
    // An address that ends a sentence is taken without the full stop.
    EXPECT_EQ(Word(WordAt(T.Doc, P(0, 10))), u"www.example.com");
    EXPECT_EQ(Word(LinkTextAt(T.Doc, P(0, 35))), u"me@example.org");
    EXPECT_EQ(Word(LinkOrFileAt(T.Doc, P(0, 55))), u"report.pdf");
    EXPECT_EQ(Word(WordOrLinkAt(T.Doc, P(0, 66))), u"today");
    // An ordinary word is no file name, which gives an empty span and no exception.
    EXPECT_EQ(FileNameAt(T.Doc, P(0, 2)).Length, 0);
    // Word-right passes over an address whole.
    EXPECT_EQ(NextWordStart(T.Doc, P(0, 8)), P(0, 21));
    // This option is shared beyond the fixture, so it has to be switched back on below or later
    // tests would see addresses split at their dots.
    CaretOptions.AutoHyperlinks = false;
    EXPECT_EQ(Word(WordAt(T.Doc, P(0, 7))), u"www");
    CaretOptions.AutoHyperlinks = true;
}

TEST_F(TextRangesTest, FileNameLooks) {
    // The extension is matched without regard to case.
    EXPECT_TRUE(LooksLikeFileName(u"report.PDF"));
    EXPECT_TRUE(LooksLikeFileName(u"C:"));
    EXPECT_TRUE(LooksLikeFileName(u"\\\\server\\share"));
    EXPECT_FALSE(LooksLikeFileName(u"report."));
    // A dot and three letters are not enough; the extension itself has to be a recognised one.
    EXPECT_FALSE(LooksLikeFileName(u"report.xyz"));
}

TEST_F(TextRangesTest, Sentences) {
    T.Text(u"He left at 5 p.m. today. Then Mr. Smith came.");
    T.Text(u"1. Hello world");
    T.Text(u"* Item text");
    T.Text(u"\u00BFQu\u00E9? \"Quoted.\" Next");
    EXPECT_EQ(Sentence(P(0, 26)), u"Then Mr. Smith came.");  // no end after an abbreviation
    EXPECT_EQ(Sentence(P(0, 13)), u"He left at 5 p.m. today.");
    EXPECT_TRUE(IsSentenceStart(T.Doc, P(0, 25)));
    EXPECT_FALSE(IsSentenceStart(T.Doc, P(0, 18)));  // after "p.m."
    EXPECT_FALSE(IsSentenceStart(T.Doc, P(0, 34)));  // after "Mr."
    // A list label belongs to the sentence after it.
    EXPECT_EQ(SentenceAt(T.Doc, P(1, 9)), R(1, 0, 1, 14));
    EXPECT_TRUE(IsListLabelWord(T.Doc, Span(1, 0, 1)));
    EXPECT_FALSE(IsListLabelWord(T.Doc, Span(1, 3, 5)));
    // A bullet and a space start a sentence after them.
    EXPECT_TRUE(IsSentenceStart(T.Doc, P(2, 2)));
    // Opening marks go with their sentence.
    EXPECT_EQ(Sentence(P(3, 2)), u"\u00BFQu\u00E9?");
    // The quotation mark at 6 opens the second sentence, so the start lies there and not at the
    // "Q" at 7.
    EXPECT_EQ(SentenceAt(T.Doc, P(3, 8)).Start, P(3, 6));
}

TEST_F(TextRangesTest, ASymbolBulletStartsASentence) {
    TRegFont* symbol = FontManager().FindRegFont(u"Symbol", 2);
    // The font is set back right after the bullet, so only that one character counts as a symbol.
    // The two font changes take no offsets: bullet, space and "Item" make 6.
    T.Add({Esc(kCharFont, symbol->Handle), Txt(u"\u00B7"), Esc(kCharFont, DefaultCharFormat()[kCharFont]),
           Txt(u" Item")});
    EXPECT_TRUE(IsSentenceStart(T.Doc, P(0, 2)));
    EXPECT_EQ(RangeText(T.Doc, Span(0, 0, 6), kTextSymbolsAsStars), u"* Item");
    EXPECT_EQ(WordAt(T.Doc, P(0, 0)).Length, 0);  // symbol characters separate words
}

struct TTextCase {
    uint32_t Flags;
    std::u16string Expected;
};

TEST_F(TextRangesTest, TheTextOfASpanFollowsItsFlags) {
    T.Add({Txt(u"a"), Esc(kEscSpecialChar, int32_t(kCharTab)), Txt(u"^"),
           Esc(kEscSpecialChar, int32_t(kCharNonBreakingSpace)), Esc(kEscSpecialChar, int32_t(kCharOptionalHyphen)),
           Esc(kEscSpecialChar, int32_t(kCharNonBreakingHyphen)), Esc(kEscObject, Shape.Handle),
           Esc(kEscSpecialChar, int32_t(kCharLineBreak))});
    // Eight positions go in. With no flags the non-breaking space becomes a plain one, the
    // optional hyphen vanishes, the non-breaking hyphen becomes "-", the picture a space and the
    // line break "\r\n". The other rows show what each flag changes from that.
    const TTextCase cases[] = {
            {0, u"a\t^ - \r\n"},
            {kTextCaretNotation, u"a^t^^\u00A0\u2011^g^l"},
            {kTextSpecialNames, u"a<tab character>^ -<picture><line break>"},
            {kTextSpecialsAsSpaces, u"a ^ -  "},
            {kTextKeepNbsp | kTextKeepHyphens, u"a\t^\u00A0\u00AD\u2011 \r\n"},
            {kTextOptHyphenAsSpace, u"a\t^  - \r\n"},
    };
    for (const TTextCase& c : cases) EXPECT_EQ(RangeText(T.Doc, Span(0, 0, 8), c.Flags), c.Expected) << c.Flags;
    // 3 + 7 = 10 passes the end at 9, the eight items and the paragraph mark.
    EXPECT_THROW(RangeText(T.Doc, Span(0, 3, 7), 0), EDocPosition);
    EXPECT_THROW(RangeText(T.Doc, Span(0, 1, -1), 0), EDocPosition);
}

TEST_F(TextRangesTest, TextOfRanges) {
    T.Text(u"first");
    T.Text(u"second");
    EXPECT_EQ(TextBetween(T.Doc, R(0, 2, 1, 3), 0), u"rst");  // cut at the first paragraph's end
    EXPECT_EQ(RangeTextMulti(T.Doc, R(0, 2, 1, 3), 0), u"rst\r\nsec");
    // The range takes in the first paragraph's mark, which counts as a control character.
    EXPECT_TRUE(RangeHasControlChar(T.Doc, R(0, 2, 1, 3)));
    EXPECT_FALSE(RangeHasControlChar(T.Doc, R(0, 0, 0, 5)));
    EXPECT_TRUE(IsWholeWordRange(T.Doc, R(0, 0, 0, 5)));
    // A range that starts or ends inside the word fails, and so does an empty one.
    EXPECT_FALSE(IsWholeWordRange(T.Doc, R(0, 1, 0, 5)));
    EXPECT_FALSE(IsWholeWordRange(T.Doc, R(0, 0, 0, 3)));
    EXPECT_FALSE(IsWholeWordRange(T.Doc, R(0, 2, 0, 2)));
    // The footnote becomes paragraph 2, directly after the main text, so a range from 1 to 2 is in
    // index order but crosses stories.
    T.Text(u"third", kStoryFootnotes);
    EXPECT_THROW(RangeTextMulti(T.Doc, R(1, 0, 2, 3), 0), EDocPosition);  // across stories
}

TEST_F(TextRangesTest, DisplayTextOfAParagraph) {
    T.Add({Esc(kCharAllCaps, 1), Txt(u"  small words ")});
    T.Add({Txt(u" plain\u00A0")});
    // Capitals formatting is applied to the text, and ordinary spaces are trimmed at both ends; a
    // non-breaking space at the end stays.
    EXPECT_EQ(ParDisplayText(T.Doc, 0), u"SMALL WORDS");
    EXPECT_EQ(ParDisplayText(T.Doc, 1), u"plain\u00A0");
}

}  // namespace
}  // namespace vlx
