/*
 * Runs the program's frame window: it holds the MDI client and the bars around it, lays them out,
 * answers window messages and drives the message loop. Changes are mostly just flagged in
 * PendingWork; a later refresh pass (RefreshUi) lays out the bars, updates the status texts and
 * calls ArrangeChildren when a bar appeared, vanished or changed size. ArrangeChildren cuts strips
 * off the client rectangle in a fixed order and leaves the rest to the documents. Exceptions from
 * dispatched messages end in AppException, which may close the damaged document.
 */
#include "ui/shell/main_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "document/backups.h"
#include "document/document.h"
#include "document/layout/view_preview.h"
#include "document/operations.h"
#include "document/operations/background_spelling.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/statistics.h"
#include "formats/encrypt/encrypt.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/shell/drop_files.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/docwindow/doc_previewer.h"
#include "ui/docwindow/doc_projects.h"
#include "ui/docwindow/templates.h"
#include "ui/framework/controls.h"
#include "ui/framework/languages.h"
#include "ui/framework/menus.h"
#include "ui/framework/window_procs.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/commands.h"
#include "ui/shell/control_board.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/idle.h"
#include "ui/shell/main_window_timers.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/proofing_commands.h"
#include "ui/shell/reference_commands.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/writing_target.h"

namespace vlx {

// Flags indexed by the constants such as kRefreshRequested. Some are requests, cleared by the pass
// that serves them; others, such as kRefreshRunning, mark a state that lasts for a while.
uint8_t PendingWork[kPendingWorkCount] = {};
// True while AppException closes a damaged document. Refreshes and clipboard notes hold back
// meanwhile, and a further exception only shows its message.
bool FatalCloseRunning = false;
// Nonzero during the start-up, until message WM_USER + 1020 sets it to 0. AppIdle does nothing so
// long, so the message loop does the refreshing itself.
uint8_t StartupCounter = 0;
std::function<bool(TDoc& doc, std::u16string& fileName, int32_t& format)> AskSaveFileName;
std::function<void()> FirstIdleHook;

namespace {

constexpr const char16_t* kMainWindowClass = u"TMainForm2";
TMainForm2* mainForm = nullptr;

// The child windows of the MDI client get ids from here on.
constexpr UINT kFirstDocumentWindowId = 0xFF00;

bool RegisterMainWindowClass(WNDPROC proc) {
    // The class is registered once per process; after a failure the flag stays false and the next
    // call tries again.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kMainWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one as a background brush, because a plain 0 would
    // mean no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    registered = RegisterClassW(&wc) != 0;
    return registered;
}

std::u16string FileNamePart(std::u16string_view path) {
    // "docs/a.rtf" gives "a.rtf"; a path without a slash comes back whole, and one ending in a
    // slash gives an empty name.
    const size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The status bar's progress hooks of the lower layers go to the main
// window while it exists.
void InstallProgressHooks() {
    // The hooks look up MainForm() at each call instead of capturing the window, so a call that
    // comes without a window does nothing. Amounts are 64-bit here but 32-bit in the window: a
    // maximum of 3,000,000,000 is passed as 2,147,483,647, and positions are capped alike.
    const auto begin = [](int64_t maximum, std::u16string_view caption) {
        if (TMainForm2* form = MainForm()) form->BeginProgress(int32_t(std::min<int64_t>(maximum, INT32_MAX)), caption);
    };
    const auto set = [](int64_t position) {
        if (TMainForm2* form = MainForm()) form->SetProgress(int32_t(std::min<int64_t>(position, INT32_MAX)));
    };
    const auto end = [](bool full) {
        if (TMainForm2* form = MainForm()) form->EndProgress(full);
    };
    OpenProgress.Begin = begin;
    OpenProgress.SetProgress = set;
    OpenProgress.SetCaption = [](std::u16string_view) {
        if (TMainForm2* form = MainForm()) ++form->ProgressCalls;
    };
    // The open hook has no argument for a full bar, so its progress ends where it stood.
    OpenProgress.End = [end] { end(false); };
    TEncryptionProgress& encryption = EncryptionProgress();
    encryption.BeginProgress = begin;
    encryption.SetProgress = set;
    encryption.EndProgress = end;
    TUndoWindowServices& undo = UndoWindowServices();
    undo.BeginProgress = begin;
    undo.SetProgress = set;
    undo.EndProgress = end;
    // Only the counter depends on the main window; the document is activated either way.
    undo.ActivateDocument = [](TDoc& doc) {
        if (TMainForm2* form = MainForm()) ++form->ActivationCalls;
        ActivateDocument(&doc);
    };
}

void RemoveProgressHooks() {
    OpenProgress = TOpenProgress{};
    EncryptionProgress() = TEncryptionProgress{};
    // The undo services are not reset as a whole: only the four members set by
    // InstallProgressHooks are cleared, and whatever else the structure holds stays.
    TUndoWindowServices& undo = UndoWindowServices();
    undo.BeginProgress = nullptr;
    undo.SetProgress = nullptr;
    undo.EndProgress = nullptr;
    undo.ActivateDocument = nullptr;
}

}  // namespace

// ---- refreshing ----

void RequestUiRefresh() { PendingWork[kRefreshRequested] = 1; }

void RefreshUiIfRequested() {
    // A refresh can be asked for in two places, here and at the command manager; RefreshUi clears
    // both.
    if (!PendingWork[kRefreshRequested] && !CommandManager().UiRefreshRequested) return;
    RefreshUiNow();
}

void RefreshUiNow() {
    if (TMainForm2* form = MainForm()) form->RefreshUi();
}

void TMainForm2::RefreshUi() {
    // A pass does not start inside another one, during a fatal close or while refreshing is
    // suspended. The request flags are still set at this point, so the refresh is put off and not
    // lost.
    if (PendingWork[kRefreshRunning] || FatalCloseRunning || PendingWork[kRefreshSuspended]) return;
    // Cleared before the work, not after it, so that a request made during this pass leads to
    // another one.
    PendingWork[kRefreshRequested] = 0;
    CommandManager().UiRefreshRequested = false;
    PendingWork[kRefreshRunning] = 1;
    // A destructor clears the flag so that an exception does not leave it set; with it set, no
    // later pass would ever start.
    struct TEnd {
        ~TEnd() { PendingWork[kRefreshRunning] = 0; }
    } end;
    ++RefreshPasses;
    TDoc* active = ActiveDocument();
    if (active) CommandManager().PushCommandTarget(active);
    // Balances the push above on every way out. The active document is the command target for the
    // whole pass, which the enabled states read further down depend on.
    struct TPop {
        bool Pushed;
        ~TPop() {
            if (Pushed) CommandManager().PopCommandTarget();
        }
    } pop{active != nullptr};
    FollowDocumentMouseTool(active);
    // The command bars come first: a document bar embedded in the band shows only when the band
    // and its host bar are visible.
    LayoutCommandBars();
    LayoutDocumentBar();
    // The boards show once their panels exist (kBoardPanelsShown); until
    // then they stay hidden and take no room.
    const bool boardShown = kBoardPanelsShown && ViewOptions.ControlBoard[0] != 0 &&
                            (!FullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsControlBoard)) &&
                            !CommandManager().ToolbarCustomizing;
    // The second board shows only in mode 2 and never without the first.
    const bool secondShown = boardShown && ViewOptions.ControlBoard[1] == 2;
    if (boardShown != Boards[0].Visible || secondShown != Boards[1].Visible) {
        Boards[0].Visible = boardShown;
        Boards[1].Visible = secondShown;
        ArrangeChildren();
    }
    // Cleared after the bars were laid out: a suspension keeps them shown through this pass, and
    // from then on BarsHiddenNow follows the pointer again.
    PendingWork[kBandAutoHideSuspended] = 0;
    UpdateStatusBarTexts();
    const bool shown = StatusBarShown();
    // A shown bar whose preferred height no longer matches its real height, for example after a
    // font change, also moves the layout.
    if (shown != StatusBar.Visible ||
        (shown && StatusBarControl && StatusBarControl->Height != StatusBarControl->PreferredHeight())) {
        StatusBar.Visible = shown;
        ArrangeChildren();
    }
    if (OnRefresh) OnRefresh();
}

// ---- the status bar ----

bool TMainForm2::StatusBarShown() const {
    // Customizing the toolbars hides the bar whatever else holds. With the option off, or in a
    // full screen that does not keep the bar, a blinking or existing notification still brings it
    // up.
    if (!StatusBarControl || CommandManager().ToolbarCustomizing) return false;
    const TStatusState& state = StatusBarControl->State;
    if (StatusBarOption && (!FullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsStatusBar))) return true;
    return state.Blink || state.NotificationExists;
}

