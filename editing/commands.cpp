// The document commands: one handler for each command code of
// TDoc::Perform. Each checks its arguments before it changes anything and
// then runs the editing operation inside the one operation Perform opened.

#include "editing/commands.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "document/bookmark_names.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/field_update.h"
#include "document/formatting.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/bookmarks.h"
#include "editing/drop_caps.h"
#include "editing/field_operations.h"
#include "editing/formatting_steps.h"
#include "editing/hyperlinks.h"
#include "editing/index_generation.h"
#include "editing/insert_commands.h"
#include "editing/list_commands.h"
#include "editing/note_operations.h"
#include "editing/paragraph_commands.h"
#include "editing/paste.h"
#include "editing/section_operations.h"
#include "editing/shape_operations.h"
#include "editing/style_commands.h"
#include "editing/table_cells.h"
#include "editing/table_convert.h"
#include "editing/table_editing.h"
#include "editing/table_insert.h"
#include "editing/table_moves.h"
#include "editing/table_of_contents.h"
#include "editing/table_sort.h"
#include "editing/typing.h"
#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// The undo kind "format bookmarks", which an edited bookmark name takes.
constexpr uint8_t kUndoBookmarks = 42;

// A drop cap is in the text (1) or in the margin (2) and spans 1 to 10
// lines at a distance that is not negative; "keep" values pass.
void CheckDropCapRequest(const TDropCapRequest& r) {
    // The keep value is compared before the range is looked at, so a request can change one
    // property and leave the others as they are. Lines of 1 and 10 pass, 0 and 11 are refused. The
    // first property that fails ends the check with its own message.
    constexpr uint8_t keep8 = TDropCapRequest::kKeep8;
    if (r.Kind != keep8 && (r.Kind < 1 || r.Kind > 2)) throw EEditRefused("The drop cap kind is not known");
    if (r.Lines != keep8 && (r.Lines < 1 || r.Lines > 10)) throw EEditRefused("A drop cap spans 1 to 10 lines");
    if (r.Distance != TDropCapRequest::kKeep16 && r.Distance < 0)
        throw EEditRefused("The distance of a drop cap from the text is not negative");
}

// Turns a command argument into a reference to the object it points to. Null is refused with the
// text in what; beyond that the cast takes the argument at its word, so the type written at the
// call has to be the one the sender of that command passes. The reference stays valid only as long
// as the sender's object lives.
template <typename T>
const T& Required(intptr_t p, const char* what) {
    if (!p) throw EEditRefused(what);
    return *reinterpret_cast<const T*>(p);
}

// A negative size gives an empty span. Without the clamp a Size of -1 would turn into the largest
// size_t and the span would run far past the data. The span borrows the block and copies nothing.
std::span<const uint8_t> TextBytes(const TMemory& m) { return {m.Data, size_t(std::max(m.Size, 0))}; }

