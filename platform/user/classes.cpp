// Window classes: registered by name, found by name or atom.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/kernel/errors.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_defs.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// The global control classes answer to fixed atoms, below the range of
// the atom table, under their names in any case.
struct TSystemClassName {
    // Must be upper case, since SystemClassAtom compares it with a folded name.
    const char16_t* Name;
    ATOM Atom;
};
constexpr TSystemClassName kSystemClassNames[] = {
        {u"BUTTON", kButtonClassAtom},   {u"EDIT", kEditClassAtom},           {u"STATIC", kStaticClassAtom},
        {u"LISTBOX", kListBoxClassAtom}, {u"SCROLLBAR", kScrollBarClassAtom}, {u"COMBOBOX", kComboBoxClassAtom},
        {u"#32770", kDialogClassAtom},
};

ATOM SystemClassAtom(std::u16string_view name) {
    // Folding keeps the length and the longest name in the table has 9 characters, so a longer
    // name is turned away without the work of folding it.
    if (name.size() > 16) return 0;
    const std::u16string folded = FoldedName(name);
    for (const auto& entry : kSystemClassNames)
        if (folded == entry.Name) return entry.Atom;
    return 0;
}

// Classes are registered and looked up mostly on the user-interface thread,
// but a worker thread may make its own windows too.
struct TClassTable {
    // Guards the list, not the fields of the classes in it. Since the classes are shared pointers,
    // one that was found outlives its removal from the list for as long as the finder holds it.
    std::mutex Lock;
    std::vector<std::shared_ptr<TWindowClass>> Classes;
};

TClassTable& Table() {
    static TClassTable table;
    return table;
}

// The atom of a class name without touching the thread's last error; 0 when
// the name was never added.
ATOM AtomOfName(LPCWSTR nameOrAtom) {
    // An integer atom is taken as it stands, without asking whether such a class exists; FindClass
    // finds that out.
    if (IS_INTRESOURCE(nameOrAtom)) return ATOM(reinterpret_cast<uintptr_t>(nameOrAtom));
    // The fixed names come before the atom table, so a control's name leads to its fixed atom even
    // if the same name was also added as a string atom.
    if (const ATOM system = SystemClassAtom(nameOrAtom)) return system;
    // A miss in the atom table sets ERROR_FILE_NOT_FOUND, which would otherwise show through a
    // call like RegisterClassExW, where an unknown name is the normal case.
    const DWORD saved = GetLastError();
    const ATOM atom = GlobalFindAtomW(nameOrAtom);
    SetLastError(saved);
    return atom;
}

std::shared_ptr<TWindowClass> ClassOfWindow(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    if (!window || !window->Class) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window->Class;
}

// The order of the tests matters: the subtraction runs only once index is known to be within the
// size, so it cannot wrap. With 16 extra bytes and a width of 8, index 8 fits and index 9, with 7
// bytes left, does not.
bool ExtraIndexValid(const std::vector<uint8_t>& extra, int index, size_t width) {
    return index >= 0 && size_t(index) <= extra.size() && extra.size() - size_t(index) >= width;
}

}  // namespace

// Leaves the last error to the callers, which each give a null result their own meaning. The name
// is turned into an atom before the class lock is taken, so the atom table's lock is not nested in
// it.
std::shared_ptr<TWindowClass> FindClass(LPCWSTR nameOrAtom) {
    if (!nameOrAtom) return nullptr;
    const ATOM atom = AtomOfName(nameOrAtom);
    if (!atom) return nullptr;
    auto& table = Table();
    std::lock_guard lock(table.Lock);
    for (auto& c : table.Classes)
        if (c->Atom == atom) return c;
    return nullptr;
}

// Registers under the given atom rather than the name, so no string atom is made for it. The name
// is filled in afterwards for GetClassNameW to report. Gives 0 when the atom already has a class.
ATOM RegisterSystemClass(ATOM atom, const WNDCLASSEXW& wc) {
    WNDCLASSEXW byAtom = wc;
    byAtom.lpszClassName = MAKEINTATOM(atom);
    if (!RegisterClassExW(&byAtom)) return 0;
    auto c = FindClass(MAKEINTATOM(atom));
    if (c && wc.lpszClassName && !IS_INTRESOURCE(wc.lpszClassName)) c->Name = wc.lpszClassName;
    return atom;
}

}  // namespace vlx::platform::user

