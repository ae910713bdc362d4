#pragma once
// Dialog templates written in memory (the classic DLGTEMPLATE form), for the
// common dialogs, which lay out their controls in dialog units of the
// desktop's message font.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/dialog_template.h"

namespace vlx::platform::dialogs {

// The class atoms of the standard controls in templates.
inline constexpr WORD kButtonAtom = 0x80;
inline constexpr WORD kEditAtom = 0x81;
inline constexpr WORD kStaticAtom = 0x82;
inline constexpr WORD kListBoxAtom = 0x83;
inline constexpr WORD kComboBoxAtom = 0x85;

// The bytes of a template, DWORD-aligned; `DLGTEMPLATE` reads them.
class TTemplateBytes {
public:
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(Words.data()); }
    std::vector<uint32_t> Words;
};

// Writes `t` (classic form: item ids are cut to 16 bits, help ids, weight
// and charset dropped).
TTemplateBytes WriteDialogTemplate(const user::TDialogTemplate& t);

// An item by class atom with a text.
user::TDialogItemTemplate TemplateItem(WORD atom, std::u16string text, DWORD style, short x, short y, short cx,
                                       short cy, int id);

// The desktop's message font (its face and size in points), so that the
// dialogs look like the message boxes.
void UseMessageFont(user::TDialogTemplate& t);

}  // namespace vlx::platform::dialogs
