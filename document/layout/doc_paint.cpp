// Painting a document's view: the visible pages into the shared back
// buffer, then the pixel effects over them (the selection layers, the
// spotlight, the wrap-point overlay), then the result to the window in one
// block or, after an edit, rectangle by rectangle.

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/layout/shape.h"
#include "document/layout/view_options.h"
#include "document/layout/view_times.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "platform/kernel/clock.h"

namespace vlx {

bool TDoc::RenderingPreview = false;

namespace {

// The most repainted ranges a document remembers for those who check what
// was repainted.
constexpr size_t kRepaintedRangesKept = 1024;

// The document whose paint runs; painting never re-enters itself, as the
// back buffer, its clip rectangle and the highlight regions are shared.
TDoc* PaintingDoc = nullptr;

// Spotlight option bits.
constexpr uint16_t kSpotlightBlur = 0x01;
constexpr uint16_t kSpotlightDimLight = 0x02;
constexpr uint16_t kSpotlightDimModerate = 0x04;
constexpr uint16_t kSpotlightDimStrong = 0x08;
constexpr uint16_t kSpotlightDimHeavy = 0x10;
constexpr uint16_t kSpotlightParagraph = 0x20;
constexpr uint16_t kSpotlightCentre = 0x40;
constexpr uint16_t kSpotlightEffects = 0x1F;

// The spotlight blur takes 5 pixels each side of a pixel.
constexpr int32_t kBlurReach = 5;
constexpr int32_t kWrapHandleSize = 7;

// Recolours the pixels of a region's rectangles in the back buffer towards
// a highlight colour: paper takes the colour and text stays readable.
// layer 0 every pixel, 1 diagonal stripes, 2 and 3 a checkerboard, both
// anchored to the document so that they move with it; the instances'
// layer every pixel. The layers after 0 take a lighter colour.
void RecolourRegion(HRGN region, int32_t layer, COLORREF colour, TPoint scroll) {
    std::vector<TRect> rects;
    RegionRects(region, rects);
    if (rects.empty()) return;
    TServiceBitmap& buffer = ServiceBitmap();
    if (!buffer.Bits) return;
    int32_t h[3] = {int32_t(colour & 0xFF), int32_t((colour >> 8) & 0xFF), int32_t((colour >> 16) & 0xFF)};
    if (layer > 0)
        for (int32_t& c : h) c = std::min(208, c + (255 - c) / 3);
    const bool dark = h[0] + h[1] + h[2] < 384;
    const auto channel = [dark](int32_t hc, int32_t c) {
        return dark ? std::min(255, hc + 255 - c) : std::max(0, hc - (255 - c) * 2 / 3);
    };
    uint32_t lastIn = 0, lastOut = 0;
    bool haveLast = false;
    const TRect whole{0, 0, buffer.Width, buffer.Height};
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        const TRect r = Intersection(*it, whole);
        if (IsEmpty(r)) continue;
        for (int32_t y = r.Bottom - 1; y >= r.Top; --y) {
            uint32_t* row = buffer.Bits + size_t(y) * size_t(buffer.Width);
            for (int32_t x = r.Left; x < r.Right; ++x) {
                if (layer > 0 && layer < TDoc::kInstanceLayer) {
                    const int64_t sum = int64_t(scroll.X) + x + scroll.Y + y;
                    if (layer == 1 ? sum % 6 >= 2 : sum % 2 == 0) continue;
                }
                const uint32_t p = row[x] & 0xFFFFFFu;
                if (!haveLast || p != lastIn) {
                    const int32_t red = channel(h[0], int32_t((p >> 16) & 0xFF));
                    const int32_t green = channel(h[1], int32_t((p >> 8) & 0xFF));
                    const int32_t blue = channel(h[2], int32_t(p & 0xFF));
                    lastIn = p;
                    lastOut = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
                    haveLast = true;
                }
                row[x] = (row[x] & 0xFF000000u) | lastOut;
            }
        }
    }
}

void FillArea(HDC dc, bool direct, const TRect& r, int32_t entry) {
    if (IsEmpty(r)) return;
    if (direct) {
        const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
        ::FillRect(dc, &rect, ActivePalette->Entries[entry].GetBrush());
    } else {
        ServiceBitmap().FillRect(r, PaletteColor(entry));
    }
}

// Fills the back buffer's rectangle `area` but for the rectangles `out`,
// band by band.
void FillAround(const TRect& area, std::vector<TRect>& out, COLORREF color) {
    if (IsEmpty(area)) return;
    for (TRect& r : out) r = Intersection(r, area);
    std::erase_if(out, [](const TRect& r) { return IsEmpty(r); });
    std::vector<int32_t> rows{area.Top, area.Bottom};
    for (const TRect& r : out) {
        rows.push_back(r.Top);
        rows.push_back(r.Bottom);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    TServiceBitmap& buffer = ServiceBitmap();
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        const int32_t top = rows[k], bottom = rows[k + 1];
        spans.clear();
        for (const TRect& r : out)
            if (r.Top <= top && r.Bottom >= bottom) spans.emplace_back(r.Left, r.Right);
        std::sort(spans.begin(), spans.end());
        int32_t x = area.Left;
        for (const auto& [left, right] : spans) {
            if (left > x) buffer.FillBounds(x, top, left, bottom, color);
            x = std::max(x, right);
        }
        if (x < area.Right) buffer.FillBounds(x, top, area.Right, bottom, color);
    }
}

// The line that holds a position, when its paragraph is laid out and the
// line has a box.
TLine* LineOfPos(const TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return nullptr;
    const TPar& par = *doc.Par(pos.Par);
    if (!(par.Flags & kParLaidOut) || par.LineCount() == 0) return nullptr;
    const TLine* last = par.LineAt(par.LineCount() - 1);
    if (pos.Offset > last->First + last->Count) return nullptr;
    TLine* line = par.LineAt(std::clamp(par.LineOfChar(pos.Offset, 0, true), 0, par.LineCount() - 1));
    return line && line->Box ? line : nullptr;
}

TBox* BoxOf(const TLine& line) { return static_cast<TBox*>(line.Box); }

// A line's rectangle in view pixels.
TRect LineViewRect(const TDoc& doc, const TLine& line) {
    const TBox& box = *BoxOf(line);
    const TPoint origin = box.PointToDoc(0, box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top));
    return {origin.X, origin.Y, origin.X + box.DeviceBounds.Width(), origin.Y + line.DeviceHeight()};
}

