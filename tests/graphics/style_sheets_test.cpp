/*
 * Tests sheets whose styles refer to each other by index: BaseStyle names the style to inherit
 * from, with -1 for none, and NextStyle another link into the same sheet. Build makes small sheets
 * from such numbers, and the tests follow the links through deleting, importing and repairing.
 * Others resolve a style by laying its chain of bases over the defaults, one style at a time or
 * for a whole sheet. Damaged links, such as loops and indexes outside the sheet, must never keep a
 * walk from ending.
 */
#include "graphics/style_sheets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/char_classes.h"
#include "foundation/hot_key_text.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {
namespace {

// A sheet of named user styles: each entry is a name, a base and a next.
struct TSpec {
    std::u16string Name;
    int32_t Base = -1;
    int32_t Next = -1;  // -1: itself
};

// Stores the links directly instead of through SetBaseStyle, which refuses bad ones. A spec can
// therefore name a style that comes later, a loop or an index outside the sheet.
void Build(TStyleList& sheet, const std::vector<TSpec>& specs) {
    for (const TSpec& spec : specs) {
        TStyle* s = sheet.AddNewStyle(nullptr);
        s->Name = s->DisplayName = spec.Name;
        s->BaseStyle = spec.Base;
        // AddNewStyle has already pointed the style at itself, so -1 leaves that link alone.
        if (spec.Next >= 0) s->NextStyle = spec.Next;
    }
}

std::vector<std::u16string> Names(const TStyleList& sheet) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < sheet.Count; ++i) names.push_back(sheet.Style(i)->Name);
    return names;
}

std::vector<int32_t> Items(const TList& list) { return std::vector<int32_t>(list.begin(), list.end()); }

TEST(StyleSheets, NewStylesPointAtThemselvesAndCarryTheirIndex) {
    TStyleList sheet;
    TStyle* first = sheet.AddNewStyle(nullptr);
    TStyle* second = sheet.AddNewStyle(nullptr);
    EXPECT_EQ(first->NextStyle, 0);
    EXPECT_EQ(second->NextStyle, 1);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(first->BaseStyle, -1);
    EXPECT_EQ(first->BuiltIn, -1);
    EXPECT_EQ(first->Reserved, -1);
    EXPECT_TRUE(IsCharFormatEmpty(first->CharFormat));
    EXPECT_EQ(first->ParFormat.List, 0);
    EXPECT_TRUE(IsParAttrUndefined(first->ParFormat, kParLeftIndent));
    // A copy keeps the template's links; adding gives it its own index.
    TStyle* copy = sheet.AddNewStyle(first);
    EXPECT_EQ(copy->NextStyle, 0);
    EXPECT_EQ(copy->Index(), 2);
}

TEST(StyleSheets, DeletingAStyleRelinksTheOthers) {
    TStyleList sheet;
    // B is based on A, C on B and E on C; D is followed by C, and E by A. Deleting C therefore
    // touches a base link and a next link.
    Build(sheet, {{u"A"}, {u"B", 0}, {u"C", 1}, {u"D", -1, 2}, {u"E", 2, 0}});
    sheet.DeleteStyle(2);
    EXPECT_EQ(Names(sheet), (std::vector<std::u16string>{u"A", u"B", u"D", u"E"}));
    EXPECT_EQ(sheet.Style(3)->BaseStyle, 1);  // E takes C's base B
    EXPECT_EQ(sheet.Style(2)->NextStyle, 2);  // D's next was C: now D itself
    // A stands before the deleted style, so this link keeps its number.
    EXPECT_EQ(sheet.Style(3)->NextStyle, 0);
    for (int32_t i = 0; i < sheet.Count; ++i) EXPECT_EQ(sheet.Style(i)->Index(), i);
}

