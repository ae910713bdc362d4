// The document's own field index through edits: text edits and whole
// fields put in or taken out, their undo and redo, are followed in place;
// the look-ups find the fields where the text now has them, and the index
// agrees with a scan of the text.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/field_index.h"
#include "document/field_index_follow.h"
#include "document/insert_delete.h"
#include "editing/bookmarks.h"
#include "tests/document/field_index_check.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Bytes;
using test::InOperation;
using test::Pos;
using test::Range;

using test::TUndoDoc;

std::string Show(const TDocRange& r) {
    return std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" + std::to_string(r.End.Par) + ":" +
           std::to_string(r.End.Offset);
}

// The bookmark "mark" of the undo document stands over "bookmark" in
// paragraph 1: "Second paragraph with a [bookmark] inside".
const TDocRange kBookmark = Range(1, 24, 1, 32);

struct TEditCase {
    const char* Name;
    std::function<void(TDoc&)> Edit;
    TDocRange After;
};

TEST(FieldIndexEdits, RangesFollowEditsUndoAndRedo) {
    const std::vector<TEditCase> cases{
            {"insert before", [](TDoc& d) { InsertText(d, Bytes(u"abc"), Pos(1, 0), 0); }, Range(1, 27, 1, 35)},
            {"insert inside", [](TDoc& d) { InsertText(d, Bytes(u"xy"), Pos(1, 28), 0); }, Range(1, 24, 1, 34)},
            {"insert after", [](TDoc& d) { InsertText(d, Bytes(u"xy"), Pos(1, 34), 0); }, kBookmark},
            {"paragraphs before", [](TDoc& d) { InsertText(d, Bytes(u"one\r\ntwo\r\n"), Pos(0, 2), 0); },
             Range(3, 24, 3, 32)},
            {"delete before", [](TDoc& d) { DeleteRange(d, Pos(1, 0), 0, Pos(1, 4)); }, Range(1, 20, 1, 28)},
            {"delete inside", [](TDoc& d) { DeleteRange(d, Pos(1, 25), 0, Pos(1, 27)); }, Range(1, 24, 1, 30)},
            {"join with the paragraph before", [](TDoc& d) { DeleteRange(d, Pos(0, 5), 0, Pos(1, 0)); },
             Range(0, 29, 0, 37)},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoDoc u;
        TDoc& doc = *u.Doc;
        // Look up first, so that the edit finds a fresh index.
        ASSERT_EQ(Show(doc.FieldRange(*u.Bookmark)), Show(kBookmark));
        InOperation(doc, [&] { c.Edit(doc); });
        // Followed in place, without a scan.
        EXPECT_FALSE(doc.FieldIndex().IsStale());
        EXPECT_EQ(Show(doc.FieldRange(*u.Bookmark)), Show(c.After));
        EXPECT_EQ(doc.FindFieldOfClassAt(c.After.Start, kFieldBookmark), u.Bookmark);
        doc.Undo();
        EXPECT_EQ(Show(doc.FieldRange(*u.Bookmark)), Show(kBookmark));
        EXPECT_EQ(doc.FindFieldOfClassAt(kBookmark.Start, kFieldBookmark), u.Bookmark);
        doc.Redo();
        EXPECT_EQ(Show(doc.FieldRange(*u.Bookmark)), Show(c.After));
        EXPECT_EQ(FieldIndexDisagreement(doc), "");
    }
}

TEST(FieldIndexEdits, ADeletedFieldLeavesTheIndexAndUndoBringsItBack) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    TFieldIndex& index = doc.FieldIndex();
    ASSERT_EQ(index.FindBookmark(u"MARK"), u.Bookmark);
    // "a bookmark inside" with both markers.
    InOperation(doc, [&] { DeleteRange(doc, Pos(1, 22), 0, Pos(1, 39)); });
    EXPECT_EQ(index.FindBookmark(u"mark"), nullptr);
    EXPECT_EQ(doc.FindFieldOfClassAt(Pos(1, 22), kFieldBookmark), nullptr);
    EXPECT_EQ(doc.Fields.IndexOf(u.Bookmark), -1);
    // The note mark after it moved back with the text.
    EXPECT_EQ(Show(doc.FieldRange(*u.NoteMark)), Show(Range(1, 22, 1, 23)));

    doc.Undo();
    EXPECT_EQ(index.FindBookmark(u"mark"), u.Bookmark);
    EXPECT_EQ(Show(doc.FieldRange(*u.Bookmark)), Show(kBookmark));
    EXPECT_EQ(doc.Fields.Item(0), u.Bookmark);
    doc.Redo();
    EXPECT_EQ(index.FindBookmark(u"mark"), nullptr);
}