// Takes the index at full pointer width, before the callers narrow it to int32_t. In a 64-bit
// program 0x100000000 is therefore refused here, where narrowing first would have made it
// paragraph 0. With 5 paragraphs, 0 to 4 pass.
void CheckParIndex(const TDoc& doc, intptr_t i) {
    if (i < 0 || i >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
}

// The optional question whether to select paragraphs of identical text.
constexpr uint8_t kDuplicateParagraphsMessageId = 36;

// After sorting: neighbouring paragraphs of first..last with the same text
// are offered for selection; on Yes the second of each pair is selected.
void OfferDuplicateSelection(TDoc& doc, int32_t first, int32_t last) {
    // Comparing neighbours is enough, because sorting has brought equal texts together. If
    // paragraphs 4, 5 and 6 are the same, the pairs 4/5 and 5/6 put 5 and 6 in the list, and 4
    // stays out as the one to keep.
    std::vector<int32_t> seconds;
    for (int32_t p = first; p < last; ++p) {
        // A pair is passed over when either of its paragraphs ends a table row, so such a
        // paragraph is neither compared nor offered for selection.
        if (IsRowEndPar(doc, p) || IsRowEndPar(doc, p + 1)) continue;
        TDocRange a = ParRange(doc, p);
        TDocRange b = ParRange(doc, p + 1);
        // The ranges are local copies. Taking one position off each end leaves what closes the
        // paragraph out of the comparison, and the full ranges are asked for again below when the
        // selection is built.
        --a.End.Offset;
        --b.End.Offset;
        if (TextBetween(doc, a, 0) == TextBetween(doc, b, 0)) seconds.push_back(p + 1);
    }
    if (seconds.empty()) return;
    // By now the sort is done, so any answer but Yes leaves the sorted text and the selection
    // untouched. The question does not come up when no pair was found.
    if (ShowOptionalMsgFmt("The current selection includes several paragraphs with identical text. Would you "
                           "like Vellumix to select all the duplicate items?",
                           u"", kMsgConfirmation, kDuplicateParagraphsMessageId) != kResultYes)
        return;
    TCompoundFragment& selection = *doc.CurrentPostActions().Selection;
    // A cleared fragment still has its range 0. That slot takes the first duplicate and the others
    // are added behind it, which is why the loop below starts at 1. Adding the first one as well
    // would leave range 0 standing as an extra entry. The result goes to the operation's post
    // actions, not straight into doc.Selection.
    selection.Clear();
    *selection.GetRange(0) = ParRange(doc, seconds[0]);
    for (size_t k = 1; k < seconds.size(); ++k) selection.Add(ParRange(doc, seconds[k]));
}

// A list argument: one of the document's list definitions.
TAutoList& DocList(const TDoc& doc, intptr_t p) {
    auto* list = reinterpret_cast<TAutoList*>(p);
    // The pointer is looked up among the document's lists before a caller gets to use it as a
    // list. Null, and a definition belonging to another document, end in the same refusal.
    if (!list || !doc.AutoLists.Contains(list)) throw EEditRefused("The list does not belong to the document");
    return *list;
}

// The selection argument of a command: none means the document's.
const TCompoundFragment* SelectionArg(intptr_t p) { return reinterpret_cast<const TCompoundFragment*>(p); }

// A range argument, checked against the document.
const TDocRange* RangeArg(const TDoc& doc, intptr_t p) {
    // Null comes back as null without a check; what a missing range means is left to the operation
    // that receives it.
    const auto* range = reinterpret_cast<const TDocRange*>(p);
    if (range) doc.CheckRange(*range, false);
    return range;
}

void CheckSelectionArg(const TDoc& doc, const TCompoundFragment* selection) {
    // No selection is a valid argument and passes. Otherwise the ranges are checked one after
    // another, so a single range outside the document refuses the whole command before the handler
    // has changed anything.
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
    // Codes 0 to 31 are refused, which takes in the tab (9), line feed (10) and carriage return
    // (13); the space (32) is the first code that passes. An empty text passes too, so a caller
    // that needs content has to test for it separately.
    for (const char16_t c : text)
        if (c < 32) throw EEditRefused("A field instruction cannot hold control characters");
}

// New markers go at the caret: inside the paragraph, before its mark,
// never in the paragraph that ends a table row.
void CheckFieldCaret(const TDoc& doc) {
    // The position is checked first because the next line uses its paragraph index to ask for the
    // length. In a paragraph whose ParLength is 5 the offsets 0 to 4 are accepted and 5 is
    // refused.
    doc.CheckPos(doc.Caret);
    if (doc.Caret.Offset >= doc.ParLength(doc.Caret.Par) || IsRowEndPar(doc, doc.Caret.Par))
        throw EEditRefused("A field cannot start at the caret");
}

// ---- tables of contents ----

// Levels 1 to 9, a leader of 0 to 3 (255: the paragraphs' own), and texts
// without control characters.
void CheckTocOptions(const TTOC_Options& options) {
    if (options.Levels < 1 || options.Levels > 9) throw EEditRefused("A table of contents has 1 to 9 levels");
    // The value 255 lies outside 0 to 3 and has to be let through by name: 3 and 255 pass, 4 and
    // 254 do not.
    if ((options.RightNumberValue < 0 || options.RightNumberValue > 3) && options.RightNumberValue != 255)
        throw EEditRefused("The tab leader is not known");
    // The loop runs over pointers so that the three strings are not copied into the list. Each may
    // be empty.
    for (const std::u16string* text : {&options.StyleList, &options.Bookmark, &options.Separator})
        CheckInstructionText(*text);
}

// The optional question whether a removed table's bookmarks go too.
constexpr uint8_t kRemoveTocBookmarksMessageId = 12;

// The bookmarks of a table of contents: those its hyperlinks go to (links
// with a bookmark and no address) and those starting at its start.
std::vector<TField*> TocBookmarks(TDoc& doc, const TField& toc) {
    // Kept as a copy, since the loop below asks for the ranges of many other fields while it
    // compares them with this one.
    const TDocRange range = doc.FieldRange(toc);
    std::vector<TField*> marks;
    // Drops null, which a link to a bookmark that no longer exists produces, and drops repeats.
    // Several entries can go to one bookmark, and the caller hands each collected mark to
    // RemoveField, so a mark must be in the list once.
    auto add = [&marks](TField* f) {
        if (f && std::find(marks.begin(), marks.end(), f) == marks.end()) marks.push_back(f);
    };
    // Only the fields the index covers are visited, and it is the index that is asked for their
    // ranges and for the bookmarks by name.
    for (int32_t i = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        TField* f = doc.Fields.Item(i);
        const TDocRange& r = doc.FieldRange(*f);
        // This test stands apart from the hyperlink test below: a bookmark can belong to the table
        // by its position alone, even when no entry links to it.
        if (f->Class == kFieldBookmark && SameDocPos(r.Start, range.Start)) add(f);
        if (f->Class != kFieldInstruction || f->Type != kFieldTypeHyperlink) continue;
        // The span is half-open. A link that starts exactly where the table starts counts as one
        // of its entries; one that starts at the table's end belongs to the text behind it.
        if (CompareDocPos(r.Start, range.Start) < 0 || CompareDocPos(r.Start, range.End) >= 0) continue;
        std::u16string address;
        std::u16string bookmark;
        ParseHyperlinkField(f->Text, address, bookmark);
        // A link with an address leads out of the document, so its bookmark is not one of the
        // table's even if a bookmark of that name exists here.
        if (address.empty() && !bookmark.empty()) add(doc.FieldIndex().FindBookmark(bookmark));
    }
    return marks;
}

// An instruction of the kind: one line whose keyword names the kind.
void CheckInstructionOfKind(std::u16string_view text, uint8_t kind) {
    CheckInstructionText(text);
    // Leading spaces are skipped and the keyword runs to the next space: from "  ABC def" it is
    // "ABC". A text without a further space is the keyword as a whole. For an empty or blank text
    // the search gives npos, which substr would answer with an exception, so an empty view is used
    // and the keyword is empty.
    const size_t start = text.find_first_not_of(u' ');
    const std::u16string_view rest = start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
    const std::u16string_view keyword = rest.substr(0, rest.find(u' '));
    if (FieldTypeOfKeyword(Utf16ToUtf8(keyword)) != kind) throw EEditRefused("The instruction is of another kind");
}

// ---- character and paragraph formatting ----
bool RunFormatParagraph(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    // arg holds the format and must be there; data is the selection and value a range, and both
    // may be null. The format and the selection are checked first, and the range while the call's
    // arguments are made, so a refusal comes before FormatParagraphs starts.
    const auto& format = Required<TParFormat>(arg, "The paragraph format is missing");
    CheckSelectionArg(doc, SelectionArg(data));
    doc.FormatParagraphs(SelectionArg(data), RangeArg(doc, value), format);
    return false;
}

// Takes its arguments in the same places as the paragraph format, with a TCharFormat in arg. In
// addition the command's flags go through to FormatFont unchanged.
bool RunFormatFont(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    const auto& format = Required<TCharFormat>(arg, "The character format is missing");
    CheckSelectionArg(doc, SelectionArg(data));
    doc.FormatFont(SelectionArg(data), RangeArg(doc, value), format, flags);
    return false;
}

bool RunStepFontSize(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    // data names the character attribute and value the amount of the step. Only these three
    // attributes are accepted here.
    if (data != kCharSize && data != kCharSpacing && data != kCharVerticalOffset)
        throw EEditRefused("Only the size, spacing and offset of characters go by steps");
    // The amount is clamped, not cut: in a 64-bit program a value of 0x100000001 becomes
    // INT32_MAX, where a plain cast would have made it 1.
    StepCharAttribute(doc, nullptr, int32_t(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX)), int32_t(data));
    return false;
}

bool RunFormatBrush(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    ApplyFormatBrush(doc);
    return false;
}

bool RunShrinkPageCount(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                        intptr_t /*value*/) {
    // The one handler whose result varies: it returns true when ShrinkPageCount returned false.
    // The others return false whenever they do not throw, so keep the negation when changing this
    // line.
    return !ShrinkPageCount(doc);
}

bool RunFormatTabs(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    // The tab stop in data must lie in 1 to 31680; 0 and 31681 are refused, so the narrowing to
    // int32_t below loses nothing.
    if (data <= 0 || data > 31680) throw EEditRefused("The default tab stop is out of range");
    // value is either the mark for no tab table or an index into the tab manager's tables. With 3
    // tables the indexes 0 to 2 pass.
    if (value != TFormatTabsOperation::kNoTabTable && (value < 0 || value >= TabManager().Count()))
        throw EEditRefused("The tab stops are not known");
    FormatTabs(doc, int32_t(data), int32_t(value));
    return false;
}

bool RunResetFormat(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    CheckSelectionArg(doc, SelectionArg(data));
    // Without arg the operation is entered under undo kind 5; with it the kind it already has
    // stays. The kind is set before the reset runs. Only whether arg is zero matters, and it is
    // passed on as 0 or 1.
    if (!arg) doc.CurrentOperation->Kind = 5;
    ResetToStyleFormat(doc, SelectionArg(data), RangeArg(doc, value), int32_t(arg != 0));
    return false;
}

bool RunStepParagraphAttr(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    // The test relies on the order of the step constants: those from kStepLeftIndent to
    // kStepDemoteListItem are accepted, and those from kStepPromoteListItem on also change the
    // undo kind to 57. A new constant has to be placed with both limits in mind.
    if (arg < kStepLeftIndent || arg > kStepDemoteListItem)
        throw EEditRefused("The paragraph property cannot be stepped");
    if (arg >= kStepPromoteListItem) doc.CurrentOperation->Kind = 57;
    // The amount in data is limited to 31680 in either direction, so 40000 steps by 31680 and
    // -40000 by -31680. No selection is passed; the optional range in value is checked as the call
    // is made.
    StepParagraphProperty(doc, nullptr, RangeArg(doc, value), int32_t(std::clamp<intptr_t>(data, -31680, 31680)),
                          int32_t(arg));
    return false;
}

