// The document bar and its buttons.

#include "ui/docwindow/doc_bar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "document/document.h"
#include "editing/clipboard_manager.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ole/drag_drop.h"
#include "platform/shell/file_info.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/framework/messages.h"
#include "ui/framework/window_procs.h"
#include "ui/preferences/personalization.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

namespace {

// One set of sizes shared by all bars and buttons. ScaleDocBarMetrics replaces it as a whole, so
// anything laid out earlier keeps its old bounds until the next Layout.
TDocBarMetrics metrics;

// MulDiv rounds to the nearest pixel: 26 at 144 dpi gives 39.
int32_t Scale(int32_t value, int32_t dpi) { return MulDiv(value, dpi, 96); }

// A division that rounds toward minus infinity never hurts here, but the
// bar's inputs are clamped so that every divisor is at least 1.
int32_t CeilDiv(int32_t a, int32_t b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// A negative width or height becomes 0, so a box without room comes out empty and not inverted.
// TDocBar::Layout relies on this when it hides buttons whose rectangle has no width.
RECT Box(int32_t x, int32_t y, int32_t w, int32_t h) { return RECT{x, y, x + std::max(0, w), y + std::max(0, h)}; }

bool IsSide(int32_t position) { return position == kDocBarLeft || position == kDocBarRight; }

// GetSystemMetrics returns 0 on failure; the lower bound of 1 keeps a press without movement from
// counting as a drag.
int32_t DragDistanceX() { return std::max(1, GetSystemMetrics(SM_CXDRAG)); }
int32_t DragDistanceY() { return std::max(1, GetSystemMetrics(SM_CYDRAG)); }

// The first shown button that brings the active one into view.
int32_t ShowActiveFirst(int32_t first, int32_t active, int32_t shown) {
    // With first 0, five shown and button 7 active, 0 + 5 <= 7 holds and the result is 7 - 5 + 1 =
    // 3, so buttons 3 to 7 show. An active button left of the range becomes the first one, and a
    // negative index changes nothing.
    if (active < 0) return first;
    if (first > active) return active;
    if (first + shown <= active) return active - shown + 1;
    return first;
}

}  // namespace

// ---- metrics and settings ----

TDocBarMetrics DocBarMetricsFor(int32_t dpi, const TToolbarMetrics& toolbar) {
    TDocBarMetrics m;
    // The clamp keeps the scaled sizes positive: at 48 dpi a row is still 13 pixels high and the
    // edge gap 1 pixel.
    dpi = std::clamp(dpi, 48, 960);
    m.RowHeight = Scale(26, dpi);
    m.ButtonWidth = Scale(80, dpi);
    m.NarrowButtonWidth = Scale(60, dpi);
    m.MaxButtonWidth = Scale(160, dpi);
    m.ArrowLength = Scale(32, dpi);
    m.CaptionReserve = Scale(35, dpi);
    m.EmbeddedButtonWidth = Scale(120, dpi);
    m.MinSideWidth = Scale(60, dpi);
    m.EdgeGap = Scale(2, dpi);
    m.MarkWidth = Scale(2, dpi);
    m.Scaled12 = Scale(12, dpi);
    m.Scaled16 = Scale(16, dpi);
    // These four come from the toolbar as they are, without applying dpi here. Only the line width
    // has a lower bound.
    m.LineWidth = std::max(1, toolbar.LineWidth);
    m.ButtonSize = toolbar.ButtonSize;
    m.ButtonGap = toolbar.ButtonGap;
    m.IconSize = toolbar.IconSize;
    return m;
}

const TDocBarMetrics& DocBarMetrics() { return metrics; }

// The toolbar's sizes are copied at this moment, so its metrics must already be up to date for the
// same dpi when this is called.
void ScaleDocBarMetrics(int32_t dpi) { metrics = DocBarMetricsFor(dpi, ToolbarMetrics()); }

// The setting is a stored byte, so a value out of range is pulled to the nearest position. This
// needs kDocBarEmbedded to be the lowest position constant and kDocBarRight the highest.
int32_t DocBarPosition() { return std::clamp<int32_t>(ViewOptions.DocBar[1], kDocBarEmbedded, kDocBarRight); }

int32_t DocBarRows() { return std::clamp<int32_t>(ViewOptions.DocBar[2], 1, kDocBarMaxRows); }

void SetDocBarRows(int32_t rows) { ViewOptions.DocBar[2] = uint8_t(std::clamp(rows, 1, kDocBarMaxRows)); }

bool DocBarVerticalButtons() { return IsSide(DocBarPosition()) && !(ViewOptions.Flags & kViewDocBarLyingButtons); }

// ---- geometry ----

TDocBarLayout LayoutDocBar(const TDocBarLayoutInput& in, const TDocBarMetrics& m) {
    // Works only from its arguments and touches no window, so TDocBar::Layout has to apply the
    // result. Buttons gets one rectangle for each button, and those scrolled out of view keep an
    // empty one. The three parts below handle the embedded bar, a side column of lying buttons,
    // and the bars computed along their length.
    TDocBarLayout out;
    const int32_t n = std::max(0, in.Count);
    // The inner maximum keeps the upper bound at 0 for an empty bar, since std::clamp needs
    // ordered bounds.
    out.FirstShown = std::clamp(in.FirstShown, 0, std::max(0, n - 1));
    // With Done left false the caller keeps its previous placement. An overflow bar may come with
    // no height, because its height is a result of this computation.
    if (in.Width < 1 || (in.Height <= 0 && !in.Overflow)) return out;
    out.Done = true;
    out.Buttons.assign(size_t(n), RECT{});
    const int32_t H = std::max(1, m.RowHeight);
    const int32_t E = m.EdgeGap, LW = m.LineWidth, inset = E + LW;
    const int32_t R = std::clamp(in.Rows, 1, kDocBarMaxRows);

    if (in.Position == kDocBarEmbedded) {
        const int32_t perLine = std::max(1, in.PerLine);
        out.PerLine = perLine;
        out.FirstShown = 0;
        const int32_t pad = m.ButtonGap - LW;
        // The padding is taken from both ends first: a width of 500 with a padding of 4 and four
        // buttons to the line gives (500 - 8) / 4 = 123. The division's remainder stays unused at
        // the right.
        out.Size = std::max(0, (in.Width - 2 * pad) / perLine);
        const int32_t t = (in.BandBar || in.ToolbarsAtSide) ? 1 : 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t line = i / perLine;
            out.Buttons[size_t(i)] =
                    Box(pad + (i - line * perLine) * out.Size,
                        (m.ButtonGap - 2 * LW) * t + line * (m.ButtonSize + m.ButtonGap), out.Size, m.ButtonSize);
        }
        if (in.Overflow) {
            const int32_t s = in.ToolbarsAtSide ? 1 : 0;
            const int32_t lines = CeilDiv(n, perLine);
            // Documents that neither bar has a button for call for the "More..." button: 16 in the
            // band and 10 here out of 30 open is 26 < 30. OtherCount is the band bar's count when
            // the overflow bar is laid out.
            out.More = n + std::max(0, in.OtherCount) < in.Documents;
            if (out.More)
                out.MoreRect = Box(pad, lines * (m.ButtonSize + m.ButtonGap) + (m.ButtonGap - 2 * LW) * s,
                                   in.Width - 2 * pad, m.ButtonSize);
            // The "More..." button takes a line of its own. With a button size of 24, a gap of 5
            // and a line width of 1, three lines plus that one give 4 * 29 - 2 = 114, and 3 more
            // beside side toolbars.
            out.OverflowHeight = std::max(0, (lines + (out.More ? 1 : 0)) * (m.ButtonGap + m.ButtonSize) - 2 * LW +
                                                     (m.ButtonGap - 2 * LW) * s);
        }
        return out;
    }

