#pragma once
// The in-band markup of link text boxes: control characters 1 to 23 open
// and close links, switch bold, colours, indents and alignment, and place
// boxes, images and swatches. Text from documents and files (style names,
// file names) must never carry these characters into markup, or it could
// forge links with any command id: every such text passes through
// MarkupSafeText on its way in.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

// The markup codes.
inline constexpr char16_t kMarkupLink = 1;  // a link: 1, 2, id[:parameter], 3, [4 hint 4,] text, 1
inline constexpr char16_t kMarkupLinkId = 2;
inline constexpr char16_t kMarkupLinkText = 3;
inline constexpr char16_t kMarkupHint = 4;
inline constexpr char16_t kMarkupInactiveLink = 5;  // the same, shown as text
inline constexpr char16_t kMarkupLastCode = 23;

// The text with every markup code (1 to 23) removed.
std::u16string MarkupSafeText(std::u16string_view text);

// A link running command id: its text made safe.
std::u16string FormatHyperLink(int32_t id, std::u16string_view text);
// The same with a parameter ("id:parameter").
std::u16string FormatHyperLinkParam(int32_t id, int32_t parameter, std::u16string_view text);

// Reads a decimal number of the markup starting at pos (an optional "-",
// then digits) up to, not past, the first character that is no digit;
// pos moves behind the digits. False, with value untouched, when there is
// no digit, or the number lies outside lo..hi (it is read to its end all
// the same, so that a huge number cannot make the reader loop or wrap).
bool ReadMarkupNumber(std::u16string_view text, size_t& pos, int64_t lo, int64_t hi, int64_t& value);

}  // namespace vlx
