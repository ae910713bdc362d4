// The document window's frame: its controls and their places, the view
// rectangle and the coordinates, the caret, painting, sizing, activation,
// the focus and closing.

#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_object_drag.h"

#include <algorithm>

#include "document/document.h"
#include "document/layout/caret_shapes.h"
#include "foundation/config_manager.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/split_view.h"
#include "ui/framework/app.h"
#include "ui/framework/menus.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// Limits a 64-bit result to the 32-bit range. The coordinate helpers add and subtract in 64 bits
// and narrow only here, so a sum such as 2147483647 + 10 becomes 2147483647 instead of wrapping to
// a negative number.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// "Closing a document".
constexpr int32_t kSoundCloseDocument = 2040;
// The cursors of the split bar: north-south and west-east.
constexpr int32_t kCursorSizeNS = 3;
constexpr int32_t kCursorSizeWE = 5;
// General "FlagsDOn": the view mode of the active document becomes the
// default of its kind (other documents, plain text).
constexpr int32_t kFlagsDOnRememberViewMode = 1 << 4;
constexpr int32_t kFlagsDOnRememberTextViewMode = 1 << 5;

// The name part of a path.
std::u16string_view NamePart(std::u16string_view path) {
    // Both separators count, and the last one wins: "C:\docs/a.rtf" gives "a.rtf". A path that
    // ends in a separator gives an empty name. The result is a view into the caller's text and is
    // valid only as long as that text.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

TRect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

void RequestRefresh() {
    if (DocFormEnvironment().RequestUiRefresh) DocFormEnvironment().RequestUiRefresh();
}

// The view-control bytes of the document: those of print preview or of the
// other views.
const uint8_t* ViewControlBytes(const TDoc& doc) {
    // Preview settings have four bytes while callers get an array of five, so they are copied here
    // and the fifth is set to 0. The buffer is shared by all calls: a returned pointer shows the
    // values of the latest preview call, so use it at once and don't keep it.
    static uint8_t preview[5];
    if (!doc.PrintPreview) return ConfigMan().ViewControls;
    std::copy(ConfigMan().PreviewControls, ConfigMan().PreviewControls + 4, preview);
    preview[4] = 0;
    return preview;
}

bool CustomizingToolbars() { return Application() && Application()->CustomizingToolbars; }

}  // namespace

// Scales a length given for 96 dpi to the system's dpi, rounded to the nearest pixel: 20 becomes
// 30 at 144 dpi. It uses the system dpi, not that of the monitor the window is on.
int32_t ScaleMetric(int32_t pixels) { return MulDiv(pixels, int32_t(GetDpiForSystem()), 96); }

TDocFormEnvironment& DocFormEnvironment() {
    static TDocFormEnvironment services;
    return services;
}

TPoint& DocWindowCascadeOffset() {
    static TPoint offset;
    return offset;
}

// ---------------------------------------------------------------- the window

TDocForm::TDocForm(TDoc& doc) : TForm(nullptr), TDocFormBase(doc) {
    OwnedByDocument = true;
    BorderStyle = bsSizeable;
    AutoScroll = false;
    // The qualified names are the framework form's own scroll bars, which stay hidden. The
    // unqualified VertScrollBar and HorzScrollBar are the window's own controls, made in
    // MakeScrollBars.
    if (TForm::HorzScrollBar) TForm::HorzScrollBar->Visible = false;
    if (TForm::VertScrollBar) TForm::VertScrollBar->Visible = false;
    NoEraseBackground = true;
    // Without an MDI client the window stays an ordinary top-level form. The client is looked up
    // again in CreateWindowHandle, which falls back to fsNormal if it has gone by then.
    if (DocWindowMDIClient()) FormStyle = fsMDIChild;
    SetBounds(0, 0, 600, 400);
    OnCloseQuery = {static_cast<TCloseQueryEvent::TCode>(&TDocForm::FormCloseQuery), this};
    OnClose = {static_cast<TCloseEvent::TCode>(&TDocForm::FormClose), this};

    Ruler = new TRuler(this);
    Ruler->Doc = &doc;
    Ruler->Form = this;
    Ruler->SetBounds(0, 0, 100, ScaleMetric(kRulerThickness));
    Ruler->SetParent(this);
    VerRuler = new TRuler(this);
    VerRuler->Doc = &doc;
    VerRuler->Form = this;
    VerRuler->Vertical = true;
    VerRuler->SetBounds(0, 0, ScaleMetric(kRulerThickness), 100);
    VerRuler->SetParent(this);
    // The rulers' menus are the main window's.
    if (TMainForm2* main = MainForm()) {
        Ruler->SetPopupMenu(main->NamedPopupMenu(main->RulerMenu, "RULER"));
        VerRuler->SetPopupMenu(main->NamedPopupMenu(main->VerRulerMenu, "VRULER"));
    }
    MakeScrollBars();
    ScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    UIFontHeight = vlx::UIFontHeight();
    // Must come after both rulers and both scroll bars exist, because the arranging code uses them
    // without null checks.
    ArrangeControls();
    CaretGoalX = kUndefined32;
}

TDocForm::~TDocForm() {
    // From here on CanUpdate answers false and ArrangeControlsFor returns at once, so calls that
    // come back into the window during the teardown below leave the document alone.
    destroying = true;
    // A drag of the window ends with it: its feedback goes with the window,
    // and the document may be half gone already.
    ForgetObjectDrags(*this);
    ClearFeedback();
    HideThumbHint();
    RevokeDocDropTarget(*this);
    if (WindowIcon) DestroyIcon(WindowIcon);
    WindowIcon = nullptr;
    if (Split.Image) DeleteObject(Split.Image);
    Split.Image = nullptr;
    // A window freed before its document leaves the document without one.
    if (Doc && Doc->Form == this) {
        // Done only while the document still names this window, so a window that has taken its
        // place keeps its link.
        Doc->Form = nullptr;
        Doc->StateFlags[kStateNoWindow] = 1;
    }
    Doc = nullptr;
}

