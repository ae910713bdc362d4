// The document window's right and middle buttons and its context menu: a
// right press places the caret or picks the object under the pointer and
// shows the menu groups that fit; the keyboard's menu request becomes a
// right press at the caret with the caret line kept clear; a right release
// cancels a drag; the middle press starts scrolling from an origin mark.

#include "ui/docwindow/doc_context_menu.h"

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "editing/typing.h"
#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "proofing/spelling.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/menus.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// Passed to PlaceCaretAtPosNextLine and PlaceCaret where a press outside the selection must drop
// it; the calls that pass 0 leave out that request.
constexpr uint32_t kClearPlaceCaret = 4;  // the placement flag that clears the selection
// RightPress runs this command to end the format-picking tool, and to end kToolDuraVuza before it
// goes on to the menu.
constexpr int32_t kCmdPointerNone = 700;
// RightPress asks whether this command is enabled, as part of the test for the spelling menu; it
// is not executed here.
constexpr int32_t kCmdContinuousSectionBreak = 15650;

bool CustomizingToolbars() { return Application() && Application()->CustomizingToolbars; }

// Kept for the program's life: menus outlive the list of popup menus they
// leave as they are freed.
std::unique_ptr<TPopupMenu>& CurrentMenuSlot() {
    static auto* menu = new std::unique_ptr<TPopupMenu>;
    return *menu;
}

// The group menus when no main window keeps them (the window alone).
std::array<std::unique_ptr<TPopupMenu>, 16>& OwnGroupMenus() {
    static auto* menus = new std::array<std::unique_ptr<TPopupMenu>, 16>;
    return *menus;
}

// The list of the paragraph at the selection start, nullptr when none.
TAutoList* ListAtSelectionStart(TDoc& doc, int32_t& level) {
    const TDocPos start = doc.SelStartPos();
    if (start.Par < 0 || start.Par >= doc.Pars.Count) return nullptr;
    const TPar& par = *doc.Par(start.Par);
    // Both 0 and 0x80000000 mean that the paragraph is in no list. The level is left unset on
    // these paths, so a caller may use it only after a list came back.
    if (par.Format.List == 0 || uint32_t(par.Format.List) == 0x80000000u) return nullptr;
    level = par.Format.ListLevel;
    return HandleTo<TAutoList>(THandle(par.Format.List));
}

// Whether a box lies inside (or is) another.
bool BoxInside(const TBox* box, const TBox* outer) {
    if (!outer) return false;
    // Climbs the Parent links, so a hit on a box nested deep in a header still counts as in the
    // header. A null box ends the loop at once and gives false.
    for (; box; box = box->Parent)
        if (box == outer) return true;
    return false;
}

}  // namespace

std::function<void(TPopupMenu& menu, TPoint screen, const TPMPARAMS* anchor)> TrackDocContextMenu;

// CollectSelectionFields fills the lists of doc.FieldIndex().Selection, and the bits are then read
// off the lists that are not empty. The call thus changes the document's field index as well as
// giving a result.
uint16_t ContextMenuGroups(TDoc& doc, uint8_t fieldType) {
    doc.CollectSelectionFields(fieldType);
    const TSelectionFields& s = doc.FieldIndex().Selection;
    uint16_t groups = kMenuGroupClipboard;
    // With kAnyFieldKind no particular field lies under the pointer, so the field group stays out
    // even if the Kind list holds something.
    if (fieldType != kAnyFieldKind && s.Kind.Count > 0) groups |= kMenuGroupField;
    if (s.Hyperlinks.Count > 0) groups |= kMenuGroupLink;
    if (s.Tocs.Count > 0) groups |= kMenuGroupToc;
    // One note bit at most is set: a selection with both kinds gets the combined menu instead of
    // two note menus one after the other.
    if (s.Footnotes.Count > 0 && s.Endnotes.Count > 0)
        groups |= kMenuGroupFootEndnote;
    else if (s.Footnotes.Count > 0)
        groups |= kMenuGroupFootnote;
    else if (s.Endnotes.Count > 0)
        groups |= kMenuGroupEndnote;
    if (s.Indexes.Count > 0) groups |= kMenuGroupIndex;
    // The setting's value 2 holds the heading group back even when headings are selected.
    if (s.Headings.Count > 0 && EditOptions.CollapsibleHeadings != 2) groups |= kMenuGroupHeading;
    if (s.DropCaps.Count > 0) groups |= kMenuGroupDropCap;
    return groups;
}

