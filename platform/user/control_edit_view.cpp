// The view of an edit control: lines (word-wrapped when the control has no
// horizontal scrolling), positions measured with the font's advance widths,
// scrolling, the caret and painting. Widths are summed per character, so a
// position costs nothing but additions even on a very long line, and the
// painter draws only the characters that show.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/control_edit.h"

namespace vlx::platform::user {

namespace {

// Keeps LineStarts in step with the text and turns it into pixels for the caret, hit testing,
// scrolling and painting. EditRelayout rebuilds the whole table, while EditRelayoutChange patches
// it after an edit; both have to run on the text as it is after the change. EditPosOf, EditCharAt
// and EditPaint add up the same WidthOf values from the start of a line, so the caret, clicks and
// glyphs agree. EnsureMetrics must have run for the current font before WidthOf or LineHeight is
// used, and LineStarts must hold at least one entry.
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Either horizontal style turns wrapping off. EditScrollToCaret changes ScrollX only when this is
// false.
bool Wraps(DWORD style) { return IsMultiLine(style) && !(style & (WS_HSCROLL | ES_AUTOHSCROLL)); }

// Holds a screen DC with the font selected while measuring. The destructor puts the old object
// back before releasing the DC, so the font is not left selected in it.
struct TScreenDc {
    HDC Dc = GetDC(nullptr);
    HGDIOBJ Old = nullptr;
    explicit TScreenDc(HFONT font) { Old = SelectObject(Dc, font); }
    ~TScreenDc() {
        SelectObject(Dc, Old);
        ReleaseDC(nullptr, Dc);
    }
};

void EnsureMetrics(TEditState& s) {
    const HFONT font = ControlFont(s);
    // A height of 0 means not measured yet, and EditFontChanged sets it to force a new measurement
    // even if the font handle is the same.
    if (s.LineHeight > 0 && s.MeasuredFont == font) return;
    s.MeasuredFont = font;
    s.OtherWidths.clear();
    TScreenDc dc(font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.Dc, &tm);
    // At least 1, because visible rows and hit testing divide by it.
    s.LineHeight = std::max(1, int(tm.tmHeight));
    INT widths[128] = {};
    GetCharWidth32W(dc.Dc, 0, 127, widths);
    for (int i = 0; i < 128; ++i) s.AsciiWidths[size_t(i)] = std::max(0, int(widths[i]));
}

// The password character is put in first, so every position in such a field depends on the count
// of characters and not on which they are. A tab is a fixed 8 spaces wide wherever it stands, with
// no tab stops.
int WidthOf(TEditState& s, char16_t c) {
    if (s.PasswordChar) c = s.PasswordChar;
    if (c == u'\t') return 8 * s.AsciiWidths[' '];
    if (c < 128) return s.AsciiWidths[c];
    const auto it = s.OtherWidths.find(c);
    if (it != s.OtherWidths.end()) return it->second;
    TScreenDc dc(ControlFont(s));
    SIZE size{};
    GetTextExtentPoint32W(dc.Dc, &c, 1, &size);
    const int w = std::max(0, int(size.cx));
    // The cache stops growing at 4096 entries; characters met after that are measured on each
    // call.
    if (s.OtherWidths.size() < 4096) s.OtherWidths.emplace(c, w);
    return w;
}

RECT FormatRect(TEditState& s) {
    RECT r;
    GetClientRect(s.Hwnd, &r);
    r.left += s.LeftMargin;
    // Keeps the area at least one pixel wide when the margins exceed the client width. With
    // margins of 1, a client width of 100 gives 1 to 99.
    r.right = std::max(r.left + 1, r.right - s.RightMargin);
    if (!IsMultiLine(EditStyle(s.Hwnd))) r.top += 1;
    return r;
}

// The end of a line's characters (before its break or where it wraps).
size_t LineEnd(const TEditState& s, size_t line) {
    const std::u16string& text = s.Text.Text();
    // The last line has no following start and runs to the end of the text. Where a line wraps
    // there is no break to strip, so its end equals the next start and its trailing spaces still
    // belong to it.
    size_t end = line + 1 < s.LineStarts.size() ? s.LineStarts[line + 1] : text.size();
    while (end > s.LineStarts[line] && IsBreak(text[end - 1])) --end;
    return end;
}

// Lines of one paragraph [from, to) wrapped at `width` pixels.
void WrapParagraph(TEditState& s, size_t from, size_t to, int width, std::vector<size_t>& starts) {
    // Adds only the starts of continuation lines; the caller has already recorded the paragraph's
    // own start.
    const std::u16string& text = s.Text.Text();
    size_t lineStart = from;
    int x = 0;
    size_t lastSpace = std::u16string::npos;
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        const int w = WidthOf(s, c);
        if (c == u' ' || c == u'\t') {
            x += w;
            lastSpace = i;
            continue;  // spaces hang past the edge
        }
        // With 10-pixel characters and a width of 50, "abc defg" fills up at d; e would reach 60,
        // so the line breaks after the space, at 4. A word with no space before it on the line
        // breaks at i itself. The test i > lineStart keeps at least one character on a line, even
        // one wider than the control.
        if (x + w > width && i > lineStart) {
            const size_t next = (lastSpace != std::u16string::npos && lastSpace >= lineStart) ? lastSpace + 1 : i;
            starts.push_back(next);
            lineStart = next;
            lastSpace = std::u16string::npos;
            x = 0;
            // The characters carried down, up to and including the current one, make up the new
            // line's width: d and e give 20 in the example.
            for (size_t k = next; k <= i; ++k) x += WidthOf(s, text[k]);
            continue;
        }
        x += w;
    }
}

}  // namespace

