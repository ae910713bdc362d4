// The caret in the view and the view following the caret: where the caret
// stands in view pixels, its shape, the window's caret, scrolling the
// caret, a rectangle or the selection into sight, and whether a range is
// visible. Every request is also counted in ViewRequests, which the tests of
// the editing code read. Also here: "Show more selections" (scrolling the
// selections into sight) and the alternate selections of the highlight
// painter (document_selection_state.h).

#include <algorithm>
#include <utility>
#include <vector>

#include "document/active_document.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/typing.h"
#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "graphics/font_manager.h"
#include "platform/kernel/clock.h"

namespace vlx {

std::function<void()> UiRefreshHook;

namespace {

// Room kept left and right of the caret, and above and below it, when it
// is scrolled into view.
constexpr int32_t kCaretMarginX = 14;
constexpr int32_t kCaretMarginY = 2;
// Room kept below the caret line when scrolling as little as needed.
constexpr int32_t kCaretScrollMargin = 4;

// The caret's line and its box, when laid out.
const TLine* CaretLine(const TDoc& doc) {
    if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.Pars.Count) return nullptr;
    const TPar& par = *doc.Par(doc.Caret.Par);
    if (!(par.Flags & kParLaidOut) || par.LineCount() == 0) return nullptr;
    const int32_t i = std::clamp(doc.Caret.Line, 0, par.LineCount() - 1);
    const TLine* line = par.LineAt(i);
    return line && line->Box ? line : nullptr;
}

const TBox& BoxOf(const TLine& line) { return *static_cast<const TBox*>(line.Box); }

// The view y of a line's top.
int32_t LineTopInView(const TDoc& doc, const TLine& line) {
    const TBox& box = BoxOf(line);
    return box.PointToDoc(0, box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top)).Y;
}

// The line's ascent at the zoom, pixels.
int32_t ZoomedAscent(const TDoc& doc, const TLine& line) { return MulDiv(line.Ascent, doc.Zoom, 1600); }

int32_t ViewWidth(const TDoc& doc) { return doc.Form ? std::max(doc.Form->ClientWidth, 0) : 0; }
int32_t ViewHeight(const TDoc& doc) { return doc.Form ? std::max(doc.Form->ClientHeight, 0) : 0; }

bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

}  // namespace

// ---- the caret ----

TRect TDoc::CaretRect() const {
    return {CaretPoint.X - kCaretMarginX, CaretPoint.Y - kCaretMarginY,
            CaretPoint.X - kCaretMarginX + CaretShape.Width + 2 * kCaretMarginX,
            CaretPoint.Y - kCaretMarginY + CaretShape.Height + 2 * kCaretMarginY};
}

bool TDoc::IsCaretVisible() const { return Inside(CaretRect(), ViewRect()); }

bool TDoc::CaretLinePlace(TCaretLinePlace& place) {
    const TLine* line = CaretLine(*this);
    TPage* page = line ? PageOfLine(line) : nullptr;
    if (!page) return false;
    const int32_t ordinal = page->LineOrdinal(*line);
    if (ordinal < 0) return false;
    const TBox& box = BoxOf(*line);
    place.Page = page->Index;
    place.OnPage = ordinal + 1;
    place.FromFirstPage = place.OnPage;
    // Header and footer lines are counted on their page alone.
    if (box.Story != kStoryHeaderFooter && page->Index >= 0 && page->Index < Pages.Count && PageAt(page->Index) == page)
        place.FromFirstPage += LinesBeforePage(page->Index);
    place.Top = box.PointToPage({0, box.Insets.Top + line->Top}).Y;
    place.Column = std::max(Caret.Offset - line->First, 0) + 1;
    return true;
}

void TDoc::UpdateCaretShape() {
    ++ViewRequests.CaretUpdates;
    // The caret is drawn only in a window.
    if (!Form || Caret.Par < 0 || Caret.Par >= Pars.Count) return;
    if (HasSelection())
        CharFormatAt(Caret, CaretFormat);
    else
        CaretFormat = CurCharFormat;
    SelectMeasuringFont(CaretFormat, 0);
    const TSharedFont* font = FontManager().CurrentFont();
    CaretAscent = font ? font->Ascent() : 0;
    CaretDescent = font ? font->Descent : 0;
    uint32_t flags = (Form->HasFocus || IsActiveDocument()) ? kCursorDraw : 0;
    if (TypingWindowState.Overtype) flags |= kCursorOverwrite;
    DrawTextCursor(this, CaretShapeOptionsFromSettings(), CaretFormat, flags, CaretShape);
}

