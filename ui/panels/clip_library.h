#pragma once
// What the clip commands need of the clip library: its current clip (a
// file below the library's folder) and the refresh of its panel. The clip
// library panel sets the hooks once it exists (see docs/pending.md); while
// CurrentClipHook is not set there is no current clip and the clip commands
// say that they are not available yet.
//
// The file operations on a clip are here too, safe against names that
// leave the clip's folder and against files that could run.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vlx {

// The current clip's file, empty for none.
extern std::function<std::u16string()> CurrentClipHook;
// Makes another file the current clip.
extern std::function<void(std::u16string_view file)> SetCurrentClipHook;
// The library's list changed: its panel refreshes.
extern std::function<void()> ClipLibraryChangedHook;

inline constexpr size_t kMaxClipNameLength = 200;

// A clip name the user typed (without extension): not empty, at most
// kMaxClipNameLength characters, no control characters, no "/", not "." or
// "..", no leading or trailing space.
bool IsValidClipName(std::u16string_view name);
// The clip file a picture or a document the program reads: the only kinds
// that "Edit clip" hands on (never a program or script).
bool IsEditableClipFile(std::u16string_view file);
// Renames the clip file to name (the old extension kept) in its own
// folder; another existing file is replaced only when replace says so.
// The new path, or empty when it was refused or failed.
std::u16string RenameClipFile(std::u16string_view file, std::u16string_view name,
                              const std::function<bool(std::u16string_view existing)>& replace);

}  // namespace vlx
