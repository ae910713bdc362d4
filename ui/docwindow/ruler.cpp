// The rulers: metrics, the scale, snapping, the tab kind of new stops, the
// snapshot of the document state and its refresh.

#include "ui/docwindow/ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/units.h"
#include "graphics/back_buffer.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/preferences/sound_manager.h"

namespace vlx {

namespace {

// Turns the document state around the caret into a TRulerSnapshot and decides when the ruler must
// be painted again. Refresh builds a fresh snapshot and compares it with the held one, while Paint
// builds one only if none is held yet. Scale and snapping grid come from one table of units, so
// dragged values follow the same subdivisions as the scale. The metrics and the selected tab kind
// are shared by all rulers, and ColumnX also depends on the Geometry that ComputeGeometry last
// filled in.
constexpr int32_t kSoundCycleTabKind = 11000;

TRulerMetrics& MutableMetrics() {
    static TRulerMetrics metrics;
    return metrics;
}

// BaseStep is in hundredths of the unit and Spacing in pixels at 96 dots per inch. Row 0 (cm)
// starts with a number every 1.00 cm and 4 subdivisions, row 4 (mm) with one every 20.00 mm and 10
// subdivisions.
struct TUnitScale {
    int32_t BaseStep;
    int32_t Spacing;
    int32_t Subdivisions;
};
constexpr TUnitScale kUnitScales[5] = {{100, 16, 4}, {100, 16, 8}, {3600, 20, 6}, {600, 16, 6}, {2000, 16, 10}};

// The result indexes kUnitScales, so a setting outside 0 to 4 falls back to mm.
int32_t ClampUnit(int32_t unit) { return unit >= 0 && unit <= 4 ? unit : kUnitMm; }

// Twips kept where pixel conversions cannot overflow.
constexpr int32_t kTwipsLimit = 1 << 22;
// Takes 64 bits so that callers can add two 32-bit values before the limit is applied.
int32_t Bounded(int64_t twips) { return int32_t(std::clamp<int64_t>(twips, -kTwipsLimit, kTwipsLimit)); }

}  // namespace

const TRulerMetrics& RulerMetrics() {
    // Scale is 0 until the first call and at least 48 afterwards, so the metrics are computed on
    // first use.
    if (MutableMetrics().Scale == 0) ScaleRulerMetrics();
    return MutableMetrics();
}

void ScaleRulerMetrics() {
    const int32_t dpi = std::clamp(int32_t(GetDpiForSystem()), 48, 960);
    // MulDiv rounds to the nearest pixel: 5 at 144 dots per inch gives 7.5 and becomes 8.
    auto s = [dpi](int32_t v) { return MulDiv(v, dpi, 96); };
    TRulerMetrics m;
    m.Scale = dpi;
    m.BandTop = s(5);
    m.BandHeight = s(13);
    m.Edge = s(3);
    m.MinSubdivision = s(6);
    m.DefaultTabMinimum = s(10);
    m.ColumnStrip = s(2);
    m.GripSize = s(7);
    m.EdgeTolerance = s(3);
    m.LineWidth = std::max(1, UILineWidth);
    m.MarkWidth = s(2);
    m.IndentMarkerWidth = std::max(9, s(7));
    // An odd width gives the marker a centre column, which stands on the indent's position.
    if (m.IndentMarkerWidth % 2 == 0) ++m.IndentMarkerWidth;
    // Two markers are stacked in the height down to the band's bottom. At 96 dots per inch (5 + 13
    // - 3) / 2 is 7, raised to 8, which puts the upper marker at 18 - 16 = 2.
    m.IndentMarkerHeight = std::max(8, (m.BandTop + m.BandHeight - s(3)) / 2);
    m.FirstLineMarkerTop = m.BandTop + m.BandHeight - 2 * m.IndentMarkerHeight;
    m.LeftMarkerBoxHeight = std::max(6, s(5));
    constexpr int32_t widths[5] = {6, 8, 6, 8, 2};
    for (int32_t k = 0; k < 5; ++k) {
        int32_t w = s(widths[k]);
        // Kinds 0 to 3 get even widths, so that TabGlyphAnchor can halve w - 2 without a
        // remainder; the bar keeps its scaled width.
        if (k != 4 && w % 2) ++w;
        m.TabGlyphWidth[k] = w;
        m.TabGlyphHeight[k] = s(6);
    }
    MutableMetrics() = m;
}

// The glyph is drawn from the stop's x minus this offset. A centre or decimal glyph 8 wide answers
// 3, the first of its two middle columns; a right glyph 6 wide answers 4, the first of its last
// two.
int32_t TabGlyphAnchor(int32_t kind) {
    const int32_t w = RulerMetrics().TabGlyphWidth[std::clamp(kind, 0, 4)];
    switch (kind) {
        case 1:
        case 3: return (w - 2) / 2;
        case 2: return w - 2;
        default: return 0;
    }
}

TRulerScale RulerScaleFor(int32_t unit, int32_t pixelsPerInch) {
    const TRulerMetrics& m = RulerMetrics();
    const TUnitScale& u = kUnitScales[ClampUnit(unit)];
    // Goes from hundredths of the unit through twips to pixels at the given resolution.
    auto pixels = [&](int32_t hundredths) {
        return MulDiv(UnitsToTwips(hundredths, ClampUnit(unit)), std::max(pixelsPerInch, 1), 1440);
    };
    // For cm at 24 pixels per inch and 96 dots per inch, 1.00 cm is 9 pixels, less than the
    // spacing of 16, so the step doubles to 200 with 19 pixels. The subdivisions then fall from 4
    // through 2 to 1, since 9 is less than 6 * 2.
    TRulerScale scale{u.BaseStep, u.Subdivisions};
    const int32_t spacing = MulDiv(u.Spacing, m.Scale, 96);
    // Doubling stops long before the step leaves 32 bits.
    while (scale.MajorStep < (1 << 20) && pixels(scale.MajorStep) < spacing) scale.MajorStep *= 2;
    // The subdivisions are judged by the base step, not by the doubled one.
    const int32_t base = pixels(u.BaseStep);
    while (scale.Subdivisions > 1 && base < m.MinSubdivision * scale.Subdivisions)
        scale.Subdivisions = scale.Subdivisions == 6 ? 2 : scale.Subdivisions / 2;
    return scale;
}

bool UnitHasHalfStepTick(int32_t unit) {
    unit = ClampUnit(unit);
    return unit == kUnitCm || unit == kUnitInch || unit == kUnitMm;
}

// Rounds to the grid first, then lets keep and the extra values compete. For cm the grid is about
// 70.87 twips, so 1000 rounds to 992; a keep of 1080 is 80 away, under 96, and wins although 992
// is nearer.
int32_t SnapToRulerGrid(int32_t value, int32_t keep, const int32_t* extra, int32_t count, bool altAllowed) {
    // GetKeyState is negative while the key is down.
    if (altAllowed && GetKeyState(VK_MENU) < 0) return value;
    const int32_t unit = ClampUnit(GeneralOptions.Measurements);
    const TUnitScale& u = kUnitScales[unit];
    // Half a subdivision, in twips.
    const double step = u.BaseStep * (UnitsToTwips(10000, unit) / 10000.0) / (2.0 * u.Subdivisions);
    const double steps = std::nearbyint(double(value) / step);
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined.
    const int32_t rounded = int32_t(std::clamp<double>(std::round(steps * step), -2147483647.0, 2147483647.0));
    int32_t result = rounded;
    // The distances are 64-bit, since the difference of two 32-bit values can overflow.
    int64_t best = std::max<int64_t>(96, std::llabs(int64_t(rounded) - value));
    auto consider = [&](int32_t candidate) {
        if (candidate == kUndefined32) return;
        const int64_t d = std::llabs(int64_t(candidate) - value);
        // The comparison is strict, so of two equally near candidates the earlier one stays, and
        // keep is tried first.
        if (d < best) {
            best = d;
            result = candidate;
        }
    };
    consider(keep);
    for (int32_t i = 0; extra && i < count; ++i) consider(extra[i]);
    return result;
}

// Hands out a reference, so callers can set the kind as well as read it.
uint8_t& SelectedTabKind() {
    static uint8_t kind = 0;
    return kind;
}

void CycleTabKind() {
    uint8_t& kind = SelectedTabKind();
    // Testing for 4 or more also brings a value beyond the last kind back to 0.
    kind = kind >= 4 ? 0 : uint8_t(kind + 1);
    if (TDocDispatcher* dispatcher = DocDispatcher())
        for (TDoc* doc : dispatcher->Documents()) {
            auto* form = dynamic_cast<TDocForm*>(doc ? doc->Form : nullptr);
            // The kind is no part of TRulerSnapshot, so Refresh would see no difference; the
            // rulers are invalidated directly.
            if (form && form->Ruler && form->Ruler->Visible) form->Ruler->Invalidate();
        }
    PlayEventSound(kSoundCycleTabKind);
}

// ---------------------------------------------------------------- the control

TRuler::TRuler(TComponent* owner) : TCustomControl(owner) { NoEraseBackground = true; }

TRuler::~TRuler() {
    // The guide lines are inverted pixels on the document window, which outlives this call, so
    // they must be inverted back while Form can still be used.
    if (GuidesShown) RemoveGuideLines();
    // The indicator was created without an owner, so the ruler deletes it.
    delete Indicator;
}

const TClassInfo& TRuler::ClassInfo() {
    static const TClassInfo info{"TRuler", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TRuler::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TRuler::WMLButtonDown>(WM_LBUTTONDOWN), On<&TRuler::WMLButtonDblClk>(WM_LBUTTONDBLCLK),
             On<&TRuler::WMMouseMove>(WM_MOUSEMOVE), On<&TRuler::WMLButtonUp>(WM_LBUTTONUP),
             On<&TRuler::WMRButtonDown>(WM_RBUTTONDOWN), On<&TRuler::WMCancelMode>(WM_CANCELMODE),
             On<&TRuler::WMEraseBkgnd>(WM_ERASEBKGND), On<&TRuler::FMMouseLeave>(FM_MOUSELEAVE)});
    return table;
}

