#pragma once
// Controls that paint on a canvas: TGraphicControl (window-less, painted by
// its parent) and TCustomControl (windowed, painting itself), the control
// canvas that takes its device context from the control on demand and gives
// it back after every message, and THintWindow, the popup that shows hints.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.h"
#include "ui/framework/controls.h"

namespace vlx {

class TControlCanvas final : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;

    void CreateHandle() override;
    // Gives the device context back to its window.
    void FreeHandle();
    void SetControl(TControl* control);

    TControl* Control = nullptr;
    HDC DeviceContext = nullptr;
    HWND Window = nullptr;
};

// Gives back the device contexts of every control canvas (after every
// window message and when a window is destroyed).
void FreeDeviceContexts();
// How many control canvases hold a device context now.
int32_t HeldDeviceContextCount();

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    virtual void Paint() {}
    void WMPaint(TMessage& m);

    TControlCanvas* Canvas = nullptr;
};

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    virtual void Paint() {}
    void PaintWindow(HDC dc) override;
    void WMPaint(TMessage& m);

    TControlCanvas* Canvas = nullptr;
};

// The inset of a hint's text from its border, and twice that.
int32_t HintInset();
int32_t HintMargin();

class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    // Shows text in rect (screen coordinates), moved onto the monitor.
    virtual void ActivateHint(RECT rect, std::string_view text);
    // The rectangle the text needs, wrapped to maxWidth, with the margins.
    virtual RECT CalcHintRect(int32_t maxWidth, std::string_view text);
    // Whether the message hides a shown hint.
    virtual bool IsHintMsg(const TMessage& m) const;
    void ReleaseHandle() { DestroyHandle(); }

    void WMNCHitTest(TMessage& m);
};

// The text with a space inserted wherever a word is wider than maxWidth, so
// that wrapping breaks it there; a character wider than maxWidth on its own
// stands alone. measure gives the width of a piece of text.
template <class Measure>
std::u16string BreakLongWords(std::u16string_view text, int32_t maxWidth, Measure&& measure) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    size_t runStart = 0;  // in out
    for (char16_t c : text) {
        if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t') {
            out.push_back(c);
            runStart = out.size();
            continue;
        }
        out.push_back(c);
        if (measure(std::u16string_view(out).substr(runStart)) <= maxWidth) continue;
        if (out.size() - runStart == 1) {
            // One character wider than the line: a line of its own.
            out.push_back(u' ');
            runStart = out.size();
        } else {
            out.insert(out.size() - 1, 1, u' ');
            runStart = out.size() - 1;
        }
    }
    return out;
}

}  // namespace vlx
