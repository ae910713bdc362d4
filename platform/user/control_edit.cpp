// The "Edit" class: single-line and multi-line text fields with a
// selection, one level of undo, a character limit, password characters,
// read-only mode and the EN_ notifications. Commands that the user gives
// (typing, cutting, the context menu) reach the control as messages to
// itself, so a subclass sees them.

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/user/control_edit.h"

namespace vlx::platform::user {

namespace {

// A null pointer becomes empty text. The view doesn't own its characters, so it is good only while
// the sender's string is, that is, during the message.
std::u16string_view StringParam(LPARAM lParam) {
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    return text ? std::u16string_view(text) : std::u16string_view();
}

// After a change of the text: a replacement at `from`, or (with `whole`)
// anything.
void Changed(TEditState& s, bool whole, size_t from = 0, size_t removed = 0, size_t inserted = 0) {
    s.Modified = true;
    if (whole)
        EditRelayout(s);
    else
        EditRelayoutChange(s, from, removed, inserted);
    // The layout is brought up to date first, so a parent that asks for lines or positions from
    // its handler gets answers for the new text.
    NotifyParent(s.Hwnd, EN_UPDATE);
    // The handler may have destroyed the control, and then there is nothing left to repaint or to
    // report.
    if (s.Dead) return;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditScrollToCaret(s);
    NotifyParent(s.Hwnd, EN_CHANGE);
}

// Replaces everything and starts afresh: caret and scroll position go to the start and the text
// counts as unmodified. The limit is not applied, and telling the parent is left to WM_SETTEXT.
void SetText(TEditState& s, std::u16string_view text) {
    s.Text.Assign(text);
    // Old positions may lie beyond the end of the new text, so they are reset before the layout
    // and the scrolling use them.
    s.Anchor = s.Caret = 0;
    s.TopLine = 0;
    s.ScrollX = 0;
    EditRelayout(s);
    s.Modified = false;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditScrollToCaret(s);
}

LRESULT GetSel(const TEditState& s, WPARAM wParam, LPARAM lParam) {
    if (auto* start = reinterpret_cast<DWORD*>(wParam)) *start = DWORD(s.SelStart());
    if (auto* end = reinterpret_cast<DWORD*>(lParam)) *end = DWORD(s.SelEnd());
    // The return value has 16 bits for each end. A selection from 3 to 10 returns 0x000A0003,
    // while one ending at 70000 returns -1 and is available only through the pointers.
    if (s.SelEnd() > 0xFFFF) return -1;
    return MAKELRESULT(WORD(s.SelStart()), WORD(s.SelEnd()));
}

// A line number from EM_ messages: -1 means the caret's line.
size_t LineParam(const TEditState& s, WPARAM wParam) {
    return LONG_PTR(wParam) < 0 ? EditLineOf(s, s.Caret) : size_t(wParam);
}

LRESULT GetLine(TEditState& s, WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer) return 0;
    // A single-line field ignores the line number and answers with its one line.
    const size_t line = IsMultiLine(EditStyle(s.Hwnd)) ? size_t(wParam) : 0;
    if (line >= s.LineStarts.size()) return 0;
    WORD room;
    std::memcpy(&room, buffer, sizeof room);  // the caller's buffer size sits in its first word
    // Room for 10 and a line of 25 copies 10 characters. No terminator is added, so the caller
    // must go by the returned count.
    const size_t n = std::min<size_t>(room, EditLineLength(s, line));
    std::copy_n(s.Text.Text().data() + EditLineStart(s, line), n, buffer);
    return LRESULT(n);
}

LRESULT SetMargins(TEditState& s, WPARAM which, LPARAM lParam) {
    // A quarter of the line height, at least one pixel: a height of 16 gives margins of 4.
    const int avg = std::max(1, EditLineHeight(s) / 4);
    // EC_USEFONTINFO has the bits of both sides, so it passes both tests and is then told apart by
    // equality. In that case lParam is ignored.
    if (which & EC_LEFTMARGIN) s.LeftMargin = which == EC_USEFONTINFO ? avg : std::clamp(int(LOWORD(lParam)), 0, 1000);
    if (which & EC_RIGHTMARGIN)
        s.RightMargin = which == EC_USEFONTINFO ? avg : std::clamp(int(HIWORD(lParam)), 0, 1000);
    EditRelayout(s);
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditUpdateCaret(s);
    return 0;
}

void Scroll(TEditState& s, int code, bool vertical) {
    if (vertical) {
        // Counts on the layout holding at least one line, even for empty text; otherwise the
        // subtraction would wrap around.
        const size_t rows = EditVisibleRows(s), last = s.LineStarts.size() - 1;
        size_t top = s.TopLine;
        switch (code) {
            case SB_LINEUP: top = top > 0 ? top - 1 : 0; break;
            case SB_LINEDOWN: top = std::min(last, top + 1); break;
            case SB_PAGEUP: top = top > rows ? top - rows : 0; break;
            case SB_PAGEDOWN: top = std::min(last, top + rows); break;
            case SB_TOP: top = 0; break;
            case SB_BOTTOM: top = last; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                // The position is fetched from the scroll bar because the message itself has only
                // 16 bits for it, too few for a long text.
                si.fMask = SIF_TRACKPOS;
                GetScrollInfo(s.Hwnd, SB_VERT, &si);
                top = std::min(last, size_t(std::max(0, si.nTrackPos)));
                break;
            }
            default: return;
        }
        // Already there, for example at either end of the text, so nothing is redrawn.
        if (top == s.TopLine) return;
        s.TopLine = top;
    } else {
        const int step = std::max(1, int(EditLineHeight(s)));
        switch (code) {
            case SB_LINELEFT: s.ScrollX = std::max(0, s.ScrollX - step); break;
            case SB_LINERIGHT: s.ScrollX += step; break;
            case SB_PAGELEFT: s.ScrollX = std::max(0, s.ScrollX - 8 * step); break;
            case SB_PAGERIGHT: s.ScrollX += 8 * step; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                si.fMask = SIF_TRACKPOS;
                GetScrollInfo(s.Hwnd, SB_HORZ, &si);
                s.ScrollX = std::max(0, si.nTrackPos);
                break;
            }
            default: return;
        }
    }
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditUpdateScrollBars(s);
    EditUpdateCaret(s);
}

