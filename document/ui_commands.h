#pragma once
// Commands of the program's command manager that the model runs (leaving
// header and footer editing, showing special symbols), and the option that
// lists bookmarks by name.

#include <cstdint>
#include <functional>

namespace vlx {

class TDoc;
class TField;

// General "Flags": the bookmark list is shown sorted by name instead of in
// document order.
inline constexpr int32_t kGeneralBookmarksByName = 0x20000;

// The command of the command manager that leaves header and footer
// editing.
inline constexpr int32_t kUiCmdLeaveHeaderFooter = 7200;

// Runs a command of the program's command manager for the document. The
// main window installs RunUiCommandHook; until then nothing runs.
using TRunUiCommand = std::function<void(TDoc& doc, int32_t command)>;
TRunUiCommand& RunUiCommandHook();
void RunUiCommand(TDoc& doc, int32_t command);

}  // namespace vlx