const TClassInfo& TDocForm::ClassInfo() {
    static const TMethodInfo methods[] = {TMethodInfo::Handler<&TDocForm::FormCloseQuery>("FormCloseQuery"),
                                          TMethodInfo::Handler<&TDocForm::FormClose>("FormClose")};
    static const TClassInfo info{"TDocForm", &TForm::ClassInfo(), {}, methods, {}};
    return info;
}

// The mouse messages of the window (doc_form_mouse.cpp), between the form's
// table and the window's own.
const TMessageTable& DocFormMouseMessages();

const TMessageTable& TDocForm::Messages() {
    static const TMessageTable table(
            &DocFormMouseMessages(),
            {On<&TDocForm::WMPaint>(WM_PAINT), On<&TDocForm::WMEraseBkgnd>(WM_ERASEBKGND),
             On<&TDocForm::WMNCPaint>(WM_NCPAINT), On<&TDocForm::WMWindowPosChanging>(WM_WINDOWPOSCHANGING),
             On<&TDocForm::WMWindowPosChanged>(WM_WINDOWPOSCHANGED), On<&TDocForm::WMMDIActivate>(WM_MDIACTIVATE),
             On<&TDocForm::WMSetFocus>(WM_SETFOCUS), On<&TDocForm::WMKillFocus>(WM_KILLFOCUS),
             On<&TDocForm::WMMouseWheel>(WM_MOUSEWHEEL), On<&TDocForm::WMGetDlgCode>(WM_GETDLGCODE),
             On<&TDocForm::WMKeyDown>(WM_KEYDOWN), On<&TDocForm::WMKeyUp>(WM_KEYUP), On<&TDocForm::WMChar>(WM_CHAR),
             On<&TDocForm::WMImeComposition>(WM_IME_COMPOSITION),
             On<&TDocForm::WMImeEndComposition>(WM_IME_ENDCOMPOSITION)});
    return table;
}

void TDocForm::Inherited(TMessage& m) {
    // Looks only in the framework form's table, which skips both this window's handlers and its
    // mouse table. A handler can therefore call Inherited for its own message without ending up in
    // itself again.
    if (TMessageHandler handler = TForm::Messages().Find(m.Msg))
        handler(*this, m);
    else
        DefaultHandler(m);
}

void TDocForm::MakeScrollBars() {
    VertScrollBar = new TScrollBarEx(this);
    VertScrollBar->Vertical = true;
    // All parts are allowed only until the first arrangement that shows the bar;
    // ArrangeControlsFor then sets the parts to match the options and the horizontal bar.
    VertScrollBar->AllowedParts = 0xFF;
    VertScrollBar->SmallChange = kScrollLineStep;
    VertScrollBar->SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 100);
    VertScrollBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TDocForm::ScrollBarChanged), this};
    VertScrollBar->OnTrack = {static_cast<TNotifyMethod::TCode>(&TDocForm::ShowThumbHint), this};
    VertScrollBar->OnEndTrack = {static_cast<TNotifyMethod::TCode>(&TDocForm::HideThumbHint), this};
    VertScrollBar->OnPartClick = {static_cast<TScrollBarPartEvent::TCode>(&TDocForm::BrowseButtonClicked), this};
    VertScrollBar->OnHintShow = {static_cast<THintShowEvent::TCode>(&TDocForm::ScrollBarHint), this};
    VertScrollBar->SetParent(this);
    HorzScrollBar = new TScrollBarEx(this);
    HorzScrollBar->SmallChange = kScrollLineStep;
    HorzScrollBar->SetBounds(0, 0, 100, GetSystemMetrics(SM_CYHSCROLL));
    HorzScrollBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TDocForm::ScrollBarChanged), this};
    HorzScrollBar->SetParent(this);
}

// ---------------------------------------------------------------- geometry

TRect TDocForm::ClientArea() { return sizing ? sizingClient : FromRECT(TForm::GetClientRect()); }

void TDocForm::ArrangeControls() { ArrangeControlsFor(ClientArea()); }

