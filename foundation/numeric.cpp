/*
 * Scales and rounds numbers, with MulDiv working on unsigned magnitudes and restoring the sign
 * last.
 */
#include "foundation/numeric.h"

#include <cmath>
#include <limits>

namespace vlx {

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    // Adding half the divisor rounds halves up: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
    const uint64_t q = (p + d / 2) / d;
    // A negative result may reach 2147483648, one more than a positive one.
    if (q > uint64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0)) return -1;
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

int64_t Round(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

int64_t RoundHalfUp(double value) { return static_cast<int64_t>(std::round(value)); }

}  // namespace vlx
