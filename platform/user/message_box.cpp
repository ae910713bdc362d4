// Message boxes as our own modal dialog: the icon at the left, the text
// beside it (wrapped to at most three quarters of the screen), the buttons
// centred below with the default one focused. The dialog manager does the
// keyboard: Tab, arrows, Enter, Esc and the buttons' mnemonics.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/beep.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/message_box.h"

namespace vlx::platform::user {

namespace {

// Shows a modal message box and returns the id of the button that closed it. MessageBoxW and
// MessageBoxExW fill a MSGBOXPARAMSW and pass it to MessageBoxIndirectW, which gathers text,
// buttons and font in a TBox on its stack and runs a dialog from an empty template. The TBox
// reaches BoxProc as the init parameter and is kept in DWLP_USER; Lay then measures the text,
// creates the controls and sizes the window. EndDialog carries the answer back, after which the
// windows disabled for the run are enabled again and the font is deleted.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;
constexpr size_t kMaxText = 1024;  // longer texts are cut; the box stays on the screen

// Id serves both as the control id and as the box's answer. Text points at a string literal, so
// copies of the struct stay valid.
struct TButtonDef {
    int Id;
    const char16_t* Text;
};

// The order of the list is the order on the screen from left to right, and the default button is
// an index into it.
std::vector<TButtonDef> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
        case MB_CANCELTRYCONTINUE:
            return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
        default: return {{IDOK, u"OK"}};
    }
}

LPCWSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        case MB_ICONASTERISK: return IDI_ASTERISK;
        default: return nullptr;
    }
}

// Lives on the stack of MessageBoxIndirectW for as long as the dialog runs. Params is borrowed
// from the caller, and Font is released by MessageBoxIndirectW, not here.
struct TBox {
    const MSGBOXPARAMSW* Params = nullptr;
    std::u16string Text;
    std::vector<TButtonDef> Buttons;
    HFONT Font = nullptr;
};

