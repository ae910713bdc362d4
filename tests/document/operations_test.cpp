/*
 * Drives the undo history of a document through typed keys and hand-made operations. An operation
 * is opened with BeginOperation, collects the steps run by TSubOperation::Do, and enters the
 * history when EndOperation receives what PopOperation returned. UndoIndex names the last
 * operation still done, -1 meaning none, and the marks for saving, backup and safe copy are
 * indexes into the same list, so they must move or lapse when operations are dropped. The tests
 * also cover grouping into words, nested and linked operations, and progress display. Edit options
 * and window services are global, so tests put them back.
 */
#include "document/operations.h"

#include <gtest/gtest.h>

#include "document/insert_delete.h"
#include "document/selection.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::DoInOperation;
using test::MakeDelete;
using test::MakeInsert;
using test::TStream;

// A document of one empty paragraph and typing into it as the window does:
// one operation per key, classed after the command.
class Typing : public ::testing::Test {
protected:
    Typing() {
        test::ClearStories(Doc);
        Doc.AddPar(kStoryMain)->AppendSpecialChar(kCharParEnd);
        Doc.RenumberParsFrom(0);
        // The options are shared by the whole program. Tests may clear flags freely because the
        // destructor restores this value.
        Saved = EditOptions.Flags;
        EditOptions.Flags |= kEditGroupUndo;
    }
    ~Typing() override { EditOptions.Flags = Saved; }

    // The caret moves before EndOperation, which records it as the position after the operation.
    // The class flag is set afterwards, when UndoIndex points at the operation just closed;
    // grouping in Undo and Redo reads these flags, with a space as separator and any other key as
    // a word character.
    void Type(std::u16string_view keys) {
        for (const char16_t c : keys) {
            Doc.BeginOperation(kUndoTextInput);
            TStream s;
            s.Text(std::u16string(1, c));
            TSubOperation::Do(MakeInsert(Doc, 0, Doc.Caret.Offset, s));
            ++Doc.Caret.Offset;
            Doc.EndOperation(Doc.PopOperation());
            Doc.OperationAt(Doc.UndoIndex)->Flags |= c == u' ' ? kOpSeparator : kOpWordChar;
        }
    }
    // Needs at least `times` characters in front of the caret. The character is read before it is
    // deleted, since it decides the flag. With "abc" and the caret at 3, c is read, the caret goes
    // to 2 and the range 2..3 is deleted.
    void Backspace(int32_t times) {
        for (int32_t i = 0; i < times; ++i) {
            Doc.BeginOperation(kUndoDeleteText);
            const char16_t c = Doc.Par(0)->CharAt(Doc.Caret.Offset - 1);
            --Doc.Caret.Offset;
            TSubOperation::Do(MakeDelete(Doc, 0, Doc.Caret.Offset, 0, Doc.Caret.Offset + 1));
            Doc.EndOperation(Doc.PopOperation());
            Doc.OperationAt(Doc.UndoIndex)->Flags |= kOpDeletionKey | (c == u' ' ? kOpSeparator : kOpWordChar);
        }
    }
    std::string Text() {
        std::string s = DumpParText(*Doc.Par(0));
        // The mark of the paragraph end is five characters long and closes the dump of the
        // fixture's paragraph.
        return s.substr(0, s.size() - 5);  // without "{par}"
    }

    TDoc Doc;
    int32_t Saved = 0;
};

// Undo runs back over d and c, takes the space in front of them and stops at b. Redo runs forward
// over a and b and takes the space behind them, so the two directions stop at different places:
// "ab" against "ab ".
TEST_F(Typing, UndoTakesAWordWithTheSeparatorInFrontOfIt) {
    Type(u"ab cd");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab");
    Doc.Undo();
    EXPECT_EQ(Text(), "");
    // Redo takes a word with the separator behind it, then the next word.
    Doc.Redo();
    EXPECT_EQ(Text(), "ab ");
    Doc.Redo();
    EXPECT_EQ(Text(), "ab cd");
}

