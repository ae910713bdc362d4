#pragma once
// The keyboard layouts installed in the system, in the system's order, with
// the index of the active one; and the mapping of a character typed on one
// layout to the character the same key types on another, which the
// keyboard-layout conversion of text uses. The choice of the two layouts
// that the user confirms in a dialog is reached through a hook.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx {

class TLayoutManager {
public:
    // Reads the installed layouts again; the current index is that of the
    // active layout (0 when it is not in the list).
    void Load();
    int32_t Count() const { return int32_t(Layouts.size()); }
    // The layout at i; none outside the list.
    HKL Layout(int32_t i) const;
    int32_t CurrentIndex() const { return Current; }
    // The index of the layout, -1 when it is not in the list.
    int32_t IndexOf(HKL layout) const;
    // The last layout whose language (low 16 bits) is language; else the
    // current index.
    int32_t IndexOfLanguage(int32_t language) const;
    // The character that the key typing c on layout a types on layout b
    // (with Shift when a needs it); c itself when a has no key for it or the
    // key types nothing on b.
    static char16_t CharInLayout(char16_t c, HKL a, HKL b);

private:
    std::vector<HKL> Layouts;
    int32_t Current = 0;
};

// The program's layout manager.
TLayoutManager& LayoutManager();

// The ANSI code page of the active layout's language.
UINT CurrentLayoutCodePage();

// The "Convert Between Keyboard Layouts" dialog: source and target come in
// as proposed and go out as chosen; true on OK. The dialog subsystem sets
// the hook; tests set it to answer. While it is not set, the answer is
// Cancel (false) and nothing changes.
extern std::function<bool(HKL& source, HKL& target)> ChooseKeyboardLayoutsHook;
bool ChooseKeyboardLayouts(HKL& source, HKL& target);

}  // namespace vlx