// Lays out rulers, scroll bars, split panes and view for the given client rectangle. The order
// matters: ViewRectForClient subtracts whatever controls are visible, so the rulers and the
// vertical bar are decided before the horizontal bar is measured, and the final view is taken
// after all of them.
void TDocForm::ArrangeControlsFor(const TRect& client) {
    if (!Doc || destroying) return;
    TDoc& doc = *Doc;
    // Byte 0 asks for the horizontal ruler and byte 1 for the vertical one. Byte 2 chooses the
    // scroll bars: 1 horizontal, 2 vertical, 3 both.
    const uint8_t* bytes = ViewControlBytes(doc);
    const bool customizing = CustomizingToolbars();
    const bool fullScreen = DocFormEnvironment().FullScreen;
    const bool rulersKept = !fullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsRulers);
    const bool barsKept = !fullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsScrollbars);
    // 2. The rulers.
    Ruler->SetVisible(!customizing && bytes[0] && rulersKept && doc.ViewMode != kViewDraftWrapped);
    VerRuler->SetVisible(!customizing && bytes[1] && doc.ViewMode == kViewPrintLayout && rulersKept);
    // 3. The vertical bar is wanted.
    const bool vertWanted = !customizing && (bytes[2] == 2 || bytes[2] == 3) && barsKept;
    // 5. The horizontal bar, when the content is wider than the view.
    const bool fitted =
            doc.ViewMode == kViewPrintLayout && doc.ZoomMode >= kZoomPageWidth && doc.ZoomMode <= kZoomTwoPages;
    // Stays false in the fitted zoom modes of print layout, whatever the options say.
    bool horzShown = false;
    if (!customizing && (bytes[2] == 1 || bytes[2] == 3) && !fitted && barsKept) {
        int64_t needed;
        if (doc.ViewMode == kViewPrintLayout) {
            TPageMetrics largest;
            doc.MaxPageExtents(largest);
            const int64_t gap = PageGap();
            // The pages of a row with a gap between neighbours and one at each outer side. Two
            // pages of 800 pixels with a gap of 10 need 810 * 2 - 10 + 20 = 1630. A row counts as
            // having at least one page.
            needed = (int64_t(largest.PageWidth) + gap) * std::max(1, doc.PagesPerRow) - gap + 2 * gap;
        } else {
            needed = doc.TwipsToPixelsY(Saturate(int64_t(doc.DraftTextWidth()) + 648)) +
                     2 * int64_t(doc.DraftSideMargin());
        }
        // The view's width with the bar: ViewRectForClient reads the
        // controls' visibility, so the vertical bar is decided first.
        VertScrollBar->SetVisible(vertWanted && VertScrollBar->Max > VertScrollBar->Min);
        // Content exactly as wide as the view needs no bar. The horizontal bar's visibility from
        // the last arrangement does not disturb the test, since it takes away height only and the
        // width is compared.
        horzShown = needed > ViewRectForClient(client).Width();
    }
    // 6. The panes.
    TRect bar, other;
    PaneRect = PaneRects(client, &bar, &other);
    ResizerRect = bar;
    InactivePaneRect = other;
    const int32_t vw = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t hh = GetSystemMetrics(SM_CYHSCROLL);
    // 7. The horizontal bar at the bottom of the pane.
    if (horzShown) {
        const int32_t length = std::max(0, PaneRect.Width() - (vertWanted ? vw : 0));
        HorzScrollBar->SetBounds(PaneRect.Left, PaneRect.Bottom - hh, length, hh);
        HorzScrollBar->UpdateLayout(length);
        HorzScrollBar->SetVisible(true);
        HorzScrollBar->Invalidate();
    } else {
        HorzScrollBar->SetVisible(false);
    }
    // 8. The vertical bar at the right, when there is something to scroll.
    if (vertWanted && VertScrollBar->Max > VertScrollBar->Min) {
        uint8_t parts = 0x0F;
        // The vertical bar runs the full height of the pane, past the end of the horizontal bar,
        // so it gets the filler part when both share the bottom corner.
        if (horzShown) parts |= 1 << sbpFiller;
        if (GeneralOptions.FlagsDOn & kFlagsDOnNavigationTool)
            parts |= (1 << sbpPrevious) | (1 << sbpSelect) | (1 << sbpNext);
        VertScrollBar->AllowedParts = parts;
        VertScrollBar->SetBounds(PaneRect.Right - vw, PaneRect.Top, vw, PaneRect.Height());
        VertScrollBar->UpdateLayout(PaneRect.Height());
        VertScrollBar->SetVisible(true);
        VertScrollBar->Invalidate();
    } else {
        VertScrollBar->SetVisible(false);
    }
    // 10-11. The rulers' places.
    const int32_t rulerH = Ruler->Visible ? Ruler->Height : 0;
    Ruler->SetBounds(PaneRect.Left, PaneRect.Top, std::max(0, PaneRect.Width() - (vertWanted ? vw : 0)), Ruler->Height);
    // The vertical ruler starts below a visible horizontal ruler and ends above a visible
    // horizontal bar. In a pane 600 high at top 0, with a ruler of 20 and a bar of 17, it starts
    // at 20 and is 563 high.
    VerRuler->SetBounds(PaneRect.Left, PaneRect.Top + rulerH, VerRuler->Width,
                        std::max(0, PaneRect.Height() - (horzShown ? hh : 0) - rulerH));
    // 12. The split view's controls.
    const TSplitViewState* split = &Split;
    if (split->On) {
        // The split controls are made the first time the split is on. Turning it off only hides
        // them, so the next split uses the same objects.
        if (!InactivePane) {
            InactivePane = new TSVInactivePane(this);
            InactivePane->SetParent(this);
        }
        if (!Resizer) {
            Resizer = new TSVResizer(this);
            Resizer->SetParent(this);
        }
        InactivePane->SetBounds(InactivePaneRect.Left, InactivePaneRect.Top, InactivePaneRect.Width(),
                                InactivePaneRect.Height());
        Resizer->SetBounds(ResizerRect.Left, ResizerRect.Top, ResizerRect.Width(), ResizerRect.Height());
        Resizer->Cursor = split->SideBySide ? kCursorSizeWE : kCursorSizeNS;
        InactivePane->SetVisible(true);
        Resizer->SetVisible(true);
        // The other pane may have a new place or size, so its picture has to be made again.
        doc.StateFlags[kStateInactivePaneStale] = 1;
    } else {
        if (InactivePane) InactivePane->SetVisible(false);
        if (Resizer) Resizer->SetVisible(false);
    }
    // 14. The view.
    ClientRect = ViewRectForClient(client);
    ClientWidth = ClientRect.Width();
    ClientHeight = ClientRect.Height();
    // The lines of the draft view wrapped to the window take this width.
    TextWidth = std::max(0, doc.PixelsToTwipsX(std::max(0, ClientWidth - 2 * doc.DraftSideMargin())) - 720);
    // Comes last because the bars' page sizes are the view height and width stored just above.
    SyncScrollPages();
}

TRect TDocForm::ViewRectForClient(const TRect& client) const {
    // Starts from the pane that holds the caret, not the whole client area, and takes off each
    // visible control. The null checks allow calls before the controls exist, and the limits at
    // the end keep a very small window from giving a negative width or height.
    TRect r = PaneRects(client);
    if (VerRuler && VerRuler->Visible) r.Left += VerRuler->Width;
    if (Ruler && Ruler->Visible) r.Top += Ruler->Height;
    if (VertScrollBar && VertScrollBar->Visible) r.Right -= GetSystemMetrics(SM_CXVSCROLL);
    if (HorzScrollBar && HorzScrollBar->Visible) r.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    r.Right = std::max(r.Left, r.Right);
    r.Bottom = std::max(r.Top, r.Bottom);
    return r;
}

