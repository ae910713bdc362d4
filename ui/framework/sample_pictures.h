#pragma once
// The sample pictures that the galleries show for picture wrapping (seven
// styles) and picture positions (nine places on a page): a page with text
// bars and the picture "CAT" (resources/png/CAT.png, our own drawing) in
// the interface's colours. Built on demand, freed at shutdown.

#include <cstdint>

namespace vlx {

class TBitmap;

inline constexpr int32_t kWrapSampleCount = 7;
inline constexpr int32_t kPositionSampleCount = 9;
// The shown sizes of the samples.
inline constexpr int32_t kWrapSampleSize = 36;
inline constexpr int32_t kPositionSampleWidth = 40;
inline constexpr int32_t kPositionSampleHeight = 56;

// Builds every missing sample (wrapping 6 down to 0, positions 8 down to 0).
void BuildSamplePictures();
// Frees every sample.
void FreeSamplePictures();
// A built sample; nullptr before it is built, or for an index out of range.
TBitmap* WrapSample(int32_t style);
TBitmap* PositionSample(int32_t position);

}  // namespace vlx
