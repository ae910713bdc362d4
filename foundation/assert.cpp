/*
 * Reports a broken internal invariant on stderr, then ends the program by calling abort.
 */
#include "foundation/assert.h"

#include <cstdio>
#include <cstdlib>

namespace vlx {

void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: internal check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vlx
