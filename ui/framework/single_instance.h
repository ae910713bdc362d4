#pragma once
// Other instances of the program.

namespace vlx {

// True when another instance of the program is running.
bool IsOtherInstanceRunning();

}  // namespace vlx
