// What lies under a point of the document window: the page, the boxes, the
// line and the character boundary nearest the point, and where the point
// lies about them (the margin, the page gap, links, in-line objects).

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "ui/docwindow/doc_form.h"

namespace vlx {

namespace {

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pixels at 96 dots per inch.
constexpr int32_t kSelectionMargin = 8;
constexpr int32_t kPageGapStrip = 5;
// The character of an in-line object.
constexpr char16_t kInlineObjectChar = 10;
// Tables: the strips along a cell's edges, the distance left of a row that
// selects it, the insertion markers and their hot zones, the zones round a
// table that reach its handles, and how near a row top or the table top
// counts as on it.
constexpr int32_t kStripOffset = 2;
constexpr int32_t kStripThickness = 4;
constexpr int32_t kRowSelectDistance = 5;
constexpr int32_t kInsertMarkerSize = 20;
constexpr int32_t kTableZoneX = 30;
constexpr int32_t kTableZoneY = 15;
constexpr int32_t kNearRow = 3;
constexpr int32_t kNearTableTop = 4;
// The sizing handles of a selected in-line object.
constexpr int32_t kInlineHandleSize = 8;
// The square round a wrap-polygon vertex that hits it.
constexpr int32_t kWrapVertexBox = 7;

// Whether p lies within tolerance of the segment a-b (beyond its ends, of
// the nearer end).
bool NearSegment(TPoint p, TPoint a, TPoint b, int32_t tolerance) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.X + t * dx - p.X, ey = a.Y + t * dy - p.Y;
    return ex * ex + ey * ey <= double(tolerance) * tolerance;
}

// A box's rectangle in document pixels.
TRect DocRectOf(const TBox& box) {
    const TPoint o = box.DocOrigin();
    return {o.X, o.Y, Saturate(int64_t(o.X) + box.DeviceBounds.Width()),
            Saturate(int64_t(o.Y) + box.DeviceBounds.Height())};
}

bool InRect(TPoint p, int64_t left, int64_t top, int64_t width, int64_t height) {
    return p.X >= left && p.X < left + width && p.Y >= top && p.Y < top + height;
}

// A cell proper: no row-end box, no cell covered by a vertical merge.
bool IsCellProper(const TBox& box) { return box.Kind == kKindCellBox && !(box.Flags & (kBoxRowEnd | kBoxCoveredCell)); }

bool ParEditable(const TDoc& doc, int32_t par) { return par >= 0 && par < doc.Pars.Count && !doc.IsParInactive(par); }

// A cell's first paragraph, a table's first paragraph: editable.
bool CellEditable(const TDoc& doc, const TBox& cell) {
    return ParEditable(doc, static_cast<const TCellBox&>(cell).Range.Start.Par);
}
bool TableEditable(const TDoc& doc, const TBox* table) {
    return table && table->Kind == kKindTableBox && ParEditable(doc, table->Index);
}

// The cells of a table box in layout order.
std::vector<TBox*> CellsOf(const TBox& table) {
    std::vector<TBox*> cells;
    for (int32_t i = 0; i < table.ChildCount(); ++i)
        if (TBox* child = table.Child(i); child && IsCellProper(*child)) cells.push_back(child);
    return cells;
}

// The handle of a selected in-line object under the point (1..8), 0 none:
// of the handles whose box (twice the handle's size, from half a handle
// before it) holds the point, the one whose centre is nearest.
uint8_t InlineHandleAt(const TRect& r, TPoint p, int32_t size) {
    const int32_t half = size / 2;
    const int64_t cols[3] = {r.Left, (int64_t(r.Left) + r.Right) / 2 - half, int64_t(r.Right) - size};
    const int64_t rows[3] = {r.Top, (int64_t(r.Top) + r.Bottom) / 2 - half, int64_t(r.Bottom) - size};
    static constexpr uint8_t kCol[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    static constexpr uint8_t kRow[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    uint8_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t h = 0; h < 8; ++h) {
        const int64_t left = cols[kCol[h]] - half, top = rows[kRow[h]] - half;
        if (!InRect(p, left, top, 2 * int64_t(size), 2 * int64_t(size))) continue;
        const int64_t distance = std::abs(left + size - p.X) + std::abs(top + size - p.Y);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = uint8_t(h + 1);
        }
    }
    return best;
}

// Whether box lies inside (or is) ancestor.
bool IsInside(const TBox* box, const TBox* ancestor) {
    for (; box; box = box->Parent)
        if (box == ancestor) return true;
    return false;
}

}  // namespace

