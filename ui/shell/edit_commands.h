#pragma once
// The edit commands of the clipboard: Copy (3340), Cut (3420), Paste and its
// variants (3360, 3380-3384), the Rodovi Doze (3440-3486), and the
// edit-block commands whose dialog or engine the program does not have yet,
// which say so and change nothing.

#include <cstdint>

namespace vlx {

class TDoc;

// Puts these commands in front of the edit block's handler (after the key
// commands, so both are reached).
void InstallEditCommands();

// Runs one of these commands on the document; false for other ids.
bool RunEditCommand(TDoc* doc, int32_t id);

// Tells the user that the command's dialog or engine is not there yet;
// nothing changes.
void ShowCommandNotAvailable(int32_t id);

// The message of a failed copy.
inline constexpr char kCopyErrorMessage[] = "Error copying data to the clipboard.";
// The message when another program holds the clipboard past the time-out.
inline constexpr char kClipboardBusyMessage[] =
        "The clipboard is in use by another program. Please try again in a moment.";

// Event sounds.
inline constexpr int32_t kSoundCopy = 2320;
inline constexpr int32_t kSoundPaste = 2340;
inline constexpr int32_t kSoundCut = 2360;
inline constexpr int32_t kSoundAppendToVezareBank = 2380;
inline constexpr int32_t kSoundCutToVezareBank = 2385;
inline constexpr int32_t kSoundEmptyVezareBank = 2400;
inline constexpr int32_t kSoundPasteVezareBank = 2420;

// The edit option bit by which the Rodovi Doze collects plain text (3486).
inline constexpr int32_t kEditVezareBankPlainText = 0x200;
// "Delete cells", which a cut of whole rows, columns or a table runs.
inline constexpr int32_t kUiCmdDeleteCells = 16150;

}  // namespace vlx
