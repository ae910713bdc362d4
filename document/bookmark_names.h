#pragma once
// Bookmark names: what a bookmark may be called.

#include <functional>
#include <string>
#include <string_view>

namespace vlx {

// Whether a bookmark name counts as taken.
using TBookmarkNameTaken = std::function<bool(std::u16string_view name)>;

// Replaces each separator or forbidden character (controls, quotes,
// backslash, braces), and a leading digit, by "_"; true when anything
// changed.
bool MakeValidBookmarkName(std::u16string& name);
// A name a bookmark may be given: not empty, and nothing that
// MakeValidBookmarkName would replace.
bool IsValidBookmarkName(std::u16string_view name);

}  // namespace vlx
