/*
 * Checks how list paragraphs get their numbers and how those become label paragraphs with text,
 * format and shift. The fixture owns two lists; Add puts paragraphs into them by handle, and
 * RenumberDocLists, or RenumberLists on the document, walks the paragraphs, counts per list and
 * level, and rebuilds the labels that changed. Most tests then compare label text or the counts
 * that the renumbering returns. The later tests need no renumbering: they call the number
 * formatting, the label preview, the copying of lists and the comparison of two paragraphs' lists
 * directly.
 */
#include "document/list_numbering.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "tests/document/list_test_util.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::Tpl;

// Given to Add in place of an index into Lists; the paragraph then gets list handle 0, which means
// no list.
constexpr int32_t kNoList = -1;

class ListNumberingTest : public testing::Test {
protected:
    ListNumberingTest() {
        // The tests count paragraphs from 0 and compare the labels of the whole document, so it
        // has to start without paragraphs of its own.
        test::ClearStories(Doc);
        ResetLists();
    }

    // Two new lists whose levels show their own number and a full stop.
    void ResetLists() {
        // Assigning destroys the old list, and paragraphs added before would keep the handle of a
        // list that is gone. Call this before Add.
        for (auto& list : Lists) {
            list = CreateAutoList();
            // In a template, a character with a code from 0 to 8 stands for the number of that
            // level, so level 2 gets the character 2 and a full stop. The string is built by count
            // because the character for level 0 is a null, which would end a literal.
            for (int32_t i = 0; i < kListLevelCount; ++i)
                list->Levels[i].NumberText = std::u16string(1, char16_t(i)) + u".";
        }
    }

    // A paragraph "item" in list (index into Lists, or kNoList) at a level,
    // with escapes before its end mark.
    TPar* Add(int32_t list, int32_t level, std::vector<std::pair<int32_t, int32_t>> escapes = {}) {
        TPar* par = Doc.AddPar(0);
        par->AppendText(u"item");
        // The escapes come after the text and before the end mark, so they set the format of the
        // paragraph's end, from which the label takes its own.
        for (const auto& [code, value] : escapes) par->AppendCode(uint8_t(code), value);
        par->AppendSpecialChar(kCharParEnd);
        par->Format.List = list == kNoList ? 0 : int32_t(Lists[list]->Handle);
        // The level is stored as given, even outside 0 to 8; bringing it into range is left to the
        // renumbering.
        par->Format.ListLevel = int8_t(level);
        return par;
    }

    static std::u16string LabelOf(TPar& par) {
        if (!par.Label()) return u"<none>";
        const TPlainText plain(*par.Label());
        return std::u16string(plain.Text, size_t(par.Label()->Length));
    }
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) out.push_back(LabelOf(*Doc.Pars.Item(i)));
        return out;
    }
    // The label's character format at its first and last position.
    static TCharFormat LabelFormatAt(TPar& par, int32_t pos) {
        TCharFormat f;
        // Asking for pos + 1 gives the format in force at the character with index pos, so 0 means
        // the first character of the label.
        par.Label()->RawCharFormatAt(pos + 1, f);
        return f;
    }

    TDoc Doc;
    // Paragraphs refer to these lists by handle and do not own them, so a test can destroy a list
    // while a paragraph still names it.
    std::unique_ptr<TAutoList> Lists[2];
};

// ---- the numbers of small documents ----

struct TDocCase {
    const char* Name;
    // Runs on two new lists before the paragraphs are added.
    std::function<void(TAutoList&, TAutoList&)> Setup;
    std::vector<std::pair<int32_t, int32_t>> Pars;  // list, level
    std::vector<std::u16string> Labels;
};

