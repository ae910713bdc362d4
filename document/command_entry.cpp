// The command entry of a document: every editing command runs through
// TDoc::Perform as one operation, which a command that changed nothing
// leaves out of the history.

#include "document/command_entry.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "document/bookmark_names.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/field_operations.h"
#include "document/field_update.h"
#include "document/formatting.h"
#include "document/hyperlinks.h"
#include "document/insert_commands.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/paste.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// Undo kinds of the field and bookmark commands: "format bookmarks",
// "update fields".
constexpr uint8_t kUndoBookmarks = 42;
constexpr uint8_t kUndoFieldUpdate = 48;
constexpr uint8_t kUndoNotes = 59;  // "footnotes/endnotes"
constexpr uint8_t kUndoTableOfContents = 45;
constexpr uint8_t kUndoIndex = 63;  // "index"
constexpr uint8_t kUndoEnvelope = 53;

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
        // ---- drop caps ----
        case kCmdSetDropCaps: return kUndoDropCaps;
        // ---- tables ----
        case kCmdFormatRows:
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly: return 61;
        case kCmdTableFixUp: return 40;
        // moves between cells
        case kCmdNextCellOrNewRow: return kUndoFormatTable;
        // inserting tables, rows, columns and cells
        case kCmdInsertTable:
        case kCmdInsertRowOrColumnAt:
        case kCmdInsertRowsAbove:
        case kCmdInsertRowsBelow:
        case kCmdInsertColumnsLeft:
        case kCmdInsertColumnsRight:
        case kCmdInsertCells: return 61;
        // ---- merging, splitting and deleting cells ----
        case kCmdMergeCells:
        case kCmdSplitCells:
        case kCmdSplitTable:
        case kCmdDeleteCells: return 61;
        // converting between text and tables, section formats
        case kCmdTextToTable:
        case kCmdTableToText: return 61;
        case kCmdAssignSectionFormat: return 41;
        // ---- sections, headers and footers ----
        case kCmdApplySectionFormat: return kUndoFormatSections;
        case kCmdToggleSameAsPrevious: return kUndoSameAsPrevious;
        // ---- sorting table rows ----
        case kCmdSortTableRows: return kUndoFormatTable;
        // ---- insert commands ----
        case kCmdSetPageNumbering: return kUndoPageNumbers;
        case kCmdInsertEnvelope: return kUndoEnvelope;
        // ---- footnotes and endnotes ----
        case kCmdInsertNote:
        case kCmdConvertNotes: return kUndoNotes;
        // ---- paste, copying fragments, symbols ----
        case kCmdPaste:
        case kCmdCopyOrMoveFragment: return kUndoPaste;
        case kCmdInsertSymbol:
            return 16;  // "insert symbol"
        // ---- fields and bookmarks ----
        case kCmdInsertBookmark:
        case kCmdRemoveBookmark: return kUndoBookmarks;
        case kCmdEditFieldText: return kUndoFieldUpdate;  // the handler names a bookmark's
        case kCmdRemoveTocField:
        case kCmdRemoveFields: return kUndoRemoveFields;
        case kCmdInsertFieldAtCaret:
        case kCmdInsertFieldOfKind: return kUndoInsertField;
        case kCmdSetFieldProps: return kUndoFieldUpdate;
        // ---- field update ----
        case kCmdUpdateFields: return kUndoFieldUpdate;
        // ---- tables of contents ----
        case kCmdGenerateToc: return kUndoTableOfContents;
        // ---- index entries and index generation ----
        case kCmdInsertIndexEntry:
        case kCmdMarkAllIndexEntries:
        case kCmdGenerateIndex: return kUndoIndex;
        // ---- hyperlinks ----
        case kCmdDeactivateHyperlink: return 43;  // "format hyperlinks"
        case kCmdDeactivateSelectedHyperlinks: return 44;
        case kCmdInsertHyperlink:
        case kCmdHyperlinkTextsToAddresses: return 43;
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

