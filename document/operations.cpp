// Operations and the undo stack of a document: opening, nesting and closing
// operations, undo and redo with the grouping of typed words, trimming the
// history, the marks of the last save, Safe Copy and backup, and what the
// undo history answers by itself.

#include "document/operations.h"

#include <cstdlib>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// Shared by the operations of all documents. The constructor increments it before use, so the
// first id is 1, which leaves 0 free as the "no operation" answer of LastOperationId and
// RedoOperationId.
uint32_t OperationCounter = 0;

// Pushes a state flag with PushStateIf and pops it on every path.
class TStateIf {
public:
    TStateIf(TDoc& doc, TDocState n, bool on) : Doc(doc) { Doc.PushStateIf(n, on); }
    ~TStateIf() { Doc.PopState(); }
    TStateIf(const TStateIf&) = delete;
    TStateIf& operator=(const TStateIf&) = delete;

private:
    TDoc& Doc;
};

// The status-bar progress of a long undo or redo, ended on every path.
class TUndoProgress {
public:
    // Shows progress only from kUndoProgressSteps steps up, and only when none is showing yet.
    // ProgressShowing is shared by all documents, so a nested run leaves Shown false and its
    // destructor doesn't close the outer run's progress.
    TUndoProgress(int32_t steps, TText caption, std::u16string_view name) {
        TUndoWindowServices& s = UndoWindowServices();
        if (steps < kUndoProgressSteps || s.ProgressShowing) return;
        Shown = true;
        s.ProgressShowing = true;
        if (s.BeginProgress) s.BeginProgress(steps, FormatW(TxtW(caption), {name}));
    }
    ~TUndoProgress() {
        if (!Shown) return;
        TUndoWindowServices& s = UndoWindowServices();
        if (s.EndProgress) s.EndProgress(false);
        s.ProgressShowing = false;
    }
    TUndoProgress(const TUndoProgress&) = delete;
    TUndoProgress& operator=(const TUndoProgress&) = delete;

    void Advance() {
        ++Position;
        if (Shown && UndoWindowServices().SetProgress) UndoWindowServices().SetProgress(Position);
    }

private:
    bool Shown = false;
    int32_t Position = 0;
};

// Toolbars and status bar follow the history; the main window refreshes
// them on its next idle pass (with now, at once).
void RequestRefresh(TDoc& doc, bool /*now*/) { doc.RequestUiRefresh(); }

// The plain text from a field's start marker to its end marker, within the
// paragraphs first..last.
std::u16string FieldTextFrom(TDoc& doc, THandle field, int32_t par, int32_t at, int32_t last) {
    // The scan starts at the given offset in the first paragraph and at 0 in the later ones.
    // Paragraphs are joined without a separator. An end marker of another field doesn't stop it,
    // so the text of nested fields is included; if the field's own end marker isn't met, the text
    // up to the last paragraph is returned.
    std::u16string text;
    for (; par <= last && par < doc.Pars.Count; ++par, at = 0) {
        const TMemory& t = *doc.Par(par)->Text;
        while (at < t.Size) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == 2) {
                text += char16_t(ReadUnit(t.Data + at));
            } else {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (code == kEscFieldEnd && THandle(value) == field) return text;
                if (IsPositionCode(code)) text += PlainUnitOf(code, value);
            }
            at += n;
        }
    }
    return text;
}

}  // namespace

// The operation names must stand in TText in the order of the kinds, starting at UndoOperation,
// because the kind is added as an offset. A kind outside the range gets the name of kind 0.
std::u16string UndoName(uint8_t kind) {
    const int32_t k = kind < kUndoKindCount ? kind : 0;
    return TxtW(TText(int32_t(TText::UndoOperation) + k));
}

// One set of callbacks serves all documents. Any of them may be unset, so callers test each before
// the call.
TUndoWindowServices& UndoWindowServices() {
    static TUndoWindowServices services;
    return services;
}

// Chooses the fields whose shown text SnapshotFieldTexts keeps with an operation. A type missing
// here gets no stored text back when an operation is undone or redone.
bool IsAutoComputedFieldType(uint8_t type) {
    switch (type) {
        case 10:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 26:
        case 27:
        case 28:
        case 29:
        case 31:
        case 32:
        case 33:
        case 37:
        case 65:
        case 66:
        case 69:
        case 72: return true;
        default: return false;
    }
}