// Walks the bits from low to high, so the bit order is the order of the menu. Groups 0x0033
// (clipboard, text format, field, link) give 0, -1, 1, -1, 4, 5: the link follows the field
// without a separator.
std::vector<int32_t> ContextMenuLayout(uint16_t groups) {
    std::vector<int32_t> layout;
    for (int32_t g = 0; g < 16; ++g) {
        const uint16_t bit = uint16_t(1u << g);
        if (!(groups & bit)) continue;
        // Field, link and table of contents hold the neighbouring bits 4, 5 and 6. A set lower bit
        // among them therefore means that the entry just added is one of them, and testing the set
        // is enough.
        const bool joined = (bit == kMenuGroupLink && (groups & kMenuGroupField)) ||
                            (bit == kMenuGroupToc && (groups & (kMenuGroupField | kMenuGroupLink)));
        if (!layout.empty() && !joined) layout.push_back(-1);
        layout.push_back(g);
    }
    return layout;
}

// Gets a group's menu from the main window's cache, or from the cache of this module when there is
// no main window. An index outside 0 to 15 gives nullptr.
TPopupMenu* GroupPopupMenu(int32_t group) {
    if (group < 0 || group >= 16) return nullptr;
    TPopupMenu* menu = nullptr;
    if (TMainForm2* main = MainForm()) {
        menu = main->NamedPopupMenu(main->ContextGroupMenus[size_t(group)], kMenuGroupNames[size_t(group)]);
    } else {
        // The slot is filled once and kept even if the loaded menu has no items, so a missing
        // definition is not loaded again on the next call.
        std::unique_ptr<TPopupMenu>& slot = OwnGroupMenus()[size_t(group)];
        if (!slot) {
            slot = std::make_unique<TPopupMenu>(nullptr);
            LoadMenuText(slot.get(), kMenuGroupNames[size_t(group)], ProgramMenuSources());
            BindMenuCommands(slot->Items);
        }
        menu = slot.get();
    }
    // A menu without items counts as missing, which lets BuildContextMenu leave the group out.
    return menu && menu->Items->GetCount() > 0 ? menu : nullptr;
}

TPopupMenu* CurrentDocContextMenu() { return CurrentMenuSlot().get(); }

// The slot owns its menu: setting another one, or nullptr, frees the one before, and pointers got
// earlier from CurrentDocContextMenu die with it.
void SetCurrentDocContextMenu(TPopupMenu* menu) { CurrentMenuSlot().reset(menu); }

// Turns the layout into a list of menus in which nullptr stands for a separator, trims separators
// that would end the menu, and combines the rest. The result belongs to the current-menu slot, so
// the caller must not free it.
TPopupMenu* BuildContextMenu(uint16_t groups) {
    if (groups == 0) return nullptr;
    std::vector<TPopupMenu*> parts;
    for (int32_t g : ContextMenuLayout(groups)) {
        if (g < 0) {
            // A missing group leaves no doubled separator.
            if (!parts.empty() && parts.back()) parts.push_back(nullptr);
            continue;
        }
        if (TPopupMenu* menu = GroupPopupMenu(g)) parts.push_back(menu);
    }
    while (!parts.empty() && !parts.back()) parts.pop_back();
    // The menu of the last request is freed before the new one is combined.
    SetCurrentDocContextMenu(nullptr);
    TPopupMenu* menu = CombineMenus(nullptr, parts);
    // Bounded whatever a language pack's group menus hold.
    while (menu->Items->GetCount() > kMaxContextMenuItems) menu->Items->Delete(menu->Items->GetCount() - 1);
    SetCurrentDocContextMenu(menu);
    TUiRefreshPass pass;
    // The update comes after the cut to kMaxContextMenuItems, so no work goes into items that were
    // removed.
    CommandManager().UpdateMenu(menu);
    return menu;
}

