// Panels, images, bevels, paint boxes and speed buttons.

#include "ui/framework/ext_controls.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/numeric.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/user/menu_api.h"
#include "ui/framework/themes.h"

namespace vlx {

namespace {

// Draws left and top in c1, right and bottom in c2. The coordinates are those of the pixels drawn,
// so callers pass Width - 1 rather than Width for the outermost line.
void Bevel(TCanvas* canvas, const RECT& r, int32_t c1, int32_t c2) {
    canvas->Pen->SetColor(c1);
    const POINT first[] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}};
    canvas->Polyline(first, 2);
    canvas->Pen->SetColor(c2);
    const POINT second[] = {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    canvas->Polyline(second, 2);
}

}  // namespace

// Shrinks r by count pixels on each side. For {0, 0, 185, 41} and count 1 the lines run at x 0 and
// 184 and y 0 and 40, and r becomes {1, 1, 184, 40}. With count 0 the adjustments before and after
// the loop cancel out and r is unchanged.
void DrawNestedFrames(TCanvas* canvas, RECT& r, int32_t topLeft, int32_t bottomRight, int32_t count) {
    canvas->Pen->SetWidth(1);
    // The right and bottom of a RECT lie one past the last pixel, while lines are drawn on the
    // pixel itself; undone after the loop.
    --r.right;
    --r.bottom;
    for (int32_t i = 0; i < count; ++i) {
        canvas->Pen->SetColor(topLeft);
        const POINT first[] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}};
        canvas->Polyline(first, 2);
        canvas->Pen->SetColor(bottomRight);
        // GDI leaves out the last point of a line, so the end is moved one further left to include
        // the corner pixel.
        const POINT second[] = {{r.right, r.top}, {r.right, r.bottom}, {r.left - 1, r.bottom}};
        canvas->Polyline(second, 2);
        InflateRect(&r, -1, -1);
    }
    ++r.right;
    ++r.bottom;
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    // Without themes Paint fills the whole client area, so the panel can call itself opaque. With
    // themes it skips that fill and lets the parent's background show through.
    ControlStyle = ThemesActive
                           ? (csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csParentBackground)
                           : (csAcceptsControls | csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks);
    SetBounds(Left, Top, 185, 41);
    ParentColor = false;
    SetColor(clBtnFace);
}

