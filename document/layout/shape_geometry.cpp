// The geometry of shapes: positioning on the page, the areas text keeps
// clear of, sizing handles and resizing, in-line and floating.
//
// Every value here may come from a hostile file: rectangles, offsets,
// distances and polygon points are combined in 64 bits and clamped to the
// coordinate range that regions and devices use, so that no sum overflows
// and no region grows without bound.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/char_classes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "graphics/pictures/png_image.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/region.h"

namespace vlx {

using platform::gdi::ClampCoord;

namespace {

// Wrap distances are stored in EMU.
constexpr int32_t kEmuPerTwip = 635;
// The wrap polygon's square.
constexpr int32_t kPolygonSpan = 21600;
// The smallest side a resized shape keeps, twips.
constexpr int32_t kMinShapeSide = 72;
// The largest scale in-line shapes take, percent.
constexpr int32_t kMaxShapeScale = 100000;
// The pages the anchor look-up builds per round.
constexpr int32_t kAnchorPagesPerRound = 8;

// Wrap rectangles are in units of 8 twips. Their polygon is clamped to this
// many units around the shape's corner (65536 twips, larger than any page),
// so that the region has a bounded number of bands; a polygon with more
// points than the limit is thinned out, and a region that still yields too
// many rectangles is replaced by its bounding rectangle.
constexpr int32_t kWrapUnitLimit = 8192;
constexpr size_t kMaxWrapPoints = 256;
constexpr size_t kMaxWrapRects = 1024;

// value * numerator / denominator in 64 bits, truncated toward zero and
// clamped to the coordinate range; 0 for a zero denominator.
int32_t Scale(int64_t value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    return ClampCoord(value * numerator / denominator);
}

// MulDiv's rounding (half away from zero) without its -1 on overflow.
int32_t ScaleRounded(int64_t value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    int64_t product = value * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    product = std::llabs(product);
    const int64_t d = std::llabs(denominator);
    const int64_t q = (product + d / 2) / d;
    return ClampCoord(negative ? -q : q);
}

// A wrap distance in twips; a negative one (only a damaged file has it)
// counts as none, so that text never runs into the shape.
int32_t DistanceToTwips(int32_t emu) { return emu == kUndefined32 ? 0 : std::max(emu, 0) / kEmuPerTwip; }

bool IsDraft(const TDoc* doc) { return doc && doc->ViewMode != kViewPrintLayout; }

TPage* PageOfBox(TBox& box) {
    if (box.Kind == kKindPage) return static_cast<TPage*>(&box);
    return box.Page && box.Page->Kind == kKindPage ? static_cast<TPage*>(box.Page) : nullptr;
}

// The anchor paragraph's index, -1 when it is not in the document.
int32_t AnchorIndex(const TShape& shape) {
    if (!shape.AnchorPar || !shape.Doc) return -1;
    return shape.AnchorPar->Index();
}

// The relations a shape is placed by: posh, posrelh, posv, posrelv.
struct TPlacement {
    int32_t PosH = 0;
    int32_t RelH = 2;
    int32_t PosV = 0;
    int32_t RelV = 2;
};

// The relations inside and outside become left or right (top or bottom) by
// the page: page numbers start at 1, so a page with an odd Index has an even
// number (a left-hand page, whose inside is on the right). Margin-relative
// positions against a page box go to the page or the top margin area.
// Values the Part does not know count as the default relation 2.
void NormaliseRelations(TPlacement& at, const TBox& box, const TPage* page) {
    const bool evenNumber = page && (page->Index & 1) != 0;
    if (at.RelH < 0 || at.RelH > 7) at.RelH = 2;
    if (at.RelV < 0 || at.RelV > 7) at.RelV = 2;
    if (at.RelH == 6)
        at.RelH = evenNumber ? 5 : 4;
    else if (at.RelH == 7)
        at.RelH = evenNumber ? 4 : 5;
    if (at.RelV == 6)
        at.RelV = evenNumber ? 4 : 5;
    else if (at.RelV == 7)
        at.RelV = evenNumber ? 5 : 4;
    if (at.RelV == 0 && box.Kind == kKindPage && (at.PosV > 1 || !box.InFooter())) at.RelV = at.PosV > 1 ? 1 : 4;
}

// The page metrics the positioning tables use.
struct TPageFrame {
    int64_t ML = 0, MR = 0, PW = 0, PH = 0, TM = 0, BM = 0, HB = 0, FS = 0;
};

TPageFrame FrameOf(const TDoc* doc, const TPage* page) {
    TPageFrame f;
    if (!page) return f;
    f.PW = page->Width();
    f.PH = page->Height();
    if (page->Section) {
        int32_t left = 0, right = 0;
        if (doc) doc->PageMargins(*page->Section, page->Index, left, right);
        f.ML = left;
        f.MR = right;
        f.TM = page->Section->PageParams[kMarginTop];
        f.BM = page->Section->PageParams[kMarginBottom];
    }
    f.HB = page->HeaderBottom();
    f.FS = page->FooterSpace();
    return f;
}

// The top of paragraph i's first line in the box tree, relative to the box's
// content (inside its insets); 0 when the box holds no line of it.
int32_t FirstLineTop(const TBox& box, const TPar* par, int32_t i) {
    if (!par) return 0;
    const int32_t k = box.FirstLineOfPar(i);
    if (k < 0 || k >= par->LineCount()) return 0;
    const TLine* line = par->LineAt(k);
    int64_t y = line->Top;
    const auto* lineBox = static_cast<const TBox*>(line->Box);
    // A line of a box inside the anchor box: add the boxes between.
    if (lineBox && lineBox != &box && lineBox->HasAncestor(&box)) {
        y += lineBox->Insets.Top - box.Insets.Top;
        y += lineBox->OffsetToAncestor({0, 0}, &box).Y;
    }
    return ClampCoord(y);
}

}  // namespace

// ---- anchor ----

TLine* TShape::PlacedAnchorLine() const {
    const TPar* par = AnchorPar;
    if (!par || !(par->Flags & kParLaidOut) || par->LineCount() == 0) return nullptr;
    const int32_t k = par->LineOfChar(AnchorOffset, 0x7FFFFFFF, true);
    if (k < 0 || k >= par->LineCount()) return nullptr;
    TLine* line = par->LineAt(k);
    return line->Box ? line : nullptr;
}

TLine* TShape::AnchorLine() {
    if (AnchorIndex(*this) < 0) return nullptr;
    // Pagination goes on a few pages at a time until the anchor's line is
    // placed; an anchor in text that never reaches a page (or a document
    // whose pagination stops) ends the search with the last page.
    while (!IsAnchorPlaced() && Doc && !Doc->PaginationComplete) {
        const int32_t count = Doc->PageCount();
        Doc->Paginate(count, count + kAnchorPagesPerRound - 1);
        if (Doc->PageCount() <= count && !Doc->PaginationComplete) break;
    }
    return PlacedAnchorLine();
}

// ---- kinds ----

int32_t TShape::WrapType() const {
    const int32_t type = Props.WrapType;
    // Draft views place every floating shape in the text column: only top
    // and bottom wrapping survives there. In-line shapes stay in line.
    if (IsDraft(Doc) && type != kWrapInLine && type != kWrapTopBottom) return kWrapSquare;
    return type;
}

bool TShape::PaintsBehindText() const {
    if (Props.GetValue(kSpBehindDocument) != 0) return true;
    return (Props.WrapType == kWrapTight || Props.WrapType == kWrapThrough) && Props.HasWrapPolygon();
}

SIZE TShape::GetScale() const {
    return Props.FitToWidth ? SIZE{Props.FitScale, Props.FitScale} : SIZE{Props.ScaleX, Props.ScaleY};
}

// ---- positioning ----

void TShape::PlaceInPage(const TRect& r, TBox& anchorBox, TRect& p, int32_t anchorY, const TShapeProps& props) {
    TPage* page = PageOfBox(anchorBox);
    const int32_t parIndex = AnchorIndex(*this);
    const bool inTable = Doc && parIndex >= 0 && IsTablePar(*Doc, parIndex);
    const bool draft = IsDraft(Doc);
    const int64_t w = int64_t(r.Right) - r.Left;
    const int64_t h = int64_t(r.Bottom) - r.Top;
    int64_t left = r.Left;
    int64_t top = r.Top;

    TPlacement at;
    at.PosH = props.GetValue(kSpPosH);
    at.PosV = props.GetValue(kSpPosV);
    if (inTable || draft) {
        if (draft && (at.PosH == 0 || at.PosH > 3)) {
            // The alignment nearest to where the shape stands in the box.
            const int64_t inner = int64_t(anchorBox.Width()) - anchorBox.Insets.Left - anchorBox.Insets.Right;
            const int64_t mag = std::llabs(int64_t(r.Left));
            const int64_t c = props.WrapType == kWrapTopBottom ? std::llabs((int64_t(r.Left) + r.Right) / 2 - inner / 2)
                                                               : INT64_MAX;
            const int64_t distance = std::llabs(inner - r.Right);
            DraftAlign = distance < c && distance < mag ? 3 : (distance < c || c >= mag ? 1 : 2);
            top = 0;
        }
    } else {
        at.RelH = props.GetValue(kSpPosRelH);
        at.RelV = props.GetValue(kSpPosRelV);
        NormaliseRelations(at, anchorBox, page);
    }
    const TPageFrame f = FrameOf(Doc, page);

    // Column and character positions go by the anchor paragraph's width
    // and indents.
    int64_t textWidth = 0, leftIndent = 0, rightIndent = 0;
    if (at.RelH == 2 || at.RelH == 3) {
        textWidth = anchorBox.TextWidth(parIndex);
        if (AnchorPar) {
            leftIndent = draft ? 0 : AnchorPar->Format.LeftIndent;
            rightIndent = draft && !inTable ? 0 : AnchorPar->Format.RightIndent;
        }
    }

    // Horizontal: posh by posrelh. Left and right of the page are its edges.
    switch (at.PosH) {
        case 0:
            if (at.RelH == 0)
                left += f.ML;
            else if (at.RelH == 5)
                left += f.PW - f.MR;
            break;
        case 1:
            switch (at.RelH) {
                case 0: left = f.ML; break;
                case 1: left = 0; break;
                case 4: left = 0; break;
                case 5: left = f.PW - f.MR; break;
                default: left = leftIndent; break;
            }
            break;
        case 2:
            switch (at.RelH) {
                case 0: left = (f.ML + f.PW - f.MR - w) / 2; break;
                case 1: left = (f.PW - w) / 2; break;
                case 4: left = (f.ML - w) / 2; break;
                case 5: left = f.PW - (f.MR - w) / 2 - w; break;
                default: left = (textWidth - w) / 2; break;
            }
            break;
        case 3:
            switch (at.RelH) {
                case 0: left = f.PW - f.MR - w; break;
                case 1: left = f.PW - w; break;
                case 4: left = f.ML - w; break;
                case 5: left = f.PW - w; break;
                default: left = textWidth - w - rightIndent; break;
            }
            break;
        default: break;  // inside and outside keep the rectangle
    }

    // Vertical: posv by posrelv.
    switch (at.PosV) {
        case 0:
            if (at.RelV == 0)
                top += f.HB;
            else if (at.RelV == 5)
                top = f.PH + top - f.BM;
            break;
        case 1:
            switch (at.RelV) {
                case 0: top = f.HB; break;
                case 1: top = 0; break;
                case 4: top = 0; break;
                case 5: top = f.PH - f.BM; break;
                default: break;
            }
            break;
        case 2:
            switch (at.RelV) {
                case 0: top = (f.HB + f.PH - f.FS - h) / 2; break;
                case 1: top = (f.PH - h) / 2; break;
                case 4: top = (f.TM - h) / 2; break;
                case 5: top = f.PH - (f.BM - h) / 2 - h; break;
                default: top = anchorBox.Bounds.Top - h / 2; break;
            }
            break;
        case 3:
            switch (at.RelV) {
                case 0: top = f.PH - f.FS - h; break;
                case 1: top = f.PH - h; break;
                case 4: top = f.TM - h; break;
                case 5: top = f.PH - h; break;
                default: top = -h; break;
            }
            break;
        default: break;
    }

    // Column- and paragraph-relative positions become page positions; in a
    // table they stay relative to the cell's box.
    const bool columnH = at.RelH == 2 || at.RelH == 3;
    const bool paragraphV = at.RelV == 2 || at.RelV == 3;
    TPoint offset{};
    if (!inTable && page && &anchorBox != page) offset = anchorBox.OffsetToAncestor({0, 0}, page);
    if (columnH) left += int64_t(offset.X) + anchorBox.Insets.Left;
    if (paragraphV) {
        const int64_t y = anchorY == kAnchorYFirstLine ? FirstLineTop(anchorBox, AnchorPar, parIndex) : anchorY;
        top += int64_t(offset.Y) + y + anchorBox.Insets.Top;
    }
    p.Left = ClampCoord(left);
    p.Top = ClampCoord(top);
    p.Right = ClampCoord(int64_t(p.Left) + std::clamp<int64_t>(w, -(int64_t(1) << 28), int64_t(1) << 28));
    p.Bottom = ClampCoord(int64_t(p.Top) + std::clamp<int64_t>(h, -(int64_t(1) << 28), int64_t(1) << 28));
}

int32_t TShape::PageRectToAnchor(const TRect& page, TBox& anchorBox, TRect& r, int32_t anchorY, TShapeProps& props) {
    TPage* pageBox = PageOfBox(anchorBox);
    const int32_t parIndex = AnchorIndex(*this);
    const bool inTable = Doc && parIndex >= 0 && IsTablePar(*Doc, parIndex);
    TPlacement at;
    at.PosH = props.GetValue(kSpPosH);
    at.PosV = props.GetValue(kSpPosV);
    at.RelH = props.GetValue(kSpPosRelH);
    at.RelV = props.GetValue(kSpPosRelV);
    // Character and line positions are kept as column and paragraph ones;
    // in a table both relations are the cell's.
    if (at.RelH == 3) at.RelH = 2;
    if (at.RelV == 3) at.RelV = 2;
    if (inTable) at.RelH = at.RelV = 2;
    NormaliseRelations(at, anchorBox, pageBox);
    props.SetValue(kSpPosRelH, at.RelH);
    props.SetValue(kSpPosRelV, at.RelV);
    if (IsDraft(Doc)) at.RelH = at.RelV = 2;

    const TPageFrame f = FrameOf(Doc, pageBox);
    int64_t left = page.Left, right = page.Right, top = page.Top, bottom = page.Bottom;
    if (at.RelH == 0) {
        left -= f.ML, right -= f.ML;
    } else if (at.RelH == 5) {
        left += f.MR - f.PW, right += f.MR - f.PW;
    }
    if (at.RelV == 0) {
        top -= f.HB, bottom -= f.HB;
    } else if (at.RelV == 5) {
        top += f.BM - f.PH, bottom += f.BM - f.PH;
    }
    TPoint offset{};
    if (!inTable && pageBox && &anchorBox != pageBox) offset = anchorBox.OffsetToAncestor({0, 0}, pageBox);
    if (at.RelH == 2) {
        const int64_t dx = int64_t(offset.X) + anchorBox.Insets.Left;
        left -= dx, right -= dx;
    }
    int32_t result = uint8_t(at.RelV - 4);
    if (at.RelV == 2) {
        const int64_t y = anchorY == kAnchorYFirstLine ? FirstLineTop(anchorBox, AnchorPar, parIndex) : anchorY;
        const int64_t dy = int64_t(offset.Y) + anchorBox.Insets.Top;
        top -= dy + y, bottom -= dy + y;
        result = ClampCoord(y + anchorBox.Insets.Top);
    }
    r = {ClampCoord(left), ClampCoord(top), ClampCoord(right), ClampCoord(bottom)};
    return result;
}

void TShape::ShiftWithAnchor(int32_t dy) {
    if (PlacedAgainst) return;
    const int32_t relation = Props.GetValue(kSpPosRelV);
    if (relation != 2 && relation != 3) return;
    Rect.Top = ClampCoord(int64_t(Rect.Top) + dy);
    Rect.Bottom = ClampCoord(int64_t(Rect.Bottom) + dy);
}

// ---- the areas text keeps clear of ----

TRect TShape::ExclusionRect(const TRect& rect, const TBox& box) const {
    const int32_t t = WrapType();
    int64_t left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
    const bool sides = t == kWrapSquare || t == kWrapTight || t == kWrapThrough;
    if (sides) {
        left -= DistanceToTwips(Props.GetValue(kSpWrapDistLeft));
        right += DistanceToTwips(Props.GetValue(kSpWrapDistRight));
    }
    if (t == kWrapTopBottom || t == kWrapSquare) {
        top -= DistanceToTwips(Props.GetValue(kSpWrapDistTop));
        bottom += DistanceToTwips(Props.GetValue(kSpWrapDistBottom));
    }
    const int64_t width = box.Width();
    if (t == kWrapTopBottom) {
        left = 0;
        right = width;
    } else if (sides) {
        switch (Props.WrapSide) {
            case 1: right = width; break;  // text on the left only
            case 2: left = 0; break;       // text on the right only
            case 3: {
                // Text on the larger side: the side away from the shape's
                // centre.
                const int64_t centre = int64_t(rect.Left) + rect.Right;
                if (centre < width)
                    left = 0;
                else if (centre > width)
                    right = width;
                break;
            }
            default: break;
        }
    }
    return {ClampCoord(left), ClampCoord(top), ClampCoord(right), ClampCoord(bottom)};
}

TRect TShape::WrapBounds() const {
    TRect r = Rect;
    if (!Props.HasWrapPolygon()) return r;
    const int64_t width = int64_t(Rect.Right) - Rect.Left;
    const int64_t height = int64_t(Rect.Bottom) - Rect.Top;
    for (const TWrapPoint& pt : Props.WrapPolygon) {
        const int32_t x = ClampCoord(Rect.Left + int64_t(ScaleRounded(pt.X, width, kPolygonSpan)));
        const int32_t y = ClampCoord(Rect.Top + int64_t(ScaleRounded(pt.Y, height, kPolygonSpan)));
        r.Left = std::min(r.Left, x);
        r.Right = std::max(r.Right, x);
        r.Top = std::min(r.Top, y);
        r.Bottom = std::max(r.Bottom, y);
    }
    return r;
}

std::span<const TRect> TShape::WrapRects() {
    const TPoint size{ClampCoord(int64_t(Rect.Right) - Rect.Left), ClampCoord(int64_t(Rect.Bottom) - Rect.Top)};
    if ((Flags & kShapeWrapCacheValid) && WrapCacheSize_ == size && WrapCacheType_ == Props.WrapType)
        return WrapRectCache;

    // Scratch buffers shared by every shape: the scaled points, the
    // region's data and the marks of merged rectangles.
    static std::vector<POINT> points;
    static std::vector<uint8_t> regionData;
    static std::vector<uint8_t> gone;

    const std::vector<TWrapPoint>& polygon = Props.HasWrapPolygon() ? Props.WrapPolygon : DefaultWrapSquare();
    // 8 twips per unit: the polygon's 21600 square times 8.
    const int64_t width = std::clamp<int64_t>(size.X, 0, int64_t(kWrapUnitLimit) * 8);
    const int64_t height = std::clamp<int64_t>(size.Y, 0, int64_t(kWrapUnitLimit) * 8);
    const size_t step = (polygon.size() + kMaxWrapPoints - 1) / kMaxWrapPoints;
    points.clear();
    for (size_t k = 0; k < polygon.size(); k += step) {
        const TWrapPoint& pt = polygon[k];
        points.push_back(POINT{
                std::clamp(ScaleRounded(width, pt.X, int64_t(kPolygonSpan) * 8), -kWrapUnitLimit, kWrapUnitLimit),
                std::clamp(ScaleRounded(height, pt.Y, int64_t(kPolygonSpan) * 8), -kWrapUnitLimit, kWrapUnitLimit)});
    }

    std::vector<TRect>& rects = WrapRectCache;
    rects.clear();
    if (HRGN region = CreatePolygonRgn(points.data(), int(points.size()), WINDING)) {
        const DWORD need = GetRegionData(region, 0, nullptr);
        if (need >= sizeof(RGNDATAHEADER)) {
            regionData.resize(need);
            auto* data = reinterpret_cast<RGNDATA*>(regionData.data());
            if (GetRegionData(region, need, data)) {
                RGNDATAHEADER header{};
                std::memcpy(&header, data, sizeof(header));
                const auto* bytes = regionData.data() + header.dwSize;
                for (DWORD k = 0; k < header.nCount; ++k) {
                    RECT rc{};
                    std::memcpy(&rc, bytes + size_t(k) * sizeof(RECT), sizeof(RECT));
                    rects.push_back({rc.left, rc.top, rc.right, rc.bottom});
                }
            }
        }
        DeleteObject(region);
    }

    // Merge bands: a rectangle absorbs the ones below it that continue it
    // (the same edges, or edges within 4 units on a band at most 4 high).
    if (rects.size() > 1) {
        gone.assign(rects.size(), 0);
        for (size_t i = rects.size() - 1; i-- > 0;) {
            if (gone[i]) continue;
            TRect& a = rects[i];
            for (size_t j = i + 1; j < rects.size() && rects[j].Top <= a.Bottom; ++j) {
                if (gone[j]) continue;
                const TRect& b = rects[j];
                const bool same = b.Left == a.Left && b.Right == a.Right;
                const bool near = std::abs(b.Left - a.Left) <= 4 && std::abs(b.Right - a.Right) <= 4 && b.Height() <= 4;
                if (b.Top == a.Bottom && (same || near)) {
                    a.Bottom = b.Bottom;
                    gone[j] = 1;
                }
            }
        }
        size_t kept = 0;
        for (size_t k = 0; k < rects.size(); ++k)
            if (!gone[k]) rects[kept++] = rects[k];
        rects.resize(kept);
    }

    if (rects.empty() && width > 0 && height > 0) {
        // An outline without area (its points on one line) wraps like the
        // shape's rectangle, so that text does not run over the picture.
        rects.push_back({0, 0, ScaleRounded(width, 1, 8), ScaleRounded(height, 1, 8)});
    }
    if (rects.size() > kMaxWrapRects) {
        // An outline too ragged to follow: text keeps clear of its bounds.
        TRect bounds = rects.front();
        for (const TRect& r : rects) {
            bounds.Left = std::min(bounds.Left, r.Left);
            bounds.Top = std::min(bounds.Top, r.Top);
            bounds.Right = std::max(bounds.Right, r.Right);
            bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
        }
        rects.assign(1, bounds);
    }

    // Tight wrapping fills the gaps between parts of the outline that
    // stand side by side; through wrapping lets text into them.
    if (Props.WrapType == kWrapTight) {
        const size_t n = rects.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const TRect a = rects[i], b = rects[j];
                if (a.Right < b.Left && b.Top < a.Bottom && a.Top < b.Bottom)
                    rects.push_back({a.Right, std::max(a.Top, b.Top), b.Left, std::min(a.Bottom, b.Bottom)});
            }
    }

