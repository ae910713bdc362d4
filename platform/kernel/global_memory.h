#pragma once
// Global memory blocks: the movable memory that the clipboard and data
// objects exchange. A block is reached through its handle; GlobalLock gives
// the address of its bytes, which stay in place until the block is freed.
// Handles are checked: a freed or unknown handle fails with
// ERROR_INVALID_HANDLE instead of reaching freed memory.

#include <cstddef>

#include "platform/kernel/errors.h"
#include "platform/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A new block of bytes bytes (its contents zero with GMEM_ZEROINIT, and in
// any case never another block's old data). Blocks above 1 GiB are refused
// with ERROR_NOT_ENOUGH_MEMORY. GMEM_FIXED blocks are handles as well.
[[nodiscard]] HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's bytes; each lock counts until GlobalUnlock.
[[nodiscard]] LPVOID GlobalLock(HGLOBAL memory);
// TRUE while the block stays locked, FALSE (with last error 0) once its
// lock count reached zero.
BOOL GlobalUnlock(HGLOBAL memory);
// The block's size in bytes; 0 for an invalid handle.
size_t GlobalSize(HGLOBAL memory);
// Frees the block; nullptr on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL memory);