// The area the spotlight spans across: a table cell, the header or footer
// being edited, else the page.
const TBox* SpotlightArea(const TBox* box) {
    const TBox* b = box;
    for (; b && b->Parent; b = b->Parent) {
        if (b->Kind == kKindCellBox) return b;
        if (b->Kind != kKindPage && b->Parent->Kind == kKindPage) {
            const auto* page = static_cast<const TPage*>(b->Parent);
            if (b == page->HeaderBox || b == page->FooterBox) return b;
        }
    }
    return b;
}

const TBox* TableOf(const TBox* box) {
    for (; box; box = box->Parent)
        if (box->Kind == kKindTableBox) return box;
    return nullptr;
}

}  // namespace

TRect TDoc::ViewArea() const {
    if (!Form) return {};
    const TRect& r = Form->ClientRect;
    if (r.Right > r.Left && r.Bottom > r.Top) return r;
    return {0, 0, std::max(Form->ClientWidth, 0), std::max(Form->ClientHeight, 0)};
}

TViewTimes& ViewTimes() {
    static TViewTimes times;
    return times;
}

void TDoc::Repaint() {
    ++ViewRequests.WholeRepaints;
    if (PaintingSuspended || State(kStateRepaintHeld)) return;
    Paint(nullptr, nullptr);
    if (Form) Form->UpdateRulers();
}

void TDoc::ScheduleRepaint(int32_t delay) {
    ++ViewRequests.ScheduledRepaints;
    RepaintDue = delay > 0 ? uint32_t(delay) + GetTickCount() : uint32_t(delay);
    RepaintPending = true;
}

