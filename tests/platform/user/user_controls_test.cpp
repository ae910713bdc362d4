// What every standard control shares: the global classes with their atoms,
// superclassing and subclassing through the class's procedure, fonts,
// dialog codes, colours asked of the parent and the keyboard cues.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

using UserControls = ControlTest;

TEST_F(UserControls, GlobalClassesAnswerByNameInAnyCaseAndByAtom) {
    // One name is in capitals and the other in small letters, so the lookup can't depend on case.
    const struct {
        LPCWSTR Name;
        ATOM Atom;
    } classes[] = {{u"BUTTON", kButtonClassAtom}, {u"static", kStaticClassAtom}};
    for (const auto& c : classes) {
        WNDCLASSW byName{}, byAtom{};
        // The call returns the class atom as its true value, and a null instance is enough to find
        // these classes.
        EXPECT_EQ(GetClassInfoW(nullptr, c.Name, &byName), BOOL(c.Atom));
        EXPECT_EQ(GetClassInfoW(nullptr, MAKEINTATOM(c.Atom), &byAtom), BOOL(c.Atom));
        EXPECT_NE(byName.lpfnWndProc, nullptr);
        // Name and atom must lead to the same class, so both lookups give one window procedure.
        EXPECT_EQ(byName.lpfnWndProc, byAtom.lpfnWndProc);
        EXPECT_TRUE(byName.style & CS_GLOBALCLASS);
        HWND byAtomWindow = Make(MAKEINTATOM(c.Atom), u"x", 0, RECT{0, 0, 50, 20});
        EXPECT_EQ(GetClassLongPtrW(byAtomWindow, GCW_ATOM), c.Atom);
    }
    HWND button = Make(u"button", u"OK", BS_PUSHBUTTON, RECT{0, 0, 50, 20});
    char16_t name[32];
    // The length leaves out the closing zero. The name is spelled as the class was registered, not
    // as the caller of Make wrote it.
    ASSERT_EQ(GetClassNameW(button, name, 32), 6);
    EXPECT_EQ(std::u16string(name), u"Button");
}

// A subclass procedure that records and passes everything on.
WNDPROC gOldProc = nullptr;
// A window procedure can't carry state of its own, so the record is a global that the test empties
// before the action it watches.
std::vector<UINT> gSubclassSeen;
// Records before passing on, so a message that causes others stands ahead of them in the list.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    gSubclassSeen.push_back(msg);
    return CallWindowProcW(gOldProc, hwnd, msg, wParam, lParam);
}

TEST_F(UserControls, SubclassSeesTheMessagesAButtonSendsItself) {
    HWND box = Make(u"BUTTON", u"Check", BS_AUTOCHECKBOX, RECT{10, 10, 110, 30});
    // The call hands back the procedure it replaces, which SubclassProc needs in order to reach
    // the button's own behaviour.
    gOldProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    gSubclassSeen.clear();
    SendMessageW(box, BM_CLICK, 0, 0);
    std::vector<UINT> seen;
    // Painting, capture and other side messages are dropped, so only the steps of the click are
    // compared.
    for (UINT m : gSubclassSeen)
        if (m == BM_CLICK || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == BM_SETSTATE || m == BM_SETCHECK)
            seen.push_back(m);
    // BM_CLICK is played out as a press and a release. The press sets the pushed state, and the
    // release takes it back and then changes the check mark, all through messages that a subclass
    // can see.
    EXPECT_EQ(seen, (std::vector<UINT>{BM_CLICK, WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, BM_SETSTATE, BM_SETCHECK}));
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    EXPECT_EQ(Notes(), (std::vector<TNote>{{1, BN_CLICKED}}));
}

TEST_F(UserControls, SuperclassMadeFromGetClassInfoBehavesAsTheControl) {
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(nullptr, u"BUTTON", &info));
    // The lambda below must convert to a plain WNDPROC and so can't capture; a static can be used
    // without that.
    static WNDPROC base = info.lpfnWndProc;
    // The initialiser of a static runs only once. This assignment refreshes the value when the
    // test is repeated in one process.
    base = info.lpfnWndProc;
    info.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(base, h, m, w, l); };
    info.lpszClassName = u"VlxTestSuperButton";
    info.style &= ~CS_GLOBALCLASS;
    // The other fields stay as BUTTON filled them, among them the extra window bytes that its
    // procedure may rely on.
    ASSERT_TRUE(RegisterClassW(&info));
    HWND box = Make(u"VlxTestSuperButton", u"Check", BS_AUTO3STATE, RECT{10, 10, 110, 30});
    // A BS_AUTO3STATE box starts unchecked, and three clicks take it through the whole cycle and
    // back.
    for (LRESULT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        SendMessageW(box, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), expected);
    }
    // A class can't be unregistered while a window of it exists.
    DestroyWindow(box);
    EXPECT_TRUE(UnregisterClassW(u"VlxTestSuperButton", nullptr));
}

