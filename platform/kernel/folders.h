#pragma once
// The user's and the program's folders, the program file, and temporary
// files. Folders are returned without a trailing '/', except by
// GetTempPathW, which keeps the Windows convention of a trailing separator.
//
// Temporary files live in a private per-user folder ("vellumix-<uid>" under
// $TMPDIR or /tmp, mode 0700, owned by us and not a symbolic link), so that
// predictable names in it cannot be taken over by other users.

#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"

// The program's own module; GetModuleHandleW(nullptr) returns it. Other
// module names give nullptr with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// The program file's path (module nullptr or the program's own). A buffer too
// small gets the truncated path with its zero and the result is size, with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// The private temporary folder with a trailing '/'. Returns the length
// without the zero; when the buffer is too small, the length it needs with
// the zero (and the buffer is untouched); 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

// path + up to 3 characters of prefix + hexadecimal number + ".tmp". With
// unique 0 the number is chosen so that the file does not exist and the
// file is created (exclusively, mode 0600); otherwise only the name is made
// from unique's low 16 bits. The buffer must hold MAX_PATH characters
// (ERROR_BUFFER_OVERFLOW for a longer name). Returns the number used, 0 on
// failure.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);

namespace vlx::platform {

inline constexpr std::u16string_view kProgramFolderName = u"Vellumix";

std::u16string HomeFolder();    // $HOME, else the password database's entry
std::u16string ConfigFolder();  // $XDG_CONFIG_HOME, else ~/.config
std::u16string DataFolder();    // $XDG_DATA_HOME, else ~/.local/share
std::u16string CacheFolder();   // $XDG_CACHE_HOME, else ~/.cache
// $XDG_DOCUMENTS_DIR, else the entry in the config folder's user-dirs.dirs,
// else ~/Documents.
std::u16string DocumentsFolder();

// The program's own folders under the config and data folders; created
// (mode 0700, with missing parents) when missing.
std::u16string ProgramConfigFolder();
std::u16string ProgramDataFolder();

// The program file and its folder (empty when the system cannot tell).
std::u16string ExecutablePath();
std::u16string ExecutableFolder();

// The private temporary folder under $TMPDIR (or /tmp), made when missing;
// empty with the last error set when it cannot be made safe.
std::u16string PrivateTempFolder();
// The same under a given parent folder: "vellumix-<uid>" when it is ours or
// can be made ours (a symbolic link or file of ours there is replaced, a
// folder of ours with wider permissions is narrowed to 0700), else a fresh
// folder with a random suffix.
std::u16string PrivateTempFolderIn(std::u16string_view parent);

// Creates a new empty file (exclusively, mode 0600) in the private temporary
// folder named prefix + random hexadecimal digits + extension, and returns
// its path; empty with the last error on failure.
std::u16string CreatePrivateTempFile(std::u16string_view prefix, std::u16string_view extension);

}  // namespace vlx::platform
