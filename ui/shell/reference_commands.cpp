/*
 * Carries out the commands on bookmarks, hyperlinks, notes, indexes, tables of contents and clips.
 * InstallReferenceCommands puts RunReferenceCommand in front of the edit block's existing handler,
 * and an id it does not take goes on to that handler. Many document commands share one path: the
 * field index is rebuilt, the fields in the selection are collected, their ranges become the
 * selection, and a command then works on it. Dialogs are reached through hooks; when one needed
 * for input is not set, the not-available message is shown. The collected lists live in the
 * document's field index and are shared, so they are copied or used up before the next collection.
 */
#include "ui/shell/reference_commands.h"

#include <algorithm>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "editing/bookmarks.h"
#include "editing/editing_state.h"
#include "editing/hyperlinks.h"
#include "editing/index_generation.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/shell/trash.h"
#include "ui/dialogs/reference_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/panels/clip_library.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// Positions in text order (paragraph, then offset).
bool Before(const TDocPos& a, const TDocPos& b) { return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset); }
// Both ends count as inside: for offsets 3 to 7 of one paragraph, 3 and 7 are within and 8 is not.
// A caret just behind a note's or field's last character therefore still belongs to it.
bool Within(const TDocPos& pos, const TDocRange& range) { return !Before(pos, range.Start) && !Before(range.End, pos); }

constexpr uint8_t kOpenLinksMessageId = 42;
constexpr uint8_t kDeleteClipMessageId = 17;
constexpr int32_t kCmdCopy = 3340;
constexpr int32_t kCmdCloseDocument = 140;

// Copies the pointers, not the fields, so a caller can go through them while the source list is
// filled again. The fields still belong to the document.
std::vector<TField*> ListOf(const TList& list) {
    std::vector<TField*> fields;
    for (int32_t i = 0; i < list.Count; ++i) fields.push_back(list.ItemAs<TField>(i));
    return fields;
}

// The index is rebuilt before collecting, so the lists match the document's present fields. The
// result is a reference into the document's own index, and the next call for the same document
// fills the same lists again.
TSelectionFields& SelectionFields(TDoc& doc, uint8_t kind = 0) {
    doc.RebuildFieldIndex();
    doc.CollectSelectionFields(kind);
    return doc.FieldIndex().Selection;
}

void ShowNoteEndMessage() {
    ShowMsg("This command is currently unavailable because " + ReasonText(kReasonNoteEnd) + ".", kMsgInformation,
            kButtonsOK);
}

// The fields' ranges as one sorted multiple selection (empty when none).
void RangesOf(TDoc& doc, const std::vector<TField*>& fields, TCompoundFragment& ranges) {
    // Range 0 of the fragment is overwritten by the first field instead of being added to, so the
    // range it already holds does not end up in the selection.
    bool first = true;
    for (TField* field : fields) {
        if (!field) continue;
        const TDocRange range = doc.FieldIndex().FieldRange(*field);
        if (first)
            *ranges.GetRange(0) = range;
        else
            ranges.Add(range);
        first = false;
    }
    // With no usable field the fragment is left as it came; SelectFieldRanges checks for that case
    // before it uses the ranges.
    if (!first) ranges.Normalize();
}

void PlaceAndShow(TDoc& doc, const TDocPos& pos) {
    doc.ClearSelection(0);
    doc.PlaceCaret(pos, 0);
    doc.ScrollCaretIntoView(0);
    doc.SelectionChanged();
    doc.Repaint();
}

// The position just after a note's number at the start of its text (the
// note text's start when it has none).
TDocPos NoteTextPos(TDoc& doc, TField& text) {
    // Looks for a note number that starts at the text's first or second position in the same
    // paragraph. A number further on is ignored.
    const TDocRange range = doc.FieldIndex().FieldRange(text);
    TDocPos pos = range.Start;
    for (TField* field : doc.Fields) {
        if (!field || field->Class != kFieldNoteNumber) continue;
        const TDocRange number = doc.FieldIndex().FieldRange(*field);
        if (number.Start.Par == range.Start.Par && number.Start.Offset >= range.Start.Offset &&
            number.Start.Offset <= range.Start.Offset + 1) {
            pos = number.End;
            break;
        }
    }
    // Steps one position past the number but not beyond the paragraph's last position: a number
    // ending at offset 1 gives 2, while in a paragraph of length 2 the result stays 1.
    pos.Offset = std::min(pos.Offset + 1, doc.ParLength(pos.Par) - 1);
    return pos;
}

// A note text without a linked mark gives the caret back, so going to its mark leaves the caret
// where it is.
TDocPos NoteMarkPos(TDoc& doc, TField& text) {
    if (!text.Linked) return doc.Caret;
    return doc.FieldIndex().FieldRange(*text.Linked).Start;
}

