#pragma once
// The table behind HANDLE values: each handle names a kernel object (an open
// file, a file mapping, a search). Handles are opaque pointer-sized numbers,
// never 0 or INVALID_HANDLE_VALUE, and are not reused while the process runs,
// so a stale handle reads as invalid instead of reaching another object.
// Look-ups hand out shared ownership: closing a handle while another thread
// still uses its object only drops the table's reference.

#include <memory>

#include "platform/types.h"

namespace vlx::platform {

class TKernelObject {
public:
    virtual ~TKernelObject() = default;
    // False for objects that have their own closing function (searches
    // close with FindClose, not CloseHandle).
    virtual bool ClosesWithCloseHandle() const { return true; }
};

HANDLE RegisterKernelObject(std::shared_ptr<TKernelObject> object);

// The object of a live handle; nullptr for unknown handles.
std::shared_ptr<TKernelObject> LookupKernelObject(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupKernelObjectOf(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
}

// Removes a handle of kind T from the table and returns its object; nullptr
// (and the table unchanged) when the handle is unknown or of another kind.
std::shared_ptr<TKernelObject> UnregisterKernelObject(HANDLE handle, bool (*isKind)(const TKernelObject&));

template <class T>
std::shared_ptr<T> UnregisterKernelObjectOf(HANDLE handle) {
    return std::static_pointer_cast<T>(UnregisterKernelObject(
            handle, [](const TKernelObject& o) { return dynamic_cast<const T*>(&o) != nullptr; }));
}

// Number of live handles (for tests and leak checks).
size_t LiveKernelHandleCount();

}  // namespace vlx::platform
