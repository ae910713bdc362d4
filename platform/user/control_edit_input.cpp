// Input of an edit control: keys (arrows, Home, End, pages, words with
// Ctrl, Shift to extend), characters and the Ctrl shortcuts, the mouse
// (click, drag, double click on a word, wheel), the clipboard and the
// control's own context menu. Clipboard commands and the menu's choices are
// sent to the control as WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO.

#include <algorithm>
#include <cwctype>

#include "platform/kernel/global_memory.h"
#include "platform/user/beep.h"
#include "platform/user/control_edit.h"
#include "platform/user/menu_api.h"

namespace vlx::platform::user {

namespace {

// Turns keys, characters, mouse messages and menu choices into changes of the caret, the selection
// or the text. Arrow, paging, click and drag moves go through MoveTo, which keeps or drops the
// anchor and then scrolls. Text changes end in EditReplaceSelection, which works on the span
// between Anchor and Caret, so a deletion without a selection first sets those two ends. The view
// supplies the pixel positions for vertical moves and clicks. After SetFocus, the clipboard read
// and the open menu, s.Dead is tested, so the record has to outlive its window until the handler
// returns.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

// At 0 it stays put, because pos - 1 would wrap round to the largest size_t.
size_t PrevChar(const TEditState& s, size_t pos) { return pos == 0 ? 0 : CharBoundary(s.Text.Text(), pos - 1); }

size_t NextChar(const TEditState& s, size_t pos) {
    const std::u16string& text = s.Text.Text();
    if (pos >= text.size()) return text.size();
    const char16_t c = text[pos];
    // CR LF and a high surrogate with the unit after it are one step each: in "a\r\nb" the step
    // from 1 goes to 3, so the caret does not stop between the two.
    if ((c == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') ||
        (c >= 0xD800 && c < 0xDC00 && pos + 1 < text.size()))
        return pos + 2;
    return pos + 1;
}

// With extend the old anchor stays and the selection grows or shrinks to the new caret; without it
// both ends land on the caret and the selection collapses. Scrolling comes last because it reads
// s.Caret.
void MoveTo(TEditState& s, size_t caret, bool extend) {
    EditSetSelection(s, extend ? s.Anchor : caret, caret);
    EditScrollToCaret(s);
}

// The position on a line above or below keeping the column's pixel place.
size_t Vertical(TEditState& s, long long lines) {
    const size_t line = EditLineOf(s, s.Caret);
    const POINT here = EditPosOf(s, s.Caret);
    // Remembered only on the first of a series of vertical moves. Passing through a short line
    // moves the caret left, but the next step still aims at this x.
    if (s.PreferredX < 0) s.PreferredX = here.x;
    const long long target = std::clamp<long long>((long long)line + lines, 0, (long long)s.LineStarts.size() - 1);
    const int y = here.y + int(target - (long long)line) * EditLineHeight(s);
    return EditCharAt(s, POINT{s.PreferredX, y});
}

bool ReadOnly(const TEditState& s) { return (EditStyle(s.Hwnd) & ES_READONLY) != 0; }

// Borrows the selection to mark the range, since EditReplaceSelection takes no range of its own.
// An empty range, as from Backspace at 0 or Delete at the end, returns before the selection or the
// text is touched.
void DeleteRange(TEditState& s, size_t from, size_t to) {
    if (from >= to) return;
    s.Anchor = from;
    s.Caret = to;
    EditReplaceSelection(s, u"", true);
}

bool CopyOut(TEditState& s) {
    if (s.PasswordChar || s.SelStart() == s.SelEnd()) return false;  // a password never leaves the field
    const size_t n = s.SelEnd() - s.SelStart();
    // One unit more than the selection for the closing NUL that CF_UNICODETEXT needs: 3 characters
    // take 8 bytes. The block is filled before the clipboard is opened, so a failed allocation
    // leaves the old clipboard contents in place.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(char16_t));
    if (!block) return false;
    auto* chars = static_cast<char16_t*>(GlobalLock(block));
    std::copy_n(s.Text.Text().data() + s.SelStart(), n, chars);
    chars[n] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(s.Hwnd)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block, and it must not be freed here;
    // after a refusal it is still ours to free.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    CloseClipboard();
    return true;
}

// The clipboard's text up to its first NUL, bounded by the block's size.
std::u16string ClipboardText(HWND hwnd) {
    std::u16string text;
    if (!OpenClipboard(hwnd)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The block may be larger than its text and need not hold a NUL, so the search stops at
        // the last whole unit: 7 bytes give 3. The handle belongs to the clipboard, so it is
        // unlocked but not freed, and the text is copied out before CloseClipboard.
        const size_t units = GlobalSize(block) / sizeof(char16_t);
        if (const auto* chars = static_cast<const char16_t*>(GlobalLock(block))) {
            const auto* end = std::find(chars, chars + units, u'\0');
            text.assign(chars, end);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

LRESULT EditClipboard(TEditState& s, UINT msg) {
    switch (msg) {
        case WM_COPY: CopyOut(s); return 0;
        case WM_CUT:
            if (ReadOnly(s) || s.PasswordChar) return 0;
            // CopyOut returns false for an empty selection, so a cut with nothing selected leaves
            // the text alone.
            if (CopyOut(s)) EditReplaceSelection(s, u"", true);
            return 0;
        case WM_CLEAR:
            // Unlike cut and copy this works in a password field too, as nothing is copied out.
            if (!ReadOnly(s) && s.SelStart() != s.SelEnd()) EditReplaceSelection(s, u"", true);
            return 0;
        case WM_PASTE: {
            if (ReadOnly(s)) return 0;
            const std::u16string text = CleanInsertion(ClipboardText(s.Hwnd), IsMultiLine(EditStyle(s.Hwnd)));
            // An empty paste still replaces a selection, which deletes it; with neither text nor
            // selection there is nothing to do.
            if (!s.Dead && (!text.empty() || s.SelStart() != s.SelEnd())) EditReplaceSelection(s, text, true);
            return 0;
        }
        default: return 0;
    }
}

LRESULT EditKeyDown(TEditState& s, WPARAM vk) {
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
    const bool multi = IsMultiLine(EditStyle(s.Hwnd));
    const HWND hwnd = s.Hwnd;
    // Any key other than the vertical ones ends the series of vertical moves, so the next Up or
    // Down takes its x from the caret again.
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT) s.PreferredX = -1;
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            // In a single-line control Up acts as Left and Down as Right; the multi-line case
            // below moves by rows instead.
            const bool back = vk == VK_LEFT || (vk == VK_UP && !multi);
            if (multi && (vk == VK_UP || vk == VK_DOWN)) {
                MoveTo(s, Vertical(s, vk == VK_UP ? -1 : 1), shift);
                return 0;
            }
            size_t caret;
            // A plain arrow with a selection only collapses it to the edge on that side: with 2 to
            // 6 selected, Left goes to 2 and Right to 6, wherever the caret was.
            if (!shift && !ctrl && s.SelStart() != s.SelEnd())
                caret = back ? s.SelStart() : s.SelEnd();
            else if (ctrl)
                caret = back ? s.Text.WordLeft(s.Caret) : s.Text.WordRight(s.Caret);
            else
                caret = back ? PrevChar(s, s.Caret) : NextChar(s, s.Caret);
            MoveTo(s, caret, shift);
            return 0;
        }
        case VK_HOME: {
            const size_t line = EditLineOf(s, s.Caret);
            MoveTo(s, ctrl ? 0 : EditLineStart(s, line), shift);
            return 0;
        }
        case VK_END: {
            const size_t line = EditLineOf(s, s.Caret);
            MoveTo(s, ctrl ? s.Text.Length() : EditLineStart(s, line) + EditLineLength(s, line), shift);
            return 0;
        }
        case VK_PRIOR:
        case VK_NEXT:
            if (!multi) return 0;
            // The row count is unsigned, so it is cast before the sign is applied; otherwise -1
            // times the count would become a huge positive number.
            MoveTo(s, Vertical(s, (vk == VK_PRIOR ? -1 : 1) * (long long)EditVisibleRows(s)), shift);
            return 0;
        case VK_DELETE:
            // Sent as a message rather than called, so a subclassed window procedure sees it as
            // well. The read-only test is left to the WM_CUT handling.
            if (shift) return SendMessageW(hwnd, WM_CUT, 0, 0);
            if (ReadOnly(s)) return 0;
            if (s.SelStart() != s.SelEnd())
                SendMessageW(hwnd, WM_CLEAR, 0, 0);
            else
                DeleteRange(s, s.Caret, ctrl ? s.Text.WordRight(s.Caret) : NextChar(s, s.Caret));
            return 0;
        case VK_INSERT:
            if (ctrl) SendMessageW(hwnd, WM_COPY, 0, 0);
            if (shift) SendMessageW(hwnd, WM_PASTE, 0, 0);
            return 0;
        default: return 0;
    }
}

LRESULT EditChar(TEditState& s, WPARAM ch) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = EditStyle(hwnd);
    const bool multi = IsMultiLine(style);
    switch (ch) {
        case 1: SendMessageW(hwnd, EM_SETSEL, 0, -1); return 0;  // Ctrl+A
        case 3: SendMessageW(hwnd, WM_COPY, 0, 0); return 0;     // Ctrl+C
        case 22: SendMessageW(hwnd, WM_PASTE, 0, 0); return 0;   // Ctrl+V
        case 24: SendMessageW(hwnd, WM_CUT, 0, 0); return 0;     // Ctrl+X
        case 26: SendMessageW(hwnd, WM_UNDO, 0, 0); return 0;    // Ctrl+Z
        default: break;
    }
    // Tested after the shortcuts, so select all and copy keep working in a read-only control.
    if (ReadOnly(s)) return 0;
    if (ch == 8 || ch == 127) {  // Backspace, Ctrl+Backspace
        if (s.SelStart() != s.SelEnd())
            EditReplaceSelection(s, u"", true);
        else
            DeleteRange(s, ch == 127 ? s.Text.WordLeft(s.Caret) : PrevChar(s, s.Caret), s.Caret);
        return 0;
    }
    if (ch == u'\r') {
        // Enter goes in as a CR LF pair, which the layout counts as one break and NextChar as one
        // step.
        if (multi) EditReplaceSelection(s, u"\r\n", true);
        return 0;
    }
    if (ch == u'\t') {
        if (multi) EditReplaceSelection(s, u"\t", true);
        return 0;
    }
    // Drops the control characters not handled above and values that would be cut short by the
    // cast to char16_t.
    if (ch < 32 || ch > 0xFFFF) return 0;
    char16_t c = char16_t(ch);
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return 0;
    }
    if (style & ES_UPPERCASE) c = char16_t(std::towupper(c));
    if (style & ES_LOWERCASE) c = char16_t(std::towlower(c));
    EditReplaceSelection(s, std::u16string_view(&c, 1), true);
    return 0;
}

LRESULT EditMouse(TEditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    // The signed macros matter: during a captured drag the pointer can be left of or above the
    // client area, where coordinates are negative.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus runs focus handlers before it returns. They may have destroyed the control
            // or moved the focus on, and then no selection or capture may start.
            if (s.Dead || GetFocus() != hwnd) return 0;
            s.PreferredX = -1;
            MoveTo(s, EditCharAt(s, p), (wParam & MK_SHIFT) != 0);
            // With the capture, moves and the button release arrive even when the pointer leaves
            // the control.
            SetCapture(hwnd);
            s.MouseSelecting = true;
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            const auto [from, to] = s.Text.WordAt(EditCharAt(s, p));
            EditSetSelection(s, from, to);
            EditScrollToCaret(s);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s.MouseSelecting && GetCapture() == hwnd) MoveTo(s, EditCharAt(s, p), true);
            return 0;
        case WM_LBUTTONUP:
            if (s.MouseSelecting) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here while it
                // runs. That message also ends the drag when another window takes the capture.
                s.MouseSelecting = false;
                if (GetCapture() == hwnd) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED: s.MouseSelecting = false; return 0;
        case WM_MOUSEWHEEL: {
            // A single-line edit has no rows to scroll; DefWindowProcW passes the wheel on to the
            // parent.
            if (!IsMultiLine(EditStyle(hwnd))) return DefWindowProcW(hwnd, msg, wParam, lParam);
            // Three lines a notch, with the sign turned because a positive delta means up: a delta
            // of 240 is 2 notches and scrolls by -6 lines.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (notches) SendMessageW(hwnd, EM_LINESCROLL, 0, -3 * notches);
            return 0;
        }
        default: return 0;
    }
}

