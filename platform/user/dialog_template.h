#pragma once
// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX with their items), read
// field by field from their bytes as untrusted input: every count, string
// and length is checked against the bytes there are.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/user/dialog_defs.h"

namespace vlx::platform::user {

// A name or a 16-bit number, as templates give menus, classes and texts.
struct TNameOrOrdinal {
    std::u16string Name;
    WORD Ordinal = 0;  // used when HasOrdinal
    bool HasOrdinal = false;
    bool Empty() const { return !HasOrdinal && Name.empty(); }
};

struct TDialogItemTemplate {
    DWORD HelpId = 0;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    short X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units
    DWORD Id = 0;
    TNameOrOrdinal Class;  // an ordinal is a class atom
    TNameOrOrdinal Text;
    std::vector<uint8_t> CreationData;
};

struct TDialogTemplate {
    bool Extended = false;
    DWORD HelpId = 0;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    short X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units
    TNameOrOrdinal Menu;
    TNameOrOrdinal Class;
    std::u16string Title;
    // DS_SETFONT: the face and its size in points.
    WORD PointSize = 0;
    WORD Weight = 0;
    bool Italic = false;
    BYTE CharSet = 0;
    std::u16string FaceName;
    std::vector<TDialogItemTemplate> Items;
    size_t Size = 0;  // the bytes the template took
};

// The template at the start of `bytes`; nullopt, with the reason in
// `error`, when it is cut short or its counts or strings do not fit.
std::optional<TDialogTemplate> ReadDialogTemplate(std::span<const uint8_t> bytes, std::string* error = nullptr);

// The longest string a template may hold, in UTF-16 units.
inline constexpr size_t kMaxTemplateString = 0x10000;

}  // namespace vlx::platform::user
