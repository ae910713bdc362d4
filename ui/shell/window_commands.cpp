/*
 * Runs the commands for arranging, choosing and pairing document windows, and the help commands.
 * InstallWindowCommands puts RunWindowCommand and RunHelpCommand in front of the handlers of their
 * two blocks, which still receive the ids these decline. It also hooks FollowSideBySideScroll to
 * scrolling, so one document of a side-by-side pair moves the other by a remembered difference.
 * That difference and the marks left by minimising all windows are static state shared between
 * commands. The window commands need the document dispatcher to exist, as they use it without a
 * test.
 */
#include "ui/shell/window_commands.h"

#include <algorithm>
#include <map>

#include "document/document.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/std_dialogs.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

// Replaceable, with the standard list dialog as the start value. The callers take a negative or
// too large result as no choice, and do nothing if the function is empty.
std::function<int32_t(std::string_view caption, const std::vector<std::u16string>& items, int32_t initial,
                      int32_t helpContext)>
        ChooseDocumentFromList = ChooseFromList;
// This and the next function start out empty; until one is set, its help command says that it is
// not available.
std::function<void()> CheckForUpdatesNow;
std::function<void()> ShowAboutBox;

namespace {

constexpr int32_t kHelpActivateWindow = 35000;
constexpr int32_t kSoundAbout = 9000;

// The windows "Minimize all" minimised, with the state each had.
std::map<HWND, uint8_t>& MinimizedMarks() {
    // A mark stays until UndoMinimizeAll takes it, even if its window is restored by hand or
    // closed in between.
    static std::map<HWND, uint8_t> marks;
    return marks;
}

// The vertical difference between the side-by-side pair's positions
// (second less first), kept while they scroll together.
int64_t scrollDifference = 0;
// Set while the other document is being scrolled, so that its own scroll notice does not scroll
// the first one back.
bool following = false;

// Null for a missing document, a missing window service or a window that no longer exists, so
// callers need test only the result.
HWND WindowOfDoc(const TDoc* doc) {
    if (!doc || !DocWindowServices().WindowOf) return nullptr;
    const HWND window = DocWindowServices().WindowOf(*doc);
    return window && IsWindow(window) ? window : nullptr;
}

// The MDI client holding the document windows.
HWND DocumentClient() {
    // The parent of the first live document window is the client; the main window is asked only
    // when no document has a window.
    for (TDoc* doc : DocDispatcher()->Documents())
        if (const HWND window = WindowOfDoc(doc)) return GetParent(window);
    TMainForm2* form = MainForm();
    return form ? form->ClientWindow() : nullptr;
}

// The states are 0 normal, 1 minimised and 2 maximised. ShowCommandOf turns them back into show
// commands, and 90160-90162 use the same numbers, so the two functions must stay in step.
uint8_t WindowState(HWND window) { return IsIconic(window) ? 1 : IsZoomed(window) ? 2 : 0; }

int ShowCommandOf(uint8_t state) { return state == 1 ? SW_MINIMIZE : state == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL; }

std::vector<std::u16string> DocumentTitles(const std::vector<TDoc*>& docs) {
    std::vector<std::u16string> titles;
    for (TDoc* doc : docs) titles.push_back(DocumentCaption(*doc));
    return titles;
}

bool HorizontalSideBySide() { return (GeneralOptions.Flags & kGeneralSideBySideHorizontal) != 0; }

void RecordScrollDifference() {
    const TDocDispatcher& dispatcher = *DocDispatcher();
    // Without a full pair the old difference is kept.
    if (!dispatcher.SideBySidePair[0] || !dispatcher.SideBySidePair[1]) return;
    // Widened to 64 bits before subtracting, so that distant positions cannot overflow. With the
    // first document at 100 and the second at 340 the difference is 240.
    scrollDifference = int64_t(dispatcher.SideBySidePair[1]->Scroll.Y) - dispatcher.SideBySidePair[0]->Scroll.Y;
}

void MinimizeAll() {
    std::map<HWND, uint8_t>& marks = MinimizedMarks();
    for (TDoc* doc : DocDispatcher()->Documents()) {
        const HWND window = WindowOfDoc(doc);
        // Windows already minimised get no new mark, so undoing leaves alone those the user had
        // minimised before. A second run likewise keeps the marks of the first.
        if (!window || IsIconic(window)) continue;
        marks[window] = WindowState(window);
        ShowWindow(window, SW_MINIMIZE);
    }
    if (TMainForm2* form = MainForm(); form && form->Handle()) InvalidateRect(form->Handle(), nullptr, TRUE);
}

void UndoMinimizeAll() {
    // The marks are taken out before any window is shown. The clear is needed because a moved-from
    // map need not be empty.
    std::map<HWND, uint8_t> marks = std::move(MinimizedMarks());
    MinimizedMarks().clear();
    for (const auto& [window, state] : marks)
        if (IsWindow(window) && WindowState(window) != state) ShowWindow(window, ShowCommandOf(state));
}

void ActivateFromList(TDoc* target) {
    const std::vector<TDoc*> docs = DocDispatcher()->Documents();
    if (docs.empty() || !ChooseDocumentFromList) return;
    // The target's row is selected at first, or the first row if the target is not in the list.
    const auto at = std::find(docs.begin(), docs.end(), target);
    const int32_t initial = at == docs.end() ? 0 : int32_t(at - docs.begin());
    const int32_t chosen =
            ChooseDocumentFromList("Activate Window", DocumentTitles(docs), initial, kHelpActivateWindow);
    if (chosen >= 0 && size_t(chosen) < docs.size()) ActivateDocument(docs[size_t(chosen)]);
}

void StartSideBySide(TDoc* target) {
    TDocDispatcher& dispatcher = *DocDispatcher();
    const std::vector<TDoc*> docs = dispatcher.Documents();
    if (!target || docs.size() < 2) return;
    TDoc* second = nullptr;
    if (docs.size() == 2) {
        // With two documents there is nothing to ask: the one that is not the target is the
        // partner.
        second = docs[0] == target ? docs[1] : docs[0];
    } else {
        std::vector<TDoc*> others;
        for (TDoc* doc : docs)
            if (doc != target) others.push_back(doc);
        if (!ChooseDocumentFromList) return;
        // The index refers to the list without the target, so it must be looked up in that list
        // and not in all documents.
        const int32_t chosen = ChooseDocumentFromList("View Side by Side With ...", DocumentTitles(others), 0, 0);
        if (chosen < 0 || size_t(chosen) >= others.size()) return;
        second = others[size_t(chosen)];
    }
    dispatcher.SetSideBySide(target, second, HorizontalSideBySide());
    // Must follow SetSideBySide, because the positions are read from the dispatcher's pair.
    RecordScrollDifference();
}

void SetActiveWindowState(uint8_t state) {
    const HWND window = WindowOfDoc(ActiveDocument());
    if (window) ShowWindow(window, ShowCommandOf(state));
}

}  // namespace

