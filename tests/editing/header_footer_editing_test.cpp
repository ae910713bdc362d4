// Section settings by apply-to mode, header and footer editing, and page
// numbers in the headers or footers.

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
#include "editing/header_footer_editing.h"
#include "editing/section_operations.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The body holds the texts one, two, three and four as paragraphs 0 to 3. The tests address them
// by index, so a caret in paragraph 2 stands in "three".
const char* const kThreePars =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "one\\par two\\par three\\par four\\par}";

// A table of three rows between two paragraphs.
const char* const kTable =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 before\\par"
        "\\trowd\\cellx3000\\cellx6000\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx3000\\cellx6000\\intbl c\\cell d\\cell\\row"
        "\\trowd\\cellx3000\\cellx6000\\intbl e\\cell f\\cell\\row"
        "\\pard after\\par}";

// A document read from RTF with a window form attached. Doc must be declared ahead of Window,
// because Window is built on a reference to it.
struct THfDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit THfDoc(const std::string& rtf = kThreePars) {
        // A fatal ASSERT cannot be used in a constructor, so a failed read only marks the test as
        // failed and the test body still runs.
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    // Window is destroyed before Doc, since members go in reverse order of declaration. Clearing
    // the pointer first keeps Doc from holding the address of a dead form while it is destroyed.
    ~THfDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    TSection& Sect(int32_t i) { return *Doc.Sections.Item(i); }

    // Runs the change, which must record one operation of that undo kind;
    // undo gives back the dump from before, redo the dump after, and the
    // document saved as RTF reads back the same (or passes sameAfterRtf:
    // RTF gives the fields of a header in another order).
    void Check(uint8_t kind, const std::function<void()>& change,
               const std::function<void(TDoc& reopened)>& sameAfterRtf = nullptr) {
        const std::string before = Dump();
        // The count is taken before the change, so that however many edits the change makes, they
        // must end up grouped in a single operation.
        const int32_t ops = Doc.Operations.Count;
        change();
        // An ASSERT returns from Check only, not from the test that called it. The expectations
        // after a Check call still run when this one fails.
        ASSERT_EQ(Doc.Operations.Count, ops + 1);
        EXPECT_EQ(Doc.Operations.Last()->Kind, kind);
        // The "after" dump is taken from a fully paginated document. The redo below paginates
        // again before its comparison, so both dumps describe the same layout state.
        Doc.PaginateToEnd();
        const std::string after = Dump();
        Doc.Undo(false);
        // Compared without paginating first: undo alone has to bring back the whole dump from
        // before the change.
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        Doc.PaginateToEnd();
        EXPECT_EQ(Dump(), after);
        // At this point the change has been redone, so the RTF is saved from the changed document
        // and read into a second, separate one.
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(Doc)), 0);
        reopened.PaginateToEnd();
        // The callback replaces the dump comparison rather than adding to it, so a caller that
        // passes one must itself check whatever matters after reopening.
        if (sameAfterRtf)
            sameAfterRtf(reopened);
        else
            EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(Doc, kDumpRtfRoundTrip));
    }
};

// Builds a request that sets only the number of columns and their equal width. The break kind and
// the line between columns get their keep values, so that the request does not name a new value
// for them.
TSectionSettings Columns(int32_t count) {
    TSectionSettings s;
    s.Kind = kSectionColumns;
    s.Columns.BreakKind = kKeepBreakKind;
    s.Columns.ColumnCount = count;
    s.Columns.EqualColumns = 1;
    s.Columns.ColumnLine = kKeepSectionValue;
    return s;
}

// Writes straight into range 0 of the cleared selection and puts the caret at the end of the
// range, so that caret and selection agree.
void Select(TDoc& doc, const TDocRange& r) {
    doc.Selection->Clear();
    *doc.Selection->GetRange(0) = r;
    doc.Caret = r.End;
}

// ---- section settings by apply-to mode ----

