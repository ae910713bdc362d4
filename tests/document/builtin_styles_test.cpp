/*
 * Tests styles, heading levels, locked ranges and paragraph groups on whole documents. The style
 * and lock tests read a small RTF text into TRtfDoc, run an operation or command, and compare
 * dumps of the document around the change and its undo and redo. The group tests build paragraphs
 * by hand in TGroupDoc, or take the document of the undo tests, and ask which neighbours belong
 * together. Offsets count from 0 and the end of a range is exclusive. The field index has to be
 * rebuilt before its locked fields or ranges are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/style_commands.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

using test::Bytes;
using test::InOperation;

// A document read from RTF, with a window so that its commands are recorded.
struct TRtfDoc {
    TDoc Doc;
    // Built on Doc, so it must stay declared below it: members are constructed in this order and
    // destroyed in reverse.
    TDocFormBase Window{Doc};
    explicit TRtfDoc(const std::string& rtf) {
        // The ASSERT macros do not compile in a constructor, so a failed read is reported here and
        // the test still goes on.
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    // Window is destroyed before Doc, so the pointer is cleared first; otherwise Doc would be torn
    // down with Form pointing at a dead object.
    ~TRtfDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    int32_t Style(std::u16string_view name) const { return Doc.Styles.IndexOfName(name); }
    // Stops at Length - 1 to leave out the paragraph's end mark: "second line" has 11 characters
    // and Length 12, so the range is 0..11.
    std::u16string Text(int32_t par) const {
        TDocRange r;
        MakeDocRange(par, 0, par, Doc.Par(par)->Length - 1, r);
        return RangeTextMulti(Doc, r, 0);
    }
    // Writes the ranges straight into the selection and leaves the caret alone, so a test that
    // depends on the caret sets it separately.
    void Select(std::initializer_list<TDocRange> ranges) {
        Doc.Selection->SetCount(0);
        for (const TDocRange& r : ranges) Doc.Selection->Add(r);
    }
    // Rebuilds the index first, because edits, undo and redo change the fields. Callers rely on
    // this too: they read FieldIndex() right after calling it.
    int32_t LockedCount() {
        Doc.RebuildFieldIndex();
        return Doc.FieldIndex().LockedFields.Count;
    }
    // Data of 0 means the current selection is locked. With a pointer to a list of fields, the
    // same command unlocks those fields instead.
    void Lock() { Doc.PerformCmdData(kCmdLockSelection, 0); }
};

// A range inside one paragraph: Range(0, 6, 10) on "alpha beta gamma" is "beta", offsets 6 to 9.
TDocRange Range(int32_t par, int32_t from, int32_t to) {
    TDocRange r;
    MakeDocRange(par, from, par, to, r);
    return r;
}

// A sheet of Normal, one built-in heading and two families of numbered
// user styles; paragraph 0 in Heading 2, 1 in Chapter 2, 2 in Part 2, 3 in
// Normal.
const std::string kStyledRtf =
        "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel1 heading 2;}{\\s2\\outlinelevel1 Chapter 2;}"
        "{\\s3\\outlinelevel2 Chapter 3;}{\\s4\\outlinelevel1 Part 2;}{\\s5\\outlinelevel5 Part 3;}}"
        "\\pard\\s1\\outlinelevel1 Title\\par\\pard\\s2\\outlinelevel1 Chapter\\par"
        "\\pard\\s4\\outlinelevel1 Part\\par\\pard\\s0 Body\\par}";

TEST(BuiltInStyles, MissingBuiltInStylesAreImportedOnceAndUndone) {
    TRtfDoc d(kStyledRtf);
    TDoc& doc = d.Doc;
    // The sheet must lack this style at the start, or the loop below would import nothing for it.
    ASSERT_LT(doc.Styles.IndexOfBuiltIn(kStyleHeading1), 0);
    // A style already in the sheet is simply looked up, so this call needs no operation around it.
    EXPECT_EQ(EnsureBuiltInStyle(doc, kStyleNormal), doc.Styles.IndexOfBuiltIn(kStyleNormal));

    const std::string before = d.Dump();
    const int32_t count = doc.Styles.Count;
    // Heading 1, Index 1, Footnote Text, Index Heading, Endnote Text.
    for (const int32_t id : {1, 10, 29, 33, 43}) {
        SCOPED_TRACE(id);
        int32_t at = -1;
        // One operation for each import, which is why five undos below bring back the old sheet.
        InOperation(doc, [&] { at = EnsureBuiltInStyle(doc, id); });
        ASSERT_GE(at, 0);
        EXPECT_EQ(doc.Styles.Style(at)->BuiltIn, id);
        EXPECT_EQ(EnsureBuiltInStyle(doc, id), at);  // present now: nothing added
    }
    // Exactly one style for each of the five ids: an import pulls no further styles into the
    // sheet.
    EXPECT_EQ(doc.Styles.Count, count + 5);
    // A definition the program does not have: nothing.
    EXPECT_EQ(EnsureBuiltInStyle(doc, 62), -1);
    EXPECT_EQ(doc.Styles.Count, count + 5);
    for (int32_t k = 0; k < 5; ++k) doc.Undo();
    EXPECT_EQ(doc.Styles.Count, count);
    EXPECT_EQ(d.Dump(), before);
}

TEST(BuiltInStyles, HeadingLevelsChooseTheMatchingStyle) {
    struct TCase {
        int32_t Par;
        // Counts from 0: level 2 leads to "Heading 3" or "Chapter 3", and 9 stands for body text.
        int32_t Level;
        const char16_t* Style;  // the paragraph's style afterwards
        int32_t Outline;        // its own outline level afterwards, -1 not checked
    };
    // The sibling is found by raising the number in the style's name, and it must also carry the
    // wanted level. Chapter 2 set to level 2 finds Chapter 3 with level 2 and takes it; Part 2
    // finds Part 3 with level 5, keeps its style and gets the level on the paragraph itself.
    const TCase cases[] = {
            {0, 0, u"Heading 1", -1},                            // imported first
            {0, 2, u"Heading 3", -1}, {1, 2, u"Chapter 3", -1},  // the sibling with that level
            {1, 4, u"Chapter 2", 4},                             // no "Chapter 5": the level alone
            {2, 2, u"Part 2", 2},                                // "Part 3" has another level
            {3, 3, u"Normal", 3},     {3, 9, u"Normal", 9},     {0, 9, u"Normal", 9},  // a heading back to body text
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Par << " to " << c.Level);
        // A new document for each case, so that a heading style imported by one case is not
        // already there for the next.
        TRtfDoc d(kStyledRtf);
        TDoc& doc = d.Doc;
        const std::string before = d.Dump();
        InOperation(doc, [&] { SetHeadingLevel(doc, c.Par, c.Par, c.Level); });
        const TStyle* style = doc.StyleAt(doc.Par(c.Par)->Format.Style);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Name, c.Style);
        if (c.Outline >= 0) {
            EXPECT_EQ(doc.Par(c.Par)->Format.OutlineLevel, c.Outline);
        }
        const std::string after = d.Dump();
        // A single undo has to take back the imported style as well as the paragraph's change,
        // since the dump must match in full.
        doc.Undo();
        EXPECT_EQ(d.Dump(), before);
        doc.Redo();
        EXPECT_EQ(d.Dump(), after);
    }
}

TEST(BuiltInStyles, HeadingLevelsRefuseBadArguments) {
    TRtfDoc d(kStyledRtf);
    TDoc& doc = d.Doc;
    const std::string before = d.Dump();
    // In turn: a level above 9, a negative level, first behind last, last beyond the document's
    // end, and a negative first paragraph.
    for (const auto& [first, last, level] :
         std::vector<std::tuple<int32_t, int32_t, int32_t>>{{0, 0, 10}, {0, 0, -1}, {2, 1, 0}, {0, 99, 0}, {-1, 0, 0}})
        EXPECT_THROW(InOperation(doc, [&] { SetHeadingLevel(doc, first, last, level); }), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
}

// In the first paragraph "alpha" is 0..5, "beta" 6..10 and "gamma" 11..16; the lock tests depend
// on these offsets.
const std::string kPlainRtf = "{\\rtf1 alpha beta gamma\\par second line\\par}";

TEST(LockedRanges, LockingTwiceAddsNoFieldAndUnlockingKeepsTheText) {
    TRtfDoc d(kPlainRtf);
    TDoc& doc = d.Doc;
    const std::string before = d.Dump();
    const std::u16string text = d.Text(0);
    d.Select({Range(0, 6, 10), Range(1, 0, 6)});
    doc.Caret = TDocPos{0, 8, 0, 0};
    d.Lock();
    ASSERT_EQ(d.LockedCount(), 2);
    EXPECT_EQ(doc.OperationAt(doc.UndoIndex)->Name(), u"lock/unlock selection");
    // Filled by the rebuild inside LockedCount above. The ranges come back with the offsets that
    // were selected, so the lock markers do not shift text positions.
    const TCompoundFragment& locked = doc.FieldIndex().LockedRanges;
    EXPECT_TRUE(SameRange(*locked.GetRange(0), Range(0, 6, 10)));
    EXPECT_TRUE(SameRange(*locked.GetRange(1), Range(1, 0, 6)));
    EXPECT_EQ(d.Text(0), text);
    EXPECT_TRUE(IsEmptyFragment(doc.Selection.get()));
    EXPECT_EQ(doc.Caret.Offset, 8);  // inside the selection: kept
    const std::string locked1 = d.Dump();

    // The same ranges again, one of them with a new one.
    const int32_t operations = doc.Operations.Count;
    // Locking what is already locked must not even record an empty operation, or the undo steps
    // below would be off by one.
    d.Select({Range(0, 6, 10)});
    d.Lock();
    EXPECT_EQ(doc.Operations.Count, operations);
    // Only "alpha" is new here; paragraph 1's range is locked already, so the count goes from 2 to
    // 3.
    d.Select({Range(0, 0, 5), Range(1, 0, 6)});
    doc.Caret = TDocPos{1, 9, 0, 0};
    d.Lock();
    EXPECT_EQ(d.LockedCount(), 3);
    EXPECT_TRUE(SameDocPos(doc.Caret, TDocPos{0, 0, 0, 0}));  // outside: the first range's start

    // Takes back the third lock: the repeated one before it left nothing to undo. The next undo
    // removes the first two locks together.
    doc.Undo();
    EXPECT_EQ(d.Dump(), locked1);
    doc.Undo();
    EXPECT_EQ(d.Dump(), before);
    doc.Redo();
    EXPECT_EQ(d.Dump(), locked1);

    // Unlocking the second range.
    TList unlock;
    // The undos and redo above changed the fields, so the pointer for the list is taken from a
    // fresh index.
    doc.RebuildFieldIndex();
    unlock.Add(doc.FieldIndex().LockedFields.Get<TField*>(1));
    doc.PerformCmdData(kCmdLockSelection, reinterpret_cast<intptr_t>(&unlock));
    EXPECT_EQ(d.LockedCount(), 1);
    EXPECT_EQ(d.Text(1), u"second line");
    doc.Undo();
    EXPECT_EQ(d.Dump(), locked1);
    doc.Redo();
    EXPECT_EQ(d.LockedCount(), 1);

    // A field that is not a locked range is refused.
    TField stranger(kFieldLocked, 0);
    TList bad;
    bad.Add(&stranger);
    const std::string now = d.Dump();
    EXPECT_THROW(doc.PerformCmdData(kCmdLockSelection, reinterpret_cast<intptr_t>(&bad)), EEditRefused);
    EXPECT_EQ(d.Dump(), now);
}

TEST(LockedRanges, ASavedDocumentKeepsItsTextWithoutTheLocks) {
    // Locks belong to the editing session: the file holds the text alone.
    TRtfDoc d(kPlainRtf);
    d.Select({Range(0, 6, 10)});
    d.Lock();
    ASSERT_EQ(d.LockedCount(), 1);
    // Writes the locked document out as RTF and reads the result into a second, independent
    // document.
    TRtfDoc reopened(SavedRtf(d.Doc));
    EXPECT_EQ(reopened.Text(0), d.Text(0));
    EXPECT_EQ(reopened.Text(1), d.Text(1));
    EXPECT_EQ(reopened.LockedCount(), 0);
}

TEST(LockedRanges, EditsInsideALockedRangeAreRefused) {
    // "alpha [beta] gamma": the locked range holds offsets 6..10.
    struct TCase {
        const char* What;
        int32_t From;
        int32_t To;  // equal: typing at From
        bool Refused;
    };
    // With the lock at 6..10, typing is refused from 6 up to but not including 10, and a deletion
    // when From < 10 and To > 6. So 9..12 is refused, while 0..6 and 10..13 only touch the range
    // and go through.
    const TCase cases[] = {
            {"typing inside", 8, 8, true},
            {"typing at the start", 6, 6, true},  // lands behind the start marker
            {"typing at the end", 10, 10, false},
            {"typing before", 2, 2, false},
            {"deleting inside", 7, 9, true},
            {"deleting across the start", 4, 7, true},
            {"deleting across the end", 9, 12, true},
            {"deleting around it", 0, 15, true},
            {"deleting up to it", 0, 6, false},
            {"deleting from its end", 10, 13, false},
            {"deleting after it", 11, 14, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRtfDoc d(kPlainRtf);
        TDoc& doc = d.Doc;
        d.Select({Range(0, 6, 10)});
        d.Lock();
        const std::string before = d.Dump();
        auto edit = [&] {
            if (c.From == c.To) {
                doc.Caret = TDocPos{0, c.From, 0, 0};
                TMemory text;
                text.AppendWideString(u"X");
                doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
            } else {
                TDocPos start{0, c.From, 0, 0};
                TDocPos end{0, c.To, 0, 0};
                // The end position goes in before the start, and both are passed as addresses, so
                // the two locals must live until the call returns.
                doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end),
                                    reinterpret_cast<intptr_t>(&start));
            }
        };
        if (c.Refused) {
            EXPECT_THROW(edit(), EEditRefused);
            EXPECT_EQ(d.Dump(), before);
        } else {
            EXPECT_NO_THROW(edit());
            EXPECT_NE(d.Dump(), before);
            // This call also refreshes the index for the next line. The text is compared rather
            // than the offsets, because an allowed edit can move the range: deleting 0..6 puts
            // "beta" at 0..4.
            EXPECT_EQ(d.LockedCount(), 1);
            EXPECT_EQ(RangeTextMulti(doc, *doc.FieldIndex().LockedRanges.GetRange(0), 0), u"beta");
        }
    }
}

// Paragraphs with borders, shading and indents given per paragraph.
struct TGroupDoc {
    // The defaults give a bordered, unshaded paragraph without indents. The cases use designated
    // initializers, which must follow the order of these members.
    struct TPara {
        int16_t Borders = 1;
        int32_t Shading = -1;
        int16_t Left = 0;
        int16_t First = 0;
        int16_t Right = 0;
        bool SectionEnd = false;
    };
    explicit TGroupDoc(const std::vector<TPara>& pars) {
        Doc.InitNewDocument();
        Doc.Pars.Clear();
        // The counts for each story must agree with the emptied paragraph list before AddPar fills
        // it again.
        for (int32_t& c : Doc.StoryParCounts) c = 0;
        for (const TPara& p : pars) {
            TPar* par = Doc.AddPar(kStoryMain);
            par->Format.Borders = p.Borders;
            par->Format.Shading = p.Shading;
            par->Format.LeftIndent = p.Left;
            par->Format.FirstIndent = p.First;
            par->Format.RightIndent = p.Right;
            par->AppendText(u"text");
            // A section break takes the place of the end mark and carries the handle of a section
            // made for it.
            if (p.SectionEnd)
                par->AppendCode(kEscSectionBreak, int32_t(Doc.NewSection(0)->Handle));
            else
                par->AppendSpecialChar(kCharParEnd);
        }
        // Done once all paragraphs are in, so that numbering and section bounds are right before
        // groups are asked for.
        Doc.RenumberParsFrom(0);
        Doc.SectionsChanged();
    }
    // first..last of each paragraph's group.
    std::vector<std::pair<int32_t, int32_t>> Groups(int32_t kind) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            int32_t first = -1;
            int32_t last = -1;
            Doc.ParGroup(i, kind, first, last);
            out.emplace_back(first, last);
        }
        return out;
    }
    TDoc Doc;
};

TEST(ParagraphGroups, NeighboursWithinThreeTwipsShareABox) {
    using P = TGroupDoc::TPara;
    using G = std::vector<std::pair<int32_t, int32_t>>;
    struct TCase {
        const char* What;
        std::vector<P> Pars;
        G Borders;
    };
    // A difference of 3 still joins and 4 does not. In the drifting case 0 and 3 join, 3 and 6
    // join, but 0 and 6 do not, so the middle paragraph reports 0..2 and the outer ones 0..1 and
    // 1..2. A first-line indent counts when it is negative, not when it is positive.
    const TCase cases[] = {
            {"left indents 2 twips apart", {P{.Left = 0}, P{.Left = 2}}, {{0, 1}, {0, 1}}},
            {"left indents 4 twips apart", {P{.Left = 0}, P{.Left = 4}}, {{0, 0}, {1, 1}}},
            {"right indents 4 twips apart", {P{.Right = 0}, P{.Right = 4}}, {{0, 0}, {1, 1}}},
            {"positive first-line indents differ", {P{.First = 0}, P{.First = 200}}, {{0, 1}, {0, 1}}},
            {"a hanging first-line indent differs", {P{.First = -200}, P{.First = 0}}, {{0, 0}, {1, 1}}},
            {"another border set", {P{}, P{.Borders = 2}, P{}}, {{0, 0}, {1, 1}, {2, 2}}},
            // Each paragraph is compared with the one asked about.
            {"drifting indents", {P{.Left = 0}, P{.Left = 3}, P{.Left = 6}}, {{0, 1}, {0, 2}, {1, 2}}},
            {"a section break", {P{}, P{.SectionEnd = true}, P{}}, {{0, 1}, {0, 1}, {2, 2}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TGroupDoc d(c.Pars);
        EXPECT_EQ(d.Groups(22), c.Borders);
    }
}

TEST(ParagraphGroups, GroupsStayInTheirSectionCellBlockAndStory) {
    // Every paragraph bordered alike: only the bounds split the groups.
    test::TUndoDoc u;
    TDoc& doc = *u.Doc;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) doc.Par(i)->Format.Borders = 1;
    const int32_t footnotes = doc.StoryFirstPar(kStoryFootnotes);
    const int32_t header = doc.StoryFirstPar(kStoryHeaderFooter);
    struct TCase {
        int32_t Par;
        int32_t First;
        int32_t Last;
    };
    // Paragraphs 7 and 8 show the tightest bounds: a cell and the row end behind it stay apart
    // although their borders are equal.
    const TCase cases[] = {
            {0, 0, 2},                              // up to the section break
            {3, 3, 6},                              // from it to the table
            {7, 7, 7},                              // the cell's own paragraphs
            {8, 8, 8},                              // a row's end
            {9, 9, 9},                              // after the table
            {footnotes, footnotes, footnotes + 1},  // the note story
            {header, header, header},               // the header's block
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Par);
        int32_t first = -1;
        int32_t last = -1;
        doc.GetBorderGroup(c.Par, first, last);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(last, c.Last);
    }
}

TEST(ParagraphGroups, ShadingGroupsSkipUnshadedNeighbours) {
    using P = TGroupDoc::TPara;
    // Paragraph 2 has no shading and separates the shaded pair from paragraph 3, although 0 and 3
    // have the same shade.
    TGroupDoc d({P{.Borders = 0, .Shading = 5}, P{.Borders = 0, .Shading = 9}, P{.Borders = 0, .Shading = -1},
                 P{.Borders = 0, .Shading = 5}});
    const auto groups = d.Groups(23);
    EXPECT_EQ(groups[0], std::make_pair(0, 1));  // shades may differ
    EXPECT_EQ(groups[1], std::make_pair(0, 1));
    EXPECT_EQ(groups[3], std::make_pair(3, 3));
    // Neither the usual -1 nor the expected 99, so the check proves that both values are written
    // for a paragraph that does not exist.
    int32_t first = 7;
    int32_t last = 7;
    d.Doc.ParGroup(99, 22, first, last);  // outside: itself
    EXPECT_EQ(first, 99);
    EXPECT_EQ(last, 99);
}

}  // namespace
}  // namespace vlx
