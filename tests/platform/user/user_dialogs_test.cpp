// The dialog manager: templates read field by field (and refused when
// hostile), layout in dialog units of the dialog's font, the keyboard of
// IsDialogMessageW, default and cancel buttons, and modal loops.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/gdi/gdi_api.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/dialog_template.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using platform::user::ReadDialogTemplate;

// Writes dialog templates as a resource compiler lays them out.
class TTemplate {
public:
    TTemplate(DWORD style, short cx, short cy, std::u16string title, WORD points = 0, std::u16string face = u"",
              bool extended = false)
        : Extended(extended) {
        if (points) style |= DS_SETFONT;
        // The two forms open differently: the plain one starts with the style, while the extended
        // one starts with 1 and 0xFFFF and has its style after the help id and the extended style.
        // The 0xFFFF in the second word is what tells a reader which form it has.
        if (extended) {
            Word(1);
            Word(0xFFFF);
            Dword(0);  // help id
            Dword(0);  // extended style
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        // The count sits at a different offset in each form, 8 bytes in for the plain header and
        // 16 for the extended one, so its place is remembered here for Item and SetCount to patch.
        CountAt = Bytes.size();
        Word(0);
        for (short v : {short(0), short(0), cx, cy}) Word(WORD(v));
        Word(0);  // no menu
        Word(0);  // the dialog class
        String(title);
        if (points) {
            Word(points);
            if (extended) {
                Word(400);
                Bytes.push_back(0);
                Bytes.push_back(1);
            }
            String(face);
        }
    }
    // A control by class atom (0x80..0x85) or by name.
    TTemplate& Item(ATOM atom, const std::u16string& cls, const std::u16string& text, DWORD style, RECT du, WORD id) {
        while (Bytes.size() % 4) Bytes.push_back(0);
        if (Extended) {
            Dword(0);
            Dword(0);
            Dword(style | WS_CHILD | WS_VISIBLE);
        } else {
            Dword(style | WS_CHILD | WS_VISIBLE);
            Dword(0);
        }
        // The rectangle gives edges while the template stores a position and a size: {45, 7, 150,
        // 19} is written as 45, 7, 105, 12. Values are cut to 16 bits, so a width of 65535, from
        // -32768 to 32767, is stored as -1.
        for (LONG v : {du.left, du.top, du.right - du.left, du.bottom - du.top}) Word(WORD(short(v)));
        if (Extended)
            Dword(id);
        else
            Word(id);
        if (atom) {
            Word(0xFFFF);
            Word(atom);
        } else {
            String(cls);
        }
        String(text);
        Word(0);  // no creation data
        const WORD n = WORD(Bytes[CountAt] | (Bytes[CountAt + 1] << 8)) + 1;
        Bytes[CountAt] = BYTE(n);
        Bytes[CountAt + 1] = BYTE(n >> 8);
        return *this;
    }
    // Overwrites the count without touching the items, so a header can promise more than the bytes
    // hold.
    void SetCount(WORD n) {
        Bytes[CountAt] = BYTE(n);
        Bytes[CountAt + 1] = BYTE(n >> 8);
    }
    // Copies the bytes into 32-bit storage because a dialog template must be DWORD aligned, which
    // a byte vector does not promise. The size is rounded up, so 10 bytes take 3 words with a zero
    // tail. The pointer is good while this object lives and until the next Get.
    const DLGTEMPLATE* Get() {
        Aligned.assign((Bytes.size() + 3) / 4, 0);
        std::memcpy(Aligned.data(), Bytes.data(), Bytes.size());
        return reinterpret_cast<const DLGTEMPLATE*>(Aligned.data());
    }
    std::vector<uint8_t> Bytes;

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
    bool Extended;
    size_t CountAt = 0;
    std::vector<uint32_t> Aligned;
};

enum : WORD {
    kNameLabel = 10,
    kName = 11,
    kRed = 12,
    kGreen = 13,
    kBlue = 14,
    kBold = 15,
    kApply = 16,
    kList = 17,
    kCombo = 18,
    kBar = 19,
    kGroup = 20,
};

// A dialog of a dozen controls of every class, in tab order.
TTemplate FormTemplate(WORD points, bool extended = false) {
    TTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 220, 160, u"Form", points, u"DejaVu Sans",
                extended);
    // The order of the items is the tab order, and the tests lean on it. The label must come right
    // before the edit, since its mnemonic moves on to the next control. WS_GROUP on Red opens the
    // group and WS_GROUP on Bold closes it, which keeps the arrow keys among Red, Green and Blue.
    t.Item(kStaticClassAtom, u"", u"&Name:", SS_LEFT, RECT{7, 9, 40, 17}, kNameLabel)
            .Item(kEditClassAtom, u"", u"text", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{45, 7, 150, 19}, kName)
            .Item(kButtonClassAtom, u"", u"Colour", BS_GROUPBOX, RECT{7, 25, 100, 80}, kGroup)
            .Item(0, u"Button", u"&Red", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, RECT{12, 35, 90, 45}, kRed)
            .Item(0, u"button", u"&Green", BS_AUTORADIOBUTTON, RECT{12, 48, 90, 58}, kGreen)
            .Item(0, u"BUTTON", u"B&lue", BS_AUTORADIOBUTTON, RECT{12, 61, 90, 71}, kBlue)
            .Item(kButtonClassAtom, u"", u"B&old", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, RECT{110, 35, 200, 45},
                  kBold)
            .Item(kListBoxClassAtom, u"", u"", LBS_NOTIFY | WS_TABSTOP | WS_BORDER, RECT{110, 50, 200, 90}, kList)
            .Item(kComboBoxClassAtom, u"", u"", CBS_DROPDOWNLIST | WS_TABSTOP, RECT{110, 95, 200, 150}, kCombo)
            .Item(kScrollBarClassAtom, u"", u"", SBS_HORZ, RECT{7, 90, 100, 100}, kBar)
            .Item(kButtonClassAtom, u"", u"&Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, RECT{7, 135, 57, 149},
                  kApply)
            .Item(kButtonClassAtom, u"", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, RECT{110, 135, 160, 149}, IDOK)
            .Item(kButtonClassAtom, u"", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, RECT{163, 135, 213, 149}, IDCANCEL);
    return t;
}

