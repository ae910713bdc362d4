// The spelling menu of the document window with a test checker: the
// suggestions at the top and under AutoCorrect, the language list, the
// user dictionaries, the clipboard commands of a selected word, the groups
// that follow, the doubled word, a language without a checker, what the
// inserted items do, and a checker that answers too much.

#include <gtest/gtest.h>

#include <set>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "proofing/spelling.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_context_menu.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/framework/menus.h"
#include "ui/shell/main_window.h"

namespace vlx::testing {
namespace {

// Right-clicks words of small RTF documents on the headless display and examines the context menu
// this brings up. The fixture installs a checker with fixed answers for US English and replaces
// the tracking of the menu with a hook that counts the calls and keeps the menu, so no test waits
// for a choice. A click goes from a paragraph offset to client coordinates to a button message;
// the test then reads captions or runs an item itself. The checker's answers must be set before
// the click. TearDown restores the spelling flags, the language history and the installed
// checkers, which outlive a test.
constexpr int32_t kEnglishUS = 0x0409;
// SetUp installs no checker for this language, so a word formatted with it gets the entry that
// says so.
constexpr int32_t kGerman = 0x0407;

// Knows the words it is given; offers the same suggestions for any other.
class TTestChecker final : public TSpellchecker {
public:
    // The match is exact and minds case: "The" is known here and "the" is not. The view is copied
    // because the set looks up whole strings.
    bool CheckWord(std::u16string_view word) override { return Known.count(std::u16string(word)) > 0; }
    // Ignores the word, so every unknown word gets the same list, in the order given.
    std::vector<std::u16string> Suggest(std::u16string_view) override { return Suggestions; }
    std::set<std::u16string> Known;
    std::vector<std::u16string> Suggestions;
};

class DocSpellingMenuTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        savedSpelling = GeneralOptions.SCFlags;
        // Both bits are switched on whatever the settings held. Clearing 0x80 alone is enough to
        // bring back the ordinary menu, as a later test does.
        GeneralOptions.SCFlags |= 0x180;
        PointerTools.Mode = 0;
        Checker.Known = {u"The", u"quick", u"brown", u"fox", u"jumps", u"over", u"dog", u"a", u"link", u"here"};
        Checker.Suggestions = {u"first", u"second", u"third"};
        // The manager is given the address of a fixture member, so TearDown has to take it out
        // before the fixture is destroyed.
        SpellcheckManager().InstallSpellchecker(kEnglishUS, &Checker);
        // Languages noted by an earlier test would otherwise show up in the language list.
        LanguageHistory().clear();
        // Takes the place of showing the menu. It keeps a plain pointer, overwritten at each
        // click, and notes whether an area to keep clear was passed along.
        TrackDocContextMenu = [this](TPopupMenu& menu, TPoint, const TPMPARAMS* anchor) {
            ++Shown;
            Menu = &menu;
            Anchored = anchor != nullptr;
        };
    }
    void TearDown() override {
        TrackDocContextMenu = nullptr;
        SpellcheckManager().InstallSpellchecker(kEnglishUS, nullptr);
        SpellcheckManager().InstallSpellchecker(kGerman, nullptr);
        LanguageHistory().clear();
        GeneralOptions.SCFlags = savedSpelling;
        DocWindowTest::TearDown();
    }
    // The language goes in as a decimal number, 0x0409 as \lang1033, and the space after it ends
    // the control word so that the body's first letter is not taken for part of it. The body
    // brings its own \par.
    static std::string Rtf(const std::string& body, int32_t language = kEnglishUS) {
        return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\lang" + std::to_string(language) + " " + body + "}";
    }
    static TPoint At(TDoc& doc, int32_t par, int32_t offset) {
        const TLine& line = *doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        // DeviceX counts from the start of the line, hence the subtraction of line.First from the
        // paragraph offset.
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(offset - line.First);
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return Form(doc).DocToClient(x, y);
    }
    // Aims halfway between the left edges of this character and the next, say 44 for edges at 40
    // and 48, so rounding cannot move the click to a neighbour. The next offset must be on the
    // same line too.
    void RightClickInChar(TDoc& doc, int32_t par, int32_t offset) {
        const TPoint a = At(doc, par, offset);
        const TPoint b = At(doc, par, offset + 1);
        SendMessageW(Form(doc).WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM((a.X + b.X) / 2, a.Y));
    }
    // A caption without its accelerator mark and hot key.
    static std::u16string Plain(std::u16string caption) {
        // Without a tab, find returns npos and substr keeps the whole caption. "&Copy\tCtrl+C"
        // becomes "Copy".
        caption = caption.substr(0, caption.find(u'\t'));
        std::erase(caption, u'&');
        return caption;
    }
    static std::vector<std::u16string> Captions(const TMenuItem* item) {
        std::vector<std::u16string> out;
        for (const TMenuItem* child : item->Items)
            out.push_back(child->IsSeparator() ? u"-" : Plain(child->GetWideCaption()));
        return out;
    }
    // Searches direct children only and returns the first match, or null, which the tests also use
    // to show that an item is absent.
    static TMenuItem* Child(TMenuItem* root, const std::u16string& caption) {
        for (TMenuItem* child : root->Items)
            if (Plain(child->GetWideCaption()) == caption) return child;
        return nullptr;
    }

    TTestChecker Checker;
    // Tests that click more than once set this back to 0 before each click, so that 1 means one
    // menu for that click.
    int32_t Shown = 0;
    TPopupMenu* Menu = nullptr;
    bool Anchored = false;
    int32_t savedSpelling = 0;
};

