// The document's view: units between twips and pixels, zoom, view modes,
// print preview, scrolling, the spotlight and the read-only guard.

#include <algorithm>
#include <functional>

#include "document/active_document.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/config_manager.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "platform/kernel/clock.h"

namespace vlx {

std::function<bool(const TDoc& doc)> IsActiveDocumentHook;

namespace {

// Room (pixels) left of the text when the text-width zoom scrolls to it.
constexpr int32_t kTextWidthScrollMargin = 20;

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// value / divisor, truncated, plus 1 when the remainder reaches half: for
// values of 0 and more this rounds half up; the remainder of a negative
// value is never positive, so negative values round towards zero.
int32_t DivideHalfUp(int64_t value, int64_t divisor, int64_t half) {
    int64_t q = value / divisor;
    if (value % divisor >= half) ++q;
    return Saturate(q);
}

int32_t ApplyPercent(int32_t v, int32_t percent) {
    if (percent == 100) return v;
    return DivideHalfUp(int64_t(v) * percent, 100, 50);
}

// Twips to sixteenths of a screen pixel at 100 %, rounded half up.
int32_t TwipsToLayoutUnits(int32_t twips, int32_t dpi) { return DivideHalfUp(int64_t(twips) * dpi * 16, 1440, 720); }

}  // namespace

// ---- units ----

int32_t TDocViewState::TwipsToPixelsX(int32_t twips) const { return DivideHalfUp(int64_t(ResX) * twips, 1440, 720); }
int32_t TDocViewState::TwipsToPixelsY(int32_t twips) const { return DivideHalfUp(int64_t(ResY) * twips, 1440, 720); }

TRect TDocViewState::TwipsRectToPixels(const TRect& rect) const {
    return {TwipsToPixelsX(rect.Left), TwipsToPixelsY(rect.Top), TwipsToPixelsX(rect.Right),
            TwipsToPixelsY(rect.Bottom)};
}

int32_t TDocViewState::ScaledTwipsToPixelsX(int32_t twips, int32_t percent) const {
    return DivideHalfUp(int64_t(twips) * percent * ResX, 144000, 72000);
}

int32_t TDocViewState::ScaledTwipsToPixelsY(int32_t twips, int32_t percent) const {
    return DivideHalfUp(int64_t(twips) * percent * ResY, 144000, 72000);
}

int32_t TDocViewState::PixelsToTwipsX(int32_t pixels) const { return MulDiv(pixels, 1440, ResX); }
int32_t TDocViewState::PixelsToTwipsY(int32_t pixels) const { return MulDiv(pixels, 1440, ResY); }

int32_t TDocViewState::ApplyZoom(int32_t v) const { return ApplyPercent(v, Zoom); }
int32_t TDocViewState::ApplyLayoutZoom(int32_t v) const { return ApplyPercent(v, LayoutZoom); }

int32_t TDocViewState::FontHeightPixels(int32_t halfPoints) const {
    const int32_t n = DivideHalfUp(int64_t(ResY) * halfPoints, 144, 72);
    return std::min(-n, -3);
}

void TDoc::UpdateSectionGeometry() {
    const int32_t dpi = ScreenPixelsPerInch();
    auto metrics = [](const TPageParams& p, auto&& x, auto&& y) {
        TPageMetrics m;
        m.PageWidth = x(p[kPageWidth]);
        m.PageHeight = y(p[kPageHeight]);
        m.MarginLeft = x(p[kMarginLeft]);
        m.MarginRight = x(p[kMarginRight]);
        m.MarginTop = y(p[kMarginTop]);
        m.MarginBottom = y(p[kMarginBottom]);
        m.HeaderDistance = y(p[kHeaderDistance]);
        m.FooterDistance = y(p[kFooterDistance]);
        m.PrintableWidth = x(Saturate(int64_t(p[kPageWidth]) - p[kMarginLeft] - p[kMarginRight]));
        m.PrintableHeight = y(Saturate(int64_t(p[kPageHeight]) - p[kMarginTop] - p[kMarginBottom]));
        return m;
    };
    auto layout = [dpi](int32_t twips) { return TwipsToLayoutUnits(twips, dpi); };
    auto deviceX = [this](int32_t twips) { return TwipsToPixelsX(twips); };
    auto deviceY = [this](int32_t twips) { return TwipsToPixelsY(twips); };
    for (int32_t i = 0; i < Sections.Count; ++i) {
        TSection* s = Sections.Item(i);
        const TPageParams& p = PageSectionOfPar(s->FirstPar)->PageParams;
        s->LayoutMetrics = metrics(p, layout, layout);
        s->DeviceMetrics = metrics(p, deviceX, deviceY);
    }
}

void TDoc::UpdateUnits() {
    StateFlags[kStatePageGeometryStale] = 0;
    UpdateSectionGeometry();
    int32_t width = 0;
    int32_t height = 0;
    for (int32_t i = 0; i < Sections.Count; ++i) {
        const TPageParams& p = Sections.Item(i)->PageParams;
        width = std::max(width, p[kPageWidth]);
        height = std::max(height, p[kPageHeight]);
    }
    const int32_t dpi = ScreenPixelsPerInch();
    MaxPageSize.WidthTwips = width;
    MaxPageSize.HeightTwips = height;
    MaxPageSize.WidthLayout = TwipsToLayoutUnits(width, dpi);
    MaxPageSize.HeightLayout = TwipsToLayoutUnits(height, dpi);
    MaxPageSize.WidthPixels = TwipsToPixelsX(width);
    MaxPageSize.HeightPixels = TwipsToPixelsY(height);
}

// ---- zoom ----

void TDoc::SetZoomKeepingView(int32_t percent, const TRect* target) {
    const int32_t oldZoom = Zoom;
    // 1. What the window shows, in units of the page at 100 %: relative to
    // the nearest visible page, or the target rectangle.
    const bool keepView = Form && !State(kStateNoWindow) && oldZoom > 0;
    int32_t anchorPage = 0;
    TRect area;
    if (keepView) {
        const auto unzoom = [oldZoom](int32_t v) { return MulDiv(v, 100, oldZoom); };
        // The target is kept relative to the page it starts on, the view
        // relative to the nearest visible page: the gaps between pages do
        // not scale.
        anchorPage = target ? PageAtViewPoint({target->Left, target->Top}) : NearestVisiblePage();
        const TRect page = PageViewRect(anchorPage);
        const TRect r = target ? *target : ViewRect();
        area = {unzoom(r.Left - page.Left), unzoom(r.Top - page.Top), unzoom(r.Right - page.Left),
                unzoom(r.Bottom - page.Top)};
    }
    // 2. The zoom and the units it gives.
    Zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    if (ZoomMode != kZoomPercent && Form) Zoom = FittedZoom();
    LayoutZoom = Zoom;
    ResY = ResX = MulDiv(ScreenPixelsPerInch(), Zoom, 100);
    UpdateUnits();
    if (Zoom != oldZoom) {
        DraftTextWidthValid = false;
        for (int32_t i = 0; i < Pages.Count; ++i) PageAt(i)->UpdateDeviceRects();
    }
    // 3. The window places the pages again at the new size; a draft view
    // wrapped to the window wraps its lines anew.
    if (Form) {
        TStateFlag storeOnly(*this, kStateScrollStoreOnly);
        if (ViewMode == kViewDraftWrapped && Zoom != oldZoom) {
            DiscardLines();
            TDocPos caret = Caret;
            PaginateToPos(caret, caret.Line);
        } else {
            ArrangePages();
        }
        // 4. Back to what the window showed.
        const auto rezoom = [this](int32_t v) { return MulDiv(v, Zoom, 100); };
        const TRect page = PageViewRect(anchorPage);
        if (keepView && target) {
            const TRect r{page.Left + rezoom(area.Left), page.Top + rezoom(area.Top), page.Left + rezoom(area.Right),
                          page.Top + rezoom(area.Bottom)};
            const TRect view = ViewRect();
            TPoint to = Scroll;
            if (r.Left < view.Left || r.Right > view.Right) to.X = r.Left;
            if (r.Top < view.Top || r.Bottom > view.Bottom) to.Y = r.Top;
            ScrollTo(to);
        } else if (keepView && EditOptions.PrefCurPos == 3) {
            if (Form->WholePageScrollPending)
                ScrollTo({Scroll.X, page.Top - Form->PageGap()});
            else
                ScrollTo({page.Left + rezoom(area.Left), page.Top + rezoom(area.Top)});
        } else if (keepView) {
            ScrollCaretIntoView(0);
        }
        Form->WholePageScrollPending = false;
    }
    // 5.
    if (PrintPreview && IsActiveDocument()) {
        ConfigMan().PreviewZoom = Zoom;
        ConfigMan().PreviewZoomKind = ZoomMode;
    }
    if (Form) Form->ViewChanged();
}

int32_t TDoc::FittedZoom() {
    int64_t zoom = Zoom;
    if (Form) {
        TDocFormBase& form = *Form;
        const bool print = ViewMode == kViewPrintLayout;
        // Fitting whole pages may show or hide scroll bars: the view's size
        // is taken with the controls in place.
        if (print && (ZoomMode == kZoomWholePage || ZoomMode == kZoomTwoPages)) form.ArrangeControls();
        const int64_t w = form.ClientWidth;
        const int64_t h = form.ClientHeight;
        const int32_t dpi = ScreenPixelsPerInch();
        // The largest page and the text width of the widest page, pixels at
        // 100 %.
        TMaxPageSize size;
        GetMaxPageSize(size);
        const int64_t pw = MulDiv(size.WidthTwips, dpi, 1440);
        const int64_t ph = MulDiv(size.HeightTwips, dpi, 1440);
        int32_t widest = 0;
        int32_t textTwips = 0;
        for (int32_t i = 0; i < Sections.Count; ++i) {
            const TPageParams& p = Sections.Item(i)->PageParams;
            if (i == 0 || p[kPageWidth] > widest) {
                widest = p[kPageWidth];
                textTwips = p[kTextWidth];
            }
        }
        const int64_t t = MulDiv(textTwips, dpi, 1440);
        const int64_t g2 = form.PageGap();
        const int64_t g = 2 * g2;
        // Whole pages: as wide as fits, and no taller than the view.
        const auto fitHeight = [&] {
            if (ph > 0 && ph * zoom > (h - g) * 100) zoom = (h - g) * 100 / ph;
            form.WholePageScrollPending = true;
        };
        if (print) {
            switch (ZoomMode) {
                case kZoomPageWidth:
                    if (pw > 0) zoom = (w - g) * 100 / pw;
                    break;
                case kZoomTextWidth:
                    if (t > 0) zoom = (w - 40) * 100 / t;
                    break;
                case kZoomWholePage:
                    if (pw > 0) zoom = (w - g) * 100 / pw;
                    fitHeight();
                    break;
                case kZoomTwoPages:
                    if (pw > 0) zoom = (w - 3 * g2 - 3) * 100 / (2 * pw);
                    fitHeight();
                    break;
                default: break;
            }
        } else if (ZoomMode == kZoomTextWidth && t > 0) {
            // The draft view's side margins and the page's insets around
            // the text.
            const int64_t sides = 2 * (int64_t(DraftSideMargin()) + TwipsToPixelsX(360));
            zoom = (w - sides) * 100 / t;
        }
    }
    return int32_t(std::clamp<int64_t>(zoom, kMinZoom, kMaxZoom));
}

// ---- view modes ----

void TDoc::DiscardLayout() {
    // Lines and pages are made anew for the view mode, the caret's page
    // first; the rest is built when it is needed.
    DiscardLines();
    ClearPages();
    if (Pars.Count == 0) return;
    TDocPos at = Caret;
    PaginateToPos(at, kLineLater);
    Caret.Page = at.Page;
    Caret.Line = at.Line;
}

void TDoc::SetViewMode(uint8_t mode) {
    VLX_ASSERT(mode <= kViewDraftWrapped);
    if (mode > kViewDraftWrapped || mode == ViewMode) return;
    ViewMode = mode;
    if (DocSettings.RememberViewModes)
        (Format == kFormatTxt ? GlobalDynamicOptions.ViewModeTXT : GlobalDynamicOptions.ViewMode) = mode;
    PushState(kStateScrollStoreOnly);
    PushState(kStateKeepViewRect);
    PushState(kStateViewChanging);
    PopStates(3);
    PushStateIf(kStateKeepSelectedShapes, HeaderFooterText == nullptr);
    DiscardLayout();
    PopState();
    if (Form) Form->ViewChanged();
}

void TDoc::EnterTempViewMode(uint8_t mode) {
    VLX_ASSERT(mode <= kViewDraftWrapped);
    if (mode > kViewDraftWrapped) return;
    if (TempViewMode) {
        // Already in a temporary mode: the first saved mode stays.
        if (mode != ViewMode) {
            ViewMode = mode;
            DiscardLayout();
        }
        return;
    }
    SavedViewMode = ViewMode;
    SavedScroll = Scroll;
    for (const TDocState n : {kStateKeepViewRect, kStateTempViewMode, kStateScrollStoreOnly, kStateKeepViewRect,
                              kStateViewChanging, kStateCaretRefresh})
        PushState(n);
    ViewMode = mode;
    DiscardLayout();
    TempViewMode = 1;
}

void TDoc::LeaveTempViewMode(bool restore) {
    if (!TempViewMode) return;
    if (restore) {
        ViewMode = SavedViewMode;
        DiscardLayout();
        Scroll = SavedScroll;
    }
    PopStates(6);
    TempViewMode = 0;
}

void TDoc::TogglePrintPreview(bool on) {
    if (on == (PrintPreview != 0)) return;
    PushState(kStateScrollStoreOnly);
    PushState(kStateViewChanging);
    uint8_t mode;
    if (on) {
        PreviewSaved.ViewMode = ViewMode;
        PreviewSaved.Scroll = Scroll;
        PreviewSaved.Zoom = Zoom;
        PreviewSaved.ZoomMode = ZoomMode;
        Zoom = ConfigMan().PreviewZoom;
        ZoomMode = static_cast<uint8_t>(ConfigMan().PreviewZoomKind);
        mode = kViewPrintLayout;
    } else {
        Zoom = PreviewSaved.Zoom;
        ZoomMode = PreviewSaved.ZoomMode;
        StateFlags[kStatePrintPreviewView] = 0;
        mode = PreviewSaved.ViewMode;
    }
    PrintPreview = on;
    SetZoom(Zoom);
    if (mode != ViewMode) {
        ViewMode = mode;
        DiscardLayout();
    }
    PopState();
    if (!on) Scroll = ClampScroll(PreviewSaved.Scroll);
    PopState();
    if (Form) Form->ViewChanged();
}

// ---- scrolling ----

TPoint TDoc::ClampScroll(TPoint point) const {
    // Without a window the client area is empty.
    const int32_t clientWidth = Form ? std::max(0, Form->ClientWidth) : 0;
    const int32_t clientHeight = Form ? std::max(0, Form->ClientHeight) : 0;
    point.X = std::max(0, std::min(point.X, Extent.X - clientWidth));
    // The text-width zoom keeps the text of the caret's page at the left.
    if (ZoomMode == kZoomTextWidth && ViewMode == kViewPrintLayout && Caret.Page >= 0 && Caret.Page < Pages.Count) {
        const TPage& page = *PageAt(Caret.Page);
        int32_t textLeft = page.DeviceInsets.Left;
        for (int32_t k = 0; k < page.ChildCount(); ++k) {
            const TBox& region = *page.Child(k);
            if (!(region.Flags & kBoxRegion) || region.ChildCount() == 0) continue;
            const TBox& column = *region.Child(0);
            textLeft = region.DeviceBounds.Left + column.DeviceBounds.Left + column.DeviceInsets.Left;
            break;
        }
        point.X = std::max(0, page.DeviceBounds.Left + textLeft - kTextWidthScrollMargin);
    }
    point.Y = std::max(0, std::min(point.Y, Extent.Y - clientHeight));
    return point;
}

void TDoc::ScrollTo(TPoint point) {
    const TPoint p = ClampScroll(point);
    if (p == Scroll) return;
    // Moving the window's contents or repainting is the window's part;
    // the position is stored either way.
    const TPoint previous = Scroll;
    Scroll = p;
    if (Form) Form->ViewScrolled(previous);
}

// ---- state queries ----

bool TDoc::IsActiveDocument() const { return IsActiveDocumentHook && IsActiveDocumentHook(*this); }

void TDoc::SetModified(bool value) { Modified = value; }

bool TDoc::IsSpotlightOn() const { return Spotlight && !PrintPreview && !DocSettings.SpotlightSuspended; }

bool TDoc::SpotlightCentring() const {
    return IsSpotlightOn() && DocSettings.SpotlightCentres && !State(kStateSpotlightHeld);
}

void TDoc::InvalidateSpotlight() {
    if (SpotlightCentring()) StateFlags[kStateSpotlightUpdate] = 1;
}

void TDoc::TouchSpotlight() {
    if (SpotlightCentring()) SpotlightTime = GetTickCount();
}

bool TDoc::IsReadOnly() const { return State(kStateReadOnly) && !DocSettings.EditReadOnly; }

bool TDoc::RefuseIfReadOnly() const {
    const bool readOnly = IsReadOnly();
    if (readOnly)
        ShowMsg(vlx::Format(Txt(TText::CommandUnavailable), {Txt(TText::ReasonReadOnly)}), kMsgInformation, kButtonsOK);
    return readOnly;
}

// ---- split windows ----

std::function<void(TDoc& doc)>& FollowIntoOtherPaneHook() {
    static std::function<void(TDoc & doc)> hook;
    return hook;
}

void TDoc::FollowIntoOtherPane() {
    if (FollowIntoOtherPaneHook()) FollowIntoOtherPaneHook()(*this);
}

}  // namespace vlx
