#include "ui/docwindow/key_commands.h"

#include <algorithm>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/typing.h"
#include "editing/selection_commands.h"
#include "editing/typing.h"
#include "foundation/char_classes.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window_timers.h"

namespace vlx {

namespace {

// The characters of 3000 to 3027.
constexpr char16_t kCommandChars[28] = {0x000D, 0x000B, 0x000C, 0x0009, 0x00A9, 0x00AE, 0x2122, 0x00A0, 0x2011, 0x00AD,
                                        0x2026, 0x2014, 0x2013, 0x0027, 0x2018, 0x2019, 0x201C, 0x201D, 0x00AB, 0x00BB,
                                        0x201E, 0x201C, 0x000F, 0x00A7, 0x00B6, 0x2003, 0x2002, 0x2005};

// Flags of the delete command (code 16).
constexpr int32_t kDeleteBase = 256;
constexpr int32_t kDeleteSmartWords = 64;
constexpr int32_t kDeleteSmartSelection = 128;
constexpr int32_t kDeleteForward = 0x8000;
// "Edit" flag: smart cut and paste.
constexpr int32_t kEditSmartCutPaste = 0x20;
// "Autocorrect" flag: a table that comes to touch the table above it (a
// deletion between them) takes that table's cell edges.
constexpr uint16_t kAutocorrectAlignTouchingTables = 0x800;

const char kNoteEndMessage[] =
        "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole footnote/endnote, you "
        "must delete the corresponding footnote/endnote reference mark in the document main text. The note itself "
        "will be removed automatically.";

bool SmartCutPaste() { return (EditOptions.Flags & kEditSmartCutPaste) != 0; }

void InsertCharacter(TDoc& doc, int32_t id) {
    // A paragraph end at the very start of a table splits the table there:
    // an ordinary paragraph comes in front of it.
    if (id == 3000 && !doc.HasSelection() && doc.Caret.Offset == 0 && IsTablePar(doc, doc.Caret.Par) &&
        TableFirstPar(doc, doc.Caret.Par) == doc.Caret.Par) {
        doc.PerformCmd(kCmdSplitTable);
        return;
    }
    const char16_t ch = kCommandChars[id - 3000];
    const bool isBreak = id == 3000 || id == 3001 || id == 3002 || id == 3022;
    std::u16string text;
    if (id == 3002 || id == 3022) {
        const TDocPos at = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
        if (at.Offset > 0) text += u'\r';
    }
    text += ch;
    if (id == 3002) text += u'\r';
    // A multiple selection is reduced to its first range.
    if (doc.Selection->Count() > 1) {
        const TDocRange first = *doc.Selection->GetRange(0);
        doc.SelectDocRange(first, 0);
    }
    TMemory buffer;
    buffer.AppendWideString(text);
    const uint32_t before = doc.LastOperationId();
    doc.PushState(kStateLanguageUnchanged);
    try {
        doc.PendingUndoKind = kUndoTextInput;
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&buffer), 0);
    } catch (...) {
        doc.PopState();
        throw;
    }
    doc.PopState();
    MarkTypedOperation(doc, before, isBreak ? u' ' : ch);
    if (isBreak && KeystrokeSoundsOn) PlayEventSound(12400);
}

// Marks the deletion of one character for group undo.
void MarkDeletion(TDoc& doc, uint32_t before, char16_t ch, bool backward) {
    const bool separator = ch == u' ' || (backward && ch == 0x000B) || IsWordDelimiter(ch) != 0;
    MarkTypedOperation(doc, before, separator ? u' ' : u'a', true);
}

bool DeleteRangeChecked(TDoc& doc, TDocRange range, int32_t flags) {
    if (RangeHasNoteEnd(doc, range)) {
        ShowMsg(kNoteEndMessage, kMsgInformation, kButtonsOK);
        return false;
    }
    doc.PendingUndoKind = kUndoDeleteText;
    doc.PerformCmdFlags(kCmdDeleteText, 0, flags, reinterpret_cast<intptr_t>(&range.End),
                        reinterpret_cast<intptr_t>(&range.Start));
    PlayEventSound(kSoundDeletion);
    return true;
}

// Whether a deletion may bring two tables together: the lower one may then
// be aligned with the upper one (JoinTouchingTables).
bool SeparatesTwoTables(const TDoc& doc, int32_t first, int32_t last) {
    return first > 0 && last + 1 < doc.Pars.Count && IsTablePar(doc, first - 1) && IsTablePar(doc, last + 1) &&
           !SameTable(doc, first - 1, last + 1);
}