// A step that cannot be taken back.
class TFailingStep final : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    void Undo() override { throw EEditRefused("The step cannot be taken back"); }
};

TEST_F(Typing, AnUndoThatFailsTakesBackNothingOfItsRunAndReportsIt) {
    Type(u"ab");
    // The first key's operation fails after the second one was undone with
    // it (one word): both stay done.
    Doc.OperationAt(0)->AddStep(std::make_unique<TFailingStep>(Doc));
    EXPECT_THROW(Doc.Undo(), EEditRefused);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Doc.UndoIndex, 1);
    // The document goes on working.
    Doc.Caret.Offset = 2;
    // The space starts a new group, so the Undo below takes back " c" and stops before the
    // operation that holds the failing step.
    Type(u" c");
    EXPECT_EQ(Text(), "ab c");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab");
}

TEST_F(Typing, UndoStartingAtASeparatorTakesTheWordInFrontOfIt) {
    Type(u"ab ");
    Doc.Undo();
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Doc.UndoIndex, -1);
}

// A separator joins the word in front of it but not another separator, so only the last space
// goes.
TEST_F(Typing, TwoSeparatorsNeverJoin) {
    Type(u"ab  ");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab ");
    EXPECT_TRUE(Doc.State(kStateSingleChar) == false);  // cleared again after the post-actions
}

// Six operations make two undo groups: the deletion flag keeps the three backspaces from merging
// with the three typed letters, although both carry word characters.
TEST_F(Typing, DeletionsGroupApartFromTyping) {
    Type(u"abc");
    Backspace(3);
    EXPECT_EQ(Text(), "");
    Doc.Undo();
    EXPECT_EQ(Text(), "abc");
    Doc.Undo();
    EXPECT_EQ(Text(), "");
}

TEST_F(Typing, WithoutGroupingEveryKeyIsOneUndo) {
    EditOptions.Flags &= ~kEditGroupUndo;
    Type(u"ab c");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab ");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab");
}

TEST_F(Typing, AJoinedOperationGoesWithTheOneBefore) {
    EditOptions.Flags &= ~kEditGroupUndo;
    Type(u"ab");
    // The flag ties b to the operation before it, a, even with grouping off. The c typed later has
    // no flag and is undone alone; after that a and b go, and come back, as a pair.
    Doc.OperationAt(Doc.UndoIndex)->Flags |= kOpJoined;
    Type(u"c");
    Doc.Undo();
    EXPECT_EQ(Text(), "ab");
    Doc.Undo();
    EXPECT_EQ(Text(), "");
    Doc.Redo();
    EXPECT_EQ(Text(), "ab");
}

TEST_F(Typing, TheHistoryHasNoLengthLimit) {
    for (int32_t i = 0; i < 400; ++i) Type(u"x");
    EXPECT_EQ(Doc.Operations.Count, 400);
    Doc.UndoAll();
    EXPECT_EQ(Text(), "");
    Doc.RedoAll();
    // 400 typed characters and the paragraph end.
    EXPECT_EQ(Doc.Par(0)->Length, 401);
}

TEST_F(Typing, IdsAndMenuTexts) {
    EXPECT_EQ(Doc.LastOperationId(), 0u);
    EXPECT_EQ(Doc.UndoMenuText(), u"&Undo");
    Type(u"ab");
    const uint32_t first = Doc.OperationAt(0)->Id;
    EXPECT_EQ(Doc.LastOperationId(), first + 1);
    EXPECT_EQ(Doc.OperationsAfterId(first), 1);
    EXPECT_EQ(Doc.OperationsAfterId(0), 2);
    EXPECT_EQ(Doc.UndoMenuText(), u"&Undo text input");
    EXPECT_EQ(Doc.RedoMenuText(), u"&Redo");
    EXPECT_EQ(Doc.RedoOperationId(), 0u);
    Doc.Undo();
    // The undo took both keys as one word, so the next operation to redo is the first one, not the
    // last that was typed.
    EXPECT_EQ(Doc.RedoOperationId(), first);
    EXPECT_EQ(UndoName(kUndoMoveParagraphs), u"move paragraphs");
    // A number without a name of its own gets the general word.
    EXPECT_EQ(UndoName(200), u"operation");
}