void ShowContextMenu(TDocForm& form, TPoint screen, uint16_t groups) {
    TPopupMenu* menu = BuildContextMenu(groups);
    if (!menu || menu->Items->GetCount() == 0) return;
    // The anchor points at a local variable of WMContextMenu and is used while dsKeyboardMenu is
    // set, which is the time that variable lives.
    const TPMPARAMS* anchor = (form.StateBits & dsKeyboardMenu) ? form.ContextMenuAnchor : nullptr;
    if (TrackDocContextMenu) {
        TrackDocContextMenu(*menu, screen, anchor);
        return;
    }
    // TrackPopupMenuEx takes a pointer to parameters that are not const, so the anchor is copied.
    TPMPARAMS params{};
    if (anchor) params = *anchor;
    // Without TPM_RETURNCMD the chosen item arrives as a message at the owner window, here
    // PopupListWindow() and not the form.
    TrackPopupMenuEx(menu->Items->GetHandle(), TPM_VERTICAL | TPM_RIGHTBUTTON, screen.X, screen.Y, PopupListWindow(),
                     anchor ? &params : nullptr);
}

// ---------------------------------------------------------------- messages

const TMessageTable& DocFormContextMessages() {
    static const TMessageTable table(
            &TForm::Messages(), {On<&TDocForm::WMRButtonDown>(WM_RBUTTONDOWN), On<&TDocForm::WMRButtonUp>(WM_RBUTTONUP),
                                 On<&TDocForm::WMRButtonDblClk>(WM_RBUTTONDBLCLK),
                                 On<&TDocForm::WMMButtonDown>(WM_MBUTTONDOWN), On<&TDocForm::WMMButtonUp>(WM_MBUTTONUP),
                                 On<&TDocForm::WMContextMenu>(WM_CONTEXTMENU), On<&TDocForm::CMHintShow>(FM_HINTSHOW)});
    return table;
}

void TDocForm::WMRButtonDown(TMessage& m) {
    if (CustomizingToolbars() || !CanUpdate()) return;
    // RightPress runs commands and a menu loop, during which the form may be destroyed; the token
    // tells whether members may still be used afterwards.
    auto alive = AliveToken();
    RightPress(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), uint32_t(m.WParam));
    if (!*alive) return;
}

