#pragma once
// Resources compiled into the program: every file below resources/ is one
// entry, named by its path relative to that folder ("texts/General.txt").
// FindResourceW and LoadResource find them by resource name and type.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/types.h"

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