// ---- the marks ----

TEST_F(Typing, ModifiedFollowsTheSavedMark) {
    EditOptions.Flags &= ~kEditGroupUndo;
    Type(u"a");
    EXPECT_TRUE(Doc.Modified);
    Doc.MarkSaved();
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(Doc.SavedMark, 0);
    Type(u"b");
    Doc.Undo();
    EXPECT_FALSE(Doc.Modified);
    Doc.Undo();
    EXPECT_TRUE(Doc.Modified);
    // Closing an operation drops the redo tail and the saved state in it:
    // the document counts as changed even with the saved text.
    Type(u"a");
    // The saved state was index 0, and the new key takes index 0 again. Had the mark survived, the
    // document would pass as saved after a different operation, so dropping the redo tail makes
    // the mark undefined.
    EXPECT_EQ(Doc.SavedMark, kUndefined32);
    EXPECT_EQ(Text(), "a");
    EXPECT_TRUE(Doc.Modified);
    Doc.Undo();
    Doc.Redo();
    EXPECT_TRUE(Doc.Modified);
}

TEST_F(Typing, DiscardingTheUndoPartLowersTheMarks) {
    EditOptions.Flags &= ~kEditGroupUndo;
    Type(u"abcdefg");
    Doc.MarkSaved();
    Doc.MarkBackupMade();
    Doc.Undo();
    Doc.Undo();
    Doc.MarkSafeCopyWritten();
    ASSERT_EQ(Doc.UndoIndex, 4);
    ASSERT_EQ(Doc.SavedMark, 6);
    // Seven keys give indexes 0 to 6, and two undos leave UndoIndex at 4. Dropping 0 to 4 removes
    // five operations, so the marks at 6 become 6 - 5 = 1. The safe copy mark at 4 lay in the
    // dropped part and becomes undefined.
    Doc.DiscardUndo();
    EXPECT_EQ(Doc.SavedMark, 1);
    EXPECT_EQ(Doc.BackupMark, 1);
    EXPECT_EQ(Doc.SafeCopyMark, kUndefined32);
    EXPECT_EQ(Doc.UndoIndex, -1);
    EXPECT_EQ(Doc.Operations.Count, 2);
    // The two operations left are the redo part. Dropping them takes away the state that the saved
    // mark pointed to.
    Doc.DiscardRedo();
    EXPECT_EQ(Doc.SavedMark, kUndefined32);
    EXPECT_EQ(Doc.Operations.Count, 0);
}

TEST_F(Typing, SafeCopyAndBackupMarks) {
    Type(u"a");
    EXPECT_TRUE(Doc.ChangedSinceSafeCopy());
    Doc.MarkSafeCopyWritten();
    EXPECT_FALSE(Doc.ChangedSinceSafeCopy());
    Type(u" ");
    EXPECT_TRUE(Doc.ChangedSinceSafeCopy());
    // With grouping on, undoing the space would take the a with it and go past the marked state.
    EditOptions.Flags &= ~kEditGroupUndo;
    Doc.Undo();
    EXPECT_FALSE(Doc.ChangedSinceSafeCopy());
    EXPECT_FALSE(Doc.BackupIsCurrent());
    Doc.MarkBackupMade();
    EXPECT_TRUE(Doc.BackupIsCurrent());
    // A restored Safe Copy counts as changed in every undo state, and as
    // the Safe Copy itself where it was opened.
    Doc.MarkSafeCopyOpened();
    // This undo reaches the state before the first operation, which counts as the opened safe
    // copy; the redo below leaves it again.
    Doc.Undo();
    EXPECT_TRUE(Doc.Modified);
    EXPECT_FALSE(Doc.ChangedSinceSafeCopy());
    Doc.Redo();
    EXPECT_TRUE(Doc.Modified);
    EXPECT_TRUE(Doc.ChangedSinceSafeCopy());
}

