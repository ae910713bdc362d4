/*
 * Decides for a command id whether it is available now, for what reason it is not, and whether it
 * shows as checked. IsCommandEnabled opens a slot on a small stack of reasons, sends the id
 * through Route or RouteParam to the routine for its number block, and applies the read-only gate
 * last. The block routines chain Need... helpers, where the first failing check writes the reason
 * and ends the chain, so the order of checks decides what the user reads. Costly questions about
 * the selection go through GetSelectionFact, which keeps answers only during a refresh pass.
 * IsCommandChecked is a separate path that returns 0, 1, or 2 for a mixed selection.
 */
#include "ui/shell/commands.h"

#include <algorithm>
#include <iterator>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "editing/bookmarks.h"
#include "editing/clipboard_manager.h"
#include "editing/hyperlinks.h"
#include "editing/note_operations.h"
#include "editing/section_operations.h"
#include "foundation/colour_modes.h"
#include "foundation/config_manager.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "graphics/format_attributes.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/split_view.h"
#include "ui/shell/command_names.h"
#include "ui/shell/proofing_commands.h"
#include "ui/shell/section_commands.h"
#include "ui/shell/window_commands.h"

namespace vlx {

namespace {

// Ids that the read-only gate treats the other way round: a modifying id in
// the list stays available in a read-only document, any other id in it is
// unavailable there.
constexpr int32_t kReadOnlyExceptions[] = {
        240,   260,   265,   702,   704,   705,   800,   822,   840,   845,   850,   860,   870,   875,   880,   890,
        3340,  3440,  3460,  3485,  3486,  3510,  3640,  3641,  3669,  3670,  3671,  3672,  3675,  3676,  3678,  3679,
        3680,  3682,  3700,  3720,  3740,  3745,  3760,  3780,  3785,  3800,  3805,  3810,  3820,  4220,  4225,  4226,
        4500,  4510,  4511,  4530,  4534,  4535,  4538,  4545,  4546,  4547,  4548,  4550,  4555,  4640,  4645,  4910,
        4915,  5065,  5066,  5067,  5068,  5069,  5070,  5075,  5076,  5080,  5081,  5085,  5086,  5105,  5205,  5210,
        5212,  5213,  5215,  5250,  5260,  5315,  5316,  5320,  5332,  5333,  5800,  5801,  5802,  5803,  5810,  5811,
        5812,  5813,  6570,  6571,  6575,  6582,  6583,  7340,  9020,  9330,  9532,  9562,  9563,  9564,  9565,  9620,
        12020, 12600, 15660, 15661, 15675, 15800, 15810, 15811, 15812, 15813, 15814, 15820, 15825, 15830, 15950, 15951,
        15952, 15953, 15954, 16000, 16100, 17000, 17001, 17002, 203600};
// A wrong count stops the build, so an id dropped or added by accident is noticed. Change the
// number together with the list.
static_assert(std::size(kReadOnlyExceptions) == 137);

// The commands that change the Format Brush's own format while the brush is
// the mouse tool.
constexpr int32_t kBrushFormatCommands[] = {
        702,   704,   705,   9000,  9080,  9081,  9082,  9083,  9180,  9200,   9220,   9270,   9271,   9272,  9273,
        9274,  9285,  12000, 12120, 12140, 12150, 12160, 12161, 12162, 12163,  12164,  12165,  12166,  12167, 12168,
        12169, 12170, 12171, 12180, 12200, 12210, 12215, 12285, 12520, 209050, 212100, 212200, 212400, 212500};
static_assert(std::size(kBrushFormatCommands) == 44);

// Demands strictly rising ids, so a duplicate fails as well as a misplaced one. It runs at compile
// time on both lists because Contains searches them by halving and would miss ids in an unsorted
// list.
template <size_t N>
constexpr bool Sorted(const int32_t (&ids)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (ids[i - 1] >= ids[i]) return false;
    return true;
}
static_assert(Sorted(kReadOnlyExceptions) && Sorted(kBrushFormatCommands));

template <size_t N>
bool Contains(const int32_t (&ids)[N], int32_t id) {
    return std::binary_search(std::begin(ids), std::end(ids), id);
}

// Both ends belong to the range: Between(id, 1500, 1506) accepts seven ids.
constexpr bool Between(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }

bool AnyOf(int32_t id, std::initializer_list<int32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Judges by the file name and the state flag alone; the disk is not consulted, so a file deleted
// meanwhile still counts.
bool HasFileOnDisk(const TDoc& doc) { return !doc.FileName.empty() && !doc.State(kStateNewWithoutFile); }

// Reads the paragraph format already gathered for the selection instead of walking its paragraphs;
// any nonzero value counts as a table.
bool SelectionHasTables(const TDoc& doc) { return doc.CurParFormat.InTable != 0; }

// The selection covers more than one paragraph.
bool SeveralParagraphs(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    const TCompoundFragment& f = *doc.Selection;
    // Two or more ranges count as several paragraphs without comparing where they lie; only a
    // single range has its two ends compared.
    return f.Count() > 1 || f.GetRange(0)->Start.Par != f.GetRange(0)->End.Par;
}

// The first selected paragraph is blank or begins with a space or a
// special character.
bool FirstParBlank(const TDoc& doc) {
    const int32_t i = doc.HasSelection() ? doc.Selection->GetRange(0)->Start.Par : doc.Caret.Par;
    // A position outside the document counts as blank, which also keeps doc.Par from being called
    // with a bad index.
    if (i < 0 || i >= doc.Pars.Count) return true;
    TPar* par = doc.Par(i);
    if (par->Length <= 1) return true;
    const char16_t c = par->CharAt(0);
    // The comparison with the space also takes in tabs and the other control characters below
    // U+0020.
    return c <= u' ' || c == u'\u00A0' || c == kPlainObject;
}

}  // namespace

// The Environment hook, when set, replaces the system query completely. Otherwise Windows is asked
// about each format, which needs no opened clipboard. Registering the RTF name again is harmless,
// since Windows returns the same format number for the same name.
bool TCommandManager::ClipboardHasPastableData() const {
    if (Environment.ClipboardHasData) return Environment.ClipboardHasData();
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT) ||
           IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_HDROP) ||
           IsClipboardFormatAvailable(RegisterClipboardFormatW(u"Rich Text Format"));
}

