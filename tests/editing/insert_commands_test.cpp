// The insert commands: page numbering of sections and envelopes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "editing/insert_commands.h"
#include "foundation/settings.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Three sections; the second numbers its pages in upper-case roman from 3,
// the others decimal, continued.
const char* const kThreeSections =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "\\sectd{\\footer {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}one\\par\\sect"
        "\\sectd\\pgnucrm\\pgnrestart\\pgnstarts3 two\\par\\sect"
        "\\sectd three\\par four\\par}";

// The window makes the commands recordable. It is destroyed before the document, so the destructor
// detaches it first.
struct TNumberingDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TNumberingDoc() {
        EXPECT_NE(ReadRtfText(Doc, kThreeSections), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    ~TNumberingDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    TSection& Sect(int32_t i) { return *Doc.Sections.Item(i); }
    // The numbering is passed by address and is read during the call, so a temporary is good
    // enough.
    void Perform(const TPageNumbering& numbering) {
        Doc.PerformCmdData(kCmdSetPageNumbering, reinterpret_cast<intptr_t>(&numbering));
    }
};

TEST(SetPageNumbering, TheSelectedSectionsOrTheCaretsTakeTheNumbering) {
    // Each case starts from a fresh document whose sections have the styles 0, 4, 0 and the starts
    // -1, 3, -1, where -1 means continued from the section before. The expected arrays list all
    // three sections, so a section that was wrongly touched shows up: with the caret in the last
    // one, {3, 1} gives 0, 4, 3 and -1, 3, 1.
    const struct {
        const char* Name;
        int32_t SelectFrom, SelectTo;  // sections; -1: the caret in SelectTo
        TPageNumbering Numbering;
        uint8_t WantStyle[3];
        int32_t WantStart[3];
    } cases[] = {
            {"caret", -1, 2, {3, 1}, {0, 4, 3}, {-1, 3, 1}},
            {"caret continues", -1, 1, {0, -1}, {0, 0, 0}, {-1, -1, -1}},
            {"selection", 0, 1, {1, 7}, {1, 1, 0}, {7, 7, -1}},
            {"all", 0, 2, {2, 0}, {2, 2, 2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNumberingDoc d;
        d.Doc.Selection->Clear();
        const int32_t last = d.Sect(c.SelectTo).FirstPar;
        d.Doc.Caret = TDocPos{last, 1, 0, 0};
        // The selection begins one character into its first section and ends two characters into
        // its last. A section only partly covered still takes the numbering.
        if (c.SelectFrom >= 0) d.Doc.Selection->SetRange(d.Sect(c.SelectFrom).FirstPar, 1, last, 2);
        const std::string before = d.Dump();
        const int32_t ops = d.Doc.Operations.Count;
        d.Perform(c.Numbering);
        // However many sections change, one operation is recorded, so a single undo takes them all
        // back.
        ASSERT_EQ(d.Doc.Operations.Count, ops + 1);
        EXPECT_EQ(d.Doc.Operations.Last()->Kind, kUndoPageNumbers);
        for (int32_t s = 0; s < 3; ++s) {
            EXPECT_EQ(d.Sect(s).PageNumberFormat, c.WantStyle[s]) << s;
            EXPECT_EQ(d.Sect(s).PageNumberStart, c.WantStart[s]) << s;
        }
        // The dump is taken after pagination, and the redo below is paginated as well before it is
        // compared. The undo is compared directly, without laying out pages again.
        d.Doc.PaginateToEnd();
        const std::string after = d.Dump();
        d.Doc.Undo(false);
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        d.Doc.PaginateToEnd();
        EXPECT_EQ(d.Dump(), after);
        // The numbering must also survive being saved as RTF and read again.
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(d.Doc)), 0);
        reopened.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip));
    }
}

TEST(SetPageNumbering, BadOrUnchangedNumberingRecordsNothing) {
    TNumberingDoc d;
    d.Doc.Selection->Clear();
    // Section 1 has style 4 starting at 3, so the last numbering below changes nothing and has to
    // pass without an operation.
    d.Doc.Caret = TDocPos{d.Sect(1).FirstPar, 0, 0, 0};
    const std::string before = d.Dump();
    const int32_t ops = d.Doc.Operations.Count;
    // Just outside both limits: style 4 is still accepted and 5 is not; -1 is the lowest start and
    // -2 is refused. A null pointer is refused too.
    EXPECT_THROW(d.Perform(TPageNumbering{5, 1}), EEditRefused);
    EXPECT_THROW(d.Perform(TPageNumbering{0, -2}), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdSetPageNumbering, 0), EEditRefused);
    d.Perform(TPageNumbering{4, 3});  // what the section has
    EXPECT_EQ(d.Doc.Operations.Count, ops);
    EXPECT_EQ(d.Dump(), before);
}

// ---- envelopes ----

struct TEnvelopeDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    // A copy of the global options from before the test. The destructor writes it back, so a test
    // may change the options without affecting the next one.
    TEnvelopeOptions Saved = EnvelopeOptions;
    explicit TEnvelopeDoc(const char* rtf) {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        Doc.Selection->Clear();
    }
    ~TEnvelopeDoc() {
        Doc.Form = nullptr;
        EnvelopeOptions = Saved;
    }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    // A null sender means that there is no return address, whereas the delivery address is
    // required.
    void Perform(const std::u16string& address, const std::u16string* sender, bool reuse = false) {
        Doc.PerformCmdArgs(kCmdInsertEnvelope, reinterpret_cast<intptr_t>(&address), reuse ? 1 : 0,
                           reinterpret_cast<intptr_t>(sender));
    }
    // Returns the built-in number of the style rather than its index, so the expected values do
    // not depend on the order of the document's style table.
    int32_t StyleOf(int32_t par) { return Doc.StyleAt(Doc.Par(par)->Format.Style)->BuiltIn; }
};