// Returns the pane with the caret and, when asked, the bar and the other pane. Without a split or
// a document the whole client area is the pane, and the other two are empty.
TRect TDocForm::PaneRects(const TRect& client, TRect* bar, TRect* other) const {
    TRect a = client;
    if (bar) *bar = {};
    if (other) *other = {};
    const TSplitViewState* split = &Split;
    if (!split->On || !Doc) return a;
    const int32_t thickness = ScaleMetric(kSplitBarThickness);
    const bool across = split->SideBySide;
    const int32_t extent = across ? client.Width() : client.Height();
    const int32_t room = std::max(0, extent - thickness);
    // SplitPosition is the first pane's share, in ten-thousandths of the room left beside the bar.
    // With a height of 606, a bar of 6 and a share of 2500, the room is 600 and the first pane
    // gets 150. If the caret is in the second pane, the result is 156 to 606, the bar 150 to 156
    // and the other pane 0 to 150.
    const int32_t first = MulDiv(room, ClampSplitRatio(Doc->SplitPosition), 10000);
    const bool second = split->CaretInSecond;
    const int32_t own = second ? room - first : first;
    // References to the near and far edges along the split direction, so the same arithmetic
    // serves panes side by side and panes one above the other. The edges across that direction
    // keep the client's values.
    int32_t& aNear = across ? a.Left : a.Top;
    int32_t& aFar = across ? a.Right : a.Bottom;
    if (!second)
        aFar = aNear + own;
    else
        aNear = aFar - own;
    TRect s = client, p = client;
    int32_t& sNear = across ? s.Left : s.Top;
    int32_t& sFar = across ? s.Right : s.Bottom;
    int32_t& pNear = across ? p.Left : p.Top;
    int32_t& pFar = across ? p.Right : p.Bottom;
    if (second) {
        pFar = aNear - thickness;
        sNear = aNear - thickness;
        sFar = aNear;
    } else {
        pNear = aFar + thickness;
        sNear = aFar;
        sFar = pNear;
    }
    if (bar) *bar = s;
    if (other) *other = p;
    return a;
}

TPoint TDocForm::ClientToDoc(int32_t x, int32_t y) const {
    // Document pixels count from the scrolled origin, client pixels from the window. With a scroll
    // of 500 and the view's top at 20, client y 120 is document y 600, and DocToClient turns 600
    // back into 120. Without a document the scroll counts as zero.
    const TPoint scroll = Doc ? Doc->Scroll : TPoint{};
    return {Saturate(int64_t(x) + scroll.X - ClientRect.Left), Saturate(int64_t(y) + scroll.Y - ClientRect.Top)};
}

TPoint TDocForm::DocToClient(int32_t x, int32_t y) const {
    const TPoint scroll = Doc ? Doc->Scroll : TPoint{};
    return {Saturate(int64_t(x) - scroll.X + ClientRect.Left), Saturate(int64_t(y) - scroll.Y + ClientRect.Top)};
}

bool TDocForm::IntersectsView(const TRect& r) const {
    // Rectangles that only touch the view's edge do not count as meeting it, and neither do empty
    // or inverted ones.
    return r.Left < ClientRect.Right && r.Right > ClientRect.Left && r.Top < ClientRect.Bottom &&
           r.Bottom > ClientRect.Top && r.Right > r.Left && r.Bottom > r.Top;
}

void TDocForm::SetViewSize(int32_t width, int32_t height) {
    // Places the view at the client origin with no room for rulers or bars. The next
    // ArrangeControlsFor that runs through replaces these values.
    ClientRect = {0, 0, std::max(0, width), std::max(0, height)};
    ClientWidth = ClientRect.Width();
    ClientHeight = ClientRect.Height();
}

void TDocForm::ApplyScrollRange(TScrollBarEx* bar, const TScrollBarState& range, int32_t page, int32_t position) {
    // SaveRange and ApplyRangeIfChanged enclose the changes, so the old range has to be saved
    // before any field below is set.
    bar->SaveRange();
    const int32_t oldPosition = bar->Position;
    bar->Min = 0;
    // The bar's largest position is Max - PageSize + 1: the last pixel
    // row the view can start at is the extent less the view.
    bar->Max = std::max(0, range.Max - 1);
    // With an extent of 1000 and a view of 300, Max is 999 and the largest position is 999 - 300 +
    // 1 = 700, the same as 1000 - 300.
    bar->PageSize = std::max(0, page);
    bar->LargeChange = std::max(1, range.LargeStep);
    bar->Position = std::max(0, position);
    bar->UpdateLayout(0);
    if (bar->Position != oldPosition) bar->Invalidate();
    bar->ApplyRangeIfChanged();
}

void TDocForm::SyncScrollPages() {
    if (!Doc || !VertScrollBar) return;
    // Putting the document's own scroll position into the bars must not count as the user
    // scrolling. The earlier value is restored rather than cleared, so a caller that had already
    // suspended the notifications still has them suspended afterwards.
    const bool held = ScrollNotificationsSuspended;
    ScrollNotificationsSuspended = true;
    ApplyScrollRange(VertScrollBar, VertScrollRange, ClientHeight, Doc->Scroll.Y);
    ApplyScrollRange(HorzScrollBar, HorzScrollRange, ClientWidth, Doc->Scroll.X);
    ScrollNotificationsSuspended = held;
}

// ---------------------------------------------------------------- state

bool TDocForm::CanUpdate() const {
    if (DocFormEnvironment().Terminating || DocFormEnvironment().ClosingAfterError) return false;
    if (destroying || IsDestroying() || !Doc) return false;
    // A document linked to another window, or to none, must not be changed through this one.
    return Doc->Form == this;
}

// ---------------------------------------------------------------- the caret

bool TDocForm::CaretWanted() const {
    if (!Doc || !HasFocus) return false;
    const TDoc& doc = *Doc;
    if (doc.HasSelection() || doc.SelectedShapes.Count > 0) return false;
    // The system caret is also unwanted while its place lies outside the view or the window is in
    // the middle of a drag.
    if (doc.State(kStateOffScreen)) return false;
    return (StateBits & kWindowDragBits) == 0;
}

bool TDocForm::UpdateCaretWanted() {
    StateBits &= ~dsCaretWanted;
    const bool wanted = CaretWanted();
    if (wanted) StateBits |= dsCaretWanted;
    return wanted;
}

