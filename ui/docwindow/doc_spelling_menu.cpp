// The spelling menu of the document window: for a word the checker
// questions (misspelt, doubled, or in a language without a checker), its
// suggestions, the dictionary and AutoCorrect actions, the language list
// and the spelling options, then the clipboard commands and the object
// groups that apply at the click. Each inserted item carries what it does
// (the suggestion, the language, the dictionary) typed in itself.

#include <algorithm>
#include <memory>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/formatting.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/locale/localeinfo.h"
#include "platform/locale/mapping.h"
#include "platform/user/user_api.h"
#include "proofing/spelling.h"
#include "ui/docwindow/doc_context_menu.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/framework/menus.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"

namespace vlx {

namespace {

// The placeholders of the spelling menus and the items made into submenus.
constexpr int32_t kSuggestionPlace = 812;
constexpr int32_t kAutoCorrectPlace = 818;
constexpr int32_t kLanguagePlace = 820;
constexpr int32_t kAddToDictionary = 816;
constexpr int32_t kEditDictionary = 817;
// Added in this order at the end of the menu when there is a selection.
constexpr int32_t kClipboardCommands[] = {3420, 3340, 3360, 3200};
// How many recent languages are offered; the word's own language can make one more.
constexpr size_t kHistoryLanguages = 6;

// The no-break space (0xA0) counts as well, so it neither belongs to a word nor hides a doubled
// one.
bool IsWordSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\r' || c == u'\n'; }

// A caption shows & as itself.
std::u16string EscapeCaption(std::u16string_view text) {
    // "R&D" becomes "R&&D"; a single & would be taken as the mark of an access key.
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'&') out += u'&';
        out += c;
    }
    return out;
}

// The word of a span without the spaces after it.
TDocSpan TrimmedWord(const TDoc& doc, TDocSpan span, std::u16string& text) {
    // The start stays and the length becomes that of the trimmed text: "word" with two spaces
    // after it goes from 6 to 4. A span of nothing but spaces gets length 0.
    text = RangeText(doc, span, 0);
    while (!text.empty() && IsWordSpace(text.back())) text.pop_back();
    span.Length = int32_t(text.size());
    return span;
}

// Searches depth first and returns the first match in menu order; the root itself is not compared.
// A null root gives null.
TMenuItem* FindItem(TMenuItem* root, int32_t commandId) {
    if (!root) return nullptr;
    for (TMenuItem* child : root->Items) {
        if (child->CommandId == commandId) return child;
        if (TMenuItem* found = FindItem(child, commandId)) return found;
    }
    return nullptr;
}

// Counts the items of submenus as well, since the limit kMaxContextMenuItems is held against the
// whole tree.
int32_t ItemCount(const TMenuItem* root) {
    int32_t n = 0;
    for (const TMenuItem* child : root->Items) n += 1 + ItemCount(child);
    return n;
}

// Runs the click of an inserted item after the menu loop (on the item).
class TSpellingMenuClicks final : public TObject {
public:
    void Clicked(TObject* sender) {
        // A sender of another type, or no document, makes the click do nothing.
        auto* item = dynamic_cast<TSpellingMenuItem*>(sender);
        TDoc* doc = ActiveDoc ? ActiveDoc : nullptr;
        if (!item || !doc) return;
        RunSpellingMenuItem(*doc, *item);
    }
    // Borrowed, not owned; ShowSpellingMenu sets it before each menu is built.
    TDoc* ActiveDoc = nullptr;
};

// One object for the whole run of the program, because the menu items keep its address in
// OnClick.Data.
TSpellingMenuClicks& SpellingMenuClicks() {
    static TSpellingMenuClicks clicks;
    return clicks;
}

// The item is made without an owner and belongs to no menu yet; the caller must insert it and fill
// in the field that goes with the action.
TSpellingMenuItem* NewSpellingItem(TSpellingMenuItem::TAction action, std::u16string_view caption) {
    auto* item = new TSpellingMenuItem(nullptr);
    item->Action = action;
    item->SetWideCaption(EscapeCaption(caption));
    // The handler is stored as a code and object pair; the cast gives the member function the
    // general type, so Data must point to a TSpellingMenuClicks.
    item->OnClick.Code = static_cast<TNotifyMethod::TCode>(&TSpellingMenuClicks::Clicked);
    item->OnClick.Data = &SpellingMenuClicks();
    return item;
}