TEST(StyleSheets, BaseChainsAndDerivedStyles) {
    TStyleList sheet;
    Build(sheet, {{u"Root"}, {u"Mid", 0}, {u"Leaf", 1}, {u"Other", 0}});
    TList chain;
    sheet.BaseChain(2, chain);
    // The nearest base comes first, and the style itself is not in its own chain.
    EXPECT_EQ(Items(chain), (std::vector<int32_t>{1, 0}));
    // The caller owns the returned list. The last argument chooses between direct children and all
    // descendants.
    std::unique_ptr<TList> direct(sheet.DerivedStyles(0, nullptr, false));
    EXPECT_EQ(Items(*direct), (std::vector<int32_t>{1, 3}));
    std::unique_ptr<TList> all(sheet.DerivedStyles(0, nullptr, true));
    EXPECT_EQ(Items(*all), (std::vector<int32_t>{1, 3, 2}));

    EXPECT_FALSE(sheet.CanBaseOn(0, 0));  // itself
    EXPECT_FALSE(sheet.CanBaseOn(2, 1));  // already its base
    EXPECT_FALSE(sheet.CanBaseOn(0, 2));  // derived from it
    // Other and Leaf share a root, but neither is derived from the other, so no loop can arise.
    EXPECT_TRUE(sheet.CanBaseOn(3, 2));
    EXPECT_THROW(sheet.SetBaseStyle(0, 2), EStyleError);
    EXPECT_THROW(sheet.SetBaseStyle(0, 7), EStyleError);
    // The refused calls have left the old base in place.
    EXPECT_EQ(sheet.Style(0)->BaseStyle, -1);
    sheet.SetBaseStyle(3, 2);
    EXPECT_EQ(sheet.Style(3)->BaseStyle, 2);
}

TEST(StyleSheets, DerivedStylesComeLevelByLevelInIndexOrder) {
    TStyleList tree;
    // B and C are based on Root, A on C, D on B, and E on A. The levels are therefore 2, 3, then
    // 1, 4, then 5, each in index order, even though A's parent comes after D's.
    Build(tree, {{u"Root"}, {u"A", 3}, {u"B", 0}, {u"C", 0}, {u"D", 2}, {u"E", 1}});
    std::unique_ptr<TList> all(tree.DerivedStyles(0, nullptr, true));
    EXPECT_EQ(Items(*all), (std::vector<int32_t>{2, 3, 1, 4, 5}));

    // A chain of 2,000 styles, each based on the next: the root's derived
    // styles run down the chain.
    constexpr int32_t kLength = 2000;
    TStyleList chain;
    // Each base but the last is an index not yet added, which works because the link is only a
    // number.
    for (int32_t k = 0; k < kLength; ++k) chain.AddNewStyle(nullptr)->BaseStyle = k + 1 < kLength ? k + 1 : -1;
    std::unique_ptr<TList> derived(chain.DerivedStyles(kLength - 1, nullptr, true));
    std::vector<int32_t> expected;
    for (int32_t k = kLength - 2; k >= 0; --k) expected.push_back(k);
    EXPECT_EQ(Items(*derived), expected);
    // Style 0 is derived from the root through 1,999 links, so basing the root on it would close a
    // loop. The opposite direction only shortens the chain.
    EXPECT_FALSE(chain.CanBaseOn(kLength - 1, 0));
    EXPECT_TRUE(chain.CanBaseOn(0, kLength - 1));
}

TEST(StyleSheets, BrokenLinksNeverLoopAndAreRepaired) {
    // As a damaged file may give them: a cycle 0 -> 1 -> 2 -> 0, a base and
    // a next outside the sheet, a wrong attribute 15.
    TStyleList sheet;
    Build(sheet, {{u"A", 1}, {u"B", 2}, {u"C", 0}, {u"D", 99, 42}});
    // ParFormat.Style is the attribute that holds the style's own index; 7 does not even exist in
    // this sheet.
    sheet.Style(1)->ParFormat.Style = 7;
    sheet.Style(0)->ParFormat.LeftIndent = 100;

    TList chain;
    sheet.BaseChain(0, chain);
    // The walk stops on coming back to style 0, which is not listed again.
    EXPECT_EQ(Items(chain), (std::vector<int32_t>{1, 2}));
    std::unique_ptr<TList> derived(sheet.DerivedStyles(0, nullptr, true));
    // The two other members of the loop; the start is not counted as derived from itself, and D's
    // base leads nowhere.
    EXPECT_EQ(derived->Count, 2);
    TParFormat par;
    // The result does not matter here; the calls only have to return.
    ResolveStyleFormats(*sheet.Style(1), nullptr, &par, 0);  // ends
    ResolveStyleFormats(*sheet.Style(3), nullptr, &par, 0);

    EXPECT_TRUE(sheet.RepairLinks());
    EXPECT_EQ(sheet.Style(3)->BaseStyle, -1);
    EXPECT_EQ(sheet.Style(3)->NextStyle, 3);
    // The wrong index is put right along with the links.
    EXPECT_EQ(sheet.Style(1)->Index(), 1);
    int32_t roots = 0;
    // Each comparison adds 0 or 1, so the sum counts the styles of the former loop that lost their
    // base.
    for (int32_t i = 0; i < 3; ++i) roots += sheet.Style(i)->BaseStyle == -1;
    EXPECT_EQ(roots, 1);  // the cycle is cut once
    // The result tells whether anything was changed, so a second run over the repaired sheet gives
    // false.
    EXPECT_FALSE(sheet.RepairLinks());
}