void GoToNote(TDoc& doc, int32_t kind, int32_t which) {
    // which is -1 for the previous note, 1 for the next and 0 for the current one. Only 0 asks
    // FindNoteNeighbours to count a mark just before the caret as current.
    const TNoteNeighbours notes = FindNoteNeighbours(doc, kind, which == 0);
    const bool inStory = doc.StoryOfPar(doc.Caret.Par) == kind;
    TField* note = which < 0 ? notes.Previous : which > 0 ? notes.Next : notes.Current;
    if (!note) return;
    // 0 crosses over, from a note's text to its mark or from the mark to the text. The previous
    // and next commands stay on the side the caret is on, moving from text to text or from mark to
    // mark.
    if (which == 0)
        PlaceAndShow(doc, inStory ? NoteMarkPos(doc, *note) : NoteTextPos(doc, *note));
    else
        PlaceAndShow(doc, inStory ? NoteTextPos(doc, *note) : NoteMarkPos(doc, *note));
}

// In a note's text nothing is inserted. The caret goes behind the reference mark of the note that
// holds it, or stays if no linked note does.
void InsertNote(TDoc& doc, uint8_t kind) {
    const int32_t story = SelectionStory(doc);
    if (story == kStoryFootnotes || story == kStoryEndnotes) {
        // In a note's text: back to its reference mark.
        TList texts;
        CollectNoteTexts(doc, story, texts);
        for (TField* text : ListOf(texts)) {
            const TDocRange range = doc.FieldIndex().FieldRange(*text);
            if (Within(doc.Caret, range) && text->Linked) {
                TDocPos after = doc.FieldIndex().FieldRange(*text->Linked).End;
                PlaceAndShow(doc, after);
                return;
            }
        }
        return;
    }
    TInsertNote_Options options;
    options.NoteKind = kind;
    // The command receives the address of a local variable, which is valid only until this
    // function returns. The other commands here that pass a name, list or instruction do the same.
    doc.PerformCmdData(kCmdInsertNote, intptr_t(&options));
}

void SelectNoteParts(TDoc& doc, const std::vector<TField*>& notes, bool marks) {
    std::vector<TField*> parts;
    // A note without a mark can put a null into the list; RangesOf passes over it.
    for (TField* note : notes)
        if (note) parts.push_back(marks ? note->Linked : note);
    SelectFieldRanges(doc, parts);
}

// Deletes through the reference marks, not the note texts: the marks become the selection and the
// delete command runs on that. Without any linked mark SelectFieldRanges returns false and nothing
// is deleted.
void DeleteNotes(TDoc& doc, const std::vector<TField*>& notes) {
    std::vector<TField*> marks;
    for (TField* note : notes)
        if (note && note->Linked) marks.push_back(note->Linked);
    if (!SelectFieldRanges(doc, marks)) return;
    doc.Perform(kCmdDeleteText, intptr_t(doc.Selection.get()), 0, 0, 0, 0);
}

void ConvertNotes(TDoc& doc, const std::vector<TField*>& notes) {
    if (notes.empty()) return;
    TList list;
    for (TField* note : notes) list.Add(note);
    doc.PerformCmdData(kCmdConvertNotes, intptr_t(&list));
}

void OpenHyperlinks(TDoc& doc) {
    // The links are copied out before the question and before any is followed, so a later
    // collection cannot change the list being gone through.
    const std::vector<TField*> links = ListOf(SelectionFields(doc, kFieldTypeHyperlink).Hyperlinks);
    // One link opens without a question; two or more ask first, and any answer but yes opens none.
    if (links.size() >= 2 &&
        ShowOptionalMsgFmt("Opening multiple hyperlinks at once may take a long time and cause your computer to "
                           "respond slowly.\r\rDo you want to proceed?",
                           u"", kMsgConfirmation, kOpenLinksMessageId) != kResultYes)
        return;
    for (TField* link : links) FollowHyperlink(doc, *link);
}

void CopyFieldRanges(TDoc& doc, const std::vector<TField*>& fields) {
    // The copy command works on the document's selection, so the fields are selected for a moment.
    // The user's selection and caret are kept here and put back afterwards.
    TPooledFragment kept(AcquireFragment());
    kept->Assign(*doc.Selection);
    const TDocPos caret = doc.Caret;
    // Returning here needs no restoring, since SelectFieldRanges changes nothing when it returns
    // false.
    if (!SelectFieldRanges(doc, fields)) return;
    ExecuteCommand(kCmdCopy);
    doc.Selection->Assign(*kept);
    doc.Caret = caret;
    doc.SelectionChanged();
    doc.Repaint();
}