// The anchor must already be in a menu. It stays behind the inserted items, so repeated calls keep
// the order in which they were made.
void InsertBefore(TMenuItem* anchor, TMenuItem* item) {
    TMenuItem* parent = anchor->Parent;
    parent->Insert(parent->IndexOf(anchor), item);
}

}  // namespace

TSpellingMenuItem::TSpellingMenuItem(TComponent* owner) : TMenuItem(owner) {}

std::vector<int32_t>& LanguageHistory() { return LangManager().History; }

void NoteLanguageUsed(int32_t language) { LangManager().AddToHistory(language); }

// Finds the word at the caret, works out its language and whether it repeats the word before it,
// and hands all of that to the spelling manager. The callers here judge the reference it returns
// with WordIsQuestioned.
const TCheckedWord& CheckCaretWord(TDoc& doc) {
    TSpellcheckManager& spelling = SpellcheckManager();
    const TDocPos caret = doc.Caret;
    // A caret outside the document is passed on as paragraph -1 with an empty word, so the caller
    // still gets a result to test.
    if (caret.Par < 0 || caret.Par >= doc.Pars.Count) return spelling.CheckWordAt(-1, 0, {}, 0, false);
    std::u16string word;
    TDocSpan span = TrimmedWord(doc, WordAt(doc, caret), word);
    // The language is read at one place near the word's start and stands for the whole word.
    const int32_t language = doc.CharAttrAtParPos(span.Pos.Par, span.Pos.Offset + 1, kCharLanguage);
    // The same word just before it (spaces between) makes it a doubled one.
    bool doubled = false;
    if (!word.empty()) {
        TPar& par = *doc.Par(span.Pos.Par);
        // In "the the" the second word starts at 4 and the step back over the space ends at 3. The
        // word at 2 is then "the", from 0 with length 3, so it ends exactly at 3 and the word is
        // doubled.
        int32_t before = span.Pos.Offset;
        while (before > 0 && IsWordSpace(par.CharAt(before - 1))) --before;
        // At 0 there is no earlier word in this paragraph; an unchanged offset means no space lies
        // between, as after a hyphen. Neither counts as doubled.
        if (before > 0 && before < span.Pos.Offset) {
            TDocPos at = span.Pos;
            at.Offset = before - 1;
            std::u16string previous;
            const TDocSpan prev = TrimmedWord(doc, WordAt(doc, at), previous);
            // Both sides are compared in lower case, so "The the" is doubled too. The copy leaves
            // the word itself in its own case for the checker.
            std::u16string lower = word;
            CharLowerBuffW(previous.data(), DWORD(previous.size()));
            CharLowerBuffW(lower.data(), DWORD(lower.size()));
            // The earlier word must end where the spaces begin; otherwise something else lies
            // between the two.
            doubled = prev.Pos.Offset + prev.Length == before && previous == lower;
        }
    }
    return spelling.CheckWordAt(span.Pos.Par, span.Pos.Offset, word, language, doubled);
}

// Text marked with kNoProofingLanguage is not questioned, even when the word is doubled.
bool WordIsQuestioned(const TCheckedWord& w) {
    return w.Length > 0 && (w.Misspelt || w.NoChecker || w.Doubled) && w.Language != kNoProofingLanguage;
}

void RunSpellingMenuItem(TDoc& doc, const TSpellingMenuItem& item) {
    // The word comes from the manager at the time of the click, not from the copy the menu was
    // built with.
    const TCheckedWord& w = SpellcheckManager().CheckedWord;
    switch (item.Action) {
        case TSpellingMenuItem::kReplace:
        case TSpellingMenuItem::kAutoCorrect: {
            // The remembered place must still fit the document; if the paragraph is gone or has
            // become too short, nothing is replaced.
            if (w.Par < 0 || w.Par >= doc.Pars.Count || w.Length <= 0) return;
            if (w.Start + w.Length > doc.ParLength(w.Par)) return;
            // The word is selected first so that the typed text takes its place.
            doc.SelectRange(w.Par, w.Start, 0, w.Start + w.Length, w.Par);
            // The command receives the address of this local buffer, which therefore has to live
            // until the call returns.
            TMemory typed;
            typed.AppendWideString(item.Text);
            doc.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&typed));
            return;
        }
        case TSpellingMenuItem::kLanguage: {
            // Every property but the language stays undefined, so the command has just the
            // language to apply.
            TCharFormat f = UndefinedCharFormat();
            f[kCharLanguage] = item.Language;
            doc.PerformCmdFlags(kCmdFormatFont, 0, kFormatFontLanguageMenu, reinterpret_cast<intptr_t>(&f), 0);
            // Puts the language into the history from which AddLanguageItems builds its list.
            NoteLanguageUsed(item.Language);
            return;
        }
        case TSpellingMenuItem::kDictionary: {
            const int32_t index = item.Dictionary;
            ExecuteCommandWithParam(item.DictionaryCommand, &index);
            return;
        }
    }
}

