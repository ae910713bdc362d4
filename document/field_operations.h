#pragma once
// What the field and bookmark operations (TDoc, field_operations.cpp and
// bookmarks.cpp) take and ask of others: the change of one field's kind
// and switches, the option that lists bookmarks by name, and the command
// of the program's command manager that leaves header and footer editing.

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

class TDoc;
class TField;

// One entry of TDoc::SetFieldProps: the field (an instruction field of
// the document), its new kind and the switches of its new instruction
// (empty for none).
struct TFieldPropsChange {
    TField* Field = nullptr;
    uint8_t Kind = 0;
    std::u16string Switches;
};

// A kind that fields are made of: 0..95 with a keyword of its own.
bool IsInsertableFieldKind(uint8_t kind);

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

// The "Same as Previous" toggle of header and footer editing.
inline constexpr int32_t kUiCmdSameAsPrevious = 7340;

// The checked state of a command of the program's command manager for the
// document. The command manager installs IsCommandCheckedHook; until then
// "Same as Previous" answers from the document and every other command is
// unchecked.
using TIsCommandChecked = std::function<bool(TDoc& doc, int32_t command)>;
TIsCommandChecked& IsCommandCheckedHook();
bool IsCommandChecked(TDoc& doc, int32_t command);

}  // namespace vlx