// In facts, 255 means "not computed yet", while 0 and 1 are stored answers; filling with 0 would
// make a refresh pass read every fact as false.
TCommandManager::TCommandManager() {
    reasons.fill(kNoReason);
    facts.fill(255);
}

// ---- the target document ----

TDoc* TCommandManager::CommandTargetDocument() const {
    // Only the top of the stack is considered. A null entry there means the dispatcher's active
    // document, not the next target below.
    if (!targets.empty() && targets.back()) return targets.back();
    return DocDispatcher()->Active;
}

// Changing the target during a pass discards the stored facts, because they describe the selection
// of the previous document. PopCommandTarget does the same on the way back. Outside a pass nothing
// is stored, so nothing needs clearing.
void TCommandManager::PushCommandTarget(TDoc* doc) {
    targets.push_back(doc);
    if (refreshRunning) facts.fill(255);
}

void TCommandManager::PopCommandTarget() {
    if (!targets.empty()) targets.pop_back();
    if (refreshRunning) facts.fill(255);
}

// ---- the refresh pass ----

void TCommandManager::BeginRefreshPass() {
    facts.fill(255);
    refreshRunning = true;
}

// The facts live no longer than the pass. Between passes the caret and selection may move without
// any notice to this class, so questions asked then are computed afresh.
void TCommandManager::EndRefreshPass() {
    refreshRunning = false;
    facts.fill(255);
}

// Only the outermost pass begins and ends the refresh, so a nested one cannot switch storing off
// while the outer is still asking. outer must be read before BeginRefreshPass sets the flag. Each
// level, nested or not, pushes its own target and pops it again.
TUiRefreshPass::TUiRefreshPass() : outer(!CommandManager().RefreshRunning()) {
    TCommandManager& manager = CommandManager();
    manager.PushCommandTarget(DocDispatcher()->Active);
    if (outer) manager.BeginRefreshPass();
}

// Undoes the constructor in reverse order. After a nested pass the refresh is still running, so
// the pop clears the facts and the outer pass computes them again for its own target.
TUiRefreshPass::~TUiRefreshPass() {
    TCommandManager& manager = CommandManager();
    if (outer) manager.EndRefreshPass();
    manager.PopCommandTarget();
}

// ---- lists ----

bool TCommandManager::IsReadOnlyException(int32_t id) { return Contains(kReadOnlyExceptions, id); }

// Decides whether IsCommandChecked reads the brush's own format while the brush is the mouse tool;
// ids outside the list keep showing the document's state.
bool TCommandManager::IsBrushFormatCommand(int32_t id) { return Contains(kBrushFormatCommands, id); }

// Works by number range alone. A new id inside one of these ranges is therefore refused in
// read-only documents unless it is also entered in kReadOnlyExceptions.
bool TCommandManager::IsModifyingCommand(int32_t id) {
    return InBlock(id, kBlockEdit) || Between(id, 9000, 17999) || Between(id, 203000, 205999) ||
           Between(id, 209000, 217999);
}

// ---- selection facts ----

bool TCommandManager::GetSelectionFact(int32_t fact) {
    // An unknown fact number and a missing document both answer false, the same as a real "no".
    // Callers that must tell these apart have to check the document first.
    if (fact < 0 || fact >= kSelectionFactCount) return false;
    TDoc* doc = CommandTargetDocument();
    if (!doc) return false;
    if (refreshRunning && facts[fact] != 255) return facts[fact] != 0;
    // Counts real computations only; answers taken from the store do not raise it.
    ++FactComputations;
    const bool value = ComputeFact(*doc, fact);
    if (refreshRunning) facts[fact] = value ? 1 : 0;
    return value;
}

// Works out one fact from the document without storing it. The span runs from the start of the
// first range to the end of the last, or is the caret's paragraph when nothing is selected. Facts
// using it therefore also cover unselected paragraphs lying between separate ranges.
bool TCommandManager::ComputeFact(TDoc& doc, int32_t fact) {
    const bool selected = doc.HasSelection();
    const TCompoundFragment& sel = *doc.Selection;
    const int32_t parCount = doc.Pars.Count;
    auto spanFirst = [&] { return selected ? sel.GetRange(0)->Start.Par : doc.Caret.Par; };
    auto spanLast = [&] { return selected ? sel.GetRange(sel.Count() - 1)->End.Par : doc.Caret.Par; };
    switch (fact) {
        case kFactCutsFields: {
            const int32_t first = std::clamp(spanFirst(), 0, std::max(parCount - 1, 0));
            // Using first as the lower bound keeps last from falling before it. The upper bound is
            // at least 0, so the bounds stay in order even in a document without paragraphs, which
            // the next line then answers.
            const int32_t last = std::clamp(spanLast(), first, std::max(parCount - 1, 0));
            if (parCount == 0) return false;
            TDocRange range = ParRange(doc, first);
            // The test covers whole paragraphs from the first to the last one touched, not just
            // the selected characters.
            range.End = ParRange(doc, last).End;
            return RangeCutsField(doc, range, false, nullptr);
        }
        case kFactHasBreaks:
            for (int32_t i = std::max(spanFirst(), 0); i <= spanLast() && i < parCount; ++i)
                if (doc.Par(i)->HasHardBreak(true)) return true;
            return false;
        case kFactInNote: {
            // Only the first paragraph of the span is looked up, so a selection is classed by
            // where it starts.
            const int32_t story = doc.StoryOfPar(spanFirst());
            return story == kStoryFootnotes || story == kStoryEndnotes;
        }
        case kFactWordAtCaret:
            return doc.Caret.Par >= 0 && doc.Caret.Par < parCount && WordAt(doc, doc.Caret).Length > 0;
        case kFactRowEndsOnly:
            // A bare caret never satisfies this fact. The loop goes range by range, unlike the
            // break test above, and one paragraph that is not a row end settles it as false.
            if (!selected) return false;
            for (const TDocRange& r : sel.Ranges())
                for (int32_t i = std::max(r.Start.Par, 0); i <= r.End.Par && i < parCount; ++i)
                    if (!IsRowEndPar(doc, i)) return false;
            return true;
        case kFactNoteEnd: return selected && SelectionHasNoteEnd(doc);
        // No selection counts as joined, so commands that ask for this fact are not refused at a
        // bare caret.
        case kFactJoinedRanges: return !selected || IsSingleBlockSelection(doc);
        case kFactSeveralNotes: return selected && SelectedNoteTexts(doc).size() > 1;
        case kFactAtRowEnd: return AtRowEnd(doc);
        case kFactSelectionInTable: return SelectionInTable(doc);
    }
    return false;
}

