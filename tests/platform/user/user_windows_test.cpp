// Atoms, classes, the window tree, window longs, properties and text, and
// the life of windows: destruction with children and owned windows, inside
// their own handlers, and messages to windows that are gone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::user::LiveWindowCount;

// The returned count, not a terminator, gives the string its length, so a failed lookup that
// returns 0 comes back as an empty string.
std::u16string AtomName(ATOM atom) {
    char16_t buffer[300];
    const UINT n = GlobalGetAtomNameW(atom, buffer, 300);
    return std::u16string(buffer, n);
}

// ---- atoms

TEST(UserAtoms, StringAtomsAreCountedAndIgnoreCase) {
    // Adding the same text in another case gives back the same atom and raises its reference count
    // to 2. The two successful deletes below balance these two adds.
    const ATOM a = GlobalAddAtomW(u"VlxTestAtom");
    // String atoms start at 0xC000; the values below that are integer atoms.
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomW(u"vlxtestATOM"), a);
    EXPECT_EQ(GlobalFindAtomW(u"VLXTESTATOM"), a);
    EXPECT_EQ(AtomName(a), u"VlxTestAtom");  // the spelling first added

    // GlobalDeleteAtom answers 0 on success and the atom itself on failure. The first two deletes
    // therefore expect 0, and the third, on an atom already gone, expects a.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"VlxTestAtom"), a);  // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomW(u"VlxTestAtom"), 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GlobalDeleteAtom(a), a);  // no longer there
    EXPECT_EQ(AtomName(a), u"");
}

// Integer atoms run from 1 to 0xBFFF and may be given as a number in the pointer or as "#" with
// decimal digits. "#49151" is the last that passes and "#49152" is refused, as are 0, the empty
// name and a name that is too long.
TEST(UserAtoms, IntegerAndInvalidNames) {
    struct TCase {
        LPCWSTR Name;
        ATOM Expected;
    };
    // One character over the 255 that an atom name may have.
    const std::u16string tooLong(256, u'x');
    const TCase cases[] = {
            {MAKEINTATOM(42), 42},    {u"#1234", 1234}, {u"#49151", 0xBFFF}, {MAKEINTATOM(0), 0},
            {MAKEINTATOM(0xC000), 0}, {u"#49152", 0},   {u"#0", 0},          {u"", 0},
            {tooLong.c_str(), 0},
    };
    for (const auto& c : cases) {
        // A row that is refused must give 0 from both calls, so a bad name can be neither added
        // nor found.
        EXPECT_EQ(AddAtomW(c.Name), c.Expected);
        EXPECT_EQ(FindAtomW(c.Name), c.Expected);
    }
    // The name of an integer atom is made from its number, and deleting one reports success.
    EXPECT_EQ(AtomName(1234), u"#1234");
    EXPECT_EQ(DeleteAtom(1234), 0);
    // "#12ab" is not a number: an ordinary string atom.
    const ATOM s = AddAtomW(u"#12ab");
    EXPECT_GE(s, 0xC000);
    DeleteAtom(s);

    // Room for three characters and the terminator: "LongerName" is cut to "Lon", and the result 3
    // leaves the terminator out. A size of 0 gives 0.
    char16_t small[4];
    const ATOM named = AddAtomW(u"LongerName");
    EXPECT_EQ(GetAtomNameW(named, small, 4), 3u);
    EXPECT_EQ(std::u16string(small), u"Lon");
    EXPECT_EQ(GetAtomNameW(named, small, 0), 0u);
    DeleteAtom(named);
}

TEST(UserAtoms, RegisteredMessagesAreStable) {
    // Registered messages share the range 0xC000 to 0xFFFF with string atoms, and the same text in
    // another case gives the same number.
    const UINT m = RegisterWindowMessageW(u"VlxTestMessage");
    EXPECT_GE(m, 0xC000u);
    EXPECT_LE(m, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u"vlxtestmessage"), m);
    EXPECT_NE(RegisterWindowMessageW(u"VlxOtherMessage"), m);
    // Deleting the atom does not take a registered message away.
    GlobalDeleteAtom(ATOM(m));
    // The text was registered twice above, so two deletes would use up the references if
    // registering counted them as GlobalAddAtomW does. The number must survive both.
    GlobalDeleteAtom(ATOM(m));
    EXPECT_EQ(RegisterWindowMessageW(u"VlxTestMessage"), m);
    // 0 is the failure value, here for an empty and for a null name.
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