TEST(StyleSheets, ResolutionLaysTheChainOverTheDefaults) {
    TStyleList sheet;
    Build(sheet, {{u"Base"}, {u"Hanging", 0}, {u"Child", 1}});
    TStyle* base = sheet.Style(0);
    base->CharFormat[kCharBold] = 1;
    base->CharFormat[kCharSize] = 28;
    base->ParFormat.LeftIndent = 720;
    base->ParFormat.FirstIndent = 0;
    base->ParFormat.OutlineLevel = 2;
    TStyle* hanging = sheet.Style(1);
    hanging->ParFormat.FirstIndent = -360;  // only the first line
    hanging->ParFormat.SpaceAfter = 120;
    TStyle* child = sheet.Style(2);
    child->CharFormat[kCharSize] = 20;
    child->ParFormat.LeftIndent = 1440;  // only the left indent

    TCharFormat c;
    TParFormat p;
    ResolveStyleFormats(*hanging, &c, &p, 0);
    EXPECT_EQ(c[kCharBold], 1);
    EXPECT_EQ(c[kCharSize], 28);
    EXPECT_EQ(c[kCharLanguage], kUndefined32);
    EXPECT_EQ(p.FirstIndent, -360);
    // 720 - (-360) = 1080. Hanging sets no left indent itself, so the inherited one is moved to
    // make room for the first line.
    EXPECT_EQ(p.LeftIndent, 1080);  // the new hanging indent is taken from the left indent
    EXPECT_EQ(p.SpaceAfter, 120);
    EXPECT_EQ(p.OutlineLevel, 9);  // the outline level is the style's own
    EXPECT_EQ(p.ListLevel, 0);
    EXPECT_EQ(p.WidowControl, 0);
    // The result carries the index of the style that was resolved, not that of a base.
    EXPECT_EQ(p.Style, 1);

    ResolveStyleFormats(*child, &c, &p, kResolveKeepLanguage);
    EXPECT_EQ(c[kCharSize], 20);
    // With this option the language of the defaults stays; without it, as above, the language
    // comes out undefined.
    EXPECT_EQ(c[kCharLanguage], DefaultCharFormat()[kCharLanguage]);
    EXPECT_EQ(p.FirstIndent, -360);
    // 1440 - (-360) = 1800: the child's own left indent is combined with the first line inherited
    // from Hanging.
    EXPECT_EQ(p.LeftIndent, 1800);  // the left indent less the hanging first line

    // Starts from undefined attributes instead of the defaults, so whatever the chain does not set
    // stays undefined.
    ResolveStyleFormats(*base, &c, &p, kResolveFromUndefined);
    EXPECT_EQ(c[kCharFont], kUndefined32);
    EXPECT_EQ(p.OutlineLevel, 2);
    EXPECT_TRUE(IsParAttrUndefined(p, kParListLevel));
    EXPECT_TRUE(IsParAttrUndefined(p, kParSpaceAfter));
}