// Handles a right press at a client point, from the mouse or from WMContextMenu. The pointer tool
// gets the press first; then up to two rounds of hit testing settle the caret, the selection and
// the groups; last, the menu opens. The spelling menu is shown from inside the loop and leaves no
// groups for the end.
void TDocForm::RightPress(int32_t x, int32_t y, uint32_t keys) {
    TDoc& doc = *Doc;
    CancelComposition(doc);
    // The menu shows the word typed last as checked.
    CheckPendingSpelling(doc, true);
    // The magnifier and the format picker use the press up and no menu follows. kToolDuraVuza
    // starts panning in the print preview; elsewhere it falls through to the code below, which
    // ends the tool.
    switch (PointerTools.Mode) {
        case kToolMagnifier: ZoomAtPoint(x, y, true, false, int32_t(keys)); return;
        case kToolPickFormat: ExecuteCommand(kCmdPointerNone); return;
        case kToolDuraVuza:
            if (doc.PrintPreview) {
                StartPanning(x, y);
                return;
            }
            break;
        default: break;
    }
    // Ends a running mouse operation before the hit test, so that the menu does not open in the
    // middle of a drag.
    SendCancelMode();
    if (PointerTools.Mode == kToolDuraVuza) {
        ExecuteCommand(kCmdPointerNone);
        // The mode is cleared directly as well, so the tool is off whatever the command did.
        PointerTools.Mode = 0;
    }
    auto alive = AliveToken();
    uint16_t groups = 0;
    // A press is handled again (once) after it moved the caret or the
    // selection: the groups describe the new place.
    for (int32_t round = 0; round < 2; ++round) {
        // Each path that repeats the loop tests for the last round, so round two ends in a break
        // or a return. For a press on plain text away from the caret, round one moves the caret
        // and round two finds it in place and collects the groups.
        const bool last = round == 1;
        TDocHit hit;
        HitTest(x, y, hit);
        if (hit.Pos.Par == kUndefined32 || hit.Pos.Par < 0 || hit.Pos.Par >= doc.Pars.Count ||
            doc.IsParInactive(hit.Pos.Par)) {
            // A press on another header or footer area while one is edited
            // switches to it.
            if (!last && doc.HeaderFooterMode() && hit.Pos.Page >= 0 && hit.Pos.Page < doc.Pages.Count) {
                TPage& page = *doc.PageAt(hit.Pos.Page);
                TField* area = BoxInside(hit.Box, page.HeaderBox)   ? page.HeaderField
                               : BoxInside(hit.Box, page.FooterBox) ? page.FooterField
                                                                    : nullptr;
                // The area already being edited is not entered again; a press that hits no usable
                // paragraph there ends without a menu.
                if (area && area != doc.HeaderFooterText) {
                    doc.EnterHeaderFooterMode(area, hit.Pos.Page);
                    continue;
                }
            }
            return;
        }
        // Kept in the form because the spelling menu is opened for this position.
        RightClickPos = hit.Pos;
        TDocPos pos = hit.Pos;
        bool again = false;
        // A field: the caret goes onto it.
        if (hit.FieldAt && hit.FieldAt->Type != kFieldTypeSymbol && hit.CharPos.Par != kUndefined32) {
            // A press on a field outside the selection clears the selection. With no selection, or
            // inside it, the caret merely moves, and the round repeats only if the caret really
            // arrived.
            if (doc.HasSelection() && !doc.PosInSelection(hit.CharPos)) {
                doc.PlaceCaretAtPosNextLine(hit.CharPos, kClearPlaceCaret);
                again = true;
            } else if (doc.Caret.Par != hit.CharPos.Par || doc.Caret.Offset != hit.CharPos.Offset) {
                doc.PlaceCaretAtPosNextLine(hit.CharPos, 0);
                again = doc.Caret.Par == hit.CharPos.Par && doc.Caret.Offset == hit.CharPos.Offset;
            }
            if (again && !last) continue;
            // Later tests compare the caret with pos. Without this the caret just put on the field
            // would be moved away to the plain hit position.
            pos = hit.CharPos;
        }
        const uint8_t fieldType = hit.FieldAt ? hit.FieldAt->Type : kAnyFieldKind;
        const uint16_t f = ContextMenuGroups(doc, fieldType);
        // The picture group is the starting choice; it stays for floating shapes and for shapes
        // selected when the keyboard asks. The branches below replace it for text and rules.
        uint16_t g = f | kMenuGroupPicture;
        // From the keyboard with shapes selected and no text selected, the press at the caret is
        // made up. Handling it as a pointer hit would deselect the shapes, so the branches for the
        // pointer are skipped.
        const bool keyboardOnShapes = (StateBits & dsKeyboardMenu) && !doc.HasSelection() &&
                                      CollectSelectedShapes(doc, nullptr, nullptr, kShapesSelectedToo) > 0;
        if (!keyboardOnShapes) {
            const bool onSelectedShape = hit.FloatingShape && (hit.FloatingShape->Flags & kShapeSelected);
            const bool inlineIsRule = hit.InlineShape && hit.InlineShape->IsHorizontalRule();
            if (hit.OnSelection || onSelectedShape) {
                // A rule counts as text here, while another in-line object or a floating shape
                // does not.
                const bool textLike = (!hit.OnInlineObject || inlineIsRule) && !hit.FloatingShape;
                // Any shape in the selection: floating, in-line picture or rule.
                const int32_t shapes = CollectSelectedShapes(doc, nullptr, nullptr,
                                                             kShapesSelectedToo | kShapesPictures | kShapesRules);
                if (textLike || shapes == 0) {
                    if (inlineIsRule && CollectSelectedShapes(doc, nullptr, nullptr, kShapesRules) > 0)
                        g = f | kMenuGroupRule;
                    else if (SelectionIsMisspelledWord()) {
                        // The spelling menu is a complete menu of its own; zero groups keep a
                        // second one from opening after it.
                        ShowSpellingMenu(RightClickPos);
                        g = 0;
                    } else
                        g = f | kMenuGroupTextFormat;
                }
            } else if (hit.OnInlineObject) {
                // Whether the selection is just this object: one range of one character, such as
                // offsets 7 to 8 for an object at 7.
                const bool exactly = doc.HasSelection() && doc.Selection->Count() == 1 &&
                                     doc.Selection->GetRange(0)->Start.Par == hit.CharPos.Par &&
                                     doc.Selection->GetRange(0)->Start.Offset == hit.CharPos.Offset &&
                                     doc.Selection->GetRange(0)->End.Par == hit.CharPos.Par &&
                                     doc.Selection->GetRange(0)->End.Offset == hit.CharPos.Offset + 1;
                if (!exactly && !last) {
                    doc.SelectInPar(hit.CharPos.Par, hit.CharPos.Offset, 1, 0);
                    doc.Anchor = doc.Selection->GetRange(0)->Start;
                    // The anchor and the selection end are both set to the object's start, so the
                    // one character is selected again afterwards.
                    MoveSelectionEnd(doc.Selection->GetRange(0)->Start);
                    doc.SelectInPar(hit.CharPos.Par, hit.CharPos.Offset, 1, 0);
                    continue;
                }
                g = f | (inlineIsRule ? kMenuGroupRule : kMenuGroupPicture);
            } else if (hit.FloatingShape) {
                // This shape was not selected yet, so it becomes the only selected one: the flag
                // is taken from all shapes before it is set here.
                for (int32_t i = 0; i < doc.Shapes.Count; ++i)
                    if (TShape* s = doc.Shapes.Item(i)) s->Flags &= uint8_t(~kShapeSelected);
                hit.FloatingShape->Flags |= kShapeSelected;
                RequestUiRefresh();
                doc.Repaint();
            } else {
                if (doc.HasSelection() || doc.Caret.Par != pos.Par || doc.Caret.Offset != pos.Offset) {
                    doc.PlaceCaret(pos, kClearPlaceCaret);
                    // The groups were collected for the old caret place, so the round repeats once
                    // the caret stands at pos. If it could not be put there, the menu is built
                    // with what is known.
                    if (!last && doc.Caret.Par == pos.Par && doc.Caret.Offset == pos.Offset) continue;
                }
                g = f | kMenuGroupTextFormat;
                // The spelling menu for a word the checker questions.
                const int32_t flags = GeneralOptions.SCFlags;
                TPar& par = *doc.Par(hit.CharPos.Par);
                // The offset counts only when the section break command is enabled: in a paragraph
                // of length 6, offsets 0 to 4 pass and the last character, 5, does not.
                // CaretWordQuestioned comes last, after the cheaper tests, and relies on the caret
                // placed above.
                if (!doc.PrintPreview && (flags & kSpellAsYouType) && (flags & kSpellUnderlineMisspellings) &&
                    (!CommandManager().IsCommandEnabled(kCmdContinuousSectionBreak) ||
                     (!doc.HasSelection() && hit.CharPos.Offset < par.Length - 1)) &&
                    CaretWordQuestioned()) {
                    ShowSpellingMenu(RightClickPos);
                    g = 0;
                }
            }
        }
        // List and table groups join whatever menu was chosen, but not when the spelling menu has
        // already been shown.
        if (g != 0) {
            int32_t level = 0;
            if (TAutoList* list = ListAtSelectionStart(doc, level))
                g |= list->IsBulletLevel(level) ? kMenuGroupBulletList : kMenuGroupNumberList;
            if (SelectionInTable(doc)) g |= kMenuGroupTable;
        }
        groups = g;
        break;
    }
    // The token is tested first: the spelling menu shown in the loop may have outlived the form.
    if (!*alive || groups == 0) return;
    if (!doc.HasSelection()) ShowCaretNow();
    // Refreshes asked for above, such as for a newly selected shape, are carried out before the
    // menu loop takes over.
    RefreshUiIfRequested();
    POINT p{x, y};
    if (WindowHandle) ::ClientToScreen(WindowHandle, &p);
    ShowContextMenu(*this, {p.x, p.y}, groups);
}