// ---- availability ----

bool TCommandManager::IsCommandEnabled(int32_t id) {
    // While toolbars are being customized, only 1500 to 1506 are available. The slot that the next
    // question would use is cleared, so no reason from an earlier question lingers.
    if (ToolbarCustomizing) {
        if (reasonTop + 1 < kReasonDepth) reasons[reasonTop + 1] = kNoReason;
        return Between(id, 1500, 1506);
    }
    // Deeper than the stack: unavailable, without a reason.
    if (reasonTop + 1 >= kReasonDepth) return false;
    ++reasonTop;
    // Lowers the stack on each way out. The slot keeps its content after that, so the reason can
    // still be read until the next question at the same depth overwrites it. A question asked from
    // within another uses the slot above and leaves the outer reason alone.
    struct TPop {
        int32_t& top;
        ~TPop() { --top; }
    } pop{reasonTop};
    reasons[reasonTop] = kNoReason;

    TDoc* doc = CommandTargetDocument();
    bool enabled;
    if (id < kFirstParamCommand) {
        // Sets a default: a block routine that answers false without calling Fail would be
        // reported as having no document. Parameter commands start without a default, and a
        // granted command has its reason cleared at the end.
        reasons[reasonTop] = kReasonNoDocument;
        enabled = Route(id, doc);
    } else {
        enabled = RouteParam(id, doc);
    }
    // Refuses when exactly one of the two tests holds. For example, 9040 is modifying and not
    // listed, so true != false refuses it; 203600 is modifying and listed, so true != true is
    // false and it stays available. The gate runs only for commands still enabled, so a more
    // specific reason from the block routine is kept.
    if (enabled && doc && doc->IsReadOnly() && IsModifyingCommand(id) != IsReadOnlyException(id)) {
        reasons[reasonTop] = kReasonReadOnly;
        enabled = false;
    }
    if (enabled) reasons[reasonTop] = kNoReason;
    return enabled;
}

// Returns false so that "condition || Fail(reason)" can serve as a whole check. It writes to the
// slot of the running question, so it and the Need... helpers belong inside IsCommandEnabled.
bool TCommandManager::Fail(uint8_t reason) {
    reasons[reasonTop] = reason;
    return false;
}

bool TCommandManager::NeedDoc(TDoc* doc) { return doc ? true : Fail(kReasonNoDocument); }

// Includes the document check, so code after a successful call may use doc without testing it
// again. The other helpers that take a doc work the same way.
bool TCommandManager::NeedNoShapes(TDoc* doc) {
    return NeedDoc(doc) && (doc->SelectedShapes.Count == 0 || Fail(kReasonShapes));
}

bool TCommandManager::NeedNoHeaderFooter(TDoc* doc) {
    return NeedDoc(doc) && (!doc->HeaderFooterMode() || Fail(kReasonHeaderFooter));
}

// Selected shapes count as a selection here. Routines that need selected text must test further.
bool TCommandManager::NeedSelection(TDoc* doc) {
    return NeedDoc(doc) && (doc->HasSelection() || doc->SelectedShapes.Count > 0 || Fail(kReasonNoSelection));
}

bool TCommandManager::NeedNoBrush() { return PointerTools.Mode != kMouseToolFormatBrush || Fail(kReasonFormatBrush); }

bool TCommandManager::NeedNoPreview(TDoc* doc) {
    return NeedDoc(doc) && (!doc->PrintPreview || Fail(kReasonPrintPreview));
}

bool TCommandManager::NeedPrintLayout(TDoc* doc) {
    return NeedDoc(doc) && (doc->ViewMode == kViewPrintLayout || Fail(kReasonNotPrintLayout));
}

// Passes when there is no document, because GetSelectionFact then answers false. Put a document
// check before it in the chain; NeedFactTrue, in contrast, fails in that case with the reason
// given.
bool TCommandManager::NeedFactFalse(int32_t fact, uint8_t reason) { return !GetSelectionFact(fact) || Fail(reason); }

// The first matching block takes the id. An id outside all blocks, apart from the separator and
// the row break, counts as available.
bool TCommandManager::Route(int32_t id, TDoc* doc) {
    if (InBlock(id, kBlockFile)) return FileBlock(id, doc);
    if (InBlock(id, kBlockEdit)) return EditBlock(id, doc);
    if (InBlock(id, kBlockView)) return ViewBlock(id, doc);
    if (InBlock(id, kBlockParagraph)) return ParagraphBlock(id, doc);
    if (InBlock(id, kBlockFont)) return FontBlock(id, doc);
    if (InBlock(id, kBlockObjects)) return ObjectBlock(id, doc);
    if (InBlock(id, kBlockWindows)) return WindowBlock(id, doc);
    if (InBlock(id, kBlockHelp)) return true;
    // A separator and a row break are not commands: no reason.
    if (id == kCmdToolbarSeparator || id == kCmdToolbarRowBreak) return Fail(kNoReason);
    return true;
}

