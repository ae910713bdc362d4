// The key messages of the document window: the keys it handles itself, the
// hot keys, the caret keys, key-ups, characters and input-method messages.

#include "ui/docwindow/doc_form_keys.h"

#include <string>

#include "document/caret.h"
#include "document/command_entry.h"
#include "document/doc_form.h"
#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_insert.h"
#include "formats/encrypt/encrypt.h"
#include "foundation/settings.h"
#include "platform/kernel/clock.h"
#include "platform/user/ime.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/window_procs.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

constexpr uint8_t kShiftOnly = kHotKeyModShift;

// The shift state is empty or exactly Shift.
bool ShiftAtMost(uint8_t shift) { return (shift & ~kShiftOnly) == 0; }

bool IsCaretKey(uint16_t key) { return key >= VK_PRIOR && key <= VK_DOWN; }

// The tick fed to the entropy pool last (one value for the program).
int64_t lastEntropyTick = 0;

void FeedEntropy(uint16_t key) {
    EncryptionManager().AddEntropy(uint8_t(key));
    const int64_t now = int64_t(GetTickCount64());
    if (now != lastEntropyTick) {
        EncryptionManager().AddEntropy(uint8_t(now - lastEntropyTick));
        lastEntropyTick = now;
    }
}

// Enter at a table row's end paragraph: a new row after it.
bool EnterAtRowEnd(TDoc& doc) {
    if (doc.HasSelection() || !doc.SelectionInTable() || !doc.IsRowEndPar(doc.Caret.Par)) return false;
    if (doc.RefuseIfReadOnly()) return true;
    const int32_t par = doc.Caret.Par;
    TTableInsertState& request = doc.TableInsertState;
    request.Kind = 1;
    request.TablePar = par;
    TTableRow* row = doc.TableRowOf(par);
    request.Source = row ? row->Handle : kNoHandle;
    TTableRow* next = par + 1 < doc.Pars.Count && doc.IsTablePar(par + 1) ? doc.TableRowOf(par + 1) : nullptr;
    request.Before = next ? next->Handle : kNoHandle;
    doc.PendingUndoKind = kUndoFormatTable;
    doc.PerformCmd(kCmdInsertRowOrColumnAt);
    return true;
}

// Tab and Shift+Tab in a table: the next cell (a new row after the last)
// or the previous one.
bool TabInTable(TDoc& doc, uint8_t shift) {
    if (!doc.IsTablePar(doc.Caret.Par)) return false;
    if (doc.RefuseIfReadOnly()) return true;
    if (shift & kHotKeyModShift) {
        doc.SelectPreviousCell(doc.Caret.Par);
    } else {
        doc.PendingUndoKind = kUndoFormatTable;
        doc.PerformCmdData(kCmdNextCellOrNewRow, doc.Caret.Par);
    }
    return true;
}

// Tab and Backspace at offset 0 of a list paragraph change its level.
bool ListLevelKey(TDoc& doc, uint16_t key) {
    if (!(EditOptions.Flags & kEditTabChangesListLevel) || doc.HasSelection() || doc.Caret.Offset != 0) return false;
    TCommandManager& commands = CommandManager();
    if (key == VK_BACK && commands.IsCommandEnabled(9340)) {
        ExecuteCommand(9340);
        return true;
    }
    if (key == VK_TAB && (commands.IsCommandEnabled(9340) || commands.IsCommandEnabled(9341))) {
        ExecuteCommand(9341);
        return true;
    }
    return false;
}

// Backspace at the start of a numbered paragraph removes the numbering.
bool BackspaceOnNumbering(TDoc& doc) {
    if (doc.HasSelection() || doc.Caret.Offset != 0 || doc.Par(doc.Caret.Par)->Format.List == 0) return false;
    if (!doc.RefuseIfReadOnly()) {
        doc.PendingUndoKind = kUndoLists;
        doc.PerformCmd(kCmdRemoveListFormat);
    }
    return true;
}

}  // namespace

LRESULT DocKeyDown(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData) {
    // Preparation.
    if (IsCaretKey(key)) doc.CancelComposition();
    const bool modifier = key >= VK_SHIFT && key <= VK_MENU;
    if (!modifier) ++keys.KeyDownCount;
    FeedEntropy(key);
    const uint8_t shift = ShiftStateFromKeyData(keyData);
    keys.LastKeyCode = key;

    // The keys the window takes itself.
    const bool shiftAtMost = ShiftAtMost(shift);
    if (key == VK_RETURN && shift == 0 && EnterAtRowEnd(doc)) return 1;
    if (key == VK_TAB && shiftAtMost && TabInTable(doc, shift)) return 1;
    if ((key == VK_BACK && shift == 0) || key == VK_TAB)
        if (ListLevelKey(doc, key)) return 1;
    if (key == VK_BACK && shift == 0 && BackspaceOnNumbering(doc)) return 1;
    if (modifier) return 0;
    if (keys.PendingDeadChar != 0) {
        // The dead key's character comes first; an Enter runs at its key-up.
        if (key == VK_RETURN) {
            keys.DeferredEnter = true;
            keys.DeferredEnterShift = shift;
            return 1;
        }
        return 0;
    }
    return hotKeys.HandleKey(shift, key);
}

