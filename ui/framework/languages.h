#pragma once
// The languages the interface offers: every locale the system names,
// sorted by name, and a history of the eight languages chosen last (kept in
// the settings section "LangHistory": "Count", then "A", "B", ... in order).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TStrings;
struct TKeptSection;

// The id of "no language".
inline constexpr int32_t kNoLanguage = 1024;
inline constexpr int32_t kMaxLanguageHistory = 8;

class TLangManager {
public:
    struct TLanguage {
        std::u16string Name;
        int32_t Id = 0;
    };

    // Every locale id sub-language × 1024 + primary (primary 1..146 but
    // 127) that the system names; 0x476 is "Latin" when the system has no
    // name for it.
    TLangManager();

    // Puts id first (removed from where it was; 1024 is only removed),
    // keeping at most kMaxLanguageHistory entries.
    void AddToHistory(int32_t id);
    // Reads the history from the section's values (read answers a key's
    // integer, nothing when it is missing); without "Count" the given
    // languages are added. Counts over eight and ids that name no language
    // are not taken.
    void ReadHistory(const std::function<std::optional<int32_t>(std::string_view key)>& read,
                     const std::vector<int32_t>& defaults);
    void SaveHistory(const std::function<void(std::string_view key, int32_t value)>& write) const;
    // The history, "<none>" (1024) when asked, every language by name, and
    // the current id when it is valid and not listed yet; each id stored
    // as its item's object.
    void FillLanguageList(TStrings& strings, bool includeNone, int32_t current) const;
    // The language of an id; nullptr when the system names none.
    const TLanguage* Find(int32_t id) const;

    std::vector<TLanguage> Languages;  // by name
    std::vector<int32_t> History;      // the latest first
};

TLangManager& LangManager();
// The history from the settings section as read at start-up ("Count"
// missing: the user's default language), and back into it for saving.
void LoadLanguageHistory(const TKeptSection& section);
void SaveLanguageHistory(TKeptSection& section);
// "<none>" for 1024 and the invalid id, the language's name, else
// "<Unknown language (id)>".
std::u16string LanguageName(int32_t id);
// The index of the primary language's AutoCorrect option set (French 0,
// Spanish 1); -1 when it has none.
int32_t LanguageOptionSet(int32_t primary);

}  // namespace vlx