    if (IsSide(in.Position) && !in.Upright) {
        // One column of lying buttons.
        int32_t upHeight = 0;
        // The product is taken in 64 bits so that a very large count cannot overflow. When
        // everything fits, no arrows are needed and any earlier scrolling is dropped.
        if (int64_t(n) * H + inset + E < in.Height) {
            out.PerLine = std::max(1, (in.Height - inset - E) / H);
            out.FirstShown = 0;
        } else {
            // Both arrows take their length before the buttons are counted. A height of 300 with
            // rows of 26, an edge gap of 2, a line of 1 and arrows of 32 leaves 300 - 3 - 64 - 2 =
            // 231, which is room for 8 buttons.
            const int32_t room = in.Height - inset - 2 * m.ArrowLength - E;
            out.PerLine = std::max(1, room / H);
            int32_t first = out.FirstShown;
            // Keeps the last page full: after a document closes or the bar grows, the range moves
            // back instead of leaving a gap at the end.
            if (n < first + out.PerLine) first = n - out.PerLine;
            first = std::max(0, first);
            if (in.ShowActive) first = ShowActiveFirst(first, in.ActiveIndex, out.PerLine);
            out.FirstShown = std::clamp(first, 0, std::max(0, n - 1));
            // The pixels that do not fill a row are split between the arrows. In a room of 231
            // with rows of 26 the rest is 23, so the back arrow is 32 + 11 = 43 high and the
            // forward arrow takes what remains, 44.
            upHeight = std::max(0, room) % H / 2 + m.ArrowLength;
            out.Arrows = true;
            out.Back = Box(E, inset, in.Width - 2 * E, upHeight);
            const int32_t downTop = inset + upHeight + out.PerLine * H;
            out.Forward = Box(E, downTop, in.Width - 2 * E, in.Height - inset - E - upHeight - out.PerLine * H);
            out.BackEnabled = out.FirstShown > 0;
            out.ForwardEnabled = out.FirstShown + out.PerLine < n;
        }
        const int32_t w = in.Width - 2 * E - (in.Position == kDocBarLeft ? 1 : 0);
        out.Size = std::max(0, w);
        for (int32_t i = out.FirstShown; i < std::min(n, out.FirstShown + out.PerLine); ++i)
            out.Buttons[size_t(i)] = Box(E, upHeight + E + (i - out.FirstShown) * H, w, H);
        return out;
    }

    // Top and bottom bars, and side bars with upright buttons: the same
    // computation along the bar's length.
    const bool upright = IsSide(in.Position);
    const int32_t along = upright ? in.Height : in.Width;
    out.Thickness = R * H + 2 * E + LW;
    const bool centring = in.Centred && R == 1;
    // The count is rounded up to whole columns across the rows: 7 buttons in 3 rows take 9 slots,
    // hence 3 to a row. The lower bound R keeps slots / R at 1 for an empty bar.
    const int32_t slots = std::max(R, CeilDiv(n, R) * R);
    const int32_t A = along - 2 * E;
    int32_t size = 0, offset = 0, arrowLength = 0;
    // Asks whether all buttons fit at more than their normal width, comparing products to avoid
    // rounding. With 800 pixels, one row and 7 buttons, 800 > 560 holds and each gets min(160, 800
    // / 7) = 114.
    if (int64_t(A) * R > int64_t(m.ButtonWidth) * slots) {
        size = std::min(m.MaxButtonWidth, A / std::max(1, slots / R));
        out.PerLine = std::max(1, std::min(n, A / std::max(1, size)));
        // When more than one row is filled, the row's buttons are stretched over the whole length,
        // even past the maximum width. With 950 pixels, two rows and 6 buttons, 160 fits 5 times,
        // and 950 / 5 makes each 190 wide.
        if (out.PerLine < n)
            size = A / out.PerLine;
        else if (centring)
            offset = std::max(0, (A - n * size) / 2);
        out.FirstShown = 0;
    } else {
        size = m.ButtonWidth;
        // The narrow width is for bars whose buttons would run to three times the bar's length. 40
        // buttons of 80 plus the edges are 3204, and on a bar 1000 long 3204 / 1000 = 3, so they
        // drop to 60.
        if (along > 0 && (int64_t(slots / R) * m.ButtonWidth + 2 * E) / along >= 3) size = m.NarrowButtonWidth;
        // Both arrows are always reserved in this branch. On a bar 1000 long with an edge of 2 and
        // arrows of 32 the room is 932, so 15 buttons of 60 fit, and they are then widened to 932
        // / 15 = 62.
        const int32_t room = along - 2 * (E + m.ArrowLength);
        out.PerLine = std::max(1, room) / std::max(1, size);
        const int32_t shown = std::min(n, R * out.PerLine);
        out.PerLine = std::max(1, shown / R);
        size = std::max(0, room / out.PerLine);
        // The number shown never exceeds n, so this limit is not negative; it keeps the last page
        // filled.
        int32_t first = std::min(out.FirstShown, n - shown);
        if (in.ShowActive) first = ShowActiveFirst(first, in.ActiveIndex, shown);
        out.FirstShown = std::clamp(first, 0, std::max(0, n - 1));
        out.Arrows = true;
        arrowLength = m.ArrowLength;
        if (upright) {
            out.Back = Box(E, E, R * H, m.ArrowLength);
            out.Forward = Box(E, in.Height - E - m.ArrowLength, R * H, m.ArrowLength);
        } else {
            out.Back = Box(E, inset, m.ArrowLength, R * H);
            out.Forward = Box(in.Width - E - m.ArrowLength, inset, m.ArrowLength, R * H);
        }
        out.BackEnabled = out.FirstShown > 0;
        out.ForwardEnabled = out.FirstShown + shown < n;
    }
    out.Size = size;
    out.Offset = offset;
    // Rows that stay wholly empty are counted so that the buttons sit in the later ones. Two rows
    // with room for 4 each and only 4 buttons give (8 - 4) / 4 = 1, and the buttons go into the
    // second row. DropPositionAt needs the same number to map a point back to a button.
    out.EmptyLines = std::max(0, R * out.PerLine - n) / out.PerLine;
    for (int32_t i = out.FirstShown; i < std::min(n, out.FirstShown + R * out.PerLine); ++i) {
        const int32_t k = i - out.FirstShown;
        const int32_t line = k / out.PerLine;
        const int32_t along0 = arrowLength + E + offset + (k - line * out.PerLine) * size;
        if (upright) {
            // The right bar has its border line on the left side, so its buttons start that much
            // further in.
            const int32_t left = (in.Position == kDocBarRight ? LW : 0) + E + (out.EmptyLines + line) * H;
            out.Buttons[size_t(i)] = Box(left, along0, H, size);
        } else {
            out.Buttons[size_t(i)] = Box(along0, inset + (out.EmptyLines + line) * H, size, H);
        }
    }
    return out;
}

int32_t DocBarRowsForDrag(int32_t d, const TDocBarMetrics& m) {
    // The edges are taken off and the rest is rounded to the nearest row: with rows of 26 and an
    // edge of 2, a drag to 70 gives 66 / 26 = 2.54 and so 3 rows, a drag to 60 gives 2. The clamp
    // runs on the double, before the conversion to an integer.
    const double rows = std::round(double(int64_t(d) - 2 * m.EdgeGap) / std::max(1, m.RowHeight));
    return int32_t(std::clamp(rows, 1.0, double(kDocBarMaxRows)));
}

int32_t SnapDocBarSideWidth(int32_t width, bool upright, const TDocBarMetrics& m) {
    if (!upright) return width;
    // Three rows of 26 with edges of 2 give 3 * 26 + 1 + 4 = 83. TDocBar::MouseUp feeds this width
    // back into DocBarRowsForDrag, where 79 / 26 rounds to 3 again, so the row count survives the
    // round trip.
    return DocBarRowsForDrag(width, m) * m.RowHeight + 1 + 2 * m.EdgeGap;
}

int32_t ScrolledFirstShown(int32_t firstShown, int32_t count, int32_t shown, int32_t step, int32_t direction) {
    // The sum is made in 64 bits and a step below 1 counts as 1, so that an arrow still moves when
    // a single button is shown.
    const int64_t moved = int64_t(firstShown) + int64_t(std::max(1, step)) * (direction < 0 ? -1 : 1);
    // The end limit comes first and 0 last, because count - shown is negative when everything
    // fits. From 5 with 12 buttons, 5 shown and a step of 4, the move to 9 stops at 7.
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(count - shown, std::max<int64_t>(0, moved))));
}

// ---- the tool buttons of the bar: arrows and the close button ----

