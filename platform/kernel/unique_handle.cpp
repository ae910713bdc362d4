/*
 * Makes the closing calls for the handle traits and turns their differing results into true for
 * success; TUniqueHandle::Close passes only values that IsValid accepts.
 */
#include "platform/kernel/unique_handle.h"

#include <unistd.h>

#include "platform/kernel/files.h"
#include "platform/kernel/mapping.h"

namespace vlx::platform {

bool TFileHandleTraits::Close(HANDLE h) { return CloseHandle(h) != FALSE; }
bool TFindHandleTraits::Close(HANDLE h) { return FindClose(h) != FALSE; }
bool TMappedViewTraits::Close(const void* view) { return UnmapViewOfFile(view) != FALSE; }
bool TFileDescriptorTraits::Close(int fd) { return close(fd) == 0; }

}  // namespace vlx::platform