bool DeleteSelection(TDoc& doc, bool forward) {
    if (SelectionHasNoteEnd(doc)) {
        ShowMsg(kNoteEndMessage, kMsgInformation, kButtonsOK);
        return false;
    }
    // One range of whole paragraphs between two tables.
    bool joins = false;
    if (doc.Selection->Count() == 1) {
        const TDocRange range = *doc.Selection->GetRange(0);
        const int32_t p = range.Start.Par, q = range.End.Par;
        joins = range.Start.Offset == 0 && range.End.Offset == doc.ParLength(q) &&
                q < doc.StoryLastPar(doc.StoryOfPar(q)) && SeparatesTwoTables(doc, p, q);
    }
    int32_t flags = kDeleteBase;
    if (SmartCutPaste()) flags |= kDeleteSmartSelection;
    if (forward) flags |= kDeleteForward;
    doc.PendingUndoKind = kUndoDeleteText;
    doc.PerformCmdFlags(kCmdDeleteText, reinterpret_cast<intptr_t>(doc.Selection.get()), flags, 0, 0);
    PlayEventSound(kSoundDeletion);
    return joins;
}

char16_t CharAt(const TDoc& doc, const TDocPos& pos) {
    TDocRange range{pos, pos};
    ++range.End.Offset;
    const std::u16string text = TextBetween(doc, range, 0);
    return text.empty() ? u'\r' : text[0];
}

// Deletes the character after (forward) or before the caret, or the
// selection; true when the deletion may have brought two tables together.
bool DeleteChar(TDoc& doc, bool forward) {
    if (doc.HasSelection()) return DeleteSelection(doc, forward);
    TDocRange range{doc.Caret, doc.Caret};
    const int32_t par = doc.Caret.Par;
    bool joins = false;
    if (forward) {
        if (doc.Caret.Offset < doc.ParLength(par) - 1) {
            ++range.End.Offset;
        } else {
            // The paragraph mark: joins the next paragraph of the same story.
            if (par + 1 >= doc.Pars.Count || doc.StoryOfPar(par + 1) != doc.StoryOfPar(par)) return false;
            range.End = TDocPos{par + 1, 0, 0, 0};
            // An empty paragraph between two tables.
            joins = doc.Caret.Offset == 0 && doc.ParLength(par) == 1 && !IsTablePar(doc, par) &&
                    SeparatesTwoTables(doc, par, par);
        }
    } else {
        if (doc.Caret.Offset > 0) {
            --range.Start.Offset;
        } else {
            if (par <= 0 || doc.StoryFirstPar(doc.StoryOfPar(par)) == par) return false;
            range.Start = TDocPos{par - 1, doc.ParLength(par - 1) - 1, 0, 0};
            // The empty paragraph above a table, below another.
            joins = IsTablePar(doc, par) && doc.ParLength(par - 1) == 1 && !IsTablePar(doc, par - 1) &&
                    SeparatesTwoTables(doc, par - 1, par - 1);
        }
    }
    const char16_t ch = CharAt(doc, range.Start);
    const uint32_t before = doc.LastOperationId();
    int32_t flags = kDeleteBase | (forward ? kDeleteForward : 0);
    if (!DeleteRangeChecked(doc, range, flags)) return false;
    MarkDeletion(doc, before, ch, !forward);
    // A word character deleted forward changed the word at the caret.
    if (forward && ch >= 32 && IsWordDelimiter(ch) == 0) CheckWordAtCaret(doc, true, MainWindowNow());
    return joins;
}

// After a deletion brought two tables together, with the AutoCorrect option
// that aligns a table touching the one above: the lower table's rows take
// the upper table's cell edges, undone with the deletion in one step.
void JoinTouchingTables(TDoc& doc) {
    if (!(AutocorrectOptions.Flags & kAutocorrectAlignTouchingTables) || doc.HasSelection()) return;
    const int32_t p = doc.Caret.Par;
    if (doc.Caret.Offset != 0 || p <= 0 || !IsTablePar(doc, p) || RowFirstPar(doc, p) != p || !IsTablePar(doc, p - 1))
        return;
    const uint32_t before = doc.LastOperationId();
    doc.PendingUndoKind = kUndoDeleteText;
    doc.PerformCmdData(kCmdTableFixUp, p);
    if (doc.LastOperationId() != before)
        if (TOperation* op = doc.OperationAt(doc.UndoIndex)) op->Flags |= kOpJoined;
}

void DeleteWord(TDoc& doc, bool next) {
    TDocPos start = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
    TDocRange range{start, start};
    if (next) {
        range.End = NextWordStart(doc, start);
    } else {
        if (doc.HasSelection()) doc.PlaceCaret(start, 0);
        range.Start = PrevWordStart(doc, start);
    }
    if (range.Start.Par == range.End.Par && range.Start.Offset == range.End.Offset) return;
    DeleteRangeChecked(doc, range,
                       kDeleteBase | (SmartCutPaste() ? kDeleteSmartWords : 0) | (next ? kDeleteForward : 0));
}