void Lay(HWND dialog, TBox& box) {
    const UINT type = box.Params->dwStyle;
    const HDC dc = GetDC(dialog);
    // The text is measured in the font the label will use, otherwise the lines would break
    // elsewhere. The old font goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, box.Font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE avg{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &avg);
    // Dialog base units: the average letter width, rounded, and the font height. An alphabet 340
    // pixels wide gives 340 / 26 = 13, then (13 + 1) / 2 = 7.
    const int bx = std::max(1, int((avg.cx / 26 + 1) / 2)), by = std::max(1, int(tm.tmHeight));
    const int margin = bx * 7 / 4 + 4;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT text{0, 0, std::max(200, screenW * 3 / 4 - 4 * margin), 0};
    // DT_CALCRECT draws nothing; it shrinks the right edge to the widest line and sets the bottom
    // to the height needed. DT_NOPREFIX matches the label's SS_NOPREFIX, so an ampersand is
    // measured and shown as itself.
    DrawTextW(dc, box.Text.c_str(), int(box.Text.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // Very tall text is cut at half the screen, but at least one line stays, so the buttons below
    // remain reachable.
    text.bottom = std::min<LONG>(text.bottom, std::max(by, screenH / 2));

    const LPCWSTR iconName = (type & MB_USERICON) ? box.Params->lpszIcon : IconOf(type);
    HICON icon = iconName ? LoadIconW((type & MB_USERICON) ? box.Params->hInstance : nullptr, iconName) : nullptr;
    const int iconW = icon ? GetSystemMetrics(SM_CXICON) : 0, iconH = icon ? GetSystemMetrics(SM_CYICON) : 0;
    // Buttons are 50 by 14 dialog units. With bx 7 and by 15 that is 87 by 26 pixels, with a gap
    // of 9.
    const int buttonW = bx * 50 / 4, buttonH = by * 14 / 8, gap = bx * 4 / 4 + 2;
    const int count = int(box.Buttons.size());
    const int buttonsW = count * buttonW + (count - 1) * gap;
    const int textX = margin + (icon ? iconW + margin : 0);
    const int contentH = std::max<int>(iconH, text.bottom);
    const int clientW = std::max(textX + int(text.right) + margin, buttonsW + 2 * margin);
    const int buttonsY = margin + contentH + margin;
    const int clientH = buttonsY + buttonH + margin;

    if (icon) {
        const HWND s = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, iconW, iconH,
                                       dialog, reinterpret_cast<HMENU>(intptr_t(kIconId)), nullptr, nullptr);
        SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    // Centres the text on a taller icon: one line of 15 pixels beside a 32 pixel icon starts 8
    // pixels lower.
    const int textY = margin + (contentH - int(text.bottom)) / 2;
    const HWND label = CreateWindowExW(0, u"Static", box.Text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                       textX, textY, text.right, text.bottom, dialog,
                                       reinterpret_cast<HMENU>(intptr_t(kTextId)), nullptr, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(box.Font), FALSE);
    // MB_DEFBUTTON3 gives index 2; in a box with two buttons it is held to 1, the last one.
    const int defIndex = std::min(int((type & MB_DEFMASK) >> 8), count - 1);
    int x = (clientW - buttonsW) / 2;
    HWND defButton = nullptr;
    for (int i = 0; i < count; ++i) {
        // WS_GROUP on the first button alone puts the whole row, Help included, in one group, so
        // the arrow keys move through it.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        const HWND b =
                CreateWindowExW(0, u"Button", box.Buttons[size_t(i)].Text, style, x, buttonsY, buttonW, buttonH, dialog,
                                reinterpret_cast<HMENU>(intptr_t(box.Buttons[size_t(i)].Id)), nullptr, nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(box.Font), FALSE);
        if (i == defIndex) defButton = b;
        x += buttonW + gap;
    }
    if (type & MB_HELP) {
        // Help stands at the right of the others and answers nothing.
        const HWND b =
                CreateWindowExW(0, u"Button", u"Help", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, buttonsY,
                                buttonW, buttonH, dialog, reinterpret_cast<HMENU>(intptr_t(IDHELP)), nullptr, nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(box.Font), FALSE);
    }
    // Tells the dialog manager which id Enter sends when the focus is not on a push button.
    SendMessageW(dialog, DM_SETDEFID, WPARAM(box.Buttons[size_t(defIndex)].Id), 0);

    // The whole box, centred on its owner or else on the screen.
    const int helpW = (type & MB_HELP) ? buttonW + gap : 0;
    RECT r{0, 0, clientW + helpW, clientH};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT area{0, 0, screenW, screenH};
    if (box.Params->hwndOwner && IsWindowVisible(box.Params->hwndOwner)) GetWindowRect(box.Params->hwndOwner, &area);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a box
    // wider than the screen starts at 0.
    const int left = std::clamp(int(area.left + area.right - w) / 2, 0, std::max(0, screenW - w));
    const int top = std::clamp(int(area.top + area.bottom - h) / 2, 0, std::max(0, screenH - h));
    SetWindowPos(dialog, (type & MB_TOPMOST) ? HWND_TOPMOST : nullptr, left, top, w, h,
                 ((type & MB_TOPMOST) ? 0 : SWP_NOZORDER) | SWP_NOACTIVATE);
    SetFocus(defButton);
}

INT_PTR BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, hence the check under WM_COMMAND.
    auto* box = reinterpret_cast<TBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            box = reinterpret_cast<TBox*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Lay(dialog, *box);
            MessageBeep(box->Params->dwStyle & MB_ICONMASK);
            return FALSE;  // the default button has the focus
        case WM_COMMAND: {
            // Enter and Esc arrive from the dialog manager as WM_COMMAND with a zero high word,
            // which equals BN_CLICKED, so they pass here like mouse clicks.
            if (!box || HIWORD(wParam) != BN_CLICKED) return FALSE;
            const int id = LOWORD(wParam);
            if (id == IDHELP) return TRUE;
            if (id == IDCANCEL) {
                // Esc and the close box: Cancel where it exists, OK in a box
                // with OK alone, nothing otherwise.
                const bool hasCancel = std::any_of(box->Buttons.begin(), box->Buttons.end(),
                                                   [](const TButtonDef& b) { return b.Id == IDCANCEL; });
                if (hasCancel)
                    EndDialog(dialog, IDCANCEL);
                else if ((box->Params->dwStyle & MB_TYPEMASK) == MB_OK)
                    EndDialog(dialog, IDOK);
                return TRUE;
            }
            EndDialog(dialog, id);
            return TRUE;
        }
        default: return FALSE;
    }
}