// ---- classes

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Leaves every message to the default handling, so the tests see plain window behaviour. Its
    // address also serves as the value to compare when a class or window reports its procedure.
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Follows one class from registration through queries, class longs and a living window to its
// removal. The order matters, as the class can be unregistered once its window is destroyed and
// not before.
TEST(UserClasses, InfoNameLongsAndExtraBytes) {
    WNDCLASSEXW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PlainProc;
    wc.cbClsExtra = 16;
    wc.cbWndExtra = 8;
    wc.lpszMenuName = MAKEINTRESOURCEW(7);
    wc.lpszClassName = u"VlxInfoClass";
    const ATOM atom = RegisterClassExW(&wc);
    ASSERT_NE(atom, 0);
    // A second registration under a taken name fails with 0 and leaves the first class as it was,
    // which the queries below rely on.
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    WNDCLASSEXW info;
    // The lookup ignores case, and the success value is the class atom rather than a plain TRUE.
    EXPECT_EQ(GetClassInfoExW(nullptr, u"vlxinfoclass", &info), BOOL(atom));
    EXPECT_EQ(info.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(info.lpfnWndProc, &PlainProc);
    EXPECT_EQ(info.cbClsExtra, 16);
    // The menu name is a number packed into a pointer, so the pointers are compared and no text is
    // read through them.
    EXPECT_EQ(info.lpszMenuName, MAKEINTRESOURCEW(7));
    WNDCLASSW byAtom;
    EXPECT_TRUE(GetClassInfoW(nullptr, MAKEINTATOM(atom), &byAtom));
    EXPECT_EQ(byAtom.cbWndExtra, 8);
    EXPECT_FALSE(GetClassInfoW(nullptr, u"VlxNoSuchClass", &byAtom));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    // The atom stands in for the class name here. The window is needed because class longs are
    // reached through a window handle.
    HWND hwnd = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    char16_t name[64];
    // The count leaves out the terminator: "VlxInfoClass" has 12 characters.
    EXPECT_EQ(GetClassNameW(hwnd, name, 64), 12);
    EXPECT_EQ(std::u16string(name), u"VlxInfoClass");
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCW_ATOM), atom);
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE), ULONG_PTR(CS_DBLCLKS));
    // The setter returns the value it replaces, so the old style is expected here and the new one
    // from the read that follows.
    EXPECT_EQ(SetClassLongPtrW(hwnd, GCL_STYLE, CS_DBLCLKS | CS_HREDRAW), ULONG_PTR(CS_DBLCLKS));
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE), ULONG_PTR(CS_DBLCLKS | CS_HREDRAW));

    // The class's own bytes: offsets 0..8 hold a pointer-sized value, 9 and beyond do not.
    EXPECT_EQ(SetClassLongPtrW(hwnd, 8, 0x1234), 0u);
    // With cbClsExtra at 16 and a value of 8 bytes, 16 - 8 = 8 is the last offset that fits.
    EXPECT_EQ(GetClassLongPtrW(hwnd, 8), 0x1234u);
    // A read of 0 may be a real value, so the error is cleared first and the code checked
    // afterwards tells a refused offset from zero bytes.
    SetLastError(0);
    EXPECT_EQ(GetClassLongPtrW(hwnd, 9), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(SetClassLongPtrW(hwnd, 16, 1), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // The class atom can be read through this index, as above, but not written.
    EXPECT_EQ(SetClassLongPtrW(hwnd, GCW_ATOM, 5), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    // A class in use stays; once its windows are gone it goes, with its name.
    EXPECT_FALSE(UnregisterClassW(u"VlxInfoClass", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(u"VlxInfoClass", nullptr));
    // The class name is kept as a global atom, so finding none shows that the class gave up its
    // reference.
    EXPECT_EQ(GlobalFindAtomW(u"VlxInfoClass"), 0);
    EXPECT_FALSE(UnregisterClassW(u"VlxInfoClass", nullptr));
    // Registering again proves that the name is free; the last call then removes the class so that
    // it does not outlive the test.
    EXPECT_NE(RegisterClassExW(&wc), 0);
    EXPECT_TRUE(UnregisterClassW(u"VlxInfoClass", nullptr));
}

// ---- the tree

struct TTree {
    // A and B are children of Frame, and A1 is a child of A. Popup and OwnedOverlapped are
    // top-level windows owned by Frame. The order in which the constructor makes them decides the
    // stacking and destruction orders that the tests expect.
    HWND Frame, A, B, A1, Popup, OwnedOverlapped;
    TTree() {
        Frame = MakeTopLevel(RECT{0, 0, 300, 200}, WS_POPUP | WS_VISIBLE);
        A = MakeChild(Frame, RECT{0, 0, 100, 100}, WS_CHILD | WS_VISIBLE, 0, nullptr, 10);
        B = MakeChild(Frame, RECT{100, 0, 200, 100}, WS_CHILD | WS_VISIBLE, 0, nullptr, 11);  // below A
        A1 = MakeChild(A, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 0, nullptr, 12);
        // A1 is passed as the parent, but a child cannot own a popup, so ownership goes to A1's
        // top-level window, Frame.
        Popup = CreateWindowExW(0, RecordingClass(), u"Popup", WS_POPUP, 0, 0, 50, 50, A1, nullptr, nullptr, nullptr);
        OwnedOverlapped = CreateWindowExW(0, RecordingClass(), u"Owned", WS_OVERLAPPED, 0, 0, 200, 100, Frame, nullptr,
                                          nullptr, nullptr);
    }
    // Takes the children and the windows still owned by Frame along. Where a test has already
    // destroyed Frame, this call meets a stale handle and is refused.
    ~TTree() { DestroyWindow(Frame); }
};

BOOL CollectProc(HWND hwnd, LPARAM lParam) {
    // lParam carries the address of the caller's vector. It stays valid because the enumeration
    // finishes before the enumerating call returns.
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

TEST(UserWindows, TreeQueries) {
    TTree t;
    // Stops the test here if either window was not made, since null handles would blur the
    // comparisons that follow.
    ASSERT_TRUE(t.Popup && t.OwnedOverlapped);
    EXPECT_EQ(GetParent(t.A1), t.A);
    EXPECT_EQ(GetParent(t.Popup), t.Frame);  // a popup's owner is the top-level window
    // GetParent reports an owner for popups but not for overlapped windows; the GW_OWNER query
    // below shows that this one does have an owner.
    EXPECT_EQ(GetParent(t.OwnedOverlapped), nullptr);
    EXPECT_EQ(GetWindow(t.OwnedOverlapped, GW_OWNER), t.Frame);
    EXPECT_EQ(GetParent(t.Frame), nullptr);
    EXPECT_EQ(GetAncestor(t.A1, GA_PARENT), t.A);
    // GA_PARENT names the desktop as the parent of a top-level window, where GetParent gives null.
    EXPECT_EQ(GetAncestor(t.Frame, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetAncestor(t.A1, GA_ROOT), t.Frame);
    // GA_ROOT follows parents and so stops at the popup itself. GA_ROOTOWNER follows owners as
    // well and reaches Frame.
    EXPECT_EQ(GetAncestor(t.Popup, GA_ROOT), t.Popup);
    EXPECT_EQ(GetAncestor(t.Popup, GA_ROOTOWNER), t.Frame);
    EXPECT_TRUE(IsChild(t.Frame, t.A1));
    EXPECT_FALSE(IsChild(t.A, t.B));
    // Being owned does not make a window a child.
    EXPECT_FALSE(IsChild(t.Frame, t.Popup));

    // Children stay in the order they were made: the first on top.
    EXPECT_EQ(GetWindow(t.Frame, GW_CHILD), t.A);
    EXPECT_EQ(GetTopWindow(t.Frame), t.A);
    EXPECT_EQ(GetWindow(t.A, GW_HWNDNEXT), t.B);
    EXPECT_EQ(GetWindow(t.B, GW_HWNDPREV), t.A);
    EXPECT_EQ(GetWindow(t.B, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(t.B, GW_HWNDFIRST), t.A);
    EXPECT_EQ(GetWindow(t.A, GW_HWNDLAST), t.B);
    EXPECT_EQ(GetWindow(t.A, 99), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_GW_COMMAND);

    EXPECT_EQ(GetDlgItem(t.Frame, 11), t.B);
    EXPECT_EQ(GetDlgItem(t.Frame, 12), nullptr);  // only direct children
    EXPECT_EQ(GetDlgCtrlID(t.A1), 12);

    std::vector<HWND> children;
    EXPECT_TRUE(EnumChildWindows(t.Frame, CollectProc, reinterpret_cast<LPARAM>(&children)));
    // Depth first, with a window before its own children: A, then A1 inside it, then B.
    EXPECT_EQ(children, (std::vector<HWND>{t.A, t.A1, t.B}));
    std::vector<HWND> tops;
    EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&tops));
    // Frame, Popup and OwnedOverlapped. The number holds only if earlier tests left no top-level
    // window behind.
    EXPECT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops.front(), t.OwnedOverlapped);  // the newest top-level window is on top
    std::vector<HWND> threadTops;
    EnumThreadWindows(GetCurrentThreadId(), CollectProc, reinterpret_cast<LPARAM>(&threadTops));
    // The three windows belong to this thread, so both enumerations must give the same list in the
    // same order.
    EXPECT_EQ(threadTops, tops);
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(t.A1, &process), GetCurrentThreadId());
    EXPECT_EQ(process, DWORD(getpid()));

    // Titles match without regard to case, and a null class name in the next call accepts any
    // class.
    EXPECT_EQ(FindWindowW(RecordingClass(), u"popup"), t.Popup);
    EXPECT_EQ(FindWindowW(nullptr, u"Owned"), t.OwnedOverlapped);
    // The second argument is the child after which the search starts: null begins at the first
    // child and finds A, A leads on to B, and after B nothing is left.
    EXPECT_EQ(FindWindowExW(t.Frame, nullptr, RecordingClass(), nullptr), t.A);
    EXPECT_EQ(FindWindowExW(t.Frame, t.A, RecordingClass(), nullptr), t.B);
    EXPECT_EQ(FindWindowExW(t.Frame, t.B, nullptr, nullptr), nullptr);

    // The owner is a window long; owners never form a cycle.
    EXPECT_EQ(GetWindowLongPtrW(t.Popup, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(t.Frame));
    // A1 lies inside Frame, so Frame would end up owning itself. The call answers 0 and the error
    // code tells this from an old owner of 0.
    EXPECT_EQ(SetWindowLongPtrW(t.Frame, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(t.A1)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The old owner comes back, and 0 leaves the popup without one. TTree's destructor no longer
    // reaches it from here on, hence the separate DestroyWindow at the end.
    EXPECT_EQ(SetWindowLongPtrW(t.Popup, GWLP_HWNDPARENT, 0), reinterpret_cast<LONG_PTR>(t.Frame));
    EXPECT_EQ(GetParent(t.Popup), nullptr);
    DestroyWindow(t.Popup);  // no longer goes with the frame
}

TEST(UserWindows, EnumerationStopsWhenTheCallbackSaysSo) {
    TTree t;
    int calls = 0;
    auto stop = [](HWND, LPARAM lParam) -> BOOL {
        // The lambda captures nothing, so it can be passed as a plain callback, and the counter
        // travels in lParam.
        ++*reinterpret_cast<int*>(lParam);
        return FALSE;
    };
    EXPECT_FALSE(EnumChildWindows(t.Frame, stop, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_FALSE(EnumWindows(stop, reinterpret_cast<LPARAM>(&calls)));
    // One call from each enumeration. Without the early stop there would be three children and
    // three top-level windows to visit.
    EXPECT_EQ(calls, 2);
}

TEST(UserWindows, SetParentMovesTheWindowAndRefusesCycles) {
    TTree t;
    // SetParent returns the parent the window had before.
    EXPECT_EQ(SetParent(t.A1, t.B), t.A);
    EXPECT_EQ(GetParent(t.A1), t.B);
    EXPECT_EQ(GetWindow(t.B, GW_CHILD), t.A1);
    EXPECT_EQ(GetWindow(t.A, GW_CHILD), nullptr);
    // The position numbers stay, now in the new parent's client area.
    POINT p{0, 0};
    ClientToScreen(t.A1, &p);
    // A1 keeps its position 0, 0 but now counts from B, whose left edge is at 100 in a frame at 0,
    // so x becomes 0 + 0 + 100 = 100. Under A it was 0.
    EXPECT_EQ(p.x, 100);

    // A1 was moved under B above, so B below A1 would close a ring. B as its own parent is refused
    // in the same way, and B stays under Frame.
    EXPECT_EQ(SetParent(t.B, t.A1), nullptr);  // its own descendant
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetParent(t.B, t.B), nullptr);
    EXPECT_EQ(GetParent(t.B), t.Frame);
}

// ---- longs

WNDPROC gOriginalProc = nullptr;

// Answers one message itself and hands the others to the saved procedure. gOriginalProc is filled
// from the result of the installing call, so no message may be passed on before that assignment.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 7) return 77;
    return CallWindowProcW(gOriginalProc, hwnd, msg, wParam, lParam);
}

TEST(UserWindows, WindowLongsAndSubclassing) {
    WNDCLASSW wc;
    wc.lpfnWndProc = PlainProc;
    // With 12 extra bytes an 8-byte value fits at offsets 0 to 4 and a 4-byte value at 0 to 8.
    wc.cbWndExtra = 12;
    wc.lpszClassName = u"VlxExtraClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND hwnd = CreateWindowExW(0, u"VlxExtraClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);

    // The setter returns the previous value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 99), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 99);
    struct TExtraCase {
        int Index;
        bool Wide;
        bool Valid;
    };
    // The rows sit on the edges: 4 + 8 = 12 fits and 5 + 8 = 13 does not; 8 + 4 = 12 fits and 9 +
    // 4 = 13 does not. -100 is a negative index that names no window long. Rows may overlap in
    // memory because each reads its value back at once.
    for (const auto& c : {TExtraCase{0, true, true}, TExtraCase{4, true, true}, TExtraCase{5, true, false},
                          TExtraCase{8, false, true}, TExtraCase{9, false, false}, TExtraCase{-100, true, false}}) {
        // Without the reset, an error left by an earlier row would fail a valid one.
        SetLastError(0);
        if (c.Wide) {
            SetWindowLongPtrW(hwnd, c.Index, 0x0102030405060708);
            // The eight bytes differ from one another, so a value cut short or stored in the wrong
            // place would not compare equal.
            EXPECT_EQ(GetWindowLongPtrW(hwnd, c.Index), c.Valid ? 0x0102030405060708 : 0) << c.Index;
        } else {
            SetWindowLongW(hwnd, c.Index, 0x11223344);
            EXPECT_EQ(GetWindowLongW(hwnd, c.Index), c.Valid ? 0x11223344 : 0) << c.Index;
        }
        EXPECT_EQ(GetLastError(), c.Valid ? 0u : ERROR_INVALID_INDEX) << c.Index;
    }
    // Pointers do not fit in 32-bit longs.
    EXPECT_EQ(GetWindowLongW(hwnd, GWLP_WNDPROC), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    gOriginalProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(gOriginalProc, &PlainProc);
    // 77 can come only from the new procedure. The text set next passes through it to the old one,
    // and its length of 25 shows that the default handling still stored it.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 77);
    SetWindowTextW(hwnd, u"through the old procedure");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 25);
    // The window goes first, because a class that still has windows cannot be unregistered.
    DestroyWindow(hwnd);
    UnregisterClassW(u"VlxExtraClass", nullptr);
}

TEST(UserWindows, StyleChangesAreAnnouncedAndMayBeAltered) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50}, WS_POPUP);
    STYLESTRUCT seen{};
    WindowLog().Handlers[{hwnd, WM_STYLECHANGING}] = [](HWND, WPARAM which, LPARAM lParam) -> LRESULT {
        // lParam points at the pending change, so what the handler writes to styleNew is what gets
        // stored.
        auto* ss = reinterpret_cast<STYLESTRUCT*>(lParam);
        if (which == WPARAM(GWL_STYLE)) ss->styleNew &= ~WS_BORDER;  // refused
        return 0;
    };
    WindowLog().Handlers[{hwnd, WM_STYLECHANGED}] = [&seen](HWND, WPARAM which, LPARAM lParam) -> LRESULT {
        if (which == WPARAM(GWL_STYLE)) seen = *reinterpret_cast<STYLESTRUCT*>(lParam);
        return 0;
    };
    // The result is the old style, which holds WS_CLIPSIBLINGS although the window was made with
    // WS_POPUP alone. Of the three flags asked for, the handler strikes out WS_BORDER, so popup
    // and clip-children are stored; clip-siblings goes because it was not asked for.
    EXPECT_EQ(DWORD(SetWindowLongW(hwnd, GWL_STYLE, LONG(WS_POPUP | WS_BORDER | WS_CLIPCHILDREN))),
              WS_POPUP | WS_CLIPSIBLINGS);
    EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_STYLE)), WS_POPUP | WS_CLIPCHILDREN);
    EXPECT_EQ(seen.styleOld, WS_POPUP | WS_CLIPSIBLINGS);
    // The second announcement carries the style after the handler's edit, not the one first
    // requested.
    EXPECT_EQ(seen.styleNew, WS_POPUP | WS_CLIPCHILDREN);
    // The topmost flag belongs to SetWindowPos, not to the extended style.
    SetWindowLongW(hwnd, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)), DWORD(WS_EX_TOOLWINDOW));
    // One handler refers to the local variable seen, so the handlers must be gone before the test
    // returns.
    WindowLog().Handlers.clear();
    DestroyWindow(hwnd);
}