TEST_F(ListNumberingTest, NumbersOfSmallDocuments) {
    // Level 1 then shows "1.2." and level 2 "1.2.1."; deeper levels go on showing their own number
    // alone.
    const auto outline = [](TAutoList& a, TAutoList&) {
        a.Levels[1].NumberText = Tpl(u"%0.%1.");
        a.Levels[2].NumberText = Tpl(u"%0.%1.%2.");
    };
    // Two results are less obvious. An item at level 2 also puts the levels above it at their
    // start, so a level 1 item after it is number 2. Levels out of range are moved to the nearest
    // end: 12 counts as 8, so the next item at 8 is number 2, and -128 counts as 0, where the
    // deeper items have already used 1, so it gets 2 as well.
    const std::vector<TDocCase> cases = {
            {"simple", [](TAutoList&, TAutoList&) {}, {{0, 0}, {0, 0}, {0, 0}}, {u"1.\t", u"2.\t", u"3.\t"}},
            {"start value",
             [](TAutoList& a, TAutoList&) { a.Levels[0].StartAt = 5; },
             {{0, 0}, {0, 0}},
             {u"5.\t", u"6.\t"}},
            {"outline restarts deeper levels",
             outline,
             {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 0}, {0, 1}},
             {u"1.\t", u"1.1.\t", u"1.2.\t", u"1.2.1.\t", u"2.\t", u"2.1.\t"}},
            {"no restart continues a level",
             [&](TAutoList& a, TAutoList& b) {
                 outline(a, b);
                 // Level 1 reached 2 under the first item and is not reset by the second, so the
                 // next one is "2.3." and not "2.1.".
                 a.Levels[1].NoRestart = 1;
             },
             {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}},
             {u"1.\t", u"1.1.\t", u"1.2.\t", u"2.\t", u"2.3.\t"}},
            {"an item after deeper items counts as the second",
             [](TAutoList& a, TAutoList&) { a.Levels[2].NumberText = Tpl(u"%2)"); },
             {{0, 2}, {0, 1}},
             {u"1)\t", u"2.\t"}},
            {"other lists and plain paragraphs do not interrupt",
             [](TAutoList&, TAutoList&) {},
             {{0, 0}, {1, 0}, {kNoList, 0}, {0, 0}, {1, 0}},
             {u"1.\t", u"1.\t", u"<none>", u"2.\t", u"2.\t"}},
            {"single-level list ignores levels",
             [](TAutoList& a, TAutoList&) { a.SingleLevel = 1; },
             {{0, 0}, {0, 3}, {0, 8}},
             {u"1.\t", u"2.\t", u"3.\t"}},
            {"legal numbering shows decimals",
             [](TAutoList& a, TAutoList&) {
                 a.Levels[0].NumberStyle = kNumberUpperRoman;
                 a.Levels[1].NumberText = Tpl(u"%0.%1");
                 a.Levels[1].NumberStyle = kNumberLowerLetter;
                 a.Levels[2].NumberText = Tpl(u"%0.%1");
                 // Levels 0 and 1 stand at II and a, but this level shows them as decimals, "2.1",
                 // whatever their own styles are.
                 a.Levels[2].LegalNumbering = 1;
             },
             {{0, 0}, {0, 0}, {0, 1}, {0, 2}},
             {u"I.\t", u"II.\t", u"II.a\t", u"2.1\t"}},
            {"styles",
             [](TAutoList& a, TAutoList& b) {
                 a.Levels[0].NumberStyle = kNumberLowerRoman;
                 a.Levels[0].NumberText = Tpl(u"(%0)");
                 b.Levels[0].NumberStyle = kNumberUpperLetter;
                 // Letters run out at 26, so the list goes from Z to AA.
                 b.Levels[0].StartAt = 26;
             },
             {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}},
             {u"(i)\t", u"(ii)\t", u"(iii)\t", u"(iv)\t", u"Z.\t", u"AA.\t"}},
            {"ordinals and words",
             [](TAutoList& a, TAutoList&) {
                 a.Levels[0].NumberStyle = kNumberOrdinal;
                 a.Levels[1].NumberStyle = kNumberCardinalText;
                 a.Levels[1].NumberText = Tpl(u"%1");
                 a.Levels[2].NumberStyle = kNumberOrdinalText;
                 a.Levels[2].NumberText = Tpl(u"%2");
             },
             {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 2}},
             {u"1st.\t", u"2nd.\t", u"One\t", u"Two\t", u"First\t"}},
            {"bullets",
             [](TAutoList& a, TAutoList&) {
                 a.Levels[0].NumberStyle = kNumberBullet;
                 a.Levels[0].NumberText = u"\u2022";
                 a.Levels[1].NumberText = Tpl(u"%0%1");  // a bullet level's number shows nothing
             },
             {{0, 0}, {0, 0}, {0, 1}},
             {u"\u2022\t", u"\u2022\t", u"1\t"}},
            {"what follows the number",
             [](TAutoList& a, TAutoList&) {
                 a.Levels[1].FollowChar = kFollowSpace;
                 a.Levels[2].FollowChar = kFollowNothing;
                 a.Levels[3].FollowChar = kFollowNothing;
                 a.Levels[3].NumberText.clear();
             },
             {{0, 1}, {0, 2}, {0, 3}},
             {u"1. ", u"1.", u""}},
            {"a level no paragraph has reached shows its start",
             [](TAutoList& a, TAutoList&) {
                 a.Levels[0].NumberText = Tpl(u"%0.%5");
                 a.Levels[5].StartAt = 7;
             },
             {{0, 0}, {0, 0}},
             {u"1.7\t", u"2.7\t"}},
            {"levels outside 0 to 8",
             [](TAutoList&, TAutoList&) {},
             {{0, 12}, {0, 8}, {0, -128}, {0, 0}},
             {u"1.\t", u"2.\t", u"2.\t", u"3.\t"}},
            {"numbers stop at the 32-bit limits",
             [](TAutoList& a, TAutoList& b) {
                 // The second item reaches INT32_MAX and the third stays there, since counting on
                 // would overflow.
                 a.Levels[0].StartAt = INT32_MAX - 1;
                 // The smallest number has no positive counterpart in 32 bits, which matters to a
                 // style that treats sign and digits apart.
                 b.Levels[0].StartAt = INT32_MIN;
                 b.Levels[0].NumberStyle = kNumberDecimalZero;
             },
             {{0, 0}, {0, 0}, {0, 0}, {1, 0}},
             {u"2147483646.\t", u"2147483647.\t", u"2147483647.\t", u"-2147483648.\t"}},
    };
    for (const TDocCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The order matters: the old paragraphs go before their lists are replaced, and the new
        // ones are added after that, as Add copies the handle of the current list.
        Doc.Pars.Clear();
        ResetLists();
        c.Setup(*Lists[0], *Lists[1]);
        for (const auto& [list, level] : c.Pars) Add(list, level);
        Doc.ListLabelsStale = true;
        Doc.RenumberLists();
        EXPECT_FALSE(Doc.ListLabelsStale);
        EXPECT_EQ(Labels(), c.Labels);
    }
}