bool TDocForm::CaretWordQuestioned() {
    TDoc& doc = *Doc;
    const TCheckedWord& w = CheckCaretWord(doc);
    // WordAt can find a word whose trailing spaces hold the caret, so the position is tested
    // again. Both ends count: a word at 4 with length 3 accepts the caret from 4 to 7.
    return WordIsQuestioned(w) && doc.Caret.Par == w.Par && doc.Caret.Offset >= w.Start &&
           doc.Caret.Offset <= w.Start + w.Length;
}

bool TDocForm::SelectionIsMisspelledWord() {
    TDoc& doc = *Doc;
    // Only a single range can be one word; the next test also keeps it within one paragraph.
    if (!doc.HasSelection() || doc.Selection->Count() != 1) return false;
    const TDocRange range = *doc.Selection->GetRange(0);
    if (range.Start.Par != range.End.Par) return false;
    if (!(GeneralOptions.SCFlags & kSpellAsYouType) || !(GeneralOptions.SCFlags & kSpellUnderlineMisspellings))
        return false;
    const TDocPos caret = doc.Caret;
    const TDocPos anchor = doc.Anchor;
    // The word at the range's end is checked with the caret there.
    doc.Caret = range.End;
    const TCheckedWord& w = CheckCaretWord(doc);
    // The range must cover the word exactly; a selection that takes in the space after it does not
    // match, because the word is trimmed.
    const bool result = WordIsQuestioned(w) && w.Par == range.Start.Par && w.Start == range.Start.Offset &&
                        w.Start + w.Length == range.End.Offset;
    // The caret and anchor are put back unless the word matched and no drag is going on. After a
    // match the caret stays at the range's end, on the word just checked.
    if (!result || doc.IsDragInProgress()) {
        doc.Caret = caret;
        doc.Anchor = anchor;
    }
    return result;
}

TPopupMenu* LoadSpellingPopup(std::string_view name, const TCheckedWord& word) {
    auto* menu = new TPopupMenu(nullptr);
    SetCurrentDocContextMenu(menu);
    LoadMenuText(menu, name, ProgramMenuSources());
    TSpellchecker* checker = SpellcheckManager().CurrentSpellchecker;
    // Without a checker there are no dictionaries, and the two dictionary items keep their own
    // commands.
    const size_t dictionaries = checker ? checker->UserDictionaries.size() : 0;
    for (TMenuItem* item : menu->Items->Items) {
        if (item->CommandId != kAddToDictionary && item->CommandId != kEditDictionary) continue;
        // With several dictionaries each item becomes a submenu with one entry per dictionary;
        // with one or none it runs its command directly.
        if (dictionaries > 1) {
            const int32_t command = item->CommandId;
            for (size_t i = 0; i < dictionaries && i < size_t(kMaxContextMenuItems); ++i) {
                std::u16string file = checker->UserDictionaries[i];
                // The entry shows the bare file name: "/dicts/custom.dic" gives "custom". A name
                // that starts with its only dot is kept whole.
                const size_t slash = file.find_last_of(u"/\\");
                if (slash != std::u16string::npos) file.erase(0, slash + 1);
                const size_t dot = file.find_last_of(u'.');
                if (dot != std::u16string::npos && dot > 0) file.erase(dot);
                TSpellingMenuItem* child = NewSpellingItem(TSpellingMenuItem::kDictionary, file);
                child->Dictionary = int32_t(i);
                // The child carries the parent's command, which was copied beforehand because the
                // parent loses it below.
                child->DictionaryCommand = command;
                item->Add(child);
            }
            // The parent now just opens its submenu, so it must not carry a command of its own.
            item->CommandId = 0;
        } else if (item->CommandId == kEditDictionary) {
            item->SetWideCaption(item->GetWideCaption() + u"...");
        }
    }
    // The language's name in the no-checker line.
    if (TMenuItem* line = FindItem(menu->Items, 811)) {
        std::u16string caption = line->GetWideCaption();
        const size_t at = caption.find(u"%s");
        // The name is escaped here because it goes into a finished caption and not through
        // NewSpellingItem.
        if (at != std::u16string::npos) caption.replace(at, 2, EscapeCaption(LanguageName(word.Language)));
        line->SetWideCaption(caption);
    }
    BindMenuCommands(menu->Items);
    return menu;
}