// The laid-out line of a position: its first character and its length;
// false when the paragraph is not laid out.
bool LineOf(TDoc& doc, const TDocPos& pos, int32_t& first, int32_t& count, bool& last) {
    TPar& p = *doc.Par(pos.Par);
    if (p.LineCount() == 0) return false;
    const int32_t index = p.LineOfChar(pos.Offset, pos.Line, false);
    if (index < 0 || index >= p.LineCount()) return false;
    const TLine& line = *p.LineAt(index);
    first = line.First;
    count = line.Count;
    last = index == p.LineCount() - 1;
    return true;
}

void DeleteLinePart(TDoc& doc, int32_t id) {
    const TDocPos start = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
    int32_t first = 0;
    int32_t count = 0;
    bool last = false;
    if (!LineOf(doc, start, first, count, last)) return;
    TDocRange range{start, start};
    const int32_t parLength = doc.ParLength(start.Par);
    if (id == 3280) {
        range.Start.Offset = first;
        range.End.Offset = std::min(first + count, parLength - 1);
    } else if (id == 3300) {
        range.Start.Offset = first;
    } else {
        int32_t end = first + count;
        const char16_t lastChar = end > first ? CharAt(doc, TDocPos{start.Par, end - 1, 0, 0}) : u'\0';
        if (last || lastChar == 0x000B || lastChar == 0x000C || lastChar == 0x000E) --end;
        range.End.Offset = std::min(std::max(end, start.Offset), parLength - 1);
    }
    if (range.Start.Offset >= range.End.Offset) return;
    const int32_t flags = kDeleteBase | (id == 3280 && SmartCutPaste() ? kDeleteSmartWords : 0);
    if (DeleteRangeChecked(doc, range, flags)) doc.PlaceCaret(range.Start, 0);
}

}  // namespace

TDocFormKeys& FocusedWindowKeys() {
    // The active document window's own key state; a key state of its own
    // only while no window is active (tests of documents without windows).
    if (TDocForm* form = ActiveDocForm()) return form->Keys;
    static TDocFormKeys windowless;
    return windowless;
}

bool RunKeyCommand(TDoc* doc, int32_t id) {
    const bool known = (id >= 3000 && id <= 3027) || (id >= 3200 && id <= 3320 && id % 20 == 0) || id == 3720 ||
                       id == 3740 || id == 3840 || id == 3860 || id == 3880 || id == 3900;
    if (!known) return false;
    if (id == 3720) {
        SetOverwriteMode(!OverwriteMode());
        // The caret takes the mode's shape; a window makes its system caret
        // again in that shape.
        if (doc) doc->UpdateCaretShape();
        if (doc && doc->Form) doc->Form->UpdateCaret();
        PlayEventSound(kSoundToggleOverwrite);
        CommandManager().UiRefreshRequested = true;
        return true;
    }
    if (!doc) return true;
    // Every key command but Select All changes the text: a read-only
    // document refuses them, whichever way they come.
    if (id != 3740 && doc->RefuseIfReadOnly()) return true;
    switch (id) {
        case 3200:
        case 3220:
            if (DeleteChar(*doc, id == 3200)) JoinTouchingTables(*doc);
            break;
        case 3240: DeleteWord(*doc, false); break;
        case 3260: DeleteWord(*doc, true); break;
        case 3280:
        case 3300:
        case 3320: DeleteLinePart(*doc, id); break;
        case 3740: SelectAll(*doc); break;
        case 3840:
            doc->Undo();
            PlayEventSound(kSoundUndo);
            break;
        case 3860:
            doc->Redo();
            PlayEventSound(kSoundRedo);
            break;
        case 3880:
            doc->UndoAll();
            PlayEventSound(kSoundUndo);
            break;
        case 3900:
            doc->RedoAll();
            PlayEventSound(kSoundRedo);
            break;
        default: InsertCharacter(*doc, id); break;
    }
    CommandManager().UiRefreshRequested = true;
    return true;
}

void InstallKeyCommands() {
    static bool installed = false;
    TBlockHandler* edit = TCommandManager::HandlerOf(3000);
    if (!edit || installed) return;
    installed = true;
    THotKeyEnvironment& environment = HotKeyManager().Environment;
    environment.DocumentActive = [] {
        const TDoc* doc = DocDispatcher() ? DocDispatcher()->Active : nullptr;
        return doc && doc->Form;
    };
    environment.EnterCharCode = [](std::string_view code) {
        if (TDoc* doc = DocDispatcher() ? DocDispatcher()->Active : nullptr)
            EnterCharCode(*doc, FocusedWindowKeys(), code);
    };
    environment.GoToQuickMark = [](int32_t slot) { return DocDispatcher() && DocDispatcher()->GoToQuickMark(slot); };
    TBlockHandler previous = *edit;
    *edit = [previous](TCommandManager& manager, int32_t id) {
        if (!RunKeyCommand(manager.CommandTargetDocument(), id) && previous) previous(manager, id);
    };
}

}  // namespace vlx
