#pragma once
// The dialogs the reference, note, index and clip commands open: the
// one-line name inputs ("New bookmark", "Rename Clip"), the XE and Index
// dialogs and the concordance file chooser of Index AutoMark.
//
// Each is a hook the window framework sets once the dialog exists (see
// docs/pending.md). While a hook is not set, the command that needs it says
// that it is not available yet and changes nothing; tests set the hooks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;

// A one-line input: caption, the text (in: proposed; out: typed, at most
// maxLength characters); false when cancelled.
extern std::function<bool(std::u16string_view caption, std::u16string& text, int32_t maxLength)> InputLineHook;

// The XE dialog: edits the instruction; 1 mark, 8 mark all, 0 cancelled.
inline constexpr int32_t kIndexEntryMark = 1;
inline constexpr int32_t kIndexEntryMarkAll = 8;
extern std::function<int32_t(TDoc& doc, std::u16string& instruction)> IndexEntryDialogHook;

// The Index dialog: edits the INDEX instruction (hasIndex: the document has
// one already); false when cancelled.
extern std::function<bool(TDoc& doc, std::u16string& instruction, bool hasIndex)> IndexDialogHook;

// The open dialog of Index AutoMark: one concordance file; false when
// cancelled.
extern std::function<bool(std::u16string& fileName)> ChooseConcordanceFileHook;

}  // namespace vlx
