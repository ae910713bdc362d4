#pragma once
// Handles that close themselves. A TUniqueHandle owns one handle and closes
// it when it goes, also while an exception unwinds; Get reads the handle,
// Release gives it up to a caller that closes it, Reset closes it and takes
// another, and Close closes it now and tells whether the closing call
// succeeded. It moves but does not copy.
//
//   TFileHandle      files and file mappings (CloseHandle)
//   TFindHandle      searches (FindClose)
//   TMappedView      views of a file mapping (UnmapViewOfFile)
//   TFileDescriptor  descriptors of the system below this layer (close)

#include <utility>

#include "platform/types.h"

namespace vlx::platform {

template <class TTraits>
class TUniqueHandle final {
public:
    using TValue = typename TTraits::TValue;

    TUniqueHandle() = default;
    explicit TUniqueHandle(TValue value) : Value(value) {}
    ~TUniqueHandle() { Close(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : Value(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    TValue Get() const { return Value; }
    bool IsOpen() const { return TTraits::IsValid(Value); }
    TValue Release() { return std::exchange(Value, TTraits::None()); }
    void Reset(TValue value = TTraits::None()) {
        Close();
        Value = value;
    }
    // True when the handle closed, or when none was held.
    bool Close() {
        const TValue value = Release();
        return !TTraits::IsValid(value) || TTraits::Close(value);
    }

private:
    TValue Value = TTraits::None();
};

// None is INVALID_HANDLE_VALUE, as CreateFileW gives on failure; nullptr,
// which CreateFileMappingW gives, is none as well.
struct TFileHandleTraits {
    using TValue = HANDLE;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool Close(HANDLE h);
};
struct TFindHandleTraits {
    using TValue = HANDLE;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool Close(HANDLE h);
};
struct TMappedViewTraits {
    using TValue = const void*;
    static const void* None() { return nullptr; }
    static bool IsValid(const void* view) { return view != nullptr; }
    static bool Close(const void* view);
};
struct TFileDescriptorTraits {
    using TValue = int;
    static int None() { return -1; }
    static bool IsValid(int fd) { return fd >= 0; }
    static bool Close(int fd);
};

using TFileHandle = TUniqueHandle<TFileHandleTraits>;
using TFindHandle = TUniqueHandle<TFindHandleTraits>;
using TMappedView = TUniqueHandle<TMappedViewTraits>;
using TFileDescriptor = TUniqueHandle<TFileDescriptorTraits>;

}  // namespace vlx::platform