bool TDocForm::HitTest(int32_t x, int32_t y, TDocHit& hit, TStoryFilter stories) {
    hit = TDocHit{};
    hit.VertexIndex = -1;
    if (!Doc) return false;
    TDoc& doc = *Doc;
    const bool keyboard = (StateBits & dsKeyboardMenu) != 0;
    const TPoint p = ClientToDoc(x, y);

    // 1-2. The wrap polygon of the one selected shape being edited: its
    // vertices, then its segments.
    doc.DropInvalidActiveShape();
    TShape* edited = doc.ActiveShape;
    if (edited && doc.SelectedShapes.Count == 1 && doc.SelectedShapes.Item(0) == edited && !doc.PrintPreview) {
        const std::vector<TPoint> points = edited->WrapPointsToView();
        const std::vector<TWrapPoint>& polygon =
                edited->Props.HasWrapPolygon() ? edited->Props.WrapPolygon : DefaultWrapSquare();
        const int32_t half = ScaleMetric(kWrapVertexBox) / 2;
        const int32_t tolerance = ScaleMetric(kShapeHandleSize) / 2;
        for (int32_t v = int32_t(points.size()) - 2; v >= 0; --v) {
            const TPoint& a = points[size_t(v)];
            if (hit.VertexIndex < 0 && std::abs(int64_t(x) - a.X) <= half && std::abs(int64_t(y) - a.Y) <= half) {
                hit.VertexIndex = v;
                if (size_t(v) < polygon.size()) hit.ShapePoint = {polygon[size_t(v)].X, polygon[size_t(v)].Y};
            }
            if (hit.SegmentNumber == 0 && NearSegment({x, y}, a, points[size_t(v) + 1], tolerance)) {
                hit.SegmentNumber = v + 1;
                // On a vertex the vertex's own point stands.
                if (hit.VertexIndex < 0) hit.ShapePoint = ShapePointFromClient(x, y);
            }
        }
    }

    // 3. The page under the point.
    int32_t pageIndex = -1;
    if (keyboard) {
        hit.Pos = doc.Caret;
        pageIndex = doc.Caret.Page;
    } else {
        hit.Pos.Page = -1;
        const bool print = doc.ViewMode == kViewPrintLayout;
        const int32_t count = doc.Pages.Count;
        const int32_t first = std::max(0, doc.FirstVisiblePage() - 1);
        const int32_t last = std::min(count - 1, doc.LastVisiblePage() + 1);
        for (int32_t i = first; i <= last; ++i) {
            const TRect r = doc.PageAt(i)->DeviceBounds;
            if (print && !doc.PrintPreview) {
                const int32_t strip = ScaleMetric(kPageGapStrip);
                if (p.Y >= r.Top - strip && p.Y < r.Top + 1 && p.X >= r.Left && p.X < r.Right) {
                    hit.InPageGap = true;
                    break;
                }
            }
            const bool across = !print || (p.X >= r.Left && p.X < r.Right);
            if (across && p.Y >= r.Top && p.Y < r.Bottom) {
                pageIndex = i;
                break;
            }
        }
        // The draft views: above or below every page, the first or the last.
        if (pageIndex < 0 && !print && !hit.InPageGap && count > 0 && first <= last) {
            if (p.Y < doc.PageAt(first)->DeviceBounds.Top)
                pageIndex = first;
            else if (p.Y >= doc.PageAt(last)->DeviceBounds.Bottom)
                pageIndex = last;
        }
        hit.Pos.Page = pageIndex;
    }
    // A page that is no longer laid out gives no position.
    if (pageIndex < 0 || pageIndex >= doc.Pages.Count) {
        if (keyboard) hit.Pos.Par = kUndefined32;
        hit.OutsideSpotlight = doc.IsSpotlightOn();
        return hit.OutsideSpotlight;
    }
    TPage& page = *doc.PageAt(pageIndex);

    // 5-6. The boxes.
    const TStorySet filter = stories;
    if (!keyboard) {
        const TPoint rel{Saturate(int64_t(p.X) - page.DeviceBounds.Left),
                         Saturate(int64_t(p.Y) - page.DeviceBounds.Top)};
        hit.Box = page.BoxAtPoint(rel.X, rel.Y, filter, true);
        hit.LineBox = page.BoxAtPoint(rel.X, rel.Y, filter, false);
        if (hit.Box && hit.LineBox && hit.LineBox != hit.Box && !IsInside(hit.LineBox, hit.Box)) {
            const TPoint o = hit.Box->DocOrigin();
            TBox* inner =
                    hit.Box->BoxAtPoint(Saturate(int64_t(p.X) - o.X), Saturate(int64_t(p.Y) - o.Y), filter, false);
            if (inner && inner->Lines.Count > 0) hit.LineBox = inner;
        }
        if (hit.LineBox && hit.LineBox->Lines.Count == 0) hit.LineBox = nullptr;
        if (hit.Box) CellsAndTablesAt(page, p, hit);
    }

    // 9. The line and the character.
    TLine* line = nullptr;
    TBox* lineBox = hit.LineBox;
    if (keyboard) {
        TPar* par = doc.Caret.Par >= 0 && doc.Caret.Par < doc.Pars.Count ? doc.Par(doc.Caret.Par) : nullptr;
        if (par && doc.Caret.Line >= 0 && doc.Caret.Line < par->LineCount()) line = par->LineAt(doc.Caret.Line);
        lineBox = line ? static_cast<TBox*>(line->Box) : nullptr;
        hit.LineBox = lineBox;
    }
    if (lineBox && !line) {
        const TPoint o = lineBox->DocOrigin();
        const int64_t py = int64_t(p.Y) - o.Y - lineBox->DeviceInsets.Top;
        for (int32_t i = lineBox->Lines.Count - 1; i >= 0; --i) {
            TLine* l = lineBox->LineAt(i);
            if (!l) continue;
            if (i == 0 || doc.TwipsToPixelsY(l->Top) <= py) {
                line = l;
                break;
            }
        }
    }
    // A line whose paragraph left the document (a discarded layout) is no
    // position.
    const int32_t parIndex = line && line->Par ? line->Par->Index() : -1;
    if (!line || parIndex < 0 || line->Box != lineBox) {
        hit.Pos.Par = kUndefined32;
        hit.OutsideSpotlight = doc.IsSpotlightOn();
        return hit.OutsideSpotlight;
    }
    TPar& par = *line->Par;
    const TPoint o = lineBox->DocOrigin();
    const int64_t textLeft = int64_t(o.X) + lineBox->DeviceInsets.Left;
    const int64_t lineTop = int64_t(o.Y) + lineBox->DeviceInsets.Top + doc.TwipsToPixelsY(line->Top);
    // The boundaries of the line: after its last character, but never after
    // the paragraph's end mark.
    const int32_t count = std::clamp(line->IsLastOfPar() ? line->Count - 1 : line->Count, 0,
                                     std::max(0, par.Length - 1 - line->First));
    int64_t target;
    int32_t j = 0;
    if (keyboard) {
        hit.InLineVert = hit.InLineHorz = true;
        j = std::clamp(doc.Caret.Offset - line->First, 0, count);
        target = line->DeviceX(j);
    } else {
        hit.LineX = Saturate(p.X - textLeft);
        const int64_t lx = int64_t(p.X) - textLeft;
        const int32_t firstX = line->DeviceX(0);
        const int32_t endX = line->DeviceX(count);
        hit.InLineHorz = true;
        if (lx > endX) {
            target = endX;
            hit.InLineHorz = false;
        } else if (lx < firstX) {
            target = firstX;
            hit.InLineHorz = false;
            const int32_t margin = ScaleMetric(line->CarriesListLabel() ? kSelectionMargin / 2 : kSelectionMargin);
            hit.InLeftMargin = firstX - lx > margin;
            if (line->CarriesListLabel() && (GeneralOptions.FlagsDOn & kFlagsDOnClickableLabels))
                hit.OnListLabel = lx > int64_t(firstX) - line->ListLabelDeviceWidth();
        } else {
            target = lx;
        }
        const int64_t dy = int64_t(p.Y) - lineTop;
        hit.InLineVert = dy >= 0 && dy <= line->DeviceHeight();
        // A collapsible heading's box left of its first line (with a little
        // slack round it).
        if (hit.InLineVert && lx < firstX && !doc.HeaderFooterText && IsCollapseMarkerLine(*line) &&
            doc.IsCollapsibleHeading(parIndex)) {
            int32_t left = 0;
            int32_t side = 0;
            CollapseMarkerSpan(*line, lineBox->DeviceInsets.Left, &doc, left, side);
            const int64_t bx = int64_t(p.X) - o.X;
            hit.OnCollapseButton = bx >= left - 2 && bx < int64_t(left) + side + 2;
        }
        j = -1;
        for (int32_t k = 0; k <= count; ++k)
            if (line->DeviceX(k) >= target) {
                j = k;
                break;
            }
        if (j < 0) {
            hit.Pos.Par = kUndefined32;
            hit.OutsideSpotlight = doc.IsSpotlightOn();
            return hit.OutsideSpotlight;
        }
    }
    const int32_t xj = line->DeviceX(j);
    hit.CharPos = {parIndex, line->First + j - (j > 0 && xj > target ? 1 : 0), pageIndex, line->Index};
    // The nearer boundary; halfway stays on the right.
    int32_t offset = line->First + j;
    if (!keyboard && j > 0 && int64_t(xj) - target > target - line->DeviceX(j - 1)) --offset;
    hit.Pos = {parIndex, offset, pageIndex, line->Index};
    const int32_t before = std::max(line->First, line->First + j - 1);
    hit.CharBeforePos = {parIndex, before, pageIndex, line->Index};
    if (before < par.Length && par.IsWordBreakAt(par.CharAt(before), before)) hit.CharBeforePos.Offset = kUndefined32;
    if (keyboard) {
        hit.OnSelection = doc.HasSelection();
    } else if (hit.InLineVert && hit.InLineHorz && doc.HasSelection()) {
        hit.OnSelection = hit.OnSelection || doc.PosInSelection(hit.CharPos);
    }
    hit.LinkSpan = LinkTextAt(doc, hit.Pos);
    hit.OnLinkText = hit.InLineVert && hit.InLineHorz && hit.LinkSpan.Length > 0 &&
                     hit.LinkSpan.Pos.Offset + hit.LinkSpan.Length > hit.Pos.Offset;
    hit.OnInlineObject = hit.InLineVert && hit.InLineHorz &&
                         (keyboard || line->DeviceX(hit.CharPos.Offset - line->First) < target) &&
                         hit.CharPos.Offset < par.Length && par.CharAt(hit.CharPos.Offset) == kInlineObjectChar;
    if (hit.OnInlineObject) {
        hit.InlineShape = ShapeAt(doc, hit.CharPos);
        if (hit.InlineShape) {
            // The object as the line shows it: its scaled size at the zoom.
            const int32_t k = hit.CharPos.Offset - line->First;
            const SIZE size{std::max(0, line->DeviceX(k + 1) - line->DeviceX(k)),
                            doc.TwipsToPixelsY(hit.InlineShape->Rect.Height())};
            const int32_t left = Saturate(textLeft + line->DeviceX(k));
            const int32_t bottom = Saturate(lineTop + line->DeviceHeight());
            hit.InlineShapeRect = {left, Saturate(int64_t(bottom) - size.cy), Saturate(int64_t(left) + size.cx),
                                   bottom};
            // The handles of the object when it alone is selected.
            const TDocRange& sel = *doc.Selection->CurrentRange();
            const bool alone = doc.Selection->Count() == 1 && sel.Start.Par == parIndex && sel.End.Par == parIndex &&
                               sel.Start.Offset == hit.CharPos.Offset && sel.End.Offset == hit.CharPos.Offset + 1;
            if (!keyboard && hit.OnSelection && alone && !hit.InlineShape->IsHorizontalRule())
                hit.InlineHandle = InlineHandleAt(hit.InlineShapeRect, p, ScaleMetric(kInlineHandleSize));
        }
    }

    // 13. What lies at the text: the heading, the fields, the note marks.
    if (hit.InLineVert) {
        if (doc.StoryOfPar(parIndex) == kStoryMain && par.Format.OutlineLevel >= 0 && par.Format.OutlineLevel < 9 &&
            !doc.IsParHidden(parIndex))
            hit.HeadingPar = parIndex;
        if (hit.InLineHorz) {
            doc.RebuildFieldIndex();
            // A field starting exactly at the position lies after the point
            // when the point is left of it.
            const auto onField = [&](TField* field, const TDocPos& at) -> TField* {
                if (!field || keyboard) return field;
                const TDocRange& r = doc.FieldRange(*field);
                if (r.Start.Par == at.Par && r.Start.Offset == at.Offset && at.Offset >= line->First &&
                    target < line->DeviceX(std::min(at.Offset - line->First, line->Count)))
                    return nullptr;
                return field;
            };
            static const TFieldKindSet kNotFieldAt{kFieldTypeIndex, kFieldTypeToc, kFieldTypeHyperlink};
            hit.FieldAt = onField(doc.FindFieldAt(hit.CharPos, nullptr, &kNotFieldAt, kAnyFieldKind, kFieldInstruction),
                                  hit.CharPos);
            hit.HyperlinkField = onField(doc.FindFieldOfTypeAt(hit.CharPos, kFieldTypeHyperlink), hit.CharPos);
            hit.TextBlockField = doc.FindFieldOfClassAt(hit.CharPos, kFieldNoteText);
            const TDocPos markAt = hit.CharBeforePos.Offset == kUndefined32 ? hit.CharPos : hit.CharBeforePos;
            hit.NoteRefField = onField(doc.FindFieldOfClassAt(markAt, kFieldNoteMark), markAt);
            if (hit.TextBlockField)
                hit.NoteClass4Field = onField(doc.FindFieldOfClassAt(markAt, kFieldNoteNumber), markAt);
        }
    }

    // 4 and 13. The floating shape under the point, the topmost first; one
    // behind the text only with Alt or when it is selected.
    if (!keyboard) {
        const TPoint rel{Saturate(int64_t(p.X) - page.DeviceBounds.Left),
                         Saturate(int64_t(p.Y) - page.DeviceBounds.Top)};
        bool onFrame = false;
        for (int32_t k = page.Shapes.Count - 1; k >= 0 && !hit.FloatingShape; --k) {
            TShape* shape = page.Shapes.ItemAs<TShape>(k);
            if (!shape || shape->Props.WrapType == kWrapInLine) continue;
            const TRect& twips = size_t(k) < page.ShapeRects.size() ? page.ShapeRects[size_t(k)] : shape->Rect;
            const TRect r = doc.TwipsRectToPixels(twips);
            if (rel.X < r.Left || rel.X >= r.Right || rel.Y < r.Top || rel.Y >= r.Bottom) continue;
            hit.FloatingShape = shape;
            // A selected shape's frame: the rim its tolerance wide.
            const int32_t t = ScaleMetric(kShapeHandleSize) / 2;
            onFrame =
                    (shape->Flags & kShapeSelected) && !(rel.X >= int64_t(r.Left) + t && rel.X < int64_t(r.Right) - t &&
                                                         rel.Y >= int64_t(r.Top) + t && rel.Y < int64_t(r.Bottom) - t);
        }
        // A shape behind the text yields to the text, unless the point is on
        // its selection frame or Alt is held down.
        if (hit.FloatingShape && hit.FloatingShape->PaintsBehindText() && hit.InLineVert && !onFrame &&
            GetKeyState(VK_MENU) >= 0)
            hit.FloatingShape = nullptr;
        // The sizing handles of the selected shapes, the topmost first.
        for (int32_t k = page.Shapes.Count - 1; k >= 0 && !hit.FloatingHandle; --k) {
            TShape* shape = page.Shapes.ItemAs<TShape>(k);
            if (!shape || !(shape->Flags & kShapeSelected) || shape->Props.WrapType == kWrapInLine) continue;
            TRect handles[8];
            const uint16_t shown = shape->HandleRects(handles, ScaleMetric(kShapeHandleSize));
            for (int32_t h = 0; h < 8; ++h)
                if ((shown & (1u << h)) && rel.X >= handles[h].Left && rel.X < handles[h].Right &&
                    rel.Y >= handles[h].Top && rel.Y < handles[h].Bottom) {
                    hit.FloatingHandle = uint8_t(h + 1);
                    hit.FloatingHandleShape = shape;
                }
        }
        // The anchor mark of the selected shapes.
        const TRect& mark = doc.AnchorMark;
        hit.OnShapeAnchor = doc.AnchorMarkPage == pageIndex && rel.X >= mark.Left && rel.X < mark.Right &&
                            rel.Y >= mark.Top && rel.Y < mark.Bottom;
        // A shape anchored in wholly selected text belongs to the selection
        // (it shows selected with it); one selected by a click alone does
        // not, so that a press on it moves it again.
        const int32_t anchor =
                hit.FloatingShape && hit.FloatingShape->AnchorPar ? hit.FloatingShape->AnchorPar->Index() : -1;
        if (anchor >= 0 && doc.HasSelection() && IsParSelectedWhole(doc, anchor) && hit.Pos.Par != kUndefined32) {
            hit.CharPos = hit.Pos;
            hit.OnSelection = true;
        }
    }

    // 15. The spotlight.
    if (doc.IsSpotlightOn())
        hit.OutsideSpotlight = !(hit.InLineVert && PosInRangeInclusive(hit.Pos, doc.SpotlightRange));
    return hit.OutsideSpotlight;
}