namespace {

enum class TGlyph : uint8_t { Back, Forward, Up, Down, Close };

// The scroll arrows and the close button share this class and differ only by Glyph. Layout changes
// the arrows' glyph when the bar moves to or from a side, so it is not fixed at construction.
class TDocBarTool final : public TCommandBarButton {
public:
    TDocBarTool(TDocBar* bar, TGlyph glyph) : TCommandBarButton(bar), Owner(bar), Glyph(glyph) {
        DrawsHotFrame = 0;
        Visible = false;
        SetParent(bar);
    }
    void Click() override {
        // The base Click can lead to this tool being destroyed. The token is taken beforehand and
        // tested before any member is used.
        auto alive = AliveToken();
        TGraphicControl::Click();
        if (!*alive) return;
        if (Glyph == TGlyph::Close)
            Owner->CloseButtonClick();
        else
            Owner->ScrollByArrow(Glyph == TGlyph::Back || Glyph == TGlyph::Up ? -1 : 1);
    }
    void PaintContent(TServiceBitmap& bb, int32_t w, int32_t h) override {
        const COLORREF ink = Enabled ? RGB(64, 64, 64) : RGB(176, 176, 176);
        const int32_t cx = w / 2, cy = h / 2;
        if (Glyph == TGlyph::Close) {
            // In a button of 12 by 12, r is 4, so each stroke of the cross runs from -4 to 4 and
            // covers 9 pixels.
            const int32_t r = std::max(2, std::min(w, h) / 3);
            for (int32_t d = -r; d <= r; ++d) {
                bb.FillBounds(cx + d, cy + d, cx + d + 1, cy + d + 1, ink);
                bb.FillBounds(cx + d, cy - d, cx + d + 1, cy - d + 1, ink);
            }
            return;
        }
        const int32_t half = std::max(2, std::min(w, h) / 5);
        for (int32_t s = 0; s < half; ++s) {
            const int32_t len = half - s;
            switch (Glyph) {
                case TGlyph::Back:
                    bb.FillBounds(cx - half / 2 + s, cy - len, cx - half / 2 + s + 1, cy + len, ink);
                    break;
                case TGlyph::Forward:
                    bb.FillBounds(cx + half / 2 - s, cy - len, cx + half / 2 - s + 1, cy + len, ink);
                    break;
                case TGlyph::Up:
                    bb.FillBounds(cx - len, cy - half / 2 + s, cx + len, cy - half / 2 + s + 1, ink);
                    break;
                default: bb.FillBounds(cx - len, cy + half / 2 - s, cx + len, cy + half / 2 - s + 1, ink); break;
            }
        }
    }
    TDocBar* Owner;
    TGlyph Glyph;
};

std::u16string FileNameOnly(const std::u16string& path) {
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ExtensionOf(const std::u16string& path) {
    // The search runs on the bare name, so a dot in a folder name does not count. "a.tar.gz" gives
    // ".gz", and a name whose only dot comes first has no extension.
    const std::u16string name = FileNameOnly(path);
    const size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : name.substr(dot);
}

}  // namespace

// ---- the bar's drop target ----

namespace {

// Copy when Ctrl is held without Shift or the source allows no move; none
// when it allows neither.
DWORD DocBarEffect(DWORD keys, DWORD allowed) {
    // The keys are compared as a pair, so Ctrl together with Shift still means move when the
    // source allows it.
    if (!(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE))) return DROPEFFECT_NONE;
    return (keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL || !(allowed & DROPEFFECT_MOVE) ? DROPEFFECT_COPY
                                                                                          : DROPEFFECT_MOVE;
}

}  // namespace

// OLE can hold a reference to this object beyond the bar's life. RevokeDropTarget therefore clears
// Bar, and the methods test it before using the bar. The drag only ever offers to activate a
// document by hovering over its button.
class TDocBarDropTarget final : public platform::ole::TComObject<IDropTarget> {
public:
    explicit TDocBarDropTarget(TDocBar& bar) : Bar(&bar) {}
    TDocBar* Bar;  // none once the bar's window went
    HWND Hwnd = nullptr;
    DWORD Allowed = 0;

    static bool On() { return (EditOptions.Flags & kEditDragAndDrop) != 0; }
    // Clears the document to activate together with the timer, so DragOver has to call this before
    // it sets a new one.
    static void StopTimer() {
        if (TMainForm2* form = MainForm(); form && form->Handle()) KillTimer(form->Handle(), kDocBarDragTimer);
        MainWindowClock().DocToActivate = nullptr;
    }

    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        // The effects the source allows are kept here because DragOver sets *effect to none before
        // it works out its answer.
        Allowed = *effect;
        *effect = On() && Bar ? DocBarEffect(keys, Allowed) : DROPEFFECT_NONE;
        if (Bar) Bar->DragHoverDocument = nullptr;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        *effect = DROPEFFECT_NONE;
        if (!Bar || !On()) return S_OK;
        TDoc* doc = nullptr;
        // Tests this bar and then its partner if that is visible. Buttons are tried from last to
        // first, and once a document is found the inner condition stops the search in the second
        // bar as well.
        for (const TDocBar* bar : {Bar, Bar->OtherBar}) {
            if (!bar || (bar != Bar && !bar->Visible)) continue;
            for (auto it = bar->Buttons.rbegin(); it != bar->Buttons.rend() && !doc; ++it) {
                TDocBarButton* button = *it;
                if (!button->Visible) continue;
                const POINT p = button->ScreenToClient(POINT{point.x, point.y});
                if (p.x >= 0 && p.y >= 0 && p.x < button->Width && p.y < button->Height) doc = button->Document;
            }
        }
        // The timer is restarted only when the document under the pointer changes. DragOver is
        // called again and again while the pointer rests, and restarting each time would keep the
        // timer from ever running out.
        if (doc != Bar->DragHoverDocument) {
            StopTimer();
            Bar->DragHoverDocument = doc;
            TMainForm2* form = MainForm();
            // The active document needs no timer, and neither does a place between the buttons.
            if (doc && doc != ActiveDocument() && form && form->Handle()) {
                MainWindowClock().DocToActivate = doc;
                SetTimer(form->Handle(), kDocBarDragTimer, kDocBarDragPeriod, nullptr);
            }
        }
        if (doc) *effect = DocBarEffect(keys, Allowed);
        return S_OK;
    }
    HRESULT DragLeave() override {
        StopTimer();
        if (Bar) Bar->DragHoverDocument = nullptr;
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        *effect = DROPEFFECT_NONE;
        StopTimer();
        if (!Bar || !On()) return S_OK;
        Bar->DragHoverDocument = nullptr;
        // Nothing is inserted; what is not a file gets the message at the
        // next idle pass.
        TClipboardManager& clipboard = *ClipboardManager();
        // HasFormat answers for the dragged data only while that is attached. The manager is
        // shared, so Detach has to follow before anything else uses it.
        clipboard.Attach(data);
        clipboard.Open(0);
        const bool files = clipboard.HasFormat(CF_HDROP);
        clipboard.Detach();
        if (!files) {
            // Only notes that a message is owed; showing it here would hold up the drag source,
            // which is still waiting for Drop to return.
            PendingWork[kDocBarDropMessageDue] = 1;
            ++Bar->DropMessagesDue;
        }
        return S_OK;
    }
};

// ---- the buttons ----

TDocBarButton::TDocBarButton(TDocBar* bar) : TCommandBarButton(bar), Owner(bar) {
    // A new button is hidden until TDocBar::Layout gives it bounds, so a button that has been
    // scrolled out of view never appears at a stale place.
    ControlStyle |= csDoubleClicks;
    Width = DocBarMetrics().ButtonWidth;
    Visible = false;
    SetParent(bar);
}

TDocBarButton::~TDocBarButton() {
    // The close button remembers the button it lies on, and that pointer must not outlive the
    // button.
    if (Owner && Owner->CloseButtonOwner == this) Owner->CloseButtonOwner = nullptr;
}

void TDocBarButton::LoadIcon() {
    // The icon belongs to the bar's cache, which destroys it; the button only borrows the handle.
    // The caption is fitted by force here, because it can have changed while the width stayed the
    // same.
    Icon = Owner ? Owner->IconFor(Path) : nullptr;
    FitCaption(Width, true);
}

void TDocBarButton::FitCaption(int32_t width, bool forced) {
    // Measuring text is the costly part, so it is repeated only for a new width. For an upright
    // button the width passed in is the button's height, the direction its caption runs in.
    if (forced || width != FittedWidth) {
        FittedWidth = width;
        // The reserve covers what stands beside the text: of a button 80 wide at 96 dpi, 45 pixels
        // are left for the caption.
        const int32_t room = width - DocBarMetrics().CaptionReserve;
        if (Owner && Owner->Canvas)
            Owner->Canvas->EllipsisText(Caption, std::max(0, room), ShownText);
        else
            ShownText = Caption;
    }
    Invalidate();
}

void TDocBarButton::Click() {
    auto alive = AliveToken();
    TGraphicControl::Click();
    if (!*alive || CommandManager().ToolbarCustomizing) return;
    // The document is looked up among the open ones before it is activated, since the base Click
    // may have closed it. A button without a document does something only if it is the bar's
    // "More..." button.
    if (Document && DocDispatcher()->IsOpenDocument(Document))
        ActivateDocument(Document);
    else if (!Document && Owner && Owner->MoreButton == this)
        ExecuteCommand(kCmdMoreWindows);
}

void TDocBarButton::DblClick() {
    TGraphicControl::DblClick();
    if (Document) DocBarButtonDoubleClick();
}

void TDocBarButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCommandBarButton::MouseDown(button, shift, x, y);
    if (button == mbRight) {
        // During a drag the right button only cancels. Otherwise it acts like a click, which makes
        // the button's document the active one.
        if (Dragging)
            CancelDrag();
        else
            Click();
        return;
    }
    if (button == mbLeft && !CommandManager().ToolbarCustomizing) DownPos = POINT{x, y};
}

void TDocBarButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCommandBarButton::MouseMove(shift, x, y);
    if (!Document || CommandManager().ToolbarCustomizing || !Owner) return;
    if (Dragging) {
        // The pointer comes in button coordinates, and adding Left and Top turns them into the
        // bar's, which DropPositionAt expects.
        const TDocBarDropPosition p = Owner->DropPositionAt(Left + x, Top + y);
        int32_t cursor = 7;
        Owner->ClearMarks();
        if (p.Index < 0) {
            if (p.Outside) cursor = 40;
        } else {
            const auto& open = DocDispatcher()->Documents();
            const int32_t a = int32_t(std::find(open.begin(), open.end(), Document) - open.begin());
            // Dropping before the document itself or right after it would change nothing, so no
            // mark is shown: document 3 stays put for positions 3 and 4. A sorted bar takes no new
            // order at all.
            if (!(ViewOptions.Flags & kViewDocBarSorted) && p.DocIndex != a && p.DocIndex != a + 1 && p.Bar) {
                p.Bar->MarkShown = true;
                p.Bar->MarkAt = POINT{p.MarkX, p.MarkY};
                // The mark takes the size of the dragged button, and it may belong to the partner
                // bar, which is why p.Bar is marked and not Owner.
                p.Bar->MarkSize = SIZE{Width, Height};
                p.Bar->Invalidate();
                cursor = 11;
            }
        }
        if (cursor != Cursor) {
            Cursor = cursor;
            ApplyCursor(cursor);
        }
        return;
    }
    if (Pressed) {
        // Only a press that has moved by the system's drag distance in either direction becomes a
        // drag; below that the release still counts as a click.
        if (std::abs(x - DownPos.x) >= DragDistanceX() || std::abs(y - DownPos.y) >= DragDistanceY()) Dragging = true;
        Owner->HideCloseButton();
        return;
    }
    // The close button travels with the pointer.
    if (Owner->CloseButtonOwner && Owner->CloseButtonOwner != this) Owner->CloseButtonOwner->Invalidate();
    Owner->CloseButtonOwner = this;
    TCommandBarButton* close = Owner->CloseButton;
    const int32_t edge = DocBarMetrics().EdgeGap;
    const int32_t cx = Left + Width - close->Width - edge;
    // On an upright button the caption runs downwards, so its far end is the bottom, and the close
    // button goes there instead of to the top.
    const int32_t cy = DocBarVerticalButtons() ? Top + Height - close->Height - edge : Top + edge;
    close->SetBounds(cx, cy, close->Width, close->Height);
    close->SetVisible(true);
}

void TDocBarButton::FMMouseLeave(TMessage& m) {
    TCommandBarButton::FMMouseLeave(m);
    if (!Owner) return;
    const POINT p = ClientCursorPos();
    // Moving onto the close button also makes the pointer leave this button, although it is still
    // within its bounds. Hiding the close button then would take it away just as it is about to be
    // clicked.
    if (p.x >= 0 && p.y >= 0 && p.x < Width && p.y < Height) return;
    if (Owner->CloseButtonOwner == this) Owner->HideCloseButton();
}

void TDocBarButton::CancelDrag() {
    if (!Dragging) return;
    Dragging = false;
    if (Owner) Owner->ClearMarks();
    Cursor = crArrow;
    ApplyCursor(crArrow);
}

void TDocBarButton::WMLButtonUp(TMessage& m) {
    // Everything needed later is read before the base handler runs, as that may activate another
    // document or destroy this button. The selection is changed first for the same reason: a Shift
    // range starts at the document that is active before the click.
    const TShiftState shift = ShiftStateFromKeys(m.WParam);
    const int32_t x = MessageX(m), y = MessageY(m);
    TDoc* doc = Document;
    if (!Dragging && doc) {
        std::vector<TDoc*>& selected = SelectedDocuments();
        TDoc* active = ActiveDocument();
        const auto& open = DocDispatcher()->Documents();
        bool changed = false;
        // Shift adds every document from the active one to this one, in the order of the open
        // list, and keeps what was selected before. Documents already selected are not added
        // twice.
        if (shift & ssShift) {
            const auto from = std::find(open.begin(), open.end(), active);
            const auto to = std::find(open.begin(), open.end(), doc);
            if (from != open.end() && to != open.end()) {
                const auto [lo, hi] = std::minmax(from, to);
                for (auto it = lo; it <= hi; ++it)
                    if (std::find(selected.begin(), selected.end(), *it) == selected.end()) selected.push_back(*it);
            }
            changed = true;
        } else if (shift & ssCtrl) {
            // The first Ctrl click starts from the active document, so that clicking a second one
            // selects both.
            if (selected.empty() && active) selected.push_back(active);
            const auto at = std::find(selected.begin(), selected.end(), doc);
            if (at != selected.end())
                selected.erase(at);
            else
                selected.push_back(doc);
            changed = true;
        }
        if (changed) {
            // A single selected document is the same as no selection, so the list is emptied and
            // the ring around the button goes away.
            if (selected.size() == 1) selected.clear();
            PendingWork[kDocBarRebuildDue] = 1;
            RequestUiRefresh();
        }
    }
    const bool dragging = Dragging;
    auto alive = AliveToken();
    TCommandBarButton::WMLButtonUp(m);
    // If the button is gone, not even Owner may be read; the token has to be tested first.
    if (!*alive || !dragging || !Owner || !doc) return;
    TDocBar* bar = Owner;
    // The drag state and the marks are cleared before any command runs, because activating or
    // closing a document can destroy this button.
    CancelDrag();
    const TDocBarDropPosition p = bar->DropPositionAt(Left + x, Top + y);
    if (p.Index < 0) {
        // Letting go well away from the bars runs the same command as the close button. It works
        // on the active document, so this one is activated first.
        if (p.Outside && DocDispatcher()->IsOpenDocument(doc)) {
            ActivateDocument(doc);
            ExecuteCommand(140);
        }
        return;
    }
    if (ViewOptions.Flags & kViewDocBarSorted) return;
    const auto& open = DocDispatcher()->Documents();
    const int32_t a = int32_t(std::find(open.begin(), open.end(), doc) - open.begin());
    int32_t d = p.DocIndex, index = p.Index;
    if (a >= int32_t(open.size()) || d == a || d == a + 1) return;
    // The target positions count the document at its old place. Moving document 1 to before
    // document 4 gives d = 4, but once it is taken out the others move up and the place becomes 3.
    if (a < d) {
        --d;
        --index;
    }
    DocDispatcher()->MoveDocument(doc, d);
    if (bar->Position == kDocBarEmbedded) {
        // The band's two bars share the documents out again.
        PendingWork[kDocBarRebuildDue] = 1;
    } else {
        // The button is moved in the same way as its document, which saves a rebuild. The index
        // already allows for the removed button, so erasing comes before inserting.
        const auto self = std::find(bar->Buttons.begin(), bar->Buttons.end(), this);
        if (self != bar->Buttons.end() && index >= 0 && index < int32_t(bar->Buttons.size())) {
            bar->Buttons.erase(self);
            bar->Buttons.insert(bar->Buttons.begin() + index, this);
        }
        bar->SetActive(ActiveDocument(), false);
    }
    RefreshUiNow();
}