DWORD EditStyle(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Zeroing the height defeats the cache test in EnsureMetrics. The relayout follows because
// wrapping depends on the new widths.
void EditFontChanged(TEditState& s) {
    s.LineHeight = 0;
    EnsureMetrics(s);
    EditRelayout(s);
}

void EditRelayout(TEditState& s) {
    EnsureMetrics(s);
    const DWORD style = EditStyle(s.Hwnd);
    // Even an empty text has one line, starting at 0. Other functions compute size() - 1 from this
    // table and rely on it.
    s.LineStarts.assign(1, 0);
    if (!IsMultiLine(style)) return;
    const std::u16string& text = s.Text.Text();
    const bool wraps = Wraps(style);
    const RECT r = FormatRect(s);
    const int width = std::max(1, int(r.right - r.left));
    size_t paragraph = 0;
    // Runs one step past the last character so that the final paragraph, which has no break after
    // it, is wrapped too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsBreak(text[i])) continue;
        if (wraps) WrapParagraph(s, paragraph, i, width, s.LineStarts);
        if (i == text.size()) break;
        // CR LF is one break. A break at the very end of the text still starts a line, an empty
        // one at text.size().
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        paragraph = i + 1;
        s.LineStarts.push_back(paragraph);
    }
    // The text may now have fewer lines than were scrolled past.
    s.TopLine = std::min(s.TopLine, s.LineStarts.size() - 1);
}