TEST_F(DocSpellingMenuTest, AMisspeltWordShowsItsSuggestionsAtTheTopAndUnderAutoCorrect) {
    // "The quikc brown fox" : "quikc" at 4..9.
    TDoc& doc = Open(Rtf("The quikc brown fox\\par"));
    RightClickInChar(doc, 0, 6);
    ASSERT_EQ(Shown, 1);
    ASSERT_NE(Menu, nullptr);
    EXPECT_TRUE(Anchored) << "the word's lines stay clear";
    const std::vector<std::u16string> top = Captions(Menu->Items);
    // Guards the range below, which takes four captions, and asks for at least one more item after
    // the separator.
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(std::vector<std::u16string>(top.begin(), top.begin() + 4),
              (std::vector<std::u16string>{u"first", u"second", u"third", u"-"}));
    TMenuItem* autoCorrect = Child(Menu->Items, u"Add to AutoCorrect");
    ASSERT_NE(autoCorrect, nullptr);
    EXPECT_EQ(Captions(autoCorrect), (std::vector<std::u16string>{u"first", u"second", u"third", u"-", u"More..."}));
    // Only the spelling menu: no text-format group.
    EXPECT_EQ(Child(Menu->Items, u"Font..."), nullptr);
    // A suggestion replaces the word.
    Menu->Items->GetItem(1)->Click();
    // Length - 1 leaves the paragraph's last character, its mark, out of the compared text.
    EXPECT_EQ(TextBetween(doc, {{0, 0, 0, 0}, {0, doc.Par(0)->Length - 1, 0, 0}}, 0), u"The second brown fox");
}

