#include "platform/kernel/errors.h"

#include <cerrno>

namespace {

thread_local DWORD tLastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD errorCode) { tLastError = errorCode; }

namespace vlx::platform {

DWORD ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case EAGAIN: return ERROR_LOCK_VIOLATION;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EBUSY: return ERROR_BUSY;
        case EFBIG: return ERROR_FILE_TOO_LARGE;
        case EOVERFLOW: return ERROR_FILE_TOO_LARGE;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
        default: return ERROR_GEN_FAILURE;
    }
}

BOOL FailWithErrno() { return FailWithErrno(errno); }

BOOL FailWithErrno(int errnoValue) {
    SetLastError(ErrorFromErrno(errnoValue));
    return FALSE;
}

BOOL FailWith(DWORD errorCode) {
    SetLastError(errorCode);
    return FALSE;
}

}  // namespace vlx::platform