TEST_F(Typing, SavingWithoutUndoAfterSaveDropsTheHistory) {
    EditOptions.Flags &= ~kEditUndoAfterSave;
    Type(u"ab");
    Doc.MarkSaved();
    EXPECT_EQ(Doc.Operations.Count, 0);
    // With the history gone the saved state is the one without operations, index -1.
    EXPECT_EQ(Doc.SavedMark, -1);
    EXPECT_FALSE(Doc.CanUndo());
    EditOptions.Flags |= kEditUndoAfterSave;
}

// What decides is the kind of the operation, not its step: both silent ones change the language,
// which here serves only to keep them from being empty. A single typed key makes the document ask,
// until MarkLoaded starts afresh.
TEST_F(Typing, WhenAChangedDocumentClosesWithoutAsking) {
    Doc.BeginOperation(kUndoLockSelection);
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(Doc, 1031));
    Doc.EndOperation(Doc.PopOperation());
    EXPECT_TRUE(Doc.ClosesWithoutAsking());
    Type(u"a");
    EXPECT_FALSE(Doc.ClosesWithoutAsking());
    Doc.MarkLoaded();
    Doc.BeginOperation(kUndoHeaderFooter);
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(Doc, 1033));
    Doc.EndOperation(Doc.PopOperation());
    EXPECT_TRUE(Doc.ClosesWithoutAsking());
}

// ---- operations ----

TEST_F(Typing, AnOperationWithoutStepsLeavesNoTrace) {
    // EndOperation discards an operation that has no steps, so neither the history nor Modified
    // changes.
    Doc.BeginOperation(kUndoPaste);
    Doc.EndOperation(Doc.PopOperation());
    EXPECT_EQ(Doc.Operations.Count, 0);
    EXPECT_FALSE(Doc.Modified);
    // Undo with nothing to undo still runs its closing sequence.
    Doc.PostActions->Caret.Offset = 5;
    Doc.Undo();
    EXPECT_EQ(Doc.Caret.Offset, 0);  // kept inside the one-position paragraph
    EXPECT_FALSE(Doc.Modified);
}

TEST_F(Typing, OperationsCarryTheSelectionAndCaret) {
    Type(u"hello");
    Doc.Selection->SetRange(0, 1, 0, 3);
    Doc.Caret.Offset = 3;
    // Selection and caret are captured here as the state before, and again in EndOperation as the
    // state after. That is why the test clears the selection and moves the caret to 4 between the
    // two calls.
    Doc.BeginOperation(kUndoFontFormat);
    TCharFormat bold = UndefinedCharFormat();
    bold[kCharBold] = 1;
    auto step = std::make_unique<TFormatFontOperation>(Doc);
    step->StartPar = step->EndPar = 0;
    step->StartOffset = 1;
    step->EndOffset = 3;
    step->AppliedFormat = FindOrAddCharFormat(bold);
    TSubOperation::Do(std::move(step));
    Doc.Selection->Clear();
    Doc.Caret.Offset = 4;
    Doc.EndOperation(Doc.PopOperation());
    const TOperation* op = Doc.OperationAt(Doc.UndoIndex);
    ASSERT_TRUE(op->SelectionBefore);
    // The selection was empty at the end, so none is stored; Redo then leaves the selection empty.
    EXPECT_FALSE(op->SelectionAfter);
    EXPECT_EQ(op->CaretBefore.Offset, 3);
    EXPECT_EQ(op->CaretAfter.Offset, 4);
    Doc.Undo();
    EXPECT_EQ(Doc.Caret.Offset, 3);
    TDocRange range;
    Doc.Selection->GetExtent(range);
    EXPECT_EQ(range.Start.Offset, 1);
    EXPECT_EQ(range.End.Offset, 3);
    Doc.Redo();
    EXPECT_EQ(Doc.Caret.Offset, 4);
    EXPECT_TRUE(IsEmptyFragment(Doc.Selection.get()));
}