TEST(InsertEnvelope, AddsASectionOfTheEnvelopeWithBothAddressesInTheirStyles) {
    TEnvelopeDoc d("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\header Letter head\\par}Dear you,\\par}");
    // Offset 9 is the end of "Dear you,", so the envelope is asked for from within the letter,
    // whose header must not carry over.
    d.Doc.Caret = TDocPos{0, 9, 0, 0};
    const std::string before = d.Dump();
    const int32_t sections = d.Doc.Sections.Count;
    const std::u16string sender = u"Me\r\nMy street\r\n\r\n";
    d.Perform(u"You\r\nYour town\r\n", &sender);
    EXPECT_EQ(d.Doc.Operations.Last()->Kind, 53);
    d.Doc.RebuildSectionIndex();
    ASSERT_EQ(d.Doc.Sections.Count, sections + 1);
    const TSection& envelope = *d.Doc.Sections.Item(sections);
    EXPECT_EQ(envelope.PageParams[kPageWidth], 9360);
    EXPECT_EQ(envelope.PageParams[kPageHeight], 5220);
    EXPECT_EQ(envelope.PageParams.ByteAt(kPageOrientationByte), 1);
    // With all margins at zero, the place of the addresses comes from paragraph indents and space
    // before alone. In the table below 936 is a tenth of the width 9360, and 3744 is two fifths of
    // it.
    for (const int32_t n : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom}) EXPECT_EQ(envelope.PageParams[n], 0);
    // Its own empty headers and footers, not the letter's.
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        ASSERT_NE(envelope.HeaderFooter[k], nullptr);
        EXPECT_NE(envelope.HeaderFooter[k], d.Doc.Sections.Item(0)->HeaderFooter[k]);
    }
    // The return address keeps one of its two final line ends: two
    // paragraphs; the delivery address loses its own.
    const int32_t first = envelope.FirstPar;
    ASSERT_EQ(envelope.LastPar, first + 3);
    const struct {
        std::u16string Text;
        int32_t Style, LeftIndent;
    } want[] = {{u"Me", 37, 936}, {u"My street", 37, 936}, {u"You", 36, 3744}, {u"Your town", 36, 3744}};
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        TDocRange r = ParRange(d.Doc, first + k);
        // Takes the paragraph mark off the range, so that the bare line is compared.
        --r.End.Offset;
        EXPECT_EQ(TextBetween(d.Doc, r, 0), want[k].Text);
        EXPECT_EQ(d.StyleOf(first + k), want[k].Style);
        EXPECT_EQ(d.Doc.Par(first + k)->Format.LeftIndent, want[k].LeftIndent);
    }
    // The space above is a tenth of the height 5220 and is put on the first line only; the second
    // line follows directly.
    EXPECT_EQ(d.Doc.Par(first)->Format.SpaceBefore, 522);
    EXPECT_EQ(d.Doc.Par(first + 1)->Format.SpaceBefore, 0);
    const int32_t below = d.Doc.Par(first + 2)->Format.SpaceBefore;
    EXPECT_GT(below, 0);
    // The delivery address is aimed at half the height, 2610. The space above the return address
    // leaves 2088 of that, and the height of its two lines comes off as well, so the result lies
    // strictly below.
    EXPECT_LT(below, 2610 - 522) << "the return address's height is taken off";
    EXPECT_EQ(d.Doc.Par(first + 3)->Format.SpaceBefore, 0);

    d.Doc.PaginateToEnd();
    const std::string after = d.Dump();
    d.Doc.Undo(false);
    EXPECT_EQ(d.Dump(), before);
    d.Doc.Redo();
    d.Doc.PaginateToEnd();
    EXPECT_EQ(d.Dump(), after);
}

TEST(InsertEnvelope, AnEmptyFirstParagraphOfASecondSectionIsReused) {
    TEnvelopeDoc d("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Letter\\par\\sect\\sectd \\par}");
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    // Changed so that the space before checked at the end has to come from this option. The
    // fixture restores the global afterwards.
    EnvelopeOptions.DA_Top = 100;
    d.Doc.Caret = TDocPos{d.Doc.Sections.Item(1)->FirstPar, 0, 0, 0};
    d.Perform(u"You", nullptr);
    d.Doc.RebuildSectionIndex();
    // The second section already begins with an empty paragraph, so it becomes the envelope itself
    // and the count stays at two.
    ASSERT_EQ(d.Doc.Sections.Count, 2);
    const TSection& envelope = *d.Doc.Sections.Item(1);
    EXPECT_EQ(envelope.PageParams[kPageWidth], 9360);
    EXPECT_EQ(d.StyleOf(envelope.FirstPar), 36);
    EXPECT_EQ(d.Doc.Par(envelope.FirstPar)->Format.SpaceBefore, 52);
}

TEST(InsertEnvelope, RefusedWithoutAnAddress) {
    TEnvelopeDoc d("{\\rtf1 Letter\\par}");
    const std::string before = d.Dump();
    // An empty address and a null one are both refused, and neither attempt leaves a trace in the
    // document.
    EXPECT_THROW(d.Perform(u"", nullptr), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdInsertEnvelope, 0, 0, 0), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
}

}  // namespace
}  // namespace vlx
