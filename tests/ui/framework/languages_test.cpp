// The interface's languages: the list the system names, the history of the
// eight chosen last, and the names of ids.

#include "ui/framework/languages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "foundation/config_manager.h"
#include "foundation/strings.h"
#include "platform/locale/languages.h"

namespace vlx::testing {
namespace {

// Nine different ids go in one by one, so the first is pushed out and the newest stands in front.
// Choosing an id that is already held moves it to the front instead of adding a second entry, so
// the size stays at eight.
TEST(Languages, TheNinthLanguageDropsTheOldestAndNoLanguageIsOnlyRemoved) {
    TLangManager manager;
    ASSERT_GT(manager.Languages.size(), 20u);
    EXPECT_TRUE(std::is_sorted(manager.Languages.begin(), manager.Languages.end(),
                               [](const auto& a, const auto& b) { return a.Name < b.Name; }));
    ASSERT_NE(manager.Find(0x0409), nullptr);
    // The size check above guarantees more than twenty languages, so nine ids are found; nine is
    // one more than the history holds.
    std::vector<int32_t> ids;
    for (const auto& language : manager.Languages)
        if (ids.size() < 9) ids.push_back(language.Id);
    for (int32_t id : ids) manager.AddToHistory(id);
    ASSERT_EQ(manager.History.size(), 8u);
    EXPECT_EQ(manager.History.front(), ids[8]);
    EXPECT_EQ(manager.History.back(), ids[1]);  // ids[0], the oldest, dropped
    // ids[4] is still among the eight at this point, so this is a move and not an insertion that
    // would drop ids[1].
    manager.AddToHistory(ids[4]);
    EXPECT_EQ(manager.History.front(), ids[4]);
    EXPECT_EQ(manager.History.size(), 8u);
    manager.AddToHistory(kNoLanguage);
    EXPECT_EQ(manager.History.front(), ids[4]);
    // The value goes straight into the vector, because AddToHistory would not put it there. The
    // next call with kNoLanguage has to sweep it out again and add nothing.
    manager.History.insert(manager.History.begin() + 1, kNoLanguage);
    manager.AddToHistory(kNoLanguage);
    EXPECT_EQ(std::count(manager.History.begin(), manager.History.end(), kNoLanguage), 0);

    // Saved and read back in order; a count over eight and unknown ids are
    // not taken.
    std::map<std::string, int32_t> section;
    // The writer hands out one key and value at a time. The map keeps them by key, so the reader
    // below can ask for them in whatever order it likes.
    manager.SaveHistory([&](std::string_view key, int32_t value) { section[std::string(key)] = value; });
    EXPECT_EQ(section["Count"], int32_t(manager.History.size()));
    EXPECT_EQ(section["A"], ids[4]);
    TLangManager again;
    // A missing key must come back as nullopt and not as 0, so the manager can tell an absent
    // entry from a stored one.
    auto read = [&](std::string_view key) -> std::optional<int32_t> {
        auto it = section.find(std::string(key));
        return it == section.end() ? std::nullopt : std::optional<int32_t>(it->second);
    };
    again.ReadHistory(read, {});
    EXPECT_EQ(again.History, manager.History);
    // Count promises 5000 entries but two exist: 9999 names no known language and is dropped,
    // 0x0409 is kept, and the missing letters add nothing.
    section = {{"Count", 5000}, {"A", 9999}, {"B", 0x0409}};
    again.ReadHistory(read, {});
    EXPECT_EQ(again.History, (std::vector<int32_t>{0x0409}));
    section.clear();
    // Without a Count the second argument becomes the history, in its own order.
    again.ReadHistory(read, {0x0409, 0x0407});
    EXPECT_EQ(again.History, (std::vector<int32_t>{0x0409, 0x0407}));
}

// The settings section as the file holds it: text values, some broken.
TEST(Languages, TheSettingsSectionGivesTheHistoryAndTakesItBack) {
    // LangManager() is shared by the whole program, so its history is saved here and put back at
    // the end; otherwise later tests would start with these ids.
    const std::vector<int32_t> saved = LangManager().History;
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Lines;
        std::vector<int32_t> History;
    };
    const int32_t user = int32_t(GetUserDefaultLangID());
    // 1031 and 1033 are 0x0407 and 0x0409 in decimal. A bad value costs just its own entry, but a
    // bad Count costs the whole list: with "two", or with 99999999999, which does not fit 32 bits,
    // the valid A is ignored and the fallback is taken.
    const TCase cases[] = {
            {"in order", {{"Count", "2"}, {"A", "1031"}, {"B", "1033"}}, {1031, 1033}},
            {"a value that is no number is skipped", {{"Count", "2"}, {"A", "10x31"}, {"B", "1033"}}, {1033}},
            {"a count that is no number: the user's language", {{"Count", "two"}, {"A", "1031"}}, {user}},
            {"an empty section: the user's language", {}, {user}},
            {"a huge count reads eight at most", {{"Count", "99999999999"}, {"A", "1031"}}, {user}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKeptSection section{"LangHistory", c.Lines};
        ReadLanguageHistory(section, {user});
        EXPECT_EQ(LangManager().History, c.History);
    }
    LangManager().History = {1031, 1033};
    TKeptSection out;
    WriteLanguageHistory(out);
    EXPECT_EQ(out.Name, "LangHistory");
    EXPECT_EQ(out.Lines,
              (std::vector<std::pair<std::string, std::string>>{{"Count", "2"}, {"A", "1031"}, {"B", "1033"}}));
    LangManager().History = saved;
}

TEST(Languages, NamesAndTheList) {
    EXPECT_EQ(LanguageName(9999), u"<Unknown language (9999)>");
    EXPECT_EQ(LanguageName(kNoLanguage), u"<none>");
    // The lowest 32-bit value is shown as no language too, and not as an unknown id with a
    // negative number in it.
    EXPECT_EQ(LanguageName(int32_t(0x80000000u)), u"<none>");
    // Seven letters are compared because the system's name goes on with the region after
    // "English".
    EXPECT_EQ(LanguageName(0x0409).substr(0, 7), u"English");
    EXPECT_NE(LanguageName(0x476).find(u"Latin"), std::u16string::npos);  // the system's name, else "Latin"
    EXPECT_EQ(LanguageOptionSet(12), 0);
    EXPECT_EQ(LanguageOptionSet(10), 1);
    EXPECT_EQ(LanguageOptionSet(9), -1);
    TLangManager manager;
    manager.AddToHistory(0x0407);
    std::unique_ptr<TStringList> list(NewWideStringList());
    manager.FillLanguageList(*list, true, 0x0409);
    ASSERT_EQ(list->GetCount(), int32_t(manager.Languages.size()) + 2);
    // The object slot carries the language id as a plain integer, so it must be cast back and not
    // followed as a pointer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(list->GetObject(0)), 0x0407);
    EXPECT_EQ(list->GetW(1), u"<none>");
    EXPECT_EQ(list->GetW(2), manager.Languages.front().Name);
}

// The settings' section "LangHistory" holds the program's manager's
// history: written as "Count", "A", "B"..., read back; garbage is not taken.
TEST(Languages, TheSettingsSectionHoldsTheHistory) {
    const std::vector<int32_t> before = LangManager().History;
    TKeptSection section{"LangHistory", {{"Count", "2"}, {"A", "1031"}, {"B", "1033"}}};
    ReadLanguageHistory(section, {});
    EXPECT_EQ(LangManager().History, (std::vector<int32_t>{1031, 1033}));
    // The new id takes the front, so 1031 moves from A to B and 1033 from B to C. Writing into the
    // section that already has lines must replace them, not append a second A.
    LangManager().AddToHistory(1036);
    WriteLanguageHistory(section);
    EXPECT_EQ(section.Lines, (std::vector<std::pair<std::string, std::string>>{
                                     {"Count", "3"}, {"A", "1036"}, {"B", "1031"}, {"C", "1033"}}));
    // With an unreadable Count and an empty fallback the history ends up empty; the ids held
    // before the call do not survive it.
    section.Lines = {{"Count", "x"}, {"A", "garbage"}};
    ReadLanguageHistory(section, {});
    EXPECT_TRUE(LangManager().History.empty());
    LangManager().History = before;
}

}  // namespace
}  // namespace vlx::testing