// ---- steps ----

void TSubOperation::Do(std::unique_ptr<TSubOperation> step) {
    // The document is fetched before the step is moved away. Redo performs the change for the
    // first time, and only then is the step recorded, so a step that throws is destroyed here and
    // never enters an operation.
    if (!step) return;
    TDoc& doc = step->Doc;
    step->Redo();
    doc.AddSubOperation(std::move(step));
}

// ---- the operation ----

TOperation::TOperation(TDoc& doc, uint8_t kind) : Id(++OperationCounter), Kind(kind), Doc(doc) {}

TOperation::~TOperation() {
    // The partner may outlive this operation, for example when the other document keeps its
    // history. Clearing its pointer keeps its later Undo or Redo from following a dangling link.
    if (Linked && Linked->Linked == this) Linked->Linked = nullptr;
    // The steps go before the operation's own records.
    Clear();
}

void TOperation::AddStep(std::unique_ptr<TSubOperation> step) { Add(std::move(step)); }

// Pairs operations of two documents so that undoing or redoing one carries the other along.
// Neither owns the other; the destructor of each unhooks the pair.
void LinkOperations(TOperation& a, TOperation& b) {
    a.Linked = &b;
    b.Linked = &a;
}

// Starts from the state after the operation: the header or footer fields get their "after" texts
// back before any step runs, with the caret kept across that update. The steps are then taken back
// last to first, and the selection and caret from before the operation are left in the post
// actions, for ApplyPostActions to use.
void TOperation::Undo() {
    {
        const TDocPos caret = Doc.Caret;
        RestoreFieldTexts(FieldTextsAfter.get(), HeaderFooterAfter);
        Doc.Caret = caret;
    }
    {
        TUndoProgress progress(Count, TText::UndoingProgress, Name());
        int32_t i = Count - 1;
        try {
            for (; i >= 0; --i) {
                // Cleared before each step, so a scroll request from one step doesn't carry over
                // into the next.
                Doc.CurrentPostActions().ScrollX = TPostActions::kNone;
                Step(i)->Undo();
                progress.Advance();
            }
        } catch (...) {
            // A step that cannot be taken back leaves the operation done:
            // the steps taken back before it are applied again.
            TStateFlag redoing(Doc, kStateUndoing, false);
            // Here i is still the step that failed. With five steps and a failure at step 2, steps
            // 4 and 3 were already taken back, so 3 and 4 are applied again in that order. The
            // undoing flag is off meanwhile because these steps run forwards.
            for (int32_t j = i + 1; j < Count; ++j) Step(j)->Redo();
            throw;
        }
    }
    TPostActions& post = Doc.CurrentPostActions();
    if (SelectionBefore)
        post.Selection->Assign(*SelectionBefore);
    else
        post.Selection->Clear();
    post.Caret = CaretBefore;
    // A set kStateProcessingLink means this undo was itself started by the partner, so going on
    // would bounce between the two documents without end.
    if (!Linked || Doc.State(kStateProcessingLink)) return;
    TDoc& other = Linked->Doc;
    // The partner is undone only if it is the next operation its own document would undo. If that
    // document has been edited since, its history is left alone and no document is activated.
    if (other.OperationAt(other.UndoIndex) != Linked) return;
    {
        TStateFlag processing(other, kStateProcessingLink);
        other.Undo(true);
    }
    if (ActivateAfterUndo && UndoWindowServices().ActivateDocument)
        UndoWindowServices().ActivateDocument(*ActivateAfterUndo);
}

// Mirrors Undo: the "before" field texts come first, the steps run first to last, and the
// selection and caret from after the operation are handed to the post actions.
void TOperation::Redo() {
    {
        const TDocPos caret = Doc.Caret;
        RestoreFieldTexts(FieldTextsBefore.get(), HeaderFooterBefore);
        Doc.Caret = caret;
    }
    {
        TUndoProgress progress(Count, TText::RedoingProgress, Name());
        int32_t i = 0;
        try {
            for (; i < Count; ++i) {
                Doc.CurrentPostActions().ScrollX = TPostActions::kNone;
                Step(i)->Redo();
                progress.Advance();
            }
        } catch (...) {
            // Likewise a redo that fails leaves the operation undone.
            TStateFlag undoing(Doc, kStateUndoing);
            // Takes back the steps before the failed one in reverse order: a failure at step 2
            // undoes 1, then 0.
            for (int32_t j = i - 1; j >= 0; --j) Step(j)->Undo();
            throw;
        }
    }
    TPostActions& post = Doc.CurrentPostActions();
    if (SelectionAfter)
        post.Selection->Assign(*SelectionAfter);
    else
        post.Selection->Clear();
    post.Caret = CaretAfter;
    if (!Linked || Doc.State(kStateProcessingLink)) return;
    TDoc& other = Linked->Doc;
    // For a redo the partner must be the operation just above its document's undo index, the next
    // one to be redone.
    if (other.OperationAt(other.UndoIndex + 1) != Linked) return;
    {
        TStateFlag processing(other, kStateProcessingLink);
        other.Redo();
    }
    if (ActivateAfterRedo && UndoWindowServices().ActivateDocument)
        UndoWindowServices().ActivateDocument(*ActivateAfterRedo);
}