// ---- properties and text

TEST(UserWindows, PropertiesByStringOrAtom) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50}, WS_POPUP);
    // Turns small numbers into handles, so that the stored values can be told apart.
    auto h = [](uintptr_t v) { return reinterpret_cast<HANDLE>(v); };
    EXPECT_TRUE(SetPropW(hwnd, u"VlxProp", h(1)));
    EXPECT_EQ(GetPropW(hwnd, u"VLXPROP"), h(1));
    // A property's string name is held as a global atom, and that atom is an equal key for the
    // same property.
    const ATOM atom = GlobalFindAtomW(u"VlxProp");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOM(atom)), h(1));
    EXPECT_TRUE(SetPropW(hwnd, u"vlxprop", h(2)));  // the same property
    EXPECT_EQ(GetPropW(hwnd, u"VlxProp"), h(2));
    // An integer atom works as a key too and needs no name in the atom table.
    EXPECT_TRUE(SetPropW(hwnd, MAKEINTATOM(500), h(3)));
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOM(500)), h(3));
    EXPECT_EQ(GetPropW(hwnd, u"VlxMissing"), nullptr);

    // RemovePropW hands back the value that was stored, and a later lookup finds nothing.
    EXPECT_EQ(RemovePropW(hwnd, MAKEINTATOM(500)), h(3));
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOM(500)), nullptr);
    EXPECT_TRUE(SetPropW(hwnd, u"VlxLeftOver", h(4)));
    // The property was set twice under the same name, so the value is the second one. The atom
    // check that follows also shows that replacing a value leaves no extra reference behind.
    EXPECT_EQ(RemovePropW(hwnd, u"VlxProp"), h(2));
    EXPECT_EQ(GlobalFindAtomW(u"VlxProp"), 0);  // the name's reference went with it
    DestroyWindow(hwnd);
    EXPECT_EQ(GlobalFindAtomW(u"VlxLeftOver"), 0);  // and with the window
}

