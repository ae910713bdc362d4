#pragma once
// The control classes: TControl, the root of every visual element, and
// TWinControl, a control that owns a window of the window layer. Both take
// every message through one path: WindowProc (normally WndProc), the
// class's handler table, then DefaultHandler.
//
// A windowed control makes its window on demand (when it becomes showing or
// its handle is asked for) and may lose it and make it again at any time;
// while it has none, its text lives in Text. Window-less children are
// painted by their parent and get their mouse messages through it.
//
// Controls know nothing of documents: they use the drawing layer, the
// foundation and the platform only. What they ask of the application object
// and of forms goes through ui/framework/framework_host.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component.h"
#include "foundation/properties.h"
#include "graphics/canvas.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user_api.h"
#include "ui/framework/control_drag.h"
#include "ui/framework/messages.h"
#include "ui/framework/window_procs.h"

namespace vlx {

class THintWindow;
class TWinControl;

enum TAlign : uint8_t { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// ControlStyle: behaviour bits.
using TControlStyle = uint16_t;
inline constexpr TControlStyle csAcceptsControls = 1 << 0;
inline constexpr TControlStyle csCaptureMouse = 1 << 1;
inline constexpr TControlStyle csClickEvents = 1 << 2;
inline constexpr TControlStyle csOpaque = 1 << 3;
inline constexpr TControlStyle csDoubleClicks = 1 << 4;
inline constexpr TControlStyle csFixedWidth = 1 << 5;
inline constexpr TControlStyle csFixedHeight = 1 << 6;
inline constexpr TControlStyle csParentBackground = 1 << 7;
inline constexpr TControlStyle csOwnPopupOnly = 1 << 8;
inline constexpr TControlStyle csSkipTabSearch = 1 << 9;
inline constexpr TControlStyle csNoWorkAreaFit = 1 << 10;
inline constexpr TControlStyle csAutoCompleteFromList = 1 << 11;

// ControlState: state bits.
using TControlState = uint16_t;
inline constexpr TControlState cstLButtonDown = 1 << 0;
inline constexpr TControlState cstClicked = 1 << 1;
inline constexpr TControlState cstPaletteForeground = 1 << 2;
inline constexpr TControlState cstReading = 1 << 3;
inline constexpr TControlState cstAlignPending = 1 << 4;
inline constexpr TControlState cstFocusing = 1 << 5;
inline constexpr TControlState cstNoAutoRange = 1 << 7;
inline constexpr TControlState cstKeepSizeOnAlign = 1 << 8;
inline constexpr TControlState cstAlignLast = 1 << 10;
inline constexpr TControlState cstRepaintAfterAutoSize = 1 << 11;

// ScalingFlags: which bounds were set explicitly, and a font height change.
inline constexpr uint8_t sfLeft = 1;
inline constexpr uint8_t sfTop = 2;
inline constexpr uint8_t sfWidth = 4;
inline constexpr uint8_t sfHeight = 8;
inline constexpr uint8_t sfFont = 16;

// Cursor indexes: 0 none of its own; 1 arrow, 2 NE-SW, 3 N-S, 4 NW-SE,
// 5 W-E, 6 wait, 7 no, 8 hand, 9 I-beam; 10 and up the program's cursors.
inline constexpr int32_t crNone = 0;
inline constexpr int32_t crArrow = 1;
inline constexpr int32_t crSizeNS = 3;
inline constexpr int32_t crSizeWE = 5;
inline constexpr int32_t crHand = 8;
inline constexpr int32_t crIBeam = 9;
HCURSOR CursorHandle(int32_t index);

// Colours of the window layer's palette, as control colours.
inline constexpr int32_t clWindow = int32_t(0x80000005);
inline constexpr int32_t clWindowText = int32_t(0x80000008);
inline constexpr int32_t clHighlight = int32_t(0x8000000D);
inline constexpr int32_t clHighlightText = int32_t(0x8000000E);
inline constexpr int32_t clBtnFace = int32_t(0x8000000F);
inline constexpr int32_t clInfoText = int32_t(0x80000017);
inline constexpr int32_t clInfoBk = int32_t(0x80000018);

inline constexpr uint16_t kVkExecute = 43;

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int32_t, int32_t>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int32_t, int32_t>;
using TKeyEvent = TEvent<TObject*, uint16_t&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char16_t&>;
using TAfterPaintEvent = TEvent<TControl*, HDC>;
using THintShowEvent = TEvent<TMessage&>;
using TDragOverEvent = TEvent<TObject*, TObject*, int32_t, int32_t, TDragState, bool&>;
using TDragDropEvent = TEvent<TObject*, TObject*, int32_t, int32_t>;
using TStartDragEvent = TEvent<TObject*, TDragObject*&>;
using TEndDragEvent = TEvent<TObject*, TControl*, int32_t, int32_t>;
// Shift set (AsyncShiftState), distance, direction (−1 away from the user),
// the system's lines per notch.
using TWheelEvent = TEvent<uint32_t, int32_t, int32_t, int32_t>;
using TSizeTextEvent = TEvent<int32_t, std::string&>;
using TResizeEvent = TEvent<TObject*, int32_t&>;

// The sizing edge of a control aligned to the left or right of its parent:
// a grab zone along its inner edge with which the user drags its width. An
// inverted line follows the mouse while the button is held (with an
// optional hint naming the width); the width is set on release, Esc or
// cancel mode leave it.
struct TSizingEdge {
    bool Enabled = false;
    uint8_t Side = 0;  // 0 follows Align; 3 as left-aligned (edge on the right); 4 as right-aligned
    bool Dragging = false;
    int32_t MinWidth = 0;
    int32_t MaxWidth = 0;
    int32_t StartX = 0;      // where the drag began, client coordinates
    int32_t LineOffset = 0;  // from the mouse to the line
    int32_t LinePos = 0;     // the line last drawn
    int32_t LineTop = 0;     // the line's screen extent; when equal, the control's
    int32_t LineBottom = 0;
    TNotifyMethod OnEdgeDblClick;
    int32_t GripWidth = 0;  // added to the edge metric
    bool ShowSizeHint = false;
    bool HintFollowsCursor = false;  // the hint 10 pixels below the cursor, not under the line
    THintWindow* HintWindow = nullptr;
    TSizeTextEvent OnSizeText;
    TResizeEvent OnResizing;  // may change the width proposed while dragging
    TResizeEvent OnResized;   // when set, called at the end instead of setting Width
    bool LineShown = false;
    int32_t OwnCursor = -1;  // the control's cursor while the sizing cursor shows
};

// ---------------------------------------------------------------- TControl
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    virtual const TMessageTable& MessageTable() const { return Messages(); }