bool RunInsertTextAtCaret(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    const auto& content = Required<TMemory>(data, "There is no content to insert");
    // Set before the edit begins and not taken back here. The handlers that insert, type, delete
    // and replace text and the one for envelopes set the same flag, so a new command that changes
    // text should be compared with them.
    doc.StateFlags[kStateRecordEditPositions] = 1;
    const TDocPos caret = doc.Caret;
    doc.CheckPos(caret);
    // The typing format is brought up to date for the caret before any content goes in, and only
    // after CheckPos has accepted the position. Changing the order would ask for a format at an
    // unchecked place.
    doc.UpdateTypingFormat(caret, false);
    InsertContentAtCaret(doc, content, int32_t(value), uint8_t(arg));
    return false;
}

// Follows the same order as inserting content: missing text is refused, the caret is checked, the
// typing format is updated, and only then is the text entered. The block is passed as plain bytes,
// so one with a size of zero or less types an empty text.
bool RunTypeText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    const auto& text = Required<TMemory>(data, "There is no text to type");
    doc.StateFlags[kStateRecordEditPositions] = 1;
    const TDocPos caret = doc.Caret;
    doc.CheckPos(caret);
    doc.UpdateTypingFormat(caret, false);
    TypeText(doc, TextBytes(text), int32_t(value));
    return false;
}

// Comes in two forms. With data, the ranges of that fragment are deleted and the other arguments
// are ignored. Without it, value points to the start and arg to the end of a single range, and
// both must be there. flags go through in either form.
bool RunDeleteText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    doc.StateFlags[kStateRecordEditPositions] = 1;
    // The flag belongs to a local object, so it covers the deletion in either form and ends with
    // the handler, also when an exception leaves it.
    TStateFlag deleting(doc, kStateDeleteCommand);
    if (data) {
        DeleteRanges(doc, *reinterpret_cast<const TCompoundFragment*>(data), flags);
        return false;
    }
    const auto& start = Required<TDocPos>(value, "The range to delete is missing");
    const auto& end = Required<TDocPos>(arg, "The range to delete is missing");
    DeleteRange(doc, start, flags, end);
    return false;
}

// Here data is the start, value the end and arg the new text, which differs from deletion, where
// value is the start and arg the end. The three are tested before the state flag is set, so a
// refused request leaves the flags alone.
bool RunReplaceText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    const auto& start = Required<TDocPos>(data, "The range to replace is missing");
    const auto& end = Required<TDocPos>(value, "The range to replace is missing");
    const auto& text = Required<TMemory>(arg, "There is no text to put in");
    doc.StateFlags[kStateRecordEditPositions] = 1;
    ReplaceWithText(doc, start, end, flags, TextBytes(text));
    return false;
}

// ---- paragraph and text commands ----
bool RunJoinParagraphs(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t value) {
    // Both paragraph indexes are tested before either is narrowed. Splitting and sorting below
    // take their first and last paragraph in the same two arguments.
    CheckParIndex(doc, data);
    CheckParIndex(doc, value);
    JoinParagraphs(doc, int32_t(data), int32_t(value));
    return false;
}

bool RunSplitParagraphs(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                        intptr_t value) {
    CheckParIndex(doc, data);
    CheckParIndex(doc, value);
    SplitParagraphs(doc, int32_t(data), int32_t(value));
    return false;
}

bool RunSortParagraphs(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    CheckParIndex(doc, data);
    CheckParIndex(doc, value);
    // The offer to select duplicates comes only when SortParagraphs returns true. It uses the same
    // first and last index, now over the new order. arg is reduced to 0 or 1.
    if (SortParagraphs(doc, int32_t(data), int32_t(value), arg ? 1 : 0))
        OfferDuplicateSelection(doc, int32_t(data), int32_t(value));
    return false;
}

bool RunMoveParagraphs(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t /*value*/) {
    MoveParagraphs(doc, int32_t(data));
    return false;
}

bool RunChangeCase(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    // The case kinds form one unbroken run of constants, and the undo kind is found by adding 28:
    // kind n is entered under 28 + n. A kind added to the run therefore needs its undo kind at the
    // matching place. The range test also keeps the narrowing to uint8_t from meeting an arbitrary
    // value.
    if (arg < kCaseKeyboardLayout || arg > kCaseHeading) throw EEditRefused("The case kind is not known");
    doc.PendingUndoKind = uint8_t(28 + arg);
    ChangeCase(doc, nullptr, reinterpret_cast<const TDocRange*>(value), reinterpret_cast<const TLayoutRequest*>(data),
               flags, int32_t(arg));
    return false;
}

bool RunFormatPicture(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                      intptr_t /*value*/) {
    ReducePictureQuality(doc, int32_t(data));
    return false;
}

bool RunChangeDefaultLanguage(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                              intptr_t /*value*/) {
    doc.ChangeDefaultLanguage(int32_t(data));
    return false;
}

bool RunChangeSectionBreak(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                           intptr_t value) {
    CheckParIndex(doc, data);
    // The paragraph in data has been checked by now; value must be one of the five kinds 0 to 4.
    if (value < 0 || value > 4) throw EEditRefused("The section break kind is not known");
    SetSectionBreakKind(doc, int32_t(data), int32_t(value));
    return false;
}

bool RunHyphenationOptions(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                           intptr_t /*value*/) {
    const auto& options = Required<THyphOptions>(data, "The hyphenation options are missing");
    // The new options are compared with the present ones field by field, and equal options start
    // no operation. A field added to THyphOptions has to join this comparison, or a change to it
    // alone would be dropped without a word.
    const THyphOptions& now = doc.HyphOptions;
    if (options.Auto != now.Auto || options.Capitals != now.Capitals || options.Zone != now.Zone ||
        options.Limit != now.Limit)
        TSubOperation::Do(std::make_unique<TChangeHyphOptionsOperation>(doc, options));
    return false;
}

bool RunDocumentProperties(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                           intptr_t /*value*/) {
    // In contrast to the hyphenation options there is no comparison with the present values: the
    // operation is carried out even when the properties are the same.
    TSubOperation::Do(std::make_unique<TChangeDocPropsOperation>(
            doc, Required<TDocProps>(data, "The document properties are missing")));
    return false;
}

bool RunSetNoteSeparator(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                         intptr_t /*value*/) {
    // The comparison is made on the low 8 bits, the same value that would be stored. Setting the
    // separator the document already has starts no operation.
    if (uint8_t(data) != doc.NoteSeparator)
        TSubOperation::Do(std::make_unique<TNoteSeparatorOperation>(doc, uint8_t(data)));
    return false;
}

