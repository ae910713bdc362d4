#pragma once
// Notifications: things that need the user's attention but must not
// interrupt typing. The notification area of the main window shows them by
// setting NotificationHook at start-up; until then, and in tests and tools,
// the text goes to the standard error stream. Only the kinds posted so far
// are here.

#include <cstdint>
#include <functional>
#include <string_view>

namespace vlx {

// Kinds of notifications.
inline constexpr int32_t kNotifyHyphenation = 5;  // a language the hyphenation module does not support

// When set, every posted notification goes to it (kind, UTF-8 text).
extern std::function<void(int32_t kind, std::string_view text)> NotificationHook;

// Posts a notification of the kind with its text. A kind is raised at most
// once a run: later posts of a raised kind are dropped. Returns whether it
// was posted.
bool PostNotification(int32_t kind, std::string_view text);

// Forgets the kinds raised so far (for tests).
void ResetRaisedNotifications();

}  // namespace vlx
