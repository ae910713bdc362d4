// Quick marks: setting them (a document command, so that undo takes a mark
// back), the Ctrl gesture and the quick-mark dialog. Jumping to them is the
// dispatcher's (Ctrl+digit through the hot-key manager).

#include "ui/docwindow/quick_marks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/operations.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/std_controls.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

// The handler of the document command: every selected range (or the caret)
// gets a hidden bookmark of the quick-mark kind named "__fastnav" and the
// first number no bookmark uses; the slot takes the document and these
// marks instead of the ones it held.
bool RunSetFastNavMark(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t /*value*/) {
    // The slot is checked before a bookmark is made, because it indexes the dispatcher's
    // QuickMarks once the markers are in the document.
    if (data < 0 || data >= kQuickMarkSlots) throw Exception("The quick-mark slot is out of range");
    std::vector<TDocRange> ranges;
    if (doc.HasSelection())
        ranges.assign(doc.Selection->Ranges().begin(), doc.Selection->Ranges().end());
    else
        ranges.push_back({doc.Caret, doc.Caret});
    // The ranges are checked in a pass of their own, ahead of the first insertion, so a range that
    // fails by exception leaves no markers from earlier ranges behind.
    for (const TDocRange& r : ranges) doc.CheckRange(r, true);
    std::vector<THandle> markers;
    // The counter runs on across the ranges instead of starting again for each. With __fastnav1
    // and __fastnav3 taken, two selected ranges get 2 and 4.
    int32_t number = 1;
    for (const TDocRange& r : ranges) {
        std::u16string name;
        do name = u"__fastnav" + Utf8ToUtf16(std::to_string(number++));
        while (doc.FieldIndex().FindBookmark(name));
        TField* field = doc.AdoptField(CreateBookmark(name));
        field->Type = kQuickMarkKind;
        field->FieldFlags |= kFieldHiddenBookmark;
        doc.InsertFieldMarkersAt(*field, r.Start.Par, r.End.Offset, r.End.Par, r.Start.Offset);
        // The slot keeps handles, not field pointers; UpdateHints resolves them again and copes
        // with one that yields no field.
        markers.push_back(field->Handle);
    }
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*doc.Selection);
    // The slot's record is replaced as a whole. Bookmarks of the marks it held before are not
    // removed here, and without a dispatcher the new bookmarks still go into the document.
    if (TDocDispatcher* dispatcher = DocDispatcher()) dispatcher->QuickMarks[data] = {&doc, std::move(markers)};
    return false;
}

// The name part of a path.
std::u16string NamePart(const std::u16string& path) {
    // Either kind of slash ends the folder part, whichever comes last: "a/b\c.txt" gives "c.txt".
    // A name without a slash is returned whole.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

constexpr const char* kFastNavText =
        "Press a digit key or click a button below to mark the current document location as a destination for "
        "fast navigation. You could then navigate to that location by pressing Ctrl and the associated digit key "
        "(Ctrl+1, Ctrl+2, and so on).\r\rTo exclude a previously marked location from fast navigation, press the "
        "corresponding digit key or click a blue-colored button below.";

}  // namespace

std::function<void()> FastNavDialogHook;

// ---- the buttons

TFastNavButton::TFastNavButton(TComponent* owner, int32_t slot) : TGraphicControl(owner), Slot(slot) {
    ControlStyle |= csCaptureMouse;
}

const TClassInfo& TFastNavButton::ClassInfo() {
    static const TClassInfo info{"TFastNavButton", &TGraphicControl::ClassInfo()};
    return info;
}

void TFastNavButton::Paint() {
    TDocDispatcher* dispatcher = DocDispatcher();
    // The state is read from the dispatcher at each painting, so a change to the slot shows once
    // the button is invalidated.
    const bool used = dispatcher && dispatcher->QuickMarks[Slot].Doc;
    Canvas->Brush->SetColor(used ? kFastNavUsedColour : kFastNavEmptyColour);
    Canvas->FillRect(RECT{0, 0, Width, Height});
    // 16 points in pixels: at 96 dpi, 16 * 96 / 72 rounds to 21. The negative sign asks Windows
    // for character height rather than cell height.
    Canvas->Font->SetHeight(-MulDiv(16, int32_t(GetDpiForSystem()), 72));
    Canvas->Font->SetBold();
    Canvas->Font->SetColor(0);
    Canvas->Brush->SetStyle(bsClear);
    const std::u16string digit(1, char16_t(u'0' + Slot));
    Canvas->TextOut((Width - Canvas->TextWidth(digit)) / 2, (Height - Canvas->TextHeight()) / 2, digit);
}

// ---- the dialog

TFastNavForm::TFastNavForm() : TForm(nullptr) {
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu | biHelp;
    SetCaption("Fast Navigation");
    KeyPreview = true;
    const int32_t c = ScaleUI(40);
    const int32_t d = MulDiv(10, int32_t(GetDpiForSystem()), 96);
    // Margins of 2d on both sides and nine gaps of d between ten buttons make 13d. With c = 40 and
    // d = 10 the width is 530, and the last button ends at 20 + 9 * 50 + 40 = 510.
    SetClientWidth(13 * d + 10 * c);
    SetClientHeight(5 * c);
    Label = CreateChildControl<TLabel>(this);
    Label->SetAutoSize(false);
    Label->SetBounds(2 * d, 2 * d, GetClientWidth() - 4 * d, c * 24 / 10);
    Label->SetCaption(kFastNavText);
    for (int32_t i = 0; i < 10; ++i) {
        auto* button = new TFastNavButton(this, SlotOfFastNavButton(i));
        button->SetParent(this);
        button->SetBounds(2 * d + i * (d + c), GetClientHeight() - c * 18 / 10, c, c);
        button->OnClick = {static_cast<TNotifyMethod::TCode>(&TFastNavForm::ButtonClick), this};
        Buttons[i] = button;
    }
    // Comes last because it walks Buttons, which the loop above has to fill first.
    UpdateHints();
}