    WrapCacheSize_ = size;
    WrapCacheType_ = Props.WrapType;
    Flags |= kShapeWrapCacheValid;
    return WrapRectCache;
}

// ---- the editor's geometry ----

TRect TShape::DeviceRect() const {
    if (Doc) return Doc->TwipsRectToPixels(Rect);
    const TDocViewState plain;
    return plain.TwipsRectToPixels(Rect);
}

std::vector<TPoint> TShape::WrapPointsToView() const {
    std::vector<TPoint> out;
    const int32_t t = WrapType();
    if ((t != kWrapTight && t != kWrapThrough) || !IsAnchorPlaced()) return out;
    std::vector<TWrapPoint> polygon = Props.HasWrapPolygon() ? Props.WrapPolygon : DefaultWrapSquare();
    // The wrap point being dragged in the window moves (index i) or is
    // inserted before point i (index -i).
    const TDocFormBase* form = Doc ? Doc->Form : nullptr;
    if (form && (form->StateBits & kDragVertex) && Doc->ActiveShape == this) {
        const int32_t i = form->VertexDrag.Index;
        const TWrapPoint dragged{form->VertexDrag.Point.X, form->VertexDrag.Point.Y};
        if (i >= 0 && size_t(i) < polygon.size())
            polygon[size_t(i)] = dragged;
        else if (i < 0 && i != INT32_MIN && size_t(-int64_t(i)) <= polygon.size())
            polygon.insert(polygon.begin() + ptrdiff_t(-int64_t(i)), dragged);
    }
    if (polygon.empty()) return out;
    polygon.push_back(polygon.front());

    // The shape's rectangle on its page, in view pixels.
    TRect r = Rect;
    TPoint origin{};
    if (Page) {
        const int32_t k = Page->Shapes.IndexOf(const_cast<TShape*>(this));
        if (k >= 0 && size_t(k) < Page->ShapeRects.size()) r = Page->ShapeRects[size_t(k)];
        origin.X = ClampCoord(int64_t(Page->DeviceBounds.Left) - Doc->Scroll.X);
        origin.Y = ClampCoord(int64_t(Page->DeviceBounds.Top) - Doc->Scroll.Y);
    }
    if (form) {
        origin.X = ClampCoord(int64_t(origin.X) + form->ClientRect.Left);
        origin.Y = ClampCoord(int64_t(origin.Y) + form->ClientRect.Top);
    }
    const TRect d = Doc ? Doc->TwipsRectToPixels(r) : r;
    const int64_t width = int64_t(d.Right) - d.Left;
    const int64_t height = int64_t(d.Bottom) - d.Top;
    out.reserve(polygon.size());
    for (const TWrapPoint& pt : polygon)
        out.push_back({ClampCoord(int64_t(origin.X) + d.Left + ScaleRounded(pt.X, width, kPolygonSpan)),
                       ClampCoord(int64_t(origin.Y) + d.Top + ScaleRounded(pt.Y, height, kPolygonSpan))});
    return out;
}