void NewBookmark(TDoc& doc) {
    if (!InputLineHook) {
        ShowCommandNotAvailable(4531);
        return;
    }
    // The range serves only to suggest a name. Without a selection it is empty at the selection's
    // start; with a multiple selection the first range is used.
    TDocRange range{doc.SelStartPos(), doc.SelStartPos()};
    if (doc.HasSelection()) range = *doc.Selection->GetRange(0);
    std::u16string name = SuggestBookmarkName(doc, range);
    // The length limit is applied twice: to the suggestion before it is shown, and below to
    // whatever the hook gives back.
    if (name.size() > size_t(kMaxBookmarkNameLength)) name.resize(size_t(kMaxBookmarkNameLength));
    if (!InputLineHook(u"New bookmark", name, kMaxBookmarkNameLength)) return;
    if (name.size() > size_t(kMaxBookmarkNameLength)) name.resize(size_t(kMaxBookmarkNameLength));
    // An emptied name inserts no bookmark, the same as cancelling.
    if (name.empty()) return;
    doc.PerformCmdData(kCmdInsertBookmark, intptr_t(&name));
    doc.RebuildFieldIndex();
    RefreshUiNow();
}

// Cuts every character up to U+0020 from both ends, so tabs and line ends go as well as spaces;
// text made only of these becomes empty. Wider blanks such as the no-break space stay.
std::u16string Trimmed(std::u16string_view text) {
    while (!text.empty() && (text.front() <= u' ')) text.remove_prefix(1);
    while (!text.empty() && (text.back() <= u' ')) text.remove_suffix(1);
    return std::u16string(text);
}

std::u16string EntryInstruction(std::u16string_view text) {
    std::u16string escaped;
    // Escaping comes before the outer quotes are added, so those quotes stay plain delimiters. The
    // text " apple " becomes XE "apple".
    EscapeFieldArgument(Trimmed(text), escaped);
    return u"XE \"" + escaped + u"\"";
}

// Callers count before and after a marking command and show the difference: 4 entries before and 9
// after are reported as 5 new ones. The index is rebuilt each time so that fresh entries are
// counted.
int32_t IndexEntryCount(TDoc& doc) {
    doc.RebuildFieldIndex();
    int32_t n = 0;
    for (TField* field : doc.Fields)
        if (field && field->Class == kFieldInstruction && field->Type == kFieldTypeIndexEntry) ++n;
    return n;
}

void NewIndexEntry(TDoc& doc) {
    if (!IndexEntryDialogHook) {
        ShowCommandNotAvailable(5300);
        return;
    }
    std::u16string text;
    if (doc.HasSelection()) {
        const TDocRange range = *doc.Selection->GetRange(0);
        // A selection running over several paragraphs proposes no text, and the dialog opens with
        // an empty entry. Without a selection the word at the caret is proposed.
        if (range.Start.Par == range.End.Par) text = TextBetween(doc, range, 0);
    } else {
        text = RangeText(doc, WordAt(doc, doc.SelStartPos()), 0);
    }
    std::u16string instruction = EntryInstruction(text);
    // The hook may change the instruction in place; what it leaves there is what gets inserted. An
    // answer other than the two tested below changes nothing.
    const int32_t answer = IndexEntryDialogHook(doc, instruction);
    if (answer == kIndexEntryMark) {
        doc.PerformCmdData(kCmdInsertIndexEntry, intptr_t(&instruction));
        RefreshUiNow();
    } else if (answer == kIndexEntryMarkAll) {
        const int32_t before = IndexEntryCount(doc);
        // The two lists run in parallel: the text at a position is searched for and the
        // instruction at the same position is its entry. Here each holds one item.
        std::vector<std::u16string> texts{Trimmed(text)};
        std::vector<std::u16string> instructions{instruction};
        doc.PerformCmdArgs(kCmdMarkAllIndexEntries, intptr_t(&texts), intptr_t(&instructions), 0);
        ShowMsg(Format("New entries added: %d", {IndexEntryCount(doc) - before}), kMsgInformation, kButtonsOK);
    }
}