struct TDialogLog {
    std::vector<WORD> Commands;  // WM_COMMAND ids with BN_CLICKED
    INT_PTR EndWith = 0;         // EndDialog on IDOK and IDCANCEL when nonzero
};
// A dialog procedure is a bare function pointer, so the log reaches FormProc through this global.
// It is null outside a test, and clicks are then left unhandled.
TDialogLog* gLog = nullptr;

INT_PTR FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    // The notification code is checked because edits, lists and combos report through WM_COMMAND
    // too; without the check their messages would land among the clicks.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && gLog) {
        gLog->Commands.push_back(LOWORD(wParam));
        // EndWith is just a switch: the dialog ends with the id of the button, so with EndWith at
        // 1 an Esc still ends it with IDCANCEL, which is 2.
        if (gLog->EndWith && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// What the program's loop does with a modeless dialog.
void PumpDialog(HWND dialog) {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A message the dialog manager has handled must not be dispatched again, or a key could
        // act twice. The rest take the normal path, where TranslateMessage makes the characters
        // that an edit receives.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void Key(HWND dialog, int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
    PumpDialog(dialog);
}

// Held keys go down in the given order and come up in reverse around the tap: {VK_SHIFT} with
// VK_TAB gives Shift down, Tab down, Tab up, Shift up.
void Tap(HWND dialog, std::initializer_list<int> held, int vk) {
    for (int k : held) Key(dialog, k, true);
    Key(dialog, vk, true);
    Key(dialog, vk, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) Key(dialog, *it, false);
}

class UserDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog{};
        Owner = MakeTopLevel(RECT{50, 50, 700, 600});
        gLog = &Log;
    }
    // The log pointer is cleared before the owner goes, so a click reported during destruction is
    // not recorded. The final pump takes leftover messages out of the queue before the next test.
    void TearDown() override {
        gLog = nullptr;
        if (IsWindow(Owner)) DestroyWindow(Owner);
        headless::PumpUntilIdle();
    }
    HWND Owner = nullptr;
    TDialogLog Log;
};

