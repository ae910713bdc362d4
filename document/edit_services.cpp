// What undo steps and operations ask of the rest of the document engine:
// the post-actions record, the paragraphs' cached indexes, table caches,
// the spelling restart and the header/footer fields.
//
// Most of these are the smallest honest stand-ins until the table caches
// and field updates exist; docs/pending.md lists what
// each real one must do.

#include <algorithm>

#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"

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

void TDoc::RenumberParsFrom(int32_t i) {
    for (int32_t k = std::max(i, 0); k < Pars.Count; ++k) Par(k)->CachedIndex = k;
}

void TDoc::RestartSpellCheck() { SpellScanPar = 0x7FFFFFFF; }

void TDoc::RestartSpellCheckIfIdle() { RestartSpellCheck(); }

void TDoc::ChangeDefaultLanguage(int32_t language) {
    if (language == DefaultLanguage || !CurrentOperation) return;
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(*this, language));
    StoreSelectionInPostActions();
}

void TDoc::FinishTypedCharAnimation() {}

}  // namespace vlx