TEST(FormatSections, EachModeChoosesItsSectionsAndPutsBreaksWhereNeeded) {
    struct TCase {
        const char* Name;
        int32_t Mode;
        int32_t CaretPar;  // -1: paragraphs 1..2 selected
        int32_t Sections;
        // Only the first Sections entries are compared. The rest are zero because the initializers
        // leave them out.
        int32_t Columns[3];  // per section
    };
    // From paragraph 2 forward needs one break, giving columns 1 and 2. A selection in the middle
    // needs a break on both sides, giving 1, 2, 1. With the caret at offset 1 of paragraph 0 no
    // break is expected, although the caret is not at the very start: the first paragraph is taken
    // whole.
    const TCase cases[] = {
            {"whole document", kApplyWholeDocument, 2, 1, {2}},
            {"this point forward", kApplyThisPointForward, 2, 2, {1, 2}},
            {"this point forward from the start", kApplyThisPointForward, 0, 1, {2}},
            {"selected text", kApplySelectedText, -1, 3, {1, 2, 1}},
            {"this section", kApplyThisSection, 3, 1, {2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THfDoc d;
        // Counted before the change, because Check leaves the document in its redone, changed
        // state.
        const int32_t pars = d.Doc.Pars.Count;
        if (c.CaretPar >= 0) {
            d.Doc.Selection->Clear();
            d.Doc.Caret = TDocPos{c.CaretPar, 1, 0, 0};
        } else {
            // Starts after the "t" of "two" and ends after the "th" of "three", so both ends lie
            // inside a paragraph while the breaks have to fall between paragraphs.
            Select(d.Doc, TDocRange{{1, 1, 0, 0}, {2, 2, 0, 0}});
        }
        // With a null range the document's own caret or selection decides which sections are
        // meant.
        d.Check(kUndoFormatSections, [&] { EXPECT_TRUE(FormatSections(d.Doc, c.Mode, nullptr, Columns(2))); });
        ASSERT_EQ(d.Doc.Sections.Count, c.Sections);
        // For the selected text, three sections mean two breaks and so two more paragraphs than
        // before.
        EXPECT_EQ(d.Doc.Pars.Count, pars + c.Sections - 1);  // one paragraph per new break
        for (int32_t s = 0; s < c.Sections; ++s) EXPECT_EQ(d.Sect(s).Format.ColumnCount, c.Columns[s]) << s;
        // The selection still covers the same text.
        if (c.CaretPar < 0) {
            // The break put in ahead of the selection moves its paragraphs down by one index.
            // Comparing the text instead of the positions shows that the range moved along with
            // it.
            EXPECT_EQ(RangeTextMulti(d.Doc, *d.Doc.Selection->GetRange(0), 0), u"wo\r\nth");
        }
    }
}

TEST(FormatSections, NewPageSettingsStartANewPage) {
    THfDoc d;
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{2, 0, 0, 0};
    TSectionSettings s;
    s.Kind = kSectionPage;
    // All page parameters are cleared first, and then only the width and height are given values
    // for the new section.
    ClearPageParams(s.Page);
    s.Page[kPageWidth] = 15840;
    s.Page[kPageHeight] = 12240;
    // The undo kind follows the kind of the settings: page settings are recorded as
    // kUndoPageSettings, where columns give kUndoFormatSections.
    d.Check(kUndoPageSettings, [&] { FormatSections(d.Doc, kApplyThisPointForward, nullptr, s); });
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    // The section ahead of the caret keeps the width 12240; only the one behind it gets 15840.
    EXPECT_EQ(d.Sect(0).PageParams[kPageWidth], 12240);
    EXPECT_EQ(d.Sect(1).PageParams[kPageWidth], 15840);
    EXPECT_TRUE(d.Sect(0).Format.StartsPage());
    d.Doc.PaginateToEnd();
    // Four short paragraphs fit on one page, so the second page can only come from the new
    // section.
    EXPECT_EQ(d.Doc.PageCount(), 2);
}

TEST(FormatSections, AZoomThatFitsThePageFollowsItsNewWidth) {
    THfDoc d;
    // The zoom is worked out from the window's client size, so the document has to count as having
    // a window and the size has to be set before the zoom mode is chosen.
    d.Doc.StateFlags[kStateNoWindow] = 0;
    d.Window.ClientWidth = 1000;
    d.Window.ClientHeight = 800;
    d.Doc.SetZoomMode(kZoomPageWidth);
    // The zoom that fits the page at its first width. Doubling the page width to 24480 in the same
    // window must give a smaller one.
    const int32_t narrow = d.Doc.Zoom;
    TSectionSettings s;
    s.Kind = kSectionPage;
    ClearPageParams(s.Page);
    s.Page[kPageWidth] = 2 * 12240;
    FormatSections(d.Doc, kApplyWholeDocument, nullptr, s);
    EXPECT_LT(d.Doc.Zoom, narrow);
    // The zoom is not set again by the test: undoing the page width has to bring the fitted zoom
    // back as well.
    d.Doc.Undo();
    EXPECT_EQ(d.Doc.Zoom, narrow);
}

TEST(FormatSections, ANewSectionInsideATableSplitsIt) {
    THfDoc d(kTable);
    int32_t row2 = -1;
    // Finds the first paragraph whose text starts with "c", the first cell of the second row. The
    // index stays -1 when there is none, which the next assertion catches.
    for (int32_t i = 0; i < d.Doc.Pars.Count && row2 < 0; ++i)
        if (RangeTextMulti(d.Doc, ParRange(d.Doc, i), 0).starts_with(u"c")) row2 = i;
    // Above zero and not just found, because the checks below also look at paragraph row2 - 1.
    ASSERT_GT(row2, 0);
    ASSERT_TRUE(IsTablePar(d.Doc, row2));
    d.Doc.Selection->Clear();
    // The caret is in the middle of the row on purpose. A break cannot stand between two cells, so
    // it is expected ahead of the whole row.
    d.Doc.Caret = TDocPos{row2 + 1, 0, 0, 0};  // the second cell of the row
    d.Check(kUndoFormatSections,
            [&] { EXPECT_TRUE(FormatSections(d.Doc, kApplyThisPointForward, nullptr, Columns(2))); });
    EXPECT_EQ(TableFaults(d.Doc), "");
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    // The break stands alone between the two tables.
    EXPECT_FALSE(IsTablePar(d.Doc, row2));
    // The break paragraph takes the index row2, and the row that was there now starts at row2 + 1.
    EXPECT_NE(d.Doc.Par(row2)->SectionBreak(), nullptr);
    EXPECT_TRUE(IsTablePar(d.Doc, row2 - 1));
    EXPECT_TRUE(IsTablePar(d.Doc, row2 + 1));
    // Both neighbours are table paragraphs, but they must no longer belong to one table: the first
    // row is in one and the other two rows are in the next.
    EXPECT_FALSE(SameTable(d.Doc, row2 - 1, row2 + 1));
    EXPECT_EQ(d.Sect(1).Format.ColumnCount, 2);
    EXPECT_EQ(d.Sect(0).Format.ColumnCount, 1);
}

TEST(FormatSections, NoteSettingsGoToTheChosenSections) {
    THfDoc d;
    TSectionSettings s;
    s.Kind = kSectionNotes;
    // The settings start as copies of those in the document, so that the footnote number format
    // and start are the only differences in the request.
    s.Footnotes = d.Sect(0).FootnoteSettings;
    s.Endnotes = d.Sect(0).EndnoteSettings;
    s.Footnotes.NumberFormat = 2;
    s.Footnotes.Start = 5;
    s.NoteFormats[0] = d.Doc.NoteFormats[0];
    s.NoteFormats[1] = d.Doc.NoteFormats[1];
    d.Check(kUndoNotes, [&] { FormatSections(d.Doc, kApplyWholeDocument, nullptr, s); });
    // Compares the whole settings structure, so a change to a field that was not asked for fails
    // as well.
    EXPECT_EQ(d.Sect(0).FootnoteSettings, s.Footnotes);
}

TEST(FormatSections, RefusesBadRequestsBeforeAnyChange) {
    THfDoc d;
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{2, 0, 0, 0};
    const std::string before = d.Dump();
    // Zero, a negative number and a count far too large cover both ends of the accepted range.
    for (const int32_t count : {0, 100, -1}) {
        EXPECT_THROW(FormatSections(d.Doc, kApplyThisPointForward, nullptr, Columns(count)), EEditRefused) << count;
    }
    // 9 is not one of the apply-to modes, and the kind 7 below is not one of the settings kinds.
    // Both are refused by exception.
    EXPECT_THROW(FormatSections(d.Doc, 9, nullptr, Columns(2)), EEditRefused);
    TSectionSettings bad = Columns(2);
    bad.Kind = 7;
    EXPECT_THROW(FormatSections(d.Doc, kApplyWholeDocument, nullptr, bad), EEditRefused);
    // The range starts properly but ends three paragraphs past the paragraph count, so checking
    // its start alone would not be enough.
    const TDocRange outside{{0, 0, 0, 0}, {d.Doc.Pars.Count + 3, 0, 0, 0}};
    EXPECT_THROW(FormatSections(d.Doc, kApplySelectedText, &outside, Columns(2)), EEditRefused);
    // One check after all the refusals: none of them may have left a partial change or an
    // operation behind.
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, 0);
    // Nothing to change records nothing.
    EXPECT_FALSE(FormatSections(d.Doc, kApplyWholeDocument, nullptr, Columns(1)));
    EXPECT_EQ(d.Doc.Operations.Count, 0);
}

// ---- header and footer editing ----

const TDocPos kNoReturn{kUndefined32, 0, 0, 0};

// Gives the style name of the first paragraph of the text, or an empty string when the paragraph's
// style index is not valid.
std::u16string StyleNameOf(TDoc& doc, const TField& block) {
    const int32_t style = doc.Par(doc.FieldRange(block).Start.Par)->Format.Style;
    return doc.Styles.ValidIndex(style) ? doc.Styles.Style(style)->Name : u"";
}

TEST(HeaderFooterMode, EnteringGivesTheFirstSectionItsSixTextsAsOneOperation) {
    THfDoc d;
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{1, 2, 0, 0};
    d.Check(kUndoHeaderFooter, [&] {
        // No text is named and the page is 0, so the mode chooses the text itself: the odd-page
        // header of the first section.
        ToggleHeaderFooterMode(d.Doc, nullptr, 0, kNoReturn);
        // Returns from the lambda only; Check then goes on with its own comparisons.
        ASSERT_TRUE(d.Doc.HeaderFooterMode());
        EXPECT_EQ(d.Doc.HeaderFooterText, d.Sect(0).HeaderFooter[kHeaderOdd]);
        EXPECT_EQ(d.Doc.HeaderFooterPage, 0);
        EXPECT_EQ(d.Doc.StoryOfPar(d.Doc.Caret.Par), kStoryHeaderFooter);
        // Leaving puts the caret back.
        ToggleHeaderFooterMode(d.Doc, nullptr, 0, kNoReturn);
        EXPECT_FALSE(d.Doc.HeaderFooterMode());
        EXPECT_EQ(d.Doc.Caret.Par, 1);
        EXPECT_EQ(d.Doc.Caret.Offset, 2);
    });
    // The count equals the number of slots, so each new text has exactly one paragraph.
    EXPECT_EQ(d.Doc.StoryParCounts[kStoryHeaderFooter], kHeaderFooterSlots);
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        const TField* block = d.Sect(0).HeaderFooter[k];
        ASSERT_NE(block, nullptr) << k;
        EXPECT_EQ(StyleNameOf(d.Doc, *block), IsHeaderSlot(k) ? u"Header" : u"Footer") << k;
    }
    // Entering again finds every text there: nothing is recorded.
    const int32_t ops = d.Doc.Operations.Count;
    // A text passed in is the one to be edited, here the footer instead of the header chosen by
    // default.
    ToggleHeaderFooterMode(d.Doc, d.Sect(0).HeaderFooter[kFooterOdd], 0, kNoReturn);
    EXPECT_EQ(d.Doc.Operations.Count, ops);
    EXPECT_EQ(d.Doc.HeaderFooterText, d.Sect(0).HeaderFooter[kFooterOdd]);
    // Undone while editing: the texts go and the editing ends.
    d.Doc.Undo();
    EXPECT_FALSE(d.Doc.HeaderFooterMode());
    EXPECT_EQ(d.Doc.StoryParCounts[kStoryHeaderFooter], 0);
}

