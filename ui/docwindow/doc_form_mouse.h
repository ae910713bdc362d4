#pragma once
// The mouse side of the document window: what a press, a move, the wheel
// and the release keep between them (the unit of the running selection,
// where the button went down, the double click a triple click follows, the
// remembered pointer of auto-scrolling, the grabbed view of the Dura Vuza),
// the cursors the window shows and the constants of the mouse rules.
//
// The handlers are members of TDocForm (doc_form_mouse*.cpp); this record
// keeps their state per window.

#include <cstdint>

#include "document/position.h"
#include "foundation/geometry.h"

namespace vlx {

class TBox;

// ---- the window's state bits owned by the mouse (beside doc_form.h's)
inline constexpr uint32_t dsShapeResize = 0x2000000;
inline constexpr uint32_t dsVertexDrag = 0x8000000;
inline constexpr uint32_t dsPanning = 0x10000;             // the Dura Vuza holds the view
inline constexpr uint32_t dsScrollOriginShown = 0x100000;  // the middle-button origin mark is drawn
inline constexpr uint32_t dsThumbHintShown = 0x200000;
inline constexpr uint32_t dsScrollBarsBusy = 0x4000;  // the window sets its bars itself
// What cancel mode ends: every mouse operation of the window.
inline constexpr uint32_t kCancelModeBits = 0x0F0D06A7;
// A mouse operation is under way (the mouse move carries it on).
inline constexpr uint32_t kMouseOperationRunning = 0x0F0006A1;

// ---- the unit of a mouse selection (TDocFormMouse::SelectionUnit)
enum TSelectionUnit : uint8_t {
    kUnitChar = 0,
    kUnitSentence = 1,
    kUnitLine = 2,
    kUnitParagraph = 3,
    kUnitWord = 4,  // from a double click: the drag extends by words
    kUnitCell = 5,
    kUnitColumn = 6,
    kUnitRow = 7,
};

// ---- the mouse tools (PointerTools.Mode)
inline constexpr int32_t kToolDuraVuza = 1;
inline constexpr int32_t kToolFormatBrush = 2;
inline constexpr int32_t kToolMagnifier = 3;
inline constexpr int32_t kToolHighlight = 4;
inline constexpr int32_t kToolFontColor = 5;
inline constexpr int32_t kToolPickFormat = 6;

// ---- the cursors: below 10 system cursors, 10..63 the program's own
inline constexpr int32_t kCurArrow = 1;
inline constexpr int32_t kCurHand = 8;
inline constexpr int32_t kCurIBeam = 9;
inline constexpr int32_t kCurMargin = 12;
inline constexpr int32_t kCurDuraVuza = 18;
inline constexpr int32_t kCurDuraVuzaGrab = 19;
inline constexpr int32_t kCurMagnifier = 20;
inline constexpr int32_t kCurPickFormat = 29;
inline constexpr int32_t kCurScrollOrigin = 39;
inline constexpr int32_t kCurListNumber = 42;
inline constexpr int32_t kCurNoteMark = 43;
inline constexpr int32_t kCurPageGap = 44;
inline constexpr int32_t kCurPageGapHidden = 45;
inline constexpr int32_t kCurOutsideSpotlight = 57;
inline constexpr int32_t kCurObject = 58;
// ---- edit option bits the mouse reads (EditOptions.Flags)
inline constexpr int32_t kEditDragAndDrop = 0x1;
inline constexpr int32_t kEditWholeWords = 0x10;
inline constexpr int32_t kEditCtrlClickFollowsLinks = 0x8000;

// ---- timing and distances
inline constexpr uintptr_t kAutoScrollTimer = 3;
inline constexpr int32_t kAutoScrollZone = 16;     // pixels inside the view
inline constexpr int32_t kAutoScrollPercent = 55;  // of the distance beyond the zone, a step
inline constexpr int64_t kAutoScrollRest = 200;    // ms of rest before a text drag scrolls
inline constexpr int32_t kZoomStepWheel = 10;

// Monotonic milliseconds of the display's clock, the clock of the system's
// double-click time and of the window timers (the headless display moves
// it only when a test does).
int64_t MouseTicks();

// A column (Alt+drag) selection.
struct TBlockSelection {
    TDocPos Start;
    TDocPos End;
    int32_t LeftX = 0;  // pixels in the lines' boxes, either order
    int32_t RightX = 0;
    TDocRange Range;
};

// The mouse message auto-scrolling sends again: the pointer is kept in 32
// bits, so that the outward steps never wrap.
struct TRememberedMouse {
    uint32_t Keys = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

struct TDocFormMouse {
    uint8_t SelectionUnit = kUnitChar;
    // Screen point where the left button went down; X is kMoved once the
    // pointer travelled the drag distance.
    TPoint MouseDownPoint;
    static constexpr int32_t kMoved = INT32_MIN;
    TDocPos ClickPos;  // the text position of the click of a character selection
    TDocRange DoubleClickWord;
    // Monotonic milliseconds of the last double click, 0 none (no triple
    // click), and where it was (screen).
    int64_t LastDblClickTick = 0;
    TPoint LastDblClickPoint;
    // The first paragraph of the cell where a cell, column or row selection
    // started (a paragraph, as layout boxes are remade while dragging).
    int32_t ClickedCell = -1;
    // The selection was made by clicks on list labels.
    bool ListItemSelection = false;
    TPoint LinkClickPoint;  // client
    TPoint DragStartPoint;  // screen
    TBlockSelection BlockSelection;
    TDocPos LastDragPos;
    // Auto-scrolling.
    TRememberedMouse LastMouseMessage;
    int64_t LastMouseMoveTick = 0;
    bool AutoScrollRunning = false;
    // The Dura Vuza and the middle-button origin mark.
    TPoint PanDocOrigin;
    TPoint PanMouseStart;
    TPoint ScrollOriginPoint;
    bool CursorClipped = false;
    // The program's cursor the window shows (its standard stand-in is the
    // control's Cursor).
    int32_t CursorId = 0;
    TRect CursorClip;  // screen
};

}  // namespace vlx