// Walks the open header or footer text and stores the current plain text of each automatically
// computed field, with the field itself as the list object. Without an open header or footer the
// list stays empty. The walk continues just behind each start marker, so a nested field gets an
// entry of its own.
void TOperation::SnapshotFieldTexts(TStringList& list) const {
    TField* hf = Doc.HeaderFooterText;
    if (!hf) return;
    const TDocRange range = Doc.FieldRange(*hf);
    const int32_t last = std::min(range.End.Par, Doc.Pars.Count - 1);
    for (int32_t p = std::max(range.Start.Par, 0); p <= last; ++p) {
        const TMemory& t = *Doc.Par(p)->Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldStart) {
                const THandle h = THandle(EscapeValue(t.Data + at));
                TField* f = HandleTo<TField>(h);
                if (f && f->Class == kFieldInstruction && IsAutoComputedFieldType(f->Type))
                    list.AddObjectW(FieldTextFrom(Doc, h, p, at + n, last), f);
            }
            at += n;
        }
    }
}

void TOperation::SnapshotFieldTextsAfter() {
    TField* hf = Doc.HeaderFooterText;
    if (!hf) return;
    HeaderFooterAfter = hf;
    FieldTextsAfter.reset(NewWideStringList());
    SnapshotFieldTexts(*FieldTextsAfter);
}

// Puts the stored texts back into the fields, then updates the header or footer. The update runs
// with undo suspended, since steps it recorded would otherwise end up in an operation. Either
// argument may be null, and its half is then skipped.
void TOperation::RestoreFieldTexts(const TStringList* list, TField* headerFooter) {
    if (list) {
        for (int32_t i = 0; i < list->Count; ++i) {
            auto* f = static_cast<TField*>(list->GetObject(i));
            if (f) f->StoredResult = list->GetW(i);
        }
    }
    if (!headerFooter) return;
    TSuspendUndo suspended(Doc);
    Doc.UpdateHeaderFooterFields(headerFooter);
}

// Moves pos back to the earliest start among the insert and delete steps from index from onwards,
// and never moves it forward. With pos at paragraph 3, offset 10, a step starting at 3:4 changes
// it to 3:4, while one at 5:0 leaves it alone. A negative from counts as 0.
void TOperation::EarliestInsertStart(int32_t from, TDocPos& pos) const {
    for (int32_t i = std::max(from, 0); i < Count; ++i) {
        const auto* step = dynamic_cast<const TInsDelOperation*>(Step(i));
        if (!step) continue;
        TDocPos start;
        MakeDocPos(step->StartPar, step->StartOffset, start);
        if (CompareDocPos(start, pos) < 0) MakeDocPos(start.Par, start.Offset, pos);
    }
}

// A null entry on the stack makes CurrentOperation null, so AddSubOperation drops steps while the
// changes themselves still happen. The destructor pops whatever is on top, so operations opened
// inside this scope must be popped before it ends.
TSuspendUndo::TSuspendUndo(TDoc& doc) : Doc(doc) { Doc.PushOpenOperation(nullptr); }

TSuspendUndo::~TSuspendUndo() { Doc.PopOperation(); }

// ---- the stack of open operations ----

TOperation* TDoc::BeginOperation(uint8_t kind) {
    FinishTypedCharAnimation();
    auto op = std::make_unique<TOperation>(*this, kind);
    if (!IsEmptyFragment(Selection.get())) op->SelectionBefore.reset(CloneFragment(*Selection));
    op->CaretBefore = Caret;
    if (HeaderFooterText) {
        op->HeaderFooterBefore = HeaderFooterText;
        op->FieldTextsBefore.reset(NewWideStringList());
        op->SnapshotFieldTexts(*op->FieldTextsBefore);
    }
    TOperation* result = op.get();
    PushOpenOperation(std::move(op));
    return result;
}