// Parameter commands are grouped by thousands. The first group and ids beyond the last one need no
// document; the rest do.
bool TCommandManager::RouteParam(int32_t id, TDoc* doc) {
    if (Between(id, 200000, 202999)) return true;
    if (Between(id, 203000, 205999) || Between(id, 215000, 217999)) return NeedNoShapes(doc);
    if (Between(id, 206000, 208999)) return NeedDoc(doc);
    if (Between(id, 209000, 214999)) {
        if (!NeedNoShapes(doc) || !NeedFactFalse(kFactAtRowEnd, kReasonRowEnds)) return false;
        return id != kCmdOutlineLevel || NeedNoBrush();
    }
    return true;
}

// The rows above the document check answer for ids that work without a document or bring their own
// reason for its absence. Moving such an id below that check would change its reason to "no
// document".
bool TCommandManager::FileBlock(int32_t id, TDoc* doc) {
    if (AnyOf(id, {100, 105, 120, 122, 123, 125,  233,  340,  343,  345,
                   346, 351, 352, 620, 660, 1200, 1245, 1250, 1270, 1302}) ||
        Between(id, 640, 647) || Between(id, 1000, 1099) || Between(id, 1310, 1312) || Between(id, 1500, 1506))
        return true;
    if (id == 810 || id == 1600) return Fail(kNoReason);
    if (id == 360) return Environment.MainWindowEnabled || Fail(kNoReason);
    if (id == 706) return NeedNoBrush();
    // Looks through all open documents, not just the target, and stops at the first one with
    // changes.
    if (id == 220) {
        for (TDoc* open : DocDispatcher()->Documents())
            if (open->IsModifiedOrFlagged()) return true;
        return Fail(kReasonNoneToSave);
    }
    if (id == 170 || id == 1429) {
        if (doc && HasFileOnDisk(*doc)) return true;
        return Fail(kReasonNoDeletableDocument);
    }
    if (Between(id, 1313, 1316)) return Environment.ProjectOpen || Fail(kNoReason);
    if (id == 1420) return DocDispatcher()->Documents().size() > 1 || Fail(kReasonFewDocuments);
    // Counts the documents selected in the bar, whereas 1420 counts the open ones; both need at
    // least two.
    if (Between(id, 1421, 1428) || id == 1430) return Environment.SelectedDocsInBar > 1 || Fail(kNoReason);
    if (!NeedDoc(doc)) return false;
    if (id == 180) return doc->IsModifiedOrFlagged() || Fail(kReasonNothingToSave);
    if (AnyOf(id, {702, 704, 705, 800, 850, 860, 863, 870, 880, 890})) return NeedNoShapes(doc);
    if (id == 845) return NeedNoShapes(doc) && NeedNoPreview(doc);
    if (id == 816) return NeedNoShapes(doc) && NeedFactTrue(kFactWordAtCaret, 75);
    if (id == 864) {
        if (!NeedNoShapes(doc) || !NeedSelection(doc)) return false;
        // The undefined value stands for a selection whose characters differ in language. The
        // selection is checked first, so this reason appears only when something is selected.
        return doc->CurCharFormat[kCharLanguage] != kUndefined32 || Fail(kReasonMixedLanguages);
    }
    if (id == 1260) return HasFileOnDisk(*doc) || Fail(kReasonNoFile);
    return true;
}

bool TCommandManager::NeedFactTrue(int32_t fact, uint8_t reason) { return GetSelectionFact(fact) || Fail(reason); }