namespace {

// The counts of panels 7 to 10 and what they were counted for. They are
// counted again when the document, its history, its selection or the
// documents selected in the document bar change; while typing goes on in
// one operation, at most every half second.
struct TStatusCounts {
    // Only compared by address, never read through, since the document may have been closed since
    // the last count.
    const TDoc* Doc = nullptr;
    uint32_t Operation = 0;
    int32_t UndoIndex = -1;
    TDocRange Selection{};
    bool HasSelection = false;
    int32_t SelectedDocs = 0;
    uint32_t Tick = 0;
    // False until the first count, which therefore takes place whatever the other fields hold.
    bool Valid = false;
    int64_t CharsWithoutSpaces = 0, CharsWithSpaces = 0, Words = 0, FileSize = 0;
    bool HasFileSize = false;
};
TStatusCounts statusCounts;

// The stored file's size; -1 without one.
int64_t DocumentFileSize(const TDoc& doc) {
    if (doc.FileName.empty()) return -1;
    return GetFileSizeByName(doc.FileName);
}

// The statistics source of the count panels: the active document (its
// selection when it has one), or, with several documents selected in the
// document bar and no selection, the sums over those documents. Counts are
// taken in 64 bits.
void CountForStatusBar(TDoc& doc, const std::vector<TDoc*>& selected, TStatusCounts& c) {
    // Zeroed first, because the two helpers below add to these sums once per document.
    c.CharsWithoutSpaces = c.CharsWithSpaces = c.Words = c.FileSize = 0;
    c.HasFileSize = false;
    const auto count = [&](TDoc& d, bool wholeDocument) {
        DocStatistics stats;
        TStateFlag cheap(d, kStateStatisticsBackground);
        // Statistics counts the selection when there is one. For a whole document the selection is
        // therefore put aside, cleared for the count and assigned back, and the caret is restored
        // with it.
        if (wholeDocument && d.HasSelection()) {
            const TDocPos caret = d.Caret;
            TPooledFragment saved(AcquireFragment());
            saved->Assign(*d.Selection);
            d.Selection->Clear();
            d.Statistics(false, stats);
            d.Selection->Assign(*saved);
            d.Caret = caret;
        } else {
            d.Statistics(false, stats);
        }
        c.CharsWithoutSpaces += stats.CharsWithoutSpaces;
        c.CharsWithSpaces += stats.CharsWithSpaces;
        c.Words += stats.Words;
    };
    const auto size = [&](const TDoc& d) {
        const int64_t bytes = DocumentFileSize(d);
        // A document without a stored file adds nothing, and HasFileSize stays false if none of
        // them has one, which leaves the panel blank instead of showing 0.
        if (bytes < 0) return;
        c.FileSize += bytes;
        c.HasFileSize = true;
    };
    // With several documents selected and a selection in the active one, the text counts cover
    // that selection alone, while the file size is still the sum over the selected documents.
    if (selected.size() >= 2) {
        if (doc.HasSelection())
            count(doc, false);
        else
            for (TDoc* d : selected) count(*d, true);
        for (const TDoc* d : selected) size(*d);
    } else {
        count(doc, false);
        size(doc);
    }
}

}  // namespace

