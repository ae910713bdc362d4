#pragma once
// The file-conversion dialog in opening mode: it previews a plain-text file
// in an encoding the user may change.

#include <cstdint>
#include <string>

namespace vlx {

struct TTextConversionInfo {
    const uint8_t* Text = nullptr;  // the first bytes of the file
    int32_t Length = 0;
    int32_t Encoding = -1;  // in: the proposed encoding; out: the chosen one
    std::u16string FontName;  // the preview's font
    int32_t FontSize = 24;    // half points
};

// True on OK with the chosen encoding in info.Encoding.
bool ShowTextConversionDialog(TTextConversionInfo& info);

}  // namespace vlx
