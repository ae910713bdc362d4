#pragma once
// The calling thread's last-error code, as the Windows interface keeps it:
// functions that fail set it, GetLastError reads it. Each thread has its own.

#include "platform/types.h"

void SetLastError(DWORD errorCode);
DWORD GetLastError();

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