// A drop cap is in the text (1) or in the margin (2) and spans 1 to 10
// lines at a distance that is not negative; "keep" values pass.
void CheckDropCapRequest(const TDropCapRequest& r) {
    constexpr uint8_t keep8 = TDropCapRequest::kKeep8;
    if (r.Kind != keep8 && (r.Kind < 1 || r.Kind > 2)) throw EEditRefused("The drop cap kind is not known");
    if (r.Lines != keep8 && (r.Lines < 1 || r.Lines > 10)) throw EEditRefused("A drop cap spans 1 to 10 lines");
    if (r.Distance != TDropCapRequest::kKeep16 && r.Distance < 0)
        throw EEditRefused("The distance of a drop cap from the text is not negative");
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

// ---- fields and bookmarks ----

// A field of the document given by a command argument; anything else is
// refused before it is read.
TField& DocumentField(const TDoc& doc, intptr_t p) {
    auto* field = reinterpret_cast<TField*>(p);
    if (!field || doc.Fields.IndexOf(field) < 0) throw EEditRefused("The field is not in the document");
    return *field;
}

void CheckBookmarkName(std::u16string_view name) {
    if (!IsValidBookmarkName(name)) throw EEditRefused("The bookmark name is not valid");
}

// An instruction or switches: one line of text, no control characters.
void CheckInstructionText(std::u16string_view text) {
    for (const char16_t c : text)
        if (c < 32) throw EEditRefused("A field instruction cannot hold control characters");
}

// New markers go at the caret: inside the paragraph, before its mark,
// never in the paragraph that ends a table row.
void CheckFieldCaret(const TDoc& doc) {
    doc.CheckPos(doc.Caret);
    if (doc.Caret.Offset >= doc.ParLength(doc.Caret.Par) || doc.IsRowEndPar(doc.Caret.Par))
        throw EEditRefused("A field cannot start at the caret");
}

// ---- tables of contents ----

// Levels 1 to 9, a leader of 0 to 3 (255: the paragraphs' own), and texts
// without control characters.
void CheckTocOptions(const TTOC_Options& options) {
    if (options.Levels < 1 || options.Levels > 9) throw EEditRefused("A table of contents has 1 to 9 levels");
    if ((options.RightNumberValue < 0 || options.RightNumberValue > 3) && options.RightNumberValue != 255)
        throw EEditRefused("The tab leader is not known");
    for (const std::u16string* text : {&options.StyleList, &options.Bookmark, &options.Separator})
        CheckInstructionText(*text);
}

// The optional question whether a removed table's bookmarks go too.
constexpr uint8_t kRemoveTocBookmarksMessageId = 12;

// The bookmarks of a table of contents: those its hyperlinks go to (links
// with a bookmark and no address) and those starting at its start.
std::vector<TField*> TocBookmarks(TDoc& doc, const TField& toc) {
    const TDocRange range = doc.FieldRange(toc);
    std::vector<TField*> marks;
    auto add = [&marks](TField* f) {
        if (f && std::find(marks.begin(), marks.end(), f) == marks.end()) marks.push_back(f);
    };
    for (int32_t i = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        TField* f = doc.Fields.Item(i);
        const TDocRange& r = doc.FieldRange(*f);
        if (f->Class == kFieldBookmark && SameDocPos(r.Start, range.Start)) add(f);
        if (f->Class != kFieldInstruction || f->Type != kFieldTypeHyperlink) continue;
        if (CompareDocPos(r.Start, range.Start) < 0 || CompareDocPos(r.Start, range.End) >= 0) continue;
        std::u16string address;
        std::u16string bookmark;
        ParseHyperlinkField(f->Text, address, bookmark);
        if (address.empty() && !bookmark.empty()) add(doc.FieldIndex().FindBookmark(bookmark));
    }
    return marks;
}

// An instruction of the kind: one line whose keyword names the kind.
void CheckInstructionOfKind(std::u16string_view text, uint8_t kind) {
    CheckInstructionText(text);
    const size_t start = text.find_first_not_of(u' ');
    const std::u16string_view rest = start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
    const std::u16string_view keyword = rest.substr(0, rest.find(u' '));
    if (FieldTypeOfKeyword(Utf16ToUtf8(keyword)) != kind) throw EEditRefused("The instruction is of another kind");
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
        case kCmdChangeSectionBreak:
            CheckParIndex(doc, data);
            if (value < 0 || value > 4) throw EEditRefused("The section break kind is not known");
            doc.SetSectionBreakKind(int32_t(data), int32_t(value));
            break;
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
        // moves between cells
        case kCmdNextCellOrNewRow:
            CheckParIndex(doc, data);
            doc.NextCellOrNewRow(int32_t(data));
            break;
        // inserting tables, rows, columns and cells
        case kCmdInsertTable:
            doc.InsertTable(int32_t(std::clamp<intptr_t>(data, INT32_MIN, INT32_MAX)),
                            int32_t(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX)), (flags & 1) != 0,
                            reinterpret_cast<const TList*>(arg));
            break;
        case kCmdInsertRowOrColumnAt: doc.InsertRowOrColumnAt(); break;
        case kCmdInsertRowsAbove:
        case kCmdInsertRowsBelow: doc.InsertRows(code == kCmdInsertRowsAbove); break;
        case kCmdInsertColumnsLeft:
        case kCmdInsertColumnsRight: doc.InsertColumns(code == kCmdInsertColumnsLeft, nullptr, false); break;
        case kCmdInsertCells: doc.InsertCells(data != 0); break;
        // ---- merging, splitting and deleting cells ----
        case kCmdMergeCells: {
            TDoc::TMergeRegion region;
            doc.CheckMergeCells(region);
            if (!region.Ok)
                throw EEditRefused(
                        Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(TDoc::MergeReasonText(region.Reason))}));
            doc.MergeCells();
            break;
        }
        case kCmdSplitCells:
            if (!doc.IsTablePar(doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
            if (data < 1 || data > kMaxRowCells || value < 1 || value > kMaxRowCells)
                throw EEditRefused("A cell splits into 1 to 63 columns and rows");
            TDoc::SplitDimensions() = {int32_t(data), int32_t(value)};
            doc.SplitCells();
            break;
        case kCmdSplitTable:
            if (!doc.IsTablePar(doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
            doc.SplitTable();
            break;
        case kCmdDeleteCells:
            if (!doc.IsTablePar(doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
            if (data < 0 || data > 3) throw EEditRefused("The kind of deletion is not known");
            doc.DeleteCells(int32_t(data));
            break;
        // converting between text and tables, section formats
        case kCmdTextToTable:
            if (data < 1 || data > kMaxRowCells)
                throw EEditRefused("This operation would exceed the maximum number of columns in a table row.");
            if (value < 1) throw EEditRefused("A table has at least one row");
            if (arg < 0 || arg > 0xFFFF) throw EEditRefused("The separator is not known");
            doc.TextToTable(int32_t(data), int32_t(std::min<intptr_t>(value, INT32_MAX)), uint16_t(arg));
            break;
        case kCmdTableToText:
            if (data < 0 || data > 0xFFFF) throw EEditRefused("The separator is not known");
            doc.TableToText(data ? uint16_t(data) : TDoc::TableTextSeparator);
            break;
        // ---- sections, headers and footers ----
        case kCmdApplySectionFormat:
            doc.ApplySectionFormat(reinterpret_cast<const TDocRange*>(data),
                                   Required<TSectionFormat>(arg, "The section format is missing"));
            break;
        case kCmdToggleSameAsPrevious: doc.ToggleSameAsPrevious(); break;
        case kCmdAssignSectionFormat: {
            const int32_t count = doc.Sections.Count;
            if (data < 0 || data >= count || value < 0 || value >= count)
                throw EEditRefused("The section is not in the document");
            doc.AssignSectionFormat(*doc.Sections.Item(int32_t(data)), *doc.Sections.Item(int32_t(value)));
            break;
        }
        // ---- footnotes and endnotes ----
        case kCmdInsertNote: doc.InsertNote(Required<TInsertNote_Options>(data, "The note options are missing")); break;
        // ---- paste, copying fragments, symbols ----
        case kCmdPaste: doc.Paste(Required<TPasteData>(data, "The paste request is missing")); break;
        case kCmdCopyOrMoveFragment: {
            const auto& r = Required<TFragmentRequest>(data, "The fragment request is missing");
            doc.CopyOrMoveFragment(r.Selection, r.Start, r.End, r.Drop, r.Flags);
            break;
        }
        case kCmdInsertSymbol: {
            if (data <= 0 || data > 0xFFFF) throw EEditRefused("The character to insert is not valid");
            const auto* font = reinterpret_cast<const std::u16string*>(arg);
            doc.InsertSymbol(int32_t(data), font ? std::u16string_view(*font) : std::u16string_view());
            break;
        }
        case kCmdConvertNotes: {
            std::vector<TField*> blocks;
            if (data) {
                const auto& list = *reinterpret_cast<const TList*>(data);
                for (int32_t i = 0; i < list.Count; ++i) blocks.push_back(list.ItemAs<TField>(i));
            } else {
                blocks = doc.SelectedNoteTexts();
            }
            if (blocks.empty()) throw EEditRefused("No note is selected");
            doc.ConvertNotes(blocks);
            break;
        }
        // ---- sorting table rows ----
        case kCmdSortTableRows: {
            const std::u16string reason = doc.SortTableRowsBlocker();
            if (!reason.empty()) throw EEditRefused(Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(reason)}));
            doc.SortTableRows();
            break;
        }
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
        // ---- hyperlinks ----
        case kCmdDeactivateHyperlink:
            if (TField* link = doc.FieldAtSelection(nullptr, kFieldTypeHyperlink)) doc.DeactivateHyperlink(*link);
            break;
        case kCmdDeactivateSelectedHyperlinks: doc.DeactivateSelectedHyperlinks(); break;
        case kCmdInsertHyperlink: {
            const auto& instruction = Required<std::u16string>(data, "The hyperlink's instruction is missing");
            CheckHyperlinkInstruction(instruction);
            // The links at the selection make way for the new one.
            const std::vector<TField*> old = SelectedHyperlinks(doc);
            for (size_t k = old.size(); k-- > 0;) doc.RemoveField(old[k]);
            doc.InsertHyperlink(instruction, reinterpret_cast<const std::u16string*>(arg));
            break;
        }
        case kCmdHyperlinkTextsToAddresses: doc.HyperlinkTextsToAddresses(); break;
        // built-in styles, heading levels, locked ranges
        case kCmdLockSelection: doc.LockSelection(reinterpret_cast<const TList*>(data)); break;
        // ---- drop caps ----
        case kCmdSetDropCaps: {
            const auto* request = reinterpret_cast<const TDropCapRequest*>(arg);
            if (request) CheckDropCapRequest(*request);
            doc.SetDropCaps(reinterpret_cast<const TList*>(data), request,
                            reinterpret_cast<const std::u16string*>(value));
            break;
        }
        // ---- fields and bookmarks ----
        case kCmdInsertBookmark: {
            const auto& name = Required<std::u16string>(data, "The bookmark name is missing");
            CheckBookmarkName(name);
            CheckSelectionArg(doc, doc.Selection.get());
            doc.CheckPos(doc.Caret);
            if (TField* old = doc.FieldIndex().FindBookmark(name)) doc.RemoveField(old);
            doc.InsertBookmark(name);
            break;
        }
        case kCmdRemoveBookmark:
            if (TField* bookmark =
                        doc.FieldIndex().FindBookmark(Required<std::u16string>(data, "The bookmark name is missing")))
                doc.RemoveField(bookmark);
            break;
        case kCmdEditFieldText: {
            TField& field = DocumentField(doc, data);
            const auto& text = Required<std::u16string>(arg, "The field's new text is missing");
            if (field.Class == kFieldBookmark) {
                CheckBookmarkName(text);
            } else if (field.Class == kFieldInstruction) {
                CheckInstructionText(text);
            } else {
                throw EEditRefused("Only instruction fields and bookmarks have a text to edit");
            }
            if (value > 0 && value < kUndoKindCount)
                doc.CurrentOperation->Kind = uint8_t(value);
            else if (field.Class == kFieldBookmark)
                doc.CurrentOperation->Kind = kUndoBookmarks;
            if (field.Class == kFieldBookmark)
                if (TField* old = doc.FieldIndex().FindBookmark(text); old && old != &field) doc.RemoveField(old);
            doc.EditFieldText(field, text);
            break;
        }
        case kCmdRemoveTocField: {
            doc.CollectSelectionFields(kFieldTypeToc);
            if (doc.FieldIndex().Selection.Tocs.Count == 0) break;
            TField& toc = *doc.FieldIndex().Selection.Tocs.ItemAs<TField>(0);
            const std::vector<TField*> marks = TocBookmarks(doc, toc);
            doc.RemoveTocField(toc);
            if (marks.empty() ||
                ShowOptionalMsgFmt("Vellumix is removing a Table of Contents.\r\rWould you like the corresponding "
                                   "bookmarks to be removed too?",
                                   u"", kMsgConfirmation, kRemoveTocBookmarksMessageId) != kResultYes)
                break;
            for (TField* mark : marks) doc.RemoveField(mark);
            break;
        }
        case kCmdInsertFieldAtCaret: {
            auto* given = reinterpret_cast<TField*>(data);
            if (!given) throw EEditRefused("The field to insert is missing");
            // A field of the document stays the document's.
            if (doc.Fields.IndexOf(given) >= 0) throw EEditRefused("The field is in the document already");
            std::unique_ptr<TField> field(given);
            if (field->Class == kFieldBookmark) {
                CheckBookmarkName(field->Text);
                if (doc.BookmarkExists(field->Text)) throw EEditRefused("A bookmark of that name exists");
            } else if (field->Class == kFieldInstruction) {
                if (!IsInsertableFieldKind(field->Type)) throw EEditRefused("The field kind is not known");
                CheckInstructionText(field->Text);
            } else {
                throw EEditRefused("Only instruction fields and bookmarks are inserted at the caret");
            }
            CheckFieldCaret(doc);
            doc.InsertFieldAtCaret(std::move(field));
            break;
        }
        case kCmdInsertFieldOfKind: {
            if (data < 0 || data > 255 || !IsInsertableFieldKind(uint8_t(data)))
                throw EEditRefused("The field kind is not known");
            const auto* switches = reinterpret_cast<const std::u16string*>(arg);
            if (switches) CheckInstructionText(*switches);
            CheckFieldCaret(doc);
            TField* field = doc.InsertFieldOfKind(uint8_t(data), switches ? *switches : std::u16string());
            doc.UpdateFields(nullptr, doc.FieldRange(*field), TFieldKindSet{int32_t(data)});
            const TDocPos end = doc.FieldRange(*field).End;
            doc.Caret = TDocPos{end.Par, end.Offset, 0, 0};
            doc.CurrentPostActions().Caret = doc.Caret;
            if (auto* out = reinterpret_cast<TField**>(value)) *out = field;
            break;
        }
        case kCmdRemoveFields: {
            const auto& fields = Required<TList>(data, "The fields to remove are missing");
            // Fields that are not the document's are skipped.
            for (int32_t i = fields.Count - 1; i >= 0; --i) doc.RemoveField(fields.ItemAs<TField>(i));
            break;
        }
        case kCmdSetFieldProps: {
            const auto& changes =
                    Required<std::vector<TFieldPropsChange>>(data, "The changes of the fields are missing");
            for (const TFieldPropsChange& change : changes) {
                const TField& field = DocumentField(doc, reinterpret_cast<intptr_t>(change.Field));
                if (field.Class != kFieldInstruction) throw EEditRefused("Only instruction fields have a kind");
                if (!IsInsertableFieldKind(change.Kind)) throw EEditRefused("The field kind is not known");
                CheckInstructionText(change.Switches);
            }
            doc.SetFieldProps(changes);
            break;
        }
        // ---- field update ----
        case kCmdUpdateFields: {
            const auto* kinds = reinterpret_cast<const TFieldKindSet*>(data);
            const auto* given = reinterpret_cast<const TCompoundFragment*>(arg);
            TPooledFragment ranges(AcquireFragment());
            if (given && !IsEmptyFragment(given)) {
                ranges->Assign(*given);
            } else if (doc.HasSelection()) {
                ranges->Assign(*doc.Selection);
            } else {
                // The body and the notes.
                const int32_t last = std::clamp(doc.StoryFirstPar(kStoryHeaderFooter), 1, doc.Pars.Count) - 1;
                ranges->SetRange(0, 0, last, doc.Par(last)->Length);
            }
            for (const TDocRange& r : ranges->Ranges()) doc.CheckRange(r, false);
            doc.UpdateFields(ranges.get(), *ranges->GetRange(0), kinds ? *kinds : AutomaticFieldKinds());
            break;
        }
        // ---- tables of contents ----
        case kCmdGenerateToc: {
            const auto& options = Required<TTOC_Options>(data, "The table of contents options are missing");
            CheckTocOptions(options);
            doc.GenerateToc(options);
            // The page numbers of the new entries, in the same step.
            doc.UpdateTocPageReferences();
            break;
        }
        // ---- index entries and index generation ----
        case kCmdInsertIndexEntry: {
            const auto& instruction = Required<std::u16string>(data, "The index entry's instruction is missing");
            CheckInstructionOfKind(instruction, kFieldTypeIndexEntry);
            CheckSelectionArg(doc, doc.Selection.get());
            doc.CheckPos(doc.Caret);
            doc.InsertIndexEntry(instruction);
            break;
        }
        case kCmdMarkAllIndexEntries: {
            const auto& texts = Required<std::vector<std::u16string>>(data, "The texts to mark are missing");
            const auto& instructions =
                    Required<std::vector<std::u16string>>(arg, "The index entries' instructions are missing");
            if (texts.size() != instructions.size()) throw EEditRefused("Each text to mark needs its instruction");
            for (const std::u16string& instruction : instructions)
                CheckInstructionOfKind(instruction, kFieldTypeIndexEntry);
            doc.MarkAllIndexEntries(texts, instructions);
            break;
        }
        case kCmdGenerateIndex: {
            const auto& instruction = Required<std::u16string>(data, "The index instruction is missing");
            CheckInstructionOfKind(instruction, kFieldTypeIndex);
            CheckSelectionArg(doc, doc.Selection.get());
            doc.CheckPos(doc.Caret);
            doc.GenerateIndexCommand(instruction);
            break;
        }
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
        // ---- insert commands ----
        case kCmdSetPageNumbering:
            // The page-number fields of the sections follow the new numbering.
            if (doc.SetPageNumbering(Required<TPageNumbering>(data, "The page numbering is missing")))
                doc.UpdateFields(nullptr, PageNumberingRange(doc), TFieldKindSet{kFieldTypePage, kFieldTypePageRef});
            break;
        case kCmdInsertEnvelope: {
            const auto& address = Required<std::u16string>(data, "The delivery address is missing");
            if (address.empty()) throw EEditRefused("The delivery address is missing");
            const auto* sender = reinterpret_cast<const std::u16string*>(value);
            doc.StateFlags[kStateRecordEditPositions] = 1;
            doc.InsertEnvelope(address, sender ? *sender : std::u16string(), arg != 0);
            break;
        }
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
        // ---- drop caps ----
        case kCmdSetDropCaps: return true;
        // ---- fields and bookmarks ----
        case kCmdInsertBookmark:
        case kCmdRemoveBookmark:
        case kCmdEditFieldText:
        case kCmdRemoveTocField:
        case kCmdInsertFieldAtCaret:
        case kCmdInsertFieldOfKind:
        case kCmdRemoveFields:
        case kCmdSetFieldProps:
        // ---- field update ----
        case kCmdUpdateFields: return true;
        // ---- tables of contents ----
        case kCmdGenerateToc: return true;
        // ---- index entries and index generation ----
        case kCmdInsertIndexEntry:
        case kCmdMarkAllIndexEntries:
        case kCmdGenerateIndex: return true;
        // ---- tables ----
        case kCmdFormatRows:
        case kCmdDistributeRowsEvenly:
        case kCmdDistributeColumnsEvenly:
        case kCmdTableFixUp: return true;
        // moves between cells
        case kCmdNextCellOrNewRow: return true;
        // inserting tables, rows, columns and cells
        case kCmdInsertTable:
        case kCmdInsertRowOrColumnAt:
        case kCmdInsertRowsAbove:
        case kCmdInsertRowsBelow:
        case kCmdInsertColumnsLeft:
        case kCmdInsertColumnsRight:
        case kCmdInsertCells: return true;
        // ---- merging, splitting and deleting cells ----
        case kCmdMergeCells:
        case kCmdSplitCells:
        case kCmdSplitTable:
        case kCmdDeleteCells: return true;
        // converting between text and tables, section formats
        case kCmdTextToTable:
        case kCmdTableToText:
        case kCmdAssignSectionFormat: return true;
        // ---- footnotes and endnotes ----
        case kCmdInsertNote:
        case kCmdConvertNotes: return true;
        // ---- paste, copying fragments, symbols ----
        case kCmdPaste:
        case kCmdCopyOrMoveFragment:
        case kCmdInsertSymbol: return true;
        // ---- sections, headers and footers ----
        case kCmdApplySectionFormat:
        case kCmdToggleSameAsPrevious: return true;
        // ---- sorting table rows ----
        case kCmdSortTableRows: return true;
        // ---- hyperlinks ----
        case kCmdDeactivateHyperlink:
        case kCmdDeactivateSelectedHyperlinks:
        case kCmdInsertHyperlink:
        case kCmdHyperlinkTextsToAddresses: return true;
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
        // ---- insert commands ----
        case kCmdSetPageNumbering:
        case kCmdInsertEnvelope: return true;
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
