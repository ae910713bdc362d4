#pragma once
// The hyphenation dialogs that the command layer opens.
//
// Stand-ins until the window framework exists (see docs/pending.md): the
// options dialog answers Cancel and the customise dialog is closed without
// OK, so nothing changes.

#include <cstdint>
#include <string_view>

namespace vlx {

class TLangHyphData;
struct THyphOptions;

// Results of HyphenationOptionsDialog.
inline constexpr int32_t kHyphDialogOK = 0;
inline constexpr int32_t kHyphDialogCancel = 1;
inline constexpr int32_t kHyphDialogManual = 2;

// Edits the document's hyphenation options (and, through "Customize...",
// the exception words of the language): kHyphDialogOK with the options
// taken, kHyphDialogCancel with nothing changed, kHyphDialogManual with the
// options taken and manual hyphenation requested.
int32_t HyphenationOptionsDialog(THyphOptions& options, int32_t language);

// Edits the exception words of the language, with initialText in the edit;
// true when OK was pressed (the words are then replaced).
bool CustomizeHyphenationDialog(TLangHyphData& data, std::u16string_view initialText);

}  // namespace vlx