void TDoc::RepaintIfDue() {
    if (!RepaintPending || int32_t(GetTickCount() - RepaintDue) < 0) return;
    RepaintPending = false;
    Repaint();
}

void TDoc::PaintPage(int32_t i, HDC dc, int32_t x, int32_t y, const TCompoundFragment* changed, bool fillPaper) {
    if (i < 0 || i >= Pages.Count || !dc) return;
    TPage& page = *PageAt(i);
    // A partial paint fills only what it paints again (see TBox::Paint), a
    // paint area of several rectangles only those.
    if (fillPaper && !changed) {
        const TRect paper{x, y, x + page.DeviceBounds.Width(), y + page.DeviceBounds.Height()};
        std::vector<TRect> parts;
        RECT box{};
        if (!PaintsDirectly() && PaintClipRegion && GetRgnBox(PaintClipRegion, &box) == COMPLEXREGION)
            RegionRects(PaintClipRegion, parts);
        if (parts.empty()) parts.push_back(paper);
        for (const TRect& part : parts) FillArea(dc, PaintsDirectly(), Intersection(part, paper), kPalPageBackground);
    }
    page.Paint(dc, x, changed, y);
}

void TDoc::FramePage(HDC dc, const TRect& pageRect) {
    const int32_t w = UILineWidth;
    const TRect r{pageRect.Left - w, pageRect.Top - w, pageRect.Right + w, pageRect.Bottom + w};
    if (PaintsDirectly()) {
        HBRUSH brush = ActivePalette->Entries[kPalPageBorder].GetBrush();
        for (int32_t i = 0; i < w; ++i) {
            const RECT f{r.Left + i, r.Top + i, r.Right - i, r.Bottom - i};
            ::FrameRect(dc, &f, brush);
        }
        return;
    }
    ServiceBitmap().FrameRectThick(r, PaletteColor(kPalPageBorder));
}

