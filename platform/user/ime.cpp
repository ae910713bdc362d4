// Input methods: the input context of the calling thread, the composition
// messages the desktop's input method causes, and their default handling.

#include "platform/user/ime.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// One input context per thread, shared by its windows.
struct TInputContext {
    std::u16string Composition;
    // In UTF-16 units, from 0 to the length of Composition; reset to 0 wherever Composition is
    // replaced by nothing at the start or end.
    int Cursor = 0;
    std::u16string Result;  // the last committed text, until the next composition
    bool Composing = false;
    HWND Target = nullptr;  // the window the composition happens in
    // Outlives a single composition: ending one leaves it as ImmSetCompositionWindow last stored
    // it.
    COMPOSITIONFORM Form{};
};
thread_local TInputContext tContext;

// The handle is the address of the thread's own context, so ContextOf turns down nullptr as well
// as a handle obtained on another thread.
HIMC ThreadContext() { return reinterpret_cast<HIMC>(&tContext); }
TInputContext* ContextOf(HIMC context) { return context && context == ThreadContext() ? &tContext : nullptr; }

// At most kMaxCompositionLength units, never half a surrogate pair.
std::u16string_view Bounded(std::u16string_view text) {
    if (text.size() <= kMaxCompositionLength) return text;
    size_t n = kMaxCompositionLength;
    // If the last unit kept is a high surrogate, its partner was cut off, so it goes too and 4095
    // units remain.
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return text.substr(0, n);
}

// A running composition stays with its window while that window exists, even if the focus moves.
// Otherwise the focus window is taken, then the active one.
HWND TargetWindow() {
    if (tContext.Composing && WindowOf(tContext.Target)) return tContext.Target;
    HWND hwnd = FocusWindow();
    if (!hwnd) hwnd = GetActiveWindow();
    return WindowOf(hwnd) ? hwnd : nullptr;
}