LRESULT EditContextMenu(TEditState& s, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (s.Dead) return 0;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_CONTEXTMENU carries -1 when no pointer position applies. EditPosOf gives client
    // coordinates, while TrackPopupMenu wants screen ones.
    if (lParam == -1) {  // from the keyboard: at the caret
        at = EditPosOf(s, s.Caret);
        ClientToScreen(hwnd, &at);
    }
    const bool readOnly = ReadOnly(s), selected = s.SelStart() != s.SelEnd(), secret = s.PasswordChar != 0;
    auto flag = [](bool enabled) { return enabled ? MF_STRING : MF_STRING | MF_GRAYED; };
    HMENU menu = CreatePopupMenu();
    // The item ids are the message numbers themselves, so the chosen id can be sent to the control
    // without a table. A new item needs either an id that works with zero parameters or its own
    // branch below, as EM_SETSEL has.
    AppendMenuW(menu, flag(!readOnly && s.Text.CanUndo()), WM_UNDO, u"&Undo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, flag(!readOnly && selected && !secret), WM_CUT, u"Cu&t");
    AppendMenuW(menu, flag(selected && !secret), WM_COPY, u"&Copy");
    AppendMenuW(menu, flag(!readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT)), WM_PASTE, u"&Paste");
    AppendMenuW(menu, flag(!readOnly && selected), WM_CLEAR, u"&Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Greyed for an empty text and when the selection already covers all of it.
    AppendMenuW(menu, flag(s.Text.Length() > 0 && s.SelEnd() - s.SelStart() < s.Text.Length()), EM_SETSEL,
                u"Select &All");
    const UINT command =
            UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    // The menu runs its own message loop, in which the control can be destroyed. The menu is freed
    // before this test so that both exits release it; a command of 0 means nothing was chosen.
    if (s.Dead || !command) return 0;
    if (command == EM_SETSEL)
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
    else
        SendMessageW(hwnd, command, 0, 0);
    return 0;
}

}  // namespace vlx::platform::user
