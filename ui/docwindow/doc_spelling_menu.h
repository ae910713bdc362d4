#pragma once
// The spelling menu of the document window (doc_spelling_menu.cpp): the
// word at the caret checked by the spelling manager, and the menu made
// from the spelling menu definitions for a word the checker questions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/languages.h"
#include "ui/framework/menus.h"

namespace vlx {

class TDoc;
struct TCheckedWord;

// An item the spelling menu inserts: what it does, typed, in the item.
class TSpellingMenuItem final : public TMenuItem {
public:
    enum TAction : uint8_t { kReplace, kAutoCorrect, kLanguage, kDictionary };
    explicit TSpellingMenuItem(TComponent* owner);
    TAction Action = kReplace;
    std::u16string Text;            // kReplace, kAutoCorrect: the suggestion
    int32_t Language = 0;           // kLanguage
    int32_t Dictionary = 0;         // kDictionary: the user dictionary's index
    int32_t DictionaryCommand = 0;  // kDictionary: add to it (816) or edit it (817)
};

// The languages last chosen, the latest first: the language manager's
// history (the spelling menu lists the first six).
std::vector<int32_t>& LanguageHistory();
void NoteLanguageUsed(int32_t language);

// Checks the word at the document's caret with the spelling manager and
// fills its checked-word record.
const TCheckedWord& CheckCaretWord(TDoc& doc);
// The checked word is one the spelling menu is for: found, misspelt,
// doubled or without a checker, and in a proofed language.
bool WordIsQuestioned(const TCheckedWord& word);

// The parts of the spelling menu: the menu of a definition (dictionary
// submenus, the language in the no-checker line) made the current context
// menu; suggestions before a placeholder item; the language history before
// item 820; a group's items, a separator first when asked. Missing
// placeholders take nothing; the menu stays within kMaxContextMenuItems.
TPopupMenu* LoadSpellingPopup(std::string_view name, const TCheckedWord& word);
void InsertSuggestionItems(TPopupMenu& menu, int32_t placeholder, const TCheckedWord& word, bool autoCorrect);
void AddLanguageItems(TPopupMenu& menu, const TCheckedWord& word);
void AppendGroupMenu(TPopupMenu& menu, int32_t group, bool separatorFirst);

// What an inserted item's click does: replace the checked word by the
// suggestion, give the word the language, or run the dictionary command
// with the dictionary's index.
void RunSpellingMenuItem(TDoc& doc, const TSpellingMenuItem& item);

}  // namespace vlx
