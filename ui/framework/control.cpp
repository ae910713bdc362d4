// TControl: bounds, visibility, colour, font, text, the painting of
// window-less controls, and the control's side of the message path.

#include <algorithm>
#include <cstring>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "platform/kernel/folders.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/program_cursors.h"

namespace vlx {

// Both pointers own nothing. ~TControl sets each back to null when the control it points to is
// destroyed, so neither is left pointing at freed memory.
TControl* CaptureControl = nullptr;
TControl* LastMouseUpControl = nullptr;

// An index of 0 or below gives no cursor, and 1 to 9 pick a system cursor from the table, so 8
// gives IDC_HAND. Higher numbers try ProgramCursor first, then a cursor resource of this
// executable with that number, and end at the arrow. A positive index thus never ends without at
// least an attempt at the arrow.
HCURSOR CursorHandle(int32_t index) {
    static const LPCWSTR kStandard[] = {nullptr,    IDC_ARROW, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
                                        IDC_SIZEWE, IDC_WAIT,  IDC_NO,       IDC_HAND,   IDC_IBEAM};
    if (index <= 0) return nullptr;
    if (index < int32_t(std::size(kStandard))) return LoadCursorW(nullptr, kStandard[index]);
    if (HCURSOR drawn = ProgramCursor(index)) return drawn;
    // A resource id has 16 bits, so only the low half of the index takes part in this lookup.
    HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(WORD(index)));
    return own ? own : LoadCursorW(nullptr, IDC_ARROW);
}

// The free form accepts a null control and answers 0, which spares callers the test.
LRESULT Perform(TControl* control, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return control ? control->Perform(msg, wParam, lParam) : 0;
}