// The bevels and the border take space from the child controls, so a change here, as in the next
// three setters, realigns the children before repainting. There is no test for an unchanged value.
void TPanel::SetBevelInner(TPanelBevel value) {
    BevelInner = value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    BevelOuter = value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelWidth(int32_t value) {
    // A negative width would turn the inset in AlignControls into an outward growth, so -5 becomes
    // 0.
    BevelWidth = std::clamp(value, 0, 1000);
    Realign();
    Invalidate();
}

void TPanel::SetBorderWidth(int32_t value) {
    BorderWidth = std::clamp(value, 0, 1000);
    Realign();
    Invalidate();
}

// The style takes effect in CreateParams, when the window is made, so the window has to be created
// anew. The test for an unchanged value spares that cost.
void TPanel::SetBorderStyle(uint8_t value) {
    if (BorderStyle == value) return;
    BorderStyle = value;
    RecreateWnd();
}

void TPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (BorderStyle == 1) params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without these class styles a resize does not repaint the whole panel by itself;
    // WMWindowPosChangedPanel invalidates it instead.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Keeps the children clear of the frames, so the inset must add up to the same thickness that
// Paint draws. With BorderWidth 3, BevelWidth 2 and both bevels on, it is 3 + 2 + 2 = 7 pixels on
// each side.
void TPanel::AlignControls(TControl* control, RECT& rect) {
    int32_t inset = BorderWidth;
    if (BevelOuter != bvNone) inset += BevelWidth;
    if (BevelInner != bvNone) inset += BevelWidth;
    InflateRect(&rect, -inset, -inset);
    TCustomControl::AlignControls(control, rect);
}

// Works from the outside in: outer bevel, border, inner bevel, then the fill. Each
// DrawNestedFrames call shrinks r, so the order decides where the next part lands, and the caption
// is centred in what remains.
void TPanel::Paint() {
    RECT r = GetClientRect();
    // Light falls from the top left: a raised bevel is bright there and dark at the bottom right,
    // a lowered one the reverse.
    auto colours = [](TPanelBevel bevel, int32_t& tl, int32_t& br) {
        tl = bevel == bvRaised ? clBtnHighlight : clBtnShadow;
        br = bevel == bvRaised ? clBtnShadow : clBtnHighlight;
    };
    int32_t tl = 0, br = 0;
    if (BevelOuter != bvNone) {
        colours(BevelOuter, tl, br);
        DrawNestedFrames(Canvas, r, tl, br, BevelWidth);
    }
    DrawNestedFrames(Canvas, r, Color, Color, BorderWidth);
    if (BevelInner != bvNone) {
        colours(BevelInner, tl, br);
        DrawNestedFrames(Canvas, r, tl, br, BevelWidth);
    }
    if (!ThemesActive) {
        Canvas->Brush->SetColor(Color);
        Canvas->FillRect(r);
    }
    const std::u16string caption = GetWideText();
    if (caption.empty()) return;
    Canvas->SetFont(Font);
    Canvas->Brush->SetStyle(bsClear);
    const int32_t h = Canvas->TextHeight();
    // DT_VCENTER has an effect only together with DT_SINGLELINE, so the vertical centring is done
    // by hand. With r from 1 to 40 and a text height of 13, the top is (41 - 13) / 2 = 14 and the
    // bottom 27.
    r.top = (r.top + r.bottom - h) / 2;
    r.bottom = r.top + h;
    DrawTextW(Canvas->GetHandle(), caption.c_str(), int(caption.size()), &r, DT_EXPANDTABS | DT_VCENTER | DT_CENTER);
}

void TPanel::FMTextChanged(TMessage&) { Invalidate(); }

// The bevels follow the edges and the caption the centre, so a new size makes the old picture
// useless as a whole.
void TPanel::WMWindowPosChangedPanel(TMessage& m) {
    Invalidate();
    TCustomControl::WMWindowPosChanged(m);
}

const TMessageTable& TPanel::Messages() {
    using C = TPanel;
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&C::FMTextChanged>(FM_TEXTCHANGED), On<&C::WMWindowPosChangedPanel>(WM_WINDOWPOSCHANGED)});
    return table;
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(Left, Top, 105, 105);
    Picture = new TPicture();
    // The callback captures this. The image owns the picture and deletes it in its destructor.
    Picture->OnChange = [this](TObject* sender) { PictureChanged(sender); };
}

// Frees the picture but not IconHandle, which stays the responsibility of whoever set it.
TImage::~TImage() {
    delete Picture;
    Picture = nullptr;
}

// Unlike the other setters it does not stop at an unchanged value, so setting true again fits the
// control to the picture once more.
void TImage::SetAutoSize(bool value) {
    AutoSize = value;
    PictureChanged(this);
}

void TImage::SetStretch(bool value) {
    if (Stretch == value) return;
    Stretch = value;
    PictureChanged(this);
}

void TImage::SetCenter(bool value) {
    if (Center == value) return;
    Center = value;
    PictureChanged(this);
}

void TImage::SetTransparent(bool value) {
    if (Transparent == value) return;
    Transparent = value;
    PictureChanged(this);
}

HPALETTE TImage::GetPalette() { return Picture && Picture->Graphic ? Picture->Graphic->GetPalette() : nullptr; }

// Stretch takes precedence over Center and does not keep the proportions. Centred in a width of
// 105, a picture 32 wide starts at (105 - 32) / 2 = 36. One 200 wide starts at -47, so it is
// cropped on both sides.
RECT TImage::DestRect() {
    const int32_t w = Picture->GetWidth();
    const int32_t h = Picture->GetHeight();
    if (Stretch) return RECT{0, 0, Width, Height};
    if (Center) {
        const int32_t x = (Width - w) / 2;
        const int32_t y = (Height - h) / 2;
        return RECT{x, y, x + w, y + h};
    }
    return RECT{0, 0, w, h};
}