TEST_F(ListNumberingTest, TwoDigitStyle) {
    Lists[0]->Levels[0].NumberStyle = kNumberDecimalZero;
    // Ten items take the numbers past 9, where the leading zero ends.
    for (int32_t i = 0; i < 10; ++i) Add(0, 0);
    const TListRenumbering r = RenumberDocLists(Doc);
    EXPECT_EQ(r.Numbered, 10);
    const auto labels = Labels();
    EXPECT_EQ(labels[0], u"01.\t");
    EXPECT_EQ(labels[8], u"09.\t");
    EXPECT_EQ(labels[9], u"10.\t");
    // The list keeps its members with their numbers.
    ASSERT_EQ(Lists[0]->MemberCount(), 10);
    EXPECT_EQ(Lists[0]->Member(9), Doc.Pars.Item(9));
    EXPECT_EQ(Lists[0]->MemberNumber(9), 10);
}

TEST_F(ListNumberingTest, HugeTemplatesAndNumbersGiveBoundedLabels) {
    TAutoList& list = *Lists[0];
    // A template of 100000 placeholders for level 0, each of which would be replaced by a whole
    // number.
    list.Levels[0].NumberText.assign(100000, char16_t(0));
    list.Levels[0].NumberStyle = kNumberUpperLetter;
    // As letters this number would need over 82 million characters, since the letter is repeated
    // once more for every 26.
    list.Levels[0].StartAt = INT32_MAX;
    list.Levels[1].NumberText = std::u16string(100000, u'x');
    TPar* a = Add(0, 0);
    TPar* b = Add(0, 1);
    RenumberDocLists(Doc);
    // The one character beyond the limit is the tab after the number.
    EXPECT_LE(a->Label()->Length, kMaxListLabelLength + 1);
    // Eleven characters are the ten digits of 2147483647 and the first digit of the next copy.
    EXPECT_EQ(LabelOf(*a).substr(0, 11), u"21474836472");  // letters that long become digits
    EXPECT_EQ(LabelOf(*b), std::u16string(size_t(kMaxListTemplateLength), u'x') + u"\t");
}