void EditRelayoutChange(TEditState& s, size_t from, size_t removed, size_t inserted) {
    EnsureMetrics(s);
    const DWORD style = EditStyle(s.Hwnd);
    const std::u16string& text = s.Text.Text();
    // from is compared first so that the subtraction cannot wrap round. Arguments that do not fit
    // the new text, and single-line controls, take the full layout.
    if (!IsMultiLine(style) || from > text.size() || inserted > text.size() - from) {
        EditRelayout(s);
        return;
    }
    // Only the paragraphs the change touched are laid out again: from the
    // start of the paragraph holding `from` to the first break after the
    // inserted text; the lines after them move by the change in length.
    size_t start = from;
    while (start > 0 && !IsBreak(text[start - 1])) --start;
    size_t end = from + inserted;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    // The end of the touched span in old positions, which LineStarts still holds. Take starts 0,
    // 4, 8 for "ab\r\ncd\r\nef" and insert one character at 5: start is 4, end is 7 and oldEnd is
    // 6, so the entry 8 is kept and moves to 9.
    const size_t oldEnd = end - inserted + removed;
    const auto first = std::lower_bound(s.LineStarts.begin(), s.LineStarts.end(), start);
    const auto after = std::upper_bound(first, s.LineStarts.end(), oldEnd);
    std::vector<size_t> lines;
    // When the table already has this start, its entry is kept by the erase below and must not be
    // added twice.
    if (first == s.LineStarts.end() || *first != start) lines.push_back(start);
    const bool wraps = Wraps(style);
    const RECT r = FormatRect(s);
    const int width = std::max(1, int(r.right - r.left));
    size_t paragraph = start;
    for (size_t i = start; i <= end; ++i) {
        if (i < end) {
            if (!IsBreak(text[i])) continue;
        }
        if (wraps) WrapParagraph(s, paragraph, i, width, lines);
        if (i == end) break;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        paragraph = i + 1;
        lines.push_back(paragraph);
    }
    const long long delta = (long long)inserted - (long long)removed;
    // Copied out before the erase, which removes these entries and invalidates the iterators.
    std::vector<size_t> rest(after, s.LineStarts.end());
    for (size_t& line : rest) line = size_t((long long)line + delta);
    s.LineStarts.erase(first == s.LineStarts.end() || *first != start ? first : first + 1, s.LineStarts.end());
    s.LineStarts.insert(s.LineStarts.end(), lines.begin(), lines.end());
    s.LineStarts.insert(s.LineStarts.end(), rest.begin(), rest.end());
    s.TopLine = std::min(s.TopLine, s.LineStarts.size() - 1);
}

size_t EditLineOf(const TEditState& s, size_t pos) {
    const auto it = std::upper_bound(s.LineStarts.begin(), s.LineStarts.end(), pos);
    return it == s.LineStarts.begin() ? 0 : size_t(it - s.LineStarts.begin()) - 1;
}

size_t EditLineStart(const TEditState& s, size_t line) { return s.LineStarts[std::min(line, s.LineStarts.size() - 1)]; }

size_t EditLineLength(const TEditState& s, size_t line) {
    line = std::min(line, s.LineStarts.size() - 1);
    return LineEnd(s, line) - s.LineStarts[line];
}

int EditLineHeight(TEditState& s) {
    EnsureMetrics(s);
    return s.LineHeight;
}

size_t EditVisibleRows(TEditState& s) {
    const RECT r = FormatRect(s);
    // At least one row even in a control lower than a line, so paging still moves.
    return size_t(std::max(1, int(r.bottom - r.top) / EditLineHeight(s)));
}

POINT EditPosOf(TEditState& s, size_t pos) {
    EnsureMetrics(s);
    pos = std::min(pos, s.Text.Length());
    const size_t line = EditLineOf(s, pos);
    const std::u16string& text = s.Text.Text();
    int x = 0;
    // A position inside or after the break characters is placed at the end of the visible text, as
    // breaks have no width here.
    const size_t end = std::min(pos, LineEnd(s, line));
    for (size_t i = s.LineStarts[line]; i < end; ++i) x += WidthOf(s, text[i]);
    const RECT r = FormatRect(s);
    const long long row = (long long)line - (long long)s.TopLine;
    // The row is computed in 64 bits and limited, because a line far from TopLine in a long text
    // could overflow an int.
    return POINT{int(r.left + x - s.ScrollX),
                 int(std::clamp<long long>(r.top + row * s.LineHeight, -(1 << 30), 1 << 30))};
}