void TMainForm2::UpdateStatusBarTexts() {
    TStatusBar* bar = StatusBarControl;
    if (!bar) return;
    // Bits that stand for no known panel are masked off.
    bar->Configured = uint32_t(ViewOptions.SBarPanels3) & kAllStatusPanels;
    bar->Starting = StartupCounter != 0;
    TStatusState& s = bar->State;
    TDoc* doc = ActiveDocument();
    s.HasDocument = doc != nullptr;
    s.Overwrite = OverwriteMode();
    // Without a document the panels and the context text are emptied and the rest of the state is
    // left as it was; HasDocument tells that it does not count.
    if (!doc) {
        for (int32_t p = 0; p < kStatusPanelCount; ++p) bar->SetPanelText(p, {});
        bar->FitPanels();
        bar->SetContextText({});
        return;
    }
    s.ReadOnly = doc->IsReadOnly();
    s.SaveEnabled = CommandManager().IsCommandEnabled(180);
    s.Modified = doc->Modified;
    // The page and line panels hold different texts in print layout and in the other views, so
    // widths gathered in one mode are dropped when the mode changes.
    if (doc->ViewMode != lastViewMode) {
        lastViewMode = doc->ViewMode;
        bar->ResetCaretPanelWidths();
    }
    s.ViewMode = doc->ViewMode;
    s.Zoom = doc->Zoom;
    s.HasSelection = doc->HasSelection();
    // At least 1, so that the page panel does not read "Sec 1/0".
    s.SectionCount = std::max(1, doc->Sections.Count);
    s.Icons = uint8_t((doc->Format == 4 ? 4 : 0));
    s.PrintPreview = doc->PrintPreview != 0;
    s.SpellingOn = (GeneralOptions.SCFlags & kSpellAsYouType) != 0;
    s.SpellingState = SpellingState(*doc);
    s.SpellingFrame = MainWindowClock().SpellIconFrame;
    s.SelectedDocs = CommandManager().Environment.SelectedDocsInBar;
    // Targets of closed documents go first, before the active document's target is refreshed and
    // looked up. The lookup may give null, which is shown as zeros.
    ForgetClosedWritingTargets(DocDispatcher()->Documents());
    RefreshWritingTarget(*doc);
    const TWritingTarget* target = WritingTargetOf(doc, false);
    s.TargetAmount = target ? target->Amount : 0;
    s.TargetUnit = target ? target->Unit : 0;
    s.TargetProgress = target ? target->Progress : 0;
    // Which panels show follows the bar's present width, not the last fit
    // (a bar not laid out yet computes them all).
    if (bar->Width > 0) bar->FitPanels();
    // Hidden panels skip the costly work below: page totals, line places and statistics.
    const auto shown = [bar](int32_t p) { return bar->PanelShown(p); };
    if (shown(kSbPage)) {
        // IndexOf gives a position from 0, hence the + 1; a section that is not found counts as
        // the first.
        const int32_t section = std::max(0, doc->Sections.IndexOf(doc->SectionOfPar(doc->Caret.Par))) + 1;
        if (doc->ViewMode == kViewPrintLayout) {
            const std::u16string total = PageTotalText(doc->PageCount(), false, false, false, lastPageTotal);
            bar->SetPanelText(
                    kSbPage, FormatW(u"Page %d/%s   Sec %d/%d", {doc->Caret.Page + 1, total, section, s.SectionCount}));
        } else {
            bar->SetPanelText(kSbPage, FormatW(u"Sec %d/%d", {section, s.SectionCount}));
        }
    }
    if (shown(kSbLine)) {
        // From the caret's laid-out line: its page's lines and, in the draft
        // views, the line totals kept for the pages before.
        TDoc::TCaretLinePlace place;
        const bool print = doc->ViewMode == kViewPrintLayout;
        // In print layout the line is counted on its page, otherwise from the first page on. When
        // the caret's line cannot be placed the panel stays blank.
        bar->SetPanelText(kSbLine, doc->CaretLinePlace(place)
                                           ? CaretLineText(print, place.Top, print ? place.OnPage : place.FromFirstPage,
                                                           place.Column)
                                           : std::u16string());
    }
    if (shown(kSbLanguage)) {
        TCharFormat format{};
        if (doc->HasSelection())
            doc->MergedCharFormat(*doc->Selection, format);
        else
            format = doc->CurCharFormat;
        const int32_t language = format[kCharLanguage];
        // A language that comes out undefined, as it can for a merged selection, leaves the panel
        // blank.
        bar->SetPanelText(kSbLanguage, language == kUndefined32 ? std::u16string() : LanguageName(language));
    }
    // These four panels share one count, so any of them being shown is enough to take it.
    if (shown(kSbCharsNoSpaces) || shown(kSbChars) || shown(kSbWords) || shown(kSbFileSize)) {
        const std::vector<TDoc*>& selected = SelectedDocuments();
        TStatusCounts& c = statusCounts;
        // Without a selection the range is empty and lies at the caret, so every caret move makes
        // it differ from the stored one.
        const TDocRange range = doc->HasSelection() && doc->Selection->Count() > 0 ? *doc->Selection->GetRange(0)
                                                                                   : TDocRange{doc->Caret, doc->Caret};
        const uint32_t now = GetTickCount();
        const bool sameState = c.Valid && c.Doc == doc && c.Operation == doc->LastOperationId() &&
                               c.UndoIndex == doc->UndoIndex && c.HasSelection == doc->HasSelection() &&
                               c.SelectedDocs == int32_t(selected.size());
        const bool moved = !SameRange(c.Selection, range);
        // Typing in one operation only moves the caret: counted again once
        // half a second has passed.
        const bool typing = sameState && !c.HasSelection;
        // With the last count at tick 10000 and the caret moving in the same operation, a refresh
        // at 10300 keeps the old numbers and one at 10600 counts again. The unsigned difference
        // also holds when the tick count wraps: from 4294967200 to 100 is 196. A changed selection
        // is counted at once.
        if (!sameState || (moved && !(typing && now - c.Tick < 500))) {
            CountForStatusBar(*doc, selected, c);
            c.Doc = doc;
            c.Operation = doc->LastOperationId();
            c.UndoIndex = doc->UndoIndex;
            c.HasSelection = doc->HasSelection();
            c.Selection = range;
            c.SelectedDocs = int32_t(selected.size());
            c.Tick = now;
            c.Valid = true;
        }
        bar->SetPanelText(kSbCharsNoSpaces, u"Chars: " + GroupedNumber(c.CharsWithoutSpaces));
        bar->SetPanelText(kSbChars, u"Chars: " + GroupedNumber(c.CharsWithSpaces));
        bar->SetPanelText(kSbWords, u"Words: " + GroupedNumber(c.Words));
        bar->SetPanelText(kSbFileSize, c.HasFileSize ? GroupedNumber(c.FileSize) + u" bytes" : std::u16string());
    }
    bar->SetPanelText(kSbModified, doc->Modified ? u"Modified" : u"");
    bar->SetPanelText(kSbInsert, s.Overwrite ? u"Ovr" : u"Ins");
    bar->SetPanelText(kSbWritingTime, shown(kSbWritingTime) ? WritingTimeText(s.WritingTimeMs) : u"");
    bar->SetPanelText(kSbWritingSpeed, WritingSpeedText(s.TypedChars, s.WritingTimeMs));
    bar->SetPanelText(kSbTarget, WritingTargetText(s.TargetAmount, s.TargetUnit, s.TargetProgress));
    bar->SetPanelText(kSbZoom, FormatW(u"%d%%", {s.Zoom}));
    // The first fit chose which panels to compute; this one sizes them for the texts they now
    // have.
    bar->FitPanels();
    bar->Invalidate();
    // The report about the instances of the selected text.
    const TViewPreviewState& view = ViewPreviewState(*doc);
    // InstancesPar at 0 or above means that the search for instances still runs, -2 that it has
    // finished; other values give no report.
    const bool running = view.InstancesPar >= 0;
    const bool finished = view.InstancesPar == -2;
    bar->SetContextText(running || finished ? InstanceReportText(view.Instances->Count(), running,
                                                                 view.InstancesCounter, doc->HeaderFooterMode(),
                                                                 (EditOptions.Flags & kEditEnterSelectsInstances) != 0)
                                            : std::u16string());
}