bool RunFormatShapes(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    // value decides what arg is. For a move or an anchor it points to one TShapeAnchorMove, for
    // properties to a vector of TShapeProps, and for the remaining kinds it is a plain number. A
    // missing object is refused, while the number may be zero.
    const auto& shapes = Required<std::vector<TShape*>>(data, "There are no shapes to format");
    if (value == kFormatShapesMove || value == kFormatShapesAnchor)
        MoveShapes(doc, shapes, Required<TShapeAnchorMove>(arg, "The new anchor is missing"));
    else if (value == kFormatShapesProps)
        FormatShapes(doc, shapes, int32_t(value),
                     &Required<std::vector<TShapeProps>>(arg, "The shapes' properties are missing"), 0);
    else
        FormatShapes(doc, shapes, int32_t(value), nullptr, int32_t(arg));
    return false;
}

// ---- tables ----
bool RunFormatRows(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t /*arg*/, intptr_t /*value*/) {
    const auto& request = Required<TFormatRowsParams>(data, "The row formats are missing");
    // Bit 0 of flags turns the normalizing on: flags of 1 or 3 do, 0 or 2 do not. The flag is held
    // by a local object because FormatRows takes only the request, and it has to be in force while
    // FormatRows runs.
    TStateFlag normalize(doc, kStateNormalizeAfterRowFormat, (flags & 1) != 0);
    doc.FormatRows(request);
    return false;
}

bool RunDistributeRowsEvenly(TDoc& doc, uint8_t code, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                             intptr_t /*value*/) {
    // Serves both the rows and the columns command, told apart by code. The blocker that belongs
    // to the command gives the reason why it cannot run, or an empty text when it can, so the
    // document is touched only after that answer.
    const std::u16string reason =
            code == kCmdDistributeRowsEvenly ? DistributeRowsBlocker(doc) : DistributeColumnsBlocker(doc);
    // The reason is put into the general text for an unavailable command. It is converted because
    // the reason is UTF-16 and Format is given UTF-8.
    if (!reason.empty()) throw EEditRefused(Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(reason)}));
    if (code == kCmdDistributeRowsEvenly)
        DistributeRowsEvenly(doc);
    else
        DistributeColumnsEvenly(doc);
    return false;
}

bool RunTableFixUp(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                   intptr_t /*value*/) {
    CheckParIndex(doc, data);
    AlignRowsToRowAbove(doc, int32_t(data));
    return false;
}

// moves between cells
bool RunNextCellOrNewRow(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                         intptr_t /*value*/) {
    CheckParIndex(doc, data);
    NextCellOrNewRow(doc, int32_t(data));
    return false;
}

// inserting tables, rows, columns and cells
bool RunInsertTable(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
    // The two numbers are clamped to 32 bits, so a value too large turns into the nearest limit
    // and does not wrap round to a small one. Bit 0 of flags is passed as a bool, and arg may be
    // null.
    InsertTable(doc, int32_t(std::clamp<intptr_t>(data, INT32_MIN, INT32_MAX)),
                int32_t(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX)), (flags & 1) != 0,
                reinterpret_cast<const TList*>(arg));
    return false;
}

bool RunInsertRowOrColumnAt(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                            intptr_t /*value*/) {
    InsertRowOrColumnAt(doc);
    return false;
}

bool RunInsertRowsAbove(TDoc& doc, uint8_t code, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                        intptr_t /*value*/) {
    // Installed for rows above and rows below. The code is compared with the first of them, so any
    // other code that were given this handler would insert below.
    InsertRows(doc, code == kCmdInsertRowsAbove);
    return false;
}

bool RunInsertColumnsLeft(TDoc& doc, uint8_t code, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                          intptr_t /*value*/) {
    // Works like the rows handler: installed for columns left and right, with any code but the
    // left one going to the right.
    InsertColumns(doc, code == kCmdInsertColumnsLeft, nullptr, false);
    return false;
}

bool RunInsertCells(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    InsertCells(doc, data != 0);
    return false;
}

// ---- merging, splitting and deleting cells ----
bool RunMergeCells(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                   intptr_t /*value*/) {
    // CheckMergeCells fills the region, and its Ok and Reason are used only for the refusal.
    // MergeCells is given just the document, so nothing may change the selection or the table
    // between the check and the merge.
    TMergeRegion region;
    CheckMergeCells(doc, region);
    if (!region.Ok)
        throw EEditRefused(Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(MergeReasonText(region.Reason))}));
    MergeCells(doc);
    return false;
}

