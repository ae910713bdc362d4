#pragma once
// The document window's context menu: the menu groups that fit what lies
// under a right click (or at the caret, from the keyboard), assembled into
// one popup menu from the program's named group menus, and the spelling
// menu shown instead for a word the checker questions.
//
//   const uint16_t groups = ContextMenuGroups(doc, kAnyFieldKind) | kMenuGroupTextFormat;
//   ShowContextMenu(form, screenPoint, groups);   // runs the menu loop
//
// The right, middle and context-menu messages of TDocForm are in
// doc_context_menu.cpp; the spelling menu in doc_spelling_menu.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"
#include "platform/user/menu_defs.h"

namespace vlx {

class TDoc;
class TDocForm;
class TMenuItem;
class TPopupMenu;

// ---- the menu groups: bit n selects the named menu of group n
inline constexpr uint16_t kMenuGroupClipboard = 0x0001;
inline constexpr uint16_t kMenuGroupTextFormat = 0x0002;
inline constexpr uint16_t kMenuGroupPicture = 0x0004;
inline constexpr uint16_t kMenuGroupRule = 0x0008;
inline constexpr uint16_t kMenuGroupField = 0x0010;
inline constexpr uint16_t kMenuGroupLink = 0x0020;
inline constexpr uint16_t kMenuGroupToc = 0x0040;
inline constexpr uint16_t kMenuGroupFootnote = 0x0080;
inline constexpr uint16_t kMenuGroupEndnote = 0x0100;
inline constexpr uint16_t kMenuGroupFootEndnote = 0x0200;
inline constexpr uint16_t kMenuGroupBulletList = 0x0400;
inline constexpr uint16_t kMenuGroupNumberList = 0x0800;
inline constexpr uint16_t kMenuGroupTable = 0x1000;
inline constexpr uint16_t kMenuGroupIndex = 0x2000;
inline constexpr uint16_t kMenuGroupHeading = 0x4000;
inline constexpr uint16_t kMenuGroupDropCap = 0x8000;

// The named menu of each group, by group index.
inline constexpr std::array<std::string_view, 16> kMenuGroupNames = {
        "CLIPBRD", "TXTFMT",      "PIC",   "HR",    "FIELD", "HLINK", "TOC",     "FOOTNOTE",
        "ENDNOTE", "FOOTENDNOTE", "BLIST", "NLIST", "TABLE", "INDEX", "HEADING", "DROPCAP"};

// The groups of the objects in the selection (or at the caret) that the
// menu acts on: always the clipboard; fields of fieldType (kAnyFieldKind:
// none asked), hyperlinks, tables of contents, notes, indexes, headings
// (while collapsible headings are on) and drop caps. The document's
// selection-field lists are left filled for the group commands.
uint16_t ContextMenuGroups(TDoc& doc, uint8_t fieldType);

// The order of the menu's contributions: group indexes in bit order, -1
// for a separator between two of them (none before HLINK after FIELD, nor
// before TOC after FIELD or HLINK).
std::vector<int32_t> ContextMenuLayout(uint16_t groups);

// The cached popup menu of a group (made from its named menu on first use,
// kept by the main window when there is one); nullptr when the menu
// definition is missing.
TPopupMenu* GroupPopupMenu(int32_t group);

// The popup assembled by the last ShowContextMenu (or spelling menu); the
// next one frees it.
TPopupMenu* CurrentDocContextMenu();
void SetCurrentDocContextMenu(TPopupMenu* menu);

// Copies the items of the groups' menus into a new current context menu
// brought up to date by the command manager; nullptr for an empty set.
TPopupMenu* BuildContextMenu(uint16_t groups);
// Builds the menu and shows it at a screen point (vertical alignment,
// right-button tracking; the form's ContextMenuAnchor excluded when the
// menu was asked for from the keyboard). An empty set shows nothing.
void ShowContextMenu(TDocForm& form, TPoint screen, uint16_t groups);

// Runs a built context menu (the menu loop); tests set it to look at the
// menu, the point and the exclusion rectangle instead.
extern std::function<void(TPopupMenu& menu, TPoint screen, const TPMPARAMS* anchor)> TrackDocContextMenu;

// The most items a context menu takes (suggestions, languages and group
// items together); what comes beyond is left out.
inline constexpr int32_t kMaxContextMenuItems = 200;

}  // namespace vlx
