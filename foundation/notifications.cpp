// The headless notifications, in force while no hook is set (and until the
// notification area of the main window exists): the text goes to the
// standard error stream, since nobody is there to read it.

#include "foundation/notifications.h"

#include <cstdio>
#include <string>

namespace vlx {

namespace {

// Bit k: kind k was raised this run.
uint32_t& RaisedKinds() {
    static uint32_t raised = 0;
    return raised;
}

}  // namespace

std::function<void(int32_t kind, std::string_view text)> NotificationHook;

bool PostNotification(int32_t kind, std::string_view text) {
    if (kind < 0 || kind > 31) return false;
    const uint32_t bit = 1u << kind;
    if (RaisedKinds() & bit) return false;
    RaisedKinds() |= bit;
    if (NotificationHook) {
        NotificationHook(kind, text);
    } else {
        const std::string line(text);
        std::fprintf(stderr, "Vellumix: %s\n", line.c_str());
    }
    return true;
}

void ResetRaisedNotifications() { RaisedKinds() = 0; }

}  // namespace vlx