TEST_F(UserDialogs, ControlsLayOutInDialogUnitsOfTheFont) {
    SIZE base[2]{};
    RECT apply[2]{};
    for (int k = 0; k < 2; ++k) {
        TTemplate t = FormTemplate(k == 0 ? 8 : 16, k == 1);
        HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), Owner, FormProc, 0);
        ASSERT_NE(dialog, nullptr);
        // Dialog units are quarters of the base width and eighths of the base height, so mapping 4
        // by 8 units gives the base units themselves: with a base of 6 by 13 the result is 6, 13.
        RECT unit{0, 0, 4, 8};
        ASSERT_TRUE(MapDialogRect(dialog, &unit));
        base[k] = SIZE{unit.right, unit.bottom};
        // Every control where its dialog units say, in the dialog's client area.
        const struct {
            WORD Id;
            RECT Du;
        } items[] = {{kName, {45, 7, 150, 19}},
                     {kBold, {110, 35, 200, 45}},
                     {kApply, {7, 135, 57, 149}},
                     {IDCANCEL, {163, 135, 213, 149}}};
        for (const auto& item : items) {
            // Place and size are each mapped, as the template gives them.
            RECT place{item.Du.left, item.Du.top, item.Du.right - item.Du.left, item.Du.bottom - item.Du.top};
            // Here right and bottom hold a width and a height. Mapping the edges and subtracting
            // could be a pixel off: with a base width of 7 and rounding to nearest, 110 and 200
            // map to 193 and 350, which are 157 apart, while the width of 90 maps to 158.
            MapDialogRect(dialog, &place);
            RECT r;
            GetWindowRect(GetDlgItem(dialog, item.Id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, place.left) << item.Id;
            EXPECT_EQ(r.top, place.top) << item.Id;
            EXPECT_EQ(r.right - r.left, place.right) << item.Id;
            EXPECT_EQ(r.bottom - r.top, place.bottom) << item.Id;
            if (item.Id == kApply) apply[k] = r;
        }
        RECT client, size{0, 0, 220, 160};
        GetClientRect(dialog, &client);
        MapDialogRect(dialog, &size);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        // Controls by atom and by name are the real classes, with the dialog's font.
        char16_t cls[32];
        GetClassNameW(GetDlgItem(dialog, kGreen), cls, 32);
        EXPECT_EQ(std::u16string(cls), u"Button");
        EXPECT_EQ(SendDlgItemMessageW(dialog, kName, WM_GETFONT, 0, 0), SendMessageW(dialog, WM_GETFONT, 0, 0));
        EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        char16_t text[16];
        EXPECT_EQ(GetDlgItemTextW(dialog, kName, text, 16), 4u);
        EXPECT_EQ(std::u16string(text), u"text");
        DestroyWindow(dialog);
    }
    EXPECT_GT(base[1].cx, base[0].cx);
    EXPECT_GT(base[1].cy, base[0].cy);
    EXPECT_GT(apply[1].right - apply[1].left, apply[0].right - apply[0].left);
    EXPECT_GT(LOWORD(GetDialogBaseUnits()), 0);
}