void InsertSuggestionItems(TPopupMenu& menu, int32_t placeholder, const TCheckedWord& word, bool autoCorrect) {
    TMenuItem* anchor = FindItem(menu.Items, placeholder);
    // A menu without the placeholder is left as it is, so the caller need not know which menus
    // have one.
    if (!anchor) return;
    for (const std::u16string& s : word.Suggestions) {
        // The limit is checked again before each suggestion, so a long list is cut short.
        if (ItemCount(menu.Items) >= kMaxContextMenuItems) return;
        TSpellingMenuItem* item =
                NewSpellingItem(autoCorrect ? TSpellingMenuItem::kAutoCorrect : TSpellingMenuItem::kReplace, s);
        // Holds the suggestion as it will be typed; the caption has its & doubled and cannot serve
        // for that.
        item->Text = s;
        InsertBefore(anchor, item);
    }
}

void AddLanguageItems(TPopupMenu& menu, const TCheckedWord& word) {
    TMenuItem* anchor = FindItem(menu.Items, kLanguagePlace);
    if (!anchor) return;
    const std::vector<int32_t>& history = LanguageHistory();
    std::vector<int32_t> languages(history.begin(), history.begin() + std::min(history.size(), kHistoryLanguages));
    // The word's language is added when the recent ones lack it, so the list has an entry to
    // check. With 8 languages in the history and the word's in seventh place, 6 are copied and the
    // word's makes 7.
    if (std::find(languages.begin(), languages.end(), word.Language) == languages.end())
        languages.push_back(word.Language);
    for (int32_t language : languages) {
        TSpellingMenuItem* item = NewSpellingItem(TSpellingMenuItem::kLanguage, LanguageName(language));
        item->Language = language;
        item->Checked = language == word.Language;
        InsertBefore(anchor, item);
    }
}

void AppendGroupMenu(TPopupMenu& menu, int32_t group, bool separatorFirst) {
    TPopupMenu* source = GroupPopupMenu(group);
    if (!source) return;
    // An empty menu gets no separator, which would otherwise be its first line.
    if (separatorFirst && menu.Items->GetCount() > 0) menu.Items->InsertSeparator(INT32_MAX);
    // The group's own opening handler runs first, so the copies show the state it gives its items.
    source->OnPopup(source);
    for (const TMenuItem* item : source->Items->Items) {
        if (ItemCount(menu.Items) >= kMaxContextMenuItems) return;
        // The items are cloned because the originals stay in the group's own menu.
        CloneMenuItem(menu.Items, item);
    }
}