// Closed windows do not count, so marks left behind by them alone give false.
bool MinimizedWindowsMarked() {
    for (const auto& [window, state] : MinimizedMarks())
        if (IsWindow(window)) return true;
    return false;
}

void FollowSideBySideScroll(TDoc& scrolled) {
    TDocDispatcher& dispatcher = *DocDispatcher();
    if (following || !dispatcher.SideBySide || !(GeneralOptions.Flags & kGeneralSyncScrolling)) return;
    TDoc* first = dispatcher.SideBySidePair[0];
    TDoc* second = dispatcher.SideBySidePair[1];
    TDoc* other = &scrolled == first ? second : &scrolled == second ? first : nullptr;
    if (!other) return;
    // The difference is second less first, so it is added when the first document scrolled and
    // subtracted when the second did. With 240, the first at 500 asks for 740, and the second at
    // 300 asks for 60.
    const int64_t wanted = &scrolled == first ? int64_t(scrolled.Scroll.Y) + scrollDifference
                                              : int64_t(scrolled.Scroll.Y) - scrollDifference;
    following = true;
    // The destructor clears the guard on every way out, including an exception from ScrollTo;
    // otherwise following would stop for good.
    struct TEnd {
        ~TEnd() { following = false; }
    } end;
    TPoint to = other->Scroll;
    // A partner held at the top does not change the difference. With 240, the second at 200 asks
    // for -40 and gives 0; once the second passes 240 the two keep their old distance again.
    to.Y = int32_t(std::clamp<int64_t>(wanted, 0, INT32_MAX));
    if (to.Y != other->Scroll.Y) other->ScrollTo(to);
}

