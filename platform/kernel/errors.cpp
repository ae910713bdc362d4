#include "platform/kernel/errors.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}  // namespace

void SetLastError(DWORD errorCode) { tLastError = errorCode; }

DWORD GetLastError() { return tLastError; }
