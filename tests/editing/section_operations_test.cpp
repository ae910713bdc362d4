// Section format blocks of a range, break kinds, "Same as Previous" of the
// header being edited, and the header and footer styles.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "editing/section_operations.h"
#include "foundation/tab_tables.h"
#include "graphics/style_sheets.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Two sections: one column, then two equal columns with a header of its
// own in the first (odd pages) slot of the first section only.
const char* const kTwoSections =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "\\sectd{\\header Top {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}one\\par\\sect"
        "\\sectd\\sbknone\\cols2\\colsx600 two\\par}";

// A document read from RTF, attached to a window and laid out to its end, ready for commands. Doc
// has to be declared before Window, which is built from it; on destruction Window goes first.
struct TSectDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TSectDoc(const std::string& rtf = kTwoSections) {
        // A constructor cannot use the ASSERT macros, because they return from the function; a
        // failed read is therefore recorded and the set-up goes on.
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    // Runs before the members are destroyed, so Doc never points at a dead Window.
    ~TSectDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    TSection& Sect(int32_t i) { return *Doc.Sections.Item(i); }

    // Runs the command; undo gives back the dump from before, redo the dump
    // after, and the document saved as RTF reads back the same.
    void PerformAndCheck(const std::function<void()>& perform, bool rtfHoldsIt = true) {
        const std::string before = Dump();
        const int32_t ops = Doc.Operations.Count;
        perform();
        // Exactly one undo step per command. A failure here leaves only this method; the calling
        // test goes on.
        ASSERT_EQ(Doc.Operations.Count, ops + 1);
        // The dump is taken from a laid out document, both here and after redo, so that the two
        // can be compared.
        Doc.PaginateToEnd();
        const std::string after = Dump();
        Doc.Undo(false);
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        Doc.PaginateToEnd();
        EXPECT_EQ(Dump(), after);
        // Callers pass false where RTF cannot express the result or stores it in another order.
        if (!rtfHoldsIt) return;
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(Doc)), 0);
        reopened.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(Doc, kDumpRtfRoundTrip));
    }
};

// A request that changes nothing by itself. Tests start from it and set just the fields they are
// about, so whatever else changes is an error of the command.
TSectionFormat KeepAll() {
    TSectionFormat f;
    f.BreakKind = kKeepBreakKind;
    f.ColumnCount = kKeepSectionValue;
    f.EqualColumns = kKeepSectionValue;
    f.ColumnLine = kKeepSectionValue;
    return f;
}

TDocRange WholeMain(TDoc& doc) { return MainTextRange(doc); }

// ---- section format blocks ----

struct TApplyCase {
    const char* Name;
    int32_t Columns;  // kKeepSectionValue keeps each section's block
    int32_t Equal;
    int32_t Line;
    int32_t Break;
    // RTF gives one column no custom width and no line between columns.
    bool RtfHoldsIt;
    // Expected per section: columns, equal, line, break.
    int32_t Want[2][4];
};

// The value -1 for equal columns is settled per section: the one-column section becomes custom
// (0), the section with two equal columns stays equal (1). The last case keeps the setting, so
// there the single column still says 1.
TEST(ApplySectionFormat, GivesEverySectionOfTheRangeItsBlock) {
    // The first section ends in a continuous break, the second (the last)
    // has kind 1.
    const TApplyCase cases[] = {
            {"three equal columns, kinds kept",
             3,
             1,
             kKeepSectionValue,
             kKeepBreakKind,
             true,
             {{3, 1, 0, 0}, {3, 1, 0, 1}}},
            {"custom unless several equal",
             kKeepSectionValue,
             -1,
             kKeepSectionValue,
             kKeepBreakKind,
             false,
             {{1, 0, 0, 0}, {2, 1, 0, 1}}},
            {"custom widths",
             kKeepSectionValue,
             0,
             kKeepSectionValue,
             kKeepBreakKind,
             false,
             {{1, 0, 0, 0}, {2, 0, 0, 1}}},
            {"break kinds and lines", kKeepSectionValue, kKeepSectionValue, 1, 2, false, {{1, 1, 1, 2}, {2, 1, 1, 2}}},
    };
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSectDoc d;
        ASSERT_EQ(d.Doc.Sections.Count, 2);
        // A copy, not a reference, because the command changes the section's own format.
        const TSectionFormat own1 = d.Sect(1).Format;
        TSectionFormat values = KeepAll();
        values.ColumnCount = c.Columns;
        values.EqualColumns = c.Equal;
        values.ColumnLine = c.Line;
        values.BreakKind = c.Break;
        // The command receives the addresses of this range and of the values as integers, so both
        // must live until it returns.
        const TDocRange all = WholeMain(d.Doc);
        d.PerformAndCheck(
                [&] {
                    d.Doc.PerformCmdArgs(kCmdApplySectionFormat, reinterpret_cast<intptr_t>(&all),
                                         reinterpret_cast<intptr_t>(&values), 0);
                },
                c.RtfHoldsIt);
        // The check above ends with a redo, so the command's operation is again the last one.
        EXPECT_EQ(d.Doc.Operations.Last()->Kind, kUndoFormatSections);
        for (int32_t s = 0; s < 2; ++s) {
            const TSectionFormat& f = d.Sect(s).Format;
            EXPECT_EQ(f.ColumnCount, c.Want[s][0]) << s;
            EXPECT_EQ(f.EqualColumns, c.Want[s][1]) << s;
            EXPECT_EQ(f.ColumnLine, c.Want[s][2]) << s;
            EXPECT_EQ(f.BreakByte(), c.Want[s][3]) << s;
        }
        // Where the column count is kept, the gap must survive too, even when the widths turn
        // custom.
        if (c.Columns == kKeepSectionValue) {
            EXPECT_EQ(d.Sect(1).Format.ColumnGap, own1.ColumnGap);
        }
    }
}

