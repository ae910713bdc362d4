/*
 * Checks the field index on small documents built by hand. A test makes fields with Add, writes
 * paragraphs whose text holds start and end markers carrying the fields' handles, and then
 * compares ranges, list order, names and look-ups with positions counted from that text. Look-ups
 * scan the text when the index is stale, so a test that changes text or a name behind the index
 * calls MarkStale before it asks again. The last test leaves documents aside and runs the slot log
 * against a plain list under a fixed pseudo-random sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/paragraph.h"
#include "foundation/strings.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::Pos;
using test::Range;

using test::EndMark;
using test::Esc;
using test::Txt;

class FieldIndexTest : public testing::Test {
protected:
    // The stories are emptied so that the first paragraph a test adds is paragraph 0, which the
    // positions in the tests rely on.
    FieldIndexTest() { test::ClearStories(Doc); }

    // A field the document holds (the test frees it).
    TField& Add(uint8_t fieldClass, uint8_t type = 0, std::u16string text = {}) {
        // Fields are held by pointer because the document's list and the tests' references keep
        // their addresses, which must not change when this vector grows.
        Fields.push_back(std::make_unique<TField>(fieldClass, type));
        Fields.back()->Text = std::move(text);
        Doc.Fields.Add(Fields.back().get());
        return *Fields.back();
    }
    // A marker names its field only by handle; the scan has to find the object from that number.
    static test::TItem Start(const TField& f) { return Esc(kEscFieldStart, f.Handle); }
    static test::TItem End(const TField& f) { return Esc(kEscFieldEnd, f.Handle); }
    // Paragraphs are appended, so the order of the calls gives the paragraph numbers. The result
    // lets a test set the format as well.
    TPar& Par(const std::vector<test::TItem>& items) {
        TPar* par = Doc.AddPar(0);
        test::Fill(*par, items);
        return *par;
    }
    // Replaces a paragraph's text, as an edit would.
    void Refill(int32_t i, const std::vector<test::TItem>& items) {
        // Changes the text without telling the index, so the caller marks it stale afterwards.
        TPar& par = *Doc.Pars.Item(i);
        par.Text->SetSize(0);
        // Whatever was resolved for the old text does not fit the new one, so the flag goes before
        // the paragraph is filled again.
        par.Flags &= uint16_t(~kParRunsResolved);
        test::Fill(par, items);
    }
    std::vector<const TField*> InRange(const TDocRange& r) {
        TList* list = Index.FieldsInRange(r);
        std::vector<const TField*> out;
        for (int32_t i = 0; i < list->Count; ++i) out.push_back(list->ItemAs<TField>(i));
        // The list goes back for reuse once its pointers are copied; it must not be read after
        // this.
        RecycleList(list);
        return out;
    }
    std::vector<std::string> Names(const TStringList& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.Count; ++i) out.push_back(list.Get(i));
        return out;
    }

    std::vector<std::unique_ptr<TField>> Fields;  // outlive the document's paragraphs
    TDoc Doc;
    // Refers into Doc and therefore has to be declared after it, since members are initialized in
    // the order of their declaration.
    TFieldIndex& Index = Doc.FieldIndex();
};

TEST_F(FieldIndexTest, ADocumentWithoutFields) {
    Par({Txt(u"plain text"), EndMark()});
    EXPECT_EQ(Index.FindFieldAt(Pos(0, 3), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), nullptr);
    EXPECT_TRUE(InRange(Range(0, 0, 0, 10)).empty());
    EXPECT_EQ(Index.FindBookmark(u"x"), nullptr);
    // Without locked fields the list is not empty but holds one collapsed range, so code that
    // reads entry 0 finds one.
    EXPECT_EQ(Index.LockedRanges.Count(), 1);
    EXPECT_TRUE(IsCollapsedRange(*Index.LockedRanges.GetRange(0)));
    // No rebuild was asked for: the look-ups above did the scan themselves.
    EXPECT_FALSE(Index.IsStale());
}

TEST_F(FieldIndexTest, RangesAndEnclosingFields) {
    TField& outer = Add(kFieldInstruction, kFieldTypeToc);
    TField& link = Add(kFieldInstruction, kFieldTypeHyperlink);
    TField& mark = Add(kFieldBookmark, 0, u"m");
    // A tab and a section-less special character take positions; markers
    // and attribute escapes do not.
    Par({Txt(u"ab"), Start(outer), Txt(u"c"), Esc(kCharBold, 1), Start(link), Esc(kEscSpecialChar, int32_t(kCharTab)),
         Txt(u"d"), End(link), Txt(u"e"), EndMark()});
    Par({Txt(u"fg"), Start(mark), End(outer), Txt(u"h"), End(mark), EndMark()});

    Index.RebuildFieldIndex();
    ASSERT_EQ(Doc.Fields.Count, 3);
    EXPECT_EQ(Index.IndexedCount, 3);
    EXPECT_EQ(Doc.Fields.Item(0), &outer);
    EXPECT_EQ(Doc.Fields.Item(1), &link);
    EXPECT_EQ(Doc.Fields.Item(2), &mark);
    // Counting paragraph 0: "ab" takes 0 and 1, so the outer field starts at 2 with "c"; the bold
    // escape takes nothing, the tab is 3 and "d" is 4, which gives the link 3 to 5. In paragraph 1
    // both the bookmark's start and the outer field's end fall at 2, behind "fg".
    EXPECT_TRUE(SameRange(Index.FieldRange(outer), Range(0, 2, 1, 2)));
    EXPECT_TRUE(SameRange(Index.FieldRange(link), Range(0, 3, 0, 5)));
    EXPECT_TRUE(SameRange(Index.FieldRange(mark), Range(1, 2, 1, 3)));
    EXPECT_EQ(link.EnclosingAtStart, &outer);
    EXPECT_EQ(link.EnclosingAtEnd, &outer);
    // Fields need not nest: the bookmark starts inside the TOC and ends after it.
    EXPECT_EQ(mark.EnclosingAtStart, &outer);
    // The bookmark was opened before the outer field closed, so it counts as enclosing that end.
    // When the bookmark itself closes, nothing is open any more.
    EXPECT_EQ(outer.EnclosingAtEnd, &mark);
    EXPECT_EQ(mark.EnclosingAtEnd, nullptr);

    // Nested fields around a position: the inner one.
    EXPECT_EQ(Index.FindFieldAt(Pos(0, 4), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), &link);
    // Asking for a type passes over the inner link, which also covers the position, and reaches
    // the field around it.
    EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 4), kFieldTypeToc), &outer);
    // The third argument of FindFieldAt lists kinds to leave out. Without hyperlinks the outer
    // field is the innermost hit, and its range comes back in found.
    const TFieldKindSet noLinks{kFieldTypeHyperlink};
    TDocRange found;
    EXPECT_EQ(Index.FindFieldAt(Pos(0, 4), &found, &noLinks, kAnyFieldKind, kAnyFieldClass), &outer);
    EXPECT_TRUE(SameRange(found, Range(0, 2, 1, 2)));
    // Bookmarks are not among "any class".
    EXPECT_EQ(Index.FindFieldAt(Pos(1, 2), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), nullptr);
    EXPECT_EQ(Index.FindFieldOfClassAt(Pos(1, 2), kFieldBookmark), &mark);
}

TEST_F(FieldIndexTest, TheFieldListIsSortedByStart) {
    // Held in another order than the text's: notes first, as a reader
    // makes them, and an inner field before the one around it.
    TField& note = Add(kFieldNoteText);
    TField& inner = Add(kFieldInstruction, kFieldTypePage);
    TField& outer = Add(kFieldInstruction, kFieldTypeHyperlink);
    TField& late = Add(kFieldBookmark, 0, u"late");
    TField& early = Add(kFieldBookmark, 0, u"early");
    Par({Start(early), Txt(u"a"), End(early), Start(outer), Start(inner), Txt(u"1"), End(inner), End(outer),
         Start(late), Txt(u"b"), End(late), EndMark()});
    Par({Start(note), Txt(u"n"), End(note), EndMark()});

    Index.RebuildFieldIndex();
    // Sorted by start: early at 0, outer and inner both at 1, late at 2, then the note in
    // paragraph 1. The scan rearranges the document's own list, not a copy.
    const std::vector<const TField*> expected{&early, &outer, &inner, &late, &note};
    ASSERT_EQ(Doc.Fields.Count, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Doc.Fields.Item(i), expected[size_t(i)]) << i;
        if (i > 0) {
            EXPECT_LT(CompareFieldStarts(Doc.FieldIndex(), *Doc.Fields.Item(i - 1), *Doc.Fields.Item(i)), 0) << i;
        }
    }
    // One start: the enclosing field first.
    EXPECT_TRUE(SameDocPos(outer.Range.Start, inner.Range.Start));
    // Both fields cover 1 to 2, so positions cannot decide the order; which one encloses the other
    // does. A field compared with itself gives 0, as an ordering needs.
    EXPECT_GT(CompareFieldStarts(Doc.FieldIndex(), inner, outer), 0);
    EXPECT_EQ(CompareFieldStarts(Doc.FieldIndex(), inner, inner), 0);
}

TEST_F(FieldIndexTest, TheEndOfAFieldIsInsideOnlyForTheInclusiveTest) {
    TField& page = Add(kFieldInstruction, kFieldTypePage);
    TField& note = Add(kFieldNoteText);
    Par({Txt(u"a"), Start(page), Txt(u"12"), End(page), Txt(u"b"), EndMark()});
    Par({Start(note), Txt(u"note"), End(note), EndMark()});

    EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 1), kFieldTypePage), &page);
    // The page field covers 1 to 3. Position 3 is just behind "12" and by the plain test already
    // outside.
    EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 3), kFieldTypePage), nullptr);
    {
        // The flag holds for this block only, so the note checks below run with the plain test.
        const TStateFlag inclusive(Doc, kStateInclusiveFieldHit);
        EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 3), kFieldTypePage), &page);
    }
    // Note texts (and header and footer texts) always take their end.
    EXPECT_EQ(Index.FindFieldOfClassAt(Pos(1, 4), kFieldNoteText), &note);
    EXPECT_EQ(Index.FindFieldOfClassAt(Pos(1, 5), kFieldNoteText), nullptr);
}

TEST_F(FieldIndexTest, EqualRangesGiveTheLaterField) {
    TField& first = Add(kFieldInstruction, 3);
    TField& second = Add(kFieldInstruction, 3);
    Par({Txt(u"a"), Start(first), Start(second), Txt(u"xy"), End(second), End(first), EndMark()});
    // Both fields cover 1 to 3 and match the type; the one whose start marker comes later in the
    // text is the inner one and wins.
    EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 2), 3), &second);
}

TEST_F(FieldIndexTest, AnEnclosingFieldIsFoundPastFieldsThatEndedBefore) {
    // A field over the whole paragraph with short fields inside it that end
    // before the position asked about, and no field after that position.
    TField& whole = Add(kFieldInstruction, kFieldTypeToc);
    TField& a = Add(kFieldInstruction, kFieldTypePageRef);
    TField& b = Add(kFieldInstruction, kFieldTypePageRef);
    Par({Start(whole), Txt(u"x"), Start(a), Txt(u"1"), End(a), Start(b), Txt(u"2"), End(b), Txt(u"some text"),
         End(whole), EndMark()});
    // The nearest start before position 6 is that of b, which covers only 2 to 3. The search must
    // go on to earlier starts, back to the whole field at 0, and not give up at the first field
    // that has ended.
    EXPECT_EQ(Index.FindFieldOfTypeAt(Pos(0, 6), kFieldTypeToc), &whole);
    EXPECT_EQ(Index.FindFieldAt(Pos(0, 11), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), &whole);
    // At 2 the field a has just ended and b begins; b wins over the whole field as the inner one.
    EXPECT_EQ(Index.FindFieldAt(Pos(0, 2), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), &b);
    EXPECT_EQ(InRange(Range(0, 4, 0, 6)), (std::vector<const TField*>{&whole}));
}

TEST_F(FieldIndexTest, BookmarkNames) {
    TField& zeta = Add(kFieldBookmark, 0, u"Zeta");
    TField& alpha = Add(kFieldBookmark, 0, u"alpha");
    TField& hidden = Add(kFieldBookmark, 0, u"_Hidden");
    // The flag keeps this bookmark out of both name lists, while its place in the field list
    // stays.
    hidden.FieldFlags |= kFieldHiddenBookmark;
    Par({Start(zeta), Txt(u"one"), End(zeta), Start(hidden), Txt(u"two"), End(hidden), Start(alpha), Txt(u"three"),
         End(alpha), EndMark()});

    Index.RebuildFieldIndex();
    // One list follows the text, the other the alphabet without regard to case; by character codes
    // "Zeta" would come before "alpha".
    EXPECT_EQ(Names(*Index.BookmarkNames), (std::vector<std::string>{"Zeta", "alpha"}));
    EXPECT_EQ(Names(*Index.SortedBookmarkNames), (std::vector<std::string>{"alpha", "Zeta"}));
    EXPECT_EQ(Index.FindBookmark(u"ZETA"), &zeta);
    // A hidden bookmark is kept in the field list and found by position.
    EXPECT_EQ(Index.FindBookmark(u"_Hidden"), nullptr);
    EXPECT_EQ(Index.FindFieldOfClassAt(Pos(0, 4), kFieldBookmark), &hidden);
    EXPECT_EQ(Index.IndexedCount, 3);

    // Renamed in place: the entry is replaced and the sorted list follows.
    alpha.Text = u"Beta";
    // The index does not notice a direct change of Text. Without this mark the rebuild could keep
    // the old name.
    Index.MarkStale();
    Index.RebuildFieldIndex();
    EXPECT_EQ(Names(*Index.BookmarkNames), (std::vector<std::string>{"Zeta", "Beta"}));
    EXPECT_EQ(Names(*Index.SortedBookmarkNames), (std::vector<std::string>{"Beta", "Zeta"}));
    EXPECT_EQ(Index.FindBookmark(u"alpha"), nullptr);
    EXPECT_EQ(Index.FindBookmark(u"beta"), &alpha);

    // Removed from the text: gone from every list of the index; the
    // document still holds them, after the fields in the text.
    Refill(0, {Start(hidden), End(hidden), Txt(u"one"), Start(zeta), End(zeta), EndMark()});
    Index.MarkStale();
    EXPECT_EQ(Index.FindBookmark(u"Beta"), nullptr);
    EXPECT_EQ(Names(*Index.SortedBookmarkNames), (std::vector<std::string>{"Zeta"}));
    // IndexedCount divides the list: the entries below it were met in the text, those from it on
    // are only held by the document. Code that searches by position must stop at this count.
    EXPECT_EQ(Index.IndexedCount, 2);
    ASSERT_EQ(Doc.Fields.Count, 3);
    EXPECT_EQ(Doc.Fields.Item(0), &hidden);
    EXPECT_EQ(Doc.Fields.Item(1), &zeta);
    EXPECT_EQ(Doc.Fields.Item(2), &alpha);
    // Its range from before is no longer looked at.
    EXPECT_EQ(Index.FindFieldOfClassAt(Pos(0, 7), kFieldBookmark), nullptr);
}

TEST_F(FieldIndexTest, ARestrictedRebuildOnlyMovesRanges) {
    TField& first = Add(kFieldBookmark, 0, u"first");
    TField& second = Add(kFieldInstruction, kFieldTypePage);
    Par({Start(first), Txt(u"ab"), End(first), EndMark()});
    Par({Txt(u"c"), Start(second), Txt(u"1"), End(second), EndMark()});
    Index.RebuildFieldIndex();

    // Text grows in front of the field of paragraph 1 and a bookmark is
    // renamed; only paragraph 1 is rescanned.
    Refill(1, {Txt(u"cccc"), Start(second), Txt(u"10"), End(second), EndMark()});
    first.Text = u"renamed";
    Index.MarkStale();
    // Both bounds are paragraph numbers and both are included, so paragraph 0 with the renamed
    // bookmark is not read.
    Index.Restrict(1, 1);
    Index.RebuildFieldIndex();
    // Lifted straight after the rebuild; left in place it would also limit the full scan that the
    // look-up below depends on.
    Index.ClearRestriction();
    // The four characters in front take the start from 1 to 4, and the two characters inside put
    // the end at 6.
    EXPECT_TRUE(SameRange(second.Range, Range(1, 4, 1, 6)));
    // The old name shows that a restricted rebuild leaves the name lists alone. That is why the
    // index stays stale afterwards.
    EXPECT_EQ(Names(*Index.BookmarkNames), (std::vector<std::string>{"first"}));
    // The next look-up scans everything again.
    EXPECT_TRUE(Index.IsStale());
    EXPECT_EQ(Index.FindBookmark(u"renamed"), &first);

    // A restricted rebuild that meets a field the index does not know scans
    // the whole document instead.
    TField& added = Add(kFieldInstruction, kFieldTypeDate);
    Refill(1, {Txt(u"c"), Start(added), Txt(u"d"), End(added), EndMark()});
    Index.MarkStale();
    // From paragraph 1 to the end of the document, still without paragraph 0.
    Index.Restrict(1, TFieldIndex::kToTheEnd);
    Index.RebuildFieldIndex();
    Index.ClearRestriction();
    // Unlike after the restricted rebuild above, the index is fresh, as the whole text was read.
    // The second field has lost its markers and moves behind the two indexed ones.
    EXPECT_FALSE(Index.IsStale());
    ASSERT_EQ(Index.IndexedCount, 2);
    EXPECT_EQ(Doc.Fields.Item(1), &added);
    EXPECT_EQ(Doc.Fields.Item(2), &second);
    EXPECT_TRUE(SameRange(added.Range, Range(1, 1, 1, 2)));
}

TEST_F(FieldIndexTest, LockedRanges) {
    TField& a = Add(kFieldLocked);
    TField& b = Add(kFieldLocked);
    TField& c = Add(kFieldLocked);
    Par({Start(a), Txt(u"abc"), Start(b), Txt(u"de"), End(a), Txt(u"f"), End(b), Txt(u"g"), Start(c), Txt(u"h"), End(c),
         EndMark()});
    Index.RebuildFieldIndex();
    ASSERT_EQ(Index.LockedFields.Count, 3);
    ASSERT_EQ(Index.LockedRanges.Count(), 3);
    // Entry 1 is b: it starts behind "abc" at 3 and ends behind "f" at 6. These ranges stay as the
    // text has them, one for each locked field, even where they overlap.
    EXPECT_TRUE(SameRange(*Index.LockedRanges.GetRange(1), Range(0, 3, 0, 6)));
    // The normalized list joins a (0 to 5) and b (3 to 6) into 0 to 6. The unlocked "g" at 6 keeps
    // c apart.
    ASSERT_EQ(Index.NormalizedLockedRanges.Count(), 2);
    EXPECT_TRUE(SameRange(*Index.NormalizedLockedRanges.GetRange(0), Range(0, 0, 0, 6)));
    EXPECT_TRUE(SameRange(*Index.NormalizedLockedRanges.GetRange(1), Range(0, 7, 0, 8)));
}

TEST_F(FieldIndexTest, DamagedTextRaisesAndLeavesNothingBehind) {
    TField& kept = Add(kFieldInstruction, kFieldTypePage);
    auto gone = std::make_unique<TField>(kFieldBookmark, 0);
    Par({Start(kept), Txt(u"1"), End(kept), EndMark()});
    Par({Txt(u"x"), EndMark()});
    Index.RebuildFieldIndex();
    ASSERT_EQ(Index.IndexedCount, 1);

    // Read before the field is freed; the marker written below then names an object that no longer
    // exists.
    const THandle handle = gone->Handle;
    gone.reset();
    Refill(1, {Txt(u"x"), Esc(kEscFieldStart, handle), Txt(u"y"), EndMark()});
    Index.MarkStale();
    EXPECT_THROW(Index.RebuildFieldIndex(), EDamagedParagraph);
    // A failed scan leaves the index stale and empty, not half filled: the one field indexed
    // before is no longer counted, so no look-up can use its old range. The document still holds
    // it.
    EXPECT_TRUE(Index.IsStale());
    EXPECT_EQ(Index.IndexedCount, 0);
    EXPECT_EQ(Doc.Fields.Count, 1);
}

TEST_F(FieldIndexTest, UnbalancedMarkers) {
    TField& open = Add(kFieldInstruction, kFieldTypePage);
    TField& twice = Add(kFieldInstruction, kFieldTypeDate);
    TField& orphanEnd = Add(kFieldInstruction, kFieldTypeTime);
    // A range that this one-paragraph document cannot give, so the check at the end shows whether
    // the scan touched it.
    orphanEnd.Range = Range(5, 5, 5, 5);
    Par({Txt(u"a"), Start(open), Txt(u"b"), Start(twice), Txt(u"c"), Start(twice), Txt(u"d"), End(twice), Txt(u"e"),
         End(orphanEnd), EndMark()});
    Index.RebuildFieldIndex();
    // Each field is listed once; a field without its end is empty.
    ASSERT_EQ(Index.IndexedCount, 2);
    EXPECT_EQ(Doc.Fields.Count, 3);
    EXPECT_TRUE(SameRange(open.Range, Range(0, 1, 0, 1)));
    // The first start, at 2, counts and the repeated one at 3 is ignored; the end marker then
    // closes the field at 4.
    EXPECT_TRUE(SameRange(twice.Range, Range(0, 2, 0, 4)));
    EXPECT_TRUE(SameRange(orphanEnd.Range, Range(5, 5, 5, 5)));
}

TEST_F(FieldIndexTest, CollectingFieldsInRanges) {
    TField& link = Add(kFieldInstruction, kFieldTypeHyperlink);
    TField& page = Add(kFieldInstruction, kFieldTypePage);
    TField& mark = Add(kFieldBookmark, 0, u"b");
    Par({Txt(u"ab"), Start(link), Txt(u"cd"), End(link), Txt(u"e"), Start(page), Txt(u"1"), End(page), EndMark()});
    Par({Start(mark), Txt(u"xyz"), End(mark), EndMark()});

    TList list;
    // Without a fragment the given range is used. It cuts into the link (2 to 4) and the bookmark
    // and covers the page field. The bookmark is collected here under any class, although
    // FindFieldAt leaves bookmarks out.
    Index.CollectFieldsInRanges(nullptr, Range(0, 3, 1, 1), list, kAnyFieldKind, kAnyFieldClass);
    ASSERT_EQ(list.Count, 3);
    // Touching is not meeting; nothing is added twice.
    list.SetCount(0);
    TCompoundFragment selection;
    selection.SetRange(0, 0, 0, 2);
    // This piece begins where the link ends and stops where the page field starts, at 5, while the
    // first piece stops at the link's start. Only the third piece, 3 to 4, really overlaps a
    // field.
    selection.Add(Range(0, 4, 0, 5));
    selection.Add(Range(0, 3, 0, 4));
    // With a fragment given, its pieces count and the range argument may be empty.
    Index.CollectFieldsInRanges(&selection, TDocRange{}, list, kAnyFieldKind, kAnyFieldClass);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(list.ItemAs<TField>(0), &link);
    list.SetCount(0);
    // The range covers all three fields; kind and class must both match, which leaves the page
    // field.
    Index.CollectFieldsInRanges(nullptr, Range(0, 0, 1, 4), list, kFieldTypePage, kFieldInstruction);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(list.ItemAs<TField>(0), &page);
}

TEST_F(FieldIndexTest, FieldsAtTheSelection) {
    TField& link = Add(kFieldInstruction, kFieldTypeHyperlink);
    TField& toc = Add(kFieldInstruction, kFieldTypeToc);
    TField& mark1 = Add(kFieldNoteMark);
    TField& mark2 = Add(kFieldNoteMark);
    TField& note1 = Add(kFieldNoteText);
    TField& note2 = Add(kFieldNoteText);
    // Mark and note text point at each other, so the collection can go from either one to the
    // other.
    mark1.Linked = &note1;
    note1.Linked = &mark1;
    mark2.Linked = &note2;
    note2.Linked = &mark2;
    // The note texts stand in the opposite order of their marks.
    Par({Start(toc), Txt(u"Heading"), End(toc), EndMark()}).Format.OutlineLevel = 0;
    Par({Txt(u"see "), Start(link), Txt(u"here"), End(link), Start(mark1), Txt(u"1"), End(mark1), Txt(u" and"),
         Start(mark2), Txt(u"2"), End(mark2), EndMark()});
    Par({Start(note2), Txt(u"second"), End(note2), EndMark()});
    Par({Start(note1), Txt(u"first"), End(note1), EndMark()});

    TCompoundFragment selection;
    // From inside the heading to the end of paragraph 1's text: the link covers 4 to 8 there, the
    // first mark 8 to 9 and the second 13 to 14.
    selection.SetRange(0, 2, 1, 14);
    Index.CollectSelectionFields(kFieldTypeHyperlink, &selection, TDocPos{});
    const TSelectionFields& s = Index.Selection;
    ASSERT_EQ(s.Hyperlinks.Count, 1);
    EXPECT_EQ(s.Kind.Count, 1);
    // The selection holds only the marks; the notes are reached through Linked.
    EXPECT_EQ(s.Footnotes.Count, 2);
    ASSERT_EQ(s.Headings.Count, 1);
    EXPECT_EQ(s.Headings.Get<int32_t>(0), 0);
    ASSERT_EQ(s.Tocs.Count, 1);
    EXPECT_TRUE(Doc.State(kStateSelectionFieldsValid));

    // Note texts go in the order of their marks.
    selection.SetRange(2, 0, 3, 2);
    // A particular kind is collected afresh even though the cache is still valid from the call
    // above.
    Index.CollectSelectionFields(kFieldTypeHyperlink, &selection, TDocPos{});
    ASSERT_EQ(s.Footnotes.Count, 2);
    EXPECT_EQ(s.Footnotes.ItemAs<TField>(0), &note1);
    EXPECT_EQ(s.Footnotes.ItemAs<TField>(1), &note2);
    ASSERT_EQ(s.Notes.Count, 2);
    EXPECT_EQ(s.Notes.ItemAs<TField>(0), &note1);
    EXPECT_EQ(s.Headings.Count, 0);

    // Kind 255 with a valid cache changes nothing.
    TCompoundFragment caret;
    // The caret is in the heading, where no note is, yet the two notes stay. With a valid cache
    // the arguments are not looked at, so whoever moves the selection has to clear the flag.
    Index.CollectSelectionFields(kAnyFieldKind, &caret, Pos(0, 3));
    EXPECT_EQ(s.Footnotes.Count, 2);

    // At the caret: right after the hyperlink, which counts once nothing is
    // found inside it, on a note's reference mark.
    Doc.StateFlags[kStateSelectionFieldsValid] = 0;
    // Position 8 is the end of the link and the start of the first mark. The plain test finds no
    // link there and the inclusive one does; the inclusive flag is off again afterwards, as
    // checked below.
    Index.CollectSelectionFields(kAnyFieldKind, &caret, Pos(1, 8));
    EXPECT_EQ(s.Hyperlinks.Count, 1);
    ASSERT_EQ(s.Footnotes.Count, 1);
    EXPECT_EQ(s.Footnotes.ItemAs<TField>(0), &note1);
    EXPECT_FALSE(Doc.State(kStateInclusiveFieldHit));
    // In a note's text: that note.
    Index.CollectSelectionFields(kFieldTypePage, &caret, Pos(2, 3));
    ASSERT_EQ(s.Footnotes.Count, 1);
    EXPECT_EQ(s.Footnotes.ItemAs<TField>(0), &note2);
    EXPECT_EQ(s.Kind.Count, 0);
    EXPECT_EQ(s.Hyperlinks.Count, 0);
    // In a heading.
    Index.CollectSelectionFields(kFieldTypePage, &caret, Pos(0, 3));
    EXPECT_EQ(s.Footnotes.Count, 0);
    EXPECT_EQ(s.Headings.Count, 1);
    EXPECT_EQ(s.Tocs.Count, 1);
}

TEST_F(FieldIndexTest, NoteReferencesFindTheirMark) {
    TField& mark = Add(kFieldNoteMark);
    TField& bookmark = Add(kFieldBookmark, 0, u"_Ref1");
    TField& around = Add(kFieldBookmark, 0, u"_Ref2");
    TField& ref = Add(kFieldInstruction, kFieldTypeNoteRef, u"NOTEREF _ref1 \\h");
    Par({Txt(u"a"), Start(bookmark), Start(mark), Txt(u"1"), End(mark), End(bookmark), Txt(u"b"), EndMark()});
    Par({Start(around), Txt(u"xy"), End(around), Start(ref), Txt(u"1"), End(ref), EndMark()});
    // The name is taken from the field's text and matched without regard to case; the mark is then
    // looked for within that bookmark's range, here 1 to 2. The leading underscore does not hide a
    // bookmark from the search by name, as the hidden flag is not set.
    EXPECT_EQ(ref.ReferencedNoteMark(Index), &mark);
    ref.Text = u"NOTEREF _Ref2";
    // This bookmark exists but covers only "xy" and no note mark, so the answer is null just as
    // for a missing name. The changed text counts at once, without marking the index stale.
    EXPECT_EQ(ref.ReferencedNoteMark(Index), nullptr);
    ref.Text = u"NOTEREF Missing";
    EXPECT_EQ(ref.ReferencedNoteMark(Index), nullptr);
}

TEST_F(FieldIndexTest, ForgottenFieldsLeaveEveryList) {
    TField& bookmark = Add(kFieldBookmark, 0, u"bm");
    TField& locked = Add(kFieldLocked);
    Par({Start(bookmark), Start(locked), Txt(u"x"), End(locked), End(bookmark), EndMark()});
    Index.RebuildFieldIndex();
    // Forgetting takes the field out of the document's list as well as the index's lists, but does
    // not free it; the fixture still owns it.
    Index.ForgetField(&bookmark);
    Index.ForgetField(&locked);
    EXPECT_EQ(Doc.Fields.Count, 0);
    EXPECT_EQ(Index.BookmarkNames->Count, 0);
    EXPECT_EQ(Index.SortedBookmarkNames->Count, 0);
    EXPECT_EQ(Index.LockedFields.Count, 0);
    EXPECT_TRUE(Index.IsStale());
}

TEST_F(FieldIndexTest, KindSets) {
    // Kinds 0 to 95 can be held; larger and negative ones are dropped without an error. The values
    // stand on both sides of the limits, 31 and 32 around a multiple of 32 and 95 and 96 around
    // the upper end.
    const TFieldKindSet set{0, 31, 32, 95, 96, 200, -1};
    EXPECT_TRUE(set.Contains(0));
    EXPECT_TRUE(set.Contains(31));
    EXPECT_TRUE(set.Contains(32));
    EXPECT_TRUE(set.Contains(95));
    EXPECT_FALSE(set.Contains(96));
    // As a byte, -1 would be 255, so this also shows that the negative entry was not wrapped into
    // the set.
    EXPECT_FALSE(set.Contains(255));
    EXPECT_FALSE(set.Contains(1));
}

// The slot log against a list kept by hand: slots noted at random moments
// and read after random runs of insertions and deletions land where the
// list holds their items (or at -1 when they went), across runs of every
// length and after a restart.
TEST(FieldSlotLog, SlotsFollowInsertionsAndDeletionsAcrossEveryRunLength) {
    // The fixed start makes each run go through the same steps, so a failure can be repeated.
    uint64_t state = 12345;
    const auto next = [&state](uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. The bound must not be 0.
        return uint32_t(state >> 33) % bound;
    };
    TFieldIndex::TSlotLog log;
    std::vector<int32_t> list;  // item ids in slot order
    int32_t nextId = 0;
    for (int32_t i = 0; i < 64; ++i) list.push_back(nextId++);
    // What a holder of a slot would remember: where the item was and the log's stamp at that
    // moment. The id is there only to find the item in the plain list.
    struct TNoted {
        int32_t Id;
        int32_t Slot;
        uint32_t Stamp;
    };
    std::vector<TNoted> noted;
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t step = 0; step < 700; ++step) {
            if (next(4) == 0) {
                const int32_t at = int32_t(next(uint32_t(list.size())));
                // Noted before this step's change, so that change already counts among those to be
                // applied to the slot.
                noted.push_back({list[size_t(at)], at, log.Now()});
            }
            // Below 8 items the step always inserts, and a deletion takes two at most, so the list
            // never has fewer than 6 and next() never gets a bound of 0.
            if (list.size() < 8 || next(2) == 0) {
                // One more than the last index, so that insertions behind the last item occur too.
                const int32_t at = int32_t(next(uint32_t(list.size()) + 1));
                const int32_t k = 1 + int32_t(next(3));
                for (int32_t j = 0; j < k; ++j) list.insert(list.begin() + at, nextId++);
                // A positive count stands for items put in before the slot, a negative one for
                // items taken out from the slot on. The log has to hear of each change in the
                // order it was made.
                log.Add(at, k);
            } else {
                const int32_t at = int32_t(next(uint32_t(list.size())));
                // Cut to what is left behind the slot: at the last item only one can go.
                const int32_t k = std::min<int32_t>(1 + int32_t(next(2)), int32_t(list.size()) - at);
                list.erase(list.begin() + at, list.begin() + at + k);
                log.Add(at, -k);
            }
            // Reading after 50 steps at a time leaves slots of very different ages, from a few
            // changes up to nearly 700, so long and short runs are both applied.
            if (step % 50 != 49) continue;
            for (const TNoted& n : noted) {
                const auto it = std::find(list.begin(), list.end(), n.Id);
                // Ids are not used twice, so an item that went stays gone and its slot must give
                // -1 even when later insertions fill that place.
                const int32_t expected = it == list.end() ? -1 : int32_t(it - list.begin());
                ASSERT_EQ(log.Apply(n.Stamp, n.Slot), expected) << "round " << round << " step " << step;
            }
        }
        // The restart drops the recorded changes, and stamps taken before it mean nothing to the
        // log any more, so the noted slots go as well. The list itself carries on into the second
        // round.
        log.Restart();
        noted.clear();
        EXPECT_EQ(log.Count(), 0u);
    }
}

}  // namespace
}  // namespace vlx
