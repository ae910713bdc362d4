#pragma once
// Formatting described in words: a character format, a paragraph format or
// both as a readable list such as "font: Arial, font size: 10 pt, bold, left
// alignment". Every word comes from a text cell, so language packs translate
// the description.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/format_records.h"

namespace vlx {

// Options.
inline constexpr int32_t kDescribeDefaultFont = 1;  // undefined font and size as the default's
inline constexpr int32_t kDescribeNegatives = 2;    // "not strike" and the like
inline constexpr int32_t kDescribeColourBoxes = 4;  // colour-box markers before colour names
inline constexpr int32_t kDescribeNonBreaking = 8;  // non-breaking spaces inside items

// The code unit that encloses the colour value of a colour-box marker.
inline constexpr char16_t kColourBoxMark = 0x13;

// The description as UTF-8, items joined by the separator, into out. The
// character attributes come first (font, size, ... kerning; the style and
// language are left out), then the paragraph's (indents, line spacing,
// alignment, ... borders, shading). Undefined attributes are left out.
void FormatDescription(const TCharFormat* charFormat, const TParFormat* parFormat, std::string_view separator,
                       std::string& out, int32_t options);

// A border width in points: quarter points as a whole number and " 1/4",
// " 1/2" or " 3/4" (the whole number left out below one point), any other
// width as its decimal value. 30 twips give "1 1/2", 5 give "1/4", 7 give
// "0.35".
std::string BorderWidthText(int32_t twips);

// The kind of the list that a paragraph format names by handle: 0 bulleted,
// 1 numbered, 2 multi-level; -1 when the handle names no list. Set by the
// lists at start-up (InstallListDescriptions, document/lists.h); while it is
// not set, no list is described.
extern int32_t (*ListKindHook)(int32_t list);

}  // namespace vlx