void TDocForm::ShowCaretNow() {
    if (CustomizingToolbars() || !CaretCreated || !WindowHandle) return;
    // Windows counts hides: a caret hidden twice has to be shown twice. The dsCaretShown bit pairs
    // one ShowCaret with one HideCaret, however often these two methods are called.
    if (!(StateBits & dsCaretShown)) ShowCaret(WindowHandle);
    StateBits &= ~dsCaretWanted;
    StateBits |= dsCaretShown;
    CaretShown = true;
}

void TDocForm::HideCaretIfShown() {
    if (StateBits & dsCaretShown) {
        if (WindowHandle) HideCaret(WindowHandle);
        StateBits &= ~dsCaretShown;
    }
    CaretShown = false;
}

void TDocForm::UpdateCaret() {
    if (!CanUpdate() || Doc->PaintingSuspended) return;
    TDoc& doc = *Doc;
    // The shape of a system caret is fixed when it is created, so a new shape means destroying the
    // old caret and making another. The new one is hidden at first, gets its position, and is
    // shown last, so it does not flash at the old place. The position is worked out without the
    // focus as well, ahead of the ruler update.
    if (HasFocus) DestroySystemCaret();
    doc.UpdateCaretShape();
    if (HasFocus) MakeCaret();
    doc.ComputeCaretPos();
    if (HasFocus) {
        doc.SetSystemCaretPos();
        if (UpdateCaretWanted() && !doc.PaintingSuspended) ShowCaretNow();
    }
    UpdateRulers();
}

HDC TDocForm::GetPaintDC() {
    // Null while the inactive pane is rendered, without a handle, or while the window is hidden.
    // Callers have to expect that; ReleasePaintDC accepts the null.
    return !RenderingInactivePane && WindowHandle && IsWindowVisible(WindowHandle) ? GetDC(WindowHandle) : nullptr;
}

void TDocForm::ReleasePaintDC(HDC dc) {
    if (WindowHandle && dc) ReleaseDC(WindowHandle, dc);
}

void TDocForm::CreateSystemCaret(int32_t width, int32_t height) {
    DestroySystemCaret();
    // The size is stored even when no caret can be made. Only the focused window may go further,
    // because a thread's windows share a single system caret.
    CaretSize = {width, height};
    if (!WindowHandle || !HasFocus) return;
    CreateCaret(WindowHandle, nullptr, width, height);
    CaretCreated = true;
}

void TDocForm::DestroySystemCaret() {
    HideCaretIfShown();
    // Only a caret this window made is destroyed. Another document window of the same thread may
    // own the shared caret by now, and an unguarded DestroyCaret would take it away.
    if (CaretCreated) DestroyCaret();
    CaretCreated = false;
    StateBits &= ~dsCaretWanted;
}

void TDocForm::SetSystemCaretPos(TPoint point) {
    // The position is kept even while there is no caret; ShowSystemCaret applies it when it makes
    // one later.
    CaretPos = point;
    if (CaretCreated) SetCaretPos(point.X, point.Y);
}

// The document shows the caret after painting and after placing it: only
// when the caret is wanted there (the focus, no selection, no drag).
void TDocForm::ShowSystemCaret(bool show) {
    if (show && UpdateCaretWanted()) {
        if (!CaretCreated) {
            MakeCaret();
            if (CaretCreated) SetCaretPos(CaretPos.X, CaretPos.Y);
        }
        ShowCaretNow();
    } else {
        HideCaretIfShown();
    }
}

// The system caret from the document's caret bitmap, hidden.
void TDocForm::MakeCaret() {
    if (!WindowHandle || !Doc) return;
    const TCaretBitmap& bitmap = CaretBitmap();
    const TDoc& doc = *Doc;
    // With a bitmap, Windows takes the size from it and ignores the two numbers. Without one, both
    // are at least 1, since 0 would stand for the system's border width.
    CreateCaret(WindowHandle, bitmap.Handle, bitmap.Handle ? 0 : std::max(1, doc.CaretShape.Width),
                bitmap.Handle ? 0 : std::max(1, doc.CaretShape.Height));
    CaretCreated = true;
    // CreateCaret replaces any earlier caret and leaves the new one hidden, so the shown flags are
    // reset to match. Otherwise ShowCaretNow would skip its ShowCaret call.
    CaretShown = false;
    StateBits &= ~dsCaretShown;
    CaretSize = {doc.CaretShape.Width, doc.CaretShape.Height};
}

bool TDocForm::RulerDragging() const { return (Ruler && Ruler->Dragging()) || (VerRuler && VerRuler->Dragging()); }

void TDocForm::UpdateRulers() {
    const bool fullScreen = DocFormEnvironment().FullScreen;
    if (fullScreen && !(ViewOptions.FS_GUI & kFullScreenKeepsRulers)) return;
    if (!Doc) return;
    const uint8_t* bytes = ViewControlBytes(*Doc);
    if (bytes[0] && Ruler->Visible) Ruler->Refresh();
    if (bytes[1] && VerRuler->Visible) VerRuler->Refresh();
}

void TDocForm::ClearFeedback() {
    ClearObjectFeedback(*this);
    // Toggling at the position where the feedback was shown takes it off again. Nothing is done
    // while a toggle is already running, so this cannot enter it a second time.
    if (Resizer && Resizer->FeedbackShown && !Resizer->Toggling) Resizer->ToggleFeedback(Resizer->FeedbackPos);
}

void TDocForm::SendCancelMode() {
    if (WindowHandle) SendMessageW(WindowHandle, WM_CANCELMODE, 0, 0);
}

// ---------------------------------------------------------------- painting

