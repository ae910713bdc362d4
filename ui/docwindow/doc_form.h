#pragma once
// TDocForm: the editor window of one open document. An MDI child of the main
// window that shows one TDoc: it hosts the two rulers, the two scroll bars
// and, with the split view on, the other pane's picture and the split bar.
// It owns where the document is painted (the view rectangle, ClientRect of
// the layout's record), converts between client and document pixels, keeps
// the system caret, and turns the window's paint, size, activation, focus
// and close messages into document calls. It never lays out or paints text
// itself: the document does, into the rectangles the window gives it.
//
// The document makes its window through MakeDocForm, which
// InstallDocFormMaker sets:
//
//   InstallDocFormMaker();
//   std::unique_ptr<TDoc> doc = CreateWindowedDoc();   // doc->Form is a TDocForm
//   auto* form = static_cast<TDocForm*>(doc->Form);
//   form->Show();                                       // an MDI child of the main window
//
// Coordinates: a client point (x, y) is the document point
// (x + Scroll.X - ClientRect.Left, y + Scroll.Y - ClientRect.Top).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/layout/doc_form.h"
#include "document/position.h"
#include "graphics/format_records.h"
#include "platform/user/menu_defs.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/docwindow/doc_hints.h"
#include "ui/docwindow/ruler.h"
#include "ui/framework/forms.h"
#include "ui/framework/scroll_bar_ex.h"

