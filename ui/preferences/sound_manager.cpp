/*
 * Appends event ids to one process-wide list while the mute count is zero.
 */
#include "ui/preferences/sound_manager.h"

namespace vlx {

namespace {
int32_t muteCount = 0;
}  // namespace

std::vector<int32_t>& PlayedEventSounds() {
    static std::vector<int32_t> played;
    return played;
}

void PlayEventSound(int32_t event) {
    if (muteCount == 0) PlayedEventSounds().push_back(event);
}

void MuteEventSounds() { ++muteCount; }

void UnmuteEventSounds() {
    // An extra unmute leaves the count at zero, not below.
    if (muteCount > 0) --muteCount;
}

bool EventSoundsMuted() { return muteCount > 0; }

}  // namespace vlx
