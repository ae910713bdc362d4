/*
 * Builds the list of languages the system can name and keeps the recent choices in front of it.
 * One shared TLangManager scans the locale ids when it is constructed; Find searches that result,
 * and it decides both which stored ids enter the history and which names are shown. The history
 * travels as key and integer pairs through callbacks, which LoadLanguageHistory and
 * SaveLanguageHistory bind to the lines of a settings section.
 */
#include "ui/framework/languages.h"

#include <algorithm>
#include <charconv>

#include "foundation/config_manager.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"

namespace vlx {

namespace {

constexpr int32_t kInvalidLanguage = int32_t(0x80000000u);
constexpr int32_t kLatin = 0x476;

// GetLocaleInfoW counts the closing null, so a result of 1 is an empty name and 0 a failure; both
// come back as an empty string, which the constructor reads as "no such locale".
std::u16string SystemName(int32_t id) {
    char16_t buffer[128] = {};
    const int n = GetLocaleInfoW(LCID(id), LOCALE_SLANGUAGE, buffer, 128);
    std::u16string name = n > 1 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
    while (!name.empty() && name.back() == u' ') name.pop_back();
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    return name;
}

// Index 0 gives "A" and index 7, the last that the history limit allows, gives "H".
std::string HistoryKey(size_t index) { return std::string(1, char('A' + index)); }

}  // namespace

TLangManager::TLangManager() {
    for (int32_t primary = 1; primary <= 146; ++primary) {
        if (primary == 127) continue;
        for (int32_t sub = 1; sub < 64; ++sub) {
            // Sub-language 1 of primary 9 is 1 * 1024 + 9 = 1033. Primaries start at 1, so
            // kNoLanguage (1024) is not among the scanned ids.
            const int32_t id = sub * 1024 + primary;
            std::u16string name = SystemName(id);
            if (name.empty() && id == kLatin) {
                Languages.push_back({u"Latin", id});
                break;
            }
            if (name.empty()) {
                if (sub == 1) continue;  // sub-language 2 is always tried
                // From sub-language 2 on, the first id without a name ends the scan of this
                // primary.
                break;
            }
            Languages.push_back({std::move(name), id});
        }
    }
    // Names compare by UTF-16 code unit, not by a locale's collation; equal names stay in scan
    // order.
    std::stable_sort(Languages.begin(), Languages.end(),
                     [](const TLanguage& a, const TLanguage& b) { return a.Name < b.Name; });
}

const TLangManager::TLanguage* TLangManager::Find(int32_t id) const {
    for (const TLanguage& language : Languages)
        if (language.Id == id) return &language;
    return nullptr;
}

void TLangManager::AddToHistory(int32_t id) {
    std::erase(History, id);
    if (id != kNoLanguage) History.insert(History.begin(), id);
    if (History.size() > size_t(kMaxLanguageHistory)) History.resize(size_t(kMaxLanguageHistory));
}

void TLangManager::ReadHistory(const std::function<std::optional<int32_t>(std::string_view key)>& read,
                               const std::vector<int32_t>& defaults) {
    History.clear();
    const std::optional<int32_t> count = read("Count");
    if (!count) {
        // AddToHistory puts each id in front, so walking backwards leaves the defaults in their
        // given order.
        for (auto it = defaults.rbegin(); it != defaults.rend(); ++it)
            if (Find(*it)) AddToHistory(*it);
        return;
    }
    const int32_t n = std::clamp(*count, 0, kMaxLanguageHistory);
    // From the last to "A", so that "A" ends first.
    for (int32_t i = n - 1; i >= 0; --i) {
        const std::optional<int32_t> id = read(HistoryKey(size_t(i)));
        // A missing key or an unknown id is skipped and the remaining keys are still read, so the
        // history can end up shorter than "Count".
        if (id && Find(*id)) AddToHistory(*id);
    }
}

void TLangManager::SaveHistory(const std::function<void(std::string_view key, int32_t value)>& write) const {
    write("Count", int32_t(History.size()));
    for (size_t i = 0; i < History.size(); ++i) write(HistoryKey(i), History[i]);
}

void TLangManager::FillLanguageList(TStrings& strings, bool includeNone, int32_t current) const {
    auto asObject = [](int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); };
    strings.BeginUpdate();
    strings.Clear();
    // Languages from the history appear a second time in the full list below; both items carry the
    // same id as their object.
    for (int32_t id : History) strings.AddObjectW(LanguageName(id), asObject(id));
    if (includeNone) strings.AddObjectW(LanguageName(kNoLanguage), asObject(kNoLanguage));
    for (const TLanguage& language : Languages) strings.AddObjectW(language.Name, asObject(language.Id));
    if (current != kInvalidLanguage && current != kNoLanguage && Find(current) &&
        strings.IndexOfObject(asObject(current)) < 0)
        strings.AddObjectW(LanguageName(current), asObject(current));
    strings.EndUpdate();
}

TLangManager& LangManager() {
    // Built at the first call, which is when the system's locales are scanned.
    static TLangManager manager;
    return manager;
}

void LoadLanguageHistory(const TKeptSection& section) {
    const auto read = [&](std::string_view key) -> std::optional<int32_t> {
        for (const auto& [name, value] : section.Lines) {
            if (name != key) continue;
            int32_t n = 0;
            const char* end = value.data() + value.size();
            const auto [at, error] = std::from_chars(value.data(), end, n);
            // The whole value must be a number: "12x" counts as missing, and a "Count" like that
            // brings in the default language.
            if (error != std::errc() || at != end) return std::nullopt;
            return n;
        }
        return std::nullopt;
    };
    LangManager().ReadHistory(read, {int32_t(GetUserDefaultLangID())});
}

void SaveLanguageHistory(TKeptSection& section) {
    section.Name = "LangHistory";
    section.Lines.clear();
    LangManager().SaveHistory(
            [&](std::string_view key, int32_t value) { section.Lines.emplace_back(key, std::to_string(value)); });
}

std::u16string LanguageName(int32_t id) {
    if (id == kNoLanguage || id == kInvalidLanguage) return u"<none>";
    if (const TLangManager::TLanguage* language = LangManager().Find(id)) return language->Name;
    return u"<Unknown language (" + Utf8ToUtf16(std::to_string(id)) + u")>";
}

int32_t LanguageOptionSet(int32_t primary) {
    if (primary == 12) return 0;  // French
    if (primary == 10) return 1;  // Spanish
    return -1;
}

}  // namespace vlx