TEST(FieldIndexEdits, ANewFieldTakesItsPlaceInStartOrder) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    ASSERT_EQ(doc.Fields.Item(0), u.Bookmark);
    // A hyperlink over "Second" is appended to the field list by its step,
    // but starts before every other field.
    auto* link = new TField(kFieldInstruction, kFieldTypeHyperlink);
    auto step = std::make_unique<TInsDelFieldOperation>(doc, link->Handle);
    step->State = 0;
    MakeDocPos(1, 0, step->StartPos);
    MakeDocPos(1, 6, step->EndPos);
    step->StartBefore = step->EndBefore = TInsDelFieldOperation::kBehindAll;
    test::DoInOperation(doc, std::move(step), kUndoInsertField);

    EXPECT_EQ(doc.FindFieldOfTypeAt(Pos(1, 3), kFieldTypeHyperlink), link);
    ASSERT_EQ(doc.FieldIndex().IndexedCount, doc.Fields.Count);
    EXPECT_EQ(doc.Fields.Item(0), link);
    EXPECT_EQ(doc.Fields.Item(1), u.Bookmark);
    for (int32_t i = 1; i < doc.Fields.Count; ++i)
        EXPECT_LT(CompareFieldStarts(doc.FieldIndex(), *doc.Fields.Item(i - 1), *doc.Fields.Item(i)), 0) << i;

    doc.Undo();
    EXPECT_EQ(doc.FindFieldOfTypeAt(Pos(1, 3), kFieldTypeHyperlink), nullptr);
    EXPECT_EQ(doc.Fields.Item(0), u.Bookmark);
    doc.Redo();
    EXPECT_EQ(doc.FindFieldOfTypeAt(Pos(1, 3), kFieldTypeHyperlink), link);
}

TEST(FieldIndexEdits, TheCachedSelectionFieldsFollowTheSelectionAndEdits) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    // The caret on the note mark: its note.
    doc.Caret = Pos(1, 39);
    doc.CollectSelectionFields(kAnyFieldKind);
    const TSelectionFields& s = doc.FieldIndex().Selection;
    ASSERT_EQ(s.Footnotes.Count, 1);
    EXPECT_EQ(s.Footnotes.ItemAs<TField>(0), u.NoteText);
    EXPECT_TRUE(doc.State(kStateSelectionFieldsValid));

    // Kind 255 fills the cache again only when it is not valid: a caret
    // move clears it.
    doc.PlaceCaret(Pos(1, 2), 0);
    EXPECT_FALSE(doc.State(kStateSelectionFieldsValid));
    doc.CollectSelectionFields(kAnyFieldKind);
    EXPECT_EQ(s.Footnotes.Count, 0);

    // So does an edit, with the index.
    doc.Caret = Pos(1, 39);
    doc.StateFlags[kStateSelectionFieldsValid] = 0;
    doc.CollectSelectionFields(kAnyFieldKind);
    ASSERT_EQ(s.Footnotes.Count, 1);
    InOperation(doc, [&] { InsertText(doc, Bytes(u"abc"), Pos(1, 0), 0); });
    doc.Caret = Pos(1, 39);
    doc.CollectSelectionFields(kAnyFieldKind);
    EXPECT_EQ(s.Footnotes.Count, 0);
}

