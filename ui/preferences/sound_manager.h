#pragma once
// Event sounds, played by numeric event id; muting is a nesting count around
// steps whose own sounds must not play. Nothing plays yet: the events are
// recorded (tests read them).

#include <cstdint>
#include <vector>

namespace vlx {

inline constexpr int32_t kSoundProgramStart = 200;

void PlayEventSound(int32_t event);
void MuteEventSounds();
void UnmuteEventSounds();
bool EventSoundsMuted();

// The events asked to play while not muted, in order.
std::vector<int32_t>& PlayedEventSounds();

}  // namespace vlx
