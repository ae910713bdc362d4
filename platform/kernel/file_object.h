#pragma once
// The kernel object behind a file handle, shared by the file, mapping and
// replacement-file code.

#include <memory>
#include <string>

#include "platform/kernel/file_sharing.h"
#include "platform/kernel/kernel_objects.h"

namespace vlx::platform {

class TOpenFile final : public TKernelObject {
public:
    ~TOpenFile() override;

    int Fd = -1;
    TShareMode Mode;  // the access this handle was opened with, and its sharing
    TFileKey Key;
    bool IsDirectory = false;
    bool IsRegular = false;
    std::unique_ptr<TShareRecord> Share;
    // Deleted when the last reference goes (FILE_FLAG_DELETE_ON_CLOSE), if
    // it still names this file.
    std::string DeleteOnClosePath;
    // Set for the temporary file of a replacement write.
    std::string ReplacementTemp;

    // Closes the descriptor now and reports the result of close().
    bool CloseNow();
};

// The open file behind a handle; nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<TOpenFile> FileOfHandle(HANDLE handle);

// Makes a handle of an open descriptor: checks the share mode against other
// opens and registers the handle. On failure the descriptor is closed and
// INVALID_HANDLE_VALUE returned with the last error set.
HANDLE AdoptDescriptor(int fd, TShareMode mode, std::string replacementTemp = {});

// What the file functions report about a file.
struct TFileInfo {
    DWORD Attributes = 0;
    FILETIME Creation, LastAccess, LastWrite;
    uint64_t Size = 0;
    uint32_t Mode = 0;  // st_mode
};

// statx of a path relative to dirFd (AT_FDCWD for plain paths; an empty path
// with AT_EMPTY_PATH for the descriptor itself). name is the last component,
// for the hidden attribute. false with errno set on failure.
bool QueryFileInfo(int dirFd, const char* path, int flags, std::string_view name, TFileInfo& info);

// The attributes of a file of that mode and name.
DWORD AttributesOf(uint32_t mode, std::string_view name);

}  // namespace vlx::platform
