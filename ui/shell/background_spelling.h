#pragma once
// The background spelling step of the main window's spelling timer: the
// gate that keeps it from running when it must not, and the step of the
// active document's pass or language scan (document/operations/
// background_spelling.h), with the language question.

#include <cstdint>

namespace vlx {

// The pending-work flag that the spelling checker raises around a check of
// its own: the background step skips meanwhile.
inline constexpr int32_t kSpellStepSuspended = 7;
// Resident memory from which the background spelling stays off.
inline constexpr uint64_t kSpellingMemoryCeiling = 0x39999996;

// One step, for the active document; nothing when the gate is closed.
void BackgroundSpellStep();
// Whether the background step may run now (an active document, spelling as
// you type on, memory below the ceiling, the main window enabled, no print
// preview, a document that may be edited, no check of the spelling
// checker's own running).
bool BackgroundSpellingAllowed();

}  // namespace vlx