    // ---- the message path
    LRESULT Perform(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PerformNoParams(uint32_t msg) { return Perform(msg, 0, 0); }
    virtual void WndProc(TMessage& message);
    // The class dispatch: the handler of the class or an ancestor, else
    // DefaultHandler.
    void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // ---- parent and bounds
    TWinControl* GetParent() const { return Parent; }
    virtual void SetParent(TWinControl* parent);
    void SetParentComponent(TComponent* parent) override;
    void ReadState(TReader* reader) override;
    void Notification(TComponent* component, TComponentOperation operation) override;
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetLeft(int32_t value);
    void SetTop(int32_t value);
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    void SetPosition(int32_t x, int32_t y) { SetBounds(x, y, Width, Height); }
    void SetSize(int32_t width, int32_t height) { SetBounds(Left, Top, width, height); }
    void SetSquareSize(int32_t size) { SetSize(size, size); }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    RECT GetBoundsRect() const { return RECT{Left, Top, Left + Width, Top + Height}; }
    int32_t GetRight() const { return Left + Width; }
    int32_t GetBottom() const { return Top + Height; }
    void SetClientSize(int32_t width, int32_t height);
    void SetClientWidth(int32_t width) { SetClientSize(width, GetClientHeight()); }
    void SetClientHeight(int32_t height) { SetClientSize(GetClientWidth(), height); }
    virtual RECT GetClientRect();
    virtual POINT GetClientOrigin();
    int32_t GetClientWidth();
    int32_t GetClientHeight();
    POINT ClientToScreen(POINT point);
    POINT ClientToScreenXY(int32_t x, int32_t y) { return ClientToScreen(POINT{x, y}); }
    RECT ClientRectToScreen(RECT rect);
    POINT ScreenToClient(POINT point);
    POINT ClientCursorPos();
    bool MouseInClient();
    void SetAlign(TAlign value);
    virtual void ChangeScale(int32_t m, int32_t d);
    // Asks the parent to realign around this control.
    void RequestAlign();

    // ---- visibility, state, appearance
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetEnabled(bool value);
    void SetColor(int32_t value);
    void SetParentColor(bool value);
    void SetFont(TFont* font);
    void SetCursor(int32_t value);
    void ApplyCursor(int32_t index);
    void SetPopupMenu(TComponent* menu);
    void SetDragMode(uint8_t value) { DragMode = value; }
    // FM_CHANGED to the control itself (it reaches the form).
    void Changed();
    // The first form among the control's owners, nullptr when none.
    TWinControl* OwnerForm() const;

    // ---- text (UTF-8 stored, UTF-16 at the window boundary)
    std::u16string GetWideText();
    std::string GetCaption();
    bool IsTextEmpty();
    void SetCaption(std::string_view text);
    void SetCaptionPChar(const char* text);
    void SetWideText(std::u16string_view text);
    void SetTextBuf(std::u16string_view text);

    // ---- painting of window-less controls
    void InvalidateControl(bool isVisible, bool isOpaque);
    virtual void Invalidate();
    virtual void Repaint();
    virtual void Update();
    // A device context to paint the control in, and the window it belongs
    // to (for ReleaseDC).
    virtual HDC GetDeviceContext(HWND& window);
    void BringGraphicToFront();
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual bool PaletteChanged(bool foreground);

    // ---- events and the mouse
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void VisibleChanging() {}
    virtual TComponent* GetPopupMenu() { return PopupMenu; }
    bool GetMouseCapture();
    void SetMouseCapture(bool value);
    // Shows the popup menu of the control or its nearest parent that has
    // one, at a point in client coordinates; false when none was shown.
    bool ShowPopupMenu(POINT position);

    // ---- dragging onto other controls
    // Starts a drag of the control (at once, or when the mouse has moved
    // past the threshold); nothing while another drag runs.
    void BeginDrag(bool immediate);
    void EndDrag(bool drop);
    bool Dragging() const;
    // FM_DRAG kinds enter to drop, for this control as the target.
    LRESULT DragMsg(const TDragRec& rec, TDragMessage kind);
    // Accept is true when OnDragOver is set (which may change it).
    virtual void DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int32_t x, int32_t y);
    virtual void DoStartDrag(TDragObject*& object);
    virtual void DoEndDrag(TControl* target, int32_t x, int32_t y);

