// The gallery's page of dialogs: a modal dialog from a template, driven by
// the keyboard, then a message box. It prints "dialog shown", "check
// STATE" when the check box is clicked, "dialog RESULT NAME CHECK" when the
// dialog ends, "message shown" and "message ANSWER" (IDYES 6, IDNO 7).

#include <cstring>
#include <vector>

#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/message_box.h"
#include "tools/gallery/gallery.h"

namespace vlx::gallery {

namespace {

// Shows a modal dialog made from a template in memory, then a message box, and reports both
// through Say. TTemplateBytes writes the header in its constructor and one record per Item call;
// Get then hands out the finished block. RunDialogsPage adds the controls, runs the dialog with
// FormProc as its procedure and goes on to the message box only when FormProc has ended it.
// BuildDialogsPage has to come first, as its window owns both and is destroyed at the end.
enum : WORD { kNameLabel = 10, kName = 11, kBold = 12 };

class TTemplateBytes {
public:
    TTemplateBytes(DWORD style, short cx, short cy, const std::u16string& title) {
        // The DS_SETFONT flag tells the reader that a point size and a face name follow the title,
        // so it must go with the last two writes here.
        Dword(style | DS_SETFONT);
        Dword(0);
        // Holds the place of the item count, at byte offset 8 after the two double words; Item
        // fills it in.
        Word(0);
        for (short v : {short(40), short(40), cx, cy}) Word(WORD(v));
        // Two zero words stand for no menu and the standard dialog class.
        Word(0);
        Word(0);
        String(title);
        Word(9);
        String(u"DejaVu Sans");
    }
    void Item(ATOM atom, const std::u16string& text, DWORD style, short x, short y, short cx, short cy, WORD id) {
        while (Bytes.size() % 4) Bytes.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short v : {x, y, cx, cy}) Word(WORD(v));
        Word(id);
        // 0xFFFF announces that the class is given as an atom in the next word, not as a string.
        Word(0xFFFF);
        Word(atom);
        String(text);
        Word(0);
        ++Count;
        // Keeps the header's count in step after each item, low byte first: the fifth item leaves
        // 5 and 0 here.
        Bytes[8] = BYTE(Count);
        Bytes[9] = BYTE(Count >> 8);
    }
    // Copies the bytes into double words, because a template must start on a 4-byte boundary. The
    // size is rounded up, so 61 bytes take 16 double words. The pointer belongs to this object and
    // holds until the next Get; items added later are not in it.
    const DLGTEMPLATE* Get() {
        Aligned.assign((Bytes.size() + 3) / 4, 0);
        std::memcpy(Aligned.data(), Bytes.data(), Bytes.size());
        return reinterpret_cast<const DLGTEMPLATE*>(Aligned.data());
    }

private:
    void Word(WORD v) {
        Bytes.push_back(BYTE(v));
        Bytes.push_back(BYTE(v >> 8));
    }
    void Dword(DWORD v) {
        Word(WORD(v));
        Word(WORD(v >> 16));
    }
    void String(const std::u16string& s) {
        for (char16_t c : s) Word(c);
        Word(0);
    }
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> Aligned;
    WORD Count = 0;
};

INT_PTR FormProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        // TRUE lets the dialog manager put the focus on the first tab stop, here the name field.
        case WM_INITDIALOG: Say("dialog shown"); return TRUE;
        case WM_COMMAND:
            // BN_CLICKED is 0, which is also the high word when Enter or Esc arrives as IDOK or
            // IDCANCEL, so the keyboard takes the same path as the buttons. Edit notifications
            // such as EN_CHANGE stop here.
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            if (LOWORD(wParam) == kBold) {
                Say("check %u", IsDlgButtonChecked(dialog, kBold));
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                char16_t name[64] = {};
                // Read before EndDialog, while the controls still exist; a name over 63 units is
                // cut to fit.
                GetDlgItemTextW(dialog, kName, name, 64);
                Say("dialog %d %s %u", int(LOWORD(wParam)), Utf8(name).c_str(), IsDlgButtonChecked(dialog, kBold));
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND BuildDialogsPage() {
    WNDCLASSW wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"VlxGalleryDialogs";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"VlxGalleryDialogs", u"vlxgallery dialogs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                           500, 400, nullptr, nullptr, nullptr, nullptr);
}

int RunDialogsPage(HWND main) {
    TTemplateBytes t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 180, 80, u"vlxgallery dialog");
    // The order of the items is the tab order, and the label's Alt+N moves to the control after
    // it, so the name field must follow directly.
    t.Item(kStaticClassAtom, u"&Name:", SS_LEFT, 7, 9, 30, 8, kNameLabel);
    t.Item(kEditClassAtom, u"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 7, 130, 12, kName);
    t.Item(kButtonClassAtom, u"&Bold", BS_AUTOCHECKBOX | WS_TABSTOP, 40, 25, 80, 10, kBold);
    t.Item(kButtonClassAtom, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 66, 58, 50, 14, IDOK);
    t.Item(kButtonClassAtom, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 122, 58, 50, 14, IDCANCEL);
    DialogBoxIndirectParamW(nullptr, t.Get(), main, FormProc, 0);
    // Printed before the call, since MessageBoxW returns only once the user has answered.
    Say("message shown");
    const int answer = MessageBoxW(main, u"Keep the changes?", u"vlxgallery question", MB_YESNO | MB_ICONQUESTION);
    Say("message %d", answer);
    DestroyWindow(main);
    return 0;
}

}  // namespace vlx::gallery