// Cuts the band, the boards, the status bar and the document bar off the client area in this
// order; left, top, right and bottom bound what is left. In a client area of 1000 by 700, a top
// band of 60, a left board of 200 and a status bar of 22 leave the documents 800 by 618 at (200,
// 60).
void TMainForm2::ArrangeChildren() {
    // The handle is null once WM_DESTROY was handled; there is nothing left to arrange then.
    if (!handle) return;
    RECT r{};
    GetClientRect(handle, &r);
    int32_t left = 0, top = 0, right = r.right;
    // The band of command bars: along the top, or full height at a side.
    if (CommandBand) {
        const int32_t side = CommandBarSide();
        // A band that hides by itself floats: left, top and right stay untouched, so the documents
        // do not jump each time it comes and goes.
        if (Band.Visible && BandFloats) {
            // Over the document area, which keeps its room.
            const int32_t x = side == 2 ? r.right - Band.Width : 0;
            if (side == 0) Band.Width = r.right;
            CommandBand->SetBounds(x, 0, Band.Width, side == 0 ? Band.Height : r.bottom);
        } else if (Band.Visible && side == 0) {
            Band.Width = r.right;
            CommandBand->SetBounds(0, 0, Band.Width, Band.Height);
            top += Band.Height;
        } else if (Band.Visible) {
            Band.Height = std::max(0, int32_t(r.bottom));
            const int32_t x = side == 1 ? 0 : r.right - Band.Width;
            CommandBand->SetBounds(x, 0, Band.Width, Band.Height);
            if (side == 1)
                left += Band.Width;
            else
                right -= Band.Width;
        }
        CommandBand->SetVisible(Band.Visible);
        // A floating band overlaps the windows placed below, so it has to lie in front of them.
        if (Band.Visible && BandFloats) CommandBand->BringToFront();
        // After SetBounds, since the rows of the bars depend on the band's width.
        if (Band.Visible && CommandBand->Width != 0) CommandBand->LayoutBars(false);
    }
    // The boards stand at the sides below the band: mode 0 left, 1 right,
    // 2 both (the second board on the right).
    const int32_t screen = GetSystemMetrics(SM_CXSCREEN);
    const uint8_t mode = ViewOptions.ControlBoard[1];
    for (int32_t b = 0; b < 2; ++b) {
        TControlBoard* board = BoardControls[b];
        const bool shown = Boards[b].Visible && board;
        // Each board gets at most the room left by the one before: with 300 pixels free and two
        // boards of 200, the first gets 200 and the second 100.
        Boards[b].Width = shown ? std::min<int32_t>(BoardWidthOf(ViewOptions.CB_cx, b, screen), right - left) : 0;
        Boards[b].Height = shown ? std::max<int32_t>(0, r.bottom - top) : 0;
        if (shown) {
            // The second board always stands on the right; the first does so only in mode 1.
            const bool onRight = b == 1 || mode == 1;
            const int32_t x = onRight ? right - Boards[b].Width : left;
            board->SetBounds(x, top, Boards[b].Width, Boards[b].Height);
            if (onRight)
                right -= Boards[b].Width;
            else
                left += Boards[b].Width;
            board->SelectPanel(b == 0 ? ViewOptions.FirstPanel : ViewOptions.SecondPanel);
        }
        if (board) board->SetVisible(shown);
    }
    int32_t bottom = r.bottom;
    if (StatusBarControl) {
        const int32_t height = StatusBarControl->PreferredHeight();
        StatusBar.Height = height;
        if (StatusBar.Visible) {
            bottom = std::max<int32_t>(0, r.bottom - height);
            // Tell the bar whether it reaches the window's edges or ends at a board or a side
            // band. They are set before SetBounds, so that they hold when the new size takes
            // effect.
            StatusBarControl->AtParentLeft = left == 0;
            StatusBarControl->AtParentRight = right == r.right;
            StatusBarControl->BoardOnRight = right != r.right;
            StatusBarControl->SetBounds(left, bottom, std::max(0, right - left), height);
        }
        StatusBarControl->SetVisible(StatusBar.Visible);
    }
    // The document bar at the edge its position names, between the band,
    // the boards and the status bar.
    if (DocBarControl) {
        // Inside the band the bar takes no room of its own.
        if (DocBar.Visible && DocBarControl->Position != kDocBarEmbedded) {
            const int32_t position = DocBarControl->Position;
            const int32_t thickness = DocBarControl->Thickness();
            const int32_t inner = std::max(0, right - left), tall = std::max(0, bottom - top);
            if (position == kDocBarLeft || position == kDocBarRight) {
                // The thickness is capped at the room left, so a small window gives a thin bar and
                // not negative sizes further down.
                DocBar.Width = std::min(thickness, inner);
                DocBar.Height = tall;
                DocBarControl->SetBounds(position == kDocBarLeft ? left : right - DocBar.Width, top, DocBar.Width,
                                         tall);
                if (position == kDocBarLeft)
                    left += DocBar.Width;
                else
                    right -= DocBar.Width;
            } else {
                DocBar.Width = inner;
                DocBar.Height = std::min(thickness, tall);
                DocBarControl->SetBounds(left, position == kDocBarTop ? top : bottom - DocBar.Height, inner,
                                         DocBar.Height);
                if (position == kDocBarTop)
                    top += DocBar.Height;
                else
                    bottom -= DocBar.Height;
            }
            DocBarControl->Layout(false);
        } else {
            // An embedded bar stays Visible, so this zero size keeps GetDocumentAreaSize from
            // subtracting its room a second time besides the band's.
            DocBar.Width = DocBar.Height = 0;
        }
        DocBarControl->SetVisible(DocBar.Visible);
    }
    // The MDI client comes last and gets the rest, which may be empty but never negative.
    if (client) MoveWindow(client, left, top, std::max(0, right - left), std::max(0, bottom - top), TRUE);
}

namespace {

// The toolbar rows the band's document bar was last filled for.
int32_t embeddedRows = 0;

}  // namespace

// Decides whether the document bar shows, whether its buttons still match the open documents, and
// whether the window must be arranged anew. Buttons are rebuilt only on a request or a difference,
// so a refresh without changes stays cheap.
void TMainForm2::LayoutDocumentBar() {
    TDocBar* bar = DocBarControl;
    if (!bar) return;
    const auto& open = DocDispatcher()->Documents();
    TDoc* active = ActiveDocument();
    const int32_t position = DocBarPosition();
    // Inside the band the bar lives in command bar 31 (shown by the band's
    // visibility mask); the band needs the toolbars shown.
    TCommandBar* host = position == kDocBarEmbedded && CommandBand && Band.Visible
                                ? CommandBand->Bars[size_t(kDocumentBarBar)]
                                : nullptr;
    // An embedded bar also needs its host bar, which is null when the band is missing or hidden.
    const bool shown = !CommandManager().ToolbarCustomizing &&
                       DocBarWanted(int32_t(open.size()), FullScreen, active != nullptr) &&
                       (position != kDocBarEmbedded || (host && host->Visible));
    bool rearrange = shown != DocBar.Visible;
    if (shown) {
        // The menu is attached the first time the bar shows.
        if (!bar->PopupMenu) bar->SetPopupMenu(NamedPopupMenu(DocBarMenu, "DOCBAR"));
        bool same = bar->Position == position;
        if (position == kDocBarEmbedded) {
            // The band's bar is filled for its size and the toolbar rows.
            const int32_t width = bar->Width, rows = TDocBar::EmbeddedRows();
            bar->HostInBand(host);
            same = same && bar->Width == width && rows == embeddedRows;
            embeddedRows = rows;
        } else if (bar->Parent) {
            // Leaving the band: the bar gets the main window as its parent again, and its buttons
            // are rebuilt for the new place.
            bar->HostInBand(nullptr);
            bar->SetParentWindow(handle);
            same = false;
        }
        // Gathers the documents in button order, from the bar itself and then from its overflow
        // bar if that one has a parent.
        std::vector<TDoc*> shownDocs;
        for (const TDocBar* b : {bar, bar->OtherBar})
            if (b && (b == bar || b->Parent))
                for (const TDocBarButton* button : b->Buttons) shownDocs.push_back(button->Document);
        // Documents the overflow bar has no room for stay off the bars.
        const bool more = bar->OtherBar && bar->OtherBar->MoreButton && bar->OtherBar->MoreButton->Visible;
        // The buttons are current when they show the first open documents in order and the "more"
        // button is visible exactly when some are left over. With 12 documents open, 9 buttons
        // plus "more" are current; 9 without it are rebuilt. The size test comes first so that
        // std::equal does not read past the open documents.
        same = same && shownDocs.size() <= open.size() &&
               std::equal(shownDocs.begin(), shownDocs.end(), open.begin()) &&
               (shownDocs.size() == open.size()) != more;
        if (PendingWork[kDocBarRebuildDue] || !same) {
            bar->Position = position;
            bar->Rebuild();
            // A rebuild that was merely requested does not move the other windows; only a real
            // difference or a new thickness does.
            rearrange |= !same;
        }
        rearrange |= bar->Thickness() != docBarThickness;
        docBarThickness = bar->Thickness();
        bar->SetActive(active, true);
    }
    // Cleared for a hidden bar too: once it shows again, its buttons are compared with the open
    // documents anyway.
    PendingWork[kDocBarRebuildDue] = PendingWork[kDocBarResizeDue] = 0;
    DocBar.Visible = shown;
    if (rearrange) ArrangeChildren();
}