TEST_F(DocSpellingMenuTest, TheMenuFollowsTheWordTheDictionariesAndTheSelection) {
    struct TCase {
        const char* Name;
        std::string Body;
        int32_t ClickAt;
        std::pair<int32_t, int32_t> Select;  // equal: no selection
        size_t Dictionaries;
        std::u16string FirstCaption;
        std::vector<std::u16string> Expect;  // captions the top level holds
        std::vector<std::u16string> Absent;
    };
    // Both words of "dog dog" are known, so that menu comes from the repetition, and offset 9 lies
    // in the second one (8..10). With one dictionary "Edit Dictionary..." is a plain item; with
    // two it gives way to a parent without the dots.
    const TCase cases[] = {
            {"no suggestions",
             "The zzzz fox\\par",
             5,
             {0, 0},
             1,
             u"(no spelling suggestions)",
             {u"Edit Dictionary..."},
             {}},
            {"a doubled word", "The dog dog here\\par", 9, {0, 0}, 1, u"Delete Doubled Word", {}, {u"Language"}},
            {"two dictionaries",
             "The quikc fox\\par",
             6,
             {0, 0},
             2,
             u"first",
             {u"Add to Dictionary", u"Edit Dictionary"},
             {u"Edit Dictionary..."}},
            {"a selected word",
             "The quikc fox\\par",
             6,
             {4, 9},
             1,
             u"first",
             {u"Cut", u"Copy", u"Paste", u"Delete"},
             {}},
            {"in a hyperlink",
             "The {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt quikc}} fox\\par",
             6,
             {0, 0},
             1,
             u"first",
             {u"Open Hyperlink"},
             {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The expected first caption also decides what the checker offers: one suggestion when it
        // is "first", otherwise none.
        Checker.Suggestions =
                c.FirstCaption == u"first" ? std::vector<std::u16string>{u"first"} : std::vector<std::u16string>{};
        // The checker is shared by all the cases, so the dictionaries of the previous one have to
        // go first.
        Checker.UserDictionaries.clear();
        for (size_t i = 0; i < c.Dictionaries; ++i)
            Checker.UserDictionaries.push_back(u"/home/u/.dict/user" + Utf8ToUtf16(std::to_string(i)) + u".dic");
        TDoc& doc = Open(Rtf(c.Body));
        // Selects before the click. The range 4..9 is the whole word and the click at 6 falls
        // inside it, which is what brings the clipboard commands.
        if (c.Select.first != c.Select.second) doc.SelectRange(0, c.Select.first, 0, c.Select.second, 0);
        Shown = 0;
        RightClickInChar(doc, 0, c.ClickAt);
        ASSERT_EQ(Shown, 1);
        const std::vector<std::u16string> top = Captions(Menu->Items);
        ASSERT_FALSE(top.empty());
        EXPECT_EQ(top.front(), c.FirstCaption);
        for (const std::u16string& caption : c.Expect)
            EXPECT_NE(std::find(top.begin(), top.end(), caption), top.end()) << Utf16ToUtf8(caption);
        for (const std::u16string& caption : c.Absent)
            EXPECT_EQ(std::find(top.begin(), top.end(), caption), top.end()) << Utf16ToUtf8(caption);
        if (c.Dictionaries == 2) {
            for (const char16_t* parent : {u"Add to Dictionary", u"Edit Dictionary"}) {
                TMenuItem* item = Child(Menu->Items, parent);
                ASSERT_NE(item, nullptr);
                // The captions are the file names alone: /home/u/.dict/user0.dic is listed as
                // "user0".
                EXPECT_EQ(Captions(item), (std::vector<std::u16string>{u"user0", u"user1"}));
                // The parent only opens its list and carries no command; the choice is made on a
                // dictionary below it.
                EXPECT_EQ(item->CommandId, 0);
            }
        }
    }
}

TEST_F(DocSpellingMenuTest, TheLanguageListHoldsSixHistoryLanguagesAndTheWordsOwnCheckedOnce) {
    const int32_t history[] = {kEnglishUS, 0x040C, 0x0410, 0x0C0A, 0x0413, 0x0416, 0x0415};
    // Noted from last to first, because the latest noted language leads the history. English ends
    // up in front and 0x0415, noted first, is the oldest of the seven.
    for (auto it = std::rbegin(history); it != std::rend(history); ++it) NoteLanguageUsed(*it);
    TDoc& doc = Open(Rtf("The quikc fox\\par"));
    RightClickInChar(doc, 0, 6);
    ASSERT_EQ(Shown, 1);
    TMenuItem* languages = Child(Menu->Items, u"Language");
    ASSERT_NE(languages, nullptr);
    int32_t listed = 0, checked = 0;
    for (const TMenuItem* item : languages->Items) {
        // Skips separators and other plain items in the submenu, so that only the languages are
        // counted.
        const auto* language = dynamic_cast<const TSpellingMenuItem*>(item);
        if (!language) continue;
        ++listed;
        checked += item->Checked ? 1 : 0;
        EXPECT_NE(language->Language, 0x0415) << "the seventh is not listed";
        EXPECT_EQ(item->Checked, language->Language == kEnglishUS);
    }
    // English is both in the history and the word's own language. It takes one place, so the total
    // is six and only one item is checked.
    EXPECT_EQ(listed, 6);
    EXPECT_EQ(checked, 1);
}

TEST_F(DocSpellingMenuTest, AWordWithoutACheckerNamesItsLanguageAndALanguageChosenFormatsTheWord) {
    TDoc& doc = Open(Rtf("Ein kleines Haus\\par", kGerman));
    // Offset 6 lies in "kleines" (4..10), the word whose language is changed further down.
    RightClickInChar(doc, 0, 6);
    ASSERT_EQ(Shown, 1);
    const std::u16string first = Menu->Items->GetItem(0)->GetWideCaption();
    // Searching backwards from position 0 can match only there, so this tests how the caption
    // begins. The language name has to fill the %s, which must not remain.
    EXPECT_EQ(first.rfind(u"< no spellchecker for ", 0), 0u) << Utf16ToUtf8(first);
    EXPECT_NE(first.find(LanguageName(kGerman)), std::u16string::npos);
    EXPECT_EQ(first.find(u"%s"), std::u16string::npos);
    TMenuItem* languages = Child(Menu->Items, u"Language");
    ASSERT_NE(languages, nullptr);
    // The word's own language is listed, checked; choosing it again is
    // harmless; a language from the history changes the word's language.
    NoteLanguageUsed(kEnglishUS);
    // Built by hand and run directly, which tests the action without depending on where English
    // stands in the list. It acts on the word of the last right click.
    TSpellingMenuItem english(nullptr);
    english.Action = TSpellingMenuItem::kLanguage;
    english.Language = kEnglishUS;
    RunSpellingMenuItem(doc, english);
    EXPECT_EQ(doc.CharAttrAtParPos(0, 6, kCharLanguage), kEnglishUS);
    EXPECT_EQ(doc.CharAttrAtParPos(0, 1, kCharLanguage), kGerman) << "the other words keep theirs";
    EXPECT_EQ(LanguageHistory().front(), kEnglishUS);
}

TEST_F(DocSpellingMenuTest, SpellingOffOrAWordThatIsRightGivesTheOrdinaryMenu) {
    TDoc& doc = Open(Rtf("The quikc fox\\par"));
    RightClickInChar(doc, 0, 1);  // "The" is known
    ASSERT_EQ(Shown, 1);
    EXPECT_NE(Child(Menu->Items, u"Font..."), nullptr);
    // The same click on "quikc" would give suggestions with the flag set, so the ordinary menu
    // here is due to the flag alone. TearDown restores it.
    GeneralOptions.SCFlags &= ~0x80;
    Shown = 0;
    RightClickInChar(doc, 0, 6);
    ASSERT_EQ(Shown, 1);
    EXPECT_NE(Child(Menu->Items, u"Font..."), nullptr);
}

TEST_F(DocSpellingMenuTest, AClickOnTheLastCharacterOfAParagraphThatEndsASectionOffersNoSuggestions) {
    // "The zzzz" ends the first section; "The qqqq" the second paragraph,
    // on the same page.
    TDoc& doc = Open(Rtf("\\sbknone The zzzz\\sect\\sbknone The qqqq\\par"));
    // The cases rest on these two facts: the first paragraph ends a section and the second does
    // not.
    ASSERT_TRUE(doc.Par(0)->SectionBreak());
    ASSERT_FALSE(doc.Par(1)->SectionBreak());
    struct TCase {
        const char* Name;
        int32_t Par;
        bool OnLastCharacter;  // else inside the misspelt word
        bool Suggestions;
    };
    const TCase cases[] = {
            {"inside the word before the section break", 0, false, true},
            {"on the section break", 0, true, false},
            {"on the last character of an ordinary paragraph", 1, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown = 0;
        // Cleared so that a click that brings up no menu cannot be judged by the menu of the
        // previous case.
        Menu = nullptr;
        const int32_t last = doc.Par(c.Par)->Length - 1;
        if (c.OnLastCharacter) {
            // The last character has no next one to measure against, so RightClickInChar does not
            // fit. The click goes one pixel right of its left edge instead.
            const TPoint p = At(doc, c.Par, last);
            SendMessageW(Form(doc).WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.X + 1, p.Y));
        } else {
            RightClickInChar(doc, c.Par, 6);
        }
        ASSERT_EQ(Shown, 1);
        ASSERT_NE(Menu, nullptr);
        // The two menus exclude each other: either the suggestion "first" is there or the
        // "Font..." item, never both.
        EXPECT_EQ(Child(Menu->Items, u"first") != nullptr, c.Suggestions);
        EXPECT_EQ(Child(Menu->Items, u"Font...") != nullptr, !c.Suggestions);
    }
}

TEST_F(DocSpellingMenuTest, OnlyAMenuWithSuggestionsAsksForItsFirstItemToBeLit) {
    TDoc& doc = Open(Rtf("The quikc fox\\par"));
    for (const bool suggestions : {true, false}) {
        SCOPED_TRACE(suggestions);
        // The list stays empty from here on, so the case with suggestions has to run first.
        if (!suggestions) Checker.Suggestions.clear();
        // Reset before each click, since a value left from the first round would look like a
        // request made in the second.
        PendingWork[kMenuFirstItemDue] = 0;
        RightClickInChar(doc, 0, 6);
        EXPECT_EQ(PendingWork[kMenuFirstItemDue] != 0, suggestions);
    }
    PendingWork[kMenuFirstItemDue] = 0;
}

TEST_F(DocSpellingMenuTest, ACheckerAnsweringHundredsOfSuggestionsOrEmptyOnesKeepsTheMenuBounded) {
    Checker.Suggestions.clear();
    // Indexes divisible by 3 give empty strings, 167 of the 500. The 333 others are "s1", "s2",
    // "s4" and so on.
    for (int32_t i = 0; i < 500; ++i)
        Checker.Suggestions.push_back(i % 3 == 0 ? u"" : u"s" + Utf8ToUtf16(std::to_string(i)));
    TDoc& doc = Open(Rtf("The quikc fox\\par"));
    RightClickInChar(doc, 0, 6);
    ASSERT_EQ(Shown, 1);
    int32_t suggestions = 0;
    // Looks at the top level only; the copies under AutoCorrect and the language items sit in
    // submenus and are not counted.
    for (const TMenuItem* item : Menu->Items->Items)
        if (const auto* s = dynamic_cast<const TSpellingMenuItem*>(item)) {
            ++suggestions;
            EXPECT_FALSE(s->Text.empty());
        }
    // The count must equal the limit exactly: empty answers are passed over without using up a
    // place.
    EXPECT_EQ(suggestions, int32_t(kMaxSuggestions));
    // A definition without its placeholders takes no inserted items.
    TCheckedWord word;
    word.Suggestions = {u"a", u"b"};
    // No menu is defined under this name, so the popup comes back empty. Both insertions then find
    // no place of their own and must add nothing.
    TPopupMenu* menu = LoadSpellingPopup("NO_SUCH_MENU", word);
    InsertSuggestionItems(*menu, 812, word, false);
    AddLanguageItems(*menu, word);
    EXPECT_EQ(menu->Items->GetCount(), 0);
}

}  // namespace
}  // namespace vlx::testing