// Step 7: the cell under the point and its strips, the row selection area,
// the table whose handles or insertion markers the point may reach.
void TDocForm::CellsAndTablesAt(TPage& page, TPoint p, TDocHit& hit) {
    TDoc& doc = *Doc;
    for (TBox* b = hit.Box; b; b = b->Parent)
        if (IsCellProper(*b)) {
            hit.Cell = b;
            break;
        }
    const int32_t offset = ScaleMetric(kStripOffset), thickness = ScaleMetric(kStripThickness);
    if (TBox* cell = hit.Cell) {
        const TRect r = DocRectOf(*cell);
        const bool inside = InRect(p, r.Left, r.Top, r.Width(), r.Height());
        hit.OnSelection = inside && cell->CellSelected();
        if (CellEditable(doc, *cell)) {
            hit.InCellSelectBar = InRect(p, int64_t(r.Left) + offset, int64_t(r.Top) + offset, thickness,
                                         int64_t(r.Height()) - 2 * int64_t(offset));
            const TBox* table = cell->Parent;
            const bool firstRow = table && (table->Flags & kBoxTableFirstPart) && (cell->Flags & kBoxFirstRowPart) &&
                                  (cell->Flags & kBoxCellStart);
            hit.InColumnSelectBar = firstRow && InRect(p, int64_t(r.Left) + offset, int64_t(r.Top) + offset,
                                                       int64_t(r.Width()) - offset, thickness);
        }
    }
    // Left of a table's row.
    if (hit.Box->Kind == kKindTableBox && TableEditable(doc, hit.Box)) {
        const std::vector<TBox*> cells = CellsOf(*hit.Box);
        const int32_t distance = ScaleMetric(kRowSelectDistance);
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
            const TRect r = DocRectOf(**it);
            if (p.Y >= r.Top && p.Y < r.Bottom && int64_t(p.X) < int64_t(r.Left) - distance) {
                hit.InRowSelectArea = true;
                hit.Cell = *it;
                break;
            }
        }
    }
    FindCellBorder(page, p, hit);

    // The table whose handle zone holds the point: the one showing its
    // handles (with room above and below for them), else the one round the
    // box.
    const int32_t zoneX = ScaleMetric(kTableZoneX), zoneY = ScaleMetric(kTableZoneY);
    const auto inZone = [&](const TBox* table, int32_t dy) {
        const TRect r = DocRectOf(*table);
        return InRect(p, int64_t(r.Left) - zoneX, int64_t(r.Top) - dy, int64_t(r.Width()) + 2 * int64_t(zoneX),
                      int64_t(r.Height()) + 2 * int64_t(dy));
    };
    TBox* hovered = doc.HoveredTable;
    if (hovered && hovered->Page == &page && TableEditable(doc, hovered) && inZone(hovered, zoneY))
        hit.TableBox = hovered;
    if (!hit.TableBox) {
        TBox* around = hit.Box->Kind == kKindTableBox ? hit.Box : hit.Box->EnclosingTable();
        if (TableEditable(doc, around) && inZone(around, 0)) hit.TableBox = around;
    }
    TBox* table = hit.TableBox;
    if (!table) return;
    const auto& part = static_cast<const TTableBox&>(*table);
    const TPoint o = table->DocOrigin();
    const TRect cells = part.DeviceCellBounds;
    const auto onHandle = [&](const TRect& h) {
        return InRect(p, int64_t(o.X) + h.Left, int64_t(o.Y) + h.Top, h.Width(), h.Height());
    };
    if ((table->Flags & kBoxTableFirstPart) && onHandle(part.MoveHandle)) {
        hit.OnTableMoveHandle = doc.ViewMode == kViewPrintLayout;
        hit.GrabOffset = {Saturate(int64_t(o.X) + cells.Left - p.X), Saturate(int64_t(o.Y) + cells.Top - p.Y)};
        return;
    }
    if ((table->Flags & kBoxTableLastPart) && onHandle(part.SizeHandle)) {
        hit.OnTableResizeHandle = true;
        hit.GrabOffset = {Saturate(int64_t(o.X) + cells.Right - p.X), Saturate(int64_t(o.Y) + cells.Bottom - p.Y)};
    }
    FindInsertMarker(*table, p, hit);
}

