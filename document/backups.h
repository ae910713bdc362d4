#pragma once
// Dated backup copies of files in the backup folder.

#include <cstdint>
#include <string_view>

namespace vlx {

// Copies the file into the backup folder before it is replaced. True when
// the caller may go on (the copy was made, or none was needed).
bool MakeBackupCopy(std::u16string_view fileName, int32_t flags);

}  // namespace vlx
