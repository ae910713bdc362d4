#pragma once
// The writing target: an amount of characters (without or with spaces) or
// words that the user wants to add to one document, counted from the moment
// it is set. The status bar shows the progress; reaching the target plays
// event 15000 once. "Writing Target" (TTargetForm) sets or removes it.

#include <cstdint>
#include <functional>
#include <vector>

namespace vlx {

class TDoc;
struct DocStatistics;

inline constexpr int32_t kMinWritingTarget = 10;
inline constexpr int32_t kMaxWritingTarget = 1000000;
inline constexpr int32_t kWritingTargetReached = 0x7FFFFFFF;
inline constexpr int32_t kWritingTargetSound = 15000;

enum TTargetUnit : uint8_t { kTargetCharsWithoutSpaces = 0, kTargetCharsWithSpaces = 1, kTargetWords = 2 };

// A document's target: amount 0 when none.
struct TWritingTarget {
    int32_t Amount = 0;
    uint8_t Unit = kTargetWords;
    int32_t Baseline = 0;  // the count of the unit when the target was set
    int32_t Progress = 0;  // count - baseline; kWritingTargetReached once reached
    // When the document was last counted (its last operation and the tick).
    uint32_t CountedOperation = 0;
    uint32_t CountedTick = 0;
    bool Counted = false;
};

// The last amount and unit used in this session.
struct TWritingTargetSession {
    int32_t LastAmount = 500;
    uint8_t LastUnit = kTargetWords;
};
TWritingTargetSession& WritingTargetSession();

// The target of a document (made when create is set; else nullptr when it
// has none). Targets of documents no longer open are forgotten by
// ForgetClosedWritingTargets.
TWritingTarget* WritingTargetOf(const TDoc* doc, bool create);
void ForgetClosedWritingTargets(const std::vector<TDoc*>& open);

// The count of a unit in statistics.
int64_t CountOfUnit(const DocStatistics& stats, uint8_t unit);

// The dialog accepted: with the box checked, a new target or a changed
// unit starts from 0 at the current count (countOf gives the document's
// count of a unit); the same unit keeps its baseline. The session keeps
// the values. Cleared: no target. False when the amount is not valid (the
// dialog stays open).
bool AcceptWritingTarget(TWritingTarget& target, bool checked, int64_t amount, uint8_t unit,
                         const std::function<int64_t(uint8_t unit)>& countOf);

// The statistics pass: the progress from the count; true when the target
// was reached just now (the sound plays once).
bool UpdateWritingTarget(TWritingTarget& target, int64_t count);

// The document's whole count of a unit (the cheap count of the background
// pass over the main text and notes).
int64_t DocumentCountOfUnit(TDoc& doc, uint8_t unit);

// The refresh pass: recounts the active document when it changed (or at
// most every half second while typing extends one operation) and updates
// the progress; plays the event once when reached.
void RefreshWritingTarget(TDoc& doc);

// The Writing Target dialog for the active document; the status bar's
// panel opens it. False when cancelled.
bool ShowWritingTargetDialog(TDoc& doc);
// Tests answer the dialog: (checked, amount, unit) in, false for Cancel.
extern std::function<bool(bool& checked, int32_t& amount, uint8_t& unit)> WritingTargetDialogHook;

}  // namespace vlx