void TDoc::ComputeCaretPos() {
    const TLine* line = CaretLine(*this);
    if (!line) return;
    const TBox& box = BoxOf(*line);
    const TPoint origin = box.PointToDoc(0, 0);
    // 1. Across: the boundary before the caret's character.
    CaretPoint.X = line->DeviceX(Caret.Offset - line->First) + origin.X + box.DeviceInsets.Left - CaretShape.OffsetX;
    // 2. The baseline, as line painting places it.
    TLinePaintState state;
    const int32_t baseline = LineTopInView(*this, *line) + line->BaselineY(state, false);
    // 3. The caret's font on it.
    int32_t a = CaretAscent;
    int32_t d = CaretDescent;
    const int32_t smallCaps = CaretFormat[kCharSmallCaps];
    if (smallCaps != 0 && smallCaps != kUndefined32) {
        a = MulDiv(a, 100, 80);
        d = MulDiv(d, 100, 80);
    }
    int32_t y;
    switch (CaretFormat[kCharVerticalScript]) {
        case 1: y = baseline - MulDiv(a, 100, 65); break;
        case 2: y = baseline + MulDiv(d, 100, 65) - a - d; break;
        default: y = baseline - a; break;
    }
    // 4. Raised or lowered text.
    const int32_t offset = CaretFormat[kCharVerticalOffset];
    if (offset != kUndefined32) y -= TwipsToPixelsY(std::clamp(offset, -(1 << 20), 1 << 20) * 20);
    CaretPoint.Y = y - CaretShape.OffsetY;
}

void TDoc::SetSystemCaretPos() {
    if (!Form) return;
    const TRect view = ViewArea();
    Form->SetSystemCaretPos({view.Left + CaretPoint.X - Scroll.X, view.Top + CaretPoint.Y - Scroll.Y});
}

void TDoc::InvertCaret() {
    if (!Form) return;
    HDC dc = Form->GetPaintDC();
    if (!dc) return;
    const TCaretBitmap& bitmap = CaretBitmap();
    if (bitmap.Handle) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap.Handle);
        const TRect view = ViewArea();
        BitBlt(dc, view.Left + CaretPoint.X - Scroll.X, view.Top + CaretPoint.Y - Scroll.Y, CaretShape.Width,
               CaretShape.Height, source, 0, 0, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
    }
    Form->ReleasePaintDC(dc);
}

int32_t TDoc::CaretPlacementMode() const {
    // Documents that are not shown in a window of their own scroll as
    // little as needed.
    if (PaintsDirectly() || PrintPreview || !Form) return 3;
    return std::clamp(EditOptions.PrefCurPos, 0, 3);
}

// ---- scrolling ----

int32_t TDoc::ScrollCaretIntoView(int32_t mode) {
    ++ViewRequests.CaretScrolls;
    ViewRequests.LastCaretScrollMode = mode;
    const int32_t m = CaretPlacementMode();
    // 1. (Also not while the caret is placed without scrolling.)
    if (!Form || IsDragInProgress() || State(kStateCaretScrollOff)) return m;
    if (SpotlightCentring()) {
        SpotlightTime = GetTickCount();
        return m;
    }
    const int32_t viewHeight = ViewHeight(*this);
    // 2-3. (The caret point is brought up to date first: edits move the
    // caret's line without placing the caret again.)
    ComputeCaretPos();
    TRect r = CaretRect();
    const TLine* line = CaretLine(*this);
    if (m != 3) {
        if (line) {
            r.Top = LineTopInView(*this, *line);
            r.Bottom = r.Top + line->DeviceHeight();
        }
    } else {
        switch (mode) {
            case 4: {
                const int32_t top = 3 * r.Top - 2 * r.Bottom;
                r.Bottom = 3 * r.Bottom - 2 * r.Top;
                r.Top = top;
                break;
            }
            case 5:
            case 6: {
                const int32_t e = std::min(viewHeight + r.Top - r.Bottom, 6 * (r.Bottom - r.Top));
                if (mode == 5)
                    r.Top -= e;
                else
                    r.Bottom += e;
                break;
            }
            case 7: r.Top = r.Bottom - viewHeight; break;
            default: r.Bottom += Form->ScaleUI(kCaretScrollMargin); break;
        }
        const int32_t ascent = line ? ZoomedAscent(*this, *line) : CaretShape.Height;
        r.Top = std::min(r.Top, r.Bottom - std::min(viewHeight * 9 / 10, ascent * 11 / 10));
    }
    // 4. At a paragraph's start the list number or bullet before it comes
    // into view too.
    if (line && Caret.Offset == 0 && line->CarriesListLabel())
        r.Left -= std::min(ViewWidth(*this) * 9 / 10, line->ListLabelDeviceWidth());
    // 6.
    if (m == 3 && (mode == 0 || mode > 2) && Inside(r, ViewRect())) return m;
    // 7.
    ScrollRectIntoView(r, mode, false);
    return m;
}

