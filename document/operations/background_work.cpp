#include "document/operations/background_work.h"

#include <unordered_map>
#include <utility>

#include "document/document.h"
#include "document/state_flags.h"

namespace vlx {

namespace {

std::unordered_map<const TDoc*, TBackgroundState>& States() {
    static std::unordered_map<const TDoc*, TBackgroundState> states;
    return states;
}

}  // namespace

TBackgroundState& BackgroundStateOf(const TDoc& doc) { return States()[&doc]; }

void ForgetBackgroundState(const TDoc& doc) { States().erase(&doc); }

void InstallBackgroundState() {
    std::function<void(TDoc&, bool)> previous = std::move(TrackOpenDocument);
    TrackOpenDocument = [previous = std::move(previous)](TDoc& doc, bool opened) {
        if (!opened) ForgetBackgroundState(doc);
        if (previous) previous(doc, opened);
    };
}

TBackgroundStep BackgroundDocumentWork(TDoc& doc, uint64_t idleMs, const std::function<uint64_t()>& clock) {
    if (doc.PaintingSuspended || doc.Pars.Count == 0) return TBackgroundStep::kNothing;
    TBackgroundState& state = BackgroundStateOf(doc);
    if (state.PageRebuildDue) {
        state.PageRebuildDue = false;
        doc.ClearPages();
        TDocPos at = doc.Caret;
        doc.PaginateToPos(at, at.Line);
        {
            const TStateFlag storeOnly(doc, kStateScrollStoreOnly);
            doc.PlaceCaret(at, 0);
        }
        return TBackgroundStep::kRebuilt;
    }
    // Pages dropped by an edit below the limit: the limit holds again from
    // there.
    if (state.PaginationStopped && doc.PageCount() < kPaginationPageLimit) state.PaginationStopped = false;
    TBackgroundStep step = TBackgroundStep::kNothing;
    if (!doc.PaginationComplete && !state.PaginationStopped && idleMs >= kPaginationRestMs) {
        step = TBackgroundStep::kPaginated;
        // A draft view of a document with floating shapes makes pages of
        // its own short height: one at a time keeps the slice short.
        const int32_t perRound = doc.ViewMode != kViewPrintLayout && HasFloatingShapes(doc) ? 1 : 6;
        const uint64_t start = clock();
        const int32_t before = doc.PageCount();
        while (!doc.PaginationComplete) {
            const int32_t from = doc.PageCount();
            doc.Paginate(from, from + perRound - 1);
            if (doc.PageCount() >= kPaginationPageLimit && !doc.PaginationComplete) {
                state.PaginationStopped = true;
                doc.RequestUiRefresh();
                return TBackgroundStep::kStopped;
            }
            // A round that built nothing would build nothing next time.
            if (doc.PageCount() == from) break;
            if (clock() - start >= kPaginationSliceMs) break;
        }
        // The status bar shows the page count.
        if (doc.PageCount() != before) doc.RequestUiRefresh();
    }
    if (idleMs >= kFieldUpdateRestMs) {
        // Header and footer counts that the pages no longer match; then
        // what a preview asked for.
        doc.UpdatePageCountFields(false);
        doc.UpdateFieldsAfterPagination(false);
    }
    return step;
}

}  // namespace vlx