TEST_F(UserControls, FontIsKeptAndDialogCodesFollowTheStyle) {
    // Push buttons also tell whether they are the default one. A group box belongs to BUTTON but
    // answers like a static, as it takes no input.
    const struct {
        LPCWSTR Class;
        DWORD Style;
        LRESULT Code;
    } cases[] = {
            {u"BUTTON", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
            {u"BUTTON", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
            {u"BUTTON", BS_AUTOCHECKBOX, DLGC_BUTTON},
            {u"BUTTON", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
            {u"BUTTON", BS_GROUPBOX, DLGC_STATIC},
            {u"STATIC", SS_LEFT, DLGC_STATIC},
    };
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Liberation Sans");
    for (const auto& c : cases) {
        HWND hwnd = Make(c.Class, u"x", c.Style, RECT{0, 0, 60, 20});
        EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), c.Code);
        // 0 means that no font has been set.
        EXPECT_EQ(SendMessageW(hwnd, WM_GETFONT, 0, 0), 0);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), font);
        DestroyWindow(hwnd);
    }
    // A control keeps the handle it was given without owning the font, so the font goes only after
    // the last window.
    DeleteObject(font);
}

TEST_F(UserControls, ColoursAreAskedOfTheParentBeforePainting) {
    const COLORREF red = RGB(255, 0, 0);
    HBRUSH brush = CreateSolidBrush(red);
    // The brush the parent returns is what the control fills its background with.
    WindowLog().Handlers[{Parent, WM_CTLCOLORSTATIC}] = [brush](HWND, WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>(brush);
    };
    HWND label = Make(u"STATIC", u"", SS_LEFT, RECT{10, 10, 110, 30});
    HWND check = Make(u"BUTTON", u"", BS_CHECKBOX, RECT{10, 40, 110, 60});
    // Both controls have an empty text, and x = 80 lies clear of the check box's square, so each
    // pixel read is plain background.
    EXPECT_EQ(Pixel(label, 50, 10), red);
    EXPECT_EQ(Pixel(check, 80, 10), red);
    const auto asked = WindowLog().Of(Parent, {WM_CTLCOLORSTATIC});
    ASSERT_GE(asked.size(), 2u);
    // The message carries the asking control in lParam. The check box is looked for under
    // WM_CTLCOLORSTATIC too, although its class is BUTTON.
    auto askedFor = [&](HWND hwnd) {
        return std::any_of(asked.begin(), asked.end(),
                           [hwnd](const TSeenMessage& m) { return m.LParam == reinterpret_cast<LPARAM>(hwnd); });
    };
    EXPECT_TRUE(askedFor(label));
    EXPECT_TRUE(askedFor(check));
    DestroyWindow(label);
    DestroyWindow(check);
    // Deleted after both controls, which are given this brush whenever they paint.
    DeleteObject(brush);
}

TEST_F(UserControls, KeyboardCuesClimbToTheTopAndComeDownToEveryChild) {
    HWND a = Make(u"BUTTON", u"&A", BS_PUSHBUTTON, RECT{0, 0, 50, 20});
    HWND b = Make(u"STATIC", u"&B", SS_LEFT, RECT{0, 30, 50, 50});
    for (HWND w : {Parent, a, b})
        EXPECT_EQ(SendMessageW(w, WM_QUERYUISTATE, 0, 0), LRESULT(UISF_HIDEFOCUS | UISF_HIDEACCEL));
    // The low word is the action and the high word the flags. The request climbs from `a` to the
    // parent, and the new state then comes down to both children; UISF_HIDEACCEL was not named and
    // stays.
    SendMessageW(a, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    for (HWND w : {Parent, a, b}) EXPECT_EQ(SendMessageW(w, WM_QUERYUISTATE, 0, 0), LRESULT(UISF_HIDEACCEL));
    EXPECT_EQ(WindowLog().Numbers(Parent, {WM_CHANGEUISTATE, WM_UPDATEUISTATE}),
              (std::vector<UINT>{WM_CHANGEUISTATE, WM_UPDATEUISTATE}));
    // Forgets the update just checked, so the next check sees only what follows.
    WindowLog().Clear();
    // No change: nothing is sent down.
    SendMessageW(b, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    EXPECT_TRUE(WindowLog().Of(Parent, {WM_UPDATEUISTATE}).empty());
    // The request now starts at `b`, and `a` is asked: the state is shared by siblings, whichever
    // of them began the change.
    SendMessageW(b, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(SendMessageW(a, WM_QUERYUISTATE, 0, 0), LRESULT(UISF_HIDEFOCUS | UISF_HIDEACCEL));
}

}  // namespace
}  // namespace vlx::testing
