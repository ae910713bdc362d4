#pragma once
// Opening documents, folders and addresses with the desktop's own handlers.
//
// Everything opens through "xdg-open", started directly with an argument
// vector (posix_spawn), never through a shell, so no character of a path or
// an address can become a command. Only web, FTP, mail and file addresses
// are handed on; a file address is opened as the local file it names.
// Programs are never started directly: an executable document is handed to
// xdg-open like any other file.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/types.h"

// Results of ShellExecuteW at or below 32 are errors.
inline constexpr intptr_t SE_ERR_FNF = 2;
inline constexpr intptr_t SE_ERR_PNF = 3;
inline constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr intptr_t SE_ERR_OOM = 8;
inline constexpr intptr_t SE_ERR_NOASSOC = 31;

// Opens file (a path, relative to directory or the current directory, or an
// address) with the verb "open" (nullptr means "open"). A value above 32 on
// success; SE_ERR_FNF or SE_ERR_PNF for a missing file, SE_ERR_NOASSOC for
// any other verb, for parameters (programs are not started with arguments),
// for an address of another scheme and when xdg-open is missing. The window
// and the show command are not used. Success means the handler was started;
// whether it managed to open the target is its own affair.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int32_t showCommand);

namespace vlx::platform {

// Starts a program with an argument vector (argument 0 is looked up on the
// PATH). With wait, waits for it to end and fails unless it exits with 0;
// otherwise it runs on by itself and is reaped when it ends. Returns
// ERROR_SUCCESS or an error code (ERROR_FILE_NOT_FOUND when the program is
// missing).
using TProgramLauncher = std::function<DWORD(const std::vector<std::string>& arguments, bool wait)>;
DWORD LaunchProgram(const std::vector<std::string>& arguments, bool wait);
// Puts another launcher in place (tests record what would be started);
// an empty function restores the real one. Returns the previous launcher.
TProgramLauncher SetProgramLauncher(TProgramLauncher launcher);

// The argument vector that opens target: {"xdg-open", what}. An address
// keeps its scheme (in lower case) with every character outside the URL
// character set percent-encoded; a file address and a path become the
// absolute path of the local file (relative paths against folder, else the
// current directory), which must exist. ERROR_SUCCESS or the error (as for
// ShellExecuteW: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_NO_ASSOCIATION for an unsupported scheme, ERROR_INVALID_NAME for an
// empty target or one with a zero character).
DWORD BuildOpenArguments(std::u16string_view target, std::u16string_view folder, std::vector<std::string>& arguments);

// Shows a file selected in the file manager (the freedesktop FileManager1
// service through "dbus-send"); when that is not available, opens the
// file's folder. A missing file opens its folder. ERROR_SUCCESS or the error.
DWORD ShowItemInFolder(std::u16string_view path);
// The argument vector of the file-manager request for an absolute path.
std::vector<std::string> BuildShowItemArguments(std::string_view nativePath);

// "file://" + the path with every byte other than ASCII letters, digits,
// "-._~" and "/" percent-encoded (upper-case hexadecimal).
std::string FileUriOfPath(std::string_view nativePath);
// Every byte outside the given set of safe ASCII characters as "%XX".
std::string PercentEncode(std::string_view text, std::string_view safe);
// The local path of a file address ("file:///p", "file://localhost/p",
// "file:/p"), percent-decoded. False for another host, a bad escape or an
// encoded zero byte.
bool PathOfFileUri(std::string_view uri, std::string& nativePath);

}  // namespace vlx::platform
