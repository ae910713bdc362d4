// The layout list over the system's keyboard functions.

#include "foundation/keyboard_layouts.h"

#include <algorithm>

#include "platform/locale/codepages.h"
#include "platform/locale/localeinfo.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// Only the low word counts, so two layouts of one language compare equal: 0xF0020409 and
// 0x04090409 both give 0x0409.
int32_t LanguageOf(HKL layout) { return int32_t(reinterpret_cast<uintptr_t>(layout) & 0xFFFF); }

// The ANSI code page of a language; 1252 when the locale does not say.
UINT AnsiCodePageOf(int32_t language) {
    WCHAR buffer[8] = {};
    if (GetLocaleInfoW(LCID(language), LOCALE_IDEFAULTANSICODEPAGE, buffer, 8) <= 0) return 1252;
    UINT cp = 0;
    // The locale answers with decimal text, so "1250" is built up digit by digit as 1, 12, 125,
    // 1250.
    for (const WCHAR* p = buffer; *p >= u'0' && *p <= u'9'; ++p) cp = cp * 10 + UINT(*p - u'0');
    // Unicode-only locales report code page 0, which also falls back to 1252.
    return cp ? cp : 1252;
}

}  // namespace

std::function<bool(HKL& source, HKL& target)> ChooseKeyboardLayoutsHook;

void TLayoutManager::Load() {
    const int n = GetKeyboardLayoutList(0, nullptr);
    Layouts.assign(size_t(std::max(n, 0)), nullptr);
    // The second call may return fewer layouts than the first announced; resizing to its result
    // drops the unfilled null entries.
    if (n > 0) Layouts.resize(size_t(std::max(GetKeyboardLayoutList(n, Layouts.data()), 0)));
    // Thread 0 means the calling thread, so the result depends on which thread loads the list.
    Current = std::max(IndexOf(GetKeyboardLayout(0)), 0);
}

HKL TLayoutManager::Layout(int32_t i) const { return i >= 0 && i < Count() ? Layouts[size_t(i)] : nullptr; }

int32_t TLayoutManager::IndexOf(HKL layout) const {
    const auto it = std::find(Layouts.begin(), Layouts.end(), layout);
    return it == Layouts.end() ? -1 : int32_t(it - Layouts.begin());
}

int32_t TLayoutManager::IndexOfLanguage(int32_t language) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (LanguageOf(Layouts[size_t(i)]) == (language & 0xFFFF)) return i;
    return Current;
}

char16_t TLayoutManager::CharInLayout(char16_t c, HKL a, HKL b) {
    // The low byte is the virtual key and the high byte the shift state; -1 means that no key
    // types c.
    const SHORT scan = VkKeyScanExW(c, a);
    if (scan == -1) return c;
    BYTE keys[256] = {};
    if (scan & 0x100) keys[VK_SHIFT] = 0x80;
    WORD produced = 0;
    const int n = ToAsciiEx(UINT(scan & 0xFF), 0, keys, &produced, 0, b);
    // A dead key must not wait for the next key press of the user.
    if (n < 0) platform::user::ClearDeadKey();
    if (n == 0) return c;
    // The bytes are in the ANSI code page of b's language, first byte low, hence the conversion to
    // UTF-16 below.
    const char bytes[2] = {char(produced & 0xFF), char(produced >> 8)};
    WCHAR out[2] = {};
    const int m = MultiByteToWideChar(AnsiCodePageOf(LanguageOf(b)), MB_PRECOMPOSED, bytes, n == 2 ? 2 : 1, out, 2);
    return m >= 1 && out[0] ? char16_t(out[0]) : c;
}

TLayoutManager& LayoutManager() {
    static TLayoutManager manager;
    return manager;
}

UINT CurrentLayoutCodePage() { return AnsiCodePageOf(LanguageOf(GetKeyboardLayout(0))); }

bool ChooseKeyboardLayouts(HKL& source, HKL& target) {
    // Calling an empty std::function would throw, so the hook is tested first.
    return ChooseKeyboardLayoutsHook ? ChooseKeyboardLayoutsHook(source, target) : false;
}

}  // namespace vlx