bool RunSplitCells(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    // It is the paragraph where the selection starts that has to be in a table. Splitting a table
    // and deleting cells use the same test before they go on.
    if (!IsTablePar(doc, doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
    if (data < 1 || data > kMaxRowCells || value < 1 || value > kMaxRowCells)
        throw EEditRefused("A cell splits into 1 to 63 columns and rows");
    // The two numbers reach SplitCells through the shared value that SplitDimensions returns by
    // reference, since the call itself takes only the document. They have to be stored before the
    // call, and what an earlier split left there is overwritten.
    SplitDimensions() = {int32_t(data), int32_t(value)};
    SplitCells(doc);
    return false;
}

bool RunSplitTable(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                   intptr_t /*value*/) {
    if (!IsTablePar(doc, doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
    SplitTable(doc);
    return false;
}

bool RunDeleteCells(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    if (!IsTablePar(doc, doc.SelStartPos().Par)) throw EEditRefused("The selection is not in a table");
    // The kind must be 0 to 3 and goes to DeleteCells as it is.
    if (data < 0 || data > 3) throw EEditRefused("The kind of deletion is not known");
    DeleteCells(doc, int32_t(data));
    return false;
}

// converting between text and tables, section formats
bool RunTextToTable(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    // data is the number of columns, from 1 to the most cells a row can have. value, the number of
    // rows, must be at least 1 and is cut to INT32_MAX when larger. arg is the separator as one
    // 16-bit unit, so 0xFFFF passes and 0x10000 is refused.
    if (data < 1 || data > kMaxRowCells)
        throw EEditRefused("This operation would exceed the maximum number of columns in a table row.");
    if (value < 1) throw EEditRefused("A table has at least one row");
    if (arg < 0 || arg > 0xFFFF) throw EEditRefused("The separator is not known");
    TextToTable(doc, int32_t(data), int32_t(std::min<intptr_t>(value, INT32_MAX)), uint16_t(arg));
    return false;
}

bool RunTableToText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    if (data < 0 || data > 0xFFFF) throw EEditRefused("The separator is not known");
    // A separator of 0 stands for the default in TableTextSeparator. Converting text to a table
    // has no such rule: there a 0 is passed on as 0.
    TableToText(doc, data ? uint16_t(data) : TableTextSeparator);
    return false;
}

// ---- sections, headers and footers ----
bool RunApplySectionFormat(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg,
                           intptr_t /*value*/) {
    // The format in arg must be there; the range in data may be null and is handed on as it came.
    ApplySectionFormat(doc, reinterpret_cast<const TDocRange*>(data),
                       Required<TSectionFormat>(arg, "The section format is missing"));
    return false;
}

bool RunToggleSameAsPrevious(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                             intptr_t /*value*/) {
    ToggleSameAsPrevious(doc);
    return false;
}

bool RunAssignSectionFormat(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                            intptr_t value) {
    // Both section numbers are tested at full width before they are narrowed for Item. With 3
    // sections 0 to 2 pass. The same number in both places is not refused here.
    const int32_t count = doc.Sections.Count;
    if (data < 0 || data >= count || value < 0 || value >= count)
        throw EEditRefused("The section is not in the document");
    AssignSectionFormat(doc, *doc.Sections.Item(int32_t(data)), *doc.Sections.Item(int32_t(value)));
    return false;
}

// ---- footnotes and endnotes ----
bool RunInsertNote(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                   intptr_t /*value*/) {
    InsertNote(doc, Required<TInsertNote_Options>(data, "The note options are missing"));
    return false;
}

// ---- paste, copying fragments, symbols ----
bool RunPaste(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t /*value*/) {
    Paste(doc, Required<TPasteData>(data, "The paste request is missing"));
    return false;
}

bool RunCopyOrMoveFragment(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                           intptr_t /*value*/) {
    // A handler has only a few arguments, so the selection, the start, the end, the drop position
    // and the request's own flags travel in one object. It is r.Flags that counts here, not the
    // command's flags.
    const auto& r = Required<TFragmentRequest>(data, "The fragment request is missing");
    CopyOrMoveFragment(doc, r.Selection, r.Start, r.End, r.Drop, r.Flags);
    return false;
}

bool RunInsertSymbol(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t /*value*/) {
    // The character is one UTF-16 unit from 1 to 0xFFFF. A character that needs a surrogate pair,
    // such as U+1F600, cannot be inserted this way and is refused. The font name in arg is
    // optional; without it an empty name is passed.
    if (data <= 0 || data > 0xFFFF) throw EEditRefused("The character to insert is not valid");
    const auto* font = reinterpret_cast<const std::u16string*>(arg);
    InsertSymbol(doc, int32_t(data), font ? std::u16string_view(*font) : std::u16string_view());
    return false;
}

bool RunConvertNotes(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                     intptr_t /*value*/) {
    // The notes come either from the list in data or, without one, from the selection. The
    // pointers are copied first, so the conversion does not walk the sender's list while it
    // changes fields. An empty list is refused just like a selection without notes and does not
    // fall back to the selection.
    std::vector<TField*> blocks;
    if (data) {
        const auto& list = *reinterpret_cast<const TList*>(data);
        for (int32_t i = 0; i < list.Count; ++i) blocks.push_back(list.ItemAs<TField>(i));
    } else {
        blocks = SelectedNoteTexts(doc);
    }
    if (blocks.empty()) throw EEditRefused("No note is selected");
    ConvertNotes(doc, blocks);
    return false;
}

// ---- sorting table rows ----
bool RunSortTableRows(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                      intptr_t /*value*/) {
    // Asks for the reason against sorting before anything is moved, in the same way as the
    // commands that distribute rows and columns; an empty reason means the sort can go ahead.
    const std::u16string reason = SortTableRowsBlocker(doc);
    if (!reason.empty()) throw EEditRefused(Format(Txt(TText::CommandUnavailable), {Utf16ToUtf8(reason)}));
    SortTableRows(doc);
    return false;
}

// ---- lists ----
bool RunApplyList(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t /*value*/) {
    // DocList runs while the arguments are made, so a list from elsewhere is refused before
    // ApplyList begins. Removing, restarting and converting a list to text are guarded in the same
    // way.
    ApplyList(doc, DocList(doc, data));
    return false;
}

bool RunRemoveListFormat(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                         intptr_t /*value*/) {
    RemoveListFormat(doc);
    return false;
}

bool RunRemoveList(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                   intptr_t /*value*/) {
    RemoveList(doc, DocList(doc, data));
    return false;
}

bool RunRestartList(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    RestartList(doc, DocList(doc, data));
    return false;
}

bool RunConvertListToText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                          intptr_t /*value*/) {
    ConvertListToText(doc, DocList(doc, data));
    return false;
}

bool RunChangeListLabelSize(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                            intptr_t /*value*/) {
    // Only the sign of data counts: 5 and 1 both pass on 1, and -3 passes on 0. Zero has no
    // direction and is refused, since it would otherwise be taken for the negative one.
    if (data == 0) throw EEditRefused("The direction of the label size change is missing");
    ChangeListLabelSize(doc, data > 0 ? 1 : 0);
    return false;
}

bool RunFormatAutoList(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg,
                       intptr_t /*value*/) {
    // The new definition is the command's from here on, refused or not.
    std::unique_ptr<TAutoList> definition(reinterpret_cast<TAutoList*>(arg));
    // DocList can throw, and so can the next line; the definition is already in its unique_ptr by
    // then and is freed on the way out. The sender must have allocated it with new and must not
    // delete it afterwards. list is the document's present definition, which the new one is
    // applied to.
    const TAutoList& list = DocList(doc, data);
    if (!definition) throw EEditRefused("The new list definition is missing");
    FormatAutoList(doc, list, std::move(definition));
    return false;
}

bool RunStartOvertypeMultiSelection(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                                    intptr_t /*value*/) {
    StartOvertypeMultiSelection(doc);
    // The state flag is set only when the running operation holds at least one entry after the
    // call. If the start changed nothing, the document does not enter the multiple overtype state.
    if (doc.CurrentOperation && doc.CurrentOperation->Count > 0) doc.StateFlags[kStateOvertypeMultiSelection] = 1;
    return false;
}

// ---- hyperlinks ----
bool RunDeactivateHyperlink(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                            intptr_t /*value*/) {
    // A selection without a hyperlink is no error: the command then does nothing and is not
    // refused.
    if (TField* link = FieldAtSelection(doc, nullptr, kFieldTypeHyperlink)) DeactivateHyperlink(doc, *link);
    return false;
}

bool RunDeactivateSelectedHyperlinks(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/,
                                     intptr_t /*arg*/, intptr_t /*value*/) {
    DeactivateSelectedHyperlinks(doc);
    return false;
}

bool RunInsertHyperlink(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg,
                        intptr_t /*value*/) {
    const auto& instruction = Required<std::u16string>(data, "The hyperlink's instruction is missing");
    // The new instruction is checked before the old links are removed, so a refused instruction
    // leaves the existing links in place.
    CheckHyperlinkInstruction(instruction);
    // The links at the selection make way for the new one.
    const std::vector<TField*> old = SelectedHyperlinks(doc);
    // The links were gathered into a list of their own first, because removing fields while
    // searching for them would change what is searched. They go from the last to the first. The
    // count runs down inside the condition, so an empty list ends the loop at once without the
    // unsigned index dropping below zero.
    for (size_t k = old.size(); k-- > 0;) doc.RemoveField(old[k]);
    InsertHyperlink(doc, instruction, reinterpret_cast<const std::u16string*>(arg));
    return false;
}

bool RunHyperlinkTextsToAddresses(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                                  intptr_t /*value*/) {
    HyperlinkTextsToAddresses(doc);
    return false;
}

// built-in styles, heading levels, locked ranges
bool RunLockSelection(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                      intptr_t /*value*/) {
    LockSelection(doc, reinterpret_cast<const TList*>(data));
    return false;
}

// ---- drop caps ----
bool RunSetDropCaps(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    const auto* request = reinterpret_cast<const TDropCapRequest*>(arg);
    // The request may be missing, and then there is nothing to check; SetDropCaps receives null
    // for it. The paragraph list in data and the text in value are optional as well.
    if (request) CheckDropCapRequest(*request);
    SetDropCaps(doc, reinterpret_cast<const TList*>(data), request, reinterpret_cast<const std::u16string*>(value));
    return false;
}

// ---- fields and bookmarks ----
bool RunInsertBookmark(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t /*value*/) {
    const auto& name = Required<std::u16string>(data, "The bookmark name is missing");
    CheckBookmarkName(name);
    // The name, the selection and the caret are checked before the next step takes an old bookmark
    // away, so a refusal does not cost the document its existing one.
    CheckSelectionArg(doc, doc.Selection.get());
    doc.CheckPos(doc.Caret);
    // A bookmark name is used once in a document. Inserting a name that exists therefore moves the
    // bookmark: the old one goes and a new one is made at the present place.
    if (TField* old = doc.FieldIndex().FindBookmark(name)) doc.RemoveField(old);
    InsertBookmark(doc, name);
    return false;
}

bool RunRemoveBookmark(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t /*value*/) {
    // A missing name is refused, but a name the document does not have is passed over in silence.
    if (TField* bookmark =
                doc.FieldIndex().FindBookmark(Required<std::u16string>(data, "The bookmark name is missing"))) {
        doc.RemoveField(bookmark);
        // The caret is entered into the post actions so that it stays where it is after the
        // removal.
        doc.CurrentPostActions().Caret = doc.Caret;
    }
    return false;
}

bool RunEditFieldText(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    TField& field = DocumentField(doc, data);
    const auto& text = Required<std::u16string>(arg, "The field's new text is missing");
    // Which check the text gets depends on the class of the field. Other classes are turned away
    // here, so the lines below deal only with bookmarks and instruction fields.
    if (field.Class == kFieldBookmark) {
        CheckBookmarkName(text);
    } else if (field.Class == kFieldInstruction) {
        CheckInstructionText(text);
    } else {
        throw EEditRefused("Only instruction fields and bookmarks have a text to edit");
    }
    // A valid undo kind in value comes first, for any field. Without one, a bookmark is entered as
    // kUndoBookmarks and an instruction field keeps the kind the operation already has. The limits
    // 1 to kUndoKindCount - 1 make the cast to uint8_t apply to known kinds only.
    if (value > 0 && value < kUndoKindCount)
        doc.CurrentOperation->Kind = uint8_t(value);
    else if (field.Class == kFieldBookmark)
        doc.CurrentOperation->Kind = kUndoBookmarks;
    // Another bookmark that has the new name gives way, so the name stays unique. The comparison
    // with the field itself matters when the name is found on the very bookmark being edited:
    // without it the command would remove the field it is about to change.
    if (field.Class == kFieldBookmark)
        if (TField* old = doc.FieldIndex().FindBookmark(text); old && old != &field) doc.RemoveField(old);
    EditFieldText(doc, field, text);
    return false;
}

bool RunRemoveTocField(TDoc& doc, uint8_t /*code*/, intptr_t /*data*/, int32_t /*flags*/, intptr_t /*arg*/,
                       intptr_t /*value*/) {
    // The collection fills the Tocs list that the next lines read, so it has to come first.
    // Without a table in the selection the command ends quietly; with several, only the first is
    // removed.
    doc.CollectSelectionFields(kFieldTypeToc);
    if (doc.FieldIndex().Selection.Tocs.Count == 0) return false;
    TField& toc = *doc.FieldIndex().Selection.Tocs.ItemAs<TField>(0);
    // The marks are found through the table's range and the links inside it, so they have to be
    // collected while the table is still in the document.
    const std::vector<TField*> marks = TocBookmarks(doc, toc);
    RemoveTocField(doc, toc);
    // The table has been removed by this point, and the question concerns its bookmarks alone. It
    // is left out when there are none, and any answer but Yes keeps them.
    if (marks.empty() ||
        ShowOptionalMsgFmt("Vellumix is removing a Table of Contents.\r\rWould you like the corresponding "
                           "bookmarks to be removed too?",
                           u"", kMsgConfirmation, kRemoveTocBookmarksMessageId) != kResultYes)
        return false;
    for (TField* mark : marks) doc.RemoveField(mark);
    return false;
}

bool RunInsertFieldAtCaret(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                           intptr_t /*value*/) {
    auto* given = reinterpret_cast<TField*>(data);
    if (!given) throw EEditRefused("The field to insert is missing");
    // A field of the document stays the document's.
    if (doc.Fields.IndexOf(given) >= 0) throw EEditRefused("The field is in the document already");
    // From here on the command owns the field, and each refusal below deletes it. The refusal
    // above comes before that on purpose: taking a field the document owns into the unique_ptr
    // would delete it under the document.
    std::unique_ptr<TField> field(given);
    if (field->Class == kFieldBookmark) {
        CheckBookmarkName(field->Text);
        // An existing name is refused here, whereas the insert-bookmark command replaces the old
        // bookmark.
        if (doc.BookmarkExists(field->Text)) throw EEditRefused("A bookmark of that name exists");
    } else if (field->Class == kFieldInstruction) {
        if (!IsInsertableFieldKind(field->Type)) throw EEditRefused("The field kind is not known");
        CheckInstructionText(field->Text);
    } else {
        throw EEditRefused("Only instruction fields and bookmarks are inserted at the caret");
    }
    // The last check before the field is handed over; up to here the document is unchanged.
    CheckFieldCaret(doc);
    InsertFieldAtCaret(doc, std::move(field));
    return false;
}

bool RunInsertFieldOfKind(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    // The range is tested before the narrowing to uint8_t. Otherwise 256 plus a valid kind would
    // lose its upper bits and pass as that kind.
    if (data < 0 || data > 255 || !IsInsertableFieldKind(uint8_t(data)))
        throw EEditRefused("The field kind is not known");
    const auto* switches = reinterpret_cast<const std::u16string*>(arg);
    if (switches) CheckInstructionText(*switches);
    CheckFieldCaret(doc);
    TField* field = InsertFieldOfKind(doc, uint8_t(data), switches ? *switches : std::u16string());
    // The update is limited to the new field's own range and kind, so other fields keep their
    // present results.
    doc.UpdateFields(nullptr, doc.FieldRange(*field), TFieldKindSet{int32_t(data)});
    // The end is read after the update, because the update can change the length of the field's
    // result. An end taken before it could place the caret inside the result or behind other text.
    const TDocPos end = doc.FieldRange(*field).End;
    doc.Caret = TDocPos{end.Par, end.Offset, 0, 0};
    doc.CurrentPostActions().Caret = doc.Caret;
    // The sender may ask for the new field by giving the address of a pointer in value. It gets
    // the pointer only; the field belongs to the document.
    if (auto* out = reinterpret_cast<TField**>(value)) *out = field;
    return false;
}

bool RunRemoveFields(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                     intptr_t /*value*/) {
    // The list is walked from the last entry to the first, so the indexes still to come stay right
    // even if a removal shortens the list that was passed. An empty list removes nothing and is
    // not an error.
    const auto& fields = Required<TList>(data, "The fields to remove are missing");
    // Fields that are not the document's are skipped.
    for (int32_t i = fields.Count - 1; i >= 0; --i) doc.RemoveField(fields.ItemAs<TField>(i));
    // The caret stays where it is.
    doc.CurrentPostActions().Caret = doc.Caret;
    return false;
}

bool RunSetFieldProps(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                      intptr_t /*value*/) {
    const auto& changes = Required<std::vector<TFieldPropsChange>>(data, "The changes of the fields are missing");
    // The changes are checked in full before SetFieldProps is called once for the lot. If the
    // third of four changes is refused, the first two have not been made either.
    for (const TFieldPropsChange& change : changes) {
        const TField& field = DocumentField(doc, reinterpret_cast<intptr_t>(change.Field));
        if (field.Class != kFieldInstruction) throw EEditRefused("Only instruction fields have a kind");
        if (!IsInsertableFieldKind(change.Kind)) throw EEditRefused("The field kind is not known");
        CheckInstructionText(change.Switches);
    }
    SetFieldProps(doc, changes);
    return false;
}

// ---- field update ----
bool RunUpdateFields(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t /*value*/) {
    // Without a set of kinds the automatic ones are updated. The place is chosen in three steps:
    // the given ranges, else the selection, else the body and the notes. A given fragment that is
    // empty counts as not given.
    const auto* kinds = reinterpret_cast<const TFieldKindSet*>(data);
    const auto* given = reinterpret_cast<const TCompoundFragment*>(arg);
    // The ranges are worked on in a fragment of the handler's own, so the update can move text
    // without disturbing the sender's fragment or the document's selection. The holder gives it
    // back to the pool when the handler ends, also on an exception.
    TPooledFragment ranges(AcquireFragment());
    if (given && !IsEmptyFragment(given)) {
        ranges->Assign(*given);
    } else if (doc.HasSelection()) {
        ranges->Assign(*doc.Selection);
    } else {
        // The body and the notes.
        const int32_t last = std::clamp(doc.StoryFirstPar(kStoryHeaderFooter), 1, doc.Pars.Count) - 1;
        // The range runs from the start of the document to the end of the paragraph before the
        // headers and footers. If these begin at paragraph 12 of 15, the last one is 11. The clamp
        // keeps the result between 0 and the last paragraph even when the story's first paragraph
        // is given as 0 or lies past the end.
        ranges->SetRange(0, 0, last, doc.Par(last)->Length);
    }
    // The check is made on the copy, so one loop covers the ranges whichever of the three sources
    // they came from.
    for (const TDocRange& r : ranges->Ranges()) doc.CheckRange(r, false);
    doc.UpdateFields(ranges.get(), *ranges->GetRange(0), kinds ? *kinds : AutomaticFieldKinds());
    return false;
}

// ---- tables of contents ----
bool RunGenerateToc(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                    intptr_t /*value*/) {
    const auto& options = Required<TTOC_Options>(data, "The table of contents options are missing");
    // Levels, leader and texts are checked before generation starts, so options that are refused
    // leave the document as it was.
    CheckTocOptions(options);
    GenerateToc(doc, options);
    // The page numbers of the new entries, in the same step.
    UpdateTocPageReferences(doc);
    return false;
}

// ---- index entries and index generation ----
bool RunInsertIndexEntry(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                         intptr_t /*value*/) {
    const auto& instruction = Required<std::u16string>(data, "The index entry's instruction is missing");
    // The kind is checked as well as the characters, so an instruction for some other field cannot
    // be inserted under the name of an index entry. Selection and caret follow, and the document
    // is changed only after that.
    CheckInstructionOfKind(instruction, kFieldTypeIndexEntry);
    CheckSelectionArg(doc, doc.Selection.get());
    doc.CheckPos(doc.Caret);
    InsertIndexEntry(doc, instruction);
    return false;
}

bool RunMarkAllIndexEntries(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg,
                            intptr_t /*value*/) {
    const auto& texts = Required<std::vector<std::u16string>>(data, "The texts to mark are missing");
    const auto& instructions =
            Required<std::vector<std::u16string>>(arg, "The index entries' instructions are missing");
    // The two lists run side by side: the text at place i is marked with the instruction at place
    // i. Lists of 3 and 2 are refused as a whole, and a single wrong instruction stops the command
    // before the first entry is marked.
    if (texts.size() != instructions.size()) throw EEditRefused("Each text to mark needs its instruction");
    for (const std::u16string& instruction : instructions) CheckInstructionOfKind(instruction, kFieldTypeIndexEntry);
    MarkAllIndexEntries(doc, texts, instructions);
    return false;
}

bool RunGenerateIndex(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                      intptr_t /*value*/) {
    // The checks match those for an index entry and come in the same order; only the kind of
    // instruction that is required differs.
    const auto& instruction = Required<std::u16string>(data, "The index instruction is missing");
    CheckInstructionOfKind(instruction, kFieldTypeIndex);
    CheckSelectionArg(doc, doc.Selection.get());
    doc.CheckPos(doc.Caret);
    GenerateIndexCommand(doc, instruction);
    return false;
}

// page settings and styles
bool RunPageSettings(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    // The settings in data must be there; the range in value is optional and goes on as null when
    // it is missing.
    FormatPage(doc, Required<TPageParams>(data, "The page settings are missing"),
               reinterpret_cast<const TDocRange*>(value));
    return false;
}

bool RunApplyStyle(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, value != 0, int32_t(data));
    return false;
}

bool RunFormatStyleList(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                        intptr_t /*value*/) {
    // The operation owns the change from here on, refused or not.
    std::unique_ptr<TFormatStyleListInfo> info(reinterpret_cast<TFormatStyleListInfo*>(data));
    if (!info) throw EEditRefused("The style-sheet change is missing");
    // The undo kind depends on whether the change holds any styles, and it must be read here,
    // since the next line moves info away and leaves the pointer empty. Without styles the
    // operation keeps its kind.
    if (info->Styles && info->Styles->Count > 0) doc.CurrentOperation->Kind = kUndoFormatStyles;
    FormatStyleList(doc, nullptr, nullptr, std::move(info));
    return false;
}

bool RunUpdateStyle(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/, intptr_t value) {
    UpdateStyle(doc, int32_t(data), value != 0);
    return false;
}

// ---- insert commands ----
bool RunSetPageNumbering(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t /*arg*/,
                         intptr_t /*value*/) {
    // The page-number fields of the sections follow the new numbering.
    if (SetPageNumbering(doc, Required<TPageNumbering>(data, "The page numbering is missing")))
        doc.UpdateFields(nullptr, PageNumberingRange(doc), TFieldKindSet{kFieldTypePage, kFieldTypePageRef});
    return false;
}

bool RunInsertEnvelope(TDoc& doc, uint8_t /*code*/, intptr_t data, int32_t /*flags*/, intptr_t arg, intptr_t value) {
    const auto& address = Required<std::u16string>(data, "The delivery address is missing");
    // An empty address gets the same answer as a missing one. The sender in value may be null and
    // then counts as an empty text. The flag for recording edit positions is set only after these
    // tests.
    if (address.empty()) throw EEditRefused("The delivery address is missing");
    const auto* sender = reinterpret_cast<const std::u16string*>(value);
    doc.StateFlags[kStateRecordEditPositions] = 1;
    InsertEnvelope(doc, address, sender ? *sender : std::u16string(), arg != 0);
    return false;
}
}  // namespace

