#include "ui/shell/edit_commands.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/selection.h"
#include "editing/calculation.h"
#include "editing/clipboard_manager.h"
#include "editing/paragraph_commands.h"
#include "editing/paste.h"
#include "editing/selection_commands.h"
#include "editing/vezare_bank.h"
#include "formats/save.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/locale/chartype.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/key_commands.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/floating_toolbar.h"
#include "ui/shell/main_window.h"
#include "ui/shell/save_commands.h"
#include "ui/shell/save_pictures.h"

namespace vlx {

namespace {

// The commands of the block 3000-4500 (single ids and ranges).
constexpr std::pair<int32_t, int32_t> kEditBlockCommands[] = {
        {3000, 3027}, {3080, 3083}, {3200, 3200}, {3220, 3220}, {3240, 3240}, {3260, 3260}, {3280, 3280}, {3300, 3300},
        {3320, 3320}, {3340, 3340}, {3360, 3360}, {3380, 3384}, {3400, 3400}, {3420, 3420}, {3440, 3440}, {3445, 3445},
        {3460, 3460}, {3480, 3480}, {3485, 3486}, {3500, 3500}, {3510, 3511}, {3520, 3520}, {3540, 3540}, {3560, 3560},
        {3570, 3571}, {3580, 3580}, {3590, 3590}, {3595, 3595}, {3600, 3600}, {3605, 3605}, {3620, 3620}, {3630, 3630},
        {3640, 3641}, {3645, 3649}, {3669, 3672}, {3675, 3676}, {3678, 3680}, {3682, 3682}, {3700, 3700}, {3720, 3720},
        {3740, 3740}, {3745, 3745}, {3760, 3760}, {3780, 3780}, {3785, 3785}, {3800, 3800}, {3805, 3805}, {3810, 3810},
        {3820, 3820}, {3840, 3840}, {3860, 3860}, {3880, 3880}, {3900, 3900}, {3920, 3920}, {3925, 3925}, {3930, 3931},
        {3935, 3936}, {3940, 3940}, {3960, 3960}, {3980, 3980}, {4000, 4000}, {4020, 4020}, {4025, 4025}, {4030, 4030},
        {4035, 4035}, {4040, 4040}, {4120, 4120}, {4220, 4220}, {4225, 4227}, {4230, 4242}, {4260, 4300}, {4500, 4500}};

bool IsEditBlockCommand(int32_t id) {
    for (const auto& [first, last] : kEditBlockCommands)
        if (id >= first && id <= last) return true;
    return false;
}

// The delete command that deletes a selection forward.
constexpr int32_t kCmdDeleteForward = 3200;

// Holds the clipboard open for one copy and marks the copy in progress.
class TCopyScope {
public:
    TCopyScope() : was_(SaveMarks.ClipboardCopy) { SaveMarks.ClipboardCopy = true; }
    ~TCopyScope() {
        ClipboardManager()->Close();
        SaveMarks.ClipboardCopy = was_;
    }
    TCopyScope(const TCopyScope&) = delete;
    TCopyScope& operator=(const TCopyScope&) = delete;

private:
    bool was_;
};

// Copies the selection to the clipboard; false (after telling the user)
// when the clipboard could not be had. quiet: a failing writer raises to
// the caller instead of showing the copy error.
bool CopyToClipboard(TDoc& doc, bool quiet) {
    TCopyScope scope;
    TClipboardManager& clipboard = *ClipboardManager();
    if (!clipboard.Open(clipboard.CommandTimeout)) {
        ShowMsg(kClipboardBusyMessage, kMsgError, kButtonsOK);
        return false;
    }
    if (quiet) return clipboard.CopySelection(doc);
    try {
        if (!clipboard.CopySelection(doc)) return false;
    } catch (const std::exception&) {
        ShowMsg(kCopyErrorMessage, kMsgError, kButtonsOK);
        return false;
    }
    return true;
}

void Copy(TDoc& doc) {
    if (CopyToClipboard(doc, false)) PlayEventSound(kSoundCopy);
    RefreshUiNow();
}

// Deletes what a cut took: whole rows, columns or a whole table go as
// cells ("Delete cells"), anything else as a forward deletion.
void DeleteCutSelection(TDoc& doc) {
    const int32_t kind = TableSelectionKind(doc);
    if (IsCellSelection(doc) && kind >= 1 && kind <= 3) {
        CommandManager().PushCommandTarget(&doc);
        struct TPop {
            ~TPop() { CommandManager().PopCommandTarget(); }
        } pop;
        ExecuteCommand(kUiCmdDeleteCells);
        return;
    }
    RunKeyCommand(&doc, kCmdDeleteForward);
}

void Cut(TDoc& doc) {
    if (!doc.HasSelection()) return;
    if (!CopyToClipboard(doc, true)) return;
    // The text goes only once it is safely on the clipboard.
    DeleteCutSelection(doc);
    if (!doc.HasSelection()) PlayEventSound(kSoundCut);
}

// ---- the Rodovi Doze ----

// 3440: the selection goes to the end of the Rodovi Doze, in a paragraph of
// its own.
bool AppendToVezareBank(TDoc& doc) {
    if (!doc.HasSelection() || &doc == &VezareBank().Doc()) return false;
    if (!VezareBank().Append(doc)) return false;
    PlayEventSound(kSoundAppendToVezareBank);
    return true;
}

// 3445: appended, then deleted as a cut deletes.
void CutToVezareBank(TDoc& doc) {
    if (!AppendToVezareBank(doc)) return;
    DeleteCutSelection(doc);
    if (!doc.HasSelection()) PlayEventSound(kSoundCutToVezareBank);
}

void EmptyVezareBank() {
    if (!VezareBank().HasContent()) return;
    VezareBank().Clear();
    PlayEventSound(kSoundEmptyVezareBank);
}

void PasteVezareBank(TDoc& doc) {
    if (&doc == &VezareBank().Doc() || !VezareBank().HasContent()) return;
    doc.Perform(kCmdPasteVezareBank, 0, 0, 0, 0, 0);
    PlayEventSound(kSoundPasteVezareBank);
}

void Paste(TDoc& doc, int32_t id) {
    // A clipboard that another program keeps locked is reported, not
    // silently skipped.
    if (!ClipboardManager()->Open(ClipboardManager()->CommandTimeout)) {
        ShowMsg(kClipboardBusyMessage, kMsgError, kButtonsOK);
        return;
    }
    ClipboardManager()->Close();
    TPasteData data;
    data.Source = kPasteFromClipboard;
    data.Command = id;
    doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    PlayEventSound(kSoundPaste);
}

// The first and last paragraph of the selection's first range (the caret's
// paragraph without a selection).
std::pair<int32_t, int32_t> SelectedPars(TDoc& doc) {
    if (!doc.HasSelection()) return {doc.Caret.Par, doc.Caret.Par};
    doc.NormalizeSelection(*doc.Selection);
    const TDocRange& r = *doc.Selection->GetRange(0);
    return {r.Start.Par,
            std::max(r.Start.Par, r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par)};
}

// The selected text, all ranges joined, or the word at the caret.
std::u16string SelectedOrWordText(TDoc& doc) {
    if (doc.HasSelection()) {
        std::u16string text;
        for (const TDocRange& r : doc.Selection->Ranges()) text += TextBetween(doc, r, 0);
        return text;
    }
    const TDocSpan word = WordAt(doc, doc.Caret);
    TDocRange r{word.Pos, word.Pos};
    r.End.Offset += word.Length;
    return TextBetween(doc, r, 0);
}

// The selection stays, so that the commands can be repeated on it.
void ChangeCase(TDoc& doc, int32_t kind) { doc.Perform(kCmdChangeCase, 0, 0, kChangeCaseKeepSelection, kind, 0); }

// "Cycle through case": lower case becomes headings, upper case lower
// case, anything else upper case.
void CycleCase(TDoc& doc) {
    const std::u16string text = SelectedOrWordText(doc);
    bool lower = false, upper = false;
    for (char16_t c : text) {
        if (IsCharLowerW(c)) lower = true;
        if (IsCharUpperW(c)) upper = true;
    }
    ChangeCase(doc, lower && !upper ? kCaseHeading : upper && !lower ? kCaseLower : kCaseUpper);
}

void SelectParagraph(TDoc& doc) {
    const int32_t par = doc.SelStartPos().Par;
    TDocRange r = ParRange(doc, par);
    r.End.Offset = std::max(r.Start.Offset, r.End.Offset - 1);
    doc.SelectDocRange(r, 0);
}

}  // namespace

void ShowCommandNotAvailable(int32_t id) {
    std::string name = GetCommandName(id, kNameNoFallback);
    if (name.empty()) name = Format("Command %d", {id});
    // Menu captions carry their accelerator marks and ellipses.
    std::string plain;
    for (char c : name)
        if (c != '&') plain += c;
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    ShowMsg(Format("\"%s\" is not available yet.", {plain}), kMsgInformation, kButtonsOK);
}

namespace {

// "Select browse object": the floating toolbar beside the active document
// window's browse button, which stays drawn pressed while the toolbar shows.
void ShowBrowseObjectToolbarBesideScrollBar() {
    TDocForm* form = ActiveDocForm();
    TScrollBarEx* bar = form ? form->VertScrollBar : nullptr;
    if (!bar || !bar->IsShown(sbpSelect)) return;
    const RECT part = bar->PartRects[sbpSelect];
    const POINT topLeft = bar->ClientToScreen(POINT{part.left, part.top});
    const POINT bottomRight = bar->ClientToScreen(POINT{part.right, part.bottom});
    TFloatingToolbar::DocumentActive = [] { return ActiveDocForm() != nullptr; };
    TFloatingToolbar::Hidden = [] {
        if (TDocForm* active = ActiveDocForm(); active && active->VertScrollBar) {
            active->VertScrollBar->PressedPart = sbpNone;
            active->VertScrollBar->Invalidate();
        }
    };
    ShowBrowseObjectToolbar(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
    bar->PressedPart = sbpSelect;
    bar->Invalidate();
}

}  // namespace

bool RunEditCommand(TDoc* doc, int32_t id) {
    switch (id) {
        case 3340:
            if (doc) Copy(*doc);
            return true;
        case 3420:
            if (doc) Cut(*doc);
            return true;
        case 3440:
            if (doc) AppendToVezareBank(*doc);
            return true;
        case 3445:
            if (doc) CutToVezareBank(*doc);
            return true;
        case 3460: EmptyVezareBank(); return true;
        case 3480:
            if (doc) PasteVezareBank(*doc);
            return true;
        case 3485: ClipboardManager()->VezareBankCollects = !ClipboardManager()->VezareBankCollects; return true;
        case 3486: EditOptions.Flags ^= kEditVezareBankPlainText; return true;
        case 3360:
        case 3380:
        case 3381:
        case 3382:
        case 3383:
        case 3384:
            if (doc) Paste(*doc, id);
            return true;
        case 3680:
            if (doc) SaveSelectionAs(*doc);
            return true;
        case 3700:
            if (doc) SavePictures(*doc);
            return true;
        case 3745:
            if (doc) InvertSelection(*doc);
            return true;
        case 3760:
            if (doc) doc->SelectSpan(WordAt(*doc, doc->SelStartPos()), 0);
            return true;
        case 3785:
            if (doc) doc->SelectDocRange(SentenceAt(*doc, doc->SelStartPos()), 0);
            return true;
        case 3800:
            if (doc) SelectParagraph(*doc);
            return true;
        case 3920:
        case 3925:
        case 3930:
        case 3931:
            if (doc) {
                const auto [first, last] = SelectedPars(*doc);
                if (id == 3920)
                    doc->Perform(kCmdJoinParagraphs, first, 0, 0, 0, last);
                else if (id == 3925)
                    doc->Perform(kCmdSplitParagraphs, first, 0, 0, 0, last);
                else
                    doc->Perform(kCmdSortParagraphs, first, 0, 0, id == 3931 ? 1 : 0, last);
            }
            return true;
        case 3980:
        case 4000:
        case 4020:
        case 4025:
        case 4030:
            if (doc)
                ChangeCase(*doc, id == 3980   ? kCaseUpper
                                 : id == 4000 ? kCaseLower
                                 : id == 4020 ? kCaseInvert
                                 : id == 4025 ? kCaseSentence
                                              : kCaseHeading);
            return true;
        case 4035:
            if (doc) CycleCase(*doc);
            return true;
        case 4120:
            if (doc) CalculateExpression(*doc);
            return true;
        case 4227: ShowBrowseObjectToolbarBesideScrollBar(); return true;
        default:
            if (id >= 4230 && id <= 4242) {
                BrowseTarget = id - 4230;
                return true;
            }
            return false;
    }
}

void InstallEditCommands() {
    static bool installed = false;
    TBlockHandler* edit = TCommandManager::HandlerOf(3000);
    if (!edit || installed) return;
    installed = true;
    // Pasting and emptying the Rodovi Doze wait for it to hold something.
    CommandManager().Environment.ScrapDocHasContent = [] { return VezareBank().HasContent(); };
    TBlockHandler previous = *edit;
    *edit = [previous](TCommandManager& manager, int32_t id) {
        TDoc* doc = manager.CommandTargetDocument();
        if (RunEditCommand(doc, id)) {
            RequestUiRefresh();
            return;
        }
        if (RunKeyCommand(doc, id)) {
            RequestUiRefresh();
            return;
        }
        // The commands of this block that the program has no dialog or
        // engine for yet.
        if (IsEditBlockCommand(id)) {
            ShowCommandNotAvailable(id);
            return;
        }
        if (previous) previous(manager, id);
    };
}

}  // namespace vlx
