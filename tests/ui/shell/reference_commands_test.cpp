// The reference, note, index and clip commands on small documents: a new
// bookmark's name is at most 40 characters, opening several hyperlinks asks
// first, footnotes are gone to, back and forth, converted, swapped,
// deleted, an index asks before a second one, Mark all and AutoMark report
// what they added, and clip names that leave the folder or are not names
// are refused.

#include "ui/shell/reference_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/dialogs/reference_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/panels/clip_library.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

// Drives numeric commands through RunReferenceCommand on documents parsed from RTF strings, with
// every dialog and message box replaced by a hook so nothing waits for a user. The fixture records
// the message texts and feeds back queued answers. Each test sets the selection or caret, queues
// answers or installs a dialog hook, runs a command, then checks the messages, fields, notes,
// caret or files. The clip tests also work on real files in the fixture's folder.
constexpr const char* kTwoNotes =
        "{\\rtf1\\ansi alpha{\\chftn{\\footnote \\pard\\plain {\\chftn} first note\\par}} beta"
        "{\\chftn{\\footnote \\pard\\plain {\\chftn} second note\\par}} gamma\\par}";

class TReferenceTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        // Queued answers are used up first, one per message. Once the queue is empty the reply
        // depends on the button mask, and bit 8 is tested before bit 2: a mask of 10 gives Cancel,
        // 2 gives No, and 1 gives OK. A test that queues nothing therefore gets a refusal wherever
        // the box offers one.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            if (!answers.empty()) {
                const int32_t answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
    }
    // The hooks are globals whose lambdas capture the fixture or a test's local variables by
    // reference. They must be cleared here, or a later call would reach objects that no longer
    // exist.
    void TearDown() override {
        MessageBoxHook = nullptr;
        InputLineHook = nullptr;
        IndexDialogHook = nullptr;
        IndexEntryDialogHook = nullptr;
        ChooseConcordanceFileHook = nullptr;
        CurrentClipHook = nullptr;
        TKernelFolderTest::TearDown();
    }
    // Rebuilds the field index first so that fields added or removed by a command are counted. A
    // type of 255 matches every type of the class, and null entries in the list are skipped.
    static int32_t CountFields(TDoc& doc, uint8_t fieldClass, uint8_t type = 255) {
        doc.RebuildFieldIndex();
        int32_t n = 0;
        for (TField* field : doc.Fields)
            if (field && field->Class == fieldClass && (type == 255 || field->Type == type)) ++n;
        return n;
    }
    // Counts the note texts of one story, footnotes or endnotes, after refreshing the index that a
    // conversion or deletion may have changed.
    static int32_t NotesOf(TDoc& doc, int32_t story) {
        TList list;
        doc.RebuildFieldIndex();
        CollectNoteTexts(doc, story, list);
        return list.Count;
    }

    std::vector<std::string> messages;
    // Consumed from the front, so the order must match the order in which the command shows its
    // messages.
    std::deque<int32_t> answers;
};

TEST_F(TReferenceTest, NewBookmarkTakesAtMostFortyCharacters) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1\\ansi some words to mark\\par}"), 0);
    int32_t limit = 0;
    InputLineHook = [&](std::u16string_view caption, std::u16string& text, int32_t maxLength) {
        EXPECT_EQ(caption, u"New bookmark");
        limit = maxLength;
        // Returns 60 characters in spite of the limit passed in, so the 40 found below show that
        // the command shortens the name itself and doesn't rely on the dialog.
        text = std::u16string(60, u'b');
        return true;
    };
    ASSERT_TRUE(RunReferenceCommand(&doc, 4531));
    EXPECT_EQ(limit, kMaxBookmarkNameLength);
    doc.RebuildFieldIndex();
    bool found = false;
    for (TField* field : doc.Fields)
        if (field->Class == kFieldBookmark) {
            found = true;
            EXPECT_EQ(field->Text, std::u16string(40, u'b'));
        }
    EXPECT_TRUE(found);
    // Without an input hook the same command can't ask for a name and must say so in exactly one
    // message.
    InputLineHook = nullptr;
    messages.clear();
    RunReferenceCommand(&doc, 4531);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is not available yet"), std::string::npos);
}

TEST_F(TReferenceTest, OpeningTwoHyperlinksAsksFirst) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc,
                          "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \\\\l \"far\"}{\\fldrslt one}} and "
                          "{\\field{\\*\\fldinst HYPERLINK \\\\l \"far\"}{\\fldrslt two}}\\par "
                          "end {\\*\\bkmkstart far}there{\\*\\bkmkend far}\\par}"),
              0);
    doc.PlaceCaretAt(0, 1, 0, 0);
    RunReferenceCommand(&doc, 4545);  // one link at the caret: followed without a question
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.SelStartPos().Par, 1);
    doc.SelectRange(0, 0, 0, 0, 0);
    doc.SelectDocRange(TDocRange{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}}, 0);
    // Both links lead to the bookmark in paragraph 1. Answering No must leave the selection in
    // paragraph 0, where it was just placed.
    answers = {kResultNo};
    RunReferenceCommand(&doc, 4545);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Opening multiple hyperlinks"), std::string::npos);
    EXPECT_EQ(doc.SelStartPos().Par, 0);
}