uint16_t TShape::HandleRects(TRect (&rects)[8], int32_t handleSize) const {
    for (TRect& r : rects) r = {};
    if (Doc && Doc->ActiveShape) return 0;  // wrap points are edited instead
    const TRect d = DeviceRect();
    const int64_t s = std::max(handleSize, 0);
    uint16_t mask = 0x1 | 0x4 | 0x20 | 0x80;  // the corners 1, 3, 6, 8
    if (int64_t(d.Right) - d.Left >= 3 * s) mask |= 0x2 | 0x40;
    if (int64_t(d.Bottom) - d.Top >= 3 * s) mask |= 0x8 | 0x10;
    auto edges = [s](int64_t a, int64_t b) {
        const int64_t m = (a + b) / 2;
        return std::array<int64_t, 3>{std::min(a - s / 2 + 1, m - 2 * s), m - s / 2, std::max(b - s / 2 - 1, m + s)};
    };
    const auto xs = edges(d.Left, d.Right);
    const auto ys = edges(d.Top, d.Bottom);
    // Column (0 low, 1 middle, 2 high) of x and y for handles 1..8.
    static constexpr uint8_t kX[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    static constexpr uint8_t kY[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (int h = 0; h < 8; ++h) {
        if (!(mask & (1u << h))) continue;
        const int64_t x = xs[kX[h]], y = ys[kY[h]];
        rects[h] = {ClampCoord(x), ClampCoord(y), ClampCoord(x + s), ClampCoord(y + s)};
    }
    return mask;
}

TRect TShape::ResizedRect(int32_t handle, int32_t newWidth, int32_t newHeight) const {
    const int64_t width = int64_t(Rect.Right) - Rect.Left;
    const int64_t height = int64_t(Rect.Bottom) - Rect.Top;
    // An empty side has no scale to take: it keeps 100 %, and the side its
    // minimum.
    double fx = width > 0 ? double(newWidth) / double(width) : 1.0;
    double fy = height > 0 ? double(newHeight) / double(height) : 1.0;
    const bool corner = handle == 1 || handle == 3 || handle == 6 || handle == 8;
    if (corner && Props.GetValue(kSpLockAspectRatio) != 0) fx = fy = std::max(fx, fy);
    constexpr double kLimit = double(platform::gdi::kCoordLimit);
    const int64_t w = std::max<int64_t>(kMinShapeSide, std::llround(std::clamp(double(width) * fx, 0.0, kLimit)));
    const int64_t h = std::max<int64_t>(kMinShapeSide, std::llround(std::clamp(double(height) * fy, 0.0, kLimit)));
    TRect r = Rect;
    if (handle == 1 || handle == 4 || handle == 6) r.Left = ClampCoord(int64_t(r.Right) - w);
    if (handle == 3 || handle == 5 || handle == 8) r.Right = ClampCoord(int64_t(r.Left) + w);
    if (handle == 1 || handle == 2 || handle == 3) r.Top = ClampCoord(int64_t(r.Bottom) - h);
    if (handle == 6 || handle == 7 || handle == 8) r.Bottom = ClampCoord(int64_t(r.Top) + h);
    return r;
}

// ---- size and picture ----

void TShape::ShrinkToFit(int32_t maxWidth, int32_t maxHeight, bool force) {
    if (!force && !(GeneralOptions.FlagsDOn & kFlagsDOnAdjustInsertedPictures)) return;
    if (Props.NaturalWidth == 0 || Props.NaturalHeight == 0) return;
    const int64_t p = std::min<int64_t>(
            {100, int64_t(maxWidth) * 100 / Props.NaturalWidth, int64_t(maxHeight) * 100 / Props.NaturalHeight});
    if (p < Props.ScaleX) {
        // A scale below 1 % would make the picture vanish.
        const int32_t scale = int32_t(std::max<int64_t>(p, 1));
        Props.ScaleX = Props.ScaleY = scale;
    }
}

void TShape::MakeFillPicture() {
    if (!Graphic) return;
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(1, 1);
    png.GetCanvas()->FillRectWithColor(COLORREF(Props.GetValue(kSpFillColor)) & 0xFFFFFF, RECT{0, 0, 1, 1});
    TMemoryStream stream;
    png.SaveToStream(stream);
    // The decoded picture of the old data goes before the data changes, so
    // that the picture memory total stays right.
    Graphic->SetUnloaded(true);
    if (Graphic->AssignData({stream.Memory, size_t(std::max(stream.Size, 0))})) Graphic->Kind = kPicturePng;
}

// ---- in-line and floating ----

void TShapeProps::SetFloating(TShape& shape, bool floating) {
    if (floating != (WrapType == kWrapInLine)) return;
    if (floating) {
        // The line holding the anchor gives the place: a shape whose anchor
        // never reaches a page stays as it is.
        TLine* line = shape.AnchorLine();
        if (!line) return;
        TDoc* doc = shape.Doc;
        Remove(kSpShapeType);
        SetValue(kSpShapeType, kShapeTypePictureFrame);
        const SIZE scale = shape.GetScale();
        const int32_t x = line->CharX(shape.AnchorOffset - line->First);
        const int64_t left = doc ? doc->PixelsToTwipsX(x) : x;
        // The picture's bottom stands on the line's baseline, measured from
        // the paragraph's first line on the page.
        int64_t top = int64_t(line->Top) + line->BorderSpacing() + LogicalWidthToTwips(line->Ascent, doc);
        if (const auto* box = static_cast<const TBox*>(line->Box)) {
            const int32_t k = box->FirstLineOfPar(shape.AnchorPar->Index());
            if (k >= 0 && k < shape.AnchorPar->LineCount()) top -= shape.AnchorPar->LineAt(k)->Top;
        }
        top -= int64_t(NaturalHeight) * scale.cy / 100;
        Bounds.Left = ClampCoord(left);
        Bounds.Top = ClampCoord(top);
        Bounds.Right = ClampCoord(int64_t(Bounds.Left) + ScaleRounded(NaturalWidth, scale.cx, 100));
        Bounds.Bottom = ClampCoord(int64_t(Bounds.Top) + ScaleRounded(NaturalHeight, scale.cy, 100));
        if (!Has(kSpPosH)) {
            const int32_t alignment = shape.AnchorPar->Format.Alignment;
            if (alignment == 1)
                SetValue(kSpPosH, 2);
            else if (alignment == 2)
                SetValue(kSpPosH, 3);
        }
        for (const auto& [id, value] :
             {std::pair{kSpPosV, 0}, std::pair{kSpPosRelH, 2}, std::pair{kSpPosRelV, 2}, std::pair{kSpLayoutInCell, 1}})
            if (!Has(id)) SetValue(id, value);
        FitToWidth = 0;
        return;
    }

    // To in-line: the properties of placing go, the natural size comes from
    // the picture and the scales keep the shape's size.
    const std::vector<std::pair<int32_t, int32_t>> pairs = Pairs_;
    for (const auto& [id, value] : pairs)
        if (id != kSpLockAspectRatio && !ShapePropNameOfId(id).empty()) Remove(id);
    int64_t width = 1440, height = 1440;  // pixels, when the picture cannot be read
    if (TDocGraphic* graphic = shape.Graphic.get()) {
        graphic->SetUnloaded(false);
        if (!graphic->Unloaded) {
            if (TBitmap* raster = graphic->RasterImage()) {
                width = raster->GetWidth();
                height = raster->GetHeight();
            } else if (graphic->Metafile) {
                ENHMETAHEADER header{};
                if (GetEnhMetaFileHeader(graphic->Metafile, sizeof(header), &header)) {
                    width = Scale(int64_t(header.rclFrame.right) - header.rclFrame.left, header.szlDevice.cx,
                                  int64_t(header.szlMillimeters.cx) * 100);
                    height = Scale(int64_t(header.rclFrame.bottom) - header.rclFrame.top, header.szlDevice.cy,
                                   int64_t(header.szlMillimeters.cy) * 100);
                }
            }
        }
        graphic->UnloadIfOverBudget();
    }
    // A picture without extent keeps the scale of 100 at the smallest size
    // a shape has.
    const auto natural = [](int64_t pixels) { return pixels > 0 ? ClampCoord(pixels * 15) : kMinShapeSide; };
    NaturalWidth = natural(width);
    NaturalHeight = natural(height);
    const auto scale = [](int64_t extent, int32_t naturalSize, bool known) {
        if (!known) return 100;
        return std::clamp(ScaleRounded(extent, 100, naturalSize), 1, kMaxShapeScale);
    };
    ScaleX = scale(int64_t(Bounds.Right) - Bounds.Left, NaturalWidth, width > 0);
    ScaleY = scale(int64_t(Bounds.Bottom) - Bounds.Top, NaturalHeight, height > 0);
    Bounds = {};
}

}  // namespace vlx