LRESULT Undo(TEditState& s) {
    if (EditStyle(s.Hwnd) & ES_READONLY) return FALSE;
    size_t start = 0, end = 0;
    if (!s.Text.Undo(start, end)) return FALSE;
    // The range handed back by the buffer becomes the selection, which shows the user what the
    // undo brought back.
    s.Anchor = start;
    s.Caret = end;
    // Asks for a full layout, because the extents of what was removed and inserted are not at hand
    // here.
    Changed(s, true);
    return TRUE;
}

}  // namespace

// The anchor stays put while the caret moves, so the anchor may be the larger of the two. This
// neither scrolls nor notifies; callers that want the caret in view ask for that themselves.
void EditSetSelection(TEditState& s, size_t anchor, size_t caret) {
    const std::u16string& text = s.Text.Text();
    // Both ends are moved to character boundaries before the comparison, so a request that lands
    // on the present selection causes no repaint.
    anchor = CharBoundary(text, anchor);
    caret = CharBoundary(text, caret);
    if (anchor == s.Anchor && caret == s.Caret) return;
    s.Anchor = anchor;
    s.Caret = caret;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditUpdateCaret(s);
}

// The path for replacing the selection, with an empty selection meaning plain insertion. The
// ES_READONLY style isn't looked at here; that is up to the callers.
void EditReplaceSelection(TEditState& s, std::u16string_view text, bool undoable) {
    const size_t start = s.SelStart(), end = s.SelEnd();
    const size_t keep = s.Text.Length() - (end - start);
    // The selected characters count as freed. With 10 characters, 3 of them selected, and a limit
    // of 12, 7 stay and 5 may be added. The comparison comes first because text set as a whole may
    // exceed the limit, and the unsigned difference would wrap.
    const size_t room = keep >= s.Limit ? 0 : s.Limit - keep;
    std::u16string_view insert = text;
    const bool cut = insert.size() > room;
    if (cut) {
        insert = insert.substr(0, room);
        // Never half a surrogate pair or half a line break.
        if (!insert.empty() && insert.back() >= 0xD800 && insert.back() < 0xDC00) insert.remove_suffix(1);
        if (!insert.empty() && insert.back() == u'\r') insert.remove_suffix(1);
        NotifyParent(s.Hwnd, EN_MAXTEXT);
        if (s.Dead) return;
    }
    // Nothing to add or remove, perhaps because the limit left no room. Returning here keeps the
    // modified flag and sends no change notifications. A selection is still deleted when no room
    // is left.
    if (insert.empty() && start == end) return;
    const size_t caret = s.Text.Replace(start, end, insert, undoable);
    s.Anchor = s.Caret = caret;
    s.PreferredX = -1;
    // The size is that of the shortened insertion, as the incremental layout must match what
    // really went into the text.
    Changed(s, false, start, end - start, insert.size());
}