bool RunWindowCommand(TDoc* doc, int32_t id) {
    TDocDispatcher& dispatcher = *DocDispatcher();
    switch (id) {
        case 90000:
            if (const HWND client = DocumentClient()) SendMessageW(client, WM_MDICASCADE, 0, 0);
            return true;
        case 90020:
        case 90040:
            if (const HWND client = DocumentClient())
                SendMessageW(client, WM_MDITILE, id == 90020 ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
            return true;
        case 90060: MinimizeAll(); return true;
        case 90080: UndoMinimizeAll(); return true;
        case 90100: ActivateFromList(doc); return true;
        case 90160:
        case 90161:
        case 90162: SetActiveWindowState(uint8_t(id - 90160)); return true;
        case 90400:
        case 90407:
            // Either id ends a running side-by-side view, but only 90400 starts one.
            if (dispatcher.SideBySide)
                dispatcher.SetSideBySide(nullptr, nullptr);
            else if (id == 90400)
                StartSideBySide(doc);
            return true;
        case 90401:
            GeneralOptions.Flags ^= kGeneralSyncScrolling;
            CommandManager().Environment.SyncScrolling = (GeneralOptions.Flags & kGeneralSyncScrolling) != 0;
            // Taken anew at each switch, so that following begins from the documents' present
            // positions and the partner does not jump.
            RecordScrollDifference();
            return true;
        case 90402:
        case 90403:
        case 90405:
            // 90405 changes no flag and only arranges the running pair again in the chosen
            // direction.
            if (id == 90402) GeneralOptions.Flags |= kGeneralSideBySideHorizontal;
            if (id == 90403) GeneralOptions.Flags &= ~kGeneralSideBySideHorizontal;
            if (dispatcher.SideBySide)
                dispatcher.SetSideBySide(dispatcher.SideBySidePair[0], dispatcher.SideBySidePair[1],
                                         HorizontalSideBySide());
            return true;
        case 90406:
            if (dispatcher.SideBySide) {
                dispatcher.SwapSideBySide(HorizontalSideBySide());
                // First and second have traded places, so the sign turns: 240 becomes -240 and the
                // distance between the same two documents is kept.
                scrollDifference = -scrollDifference;
            }
            return true;
        default:
            if (id >= 90105 && id <= 90113) {
                // 90105 stands for the first document and 90113 for the ninth. A number beyond the
                // open documents does nothing but still counts as handled.
                const size_t n = size_t(id - 90105);
                if (n < dispatcher.Documents().size()) ActivateDocument(dispatcher.Documents()[n]);
                return true;
            }
            return false;
    }
}

std::u16string WebPageAddress(int32_t id) {
    switch (id) {
        case 100090: return u"https://www.vellumix.org/support/";
        case 101120: return u"https://www.vellumix.org/";
        case 101121: return u"https://www.vellumix.org/news/";
        case 101122: return u"https://www.facebook.com/vellumix";
        case 101123: return u"https://x.com/vellumix";
        case 101124: return u"https://www.youtube.com/@vellumix";
        case 101125: return u"https://www.vellumix.org/tips/";
        default: return {};
    }
}

bool OpenWebPage(std::u16string_view address) {
    const auto startsWith = [address](std::u16string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = address[i];
            // Only the letters A to Z are folded, so the prefixes passed in must be lower case.
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    const bool web = startsWith(u"https://") || startsWith(u"http://");
    // Other schemes are refused, and so is an address with white space or a quotation mark
    // anywhere in it.
    if (!web || address.find_first_of(u" \t\r\n\"'") != std::u16string_view::npos) return false;
    // By the Windows shell's convention, results up to 32 are errors.
    return ShellOpen(address) > 32;
}

bool RunHelpCommand(int32_t id) {
    if (id == 100000) {
        THelpManager::ShowTopic(0);
        return true;
    }
    // Must come before the topic range below, which also contains 100090 and would show a help
    // topic in its place.
    if (id == 100090 || (id >= 101120 && id <= 101125)) {
        const std::u16string address = WebPageAddress(id);
        if (!OpenWebPage(address))
            ShowMsg(Utf16ToUtf8(FormatW(u"Unable to open \"%s\".", {address})), kMsgError, kButtonsOK);
        return true;
    }
    if (id >= 100060 && id <= 101000) {
        THelpManager::ShowTopic(id);
        return true;
    }
    if (id == 101210 || id == 101220) {
        if (id == 101220) PlayEventSound(kSoundAbout);
        // A reference to the global function, so whatever is set at the time of the call is used.
        const std::function<void()>& show = id == 101210 ? CheckForUpdatesNow : ShowAboutBox;
        if (show)
            show();
        else
            ShowCommandNotAvailable(id);
        return true;
    }
    return false;
}

void InstallWindowCommands() {
    static bool installed = false;
    TBlockHandler* windows = TCommandManager::HandlerOf(kBlockWindows.First);
    TBlockHandler* help = TCommandManager::HandlerOf(kBlockHelp.First);
    // Both blocks must have a handler before either is wrapped; otherwise nothing changes and a
    // later call can try again.
    if (!windows || !help || installed) return;
    installed = true;
    // The environment's copy starts from the saved setting; from then on 90401 keeps the two
    // equal.
    CommandManager().Environment.SyncScrolling = (GeneralOptions.Flags & kGeneralSyncScrolling) != 0;
    SideBySideScrolled = FollowSideBySideScroll;
    TBlockHandler previousWindows = *windows;
    *windows = [previousWindows](TCommandManager& manager, int32_t id) {
        if (RunWindowCommand(manager.CommandTargetDocument(), id)) {
            RequestUiRefresh();
            return;
        }
        if (previousWindows) previousWindows(manager, id);
    };
    TBlockHandler previousHelp = *help;
    *help = [previousHelp](TCommandManager& manager, int32_t id) {
        if (RunHelpCommand(id)) return;
        if (previousHelp) previousHelp(manager, id);
    };
}

}  // namespace vlx
