// Font files from outside: the same bytes read as a cmap table (with and
// without format 12 maps) and as a font file or collection for the font
// scanner, whose families are then completed. Tables with counts past their
// end, offsets outside the file or overlapping maps must be refused without
// a crash, hang or huge allocation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/font_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    const std::span<const uint8_t> bytes(data, size);
    std::vector<char32_t> chars;
    std::vector<uint16_t> glyphs;
    bool unicode = false;
    ParseCharacterMap(bytes, chars, &glyphs, &unicode, true);
    ParseCharacterMap(bytes, chars, nullptr, nullptr, false);
    TFontFiles files;
    AddFontFileData(bytes, u"/fuzz", files);
    CompleteFontFamilies(files);
    return 0;
}