void TDocForm::WMPaint(TMessage& m) {
    if (!CanUpdate()) {
        Inherited(m);
        return;
    }
    TDoc& doc = *Doc;
    // The update region has to be copied before painting starts, because BeginPaint empties it.
    // The document holds the copy in PaintClipRegion, and one left from an earlier paint is
    // deleted first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = WindowHandle ? GetUpdateRgn(WindowHandle, region, FALSE) : NULLREGION;
    if (doc.PaintClipRegion) DeleteObject(doc.PaintClipRegion);
    doc.PaintClipRegion = region;
    // Only an update area that is a single rectangle limits the back buffer. For a complex region
    // no clip rectangle is set here, and the document still has the exact region.
    if (kind == SIMPLEREGION) {
        RECT box{};
        GetRgnBox(region, &box);
        ServiceBitmap().SetClipRect(FromRECT(box));
    }
    PaintHandler(m);
    // The back buffer's clip is undone at once so that it does not limit later drawing. Doc is
    // read again below instead of using the reference from before the paint.
    ServiceBitmap().ResetClip();
    // The paint gives the region up; one it did not reach is deleted here.
    if (Doc && Doc->PaintClipRegion == region) {
        DeleteObject(region);
        Doc->PaintClipRegion = nullptr;
    }
}

void TDocForm::PaintWindow(HDC dc) {
    if (!CanUpdate()) return;
    TDoc& doc = *Doc;
    if (doc.PaintingSuspended) {
        // The request cannot be served now, so it is noted for when painting resumes.
        doc.RepaintPending = true;
        return;
    }
    doc.Paint(dc, nullptr);
}

// Reports the background as erased without drawing, so Windows does not fill it ahead of the paint
// and cause flicker.
void TDocForm::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TDocForm::WMNCPaint(TMessage& m) {
    if (DocFormEnvironment().OpeningStartupDocuments) {
        // While the startup documents are opening, the frame is not drawn, and the message counts
        // as handled.
        m.Result = 1;
        return;
    }
    Inherited(m);
}

// ---------------------------------------------------------------- sizing

void TDocForm::WMWindowPosChanging(TMessage& m) {
    // Lays the document out for the new size before the window takes it. The size in the message
    // is raised to the minimum in place, so Windows applies the corrected numbers. Moves without a
    // size change are left alone.
    auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
    if (!pos || !CanUpdate() || (pos->flags & SWP_NOSIZE)) return;
    TDoc& doc = *Doc;
    const int32_t minSize = ScaleMetric(kDocWindowMinSize);
    pos->cx = std::max(pos->cx, minSize);
    pos->cy = std::max(pos->cy, minSize);
    // The client rectangle the new size gives.
    TCreateParams params;
    // CreateParams is called only for the styles here, so the window state is kept and put back in
    // case the call changes it.
    const uint8_t state = WindowState;
    CreateParams(params);
    WindowState = state;
    RECT frame{0, 0, 0, 0};
    // Starting from an empty rectangle, the result is the frame alone. If it comes back as -8,
    // -31, 8, 8, the frame takes 16 by 39, and a window of 600 by 400 has a client area of 584 by
    // 361.
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    const TRect client{0, 0, std::max(0, pos->cx - (frame.right - frame.left)),
                       std::max(0, pos->cy - (frame.bottom - frame.top))};
    const bool showing = (pos->flags & SWP_SHOWWINDOW) != 0;
    if (showing) doc.PushStateOff(kStateCaretRefresh);
    const bool held = relayingOut;
    relayingOut = true;
    // Everything laid out from here on (the pages arrange the controls
    // again) sees the new size, not the window's present one.
    const bool wasSizing = sizing;
    const TRect heldClient = sizingClient;
    sizing = true;
    sizingClient = client;
    // The destructor restores the earlier values on every way out, an exception included. Because
    // it keeps what was there before, a size change nested in another gives the outer one its
    // rectangle back.
    struct TEndSizing {
        TDocForm& Form;
        bool Was;
        TRect Client;
        ~TEndSizing() {
            Form.sizing = Was;
            Form.sizingClient = Client;
        }
    } endSizing{*this, wasSizing, heldClient};
    ArrangeControlsFor(client);
    doc.ComputeCaretPos();
    // The state pushes and pops must balance. The wrapped draft branch pushes one more and pops
    // two, the other branch pops this one, and the push made when the window is being shown is
    // popped last.
    doc.PushState(kStateKeepViewRect);
    if (doc.ViewMode == kViewDraftWrapped) {
        // The width changes the line breaks: the lines wrap again and the
        // caret keeps its text position.
        doc.DraftTextWidthValid = false;
        doc.PushState(kStateScrollStoreOnly);
        doc.DiscardLines();
        doc.ClearPages();
        // A copy is taken because the lines and pages go before the caret is placed again. Pages
        // are rebuilt as far as this position; a document without paragraphs has nothing to place.
        TDocPos at = doc.Caret;
        if (doc.Pars.Count > 0) {
            doc.PaginateToPos(at, at.Line);
            doc.PlaceCaret(at, 0);
        }
        doc.Repaint();
        doc.PopStates(2);
    } else {
        // Setting the zoom to its present value makes the pages follow the new view. Any arranging
        // this causes uses sizingClient, not the old window size.
        doc.SetZoom(doc.Zoom);
        doc.PopState();
        doc.Repaint();
    }
    relayingOut = held;
    RequestRefresh();
    if (showing) doc.PopState();
}

void TDocForm::WMWindowPosChanged(TMessage& m) {
    Inherited(m);
    if (!CanUpdate()) return;
    RequestRefresh();
}

// ---------------------------------------------------------------- activation

void SetActiveDocumentWindow(HWND activated) {
    TDocDispatcher* dispatcher = DocDispatcher();
    if (!dispatcher) return;
    TDoc* active = nullptr;
    const auto& docs = dispatcher->Documents();
    // Searches from the end of the list and skips windows being destroyed or without a document. A
    // null handle skips the search, and a window that belongs to no document leaves Active empty,
    // so a stale document is not kept as active.
    for (auto it = docs.rbegin(); activated && it != docs.rend(); ++it) {
        auto* form = dynamic_cast<TDocForm*>((*it)->Form);
        if (form && form->WindowHandle == activated && !form->IsDestroying() && form->Doc) {
            active = *it;
            break;
        }
    }
    dispatcher->Active = active;
}

TDocForm* ActiveDocForm() {
    TDocDispatcher* dispatcher = DocDispatcher();
    TDoc* doc = dispatcher ? dispatcher->Active : nullptr;
    return doc ? dynamic_cast<TDocForm*>(doc->Form) : nullptr;
}