size_t EditCharAt(TEditState& s, POINT p) {
    EnsureMetrics(s);
    const RECT r = FormatRect(s);
    // Division rounds towards zero, so a point 3 pixels above the top would count as row 0; any
    // point above is therefore row -1, the line before TopLine.
    long long row = p.y < r.top ? -1 : (p.y - r.top) / s.LineHeight;
    long long line = std::clamp<long long>((long long)s.TopLine + row, 0, (long long)s.LineStarts.size() - 1);
    const std::u16string& text = s.Text.Text();
    const size_t start = s.LineStarts[size_t(line)], end = LineEnd(s, size_t(line));
    const int target = p.x - r.left + s.ScrollX;
    int x = 0;
    for (size_t i = start; i < end; ++i) {
        const int w = WidthOf(s, text[i]);
        // The middle of a character decides the side: for one 10 wide starting at 20, a target of
        // 24 lands before it and 25 after it. CharBoundary adjusts an index that falls inside a
        // character.
        if (target < x + w / 2) return CharBoundary(text, i);
        x += w;
    }
    return end;
}

void EditUpdateScrollBars(TEditState& s) {
    const DWORD style = EditStyle(s.Hwnd);
    if (!IsMultiLine(style)) return;
    if (style & WS_VSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // The range runs to the last line index, and the system takes the page off it: 100 lines
        // with 10 rows give 99, so the thumb stops at 90.
        si.nMax = int(std::min<size_t>(s.LineStarts.size() - 1, 0x7FFFFFF0));
        si.nPage = UINT(EditVisibleRows(s));
        si.nPos = int(std::min<size_t>(s.TopLine, 0x7FFFFFF0));
        SetScrollInfo(s.Hwnd, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        const RECT r = FormatRect(s);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // Derived from the current scroll and not from the longest line, which would mean
        // measuring the whole text. The range grows as the view moves right: at scroll 0 and width
        // 200 it is 232.
        si.nMax = std::max(int(r.right - r.left), s.ScrollX + int(r.right - r.left)) + 32;
        si.nPage = UINT(r.right - r.left);
        si.nPos = s.ScrollX;
        SetScrollInfo(s.Hwnd, SB_HORZ, &si, TRUE);
    }
}

void EditUpdateCaret(TEditState& s) {
    if (!s.Focused || s.Dead) return;
    // The caret is created once per CaretMade and starts hidden, so ShowCaret is called just once
    // with it. Later calls only move it.
    if (!s.CaretMade) {
        CreateCaret(s.Hwnd, nullptr, 1, EditLineHeight(s));
        s.CaretMade = true;
        ShowCaret(s.Hwnd);
    }
    const POINT p = EditPosOf(s, s.Caret);
    SetCaretPos(p.x, p.y);
}

void EditScrollToCaret(TEditState& s) {
    const DWORD style = EditStyle(s.Hwnd);
    const size_t line = EditLineOf(s, s.Caret);
    bool moved = false;
    if (IsMultiLine(style)) {
        const size_t rows = EditVisibleRows(s);
        if (line < s.TopLine) {
            s.TopLine = line;
            moved = true;
        } else if (line >= s.TopLine + rows) {
            s.TopLine = line - rows + 1;
            moved = true;
        }
    }
    if (!Wraps(style)) {
        const RECT r = FormatRect(s);
        const int width = r.right - r.left;
        // EditPosOf subtracts the scroll, so adding it back gives the caret's place in the
        // unscrolled line.
        const int x = EditPosOf(s, s.Caret).x - r.left + s.ScrollX;
        if (x < s.ScrollX) {
            s.ScrollX = std::max(0, x - width / 3);
            moved = true;
        } else if (x >= s.ScrollX + width) {
            // Jumps a third of the width further than needed, so typing does not scroll at every
            // character: at width 300 and scroll 0, a caret at 350 sets the scroll to 150 and
            // shows at 200.
            s.ScrollX = x - width + width / 3;
            moved = true;
        }
    }
    // No background erase is asked for, since EditPaint fills the whole client area itself.
    if (moved) InvalidateRect(s.Hwnd, nullptr, FALSE);
    EditUpdateScrollBars(s);
    EditUpdateCaret(s);
}

void EditPaint(TEditState& s, HDC hdc) {
    EnsureMetrics(s);
    const DWORD style = EditStyle(s.Hwnd);
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    const int saved = SaveDC(hdc);
    SelectObject(hdc, ControlFont(s));
    // Read-only and disabled edits take the colours of static text.
    const UINT ask = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, ask);
    // Tested right after the colour request; the saved DC state is put back on this exit too.
    if (s.Dead) {
        RestoreDC(hdc, saved);
        return;
    }
    RECT client;
    GetClientRect(s.Hwnd, &client);
    FillRect(hdc, &client, brush);
    // Reads the colour the DC holds after ControlColors, and must do so before the runs below
    // change it.
    const COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    const RECT r = FormatRect(s);
    // Keeps half-scrolled characters out of the side margins, which the fill has already painted.
    IntersectClipRect(hdc, r.left, client.top, r.right, client.bottom);
    const std::u16string& text = s.Text.Text();
    const bool showSelection = s.Focused || (style & ES_NOHIDESEL);
    const size_t selStart = s.SelStart(), selEnd = s.SelEnd();
    // One row more than fits, for a line cut off by the bottom edge.
    const size_t rows = EditVisibleRows(s) + 1;
    std::u16string run;
    std::vector<INT> dx;
    for (size_t row = 0; row < rows && s.TopLine + row < s.LineStarts.size(); ++row) {
        const size_t line = s.TopLine + row;
        const size_t start = s.LineStarts[line], end = LineEnd(s, line);
        const int y = r.top + int(row) * s.LineHeight;
        int x = r.left - s.ScrollX;
        // Characters wholly left of the area are skipped. At scroll 25 with 10-pixel characters
        // and a left edge of 1, x starts at -24, two are skipped and the third is drawn from -4,
        // clipped.
        size_t i = start;
        while (i < end && x + WidthOf(s, text[i]) <= r.left) x += WidthOf(s, text[i++]);
        // Runs of one kind (selected or not) up to the right edge.
        while (i < end && x < r.right) {
            // The inner loop goes on while this value holds, so a selection of 2 to 5 in "abcdefg"
            // is drawn as "ab", "cde" and "fg".
            const bool selected = showSelection && i >= selStart && i < selEnd;
            const int runX = x;
            run.clear();
            dx.clear();
            while (i < end && x < r.right && (showSelection && i >= selStart && i < selEnd) == selected) {
                const char16_t c = text[i];
                const int w = WidthOf(s, c);
                // A tab is drawn as a space that advances by the tab's full width, so no control
                // glyph shows.
                run.push_back(s.PasswordChar ? s.PasswordChar : c == u'\t' ? u' ' : c);
                // Passing each advance to ExtTextOutW places the glyphs exactly where EditPosOf
                // and EditCharAt expect them.
                dx.push_back(w);
                x += w;
                ++i;
            }
            const RECT cell{runX, y, x, y + s.LineHeight};
            if (selected) {
                SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                SetBkMode(hdc, OPAQUE);
            } else {
                SetTextColor(hdc, textColor);
                SetBkMode(hdc, TRANSPARENT);
            }
            ExtTextOutW(hdc, runX, y, selected ? ETO_OPAQUE : 0, &cell, run.c_str(), UINT(run.size()), dx.data());
        }
        // A selected line break shows as a little selected space.
        if (showSelection && end < text.size() && end >= selStart && end < selEnd && x < r.right) {
            // A break has no width of its own, so the mark takes the width of a space.
            const RECT cell{x, y, x + s.AsciiWidths[' '], y + s.LineHeight};
            FillRect(hdc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
    }
    // Undoes the font, the colours and the clip area, leaving the caller's DC as it came.
    RestoreDC(hdc, saved);
}

}  // namespace vlx::platform::user