void TDoc::PushOpenOperation(std::unique_ptr<TOperation> op) { CurrentOperation = OpenOperations.Add(std::move(op)); }

std::unique_ptr<TOperation> TDoc::PopOperation() {
    VLX_ASSERT(OpenOperations.Count > 0);
    if (OpenOperations.Count == 0) return nullptr;
    std::unique_ptr<TOperation> top = OpenOperations.Extract(OpenOperations.Count - 1);
    // The enclosing operation receives the following steps again. It may be a null entry of
    // TSuspendUndo, in which case recording stays off.
    CurrentOperation = OpenOperations.Count > 0 ? OpenOperations.Last() : nullptr;
    return top;
}

void TDoc::AddSubOperation(std::unique_ptr<TSubOperation> step) {
    // With no operation open, or with undo suspended, the step is destroyed on return: its change
    // stays in the document but can't be undone.
    if (CurrentOperation) CurrentOperation->AddStep(std::move(step));
}

void TDoc::EndOperation(std::unique_ptr<TOperation> op) {
    // An operation without steps changed nothing, so it is dropped before it can mark the document
    // modified or cut off the redo tail.
    if (!op || op->Count == 0) return;
    SetModified(true);
    if (!IsEmptyFragment(Selection.get())) op->SelectionAfter.reset(CloneFragment(*Selection));
    op->CaretAfter = Caret;
    // Undo and Redo hold kStateKeepView during the post actions when the last operation they ran
    // lacks this flag.
    if (!State(kStateKeepView)) op->Flags |= kOpViewMoved;
    // A mark above the current index belongs to the redo tail, which is
    // about to leave the history.
    for (int32_t* mark : {&SavedMark, &SafeCopyMark, &BackupMark})
        if (*mark > UndoIndex) *mark = kUndefined32;
    ++UndoIndex;
    // UndoIndex already names the slot of the new operation, so everything from there on is the
    // old redo tail. Afterwards the new operation is the last in the list and is the one at
    // UndoIndex.
    if (Operations.Count > UndoIndex) Operations.DeleteRange(UndoIndex, Operations.Count - UndoIndex);
    Operations.Add(std::move(op));
    StateFlags[kStateChangedSinceSafeCopy] = 1;
    StateFlags[kStateUntouched] = 0;
    RequestRefresh(*this, false);
    RestartSpellCheck();
}

// ---- undo and redo ----

namespace {

// Limits grouping to edits next to each other: carets at offsets 5 and 6 of one paragraph may
// join, 5 and 7 may not. The subtraction is done in 64 bits so that distant offsets can't
// overflow.
bool NearCarets(const TOperation& a, const TOperation& b) {
    return a.CaretAfter.Par == b.CaretAfter.Par && std::abs(int64_t(a.CaretAfter.Offset) - b.CaretAfter.Offset) <= 1;
}

// Keeps operations flagged kOpDeletionKey from being grouped with those that are not.
bool SameDeletionKind(const TOperation& a, const TOperation& b) {
    return (a.Flags & kOpDeletionKey) == (b.Flags & kOpDeletionKey);
}

// Ends a guarded edit and clears the undo flags on every path.
class TUndoRun {
public:
    TUndoRun(TDoc& doc, bool undoing) : Doc(doc) {
        Doc.BeginGuardedEdit();
        if (undoing) Doc.StateFlags[kStateUndoing] = 1;
        Doc.StateFlags[kStateUndoRunning] = 1;
    }
    ~TUndoRun() {
        // kStateSingleChar is set late in Undo and Redo and cleared here, so it holds only for the
        // post actions and the rest of that run.
        for (const TDocState n : {kStateUndoing, kStateUndoRunning, kStateSingleChar}) Doc.StateFlags[n] = 0;
        Doc.EndGuardedEdit();
    }
    TUndoRun(const TUndoRun&) = delete;
    TUndoRun& operator=(const TUndoRun&) = delete;

private:
    TDoc& Doc;
};

// Undoes (or redoes) c. When one of its steps fails, c is left as it was
// and every operation this run undid (or redid) before it is applied
// again (or taken back), so that the document and the undo index stand
// where the run found them; the layout is rebuilt and the failure goes on
// to the caller, which reports it.
void UndoOrRollBack(TDoc& doc, TOperation& c, int32_t from, bool undoing) {
    try {
        if (undoing)
            c.Undo();
        else
            c.Redo();
        return;
    } catch (...) {
        try {
            if (undoing) {
                TStateFlag redoing(doc, kStateUndoing, false);
                for (; doc.UndoIndex < from; ++doc.UndoIndex) doc.OperationAt(doc.UndoIndex + 1)->Redo();
            } else {
                TStateFlag undoingBack(doc, kStateUndoing);
                for (; doc.UndoIndex > from; --doc.UndoIndex) doc.OperationAt(doc.UndoIndex)->Undo();
            }
        } catch (...) {}
        // Drops what the interrupted steps requested and invalidates the layout from the first
        // paragraph, as any part of it may have been touched.
        doc.PostActions->Reset();
        doc.InvalidateFromPar(0);
        try {
            doc.ApplyPostActions();
        } catch (...) {}
        // Rethrows the failure of the first attempt. Errors during the rollback or the relayout
        // were swallowed above, so they can't replace it.
        throw;
    }
}

}  // namespace

