// The command entry of a document: every editing command runs through
// TDoc::Perform as one operation, which a command that changed nothing
// leaves out of the history.

#include "document/command_entry.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"

namespace vlx {

namespace {

uint8_t KindOf(uint8_t code) {
    switch (code) {
        case kCmdInsertTextAtCaret: return 15;
        case kCmdTypeText: return 15;
        case kCmdDeleteText: return 20;
        case kCmdReplaceText: return 15;
        // ---- paragraph and text commands ----
        case kCmdJoinParagraphs: return 24;
        case kCmdSplitParagraphs: return 25;
        case kCmdSortParagraphs: return 26;
        case kCmdMoveParagraphs: return 58;
        case kCmdChangeCase: return 28;  // 28 + the kind, set by the handler
        case kCmdFormatPicture: return 35;
        case kCmdChangeDefaultLanguage: return 39;
        case kCmdChangeSectionBreak: return 49;
        case kCmdHyphenationOptions: return 56;
        case kCmdDocumentProperties: return 62;
        case kCmdSetNoteSeparator: return 41;
        case kCmdFormatShapes: return 35;
        default: return 0;
    }
}

template <typename T>
const T& Required(intptr_t p, const char* what) {
    if (!p) throw EEditRefused(what);
    return *reinterpret_cast<const T*>(p);
}

std::span<const uint8_t> TextBytes(const TMemory& m) { return {m.Data, size_t(std::max(m.Size, 0))}; }

void CheckParIndex(const TDoc& doc, intptr_t i) {
    if (i < 0 || i >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
}

// After sorting: neighbouring paragraphs of first..last with the same text
// are offered for selection; on Yes the second of each pair is selected.
void OfferDuplicateSelection(TDoc& doc, int32_t first, int32_t last) {
    std::vector<int32_t> seconds;
    for (int32_t p = first; p < last; ++p) {
        if (doc.IsRowEndPar(p) || doc.IsRowEndPar(p + 1)) continue;
        TDocRange a = doc.ParRange(p);
        TDocRange b = doc.ParRange(p + 1);
        --a.End.Offset;
        --b.End.Offset;
        if (doc.TextBetween(a, 0) == doc.TextBetween(b, 0)) seconds.push_back(p + 1);
    }
    if (seconds.empty()) return;
    if (ShowMsg("The current selection includes several paragraphs with identical text. Would you like "
                "Vellumix to select all the duplicate items?",
                kMsgConfirmation, kButtonsYesNo) != kResultYes)
        return;
    TCompoundFragment& selection = *doc.CurrentPostActions().Selection;
    selection.Clear();
    *selection.GetRange(0) = doc.ParRange(seconds[0]);
    for (size_t k = 1; k < seconds.size(); ++k) selection.Add(doc.ParRange(seconds[k]));
}

void RunHandler(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    switch (code) {
        case kCmdInsertTextAtCaret: {
            const auto& content = Required<TMemory>(data, "There is no content to insert");
            doc.StateFlags[kStateRecordEditPositions] = 1;
            const TDocPos caret = doc.Caret;
            doc.CheckPos(caret);
            doc.UpdateTypingFormat(caret, false);
            doc.InsertContentAtCaret(content, int32_t(value), uint8_t(arg));
            break;
        }
        case kCmdTypeText: {
            const auto& text = Required<TMemory>(data, "There is no text to type");
            doc.StateFlags[kStateRecordEditPositions] = 1;
            const TDocPos caret = doc.Caret;
            doc.CheckPos(caret);
            doc.UpdateTypingFormat(caret, false);
            doc.TypeText(TextBytes(text), int32_t(value));
            break;
        }
        case kCmdDeleteText: {
            doc.StateFlags[kStateRecordEditPositions] = 1;
            TStateFlag deleting(doc, kStateDeleteCommand);
            if (data) {
                DeleteRanges(doc, *reinterpret_cast<const TCompoundFragment*>(data), flags);
                break;
            }
            const auto& start = Required<TDocPos>(value, "The range to delete is missing");
            const auto& end = Required<TDocPos>(arg, "The range to delete is missing");
            DeleteRange(doc, start, flags, end);
            break;
        }
        case kCmdReplaceText: {
            const auto& start = Required<TDocPos>(data, "The range to replace is missing");
            const auto& end = Required<TDocPos>(value, "The range to replace is missing");
            const auto& text = Required<TMemory>(arg, "There is no text to put in");
            doc.StateFlags[kStateRecordEditPositions] = 1;
            doc.ReplaceWithText(start, end, flags, TextBytes(text));
            break;
        }
        // ---- paragraph and text commands ----
        case kCmdJoinParagraphs:
            CheckParIndex(doc, data);
            CheckParIndex(doc, value);
            doc.JoinParagraphs(int32_t(data), int32_t(value));
            break;
        case kCmdSplitParagraphs:
            CheckParIndex(doc, data);
            CheckParIndex(doc, value);
            doc.SplitParagraphs(int32_t(data), int32_t(value));
            break;
        case kCmdSortParagraphs:
            CheckParIndex(doc, data);
            CheckParIndex(doc, value);
            if (doc.SortParagraphs(int32_t(data), int32_t(value), arg ? 1 : 0))
                OfferDuplicateSelection(doc, int32_t(data), int32_t(value));
            break;
        case kCmdMoveParagraphs: doc.MoveParagraphs(int32_t(data)); break;
        case kCmdChangeCase:
            if (arg < kCaseKeyboardLayout || arg > kCaseHeading) throw EEditRefused("The case kind is not known");
            doc.PendingUndoKind = uint8_t(28 + arg);
            doc.ChangeCase(nullptr, reinterpret_cast<const TDocRange*>(value),
                           reinterpret_cast<const TLayoutRequest*>(data), flags, int32_t(arg));
            break;
        case kCmdFormatPicture: doc.ReducePictureQuality(int32_t(data)); break;
        case kCmdChangeDefaultLanguage: doc.ChangeDefaultLanguage(int32_t(data)); break;
        case kCmdChangeSectionBreak: {
            CheckParIndex(doc, data);
            const TSection* section = doc.Par(int32_t(data))->SectionBreak();
            if (!section) throw EEditRefused("No section break ends the paragraph");
            if (value < 0 || value > 4) throw EEditRefused("The section break kind is not known");
            if (section->Format.BreakByte() != uint8_t(value))
                TSubOperation::Do(std::make_unique<TChangeSectBreakOperation>(doc, int32_t(data), int32_t(value)));
            break;
        }
        case kCmdHyphenationOptions: {
            const auto& options = Required<THyphOptions>(data, "The hyphenation options are missing");
            const THyphOptions& now = doc.HyphOptions;
            if (options.Auto != now.Auto || options.Capitals != now.Capitals || options.Zone != now.Zone ||
                options.Limit != now.Limit)
                TSubOperation::Do(std::make_unique<TChangeHyphOptionsOperation>(doc, options));
            break;
        }
        case kCmdDocumentProperties:
            TSubOperation::Do(std::make_unique<TChangeDocPropsOperation>(
                    doc, Required<TDocProps>(data, "The document properties are missing")));
            break;
        case kCmdSetNoteSeparator:
            if (uint8_t(data) != doc.NoteSeparator)
                TSubOperation::Do(std::make_unique<TNoteSeparatorOperation>(doc, uint8_t(data)));
            break;
        case kCmdFormatShapes: {
            const auto& shapes = Required<std::vector<TShape*>>(data, "There are no shapes to format");
            if (value == kFormatShapesProps)
                doc.FormatShapes(shapes, int32_t(value),
                                 &Required<std::vector<TShapeProps>>(arg, "The shapes' properties are missing"), 0);
            else
                doc.FormatShapes(shapes, int32_t(value), nullptr, int32_t(arg));
            break;
        }
        case kCmdStartOvertypeMultiSelection:
            doc.StartOvertypeMultiSelection();
            if (doc.CurrentOperation && doc.CurrentOperation->Count > 0)
                doc.StateFlags[kStateOvertypeMultiSelection] = 1;
            break;
        default: break;
    }
}

}  // namespace

ECommandNotAvailable::ECommandNotAvailable(int32_t code)
    : Exception(Format("The document command %d is not available", {code})) {}

bool CommandAvailable(uint8_t code) {
    switch (code) {
        case kCmdInsertTextAtCaret:
        case kCmdTypeText:
        case kCmdDeleteText:
        case kCmdReplaceText:
        // ---- paragraph and text commands ----
        case kCmdJoinParagraphs:
        case kCmdSplitParagraphs:
        case kCmdSortParagraphs:
        case kCmdMoveParagraphs:
        case kCmdChangeCase:
        case kCmdFormatPicture:
        case kCmdChangeDefaultLanguage:
        case kCmdChangeSectionBreak:
        case kCmdHyphenationOptions:
        case kCmdDocumentProperties:
        case kCmdSetNoteSeparator:
        case kCmdFormatShapes:
        case kCmdStartOvertypeMultiSelection: return true;
        default: return false;
    }
}

void TDoc::Perform(uint8_t code, intptr_t data, int32_t /*extra*/, int32_t flags, intptr_t arg, intptr_t value) {
    if (code > kLastDocCommand) return;
    if (!CommandAvailable(code)) throw ECommandNotAvailable(code);

    BeginGuardedEdit();
    bool keepView = false;
    StateFlags[kStateCommandRunning] = 1;
    StateFlags[kStateRepaintHeld] = 1;
    StateFlags[kStateLastCommandRecorded] = 0;
    StateFlags[kStateMessageShown] = 0;
    if (!State(kStateMouseSelectingLock)) StateFlags[kStateMouseSelecting] = 0;
    auto finish = [this] {
        EndGuardedEdit();
        StateFlags[kStateCommandRunning] = 0;
        StateFlags[kStateRulersStale] = 0;
        StateFlags[kStateRepaintHeld] = 0;
        StateFlags[kStateRecordEditPositions] = 0;
    };

    BeginOperation(0)->Kind = KindOf(code);
    std::unique_ptr<TOperation> op;
    try {
        RunHandler(*this, code, data, flags, arg, value);
        op = PopOperation();
    } catch (...) {
        // Handlers refuse bad input before they change anything; whatever a
        // handler changed before it failed is taken back, so that a failed
        // command leaves the document as it was and no history entry.
        std::unique_ptr<TOperation> failed = PopOperation();
        if (failed && failed->Count > 0) {
            try {
                // The steps run backwards as an undo runs them (the z-order
                // gap steps read the direction from the state).
                TStateFlag undoing(*this, kStateUndoing);
                for (int32_t i = failed->Count - 1; i >= 0; --i) failed->Step(i)->Undo();
                Caret = failed->CaretBefore;
                if (failed->SelectionBefore)
                    Selection->Assign(*failed->SelectionBefore);
                else
                    Selection->Clear();
            } catch (...) {}
        }
        PostActions->Reset();
        failed.reset();
        finish();
        throw;
    }
    StateFlags[kStateRecordEditPositions] = 0;

    const bool recorded = op && op->Count > 0;
    StateFlags[kStateLastCommandRecorded] = recorded ? 1 : 0;
    if (recorded && Form) {
        op->SnapshotFieldTextsAfter();
        PushStateIf(kStateKeepView, keepView || State(kStateKeepView));
        // Repaints stay held while the handler runs, so that the edit is
        // painted once: by the post-actions, which repaint what changed.
        StateFlags[kStateRepaintHeld] = 0;
        ApplyPostActions();
        StateFlags[kStateRepaintHeld] = 1;
        PopState();
        if (PendingUndoKind != 255) {
            op->Kind = PendingUndoKind;
            PendingUndoKind = 255;
        }
        EndOperation(std::move(op));
        if (code == kCmdChangeDefaultLanguage || code == 2) RestartSpellCheck();
        StateFlags[kStateLastCommandRecorded] = 1;
    }
    // Otherwise a command that recorded nothing, or one in a document
    // without a window, leaves no history entry.
    op.reset();
    finish();
}

}  // namespace vlx
