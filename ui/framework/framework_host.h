#pragma once
// What the control classes ask of the application object and of forms. The
// application object and the form class come with the second part of the
// window framework, which installs its host here at start-up; until then
// the stand-in answers as if no control stood on a form: no hint tracking,
// no form focus bookkeeping, no key preview and no popup menus. Tests
// install hosts of their own.

#include <cstdint>

#include "platform/types.h"
#include "ui/framework/messages.h"

namespace vlx {

class TComponent;
class TControl;
class TObject;
class TWinControl;

class TFrameworkHost {
public:
    virtual ~TFrameworkHost() = default;

    // ---- the application object
    // An exception that reached a window procedure (the current exception
    // is in flight). The stand-in writes its message on the standard error
    // stream; the silent abort is swallowed.
    virtual void ReportException(TObject* sender);
    // Hint tracking: every control's WM_MOUSEMOVE.
    virtual void HintMouseMove(TControl* control, TMessage& message);
    // A control is being destroyed: forget every reference to it.
    virtual void ControlDestroying(TControl* control);
    // The application window (SendAppMessage's target); nullptr when none.
    virtual HWND AppWindow();

    // ---- forms
    // Whether a component is a form (the top of a form's control tree).
    virtual bool IsForm(const TComponent* component) const;
    // The focus bookkeeping of a form on WM_SETFOCUS of one of its controls;
    // false refuses the focus (the message is dropped).
    virtual bool FormFocusChanged(TWinControl* form, TWinControl* control);
    // The form moves the focus to one of its controls (SetFocus on a form).
    virtual void FocusControl(TWinControl* form, TWinControl* control);
    // The form takes the focus away from a control that is hidden, disabled
    // or removed.
    virtual void RemoveFocus(TWinControl* form, TWinControl* control, bool removing);
    // The form's key preview: true drops the key message.
    virtual bool PreviewKey(TWinControl* form, TMessage& keyMessage);
    // The form's own key events before its control's when it has key
    // preview (WM_KEYDOWN, WM_KEYUP, WM_CHAR and the system ones); true when
    // they consumed the key.
    virtual bool FormKeyPreview(TWinControl* form, TMessage& keyMessage);
    // The form tells its active control (and an MDI frame its active child)
    // that a button went down on sender.
    virtual void SendCancelMode(TWinControl* form, TControl* sender);

    // ---- menus
    // Shows a popup menu for popupComponent at a screen point; false when no
    // menu was shown.
    virtual bool PopupMenu(TComponent* menu, TControl* popupComponent, POINT screen);
};

// The program's hot-key manager as the controls reach it: the Esc hot key
// held while a control has the mouse capture, and the keys that controls
// passing keys through hand on. The manager lives with the main window and
// installs itself when it is made; until then nothing is registered and no
// key is consumed.
class THotKeyTarget {
public:
    virtual ~THotKeyTarget() = default;
    virtual void RegisterEscHotKey() = 0;
    virtual void UnregisterEscHotKey() = 0;
    // Keys passed through by controls: Result non-zero when consumed.
    virtual void KeyDown(TMessage& message) = 0;
    virtual void SysKeyDown(TMessage& message) = 0;
    virtual void SysChar(TMessage& message) = 0;
    // Whether a key is the first stroke of two-stroke keys.
    virtual bool IsChordPrefix(int32_t /*key*/) const { return false; }
};

// The installed hot-key manager; nullptr while there is none.
THotKeyTarget* FrameworkHotKeys();
void SetFrameworkHotKeys(THotKeyTarget* target);

// The installed host (the stand-in until one is installed).
TFrameworkHost& FrameworkHost();
// Installs a host (nullptr: the stand-in); the caller keeps it alive.
void SetFrameworkHost(TFrameworkHost* host);

}  // namespace vlx