// Takes back the operation at UndoIndex and goes on while the one before it belongs to the same
// typed word or is joined to it. The post actions run once, after the whole group. With applyPost
// false, those actions, the modified flag and the refresh are left to the caller.
void TDoc::Undo(bool applyPost) {
    TUndoRun run(*this, true);
    const bool grouping = (EditOptions.Flags & kEditGroupUndo) != 0;
    int32_t count = 0;
    int32_t separators = 0;
    TOperation* last = nullptr;
    const int32_t from = UndoIndex;
    while (UndoIndex >= 0) {
        TOperation* c = OperationAt(UndoIndex);
        StateFlags[kStateKeepSelectedShapes] = 0;
        UndoOrRollBack(*this, *c, from, true);
        last = c;
        --UndoIndex;
        ++count;
        if (c->Flags & kOpSeparator) ++separators;
        TOperation* p = OperationAt(UndoIndex);
        if (!p) break;
        if (grouping && SameDeletionKind(*c, *p) && NearCarets(*p, *c)) {
            // With word characters and separators as single operations, undoing "one two " takes
            // the space and then "two", leaving "one ". The separator rule allows this only when
            // the separator was the first operation undone.
            const bool wordGoesOn =
                    (p->Flags & kOpWordChar) &&
                    ((c->Flags & kOpWordChar) || ((c->Flags & kOpSeparator) && count == 1 && separators == 1));
            // When no separator has been undone yet, the one in front of the word goes too:
            // undoing "one two" leaves "one". The loop then stops, because the separator is not
            // the first operation of the run.
            const bool separatorBeforeWord = (p->Flags & kOpSeparator) && (c->Flags & kOpWordChar) && separators == 0;
            if (wordGoesOn || separatorBeforeWord) continue;
        }
        // A joined operation belongs to the one before it, so undoing it also undoes that one,
        // whether or not typing is grouped.
        if (c->Flags & kOpJoined) continue;
        break;
    }
    if (count == 1 && (last->Flags & (kOpWordChar | kOpSeparator))) StateFlags[kStateSingleChar] = 1;
    {
        TStateIf keepView(*this, kStateKeepView, last && !(last->Flags & kOpViewMoved));
        if (applyPost) ApplyPostActions();
    }
    if (applyPost) {
        // Returning to the saved index makes the document unmodified again: saved at 3, undo to 2
        // sets the flag and redo to 3 clears it. An index of -1 stands for the state before the
        // first operation.
        SetModified(UndoIndex != SavedMark);
        if (!State(kStateProcessingLink)) RequestRefresh(*this, true);
    }
    StateFlags[kStateChangedSinceSafeCopy] = UndoIndex != SafeCopyMark;
    StateFlags[kStateUntouched] = 0;
    RestartSpellCheck();
}

