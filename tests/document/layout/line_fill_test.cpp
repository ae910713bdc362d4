#include "document/layout/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/line_filler.h"
#include "document/layout/shape.h"
#include "document/list_numbering.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/char_classes.h"
#include "foundation/tab_tables.h"
#include "graphics/format_attributes.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::EndMark;
using test::Esc;
using test::Txt;

TEST(LineUnitsTest, TwipsAndLayoutUnitsConvertBothWays) {
    const int32_t dpi = ScreenPixelsPerInch();
    // One inch is dpi pixels, sixteen units each.
    EXPECT_EQ(LayoutTwipsToUnits(nullptr, 1440, dpi), dpi * 16);
    for (const int32_t twips : {0, 1, 15, 720, 12345, -360})
        EXPECT_NEAR(LayoutUnitsToTwips(nullptr, LayoutTwipsToUnits(nullptr, twips, dpi), dpi), twips, 1);
}

TEST(LinePositionsTest, FourStayInsideAndMoreTakeABlockThatKeepsTheValues) {
    using TValues = std::vector<int32_t>;
    const auto values = [](const TLinePositions& p) { return TValues(p.begin(), p.end()); };
    TLinePositions x;
    EXPECT_TRUE(x.empty());
    x.resize(4);
    EXPECT_EQ(values(x), (TValues{0, 0, 0, 0}));
    x[0] = 5;
    x[1] = 7;
    x[2] = 9;
    x[3] = 11;
    // Growing keeps the values and clears the new ones; shrinking to four
    // goes back inside with them.
    x.resize(40);
    EXPECT_EQ(x.size(), 40u);
    EXPECT_EQ(TValues(x.begin(), x.begin() + 4), (TValues{5, 7, 9, 11}));
    EXPECT_TRUE(std::all_of(x.begin() + 4, x.end(), [](int32_t v) { return v == 0; }));
    x[4] = 13;
    // Shrinking above four keeps the block and its room.
    x.resize(5);
    EXPECT_EQ(values(x), (TValues{5, 7, 9, 11, 13}));
    EXPECT_EQ(x.capacity(), 40u);
    x.resize(4);
    EXPECT_EQ(values(x), (TValues{5, 7, 9, 11}));
    EXPECT_EQ(x.capacity(), 4u);
    x.resize(6);
    EXPECT_EQ(values(x), (TValues{5, 7, 9, 11, 0, 0}));

    // Swapping exchanges blocks and inline values alike, all four of them.
    TLinePositions y;
    y.assign(3, 3);
    y[2] = 4;
    x.swap(y);
    EXPECT_EQ(values(x), (TValues{3, 3, 4}));
    EXPECT_EQ(values(y), (TValues{5, 7, 9, 11, 0, 0}));
    TLinePositions z;
    z.assign(4, 1);
    z[3] = 2;
    x.swap(z);
    EXPECT_EQ(values(x), (TValues{1, 1, 1, 2}));
    EXPECT_EQ(values(z), (TValues{3, 3, 4}));
    x.reset();
    EXPECT_TRUE(x.empty());
}

class LineFillTest : public testing::Test {
protected:
    LineFillTest() { test::ClearStories(Doc); }

    TPar& Add(const std::vector<test::TItem>& items) {
        TPar* par = Doc.AddPar(kStoryMain);
        test::Fill(*par, items);
        return *par;
    }
    TPar& Format(TPar& par, int32_t width) {
        par.ResolveRuns();
        par.FormatLines(0, width, nullptr);
        return par;
    }
    TPar& Lay(const std::vector<test::TItem>& items, int32_t width) { return Format(Add(items), width); }

    int32_t Units(int32_t twips) const { return LayoutTwipsToUnits(&Doc, twips, ScreenPixelsPerInch()); }
    int32_t Twips(int32_t units) const { return LayoutUnitsToTwips(&Doc, units, ScreenPixelsPerInch()); }