void TDoc::Paint(HDC dc, const TCompoundFragment* changed) {
    if (changed) {
        // Only the latest ranges are kept: a long session would otherwise
        // grow the list with every keystroke.
        std::vector<TDocRange>& log = ViewRequests.RepaintedRanges;
        if (log.size() >= kRepaintedRangesKept) log.erase(log.begin(), log.begin() + kRepaintedRangesKept / 2);
        for (const TDocRange& r : changed->Ranges()) log.push_back(r);
    }
    TServiceBitmap& buffer = ServiceBitmap();
    const auto closing = [&] {
        if (PaintClipRegion) DeleteObject(PaintClipRegion);
        PaintClipRegion = nullptr;
        buffer.ResetClip();
    };
    const bool direct = PaintsDirectly();
    // A paint already running does not let another start: only this
    // document's own paint clip region is given up. (The running paint's
    // clip rectangle and region stay as they are.)
    if (PaintingDoc) {
        if (PaintingDoc != this && PaintClipRegion) {
            DeleteObject(PaintClipRegion);
            PaintClipRegion = nullptr;
        }
        return;
    }
    // A document without a window has nothing to show, unless it paints
    // straight into a device context.
    if (!Form && !(direct && dc)) {
        closing();
        return;
    }

    // A window that shows nothing (not sized yet, minimised) is not painted.
    const TRect view = ViewArea();
    if (!direct && (view.Right <= view.Left || view.Bottom <= view.Top)) {
        closing();
        return;
    }

    // 1-2.
    const auto started = std::chrono::steady_clock::now();
    FinishTypedCharAnimation();
    PaintingDoc = this;
    SecondPaintRequested = false;
    if (IsSpotlightOn()) SpotlightRect(SpotlightRange);
    SpotlightCutToPage = false;
    // 3.
    for (HRGN& region : HighlightRegions) region = CreateRectRgn(0, 0, 0, 0);
    SelectedShapeRegion = nullptr;
    CurrentHighlightLayer = 0;

    // 4. The clip rectangle: the window's paint area within the view.
    if (!direct) buffer.Grow(view.Right, view.Bottom);
    const bool spotlight = !direct && IsSpotlightOn() && !SameRange(SpotlightRange, TDocRange{});
    TRect clip = buffer.ClipRect();
    if (spotlight)
        clip = {clip.Left - kBlurReach, clip.Top - kBlurReach, clip.Right + kBlurReach, clip.Bottom + kBlurReach};
    if (!direct || Form) clip = Intersection(clip, view);
    if (IsEmpty(clip)) clip = {};
    buffer.SetClipRect(clip);
    if (!direct) clip = buffer.ClipRect();
    if (!PaintClipRegion) PaintClipRegion = CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom);

    // 5.
    const auto selectPalette = [this] {
        if (PrintPreview)
            ColorManager().UsePreviewPalette();
        else
            ColorManager().UseDocumentPalette();
    };
    selectPalette();
    // The view options of the mode, while the pages paint: a document in a
    // window shows the guides that the view's flags ask for, print preview
    // none. Painting outside the view keeps the options it had.
    const uint32_t options = PaintOptions;
    if (Form && !direct) PaintOptions = ViewPaintOptions(PrintPreview != 0);

    // 6. The background.
    const bool full = !changed || spotlight;
    const bool draft = ViewMode != kViewPrintLayout;
    const bool pagesOneByOne = !draft && !RenderingPreview;
    HDC target = direct ? dc : ServiceDC();
    // Pages one by one on the desk in the back buffer: the desk is filled
    // once the pages are painted, around them, so that no pixel is filled
    // twice.
    const bool deskAround = !changed && pagesOneByOne && !direct;
    std::vector<TRect> framedPages;
    if (full && !deskAround) FillArea(target, direct, clip, pagesOneByOne ? kPalInterpageSpace : kPalPageBackground);
    if (changed) ChangedRegion = CreateRectRgn(0, 0, 0, 0);

    // 7.
    const bool caretWasShown = Form && Form->CaretShown;
    if (Form) {
        if (caretWasShown) Form->ShowSystemCaret(false);
        Form->ClearFeedback();
    }

    const int32_t pageCount = Pages.Count;
    HDC windowDC = direct ? nullptr : dc;
    bool ownWindowDC = false;
    {
        // 8.
        const TStateFlag noCaretRefresh(*this, kStateCaretRefresh, false);
        // 9-10.
        const int32_t first = std::max(FirstVisiblePage(), 0);
        int32_t last = LastVisiblePage();
        bool started = false;
        for (int32_t p = first; p <= last; ++p) {
            if (p >= Pages.Count) {
                if (PaginationComplete) break;
                Paginate(Pages.Count, last);
                last = LastVisiblePage();
                if (p >= Pages.Count) break;
            }
            if (!started) {
                started = true;
                if (!windowDC && !direct && Form) {
                    windowDC = Form->GetPaintDC();
                    ownWindowDC = windowDC != nullptr;
                }
                SelectClipRgn(target, PaintClipRegion);
            }
            const TRect r =
                    Shifted(PageAt(p)->DeviceBounds, int64_t(view.Left) - Scroll.X, int64_t(view.Top) - Scroll.Y);
            if (!Meets(r, clip) && !(RenderingPreview || direct)) continue;
            PaintPage(p, target, r.Left, r.Top, changed, pagesOneByOne);
            if (!draft && !RenderingPreview && full) FramePage(target, r);
            if (deskAround) {
                const int32_t w = UILineWidth;
                framedPages.push_back({r.Left - w, r.Top - w, r.Right + w, r.Bottom + w});
            }
        }
        if (deskAround) FillAround(clip, framedPages, PaletteColor(kPalInterpageSpace));

        // 11. The effects over the painted pages.
        if (!direct) {
            if (spotlight) ApplySpotlight();
            DrawHighlights();
            if (SelectedShapes.Count == 1 && ActiveShape && SelectedShapes.Item(0) == ActiveShape && !PrintPreview)
                DrawWrapPointsOverlay();
        }

        // 12. To the window.
        if (!direct && !SecondPaintRequested && windowDC) {
            if (changed) {
                CopyChangedArea(windowDC);
            } else if (!IsEmpty(clip)) {
                // A paint area of several rectangles copies only those: the
                // text beside them was not drawn.
                std::vector<TRect> rects;
                RECT box{};
                if (GetRgnBox(PaintClipRegion, &box) == COMPLEXREGION) RegionRects(PaintClipRegion, rects);
                if (rects.empty()) rects.push_back(clip);
                for (const TRect& rect : rects)
                    if (const TRect r = Intersection(rect, clip); !IsEmpty(r))
                        BitBlt(windowDC, r.Left, r.Top, r.Width(), r.Height(), ServiceDC(), r.Left, r.Top, SRCCOPY);
            }
        }
        if (ChangedRegion) DeleteObject(ChangedRegion);
        ChangedRegion = nullptr;
    }
    // 13.
    SelectClipRgn(target, nullptr);
    if (ownWindowDC) Form->ReleasePaintDC(windowDC);

    // 14.
    if (!SecondPaintRequested) {
        selectPalette();
        if (Form && Form->HasFocus && caretWasShown) Form->ShowSystemCaret(true);
        if (Pages.Count != pageCount) RequestUiRefresh();
    }
    // 15.
    if (!direct) {
        RECT box{};
        HighlightLayer3Shown = HighlightRegions[3] && GetRgnBox(HighlightRegions[3], &box) > NULLREGION;
    }
    // 16.
    for (HRGN& region : HighlightRegions) {
        if (region) DeleteObject(region);
        region = nullptr;
    }
    if (SelectedShapeRegion) DeleteObject(SelectedShapeRegion);
    SelectedShapeRegion = nullptr;
    PaintOptions = options;
    PaintingDoc = nullptr;
    ViewTimes().PaintNanos +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    // 17.
    closing();
    // 18.
    if (SecondPaintRequested) {
        SecondPaintRequested = false;
        Paint(nullptr, nullptr);
        if (Form) Form->UpdateCaret();
    }
}