namespace vlx {

class TBox;
class TPage;
class TDoc;
class TField;
class TShape;
class TTableRow;
class TDocForm;

// ---- the window's state bits (TDocFormBase::StateBits)
inline constexpr uint32_t dsDragging = 0x1;  // a text drag runs
inline constexpr uint32_t dsDragCopy = 0x2;
inline constexpr uint32_t dsOleDrag = 0x4;
inline constexpr uint32_t dsInDoDragDrop = 0x8;  // a system drag started here runs
inline constexpr uint32_t dsDragSoundPlayed = 0x10;
inline constexpr uint32_t dsMouseSelect = 0x20;  // a mouse selection runs
inline constexpr uint32_t dsBlockSelect = 0x80;
inline constexpr uint32_t dsCollapseOnUp = 0x100;
inline constexpr uint32_t dsInlineResize = 0x200;
inline constexpr uint32_t dsTableDrag = 0x400;
inline constexpr uint32_t dsCaretWanted = 0x800;
inline constexpr uint32_t dsCaretShown = 0x1000;
inline constexpr uint32_t dsDropCaretShown = 0x2000;
inline constexpr uint32_t dsMiddleScroll = 0x40000;
inline constexpr uint32_t dsLinkClick = 0x80000;
inline constexpr uint32_t dsKeyboardMenu = 0x400000;  // the hit test describes the caret
inline constexpr uint32_t dsShapeMove = 0x1000000;
inline constexpr uint32_t dsAnchorDrag = 0x4000000;
// Any of these bits: a drag of the window runs (the caret is hidden).
inline constexpr uint32_t kWindowDragBits = 0x0F050681;
// The mouse operations that losing the focus ends.
inline constexpr uint32_t kMouseOperationBits = 0x0F0C0627;

// ---- metrics at 96 dots per inch (scaled with ScaleMetric)
inline constexpr int32_t kDocWindowMinSize = 100;
inline constexpr int32_t kSplitBarThickness = 4;
inline constexpr int32_t kRulerThickness = 24;
inline constexpr int32_t kScrollLineStep = 16;
// The split ratio: ten-thousandths of the room given to the first pane.
inline constexpr int32_t kMinSplitRatio = 2000;
inline constexpr int32_t kMaxSplitRatio = 8000;
inline constexpr int32_t kSplitRatioStep = 50;

// A pixel metric of the design's 96 dots per inch at the screen's.
int32_t ScaleMetric(int32_t pixels);

// What the document window asks of the main window and the document
// dispatcher, which set it; a service that is not set is skipped.
struct TDocFormEnvironment {
    // The main window's MDI client, which document windows are children
    // of; not set: the client of the application's main form when that is
    // an MDI frame. None: windows are top-level.
    std::function<HWND()> MDIClient;
    bool FullScreen = false;               // the main window is in full screen
    bool Terminating = false;              // the program is ending
    bool OpeningStartupDocuments = false;  // the start-up documents are being opened
    bool ClosingAfterError = false;        // a document damaged by an error is being closed
    bool ClosingForDriveRemoval = false;   // the drive holding the program goes away
    std::function<void()> RequestUiRefresh;
    // Saves the document (the save command): true when it was saved.
    std::function<bool(TDoc& doc)> SaveDocument;
    // Closes the document, freeing it with its window.
    std::function<void(TDoc& doc)> CloseDocument;
};
TDocFormEnvironment& DocFormEnvironment();

// ---- the split view's other pane and its bar
// The document's split state (the ratio is the document's SplitPosition).
struct TSplitViewState {
    bool On = false;
    bool SideBySide = false;     // else one pane above the other
    bool CaretInSecond = false;  // the live pane is the second (bottom or right) one
    // The other pane's picture at the window's client coordinates.
    HBITMAP Image = nullptr;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
};
// A split ratio kept within 2000..8000, so that no pane vanishes.
int32_t ClampSplitRatio(int32_t ratio);
class TSVInactivePaneDropTarget;
// The other pane shows a picture of the document at its own place. A click,
// the wheel or a drag from another program entering it makes it the live
// pane, whose window then takes the input.
class TSVInactivePane : public TCustomControl {
public:
    TSVInactivePane(TDocForm* form);
    ~TSVInactivePane() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }
    void Paint() override;
    void WMLButtonDown(TMessage& m);
    void WMRButtonDown(TMessage& m);
    void WMMouseWheel(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void CreateWnd() override;
    void DestroyWnd() override;
    TDocForm* Form;
    TSVInactivePaneDropTarget* DropTarget = nullptr;

private:
    void RevokeDropTarget();
};

class TSVResizer : public TCustomControl {
public:
    TSVResizer(TDocForm* form);
    ~TSVResizer() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The ratio (2000..8000, a multiple of 50) for a band offset pixels
    // along the split axis from the bar.
    int32_t RatioForOffset(int32_t offset) const;
    // Inverts the band at offset and shows or hides the ratio's hint.
    void ToggleFeedback(int32_t offset);
    // The hint's text for a ratio: "57.5%".
    static std::string RatioText(int32_t ratio);
    void Paint() override;
    void WMLButtonDown(TMessage& m);
    void WMLButtonDblClk(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMCancelMode(TMessage& m);

    TDocForm* Form;
    bool Dragging = false;
    bool FeedbackShown = false;
    bool Toggling = false;  // the band is being drawn or erased
    int32_t FeedbackPos = 0;
    int32_t DragStart = 0;
    THintWindow* RatioHint = nullptr;
    std::string HintText;  // what RatioHint shows
};

// ---- hit testing
// A table row or column insertion marker and the zone that keeps it active.
struct TTableInsertMarker {
    uint8_t Kind = 0;  // 0 none, 1 row, 2 column
    TRect Zone;        // document pixels
    int32_t Extra = 0;
    int32_t Edge = 0;  // kind 2: the grid edge of the column border, twips
    TTableRow* Row = nullptr;
    int32_t LineLength = 0;  // kind 1 at the table's bottom edge
};

// What lies under a point of the window (TDocForm::HitTest).
struct TDocHit {
    TBox* Box = nullptr;      // innermost box under the point on the page
    TBox* LineBox = nullptr;  // the box whose lines gave Pos
    TDocPos Pos{kUndefined32, 0, -1, 0};
    int32_t HeadingPar = kUndefined32;  // paragraph index, none kUndefined32
    bool InLeftMargin = false;
    bool OnSelection = false;
    bool OnLinkText = false;
    bool OnInlineObject = false;
    int32_t LineX = 0;
    TDocPos CharBeforePos{kUndefined32, 0, 0, 0};
    TDocSpan LinkSpan{};
    bool InLineVert = false;
    bool InLineHorz = false;
    uint8_t InlineHandle = 0;  // 1..8
    bool OnListLabel = false;
    TShape* InlineShape = nullptr;
    TDocPos CharPos{kUndefined32, 0, 0, 0};
    TRect InlineShapeRect;
    bool OnCollapseButton = false;
    bool InPageGap = false;
    bool OnTableMoveHandle = false;
    bool OnTableResizeHandle = false;
    TBox* TableBox = nullptr;
    bool InCellSelectBar = false;
    bool InColumnSelectBar = false;
    bool InRowSelectArea = false;
    uint8_t CellBorder = 0;  // 4 left, 5 right, 7 bottom
    bool OutsideSpotlight = false;
    bool OnShapeAnchor = false;
    uint8_t FloatingHandle = 0;  // 1..8
    TShape* FloatingHandleShape = nullptr;
    TPoint GrabOffset;
    TBox* Cell = nullptr;
    TBox* BorderCell = nullptr;
    TTableInsertMarker InsertMarker;
    TField* NoteRefField = nullptr;
    TField* NoteClass4Field = nullptr;
    TField* TextBlockField = nullptr;
    TField* FieldAt = nullptr;
    TField* HyperlinkField = nullptr;
    TShape* FloatingShape = nullptr;
    int32_t VertexIndex = -1;
    int32_t SegmentNumber = 0;
    TPoint ShapePoint;
};

// The story filter of HitTest: bit n for story n; 0 any story.
using TStoryFilter = uint8_t;

// ---- the window
class TDocForm : public TForm, public TDocFormBase {
public:
    explicit TDocForm(TDoc& doc);
    ~TDocForm() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // ---- the frame's controls
    TRuler* Ruler = nullptr;     // horizontal, kRulerThickness high
    TRuler* VerRuler = nullptr;  // vertical
    TSVInactivePane* InactivePane = nullptr;
    TSVResizer* Resizer = nullptr;
    // The window's scroll bars (the form's own bars are not used).
    TScrollBarEx* VertScrollBar = nullptr;
    TScrollBarEx* HorzScrollBar = nullptr;
    // The active pane (the whole client area without the split view), the
    // split bar and the other pane, client pixels.
    TRect PaneRect;
    TRect ResizerRect;
    TRect InactivePaneRect;
    HICON WindowIcon = nullptr;
    TSplitViewState Split;
    // The goal column of vertical caret moves; kUndefined32 none.
    int32_t CaretGoalX = kUndefined32;

