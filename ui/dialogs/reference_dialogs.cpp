/*
 * Defines the hook variables behind the reference and index dialogs; all start empty, so a caller
 * must test one before calling it.
 */
#include "ui/dialogs/reference_dialogs.h"

namespace vlx {

std::function<bool(std::u16string_view caption, std::u16string& text, int32_t maxLength)> InputLineHook;
std::function<int32_t(TDoc& doc, std::u16string& instruction)> IndexEntryDialogHook;
std::function<bool(TDoc& doc, std::u16string& instruction, bool hasIndex)> IndexDialogHook;
std::function<bool(std::u16string& fileName)> ChooseConcordanceFileHook;

}  // namespace vlx
