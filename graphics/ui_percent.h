#pragma once
// The user-interface percentage (100 to 150) by which the screen resolution
// and the system fonts are scaled: 100 until the start-up sets it from the
// program data file, before the graphics start-up runs (InitGraphics, which
// the program's start-up calls in its order, so that the display driver is
// chosen there and not while the program's units are statically
// initialised).

#include <cstdint>

namespace vlx {

int32_t UIPercent();
void SetUIPercent(int32_t percent);  // any other value than 100..150 gives 100
// Scales value by the percentage (rounded); with a cap that is not 0 and does
// not exceed the percentage, by the cap instead. At 100 the value stays.
void ScaleByUIPercent(int32_t& value, int32_t cap = 0);

}  // namespace vlx