// Serves three commands: 5295 inserts (both flags false), 5330 modifies, and 5331 updates (both
// true). An update asks nothing, so it runs without the dialog hook.
void IndexCommand(TDoc& doc, bool modify, bool update) {
    if (!update && !IndexDialogHook) {
        ShowCommandNotAvailable(modify ? 5330 : 5295);
        return;
    }
    TSelectionFields& listed = SelectionFields(doc, kFieldTypeIndex);
    // To modify, the first index in the selection is taken, even if several are selected.
    TField* index = modify && listed.Indexes.Count ? listed.Indexes.ItemAs<TField>(0) : nullptr;
    // Inserting with no index selected looks through the whole document; the last index found is
    // the one offered for change.
    if (!modify && !listed.Indexes.Count) {
        TField* last = nullptr;
        for (TField* field : doc.Fields)
            if (field && field->Class == kFieldInstruction && field->Type == kFieldTypeIndex) last = field;
        if (last) {
            const TDocPos caret = doc.Caret;
            // The index is selected before the question, because the message speaks of the
            // selected index. This moves the caret, so its place is kept above.
            SelectFieldRanges(doc, {last});
            const int32_t answer =
                    ShowMsg("This document already contains an index.\r\rClick \"Yes\" to modify the selected "
                            "index.\r\rClick \"No\" to create a new index.",
                            kMsgConfirmation, 1 | 2 | 8);
            if (answer == kResultYes) {
                index = last;
            } else {
                // No goes back to the old caret and creates a new index there. Any other answer
                // also goes back but then stops.
                PlaceAndShow(doc, caret);
                if (answer != kResultNo) return;
            }
        }
    } else if (!modify) {
        // An index already in the selection is changed without the question.
        index = listed.Indexes.ItemAs<TField>(0);
    }
    if (modify && !index) return;
    // An existing index keeps its own instruction as the starting point; a new one starts with two
    // columns.
    std::u16string instruction = index ? index->Text : std::u16string(u"INDEX \\c \"2\"");
    if (!update && !IndexDialogHook(doc, instruction, index != nullptr)) return;
    // An existing index is selected again before generating. For a new one the selection stays as
    // it is, so the index is made at the user's place.
    if (index) SelectFieldRanges(doc, {index});
    doc.PerformCmdData(kCmdGenerateIndex, intptr_t(&instruction));
}

// The cells of the table row starting at r: their first and last
// paragraphs.
std::vector<std::pair<int32_t, int32_t>> RowCells(const TDoc& doc, int32_t r) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    const int32_t end = RowEndPar(doc, r);
    for (int32_t p = r; p <= end && p < doc.Pars.Count; ++p) {
        if (IsRowEndPar(doc, p)) break;
        // The cell's last paragraph is never taken to lie before p, so the loop moves on in every
        // pass. With cells at paragraphs 10 to 11 and 12 and the row end at 13, the result is {10,
        // 11} and {12, 12}.
        const int32_t last = std::max(CellLastPar(doc, p), p);
        cells.emplace_back(p, last);
        p = last;
    }
    return cells;
}