// ---- layout ----

SIZE DocumentAreaSize(const TDocumentAreaInput& in) {
    // Works only on the numbers passed in and touches no window, so GetDocumentAreaSize has to
    // gather the state first.
    SIZE size = in.Client;
    // A maximized window is measured from the system metrics and not from Client. A size of 1936
    // by 1056 with frames of 8, a caption of 23 and a menu of 20 gives 1920 by 997.
    if (in.Maximized) {
        size.cx = in.MaximizedSize.cx - 2 * in.FrameWidth;
        size.cy = in.MaximizedSize.cy - in.CaptionHeight - in.MenuHeight - 2 * in.FrameHeight;
    }
    // Full screen wins back the caption, the menu when it is hidden and, unless bit 0x80 is set,
    // what the monitor has beyond the work area, such as the taskbar's strip.
    if (in.FullScreen) {
        size.cy += in.CaptionHeight;
        if (!in.MenuShown) size.cy += in.MenuHeight;
        if (!(in.FullScreenKeeps & 0x80)) {
            size.cx += in.Monitor.cx - in.WorkArea.cx;
            size.cy += in.Monitor.cy - in.WorkArea.cy;
        }
    }
    if (in.BandShown) {
        if (in.BandSide == 0)
            size.cy -= in.BandHeight;
        else
            size.cx -= in.BandWidth;
    }
    if (in.DocBarShown) {
        // In positions 3 and 4 the bar stands at a side and costs width; in the others it costs
        // height.
        if (in.DocBarPosition == 3 || in.DocBarPosition == 4)
            size.cx -= in.DocBarWidth;
        else
            size.cy -= in.DocBarHeight;
    }
    if (in.StatusBarShown) size.cy -= in.StatusBarHeight;
    if (in.BoardShown) {
        size.cx -= in.BoardWidths[0];
        if (in.BoardMode == 2) size.cx -= in.BoardWidths[1];
    }
    size.cx = std::max<LONG>(size.cx, 0);
    size.cy = std::max<LONG>(size.cy, 0);
    return size;
}

// The order of the tests is the rule: customizing and a suspension keep the band, then start-up,
// an inactive or disabled window and a busy document hide it, and only after that does the pointer
// decide.
bool BandHiddenNow(const TBandHideInput& in) {
    if (in.Customizing || in.AutoHideSuspended) return false;
    if (in.Starting || !in.AppActive || !in.WindowEnabled || in.DocumentBusy) return true;
    // Client coordinates, which are negative above or left of the client area. The zones reach a
    // whole monitor outwards, so a pointer pushed to the screen's edge still counts. On side 0
    // with a row height of 26, y = 25 and y = -30 lie inside and y = 26 outside.
    const POINT m = in.Mouse;
    bool inZone = false;
    switch (in.Side) {
        case 0:
            inZone = m.x >= -in.BorderWidth && m.x <= in.Client.cx + in.BorderWidth && m.y >= -in.Monitor.cy &&
                     m.y < in.RowHeight;
            break;
        case 1: inZone = m.x >= -in.Monitor.cx && m.x < in.FrameWidth + (in.BandRect.right - in.BandRect.left); break;
        default:
            inZone = m.x <= in.Client.cx + in.Monitor.cx &&
                     m.x >= in.Client.cx - in.FrameWidth - (in.BandRect.right - in.BandRect.left);
            break;
    }
    if (inZone) return false;
    // A hidden band comes back only through the zone. A shown one, which may be several rows high,
    // also stays while the pointer is anywhere over it or a drop-down is open, so it does not
    // vanish on the way to a lower row.
    if (!in.BandVisible) return true;
    const RECT r = {in.BandRect.left - in.BorderWidth, in.BandRect.top - in.BorderWidth,
                    in.BandRect.right + in.BorderWidth, in.BandRect.bottom + in.BorderWidth};
    if (m.x >= r.left && m.x < r.right && m.y >= r.top && m.y < r.bottom) return false;
    return !in.DropDownOpen;
}

bool TMainForm2::BarsAutoHide() const {
    if (CommandManager().ToolbarCustomizing) return false;
    const uint8_t mode = ViewOptions.Toolbars[0];
    // Mode 2 hides the bars in every window state, mode 1 only in a full screen that does not keep
    // the toolbars.
    return mode == 2 || (FullScreen && mode == 1 && !(ViewOptions.FS_GUI & kFullScreenKeepsToolbars));
}

bool TMainForm2::BarsHiddenNow() const {
    TBandHideInput in;
    in.Customizing = CommandManager().ToolbarCustomizing;
    in.AutoHideSuspended = PendingWork[kBandAutoHideSuspended] != 0;
    in.Starting = StartupCounter != 0;
    // The frame itself has to be the active window; while a dialog of the program is active, the
    // bars count as hidden.
    in.AppActive = handle && GetActiveWindow() == handle;
    in.WindowEnabled = handle && IsWindowEnabled(handle);
    in.Side = ViewOptions.Toolbars[2];
    // The cursor comes in screen coordinates and is converted, because the zones are measured from
    // the client area's corner.
    GetCursorPos(&in.Mouse);
    if (handle) ScreenToClient(handle, &in.Mouse);
    RECT r{};
    if (handle) GetClientRect(handle, &r);
    in.Client = {r.right, r.bottom};
    in.Monitor = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    in.BorderWidth = GetSystemMetrics(SM_CXBORDER);
    in.FrameWidth = GetSystemMetrics(SM_CXFRAME);
    in.RowHeight = ToolbarMetrics().ButtonSize + ToolbarMetrics().ButtonGap;
    in.BandVisible = Band.Visible;
    // The same place ArrangeChildren gives the floating band: at the right edge for side 2,
    // otherwise at 0.
    const int32_t x = in.Side == 2 ? r.right - Band.Width : 0;
    in.BandRect = {x, 0, x + Band.Width, Band.Height};
    in.DropDownOpen = PopupMenuTracking;
    return BandHiddenNow(in);
}

bool TMainForm2::BandAutoHideDue() const {
    // Equal values mean a mismatch: hidden is wanted while the band is visible, or shown is wanted
    // while it is not. Only then is there something to do.
    return CommandBand && CommandBarsBuilt && BarsAutoHide() && BarsHiddenNow() == Band.Visible;
}