TEST_F(Typing, OperationsNestAndRecordingCanBeSuspended) {
    TOperation* outer = Doc.BeginOperation(kUndoPaste);
    TOperation* inner = Doc.BeginOperation(kUndoOperation);
    EXPECT_EQ(Doc.CurrentOperation, inner);
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(Doc, 1031));
    // Popping makes the outer operation current again. The inner one is not passed to
    // EndOperation, so it never enters the history and is freed with this pointer.
    std::unique_ptr<TOperation> popped = Doc.PopOperation();
    EXPECT_EQ(popped.get(), inner);
    EXPECT_EQ(popped->Count, 1);
    EXPECT_EQ(Doc.CurrentOperation, outer);
    {
        TSuspendUndo suspended(Doc);
        EXPECT_EQ(Doc.CurrentOperation, nullptr);
        EXPECT_EQ(&Doc.CurrentPostActions(), Doc.PostActions2.get());
        // The step still runs and changes the language, but with no current operation nothing
        // records it, so the outer count stays 0.
        TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(Doc, 1036));
    }
    EXPECT_EQ(Doc.DefaultLanguage, 1036);
    EXPECT_EQ(&Doc.CurrentPostActions(), Doc.PostActions.get());
    EXPECT_EQ(outer->Count, 0);
    Doc.EndOperation(Doc.PopOperation());
    EXPECT_EQ(Doc.Operations.Count, 0);
    EXPECT_EQ(Doc.CurrentOperation, nullptr);
}

TEST_F(Typing, LongOperationsShowProgress) {
    TUndoWindowServices& services = UndoWindowServices();
    int32_t maximum = 0;
    int32_t last = 0;
    int32_t ended = 0;
    std::u16string caption;
    services.BeginProgress = [&](int32_t m, std::u16string_view c) {
        maximum = m;
        caption = c;
    };
    services.SetProgress = [&](int32_t p) { last = p; };
    services.EndProgress = [&](bool) { ++ended; };
    // The two operations straddle the threshold: 49 steps show no progress, 50 do. The longer one
    // is last, so Undo meets it first and Redo meets it second.
    for (const int32_t steps : {49, 50}) {
        Doc.BeginOperation(kUndoTextInput);
        for (int32_t i = 0; i < steps; ++i) TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(Doc, 1031 + i));
        Doc.EndOperation(Doc.PopOperation());
    }
    EditOptions.Flags &= ~kEditGroupUndo;
    Doc.Undo();
    EXPECT_EQ(maximum, 50);
    EXPECT_EQ(last, 50);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(caption, u"Undoing text input ...");
    maximum = 0;
    Doc.Undo();
    EXPECT_EQ(maximum, 0);
    Doc.Redo();
    EXPECT_EQ(maximum, 0);
    Doc.Redo();
    EXPECT_EQ(caption, u"Redoing text input ...");
    EXPECT_FALSE(services.ProgressShowing);
    // The callbacks hold references to this test's local variables, so they must be removed before
    // it returns.
    services = TUndoWindowServices{};
}

TEST(Operations, LinkedOperationsGoTogether) {
    TDoc source;
    TDoc target;
    TDoc* activated = nullptr;
    UndoWindowServices().ActivateDocument = [&](TDoc& doc) { activated = &doc; };
    source.BeginOperation(kUndoOperation);
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(source, 1031));
    target.BeginOperation(kUndoOperation);
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(target, 1036));
    std::unique_ptr<TOperation> a = source.PopOperation();
    std::unique_ptr<TOperation> b = target.PopOperation();
    // Linking comes before EndOperation, while both operations are still held here. Undo in either
    // document then carries the other along, and so does Redo, which the test starts from the
    // target.
    LinkOperations(*a, *b);
    a->ActivateAfterUndo = &source;
    TOperation* linked = b.get();
    source.EndOperation(std::move(a));
    target.EndOperation(std::move(b));
    source.Undo();
    EXPECT_EQ(source.DefaultLanguage, 0);
    EXPECT_EQ(target.DefaultLanguage, 0);
    EXPECT_EQ(activated, &source);
    EXPECT_FALSE(target.State(kStateProcessingLink));
    target.Redo();
    EXPECT_EQ(source.DefaultLanguage, 1031);
    EXPECT_EQ(target.DefaultLanguage, 1036);
    // Freeing one operation unlinks the other.
    source.DiscardUndo();
    // The target's history still owns this operation, so the pointer kept before the move can be
    // read. Its link must be cleared, or it would point at the freed partner.
    EXPECT_EQ(linked->Linked, nullptr);
    UndoWindowServices() = TUndoWindowServices{};
}