void TDoc::ScrollRectIntoView(TRect r, int32_t mode, bool /*bar*/) {
    // 1.
    if (!Form || SpotlightCentring()) return;
    // 2.
    int32_t x = Scroll.X;
    int32_t y = Scroll.Y;
    const TRect v = ViewRect();
    const int32_t viewHeight = ViewHeight(*this);
    const int32_t viewWidth = ViewWidth(*this);
    const int32_t h = r.Height();
    const int32_t m = CaretPlacementMode();
    // 3.
    switch (m) {
        case 0:
            r.Top -= viewHeight / 10;
            r.Bottom = r.Top + viewHeight;
            break;
        case 1:
            r.Top += h / 2 - viewHeight / 2;
            r.Bottom = r.Top + viewHeight;
            break;
        case 2:
            r.Bottom += viewHeight / 10;
            r.Top = r.Bottom - viewHeight;
            break;
        default: break;
    }
    // 4.
    const bool pageWidths = ZoomMode == kZoomPageWidth;
    if (r.Left < v.Left) {
        x = r.Left;
        if (mode == 3 && !pageWidths) x -= viewWidth * 20 / 100;
    } else if (r.Right > v.Right) {
        if (r.Width() < viewWidth) {
            x += r.Right - v.Right;
            if (mode == 3 && !pageWidths) x += viewWidth * 20 / 100;
        } else {
            x = r.Left;
        }
    }
    // 6. (The full-screen bar of step 5 belongs to the main window, which
    // has none here.)
    if (r.Top < v.Top) {
        y = r.Top;
    } else if (m == 3 && (mode == 1 || mode == 2)) {
        const int32_t e = mode == 1 ? viewHeight * 50 / 100 : std::max(viewHeight * 5 / 100, h);
        if (v.Top + e < r.Bottom) y += r.Bottom - (v.Top + e);
        y = std::max(y, v.Top);
    } else if (r.Bottom > v.Bottom) {
        if (h < viewHeight)
            y += r.Bottom - v.Bottom;
        else
            y = r.Top;
    }
    // 8.
    x = std::min(x, Extent.X - viewWidth);
    y = std::max(0, std::min(y, Extent.Y - viewHeight));
    ScrollTo({x, y});
}

void TDoc::ScrollSelectionIntoView() {
    const TStateFlag storeOnly(*this, kStateScrollStoreOnly);
    const uint8_t spotlight = Spotlight;
    Spotlight = 0;
    if (Selection && Selection->Count() == 1) {
        const TDocRange range = Selection->Ranges()[0];
        const TDocPos caret = Caret;
        PlaceCaretAtPos(range.End, kCaretNoDisplay);
        UpdateCaretShape();
        ComputeCaretPos();
        ScrollCaretIntoView(7);
        const TPoint atEnd = Scroll;
        PlaceCaretAtPosNextLine(range.Start, kCaretNoDisplay);
        ComputeCaretPos();
        ScrollCaretIntoView(2);
        const TPoint atStart = Scroll;
        ScrollTo({(atEnd.X + atStart.X) / 2, (atEnd.Y + atStart.Y) / 2});
        // The caret goes back where the selection has it.
        Caret = caret;
        ComputeCaretPos();
    } else {
        ScrollCaretIntoView(1);
    }
    Spotlight = spotlight;
}