// WindowProc starts out as a plain call of WndProc and can be replaced to see messages first. The
// lambdas capture this object's address, so they are valid only while it stays where it was built.
TControl::TControl(TComponent* owner) : TComponent(owner) {
    WindowProc = [this](TMessage& m) { WndProc(m); };
    Font = new TFont();
    // This is the height that FontChanged compares against. It is taken before OnChange is
    // attached, so the font's creation does not count as a change.
    FontHeight = Font->GetHeight();
    Font->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

// The globals, the drag code and the host let go of the control before its fields are freed.
// SetParent comes last and runs with Font already null, so nothing reached through RemoveControl
// may use the font. The derived parts are gone by now, and virtual calls from here reach
// TControl's own versions.
TControl::~TControl() {
    *alive = false;
    if (LastMouseUpControl == this) LastMouseUpControl = nullptr;
    if (CaptureControl == this) CaptureControl = nullptr;
    DragControlDestroying(this);
    FrameworkHost().ControlDestroying(this);
    // The hint window hangs on the SizingEdge record, so it has to be deleted before the record
    // that holds its pointer.
    if (SizingEdge) {
        delete SizingEdge->HintWindow;
        delete SizingEdge;
        SizingEdge = nullptr;
    }
    delete Font;
    Font = nullptr;
    SetParent(nullptr);
}

// ---------------------------------------------------------------- messages

LRESULT TControl::Perform(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    // The message is handled at once, without the system's queue. Result starts at 0, which is
    // therefore the answer for a message that nobody handles.
    TMessage m{msg, wParam, lParam, 0};
    if (WindowProc)
        WindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

// The stage before Dispatch: it may consume a message (return), rewrite its number or note the
// button state. A message that returns early here reaches neither the handler table nor
// DefaultHandler.
void TControl::WndProc(TMessage& m) {
    // The range takes in the key, character and system key messages. The form sees them first, and
    // a true answer from PreviewKey ends the message.
    if (m.Msg >= WM_KEYDOWN && m.Msg <= 0x108) {
        if (TWinControl* form = FormOfControl(this); form && FrameworkHost().PreviewKey(form, m)) return;
    } else if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MOUSEWHEEL) {
        // A control without csDoubleClicks gets the second press of a fast pair as an ordinary
        // press. The number is changed before the next switch, so the sizing, drag and button
        // logic there treats it as a press too.
        if (!(ControlStyle & csDoubleClicks)) {
            switch (m.Msg) {
                case WM_LBUTTONDBLCLK: m.Msg = WM_LBUTTONDOWN; break;
                case WM_RBUTTONDBLCLK: m.Msg = WM_RBUTTONDOWN; break;
                case WM_MBUTTONDBLCLK: m.Msg = WM_MBUTTONDOWN; break;
                default: break;
            }
        }
        switch (m.Msg) {
            case WM_MOUSEMOVE: FrameworkHost().HintMouseMove(this, m); break;
            case WM_LBUTTONDOWN:
                // The sizing edge is asked before dragging. A press that it takes is neither
                // recorded as a held button nor dispatched.
                if (SizingEdgeButtonDown(m)) return;
                // With DragMode 1 the press itself starts the drag, unless one is already running.
                // The press is not dispatched, so the control's own button handler does not run
                // for it.
                if (DragMode == 1 && !DragControl) {
                    BeginDrag(true);
                    return;
                }
                ControlState |= cstLButtonDown;
                break;
            case WM_LBUTTONUP: ControlState &= ~cstLButtonDown; break;
            // The second press of a double-click holds the button down as well, and the next
            // WM_LBUTTONUP clears the flag again.
            case WM_LBUTTONDBLCLK: ControlState |= cstLButtonDown; break;
            default: break;
        }
    }
    Dispatch(m);
}

// A handler from the table replaces the default handling; it is not followed by it. The text
// messages have no entry in TControl's table and so reach DefaultHandler, unless a derived table
// lists them.
void TControl::Dispatch(TMessage& m) {
    if (TMessageHandler handler = MessageTable().Find(m.Msg))
        handler(*this, m);
    else
        DefaultHandler(m);
}

// Answers the text messages for a control without a window of its own. Text is kept as UTF-8 while
// the messages carry UTF-16, so each case converts.
void TControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
            // A null pointer clears the text.
            Text = text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
            m.Result = 1;
            break;
        }
        case WM_GETTEXT: {
            // A buffer of no characters takes nothing, not even the zero.
            auto* buffer = reinterpret_cast<char16_t*>(m.LParam);
            if (m.WParam == 0 || !buffer) {
                m.Result = 0;
                break;
            }
            std::u16string wide = Utf8ToUtf16(Text);
            // WParam counts the buffer's characters with the closing zero, so one place is held
            // back. For "Hello" and a WParam of 4, three characters are copied, the zero goes to
            // index 3 and the result is 3.
            size_t count = std::min<size_t>(wide.size(), m.WParam - 1);
            std::memcpy(buffer, wide.data(), count * sizeof(char16_t));
            buffer[count] = 0;
            m.Result = LRESULT(count);
            break;
        }
        // The length is in UTF-16 units, as callers size their buffers by it. Text.size() would
        // count UTF-8 bytes, and "é" would give 2 instead of 1.
        case WM_GETTEXTLENGTH: m.Result = LRESULT(Utf8ToUtf16(Text).size()); break;
        default: break;
    }
}

// ---------------------------------------------------------------- parent and bounds

void TControl::SetParent(TWinControl* parent) {
    // The old parent lets go before the new one takes the control, so it is not in two lists at
    // once. Parent is not assigned here; that is left to RemoveControl and InsertControl.
    if (Parent == parent) return;
    if (Parent) Parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetParentComponent(TComponent* parent) {
    // Anything that is not a TWinControl, null included, leaves the present parent in place. To
    // detach a control, call SetParent(nullptr).
    if (auto* winControl = dynamic_cast<TWinControl*>(parent)) SetParent(winControl);
}

// The parent is set before the properties are read, so their setters already run with it.
// cstReading marks the whole read and is cleared on the exception path too, or the control would
// seem to be loading for good.
void TControl::ReadState(TReader* reader) {
    ControlState |= cstReading;
    if (auto* parent = dynamic_cast<TWinControl*>(reader->ReaderParent)) SetParent(parent);
    try {
        TComponent::ReadState(reader);
    } catch (...) {
        ControlState &= ~cstReading;
        throw;
    }
    ControlState &= ~cstReading;
    // A control whose ParentColor is still set after loading now takes over its colour. One that
    // was given a colour of its own ignores the message.
    if (Parent) Perform(FM_PARENTCOLORCHANGED);
}

void TControl::Notification(TComponent* component, TComponentOperation operation) {
    TComponent::Notification(component, operation);
    // The counterpart of RequestFreeNotice in SetPopupMenu: when the menu is destroyed first, the
    // pointer to it is dropped.
    if (operation == opRemove && component == PopupMenu) PopupMenu = nullptr;
}

// The four single setters and ChangeScale all pass through here. Unchanged bounds return early,
// with no repaint, message or realignment.
void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == Left && top == Top && width == Width && height == Height) return;
    // The old rectangle has to be invalidated before the fields change, because InvalidateControl
    // reads the bounds from them. It is passed as not opaque, since the control may no longer
    // cover that area and the background must be erased.
    InvalidateControl(Visible, false);
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    Invalidate();
    // The system sends no such message to a control without a window, so it is sent by hand. Its
    // lParam is 0, so a handler must read the new bounds from the fields and not from a WINDOWPOS.
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
}

