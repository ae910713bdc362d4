#pragma once
// The program's command categories: 32 fixed lists of command ids in
// display order with their names. The Hot Keys dialog fills its command
// list from them and the Assigned Hot Keys list walks them. Categories 7 to
// 9 ("Custom 1" to "Custom 3") and 31 ("Document Bar") hold no fixed
// commands.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vlx {

inline constexpr int32_t kCommandCategoryCount = 32;
// The row that stands for every category at once.
inline constexpr int32_t kAllCommandsCategory = 32;

// The commands of a category (empty for an unknown one).
std::span<const int32_t> CategoryCommands(int32_t category);
// The stored name ("Hyperlink\rHistory"); "All Commands" for category 32.
std::string CategoryStoredName(int32_t category);
// The name as a list shows it: each CR a space.
std::string CategoryName(int32_t category);

// The commands of a category as the command manager lists them for a
// dialog: ids above 199999 left out, each once; for "All Commands" those of
// every category, sorted by name.
std::vector<int32_t> AddCategoryCommands(int32_t category);

}  // namespace vlx