bool TDoc::IsRangeVisible(const TDocRange& range) {
    // Without a window every range counts as shown.
    if (!Form) return true;
    while (LastVisiblePage() >= Pages.Count && !PaginationComplete) {
        const int32_t count = Pages.Count;
        Paginate(Pages.Count, LastVisiblePage());
        if (Pages.Count == count) break;
    }
    const TRect v = ViewRect();
    const int32_t first = std::max(FirstVisiblePage(), 0);
    const int32_t last = std::min(LastVisiblePage(), Pages.Count - 1);
    const auto visibleIn = [&](const TBox& box, auto&& self) -> bool {
        for (int32_t k = box.ChildCount() - 1; k >= 0; --k)
            if (self(*box.Child(k), self)) return true;
        for (int32_t i = box.Lines.Count - 1; i >= 0; --i) {
            const TLine* line = box.LineAt(i);
            if (!line || !line->Par) continue;
            const int32_t par = line->Par->Index();
            if (par < range.Start.Par || par > range.End.Par) continue;
            const int32_t from = par == range.Start.Par ? std::max(range.Start.Offset, line->First) : line->First;
            const int32_t to = par == range.End.Par ? std::min(range.End.Offset, line->First + line->Count)
                                                    : line->First + line->Count;
            if (from > to || (from == to && !(from == range.Start.Offset && par == range.Start.Par))) continue;
            const TPoint origin = box.PointToDoc(0, box.DeviceInsets.Top + TwipsToPixelsY(line->Top));
            const int32_t left = origin.X + box.DeviceInsets.Left;
            TRect r{left + line->DeviceX(from - line->First), origin.Y, left + line->DeviceX(to - line->First),
                    origin.Y + line->DeviceHeight()};
            const int32_t dx = std::min(10, r.Width() / 5);
            const int32_t dy = r.Height() / 5;
            r = {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy};
            return r.Left <= v.Right && r.Right >= v.Left && r.Top < v.Bottom && r.Bottom > v.Top;
        }
        return false;
    };
    for (int32_t p = first; p <= last; ++p)
        if (visibleIn(*PageAt(p), visibleIn)) return true;
    return false;
}

TDocPos TDoc::ParEndPos(int32_t i) const {
    TDocPos pos;
    MakeDocPos(i, ParLength(i), pos);
    return pos;
}

bool TDoc::PrevCharPos(TDocPos& pos) const {
    if (pos.Offset > 0) {
        --pos.Offset;
        return true;
    }
    if (pos.Par <= 0 || pos.Par > Pars.Count) return false;
    MakeDocPos(pos.Par - 1, std::max(ParLength(pos.Par - 1) - 1, 0), pos);
    return true;
}

void TDoc::Relayout() {
    if (Form) Form->SendCancelMode();
    // Header and footer editing ends: its page is built anew.
    if (HeaderFooterText) LeaveHeaderFooterMode(TDocPos{kUndefined32, 0, 0, 0});
    DiscardLines();
    ClearPages();
    if (Pars.Count == 0) return;
    TDocPos at = Caret;
    PaginateToPos(at, at.Line);
    {
        const TStateFlag storeOnly(*this, kStateScrollStoreOnly);
        PlaceCaret(at, 0);
    }
    InvalidateSpotlight();
    Repaint();
}

void TDoc::RequestUiRefresh() {
    ++ViewRequests.UiRefreshes;
    if (UiRefreshHook) UiRefreshHook();
}

// ---- showing more selections and the highlight slots ----

namespace {

// A selected floating shape's rectangle in view pixels; empty when it is
// in line or not placed on a page.
TRect ShapeViewRect(const TShape& shape) {
    if (shape.Props.WrapType == kWrapInLine || !shape.Page) return TRect{};
    const TPoint origin = shape.Page->DocOrigin();
    return Shifted(shape.DeviceRect(), origin.X, origin.Y);
}

}  // namespace

