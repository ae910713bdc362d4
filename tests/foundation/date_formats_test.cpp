/*
 * Checks how the date and time format settings of a language are corrected, listed, compared with
 * the defaults and copied. One run of numbers covers both kinds for each language, dates first: in
 * French 0 to 27 are dates and 28 to 30 are times. The fixture fixes the user's default language,
 * because formats 0 and 1, the system's short and long date, are offered only for that language.
 */
#include "foundation/date_formats.h"

#include <gtest/gtest.h>

#include "foundation/unicode.h"
#include "platform/locale/languages.h"

namespace vlx::test {
namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kGerman = 1031;
constexpr int32_t kFrench = 1036;

// The user's default language is English (United States) in these tests.
class DateFormats : public ::testing::Test {
protected:
    void SetUp() override {
        // The default locale is shared by the whole process, so the old one is kept for TearDown.
        saved = GetUserDefaultLangID();
        platform::SetDefaultLocales(kEnglishUS, 0, 0);
    }
    void TearDown() override { platform::SetDefaultLocales(saved, 0, 0); }
    LANGID saved = 0;
};

// The object slot of an item holds its format number, not an address, so the pointer is only cast
// back and must not be followed.
std::vector<intptr_t> Objects(const TStringList& list) {
    std::vector<intptr_t> objects;
    for (int32_t i = 0; i < list.Count; ++i) objects.push_back(reinterpret_cast<intptr_t>(list.GetObject(i)));
    return objects;
}

TEST_F(DateFormats, RangeRules) {
    // In the third case 22 lies past the last format, 21. The time therefore falls back to 18, the
    // first time format, and Fmt3 to the accepted date format, 1, rather than to 0.
    const struct {
        int32_t Lang, Date, Time, Fmt3;
        int32_t WantDate, WantTime, WantFmt3;
    } cases[] = {
            // English (United States): 18 date and 4 time formats.
            {kEnglishUS, 25, 5, -1, 0, 18, 0},
            {kEnglishUS, 17, 21, 21, 17, 21, 21},
            {kEnglishUS, 1, 22, 22, 1, 18, 1},
            // German is not the user's language: formats 0 and 1 become 2.
            {kGerman, 1, 19, -1, 2, 19, 2},
            {kGerman, 0, 18, 0, 2, 18, 2},
            {kGerman, -1, -1, 30, 2, 18, 2},
            // French: 28 date and 3 time formats.
            {kFrench, 27, 30, 29, 27, 30, 29},
            {kFrench, 28, 27, -1, 2, 28, 2},
    };
    for (const auto& c : cases) {
        const auto info = TLangDateTimeFormatInfo::Create(c.Lang, c.Date, c.Time, c.Fmt3, u"");
        EXPECT_EQ(info->DefDateFmt, c.WantDate) << c.Lang << " " << c.Date;
        EXPECT_EQ(info->DefTimeFmt, c.WantTime) << c.Lang << " " << c.Time;
        EXPECT_EQ(info->DefFmt3, c.WantFmt3) << c.Lang << " " << c.Fmt3;
        EXPECT_EQ(info->Overrides.Count, info->FormatCount());
    }
}

TEST_F(DateFormats, OverridesAreCutOrPaddedToTheFormatCount) {
    // There is one override slot for each format: 40 lines are cut to the 22 German formats, and
    // three lines are padded to the 31 French ones (28 + 3).
    std::u16string many;
    for (int i = 0; i < 40; ++i) many += u"x" + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    EXPECT_EQ(TLangDateTimeFormatInfo::Create(kGerman, -1, -1, -1, many)->Overrides.Count, 22);
    const auto french = TLangDateTimeFormatInfo::Create(kFrench, -1, -1, -1, u"a\r\n\r\nc");
    ASSERT_EQ(french->Overrides.Count, 31);
    EXPECT_EQ(french->FormatText(0), u"a");
    EXPECT_EQ(french->FormatText(1), u"dddddd");  // an empty override keeps the built-in text
    EXPECT_EQ(french->FormatText(2), u"c");
    EXPECT_EQ(french->FormatText(30), u"hh 'h' mm");
    // Written back without the trailing empty items; nothing when none is set.
    EXPECT_EQ(french->OverridesText(), u"a\r\n\r\nc");
    EXPECT_EQ(TLangDateTimeFormatInfo::Create(kFrench, -1, -1, -1, u"\r\n")->OverridesText(), u"");
}

TEST_F(DateFormats, FormatLists) {
    const auto french = TLangDateTimeFormatInfo::Create(kFrench, -1, -1, -1, u"");
    const auto times = french->GetFormatList(kTimeFormats);
    EXPECT_EQ(Objects(*times), (std::vector<intptr_t>{28, 29, 30}));
    EXPECT_EQ(times->GetTextW(), u"HH:mm\r\nHH:mm:ss\r\nhh 'h' mm");

    // The system's short and long date only for the user's language.
    const auto german = TLangDateTimeFormatInfo::Create(kGerman, -1, -1, -1, u"");
    const auto dates = german->GetFormatList(kDateFormats);
    // 18 date formats less numbers 0 and 1 leave 16, and the first one listed is number 2.
    EXPECT_EQ(dates->Count, 16);
    EXPECT_EQ(Objects(*dates).front(), 2);
    EXPECT_EQ(dates->GetW(0), u"dd MMMM yyyy");
    // The two empty lines keep formats 0 and 1 as built in, so the text lands on format 2.
    const auto us = TLangDateTimeFormatInfo::Create(kEnglishUS, -1, -1, -1, u"\r\n\r\nMy format");
    const auto all = us->GetFormatList(kDateFormats | kTimeFormats);
    EXPECT_EQ(all->Count, 22);
    EXPECT_EQ(all->GetW(0), u"ddddd");
    EXPECT_EQ(all->GetW(2), u"My format");
}

TEST_F(DateFormats, DropRepeatsLeavesOutFormatsThatShowTheSame) {
    // A formatter that shows only the picture's first character.
    const TDatePictureFormatter firstChar = [](std::u16string_view picture, uint32_t, const SYSTEMTIME&) {
        return std::u16string(picture.substr(0, 1));
    };
    const auto french = TLangDateTimeFormatInfo::Create(kFrench, -1, -1, -1, u"");
    // The third picture shows a lower-case "h", which counts as different from "H", so format 30
    // stays.
    const auto times = french->GetFormatList(kTimeFormats, firstChar);
    // "HH:mm" and "HH:mm:ss" both show "H"; the later goes.
    EXPECT_EQ(Objects(*times), (std::vector<intptr_t>{28, 30}));
}

TEST_F(DateFormats, HasOwnSettings) {
    // A setting equal to the language's fallback is not its own: German date 2 and French time 28
    // are such fallbacks, and empty override lines add nothing. German date 3, or a text at format
    // 3, does count.
    const struct {
        int32_t Lang, Date, Time;
        std::u16string_view Overrides;
        bool Own;
    } cases[] = {
            {kEnglishUS, -1, -1, u"", false},      {kEnglishUS, 2, -1, u"", true},
            {kEnglishUS, -1, 19, u"", true},       {kGerman, 2, -1, u"", false},
            {kGerman, 3, -1, u"", true},           {kGerman, -1, -1, u"\r\n\r\n\r\nx", true},
            {kFrench, -1, 28, u"\r\n\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLangDateTimeFormatInfo::Create(c.Lang, c.Date, c.Time, -1, c.Overrides)->HasOwnSettings(), c.Own)
                << c.Lang << " " << c.Date << " " << c.Time;
}

TEST_F(DateFormats, LangInfoMakesMissingEntriesAndAssignCopiesDeeply) {
    TDateTimeFormatInfo formats;
    TLangDateTimeFormatInfo& german = formats.LangInfo(kGerman);
    EXPECT_EQ(&formats.LangInfo(kGerman), &german);
    EXPECT_EQ(german.DefDateFmt, 2);
    EXPECT_FALSE(german.HasOwnSettings());
    german.DefTimeFmt = 20;
    german.Overrides.PutW(5, u"yyyy");
    formats.LetterCase = 3;
    formats.UpdateAutomatically = 1;

    TDateTimeFormatInfo copy;
    // This entry must vanish: Assign replaces the old contents and does not merge into them.
    copy.LangInfo(kFrench);
    copy.Assign(formats);
    ASSERT_EQ(copy.Items.Count, 1);
    EXPECT_EQ(copy.Find(kFrench), nullptr);
    TLangDateTimeFormatInfo* copied = copy.Find(kGerman);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &german);
    EXPECT_EQ(copied->DefTimeFmt, 20);
    EXPECT_EQ(copied->FormatText(5), u"yyyy");
    EXPECT_EQ(copy.LetterCase, 3);
    EXPECT_EQ(copy.UpdateAutomatically, 1);
    // Changing the source after the copy shows that the two do not share their override lists.
    german.Overrides.PutW(5, u"");
    EXPECT_EQ(copied->FormatText(5), u"yyyy");
}

}  // namespace
}  // namespace vlx::test
