/*
 * Pins down how numbering lists hold, clamp and compare their levels, and how label text is taken
 * apart. The list tests build their lists directly in memory, with no document behind them. Within
 * a test the steps often build on one another: a difference set early stays in place for later
 * expectations, so moving a line can change what the ones after it prove. The last two tests work
 * on label strings alone, where a template marks a level by a character whose code is the level
 * number.
 */
#include "document/lists.h"

#include <gtest/gtest.h>

#include <climits>

#include "document/layout/shape.h"
#include "tests/document/list_test_util.h"

namespace vlx {
namespace {

using test::Tpl;

TEST(AutoListTest, NewListHasNineDefaultLevelsAndAHandle) {
    auto list = CreateAutoList();
    EXPECT_EQ(list->SingleLevel, 0);
    EXPECT_EQ(HandleTo<TAutoList>(list->Handle), list.get());
    for (const TListLevel& level : list->Levels) {
        EXPECT_EQ(level.StartAt, 1);
        EXPECT_EQ(level.NumberStyle, kNumberDecimal);
        EXPECT_EQ(level.FollowChar, kFollowTab);
        EXPECT_TRUE(level.NumberText.empty());
        EXPECT_TRUE(SameCharFormat(level.LabelCharFormat, UndefinedCharFormat()));
        EXPECT_TRUE(SameParFormat(level.LabelParFormat, UndefinedParFormat()));
    }
    // The handle is copied out first because the list is gone after the reset. Looking it up must
    // then give null, not a stale pointer.
    const THandle handle = list->Handle;
    list.reset();
    EXPECT_EQ(HandleTo<TAutoList>(handle), nullptr);
}

TEST(AutoListTest, NumberKinds) {
    const struct {
        int32_t code;
        bool bullet;
    } cases[] = {{0, false}, {9, false}, {22, false}, {23, true}, {60, true}, {254, true}, {255, false}, {-1, false}};
    // The codes sit on both sides of each boundary, 22 and 23, then 254 and 255. Every code must
    // be exactly one of the two kinds, negative ones counting as numbers.
    for (const auto& c : cases) {
        EXPECT_EQ(IsBulletNumberKind(c.code), c.bullet) << c.code;
        EXPECT_EQ(IsNumberKind(c.code), !c.bullet) << c.code;
    }
}

TEST(AutoListTest, KindAndBulletQueriesFollowTheUsedLevels) {
    TAutoList list;
    list.SingleLevel = 1;
    list.Levels[0].NumberStyle = kNumberBullet;
    EXPECT_EQ(list.Kind(), 0);
    EXPECT_TRUE(list.IsAllBullets());  // only level 0 is used
    // A single-level list asks level 0 whatever level is named.
    EXPECT_TRUE(list.IsBulletLevel(5));
    EXPECT_FALSE(list.IsNumberedLevel(5));
    list.Levels[0].NumberStyle = kNumberDecimal;
    EXPECT_EQ(list.Kind(), 1);
    EXPECT_FALSE(list.IsAllBullets());

    // With several levels in use Kind() is 2 even when all are bullets, and one level that is not
    // a bullet is enough to end IsAllBullets().
    list.SingleLevel = 0;
    for (TListLevel& level : list.Levels) level.NumberStyle = kNumberBullet;
    EXPECT_EQ(list.Kind(), 2);
    EXPECT_TRUE(list.IsAllBullets());
    list.Levels[8].NumberStyle = kNumberNone;  // "none" counts as a number
    EXPECT_FALSE(list.IsAllBullets());
    EXPECT_TRUE(list.IsNumberedLevel(8));
}

TEST(AutoListTest, LevelsOutsideTheRangeTakeTheNearestLevel) {
    TAutoList list;
    list.Levels[0].NumberStyle = kNumberBullet;
    list.Levels[8].FollowChar = 7;  // no such kind: nothing follows
    const struct {
        int32_t level;
        int32_t effective;
    } cases[] = {{0, 0}, {4, 4}, {8, 8}, {9, 8}, {127, 8}, {-1, 0}, {-128, 0}, {INT32_MIN, 0}, {INT32_MAX, 8}};
    // Levels are clamped to 0..8, so 9 and 127 give 8 while -1 and INT32_MIN give 0.
    for (const auto& c : cases) EXPECT_EQ(list.EffectiveLevel(c.level), c.effective) << c.level;
    EXPECT_TRUE(list.IsBulletLevel(-128));
    // Level 100 is clamped to 8, whose unknown follow value 7 then reads as nothing.
    EXPECT_EQ(list.FollowCharKind(100), kFollowNothing);
    list.SingleLevel = 1;
    EXPECT_EQ(list.EffectiveLevel(6), 0);
}

TEST(AutoListTest, SameAsComparesTheUsedLevels) {
    TShape pictureA;
    TShape pictureB;
    pictureA.PictureData = {1, 2, 3};
    pictureB.PictureData = {1, 2, 3};
    TAutoList a;
    TAutoList b;
    // The lists differ only in which picture object they point to, so equality here has to come
    // from the picture data.
    for (TAutoList* l : {&a, &b}) {
        l->Levels[1].NumberText = Tpl(u"%0.%1");
        l->Levels[1].PictureBullet = l == &a ? &pictureA : &pictureB;
    }
    EXPECT_TRUE(a.SameAs(b, 0));  // pictures with equal data are equal

    b.Levels[3].StartAt = 4;
    EXPECT_FALSE(a.SameAs(b, 0));
    EXPECT_TRUE(a.SameAs(b, kCompareIgnoreStart));

    // The start value 4 from above is still set, so the styles-only comparison has to overlook
    // both the start and the bold format.
    b.Levels[3].LabelCharFormat[kCharBold] = 1;
    EXPECT_FALSE(a.SameAs(b, kCompareIgnoreStart));
    EXPECT_TRUE(a.SameAs(b, kCompareStylesOnly));
    b.Levels[3].NumberStyle = kNumberLowerRoman;
    EXPECT_FALSE(a.SameAs(b, kCompareStylesOnly));

    // A single-level list compares level 0 only.
    a.SingleLevel = b.SingleLevel = 1;
    // Level 3 still differs in start, format and number style, but neither list uses it now.
    EXPECT_TRUE(a.SameAs(b, 0));
    b.SingleLevel = 0;
    EXPECT_FALSE(a.SameAs(b, kCompareStylesOnly));

    TAutoList c;
    TAutoList d;
    d.Levels[0].LegalNumbering = 1;
    EXPECT_FALSE(c.SameAs(d, 0));
    // Put back so that the picture is the only difference left.
    d.Levels[0].LegalNumbering = 0;
    c.Levels[0].PictureBullet = &pictureA;
    EXPECT_FALSE(c.SameAs(d, 0));  // a picture and none
    d.Levels[0].PictureBullet = &pictureB;
    pictureB.PictureData.push_back(4);
    EXPECT_FALSE(c.SameAs(d, 0));  // different picture data
}

TEST(AutoListTest, AssignAndCloneCopyTheDefinitionOnly) {
    TShape picture;
    TAutoList source;
    source.SingleLevel = 1;
    source.Levels[0].NumberText = Tpl(u"(%0)");
    source.Levels[0].PictureBullet = &picture;
    // Level 7 is unused in a single-level list, so SameAs cannot notice whether it was copied. It
    // gets its own check below.
    source.Levels[7].StartAt = -5;
    source.AddMember(nullptr, 3, 0);
    auto copy = CloneAutoList(source);
    EXPECT_NE(copy->Handle, source.Handle);
    EXPECT_TRUE(copy->SameAs(source, 0));
    EXPECT_EQ(copy->Levels[0].PictureBullet, &picture);  // shared, not copied
    EXPECT_EQ(copy->Levels[7].StartAt, -5);
    EXPECT_EQ(copy->MemberCount(), 0);
    // Assigning a list to itself must leave its levels intact.
    copy->Assign(*copy);
    EXPECT_TRUE(copy->SameAs(source, 0));
}

TEST(AutoListTest, MembersKeepNumberAndLevel) {
    TAutoList list;
    const int32_t numbers[] = {0, 1, -1, INT32_MAX, INT32_MIN};
    // Levels run down from 8 to 4 while the index runs up, so a mix-up of index, number and level
    // would show.
    for (int32_t i = 0; i < 5; ++i) list.AddMember(nullptr, numbers[i], 8 - i);
    ASSERT_EQ(list.MemberCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.MemberNumber(i), numbers[i]);
        EXPECT_EQ(list.MemberLevel(i), 8 - i);
    }
    list.ClearMembers();
    EXPECT_EQ(list.Members2.Count, 0);
}

TEST(AutoListTest, LevelNumberPositions) {
    std::vector<uint8_t> positions;
    LevelNumberPositions(Tpl(u"%0.%1."), positions);
    // Positions count from 1: the template is four characters, with level 0 first and level 1
    // third.
    EXPECT_EQ(positions, (std::vector<uint8_t>{1, 3}));
    positions.clear();
    LevelNumberPositions(Tpl(u"%2-%0-%2"), positions);  // by level, first occurrence
    // Level 0 stands at position 3 and level 2 first at 1. Level 1 is absent and gets no entry, so
    // an index into the result is not a level number.
    EXPECT_EQ(positions, (std::vector<uint8_t>{3, 1}));
    positions.clear();
    // A placeholder past position 255 cannot be told in a byte.
    LevelNumberPositions(std::u16string(255, u'x') + Tpl(u"%4"), positions);
    // The placeholder follows 255 characters and so stands at position 256.
    EXPECT_TRUE(positions.empty());
    LevelNumberPositions(u"", positions);
    EXPECT_TRUE(positions.empty());
}

// Kinds and values run in parallel, one pair for each way the label can be read: "(c)" is 100 as a
// Roman numeral and 3 as a letter. Letters past z repeat, so "AA" is 26 + 1 = 27 and "MMMM" is 3 *
// 26 + 13 = 91, while "ab" is no label. The template keeps only what surrounds the number.
TEST(AutoListTest, ParseManualListLabel) {
    const struct {
        std::u16string text;
        bool ok;
        std::vector<int32_t> kinds;
        std::vector<int32_t> values;
        std::u16string templ;
    } cases[] = {
            {u"01.", true, {22}, {1}, u"."},
            {u"12)", true, {0, 22}, {12, 12}, u")"},
            {u"7.", true, {0}, {7}, u"."},
            {u"(12)", true, {0, 22}, {12, 12}, u"()"},
            {u"(c)", true, {2, 4}, {100, 3}, u"()"},
            {u"iv.", true, {2}, {4}, u"."},
            {u"i.", true, {2, 4}, {1, 9}, u"."},
            {u"IV)", true, {1}, {4}, u")"},
            {u"AA.", true, {3}, {27}, u"."},
            {u"zz)", true, {4}, {52}, u")"},
            {u"MiX.", true, {1}, {1009}, u"."},
            // Not labels.
            {u"1", false, {}, {}, u""},
            {u".", false, {}, {}, u""},
            {u"()", false, {}, {}, u""},
            {u"(1.", false, {}, {}, u""},
            {u"ab.", false, {}, {}, u""},
            {u"1a.", false, {}, {}, u""},
            {u"-1.", false, {}, {}, u""},
            {u"\u00E9.", false, {}, {}, u""},
            // Too large for 32 bits: no reading at all.
            {u"99999999999.", false, {}, {}, u""},
            {u"MMMM.", true, {1, 3}, {4000, 91}, u"."},
    };
    for (const auto& c : cases) {
        // Starts as a value no case expects, so a successful parse must overwrite it. After a
        // failed parse only the two vectors are checked, and they must be empty.
        std::u16string templ = u"?";
        std::vector<int32_t> kinds;
        std::vector<int32_t> values;
        EXPECT_EQ(ParseManualListLabel(c.text, templ, kinds, values), c.ok) << c.text.size();
        EXPECT_EQ(kinds, c.kinds) << c.text.size();
        EXPECT_EQ(values, c.values) << c.text.size();
        if (c.ok) {
            EXPECT_EQ(templ, c.templ);
        }
    }
}

}  // namespace
}  // namespace vlx
