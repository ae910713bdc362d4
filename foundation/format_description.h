#pragma once
// Formatting described in words: a character format, a paragraph format or
// both as a readable list such as "font: Arial, font size: 10 pt, bold".
//
// Stand-in: the description is empty; the words come with their own issue
// (see docs/pending.md).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/format_records.h"

namespace vlx {

// Options.
inline constexpr int32_t kDescribeDefaultFont = 1;  // undefined font and size as the default's
inline constexpr int32_t kDescribeNegatives = 2;    // "not strike" and the like
inline constexpr int32_t kDescribeColourBoxes = 4;  // colour-box markers before colour names
inline constexpr int32_t kDescribeNonBreaking = 8;  // non-breaking spaces inside items

// The description as UTF-8, items joined by the separator, into out.
void FormatDescription(const TCharFormat* charFormat, const TParFormat* parFormat, std::string_view separator,
                       std::string& out, int32_t options);

}  // namespace vlx
