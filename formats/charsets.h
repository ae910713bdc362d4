#pragma once

// Character sets of fonts (as RTF and Word files name them) and the code
// pages their 8-bit text is read with, the Macintosh sets included: one
// table for every reader.

#include <cstdint>

namespace vlx {

// The character set of Macintosh Roman text, and its code page.
inline constexpr int32_t kMacRomanCharset = 77;
inline constexpr uint32_t kMacRomanPage = 10000;

// The code page that text of a character set is read with; 0 when none is
// known. The Macintosh sets (77 to 89) give their Macintosh pages where the
// system converts them.
uint32_t CharsetCodePage(int32_t charset);
// The character set of a code page, the Macintosh ones included; INT32_MIN
// when none is known.
int32_t CharsetOfCodePage(int32_t codePage);
// The code page that a document naming codePage as its own is read with;
// 0 when it names none.
int32_t ConvertibleCodePage(int32_t codePage);
// The code page that text of a Windows page's script is read with in a
// Macintosh document: the Macintosh page of the script; pages of scripts
// without one are returned as they are.
uint32_t MacCodePage(uint32_t codePage);

}  // namespace vlx
