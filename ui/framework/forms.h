#pragma once
// Scrolling containers and forms.
//
// TScrollingWinControl scrolls its children with its window's own scroll
// bars, one TControlScrollBar per direction; TScrollBox is the plain
// scrolling panel. TForm is the top-level window every window and dialog of
// the program derives from: read from its text form (designed for a
// 13-pixel interface font and scaled to the real one), shown modelessly,
// modally (ShowModal's loop ends when ModalResult turns non-zero) or as an
// MDI frame or child, with its menu, its active control, its close rules
// (CloseQuery, OnClose's Action) and numbered window timers.
//
//   class TAboutForm : public TForm {   // resources/forms/TAboutForm.txt
//   public:
//       explicit TAboutForm(TComponent* owner) : TForm(owner) { ReadForm(); }
//       static const TClassInfo& ClassInfo();  // its methods and fields
//       ...
//   };
//   TAboutForm form(nullptr);
//   if (form.ShowModal() == mrOk) ...

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/forms.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

class TScrollingWinControl;
class TMainMenu;

// ---------------------------------------------------------------- scrolling
class TControlScrollBar final : public TPersistent {
public:
    TControlScrollBar(TScrollingWinControl* control, uint8_t kind) : Control(control), Kind(kind) {}

    void SetPosition(int32_t value);
    // An explicit range: AutoScroll goes off.
    void SetRange(int32_t value);
    void SetVisible(bool value);
    void Assign(const TControlScrollBar& other);
    // The client extent in the bar's direction, adjusted for the other bar.
    int32_t VisibleSize(bool ignoreOther, bool assumeOther);
    bool IsNeeded() { return VisibleSize(false, false) < Range; }
    void ComputeRange();
    void Apply(bool ignoreOther, bool assumeOther);
    // WM_HSCROLL or WM_VSCROLL of the owner's own bar; true when handled.
    bool HandleScroll(const TMessage& message);
    int32_t CalculatedRange() const { return calcRange; }

    TScrollingWinControl* Control;
    uint16_t Increment = 8;
    int32_t Position = 0;
    int32_t Range = 0;
    uint8_t Kind;  // 0 horizontal, 1 vertical
    bool Visible = true;
    bool ExplicitRange = false;
    int32_t Margin = 0;

private:
    int32_t calcRange = 0;
};

class TScrollingWinControl : public TWinControl {
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetAutoScroll(bool value);
    void SetAutoScrollProperty(int32_t value) { SetAutoScroll(value != 0); }
    // Scrolls so that a rectangle of the content shows (its start first).
    void MakeVisible(RECT rect);
    void ApplyScrollBars();
    void ComputeRanges();
    void ScaleRanges(int32_t m, int32_t d);

    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void AlignControls(TControl* control, RECT& rect) override;
    void ChangeScale(int32_t m, int32_t d) override;

    void WMSize(TMessage& m);
    void WMHScroll(TMessage& m);
    void WMVScroll(TMessage& m);

    TControlScrollBar* HorzScrollBar = nullptr;
    TControlScrollBar* VertScrollBar = nullptr;
    bool AutoScroll = true;
    // Set while the owning form reads its text form (positions are kept).
    bool Loading() const { return (ControlState & cstReading) != 0; }

private:
    bool updating = false;
    int32_t sizeLevel = 0;
};

class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void WMSize(TMessage& m);
    void WMNCHitTest(TMessage& m);
    void WMGetDlgCode(TMessage& m);
};