// Turning equal columns into custom ones must not move any text: the stored widths begin as the
// ones computed before.
TEST(ApplySectionFormat, ColumnsTurningCustomStartFromTheirEqualWidths) {
    TSectDoc d;
    TSection& two = d.Sect(1);
    TColumnBounds b0;
    TColumnBounds b1;
    GetColumnBounds(two.Format, two.PageParams, 0, b0);
    GetColumnBounds(two.Format, two.PageParams, 1, b1);
    // Guards against comparing zeros with zeros further down.
    ASSERT_GT(b0.Width, 0);
    TSectionFormat values = KeepAll();
    values.EqualColumns = 0;
    const TDocRange all = WholeMain(d.Doc);
    d.Doc.PerformCmdArgs(kCmdApplySectionFormat, reinterpret_cast<intptr_t>(&all), reinterpret_cast<intptr_t>(&values),
                         0);
    // Needed before the comparison: columns left equal would have the same bounds and pass it
    // without any conversion.
    ASSERT_EQ(two.Format.EqualColumns, 0);
    TColumnBounds c0;
    TColumnBounds c1;
    GetColumnBounds(two.Format, two.PageParams, 0, c0);
    GetColumnBounds(two.Format, two.PageParams, 1, c1);
    EXPECT_EQ(c0.X, b0.X);
    EXPECT_EQ(c0.Width, b0.Width);
    EXPECT_EQ(c1.X, b1.X);
    EXPECT_EQ(c1.Width, b1.Width);
    // The one-column section's column is the whole text width.
    EXPECT_EQ(d.Sect(0).Format.Columns[0].Width, d.Sect(0).PageParams[kTextWidth]);
}

TEST(ApplySectionFormat, TheCaretsSectionAloneWithoutARange) {
    TSectDoc d;
    // With no range argument and nothing selected, only the caret is left to tell which section is
    // meant.
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{d.Sect(1).FirstPar, 0, 0, 0};
    TSectionFormat values = KeepAll();
    values.ColumnLine = 1;
    d.Doc.PerformCmdArgs(kCmdApplySectionFormat, 0, reinterpret_cast<intptr_t>(&values), 0);
    EXPECT_EQ(d.Sect(0).Format.ColumnLine, 0);
    EXPECT_EQ(d.Sect(1).Format.ColumnLine, 1);
}

TEST(ApplySectionFormat, RefusesBadRequestsBeforeAnyChange) {
    TSectDoc d;
    const std::string before = d.Dump();
    const TDocRange all = WholeMain(d.Doc);
    // The end lies five paragraphs past the paragraph count, so the range cannot be resolved.
    const TDocRange outside{TDocPos{0, 0, 0, 0}, TDocPos{d.Doc.Pars.Count + 5, 0, 0, 0}};
    struct TBad {
        int32_t Columns, Equal, Break;
        const TDocRange* Range;
    };
    // Each row has one bad value among good ones. A count of -1 is refused although -1 is a valid
    // setting for equal columns, so the two fields need separate checks.
    const TBad bad[] = {{0, 1, kKeepBreakKind, &all},
                        {100, 1, kKeepBreakKind, &all},
                        {-1, 1, kKeepBreakKind, &all},
                        {2, 7, kKeepBreakKind, &all},
                        {2, 1, 9, &all},
                        {2, 1, kKeepBreakKind, &outside}};
    for (const TBad& b : bad) {
        TSectionFormat values = KeepAll();
        values.ColumnCount = b.Columns;
        values.EqualColumns = b.Equal;
        values.BreakKind = b.Break;
        EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdApplySectionFormat, reinterpret_cast<intptr_t>(b.Range),
                                          reinterpret_cast<intptr_t>(&values), 0),
                     EEditRefused)
                << b.Columns << " " << b.Equal << " " << b.Break;
    }
    // A missing range is allowed and means the caret's section; here it is the missing values that
    // get the request refused.
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdApplySectionFormat, 0, 0, 0), EEditRefused);
    // One comparison after all the requests is enough: a change made by any of them before its
    // refusal would still show.
    EXPECT_EQ(d.Dump(), before);
}