void TControl::SetLeft(int32_t value) {
    SetBounds(value, Top, Width, Height);
    // The flag is set even when the value did not change and SetBounds returned early. ChangeScale
    // relies on it during loading to tell which values were given and need scaling.
    ScalingFlags |= sfLeft;
}

void TControl::SetTop(int32_t value) {
    SetBounds(Left, value, Width, Height);
    ScalingFlags |= sfTop;
}

void TControl::SetWidth(int32_t value) {
    SetBounds(Left, Top, value, Height);
    ScalingFlags |= sfWidth;
}

void TControl::SetHeight(int32_t value) {
    SetBounds(Left, Top, Width, value);
    ScalingFlags |= sfHeight;
}

// Adds the difference between the wanted and the present client area to the outer size. With Width
// 200, a client width of 190 and 300 wanted, the new width is 200 + 300 - 190 = 310.
void TControl::SetClientSize(int32_t width, int32_t height) {
    RECT client = GetClientRect();
    SetSize(Width + width - (client.right - client.left), Height + height - (client.bottom - client.top));
}

RECT TControl::GetClientRect() { return RECT{0, 0, Width, Height}; }

// Adds up the positions along the parent chain. A control at (10, 5) in a parent whose client
// origin is (100, 200) gives (110, 205).
POINT TControl::GetClientOrigin() {
    POINT origin{Left, Top};
    if (Parent) {
        POINT parent = Parent->GetClientOrigin();
        origin.x += parent.x;
        origin.y += parent.y;
    }
    return origin;
}

int32_t TControl::GetClientWidth() {
    RECT r = GetClientRect();
    return r.right - r.left;
}

int32_t TControl::GetClientHeight() {
    RECT r = GetClientRect();
    return r.bottom - r.top;
}

POINT TControl::ClientToScreen(POINT point) {
    POINT origin = GetClientOrigin();
    return POINT{point.x + origin.x, point.y + origin.y};
}

RECT TControl::ClientRectToScreen(RECT rect) {
    POINT origin = GetClientOrigin();
    OffsetRect(&rect, origin.x, origin.y);
    return rect;
}

POINT TControl::ScreenToClient(POINT point) {
    POINT origin = GetClientOrigin();
    return POINT{point.x - origin.x, point.y - origin.y};
}

POINT TControl::ClientCursorPos() {
    // The point is preset, so a failing GetCursorPos yields the screen's origin and not random
    // values.
    POINT p{0, 0};
    GetCursorPos(&p);
    return ScreenToClient(p);
}

bool TControl::MouseInClient() {
    RECT client = GetClientRect();
    // PtInRect leaves out the right and bottom edges: with a width of 50, x = 49 is inside and 50
    // is not.
    return PtInRect(&client, ClientCursorPos()) != 0;
}

void TControl::SetAlign(TAlign value) {
    if (value == Align) return;
    TAlign old = Align;
    Align = value;
    // This test relies on the order of TAlign, in which the four sides lie together from alTop to
    // alRight.
    auto sided = [](TAlign a) { return a >= alTop && a <= alRight; };
    auto horizontal = [](TAlign a) { return a == alTop || a == alBottom; };
    // A change between a horizontal and a vertical side swaps width and height, so the bar keeps
    // its thickness: 300 by 20 at the top becomes 20 by 300 at the left. During loading the sizes
    // stay as they were read.
    if (!(State & csLoading) && !(ControlState & cstKeepSizeOnAlign) && sided(old) && sided(value) &&
        horizontal(old) != horizontal(value))
        SetSize(Height, Width);
    RequestAlign();
}

