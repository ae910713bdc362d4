// What undo steps and operations ask of the rest of the document engine:
// the post-actions record, the paragraphs' cached indexes, table caches,
// the spelling restart and the header/footer fields.
//
// Most of these are the smallest honest stand-ins until the table caches
// and field updates exist; docs/pending.md lists what
// each real one must do.

#include <algorithm>

#include "document/command_entry.h"
#include "document/doc_form.h"
#include "document/document.h"
#include "document/operations.h"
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

void TDoc::SetCompositionText(const std::u16string* text, bool commit) {
    TStateFlag composing(*this, kStateComposingText);
    const bool shown = Composing();
    const bool given = text && !text->empty();
    if (given && *text != CompositionText) {
        if (shown) {
            // The earlier composition string goes.
            TStateFlag keepView(*this, kStateKeepView);
            Undo();
            DiscardRedo();
        } else {
            CompositionBase = UndoIndex;
            CompositionStart = HasSelection() ? Selection->GetRange(0)->Start : Caret;
            if (HasSelection()) {
                PendingUndoKind = kUndoTextInput;
                PerformCmdData(kCmdDeleteText, reinterpret_cast<intptr_t>(Selection.get()));
            }
        }
        CompositionText = *text;
        TMemory typed;
        typed.AppendWideString(*text);
        PendingUndoKind = kUndoTextInput;
        PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&typed), 0);
    }
    if (given && commit && *text == CompositionText) {
        // The result stays; with the selection it replaced it undoes as one step.
        CompositionText.clear();
        if (UndoIndex > CompositionBase + 1)
            if (TOperation* op = OperationAt(UndoIndex)) op->Flags |= kOpJoined;
    }
    if (!given && shown) {
        CompositionText.clear();
        while (UndoIndex > CompositionBase && UndoIndex >= 0) {
            const int32_t was = UndoIndex;
            Undo();
            if (UndoIndex >= was) break;
        }
        DiscardRedo();
    }
    if (!Composing()) CompositionBase = -1;
    Repaint();
}

void TDoc::CancelComposition() {
    if (!Composing()) return;
    if (Form && Form->Window) {
        if (HIMC context = ImmGetContext(Form->Window)) {
            ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
            ImmReleaseContext(Form->Window, context);
        }
    }
    SetCompositionText(nullptr, false);
}

}  // namespace vlx