TEST(HeaderFooterMode, RefreshLeavesWhenThePageNoLongerShowsTheText) {
    THfDoc d;
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    ToggleHeaderFooterMode(d.Doc, nullptr, 0, kNoReturn);
    ASSERT_TRUE(d.Doc.HeaderFooterMode());
    // The page's own header: the caret stays where it was put.
    TField* header = d.Doc.HeaderFooterText;
    d.Doc.Caret.Offset = 0;
    // The first page does show this header, so the refresh has to leave the mode and the text as
    // they are.
    d.Doc.RefreshHeaderFooterMode();
    EXPECT_EQ(d.Doc.HeaderFooterText, header);
    // An even-page header is not shown on the first page.
    d.Doc.EnterHeaderFooterMode(d.Sect(0).HeaderFooter[kHeaderEven], 0);
    EXPECT_EQ(d.Doc.HeaderFooterText, d.Sect(0).HeaderFooter[kHeaderEven]);
    d.Doc.RefreshHeaderFooterMode();
    EXPECT_FALSE(d.Doc.HeaderFooterMode());
    // Leaving by way of the refresh must also bring the caret out of the header, back into the
    // main text.
    EXPECT_EQ(d.Doc.StoryOfPar(d.Doc.Caret.Par), kStoryMain);
}

