#pragma once
// Checks of internal invariants that callers are trusted to keep (indexes
// inside a list, offsets inside a buffer). They are active in the test and
// sanitizer builds (VLX_CHECKED), where a broken invariant stops the program
// with a message; a release build compiles them to nothing.

namespace vlx {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace vlx

#ifdef VLX_CHECKED
#define VLX_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::vlx::AssertionFailed(#cond, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so variables used only here stay used.
#define VLX_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