void TDoc::CopyChangedArea(HDC dc) {
    std::vector<TRect> rects;
    RegionRects(ChangedRegion, rects);
    for (const TRect& r : rects) BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), ServiceDC(), r.Left, r.Top, SRCCOPY);
}

void TDoc::DrawHighlights() {
    GdiFlush();
    const COLORREF colour = PaletteColor(kPalSelection);
    // The selected instance shows as the selection alone.
    if (HighlightRegions[kInstanceLayer] && HighlightRegions[0])
        CombineRgn(HighlightRegions[kInstanceLayer], HighlightRegions[kInstanceLayer], HighlightRegions[0], RGN_DIFF);
    for (int32_t layer = 0; layer <= kInstanceLayer; ++layer) {
        if (!HighlightRegions[layer]) continue;
        RecolourRegion(HighlightRegions[layer], layer, colour, Scroll);
        if (layer != 0) continue;
        if (SelectedShapeRegion) RecolourRegion(SelectedShapeRegion, 0, colour, Scroll);
        if (FlashStep == 3 || FlashStep == 5)
            FrameRgn(ServiceDC(), HighlightRegions[0], ActivePalette->Entries[kPalRulerNewTab].GetBrush(), 2, 2);
    }
}

void TDoc::DrawWrapPointsOverlay() {
    if (!ActiveShape) return;
    const std::vector<TPoint> points = ActiveShape->WrapPointsToView();
    if (points.empty()) return;
    const TRect view = ViewArea();
    const int32_t dx = view.Left - Scroll.X;
    const int32_t dy = view.Top - Scroll.Y;
    HDC dc = ServiceDC();
    std::vector<POINT> line;
    line.reserve(points.size());
    for (const TPoint& p : points) line.push_back({p.X + dx, p.Y + dy});
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, line.data(), int(line.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
    if (points.size() < 2) return;
    GdiFlush();
    const int32_t s = Form ? Form->ScaleUI(kWrapHandleSize) : kWrapHandleSize;
    const int32_t rings = std::max(1, MulDiv(s, 1, kWrapHandleSize));
    TServiceBitmap& buffer = ServiceBitmap();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        TRect box{line[i].x - s / 2, line[i].y - s / 2, line[i].x - s / 2 + s, line[i].y - s / 2 + s};
        for (int32_t k = 0; k < rings; ++k) {
            buffer.FrameRect(box, PaletteColor(kPalPageBackground));
            box = {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1};
        }
        buffer.FillRect(box, PaletteColor(kPalAutoText));
    }
}