TEST(HeaderFooterMode, CaretLineCountsTheLinesOfTheEditedFooter) {
    THfDoc d("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\footer one\\par two\\par}body\\par}");
    TField* footer = d.Sect(0).HeaderFooter[kFooterOdd];
    ASSERT_NE(footer, nullptr);
    // Outside the mode the line is 0, the same value as for the first line of a text.
    EXPECT_EQ(d.Doc.HeaderFooterCaretLine(), 0);
    d.Doc.EnterHeaderFooterMode(footer, 0);
    ASSERT_EQ(d.Doc.HeaderFooterText, footer);
    const TDocRange r = d.Doc.FieldRange(*footer);
    d.Doc.Caret = TDocPos{r.Start.Par + 1, 1, 0, 0};
    EXPECT_EQ(d.Doc.HeaderFooterCaretLine(), 1);
    d.Doc.Caret = TDocPos{r.Start.Par, 1, 0, 0};
    EXPECT_EQ(d.Doc.HeaderFooterCaretLine(), 0);
}

// ---- page numbers ----

// The PAGE fields in a header or footer text and the alignment of its
// first paragraph.
struct TNumberText {
    // The initial values are also the answer for a missing text: no fields, and -1, which no
    // expected alignment uses.
    int32_t PageFields = 0;
    int32_t Alignment = -1;
    std::u16string Text;
};