TEST(UserWindows, TextGoesThroughMessages) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50}, WS_POPUP);
    // Drops what creation logged, so the count below covers this one SetWindowTextW call.
    WindowLog().Clear();
    EXPECT_TRUE(SetWindowTextW(hwnd, u"Hello world"));
    EXPECT_EQ(WindowLog().Numbers(hwnd, {WM_SETTEXT}).size(), 1u);
    char16_t buffer[6] = u"xxxxx";
    // Six places hold five characters and the terminator, so "Hello world" is cut to "Hello". The
    // length query still reports the full 11.
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"Hello");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 11);
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 0), 0);
    DestroyWindow(hwnd);
}

// ---- life and death

TEST(UserWindows, DestroyingTakesChildrenAndOwnedWindowsInOrder) {
    // Counted before the tree is made and compared once it is gone, so a window that is left
    // behind shows up as a difference.
    const size_t before = LiveWindowCount();
    {
        TTree t;
        // Removes the creation messages; the list compared below then starts with the destruction.
        WindowLog().Clear();
        EXPECT_TRUE(DestroyWindow(t.Frame));
        for (HWND h : {t.Frame, t.A, t.B, t.A1, t.Popup, t.OwnedOverlapped}) EXPECT_FALSE(IsWindow(h));

        std::vector<std::pair<HWND, UINT>> order;
        // With null in place of a window, the log gives the messages of all windows in one
        // sequence, which is what makes the order between windows testable.
        for (const auto& m : WindowLog().Of(nullptr, {WM_DESTROY, WM_NCDESTROY})) order.emplace_back(m.Hwnd, m.Msg);
        // Owned windows first; then WM_DESTROY from the parent down and
        // WM_NCDESTROY from the children up.
        const std::vector<std::pair<HWND, UINT>> expected{{t.OwnedOverlapped, WM_DESTROY},
                                                          {t.OwnedOverlapped, WM_NCDESTROY},
                                                          {t.Popup, WM_DESTROY},
                                                          {t.Popup, WM_NCDESTROY},
                                                          {t.Frame, WM_DESTROY},
                                                          {t.A, WM_DESTROY},
                                                          {t.A1, WM_DESTROY},
                                                          {t.B, WM_DESTROY},
                                                          {t.A1, WM_NCDESTROY},
                                                          {t.A, WM_NCDESTROY},
                                                          {t.B, WM_NCDESTROY},
                                                          {t.Frame, WM_NCDESTROY}};
        // OwnedOverlapped was made after Popup and goes first. In the frame, WM_DESTROY runs
        // Frame, A, A1, B and WM_NCDESTROY runs A1, A, B, Frame.
        EXPECT_EQ(order, expected);
    }
    EXPECT_EQ(LiveWindowCount(), before);
}

