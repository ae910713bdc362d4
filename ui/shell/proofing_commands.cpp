#include "ui/shell/proofing_commands.h"

#include "document/command_entry.h"
#include "document/document.h"
#include "document/operations/background_spelling.h"
#include "document/selection_formats.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "platform/user/user_api.h"
#include "proofing/spelling.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

constexpr int32_t kCmdApplyHighlight = 12500;
constexpr int32_t kCmdApplyFontColor = 12520;
constexpr uint8_t kConfirmDisableSpelling = 33;
constexpr uint8_t kConfirmEnableDozerOzez = 34;

void RelayoutAllDocuments() {
    if (!DocDispatcher()) return;
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc) doc->Relayout();
}

// Every paragraph's spelling state belongs to the old options: the
// background check goes over all documents again.
void RecheckAllDocuments() { ++SpellcheckManager().Generation; }

void RepaintMainWindow() {
    if (TMainForm2* form = MainForm(); form && form->Handle()) InvalidateRect(form->Handle(), nullptr, TRUE);
}

// A selected range reaches the end of a paragraph (or runs across one).
bool SelectionCoversParagraphEnd(TDoc& doc) {
    if (!doc.HasSelection()) return false;
    for (const TDocRange& r : doc.Selection->Ranges())
        if (r.Start.Par != r.End.Par || r.End.Offset >= doc.ParLength(r.End.Par)) return true;
    return false;
}

// The brush takes the format of the selection: its character format, and
// its paragraph format when the selection reaches a paragraph's end.
void LoadFormatBrush(TDoc& doc) {
    SetBrushCharFormat(doc.CurCharFormat);
    SetBrushParFormat(SelectionCoversParagraphEnd(doc) ? doc.CurParFormat : UndefinedParFormat(), u"");
}

// The cursor follows the new tool at once: the document window gets a
// mouse move where the mouse is, when the mouse is over it.
void UpdateToolCursor(TDoc* doc) {
    if (!doc) return;
    const HWND window = DocWindowHandle(*doc);
    if (!window || !IsWindowVisible(window)) return;
    POINT p{};
    if (!GetCursorPos(&p)) return;
    if (WindowFromPoint(p) != window) return;
    ScreenToClient(window, &p);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

// 825: with Dozer Ozez on, switching the spelling off asks first and
// switches Dozer Ozez off too; switching it on again offers Dozer Ozez back.
void ToggleSpellAsYouType() {
    int32_t& spelling = GeneralOptions.SCFlags;
    int32_t& edit = EditOptions.Flags;
    if ((spelling & kSpellAsYouType) && (edit & kDozerOzezEnabled)) {
        if (ShowOptionalMsg(kDisableSpellingQuestion, kMsgConfirmation, kConfirmDisableSpelling) != kResultYes) return;
        edit = (edit & ~kDozerOzezEnabled) | kDozerOzezOffWithSpelling;
    }
    spelling ^= kSpellAsYouType;
    RecheckAllDocuments();
    RelayoutAllDocuments();
    if ((spelling & kSpellAsYouType) && !(edit & kDozerOzezEnabled) && (edit & kDozerOzezOffWithSpelling) &&
        ShowOptionalMsg(kEnableDozerOzezQuestion, kMsgConfirmation, kConfirmEnableDozerOzez) == kResultYes)
        edit = (edit | kDozerOzezEnabled) & ~kDozerOzezOffWithSpelling;
    RequestUiRefresh();
}

// 875: one undoable change of the document's hyphenation options.
void ToggleAutomaticHyphenation(TDoc& doc) {
    THyphOptions options = doc.HyphOptions;
    options.Auto = options.Auto ? 0 : 1;
    doc.PerformCmdData(kCmdHyphenationOptions, reinterpret_cast<intptr_t>(&options));
}

}  // namespace

void SelectMouseTool(int32_t tool) {
    TDoc* doc = CommandManager().CommandTargetDocument();
    const int32_t current = PointerTools.Mode;
    if (current == kToolFormatBrush && (tool == kToolHighlight || tool == kToolFontColor)) {
        TCharFormat format = BrushCharFormat();
        int32_t& value = format[tool == kToolHighlight ? kCharHighlight : kCharColor];
        if (value != int32_t(kUndefined32)) {
            value = int32_t(kUndefined32);
            SetBrushCharFormat(format);
        }
        RepaintMainWindow();
        RequestUiRefresh();
        return;
    }
    int32_t next = tool == current ? kMouseToolNone : tool;
    if (next == kToolFormatBrush && doc) LoadFormatBrush(*doc);
    if ((next == kToolHighlight || next == kToolFontColor) && doc && doc->HasSelection()) {
        // The colour goes on the selection; no tool stays active.
        PointerTools.Mode = kMouseToolNone;
        ExecuteCommand(next == kToolHighlight ? kCmdApplyHighlight : kCmdApplyFontColor);
        next = kMouseToolNone;
    }
    PointerTools.Mode = next;
    if (doc) doc->MouseTool = uint8_t(next);
    UpdateToolCursor(doc);
    RequestUiRefresh();
    if (current == kToolFormatBrush || next == kToolFormatBrush) RepaintMainWindow();
}

void FollowDocumentMouseTool(TDoc* doc) {
    if (!doc || doc->MouseTool == PointerTools.Mode) return;
    const int32_t before = PointerTools.Mode;
    PointerTools.Mode = doc->MouseTool;
    UpdateToolCursor(doc);
    RequestUiRefresh();
    if (before == kToolFormatBrush || PointerTools.Mode == kToolFormatBrush) RepaintMainWindow();
}

bool ExecuteProofingCommand(int32_t id) {
    if (id >= 700 && id <= 706) {
        SelectMouseTool(id - 700);
        return true;
    }
    if (id < 800 || id > 890) return false;
    TDoc* doc = CommandManager().CommandTargetDocument();
    switch (id) {
        case 825: ToggleSpellAsYouType(); return true;
        case 828:
            GeneralOptions.SCFlags ^= kSpellUnderlineMisspellings;
            RelayoutAllDocuments();
            RequestUiRefresh();
            return true;
        case 875:
            if (doc) ToggleAutomaticHyphenation(*doc);
            RequestUiRefresh();
            return true;
        case 800:
            // The word typed last is checked before the document.
            if (doc) CheckPendingSpelling(*doc, true);
            ShowCommandNotAvailable(id);
            return true;
        case 811:
        case 813:
        case 814:
        case 816:
        case 817:
        case 819:
        case 822:
        case 831:
        case 840:
        case 845:
        case 850:
        case 860:
        case 863:
        case 864:
        case 870:
        case 880:
        case 890: ShowCommandNotAvailable(id); return true;
        default: return false;
    }
}

}  // namespace vlx