// Ids are tested from special to general, and several wide ranges rely on earlier rows having
// taken out their exceptions. Ids that no row claims need a document without selected shapes.
bool TCommandManager::EditBlock(int32_t id, TDoc* doc) {
    if (AnyOf(id, {3370, 3485, 3486, 3682, 4227, 4548, 5105, 5215}) || Between(id, 4230, 4242)) return true;
    if (!NeedDoc(doc)) return false;
    if (id == 3460) return ScrapDocHasContent() || Fail(kReasonScrapDocEmpty);
    if (AnyOf(id, {5200, 5205, 5210, 5212, 5213})) return Fail(72);  // no clip selected in the clip library
    if (AnyOf(id, {3002, 3022, 3805, 3810}) || Between(id, 3080, 3083)) {
        if (!NeedNoShapes(doc) || !NeedNoHeaderFooter(doc) || !NeedFactFalse(kFactInNote, kReasonNotesSelected))
            return false;
        // Of this group, 3805 alone also requires the print layout view.
        return id != 3805 || NeedPrintLayout(doc);
    }
    if (AnyOf(id, {3200, 3640, 3641, 3740})) return true;
    if (AnyOf(id, {3340, 3420, 3680, 5250, 3440, 3445})) {
        return NeedSelection(doc) && NeedFactFalse(kFactRowEndsOnly, kReasonRowEnds);
    }
    if (AnyOf(id, {3360, 3400}) || Between(id, 3380, 3384)) {
        // The row-end check comes first, so a selection of row ends is reported as such even when
        // the clipboard is empty too.
        return NeedFactFalse(kFactRowEndsOnly, kReasonRowEnds) &&
               (ClipboardHasPastableData() || Fail(kReasonClipboardEmpty));
    }
    if (id == 3480) return ScrapDocHasContent() || Fail(kReasonScrapDocEmpty);
    if (id == 3500) {
        return NeedSelection(doc) && NeedFactFalse(kFactNoteEnd, kReasonNoteEnd) &&
               NeedFactFalse(kFactRowEndsOnly, kReasonRowEnds);
    }
    if (id == 3510 || id == 3511) {
        if (!NeedNoBrush() || !NeedNoShapes(doc)) return false;
        // 3510 needs nothing copied beforehand; 3511 needs a copied font or paragraph format,
        // either being enough.
        return id == 3510 || Environment.FontFormatCopied || Environment.ParFormatCopied || Fail(kReasonNoCopiedFormat);
    }
    if (id == 3595) {
        if (!NeedNoShapes(doc) || !NeedNoHeaderFooter(doc)) return false;
        if (SelectionHasTables(*doc)) return Fail(kReasonHasTables);
        return NeedFactFalse(kFactInNote, kReasonNotesSelected) && (!FirstParBlank(*doc) || Fail(kReasonBlankStart));
    }
    if (id == 3840 || id == 3880) return doc->CanUndo() || Fail(kReasonNothingToUndo);
    if (id == 3860 || id == 3900) return doc->CanRedo() || Fail(kReasonNothingToRedo);
    if (id == 3920) {
        if (!NeedSelection(doc)) return false;
        // Selected shapes without selected text pass NeedSelection but not SeveralParagraphs, so
        // they end here with the single-paragraph reason.
        if (!SeveralParagraphs(*doc)) return Fail(kReasonSingleParagraph);
        if (SelectionHasTables(*doc)) return Fail(kReasonHasTables);
        return NeedFactFalse(kFactSeveralNotes, kReasonSeveralNotes) &&
               NeedFactTrue(kFactJoinedRanges, kReasonMultipleSelection);
    }
    if (id == 3925) return NeedFactTrue(kFactJoinedRanges, kReasonMultipleSelection) && NeedNoShapes(doc);
    if (id == 3930 || id == 3931) {
        if (!NeedSelection(doc)) return false;
        if (!SeveralParagraphs(*doc)) return Fail(kReasonSingleParagraph);
        if (SelectionHasTables(*doc)) return Fail(kReasonHasTables);
        return NeedFactFalse(kFactInNote, kReasonNotesSelected) &&
               NeedFactFalse(kFactCutsFields, kReasonComplexFields) && NeedFactFalse(kFactHasBreaks, kReasonBreaks);
    }
    if (AnyOf(id, {3980, 4000, 4020, 4025, 4030, 4035, 4040})) {
        if (!NeedNoShapes(doc)) return false;
        if (doc->HasSelection()) return true;
        // Without a selection these commands may act on the word at the caret, but only if that
        // setting is on; the word is looked up only then.
        return (Environment.FormatWithoutSelection && GetSelectionFact(kFactWordAtCaret)) || Fail(kReasonNoSelection);
    }
    // 4531 and 4537 also lie inside the range 4530 to 4538 tested further down. They must be
    // answered here, or they would depend on the presence of bookmarks instead of on these checks.
    if (AnyOf(id, {4531, 4537, 4600, 5295, 5300, 5301, 5303})) {
        if (!NeedFactFalse(kFactAtRowEnd, kReasonRowEnds) || !NeedNoShapes(doc) || !NeedNoHeaderFooter(doc))
            return false;
        if ((id == 4531 || id == 4537) && !NeedFactFalse(kFactSeveralNotes, kReasonSeveralNotes)) return false;
        if ((id == 4600 || id == 5295) && !NeedFactFalse(kFactInNote, kReasonNotesSelected)) return false;
        return true;
    }
    if (id == 4510 || id == 4511) {
        return NeedNoShapes(doc) && NeedNoHeaderFooter(doc) && (BookmarkList(*doc).Count > 0 || Fail(60));
    }
    if (Between(id, 4530, 4538)) return BookmarkList(*doc).Count > 0 || Fail(60);
    if (id == 4540) return NeedFactFalse(kFactSeveralNotes, kReasonSeveralNotes);
    if (id == 4546) return CanGoBackInLinkHistory(*doc) || Fail(28);
    if (id == 4547) return CanGoForwardInLinkHistory(*doc) || Fail(28);
    return NeedNoShapes(doc);
}

// Ids in the first two rows are answered without a document. The rest depend on the document's
// view mode, print preview, or the full-screen state.
bool TCommandManager::ViewBlock(int32_t id, TDoc* doc) {
    if (AnyOf(id, {6400, 6501, 6502, 7000, 8121}) || Between(id, 6420, 6479) || Between(id, 6505, 6507) ||
        Between(id, 8140, 8143))
        return true;
    if (Between(id, 6070, 6072) || id == 6140) return !Environment.FullScreen || Fail(kReasonFullScreen);
    if (!NeedDoc(doc)) return false;
    if (id == 6000) return NeedNoPreview(doc);
    if (id == 6020) return NeedNoPreview(doc) && NeedPrintLayout(doc);
    if (id == 6060 || id == 6065) {
        // Checked before full screen, so a document in both states gives the draft reason.
        if (doc->ViewMode == kViewDraftWrapped) return Fail(kReasonDraftWrap);
        if (Environment.FullScreen) return Fail(kReasonFullScreen);
        return id == 6060 || NeedPrintLayout(doc);
    }
    if (AnyOf(id, {6170, 6172, 6173})) return NeedPrintLayout(doc);
    if (id == 6171) return doc->ViewMode != kViewDraftWrapped || Fail(kReasonDraftWrap);
    if (id == 6500) return NeedNoPreview(doc) && (!Environment.FullScreen || Fail(kReasonFullScreen));
    if (Between(id, 7300, 8000)) return doc->HeaderFooterMode() || Fail(kReasonHeadersOnly);
    if (id == 8050) return NeedSelection(doc);
    if (AnyOf(id, {8100, 8101, 8102, 8110, 8120})) return NeedNoPreview(doc) && (id != 8110 || NeedPrintLayout(doc));
    return true;
}