void TDocForm::ShowSpellingMenu(const TDocPos& pos) {
    TDoc& doc = *Doc;
    // A copy, so that the whole menu is built from one state of the word. The check must have run
    // before this call.
    const TCheckedWord word = SpellcheckManager().CheckedWord;
    if (word.Par < 0 || word.Par >= doc.Pars.Count) return;
    SpellingMenuClicks().ActiveDoc = &doc;
    // Where the menu opens: under the word's last line, at its end, the
    // word's lines kept clear.
    const TRect view = doc.ViewArea();
    // The caret is moved to the word's start and then to its end just to measure; it goes back to
    // the click before the object groups are chosen.
    doc.PlaceCaretAtPos({word.Par, word.Start, 0, 0}, 0);
    doc.ComputeCaretPos();
    // Turns a document position into one in the window: with the view's top at 20, the caret at
    // 300 and a scroll of 250 this gives 70.
    const int32_t top = view.Top + doc.CaretPoint.Y - doc.Scroll.Y;
    doc.PlaceCaretAt(word.Par, word.Start + word.Length, 0, kLineEarlier);
    doc.ComputeCaretPos();
    // The caret's height is added to reach below the line, at least 1 so that the strip is not
    // empty.
    const int32_t bottom = view.Top + doc.CaretPoint.Y - doc.Scroll.Y + std::max(doc.CaretShape.Height, 1);
    POINT topLeft{0, top};
    // The strip kept clear spans the full client width, from the top of the word's first line to
    // the bottom of its last.
    POINT bottomRight{ClientWidth + ClientRect.Left, bottom};
    POINT at{view.Left + doc.CaretPoint.X + doc.CaretShape.Width / 2 - doc.Scroll.X, bottom};
    if (WindowHandle) {
        ::ClientToScreen(WindowHandle, &topLeft);
        ::ClientToScreen(WindowHandle, &bottomRight);
        ::ClientToScreen(WindowHandle, &at);
    }
    TPMPARAMS anchor{};
    anchor.rcExclude = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};

    // The order decides when several apply: a word both doubled and misspelt gets the menu for
    // doubled words, and the suggestions are looked at last.
    const char* name = word.Doubled               ? "DBLDWRD"
                       : word.NoChecker           ? "NOSPELLCHECKER"
                       : word.Suggestions.empty() ? "MSPLTWRD_NOSUGG"
                                                  : "MSPLTWRD";
    TPopupMenu* menu = LoadSpellingPopup(name, word);
    if (!word.Doubled) {
        InsertSuggestionItems(*menu, kSuggestionPlace, word, false);
        InsertSuggestionItems(*menu, kAutoCorrectPlace, word, true);
        AddLanguageItems(*menu, word);
    }
    if (doc.HasSelection()) {
        menu->Items->InsertSeparator(INT32_MAX);
        for (int32_t id : kClipboardCommands) {
            TMenuItem* item = NewMenuItem(0);
            item->CommandId = id;
            item->SetCaption(HotKeyManager().MenuCaption(id, GetCommandName(id)));
            menu->Items->Add(item);
        }
        // Bound again because these items came after the binding in LoadSpellingPopup.
        BindMenuCommands(menu->Items);
    }
    // The groups of the objects at the click.
    doc.PlaceCaret(pos, 0);
    static const TFieldKindSet kNotGroups{kFieldTypeIndex, kFieldTypeToc, kFieldTypeSymbol, kFieldTypeHyperlink};
    TField* field = doc.FindFieldAt(pos, nullptr, &kNotGroups, kAnyFieldKind, kAnyFieldClass);
    // The type counts only when the place found is the field's instruction; otherwise
    // kAnyFieldKind is passed on.
    const uint8_t fieldType = field && field->Class == kFieldInstruction ? field->Type : kAnyFieldKind;
    const uint16_t groups = ContextMenuGroups(doc, fieldType);
    if (groups & (kMenuGroupField | kMenuGroupLink | kMenuGroupToc | kMenuGroupIndex)) {
        menu->Items->InsertSeparator(INT32_MAX);
        // Each group is a single bit and GroupPopupMenu takes the bit's number, so 8 gives 3.
        // These groups share the one separator above; the groups further down each bring their
        // own.
        for (uint16_t g : {kMenuGroupField, kMenuGroupLink, kMenuGroupToc, kMenuGroupIndex})
            if (groups & g) AppendGroupMenu(*menu, std::countr_zero(g), false);
    }
    for (uint16_t g : {kMenuGroupFootEndnote, kMenuGroupFootnote, kMenuGroupEndnote, kMenuGroupHeading})
        if (groups & g) AppendGroupMenu(*menu, std::countr_zero(g), true);
    const TDocPos start = doc.SelStartPos();
    if (start.Par >= 0 && start.Par < doc.Pars.Count) {
        const TPar& par = *doc.Par(start.Par);
        // List values 0 and 0x80000000 are not looked up, and a handle that yields no list adds no
        // group.
        if (par.Format.List != 0 && uint32_t(par.Format.List) != 0x80000000u)
            if (const TAutoList* list = HandleTo<TAutoList>(THandle(par.Format.List)))
                AppendGroupMenu(*menu,
                                std::countr_zero(list->IsBulletLevel(par.Format.ListLevel) ? kMenuGroupBulletList
                                                                                           : kMenuGroupNumberList),
                                true);
    }
    if (groups & kMenuGroupDropCap) AppendGroupMenu(*menu, std::countr_zero(kMenuGroupDropCap), true);
    if (!doc.HasSelection()) ShowCaretNow();
    {
        // The pass covers just the update and ends with the block, before the menu opens.
        TUiRefreshPass pass;
        CommandManager().UpdateMenu(menu);
    }
    // Set before the menu opens, because the tracking call does not return until the menu has
    // closed.
    if (!word.Suggestions.empty()) PendingWork[kMenuFirstItemDue] = 1;
    NoteUserInput();
    // When a tracking function is set, it takes the place of the system's menu call and gets the
    // same point and strip.
    if (TrackDocContextMenu) {
        TrackDocContextMenu(*menu, {at.x, at.y}, &anchor);
        return;
    }
    TrackPopupMenuEx(menu->Items->GetHandle(), TPM_VERTICAL | TPM_RIGHTBUTTON, at.x, at.y, PopupListWindow(), &anchor);
}

}  // namespace vlx