// Answers true when the picture brought a changed palette that the form should realize. It does
// nothing for a hidden or still loading control.
bool TImage::DoPaletteChange() {
    TGraphic* graphic = Picture->Graphic;
    if (!Visible || (State & csLoading) || !graphic || !graphic->PaletteModified) return false;
    // Cleared before anything is sent, so that one palette change is handled once.
    graphic->PaletteModified = 0;
    if (!graphic->GetPalette()) return false;
    if (TWinControl* form = FormOfControl(this); form && form->HandleAllocated()) {
        // In the middle of painting the palette is needed at once, so the message is sent and
        // waited for; otherwise it can queue.
        if (Drawing)
            SendMessageW(form->WindowHandle, WM_QUERYNEWPALETTE, 0, 0);
        else
            PostMessageW(form->WindowHandle, WM_QUERYNEWPALETTE, 0, 0);
    }
    return true;
}

// Runs after a change of the picture or of a display option: fits the bounds, settles whether the
// control is opaque, then repaints.
void TImage::PictureChanged(TObject*) {
    const int32_t w = Picture->GetWidth();
    const int32_t h = Picture->GetHeight();
    // Must come before the comparison with Width and Height below, which decides opacity. An empty
    // picture leaves the bounds as they are.
    if (AutoSize && w > 0 && h > 0) SetBounds(Left, Top, w, h);
    if (TGraphic* graphic = Picture->Graphic) {
        graphic->SetTransparent(Transparent);
        // An opaque control has to cover its whole area. A 100 by 105 picture in a 105 by 105
        // control leaves a strip of the parent visible, so csOpaque is taken away.
        const bool smaller = !Stretch && (w < Width || h < Height);
        if (graphic->GetTransparent() || smaller)
            ControlStyle &= ~csOpaque;
        else
            ControlStyle |= csOpaque;
        if (DoPaletteChange() && Drawing) Update();
    } else {
        ControlStyle &= ~csOpaque;
    }
    // A change raised by painting itself must not ask for another paint, or the control could
    // repaint without end.
    if (!Drawing) Invalidate();
}

void TImage::Paint() {
    // The earlier value is put back at the end, so a nested Paint does not clear the flag for the
    // outer one.
    const bool wasDrawing = Drawing;
    Drawing = true;
    TGraphic* graphic = Picture->Graphic;
    if (graphic && !graphic->GetEmpty()) {
        const RECT d = DestRect();
        const int32_t dw = d.right - d.left;
        const int32_t dh = d.bottom - d.top;
        const int32_t gw = graphic->GetWidth();
        const int32_t gh = graphic->GetHeight();
        // Scaling is needed only when the sizes differ. A target of one pixel or less in either
        // direction goes to the unscaled branches below.
        if ((dw != gw || dh != gh) && dw > 1 && dh > 1 && gw > 0 && gh > 0) {
            // Resampled from a 24-bit copy: the caller's picture keeps its
            // own format and alpha.
            auto source = std::make_unique<TBitmap>();
            if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
                source->Assign(bitmap);
                source->Set24BitFormat();
            } else {
                source->Set24BitFormat();
                source->SetSize(gw, gh);
                RECT all{0, 0, gw, gh};
                // A picture that is not a bitmap is drawn over the control's colour, which
                // therefore shows through its transparent parts in the scaled result.
                source->GetCanvas()->Brush->SetColor(Color);
                source->GetCanvas()->FillRect(all);
                source->GetCanvas()->StretchDraw(all, graphic);
            }
            auto scaled = std::make_unique<TBitmap>();
            scaled->Set24BitFormat();
            scaled->SetSize(dw, dh);
            source->StretchTo(scaled.get());
            Canvas->Draw(d.left, d.top, scaled.get());
        } else if (IconHandle) {
            DrawIcon(Canvas->GetHandle(), d.left, d.top, IconHandle);
        } else {
            Canvas->Draw(d.left, d.top, graphic);
        }
    } else if (IconHandle) {
        DrawIcon(Canvas->GetHandle(), 0, 0, IconHandle);
    }
    Drawing = wasDrawing;
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    Cursor = 1;
    SetBounds(Left, Top, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
    if (Shape == value) return;
    Shape = value;
    Invalidate();
}