// Ties the command codes to the handlers above. It has to run before the first of these commands
// is performed. A new command needs both its handler and a line here, as the handlers are local to
// this place and cannot be reached in any other way.
void InstallDocCommands() {
    SetCommandHandler(kCmdFormatParagraph, RunFormatParagraph);
    SetCommandHandler(kCmdFormatFont, RunFormatFont);
    SetCommandHandler(kCmdStepFontSize, RunStepFontSize);
    SetCommandHandler(kCmdFormatBrush, RunFormatBrush);
    SetCommandHandler(kCmdShrinkPageCount, RunShrinkPageCount);
    SetCommandHandler(kCmdFormatTabs, RunFormatTabs);
    SetCommandHandler(kCmdResetFormat, RunResetFormat);
    SetCommandHandler(kCmdStepParagraphAttr, RunStepParagraphAttr);
    SetCommandHandler(kCmdInsertTextAtCaret, RunInsertTextAtCaret);
    SetCommandHandler(kCmdTypeText, RunTypeText);
    SetCommandHandler(kCmdDeleteText, RunDeleteText);
    SetCommandHandler(kCmdReplaceText, RunReplaceText);
    SetCommandHandler(kCmdJoinParagraphs, RunJoinParagraphs);
    SetCommandHandler(kCmdSplitParagraphs, RunSplitParagraphs);
    SetCommandHandler(kCmdSortParagraphs, RunSortParagraphs);
    SetCommandHandler(kCmdMoveParagraphs, RunMoveParagraphs);
    SetCommandHandler(kCmdChangeCase, RunChangeCase);
    SetCommandHandler(kCmdFormatPicture, RunFormatPicture);
    SetCommandHandler(kCmdChangeDefaultLanguage, RunChangeDefaultLanguage);
    SetCommandHandler(kCmdChangeSectionBreak, RunChangeSectionBreak);
    SetCommandHandler(kCmdHyphenationOptions, RunHyphenationOptions);
    SetCommandHandler(kCmdDocumentProperties, RunDocumentProperties);
    SetCommandHandler(kCmdSetNoteSeparator, RunSetNoteSeparator);
    SetCommandHandler(kCmdFormatShapes, RunFormatShapes);
    SetCommandHandler(kCmdFormatRows, RunFormatRows);
    SetCommandHandler(kCmdDistributeRowsEvenly, RunDistributeRowsEvenly);
    // The same handler as for rows; it looks at the code to choose between rows and columns.
    SetCommandHandler(kCmdDistributeColumnsEvenly, RunDistributeRowsEvenly);
    SetCommandHandler(kCmdTableFixUp, RunTableFixUp);
    SetCommandHandler(kCmdNextCellOrNewRow, RunNextCellOrNewRow);
    SetCommandHandler(kCmdInsertTable, RunInsertTable);
    SetCommandHandler(kCmdInsertRowOrColumnAt, RunInsertRowOrColumnAt);
    SetCommandHandler(kCmdInsertRowsAbove, RunInsertRowsAbove);
    // Shares the handler for rows above, which goes by the code it is called with. The columns
    // left and right share theirs in the same way.
    SetCommandHandler(kCmdInsertRowsBelow, RunInsertRowsAbove);
    SetCommandHandler(kCmdInsertColumnsLeft, RunInsertColumnsLeft);
    SetCommandHandler(kCmdInsertColumnsRight, RunInsertColumnsLeft);
    SetCommandHandler(kCmdInsertCells, RunInsertCells);
    SetCommandHandler(kCmdMergeCells, RunMergeCells);
    SetCommandHandler(kCmdSplitCells, RunSplitCells);
    SetCommandHandler(kCmdSplitTable, RunSplitTable);
    SetCommandHandler(kCmdDeleteCells, RunDeleteCells);
    SetCommandHandler(kCmdTextToTable, RunTextToTable);
    SetCommandHandler(kCmdTableToText, RunTableToText);
    SetCommandHandler(kCmdApplySectionFormat, RunApplySectionFormat);
    SetCommandHandler(kCmdToggleSameAsPrevious, RunToggleSameAsPrevious);
    SetCommandHandler(kCmdAssignSectionFormat, RunAssignSectionFormat);
    SetCommandHandler(kCmdInsertNote, RunInsertNote);
    SetCommandHandler(kCmdPaste, RunPaste);
    SetCommandHandler(kCmdCopyOrMoveFragment, RunCopyOrMoveFragment);
    SetCommandHandler(kCmdInsertSymbol, RunInsertSymbol);
    SetCommandHandler(kCmdConvertNotes, RunConvertNotes);
    SetCommandHandler(kCmdSortTableRows, RunSortTableRows);
    SetCommandHandler(kCmdApplyList, RunApplyList);
    SetCommandHandler(kCmdRemoveListFormat, RunRemoveListFormat);
    SetCommandHandler(kCmdRemoveList, RunRemoveList);
    SetCommandHandler(kCmdRestartList, RunRestartList);
    SetCommandHandler(kCmdConvertListToText, RunConvertListToText);
    SetCommandHandler(kCmdChangeListLabelSize, RunChangeListLabelSize);
    SetCommandHandler(kCmdFormatAutoList, RunFormatAutoList);
    SetCommandHandler(kCmdStartOvertypeMultiSelection, RunStartOvertypeMultiSelection);
    SetCommandHandler(kCmdDeactivateHyperlink, RunDeactivateHyperlink);
    SetCommandHandler(kCmdDeactivateSelectedHyperlinks, RunDeactivateSelectedHyperlinks);
    SetCommandHandler(kCmdInsertHyperlink, RunInsertHyperlink);
    SetCommandHandler(kCmdHyperlinkTextsToAddresses, RunHyperlinkTextsToAddresses);
    SetCommandHandler(kCmdLockSelection, RunLockSelection);
    SetCommandHandler(kCmdSetDropCaps, RunSetDropCaps);
    SetCommandHandler(kCmdInsertBookmark, RunInsertBookmark);
    SetCommandHandler(kCmdRemoveBookmark, RunRemoveBookmark);
    SetCommandHandler(kCmdEditFieldText, RunEditFieldText);
    SetCommandHandler(kCmdRemoveTocField, RunRemoveTocField);
    SetCommandHandler(kCmdInsertFieldAtCaret, RunInsertFieldAtCaret);
    SetCommandHandler(kCmdInsertFieldOfKind, RunInsertFieldOfKind);
    SetCommandHandler(kCmdRemoveFields, RunRemoveFields);
    SetCommandHandler(kCmdSetFieldProps, RunSetFieldProps);
    SetCommandHandler(kCmdUpdateFields, RunUpdateFields);
    SetCommandHandler(kCmdGenerateToc, RunGenerateToc);
    SetCommandHandler(kCmdInsertIndexEntry, RunInsertIndexEntry);
    SetCommandHandler(kCmdMarkAllIndexEntries, RunMarkAllIndexEntries);
    SetCommandHandler(kCmdGenerateIndex, RunGenerateIndex);
    SetCommandHandler(kCmdPageSettings, RunPageSettings);
    SetCommandHandler(kCmdApplyStyle, RunApplyStyle);
    SetCommandHandler(kCmdFormatStyleList, RunFormatStyleList);
    SetCommandHandler(kCmdUpdateStyle, RunUpdateStyle);
    SetCommandHandler(kCmdSetPageNumbering, RunSetPageNumbering);
    SetCommandHandler(kCmdInsertEnvelope, RunInsertEnvelope);
}

}  // namespace vlx
