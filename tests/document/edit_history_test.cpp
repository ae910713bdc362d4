/*
 * Checks the short list of recent edit positions that documents share, and how edits move them,
 * forgetting drops them and going back walks through them. The tests put positions in with
 * RecordEditPos, or let an insertion do so, then change the text and read the slots back through
 * Recorded. As the list belongs to the process and not to one document, the fixture empties it
 * around each test. The last tests cover what a closed document leaves behind and the default
 * language as an undoable step.
 */
#include "document/edit_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "foundation/handles.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Bytes;
using test::InOperation;
using test::TUndoDoc;

class EditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEditPositions(); }
    void TearDown() override {
        ClearEditPositions();
        // The hook may capture a test's locals by reference, so it must not outlive the test body.
        UndoWindowServices().ActivateDocument = nullptr;
    }
};

// The recorded positions of a document, in text order.
std::vector<std::pair<int32_t, int32_t>> Recorded(const TDoc& doc) {
    std::vector<std::pair<int32_t, int32_t>> positions;
    // Slots of other documents, and slots that hold none, are passed over. Slot order is lost in
    // the sort, so the expectations say which positions are kept, not which is newest.
    for (const TEditPosSlot& slot : EditPositions())
        if (slot.Doc == &doc) positions.emplace_back(slot.Pos.Par, slot.Pos.Offset);
    std::sort(positions.begin(), positions.end());
    return positions;
}

using Positions = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(EditHistoryTest, TheFiveMostRecentPositionsAreKeptOnceEach) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    // Six positions go into five slots, so the oldest, offset 1, drops out.
    for (int32_t offset = 1; offset <= 6; ++offset) doc.RecordEditPos(TDocPos{0, offset, 0, 0});
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}));
    // The same position again takes one slot, now the newest one.
    doc.RecordEditPos(TDocPos{0, 2, 0, 0});
    // Offset 2 was renewed just before, which leaves offset 3 as the oldest; this sixth position
    // pushes out 3 and not 2.
    doc.RecordEditPos(TDocPos{1, 0, 0, 0});
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {0, 4}, {0, 5}, {0, 6}, {1, 0}}));
    doc.ForgetEditPos(TDocPos{0, 5, 0, 0});
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {0, 4}, {0, 6}, {1, 0}}));
}

TEST_F(EditHistoryTest, PositionsFollowInsertionsAndDeletions) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    doc.RecordEditPos(TDocPos{1, 5, 0, 0});
    doc.RecordEditPos(TDocPos{0, 2, 0, 0});
    // Three characters in front take offset 5 to 8, and deleting two of them below takes it to 6.
    // Paragraph 0 is not touched, so its position stays at 2.
    InOperation(doc, [&] { InsertText(doc, Bytes(u"abc"), TDocPos{1, 0, 0, 0}, 0); });
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {1, 8}}));
    InOperation(doc, [&] { DeleteRange(doc, TDocPos{1, 0, 0, 0}, 0, TDocPos{1, 2, 0, 0}); });
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {1, 6}}));
    // A paragraph break in front moves the later position to the next
    // paragraph and the one behind the break into the new paragraph.
    InOperation(doc, [&] { InsertText(doc, Bytes(u"\r"), TDocPos{0, 1, 0, 0}, 0); });
    EXPECT_EQ(Recorded(doc), (Positions{{1, 1}, {2, 6}}));
    // Takes back only the paragraph break: the two positions join their old paragraphs again, {1,
    // 1} as {0, 2} and {2, 6} as {1, 6}.
    doc.Undo();
    EXPECT_EQ(Recorded(doc), (Positions{{0, 2}, {1, 6}}));
}

TEST_F(EditHistoryTest, InsertionsOfACommandRecordWhereTheyStartAndEnd) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    // With this flag set the insertion records positions itself: its start at 3 and, four
    // characters on, its end at 7.
    doc.StateFlags[kStateRecordEditPositions] = 1;
    InOperation(doc, [&] { InsertText(doc, Bytes(u"new "), TDocPos{1, 3, 0, 0}, 0); });
    EXPECT_EQ(Recorded(doc), (Positions{{1, 3}, {1, 7}}));
}