TEST(ApplySectionFormat, ARequestThatChangesNothingRecordsNothing) {
    TSectDoc d;
    const int32_t ops = d.Doc.Operations.Count;
    const TSectionFormat values = KeepAll();
    d.Doc.PerformCmdArgs(kCmdApplySectionFormat, 0, reinterpret_cast<intptr_t>(&values), 0);
    // Sets the break kind the section already has. Such a command must not add an undo step that
    // would seem to do nothing.
    d.Doc.PerformCmdValue(kCmdChangeSectionBreak, d.Sect(0).LastPar, d.Sect(0).Format.BreakByte());
    EXPECT_EQ(d.Doc.Operations.Count, ops);
}

// ---- "Same as Previous" ----

// Edits the odd-page header of the second section's page.
void EditSecondSectionHeader(TSectDoc& d) {
    // Finds the first page that belongs to the second section. It stays -1 when that section
    // starts on a page of the first one and has no other.
    int32_t page = -1;
    for (int32_t p = 0; p < d.Doc.PageCount() && page < 0; ++p)
        if (d.Doc.PageAt(p)->Section == &d.Sect(1)) page = p;
    // Failing here returns from this helper only, with no header set for editing.
    ASSERT_GE(page, 0);
    d.Doc.HeaderFooterPage = page;
    // The second section has no header of its own and shows the first one's, so that block is the
    // one being edited on its page.
    d.Doc.HeaderFooterText = d.Sect(0).HeaderFooter[kHeaderOdd];
    ASSERT_NE(d.Doc.HeaderFooterText, nullptr);
    d.Doc.Caret = d.Doc.FieldRange(*d.Doc.HeaderFooterText).Start;
}

std::u16string BlockText(TDoc& doc, const TField& block) {
    const TDocRange& r = doc.FieldRange(block);
    return RangeTextMulti(doc, r, 0);
}

TEST(SameAsPrevious, UnlinkingCopiesThePreviousHeaderAndLinkingDeletesTheCopy) {
    // The second section starts a page of its own here.
    std::string rtf = kTwoSections;
    // Both control words are 8 characters long. With the continuous break the second section might
    // own no page, and the helper would find none.
    rtf.replace(rtf.find("\\sbknone"), 8, "\\sbkpage");
    TSectDoc d(rtf);
    EditSecondSectionHeader(d);
    TField* previous = d.Doc.HeaderFooterText;
    EXPECT_TRUE(IsCommandChecked(d.Doc, kUiCmdSameAsPrevious));
    // Taken before the command, as the text the copy must have.
    const std::u16string text = BlockText(d.Doc, *previous);
    ASSERT_NE(text.find(u"Top"), std::u16string::npos);

    // RTF keeps headers in section order, not in the order of the story:
    // the reopened document is checked by its headers' texts instead.
    d.PerformAndCheck([&] { d.Doc.PerformCmd(kCmdToggleSameAsPrevious); }, false);
    EXPECT_EQ(d.Doc.Operations.Last()->Kind, kUndoSameAsPrevious);
    // Read from the section only now, because the check has undone and redone the command since it
    // first made the copy.
    TField* own = d.Sect(1).HeaderFooter[kHeaderOdd];
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, previous);
    // The first section keeps its block untouched, while editing moves on to the copy.
    EXPECT_EQ(d.Sect(0).HeaderFooter[kHeaderOdd], previous);
    EXPECT_EQ(d.Doc.HeaderFooterText, own);
    EXPECT_EQ(BlockText(d.Doc, *own), text);
    EXPECT_FALSE(IsCommandChecked(d.Doc, kUiCmdSameAsPrevious));
    {
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(d.Doc)), 0);
        ASSERT_EQ(reopened.Sections.Count, 2);
        // Both sections must come back with a header of their own, which shows that the unlinked
        // copy was written to the file.
        for (int32_t s = 0; s < 2; ++s) {
            const TField* block = reopened.Sections.Item(s)->HeaderFooter[kHeaderOdd];
            ASSERT_NE(block, nullptr) << s;
            EXPECT_EQ(BlockText(reopened, *block), text) << s;
        }
    }

    // Linking again: the copy goes and the previous header shows.
    const int32_t storyPars = d.Doc.StoryParCounts[kStoryHeaderFooter];
    d.Doc.PerformCmd(kCmdToggleSameAsPrevious);
    EXPECT_EQ(d.Sect(1).HeaderFooter[kHeaderOdd], nullptr);
    EXPECT_EQ(d.Doc.HeaderFooterText, previous);
    // Fewer paragraphs in the header story prove that the copy was deleted and not merely detached
    // from the section.
    EXPECT_LT(d.Doc.StoryParCounts[kStoryHeaderFooter], storyPars);
    // Edited on the second section's page, its page number is that page's.
    EXPECT_EQ(BlockText(d.Doc, *previous), u"Top 2\r\n");
    EXPECT_TRUE(IsCommandChecked(d.Doc, kUiCmdSameAsPrevious));
}

