// Reading and writing freedesktop desktop entries.

#include "platform/shell/desktop_entry.h"

#include <algorithm>

#include "platform/kernel/files.h"

namespace vlx::platform {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

// Returns a view into the caller's text, without copying. Dropping "\r" at the end lets files with
// CRLF line ends parse like others.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Brackets are not key characters, which is how the parser passes over translated keys.
bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Characters that an unquoted Exec argument must not hold.
bool IsReservedExecChar(char c) { return std::string_view("\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos; }

}  // namespace

// A missing key and an empty value both give an empty string; Has tells them apart.
std::string TDesktopEntry::Get(std::string_view key) const {
    for (const auto& [k, v] : Values)
        if (k == key) return v;
    return {};
}

bool TDesktopEntry::Has(std::string_view key) const {
    for (const auto& kv : Values)
        if (kv.first == key) return true;
    return false;
}

// Replaces a value in place, so the key keeps its position when the entry is written; a new key
// goes to the end.
void TDesktopEntry::Set(std::string_view key, std::string_view value) {
    for (auto& [k, v] : Values)
        if (k == key) {
            v = value;
            return;
        }
    Values.emplace_back(key, value);
}

// The escapes keep a value on one line. A blank at the start becomes "\s" because the parser trims
// the text after "=", which would otherwise lose it.
std::string EscapeDesktopValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case ' ': out += i == 0 ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeDesktopValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:  // not a value escape: kept for the Exec quoting rules
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

// Clears the entry first, then collects the keys of the main group. Returns true once the group
// header was seen, even when it holds no keys; lines it cannot use are skipped, not treated as
// errors.
bool ParseDesktopEntry(std::string_view text, TDesktopEntry& entry) {
    entry.Values.clear();
    if (text.size() > kMaxDesktopEntrySize) return false;
    // Skips a UTF-8 byte order mark, which would otherwise hide a group header on the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool inGroup = false, found = false;
    while (!text.empty()) {
        // Without a line end, find gives npos and min turns it into the text's size; the second
        // min keeps the last line from removing one character too many.
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches collecting off, so a "Name" in a later group does
            // not mix with the main one.
            inGroup = line == kGroup;
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty() || !std::all_of(key.begin(), key.end(), IsKeyChar)) continue;  // also "Name[de]"
        // The first of repeated keys wins. The line is split at its first "=", so "Exec=app --x=1"
        // keeps "app --x=1" as the value.
        if (!entry.Has(key)) entry.Values.emplace_back(key, UnescapeDesktopValue(Trim(line.substr(equals + 1))));
    }
    return found;
}

std::string FormatDesktopEntry(const TDesktopEntry& entry) {
    std::string text = std::string(kGroup) + "\n";
    for (const auto& [key, value] : entry.Values) text += key + "=" + EscapeDesktopValue(value) + "\n";
    return text;
}

// Quotes each argument, so blanks and empty arguments survive: the argument 50% $x becomes "50%%
// \$x" with its quotes. This is the Exec layer only; FormatDesktopEntry escapes the backslashes
// once more, and the parser removes that layer before SplitExecArguments sees the text.
std::string QuoteExecArguments(const std::vector<std::string>& arguments) {
    std::string exec;
    for (const std::string& argument : arguments) {
        if (!exec.empty()) exec += ' ';
        exec += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
            if (c == '%') exec += '%';
            exec += c;
        }
        exec += '"';
    }
    return exec;
}

// Undoes QuoteExecArguments and also takes unquoted words. False means an open quote, a lone "%"
// at the end or a reserved character outside quotes; arguments then holds only the words finished
// before it.
bool SplitExecArguments(std::string_view exec, std::vector<std::string>& arguments) {
    arguments.clear();
    std::string current;
    bool inWord = false, dropWord = false;
    const auto endWord = [&]() {
        // inWord, not the text's length, marks a word, so a quoted empty argument is kept while
        // repeated blanks add nothing.
        if (inWord && !dropWord) arguments.push_back(current);
        current.clear();
        inWord = dropWord = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            endWord();
        } else if (c == '"') {
            // A quote opens or continues a word without ending it, so a"b c"d gives the one
            // argument ab cd.
            inWord = true;
            for (++i;; ++i) {
                if (i >= exec.size()) return false;
                char q = exec[i];
                if (q == '"') break;
                if (q == '\\') {
                    if (i + 1 >= exec.size()) return false;
                    const char next = exec[i + 1];
                    // Only these four characters lose their backslash; before others it stays part
                    // of the argument.
                    if (next == '"' || next == '`' || next == '$' || next == '\\') q = exec[++i];
                }
                if (q == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
                current += q;
            }
        } else if (c == '%') {
            inWord = true;
            if (i + 1 >= exec.size()) return false;
            // Outside quotes "%%" is a percent sign, while another code drops its whole word: app
            // %U gives just app.
            if (exec[i + 1] == '%')
                current += '%';
            else
                dropWord = true;  // a field code: the program's own arguments do not use them
            ++i;
        } else if (IsReservedExecChar(c)) {
            return false;
        } else {
            inWord = true;
            current += c;
        }
    }
    endWord();
    return true;
}

bool ReadDesktopEntryFile(std::u16string_view path, TDesktopEntry& entry) {
    entry.Values.clear();
    const std::u16string name(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // One byte more than the limit, so a file that is too long fills the buffer and is then
    // refused by the size test in ParseDesktopEntry instead of being cut short unnoticed.
    std::string text(kMaxDesktopEntrySize + 1, '\0');
    size_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, text.data() + total, static_cast<DWORD>(text.size() - total), &got, nullptr) || got == 0)
            break;
        total += got;
        if (total == text.size()) break;
    }
    CloseHandle(file);
    text.resize(total);
    return ParseDesktopEntry(text, entry);
}

bool WriteDesktopEntryFile(std::u16string_view path, const TDesktopEntry& entry) {
    const std::string text = FormatDesktopEntry(entry);
    std::u16string temp;
    const HANDLE file = CreateReplacementFile(path, temp);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A partial write is abandoned, so an incomplete entry is not committed to the path.
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
        AbandonReplacementFile(file, temp);
        return false;
    }
    return CommitReplacementFile(file, temp, path) != FALSE;
}

}  // namespace vlx::platform
