// Feeds arbitrary bytes to the dialog-template reader (classic and
// extended templates) and checks what it answers stays within the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const auto t = vlx::platform::user::ReadDialogTemplate(std::span<const uint8_t>(data, size));
    if (!t) return 0;
    if (t->Size > size || t->Items.size() > 0xFFFF) std::abort();
    size_t strings = t->Title.size() + t->FaceName.size() + t->Menu.Name.size() + t->Class.Name.size();
    for (const auto& item : t->Items)
        strings += item.Text.Name.size() + item.Class.Name.size() + item.CreationData.size() / 2;
    if (strings > size) std::abort();
    return 0;
}