// The cases run in order on one dialog, and each starts from the focus and check marks the one
// before it left. Inserting or moving a case changes what the later ones should expect.
TEST_F(UserDialogs, KeyTableMovesTheFocusAndClicks) {
    TTemplate t = FormTemplate(8);
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), Owner, FormProc, 0);
    ASSERT_NE(dialog, nullptr);
    // A child dialog whose controls join the tab order (WS_EX_CONTROLPARENT).
    TTemplate inner(DS_CONTROL | WS_CHILD | WS_VISIBLE, 60, 30, u"", 8, u"DejaVu Sans");
    inner.Item(kButtonClassAtom, u"", u"&Inner", BS_PUSHBUTTON | WS_TABSTOP, RECT{2, 2, 50, 14}, 30);
    HWND child = CreateDialogIndirectParamW(nullptr, inner.Get(), dialog, FormProc, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    PumpDialog(dialog);
    const HWND name = GetDlgItem(dialog, kName);
    EXPECT_EQ(GetFocus(), name);  // the first tab stop

    auto item = [&](WORD id) { return id == 30 ? GetDlgItem(child, 30) : GetDlgItem(dialog, id); };
    const struct {
        const char* Name;
        std::function<void()> Keys;
        WORD Focus;
        std::vector<WORD> Commands;
    } cases[] = {
            {"Tab", [&] { Tap(dialog, {}, VK_TAB); }, kRed, {}},
            {"arrow down in the group checks", [&] { Tap(dialog, {}, VK_DOWN); }, kGreen, {kGreen}},
            {"arrow wraps within the group",
             [&] { Tap(dialog, {}, VK_DOWN), Tap(dialog, {}, VK_DOWN); },
             kRed,
             {kBlue, kRed}},
            {"Tab past the group", [&] { Tap(dialog, {}, VK_TAB); }, kBold, {}},
            {"Shift+Tab back to the group's tab stop", [&] { Tap(dialog, {VK_SHIFT}, VK_TAB); }, kRed, {}},
            {"Tab over the list, the combo, to the buttons",
             [&] {
                 // From Red the four stops are Bold, the list, the combo and Apply; the scroll bar
                 // has no WS_TABSTOP and is passed over.
                 for (int i = 0; i < 4; ++i) Tap(dialog, {}, VK_TAB);
             },
             kApply,
             {}},
            {"Enter on a push button clicks it", [&] { Tap(dialog, {}, VK_RETURN); }, kApply, {kApply}},
            {"Tab on into the child dialog",
             [&] {
                 for (int i = 0; i < 3; ++i) Tap(dialog, {}, VK_TAB);
             },
             30,
             {}},
            {"Tab wraps to the first", [&] { Tap(dialog, {}, VK_TAB); }, kName, {}},
            {"Enter in the edit is the default button", [&] { Tap(dialog, {}, VK_RETURN); }, kName, {IDOK}},
            {"Esc is Cancel", [&] { Tap(dialog, {}, VK_ESCAPE); }, kName, {IDCANCEL}},
            {"a bare letter in the edit is typed", [&] { Tap(dialog, {}, 'O'); }, kName, {}},
            {"Alt+mnemonic of a check box", [&] { Tap(dialog, {VK_MENU}, 'O'); }, kBold, {kBold}},
            {"a bare letter where no characters are taken", [&] { Tap(dialog, {}, 'L'); }, kBlue, {kBlue}},
            {"Alt+mnemonic of a label focuses the next control", [&] { Tap(dialog, {VK_MENU}, 'N'); }, kName, {}},
            {"Alt+mnemonic of a push button clicks it", [&] { Tap(dialog, {VK_MENU}, 'A'); }, kName, {kApply}},
            {"Alt+mnemonic inside the child dialog", [&] { Tap(dialog, {VK_MENU}, 'I'); }, kName, {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.Commands.clear();
        c.Keys();
        EXPECT_EQ(GetFocus(), item(c.Focus));
        EXPECT_EQ(Log.Commands, c.Commands);
    }
    // The bare L clicked Blue, and as an auto radio button it cleared Red in the same group. Bold
    // was clicked once, by Alt+O; a second click would have cleared it again.
    EXPECT_EQ(SendDlgItemMessageW(dialog, kBlue, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(dialog, kRed, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kBold), UINT(BST_CHECKED));
    char16_t text[16];
    GetDlgItemTextW(dialog, kName, text, 16);
    EXPECT_EQ(std::u16string(text), u"o");  // "text" was selected when the focus came by Tab
    DestroyWindow(dialog);
}

TEST_F(UserDialogs, TheDefaultFrameFollowsTheFocusAmongPushButtons) {
    TTemplate t = FormTemplate(8);
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), Owner, FormProc, 0);
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    // The button type is a number in the low bits, not a set of flags, so it must be masked and
    // compared. BS_AUTORADIOBUTTON is 9 and shares a bit with BS_DEFPUSHBUTTON, which is 1.
    auto isDefault = [&](WORD id) {
        return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    EXPECT_TRUE(isDefault(IDOK));
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kApply)), TRUE);
    EXPECT_TRUE(isDefault(kApply));
    EXPECT_FALSE(isDefault(IDOK));
    SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);  // the next: OK
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    EXPECT_TRUE(isDefault(IDOK));
    EXPECT_FALSE(isDefault(kApply));
    // The default id is changed while OK has the focus. Moving on to the edit, which is no push
    // button, puts the frame on the new default, and Enter there then clicks Cancel.
    SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kName)), TRUE);
    EXPECT_TRUE(isDefault(IDCANCEL));
    EXPECT_FALSE(isDefault(IDOK));
    Log.Commands.clear();
    Tap(dialog, {}, VK_RETURN);
    EXPECT_EQ(Log.Commands, std::vector<WORD>{IDCANCEL});
    // A disabled default button beeps instead.
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    Log.Commands.clear();
    Tap(dialog, {}, VK_RETURN);
    EXPECT_TRUE(Log.Commands.empty());
    DestroyWindow(dialog);
}

