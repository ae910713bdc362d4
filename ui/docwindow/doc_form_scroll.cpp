// The document window's scrolling: its scroll bars and the wheel move the
// view; a scroll moves the window's pixels and paints only what it exposed.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/format.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/custom_controls.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace vlx {

namespace {

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Wheel units per notch.
constexpr int32_t kWheelNotch = 120;

int32_t WheelLines() {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    return lines == UINT(-1) ? -1 : int32_t(std::min<UINT>(lines, 100));
}

// Builds a quarter more pages (at least one) of a document still being
// paginated; false when none came, or none may be built now.
bool PaginateQuarterMore(TDoc& doc) {
    if (doc.PaginationComplete || doc.State(kStatePageFieldUpdates)) return false;
    const int32_t n = doc.Pages.Count;
    doc.Paginate(n, Saturate(int64_t(n) + std::max(1, n / 4)));
    return doc.Pages.Count != n;
}

}  // namespace

void TDocForm::ScrollBarChanged(TObject* sender) {
    if (ScrollNotificationsSuspended || !CanUpdate()) return;
    TDoc& doc = *Doc;
    doc.StateFlags[kStateScrollUntouched] = 0;
    auto* bar = static_cast<TScrollBarEx*>(sender);
    if (bar == VertScrollBar) {
        // Near the end of a document still being paginated: more pages
        // first.
        if (MulDiv(bar->Max, 9, 10) < bar->Position) PaginateQuarterMore(doc);
        doc.ScrollTo({doc.Scroll.X, bar->Position});
    } else if (bar == HorzScrollBar) {
        doc.ScrollTo({bar->Position, doc.Scroll.Y});
    }
}

// ---- the heading hint beside the vertical thumb ----

namespace {

// The outline level (0..8) of a main-text heading paragraph, -1 for others.
int32_t HeadingLevel(const TDoc& doc, int32_t i) {
    if (i < 0 || i >= doc.Pars.Count || doc.StoryOfPar(i) != kStoryMain || doc.IsParHidden(i)) return -1;
    const int32_t level = doc.Par(i)->Format.OutlineLevel;
    return level >= 0 && level < 9 ? level : -1;
}

// Spaces before a heading per heading line above it.
constexpr int32_t kThumbHintIndent = 7;

}  // namespace

int32_t TDocForm::ThumbHintPageAt(int32_t position) {
    if (!Doc || Doc->Pages.Count == 0) return -1;
    TDoc& doc = *Doc;
    const int32_t count = doc.Pages.Count;
    // The page row whose middle is nearest the view's middle.
    const int64_t middle = int64_t(position) + ClientHeight / 2;
    const int32_t perRow = std::max(1, doc.PagesPerRow);
    int32_t page = 0;
    int64_t best = INT64_MAX;
    for (int32_t row = 0; int64_t(row) * perRow < count; ++row) {
        const TRect& r = doc.PageAt(row * perRow)->DeviceBounds;
        const int64_t distance = std::abs((int64_t(r.Top) + r.Bottom) / 2 - middle);
        if (distance >= best) break;
        best = distance;
        page = row * perRow;
    }
    page = std::min(page, count - 1);
    while (page > 0 && doc.PageAt(page)->LineCount(StoryBit(kStoryMain)) == 0) --page;
    return page;
}