// ---------------------------------------------------------------- forms
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction : uint8_t { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// BorderIcons bits.
inline constexpr uint8_t biSystemMenu = 1;
inline constexpr uint8_t biMinimize = 2;
inline constexpr uint8_t biMaximize = 4;
inline constexpr uint8_t biHelp = 8;

// FormState bits.
inline constexpr uint8_t fsReading = 1;
inline constexpr uint8_t fsVisibleRequested = 2;
inline constexpr uint8_t fsShowing = 4;
inline constexpr uint8_t fsModal = 8;
inline constexpr uint8_t fsCreatedMDIChild = 16;
inline constexpr uint8_t fsKeepPosition = 32;
inline constexpr uint8_t fsCentre = 64;
inline constexpr uint8_t fsClosing = 128;

// The interface font height forms are designed for.
inline constexpr int32_t kDesignFontHeight = 13;

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;

class TForm : public TScrollingWinControl {
public:
    // A plain form; derived classes call ReadForm in their constructor.
    explicit TForm(TComponent* owner);
    ~TForm() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Reads the text forms of the class chain below TForm (parents first,
    // each with the language pack's translation over it), scaled to the
    // interface font; shows the form when a visible one was stored. A form
    // that cannot be read raises EReadError.
    void ReadForm(const TFormSource& source = EmbeddedForm);

    // ---- showing and closing
    void Show();
    TModalResult ShowModal();
    void Close();
    bool CloseQuery();
    void CloseModal();
    // Frees the form after the message being handled (FM_RELEASE).
    void Release();
    void SetVisible(bool value);

    // ---- properties
    void SetBorderStyle(TFormBorderStyle value);
    void SetBorderIcons(uint8_t value);
    void SetFormStyle(TFormStyle value);
    void SetWindowState(uint8_t value);
    void SetClientWidth(int32_t value);
    void SetClientHeight(int32_t value);
    void SetActiveControl(TWinControl* control);
    // The form's menu bar (a component of the form); nullptr takes it away.
    void SetMenu(TMainMenu* menu);
    TWinControl* GetActiveControl() const { return ActiveControl; }

    // ---- timers: WM_TIMER reaches the form
    void StartTimer(UINT_PTR id, uint32_t period);
    // 0 without any timer, -1 when the id is not running, else 0.
    int32_t StopTimer(UINT_PTR id);

    // ---- focus
    void MakeActiveControl(TWinControl* control);
    void ControlRemoved(TWinControl* control, bool removing);
    void CancelModes(TControl* control);
    void FitToWorkArea();
    // The form's bookkeeping on WM_SETFOCUS of one of its controls.
    bool FocusChanged(TWinControl* control);

    // ---- MDI
    TForm* ActiveMDIChild();
    int32_t MDIChildCount();
    TForm* MDIChild(int32_t index);
    void Cascade();
    void Tile(bool horizontal);

    // ---- overridable
    virtual void Activate() { OnActivate(this); }
    virtual void Deactivate() { OnDeactivate(this); }
    virtual void Paint() { OnPaint(this); }
    virtual bool PreviewKey(TMessage& keyMessage);
    virtual void Loaded();

    void ReadState(TReader* reader) override;
    void ChangeScale(int32_t m, int32_t d) override;
    void AlignControls(TControl* control, RECT& rect) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle(const TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWindowHandle() override;
    void PaintWindow(HDC dc) override;
    void SetFocus() override;
    RECT GetClientRect() override;
    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // ---- message handlers
    void WMNCCreate(TMessage& m);
    void WMDestroy(TMessage& m);
    void WMActivate(TMessage& m);
    void WMClose(TMessage& m);
    void WMQueryEndSession(TMessage& m);
    void WMSizeForm(TMessage& m);
    void WMSysCommandForm(TMessage& m);
    void WMShowWindow(TMessage& m);
    void WMEnterMenuLoop(TMessage& m);
    void WMCommand(TMessage& m);
    void WMInitMenuPopup(TMessage& m);
    void WMMenuItemMessage(TMessage& m);
    void WMNCActivate(TMessage& m);
    void FMActivate(TMessage& m);
    void FMDeactivate(TMessage& m);
    void FMDialogKey(TMessage& m);
    void FMShowingChangedForm(TMessage& m);
    void FMVisibleChangedForm(TMessage& m);
    void FMRelease(TMessage& m);
    void FMAppSysCommand(TMessage& m);

    // ---- fields
    TWinControl* FocusedControl = nullptr;
    TWinControl* EnteredControl = nullptr;
    TWinControl* ActiveControl = nullptr;
    uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormBorderStyle BorderStyle = bsDialog;
    uint8_t WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
    uint8_t ParentClosingState = 0;
    bool KeyPreview = false;
    bool Active = false;
    TFormStyle FormStyle = fsNormal;
    TControlCanvas* Canvas = nullptr;
    TMainMenu* Menu = nullptr;
    TModalResult ModalResult = mrNone;
    HWND ClientHandle = nullptr;
    TNotifyMethod OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyMethod OnDeactivate;
    TNotifyMethod OnPaint;
    std::vector<UINT_PTR>* Timers = nullptr;
    HICON Icon = nullptr;
    bool ShowTopmost = false;
    uint8_t FormState = 0;
    uint8_t ReleaseLock = 0;

protected:
    void SetBorderStyleProperty(int32_t v) { SetBorderStyle(TFormBorderStyle(v)); }
    void SetFormStyleProperty(int32_t v) { SetFormStyle(TFormStyle(v)); }
    void SetKeyPreviewProperty(int32_t v) { KeyPreview = v != 0; }

private:
    void ClientWndProc(TMessage& m);
    int32_t deferredClientWidth = 0;
    int32_t deferredClientHeight = 0;
    TBoundWindowProc* clientProc = nullptr;
    WNDPROC clientDefProc = nullptr;
};

// The measured interface font height (13 until a form was read or the
// start-up measured it), and n scaled by it from the design height.
int32_t UIFontHeight();
void SetUIFontHeight(int32_t pixels);
int32_t ScaleUI(int32_t n);

// The form of a window, nullptr for other windows.
TForm* FormOfWindow(HWND window);

}  // namespace vlx