bool TDocForm::FindCellBorder(TBox& box, TPoint p, TDocHit& hit) {
    const int32_t offset = ScaleMetric(kStripOffset), thickness = ScaleMetric(kStripThickness);
    for (int32_t i = box.ChildCount() - 1; i >= 0; --i) {
        TBox* child = box.Child(i);
        if (!child) continue;
        // Nested tables first.
        if (FindCellBorder(*child, p, hit)) return true;
        if (!IsCellProper(*child) || !(child->Flags & kBoxCellStart)) continue;
        const TRect r = DocRectOf(*child);
        const int64_t stripHeight = std::max<int64_t>(1, int64_t(r.Height()) - 2 * int64_t(offset));
        uint8_t border = 0;
        TPoint grab;
        if (InRect(p, r.Left, int64_t(r.Bottom) - offset, r.Width(), thickness) && (child->Flags & kBoxCellEnd)) {
            border = 7;
            grab.Y = Saturate(int64_t(r.Bottom) - p.Y);
        } else if (InRect(p, int64_t(r.Right) - offset, int64_t(r.Top) + offset, thickness, stripHeight)) {
            border = 5;
            grab.X = Saturate(int64_t(r.Right) - p.X);
        } else if (InRect(p, int64_t(r.Left) - offset, int64_t(r.Top) + offset, thickness, stripHeight)) {
            border = 4;
            grab.X = Saturate(int64_t(r.Left) - p.X);
        }
        if (!border) continue;
        // A border of text that cannot be edited is no border.
        if (CellEditable(*Doc, *child)) {
            hit.CellBorder = border;
            hit.BorderCell = child;
            hit.GrabOffset = grab;
        }
        return true;
    }
    return false;
}

