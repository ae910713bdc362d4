#include "document/typing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/operations.h"
#include "document/state_flags.h"
#include "editing/typing.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"
#include "proofing/autocorrect.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Fingerprint;
using test::TUndoDoc;

// A document with a window as far as the command entry is concerned:
// commands leave history entries.
struct TTypingDoc : TUndoDoc {
    TTypingDoc() : Window(*Doc) { Doc->Form = &Window; }
    ~TTypingDoc() { Doc->Form = nullptr; }
    TDocFormBase Window;
    std::string Print() { return Fingerprint(*Doc, List.get()); }
    std::u16string Text(int32_t par) {
        TPar& p = *Doc->Par(par);
        TPlainText plain(p);
        return std::u16string(plain.Text, size_t(p.Length - 1));
    }
};

// A UTF-16 text buffer as the commands take it.
struct TText : TMemory {
    explicit TText(std::u16string_view s) { AppendWideString(s); }
};

// Types each character as its own command, as the keyboard does.
void Type(TDoc& doc, std::u16string_view s) {
    for (const char16_t ch : s) {
        TText m(std::u16string_view(&ch, 1));
        const uint32_t before = doc.LastOperationId();
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&m), 0);
        MarkTypedOperation(doc, before, ch);
    }
}

TEST(TypingCommands, CharactersGoInAtTheCaretAndUndoGroupsWords) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    doc.Caret = TDocPos{0, 0, 0, 0};
    Type(doc, u"ab cd");
    EXPECT_EQ(t.Text(0).substr(0, 10), u"ab cdHello");
    EXPECT_EQ(doc.Caret.Offset, 5);
    EXPECT_EQ(doc.Operations.Count, 5);
    EXPECT_EQ(doc.OperationAt(0)->Name(), u"text input");
    const std::string typed = t.Print();
    doc.Undo();  // the space goes with the word after it
    EXPECT_EQ(t.Text(0).substr(0, 7), u"abHello");
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
    EXPECT_EQ(doc.Caret.Offset, 0);
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(t.Print(), typed);
}

TEST(TypingCommands, OvertypeReplacesCharactersButNeverTheParagraphMark) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    TypingWindowState.Overtype = true;
    doc.Caret = TDocPos{0, 0, 0, 0};
    Type(doc, u"J");
    EXPECT_EQ(t.Text(0).substr(0, 5), u"Jello");
    const int32_t len = doc.Par(0)->Length;
    doc.Caret = TDocPos{0, len - 1, 0, 0};
    Type(doc, u"!");
    EXPECT_EQ(doc.Par(0)->Length, len + 1);
    TypingWindowState.Overtype = false;
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(t.Text(0).substr(0, 5), u"Hello");
}

TEST(TypingCommands, TextReplacesTheSelectionAndTakesItsFormat) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    doc.Selection->SetRange(0, 6, 0, 11);  // the bold "world"
    Type(doc, u"W");
    EXPECT_EQ(t.Text(0).substr(0, 10), u"Hello W an");
    TCharFormat f;
    doc.Par(0)->RawCharFormatAt(7, f);  // the "W"
    EXPECT_EQ(f[kCharBold], 1);
    EXPECT_FALSE(doc.HasSelection());
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
    EXPECT_TRUE(doc.HasSelection());
}

TEST(TypingCommands, SeveralSelectionsAtOnceAndOneUndoRestoresThem) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    doc.Selection->SetRange(0, 0, 0, 5);  // "Hello"
    TDocRange second;
    MakeDocRange(1, 0, 1, 6, second);  // "Second"
    doc.Selection->Add(second);
    doc.PendingUndoKind = kUndoTextInput;
    doc.PerformCmd(kCmdStartOvertypeMultiSelection);
    EXPECT_TRUE(doc.State(kStateOvertypeMultiSelection));
    EXPECT_EQ(t.Text(0).substr(0, 3), u" wo");
    Type(doc, u"Hi");
    EXPECT_EQ(t.Text(0).substr(0, 5), u"Hi wo");
    EXPECT_EQ(t.Text(1).substr(0, 5), u"Hi pa");
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
    EXPECT_FALSE(doc.State(kStateOvertypeMultiSelection));
}

