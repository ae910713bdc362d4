// The command entry of a document: every editing command runs through
// TDoc::Perform as one operation, which a command that changed nothing
// leaves out of the history.

#include "document/command_entry.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/formatting.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/format.h"
#include "foundation/format_records.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

uint8_t KindOf(uint8_t code) {
    switch (code) {
        // character and paragraph formatting
        case kCmdFormatParagraph: return 5;
        case kCmdFormatFont: return 9;
        case kCmdStepFontSize: return 9;
        case kCmdFormatBrush: return 10;
        case kCmdShrinkPageCount: return 4;
        case kCmdFormatTabs: return 6;
        case kCmdResetFormat: return 9;
        case kCmdStepParagraphAttr: return 5;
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
        // built-in styles, heading levels, locked ranges
        case kCmdLockSelection: return kUndoLockSelection;
        // ---- tables ----
        case kCmdFormatRows:
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly: return 61;
        case kCmdTableFixUp: return 40;
        // ---- lists ----
        case kCmdApplyList:
        case kCmdRemoveListFormat:
        case kCmdRemoveList:
        case kCmdRestartList:
        case kCmdConvertListToText:
        case kCmdChangeListLabelSize:
        case kCmdFormatAutoList: return kUndoLists;
        // page settings and styles
        case kCmdPageSettings: return kUndoPageSettings;
        case kCmdApplyStyle: return kUndoApplyStyle;
        case kCmdFormatStyleList: return kUndoApplyStyle;
        case kCmdUpdateStyle: return 27;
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

// The optional question whether to select paragraphs of identical text.
constexpr uint8_t kDuplicateParagraphsMessageId = 36;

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
    if (ShowOptionalMsgFmt("The current selection includes several paragraphs with identical text. Would you "
                           "like Vellumix to select all the duplicate items?",
                           u"", kMsgConfirmation, kDuplicateParagraphsMessageId) != kResultYes)
        return;
    TCompoundFragment& selection = *doc.CurrentPostActions().Selection;
    selection.Clear();
    *selection.GetRange(0) = doc.ParRange(seconds[0]);
    for (size_t k = 1; k < seconds.size(); ++k) selection.Add(doc.ParRange(seconds[k]));
}

// A list argument: one of the document's list definitions.
TAutoList& DocList(const TDoc& doc, intptr_t p) {
    auto* list = reinterpret_cast<TAutoList*>(p);
    if (!list || !doc.AutoLists.Contains(list)) throw EEditRefused("The list does not belong to the document");
    return *list;
}

// The selection argument of a command: none means the document's.
const TCompoundFragment* SelectionArg(intptr_t p) { return reinterpret_cast<const TCompoundFragment*>(p); }

// A range argument, checked against the document.
const TDocRange* RangeArg(const TDoc& doc, intptr_t p) {
    const auto* range = reinterpret_cast<const TDocRange*>(p);
    if (range) doc.CheckRange(*range, false);
    return range;
}

void CheckSelectionArg(const TDoc& doc, const TCompoundFragment* selection) {
    if (!selection) return;
    for (const TDocRange& r : selection->Ranges()) doc.CheckRange(r, false);
}

// Runs the command; true when it could not do its work and Perform shows
// its message once the operation has ended.
bool RunHandler(TDoc& doc, uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    switch (code) {
        // ---- character and paragraph formatting ----
        case kCmdFormatParagraph: {
            const auto& format = Required<TParFormat>(arg, "The paragraph format is missing");
            CheckSelectionArg(doc, SelectionArg(data));
            doc.FormatParagraphs(SelectionArg(data), RangeArg(doc, value), format);
            break;
        }
        case kCmdFormatFont: {
            const auto& format = Required<TCharFormat>(arg, "The character format is missing");
            CheckSelectionArg(doc, SelectionArg(data));
            doc.FormatFont(SelectionArg(data), RangeArg(doc, value), format, flags);
            break;
        }
        case kCmdStepFontSize:
            if (data != kCharSize && data != kCharSpacing && data != kCharVerticalOffset)
                throw EEditRefused("Only the size, spacing and offset of characters go by steps");
            doc.StepCharAttribute(nullptr, int32_t(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX)), int32_t(data));
            break;
        case kCmdFormatBrush: doc.ApplyFormatBrush(); break;
        case kCmdShrinkPageCount: return !doc.ShrinkPageCount();
        case kCmdFormatTabs:
            if (data <= 0 || data > 31680) throw EEditRefused("The default tab stop is out of range");
            if (value != TFormatTabsOperation::kNoTabTable && (value < 0 || value >= TabManager().Count()))
                throw EEditRefused("The tab stops are not known");
            doc.FormatTabs(int32_t(data), int32_t(value));
            break;
        case kCmdResetFormat:
            CheckSelectionArg(doc, SelectionArg(data));
            if (!arg) doc.CurrentOperation->Kind = 5;
            doc.ResetToStyleFormat(SelectionArg(data), RangeArg(doc, value), int32_t(arg != 0));
            break;
        case kCmdStepParagraphAttr:
            if (arg < kStepLeftIndent || arg > kStepDemoteListItem)
                throw EEditRefused("The paragraph property cannot be stepped");
            if (arg >= kStepPromoteListItem) doc.CurrentOperation->Kind = 57;
            doc.StepParagraphProperty(nullptr, RangeArg(doc, value), int32_t(std::clamp<intptr_t>(data, -31680, 31680)),
                                      int32_t(arg));
            break;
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
        // ---- tables ----
        case kCmdFormatRows: {
            const auto& request = Required<TFormatRowsParams>(data, "The row formats are missing");
            TStateFlag normalize(doc, kStateNormalizeAfterRowFormat, (flags & 1) != 0);
            doc.FormatRows(request);
            break;
        }
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly: {
            const std::u16string reason =
                    code == kCmdDistributeRowsEvenly ? doc.DistributeRowsBlocker() : doc.DistributeColumnsBlocker();
            if (!reason.empty()) throw EEditRefused(Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(reason)}));
            if (code == kCmdDistributeRowsEvenly)
                doc.DistributeRowsEvenly();
            else
                doc.DistributeColumnsEvenly();
            break;
        }
        case kCmdTableFixUp:
            CheckParIndex(doc, data);
            doc.AlignRowsToRowAbove(int32_t(data));
            break;
        // ---- lists ----
        case kCmdApplyList: doc.ApplyList(DocList(doc, data)); break;
        case kCmdRemoveListFormat: doc.RemoveListFormat(); break;
        case kCmdRemoveList: doc.RemoveList(DocList(doc, data)); break;
        case kCmdRestartList: doc.RestartList(DocList(doc, data)); break;
        case kCmdConvertListToText: doc.ConvertListToText(DocList(doc, data)); break;
        case kCmdChangeListLabelSize:
            if (data == 0) throw EEditRefused("The direction of the label size change is missing");
            doc.ChangeListLabelSize(data > 0 ? 1 : 0);
            break;
        case kCmdFormatAutoList: {
            // The new definition is the command's from here on, refused or not.
            std::unique_ptr<TAutoList> definition(reinterpret_cast<TAutoList*>(arg));
            const TAutoList& list = DocList(doc, data);
            if (!definition) throw EEditRefused("The new list definition is missing");
            doc.FormatAutoList(list, std::move(definition));
            break;
        }
        case kCmdStartOvertypeMultiSelection:
            doc.StartOvertypeMultiSelection();
            if (doc.CurrentOperation && doc.CurrentOperation->Count > 0)
                doc.StateFlags[kStateOvertypeMultiSelection] = 1;
            break;
        // built-in styles, heading levels, locked ranges
        case kCmdLockSelection: doc.LockSelection(reinterpret_cast<const TList*>(data)); break;
        // page settings and styles
        case kCmdPageSettings:
            doc.FormatPage(Required<TPageParams>(data, "The page settings are missing"),
                           reinterpret_cast<const TDocRange*>(value));
            break;
        case kCmdApplyStyle: doc.ApplyStyle(nullptr, nullptr, nullptr, nullptr, value != 0, int32_t(data)); break;
        case kCmdFormatStyleList: {
            // The operation owns the change from here on, refused or not.
            std::unique_ptr<TFormatStyleListInfo> info(reinterpret_cast<TFormatStyleListInfo*>(data));
            if (!info) throw EEditRefused("The style-sheet change is missing");
            if (info->Styles && info->Styles->Count > 0) doc.CurrentOperation->Kind = kUndoFormatStyles;
            doc.FormatStyleList(nullptr, nullptr, std::move(info));
            break;
        }
        case kCmdUpdateStyle: doc.UpdateStyle(int32_t(data), value != 0); break;
        default: break;
    }
    return false;
}

}  // namespace

