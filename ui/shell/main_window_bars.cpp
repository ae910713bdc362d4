// The main window's command bar band: building its bars, choosing the
// visible ones, and placing the band and the document area.

#include <algorithm>

#include "document/document.h"
#include "document/field_index.h"
#include "document/lists.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/commands.h"
#include "ui/shell/floating_toolbar.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

// Called at the end of LayoutCommandBars, after the band has been placed and refreshed, and only
// when the set of visible bars changed. An empty hook is skipped.
std::function<void()> BandChangedHook;

namespace {

// The context bars (10 to 29) whose context the target document is in.
uint32_t ContextBarsOf(TDoc& doc, TCommandManager& manager) {
    uint32_t mask = 0;
    // Bit n of the mask stands for bar n, so show(11, true) adds 0x800. A false condition leaves
    // the bit as it was, which is why the calls can stand in any order.
    const auto show = [&mask](int32_t bar, bool shown) {
        if (shown) mask |= 1u << bar;
    };
    show(10, manager.IsCommandEnabled(4546) || manager.IsCommandEnabled(4547));
    // The objects the selection touches, kept by the document until the
    // selection or the text changes.
    doc.CollectSelectionFields(kAnyFieldKind);
    const TSelectionFields& touched = doc.FieldIndex().Selection;
    show(11, touched.Hyperlinks.Count > 0);
    show(12, touched.Tocs.Count > 0);
    show(13, touched.Indexes.Count > 0);
    show(15, doc.HeaderFooterMode() || manager.GetSelectionFact(kFactInNote));
    const int32_t handle = doc.CurParFormat.List;
    // Both 0 and kUndefined32 are kept away from HandleTo. The pointer it gives is still not read
    // until the document's AutoLists is found to hold it, so a handle left from a list the
    // document lacks shows neither bar 16 nor 17.
    const TAutoList* list = handle != 0 && handle != kUndefined32 ? HandleTo<TAutoList>(THandle(handle)) : nullptr;
    if (list && doc.AutoLists.Contains(const_cast<TAutoList*>(list))) {
        const bool bullet = list->IsBulletLevel(doc.CurParFormat.ListLevel);
        show(bullet ? 16 : 17, true);
    }
    show(18, DocDispatcher()->SideBySide);
    show(19, manager.GetSelectionFact(kFactSelectionInTable));
    show(20, CollectSelectedShapes(doc, nullptr, nullptr, kShapesSelectedToo | kShapesPictures) > 0);
    show(21, CollectSelectedShapes(doc, nullptr, nullptr, kShapesSelectedToo | kShapesRules) > 0);
    // Bars 22, 23 and 24 exclude one another: footnotes alone, endnotes alone, or both kinds in
    // the selection. With neither kind all three stay off.
    const bool footnotes = touched.Footnotes.Count > 0, endnotes = touched.Endnotes.Count > 0;
    show(22, footnotes && !endnotes);
    show(23, endnotes && !footnotes);
    show(24, footnotes && endnotes);
    show(25, manager.IsCommandEnabled(15640));
    show(26, doc.IsSpotlightOn());
    // The cast gives null for a missing form as well as for one of another type, and bar 27 then
    // stays off.
    const auto* form = dynamic_cast<const TDocForm*>(doc.Form);
    show(27, form && form->Split.On);
    show(28, touched.DropCaps.Count > 0);
    show(29, doc.PrintPreview != 0);
    return mask;
}

}  // namespace

// Works the mask out afresh from settings, customising state and target document, and changes
// nothing itself; LayoutCommandBars compares the result with the band's current mask. The order
// matters: bits are first gathered, and the hidden bars are taken out last.
uint32_t TMainForm2::CommandBarMask() const {
    const TToolbarSettings& settings = ActiveToolbarSettings();
    const bool classic = ClassicToolbarsChosen();
    TCommandManager& manager = CommandManager();
    const bool customizing = manager.ToolbarCustomizing;
    // 0x3FFFFC00 is bits 10 to 29, the context bars. The classic set starts from its one bar plus
    // those; the other set starts from bits 0 to 30, leaving bit 31 to the document bar test
    // below.
    uint32_t mask = classic ? (1u << kClassicBar) | 0x3FFFFC00u : 0x7FFFFFFFu;
    // Context bits survive this line only while customising with the setting on. Otherwise they
    // start at zero and are added back one by one from the real context.
    if (!(customizing && settings.ShowContextBarsWhileCustomizing)) mask &= ~0x3FFFFC00u;
    if (!customizing) {
        // Bar 14 follows the open project and not the document, so ContextBarsOf leaves it out and
        // it can show with no target document.
        if (manager.Environment.ProjectOpen) mask |= 1u << 14;
        if (TDoc* doc = manager.CommandTargetDocument()) mask |= ContextBarsOf(*doc, manager);
    }
    // Bar 31 hosts the document bar when it stands inside the band.
    if (ViewOptions.DocBar[0] && DocBarPosition() == kDocBarEmbedded &&
        (!(ViewOptions.Flags & kViewHideDocBarForSingle) || DocDispatcher()->Documents().size() > 1 || customizing))
        mask |= 1u << kDocumentBarBar;
    // Being last, this overrides every rule above, the document bar included. The range check
    // skips ids that name no bar, since shifting by a negative count is undefined.
    for (int32_t id : settings.HiddenBars)
        if (id >= 0 && id < kCommandBarCount) mask &= ~(1u << id);
    return mask;
}