TEST(SameAsPrevious, RefusedWithoutAHeaderBeingEdited) {
    TSectDoc d;
    d.Doc.HeaderFooterText = nullptr;
    // The command works on the header being edited; without one it refuses, and the check mark has
    // to be off rather than fail.
    EXPECT_THROW(d.Doc.PerformCmd(kCmdToggleSameAsPrevious), EEditRefused);
    EXPECT_FALSE(IsCommandChecked(d.Doc, kUiCmdSameAsPrevious));
}

// ---- header and footer references and styles ----

TEST(SectionHeaderRefs, RefusesFieldsThatAreNoHeaderBlocks) {
    TSectDoc d;
    TField* refs[kHeaderFooterSlots] = {};
    // Two sections may refer to the same block: the first section's header is accepted for the
    // second.
    refs[kHeaderOdd] = d.Sect(0).HeaderFooter[kHeaderOdd];
    test::InOperation(d.Doc, [&] { SetSectionHeaderRefs(d.Doc, d.Sect(1), refs); });
    EXPECT_EQ(d.Sect(1).HeaderFooter[kHeaderOdd], refs[kHeaderOdd]);
    // The kind is right, but the field stands on the stack and belongs to no document, so testing
    // the kind alone would let it through.
    TField stray(kFieldHeaderFooter, 0);
    refs[kFooterOdd] = &stray;
    EXPECT_THROW(SetSectionHeaderRefs(d.Doc, d.Sect(1), refs), EEditRefused);
}

TEST(HeaderFooterStyles, ImportedWithTabsAtTheMiddleAndEndOfTheText) {
    TSectDoc d;
    // The style must be missing at first. A present one would be left as it is, and the tabs below
    // would not come from the import.
    ASSERT_LT(d.Doc.Styles.IndexOfBuiltIn(31), 0);
    test::InOperation(d.Doc, [&] { ImportHeaderFooterStyles(d.Doc); });
    const int32_t width = d.Doc.FirstSection()->PageParams[kTextWidth];
    for (const char16_t* name : {u"Header", u"Footer"}) {
        const int32_t at = d.Doc.Styles.IndexOfName(name);
        ASSERT_GE(at, 0);
        // A style holds only a reference to its tab table; the stops are found through the shared
        // manager.
        const TTabTable* tabs = TabManager().Table(d.Doc.Styles.Style(at)->ParFormat.TabTable);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->Count, 2);
        // Position and alignment are packed into one 32-bit value, so each is taken out by its own
        // function. The centred stop lies at half the text width, the right-aligned one at its
        // end.
        EXPECT_EQ(TabStopPosition(tabs->Get<uint32_t>(0)), width / 2);
        EXPECT_EQ(TabStopAlignment(tabs->Get<uint32_t>(0)), kTabCentre);
        EXPECT_EQ(TabStopPosition(tabs->Get<uint32_t>(1)), width);
        EXPECT_EQ(TabStopAlignment(tabs->Get<uint32_t>(1)), kTabRight);
    }
    // Present styles stay as they are.
    const std::string after = d.Dump();
    // A second import finds both styles, and the equal dumps show that it neither adds nor resets
    // them.
    test::InOperation(d.Doc, [&] { ImportHeaderFooterStyles(d.Doc); });
    EXPECT_EQ(d.Dump(), after);
}

}  // namespace
}  // namespace vlx
