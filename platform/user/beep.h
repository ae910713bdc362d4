#pragma once
// The system's sound for a kind of message.

#include "platform/kernel/errors.h"
#include "platform/types.h"

// Plays the sound of a message-box kind (0x10 error, 0x20 question, 0x30
// warning, 0x40 information; 0xFFFFFFFF a simple beep).
BOOL MessageBeep(UINT type);