// Can be called again at any time: missing pieces are created, the bars are built once until
// CommandBarsBuilt is cleared, and the window is rearranged only when something that affects the
// layout changed. Without a window handle it does nothing.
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
    // Side, borders, hint mode and button lists reach the bars only inside this block. After
    // changing one of them, CommandBarsBuilt must be cleared or the old bars stay as they are.
    if (!CommandBarsBuilt) {
        const bool classic = ClassicToolbarsChosen();
        for (int32_t id = 0; id < kCommandBarCount; ++id) {
            // A reference to the band's slot, so a new bar is stored at once and a rebuild reuses
            // the bar already there.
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
            // The classic bar has its own default list, which gives way as soon as the user has a
            // custom list for that bar.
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
    // Remembered here because VisibleMask is overwritten below, while the hook at the end still
    // needs the answer.
    const bool maskChanged = mask != band->VisibleMask;
    if (maskChanged) {
        // The newest context bar that appears is scrolled into view.
        if (!CommandManager().ToolbarCustomizing)
            for (int32_t id = kCommandBarCount - 1; id >= kFirstContextBar; --id)
                if ((mask & ~band->VisibleMask) >> id & 1u) {
                    // The scan runs from the highest id down and stops at the first bit that is
                    // new. Going from 0x1 to 0x1401, bars 10 and 12 appear and 12 is chosen. It
                    // has to run before VisibleMask takes the new value.
                    band->BringIntoView = id;
                    break;
                }
        band->VisibleMask = mask;
        BandRelayoutNeeded = true;
    }
    // The band is laid out when shown (mode 1, full screen keeping it), when
    // it hides by itself (mode 2, or full screen), or while customising; an
    // auto-hiding one shows only while the pointer is at its edge.
    const bool autoHide = BarsAutoHide();
    const bool laid =
            (ViewOptions.Toolbars[0] == 1 && (!FullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsToolbars))) ||
            autoHide || CommandManager().ToolbarCustomizing;
    const bool shown = laid && !(autoHide && BarsHiddenNow());
    // An auto-hiding band can appear or vanish while the mask stays the same, so these two states
    // are compared separately.
    if (shown != Band.Visible || autoHide != BandFloats) BandRelayoutNeeded = true;
    if (BandRelayoutNeeded) {
        // Cleared before the children are arranged, so a request raised during that work is kept
        // for the next call.
        BandRelayoutNeeded = false;
        RECT client{};
        GetClientRect(handle, &client);
        Band.Visible = shown;
        BandFloats = autoHide;
        if (side == 0) {
            Band.Width = client.right;
            // One gap above the first row and one below each row: with 2 rows, a button size of 24
            // and a gap of 2, that is 2 * 26 + 2 = 54, plus the border when the band hides by
            // itself.
            Band.Height = settings.Rows * (m.ButtonSize + m.ButtonGap) + m.ButtonGap +
                          (autoHide ? GetSystemMetrics(SM_CXBORDER) : 0);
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
    // The floating toolbar is refreshed even when the band is hidden.
    if (TFloatingToolbar* toolbar = FloatingToolbar(false); toolbar && toolbar->Visible)
        RefreshCommandBarState(toolbar->Bar);
    if (maskChanged && BandChangedHook) BandChangedHook();
}

// Clearing the pointer and CommandBarsBuilt together lets a later LayoutCommandBars start from
// nothing and build the band and its bars again.
void TMainForm2::DestroyCommandBars() {
    delete CommandBand;
    CommandBand = nullptr;
    CommandBarsBuilt = false;
    FreeFloatingToolbar();
    FreeFullListPreviews();
    FreeCommandBarWindows();
}

}  // namespace vlx