// The first table of the body and notes whose rows all have two cells:
// each row of two one-paragraph cells gives a text to find and its entry.
bool ConcordanceEntries(TDoc& doc, std::vector<std::u16string>& texts, std::vector<std::u16string>& instructions) {
    // Stops where the header and footer story begins, so tables there are not considered.
    const int32_t last = std::min(doc.StoryFirstPar(kStoryHeaderFooter), doc.Pars.Count);
    for (int32_t i = 0; i < last; ++i) {
        if (!IsTablePar(doc, i)) continue;
        const int32_t first = TableFirstPar(doc, i);
        const int32_t tableLast = std::max(TableLastPar(doc, i), i);
        const std::vector<int32_t> rows = TableRowStarts(doc, first);
        bool twoColumns = !rows.empty();
        // One row with another number of cells rules out the whole table, as does a table with no
        // rows.
        for (int32_t r : rows) twoColumns = twoColumns && RowCells(doc, r).size() == 2;
        if (!twoColumns) {
            // Jumps to the table's last paragraph, and the loop's own step then leaves the table.
            // Otherwise the same table would be tested again for each of its paragraphs.
            i = tableLast;
            continue;
        }
        const auto parText = [&doc](int32_t p) {
            // The paragraph's last position is left out of the text; the lower limit of 0 keeps
            // the range valid for an empty paragraph.
            return Trimmed(TextBetween(doc, TDocRange{{p, 0, 0, 0}, {p, std::max(doc.ParLength(p) - 1, 0), 0, 0}}, 0));
        };
        for (int32_t r : rows) {
            const auto cells = RowCells(doc, r);
            // A row with a cell of several paragraphs is passed over, but the table still counts
            // as a two-column one.
            if (cells[0].first != cells[0].second || cells[1].first != cells[1].second) continue;
            const std::u16string text = parText(cells[0].first), entry = parText(cells[1].first);
            // Rows with an empty side are skipped. When a search text comes twice, the first row
            // wins; the comparison is exact, so "Apple" and "apple" are different texts.
            if (text.empty() || entry.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
            texts.push_back(text);
            instructions.push_back(EntryInstruction(entry));
        }
        // The first fitting table ends the search, even if none of its rows gave an entry. True
        // therefore means that a table was found, not that the lists hold anything.
        return true;
    }
    return false;
}

void IndexAutoMark(TDoc& doc) {
    if (!ChooseConcordanceFileHook) {
        ShowCommandNotAvailable(5303);
        return;
    }
    std::u16string file;
    if (!ChooseConcordanceFileHook(file) || file.empty()) return;
    // Owns the list document only when it is loaded here, and frees it on return. A document
    // already open is used as it stands and stays open.
    std::unique_ptr<TDoc> owned;
    TDoc* concordance = FindOpenDocument(file, true);
    if (!concordance) {
        owned = std::make_unique<TDoc>();
        TDocOpeningOptions options;
        options.Source = kSourceFile;
        options.Format = kFormatDetect;
        options.FileName = file;
        if (!Open(*owned, options)) return;
        concordance = owned.get();
    }
    std::vector<std::u16string> texts, instructions;
    if (!ConcordanceEntries(*concordance, texts, instructions)) {
        // Only the part after the last slash is shown in the message.
        const size_t slash = file.find_last_of(u'/');
        ShowMsg(Utf16ToUtf8(FormatW(u"The \"%s\" document doesn't contain a two-column table.",
                                    {slash == std::u16string::npos ? file : file.substr(slash + 1)})),
                kMsgInformation, kButtonsOK);
        return;
    }
    // Counted in the target document, not in the list document, whose fields are not touched.
    const int32_t before = IndexEntryCount(doc);
    doc.PerformCmdArgs(kCmdMarkAllIndexEntries, intptr_t(&texts), intptr_t(&instructions), 0);
    ShowMsg(Format("New entries added: %d", {IndexEntryCount(doc) - before}), kMsgInformation, kButtonsOK);
}

// ---- clips ----

std::u16string ClipName(std::u16string_view file) {
    const size_t slash = file.find_last_of(u'/');
    std::u16string name(slash == std::u16string_view::npos ? file : file.substr(slash + 1));
    // Only the last extension goes: "clips/a.b.rtf" gives "a.b". A name that begins with its only
    // dot, such as ".note", is kept whole.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
    return name;
}

// An open document of the clip closes first; false when it stays open.
bool CloseClipDocument(std::u16string_view file, bool& wasOpen) {
    TDoc* open = FindOpenDocument(file, true);
    wasOpen = open != nullptr;
    if (!open) return true;
    ActivateDocument(open);
    // The close command works on the command target, so this document is made the target for the
    // call and the earlier target comes back afterwards.
    CommandManager().PushCommandTarget(open);
    ExecuteCommand(kCmdCloseDocument);
    CommandManager().PopCommandTarget();
    // Searches again instead of relying on the command, because closing can be refused. wasOpen
    // still tells the caller that the document was open before.
    return FindOpenDocument(file, true) == nullptr;
}

void DeleteClip() {
    const std::u16string clip = CurrentClipHook ? CurrentClipHook() : std::u16string();
    // No hook and no current clip are treated alike: the command is not available.
    if (clip.empty()) {
        ShowCommandNotAvailable(5205);
        return;
    }
    const std::u16string name = ClipName(clip);
    if (ShowOptionalMsgFmt("Are you sure that you want to delete the \"%s\" clip?", name, kMsgConfirmation,
                           kDeleteClipMessageId) != kResultYes)
        return;
    // The document is closed only after the user has confirmed, and the file is moved only once
    // the document is closed.
    bool wasOpen = false;
    if (!CloseClipDocument(clip, wasOpen)) return;
    if (platform::MoveToTrash(clip) != ERROR_SUCCESS) {
        ShowMsg(Utf16ToUtf8(FormatW(u"Unable to delete clip \"%s\".", {name})), kMsgInformation, kButtonsOK);
        return;
    }
    if (ClipLibraryChangedHook) ClipLibraryChangedHook();
}

void EditClip() {
    const std::u16string clip = CurrentClipHook ? CurrentClipHook() : std::u16string();
    if (clip.empty()) {
        ShowCommandNotAvailable(5210);
        return;
    }
    // A clip already open is brought to the front, not opened a second time.
    if (TDoc* open = FindOpenDocument(clip, true)) {
        ActivateDocument(open);
        return;
    }
    // Documents and pictures only: a clip that could run is never handed on.
    if (!IsEditableClipFile(clip) || !DocDispatcher()->OpenFile(clip)) {
        // The message is meant for file types that may not be edited; when opening an editable
        // clip fails, nothing is added here.
        if (!IsEditableClipFile(clip))
            ShowMsg(Utf16ToUtf8(FormatW(u"Unable to launch editor for clip \"%s\".", {ClipName(clip)})),
                    kMsgInformation, kButtonsOK);
    }
}

void RenameClip() {
    const std::u16string clip = CurrentClipHook ? CurrentClipHook() : std::u16string();
    if (clip.empty() || !InputLineHook) {
        ShowCommandNotAvailable(5212);
        return;
    }
    std::u16string name = ClipName(clip);
    if (!InputLineHook(u"Rename Clip", name, int32_t(kMaxClipNameLength))) return;
    // The name is tested before the document is closed, so a name that is not valid leaves an open
    // clip open.
    if (!IsValidClipName(name)) {
        ShowMsg(Utf16ToUtf8(FormatW(u"Unable to rename clip \"%s\".", {ClipName(clip)})), kMsgInformation, kButtonsOK);
        return;
    }
    bool wasOpen = false;
    if (!CloseClipDocument(clip, wasOpen)) return;
    // The question runs from inside RenameClipFile, with the file that has the wanted name
    // already; only yes allows replacing it.
    const std::u16string renamed = RenameClipFile(clip, name, [](std::u16string_view existing) {
        return ShowMsg(Utf16ToUtf8(FormatW(u"The clip \"%s\" already exists. Replace it?", {ClipName(existing)})),
                       kMsgConfirmation, kButtonsYesNo) == kResultYes;
    });
    // An empty result means the clip was not renamed. If its document was closed for the renaming,
    // it is opened again under the old name.
    if (renamed.empty()) {
        ShowMsg(Utf16ToUtf8(FormatW(u"Unable to rename clip \"%s\".", {ClipName(clip)})), kMsgInformation, kButtonsOK);
        if (wasOpen) DocDispatcher()->OpenFile(clip);
        return;
    }
    // The renamed file becomes the current clip before the library is told of the change, so a
    // listener asking for the current clip gets the new name.
    if (SetCurrentClipHook) SetCurrentClipHook(renamed);
    if (ClipLibraryChangedHook) ClipLibraryChangedHook();
    if (wasOpen) DocDispatcher()->OpenFile(renamed);
}

}  // namespace