// The checks for shapes and row ends each have their own exempt ids: 9625 skips both, 9600 only
// the row-end check, and 9601, 9610 and 9620 only the one for shapes.
bool TCommandManager::ParagraphBlock(int32_t id, TDoc* doc) {
    if (!NeedDoc(doc)) return false;
    if (!AnyOf(id, {9330, 9334, 9335, 9601, 9610, 9620, 9625}) && !NeedNoShapes(doc)) return false;
    if (id != 9600 && id != 9625 && !NeedFactFalse(kFactAtRowEnd, kReasonRowEnds)) return false;
    if (AnyOf(id, {9020, 9100, 9120, 9140, 9160, 9170, 9235, 9240, 9243, 9246, 9250, 9251, 9255, 9256, 9260, 9280, 9300,
                   9310, 9315}) ||
        Between(id, 9320, 9322)) {
        if (!NeedNoBrush()) return false;
        // The undefined style means that the selected paragraphs differ in style. The cast brings
        // the marker to the signed 16-bit type of the field; without it, a marker above 32767
        // would never compare equal.
        if (id == 9310 && doc->CurParFormat.Style == int16_t(kUndefined16)) return Fail(108);
        return true;
    }
    if (id == 9040) return Environment.ParFormatCopied || Fail(kReasonNoParFormat);
    // Rows that ask the lists and styles panels: nothing is selected there.
    if (AnyOf(id, {9330, 9331, 9333, 9334, 9335})) return Fail(67);
    if (Between(id, 9601, 9620)) return Fail(kNoReason);
    const int32_t list = doc->CurParFormat.List;
    if (AnyOf(id, {9350, 9351, 9380, 9381}) || Between(id, 9560, 9563) || Between(id, 9530, 9532)) {
        // A list value of zero and the mixed value are refused alike. The reason is 87 for 9530 to
        // 9532 and 88 for the others.
        if (list == 0 || list == kUndefined32) return Fail(id >= 9530 && id <= 9532 ? 87 : 88);
    }
    return true;
}

bool TCommandManager::FontBlock(int32_t id, TDoc* doc) {
    if (id == 12600) return true;
    if (!NeedNoShapes(doc) || !NeedFactFalse(kFactAtRowEnd, kReasonRowEnds)) return false;
    // The remainder test picks every twentieth id: 12220, 12240 and so on up to 12400. 12310
    // leaves a remainder of 10, so it passes on to its own check below.
    if (id == 12020 || (Between(id, 12220, 12400) && id % 20 == 0)) return NeedNoBrush();
    if (id == 12040) return Environment.FontFormatCopied || Fail(kReasonNoFontFormat);
    if (id == 12310) return NeedPrintLayout(doc) && (doc->PageCount() > 1 || Fail(kReasonSinglePage));
    return true;
}

// The first rows need no document. Some of them end in Fail whatever the state, and there the
// brush check only changes which reason is given.
bool TCommandManager::ObjectBlock(int32_t id, TDoc* doc) {
    // The Format Palette: it starts empty and holds the default palette.
    if (id == 16119) return true;
    if (id == 15800) return NeedNoBrush();
    if (AnyOf(id, {15810, 15820, 15835})) return NeedNoBrush() && Fail(70);
    if (id == 15825) return NeedNoBrush() && Fail(71);
    if (id == 15830) return Fail(70);
    if (!NeedDoc(doc)) return false;
    if (AnyOf(id, {15000, 15045, 15046, 15047, 15049}) || Between(id, 15081, 15093) || Between(id, 15095, 15105) ||
        Between(id, 15050, 15057)) {
        // With null for both outputs the call serves only for its count. 15088 needs exactly one
        // picture, the others at least one.
        const int32_t pictures = CollectSelectedShapes(*doc, nullptr, nullptr, kShapesSelectedToo | kShapesPictures);
        if (pictures == 0) return Fail(83);
        if (id == 15088 && pictures != 1) return Fail(105);
        return true;
    }
    if (id == 15500) return NeedNoHeaderFooter(doc);
    if (id == 15600 || id == 15670) return NeedNoShapes(doc) && NeedNoHeaderFooter(doc);
    if (Between(id, 15640, 15643) || Between(id, 15650, 15653)) {
        if (!NeedNoShapes(doc)) return false;
        // Looks at the caret's paragraph even when text is selected elsewhere.
        const int32_t i = doc->Caret.Par;
        return (i >= 0 && i < doc->Pars.Count && doc->Par(i)->SectionBreak()) || Fail(86);
    }
    // Rows that ask the sections panel for its highlighted section.
    const int32_t panelSection = SectionsPanelCurrent(*doc);
    if (AnyOf(id, {15660, 15661, 15675})) return panelSection >= 0 || Fail(62);
    // The checks run from general to particular. With three sections and index 2 highlighted,
    // 15663 tests 2 + 1 < 3 and fails with reason 64, while 15662 and 15664 are available. At
    // index 0, 15662 fails with reason 63.
    if (Between(id, 15662, 15664)) {
        if (doc->Sections.Count <= 1) return Fail(61);
        if (panelSection < 0) return Fail(62);
        if (id == 15662 && panelSection == 0) return Fail(63);
        return id != 15663 || panelSection + 1 < doc->Sections.Count || Fail(64);
    }
    if (id == 15900) return NeedNoShapes(doc) && (!SelectionHasTables(*doc) || Fail(kReasonHasTables));
    if (AnyOf(id, {15910, 15911, 15920, 15921, 15930, 15940, 16000, 16160, 16170, 16110, 16112, 16155, 16156, 16113,
                   16190}) ||
        Between(id, 15950, 15954))
        return NeedNoShapes(doc) && NeedFactTrue(kFactSelectionInTable, 82);
    if (id == 16100) return NeedNoPreview(doc);
    if (AnyOf(id, {16111, 16150, 16180})) {
        if (!NeedNoShapes(doc)) return false;
        // Whole selected rows are accepted before the row-end check below, which could otherwise
        // refuse them.
        if (id == 16150 && SelectionIsWholeRows(*doc)) return true;
        return NeedFactTrue(kFactSelectionInTable, 82) && NeedFactFalse(kFactAtRowEnd, kReasonRowEnds);
    }
    if (Between(id, 17000, 17002)) return NeedNoShapes(doc) && NeedFactFalse(kFactAtRowEnd, kReasonRowEnds);
    return true;
}

