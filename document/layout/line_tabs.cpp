// Tabs in line filling: where each tab goes, and how right, centred and
// decimal tabs move the text that follows them.

#include <algorithm>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "foundation/tab_tables.h"

namespace vlx {

namespace {

// The paragraph's own table holds a stop at exactly that position.
bool IsExplicitStop(const TPar& par, int32_t position) {
    const TTabTable* table = TabManager().Table(par.Format.TabTable);
    return table && HasTabStopAt(*table, position);
}

}  // namespace

TTabStop ParTabStopAfter(const TPar& par, int32_t at, bool firstLine) {
    TTabStop stop = UnpackTabStop(TabManager().WorkingTable().NextStop(at));
    // A hanging indent's first line tabs to the left indent, unless the
    // paragraph sets a stop of its own before it.
    const int32_t leftIndent = par.Format.LeftIndent;
    if (firstLine && par.Format.FirstIndent < 0 && at < leftIndent &&
        !(stop.Position <= leftIndent && IsExplicitStop(par, stop.Position)))
        stop = TTabStop{leftIndent, kTabLeft, 0};
    if (par.IsLabel() || stop.Alignment > kTabDecimal) stop.Alignment = kTabLeft;
    return stop;
}

bool TLineFiller::AddTab() {
    TLine& L = Line;
    ResolveAlignedTab();
    const int32_t end = L.Positions[size_t(L.Count)];
    const TTabStop stop = ParTabStopAfter(Par, UnitsToTwips(end + 1), L.First == 0 || Par.OnlyBreaksBefore(L.First));
    // The painter reads the resolved alignment and leader from the escape.
    if (L.StreamLength + kEscapeSize <= Bytes)
        const_cast<uint8_t*>(Text)[L.StreamLength + kTabLayoutByte] = uint8_t(stop.Alignment + 16 * stop.Leader);

    const int32_t stopX = TwipsToUnits(stop.Position);
    const int32_t distance = std::max(0, stopX - end);
    if (stop.Alignment == kTabLeft) return AddChar(kCharTab, distance, 0, 0, 0);
    if (!AddChar(kCharTab, 0, 0, 0, 0)) return false;
    TabPosition = L.Count - 1;
    TabAlignment = stop.Alignment;
    TabDistance = distance;
    return true;
}

void TLineFiller::ResolveAlignedTab() {
    TLine& L = Line;
    if (TabPosition < 0) return;
    const int32_t tab = TabPosition;
    TabPosition = -1;
    if (tab >= L.Count) return;
    TLinePositions& x = L.Positions;
    const int32_t from = x[size_t(tab) + 1];
    const int32_t textWidth = x[size_t(L.Count)] - from;
    int32_t shift = 0;
    switch (TabAlignment) {
        case kTabCentre:
            if (textWidth < 2 * int64_t(TabDistance)) shift = int32_t((2 * int64_t(TabDistance) - textWidth) / 2);
            break;
        case kTabDecimal: {
            int32_t before = textWidth;
            for (int32_t k = tab + 1; k < L.Count; ++k)
                if (Plain[L.First + k] == DecimalChar) {
                    before = x[size_t(k)] - from;
                    break;
                }
            shift = TabDistance - before;
            break;
        }
        default: shift = TabDistance - textWidth; break;
    }
    if (shift <= 0) return;
    for (int32_t k = tab + 1; k <= L.Count; ++k) x[size_t(k)] += shift;
}

}  // namespace vlx
