// Painting layout boxes and pages: a box and its descendants into the
// shared back buffer (the screen) or an output device (printing, previews,
// rendered images). Lines paint themselves (line_paint.cpp); here are what
// lies between them: cell shading, table borders and gridlines, note
// separators, column rules, and for a page its margins, guides, floating
// shapes behind and in front of the text, table handles, the header and
// footer labels and the anchor mark of a selected shape.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/layout/view_options.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "foundation/format.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"

namespace vlx {

namespace {

constexpr COLORREF kGridlineColor = 0x808080;
constexpr COLORREF kSeparatorColor = 0xC0C0C0;
constexpr COLORREF kHandleColor = 0x0000FF;  // red, made to contrast with the page
// Lines are painted when they come within this many pixels of the clip.
constexpr int32_t kLineClipSlack = 5;
// A partial repaint paints this many visual rows around a changed line.
constexpr int32_t kRowsAround = 4;
// The header and footer labels: points, the smaller size at low zooms, and
// their distance from the text area's edge in pixels.
constexpr int32_t kLabelPoints = 8;
constexpr int32_t kLabelMargin = 4;

TRect BoxRect(int32_t x, int32_t y, int32_t width, int32_t height) { return TRect{x, y, x + width, y + height}; }

void FrameArea(HDC dc, const TRect& r, COLORREF color) {
    FillRectOn(dc, {r.Left, r.Top, r.Right, r.Top + 1}, color);
    FillRectOn(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    FillRectOn(dc, {r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    FillRectOn(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

}  // namespace

uint32_t ViewPaintOptions(bool printed) {
    constexpr uint32_t guides = kPaintTableGridlines | kPaintTextBoundaries;
    return (PaintOptions & ~guides) | (printed ? 0 : uint32_t(ViewOptions.Flags) & guides);
}

namespace {

// The colour of automatic borders, rules and separators: the palette's
// text colour on the screen, black on paper.
COLORREF TextColour(const TDoc& doc) { return doc.PaintsDirectly() ? COLORREF(0) : PaletteColor(kPalAutoText); }

// The area the paint may touch: the back buffer's clip rectangle, or the
// device context's clip box.
TRect PaintableArea(HDC dc) {
    if (IsBackBufferDC(dc)) return ServiceBitmap().ClipRect();
    RECT box{};
    if (GetClipBox(dc, &box) == NULLREGION) return {};
    return TRect{box.left, box.top, box.right, box.bottom};
}

// The rectangle meets the area the paint may touch and, on the screen,
// the view's paint area when that is made of several rectangles: nothing
// is drawn beside them.
bool MeetsPaintArea(const TDoc& doc, HDC dc, const TRect& r) {
    if (!Meets(r, PaintableArea(dc))) return false;
    if (!doc.PaintClipRegion || !IsBackBufferDC(dc)) return true;
    const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
    return RectInRegion(doc.PaintClipRegion, &rect) != FALSE;
}

// Narrows the device context's clip region and, on the screen, the back
// buffer's clip rectangle to a rectangle for the scope.
class TNarrowedClip {
public:
    TNarrowedClip(HDC dc, const TRect& r) : DC(dc), Saved(SaveDC(dc)) {
        IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        if (IsBackBufferDC(dc)) {
            TServiceBitmap& buffer = ServiceBitmap();
            Kept = buffer.ClipRect();
            Narrowed = true;
            buffer.SetClipRect(Intersection(Kept, r));
        }
    }
    ~TNarrowedClip() {
        if (Narrowed) ServiceBitmap().SetClipRect(Kept);
        RestoreDC(DC, Saved);
    }
    TNarrowedClip(const TNarrowedClip&) = delete;
    TNarrowedClip& operator=(const TNarrowedClip&) = delete;

private:
    HDC DC;
    int Saved;
    TRect Kept;
    bool Narrowed = false;
};

// A partial repaint paints an area of the box (painted at x, y) again from
// bare paper with the page's shaded margins, as a whole repaint does, and the
// area joins what is copied to the window.
void RepaintFromPaper(TDoc& doc, HDC dc, const TBox& box, int32_t x, int32_t y, const TRect& r) {
    if (IsBackBufferDC(dc))
        ServiceBitmap().FillRect(r, PaletteColor(kPalPageBackground));
    else
        FillRectOn(dc, r, PaletteColor(kPalPageBackground));
    auto* page = static_cast<TPage*>(box.Kind == kKindPage ? const_cast<TBox*>(&box) : box.Page);
    if (page && !doc.PrintPreview && doc.ViewMode == kViewPrintLayout && !page->IsEmpty()) {
        const TPoint offset = box.DeviceOffsetToAncestor({0, 0}, page);
        const TNarrowedClip narrowed(dc, r);
        page->ShadeMargins(dc, x - offset.X, y - offset.Y);
    }
    doc.AddChangedRect(r);
}

TPage* PageOf(TBox& box) {
    TBox* root = box.Kind == kKindPage ? &box : box.Page;
    return root && root->Kind == kKindPage ? static_cast<TPage*>(root) : nullptr;
}

int32_t ParIndexOf(const TLine& line) { return line.Par ? line.Par->Index() : -1; }

// The line meets a range of the fragment (a caret range at its edges too).
bool LineMeetsFragment(const TDoc& doc, const TLine& line, const TCompoundFragment& fragment) {
    const int32_t par = ParIndexOf(line);
    if (par < 0) return false;
    for (const TDocRange& range : fragment.Ranges()) {
        if (par < range.Start.Par || par > range.End.Par) continue;
        int32_t start = 0;
        int32_t end = 0;
        RangeInPar(doc, range, par, start, end);
        if (start <= line.First + line.Count && end >= line.First) return true;
    }
    return false;
}

// A partial paint copies to the window only what the change touches: a
// table that holds none of it (nor repeats header rows that might) is left
// as it is.
bool TableMeetsFragment(const TBox& table, const TCompoundFragment& fragment) {
    if (!(table.Flags & kBoxTableFirstPart) && static_cast<const TTableBox&>(table).HeaderRows > 0) return true;
    int32_t first = INT32_MAX;
    int32_t last = -1;
    for (int32_t i = 0; i < table.ChildCount(); ++i) {
        const TBox* child = table.Child(i);
        if (child->Kind != kKindCellBox) return true;
        const auto& cell = static_cast<const TCellBox&>(*child);
        first = std::min({first, cell.Range.Start.Par, cell.RowRange.Start.Par});
        last = std::max({last, cell.Range.End.Par, cell.RowRange.End.Par});
    }
    if (last < 0) return true;
    for (const TDocRange& range : fragment.Ranges())
        if (range.Start.Par <= last && range.End.Par >= first) return true;
    return false;
}

// ---- header and footer labels ----

// ---- table borders ----

// One stretch of a grid line painted in one border. Device coordinates of
// the table box; To is exclusive.
struct TBorderSegment {
    uint8_t Kind = 0;   // 0 horizontal, 1 vertical
    int32_t Width = 0;  // device thickness
    TBorder Border;
    const TTableCell* Cell = nullptr;
    bool Gridline = false;
    int32_t Pos = 0;
    int32_t From = 0;
    int32_t To = 0;
};

// The segments of one grid line, sorted by start and not overlapping.
struct TBorderChain {
    uint8_t Kind = 0;
    int32_t Pos = 0;
    std::vector<TBorderSegment> Segments;
};

// Scratch shared by every table painted: kept between paints so that
// painting does not allocate once warm.
struct TBorderScratch {
    std::vector<TBorderChain> Chains;
    int32_t ChainCount = 0;
    std::vector<TBorderSegment> Merged;
    std::vector<TBorderSegment> Pieces;

    void Clear() {
        for (int32_t i = 0; i < ChainCount; ++i) Chains[size_t(i)].Segments.clear();
        ChainCount = 0;
        Merged.clear();
    }
    TBorderChain& ChainAt(uint8_t kind, int32_t pos) {
        for (int32_t i = ChainCount - 1; i >= 0; --i) {
            TBorderChain& chain = Chains[size_t(i)];
            if (chain.Kind == kind && chain.Pos == pos) return chain;
        }
        if (size_t(ChainCount) == Chains.size()) Chains.emplace_back();
        TBorderChain& chain = Chains[size_t(ChainCount++)];
        chain.Kind = kind;
        chain.Pos = pos;
        chain.Segments.clear();
        return chain;
    }
};

TBorderScratch& BorderScratch() {
    static TBorderScratch scratch;
    return scratch;
}

// a ranks above b in the border comparison.
bool Stronger(const TBorderSegment& a, const TBorderSegment& b) {
    return CompareCellBorders(a.Border, b.Border, a.Cell, b.Cell) > 0;
}

// Lays the segment onto its chain: stretches nobody covers yet take it; on
// covered stretches it replaces the segment there when it ranks higher.
void AddToChain(TBorderChain& chain, const TBorderSegment& add, std::vector<TBorderSegment>& pieces) {
    pieces.clear();
    int32_t at = add.From;  // the part of add not yet placed starts here
    auto piece = [&](const TBorderSegment& from, int32_t a, int32_t b) {
        if (a >= b) return;
        TBorderSegment s = from;
        s.From = a;
        s.To = b;
        pieces.push_back(s);
    };
    for (const TBorderSegment& old : chain.Segments) {
        if (old.To <= at || old.From >= add.To) {
            if (old.From >= add.To && at < add.To) {
                piece(add, at, add.To);
                at = add.To;
            }
            pieces.push_back(old);
            continue;
        }
        // old overlaps the rest of add.
        if (at < old.From) {
            piece(add, at, old.From);
            at = old.From;
        }
        const int32_t overlapEnd = std::min(old.To, add.To);
        const bool wins = Stronger(add, old);
        piece(old, old.From, at);
        piece(wins ? add : old, at, overlapEnd);
        piece(old, overlapEnd, old.To);
        at = overlapEnd;
    }
    if (at < add.To) piece(add, at, add.To);
    chain.Segments.swap(pieces);
}

// Paints one segment, t thick, clipped to the table box of the given
// device width and height (a segment above or left of the box moves in).
void PaintSegment(const TDoc& doc, HDC dc, int32_t x, int32_t y, const TBorderSegment& s, int32_t width,
                  int32_t height) {
    if (s.From >= s.To) return;
    const bool screen = !doc.PaintsDirectly();
    const int32_t t = std::max(s.Width, 1);
    TRect r;
    // A border centred on the table's outer edge would lose half its width
    // (all of it when one pixel wide) to the table's clip: it is moved inside.
    if (s.Kind == 0) {
        const int32_t top = std::clamp(s.Pos - t / 2, 0, std::max(height - t, 0));
        r = {std::max(s.From, 0), top, std::min(s.To, width), top + t};
    } else {
        const int32_t left = std::clamp(s.Pos - t / 2, 0, std::max(width - t, 0));
        r = {left, std::max(s.From, 0), left + t, std::min(s.To, height)};
    }
    if (IsEmpty(r)) return;
    r = Shifted(r, x, y);
    if (s.Gridline) {
        if (s.Kind == 0) {
            const int32_t mid = r.Top + t / 2;
            if (screen)
                PatternHLineOn(dc, r.Left, r.Right - 1, mid, kGridlineColor, kPatternWideDots);
            else
                DottedHLine(dc, r.Left, r.Right - 1, mid, kGridlineColor);
        } else {
            const int32_t mid = r.Left + t / 2;
            if (screen)
                PatternVLineOn(dc, mid, r.Top, r.Bottom - 1, kGridlineColor, kPatternWideDots);
            else
                DottedVLine(dc, mid, r.Top, r.Bottom - 1, kGridlineColor);
        }
        return;
    }
    if (s.Border.Style == kUndefined32 && !screen) {
        // A mixed border: a band of greys around the grid line.
        for (int32_t i = -4; i <= 4; ++i) {
            const int32_t v = 228 + 6 * std::abs(i);
            const COLORREF grey = COLORREF(v | v << 8 | v << 16);
            if (s.Kind == 0) {
                const int32_t row = s.Pos + y + i;
                FillRectOn(dc, {r.Left, row, r.Right, row + 1}, grey);
            } else {
                const int32_t column = s.Pos + x + i;
                FillRectOn(dc, {column, r.Top, column + 1, r.Bottom}, grey);
            }
        }
        return;
    }
    const int32_t color = s.Border.Color;
    const bool automatic = color == kAutoColor || color == kUndefined32 || (uint32_t(color) >> 24) != 0;
    FillRectOn(dc, r, automatic ? TextColour(doc) : COLORREF(color));
}

bool IsCellProper(const TBox& box) {
    return box.Kind == kKindCellBox && (box.Flags & kBoxCell) && !(box.Flags & (kBoxRowEnd | kBoxCoveredCell));
}

// The first part of a table, found from its first paragraph's first line.
TTableBox* FirstPartOf(const TDoc& doc, const TBox& table) {
    const int32_t par = table.Index;
    if (par < 0 || par >= doc.Pars.Count) return nullptr;
    const TPar& first = *doc.Par(par);
    if (first.LineCount() == 0) return nullptr;
    for (auto* box = static_cast<TBox*>(first.LineAt(0)->Box); box; box = box->Parent)
        if (box->Kind == kKindTableBox && box->Index == par && (box->Flags & kBoxTableFirstPart))
            return static_cast<TTableBox*>(box);
    return nullptr;
}

// ---- shapes ----

// The page's shapes in drawing order: header and footer shapes first, each
// group by z-order, equal values in placing order.
void SortedShapes(const TPage& page, std::vector<int32_t>& order) {
    order.clear();
    for (int32_t k = 0; k < page.Shapes.Count; ++k)
        if (page.Shapes.ItemAs<TShape>(k)) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const TShape& sa = *page.Shapes.ItemAs<TShape>(a);
        const TShape& sb = *page.Shapes.ItemAs<TShape>(b);
        const bool ha = sa.Layer == kShapeLayerHeaderFooter;
        const bool hb = sb.Layer == kShapeLayerHeaderFooter;
        if (ha != hb) return ha;
        return sa.Props.ZOrder < sb.Props.ZOrder;
    });
}

// The shape's device rectangle on the page: the page's own record of it
// when it has one, else the shape's.
TRect ShapeDeviceRect(const TDoc& doc, const TPage& page, int32_t k, int32_t x, int32_t y) {
    const TShape& shape = *page.Shapes.ItemAs<TShape>(k);
    const TRect& twips = size_t(k) < page.ShapeRects.size() ? page.ShapeRects[size_t(k)] : shape.Rect;
    return Shifted(doc.TwipsRectToPixels(twips), x, y);
}

bool ShapeAnchorInactive(const TDoc& doc, const TShape& shape) {
    const int32_t par = shape.AnchorPar ? shape.AnchorPar->Index() : -1;
    return par >= 0 && par < doc.Pars.Count && doc.IsParInactive(par);
}

void AddSelectedShapeStrip(TDoc& doc, const TRect& r) {
    TRect clipped = r;
    if (!ClipRectTo(clipped, ServiceBitmap().ClipRect())) return;
    if (!doc.SelectedShapeRegion) doc.SelectedShapeRegion = CreateRectRgn(0, 0, 0, 0);
    AddRectToRegion(clipped, doc.SelectedShapeRegion);
}

std::vector<int32_t>& ScratchIndexes() {
    static std::vector<int32_t> v;
    return v;
}

}  // namespace

// ---- a box and its children ----

void TBox::Paint(HDC dc, int32_t x, const TCompoundFragment* selection, int32_t y) {
    if (!Doc || !dc || (Flags & kBoxCoveredCell)) return;
    TDoc& doc = *Doc;
    const bool screen = !doc.PaintsDirectly();
    if (selection && selection->Count() == 0) selection = nullptr;
    TPage* page = PageOf(*this);
    const bool isPage = Kind == kKindPage;
    // A page not placed in a view (no window) gets its device rectangles.
    if (isPage && DeviceBounds.Width() <= 0) UpdateDeviceRects();

    // A header or footer shows this page's own text: it is laid out again
    // for the page (its fields take the page's values) and given back
    // afterwards. The one being edited keeps its lines on its own page.
    TField* relaid = nullptr;
    if (page && !selection && (this == page->HeaderBox || this == page->FooterBox)) {
        TField* field = this == page->HeaderBox ? page->HeaderField : page->FooterField;
        const bool editedHere = field && field == doc.HeaderFooterText && doc.HeaderFooterPage == page->Index;
        if (field && !editedHere) {
            const int32_t top = DeviceBounds.Top;
            page->RelayoutHeaderFooter(field);
            y += DeviceBounds.Top - top;
            relaid = field;
        }
    }

    // A header or footer laid out for the paint gives its lines back; the
    // text being edited goes back to the page where it is edited.
    const auto giveBack = [&] {
        if (!relaid) return;
        ReleaseChildren();
        if (relaid != doc.HeaderFooterText) return;
        const int32_t at = doc.HeaderFooterPage;
        TPage* edited = at >= 0 && at < doc.PageCount() ? doc.PageAt(at) : nullptr;
        if (edited && edited != page) edited->RelayoutHeaderFooter(relaid);
    };

    const TRect rect = BoxRect(x, y, DeviceBounds.Width(), DeviceBounds.Height());
    if (!MeetsPaintArea(doc, dc, rect) ||
        (selection && Kind == kKindTableBox && !TableMeetsFragment(*this, *selection))) {
        giveBack();
        return;
    }

    const uint32_t layers = doc.PaintLayers ? doc.PaintLayers : kPassAll;
    TRect clip = rect;
    bool partial = selection != nullptr;
    if (isPage) {
        if (Flags & kBoxRepeatsHeader) page->BorrowHeaderRowShapes();
        if (screen) {
            // Shapes anchored in wholly selected paragraphs show as
            // selected; a page with shapes is painted whole, as the text
            // between them starts from bare paper.
            for (int32_t k = 0; k < page->Shapes.Count; ++k) {
                auto* shape = page->Shapes.ItemAs<TShape>(k);
                if (!shape) continue;
                const int32_t anchor = shape->AnchorPar ? shape->AnchorPar->Index() : -1;
                if (anchor >= 0 && doc.HasSelection() && IsParSelectedWhole(doc, anchor))
                    shape->Flags |= kShapeSelected;
            }
            if (partial && page->Shapes.Count > 0) {
                RepaintFromPaper(doc, dc, *this, x, y, rect);
                selection = nullptr;
                partial = false;
            }
            // A partial paint shades the margins only where it paints again.
            if (!partial && !doc.PrintPreview && doc.ViewMode == kViewPrintLayout && !IsEmpty())
                page->ShadeMargins(dc, x, y);
        }
    }
    // A cell whose content the change meets is painted whole: a selected
    // cell shows over its whole area, beyond its lines.
    if (partial && Kind == kKindCellBox && !(Flags & kBoxRowEnd)) {
        const TDocRange& content = static_cast<const TCellBox&>(*this).Range;
        for (const TDocRange& changed : selection->Ranges()) {
            if (!IntersectRanges(nullptr, changed, content)) continue;
            RepaintFromPaper(doc, dc, *this, x, y, rect);
            selection = nullptr;
            partial = false;
            break;
        }
    }

    {
        TNarrowedClip narrowed(dc, clip);

        // ---- the children ----
        if (Kind == kKindCellBox && (layers & kPassBackground)) PaintCellBackground(dc, x, y);

        // A continued table that repeats header rows shows the first part's
        // header cells at its top for the paint.
        std::vector<TBox*> borrowed;
        int32_t borrowDX = 0;
        int32_t borrowDeviceDX = 0;
        if (Kind == kKindTableBox && !(Flags & kBoxTableFirstPart)) {
            const auto& table = static_cast<TTableBox&>(*this);
            TTableBox* first = table.HeaderRows > 0 ? FirstPartOf(doc, *this) : nullptr;
            // The first part's page may never have been placed in the view.
            if (first && first->Page && first->Page->DeviceBounds.Width() <= 0) first->Page->UpdateDeviceRects();
            if (first && first != this) {
                borrowDX = Insets.Left - first->Insets.Left;
                borrowDeviceDX = DeviceInsets.Left - first->DeviceInsets.Left;
                for (int32_t i = 0; i < first->ChildCount(); ++i) {
                    TBox* cell = first->Child(i);
                    if (!IsCellProper(*cell)) continue;
                    const auto* cellBox = static_cast<TCellBox*>(cell);
                    if (cellBox->RowRange.End.Par > table.HeaderLastPar) continue;
                    borrowed.push_back(cell);
                }
                for (size_t k = 0; k < borrowed.size(); ++k) {
                    TBox* cell = borrowed[k];
                    cell->Bounds = Shifted(cell->Bounds, borrowDX, 0);
                    cell->DeviceBounds = Shifted(cell->DeviceBounds, borrowDeviceDX, 0);
                    Insert(int32_t(k), cell);
                }
            }
        }

        if (Lines.Count > 0 || (Flags & (kBoxText | kBoxDropCap))) {
            if (selection) {
                // The lines around the changed ranges, four visual rows each
                // way; the area they cover joins the changed area.
                std::vector<int32_t> rows(size_t(Lines.Count));
                int32_t row = -1;
                for (int32_t i = 0; i < Lines.Count; ++i) {
                    const TLine* line = LineAt(i);
                    const TLine* prev = i > 0 ? LineAt(i - 1) : nullptr;
                    if (!prev || !line || prev->Par != line->Par || prev->Row != line->Row) ++row;
                    rows[size_t(i)] = row;
                }
                std::vector<uint8_t> wanted(size_t(Lines.Count), 0);
                const int32_t inner = DeviceBounds.Height() - DeviceInsets.Top - DeviceInsets.Bottom;
                const int32_t top0 = y + DeviceInsets.Top;
                for (int32_t i = 0; i < Lines.Count; ++i) {
                    TLine* line = LineAt(i);
                    if (!line || !LineMeetsFragment(doc, *line, *selection)) continue;
                    // Rows never decrease down the box: the wanted lines
                    // stand next to this one.
                    for (int32_t k = i; k >= 0 && rows[size_t(i)] - rows[size_t(k)] <= kRowsAround; --k)
                        wanted[size_t(k)] = 1;
                    for (int32_t k = i + 1; k < Lines.Count && rows[size_t(k)] - rows[size_t(i)] <= kRowsAround; ++k)
                        wanted[size_t(k)] = 1;
                    const TLine* prev = i > 0 ? LineAt(i - 1) : line;
                    const TLine* next = i + 1 < Lines.Count ? LineAt(i + 1) : nullptr;
                    const int32_t lineTop = doc.TwipsToPixelsY(line->Top);
                    const int32_t bandTop = prev ? doc.TwipsToPixelsY(prev->Top) : lineTop;
                    int32_t bandBottom = std::min(lineTop + line->DeviceHeight() + 3, std::max(inner, 0));
                    if (next) bandBottom = std::max(bandBottom, doc.TwipsToPixelsY(next->Top) + next->DeviceHeight());
                    RepaintFromPaper(doc, dc, *this, x, y,
                                     {x, top0 + bandTop, x + DeviceBounds.Width(), top0 + bandBottom});
                }
                std::vector<int32_t> list;
                for (int32_t i = 0; i < Lines.Count; ++i)
                    if (wanted[size_t(i)]) list.push_back(i);
                if (!list.empty()) PaintLines(dc, x, y, &list);
                for (int32_t i = 0; i < Count; ++i) {
                    TBox& child = *Child(i);
                    child.Paint(dc, x + child.DeviceBounds.Left, nullptr, y + child.DeviceBounds.Top);
                }
            } else {
                PaintLines(dc, x, y, nullptr);
                for (int32_t i = 0; i < Count; ++i) {
                    TBox& child = *Child(i);
                    child.Paint(dc, x + child.DeviceBounds.Left, nullptr, y + child.DeviceBounds.Top);
                }
            }
        } else if (isPage) {
            // Headers and footers with their shapes first, then the body
            // with its shapes; in each, shapes behind the text, the boxes,
            // shapes in front.
            for (int pass = 0; pass < 2; ++pass) {
                const bool headerFooter = pass == 0;
                page->PaintShapes(dc, x, y, TPage::kShapesBehind, headerFooter, partial);
                for (int32_t i = 0; i < Count; ++i) {
                    TBox& child = *Child(i);
                    const bool isHeaderFooter = &child == page->HeaderBox || &child == page->FooterBox;
                    if (isHeaderFooter != headerFooter) continue;
                    child.Paint(dc, x + child.DeviceBounds.Left, selection, y + child.DeviceBounds.Top);
                }
                page->PaintShapes(dc, x, y, TPage::kShapesInFront, headerFooter, partial);
            }
        } else {
            for (int32_t i = 0; i < Count; ++i) {
                TBox& child = *Child(i);
                child.Paint(dc, x + child.DeviceBounds.Left, selection, y + child.DeviceBounds.Top);
            }
        }

        if (Kind == kKindTableBox && (layers & kPassDecorations)) PaintTableBorders(dc, x, y);

        // The borrowed header cells go back to their own table.
        if (!borrowed.empty()) {
            for (int32_t k = int32_t(borrowed.size()) - 1; k >= 0; --k) {
                TBox* cell = borrowed[size_t(k)];
                const int32_t at = IndexOf(cell);
                if (at >= 0) Delete(at);
                cell->Bounds = Shifted(cell->Bounds, -borrowDX, 0);
                cell->DeviceBounds = Shifted(cell->DeviceBounds, -borrowDeviceDX, 0);
            }
        }

        // A note area under a column: its separator.
        if ((Story == kStoryFootnotes || Story == kStoryEndnotes) && Parent && (Parent->Flags & kBoxColumn) &&
            DeviceInsets.Top > 0 && (layers & kPassDecorations) &&
            (doc.NoteSeparator & (Story == kStoryFootnotes ? 1 : 2)))
            PaintNoteSeparator(dc, x, y);

        if ((Flags & kBoxRegion) && RuleHeight > 0) PaintColumnRules(dc, x, y);

        if (isPage) {
            if (Flags & kBoxRepeatsHeader) page->ReturnHeaderRowShapes();
            if (screen) {
                if (doc.ViewMode == kViewPrintLayout && !doc.PrintPreview && !IsEmpty()) {
                    if (PaintOptions & kPaintTextBoundaries) page->PaintTextBoundaries(dc, x, y);
                    if (doc.HeaderFooterText) page->PaintHeaderFooterFrame(dc, x, y);
                }
                page->PaintTableHandles(dc, x, y);
                page->PaintShapes(dc, x, y, TPage::kShapesSelection, false, partial);
                page->PlaceAnchorMark();
                page->PaintAnchorMark(dc, x, y);
            }
        }
    }

    giveBack();
}

void TBox::PaintLines(HDC dc, int32_t x, int32_t y, const std::vector<int32_t>* lines) {
    if (!Doc || Lines.Count == 0) return;
    TDoc& doc = *Doc;
    const uint32_t layers = doc.PaintLayers ? doc.PaintLayers : kPassAll;
    const int32_t top = y + DeviceInsets.Top;
    const auto paintOne = [&](int32_t i) {
        TLine* line = LineAt(i);
        if (line) line->Paint(dc, x, layers, top + doc.TwipsToPixelsY(line->Top));
    };
    if (lines) {
        for (const int32_t i : *lines)
            if (i >= 0 && i < Lines.Count) paintOne(i);
        return;
    }
    if (doc.PaintsDirectly()) {
        for (int32_t i = 0; i < Lines.Count; ++i) paintOne(i);
        return;
    }
    // Only the lines that come within a few pixels of the clip rectangle;
    // lines lie top to bottom, so the first one below the clip ends it.
    const TRect area = PaintableArea(dc);
    // A paint area of several rectangles paints each line once for each of
    // them that it meets, narrowed to it, so that a line drawn for a few
    // rows of its own draws only those.
    std::vector<TRect> parts;
    RECT box{};
    if (doc.PaintClipRegion && IsBackBufferDC(dc) && GetRgnBox(doc.PaintClipRegion, &box) == COMPLEXREGION)
        RegionRects(doc.PaintClipRegion, parts);
    for (int32_t i = 0; i < Lines.Count; ++i) {
        const TLine* line = LineAt(i);
        if (!line) continue;
        const int32_t lineTop = top + doc.TwipsToPixelsY(line->Top);
        if (lineTop - kLineClipSlack >= area.Bottom) {
            // A later segment of a wrapped row may still stand higher.
            if (!(line->Flags & kLineWrapSegment)) break;
            continue;
        }
        const int32_t lineBottom = lineTop + line->DeviceHeight();
        if (lineBottom + kLineClipSlack < area.Top) continue;
        if (parts.empty()) {
            paintOne(i);
            continue;
        }
        // The box's painting is clipped to its rectangle: parts beside it
        // draw nothing of the line.
        const TRect near{std::max(area.Left, x), lineTop - kLineClipSlack,
                         std::min(area.Right, x + DeviceBounds.Width()), lineBottom + kLineClipSlack};
        for (const TRect& part : parts) {
            const TRect r = Intersection(part, near);
            if (vlx::IsEmpty(r)) continue;
            const TNarrowedClip narrowed(dc, r);
            paintOne(i);
        }
    }
}

void TBox::PaintCellBackground(HDC dc, int32_t x, int32_t y) {
    if (!Doc || Kind != kKindCellBox || (Flags & kBoxRowEnd)) return;
    TDoc& doc = *Doc;
    const TRect rect = BoxRect(x, y, DeviceBounds.Width(), DeviceBounds.Height());
    if (!doc.PaintsDirectly() && CellSelected()) {
        // A header or footer cell shows as selected only while its text is
        // edited on this page.
        const TPage* page = PageOf(*this);
        bool shows = true;
        bool headerFooter = false;
        for (const TBox* b = this; b && !headerFooter; b = b->Parent) headerFooter = b->Story == kStoryHeaderFooter;
        if (headerFooter) shows = doc.HeaderFooterText && page && doc.HeaderFooterPage == page->Index;
        if (shows) doc.AddHighlightRect(rect);
    }
    const int32_t shading = CellShading();
    if (shading == kAutoColor || (uint32_t(shading) >> 24) != 0) return;
    FillRectOn(dc, rect, COLORREF(shading));
}

void TBox::PaintTableBorders(HDC dc, int32_t x, int32_t y) {
    if (!Doc || Kind != kKindTableBox) return;
    TDoc& doc = *Doc;
    const bool draft = doc.ViewMode != kViewPrintLayout;
    const bool gridlines =
            doc.ForceGridlines || ((PaintOptions & kPaintTableGridlines) && !doc.PaintsDirectly() && !doc.PrintPreview);
    const int32_t gridWidth = std::max(doc.TwipsToPixelsY(10), 1);
    TBorderScratch& scratch = BorderScratch();
    scratch.Clear();

    // The device widths of a cell's four borders as painted: 0 for a
    // border that is not drawn.
    const auto widthOf = [&](const TTableCell& cell, int32_t side) {
        const TBorder& b = cell.Borders[side];
        if (b.Style == 0 || b.Style == kNoBorderStyle) return gridlines ? gridWidth : 0;
        return std::max(cell.DeviceWidth(side), 1);
    };
    const auto add = [&](const TTableCell& cell, int32_t side, uint8_t kind, int32_t pos, int32_t from, int32_t to,
                         int32_t startCross, int32_t endCross) {
        const TBorder& b = cell.Borders[side];
        const bool none = b.Style == 0 || b.Style == kNoBorderStyle;
        if (none && !gridlines) return;
        TBorderSegment s;
        s.Kind = kind;
        s.Border = b;
        s.Cell = &cell;
        s.Gridline = none;
        s.Width = none ? gridWidth : std::max(cell.DeviceWidth(side), 1);
        s.Pos = pos;
        // Lengthened to meet the crossing borders at both ends.
        s.From = from - std::min(s.Width, startCross) / 2;
        s.To = to + std::min((s.Width + 1) / 2, (endCross + 1) / 2);
        if (s.From >= s.To) return;
        AddToChain(scratch.ChainAt(kind, pos), s, scratch.Pieces);
    };

    for (int32_t i = 0; i < Count; ++i) {
        const TBox& child = *Child(i);
        if (!IsCellProper(child)) continue;
        const TTableCell* cell = static_cast<const TCellBox&>(child).Cell;
        if (!cell) continue;
        const TRect& r = child.DeviceBounds;
        const int32_t wl = widthOf(*cell, kBorderLeft);
        const int32_t wt = widthOf(*cell, kBorderTop);
        const int32_t wr = widthOf(*cell, kBorderRight);
        const int32_t wb = widthOf(*cell, kBorderBottom);
        add(*cell, kBorderLeft, 1, r.Left, r.Top, r.Bottom, wt, wb);
        add(*cell, kBorderRight, 1, r.Right, r.Top, r.Bottom, wt, wb);
        bool top = true;
        if (draft) {
            if (!(child.Flags & kBoxCellStart)) top = false;
            if ((child.Flags & kBoxFirstRowPart) && !(Flags & kBoxTableFirstPart)) top = false;
        }
        if (top) add(*cell, kBorderTop, 0, r.Top, r.Left, r.Right, wl, wr);
        if (!draft || (child.Flags & kBoxCellEnd)) add(*cell, kBorderBottom, 0, r.Bottom, r.Left, r.Right, wl, wr);
    }

    // Touching stretches of equal borders become one; vertical lines go
    // first, then all are painted weaker first so that stronger borders
    // cover the crossings.
    for (uint8_t kind : {uint8_t(1), uint8_t(0)}) {
        for (int32_t c = 0; c < scratch.ChainCount; ++c) {
            TBorderChain& chain = scratch.Chains[size_t(c)];
            if (chain.Kind != kind) continue;
            for (const TBorderSegment& s : chain.Segments) {
                if (!scratch.Merged.empty()) {
                    TBorderSegment& last = scratch.Merged.back();
                    if (last.Kind == s.Kind && last.Pos == s.Pos && last.To == s.From && last.Gridline == s.Gridline &&
                        last.Width == s.Width && CompareCellBorders(last.Border, s.Border, last.Cell, s.Cell) == 0) {
                        last.To = s.To;
                        continue;
                    }
                }
                scratch.Merged.push_back(s);
            }
        }
    }
    std::stable_sort(scratch.Merged.begin(), scratch.Merged.end(),
                     [](const TBorderSegment& a, const TBorderSegment& b) { return Stronger(b, a); });
    int32_t height = DeviceBounds.Height();
    if (draft && Page) {
        // In draft views the table may reach past the page: paint what lies on it.
        const TPoint origin = DeviceOffsetToAncestor({0, 0}, Page);
        height = std::min(height, Page->DeviceBounds.Height() - origin.Y);
    }
    for (const TBorderSegment& s : scratch.Merged) PaintSegment(doc, dc, x, y, s, DeviceBounds.Width(), height);
}

void TBox::PaintNoteSeparator(HDC dc, int32_t x, int32_t y) {
    if (!Doc) return;
    TDoc& doc = *Doc;
    const int32_t thickness = std::max(1, doc.TwipsToPixelsY(16));
    const int32_t inner = DeviceBounds.Width() - DeviceInsets.Left - DeviceInsets.Right;
    const int32_t length = std::min(doc.TwipsToPixelsX(2880), inner);
    if (length <= 0) return;
    const COLORREF color =
            doc.PaintsDirectly() || doc.PrintPreview ? TextColour(doc) : ColorManager().ContrastColor(kSeparatorColor);
    const int32_t left = x + DeviceInsets.Left;
    const int32_t top = y + (DeviceInsets.Top - thickness) / 2;
    FillRectOn(dc, {left, top, left + length, top + thickness}, color);
}

void TBox::PaintColumnRules(HDC dc, int32_t x, int32_t y) {
    if (!Doc || RuleHeight == 0) return;
    TDoc& doc = *Doc;
    const int32_t length = doc.TwipsToPixelsY(RuleHeight);
    // The columns but the last, by list order.
    int32_t last = -1;
    for (int32_t i = 0; i < Count; ++i)
        if (Child(i)->Flags & kBoxColumn) last = i;
    for (int32_t i = 0; i < last; ++i) {
        const TBox& column = *Child(i);
        if (!(column.Flags & kBoxColumn)) continue;
        const int32_t edge = x + column.DeviceBounds.Right;
        const int32_t top = y + column.DeviceBounds.Top;
        if (doc.PaintsDirectly()) {
            const int32_t w = std::max(doc.TwipsToPixelsX(16), 1);
            FillRectOn(dc, {edge - w / 2, top, edge - w / 2 + w, top + length}, TextColour(doc));
        } else {
            const COLORREF color = doc.HeaderFooterText ? kGreyedColor : TextColour(doc);
            FillRectOn(dc, {edge - UILineWidth, top, edge, top + length}, color);
        }
    }
}

// ---- the page as a whole ----

TRect TPage::TextArea() const {
    TRect area{0, 0, Width(), Height()};
    if (!Doc || !Section) return area;
    int32_t left = 0;
    int32_t right = 0;
    Doc->PageMargins(*Section, Index, left, right);
    area.Left = left;
    area.Right = Width() - right;
    if (!Doc->HidesWhiteSpace() && !Doc->HeaderFooterText) {
        area.Top = HeaderBottom();
        area.Bottom = Height() - FooterSpace();
    }
    if (area.Right < area.Left) area.Right = area.Left;
    if (area.Bottom < area.Top) area.Bottom = area.Top;
    return area;
}

void TPage::ShadeMargins(HDC dc, int32_t x, int32_t y) {
    if (!Doc) return;
    const COLORREF color = PaletteColor(kPalPageMargin);
    if (color == COLORREF(-1)) return;
    const TRect t = Doc->TwipsRectToPixels(TextArea());
    const int32_t w = DeviceBounds.Width();
    const int32_t h = DeviceBounds.Height();
    // The corners a shade apart: each channel moved by 4.
    const auto shade = [](int32_t c) { return c >= 64 ? c - 4 : c + 4; };
    const COLORREF corner =
            COLORREF(shade(color & 0xFF) | shade((color >> 8) & 0xFF) << 8 | shade((color >> 16) & 0xFF) << 16);
    const TRect bands[4] = {{0, t.Top, t.Left, t.Bottom},
                            {t.Right, t.Top, w, t.Bottom},
                            {t.Left, 0, t.Right, t.Top},
                            {t.Left, t.Bottom, t.Right, h}};
    for (const TRect& r : bands) FillRectOn(dc, Shifted(r, x, y), color);
    const TRect corners[4] = {
            {0, 0, t.Left, t.Top}, {t.Right, 0, w, t.Top}, {0, t.Bottom, t.Left, h}, {t.Right, t.Bottom, w, h}};
    for (const TRect& r : corners) FillRectOn(dc, Shifted(r, x, y), corner);
}

void TPage::PaintTextBoundaries(HDC dc, int32_t x, int32_t y) {
    if (!Doc) return;
    const COLORREF color = PaletteColor(kPalPageMarginBorder);
    const TRect t = Shifted(Doc->TwipsRectToPixels(TextArea()), x, y);
    const int32_t right = x + DeviceBounds.Width() - 1;
    const int32_t bottom = y + DeviceBounds.Height() - 1;
    if (!Doc->HidesWhiteSpace() && !Doc->HeaderFooterText) {
        PatternHLineOn(dc, x, right, t.Top - UILineWidth, color, kPatternDotted);
        PatternHLineOn(dc, x, right, t.Bottom, color, kPatternDotted);
    }
    PatternVLineOn(dc, t.Left - UILineWidth, y, bottom, color, kPatternDotted);
    PatternVLineOn(dc, t.Right, y, bottom, color, kPatternDotted);
}

std::u16string TPage::HeaderFooterLabel(bool footer, bool& sameAsPrevious) const {
    sameAsPrevious = false;
    if (!Doc) return {};
    const TDoc& doc = *Doc;
    // The kind of text the page shows: a first page's where the section
    // has one and the page starts the section's text, else an odd or even
    // page's (by the page number the reader sees) where the section has
    // them, else the plain one.
    int32_t kind = footer ? TDoc::kFooter : TDoc::kHeader;
    TText text = footer ? TText::FooterLabel : TText::HeaderLabel;
    const TLine* first = FirstLine(StoryBit(kStoryMain));
    if (Section && Section->PageParams.ByteAt(kTitlePageByte) && first && first->Index == 0 && first->Par &&
        first->Par->Index() == Section->FirstPar) {
        kind = footer ? TDoc::kFirstFooter : TDoc::kFirstHeader;
        text = footer ? TText::FirstPageFooterLabel : TText::FirstPageHeaderLabel;
    } else if (Section && Section->PageParams.ByteAt(kOddEvenHeadersByte)) {
        const bool even = (Index + 1) % 2 == 0;
        if (even) kind = footer ? TDoc::kEvenFooter : TDoc::kEvenHeader;
        text = even ? (footer ? TText::EvenPageFooterLabel : TText::EvenPageHeaderLabel)
                    : (footer ? TText::OddPageFooterLabel : TText::OddPageHeaderLabel);
    }
    const TField* field = footer ? FooterField : HeaderField;
    sameAsPrevious = Section && field && Section->HeaderFooter[kind] != field;
    std::u16string label = TxtW(text);
    if (doc.Sections.Count > 1 && Section)
        label = FormatW(TxtW(TText::SectionHeaderFooterLabel), {doc.Sections.IndexOf(Section) + 1, label});
    return label;
}

void TPage::PaintHeaderFooterFrame(HDC dc, int32_t x, int32_t y) {
    if (!Doc || !Doc->HeaderFooterText) return;
    TDoc& doc = *Doc;
    const COLORREF color = PaletteColor(kPalPageMarginBorder);
    const int32_t right = x + DeviceBounds.Width() - 1;
    const TRect text = Shifted(doc.TwipsRectToPixels(TextArea()), x, y);
    const int32_t labelLeft = (PaintOptions & kPaintTextBoundaries) ? text.Left + kLabelMargin : x + kLabelMargin;
    const int32_t labelRight = (PaintOptions & kPaintTextBoundaries) ? text.Right - kLabelMargin : right - kLabelMargin;

    LOGFONTW font{};
    const int32_t points = doc.Zoom <= 50 ? MulDiv(kLabelPoints, 85, 100) : kLabelPoints;
    font.lfHeight = -MulDiv(points, ScreenPixelsPerInch(), 72);
    font.lfWeight = FW_NORMAL;
    const std::u16string face = u"Segoe UI";
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = handle ? SelectObject(dc, handle) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, color);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int32_t labelHeight = std::max<int32_t>(metrics.tmHeight, 1);

    for (int pass = 0; pass < 2; ++pass) {
        const bool footer = pass == 1;
        TBox* box = footer ? FooterBox : HeaderBox;
        if (!box) continue;
        const TRect r = BoxRect(x + box->DeviceBounds.Left, y + box->DeviceBounds.Top, box->DeviceBounds.Width(),
                                box->DeviceBounds.Height());
        PatternHLineOn(dc, x, right, r.Top - UILineWidth, color, kPatternDotted);
        PatternHLineOn(dc, x, right, r.Bottom, color, kPatternDotted);
        bool inherited = false;
        const std::u16string label = HeaderFooterLabel(footer, inherited);
        const int32_t top = footer ? r.Bottom + UILineWidth : r.Top - UILineWidth - labelHeight;
        RECT place{labelLeft, top, labelRight, top + labelHeight};
        DrawTextW(dc, label.c_str(), int(label.size()), &place, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        if (inherited) {
            const std::u16string same = TxtW(TText::SameAsPreviousLabel);
            DrawTextW(dc, same.c_str(), int(same.size()), &place, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (handle) {
        SelectObject(dc, oldFont);
        DeleteObject(handle);
    }
}

void TPage::PaintTableHandles(HDC dc, int32_t x, int32_t y) {
    if (!Doc || !Doc->HoveredTable) return;
    TDoc& doc = *Doc;
    const int32_t table = doc.HoveredTable->Index;
    const COLORREF background = PaletteColor(kPalPageBackground);
    const COLORREF frame = ColorManager().ContrastColor(kHandleColor);
    // The parts of the hovered table on this page.
    auto visit = [&](auto&& self, TBox& box) -> void {
        if (box.Kind == kKindTableBox && box.Index == table) {
            const auto& part = static_cast<TTableBox&>(box);
            const TPoint origin = box.DeviceOffsetToAncestor({0, 0}, this);
            if ((box.Flags & kBoxTableFirstPart) && doc.ViewMode == kViewPrintLayout) {
                const TRect r = Shifted(part.MoveHandle, int64_t(x) + origin.X, int64_t(y) + origin.Y);
                FillRectOn(dc, r, background);
                FrameArea(dc, r, frame);
                // The cross of the move handle.
                const int32_t cx = (r.Left + r.Right) / 2;
                const int32_t cy = (r.Top + r.Bottom) / 2;
                const int32_t arm = std::max((r.Width() - 4) / 2, 1);
                FillRectOn(dc, {cx - arm, cy, cx + arm + 1, cy + 1}, frame);
                FillRectOn(dc, {cx, cy - arm, cx + 1, cy + arm + 1}, frame);
            }
            if (box.Flags & kBoxTableLastPart) {
                const TRect r = Shifted(part.SizeHandle, int64_t(x) + origin.X, int64_t(y) + origin.Y);
                FillRectOn(dc, r, background);
                FrameArea(dc, r, frame);
            }
        }
        for (int32_t i = 0; i < box.ChildCount(); ++i) self(self, *box.Child(i));
    };
    visit(visit, *this);
}

void TPage::PaintShapes(HDC dc, int32_t x, int32_t y, TShapePass pass, bool headerFooter, bool partial) {
    if (!Doc || Shapes.Count == 0) return;
    TDoc& doc = *Doc;
    const bool screen = !doc.PaintsDirectly();
    std::vector<int32_t>& order = ScratchIndexes();
    SortedShapes(*this, order);
    if (pass == kShapesSelection) {
        if (!screen) return;
        // While headers and footers are edited only the edited page shows
        // its selected shapes.
        if (doc.HeaderFooterText && doc.HeaderFooterPage != Index) return;
        const COLORREF selection = PaletteColor(kPalSelection);
        const COLORREF background = PaletteColor(kPalPageBackground);
        for (const int32_t k : order) {
            TShape& shape = *Shapes.ItemAs<TShape>(k);
            if (!(shape.Flags & kShapeSelected)) continue;
            const TRect r = ShapeDeviceRect(doc, *this, k, x, y);
            // A thick frame just outside the shape.
            const int32_t m = kShapeSelectionMargin;
            const TRect outer{r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
            FillRectOn(dc, {outer.Left, outer.Top, outer.Right, r.Top}, selection);
            FillRectOn(dc, {outer.Left, r.Bottom, outer.Right, outer.Bottom}, selection);
            FillRectOn(dc, {outer.Left, r.Top, r.Left, r.Bottom}, selection);
            FillRectOn(dc, {r.Right, r.Top, outer.Right, r.Bottom}, selection);
            TRect handles[8];
            const uint16_t mask = shape.HandleRects(handles, kShapeHandleSize);
            for (int h = 0; h < 8; ++h) {
                if (!(mask & (1u << h))) continue;
                // Handle rectangles stand in page device coordinates of the
                // shape's own rectangle; move them to where it is painted.
                const TRect own = shape.DeviceRect();
                const TRect hr = Shifted(handles[h], int64_t(r.Left) - own.Left, int64_t(r.Top) - own.Top);
                FillRectOn(dc, hr, background);
                FrameArea(dc, hr, selection);
                if (partial) doc.AddChangedRect(hr);
            }
        }
        return;
    }
    const bool behind = pass == kShapesBehind;
    for (const int32_t k : order) {
        TShape& shape = *Shapes.ItemAs<TShape>(k);
        if ((shape.Layer == kShapeLayerHeaderFooter) != headerFooter) continue;
        if (shape.PaintsBehindText() != behind) continue;
        const TRect r = ShapeDeviceRect(doc, *this, k, x, y);
        uint32_t flags = ShapeAnchorInactive(doc, shape) ? uint32_t(kDrawDimmed) : 0u;
        if (screen) {
            if (shape.Flags & kShapeSelected) {
                const int32_t m = kShapeSelectionMargin;
                const TRect outer{r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
                AddSelectedShapeStrip(doc, {outer.Left, outer.Top, outer.Right, r.Top});
                AddSelectedShapeStrip(doc, {outer.Left, r.Bottom, outer.Right, outer.Bottom});
                AddSelectedShapeStrip(doc, {outer.Left, r.Top, r.Left, r.Bottom});
                AddSelectedShapeStrip(doc, {r.Right, r.Top, outer.Right, r.Bottom});
                shape.Flags |= kShapeFrameAdded;
                flags |= kDrawSelected;
            } else {
                shape.Flags &= uint8_t(~kShapeFrameAdded);
                if (partial) doc.AddChangedRect(r);
            }
        }
        if (vlx::IsEmpty(r)) continue;
        shape.Draw(dc, r, flags);
    }
}

void TPage::PlaceAnchorMark() {
    if (!Doc) return;
    TDoc& doc = *Doc;
    if (doc.AnchorMarkPage == Index) doc.AnchorMarkPage = -1;
    if (doc.HeaderFooterText && doc.HeaderFooterPage != Index) return;
    if (doc.SelectedShapes.Count == 0) return;
    // The anchor: that of the shape being dragged, else the one paragraph
    // that all selected shapes share when they all lie on this page.
    const TPar* anchor = nullptr;
    int32_t anchorOffset = 0;
    bool any = false;
    const int32_t dragged = doc.Form ? doc.Form->DragShapeAnchorPar : -1;
    if (dragged >= 0 && dragged < doc.Pars.Count) {
        anchor = doc.Par(dragged);
        any = true;
    }
    for (int32_t i = 0; i < doc.SelectedShapes.Count && dragged < 0; ++i) {
        const TShape* shape = doc.SelectedShapes.Item(i);
        if (!shape || shape->Page != this || !shape->AnchorPar) return;
        if (any && shape->AnchorPar != anchor) return;
        anchor = shape->AnchorPar;
        anchorOffset = shape->AnchorOffset;
        any = true;
    }
    if (!any || !anchor) return;
    // The anchor's line on this page.
    const TLine* line = nullptr;
    for (int32_t i = 0; i < anchor->LineCount(); ++i) {
        const TLine* l = anchor->LineAt(i);
        if (l->First <= anchorOffset && anchorOffset <= l->First + l->Count) {
            line = l;
            break;
        }
    }
    if (!line || !line->Box || PageOfLine(line) != this) return;
    const auto* box = static_cast<const TBox*>(line->Box);
    const TPoint offset = box->DeviceOffsetToAncestor({0, 0}, this);
    const int32_t w = kAnchorMarkWidth;
    const int32_t h = kAnchorMarkHeight;
    const bool inTable = anchor->Format.InTable != 0;
    int32_t lead = w * 8 / 3;
    if (inTable) lead = std::min(lead, w / 3);
    int32_t mx = box->DeviceInsets.Left + line->DeviceX(0) - lead + offset.X;
    int32_t my = box->DeviceInsets.Top + doc.TwipsToPixelsY(line->Top) + offset.Y;
    const int32_t pageWidth = DeviceBounds.Width();
    const int32_t pageHeight = DeviceBounds.Height();
    if (!inTable) mx = std::clamp(mx, w / 3, std::max(w / 3, pageWidth - w));
    my = std::min(my, pageHeight - h);
    // Clear of the shapes on the page.
    for (int32_t k = 0; k < Shapes.Count; ++k) {
        if (!Shapes.ItemAs<TShape>(k)) continue;
        const TRect s = ShapeDeviceRect(doc, *this, k, 0, 0);
        const TRect mark{mx, my, mx + w, my + h};
        if (Meets(mark, s)) mx = std::max(w / 3, mx - (mark.Right - s.Left) - 2 * w);
    }
    doc.AnchorMark = {mx, my, mx + w, my + h};
    doc.AnchorMarkPage = Index;
}

void TPage::PaintAnchorMark(HDC dc, int32_t x, int32_t y) {
    if (!Doc || Doc->AnchorMarkPage != Index) return;
    const TRect m = Shifted(Doc->AnchorMark, x, y);
    const int32_t u = std::max(m.Width() / 7, 1);
    const int32_t hu = std::max(u / 2, 1);
    const int32_t cx = m.Left + m.Width() / 2;
    auto invert = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        RECT r{left, top, right, bottom};
        if (right > left && bottom > top) InvertRect(dc, &r);
    };
    // The ring: a square frame at the top.
    invert(cx - u, m.Top, cx + u + hu, m.Top + hu);
    invert(cx - u, m.Top + u + hu, cx + u + hu, m.Top + 2 * u);
    invert(cx - u, m.Top + hu, cx - u + hu, m.Top + u + hu);
    invert(cx + u, m.Top + hu, cx + u + hu, m.Top + u + hu);
    // The shank and the stock.
    invert(cx, m.Top + 2 * u, cx + hu, m.Bottom - hu);
    invert(m.Left + u, m.Top + 3 * u, m.Right - u, m.Top + 3 * u + hu);
    // The flukes: steps rising from the crown to each side.
    invert(cx - 2 * u, m.Bottom - hu, cx + 2 * u + hu, m.Bottom);
    for (int32_t step = 0; step < 3; ++step) {
        const int32_t top = m.Bottom - hu - (step + 1) * hu;
        const int32_t inner = 2 * u + step * hu;
        invert(cx - inner - hu, top, cx - inner, top + hu);
        invert(cx + inner + hu, top, cx + inner + 2 * hu, top + hu);
    }
}

void TPage::BorrowHeaderRowShapes() {
    if (!Doc) return;
    TDoc& doc = *Doc;
    BorrowedShapes.clear();
    auto visit = [&](auto&& self, TBox& box) -> void {
        if (box.Kind == kKindTableBox && !(box.Flags & kBoxTableFirstPart)) {
            const auto& part = static_cast<TTableBox&>(box);
            TTableBox* first = part.HeaderRows > 0 ? FirstPartOf(doc, box) : nullptr;
            TBox* firstPage = first ? first->Page : nullptr;
            if (first && firstPage && firstPage != this && firstPage->Kind == kKindPage) {
                auto& from = static_cast<TPage&>(*firstPage);
                const TPoint here = box.OffsetToAncestor({0, 0}, this);
                const TPoint there = first->OffsetToAncestor({0, 0}, &from);
                for (int32_t k = 0; k < from.Shapes.Count; ++k) {
                    auto* shape = from.Shapes.ItemAs<TShape>(k);
                    if (!shape || !shape->AnchorPar || Shapes.IndexOf(shape) >= 0) continue;
                    const int32_t par = shape->AnchorPar->Index();
                    if (par < part.Index || par > part.HeaderLastPar) continue;
                    TBorrowedShape b{shape, here.X - there.X, here.Y - there.Y, shape->Rect};
                    // The shape stands where the page recorded it on its own page.
                    if (size_t(k) < from.ShapeRects.size()) shape->Rect = from.ShapeRects[size_t(k)];
                    shape->Rect = Shifted(shape->Rect, b.DX, b.DY);
                    Shapes.Add(shape);
                    BorrowedShapes.push_back(b);
                }
            }
        }
        for (int32_t i = 0; i < box.ChildCount(); ++i) self(self, *box.Child(i));
    };
    visit(visit, *this);
}

void TPage::ReturnHeaderRowShapes() {
    for (auto it = BorrowedShapes.rbegin(); it != BorrowedShapes.rend(); ++it) {
        const int32_t at = Shapes.IndexOf(it->Shape);
        if (at >= 0) Shapes.Delete(at);
        it->Shape->Rect = it->Saved;
    }
    BorrowedShapes.clear();
}

}  // namespace vlx
