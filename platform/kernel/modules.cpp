#include "platform/kernel/modules.h"

#include "platform/kernel/errors.h"

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // No library of the Windows interface exists on this platform.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE /*module*/, LPCSTR /*procName*/) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL FreeLibrary(HMODULE /*module*/) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