// Carries a script into the modal loop: lParam is the address of a std::function, which must
// outlive the DialogBox call. It is handed on through a posted WM_APP, and the other messages go
// to FormProc, so clicks are logged as usual.
INT_PTR ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The test's keys come once the loop runs.
        PostMessageW(hwnd, WM_APP, 0, lParam);
        return TRUE;
    }
    if (msg == WM_APP) {
        auto* script = reinterpret_cast<std::function<void(HWND)>*>(lParam);
        (*script)(hwnd);
        return TRUE;
    }
    return FormProc(hwnd, msg, wParam, lParam);
}

TEST_F(UserDialogs, ModalLoopDisablesTheOwnerAndEndsOnEndDialog) {
    TTemplate t = FormTemplate(8);
    // Without this, FormProc would log the Esc but not end the dialog, and the call below would
    // not return.
    Log.EndWith = 1;
    bool ownerDisabled = false;
    std::function<void(HWND)> script = [&](HWND dialog) {
        ownerDisabled = !IsWindowEnabled(Owner);
        // Unlike Key, this does not pump: the keys stay queued for the modal loop, which is what
        // is being tested.
        auto inject = [](int vk, bool down) {
            platform::user::TKeyInput input;
            input.Vk = vk;
            input.Down = down;
            platform::user::InjectKey(input);
        };
        (void)dialog;
        inject(VK_TAB, true);
        inject(VK_TAB, false);
        inject(VK_ESCAPE, true);
        inject(VK_ESCAPE, false);
    };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), Owner, ModalProc, reinterpret_cast<LPARAM>(&script)), IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(Owner));
    EXPECT_EQ(Log.Commands, std::vector<WORD>{IDCANCEL});

    // WM_QUIT ends the loop and is passed on.
    script = [](HWND) { PostQuitMessage(7); };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), Owner, ModalProc, reinterpret_cast<LPARAM>(&script)), 0);
    MSG m;
    // Besides checking the exit code, taking WM_QUIT out of the queue keeps it from ending the
    // nested loops below.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_TRUE(IsWindowEnabled(Owner));

    // Dialogs nested too deep fail clearly.
    int depth = 0;
    std::function<void(HWND)> nest;
    nest = [&](HWND dialog) {
        ++depth;
        // Each level opens one more dialog owned by the last. When the limit is met the call gives
        // -1, the innermost dialog ends with 100, and the levels above hand that 100 outwards, so
        // the outermost result shows that the whole chain unwound.
        const INT_PTR r = DialogBoxIndirectParamW(nullptr, t.Get(), dialog, ModalProc, reinterpret_cast<LPARAM>(&nest));
        EndDialog(dialog, r == -1 ? 100 : r);
    };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), Owner, ModalProc, reinterpret_cast<LPARAM>(&nest)), 100);
    EXPECT_GE(depth, 30);
    EXPECT_LE(depth, 50);
    EXPECT_TRUE(IsWindowEnabled(Owner));
}