// Needs at least one range, since the caret goes to the start of range 0.
void SelectRanges(TDoc& doc, TCompoundFragment& ranges) {
    doc.Selection->Assign(ranges);
    {
        // The flag applies to placing and scrolling only; it ends with the braces, before the
        // selection change is announced and the window repainted.
        TStateFlag intoView(doc, kStateScrollStoreOnly);
        doc.PlaceCaret(ranges.GetRange(0)->Start, kCaretNoDisplay);
        doc.ScrollCaretIntoView(0);
    }
    doc.SelectionChanged();
    doc.Repaint();
}

// False means the list was empty or held only nulls, and the selection is then unchanged. Callers
// rely on this to stop before a delete or copy would work on the user's own selection.
bool SelectFieldRanges(TDoc& doc, const std::vector<TField*>& fields) {
    TPooledFragment ranges(AcquireFragment());
    RangesOf(doc, fields, *ranges);
    if (fields.empty() || !std::any_of(fields.begin(), fields.end(), [](TField* f) { return f != nullptr; }))
        return false;
    SelectRanges(doc, *ranges);
    return true;
}

bool DeleteFieldRanges(TDoc& doc, const std::vector<TField*>& fields) {
    if (!SelectFieldRanges(doc, fields)) return false;
    // Tested after selecting, because the test looks at the selection. When it refuses, the fields
    // stay selected and nothing is deleted.
    if (SelectionHasNoteEnd(doc)) {
        ShowNoteEndMessage();
        return false;
    }
    doc.Perform(kCmdDeleteText, intptr_t(doc.Selection.get()), 0, 0, 0, 0);
    return true;
}