TEST(TypingCommands, EnterOnAnEmptyListItemEndsTheList) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const int32_t item = 5;  // "Item three"
    ASSERT_NE(doc.Par(item)->Format.List, 0);
    doc.Caret = TDocPos{item, doc.Par(item)->Length - 1, 0, 0};
    Type(doc, u"\r");
    EXPECT_NE(doc.Par(item + 1)->Format.List, 0);
    Type(doc, u"\r");
    EXPECT_EQ(doc.Par(item + 1)->Format.List, 0);
    EXPECT_EQ(doc.Par(item + 2)->Format.List, 0);
}

TEST(TypingCommands, ReplaceTextCommandAndBadInputChangeNothing) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    TDocPos start{1, 0, 0, 0};
    TDocPos end{1, 6, 0, 0};
    TText text(u"First");
    doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&start), 0, reinterpret_cast<intptr_t>(&text),
                        reinterpret_cast<intptr_t>(&end));
    EXPECT_EQ(t.Text(1).substr(0, 16), u"First paragraph ");
    doc.Undo();
    EXPECT_EQ(t.Print(), before);

    const int32_t footnote = doc.StoryFirstPar(kStoryFootnotes);
    TDocPos inNote{footnote, 2, 0, 0};
    EXPECT_ANY_THROW(doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&start), 0,
                                         reinterpret_cast<intptr_t>(&text), reinterpret_cast<intptr_t>(&inNote)));
    doc.Caret = TDocPos{doc.Pars.Count + 2, 0, 0, 0};
    EXPECT_ANY_THROW(Type(doc, u"x"));
    // A selection whose second range crosses into the notes is refused
    // before its first range goes.
    TPooledFragment ranges(AcquireFragment());
    ranges->SetRange(0, 0, 0, 3);
    TDocRange across;
    MakeDocRange(9, 2, footnote, 1, across);
    ranges->Add(across);
    EXPECT_THROW(doc.PerformCmdFlags(kCmdDeleteText, reinterpret_cast<intptr_t>(ranges.get()), 0, 0, 0), EEditRefused);
    EXPECT_EQ(t.Print(), before);
    EXPECT_EQ(doc.Operations.Count, 1);  // only the replacement
    EXPECT_EQ(doc.OpenOperations.Count, 0);
}

TEST(TypingCommands, ReplacingParagraphsKeepsTheirFormatsWhenAsked) {
    // The three list items (paragraphs 3 to 5), aligned left, centred and
    // right, replaced by four lines: with the switch on, the new paragraphs
    // take the old ones' formats in order and the last one's twice; without
    // it, all of them the format of the paragraph whose mark stays.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        TTypingDoc t;
        TDoc& doc = *t.Doc;
        for (int32_t p = 3; p <= 5; ++p) doc.Par(p)->Format.Alignment = int8_t(p - 3);
        const std::string before = t.Print();
        TDocPos start{3, 0, 0, 0};
        TDocPos end{5, doc.ParLength(5) - 1, 0, 0};
        TText text(u"A\rB\rC\rD");
        if (keep) doc.PushState(kStateKeepParFormatsOnReplace);
        doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&start), 0, reinterpret_cast<intptr_t>(&text),
                            reinterpret_cast<intptr_t>(&end));
        if (keep) doc.PopState();
        ASSERT_EQ(t.Text(6), u"D");
        std::vector<int32_t> alignments;
        for (int32_t p = 3; p <= 6; ++p) alignments.push_back(doc.Par(p)->Format.Alignment);
        EXPECT_EQ(alignments, keep ? std::vector<int32_t>({0, 1, 2, 2}) : std::vector<int32_t>({2, 2, 2, 2}));
        doc.Undo();
        EXPECT_EQ(t.Print(), before);
    }
}