// Fields are kept in one list for the whole document, so those of a single header or footer are
// picked out by their position.
TNumberText NumberText(TDoc& doc, const TField* block) {
    TNumberText t;
    if (!block) return t;
    const TDocRange r = doc.FieldRange(*block);
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField* f = doc.Fields.Item(i);
        if (f->Class != kFieldInstruction || f->Type != kFieldTypePage) continue;
        // Both ends of the range count, so a field that starts the text or stands at its very end
        // is found too.
        if (PosInRangeInclusive(doc.FieldRange(*f).Start, r)) ++t.PageFields;
    }
    t.Alignment = GetParAttr(doc.Par(r.Start.Par)->Format, kParAlignment);
    t.Text = RangeTextMulti(doc, r, 0);
    return t;
}

TEST(PageNumbers, APageFieldGoesIntoEachTextOfThePositionWithItsAlignment) {
    struct TCase {
        const char* Name;
        int32_t Position, Alignment;
        bool FirstPage;
        // A slot of -1 is not checked for a number. It stands in the case without the first page.
        int32_t Slots[3];    // odd, even, first page
        int32_t Aligned[2];  // odd, even
    };
    // Alignment 2 gives the paragraph alignment 2 on odd and even pages alike. Inside (3) and
    // outside (4) depend on the page: inside gives 0 on odd pages and 2 on even ones, outside the
    // reverse.
    const TCase cases[] = {
            {"top right with the first page", 0, 2, true, {kHeaderOdd, kHeaderEven, kHeaderFirst}, {2, 2}},
            {"bottom inside", 1, 3, false, {kFooterOdd, kFooterEven, -1}, {0, 2}},
            {"bottom outside", 1, 4, true, {kFooterOdd, kFooterEven, kFooterFirst}, {2, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THfDoc d;
        TPageNumbersParams params{c.Position, c.Alignment, c.FirstPage};
        d.Check(
                kUndoPageNumbers, [&] { EXPECT_TRUE(InsertPageNumbers(d.Doc, params)); },
                [&](TDoc& reopened) {
                    // The byte is the inverse of FirstPage: 1 when the first page is to go without
                    // a number, 0 when it takes one.
                    EXPECT_EQ(reopened.Sections.Item(0)->PageParams.ByteAt(kTitlePageByte), c.FirstPage ? 0 : 1);
                    for (const int32_t k : c.Slots) {
                        if (k < 0) continue;
                        // Each text is compared by its fields, alignment and characters, which
                        // does not depend on the order in which the fields come back from RTF.
                        const TNumberText a = NumberText(d.Doc, d.Sect(0).HeaderFooter[k]);
                        const TNumberText b = NumberText(reopened, reopened.Sections.Item(0)->HeaderFooter[k]);
                        EXPECT_EQ(b.PageFields, a.PageFields) << k;
                        EXPECT_EQ(b.Alignment, a.Alignment) << k;
                        EXPECT_EQ(b.Text, a.Text) << k;
                    }
                });
        EXPECT_EQ(d.Sect(0).PageParams.ByteAt(kTitlePageByte), c.FirstPage ? 0 : 1);
        for (int32_t n = 0; n < 3; ++n) {
            if (c.Slots[n] < 0) continue;
            const TNumberText t = NumberText(d.Doc, d.Sect(0).HeaderFooter[c.Slots[n]]);
            EXPECT_EQ(t.PageFields, 1) << n;
            // Aligned has entries for the odd and even texts only; the first-page text is checked
            // just for its field.
            if (n < 2) {
                EXPECT_EQ(t.Alignment, c.Aligned[n]) << n;
            }
        }
        // The other position's texts stay empty.
        const int32_t other = c.Position == 0 ? kFooterOdd : kHeaderOdd;
        EXPECT_EQ(NumberText(d.Doc, d.Sect(0).HeaderFooter[other]).PageFields, 0);
        // The one case without the first page puts its numbers at the bottom, so the first-page
        // footer is the text to look at.
        if (!c.FirstPage) {
            EXPECT_EQ(NumberText(d.Doc, d.Sect(0).HeaderFooter[kFooterFirst]).PageFields, 0);
        }
        // Numbers again replace those there.
        InsertPageNumbers(d.Doc, params);
        // Still one field and not two after the second insertion with the same parameters.
        EXPECT_EQ(NumberText(d.Doc, d.Sect(0).HeaderFooter[c.Slots[0]]).PageFields, 1);
    }
}

TEST(PageNumbers, RefusedWithTheMessageWhenAHeaderHoldsText) {
    THfDoc d("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\header Top\\par}body\\par}");
    std::string shown;
    // Stands in for the real message box, keeps its text and answers OK. The lambda holds a
    // reference to shown, which therefore has to be declared before the hook.
    const TValueScope hook(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                   [&](std::string_view text, uint8_t, uint16_t) {
                                                       shown = std::string(text);
                                                       return kResultOK;
                                                   }));
    const std::string before = d.Dump();
    // Position 0 is the top, where the header already holds "Top", so the request ends with the
    // message and false.
    EXPECT_FALSE(InsertPageNumbers(d.Doc, TPageNumbersParams{0, 1, true}));
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, 0);
    EXPECT_TRUE(shown.starts_with("This document contains one or more nonempty headers or footers."));
    EXPECT_NE(shown.find("\r\rTo insert a page number, please\r\r a) activate the \"View | Header and Footer\" mode,"
                         "\r b) place the caret"),
              std::string::npos);
    // Footers are free: the numbers go there.
    shown.clear();
    EXPECT_TRUE(InsertPageNumbers(d.Doc, TPageNumbersParams{1, 1, true}));
    EXPECT_EQ(shown, "");
    // Bad parameters are refused.
    EXPECT_THROW(InsertPageNumbers(d.Doc, TPageNumbersParams{2, 1, true}), EEditRefused);
    EXPECT_THROW(InsertPageNumbers(d.Doc, TPageNumbersParams{0, 5, true}), EEditRefused);
}