void TBevel::Paint() {
    // Style 0 puts the shadow at the top left, which looks sunken; other values swap the two
    // colours.
    const int32_t c1 = Style == 0 ? clBtnShadow : clBtnHighlight;
    const int32_t c2 = Style == 0 ? clBtnHighlight : clBtnShadow;
    Canvas->Pen->SetWidth(1);
    switch (Shape) {
        case bsBox: Bevel(Canvas, RECT{0, 0, Width - 1, Height - 1}, c1, c2); break;
        case bsFrame:
            // Two frames one pixel apart make a groove or a ridge. At 50 by 50 the c2 frame runs
            // from 1 to 49 and the c1 frame from 0 to 48. The c1 frame comes second and wins where
            // they cross.
            Bevel(Canvas, RECT{1, 1, Width - 1, Height - 1}, c2, c2);
            Bevel(Canvas, RECT{0, 0, Width - 2, Height - 2}, c1, c1);
            break;
        case bsTopLine:
            Canvas->Pen->SetColor(c1);
            Canvas->MoveTo(0, 0);
            Canvas->LineTo(Width, 0);
            Canvas->Pen->SetColor(c2);
            Canvas->MoveTo(0, 1);
            Canvas->LineTo(Width, 1);
            break;
        // Takes the full Width and Height, because FrameRect treats right and bottom as exclusive,
        // and uses neither c1 nor c2.
        case bsRect: Canvas->FrameRect(RECT{0, 0, Width, Height}); break;
    }
}

// ---------------------------------------------------------------- TPaintBox

void TPaintBox::Paint() {
    // Set again before each event, so the handler starts from the control's font and colour
    // whatever it left on the canvas last time.
    Canvas->SetFont(Font);
    Canvas->Brush->SetColor(Color);
    OnPaint(this);
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    ControlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    SetBounds(Left, Top, 23, 22);
}

// Keeps State in step with Down: 2 when latched, 0 when released. Releasing also cancels a pressed
// look.
void TSpeedButton::SetDown(bool value) {
    if (Down == value) return;
    Down = value;
    if (value) {
        if (State == 0) Invalidate();
        State = 2;
    } else {
        State = 0;
        Repaint();
    }
}

void TSpeedButton::SetFlat(bool value) {
    if (Flat == value) return;
    Flat = value;
    if (value)
        ControlStyle &= ~csOpaque;
    else
        ControlStyle |= csOpaque;
    Invalidate();
}

bool TSpeedButton::Inside(int32_t x, int32_t y) {
    return x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // A latched button keeps its look, but Pressing is still set below, so that letting go counts
    // as a click.
    if (!Down) {
        State = 1;
        Invalidate();
    }
    Pressing = true;
}

// While the left button is held, the look follows the pointer: dragging off a button that is not
// latched gives State 0, dragging back gives 1. A latched one stays at 2 throughout.
void TSpeedButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!Pressing) return;
    uint8_t next = Down ? 2 : 0;
    if (Inside(x, y)) next = Down ? 2 : 1;
    if (next != State) {
        State = next;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // The base call and the messages sent below can run handlers that delete this button. The
    // token outlives it and is checked before members are touched again.
    auto alive = AliveToken();
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!*alive || !Pressing) return;
    Pressing = false;
    const bool inside = Inside(x, y);
    if (!Down) State = 0;
    MouseInControl = false;
    // When released outside, MouseMove has already asked for the repaint on leaving, so only a
    // release inside needs one here.
    if (inside && State != 1 && State != 2) Invalidate();
    UpdateTracking();
    // Comes last, when the state is already reset, because the click handler may change or delete
    // the button.
    if (inside && *alive) Click();
}

// Looks up where the pointer really is and sends the button the matching enter or leave message,
// which WndProc turns into MouseInControl and a repaint. MouseUp needs this because it has just
// cleared that flag.
void TSpeedButton::UpdateTracking() {
    if (!Flat) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    Perform(FindControlAtPoint(cursor, true) == this ? FM_MOUSEENTER : FM_MOUSELEAVE);
}

void TSpeedButton::WndProc(TMessage& m) {
    auto alive = AliveToken();
    TGraphicControl::WndProc(m);
    if (!*alive) return;
    switch (m.Msg) {
        case FM_TEXTCHANGED: Invalidate(); break;
        case FM_MOUSEENTER:
        case FM_MOUSELEAVE:
            MouseInControl = m.Msg == FM_MOUSEENTER;
            Repaint();
            break;
        default: break;
    }
}