void TDocForm::WMMDIActivate(TMessage& m) {
    // Windows sends this to both the child losing activation and the one gaining it, with the
    // gaining window in LParam. Only the gaining one takes the focus and stores settings, but both
    // update the active document, so it is also right when the gaining window cannot update.
    const HWND activated = reinterpret_cast<HWND>(m.LParam);
    if (CanUpdate() && activated == WindowHandle) {
        TDoc& doc = *Doc;
        doc.StateFlags[kStateDocMapStale] = 1;
        RequestRefresh();
        if (WindowHandle) ::SetFocus(WindowHandle);
        // The view mode of the active document becomes the default of its
        // kind when the options ask for it.
        const uint8_t mode = doc.PrintPreview ? doc.PreviewSaved.ViewMode : doc.ViewMode;
        if (doc.PrintPreview) {
            ConfigMan().PreviewZoom = doc.Zoom;
            ConfigMan().PreviewZoomKind = doc.ZoomMode;
        }
        const bool text = doc.Format == kFormatTxt;
        // Plain text and the other formats each have their own option bit and their own default.
        // In print preview the mode stored is the one saved before the preview, so the preview
        // does not change the default.
        if (GeneralOptions.FlagsDOn & (text ? kFlagsDOnRememberTextViewMode : kFlagsDOnRememberViewMode))
            (text ? GlobalDynamicOptions.ViewModeTXT : GlobalDynamicOptions.ViewMode) = mode;
    }
    SetActiveDocumentWindow(activated);
}

// ---------------------------------------------------------------- the focus

void TDocForm::WMSetFocus(TMessage& m) {
    Inherited(m);
    // Set before the CanUpdate test, so the flag matches the real focus even when the document
    // cannot be touched. CaretWanted reads it, so it must also come before that call.
    HasFocus = true;
    if (!CanUpdate()) return;
    if (CaretWanted()) UpdateCaret();
    RequestRefresh();
}

void TDocForm::WMKillFocus(TMessage& m) {
    Inherited(m);
    HasFocus = false;
    DestroySystemCaret();
    ClearFeedback();
    // A system drag started here can move the focus to another window while it is still running,
    // so the mouse operation it belongs to is not ended by that.
    if (!(StateBits & dsInDoDragDrop)) EndMouseOperations();
}

// ---------------------------------------------------------------- the handle

HWND DocWindowMDIClient() {
    // An installed hook decides alone, even when it returns null. Otherwise the main form's client
    // is used if that form is an MDI frame. Null means documents open as ordinary windows.
    if (DocFormEnvironment().MDIClient) return DocFormEnvironment().MDIClient();
    TApp* app = Application();
    return app && app->MainForm && app->MainForm->FormStyle == fsMDIForm ? app->MainForm->ClientHandle : nullptr;
}

// An MDI child of the main window's client, whatever makes that client.
void TDocForm::CreateWindowHandle(const TCreateParams& params) {
    HWND client = FormStyle == fsMDIChild ? DocWindowMDIClient() : nullptr;
    if (!client) {
        // The style is changed as well, so that CreateWnd and the activation code then treat this
        // as an ordinary window.
        if (FormStyle == fsMDIChild) FormStyle = fsNormal;
        TForm::CreateWindowHandle(params);
        return;
    }
    MDICREATESTRUCTW mcs{};
    mcs.szClass = params.WinClassName.c_str();
    mcs.szTitle = params.Caption.c_str();
    mcs.hOwner = params.WindowClass.hInstance;
    mcs.x = params.X;
    mcs.y = params.Y;
    mcs.cx = params.Width;
    mcs.cy = params.Height;
    mcs.style = params.Style;
    mcs.lParam = reinterpret_cast<LPARAM>(params.Param);
    // The client itself has to create the child, so that it manages its activation and maximising.
    // The flag set afterwards tells DestroyWindowHandle to have the client remove it too.
    WindowHandle = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (WindowHandle) FormState |= fsCreatedMDIChild;
}

void TDocForm::DestroyWindowHandle() {
    HWND client = DocWindowMDIClient();
    if ((FormState & fsCreatedMDIChild) && client && WindowHandle && IsWindow(WindowHandle)) {
        HWND window = WindowHandle;
        // Cleared before the message is sent, so a nested call during the destruction does not
        // send WM_MDIDESTROY again. The handle is copied first for the same send.
        FormState &= uint8_t(~fsCreatedMDIChild);
        SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        WindowHandle = nullptr;
        Showing = false;
        return;
    }
    TForm::DestroyWindowHandle();
}

// The number of MDI children of a client window.
static int32_t CountMDIChildren(HWND client) {
    int32_t n = 0;
    for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
    return n;
}

void TDocForm::CreateWnd() {
    TForm::CreateWnd();
    Window = WindowHandle;
    // Needs the new handle, so it runs after the base call; DestroyWnd takes the registration back
    // while the handle still exists.
    RegisterDocDropTarget(*this);
    if (!WindowHandle || FormStyle != fsMDIChild) return;
    HWND clientWindow = DocWindowMDIClient();
    if (!clientWindow) return;
    RECT area{};
    ::GetClientRect(clientWindow, &area);
    TPoint& offset = DocWindowCascadeOffset();
    // The count includes the window just created, so 1 means it is the only child and the cascade
    // starts over.
    if (CountMDIChildren(clientWindow) <= 1) {
        offset = {0, 0};
    } else {
        const int32_t step = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
        offset.X += step;
        offset.Y += step;
    }
    const int32_t minSize = ScaleMetric(kDocWindowMinSize);
    // The cascade restarts when less than twice the minimum size would remain. With a minimum of
    // 100, an area of 800 by 600 and steps of 30, an offset of 390 passes (590 is below 600) and
    // 420 goes back to 0.
    if (2 * minSize + offset.X >= area.right || 2 * minSize + offset.Y >= area.bottom) offset = {0, 0};
    const int32_t left = offset.X + 6;
    const int32_t top = offset.Y + 6;
    // Each step moves the top left corner while the right and bottom edges stay 12 pixels inside
    // the area. At an offset of 30 in a width of 800, left is 36 and the width 752, ending at 788.
    // The minimum size wins if the area is too small.
    SetBounds(left, top, std::max(minSize, area.right - 12 - left), std::max(minSize, area.bottom - 12 - top));
}