// Bounding the twips first keeps the document's conversion from overflowing. Without a document
// the answer is 0.
int32_t TRuler::Pixels(int32_t twips) const {
    if (!Doc) return 0;
    return Vertical ? Doc->TwipsToPixelsY(Bounded(twips)) : Doc->TwipsToPixelsX(Bounded(twips));
}

int32_t TRuler::Twips(int32_t pixels) const {
    if (!Doc) return 0;
    return Vertical ? Doc->PixelsToTwipsY(pixels) : Doc->PixelsToTwipsX(pixels);
}

// Position 0 is the column's left edge, or the start of the caret cell's text in a table, because
// ReferenceLeft is added. Geometry must match the held snapshot, so call ComputeGeometry after
// replacing the snapshot.
int32_t TRuler::ColumnX(int32_t twips) const {
    return Geometry.Text.Left + Geometry.C + Pixels(Bounded(int64_t(Snapshot.ReferenceLeft) + twips));
}

void TRuler::BuildSnapshot(TRulerSnapshot& s) const {
    // Without a document or paragraphs s keeps Zoom 0, which Paint and HitTest read as no snapshot
    // yet.
    s = TRulerSnapshot{};
    if (!Doc || Doc->Pars.Count == 0) return;
    TDoc& doc = *Doc;
    const int32_t caretPar = std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1);
    // The paragraph values: merged over the selection, and the first
    // selected paragraph's.
    TParFormat merged = doc.Par(caretPar)->Format;
    // Both formats start as the caret paragraph's, which is what stays when nothing is selected.
    TParFormat first = merged;
    if (doc.HasSelection() && doc.Selection->Count() > 0) {
        doc.MergedParFormat(*doc.Selection, merged);
        int32_t firstPar = doc.Selection->Ranges()[0].Start.Par;
        // The lowest start is searched for, so the result does not rely on the order of the
        // ranges.
        for (const TDocRange& r : doc.Selection->Ranges()) firstPar = std::min(firstPar, r.Start.Par);
        if (firstPar >= 0 && firstPar < doc.Pars.Count) first = doc.Par(firstPar)->Format;
    }
    s.FirstIndent = merged.FirstIndent;
    s.LeftIndent = merged.LeftIndent;
    s.RightIndent = merged.RightIndent;
    s.TabTable = merged.TabTable;
    s.FirstParFirstIndent = first.FirstIndent;
    s.FirstParLeftIndent = first.LeftIndent;
    s.FirstParRightIndent = first.RightIndent;
    s.FirstParTabTable = first.TabTable;

    s.Page = doc.Pages.Count > 0 ? std::clamp(doc.Caret.Page, 0, doc.Pages.Count - 1) : 0;
    s.PageRect = doc.PageViewRect(s.Page);
    // At least 1, since 0 marks an empty snapshot.
    s.Zoom = std::max(1, doc.Zoom);
    if (Form) s.View = Form->ClientRect;
    s.Scroll = Vertical ? doc.Scroll.Y : doc.Scroll.X;
    // The origin takes part in the comparison, so moving the ruler within its window also causes a
    // paint.
    s.RulerOrigin = {Left, Top};

    // The page record of the caret's page.
    TSection* section = nullptr;
    if (doc.HeaderFooterMode())
        section = doc.SectionOfPage(s.Page);
    else
        section = doc.PageSectionOfPar(caretPar);
    if (!section) section = doc.FirstSection();
    if (!section) return;
    const TPageParams& p = section->PageParams;
    s.PageWidth = Bounded(std::max(0, p[kPageWidth]));
    s.PageHeight = Bounded(std::max(0, p[kPageHeight]));
    s.MarginLeft = Bounded(std::max(0, p[kMarginLeft]));
    s.MarginRight = Bounded(std::max(0, p[kMarginRight]));
    s.MarginTop = Bounded(std::max(0, p[kMarginTop]));
    s.MarginBottom = Bounded(std::max(0, p[kMarginBottom]));
    s.HeaderDistance = Bounded(std::max(0, p[kHeaderDistance]));
    s.FooterDistance = Bounded(std::max(0, p[kFooterDistance]));
    s.Mirrored = p.ByteAt(kMirrorMarginsByte) == 1;
    // Page numbers count from 1: an even page is an odd index.
    s.EvenPage = s.Page % 2 == 1;
    // On page index 1 with margins of 1800 and 1440 the snapshot holds left 1440 and right 1800.
    // FinishDrag has to map a dragged edge back to the stored field.
    if (s.Mirrored && s.EvenPage) std::swap(s.MarginLeft, s.MarginRight);
    s.TextWidth = std::max(0, s.PageWidth - s.MarginLeft - s.MarginRight);
    s.Unit = ClampUnit(GeneralOptions.Measurements);
    s.DefaultTab = doc.DefaultTabStop;
    if (doc.HeaderFooterMode()) {
        // Counts as a header unless the edited text is found in a footer slot.
        s.HeaderFooter = 1;
        for (int32_t k = 0; k < kHeaderFooterSlots; ++k)
            if (section->HeaderFooter[k] == doc.HeaderFooterText) s.HeaderFooter = IsHeaderSlot(k) ? 1 : 2;
    }
    s.HideWhiteSpace = (ViewOptions.Flags & kViewHideSpaceBetweenPages) != 0;
    s.Draft = doc.ViewMode != kViewPrintLayout;
    s.TabsOff = IsRowEndPar(doc, caretPar);

    // Columns: one while a header or footer is edited.
    const TSection* textSection = doc.HeaderFooterMode() ? nullptr : doc.SectionOfPar(caretPar);
    const int32_t count = textSection ? textSection->Format.ColumnCount : 1;
    // Draft view and a count above kMaxColumns keep the single column that the reset set up.
    if (textSection && count > 1 && count <= kMaxColumns && !s.Draft) {
        s.ColumnCount = count;
        s.EqualColumns = textSection->Format.EqualColumns != 0;
        try {
            for (int32_t i = 0; i < count; ++i) {
                TColumnBounds b;
                GetColumnBounds(textSection->Format, p, i, b);
                s.ColumnLeft[i] = Bounded(b.X);
                s.ColumnWidth[i] = Bounded(std::max(0, b.Width));
            }
        } catch (const ESectionError&) {
            // If the bounds cannot be computed, the ruler shows the text as one column.
            s.ColumnCount = 1;
        }
        const TPar* par = doc.Par(caretPar);
        // The caret's column is read from the laid-out line, so it is known only if the paragraph
        // has lines; otherwise column 0 is taken below.
        if (s.ColumnCount > 1 && par->Lines && doc.Caret.Line >= 0 && doc.Caret.Line < par->LineCount()) {
            if (auto* box = static_cast<TBox*>(par->LineAt(doc.Caret.Line)->Box)) {
                const TBox* column = box->ColumnBox();
                if (column && column->Column != kNoStory && column->Column < s.ColumnCount) s.Column = column->Column;
            }
        }
        if (s.Column < 0) s.Column = 0;
    }

    // The caret row's cells.
    s.CellEdges[0] = kUndefined32;
    if (!s.TabsOff && IsTablePar(doc, caretPar)) {
        if (const TTableRow* row = TableRowOf(doc, caretPar)) {
            const int32_t cells = std::min(CellCountOf(*row), kRulerMaxCells);
            const int32_t caretCell = CellIndexOfPar(doc, caretPar);
            const int32_t columnWidth = s.Column >= 0 ? s.ColumnWidth[s.Column] : s.TextWidth;
            // The boundaries between the cells' texts: from the row's left
            // edge to the first cell's text, between neighbours, and from the
            // last cell's text to the row's right edge.
            int32_t n = 0;
            // A row from -108 with right edges at 4500 and 9108 and padding of 108 gives the pairs
            // -108/0, 4392/4608 and 9000/9108. Each pair encloses the space between two cells'
            // texts or at a row end.
            int32_t left = row->LeftEdge;
            int32_t boundaryLeft = Bounded(left);
            for (int32_t k = 0; k < cells; ++k) {
                const TTableCell& cell = row->Cells[k];
                // A cell without a right edge of its own gets no width and ends where it begins.
                const int32_t right = cell.RightEdge == kUndefined32 ? left : cell.RightEdge;
                const int32_t padLeft = cell.Margins[kBorderLeft] != kUndefined32 ? cell.Margins[kBorderLeft]
                                                                                  : row->DefaultMargins[kBorderLeft];
                const int32_t padRight = cell.Margins[kBorderRight] != kUndefined32 ? cell.Margins[kBorderRight]
                                                                                    : row->DefaultMargins[kBorderRight];
                const int32_t innerLeft = Bounded(int64_t(left) + padLeft);
                const int32_t innerRight = Bounded(int64_t(right) - padRight);
                s.CellEdges[n++] = boundaryLeft;
                s.CellEdges[n++] = innerLeft;
                boundaryLeft = innerRight;
                if (k == caretCell) {
                    // Indents and tabs are measured from the caret cell's text. With a column
                    // width of 9000 and the cell's text ending at 4392, ReferenceRight is 4608.
                    s.ReferenceLeft = innerLeft;
                    s.ReferenceRight = Bounded(int64_t(columnWidth) - innerRight);
                }
                left = right;
            }
            if (cells > 0) {
                s.CellEdges[n++] = boundaryLeft;
                s.CellEdges[n++] = Bounded(left);
            }
            s.CellEdges[n] = kUndefined32;
        }
    }
}

void TRuler::Refresh() {
    // While the ruler applies its own edit, the refreshes that edit sets off are ignored; the code
    // that set Applying refreshes once it is done.
    if (Applying || !Doc || !Visible) return;
    TRulerSnapshot fresh;
    BuildSnapshot(fresh);
    if (Dragging()) {
        // A drag keeps what it started from; only the scroll follows.
        const int32_t scroll = fresh.Scroll;
        // Drag.Start and the limits in DragTo were taken from this snapshot, so replacing it would
        // shift the drag's base.
        fresh = Snapshot;
        fresh.Scroll = scroll;
    }
    if (fresh == Snapshot) return;
    Snapshot = fresh;
    // Without a window the snapshot is just held, and a later Paint shows it.
    if (WindowHandle) PaintSnapshot(nullptr);
}

void TRuler::Paint() {
    if (!Doc || (Form && !Form->CanUpdate())) return;
    if (Snapshot.Zoom == 0) BuildSnapshot(Snapshot);
    PaintSnapshot(Canvas->GetHandle());
}

// A nonzero result tells Windows that the background is done; the paint copies the whole ruler, so
// erasing first would only flicker.
void TRuler::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

}  // namespace vlx
