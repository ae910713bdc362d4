// The rulers' mouse: hit testing, hints, the phantom tab, clicks that add
// stops, double-clicks that run the matching command, and the drags of
// margins, indents, tab stops and columns with their indicator and guide
// lines, each applied as one undoable document operation.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/section.h"
#include "editing/section_operations.h"
#include "foundation/exception.h"
#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "foundation/strings.h"
#include "foundation/tab_tables.h"
#include "foundation/units.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/ruler.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"

namespace vlx {

namespace {

// Pointer positions become hit codes in HitTest, and the hover, left-click and double-click
// handlers choose by that code. A press on an edge or marker fills Drag in StartDrag; from then on
// moves go to DragTo, which changes the drag state and its feedback but not the document.
// FinishDrag takes the drag state, clears it and applies the result, with Applying set so that
// Refresh stays quiet during the edit. Positions are computed from the held snapshot and its
// geometry, so both must agree before ColumnX is used. Guide lines are drawn by inversion and must
// be removed before their positions change.
constexpr int32_t kCursorArrow = 1;
constexpr int32_t kCursorSizeNS = 3;
constexpr int32_t kCursorSizeWE = 5;
constexpr int32_t kSoundMarginMoved = 11020;
constexpr int32_t kSoundIndentMoved = 11040;
constexpr int32_t kSoundTabSet = 11060;
constexpr int32_t kSoundTabMoved = 11080;
// In twips. It lies below 32767, so an indent held within this limit fits the int16_t fields of
// TParFormat.
constexpr int32_t kMaxIndent = 31680;

// The cast matters: 0x8000 held in an int16_t is negative and would not compare equal to the
// unsigned mark.
bool Differs(int16_t v) { return uint16_t(v) == kUndefined16; }

// Replaces the first %s alone and inserts the value as plain text, so a percent sign in it has no
// effect. A pattern without %s comes back unchanged.
std::string Filled(const char* pattern, const std::string& value) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

// Empty until someone assigns it, in which case WMLButtonDblClk uses the command system.
TRulerCommandHook& RulerCommandHook() {
    static TRulerCommandHook hook;
    return hook;
}

// ---------------------------------------------------------------- hit testing

int32_t TRuler::HitTest(int32_t x, int32_t y, int32_t* index) {
    // Lets callers that do not want the index pass null, while the code below writes through at
    // without testing.
    int32_t dummy = 0;
    int32_t& at = index ? *index : dummy;
    at = 0;
    if (!Doc) return kRulerNone;
    if (Snapshot.Zoom == 0) BuildSnapshot(Snapshot);
    // The tests below use ColumnX and the rectangles, so the geometry is brought in line with the
    // snapshot first.
    ComputeGeometry();
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    const TRulerMetrics& m = RulerMetrics();
    const int32_t tol = m.EdgeTolerance;
    auto inside = [](const TRect& r, int32_t px, int32_t py) {
        return px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom;
    };
    if (Vertical) {
        if (y < g.Band.Top || y >= g.Band.Bottom) return kRulerNone;
        // With the space between pages hidden there are no margin edges to grab, unless a header
        // or footer is being edited.
        const bool margins = !(s.HideWhiteSpace && !s.HeaderFooter);
        // An edge is grabbed from both sides, so the edges are tested before the areas they
        // separate.
        if (margins && std::abs(y - g.Text.Top) <= tol) return kRulerTopMarginEdge;
        if (margins && std::abs(y - g.Text.Bottom) <= tol) return kRulerBottomMarginEdge;
        if (y < g.Text.Top) return kRulerTopMargin;
        if (y >= g.Text.Bottom) return kRulerBottomMargin;
        return kRulerText;
    }
    // The selector takes the full height at the ruler's left end and wins over whatever has
    // scrolled beneath it.
    if (x >= 0 && x < ScaleUI(24)) return kRulerSelector;
    const int32_t bandBottom = g.Band.Bottom;
    const int32_t w = m.IndentMarkerWidth, half = w / 2, h = m.IndentMarkerHeight;
    // Markers and stops come before cells, gaps and margins because they lie on top of them. At a
    // row's end mark they are left out.
    if (!s.TabsOff) {
        // The markers as painted: the first paragraph's where the paragraphs differ.
        const bool grey = Differs(s.FirstIndent) || Differs(s.LeftIndent);
        const int32_t left = grey ? s.FirstParLeftIndent : s.LeftIndent;
        const int32_t first = grey ? s.FirstParFirstIndent : s.FirstIndent;
        const int32_t right = Differs(s.RightIndent) ? s.FirstParRightIndent : s.RightIndent;
        const int32_t firstX = ColumnX(left + first), leftX = ColumnX(left);
        // The right indent is measured leftwards from the right end of the caret's column or cell
        // text.
        const int32_t rightX = g.Text.Right - g.C2 - Pixels(s.ReferenceRight + right);
        // With the default metrics and the band ending at 18, the three targets are stacked: first
        // line from 2 to 10, left indent from 10 to 18, and this box from 18 to 24. A marker 9
        // wide at x 200 covers 196 to 204.
        if (inside({leftX - half, bandBottom, leftX - half + w, bandBottom + m.LeftMarkerBoxHeight}, x, y))
            return kRulerLeftIndentWithFirst;
        if (inside({leftX - half, bandBottom - h, leftX - half + w, bandBottom}, x, y)) return kRulerLeftIndent;
        if (inside({firstX - half, m.FirstLineMarkerTop, firstX - half + w, m.FirstLineMarkerTop + h}, x, y))
            return kRulerFirstIndent;
        if (inside({rightX - half, bandBottom - h, rightX - half + w, bandBottom}, x, y)) return kRulerRightIndent;
        // The mark for differing tables is negative as an int16_t, so this test rejects it
        // together with 0, no table.
        if (s.TabTable > 0)
            if (const TTabTable* table = TabManager().Table(s.TabTable))
                for (int32_t i = table->Count - 1; i >= 0; --i) {
                    const TTabStop stop = UnpackTabStop(table->Stop(i));
                    const int32_t kind = std::clamp(stop.Alignment, 0, 4);
                    // The glyph's left side is found with the same anchor that puts its stem on
                    // the stop, and the target is a pixel wider on both sides.
                    const int32_t gx = ColumnX(stop.Position) - TabGlyphAnchor(kind);
                    const TRect r{gx - 1, g.Text.Bottom - m.TabGlyphHeight[kind] - 1, gx + m.TabGlyphWidth[kind] + 1,
                                  Height};
                    if (inside(r, x, y)) {
                        // The index refers to the pooled table's order; StartDrag and HintText
                        // look the stop up by it.
                        at = i;
                        return kRulerTabStop;
                    }
                }
    }
    const bool inBand = y >= g.Band.Top && y < g.Band.Bottom;
    for (int32_t k = 0; k < g.CellCount; ++k)
        if (inside(g.Cells[k], x, y)) {
            at = k;
            return kRulerTableCell;
        }
    if (!s.Draft && s.ColumnCount > 1 && inBand) {
        for (int32_t k = 0; k + 1 < s.ColumnCount; ++k) {
            const int32_t gl = g.Text.Left + Pixels(s.ColumnLeft[k] + s.ColumnWidth[k]);
            // Rounding or overlapping columns could put the right edge before the left one, so it
            // is held at or after it.
            const int32_t gr = std::max(gl, g.Text.Left + Pixels(s.ColumnLeft[k + 1]));
            if (x < gl - tol || x > gr + tol) continue;
            at = k;
            // In a narrow gap both edges are in reach and the middle decides. With edges at 300
            // and 304 and a tolerance of 3, x 302 takes the left edge and 303 the right one.
            if (std::abs(x - gl) <= tol && x <= (gl + gr) / 2) return kRulerGapLeftEdge;
            if (std::abs(x - gr) <= tol) return kRulerGapRightEdge;
            // The body of a gap between equal columns gets its own code, for which no drag starts.
            return s.EqualColumns ? kRulerColumnGap : kRulerGapBody;
        }
    }
    if (inBand) {
        // A margin area without width has no edge to grab. As on the vertical ruler, the edges go
        // before the areas.
        if (!s.Draft && g.Leading.Width() > 0 && std::abs(x - g.Text.Left) <= tol) return kRulerLeftMarginEdge;
        if (!s.Draft && g.Trailing.Width() > 0 && std::abs(x - g.Text.Right) <= tol) return kRulerRightMarginEdge;
        if (x >= g.Band.Left && x < g.Text.Left) return kRulerLeftMargin;
        if (x >= g.Text.Right && x < g.Band.Right) return kRulerRightMargin;
        if (x >= g.Text.Left && x < g.Text.Right) return kRulerText;
    }
    // Reached by points that nothing above has claimed; y is not tested, so the space above and
    // below the band counts too.
    if (x >= g.TabBand.Left && x < g.TabBand.Right) return kRulerTabBand;
    return kRulerNone;
}

std::string TRuler::HintText(int32_t code, int32_t index, int32_t x) const {
    const TRulerSnapshot& s = Snapshot;
    // With mirrored margins the left margin is the inside one on odd pages.
    const char* leftName = !s.Mirrored ? "left" : s.EvenPage ? "outside" : "inside";
    const char* rightName = !s.Mirrored ? "right" : s.EvenPage ? "inside" : "outside";
    switch (code) {
        case kRulerSelector: return "Tab selector switch";
        case kRulerLeftMargin:
            return Filled((std::string("Page ") + leftName + " margin (%s)").c_str(), FormatUserUnits(s.MarginLeft));
        case kRulerLeftMarginEdge: return std::string("Change page ") + leftName + " margin";
        case kRulerText:
            if (Vertical || s.TabsOff) return {};
            // While a phantom is shown its position is used, so hint and phantom agree. Otherwise
            // the position is snapped in the way a click would do it.
            return Filled("Add new tab position: %s",
                          FormatUserUnits(PhantomShown ? PhantomPos
                                                       : SnapToRulerGrid(Twips(x - ColumnX(0)), kUndefined32, nullptr,
                                                                         0, false)));
        case kRulerRightMarginEdge: return std::string("Change page ") + rightName + " margin";
        case kRulerRightMargin:
            return Filled((std::string("Page ") + rightName + " margin (%s)").c_str(), FormatUserUnits(s.MarginRight));
        case kRulerFirstIndent: {
            // A negative value is an outdent; the text names it so and gives the size without a
            // sign.
            const int32_t v = Differs(s.FirstIndent) ? s.FirstParFirstIndent : s.FirstIndent;
            std::string text =
                    Filled(v < 0 ? "First line outdent (%s)" : "First line indent (%s)", FormatUserUnits(std::abs(v)));
            if (Differs(s.FirstIndent))
                text += " (selected paragraphs have not the same value of first line indent/outdent each)";
            return text;
        }
        case kRulerLeftIndent:
        case kRulerLeftIndentWithFirst: {
            std::string text = Filled("Left indent (%s)",
                                      FormatUserUnits(Differs(s.LeftIndent) ? s.FirstParLeftIndent : s.LeftIndent));
            if (Differs(s.LeftIndent)) text += " (selected paragraphs have not the same value of left indent each)";
            return text;
        }
        case kRulerRightIndent: {
            std::string text = Filled("Right indent (%s)",
                                      FormatUserUnits(Differs(s.RightIndent) ? s.FirstParRightIndent : s.RightIndent));
            if (Differs(s.RightIndent)) text += " (selected paragraphs have not the same value of right indent each)";
            return text;
        }
        case kRulerTabStop:
            if (s.TabTable > 0)
                if (const TTabTable* table = TabManager().Table(s.TabTable))
                    if (index >= 0 && index < table->Count)
                        return Filled("Tab position (%s)", FormatUserUnits(TabStopPosition(table->Stop(index))));
            return {};
        case kRulerTopMargin:
            // While a header is edited the ruler shows the header's distance here, and StartDrag
            // drags that same value.
            return Filled("Top margin (%s)", FormatUserUnits(s.HeaderFooter == 1 ? s.HeaderDistance : s.MarginTop));
        case kRulerTopMarginEdge: return "Change top margin";
        case kRulerBottomMargin:
            return Filled("Bottom margin (%s)",
                          FormatUserUnits(s.HeaderFooter == 2 ? s.FooterDistance : s.MarginBottom));
        case kRulerBottomMarginEdge: return "Change bottom margin";
        case kRulerColumnGap:
            // The gap is what remains between one column's end and the next one's start: columns
            // at 0 and 4720 with a width of 4000 give 720.
            if (index >= 0 && index + 1 < s.ColumnCount)
                return Filled("Column spacing: %s",
                              FormatUserUnits(s.ColumnLeft[index + 1] - s.ColumnLeft[index] - s.ColumnWidth[index]));
            return {};
        case kRulerGapLeftEdge:
        case kRulerGapRightEdge: return "Change column spacing";
        case kRulerGapBody: return "Resize columns";
        default: return {};
    }
}

// ---------------------------------------------------------------- hover

void TRuler::SetPhantom(bool shown, int32_t pos) {
    // A hidden phantom that stays hidden causes no paint, whatever position is passed.
    if (shown == PhantomShown && (!shown || pos == PhantomPos)) return;
    PhantomShown = shown;
    PhantomPos = pos;
    if (WindowHandle) PaintSnapshot(nullptr);
}

void TRuler::WMMouseMove(TMessage& m) {
    // The coordinates are extracted with their sign, since a captured mouse can be left of or
    // above the ruler.
    const int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    // During a drag the pointer may be over anything, so hit testing, cursor and hint are left
    // alone.
    if (Dragging()) {
        DragTo(x, y, GetKeyState(VK_MENU) < 0);
        return;
    }
    MouseInside = true;
    int32_t index = 0;
    const int32_t code = HitTest(x, y, &index);
    switch (code) {
        case kRulerLeftMarginEdge:
        case kRulerRightMarginEdge:
        case kRulerGapLeftEdge:
        case kRulerGapBody:
        // kRulerColumnGap is missing from this list, as the body of an equal gap cannot be
        // dragged, and gets the arrow.
        case kRulerGapRightEdge: Cursor = kCursorSizeWE; break;
        case kRulerTopMarginEdge:
        case kRulerBottomMarginEdge: Cursor = kCursorSizeNS; break;
        default: Cursor = kCursorArrow; break;
    }
    bool phantom = false;
    int32_t pos = 0;
    if (code == kRulerText && !Vertical && !Snapshot.TabsOff) {
        // x is measured from the column's or cell's reference position, which is where tab
        // positions count from.
        pos = SnapToRulerGrid(Twips(x - ColumnX(0)), kUndefined32, nullptr, 0, false);
        const TTabTable* table = Snapshot.TabTable > 0 ? TabManager().Table(Snapshot.TabTable) : nullptr;
        // These are the conditions under which AddTabAt would accept the position, so the phantom
        // shows up where a click adds a stop. Keep the two in step.
        phantom = pos >= kMinTabPosition && pos <= Geometry.ColumnWidth - Snapshot.ReferenceLeft &&
                  !(table && HasTabStopAt(*table, pos));
    }
    SetPhantom(phantom, pos);
    const std::string hint = HintText(code, index, x);
    // The hint is cancelled only when its text changes, or it would vanish with each small move.
    if (hint != Hint) {
        Hint = hint;
        if (Application()) Application()->CancelHint();
    }
    DefaultHandler(m);
}

void TRuler::FMMouseLeave(TMessage& m) {
    MouseInside = false;
    // Hides the phantom before the base class sees the message, as no further move will come to do
    // it.
    SetPhantom(false, 0);
    TControl::FMMouseLeave(m);
}

// ---------------------------------------------------------------- clicks

void TRuler::AddTabAt(int32_t x) {
    TRulerSnapshot& s = Snapshot;
    // The read-only test stands last, so the document is asked only when a stop could be added at
    // all.
    if (Vertical || s.TabsOff || !Doc || Doc->RefuseIfReadOnly()) return;
    // If the selected paragraphs have different stops, the first paragraph's are the base, and the
    // resulting table is applied to the selection.
    const int32_t index = Differs(s.TabTable) ? s.FirstParTabTable : s.TabTable;
    // The stops are copied into a local table, because the pooled one may be in use by other
    // paragraphs.
    TTabTable table;
    if (index > 0)
        if (const TTabTable* current = TabManager().Table(index))
            for (int32_t i = 0; i < current->Count; ++i) table.Add(reinterpret_cast<void*>(intptr_t(current->Stop(i))));
    // The limit is checked before the position, so a full table brings the message wherever the
    // click lands.
    if (table.Count >= MaxTabStops) {
        ShowMsg(Format("A paragraph can have at most %d tab stops.", {std::to_string(MaxTabStops)}), kMsgInformation,
                kButtonsOK);
        return;
    }
    const int32_t pos = SnapToRulerGrid(Twips(x - ColumnX(0)), kUndefined32, nullptr, 0, false);
    // A position out of range or already taken is ignored without a message.
    if (pos < kMinTabPosition || pos > Geometry.ColumnWidth - s.ReferenceLeft || HasTabStopAt(table, pos)) return;
    AddTabStop(table, pos, SelectedTabKind(), 0);
    SortTabStops(table);
    // The document refers to tables by pool index; an equal table already in the pool can be
    // reused.
    const int32_t pooled = TabManager().FindOrAddTable(table);
    // Holds back Refresh while the command runs. It is reset after the catch, so a failed command
    // does not leave the ruler frozen.
    Applying = true;
    try {
        Doc->PerformCmdValue(kCmdFormatTabs, Doc->DefaultTabStop, pooled);
    } catch (const Exception& e) {
        ShowMsg(e.Message, kMsgInformation, kButtonsOK);
    }
    Applying = false;
    // Set directly instead of through SetPhantom, which would paint at once; the Refresh below
    // paints the new stop.
    PhantomShown = false;
    PlayEventSound(kSoundTabSet);
    Refresh();
}

void TRuler::WMLButtonDown(TMessage& m) {
    const int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    if (Application()) Application()->CancelHint();
    if (!Doc) return;
    int32_t index = 0;
    const int32_t code = HitTest(x, y, &index);
    switch (code) {
        case kRulerSelector: CycleTabKind(); break;
        case kRulerText:
            // The vertical ruler returns kRulerText as well but has no tab stops.
            if (!Vertical) AddTabAt(x);
            break;
        case kRulerLeftMarginEdge:
        case kRulerRightMarginEdge:
        case kRulerTopMarginEdge:
        case kRulerBottomMarginEdge:
        case kRulerFirstIndent:
        case kRulerLeftIndent:
        case kRulerLeftIndentWithFirst:
        case kRulerRightIndent:
        case kRulerTabStop:
        case kRulerGapLeftEdge:
        case kRulerGapRightEdge:
        case kRulerGapBody:
            // Asked before the drag starts, so a read-only document shows no drag feedback for a
            // change it would refuse.
            if (Doc->RefuseIfReadOnly()) break;
            StartDrag(code, index, x, y);
            break;
        default: break;
    }
}

// Windows delivers the second press of a quick pair here and not to WMLButtonDown, so the first
// press has already had its usual effect when this runs.
void TRuler::WMLButtonDblClk(TMessage& m) {
    const int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    if (!Doc) return;
    int32_t index = 0;
    const int32_t code = HitTest(x, y, &index);
    int32_t id = 0;
    // Stands for no position; the command is then run without a parameter.
    int32_t position = kUndefined32;
    switch (code) {
        // Quick clicks on the selector arrive as double-clicks, and without this case every second
        // one would be lost.
        case kRulerSelector: CycleTabKind(); return;
        case kRulerLeftMargin:
        case kRulerLeftMarginEdge:
        case kRulerRightMarginEdge:
        case kRulerRightMargin:
        case kRulerTopMargin:
        case kRulerTopMarginEdge:
        case kRulerBottomMargin:
        case kRulerBottomMarginEdge: id = 260; break;
        case kRulerFirstIndent:
        case kRulerLeftIndent:
        case kRulerLeftIndentWithFirst:
        case kRulerRightIndent: id = 9000; break;
        case kRulerText:
        case kRulerTabStop:
        case kRulerTabBand:
            if (Vertical) return;
            id = 209100;
            // The position under the pointer goes along for free text only, snapped as for a new
            // stop. On a stop or in the tab band none is passed.
            position = code == kRulerText ? SnapToRulerGrid(Twips(x - ColumnX(0)), kUndefined32, nullptr, 0, false)
                                          : kUndefined32;
            break;
        case kRulerColumnGap:
        case kRulerGapLeftEdge:
        case kRulerGapBody:
        case kRulerGapRightEdge: id = 15600; break;
        case kRulerTableCell: id = 16000; break;
        default: return;
    }
    if (Doc->RefuseIfReadOnly()) return;
    // A hook that is set replaces the command system completely and gets the position even when it
    // is kUndefined32.
    if (RulerCommandHook())
        RulerCommandHook()(id, position);
    else if (position != kUndefined32)
        ExecuteCommandWithParam(id, &position);
    else
        ExecuteCommand(id);
}

void TRuler::WMRButtonDown(TMessage& m) {
    // Lets the form end what it is doing with the mouse before default handling goes on.
    if (Form) Form->EndMouseOperations();
    DefaultHandler(m);
}

// ---------------------------------------------------------------- drags

void TRuler::StartDrag(int32_t code, int32_t index, int32_t x, int32_t y) {
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    // Starts from an empty state. A case that returns early leaves Kind at none, so no drag begins
    // and the mouse is not captured.
    Drag = TRulerDragState{};
    Drag.Code = code;
    Drag.Index = index;
    SetPhantom(false, 0);
    switch (code) {
        case kRulerLeftMarginEdge:
            Drag.Kind = kRulerDragMargin;
            Drag.Start = s.MarginLeft;
            // Keeps the distance between press and edge. For a press at 152 on an edge at 150 it
            // is 2, which DragTo subtracts again, so the edge does not jump to the pointer.
            Drag.GrabOffset = x - g.Text.Left;
            break;
        case kRulerRightMarginEdge:
            Drag.Kind = kRulerDragMargin;
            Drag.Start = s.MarginRight;
            Drag.GrabOffset = x - g.Text.Right;
            break;
        case kRulerTopMarginEdge:
            Drag.Kind = kRulerDragMargin;
            // In a header the top edge stands for the header's distance; FinishDrag chooses the
            // field to write by the same test.
            Drag.Start = s.HeaderFooter == 1 ? s.HeaderDistance : s.MarginTop;
            Drag.GrabOffset = y - g.Text.Top;
            break;
        case kRulerBottomMarginEdge:
            Drag.Kind = kRulerDragMargin;
            Drag.Start = s.HeaderFooter == 2 ? s.FooterDistance : s.MarginBottom;
            Drag.GrabOffset = y - g.Text.Bottom;
            break;
        case kRulerFirstIndent:
        case kRulerLeftIndent:
        case kRulerLeftIndentWithFirst:
        case kRulerRightIndent: {
            Drag.Kind = kRulerDragIndent;
            // The same choice of values as in HitTest, so the drag starts from the marker that was
            // hit.
            const bool grey = Differs(s.FirstIndent) || Differs(s.LeftIndent);
            Drag.StartLeft = grey ? s.FirstParLeftIndent : s.LeftIndent;
            Drag.StartFirst = grey ? s.FirstParFirstIndent : s.FirstIndent;
            Drag.StartRight = Differs(s.RightIndent) ? s.FirstParRightIndent : s.RightIndent;
            Drag.Left = Drag.StartLeft;
            Drag.First = Drag.StartFirst;
            Drag.Right = Drag.StartRight;
            const int32_t markerX = code == kRulerFirstIndent ? ColumnX(Drag.StartLeft + Drag.StartFirst)
                                    : code == kRulerRightIndent
                                            ? g.Text.Right - g.C2 - Pixels(s.ReferenceRight + Drag.StartRight)
                                            : ColumnX(Drag.StartLeft);
            Drag.GrabOffset = x - markerX;
            // For the first line Start is its absolute position, left plus first, not the relative
            // indent that the format stores.
            Drag.Start = code == kRulerFirstIndent   ? Drag.StartLeft + Drag.StartFirst
                         : code == kRulerRightIndent ? Drag.StartRight
                                                     : Drag.StartLeft;
            break;
        }
        case kRulerTabStop: {
            const TTabTable* table = s.TabTable > 0 ? TabManager().Table(s.TabTable) : nullptr;
            // The index came from HitTest; if the table or the stop cannot be found there is
            // nothing to drag.
            if (!table || index < 0 || index >= table->Count) return;
            Drag.Kind = kRulerDragTab;
            // The whole packed stop is kept, so that its alignment and leader survive the move.
            Drag.StopWord = table->Stop(index);
            Drag.Start = TabStopPosition(Drag.StopWord);
            Drag.GrabOffset = x - ColumnX(Drag.Start);
            break;
        }
        case kRulerGapLeftEdge:
        case kRulerGapRightEdge:
        case kRulerGapBody: {
            // A gap needs a column on both sides. This also ensures at least two columns in
            // DragTo, which divides by the count less one.
            if (index < 0 || index + 1 >= s.ColumnCount) return;
            Drag.Kind = code == kRulerGapBody ? kRulerDragColumnMove : kRulerDragColumnSpacing;
            Drag.LeftX = s.ColumnLeft[index];
            Drag.LeftWidth = s.ColumnWidth[index];
            Drag.RightX = s.ColumnLeft[index + 1];
            Drag.RightWidth = s.ColumnWidth[index + 1];
            Drag.NowLeftWidth = Drag.LeftWidth;
            Drag.NowRightX = Drag.RightX;
            Drag.NowRightWidth = Drag.RightWidth;
            // The gap's body is dragged by its left edge, so GrabOffset can be nearly as large as
            // the gap.
            const int32_t edge = code == kRulerGapRightEdge ? Drag.RightX : Drag.LeftX + Drag.LeftWidth;
            Drag.GrabOffset = x - (g.Text.Left + Pixels(edge));
            // Start is the edge's position, but DragTo puts the gap's width into Value when an
            // edge is dragged, so FinishDrag compares the columns and not these two.
            Drag.Start = edge;
            break;
        }
        default: return;
    }
    Drag.Value = Drag.Start;
    // With the mouse captured, moves and the release arrive even outside the ruler, which pulling
    // a tab off depends on.
    CaptureMouse();
    // A first step at the press position brings up guide line and indicator before the mouse
    // moves.
    DragTo(x, y, GetKeyState(VK_MENU) < 0);
}

void TRuler::DragTo(int32_t x, int32_t y, bool alt) {
    if (!Dragging() || !Doc) return;
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    (void)alt;
    int32_t guide = INT32_MIN, guide2 = INT32_MIN;
    std::string text;
    // Kept for the comparison further down that decides about sound and repainting.
    const int32_t previous = Drag.Value;
    bool removed = Drag.Remove;
    switch (Drag.Kind) {
        case kRulerDragMargin: {
            int32_t v = 0;
            int32_t other = 0, extent = 0;
            switch (Drag.Code) {
                case kRulerLeftMarginEdge:
                    // Each margin is measured from its own page edge inwards, so right and bottom
                    // count backwards from the band's end.
                    v = Twips(x - Drag.GrabOffset - g.Band.Left);
                    other = s.MarginRight;
                    extent = s.PageWidth;
                    break;
                case kRulerRightMarginEdge:
                    v = Twips(g.Band.Right - (x - Drag.GrabOffset));
                    other = s.MarginLeft;
                    extent = s.PageWidth;
                    break;
                case kRulerTopMarginEdge:
                    v = Twips(y - Drag.GrabOffset - g.Band.Top);
                    other = s.MarginBottom;
                    extent = s.PageHeight;
                    break;
                default:
                    v = Twips(g.Band.Bottom - (y - Drag.GrabOffset));
                    other = s.MarginTop;
                    extent = s.PageHeight;
                    break;
            }
            // Start as the keep value holds the old margin while the pointer stays within 96 twips
            // of it, so a slight tremble changes nothing. Alt gives free positions.
            v = SnapToRulerGrid(v, Drag.Start, nullptr, 0, true);
            const bool distance = (Drag.Code == kRulerTopMarginEdge && s.HeaderFooter == 1) ||
                                  (Drag.Code == kRulerBottomMarginEdge && s.HeaderFooter == 2);
            // A header or footer distance stays below two fifths of the page: on a height of 15840
            // the limit is 6335. A margin must leave kMinTextExtent beside the opposite margin.
            const int64_t upper = distance ? int64_t(extent) * 2 / 5 - 1 : int64_t(extent) - other - kMinTextExtent;
            // With large opposite margins the limit can be negative; raising it to 0 keeps the
            // clamp's bounds in order, which std::clamp requires.
            v = int32_t(std::clamp<int64_t>(v, 0, std::max<int64_t>(0, upper)));
            Drag.Value = v;
            text = FormatUserUnits(v);
            switch (Drag.Code) {
                // The guide is computed back from the final value, so it shows where the edge will
                // land and not where the pointer is.
                case kRulerLeftMarginEdge: guide = g.Band.Left + Pixels(v); break;
                case kRulerRightMarginEdge: guide = g.Band.Right - Pixels(v); break;
                case kRulerTopMarginEdge: guide = g.Band.Top + Pixels(v); break;
                default: guide = g.Band.Bottom - Pixels(v); break;
            }
            if (Drag.Value != previous) PlayEventSound(kSoundMarginMoved);
            break;
        }
        case kRulerDragIndent: {
            // Negative indents reach out to the page's left edge at most. With a margin of 1440 in
            // the first column and no table the lowest value is -1440.
            const int32_t lowest = -std::min(
                    kMaxIndent, s.MarginLeft + (s.Column >= 0 ? s.ColumnLeft[s.Column] : 0) + s.ReferenceLeft);
            const int32_t highest = std::min(kMaxIndent, std::max(0, g.ColumnWidth - s.ReferenceLeft));
            if (Drag.Code == kRulerRightIndent) {
                // Counted leftwards from the text's right end, so moving the pointer left makes
                // the indent larger.
                int32_t v = Twips(g.Text.Right - g.C2 - (x - Drag.GrabOffset)) - s.ReferenceRight;
                v = SnapToRulerGrid(v, Drag.Start, nullptr, 0, true);
                // Below zero the indent may use up the right margin but not go beyond the page.
                Drag.Right = std::clamp(v, -std::min(kMaxIndent, s.MarginRight), highest);
                Drag.Value = Drag.Right;
                text = FormatUserUnits(Drag.Right);
                guide = g.Text.Right - g.C2 - Pixels(s.ReferenceRight + Drag.Right);
            } else {
                int32_t v = Twips(x - Drag.GrabOffset - ColumnX(0));
                // The starting positions of both markers attract the dragged one, so that first
                // line and left indent can easily be lined up.
                const int32_t extra[2] = {Drag.StartLeft, Drag.StartLeft + Drag.StartFirst};
                v = SnapToRulerGrid(v, Drag.Start, extra, 2, true);
                v = std::clamp(v, lowest, highest);
                const int32_t firstAbs = Drag.StartLeft + Drag.StartFirst;
                if (Drag.Code == kRulerFirstIndent) {
                    // Turns the absolute position into an indent relative to the left one: 360
                    // with a left indent of 720 gives -360, an outdent.
                    Drag.First = std::clamp(v - Drag.Left, -kMaxIndent, kMaxIndent);
                    text = FormatUserUnits(std::abs(Drag.First));
                    guide = ColumnX(Drag.Left + Drag.First);
                } else {
                    Drag.Left = v;
                    // The left indent alone: the first line keeps its place.
                    if (Drag.Code == kRulerLeftIndent) Drag.First = std::clamp(firstAbs - v, -kMaxIndent, kMaxIndent);
                    text = FormatUserUnits(Drag.Left);
                    guide = ColumnX(Drag.Left);
                }
                Drag.Value = v;
            }
            if (Drag.Value != previous) PlayEventSound(kSoundIndentMoved);
            break;
        }
        case kRulerDragTab: {
            const int32_t slack = ScaleMetric(6);
            // Pulling the stop clear of the ruler, above or below, marks it for removal; the slack
            // forgives small slips.
            removed = y < -slack || y >= Height + slack;
            // For a removal text stays empty and guide unset, so further down the indicator is
            // hidden and no line is drawn. Value keeps its last position in case the pointer
            // returns.
            if (!removed) {
                int32_t v = Twips(x - Drag.GrabOffset - ColumnX(0));
                v = SnapToRulerGrid(v, Drag.Start, nullptr, 0, true);
                // The upper bound is raised to the minimum, so the clamp stays valid in a column
                // narrower than that.
                v = std::clamp(v, kMinTabPosition, std::max(kMinTabPosition, g.ColumnWidth - s.ReferenceLeft));
                // A position another stop holds is passed over.
                const TTabTable* table = s.TabTable > 0 ? TabManager().Table(s.TabTable) : nullptr;
                const int32_t holder = table ? IndexOfTabStopAt(*table, v) : -1;
                // On an occupied position Value keeps the last free one; the dragged stop's own
                // place does not count as occupied.
                if (holder < 0 || holder == Drag.Index) Drag.Value = v;
                text = FormatUserUnits(Drag.Value);
                guide = ColumnX(Drag.Value);
            }
            if (Drag.Value != previous || removed != Drag.Remove) PlayEventSound(kSoundTabMoved);
            break;
        }
        case kRulerDragColumnSpacing:
        case kRulerDragColumnMove: {
            // Column positions count from the text area's left edge, not from the caret's column,
            // so ColumnX is not used here.
            int32_t v = Twips(x - Drag.GrabOffset - g.Text.Left);
            v = SnapToRulerGrid(v, Drag.Start, nullptr, 0, true);
            const int64_t leftEnd = int64_t(Drag.LeftX) + Drag.LeftWidth;
            const int64_t rightEnd = int64_t(Drag.RightX) + Drag.RightWidth;
            if (s.EqualColumns) {
                // Equal columns share one gap, which stays centred.
                const int64_t centre = (leftEnd + Drag.RightX) / 2;
                // Both edges move against each other, so the gap is twice the distance to the
                // centre. For two columns in 9360 twips with a gap of 720 the centre is 4680; the
                // left edge at 4140 makes the gap 1080 and the columns 4140 wide.
                int64_t gap = Drag.Code == kRulerGapLeftEdge ? 2 * (centre - v) : 2 * (v - centre);
                const int64_t n = s.ColumnCount;
                // Each column keeps 720 twips, the gap at most four times a column.
                const int64_t widest = std::max<int64_t>(0, (int64_t(s.TextWidth) - 720 * n) / (n - 1));
                gap = std::clamp<int64_t>(gap, 0, widest);
                const int64_t column = (int64_t(s.TextWidth) - (n - 1) * gap) / n;
                gap = std::min(gap, 4 * column);
                Drag.NowLeftWidth = int32_t(column);
                Drag.NowRightX = int32_t(Drag.LeftX + column + gap);
                Drag.NowRightWidth = int32_t(column);
                Drag.Value = int32_t(gap);
            } else if (Drag.Code == kRulerGapLeftEdge) {
                // The right column stays put. The left one ends at the earliest after 720 twips
                // and at the latest where the right one begins, a gap of 0.
                int64_t width = std::clamp<int64_t>(int64_t(v) - Drag.LeftX, 720,
                                                    std::max<int64_t>(720, Drag.RightX - Drag.LeftX));
                // The gap at most four fifths of column plus gap.
                width = std::max<int64_t>(width, (int64_t(Drag.RightX) - Drag.LeftX + 4) / 5);
                // If both columns' starts are less than 720 apart, the minimum width would reach
                // into the right column; this limits it again.
                Drag.NowLeftWidth = int32_t(std::min<int64_t>(width, int64_t(Drag.RightX) - Drag.LeftX));
                Drag.Value = Drag.RightX - (Drag.LeftX + Drag.NowLeftWidth);
            } else if (Drag.Code == kRulerGapRightEdge) {
                // Here the left column and the right column's far end stay fixed, so whatever the
                // gap gains the right column loses, down to 720 twips.
                int64_t right = std::clamp<int64_t>(v, leftEnd, std::max<int64_t>(leftEnd, rightEnd - 720));
                // The same limit as for the left edge: the gap is at most four times the left
                // column's width.
                right = std::min<int64_t>(right, leftEnd + 4 * int64_t(Drag.LeftWidth));
                Drag.NowRightX = int32_t(right);
                Drag.NowRightWidth = int32_t(rightEnd - right);
                Drag.Value = int32_t(right - leftEnd);
            } else {
                // The gap moves whole, each column keeping 720 twips.
                const int64_t gap = int64_t(Drag.RightX) - leftEnd;
                int64_t d = int64_t(v) - leftEnd;
                // With both columns 4320 wide the gap can move by 3600 either way. The inner
                // maximum keeps the bounds in order when the columns are too narrow for both
                // minimums.
                d = std::clamp<int64_t>(d, 720 - int64_t(Drag.LeftWidth),
                                        std::max<int64_t>(720 - int64_t(Drag.LeftWidth), Drag.RightWidth - 720));
                Drag.NowLeftWidth = int32_t(Drag.LeftWidth + d);
                Drag.NowRightX = int32_t(leftEnd + d + gap);
                Drag.NowRightWidth = int32_t(Drag.RightWidth - d);
                // When the gap moves whole, Value is its left edge and not its width.
                Drag.Value = int32_t(leftEnd + d);
            }
            const int32_t gapLeft = g.Text.Left + Pixels(Drag.LeftX + Drag.NowLeftWidth);
            const int32_t gapRight = g.Text.Left + Pixels(Drag.NowRightX);
            guide = gapLeft;
            // A second line almost on top of the first would not be told apart from it, so it is
            // left out.
            if (gapRight - gapLeft > 2 * RulerMetrics().LineWidth) guide2 = gapRight;
            // Moving the gap changes both column widths, so both are shown; dragging an edge shows
            // the gap.
            text = Drag.Kind == kRulerDragColumnMove
                           ? FormatUserUnits(Drag.NowLeftWidth) + "     " + FormatUserUnits(Drag.NowRightWidth)
                           : FormatUserUnits(Drag.NowRightX - (Drag.LeftX + Drag.NowLeftWidth));
            if (Drag.Value != previous) PlayEventSound(kSoundMarginMoved);
            break;
        }
        default: return;
    }
    // Counts as changed when no guide is on screen, so the first step of a drag is drawn even
    // though the value still equals Start.
    const bool changed = Drag.Value != previous || removed != Drag.Remove || !GuidesShown;
    Drag.Remove = removed;
    // Skipping idle moves avoids removing and redrawing the inverted lines, which would flicker.
    if (!changed && IndicatorText == text) return;
    // The old lines have to go while GuideLines still holds their positions, as inverting anywhere
    // else would leave them on the window.
    if (GuidesShown) RemoveGuideLines();
    GuideLines[0] = guide;
    GuideLines[1] = guide2;
    if (guide != INT32_MIN) DrawGuides();
    if (WindowHandle) PaintSnapshot(nullptr);
    if (text.empty())
        HideIndicator();
    else
        ShowIndicator(text, Vertical ? x : guide, Vertical ? guide : y);
}

void TRuler::FinishDrag(bool apply) {
    if (!Dragging()) return;
    const TRulerDragState drag = Drag;
    // Cleared before anything else is called: from here Dragging is false, so a cancel arriving
    // during the release does nothing, and the Refresh at the end takes a full snapshot instead of
    // keeping the drag's.
    Drag = TRulerDragState{};
    ReleaseMouse();
    if (GuidesShown) RemoveGuideLines();
    HideIndicator();
    if (apply && Doc) {
        TDoc& doc = *Doc;
        const TRulerSnapshot& s = Snapshot;
        Applying = true;
        try {
            switch (drag.Kind) {
                case kRulerDragMargin: {
                    // An edge put back where it was makes no edit.
                    if (drag.Value == drag.Start) break;
                    TSectionSettings settings;
                    settings.Kind = kSectionPage;
                    // The record is cleared first and then gets the one dragged field, so the
                    // other page settings are not given values here.
                    ClearPageParams(settings.Page);
                    int32_t field = kMarginLeft;
                    // BuildSnapshot exchanged the margins on even mirrored pages, so the left edge
                    // shown there is the stored right margin. Without this the wrong side would
                    // change.
                    const bool swapped = s.Mirrored && s.EvenPage;
                    switch (drag.Code) {
                        case kRulerLeftMarginEdge: field = swapped ? kMarginRight : kMarginLeft; break;
                        case kRulerRightMarginEdge: field = swapped ? kMarginLeft : kMarginRight; break;
                        case kRulerTopMarginEdge: field = s.HeaderFooter == 1 ? kHeaderDistance : kMarginTop; break;
                        default: field = s.HeaderFooter == 2 ? kFooterDistance : kMarginBottom; break;
                    }
                    settings.Page[field] = drag.Value;
                    FormatSections(doc, kApplySelectedSections, nullptr, settings);
                    break;
                }
                case kRulerDragIndent: {
                    // Starts from a format with nothing defined and fills in the indents that were
                    // changed, so selected paragraphs may keep different values in the rest.
                    TParFormat f = UndefinedParFormat();
                    bool any = false;
                    if (drag.Left != drag.StartLeft) {
                        f.LeftIndent = int16_t(drag.Left);
                        any = true;
                    }
                    if (drag.First != drag.StartFirst) {
                        f.FirstIndent = int16_t(drag.First);
                        any = true;
                    }
                    if (drag.Right != drag.StartRight) {
                        f.RightIndent = int16_t(drag.Right);
                        any = true;
                    }
                    // The command gets the address of a local variable, which is valid only during
                    // this call.
                    if (any) doc.PerformCmdArgs(kCmdFormatParagraph, 0, reinterpret_cast<intptr_t>(&f), 0);
                    break;
                }
                case kRulerDragTab: {
                    // A removal goes on even if the stop did not move along the ruler.
                    if (!drag.Remove && drag.Value == drag.Start) break;
                    const TTabTable* current = s.TabTable > 0 ? TabManager().Table(s.TabTable) : nullptr;
                    if (!current) break;
                    TTabTable table;
                    // Builds the new table without the dragged stop. Unless it was removed, it is
                    // added again at the new position with its old alignment and leader.
                    for (int32_t i = 0; i < current->Count; ++i)
                        if (i != drag.Index) table.Add(reinterpret_cast<void*>(intptr_t(current->Stop(i))));
                    if (!drag.Remove) {
                        const TTabStop stop = UnpackTabStop(drag.StopWord);
                        AddTabStop(table, drag.Value, stop.Alignment, stop.Leader);
                    }
                    // The moved stop was appended at the end and may belong before others.
                    SortTabStops(table);
                    const int32_t pooled = TabManager().FindOrAddTable(table);
                    doc.PerformCmdValue(kCmdFormatTabs, doc.DefaultTabStop, pooled);
                    PlayEventSound(kSoundTabSet);
                    break;
                }
                case kRulerDragColumnSpacing:
                case kRulerDragColumnMove: {
                    // Compares the columns themselves, because Value means something different for
                    // each kind of column drag.
                    if (drag.NowLeftWidth == drag.LeftWidth && drag.NowRightX == drag.RightX &&
                        drag.NowRightWidth == drag.RightWidth)
                        break;
                    const TSection* section = doc.SectionOfPar(std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1));
                    if (!section) break;
                    TSectionSettings settings;
                    settings.Kind = kSectionColumns;
                    // The whole column format is copied from the caret's section, so columns not
                    // involved in the drag keep their sizes.
                    settings.Columns = section->Format;
                    // The format is applied for its columns alone; the section's break kind is not
                    // to be changed with it.
                    settings.Columns.BreakKind = kKeepBreakKind;
                    const int32_t k = drag.Index;
                    if (settings.Columns.EqualColumns) {
                        // For equal columns the gap is the one setting written; the column width
                        // worked out in DragTo served the display.
                        settings.Columns.ColumnGap = drag.NowRightX - (drag.LeftX + drag.NowLeftWidth);
                    } else if (k >= 0 && k + 1 < settings.Columns.ColumnCount && k + 1 < kMaxColumns) {
                        settings.Columns.Columns[k].Width = drag.NowLeftWidth;
                        settings.Columns.Columns[k].GapAfter = drag.NowRightX - (drag.LeftX + drag.NowLeftWidth);
                        settings.Columns.Columns[k + 1].Width = drag.NowRightWidth;
                    }
                    FormatSections(doc, kApplySelectedSections, nullptr, settings);
                    break;
                }
                default: break;
            }
        } catch (const Exception& e) {
            ShowMsg(e.Message, kMsgInformation, kButtonsOK);
        }
        // Has to come before Refresh, which returns at once while Applying is set.
        Applying = false;
    }
    Refresh();
    // After a cancelled or unchanged drag Refresh finds the same snapshot and paints nothing, yet
    // the ruler may still show the drag's last step.
    if (WindowHandle) PaintSnapshot(nullptr);
}

void TRuler::WMLButtonUp(TMessage& m) {
    if (Dragging()) FinishDrag(true);
    DefaultHandler(m);
}

void TRuler::WMCancelMode(TMessage& m) {
    // Needs no test for a running drag, since FinishDrag returns at once without one. The document
    // stays as it was.
    FinishDrag(false);
    DefaultHandler(m);
}

// ---------------------------------------------------------------- feedback

void TRuler::ShowIndicator(const std::string& text, int32_t x, int32_t y) {
    // Stored even without a window, because DragTo compares it to tell whether the text has
    // changed.
    IndicatorText = text;
    if (!WindowHandle) return;
    // Created with the first drag and reused after that; the destructor deletes it.
    if (!Indicator) {
        Indicator = new THintWindow(nullptr);
        Indicator->Color = GetSysColor(COLOR_INFOBK);
    }
    POINT p{x, y};
    ::ClientToScreen(WindowHandle, &p);
    RECT r = Indicator->CalcHintRect(1000, text);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Beside the vertical ruler the hint is centred on the guide's height; under the horizontal
    // one it is centred on the guide's x, a ruler height below the pointer.
    const int32_t left = Vertical ? p.x + Width : p.x - w / 2;
    const int32_t top = Vertical ? p.y - h / 2 : p.y + Height;
    Indicator->ActivateHint(RECT{left, top, left + w, top + h}, text);
}

void TRuler::HideIndicator() {
    IndicatorText.clear();
    // Gives up the window but keeps the object for the next drag.
    if (Indicator) Indicator->ReleaseHandle();
}

// Dots every 8 pixels over the document window, inverted: drawing the same
// lines again removes them.
void TRuler::DrawGuides() {
    // Returns without switching GuidesShown, as nothing was drawn.
    if (!Form || !Form->WindowHandle) return;
    HWND window = Form->WindowHandle;
    const TRect view = Form->ClientRect;
    const int32_t lw = RulerMetrics().LineWidth;
    // CombineRgn needs an existing region as its target, so it starts with an empty one.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int32_t value : GuideLines) {
        if (value == INT32_MIN) continue;
        const int32_t pos = value;
        // The guides are in ruler pixels and the drawing is in the form's, so the ruler's own
        // place is added.
        const int32_t along = Vertical ? Top + pos : Left + pos;
        const int32_t from = Vertical ? view.Left : view.Top;
        const int32_t to = Vertical ? view.Right : view.Bottom;
        for (int32_t d = from; d < to; d += 8)
            for (int32_t k = 0; k < 3; ++k) {
                // Gives three dots with gaps between them and then a longer pause: at 0, 2 and 4,
                // then 8, 10 and 12.
                const int32_t at = d + 2 * k;
                HRGN dot = Vertical ? CreateRectRgn(at, along, at + 1, along + lw)
                                    : CreateRectRgn(along, at, along + lw, at + 1);
                // Joining the dots into one region means that a pixel shared by two guides is
                // inverted once and does not cancel itself out.
                CombineRgn(region, region, dot, RGN_OR);
                // CombineRgn copied the dot's area, so its handle is freed at once and does not
                // pile up over a long line.
                DeleteObject(dot);
            }
    }
    HDC dc = GetDC(window);
    InvertRgn(dc, region);
    ReleaseDC(window, dc);
    DeleteObject(region);
    // Inverting the same region twice restores the pixels, so one call draws and the next removes,
    // and the flag follows.
    GuidesShown = !GuidesShown;
}

void TRuler::RemoveGuideLines() {
    // Without this test a call with no lines on screen would draw them.
    if (!GuidesShown) return;
    DrawGuides();
    // Set explicitly, because DrawGuides leaves the flag alone when the form has no window any
    // more.
    GuidesShown = false;
    GuideLines[0] = GuideLines[1] = GuideLines[2] = INT32_MIN;
}

}  // namespace vlx
