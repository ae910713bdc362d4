/*
 * Decides between light and dark from text alone. DesktopPrefersDarkStyle asks the environment
 * first, then the settings files, and stops at the first source that gives an answer. Each file is
 * reduced to light, dark or unknown, and only unknown lets the search go on. Nothing is cached, so
 * every call looks again.
 */
#include "platform/user/desktop_style.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

// A settings file longer than this is not a desktop's: only its start is read.
constexpr int kMaxSettingsLines = 2000;

// The result points into the caller's characters; for a settings line it is valid only until the
// next fgets overwrites the buffer.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Only `text` is folded to lower case, and only for ASCII letters, so `ending` must be given in
// lower case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

bool IsDarkThemeName(std::string_view name) {
    name = Trim(name);
    return EndsWithIgnoringCase(name, ":dark") || EndsWithIgnoringCase(name, "-dark");
}

// -1 when the file does not tell, else 0 light, 1 dark. A key in section
// [Settings] decides: gtk-application-prefer-dark-theme ("1" or "true"),
// else gtk-theme-name.
int DarkFromSettingsFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return -1;
    int preferDark = -1, themeDark = -1;
    bool inSettings = false;
    char buffer[1024];
    for (int n = 0; n < kMaxSettingsLines && std::fgets(buffer, sizeof buffer, f); ++n) {
        const std::string_view line = Trim(buffer);
        if (line.starts_with('[')) {
            // Any other section header switches the flag off again, so keys outside [Settings] are
            // ignored.
            inSettings = line == "[Settings]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSettings || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (key == "gtk-application-prefer-dark-theme")
            preferDark = (value == "1" || value == "true" || value == "TRUE") ? 1 : 0;
        else if (key == "gtk-theme-name")
            themeDark = IsDarkThemeName(value) ? 1 : 0;
    }
    std::fclose(f);
    // Either key is enough for dark: a preference of "0" together with the theme "Adwaita-dark"
    // still gives 1.
    if (preferDark == 1 || themeDark == 1) return 1;
    return (preferDark == 0 || themeDark == 0) ? 0 : -1;
}

}  // namespace

bool DesktopPrefersDarkStyle() {
    // A non-empty GTK_THEME settles the matter even when it is light: "Adwaita" returns false
    // without opening a file.
    if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) return IsDarkThemeName(theme);
    std::string config;
    if (!ToNativePath(ConfigFolder(), config)) return false;
    for (const char* file : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
        const int dark = DarkFromSettingsFile(config + file);
        // A light answer ends the search too; the GTK 3 file counts only when the GTK 4 file is
        // absent or silent.
        if (dark >= 0) return dark == 1;
    }
    return false;
}

}  // namespace vlx::platform