// Scales the bounds by m/d. While loading, only the values marked in ScalingFlags are scaled;
// later, position and size all are. The flags are cleared on both ways out, so a value is not
// scaled twice for one marking.
void TControl::ChangeScale(int32_t m, int32_t d) {
    if (m == d) {
        ScalingFlags = 0;
        return;
    }
    uint8_t flags = (State & csLoading) ? ScalingFlags : 31;
    int32_t left = (flags & sfLeft) ? MulDiv(Left, m, d) : Left;
    int32_t top = (flags & sfTop) ? MulDiv(Top, m, d) : Top;
    // The width comes from the scaled right edge, so that neighbours still meet after rounding.
    // With Left 10, Width 10 and 4/3, the left is 13 and the right edge 20 becomes 27, giving 14.
    // Scaling the width alone gives 13 and leaves a gap before a neighbour that moved from 20 to
    // 27. The height works the same way.
    int32_t width = Width;
    if ((flags & sfWidth) && !(ControlStyle & csFixedWidth))
        width = (flags & sfLeft) ? MulDiv(Left + Width, m, d) - left : MulDiv(Width, m, d);
    int32_t height = Height;
    if ((flags & sfHeight) && !(ControlStyle & csFixedHeight))
        height = (flags & sfTop) ? MulDiv(Top + Height, m, d) - top : MulDiv(Height, m, d);
    SetBounds(left, top, width, height);
    ScalingFlags = 0;
}

void TControl::RequestAlign() {
    if (Parent) Parent->AlignControl(this);
}

// ---------------------------------------------------------------- appearance

void TControl::SetVisible(bool value) {
    if (Visible == value) return;
    // Called while Visible still holds the old value; FM_VISIBLECHANGED follows with the new one
    // in place.
    VisibleChanging();
    Visible = value;
    Perform(FM_VISIBLECHANGED);
    RequestAlign();
}

void TControl::SetEnabled(bool value) {
    if (Enabled == value) return;
    Enabled = value;
    Perform(FM_ENABLEDCHANGED);
}