void TMainForm2::GetDocumentAreaSize(int32_t& width, int32_t& height) const {
    TDocumentAreaInput in;
    in.Maximized = handle && IsZoomed(handle);
    in.FullScreen = FullScreen;
    in.Starting = StartupCounter != 0;
    RECT r{};
    if (handle) GetClientRect(handle, &r);
    in.Client = {r.right, r.bottom};
    in.MaximizedSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    in.FrameWidth = GetSystemMetrics(SM_CXFRAME);
    in.FrameHeight = GetSystemMetrics(SM_CYFRAME);
    in.CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    in.MenuHeight = GetSystemMetrics(SM_CYMENU);
    in.MenuShown = !FullScreen || (ViewOptions.FS_GUI & kFullScreenKeepsMainMenu);
    in.FullScreenKeeps = ViewOptions.FS_GUI;
    in.Monitor = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    in.WorkArea = {work.right - work.left, work.bottom - work.top};
    // A band that hides by itself floats over the documents and takes no room from them.
    in.BandShown = Band.Visible && !BarsAutoHide();
    in.BandSide = ViewOptions.Toolbars[2];
    in.BandHeight = Band.Height;
    in.BandWidth = Band.Width;
    in.DocBarShown = DocBar.Visible;
    // Position and mode come from the options, but the sizes are those of the last
    // ArrangeChildren, so an option changed since then counts fully only after the next layout.
    in.DocBarPosition = ViewOptions.DocBar[1];
    in.DocBarHeight = DocBar.Height;
    in.DocBarWidth = DocBar.Width;
    in.StatusBarShown = StatusBar.Visible;
    in.StatusBarHeight = StatusBar.Height;
    in.BoardShown = Boards[0].Visible;
    in.BoardMode = ViewOptions.ControlBoard[1];
    in.BoardWidths[0] = Boards[0].Width;
    in.BoardWidths[1] = Boards[1].Width;
    const SIZE size = DocumentAreaSize(in);
    width = size.cx;
    height = size.cy;
}

int32_t TMainForm2::SideBarHeight() const {
    int32_t width = 0, height = 0;
    GetDocumentAreaSize(width, height);
    // DocumentAreaSize adds the height of a menu hidden in full screen; with bars that hide by
    // themselves that gain is taken back here.
    if (FullScreen && BarsAutoHide() && !(ViewOptions.FS_GUI & kFullScreenKeepsMainMenu))
        height -= GetSystemMetrics(SM_CYMENU);
    return height;
}

// ---- progress ----

void TMainForm2::BeginProgress(int32_t maximum, std::u16string_view caption) {
    ++ProgressCalls;
    ProgressMaximum = maximum;
    ProgressPosition = 0;
    // Stays set until EndProgress; AppException clears it as well, because an operation that broke
    // off may never have reached its end.
    PendingWork[kProgressShown] = 1;
    if (StatusBarControl) {
        StatusBarControl->SetProgressRange(0, maximum);
        StatusBarControl->SetMessage(kStatusProgress, caption);
        // Painted at once, since the caller goes on working and no paint message is handled
        // meanwhile.
        StatusBarControl->Update();
    }
}

void TMainForm2::SetProgress(int32_t position) {
    ++ProgressCalls;
    ProgressPosition = position;
    if (StatusBarControl) {
        // The repaint counter shows whether the new position changed the drawing; only then is the
        // bar painted at once, so frequent small steps cost little.
        const int32_t repaints = StatusBarControl->Repaints;
        StatusBarControl->SetProgress(position);
        if (StatusBarControl->Repaints != repaints) StatusBarControl->Update();
    }
}

void TMainForm2::EndProgress(bool showFull) {
    ++ProgressCalls;
    // A full end sets the position to the maximum whatever was last reported; the panels then take
    // the bar's place.
    if (showFull) ProgressPosition = ProgressMaximum;
    PendingWork[kProgressShown] = 0;
    if (StatusBarControl) {
        if (showFull) StatusBarControl->SetProgress(ProgressMaximum);
        StatusBarControl->SetMessage(kStatusPanels, u"");
    }
}

// ---- the window ----

TMainForm2* MainForm() { return mainForm; }

TMainForm2::TMainForm2() {
    if (!RegisterMainWindowClass(&TMainForm2::WindowProc)) throw Exception("Cannot register the main window's class.");
    // Set before the window exists, so MainForm() already answers while it is created. Both
    // failure paths that follow the assignment have to leave no stale pointer, as the destructor
    // does not run when a constructor throws.
    mainForm = this;
    handle = CreateWindowExW(0, kMainWindowClass, kProductName.data(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, 900, 640, nullptr, nullptr, nullptr, nullptr);
    if (!handle) {
        mainForm = nullptr;
        throw Exception("Cannot create the main window.");
    }
    CLIENTCREATESTRUCT ccs{};
    // Without a window menu the MDI client keeps no list of the open documents in a menu.
    ccs.hWindowMenu = nullptr;
    ccs.idFirstChild = kFirstDocumentWindowId;
    RECT r;
    GetClientRect(handle, &r);
    client = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             r.right, r.bottom, handle, nullptr, nullptr, &ccs);
    {
        // The stored board options are brought into a valid form and written back before the
        // boards exist, because ArrangeChildren reads ViewOptions directly.
        TBoardState boards = BoardStateOf(ViewOptions);
        NormalizeBoardState(boards);
        StoreBoardState(boards, ViewOptions);
    }
    for (int32_t b = 0; b < 2; ++b) {
        // Created without an owner, like the status bar and the document bar; the destructor
        // deletes them.
        BoardControls[b] = new TControlBoard(nullptr, b);
        BoardControls[b]->Visible = false;
        BoardControls[b]->MainWindow = handle;
        BoardControls[b]->SetParentWindow(handle);
    }
    SetControlBoards(BoardControls[0], BoardControls[1]);
    StatusBarControl = new TStatusBar(nullptr);
    StatusBarControl->Visible = false;
    StatusBarControl->SetParentWindow(handle);
    DocBarControl = new TDocBar(nullptr);
    DocBarControl->SetParentWindow(handle);
    MainDocBar() = DocBarControl;
    StatusBarControl->RunSpecial = [](const TStatusAction& action) {
        TDoc* doc = ActiveDocument();
        if (!doc || !action.WritingTargetDialog) return;
        if (action.ClearTarget) {
            if (TWritingTarget* target = WritingTargetOf(doc, false)) target->Amount = 0;
            RequestUiRefresh();
        }
        ShowWritingTargetDialog(*doc);
        RequestUiRefresh();
    };
    InstallProgressHooks();
    // A previewer's open leaves the status message as it was.
    SaveStatusMessageHook = [this] {
        savedStatusDisplay = StatusBarControl->Display;
        savedStatusMessage = StatusBarControl->Message;
    };
    // Unlike the progress hooks, this hook and its neighbours capture the window itself, so the
    // destructor has to clear them before the status bar goes.
    RestoreStatusMessageHook = [this] { StatusBarControl->SetMessage(savedStatusDisplay, savedStatusMessage); };
    DragStatusHook() = [this](uint8_t mode, std::u16string_view text) { StatusBarControl->SetMessage(mode, text); };
    StartMainWindowTimers(handle);
    DragAcceptFiles(handle, TRUE);
    // Windows sends the new viewer a WM_DRAWCLIPBOARD before this call returns; the handler then
    // still finds the old ViewerNext. The sequence number read afterwards is the starting point
    // for noticing later changes.
    IdleState().ViewerNext = SetClipboardViewer(handle);
    IdleState().ClipboardSequence = GetClipboardSequenceNumber();
}