TEST_F(EditHistoryTest, PositionsInHeadersAndFootersAreNotRecorded) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    TPar* header = doc.AddPar(kStoryHeaderFooter);
    header->AppendSpecialChar(kCharParEnd);
    // The paragraph just added is the last one of the document, hence Count - 1.
    doc.RecordEditPos(TDocPos{doc.Pars.Count - 1, 0, 0, 0});
    EXPECT_TRUE(Recorded(doc).empty());
}

TEST_F(EditHistoryTest, GoingBackVisitsDocumentsInTurnAndWrapsAround) {
    TUndoDoc first, second;
    TDoc* active = first.Doc.get();
    // Going back can lead into another document. The hook notes which one was brought to the
    // front, and the loop below makes its next step from there.
    UndoWindowServices().ActivateDocument = [&](TDoc& doc) { active = &doc; };
    first.Doc->RecordEditPos(TDocPos{1, 4, 0, 0});
    second.Doc->RecordEditPos(TDocPos{0, 2, 0, 0});
    first.Doc->RecordEditPos(TDocPos{0, 3, 0, 0});
    first.Doc->RecordEditPos(TDocPos{0, 3, 0, 0});
    first.Doc->PlaceCaretAtPos(TDocPos{0, 0, 0, 0}, 0);

    struct Step {
        TDoc* Doc;
        int32_t Par, Offset;
    };
    // Within a document the newest position comes first, and its older ones come before those of
    // another document: {1, 4} is visited before the second document's {0, 2}, though it was
    // recorded earlier. The doubled {0, 3} counts once, and the fourth step is back at the start.
    const Step steps[] = {
            {first.Doc.get(), 0, 3}, {first.Doc.get(), 1, 4}, {second.Doc.get(), 0, 2}, {first.Doc.get(), 0, 3}};
    for (const Step& s : steps) {
        active->GoToPreviousEdit();
        EXPECT_EQ(active, s.Doc);
        EXPECT_EQ(active->Caret.Par, s.Par);
        EXPECT_EQ(active->Caret.Offset, s.Offset);
    }
}

TEST_F(EditHistoryTest, ClosingADocumentFreesItsObjectsAndItsPositions) {
    // A first document makes the process-wide objects (fonts, the default
    // styles) that stay for the program's life.
    { TUndoDoc warmUp; }
    const uint32_t handles = LiveHandleCount();
    // Declared outside the block so that the window outlives the document it shows.
    std::unique_ptr<TDocFormBase> window;
    {
        TUndoDoc u;
        window = std::make_unique<TDocFormBase>(*u.Doc);
        u.Doc->Form = window.get();
        u.Doc->RecordEditPos(TDocPos{0, 1, 0, 0});
        // The edit leaves new text and an undo step in the document, so closing has more to free
        // than the bare fixture.
        InOperation(*u.Doc, [&] { InsertText(*u.Doc, Bytes(u"text\rmore"), TDocPos{0, 0, 0, 0}, 0); });
        EXPECT_EQ(Recorded(*u.Doc).size(), 1u);
    }
    EXPECT_EQ(LiveHandleCount(), handles);
    EXPECT_EQ(window->Doc, nullptr);  // the window no longer reaches the freed document
    for (const TEditPosSlot& slot : EditPositions()) EXPECT_EQ(slot.DocId, 0);
}

TEST_F(EditHistoryTest, TheDefaultLanguageChangesAsAStepOfTheOpenOperation) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    doc.ChangeDefaultLanguage(0x407);  // no operation open: nothing
    EXPECT_EQ(doc.DefaultLanguage, 0);
    InOperation(doc, [&] { doc.ChangeDefaultLanguage(0x407); });
    EXPECT_EQ(doc.DefaultLanguage, 0x407);
    const int32_t operations = doc.Operations.Count;
    InOperation(doc, [&] { doc.ChangeDefaultLanguage(0x407); });  // the same: no step
    EXPECT_EQ(doc.Operations.Count, operations);
    // One undo is enough to reach the first change, because the repeated language left no step of
    // its own.
    doc.Undo();
    EXPECT_EQ(doc.DefaultLanguage, 0);
}

}  // namespace
}  // namespace vlx