void TControl::SetColor(int32_t value) {
    // A new colour ends the following of the parent's colour. Setting the present colour again
    // returns here and leaves ParentColor as it was.
    if (Color == value) return;
    Color = value;
    ParentColor = false;
    Perform(FM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (ParentColor == value) return;
    ParentColor = value;
    // When the flag was just turned off, the handler returns at once and the colour stays.
    if (Parent) Perform(FM_PARENTCOLORCHANGED);
}

void TControl::SetFont(TFont* font) { Font->Assign(font); }

void TControl::FontChanged(TObject*) {
    // Only a change of height marks the font for scaling, while FM_FONTCHANGED goes out for every
    // change of the font.
    if (Font->GetHeight() != FontHeight) {
        ScalingFlags |= sfFont;
        FontHeight = Font->GetHeight();
    }
    Perform(FM_FONTCHANGED);
}

void TControl::SetCursor(int32_t value) {
    if (Cursor == value) return;
    Cursor = value;
    Perform(FM_CURSORCHANGED);
}

// SetCursor only records the index and tells the control. The global call shows the cursor at
// once, without waiting for the next mouse move; index 0 passes null, which removes the cursor
// from the screen.
void TControl::ApplyCursor(int32_t index) {
    SetCursor(index);
    ::SetCursor(CursorHandle(index));
}

void TControl::SetPopupMenu(TComponent* menu) {
    PopupMenu = menu;
    // Asks to be told of the menu's end, so that Notification can clear the pointer.
    if (menu) RequestFreeNotice(menu);
}

void TControl::Changed() { Perform(FM_CHANGED, 0, LPARAM(this)); }

TWinControl* TControl::OwnerForm() const {
    // Follows owners and not parents, so the result can differ from the form that the control is
    // shown on.
    for (TComponent* owner = Owner; owner; owner = owner->Owner)
        if (FrameworkHost().IsForm(owner)) return dynamic_cast<TWinControl*>(owner);
    return nullptr;
}

// ---------------------------------------------------------------- text

std::u16string TControl::GetWideText() {
    // The text is asked for by message and not read from Text, so a derived class or a replaced
    // WindowProc can supply it. The buffer has one unit more for the zero, and the clamp cuts the
    // string to what was really copied.
    auto length = Perform(WM_GETTEXTLENGTH);
    if (length <= 0) return {};
    std::u16string text(size_t(length) + 1, u'\0');
    auto copied = Perform(WM_GETTEXT, WPARAM(length + 1), LPARAM(text.data()));
    text.resize(size_t(std::clamp<LRESULT>(copied, 0, length)));
    return text;
}

std::string TControl::GetCaption() { return Utf16ToUtf8(GetWideText()); }

bool TControl::IsTextEmpty() { return Perform(WM_GETTEXTLENGTH) <= 0; }

void TControl::SetCaption(std::string_view text) { SetWideText(Utf8ToUtf16(text)); }

void TControl::SetCaptionPChar(const char* text) { SetCaption(text ? std::string_view(text) : std::string_view()); }

void TControl::SetWideText(std::u16string_view text) {
    // Equal text is dropped here, without any message. SetTextBuf skips this test and always sends
    // both.
    if (text != GetWideText()) SetTextBuf(text);
}

void TControl::SetTextBuf(std::u16string_view text) {
    // A string view need not end in a zero, which WM_SETTEXT expects, so a terminated copy is
    // made.
    std::u16string buffer(text);
    Perform(WM_SETTEXT, 0, LPARAM(buffer.c_str()));
    Perform(FM_TEXTCHANGED);
}

// ---------------------------------------------------------------- painting

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
    // The control has no area of its own to invalidate, so its rectangle is marked in the parent's
    // window. Without a created window there is nothing to repaint yet.
    if (!isVisible || !Parent || !Parent->HandleAllocated()) return;
    RECT bounds = GetBoundsRect();
    bool covered = false;
    if (!isOpaque && !(Parent->ControlStyle & csOpaque) && Parent->Controls) {
        // An opaque sibling painted before this one that covers it whole.
        for (TControl* sibling : *Parent->Controls) {
            if (sibling == this) break;
            if (!sibling->Visible || !(sibling->ControlStyle & csOpaque)) continue;
            RECT s = sibling->GetBoundsRect();
            if (s.left <= bounds.left && s.top <= bounds.top && s.right >= bounds.right && s.bottom >= bounds.bottom) {
                covered = true;
                break;
            }
        }
    }
    // The background is erased only if nothing paints the whole rectangle anyway: not the control,
    // not the parent and not a covering sibling. Skipping the erase avoids flicker.
    bool erase = !(isOpaque || (Parent->ControlStyle & csOpaque) || covered);
    InvalidateRect(Parent->WindowHandle, &bounds, erase ? TRUE : FALSE);
}

void TControl::Invalidate() { InvalidateControl(Visible, (ControlStyle & csOpaque) != 0); }

void TControl::Repaint() {
    if (!Visible || !Parent || !Parent->HandleAllocated()) return;
    // A control that is not opaque shows what lies behind it, so it has to go through the parent's
    // normal painting. An opaque one is painted directly below, clipped to its own rectangle.
    if (!(ControlStyle & csOpaque)) {
        Invalidate();
        Update();
        return;
    }
    HWND window = Parent->WindowHandle;
    HDC dc = GetDC(window);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, Left, Top, Left + Width, Top + Height);
    Parent->PaintControls(dc, this);
    RestoreDC(dc, saved);
    ReleaseDC(window, dc);
}

void TControl::Update() {
    if (Parent) Parent->Update();
}

// Gives the parent's device context with the origin at this control's corner and drawing clipped
// to its size. The caller releases it with the window returned in the parameter.
HDC TControl::GetDeviceContext(HWND& window) {
    if (!Parent) throw Exception("Control has no parent window");
    HDC dc = Parent->GetDeviceContext(window);
    // The origin moves first, because the clip rectangle on the next line is given in the
    // control's own coordinates.
    SetViewportOrgEx(dc, Left, Top, nullptr);
    IntersectClipRect(dc, 0, 0, Width, Height);
    return dc;
}

// Controls later in the list are painted later, so the end of the list is the top. The form
// realizes its palettes again if it holds the foreground palette, since the order has changed.
void TControl::BringGraphicToFront() {
    if (!Parent || !Parent->Controls) return;
    auto& list = *Parent->Controls;
    auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end()) return;
    list.erase(at);
    list.push_back(this);
    Invalidate();
    if (TWinControl* form = FormOfControl(this); form && (form->ControlState & cstPaletteForeground))
        form->PaletteChanged(true);
}