TEST(PageNumbers, TheDialogGivesTheParameters) {
    THfDoc d;
    EXPECT_FALSE(InsertPageNumbers(d.Doc));  // no dialog: nothing happens
    // The dialog is replaced by a function that fills in the parameters and returns true for
    // accepted. FirstPage keeps whatever value it was passed in with.
    const TValueScope dialog(PageNumbersDialogHook(), TPageNumbersDialog([](TDoc&, TPageNumbersParams& p) {
                                 p.Position = 0;
                                 p.Alignment = 1;
                                 return true;
                             }));
    EXPECT_TRUE(InsertPageNumbers(d.Doc));
    EXPECT_EQ(NumberText(d.Doc, d.Sect(0).HeaderFooter[kHeaderOdd]).Alignment, 1);
}

// ---- deleting section breaks ----

// Two columns and a header and footer in the first section; a wider page
// with a footer of its own in the second.
const char* const kMergedSections =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "\\sectd\\cols2{\\header Top\\par}{\\footer First foot\\par}one\\par two\\sect"
        "\\sectd\\sbkpage\\pgwsxn15840{\\footer Second foot\\par}three\\par four\\par}";

// "(none)" keeps a missing text apart from one that exists but is empty.
std::u16string TextOf(TDoc& doc, const TField* block) {
    return block ? RangeTextMulti(doc, doc.FieldRange(*block), 0) : u"(none)";
}