    // The width of text in the default format, in layout units.
    int32_t TextUnits(const std::u16string& text) {
        TDoc other;
        TPar* par = other.Pars.Item(0);
        par->AppendText(text);
        par->AppendSpecialChar(kCharParEnd);
        Format(*par, 1 << 28);
        const TLine& line = *par->LineAt(0);
        return line.Positions[text.size()] - line.Positions[0];
    }

    static std::u16string Plain(TPar& par) {
        const TPlainText p(par);
        return std::u16string(p.Text, size_t(par.Length));
    }
    static std::u16string LineText(TPar& par, int32_t i) {
        const TLine& line = *par.LineAt(i);
        return Plain(par).substr(size_t(line.First), size_t(line.Count));
    }
    static bool Hangs(char16_t c) { return SpaceTabSet().Contains(c) || (c >= 2 && c <= 8); }

    // Checks what every laid-out paragraph must satisfy: the lines cover
    // the positions in order, each holds at least one, and the last item
    // that is not a space, tab or break ends within the right limit unless
    // it stands alone.
    void CheckLines(TPar& par) {
        ASSERT_GT(par.LineCount(), 0);
        const std::u16string plain = Plain(par);
        int32_t next = 0;
        int32_t bytes = 0;
        for (int32_t i = 0; i < par.LineCount(); ++i) {
            const TLine& line = *par.LineAt(i);
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_EQ(line.First, next);
            EXPECT_EQ(line.StreamOffset, bytes);
            EXPECT_GE(line.Count, 1);
            ASSERT_EQ(line.Positions.size(), size_t(line.Count) + 1);
            next += line.Count;
            bytes += line.StreamLength;
            int32_t ink = line.Count;
            while (ink > 0 && Hangs(plain[size_t(line.First + ink - 1)])) --ink;
            if (ink > 1) {
                EXPECT_LE(Twips(line.Positions[size_t(ink)]), line.Right) << "ink " << ink;
            }
        }
        EXPECT_EQ(next, par.Length);
        EXPECT_EQ(bytes, par.Text->Size);
    }

    TDoc Doc;
};

TEST_F(LineFillTest, WordsWrapGreedilyWithinTheWidth) {
    const std::u16string text = u"The quick brown fox jumps over the lazy dog and keeps running far away";
    const int32_t space = TextUnits(u" ");
    for (const int32_t width : {1200, 2000, 2881, 5000, 100000}) {
        SCOPED_TRACE(width);
        TPar& par = Lay({Txt(text), EndMark()}, width);
        CheckLines(par);
        for (int32_t i = 0; i + 1 < par.LineCount(); ++i) {
            // A line breaks after a space, and the next line's first word
            // would not have fitted on it.
            const std::u16string line = LineText(par, i);
            ASSERT_EQ(line.back(), u' ');
            const std::u16string nextLine = LineText(par, i + 1);
            const std::u16string word = nextLine.substr(0, nextLine.find(u' '));
            const TLine& l = *par.LineAt(i);
            EXPECT_GT(Twips(l.Positions.back() + TextUnits(word)), width - Twips(space));
        }
        if (width == 100000) {
            EXPECT_EQ(par.LineCount(), 1);
        }
    }
}

TEST_F(LineFillTest, TrailingSpacesHangBeyondTheRightLimit) {
    const int32_t width = Twips(TextUnits(u"aaaa"));
    TPar& par = Lay({Txt(u"aaaa      aaaa"), EndMark()}, width + 1);
    CheckLines(par);
    ASSERT_EQ(par.LineCount(), 2);
    EXPECT_EQ(LineText(par, 0), u"aaaa      ");
    EXPECT_GT(Twips(par.LineAt(0)->Positions.back()), width + 1);
}

