// What undo steps and operations ask of the rest of the document engine:
// the post-actions record, the paragraphs' cached indexes, table caches,
// the spelling restart and the header/footer fields.
//
// Most of these are the smallest honest stand-ins until the table caches
// and field updates exist; docs/pending.md lists what
// each real one must do.

#include <algorithm>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/operations.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "platform/user/ime.h"

namespace vlx {

TPostActions& TDoc::CurrentPostActions() {
    const bool suspended = OpenOperations.Count > 0 && !OpenOperations.Item(OpenOperations.Count - 1);
    return suspended ? *PostActions2 : *PostActions;
}

void TDoc::StoreSelectionInPostActions() {
    TPostActions& post = CurrentPostActions();
    post.Selection->Assign(*Selection);
    post.Caret = Caret;
}

namespace {

// Shifts logged before the cached indexes are all set again.
constexpr size_t kMostParShifts = 256;

// Logs a shift of the paragraphs from at on by delta; a full log is
// replaced by renumbering every paragraph once. False when that happened.
bool LogParShift(TDoc& doc, int32_t at, int32_t delta) {
    if (doc.ParShiftLog.Shifts.size() >= kMostParShifts) {
        doc.ParShiftLog.Base += uint32_t(doc.ParShiftLog.Shifts.size()) + 1;
        doc.ParShiftLog.Shifts.clear();
        doc.RenumberParsFrom(0);
        return false;
    }
    doc.ParShiftLog.Shifts.push_back({at, delta});
    return true;
}

}  // namespace

void TDoc::RenumberParsFrom(int32_t i) {
    const uint32_t now = ParShiftLog.Base + uint32_t(ParShiftLog.Shifts.size());
    for (int32_t k = std::max(i, 0); k < Pars.Count; ++k) {
        const TPar& par = *Par(k);
        par.CachedIndex = k;
        par.IndexStamp = now;
    }
}

void TDoc::NoteParIndex(const TPar& par, int32_t index) const {
    par.CachedIndex = index;
    par.IndexStamp = ParShiftLog.Base + uint32_t(ParShiftLog.Shifts.size());
}

int32_t TDoc::IndexOfPar(const TPar& par) const {
    int32_t at = par.CachedIndex;
    if (at >= 0 && at < Pars.Count && Pars.Item(at) == &par) return at;
    // The shifts logged after the paragraph's index was set.
    const uint32_t behind = ParShiftLog.Base + uint32_t(ParShiftLog.Shifts.size()) - par.IndexStamp;
    if (behind > 0 && behind <= ParShiftLog.Shifts.size()) {
        for (size_t k = ParShiftLog.Shifts.size() - behind; k < ParShiftLog.Shifts.size() && at >= 0; ++k) {
            const TParShift& s = ParShiftLog.Shifts[k];
            if (at < s.At) continue;
            if (s.Delta >= 0)
                at += s.Delta;
            else
                at = at >= s.At - s.Delta ? at + s.Delta : -1;
        }
        if (at >= 0 && at < Pars.Count && Pars.Item(at) == &par) {
            NoteParIndex(par, at);
            return at;
        }
    }
    at = Pars.IndexOf(&par);
    if (at >= 0) NoteParIndex(par, at);
    return at;
}

void TDoc::ParsInserted(int32_t at, int32_t n) {
    if (n <= 0 || !LogParShift(*this, at, n)) return;
    for (int32_t k = std::max(at, 0); k < at + n && k < Pars.Count; ++k) NoteParIndex(*Par(k), k);
}

void TDoc::ParsRemoved(int32_t at, int32_t n) {
    if (n > 0) LogParShift(*this, at, -n);
}

void TDoc::RestartSpellCheck() {
    SpellScanPar = 0x7FFFFFFF;
    // Only a shown document has a background pass.
    if (Form) RestartSpelling(*this);
}

void TDoc::RestartSpellCheckIfIdle() { RestartSpellCheck(); }

void TDoc::ChangeDefaultLanguage(int32_t language) {
    if (language == DefaultLanguage || !CurrentOperation) return;
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(*this, language));
    StoreSelectionInPostActions();
}

void TDoc::FinishTypedCharAnimation() {}

}  // namespace vlx