std::u16string TDocForm::ThumbHintTextFor(int32_t page, int32_t position, int32_t headingWidth) {
    if (!Doc || page < 0 || page >= Doc->Pages.Count) return {};
    TDoc& doc = *Doc;
    const bool print = doc.ViewMode == kViewPrintLayout;
    const int64_t middle = int64_t(position) + ClientHeight / 2;

    // The heading the view stands under.
    TList lines;
    doc.PageAt(page)->CollectLines(StoryBit(kStoryMain), lines);
    const auto parOf = [&lines](int32_t k) {
        const TLine* line = lines.ItemAs<TLine>(k);
        return line && line->Par ? line->Par->Index() : -1;
    };
    int32_t found = -1, foundLine = -1;
    if (print) {
        for (int32_t k = 0; k < lines.Count && found < 0; ++k)
            if (HeadingLevel(doc, parOf(k)) >= 0) found = parOf(k), foundLine = k;
    } else {
        for (int32_t k = lines.Count - 1; k >= 0 && found < 0; --k) {
            const TLine* line = lines.ItemAs<TLine>(k);
            const auto* box = static_cast<const TBox*>(line->Box);
            if (!box || HeadingLevel(doc, parOf(k)) < 0) continue;
            const int64_t top = int64_t(box->DocOrigin().Y) + box->DeviceInsets.Top + doc.TwipsToPixelsY(line->Top);
            if (top < middle) found = parOf(k), foundLine = k;
        }
    }
    if (found < 0) {
        for (int32_t i = (lines.Count > 0 ? parOf(0) : doc.Pars.Count) - 1; i >= 0 && found < 0; --i)
            if (HeadingLevel(doc, i) >= 0) found = i;
    }

    // One heading per level: the found one, the headings above it back to
    // level 0, and the deeper ones following it on the page.
    std::array<int32_t, 9> atLevel;
    atLevel.fill(-1);
    if (found >= 0) {
        const int32_t level = HeadingLevel(doc, found);
        atLevel[size_t(level)] = found;
        int32_t wanted = level - 1;
        for (int32_t i = found - 1; i >= 0 && wanted >= 0; --i) {
            const int32_t l = HeadingLevel(doc, i);
            if (l < 0 || l > wanted) continue;
            atLevel[size_t(l)] = i;
            wanted = l - 1;
        }
        wanted = level + 1;
        int32_t last = found;
        for (int32_t k = std::max(0, foundLine + 1); foundLine >= 0 && k < lines.Count && wanted <= 8; ++k) {
            const int32_t i = parOf(k);
            if (i <= last) continue;
            last = i;
            const int32_t l = HeadingLevel(doc, i);
            if (l < wanted) continue;
            atLevel[size_t(l)] = i;
            wanted = l + 1;
        }
    }
    std::u16string text;
    if (print) text = FormatW(u"Page %d\r", {page + 1});
    int32_t written = 0;
    for (int32_t i : atLevel) {
        if (i < 0) continue;
        std::u16string shown = ParDisplayText(doc, i);
        if (Canvas) Canvas->EllipsisText(std::u16string(shown), std::max(0, headingWidth), shown);
        text += u'\r';
        text.append(size_t(kThumbHintIndent) * size_t(written++), u' ');
        text += shown;
    }
    if (!print && !text.empty()) text.erase(0, 1);
    return text;
}

void TDocForm::ShowThumbHint(TObject*) {
    if (!Doc || Doc->Pages.Count <= 1 || !VertScrollBar) return;
    if (!(StateBits & dsThumbHintShown)) {
        StateBits |= dsThumbHintShown;
        ThumbHintPage = kUndefined32;
        ThumbHintText.clear();
        ThumbHintWindow = new THintWindow(nullptr);
        ThumbHintWindow->Color = GetSysColor(COLOR_INFOBK);
        ThumbHintWindow->Canvas->Font->SetStyle(fsBold);
    }
    const int32_t monitor = GetSystemMetrics(SM_CXSCREEN);
    const int32_t position = VertScrollBar->Position;
    const int32_t page = ThumbHintPageAt(position);
    // In print layout the hint names the page: nothing changes within it.
    if (Doc->ViewMode == kViewPrintLayout && page == ThumbHintPage) return;
    ThumbHintPage = page;
    const std::u16string text = ThumbHintTextFor(page, position, monitor * 2 / 5 - 6);
    if (text == ThumbHintText) return;
    ThumbHintText = text;
    if (text.empty()) {
        ThumbHintWindow->SetVisible(false);
        if (ThumbHintWindow->HandleAllocated()) ShowWindow(ThumbHintWindow->WindowHandle, SW_HIDE);
        return;
    }
    const std::string shown = Utf16ToUtf8(text);
    RECT r = ThumbHintWindow->CalcHintRect(monitor / 2, shown);
    const int32_t w = std::max<int32_t>(ThumbHintWidth, r.right - r.left + 2), h = r.bottom - r.top + 2;
    ThumbHintWidth = w;
    const POINT bar = VertScrollBar->ClientToScreen(POINT{0, 0});
    const int32_t x = std::max<int32_t>(0, bar.x - w), y = bar.y + 5;
    ThumbHintWindow->ActivateHint(RECT{x, y, x + w, y + h}, shown);
}