// With the caret in a note's text, the neighbours follow from that note's place in the list.
// Elsewhere the reference marks are compared with the caret, and notes without a mark are passed
// over.
TNoteNeighbours FindNoteNeighbours(TDoc& doc, int32_t kind, bool goTo) {
    TNoteNeighbours result;
    doc.RebuildFieldIndex();
    TList list;
    CollectNoteTexts(doc, kind, list);
    const std::vector<TField*> notes = ListOf(list);
    const TDocPos caret = doc.Caret;
    if (doc.StoryOfPar(caret.Par) == kind) {
        for (size_t i = 0; i < notes.size(); ++i) {
            const TDocRange range = doc.FieldIndex().FieldRange(*notes[i]);
            if (Within(caret, range)) {
                result.Current = notes[i];
                result.Previous = i > 0 ? notes[i - 1] : nullptr;
                result.Next = i + 1 < notes.size() ? notes[i + 1] : nullptr;
                break;
            }
        }
        return result;
    }
    size_t next = notes.size();
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!notes[i]->Linked) continue;
        const TDocRange mark = doc.FieldIndex().FieldRange(*notes[i]->Linked);
        // Overwritten at each mark before the caret, so the last one found remains; next below
        // keeps the first mark behind the caret.
        if (Before(mark.Start, caret)) result.Previous = notes[i];
        if (SameDocPos(mark.Start, caret) && !result.Current) result.Current = notes[i];
        if (Before(caret, mark.Start) && next == notes.size()) next = i;
    }
    result.Next = next < notes.size() ? notes[next] : nullptr;
    // With no mark exactly at the caret, the next note stands in as current. In a text with marks
    // over offsets 5 to 6 and 9 to 10, a caret at 6 gives the second note here, and goTo then
    // changes it to the first. A mark starting right at 6 would keep its place.
    if (!result.Current) result.Current = result.Next;
    // Just behind a reference mark, that note is the one meant.
    if (goTo && result.Previous && result.Previous->Linked &&
        SameDocPos(doc.FieldIndex().FieldRange(*result.Previous->Linked).End, caret) &&
        (!result.Current || result.Current == result.Next))
        result.Current = result.Previous;
    return result;
}