TEST(UserWindows, WindowsDestroyedInsideTheirOwnHandlers) {
    const size_t before = LiveWindowCount();
    TTree t;
    auto& log = WindowLog();
    // A child destroys itself while handling a message, then its parent
    // while handling WM_DESTROY; a sibling is destroyed from another
    // child's WM_DESTROY.
    log.Handlers[{t.A1, WM_USER}] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        // The handler keeps running after its window is gone. The handle is already invalid,
        // further messages to it give 0, and the 5 returned must still reach the sender.
        DestroyWindow(hwnd);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 0);
        return 5;
    };
    EXPECT_EQ(SendMessageW(t.A1, WM_USER, 0, 0), 5);
    EXPECT_FALSE(IsWindow(t.A1));
    EXPECT_TRUE(IsWindow(t.A));

    // Plain copies of the handles for the lambda below.
    const HWND frame = t.Frame, a = t.A;
    log.Handlers[{t.B, WM_DESTROY}] = [frame, a](HWND, WPARAM, LPARAM) -> LRESULT {
        DestroyWindow(a);      // a sibling not yet told
        DestroyWindow(frame);  // the parent already going: nothing more happens
        return 0;
    };
    // Clears the recorded messages while the handler set just before stays in place; handlers are
    // removed through Handlers.clear().
    log.Clear();
    // The call starts at B, and B's handler then takes down A and Frame. One call thus ends all
    // three, and B, already on its way out, must not be told again when its parent goes.
    EXPECT_TRUE(DestroyWindow(t.B));
    EXPECT_FALSE(IsWindow(t.B));
    EXPECT_FALSE(IsWindow(t.A));
    EXPECT_FALSE(IsWindow(t.Frame));
    // Each window heard WM_DESTROY and WM_NCDESTROY exactly once.
    for (HWND h : {t.Frame, t.A, t.B}) EXPECT_EQ(log.Numbers(h, {WM_DESTROY, WM_NCDESTROY}).size(), 2u);
    log.Handlers.clear();
    // Popup and OwnedOverlapped are not checked by handle above; the count shows that they went
    // with Frame.
    EXPECT_EQ(LiveWindowCount(), before);
}