// ---- the label paragraph ----

TEST_F(ListNumberingTest, ParagraphLeavingItsListLosesItsLabel) {
    TPar* a = Add(0, 0);
    TPar* b = Add(0, 0);
    RenumberDocLists(Doc);
    TPar* label = b->Label();
    b->Format.List = 0;
    // Nothing is laid out in these tests, so the flag is set by hand to show that emptying the
    // label clears it and so asks for a new layout.
    b->Flags |= kParLaidOut;
    TListRenumbering r = RenumberDocLists(Doc);
    EXPECT_EQ(r.LabelsEmptied, 1);
    EXPECT_EQ(b->Label(), label);  // kept, empty
    EXPECT_EQ(b->Label()->Text->Size, 0);
    EXPECT_EQ(b->Label()->Length, 0);
    EXPECT_FALSE(b->Flags & kParLaidOut);
    EXPECT_EQ(Lists[0]->MemberCount(), 1);

    // A list that no longer exists counts as none.
    a->Format.List = int32_t(Lists[0]->Handle);
    // The paragraph keeps the handle of the destroyed list; it no longer leads to a list, and the
    // label is emptied as it is for handle 0.
    Lists[0].reset();
    r = RenumberDocLists(Doc);
    EXPECT_EQ(r.LabelsEmptied, 1);
    EXPECT_EQ(LabelOf(*a), u"");
}

TEST_F(ListNumberingTest, ListsNoParagraphUsesLoseTheirMembers) {
    TPar* par = Add(0, 0);
    RenumberDocLists(Doc);
    ASSERT_EQ(Lists[0]->MemberCount(), 1);
    par->Format.List = int32_t(Lists[1]->Handle);
    // No paragraph names Lists[0] any more, so it is passed in explicitly to have its old member
    // removed.
    TAutoList* all[] = {Lists[0].get(), Lists[1].get()};
    RenumberDocLists(Doc, all);
    EXPECT_EQ(Lists[0]->MemberCount(), 0);
    EXPECT_EQ(Lists[1]->MemberCount(), 1);
}

TEST_F(ListNumberingTest, UnchangedLabelsAreNotRebuilt) {
    TPar* a = Add(0, 0);
    TPar* b = Add(0, 0);
    EXPECT_EQ(RenumberDocLists(Doc).LabelsRebuilt, 2);
    const TPar* labelA = a->Label();
    // Set by hand on both paragraphs; a rebuilt label clears the flag, so a flag still set proves
    // that the label was left alone.
    a->Flags |= kParLaidOut;
    b->Flags |= kParLaidOut;
    EXPECT_EQ(RenumberDocLists(Doc).LabelsRebuilt, 0);
    EXPECT_TRUE(a->Flags & kParLaidOut);
    EXPECT_EQ(a->Label(), labelA);

    // A changed indent rebuilds that label only.
    b->Format.FirstIndent = -360;
    EXPECT_EQ(RenumberDocLists(Doc).LabelsRebuilt, 1);
    EXPECT_TRUE(a->Flags & kParLaidOut);
    EXPECT_FALSE(b->Flags & kParLaidOut);
    EXPECT_EQ(b->Label()->Format.FirstIndent, -360);

    // So does a new number.
    Doc.Pars.Exchange(0, 1);
    a->Flags |= kParLaidOut;
    b->Flags |= kParLaidOut;
    EXPECT_EQ(RenumberDocLists(Doc).LabelsRebuilt, 2);
    EXPECT_EQ(LabelOf(*b), u"1.\t");

    // An empty label with nothing after it is not rebuilt either.
    Lists[0]->Levels[0].NumberText.clear();
    Lists[0]->Levels[0].FollowChar = kFollowNothing;
    RenumberDocLists(Doc);
    a->Format.LeftIndent = 720;
    // This run may take over the new indent. The next one finds nothing changed and has to count
    // 0, even though an empty label could be mistaken for one not yet built.
    RenumberDocLists(Doc);
    EXPECT_EQ(RenumberDocLists(Doc).LabelsRebuilt, 0);
}

