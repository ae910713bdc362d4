#pragma once
// List boxes in the interface's colours. TListBoxEx replaces the system's
// vertical scroll bar by a TScrollBarEx that stands over the list's right
// inner edge (a sibling of the list, so the list paints as always) and
// follows the list's top index on every paint. TNonFlickListBox, for
// owner-drawn lists that repaint often, erases only the area below the
// items.

#include <cstdint>

#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/std_controls.h"

namespace vlx {

class TListBoxEx : public TListBox {
public:
    explicit TListBoxEx(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // More items than whole rows fit.
    bool NeedsScrollBar();
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    void ScrollBarChanged(TObject* sender);

    TScrollBarEx* ScrollBar = nullptr;  // owned

private:
    void PlaceScrollBar();
};

// BackColor: 0x80000000 the system window colour, 0xFF000000 the
// background of the current colour mode, else the colour itself.
inline constexpr COLORREF kListBackWindow = 0x80000000;
inline constexpr COLORREF kListBackScheme = 0xFF000000;

class TNonFlickListBox : public TListBoxEx {
public:
    explicit TNonFlickListBox(TComponent* owner) : TListBoxEx(owner) {}

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void WndProc(TMessage& message) override;
    COLORREF BackgroundColour() const;

    COLORREF BackColor = kListBackWindow;
};

}  // namespace vlx