TEST(TypingCommands, SeveralRangesAreDeletedAsOneCommand) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    TPooledFragment ranges(AcquireFragment());
    ranges->SetRange(0, 0, 0, 6);  // "Hello "
    TDocRange second;
    MakeDocRange(1, 0, 1, 7, second);  // "Second "
    ranges->Add(second);
    doc.PerformCmdFlags(kCmdDeleteText, reinterpret_cast<intptr_t>(ranges.get()), 0, 0, 0);
    EXPECT_EQ(t.Text(0).substr(0, 5), u"world");
    EXPECT_EQ(t.Text(1).substr(0, 9), u"paragraph");
    EXPECT_EQ(doc.Operations.Count, 1);
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
}

TEST(TypingCommands, PostActionsPlaceTheCaretAndRecordTheViewRequests) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    doc.Caret = TDocPos{1, 3, 0, 0};
    doc.ViewRequests.Clear();
    Type(doc, u"xy");
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 5);
    EXPECT_EQ(doc.ViewRequests.PostActionsApplied, 2);
    EXPECT_GE(doc.PageCount(), 1);
    EXPECT_GT(doc.ViewRequests.CaretScrolls, 0);
    EXPECT_EQ(doc.PostActions->FirstPage, TPostActions::kNone);
    doc.Undo();  // the word at once
    EXPECT_EQ(doc.Caret.Offset, 3);
    EXPECT_EQ(doc.ViewRequests.PostActionsApplied, 3);
}

TEST(TypingCommands, NewTextTakesTheLanguageTheRulesGive) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    int32_t language = 7;
    doc.StateFlags[kStateLanguageUnchanged] = 1;
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 7);
    doc.StateFlags[kStateLanguageUnchanged] = 0;
    doc.StateFlags[kStateFixedLanguage] = 1;
    doc.FixedNewTextLanguage = 1036;
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 1036);
    doc.DefaultLanguage = 1031;
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 1031);
    doc.StateFlags[kStateFixedLanguage] = 0;
    doc.DefaultLanguage = 0;
    doc.TypingLanguage = kNoTypingLanguage;
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, KeyboardLanguage());
    EXPECT_EQ(LanguageAtCaret(doc), doc.CharAttrAt(doc.Selection->GetRange(0)->Start, kCharLanguage));
    doc.TypingLanguage = 1040;
    EXPECT_EQ(LanguageAtCaret(doc), 1040);
}

// Text from the clipboard takes its locale, a bare primary language with
// its default sublanguage, whether or not the clipboard is open already.
TEST(TypingCommands, ClipboardTextTakesTheClipboardsLocale) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    doc.DefaultLanguage = 0;
    doc.StateFlags[kStateClipboardText] = 1;
    const auto putLocale = [](LCID locale) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GHND, sizeof locale);
        std::memcpy(GlobalLock(block), &locale, sizeof locale);
        GlobalUnlock(block);
        SetClipboardData(CF_LOCALE, block);
        CloseClipboard();
    };
    int32_t language = 0;
    putLocale(7);
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 0x407);
    putLocale(0x0C0C);
    ASSERT_TRUE(OpenClipboard(nullptr));
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 0x0C0C);
    EXPECT_TRUE(CloseClipboard());  // still open: the query left it as it was
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    // No locale: the next rules decide.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    doc.StateFlags[kStateFixedLanguage] = 1;
    doc.FixedNewTextLanguage = 1036;
    doc.LanguageForNewText(language);
    EXPECT_EQ(language, 1036);
}

TEST(TypingCommands, KeyboardLanguageIsTheActiveLayoutsLanguage) {
    platform::user::UseKeyboardLayouts("us,ru");
    EXPECT_EQ(KeyboardLanguage(), 0x0409);
    ActivateKeyboardLayout(HKL_NEXT, 0);
    EXPECT_EQ(KeyboardLanguage(), 0x0419);
    ActivateKeyboardLayout(HKL_NEXT, 0);
}

