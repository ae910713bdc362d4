// Shortcuts as desktop entry files.

#include "platform/shell/shortcuts.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/native_path.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/shell_open.h"

namespace vlx::platform {

namespace {

// The execute bit alone would not do, since folders usually carry it too. A missing file or a
// folder counts as no program, so WriteShortcut makes a Link of it when there are no arguments.
bool IsProgramFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string Utf8(std::u16string_view text) {
    std::string native;
    if (!text.empty()) ToNativePath(text, native);
    return native;
}

}  // namespace

bool ReadShortcut(std::u16string_view linkFile, TShortcut& shortcut) {
    // Cleared first, and each failing return comes before a field is set, so a false result leaves
    // the shortcut empty.
    shortcut = {};
    TDesktopEntry entry;
    if (!ReadDesktopEntryFile(linkFile, entry)) return false;
    const std::string type = entry.Get("Type");
    if (type == "Link") {
        const std::string url = entry.Get("URL");
        if (url.empty()) return false;
        std::string path;
        // A file address becomes its local path; when PathOfFileUri refuses the URL, the address
        // itself is the target.
        shortcut.Target = FromNativePath(PathOfFileUri(url, path) ? path : url);
    } else if (type == "Application") {
        std::vector<std::string> arguments;
        if (!SplitExecArguments(entry.Get("Exec"), arguments) || arguments.empty()) return false;
        shortcut.Target = FromNativePath(arguments[0]);
        for (size_t i = 1; i < arguments.size(); ++i) {
            // Joined by single spaces: an Exec split into "app", "-a" and "b" gives the arguments
            // "-a b".
            if (i > 1) shortcut.Arguments += u' ';
            shortcut.Arguments += FromNativePath(arguments[i]);
        }
        shortcut.WorkingFolder = FromNativePath(entry.Get("Path"));
    } else {
        return false;
    }
    shortcut.Description = FromNativePath(entry.Get("Comment"));
    return true;
}

bool WriteShortcut(std::u16string_view linkFile, const TShortcut& shortcut) {
    std::string link, target;
    if (!ToNativePath(linkFile, link) || !ToNativePath(shortcut.Target, target)) return false;
    std::string name(LastComponentOf(link));
    // Cuts only the last extension: "a.b.desktop" gives "a.b", while ".desktop", whose only dot
    // comes first, stays whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);

    TDesktopEntry entry;
    entry.Set("Version", "1.0");
    if (shortcut.Arguments.empty() && !IsProgramFile(target)) {
        entry.Set("Type", "Link");
        entry.Set("Name", name);
        entry.Set("URL", target.front() == '/' ? FileUriOfPath(target) : target);
    } else {
        entry.Set("Type", "Application");
        entry.Set("Name", name);
        std::vector<std::string> arguments{target};
        // The whole text is one element of the vector, so it is not split at its spaces.
        if (!shortcut.Arguments.empty()) arguments.push_back(Utf8(shortcut.Arguments));
        entry.Set("Exec", QuoteExecArguments(arguments));
        if (!shortcut.WorkingFolder.empty()) entry.Set("Path", Utf8(shortcut.WorkingFolder));
    }
    if (!shortcut.Description.empty()) entry.Set("Comment", Utf8(shortcut.Description));
    return WriteDesktopEntryFile(linkFile, entry);
}

}  // namespace vlx::platform