    // ---- the sizing edge
    // The record, made on first use.
    TSizingEdge& MakeSizingEdge();
    // 3 (edge on the right), 4 (edge on the left) or no edge.
    int32_t SizingEdgeSide() const;
    bool InSizingGrabZone(int32_t x) const;
    // A left button down in the grab zone starts sizing: true when taken.
    bool SizingEdgeButtonDown(const TMessage& m);
    void DrawSizingLine(int32_t pos, bool show);

    // ---- message handlers
    void WMLButtonDown(TMessage& m);
    void WMNCLButtonDown(TMessage& m);
    void WMLButtonDblClk(TMessage& m);
    void WMRButtonDown(TMessage& m);
    void WMRButtonDblClk(TMessage& m);
    void WMMButtonDown(TMessage& m);
    void WMMButtonDblClk(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMRButtonUp(TMessage& m);
    void WMMButtonUp(TMessage& m);
    void WMCancelMode(TMessage& m);
    void WMMouseWheel(TMessage& m);
    void FMVisibleChanged(TMessage& m);
    void FMEnabledChanged(TMessage& m);
    void FMFontChanged(TMessage& m);
    void FMColorChanged(TMessage& m);
    void FMParentColorChanged(TMessage& m);
    void FMHitTest(TMessage& m);
    void FMMouseEnter(TMessage& m);
    void FMMouseLeave(TMessage& m);
    void FMHintShow(TMessage& m);

    // ---- fields
    TWinControl* Parent = nullptr;
    TWindowMethod WindowProc;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
    bool Visible = true;
    bool Enabled = true;
    bool ParentColor = true;
    TAlign Align = alNone;
    uint8_t DragMode = 0;
    std::string Text;
    TFont* Font = nullptr;
    int32_t Color = clWindow;
    int32_t Cursor = crNone;
    TComponent* PopupMenu = nullptr;
    std::string Hint;
    int32_t FontHeight = 0;
    TSizingEdge* SizingEdge = nullptr;  // owned; see MakeSizingEdge
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyMethod OnClick;
    TNotifyMethod OnDblClick;
    THintShowEvent OnHintShow;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TWheelEvent OnWheel;  // replaces the built-in wheel scrolling
    TControlState ControlState = 0;
    uint8_t ScalingFlags = 0;
    TControl* WheelTarget = nullptr;

    // A token that turns false when the control is destroyed: handlers
    // that call user code check it before touching the control again.
    std::shared_ptr<const bool> AliveToken() const { return alive; }

protected:
    void FontChanged(TObject* sender);
    void SetAlignProperty(int32_t value) { SetAlign(TAlign(value)); }
    void SetVisibleProperty(int32_t value) { SetVisible(value != 0); }
    void SetEnabledProperty(int32_t value) { SetEnabled(value != 0); }
    void SetColorProperty(int32_t value) { SetColor(value); }
    void SetCaptionProperty(std::string_view text) { SetCaption(text); }

private:
    void WheelMessage(TMessage& m);
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// What the wheel can scroll of a control: a scrolling container (with
// something to scroll), a scroll bar, the program's own scroll bar; each of
// them, a dropped-down combo box, a list box and a window with a vertical
// scroll bar of its own handle the wheel themselves.
inline constexpr uint8_t skScrollingContainer = 1;
inline constexpr uint8_t skScrollBar = 2;
inline constexpr uint8_t skCustomScrollBar = 4;
inline constexpr uint8_t skHandlesWheel = 8;
uint8_t ScrollKind(TControl* control);
// Set while a wheel message is forwarded to the window under the cursor.
extern bool WheelForwarding;

// Perform on a control that may be nil: 0 without one.
LRESULT Perform(TControl* control, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);

// ---------------------------------------------------------------- TWinControl
struct TCreateParams {
    std::u16string Caption;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSW WindowClass{};
    std::u16string WinClassName;  // at most 63 characters
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // ---- the message path
    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    // The bound window procedure's entry: WindowProc, guarded.
    void MainWndProc(TMessage& message);
    LRESULT SendWndMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);
    BOOL PostWndMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);
    // Passes the record to each child (window-less first, then windowed)
    // until one answers non-zero; that answer.
    LRESULT Broadcast(TMessage& message);
    void NotifyControls(uint32_t msg);