TEST_F(LineFillTest, OverwideWordsAndCharactersBreakWhereTheyMust) {
    // A word wider than the line fills it up to the first letter that does
    // not fit and goes on on the next line.
    const std::u16string word(60, u'm');
    TPar& par = Lay({Txt(word), EndMark()}, 1000);
    CheckLines(par);
    ASSERT_GT(par.LineCount(), 2);
    const TLine& first = *par.LineAt(0);
    EXPECT_GT(Twips(first.Positions.back() + TextUnits(u"m")), 1000);
    // A character wider than the line stands alone on its line.
    TPar& big = Lay({Esc(kCharSize, 400), Txt(u"WWW"), EndMark()}, 200);
    CheckLines(big);
    EXPECT_EQ(LineText(big, 0), u"W");
    EXPECT_EQ(LineText(big, 1), u"W");
}

TEST_F(LineFillTest, IndentsMoveTheLineStarts) {
    TPar& par = Add({Txt(u"one two three four five six seven eight nine ten"), EndMark()});
    par.Format.LeftIndent = 720;
    par.Format.FirstIndent = 360;
    Format(par, 3000);
    ASSERT_GT(par.LineCount(), 2);
    EXPECT_EQ(par.LineAt(0)->Positions[0], Units(1080));
    EXPECT_EQ(par.LineAt(1)->Positions[0], Units(720));
    CheckLines(par);
    par.Format.FirstIndent = -360;
    Format(par, 3000);
    EXPECT_EQ(par.LineAt(0)->Positions[0], Units(360));
    EXPECT_EQ(par.LineAt(1)->Positions[0], Units(720));
}