void TDocForm::FindInsertMarker(TBox& table, TPoint p, TDocHit& hit) {
    TDoc& doc = *Doc;
    TTableInsertMarker& marker = hit.InsertMarker;
    // The marker found last stays while the point is in its zone.
    if (KeptInsertMarker.Kind != 0 && InRect(p, KeptInsertMarker.Zone.Left, KeptInsertMarker.Zone.Top,
                                             KeptInsertMarker.Zone.Width(), KeptInsertMarker.Zone.Height())) {
        marker = KeptInsertMarker;
        return;
    }
    const int32_t size = ScaleMetric(kInsertMarkerSize), half = size / 2, offset = ScaleMetric(kStripOffset);
    const int32_t near = ScaleMetric(kNearRow);
    const std::vector<TBox*> cells = CellsOf(table);
    if (cells.empty()) return;
    const auto rowMarker = [&](TTableRow* row, int32_t edge, int32_t y) {
        if (int64_t(p.X) < int64_t(edge) - offset || p.X > edge) return false;
        marker.Kind = 1;
        marker.Row = row;
        marker.Zone = {Saturate(int64_t(edge) - size), Saturate(int64_t(y) - half), edge, Saturate(int64_t(y) + half)};
        return true;
    };
    // Rows, from the last: the first whose top is at the point.
    struct TRowTop {
        TTableRow* Row;
        int32_t Top, Left;
    };
    std::vector<TRowTop> rows;
    for (TBox* cell : cells) {
        auto* row = static_cast<TCellBox*>(cell)->Row;
        const TRect r = DocRectOf(*cell);
        if (rows.empty() || rows.back().Row != row) {
            rows.push_back({row, r.Top, r.Left});
        } else {
            rows.back().Top = std::min(rows.back().Top, r.Top);
            rows.back().Left = std::min(rows.back().Left, r.Left);
        }
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (std::abs(int64_t(it->Top) - p.Y) > near) continue;
        if (rowMarker(it->Row, it->Left, it->Top)) return;
        break;
    }
    // Below the table's last row, at its bottom left corner.
    if (table.Flags & kBoxTableLastPart) {
        TRect corner = DocRectOf(*cells.front());
        for (TBox* cell : cells) {
            const TRect r = DocRectOf(*cell);
            if (r.Bottom > corner.Bottom || (r.Bottom == corner.Bottom && r.Left < corner.Left)) corner = r;
        }
        if (std::abs(int64_t(corner.Bottom) - p.Y) <= near && rowMarker(nullptr, corner.Left, corner.Bottom)) {
            int64_t widest = 0;
            for (TBox* cell : cells) {
                const TRect r = DocRectOf(*cell);
                if (std::abs(int64_t(r.Bottom) - corner.Bottom) <= near)
                    widest = std::max(widest, int64_t(r.Right) - corner.Left);
            }
            marker.LineLength = Saturate(widest + 2);
            return;
        }
    }
    // Above the table's first row, at a column border.
    if (!(table.Flags & kBoxTableFirstPart)) return;
    const TRect top = DocRectOf(table);
    const int32_t cellsTop = Saturate(int64_t(top.Top) + static_cast<const TTableBox&>(table).DeviceCellBounds.Top);
    if (std::abs(int64_t(p.Y) - cellsTop) > ScaleMetric(kNearTableTop)) return;
    const std::vector<int32_t> grid = GetTableGrid(doc, table.Index, nullptr, false);
    if (grid.empty()) return;
    // Where the grid's twips stand in document pixels.
    int64_t origin = INT64_MIN;
    for (TBox* cell : cells) {
        int32_t left = 0, right = 0;
        static_cast<TCellBox*>(cell)->CellEdges(left, right);
        if (right == kNoCellEdge) continue;
        origin = std::max(origin, int64_t(DocRectOf(*cell).Right) - doc.TwipsToPixelsX(right));
    }
    if (origin == INT64_MIN) return;
    for (auto it = grid.rbegin(); it != grid.rend(); ++it) {
        const int64_t x = origin + doc.TwipsToPixelsX(*it);
        if (std::abs(x - p.X) > near) continue;
        marker.Kind = 2;
        marker.Edge = *it;
        marker.Zone = {Saturate(x - half), Saturate(int64_t(cellsTop) - size), Saturate(x + half), cellsTop};
        return;
    }
}

// The client point in the 0..21600 square of the shape being edited; a
// shape without width or height gives 0 along that axis.
TPoint TDocForm::ShapePointFromClient(int32_t x, int32_t y) {
    if (!Doc || !Doc->ActiveShape) return {};
    TDoc& doc = *Doc;
    const TShape& shape = *doc.ActiveShape;
    TPoint p = ClientToDoc(x, y);
    if (shape.Page) {
        p.X = Saturate(int64_t(p.X) - shape.Page->DeviceBounds.Left);
        p.Y = Saturate(int64_t(p.Y) - shape.Page->DeviceBounds.Top);
    }
    const int64_t tx = doc.PixelsToTwipsY(p.X);
    const int64_t ty = doc.PixelsToTwipsY(p.Y);
    const TRect& r = shape.Rect;
    const int64_t w = int64_t(r.Right) - r.Left;
    const int64_t h = int64_t(r.Bottom) - r.Top;
    const auto scale = [](int64_t v, int64_t extent) {
        return extent == 0 ? 0 : Saturate((v * 21600 + (v >= 0 ? extent / 2 : -extent / 2)) / extent);
    };
    return {scale(tx - r.Left, w), scale(ty - r.Top, h)};
}

}  // namespace vlx