    // ---- the window
    virtual void CreateParams(TCreateParams& params);
    void CreateSubClass(TCreateParams& params, LPCWSTR className);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    void DestroyHandle();
    void RecreateWnd();
    void HandleNeeded();
    HWND GetHandle();
    bool HandleAllocated() const { return WindowHandle != nullptr; }
    void SetParentWindow(HWND window);
    void UpdateControlState();
    void UpdateShowing();
    void UpdateBounds();
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    RECT GetClientRect() override;
    POINT GetClientOrigin() override;
    void ScrollBy(int32_t dx, int32_t dy);
    void ChangeScale(int32_t m, int32_t d) override;
    void ReadState(TReader* reader) override;

    // ---- painting
    void PaintHandler(TMessage& message);
    virtual void PaintWindow(HDC dc);
    void PaintControls(HDC dc, TControl* first);
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void RepaintWithChildren();
    HDC GetDeviceContext(HWND& window) override;
    bool PaletteChanged(bool foreground) override;

    // ---- children
    int32_t GetControlCount() const;
    TControl* GetControl(int32_t index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void BringToFront();
    bool ContainsControl(const TControl* control) const;
    // The window-less child at a point of the client area, last first.
    TControl* ControlAtPos(POINT point, bool allowDisabled);
    virtual int32_t CursorAt(int32_t x, int32_t y);

    // ---- alignment
    void DisableAlign();
    void EnableAlign();
    void AlignControl(TControl* control);
    void Realign() { AlignControl(nullptr); }
    virtual void AlignControls(TControl* control, RECT& rect);

    // ---- tab order and focus
    int32_t GetTabOrder() const;
    void SetTabOrder(int32_t value);
    void SetTabOrderProperty(int32_t value);
    void FixupTabList();
    void SetTabStop(bool value);
    void SetTabStopProperty(int32_t value) { SetTabStop(value != 0); }
    virtual void GetTabOrderList(std::vector<TWinControl*>& list);
    bool CanFocus();
    bool Focused() const;
    virtual void SetFocus();
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent,
                                 bool editsOnly);
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    // The control the form of this control focuses first: an edit target
    // with TabStop, else any edit target; nullptr without a form.
    TWinControl* SelectFirst();
    // Whether the control is an edit, list box or drop-down combo box that
    // takes typing (the first focus of a form prefers these).
    virtual bool IsEditTarget() const { return false; }
    // Whether the control records key strokes as they are (a hot-key
    // field): the default and cancel buttons and mnemonics then leave Enter,
    // Esc and Alt+letter to it.
    virtual bool IsHotKeyField() const { return false; }
    // A label's mnemonic gave this control the focus (a combo box drops its
    // list down).
    virtual void FocusedByLabel() {}

