#include "foundation/language_packs.h"

#include "foundation/folders.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"

namespace vlx {

TLangPackArchiveOpener LangPackArchiveOpener;
std::string UiLang;
std::string SavedUiLang;
bool LangPackTestMode = false;
int32_t LangPackVersion = 0;
bool IsFrench = false;

bool IsValidLanguageCode(std::string_view code) {
    auto letters = [](std::string_view s, size_t low, size_t high) {
        if (s.size() < low || s.size() > high) return false;
        for (char c : s)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
        return true;
    };
    const size_t dash = code.find('-');
    if (dash == std::string_view::npos) return letters(code, 2, 3);
    return letters(code.substr(0, dash), 2, 3) && letters(code.substr(dash + 1), 2, 4);
}

std::u16string LangPackPath(std::string_view code) { return SystemFolderFile(u"Lang/" + Utf8ToUtf16(code) + u".zip"); }

void LoadUiLanguage() { SavedUiLang.clear(); }

bool GetLangPackFile(std::u16string_view, std::u16string& path) {
    path.clear();
    return false;
}

void CloseLanguagePack() { ResetTextCells(); }

int32_t ApplyPackTexts(std::span<const uint8_t>) { return 0; }

int32_t LoadPackButtonImages(const std::function<bool(int32_t, std::u16string_view)>&) { return 0; }

}  // namespace vlx