// The command takes the addresses of the positions, the end first and the start second. Both must
// live until the call returns, which temporaries in the caller's argument list do.
void DeleteText(TDoc& doc, const TDocPos& start, const TDocPos& end) {
    doc.PerformCmdArgs(kCmdDeleteText, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
}

TEST(DeleteSectionBreak, TheJoinedSectionTakesTheHeadersItLacksAndTheOthersGo) {
    THfDoc d(kMergedSections);
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    const int32_t breakPar = d.Sect(0).LastPar;
    ASSERT_NE(d.Doc.Par(breakPar)->SectionBreak(), nullptr);
    const int32_t storyPars = d.Doc.StoryParCounts[kStoryHeaderFooter];
    // The texts are read before the deletion, since afterwards there is only one section left to
    // ask.
    const std::u16string top = TextOf(d.Doc, d.Sect(0).HeaderFooter[kHeaderOdd]);
    const std::u16string second = TextOf(d.Doc, d.Sect(1).HeaderFooter[kFooterOdd]);
    d.Check(kUndoDeleteText, [&] {
        // From the last character of the break paragraph to the start of the next one: the break
        // alone is deleted and no text around it.
        DeleteText(d.Doc, TDocPos{breakPar, d.Doc.Par(breakPar)->Length - 1, 0, 0}, TDocPos{breakPar + 1, 0, 0, 0});
    });
    ASSERT_EQ(d.Doc.Sections.Count, 1);
    // The second section has no header of its own, so it takes over "Top". It does have a footer,
    // and that one wins over "First foot".
    EXPECT_EQ(TextOf(d.Doc, d.Sect(0).HeaderFooter[kHeaderOdd]), top);
    EXPECT_EQ(TextOf(d.Doc, d.Sect(0).HeaderFooter[kFooterOdd]), second);
    // The first section's footer text left with it.
    EXPECT_EQ(d.Doc.StoryParCounts[kStoryHeaderFooter], storyPars - 1);
    // In the middle of the text the section behind keeps its own setup.
    EXPECT_EQ(d.Sect(0).PageParams[kPageWidth], 15840);
    // The two columns belonged to the first section and go with its break.
    EXPECT_EQ(d.Sect(0).Format.ColumnCount, 1);
}

TEST(DeleteSectionBreak, ToTheEndOfTheTextTheFirstSectionsSetupStays) {
    THfDoc d(kMergedSections);
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    const int32_t last = d.Doc.StoryLastPar(kStoryMain);
    d.Check(kUndoDeleteText, [&] {
        // Deletes from after "on" in the first paragraph to the end of the main text, so nothing
        // of the second section remains to keep a setup for.
        DeleteText(d.Doc, TDocPos{0, 2, 0, 0}, TDocPos{last, d.Doc.Par(last)->Length, 0, 0});
    });
    ASSERT_EQ(d.Doc.Sections.Count, 1);
    // The opposite of the deletion in the middle: the two columns and the width 12240 of the first
    // section stay, and 15840 goes.
    EXPECT_EQ(d.Sect(0).Format.ColumnCount, 2);
    EXPECT_EQ(d.Sect(0).PageParams[kPageWidth], 12240);
}

// ---- documents of the corpus ----

std::string CorpusRtf(const char* name) { return ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name); }