void TSpeedButton::Paint() {
    Canvas->SetFont(Font);
    RECT r{0, 0, Width, Height};
    POINT offset{0, 0};
    HDC dc = Canvas->GetHandle();
    const bool down = State == 1 || State == 2;
    if (ThemesActive) {
        POINT previous{};
        // The parent erases its background into this button's context. Shifting the origin by Left
        // and Top puts the parent's point (Left, Top) on the button's corner, so the right piece
        // of background appears. The old origin is restored before the button draws.
        SetWindowOrgEx(dc, Left, Top, &previous);
        if (Parent && Parent->HandleAllocated()) SendMessageW(Parent->WindowHandle, WM_ERASEBKGND, WPARAM(dc), 0);
        SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
        // Pressed or latched comes before hot, and hot before normal.
        const int32_t b = down ? 3 : MouseInControl ? 2 : 1;
        const TThemedDetails details = Flat ? ToolbarDetails(b) : ButtonDetails(b);
        ThemeServices().DrawElement(dc, details, r);
        r = ThemeServices().ContentRect(dc, details, r);
        if (b == 3 && !NoPressOffset) offset.x = 1;
    } else {
        if (!Flat) {
            DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0));
        } else {
            if (down || MouseInControl) DrawEdge(dc, &r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
            // Shrinks even when no edge is drawn, so the caption does not jump when the pointer
            // enters.
            InflateRect(&r, -1, -1);
        }
        if (down) {
            if (State == 2 && !(Flat && MouseInControl)) {
                const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
                // Lightens every second pixel as a checkerboard that marks a latched button. The
                // start column is chosen so that x and y are both even or both odd: with r.left 2,
                // row 2 starts at x 2 and row 3 at x 3.
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left + ((r.left ^ y) & 1); x < r.right; x += 2) SetPixel(dc, x, y, light);
            }
            if (!NoPressOffset) offset = POINT{1, 1};
        }
    }
    const std::u16string caption = GetWideText();
    const int32_t gap = HintInset();
    const int32_t textWidth = caption.empty() ? 0 : Canvas->TextWidth(caption);
    int32_t glyphWidth = 0;
    if (DropDownArrow) {
        const int32_t a = ScaleByDPIToParity(7, true);
        glyphWidth = a;
        // Centres caption, gap and arrow as one group with the arrow at the right. With r from 0
        // to 60, text 30, gap 4 and arrow 7, the arrow starts at 60 - 33 / 2 = 44, and the caption
        // formula below gives 19 / 2 = 9, so the text ends at 39.
        const int32_t x = r.right - (r.right - r.left - textWidth - (caption.empty() ? 0 : gap) + a) / 2;
        const int32_t y = (r.top + r.bottom - a) / 2;
        const int32_t h = a / 2;
        const COLORREF text = GetSysColor(COLOR_BTNTEXT);
        // Draws a triangle pointing down, column by column outwards from the middle. For a size of
        // 7 the middle column fills rows 3 to 6 and the outermost columns just row 3.
        for (int32_t n = 0; n <= h; ++n)
            for (int32_t k = h; k <= a - 1 - n; ++k) {
                SetPixel(dc, x + h + n + offset.x, y + k + offset.y, text);
                SetPixel(dc, x + h - n + offset.x, y + k + offset.y, text);
            }
    } else if (OnDrawGlyph) {
        glyphWidth = OnDrawGlyph(this, r, offset);
    }
    if (caption.empty()) return;
    Canvas->Brush->SetStyle(bsClear);
    // The caption stands left of the glyph; the gap counts only when there is a glyph with a
    // width.
    const int32_t x = (r.left + r.right - textWidth - (glyphWidth > 0 ? gap : 0) - glyphWidth) / 2 + offset.x;
    const int32_t y = Canvas->CenteredTextTop(r) + offset.y;
    Canvas->TextOut(x, y, caption);
}

std::function<TControl*(TComponent* owner, int32_t imageCommand)> GlyphButtonMaker;

TControl* MakeGlyphButton(TComponent* owner, int32_t imageCommand) {
    // The maker may be unset or may answer null for a command; both lead to the plain flat button.
    if (GlyphButtonMaker)
        if (TControl* button = GlyphButtonMaker(owner, imageCommand)) return button;
    auto* button = new TSpeedButton(owner);
    button->SetFlat(true);
    return button;
}

}  // namespace vlx
