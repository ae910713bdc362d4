#pragma once
// The recycle bin: the freedesktop trash of the user. A file or folder on the
// file system of the user's data folder goes to $XDG_DATA_HOME/Trash; one on
// another file system goes to that file system's own trash folder
// ("$top/.Trash/$uid" when the administrator prepared one, else
// "$top/.Trash-$uid"). Each trashed item gets its ".trashinfo" record with
// its original place and the time, so that the desktop can restore it.

#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

inline constexpr WORD FOF_SILENT = 0x0004;
inline constexpr WORD FOF_NOCONFIRMATION = 0x0010;
inline constexpr WORD FOF_ALLOWUNDO = 0x0040;
inline constexpr WORD FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW {
    HWND hwnd = nullptr;
    UINT wFunc = 0;
    LPCWSTR pFrom = nullptr;  // names, each ended by a zero, the list by a second zero
    LPCWSTR pTo = nullptr;
    WORD fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    LPVOID hNameMappings = nullptr;
    LPCWSTR lpszProgressTitle = nullptr;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;

// Only FO_DELETE is offered: with FOF_ALLOWUNDO each named file or folder
// goes to the trash, otherwise it is deleted (folders with their whole
// tree; symbolic links are removed, never followed). Nothing is asked and
// nothing is shown. Returns 0 when every name was handled, else the error of
// the first that failed (the others are still tried); ERROR_NOT_SUPPORTED
// for the other operations.
int32_t SHFileOperationW(LPSHFILEOPSTRUCTW operation);

namespace vlx::platform {

// Moves a file, folder or symbolic link to the trash. ERROR_SUCCESS or the
// error; when no trash can hold it (a file system without a usable trash
// folder) ERROR_NOT_SUPPORTED, and the item stays where it is.
DWORD MoveToTrash(std::u16string_view path);

// Deletes a folder with everything below it, removing symbolic links
// without following them. ERROR_SUCCESS or the first error met.
DWORD DeleteTree(std::u16string_view path);

}  // namespace vlx::platform
