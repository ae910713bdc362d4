#pragma once
// Inside the window layer: the record of an "Edit" control, shared by its
// message handling (control_edit.cpp), its view (control_edit_view.cpp)
// and its input (control_edit_input.cpp).

#include <array>
#include <unordered_map>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/edit_text.h"

namespace vlx::platform::user {

// EM_LIMITTEXT 0 (and anything above it) means this many characters.
inline constexpr size_t kEditMaxLimit = 0x7FFFFFFE;
inline constexpr size_t kEditDefaultLimit = 32767;

struct TEditState final : TControlState {
    TEditText Text;
    size_t Anchor = 0;  // the fixed end of the selection
    size_t Caret = 0;   // the moving end, where the caret is
    size_t Limit = kEditDefaultLimit;
    char16_t PasswordChar = 0;
    int LeftMargin = 1;
    int RightMargin = 1;
    bool Modified = false;
    bool Focused = false;
    bool MouseSelecting = false;
    bool CaretMade = false;
    int PreferredX = -1;  // kept by Up and Down across short lines

    // The view: the first character of every line (multi-line; one line
    // otherwise), the first line shown and the horizontal scroll in pixels.
    std::vector<size_t> LineStarts{0};
    size_t TopLine = 0;
    int ScrollX = 0;

    // Advance widths of the current font, filled as characters are met.
    HFONT MeasuredFont = nullptr;
    int LineHeight = 0;
    std::array<int, 128> AsciiWidths{};
    std::unordered_map<char16_t, int> OtherWidths;

    size_t SelStart() const { return std::min(Anchor, Caret); }
    size_t SelEnd() const { return std::max(Anchor, Caret); }
};

DWORD EditStyle(HWND hwnd);
inline bool IsMultiLine(DWORD style) { return (style & ES_MULTILINE) != 0; }

// ---- the view (control_edit_view.cpp)
// Remeasures after a font change and lays out every line again.
void EditFontChanged(TEditState& s);
void EditRelayout(TEditState& s);
// Lays out again only what a replacement of `removed` characters at `from`
// by `inserted` ones touched.
void EditRelayoutChange(TEditState& s, size_t from, size_t removed, size_t inserted);
// The line holding a character, its first character and its length
// without the line break.
size_t EditLineOf(const TEditState& s, size_t pos);
size_t EditLineStart(const TEditState& s, size_t line);
size_t EditLineLength(const TEditState& s, size_t line);
// Client positions of a character and the character nearest a client point.
POINT EditPosOf(TEditState& s, size_t pos);
size_t EditCharAt(TEditState& s, POINT p);
int EditLineHeight(TEditState& s);
// Rows that fit in the client area.
size_t EditVisibleRows(TEditState& s);
// Scrolls so the caret shows; moves the caret; updates the scroll bars.
void EditScrollToCaret(TEditState& s);
void EditUpdateCaret(TEditState& s);
void EditUpdateScrollBars(TEditState& s);
void EditPaint(TEditState& s, HDC hdc);

// ---- editing (control_edit.cpp)
// Replaces the selection through the limit, with the notifications in order
// (EN_MAXTEXT when text had to be left out, EN_UPDATE, EN_CHANGE).
void EditReplaceSelection(TEditState& s, std::u16string_view text, bool undoable);
void EditSetSelection(TEditState& s, size_t anchor, size_t caret);

// ---- input (control_edit_input.cpp)
LRESULT EditKeyDown(TEditState& s, WPARAM vk);
LRESULT EditChar(TEditState& s, WPARAM ch);
LRESULT EditMouse(TEditState& s, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditContextMenu(TEditState& s, LPARAM lParam);
LRESULT EditClipboard(TEditState& s, UINT msg);

}  // namespace vlx::platform::user
