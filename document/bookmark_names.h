#pragma once
// Bookmark names: what a bookmark may be called.

#include <string>

namespace vlx {

// Replaces each separator or forbidden character (controls, quotes,
// backslash, braces), and a leading digit, by "_"; true when anything
// changed.
bool MakeValidBookmarkName(std::u16string& name);

}  // namespace vlx