TMainForm2::~TMainForm2() {
    // Hooks first: from here on, nothing reports to a status bar about to be deleted. A window
    // that is no longer the registered one leaves the hooks alone.
    if (mainForm == this) {
        RemoveProgressHooks();
        SaveStatusMessageHook = nullptr;
        RestoreStatusMessageHook = nullptr;
        DragStatusHook() = nullptr;
    }
    DestroyMenus();
    // The band's bars free their children: the document bar is not theirs.
    if (DocBarControl) DocBarControl->HostInBand(nullptr);
    DestroyCommandBars();
    // The member is emptied before the object is deleted, so layout code reached during the
    // deletion finds null and passes over the bar.
    delete std::exchange(DocBarControl, nullptr);
    delete std::exchange(StatusBarControl, nullptr);
    // The boards are taken out of general reach before they are deleted.
    SetControlBoards(nullptr, nullptr);
    for (TControlBoard*& board : BoardControls) delete std::exchange(board, nullptr);
    FreeBoardPanelHosts();
    // DestroyWindow sends WM_DESTROY, and WindowProc finds this object through mainForm. That is
    // why mainForm is cleared only after it.
    if (handle && IsWindow(handle)) DestroyWindow(handle);
    if (mainForm == this) mainForm = nullptr;
}

void TMainForm2::SetCaption(std::u16string_view caption) {
    // A string_view need not end in a null character, so the text is copied for the API.
    const std::u16string text(caption);
    if (handle) SetWindowTextW(handle, text.c_str());
}

void TMainForm2::UpdateCaption() {
    const TDocProject* project = CurrentProject();
    if (!project) {
        SetCaption(kProductName);
        return;
    }
    SetCaption(FormatW(u"%s - [Project \"%s\"]", {std::u16string(kProductName), ProjectDisplayName(*project)}));
}

void TMainForm2::Show(int command) {
    if (!handle) return;
    ShowWindow(handle, command);
    UpdateWindow(handle);
}

bool TMainForm2::Minimized() const { return handle && IsIconic(handle); }

LRESULT TMainForm2::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null while CreateWindowExW still runs, because the handle is not stored yet; messages of
    // that time go to the default handling without a client.
    TMainForm2* self = mainForm && mainForm->handle == hwnd ? mainForm : nullptr;
    const HWND client = self ? self->client : nullptr;
    switch (msg) {
        case WM_SIZE:
            if (self) {
                // Returning 0 without DefFrameProcW matters: it would stretch the MDI client over
                // the whole client area, under the bars.
                self->BandRelayoutNeeded = true;
                self->ArrangeChildren();
            } else if (client) {
                MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
            return 0;
        case WM_HOTKEY: HotKeyManager().HotKeyMessage(int32_t(wParam)); return 0;
        case WM_TIMER: MainWindowTimer(hwnd, wParam); return 0;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<std::u16string> files;
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // With a null buffer the call answers the length without the terminator. The
                // string has room for one behind its end, hence size() + 1 in the second call.
                std::u16string file(DragQueryFileW(drop, i, nullptr, 0), u'\0');
                if (file.empty()) continue;
                DragQueryFileW(drop, i, reinterpret_cast<LPWSTR>(file.data()), UINT(file.size() + 1));
                files.push_back(std::move(file));
            }
            // Frees the drop handle, so the names are copied before it, and the files are opened
            // only after it.
            DragFinish(drop);
            DocDispatcher()->OpenDroppedFiles(files, 0);
            return 0;
        }
        case WM_DRAWCLIPBOARD: {
            TIdleState& idle = IdleState();
            // The change is only noted here; the contents are captured later, in an idle pass.
            if (!DocFormEnvironment().Terminating && !FatalCloseRunning) {
                idle.ClipboardSequence = GetClipboardSequenceNumber();
                // While the window joins the viewer chain anew, Windows sends this message without
                // any new contents, so it does not count as a change.
                if (!idle.ClipboardViewerRegistering) {
                    idle.ClipboardChanged = true;
                    // Counts as input, so the rest period before the capture starts again with
                    // each change.
                    NoteUserInput();
                    RequestUiRefresh();
                }
            }
            // The viewer notification has arrived, so no unconfirmed change is left to wait for.
            idle.ClipboardChangeStamp = 0;
            // Each viewer has to pass the message on, or those behind it learn nothing. A link to
            // this window itself would loop without end and is left out.
            if (idle.ViewerNext && idle.ViewerNext != hwnd) SendMessageW(idle.ViewerNext, msg, wParam, lParam);
            return 0;
        }
        case WM_CHANGECBCHAIN: {
            TIdleState& idle = IdleState();
            const auto removed = reinterpret_cast<HWND>(wParam);
            // When the next window leaves, its successor takes its place; any other removal is
            // passed down the chain for the viewer it concerns.
            if (removed == idle.ViewerNext) {
                const auto next = reinterpret_cast<HWND>(lParam);
                idle.ViewerNext = next == hwnd ? nullptr : next;
            } else if (idle.ViewerNext) {
                SendMessageW(idle.ViewerNext, msg, wParam, lParam);
            }
            return 0;
        }
        case WM_QUERYENDSESSION: {
            // Walks a copy of the list, because the questions and saves may change the documents.
            // One Cancel answers FALSE and holds up the end of the session.
            for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents()))
                if (!QueryCloseDocument(*doc)) return FALSE;
            return TRUE;
        }
        case WM_ENDSESSION:
            // A zero wParam means that the session goes on after all, and nothing is closed.
            // Otherwise the settings are saved while the documents are still open, and a copy of
            // the list is closed from the last to the first.
            if (wParam) {
                SaveSettingsAtSessionEnd();
                const std::vector<TDoc*> docs = DocDispatcher()->Documents();
                for (auto it = docs.rbegin(); it != docs.rend(); ++it) DocDispatcher()->CloseDocument(*it, false);
            }
            return 0;
        case WM_INITMENU:
            if (self && self->MainMenu && reinterpret_cast<HMENU>(wParam) == GetMenu(hwnd)) self->InitMainMenu();
            return 0;
        case WM_COMMAND:
            // Only menu choices have both a zero high word and no control handle. What the main
            // menu does not know goes on to DefFrameProcW, which handles the MDI commands itself.
            if (self && HIWORD(wParam) == 0 && lParam == 0 && self->MainMenuCommand(LOWORD(wParam))) return 0;
            break;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
        case WM_MENUCHAR:
            if (LRESULT result = 0; self && self->MainMenuMessage(msg, wParam, lParam, result)) return result;
            break;
        case WM_USER + 1020:
            if (self) self->StartupDone = true;
            // Ends the start-up: from now on AppIdle takes over the idle work, and the bars may
            // follow their normal rules.
            StartupCounter = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            RequestUiRefresh();
            return 0;
        case WM_CLOSE: {
            // Every changed document is asked about first; Cancel keeps the
            // program running.
            for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents()))
                if (!QueryCloseDocument(*doc)) return 0;
            // The session is kept while the document windows still stand.
            DocDispatcher()->KeepSession();
            // DefFrameProcW then destroys the window, which leads to WM_DESTROY below.
            break;
        }
        case WM_DESTROY:
            StopMainWindowTimers(hwnd);
            // Takes the window out of the viewer chain while its handle is still valid, naming the
            // neighbour that closes the gap.
            ChangeClipboardChain(hwnd, IdleState().ViewerNext);
            IdleState().ViewerNext = nullptr;
            if (self) {
                // With the handles emptied, later calls such as ArrangeChildren, Show and
                // SetCaption do nothing.
                self->handle = nullptr;
                self->client = nullptr;
            }
            PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefFrameProcW(hwnd, client, msg, wParam, lParam);
}