// True means the id was dealt with, even if there was nothing to do; false lets the earlier
// handler have it. The commands before the document test work with no document open.
bool RunReferenceCommand(TDoc* doc, int32_t id) {
    if (id < 4510 || id > 5813) return false;
    if (id == 5205 || id == 5210 || id == 5212) {
        id == 5205 ? DeleteClip() : id == 5210 ? EditClip() : RenameClip();
        return true;
    }
    if (id >= 5800 && id <= 5803) {
        static constexpr int32_t kBits[] = {kEditNoInstanceHighlight, kEditInstancesExactMatch,
                                            kEditEnterSelectsInstances, kEditNoInstancePreviews};
        // Each id flips the bit at its place in the table: 5801 minus 5800 is 1, the exact match
        // bit.
        EditOptions.Flags ^= kBits[id - 5800];
        if (id == 5800 && (EditOptions.Flags & kEditNoInstanceHighlight))
            ShowMsg("\"Highlight instances of selected text\" is now off.\r\rYou can reactivate it on the \"Edit\" "
                    "tab of the \"Tools | Options...\" dialog.",
                    kMsgInformation, kButtonsOK);
        return true;
    }
    if (id == 4534 || id == 4535 || id == 5315 || id == 5316) {
        // These are choices, not switches: 4534 and 5315 set their bit, 4535 and 5316 clear it, so
        // repeating one changes nothing. Ids below 5000 concern bookmarks, the others index
        // entries.
        const int32_t bit = id < 5000 ? kGeneralBookmarksByName : kGeneralSortIndexEntries;
        if (id == 4534 || id == 5315)
            GeneralOptions.Flags |= bit;
        else
            GeneralOptions.Flags &= ~bit;
        return true;
    }
    if (!doc) return false;
    switch (id) {
        case 4510: GoToPreviousBookmark(*doc); return true;
        case 4511: GoToNextBookmark(*doc); return true;
        case 4531:
        case 4537: NewBookmark(*doc); return true;
        case 4545: OpenHyperlinks(*doc); return true;
        case 4546: LinkHistoryBack(*doc); return true;
        case 4547: LinkHistoryForward(*doc); return true;
        case 4548:
            EditingState(*doc).LinkHistory.clear();
            // The index goes back to -1 together with the emptied list, so it does not point at an
            // entry that is gone.
            EditingState(*doc).LinkHistoryIndex = -1;
            return true;
        case 4550: SelectFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeHyperlink).Hyperlinks)); return true;
        case 4555: CopyFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeHyperlink).Hyperlinks)); return true;
        case 4565: DeleteFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeHyperlink).Hyperlinks)); return true;
        case 4560: doc->PerformCmd(kCmdDeactivateSelectedHyperlinks); return true;
        case 4561: doc->PerformCmd(kCmdHyperlinkTextsToAddresses); return true;
        case 5051:
        // The note kind comes from the id: 5051 gives 1 and 5052 gives 2.
        case 5052: InsertNote(*doc, uint8_t(id - 5050)); return true;
        case 5057:
        case 5058:
        case 5059: ConvertNotes(*doc, ListOf(SelectionFields(*doc).Notes)); return true;
        case 5062: DeleteNotes(*doc, ListOf(SelectionFields(*doc).Notes)); return true;
        case 5063: DeleteNotes(*doc, ListOf(SelectionFields(*doc).Footnotes)); return true;
        case 5064: DeleteNotes(*doc, ListOf(SelectionFields(*doc).Endnotes)); return true;
        case 5065: GoToNote(*doc, kStoryFootnotes, 0); return true;
        case 5066: GoToNote(*doc, kStoryEndnotes, 0); return true;
        case 5067: GoToNote(*doc, kStoryFootnotes, -1); return true;
        case 5068: GoToNote(*doc, kStoryFootnotes, 1); return true;
        case 5069: GoToNote(*doc, kStoryEndnotes, -1); return true;
        case 5070: GoToNote(*doc, kStoryEndnotes, 1); return true;
        case 5075:
        case 5076: {
            // Goes to the other side of the first listed note, like GoToNote with 0 but chosen
            // from the selection instead of the caret. Without such a note the command still
            // counts as handled.
            TSelectionFields& listed = SelectionFields(*doc);
            const TList& notes = id == 5075 ? listed.Footnotes : listed.Endnotes;
            if (!notes.Count) return true;
            TField& note = *notes.ItemAs<TField>(0);
            const bool inStory = doc->StoryOfPar(doc->Caret.Par) == (id == 5075 ? kStoryFootnotes : kStoryEndnotes);
            PlaceAndShow(*doc, inStory ? NoteMarkPos(*doc, note) : NoteTextPos(*doc, note));
            return true;
        }
        case 5080:
        case 5081:
        case 5085:
        case 5086: {
            TSelectionFields& listed = SelectionFields(*doc);
            // 5080 and 5081 select the reference marks, 5085 and 5086 the note texts; the first of
            // each pair is for footnotes.
            SelectNoteParts(*doc, ListOf(id == 5080 || id == 5085 ? listed.Footnotes : listed.Endnotes), id < 5085);
            return true;
        }
        case 5295: IndexCommand(*doc, false, false); return true;
        case 5300:
        case 5301: NewIndexEntry(*doc); return true;
        case 5303: IndexAutoMark(*doc); return true;
        case 5330:
        case 5331: IndexCommand(*doc, true, id == 5331); return true;
        case 5332: SelectFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeIndex).Indexes)); return true;
        case 5333: CopyFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeIndex).Indexes)); return true;
        case 5335: DeleteFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeIndex).Indexes)); return true;
        // Hands the index fields themselves to the command, unlike 5335, which selects their
        // ranges and deletes the text.
        case 5334: {
            TList indexes;
            for (TField* field : ListOf(SelectionFields(*doc, kFieldTypeIndex).Indexes)) indexes.Add(field);
            if (indexes.Count) doc->PerformCmdData(kCmdRemoveFields, intptr_t(&indexes));
            return true;
        }
        case 4640: SelectFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeToc).Tocs)); return true;
        case 4645: CopyFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeToc).Tocs)); return true;
        case 4655: DeleteFieldRanges(*doc, ListOf(SelectionFields(*doc, kFieldTypeToc).Tocs)); return true;
        case 5350:
        case 5351: {
            doc->RebuildFieldIndex();
            TList locked;
            // Only 5350 collects the locked fields around the start of the selection. If it finds
            // none, the command receives 0, just as it does for 5351.
            if (id == 5350)
                for (TField* field : doc->Fields)
                    if (field && field->Class == kFieldLocked) {
                        const TDocRange range = doc->FieldIndex().FieldRange(*field);
                        const TDocPos at = doc->SelStartPos();
                        if (Within(at, range)) locked.Add(field);
                    }
            doc->PerformCmdData(kCmdLockSelection, locked.Count ? intptr_t(&locked) : 0);
            doc->Repaint();
            return true;
        }
        default: return false;
    }
}

// Has an effect once: a second call would wrap this handler around itself. If the edit block has
// no handler slot yet, installed stays false and a later call can still succeed.
void InstallReferenceCommands() {
    static bool installed = false;
    TBlockHandler* edit = TCommandManager::HandlerOf(kBlockEdit.First);
    if (!edit || installed) return;
    installed = true;
    // The earlier handler is copied before the slot is overwritten, and the new one keeps that
    // copy for the ids it passes on.
    TBlockHandler previous = *edit;
    *edit = [previous](TCommandManager& manager, int32_t id) {
        // Covers only the commands handled here. The earlier handler is called outside the try
        // block, so its exceptions reach the caller as before.
        try {
            if (RunReferenceCommand(manager.CommandTargetDocument(), id)) {
                RequestUiRefresh();
                return;
            }
        } catch (const ECommandNotAvailable&) {
            ShowCommandNotAvailable(id);
            return;
        }
        if (previous) previous(manager, id);
    };
}

}  // namespace vlx