TEST_F(LineFillTest, BreakOpportunitiesOfSpacesAndHyphens) {
    const auto special = [](TSpecialChar kind) { return Esc(kEscSpecialChar, int32_t(kind)); };
    const struct {
        std::vector<test::TItem> items;
        std::u16string fits;  // what the width holds
        std::u16string firstLine;
    } cases[] = {
            // Breaks after a space and after a hyphen.
            {{Txt(u"aaaa bbbb"), EndMark()}, u"aaaa bb", u"aaaa "},
            {{Txt(u"aaaa-bbbb"), EndMark()}, u"aaaa-bb", u"aaaa-"},
            // A hyphen before a comma is no break: the word is cut instead.
            {{Txt(u"aaaa-,bbbb"), EndMark()}, u"aaaa-,b", u"aaaa-,b"},
            // Non-breaking spaces and hyphens hold their neighbours together.
            {{Txt(u"aaaa"), special(kCharNonBreakingSpace), Txt(u"bbbb"), EndMark()},
             u"aaaa bb",
             u"aaaa\x0B"
             u"bb"},
            {{Txt(u"aaaa"), special(kCharNonBreakingHyphen), Txt(u"bbbb"), EndMark()},
             u"aaaa-bb",
             u"aaaa\x0C"
             u"bb"},
            // An optional hyphen is a break.
            {{Txt(u"aaaa"), special(kCharOptionalHyphen), Txt(u"bbbb"), EndMark()}, u"aaaa-bb", u"aaaa\x0F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fits.begin(), c.fits.end()));
        TPar& par = Lay(c.items, Twips(TextUnits(c.fits)) + 1);
        CheckLines(par);
        EXPECT_EQ(LineText(par, 0), c.firstLine);
    }
}

TEST_F(LineFillTest, OptionalHyphenTakesRoomOnlyAtTheLineEnd) {
    const int32_t hyphen = TextUnits(u"-");
    TPar& par = Lay({Txt(u"aaaa"), Esc(kEscSpecialChar, kCharOptionalHyphen), Txt(u"bbbb"), EndMark()},
                    Twips(TextUnits(u"aaaa-bb")));
    ASSERT_EQ(par.LineCount(), 2);
    const TLine& line = *par.LineAt(0);
    EXPECT_EQ(line.Positions[5] - line.Positions[4], hyphen);
    TPar& whole = Lay({Txt(u"aaaa"), Esc(kEscSpecialChar, kCharOptionalHyphen), Txt(u"bbbb"), EndMark()}, 100000);
    EXPECT_EQ(whole.LineAt(0)->Positions[5], whole.LineAt(0)->Positions[4]);
}

TEST_F(LineFillTest, TabsLandOnTheirStops) {
    TTabTable table;
    AddTabStop(table, 2880, kTabLeft, 0);
    AddTabStop(table, 4320, kTabRight, 1);
    AddTabStop(table, 5760, kTabCentre, 0);
    AddTabStop(table, 7200, kTabDecimal, 0);
    const int32_t tabs = TabManager().FindOrAddTable(table);
    const auto tab = Esc(kEscSpecialChar, kCharTab);
    TPar& par = Add({tab, Txt(u"L"), tab, Txt(u"RR"), tab, Txt(u"CCCC"), tab, Txt(u"12.5"), EndMark()});
    par.Format.TabTable = int16_t(tabs);
    Format(par, 10000);
    ASSERT_EQ(par.LineCount(), 1);
    const TLine& line = *par.LineAt(0);
    const auto& x = line.Positions;
    EXPECT_NEAR(x[1], Units(2880), 16);                // left: the text starts at the stop
    EXPECT_NEAR(x[5], Units(4320), 16);                // right: the text ends at it
    EXPECT_NEAR((x[6] + x[10]) / 2, Units(5760), 16);  // centre: centred on it
    EXPECT_NEAR(x[13], Units(7200), 16);               // decimal: the separator stands at it
    // The painter finds the alignment and leader in the escape.
    const uint8_t* rightTab = par.Text->Data + kEscapeSize + 2;
    EXPECT_EQ(rightTab[4], kTabRight + 16);
}

TEST_F(LineFillTest, DefaultTabsAndTabsPastTheRightLimit) {
    const auto tab = Esc(kEscSpecialChar, kCharTab);
    Doc.DefaultTabStop = 720;
    TPar& par = Lay({Txt(u"a"), tab, Txt(u"b"), tab, Txt(u"c"), EndMark()}, 10000);
    const auto& x = par.LineAt(0)->Positions;
    EXPECT_NEAR(x[2], Units(720), 16);
    EXPECT_NEAR(x[4], Units(1440), 16);
    // A tab whose stop lies past the right limit hangs; the text after it
    // starts the next line.
    TPar& past = Lay({Txt(u"a"), tab, Txt(u"b"), EndMark()}, 500);
    CheckLines(past);
    ASSERT_EQ(past.LineCount(), 2);
    EXPECT_EQ(LineText(past, 0), u"a\t");
}

TEST_F(LineFillTest, HangingIndentTabGoesToTheLeftIndent) {
    const auto tab = Esc(kEscSpecialChar, kCharTab);
    TPar& par = Add({Txt(u"1."), tab, Txt(u"text"), EndMark()});
    par.Format.LeftIndent = 1000;
    par.Format.FirstIndent = -500;
    Format(par, 10000);
    EXPECT_NEAR(par.LineAt(0)->Positions[3], Units(1000), 16);
}

TEST_F(LineFillTest, InlinePicturesAndRulesTakeTheirSizes) {
    TShape* picture = Doc.AddShape(std::make_unique<TShape>());
    picture->Props.NaturalWidth = 1440;
    picture->Props.NaturalHeight = 2880;
    picture->Props.ScaleX = 50;
    picture->Props.ScaleY = 50;
    TPar& par = Lay({Txt(u"a"), Esc(kEscObject, picture->Handle), Txt(u"b"), EndMark()}, 10000);
    const TLine& line = *par.LineAt(0);
    EXPECT_NEAR(line.Positions[2] - line.Positions[1], Units(720), 1);
    EXPECT_NEAR(line.Ascent, Units(1440), 1);
    EXPECT_LT(line.TextAscent, line.Ascent);
    EXPECT_EQ(picture->Rect, (TRect{0, 0, 720, 1440}));  // an in-line shape's rectangle is its size

    TShape* rule = Doc.AddShape(std::make_unique<TShape>());
    rule->HorizontalRule = true;
    rule->Props.SetValue(kSpPctHR, 500);
    rule->Props.SetValue(kSpHeightHR, 40);
    TPar& ruled = Lay({Esc(kEscObject, rule->Handle), Txt(u"after"), EndMark()}, 8000);
    CheckLines(ruled);
    const TLine& r = *ruled.LineAt(0);
    EXPECT_EQ(r.Count, 1);  // nothing follows a rule on its line
    EXPECT_TRUE(r.Flags & kLineHorizontalRule);
    EXPECT_NEAR(r.Positions[1] - r.Positions[0], Units(4000), 16);
    EXPECT_NEAR(r.Ascent, Units(140), 1);
    EXPECT_EQ(r.Descent, 0);
    EXPECT_EQ(rule->Rect, (TRect{0, 0, 4000, 140}));

    // A picture fitted to the width keeps the scale that fitted it.
    TShape* fitted = Doc.AddShape(std::make_unique<TShape>());
    fitted->Props.NaturalWidth = 20000;
    fitted->Props.NaturalHeight = 1000;
    fitted->Props.FitToWidth = 1;
    TPar& wide = Lay({Esc(kEscObject, fitted->Handle), EndMark()}, 10000);
    CheckLines(wide);
    EXPECT_EQ(fitted->Props.FitScale, 50);
    EXPECT_EQ(fitted->Rect, (TRect{0, 0, 10000, 500}));
}

TEST_F(LineFillTest, BreaksEndTheirLines) {
    TPar& par = Lay({Txt(u"ab"), Esc(kEscSpecialChar, kCharLineBreak), Txt(u"cd"), Esc(kEscSpecialChar, kCharPageBreak),
                     Txt(u"ef"), EndMark()},
                    10000);
    CheckLines(par);
    ASSERT_EQ(par.LineCount(), 3);
    EXPECT_EQ(LineText(par, 0), u"ab\x07");
    EXPECT_EQ(LineText(par, 1), u"cd\x08");
    EXPECT_TRUE(par.LineAt(0)->EndsWithBreak());
    // The break mark takes room but no height of its own.
    EXPECT_GT(par.LineAt(1)->Positions[3], par.LineAt(1)->Positions[2]);
}

TEST_F(LineFillTest, ListLabelsStandInTheirOwnSpace) {
    std::unique_ptr<TAutoList> list = CreateAutoList();
    for (int32_t i = 0; i < kListLevelCount; ++i) list->Levels[i].NumberText = std::u16string(1, char16_t(i)) + u".";
    list->Levels[1].LabelAlignment = 2;
    list->Levels[2].LabelAlignment = 1;
    std::vector<TPar*> pars;
    for (int32_t level = 0; level < 3; ++level) {
        TPar* par = &Add({Txt(u"item"), EndMark()});
        par->Format.List = int32_t(list->Handle);
        par->Format.ListLevel = int8_t(level);
        par->Format.LeftIndent = 1440;
        par->Format.FirstIndent = -720;
        pars.push_back(par);
    }
    RenumberDocLists(Doc);
    for (TPar* par : pars) {
        SCOPED_TRACE(par->Format.ListLevel);
        Format(*par, 10000);
        // The text starts at the left indent, where the label's tab ends,
        // whichever way the label is aligned.
        EXPECT_NEAR(par->LineAt(0)->Positions[0], Units(1440), 16);
        const TLine& label = *par->Label()->LineAt(0);
        EXPECT_NEAR(label.Positions.back(), Units(1440), 16);
        const int32_t numberEnd = label.Positions[2];
        const int32_t start = Units(720);
        // The shift is measured in whole pixels at the screen's size.
        if (par->Label()->LabelAlignment == 2) {
            EXPECT_NEAR(numberEnd, start, 48);
        }
        if (par->Label()->LabelAlignment == 1) {
            EXPECT_NEAR((label.Positions[0] + numberEnd) / 2, start, 48);
        }
        if (par->Label()->LabelAlignment == 0) {
            EXPECT_EQ(label.Positions[0], start);
        }
    }
}

TEST_F(LineFillTest, CharacterFormatsChangeWidthsAndHeights) {
    // The width of "abc" and the line's ascent under one attribute.
    auto measure = [&](int32_t attr, int32_t value, const std::u16string& text) {
        TPar& par = Lay({Esc(attr, value), Txt(text), EndMark()}, 100000);
        const TLine& line = *par.LineAt(0);
        return std::pair(line.Positions[3] - line.Positions[0], line.Ascent);
    };
    const auto [upper, ascent] = measure(kCharBold, 0, u"ABC");
    EXPECT_EQ(measure(kCharAllCaps, 1, u"abc").first, upper);
    // Small capitals: lower-case letters are drawn smaller, the rest full size.
    EXPECT_LT(measure(kCharSmallCaps, 1, u"abc").first, upper);
    EXPECT_EQ(measure(kCharSmallCaps, 1, u"ABC").first, upper);
    // Character spacing widens every character.
    EXPECT_EQ(measure(kCharSpacing, 60, u"ABC").first, upper + 3 * Units(60));
    // A raised character raises the line.
    EXPECT_EQ(measure(kCharVerticalOffset, 3, u"ABC").second, ascent + Units(60));
}

TEST_F(LineFillTest, BadInputEndsWithSaneLines) {
    const std::u16string words = u"word another word and more words follow here";
    TTabTable many;
    for (int32_t i = 1; i <= 300; ++i) many.Add(intptr_t(PackTabStop(i * 20, i % 4, 0)));
    const int32_t manyTabs = TabManager().FindOrAddTable(many);
    const auto tab = Esc(kEscSpecialChar, kCharTab);
    struct TCase {
        const char* Name;
        std::vector<test::TItem> Items;
        int32_t Width;
        int16_t LeftIndent = 0;
        int16_t TabTable = 0;
    };
    std::vector<TCase> cases = {
            {"zero width", {Txt(words), EndMark()}, 0},
            {"negative width", {Txt(words), EndMark()}, -5000},
            {"indent beyond the page", {Txt(words), EndMark()}, 3000, 32000},
            {"size 0", {Esc(kCharSize, 0), Txt(words), EndMark()}, 3000},
            {"size 1638 points", {Esc(kCharSize, 3276), Txt(u"Wide words"), EndMark()}, 3000},
            {"huge spacing", {Esc(kCharSpacing, INT32_MAX), Txt(words), EndMark()}, 3000},
            {"hundreds of stops",
             {tab, Txt(u"a"), tab, tab, Txt(u"b"), tab, tab, Txt(words), EndMark()},
             4000,
             0,
             int16_t(manyTabs)},
            {"tabs only", {tab, tab, tab, tab, tab, tab, EndMark()}, 100},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPar& par = Add(c.Items);
        par.Format.LeftIndent = c.LeftIndent;
        par.Format.TabTable = c.TabTable;
        Format(par, c.Width);
        CheckLines(par);
    }
}

TEST_F(LineFillTest, MillionCharactersWithoutASpace) {
    Doc.HyphOptions.Auto = 1;
    TPar& par = Lay({Txt(std::u16string(1000000, u'x')), EndMark()}, 20000);
    CheckLines(par);
    EXPECT_GT(par.LineCount(), 1000);
}

// ---- automatic hyphenation with the English and German patterns ----

class LineHyphenationTest : public LineFillTest {
protected:
    LineHyphenationTest() {
        Doc.HyphOptions.Auto = 1;
        Doc.HyphOptions.Zone = 0;
    }
    // Lays out "aaa " and the word in the language at a width that holds
    // "aaa " and fits; the first line's text.
    std::u16string FirstLine(const std::u16string& word, const std::u16string& fits, int32_t language = 0x0409) {
        TPar& par = Lay({Esc(kCharLanguage, language), Txt(u"aaa " + word), EndMark()}, Twips(TextUnits(fits)) + 1);
        CheckLines(par);
        return LineText(par, 0);
    }
};

TEST_F(LineHyphenationTest, WordsBreakAtPatternPointsAndTheHalvesJoin) {
    TPar& par = Lay({Txt(u"aaa hyphenation"), EndMark()}, Twips(TextUnits(u"aaa hyphen-")) + 1);
    CheckLines(par);
    ASSERT_EQ(par.LineCount(), 2);
    const TLine& first = *par.LineAt(0);
    EXPECT_EQ(LineText(par, 0), u"aaa hyphen");
    EXPECT_TRUE(first.Flags & kLineHyphenated);
    // The hyphen is measured at the line's end.
    EXPECT_EQ(first.Positions.back() - first.Positions[0], TextUnits(u"aaa hyphen-"));
    const std::u16string second = LineText(par, 1);
    EXPECT_EQ(u"hyphen" + second.substr(0, second.size() - 1), u"hyphenation");
    EXPECT_FALSE(par.LineAt(1)->Flags & kLineHyphenated);
}

TEST_F(LineHyphenationTest, EndingsAndLanguages) {
    // A possessive ending and a dropped g do not keep a word from breaking
    // where its plain form breaks.
    EXPECT_EQ(FirstLine(u"hyphenation's", u"aaa hyphen-"), u"aaa hyphen");
    EXPECT_EQ(FirstLine(u"somethin'", u"aaa some-"), FirstLine(u"something", u"aaa some-"));
    // German words with umlauts hyphenate with the German patterns.
    EXPECT_EQ(FirstLine(u"\u00DCbersetzung", u"aaa \u00DCber-", 0x0407), u"aaa \u00DCber");
    // Without hyphenation, or in a language never hyphenated, the word
    // moves whole.
    EXPECT_EQ(FirstLine(u"hyphenation", u"aaa hyphen-", 1024), u"aaa ");
    Doc.HyphOptions.Auto = 0;
    EXPECT_EQ(FirstLine(u"hyphenation", u"aaa hyphen-"), u"aaa ");
}

TEST_F(LineHyphenationTest, TheZoneKeepsShortRemaindersWhole) {
    // Breaking at the space leaves less than the zone: no hyphen.
    Doc.HyphOptions.Zone = 2000;
    EXPECT_EQ(FirstLine(u"hyphenation", u"aaa hyphen-"), u"aaa ");
}

TEST_F(LineHyphenationTest, WordsOfMoreThan48LettersAreNotHyphenated) {
    std::u16string word;
    while (word.size() < 60) word += u"hyphenation";
    for (const size_t length : {48, 49}) {
        TPar& par = Lay({Txt(u"aaa " + word.substr(0, length)), EndMark()}, Twips(TextUnits(u"aaa hyphenation-")));
        CheckLines(par);
        EXPECT_EQ((par.LineAt(0)->Flags & kLineHyphenated) != 0, length == 48) << length;
    }
}

TEST_F(LineHyphenationTest, TheLimitOfConsecutiveHyphenatedLines) {
    std::u16string text;
    for (int32_t i = 0; i < 12; ++i) text += u"internationalization characterization ";
    auto longestRun = [&](int32_t limit) {
        Doc.HyphOptions.Limit = limit;
        TPar& par = Lay({Txt(text), EndMark()}, Twips(TextUnits(u"internationaliza")));
        CheckLines(par);
        int32_t run = 0;
        int32_t longest = 0;
        for (int32_t i = 0; i < par.LineCount(); ++i) {
            run = (par.LineAt(i)->Flags & kLineHyphenated) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    EXPECT_GE(longestRun(0), 3);
    EXPECT_EQ(longestRun(2), 2);
    EXPECT_EQ(longestRun(1), 1);
}

}  // namespace
}  // namespace vlx
