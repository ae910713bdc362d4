// The listing and the answer of the file dialogs. Folder entries are read
// with readdir and stat: a link is shown as what it points to, a broken or
// looping link as a file; nothing is followed further.

#include "platform/dialogs/file_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <unicode/uchar.h>

#include "platform/kernel/native_path.h"

namespace vlx::platform::dialogs {

namespace {

// Folds one UTF-16 unit at a time, so a half of a surrogate pair comes back unchanged. Both
// pattern matching and sorting go through here, which keeps their idea of equal letters the same.
char16_t Fold(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
}

// Matches without recursion by remembering only the latest star. On a mismatch that star takes one
// more character and matching resumes after it. With "a.tar.gz" and "*.gz", the try at the first
// dot fails on 't', and starN moves on until it reaches 5, where ".gz" fits.
bool Glob(std::u16string_view name, std::u16string_view pattern) {
    size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up here, so whatever is left of the pattern after trailing stars would need
    // a character that isn't there.
    return p == pattern.size();
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

// Folded text decides first, then length, so a prefix sorts before the longer name. The native
// bytes break the remaining ties, giving "A" and "a" a fixed order.
bool NameLess(const TFileEntry& a, const TFileEntry& b) {
    const size_t n = std::min(a.Display.size(), b.Display.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a.Display[i]), y = Fold(b.Display[i]);
        if (x != y) return x < y;
    }
    if (a.Display.size() != b.Display.size()) return a.Display.size() < b.Display.size();
    return a.Native < b.Native;
}

std::u16string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? FromNativePath(home) : u"/";
}

}  // namespace

