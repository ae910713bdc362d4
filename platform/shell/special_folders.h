#pragma once
// The shell's special folders, mapped to the XDG base and user folders of
// the one user the program runs for:
//
//   CSIDL_PERSONAL         the documents folder (XDG_DOCUMENTS_DIR)
//   CSIDL_MYPICTURES       the pictures folder (XDG_PICTURES_DIR)
//   CSIDL_DESKTOP,
//   CSIDL_DESKTOPDIRECTORY the desktop folder (XDG_DESKTOP_DIR)
//   CSIDL_APPDATA          the config folder ($XDG_CONFIG_HOME): settings
//   CSIDL_LOCAL_APPDATA,
//   CSIDL_COMMON_APPDATA   the data folder ($XDG_DATA_HOME): program data;
//                          there is no machine-wide folder a user may write
//   CSIDL_INTERNET_CACHE   the cache folder ($XDG_CACHE_HOME)
//   CSIDL_FONTS            the user's font folder (data folder + "/fonts")
//   CSIDL_PROGRAM_FILES    "/usr", under which installed programs live
//
// Folders are returned without a trailing '/'.

#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/ole/istream.h"
#include "platform/types.h"

inline constexpr int32_t CSIDL_DESKTOP = 0x0000;
inline constexpr int32_t CSIDL_PERSONAL = 0x0005;
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int32_t CSIDL_FONTS = 0x0014;
inline constexpr int32_t CSIDL_APPDATA = 0x001A;
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int32_t CSIDL_INTERNET_CACHE = 0x0020;
inline constexpr int32_t CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int32_t CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int32_t CSIDL_MYPICTURES = 0x0027;
// Or-ed into the folder id: create the folder (with its parents) when missing.
inline constexpr int32_t CSIDL_FLAG_CREATE = 0x8000;

inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Writes the folder into path, a buffer of MAX_PATH characters. S_OK;
// E_INVALIDARG for an unknown folder id; S_FALSE when the folder does not
// exist and was not to be created; the error as an HRESULT when it cannot be
// created, or when it is too long for the buffer (ERROR_FILENAME_EXCED_RANGE).
// The token must be nullptr.
HRESULT SHGetFolderPathW(HWND owner, int32_t folder, HANDLE token, DWORD flags, LPWSTR path);

namespace vlx::platform {

constexpr HRESULT HResultFromWin32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}

// The folder of a special folder id (CSIDL_FLAG_CREATE honoured) without a
// length limit. The same results as SHGetFolderPathW.
HRESULT SpecialFolderPath(int32_t folder, std::u16string& path);

std::u16string DesktopFolder();   // XDG_DESKTOP_DIR, else ~/Desktop
std::u16string PicturesFolder();  // XDG_PICTURES_DIR, else ~/Pictures

// True when the path lies in a folder where the system installs programs
// (/usr, /opt, /snap, /nix/store, /app), so that a program there is an
// installed copy.
bool IsInProgramFilesFolder(std::u16string_view path);

}  // namespace vlx::platform
