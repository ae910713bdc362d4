#pragma once
// The work a document does in the background on the main window's
// housekeeping tick: building its pages again when they were dropped as a
// whole, paginating on in short slices while the user rests, and updating
// the fields that depend on the page layout once the user has rested long.

#include <cstdint>
#include <functional>

namespace vlx {

class TDoc;

// Background pagination waits for this much rest (ms) and works in slices
// of at most kPaginationSliceMs; it stops for good at kPaginationPageLimit
// pages (a command that needs more pages builds them).
inline constexpr uint64_t kPaginationRestMs = 300;
inline constexpr uint64_t kPaginationSliceMs = 50;
inline constexpr int32_t kPaginationPageLimit = 1000;
// Page-dependent fields wait for this much rest (ms).
inline constexpr uint64_t kFieldUpdateRestMs = 5000;

// What the background keeps for one document.
struct TBackgroundState {
    // Pagination stopped at its page limit (it goes on when a command
    // paginates further; pages dropped below the limit lift it).
    bool PaginationStopped = false;
    // The pages are to be built again from the caret by the next step.
    bool PageRebuildDue = false;
};
// The document's state, made on first use.
TBackgroundState& BackgroundStateOf(const TDoc& doc);
// Forgets a document's state (when it is freed).
void ForgetBackgroundState(const TDoc& doc);
// Makes the model's tracking of open documents forget the state of each
// document that goes (chained before the tracking already installed).
void InstallBackgroundState();

// What one step found to do.
enum class TBackgroundStep : uint8_t {
    kNothing,    // no work was due
    kRebuilt,    // the pages were built again up to the caret
    kPaginated,  // pagination went on
    kStopped,    // pagination reached its page limit and stopped
};

// One step for the document. idleMs: how long the user has not touched
// mouse or keyboard; clock: the milliseconds that measure the slice. A
// mouse drag in the document (the caller's to know) or painting suspended
// leave the document alone.
TBackgroundStep BackgroundDocumentWork(TDoc& doc, uint64_t idleMs, const std::function<uint64_t()>& clock);

}  // namespace vlx
