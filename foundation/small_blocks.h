#pragma once
// Small blocks for objects made by the hundred thousand: paragraphs, their
// lines and the layout boxes. Each size (rounded up to 16 bytes, up to
// kMaxSmallBlock) has its own free list, fed from 64 KB slabs, so that a
// block costs its size and no heap header, and making one is taking the head
// of a list. Slabs are kept for the life of the process: a freed block serves
// the next object of its size. The lists are shared by all threads.
//
// Under the address sanitizer the blocks come from the ordinary heap, so that
// it still sees every object's life.
//
// A class takes part by declaring
//     static void* operator new(size_t n) { return AllocateSmallBlock(n); }
//     static void operator delete(void* p, size_t n) { FreeSmallBlock(p, n); }
// where the sized delete gets the size its new was given (a virtual
// destructor makes it the size of the object's own class).

#include <cstddef>
#include <cstdint>

namespace vlx {

inline constexpr size_t kMaxSmallBlock = 512;

// A block of at least n bytes, aligned for any object of that size; larger
// requests go to the ordinary heap. Throws std::bad_alloc when out of memory.
void* AllocateSmallBlock(size_t n);
// Gives back a block that AllocateSmallBlock(n) returned, with the same n.
void FreeSmallBlock(void* p, size_t n);

}  // namespace vlx
