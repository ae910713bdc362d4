// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

ATOM GlobalAddAtomW(LPCWSTR) { return {}; }
ATOM GlobalFindAtomW(LPCWSTR) { return {}; }
ATOM GlobalDeleteAtom(ATOM) { return {}; }
UINT GlobalGetAtomNameW(ATOM, LPWSTR, int) { return {}; }
ATOM AddAtomW(LPCWSTR) { return {}; }
ATOM FindAtomW(LPCWSTR) { return {}; }
ATOM DeleteAtom(ATOM) { return {}; }
UINT GetAtomNameW(ATOM, LPWSTR, int) { return {}; }
UINT RegisterWindowMessageW(LPCWSTR) { return {}; }