TEST_F(ListNumberingTest, LabelFormatComesFromTheParagraphEnd) {
    TAutoList& list = *Lists[0];
    list.Levels[1].NumberStyle = kNumberBullet;
    list.Levels[1].NumberText = u"\u2022";
    // Only size and colour are set for this level, and both differ from those of the paragraph, so
    // the checks can tell which of the two was used.
    list.Levels[2].LabelCharFormat[kCharSize] = 40;
    list.Levels[2].LabelCharFormat[kCharColor] = 0xFF;
    const std::vector<std::pair<int32_t, int32_t>> styled = {
            {kCharBold, 1}, {kCharItalic, 1}, {kCharUnderline, 1}, {kCharColor, 0x00FF00}, {kCharSize, 20}};
    TPar* number = Add(0, 0, styled);
    TPar* bullet = Add(0, 1, styled);
    TPar* sized = Add(0, 2, styled);
    RenumberDocLists(Doc);

    // A number keeps bold and italic but not the underline.
    TCharFormat f = LabelFormatAt(*number, 0);
    EXPECT_EQ(f[kCharBold], 1);
    EXPECT_EQ(f[kCharUnderline], 0);
    EXPECT_EQ(f[kCharColor], 0x00FF00);
    // A bullet drops bold and italic of the paragraph's text.
    f = LabelFormatAt(*bullet, 0);
    EXPECT_EQ(f[kCharBold], 0);
    EXPECT_EQ(f[kCharItalic], 0);
    EXPECT_EQ(f[kCharSize], 20);
    // The tab after it looks like the paragraph's end again.
    f = LabelFormatAt(*bullet, 1);
    EXPECT_EQ(f[kCharBold], 1);
    EXPECT_EQ(f[kCharUnderline], 1);
    // The level's own format goes over the paragraph's; the tab keeps the
    // label's size.
    f = LabelFormatAt(*sized, 0);
    EXPECT_EQ(f[kCharSize], 40);
    EXPECT_EQ(f[kCharColor], 0xFF);
    // The label is "1." and a tab, so the tab is at position 2; after the one-character bullet it
    // was at position 1. It takes the level's size but the paragraph's colour.
    f = LabelFormatAt(*sized, 2);
    EXPECT_EQ(f[kCharSize], 40);
    EXPECT_EQ(f[kCharColor], 0x00FF00);
}

TEST_F(ListNumberingTest, LabelOfAStaleFontKeepsTheParagraphFont) {
    Lists[0]->Levels[0].LabelCharFormat[kCharFont] = 0x7FFFFFF0;  // no such font
    TPar* par = Add(0, 0);
    RenumberDocLists(Doc);
    // The paragraph has no escapes, so its own font is the default one.
    EXPECT_EQ(LabelFormatAt(*par, 0)[kCharFont], DefaultCharFormat()[kCharFont]);
}

TEST_F(ListNumberingTest, RightAndCentredLabelsShiftLeft) {
    TAutoList& list = *Lists[0];
    // Alignment 2 is right, 1 centred and 0 left.
    list.Levels[0].LabelAlignment = 2;
    list.Levels[1].LabelAlignment = 1;
    list.Levels[2].LabelAlignment = 2;
    list.Levels[2].FollowChar = kFollowSpace;
    list.Levels[3].LabelAlignment = 0;
    TPar* right = Add(0, 0);
    TPar* centred = Add(0, 1);
    TPar* blank = Add(0, 2);
    TPar* left = Add(0, 3);
    RenumberDocLists(Doc);
    auto shift = [](TPar* p) { return p->Label()->LabelShift; };
    EXPECT_GT(shift(right), 0);
    // All these labels read "1.", so their shifts can be compared: a right label moves by its full
    // width, a centred one by half of it in whole units.
    EXPECT_EQ(shift(centred), shift(right) / 2);
    EXPECT_GT(shift(blank), shift(right));  // the blank is part of the label
    EXPECT_EQ(shift(left), 0);
    EXPECT_EQ(right->Label()->LabelAlignment, 2);
}