void TDocBarButton::PaintContent(TServiceBitmap& bb, int32_t w, int32_t h) {
    const TDocBarMetrics& m = DocBarMetrics();
    // The "More..." button has no document and so is never drawn upright.
    const bool upright = DocBarVerticalButtons() && Document;
    // An upright button's caption is drawn lying into a scratch area to the
    // right of the button, then turned into it.
    const int32_t x0 = upright ? w : 0;
    const int32_t T = upright ? w : h;
    const int32_t L = upright ? w : h;
    if (upright) {
        // The bitmap has to hold the button and, to its right, the lying caption: a button of 26
        // by 100 needs 126 by 100. The clip is widened too, or the caption would be cut off.
        bb.Grow(w + h, std::max(w, h));
        bb.SetClipRect(TRect{0, 0, w + h, std::max(w, h)});
        bb.FillBounds(w, 0, w + h, w, RGB(255, 255, 255));
    }
    const int32_t S = m.Scaled16;
    const int32_t margin = std::max(0, (T - S) / 2);
    HGDIOBJ oldFont = nullptr;
    if (Owner && Owner->Canvas && Owner->Canvas->Font) oldFont = SelectObject(bb.DC, Owner->Canvas->Font->GetHandle());
    SetBkMode(bb.DC, TRANSPARENT);
    SetTextColor(bb.DC, Document && Document->Modified ? RGB(255, 0, 0) : RGB(0, 0, 0));
    SIZE extent{};
    GetTextExtentPoint32W(bb.DC, ShownText.c_str(), int(ShownText.size()), &extent);
    // A document's caption starts after the icon and its margins: with a height of 26 and an icon
    // of 16 the margin is 5 and the text begins at 26. Without a document the text is centred.
    const int32_t tx = Document ? S + 2 * margin : ((upright ? h : w) - extent.cx) / 2;
    const int32_t ty = (L - extent.cy) / 2;
    TextOutW(bb.DC, x0 + tx, ty, ShownText.c_str(), int(ShownText.size()));
    if (oldFont) SelectObject(bb.DC, oldFont);
    // GDI can batch its drawing. The text must have reached the bitmap before the loops below read
    // its pixels directly.
    GdiFlush();
    if (upright && bb.Bits) {
        // A quarter turn clockwise: the scratch pixel (sx, sy) of the lying
        // caption goes to (w - 1 - sy, sx).
        for (int32_t sy = 0; sy < w; ++sy)
            for (int32_t sx = 0; sx < h; ++sx)
                bb.Bits[size_t(sx) * size_t(bb.Width) + size_t(w - 1 - sy)] =
                        bb.Bits[size_t(sy) * size_t(bb.Width) + size_t(w + sx)];
        // The scratch area is no longer needed, and the narrower clip keeps the marks and the icon
        // within the button.
        bb.SetClipRect(TRect{0, 0, w, h});
    }
    if (!Document) return;
    // A document among the selected ones: a patterned ring.
    const std::vector<TDoc*>& selected = SelectedDocuments();
    if (std::find(selected.begin(), selected.end(), Document) != selected.end()) {
        const int32_t inset = m.LineWidth;
        bb.PatternHLine(inset, w - 1 - inset, inset, RGB(0, 0, 139), kPatternDotPairs);
        bb.PatternHLine(inset, w - 1 - inset, h - 1 - inset, RGB(0, 0, 139), kPatternDotPairs);
        bb.PatternVLine(inset, inset, h - 1 - inset, RGB(0, 0, 139), kPatternDotPairs);
        bb.PatternVLine(w - 1 - inset, inset, h - 1 - inset, RGB(0, 0, 139), kPatternDotPairs);
    }
    // The bar's insertion mark where it lies over this button.
    if (Owner && Owner->MarkShown) {
        const int32_t M = m.MarkWidth, M1 = m.MarkWidth / 2;
        // The mark is kept in bar coordinates, so the button's position is subtracted. The button
        // covers what the bar painted beneath it, and therefore draws its own part of the stem;
        // parts outside the button do not show.
        const int32_t x = Owner->MarkAt.x - Left, y = Owner->MarkAt.y - Top;
        const int32_t mw = Owner->MarkSize.cx, mh = Owner->MarkSize.cy;
        if (IsSide(Owner->Position)) {
            bb.FillBounds(x, y - M1, x + mw, y - M1 + M, RGB(0, 0, 0));
        } else {
            bb.FillBounds(x - M1, y, x - M1 + M, y + mh, RGB(0, 0, 0));
        }
    }
    // A read-only document: a checkerboard behind its icon.
    if (Document->IsReadOnly()) {
        // With a margin of 5 and an icon of 16 the board covers pixels 2 to 23, which leaves a rim
        // of 3 on each side of the icon at 5 to 20. It has to be drawn before the icon.
        const int32_t from = margin / 2, to = margin / 2 + margin + S;
        for (int32_t y = from; y <= to && y < h; ++y)
            for (int32_t x = from; x <= to && x < w; ++x)
                bb.SetPixel(x, y, (x + y) % 2 == 0 ? RGB(152, 251, 152) : RGB(59, 94, 53));
    }
    // The file-type icon.
    if (Icon) DrawIconEx(bb.DC, margin, margin, Icon, S, S, 0, nullptr, DI_NORMAL);
}

const TMessageTable& TDocBarButton::Messages() {
    static const TMessageTable table(&TCommandBarButton::Messages(), {On<&TDocBarButton::FMMouseLeave>(FM_MOUSELEAVE),
                                                                      On<&TDocBarButton::WMLButtonUp>(WM_LBUTTONUP)});
    return table;
}

// ---- the bar ----

TDocBar::TDocBar(TComponent* owner) : TCustomControl(owner) {
    ControlStyle = csCaptureMouse | csClickEvents | csOpaque;
    Width = DocBarMetrics().ButtonWidth;
    Visible = false;
    // The two arrows and the close button are made once and live as long as the bar; Layout and
    // the mouse handlers only move, show and hide them.
    BackArrow = new TDocBarTool(this, TGlyph::Back);
    ForwardArrow = new TDocBarTool(this, TGlyph::Forward);
    auto* close = new TDocBarTool(this, TGlyph::Close);
    close->Hint = "Close";
    close->Width = close->Height = DocBarMetrics().Scaled12;
    close->IconWidth = close->IconHeight = DocBarMetrics().Scaled12;
    CloseButton = close;
}

void TDocBar::CreateWnd() {
    TCustomControl::CreateWnd();
    // Does nothing without a window or while a target is still registered. DestroyWnd revokes the
    // target, so a window that is made again gets a new one.
    if (!WindowHandle || DropTarget) return;
    auto* target = new TDocBarDropTarget(*this);
    if (RegisterDragDrop(WindowHandle, target) != S_OK) {
        // Without a registration the bar's own reference is the only one left to give back. After
        // a successful one the bar keeps its reference until RevokeDropTarget.
        target->Release();
        return;
    }
    target->Hwnd = WindowHandle;
    DropTarget = target;
}

void TDocBar::DestroyWnd() {
    // The registration belongs to the window handle, so it has to go while the window still
    // exists.
    RevokeDropTarget();
    TCustomControl::DestroyWnd();
}

void TDocBar::RevokeDropTarget() {
    if (!DropTarget) return;
    // The member is cleared first, so a second call finds nothing to do. The target is then cut
    // off from the bar before OLE is told, and a late call reaches a target without a bar.
    TDocBarDropTarget* target = std::exchange(DropTarget, nullptr);
    target->Bar = nullptr;
    platform::ole::RevokeDropTargetOf(target->Hwnd, target);
    target->Release();
}

TDocBar::~TDocBar() {
    RevokeDropTarget();
    // Cleared before the buttons go, so that their destructors have nothing to undo.
    CloseButtonOwner = nullptr;
    if (TDocBar* other = std::exchange(OtherBar, nullptr)) {
        // The link is cut on both sides before the delete, so the partner's destructor cannot come
        // back to this bar. The band's bar owns the overflow bar; the overflow bar merely lets go
        // of its partner.
        other->OtherBar = nullptr;
        if (!IsOverflow) delete other;
    }
    for (TDocBarButton* button : Buttons) delete button;
    Buttons.clear();
    delete std::exchange(MoreButton, nullptr);
    delete BackArrow;
    delete ForwardArrow;
    delete CloseButton;
    // The buttons borrow these icons, so the icons are destroyed after them.
    for (auto& [extension, icon] : IconCache)
        if (icon) DestroyIcon(icon);
    if (MainDocBar() == this) MainDocBar() = nullptr;
}

bool TDocBar::Upright() const { return IsSide(Position) && !(ViewOptions.Flags & kViewDocBarLyingButtons); }