// Reads NUL-terminated strings in pairs until an empty string ends the list: "Text\0*.txt\0\0"
// gives one pair. A null filter gives none, and pairs read before a stop are kept.
std::vector<TFilterPair> ParseFilter(LPCWSTR filter) {
    std::vector<TFilterPair> pairs;
    if (!filter) return pairs;
    auto take = [&](std::u16string& out) {
        size_t i = 0;
        while (filter[i]) {
            // A string of exactly kMaxFilterString characters still passes, because its NUL ends
            // the loop before this test. A longer one ends the parse.
            if (i >= kMaxFilterString) return false;
            ++i;
        }
        out.assign(filter, i);
        filter += i + 1;
        return true;
    };
    while (pairs.size() < kMaxFilterPairs && *filter) {
        TFilterPair pair;
        // A description followed directly by the end of the list has no patterns and is dropped.
        // Without the middle test, take would step past the final NUL.
        if (!take(pair.Description) || !*filter || !take(pair.Patterns)) break;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

bool MatchesPatterns(std::u16string_view name, std::u16string_view patterns) {
    if (Trim(patterns).empty()) return true;
    while (!patterns.empty()) {
        const size_t end = patterns.find(u';');
        const std::u16string_view one = Trim(patterns.substr(0, end));
        // "*.*" has to match names without a dot too, such as "README", which Glob would refuse.
        if (one == u"*.*" || one == u"*") return true;
        if (!one.empty() && Glob(name, one)) return true;
        if (end == std::u16string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
    return false;
}

bool HasWildcards(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

// Puts folders first, then files, each group sorted by NameLess. Patterns filter only files, so
// folders stay reachable. On failure entries is empty and error holds the errno value; on success
// error is 0.
bool ListFolder(const std::string& folder, std::u16string_view patterns, bool showHidden,
                std::vector<TFileEntry>& entries, int& error) {
    entries.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return false;
    }
    // The descriptor belongs to dir and is released by closedir, so it must not be closed
    // separately.
    const int fd = dirfd(dir);
    std::vector<TFileEntry> files;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (name.front() == '.' && !showHidden) continue;
        TFileEntry entry;
        entry.Native = std::string(name);
        entry.ValidName = IsUtf8(name);
        entry.Display = FromNativePath(name);
        bool folderEntry = e->d_type == DT_DIR;
        // Only links and entries of unknown type cost a stat call; for the others d_type is
        // enough.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            folderEntry = fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entry.Folder = folderEntry;
        if (folderEntry)
            entries.push_back(std::move(entry));
        else if (MatchesPatterns(entry.Display, patterns))
            files.push_back(std::move(entry));
        // A failed fstatat on a broken link leaves errno set, which would otherwise look like a
        // read error at the end of the folder.
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int readError = errno;
    closedir(dir);
    if (readError) {
        entries.clear();
        error = readError;
        return false;
    }
    std::sort(entries.begin(), entries.end(), NameLess);
    std::sort(files.begin(), files.end(), NameLess);
    entries.insert(entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    error = 0;
    return true;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (out.empty() || out.back() != u'/') out.push_back(u'/');
    out.append(name);
    return out;
}

// Trailing slashes don't count as a level: "/a/b/" gives "/a". The parent of "/a" and of "/" is
// "/", and text without a slash gives an empty string.
std::u16string FolderOf(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos) return {};
    if (slash == 0) return u"/";
    return std::u16string(path.substr(0, slash));
}

// Lists the root first and the folder itself last: "/usr/lib" gives "/", "/usr", "/usr/lib". The
// scan starts at 1, so the folder must begin with a slash.
std::vector<std::u16string> AncestorsOf(std::u16string_view folder) {
    std::vector<std::u16string> out{u"/"};
    size_t at = 1;
    while (at < folder.size()) {
        size_t end = folder.find(u'/', at);
        if (end == std::u16string_view::npos) end = folder.size();
        if (end > at) out.emplace_back(folder.substr(0, end));
        at = end + 1;
    }
    return out;
}

// Works on text alone, so the path need not exist and links are not resolved. "../x" typed in
// "/home/u" gives "/home/x". Only "~" alone or before a slash means the home folder; "~bob" is an
// ordinary relative name.
std::u16string AbsolutePath(std::u16string_view typed, std::u16string_view current) {
    std::u16string whole;
    if (typed == u"~" || typed.starts_with(u"~/"))
        whole = HomeFolder() + std::u16string(typed.substr(1));
    else if (typed.starts_with(u"/"))
        whole = std::u16string(typed);
    else
        whole = JoinPath(current, typed);
    // These views point into whole, which must stay unchanged until the result is built.
    std::vector<std::u16string_view> parts;
    std::u16string_view rest(whole);
    while (!rest.empty()) {
        const size_t end = rest.find(u'/');
        const std::u16string_view part = rest.substr(0, end);
        if (part == u"..") {
            // At the root there is nothing to remove, so extra ".." parts are ignored.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        if (end == std::u16string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::u16string out;
    for (auto part : parts) {
        out.push_back(u'/');
        out.append(part);
    }
    return out.empty() ? u"/" : out;
}

// Text that doesn't start with a quote is one name, spaces included. After a leading quote, names
// are split: "a b" in quotes followed by c.txt gives two names.
std::vector<std::u16string> SplitTypedNames(std::u16string_view text) {
    text = Trim(text);
    std::vector<std::u16string> names;
    if (text.empty()) return names;
    if (text.front() != u'"') {
        names.emplace_back(text);
        return names;
    }
    while (!text.empty()) {
        text = Trim(text);
        if (text.empty()) break;
        if (text.front() == u'"') {
            const size_t close = text.find(u'"', 1);
            // The opening quote is at 0, so the name is close - 1 long. Without a closing quote,
            // the rest of the text is the name.
            const std::u16string_view name = text.substr(1, close == std::u16string_view::npos ? close : close - 1);
            if (!name.empty()) names.emplace_back(name);
            if (close == std::u16string_view::npos) break;
            text.remove_prefix(close + 1);
        } else {
            const size_t space = text.find(u' ');
            names.emplace_back(text.substr(0, space));
            if (space == std::u16string_view::npos) break;
            text.remove_prefix(space + 1);
        }
    }
    return names;
}

// One name is written as a full path; otherwise the folder comes first, then each name, all
// NUL-terminated, with one more NUL at the end.
bool WriteAnswer(std::u16string_view folder, const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size,
                 size_t& needed) {
    std::u16string answer;
    if (names.size() == 1) {
        answer = JoinPath(folder, names.front());
        answer.push_back(0);
    } else {
        answer.assign(folder);
        answer.push_back(0);
        for (const auto& name : names) {
            answer.append(name);
            answer.push_back(0);
        }
    }
    answer.push_back(0);  // the double NUL of several names; harmless after one
    // For one name the extra NUL isn't required: "/a" and "b" need 5 characters for "/a/b". With
    // names "b" and "c" the count is 8, both final NULs included.
    needed = names.size() == 1 ? answer.size() - 1 : answer.size();
    if (!buffer || size < needed) {
        // The size needed goes into the buffer's first character(s).
        if (buffer && size >= 1) buffer[0] = char16_t(std::min<size_t>(needed, 0xFFFF));
        if (buffer && size >= 2) buffer[1] = 0;
        return false;
    }
    // With one name and a buffer of exactly the needed size, the answer is one character longer
    // than the buffer, so the copy is capped and leaves out the second NUL.
    std::copy_n(answer.data(), std::min<size_t>(answer.size(), size), buffer);
    return true;
}

}  // namespace vlx::platform::dialogs
