#pragma once
// The edit commands that keys run: inserting characters and breaks (3000 to
// 3027), deleting (3200 to 3320), the insert mode (3720), Select all (3740)
// and undo and redo (3840 to 3900), with the frame every edit command
// shares. The other commands of the edit block keep the handler they had.

#include <cstdint>

namespace vlx {

class TDoc;

// Puts these commands in front of the edit block's handler, and gives the
// hot-key manager the active document window's answers (whether a document
// may react to keys, and its character-code entry).
void InstallKeyCommands();

struct TDocFormKeys;
// The key state of the document window that has the keyboard.
TDocFormKeys& FocusedWindowKeys();

// Runs one of these commands on the document; false for other ids.
bool RunKeyCommand(TDoc* doc, int32_t id);

// Event sounds of these commands.
inline constexpr int32_t kSoundDeletion = 2300;
inline constexpr int32_t kSoundToggleOverwrite = 2520;
inline constexpr int32_t kSoundUndo = 2540;
inline constexpr int32_t kSoundRedo = 2560;

}  // namespace vlx
