/*
 * Keeps the calling thread's last error as a pair, an error code and the POSIX errno behind it,
 * and turns either into a sentence for messages. Failure paths go through FailWithErrno or
 * FailWith, which set the pair and return FALSE; ErrorFromErrno chooses the code on the way. The
 * errno is kept because that choice merges several causes into one code, and LastErrorText prefers
 * it for the wording. Both values are thread-local, so they need no lock, and an error must be
 * read on the thread that failed.
 */
#include "platform/kernel/errors.h"

#include <cerrno>
#include <cstring>

namespace {

thread_local DWORD tLastError = ERROR_SUCCESS;
thread_local int tLastCause = 0;  // the POSIX error behind tLastError, 0 when none was given

// The system's wording of a POSIX error as a sentence.
std::string ErrnoText(int errnoValue) {
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    std::string text = strerror_r(errnoValue, buffer, sizeof buffer);
    // Turns "Permission denied" into "Permission denied." without doubling a full stop that is
    // already there.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

}  // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD errorCode) {
    tLastError = errorCode;
    // An errno left from an earlier failure would win in LastErrorText and describe the wrong
    // error.
    tLastCause = 0;
}

namespace vlx::platform {

DWORD ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        // Four causes share one code here; the errno stored beside it still tells a read-only file
        // system from a missing permission.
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
        // An errno without a case here, such as EPIPE, still gets its exact wording through the
        // stored cause.
        default: return ERROR_GEN_FAILURE;
    }
}

// errno is read at the call, so no other library call may come between the failure and this one.
BOOL FailWithErrno() { return FailWithErrno(errno); }

BOOL FailWithErrno(int errnoValue) {
    SetLastErrorWithCause(ErrorFromErrno(errnoValue), errnoValue);
    return FALSE;
}

BOOL FailWith(DWORD errorCode) {
    SetLastError(errorCode);
    return FALSE;
}

void SetLastErrorWithCause(DWORD errorCode, int errnoValue) {
    tLastError = errorCode;
    // LastErrorText looks at the cause first, so a success must not carry one.
    tLastCause = errorCode == ERROR_SUCCESS ? 0 : errnoValue;
}

// Not the inverse of ErrorFromErrno: EROFS becomes ERROR_ACCESS_DENIED there, and that code is
// worded here as EACCES.
std::string ErrorText(DWORD errorCode) {
    switch (errorCode) {
        case ERROR_SUCCESS: return ErrnoText(0);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ErrnoText(ENOENT);
        case ERROR_ACCESS_DENIED: return ErrnoText(EACCES);
        case ERROR_TOO_MANY_OPEN_FILES: return ErrnoText(EMFILE);
        case ERROR_INVALID_HANDLE: return ErrnoText(EBADF);
        case ERROR_NOT_ENOUGH_MEMORY: return ErrnoText(ENOMEM);
        case ERROR_NOT_SAME_DEVICE: return ErrnoText(EXDEV);
        case ERROR_WRITE_PROTECT: return ErrnoText(EROFS);
        case ERROR_DISK_FULL: return ErrnoText(ENOSPC);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return ErrnoText(EEXIST);
        case ERROR_INVALID_PARAMETER: return ErrnoText(EINVAL);
        case ERROR_FILENAME_EXCED_RANGE: return ErrnoText(ENAMETOOLONG);
        case ERROR_DIR_NOT_EMPTY: return ErrnoText(ENOTEMPTY);
        case ERROR_DIRECTORY: return ErrnoText(ENOTDIR);
        case ERROR_BUSY: return ErrnoText(EBUSY);
        case ERROR_FILE_TOO_LARGE: return ErrnoText(EFBIG);
        case ERROR_NOT_SUPPORTED: return ErrnoText(ENOTSUP);
        case ERROR_CANT_RESOLVE_FILENAME: return ErrnoText(ELOOP);
        case ERROR_NO_UNICODE_TRANSLATION: return ErrnoText(EILSEQ);
        case ERROR_SHARING_VIOLATION: return "The file is in use by another program or document.";
        case ERROR_LOCK_VIOLATION: return "A part of the file is locked by another program.";
        case ERROR_INVALID_NAME: return "The file name is not valid.";
        case ERROR_USER_MAPPED_FILE: return "The file is mapped into memory and cannot be cut.";
        case ERROR_HANDLE_EOF: return "The end of the file was reached.";
        // ERROR_GEN_FAILURE, for one, ends here as "System error 31."
        default: return "System error " + std::to_string(errorCode) + ".";
    }
}

std::string LastErrorText() { return tLastCause != 0 ? ErrnoText(tLastCause) : ErrorText(tLastError); }

}  // namespace vlx::platform
