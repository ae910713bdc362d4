// What lies under a point of the document window: the page, the boxes, the
// line and the character boundary nearest the point, and where the point
// lies about them (the margin, the page gap, links, in-line objects).

#include <algorithm>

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
        // The cell around the box.
        for (TBox* b = hit.Box; b; b = b->Parent)
            if (b->Kind == kKindCellBox) {
                hit.Cell = b;
                break;
            }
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
        hit.OnSelection = doc.PosInSelection(hit.CharPos);
    }
    hit.LinkSpan = doc.LinkTextAt(hit.Pos);
    hit.OnLinkText = hit.InLineVert && hit.InLineHorz && hit.LinkSpan.Length > 0 &&
                     hit.LinkSpan.Pos.Offset + hit.LinkSpan.Length > hit.Pos.Offset;
    hit.OnInlineObject = hit.InLineVert && hit.InLineHorz &&
                         (keyboard || line->DeviceX(hit.CharPos.Offset - line->First) < target) &&
                         hit.CharPos.Offset < par.Length && par.CharAt(hit.CharPos.Offset) == kInlineObjectChar;
    if (hit.OnInlineObject) {
        hit.InlineShape = doc.ShapeAt(hit.CharPos);
        if (hit.InlineShape) {
            const SIZE size = hit.InlineShape->PixelSize();
            const int32_t left = Saturate(textLeft + line->DeviceX(hit.CharPos.Offset - line->First));
            const int32_t bottom = Saturate(lineTop + line->DeviceHeight());
            hit.InlineShapeRect = {left, Saturate(int64_t(bottom) - size.cy), Saturate(int64_t(left) + size.cx),
                                   bottom};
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
        for (int32_t k = page.Shapes.Count - 1; k >= 0 && !hit.FloatingShape; --k) {
            TShape* shape = page.Shapes.ItemAs<TShape>(k);
            if (!shape || shape->Props.WrapType == kWrapInLine) continue;
            const TRect& twips = size_t(k) < page.ShapeRects.size() ? page.ShapeRects[size_t(k)] : shape->Rect;
            const TRect r = doc.TwipsRectToPixels(twips);
            if (rel.X < r.Left || rel.X >= r.Right || rel.Y < r.Top || rel.Y >= r.Bottom) continue;
            if (shape->PaintsBehindText() && !(shape->Flags & kShapeSelected) && GetKeyState(VK_MENU) >= 0) continue;
            hit.FloatingShape = shape;
        }
        if (hit.FloatingShape && (hit.FloatingShape->Flags & kShapeSelected) && hit.Pos.Par != kUndefined32) {
            hit.CharPos = hit.Pos;
            hit.OnSelection = true;
        }
    }

    // 15. The spotlight.
    if (doc.IsSpotlightOn())
        hit.OutsideSpotlight = !(hit.InLineVert && PosInRangeInclusive(hit.Pos, doc.SpotlightRange));
    return hit.OutsideSpotlight;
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