TEST_F(ListNumberingTest, PictureBullet) {
    TShape picture;
    picture.PictureHeight = 100;
    picture.PictureWidth = 50;
    TAutoList& list = *Lists[0];
    list.Levels[0].NumberStyle = kNumberBullet;
    list.Levels[0].PictureBullet = &picture;
    // The size counts half points: 24 is 12 points, which is 16 pixels at 96 pixels per inch.
    list.Levels[0].LabelCharFormat[kCharSize] = 24;  // 16 pixels
    list.Levels[0].LabelAlignment = 2;
    TPar* par = Add(0, 0);
    RenumberDocLists(Doc);
    auto* label = par->Label();
    EXPECT_EQ(label->Length, 2);
    // The picture takes the place of one character, code 10, and the level's template is not
    // shown. With the tab that makes the length 2.
    EXPECT_EQ(LabelOf(*par), u"\x0A\t");
    // 13.6 percent, rounded up.
    EXPECT_EQ(label->PictureScale, 14);  // 85 % of 16 / 100
    EXPECT_EQ(label->LabelShift, 7);     // 50 pixels at 14 %
}

TEST_F(ListNumberingTest, ParagraphLabelTextRenumbersStaleLists) {
    Lists[0]->Levels[0].NumberText = Tpl(u"%0)");
    Add(0, 0);
    TPar* par = Add(0, 0);
    Doc.ListLabelsStale = true;
    std::u16string text;
    par->ListLabelText(text);
    // The label itself ends in a tab, which this text gives as a blank.
    EXPECT_EQ(text, u"2) ");
    EXPECT_FALSE(Doc.ListLabelsStale);
}

// ---- numbers, previews and list copies ----

TEST(ListNumberTextTest, FormatListNumber) {
    // Roman numbers and letters have no form for 0 or less and give nothing, while ordinals drop
    // the sign. Letters repeat: 27 is AA and 28 is BB, not AB. Style 100 gives nothing, but style
    // 12 falls back to decimals.
    const struct {
        int32_t number;
        int32_t style;
        std::u16string text;
    } cases[] = {
            {7, kNumberDecimal, u"7"},
            {-7, kNumberDecimal, u"-7"},
            {0, kNumberUpperRoman, u""},
            {-3, kNumberLowerRoman, u""},
            {14, kNumberLowerRoman, u"xiv"},
            {28, kNumberUpperLetter, u"BB"},
            {0, kNumberLowerLetter, u""},
            {-3, kNumberOrdinal, u"3rd"},
            {21, kNumberCardinalText, u"Twenty-one"},
            {-2, kNumberOrdinalText, u"Second"},
            {3, kNumberDecimalZero, u"03"},
            {-3, kNumberDecimalZero, u"-03"},
            {123, kNumberDecimalZero, u"123"},
            {INT32_MIN, kNumberDecimalZero, u"-2147483648"},
            {5, kNumberBullet, u""},
            {5, kNumberNone, u""},
            {5, 100, u""},
            {5, kNumberNoteSymbols, u"5"},
            {5, 12, u"5"},
    };
    for (const auto& c : cases) {
        // Starts with a character that must be gone afterwards, so the cases that expect nothing
        // also prove that the output is cleared.
        std::u16string text = u"?";
        // 1033 is the language identifier of US English.
        FormatListNumber(c.number, c.style, 1033, text);
        EXPECT_EQ(text, c.text) << c.number << " in style " << c.style;
    }
    std::u16string text;
    FormatListNumber(INT32_MIN, kNumberCardinalText, 1033, text);
    // The wording is left open; what counts is that the smallest number can be put into words at
    // all.
    EXPECT_FALSE(text.empty());
    FormatListNumber(INT32_MAX, kNumberLowerLetter, 1033, text);
    EXPECT_EQ(text, u"2147483647");
}