TEST(UserWindows, CreationRefusedByTheWindow) {
    const size_t before = LiveWindowCount();
    auto& log = WindowLog();
    struct TCase {
        UINT Msg;
        LRESULT Answer;
    };
    // Creation can be refused by FALSE from WM_NCCREATE or by -1 from WM_CREATE. The -2 is a mark
    // for the handler below, not an answer given to the window layer.
    for (const auto& c : {TCase{WM_NCCREATE, FALSE}, TCase{WM_CREATE, -1}, TCase{WM_CREATE, -2}}) {
        // The handler is keyed by message alone, since the window's handle is not known before it
        // is created.
        log.AnyWindow[c.Msg] = [c](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
            if (c.Answer == -2) {
                DestroyWindow(hwnd);  // destroyed while being made
                // 0 would let creation go on, so the null result must come from the window being
                // gone.
                return 0;
            }
            return c.Answer;
        };
        EXPECT_EQ(MakeTopLevel(RECT{0, 0, 10, 10}), nullptr) << c.Msg;
        log.AnyWindow.clear();
    }
    // None of the three half-made windows may stay behind.
    EXPECT_EQ(LiveWindowCount(), before);
}

TEST(UserWindows, OtherThreadsMayNotChangeAWindow) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 50, 50});
    // Filled on the other thread and checked on this one after the join, so the fields need no
    // lock.
    struct TResult {
        BOOL Destroyed, Moved, Propped;
        HWND Parented;
        DWORD Error;
    } r{};
    std::thread([&] {
        r.Destroyed = DestroyWindow(hwnd);
        // The last error belongs to the calling thread and later calls may change it, so it is
        // read here, straight after the refused call.
        r.Error = GetLastError();
        r.Moved = SetWindowPos(hwnd, nullptr, 5, 5, 5, 5, 0);
        r.Propped = SetPropW(hwnd, u"VlxProp", nullptr);
        r.Parented = SetParent(hwnd, nullptr);
    }).join();
    EXPECT_FALSE(r.Destroyed);
    EXPECT_EQ(r.Error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(r.Moved);
    EXPECT_FALSE(r.Propped);
    EXPECT_EQ(r.Parented, nullptr);
    // The refused calls left the window alive, and its own thread may destroy it.
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST(UserWindows, StaleHandlesAreRefused) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND child = MakeChild(hwnd, RECT{0, 0, 5, 5});
    // The child goes with its parent, which makes two handles that were once valid. The loop adds
    // two values that were not returned by any creation call.
    DestroyWindow(hwnd);
    RECT r;
    POINT p{};
    WINDOWPLACEMENT wp;
    char16_t text[8];
    struct TCall {
        const char* Name;
        bool Failed;
    };
    for (HWND stale :
         {hwnd, child, reinterpret_cast<HWND>(uintptr_t(0x12345)), reinterpret_cast<HWND>(~uintptr_t(0))}) {
        // Each entry runs its call while the table is built and holds true when the call failed in
        // its own way: 0, FALSE or null.
        const TCall calls[] = {
                {"SendMessageW", SendMessageW(stale, WM_USER, 0, 0) == 0},
                {"PostMessageW", !PostMessageW(stale, WM_USER, 0, 0)},
                {"DestroyWindow", !DestroyWindow(stale)},
                {"SetWindowPos", !SetWindowPos(stale, nullptr, 0, 0, 1, 1, 0)},
                {"ShowWindow", !ShowWindow(stale, SW_SHOW)},
                {"GetWindowRect", !GetWindowRect(stale, &r)},
                {"GetClientRect", !GetClientRect(stale, &r)},
                {"ClientToScreen", !ClientToScreen(stale, &p)},
                {"MapWindowPoints", MapWindowPoints(stale, nullptr, &p, 1) == 0},
                {"GetWindowPlacement", !GetWindowPlacement(stale, &wp)},
                {"SetParent", SetParent(stale, nullptr) == nullptr},
                {"GetParent", GetParent(stale) == nullptr},
                {"GetWindow", GetWindow(stale, GW_CHILD) == nullptr},
                {"SetWindowLongPtrW", SetWindowLongPtrW(stale, GWLP_USERDATA, 1) == 0},
                {"SetPropW", !SetPropW(stale, u"x", nullptr)},
                {"SetWindowTextW", !SetWindowTextW(stale, u"x")},
                {"GetWindowTextW", GetWindowTextW(stale, text, 8) == 0},
                {"GetClassNameW", GetClassNameW(stale, text, 8) == 0},
                {"IsWindowVisible", !IsWindowVisible(stale)},
        };
        for (const auto& c : calls) EXPECT_TRUE(c.Failed) << c.Name;
        // SendMessageW may return 0 as a normal answer, so the error code, cleared first, is what
        // identifies the stale handle.
        SetLastError(0);
        SendMessageW(stale, WM_USER, 0, 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    // Posted messages for a window that goes are dropped, never delivered.
    HWND again = MakeTopLevel(RECT{0, 0, 10, 10});
    // The message waits in the queue while its window is destroyed. The log is cleared before
    // pumping, so an entry found afterwards could come only from a late delivery.
    PostMessageW(again, WM_USER + 3, 0, 0);
    DestroyWindow(again);
    WindowLog().Clear();
    platform::headless::PumpUntilIdle();
    EXPECT_TRUE(WindowLog().Numbers(again, {WM_USER + 3}).empty());
}

}  // namespace
}  // namespace vlx::testing