namespace {

// The keys the edit window of a combo box leaves to the combo box: those
// that open, close and move in its list (Home and End only while it is open).
bool ComboKey(HWND hwnd, UINT msg, WPARAM vk) {
    const HWND combo = GetParent(hwnd);
    // Without a parent there is nobody to take the key, so the edit window keeps it.
    if (!combo) return false;
    // With Alt held only the vertical arrows are passed on; other Alt combinations get the default
    // handling.
    if (msg == WM_SYSKEYDOWN) return vk == VK_UP || vk == VK_DOWN;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case 0x73:  // F4
        case VK_RETURN:
        case VK_ESCAPE: return true;
        case VK_HOME:
        // Asked on each press, so with the list closed Home and End move the caret in the text as
        // usual.
        case VK_END: return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        default: return false;
    }
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TEditState>(hwnd);
    // `s` is read again after notifications that may destroy the window, so the record has to
    // outlive its entry in the thread's map until this call returns.
    TEditState& s = *state;
    switch (msg) {
        case WM_NCCREATE: {
            if (EditStyle(hwnd) & ES_PASSWORD) s.PasswordChar = u'*';
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // A name that is really a resource number is not a pointer and must not be read as
            // text.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.Text.Assign(cs->lpszName);
            EditRelayout(s);
            return TRUE;
        }
        case WM_NCDESTROY:
            // The record says whether a caret exists, so it is consulted before it is detached.
            if (s.CaretMade) DestroyCaret();
            DetachControlState(hwnd);
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: {
            // DLGC_HASSETSEL tells the dialog code that it may select the text with EM_SETSEL when
            // the focus arrives by keyboard.
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // Enter has to reach a multi-line field as a line break instead of pressing the
            // dialog's default button.
            if (IsMultiLine(EditStyle(hwnd))) code |= DLGC_WANTALLKEYS;
            // An open combo-box list takes Enter and Esc before the dialog does.
            if ((EditStyle(hwnd) & ES_COMBO) && GetParent(hwnd) &&
                SendMessageW(GetParent(hwnd), CB_GETDROPPEDSTATE, 0, 0))
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_SETFONT:
            s.Font = reinterpret_cast<HFONT>(wParam);
            EditFontChanged(s);
            // A caret keeps the size it was created with. It is dropped here, and the flag
            // cleared, so that one fitting the new font can take its place.
            if (s.CaretMade && s.Focused) {
                DestroyCaret();
                s.CaretMade = false;
            }
            EditScrollToCaret(s);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s.Font);
        case WM_SETTEXT:
            SetText(s, StringParam(lParam));
            // SetText itself sends nothing to the parent, so a program that sets the text gets its
            // two notifications from here.
            if (s.Dead) return TRUE;
            NotifyParent(hwnd, EN_UPDATE);
            if (!s.Dead) NotifyParent(hwnd, EN_CHANGE);
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char16_t*>(lParam);
            if (!buffer || wParam == 0) return 0;
            // wParam counts the terminator: a buffer of 5 receives 4 characters of a longer text,
            // then the zero. A size of zero was turned away above, so the subtraction can't wrap.
            const size_t n = std::min(s.Text.Length(), size_t(wParam) - 1);
            std::copy_n(s.Text.Text().data(), n, buffer);
            buffer[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(s.Text.Length());
        case WM_SIZE:
            // Layout comes first, since finding the caret relies on the line starts.
            EditRelayout(s);
            EditScrollToCaret(s);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        // Claims the background is done, which leaves all drawing to EditPaint and avoids a flash
        // between erasing and painting.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) EditPaint(s, hdc);
            // Skipped if the window was destroyed while it was being painted.
            if (!s.Dead) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (wParam) EditPaint(s, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETFOCUS:
            // Set before the caret update, so that the update already sees the control as focused.
            s.Focused = true;
            EditUpdateCaret(s);
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.Focused = false;
            // The system has one caret per message queue, so it is given up here for the next
            // window that takes the focus.
            if (s.CaretMade) {
                DestroyCaret();
                s.CaretMade = false;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if ((EditStyle(hwnd) & ES_COMBO) && ComboKey(hwnd, msg, wParam)) {
                // The original message goes on unchanged, so the combo box handles the key as if
                // it had the focus itself.
                SendMessageW(GetParent(hwnd), msg, wParam, lParam);
                return 0;
            }
            if (msg == WM_SYSKEYDOWN) return DefWindowProcW(hwnd, msg, wParam, lParam);
            return EditKeyDown(s, wParam);
        case WM_CHAR:
            // Enter and Esc arrive as characters (13 and 27) after their key messages. They follow
            // the keys to the combo box, or they would reach the text.
            if ((EditStyle(hwnd) & ES_COMBO) && (wParam == u'\r' || wParam == 27)) {
                SendMessageW(GetParent(hwnd), msg, wParam, lParam);
                return 0;
            }
            return EditChar(s, wParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
        case WM_MOUSEWHEEL: return EditMouse(s, msg, wParam, lParam);
        case WM_CONTEXTMENU: return EditContextMenu(s, lParam);
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR: return EditClipboard(s, msg);
        case WM_UNDO:
        case EM_UNDO: return Undo(s);
        case WM_VSCROLL:
        case WM_HSCROLL:
            // A nonzero lParam names a scroll bar control; only the window's own bars scroll the
            // text.
            if (!lParam) Scroll(s, LOWORD(wParam), msg == WM_VSCROLL);
            return 0;
        case EM_CANUNDO: return s.Text.CanUndo();
        case EM_EMPTYUNDOBUFFER: s.Text.EmptyUndo(); return 0;
        case EM_GETSEL: return GetSel(s, wParam, lParam);
        case EM_SETSEL: {
            const size_t n = s.Text.Length();
            // Going through int makes -1 come out the same whether the sender passed it as 32 or
            // 64 bits.
            const LONG_PTR a = LONG_PTR(int(wParam)), b = LONG_PTR(int(lParam));
            if (a < 0) {
                EditSetSelection(s, s.Caret, s.Caret);  // -1: no selection
                return 0;
            }
            // Start and end are capped at the text length, and a negative end means the end of the
            // text, so 0 and -1 select everything. A start behind the end is kept, with the caret
            // at the earlier position.
            EditSetSelection(s, std::min(size_t(a), n), b < 0 ? n : std::min(size_t(b), n));
            return 0;
        }
        case EM_REPLACESEL:
            if (!s.Dead)
                EditReplaceSelection(s, CleanInsertion(StringParam(lParam), IsMultiLine(EditStyle(hwnd))), wParam != 0);
            return 0;
        case EM_SCROLLCARET: EditScrollToCaret(s); return TRUE;
        case EM_LIMITTEXT: {
            const size_t limit = size_t(wParam);
            // Zero means the largest limit. Text that is already longer stays whole; the limit
            // only bounds later insertions.
            s.Limit = (limit == 0 || limit > kEditMaxLimit) ? kEditMaxLimit : limit;
            return 0;
        }
        case EM_GETLIMITTEXT: return LRESULT(s.Limit);
        case EM_SETPASSWORDCHAR: {
            s.PasswordChar = char16_t(wParam);
            const DWORD style = EditStyle(hwnd);
            const DWORD next = s.PasswordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
            // Written only if the bit changes, which avoids needless style-change messages.
            if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(next));
            EditRelayout(s);
            InvalidateRect(hwnd, nullptr, FALSE);
            EditUpdateCaret(s);
            return 0;
        }
        case EM_GETPASSWORDCHAR: return s.PasswordChar;
        case EM_SETREADONLY: {
            const DWORD style = EditStyle(hwnd);
            SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case EM_SETMARGINS: return SetMargins(s, wParam, lParam);
        case EM_GETMARGINS: return MAKELRESULT(WORD(s.LeftMargin), WORD(s.RightMargin));
        case EM_GETMODIFY: return s.Modified;
        case EM_SETMODIFY: s.Modified = wParam != 0; return 0;
        case EM_GETLINECOUNT: return LRESULT(s.LineStarts.size());
        case EM_LINEINDEX: {
            const size_t line = LineParam(s, wParam);
            // A line past the last one gives -1, so a caller can step through the lines until it
            // sees that.
            return line < s.LineStarts.size() ? LRESULT(s.LineStarts[line]) : -1;
        }
        case EM_LINELENGTH: {
            if (LONG_PTR(wParam) < 0) {
                // The characters of the selected lines outside the selection.
                const size_t a = EditLineOf(s, s.SelStart()), b = EditLineOf(s, s.SelEnd());
                // Worked example: a line starting at 20 with 10 characters and a selection from 23
                // to 26 gives 3 before and 4 after, so 7.
                return LRESULT((s.SelStart() - EditLineStart(s, a)) +
                               (EditLineStart(s, b) + EditLineLength(s, b) - s.SelEnd()));
            }
            // wParam is a character position, not a line number. One beyond the text is capped,
            // which yields the length of the last line.
            return LRESULT(EditLineLength(s, EditLineOf(s, std::min(size_t(wParam), s.Text.Length()))));
        }
        case EM_LINEFROMCHAR:
            return LRESULT(EditLineOf(s, LONG_PTR(wParam) < 0 ? s.Caret : std::min(size_t(wParam), s.Text.Length())));
        case EM_GETLINE: return GetLine(s, wParam, lParam);
        case EM_GETFIRSTVISIBLELINE: return LRESULT(s.TopLine);
        case EM_LINESCROLL: {
            const long long last = (long long)s.LineStarts.size() - 1;
            s.TopLine = size_t(std::clamp<long long>((long long)s.TopLine + (long long)int(lParam), 0, last));
            // Horizontal steps are counted in widths of the letter x, at least one pixel each, and
            // stop at the left edge.
            s.ScrollX = std::max(0, s.ScrollX + int(wParam) * std::max(1, int(s.AsciiWidths['x'])));
            InvalidateRect(hwnd, nullptr, FALSE);
            EditUpdateScrollBars(s);
            EditUpdateCaret(s);
            return TRUE;
        }
        case EM_POSFROMCHAR: {
            // A position equal to the length is allowed and stands for the place after the last
            // character.
            if (wParam > s.Text.Length()) return -1;
            const POINT p = EditPosOf(s, size_t(wParam));
            // Text scrolled out to the left or above has negative coordinates. They are kept as
            // signed 16-bit halves, so the caller must sign-extend them.
            return MAKELRESULT(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
        }
        case EM_CHARFROMPOS: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const size_t pos = EditCharAt(s, p);
            return MAKELRESULT(WORD(pos), WORD(EditLineOf(s, pos)));
        }
        case EM_GETRECT:
            if (auto* r = reinterpret_cast<RECT*>(lParam)) {
                GetClientRect(hwnd, r);
                // Computed afresh from the client area and margins each time; a null pointer is
                // simply ignored.
                r->left += s.LeftMargin;
                r->right -= s.RightMargin;
            }
            return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