// The counterpart of Undo, looking ahead at the next operation n. Since undo and redo group by
// their own rules, one redo need not restore exactly what one undo took back.
void TDoc::Redo() {
    TUndoRun run(*this, false);
    const bool grouping = (EditOptions.Flags & kEditGroupUndo) != 0;
    int32_t count = 0;
    int32_t separators = 0;
    TOperation* last = nullptr;
    const int32_t from = UndoIndex;
    while (UndoIndex + 1 < Operations.Count) {
        TOperation* c = OperationAt(UndoIndex + 1);
        StateFlags[kStateKeepSelectedShapes] = 0;
        UndoOrRollBack(*this, *c, from, false);
        last = c;
        ++UndoIndex;
        ++count;
        if (c->Flags & kOpSeparator) ++separators;
        TOperation* n = OperationAt(UndoIndex + 1);
        if (!n) break;
        if (grouping && SameDeletionKind(*c, *n) && NearCarets(*c, *n)) {
            // A word takes along the one separator that follows it: redoing "one two" from the
            // start brings back "one ". There the run stops, because a separator that isn't the
            // first operation doesn't lead into another word.
            const bool wordGoesOn = (c->Flags & kOpWordChar) &&
                                    ((n->Flags & kOpWordChar) || ((n->Flags & kOpSeparator) && separators == 0));
            // If the run begins with a separator, the word behind it comes along, so from "one" a
            // redo brings back " two". The next separator ends the run, since one has already been
            // counted.
            const bool separatorBeforeWord =
                    (c->Flags & kOpSeparator) && (n->Flags & kOpWordChar) && count == 1 && separators == 1;
            if (wordGoesOn || separatorBeforeWord) continue;
        }
        // Here the flag is tested on the next operation, as it is the later one of a pair that
        // carries it.
        if (n->Flags & kOpJoined) continue;
        break;
    }
    if (count == 1 && (last->Flags & (kOpWordChar | kOpSeparator))) StateFlags[kStateSingleChar] = 1;
    {
        TStateIf keepView(*this, kStateKeepView, last && !(last->Flags & kOpViewMoved));
        ApplyPostActions();
    }
    SetModified(UndoIndex != SavedMark);
    if (!State(kStateProcessingLink)) RequestRefresh(*this, true);
    StateFlags[kStateChangedSinceSafeCopy] = UndoIndex != SafeCopyMark;
    StateFlags[kStateUntouched] = 0;
    RestartSpellCheck();
}

// Runs to the start of the history without grouping and applies the post actions once at the end.
// The inner block closes the guarded edit before the modified flag is set and the refresh
// requested. A failure at any operation restores the index the call began with.
void TDoc::UndoAll() {
    TOperation* last = nullptr;
    {
        TUndoRun run(*this, true);
        const int32_t from = UndoIndex;
        while (UndoIndex >= 0) {
            TOperation* c = OperationAt(UndoIndex);
            StateFlags[kStateKeepSelectedShapes] = 0;
            UndoOrRollBack(*this, *c, from, true);
            last = c;
            --UndoIndex;
        }
        TStateIf keepView(*this, kStateKeepView, last && !(last->Flags & kOpViewMoved));
        ApplyPostActions();
    }
    SetModified(UndoIndex != SavedMark);
    StateFlags[kStateChangedSinceSafeCopy] = UndoIndex != SafeCopyMark;
    StateFlags[kStateUntouched] = 0;
    RequestRefresh(*this, true);
    RestartSpellCheck();
}

// Like UndoAll, but runs forward until UndoIndex is the last operation in the list.
void TDoc::RedoAll() {
    TOperation* last = nullptr;
    {
        TUndoRun run(*this, false);
        const int32_t from = UndoIndex;
        while (UndoIndex + 1 < Operations.Count) {
            TOperation* c = OperationAt(UndoIndex + 1);
            StateFlags[kStateKeepSelectedShapes] = 0;
            UndoOrRollBack(*this, *c, from, false);
            last = c;
            ++UndoIndex;
        }
        TStateIf keepView(*this, kStateKeepView, last && !(last->Flags & kOpViewMoved));
        ApplyPostActions();
    }
    SetModified(UndoIndex != SavedMark);
    StateFlags[kStateChangedSinceSafeCopy] = UndoIndex != SafeCopyMark;
    StateFlags[kStateUntouched] = 0;
    RequestRefresh(*this, true);
    RestartSpellCheck();
}