void TDocForm::DestroyWnd() {
    HasFocus = false;
    // The caret flags belong to the old handle. Clearing them lets a window that is created again
    // start without a caret.
    CaretCreated = CaretShown = false;
    StateBits &= ~(dsCaretShown | dsCaretWanted);
    Window = nullptr;
    RevokeDocDropTarget(*this);
    TForm::DestroyWnd();
}

// ---------------------------------------------------------------- closing

void TDocForm::FormCloseQuery(TObject*, bool& canClose) {
    if (CustomizingToolbars()) {
        canClose = false;
        return;
    }
    // These returns leave canClose as the caller set it.
    if (DocFormEnvironment().ClosingForDriveRemoval || !Doc) return;
    TDoc& doc = *Doc;
    if (!doc.Modified || doc.ClosesWithoutAsking()) return;
    // Brings the window forward so the user can see which document the question is about.
    if (WindowHandle) BringWindowToTop(WindowHandle);
    const std::string text =
            Format("Document \"%s\" has been modified. Save changes?", {Utf16ToUtf8(NamePart(doc.FileName))});
    switch (ShowMsg(text, kMsgConfirmation, kButtonsYesNoCancel)) {
        case kResultYes: {
            const auto& save = DocFormEnvironment().SaveDocument;
            // The window closes only if the save succeeds. A missing hook or a failed save keeps
            // it open, and so the changes are not lost.
            canClose = save && save(doc);
            break;
        }
        case kResultNo: break;
        // Cancel and any other unexpected answer keep the window open.
        default: canClose = false; break;
    }
}

void TDocForm::FormClose(TObject*, TCloseAction& action) {
    // The form must not free itself: closing is left to the CloseDocument hook. That hook may
    // delete this window, so it is the last thing done and nothing of the window is used after it.
    action = caNone;
    TDoc* doc = Doc;
    PlayEventSound(kSoundCloseDocument);
    if (doc && DocFormEnvironment().CloseDocument) DocFormEnvironment().CloseDocument(*doc);
}

// ---------------------------------------------------------------- the icon

void TDocForm::UpdateWindowIcon() {
    if (!WindowHandle) return;
    if (WindowIcon) DestroyIcon(WindowIcon);
    WindowIcon = nullptr;
    // A page of the small icon size on the toolbar colour, its corner
    // folded; the format's colour marks its kind.
    const int32_t size = GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, colour);
    const RECT all{0, 0, size, size};
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &all, background);
    DeleteObject(background);
    COLORREF kind = RGB(40, 90, 170);
    if (Doc) {
        switch (Doc->Format) {
            case kFormatTxt: kind = RGB(110, 110, 110); break;
            case kFormatRtf: kind = RGB(40, 90, 170); break;
            default: kind = RGB(30, 120, 60); break;
        }
    }
    // At size 16 the page spans x 2 to 14, and the text lines are drawn at y 4, 6, 8, 10 and 12.
    const RECT page{size / 8, 0, size - size / 8, size};
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &page, paper);
    DeleteObject(paper);
    HBRUSH ink = CreateSolidBrush(kind);
    FrameRect(dc, &page, ink);
    for (int32_t y = size / 4; y < size - size / 8; y += std::max(2, size / 6)) {
        const RECT line{page.left + 2, y, page.right - 2, y + 1};
        FillRect(dc, &line, ink);
    }
    DeleteObject(ink);
    // Selecting the mask also releases the colour bitmap from the device context. A fully black
    // mask makes the whole square opaque, so the button colour around the page is part of the
    // icon.
    SelectObject(dc, mask);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    // Both bitmaps must be out of the device context before the icon is made from them.
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    WindowIcon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies, so the bitmaps can go. The icon is kept in
    // WindowIcon and destroyed by the next update or the destructor.
    DeleteObject(colour);
    DeleteObject(mask);
    if (WindowIcon) SendMessageW(WindowHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(WindowIcon));
}

// ---------------------------------------------------------------- the maker

HWND DocWindowHandle(const TDoc& doc) {
    auto* form = dynamic_cast<TDocForm*>(doc.Form);
    return form ? form->WindowHandle : nullptr;
}

void ShowDocWindow(TDoc& doc, bool maximise) {
    auto* form = dynamic_cast<TDocForm*>(doc.Form);
    if (!form) return;
    form->Show();
    if (maximise) {
        HWND client = form->FormStyle == fsMDIChild ? DocWindowMDIClient() : nullptr;
        if (client && form->WindowHandle)
            SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(form->WindowHandle), 0);
        else
            form->SetWindowState(2);
    }
    // Comes after Show, since the icon update does nothing without a window handle.
    form->UpdateWindowIcon();
    ActivateDocWindow(doc);
}

void ActivateDocWindow(TDoc& doc) {
    auto* form = dynamic_cast<TDocForm*>(doc.Form);
    if (!form || !form->WindowHandle) return;
    if (form->FormStyle == fsMDIChild) {
        // For an MDI child the client answers with WM_MDIACTIVATE, whose handler sets the focus
        // and the active document. An ordinary window gets no such message, so the other branch
        // does both itself.
        if (HWND client = DocWindowMDIClient())
            SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form->WindowHandle), 0);
    } else {
        BringWindowToTop(form->WindowHandle);
        ::SetFocus(form->WindowHandle);
        SetActiveDocumentWindow(form->WindowHandle);
    }
}

void InstallDocFormMaker() {
    // Document code creates its windows through this function pointer, so it has to be installed
    // before the first document window is needed.
    MakeDocForm = [](TDoc& doc) -> TDocFormBase* { return new TDocForm(doc); };
    InstallSplitViewHooks();
}

}  // namespace vlx
