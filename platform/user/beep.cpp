// Stand-in until the sound output exists: nothing can be played, which the
// result says.

#include "platform/user/beep.h"

BOOL MessageBeep(UINT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
