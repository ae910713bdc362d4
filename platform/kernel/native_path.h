#pragma once
// Conversion between the UTF-16 paths of the W functions and the UTF-8 paths
// the operating system takes, and the errors that belong to a path.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx::platform {

// Characters before the terminating zero.
size_t WideLength(LPCWSTR text);

// The UTF-8 form of a path. Fails, with the last error set, for a null or
// empty path (ERROR_INVALID_PARAMETER, ERROR_PATH_NOT_FOUND), an embedded
// zero or an unpaired surrogate (ERROR_INVALID_NAME) and a path longer than
// the system allows (ERROR_FILENAME_EXCED_RANGE).
bool ToNativePath(LPCWSTR path, std::string& out);
bool ToNativePath(std::u16string_view path, std::string& out);

// The UTF-16 form of a UTF-8 path; bytes that are not UTF-8 become U+FFFD.
std::u16string FromNativePath(std::string_view path);
bool IsUtf8(std::string_view text);

// The folder part of a path ("." for a bare name, "/" for a name in the
// root); trailing slashes of the path are ignored.
std::string ParentFolderOf(std::string_view path);
// The last component of a path, trailing slashes ignored.
std::string_view LastComponentOf(std::string_view path);

// ERROR_FILE_NOT_FOUND when the path's folder exists, else
// ERROR_PATH_NOT_FOUND.
DWORD ErrorForMissingPath(const std::string& path);
// ErrorFromErrno, with ENOENT told apart by ErrorForMissingPath.
DWORD ErrorForPath(int errnoValue, const std::string& path);
// Sets the last error from errno and the path and returns FALSE.
BOOL FailForPath(const std::string& path);
BOOL FailForPath(int errnoValue, const std::string& path);

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask();

// A random 64-bit value for unique names (from the system's random source;
// falls back to the clock and a counter).
uint64_t RandomBits();

}  // namespace vlx::platform
