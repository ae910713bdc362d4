// Window classes: registered by name, found by name or atom.

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

struct TClassTable {
    std::vector<std::shared_ptr<TWindowClass>> Classes;
};

TClassTable& Table() {
    static TClassTable table;
    return table;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<TWindowClass> FindClass(LPCWSTR nameOrAtom) {
    if (!nameOrAtom) return nullptr;
    auto& classes = Table().Classes;
    if (IS_INTRESOURCE(nameOrAtom)) {
        const auto atom = ATOM(reinterpret_cast<uintptr_t>(nameOrAtom));
        for (auto& c : classes)
            if (c->Atom == atom) return c;
        return nullptr;
    }
    const std::u16string_view name(nameOrAtom);
    for (auto& c : classes)
        if (SameName(c->Name, name)) return c;
    return nullptr;
}

}  // namespace vlx::platform::user

using namespace vlx::platform::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<TWindowClass>();
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        c->Atom = ATOM(reinterpret_cast<uintptr_t>(wc->lpszClassName));
    } else {
        c->Name = wc->lpszClassName;
        c->Atom = GlobalAddAtomW(wc->lpszClassName);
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
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->MenuName = wc->lpszMenuName;
    c->Extra.assign(size_t(wc->cbClsExtra), 0);
    const ATOM atom = c->Atom ? c->Atom : ATOM(0xC000 + Table().Classes.size());
    c->Atom = atom;
    Table().Classes.push_back(std::move(c));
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
    auto& classes = Table().Classes;
    classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR, WNDCLASSW*) { return {}; }
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR, WNDCLASSEXW*) { return {}; }
int GetClassNameW(HWND, LPWSTR, int) { return {}; }
ULONG_PTR GetClassLongPtrW(HWND, int) { return {}; }
ULONG_PTR SetClassLongPtrW(HWND, int, LONG_PTR) { return {}; }