    // ---- geometry
    // Places rulers, scroll bars and the split controls for the client
    // rectangle and stores the view rectangle (ClientRect, ClientWidth,
    // ClientHeight).
    void ArrangeControls() override;
    void ArrangeControlsFor(const TRect& client);
    // Arranges for the current client rectangle, lays the document out
    // again at its zoom and updates the caret.
    void Relayout();
    // The view is (0, 0, width, height), controls untouched (rendering
    // without a screen).
    void SetViewSize(int32_t width, int32_t height);
    TRect ViewRectForClient(const TRect& client) const;
    // The active pane for a client rectangle, and the split bar and the
    // other pane when asked.
    TRect PaneRects(const TRect& client, TRect* bar = nullptr, TRect* other = nullptr) const;
    TPoint ClientToDoc(int32_t x, int32_t y) const;
    TPoint DocToClient(int32_t x, int32_t y) const;
    bool IntersectsView(const TRect& r) const;
    TRect ClientArea();  // the window's client rectangle
    void SyncScrollPages() override;

    // ---- the caret
    bool CanUpdate() const;
    bool CaretWanted() const;
    bool UpdateCaretWanted();
    void ShowCaretNow();
    void HideCaretIfShown();
    void UpdateCaret() override;
    void UpdateRulers() override;
    bool RulerDragging() const override;
    void UpdateWindowIcon();
    // Erases every XOR feedback the window drew.
    void ClearFeedback() override;
    void SendCancelMode() override;