HICON TDocBar::IconFor(const std::u16string& path) {
    // One lookup serves all documents with the same extension. A lookup that yields no icon is
    // stored as well, so the shell is not asked again, and the destructor skips such an entry.
    const std::u16string extension = ExtensionOf(path);
    auto found = IconCache.find(extension);
    if (found != IconCache.end()) return found->second;
    ++IconLookups;
    // The type follows from the name: no file is needed.
    SHFILEINFOW info{};
    const std::u16string name = u"document" + extension;
    SHGetFileInfoW(name.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    IconCache.emplace(extension, info.hIcon);
    return info.hIcon;
}

void TDocBar::AddButton(TDoc* doc) {
    auto* button = new TDocBarButton(this);
    button->Document = doc;
    button->Tag = reinterpret_cast<intptr_t>(doc);
    // The path, caption and hint are copies of the document's file name at this moment; a renamed
    // document needs a new button or a rebuild to show its new name.
    button->Path = doc->FileName;
    std::u16string caption = FileNameOnly(doc->FileName);
    if (!(ViewOptions.Flags & kViewDocBarExtensions)) {
        const size_t dot = caption.find_last_of(u'.');
        // Cuts at the last dot only, so "report.v2.txt" shows as "report.v2". A leading dot is
        // kept, because cutting there would leave nothing.
        if (dot != std::u16string::npos && dot > 0) caption.resize(dot);
    }
    button->Caption = caption;
    button->Hint = Utf16ToUtf8(doc->FileName);
    button->LoadIcon();
    Buttons.push_back(button);
    // The close button stays above the buttons.
    CloseButton->SetParent(nullptr);
    CloseButton->SetParent(this);
}

void TDocBar::RemoveButton(int32_t index) {
    if (index < 0 || index >= int32_t(Buttons.size())) return;
    TDocBarButton* button = Buttons[size_t(index)];
    // Must come before the delete, since hiding repaints the button that the close button lies on.
    if (CloseButtonOwner == button) HideCloseButton();
    Buttons.erase(Buttons.begin() + index);
    delete button;
    // The index is dropped only when it runs past the end. Rebuild removes the buttons from the
    // end and looks the active one up again afterwards.
    if (ActiveIndex >= int32_t(Buttons.size())) ActiveIndex = -1;
}

int32_t TDocBar::IndexOfDocument(const TDoc* doc) const {
    for (int32_t i = int32_t(Buttons.size()) - 1; i >= 0; --i)
        if (Buttons[size_t(i)]->Document == doc) return i;
    return -1;
}

TDocBarButton* TDocBar::FindButton(const TDoc* doc) const {
    const int32_t i = IndexOfDocument(doc);
    if (i >= 0) return Buttons[size_t(i)];
    // Only the band's bar asks its partner. If the overflow bar asked back, a missing document
    // would send the two into endless recursion.
    return OtherBar && !IsOverflow ? OtherBar->FindButton(doc) : nullptr;
}

void TDocBar::RemoveAllButtons() {
    HideCloseButton();
    while (!Buttons.empty()) RemoveButton(int32_t(Buttons.size()) - 1);
    if (OtherBar && !IsOverflow) OtherBar->RemoveAllButtons();
}

void TDocBar::Rebuild() {
    // The overflow bar has no list of its own; the band's bar fills it in LayOutOverflow.
    if (IsOverflow) return;
    // Sorting changes the order of the open documents themselves and so must come before the
    // buttons are made, which follow that order.
    if (ViewOptions.Flags & kViewDocBarSorted) DocDispatcher()->SortDocumentsByFileName();
    RemoveAllButtons();
    if (Position == kDocBarEmbedded) {
        RebuildEmbedded();
    } else {
        for (TDoc* doc : DocDispatcher()->Documents()) AddButton(doc);
        ActiveIndex = IndexOfDocument(ActiveDocument());
        Layout(true);
    }
    Invalidate();
}

int32_t TDocBar::EmbeddedRows() {
    const TToolbarSettings& settings = ActiveToolbarSettings();
    const int32_t rows = CommandBarSide() != 0 ? settings.SideBarRows(kDocumentBarBar) : settings.Rows;
    return std::clamp(rows, 1, kDocBarMaxRows);
}

void TDocBar::RebuildEmbedded() {
    const std::vector<TDoc*>& open = DocDispatcher()->Documents();
    // A band 1000 wide with buttons of 120 holds 8 to a line. With two rows the first 16 documents
    // get their buttons here, and the rest go to the overflow bar.
    PerLine = std::max(1, Width / std::max(1, DocBarMetrics().EmbeddedButtonWidth));
    const size_t here = size_t(std::min<int64_t>(int64_t(open.size()), int64_t(EmbeddedRows()) * PerLine));
    for (size_t i = 0; i < here; ++i) AddButton(open[i]);
    ActiveIndex = IndexOfDocument(ActiveDocument());
    Layout(true);
    LayOutOverflow(std::vector<TDoc*>(open.begin() + std::ptrdiff_t(here), open.end()));
}

void TDocBar::LayOutOverflow(const std::vector<TDoc*>& rest) {
    auto* host = dynamic_cast<TCommandBar*>(Parent);
    TCommandBar* inner = host ? host->OverflowBar() : nullptr;
    if (rest.empty() || !inner) {
        // All fit: the overflow window has nothing to show.
        if (OtherBar) {
            OtherBar->SetVisible(false);
            OtherBar->SetParent(nullptr);
        }
        if (host) host->HideOverflow();
        return;
    }
    const TDocBarMetrics& m = DocBarMetrics();
    if (!OtherBar) {
        // Made on first need without an owner component, so this bar's destructor has to delete
        // it. IsOverflow must be set before anything is laid out, since it decides between the two
        // kinds of embedded bar.
        OtherBar = new TDocBar(nullptr);
        OtherBar->IsOverflow = true;
        OtherBar->OtherBar = this;
        OtherBar->Position = kDocBarEmbedded;
        OtherBar->SetPopupMenu(GetPopupMenu());
    }
    TDocBar* other = OtherBar;
    const size_t open = DocDispatcher()->Documents().size();
    int32_t perLine = PerLine, width = Width;
    // Beside side toolbars a long list gets twice the width.
    if (CommandBarSide() != 0 && rest.size() * 2 >= open && width < GetSystemMetrics(SM_CXSCREEN) / 3) {
        // Happens when at least half of the open documents are in the rest and the bar is narrower
        // than a third of the screen. Doubling both values keeps the buttons about as wide as
        // before.
        perLine *= 2;
        width *= 2;
    }
    const int32_t step = std::max(1, m.ButtonGap + m.ButtonSize);
    // The list may take half the screen's height but no more than 15 lines: on a screen 1080 high
    // with steps of 30, 540 / 30 = 18 is cut to 15. What then finds no place is left to the
    // "More..." button.
    const int32_t rows = std::clamp(GetSystemMetrics(SM_CYSCREEN) / 2 / step, 1, 15);
    const size_t count = size_t(std::min<int64_t>(int64_t(rest.size()), int64_t(rows) * perLine));
    if (other->Parent != inner) other->SetParent(inner);
    // The width has to be set before Layout, which does nothing for a bar without one. Layout in
    // turn sets the height, and only then can the surrounding bar be sized from it.
    other->SetBounds(m.LineWidth, 0, width, std::max(1, other->Height));
    other->PerLine = perLine;
    for (size_t i = 0; i < count; ++i) other->AddButton(rest[i]);
    other->ActiveIndex = other->IndexOfDocument(ActiveDocument());
    other->Layout(false);
    inner->SetBounds(inner->Left, inner->Top, width + 2 * m.LineWidth, other->Height + 2 * m.LineWidth);
    other->SetVisible(true);
    // The overflow window shows its inner bar by itself, not through the
    // controls: the bar's own window is made and shown in it here.
    other->HandleNeeded();
    if (other->HandleAllocated()) ShowWindow(other->WindowHandle, SW_SHOWNA);
}

void TDocBar::HostInBand(TCommandBar* host) {
    // Without a host the bar leaves the band, and its overflow bar is hidden and taken out along
    // with it.
    if (!host) {
        if (OtherBar && !IsOverflow) {
            OtherBar->SetVisible(false);
            OtherBar->SetParent(nullptr);
        }
        SetParent(nullptr);
        return;
    }
    if (Parent != host) {
        SetParentWindow(nullptr);
        SetParent(host);
    }
    const int32_t lw = DocBarMetrics().LineWidth;
    // Two line widths stay free on each side, hence four in all; the lower bound of 1 keeps a
    // small host from giving a negative size.
    SetBounds(2 * lw, 2 * lw, std::max(1, host->Width - 4 * lw), std::max(1, host->Height - 4 * lw));
}

int32_t TDocBar::Thickness() const {
    const TDocBarMetrics& m = DocBarMetrics();
    // A column of lying buttons has a width the user sets, while the other bars follow from their
    // rows: 2 rows of 26 with edges of 2 and a line of 1 make 57, the same sum as in LayoutDocBar.
    if (IsSide(Position) && !Upright()) return std::max(m.MinSideWidth, ViewOptions.DocBarWidth);
    return DocBarRows() * m.RowHeight + 2 * m.EdgeGap + m.LineWidth;
}

void TDocBar::Layout(bool showActive) {
    // Collects the bar's state, lets LayoutDocBar compute and applies the result to the controls.
    // FirstShown, PerLine and EmptyLines are written back, because the next layout, ScrollByArrow
    // and DropPositionAt start from them.
    TDocBarLayoutInput in;
    in.Position = Position;
    in.Upright = Upright();
    // Centring has no meaning for a column of lying buttons, so it is left out there.
    in.Centred = (ViewOptions.Flags & kViewDocBarCentred) != 0 && (!IsSide(Position) || in.Upright);
    in.Rows = DocBarRows();
    in.Width = Width;
    in.Height = Height;
    in.Count = int32_t(Buttons.size());
    in.Documents = int32_t(DocDispatcher()->Documents().size());
    in.PerLine = std::max(1, PerLine);
    in.BandBar = !IsOverflow;
    in.Overflow = IsOverflow;
    in.ToolbarsAtSide = CommandBarSide() != 0;
    in.OtherCount = OtherBar ? int32_t(OtherBar->Buttons.size()) : 0;
    in.FirstShown = FirstShown;
    in.ActiveIndex = ActiveIndex;
    in.ShowActive = showActive;
    const TDocBarLayout out = LayoutDocBar(in, DocBarMetrics());
    // Nothing is touched for a bar without a size, so the scroll position is still there when the
    // bar gets one.
    if (!out.Done) return;
    Placed = out;
    FirstShown = out.FirstShown;
    PerLine = out.PerLine;
    EmptyLines = out.EmptyLines;
    const auto place = [](TControl* control, const RECT& r, bool shown) {
        if (shown) control->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        control->SetVisible(shown);
    };
    const int32_t icon = DocBarMetrics().IconSize;
    for (TCommandBarButton* arrow : {BackArrow, ForwardArrow}) arrow->IconWidth = arrow->IconHeight = icon;
    // The cast holds because the constructor creates both arrows as TDocBarTool.
    static_cast<TDocBarTool*>(BackArrow)->Glyph = IsSide(Position) ? TGlyph::Up : TGlyph::Back;
    static_cast<TDocBarTool*>(ForwardArrow)->Glyph = IsSide(Position) ? TGlyph::Down : TGlyph::Forward;
    place(BackArrow, out.Back, out.Arrows);
    place(ForwardArrow, out.Forward, out.Arrows);
    BackArrow->SetEnabled(out.BackEnabled);
    ForwardArrow->SetEnabled(out.ForwardEnabled);
    for (size_t i = 0; i < Buttons.size(); ++i) {
        TDocBarButton* button = Buttons[i];
        const RECT& r = out.Buttons[i];
        // An empty rectangle marks a button out of view. Its caption is not fitted either, as it
        // will be when the button comes into view.
        const bool shown = r.right > r.left;
        if (shown) button->FitCaption(in.Upright ? r.bottom - r.top : r.right - r.left, false);
        place(button, r, shown);
        button->SetCheckState(int32_t(i) == ActiveIndex ? 1 : 0);
    }
    if (IsOverflow) {
        if (out.More && !MoreButton) {
            MoreButton = new TDocBarButton(this);
            MoreButton->Caption = u"More...";
            MoreButton->Tag = kCmdMoreWindows;
            MoreButton->Hint = "More...";
        }
        if (MoreButton) {
            if (out.More) MoreButton->FitCaption(out.MoreRect.right - out.MoreRect.left, true);
            place(MoreButton, out.MoreRect, out.More);
        }
        // The overflow bar takes its height from its content. The comparison avoids setting bounds
        // again when the height already fits.
        if (Height != out.OverflowHeight) SetBounds(Left, Top, Width, std::max(1, out.OverflowHeight));
    }
}

void TDocBar::SetActive(const TDoc* doc, bool showActive) {
    ActiveIndex = IndexOfDocument(doc);
    Layout(showActive);
    // An overflow bar without a parent is out of use, so it is not laid out. The IsOverflow test
    // keeps the two bars from calling each other in turn.
    if (OtherBar && !IsOverflow && OtherBar->Parent) OtherBar->SetActive(doc, showActive);
}

void TDocBar::ScrollByArrow(int32_t direction) {
    const int32_t n = int32_t(Buttons.size());
    int32_t shown = PerLine, step = PerLine - 1;
    if (!IsSide(Position)) {
        shown = PerLine * DocBarRows();
        // One button less than a full page, so that one stays in view as a link to the page
        // before: 5 to a line in 2 rows show 10 and move by 9.
        step = shown - 1;
    }
    FirstShown = ScrolledFirstShown(FirstShown, n, shown, step, direction);
    // The active button is not brought into view here, or it would pull the bar back and undo the
    // scrolling.
    Layout(false);
}

TDocBarDropPosition TDocBar::DropPositionAt(int32_t x, int32_t y, bool deep) const {
    TDocBarDropPosition p;
    p.Bar = const_cast<TDocBar*>(this);
    const TDocBarMetrics& m = DocBarMetrics();
    const int32_t n = int32_t(Buttons.size());
    const bool inside = x >= 0 && y >= 0 && x < Width && y < Height;
    if (!inside || n == 0) {
        // The tolerance is twice the system's drag distance: with a distance of 4, a point up to 8
        // pixels outside still counts as near. Such a point has no index but is not Outside
        // either, so letting go there does nothing.
        const int32_t gx = 2 * DragDistanceX(), gy = 2 * DragDistanceY();
        const auto near = [gx, gy](const TDocBar& bar, POINT q) {
            return q.x >= -gx && q.y >= -gy && q.x < bar.Width + gx && q.y < bar.Height + gy;
        };
        bool close = near(*this, POINT{x, y});
        // The conversions through the screen are the controls' own.
        TDocBar* self = const_cast<TDocBar*>(this);
        TDocBar* other = Position == kDocBarEmbedded ? OtherBar : nullptr;
        if (other && (!other->Parent || !other->HandleAllocated() || !IsWindowVisible(other->WindowHandle)))
            other = nullptr;
        if (other) {
            const POINT q = other->ScreenToClient(self->ClientToScreen(POINT{x, y}));
            // The partner is asked with deep set to false, so it does not ask back. Its answer
            // counts only if it has a real position, and p.Bar then names the partner.
            if (deep) {
                const TDocBarDropPosition there = other->DropPositionAt(q.x, q.y, false);
                if (there.Index >= 0) return there;
            }
            close = close || near(*other, q);
        }
        p.Outside = !close;
        return p;
    }
    const int32_t H = std::max(1, m.RowHeight);
    const int32_t R = DocBarRows();
    const bool side = IsSide(Position);
    const bool upright = Upright();
    int32_t first = FirstShown;
    if (Position == kDocBarEmbedded) {
        const int32_t step = m.ButtonSize + m.ButtonGap;
        const int32_t g = IsOverflow ? 0 : m.ButtonGap;
        const int32_t line =
                std::max(0, std::min(CeilDiv(std::max(0, y - g), step), CeilDiv(n, std::max(1, PerLine))) - 1);
        first = line * PerLine;
    } else if (!side || upright) {
        const int32_t coordinate = side ? x : y;
        const int32_t line = std::min(R - 1, std::max(0, CeilDiv(std::max(0, coordinate - m.EdgeGap), H) - 1));
        // Undoes the placing in LayoutDocBar: the empty rows come first, so they are subtracted,
        // and a point within them counts as the first row in use.
        first = std::max(0, line - EmptyLines) * PerLine + FirstShown;
    }
    first = std::min(first, n - 1);
    const int32_t last = std::min(n - 1, first + PerLine - 1);
    // At the first button of a line the mark moves inwards by the reach of its serif. With a mark
    // width of 2 the serif starts 1 + 2 = 3 pixels before the mark, so a shift of 3 keeps it
    // whole.
    const int32_t shift = m.MarkWidth + m.MarkWidth / 2;
    const auto& open = DocDispatcher()->Documents();
    const auto docIndex = [&open](const TDoc* doc) {
        return int32_t(std::find(open.begin(), open.end(), doc) - open.begin());
    };
    for (int32_t i = first; i <= last; ++i) {
        const TDocBarButton* b = Buttons[size_t(i)];
        // The first button whose middle lies past the pointer is the one to insert before, so the
        // left or upper half of a button means before it and the other half after it.
        const bool beyond = side ? b->Top + b->Height / 2 > y : b->Left + b->Width / 2 > x;
        if (!beyond) continue;
        p.Index = i;
        p.DocIndex = docIndex(b->Document);
        p.MarkX = b->Left + (!side && i == first ? shift : 0);
        p.MarkY = b->Top + (side && i == first ? shift : 0);
        return p;
    }
    const TDocBarButton* b = Buttons[size_t(last)];
    // No middle lies past the pointer, so the place is after the line's last button. The document
    // index is looked up separately, because an overflow bar's buttons do not start at document 0.
    p.Index = last + 1;
    p.DocIndex = docIndex(b->Document) + 1;
    if (side) {
        p.MarkX = b->Left;
        p.MarkY = b->Top + b->Height - shift;
    } else {
        p.MarkX = b->Left + b->Width - shift;
        p.MarkY = b->Top;
    }
    return p;
}

void TDocBar::HideCloseButton() {
    if (CloseButtonOwner) CloseButtonOwner->Invalidate();
    CloseButtonOwner = nullptr;
    if (CloseButton) CloseButton->SetVisible(false);
}

void TDocBar::CloseButtonClick() {
    // The owner is saved first, since the member is cleared before the document closes and its
    // button may go with it.
    TDocBarButton* owner = CloseButtonOwner;
    CloseButton->SetVisible(false);
    CloseButtonOwner = nullptr;
    if (!owner || !owner->Document || !DocDispatcher()->IsOpenDocument(owner->Document)) return;
    if (owner->Document != ActiveDocument()) {
        // The close command works on the active document, so this one is activated first. Its
        // button is hidden beforehand, so it does not show up as active for a moment.
        owner->SetVisible(false);
        ActivateDocument(owner->Document);
    }
    ExecuteCommand(140);
}

void TDocBar::ClearMarks() {
    // A drag can leave its mark in either bar, so both are cleared; a bar without a mark is not
    // repainted.
    for (TDocBar* bar : {this, OtherBar}) {
        if (!bar || !bar->MarkShown) continue;
        bar->MarkShown = false;
        bar->Invalidate();
    }
}

void TDocBar::HideStaleCloseButton() {
    if (OtherBar && !IsOverflow) OtherBar->HideStaleCloseButton();
    if (!CloseButtonOwner) return;
    // FMMouseLeave keeps the close button while the pointer is on it. If the pointer then leaves
    // the bar straight from there, this check is what takes the close button away.
    const POINT p = CloseButtonOwner->ClientCursorPos();
    if (p.x >= 0 && p.y >= 0 && p.x < CloseButtonOwner->Width && p.y < CloseButtonOwner->Height) return;
    HideCloseButton();
}

void TDocBar::Paint() {
    const TToolbarColours& colours = ToolbarColours();
    const TDocBarMetrics& m = DocBarMetrics();
    HDC dc = Canvas->GetHandle();
    const int32_t lw = m.LineWidth;
    const auto fill = [dc](int32_t l, int32_t t, int32_t r, int32_t b, COLORREF c) {
        const RECT rect{l, t, r, b};
        FillRect(dc, &rect, GetSolidBrush(int32_t(c)));
    };
    fill(0, 0, Width, Height, colours.Base);
    // An embedded bar has no border of its own. The left line is drawn only when the bar does not
    // start at its parent's left edge.
    if (Position != kDocBarEmbedded) {
        if (Left > 0) fill(0, 0, lw, Height, colours.Border);
        if (Position == kDocBarLeft) fill(Width - lw, 0, Width, Height, colours.Border);
        fill(0, 0, Width, lw, colours.Border);
    }
    if (MarkShown) {
        // The insertion mark: a stem with a serif at each end.
        const int32_t M = m.MarkWidth, M1 = m.MarkWidth / 2;
        const int32_t x = MarkAt.x, y = MarkAt.y, w = MarkSize.cx, h = MarkSize.cy;
        std::array<RECT, 3> parts;
        if (IsSide(Position))
            parts = {RECT{x, y - M1, x + w, y - M1 + M}, RECT{x - M, y - M1 - M, x, y - M1 + 2 * M},
                     RECT{x + w, y - M1 - M, x + w + M, y - M1 + 2 * M}};
        else {
            // Inside the band the serifs stay within the button's height.
            const int32_t e = Position == kDocBarEmbedded ? 1 : 0;
            parts = {RECT{x - M1, y + M * e, x - M1 + M, y + h - M * e},
                     RECT{x - M1 - M, y - M * (1 - e), x - M1 + 2 * M, y + M * e},
                     RECT{x - M1 - M, y + h - M * e, x - M1 + 2 * M, y + h + M * (1 - e)}};
        }
        for (const RECT& r : parts) fill(r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
    }
    if (PersonalizationHighlight() & kHighlightDocBar) DrawHighlightFrame(dc, Width, Height, lw);
}

void TDocBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    const TDocBarMetrics& m = DocBarMetrics();
    if (button == mbRight && RowResizing) {
        RowResizing = false;
        SetMouseCapture(false);
        return;
    }
    if (button != mbLeft) return;
    // The grip for resizing is the edge that faces away from the window's border: the lower edge
    // of a top bar, the upper edge of a bottom bar and the inner edge of a side bar.
    const bool topEdge = Position == kDocBarTop && y >= Height - m.EdgeGap;
    const bool bottomEdge = Position == kDocBarBottom && y < m.EdgeGap;
    const bool sideEdge = (Position == kDocBarLeft && x >= Width - m.EdgeGap - m.LineWidth) ||
                          (Position == kDocBarRight && x < m.EdgeGap + m.LineWidth);
    if (topEdge || bottomEdge || sideEdge) {
        RowResizing = true;
        // Capturing the mouse keeps the moves coming when the pointer leaves the bar, as it does
        // at once when the bar is being enlarged.
        SetMouseCapture(true);
    }
}

void TDocBar::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    const TDocBarMetrics& m = DocBarMetrics();
    if (!RowResizing) {
        const bool edge =
                (Position == kDocBarTop && y >= Height - m.EdgeGap) || (Position == kDocBarBottom && y < m.EdgeGap);
        const bool sideEdge = (Position == kDocBarLeft && x >= Width - m.EdgeGap - m.LineWidth) ||
                              (Position == kDocBarRight && x < m.EdgeGap + m.LineWidth);
        const int32_t cursor = edge ? 3 : sideEdge ? 5 : crArrow;
        if (cursor != Cursor) {
            Cursor = cursor;
            ApplyCursor(cursor);
        }
        return;
    }
    if (IsSide(Position)) {
        // A side bar's new width is only remembered here, and MouseUp applies it. The distance is
        // taken from the outer edge, so on the right it is Width - x.
        const int32_t w = Position == kDocBarLeft ? x : Width - x;
        PendingSideWidth = SnapDocBarSideWidth(std::max(0, w), Upright(), m);
        return;
    }
    const int32_t d = Position == kDocBarTop ? y : Height - y;
    const int32_t rows = DocBarRowsForDrag(d, m);
    // Top and bottom bars change during the drag, but only when the row count does, so the window
    // is not laid out again for every mouse move.
    if (rows != DocBarRows()) {
        SetDocBarRows(rows);
        RefreshUiNow();
    }
}

void TDocBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !RowResizing) return;
    RowResizing = false;
    SetMouseCapture(false);
    // A width of 0 means the pointer never moved while resizing, so a plain click on the edge
    // keeps the setting.
    if (IsSide(Position) && PendingSideWidth > 0) {
        const TDocBarMetrics& m = DocBarMetrics();
        if (Upright()) {
            SetDocBarRows(DocBarRowsForDrag(PendingSideWidth, m));
        } else {
            // The upper limit is raised to the minimum width if a third of the screen is less,
            // because std::clamp needs ordered bounds.
            const int32_t third = std::max(m.MinSideWidth, GetSystemMetrics(SM_CXSCREEN) / 3);
            ViewOptions.DocBarWidth = std::clamp(PendingSideWidth, m.MinSideWidth, third);
        }
        PendingSideWidth = 0;
        RefreshUiNow();
    }
}

void TDocBar::WMCancelMode(TMessage& m) {
    // When the system cancels the mouse mode, the width remembered so far is dropped and not
    // applied.
    RowResizing = false;
    PendingSideWidth = 0;
    TControl::WMCancelMode(m);
}

const TClassInfo& TDocBar::ClassInfo() {
    static const TClassInfo info{"TDocBar", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TDocBar::Messages() {
    static const TMessageTable table(&TCustomControl::Messages(), {On<&TDocBar::WMCancelMode>(WM_CANCELMODE)});
    return table;
}

// Returns a reference so that the main bar can be set through it; the bar's destructor uses it to
// clear the entry.
TDocBar*& MainDocBar() {
    static TDocBar* bar = nullptr;
    return bar;
}

bool DocBarWanted(int32_t documents, bool fullScreen, bool hasActive) {
    // Each test can only turn the bar off: it must be switched on and a document active, a lone
    // document may hide it, and full screen hides it unless its own flag keeps it.
    if (!ViewOptions.DocBar[0] || !hasActive) return false;
    if ((ViewOptions.Flags & kViewHideDocBarForSingle) && documents < 2) return false;
    if (fullScreen && !(ViewOptions.FS_GUI & kFullScreenKeepsDocBar)) return false;
    return true;
}

void DocBarButtonDoubleClick() {
    if (GeneralOptions.FlagsDOn & kFlagsDOnDocBarDoubleClickSaves) ExecuteCommand(180);
}

}  // namespace vlx