// ---- smart spaces ----

TEST(SmartSpaces, ClassesOfTheCharactersAroundAPosition) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    doc.Caret = TDocPos{1, 0, 0, 0};
    TText text(u"a(b) \"q\" 12:30, x&y");
    TDocPos start{1, 0, 0, 0};
    TDocPos end{1, doc.Par(1)->Length - 1, 0, 0};
    doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&start), 0, reinterpret_cast<intptr_t>(&text),
                        reinterpret_cast<intptr_t>(&end));
    ASSERT_EQ(t.Text(1), u"a(b) \"q\" 12:30, x&y");
    struct TCase {
        int32_t offset;
        uint8_t before, after;
    } cases[] = {
            {0, 1, 4},   // paragraph start, then a letter
            {1, 4, 1},   // a letter, then "("
            {2, 1, 4},   // "(" wants a space before it
            {4, 2, 0},   // ")" wants a space after it, then a space
            {6, 1, 4},   // an opening straight quote
            {7, 4, 2},   // a closing straight quote after it
            {11, 4, 2},  // the time separator: no space in front of it...
            {12, 1, 4},  // ...nor behind it
            {17, 4, 3},  // the ampersand is another delimiter
            {19, 4, 2},  // the paragraph end
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.offset);
        const TSmartSpaceClasses k = ClassifySmartSpace(doc, 1, c.offset);
        EXPECT_EQ(k.Before, c.before);
        EXPECT_EQ(k.After, c.after);
    }
}

TEST(SmartSpaces, PastingAndCuttingAWordKeepOneSpaceEachSide) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    test::TStream word;
    word.Text(u"big");
    // "Hello |world": pasted between a space and a word.
    doc.Caret = TDocPos{0, 6, 0, 0};
    doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&word.Bytes), kInsertSmartSpaces, 0);
    EXPECT_EQ(t.Text(0).substr(0, 16), u"Hello big world ");
    EXPECT_EQ(doc.Caret.Offset, 10);
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
    // Between two letters that touch: a space on each side.
    doc.Caret = TDocPos{0, 3, 0, 0};
    doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&word.Bytes), kInsertSmartSpaces, 0);
    EXPECT_EQ(t.Text(0).substr(0, 12), u"Hel big lo w");
    doc.Undo();
    // Cutting "world" leaves one space.
    TDocPos start{0, 6, 0, 0};
    TDocPos end{0, 11, 0, 0};
    doc.PerformCmdFlags(kCmdDeleteText, 0, kDeleteSmartSpaces, reinterpret_cast<intptr_t>(&end),
                        reinterpret_cast<intptr_t>(&start));
    EXPECT_EQ(t.Text(0).substr(0, 10), u"Hello and ");
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
}

// ---- deletion repairs and section breaks ----

TEST(InsertDeleteRepairs, DeletingANoteReferenceDeletesItsText) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    const int32_t notePars = doc.StoryParCounts[kStoryFootnotes];
    TDocPos start{1, 0, 0, 0};
    TDocPos end{2, 0, 0, 0};
    doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], notePars - 1);
    EXPECT_LT(doc.Fields.IndexOf(t.NoteText), 0);
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
}

TEST(InsertDeleteRepairs, ASectionBreakFromTheProgramGivesTheEarlierPartTheHeaders) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    const int32_t sections = doc.Sections.Count;
    const int32_t pars = doc.Pars.Count;
    TSection* last = doc.LastSection();
    ASSERT_EQ(last->HeaderFooter[kHeaderOdd], t.Header);
    std::u16string marker(u"ab\x000C\x0000", 4);
    std::vector<uint8_t> bytes(marker.size() * 2);
    std::memcpy(bytes.data(), marker.data(), bytes.size());
    bytes.push_back(kBreakContinuous);
    doc.BeginOperation(kUndoOperation);
    InsertText(doc, bytes, TDocPos{9, 4, 0, 0}, 0, kTextSectionMarkers);
    doc.EndOperation(doc.PopOperation());
    EXPECT_EQ(doc.Sections.Count, sections + 1);
    EXPECT_EQ(doc.Pars.Count, pars + 1);
    TSection* made = doc.Par(9)->SectionBreak();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Format.BreakByte(), kBreakContinuous);
    EXPECT_EQ(made->HeaderFooter[kHeaderOdd], t.Header);
    EXPECT_EQ(last->HeaderFooter[kHeaderOdd], nullptr);
    doc.Undo();
    EXPECT_EQ(t.Print(), before);
    EXPECT_EQ(last->HeaderFooter[kHeaderOdd], t.Header);
}