// Bookmarks over, inside, across and touching the fields there (one of
// them named as another is, but for case), then one field taken out: each
// step, undo and redo is followed without a scan and agrees with one.
TEST(FieldIndexEdits, WholeFieldsAreFollowedWithoutAScan) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    TFieldIndex& index = doc.FieldIndex();
    struct TMark {
        const char16_t* Name;
        TDocRange Range;
    };
    const std::vector<TMark> marks{
            {u"over", Range(1, 24, 1, 32)},    {u"into", Range(1, 20, 1, 28)}, {u"out", Range(1, 28, 1, 40)},
            {u"at_note", Range(1, 39, 1, 39)}, {u"across", Range(0, 3, 2, 5)}, {u"at_end", Range(1, 32, 1, 32)},
            {u"MARK", Range(1, 24, 1, 24)},    {u"all", Range(0, 0, 1, 41)},   {u"after", Range(3, 0, 3, 4)},
    };
    index.RebuildFieldIndex();
    int32_t steps = 0;
    for (const TMark& m : marks) {
        SCOPED_TRACE(Utf16ToUtf8(m.Name));
        doc.Selection->SetRange(m.Range.Start.Par, m.Range.Start.Offset, m.Range.End.Par, m.Range.End.Offset);
        doc.Caret = m.Range.Start;
        InOperation(doc, [&] { InsertBookmark(doc, m.Name); });
        ++steps;
        EXPECT_FALSE(index.IsStale());
        ASSERT_EQ(FieldIndexDisagreement(doc), "");
    }
    InOperation(doc, [&] { doc.RemoveField(u.Bookmark); });
    ++steps;
    EXPECT_FALSE(index.IsStale());
    ASSERT_EQ(FieldIndexDisagreement(doc), "");
    EXPECT_EQ(index.FindBookmark(u"mark"), index.FindBookmark(u"MARK"));
    for (int32_t i = 0; i < steps; ++i) {
        doc.Undo();
        EXPECT_FALSE(index.IsStale()) << "undo " << i;
        ASSERT_EQ(FieldIndexDisagreement(doc), "") << "undo " << i;
    }
    EXPECT_EQ(index.FindBookmark(u"mark"), u.Bookmark);
    for (int32_t i = 0; i < steps; ++i) {
        doc.Redo();
        ASSERT_EQ(FieldIndexDisagreement(doc), "") << "redo " << i;
    }
    // The fixture frees the fields of the list; the new ones are the
    // document's, so they leave the list first.
    doc.UndoAll();
}

// Paragraphs put in or taken out in front of fields move them only when a
// look-up reads them: after a run of such edits the moves are pending, each
// look-up finds its field where the text has it, and the index agrees with
// a scan; the same through undo and redo.
TEST(FieldIndexEdits, ParagraphMovesWaitUntilAFieldIsRead) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    TFieldIndex& index = doc.FieldIndex();
    const std::vector<std::pair<const char16_t*, TDocRange>> marks{
            {u"item", Range(3, 0, 3, 4)}, {u"last", Range(9, 0, 9, 4)}, {u"across", Range(3, 2, 5, 3)}};
    for (const auto& [name, r] : marks) {
        doc.Selection->SetRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
        doc.Caret = r.Start;
        InOperation(doc, [&] { InsertBookmark(doc, name); });
    }
    const std::vector<std::function<void(TDoc&)>> edits{
            [](TDoc& d) { InsertText(d, Bytes(u"a\r\nb\r\n"), Pos(0, 2), 0); },
            [](TDoc& d) { InsertText(d, Bytes(u"c\r\n"), Pos(4, 1), 0); },
            [](TDoc& d) { DeleteRange(d, Pos(0, 0), 0, Pos(1, 0)); },
            [](TDoc& d) { InsertText(d, Bytes(u"inside\r\n"), Pos(5, 3), 0); },
            [](TDoc& d) { DeleteRange(d, Pos(0, 1), 0, Pos(2, 1)); },
    };
    auto looked = [&] {
        std::string out;
        for (const auto& [name, r] : marks) out += Show(doc.FieldRange(*index.FindBookmark(name))) + " ";
        return out + Show(doc.FieldRange(*u.NoteText)) + " " + Show(doc.FieldRange(*u.Header));
    };
    auto scanned = [&] {
        EXPECT_EQ(FieldIndexDisagreement(doc), "");
        return looked();
    };
    const std::string before = scanned();
    EXPECT_EQ(before.substr(0, 30), "3:0-3:4 9:0-9:4 3:2-5:3 10:0-1");
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        InOperation(doc, [&] { edits[i](doc); });
        EXPECT_FALSE(index.IsStale());
        // One field read; the others wait.
        doc.FieldRange(*u.Bookmark);
    }
    EXPECT_TRUE(HasPendingParShifts(index));
    const std::string afterEdits = looked();
    EXPECT_EQ(scanned(), afterEdits);
    for (size_t i = 0; i < edits.size(); ++i) {
        doc.Undo();
        EXPECT_FALSE(index.IsStale()) << "undo " << i;
        doc.FieldRange(*u.Bookmark);
    }
    EXPECT_EQ(looked(), before);
    EXPECT_EQ(scanned(), before);
    for (size_t i = 0; i < edits.size(); ++i) doc.Redo();
    EXPECT_EQ(looked(), afterEdits);
    EXPECT_EQ(scanned(), afterEdits);
    doc.UndoAll();
}

}  // namespace
}  // namespace vlx