TEST(StyleSheets, ALongChainResolvesAsLaidFromItsRoot) {
    // Style k based on style k + 1: the root sets bold, a size and the
    // indents, the middle style another size and a hanging first line, and
    // every style its own space after.
    constexpr int32_t kLength = 2000;
    // Styles 0 to 1000 inherit the middle style's settings; styles 1001 to 1999 see only those of
    // the root.
    constexpr int32_t kMiddle = 1000;
    TStyleList sheet;
    for (int32_t k = 0; k < kLength; ++k) {
        TStyle* s = sheet.AddNewStyle(nullptr);
        s->BaseStyle = k + 1 < kLength ? k + 1 : -1;
        s->ParFormat.SpaceAfter = int16_t(k);
    }
    TStyle* root = sheet.Style(kLength - 1);
    root->CharFormat[kCharBold] = 1;
    root->CharFormat[kCharSize] = 28;
    root->ParFormat.LeftIndent = 720;
    root->ParFormat.FirstIndent = 0;
    root->ParFormat.OutlineLevel = 2;
    sheet.Style(kMiddle)->CharFormat[kCharSize] = 20;
    sheet.Style(kMiddle)->ParFormat.FirstIndent = -360;

    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    // Resolves the whole sheet in one call; entry k of each vector belongs to style k.
    ResolveSheetFormats(sheet, chars, pars, 0);
    ASSERT_EQ(chars.size(), size_t(kLength));
    ASSERT_EQ(pars.size(), size_t(kLength));
    for (int32_t k = 0; k < kLength; ++k) {
        SCOPED_TRACE(k);
        const bool belowMiddle = k <= kMiddle;
        EXPECT_EQ(chars[size_t(k)][kCharBold], 1);
        EXPECT_EQ(chars[size_t(k)][kCharSize], belowMiddle ? 20 : 28);
        EXPECT_EQ(pars[size_t(k)].FirstIndent, belowMiddle ? -360 : 0);
        // The hanging indent is added once, 720 + 360 = 1080, and not again for each of the
        // thousand styles below the middle one.
        EXPECT_EQ(pars[size_t(k)].LeftIndent, belowMiddle ? 1080 : 720);
        EXPECT_EQ(pars[size_t(k)].SpaceAfter, k);
        EXPECT_EQ(pars[size_t(k)].OutlineLevel, k == kLength - 1 ? 2 : 9);  // the style's own
        EXPECT_EQ(pars[size_t(k)].Style, k);
        // Compares nine styles with their single resolution: every 250th from 0 to 1750, and the
        // root.
        if (k % 250 == 0 || k == kLength - 1) {
            TCharFormat c;
            TParFormat p;
            ResolveStyleFormats(*sheet.Style(k), &c, &p, 0);
            EXPECT_TRUE(SameCharFormat(c, chars[size_t(k)]));
            EXPECT_TRUE(SameParFormat(p, pars[size_t(k)]));
        }
    }
}

