#pragma once
// Desktop entries: the freedesktop ".desktop" files that describe programs
// and links for menus, file managers and file associations. Only the group
// "[Desktop Entry]" is read; keys with a locale ("Name[de]") are skipped.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlx::platform {

struct TDesktopEntry {
    // Keys with their values, unescaped, in file order.
    std::vector<std::pair<std::string, std::string>> Values;

    std::string Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, std::string_view value);
};

// Largest desktop entry read; a longer file is refused.
inline constexpr size_t kMaxDesktopEntrySize = 64 * 1024;

// False when the text has no "[Desktop Entry]" group or is too long.
bool ParseDesktopEntry(std::string_view text, TDesktopEntry& entry);
// "[Desktop Entry]" and one "Key=Value" line per value, values escaped.
std::string FormatDesktopEntry(const TDesktopEntry& entry);

// The string escapes of values: "\s" space, "\n", "\t", "\r" and "\\".
// Escaping writes "\n", "\t", "\r" and "\\", and "\s" for a leading space.
std::string EscapeDesktopValue(std::string_view value);
std::string UnescapeDesktopValue(std::string_view value);

// An Exec value (before escaping) that starts exactly these arguments: each
// argument in double quotes with '"', '`', '$' and '\' escaped by a
// backslash, and every '%' doubled.
std::string QuoteExecArguments(const std::vector<std::string>& arguments);
// The arguments of an Exec value (after unescaping): quoted and plain
// words, "%%" as '%'; field codes such as %f or %U are dropped. False for an
// unterminated quote or a character that must be quoted and is not.
bool SplitExecArguments(std::string_view exec, std::vector<std::string>& arguments);

// Reads and parses a desktop entry file (at most kMaxDesktopEntrySize bytes).
bool ReadDesktopEntryFile(std::u16string_view path, TDesktopEntry& entry);
// Writes the file through a replacement file, so a failed write leaves the
// old file as it was.
bool WriteDesktopEntryFile(std::u16string_view path, const TDesktopEntry& entry);

}  // namespace vlx::platform
