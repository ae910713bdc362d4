/*
 * Runs edit commands through the PerformCmd calls and checks what they leave behind: text lengths,
 * caret, state flags, guarded-edit depth and undo history. Objects travel to a command as
 * intptr_t, so each test keeps them in locals that outlive the call. Refusals are judged by a
 * Fingerprint of the document and its undo list, taken before the command and compared after it.
 * The handlers must be installed before the tests start, which a static initializer in
 * commands_installed.cpp does.
 */
#include "document/command_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/content_stream.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/selection.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Fingerprint;
using test::TUndoDoc;

TEST(CommandEntry, DeleteAndInsertRunAsCommands) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t len = doc.Par(0)->Length;
    TDocPos start{0, 0, 0, 0};
    TDocPos end{0, 6, 0, 0};
    // The range's end is the fourth argument and its start the fifth. Offsets 0 to 6 take out six
    // characters, hence len - 6 below.
    doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    EXPECT_EQ(doc.Par(0)->Length, len - 6);
    EXPECT_TRUE(doc.State(kStateLastCommandRecorded));
    // Unlike the recorded flag, the running flags and the guarded depth belong to the command's
    // duration and must be back at rest here.
    EXPECT_FALSE(doc.State(kStateCommandRunning));
    EXPECT_FALSE(doc.State(kStateDeleteCommand));
    EXPECT_EQ(GuardedEditDepth(), 0);

    test::TStream s;
    s.Text(u"Hi ");
    doc.Caret = TDocPos{0, 0, 0, 0};
    doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&s.Bytes), 0, 0);
    // Three characters went back in: len - 6 + 3 = len - 3, with the caret moved behind them.
    EXPECT_EQ(doc.Par(0)->Length, len - 3);
    EXPECT_EQ(doc.Caret.Offset, 3);

    doc.PerformCmdData(kCmdChangeDefaultLanguage, 1031);
    EXPECT_EQ(doc.DefaultLanguage, 1031);
}

TEST(CommandEntry, CodesNotServedAndBadArgumentsChangeNothing) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = Fingerprint(doc, u.List.get());
    try {
        doc.PerformCmd(25);
        FAIL() << "code 25 ran";
    } catch (const ECommandNotAvailable& e) {
        EXPECT_EQ(std::string(e.what()), "The document command 25 is not available");
    }
    EXPECT_NO_THROW(doc.PerformCmd(88));  // outside the command space: nothing
    EXPECT_THROW(doc.PerformCmdFlags(kCmdDeleteText, 0, 0, 0, 0), EEditRefused);
    TDocPos start{0, 0, 0, 0};
    // Count - 1 is the last paragraph index, so this position lies past the document's end while
    // the start is a good one.
    TDocPos outside{doc.Pars.Count + 3, 0, 0, 0};
    EXPECT_THROW(doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&outside),
                                     reinterpret_cast<intptr_t>(&start)),
                 EEditRefused);
    test::TStream damaged;
    // The text in front of code 40 is well formed; the refusal must not leave its "a" behind.
    damaged.Text(u"a").Code(40, 0);
    EXPECT_ANY_THROW(doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&damaged.Bytes), 0, 0));
    // One comparison stands for the refused calls above, as each was to leave the document
    // unchanged.
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    EXPECT_FALSE(doc.State(kStateCommandRunning));
    EXPECT_FALSE(doc.State(kStateRepaintHeld));
    EXPECT_EQ(GuardedEditDepth(), 0);
    EXPECT_EQ(doc.OpenOperations.Count, 0);
}

// A content stream whose paragraphs do not end with their paragraph-end
// item is damaged: inserted at the caret or over a selection it is refused
// with the content error, and the document, its caret and its history stay
// as they were. The same stream with its marks goes in.
TEST(CommandEntry, ContentWithoutItsParagraphEndsIsRefusedAsDamaged) {
    using TMake = std::function<void(test::TStream&)>;
    const struct {
        const char* Name;
        TMake Make;
    } cases[] = {
            {"a break alone", [](test::TStream& s) { s.Break(); }},
            {"text and a break", [](test::TStream& s) { s.Text(u"a").Break(); }},
            {"a break with a format record", [](test::TStream& s) { s.Text(u"a").Break(&DefaultParFormat()); }},
            {"a second paragraph without its mark", [](test::TStream& s) { s.Text(u"a").ParEnd().Break().Break(); }},
            {"a tab where the mark belongs",
             [](test::TStream& s) { s.Text(u"a").Code(kEscSpecialChar, kCharTab).Break(); }},
            {"text behind the mark", [](test::TStream& s) { s.Text(u"a").ParEnd().Text(u"b").Break(); }},
            {"a mark without its break", [](test::TStream& s) { s.Text(u"a").ParEnd().Text(u"b"); }},
            {"a mark at the end", [](test::TStream& s) { s.Text(u"a").ParEnd(); }},
    };
    for (const bool selected : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (selected ? ", over a selection" : ", at the caret"));
            TUndoDoc u;
            TDoc& doc = *u.Doc;
            doc.Caret = TDocPos{0, 2, 0, 0};
            // The range crosses a paragraph break, from offset 2 of paragraph 0 to offset 4 of
            // paragraph 1. Deleting it before the stream is checked would join the two paragraphs
            // and show in the fingerprint.
            if (selected) doc.Selection->SetRange(0, 2, 1, 4);
            const std::string before = Fingerprint(doc, u.List.get());
            const int32_t undoIndex = doc.UndoIndex;
            test::TStream s;
            c.Make(s);
            try {
                doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&s.Bytes), 0, s.Breaks);
                ADD_FAILURE() << "the stream went in";
            } catch (const EContentStream& e) {
                EXPECT_EQ(std::string(e.what()), "The content to insert is damaged");
            }
            EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
            EXPECT_EQ(doc.Caret.Par, 0);
            EXPECT_EQ(doc.Caret.Offset, 2);
            EXPECT_EQ(doc.HasSelection(), selected);
            EXPECT_EQ(doc.UndoIndex, undoIndex);
            // The document is new for each case, so no earlier command can have set this flag.
            EXPECT_FALSE(doc.State(kStateLastCommandRecorded));
            EXPECT_EQ(GuardedEditDepth(), 0);
        }
    }
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int32_t count = doc.Pars.Count;
    test::TStream s;
    s.Text(u"a").ParEnd().Break().Text(u"b");
    doc.Caret = TDocPos{0, 2, 0, 0};
    doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&s.Bytes), 0, s.Breaks);
    EXPECT_EQ(doc.Pars.Count, count + 1);
    // Length counts the paragraph mark: the two characters in front of the caret, the "a" and its
    // mark make 4. The "b" opens the new paragraph, with the rest of the old one behind it.
    EXPECT_EQ(doc.Par(0)->Length, 4);
}

}  // namespace
}  // namespace vlx
