#pragma once
// The idle handler of the main window: each time the message queue runs
// empty, the interface catches up with what other code only requested (the
// refresh pass, scheduled repaints, clipboard capture into the history and
// the Rodovi Doze, the requests a second start handed over). Each pass
// does a bounded amount of work: one scheduled repaint, one handed-over
// request.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/user/user_defs.h"

namespace vlx {

class TDoc;

// A request a second start handed over: code 2 opens the file, 3 opens
// it and prints it.
struct TInstanceRequest {
    uint8_t Code = 2;
    std::u16string FileName;
};

// What the idle handler keeps between passes.
struct TIdleState {
    // The tick of the first pass (0 before it).
    uint64_t FirstPassTick = 0;
    // The clipboard changed (a viewer notification or the watchdog); it is
    // captured once no input came for kClipboardCaptureRestMs.
    bool ClipboardChanged = false;
    // The clipboard sequence number last seen, and when a change was seen
    // that no viewer notification confirmed (0: none).
    uint32_t ClipboardSequence = 0;
    uint64_t ClipboardChangeStamp = 0;
    // Leaving and joining the viewer chain again (the watchdog's).
    bool ClipboardViewerRegistering = false;
    int32_t ViewerRejoins = 0;
    // The next window of the clipboard viewer chain.
    HWND ViewerNext = nullptr;
    // The requests handed over, oldest first; one is worked off per pass.
    std::deque<TInstanceRequest> Requests;
    bool InstanceRequestRunning = false;
    // Passes that ran and new clipboard contents captured (for tests).
    int32_t Passes = 0;
    int32_t Captures = 0;
};
TIdleState& IdleState();

inline constexpr uint64_t kClipboardCaptureRestMs = 50;
inline constexpr uint64_t kClipboardWatchdogMs = 5000;

// The idle pass. Nothing while the program starts up or terminates, before
// the main window exists or while a damaged document is being closed.
// Exceptions inside are caught: they do not stop later passes.
void AppIdle();

// A request of a second start (codes 0 to 6): 0 shows the main window, 1
// answers 1 (here), 2 and 3 queue a file to open (and print), 4 answers
// whether the main window is minimised, 5 minimises it, 6 answers whether
// this instance skipped loading the settings. Refused (kRequestRefused)
// while the program terminates, closes a damaged document, or was started
// to print; other codes are answered 0.
int32_t InstanceRequest(uint8_t code, const std::u16string& text);
// Marks this instance for the others (TInstanceMark) until
// StopInstanceChannel.
void MarkInstance(const std::string& path);
// Listens for second starts on the per-user channel (polled on a thread
// timer, also during the start-up); false when another instance listens.
bool StartInstanceChannel(const std::string& path);
// Stops listening and removes the mark.
void StopInstanceChannel();

// The clipboard capture: new content (the clipboard manager's change
// detection) goes into the clipboard history when its option is on.
void CaptureClipboard();
// Prints the active document (command 280; not built yet: nothing).
extern std::function<void(TDoc&)> PrintDocumentHook;

}  // namespace vlx