TEST_F(UserDialogs, HostileTemplatesFailClearly) {
    TTemplate good = FormTemplate(8);
    ASSERT_TRUE(ReadDialogTemplate(good.Bytes).has_value());
    EXPECT_EQ(ReadDialogTemplate(good.Bytes)->Items.size(), 13u);
    // Every cut of the template is refused, never read past.
    for (size_t n = 0; n < good.Bytes.size(); ++n) {
        // The longest cut lacks one byte, the second half of the last item's creation data count,
        // so even that final word has to be complete.
        std::vector<uint8_t> cut(good.Bytes.begin(), good.Bytes.begin() + ptrdiff_t(n));
        std::string why;
        EXPECT_FALSE(ReadDialogTemplate(cut, &why).has_value()) << n;
        EXPECT_FALSE(why.empty());
    }
    // An absurd count.
    TTemplate absurd(WS_POPUP, 10, 10, u"x");
    absurd.SetCount(0xFFFF);
    EXPECT_FALSE(ReadDialogTemplate(absurd.Bytes).has_value());
    // A string without its end.
    std::vector<uint8_t> endless = TTemplate(WS_POPUP, 10, 10, u"").Bytes;
    // The last two bytes are the title's terminator, as no font was asked for. With 1000 more
    // characters in its place, the reader must stop at the end of the bytes.
    endless.resize(endless.size() - 2);
    for (int i = 0; i < 1000; ++i) endless.insert(endless.end(), {'a', 0});
    EXPECT_FALSE(ReadDialogTemplate(endless).has_value());
    // An unknown class fails the dialog; a missing face still makes one.
    TTemplate unknown(WS_POPUP, 100, 50, u"x", 8, u"No Such Face At All");
    unknown.Item(0, u"NoSuchClass", u"", 0, RECT{0, 0, 10, 10}, 1);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, unknown.Get(), Owner, FormProc, 0), nullptr);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, unknown.Get(), Owner, FormProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(Owner));
    TTemplate missingFace(WS_POPUP, 32767, -5, u"x", 8, u"No Such Face At All");
    missingFace.Item(kButtonClassAtom, u"", u"OK", BS_PUSHBUTTON, RECT{-32768, 0, 32767, 32767}, IDOK);
    HWND dialog = CreateDialogIndirectParamW(nullptr, missingFace.Get(), Owner, FormProc, 0);
    ASSERT_NE(dialog, nullptr);
    RECT r;
    GetWindowRect(dialog, &r);
    // At a base width of 6, 32767 units would be about 49150 pixels, so the size has to be
    // limited; the extra 100 allows for the frame.
    EXPECT_LE(r.right - r.left, 32767 + 100);
    EXPECT_GE(r.bottom - r.top, 0);
    DestroyWindow(dialog);
    EXPECT_EQ(DialogBoxParamW(nullptr, u"NoSuchDialog", Owner, FormProc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, Owner, FormProc, 0), -1);
}

}  // namespace
}  // namespace vlx::testing
