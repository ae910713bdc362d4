#pragma once
// The encoding prompt for opening a plain-text file. The user interface
// asks with its file-conversion dialog in opening mode, which previews the
// file in an encoding the user may change, by setting
// TextConversionDialogHook at start-up; until then, and in tests and tools,
// the proposed encoding is taken as if the user had confirmed it.

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

struct TTextConversionInfo {
    const uint8_t* Text = nullptr;  // the first bytes of the file
    int32_t Length = 0;
    int32_t Encoding = -1;    // in: the proposed encoding; out: the chosen one
    std::u16string FontName;  // the preview's font
    int32_t FontSize = 24;    // half points
};

// The user interface's file-conversion dialog, set at start-up.
extern std::function<bool(TTextConversionInfo& info)> TextConversionDialogHook;

// True on OK with the chosen encoding in info.Encoding.
bool ShowTextConversionDialog(TTextConversionInfo& info);

}  // namespace vlx
