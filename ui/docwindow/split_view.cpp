// The split view: the other pane's picture and its clicks, the split bar
// and its drag, and the split operations and commands.

#include "ui/docwindow/split_view.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "document/active_document.h"
#include "document/caret.h"
#include "document/document.h"
#include "document/selection.h"
#include "editing/header_footer_editing.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"

namespace vlx {

int32_t ClampSplitRatio(int32_t ratio) { return std::clamp(ratio, kMinSplitRatio, kMaxSplitRatio); }

// The direction shared by the whole program. Each form keeps its own copy in Split.SideBySide,
// refreshed when its split is turned on or a direction command runs on it.
bool& SplitSideBySide() {
    static bool sideBySide = false;
    return sideBySide;
}

namespace {

// Bounds a 64-bit distance before it is narrowed, so that extreme mouse positions cannot wrap to
// the other sign.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The sizes go to zero with the bitmap, so RenderInactivePane makes a new one the next time.
void FreeImage(TSplitViewState& split) {
    if (split.Image) DeleteObject(split.Image);
    split.Image = nullptr;
    split.ImageWidth = split.ImageHeight = 0;
}

// The window arranges for its client area and shows the document again.
void Rearrange(TDocForm& form) {
    if (!form.Doc) return;
    form.Relayout();
    if (form.InactivePane && form.InactivePane->Visible) form.InactivePane->Invalidate();
    if (form.Resizer && form.Resizer->Visible) form.Resizer->Invalidate();
}

void LeaveHeaderFooter(TDoc& doc) {
    // The call toggles, so it is made only while the mode is on; otherwise it would enter the
    // mode.
    if (doc.HeaderFooterText) ToggleHeaderFooterMode(doc, nullptr, 0, TDocPos{kUndefined32, 0, 0, 0});
}

// The live pane's view state into pane.
void CapturePane(const TDoc& doc, TSplitView_PaneData& pane) {
    pane.Assign(*doc.Selection);
    pane.PaneCaret = doc.Caret;
    pane.PaneScroll = {doc.Scroll.X, doc.Scroll.Y};
    pane.PaneZoom = doc.Zoom;
    pane.PaneZoomMode = doc.ZoomMode;
    pane.PaneViewMode = doc.ViewMode;
}

bool PosInDocument(const TDoc& doc, const TDocPos& pos) {
    // An offset equal to the paragraph's length is valid: it is the place after the last
    // character.
    return pos.Par >= 0 && pos.Par < doc.Pars.Count && pos.Offset >= 0 && pos.Offset <= doc.ParLength(pos.Par);
}

// Whether every range of the pane's selection still lies in the document
// (text may have gone since the pane was left).
bool SelectionInDocument(const TDoc& doc, const TCompoundFragment& f) {
    // A selection without ranges passes too, which is why the callers also test Count().
    for (int32_t i = 0; i < f.Count(); ++i) {
        const TDocRange& r = *f.GetRange(i);
        if (!PosInDocument(doc, r.Start) || !PosInDocument(doc, r.End)) return false;
    }
    return true;
}

// The pane's zoom and view mode, when they differ from the live ones.
void ApplyPaneView(TDoc& doc, const TSplitView_PaneData& pane) {
    // A stored view mode beyond kViewDraftWrapped is ignored and the live mode stays.
    if (pane.PaneViewMode != doc.ViewMode && pane.PaneViewMode <= kViewDraftWrapped) doc.SetViewMode(pane.PaneViewMode);
    if (pane.PaneZoomMode != doc.ZoomMode) {
        doc.SetZoomMode(pane.PaneZoomMode);
    } else if (pane.PaneZoomMode == kZoomPercent && pane.PaneZoom != doc.Zoom) {
        doc.SetZoom(std::clamp(pane.PaneZoom, kMinZoom, kMaxZoom));
    }
}

// The pane's caret: its own while its paragraph exists, else the live one.
TDocPos PaneCaretIn(const TDoc& doc, const TSplitView_PaneData& pane) {
    if (pane.PaneCaret.Par < 0 || pane.PaneCaret.Par >= doc.Pars.Count) return doc.Caret;
    TDocPos caret = pane.PaneCaret;
    // A caret at offset 40 in a paragraph since cut to 12 characters goes to 12.
    caret.Offset = std::clamp(caret.Offset, 0, doc.ParLength(caret.Par));
    return caret;
}

// The largest side of the other pane's picture.
constexpr int32_t kMaxPaneImageSide = 16384;

// Every colour channel of the picture becomes five sixths of its value.
void DimImage(HBITMAP image, int32_t w, int32_t h) {
    // Reads the pixels out, scales them and writes them back. The bitmap must not be selected into
    // a device context meanwhile, as GetDIBits requires; RenderInactivePane deselects it first.
    if (!image || w <= 0 || h <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height asks for the rows from top to bottom.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At four bytes a pixel each row is already aligned, so the buffer needs no padding.
    std::vector<uint8_t> bits(size_t(w) * size_t(h) * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    if (GetDIBits(dc, image, 0, UINT(h), bits.data(), &info, DIB_RGB_COLORS) == h) {
        // The fourth byte of each pixel is left alone. The division rounds down: 120 becomes 100
        // and 255 becomes 212.
        for (size_t i = 0; i < bits.size(); i += 4)
            for (size_t c = 0; c < 3; ++c) bits[i + c] = uint8_t(bits[i + c] * 5 / 6);
        SetDIBits(dc, image, 0, UINT(h), bits.data(), &info, DIB_RGB_COLORS);
    }
    DeleteDC(dc);
}

}  // namespace

// Turning the split on gives the other pane a copy of the live view state; turning it off drops
// the picture but leaves the pane data, which the next start overwrites. Preview and header or
// footer editing end first in both cases.
void ToggleSplit(TDocForm& form) {
    if (!form.Doc) return;
    TDoc& doc = *form.Doc;
    TSplitViewState& split = form.Split;
    if (doc.PrintPreview) doc.TogglePrintPreview(false);
    LeaveHeaderFooter(doc);
    split.On = !split.On;
    if (split.On) {
        split.SideBySide = SplitSideBySide();
        split.CaretInSecond = false;
        // The position comes from the document, so it is brought within the limits before the
        // layout uses it.
        doc.SplitPosition = ClampSplitRatio(doc.SplitPosition);
        // The other pane starts at the same place, at the left edge.
        CapturePane(doc, *doc.SplitPane);
        doc.SplitPane->PaneScroll.X = 0;
        // Nothing is drawn here: the flag makes the pane's next Paint call RenderInactivePane.
        doc.StateFlags[kStateInactivePaneStale] = 1;
    } else {
        form.ClearFeedback();
        FreeImage(split);
    }
    Rearrange(form);
    // Draft wrapped to the window: the text is wrapped to the whole width
    // again.
    if (!split.On && doc.ViewMode == kViewDraftWrapped) doc.Relayout();
}

// The panes trade places while the live one keeps its share. SplitPosition is the first pane's
// part of 10000, so with the caret in a first pane of 3000 the result is a first pane of 7000 and
// the caret in the second, still with 3000.
void SwapPanes(TDocForm& form) {
    if (!form.Doc || !form.Split.On) return;
    form.Split.CaretInSecond = !form.Split.CaretInSecond;
    form.Doc->SplitPosition = ClampSplitRatio(10000 - ClampSplitRatio(form.Doc->SplitPosition));
    form.Doc->StateFlags[kStateInactivePaneStale] = 1;
    Rearrange(form);
}

// Makes the other pane live by exchanging view states between the document and SplitPane. With
// keepSelection the selection and caret stay as they are, and only the view mode, zoom and scroll
// position come from the other pane.
void SwitchPane(TDocForm& form, bool keepSelection) {
    if (!form.Doc || !form.Split.On) return;
    TDoc& doc = *form.Doc;
    LeaveHeaderFooter(doc);
    const TStateFlag switching(doc, kStatePaneSwitch);
    // The state of the pane being left goes to the pane data, the other
    // pane's comes from it.
    TSplitView_PaneData left;
    // Taken into a local because SplitPane is still to be read; it is overwritten only at the end.
    // It also has to precede Rearrange, which may change the live state.
    CapturePane(doc, left);
    TSplitView_PaneData& other = *doc.SplitPane;
    form.Split.CaretInSecond = !form.Split.CaretInSecond;
    // The layout follows the new pane first, so that the zoom, caret and scroll below are applied
    // at its size.
    Rearrange(form);
    ApplyPaneView(doc, other);
    if (!keepSelection) {
        const TDocPos caret = PaneCaretIn(doc, other);
        const TStateFlag storeOnly(doc, kStateScrollStoreOnly);
        // The stored selection returns only if it has ranges, all of them lie in the document and
        // the caret's paragraph still exists. Otherwise just the caret is placed, with the
        // selection collapsed to it.
        if (other.Count() > 0 && SelectionInDocument(doc, other) &&
            PaneCaretIn(doc, other).Par == other.PaneCaret.Par) {
            doc.Selection->Assign(other);
            doc.AdjustSelectionToTables();
            doc.SelectionChanged();
            TDocPos at = caret;
            doc.PaginateToPos(at, at.Line);
            // No kCaretCollapse here, since the selection just restored has to remain.
            doc.PlaceCaret(at, 0);
        } else {
            TDocPos at = caret;
            doc.PaginateToPos(at, at.Line);
            doc.PlaceCaret(at, kCaretCollapse);
        }
    }
    // Comes after the caret is placed, so the pane's own scroll position has the last word, and
    // before other is overwritten with the left pane's.
    doc.ScrollTo({other.PaneScroll.X, other.PaneScroll.Y});
    // The exchange goes field by field: a field added to the pane data has to be added here and in
    // CapturePane, or it is lost on a switch.
    other.Assign(left);
    other.PaneCaret = left.PaneCaret;
    other.PaneScroll = left.PaneScroll;
    other.PaneZoom = left.PaneZoom;
    other.PaneZoomMode = left.PaneZoomMode;
    other.PaneViewMode = left.PaneViewMode;
    doc.StateFlags[kStateInactivePaneStale] = 1;
    if (form.InactivePane && form.InactivePane->Visible) form.InactivePane->Invalidate();
    doc.Repaint();
    doc.RequestUiRefresh();
}

// Borrows the live document to draw the other pane, then keeps the result as a bitmap for Paint to
// copy. The form's client rectangle and the document's view state are changed on the way, so
// whatever is altered before the painting has to be restored after it.
void RenderInactivePane(TDocForm& form) {
    if (!form.Doc) return;
    TDoc& doc = *form.Doc;
    // Cleared before the work, so that a change flagged after this point is not wiped out at the
    // end.
    doc.StateFlags[kStateInactivePaneStale] = 0;
    TSplitViewState& split = form.Split;
    const TRect pane = form.InactivePaneRect;
    if (!split.On || pane.Width() <= 0 || pane.Height() <= 0) return;
    // The document painted with the other pane's state, in the pane's size,
    // into the back buffer at the pane's place; then the live state again.
    TSplitView_PaneData& other = *doc.SplitPane;
    TSplitView_PaneData live;
    CapturePane(doc, live);
    const TRect liveRect = form.ClientRect;
    const int32_t liveW = form.ClientWidth, liveH = form.ClientHeight;
    form.RenderingInactivePane = true;
    {
        const TStateFlag rendering(doc, kStateRenderingInactivePane);
        const TStateFlag storeOnly(doc, kStateScrollStoreOnly);
        // The pane poses as the whole client area, so that layout and painting use its size and
        // place.
        form.ClientRect = pane;
        form.ClientWidth = pane.Width();
        form.ClientHeight = pane.Height();
        ApplyPaneView(doc, other);
        // A pane whose caret paragraph went away takes the live caret.
        doc.Caret = PaneCaretIn(doc, other);
        if (SelectionInDocument(doc, other) && other.Count() > 0)
            doc.Selection->Assign(other);
        else
            doc.Selection->Assign(live);
        // Pages are worked out as far as the caret before the scroll position is clamped, as the
        // clamp may depend on them.
        TDocPos at = doc.Caret;
        doc.PaginateToPos(at, at.Line);
        doc.Scroll = doc.ClampScroll({other.PaneScroll.X, other.PaneScroll.Y});
        doc.Paint(nullptr, nullptr);
        // Stores what was really used, such as the clamped scroll position and a replaced caret,
        // so the next render starts from valid values.
        CapturePane(doc, other);
        // The client size returns before the live zoom and view mode, which may depend on it.
        form.ClientRect = liveRect;
        form.ClientWidth = liveW;
        form.ClientHeight = liveH;
        ApplyPaneView(doc, live);
        doc.Selection->Assign(live);
        // Caret and scroll are assigned directly, without PlaceCaret or ScrollTo, as the live view
        // is meant to end up where it was.
        doc.Caret = live.PaneCaret;
        doc.Scroll = {live.PaneScroll.X, live.PaneScroll.Y};
    }
    form.RenderingInactivePane = false;
    // The picture is as large as the pane, within bounds (a window may be
    // larger than its screen, never larger than the bounds).
    const int32_t w = std::min(pane.Width(), kMaxPaneImageSide);
    const int32_t h = std::min(pane.Height(), kMaxPaneImageSide);
    // A bitmap of the right size is reused; only a change of size makes a new one.
    if (!split.Image || split.ImageWidth != w || split.ImageHeight != h) {
        FreeImage(split);
        HDC screen = GetDC(nullptr);
        split.Image = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        // If the bitmap could not be made the sizes stay zero, and the next render tries again.
        split.ImageWidth = split.Image ? w : 0;
        split.ImageHeight = split.Image ? h : 0;
    }
    if (!split.Image) return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, split.Image);
    BitBlt(dc, 0, 0, w, h, ServiceDC(), pane.Left, pane.Top, SRCCOPY);
    // Deselected before DimImage, which reads the bitmap's bits.
    SelectObject(dc, old);
    DeleteDC(dc);
    if (ViewOptions.Flags & kViewDimInactivePane) DimImage(split.Image, w, h);
}

void InstallSplitViewHooks() {
    // The cast also filters out documents shown by another kind of form or by none. The selection
    // is kept, because the move that led here belongs to it.
    FollowIntoOtherPaneHook() = [](TDoc& doc) {
        auto* form = dynamic_cast<TDocForm*>(doc.Form);
        if (form && form->Split.On && (ViewOptions.Flags & kViewFollowIntoNextPane)) SwitchPane(*form, true);
    };
}

// Returns true when the id is one of the split commands, even if the command had nothing to do, as
// with a swap while the split is off.
bool RunSplitCommand(TDocForm& form, int32_t id) {
    switch (id) {
        case 8125:
        case 8128: ToggleSplit(form); return true;
        case 8126: SwapPanes(form); return true;
        case 8129:
        case 8130:
            // Works without a split as well: the choice is then used by the next ToggleSplit.
            // Other forms keep their direction until then.
            SplitSideBySide() = id == 8130;
            form.Split.SideBySide = SplitSideBySide();
            Rearrange(form);
            return true;
        case 8133: SwitchPane(form, false); return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- the other pane

// A drag entering the other pane only makes it live; the window's own drop
// target serves the drag from then on, since the live pane is the window.
class TSVInactivePaneDropTarget final : public platform::ole::TComObject<IDropTarget> {
public:
    explicit TSVInactivePaneDropTarget(TDocForm& form) : Form(&form) {}
    TDocForm* Form;  // none once the pane's window went
    HWND Hwnd = nullptr;

    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override {
        // The switch exchanges the panes' roles, so this window then covers the pane that was
        // live.
        if (Form && Form->Split.On) SwitchPane(*Form, false);
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

TSVInactivePane::TSVInactivePane(TDocForm* form) : TCustomControl(form), Form(form) { NoEraseBackground = true; }

TSVInactivePane::~TSVInactivePane() { RevokeDropTarget(); }

void TSVInactivePane::CreateWnd() {
    TCustomControl::CreateWnd();
    // With a target already registered, a second call must not register another.
    if (!WindowHandle || DropTarget) return;
    auto* target = new TSVInactivePaneDropTarget(*Form);
    if (RegisterDragDrop(WindowHandle, target) != S_OK) {
        // Registration failed, so giving up the only reference frees the target.
        target->Release();
        return;
    }
    target->Hwnd = WindowHandle;
    // OLE holds a reference of its own; this pointer keeps the one from creation, which
    // RevokeDropTarget releases.
    DropTarget = target;
}

void TSVInactivePane::DestroyWnd() {
    RevokeDropTarget();
    TCustomControl::DestroyWnd();
}

// Called from both DestroyWnd and the destructor. The pointer is emptied first, so whichever comes
// second does nothing.
void TSVInactivePane::RevokeDropTarget() {
    if (!DropTarget) return;
    TSVInactivePaneDropTarget* target = std::exchange(DropTarget, nullptr);
    // OLE may still hold the target for a moment; without a form a late DragEnter does nothing.
    target->Form = nullptr;
    platform::ole::RevokeDropTargetOf(target->Hwnd, target);
    target->Release();
}

const TClassInfo& TSVInactivePane::ClassInfo() {
    static const TClassInfo info{"TSVInactivePane", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TSVInactivePane::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TSVInactivePane::WMLButtonDown>(WM_LBUTTONDOWN), On<&TSVInactivePane::WMRButtonDown>(WM_RBUTTONDOWN),
             On<&TSVInactivePane::WMMouseWheel>(WM_MOUSEWHEEL), On<&TSVInactivePane::WMEraseBkgnd>(WM_ERASEBKGND)});
    return table;
}

void TSVInactivePane::Paint() {
    TDoc* doc = Form->Doc;
    if (!doc || doc->State(kStateInactivePaneHidden)) return;
    // The picture is renewed only here, when it is stale, so several changes between two paints
    // cost one render.
    if (doc->State(kStateInactivePaneStale) && Form->Split.On) RenderInactivePane(*Form);
    const TSplitViewState& split = Form->Split;
    if (!split.Image) return;
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, split.Image);
    // Copies no more than the picture holds, as the control may already have a new size.
    BitBlt(Canvas->GetHandle(), 0, 0, std::min(Width, split.ImageWidth), std::min(Height, split.ImageHeight), source, 0,
           0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// A click only makes the pane live: it goes nowhere else (no menu).
void TSVInactivePane::WMLButtonDown(TMessage& m) {
    m.Result = 1;
    SwitchPane(*Form, false);
}

void TSVInactivePane::WMRButtonDown(TMessage& m) {
    m.Result = 1;
    SwitchPane(*Form, false);
}

void TSVInactivePane::WMMouseWheel(TMessage& m) {
    m.Result = 1;
    if (Application() && Application()->CustomizingToolbars) return;
    if (Form->Split.On && Form->WindowHandle) {
        // The pointer is converted to the form's client coordinates, in which InactivePaneRect is
        // kept. The right and bottom edges lie outside.
        POINT p{};
        GetCursorPos(&p);
        ::ScreenToClient(Form->WindowHandle, &p);
        const TRect& r = Form->InactivePaneRect;
        if (p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom) SwitchPane(*Form, false);
    }
    // The wheel scrolls the pane that is live now.
    if (Form->WindowHandle) SendMessageW(Form->WindowHandle, WM_MOUSEWHEEL, m.WParam, m.LParam);
}

// A nonzero result tells Windows the background is done; Paint covers it with the picture, which
// avoids flicker.
void TSVInactivePane::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

// ---------------------------------------------------------------- the split bar

TSVResizer::TSVResizer(TDocForm* form) : TCustomControl(form), Form(form) {}

// The hint window is created without an owner, so nobody else frees it. It is null if no drag ever
// showed it.
TSVResizer::~TSVResizer() { delete RatioHint; }

const TClassInfo& TSVResizer::ClassInfo() {
    static const TClassInfo info{"TSVResizer", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TSVResizer::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TSVResizer::WMLButtonDown>(WM_LBUTTONDOWN), On<&TSVResizer::WMLButtonDblClk>(WM_LBUTTONDBLCLK),
             On<&TSVResizer::WMMouseMove>(WM_MOUSEMOVE), On<&TSVResizer::WMLButtonUp>(WM_LBUTTONUP),
             On<&TSVResizer::WMCancelMode>(WM_CANCELMODE)});
    return table;
}

// Turns a shift of the bar from its present place into the first pane's share of 10000, rounded to
// a step and clamped. The bar itself does not count: with panes of 300 and 500 and the bar at 300,
// a shift of 100 gives 400 of 800, or 5000.
int32_t TSVResizer::RatioForOffset(int32_t offset) const {
    const bool across = Form->Split.SideBySide;
    const TRect& a = Form->PaneRect;
    const TRect& p = Form->InactivePaneRect;
    const int32_t first = across ? std::min(a.Left, p.Left) : std::min(a.Top, p.Top);
    const int32_t room = across ? a.Width() + p.Width() : a.Height() + p.Height();
    // With no room to divide by, the present position stands, or the middle without a document.
    if (room <= 0) return ClampSplitRatio(Form->Doc ? Form->Doc->SplitPosition : 5000);
    const int64_t d = int64_t(offset) + (across ? Left : Top) - first;
    const int32_t r = MulDiv(Saturate(d), 10000, room);
    // To the nearest step; half a step rounds up.
    const int32_t step = kSplitRatioStep;
    // Integer division cuts towards zero, so negative values need their own form. With a step of
    // 100, 3349 gives 3300, 3350 gives 3400, -150 gives -100 and -151 gives -200.
    const int32_t rounded = r >= 0 ? (r + step / 2) / step * step : -((-r + step / 2 - 1) / step) * step;
    return ClampSplitRatio(rounded);
}

// Shows hundredths of a percent without trailing zeros: 5000 is "50%", 3350 is "33.5%" and 3305 is
// "33.05%", where the padding keeps the inner zero.
std::string TSVResizer::RatioText(int32_t ratio) {
    char text[32];
    if (ratio % 100 == 0)
        std::snprintf(text, sizeof text, "%d%%", ratio / 100);
    else if (ratio % 10 == 0)
        std::snprintf(text, sizeof text, "%d.%d%%", ratio / 100, (ratio % 100) / 10);
    else
        std::snprintf(text, sizeof text, "%d.%02d%%", ratio / 100, ratio % 100);
    return text;
}

// Shows the drag band and its hint, or takes them away, by turns. Inverting the same pixels twice
// restores them, so the call that hides must pass the offset of the call that showed, which is
// kept in FeedbackPos.
void TSVResizer::ToggleFeedback(int32_t offset) {
    // The window paints what is due first: the band goes over its pixels.
    Toggling = true;
    if (Form->WindowHandle) UpdateWindow(Form->WindowHandle);
    Toggling = false;
    FeedbackShown = !FeedbackShown;
    // The hint goes before the second inversion, so that its window does not lie over the band's
    // pixels.
    if (!FeedbackShown && RatioHint) RatioHint->ReleaseHandle();
    const bool across = Form->Split.SideBySide;
    RECT band{0, 0, Width, Height};
    if (WindowHandle) {
        POINT origin{0, 0};
        ::ClientToScreen(WindowHandle, &origin);
        // The band is drawn on the screen itself, over whatever windows are there, and so needs
        // screen coordinates.
        band = {origin.x, origin.y, origin.x + Width, origin.y + Height};
    }
    if (across) {
        band.left += offset;
        band.right += offset;
    } else {
        band.top += offset;
        band.bottom += offset;
    }
    if (WindowHandle) {
        HDC screen = GetDC(nullptr);
        InvertRect(screen, &band);
        ReleaseDC(nullptr, screen);
    }
    FeedbackPos = offset;
    if (!FeedbackShown) {
        HintText.clear();
        return;
    }
    HintText = RatioText(RatioForOffset(offset));
    if (!WindowHandle) return;
    if (!RatioHint) {
        // Made on first use and kept for later drags; hiding it releases only its window handle.
        RatioHint = new THintWindow(nullptr);
        RatioHint->Color = GetSysColor(COLOR_INFOBK);
    }
    RECT r = RatioHint->CalcHintRect(1000, HintText);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int32_t x = across ? band.right : (band.left + band.right) / 2;
    const int32_t y = across ? (band.top + band.bottom) / 2 : band.bottom;
    RatioHint->ActivateHint(RECT{x, y, x + w, y + h}, HintText);
}

void TSVResizer::Paint() {
    const bool across = Form->Split.SideBySide;
    RECT r = GetClientRect();
    Canvas->Brush->SetColor(PaletteColor(kPalPageBackground));
    Canvas->FillRect(r);
    Canvas->Brush->SetColor(PaletteColor(kPalRulerCore));
    // The right and bottom of a rectangle are exclusive, so both edge lines are one pixel thick.
    const RECT first = across ? RECT{0, 0, 1, Height} : RECT{0, 0, Width, 1};
    const RECT last = across ? RECT{Width - 1, 0, Width, Height} : RECT{0, Height - 1, Width, Height};
    Canvas->FillRect(first);
    Canvas->FillRect(last);
}

void TSVResizer::WMLButtonDown(TMessage& m) {
    // Measured within the bar. The bar stays put until the button is released, so later positions
    // can be compared with this one directly.
    DragStart = Form->Split.SideBySide ? GET_X_LPARAM(m.LParam) : GET_Y_LPARAM(m.LParam);
    FeedbackPos = 0;
    ToggleFeedback(0);
    CaptureMouse();
    Dragging = true;
}

void TSVResizer::WMMouseMove(TMessage& m) {
    if (!Dragging) {
        DefaultHandler(m);
        return;
    }
    const bool across = Form->Split.SideBySide;
    const int32_t at = across ? GET_X_LPARAM(m.LParam) : GET_Y_LPARAM(m.LParam);
    // The mouse position becomes a rounded, clamped ratio and then an offset again, so the band
    // moves in steps and stops at the limits.
    const int32_t r = RatioForOffset(Saturate(int64_t(at) - DragStart));
    const TRect& a = Form->PaneRect;
    const TRect& p = Form->InactivePaneRect;
    const int32_t nearEdge = across ? std::min(a.Left, p.Left) : std::min(a.Top, p.Top);
    const int32_t farEdge = across ? std::max(a.Right, p.Right) : std::max(a.Bottom, p.Bottom);
    const int32_t span = farEdge - nearEdge - ScaleMetric(kSplitBarThickness);
    // The inverse of RatioForOffset: with the near edge at 0, a span of 800, a ratio of 5000 and
    // the bar at 300, the offset is 100.
    const int32_t offset = MulDiv(span, r, 10000) + nearEdge - (across ? Left : Top);
    // Within one step nothing is redrawn, which keeps the band from flickering.
    if (offset == FeedbackPos) return;
    // The old band has to be inverted away before the new one is drawn, since only one position is
    // remembered.
    if (FeedbackShown) ToggleFeedback(FeedbackPos);
    ToggleFeedback(offset);
}

void TSVResizer::WMLButtonUp(TMessage& m) {
    if (Dragging) {
        const int32_t offset = FeedbackPos;
        if (FeedbackShown) ToggleFeedback(FeedbackPos);
        Dragging = false;
        // Uses the band's last offset, not the mouse position in the message. A click without
        // movement arrives here too, with offset 0 and so the present ratio rounded to a step.
        Form->SplitBarMoved(RatioForOffset(offset));
    }
    ReleaseMouse();
    DefaultHandler(m);
}

// The drag is dropped: the band goes away and SplitBarMoved is not called, so the split stays
// where it was.
void TSVResizer::WMCancelMode(TMessage& m) {
    if (Dragging) {
        if (FeedbackShown) ToggleFeedback(FeedbackPos);
        Dragging = false;
    }
    DefaultHandler(m);
}

// Takes the split away. The first click has already run as a drag of its own, and the button
// release that follows finds Dragging false.
void TSVResizer::WMLButtonDblClk(TMessage&) {
    if (Form->Split.On) RunSplitCommand(*Form, 8128);
}

}  // namespace vlx