void TDoc::DiscardUndo() {
    for (int32_t* mark : {&SavedMark, &SafeCopyMark, &BackupMark})
        *mark = *mark > UndoIndex ? *mark - (UndoIndex + 1) : kUndefined32;
    if (UndoIndex >= 0) Operations.DeleteRange(0, UndoIndex + 1);
    // The current state is now the one before the first remaining operation; what could be redone
    // still can be.
    UndoIndex = -1;
    RequestRefresh(*this, false);
}

void TDoc::DiscardRedo() {
    for (int32_t* mark : {&SavedMark, &SafeCopyMark, &BackupMark})
        if (*mark > UndoIndex) *mark = kUndefined32;
    if (Operations.Count > UndoIndex + 1) Operations.DeleteRange(UndoIndex + 1, Operations.Count - UndoIndex - 1);
    RequestRefresh(*this, false);
}

// ---- the marks ----

void TDoc::MarkSaved() {
    SetModified(false);
    // Must come before SavedMark is set: discarding moves UndoIndex to -1, and the mark has to
    // name the index that results.
    if (!(EditOptions.Flags & kEditUndoAfterSave)) DiscardUndo();
    SavedMark = UndoIndex;
    // The Safe Copy file goes with a successful save.
    SafeCopyMark = kUndefined32;
}

void TDoc::MarkLoaded() {
    // The two calls together empty the history and leave UndoIndex at -1. SavedMark is set
    // afterwards because both calls rewrite the marks.
    DiscardRedo();
    DiscardUndo();
    SavedMark = -1;
    SetModified(false);
}

void TDoc::MarkSafeCopyOpened() {
    // The saved state is in no undo state of the restored document.
    SavedMark = kUndefined32;
    // The state before any operation is the one the Safe Copy holds. Undoing back to it clears
    // kStateChangedSinceSafeCopy, while the document still counts as modified.
    SafeCopyMark = -1;
}

void TDoc::MarkSafeCopyWritten() {
    SafeCopyMark = UndoIndex;
    StateFlags[kStateChangedSinceSafeCopy] = 0;
}

void TDoc::MarkBackupMade() { BackupMark = UndoIndex; }

// ---- what the undo history answers by itself ----

TOperation* TDocUndoHistory::OperationAt(int32_t i) const {
    // Null outside the list lets callers ask for UndoIndex at -1 or for UndoIndex + 1 at the end
    // without checking first.
    return i >= 0 && i < Operations.Count ? Operations.Item(i) : nullptr;
}

// Goes by the end of the list, which can be an undone operation still waiting for redo, not
// necessarily the last one done.
uint32_t TDocUndoHistory::LastOperationId() const { return Operations.Count > 0 ? Operations.Last()->Id : 0; }

uint32_t TDocUndoHistory::RedoOperationId() const {
    const TOperation* op = OperationAt(UndoIndex + 1);
    return op ? op->Id : 0;
}

// For ids 4, 7 and 9, asking for 7 gives 1 and for 9 gives 0. An id no longer in the list gives
// the full count, as if all operations came after it.
int32_t TDocUndoHistory::OperationsAfterId(uint32_t id) const {
    for (int32_t i = Operations.Count - 1; i >= 0; --i)
        if (Operations.Item(i)->Id == id) return Operations.Count - 1 - i;
    return Operations.Count;
}

std::u16string TDocUndoHistory::UndoMenuText() const {
    const TOperation* op = OperationAt(UndoIndex);
    return op ? FormatW(TxtW(TText::UndoMenuItem), {op->Name()}) : TxtW(TText::UndoMenuItemEmpty);
}

std::u16string TDocUndoHistory::RedoMenuText() const {
    const TOperation* op = OperationAt(UndoIndex + 1);
    return op ? FormatW(TxtW(TText::RedoMenuItem), {op->Name()}) : TxtW(TText::RedoMenuItemEmpty);
}

// True when the only operation in the history is of the header and footer kind, or when exactly
// one operation was done since the save and it only locked the selection or switched fast
// navigation. With SavedMark 4, UndoIndex must be 5. An undefined mark is ruled out before 1 is
// added to it.
bool TDocUndoHistory::ClosesWithoutAsking() const {
    if (Operations.Count == 1 && OperationAt(0)->Kind == kUndoHeaderFooter) return true;
    if (SavedMark == kUndefined32 || UndoIndex < 0 || UndoIndex != SavedMark + 1) return false;
    const uint8_t kind = OperationAt(UndoIndex)->Kind;
    return kind == kUndoLockSelection || kind == kUndoFastNavigation;
}

}  // namespace vlx