using namespace vlx::platform::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Checked before the atom is added, so a refused duplicate takes no reference to the name.
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<TWindowClass>();
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        c->Atom = ATOM(reinterpret_cast<uintptr_t>(wc->lpszClassName));
    } else {
        c->Name = wc->lpszClassName;
        // This reference belongs to the class and is given back by UnregisterClassW; a class
        // registered by integer atom has none.
        c->Atom = GlobalAddAtomW(wc->lpszClassName);
    }
    // GlobalAddAtomW gives 0 for an empty name, one over 255 characters or a full table; here they
    // all become the same error.
    if (!c->Atom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    c->Style = wc->style;
    c->Proc = wc->lpfnWndProc;
    c->ClsExtra = wc->cbClsExtra;
    c->WndExtra = wc->cbWndExtra;
    c->Instance = wc->hInstance;
    c->Icon = wc->hIcon;
    c->IconSm = wc->hIconSm;
    c->Cursor = wc->hCursor;
    c->Background = wc->hbrBackground;
    // At most one of MenuId and MenuName is set. The readers look at MenuId first, then at the
    // name, and report null when there is neither.
    if (wc->lpszMenuName && IS_INTRESOURCE(wc->lpszMenuName))
        c->MenuId = reinterpret_cast<uintptr_t>(wc->lpszMenuName);
    else if (wc->lpszMenuName)
        c->MenuName = wc->lpszMenuName;
    c->Extra.assign(size_t(wc->cbClsExtra), 0);
    // Read now, because c is empty once it has been moved into the list.
    const ATOM atom = c->Atom;
    auto& table = Table();
    std::lock_guard lock(table.Lock);
    table.Classes.push_back(std::move(c));
    return atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// The instance plays no part in the search, as classes are kept for the whole program. The local
// pointer keeps the class alive after it leaves the list, so its name and atom can still be read
// below.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    auto c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->WindowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    {
        auto& table = Table();
        std::lock_guard lock(table.Lock);
        auto& classes = table.Classes;
        classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
    }
    // Gives back the reference RegisterClassExW took. For a system class, which has a name but a
    // fixed atom below 0xC000, the call changes nothing.
    if (!c->Name.empty()) GlobalDeleteAtom(c->Atom);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    // The initialiser runs RegisterControlClasses once, on the first query and before the search
    // below; another thread arriving meanwhile waits for it to end.
    static const bool controls = (RegisterControlClasses(), true);
    (void)controls;
    auto c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    wc->style = c->Style;
    wc->lpfnWndProc = c->Proc;
    wc->cbClsExtra = c->ClsExtra;
    wc->cbWndExtra = c->WndExtra;
    wc->hInstance = c->Instance;
    wc->hIcon = c->Icon;
    wc->hIconSm = c->IconSm;
    wc->hCursor = c->Cursor;
    wc->hbrBackground = c->Background;
    // A menu name is lent, not copied: the pointer leads into the class and holds only while the
    // class and its MenuName stay as they are.
    wc->lpszMenuName = c->MenuId ? MAKEINTRESOURCEW(c->MenuId) : c->MenuName.empty() ? nullptr : c->MenuName.c_str();
    // The name the caller gave stays valid as long as its own string.
    wc->lpszClassName = className;
    return BOOL(c->Atom);
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc) {
    // Has to be tested here, since GetClassInfoExW is handed the local structure and would not
    // notice a null from the caller.
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXW ex;
    const BOOL atom = GetClassInfoExW(instance, className, &ex);
    if (!atom) return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
    auto c = ClassOfWindow(hwnd);
    if (!c) return 0;
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A class registered by atom alone has no name of its own, so the atom's text serves, such as
    // "#1234" for integer atom 1234.
    if (c->Name.empty()) return int(GlobalGetAtomNameW(c->Atom, buffer, size));
    const size_t n = std::min(c->Name.size(), size_t(size) - 1);
    std::copy_n(c->Name.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

// The named indexes are negative; zero and above are byte offsets into the class's extra bytes. A
// result of 0 may be a stored value as well as a failure.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    auto c = ClassOfWindow(hwnd);
    if (!c) return 0;
    switch (index) {
        case GCL_STYLE: return c->Style;
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->Proc);
        case GCL_CBWNDEXTRA: return ULONG_PTR(c->WndExtra);
        case GCL_CBCLSEXTRA: return ULONG_PTR(c->ClsExtra);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->Icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->IconSm);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->Cursor);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->Background);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c->Instance);
        case GCLP_MENUNAME:
            return c->MenuId ? c->MenuId : c->MenuName.empty() ? 0 : reinterpret_cast<ULONG_PTR>(c->MenuName.c_str());
        case GCW_ATOM: return c->Atom;
        default: break;
    }
    if (!ExtraIndexValid(c->Extra, index, sizeof(ULONG_PTR))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ULONG_PTR value;
    // Copied bytewise because the offset need not be a multiple of the value's size.
    std::memcpy(&value, c->Extra.data() + index, sizeof value);
    return value;
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto c = ClassOfWindow(hwnd);
    if (!c) return 0;
    // Stores the new value and returns the old one for pointer and integer fields alike, by
    // casting to the field's own type.
    auto swap = [value](auto& field) {
        const ULONG_PTR old = (ULONG_PTR)(field);
        field = (std::remove_reference_t<decltype(field)>)(value);
        return old;
    };
    switch (index) {
        case GCL_STYLE: return swap(c->Style);
        case GCLP_WNDPROC: return swap(c->Proc);  // windows made from now on
        case GCL_CBWNDEXTRA:
            // The same limit as at registration; leaving the switch leads to ERROR_INVALID_INDEX
            // with the field unchanged.
            if (value < 0 || value > 40000) break;
            return swap(c->WndExtra);
        case GCLP_HICON: return swap(c->Icon);
        case GCLP_HICONSM: return swap(c->IconSm);
        case GCLP_HCURSOR: return swap(c->Cursor);
        case GCLP_HBRBACKGROUND: return swap(c->Background);
        case GCLP_HMODULE: return swap(c->Instance);
        default:
            if (index < 0) break;
            if (!ExtraIndexValid(c->Extra, index, sizeof(ULONG_PTR))) break;
            ULONG_PTR old;
            std::memcpy(&old, c->Extra.data() + index, sizeof old);
            std::memcpy(c->Extra.data() + index, &value, sizeof value);
            return old;
    }
    // The atom, the menu name and the size of the class's own bytes stay as registered.
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}
