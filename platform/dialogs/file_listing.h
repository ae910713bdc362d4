#pragma once
// What the open and save dialogs show and answer: the filter's pairs, the
// matching of names against patterns, a folder's listing (folders first,
// then the files that match), and the answer written into the caller's
// buffer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace vlx::platform::dialogs {

struct TFilterPair {
    std::u16string Description;
    std::u16string Patterns;  // separated by ';'
};

// The pairs of a filter (description NUL patterns NUL ... NUL NUL). The
// reading stops at an empty description, at a description without
// patterns, after kMaxFilterPairs pairs and at strings longer than
// kMaxFilterString, so a filter without its final NUL reads no further.
inline constexpr size_t kMaxFilterPairs = 256;
inline constexpr size_t kMaxFilterString = 4096;
std::vector<TFilterPair> ParseFilter(LPCWSTR filter);

// True when `name` matches one of the ';'-separated patterns, case
// insensitively ('*' any run, '?' one character; "*.*" matches every name).
// An empty pattern list matches everything.
bool MatchesPatterns(std::u16string_view name, std::u16string_view patterns);
bool HasWildcards(std::u16string_view text);

struct TFileEntry {
    std::string Native;      // the name's bytes
    std::u16string Display;  // shown; U+FFFD for bytes that are not UTF-8
    bool Folder = false;
    bool ValidName = true;  // UTF-8: a name that can be chosen
};

// The folder's entries: sub-folders (links to folders included; "." and
// ".." left out), then the files that match `patterns`, each group in name
// order. Names starting with '.' only with `showHidden`. False, with the
// errno value, when the folder cannot be read.
bool ListFolder(const std::string& folder, std::u16string_view patterns, bool showHidden,
                std::vector<TFileEntry>& entries, int& error);

// "/a/b" and "c" joined with one '/'.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);
// The folder that holds a path ("/" for a name in the root); empty for a
// bare name.
std::u16string FolderOf(std::u16string_view path);
// The folder and its ancestors, the root first.
std::vector<std::u16string> AncestorsOf(std::u16string_view folder);
// A path made absolute against `current` with "." and ".." resolved in
// its text (links are left to the system); "~" is the home folder.
std::u16string AbsolutePath(std::u16string_view typed, std::u16string_view current);

// The names typed into the file-name box: one name, or several in double
// quotes ("a.rtf" "b.rtf").
std::vector<std::u16string> SplitTypedNames(std::u16string_view text);

// The answer in the caller's buffer: one file as its full path; several as
// the folder, then each name, each ended by NUL, and a final NUL. False
// when `size` characters cannot hold it; `needed` is the size it needs.
bool WriteAnswer(std::u16string_view folder, const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size,
                 size_t& needed);

}  // namespace vlx::platform::dialogs
