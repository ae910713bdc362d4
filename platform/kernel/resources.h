#pragma once
// Resources compiled into the program: every file below resources/ is one
// entry, named by its path relative to that folder ("texts/General.txt").
// FindResourceW and LoadResource find them by resource name and type.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/types.h"

// Resource types are names here (integer ids are not used): RT_RCDATA is
// the type of form layouts. Type and name map to the embedded files thus:
//   type "TXT"    -> files under "texts/"
//   type "RCDATA" -> files under "forms/"
//   any other     -> files under the type's name in lower case + "/"
//                    ("MENU" -> "menu/")
// and the name matches, without regard to ASCII case, a file's path below
// that folder either without its extension or with it ("General" and
// "General.txt" both find "texts/General.txt"). When several files share a
// name with different extensions, the first in path order wins.
inline constexpr LPCWSTR RT_RCDATA = u"RCDATA";

// The resource of that name and type in the program (module nullptr or
// GetModuleHandleW(nullptr)); nullptr with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's data handle and its bytes: read-only, valid for the whole
// run; nullptr for an invalid resource handle.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);

namespace vlx::platform {

struct TEmbeddedFile {
    const char* Path;
    const uint8_t* Data;
    size_t Size;
};

// Defined by the file that the build generates from resources/.
extern const TEmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

// The embedded file at a relative path (letters compared without case), or
// nullptr.
const TEmbeddedFile* FindEmbeddedFile(std::string_view path);

}  // namespace vlx::platform