TEST(CommandEntry, ServedCommandsRecordOneUndoableOperation) {
    TTypingDoc t;
    TDoc& doc = *t.Doc;
    const std::string before = t.Print();
    doc.PerformCmdArgs(kCmdSortParagraphs, 3, 1, 5);
    EXPECT_EQ(t.Text(3), u"Item two");
    doc.PerformCmdValue(kCmdChangeSectionBreak, 2, kBreakContinuous);
    EXPECT_EQ(doc.Par(2)->SectionBreak()->Format.BreakByte(), kBreakContinuous);
    TDocProps props = doc.Props;
    props.Title = u"A title";
    doc.PerformCmdData(kCmdDocumentProperties, reinterpret_cast<intptr_t>(&props));
    EXPECT_EQ(doc.Props.Title, u"A title");
    // A command that changes nothing leaves no history entry.
    doc.PerformCmdData(kCmdSetNoteSeparator, doc.NoteSeparator);
    EXPECT_EQ(doc.Operations.Count, 3);
    EXPECT_EQ(doc.OperationAt(0)->Name(), u"sort paragraphs");
    EXPECT_THROW(doc.PerformCmdArgs(kCmdSortParagraphs, 6, 0, doc.Pars.Count - 1), EEditRefused);  // across stories
    doc.UndoAll();
    EXPECT_EQ(t.Print(), before);
}

// Layout resolves the runs of every paragraph before it paints.
void ResolveAll(TDoc& doc) {
    for (int32_t p = 0; p < doc.Pars.Count; ++p) doc.Par(p)->ResolveRuns();
}

// Replacing the bold "world" with a bold "W" leaves escapes that change
// nothing; run resolution drops them before undo and redo run. Each stage
// is resolved as a paint would, and undo and redo still give back the
// exact text and formats.
TEST(TypingCommands, UndoAndRedoAfterRunResolutionAreExact) {
    for (const bool typeMore : {false, true}) {
        TTypingDoc t;
        TDoc& doc = *t.Doc;
        ResolveAll(doc);
        const std::string before = t.Print();
        doc.Selection->SetRange(0, 6, 0, 11);
        Type(doc, u"W");
        // The command's post-actions laid the paragraph out again, which
        // resolved its runs already.
        ASSERT_TRUE(doc.Par(0)->IsPlaced());
        const std::string typed = t.Print();
        ResolveAll(doc);
        if (typeMore) {
            Type(doc, u"x");
            ResolveAll(doc);
        }
        const std::string resolved = t.Print();
        doc.UndoAll();
        EXPECT_EQ(t.Print(), before) << typeMore;
        TCharFormat f;
        doc.Par(0)->RawCharFormatAt(7, f);
        EXPECT_EQ(f[kCharBold], 1);
        ResolveAll(doc);
        doc.RedoAll();
        EXPECT_EQ(t.Text(0).substr(0, 9), typeMore ? u"Hello Wx " : u"Hello W a");
        if (!typeMore) {
            EXPECT_EQ(t.Print(), typed);
        }
        ResolveAll(doc);
        EXPECT_EQ(t.Print(), resolved) << typeMore;
        doc.UndoAll();
        EXPECT_EQ(t.Print(), before) << typeMore;
    }
}

}  // namespace
}  // namespace vlx