TEST_F(ListNumberingTest, ListNumberTextUsesTheParagraphLanguage) {
    // 1031 is German, which writes an ordinal as the number and a full stop.
    Add(kNoList, 0, {{kCharLanguage, 1031}});
    std::u16string text;
    ListNumberText(Doc, 0, 3, text, kNumberOrdinal);
    EXPECT_EQ(text, u"3.");
    ListNumberText(Doc, 5, 3, text, kNumberOrdinal);  // no such paragraph: the default language
    EXPECT_EQ(text, u"3rd");
}

TEST(ListLabelPreviewTest, ShowsStartNumbers) {
    auto list = CreateAutoList();
    list->Levels[0].NumberStyle = kNumberUpperRoman;
    list->Levels[0].StartAt = 4;
    list->Levels[1].NumberStyle = kNumberBullet;
    list->Levels[2].NumberText = Tpl(u"%0.%1.%2");
    list->Levels[2].NumberStyle = kNumberLowerLetter;
    std::u16string text;
    std::vector<TListLabelPart> parts;
    // A preview needs no document or paragraphs: level 0 shows its start, 4, as IV, and the others
    // show 1 in their own styles. The parts tell which piece of the text came from which level.
    ListLabelText(*list, 2, text, &parts, 1033);
    EXPECT_EQ(text, u"IV.1.a");  // the bullet level shows a decimal
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Level, 2);  // the last placeholder first
    EXPECT_EQ(parts[0].Text, u"a");
    EXPECT_EQ(parts[2].Level, 0);
    EXPECT_EQ(parts[2].Text, u"IV");

    list->Levels[2].LegalNumbering = 1;
    // The parts may be left out by passing null.
    ListLabelText(*list, 2, text, nullptr, 1033);
    EXPECT_EQ(text, u"4.1.1");

    // A single-level list previews the start number plus the level.
    list->SingleLevel = 1;
    list->Levels[3].NumberText = Tpl(u"%3)");
    // Start 2 plus level 3 gives the 5 expected below.
    list->Levels[3].StartAt = 2;
    ListLabelText(*list, 3, text, nullptr, 1033);
    EXPECT_EQ(text, u"5)");
    list->Levels[8].NumberText = Tpl(u"%8");
    // Level 40 becomes 8, and its start 1 plus 8 gives 9.
    ListLabelText(*list, 40, text, nullptr, 1033);  // kept inside 0..8
    EXPECT_EQ(text, u"9");
}

TEST(ListCopiesTest, RestoreUndoesChanges) {
    auto a = CreateAutoList();
    auto b = CreateAutoList();
    a->Levels[0].StartAt = 3;
    TList lists;
    lists.Add(a.get());
    lists.Add(b.get());
    std::unique_ptr<TOwnedList<TAutoList>> copies = CopyAutoLists(lists);
    ASSERT_EQ(copies->Count, 2);
    a->Levels[0].StartAt = 9;
    b->SingleLevel = 1;
    // The copies are handed over, and their contents go back into the same list objects, so a and
    // b stay valid and show the old values.
    RestoreAutoLists(lists, std::move(copies));
    EXPECT_EQ(a->Levels[0].StartAt, 3);
    EXPECT_EQ(b->SingleLevel, 0);
    // Without copies the call has nothing to restore and must do no harm.
    RestoreAutoLists(lists, nullptr);
}

TEST_F(ListNumberingTest, SameListPars) {
    Add(0, 0);
    Add(0, 3);
    Add(1, 0);
    Add(kNoList, 0);
    // Level does not matter, only the list. Paragraph 3 is in no list and so does not even match
    // itself, and an index outside the document, 4 or -1, matches nothing.
    const struct {
        int32_t i, j;
        bool same;
    } cases[] = {{0, 1, true}, {1, 0, true}, {0, 2, false}, {3, 3, false}, {0, 4, false}, {-1, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(SameListPars(Doc, c.i, c.j), c.same) << c.i << "," << c.j;
}

}  // namespace
}  // namespace vlx