ECommandNotAvailable::ECommandNotAvailable(int32_t code)
    : Exception(Format("The document command %d is not available", {code})) {}

bool CommandAvailable(uint8_t code) {
    switch (code) {
        // character and paragraph formatting
        case kCmdFormatParagraph:
        case kCmdFormatFont:
        case kCmdStepFontSize:
        case kCmdFormatBrush:
        case kCmdShrinkPageCount:
        case kCmdFormatTabs:
        case kCmdResetFormat:
        case kCmdStepParagraphAttr:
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
        case kCmdStartOvertypeMultiSelection:
        // built-in styles, heading levels, locked ranges
        case kCmdLockSelection: return true;
        // ---- tables ----
        case kCmdFormatRows:
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly:
        case kCmdTableFixUp: return true;
        // ---- lists ----
        case kCmdApplyList:
        case kCmdRemoveListFormat:
        case kCmdRemoveList:
        case kCmdRestartList:
        case kCmdConvertListToText:
        case kCmdChangeListLabelSize:
        case kCmdFormatAutoList: return true;
        // page settings and styles
        case kCmdPageSettings:
        case kCmdApplyStyle:
        case kCmdFormatStyleList:
        case kCmdUpdateStyle: return true;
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
    bool refusedWithMessage = false;
    try {
        refusedWithMessage = RunHandler(*this, code, data, flags, arg, value);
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
    if (refusedWithMessage && code == kCmdShrinkPageCount)
        ShowMsg("Cannot shrink page count.", kMsgInformation, kButtonsOK);
}

}  // namespace vlx
