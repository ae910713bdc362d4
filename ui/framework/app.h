#pragma once
// The application object: the one message loop of the program, the hidden
// application window that owns every top-level form, the list of forms,
// the control under the mouse, hints, the disabling of windows around modal
// states, the program's topmost windows when it loses the foreground, and
// the report of exceptions that reach the loop.
//
// There is one TApp. The start-up makes it before any form and frees it at
// shutdown; constructing it installs it as Application() and as the
// controls' framework host, destroying it takes both away again.
//
//   TApp app;                      // the application window exists now
//   TMainForm* main = new TMainForm(nullptr);
//   app.MainForm = main;
//   main->Show();
//   app.Run();                     // until WM_QUIT (closing the main form)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component.h"
#include "foundation/properties.h"
#include "platform/user/user_api.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/messages.h"
#include "ui/framework/window_procs.h"

namespace vlx {

class TForm;

// What a control is offered (FM_HINTSHOW, lParam = this record) before its
// hint shows; it may change any field, and a non-zero answer cancels the
// hint.
struct THintInfo {
    TControl* HintControl = nullptr;
    bool ShowAbove = false;                       // above the control's client area
    bool ShowBeside = false;                      // right of the control
    bool BesideAtCursorHeight = false;            // with ShowBeside: top at the cursor (else the client top)
    bool KeepPosition = false;                    // the rectangle stays where the hint window put it
    const TClassInfo* HintWindowClass = nullptr;  // THintWindow's or a derived class's
    POINT HintPos{};                              // screen position
    int32_t HintMaxWidth = 0;
    POINT CursorPos{};  // in the control's client coordinates
    int32_t ReshowTimeout = 0;
    int32_t HideTimeout = 15000;
    std::string HintStr;
    int32_t HintData = 0;  // identity: a hint window showing the same non-zero one is left alone
};

// Delays of hints, in milliseconds.
inline constexpr uint32_t kHintPause = 500;
inline constexpr uint32_t kHintShortPause = 50;
inline constexpr int32_t kHintHidePause = 15000;

// A method that sees every message of the application window first; true
// ends the message's handling.
using TWindowHook = TEvent<TMessage&, bool&>;
using TExceptionEvent = TEvent<TObject*, const std::exception&>;
using TMessageEvent = TEvent<MSG&>;

class TApp final : public TObject {
public:
    TApp();
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    void SetTitle(std::string_view title);

    // ---- the loop
    // One pass: one message handled, or (with none queued) the idle work
    // and a wait for the next message.
    void HandleMessage();
    // Handles queued messages until none is left, without waiting.
    void ProcessMessages();
    // Removes and handles one message; false when the queue was empty.
    bool ProcessOneMessage();
    // Passes until WM_QUIT was removed.
    void Run();
    // The idle work alone: the control under the mouse, then OnIdle, then
    // each idle subscriber in the order they joined.
    void Idle();
    // Idle subscribers (previews that update while the program is idle)
    // join and leave in any order; one may leave, or let another leave,
    // during its own call.
    void AddIdleHandler(TNotifyMethod handler);
    void RemoveIdleHandler(TNotifyMethod handler);

    // ---- windows
    void Minimize();
    void Restore();
    void BringPopupToFront();
    void PushTopmostsBack(bool includeHidden);
    void RestoreTopmosts();
    void UpdateWindowVisibility();
    void AddWindowHook(TWindowHook hook);
    void RemoveWindowHook(TWindowHook hook);

    // An exception in flight reached the loop or a window procedure: the
    // capture ends, and the message is shown (the silent abort is not).
    void ReportException(TObject* sender);
    // Forgets every reference to a control that is being destroyed.
    void ControlDestroying(TControl* control);

    // ---- hints
    void HintMouseMove(TControl* control, const TMessage& message);
    void ActivateHint(POINT screen);
    void CancelHint();
    void StartHintTimer(uint32_t period, uint8_t kind);
    void StopHintTimer();
    void HideHintWindow();
    // The timer's work (the thread timer calls it).
    void HintTimerFired();

    // The application window's procedure.
    void WndProc(TMessage& message);

    // ---- fields
    std::string Title;
    TControl* MouseControl = nullptr;
    THintWindow* HintWindow = nullptr;
    TExceptionEvent OnException;
    TMessageEvent OnMessage;
    TNotifyMethod OnIdle;
    HWND Handle = nullptr;
    TForm* MainForm = nullptr;
    HICON Icon = nullptr;
    std::vector<TForm*> Forms;  // most recently focused first
    TWinControl* FocusedControl = nullptr;
    TForm* ActiveForm = nullptr;
    TForm* ActivatedForm = nullptr;
    bool MainFormClosed = false;
    bool Active = true;
    TControl* HintControl = nullptr;
    std::vector<TForm*> ModalStack;  // most recent first
    // Set while the toolbar customisation dialog is open (MDI accelerators
    // are off then).
    bool CustomizingToolbars = false;

private:
    bool TranslateMdiAccelerator(MSG& msg);
    bool ForwardKeyMessage(MSG& msg);

    TBoundWindowProc* windowProc = nullptr;
    bool hintShownRecently = false;
    uint8_t hintTimerKind = 0;  // 0 shows, 1 hides
    UINT_PTR hintTimerId = 0;
    int32_t shownHintData = 0;
    std::vector<HWND> topmostWindows;
    int32_t topmostLevel = 0;
    std::vector<TWindowHook> windowHooks;
    std::vector<TNotifyMethod> idleHandlers;
    std::vector<HWND>* disabledWindows = nullptr;
    TFrameworkHost* previousHost = nullptr;
};

// The application object; nullptr before it is made and after it is freed.
TApp* Application();

// Set when WM_QUIT was removed from the queue (the loop ends; a modal loop
// ends with the cancel result). A new application object clears it.
bool AppTerminated();
// Counts every focus change (a handler that moved the focus is noticed).
uint32_t FocusChangeCount();
void SetFocusChangeCount(uint32_t value);
void NoteFocusChange();
// While set, every form answers WM_NCACTIVATE as if it stayed active (a
// drop-down pop-up form is being activated).
extern bool DropDownActivating;
// While cleared, forms drop WM_ACTIVATE, WM_SETFOCUS and WM_KILLFOCUS.
extern bool FocusMessagesOn;

// ---- utilities of the thread's windows
// Disables every visible, enabled window of the user-interface thread but
// except; the list (most recent first) is for EnableWindows.
std::vector<HWND>* DisableOtherWindows(HWND except);
// Enables the listed windows that still exist and frees the list.
void EnableWindows(std::vector<HWND>* list);
// The window of the thread that should get the activation: the first
// visible, enabled, non-topmost one but skip and the application window,
// else the first topmost one; nullptr when none.
HWND FindFrontWindow(HWND skip);
// Sends a message without parameters; false when the handler moved the
// focus.
bool SendFocusNotification(HWND window, uint32_t msg);
bool IsAppWindowActive();
TForm* ActiveMdiChild();
void FocusMainForm();
// A hidden utility window whose messages go to method (none: the default
// procedure).
HWND CreateUtilityWindow(TWindowMethod method);
void DestroyUtilityWindow(HWND window);

}  // namespace vlx