    // ---- the mouse and keys
    void CaptureMouse();
    void ReleaseMouse();
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    bool DoKeyPress(TMessage& message);
    void UpdateUIState(uint16_t key);

    // ---- message handlers
    void WMPaint(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void WMWindowPosChanged(TMessage& m);
    void WMSize(TMessage& m);
    void WMMove(TMessage& m);
    void WMDestroy(TMessage& m);
    void WMNCDestroy(TMessage& m);
    void WMSetCursor(TMessage& m);
    void WMSysColorChange(TMessage& m);
    void WMFontChange(TMessage& m);
    void WMQueryNewPalette(TMessage& m);
    void WMPaletteChanged(TMessage& m);
    void WMSysCommand(TMessage& m);
    void WMKeyDown(TMessage& m);
    void WMKeyUp(TMessage& m);
    void WMChar(TMessage& m);
    void WMReflectedControlMsg(TMessage& m);
    void FNKeyDown(TMessage& m);
    void FNKeyUp(TMessage& m);
    void FNChar(TMessage& m);
    void FNSysKeyDown(TMessage& m);
    void FNSysChar(TMessage& m);
    void FMEnter(TMessage& m);
    void FMExit(TMessage& m);
    void FMPassToParent(TMessage& m);
    void FMBroadcast(TMessage& m);
    void FMColorChanged(TMessage& m);
    void FMFontChanged(TMessage& m);
    void FMCursorChanged(TMessage& m);
    void FMInvalidate(TMessage& m);
    void FMRecreateWnd(TMessage& m);
    void FMShowingChanged(TMessage& m);
    void FMVisibleChanged(TMessage& m);
    void FMEnabledChanged(TMessage& m);
    void FMDrag(TMessage& m);

    // ---- fields
    TBoundWindowProc* ObjectInstance = nullptr;
    WNDPROC DefWndProc = nullptr;
    std::vector<TControl*>* Controls = nullptr;        // window-less children, in paint order
    std::vector<TWinControl*>* WinControls = nullptr;  // windowed children, bottom to top
    std::vector<TWinControl*>* TabList = nullptr;      // windowed children in tab order
    TBrush* Brush = nullptr;
    HWND WindowHandle = nullptr;
    HWND ParentWindow = nullptr;
    bool TabStop = false;
    bool Showing = false;
    uint16_t AlignLevel = 0;
    int32_t TabOrder = -1;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyMethod OnEnter;
    TNotifyMethod OnExit;
    bool NoEraseBackground = false;
    bool HotKeysPassThrough = false;
    TAfterPaintEvent OnAfterPaint;

private:
    void RemoveFocusFromForm(bool removing);
    void RunAfterPaint(HDC dc);
    // Passes a message to the control of another window (reflection);
    // false when the window belongs to no control.
    static bool DoControlMsg(HWND window, TMessage& message);
    bool RouteMouse(TMessage& message);
    // The sizing edge's part of the mouse messages; true when the message
    // ends there.
    bool SizingEdgeBefore(TMessage& message);
    void SizingEdgeAfter(const TMessage& message);
};

// ---- framework globals and helpers
// The control of a framework window (nullptr for 0 and foreign windows).
TWinControl* FindControl(HWND window);
// The atom of the window property that holds a window's control.
ATOM ControlAtom();
// The window-less control holding the capture through its parent's window.
extern TControl* CaptureControl;
// The control whose WM_LBUTTONUP is being handled; cleared when it dies.
extern TControl* LastMouseUpControl;
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The form a control stands on: its top parent when that is a form.
TWinControl* FormOfControl(const TControl* control);
// The control under a screen point.
TWinControl* FindControlAtScreenPos(POINT screen);
TControl* FindControlAtPoint(POINT screen, bool allowDisabled);
// What the application's message loop does with a key message before it is
// translated: offers it to the focused control as the reflected message
// (FN_BASE + number) unless a window has the mouse capture; true when the
// control consumed it (the message is then neither translated nor
// dispatched).
bool ReflectKeyMessage(const MSG& msg);
// SendMessageW to the application window; 0 when there is none.
LRESULT SendAppMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);
// Makes a control of a class, owned by container and placed in it.
template <class T>
T* CreateChildControl(TWinControl* container) {
    T* control = new T(container);
    control->SetParent(container);
    return control;
}

}  // namespace vlx
