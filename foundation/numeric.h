#pragma once
// Integer scaling and rounding with the program's rules.

#include <cstdint>

namespace vlx {

// Number * numerator / denominator with a 64-bit product, rounded half away
// from zero; -1 on a zero denominator or when the result leaves 32 bits.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// lo in the low and hi in the high 16 bits.
constexpr uint32_t MakeLong(uint16_t lo, uint16_t hi) { return uint32_t(lo) | (uint32_t(hi) << 16); }

// Rounds halves to the even neighbour (banker's rounding).
int64_t Round(double value);
// Rounds halves up, mirrored for negatives (half away from zero).
int64_t RoundHalfUp(double value);

}  // namespace vlx