// The window of the composition, told that a composition starts when it
// did not know yet; nullptr when no window can take it.
HWND BeginComposition() {
    HWND target = TargetWindow();
    if (!target) {
        tContext.Composing = false;
        tContext.Composition.clear();
        return nullptr;
    }
    if (!tContext.Composing || tContext.Target != target) {
        // The state is complete before the message goes out, so a handler that queries the context
        // finds a fresh, empty composition.
        tContext.Composing = true;
        tContext.Target = target;
        tContext.Composition.clear();
        tContext.Cursor = 0;
        SendMessageW(target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    // Looked up again because the handler may have destroyed the window.
    return WindowOf(target) ? target : nullptr;
}

void EndComposition(HWND target) {
    // Cleared before the message, so nothing here overwrites a composition the handler starts.
    // Result is left alone and can still be read afterwards.
    tContext.Composing = false;
    tContext.Target = nullptr;
    tContext.Composition.clear();
    tContext.Cursor = 0;
    if (WindowOf(target)) SendMessageW(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

// The text must not be empty, since its first unit is sent as wParam; both callers check that.
// Without a running composition the window still gets the full sequence of start, result and end.
void Commit(std::u16string_view text) {
    HWND target = BeginComposition();
    if (!target) return;
    tContext.Result.assign(text);
    tContext.Composition.clear();
    tContext.Cursor = 0;
    SendMessageW(target, WM_IME_COMPOSITION, text.front(), LPARAM(GCS_RESULTSTR));
    EndComposition(target);
}

void Cancel() {
    if (!tContext.Composing) return;
    HWND target = tContext.Target;
    tContext.Composition.clear();
    tContext.Cursor = 0;
    // An lParam without any GCS bits tells the window that the composition string is gone and that
    // no result follows.
    if (WindowOf(target)) SendMessageW(target, WM_IME_COMPOSITION, 0, 0);
    EndComposition(target);
}

}  // namespace

namespace vlx::platform::user {

void InjectComposition(std::u16string_view text, int cursor) {
    text = Bounded(text);
    // An empty text matters only while composing: it empties the string but leaves the composition
    // open.
    if (!tContext.Composing && text.empty()) return;
    HWND target = BeginComposition();
    if (!target) return;
    tContext.Composition.assign(text);
    tContext.Cursor = std::clamp(cursor, 0, int(text.size()));
    // Drops the previous result, so that it cannot be read as belonging to this composition.
    tContext.Result.clear();
    SendMessageW(target, WM_IME_COMPOSITION, text.empty() ? 0 : text.back(), LPARAM(GCS_COMPSTR | GCS_CURSORPOS));
}

void InjectCompositionCommit(std::u16string_view text) {
    text = Bounded(text);
    if (text.empty()) {
        Cancel();  // nothing committed: the composition ends without a result
        return;
    }
    Commit(text);
}

void InjectCompositionCancel() { Cancel(); }

bool CompositionPosition(POINT& screen) {
    HWND target = TargetWindow();
    if (!target) return false;
    POINT p{};
    // Any of these styles means that the program placed the composition window; with CFS_DEFAULT
    // the caret decides. Both positions are in client coordinates and are converted below.
    if (tContext.Form.dwStyle & (CFS_POINT | CFS_FORCE_POSITION | CFS_RECT))
        p = tContext.Form.ptCurrentPos;
    else
        GetCaretPos(&p);
    ClientToScreen(target, &p);
    screen = p;
    return true;
}

// A result reaches a window that does not handle it itself in two steps: each unit is posted as
// WM_IME_CHAR, and each of those comes back here to be posted as WM_CHAR. Two committed characters
// of one unit each thus become two WM_CHAR messages, in order.
LRESULT DefImeMessage(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_IME_CHAR) {
        PostMessageW(window.Handle, WM_CHAR, wParam, lParam);
        return 0;
    }
    if (msg == WM_IME_COMPOSITION && (DWORD(lParam) & GCS_RESULTSTR)) {
        // Copied first: the window may start a new composition meanwhile.
        const std::u16string result = tContext.Result;
        for (char16_t c : result) PostMessageW(window.Handle, WM_IME_CHAR, c, 1);
    }
    return 0;
}

}  // namespace vlx::platform::user

HIMC ImmGetContext(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    if (!window || window->ThreadId != GetCurrentThreadId()) return nullptr;
    return ThreadContext();
}

BOOL ImmReleaseContext(HWND, HIMC context) { return ContextOf(context) ? TRUE : FALSE; }

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
    if (!ContextOf(context) || action != NI_COMPOSITIONSTR) return FALSE;
    if (index == CPS_CANCEL) {
        // The desktop's input method is told as well, so that it drops its own side of the
        // composition.
        if (tContext.Composing) display::Display().CompositionCancelled();
        Cancel();
        return TRUE;
    }
    if (index == CPS_COMPLETE) {
        // Having nothing to complete counts as success.
        if (!tContext.Composing) return TRUE;
        display::Display().CompositionCancelled();
        // A copy, because Commit takes a view and clears tContext.Composition while it works.
        const std::u16string text = tContext.Composition;
        if (text.empty())
            Cancel();
        else
            Commit(text);
        return TRUE;
    }
    return FALSE;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes) {
    TInputContext* c = ContextOf(context);
    if (!c) return IMM_ERROR_GENERAL;
    const std::u16string* text = nullptr;
    switch (index) {
        case GCS_COMPSTR: text = &c->Composition; break;
        case GCS_RESULTSTR: text = &c->Result; break;
        // An offset in UTF-16 units, unlike the strings, whose sizes are in bytes.
        case GCS_CURSORPOS: return c->Cursor;
        default: return IMM_ERROR_NODATA;
    }
    const size_t bytes = text->size() * sizeof(char16_t);
    if (!buffer || bufferBytes == 0) return LONG(bytes);
    // Only whole units are copied and no terminator is added: "abc" into a 5-byte buffer copies 2
    // units and answers 4.
    const size_t units = std::min(text->size(), size_t(bufferBytes) / sizeof(char16_t));
    std::memcpy(buffer, text->data(), units * sizeof(char16_t));
    return LONG(units * sizeof(char16_t));
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
    TInputContext* c = ContextOf(context);
    if (!c || !form) return FALSE;
    c->Form = *form;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form) {
    TInputContext* c = ContextOf(context);
    if (!c || !form) return FALSE;
    *form = c->Form;
    return TRUE;
}