bool TCommandManager::WindowBlock(int32_t id, TDoc* doc) {
    const size_t open = DocDispatcher()->Documents().size();
    if (id == 90060) return open > 0 || Fail(80);
    if (id == 90080) return MinimizedWindowsMarked() || Fail(81);
    if (Between(id, 90401, 90407)) return DocDispatcher()->SideBySide || Fail(kNoReason);
    // The id gives a zero-based place among the open documents. With three open, 90107 gives 2 < 3
    // and is available, while 90108 gives 3 and is not. The range test comes first, so the
    // subtraction cannot go negative before the cast.
    if (Between(id, 90105, 90113)) return size_t(id - 90105) < open || Fail(101);
    if (id == 90400) return open >= 2 || Fail(kReasonFewDocuments);
    return NeedDoc(doc);
}

// ---- checked state ----

namespace {

// The checked state of the option toggles and of the radio groups of
// stored values; -1 for other ids.
int32_t OptionChecked(int32_t id, bool fullScreen) {
    // Reduces the masked word to 0 or 1. Returning the masked bits themselves would give values
    // such as 0x400, and a result of 2 already means "mixed" to callers.
    auto bit = [](int32_t word, int32_t mask) { return (word & mask) != 0 ? 1 : 0; };
    auto is = [](bool value) { return value ? 1 : 0; };
    const int32_t view = ViewOptions.Flags;
    switch (id) {
        case 825: return bit(GeneralOptions.SCFlags, kSpellAsYouType);
        case 828: return bit(GeneralOptions.SCFlags, kSpellUnderlineMisspellings);
        case 3486: return bit(EditOptions.Flags, 0x200);
        // The bit switches the option off, so a clear bit shows as checked.
        case 5800: return is(!(EditOptions.Flags & 0x10000));
        case 6100: return is(ViewOptions.DocBar[0] != 0);
        case 6131: return bit(view, 0x80);
        case 6132: return bit(view, 0x400);
        case 6133: return bit(view, 0x800);
        case 6134: return bit(view, 0x8000);
        case 6135: return bit(view, 0x10000);
        case 6141: return bit(view, 0x20000);
        case 6500: return is(ViewOptions.ControlBoard[0] != 0);
        case 6510: return bit(view, 0x200);
        case 6586: return bit(GeneralOptions.FlagsDOn, 0x200000);
        case 6587: return bit(GeneralOptions.FlagsDOff, 0x100000);
        case 7000: return is(fullScreen);
        case 8131: return bit(view, 0x2000);
        case 8132: return bit(view, 0x4000);
        case 8139: return is(ColorModes().FollowSystem != 0);
        case 16100: return bit(view, int32_t(kPaintTableGridlines));
        // The manager may be null; the item then shows as unchecked.
        case 3485: return is(ClipboardManager() && ClipboardManager()->VezareBankCollects);
        // Instance highlighting: exact match, Enter selects the instances,
        // hover previews (the bit turns them off).
        case 5801: return bit(EditOptions.Flags, 0x20000);
        case 5802: return bit(EditOptions.Flags, 0x40000);
        case 5803: return is(!(EditOptions.Flags & 0x80000));
        // Bookmarks sorted by name, index entries alphabetically.
        case 4534:
        // One bit drives two radio items. When it is set, 4534 gives true == true and is checked,
        // while 4535 gives true == false and is not; when it is clear, the results swap. The pairs
        // below work the same way.
        case 4535: return is(((GeneralOptions.Flags & 0x20000) != 0) == (id == 4534));
        case 5315:
        case 5316: return is(((GeneralOptions.Flags & 0x40000) != 0) == (id == 5315));
        case 8129:
        case 8130: return is(SplitSideBySide() == (id == 8130));
        default: break;
    }
    if (Between(id, 4230, 4242)) return is(BrowseTarget == id - 4230);
    if (Between(id, 6070, 6072)) return is(ViewOptions.Toolbars[0] == id - 6070);
    // The toolbar entries do not follow the order of the ids: 6075 to 6077 read entry 2, while
    // 6078 and 6079 read entry 1.
    if (Between(id, 6075, 6077)) return is(ViewOptions.Toolbars[2] == id - 6075);
    if (Between(id, 6078, 6079)) return is(ViewOptions.Toolbars[1] == id - 6078);
    if (Between(id, 6120, 6125)) return is(ViewOptions.DocBar[1] == id - 6120);
    if (Between(id, 6505, 6507)) return is(ViewOptions.ControlBoard[1] == id - 6505);
    if (Between(id, 6520, 6528)) return is(ViewOptions.DocMapLvls == id - 6520);
    // While the system setting is followed none of the three is checked, even if Current matches;
    // 8139 shows the mark instead.
    if (Between(id, 8140, 8142)) return is(!ColorModes().FollowSystem && ColorModes().Current == id - 8140);
    return -1;
}

}  // namespace