void TDoc::ApplySpotlight() {
    const uint16_t options = ViewOptions.Spotlight;
    const bool recentre = State(kStateSpotlightUpdate);
    if (!(options & kSpotlightEffects) && !recentre) return;

    // 1. The lines of the range's ends.
    const TLine* startLine = LineOfPos(*this, SpotlightRange.Start);
    const TLine* endLine = LineOfPos(*this, SpotlightRange.End);
    if (!startLine || !endLine) return;

    // 2. Ends on different pages: the caret's paragraph on the caret's
    // page, in paragraph mode; else no spotlight.
    const bool print = ViewMode == kViewPrintLayout;
    if (print && PageOfLine(startLine) != PageOfLine(endLine)) {
        if (!(options & kSpotlightParagraph) || SpotlightRange.Start.Par != SpotlightRange.End.Par) return;
        TDocPos at = Caret;
        if (HasSelection()) {
            TDocRange extent;
            Selection->GetExtent(extent);
            const TLine* a = LineOfPos(*this, extent.Start);
            const TLine* b = LineOfPos(*this, extent.End);
            if (!a || !b || PageOfLine(a) != PageOfLine(b)) return;
            at = extent.End;
        }
        const TLine* caretLine = LineOfPos(*this, at);
        if (!caretLine || !caretLine->Par) return;
        const TPage* page = PageOfLine(caretLine);
        const TPar& par = *caretLine->Par;
        startLine = endLine = caretLine;
        for (int32_t i = caretLine->Index - 1; i >= 0; --i) {
            const TLine* l = par.LineAt(i);
            if (!l || !l->Box || PageOfLine(l) != page) break;
            startLine = l;
        }
        for (int32_t i = caretLine->Index + 1; i < par.LineCount(); ++i) {
            const TLine* l = par.LineAt(i);
            if (!l || !l->Box || PageOfLine(l) != page) break;
            endLine = l;
        }
        SpotlightCutToPage = true;
    }

    // 3.
    int32_t level = 0;
    if (options & kSpotlightDimHeavy)
        level = 4;
    else if (options & kSpotlightDimStrong)
        level = 3;
    else if (options & kSpotlightDimModerate)
        level = 2;
    else if (options & kSpotlightDimLight)
        level = 1;

    // 4. The rectangle, view pixels, inclusive.
    const TRect startRect = LineViewRect(*this, *startLine);
    const TRect endRect = LineViewRect(*this, *endLine);
    TRect spot{0, startRect.Top - 1, 0, endRect.Bottom};
    const TBox* startBox = BoxOf(*startLine);
    const TBox* endBox = BoxOf(*endLine);
    const TBox* startTable = TableOf(startBox);
    const TBox* endTable = TableOf(endBox);
    const TRect viewRect = ViewRect();
    if ((startTable || endTable) && startTable != endTable) {
        spot.Left = viewRect.Left;
        spot.Right = viewRect.Right - 1;
    } else if (print || startTable) {
        const TBox* area = SpotlightArea(startBox);
        const TPoint origin = area->PointToDoc(0, 0);
        spot.Left = origin.X - 1;
        spot.Right = origin.X + area->DeviceBounds.Width();
    } else {
        spot.Left = 0;
        spot.Right = viewRect.Width() - 1;
    }
    // A table row's end mark: to the bottom of the row's box.
    if (endTable && endBox->Parent && endLine->IsLastOfPar() && IsTablePar(*this, endLine->Par->Index()) &&
        endBox->Kind == kKindCellBox) {
        const TPoint o = endBox->PointToDoc(0, 0);
        spot.Bottom = std::max(spot.Bottom, o.Y + endBox->DeviceBounds.Height() - 1);
    }

    // 5. The minimum height, centred on the lines.
    const int32_t minHeight = ViewOptions.SpotlightH;
    const int32_t height = spot.Bottom - spot.Top;
    if (minHeight > 0 && minHeight > height) {
        const int32_t grow = minHeight - height;
        spot.Top -= grow / 2;
        spot.Bottom = spot.Top + minHeight;
    }

    // 6. Recentring.
    if (recentre) {
        StateFlags[kStateSpotlightUpdate] = 0;
        if (options & kSpotlightCentre) {
            const int32_t viewHeight = Form ? Form->ClientHeight : 0;
            const int32_t top = spot.Top - Scroll.Y;
            const int32_t bottom = spot.Bottom - Scroll.Y;
            const int32_t y = Scroll.Y - (viewHeight - bottom - top) / 2;
            if (ClampScroll({Scroll.X, y}) != Scroll) {
                const TStateFlag storeOnly(*this, kStateScrollStoreOnly);
                ScrollTo({Scroll.X, y});
                SecondPaintRequested = true;
                return;
            }
        }
    }
    if (!(options & kSpotlightEffects)) return;

    // 7. Dim (and blur) every pixel of the clip rectangle outside it.
    const TRect view = ViewArea();
    const int32_t dx = view.Left - Scroll.X;
    const int32_t dy = view.Top - Scroll.Y;
    spot = {spot.Left + dx, spot.Top + dy, spot.Right + dx, spot.Bottom + dy};
    GdiFlush();
    TServiceBitmap& buffer = ServiceBitmap();
    if (!buffer.Bits) return;
    TRect area = buffer.ClipRect();
    if (ChangedRegion) {
        RECT box{};
        if (GetRgnBox(ChangedRegion, &box) != NULLREGION)
            area = Intersection(area, TRect{box.left, box.top, box.right, box.bottom});
    }
    if (IsEmpty(area)) return;
    const bool blur = options & kSpotlightBlur;
    const int32_t factor = 6 - level;
    const int32_t width = area.Width();
    std::vector<int32_t> sums(size_t(width) + 2 * kBlurReach);
    for (int32_t y = area.Bottom - 1; y >= area.Top; --y) {
        uint32_t* row = buffer.Bits + size_t(y) * size_t(buffer.Width);
        const bool rowOutside = y < spot.Top || y > spot.Bottom;
        if (blur) {
            // The unmodified sums of the row, white beyond its left edge and
            // in the last columns' look-ahead.
            for (int32_t i = 0; i < kBlurReach; ++i) sums[size_t(i)] = 765;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = row[area.Left + x];
                sums[size_t(x + kBlurReach)] = int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF);
            }
            for (int32_t i = 0; i < kBlurReach; ++i) sums[size_t(width + kBlurReach + i)] = 765;
        }
        int32_t running = 0;
        if (blur)
            for (int32_t i = 0; i < 2 * kBlurReach + 1; ++i) running += sums[size_t(i)];
        for (int32_t x = area.Left; x < area.Right; ++x) {
            const int32_t k = x - area.Left;
            if (blur && k > 0) running += sums[size_t(k + 2 * kBlurReach)] - sums[size_t(k - 1)];
            if (!rowOutside && x >= spot.Left && x <= spot.Right) continue;
            int32_t v;
            if (blur) {
                v = running * factor / 198;
            } else {
                const uint32_t p = row[x];
                v = factor * (int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF)) / 18;
            }
            v = std::clamp(v, 0, 255);
            row[x] = (row[x] & 0xFF000000u) | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
        }
    }
}

}  // namespace vlx