TEST_F(TReferenceTest, GoToFootnoteGoesBackAndForth) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, kTwoNotes), 0);
    ASSERT_EQ(NotesOf(doc, kStoryFootnotes), 2);
    doc.PlaceCaretAt(0, 0, 0, 0);
    RunReferenceCommand(&doc, 5065);  // into the first note's text
    EXPECT_EQ(doc.StoryOfPar(doc.Caret.Par), kStoryFootnotes);
    const int32_t firstNotePar = doc.Caret.Par;
    RunReferenceCommand(&doc, 5065);  // back to its mark
    EXPECT_EQ(doc.StoryOfPar(doc.Caret.Par), kStoryMain);
    // The first mark follows the five letters of "alpha", hence offset 5.
    EXPECT_EQ(doc.Caret.Offset, 5);
    RunReferenceCommand(&doc, 5065);  // and into its text again
    EXPECT_EQ(doc.Caret.Par, firstNotePar);
    // Inside a note's text this command steps from note to note; with the caret in the main text
    // it steps from mark to mark, as the end of this test checks.
    RunReferenceCommand(&doc, 5068);  // next footnote: the second note's text
    EXPECT_EQ(doc.StoryOfPar(doc.Caret.Par), kStoryFootnotes);
    EXPECT_NE(doc.Caret.Par, firstNotePar);
    RunReferenceCommand(&doc, 5067);  // previous: the first again
    EXPECT_EQ(doc.Caret.Par, firstNotePar);
    doc.PlaceCaretAt(0, 0, 0, 0);
    RunReferenceCommand(&doc, 5068);  // from the text: the next reference mark
    EXPECT_EQ(doc.StoryOfPar(doc.Caret.Par), kStoryMain);
    EXPECT_EQ(doc.Caret.Offset, 5);
}

TEST_F(TReferenceTest, NotesConvertSwapAndDelete) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, kTwoNotes), 0);
    doc.SelectDocRange(TDocRange{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}}, 0);
    RunReferenceCommand(&doc, 5058);  // to endnotes
    EXPECT_EQ(NotesOf(doc, kStoryFootnotes), 0);
    EXPECT_EQ(NotesOf(doc, kStoryEndnotes), 2);
    doc.SelectDocRange(TDocRange{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}}, 0);
    // Only endnotes exist at this point, so swapping turns both into footnotes.
    RunReferenceCommand(&doc, 5059);  // swapped back
    EXPECT_EQ(NotesOf(doc, kStoryFootnotes), 2);
    doc.SelectDocRange(TDocRange{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}}, 0);
    RunReferenceCommand(&doc, 5062);
    EXPECT_EQ(NotesOf(doc, kStoryFootnotes), 0);
    // Deleting the notes takes their reference marks out of the text as well, while the words and
    // spaces around them stay.
    EXPECT_EQ(TextBetween(doc, TDocRange{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}}, 0), u"alpha beta gamma");
}

TEST_F(TReferenceTest, IndexAsksBeforeASecondOneAndMarkAllCounts) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc,
                          "{\\rtf1\\ansi alpha beta\\par alpha\\par {\\field{\\*\\fldinst {XE \"beta\"}}}"
                          "{\\field{\\*\\fldinst INDEX}{\\fldrslt old}}\\par}"),
              0);
    ASSERT_EQ(CountFields(doc, kFieldInstruction, kFieldTypeIndex), 1);
    IndexDialogHook = [](TDoc&, std::u16string&, bool) { return true; };
    doc.PlaceCaretAt(1, 5, 0, 0);
    // No doesn't cancel the command: the old index is kept and a new one is inserted, which makes
    // two.
    answers = {kResultNo};
    RunReferenceCommand(&doc, 5295);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("This document already contains an index."), std::string::npos);
    EXPECT_EQ(CountFields(doc, kFieldInstruction, kFieldTypeIndex), 2);
    // Mark all: every paragraph's "alpha" gets an entry.
    TDoc marked;
    ASSERT_NE(ReadRtfText(marked, "{\\rtf1\\ansi alpha beta\\par alpha\\par gamma\\par}"), 0);
    messages.clear();
    IndexEntryDialogHook = [](TDoc&, std::u16string& instruction) {
        // The dialog is handed an instruction already built from the selected word.
        EXPECT_EQ(instruction, u"XE \"alpha\"");
        return kIndexEntryMarkAll;
    };
    marked.SelectRange(0, 0, 0, 5, 0);
    RunReferenceCommand(&marked, 5300);
    ASSERT_EQ(messages.size(), 1u);
    // One entry for each of the first two paragraphs; the third has no "alpha".
    EXPECT_EQ(messages[0], "New entries added: 2");
}