TEST(Operations, HeaderFooterFieldTextsAreRecorded) {
    TDoc doc;
    test::ClearStories(doc);
    doc.AddPar(kStoryMain)->AppendSpecialChar(kCharParEnd);
    TField header(kFieldHeaderFooter, 0);
    TField page(kFieldInstruction, kFieldTypePage);
    TField plain(kFieldInstruction, kFieldTypeHyperlink);
    TPar* p = doc.AddPar(kStoryHeaderFooter);
    p->AppendCode(kEscFieldStart, int32_t(header.Handle));
    p->AppendText(u"Page ");
    p->AppendCode(kEscFieldStart, int32_t(page.Handle));
    p->AppendText(u"7");
    p->AppendCode(kEscFieldEnd, int32_t(page.Handle));
    p->AppendCode(kEscFieldStart, int32_t(plain.Handle));
    p->AppendText(u"x");
    p->AppendCode(kEscFieldEnd, int32_t(plain.Handle));
    p->AppendSpecialChar(kCharParEnd);
    p->AppendCode(kEscFieldEnd, int32_t(header.Handle));
    MakeDocRange(1, 0, 1, p->Length, header.Range);
    // Set before BeginOperation, which collects the field texts of the header being edited. Only
    // the PAGE field is listed; the hyperlink field in the same range is not.
    doc.HeaderFooterText = &header;
    TOperation* op = doc.BeginOperation(kUndoHeaderFooter);
    ASSERT_TRUE(op->FieldTextsBefore);
    ASSERT_EQ(op->FieldTextsBefore->Count, 1);
    EXPECT_EQ(op->FieldTextsBefore->GetW(0), u"7");
    EXPECT_EQ(op->FieldTextsBefore->GetObject(0), &page);
    // Offset 5 is the digit: the text before it takes 0 to 4 and the field escapes take no
    // position.
    TSubOperation::Do(std::make_unique<TFastReplaceOperation>(doc, 1, 5, u"8"));
    op->SnapshotFieldTextsAfter();
    EXPECT_EQ(op->FieldTextsAfter->GetW(0), u"8");
    doc.EndOperation(doc.PopOperation());
    doc.Undo();
    EXPECT_EQ(page.StoredResult, u"8");
    doc.Redo();
    EXPECT_EQ(page.StoredResult, u"7");
    // The header field is declared after the document and so destroyed before it; the pointer must
    // not outlast it.
    doc.HeaderFooterText = nullptr;
}

TEST(Operations, EarliestInsertStart) {
    test::TUndoDoc f;
    TDoc& doc = *f.Doc;
    TOperation* op = doc.BeginOperation(kUndoPaste);
    TStream s;
    s.Text(u"x");
    TSubOperation::Do(MakeInsert(doc, 3, 2, s));
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(doc, 1031));
    TSubOperation::Do(MakeInsert(doc, 1, 4, s));
    TDocPos pos;
    MakeDocPos(5, 0, pos);
    // The earliest place in the document wins, not the first one recorded: paragraph 1, offset 4
    // comes before paragraph 3, offset 2. The language step in between has no position and does
    // not disturb the search.
    op->EarliestInsertStart(0, pos);
    EXPECT_EQ(pos.Par, 1);
    EXPECT_EQ(pos.Offset, 4);
    MakeDocPos(5, 0, pos);
    op->EarliestInsertStart(2, pos);
    EXPECT_EQ(pos.Par, 1);
    doc.EndOperation(doc.PopOperation());
}

}  // namespace
}  // namespace vlx
