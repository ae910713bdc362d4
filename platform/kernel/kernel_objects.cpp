#include "platform/kernel/kernel_objects.h"

#include <mutex>
#include <unordered_map>

namespace vlx::platform {

namespace {

struct THandleTable {
    std::mutex Lock;
    std::unordered_map<uintptr_t, std::shared_ptr<TKernelObject>> Objects;
    // Handle values go up in steps of 4, as on Windows, and never wrap in
    // practice (2^62 handles).
    uintptr_t Next = 4;
};

THandleTable& Table() {
    static THandleTable* table = new THandleTable;  // outlives static destructors
    return *table;
}

}  // namespace

HANDLE RegisterKernelObject(std::shared_ptr<TKernelObject> object) {
    if (!object) return nullptr;
    THandleTable& t = Table();
    std::lock_guard guard(t.Lock);
    const uintptr_t value = t.Next;
    t.Next += 4;
    t.Objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<TKernelObject> LookupKernelObject(HANDLE handle) {
    THandleTable& t = Table();
    std::lock_guard guard(t.Lock);
    const auto it = t.Objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.Objects.end() ? nullptr : it->second;
}

std::shared_ptr<TKernelObject> UnregisterKernelObject(HANDLE handle, bool (*isKind)(const TKernelObject&)) {
    std::shared_ptr<TKernelObject> object;
    {
        THandleTable& t = Table();
        std::lock_guard guard(t.Lock);
        const auto it = t.Objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.Objects.end() || !isKind(*it->second)) return nullptr;
        object = std::move(it->second);
        t.Objects.erase(it);
    }
    // The caller may drop the last reference; that happens outside the lock,
    // since destroying an object can take other locks.
    return object;
}

size_t LiveKernelHandleCount() {
    THandleTable& t = Table();
    std::lock_guard guard(t.Lock);
    return t.Objects.size();
}

}  // namespace vlx::platform