TEST_F(TReferenceTest, AutoMarkNeedsATwoColumnTable) {
    TDoc doc;
    // "red" stands here twice, so an entry for every occurrence would be reported as 3 instead of
    // 2.
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1\\ansi red green red blue\\par}"), 0);
    Put("plain.rtf", "{\\rtf1\\ansi no table\\par}");
    Put("table.rtf",
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl red\\cell Colours, red\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\intbl blue\\cell Colours, blue\\cell\\row\\pard\\par}");
    // The hook captures this variable by reference, so assigning another path later changes the
    // file chosen without a new hook.
    std::u16string chosen = Path("plain.rtf");
    ChooseConcordanceFileHook = [&](std::u16string& file) {
        file = chosen;
        return true;
    };
    RunReferenceCommand(&doc, 5303);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The \"plain.rtf\" document doesn't contain a two-column table.");
    messages.clear();
    chosen = Path("table.rtf");
    RunReferenceCommand(&doc, 5303);
    ASSERT_EQ(messages.size(), 1u);
    // The first "red" of the paragraph and "blue".
    EXPECT_EQ(messages[0], "New entries added: 2");
}

TEST_F(TReferenceTest, ClipNamesAndRenaming) {
    struct TCase {
        std::u16string Name;
        bool Valid;
    };
    const TCase cases[] = {
            {u"Letter head", true}, {u"caf\u00e9", true}, {u"../escape", false}, {u"a/b", false},
            {u"tab\there", false},  {u"", false},         {u"..", false},        {std::u16string(300, u'x'), false},
            {u" padded", false}};
    for (const TCase& c : cases) EXPECT_EQ(IsValidClipName(c.Name), c.Valid) << Utf16ToUtf8(c.Name);
    // The extension decides, whatever its case, as b.PNG shows; a name with no extension is
    // refused.
    for (const char16_t* file : {u"/c/a.rtf", u"/c/b.PNG", u"/c/c.docx"}) EXPECT_TRUE(IsEditableClipFile(file));
    for (const char16_t* file : {u"/c/run.sh", u"/c/app.desktop", u"/c/tool", u"/c/x.exe"})
        EXPECT_FALSE(IsEditableClipFile(file));
    Put("old.rtf", "old");
    Put("taken.rtf", "taken");
    int32_t asked = 0;
    // Stands for a user who declines to overwrite, and counts how often the question is put.
    const auto refuse = [&](std::u16string_view) {
        ++asked;
        return false;
    };
    // An invalid name is turned down before any question, so the count of 1 below comes from
    // "taken" alone. An empty result means that nothing was renamed.
    EXPECT_TRUE(RenameClipFile(Path("old.rtf"), u"../up", refuse).empty());
    EXPECT_TRUE(RenameClipFile(Path("old.rtf"), u"taken", refuse).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Get("taken.rtf"), "taken");
    // Succeeds although the callback would refuse, because no file has the new name. The old
    // extension is added to the bare name.
    EXPECT_EQ(RenameClipFile(Path("old.rtf"), u"new", refuse), Path("new.rtf"));
    EXPECT_EQ(Get("new.rtf"), "old");
    // With consent the existing file is replaced, and its content is now that of the renamed clip.
    EXPECT_EQ(RenameClipFile(Path("new.rtf"), u"taken", [](std::u16string_view) { return true; }), Path("taken.rtf"));
    EXPECT_EQ(Get("taken.rtf"), "old");
}

TEST_F(TReferenceTest, AClipWhoseWindowRefusesToCloseIsLeftAlone) {
    InstallDocDispatcher();
    Put("clip.rtf", "{\\rtf1\\ansi a clip\\par}");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("clip.rtf")));
    // Marked as changed so that closing it raises the second question.
    DocDispatcher()->Documents().back()->SetModified(true);
    CurrentClipHook = [this] { return Path("clip.rtf"); };
    answers = {kResultYes, kResultCancel};  // delete it; but do not close the changed document
    RunReferenceCommand(nullptr, 5205);
    EXPECT_EQ(messages.size(), 2u);
    // The file must outlast the cancelled close even though deletion was confirmed, and its
    // document must remain open.
    EXPECT_TRUE(fs::exists(Root / "clip.rtf"));
    EXPECT_EQ(DocDispatcher()->Documents().size(), 1u);
    // The fixture only resets hooks, so this test closes its documents and removes the dispatcher
    // itself, in that order.
    DocDispatcher()->CloseAllDocuments();
    UninstallDocDispatcher();
}

}  // namespace
}  // namespace vlx::test