void TDocForm::HideThumbHint(TObject*) {
    if (!(StateBits & dsThumbHintShown)) return;
    delete std::exchange(ThumbHintWindow, nullptr);
    StateBits &= ~dsThumbHintShown;
    ThumbHintWidth = 0;
}

namespace {

// The commands of the browse buttons: previous object, the browse-object
// palette, next object.
constexpr int32_t kBrowseCommands[] = {4225, 4227, 4226};

// The browse buttons' hint is asked for again after this many
// milliseconds, so that it follows the pointer from button to button.
constexpr int32_t kBrowseHintReshow = 200;

}  // namespace

void TDocForm::BrowseButtonClicked(TObject*, uint8_t part) {
    if (part >= sbpPrevious && part <= sbpNext) ExecuteCommand(kBrowseCommands[part - sbpPrevious]);
}

void TDocForm::ScrollBarHint(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (!info || !VertScrollBar) return;
    m.Result = 0;
    const uint8_t part = VertScrollBar->PartAt(info->CursorPos.x, info->CursorPos.y);
    info->ReshowTimeout = kBrowseHintReshow;
    if (part < sbpPrevious || part > sbpNext) {
        info->HintStr.clear();
        return;
    }
    info->HintStr = GetCommandName(kBrowseCommands[part - sbpPrevious], kNameWithHotKey);
    info->ShowBeside = true;
    info->BesideAtCursorHeight = true;
    // The shown hint stays while the pointer is on the same button.
    info->HintData = part + 1;
}