TEST(HeaderFooterCorpus, SectionsOfARealDocumentTakeColumnsAndItsHeadersRefuseNumbers) {
    const std::string sections = CorpusRtf("rtfpipe__phprtflite_document_sections.rtf");
    const std::string headers = CorpusRtf("rtfpipe__rtf2xml_headers_footers.rtf");
    // An empty string means that the file could not be had, so the test is skipped and does not
    // fail where the corpus is absent.
    if (sections.empty() || headers.empty()) GTEST_SKIP() << "no corpus";
    {
        THfDoc d(sections);
        ASSERT_GT(d.Doc.Sections.Count, 1);
        d.Check(kUndoFormatSections,
                [&] { EXPECT_TRUE(FormatSections(d.Doc, kApplyWholeDocument, nullptr, Columns(3))); });
        // The whole-document mode has to reach each section that was already there, and it adds no
        // break to do so.
        for (int32_t s = 0; s < d.Doc.Sections.Count; ++s) EXPECT_EQ(d.Sect(s).Format.ColumnCount, 3) << s;
    }
    {
        THfDoc d(headers);
        int32_t shown = 0;
        const TValueScope hook(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                       [&](std::string_view, uint8_t, uint16_t) {
                                                           ++shown;
                                                           return kResultOK;
                                                       }));
        const std::string before = d.Dump();
        EXPECT_FALSE(InsertPageNumbers(d.Doc, TPageNumbersParams{0, 1, true}));
        // One message for the whole request, however many headers hold text.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(d.Dump(), before);
        // Its headers are edited in place: entering and leaving the mode
        // keeps the text.
        d.Doc.Selection->Clear();
        d.Doc.Caret = TDocPos{0, 0, 0, 0};
        ToggleHeaderFooterMode(d.Doc, nullptr, 0, kNoReturn);
        EXPECT_TRUE(d.Doc.HeaderFooterMode());
        ToggleHeaderFooterMode(d.Doc, nullptr, 0, kNoReturn);
        EXPECT_FALSE(d.Doc.HeaderFooterMode());
    }
}

}  // namespace
}  // namespace vlx
