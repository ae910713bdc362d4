#pragma once
// Simple controls of many forms: panels (a windowed container with bevels
// and a centred caption), images (a window-less picture, centred or
// stretched with smooth resampling), bevels (lines and frames), paint boxes
// (painted by an event) and speed buttons (window-less push buttons that
// can latch down, be flat, show a drop-down arrow or a glyph).

#include <cstdint>
#include <functional>

#include "graphics/pictures/graphics.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

enum TPanelBevel : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };

// The colours of the classic three-dimensional look.
inline constexpr int32_t clBtnHighlight = int32_t(0x80000014);
inline constexpr int32_t clBtnShadow = int32_t(0x80000010);

// Nested one-pixel frames, count of them, from the outside of rect in; rect
// becomes the inner rectangle.
void DrawNestedFrames(TCanvas* canvas, RECT& rect, int32_t topLeft, int32_t bottomRight, int32_t count);

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetBevelInner(TPanelBevel value);
    void SetBevelOuter(TPanelBevel value);
    void SetBevelWidth(int32_t value);
    void SetBorderWidth(int32_t value);
    void SetBorderStyle(uint8_t value);
    void CreateParams(TCreateParams& params) override;
    void AlignControls(TControl* control, RECT& rect) override;
    void Paint() override;

    void FMTextChanged(TMessage& m);
    void WMWindowPosChangedPanel(TMessage& m);

    TPanelBevel BevelInner = bvNone;
    TPanelBevel BevelOuter = bvRaised;
    int32_t BevelWidth = 1;
    int32_t BorderWidth = 0;
    uint8_t BorderStyle = 0;

protected:
    void SetBevelInnerProperty(int32_t v) { SetBevelInner(TPanelBevel(v < 0 || v > 2 ? 0 : v)); }
    void SetBevelOuterProperty(int32_t v) { SetBevelOuter(TPanelBevel(v < 0 || v > 2 ? 0 : v)); }
    void SetBevelWidthProperty(int32_t v) { SetBevelWidth(v); }
    void SetBorderWidthProperty(int32_t v) { SetBorderWidth(v); }
    void SetBorderStyleProperty(int32_t v) { SetBorderStyle(uint8_t(v != 0)); }
};

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void SetAutoSize(bool value);
    void SetStretch(bool value);
    void SetCenter(bool value);
    void SetTransparent(bool value);
    HPALETTE GetPalette() override;
    // Where the picture is drawn in the client area.
    RECT DestRect();
    void PictureChanged(TObject* sender);
    void Paint() override;

    TPicture* Picture = nullptr;
    bool AutoSize = false;
    bool Stretch = false;
    bool Center = false;
    bool Transparent = false;
    bool Drawing = false;
    HICON IconHandle = nullptr;

protected:
    bool DoPaletteChange();
    void SetAutoSizeProperty(int32_t v) { SetAutoSize(v != 0); }
    void SetStretchProperty(int32_t v) { SetStretch(v != 0); }
    void SetCenterProperty(int32_t v) { SetCenter(v != 0); }
    void SetTransparentProperty(int32_t v) { SetTransparent(v != 0); }
};

enum TBevelShape : uint8_t { bsBox = 0, bsFrame = 1, bsTopLine = 2, bsRect = 3 };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void SetShape(TBevelShape value);
    void Paint() override;

    uint8_t Style = 0;  // 0 lowered, other values raised
    TBevelShape Shape = bsBox;

protected:
    void SetShapeProperty(int32_t v) { SetShape(TBevelShape(v < 0 || v > 3 ? 0 : v)); }
    void SetStyleProperty(int32_t v) {
        Style = uint8_t(v);
        Invalidate();
    }
};

class TPaintBox : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void Paint() override;
    TNotifyMethod OnPaint;
};

// A speed button's glyph painter: paints in the content rectangle, may move
// the caption by the offset, and answers the glyph's width.
using TDrawGlyphEvent = std::function<int32_t(TObject* sender, const RECT& content, POINT& offset)>;

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void SetDown(bool value);
    void SetFlat(bool value);
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void UpdateTracking();
    void WndProc(TMessage& message) override;
    void Paint() override;

    bool Down = false;
    bool Flat = false;
    uint8_t State = 0;  // 0 up, 1 pressed, 2 latched down
    bool MouseInControl = false;
    bool Pressing = false;
    bool NoPressOffset = false;
    bool DropDownArrow = false;
    TDrawGlyphEvent OnDrawGlyph;

protected:
    void SetDownProperty(int32_t v) { SetDown(v != 0); }
    void SetFlatProperty(int32_t v) { SetFlat(v != 0); }
    bool Inside(int32_t x, int32_t y);
};

// The image command of the small glyph that opens a full-size preview.
inline constexpr int32_t kFullPreviewGlyph = 1000000024;

// A small button showing the glyph of one of the program's image commands,
// the size of the shared glyphs: the command bars make it, as their button,
// once they have installed GlyphButtonMaker at start-up. Without the maker
// a flat speed button without glyph stands in. The caller places the button
// and sets its hint and click event.
extern std::function<TControl*(TComponent* owner, int32_t imageCommand)> GlyphButtonMaker;
TControl* MakeGlyphButton(TComponent* owner, int32_t imageCommand);

}  // namespace vlx