bool TDocForm::MouseWheel(int32_t delta, TShiftState shift, bool horizontal) {
    if (!CanUpdate() || (Application() && Application()->CustomizingToolbars)) return false;
    TDoc& doc = *Doc;
    // Ctrl: zoom at the pointer by 10 %, larger when the wheel turns away
    // from the user.
    if ((shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl && !horizontal) {
        if (delta == 0) return true;
        POINT p{};
        GetCursorPos(&p);
        if (WindowHandle) ::ScreenToClient(WindowHandle, &p);
        ZoomAtPoint(p.x, p.y, false, delta > 0, kZoomStep10);
        return true;
    }
    const bool shiftOnly = (shift & (ssShift | ssCtrl | ssAlt)) == ssShift;
    const bool plain = (shift & (ssShift | ssCtrl | ssAlt)) == 0;
    if (!plain && !shiftOnly) return false;
    const int32_t direction = delta > 0 ? -1 : 1;
    const int64_t magnitude = std::abs(int64_t(delta));
    if (magnitude == 0) return true;
    const int64_t steps = (magnitude + kWheelNotch - 1) / kWheelNotch;
    const int32_t lines = WheelLines();
    const int32_t pageStep = std::max(1, horizontal ? HorzScrollBar->LargeChange : VertScrollBar->LargeChange);
    for (int64_t i = 0; i < steps; ++i) {
        doc.StateFlags[kStateWheelScrolled] = 1;
        int64_t by;
        if (shiftOnly || lines < 0 || int64_t(lines) * kScrollLineStep >= pageStep)
            by = int64_t(direction) * pageStep;
        else
            by = int64_t(direction) * lines * kScrollLineStep;
        const TPoint to = horizontal ? TPoint{Saturate(doc.Scroll.X + by), doc.Scroll.Y}
                                     : TPoint{doc.Scroll.X, Saturate(doc.Scroll.Y + by)};
        // Pages not yet built lie below the extent: build them, a quarter
        // more at a time, until the view's new bottom is covered.
        while (!horizontal && by > 0 && int64_t(to.Y) + ClientHeight > doc.Extent.Y && PaginateQuarterMore(doc)) {}
        doc.ScrollTo(to);
    }
    return true;
}

void TDocForm::WMMouseWheel(TMessage& m) {
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
    TShiftState shift = 0;
    if (m.WParam & MK_SHIFT) shift |= ssShift;
    if (m.WParam & MK_CONTROL) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    m.Result = MouseWheel(delta, shift, false) ? 0 : 1;
    if (m.Result) DefaultHandler(m);
}

// The document moved its scroll position: the bars follow, and unless the
// document only stores the position the window's pixels move and what the
// move exposed is painted.
void TDocForm::ViewScrolled(TPoint previous) {
    if (!Doc) return;
    TDoc& doc = *Doc;
    SyncScrollPages();
    // Side by side, the other window may scroll along.
    if (SideBySideScrolled && DocDispatcher()->SideBySide && !RenderingInactivePane) SideBySideScrolled(doc);
    if (!CanUpdate() || doc.State(kStateScrollStoreOnly) || RenderingInactivePane) return;
    if (Split.On) doc.StateFlags[kStateInactivePaneStale] = 1;
    if (!WindowHandle || !IsWindowVisible(WindowHandle) || doc.PaintingSuspended) return;
    ClearFeedback();
    const int64_t dx = int64_t(previous.X) - doc.Scroll.X;
    const int64_t dy = int64_t(previous.Y) - doc.Scroll.Y;
    const TRect view = ClientRect;
    const bool wasShown = CaretShown;
    HideCaretIfShown();
    if (std::abs(dx) < view.Width() && std::abs(dy) < view.Height() && !doc.IsSpotlightOn()) {
        const RECT r{view.Left, view.Top, view.Right, view.Bottom};
        HRGN exposed = CreateRectRgn(0, 0, 0, 0);
        ScrollWindowEx(WindowHandle, int(dx), int(dy), &r, &r, exposed, nullptr, 0);
        // The exposed part is painted now, from the back buffer, and is no
        // longer waiting for a paint message.
        ValidateRgn(WindowHandle, exposed);
        RECT box{};
        if (GetRgnBox(exposed, &box) != NULLREGION) {
            if (doc.PaintClipRegion) DeleteObject(doc.PaintClipRegion);
            doc.PaintClipRegion = exposed;
            ServiceBitmap().SetClipRect({box.left, box.top, box.right, box.bottom});
            doc.Paint(nullptr, nullptr);
            ServiceBitmap().ResetClip();
            if (doc.PaintClipRegion == exposed) {
                DeleteObject(exposed);
                doc.PaintClipRegion = nullptr;
            }
        } else {
            DeleteObject(exposed);
        }
    } else {
        doc.Paint(nullptr, nullptr);
    }
    UpdateRulers();
    doc.SetSystemCaretPos();
    if (wasShown) ShowSystemCaret(true);
}

void TDocForm::ViewChanged() {
    if (relayingOut || !CanUpdate() || RenderingInactivePane) return;
    TDoc& doc = *Doc;
    SyncScrollPages();
    if (Split.On) {
        doc.StateFlags[kStateInactivePaneStale] = 1;
        if (InactivePane) InactivePane->Invalidate();
    }
    if (WindowHandle && IsWindowVisible(WindowHandle)) doc.Repaint();
    UpdateCaret();
}

void TDocForm::Relayout() {
    if (!CanUpdate()) return;
    TDoc& doc = *Doc;
    const bool held = relayingOut;
    relayingOut = true;
    ArrangeControls();
    doc.SetZoom(doc.Zoom);
    relayingOut = held;
    doc.Repaint();
    UpdateCaret();
}

void TDocForm::SplitBarMoved(int32_t ratio) {
    if (!Doc) return;
    Doc->SplitPosition = ClampSplitRatio(ratio);
    Doc->StateFlags[kStateInactivePaneStale] = 1;
    Relayout();
    if (InactivePane) InactivePane->Invalidate();
    if (Resizer) Resizer->Invalidate();
}

}  // namespace vlx