const TClassInfo& TFastNavForm::ClassInfo() {
    static const TClassInfo info{"TFastNavForm", &TForm::ClassInfo()};
    return info;
}

void TFastNavForm::KeyDown(uint16_t& key, TShiftState shift) {
    // The inherited handling runs first and gets the key by reference, so the tests below see what
    // it left.
    TForm::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        ModalResult = mrCancel;
        key = 0;
    } else if (key >= '0' && key <= '9') {
        // The virtual-key codes of the digit row equal the ASCII digits, so '7' gives slot 7 and
        // '0' slot 0.
        const int32_t slot = key - '0';
        key = 0;
        ToggleMark(slot);
    }
}

void TFastNavForm::ButtonClick(TObject* sender) {
    if (auto* button = dynamic_cast<TFastNavButton*>(sender)) ToggleMark(button->Slot);
}

void TFastNavForm::UpdateHints() {
    TDocDispatcher* dispatcher = DocDispatcher();
    for (TFastNavButton* button : Buttons) {
        // Cleared before the early exits below, so a slot that was just emptied does not keep its
        // old hint.
        button->Hint.clear();
        const TQuickMark* mark = dispatcher ? &dispatcher->QuickMarks[button->Slot] : nullptr;
        if (!mark || !mark->Doc || mark->Markers.empty()) continue;
        TDoc& doc = *mark->Doc;
        // A mark made from several ranges is described by its first one.
        const TField* field = HandleTo<TField>(mark->Markers.front());
        if (!field) continue;
        TDocPos at = doc.FieldRange(*field).Start;
        const std::u16string name = ShowFullPathsInMenus() ? doc.FileName : NamePart(doc.FileName);
        std::string where;
        if (doc.ViewMode == kViewPrintLayout) {
            // Pagination has to reach the position before its page is read. Page and Par count
            // from zero, hence the + 1 in both texts.
            doc.PaginateToPos(at, kLineLater);
            where = Format("%s (page %d)", {Utf16ToUtf8(name), at.Page + 1});
        } else {
            where = Format("%s (paragraph %d)", {Utf16ToUtf8(name), at.Par + 1});
        }
        button->Hint = where + "\r\rClick to remove this location from fast navigation.";
    }
}

void TFastNavForm::ToggleMark(int32_t slot) {
    TDocDispatcher* dispatcher = DocDispatcher();
    if (!dispatcher || slot < 0 || slot >= kQuickMarkSlots) return;
    // Runs before the slot is read, since what it leaves there decides between emptying and
    // marking.
    dispatcher->ValidateQuickMarks();
    if (dispatcher->QuickMarks[slot].Doc) {
        // Emptying resets the record directly, without a document command.
        dispatcher->QuickMarks[slot] = {};
        UpdateHints();
        Invalidate();
        for (TFastNavButton* button : Buttons) button->Invalidate();
        return;
    }
    if (TDoc* doc = ActiveDocument()) {
        doc->PendingUndoKind = kUndoFastNavigation;
        // The slot travels as the command's data and reaches RunSetFastNavMark, which fills the
        // slot.
        doc->PerformCmdData(kCmdSetFastNavMark, slot);
    }
    // Reached without an active document too: the dialog then closes with nothing marked.
    ModalResult = mrOk;
}

void ShowFastNavDialog() {
    if (FastNavDialogHook) {
        FastNavDialogHook();
        return;
    }
    // The modal result is not needed, as ToggleMark has done its work before the form closes.
    auto form = std::make_unique<TFastNavForm>();
    form->ShowModal();
}

// ---- the gesture

void CountCtrlTap(TDoc& doc, THotKeyManager& hotKeys) {
    // A negative GetKeyState means the key is down. Control is tested as well, so releasing one
    // Ctrl key while the other is held does not count.
    const bool counts = !doc.HeaderFooterText && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
                        GetKeyState(VK_MENU) >= 0 && !(EditOptions.Flags & kEditFastNavigationOff) &&
                        GetCapture() == nullptr;
    if (!counts) {
        hotKeys.CtrlTapTime = 0;
        return;
    }
    // At least 1, because a CtrlTapTime of 0 means that no run of taps is under way.
    const int64_t t = std::max<int64_t>(1, MouseTicks());
    // The time is measured from the previous tap, not the first. With a double-click time of 500,
    // taps at 1000, 1400 and 1800 open the dialog, while taps at 1000 and 1600 leave the count at
    // 1.
    if (hotKeys.CtrlTapTime == 0 || t - hotKeys.CtrlTapTime > int64_t(GetDoubleClickTime())) {
        hotKeys.CtrlTapTime = t;
        hotKeys.CtrlTapCount = 1;
    } else if (hotKeys.CtrlTapCount > 1) {
        // The run is ended before the modal dialog opens, so the next tap counts as a first one.
        hotKeys.CtrlTapTime = 0;
        ShowFastNavDialog();
    } else {
        hotKeys.CtrlTapTime = t;
        ++hotKeys.CtrlTapCount;
    }
}

void InstallQuickMarkCommand() { SetCommandHandler(kCmdSetFastNavMark, RunSetFastNavMark); }

}  // namespace vlx