void DocNavigationKey(TDoc& doc, TDocFormKeys& keys, uint16_t key, LPARAM keyData) {
    const uint8_t shift = ShiftStateFromKeyData(keyData);
    if (key == VK_CAPITAL || key == VK_NUMLOCK) {
        if (keyData & (LPARAM(1) << 30)) return;  // auto-repeat
        if (KeystrokeSoundsOn) PlayEventSound(key == VK_CAPITAL ? 12420 : 12430);
        (key == VK_CAPITAL ? keys.CapsLockPressed : keys.NumLockPressed) = true;
        return;
    }
    if (!IsCaretKey(key) || (shift & kHotKeyModAlt)) return;
    const bool extend = (shift & kHotKeyModShift) != 0;
    const bool ctrl = (shift & kHotKeyModCtrl) != 0;
    TCaretUnit unit = TCaretUnit::Char;
    bool forward = true;
    int32_t repeat = 1;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
            unit = ctrl ? TCaretUnit::Word : TCaretUnit::Char;
            forward = key == VK_RIGHT;
            break;
        case VK_UP:
        case VK_DOWN:
            unit = ctrl ? TCaretUnit::Paragraph : TCaretUnit::Line;
            forward = key == VK_DOWN;
            break;
        case VK_HOME:
        case VK_END:
            unit = ctrl ? TCaretUnit::Story : TCaretUnit::LineEdge;
            forward = key == VK_END;
            break;
        default:
            // A view page: as many lines as the window shows, keeping the
            // goal column (Ctrl+PgUp and Ctrl+PgDn are hot keys).
            if (ctrl) return;
            unit = TCaretUnit::Line;
            forward = key == VK_NEXT;
            repeat = 20;
            if (doc.Form && doc.Form->ClientHeight > 0)
                repeat = std::max(1, doc.Form->ClientHeight * 9 / 10 / std::max(doc.CaretAscent + doc.CaretDescent, 8));
            break;
    }
    TStateFlag singleChar(doc, kStateSingleChar);
    int32_t moved = 0;
    for (; moved < repeat; ++moved) {
        const TDocPos before = doc.Caret;
        doc.MoveCaret(unit, forward, extend);
        if (SameDocPos(before, doc.Caret)) break;
    }
    // A page key with no page left goes to the start or the end of the story.
    if ((key == VK_PRIOR || key == VK_NEXT) && moved < repeat) doc.MoveCaret(TCaretUnit::Story, forward, extend);
}

void DocKeyUp(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData) {
    (void)doc;
    keys.KeyDownCount = 0;
    keys.ShapeKeyMoveStart = 0;
    if (hotKeys.CollectingCode) {
        TMessage m{WM_SYSKEYUP, key, keyData, 0};
        hotKeys.WMSysKeyUp(m);
    }
    if (key != VK_CONTROL) hotKeys.CtrlTapTime = 0;
    if (keys.DeferredEnter) {
        keys.DeferredEnter = false;
        hotKeys.HandleKey(keys.DeferredEnterShift, VK_RETURN);
    }
}

void DocChar(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t character, LRESULT& result) {
    keys.PendingDeadChar = 0;
    if (result == 0 && character >= 32 && !hotKeys.AltNumpad && !doc.RefuseIfReadOnly()) {
        TypeChar(doc, keys, character, &result);
        keys.LastKeyCode = 0;
    }
    hotKeys.AltNumpad = false;
}

bool DocImeComposition(TDoc& doc, HWND window, LPARAM lParam) {
    if (lParam == 0) {
        doc.SetCompositionText(nullptr, false);
        return true;
    }
    const DWORD item = (lParam & GCS_RESULTSTR) ? GCS_RESULTSTR : (lParam & GCS_COMPSTR) ? GCS_COMPSTR : 0;
    if (item == 0) return false;
    std::u16string text;
    if (HIMC context = ImmGetContext(window)) {
        const LONG bytes = ImmGetCompositionStringW(context, item, nullptr, 0);
        if (bytes > 0) {
            text.resize(size_t(bytes) / 2);
            const LONG got = ImmGetCompositionStringW(context, item, text.data(), DWORD(text.size() * 2));
            text.resize(got > 0 ? std::min(text.size(), size_t(got) / 2) : 0);
        }
        ImmReleaseContext(window, context);
    }
    doc.SetCompositionText(&text, item == GCS_RESULTSTR);
    return true;
}

void DocImeEndComposition(TDoc& doc) {
    if (doc.Composing()) doc.SetCompositionText(nullptr, false);
}

}  // namespace vlx

namespace vlx {

// ---------------------------------------------------------------- the window's key messages

void TDocForm::WMGetDlgCode(TMessage& m) {
    m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
}

void TDocForm::WMKeyDown(TMessage& m) {
    const uint16_t key = MessageKey(m);
    auto alive = AliveToken();
    TDoc& doc = *Doc;
    m.Result = 0;
    if (DocKeyDown(doc, Keys, HotKeyManager(), key, m.LParam) != 0 || !*alive) return;
    // The framework's own key-down (the form's key events) comes before the
    // caret keys, so that a handler can still take the key.
    Inherited(m);
    if (!*alive) return;
    DocNavigationKey(doc, Keys, MessageKey(m), m.LParam);
}

void TDocForm::WMKeyUp(TMessage& m) {
    auto alive = AliveToken();
    DocKeyUp(*Doc, Keys, HotKeyManager(), MessageKey(m), m.LParam);
    if (*alive) Inherited(m);
}

void TDocForm::WMChar(TMessage& m) {
    LRESULT typed = 0;
    DocChar(*Doc, Keys, HotKeyManager(), MessageKey(m), typed);
    m.Result = 0;
}

void TDocForm::WMImeComposition(TMessage& m) {
    if (!DocImeComposition(*Doc, WindowHandle, m.LParam)) Inherited(m);
}

void TDocForm::WMImeEndComposition(TMessage& m) {
    DocImeEndComposition(*Doc);
    Inherited(m);
}

}  // namespace vlx