void TDoc::ShowMoreSelections() {
    TStateFlag keepShapes(*this, kStateKeepSelectedShapes);
    PaginateToEnd();
    const TDocPos saved = Caret;
    const TRect view = ViewRect();
    const auto bringIntoView = [&](const TDocPos& start, const TRect* shape) {
        if (shape) {
            ScrollRectIntoView(*shape, 0, false);
        } else {
            TStateFlag intoView(*this, kStateScrollStoreOnly);
            PlaceCaret(start, kCaretNoDisplay);
            ScrollCaretIntoView(0);
        }
        StateFlags[kStateSpotlightUpdate] = 0;
        Repaint();
    };
    // Where a range starts: the view y of the top of the line that holds
    // its start.
    const auto topOf = [&](TDocPos pos) {
        PaginateToPos(pos, 0);
        const TPar& par = *Par(pos.Par);
        if (pos.Line < 0 || pos.Line >= par.LineCount() || !par.LineAt(pos.Line)->Box) return INT32_MAX;
        const TLine& line = *par.LineAt(pos.Line);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        return box.PointToDoc(0, box.DeviceInsets.Top + TwipsToPixelsY(line.Top)).Y;
    };
    const auto scrollDown = [&] {
        const TPoint before = Scroll;
        ScrollTo({Scroll.X, Scroll.Y + MulDiv(view.Height(), 90, 100)});
        return Scroll != before;
    };

    // 1. Visible and hidden ranges and shapes.
    std::vector<TDocRange> hidden;
    bool partly = false;
    for (const TDocRange& r : Selection->Ranges()) {
        if (IsCollapsedRange(r)) continue;
        if (!IsRangeVisible(r)) {
            hidden.push_back(r);
            continue;
        }
        TDocPos last = r.End;
        if (PrevCharPos(last) && !IsRangeVisible(TDocRange{last, r.End})) partly = true;
    }
    std::vector<TRect> hiddenShapes;
    bool shapeBelow = false;
    for (int32_t i = 0; i < SelectedShapes.Count; ++i) {
        const TRect rect = ShapeViewRect(*SelectedShapes.Item(i));
        if (rect.Width() <= 0 || rect.Height() <= 0) continue;
        if (!Meets(rect, view))
            hiddenShapes.push_back(rect);
        else if (rect.Bottom > view.Bottom)
            shapeBelow = true;
    }

    // 2. A visible range or shape that goes on below the window.
    if ((partly || shapeBelow) && scrollDown()) {
        PlaceCaret(saved, kCaretNoDisplay);
        return;
    }

    // 3. The hidden range or shape that starts nearest below the window,
    // else (the search wraps) the topmost one.
    const TDocRange* range = nullptr;
    const TRect* shape = nullptr;
    int32_t best = 0;
    for (int32_t pass = 0; pass < 2 && !range && !shape; ++pass) {
        for (const TDocRange& r : hidden) {
            const int32_t top = topOf(r.Start);
            if (pass == 0 && top < view.Bottom) continue;
            if ((!range && !shape) || top < best) {
                best = top;
                range = &r;
                shape = nullptr;
            }
        }
        for (const TRect& rect : hiddenShapes) {
            if (pass == 0 && rect.Top < view.Bottom) continue;
            if ((!range && !shape) || rect.Top < best) {
                best = rect.Top;
                shape = &rect;
                range = nullptr;
            }
        }
    }
    // Everything at least partly in view: the range whose start lies above
    // the window, the topmost first.
    if (!range && !shape && hidden.empty() && hiddenShapes.empty()) {
        for (const TDocRange& r : Selection->Ranges()) {
            if (IsCollapsedRange(r)) continue;
            TDocPos next = r.Start;
            ++next.Offset;
            if (IsRangeVisible(TDocRange{r.Start, next})) continue;
            const int32_t top = topOf(r.Start);
            if (top < view.Top && (!range || top < best)) {
                best = top;
                range = &r;
            }
        }
    }
    if (range || shape) bringIntoView(range ? range->Start : saved, shape);
    PlaceCaret(saved, kCaretNoDisplay);
}

bool TDoc::SelectionSlotShown(int32_t slot) {
    bool shown = false;
    switch (slot) {
        case 0: return true;
        case 1: shown = RememberedRanges.Count > 0 && !State(kStateOffScreen) && !PrintPreview; break;
        case 2:
            shown = RememberedRangeMode == kRememberedRangeMode && !PrintPreview &&
                    SelectionSlots[1].Fragment->Count() != 1 && Selection->Count() == 1 && !SelectionPanelShowsDoc();
            break;
        case 3: shown = SelectionPanelShowsDoc(); break;
        default: throw Exception("There is no selection slot of that number.");
    }
    if (shown) SwapSelectionSlot(slot);
    return shown;
}

void TDoc::SwapSelectionSlot(int32_t slot) {
    if (slot < 1 || slot > 3) throw Exception("There is no selection slot of that number.");
    TSelectionSlot& s = SelectionSlots[slot - 1];
    if (slot == 2) {
        // Whether the slot is in is kept apart from its range: an empty
        // last range must swap back as well as any other.
        if (!s.SwappedIn) {
            // In: the remembered fragment without the range selected last.
            s.SwappedIn = true;
            s.Range = *Selection->GetRange(Selection->Count() - 1);
            TPooledFragment shown(CloneFragment(*s.Fragment));
            TPooledFragment last(FragmentFromRange(s.Range));
            shown->Subtract(*last);
            Selection->Assign(*shown);
        } else {
            // Out: the selection is that one range again.
            Selection->SetRange(0, 0, 0, 0);
            *Selection->GetRange(0) = s.Range;
            ClearRange(s.Range);
            s.SwappedIn = false;
        }
    } else {
        std::swap(s.Fragment, Selection);
    }
    StateFlags[kStateSlotSwapped] ^= 1;
}

}  // namespace vlx
