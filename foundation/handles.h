#pragma once
// The object registry: 32-bit handles for objects that the document refers
// to from fixed 32-bit slots (escape values in paragraph text, fields of
// format records, undo records). Such slots are copied, compared and hashed
// as bytes, so they hold a handle, never a truncated pointer.
//
// An object registers itself on creation and unregisters on destruction.
// Look-up is O(1); a handle whose object is gone reads as none (nullptr), also
// after its slot has been reused, until the slot's 8-bit generation wraps.
// Slots are reused oldest first, which makes that wrap rare. Handle 0 is none.
//
// The registry belongs to the UI thread, as the document does.

#include <cstdint>

namespace vlx {

using THandle = uint32_t;
inline constexpr THandle kNoHandle = 0;

// A tag that tells object kinds apart, so that a handle of one kind never
// reads as an object of another: use the address of a static per kind.
using THandleKind = const void*;

THandle RegisterHandle(void* object, THandleKind kind);
void UnregisterHandle(THandle handle);
// The object of a live handle of that kind; nullptr for none, stale or
// another kind.
void* LookupHandle(THandle handle, THandleKind kind);
// Number of live handles (for tests and leak checks).
uint32_t LiveHandleCount();

template <class T>
struct THandleKindOf {
    static inline const char Tag = 0;
    static THandleKind Get() { return &Tag; }
};

template <class T>
THandle RegisterHandleOf(T* object) {
    return RegisterHandle(object, THandleKindOf<T>::Get());
}

template <class T>
T* HandleTo(THandle handle) {
    return static_cast<T*>(LookupHandle(handle, THandleKindOf<T>::Get()));
}

}  // namespace vlx
