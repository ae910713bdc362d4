#pragma once
// Other instances of the program.

#include <functional>

namespace vlx {

// The window framework's search for another instance (by the marks the
// instances keep beside their channel), set at start-up. While it is not
// set, another instance is another process of this user that runs the same
// program file.
extern std::function<bool()> OtherInstanceHook;

// True when another instance of the program is running.
bool IsOtherInstanceRunning();

}  // namespace vlx
