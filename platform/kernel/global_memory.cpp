// Global memory blocks as kernel objects.

#include "platform/kernel/global_memory.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/kernel_objects.h"

namespace vlx::platform {

namespace {

inline constexpr size_t kMaxGlobalBlock = size_t(1) << 30;

// Bytes gets its size once, in GlobalAlloc, and is not resized afterwards, so its address holds
// and GlobalSize can read it without Lock. Lock guards LockCount.
class TGlobalBlock final : public TKernelObject {
public:
    bool ClosesWithCloseHandle() const override { return false; }

    std::mutex Lock;
    std::vector<uint8_t> Bytes;
    int32_t LockCount = 0;
};

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

// The flags are ignored: fixed and movable requests both give a handle that must go through
// GlobalLock.
HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    if (bytes > kMaxGlobalBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_shared<TGlobalBlock>();
    try {
        // Always zeroed: a block never shows memory it did not write.
        block->Bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return RegisterKernelObject(std::move(block));
}

// The count does not keep the block alive. The local shared reference ends on return, so the
// address is good only until GlobalFree.
LPVOID GlobalLock(HGLOBAL memory) {
    const auto block = LookupKernelObjectOf<TGlobalBlock>(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard guard(block->Lock);
    ++block->LockCount;
    // A block of 0 bytes still has an address, as on Windows.
    static uint8_t empty = 0;
    return block->Bytes.empty() ? &empty : block->Bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    const auto block = LookupKernelObjectOf<TGlobalBlock>(memory);
    if (!block) return FailWith(ERROR_INVALID_HANDLE);
    std::lock_guard guard(block->Lock);
    // After two locks, the first unlock goes from 2 to 1 and returns TRUE, the second reaches 0
    // and returns FALSE. A surplus unlock stays at 0. FALSE also reports a bad handle, so callers
    // tell the two apart by the last error.
    if (block->LockCount > 0) --block->LockCount;
    if (block->LockCount > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

size_t GlobalSize(HGLOBAL memory) {
    const auto block = LookupKernelObjectOf<TGlobalBlock>(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->Bytes.size();
}

// LockCount is not consulted, so a locked block is freed too.
HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!UnregisterKernelObjectOf<TGlobalBlock>(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}
