#pragma once
// The small or large icon of a file type, as the desktop shows it.
//
// Only the name counts: the type is guessed from it (its extension), so the
// file need not exist and nothing is read or written. The display driver
// answers from the desktop's icon theme; where it has none (the headless
// display, a theme without the type), a page drawn with a band in a colour
// kept for the type stands in, the same for every name of that type.
//
//   SHFILEINFOW info{};
//   if (SHGetFileInfoW(u"letter.rtf", 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON))
//       DrawIconEx(dc, x, y, info.hIcon, 16, 16, 0, nullptr, DI_NORMAL);
//   DestroyIcon(info.hIcon);

#include <cstdint>

#include "platform/types.h"
#include "platform/user/user_defs.h"

inline constexpr UINT SHGFI_ICON = 0x000000100;
inline constexpr UINT SHGFI_LARGEICON = 0x000000000;
inline constexpr UINT SHGFI_SMALLICON = 0x000000001;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;

struct SHFILEINFOW {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char16_t szDisplayName[260]{};
    char16_t szTypeName[80]{};
};

// With SHGFI_ICON: info->hIcon becomes a new icon of the type of path (16
// pixels square with SHGFI_SMALLICON, else 32, both scaled to the screen),
// which the caller destroys; the result is nonzero. 0 for a missing path or
// info, a size other than sizeof(SHFILEINFOW), or flags without
// SHGFI_ICON. File attributes are not read (SHGFI_USEFILEATTRIBUTES is
// always in force).
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags);
