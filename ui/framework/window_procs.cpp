/*
 * Routes the messages of many windows through one window procedure to bound methods.
 * BindWindowProc takes a record from the pool and AttachWindowProc maps a window to it;
 * BoundWindowEntry then looks the record up for each message and CallBoundWindowProc runs its
 * method. ReleaseWindowProc undoes both steps. The pool is shared by all of them without a lock,
 * so calls must not overlap across threads.
 */
#include "ui/framework/window_procs.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/unicode.h"
#include "platform/locale/mapping.h"

namespace vlx {

struct TBoundWindowProc {
    TWindowMethod Method;
    bool InUse = false;
};

namespace {

// All owns the records and never shrinks, so a record's address stays valid after its release.
// Free and Windows only point into it.
struct TProcPool {
    std::vector<std::unique_ptr<TBoundWindowProc>> All;
    std::vector<TBoundWindowProc*> Free;
    std::unordered_map<HWND, TBoundWindowProc*> Windows;
    int32_t InUse = 0;
};

TProcPool& Pool() {
    static TProcPool pool;
    return pool;
}

}  // namespace

TBoundWindowProc* BindWindowProc(TWindowMethod method) {
    TProcPool& pool = Pool();
    TBoundWindowProc* proc;
    if (pool.Free.empty()) {
        pool.All.push_back(std::make_unique<TBoundWindowProc>());
        proc = pool.All.back().get();
    } else {
        proc = pool.Free.back();
        pool.Free.pop_back();
    }
    proc->Method = std::move(method);
    proc->InUse = true;
    ++pool.InUse;
    return proc;
}

void ReleaseWindowProc(TBoundWindowProc* proc) {
    // A second release must stop here, or the record would enter Free twice and be handed to two
    // owners.
    if (!proc || !proc->InUse) return;
    TProcPool& pool = Pool();
    // One record can serve several windows, so the whole map is searched.
    for (auto it = pool.Windows.begin(); it != pool.Windows.end();) {
        if (it->second == proc) {
            if (IsWindow(it->first)) SetWindowLongPtrW(it->first, GWLP_WNDPROC, LONG_PTR(&DefWindowProcW));
            it = pool.Windows.erase(it);
        } else {
            ++it;
        }
    }
    // Drops the callable now, along with whatever it captured, instead of at the next reuse.
    proc->Method = nullptr;
    proc->InUse = false;
    --pool.InUse;
    pool.Free.push_back(proc);
}

void AttachWindowProc(HWND hwnd, TBoundWindowProc* proc) {
    TProcPool& pool = Pool();
    if (!proc) {
        // The window keeps BoundWindowEntry, which finds no record from now on and falls back to
        // DefWindowProcW.
        pool.Windows.erase(hwnd);
        return;
    }
    // Mapped before the procedure is installed, so the first message already finds its record.
    pool.Windows[hwnd] = proc;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(&BoundWindowEntry));
}

TBoundWindowProc* AttachedWindowProc(HWND hwnd) {
    TProcPool& pool = Pool();
    auto it = pool.Windows.find(hwnd);
    return it == pool.Windows.end() ? nullptr : it->second;
}

LRESULT CallBoundWindowProc(TBoundWindowProc* proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc || !proc->InUse || !proc->Method) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // The method may release its own record (a control freed by its own
    // message): call a copy of the callable.
    TWindowMethod method = proc->Method;
    method(message);
    return message.Result;
}

LRESULT BoundWindowEntry(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TBoundWindowProc* proc = AttachedWindowProc(hwnd);
    LRESULT result = CallBoundWindowProc(proc, hwnd, msg, wParam, lParam);
    // The last message a window gets, so the entry goes only after the method has seen it. Windows
    // may reuse the handle value later.
    if (msg == WM_NCDESTROY) Pool().Windows.erase(hwnd);
    return result;
}

int32_t BoundWindowProcCount() { return Pool().InUse; }

TShiftState ShiftStateFromKeys(WPARAM keyFlags) {
    TShiftState shift = 0;
    if (keyFlags & MK_SHIFT) shift |= ssShift;
    // The MK_ flags carry no Alt; a negative key state means the key is down.
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (keyFlags & MK_CONTROL) shift |= ssCtrl;
    if (keyFlags & MK_LBUTTON) shift |= ssLeft;
    if (keyFlags & MK_RBUTTON) shift |= ssRight;
    if (keyFlags & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

TShiftState ShiftStateFromKeyData(LPARAM keyData) {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (keyData & (LPARAM(1) << 29)) shift |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    return shift;
}

namespace {

char16_t Folded(char16_t c) {
    char16_t buffer[1] = {c};
    CharUpperBuffW(buffer, 1);
    return buffer[0];
}

}  // namespace

// In "A && &B" the pair is skipped and B is the accelerator. A single "&" at the very end marks
// nothing.
bool IsMnemonicKey(char16_t key, std::u16string_view caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;  // a literal ampersand
            continue;
        }
        return Folded(caption[i + 1]) == Folded(key);
    }
    return false;
}

bool IsMnemonicKey(char16_t key, std::string_view caption) { return IsMnemonicKey(key, Utf8ToUtf16(caption)); }

}  // namespace vlx