bool TControl::PaletteChanged(bool foreground) {
    HPALETTE palette = GetPalette();
    if (!Visible || !palette) return false;
    HWND window = nullptr;
    HDC dc = GetDeviceContext(window);
    HPALETTE old = SelectPalette(dc, palette, foreground ? FALSE : TRUE);
    // A result other than 0 means that system palette entries changed, so the control must be
    // drawn again with the new mapping.
    if (RealizePalette(dc) != 0) Invalidate();
    SelectPalette(dc, old, TRUE);
    ReleaseDC(window, dc);
    return true;
}

// ---------------------------------------------------------------- events

void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) { OnMouseMove(this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    OnMouseUp(this, button, shift, x, y);
}

// ---------------------------------------------------------------- handlers

void TControl::FMVisibleChanged(TMessage&) { InvalidateControl(true, Visible && (ControlStyle & csOpaque)); }
void TControl::FMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::FMFontChanged(TMessage&) { Invalidate(); }
void TControl::FMColorChanged(TMessage&) { Invalidate(); }

// A nonzero WParam means that the new colour comes in LParam; otherwise the parent's colour is
// taken.
void TControl::FMParentColorChanged(TMessage& m) {
    if (!ParentColor) return;
    int32_t color = m.WParam ? int32_t(m.LParam) : (Parent ? Parent->Color : Color);
    SetColor(color);
    // SetColor has just cleared the flag when the colour differed. It is set again, or the control
    // would follow its parent only once.
    ParentColor = true;
}

// The control counts as hit at every point it is asked about; a class with holes answers 0 for
// them.
void TControl::FMHitTest(TMessage& m) { m.Result = 1; }

// Passes the event up with this control in lParam, so the parent learns which child the mouse
// entered.
void TControl::FMMouseEnter(TMessage& m) {
    if (Parent) m.Result = Parent->Perform(m.Msg, 0, LPARAM(this));
}

void TControl::FMMouseLeave(TMessage& m) {
    if (Parent) m.Result = Parent->Perform(m.Msg, 0, LPARAM(this));
}

void TControl::FMHintShow(TMessage& m) {
    if (OnHintShow)
        OnHintShow(m);
    else
        DefaultHandler(m);
}

// The table is built once, on the first call. The null first argument means that no parent table
// stands behind it.
const TMessageTable& TControl::Messages() {
    static const TMessageTable table(nullptr, {On<&TControl::WMLButtonDown>(WM_LBUTTONDOWN),
                                               On<&TControl::WMNCLButtonDown>(WM_NCLBUTTONDOWN),
                                               On<&TControl::WMLButtonDblClk>(WM_LBUTTONDBLCLK),
                                               On<&TControl::WMRButtonDown>(WM_RBUTTONDOWN),
                                               On<&TControl::WMRButtonDblClk>(WM_RBUTTONDBLCLK),
                                               On<&TControl::WMMButtonDown>(WM_MBUTTONDOWN),
                                               On<&TControl::WMMButtonDblClk>(WM_MBUTTONDBLCLK),
                                               On<&TControl::WMMouseMove>(WM_MOUSEMOVE),
                                               On<&TControl::WMLButtonUp>(WM_LBUTTONUP),
                                               On<&TControl::WMRButtonUp>(WM_RBUTTONUP),
                                               On<&TControl::WMMButtonUp>(WM_MBUTTONUP),
                                               On<&TControl::WMCancelMode>(WM_CANCELMODE),
                                               On<&TControl::WMMouseWheel>(WM_MOUSEWHEEL),
                                               On<&TControl::FMVisibleChanged>(FM_VISIBLECHANGED),
                                               On<&TControl::FMEnabledChanged>(FM_ENABLEDCHANGED),
                                               On<&TControl::FMFontChanged>(FM_FONTCHANGED),
                                               On<&TControl::FMColorChanged>(FM_COLORCHANGED),
                                               On<&TControl::FMParentColorChanged>(FM_PARENTCOLORCHANGED),
                                               On<&TControl::FMHitTest>(FM_HITTEST),
                                               On<&TControl::FMMouseEnter>(FM_MOUSEENTER),
                                               On<&TControl::FMMouseLeave>(FM_MOUSELEAVE),
                                               On<&TControl::FMHintShow>(FM_HINTSHOW)});
    return table;
}

}  // namespace vlx
