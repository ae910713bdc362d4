#include "document/command_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "document/insert_delete.h"
#include "document/operations.h"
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
    doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    EXPECT_EQ(doc.Par(0)->Length, len - 6);
    EXPECT_TRUE(doc.State(kStateLastCommandRecorded));
    EXPECT_FALSE(doc.State(kStateCommandRunning));
    EXPECT_FALSE(doc.State(kStateDeleteCommand));
    EXPECT_EQ(GuardedEditDepth(), 0);

    test::TStream s;
    s.Text(u"Hi ");
    doc.Caret = TDocPos{0, 0, 0, 0};
    doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&s.Bytes), 0, 0);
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
    TDocPos outside{doc.Pars.Count + 3, 0, 0, 0};
    EXPECT_THROW(doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&outside),
                                     reinterpret_cast<intptr_t>(&start)),
                 EEditRefused);
    test::TStream damaged;
    damaged.Text(u"a").Code(40, 0);
    EXPECT_ANY_THROW(doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&damaged.Bytes), 0, 0));
    EXPECT_EQ(Fingerprint(doc, u.List.get()), before);
    EXPECT_FALSE(doc.State(kStateCommandRunning));
    EXPECT_FALSE(doc.State(kStateRepaintHeld));
    EXPECT_EQ(GuardedEditDepth(), 0);
    EXPECT_EQ(doc.OpenOperations.Count, 0);
}

}  // namespace
}  // namespace vlx