// Does not ask whether the command is available. Tools and stored options come first because they
// need no document; without one, the remaining ids are unchecked.
int32_t TCommandManager::IsCommandChecked(int32_t id) {
    // The id minus 700 is the mouse tool's number, so 702 is checked while the mode is 2.
    if (Between(id, 700, 706)) return PointerTools.Mode == id - 700 ? 1 : 0;
    if (const int32_t option = OptionChecked(id, Environment.FullScreen); option >= 0) return option;
    if (id == 90401) return Environment.SyncScrolling ? 1 : 0;
    if (id == 90402 || id == 90403)
        return ((GeneralOptions.Flags & kGeneralSideBySideHorizontal) != 0) == (id == 90402) ? 1 : 0;
    TDoc* doc = CommandTargetDocument();
    if (!doc) return 0;
    if (id == 121) return doc->State(kStateReadOnly) ? 1 : 0;
    if (id == 7200 || id == 7300) return doc->HeaderFooterMode() ? 1 : 0;
    if (id == 7340) return doc->HeaderFooterMode() && HeaderFooterSameAsPrevious(*doc) ? 1 : 0;
    if (id == 290) return doc->PrintPreview ? 1 : 0;
    if (id == 875) return doc->HyphOptions.Auto ? 1 : 0;
    if (id == 8102) return doc->ViewMode == 2 ? 1 : 0;
    if (id == 8120) return doc->IsSpotlightOn() ? 1 : 0;
    if (id == 8125) {
        // The cast yields null for a missing form or one of another type, and the item is then
        // unchecked.
        const TDocForm* form = dynamic_cast<const TDocForm*>(doc->Form);
        return form && form->Split.On ? 1 : 0;
    }
    if (id == 6060 || id == 6065 || id == 6080 || id == 6081) {
        // The rulers and scroll bars shown: those of print preview for a
        // document in it.
        const uint8_t* bytes = doc->PrintPreview ? ConfigMan().PreviewControls : ConfigMan().ViewControls;
        switch (id) {
            case 6060: return bytes[0] != 0 ? 1 : 0;
            case 6065: return bytes[1] != 0 ? 1 : 0;
            case 6080: return (bytes[2] & 1) != 0 ? 1 : 0;
            default: return (bytes[2] & 2) != 0 ? 1 : 0;
        }
    }

    // Chooses whose format the toggles show. The active brush comes first, but only for ids in its
    // list; then selected shapes, for which the default formats are used; otherwise the format at
    // the selection. Brush and shapes can hold together, so shapes explicitly gives way.
    const bool brush = PointerTools.Mode == kMouseToolFormatBrush && IsBrushFormatCommand(id);
    const bool shapes = !brush && doc->SelectedShapes.Count > 0;
    const TCharFormat& chars = brush ? BrushCharFormat() : shapes ? DefaultCharFormat() : doc->CurCharFormat;
    const TParFormat pars = brush ? BrushParRecord().Format : shapes ? DefaultParFormat() : doc->CurParFormat;

    // The undefined marker is itself nonzero to the test that follows, so it has to be recognized
    // first or a mixed selection would show as checked.
    auto flag8 = [](int8_t v) { return v == int8_t(kUndefined8) ? 2 : v != 0 ? 1 : 0; };
    auto toggle = [&](int32_t attr) {
        const int32_t v = chars[attr];
        return v == kUndefined32 ? 2 : v != 0 ? 1 : 0;
    };
    auto equals = [&](int32_t attr, int32_t value) {
        const int32_t v = chars[attr];
        return v == kUndefined32 ? 2 : v == value ? 1 : 0;
    };
    switch (id) {
        case 9080:
        case 9081:
        case 9082:
        case 9083: {
            const int8_t a = pars.Alignment;
            if (a == int8_t(kUndefined8)) return 2;
            // Values 0 to 2 have their own ids, and any other defined value falls to the fourth.
            // An alignment of 4, for instance, becomes 3 and checks 9083.
            const int32_t kind = a >= 0 && a <= 2 ? a : 3;
            return kind == id - 9080 ? 1 : 0;
        }
        case 9180:
        case 9200:
        case 9220: {
            const int16_t rule = pars.LineRule, value = pars.LineSpacing;
            // One differing part is enough to make the spacing mixed. Otherwise both must fit:
            // rule 1 with 360 checks 9200, while 360 under another rule checks none of the three.
            if (rule == int16_t(kUndefined16) || value == int16_t(kUndefined16)) return 2;
            const int16_t wanted = id == 9180 ? 240 : id == 9200 ? 360 : 480;
            return rule == 1 && value == wanted ? 1 : 0;
        }
        case 9270: return flag8(pars.KeepWithNext);
        case 9271: return flag8(pars.KeepTogether);
        case 9272: return flag8(pars.PageBreakBefore);
        case 9273: return flag8(pars.WidowControl);
        case 9274: return flag8(pars.ContextualSpacing);
        case 12120: return toggle(kCharBold);
        case 12140: return toggle(kCharItalic);
        case 12150: return toggle(kCharUnderline);
        case 12170: return toggle(kCharStrike);
        case 12171: return toggle(kCharDoubleStrike);
        case 12180: return equals(kCharVerticalScript, 1);
        case 12200: return equals(kCharVerticalScript, 2);
        case 12210: return toggle(kCharSmallCaps);
        case 12215: return toggle(kCharAllCaps);
        case 12285: return toggle(kCharShadow);
        default: break;
    }
    if (Between(id, 12160, 12169)) {
        // Indexed by id, so its ten entries must stay in the order of 12160 to 12169. For example,
        // 12165 has index 5 and is checked when the underline value is 9. 12150 is checked for any
        // nonzero underline and can therefore be on together with one of these.
        static constexpr int32_t kUnderlineKinds[] = {1, 2, 3, 4, 7, 9, 11, 39, 43, 27};
        return equals(kCharUnderline, kUnderlineKinds[id - 12160]);
    }
    if (Between(id, 9320, 9322)) return pars.List == kUndefined32 ? 2 : 0;
    return 0;
}

// The one instance is created on the first call. Sharing it matters, since the target stack, the
// stored facts and the reasons have to be the same for all callers.
TCommandManager& CommandManager() {
    static TCommandManager manager;
    return manager;
}

}  // namespace vlx