// The message is not passed on to Inherited: the standard handling of a right release sends
// WM_CONTEXTMENU, which would ask for another menu.
void TDocForm::WMRButtonUp(TMessage& /*m*/) {
    if (CanUpdate() && (StateBits & kMouseOperationRunning)) SendCancelMode();
}

void TDocForm::WMRButtonDblClk(TMessage& m) {
    Inherited(m);
    // The second press of a quick pair arrives as a double click and not as a press, so the
    // magnifier has to act here too to zoom for both.
    if (PointerTools.Mode == kToolMagnifier && CanUpdate())
        ZoomAtPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), true, false, int32_t(m.WParam));
}

void TDocForm::WMMButtonDown(TMessage& m) {
    if (!CanUpdate()) return;
    CancelComposition(*Doc);
    // Cancelling comes before the scroll state is set, because the middle release ends the
    // scrolling through the same call.
    SendCancelMode();
    if (WindowHandle && GetFocus() != WindowHandle) ::SetFocus(WindowHandle);
    HideCaretIfShown();
    StateBits |= dsMiddleScroll;
    Mouse.ScrollOriginPoint = {GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    SetMouseCapture(true);
    ShowScrollOriginMark();
    ShowMouseCursor(kCurScrollOrigin);
    Inherited(m);
}

// Does one step of the scrolling begun by the middle press, from the pointer's present distance to
// the origin; does nothing once dsMiddleScroll is off.
void TDocForm::PanScrollStep() {
    if (!(StateBits & dsMiddleScroll) || !Doc || !WindowHandle) return;
    POINT p{};
    GetCursorPos(&p);
    ::ScreenToClient(WindowHandle, &p);
    // Still within a few pixels of the origin; beyond, a quarter of the
    // distance a step.
    const auto step = [](int64_t d) -> int32_t {
        constexpr int64_t kDeadZone = 8;
        if (d > -kDeadZone && d < kDeadZone) return 0;
        // The dead zone is taken off first, so speed grows smoothly from zero: 40 pixels give (40
        // - 8) / 4 = 8, and -40 give -8. Because of the whole division, motion begins at 12
        // pixels. A step is held to 4096.
        return int32_t(std::clamp<int64_t>((d > 0 ? d - kDeadZone : d + kDeadZone) / 4, -4096, 4096));
    };
    const int32_t dx = step(int64_t(p.x) - Mouse.ScrollOriginPoint.X);
    const int32_t dy = step(int64_t(p.y) - Mouse.ScrollOriginPoint.Y);
    if (dx == 0 && dy == 0) return;
    TDoc& doc = *Doc;
    // The mark is taken away during the scroll and drawn again afterwards, so it stays at the
    // origin and does not travel with the content.
    HideScrollOriginMark();
    doc.ScrollTo(
            doc.ClampScroll({int32_t(std::clamp<int64_t>(int64_t(doc.Scroll.X) + dx, INT32_MIN / 2, INT32_MAX / 2)),
                             int32_t(std::clamp<int64_t>(int64_t(doc.Scroll.Y) + dy, INT32_MIN / 2, INT32_MAX / 2))}));
    ShowScrollOriginMark();
}

void TDocForm::WMMButtonUp(TMessage& /*m*/) {
    // The middle press hid the caret, so whether it should show is worked out again.
    UpdateCaretWanted();
    SendCancelMode();
}

void TDocForm::WMContextMenu(TMessage& m) {
    Inherited(m);
    // A result other than zero means that the inherited handler has dealt with the request
    // already.
    if (CustomizingToolbars() || !CanUpdate() || m.Result != 0) return;
    TDoc& doc = *Doc;
    auto alive = AliveToken();
    // The caret goes inside the selection: onto its current range's last
    // character.
    if (doc.HasSelection() && !doc.PosInSelection(doc.Caret)) {
        const TDocRange& range = *doc.Selection->GetRange(doc.Selection->Count() - 1);
        // A range's end lies after its last character, hence the step back by one; at offset 0 it
        // stays at 0.
        doc.PlaceCaretAt(range.End.Par, std::max(range.End.Offset - 1, 0), 0, 0);
    }
    doc.ComputeCaretPos();
    UpdateCaret();
    // The caret line, across the view, is kept clear.
    const TRect view = doc.ViewArea();
    // Goes from document to client coordinates: with the view's top at 20, the caret at 500 and a
    // scroll of 300, the line is at 220.
    const TPoint caret{view.Left + doc.CaretPoint.X - doc.Scroll.X, view.Top + doc.CaretPoint.Y - doc.Scroll.Y};
    const int32_t height = std::max(doc.CaretShape.Height, 1);
    POINT topLeft{0, caret.Y};
    POINT bottomRight{ClientWidth + ClientRect.Left, caret.Y + height};
    if (WindowHandle) {
        ::ClientToScreen(WindowHandle, &topLeft);
        ::ClientToScreen(WindowHandle, &bottomRight);
    }
    TPMPARAMS anchor{};
    anchor.rcExclude = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    // Points at a local variable, so it must be cleared before this method returns while the form
    // still exists.
    ContextMenuAnchor = &anchor;
    StateBits |= dsKeyboardMenu;
    const int32_t x = caret.X + 1;
    // One pixel right of the caret and half way down its height, so that the hit test lands on the
    // caret's own line.
    const int32_t y = caret.Y + std::max(height / 2, 0);
    RightPress(x, y, MK_RBUTTON);
    if (!*alive) return;
    // If this bit stayed set, the next mouse press would be treated as a keyboard request.
    StateBits &= ~dsKeyboardMenu;
    ContextMenuAnchor = nullptr;
}

}  // namespace vlx