    // What the document asks of its window (TDocFormBase).
    HDC GetPaintDC() override;
    void ReleasePaintDC(HDC dc) override;
    void CreateSystemCaret(int32_t width, int32_t height) override;
    void DestroySystemCaret() override;
    void SetSystemCaretPos(TPoint point) override;
    void ShowSystemCaret(bool show) override;
    void ViewScrolled(TPoint previous) override;
    void ViewChanged() override;

    // ---- scrolling
    // A scroll bar's position changed: the view follows.
    void ScrollBarChanged(TObject* sender);
    // The plain wheel: lines (three per notch) or a page, down for a
    // negative delta; true when handled.
    bool MouseWheel(int32_t delta, TShiftState shift, bool horizontal);
    // The heading hint beside the vertical thumb while it is dragged: the
    // page ("Page %d" in print layout) and the headings leading to the view
    // there, one per outline level, each indented under the one before.
    void ShowThumbHint(TObject* sender = nullptr);
    void HideThumbHint(TObject* sender = nullptr);
    // The page the hint names for the vertical bar at position (-1 none),
    // and the hint's text there; headings are shortened with "..." to
    // headingWidth pixels.
    int32_t ThumbHintPageAt(int32_t position);
    std::u16string ThumbHintTextFor(int32_t page, int32_t position, int32_t headingWidth);
    int32_t ThumbHintPage = kUndefined32;
    std::u16string ThumbHintText;
    THintWindow* ThumbHintWindow = nullptr;
    int32_t ThumbHintWidth = 0;
    // The browse buttons of the vertical bar: previous object, select the
    // browse object, next object.
    void BrowseButtonClicked(TObject* sender, uint8_t part);
    // The vertical bar's hint (FM_HINTSHOW): over a browse button, its
    // command's name with the hot key, beside the bar at the pointer's
    // height; over the other parts, none.
    void ScrollBarHint(TMessage& m);

    // ---- hit testing
    bool HitTest(int32_t x, int32_t y, TDocHit& hit, TStoryFilter stories = 0);
    TPoint ShapePointFromClient(int32_t x, int32_t y);
    // The cell border strip at the document point p among the cells of the
    // box's tree (4 left, 5 right, 7 bottom); true when one was hit.
    bool FindCellBorder(TBox& box, TPoint p, TDocHit& hit);
    void CellsAndTablesAt(TPage& page, TPoint p, TDocHit& hit);
    // The row or column insertion marker of the table at p.
    void FindInsertMarker(TBox& table, TPoint p, TDocHit& hit);
    // The last insertion marker found: it stays while the pointer is in its
    // zone.
    TTableInsertMarker KeptInsertMarker;

    // ---- split view
    void SplitBarMoved(int32_t ratio);

