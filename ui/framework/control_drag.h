#pragma once
// Dragging one control onto another inside the program (a toolbar button
// onto a toolbar, items between side-panel lists). The framework runs the
// drag itself: a hidden utility window holds the mouse capture, the window
// under the cursor names the control there (FM_DRAG, find target), that
// control gets enter, move, leave and drop through its DragOver and
// DragDrop, and the dragged control finally learns through DoEndDrag where
// it was dropped. One drag runs at a time; Esc (the program's Esc hot key,
// or cancel mode sent to the capture window) cancels it.
//
//   button->BeginDrag(false);   // starts once the mouse passes the threshold
//   ...                         // the bar's OnDragOver accepts, OnDragDrop inserts
//
// Documents are dragged by the system's drag and drop, not by this.

#include <cstdint>

#include "foundation/object.h"
#include "platform/user/user_defs.h"

namespace vlx {

class TControl;

// The kinds of FM_DRAG (its WParam).
enum TDragMessage : uint8_t {
    dmDragEnter = 0,
    dmDragLeave = 1,
    dmDragMove = 2,
    dmDragDrop = 3,
    dmDragCancel = 4,
    dmFindTarget = 5
};
// The state DragOver is told: the first three kinds.
using TDragState = uint8_t;
inline constexpr TDragState dsDragEnter = dmDragEnter;
inline constexpr TDragState dsDragLeave = dmDragLeave;
inline constexpr TDragState dsDragMove = dmDragMove;

// Cursor indexes of a drag.
inline constexpr int32_t crDrag = 11;
inline constexpr int32_t crNo = 7;

// What is dragged. Made by the dragged control's DoStartDrag, or by the
// framework (a TDragControlObject, freed by it at the end).
class TDragObject : public TObject {
public:
    // The cursor over a target: crDrag when it accepts, else crNo.
    virtual int32_t GetDragCursor(bool accepted, int32_t x, int32_t y);
    // The drag ended on target (nullptr when cancelled or refused) at
    // (x, y) in its client coordinates ((0, 0) when not accepted).
    virtual void Finished(TControl* target, int32_t x, int32_t y, bool accepted);
    // A hidden utility window that takes the mouse capture.
    HWND Capture();
    void ReleaseCapture(HWND window);
};

// A drag of a control: Finished tells it through DoEndDrag.
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* control) : Control(control) {}
    void Finished(TControl* target, int32_t x, int32_t y, bool accepted) override;
    TControl* Control;  // nullptr once the control is destroyed
};

// The record of FM_DRAG (its LParam).
struct TDragRec {
    POINT Pos{};  // screen
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
};

// The drag state of the user-interface thread.
extern TControl* DragControl;  // whose drag is starting or running
extern TDragObject* DragObject;
extern bool DragFreeObject;
extern bool DragActive;  // the threshold was passed, or the drag began at once
extern TControl* DragTarget;
extern HWND DragTargetWnd;
extern POINT DragStartPos;
extern POINT DragPos;
extern HCURSOR DragSaveCursor;
extern HWND DragCaptureWnd;

// Starts the drag of control with the object its DoStartDrag gives (else a
// TDragControlObject the framework frees).
void DragInitControl(TControl* control, bool immediate);
void DragInit(TDragObject* object, bool immediate);
// The cursor moved to screen point p.
void DragTo(POINT p);
// Ends the running drag: a drop when drop is true and the target accepts
// it once more, else a cancel.
void DragDone(bool drop);
// Cancels the running drag (modal forms call it before they show).
void CancelDrag();
// Forgets a control that is being destroyed: it is no target any more, and
// its own drag is cancelled without telling it.
void DragControlDestroying(TControl* control);
// Whether window is the capture window of the running drag.
bool IsDragCaptureWindow(HWND window);

}  // namespace vlx
