// The main window's command bar band: building its bars, choosing the
// visible ones, and placing the band and the document area.

#include <algorithm>

#include "document/document.h"
#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/commands.h"
#include "ui/shell/floating_toolbar.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

uint32_t TMainForm2::CommandBarMask() const {
    const TToolbarSettings& settings = ActiveToolbarSettings();
    const bool classic = ClassicToolbarsChosen();
    TCommandManager& manager = CommandManager();
    const bool customizing = manager.ToolbarCustomizing;
    uint32_t mask = classic ? (1u << kClassicBar) | 0x3FFFFC00u : 0x7FFFFFFFu;
    if (!(customizing && settings.ShowContextBarsWhileCustomizing)) mask &= ~0x3FFFFC00u;
    if (!customizing) {
        if (manager.Environment.ProjectOpen) mask |= 1u << 14;
        if (manager.CommandTargetDocument()) {
            // The context bars whose context the command system can tell.
            if (manager.IsCommandEnabled(4546) || manager.IsCommandEnabled(4547)) mask |= 1u << 10;
            if (manager.GetSelectionFact(kFactSelectionInTable)) mask |= 1u << 19;
            if (manager.IsCommandEnabled(15640)) mask |= 1u << 25;
        }
    }
    // Bar 31 hosts the document bar when it stands inside the band.
    if (ViewOptions.DocBar[0] && DocBarPosition() == kDocBarEmbedded &&
        (!(ViewOptions.Flags & kViewHideDocBarForSingle) || DocDispatcher()->Documents().size() > 1 || customizing))
        mask |= 1u << kDocumentBarBar;
    for (int32_t id : settings.HiddenBars)
        if (id >= 0 && id < kCommandBarCount) mask &= ~(1u << id);
    return mask;
}

void TMainForm2::LayoutCommandBars() {
    if (!handle) return;
    TToolbarSettings& settings = ActiveToolbarSettings();
    if (!ToolbarStrip()) LoadToolbarImages(settings.Compact != 0, settings.IconSizeIndex);
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t side = CommandBarSide();
    if (!CommandBand) {
        CommandBand = new TCommandBarBand(nullptr);
        CommandBand->Visible = false;
        CommandBand->SetParentWindow(handle);
    }
    TCommandBarBand* band = CommandBand;
    band->Side = side;
    if (!CommandBarsBuilt) {
        const bool classic = ClassicToolbarsChosen();
        for (int32_t id = 0; id < kCommandBarCount; ++id) {
            TCommandBar*& bar = band->Bars[size_t(id)];
            if (!bar) {
                bar = new TCommandBar(nullptr);
                bar->Visible = false;
                bar->SetParent(band);
            }
            bar->Tag = id;
            bar->ContextBar = id >= kFirstContextBar && id <= kLastContextBar;
            bar->Customizable = 1;
            bar->HasOverflow = id != kHelpBar;
            bar->HintMode = id == kHelpBar ? 0 : settings.HintMode;
            bar->Side = side;
            bar->Borders = kBarBorderLeft | kBarBorderRight |
                           (side != 0 ? kBarBorderTop | kBarBorderBottom : kBarBorderBottom);
            std::span<const int32_t> list = settings.BarList(id);
            if (classic && id == kClassicBar && !settings.CustomLists[size_t(id)]) list = DefaultBarList(id, true);
            if (side == 0)
                BuildCommandBar(bar, list, 0, 0, id, settings.Rows, settings.BarWidth(id));
            else
                BuildCommandBar(bar, list, 0, 0, id, settings.SideBarRows(id), settings.SideBarWidth());
        }
        CommandBarsBuilt = true;
        BandRelayoutNeeded = true;
    }
    const uint32_t mask = CommandBarMask();
    if (mask != band->VisibleMask) {
        band->VisibleMask = mask;
        BandRelayoutNeeded = true;
    }
    const bool shown = ViewOptions.Toolbars[0] != 0 && (!FullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsToolbars));
    if (shown != Band.Visible) BandRelayoutNeeded = true;
    if (BandRelayoutNeeded) {
        BandRelayoutNeeded = false;
        RECT client{};
        GetClientRect(handle, &client);
        Band.Visible = shown;
        if (side == 0) {
            Band.Width = client.right;
            Band.Height = settings.Rows * (m.ButtonSize + m.ButtonGap) + m.ButtonGap;
        } else {
            Band.Width = settings.SideBarWidth();
            Band.Height = client.bottom;
        }
        ArrangeChildren();
    }
    if (Band.Visible) {
        RefreshBandState(band);
        UpdateCategoryLabel(band);
    }
    if (TFloatingToolbar* toolbar = FloatingToolbar(false); toolbar && toolbar->Visible)
        RefreshCommandBarState(toolbar->Bar);
}

void TMainForm2::DestroyCommandBars() {
    delete CommandBand;
    CommandBand = nullptr;
    CommandBarsBuilt = false;
    FreeFloatingToolbar();
    FreeFullListPreviews();
    FreeCommandBarWindows();
}

}  // namespace vlx