    // ---- messages
    void PaintWindow(HDC dc) override;
    void CreateWindowHandle(const TCreateParams& params) override;
    void DestroyWindowHandle() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WMPaint(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void WMNCPaint(TMessage& m);
    void WMWindowPosChanging(TMessage& m);
    void WMWindowPosChanged(TMessage& m);
    void WMMDIActivate(TMessage& m);
    void WMSetFocus(TMessage& m);
    void WMKillFocus(TMessage& m);
    void WMMouseWheel(TMessage& m);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormClose(TObject* sender, TCloseAction& action);

    // ---- keyboard input
    // The keyboard, typing, caret-navigation and input-method methods are
    // declared here (their bodies are in doc_form_keys*.cpp).
    TDocFormKeys Keys;
    // The window wants every key: Tab, Enter, Esc and the arrows are the
    // document's, not the dialog keys of a form.
    void WMGetDlgCode(TMessage& m);
    void WMKeyDown(TMessage& m);
    void WMKeyUp(TMessage& m);
    void WMChar(TMessage& m);
    void WMImeComposition(TMessage& m);
    void WMImeEndComposition(TMessage& m);

    // ---- end of keyboard input

    // ---- mouse input
    // The mouse's state (doc_form_mouse*.cpp).
    TDocFormMouse Mouse;
    void WMLButtonDown(TMessage& m);
    void WMLButtonDblClk(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMMouseMove(TMessage& m);
    // The mouse move at a client point in 32 bits (auto-scrolling sends
    // points far outside the window).
    void MouseMoveAt(int32_t x, int32_t y, uint32_t keys);
    void WMCancelMode(TMessage& m);
    void WMTimer(TMessage& m);
    // A click in text (a position was hit): caret, selection by unit, the
    // multiple selection, links, the margin's lines and list items.
    void ClickInText(const TDocHit& hit, uint32_t keys, bool triple, bool alt);
    // A click on a floating shape: it becomes the selected shape, or with
    // Shift or Ctrl joins or leaves the selected shapes; the caret goes to
    // its anchor.
    void ClickOnShape(TShape& shape, uint32_t keys);
    // A press in a cell's bar, the first row's column bar or the row area
    // (doc_form_mouse_cells.cpp): the cell, column or row, and with a
    // triple click the table or everything; Ctrl adds the unit to the
    // selection or takes it out. False when the hit holds no cell.
    bool ClickOnCellBars(const TDocHit& hit, uint32_t keys, bool triple);
    // A double click there: the row (cell bar) or the table.
    bool DoubleClickOnCellBars(const TDocHit& hit, bool ctrl);
    // Paints the move and size handles of a table again (the parts on the
    // pages shown), when the pointer enters or leaves it.
    void InvalidateTableHandles(const TBox* table);
    // Extends a cell, column or row selection to the hit.
    void ExtendByCells(const TDocHit& hit, bool ctrl);
    // A click on a list label: one item, the whole list on a triple click;
    // Ctrl adds or removes an item of a list-item selection.
    void ClickOnListLabel(const TDocHit& hit, uint32_t keys, bool triple);
    // Selects list items at p: mode 1 one item, 2 the list's items of p's
    // level, 3 the whole list; toggle (a paragraph, or -1) joins or leaves
    // a list-item selection.
    void SelectListItems(TDocPos p, int32_t mode, int32_t toggle);
    // The selection is still the one list-item clicks made.
    bool IsListItemSelection() const;
    // Moves the caret (the selection's moving end) to pos, the anchor
    // staying; hidden paragraphs are stepped back over.
    void MoveSelectionEnd(TDocPos pos);
    // The drag selection to pos: by characters, or word-wise from the
    // anchor's word (the option, or a drag after a double click).
    void ExtendSelectionTo(TDocPos pos, bool ctrl);
    // Extends the running mouse selection by its unit to the hit.
    void ExtendByUnit(const TDocHit& hit, bool ctrl);
    // The column selection to the record's end and x extent.
    void ExtendColumnSelection(const TBlockSelection& block);
    // Whether pos lies in the table cell of the block's start, or neither
    // lies in a table.
    bool InBlockStartCell(const TDocPos& pos) const;
    // Ends every mouse operation: the selection made so far stays.
    void EndMouseOperations();
    // The cursor for a hover over the hit (no operation under way).
    int32_t HoverCursor(const TDocHit& hit, bool ctrl);
    int32_t TextCursor(const TDocHit& hit);
    // Shows a cursor of the window (the program's own ones by their
    // nearest standard cursor).
    void ShowMouseCursor(int32_t id);
    // Auto-scrolling while a drag reaches the view's edge (timer 3).
    void CheckAutoScroll(int32_t x, int32_t y, bool ctrl);
    void AutoScrollStep();
    // The Dura Vuza: grab the view at a client point, and follow the hand.
    void StartPanning(int32_t x, int32_t y);
    void PanTo(int32_t x, int32_t y);
    void ShowScrollOriginMark();
    void HideScrollOriginMark();
    // Zoom at a client point (x kZoomAtMiddle: the view's middle) by the
    // step of flags (kZoomStep10, kZoomStep100, else 25 %), keeping the
    // document point under it.
    static constexpr int32_t kZoomAtMiddle = INT32_MIN;
    static constexpr int32_t kZoomStep100 = 4;
    static constexpr int32_t kZoomStep10 = 8;
    void ZoomAtPoint(int32_t x, int32_t y, bool followSwappedButtons, bool enlarge, int32_t flags);
    // ---- end of mouse input

    // ---- the right and middle buttons and the context menu
    // (doc_context_menu.cpp, doc_spelling_menu.cpp)
    // Where the last right click was (for the context menu's commands).
    TDocPos RightClickPos{kUndefined32, 0, -1, 0};
    // While the keyboard's menu request runs: the caret line, which the
    // menu keeps clear of (screen pixels).
    const TPMPARAMS* ContextMenuAnchor = nullptr;
    void WMRButtonDown(TMessage& m);
    void WMRButtonUp(TMessage& m);
    void WMRButtonDblClk(TMessage& m);
    void WMMButtonDown(TMessage& m);
    void WMMButtonUp(TMessage& m);
    void WMContextMenu(TMessage& m);
    // One step of the middle button's scrolling (the main window's timer
    // while dsMiddleScroll is set): away from the origin by the pointer's
    // distance from it.
    void PanScrollStep();
    // The right press at a client point: the caret or the object under it,
    // then the menu of the groups that fit (or the spelling menu).
    void RightPress(int32_t x, int32_t y, uint32_t keys);
    // The selection is exactly one word the checker questions (the caret
    // then stays at its end).
    bool SelectionIsMisspelledWord();
    // The word at the caret is one the checker questions, and the caret
    // lies in it.
    bool CaretWordQuestioned();
    // The spelling menu of the word last checked, pos the right click.
    void ShowSpellingMenu(const TDocPos& pos);
    // The hover hint at a client point (doc_hints.cpp), and the framework's
    // hint request.
    TDocHint HintAt(int32_t x, int32_t y);
    void CMHintShow(TMessage& m);

    // Set while the other pane's picture is rendered: painting stays in
    // the back buffer.
    bool RenderingInactivePane = false;

private:
    // The handling of the message by the form's classes.
    void Inherited(TMessage& m);
    void MakeCaret();
    void MakeScrollBars();
    void ApplyScrollRange(TScrollBarEx* bar, const TScrollBarState& range, int32_t page, int32_t position);
    bool destroying = false;
    // Set while the window itself lays the document out again: the
    // document's view changes repaint once, at its end.
    bool relayingOut = false;
    // The client rectangle a size change brings, while the window lays
    // itself out for it before the change is made; empty otherwise.
    TRect sizingClient;
    bool sizing = false;
};

// The window of the active document; nullptr when none.
TDocForm* ActiveDocForm();
// The active document follows the MDI activation: the document of the open
// window with this handle (nullptr when none).
void SetActiveDocumentWindow(HWND activated);

// Sets MakeDocForm: a document made with a window gets a TDocForm, an MDI
// child of the main window's MDI client when one exists.
void InstallDocFormMaker();
// The MDI client document windows go into; nullptr when none.
HWND DocWindowMDIClient();
// Shows a new document's window (maximised when asked) and activates it.
void ShowDocWindow(TDoc& doc, bool maximise);
// Brings the document's window to the front and makes it the active one.
void ActivateDocWindow(TDoc& doc);
// The document's window handle; nullptr when it has none.
HWND DocWindowHandle(const TDoc& doc);

// The cascade offset of new document windows in the main window's client
// area; starts again at (0, 0) for the only window.
TPoint& DocWindowCascadeOffset();

}  // namespace vlx