// An empty dialog template; the box lays out its own controls.
std::vector<uint32_t> BoxTemplate(UINT type, const std::u16string& caption) {
    std::vector<uint8_t> b;
    auto word = [&](WORD v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    word(WORD(style));
    word(WORD(style >> 16));
    word(WORD(exStyle));
    word(WORD(exStyle >> 16));
    for (int i = 0; i < 5; ++i) word(0);  // no items, at 0,0 with no size
    word(0);                              // no menu
    word(0);                              // the dialog class
    for (char16_t c : caption) word(c);
    word(0);
    // A dialog template must start on a DWORD boundary, which a byte vector does not promise. The
    // size is rounded up: the caption "Error" makes 34 bytes, hence 9 elements.
    std::vector<uint32_t> aligned((b.size() + 3) / 4, 0);
    std::copy(b.begin(), b.end(), reinterpret_cast<uint8_t*>(aligned.data()));
    return aligned;
}

struct TDisabled {
    std::vector<HWND> Windows;
};

// Records just the windows that are enabled now, so that one the program had disabled itself is
// not enabled after the box.
BOOL CollectEnabled(HWND hwnd, LPARAM lParam) {
    if (IsWindowEnabled(hwnd)) reinterpret_cast<TDisabled*>(lParam)->Windows.push_back(hwnd);
    return TRUE;
}

}  // namespace

}  // namespace vlx::platform::user

using namespace vlx::platform::user;

int MessageBoxIndirectW(const MSGBOXPARAMSW* params) {
    if (!params || params->cbSize != sizeof(MSGBOXPARAMSW)) return 0;
    TBox box;
    box.Params = params;
    if (params->lpszText) box.Text = std::u16string(params->lpszText).substr(0, kMaxText);
    box.Buttons = ButtonsOf(params->dwStyle);
    NONCLIENTMETRICSW metrics;
    HFONT made = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        made = CreateFontIndirectW(&metrics.lfMessageFont);
    box.Font = made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const std::u16string caption = params->lpszCaption ? params->lpszCaption : u"Error";
    const auto bytes = BoxTemplate(params->dwStyle, caption.substr(0, 1024));

    // A task-modal box without an owner stops every window of the thread.
    TDisabled disabled;
    const HWND owner = params->hwndOwner && IsWindow(params->hwndOwner) ? params->hwndOwner : nullptr;
    if (!owner && (params->dwStyle & (MB_TASKMODAL | MB_SYSTEMMODAL))) {
        // This must run before the dialog is created, or the box would be collected and disabled
        // too.
        EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
        for (HWND w : disabled.Windows) EnableWindow(w, FALSE);
    }
    const INT_PTR result = DialogBoxIndirectParamW(params->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                                   owner, BoxProc, reinterpret_cast<LPARAM>(&box));
    // A window may have been destroyed while the box was running its message loop.
    for (HWND w : disabled.Windows)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    // The controls use the font until the dialog is gone, so it is deleted last. The stock font is
    // not ours to delete.
    if (made) DeleteObject(made);
    return result < 0 ? 0 : int(result);
}

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
    MSGBOXPARAMSW params;
    params.hwndOwner = owner;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = type;
    params.dwLanguageId = languageId;
    return MessageBoxIndirectW(&params);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return MessageBoxExW(owner, text, caption, type, 0);
}