// ---- closing and saving documents ----

bool TMainForm2::QueryCloseDocument(TDoc& doc) {
    if (!doc.Modified || doc.ClosesWithoutAsking()) return true;
    ActivateDocument(&doc);
    const std::u16string text = FormatW(u"Document \"%s\" has been modified. Save changes?", {doc.FileName});
    const int32_t answer = ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNoCancel);
    if (answer == kResultCancel) return false;
    if (answer == kResultNo) return true;
    return SaveDocumentCommand(doc) == kSaveDone;
}

std::u16string ReplaceExtensionForFilter(std::u16string_view shownName, int32_t filterIndex) {
    // A filter without a format gives the name back unchanged, folder included. Otherwise only the
    // file name is kept and its last extension replaced: "docs/letter.v1.rtf" becomes "letter.v1"
    // plus the format's extension.
    const int32_t format = FormatFromSaveFilterIndex(filterIndex);
    if (format < 0) return std::u16string(shownName);
    std::u16string name = FileNamePart(shownName);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name + std::u16string(FormatExtension(format));
}

// ---- unexpected errors ----

std::u16string TMainForm2::EmergencyCopyName(std::u16string_view fileName) {
    // For "docs/letter.rtf" the tries are "docs/Emergency saving letter.rtf", then "docs/Emergency
    // saving letter (2).rtf" and so on up to 9999. The first name not taken wins; if all are taken
    // the result is empty and AppException skips the save.
    const size_t slash = fileName.find_last_of(u'/');
    const std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view()
                                                                   : fileName.substr(0, slash + 1));
    const std::u16string file = FileNamePart(fileName);
    const size_t dot = file.rfind(u'.');
    const std::u16string stem = dot == std::u16string::npos ? file : file.substr(0, dot);
    const std::u16string ext = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
    for (int32_t n = 1; n < 10000; ++n) {
        const std::u16string candidate = n == 1 ? FormatW(u"%sEmergency saving %s%s", {folder, stem, ext})
                                                : FormatW(u"%sEmergency saving %s (%d)%s", {folder, stem, n, ext});
        if (!Exists(candidate)) return candidate;
    }
    return {};
}

void TMainForm2::AppException(const std::exception& e) {
    // An exception inside a guarded edit concerns that edit's document; otherwise
    // TakeDamagedEditDoc names one, if any.
    TDoc* doc = GuardedEditDepth() > 0 ? GuardedEditDoc() : TakeDamagedEditDoc();
    const std::vector<TDoc*>& open = DocDispatcher()->Documents();
    // The document may have been closed in the meantime, so the pointer is looked up among the
    // open ones before anything reads through it.
    if (doc && std::find(open.begin(), open.end(), doc) == open.end()) doc = nullptr;
    // Without a damaged document the error is just shown and the program goes on. The same holds
    // for an error during a running close, which would otherwise start a second one.
    if (!doc || FatalCloseRunning) {
        ShowMsg(e.what(), kMsgError, kButtonsOK);
        return;
    }
    // Set before the first message box, because a box runs its own message loop, in which timers
    // and refreshes could otherwise reach the damaged document.
    FatalCloseRunning = true;
    DocFormEnvironment().ClosingAfterError = true;
    struct TReset {
        ~TReset() {
            FatalCloseRunning = false;
            DocFormEnvironment().ClosingAfterError = false;
            PendingWork[kProgressShown] = 0;
        }
    } reset;
    // The steps from here on each swallow their own exceptions: a failing one must not keep the
    // document from being closed.
    try {
        doc->ClearPages();
    } catch (...) {}
    // Trailing dots go, since the added text begins with one: "Bad index." becomes "Bad index.
    // Document ... will be closed."
    std::string message = e.what();
    while (!message.empty() && message.back() == '.') message.pop_back();
    ShowMsg(message + Utf16ToUtf8(FormatW(u". Document \"%s\" will be closed.", {doc->FileName})), kMsgError,
            kButtonsOK);
    if (doc->Modified) {
        const std::u16string question = FormatW(
                u"Document \"%s\" was modified. Vellumix could try to save it under a different name. Would you "
                u"like to save this document under a different name?",
                {doc->FileName});
        if (ShowMsg(Utf16ToUtf8(question), kMsgConfirmation, kButtonsYesNo) == kResultYes) {
            try {
                // A free name beside the document; the save writes a new
                // file and never replaces another.
                const std::u16string copy = EmergencyCopyName(doc->FileName);
                // A document in a format that cannot be written is saved in format 0, still under
                // the name with its old extension.
                if (!copy.empty()) (void)SaveUnderName(*doc, copy, IsSavableFormat(doc->Format) ? doc->Format : 0);
            } catch (...) {}
        }
    }
    try {
        DocDispatcher()->CloseDocument(doc, true);
    } catch (...) {}
}

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        // PM_NOREMOVE only looks, leaving the message for GetMessageW. Each time the queue is
        // found empty one idle pass runs, and then GetMessageW waits, so idle work does not keep
        // the processor busy.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Idle: the deferred work, one bounded pass.
            try {
                // The hook is emptied before it is called, so it runs once even if it throws or
                // starts a message loop of its own.
                if (FirstIdleHook) std::exchange(FirstIdleHook, nullptr)();
                // AppIdle does nothing during the start-up or without a main window, so closed
                // documents are freed and refreshes done here in that time.
                if (StartupCounter != 0 || !MainForm()) {
                    DocDispatcher()->FreeClosedDocuments();
                    RefreshUiIfRequested();
                }
            } catch (const std::exception& e) {
                ShowMsg(e.what(), kMsgError, kButtonsOK);
            }
            AppIdle();
        }
        // 0 stands for WM_QUIT, whose wParam becomes the exit code; a negative value is an error
        // and ends the loop with 1.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got < 0) return 1;
        // Keys and mouse messages restart the rest period that the clipboard capture waits for.
        if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
            (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
            NoteUserInput();
        // Inside the loop, so that an exception ends only the message that raised it. EAbort is
        // dropped silently; others go to AppException, which can close the damaged document.
        try {
            // The framework's windows see their keys first (reflected to
            // the focused control), before they are translated.
            if (ReflectKeyMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            if (TMainForm2* form = MainForm())
                form->AppException(e);
            else
                ShowMsg(e.what(), kMsgError, kButtonsOK);
        }
    }
}

}  // namespace vlx