TEST(StyleSheets, SheetsWithBrokenLinksResolveAsEachStyleAlone) {
    // Links as a damaged sheet may hold them before RepairLinks: each
    // style of the whole sheet's resolution equals its own resolution.
    struct TCase {
        const char* What;
        // Entry k is the base of style k. In the second case 0, 1 and 2 form the loop, 3 is based
        // on 2 and 4 on 3.
        std::vector<int32_t> Bases;
        int32_t WrongIndex = -1;  // a style whose attribute 15 names another index
    };
    const TCase cases[] = {
            {"based on itself, with styles based on it", {0, 0, 1}},
            {"a loop of three with a tail into it", {1, 2, 0, 2, 3}},
            {"two loops and a chain out of the sheet", {1, 0, 3, 2, 99, 4}},
            {"a loop through a style at the wrong index", {1, 2, 0, 1}, 1},
            {"based on itself at the wrong index", {-1, 1, 1}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TStyleList sheet;
        for (size_t k = 0; k < c.Bases.size(); ++k) {
            TStyle* s = sheet.AddNewStyle(nullptr);
            s->BaseStyle = c.Bases[k];
            // The size differs from style to style, while bold, the first indent and the left
            // indent are set only on some. A style so inherits different attributes from different
            // bases, and a change in where or in what order a loop is followed can show in the
            // result.
            s->CharFormat[kCharSize] = int32_t(20 + 2 * k);
            if (k % 2 == 0) s->CharFormat[kCharBold] = int32_t(k / 2 % 2);
            if (k % 2 == 1) s->ParFormat.FirstIndent = int16_t(-120 * int32_t(k));
            if (k % 3 == 0) s->ParFormat.LeftIndent = int16_t(360 * int32_t(k));
            s->ParFormat.SpaceBefore = int16_t(k);
        }
        // The style then claims index 0, although it stands elsewhere in the sheet.
        if (c.WrongIndex >= 0) sheet.Style(c.WrongIndex)->ParFormat.Style = 0;
        // Runs once over the defaults and once from undefined attributes with the language kept,
        // since the two start from different values.
        for (const int32_t options : {0, kResolveFromUndefined | kResolveKeepLanguage}) {
            std::vector<TCharFormat> chars;
            std::vector<TParFormat> pars;
            ResolveSheetFormats(sheet, chars, pars, options);
            ASSERT_EQ(chars.size(), size_t(sheet.Count));
            for (int32_t i = 0; i < sheet.Count; ++i) {
                TCharFormat ch;
                TParFormat p;
                ResolveStyleFormats(*sheet.Style(i), &ch, &p, options);
                EXPECT_TRUE(SameCharFormat(ch, chars[size_t(i)])) << "style " << i;
                EXPECT_TRUE(SameParFormat(p, pars[size_t(i)])) << "style " << i;
            }
        }
    }
}

TEST(StyleSheets, TheDefaultSheet) {
    // A reference to the manager's own sheet; a test that wants to change styles has to copy it,
    // as TocStyleLevels does.
    const TStyleList& sheet = StyleManager().DefaultSheet();
    ASSERT_EQ(sheet.Count, 34);
    const TStyle& normal = *sheet.Style(0);
    EXPECT_EQ(normal.Name, u"Normal");
    EXPECT_EQ(normal.BuiltIn, 0);
    // The font attribute holds a handle, which RegFontOf turns into the registered font.
    EXPECT_EQ(RegFontOf(THandle(normal.CharFormat[kCharFont]))->Name, u"Arial");
    EXPECT_EQ(normal.CharFormat[kCharSize], 20);
    const TStyle& h3 = *sheet.Style(3);
    EXPECT_EQ(h3.Name, u"Heading 3");
    EXPECT_TRUE(IsHeadingStyle(h3));
    EXPECT_EQ(h3.BaseStyle, 0);
    EXPECT_EQ(h3.NextStyle, 0);
    // Levels count from 0, so Heading 3 has level 2.
    EXPECT_EQ(h3.ParFormat.OutlineLevel, 2);
    EXPECT_EQ(h3.ParFormat.ListLevel, 2);
    const TStyle& tocTitle = *sheet.Style(12);
    EXPECT_EQ(tocTitle.BuiltIn, kStyleTOCTitle);
    EXPECT_EQ(tocTitle.ParFormat.SpaceBefore, 120);
    EXPECT_EQ(sheet.Style(15)->ParFormat.LeftIndent, 480);  // TOC 3
    const TStyle& index2 = *sheet.Style(23);
    EXPECT_EQ(index2.Name, u"Index 2");
    EXPECT_EQ(index2.ParFormat.LeftIndent, 720);
    EXPECT_EQ(index2.ParFormat.FirstIndent, -240);
    EXPECT_EQ(sheet.Style(33)->Name, u"Endnote Text");
    for (int32_t i = 0; i < sheet.Count; ++i) EXPECT_GE(sheet.Style(i)->BuiltIn, 0) << i;
}

TEST(StyleSheets, LocalisedBuiltInNamesBecomeEnglishNames) {
    // Puts a German text into the shared table of interface texts. The literal is in two parts
    // because the b and e that follow would otherwise be read as further digits of the \x9C
    // escape.
    TextCells[int32_t(TText::StyleHeading1)] =
            "\xC3\x9C"
            "berschrift 1";
    TStyleList sheet;
    // The first name differs from the interface text in the case of its first letter, so matching
    // has to ignore case beyond ASCII too. The second matches the English name.
    Build(sheet, {{u"\u00FCberschrift 1"}, {u"heading 2"}, {u"My Style"}});
    // A false built-in number on a style whose name is not a built-in one; it has to be taken away
    // again.
    sheet.Style(2)->BuiltIn = 5;
    StyleManager().IdentifyBuiltInStyles(sheet);
    // Restores the shared texts as soon as the call under test is done, so later tests see the
    // usual ones.
    ResetTextCells();
    EXPECT_EQ(sheet.Style(0)->Name, u"Heading 1");
    // The display name takes the spelling of the interface text, while Name becomes the English
    // one.
    EXPECT_EQ(sheet.Style(0)->DisplayName, u"\u00DCberschrift 1");
    EXPECT_EQ(sheet.Style(0)->BuiltIn, 1);
    EXPECT_EQ(sheet.Style(0)->ParFormat.OutlineLevel, 0);
    EXPECT_EQ(sheet.Style(1)->Name, u"Heading 2");
    EXPECT_EQ(sheet.Style(2)->BuiltIn, -1);
    EXPECT_EQ(sheet.Style(2)->DisplayName, u"My Style");

    // While Suspended is set, the call leaves the style unidentified in spite of its new name. The
    // flag belongs to the shared manager and has to be cleared again.
    StyleManager().Suspended = true;
    sheet.Style(2)->Name = u"Title";
    StyleManager().IdentifyBuiltInStyles(sheet);
    StyleManager().Suspended = false;
    EXPECT_EQ(sheet.Style(2)->BuiltIn, -1);
}

TEST(StyleSheets, LookupsByNameKeyAndList) {
    TStyleList sheet;
    Build(sheet, {{u"Quote"}, {u"Code"}, {u"quote"}});
    sheet.Style(1)->DisplayName = u"Source";
    sheet.Style(1)->HotKey = 0x4102;
    sheet.Style(1)->ParFormat.List = 9;
    sheet.Style(1)->ParFormat.ListLevel = 3;
    EXPECT_EQ(sheet.IndexOfName(u"QUOTE"), 2);  // from the last style down
    // IndexOfName looks at Name only, so the display name is not found; IndexOfStyle finds it,
    // ignoring case.
    EXPECT_EQ(sheet.IndexOfName(u"Source"), -1);
    EXPECT_EQ(sheet.IndexOfStyle(u"source"), 1);
    EXPECT_EQ(sheet.IndexOfHotKey(0x4102), 1);
    EXPECT_EQ(sheet.IndexOfListStyle(9, 3), 1);
    // List and level must both match.
    EXPECT_EQ(sheet.IndexOfListStyle(9, 2), -1);
    EXPECT_TRUE(StyleHasList(*sheet.Style(1)));
    std::unique_ptr<TStringList> names(NewWideStringList());
    sheet.FillNames(*names);
    ASSERT_EQ(names->Count, 3);
    // The last style of the sheet comes first here. The object slot holds the style's index
    // itself, cast to a pointer, not an address.
    EXPECT_EQ(names->GetW(0), u"quote");
    EXPECT_EQ(names->GetObject(0), reinterpret_cast<void*>(2));
}

TEST(StyleSheets, FixNamesMakesNamesUniqueAndHotKeysSingle) {
    TStyleList sheet;
    Build(sheet, {{u"Body"}, {u""}, {u"body"}, {u"Style 1"}});
    sheet.Style(0)->HotKey = 0x4102;
    sheet.Style(2)->HotKey = 0x4102;
    sheet.FixNames();
    // The empty name and the second "body", equal to the first except for case, are replaced.
    // Style 1 is already taken further down, so the new names start at Style 2.
    EXPECT_EQ(Names(sheet), (std::vector<std::u16string>{u"Body", u"Style 2", u"Style 3", u"Style 1"}));
    EXPECT_EQ(sheet.Style(1)->DisplayName, u"Style 2");
    EXPECT_EQ(sheet.Style(0)->HotKey, 0x4102);
    // The first style with a hot key keeps it; a later one with the same key loses it.
    EXPECT_EQ(sheet.Style(2)->HotKey, 0);
    EXPECT_EQ(sheet.UniqueNewName(), u"Style 4");
}

TEST(StyleSheets, TocStyleLevels) {
    TStyleList sheet;
    // Works on a copy, as the default sheet is shared and constant.
    sheet.Assign(StyleManager().DefaultSheet());
    // Each text is a list of name and level pairs, and blanks around the items are ignored. Style
    // is the index to look at afterwards and Level the level expected there, 0 for none. An
    // unknown name such as Nothing is passed over without making the result false.
    const struct {
        std::u16string Text;
        bool Result;
        int32_t Style, Level;
    } cases[] = {
            {u"Heading 1,1, Heading 2 , 2", true, 2, 2},
            {u"Heading 1,1,Heading 2", false, 1, 0},  // an odd number of items
            {u"TOC 1,1,TOC Title,2", false, 13, 0},   // table of contents styles are left out
            {u"Footer,10,Header,x", false, 11, 0},    // levels outside 1..9
            {u"Nothing,3,Footer,4", true, 11, 4},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> levels;
        EXPECT_EQ(sheet.ParseTocStyleLevels(c.Text, levels), c.Result);
        // The vector has an entry for every style, also when the text is rejected.
        ASSERT_EQ(int32_t(levels.size()), sheet.Count);
        EXPECT_EQ(levels[size_t(c.Style)], c.Level);
    }
}

TEST(StyleSheets, EnsureNormalStyleAddsItOnlyWhenMissing) {
    TStyleList sheet;
    Build(sheet, {{u"Body"}});
    sheet.EnsureNormalStyle();
    ASSERT_EQ(sheet.Count, 2);
    // Normal is added at the end, so the indexes already used by other styles and by their links
    // stay valid.
    EXPECT_EQ(sheet.Style(1)->Name, u"Normal");
    EXPECT_EQ(sheet.Style(1)->BuiltIn, 0);
    EXPECT_EQ(sheet.Style(1)->NextStyle, 1);

    TStyleList other;
    Build(other, {{u"Body"}, {u"NORMAL"}});
    other.EnsureNormalStyle();
    // The name is found in spite of its case, so nothing is added.
    EXPECT_EQ(other.Count, 2);
}

class StyleImport : public testing::Test {
protected:
    // Quote is based on Body and followed by After, which is based on Body too. The target has its
    // own Plain and After without attributes or base, so italic, bold and a base link show which
    // styles were taken over.
    StyleImport() {
        Build(Source, {{u"Body"}, {u"Quote", 0, 2}, {u"After", 0}, {u"Plain"}});
        Source.Style(1)->CharFormat[kCharItalic] = 1;
        Source.Style(3)->CharFormat[kCharBold] = 1;
        Build(Target, {{u"Plain"}, {u"After"}});
    }

    TStyleList Source;
    TStyleList Target;
};

TEST_F(StyleImport, MissingStylesComeWithTheirBaseAndNext) {
    TImportStylesInfo info(&Source);
    // Only Quote is asked for; Body has to come because Quote is based on it.
    info.Queue.Add(1);
    EXPECT_TRUE(Target.ImportStyles(info, nullptr, false));
    // After exists in the target by name and is not added again, while the two new styles go to
    // the end.
    EXPECT_EQ(Names(Target), (std::vector<std::u16string>{u"Plain", u"After", u"Quote", u"Body"}));
    const TStyle& quote = *Target.Style(2);
    EXPECT_EQ(quote.BaseStyle, 3);  // Body, brought along
    EXPECT_EQ(quote.NextStyle, 1);  // the target's own After
    EXPECT_EQ(quote.CharFormat[kCharItalic], 1);
    EXPECT_EQ(quote.Index(), 2);
    // These are indexes in the target, not in the source.
    EXPECT_EQ(Items(info.Changed), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Target.Style(0)->CharFormat[kCharBold], kUndefined32);  // not replaced without the option
}

TEST_F(StyleImport, ReplacingFollowsTheAnswers) {
    const struct {
        std::vector<TReplaceAnswer> Answers;
        bool Result;
        int32_t Questions;
        bool PlainReplaced;
        bool AfterReplaced;
        int32_t Count;
    } cases[] = {
            {{TReplaceAnswer::Yes, TReplaceAnswer::Yes}, true, 2, true, true, 4},
            {{TReplaceAnswer::YesToAll}, true, 1, true, true, 4},
            {{TReplaceAnswer::No, TReplaceAnswer::Yes}, true, 2, false, true, 4},
            {{TReplaceAnswer::NoToAll}, true, 1, false, false, 4},  // Quote and Body are still added
            {{TReplaceAnswer::Yes, TReplaceAnswer::Cancel}, false, 2, false, false, 2},
    };
    for (const auto& c : cases) {
        // A fresh target for each case, since an import changes the sheet.
        TStyleList target;
        Build(target, {{u"Plain"}, {u"After"}});
        TImportStylesInfo info(&Source);
        info.Options = kImportReplace;
        // Plain and After exist in the target and lead to questions in this order; Quote and the
        // Body it needs are new and are added without one.
        for (const int32_t i : {3, 2, 1}) info.Queue.Add(i);
        int32_t asked = 0;
        // Hands out the answers in turn, so a case needs at least as many answers as questions
        // will be asked.
        info.Ask = [&](std::u16string_view) { return c.Answers[size_t(asked++)]; };
        EXPECT_EQ(target.ImportStyles(info, nullptr, true), c.Result);
        EXPECT_EQ(asked, c.Questions);
        // After Cancel the count is still 2 and Plain is not bold, although its own question was
        // answered with Yes: nothing is applied before all questions are settled.
        EXPECT_EQ(target.Count, c.Count);
        EXPECT_EQ(target.Style(0)->CharFormat[kCharBold] == 1, c.PlainReplaced);
        // The target's After starts without a base and the source's has one, so a base shows that
        // it was replaced.
        EXPECT_EQ(target.Style(1)->BaseStyle != -1, c.AfterReplaced);
    }
}

TEST_F(StyleImport, WithoutAskingReplacesAndMarksTheChanges) {
    // Collects the target indexes the import reports as changed.
    struct TSink final : TStyleChangeSink {
        void MarkChanged(int32_t index) override { Marked.push_back(index); }
        std::vector<int32_t> Marked;
    } sink;
    TImportStylesInfo info(&Source);
    info.Options = kImportReplace;
    info.Queue.Add(3);
    info.Queue.Add(3);   // handled once
    info.Queue.Add(77);  // outside the source: skipped
    EXPECT_TRUE(Target.ImportStyles(info, &sink, false));
    EXPECT_EQ(Target.Count, 2);
    EXPECT_EQ(Target.Style(0)->CharFormat[kCharBold], 1);
    // The replaced style keeps its place in the target, although it was number 3 in the source.
    EXPECT_EQ(Target.Style(0)->Index(), 0);
    EXPECT_EQ(sink.Marked, (std::vector<int32_t>{0}));
}

TEST_F(StyleImport, CyclicSourceLinksEnd) {
    // Quote is already based on Body, so this closes a loop of two.
    Source.Style(0)->BaseStyle = 1;  // Body <-> Quote
    TImportStylesInfo info(&Source);
    info.Queue.Add(0);
    EXPECT_TRUE(Target.ImportStyles(info, nullptr, false));
    const int32_t body = Target.IndexOfName(u"Body");
    const int32_t quote = Target.IndexOfName(u"Quote");
    ASSERT_GE(body, 0);
    ASSERT_GE(quote, 0);
    // The import takes the loop over with the target's indexes and does not cut it; that is left
    // to RepairLinks.
    EXPECT_EQ(Target.Style(body)->BaseStyle, quote);
    EXPECT_EQ(Target.Style(quote)->BaseStyle, body);
    Target.RepairLinks();
    TList chain;
    Target.BaseChain(body, chain);
    // The chain is empty if Body lost its base, or holds Quote alone if Quote lost its own.
    EXPECT_LE(chain.Count, 1);
}

TEST(StyleSheets, DescribeNamesTheBaseAndTheHotKey) {
    TStyleList sheet;
    Build(sheet, {{u"Normal"}, {u"Quote", 0}});
    // Describe uses the display name of the base, so the text starts with Standard and not with
    // Normal.
    sheet.Style(0)->DisplayName = u"Standard";
    // The key code goes into the high byte and the modifiers into the low one; 0x51 is the code of
    // Q.
    sheet.Style(1)->HotKey = (kHotKeyCtrl | 0x51 << 8);  // Ctrl+Q
    const std::u16string text = sheet.Style(1)->Describe(true);
    EXPECT_EQ(text.rfind(u"Standard + ", 0), 0u);
    EXPECT_NE(text.find(u"Hot key: Ctrl+Q"), std::u16string::npos);
    // With false the base is left out of the text.
    EXPECT_EQ(sheet.Style(1)->Describe(false).find(u"Standard"), std::u16string::npos);
    EXPECT_TRUE(StyleManager().DefaultSheet().Style(1)->RtfNameInLowerCase());
    EXPECT_FALSE(StyleManager().DefaultSheet().Style(0)->RtfNameInLowerCase());
}

}  // namespace
}  // namespace vlx
